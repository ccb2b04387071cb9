// Processing of one pattern or several: peak width, merging onto one grid,
// background estimation and background interpolation between points.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// The nearest integer, halves away from zero (for values within the 64-bit
// range only).
int64_t Nearest(double v) { return static_cast<int64_t>(std::round(v)); }

const char* const Msg_Not_Crossed = "The half level is not crossed inside the pattern!";
const char* const Msg_Zero_Step = "The first step of the pattern is zero!";

// Whether the pattern's arrays hold its Npoints points.
bool Holds_Points(const DIFFRACTION_PATTERN_TYPE& p, bool sigma) {
    // Arrays longer than Npoints are accepted; Sigma is checked only for callers that read it.
    return p.X.Size() >= p.Npoints && p.Y.Size() >= p.Npoints && (!sigma || p.Sigma.Size() >= p.Npoints);
}

}  // namespace

// Walks outwards from the point at or below x_peak to the first point under the half level on each
// side, then interpolates linearly between neighbouring points. Returns -1 with the pattern error
// set when no width can be given.
float Fwhm_Of_Peak(const DIFFRACTION_PATTERN_TYPE& pat, float x_peak, float y_peak, float y_background,
                   std::optional<float> search_range) {
    Clear_Pattern_Error();
    const int32_t n = pat.Npoints;
    if (n < 2 || !Holds_Points(pat, false)) {
        Set_Pattern_Error(Msg_Not_Crossed);
        return -1.0f;
    }
    // Halfway between background and peak: 20 and 120 give a level of 70.
    const float h = y_background + (y_peak - y_background) * 0.5f;
    const float d = pat.X(2) - pat.X(1);
    if (d == 0.0f) {
        Set_Pattern_Error(Msg_Zero_Step);
        return -1.0f;
    }
    // The search range becomes a number of points using the first step as the spacing: the default
    // 0.5 with a step of 0.02 gives 25 points to each side.
    const double wr = static_cast<double>(search_range.value_or(0.5f) / d);
    // A window wider than the pattern searches the whole pattern.
    int32_t w = 0;
    if (std::isnan(wr)) {
        w = 0;
    } else if (std::fabs(wr) >= static_cast<double>(n)) {
        w = wr > 0.0 ? n : -n;
    } else {
        // Here the magnitude is below n, so the rounded value fits into 32 bits.
        w = static_cast<int32_t>(Nearest(wr));
    }
    const int32_t i1 = Legacy_Locate(pat.X.View(), n, x_peak);
    if (i1 <= 0 || i1 > n) {
        Set_Pattern_Error("The index for X(i1) <= x < X(i1+1) was zero!");
        return -1.0f;
    }
    const auto& X = pat.X;
    const auto& Y = pat.Y;
    int32_t jl = i1 - 1;
    for (int32_t j = i1; j >= std::max(i1 - w, 1); --j) {
        if (Y(j) < h) {
            jl = j;
            break;
        }
    }
    int32_t jr = i1;
    for (int32_t j = i1; j <= std::min(i1 + w, n); ++j) {
        if (Y(j) < h) {
            jr = j;
            break;
        }
    }
    // The interpolation reads points jl, jl + 1, jr - 1 and jr, so all must lie inside the
    // pattern.
    if (jl < 1 || jl + 1 > n || jr - 1 < 1) {
        Set_Pattern_Error(Msg_Not_Crossed);
        return -1.0f;
    }
    // Left crossing between jl and jl + 1: with points (10.0, 60) and (10.1, 80) and a level of
    // 70, x1 is 10.05.
    const float x1 = X(jl) + (X(jl + 1) - X(jl)) * (h - Y(jl)) / (Y(jl + 1) - Y(jl));
    // The distance from x1 to point jr - 1 plus the part of the last interval before the right
    // crossing. With x1 = 10.05, points (10.3, 90) and (10.4, 50) and a level of 70, this is 0.25
    // + 0.05 = 0.30.
    return (X(jr - 1) - x1) + (X(jr) - X(jr - 1)) * (h - Y(jr - 1)) / (Y(jr) - Y(jr - 1));
}

// Puts the active patterns on one grid that spans all their ranges with the smallest of their
// steps. Each is spline-interpolated and scaled to a common maximum, and the contributions at a
// grid point are averaged. With no active pattern, pat comes back reset and no error is set.
void Merge_Patterns(const std::vector<DIFFRACTION_PATTERN_TYPE>& patterns, int32_t n_patterns,
                    const std::vector<bool>& active, DIFFRACTION_PATTERN_TYPE& pat, std::optional<float> norm_value) {
    // The reset comes before the inputs are read, so pat must not be an element of patterns.
    pat = DIFFRACTION_PATTERN_TYPE{};
    Clear_Pattern_Error();
    pat.Npoints = 0;
    // The smallest of the three counts keeps both lambdas below within their vectors.
    const int32_t np = static_cast<int32_t>(
        std::min<int64_t>({static_cast<int64_t>(n_patterns), static_cast<int64_t>(patterns.size()),
                           static_cast<int64_t>(active.size())}));
    auto is_active = [&](int32_t j) { return active[static_cast<std::size_t>(j - 1)]; };
    auto pattern = [&](int32_t j) -> const DIFFRACTION_PATTERN_TYPE& { return patterns[static_cast<std::size_t>(j - 1)]; };
    bool any = false;
    for (int32_t j = 1; j <= np; ++j) any = any || is_active(j);
    if (np < 1 || !any) return;

    // Every active pattern must carry a spline: two points or more in
    // ascending order and a non-zero Y_Max to scale by.
    for (int32_t j = 1; j <= np; ++j) {
        if (!is_active(j)) continue;
        const DIFFRACTION_PATTERN_TYPE& p = pattern(j);
        // Sigma is needed for the merged variances, and Y_Max is a divisor in the scaling.
        bool good = p.Npoints >= 2 && Holds_Points(p, true) && p.Y_Max != 0.0f;
        for (int32_t i = 2; good && i <= p.Npoints; ++i) good = p.X(i) > p.X(i - 1);
        if (!good) {
            Set_Pattern_Error("Pattern " + std::to_string(j) +
                              " cannot be merged: fewer than two points, repeated abscissae or a zero Y_Max");
            return;
        }
    }

    float xmin = FLT_MAX, xmax = -FLT_MAX, step = FLT_MAX;
    int32_t nmax = std::numeric_limits<int32_t>::min();
    for (int32_t j = 1; j <= np; ++j) {
        if (!is_active(j)) continue;
        const DIFFRACTION_PATTERN_TYPE& p = pattern(j);
        xmin = std::min(xmin, p.X_Min);
        xmax = std::max(xmax, p.X_Max);
        nmax = std::max(nmax, p.Npoints);
        step = std::min(step, p.Step);
    }
    if (nmax < 1) {
        Set_Pattern_Error("Number of Points in the new Pattern was zero! ");
        return;
    }
    if (std::fabs(step) <= 1.0e-5f) {
        Set_Pattern_Error("Step size in the new Pattern was close to zero! ");
        return;
    }
    // The number of intervals is checked as a double before it is converted; the extra 1.0 allows
    // for the closing grid point.
    const double grid = static_cast<double>((xmax - xmin) / step);
    if (!std::isfinite(grid) || std::fabs(grid) + 1.0 >= static_cast<double>(INT32_MAX)) {
        Set_Pattern_Error("Number of Points in the new Pattern is too large! ");
        return;
    }

    // Second derivatives of each active pattern's spline, one column each.
    std::vector<std::vector<float>> d2(static_cast<std::size_t>(np));
    for (int32_t j = 1; j <= np; ++j) {
        if (!is_active(j)) continue;
        const DIFFRACTION_PATTERN_TYPE& p = pattern(j);
        auto& col = d2[static_cast<std::size_t>(j - 1)];
        col.assign(static_cast<std::size_t>(nmax), 0.0f);
        Legacy_Spline_Second_Derivatives(p.X.View(), p.Y.View(), p.Npoints, vtlo::Vec_View<float>(col));
    }

    // One more point than intervals: a range of 10 to 20 with step 0.5 has 20 intervals and 21
    // points.
    const int32_t n = static_cast<int32_t>(Nearest(grid) + 1);
    Legacy_Allocate_Diffraction_Pattern(pat, n);
    pat.Npoints = n;
    float norm = -FLT_MAX;
    // Without a given value, the patterns are scaled to the largest Y_Max among the active ones.
    if (norm_value) {
        norm = *norm_value;
    } else {
        for (int32_t j = 1; j <= np; ++j)
            if (is_active(j)) norm = std::max(norm, pattern(j).Y_Max);
    }
    // If the arrays did not get n points, the loop is skipped rather than run past their end.
    const int32_t npts = pat.X.Size() >= n ? n : 0;
    for (int32_t i = 1; i <= npts; ++i) {
        // Computed from the index, so rounding errors do not add up along the grid.
        const float xi = static_cast<float>(i - 1) * step + xmin;
        pat.X(i) = xi;
        int32_t c = 0;
        for (int32_t j = 1; j <= np; ++j) {
            if (!is_active(j)) continue;
            const DIFFRACTION_PATTERN_TYPE& p = pattern(j);
            // A pattern adds only where it was measured.
            if (xi < p.X(1) || xi > p.X(p.Npoints)) continue;
            // The intensity is interpolated, but the variance is taken unchanged from point k,
            // located for xi.
            const int32_t k = Legacy_Locate(p.X.View(), p.Npoints, xi);
            if (k == 0) continue;
            float v = 0.0f;
            Legacy_Spline_Interpolate(p.X.View(), p.Y.View(),
                                      vtlo::Vec_View<const float>(d2[static_cast<std::size_t>(j - 1)]), p.Npoints, xi,
                                      v);
            ++c;
            // With norm 1000 and Y_Max 500 the factor is 2: an intensity of 30 adds 60, and a
            // variance of 30 adds 120, since variances scale with the square.
            const float f = norm / p.Y_Max;
            pat.Y(i) = pat.Y(i) + f * v;
            // Deviations are squared here, so the sum always consists of variances.
            const float s = p.Sigma_Is_Variance ? p.Sigma(k) : p.Sigma(k) * p.Sigma(k);
            pat.Sigma(i) = pat.Sigma(i) + f * f * s;
        }
        // A grid point in a gap between the patterns gets zero intensity, and a variance of one
        // rather than zero.
        if (c == 0) {
            pat.Y(i) = 0.0f;
            pat.Point_Contributions(i) = 0;
            pat.Sigma(i) = 1.0f;
        } else {
            pat.Y(i) = pat.Y(i) / static_cast<float>(c);
            // The variance of a mean is the summed variance over the count squared: 120 and 80
            // from two patterns give 200 / 4 = 50. The product is formed in 64 bits so that it
            // cannot overflow.
            pat.Sigma(i) = std::fabs(pat.Sigma(i)) / static_cast<float>(static_cast<int64_t>(c) * c);
            pat.Point_Contributions(i) = c;
        }
    }
    pat.Monitor = norm;
    pat.X_Min = xmin;
    pat.X_Max = xmax;
    pat.Step = step;
    pat.Y_Min = FLT_MAX;
    pat.Y_Max = -FLT_MAX;
    // Points in gaps count too, so their zeros can set Y_Min.
    for (int32_t i = 1; i <= pat.Y.Size(); ++i) {
        pat.Y_Min = std::min(pat.Y_Min, pat.Y(i));
        pat.Y_Max = std::max(pat.Y_Max, pat.Y(i));
    }
}

// Flattens peaks by repeatedly replacing each point with the mean of its neighbours, but never
// with more than the measured intensity. Only points from x_low to x_high, both included, are
// treated; the background is zero elsewhere. Every check comes before pat.Background is touched,
// so a reported error leaves the old background in place.
void Estimate_Background(DIFFRACTION_PATTERN_TYPE& pat, int32_t n_iterations, int32_t half_window,
                         std::optional<float> x_low, std::optional<float> x_high) {
    Clear_Pattern_Error();
    const int32_t n = pat.Npoints;
    if (n < 1 || !Holds_Points(pat, false)) {
        Set_Pattern_Error("No Pattern points are defined");
        return;
    }
    if (half_window < 1) {
        Set_Pattern_Error("Half window must be at least 1");
        return;
    }
    const float xl = x_low.value_or(pat.X_Min);
    const float xh = x_high.value_or(pat.X_Max);
    int32_t m = 0, lo = 0, hi = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (xl <= pat.X(i) && pat.X(i) <= xh) {
            ++m;
            if (lo == 0) lo = i;
            hi = i;
        }
    }
    if (m < 1) {
        Set_Pattern_Error("No background points was determined into the range");
        return;
    }
    if (m == 1) {
        Set_Pattern_Error("Lower and Upper index for Xmin and Xmax are the same");
        return;
    }
    // The chosen points must be consecutive, as lo, hi and m are used together as one block.
    // Matches at points 5, 6 and 8 span four places but number three, and are refused.
    if (hi - lo + 1 != m) {
        Set_Pattern_Error("Error in total numbers of points into the defined range");
        return;
    }
    // Held in 64 bits so that the window arithmetic cannot overflow for a large half_window.
    const int64_t h = half_window;
    // The working lists hold h padding cells, the m points and h more padding cells, so point t
    // sits at h + t.
    const std::size_t len = static_cast<std::size_t>(m + 2 * h);
    std::vector<float> w, s;
    try {
        w.assign(len, 0.0f);
        s.assign(len, 0.0f);
    } catch (const std::bad_alloc&) {
        Set_Pattern_Error("Not enough memory for the background window");
        return;
    }
    // 1-based positions of the working lists.
    auto W = [&](int64_t k) -> float& { return w[static_cast<std::size_t>(k - 1)]; };
    auto S = [&](int64_t k) -> float& { return s[static_cast<std::size_t>(k - 1)]; };
    // Repeating the end intensities in the padding gives points near the ends a full window.
    for (int64_t k = 1; k <= h; ++k) W(k) = pat.Y(lo);
    for (int32_t t = 1; t <= m; ++t) W(h + t) = pat.Y(lo + t - 1);
    for (int64_t k = h + m + 1; k <= m + 2 * h; ++k) W(k) = pat.Y(hi);
    float sum = 0.0f, ymin = pat.Y(lo);
    for (int32_t i = lo; i <= hi; ++i) {
        sum += pat.Y(i);
        ymin = std::min(ymin, pat.Y(i));
    }
    const float mean = sum / static_cast<float>(m);
    // Caps strong peaks before smoothing: a mean of 100 and a minimum of 40 give a level of 220.
    // Only the working list is cut; pat.Y keeps its values.
    const float level = mean + 2.0f * (mean - ymin);
    for (auto& v : w)
        if (v > level) v = level;
    const float divisor = static_cast<float>(2 * h);
    // With no iterations the background is simply the capped data.
    for (int32_t it = 1; it <= n_iterations; ++it) {
        std::fill(s.begin(), s.end(), 0.0f);
        for (int32_t t = 1; t <= m; ++t) {
            float a = 0.0f;
            for (int64_t k = -h; k <= h; ++k)
                if (k != 0) a += W(h + t + k);
            // The point itself is left out of the mean, hence the divisor 2h. An intensity of 50
            // among neighbours averaging 30 becomes 30, while one of 20 stays 20. Results go to S,
            // so the whole pass reads values of the previous pass only.
            S(h + t) = std::min(pat.Y(lo + t - 1), a / divisor);
        }
        // The padding is renewed from the new end values, ready for the next pass.
        for (int64_t k = 1; k <= h; ++k) S(k) = S(h + 1);
        for (int64_t k = h + m + 1; k <= m + 2 * h; ++k) S(k) = S(h + m);
        w = s;
    }
    if (pat.Background.Size() != n) pat.Background.Data().assign(static_cast<std::size_t>(n), 0.0f);
    std::fill(pat.Background.Data().begin(), pat.Background.Data().end(), 0.0f);
    for (int32_t t = 1; t <= m; ++t) pat.Background(lo + t - 1) = W(h + t);
}

// Fills the background by straight lines between the given points, flat before the first and after
// the last. The points must be in ascending order of bgr_x, because the search takes the first one
// beyond each abscissa. Both lists may be changed: a closing point can be added to them.
void Set_Background_From_Points(DIFFRACTION_PATTERN_TYPE& pat, std::vector<float>& bgr_y, std::vector<float>& bgr_x,
                                int32_t n_bgr) {
    const int32_t nb = static_cast<int32_t>(std::min<int64_t>(
        {static_cast<int64_t>(n_bgr), static_cast<int64_t>(bgr_x.size()), static_cast<int64_t>(bgr_y.size())}));
    const int32_t npts = std::min({pat.Npoints, pat.X.Size(), pat.Background.Size()});
    if (nb < 1) return;
    auto BX = [&](int32_t k) -> float& { return bgr_x[static_cast<std::size_t>(k - 1)]; };
    auto BY = [&](int32_t k) -> float& { return bgr_y[static_cast<std::size_t>(k - 1)]; };
    int64_t start = 1;
    // A first background point at or above X_Min leaves a leading stretch, which is filled with
    // its value.
    if (BX(1) - pat.X_Min >= 0.0f) {
        if (pat.Constant_Step) {
            // Adding 1.5 rounds to the nearest point and makes the index 1-based: a first point at
            // 10.25 with X_Min 10 and step 0.125 gives 3.5, cut to 3, the point at 10.25.
            const double q = static_cast<double>((BX(1) - pat.X_Min) / pat.Step + 1.5f);
            // A start beyond the last point (or no finite start) fills every point.
            start = (std::isfinite(q) && q < static_cast<double>(npts) + 1.0) ? static_cast<int64_t>(q)
                                                                              : static_cast<int64_t>(npts) + 1;
        } else {
            // The lower limit of 1 covers a search that finds no point.
            start = std::max(Legacy_Locate(pat.X.View(), npts, BX(1)), 1);
        }
        for (int64_t i = 1; i <= std::min<int64_t>(start, npts); ++i) pat.Background(static_cast<int32_t>(i)) = BY(1);
    }
    int32_t n = nb;
    // When the last background point does not lie beyond X_Max, a point at X_Max with the same
    // value closes the list. It goes to place nb + 1, overwriting an entry already there.
    if (BX(nb) - pat.X_Max <= 0.0f) {
        const std::size_t need = static_cast<std::size_t>(nb) + 1;
        if (bgr_x.size() < need) bgr_x.resize(need);
        if (bgr_y.size() < need) bgr_y.resize(need);
        BX(nb + 1) = pat.X_Max;
        BY(nb + 1) = BY(nb);
        n = nb + 1;
    }
    // The leading stretch already covered every point; returning here also keeps start within 32
    // bits for the loop.
    if (npts < start) return;
    int32_t j0 = 2;
    for (int32_t i = static_cast<int32_t>(start); i <= npts; ++i) {
        const float xi = pat.X(i);
        int32_t found = 0;
        for (int32_t j = j0; j <= n; ++j) {
            if (BX(j) - xi > 0.0f) {
                found = j;
                break;
            }
        }
        if (found != 0) {
            const int32_t j = found;
            const float dx = BX(j) - BX(j - 1);
            // Abscissae closer than 1e-4 get a zero slope instead of a division by almost nothing.
            // Otherwise points (10, 100) and (20, 200) give a slope of 10, and 150 at xi = 15.
            const float slope = std::fabs(dx) > 1.0e-4f ? (BY(j) - BY(j - 1)) / dx : 0.0f;
            pat.Background(i) = BY(j - 1) + (xi - BX(j - 1)) * slope;
            // The next search resumes near the interval just used instead of at the start, which
            // relies on ascending pattern abscissae.
            j0 = j - 1;
        } else if (xi >= BX(n)) {
            // At and after the last background point the background is flat.
            pat.Background(i) = BY(n);
        }
    }
}

}  // namespace vtlo_legacy
