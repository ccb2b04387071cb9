// QL iterations for symmetric tridiagonal matrices: TQL2 (values and
// vectors, explicit shifts and Givens rotations) and TQLRAT (values only,
// the rational square-root-free variant).
#include <cmath>
#include <utility>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {
// +|r| when p is not negative (-0 included), -|r| when p < 0.
inline double Sign(double r, double p) { return p < 0.0 ? -std::fabs(r) : std::fabs(r); }
}  // namespace

namespace eispack_detail {

void Sort_Values_Vectors(int32_t n, Eis_Vec& d, Eis_Mat& z) {
    for (int32_t i = 1; i < n; ++i) {
        int32_t k = i;
        double p = d(i);
        for (int32_t jj = i + 1; jj <= n; ++jj) {
            if (d(jj) < p) {
                k = jj;
                p = d(jj);
            }
        }
        if (k != i) {
            d(k) = d(i);
            d(i) = p;
            for (int32_t jj = 1; jj <= n; ++jj) std::swap(z(jj, i), z(jj, k));
        }
    }
}

}  // namespace eispack_detail

void TQL2(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "TQL2";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Mat(R, "Z", z, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n <= 1) return;
    const int32_t limit = Ql_Iteration_Limit;
    for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;
    double f = 0.0, tst1 = 0.0;
    for (int32_t l = 1; l <= n; ++l) {
        int32_t j = 0;
        const double h0 = std::fabs(d(l)) + std::fabs(e(l));
        if (tst1 < h0) tst1 = h0;
        // The split search stops at n whatever e(n) holds.
        int32_t m = l;
        for (; m < n; ++m) {
            const double tst2 = tst1 + std::fabs(e(m));
            if (tst2 == tst1) break;
        }
        if (m != l) {
            for (;;) {
                if (j == limit) {
                    ierr = l;
                    return;
                }
                ++j;
                const int32_t l1 = l + 1, l2 = l1 + 1;
                double g = d(l);
                double p = (d(l1) - g) / (2.0 * e(l));
                double r = Hyp(p, 1.0);
                d(l) = e(l) / (p + Sign(r, p));
                d(l1) = e(l) * (p + Sign(r, p));
                const double dl1 = d(l1);
                double h = g - d(l);
                for (int32_t i = l2; i <= n; ++i) d(i) -= h;
                f += h;
                // QL sweep.
                p = d(m);
                double c = 1.0, c2 = 1.0, c3 = 1.0, s = 0.0, s2 = 0.0;
                const double el1 = e(l1);
                for (int32_t i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e(i);
                    h = c * p;
                    r = Hyp(p, e(i));
                    e(i + 1) = s * r;
                    s = e(i) / r;
                    c = p / r;
                    p = c * d(i) - s * g;
                    d(i + 1) = h + s * (c * g + s * d(i));
                    for (int32_t k = 1; k <= n; ++k) {
                        h = z(k, i + 1);
                        z(k, i + 1) = s * z(k, i) + c * h;
                        z(k, i) = c * z(k, i) - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e(l) / dl1;
                e(l) = s * p;
                d(l) = c * p;
                const double tst2 = tst1 + std::fabs(e(l));
                if (!(tst2 > tst1)) break;
            }
        }
        d(l) += f;
    }
    Sort_Values_Vectors(n, d, z);
}

void TQLRAT(int32_t n, Eis_Vec d, Eis_Vec e2, int32_t& ierr) {
    static constexpr std::string_view R = "TQLRAT";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E2", e2, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n <= 1) return;
    constexpr double eps = 2.220446049250313e-16;
    for (int32_t i = 2; i <= n; ++i) e2(i - 1) = e2(i);
    e2(n) = 0.0;
    double f = 0.0, t = 0.0;
    // b and c start at 0: a NaN bound fails the test below and would
    // leave them unset.
    double b = 0.0, c = 0.0;
    for (int32_t l = 1; l <= n; ++l) {
        int32_t j = 0;
        double h = std::fabs(d(l)) + std::sqrt(e2(l));
        if (t <= h) {
            t = h;
            b = eps * t;
            c = b * b;
        }
        int32_t m = l;
        for (; m < n; ++m)
            if (e2(m) <= c) break;
        if (m != l) {
            for (;;) {
                if (j == Ql_Iteration_Limit) {
                    ierr = l;
                    return;
                }
                ++j;
                const int32_t l1 = l + 1;
                double s = std::sqrt(e2(l));
                double g = d(l);
                double p = (d(l1) - g) / (2.0 * s);
                double r = Hyp(p, 1.0);
                d(l) = s / (p + Sign(r, p));
                h = g - d(l);
                for (int32_t i = l1; i <= n; ++i) d(i) -= h;
                f += h;
                // Rational QL sweep.
                g = d(m);
                if (g == 0.0) g = b;
                h = g;
                s = 0.0;
                for (int32_t i = m - 1; i >= l; --i) {
                    p = g * h;
                    r = p + e2(i);
                    e2(i + 1) = s * r;
                    s = e2(i) / r;
                    d(i + 1) = h + s * (h + d(i));
                    g = d(i) - e2(i) / g;
                    if (g == 0.0) g = b;
                    // g p is of the order of the cube of the matrix's
                    // elements: beyond about 1e100 it overflowed (ierr, NaN)
                    // and below 1e-100 it underflowed to a zero h that ended
                    // the sweep as converged (eigenvalues off by their own
                    // size, ierr 0). Where it leaves the normal numbers, p / r
                    // is formed first; elsewhere the product as before.
                    const double gp = g * p;
                    h = std::isnormal(gp) || p == 0.0 ? gp / r : g * (p / r);
                }
                e2(l) = s * g;
                d(l) = h;
                if (h == 0.0) break;
                if (std::fabs(e2(l)) <= std::fabs(c / h)) break;
                e2(l) = h * e2(l);
                if (e2(l) == 0.0) break;
            }
        }
        // Insert the converged value in order, after any equal ones.
        const double p = d(l) + f;
        int32_t i = l;
        for (; i >= 2; --i) {
            if (!(p < d(i - 1))) break;
            d(i) = d(i - 1);
        }
        d(i) = p;
    }
}

}  // namespace vtlo_legacy
