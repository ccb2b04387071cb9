// The NeXus road of numor loading: a scan <data_dir><numor>.nxs of either
// layout read through read_nexus into the numor view and the frame arrays.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "HDF5/nexus_mod.h"
#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_numor_detail.h"

namespace vtlo {

using namespace numor_detail;

namespace {

// A scanned angle that moves less than this between the frames of the
// coupling factor does not move: the factor is 0.
constexpr float Still_Angle = 0.001f;

// Value f of a per-frame array, 0 where the scan holds none.
float Per_Frame(const Nexus_Array<float>& a, int32_t f) {
    return a.allocated() && a.rank() == 1 && f >= 1 && f <= a.extent(1) ? a(f) : 0.0f;
}

// Angle row r of frame f, 0 where the scan holds none.
float Angle(const NEXUS_TYPE& n, int32_t r, int32_t f) {
    const auto& a = n.angles;
    return a.allocated() && a.rank() == 2 && r <= a.extent(1) && f >= 1 && f <= a.extent(2) ? a(r, f) : 0.0f;
}

// |dg| / |da|, or with its sign (dg / da) when signed; 0 when the scanned
// angle does not move.
float Coupling(float dg, float da, bool sign) {
    if (!(std::fabs(da) >= Still_Angle)) return 0.0f;
    return sign ? dg / da : std::fabs(dg) / std::fabs(da);
}

}  // namespace

void Load_Nexus_Numor(int32_t numor) {
    numor_path += ".nxs";
    NEXUS_TYPE scan;
    read_nexus(numor_path, scan);
    if (err_nexus) {
        Skip(ERR_NEXUS_MESS, numor);
        err_nexus = false;
        ERR_NEXUS_MESS = " ";
        return;
    }
    const int32_t nframes = std::max<int32_t>(scan.nframes, 0);
    current_numor = Tarvo_Numor_View{};
    current_numor.nangles = 7;
    current_numor.nframes = nframes;
    if (nframes > 0) current_numor.tmc_ang.Assign(7, nframes);
    if (nframes > Tarvo_Max_Frames) {
        Skip_Too_Many(nframes, numor);
        return;
    }
    // What the scan holds, against what the numor takes of it: counts of
    // NPI's rows and columns, none below 0, in at least one frame; phi, chi
    // (nu in normal beam), omega and gamma finite in every frame (the
    // setting is that of the frame nframes div 2 + 1, below; the scanned
    // angle and gamma are taken frame by frame); a geometry of NB, 4C or MT; the
    // monitor of every frame above 0 where the counts are normalised by it,
    // and otherwise its counting time above 0 (1 s a frame without one);
    // and where no WAV is given, the scan's own wavelength
    // (HDF5/nexus_mod.h).
    Nexus_Scan_Use use;
    use.rows = scan.geometry == "NB" ? Nexus_Rows({1, 3, 4, 7}) : Nexus_Rows({1, 2, 3, 4});
    // the setting is the mean of the first and last frames' and the step
    // theirs: the axis of a scan it integrates as one (omega, canne, phi)
    // must step evenly
    use.scanned_axis_steps = scan.scan_type == "omega" || scan.scan_type == "canne" || scan.scan_type == "phi";
    use.norm = config.scale_to_time != 1 && scan.is_monitor ? Nexus_Norm::Monitor
               : scan.is_timef                                 ? Nexus_Norm::Time
                                                               : Nexus_Norm::None;
    use.wavelength = !(config.wavelength > 0.0f);
    use.wavelength_why = "no WAV is given";
    use.geometry = true;
    use.nz = det_rows;
    use.nx = det_cols;
    use.size_of = "NPI's";
    use.scan_name = numor_path;
    const Nexus_Scan_Verdict verdict = Nexus_Scan_Check(scan, use);
    if (!verdict.ok()) {
        Skip(verdict.refusal, numor);
        return;
    }
    for (const std::string& note : verdict.notes) std::cout << " " << note << '\n';
    const auto& c = scan.counts;
    // Phi scans: the scanned angle of each frame is phi (row 1).
    const bool phi_scan = scan.scan_type == "phi";
    const int32_t scan_row = phi_scan ? 1 : 3;
    const bool scan_given = phi_scan ? scan.is_phi : scan.is_omega;
    for (int32_t f = 1; f <= nframes; ++f) {
        const float t = scan.is_timef ? Per_Frame(scan.timef, f) : 1.0f;
        frame_time[At(f)] = t;
        float C = 0.0f;
        if (scan.is_total_counts) {
            C = Per_Frame(scan.total_counts, f);
        } else {
            double sum = 0.0;
            const int32_t* p = c.data() + static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(det_rows) *
                                              static_cast<std::size_t>(det_cols);
            for (std::size_t k = 0, n = static_cast<std::size_t>(det_rows) * static_cast<std::size_t>(det_cols); k < n;
                 ++k)
                sum += p[k];
            C = static_cast<float>(sum);
        }
        frame_monitor[At(f)] = scan.is_monitor ? Per_Frame(scan.monitor, f) : 0.0f;
        frame_omega[At(f)] = scan_given ? Angle(scan, scan_row, f) : 0.0f;
        frame_gamma[At(f)] = scan.is_gamma ? Angle(scan, 4, f) : 0.0f;
        auto& tm = current_numor.tmc_ang;
        tm(1, f) = Per_Frame(scan.timef, f);
        tm(2, f) = Per_Frame(scan.monitor, f);
        tm(3, f) = Per_Frame(scan.total_counts, f);
        tm(4, f) = Angle(scan, 3, f);
        tm(5, f) = Angle(scan, 4, f);
        for (int32_t j = 1; j <= det_cols; ++j)
            for (int32_t i = 1; i <= det_rows; ++i) frame_counts(i, j, f) = static_cast<float>(c(i, j, f));
        if (!Dead_Time_Correction(f, t, C)) ++uncorrected_frames;
    }
    current_numor.conditions = {scan.setp_temp, scan.reg_temp, scan.temperature, 0.0f, scan.magnetic_field};
    current_numor.hkl_min = scan.hkl;
    current_numor.ub = scan.ub;
    current_numor.scans[1] = scan.scan_step;
    current_numor.wave = scan.wave;
    const bool normal_beam = scan.geometry == "NB";
    current_numor.calc_type = normal_beam ? 2 : 1;
    // The setting angles are those of the frame nframes div 2 + 1, on which
    // the numor's reflection is predicted: the mean of the first and last
    // frames' for an odd count, and for an even one that mean moved on by
    // half a step (the mean alone lay half a frame before the prediction, so
    // the .col angle of an omega scan of 40 frames was half a step low).
    const auto setting = [&](int32_t r) {
        const float first = Angle(scan, r, 1), last = Angle(scan, r, nframes);
        const float mean = 0.5f * (first + last);
        if (nframes % 2 == 1) return mean;
        return mean + 0.5f * (last - first) / static_cast<float>(nframes - 1);
    };
    for (int32_t r = 1; r <= 5; ++r) current_numor.angles[At(r)] = setting(r);
    // Normal beam: the second setting angle is the detector's nu (row 7).
    if (normal_beam) current_numor.angles[1] = setting(7);
    const int32_t K = std::clamp(config.k_last, 1, nframes);
    current_numor.coupling_factor =
        Coupling(frame_gamma[At(K)] - frame_gamma[0], frame_omega[At(K)] - frame_omega[0], false);
    if (scan.scan_type == "omega" || scan.scan_type == "canne") {
        current_numor.manip = 2;
    } else if (phi_scan) {
        current_numor.manip = 4;
        current_numor.coupling_factor = Coupling(Angle(scan, 4, K) - Angle(scan, 4, 1),
                                                 Angle(scan, 1, K) - Angle(scan, 1, 1), true);
    }
}

}  // namespace vtlo
