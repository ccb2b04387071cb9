// LU back-substitution, Gauss-Jordan inversion, linear interpolation, points
// along a segment and metric products of the older maths module.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Solves a*x = b in place. The matrix holds both factors: multipliers below a unit diagonal, the
// upper triangle on and above it. The record p lists row exchanges in the order they were made, so
// p(i) is the row swapped with row i at step i, not a finished permutation. On wrong sizes or a
// bad pivot entry b is left untouched, with no other signal.
template <class T>
void Backsub(vtlo::Mat_View<const T> a, vtlo::Vec_View<const int32_t> p, vtlo::Vec_View<T> b) {
    const int n = a.rows();
    if (n <= 0) return;
    if (a.cols() < n || p.size() < n || b.size() < n) return;
    for (int i = 1; i <= n; ++i)
        if (p(i) < 1 || p(i) > n) return;  // not a pivot record of this order
    // Position of the first nonzero right-hand side entry, 0 until one is met. Leading zeros
    // contribute nothing to the sums, so the inner loop starts at f.
    int f = 0;
    for (int i = 1; i <= n; ++i) {
        // The exchange is applied as the forward pass goes. With p = (2, 2) and b = (0, 3), step 1
        // moves the 3 to b(1) and the 0 to b(2), and step 2 then subtracts a(2,1) * 3.
        const int l = p(i);
        T s = b(l);
        b(l) = b(i);
        if (f != 0) {
            for (int j = f; j <= i - 1; ++j) s -= a(i, j) * b(j);
        } else if (s != T(0) || std::isnan(s)) {
            f = i;
        }
        b(i) = s;
    }
    // Back substitution runs upwards because row i needs the finished b(i+1..n). The diagonal must
    // be nonzero, as it is divided by without a test.
    for (int i = n; i >= 1; --i) {
        T s = b(i);
        for (int j = i + 1; j <= n; ++j) s -= a(i, j) * b(j);
        b(i) = s / a(i, i);
    }
}

// Computes u * g * v by first forming w = g * v and then u * w. For u = (1, 0) and v = (0, 1) the
// result is g(1,2). A size mismatch returns the smallest positive normal float, which a caller has
// to tell apart from a real product; empty vectors give 0. Integer components are converted to
// float, so magnitudes above 2^24 may be rounded.
template <class T>
float Metric_Dot(vtlo::Vec_View<const T> u, vtlo::Vec_View<const T> v, vtlo::Mat_View<const float> g) {
    const int n = u.size();
    if (v.size() != n || g.rows() != n || g.cols() != n) return std::numeric_limits<float>::min();
    std::vector<float> w(static_cast<std::size_t>(n), 0.0f);
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i) w[static_cast<std::size_t>(i - 1)] += static_cast<float>(v(k)) * g(i, k);
    float s = 0.0f;
    for (int i = 1; i <= n; ++i) s += static_cast<float>(u(i)) * w[static_cast<std::size_t>(i - 1)];
    return s;
}

}  // namespace

void Legacy_LU_Backsub(vtlo::Mat_View<const float> a, vtlo::Vec_View<const int32_t> p, vtlo::Vec_View<float> b) {
    Backsub<float>(a, p, b);
}
void Legacy_LU_Backsub_D(vtlo::Mat_View<const double> a, vtlo::Vec_View<const int32_t> p, vtlo::Vec_View<double> b) {
    Backsub<double>(a, p, b);
}

// Replaces the leading n by n block with its inverse, using full pivoting and no second matrix.
// The block must be nonsingular: with nothing but zeros left, the pivot is 0 and the divisions
// yield infinities or NaN. An order that does not fit the view leaves it unchanged.
void Legacy_Invert_Matrix_Gauss_Jordan(vtlo::Mat_View<float> a, const int32_t& n) {
    if (n <= 0 || n > a.rows() || n > a.cols()) return;
    // One element longer than n so that the pivot rows and columns can be indexed from 1.
    std::vector<int> r(static_cast<std::size_t>(n) + 1), c(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) {
        float best = 0.0f;
        int pr = k, pc = k;
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n; ++j)
                if (std::abs(a(i, j)) >= std::abs(best)) {
                    // Because the test is >=, the last of several equally large entries wins, and
                    // pr and pc are set even if the block is zero.
                    best = a(i, j);
                    pr = i;
                    pc = j;
                }
        r[static_cast<std::size_t>(k)] = pr;
        c[static_cast<std::size_t>(k)] = pc;
        const float p = a(pr, pc);
        if (pr != k)
            for (int j = 1; j <= n; ++j) {
                // One of the two rows is negated in the exchange, and likewise for columns below.
                // The undo loop at the end relies on exactly this sign convention.
                const float hold = -a(k, j);
                a(k, j) = a(pr, j);
                a(pr, j) = hold;
            }
        if (pc != k)
            for (int i = 1; i <= n; ++i) {
                const float hold = -a(i, k);
                a(i, k) = a(i, pc);
                a(i, pc) = hold;
            }
        // The order of the next three steps matters. Column k must already hold the negated
        // multipliers when the other rows are updated, while row k must still be undivided; it is
        // scaled by the pivot afterwards.
        for (int i = 1; i <= n; ++i)
            if (i != k) a(i, k) = a(i, k) / (-p);
        for (int i = 1; i <= n; ++i) {
            if (i == k) continue;
            for (int j = 1; j <= n; ++j)
                if (j != k) a(i, j) = a(i, k) * a(k, j) + a(i, j);
        }
        for (int j = 1; j <= n; ++j)
            if (j != k) a(k, j) = a(k, j) / p;
        a(k, k) = 1.0f / p;
    }
    // Undoes the exchanges in reverse order. A row exchange of the input becomes a column exchange
    // of the inverse, and the reverse. For rows (0, 2) and (4, 0), step 1 swaps the rows, and
    // swapping the columns back here gives (0, 0.25) and (0.5, 0).
    for (int k = n; k >= 1; --k) {
        const int rk = r[static_cast<std::size_t>(k)], ck = c[static_cast<std::size_t>(k)];
        if (rk > k)
            for (int i = 1; i <= n; ++i) {
                const float hold = a(i, k);
                a(i, k) = -a(i, rk);
                a(i, rk) = hold;
            }
        if (ck > k)
            for (int j = 1; j <= n; ++j) {
                const float hold = a(k, j);
                a(k, j) = -a(ck, j);
                a(ck, j) = hold;
            }
    }
}

float Legacy_Linear_Interpolation(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const float& u,
                                  float& value) {
    // Extra entries of the longer array are ignored. The abscissae must ascend, and the two that
    // bound the chosen interval must differ, since their difference is a divisor.
    const int n = std::min(x.size(), y.size());
    if (n < 1) {
        value = 0.0f;
        return value;
    }
    if (n == 1) {
        value = y(1);
        return value;
    }
    int i;
    // Outside the table the end interval is extended as a straight line, not held constant. With x
    // = (1, 2, 4), y = (10, 20, 40) and u = 5, i is 2 and the value is 3 * 10 + 20 = 50.
    if (u <= x(1)) {
        i = 1;
    } else if (u >= x(n)) {
        i = n - 1;
    } else {
        // Bisection with bounds just outside the table, keeping x(lo) < u <= x(hi). In the table
        // above, u = 3 ends with lo = 2 and hi = 3.
        int lo = 0, hi = n + 1;
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (x(mid) >= u) hi = mid;
            else lo = mid;
        }
        i = std::clamp(lo, 1, n - 1);  // a NaN abscissa still names an interval
    }
    value = (u - x(i)) * ((y(i + 1) - y(i)) / (x(i + 1) - x(i))) + y(i);
    return value;
}

void Legacy_Points_On_Segment(vtlo::Vec_View<const float> p1, vtlo::Vec_View<const float> p2, const int32_t& n,
                              vtlo::Mat_View<float> pts) {
    // Clearing comes before the checks, so a rejected call leaves zeros, as do columns beyond n.
    // The end points are read later and therefore must not overlap pts.
    for (int j = 1; j <= pts.cols(); ++j)
        for (int i = 1; i <= pts.rows(); ++i) pts(i, j) = 0.0f;
    if (n < 2 || pts.rows() < 2 || pts.cols() < n || p1.size() < 2 || p2.size() < 2) return;
    const float x1 = p1(1), y1 = p1(2), x2 = p2(1), y2 = p2(2);
    const float dx = x2 - x1, dy = y2 - y1;
    // Written as a negated comparison so that a NaN length is rejected along with segments too
    // short to divide.
    if (!(std::sqrt(dx * dx + dy * dy) > 1.0e-4f)) return;
    pts(1, 1) = x1;
    pts(2, 1) = y1;
    if (n > 2) {
        const float steps = static_cast<float>(n - 1);
        // Nearly horizontal and nearly vertical segments step along one axis and hold the other at
        // its starting value, which keeps the slope below from dividing by a tiny dx.
        if (std::abs(dy) <= 1.0e-4f) {
            const float h = std::abs(dx) / steps;
            for (int k = 2; k <= n - 1; ++k) {
                pts(1, k) = x2 > x1 ? pts(1, k - 1) + h : pts(1, k - 1) - h;
                pts(2, k) = y1;
            }
        } else if (std::abs(dx) <= 1.0e-4f) {
            const float h = std::abs(dy) / steps;
            for (int k = 2; k <= n - 1; ++k) {
                pts(1, k) = x1;
                pts(2, k) = y2 > y1 ? pts(2, k - 1) + h : pts(2, k - 1) - h;
            }
        } else {
            // The point at fraction t of the length is where the line y = g*x + c meets a circle
            // of radius t times the length around the first point. This gives w*x^2 + b*x + (e -
            // l2*t*t) = 0. From (0, 0) to (3, 4) with n = 3, t is 0.5 and the point is (1.5, 2).
            const float g = dy / dx, c = y1 - g * x1, w = 1.0f + g * g;
            const float b = 2.0f * ((c - y1) * g - x1);
            const float e = x1 * x1 + (y1 - c) * (y1 - c);
            const float l2 = dx * dx + dy * dy;
            for (int k = 2; k <= n - 1; ++k) {
                const float t = static_cast<float>(k - 1) / steps;
                const float disc = b * b - 4.0f * w * (e - l2 * t * t);
                // Rounding can push the discriminant slightly below zero, where the root would be
                // NaN.
                const float s = std::sqrt(std::max(disc, 0.0f));
                const float r1 = (s - b) / (2.0f * w);
                // The larger root lies to the right of the first point, so it fits when x2 > x1;
                // otherwise the smaller root is taken.
                const float x = (x1 <= r1 && r1 <= x2) ? r1 : -(s + b) / (2.0f * w);
                pts(1, k) = x;
                pts(2, k) = g * x + c;
            }
        }
    }
    // The end point is copied, not stepped to, so it carries no accumulated rounding.
    pts(1, n) = x2;
    pts(2, n) = y2;
}

float Legacy_Metric_Dot_I(vtlo::Vec_View<const int32_t> u, vtlo::Vec_View<const int32_t> v,
                          vtlo::Mat_View<const float> g) {
    return Metric_Dot<int32_t>(u, v, g);
}
float Legacy_Metric_Dot_R(vtlo::Vec_View<const float> u, vtlo::Vec_View<const float> v,
                          vtlo::Mat_View<const float> g) {
    return Metric_Dot<float>(u, v, g);
}
float Legacy_Metric_Norm_I(vtlo::Vec_View<const int32_t> v, vtlo::Mat_View<const float> g) {
    // Sizes are checked here as well, so that the mismatch value is returned as it is and not as
    // its square root.
    if (g.rows() != v.size() || g.cols() != v.size()) return std::numeric_limits<float>::min();
    // A metric that is not positive semidefinite can give a negative product, and then the result
    // is NaN.
    return std::sqrt(Metric_Dot<int32_t>(v, v, g));
}
float Legacy_Metric_Norm_R(vtlo::Vec_View<const float> v, vtlo::Mat_View<const float> g) {
    if (g.rows() != v.size() || g.cols() != v.size()) return std::numeric_limits<float>::min();
    return std::sqrt(Metric_Dot<float>(v, v, g));
}

}  // namespace vtlo_legacy
