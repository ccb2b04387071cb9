// Tessaly's virtual detector: its build, the samples of the scans' pixels and
// their clipped average.
#include <algorithm>
#include <cmath>
#include <cstdint>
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
    const COUNTS_ORIENTATION o = Counts_Orientation(ordering, "");
    if (o.top && o.left) return 0;
    if (o.top) return 1;
    if (o.left) return 3;
    return 2;
}

int32_t Tessaly_Z_Down(const std::string& frame) { return Instrm_Z_Down(frame) ? 1 : 0; }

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
    // per pixel its count, its number of samples and the sums of the average
    const std::size_t per_pixel = sizeof(float) + sizeof(int32_t) + 4 * sizeof(double);
    const bool fits = std::isfinite(cols) && cols >= 1.0 && cols <= double(std::numeric_limits<int32_t>::max()) &&
                      Fits_In_Memory(uint64_t(nzv) * uint64_t(cols), per_pixel);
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
    // The columns are gammas about the centre, as the written scan gives
    // them to its readers: the real detector's offsets place its pixels
    // (their angles, below), not the columns (they moved every column by
    // ox / (D + oy) and spaced them by D / (D + oy) of the step).
    v.det_offsets = {0.0f, 0.0f, 0.0f};
    v.nx = nxv;
    v.cathode_gap = static_cast<float>(double(step * d.dist) * Rad_Per_Deg);
    st.Gamma_Centre = (gmax + gmin) * 0.5f;

    const std::size_t n = std::size_t(nzv) * std::size_t(nxv);
    try {
        std::vector<float>().swap(st.Virtual_Counts);
        std::vector<int32_t>().swap(st.Nsamples);
        std::vector<std::vector<Tessaly_Sample>>().swap(st.Virtual_Samples);
        st.Virtual_Counts.assign(n, 0.0f);
        st.Nsamples.assign(n, 0);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(st.Virtual_Counts);
        std::vector<int32_t>().swap(st.Nsamples);
        std::vector<std::vector<Tessaly_Sample>>().swap(st.Virtual_Samples);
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

bool put_virtual_counts(Tessaly_State& st, const NEXUS_TYPE& scan, const Matrix<float>& efficiency,
                        int32_t threshold, std::ostream& out, std::string* refusal) {
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    const DIFFRACTOMETER_TYPE& v = st.Virtual_Instrm;
    const int32_t nz = scan.nz, nx = scan.nx, nf = scan.nframes;
    const std::size_t npix = std::size_t(nz) * std::size_t(nx);
    // a virtual detector's one monitor stands for each of its frames
    auto monitor_of = [&scan](int32_t f) { return scan.monitor.size() == 1 ? scan.monitor(1) : scan.monitor(f); };

    // Every frame goes onto the virtual detector, or none: a frame that
    // cannot (a monitor not above 0), or a count normalised beyond what a
    // count holds, refuses the scan before any sample is put.
    {
        const std::string file(Trim_Right(scan.filename));
        const float ref = st.Monitor_Ref_Set ? st.Monitor_Ref : monitor_of(1);
        for (int32_t f = 1; f <= nf; ++f) {
            const float mon = monitor_of(f);
            std::string why;
            if (!(mon > 0.0f) || !(ref > 0.0f)) {
                why = "its frame " + std::to_string(f) + " has the monitor " + Fmt_Short(mon) +
                      ", which cannot normalise it";
            } else {
                const int32_t* c = scan.counts.data() + npix * std::size_t(f - 1);
                double top = 0;
                for (int32_t ix = 1; ix <= nx; ++ix)
                    for (int32_t iz = 1; iz <= nz; ++iz)
                        if (st.Pixel_Mask(iz, ix) != 1.0f)
                            top = std::max(top, double(c[std::size_t(iz - 1) + std::size_t(nz) * std::size_t(ix - 1)]) *
                                                    double(efficiency(iz, ix)));
                const double value = double(ref) * top / double(mon);
                if (!(value <= 2147483647.0))
                    why = "its counts of frame " + std::to_string(f) + " normalised to the monitor " + Fmt_Short(ref) +
                          " by its monitor " + Fmt_Short(mon) + " reach " + Fmt_Short(value) +
                          ", beyond the counts' range 0 to 2147483647";
            }
            if (why.empty()) continue;
            if (refusal != nullptr) *refusal = "Scan " + file + ": " + why;
            return true;
        }
    }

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
    const bool flipped = (st.Ordering_Code == 1 || st.Ordering_Code == 2) != (st.Z_Down == 1);
    const int32_t nxv = st.nxv, nzv = st.nzv;
    // The coordinate of the sample of pixel p seen at the detector gamma gD:
    // the virtual detector's angle-to-pixel coordinate, in which column j
    // spans j - 1 to j and is centred at j - 0.5 (where the angles of its
    // centre come back), counted from the other end when the axis is turned
    // round (nxv - xv), so that it counts the stored columns.
    auto stored_position = [&](float gD, std::size_t p) {
        const float gamma = g0[p] + gD;
        const double w = double(gamma) - gc;
        const double xd = flat ? std::tan(w * Rad_Per_Deg) * C - ox : C * w * Rad_Per_Deg - ox;
        double xv = half + double(static_cast<float>(xd)) / cg;
        xv = double(static_cast<float>(xv));
        return flipped ? double(nxv) - xv : xv;
    };
    auto append = [&st](const Tessaly_Sample& sample) {
        if (st.Virtual_Samples.empty() || st.Virtual_Samples.back().size() == Tessaly_Sample_Block) {
            st.Virtual_Samples.emplace_back();
            st.Virtual_Samples.back().reserve(Tessaly_Sample_Block);
        }
        st.Virtual_Samples.back().push_back(sample);
    };
    // A share of column col (0 or nxv + 1: outside) for row iz: true when its
    // pixel q takes it, counted; false when outside or at its cap (said).
    auto take = [&](double col, int32_t iz, uint32_t& q) {
        if (!(col >= 1.0 && col <= double(nxv))) return false;
        q = uint32_t(iz - 1) + uint32_t(nzv) * (uint32_t(col) - 1);
        if (std::size_t(st.Nsamples[q]) >= Tessaly_Max_Samples) {
            out << "        Warning! Nsamples reached its maximum allowed value!\n";
            return false;
        }
        ++st.Nsamples[q];
        return true;
    };

    const float thr = static_cast<float>(threshold);
    // A pixel's gamma does not depend on the detector's nu, which its nu keeps:
    // the virtual detector's rows are the scans' rows at their nu.
    st.Detector_Nu = scan.angles.allocated() && scan.angles.extent(1) >= 7 && scan.angles.extent(2) >= 1
                         ? scan.angles(7, 1)
                         : 0.0f;
    try {
        for (int32_t f = 1; f <= nf; ++f) {
            const float mon = monitor_of(f);
            if (!st.Monitor_Ref_Set) {
                st.Monitor_Ref = mon;
                st.Monitor_Ref_Set = true;
            }
            const float gD = scan.angles(4, f);
            const int32_t* c = scan.counts.data() + npix * std::size_t(f - 1);
            for (int32_t ix = 1; ix <= nx; ++ix) {
                for (int32_t iz = 1; iz <= std::min(nz, nzv); ++iz) {
                    const std::size_t p = std::size_t(iz - 1) + std::size_t(nz) * std::size_t(ix - 1);
                    if (!use[p]) continue;
                    const float val = static_cast<float>(c[p]) * efficiency(iz, ix);
                    if (val < thr) continue;
                    const double x = stored_position(gD, p);
                    if (!std::isfinite(x)) continue;
                    const float value = st.Monitor_Ref * val / mon;
                    // The sample lies d = u - lower of a column from the centre of
                    // the column below (u = x + 0.5) and 1 - d from the one above:
                    // each takes 1 - its distance, or the one within the
                    // tolerance of its centre the whole.
                    const double u = x + 0.5, lower = std::floor(u), d = u - lower;
                    uint32_t q = 0, q2 = 0;
                    if (d <= Tessaly_Centre_Tolerance || d >= 1.0 - Tessaly_Centre_Tolerance) {
                        if (take(d <= Tessaly_Centre_Tolerance ? lower : lower + 1.0, iz, q)) append({q, value, 1.0f});
                        continue;
                    }
                    const float w = static_cast<float>(1.0 - d);
                    const bool a = take(lower, iz, q), b = take(lower + 1.0, iz, q2);
                    if (a && b)
                        append({q, value, -w});
                    else if (a)
                        append({q, value, w});
                    else if (b)
                        append({q2, value, 1.0f - w});
                }
            }
        }
    } catch (const std::bad_alloc&) {
        std::size_t held = 0;
        for (const auto& b : st.Virtual_Samples) held += b.size();
        st.Tessaly_Error_Text = "put_virtual_counts: the samples of " + std::string(Trim_Right(scan.filename)) +
                                " do not fit in memory beside the " + std::to_string(held) + " held";
        return false;
    }
    return true;
}

namespace {

// Each share of a sample: its pixel and weight (a sample of two pixels gives
// both).
template <class F>
void For_Each_Share(const Tessaly_Sample& s, uint32_t nzv, F&& f) {
    if (s.weight < 0.0f) {
        f(s.pixel, -s.weight);
        f(s.pixel + nzv, 1.0f - (-s.weight));
    } else {
        f(s.pixel, s.weight);
    }
}

// The clipped means of the pixels of the samples, weighted by their shares,
// into counts (pixels without samples keep theirs): three passes over the
// samples, for the weighted mean, the deviation and the kept sums.
void Clipped_Means(const std::vector<std::vector<Tessaly_Sample>>& blocks, uint32_t nzv,
                   const std::vector<int32_t>& n, float nsigma, std::vector<float>& counts) {
    const std::size_t np = n.size();
    std::vector<double> sw(np, 0.0), mean(np, 0.0), band(np, 0.0), kw(np, 0.0);
    for (const auto& b : blocks)
        for (const Tessaly_Sample& s : b)
            For_Each_Share(s, nzv, [&](uint32_t q, float w) {
                sw[q] += w;
                mean[q] += double(w) * s.value;
            });
    for (std::size_t p = 0; p < np; ++p)
        if (n[p] > 0) mean[p] /= sw[p];
    for (const auto& b : blocks)
        for (const Tessaly_Sample& s : b)
            For_Each_Share(s, nzv, [&](uint32_t q, float w) {
                const double e = s.value - mean[q];
                band[q] += double(w) * e * e;
            });
    for (std::size_t p = 0; p < np; ++p)
        if (n[p] > 0) band[p] = double(nsigma) * std::sqrt(band[p] / sw[p]);
    // the kept sums: sw is taken again for the shares kept
    std::fill(sw.begin(), sw.end(), 0.0);
    for (const auto& b : blocks)
        for (const Tessaly_Sample& s : b)
            For_Each_Share(s, nzv, [&](uint32_t q, float w) {
                if (std::fabs(s.value - mean[q]) < band[q]) {
                    sw[q] += w;
                    kw[q] += double(w) * s.value;
                }
            });
    for (std::size_t p = 0; p < np; ++p) {
        if (n[p] == 0) continue;
        if (n[p] == 1) {
            counts[p] = static_cast<float>(mean[p]);  // the sample itself: (w v) / w is exact
            continue;
        }
        // no sample within the band (all equal, or a band too narrow): the mean
        counts[p] = static_cast<float>(std::round(sw[p] > 0.0 ? kw[p] / sw[p] : mean[p]));
    }
}

}  // namespace

float Tessaly_Clipped_Mean(const Tessaly_Sample* samples, std::size_t n, float nsigma) {
    if (n == 0) return 0.0f;
    std::vector<std::vector<Tessaly_Sample>> one(1, std::vector<Tessaly_Sample>(samples, samples + n));
    for (Tessaly_Sample& s : one[0]) s.pixel = 0;
    std::vector<float> counts(1, 0.0f);
    Clipped_Means(one, 1, {int32_t(std::min<std::size_t>(n, std::numeric_limits<int32_t>::max()))}, nsigma,
                  counts);
    return counts[0];
}

bool average_virtual_counts(Tessaly_State& st, float nsigma) {
    try {
        Clipped_Means(st.Virtual_Samples, uint32_t(st.nzv), st.Nsamples, nsigma, st.Virtual_Counts);
    } catch (const std::bad_alloc&) {
        st.Tessaly_Error_Text = "average_virtual_counts: the sums of " + std::to_string(st.Nsamples.size()) +
                                " virtual pixels do not fit in memory";
        return false;
    }
    return true;
}

std::vector<Tessaly_Sample> Tessaly_Pixel_Samples(const Tessaly_State& st, int32_t iz, int32_t ix) {
    std::vector<Tessaly_Sample> r;
    const uint32_t q = uint32_t(iz - 1) + uint32_t(st.nzv) * uint32_t(ix - 1);
    for (const auto& b : st.Virtual_Samples)
        for (const Tessaly_Sample& s : b)
            For_Each_Share(s, uint32_t(st.nzv), [&](uint32_t p, float w) {
                if (p == q) r.push_back({q, s.value, w});
            });
    return r;
}

}  // namespace vtlo
