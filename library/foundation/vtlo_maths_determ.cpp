// Determinants: closed forms of orders 2, 3 and 4, the elimination kernels,
// the pseudo-determinant and the triple products.
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_maths_work.h"

namespace vtlo {

namespace maths_detail {
// Factors a in place. real_kernel relies on three results: the diagonal of the triangular factor
// left in a, a starting sign in d, and the singular flag. It passes a null indx because it needs
// no record of the row exchanges.
void lu_factor(Mat_View<float> a, float& d, bool& singular, int32_t* indx);
}

using maths_detail::cabs_d;
using maths_detail::cmul;
using maths_detail::Eps_23;
using maths_detail::Work_Mat;
using cfloat = std::complex<float>;

namespace {

// Integer arithmetic that wraps around on 32-bit overflow, without undefined
// behaviour: done in unsigned arithmetic and converted back.
struct Wrap {
    uint32_t v;
    // Implicit, so that det2<Wrap> accepts plain int32_t elements straight from a view.
    Wrap(int32_t x) : v(static_cast<uint32_t>(x)) {}
    explicit Wrap(uint32_t x, int) : v(x) {}
    // Results are kept modulo 2^32: 65536 * 65536 gives 0, and 2147483647 + 1 comes back from
    // get() as -2147483648.
    friend Wrap operator*(Wrap a, Wrap b) { return Wrap(a.v * b.v, 0); }
    friend Wrap operator+(Wrap a, Wrap b) { return Wrap(a.v + b.v, 0); }
    friend Wrap operator-(Wrap a, Wrap b) { return Wrap(a.v - b.v, 0); }
    int32_t get() const { return static_cast<int32_t>(v); }
};

template <class T>
T mul(T a, T b) { return a * b; }
// Overload resolution prefers this non-template form for cfloat, so det2, det3 and det4 send
// complex products through cmul, while float and Wrap use their own operator*.
cfloat mul(cfloat a, cfloat b) { return cmul(a, b); }

template <class T>
T det2(T a11, T a12, T a21, T a22) { return mul(a11, a22) - mul(a12, a21); }

// Laplace expansion along the first row of the 3x3 matrix m(i, j).
template <class T, class M>
T det3(const M& m) {
    // The second cofactor has its two products exchanged, which absorbs its minus sign; hence
    // three plain additions.
    return mul(m(1, 1), det2<T>(m(2, 2), m(2, 3), m(3, 2), m(3, 3))) +
           mul(m(1, 2), mul(m(2, 3), m(3, 1)) - mul(m(2, 1), m(3, 3))) +
           mul(m(1, 3), det2<T>(m(2, 1), m(2, 2), m(3, 1), m(3, 2)));
}

// The 3x3 matrix left when row 1 and column j of a 4x4 matrix are struck out.
template <class T, class M>
struct Minor4 {
    // Held by reference, so a Minor4 must not outlive the matrix; det4 uses each one only within
    // the call that builds it.
    const M& m;
    int skip;
    // With skip = 2, columns 1, 2, 3 read columns 1, 3, 4 of m, and row i reads row i + 1.
    T operator()(int i, int j) const { return m(i + 1, j >= skip ? j + 1 : j); }
};

template <class T, class M>
T det4(const M& m) {
    const T m1 = det3<T>(Minor4<T, M>{m, 1}), m2 = det3<T>(Minor4<T, M>{m, 2});
    const T m3 = det3<T>(Minor4<T, M>{m, 3}), m4 = det3<T>(Minor4<T, M>{m, 4});
    return mul(m(1, 1), m1) - mul(m(1, 2), m2) + mul(m(1, 3), m3) - mul(m(1, 4), m4);
}

// Integer matrix seen through wrapping arithmetic.
struct Wrap_View {
    Mat_View<const int32_t> a;
    Wrap operator()(int i, int j) const { return Wrap(a(i, j)); }
};

// Only a lower bound on the extents: a larger array is accepted and its leading k x k block is
// used.
template <class T>
bool fits(Mat_View<const T> a, int k) { return a.rows() >= k && a.cols() >= k; }

// Real kernel on a float copy: sign * exp(sum ln|u_ii|). false when singular.
template <class T>
bool real_kernel(Mat_View<const T> a, int n, float& det) {
    Work_Mat<float, 8> b(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) b(i, j) = static_cast<float>(a(i, j));
    float d = 1.0f;
    bool singular = false;
    maths_detail::lu_factor(b.view(), d, singular, nullptr);
    if (singular) return false;
    // Summing logarithms keeps the running value in range: diagonal elements 1e30, 1e30, 1e-30,
    // 1e-30 sum to about 0 and give about 1, where a running float product would overflow at the
    // second factor. The logarithm drops the sign, so it is tracked apart.
    float s = 0.0f, sign = d;
    for (int i = 1; i <= n; ++i) {
        s += std::log(std::fabs(b(i, i)));
        if (b(i, i) < 0.0f) sign = -sign;
    }
    det = sign * std::exp(s);
    return true;
}

const char* const Msg_Order_R = "MATHS@DETERN_R: The order is larger than the array!";
const char* const Msg_Order_I = "MATHS@DETERN_I: The order is larger than the array!";
const char* const Msg_Order_C = "MATHS@DETERN_C: The order is larger than the array!";

}  // namespace

// ---------------------------------------------------------------------------
// Closed forms

cfloat Determ2D_C(Mat_View<const cfloat> a) { return fits(a, 2) ? det2<cfloat>(a(1, 1), a(1, 2), a(2, 1), a(2, 2)) : cfloat(); }
// A view smaller than the order gives zero without a message, the same value as a singular matrix;
// DETERMINANT_I tests the size first in order to report it.
int32_t Determ2D_I(Mat_View<const int32_t> a) {
    return fits(a, 2) ? det2<Wrap>(a(1, 1), a(1, 2), a(2, 1), a(2, 2)).get() : 0;
}
float Determ2D_R(Mat_View<const float> a) { return fits(a, 2) ? det2<float>(a(1, 1), a(1, 2), a(2, 1), a(2, 2)) : 0.0f; }

cfloat Determ3D_C(Mat_View<const cfloat> a) { return fits(a, 3) ? det3<cfloat>(a) : cfloat(); }
// The result is exact modulo 2^32, hence exact whenever the true determinant fits in 32 bits, even
// if partial products do not.
int32_t Determ3D_I(Mat_View<const int32_t> a) { return fits(a, 3) ? det3<Wrap>(Wrap_View{a}).get() : 0; }
float Determ3D_R(Mat_View<const float> a) { return fits(a, 3) ? det3<float>(a) : 0.0f; }

cfloat Determ4D_C(Mat_View<const cfloat> a) { return fits(a, 4) ? det4<cfloat>(a) : cfloat(); }
int32_t Determ4D_I(Mat_View<const int32_t> a) { return fits(a, 4) ? det4<Wrap>(Wrap_View{a}).get() : 0; }
float Determ4D_R(Mat_View<const float> a) { return fits(a, 4) ? det4<float>(a) : 0.0f; }

int32_t Triple_Product_I(Vec_View<const int32_t> u, Vec_View<const int32_t> v, Vec_View<const int32_t> w) {
    if (u.size() < 3 || v.size() < 3 || w.size() < 3) return 0;
    const Wrap r = Wrap(u(1)) * (Wrap(v(2)) * Wrap(w(3)) - Wrap(v(3)) * Wrap(w(2))) +
                   Wrap(u(2)) * (Wrap(v(3)) * Wrap(w(1)) - Wrap(v(1)) * Wrap(w(3))) +
                   Wrap(u(3)) * (Wrap(v(1)) * Wrap(w(2)) - Wrap(v(2)) * Wrap(w(1)));
    return r.get();
}

float Triple_Product_R(Vec_View<const float> u, Vec_View<const float> v, Vec_View<const float> w) {
    if (u.size() < 3 || v.size() < 3 || w.size() < 3) return 0.0f;
    return u(1) * (v(2) * w(3) - v(3) * w(2)) + u(2) * (v(3) * w(1) - v(1) * w(3)) +
           u(3) * (v(1) * w(2) - v(2) * w(1));
}

// ---------------------------------------------------------------------------
// Kernels

float DETERN_R(Mat_View<const float> a, int32_t n) {
    // The determinant of an empty matrix is 1; DETERMINANT_R instead treats orders below 2 as an
    // error and returns 0.
    if (n <= 0) return 1.0f;
    if (!fits(a, n)) {
        Set_Error_Msg(1, Msg_Order_R);
        return 0.0f;
    }
    float det = 0.0f;
    if (!real_kernel(a, n, det)) {
        Set_Error_Msg(1, "MATHS@DETERN_R:The array is singular!");
        return 0.0f;
    }
    return det;
}

// Works in float, unlike the closed integer forms: the result is a rounded approximation, since a
// float carries 24 significant bits, and a value out of range is reported, not wrapped.
int32_t DETERN_I(Mat_View<const int32_t> a, int32_t n) {
    if (n <= 0) return 1;
    if (!fits(a, n)) {
        Set_Error_Msg(1, Msg_Order_I);
        return 0;
    }
    float det = 0.0f;
    if (!real_kernel(a, n, det)) {
        Set_Error_Msg(1, "MATHS@DETERN_I:The array is singular!");
        return 0;
    }
    // nearest integer, halves away from zero; never convert a value outside
    // the 32-bit range (or a NaN)
    const float r = std::round(det);
    // 2147483648.0f is exactly 2^31, one above the largest int32_t, so the upper bound is
    // excluded; the negated test also catches a NaN, for which both comparisons are false.
    if (!(r >= -2147483648.0f && r < 2147483648.0f)) {
        Set_Error_Msg(1, "MATHS@DETERN_I: The determinant is out of the integer range!");
        return 0;
    }
    return static_cast<int32_t>(r);
}

// Gaussian elimination with full pivoting: det gathers the product of the pivots, and each row or
// column exchange flips its sign.
cfloat DETERN_C(Mat_View<const cfloat> a, int32_t n) {
    cfloat det(1.0f, 0.0f);
    if (n <= 0) return det;
    if (!fits(a, n)) {
        Set_Error_Msg(1, Msg_Order_C);
        return cfloat();
    }
    Work_Mat<cfloat, 4> b(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) b(i, j) = a(i, j);
    for (int k = 1; k <= n; ++k) {
        int r = k, c = k;
        double big = cabs_d(b(k, k));
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n; ++j) {
                const double m = cabs_d(b(i, j));
                if (m > big) {
                    big = m;
                    r = i;
                    c = j;
                }
            }
        const cfloat p = b(r, c);
        if (r != k) det = -det;
        if (c != k) det = -det;
        det = cmul(det, p);
        // A partial product under the threshold ends the work at once and is returned as it
        // stands, with no message.
        if (cabs_d(det) < static_cast<double>(Eps_23)) return det;
        if (r != k)
            for (int j = 1; j <= n; ++j) std::swap(b(r, j), b(k, j));
        if (c != k)
            for (int i = 1; i <= n; ++i) std::swap(b(i, c), b(i, k));
        // Reached with a small pivot only when the product of the earlier pivots was large enough
        // to keep det above the threshold.
        if (cabs_d(p) < static_cast<double>(Eps_23)) {
            Set_Error_Msg(1, "MATHS@DETERN_C: Pivot too small for this complex array!");
            return det;
        }
        // Complex quotient x / p = x * conj(p) / |p|^2, formed in double: for 1 / i, xr = 1 and pi
        // = 1 give (0, -1).
        const double pr = p.real(), pi = p.imag(), p2 = pr * pr + pi * pi;
        for (int j = k + 1; j <= n; ++j) {
            const double xr = b(k, j).real(), xi = b(k, j).imag();
            b(k, j) = cfloat(static_cast<float>((xr * pr + xi * pi) / p2), static_cast<float>((xi * pr - xr * pi) / p2));
        }
        // Column k is not zeroed: later searches and updates start at k + 1, so what is left there
        // never enters det.
        for (int i = k + 1; i <= n; ++i)
            for (int j = k + 1; j <= n; ++j) b(i, j) = b(i, j) - cmul(b(i, k), b(k, j));
    }
    return det;
}

// The matrix X + iY becomes the real 2n x 2n block matrix [X, -Y; Y, X], whose determinant is |det
// a|^2, so the phase is lost. For n = 1 and a = 3 + 4i, the rows (3, -4) and (4, 3) give 25.
float PSEUDODETERM(Mat_View<const cfloat> a, int32_t n) {
    if (n <= 0) return 1.0f;
    if (!fits(a, n)) {
        Set_Error_Msg(1, "MATHS@PSEUDODETERM: The order is larger than the array!");
        return 0.0f;
    }
    const int m = 2 * n;
    Matrix<float> b(m, m);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            const float x = a(i, j).real(), y = a(i, j).imag();
            b(i, j) = x;
            b(i, n + j) = -y;
            b(n + i, j) = y;
            b(n + i, n + j) = x;
        }
    float det = 0.0f;
    if (!real_kernel(Mat_View<const float>(b), m, det)) {
        Set_Error_Msg(1, "MATHS@PSEUDODETERM: The array is singular!");
        return 0.0f;
    }
    return det;
}

// ---------------------------------------------------------------------------
// Entries

cfloat DETERMINANT_C(Mat_View<const cfloat> a, int32_t n) {
    if (n <= 1) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_C: Dimension <=1 for Determinant procedure!");
        return cfloat();
    }
    // Only orders up to 4 are tested here, since their closed forms return zero silently; DETERN_C
    // makes its own test and sets its own message for larger ones.
    if (n <= 4 && !fits(a, n)) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_C: The order is larger than the array!");
        return cfloat();
    }
    switch (n) {
        case 2: return Determ2D_C(a);
        case 3: return Determ3D_C(a);
        case 4: return Determ4D_C(a);
        default: return DETERN_C(a, n);
    }
}

// Overflow differs with the order: up to 4 the result wraps modulo 2^32, from 5 on DETERN_I sets
// an error and returns 0.
int32_t DETERMINANT_I(Mat_View<const int32_t> a, int32_t n) {
    if (n <= 1) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_I: Dimension <=1 for Determinant procedure!");
        return 0;
    }
    if (n <= 4 && !fits(a, n)) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_I: The order is larger than the array!");
        return 0;
    }
    switch (n) {
        case 2: return Determ2D_I(a);
        case 3: return Determ3D_I(a);
        case 4: return Determ4D_I(a);
        default: return DETERN_I(a, n);
    }
}

float DETERMINANT_R(Mat_View<const float> a, int32_t n) {
    if (n <= 1) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_R: Dimension <=1 for Determinant procedure!");
        return 0.0f;
    }
    if (n <= 4 && !fits(a, n)) {
        Set_Error_Msg(1, "MATHS@DETERMINANT_R: The order is larger than the array!");
        return 0.0f;
    }
    switch (n) {
        case 2: return Determ2D_R(a);
        case 3: return Determ3D_R(a);
        case 4: return Determ4D_R(a);
        default: return DETERN_R(a, n);
    }
}

}  // namespace vtlo
