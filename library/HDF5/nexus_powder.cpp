// A NeXus scan of a powder instrument as a powder numor
// (NEXUS_TO_POWDER_NUMOR).
//
// Every array of the scan is read only as far as it holds values: a
// per-frame array shorter than nframes (the single monitor value of a virtual
// detector) fills only the frames it has; angles and counts that lack frames
// or pixels leave the numor's rows at 0.
#include <algorithm>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_strings.h"

namespace vtlo {

namespace {

std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// Row of angles named by a scan type, 0 for none.
int Scan_Row(const std::string& type) {
    static const char* const names[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};
    for (int r = 1; r <= 8; ++r)
        if (type == names[r - 1]) return r;
    return 0;
}

}  // namespace

POWDER_NUMOR_TYPE NEXUS_TO_POWDER_NUMOR(const NEXUS_TYPE& n) {
    POWDER_NUMOR_TYPE p;
    const int32_t nangles = n.nmotors > 0 ? n.nmotors : 1;
    Initialize_Powder_Numor(p, nangles, n.npixels, n.nframes);

    p.title = Cut(Trim_Right(n.experiment_id), 32);
    p.header = Cut(std::string(Trim_Right(n.user)) + std::string(Trim_Right(n.local_contact)) +
                       std::string(Trim_Right(n.end_time)),
                   32);
    const std::string instrument(Trim_Right(Cut(Trim_Left(n.instrument_name), 12)));
    p.instrument = instrument;
    p.scan_type = std::string(Trim_Right(Cut(n.scan_type, 8)));

    p.numor = n.numor;
    p.manip = n.manip;
    p.scans = {n.scan_start, n.scan_step, n.scan_width};
    p.wave = n.wave;
    p.conditions = {n.setp_temp, n.reg_temp, n.temperature, 0.0f, n.magnetic_field};

    // the detector axis: first cell and step of the multi-cell detectors
    const std::string& code = p.instrument;
    if (code == "k2e") {
        p.scans[0] = 0.77f;
        if (n.npixels > 0) p.scans[1] = 128.0f / static_cast<float>(n.npixels);
    } else if (code == "k24") {
        if (n.npixels > 0) p.scans[1] = 160.0f / static_cast<float>(n.npixels);
    }
    p.scans[2] = p.scans[0] + static_cast<float>(n.npixels - 1) * p.scans[1];

    const int frames = p.tmc_ang.cols();  // nframes, or 0 when there is no table
    auto per_frame = [&](int row, bool flag, const Nexus_Array<float>& a) {
        if (!flag || !a.allocated()) return;
        const int k = static_cast<int>(std::min<int64_t>(frames, static_cast<int64_t>(a.size())));
        for (int f = 1; f <= k; ++f) p.tmc_ang(row, f) = a(f);
    };
    per_frame(1, n.is_timef, n.timef);
    per_frame(2, n.is_monitor, n.monitor);
    per_frame(3, n.is_total_counts, n.total_counts);
    if (frames > 0) {
        float time = 0, monitor = 0;
        for (int f = 1; f <= frames; ++f) {
            time += p.tmc_ang(1, f);
            monitor += p.tmc_ang(2, f);
        }
        p.time = time;
        p.monitor = monitor / static_cast<float>(n.nframes);
    }

    // angles of frames 1 and nframes, where the record has them
    const bool have_angles = n.nframes >= 1 && n.angles.allocated() && n.angles.extent(1) == 8 &&
                             n.angles.extent(2) >= n.nframes;
    if (have_angles) {
        const int64_t last = n.nframes;
        auto mean = [&](int row) { return (n.angles(row, 1) + n.angles(row, last)) / 2.0f; };
        if (n.is_phi) p.angles[0] = mean(1);
        if (n.is_chi) p.angles[1] = mean(2);
        if (n.is_omega) p.angles[2] = mean(3);
        else if (n.is_canne) p.angles[2] = mean(6);
        if (n.is_tth) p.angles[3] = mean(8);
        else if (n.is_gamma) p.angles[3] = mean(4);
        if (n.is_psi) p.angles[4] = mean(5);
    }

    // counts, frame by frame in storage order (z fastest)
    if (n.counts.allocated() && p.counts.rows() > 0) {
        const int64_t pixels = n.counts.extent(1) * n.counts.extent(2);
        const int64_t cells = std::min<int64_t>(p.counts.rows(), pixels);
        const int64_t nf = std::min<int64_t>(p.counts.cols(), n.counts.extent(3));
        for (int64_t f = 1; f <= nf; ++f) {
            const int32_t* src = n.counts.data() + (f - 1) * pixels;
            float* dst = p.counts.column(static_cast<int>(f));
            for (int64_t c = 0; c < cells; ++c) dst[c] = static_cast<float>(src[c]);
        }
    }

    // the scanned angles, frame by frame
    if (have_angles && frames > 0) {
        auto copy_row = [&](int target, int source) {
            for (int f = 1; f <= frames; ++f) p.tmc_ang(target, f) = n.angles(source, f);
        };
        const std::string type(Trim_Right(n.scan_type));
        if (n.nmotors == 0 || n.nmotors == 1) {
            const int r = Scan_Row(type);
            if (r > 0) copy_row(4, r);
        } else if (n.nmotors == 2) {
            if (type == "omega") {
                copy_row(4, 3);
                copy_row(5, 4);
            } else if (type == "canne") {
                copy_row(4, 6);
                copy_row(5, 4);
            }
        }
    }

    if (n.geometry == "NB") p.calc_type = 1;
    return p;
}

}  // namespace vtlo
