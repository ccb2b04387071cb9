// Diagonal form of an integer matrix by unimodular row and column steps.
// Row steps are repeated on L and column steps on R, so D = L A R holds
// throughout and L, R stay integer matrices of determinant +-1.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "symmetry/vtlo_rational.h"

namespace vtlo {

namespace {

struct Int_Matrix {
    int r = 0, c = 0;
    std::vector<int64_t> v;
    Int_Matrix(int rows, int cols) : r(rows), c(cols), v(static_cast<std::size_t>(rows) * cols, 0) {}
    int64_t& operator()(int i, int j) { return v[static_cast<std::size_t>(i - 1) * c + (j - 1)]; }
    static Int_Matrix identity(int n) {
        Int_Matrix m(n, n);
        for (int i = 1; i <= n; ++i) m(i, i) = 1;
        return m;
    }
};

// a(i, .) -= q a(k, .), false on overflow
bool row_step(Int_Matrix& a, int i, int k, int64_t q) {
    for (int j = 1; j <= a.c; ++j) {
        int64_t t;
        if (__builtin_mul_overflow(q, a(k, j), &t) || __builtin_sub_overflow(a(i, j), t, &a(i, j))) return false;
    }
    return true;
}

// a(., j) -= q a(., k), false on overflow
bool col_step(Int_Matrix& a, int j, int k, int64_t q) {
    for (int i = 1; i <= a.r; ++i) {
        int64_t t;
        if (__builtin_mul_overflow(q, a(i, k), &t) || __builtin_sub_overflow(a(i, j), t, &a(i, j))) return false;
    }
    return true;
}

void swap_rows(Int_Matrix& a, int i, int k) {
    if (i == k) return;
    for (int j = 1; j <= a.c; ++j) std::swap(a(i, j), a(k, j));
}

void swap_cols(Int_Matrix& a, int j, int k) {
    if (j == k) return;
    for (int i = 1; i <= a.r; ++i) std::swap(a(i, j), a(i, k));
}

Rational_Matrix to_rational(Int_Matrix& a) {
    Rational_Matrix m(a.r, a.c);
    for (int i = 1; i <= a.r; ++i)
        for (int j = 1; j <= a.c; ++j) m(i, j) = RATIONAL{a(i, j), 1};
    return m;
}

}  // namespace

bool Integer_SmithNormalForm(Mat_View<const RATIONAL> a, Rational_Matrix& d, Rational_Matrix& l,
                             Rational_Matrix& r) {
    const int m = std::max(a.rows(), 0), n = std::max(a.cols(), 0);
    Int_Matrix w(m, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            const RATIONAL x = a(i, j);
            if (x.denominator == 0 || x.numerator % x.denominator != 0) return false;
            if (x.denominator == -1 && x.numerator == INT64_MIN) return false;
            w(i, j) = x.numerator / x.denominator;
        }
    Int_Matrix lm = Int_Matrix::identity(m), rm = Int_Matrix::identity(n);
    const int steps = std::min(m, n);
    for (int t = 1; t <= steps; ++t) {
        for (;;) {
            // Pivot: the non-zero element of least modulus in the remaining block.
            // Every pass that leaves a remainder lowers that modulus, so the loop ends.
            int pi = 0, pj = 0;
            uint64_t best = 0;
            for (int i = t; i <= m; ++i)
                for (int j = t; j <= n; ++j) {
                    if (w(i, j) == 0) continue;
                    const uint64_t mag = w(i, j) < 0 ? 0 - static_cast<uint64_t>(w(i, j)) : static_cast<uint64_t>(w(i, j));
                    if (pi == 0 || mag < best) {
                        best = mag;
                        pi = i;
                        pj = j;
                    }
                }
            if (pi == 0) break;  // the rest is zero
            swap_rows(w, t, pi);
            swap_rows(lm, t, pi);
            swap_cols(w, t, pj);
            swap_cols(rm, t, pj);
            const int64_t piv = w(t, t);
            if (piv == INT64_MIN) return false;
            bool clean = true;
            for (int i = t + 1; i <= m; ++i) {
                const int64_t q = w(i, t) / piv;
                if (q != 0 && (!row_step(w, i, t, q) || !row_step(lm, i, t, q))) return false;
                if (w(i, t) != 0) clean = false;
            }
            for (int j = t + 1; j <= n; ++j) {
                const int64_t q = w(t, j) / piv;
                if (q != 0 && (!col_step(w, j, t, q) || !col_step(rm, j, t, q))) return false;
                if (w(t, j) != 0) clean = false;
            }
            if (clean) break;
        }
    }
    d = to_rational(w);
    l = to_rational(lm);
    r = to_rational(rm);
    return true;
}

}  // namespace vtlo
