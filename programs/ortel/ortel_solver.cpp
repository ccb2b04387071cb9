// Ortel: the solver of the refinement's normal equations, Gauss-Jordan
// elimination on the matrix scaled to unit diagonal (declared in
// ortel_refine.h, the refinement module's contract).
#include "programs/ortel/ortel_refine.h"

#include <cmath>
#include <vector>

namespace vtlo {

bool Solve_Normal_Equations(std::vector<double>& a, int32_t n, int32_t lda, double& det) {
    auto at = [&](int32_t i, int32_t j) -> double& {
        return a[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lda) + static_cast<std::size_t>(i - 1)];
    };
    det = 1.0;
    if (n < 1) return true;
    // scale to unit diagonal: A' = D A D, b' = D b with D = diag(1/sqrt(a_ii))
    std::vector<double> dsc(static_cast<std::size_t>(n + 1));
    double diag_product = 1.0;
    for (int32_t i = 1; i <= n; ++i) {
        double d = at(i, i);
        if (!(d > 1.0e-30) || !std::isfinite(d)) {
            det = 0.0;
            return false;
        }
        dsc[static_cast<std::size_t>(i)] = 1.0 / std::sqrt(d);
        diag_product *= d;
    }
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) at(i, j) *= dsc[static_cast<std::size_t>(i)] * dsc[static_cast<std::size_t>(j)];
    for (int32_t i = 1; i <= n; ++i) at(i, n + 1) *= dsc[static_cast<std::size_t>(i)];

    std::vector<int32_t> used(static_cast<std::size_t>(n + 1), 0), pivot(static_cast<std::size_t>(n + 1), 0);
    double scaled_det = 1.0;
    for (int32_t k = 1; k <= n; ++k) {
        double amax = 0.0;
        int32_t p = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (used[static_cast<std::size_t>(i)] != 0) continue;
            if (std::fabs(at(i, k)) >= amax) {
                amax = std::fabs(at(i, k));
                p = i;
            }
        }
        if (p == 0) {  // a non-number left in the column
            det = 0.0;
            return false;
        }
        const double w = at(p, k);
        scaled_det *= w;
        pivot[static_cast<std::size_t>(k)] = p;
        used[static_cast<std::size_t>(p)] = p;
        if (!(std::fabs(w) > 1.0e-8) || !std::isfinite(w)) {
            det = scaled_det * diag_product;
            return false;
        }
        at(p, k) = 1.0 / w;
        for (int32_t i = 1; i <= n; ++i)
            if (i != p) at(i, k) = -at(i, k) / w;
        for (int32_t l = 1; l <= n + 1; ++l) {
            if (l == k) continue;
            const double t = at(p, l);
            if (std::fabs(t) < 1.0e-30) continue;
            for (int32_t i = 1; i <= n; ++i)
                if (i != p) at(i, l) += t * at(i, k);
            at(p, l) = t / w;
        }
    }
    // Row pivot[k] now holds unknown k; column k belongs to equation pivot[k]:
    // inverse(k, pivot[l]) = a(pivot[k], l), solution(k) = a(pivot[k], n + 1).
    std::vector<double> copy(a);
    auto cp = [&](int32_t i, int32_t j) {
        return copy[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lda) + static_cast<std::size_t>(i - 1)];
    };
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t pk = pivot[static_cast<std::size_t>(k)];
        for (int32_t l = 1; l <= n; ++l) at(k, pivot[static_cast<std::size_t>(l)]) = cp(pk, l);
        at(k, n + 1) = cp(pk, n + 1);
    }
    // parity of the permutation k -> pivot[k]
    std::vector<int32_t> perm(pivot);
    double sign = 1.0;
    for (int32_t k = 1; k <= n; ++k) {
        while (perm[static_cast<std::size_t>(k)] != k) {
            std::swap(perm[static_cast<std::size_t>(k)], perm[static_cast<std::size_t>(perm[static_cast<std::size_t>(k)])]);
            sign = -sign;
        }
    }
    // scale back: inverse(A) = D inverse(A') D, x = D x'
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) at(i, j) *= dsc[static_cast<std::size_t>(i)] * dsc[static_cast<std::size_t>(j)];
    for (int32_t i = 1; i <= n; ++i) at(i, n + 1) *= dsc[static_cast<std::size_t>(i)];
    det = sign * scaled_det * diag_product;
    return true;
}

}  // namespace vtlo
