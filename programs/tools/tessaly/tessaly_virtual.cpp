// Tessaly's virtual detector: its build, the samples of the scans' pixels and
// their clipped average.
#include <cmath>
#include <limits>
#include <new>

#include "HDF5/vtlo_hdf5.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

constexpr double Deg_Per_Rad = 57.29577951308232;
constexpr double Rad_Per_Deg = 0.017453292519943295;

double Nint_D(double v) { return std::round(v); }

std::string Info(const char* text, const std::string& value) { return "        " + std::string(text) + " " + value; }

}  // namespace

int32_t Tessaly_Ordering_Code(const std::string& ordering) {
    const std::string o = Lower_Case(ordering);
    const bool top = o.find("top") != std::string::npos, left = o.find("left") != std::string::npos;
    if (top && left) return 0;
    if (top) return 1;
    if (left) return 3;
    return 2;
}

int32_t Tessaly_Z_Down(const std::string& frame) {
    return Lower_Case(frame).find("down") != std::string::npos ? 1 : 0;
}

float Tessaly_Detector_Width() {
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    return static_cast<float>(double(d.cathode_gap) * Deg_Per_Rad * double(d.nx - 1) / double(d.dist));
}

float Tessaly_Pixel_Angle() {
    const float q = Current_Instrm.cathode_gap / Current_Instrm.dist;
    return static_cast<float>(double(q) / Rad_Per_Deg);
}

bool build_virtual_detector(Tessaly_State& st, float gmin, float gmax, float& step, std::ostream& out) {
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    const float R = gmax - gmin;
    double cols = Nint_D(double(R) / double(step)) + 1.0;
    if (!(cols >= double(d.nx))) {  // also a step that gives no number
        step = Tessaly_Pixel_Angle();
        cols = Nint_D(double(R) / double(step)) + 1.0;
    }
    const int32_t nzv = d.nz;
    const bool fits = std::isfinite(cols) && cols >= 1.0 && cols <= double(std::numeric_limits<int32_t>::max()) &&
                      Fits_In_Memory(uint64_t(nzv) * uint64_t(cols), sizeof(float) + sizeof(std::vector<float>));
    if (!fits) {
        st.Tessaly_Error_Text = "build_virtual_detector: cannot make a virtual detector of nzv = " +
                                std::to_string(nzv) + " by nxv = " + Fmt("(g0)", cols) + " pixels";
        return false;
    }
    const int32_t nxv = static_cast<int32_t>(cols);

    DIFFRACTOMETER_TYPE& v = st.Virtual_Instrm;
    v = DIFFRACTOMETER_TYPE{};
    v.dist = d.dist;
    v.ipsd = d.ipsd;
    v.data_ordering = d.data_ordering;
    v.nz = nzv;
    v.anode_gap = d.anode_gap;
    v.det_offsets = d.det_offsets;
    v.nx = nxv;
    v.cathode_gap = static_cast<float>(double(step * d.dist) * Rad_Per_Deg);
    st.Gamma_Centre = (gmax + gmin) * 0.5f;

    const std::size_t n = std::size_t(nzv) * std::size_t(nxv);
    try {
        std::vector<float>().swap(st.Virtual_Counts);
        std::vector<std::vector<float>>().swap(st.Virtual_Samples);
        st.Virtual_Counts.assign(n, 0.0f);
        st.Virtual_Samples.resize(n);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(st.Virtual_Counts);
        std::vector<std::vector<float>>().swap(st.Virtual_Samples);
        st.Tessaly_Error_Text = "build_virtual_detector: cannot make a virtual detector of nzv = " +
                                std::to_string(nzv) + " by nxv = " + std::to_string(nxv) + " pixels";
        return false;
    }
    st.nzv = nzv;
    st.nxv = nxv;

    out << Info("Gamma step: ", Fmt("(f8.3)", step)) << '\n'
        << Info("Gamma range of the real    detector: ", Fmt("(f8.3)", st.Detector_Width)) << '\n'
        << Info("Gamma range of the virtual detector: ", Fmt("(f8.3)", R)) << '\n'
        << Info("Number of horizontal pixels of the real    detector: ", Fmt("(i6)", d.nx)) << '\n'
        << Info("Number of horizontal pixels of the virtual detector: ", Fmt("(i6)", nxv)) << '\n'
        << Info("Size of horizontal pixel of the real    detector (mm): ", Fmt("(f8.3)", d.cathode_gap)) << '\n'
        << Info("Size of horizontal pixel of the virtual detector (mm): ", Fmt("(f8.3)", v.cathode_gap)) << '\n'
        << Info("Gamma value for the first pixel of the virtual detector: ", Fmt("(f10.3)", gmin)) << '\n'
        << Info("Gamma value for the last  pixel of the virtual detector: ", Fmt("(f10.3)", gmax)) << '\n';
    return true;
}

void put_virtual_counts(Tessaly_State& st, const NEXUS_TYPE& scan, const Matrix<float>& efficiency,
                        int32_t threshold, std::ostream& out) {
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    const DIFFRACTOMETER_TYPE& v = st.Virtual_Instrm;
    const int32_t nz = scan.nz, nx = scan.nx, nf = scan.nframes;
    const std::size_t npix = std::size_t(nz) * std::size_t(nx);

    // Angles of every real pixel's centre relative to the detector's centre
    // angles (the conversion adds them): the relative part depends on the
    // pixel alone, so it is taken once per scan; a pixel the conversion
    // refuses is left out.
    std::vector<float> g0(npix), n0(npix);
    std::vector<unsigned char> use(npix, 0);
    for (int32_t ix = 1; ix <= nx; ++ix)
        for (int32_t iz = 1; iz <= nz; ++iz) {
            const std::size_t p = std::size_t(iz - 1) + std::size_t(nz) * std::size_t(ix - 1);
            if (st.Pixel_Mask(iz, ix) == 1.0f) continue;
            float z = float(iz), x = float(ix);
            if (st.Ordering_Code == 0 || st.Ordering_Code == 1) z = float(d.nz + 1) - z;
            if (st.Ordering_Code == 1 || st.Ordering_Code == 2) x = float(d.nx + 1) - x;
            if (st.Z_Down == 1) {
                z = float(d.nz + 1) - z;
                x = float(d.nx + 1) - x;
            }
            float xd = 0, zd = 0, ga = 0, nu = 0;
            Clear_Error();
            PSD_Convert(d, 1, 0, 0.0f, 0.0f, x, z, xd, zd, ga, nu, false, 3);
            if (Lib_Error.ierr != 0) continue;
            g0[p] = ga;
            n0[p] = nu;
            use[p] = 1;
        }
    Clear_Error();

    // The virtual column of a gamma: the angles-to-pixel conversion of the
    // virtual detector (its horizontal coordinate depends on gamma alone).
    const double C = double(v.dist) + double(v.det_offsets[1]);
    const double ox = v.det_offsets[0];
    const double half = double(v.nx) / 2.0, cg = v.cathode_gap;
    const bool flat = v.ipsd == 2;
    const double gc = st.Gamma_Centre;
    const int flips = (st.Ordering_Code == 1 || st.Ordering_Code == 2 ? 1 : 0) + (st.Z_Down == 1 ? 1 : 0);
    const double nxv1 = double(st.nxv) + 1.0;

    bool warned_monitor = false;
    const float thr = static_cast<float>(threshold);
    for (int32_t f = 1; f <= nf; ++f) {
        // a virtual detector's one monitor stands for each of its frames
        const float mon = scan.monitor.size() == 1 ? scan.monitor(1) : scan.monitor(f);
        if (!(mon > 0.0f)) {
            if (!warned_monitor)
                out << "        Warning! Frames of " << Trim_Right(scan.filename)
                    << " with a monitor not above 0 are left out\n";
            warned_monitor = true;
            continue;
        }
        if (!st.Monitor_Ref_Set) {
            st.Monitor_Ref = mon;
            st.Monitor_Ref_Set = true;
        }
        const float gD = scan.angles(4, f);
        const int32_t* c = scan.counts.data() + npix * std::size_t(f - 1);
        for (int32_t ix = 1; ix <= nx; ++ix) {
            for (int32_t iz = 1; iz <= nz; ++iz) {
                const std::size_t p = std::size_t(iz - 1) + std::size_t(nz) * std::size_t(ix - 1);
                if (!use[p]) continue;
                const float val = static_cast<float>(c[p]) * efficiency(iz, ix);
                if (val < thr) continue;
                const float gamma = g0[p] + gD;
                const double w = double(gamma) - gc;
                const double xd = flat ? std::tan(w * Rad_Per_Deg) * C - ox : C * w * Rad_Per_Deg - ox;
                double xv = half + double(static_cast<float>(xd)) / cg;
                xv = double(static_cast<float>(xv));
                // In this coordinate column j spans j - 1 to j (its centre,
                // where the angles of the column's centre come back, is
                // j - 0.5): the sample goes to the column whose span holds
                // it, a sample on an edge to the lower one, counted from the
                // other end when the axis is turned round.
                double col = std::ceil(xv);
                if (flips == 1) col = nxv1 - col;
                if (!(col >= 1.0 && col <= double(st.nxv)) || iz > st.nzv) continue;
                std::vector<float>& s =
                    st.Virtual_Samples[std::size_t(iz - 1) + std::size_t(st.nzv) * (std::size_t(col) - 1)];
                if (s.size() >= Tessaly_Max_Samples) {
                    out << "        Warning! Nsamples reached its maximum allowed value!\n";
                    continue;
                }
                s.push_back(st.Monitor_Ref * val / mon);
            }
        }
    }
}

float Tessaly_Clipped_Mean(const float* samples, std::size_t n, float nsigma) {
    if (n == 1) return samples[0];
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += samples[i];
    const double m = sum / double(n);
    double ss = 0;
    for (std::size_t i = 0; i < n; ++i) ss += (samples[i] - m) * (samples[i] - m);
    const double t = double(nsigma) * std::sqrt(ss / double(n));
    double kept = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(samples[i] - m) < t) {
            kept += samples[i];
            ++k;
        }
    // no sample within the band (all equal, or a band too narrow): the mean
    return static_cast<float>(std::round(k >= 1 ? kept / double(k) : m));
}

void average_virtual_counts(Tessaly_State& st, float nsigma) {
    for (std::size_t p = 0; p < st.Virtual_Samples.size(); ++p) {
        const std::vector<float>& s = st.Virtual_Samples[p];
        if (!s.empty()) st.Virtual_Counts[p] = Tessaly_Clipped_Mean(s.data(), s.size(), nsigma);
    }
}

}  // namespace vtlo
