// LU decomposition with scaled partial pivoting, back substitution, inversion
// through the factors, the permutation-vector factorisation, the outer product
// and the swap family.
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_maths_work.h"

namespace vtlo {

using maths_detail::Eps_23;
using maths_detail::Work_Buf;
using maths_detail::Work_Mat;

// ---------------------------------------------------------------------------
// Swap family

void Swap_C(std::complex<float>& a, std::complex<float>& b) { std::swap(a, b); }
void Swap_I(int32_t& a, int32_t& b) { std::swap(a, b); }
void Swap_R(float& a, float& b) { std::swap(a, b); }
void Swap_Masked_C(std::complex<float>& a, std::complex<float>& b, bool mask) { if (mask) std::swap(a, b); }
void Swap_Masked_I(int32_t& a, int32_t& b, bool mask) { if (mask) std::swap(a, b); }
void Swap_Masked_R(float& a, float& b, bool mask) { if (mask) std::swap(a, b); }

namespace {

template <class T>
void swap_vec(Vec_View<T> a, Vec_View<T> b) {
    // Only the common prefix is exchanged: with sizes 3 and 5, elements 1 to 3 swap and b(4) and
    // b(5) keep their values.
    const int n = std::min(a.size(), b.size());
    for (int i = 1; i <= n; ++i) std::swap(a(i), b(i));
}

template <class T>
void swap_mat(Mat_View<T> a, Mat_View<T> b) {
    const int r = std::min(a.rows(), b.rows()), c = std::min(a.cols(), b.cols());
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j) std::swap(a(i, j), b(i, j));
}

template <class T>
void swap_vec_masked(Vec_View<T> a, Vec_View<T> b, Vec_View<const bool> m) {
    const int n = std::min({a.size(), b.size(), m.size()});
    for (int i = 1; i <= n; ++i)
        if (m(i)) std::swap(a(i), b(i));
}

template <class T>
void swap_mat_masked(Mat_View<T> a, Mat_View<T> b, Mat_View<const bool> m) {
    // The mask limits the block as well, so an element with no mask entry of its own is left
    // alone.
    const int r = std::min({a.rows(), b.rows(), m.rows()}), c = std::min({a.cols(), b.cols(), m.cols()});
    for (int i = 1; i <= r; ++i)
        for (int j = 1; j <= c; ++j)
            if (m(i, j)) std::swap(a(i, j), b(i, j));
}

}  // namespace

void Swap_C(Vec_View<std::complex<float>> a, Vec_View<std::complex<float>> b) { swap_vec(a, b); }
void Swap_I(Vec_View<int32_t> a, Vec_View<int32_t> b) { swap_vec(a, b); }
void Swap_R(Vec_View<float> a, Vec_View<float> b) { swap_vec(a, b); }
void Swap_C(Mat_View<std::complex<float>> a, Mat_View<std::complex<float>> b) { swap_mat(a, b); }
void Swap_I(Mat_View<int32_t> a, Mat_View<int32_t> b) { swap_mat(a, b); }
void Swap_R(Mat_View<float> a, Mat_View<float> b) { swap_mat(a, b); }
void Swap_Masked_C(Vec_View<std::complex<float>> a, Vec_View<std::complex<float>> b, Vec_View<const bool> mask) {
    swap_vec_masked(a, b, mask);
}
void Swap_Masked_I(Vec_View<int32_t> a, Vec_View<int32_t> b, Vec_View<const bool> mask) {
    swap_vec_masked(a, b, mask);
}
void Swap_Masked_R(Vec_View<float> a, Vec_View<float> b, Vec_View<const bool> mask) { swap_vec_masked(a, b, mask); }
void Swap_Masked_C(Mat_View<std::complex<float>> a, Mat_View<std::complex<float>> b, Mat_View<const bool> mask) {
    swap_mat_masked(a, b, mask);
}
void Swap_Masked_I(Mat_View<int32_t> a, Mat_View<int32_t> b, Mat_View<const bool> mask) {
    swap_mat_masked(a, b, mask);
}
void Swap_Masked_R(Mat_View<float> a, Mat_View<float> b, Mat_View<const bool> mask) { swap_mat_masked(a, b, mask); }

// ---------------------------------------------------------------------------

Matrix<float> Outer_Product_R(Vec_View<const float> x, Vec_View<const float> y) {
    const int m = std::max(x.size(), 0), k = std::max(y.size(), 0);
    if (m == 0 || k == 0) return Matrix<float>(m, k);
    Matrix<float> r(m, k);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= k; ++j) r(i, j) = x(i) * y(j);
    return r;
}

namespace maths_detail {

// The factorisation of LU_Decomp on a square view. indx, when given, has n
// entries. Returns with singular set; d the parity.
void lu_factor(Mat_View<float> a, float& d, bool& singular, int32_t* indx) {
    const int n = a.rows();
    singular = false;
    d = 1.0f;
    // The identity goes in before the row test, so the early singular return still leaves valid
    // row numbers for the callers to copy.
    if (indx)
        for (int i = 1; i <= n; ++i) indx[i - 1] = i;
    Work_Buf<float, 8> vv(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        // std::max keeps big when its second argument is NaN, so NaN entries do not count towards
        // the scale of their row.
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a(i, j)));
        vv(i) = big;
    }
    for (int i = 1; i <= n; ++i) {
        // a NaN row maximum is not caught here, as the test is written
        if (vv(i) <= Eps_23) {
            singular = true;
            return;
        }
    }
    for (int i = 1; i <= n; ++i) vv(i) = 1.0f / vv(i);

    // Column j is finished before the block to its right is updated. For rows (1, 2) and (4, 2)
    // the scaled candidates are 0.5 and 1, so the rows swap and d becomes -1. The multiplier is
    // 1/4 and the last pivot 2 - 0.25 * 2 = 1.5, which gives the determinant -1 * 4 * 1.5 = -6.
    for (int j = 1; j <= n; ++j) {
        int imax = j;
        bool found = false;
        float big = 0.0f;
        for (int i = j; i <= n; ++i) {
            const float t = vv(i) * std::fabs(a(i, j));
            if (std::isnan(t)) continue;
            // The strict comparison keeps the upper row on a tie. The found flag lets the first
            // candidate that is not NaN win even when it is 0; if all are NaN, row j stays.
            if (!found || t > big) {
                big = t;
                imax = i;
                found = true;
            }
        }
        if (imax != j) {
            // The whole row moves, including the multipliers already stored left of column j.
            // lu_solve relies on this, because it reads the lower factor in its final row order.
            for (int k = 1; k <= n; ++k) Swap_R(a(imax, k), a(j, k));
            d = -d;
            // One assignment is enough: row j is finished after this step, so its own scale is not
            // read again, while the row moved down needs its scale for later columns.
            vv(imax) = vv(j);
        }
        if (indx) indx[j - 1] = imax;
        // A pivot that is too small is replaced so that the divisions below stay defined. The
        // factorisation then runs to the end, but singular is set and the factors no longer belong
        // exactly to the input.
        if (std::fabs(a(j, j)) <= Eps_23) {
            a(j, j) = Eps_23;
            singular = true;
        }
        const float piv = a(j, j);
        for (int i = j + 1; i <= n; ++i) a(i, j) = a(i, j) / piv;
        // trailing block minus the outer product of the column and row parts
        for (int i = j + 1; i <= n; ++i) {
            const float f = a(i, j);
            for (int l = j + 1; l <= n; ++l) a(i, l) = a(i, l) - f * a(j, l);
        }
    }
}

// The substitution of LU_Backsub; indx entries are known to be in 1..n.
void lu_solve(Mat_View<const float> a, const int32_t* indx, Vec_View<float> b) {
    const int n = a.rows();
    // ii is the first row with a nonzero right-hand side, 0 while none has been seen. Leading
    // zeros need no elimination, which saves work on the unit vectors passed by invert_matrix.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        // indx lists successive row exchanges, not a permutation, so each one is applied just
        // before its row is eliminated. With the factors of rows (1, 2) and (4, 2), indx is (2,
        // 2); b = (5, 8) becomes (8, 3) here, and the backward loop turns that into (1, 2).
        const int ll = indx[i - 1];
        float s = b(ll);
        b(ll) = b(i);
        if (ii != 0) {
            for (int j = ii; j <= i - 1; ++j) s = s - a(i, j) * b(j);
        } else if (s != 0.0f) {
            ii = i;
        }
        b(i) = s;
    }
    for (int i = n; i >= 1; --i) {
        float s = b(i);
        for (int j = i + 1; j <= n; ++j) s = s - a(i, j) * b(j);
        b(i) = s / a(i, i);
    }
}

}  // namespace maths_detail

void LU_Decomp(Mat_View<float> a, float& d, bool& singular) {
    // A matrix that is not square is reported as singular with parity 1, and a is left untouched.
    if (a.rows() != a.cols()) {
        d = 1.0f;
        singular = true;
        return;
    }
    maths_detail::lu_factor(a, d, singular, nullptr);
}

void LU_Decomp(Mat_View<float> a, float& d, bool& singular, Vec_View<int32_t> indx) {
    const int n = a.rows();
    // The identity is written before the shape test, so indx holds defined entries on the failure
    // path too, as far as it reaches.
    for (int i = 1; i <= std::min(n, indx.size()); ++i) indx(i) = i;
    if (a.cols() != n || indx.size() < n) {
        d = 1.0f;
        singular = true;
        return;
    }
    // lu_factor writes through a plain pointer, whereas a view can have a stride, so the exchanges
    // are collected in contiguous storage and copied back.
    Work_Buf<int32_t, 8> rec(static_cast<std::size_t>(n));
    maths_detail::lu_factor(a, d, singular, rec.data());
    for (int i = 1; i <= n; ++i) indx(i) = rec(i);
}

void LU_Backsub(Mat_View<const float> a, Vec_View<const int32_t> indx, Vec_View<float> b) {
    const int n = a.rows();
    if (a.cols() != n || indx.size() < n || b.size() < n) return;
    Work_Buf<int32_t, 8> rec(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        // Every index is checked before lu_solve starts, because it uses them unchecked to address
        // b. On a bad index or shape the call returns silently with b unchanged.
        if (indx(i) < 1 || indx(i) > n) return;
        rec(i) = indx(i);
    }
    maths_detail::lu_solve(a, rec.data(), b);
}

namespace {

void invert_matrix(Mat_View<const float> a, Mat_View<float> b, Vec_View<int32_t>* indx) {
    const int n = a.rows();
    if (a.cols() != n || b.rows() != n || b.cols() != n || (indx && indx->size() < n)) {
        Set_Error_Msg(1, "Invert_Matrix@VTLO_Maths: The arrays have to be square NxN of the same order!");
        return;
    }
    // The factors are built in a copy, so a is not modified by the factorisation. Since a is read
    // in full before b is written, both views may also refer to the same storage.
    Work_Mat<float, 4> w(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) w(i, j) = a(i, j);
    Work_Buf<int32_t, 8> rec(static_cast<std::size_t>(n));
    float d = 1.0f;
    bool singular = false;
    maths_detail::lu_factor(w.view(), d, singular, rec.data());
    if (indx)
        for (int i = 1; i <= n; ++i) (*indx)(i) = rec(i);

    bool fail = singular;
    if (!fail) {
        // The determinant is formed from a sum of logarithms, so intermediate products cannot
        // overflow or underflow. Pivots 4 and 1.5 with d = -1 give s = 1.79 and det = -6. The
        // logarithms are finite for finite pivots, as a zero pivot would have set singular.
        float sign = d, s = 0.0f;
        for (int i = 1; i <= n; ++i) {
            if (w(i, i) < 0.0f) sign = -sign;
            s += std::log(std::fabs(w(i, i)));
        }
        const float det = sign * std::exp(s);
        if (std::fabs(det) <= 1.1754944E-38f) fail = true;
    }
    if (fail) {
        Set_Error_Msg(1, "Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure");
        // On failure b receives the work matrix as lu_factor left it, not an inverse, so the
        // reported error is what tells the two results apart.
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) b(i, j) = w(i, j);
        return;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) b(i, j) = 0.0f;
    Mat_View<const float> f = w.view();
    for (int k = 1; k <= n; ++k) {
        // Column k of b starts as the unit vector k and is solved in place, which makes it column
        // k of the inverse.
        b(k, k) = 1.0f;
        maths_detail::lu_solve(f, rec.data(), b.col(k));
    }
}

}  // namespace

void Invert_Matrix(Mat_View<const float> a, Mat_View<float> b) { invert_matrix(a, b, nullptr); }

void Invert_Matrix(Mat_View<const float> a, Mat_View<float> b, Vec_View<int32_t> indx) {
    invert_matrix(a, b, &indx);
}

void LU_Decomp_Perm(Mat_View<float> a, Vec_View<int32_t> p) {
    const int n = a.rows();
    for (int i = 1; i <= std::min(n, p.size()); ++i) p(i) = i;
    // The length of p has to match n exactly here, while LU_Decomp accepts a longer indx. On a
    // mismatch a stays unfactored.
    if (a.cols() != n || p.size() != n) return;
    // Rows are never moved; only p changes, so row i of the factors is a(p(i), :). Rows (1, 2) and
    // (4, 2) give p = (2, 1): row 2 stays as it is and row 1 becomes (0.25, 1.5). The last column
    // has nothing below its pivot, hence n - 1 steps.
    for (int k = 1; k <= n - 1; ++k) {
        int imax = k;
        bool found = false;
        float big = 0.0f;
        for (int i = k; i <= n; ++i) {
            // Candidates are compared by plain magnitude, without the row scaling of lu_factor, so
            // the two routines can choose different pivots for the same matrix.
            const float t = std::fabs(a(p(i), k));
            if (std::isnan(t)) continue;
            if (!found || t > big) {
                big = t;
                imax = i;
                found = true;
            }
        }
        if (imax != k) std::swap(p(k), p(imax));
        const float q = a(p(k), k);
        for (int i = k + 1; i <= n; ++i) a(p(i), k) = a(p(i), k) / q;
        for (int j = k + 1; j <= n; ++j)
            for (int i = k + 1; i <= n; ++i) a(p(i), j) = a(p(i), j) - a(p(k), j) * a(p(i), k);
    }
}

}  // namespace vtlo
