// Kernels of the least-squares package, written once over the real type T:
// the pivoted Householder QR factorisation, the damped least-squares solve,
// the Levenberg-Marquardt parameter search and the minimiser itself.
//
// The package's interface (vtlo_optimization_lsq.h) is the float form. The
// double form exists so that the tests can follow a double-precision MINPACK
// driver step for step; nothing else uses it.
//
// The machine constants follow T: epsmch is the spacing of T just above 1.0
// and dwarf the smallest positive normal T. Every norm is the plain square
// root of the sum of squares in T, without scaling against overflow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo::lsq_detail {

// The convergence text of a driver for the termination code info: LM_DIF's
// (regularised false, first_value the start cost) or LM_DIFV's (first_value
// lambda). converged is set from the code; blank for 0 and negative codes.
std::string Convergence_Text(int info, bool regularised, float first_value, float tol, int32_t maxfun,
                             bool& converged);

template <class T>
T Enorm(Vec_View<const T> v) {
    T s = T(0);
    for (int i = 1; i <= v.size(); ++i) s += v(i) * v(i);
    return std::sqrt(s);
}

template <class T>
T Enorm_Ptr(const T* p, int n, std::ptrdiff_t stride) {
    T s = T(0);
    for (int i = 0; i < n; ++i) {
        const T v = p[i * stride];
        s += v * v;
    }
    return std::sqrt(s);
}

// Columns of a factorisation taken together by the sums below.
inline constexpr int Qr_Block = 4;

// out[b] = the sum over i = 0 .. len - 1 of x[i] y[b][i] (x = nullptr: of
// y[b][i] y[b][i]) for the nb (1 .. Qr_Block) columns y[b] of stride s.
// Each sum is taken from 0 in the order of i, as one taken alone; four of
// them at once, in registers, so that their additions overlap (a column
// short of four repeats the last, its sum not kept).
template <class T>
void Column_Sums(int nb, const T* x, const T* const* y, int len, std::ptrdiff_t s, T* out) {
    static_assert(Qr_Block == 4);
    const T* y0 = y[0];
    const T* y1 = y[nb > 1 ? 1 : 0];
    const T* y2 = y[nb > 2 ? 2 : 0];
    const T* y3 = y[nb > 3 ? 3 : 0];
    T a0 = T(0), a1 = T(0), a2 = T(0), a3 = T(0);
    if (x == nullptr) {
        for (int i = 0; i < len; ++i) {
            const std::ptrdiff_t k = i * s;
            const T v0 = y0[k], v1 = y1[k], v2 = y2[k], v3 = y3[k];
            a0 += v0 * v0;
            a1 += v1 * v1;
            a2 += v2 * v2;
            a3 += v3 * v3;
        }
    } else if (s == 1) {
        for (int i = 0; i < len; ++i) {
            const T v = x[i];
            a0 += v * y0[i];
            a1 += v * y1[i];
            a2 += v * y2[i];
            a3 += v * y3[i];
        }
    } else {
        for (int i = 0; i < len; ++i) {
            const std::ptrdiff_t k = i * s;
            const T v = x[k];
            a0 += v * y0[k];
            a1 += v * y1[k];
            a2 += v * y2[k];
            a3 += v * y3[k];
        }
    }
    out[0] = a0;
    if (nb > 1) out[1] = a1;
    if (nb > 2) out[2] = a2;
    if (nb > 3) out[3] = a3;
}

// A P = Q R by Householder reflections, with optional column pivoting.
template <class T>
void QR_Factorize(int m, int n, Mat_View<T> a, bool pivot, Vec_View<int32_t> ipvt, Vec_View<T> rdiag,
                  Vec_View<T> acnorm) {
    if (n < 1) return;
    const T epsmch = std::numeric_limits<T>::epsilon();
    const T p05 = T(0.05);
    const T one = T(1);
    const std::ptrdiff_t rs = a.row_stride();
    auto col = [&](int j, int i) { return &a(i, j); };  // pointer to a(i, j)
    std::vector<T> wa(static_cast<std::size_t>(n));
    T* ptrs[Qr_Block];
    T sums[Qr_Block];
    for (int j0 = 1; j0 <= n; j0 += Qr_Block) {
        const int nb = std::min(Qr_Block, n - j0 + 1);
        for (int b = 0; b < nb; ++b) ptrs[b] = m >= 1 ? col(j0 + b, 1) : nullptr;
        if (m >= 1) Column_Sums<T>(nb, nullptr, ptrs, m, rs, sums);
        for (int b = 0; b < nb; ++b) {
            const int j = j0 + b;
            acnorm(j) = m >= 1 ? std::sqrt(sums[b]) : T(0);
            rdiag(j) = acnorm(j);
            wa[j - 1] = rdiag(j);
            if (pivot) ipvt(j) = j;
        }
    }
    if (m < 1) return;
    const int minmn = std::min(m, n);
    for (int j = 1; j <= minmn; ++j) {
        if (pivot) {
            int kmax = j;
            for (int k = j + 1; k <= n; ++k)
                if (rdiag(k) > rdiag(kmax)) kmax = k;
            if (kmax != j) {
                for (int i = 1; i <= m; ++i) std::swap(a(i, j), a(i, kmax));
                rdiag(kmax) = rdiag(j);
                wa[kmax - 1] = wa[j - 1];
                std::swap(ipvt(j), ipvt(kmax));
            }
        }
        T* aj = col(j, j);
        const int len = m - j + 1;
        T ajnorm = Enorm_Ptr<T>(aj, len, rs);
        if (ajnorm != T(0)) {
            if (aj[0] < T(0)) ajnorm = -ajnorm;
            if (rs == 1) {
#ifdef _OPENMP
#pragma omp simd
#endif
                for (int i = 0; i < len; ++i) aj[i] = aj[i] / ajnorm;
            } else {
                for (int i = 0; i < len; ++i) aj[i * rs] = aj[i * rs] / ajnorm;
            }
            aj[0] = aj[0] + one;
            // the products of the later columns with column j, a block of
            // them at a time, then each column's update in turn (a column's
            // update reads only that column and column j)
            for (int k0 = j + 1; k0 <= n; k0 += Qr_Block) {
                const int nb = std::min(Qr_Block, n - k0 + 1);
                for (int b = 0; b < nb; ++b) ptrs[b] = col(k0 + b, j);
                Column_Sums<T>(nb, aj, ptrs, len, rs, sums);
                for (int b = 0; b < nb; ++b) {
                    const int k = k0 + b;
                    T* ak = ptrs[b];
                    const T temp = sums[b] / aj[0];
                    if (rs == 1) {
#ifdef _OPENMP
#pragma omp simd
#endif
                        for (int i = 0; i < len; ++i) ak[i] = ak[i] - temp * aj[i];
                    } else {
                        for (int i = 0; i < len; ++i) ak[i * rs] = ak[i * rs] - temp * aj[i * rs];
                    }
                    if (!pivot || rdiag(k) == T(0)) continue;
                    const T t = ak[0] / rdiag(k);
                    rdiag(k) = rdiag(k) * std::sqrt(std::max(T(0), one - t * t));
                    const T q = rdiag(k) / wa[k - 1];
                    if (p05 * (q * q) <= epsmch) {
                        rdiag(k) = Enorm_Ptr<T>(ak + rs, len - 1, rs);
                        wa[k - 1] = rdiag(k);
                    }
                }
            }
        }
        rdiag(j) = -ajnorm;
    }
}

// Least-squares solution of A x = b, D x = 0 from the QR factors of A.
template <class T>
void QR_Solve(int n, Mat_View<T> r, Vec_View<const int32_t> ipvt, Vec_View<const T> diag, Vec_View<const T> qtb,
              Vec_View<T> x, Vec_View<T> sdiag) {
    if (n < 1) return;
    const T p5 = T(0.5), p25 = T(0.25);
    std::vector<T> wa(static_cast<std::size_t>(n));
    for (int j = 1; j <= n; ++j) {
        for (int i = j; i <= n; ++i) r(i, j) = r(j, i);
        x(j) = r(j, j);
        wa[j - 1] = qtb(j);
    }
    for (int j = 1; j <= n; ++j) {
        const int l = ipvt(j);
        if (diag(l) != T(0)) {
            for (int k = j; k <= n; ++k) sdiag(k) = T(0);
            sdiag(j) = diag(l);
            T qtbpj = T(0);
            for (int k = j; k <= n; ++k) {
                if (sdiag(k) == T(0)) continue;
                T sn, cs;
                if (std::fabs(r(k, k)) >= std::fabs(sdiag(k))) {
                    const T tn = sdiag(k) / r(k, k);
                    cs = p5 / std::sqrt(p25 + p25 * (tn * tn));
                    sn = cs * tn;
                } else {
                    const T ct = r(k, k) / sdiag(k);
                    sn = p5 / std::sqrt(p25 + p25 * (ct * ct));
                    cs = sn * ct;
                }
                r(k, k) = cs * r(k, k) + sn * sdiag(k);
                const T temp = cs * wa[k - 1] + sn * qtbpj;
                qtbpj = -sn * wa[k - 1] + cs * qtbpj;
                wa[k - 1] = temp;
                for (int i = k + 1; i <= n; ++i) {
                    const T t2 = cs * r(i, k) + sn * sdiag(i);
                    sdiag(i) = -sn * r(i, k) + cs * sdiag(i);
                    r(i, k) = t2;
                }
            }
        }
        sdiag(j) = r(j, j);
        r(j, j) = x(j);
    }
    int nsing = n;
    for (int j = 1; j <= n; ++j) {
        if (sdiag(j) == T(0) && nsing == n) nsing = j - 1;
        if (nsing < n) wa[j - 1] = T(0);
    }
    for (int j = nsing; j >= 1; --j) {
        T sum = T(0);
        for (int i = j + 1; i <= nsing; ++i) sum += r(i, j) * wa[i - 1];
        wa[j - 1] = (wa[j - 1] - sum) / sdiag(j);
    }
    for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa[j - 1];
}

// The Levenberg-Marquardt parameter for the trust-region radius delta.
// nsolve (optional) receives the number of damped solves made.
template <class T>
void LM_Parameter(int n, Mat_View<T> r, Vec_View<const int32_t> ipvt, Vec_View<const T> diag, Vec_View<const T> qtb,
                  T delta, T& par, Vec_View<T> x, Vec_View<T> sdiag, int* nsolve = nullptr) {
    if (nsolve) *nsolve = 0;
    if (n < 1) return;
    const T dwarf = std::numeric_limits<T>::min();
    const T p1 = T(0.1), p001 = T(0.001);
    std::vector<T> w1(static_cast<std::size_t>(n)), w2(static_cast<std::size_t>(n));
    Vec_View<T> wa1(w1), wa2(w2);
    int nsing = n;
    for (int j = 1; j <= n; ++j) {
        wa1(j) = qtb(j);
        if (r(j, j) == T(0) && nsing == n) nsing = j - 1;
        if (nsing < n) wa1(j) = T(0);
    }
    for (int j = nsing; j >= 1; --j) {
        wa1(j) = wa1(j) / r(j, j);
        const T temp = wa1(j);
        for (int i = 1; i <= j - 1; ++i) wa1(i) = wa1(i) - r(i, j) * temp;
    }
    for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa1(j);
    for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
    T dxnorm = Enorm<T>(wa2);
    T fp = dxnorm - delta;
    if (fp <= p1 * delta) {
        par = T(0);
        return;
    }
    T parl = T(0);
    if (nsing >= n) {
        for (int j = 1; j <= n; ++j) {
            const int l = ipvt(j);
            wa1(j) = diag(l) * (wa2(l) / dxnorm);
        }
        for (int j = 1; j <= n; ++j) {
            T sum = T(0);
            for (int i = 1; i <= j - 1; ++i) sum += r(i, j) * wa1(i);
            wa1(j) = (wa1(j) - sum) / r(j, j);
        }
        const T temp = Enorm<T>(wa1);
        parl = ((fp / delta) / temp) / temp;
    }
    for (int j = 1; j <= n; ++j) {
        T sum = T(0);
        for (int i = 1; i <= j; ++i) sum += r(i, j) * qtb(i);
        wa1(j) = sum / diag(ipvt(j));
    }
    const T gnorm = Enorm<T>(wa1);
    T paru = gnorm / delta;
    if (paru == T(0)) paru = dwarf / std::min(delta, p1);
    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == T(0)) par = gnorm / dxnorm;
    for (int iter = 1;; ++iter) {
        if (par == T(0)) par = std::max(dwarf, p001 * paru);
        const T sp = std::sqrt(par);
        for (int j = 1; j <= n; ++j) wa1(j) = sp * diag(j);
        QR_Solve<T>(n, r, ipvt, wa1, qtb, x, sdiag);
        if (nsolve) *nsolve = iter;
        for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
        dxnorm = Enorm<T>(wa2);
        const T temp = fp;
        fp = dxnorm - delta;
        if (std::fabs(fp) <= p1 * delta || (parl == T(0) && fp <= temp && temp < T(0)) || iter == 10) return;
        for (int j = 1; j <= n; ++j) {
            const int l = ipvt(j);
            wa1(j) = diag(l) * (wa2(l) / dxnorm);
        }
        for (int j = 1; j <= n; ++j) {
            wa1(j) = wa1(j) / sdiag(j);
            const T t = wa1(j);
            for (int i = j + 1; i <= n; ++i) wa1(i) = wa1(i) - r(i, j) * t;
        }
        const T tn = Enorm<T>(wa1);
        const T parc = ((fp / delta) / tn) / tn;
        if (fp > T(0)) parl = std::max(parl, par);
        if (fp < T(0)) paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

// The minimiser. model(m, n, Vec_View<const T> x, Vec_View<T> fvec, int& iflag).
// nfactor (optional) receives the number of QR factorisations made, so a
// caller can tell whether fjac and ipvt hold one. columns (optional, a
// callable as LM_Columns of vtlo_optimization_lsq.h describes it, over T)
// gives the Jacobian's columns at once in place of the model's calls with
// iflag 2, the same numbers.
template <class T, class Model, class Columns = std::nullptr_t>
void LM_Core(Model&& model, int m, int n, Vec_View<T> x, Vec_View<T> fvec, T ftol, T xtol, T gtol, int maxfev,
             T epsfcn, int mode, T factor, int nprint, int& info, int& nfev, Mat_View<T> fjac, Vec_View<int32_t> ipvt,
             int* nfactor = nullptr, const Columns* columns = nullptr) {
    const T epsmch = std::numeric_limits<T>::epsilon();
    const T p1 = T(0.1), p5 = T(0.5), p25 = T(0.25), p75 = T(0.75), p0001 = T(1.0e-4), one = T(1);
    info = 0;
    nfev = 0;
    if (nfactor) *nfactor = 0;
    int iflag = 0;
    auto call = [&](Vec_View<T> at, Vec_View<T> out, int flag) {
        iflag = flag;
        model(m, n, Vec_View<const T>(at), out, iflag);
    };
    // Improper input; mode 2 (caller-given scaling) has no scaling vector here.
    const bool improper = n <= 0 || m < n || !(ftol >= T(0)) || !(xtol >= T(0)) || !(gtol >= T(0)) || maxfev <= 0 ||
                          !(factor > T(0)) || mode == 2 || x.size() < n || fvec.size() < m || fjac.rows() < m ||
                          fjac.cols() < n || ipvt.size() < n;
    std::vector<T> diag_s, qtf_s, w1, w2, w3, w4, wt;
    if (!improper) {
        const std::size_t nn = static_cast<std::size_t>(n), mm = static_cast<std::size_t>(m);
        diag_s.assign(nn, T(0));
        qtf_s.assign(nn, T(0));
        w1.assign(nn, T(0));
        w2.assign(nn, T(0));
        w3.assign(nn, T(0));
        w4.assign(mm, T(0));
        wt.assign(mm, T(0));
    }
    Vec_View<T> diag(diag_s), qtf(qtf_s), wa1(w1), wa2(w2), wa3(w3), wa4(w4), tmp(wt);
    const bool sizes_ok = x.size() >= std::max(n, 0) && fvec.size() >= std::max(m, 0);
    auto terminate = [&]() {
        if (iflag < 0) info = iflag;
        iflag = 0;
        if (nprint > 0 && sizes_ok) call(x, fvec, 0);
    };
    if (improper) {
        terminate();
        return;
    }
    x = x.slice(1, n);
    fvec = fvec.slice(1, m);
    call(x, fvec, 1);
    nfev = 1;
    if (iflag < 0) return terminate();
    T fnorm = Enorm<T>(fvec);
    T par = T(0), delta = T(0), xnorm = T(0);
    int iter = 1;
    const T eps = std::sqrt(std::max(epsfcn, epsmch));
    for (;;) {
        // Forward-difference Jacobian: column j = (f(x + h e(j)) - f(x)) / h.
        iflag = 2;
        // t: the residuals at x + h e(j), of stride ts
        auto difference = [&](int j, const T* t, std::ptrdiff_t ts, T h) {
            if (fjac.row_stride() == 1 && fvec.stride() == 1 && ts == 1) {
                T* col = &fjac(1, j);
                const T* f = &fvec(1);
#ifdef _OPENMP
#pragma omp simd
#endif
                for (int i = 0; i < m; ++i) col[i] = (t[i] - f[i]) / h;
            } else {
                for (int i = 1; i <= m; ++i) fjac(i, j) = (t[(i - 1) * ts] - fvec(i)) / h;
            }
        };
        bool at_once = false;
        if constexpr (!std::is_same_v<Columns, std::nullptr_t>) at_once = columns && *columns;
        if (at_once) {
            if constexpr (!std::is_same_v<Columns, std::nullptr_t>) {
                // the model's residuals at every x + h e(j) into column j,
                // then the differences of the columns it gave
                std::vector<T> hs(static_cast<std::size_t>(n));
                for (int j = 1; j <= n; ++j) {
                    T h = eps * std::fabs(x(j));
                    if (h == T(0)) h = eps;
                    hs[static_cast<std::size_t>(j - 1)] = h;
                }
                const int done = (*columns)(m, n, Vec_View<const T>(x), Vec_View<const T>(hs), fjac, iflag);
                for (int j = 1; j <= std::min(done, n); ++j)
                    difference(j, &fjac(1, j), fjac.row_stride(), hs[static_cast<std::size_t>(j - 1)]);
            }
        } else {
            for (int j = 1; j <= n; ++j) {
                const T temp = x(j);
                T h = eps * std::fabs(temp);
                if (h == T(0)) h = eps;
                x(j) = temp + h;
                call(x, tmp, 2);
                x(j) = temp;
                if (iflag < 0) break;
                difference(j, &tmp(1), 1, h);
            }
        }
        nfev += n;
        if (iflag < 0) return terminate();
        if (nprint > 0 && (iter - 1) % nprint == 0) {
            call(x, fvec, 0);
            if (iflag < 0) return terminate();
        }
        QR_Factorize<T>(m, n, fjac, true, ipvt, wa1, wa2);
        if (nfactor) ++*nfactor;
        if (iter == 1) {
            for (int j = 1; j <= n; ++j) diag(j) = wa2(j) == T(0) ? one : wa2(j);
            for (int j = 1; j <= n; ++j) wa3(j) = diag(j) * x(j);
            xnorm = Enorm<T>(wa3);
            delta = factor * xnorm;
            if (delta == T(0)) delta = factor;
        }
        for (int i = 1; i <= m; ++i) wa4(i) = fvec(i);
        for (int j = 1; j <= n; ++j) {
            if (fjac(j, j) != T(0)) {
                T sum = T(0);
                for (int i = j; i <= m; ++i) sum += fjac(i, j) * wa4(i);
                const T temp = -sum / fjac(j, j);
                if (fjac.row_stride() == 1) {
                    const T* col = &fjac(j, j);
                    T* w = &wa4(j);
#ifdef _OPENMP
#pragma omp simd
#endif
                    for (int i = 0; i <= m - j; ++i) w[i] = w[i] + col[i] * temp;
                } else {
                    for (int i = j; i <= m; ++i) wa4(i) = wa4(i) + fjac(i, j) * temp;
                }
            }
            fjac(j, j) = wa1(j);
            qtf(j) = wa4(j);
        }
        T gnorm = T(0);
        if (fnorm != T(0)) {
            for (int j = 1; j <= n; ++j) {
                const int l = ipvt(j);
                if (wa2(l) == T(0)) continue;
                T sum = T(0);
                for (int i = 1; i <= j; ++i) sum += fjac(i, j) * (qtf(i) / fnorm);
                gnorm = std::max(gnorm, std::fabs(sum / wa2(l)));
            }
        }
        if (gnorm <= gtol) info = 4;
        if (info != 0) return terminate();
        for (int j = 1; j <= n; ++j) diag(j) = std::max(diag(j), wa2(j));
        T ratio;
        do {
            LM_Parameter<T>(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2);
            for (int j = 1; j <= n; ++j) {
                wa1(j) = -wa1(j);
                wa2(j) = x(j) + wa1(j);
                wa3(j) = diag(j) * wa1(j);
            }
            const T pnorm = Enorm<T>(wa3);
            if (iter == 1) delta = std::min(delta, pnorm);
            call(wa2, wa4, 1);
            ++nfev;
            if (iflag < 0) return terminate();
            const T fnorm1 = Enorm<T>(wa4);
            T actred = -one;
            if (p1 * fnorm1 < fnorm) {
                const T q = fnorm1 / fnorm;
                actred = one - q * q;
            }
            for (int j = 1; j <= n; ++j) {
                wa3(j) = T(0);
                const T temp = wa1(ipvt(j));
                for (int i = 1; i <= j; ++i) wa3(i) = wa3(i) + fjac(i, j) * temp;
            }
            const T temp1 = Enorm<T>(wa3) / fnorm;
            const T temp2 = (std::sqrt(par) * pnorm) / fnorm;
            const T prered = temp1 * temp1 + temp2 * temp2 / p5;
            const T dirder = -(temp1 * temp1 + temp2 * temp2);
            ratio = T(0);
            if (prered != T(0)) ratio = actred / prered;
            if (ratio <= p25) {
                T temp = actred >= T(0) ? p5 : p5 * dirder / (dirder + p5 * actred);
                if (p1 * fnorm1 >= fnorm || temp < p1) temp = p1;
                delta = temp * std::min(delta, pnorm / p1);
                par = par / temp;
            } else if (par == T(0) || ratio >= p75) {
                delta = pnorm / p5;
                par = p5 * par;
            }
            if (ratio >= p0001) {
                for (int j = 1; j <= n; ++j) {
                    x(j) = wa2(j);
                    wa2(j) = diag(j) * x(j);
                }
                for (int i = 1; i <= m; ++i) fvec(i) = wa4(i);
                xnorm = Enorm<T>(wa2);
                fnorm = fnorm1;
                ++iter;
            }
            const bool red = std::fabs(actred) <= ftol && prered <= ftol && p5 * ratio <= one;
            if (red) info = 1;
            if (delta <= xtol * xnorm) info = red ? 3 : 2;
            if (info != 0) return terminate();
            if (nfev >= maxfev) info = 5;
            if (std::fabs(actred) <= epsmch && prered <= epsmch && p5 * ratio <= one) info = 6;
            if (delta <= epsmch * xnorm) info = 7;
            if (gnorm <= epsmch) info = 8;
            if (info != 0) return terminate();
        } while (ratio < p0001);
    }
}

}  // namespace vtlo::lsq_detail
