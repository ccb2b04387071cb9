// Logical tests, the prime table and the small utilities of the older maths
// module.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Trial division fills the table in ascending order from 2, and the 1000th and last prime is 7919.
// Ascending order matters because the co-prime functions below stop at the first entry past a
// limit.
constexpr std::array<int32_t, 1000> Make_Primes() {
    std::array<int32_t, 1000> p{};
    int count = 0;
    for (int32_t c = 2; count < 1000; ++c) {
        bool prime = true;
        // A composite has a prime factor no larger than its square root, so primes beyond that
        // need no test. The test must include equality: 49 is rejected only because 7 * 7 <= 49
        // still lets 7 be tried. For c = 2 no primes are stored yet, so the loop is skipped and 2
        // is accepted.
        for (int k = 0; k < count && p[k] * p[k] <= c; ++k)
            if (c % p[k] == 0) {
                prime = false;
                break;
            }
        if (prime) p[count++] = c;
    }
    return p;
}

// |nearest integer - x| within tol; a NaN passes, a value whose nearest
// integer lies outside the 4-byte range fails (-2147483648 itself passes).
template <class T>
bool Near_Integer(T x, T tol) {
    if (std::isnan(x)) return true;
    const T r = std::round(x);
    const double rd = static_cast<double>(r);
    // The comparison is made in double, where both limits are exact even when T is float. An
    // infinity fails here as well.
    if (!(rd >= -2147483648.0 && rd < 2147483648.0)) return false;
    return !(std::abs(r - x) > tol);
}

template <class T>
bool Within(T d, T limit) {
    // The negated comparison lets a NaN count as within the limit, so the null, diagonal and
    // equality tests built on this accept NaN entries.
    return !(std::abs(d) > limit);
}

// Limits only from above: a zero or negative n comes back unchanged, so callers test for n < 1
// themselves.
int Clip(int32_t n, int size) { return std::min<int>(n, size); }

// Stops at the first element that ok rejects. An empty view gives true.
template <class T, class L>
bool All_Vec(vtlo::Vec_View<const T> v, L ok) {
    for (int i = 1; i <= v.size(); ++i)
        if (!ok(v(i))) return false;
    return true;
}

// The predicate receives the value, then its 1-based row and column, which lets the diagonal tests
// exempt i == j. A matrix without elements gives true.
template <class T, class L>
bool All_Mat(vtlo::Mat_View<const T> m, L ok) {
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= m.rows(); ++i)
            if (!ok(m(i, j), i, j)) return false;
    return true;
}

template <class T>
bool Equal_Vec(vtlo::Vec_View<const T> a, vtlo::Vec_View<const T> b, int n) {
    // Only the prefix common to both vectors and n is compared, so a length mismatch is not a
    // difference here. With n <= 0 nothing is compared and the result is true.
    n = std::min({n, a.size(), b.size()});
    for (int i = 1; i <= n; ++i) {
        // Integers must match exactly, reals within the tolerance. Two equal infinities subtract
        // to NaN, which Within accepts, while an infinity against a finite value fails.
        if constexpr (std::is_integral_v<T>) {
            if (a(i) != b(i)) return false;
        } else if (!Within<float>(a(i) - b(i), Legacy_Tolerance)) {
            return false;
        }
    }
    return true;
}

// Does no clipping of its own: callers must pass rows and cols that fit both views.
template <class T>
bool Equal_Mat(vtlo::Mat_View<const T> a, vtlo::Mat_View<const T> b, int rows, int cols) {
    for (int j = 1; j <= cols; ++j)
        for (int i = 1; i <= rows; ++i) {
            if constexpr (std::is_integral_v<T>) {
                if (a(i, j) != b(i, j)) return false;
            } else if (!Within<float>(a(i, j) - b(i, j), Legacy_Tolerance)) {
                return false;
            }
        }
    return true;
}

// Row 1 of limits holds the lower bounds and row 2 the upper ones, one column per value, both ends
// included. A NaN in a value or a limit makes the comparison false and so fails the test.
template <class T>
bool Bounds(int32_t n, vtlo::Mat_View<const T> limits, vtlo::Vec_View<const T> values) {
    // Comes before the row check, so an empty request succeeds whatever the shape of limits.
    if (n <= 0) return true;
    if (limits.rows() < 2) return false;
    n = std::min({n, limits.cols(), values.size()});
    for (int i = 1; i <= n; ++i)
        if (!(limits(1, i) <= values(i) && values(i) <= limits(2, i))) return false;
    return true;
}

// Tests whether a = r * b for one factor r, taken at the first nonzero element. For a = (0, 2, 4)
// and b = (0, 1, 2) both first nonzeros are at 2, r = 2 and every residual is 0, so the result is
// true.
template <class T, class Nonzero, class Ratio, class Residual>
bool Co_Linear(vtlo::Vec_View<const T> a, vtlo::Vec_View<const T> b, int32_t n, Nonzero nonzero, Ratio ratio,
               Residual residual_ok) {
    n = std::min({n, a.size(), b.size()});
    if (n < 1) return false;
    int ia = 0, ib = 0;
    for (int k = 1; k <= n && ia == 0; ++k)
        if (nonzero(a(k))) ia = k;
    for (int k = 1; k <= n && ib == 0; ++k)
        if (nonzero(b(k))) ib = k;
    // A vector with no nonzero element is collinear with nothing, not even another such vector.
    // First nonzeros at different places rule out a common factor, and equal places ensure that
    // the divisor b(ia) is nonzero.
    if (ia == 0 || ib == 0 || ia != ib) return false;
    const auto r = ratio(a(ia), b(ia));
    for (int k = 1; k <= n; ++k)
        if (!residual_ok(a(k), b(k), r)) return false;
    return true;
}

// Widened to 64 bits before taking the magnitude, since that of -2147483648 does not fit in 32
// bits. An empty view gives 0.
int64_t Largest_Magnitude(vtlo::Vec_View<const int32_t> v) {
    int64_t m = 0;
    for (int i = 1; i <= v.size(); ++i) m = std::max<int64_t>(m, std::llabs(static_cast<int64_t>(v(i))));
    return m;
}

// Returns the 1-based position of the extreme. The strict comparison keeps the first of equal
// values, and NaNs are skipped. If nothing is selected, as with an empty or all-NaN view, the
// result is 1.
template <class T, bool Max>
int32_t Extreme_Index(vtlo::Vec_View<const T> a) {
    int32_t k = 1;
    bool have = false;
    T best{};
    for (int i = 1; i <= a.size(); ++i) {
        const T v = a(i);
        if constexpr (!std::is_integral_v<T>)
            if (std::isnan(v)) continue;
        if (!have || (Max ? v > best : v < best)) {
            // a real equal to the starting infinity does not replace it
            if constexpr (!std::is_integral_v<T>)
                if (!have && std::isinf(v) && (Max ? v < 0 : v > 0)) continue;
            best = v;
            k = i;
            have = true;
        }
    }
    return k;
}

// For an ascending table, returns the last index whose entry is below x, with x at or beyond an
// end giving 1 or n. In (10, 20, 30), x = 25 gives 2, while x = 20 gives 1 because an equal inner
// entry counts as not below. An empty table gives 0.
template <class T>
int32_t Locate(vtlo::Vec_View<const T> xx, int32_t n, T x) {
    n = Clip(n, xx.size());
    if (n < 1) return 0;
    if (x <= xx(1)) return 1;
    if (x >= xx(n)) return n;
    const bool ascending = xx(1) < xx(n);
    // Both bounds start just outside the table and are never read as entries, since mid lies
    // strictly between them and so within 1..n.
    int32_t lo = 0, hi = n + 1;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (ascending == (xx(mid) < x)) lo = mid;
        else hi = mid;
    }
    return lo;
}

template <class T>
vtlo::Col_Matrix<T> Triangle(vtlo::Mat_View<const T> a, int32_t n, bool lower) {
    if (n <= 0) return vtlo::Col_Matrix<T>();
    vtlo::Col_Matrix<T> t(n, n);
    // When a is too small for n, only its leading square block is copied: a 2 by 5 source with n =
    // 3 gives m = 2 inside a 3 by 3 result.
    const int m = (a.rows() >= n && a.cols() >= n) ? n : std::min(a.rows(), a.cols());
    for (int i = 1; i <= m; ++i) {
        // Here i is the column and j the row. The lower triangle takes rows i to m and the upper
        // rows 1 to i, so both include the diagonal.
        const int from = lower ? i : 1, to = lower ? m : i;
        for (int j = from; j <= to; ++j) t(j, i) = a(j, i);
    }
    return t;
}

template <class T>
void Atan2_Angle(T y, T x, T& angle, bool degrees) {
    const T limit = T(1.0e-5f);
    const double pi = 3.141592653589793, half = 1.5707963267948966;
    // Near the origin the direction is meaningless, so the angle is set to 0.
    if (std::abs(x) < limit && std::abs(y) < limit) {
        angle = T(0);
        return;
    }
    double f;
    if (std::abs(x) < limit) {
        f = half;
    } else {
        const T ax = std::abs(x), ay = std::abs(y);
        // Dividing the smaller magnitude by the larger keeps the quotient at most 1. The second
        // form uses atan(ay / ax) = pi/2 - atan(ax / ay).
        f = ax > ay ? static_cast<double>(std::atan(ay / ax)) : half - static_cast<double>(std::atan(ax / ay));
        // f is a first-quadrant angle up to here. Negative x mirrors it about the vertical axis,
        // then negative y flips its sign. For y = -1, x = -1 it goes from 45 to 135 to -135
        // degrees.
        if (x < T(0)) f = pi - f;
    }
    double a = y < T(0) ? -f : f;
    if (degrees) a *= 57.29577951308232;
    angle = static_cast<T>(a);
}

}  // namespace

const std::array<int32_t, 1000> Legacy_Prime_Table = Make_Primes();

bool Legacy_Is_Zero_R(const float& x) { return Within(x, Legacy_Tolerance); }
bool Legacy_Is_Zero_C(const std::complex<float>& z) {
    // Taken in double, so that squaring large or tiny float parts neither overflows nor vanishes.
    const double m = std::hypot(static_cast<double>(z.real()), static_cast<double>(z.imag()));
    return !(m > static_cast<double>(Legacy_Tolerance));
}
bool Legacy_Is_Integer(const float& x) { return Near_Integer(x, Legacy_Tolerance); }
bool Legacy_Is_Integer_D(const double& x) { return Near_Integer(x, Legacy_Tolerance_Dp); }
bool Legacy_Is_Integer_Vector(vtlo::Vec_View<const float> v) {
    return All_Vec(v, [](float x) { return Near_Integer(x, Legacy_Tolerance); });
}
bool Legacy_Is_Integer_Vector_D(vtlo::Vec_View<const double> v) {
    return All_Vec(v, [](double x) { return Near_Integer(x, Legacy_Tolerance_Dp); });
}
bool Legacy_Is_Integer_Matrix(vtlo::Mat_View<const float> m) {
    return All_Mat(m, [](float x, int, int) { return Near_Integer(x, Legacy_Tolerance); });
}
bool Legacy_Is_Integer_Matrix_D(vtlo::Mat_View<const double> m) {
    return All_Mat(m, [](double x, int, int) { return Near_Integer(x, Legacy_Tolerance_Dp); });
}
bool Legacy_Is_Null_Vector_I(vtlo::Vec_View<const int32_t> v) {
    return All_Vec(v, [](int32_t x) { return x == 0; });
}
// The real null and diagonal tests use fixed limits, 1.0e-5 in single and 1.0e-8 in double, so
// they do not follow a change to Legacy_Tolerance.
bool Legacy_Is_Null_Vector_R(vtlo::Vec_View<const float> v) {
    return All_Vec(v, [](float x) { return Within(x, 1.0e-5f); });
}
bool Legacy_Is_Null_Vector_D(vtlo::Vec_View<const double> v) {
    return All_Vec(v, [](double x) { return Within(x, 1.0e-8); });
}
// The matrix need not be square, and the diagonal entries themselves may hold any value, zero
// included.
bool Legacy_Is_Diagonal_Matrix_I(vtlo::Mat_View<const int32_t> m) {
    return All_Mat(m, [](int32_t x, int i, int j) { return i == j || x == 0; });
}
bool Legacy_Is_Diagonal_Matrix_R(vtlo::Mat_View<const float> m) {
    return All_Mat(m, [](float x, int i, int j) { return i == j || Within(x, 1.0e-5f); });
}
bool Legacy_Is_Diagonal_Matrix_D(vtlo::Mat_View<const double> m) {
    return All_Mat(m, [](double x, int i, int j) { return i == j || Within(x, 1.0e-8); });
}

bool Legacy_Equal_Vector_I(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b, const int32_t& n) {
    return Equal_Vec(a, b, n);
}
bool Legacy_Equal_Vector_R(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b, const int32_t& n) {
    return Equal_Vec(a, b, n);
}
bool Legacy_Equal_Matrix_I(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<const int32_t> b, const int32_t& n) {
    // Compares the leading square block that fits n and both matrices. A zero or negative n leaves
    // nothing to compare and gives true.
    const int k = std::min({static_cast<int>(n), a.rows(), a.cols(), b.rows(), b.cols()});
    return Equal_Mat(a, b, k, k);
}
bool Legacy_Equal_Matrix_R(vtlo::Mat_View<const float> a, vtlo::Mat_View<const float> b, const int32_t& n) {
    const int k = std::min({static_cast<int>(n), a.rows(), a.cols(), b.rows(), b.cols()});
    return Equal_Mat(a, b, k, k);
}
// Unlike the version taking n, a difference in length alone makes the vectors unequal.
bool Legacy_Equal_Vector_I_Whole(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b) {
    return a.size() == b.size() && Equal_Vec(a, b, a.size());
}
bool Legacy_Equal_Vector_R_Whole(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b) {
    return a.size() == b.size() && Equal_Vec(a, b, a.size());
}
// Not symmetric: b may be larger than a, and its extra rows and columns are ignored. A 2 by 2 a
// can equal a 3 by 3 b, but swapping the arguments gives false.
bool Legacy_Equal_Matrix_I_Whole(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<const int32_t> b) {
    if (b.rows() < a.rows() || b.cols() < a.cols()) return false;
    return Equal_Mat(a, b, a.rows(), a.cols());
}
bool Legacy_Equal_Matrix_R_Whole(vtlo::Mat_View<const float> a, vtlo::Mat_View<const float> b) {
    if (b.rows() < a.rows() || b.cols() < a.cols()) return false;
    return Equal_Mat(a, b, a.rows(), a.cols());
}

bool Legacy_In_Bounds(const int32_t& n, vtlo::Mat_View<const float> limits, vtlo::Vec_View<const float> values) {
    return Bounds(n, limits, values);
}
bool Legacy_In_Bounds_I(const int32_t& n, vtlo::Mat_View<const int32_t> limits, vtlo::Vec_View<const int32_t> values) {
    return Bounds(n, limits, values);
}
bool Legacy_In_Bounds_D(const int32_t& n, vtlo::Mat_View<const double> limits, vtlo::Vec_View<const double> values) {
    return Bounds(n, limits, values);
}

// The ratio is formed in float, so (1, 2) against (2, 4) gives 0.5 where integer division would
// give 0.
bool Legacy_Co_Linear_I(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b, const int32_t& n) {
    return Co_Linear(
        a, b, n, [](int32_t x) { return x != 0; },
        [](int32_t x, int32_t y) { return static_cast<float>(x) / static_cast<float>(y); },
        [](int32_t x, int32_t y, float r) {
            return Within(static_cast<float>(x) - r * static_cast<float>(y), Legacy_Tolerance);
        });
}
// The tolerance also decides what counts as nonzero, so tiny leading entries are passed over when
// the ratio is chosen.
bool Legacy_Co_Linear_R(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b, const int32_t& n) {
    return Co_Linear(
        a, b, n, [](float x) { return std::abs(x) > Legacy_Tolerance; }, [](float x, float y) { return x / y; },
        [](float x, float y, float r) { return Within(x - r * y, Legacy_Tolerance); });
}
bool Legacy_Co_Linear_C(vtlo::Vec_View<const std::complex<float>> a, vtlo::Vec_View<const std::complex<float>> b,
                        const int32_t& n) {
    using C = std::complex<float>;
    using Z = std::complex<double>;
    const double tol = Legacy_Tolerance;
    return Co_Linear(
        a, b, n, [tol](C x) { return std::abs(Z(x)) > tol; },
        [](C x, C y) {
            // Products of float-sized parts fit in double, so the quotient does not overflow on
            // the way. It is rounded to single before the residuals are tested.
            const Z q = Z(x) / Z(y);
            return C(static_cast<float>(q.real()), static_cast<float>(q.imag()));
        },
        [tol](C x, C y, C r) { return !(std::abs(Z(x) - Z(r) * Z(y)) > tol); });
}

// Looks for a table prime that divides every element. (6, 10) fails at 2, while (6, 35) passes
// after the primes up to 37. Empty and all-zero vectors are not co-prime, and a largest magnitude
// of 1 is, whatever the bound. A given bound replaces the largest magnitude as the point where
// testing stops.
bool Legacy_Co_Prime(vtlo::Vec_View<const int32_t> v, std::optional<int32_t> bound) {
    if (v.size() < 1) return false;
    const int64_t m = Largest_Magnitude(v);
    if (m == 1) return true;
    if (m == 0) return false;
    const int64_t b = bound ? *bound : m;
    for (const int32_t p : Legacy_Prime_Table) {
        bool all = true;
        // A zero element is divisible by every prime, so only the nonzero elements can decide the
        // result.
        for (int i = 1; i <= v.size() && all; ++i) all = v(i) % p == 0;
        if (all) return false;
        if (b <= 7919 && p >= b) break;  // the first prime not below the bound was the last tested
    }
    return true;
}

// Divides the common factor out of a copy of v and reports it in g, which may be null. Signs are
// kept and the factor is positive: (-4, 6) becomes (-2, 3) with g = 2. Elements of w beyond the
// shorter length are not touched.
void Legacy_Co_Prime_Vector(vtlo::Vec_View<const int32_t> v, vtlo::Vec_View<int32_t> w, int32_t* g) {
    const int n = std::min(v.size(), w.size());
    for (int i = 1; i <= n; ++i) w(i) = v(i);
    // Set before the early returns, so g holds 1 whenever nothing is divided out.
    if (g) *g = 1;
    if (n < 1) return;
    const int64_t m = Largest_Magnitude(vtlo::Vec_View<const int32_t>(w.data(), n, w.stride()));
    if (m <= 1) return;
    // k becomes the index of the first prime above the largest magnitude. A magnitude of 7919 or
    // more has none in the table, and then w stays a plain copy.
    int k = -1;
    for (int i = 0; i < 1000; ++i)
        if (Legacy_Prime_Table[static_cast<std::size_t>(i)] > m) {
            k = i;
            break;
        }
    if (k < 0) return;
    int32_t divisor = 1;
    for (int i = 0; i <= k; ++i) {
        const int32_t p = Legacy_Prime_Table[static_cast<std::size_t>(i)];
        // Each prime is repeated until it no longer divides everything, which handles powers. (8,
        // 12) goes to (4, 6) and then (2, 3), leaving a divisor of 4.
        for (;;) {
            bool all = true;
            bool any = false;
            for (int c = 1; c <= n && all; ++c) {
                all = w(c) % p == 0;
                // An all-zero vector would be divisible without end, so at least one nonzero
                // element is required to go on.
                any = any || w(c) != 0;
            }
            if (!all || !any) break;
            for (int c = 1; c <= n; ++c) w(c) /= p;
            divisor *= p;
        }
    }
    if (g) *g = divisor;
}

int32_t Legacy_Max_Index_I(vtlo::Vec_View<const int32_t> a) { return Extreme_Index<int32_t, true>(a); }
int32_t Legacy_Max_Index_R(vtlo::Vec_View<const float> a) { return Extreme_Index<float, true>(a); }
int32_t Legacy_Max_Index_D(vtlo::Vec_View<const double> a) { return Extreme_Index<double, true>(a); }
int32_t Legacy_Min_Index_I(vtlo::Vec_View<const int32_t> a) { return Extreme_Index<int32_t, false>(a); }
int32_t Legacy_Min_Index_R(vtlo::Vec_View<const float> a) { return Extreme_Index<float, false>(a); }
int32_t Legacy_Min_Index_D(vtlo::Vec_View<const double> a) { return Extreme_Index<double, false>(a); }

int32_t Legacy_Locate_I(vtlo::Vec_View<const int32_t> xx, const int32_t& n, const int32_t& x) {
    return Locate(xx, n, x);
}
int32_t Legacy_Locate_I_Whole(vtlo::Vec_View<const int32_t> xx, const int32_t& x) { return Locate(xx, xx.size(), x); }
int32_t Legacy_Locate(vtlo::Vec_View<const float> xx, const int32_t& n, const float& x) { return Locate(xx, n, x); }
int32_t Legacy_Locate_Whole(vtlo::Vec_View<const float> xx, const float& x) { return Locate(xx, xx.size(), x); }

// With three or more values the first n elements of a are left reordered, so callers must not rely
// on their order afterwards. Fewer than one value gives 0.
void Legacy_Median(vtlo::Vec_View<float> a, const int32_t& n_in, float& med) {
    const int n = Clip(n_in, a.size());
    if (n < 1) {
        med = 0.0f;
        return;
    }
    if (n == 1) {
        med = a(1);
        return;
    }
    if (n == 2) {
        med = (a(1) + a(2)) * 0.5f;
        return;
    }
    // Selection in a contiguous copy (NaNs ordered last), written back.
    std::vector<float> w = vtlo::Vec_View<float>(a.data(), n, a.stride()).to_vector();
    // A plain < is not a consistent ordering when NaNs are present, and std::nth_element needs
    // one.
    auto less = [](float x, float y) { return std::isnan(y) ? !std::isnan(x) : x < y; };
    // Zero-based: the middle element for odd n, the upper of the two middle ones for even n.
    const std::size_t hi = static_cast<std::size_t>(n / 2);
    std::nth_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(hi), w.end(), less);
    if (n % 2 == 1) {
        med = w[hi];
    } else {
        const float upper = w[hi];
        // After the selection everything before hi is no greater than w[hi], so the largest of
        // that part is the lower middle value. For (4, 1, 3, 2) this gives 2 and 3, and a median
        // of 2.5.
        const float lower = *std::max_element(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(hi), less);
        med = (lower + upper) * 0.5f;
    }
    for (int i = 1; i <= n; ++i) a(i) = w[static_cast<std::size_t>(i - 1)];
}

// Sums squares in three groups by magnitude: large and small values are scaled by the largest of
// their group, and those between are squared directly. This keeps extreme values from overflowing
// or vanishing when squared.
float Legacy_Euclidean_Norm(const int32_t& n_in, vtlo::Vec_View<const float> x) {
    const int n = Clip(n_in, x.size());
    if (n < 1) return 0.0f;
    const float small = 3.834e-20f;
    // Dividing by n keeps the sum of n mid-range squares below about 1.7e38, within float range.
    const float big = 1.304e19f / static_cast<float>(n);
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, xl = 0.0f, xs = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const float v = std::abs(x(i));
        if (v > small && v < big) {
            s2 += v * v;
        } else if (v > small) {
            if (v > xl) {
                // s1 is the sum of (value / xl) squared, so a new maximum rescales the old sum and
                // adds 1 for itself. For 1e20 then 2e20, s1 goes from 1 to 1.25 and the norm is
                // 2e20 * sqrt(1.25).
                s1 = 1.0f + s1 * (xl / v) * (xl / v);
                xl = v;
            } else {
                s1 += (v / xl) * (v / xl);
            }
        } else if (v > xs) {
            s3 = 1.0f + s3 * (xs / v) * (xs / v);
            xs = v;
        } else if (v != 0.0f) {
            // Zeros are kept out of this branch because xs may still be 0, and 0 / 0 would turn
            // the sum into NaN.
            s3 += (v / xs) * (v / xs);
        }
    }
    // Small values are negligible beside large ones and are dropped. Dividing by xl twice avoids
    // squaring it, which could overflow.
    if (s1 != 0.0f) return xl * std::sqrt(s1 + (s2 / xl) / xl);
    if (s2 != 0.0f) {
        // Both forms equal sqrt(s2 + xs * xs * s3). Factoring out the larger of s2 and xs avoids
        // forming the square of xs by itself.
        if (s2 >= xs) return std::sqrt(s2 * (1.0f + (xs / s2) * (xs * s3)));
        return std::sqrt(xs * ((s2 / xs) + (xs * s3)));
    }
    return xs * std::sqrt(s3);
}

// The traces run along the shorter side, so non-square matrices are accepted and an empty one
// gives 0.
int32_t Legacy_Trace_I(vtlo::Mat_View<const int32_t> m) {
    uint32_t t = 0;  // wraps like the 4-byte sum
    for (int i = 1; i <= std::min(m.rows(), m.cols()); ++i) t += static_cast<uint32_t>(m(i, i));
    return static_cast<int32_t>(t);
}
float Legacy_Trace_R(vtlo::Mat_View<const float> m) {
    float t = 0.0f;
    for (int i = 1; i <= std::min(m.rows(), m.cols()); ++i) t += m(i, i);
    return t;
}
std::complex<float> Legacy_Trace_C(vtlo::Mat_View<const std::complex<float>> m) {
    std::complex<float> t = 0.0f;
    for (int i = 1; i <= std::min(m.rows(), m.cols()); ++i) t += m(i, i);
    return t;
}

vtlo::Col_Matrix<int32_t> Legacy_Lower_Triangular_I(vtlo::Mat_View<const int32_t> a, const int32_t& n) {
    return Triangle(a, n, true);
}
vtlo::Col_Matrix<float> Legacy_Lower_Triangular_R(vtlo::Mat_View<const float> a, const int32_t& n) {
    return Triangle(a, n, true);
}
vtlo::Col_Matrix<int32_t> Legacy_Upper_Triangular_I(vtlo::Mat_View<const int32_t> a, const int32_t& n) {
    return Triangle(a, n, false);
}
vtlo::Col_Matrix<float> Legacy_Upper_Triangular_R(vtlo::Mat_View<const float> a, const int32_t& n) {
    return Triangle(a, n, false);
}

std::vector<float> Legacy_Reduce_Mod_Lattice(vtlo::Vec_View<const float> x) {
    std::vector<float> r(static_cast<std::size_t>(std::max(x.size(), 0)));
    for (int i = 1; i <= x.size(); ++i) {
        // The offset makes the sum nonnegative for x from -10 up, so that removing the whole part
        // leaves a fraction in [0, 1): -0.25 becomes 9.75 and then 0.75. Below -10 truncation goes
        // toward zero and the result is no longer positive.
        const float y = x(i) + 10.0f;
        r[static_cast<std::size_t>(i - 1)] = y - std::trunc(y);
    }
    return r;
}
std::array<float, 3> Legacy_Reduce_Mod_Lattice(const std::array<float, 3>& x) {
    std::array<float, 3> r{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float y = x[i] + 10.0f;
        r[i] = y - std::trunc(y);
    }
    return r;
}

// Only the presence of deg selects degrees. Its value is not read, so passing 0 still gives
// degrees. The helper takes y and x by value, so angle may be the same variable as either.
void Legacy_Atan2_Angle(const double& y, const double& x, double& angle, std::optional<int32_t> deg) {
    Atan2_Angle<double>(y, x, angle, deg.has_value());
}
void Legacy_Atan2_Angle_Sp(const float& y, const float& x, float& angle, std::optional<int32_t> deg) {
    Atan2_Angle<float>(y, x, angle, deg.has_value());
}

}  // namespace vtlo_legacy
