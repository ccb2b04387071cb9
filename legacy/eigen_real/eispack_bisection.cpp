// Bisection on Sturm counts for symmetric tridiagonal matrices (TRIDIB,
// TSTURM) and inverse iteration for given eigenvalues (TINVIT, and the
// vectors of TSTURM).
#include <cmath>
#include <cstdint>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Finds eigenvalues of a symmetric tridiagonal matrix by halving intervals on Sturm counts, and
// eigenvectors by inverse iteration. The matrix falls into independent submatrices wherever e2
// holds a zero, and the routines work through these from the top row down. Bisect leaves the
// values of one submatrix in ascending order; Merge then sorts them into w and notes the submatrix
// number in ind, while TSTURM keeps them in submatrix order and makes each vector at once. TINVIT
// works from w, ind and e2 alone, so the zeros of e2 must still mark the same submatrices that the
// tags in ind count.
constexpr double kEps = 2.220446049250313e-16;
// Halvings of an interval of 8-byte reals before it can shrink no more;
// loops that bisect stop there even on a NaN.
constexpr int32_t kBisectLimit = 2200;

// Holds references, so the three vectors must outlive it. Indices start at 1; e(i) and e2(i)
// couple rows i - 1 and i, and a zero e2(i) makes row i the first of a new submatrix.
struct Tri {
    const Eis_Vec& d;
    const Eis_Vec& e;
    const Eis_Vec& e2;
    int32_t n;
    // Eigenvalues of rows p..q below x, plus p - 1.
    int32_t Sturm(double x, int32_t p, int32_t q) const { return STURM_COUNT(d, e, e2, n, p, q, x); }
    // The submatrix from row p: its last row and Gerschgorin interval.
    int32_t Next(int32_t p, double& xu, double& x0) const {
        xu = x0 = d(p);
        double u = 0.0;
        int32_t q = p;
        for (;; ++q) {
            // x1 is the coupling to the row above and u the one to the row below; their sum is the
            // Gerschgorin radius of row q. With d = 1, 2 and e(2) = 0.5, row 1 gives 0.5..1.5 and
            // row 2 gives 1.5..2.5, so the interval is 0.5..2.5.
            const double x1 = u;
            double v;
            if (q < n) {
                u = std::fabs(e(q + 1));
                v = e2(q + 1);
            } else {
                u = 0.0;
                v = 0.0;
            }
            xu = std::fmin(xu, d(q) - (x1 + u));
            x0 = std::fmax(x0, d(q) + (x1 + u));
            if (v == 0.0) break;
        }
        return q;
    }
};

// Marks the submatrix borders: e2(i) becomes zero when e(i) is lost in rounding beside its two
// diagonal neighbours, as 1e-17 is beside 1 and 1. The other e2 values are kept as passed and must
// already be the squares of e; e itself is not changed.
void Split(int32_t n, const Eis_Vec& d, const Eis_Vec& e, Eis_Vec& e2) {
    e2(1) = 0.0;
    for (int32_t i = 2; i <= n; ++i) {
        const double tst1 = std::fabs(d(i)) + std::fabs(d(i - 1));
        const double tst2 = tst1 + std::fabs(e(i));
        if (tst2 <= tst1) e2(i) = 0.0;
    }
}

// Bisection of the submatrix p..q (p < q) within t1, t2: the eigenvalues
// with indices m1..m2 end in upper(m1..m2).
void Bisect(const Tri& tri, int32_t p, int32_t q, double t1, double t2, double t, double xu, double x0, double eps1,
            std::vector<double>& lower, std::vector<double>& upper, int32_t& m1, int32_t& m2) {
    // The margin grows with the order of the submatrix, so that rounding in the Gerschgorin bounds
    // does not cut off an eigenvalue at the edge.
    t = t * (q - p + 1);
    const double lo = std::fmax(t1, xu - t), hi = std::fmin(t2, x0 + t);
    // Sturm adds p - 1, so m1 and m2 are positions within p..q of the whole matrix and index lower
    // and upper directly, less one for the vectors' base of 0.
    m1 = tri.Sturm(lo, p, q) + 1;
    m2 = tri.Sturm(hi, p, q);
    if (m1 > m2) return;
    for (int32_t i = m1; i <= m2; ++i) {
        upper[i - 1] = hi;
        lower[i - 1] = lo;
    }
    x0 = hi;
    // Goes from the largest value down: x0 carries over from the value just found, since value k
    // cannot lie above value k + 1.
    for (int32_t k = m2; k >= m1; --k) {
        xu = lo;
        // A lower bound found for a smaller index also bounds value k from below, so the nearest
        // one raised above lo is the best start.
        for (int32_t i = k; i >= m1; --i)
            if (lower[i - 1] > lo) {
                xu = lower[i - 1];
                break;
            }
        x0 = std::fmin(x0, upper[k - 1]);
        for (int32_t step = 0;; ++step) {
            const double x1 = (xu + x0) * 0.5;
            // Adding the width to a number of the interval's own size shows whether it still
            // counts in rounding; this ends the loop when eps1 asks for more than the format can
            // give. eps1 may be negative, hence its absolute value.
            const double tst1 = 2.0 * (std::fabs(xu) + std::fabs(x0));
            const double tst2 = tst1 + (x0 - xu);
            if (x0 - xu <= std::fabs(eps1) || tst2 == tst1 || step >= kBisectLimit) {
                upper[k - 1] = x1;
                break;
            }
            const int32_t s = tri.Sturm(x1, p, q);
            // At least k values lie below x1, so value k is among them and the upper end moves
            // down.
            if (s >= k) {
                x0 = x1;
            } else {
                xu = x1;
                // No wanted value lies below x1, so it bounds the first one. The case is apart
                // because upper[s - 1] would fall before the wanted range, and before the vector
                // when s is 0.
                if (s < m1) {
                    lower[m1 - 1] = x1;
                } else {
                    // Each count also narrows the neighbours. With k = 5 and s = 3, value 4 lies
                    // at or above x1 and value 3 below it: lower[3] and upper[2] take x1, and the
                    // later searches start from there.
                    lower[s] = x1;
                    upper[s - 1] = std::fmin(upper[s - 1], x1);
                }
            }
        }
    }
}

// The inverse-iteration step for one eigenvalue of the submatrix p..q.
struct Inverse_Iteration {
    const Tri& tri;
    int32_t p, q;
    // eps2 is the gap under which values count as close and their vectors are made orthogonal,
    // eps3 the step that replaces a zero pivot or parts equal shifts, eps4 the size to which a
    // vector is reduced between solves, uk the start value of each element.
    double norm = 0, eps2 = 0, eps3 = 0, eps4 = 0, uk = 0;
    // Next row to restart from; it is kept between calls, so repeated restarts try different rows.
    int32_t s = 0;
    // y has two elements more than the others need because y[q + 2] is written even when q = n. mu
    // holds the multipliers, u1, u2 and u3 the diagonals of the triangular factor.
    std::vector<double> y, mu, u1, u2, u3;
    Inverse_Iteration(const Tri& t, int32_t pp, int32_t qq)
        : tri(t), p(pp), q(qq), y(t.n + 3), mu(t.n + 1), u1(t.n + 1), u2(t.n + 1), u3(t.n + 1) {
        norm = std::fabs(tri.d(p));
        for (int32_t i = p + 1; i <= q; ++i) norm = std::fmax(norm, std::fabs(tri.d(i)) + std::fabs(tri.e(i)));
        eps2 = 0.001 * norm;
        eps3 = kEps * std::fabs(norm);
        const double len = q - p + 1;
        eps4 = len * eps3;
        uk = eps4 / std::sqrt(len);
        s = p;
    }
    // Makes column r of z for the shift x1; group columns are given by
    // prior(k), k = 1..group, nearest first. False when the vector failed.
    template <class Prior>
    bool Vector(double x1, int32_t group, Prior&& prior, Eis_Mat& z, int32_t r) {
        const Eis_Vec& d = tri.d;
        const Eis_Vec& e = tri.e;
        for (int32_t i = p; i <= q; ++i) y[i] = uk;
        y[q + 1] = y[q + 2] = 0.0;
        // Reads e(p + 1), so the submatrix must have at least two rows; the callers give single
        // rows a unit vector instead.
        double u = d(p) - x1, v = e(p + 1);
        for (int32_t i = p + 1; i <= q; ++i) {
            // Partial pivoting on T - x1 I: the larger of e(i) and the running pivot u is taken,
            // which bounds the multiplier by 1. With u = 0.5 and e(i) = 2 the rows change places
            // and mu is 0.25. The branch also takes u = 0, so e(i) must not be zero inside a
            // submatrix.
            if (std::fabs(e(i)) >= std::fabs(u)) {
                mu[i] = u / e(i);
                u1[i - 1] = e(i);
                u2[i - 1] = d(i) - x1;
                u3[i - 1] = i < q ? e(i + 1) : 0.0;
                u = v - mu[i] * u2[i - 1];
                v = -mu[i] * u3[i - 1];
            } else {
                mu[i] = e(i) / u;
                u1[i - 1] = u;
                u2[i - 1] = v;
                u3[i - 1] = 0.0;
                u = d(i) - x1 - mu[i] * v;
                if (i < q) v = e(i + 1);
            }
        }
        // An exact eigenvalue makes the last pivot zero; the small substitute keeps the division
        // finite and gives the large growth that is wanted.
        u1[q] = u == 0.0 ? eps3 : u;
        u2[q] = 0.0;
        u3[q] = 0.0;
        for (int32_t its = 1;; ++its) {
            // Back substitution. The first pass uses the start vector as if the elimination had
            // already been applied to it, so the forward step comes only at the end of the loop.
            for (int32_t i = q; i >= p; --i) {
                double t = y[i];
                if (i + 1 <= q) t -= u2[i] * y[i + 1];
                if (i + 2 <= q) t -= u3[i] * y[i + 2];
                y[i] = t / u1[i];
            }
            // Takes out the components along the group's vectors after each solve, since close
            // shifts would otherwise lead to nearly the same vector. The stored columns have unit
            // length, so c is the whole projection.
            for (int32_t k = 1; k <= group; ++k) {
                const int32_t j = prior(k);
                double c = 0.0;
                for (int32_t i = p; i <= q; ++i) c += y[i] * z(i, j);
                for (int32_t i = p; i <= q; ++i) y[i] -= c * z(i, j);
            }
            double g = 0.0;
            for (int32_t i = p; i <= q; ++i) g += std::fabs(y[i]);
            if (g >= 1.0) break;
            // After the fifth solve a vector that grew to 1/8 is taken: its
            // residual is at most 8 eps4, 8 (q - p + 1) eps |T|. An
            // eigenvalue a few units of the last place from the exact one
            // (the implicit QL's and the rational QR's are) leaves every
            // solve of a small block just short of 1, and 3 to 14 in a
            // hundred random matrices of orders 2 to 8 lost a vector.
            if (its == 5 && g >= Last_Solve_Growth) break;
            // Column r of z is not yet written here; what it then holds is left to the caller.
            if (its == 5) return false;
            if (g == 0.0) {
                // Nothing was left after the orthogonalisation, so the iteration starts again from
                // a single element.
                y[s] = eps4;
                ++s;
                if (s > q) s = p;
            } else {
                // Brings the sum of absolute values back to eps4, so the test against 1 measures
                // the growth of one solve alone.
                for (int32_t i = p; i <= q; ++i) y[i] *= eps4 / g;
            }
            for (int32_t i = p + 1; i <= q; ++i) {
                double w = y[i];
                // Tells whether rows were exchanged at step i. The test is exact: without an
                // exchange u1[i - 1] is a pivot strictly larger in size than e(i).
                if (u1[i - 1] == e(i)) {
                    w = y[i - 1];
                    y[i - 1] = y[i];
                }
                y[i] = w - mu[i] * y[i - 1];
            }
        }
        // PYTHAG adds up the length without squaring large elements outright, which could
        // overflow.
        double len = 0.0;
        for (int32_t i = p; i <= q; ++i) len = PYTHAG(len, y[i]);
        for (int32_t i = 1; i <= tri.n; ++i) z(i, r) = 0.0;
        for (int32_t i = p; i <= q; ++i) z(i, r) = y[i] * (1.0 / len);
        return true;
    }
};

// Merges the ascending values of one submatrix into w(1..r), each going
// after the stored values that are not greater (the earlier submatrix first
// among equal values); at most up to m values in all.
void Merge(const std::vector<double>& found, int32_t tag, int32_t m, int32_t& r, Eis_Vec& w, Eis_Ivec& ind) {
    for (double x : found) {
        if (r >= m) break;
        int32_t pos = r + 1;
        for (int32_t j = 1; j <= r; ++j)
            if (w(j) > x) {
                pos = j;
                break;
            }
        for (int32_t j = r; j >= pos; --j) {
            w(j + 1) = w(j);
            ind(j + 1) = ind(j);
        }
        w(pos) = x;
        ind(pos) = tag;
        ++r;
    }
}

}  // namespace

// Finds the values numbered m11 to m11 + m - 1 in ascending order and returns in lb and ub an
// interval that holds just these. A positive eps1 is used as given; otherwise each submatrix sets
// its own tolerance and eps1 comes back negative or zero.
void TRIDIB(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double& lb, double& ub, int32_t m11, int32_t m,
            Eis_Vec w, Eis_Ivec ind, int32_t& ierr) {
    static constexpr std::string_view R = "TRIDIB";
    if (n < 1 || m < 1) {
        ierr = 0;
        return;
    }
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, m) ||
        Short_Ivec(R, "IND", ind, m)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    Split(n, d, e, e2);
    double xu = d(1), x0 = d(1);
    for (int32_t i = 1; i <= n; ++i) {
        const double off = (i > 1 ? std::fabs(e(i)) : 0.0) + (i < n ? std::fabs(e(i + 1)) : 0.0);
        xu = std::fmin(xu, d(i) - off);
        x0 = std::fmax(x0, d(i) + off);
    }
    const double delta = n * kEps * std::fmax(std::fabs(xu), std::fabs(x0));
    double t1 = xu - delta, t2 = x0 + delta;
    // The zero matrix has the interval [0, 0), which holds none of its
    // eigenvalues: the upper end is moved just past 0.
    if (!(t2 > x0)) t2 = std::nextafter(x0, HUGE_VAL);
    xu = t1;
    x0 = t2;
    const Tri tri{d, e, e2, n};
    const int32_t m22 = m11 + m - 1;
    double v = delta;
    auto fail = [&](int32_t code) {
        ierr = code;
        lb = t1;
        ub = t2;
    };
    // Looks for a point with exactly m11 - 1 values below it; for m11 = 3 the count must be 2. If
    // values 2 and 3 coincide there is no such point, the midpoint comes to repeat itself, and the
    // search fails with 3n + 1.
    if (m11 != 1) {
        for (int32_t step = 0;; ++step) {
            const double x1 = xu + (x0 - xu) * 0.5;
            if (x1 == v || step >= kBisectLimit) return fail(3 * n + 1);
            v = x1;
            const int32_t s = tri.Sturm(x1, 1, n);
            if (s < m11 - 1) {
                xu = x1;
            } else if (s > m11 - 1) {
                x0 = x1;
            } else {
                xu = x1;
                t1 = x1;
                break;
            }
        }
    }
    // The same for the upper end, with m22 values below it. The lower end stays where the first
    // search left it, and only x0 is reset.
    if (m22 != n) {
        x0 = t2;
        for (int32_t step = 0;; ++step) {
            const double x1 = xu + (x0 - xu) * 0.5;
            if (x1 == v || step >= kBisectLimit) return fail(3 * n + 2);
            v = x1;
            const int32_t s = tri.Sturm(x1, 1, n);
            if (s < m22) {
                xu = x1;
            } else if (s > m22) {
                x0 = x1;
            } else {
                t2 = x1;
                break;
            }
        }
    }
    std::vector<double> lower(n), upper(n);
    int32_t r = 0, tag = 0;
    for (int32_t p = 1; p <= n && r < m;) {
        ++tag;
        double sxu, sx0;
        const int32_t q = tri.Next(p, sxu, sx0);
        const double t = kEps * std::fmax(std::fabs(sxu), std::fabs(sx0));
        if (eps1 <= 0.0) eps1 = -t;
        std::vector<double> found;
        if (p == q) {
            // The interval is half open, as in the Sturm counts: a value equal to t1 belongs to
            // it, one equal to t2 does not.
            if (t1 <= d(p) && d(p) < t2) found.push_back(d(p));
        } else {
            int32_t m1 = 0, m2 = -1;
            Bisect(tri, p, q, t1, t2, t, sxu, sx0, eps1, lower, upper, m1, m2);
            for (int32_t k = m1; k <= m2; ++k) found.push_back(upper[k - 1]);
        }
        Merge(found, tag, m, r, w, ind);
        p = q + 1;
    }
    lb = t1;
    ub = t2;
}

void TSTURM(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double lb, double ub, int32_t mm, int32_t& m,
            Eis_Vec w, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "TSTURM";
    if (n < 1) {
        m = 0;
        ierr = 0;
        return;
    }
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, mm) ||
        Short_Mat(R, "Z", z, n, mm)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    Split(n, d, e, e2);
    const Tri tri{d, e, e2, n};
    const int32_t sub = tri.Sturm(ub, 1, n);
    m = sub - tri.Sturm(lb, 1, n);
    // m already holds the number found, so the caller can see how much room is needed.
    if (m > mm) {
        ierr = 3 * n + 1;
        return;
    }
    ierr = 0;
    std::vector<double> lower(n), upper(n);
    int32_t r = 0;
    for (int32_t p = 1; p <= n && r < m;) {
        double sxu, sx0;
        const int32_t q = tri.Next(p, sxu, sx0);
        const double t = kEps * std::fmax(std::fabs(sxu), std::fabs(sx0));
        if (eps1 <= 0.0) eps1 = -t;
        if (p == q) {
            if (lb <= d(p) && d(p) < ub) {
                ++r;
                w(r) = d(p);
                for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
                z(p, r) = 1.0;
            }
        } else {
            int32_t m1 = 0, m2 = -1;
            Bisect(tri, p, q, lb, ub, t, sxu, sx0, eps1, lower, upper, m1, m2);
            if (m1 <= m2) {
                Inverse_Iteration it(tri, p, q);
                int32_t group = 0;
                double x0 = 0.0;
                for (int32_t k = m1; k <= m2; ++k) {
                    ++r;
                    // w keeps the value as found; only the shift x1 may be moved below.
                    w(r) = upper[k - 1];
                    double x1 = w(r);
                    if (k != m1) {
                        // Compares with the shift last used, not with the stored value. For a norm
                        // of 1, two values of 0.5 form a group, and the second is shifted to about
                        // 0.5 + 2.2e-16 so that it does not repeat the first factorisation.
                        group = x1 - x0 >= it.eps2 ? 0 : group + 1;
                        if (x1 <= x0) x1 = x0 + it.eps3;
                    }
                    const int32_t rr = r;
                    // The group lies in adjacent columns, since each submatrix fills its own run;
                    // here the oldest comes first. For r = 5 and group = 2 these are columns 3 and
                    // 4.
                    if (!it.Vector(x1, group, [&](int32_t kk) { return rr - group + kk - 1; }, z, r)) {
                        ierr = 4 * n + r;
                        return;
                    }
                    x0 = x1;
                }
            }
        }
        p = q + 1;
    }
}

void TRIDIAGONAL_BISECTION(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double lb, double ub,
                           int32_t mm, int32_t& m, Eis_Vec w, Eis_Ivec ind, int32_t& ierr) {
    static constexpr std::string_view R = "TRIDIAGONAL_BISECTION";
    if (n < 1) {
        m = 0;
        ierr = 0;
        return;
    }
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, mm) ||
        Short_Ivec(R, "IND", ind, mm)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    Split(n, d, e, e2);
    const Tri tri{d, e, e2, n};
    // Difference of two counts, hence the values in lb <= x < ub.
    m = tri.Sturm(ub, 1, n) - tri.Sturm(lb, 1, n);
    if (m > mm) {
        ierr = 3 * n + 1;
        return;
    }
    ierr = 0;
    // An empty or reversed interval counts no eigenvalue (not a negative
    // number of them).
    if (m < 0) m = 0;
    std::vector<double> lower(n), upper(n);
    int32_t r = 0, tag = 0;
    for (int32_t p = 1; p <= n && r < m;) {
        ++tag;
        double sxu, sx0;
        const int32_t q = tri.Next(p, sxu, sx0);
        const double t = kEps * std::fmax(std::fabs(sxu), std::fabs(sx0));
        if (eps1 <= 0.0) eps1 = -t;
        std::vector<double> found;
        if (p == q) {
            if (lb <= d(p) && d(p) < ub) found.push_back(d(p));
        } else {
            int32_t m1 = 0, m2 = -1;
            Bisect(tri, p, q, lb, ub, t, sxu, sx0, eps1, lower, upper, m1, m2);
            for (int32_t k = m1; k <= m2; ++k) found.push_back(upper[k - 1]);
        }
        // Sorts across submatrices, so w ascends over the whole matrix and ind is needed to tell
        // where a value came from.
        Merge(found, tag, m, r, w, ind);
        p = q + 1;
    }
}

void TINVIT(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t m, Eis_Vec w, Eis_Ivec ind, Eis_Mat z,
            int32_t& ierr) {
    static constexpr std::string_view R = "TINVIT";
    ierr = 0;
    if (m <= 0 || n < 1) return;
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, m) ||
        Short_Ivec(R, "IND", ind, m) || Short_Mat(R, "Z", z, n, m)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // e2(1) couples nothing and carries the order of w instead: 0 gives 1 for ascending values, 2
    // gives -1 for descending ones.
    const double order = 1.0 - e2(1);
    const Tri tri{d, e, e2, n};
    int32_t tag = 0;
    for (int32_t p = 1; p <= n;) {
        int32_t q = p;
        while (q < n && e2(q + 1) != 0.0) ++q;
        ++tag;
        bool started = false;
        double x0 = 0.0;
        int32_t group = 0;
        // Built at the first value that belongs to the submatrix, so one without values costs no
        // set-up; at most one element is held.
        std::vector<Inverse_Iteration> it;
        for (int32_t r = 1; r <= m; ++r) {
            if (ind(r) != tag) continue;
            double x1 = w(r);
            if (!started) {
                if (p == q) {
                    for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
                    z(p, r) = 1.0;
                    x0 = x1;
                    continue;
                }
                it.emplace_back(tri, p, q);
                started = true;
                group = 0;
            } else {
                if (std::fabs(x1 - x0) >= it[0].eps2) {
                    group = 0;
                } else {
                    ++group;
                    // Moves the shift past the last one in the direction of the order: up by eps3
                    // when ascending, down when descending.
                    if (order * (x1 - x0) <= 0.0) x1 = x0 + order * it[0].eps3;
                }
            }
            // The group's earlier vectors: columns of this submatrix, walking
            // back from r - 1, nearest first.
            auto prior = [&](int32_t k) {
                // Columns of different submatrices may be mixed in w, so the tags are followed.
                // The walk ends before column 1 is passed because group counts earlier columns of
                // this tag.
                int32_t j = r, seen = 0;
                while (seen < k) {
                    --j;
                    if (ind(j) == tag) ++seen;
                }
                return j;
            };
            if (!it[0].Vector(x1, group, prior, z, r)) {
                // The work goes on after a failure, so ierr names the last column that failed. The
                // zeroed column adds nothing when later vectors of the group are made orthogonal
                // to it.
                ierr = -r;
                for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
            }
            x0 = x1;
        }
        p = q + 1;
    }
}

}  // namespace vtlo_legacy
