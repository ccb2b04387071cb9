// Addition of powder numors into one older diffraction pattern: K2E and K24
// numors summed cell by cell and converted, K8 and K2C numors placed on one
// evenly spaced two-theta grid by cubic splines and averaged where they cover
// it; the dispatcher by the first active numor's instrument.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"
#include "runtime/vtlo_threads.h"

namespace vtlo_legacy {

namespace {

// K8 geometry in two-theta: cells lie 0.125 apart and module starts 15 apart. Without position
// corrections the 64 cells of a module span 63 * 0.125 = 7.875, which leaves a gap of 7.125 before
// the next module in a single numor. The cell step is also the step of the K8 output grid.
constexpr int K8_Cells = 64;
constexpr int K8_Modules = 9;
constexpr float K8_Cell_Step = 0.125f;
constexpr float K8_Module_Step = 15.0f;
// Used only without a calibration; with one, posx places the K2C detectors instead.
constexpr float K2C_Detector_Step = 6.0f;

const char* const Msg_No_Numors = " Number of Numors in the List was zero!";
const char* const Msg_No_Active = " Number of active Numors in the List was zero!";
const char* const Msg_No_Cell = " No detector cell in use";
const char* const Msg_Calibration = " Impossible to add the numors selected. The calibration does not fit the instrument";
const char* const Msg_Grid = " The two-theta grid of the added numors is too large or not finite";
const char* const Msg_No_Step = " No grid step: the first active numor needs two different frame angles";

std::string Shape_Message(int32_t numor) {
    return " Impossible to add the numors selected. Numor " + std::to_string(numor) +
           " does not have the shape of its instrument";
}
std::string Monitor_Message(int32_t numor) {
    return " Impossible to add the numors selected. Numor " + std::to_string(numor) + " has a zero monitor";
}

// Entry i (1-based) of the list takes part: within n, within both lists and
// flagged.
bool Takes_Part(const std::vector<POWDER_NUMOR_TYPE>& numors, const std::vector<bool>& active, int32_t i) {
    // An i of 0 would wrap to a huge k and fail the size tests, so a position outside the lists
    // counts as inactive instead of being read.
    const std::size_t k = static_cast<std::size_t>(i - 1);
    return k < active.size() && k < numors.size() && active[k];
}

// The list positions of the active entries among 1..n, in list order.
std::vector<int32_t> Active_Positions(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                      const std::vector<bool>& active) {
    // Holds 1-based list positions, not numor numbers. With n = 3 and flags false, true, true it
    // becomes {2, 3}; an n beyond the lists adds nothing.
    std::vector<int32_t> index;
    for (int32_t i = 1; i <= n; ++i)
        if (Takes_Part(numors, active, i)) index.push_back(i);
    return index;
}

// The start of both adders: the pattern reset, the error state cleared, the
// list and its active entries checked. False after a failure.
bool Start(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n, const std::vector<bool>& active,
           DIFFRACTION_PATTERN_TYPE& pat, std::vector<int32_t>& index) {
    // The reset comes before the checks, so a refused call hands back a default pattern and not
    // the result of an earlier one.
    pat = DIFFRACTION_PATTERN_TYPE{};
    Legacy_Init_Err_Instrm_Data();
    if (n < 1) {
        Legacy_Set_Instrm_Error(Msg_No_Numors);
        return false;
    }
    index = Active_Positions(numors, n, active);
    if (index.empty()) {
        Legacy_Set_Instrm_Error(Msg_No_Active);
        return false;
    }
    return true;
}

// Point count of a grid from xmin to xmax by step: nint((xmax - xmin) / step) + 1
// in single precision, refused when it is not finite or leaves the 32-bit range.
bool Grid_Points(float xmin, float xmax, float step, int32_t& npts) {
    const float q = (xmax - xmin) / step;
    // Catches a zero step too: 0 / 0 gives NaN and any other range divided by 0 gives infinity.
    if (!std::isfinite(q)) return false;
    // The 1 is added and the limit tested in double, before the cast, because casting a value
    // beyond the 32-bit range is undefined. From 10 to 20 by 0.125, q is 80 and the grid has 81
    // points. From 10 to 20.1, q is about 80.8, which rounds to 81 and gives 82 points, the last
    // at 20.125, just past xmax.
    const double r = std::round(static_cast<double>(q)) + 1.0;
    if (r > static_cast<double>(std::numeric_limits<int32_t>::max())) return false;
    npts = static_cast<int32_t>(r);
    return true;
}

// The header values common to both adders, from the first active numor.
void Set_Header(DIFFRACTION_PATTERN_TYPE& pat, const POWDER_NUMOR_TYPE& first, const char* instrument, float xmin,
                float xmax, float step, float monitor, float time, int32_t npts) {
    // The dispatcher later appends the range of added numors to this title, so it has to be set
    // before that.
    pat.Title = std::string(first.title.Trimmed()) + ", Instr: " + std::string(first.instrm.Trimmed()) + ", Header:" +
                std::string(first.header.Trimmed());
    pat.Pattern_Kind = "neutrons_cw";
    pat.Scattering_Variable = "2theta";
    pat.Instrument_Text = instrument;
    // X_Min and X_Max are the measured limits. The last grid point may lie up to about half a step
    // to either side of X_Max, since the point count is rounded.
    pat.X_Min = xmin;
    pat.X_Max = xmax;
    pat.Step = step;
    pat.Monitor = monitor;
    pat.Count_Time = time;
    // Element 2 of environment is taken as the sample temperature and element 0 as the setpoint;
    // the readers have to fill them in that order.
    pat.Sample_Temperature = first.environment[2];
    pat.Setpoint_Temperature = first.environment[0];
    pat.Conversion(1) = first.wave;
    pat.Npoints = npts;
}

// Sizes the pattern's arrays for npts points; false (no point written) when
// the allocation failed in the pattern module's error state.
bool Allocate_Points(DIFFRACTION_PATTERN_TYPE& pat, int32_t npts) {
    Legacy_Allocate_Diffraction_Pattern(pat, npts);
    // The allocation returns nothing, so its success is judged by the size of X. The adders write
    // no point unless this holds.
    return npts >= 1 && pat.X.Size() >= npts;
}

// The averages of point i over its j contributions, or the empty point.
void Close_Point(DIFFRACTION_PATTERN_TYPE& pat, int32_t i, int32_t j) {
    // Y and Sigma arrive as sums. Sigma holds a variance, so the average of j values divides it by
    // j squared: sums of 210 and 105 over j = 2 become 105 and 26.25. The absolute value is needed
    // because a cubic spline can dip below zero between counts and make the summed variance
    // negative.
    if (j > 0) {
        pat.Y(i) = pat.Y(i) / static_cast<float>(j);
        pat.Sigma(i) = std::fabs(pat.Sigma(i)) / static_cast<float>(j * j);
        pat.Point_Contributions(i) = j;
    } else {
        // A grid point that nothing covers gets a variance of 1 and not 0, so a weight of 1 /
        // Sigma stays finite; its contribution count of 0 tells it from a measured zero.
        pat.Y(i) = 0.0f;
        pat.Sigma(i) = 1.0f;
        pat.Point_Contributions(i) = 0;
    }
}

// Empty points count with their Y of 0, so a pattern with gaps and positive counts has a Y_Min of
// 0. With npts = 0 the loop does not run and the limits stay inverted, Y_Min above Y_Max, which
// marks a pattern without points.
void Set_Y_Limits(DIFFRACTION_PATTERN_TYPE& pat, int32_t npts) {
    pat.Y_Min = FLT_MAX;
    pat.Y_Max = -FLT_MAX;
    for (int32_t i = 1; i <= npts; ++i) {
        pat.Y_Min = std::min(pat.Y_Min, pat.Y(i));
        pat.Y_Max = std::max(pat.Y_Max, pat.Y(i));
    }
}

}  // namespace

// Puts every module of every active numor on one grid. Counts are scaled to a common monitor,
// cells not in use are squeezed out, each module of each numor gets its own spline, and each grid
// point averages the splines that cover it. The checks run first, so pat receives its header only
// once the grid is known to be valid.
void Adding_Numors_K8_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                  const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                  std::optional<float> norm, std::optional<int32_t> bank,
                                  const CALIBRATION_DETECTOR_TYPE* calib) {
    std::vector<int32_t> index;
    if (!Start(numors, n, active, pat, index)) return;
    // f runs over the active numors from 1, while index holds 1-based list positions, hence the
    // two subtractions. With index {2, 3}, numor(1) is numors[1].
    auto numor = [&](int f) -> const POWDER_NUMOR_TYPE& { return numors[static_cast<std::size_t>(index[f - 1] - 1)]; };
    const int nact = static_cast<int>(index.size());

    // Shapes: 64 x 9 counts and three rows of tmc_ang a numor, a calibration of
    // nine positions and 64 x 9 cells; every active numor with a monitor.
    if (calib && (calib->posx.size() < K8_Modules || calib->effic.rows() < K8_Cells ||
                  calib->effic.cols() < K8_Modules || calib->active.rows() < K8_Cells ||
                  calib->active.cols() < K8_Modules)) {
        Legacy_Set_Instrm_Error(Msg_Calibration);
        return;
    }
    for (int f = 1; f <= nact; ++f) {
        const POWDER_NUMOR_TYPE& p = numor(f);
        if (p.counts.rows() < K8_Cells || p.counts.cols() < K8_Modules || p.tmc_ang.rows() < 3 ||
            p.tmc_ang.cols() < 1) {
            Legacy_Set_Instrm_Error(Shape_Message(p.numor));
            return;
        }
        // The monitor is a divisor in both the count scale and the variance weight below, so a
        // zero has to stop the addition here.
        if (p.monitor == 0.0f) {
            Legacy_Set_Instrm_Error(Monitor_Message(p.numor));
            return;
        }
    }
    const POWDER_NUMOR_TYPE& first = numor(1);
    // Without norm the counts are brought to the monitor of the first active numor, which then
    // keeps its own scale of 1.
    const float M = norm ? *norm : first.monitor;
    float T = 0.0f;
    for (int f = 1; f <= nact; ++f) T += numor(f).time;

    // A cell is in use without a calibration, or when the calibration marks it
    // active with an efficiency other than 0; a module of fewer than two cells
    // in use contributes nothing.
    std::vector<char> in_use(K8_Cells * K8_Modules, 1);
    // Cells of a module are adjacent: use(1, 2) is element 64. The table holds char because the
    // lambda returns a reference to an element, which std::vector<bool> cannot give as a plain
    // reference.
    auto use = [&](int k, int m) -> char& { return in_use[static_cast<std::size_t>((m - 1) * K8_Cells + (k - 1))]; };
    std::vector<int32_t> valid(K8_Modules, 0);
    for (int m = 1; m <= K8_Modules; ++m) {
        for (int k = 1; k <= K8_Cells; ++k) {
            if (calib) use(k, m) = calib->active(k, m) != 0 && calib->effic(k, m) != 0.0f;
            valid[static_cast<std::size_t>(m - 1)] += use(k, m) ? 1 : 0;
        }
    }
    // The spline, the angle range and the averaging all ask this same question. They have to
    // agree, since only contributing modules get compacted rows and second derivatives.
    auto contributes = [&](int m) { return valid[static_cast<std::size_t>(m - 1)] >= 2; };

    // Angle and count tables, (64, 9, nact), one 64-cell row per (m, f).
    const std::size_t cells = static_cast<std::size_t>(K8_Cells) * K8_Modules * static_cast<std::size_t>(nact);
    std::vector<float> angle(cells), count(cells, 0.0f), c_angle(cells, 0.0f), c_count(cells, 0.0f), y2(cells, 0.0f);
    // Start of the 64-cell row of module m in numor f. row(2, 1) is 64 and row(1, 2) is 9 * 64 =
    // 576, so numors never share elements.
    auto row = [](int m, int f) {
        return (static_cast<std::size_t>(f - 1) * K8_Modules + static_cast<std::size_t>(m - 1)) * K8_Cells;
    };
    for (int f = 1; f <= nact; ++f) {
        const POWDER_NUMOR_TYPE& p = numor(f);
        const float A = p.tmc_ang(3, 1);
        const float s = M / p.monitor;
        for (int m = 1; m <= K8_Modules; ++m) {
            const float pm = calib ? calib->posx[static_cast<std::size_t>(m - 1)] : 0.0f;
            // Module start: the numor's own angle plus 15 a module plus the calibrated shift. With
            // A = 5 and no shift, module 3 starts at 35 and its cell 9 lies at 8 * 0.125 + 35 =
            // 36.
            const float base = (static_cast<float>(m - 1) * K8_Module_Step + A) + pm;
            for (int k = 1; k <= K8_Cells; ++k) {
                const std::size_t e = row(m, f) + static_cast<std::size_t>(k - 1);
                // The angle is set before the in-use test because the averaging loop later
                // searches the full 64-cell row, excluded cells included.
                angle[e] = static_cast<float>(k - 1) * K8_Cell_Step + base;
                if (!use(k, m)) continue;  // left 0: never read
                float c = p.counts(k, m) * s;
                if (calib) c = c * (1.0f / std::fabs(calib->effic(k, m)));
                count[e] = c;
            }
        }
    }

    // Compaction of the cells in use, one numor an iteration; the smallest and
    // the largest angle copied, per thread, merged at the end. A cell costs
    // about 2 ns on one thread of this machine: threads only for millions of
    // cells (runtime/vtlo_threads.h).
    float lo_all = std::numeric_limits<float>::infinity();
    // Starting from plus and minus infinity makes a thread that receives no numor neutral when the
    // ranges are merged.
    float hi_all = -std::numeric_limits<float>::infinity();
#pragma omp parallel num_threads(vtlo::Team_Size(nact, 2.0 * static_cast<double>(cells)))
    {
        float lo_t = std::numeric_limits<float>::infinity();
        float hi_t = -std::numeric_limits<float>::infinity();
#pragma omp for schedule(static)
        // Each iteration writes only the rows of its own numor, so c_angle and c_count need no
        // lock.
        for (int f = 1; f <= nact; ++f) {
            for (int m = 1; m <= K8_Modules; ++m) {
                if (!contributes(m)) continue;
                // The cells in use move to the front of the row in rising cell order. If cells 1
                // and 3 are the first ones in use, they land in elements 0 and 1, and only the
                // first valid[m - 1] elements of the row hold data.
                std::size_t out = row(m, f);
                for (int k = 1; k <= K8_Cells; ++k) {
                    if (!use(k, m)) continue;
                    const std::size_t e = row(m, f) + static_cast<std::size_t>(k - 1);
                    c_angle[out] = angle[e];
                    c_count[out] = count[e];
                    ++out;
                    lo_t = std::min(lo_t, angle[e]);
                    hi_t = std::max(hi_t, angle[e]);
                }
            }
        }
#pragma omp critical(vtlo_k8_range)
        {
            // Minimum and maximum do not depend on the order in which the threads arrive, so the
            // range is the same for any team size.
            lo_all = std::min(lo_all, lo_t);
            hi_all = std::max(hi_all, hi_t);
        }
    }
    // With no contributing cell the range is still +infinity to -infinity and fails this test.
    // Angles that are NaN end here as well if there are no others, because std::min and std::max
    // keep their first argument when compared with NaN.
    if (!(lo_all <= hi_all)) {
        Legacy_Set_Instrm_Error(Msg_No_Cell);
        return;
    }
    const float xmin = lo_all, xmax = hi_all;
    int32_t npts = 0;
    if (!Grid_Points(xmin, xmax, K8_Cell_Step, npts)) {
        Legacy_Set_Instrm_Error(Msg_Grid);
        return;
    }
    for (int f = 1; f <= nact; ++f)
        for (int m = 1; m <= K8_Modules; ++m) {
            if (!contributes(m)) continue;
            const std::size_t r = row(m, f);
            const int32_t nv = valid[static_cast<std::size_t>(m - 1)];
            Legacy_Spline_Second_Derivatives(vtlo::Vec_View<const float>(&c_angle[r], nv),
                                             vtlo::Vec_View<const float>(&c_count[r], nv), nv,
                                             vtlo::Vec_View<float>(&y2[r], nv));
        }

    Set_Header(pat, first, "K8", xmin, xmax, K8_Cell_Step, M, T, npts);
    if (!Allocate_Points(pat, npts)) {
        // The header is already set at this point; passing 0 points gives the limits their empty
        // state without touching Y.
        Set_Y_Limits(pat, 0);
        return;
    }
    for (int32_t i = 1; i <= npts; ++i) {
        // Computed from the index and not by adding the step repeatedly, so rounding errors do not
        // build up along the grid.
        const float x = static_cast<float>(i - 1) * K8_Cell_Step + xmin;
        pat.X(i) = x;
        pat.Y(i) = 0.0f;
        pat.Sigma(i) = 0.0f;
        int32_t j = 0;
        for (int f = 1; f <= nact; ++f) {
            // The same factor that scaled the numor's counts, needed again for their variance.
            const float w0 = M / numor(f).monitor;
            for (int m = 1; m <= K8_Modules; ++m) {
                // The grid was laid over all contributing modules, so choosing one bank does not
                // shorten it: points outside that bank are written as empty ones.
                if (bank && *bank != m) continue;
                if (!contributes(m)) continue;
                const std::size_t r = row(m, f);
                const int32_t nv = valid[static_cast<std::size_t>(m - 1)];
                const float lo = c_angle[r], hi = c_angle[r + static_cast<std::size_t>(nv - 1)];
                // Searched in the full row and not the compacted one, to find the physical cell at
                // x. The spline runs straight across excluded cells, so without the following test
                // a masked region would receive interpolated counts.
                const int32_t k = Legacy_Locate(vtlo::Vec_View<const float>(&angle[r], K8_Cells), K8_Cells, x);
                if (calib && !use(k, m)) continue;
                // Keeps the spline from extrapolating beyond the first and last cell in use of the
                // module.
                if (x < lo || x > hi) continue;
                ++j;
                float v = 0.0f;
                Legacy_Spline_Interpolate(vtlo::Vec_View<const float>(&c_angle[r], nv),
                                          vtlo::Vec_View<const float>(&c_count[r], nv),
                                          vtlo::Vec_View<const float>(&y2[r], nv), nv, x, v);
                pat.Y(i) += v;
                // Variance weight of a scaled count. With M = 1000, a monitor of 2000 and no
                // calibration, 400 counts become v = 200 and w is 0.5, giving a variance of 100,
                // which equals 400 * 0.5 squared. An efficiency enters in the same way.
                const float w = calib ? w0 / std::fabs(calib->effic(k, m)) : w0;
                pat.Sigma(i) += w * v;
            }
        }
        Close_Point(pat, i, j);
    }
    Set_Y_Limits(pat, npts);
}

// Treats each detector of each numor as a small scan of its own: the frames give it a column of
// angles and counts, a spline is fitted through that column, and the grid points average all
// columns covering them. The grid step comes from the first two frames of the first active numor.
// Without a calibration raw counts are averaged and the monitor only reaches the header.
void Adding_Numors_K2C_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                   const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                   std::optional<float> norm, const CALIBRATION_DETECTOR_TYPE* calib) {
    std::vector<int32_t> index;
    if (!Start(numors, n, active, pat, index)) return;
    auto numor = [&](int f) -> const POWDER_NUMOR_TYPE& { return numors[static_cast<std::size_t>(index[f - 1] - 1)]; };
    const int nact = static_cast<int>(index.size());
    const int nc = std::max(numors[0].npixels, 0);

    // Shapes: nc detectors and three rows of tmc_ang for every frame of a
    // numor, a calibration of nc detectors.
    if (calib && (static_cast<int64_t>(calib->posx.size()) < nc || calib->effic.rows() < 1 ||
                  calib->effic.cols() < nc || calib->active.rows() < 1 || calib->active.cols() < nc)) {
        Legacy_Set_Instrm_Error(Msg_Calibration);
        return;
    }
    for (int f = 1; f <= nact; ++f) {
        const POWDER_NUMOR_TYPE& p = numor(f);
        const int32_t frames = std::max(p.nframes, 0);
        if (p.counts.rows() < nc || p.counts.cols() < frames || p.tmc_ang.rows() < 3 || p.tmc_ang.cols() < frames) {
            Legacy_Set_Instrm_Error(Shape_Message(p.numor));
            return;
        }
    }
    const POWDER_NUMOR_TYPE& first = numor(1);
    // Runs after the shape checks, which guarantee that column 2 of tmc_ang exists when nframes is
    // at least 2. Equal angles would make the grid step zero.
    if (first.nframes < 2 || first.tmc_ang(3, 1) == first.tmc_ang(3, 2)) {
        Legacy_Set_Instrm_Error(Msg_No_Step);
        return;
    }
    // The counts are normalised by the frame monitors when a calibration is in use.
    if (calib) {
        for (int f = 1; f <= nact; ++f) {
            const POWDER_NUMOR_TYPE& p = numor(f);
            for (int32_t r = 1; r <= p.nframes; ++r)
                if (p.tmc_ang(2, r) == 0.0f) {
                    Legacy_Set_Instrm_Error(Monitor_Message(p.numor));
                    return;
                }
        }
    }
    // The default is the monitor of frame 1, since K2C counts are normalised frame by frame and
    // not by the monitor of the whole numor.
    const float M = norm ? *norm : first.tmc_ang(2, 1);
    float T = 0.0f;
    for (int f = 1; f <= nact; ++f) T += numor(f).time;

    // Detector d counts from the high-angle end: d is detector nc + 1 - d of
    // the counts and of effic; posx and active are taken in d's numbering.
    auto effic = [&](int d) { return calib->effic(1, nc + 1 - d); };
    std::vector<char> in_use(static_cast<std::size_t>(nc), 1);
    if (calib)
        for (int d = 1; d <= nc; ++d)
            in_use[static_cast<std::size_t>(d - 1)] = calib->active(1, d) != 0 && effic(d) != 0.0f;

    // Angle, count and second-derivative tables of each numor, frames by
    // detectors.
    std::vector<vtlo::Col_Matrix<float>> angle(static_cast<std::size_t>(nact)), count(angle.size()), y2(angle.size());
    float xmin = std::numeric_limits<float>::infinity(), xmax = -std::numeric_limits<float>::infinity();
    for (int f = 1; f <= nact; ++f) {
        const POWDER_NUMOR_TYPE& p = numor(f);
        const int F = std::max(p.nframes, 0);
        vtlo::Col_Matrix<float>& a = angle[static_cast<std::size_t>(f - 1)];
        vtlo::Col_Matrix<float>& c = count[static_cast<std::size_t>(f - 1)];
        a = vtlo::Col_Matrix<float>(F, nc, 0.0f);
        c = vtlo::Col_Matrix<float>(F, nc, 0.0f);
        y2[static_cast<std::size_t>(f - 1)] = vtlo::Col_Matrix<float>(F, nc, 0.0f);
        for (int r = 1; r <= F; ++r) {
            for (int d = 1; d <= nc; ++d) a(r, d) = p.tmc_ang(3, r);
            if (!calib) {
                // Each detector sits 6 below the one before it: a frame angle of 100 puts d = 1, 2
                // and 3 at 100, 94 and 88.
                for (int d = 2; d <= nc; ++d) a(r, d) = a(r, d - 1) - K2C_Detector_Step;
            } else {
                // Has to run before the next loop, which builds on a(r, 1) with the first position
                // already added. A frame angle of 100 and positions 0.5 and -6.1 give 100.5 for d
                // = 1 and 94.4 for d = 2.
                for (int d = 1; d <= nc; ++d) a(r, d) = a(r, d) + calib->posx[0];
                for (int d = 2; d <= nc; ++d) a(r, d) = a(r, 1) + calib->posx[static_cast<std::size_t>(d - 1)];
            }
            for (int d = 1; d <= nc; ++d) c(r, d) = p.counts(nc + 1 - d, r);
        }
        if (calib) {
#pragma omp parallel for schedule(static) num_threads(vtlo::Team_Size(F, 2.0 * F * nc))
            // Each iteration changes only row r of c, so the frames can be shared among threads
            // without a lock.
            for (int r = 1; r <= F; ++r) {
                const float frame_monitor = p.tmc_ang(2, r);
                for (int d = 1; d <= nc; ++d) {
                    if (!in_use[static_cast<std::size_t>(d - 1)]) continue;
                    // Scales to monitor M and corrects for efficiency: 400 counts with M = 1000,
                    // an efficiency of 0.5 and a frame monitor of 1000 become 800.
                    c(r, d) = (c(r, d) * M) / (effic(d) * frame_monitor);
                }
            }
        }
        // Skipped before the range is updated, so a numor with a single frame does not widen the
        // grid; the averaging loop leaves it out by the same test.
        if (F < 2) continue;  // a column of fewer than two frames contributes nothing
        for (int d = 1; d <= nc; ++d) {
            if (!in_use[static_cast<std::size_t>(d - 1)]) continue;
            for (int r = 1; r <= F; ++r) {
                xmin = std::min(xmin, a(r, d));
                xmax = std::max(xmax, a(r, d));
            }
            Legacy_Spline_Second_Derivatives(a.col(d), c.col(d), F, y2[static_cast<std::size_t>(f - 1)].col(d));
        }
    }
    if (!(xmin <= xmax)) {
        Legacy_Set_Instrm_Error(Msg_No_Cell);
        return;
    }
    // The absolute value allows scans whose two-theta falls from frame to frame.
    const float step = std::fabs(first.tmc_ang(3, 1) - first.tmc_ang(3, 2));
    int32_t npts = 0;
    if (!Grid_Points(xmin, xmax, step, npts)) {
        Legacy_Set_Instrm_Error(Msg_Grid);
        return;
    }
    Set_Header(pat, first, "K2C", xmin, xmax, step, M, T, npts);
    if (!Allocate_Points(pat, npts)) {
        Set_Y_Limits(pat, 0);
        return;
    }
    // The lowest and highest angle of each column.
    std::vector<float> lo(static_cast<std::size_t>(nact) * static_cast<std::size_t>(nc), FLT_MAX),
        hi(lo.size(), -FLT_MAX);
    // The frames need not be in rising order of angle, so the limits are searched for and not
    // taken from the first and last frame.
    for (int f = 1; f <= nact; ++f) {
        const vtlo::Col_Matrix<float>& a = angle[static_cast<std::size_t>(f - 1)];
        for (int d = 1; d <= nc; ++d) {
            const std::size_t e = static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(d - 1);
            for (int r = 1; r <= a.rows(); ++r) {
                lo[e] = std::min(lo[e], a(r, d));
                hi[e] = std::max(hi[e], a(r, d));
            }
        }
    }
    for (int32_t i = 1; i <= npts; ++i) {
        const float x = static_cast<float>(i - 1) * step + xmin;
        pat.X(i) = x;
        pat.Y(i) = 0.0f;
        pat.Sigma(i) = 0.0f;
        int32_t j = 0;
        for (int f = 1; f <= nact; ++f) {
            const POWDER_NUMOR_TYPE& p = numor(f);
            const vtlo::Col_Matrix<float>& a = angle[static_cast<std::size_t>(f - 1)];
            const int32_t F = a.rows();
            if (F < 2) continue;
            for (int d = 1; d <= nc; ++d) {
                if (!in_use[static_cast<std::size_t>(d - 1)]) continue;
                const std::size_t e = static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(d - 1);
                // Outside its own frames a column says nothing about x. Columns may overlap: with
                // frames from 100 to 107 and no calibration, d = 1 covers 100 to 107 and d = 2
                // covers 94 to 101, so x = 100.5 takes both and j is 2.
                if (x < lo[e] || x > hi[e]) continue;
                ++j;
                float v = 0.0f;
                Legacy_Spline_Interpolate(a.col(d), count[static_cast<std::size_t>(f - 1)].col(d),
                                          y2[static_cast<std::size_t>(f - 1)].col(d), F, x, v);
                pat.Y(i) += v;
                // Raw counts are their own variance under counting statistics, hence a weight of 1
                // without a calibration.
                float w = 1.0f;
                if (calib) {
                    // The variance of a normalised count: weighted like the count.
                    const int32_t r = Legacy_Locate(a.col(d), F, x);
                    // Uses the monitor of the frame found at x. In the example of 400 counts
                    // scaled to 800, w is 1000 / (0.5 * 1000) = 2 and the variance 1600, which
                    // equals 400 * 2 squared.
                    w = M / (std::fabs(effic(d)) * p.tmc_ang(2, r));
                }
                pat.Sigma(i) += w * v;
            }
        }
        Close_Point(pat, i, j);
    }
    Set_Y_Limits(pat, npts);
}

// Chooses the way of adding by the first active numor alone; the instrument names of the others
// are not compared here. The bank reaches only the K8 adder, and the positions and order options
// only the K2E and K24 conversion. Callers judge success by the error state.
void Legacy_Adding_Numors_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n,
                                      const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat,
                                      std::optional<float> norm, std::optional<int32_t> bank,
                                      const CALIBRATION_DETECTOR_TYPE* calib, std::optional<bool> use_positions,
                                      std::optional<bool> use_order) {
    pat = DIFFRACTION_PATTERN_TYPE{};
    POWDER_NUMOR_TYPE summed;
    Legacy_Init_Err_Instrm_Data();
    if (n < 1) {
        Legacy_Set_Instrm_Error(Msg_No_Numors);
        return;
    }
    const std::vector<int32_t> index = Active_Positions(numors, n, active);
    if (index.empty()) {
        Legacy_Set_Instrm_Error(Msg_No_Active);
        return;
    }
    const POWDER_NUMOR_TYPE& first = numors[static_cast<std::size_t>(index.front() - 1)];
    // Last in list order, which need not be the highest numor number; it serves only the title.
    const POWDER_NUMOR_TYPE& last = numors[static_cast<std::size_t>(index.back() - 1)];
    // The code: the first four characters of the name, then moved left.
    const std::string code(vtlo::Trim_Right(Legacy_Upper_Case(vtlo::Adjust_Left(first.instrm.View().substr(0, 4)))));
    if (code.empty()) {
        Legacy_Set_Instrm_Error(" The Instrument name for the first active numor was empty!");
        return;
    }
    if (code == "K2E" || code == "K24") {
        // These numors become one record first, and norm is applied to the sum during conversion.
        // When the summing fails, the conversion is skipped and the pattern keeps its default
        // points.
        Legacy_Sum_Powder_Numors(numors, n, active, summed, calib);
        if (!Instrm_Error) {
            if (calib) {
                if (use_positions) {
                    Legacy_Powder_Numor_To_DiffPattern(summed, pat, norm, calib, true, std::nullopt);
                } else if (use_order) {
                    Legacy_Powder_Numor_To_DiffPattern(summed, pat, norm, calib, std::nullopt, true);
                } else {
                    Legacy_Powder_Numor_To_DiffPattern(summed, pat, norm, calib);
                }
            } else {
                Legacy_Powder_Numor_To_DiffPattern(summed, pat, norm);
            }
        }
    } else if (code == "K2C") {
        Adding_Numors_K2C_DiffPattern(numors, n, active, pat, norm, calib);
    } else if (code == "K8") {
        Adding_Numors_K8_DiffPattern(numors, n, active, pat, norm, bank, calib);
    } else {
        Legacy_Set_Instrm_Error(" Not Implemented for the Powder Instrument name: " + code);
    }
    // Reached by every branch, including those that set an error, so a title that is not empty
    // does not prove that points were added.
    const std::string suffix = " Numors added from " + vtlo::Fmt_I(first.numor, 7) + " to " + vtlo::Fmt_I(last.numor, 7);
    pat.Title = std::string(pat.Title.Trimmed()) + " " + std::string(vtlo::Trim_Right(suffix));
}

}  // namespace vtlo_legacy
