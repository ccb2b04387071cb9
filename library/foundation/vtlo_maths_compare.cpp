// Comparisons and vector tests of VTLO_MATHS: equality within Lib_Epsilon,
// integer and zero tests, cross products, collinearity, co-primality,
// reduction into the cell and traces.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_convert.h"

namespace vtlo {

namespace {

using cfloat = std::complex<float>;

// One component of the equality tests. A difference that is not a number
// makes the components differ.
bool differ(float a, float b) {
    // In 32-bit arithmetic; infinities of the same sign also subtract to NaN and so count as
    // different.
    const float d = a - b;
    // The NaN test has to be explicit: NaN > Lib_Epsilon is false, so without it a NaN component
    // would pass as equal.
    return std::isnan(d) || std::fabs(d) > Lib_Epsilon;
}
// Each part has its own tolerance, so the modulus of the difference may exceed Lib_Epsilon: with
// 1.0E-5, parts that are both off by 0.9E-5 still count as equal.
bool differ(const cfloat& a, const cfloat& b) { return differ(a.real(), b.real()) || differ(a.imag(), b.imag()); }
// Integers are compared exactly; Lib_Epsilon plays no part.
bool differ(int32_t a, int32_t b) { return a != b; }

// Shared body of the EQUAL_VECTOR_* routines; member is the type letter that completes the error
// message. The sizes are compared before anything else, so one index is valid in both vectors.
template <class T>
bool equal_vector(Vec_View<const T> a, Vec_View<const T> b, std::optional<int32_t> n, const char* member) {
    if (a.size() != b.size()) {
        Set_Error_Msg(1, std::string("MATHS@EQUAL_VECTOR_") + member + ": The size of A and B vector are different!");
        return false;
    }
    // Two empty vectors have no component to compare.
    if (a.size() <= 0) return true;
    int32_t count = a.size();
    // n can only shorten the comparison; a value above the size is ignored.
    if (n && *n < count) count = *n;
    // With n zero or negative the first component is still compared; it exists because empty
    // vectors have already returned.
    if (count < 1) count = 1;
    for (int32_t i = 1; i <= count; ++i)
        if (differ(a(i), b(i))) return false;
    return true;
}

// Shared body of the EQUAL_MATRIX_* routines. Both squareness tests come before the comparison of
// orders, so a single row count then describes both matrices and only the first failure is
// reported.
template <class T>
bool equal_matrix(Mat_View<const T> a, Mat_View<const T> b, std::optional<int32_t> n, const char* member) {
    const std::string head = std::string("EQUAL_MATRIX_") + member + "@MATHS: ";
    if (a.rows() != a.cols()) {
        Set_Error_Msg(1, head + "The A Matrix is not a square matrix NxN");
        return false;
    }
    if (b.rows() != b.cols()) {
        Set_Error_Msg(1, head + "The B Matrix is not a square matrix NxN");
        return false;
    }
    if (a.rows() != b.rows()) {
        Set_Error_Msg(1, head + "The shape of A and B Matrix are different");
        return false;
    }
    int32_t order = a.rows();
    if (n) {
        // An order that is too large is answered with false but, unlike the shape failures above,
        // leaves Lib_Error alone.
        if (*n > order) return false;
        // An order of zero or less is kept as it is: the loops do not run and the answer is true,
        // whereas equal_vector raises such a count to 1.
        order = *n;
    }
    for (int32_t i = 1; i <= order; ++i)
        for (int32_t j = 1; j <= order; ++j)
            if (differ(a(i, j), b(i, j))) return false;
    return true;
}

// Modulus of a complex number of 32-bit parts, in double.
double modulus(const cfloat& z) { return std::hypot(double(z.real()), double(z.imag())); }

bool nonzero(float x) { return std::fabs(x) > Lib_Epsilon; }
// The modulus is tested here, not the two parts separately as in differ.
bool nonzero(const cfloat& z) { return modulus(z) > double(Lib_Epsilon); }
bool nonzero(int32_t x) { return x != 0; }

// Count of components a collinearity test looks at: n or the size of a,
// never beyond either vector.
template <class T>
int32_t colinear_count(Vec_View<const T> a, Vec_View<const T> b, std::optional<int32_t> n) {
    // A zero or negative n passes through unchanged; the Co_Linear_* routines reject a count below
    // 1 themselves.
    int32_t count = n ? *n : a.size();
    if (count > a.size()) count = a.size();
    if (count > b.size()) count = b.size();
    return count;
}

// Returns a 1-based position, so 0 is free to mean that the first count components are all zero.
// count must not exceed the size of v.
template <class T>
int32_t first_nonzero(Vec_View<const T> v, int32_t count) {
    for (int32_t i = 1; i <= count; ++i)
        if (nonzero(v(i))) return i;
    return 0;
}

// Greatest common divisor of the magnitudes (0 for a null or empty vector),
// by repeated remainders.
uint64_t gcd_of(Vec_View<const int32_t> v) {
    // Starting from 0 works because gcd(0, x) = x, and zero components skip the inner loop. For
    // (12, 18), g goes 12, 18, 12, 6.
    uint64_t g = 0;
    for (int32_t i = 1; i <= v.size(); ++i) {
        // Widened before the absolute value is taken, since the magnitude of -2^31 does not fit in
        // 32 bits.
        uint64_t x = static_cast<uint64_t>(std::llabs(static_cast<long long>(v(i))));
        while (x != 0) {
            const uint64_t r = g % x;
            g = x;
            x = r;
        }
    }
    return g;
}

// 64-bit result, because the largest magnitude can be 2^31.
uint64_t largest_magnitude(Vec_View<const int32_t> v) {
    uint64_t m = 0;
    for (int32_t i = 1; i <= v.size(); ++i) {
        const uint64_t x = static_cast<uint64_t>(std::llabs(static_cast<long long>(v(i))));
        if (x > m) m = x;
    }
    return m;
}

bool is_prime(uint64_t x) {
    if (x < 2) return false;
    // A composite number has a divisor not above its square root, so the search can stop there; p
    // * p is formed in 64 bits.
    for (uint64_t p = 2; p * p <= x; ++p)
        if (x % p == 0) return false;
    return true;
}

// The first divisor found is necessarily prime, and when none is found x itself is prime: 35 gives
// 5, 7 gives 7. Meant for x >= 2, which Co_Prime ensures by returning earlier for a gcd of 1 or a
// null vector.
uint64_t smallest_prime_factor(uint64_t x) {
    for (uint64_t p = 2; p * p <= x; ++p)
        if (x % p == 0) return p;
    return x;
}

// The first prime not below the bound (2 for bounds up to 2).
uint64_t first_prime_reaching(int64_t bound) {
    // Also takes zero and negative bounds, which must not reach the unsigned conversion below. A
    // bound of 8 gives 11.
    if (bound <= 2) return 2;
    uint64_t p = static_cast<uint64_t>(bound);
    while (!is_prime(p)) ++p;
    return p;
}

// Wrapping 32-bit integer arithmetic, done in unsigned arithmetic so that an
// overflow is defined.
int32_t wrap(uint64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); }
// Sign extension keeps the value modulo 2^32, so sums, differences and products of such terms have
// the right low 32 bits for wrap to extract. 2147483647 + 1 comes back as -2147483648.
uint64_t u(int32_t x) { return static_cast<uint64_t>(static_cast<int64_t>(x)); }

}  // namespace

bool EQUAL_VECTOR_C(Vec_View<const cfloat> a, Vec_View<const cfloat> b, std::optional<int32_t> n) {
    return equal_vector(a, b, n, "C");
}
bool EQUAL_VECTOR_I(Vec_View<const int32_t> a, Vec_View<const int32_t> b, std::optional<int32_t> n) {
    return equal_vector(a, b, n, "I");
}
bool EQUAL_VECTOR_R(Vec_View<const float> a, Vec_View<const float> b, std::optional<int32_t> n) {
    return equal_vector(a, b, n, "R");
}

bool EQUAL_MATRIX_C(Mat_View<const cfloat> a, Mat_View<const cfloat> b, std::optional<int32_t> n) {
    return equal_matrix(a, b, n, "C");
}
bool EQUAL_MATRIX_I(Mat_View<const int32_t> a, Mat_View<const int32_t> b, std::optional<int32_t> n) {
    return equal_matrix(a, b, n, "I");
}
bool EQUAL_MATRIX_R(Mat_View<const float> a, Mat_View<const float> b, std::optional<int32_t> n) {
    return equal_matrix(a, b, n, "R");
}

bool Is_Integer_Value(float x) {
    int32_t k = 0;
    // A value without a 32-bit nearest integer is rejected here, before k is used.
    if (!Checked_Nint(double(x), k)) return false;
    const float d = static_cast<float>(k) - x;
    return std::fabs(d) <= Lib_Epsilon;
}

bool Is_Integer_Vector(Vec_View<const float> v) {
    for (int32_t i = 1; i <= v.size(); ++i)
        if (!Is_Integer_Value(v(i))) return false;
    return true;
}

bool Is_Integer_Matrix(Mat_View<const float> a) {
    for (int32_t j = 1; j <= a.cols(); ++j)
        for (int32_t i = 1; i <= a.rows(); ++i)
            if (!Is_Integer_Value(a(i, j))) return false;
    return true;
}

bool Is_Zero_R(float x) { return std::fabs(x) <= Lib_Epsilon; }

bool Is_Zero_C(cfloat x) { return modulus(x) <= double(Lib_Epsilon); }

bool Co_Linear_R(Vec_View<const float> a, Vec_View<const float> b, std::optional<int32_t> n) {
    const int32_t count = colinear_count(a, b, n);
    if (count < 1) return false;
    const int32_t ia = first_nonzero(a, count), ib = first_nonzero(b, count);
    // Also covers one null vector against one that is not, since 0 then meets a positive position.
    // Past this test, ia == 0 means both are null, and otherwise b(ib) is a nonzero divisor.
    if (ia != ib) return false;
    if (ia == 0) return true;  // two null vectors
    // The first nonzero pair fixes the only candidate factor: a = (0, 2, 4) and b = (0, 1, 2) give
    // ia = ib = 2 and c = 2, and every residual is 0.
    const float c = a(ia) / b(ib);
    for (int32_t i = 1; i <= count; ++i) {
        // The residual is measured on the scale of a, so exchanging a and b can change the answer
        // when their lengths differ greatly.
        const float d = a(i) - c * b(i);
        if (std::fabs(d) > Lib_Epsilon) return false;
    }
    return true;
}

bool Co_Linear_I(Vec_View<const int32_t> a, Vec_View<const int32_t> b, std::optional<int32_t> n) {
    const int32_t count = colinear_count(a, b, n);
    if (count < 1) return false;
    const int32_t ia = first_nonzero(a, count), ib = first_nonzero(b, count);
    if (ia != ib) return false;
    if (ia == 0) return true;
    // The factor need not be an integer, so the test runs in float with the tolerance: (1, 2) and
    // (3, 6) are collinear with c near 1/3.
    const float c = static_cast<float>(a(ia)) / static_cast<float>(b(ib));
    for (int32_t i = 1; i <= count; ++i) {
        const float d = static_cast<float>(a(i)) - c * static_cast<float>(b(i));
        if (std::fabs(d) > Lib_Epsilon) return false;
    }
    return true;
}

bool Co_Linear_C(Vec_View<const cfloat> a, Vec_View<const cfloat> b, std::optional<int32_t> n) {
    const int32_t count = colinear_count(a, b, n);
    if (count < 1) return false;
    const int32_t ia = first_nonzero(a, count), ib = first_nonzero(b, count);
    if (ia != ib) return false;
    if (ia == 0) return true;
    // The quotient is formed in double and then rounded to 32-bit parts; the residuals below use
    // the rounded factor.
    const std::complex<double> q = std::complex<double>(a(ia)) / std::complex<double>(b(ib));
    const cfloat c(static_cast<float>(q.real()), static_cast<float>(q.imag()));
    for (int32_t i = 1; i <= count; ++i) {
        const cfloat d = a(i) - c * b(i);
        if (modulus(d) > double(Lib_Epsilon)) return false;
    }
    return true;
}

bool Co_Prime(Vec_View<const int32_t> v, std::optional<int32_t> nmax) {
    if (v.size() <= 0) return false;
    const uint64_t m = largest_magnitude(v);
    if (m == 1) return true;
    if (m == 0) return false;
    const uint64_t g = gcd_of(v);
    if (g == 1) return true;
    // Without nmax the bound is m, which the gcd divides, so any gcd above 1 ends in false at the
    // first test below.
    const int64_t bound = nmax ? int64_t(*nmax) : int64_t(m);
    // The primes tried are those up to the first prime reaching the bound;
    // the smallest prime dividing every component is that of the gcd.
    const uint64_t p = smallest_prime_factor(g);
    // The sign is checked first because a negative bound would become a huge unsigned number.
    if (bound > 0 && p <= uint64_t(bound)) return false;
    // Here p lies above the bound, yet it may still be the first prime that reaches it. For (35,
    // 70), p = 5: nmax = 4 reaches 5 and gives false, nmax = 3 stops at 3 and gives true.
    return p > first_prime_reaching(bound);
}

void Co_Prime_Vector(Vec_View<const int32_t> v, Vec_View<int32_t> w, int32_t& gcd) {
    const int32_t n = w.size() < v.size() ? w.size() : v.size();
    // The divisor comes from all of v, even when w is shorter. A null vector gets 1, which avoids
    // a division by zero.
    uint64_t g = largest_magnitude(v) < 2 ? 1 : gcd_of(v);
    // Only a vector of zeros and -2^31 has the gcd 2^31, which is no 32-bit
    // integer: it is then divided by 2^30 instead.
    if (g > uint64_t(INT32_MAX)) g /= 2;
    // Signs are kept: (4, -6, 10) has g = 2 and becomes (2, -3, 5).
    for (int32_t i = 1; i <= n; ++i) w(i) = static_cast<int32_t>(static_cast<int64_t>(v(i)) / static_cast<int64_t>(g));
    gcd = static_cast<int32_t>(g);
}

void Co_Prime_Vector(Vec_View<const int32_t> v, Vec_View<int32_t> w) {
    int32_t g = 1;
    Co_Prime_Vector(v, w, g);
}

std::array<cfloat, 3> Cross_Product_C(const std::array<cfloat, 3>& a, const std::array<cfloat, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<int32_t, 3> Cross_Product_I(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b) {
    // The products are taken on the unsigned images from u, where overflow is defined, and each
    // component is wrapped once at the end.
    return {wrap(u(a[1]) * u(b[2]) - u(a[2]) * u(b[1])), wrap(u(a[2]) * u(b[0]) - u(a[0]) * u(b[2])),
            wrap(u(a[0]) * u(b[1]) - u(a[1]) * u(b[0]))};
}

std::array<float, 3> Cross_Product_R(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::vector<float> Reduce_Mod_Lattice(Vec_View<const float> v) {
    std::vector<float> r(static_cast<std::size_t>(v.size() > 0 ? v.size() : 0));
    for (int32_t i = 1; i <= v.size(); ++i) {
        // The shift makes moderate negative values positive before truncation: -0.25 becomes 9.75
        // and yields 0.75. At -10.25 the sum is still negative and the result is -0.25.
        const float x = v(i) + 10.0f;
        r[static_cast<std::size_t>(i - 1)] = x - std::trunc(x);
    }
    return r;
}

void Split_Lattice_Translation(Vec_View<const float> v, Vec_View<float> vr, Vec_View<int32_t> lt) {
    const std::vector<float> r = Reduce_Mod_Lattice(v);
    for (int32_t i = 1; i <= v.size(); ++i) {
        const float ri = r[static_cast<std::size_t>(i - 1)];
        // vr(i) is written before v(i) is read again for lt(i), so vr must not share its elements
        // with v.
        if (i <= vr.size()) vr(i) = ri;
        if (i <= lt.size()) {
            int32_t k = 0;
            // The difference is rounded because it carries 32-bit rounding error. v = -0.25 gives
            // vr = 0.75 and lt = -1, so that v = vr + lt.
            lt(i) = Checked_Nint(double(v(i) - ri), k) ? k : 0;
        }
    }
}

std::complex<float> Trace_C(Mat_View<const cfloat> a) {
    const int32_t n = a.rows() < a.cols() ? a.rows() : a.cols();
    cfloat s(0.0f, 0.0f);
    for (int32_t i = 1; i <= n; ++i) s += a(i, i);
    return s;
}

int32_t Trace_I(Mat_View<const int32_t> a) {
    const int32_t n = a.rows() < a.cols() ? a.rows() : a.cols();
    // Summed modulo 2^64 and cut to 32 bits once at the end, which gives the same result as
    // wrapping after each addition.
    uint64_t s = 0;
    for (int32_t i = 1; i <= n; ++i) s += u(a(i, i));
    return wrap(s);
}

float Trace_R(Mat_View<const float> a) {
    const int32_t n = a.rows() < a.cols() ? a.rows() : a.cols();
    float s = 0.0f;
    for (int32_t i = 1; i <= n; ++i) s += a(i, i);
    return s;
}

}  // namespace vtlo
