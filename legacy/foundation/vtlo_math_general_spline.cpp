// Cubic splines, their first derivatives and neighbour smoothing of the
// older maths module.
#include <algorithm>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// The count is cut to the shorter view, so 1-based indices up to the result stay inside both. A
// negative n passes through, hence the n <= 0 tests in the callers.
int Points(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, int32_t n) {
    return std::min({static_cast<int>(n), x.size(), y.size()});
}

// The tridiagonal sweep for the second derivatives; the end conditions come
// in as y2(1), u(1), qn and un.
void Second_Derivatives(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, int n, float y21, float u1,
                        float qn, float un, vtlo::Vec_View<float> y2) {
    std::vector<float> u(static_cast<std::size_t>(n) + 1);
    y2(1) = y21;
    u[1] = u1;
    // On the way down y2 holds elimination factors and u the reduced right-hand sides.
    // Neighbouring x must differ, as each step divides by their distances; with n = 2 the loop is
    // empty.
    for (int i = 2; i <= n - 1; ++i) {
        const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const float p = sig * y2(i - 1) + 2.0f;
        y2(i) = (sig - 1.0f) / p;
        u[static_cast<std::size_t>(i)] =
            (6.0f * ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) / (x(i + 1) - x(i - 1)) -
             sig * u[static_cast<std::size_t>(i - 1)]) /
            p;
    }
    y2(n) = (un - qn * u[static_cast<std::size_t>(n - 1)]) / (qn * y2(n - 1) + 1.0f);
    // Runs downwards because y2(k) needs the finished y2(k + 1). For x = 1, 2, 3 and y = 0, 1, 0
    // with all four end values zero, y2(2) starts as -0.25, u[2] is -3, and the result is 0, -3,
    // 0.
    for (int k = n - 1; k >= 1; --k) y2(k) = y2(k) * y2(k + 1) + u[static_cast<std::size_t>(k)];
}

// The bracket of t and the spline's value there, with its terms apart.
struct Spline_Terms {
    float a_y, b_y, cubic;
};
Spline_Terms Spline_At(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, vtlo::Vec_View<const float> y2,
                       int n, float t) {
    int klo = 1, khi = n;
    while (khi - klo > 1) {
        const int k = (khi + klo) / 2;
        if (x(k) > t) khi = k;
        else klo = k;
    }
    const float h = x(khi) - x(klo);
    const float a = (x(khi) - t) / h, b = (t - x(klo)) / h;
    return {a * y(klo), b * y(khi), h * h * ((a * a * a - a) * y2(klo) + (b * b * b - b) * y2(khi)) / 6.0f};
}

}  // namespace

void Legacy_Spline_Second_Derivatives(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const int32_t& n_in,
                                      vtlo::Vec_View<float> y2) {
    const int n = std::min(Points(x, y, n_in), y2.size());
    if (n <= 0) return;
    if (n == 1) {
        y2(1) = 0.0f;
        return;
    }
    // These constants make each end value -0.5 times its neighbour, which is the same as giving
    // the end the slope of its outermost chord. The points 0, 1, 0 at x = 1, 2, 3 yield 2, -4, 2.
    Second_Derivatives(x, y, n, -0.5f, 0.0f, 0.5f, 0.0f, y2);
}

void Legacy_Spline_Second_Derivatives_2(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                                        const int32_t& n_in, const float& yp1, const float& ypn,
                                        vtlo::Vec_View<float> y2) {
    const int n = std::min(Points(x, y, n_in), y2.size());
    if (n <= 0) return;
    if (n == 1) {
        y2(1) = 0.0f;
        return;
    }
    float y21 = 0.0f, u1 = 0.0f, qn = 0.0f, un = 0.0f;
    // A slope above 1.0e30 selects a second derivative of zero at that end; otherwise the slope is
    // imposed. The ends are chosen independently, and a NaN slope takes this branch and spreads
    // into the result.
    if (!(yp1 > 1.0e30f)) {
        y21 = -0.5f;
        u1 = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
    }
    if (!(ypn > 1.0e30f)) {
        qn = 0.5f;
        un = (3.0f / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / (x(n) - x(n - 1)));
    }
    Second_Derivatives(x, y, n, y21, u1, qn, un, y2);
}

// y2 has to come from the same x, y and count. The value goes out both through y0 and as the
// result; one point gives a constant, none gives 0.
float Legacy_Spline_Interpolate(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                                vtlo::Vec_View<const float> y2, const int32_t& n_in, const float& x0, float& y0) {
    const int n = std::min(Points(x, y, n_in), y2.size());
    if (n <= 0) {
        y0 = 0.0f;
        return y0;
    }
    if (n == 1) {
        y0 = y(1);
        return y0;
    }
    const Spline_Terms s = Spline_At(x, y, y2, n, x0);
    y0 = s.a_y + s.b_y + s.cubic;
    return y0;
}

void Legacy_Spline_First_Derivatives(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const int32_t& n_in,
                                     vtlo::Vec_View<const float> y2, vtlo::Vec_View<float> dy) {
    const int n = std::min({Points(x, y, n_in), y2.size(), dy.size()});
    if (n <= 0) return;
    if (n == 1) {
        dy(1) = 0.0f;
        return;
    }
    // The slope is a central difference of the spline over a width h around x(i), not the analytic
    // derivative. At the ends one sample lies outside the data and is extrapolated. For y2 = 0,
    // -3, 0 above, dy(1) = (0.6875 + 0.6875) / 1 = 1.375, where the cubic's own slope is 1.5.
    for (int i = 1; i <= n; ++i) {
        const float h = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
        const float half = 0.5f * h;
        const Spline_Terms up = Spline_At(x, y, y2, n, x(i) + half);
        const Spline_Terms lo = Spline_At(x, y, y2, n, x(i) - half);
        const float lower = lo.a_y + lo.b_y + lo.cubic;
        dy(i) = (up.a_y - lower + up.b_y + up.cubic) / h;
    }
}

void Legacy_Neighbour_Smoothing(vtlo::Vec_View<float> values, const int32_t& n_in, const int32_t& passes,
                                vtlo::Vec_View<float>* smoothed) {
    const int n = std::min(static_cast<int>(n_in), values.size());
    // This return writes nothing, not even a copy into smoothed.
    if (passes < 1 || n <= 0) return;
    std::vector<float> cur(static_cast<std::size_t>(n) + 1), next(cur.size());
    for (int i = 1; i <= n; ++i) cur[static_cast<std::size_t>(i)] = values(i);
    // The end formulas reach y(6) and y(n - 5), so six points are the least they can work on.
    if (n >= 6) {
        for (int pass = 0; pass < passes; ++pass) {
            auto y = [&](int i) { return cur[static_cast<std::size_t>(i)]; };
            // The weights are 1, 5, 10, 0, 10, 5, 1: a point's own value does not count. Near the
            // ends the missing neighbours drop out and the divisor shrinks from 32 to 31, 26 or
            // 16, which keeps a constant row constant up to rounding.
            next[1] = (10.0f * y(2) + 5.0f * y(3) + y(4)) * 0.0625f;
            next[2] = (10.0f * y(1) + 10.0f * y(3) + 5.0f * y(4) + y(5)) / 26.0f;
            next[3] = (5.0f * y(1) + 10.0f * y(2) + 10.0f * y(4) + 5.0f * y(5) + y(6)) / 31.0f;
            for (int i = 4; i <= n - 3; ++i)
                next[static_cast<std::size_t>(i)] =
                    (y(i - 3) + 5.0f * y(i - 2) + 10.0f * y(i - 1) + 10.0f * y(i + 1) + 5.0f * y(i + 2) + y(i + 3)) *
                    0.03125f;
            next[static_cast<std::size_t>(n - 2)] =
                (y(n - 5) + 5.0f * y(n - 4) + 10.0f * y(n - 3) + 10.0f * y(n - 1) + 5.0f * y(n)) / 31.0f;
            next[static_cast<std::size_t>(n - 1)] = (y(n - 4) + 5.0f * y(n - 3) + 10.0f * y(n - 2) + 10.0f * y(n)) / 26.0f;
            next[static_cast<std::size_t>(n)] = (y(n - 3) + 5.0f * y(n - 2) + 10.0f * y(n - 1)) * 0.0625f;
            std::swap(cur, next);
        }
    }
    // fewer than six points are left as they are
    vtlo::Vec_View<float>& out = smoothed ? *smoothed : values;
    const int m = std::min(n, out.size());
    for (int i = 1; i <= m; ++i) out(i) = cur[static_cast<std::size_t>(i)];
}

}  // namespace vtlo_legacy
