// Powder numors into one diffraction pattern: the summation of numors taken
// at one detector position, the pattern of one numor, the spline addition of
// K8 and K2C numors, the K24S addition with outlier rejection, and the
// dispatcher by instrument.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "reflections/vtlo_diffpatt.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

namespace {

// Turns a list of powder numors into one diffraction pattern, the dispatcher at the end choosing
// the route from the instrument code of the first active numor. On one route the counts are summed
// cell by cell and the sum becomes one point per cell. On the others each numor's counts are laid
// out as curves of intensity against angle, which are looked up on an even grid and averaged point
// by point. The grid routes check shapes, fill and scale the curves, take the angle range, size
// the pattern and then fill it, in that order. Failures travel through the shared Lib_Error, and
// the sigma arrays hold variances, not standard deviations.
constexpr float Huge_F = std::numeric_limits<float>::max();

// The largest grid the adders build.
constexpr int64_t Max_Grid_Points = 10000000;

const char* const No_Numors = " Number of Numors in the List was zero!";
const char* const No_Active = " Number of active Numors in the List was zero!";
const char* const Too_Many = " Number of Numors larger than the list given";
const char* const Not_Covered =
    " Impossible to add the numors selected. The calibration does not cover the detector cells";

// The constant false result lets a checking function write "return fail(...)" and so set the error
// and report it in one statement; the void adders call it and then return by themselves.
bool fail(const std::string& msg) {
    Set_Error_Flag(1, msg);
    return false;
}

bool zero_monitor(const POWDER_NUMOR_TYPE& n) {
    return fail(" Impossible to add the numors selected. Numor " + std::to_string(n.numor) +
                " has a zero monitor or time");
}

bool bad_shape(const POWDER_NUMOR_TYPE& n) {
    return fail(" Impossible to add the numors selected. Numor " + std::to_string(n.numor) +
                " does not have the shape of its instrument");
}

// The list size and the active entries within 1..n_numors, as 1-based list
// indices; false after the failure.
bool active_numors(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                   const std::vector<bool>& active_list, std::vector<int32_t>& index) {
    // Emptied before the checks, so a failed call never leaves entries of an earlier list behind.
    // With n_numors = 3 and the flags true, false, true the result is {1, 3}; callers subtract 1
    // before indexing the vector.
    index.clear();
    if (n_numors < 1) return fail(No_Numors);
    // Both vectors are checked because the loop below indexes active_list and the callers index
    // numors with the result. The casts rely on the test above having ruled out negative counts.
    if (static_cast<std::size_t>(n_numors) > numors.size() || static_cast<std::size_t>(n_numors) > active_list.size())
        return fail(Too_Many);
    for (int32_t i = 1; i <= n_numors; ++i)
        if (active_list[static_cast<std::size_t>(i - 1)]) index.push_back(i);
    if (index.empty()) return fail(No_Active);
    return true;
}

// The calibration holds (1..rows, 1..cols) of effic and active and npos
// positions.
bool covers(const CALIBRATION_DETECTOR_TYPE& cal, int rows, int cols, std::size_t npos) {
    // Larger tables pass, since the adders read just the leading part. A caller that does not use
    // posx passes npos = 0, which switches that test off.
    return cal.effic.rows() >= rows && cal.effic.cols() >= cols && cal.active.rows() >= rows &&
           cal.active.cols() >= cols && cal.posx.size() >= npos;
}

// A cell of the calibration in use: flagged active and with an efficiency to
// divide by.
bool in_use(const CALIBRATION_DETECTOR_TYPE& cal, int cell, int det) {
    // The zero test protects the divisions by effic in the adders. A negative efficiency counts as
    // in use, which is why the adders divide by its absolute value.
    return cal.active(cell, det) && cal.effic(cell, det) != 0.0f;
}

// Grid points from xmin to xmax at the step; false (and the failure) when
// the grid is too large to build.
bool grid_points(double span, double step, int32_t& npoints) {
    // The test comes before the cast because converting an infinite, NaN or too large double to
    // int32_t is undefined. A zero step gives infinity or NaN here and is refused too.
    const double q = span / step;
    if (!std::isfinite(q) || q + 1.0 > double(Max_Grid_Points))
        return fail(" Impossible to add the numors selected. The grid would have more than " +
                    std::to_string(Max_Grid_Points) + " points");
    // Both ends of the range are grid points, hence the 1: a span of 2.0 at a step of 0.5 gives 4
    // + 1 = 5 points. Rounding keeps a quotient of 3.9999 from losing the last one; when the span
    // is no multiple of the step, the last point may lie up to half a step beyond or short of
    // xmax.
    npoints = static_cast<int32_t>(std::round(q)) + 1;
    return true;
}

// A curve a spline (or the frame lookup) can follow: at least two points,
// abscissae strictly monotonic.
bool usable_curve(const float* x, int n) {
    if (n < 2) return false;
    // The first pair fixes the direction and the others must follow it. The tests are written as
    // negations so that equal neighbours and NaN abscissae fail as well.
    const bool up = x[1] > x[0];
    for (int i = 1; i < n; ++i)
        if (up ? !(x[i] > x[i - 1]) : !(x[i] < x[i - 1])) return false;
    return true;
}

// Header fields common to the adders, from the first active numor.
void pattern_header(DIFFPAT_E_TYPE& p, const POWDER_NUMOR_TYPE& first, const char* instrument) {
    // The title is cut to 180 characters after joining, so a long title pushes out the instrument
    // and header parts first from the end.
    p.title = (std::string(Trim_Right(first.title)) + ", Instr: " + std::string(Trim_Right(first.instrument)) +
               ", Header:" + std::string(Trim_Right(first.header)))
                  .substr(0, 180);
    p.radiation = "neutrons_cw";
    p.scat_var = "2theta";
    p.instrument = instrument;
    p.sample_temp = first.conditions[2];
    p.setpoint_temp = first.conditions[0];
    p.conversion[0] = first.wave;
}

// Starts from the opposite extremes so that the first value replaces both. A pattern without
// points keeps ymin = Huge_F and ymax = -Huge_F, and a NaN value changes neither limit because its
// comparisons are false.
void y_limits(DIFFPAT_E_TYPE& p) {
    p.ymin = Huge_F;
    p.ymax = -Huge_F;
    for (float v : p.y) {
        p.ymin = std::min(p.ymin, v);
        p.ymax = std::max(p.ymax, v);
    }
}

// Zeroes the points and sets their count after Allocate_Pattern.
void clear_points(DIFFPAT_E_TYPE& p, int32_t npoints) {
    // The adders accumulate into y and sigma with +=, so both must start at zero.
    std::fill(p.x.begin(), p.x.end(), 0.0f);
    std::fill(p.y.begin(), p.y.end(), 0.0f);
    std::fill(p.sigma.begin(), p.sigma.end(), 0.0f);
    std::fill(p.contributions.begin(), p.contributions.end(), 0);
    p.num_points = npoints;
}

// The mean and variance of point i from its sums.
void finish_point(DIFFPAT_E_TYPE& p, std::size_t i, int n) {
    // On entry y[i] holds the sum of n values and sigma[i] the sum of their variances. Sums of 30
    // and 30 over n = 3 become a mean of 10 and a variance of 30 / 9 = 3.33.
    if (n == 0) {
        p.y[i] = 0.0f;
        // A point that no curve reaches gets variance 1 instead of 0, so it can still be divided
        // by; contributions = 0 tells it apart from a measured zero.
        p.sigma[i] = 1.0f;
        p.contributions[i] = 0;
    } else {
        const float fn = static_cast<float>(n);
        p.y[i] = p.y[i] / fn;
        // The absolute value is needed because a spline can swing below zero between its points,
        // which can make the summed variance negative.
        p.sigma[i] = std::fabs(p.sigma[i]) / (fn * fn);
        p.contributions[i] = n;
    }
}

// Threads for a loop of n iterations over `cells` detector cells in all
// (runtime/vtlo_threads.h): a cell's scaling costs about 2 ns on one thread
// of this machine, so only additions of millions of cells are split.
int team_size(int64_t n, int64_t cells) { return Team_Size(n, static_cast<double>(cells) * 2.0); }

// Sizes the pattern to npoints and sets its header and grid; false when the
// sizing failed (the y limits are then set and the error stands).
bool start_pattern(DIFFPAT_E_TYPE& p, int32_t npoints, const POWDER_NUMOR_TYPE& first, const char* instrument,
                   float xmin, float xmax, float step, float monitor, float count_time) {
    // The caller must have cleared Lib_Error beforehand, as the adders do on entry, because any
    // error standing after this call is read as a failed sizing.
    Allocate_Pattern(p, npoints);
    pattern_header(p, first, instrument);
    p.xmin = xmin;
    p.xmax = xmax;
    p.step = step;
    p.monitor = monitor;
    p.count_time = count_time;
    // Tested after the header is filled, so a pattern that could not be sized still carries its
    // title, range and monitor.
    if (Lib_Error.ierr != 0) {
        y_limits(p);
        return false;
    }
    clear_points(p, npoints);
    return true;
}

// The second derivatives d of the spline through the n points (a, q); false
// (d untouched) when the curve is not usable.
bool curve_derivatives(const float* a, const float* q, int n, float* d) {
    // Strict monotony is required because the spline divides by the differences of neighbouring
    // abscissae; two equal angles would divide by zero.
    if (!usable_curve(a, n)) return false;
    const std::vector<float> s =
        Spline_Second_Derivatives(Vec_View<const float>(a, n), Vec_View<const float>(q, n), n);
    // The caller provides the room at d. Both spline adders pass the slot of D that has the same
    // offset as the curve in the angle and intensity tables.
    std::copy(s.begin(), s.end(), d);
    return true;
}

// The spline (a, q, d) of n points at x, and the point loc that Locate finds
// for x; false when x lies outside the curve.
bool spline_at(const float* a, const float* q, const float* d, int n, float x, float& v, int32_t& loc) {
    // A curve may run downwards, so its range is taken from both ends. That is enough because
    // usable_curve has shown it to be monotonic, which makes the ends its extremes; call this only
    // for curves that passed that test.
    const float lo = std::min(a[0], a[n - 1]), hi = std::max(a[0], a[n - 1]);
    // The ends belong to the curve, and the negated form also turns away a NaN x. Nothing is
    // extrapolated.
    if (!(lo <= x && x <= hi)) return false;
    Vec_View<const float> av(a, n);
    loc = Locate(av, x, n);
    // Callers use loc to look up the efficiency or the monitor, so an index outside the curve must
    // not get out.
    if (loc < 1 || loc > n) return false;
    v = Spline_Interpolate(x, av, Vec_View<const float>(q, n), Vec_View<const float>(d, n), n);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------
// Summation of numors at one detector position
// ---------------------------------------------------------------------

void Sum_Powder_Numors(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                       const std::vector<bool>& active_list, POWDER_NUMOR_TYPE& summed_numor,
                       const CALIBRATION_DETECTOR_TYPE* calibration) {
    // Reset before any check, so a failed call leaves an initialised numor and not old data. For
    // the same reason summed_numor must not be an element of numors: it would be wiped before it
    // is read.
    Initialize_Powder_Numor(summed_numor);
    Clear_Error();
    if (n_numors < 1) {
        fail(No_Numors);
        return;
    }
    if (static_cast<std::size_t>(n_numors) > numors.size() ||
        static_cast<std::size_t>(n_numors) > active_list.size()) {
        fail(Too_Many);
        return;
    }
    std::vector<const POWDER_NUMOR_TYPE*> active;
    for (int32_t i = 1; i <= n_numors; ++i)
        if (active_list[static_cast<std::size_t>(i - 1)]) active.push_back(&numors[static_cast<std::size_t>(i - 1)]);
    // With no active entry the result stays initialised and no error is set, unlike in
    // active_numors, which reports this case.
    if (active.empty()) return;
    const POWDER_NUMOR_TYPE& first = *active.front();
    for (const auto* n : active)
        if (std::fabs(n->wave - first.wave) > 0.1f) {
            fail("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
            return;
        }
    for (const auto* n : active)
        if (std::fabs(n->scans[0] - first.scans[0]) > 0.1f) {
            fail("Impossible to add the numors selected. Not all Numors have the same initial Angle!");
            return;
        }
    // The cell count of the first active numor decides how many cells are summed. Another numor
    // may have more rows, and the surplus is ignored; a count that is not positive becomes 0 and
    // the loops below do nothing.
    const int C = std::max(first.npixels, 0);
    for (const auto* n : active)
        if (C > 0 && (n->counts.rows() < C || n->counts.cols() < 1)) {
            fail("Impossible to add the numors selected. Not all Numors have the same number of cells!");
            return;
        }
    // The efficiencies are read as effic(1, cell), hence one row and C columns; positions play no
    // part in the sum, so none are asked for.
    if (calibration && !covers(*calibration, 1, C, 0)) {
        fail(Not_Covered);
        return;
    }

    // The copy supplies title, scan, wavelength and conditions. Its counts are then replaced by
    // zeros, because the loop adds the first numor like the others and would otherwise count it
    // twice.
    summed_numor = first;
    // The first column is the one summed; it exists even for a first numor
    // whose frame count is not positive.
    summed_numor.counts = Numor_Table<float>(C, std::max(first.nframes, 1), 0.0f);
    // The sums start from zero in locals for the same reason: the copied monitor and time already
    // hold the first numor's values and are overwritten.
    float monitor = 0.0f, time = 0.0f;
    for (const auto* n : active) {
        monitor += n->monitor;
        time += n->time;
        summed_numor.monitor = monitor;
        summed_numor.time = time;
        for (int c = 1; c <= C; ++c) {
            if (calibration) {
                // A cell that is not in use keeps the sum 0 and stays in the table, so the cell
                // numbering does not shift.
                if (!in_use(*calibration, 1, c)) continue;
                // A count of 50 in a cell of efficiency 0.5 adds 100. The efficiency is used up
                // here, so a later step must not divide by it again.
                summed_numor.counts(c, 1) += n->counts(c, 1) / std::fabs(calibration->effic(1, c));
            } else {
                summed_numor.counts(c, 1) += n->counts(c, 1);
            }
        }
    }
}

// ---------------------------------------------------------------------
// One numor, one point per cell
// ---------------------------------------------------------------------

void Powder_Numor_To_DiffPattern(const POWDER_NUMOR_TYPE& num, DIFFPAT_E_TYPE& pattern,
                                 std::optional<float> norm_value, const CALIBRATION_DETECTOR_TYPE* calibration,
                                 bool use_positions, bool use_order) {
    pattern = DIFFPAT_E_TYPE{};
    const int32_t n = num.npixels;
    Allocate_Pattern(pattern, n);
    // Lib_Error is not cleared in this function, so a caller starts it with no error standing, as
    // the dispatcher makes sure of.
    if (Lib_Error.ierr != 0) return;
    if (num.counts.rows() < n || num.counts.cols() < 1) {
        fail(" Powder_Numor_To_DiffPattern: the numor has no counts for its cells");
        return;
    }
    // Positions win over order when both are asked for, and neither has an effect without a
    // calibration.
    const bool positions = calibration && use_positions;
    const bool order = calibration && !use_positions && use_order;
    if (positions || order) {
        // The shared Cell_Order holds 1-based cell numbers. Its size and each entry used are
        // checked before the pattern is filled, because the entries index counts and posx
        // directly; the loop stops at the first bad one.
        bool ok = Cell_Order.size() >= static_cast<std::size_t>(n) &&
                  (!positions || calibration->posx.size() >= static_cast<std::size_t>(n));
        for (int32_t i = 0; ok && i < n; ++i) {
            const int32_t o = Cell_Order[static_cast<std::size_t>(i)];
            ok = o >= 1 && o <= n && (!positions || static_cast<std::size_t>(o) <= calibration->posx.size());
        }
        if (!ok) {
            fail(" Powder_Numor_To_DiffPattern: calibrated order not set for the detector cells");
            return;
        }
    }
    const float s0 = num.scans[0], d = num.scans[1];
    for (int32_t i = 1; i <= n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const int32_t cell = (positions || order) ? Cell_Order[k] : i;
        // With positions the angle is the start angle plus the calibrated offset of the cell.
        // Otherwise the points are evenly spaced: a start of 10 and a step of 0.1 put the third
        // point at 10.2, and Cell_Order then changes just which cell's count lands there.
        pattern.x[k] = positions ? s0 + calibration->posx[static_cast<std::size_t>(cell - 1)]
                                 : s0 + static_cast<float>(i - 1) * d;
        pattern.y[k] = num.counts(cell, 1);
        // The variance of a count is taken as the count itself, the usual rule for counting
        // statistics.
        pattern.sigma[k] = pattern.y[k];
        pattern.contributions[k] = 1;
    }
    pattern.title = (std::string(Trim_Right(num.title)) + ", Instr: " + std::string(Trim_Right(num.instrument)) +
                     ", Header:" + std::string(Trim_Right(num.header)))
                        .substr(0, 180);
    pattern.radiation = "neutrons_cw";
    pattern.scat_var = "2theta";
    pattern.instrument = num.instrument;
    pattern.num_points = n;
    pattern.xmin = s0;
    pattern.xmax = pattern.x[static_cast<std::size_t>(n - 1)];
    pattern.step = d;
    pattern.monitor = num.monitor;
    pattern.count_time = num.time;
    pattern.setpoint_temp = num.conditions[0];
    pattern.sample_temp = num.conditions[2];
    pattern.conversion[0] = num.wave;
    pattern.norm_monitor = num.monitor;
    if (norm_value) {
        const float v = *norm_value;
        // The sign of the value selects the mode, and just the divisor of that mode is tested. On
        // a zero the error is set, but the pattern keeps its points as they are and still gets its
        // y limits.
        if ((v < 0.0f && num.time == 0.0f) || (v >= 0.0f && num.monitor == 0.0f)) {
            fail(" Powder_Numor_To_DiffPattern: zero monitor or time, pattern not normalised");
        } else {
            float q;
            if (v < 0.0f) {
                // A negative value normalises to a time: -100 with a measured time of 50 gives q =
                // 2, and the equivalent monitor is twice the measured one.
                q = std::fabs(v) / num.time;
                pattern.norm_monitor = num.monitor * q;
            } else {
                pattern.norm_monitor = v;
                // A value of zero or more normalises to a monitor: 1000 with a measured monitor of
                // 500 gives q = 2.
                q = v / num.monitor;
            }
            // A variance scales with the square of the factor: a count of 50 with q = 2 becomes
            // 100 with variance 200.
            const float q2 = q * q;
            for (int32_t i = 0; i < n; ++i) {
                pattern.y[static_cast<std::size_t>(i)] *= q;
                pattern.sigma[static_cast<std::size_t>(i)] *= q2;
            }
        }
    }
    // Taken last, so that the limits belong to the normalised values.
    y_limits(pattern);
}

// ---------------------------------------------------------------------
// K8: nine banks of 64 cells, one detector position per numor
// ---------------------------------------------------------------------

void Adding_Numors_K8_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                  const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                  std::optional<float> norm_value, std::optional<int32_t> detector,
                                  const CALIBRATION_DETECTOR_TYPE* calibration) {
    pattern = DIFFPAT_E_TYPE{};
    Clear_Error();
    std::vector<int32_t> index;
    if (!active_numors(numors, n_numors, active_list, index)) return;
    auto numor = [&](std::size_t j) -> const POWDER_NUMOR_TYPE& {
        return numors[static_cast<std::size_t>(index[j] - 1)];
    };
    const std::size_t J = index.size();
    // The shapes are settled for the whole list before any table is built, since the loops below
    // index 64 cells, 9 banks and row 3 of tmc_ang without further tests. The monitor must not be
    // zero because it divides the scale factor.
    for (std::size_t j = 0; j < J; ++j) {
        const auto& n = numor(j);
        if (n.counts.rows() < 64 || n.counts.cols() < 9 || n.tmc_ang.rows() < 3 || n.tmc_ang.cols() < 1) {
            bad_shape(n);
            return;
        }
        if (n.monitor == 0.0f) {
            zero_monitor(n);
            return;
        }
    }
    const CALIBRATION_DETECTOR_TYPE* cal = calibration;
    if (cal && !covers(*cal, 64, 9, 9)) {
        fail(Not_Covered);
        return;
    }
    // The monitor to which the numors are scaled. Without norm_value it is that of the first
    // active numor, whose own factor then is 1.
    const float M = norm_value ? *norm_value : numor(0).monitor;

    // Cells in use per bank, and their cell numbers in order.
    std::array<int, 9> nk{};
    std::array<std::array<int, 64>, 9> cell_of{};
    for (int k = 1; k <= 9; ++k)
        for (int m = 1; m <= 64; ++m)
            if (!cal || in_use(*cal, m, k)) cell_of[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(nk[k - 1]++)] = m;

    // Curves: P (angles) and Q (intensities) of the cells in use, bank by
    // bank, 64 places a bank.
    const std::size_t per_numor = 64 * 9;
    // Each bank keeps 64 places even when fewer cells are in use, so a curve's offset is j * 576 +
    // (k - 1) * 64, for example 640 for j = 1 and k = 2. The places beyond nk stay unused and must
    // not be read as points.
    std::vector<float> P(per_numor * J, 0.0f), Q(per_numor * J, 0.0f), D(per_numor * J, 0.0f);
    float count_time = 0.0f;
    for (std::size_t j = 0; j < J; ++j) count_time += numor(j).time;
    float lo_all = std::numeric_limits<float>::infinity(), hi_all = -std::numeric_limits<float>::infinity();
    // The loop index is signed for the parallel loop. Each numor writes to its own slice of P and
    // Q, and the shared range goes through the min and max reductions, so the threads do not
    // disturb each other.
    const int64_t nj = static_cast<int64_t>(J);
#pragma omp parallel for schedule(static) num_threads(team_size(nj, nj * 576)) reduction(min : lo_all) \
    reduction(max : hi_all)
    for (int64_t jj = 0; jj < nj; ++jj) {
        const std::size_t j = static_cast<std::size_t>(jj);
        const auto& n = numor(j);
        const float a = n.tmc_ang(3, 1);
        const float w = M / n.monitor;
        for (int k = 1; k <= 9; ++k) {
            const float o = cal ? cal->posx[static_cast<std::size_t>(k - 1)] : 0.0f;
            float* p = P.data() + j * per_numor + static_cast<std::size_t>(k - 1) * 64;
            float* q = Q.data() + j * per_numor + static_cast<std::size_t>(k - 1) * 64;
            for (int c = 0; c < nk[static_cast<std::size_t>(k - 1)]; ++c) {
                const int m = cell_of[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c)];
                // For k = 2, a = 10, o = 0 and m = 3 the angle is 15 + 10 + 0.25 = 25.25. The
                // brackets fix the order of the float additions; another grouping can change the
                // last bits and with them the grid.
                p[c] = ((static_cast<float>(k - 1) * 15.0f + a) + o) + static_cast<float>(m - 1) * 0.125f;
                float v = n.counts(m, k) * w;
                if (cal) v = v / std::fabs(cal->effic(m, k));
                q[c] = v;
                lo_all = std::min(lo_all, p[c]);
                hi_all = std::max(hi_all, p[c]);
            }
        }
    }
    int total_in_use = 0;
    for (int v : nk) total_in_use += v;
    // Without any cell in use the range is still infinite, so this test has to come before xmin
    // and xmax are used.
    if (total_in_use == 0) {
        fail(" No detector cell in use");
        return;
    }
    const float xmin = lo_all, xmax = hi_all;

    // Second derivatives of the usable curves.
    std::vector<uint8_t> usable(9 * J, 0);
    for (std::size_t j = 0; j < J; ++j)
        for (int k = 1; k <= 9; ++k) {
            const std::size_t off = j * per_numor + static_cast<std::size_t>(k - 1) * 64;
            const int n = nk[static_cast<std::size_t>(k - 1)];
            // A bank with fewer than two cells in use is marked unusable and adds nothing to the
            // points, though its angle has already widened the grid.
            usable[j * 9 + static_cast<std::size_t>(k - 1)] =
                curve_derivatives(P.data() + off, Q.data() + off, n, D.data() + off);
        }

    int32_t npoints = 0;
    // This call serves as the size check in double precision; the count kept is the
    // single-precision one of the next line. A range from 10 to 12 gives 16 + 1 = 17 points.
    if (!grid_points(double(xmax - xmin) / 0.125, 1.0, npoints)) return;
    npoints = static_cast<int32_t>(std::round((xmax - xmin) / 0.125f)) + 1;
    if (!start_pattern(pattern, npoints, numor(0), "K8", xmin, xmax, 0.125f, M, count_time)) return;

    for (int32_t i = 1; i <= npoints; ++i) {
        const std::size_t ip = static_cast<std::size_t>(i - 1);
        // Computed from the index and not by adding the step repeatedly, so rounding errors do not
        // build up along the grid.
        const float x = static_cast<float>(i - 1) * 0.125f + xmin;
        pattern.x[ip] = x;
        int contributions = 0;
        for (std::size_t j = 0; j < J; ++j) {
            const float g0 = M / numor(j).monitor;
            for (int k = 1; k <= 9; ++k) {
                // Restricting the sum to one bank does not shrink the grid, which spans the banks
                // in use; points outside the chosen bank end up with no contributions.
                if (detector && k != *detector) continue;
                if (!usable[j * 9 + static_cast<std::size_t>(k - 1)]) continue;
                const int n = nk[static_cast<std::size_t>(k - 1)];
                const std::size_t off = j * per_numor + static_cast<std::size_t>(k - 1) * 64;
                float v = 0.0f;
                int32_t loc = 0;
                if (!spline_at(P.data() + off, Q.data() + off, D.data() + off, n, x, v, loc)) continue;
                float g = g0;
                if (cal) {
                    // The value v is interpolated between cells, but the scale factor is that of
                    // the single cell at loc. loc counts places in the packed curve, so it goes
                    // through cell_of before effic is read.
                    const int cell = cell_of[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(loc - 1)];
                    g = g / std::fabs(cal->effic(cell, k));
                }
                ++contributions;
                pattern.y[ip] += v;
                // With v = count * g, the variance count * g * g equals v * g: a count of 100 with
                // g = 2 gives v = 200 and a variance of 400.
                pattern.sigma[ip] += v * g;
            }
        }
        finish_point(pattern, ip, contributions);
    }
    y_limits(pattern);
}

// ---------------------------------------------------------------------
// K2C: one row of cells, several frames per numor
// ---------------------------------------------------------------------

namespace {

// The working tables of the K2C and K24S adders: A(f, c, j) and I(f, c, j)
// of F frames, C cells and J numors, frames fastest.
struct Frame_Tables {
    int F = 0, C = 0;
    std::size_t J = 0;
    std::vector<float> A, I;
    // Must run before any access. The zero fill matters for numors with fewer than F frames, whose
    // remaining places hold no data.
    void size(int f, int c, std::size_t j) {
        F = f;
        C = c;
        J = j;
        A.assign(static_cast<std::size_t>(F) * static_cast<std::size_t>(C) * J, 0.0f);
        I.assign(A.size(), 0.0f);
    }
    // Frames, cells and numors are passed as 1-based, 1-based and 0-based. With F = 10 and C = 5,
    // at(3, 2, 1) is (1 * 5 + 1) * 10 + 2 = 62.
    std::size_t at(int f, int c, std::size_t j) const {
        return (j * static_cast<std::size_t>(C) + static_cast<std::size_t>(c - 1)) * static_cast<std::size_t>(F) +
               static_cast<std::size_t>(f - 1);
    }
    // The frames of one cell lie side by side, so this pointer can be handed to the spline and
    // lookup functions as a plain array. Calling size again may invalidate it.
    float* a(int c, std::size_t j) { return A.data() + at(1, c, j); }
    float* i(int c, std::size_t j) { return I.data() + at(1, c, j); }
    // The least and greatest angle of the frames of the cells that take part
    // (takes_part(c)), numor j holding nframes(j) frames; false when there is
    // none.
    template <class Frames, class Takes_Part>
    bool angle_range(Frames nframes, Takes_Part takes_part, float& lo, float& hi) const {
        lo = std::numeric_limits<float>::infinity();
        hi = -std::numeric_limits<float>::infinity();
        bool any = false;
        for (std::size_t j = 0; j < J; ++j)
            for (int c = 1; c <= C; ++c) {
                if (!takes_part(c)) continue;
                const float* a = A.data() + at(1, c, j);
                // Stops at the numor's own frame count and not at F; the zero padding behind it
                // would otherwise pull the range to angle 0.
                for (int f = 0; f < nframes(j); ++f) {
                    lo = std::min(lo, a[f]);
                    hi = std::max(hi, a[f]);
                    any = true;
                }
            }
        return any;
    }
};

// The shared opening of the K2C and K24S adders: the active numors, their
// shapes (at least C cells, `rows` rows of tmc_ang, a column per frame) and
// the calibration's cover of the cells.
bool frame_adder_opening(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                         const std::vector<bool>& active_list, const CALIBRATION_DETECTOR_TYPE* cal, int rows,
                         bool need_posx, std::vector<int32_t>& index, int& C, int& F) {
    if (!active_numors(numors, n_numors, active_list, index)) return false;
    C = std::max(numors[0].npixels, 0);
    F = 0;
    for (int32_t i : index) {
        const auto& n = numors[static_cast<std::size_t>(i - 1)];
        const int nf = n.nframes;
        // A numor with no frames is accepted and adds no points. Its tmc_ang still needs one
        // column, because the adders may read the monitor of frame 1 before looking at the frame
        // count. No cells at all is a failure.
        if (nf < 0 || n.counts.rows() < C || C < 1 || (nf > 0 && (n.counts.cols() < nf || n.tmc_ang.cols() < nf)) ||
            n.tmc_ang.rows() < rows || n.tmc_ang.cols() < 1)
            return bad_shape(n);
        // The longest active numor sets the frame dimension of the tables, and shorter ones leave
        // their tail empty.
        F = std::max(F, nf);
    }
    if (cal && !covers(*cal, 1, C, need_posx ? static_cast<std::size_t>(C) : 0)) return fail(Not_Covered);
    return true;
}

}  // namespace

void Adding_Numors_K2C_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                   const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                   std::optional<float> norm_value, const CALIBRATION_DETECTOR_TYPE* calibration) {
    pattern = DIFFPAT_E_TYPE{};
    Clear_Error();
    std::vector<int32_t> index;
    int C = 0, F = 0;
    const CALIBRATION_DETECTOR_TYPE* cal = calibration;
    if (!frame_adder_opening(numors, n_numors, active_list, cal, 3, true, index, C, F)) return;
    auto numor = [&](std::size_t j) -> const POWDER_NUMOR_TYPE& {
        return numors[static_cast<std::size_t>(index[j] - 1)];
    };
    const std::size_t J = index.size();
    const POWDER_NUMOR_TYPE& first = numor(0);
    // The distance between the first two frames becomes the grid step, so both must exist and
    // differ; a zero step could not build a grid.
    if (first.nframes < 2 || first.tmc_ang(3, 1) == first.tmc_ang(3, 2)) {
        fail(" No grid step: the first active numor needs two different frame angles");
        return;
    }
    // The detector may be scanned in either direction, while the grid runs upwards.
    const float s = std::fabs(first.tmc_ang(3, 1) - first.tmc_ang(3, 2));
    const float M = norm_value ? *norm_value : first.tmc_ang(2, 1);
    // Without a calibration the counts are used as they are and no monitor divides them, so a zero
    // monitor is accepted then.
    if (cal)  // each frame is divided by its own monitor
        for (std::size_t j = 0; j < J; ++j)
            for (int f = 1; f <= numor(j).nframes; ++f)
                if (numor(j).tmc_ang(2, f) == 0.0f) {
                    zero_monitor(numor(j));
                    return;
                }
    // Curve c holds the counts of cell C + 1 - c, the calibration's cell of
    // the same number.
    auto cal_cell = [&](int c) { return C + 1 - c; };
    auto takes_part = [&](int c) { return !cal || in_use(*cal, 1, cal_cell(c)); };

    Frame_Tables t;
    t.size(F, C, J);
    float count_time = 0.0f;
    for (std::size_t j = 0; j < J; ++j) {
        const auto& n = numor(j);
        count_time += n.time;
        for (int f = 1; f <= n.nframes; ++f) {
            const float angle = n.tmc_ang(3, f);
            if (cal) {
                // Curve C is cell 1 and lies at the frame angle plus posx[0]. The positions of the
                // other cells are added to this sum, so they act as offsets from cell 1.
                const float top = angle + cal->posx[0];
                t.A[t.at(f, C, j)] = top;
                for (int c = C - 1; c >= 1; --c)
                    t.A[t.at(f, c, j)] = top + cal->posx[static_cast<std::size_t>(C + 1 - c - 1)];
            } else {
                t.A[t.at(f, C, j)] = angle;
                // Runs downwards because each angle is derived from the next higher curve. With C
                // = 3 and a frame angle of 100 the curves lie at 100, 94 and 88.
                for (int c = C - 1; c >= 1; --c) t.A[t.at(f, c, j)] = t.A[t.at(f, c + 1, j)] - 6.0f;
            }
            for (int c = 1; c <= C; ++c) t.I[t.at(f, c, j)] = n.counts(C + 1 - c, f);
        }
        if (cal) {
            // Each frame touches just its own entries of I, so the frames can be shared among
            // threads without locking.
            const int nf = n.nframes;
#pragma omp parallel for schedule(static) num_threads(team_size(nf, static_cast<int64_t>(nf) * C))
            for (int f = 1; f <= nf; ++f) {
                const float mon = n.tmc_ang(2, f);
                for (int c = 1; c <= C; ++c) {
                    if (!takes_part(c)) continue;
                    float& v = t.I[t.at(f, c, j)];
                    // A count of 200 with M = 1000, efficiency 0.5 and frame monitor 500 becomes
                    // 200 * 1000 / 250 = 800.
                    v = v * M / (std::fabs(cal->effic(1, cal_cell(c))) * mon);
                }
            }
        }
    }

    float xmin = 0.0f, xmax = 0.0f;
    if (!t.angle_range([&](std::size_t j) { return numor(j).nframes; }, takes_part, xmin, xmax)) {
        fail(" No detector cell in use");
        return;
    }

    // Second derivatives of the usable curves.
    std::vector<float> D(t.A.size(), 0.0f);
    std::vector<uint8_t> usable(static_cast<std::size_t>(C) * J, 0);
    for (std::size_t j = 0; j < J; ++j)
        for (int c = 1; c <= C; ++c) {
            const int n = numor(j).nframes;
            // takes_part is tested first, so no spline is built for a cell that is out. A numor
            // with a single frame gives no usable curve here, because a spline needs two points.
            usable[j * static_cast<std::size_t>(C) + static_cast<std::size_t>(c - 1)] =
                takes_part(c) && curve_derivatives(t.a(c, j), t.i(c, j), n, D.data() + t.at(1, c, j));
        }

    int32_t npoints = 0;
    if (!grid_points(double(xmax - xmin), double(s), npoints)) return;
    // Replaces the double-precision count of the check above with the single-precision one,
    // computed with the same xmin and s that place the points below.
    npoints = static_cast<int32_t>(std::round((xmax - xmin) / s)) + 1;
    if (!start_pattern(pattern, npoints, first, "K2C", xmin, xmax, s, M, count_time)) return;

    for (int32_t i = 1; i <= npoints; ++i) {
        const std::size_t ip = static_cast<std::size_t>(i - 1);
        const float x = static_cast<float>(i - 1) * s + xmin;
        pattern.x[ip] = x;
        int contributions = 0;
        for (std::size_t j = 0; j < J; ++j) {
            const int n = numor(j).nframes;
            for (int c = 1; c <= C; ++c) {
                if (!usable[j * static_cast<std::size_t>(C) + static_cast<std::size_t>(c - 1)]) continue;
                float v = 0.0f;
                int32_t p = 0;
                if (!spline_at(t.a(c, j), t.i(c, j), D.data() + t.at(1, c, j), n, x, v, p)) continue;
                // Here p is a frame number, so the factor uses the monitor of the located frame.
                // Without a calibration the counts were not scaled, and a factor of 1 makes the
                // variance equal to the value.
                const float g =
                    cal ? M / (std::fabs(cal->effic(1, cal_cell(c))) * numor(j).tmc_ang(2, p)) : 1.0f;
                ++contributions;
                pattern.y[ip] += v;
                pattern.sigma[ip] += v * g;
            }
        }
        finish_point(pattern, ip, contributions);
    }
    y_limits(pattern);
}

// ---------------------------------------------------------------------
// K24S: frames of a long detector, outliers rejected point by point
// ---------------------------------------------------------------------

void Adding_Numors_K24S_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                                    const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                                    std::optional<float> norm_value, const CALIBRATION_DETECTOR_TYPE* calibration,
                                    std::optional<float> reject_factor) {
    pattern = DIFFPAT_E_TYPE{};
    Clear_Error();
    std::vector<int32_t> index;
    int C = 0, F = 0;
    const CALIBRATION_DETECTOR_TYPE* cal = calibration;
    // Four rows are asked for because the frame angle is read from row 4 of tmc_ang; positions are
    // not used, so the calibration need not hold them.
    if (!frame_adder_opening(numors, n_numors, active_list, cal, 4, false, index, C, F)) return;
    auto numor = [&](std::size_t j) -> const POWDER_NUMOR_TYPE& {
        return numors[static_cast<std::size_t>(index[j] - 1)];
    };
    const std::size_t J = index.size();
    float s = norm_value ? *norm_value : numor(0).tmc_ang(2, 1);
    const float R = reject_factor.value_or(3.0f);
    auto takes_part = [&](int c) { return !cal || in_use(*cal, 1, c); };
    // Both possible divisors are checked before any scaling: the frame monitors in each case, and
    // the counting time when a negative norm_value selects scaling by time.
    if (cal)
        for (std::size_t j = 0; j < J; ++j) {
            const auto& n = numor(j);
            bool zero = norm_value && *norm_value < 0.0f && n.time == 0.0f;
            for (int f = 1; f <= n.nframes && !zero; ++f) zero = n.tmc_ang(2, f) == 0.0f;
            if (zero) {
                zero_monitor(n);
                return;
            }
        }

    Frame_Tables t;
    t.size(F, C, J);
    float count_time = 0.0f;
    // Keeps the exact value of the float 0.05 that the grid also uses, but lets the multiplication
    // run in double, so the angle of a distant cell is rounded once at the end. With a0 = 10, cell
    // 21 lies at 11.0.
    const double cell_step = double(0.05f);
    for (std::size_t j = 0; j < J; ++j) {
        const auto& n = numor(j);
        count_time += n.time;
        for (int f = 1; f <= n.nframes; ++f) {
            const double a0 = n.tmc_ang(4, f);
            for (int c = 1; c <= C; ++c) {
                t.A[t.at(f, c, j)] = static_cast<float>(a0 + double(c - 1) * cell_step);
                t.I[t.at(f, c, j)] = n.counts(c, f);
            }
        }
        if (cal) {
            if (norm_value && *norm_value < 0.0f) {
                // Recomputed for each numor because the times differ; after the loop s and
                // norm_monitor hold the values of the last active numor.
                s = std::fabs(*norm_value) / n.time;
                pattern.norm_monitor = n.monitor * s;
            } else if (norm_value) {
                pattern.norm_monitor = *norm_value;
                s = *norm_value;
            }
            const int nf = n.nframes;
            const float sj = s;
#pragma omp parallel for schedule(static) num_threads(team_size(nf, static_cast<int64_t>(nf) * C))
            for (int f = 1; f <= nf; ++f) {
                const float mon = n.tmc_ang(2, f);
                for (int c = 1; c <= C; ++c) {
                    if (!takes_part(c)) continue;
                    float& v = t.I[t.at(f, c, j)];
                    v = v * sj / (std::fabs(cal->effic(1, c)) * mon);
                }
            }
        }
    }

    float xmin = 0.0f, xmax = 0.0f;
    if (!t.angle_range([&](std::size_t j) { return numor(j).nframes; }, takes_part, xmin, xmax)) {
        fail(" No detector cell in use");
        return;
    }

    int32_t npoints = 0;
    const double span = double(xmax) - double(xmin);
    // The double-precision count is used directly here, with no second rounding in single
    // precision as in the spline adders.
    if (!grid_points(span, double(0.05f), npoints)) return;
    pattern.sigma_is_variance = true;
    if (!start_pattern(pattern, npoints, numor(0), "K24", xmin, xmax, 0.05f, s, count_time)) return;

    // Curves the frame lookup can follow: frames strictly monotonic in angle
    // (one frame alone is found only at its own angle).
    std::vector<uint8_t> usable(static_cast<std::size_t>(C) * J, 0);
    for (std::size_t j = 0; j < J; ++j)
        for (int c = 1; c <= C; ++c) {
            const int n = numor(j).nframes;
            // No spline is built on this route, so a single frame is acceptable. A numor without
            // frames fails usable_curve, which keeps the a[n - 1] below from reading in front of
            // the curve.
            usable[j * static_cast<std::size_t>(C) + static_cast<std::size_t>(c - 1)] =
                takes_part(c) && (n == 1 || usable_curve(t.a(c, j), n));
        }

    std::vector<float> values;
    std::vector<uint8_t> rejected;
    for (int32_t i = 1; i <= npoints; ++i) {
        const std::size_t ip = static_cast<std::size_t>(i - 1);
        const float x = static_cast<float>(i - 1) * 0.05f + xmin;
        pattern.x[ip] = x;
        // The values for one grid point are gathered first and judged afterwards, since an outlier
        // can be told only once the others are known.
        values.clear();
        for (std::size_t j = 0; j < J; ++j) {
            const int n = numor(j).nframes;
            for (int c = 1; c <= C; ++c) {
                if (!usable[j * static_cast<std::size_t>(C) + static_cast<std::size_t>(c - 1)]) continue;
                const float* a = t.a(c, j);
                const float lo = std::min(a[0], a[n - 1]), hi = std::max(a[0], a[n - 1]);
                if (!(lo <= x && x <= hi)) continue;
                const int32_t p = Locate(Vec_View<const float>(a, n), x, n);
                if (p < 1 || p > n) continue;
                // The count of the located frame is taken as it stands, without interpolation
                // between frames.
                values.push_back(t.i(c, j)[p - 1]);
            }
        }
        const int o = static_cast<int>(values.size());
        rejected.assign(values.size(), 0);
        // With two values or fewer, leaving out the smallest and the largest would leave nothing
        // to average, so they are accepted unchecked.
        if (o > 2) {
            // The mean without the first smallest and the first largest value.
            const int h = static_cast<int>(std::min_element(values.begin(), values.end()) - values.begin());
            // When the values are equal, both searches return the first position and one value is
            // left out instead of two; that is why the terms are counted and not taken as o - 2.
            const int g = static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
            float sum = 0.0f;
            int count = 0;
            for (int k = 0; k < o; ++k)
                if (k != h && k != g) {
                    sum += values[static_cast<std::size_t>(k)];
                    ++count;
                }
            // The trimmed mean serves just as the yardstick, and the two values left out are
            // judged against it like the rest. For 9, 10, 11, 100 and R = 3 it is 10.5 and the
            // allowed distance 31.5: 100 is rejected, 9 stays, and the point becomes 30 / 3 = 10.
            const float m = sum / static_cast<float>(count);
            for (int k = 0; k < o; ++k)
                if (std::fabs(values[static_cast<std::size_t>(k)] - m) > R * m) rejected[static_cast<std::size_t>(k)] = 1;
        }
        float S = 0.0f;
        int n = 0;
        for (int k = 0; k < o; ++k)
            if (!rejected[static_cast<std::size_t>(k)]) {
                S += values[static_cast<std::size_t>(k)];
                ++n;
            }
        // Reached when no curve covers this angle or each value was rejected; the point is marked
        // as in finish_point.
        if (n == 0) {
            pattern.y[ip] = 0.0f;
            pattern.sigma[ip] = 1.0f;
            pattern.contributions[ip] = 0;
        } else {
            const float fn = static_cast<float>(n);
            pattern.y[ip] = S / fn;
            pattern.sigma[ip] = S / (fn * fn);  // the variance of the mean
            pattern.contributions[ip] = n;
        }
    }
    y_limits(pattern);
}

// ---------------------------------------------------------------------
// Dispatcher by instrument
// ---------------------------------------------------------------------

void Adding_Numors_DiffPattern(const std::vector<POWDER_NUMOR_TYPE>& numors, int32_t n_numors,
                               const std::vector<bool>& active_list, DIFFPAT_E_TYPE& pattern,
                               std::optional<float> norm_value, std::optional<int32_t> detector,
                               const CALIBRATION_DETECTOR_TYPE* calibration, bool use_positions, bool use_order,
                               std::optional<float> reject_factor) {
    pattern = DIFFPAT_E_TYPE{};
    Clear_Error();
    std::vector<int32_t> index;
    if (!active_numors(numors, n_numors, active_list, index)) return;
    const POWDER_NUMOR_TYPE& first = numors[static_cast<std::size_t>(index.front() - 1)];
    const POWDER_NUMOR_TYPE& last = numors[static_cast<std::size_t>(index.back() - 1)];
    // The first four characters, left-adjusted within them.
    std::string code(
        Trim_Right(Upper_Case(Trim_Left(first.instrument.substr(0, std::min<std::size_t>(4, first.instrument.size()))))));
    // Blanks are stripped after the cut to four characters, so leading blanks use up part of the
    // four; " k8" gives "K8".
    if (code.empty()) {
        fail(" The Instrument name for the first active numor was empty!");
        return;
    }
    // The plain code covers two ways of measuring: with more than one frame the numors go to the
    // frame adder, otherwise they are summed at one detector position.
    if (code == "K24" && numors[0].nframes > 1) code = "K24S";

    if (code == "K2E" || code == "K24") {
        POWDER_NUMOR_TYPE summed;
        // The sum has already divided by the efficiencies, so the conversion below uses the
        // calibration for positions or cell order alone.
        Sum_Powder_Numors(numors, n_numors, active_list, summed, calibration);
        // A failed sum leaves an initialised numor without data; skipping the conversion keeps the
        // first error message in place.
        if (Lib_Error.ierr == 0)
            Powder_Numor_To_DiffPattern(summed, pattern, norm_value, calibration, calibration && use_positions,
                                        calibration && !use_positions && use_order);
    } else if (code == "K2C") {
        Adding_Numors_K2C_DiffPattern(numors, n_numors, active_list, pattern, norm_value, calibration);
    } else if (code == "K24S") {
        Adding_Numors_K24S_DiffPattern(numors, n_numors, active_list, pattern, norm_value, calibration, reject_factor);
    } else if (code == "K8") {
        // This is the one route that takes the detector choice; reject_factor goes to the frame
        // adder alone.
        Adding_Numors_K8_DiffPattern(numors, n_numors, active_list, pattern, norm_value, detector, calibration);
    } else {
        // The function does not return here, so an unknown instrument still gets the numor range
        // in its title.
        fail(" Not Implemented for the Powder Instrument name: " + code);
    }
    // First and last follow the order of the list and are not the smallest and largest numbers;
    // the text does not show which entries between them were inactive.
    std::string line = " Numors added from " + Fmt_I(first.numor, 7) + " to " + Fmt_I(last.numor, 7);
    line = Fixed_Text(line, 50);
    // The adders may already have filled 180 characters, and the appended range is then cut off.
    pattern.title = (std::string(Trim_Right(pattern.title)) + " " + std::string(Trim_Right(line))).substr(0, 180);
}

}  // namespace vtlo
