// Householder tridiagonalisation, QL iteration with implicit shifts and the
// symmetric and Hermitian diagonalisations of the older maths module.
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

namespace vtlo_legacy {

namespace {

// Work storage of one call: small orders live on the stack.
template <class T, std::size_t N>
class Work {
public:
    explicit Work(std::size_t n) {
        if (n > N) big_.resize(n);
    }
    // The pointer leads into this object, so it holds only while the Work lives and stays in
    // place.
    T* data() { return big_.empty() ? small_.data() : big_.data(); }

private:
    std::array<T, N> small_{};
    std::vector<T> big_;
};

// The messages of these routines start with a blank, kept as written.
void Set_Error_As_Written(std::string_view text) {
    Legacy_Math_Error = true;
    Legacy_Math_Error_Message = text;
}

bool Fits(const vtlo::Mat_View<float>& a, int n) { return a.rows() >= n && a.cols() >= n; }

inline bool Within_Tol(float x, double tol) { return std::abs(static_cast<double>(x)) <= tol; }

// Householder reduction of a symmetric matrix, from the last row up, reading only the lower
// triangle of the input. The diagonal ends in d, the subdiagonal in e(2..n). With Vectors, a
// second pass turns a into the orthogonal matrix that QL then rotates into eigenvectors; without,
// a is left as scratch.
template <bool Vectors>
void Tridiagonalize(vtlo::Mat_View<float> a, int n, vtlo::Vec_View<float> d, vtlo::Vec_View<float> e) {
    const double tol = Legacy_Tolerance_Dp;
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        float h = 0.0f, scale = 0.0f;
        for (int k = 1; k <= l; ++k) scale += std::abs(a(i, k));
        // Row 2 is tridiagonal already, and a row whose part left of the diagonal is negligible
        // needs no reflection. h stays 0 and, through d(i), tells the second pass to skip the row.
        if (l == 1 || Within_Tol(scale, tol)) {
            e(i) = a(i, l);
        } else {
            for (int k = 1; k <= l; ++k) {
                a(i, k) /= scale;
                h += a(i, k) * a(i, k);
            }
            float f = a(i, l);
            // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling. For
            // a row part (3, 4), scale is 7, h is 25/49, f is 4/7 and g is -5/7; e(i) becomes -5,
            // h becomes 45/49 and the stored vector (3/7, 9/7).
            float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
            e(i) = scale * g;
            h -= f * g;
            a(i, l) = f - g;
            f = 0.0f;
            for (int j = 1; j <= l; ++j) {
                // Keeps the vector divided by h in column i of the upper triangle, where the
                // second pass needs it.
                if constexpr (Vectors) a(j, i) = a(i, j) / h;
                g = 0.0f;
                // The upper triangle is not kept current, so entries past the diagonal are read
                // down column j instead of along row j.
                for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
                for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
                e(j) = g / h;
                f += e(j) * a(i, j);
            }
            const float hh = f / (h + h);
            for (int j = 1; j <= l; ++j) {
                f = a(i, j);
                // e(j) has to be final before the inner loop, which reads e(k) for k up to and
                // including j to update the lower triangle.
                g = e(j) - hh * f;
                e(j) = g;
                for (int k = 1; k <= j; ++k) a(j, k) -= (f * e(k) + g * a(i, k));
            }
        }
        d(i) = h;
    }
    if (n >= 1) e(1) = 0.0f;
    if constexpr (!Vectors) {
        for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    } else {
        if (n >= 1) d(1) = 0.0f;
        // The product of reflections grows from the top left corner: at step i the leading l by l
        // block holds the earlier ones, row i the vector and column i the vector over h. Row and
        // column i then become those of the identity.
        for (int i = 1; i <= n; ++i) {
            const int l = i - 1;
            if (std::abs(static_cast<double>(d(i))) > tol) {
                for (int j = 1; j <= l; ++j) {
                    float g = 0.0f;
                    for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
                    for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
                }
            }
            d(i) = a(i, i);
            a(i, i) = 1.0f;
            for (int j = 1; j <= l; ++j) {
                a(i, j) = 0.0f;
                a(j, i) = 0.0f;
            }
        }
    }
}

// A zero g counts as positive. In QL r is at least 1, so g + Sign_Of(r, g) is at least 1 in
// magnitude and can divide.
inline float Sign_Of(float r, float g) { return g >= 0.0f ? std::abs(r) : -std::abs(r); }

template <bool Vectors>
void QL(vtlo::Vec_View<float> d, vtlo::Vec_View<float> e, int n, vtlo::Mat_View<float> z) {
    Legacy_Clear_Math_Error();
    if (n < 1) return;
    const double tol = Legacy_Tolerance_Dp;
    for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0f;
    for (int l = 1; l <= n; ++l) {
        int iter = 0;
        for (;;) {
            int m = l;
            for (; m <= n - 1; ++m) {
                // The sum of the two diagonal magnitudes is formed first, so
                // that its rounding cancels and a zero e(m) always splits.
                const float dd = std::abs(d(m)) + std::abs(d(m + 1));
                if (Within_Tol((std::abs(e(m)) + dd) - dd, tol)) break;
            }
            if (m == l) break;
            // The split test comes first, so the 200th sweep may still succeed. The break leaves
            // only this l; later ones are still worked on and the error stays set.
            if (iter == 200) {
                Set_Error_As_Written(Vectors ? " Too many iterations in TQLI2" : " Too many iterations in TQLI1");
                break;
            }
            ++iter;
            // The shift comes from the 2 by 2 block at l. With d = (2, 2) and e(1) = 1, g is 0, r
            // is 1 and the sweep starts from g = 1; its single rotation gives d = (1, 3) and e(1)
            // = 0.
            float g = (d(l + 1) - d(l)) / (2.0f * e(l));
            float r = std::sqrt(g * g + 1.0f);
            g = d(m) - d(l) + e(l) / (g + Sign_Of(r, g));
            float s = 1.0f, c = 1.0f, p = 0.0f;
            bool early = false;
            for (int i = m - 1; i >= l; --i) {
                const float f = s * e(i);
                const float b = c * e(i);
                r = std::sqrt(f * f + g * g);
                e(i + 1) = r;
                // r divides below, so a vanishing one ends the sweep early: the pending p is taken
                // off d(i + 1) and the search for a split starts again, bypassing the updates
                // after the loop.
                if (Within_Tol(r, tol)) {
                    d(i + 1) -= p;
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
                if constexpr (Vectors) {
                    for (int k = 1; k <= n; ++k) {
                        const float fz = z(k, i + 1), zz = z(k, i);
                        z(k, i + 1) = s * zz + c * fz;
                        z(k, i) = c * zz - s * fz;
                    }
                }
            }
            if (early) continue;
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0f;
        }
    }
}

// Selection from the largest down; v may be null (no vectors).
void Sort_Down(vtlo::Vec_View<float> d, int nn, vtlo::Mat_View<float>* v) {
    for (int i = 1; i <= nn - 1; ++i) {
        int k = i;
        float p = d(i);
        // The comparison below takes the last of equal values: (2, 5, 5) exchanges positions 1 and
        // 3 and gives (5, 5, 2).
        for (int j = i + 1; j <= nn; ++j)
            if (d(j) >= p) {
                k = j;
                p = d(j);
            }
        if (k != i) {
            d(k) = d(i);
            d(i) = p;
            if (v)
                for (int r = 1; r <= nn; ++r) std::swap((*v)(r, i), (*v)(r, k));
        }
    }
}

// Negative extents count as zero, so n = 0 passes and the callers return without an error.
bool Extent_Ok(int rows, int cols, int n) { return (rows > 0 ? rows : 0) >= n && (cols > 0 ? cols : 0) >= n; }

}  // namespace

void Legacy_Tridiagonalize1(vtlo::Mat_View<float> a, const int32_t& n, vtlo::Vec_View<float> d,
                            vtlo::Vec_View<float> e) {
    if (n < 1 || !Fits(a, n) || d.size() < n || e.size() < n) return;
    Tridiagonalize<false>(a, n, d, e);
}
void Legacy_Tridiagonalize2(vtlo::Mat_View<float> a, const int32_t& n, vtlo::Vec_View<float> d,
                            vtlo::Vec_View<float> e) {
    if (n < 1 || !Fits(a, n) || d.size() < n || e.size() < n) return;
    Tridiagonalize<true>(a, n, d, e);
}

void TQLI1(vtlo::Vec_View<float> d, vtlo::Vec_View<float> e, const int32_t& n) {
    if (d.size() < n || e.size() < n) return;
    QL<false>(d, e, n, vtlo::Mat_View<float>());
}
void TQLI2(vtlo::Vec_View<float> d, vtlo::Vec_View<float> e, const int32_t& n, vtlo::Mat_View<float> z) {
    if (d.size() < n || e.size() < n || !Fits(z, n)) return;
    QL<true>(d, e, n, z);
}

void Legacy_Sort_Eigen(vtlo::Vec_View<float> d, vtlo::Mat_View<float> v, const int32_t& n, const int32_t& ivec) {
    if (n < 1 || d.size() < n || (ivec == 1 && !Fits(v, n))) return;
    Sort_Down(d, n, ivec == 1 ? &v : nullptr);
}

void Diagonalize_SYMM(vtlo::Mat_View<const float> a, const int32_t& n, vtlo::Vec_View<float> e,
                      std::optional<vtlo::Mat_View<float>> eigen, std::optional<int32_t> norder) {
    // Cleared over its whole length before any check, so a rejected call and the entries beyond n
    // read as 0.
    for (int i = 1; i <= e.size(); ++i) e(i) = 0.0f;
    Legacy_Clear_Math_Error();
    if (!Extent_Ok(a.rows(), a.cols(), n) || e.size() < n || (eigen && !Extent_Ok(eigen->rows(), eigen->cols(), n))) {
        Set_Error_As_Written(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
        return;
    }
    if (n < 1) return;
    const std::size_t nn = static_cast<std::size_t>(n);
    // The reduction overwrites its matrix, so it gets a copy; up to order 8 this fits the 64 stack
    // elements.
    Work<float, 64> zs(nn * nn);
    Work<float, 8> es(nn);
    vtlo::Mat_View<float> z = vtlo::Col_View(zs.data(), n, n);
    vtlo::Vec_View<float> ew(es.data(), n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) z(i, j) = a(i, j);
    if (eigen) {
        Tridiagonalize<true>(z, n, e, ew);
        QL<true>(e, ew, n, z);
    } else {
        Tridiagonalize<false>(z, n, e, ew);
        QL<false>(e, ew, n, z);
    }
    // The mere presence of norder, whatever its value, leaves the values unsorted.
    if (!norder) Sort_Down(e, n, eigen ? &z : nullptr);
    if (eigen)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) (*eigen)(i, j) = z(i, j);
}

void Diagonalize_HERM(vtlo::Mat_View<const std::complex<float>> a, const int32_t& n, vtlo::Vec_View<float> e,
                      std::optional<vtlo::Mat_View<std::complex<float>>> eigen, std::optional<int32_t> /*norder*/) {
    for (int i = 1; i <= e.size(); ++i) e(i) = 0.0f;
    Legacy_Clear_Math_Error();
    // For n = 23170 the doubled order is 46340, whose square 2147395600 still fits a 32-bit int;
    // the next n would exceed it.
    if (!Extent_Ok(a.rows(), a.cols(), n) || e.size() < n || (eigen && !Extent_Ok(eigen->rows(), eigen->cols(), n)) ||
        n > 23170) {
        Set_Error_As_Written(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
        return;
    }
    if (n < 1) return;
    const int n2 = 2 * n;
    // A Hermitian matrix X + iY becomes the real symmetric matrix with rows (X, -Y) and (Y, X),
    // which has each eigenvalue twice. A real eigenvector (u, v) of it stands for the complex
    // vector u + iv, which is how the result is put together at the end.
    vtlo::Col_Matrix<float> z(n2, n2);
    std::vector<float> d(static_cast<std::size_t>(n2)), ew(static_cast<std::size_t>(n2));
    for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= n; ++r) {
            const float re = a(r, c).real(), im = a(r, c).imag();
            z(r, c) = re;
            z(r, n + c) = -im;
            z(n + r, c) = im;
            z(n + r, n + c) = re;
        }
    vtlo::Mat_View<float> zv = z.view();
    vtlo::Vec_View<float> dv(d), evv(ew);
    // The two copies of each eigenvalue are paired by the decreasing order,
    // also when no order is asked for: taking every other value of an
    // unordered list could give one eigenvalue twice.
    if (eigen) {
        Tridiagonalize<true>(zv, n2, dv, evv);
        QL<true>(dv, evv, n2, zv);
        Sort_Down(dv, n2, &zv);
    } else {
        Tridiagonalize<false>(zv, n2, dv, evv);
        QL<false>(dv, evv, n2, zv);
        Sort_Down(dv, n2, nullptr);
    }
    // The zero-based index 2k - 2 and the one-based column 2k - 1 below name the same pair member.
    // Sorted values (1, 1, -1, -1) give e = (1, -1).
    for (int k = 1; k <= n; ++k) e(k) = d[static_cast<std::size_t>(2 * k - 2)];
    if (eigen)
        for (int k = 1; k <= n; ++k)
            for (int r = 1; r <= n; ++r) (*eigen)(r, k) = std::complex<float>(z(r, 2 * k - 1), z(n + r, 2 * k - 1));
}

}  // namespace vtlo_legacy
