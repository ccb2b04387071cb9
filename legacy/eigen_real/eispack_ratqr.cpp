// Rational QR with Newton corrections: the m smallest (or largest)
// eigenvalues of a symmetric tridiagonal matrix with error bounds and
// submatrix numbers.
#include <cmath>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/eispack_real_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace eispack_detail {
// Newton transformations per eigenvalue before the iteration counts as
// ended irregularly. Far beyond what any input needs (the iterates of one
// eigenvalue increase strictly); tests lower it to reach the 5n + k return.
int32_t Ratqr_Newton_Limit = 100000;
}  // namespace eispack_detail

namespace eispack_testing {
void Set_Ratqr_Newton_Limit(int32_t limit) { eispack_detail::Ratqr_Newton_Limit = limit; }
void Reset_Ratqr_Newton_Limit() { eispack_detail::Ratqr_Newton_Limit = 100000; }
}  // namespace eispack_testing

void RATQR(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t m, Eis_Vec w, Eis_Ivec ind, Eis_Vec bd,
           bool type, int32_t idef, int32_t& ierr) {
    static constexpr std::string_view R = "RATQR";
    if (n < 1 || m < 1) {
        ierr = 0;
        return;
    }
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, n) ||
        Short_Ivec(R, "IND", ind, n) || Short_Vec(R, "BD", bd, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (m > n) {
        Out_Of_Range(R, "M");
        ierr = Eispack_Argument_Error;
        return;
    }
    constexpr double eps = 2.220446049250313e-16, eps_sq = 4.930380657631324e-32;
    ierr = 0;
    int32_t jdef = idef;
    for (int32_t i = 1; i <= n; ++i) w(i) = d(i);
    if (!type) {
        for (int32_t i = 1; i <= n; ++i) w(i) = -w(i);
        jdef = -jdef;
    }
    double err = 0.0, s = 0.0, tot = w(1), q = 0.0;
    // The squared off-diagonal elements set to zero below are those under
    // eps^2, or under (eps |T|)^2 when |T| (the largest |d(i)| + |e(i)| +
    // |e(i+1)|) is below 1: eps^2 itself took every element of a matrix of
    // size 1e-17 or less for zero, and gave its diagonal as the eigenvalues
    // (ierr 0).
    double tnorm = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        tnorm = std::fmax(tnorm, std::fabs(d(i)) + (i > 1 ? std::fabs(e(i)) : 0.0) +
                                     (i < n ? std::fabs(e(i + 1)) : 0.0));
    const double negligible = tnorm < 1.0 ? (eps * tnorm) * (eps * tnorm) : eps_sq;
    int32_t j = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const double p = q;
        if (i == 1 || p <= eps * (std::fabs(d(i)) + std::fabs(d(i - 1)))) e2(i) = 0.0;
        bd(i) = e2(i);
        if (e2(i) == 0.0) ++j;
        ind(i) = j;
        q = i < n ? std::fabs(e(i + 1)) : 0.0;
        const double bound = w(i) - p - q;
        if (bound < tot) tot = bound;
    }
    if (jdef == 1 && tot < 0.0) {
        tot = 0.0;
    } else {
        for (int32_t i = 1; i <= n; ++i) w(i) -= tot;
    }
    for (int32_t k = 1; k <= m; ++k) {
        int32_t i = n;
        double delta = 0.0, f = 0.0, qp = 0.0;
        for (int32_t newton = 1;; ++newton) {
            tot += s;
            delta = w(n) - s;
            i = n;
            if (eps1 < eps * std::fabs(tot)) eps1 = eps * std::fabs(tot);
            bool converged = false;
            if (delta <= eps1) {
                if (delta < -eps1) {
                    ierr = 6 * n + 1;
                    return;
                }
                converged = true;
            }
            if (!converged) {
                if (k < n)
                    for (int32_t jj = k + 1; jj <= n; ++jj)
                        if (bd(jj) <= negligible) bd(jj) = 0.0;
                f = bd(n) / delta;
                qp = delta + f;
                double p = 1.0;
                if (k < n)
                    for (i = n - 1; i >= k; --i) {
                        const double qq = w(i) - s - f;
                        const double r = qq / qp;
                        p = p * r + 1.0;
                        const double ep = f * r;
                        w(i + 1) = qp + ep;
                        delta = qq - ep;
                        if (delta <= eps1) {
                            if (delta < -eps1) {
                                ierr = 6 * n + 1;
                                return;
                            }
                            converged = true;
                            break;
                        }
                        f = bd(i) / qq;
                        qp = delta + f;
                        bd(i + 1) = qp * ep;
                    }
                if (!converged) {
                    w(k) = qp;
                    s = qp / p;
                    if (tot + s > tot && newton < Ratqr_Newton_Limit) continue;
                    // Irregular end: the smallest diagonal element is taken.
                    ierr = 5 * n + k;
                    s = 0.0;
                    delta = qp;
                    for (int32_t jj = k; jj <= n; ++jj)
                        if (w(jj) <= delta) {
                            i = jj;
                            delta = w(jj);
                        }
                }
            }
            break;
        }
        if (i < n) bd(i + 1) = bd(i) * f / qp;
        const int32_t ii = ind(i);
        for (int32_t jj = i - 1; jj >= k; --jj) {
            w(jj + 1) = w(jj) - s;
            bd(jj + 1) = bd(jj);
            ind(jj + 1) = ind(jj);
        }
        w(k) = tot;
        err += std::fabs(delta);
        bd(k) = err;
        ind(k) = ii;
    }
    if (!type) {
        e2(1) = 2.0;
        for (int32_t i = 1; i <= n; ++i) w(i) = -w(i);
    }
}

}  // namespace vtlo_legacy
