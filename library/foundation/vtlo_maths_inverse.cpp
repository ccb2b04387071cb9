// Matrix inversion: the closed forms of orders 2 to 4, the Gauss-Jordan
// inverse with full pivoting of complex matrices, the library's entry
// Inverse_Matrix, the scale-aware 3x3 inverse, and the columns a normal
// matrix does not determine.
#include <algorithm>
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_maths_work.h"

namespace vtlo {

using maths_detail::cabs_d;
using maths_detail::cmul;
using maths_detail::Eps_23;
using maths_detail::Work_Buf;
using maths_detail::Work_Mat;
using cfloat = std::complex<float>;

namespace {

const char* const Msg_Size_Int = "Inverse_Matrix@VTLO_Maths: The dimension of the integer arrary have to be > 1!";
const char* const Msg_Square_Int = "Inverse_Matrix@VTLO_Maths: The integer arrary have to be square NxN!";
const char* const Msg_Size_Cmp = "Inverse_Matrix@VTLO_Maths: The dimension of the complex arrary have to be > 1!";
const char* const Msg_Square_Cmp = "Inverse_Matrix@VTLO_Maths: The complex arrary have to be square NxN!";

float mul(float a, float b) { return a * b; }
double mul(double a, double b) { return a * b; }
cfloat mul(cfloat a, cfloat b) { return cmul(a, b); }

// |D| <= Lib_Epsilon: real forms in single precision, complex forms with the
// modulus and the comparison in double. A NaN determinant passes.
bool det_small(float d) { return std::fabs(d) <= Lib_Epsilon; }
bool det_small(cfloat d) { return cabs_d(d) <= static_cast<double>(Lib_Epsilon); }

float reciprocal(float d) { return 1.0f / d; }
cfloat reciprocal(cfloat d) {
    const double x = d.real(), y = d.imag(), den = x * x + y * y;
    return cfloat(static_cast<float>(x / den), static_cast<float>(-y / den));
}

template <class T>
T det3(const T (&m)[3][3]) {
    return mul(m[0][0], mul(m[1][1], m[2][2]) - mul(m[1][2], m[2][1])) +
           mul(m[0][1], mul(m[1][2], m[2][0]) - mul(m[1][0], m[2][2])) +
           mul(m[0][2], mul(m[1][0], m[2][1]) - mul(m[1][1], m[2][0]));
}

// Cofactors C(i, j) (0-based here) of a K x K matrix.
template <class T>
void cofactors(const T (&a)[2][2], T (&c)[2][2]) {
    c[0][0] = a[1][1];
    c[0][1] = -a[1][0];
    c[1][0] = -a[0][1];
    c[1][1] = a[0][0];
}

template <class T>
void cofactors(const T (&a)[3][3], T (&c)[3][3]) {
    // C(i, j) is B'(j, i) of the adjugate table
    c[0][0] = mul(a[1][1], a[2][2]) - mul(a[1][2], a[2][1]);
    c[0][1] = mul(a[1][2], a[2][0]) - mul(a[1][0], a[2][2]);
    c[0][2] = mul(a[1][0], a[2][1]) - mul(a[1][1], a[2][0]);
    c[1][0] = mul(a[0][2], a[2][1]) - mul(a[0][1], a[2][2]);
    c[1][1] = mul(a[0][0], a[2][2]) - mul(a[0][2], a[2][0]);
    c[1][2] = mul(a[0][1], a[2][0]) - mul(a[0][0], a[2][1]);
    c[2][0] = mul(a[0][1], a[1][2]) - mul(a[0][2], a[1][1]);
    c[2][1] = mul(a[0][2], a[1][0]) - mul(a[0][0], a[1][2]);
    c[2][2] = mul(a[0][0], a[1][1]) - mul(a[0][1], a[1][0]);
}

template <class T>
void cofactors(const T (&a)[4][4], T (&c)[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            T mn[3][3];
            for (int r = 0, rr = 0; r < 4; ++r) {
                if (r == i) continue;
                for (int q = 0, qq = 0; q < 4; ++q)
                    if (q != j) mn[rr][qq++] = a[r][q];
                ++rr;
            }
            const T m = det3(mn);
            c[i][j] = ((i + j) % 2 == 0) ? m : -m;
        }
}

// The scheme shared by the six closed forms: test the determinant against
// Lib_Epsilon (error but no stop), then adjugate times the reciprocal of the
// first-row expansion d. The test determinant (the Laplace expansion along
// the first row of DETERMINANT_R / DETERMINANT_C) is formed from the same
// minors in the same order as d, so the two are equal to the last bit and d
// serves for both.
template <class T, int K>
inline void closed_inverse(const T (&a)[K][K], T (&b)[K][K], const char* msg) {
    T c[K][K];
    cofactors(a, c);
    T d = mul(a[0][0], c[0][0]);
    for (int j = 1; j < K; ++j) d = d + mul(a[0][j], c[0][j]);
    if (det_small(d)) Set_Error_Msg(1, msg);
    const T r = reciprocal(d);
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) b[i][j] = mul(c[j][i], r);
}

template <class T, int K>
inline void closed_inverse_view(Mat_View<const T> a, Mat_View<T> b, const char* msg) {
    T w[K][K], r[K][K];
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) w[i][j] = a(i + 1, j + 1);
    closed_inverse<T, K>(w, r, msg);
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) b(i + 1, j + 1) = r[i][j];
}

// A closed form called on its own: a view smaller than K x K is read as far
// as it goes, the rest taken as zero.
template <class T, int K>
Matrix<T> closed_form(Mat_View<const T> a, const char* msg) {
    T w[K][K] = {}, r[K][K];
    for (int i = 0; i < std::min(K, a.rows()); ++i)
        for (int j = 0; j < std::min(K, a.cols()); ++j) w[i][j] = a(i + 1, j + 1);
    closed_inverse<T, K>(w, r, msg);
    Matrix<T> out(K, K);
    for (int i = 0; i < K; ++i)
        for (int j = 0; j < K; ++j) out(i + 1, j + 1) = r[i][j];
    return out;
}

// Straight-line MATINV3_R on views, the hot path of Inverse_Matrix: the same
// cofactors, divisor, test and products as the general scheme, in the same
// order, without the intermediate arrays.
inline void inverse3_real(Mat_View<const float> a, Mat_View<float> b);

const char* const Msg_Inv2_R = "MATINV2_R@MATHS: Determinant is zero, singular matrix!";
const char* const Msg_Inv3_R = "MATINV3_R@MATHS: Determinant is zero, singular matrix!";
const char* const Msg_Inv4_R = "MATINV4_R@MATHS: Determinant is zero, singular matrix!";
const char* const Msg_Inv2_C = "MATINV2_C@MATHS: Determinant is zero, singular matrix!";
const char* const Msg_Inv3_C = "MATINV3_C@MATHS: Determinant is zero, singular matrix!";
const char* const Msg_Inv4_C = "MATINV4_C@MATHS: Determinant is zero, singular matrix!";

inline void inverse3_real(Mat_View<const float> a, Mat_View<float> b) {
    if (!maths_inline::Inverse3_Real(a.data(), a.row_stride(), a.col_stride(), b.data(), b.row_stride(),
                                     b.col_stride()))
        Set_Error_Msg(1, Msg_Inv3_R);
}

// Real inverse of a square view of order n >= 2 into the zeroed n x n view b.
void inverse_real(Mat_View<const float> a, Mat_View<float> b) {
    switch (a.rows()) {
        case 2: closed_inverse_view<float, 2>(a, b, Msg_Inv2_R); break;
        case 3: inverse3_real(a, b); break;
        case 4: closed_inverse_view<float, 4>(a, b, Msg_Inv4_R); break;
        default: Invert_Matrix(a, b); break;
    }
}

// The size tests common to the three forms; true when a can be inverted.
bool sizes_ok(int n, int m, const char* size_msg, const char* square_msg) {
    if (n < 2 || m < 2) {
        Set_Error_Msg(1, size_msg);
        return false;
    }
    if (n != m) {
        Set_Error_Msg(1, square_msg);
        return false;
    }
    return true;
}

}  // namespace

Matrix<float> MATINV2_R(Mat_View<const float> a) { return closed_form<float, 2>(a, Msg_Inv2_R); }
Matrix<float> MATINV3_R(Mat_View<const float> a) { return closed_form<float, 3>(a, Msg_Inv3_R); }
Matrix<float> MATINV4_R(Mat_View<const float> a) { return closed_form<float, 4>(a, Msg_Inv4_R); }
Matrix<cfloat> MATINV2_C(Mat_View<const cfloat> a) { return closed_form<cfloat, 2>(a, Msg_Inv2_C); }
Matrix<cfloat> MATINV3_C(Mat_View<const cfloat> a) { return closed_form<cfloat, 3>(a, Msg_Inv3_C); }
Matrix<cfloat> MATINV4_C(Mat_View<const cfloat> a) { return closed_form<cfloat, 4>(a, Msg_Inv4_C); }

// ---------------------------------------------------------------------------

Matrix<cfloat> MatInv(Mat_View<const cfloat> a, int32_t n) {
    const int nn = std::max(n, 0);
    Matrix<cfloat> res(nn, nn);
    if (n < 1) return res;
    if (a.rows() < n || a.cols() < n) {
        Set_Error_Msg(1, "MatInv@VTLO_Maths: The order is larger than the array!");
        return res;
    }
    Work_Mat<cfloat, 4> w(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) w(i, j) = a(i, j);
    Work_Buf<int32_t, 8> prow(static_cast<std::size_t>(n)), pcol(static_cast<std::size_t>(n));
    Work_Buf<cfloat, 8> v(static_cast<std::size_t>(n));
    cfloat det(1.0f, 0.0f);
    for (int k = 1; k <= n; ++k) {
        int r = k, c = k;
        float m = static_cast<float>(cabs_d(w(k, k)));
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n; ++j) {
                // the modulus in double against the single-precision maximum
                const double t = cabs_d(w(i, j));
                if (t > m) {
                    m = static_cast<float>(t);
                    r = i;
                    c = j;
                }
            }
        prow(k) = r;
        pcol(k) = c;
        const cfloat p = w(r, c);
        cfloat dn = cmul(det, p);
        if (r != k) dn = -dn;
        if (c != k) dn = -dn;
        if (cabs_d(dn) < static_cast<double>(Eps_23)) {
            Set_Error_Msg(1, "MatInv@VTLO_Maths: Singular matrix!");
            return res;
        }
        if (r != k)
            for (int j = 1; j <= n; ++j) std::swap(w(k, j), w(r, j));
        if (c != k)
            for (int i = 1; i <= n; ++i) std::swap(w(i, k), w(i, c));
        for (int i = 1; i <= n; ++i) {
            v(i) = w(i, k);
            w(i, k) = cfloat();
        }
        v(k) = cfloat();
        w(k, k) = cfloat(1.0f, 0.0f);
        if (m < Eps_23) {
            Set_Error_Msg(1, "MatInv@VTLO_Maths: Pivot to small to work fine!");
            return res;
        }
        // row k divided by the pivot (complex quotient formed in double)
        const double pr = p.real(), pi = p.imag(), p2 = pr * pr + pi * pi;
        for (int j = 1; j <= n; ++j) {
            const double xr = w(k, j).real(), xi = w(k, j).imag();
            w(k, j) = cfloat(static_cast<float>((xr * pr + xi * pi) / p2), static_cast<float>((xi * pr - xr * pi) / p2));
        }
        for (int j = 1; j <= n; ++j) {
            const cfloat wk = w(k, j);
            for (int i = 1; i <= n; ++i) w(i, j) = w(i, j) - cmul(v(i), wk);
        }
        det = dn;
    }
    for (int k = n; k >= 1; --k)
        if (pcol(k) != k)
            for (int j = 1; j <= n; ++j) std::swap(w(k, j), w(pcol(k), j));
    for (int k = n; k >= 1; --k)
        if (prow(k) != k)
            for (int i = 1; i <= n; ++i) std::swap(w(i, k), w(i, prow(k)));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) res(i, j) = w(i, j);
    return res;
}

// ---------------------------------------------------------------------------

Matrix<float> Inverse_Matrix(Mat_View<const float> a) {
    const int n = std::max(a.rows(), 0), m = std::max(a.cols(), 0);
    Matrix<float> res(n, n);
    if (n == 3 && m == 3) {
        inverse3_real(a, res.view());
        return res;
    }
    if (!sizes_ok(n, m, Msg_Size_Int, Msg_Square_Int)) return res;
    inverse_real(a, res.view());
    return res;
}

void Inverse_Matrix(Mat_View<const float> a, Mat_View<float> b) {
    const int n = std::max(a.rows(), 0), m = std::max(a.cols(), 0);
    if (b.rows() != n || b.cols() != n) {
        Set_Error_Msg(1, "Inverse_Matrix@VTLO_Maths: The result array have to be NxN!");
        return;
    }
    if (n == 3 && m == 3) {  // the common case, straight to the closed form
        inverse3_real(a, b);
        return;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) b(i, j) = 0.0f;
    if (!sizes_ok(n, m, Msg_Size_Int, Msg_Square_Int)) return;
    inverse_real(a, b);
}

Matrix<float> Inverse_Matrix(Mat_View<const int32_t> a) {
    const int n = std::max(a.rows(), 0), m = std::max(a.cols(), 0);
    Matrix<float> res(n, n);
    if (!sizes_ok(n, m, Msg_Size_Int, Msg_Square_Int)) return res;
    Matrix<float> f(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) f(i, j) = static_cast<float>(a(i, j));
    inverse_real(Mat_View<const float>(f), res.view());
    return res;
}

Matrix<cfloat> Inverse_Matrix(Mat_View<const cfloat> a) {
    const int n = std::max(a.rows(), 0), m = std::max(a.cols(), 0);
    Matrix<cfloat> res(n, n);
    if (!sizes_ok(n, m, Msg_Size_Cmp, Msg_Square_Cmp)) return res;
    switch (n) {
        case 2: closed_inverse_view<cfloat, 2>(a, res.view(), Msg_Inv2_C); break;
        case 3: closed_inverse_view<cfloat, 3>(a, res.view(), Msg_Inv3_C); break;
        case 4: closed_inverse_view<cfloat, 4>(a, res.view(), Msg_Inv4_C); break;
        default: res = MatInv(a, n); break;
    }
    return res;
}

// ---------------------------------------------------------------------------

void Inverse_Matrix3_Scaled(Mat_View<const float> a, Mat_View<float> ainv) {
    if (a.rows() != 3 || a.cols() != 3 || ainv.rows() != 3 || ainv.cols() != 3) {
        Set_Error_Msg(1, "Inverse_Matrix3_Scaled@MATHS: The arrays have to be 3x3!");
        return;
    }
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a(i + 1, j + 1);
    double c[3][3];
    cofactors(m, c);
    const double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    double scale = 1.0;
    for (int j = 0; j < 3; ++j) scale *= std::sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
    if (std::fabs(det) <= static_cast<double>(Lib_Epsilon) * scale)
        Set_Error_Msg(1, "MATINV3_R@MATHS: Determinant is zero, singular matrix!");
    const double r = 1.0 / det;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ainv(i + 1, j + 1) = static_cast<float>(c[j][i] * r);
}

std::vector<bool> Undetermined_Columns(Mat_View<const double> c, const std::vector<int32_t>& order) {
    const int32_t n = std::min(c.rows(), c.cols());
    std::vector<bool> out(static_cast<std::size_t>(std::max(n, 0)), true);
    if (n < 1) return out;
    std::vector<int32_t> seq;
    std::vector<bool> listed(static_cast<std::size_t>(n), false);
    for (int32_t k : order)
        if (k >= 1 && k <= n && !listed[static_cast<std::size_t>(k - 1)]) {
            listed[static_cast<std::size_t>(k - 1)] = true;
            seq.push_back(k);
        }
    for (int32_t k = 1; k <= n; ++k)
        if (!listed[static_cast<std::size_t>(k - 1)]) seq.push_back(k);
    // In-order Cholesky factor L of the unit-diagonal matrix over the kept
    // columns (row a of L in l[a]): a new column k solves L y = its
    // elements against the kept ones, and what it adds is 1 - |y|^2.
    std::vector<int32_t> kept;
    std::vector<std::vector<double>> l;
    for (int32_t k : seq) {
        const double ckk = c(k, k);
        if (!(ckk > 0.0) || !std::isfinite(ckk)) continue;
        std::vector<double> y(kept.size() + 1);
        double share = 1.0;
        for (std::size_t a = 0; a < kept.size(); ++a) {
            const int32_t i = kept[a];
            double t = c(i, k) / std::sqrt(c(i, i) * ckk);
            for (std::size_t b = 0; b < a; ++b) t -= l[a][b] * y[b];
            y[a] = t / l[a][a];
            share -= y[a] * y[a];
        }
        if (!std::isfinite(share) || !(share > Undetermined_Share)) continue;
        y[kept.size()] = std::sqrt(share);
        kept.push_back(k);
        l.push_back(std::move(y));
        out[static_cast<std::size_t>(k - 1)] = false;
    }
    return out;
}

}  // namespace vtlo
