// Eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices: Householder reduction to tridiagonal form, QL iteration with
// implicit shifts, decreasing order and the axis ordering of 3x3 results.
#include <cmath>
#include <initializer_list>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_maths_work.h"

namespace vtlo {

using maths_detail::Eps_23;
using maths_detail::Work_Buf;
using maths_detail::Work_Mat;
using cfloat = std::complex<float>;

namespace {

// Order usable with the arrays: n, but never beyond an extent.
int clamp_order(int32_t n, std::initializer_list<int> extents) {
    // The order shrinks without a message, and a negative n becomes 0, for which the kernels do
    // nothing: n = 5 with extents 4 and 6 gives 4.
    int m = n;
    for (int e : extents) m = std::min(m, e);
    return std::max(m, 0);
}

// Householder reduction, working from the last row up and reading only the lower triangle of a,
// which it overwrites. On return d holds the diagonal and e(i) the element coupling i - 1 and i,
// with e(1) = 0. With_Q leaves the orthogonal transformation in a, the form tqli<true> expects in
// z.
template <bool With_Q>
void tridiag(Mat_View<float> a, int n, Vec_View<float> d, Vec_View<float> e) {
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        float h = 0.0f;
        if (l == 1) {
            e(i) = a(i, 1);
        } else {
            float scale = 0.0f;
            for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
            // A negligible row needs no reflection: h stays 0, and d(i) carries that to the
            // accumulation below, which then skips the row.
            if (std::fabs(scale) <= Lib_Epsilon) {
                e(i) = a(i, l);
            } else {
                for (int k = 1; k <= l; ++k) {
                    a(i, k) = a(i, k) / scale;
                    h += a(i, k) * a(i, k);
                }
                float f = a(i, l);
                // g takes the sign opposite to f so that f - g adds magnitudes and cannot cancel.
                // For the row (3, 4), scale = 7 and h = 25/49, so g = -5/7 and e(i) = -5; h then
                // becomes 45/49, half the squared length of the reflection vector (3/7, 9/7).
                float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
                e(i) = scale * g;
                h = h - f * g;
                a(i, l) = f - g;
                f = 0.0f;
                for (int j = 1; j <= l; ++j) {
                    if constexpr (With_Q) a(j, i) = a(i, j) / h;
                    g = 0.0f;
                    for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
                    for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
                    // e(1..l) is scratch space here; the final values are set by the later,
                    // smaller i.
                    e(j) = g / h;
                    f += e(j) * a(i, j);
                }
                const float hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = a(i, j);
                    g = e(j) - hh * f;
                    // Must be stored before the next loop, which reads e(k) up to k = j.
                    e(j) = g;
                    for (int k = 1; k <= j; ++k) a(j, k) = a(j, k) - f * e(k) - g * a(i, k);
                }
            }
        }
        d(i) = h;
    }
    if constexpr (!With_Q) {
        if (n >= 1) e(1) = 0.0f;
        for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    } else {
        if (n >= 1) {
            d(1) = 0.0f;
            e(1) = 0.0f;
        }
        // Builds the transformation upwards: at step i the leading l x l block holds the product
        // so far, row i the reflection vector and column i that vector divided by h.
        for (int i = 1; i <= n; ++i) {
            const int l = i - 1;
            if (std::fabs(d(i)) > Eps_23) {
                for (int j = 1; j <= l; ++j) {
                    float g = 0.0f;
                    for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
                    for (int k = 1; k <= l; ++k) a(k, j) = a(k, j) - g * a(k, i);
                }
            }
            // The diagonal is saved before row and column i become those of the identity, which
            // the next step needs in its starting block.
            d(i) = a(i, i);
            a(i, i) = 1.0f;
            for (int j = 1; j <= l; ++j) {
                a(j, i) = 0.0f;
                a(i, j) = 0.0f;
            }
        }
    }
}

// QL with implicit shifts. With_Z rotates z (n x n) into the eigenvectors.
template <bool With_Z>
void tqli(Vec_View<float> d, Vec_View<float> e, int n, Mat_View<float> z) {
    if (n < 1) return;
    // A sweep stops early only on an exactly vanishing rotation (r = 0, where
    // s = f/r and c = g/r cannot be formed). Stopping on a small but non-zero
    // r (2^-23, or Lib_Epsilon for the eigenvalues alone) leaves the sweep
    // half done: on matrices with equal eigenvalues, the real embedding of
    // every Hermitian matrix among them, the eigenvalues and vectors then come
    // out wrong by O(1).
    const float rot_thr = 0.0f;
    // Shifts e so that e(i) couples i and i + 1; the value passed in e(1) is discarded.
    for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0f;
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            // Finds the first negligible coupling, which closes the block l..m; m == l means d(l)
            // has converged. Otherwise e(l) is above Eps_23, so the division by it below is
            // defined, and l < n, so d(l + 1) exists.
            for (; m <= n - 1; ++m)
                if (std::fabs(e(m)) <= Eps_23) break;
            if (m == l) break;
            if (iter == 200) {
                Set_Error_Msg(1, With_Z ? "MATHS@DIAGONALIZE_PR_TQLI2: Too many iterations"
                                        : "MATHS@DIAGONALIZE_PR_TQLI1: Too many iterations");
                break;
            }
            ++iter;
            // Shift from the 2 x 2 block at l; matching the sign of g keeps the denominator at
            // least 1 in magnitude. For d = (2, 2) and a coupling of 1, g = 0 and r = 1 lead to a
            // start value of 1; the single rotation has s = c = 1/sqrt(2), gives p = 1 and leaves
            // d = (1, 3) with a zero coupling.
            float g = (d(l + 1) - d(l)) / (2.0f * e(l));
            float r = std::sqrt(g * g + 1.0f);
            g = g >= 0.0f ? d(m) - d(l) + e(l) / (g + r) : d(m) - d(l) + e(l) / (g - r);
            float s = 1.0f, c = 1.0f, p = 0.0f;
            bool early = false;
            for (int i = m - 1; i >= l; --i) {
                float f = s * e(i);
                const float b = c * e(i);
                r = std::sqrt(g * g + f * f);
                e(i + 1) = r;
                if (std::fabs(r) <= rot_thr) {
                    d(i + 1) = d(i + 1) - p;
                    e(m) = 0.0f;
                    early = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0f * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                if constexpr (With_Z) {
                    // The same rotation acts on columns i and i + 1 of z. Started from the
                    // transformation of tridiag, the columns tend to eigenvectors of the full
                    // matrix; started from the identity, to those of the tridiagonal one.
                    for (int k = 1; k <= n; ++k) {
                        f = z(k, i + 1);
                        z(k, i + 1) = s * z(k, i) + c * f;
                        z(k, i) = c * z(k, i) - s * f;
                    }
                }
            }
            // The lines below finish a complete sweep; after an early stop the split is searched
            // again for the same l, with iter still counting.
            if (early) continue;
            d(l) = d(l) - p;
            e(l) = g;
            e(m) = 0.0f;
        }
    }
}

// Decreasing order by selection of the maximum; among equal maxima the one
// at the highest position moves up. Columns of v (rows 1..rows) follow.
void sort_decreasing(Vec_View<float> d, int n, Mat_View<float>* v, int rows) {
    for (int k = 1; k <= n - 1; ++k) {
        float p = d(k);
        int q = k;
        for (int j = k + 1; j <= n; ++j) {
            if (d(j) >= p) {
                p = d(j);
                q = j;
            }
        }
        if (q != k) {
            d(q) = d(k);
            d(k) = p;
            if (v)
                for (int i = 1; i <= rows; ++i) std::swap((*v)(i, k), (*v)(i, q));
        }
    }
}

const char* const Msg_Symm = "MATHS@DIAGONALIZE_SYMM: Error in dimension of input matrix: A(m,m) with m < n";
const char* const Msg_Herm = "MATHS@DIAGONALIZE_HERM: Error in dimension of input matrix: A(m,m) with m < n";

void diag_symm(Mat_View<const float> A, int32_t n, Vec_View<float> eigval, Mat_View<float>* eigvec, bool no_order) {
    // Clears the whole of eigval, beyond n too, so that a rejected call leaves zeros. A is read
    // only afterwards, so eigval must not share its storage.
    for (int i = 1; i <= eigval.size(); ++i) eigval(i) = 0.0f;
    if (A.rows() < n || A.cols() < n || eigval.size() < n ||
        (eigvec && (eigvec->rows() < n || eigvec->cols() < n))) {
        Set_Error_Msg(1, Msg_Symm);
        return;
    }
    if (n < 1) return;
    Work_Buf<float, 3> e(static_cast<std::size_t>(n));
    // Work copy, since tridiag destroys its input; eigvec is written only at the end, from w, and
    // may therefore share storage with A.
    Work_Mat<float, 3> w(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) w(i, j) = A(i, j);
    Mat_View<float> wv = w.view();
    if (eigvec) {
        tridiag<true>(wv, n, eigval, e.view());
        tqli<true>(eigval, e.view(), n, wv);
        if (!no_order) sort_decreasing(eigval, n, &wv, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) (*eigvec)(i, j) = w(i, j);
    } else {
        tridiag<false>(wv, n, eigval, e.view());
        tqli<false>(eigval, e.view(), n, wv);
        if (!no_order) sort_decreasing(eigval, n, nullptr, 0);
    }
}

// Solves the real symmetric problem of order 2n with blocks [X, -Y; Y, X] for A = X + iY. An
// eigenvector u + iv of A corresponds to the real vector (u, v), and each eigenvalue appears
// twice.
void diag_herm(Mat_View<const cfloat> A, int32_t n, Vec_View<float> eigval, Mat_View<cfloat>* eigvec) {
    for (int i = 1; i <= eigval.size(); ++i) eigval(i) = 0.0f;
    if (A.rows() < n || A.cols() < n || eigval.size() < n ||
        (eigvec && (eigvec->rows() < n || eigvec->cols() < n))) {
        Set_Error_Msg(1, Msg_Herm);
        return;
    }
    if (n < 1) return;
    const int n2 = 2 * n;
    Work_Buf<float, 6> d(static_cast<std::size_t>(n2)), e(static_cast<std::size_t>(n2));
    Work_Mat<float, 6> m(n2);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const float re = A(i, j).real(), im = A(i, j).imag();
            m(i, j) = re;
            m(n + i, n + j) = re;
            m(n + i, j) = im;
            m(i, n + j) = -im;
        }
    Mat_View<float> mv = m.view();
    // The two copies of each eigenvalue of A are paired by the decreasing
    // order, also when no order is asked for: the result then comes out
    // ordered.
    if (eigvec) {
        tridiag<true>(mv, n2, d.view(), e.view());
        tqli<true>(d.view(), e.view(), n2, mv);
        sort_decreasing(d.view(), n2, &mv, n2);
    } else {
        tridiag<false>(mv, n2, d.view(), e.view());
        tqli<false>(d.view(), e.view(), n2, mv);
        sort_decreasing(d.view(), n2, nullptr, 0);
    }
    for (int j = 1; j <= n; ++j) {
        // Odd positions take one value of each pair: for n = 2, d = (5, 5, 2, 2) gives eigval =
        // (5, 2). The upper and lower halves of the column become the real and imaginary parts.
        eigval(j) = d(2 * j - 1);
        if (eigvec)
            for (int i = 1; i <= n; ++i) (*eigvec)(i, j) = cfloat(m(i, 2 * j - 1), m(n + i, 2 * j - 1));
    }
}

}  // namespace

void DIAGONALIZE_SYMM(Mat_View<const float> A, int32_t n, Vec_View<float> eigval, bool no_order) {
    diag_symm(A, n, eigval, nullptr, no_order);
}

void DIAGONALIZE_SYMM(Mat_View<const float> A, int32_t n, Vec_View<float> eigval, Mat_View<float> eigvec,
                      bool no_order) {
    diag_symm(A, n, eigval, &eigvec, no_order);
}

void DIAGONALIZE_HERM(Mat_View<const cfloat> A, int32_t n, Vec_View<float> eigval, bool /*no_order*/) {
    diag_herm(A, n, eigval, nullptr);
}

void DIAGONALIZE_HERM(Mat_View<const cfloat> A, int32_t n, Vec_View<float> eigval, Mat_View<cfloat> eigvec,
                      bool /*no_order*/) {
    diag_herm(A, n, eigval, &eigvec);
}

void DIAGONALIZE_PR_TRIDIAG1(Mat_View<float> a, int32_t n, Vec_View<float> d, Vec_View<float> e) {
    tridiag<false>(a, clamp_order(n, {a.rows(), a.cols(), d.size(), e.size()}), d, e);
}

void DIAGONALIZE_PR_TRIDIAG2(Mat_View<float> a, int32_t n, Vec_View<float> d, Vec_View<float> e) {
    tridiag<true>(a, clamp_order(n, {a.rows(), a.cols(), d.size(), e.size()}), d, e);
}

// Takes e in the layout of DIAGONALIZE_PR_TRIDIAG1, couplings at 2..n, and destroys it; d comes
// back unsorted.
void DIAGONALIZE_PR_TQLI1(Vec_View<float> d, Vec_View<float> e, int32_t n) {
    tqli<false>(d, e, clamp_order(n, {d.size(), e.size()}), Mat_View<float>());
}

void DIAGONALIZE_PR_TQLI2(Vec_View<float> d, Vec_View<float> e, int32_t n, Mat_View<float> z) {
    tqli<true>(d, e, clamp_order(n, {d.size(), e.size(), z.rows(), z.cols()}), z);
}

// Only the value 1 moves the columns; with any other value v is ignored and its extents do not
// limit the order.
void DIAGONALIZE_PR_SORT(Vec_View<float> d, Mat_View<float> v, int32_t n, int32_t with_vectors) {
    if (with_vectors == 1) {
        const int m = clamp_order(n, {d.size(), v.rows(), v.cols()});
        sort_decreasing(d, m, &v, m);
    } else {
        sort_decreasing(d, clamp_order(n, {d.size()}), nullptr, 0);
    }
}

// Gives axis r the vector with the largest component along r. For columns (0, -1, 0), (1, 0, 0),
// (0, 0, 1), the axes choose 2, 1, 3; the vector for axis 2 is negated, vecs becomes the identity
// and vals is reordered to match.
void DIAGONALIZE_PR_AXIS_ORDER(Vec_View<float> vals, Mat_View<float> vecs) {
    if (vals.size() < 3 || vecs.rows() < 3 || vecs.cols() < 3) return;
    // Copies, because columns are overwritten while later axes still need the old ones; index 0 is
    // unused.
    float v0[4], c0[4][4];
    for (int k = 1; k <= 3; ++k) {
        v0[k] = vals(k);
        for (int r = 1; r <= 3; ++r) c0[r][k] = vecs(r, k);
    }
    int col[4];
    float sign[4];
    for (int r = 1; r <= 3; ++r) {
        int k = 1;
        for (int j = 2; j <= 3; ++j)
            if (std::fabs(c0[r][j]) > std::fabs(c0[r][k])) k = j;
        col[r] = k;
        sign[r] = c0[r][k] < 0.0f ? -1.0f : 1.0f;
    }
    // two axes choosing the same vector would drop another one: keep all
    if (col[1] == col[2] || col[1] == col[3] || col[2] == col[3]) return;
    for (int r = 1; r <= 3; ++r) {
        for (int i = 1; i <= 3; ++i) vecs(i, r) = sign[r] * c0[i][col[r]];
        vals(r) = v0[col[r]];
    }
}

}  // namespace vtlo
