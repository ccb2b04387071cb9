// The older maths module's logical tests and small utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;
using IV = std::vector<int32_t>;
using RV = std::vector<float>;

namespace {

// Comparisons with NaN are false, so each case that uses it pins which way round the tested
// comparison is written.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Builds a matrix of r rows from values listed row by row. The list length must be a multiple of
// r, because the column count is a truncating division and a remainder would index past the last
// row.
template <class T>
Col_Matrix<T> Rows(int r, std::initializer_list<T> v) {
    Col_Matrix<T> m(r, static_cast<int>(v.size()) / r);
    int k = 0;
    for (T x : v) {
        // Turns the running position into 1-based indices: with 3 columns, k = 4 gives row 4/3+1 =
        // 2 and column 4%3+1 = 2.
        m(k / m.cols() + 1, k % m.cols() + 1) = x;
        ++k;
    }
    return m;
}

}  // namespace

// Runs the zero, integer, null and diagonal tests from one table, then repeats some with a wider
// tolerance to show which of them follow it.
TEST(LegacyChecks, ZeroIntegerNullAndDiagonal) {
    struct Case {
        const char* what;
        bool got, want;
    };
    // The tolerances are state shared by the whole process. The reset covers the single-precision
    // one, so the double-precision one is set separately.
    Legacy_Reset_Tolerance();
    Legacy_Set_Tolerance_Dp(1.0e-12);
    // The calls run while this table is being initialised, so the tolerances must be set before
    // it.
    const Case cases[] = {
        {"zero: the tolerance itself", Legacy_Is_Zero_R(1.0e-5f), true},
        {"zero: twice it", Legacy_Is_Zero_R(2.0e-5f), false},
        {"zero: NaN", Legacy_Is_Zero_R(NaN), true},
        {"zero complex", Legacy_Is_Zero_C({3e-6f, 4e-6f}), true},
        {"zero complex over", Legacy_Is_Zero_C({6e-6f, 9e-6f}), false},
        {"integer 2.5", Legacy_Is_Integer(2.5f), false},
        {"integer 2.999995", Legacy_Is_Integer(2.999995f), true},
        {"integer NaN", Legacy_Is_Integer(NaN), true},
        {"integer beyond 4 bytes", Legacy_Is_Integer(3.0e9f), false},
        {"integer -2^31", Legacy_Is_Integer(-2147483648.0f), true},
        {"integer infinity", Legacy_Is_Integer(INFINITY), false},
        {"integer_d 16777217", Legacy_Is_Integer_D(16777217.0), true},
        {"integer_d 0.5", Legacy_Is_Integer_D(0.5), false},
        {"integer vector", Legacy_Is_Integer_Vector(RV{1, -2, 3.000001f}), true},
        {"integer vector empty", Legacy_Is_Integer_Vector(RV{}), true},
        {"integer vector_d", Legacy_Is_Integer_Vector_D(std::vector<double>{1, 2.5}), false},
        {"integer matrix", Legacy_Is_Integer_Matrix(Rows<float>(2, {1, 2, 3, 4.1f})), false},
        {"integer matrix_d", Legacy_Is_Integer_Matrix_D(Rows<double>(1, {1, 2})), true},
        {"null I", Legacy_Is_Null_Vector_I(IV{0, 0, 1}), false},
        {"null R 1e-6", Legacy_Is_Null_Vector_R(RV{1e-6f, 0, 0}), true},
        {"null R NaN", Legacy_Is_Null_Vector_R(RV{NaN}), true},
        {"null D 1e-8", Legacy_Is_Null_Vector_D(std::vector<double>{1e-8, -1e-8}), true},
        {"null D over", Legacy_Is_Null_Vector_D(std::vector<double>{2e-8}), false},
        {"diagonal I 2x3", Legacy_Is_Diagonal_Matrix_I(Rows<int32_t>(2, {5, 0, 0, 0, 7, 0})), true},
        {"diagonal I 2x3 corner", Legacy_Is_Diagonal_Matrix_I(Rows<int32_t>(2, {5, 0, 1, 0, 7, 0})), false},
        {"diagonal I no columns", Legacy_Is_Diagonal_Matrix_I(Col_Matrix<int32_t>()), true},
        {"diagonal R", Legacy_Is_Diagonal_Matrix_R(Rows<float>(2, {1, 1e-5f, -1e-5f, 2})), true},
        {"diagonal D", Legacy_Is_Diagonal_Matrix_D(Rows<double>(2, {1, 1e-7, 0, 2})), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // With the limit at 1e-3, 5e-4 counts as zero, though it would fail under the default 1e-5.
    Legacy_Set_Tolerance(1.0e-3f);
    EXPECT_TRUE(Legacy_Is_Zero_R(5.0e-4f));
    EXPECT_TRUE(Legacy_Is_Null_Vector_R(RV{1e-6f}));  // fixed limit, not the tolerance
    EXPECT_FALSE(Legacy_Is_Null_Vector_R(RV{2e-5f}));
    // Puts the default back, because later comparisons of floats in this process rely on 1e-5.
    Legacy_Reset_Tolerance();
}

TEST(LegacyChecks, EqualityAndBounds) {
    const IV a3{1, 2, 3}, a4{1, 2, 3, 4};
    // The first three entries agree, so the differing lengths alone make this false.
    EXPECT_FALSE(Legacy_Equal_Vector_I_Whole(a3, a4));
    EXPECT_TRUE(Legacy_Equal_Vector_I(a3, a4, 3));
    // A count of 0 compares nothing and therefore passes, even with different contents.
    EXPECT_TRUE(Legacy_Equal_Vector_I(a3, IV{9, 9, 9}, 0));
    EXPECT_TRUE(Legacy_Equal_Vector_I_Whole(IV{}, IV{}));
    // The difference 5e-6 is within the tolerance 1e-5; the 1e-4 on the next line is not.
    EXPECT_TRUE(Legacy_Equal_Vector_R(RV{1, 2}, RV{1.000005f, 2}, 2));
    EXPECT_FALSE(Legacy_Equal_Vector_R(RV{1, 2}, RV{1.0001f, 2}, 2));
    EXPECT_TRUE(Legacy_Equal_Vector_R(RV{NaN}, RV{1}, 1));
    EXPECT_TRUE(Legacy_Equal_Vector_R_Whole(RV{1, 2}, RV{1, 2}));
    EXPECT_TRUE(Legacy_Equal_Vector_I(a3, a4, 100));  // a count beyond the arrays: their extent
    const auto m = Rows<int32_t>(2, {1, 2, 3, 4});
    // The top left 2 x 2 block equals m, so comparisons of order 2 must ignore the third row and
    // column.
    const auto big = Rows<int32_t>(3, {1, 2, 0, 3, 4, 0, 0, 0, 9});
    EXPECT_TRUE(Legacy_Equal_Matrix_I(m, big, 2));
    EXPECT_FALSE(Legacy_Equal_Matrix_I(m, Rows<int32_t>(2, {1, 2, 3, 5}), 2));
    EXPECT_TRUE(Legacy_Equal_Matrix_I_Whole(m, big));  // over the shape of a
    EXPECT_FALSE(Legacy_Equal_Matrix_I_Whole(big, m));  // b smaller than a
    EXPECT_TRUE(Legacy_Equal_Matrix_R(Rows<float>(1, {1.0f}), Rows<float>(1, {1.000005f}), 1));
    EXPECT_FALSE(Legacy_Equal_Matrix_R_Whole(Rows<float>(2, {1, 2, 3, 4}), Rows<float>(1, {1, 2})));
    EXPECT_TRUE(Legacy_Equal_Matrix_R_Whole(Rows<float>(1, {1, 2}), Rows<float>(2, {1, 2, 3, 4})));
    // bounds: equality passes, NaN fails
    const auto lim = Rows<float>(2, {0, -90, 10, 180, 90, 20});
    // Row 1 of the limits holds the lower bounds and row 2 the upper ones, a column for each
    // value: 0 to 180, -90 to 90 and 10 to 20. Here 180 and -90 lie exactly on their bounds.
    EXPECT_TRUE(Legacy_In_Bounds(3, lim, RV{180, -90, 15}));
    EXPECT_FALSE(Legacy_In_Bounds(3, lim, RV{180.01f, 0, 15}));
    EXPECT_FALSE(Legacy_In_Bounds(3, lim, RV{NaN, 0, 15}));
    // With a count of 0 no value is examined, so even NaN passes.
    EXPECT_TRUE(Legacy_In_Bounds(0, lim, RV{NaN}));
    EXPECT_TRUE(Legacy_In_Bounds_I(2, Rows<int32_t>(2, {1, 1, 3, 1}), IV{3, 1}));
    EXPECT_FALSE(Legacy_In_Bounds_D(1, Rows<double>(2, {1, 2}), std::vector<double>{0.5}));
    EXPECT_FALSE(Legacy_In_Bounds(1, Rows<float>(1, {0, 1}), RV{0.5f}));  // limits of one row
}

TEST(LegacyChecks, CollinearAndCoPrime) {
    using C = std::complex<float>;
    EXPECT_TRUE(Legacy_Co_Linear_I(IV{2, 4, 6}, IV{1, 2, 3}, 3));
    // A zero facing a nonzero entry rules out a common factor, although the other entries are
    // equal.
    EXPECT_FALSE(Legacy_Co_Linear_I(IV{0, 2, 4}, IV{1, 2, 4}, 3));
    EXPECT_FALSE(Legacy_Co_Linear_I(IV{1, 2, 3}, IV{2, 4, 7}, 3));
    // The count cuts off the third pair, 3 against 7, which made the line above fail.
    EXPECT_TRUE(Legacy_Co_Linear_I(IV{1, 2, 3}, IV{2, 4, 7}, 2));
    EXPECT_FALSE(Legacy_Co_Linear_I(IV{0, 0, 0}, IV{0, 0, 0}, 3));  // no direction
    EXPECT_FALSE(Legacy_Co_Linear_I(IV{1}, IV{1}, 0));
    // The common factor is -1.5, so opposite directions count as collinear, and a pair of zeros is
    // passed over.
    EXPECT_TRUE(Legacy_Co_Linear_R(RV{0, -1.5f, 3}, RV{0, 1, -2}, 3));
    EXPECT_FALSE(Legacy_Co_Linear_R(RV{1e-6f, 1, 0}, RV{1, 1, 0}, 3));  // a(1) counts as zero, b(1) does not
    // The factor may be complex: both pairs give i. On the next line the ratios are i and 1, so it
    // fails.
    EXPECT_TRUE(Legacy_Co_Linear_C(std::vector<C>{C(0, 1), C(0, 2)}, std::vector<C>{C(1, 0), C(2, 0)}, 2));
    EXPECT_FALSE(Legacy_Co_Linear_C(std::vector<C>{C(0, 1), C(2, 0)}, std::vector<C>{C(1, 0), C(2, 0)}, 2));

    EXPECT_FALSE(Legacy_Co_Prime(IV{2, 4, 6}));
    // Zero is divisible by every prime, so 2 and 3 decide the answer.
    EXPECT_TRUE(Legacy_Co_Prime(IV{2, 3, 0}));
    EXPECT_FALSE(Legacy_Co_Prime(IV{0, 0, 0}));
    EXPECT_TRUE(Legacy_Co_Prime(IV{0, 1, 0}));
    EXPECT_TRUE(Legacy_Co_Prime(IV{3, 6, 9}, 2));  // only 2 is tested
    EXPECT_FALSE(Legacy_Co_Prime(IV{3, 6, 9}, 3));
    EXPECT_FALSE(Legacy_Co_Prime(IV{}));
    EXPECT_FALSE(Legacy_Co_Prime(IV{7919 * 2, 7919 * 3}));  // above 7919: every prime
    // The magnitude of -2^31 does not fit in 32 signed bits, so taking a plain absolute value
    // would overflow.
    EXPECT_TRUE(Legacy_Co_Prime(IV{INT32_MIN, 3}));
    struct Vc {
        IV v, w;
        int32_t g;
    };
    // Signs survive the division, as {-6, 9} becomes {-2, 3} with divisor 3. A zero vector comes
    // back unchanged with divisor 1, and so does {7919, 0, 0}.
    for (const Vc& c : {Vc{{4, 8, 12}, {1, 2, 3}, 4}, Vc{{0, 0, 6}, {0, 0, 1}, 6}, Vc{{7919, 0, 0}, {7919, 0, 0}, 1},
                        Vc{{-6, 9}, {-2, 3}, 3}, Vc{{1, 1}, {1, 1}, 1}, Vc{{0, 0}, {0, 0}, 1}}) {
        IV w(c.v.size());
        // No case expects -1, so a divisor that was not written shows up.
        int32_t g = -1;
        Legacy_Co_Prime_Vector(c.v, w, &g);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(g, c.g);
    }
    EXPECT_EQ(Legacy_Prime_Table[0], 2);
    // The table holds the primes in order from index 0, and 7919 is the thousandth.
    EXPECT_EQ(Legacy_Prime_Table[999], 7919);
}

TEST(LegacyUtilities, ExtremesLocateMedianNorm) {
    // Positions count from 1 and the first of equal extremes wins: 7 stands at 2 and 3, and 2 is
    // returned.
    EXPECT_EQ(Legacy_Max_Index_I(IV{3, 7, 7, 1}), 2);
    EXPECT_EQ(Legacy_Min_Index_R(RV{2, 1, 1}), 2);
    // An empty array also gives 1, which is no valid position there, so callers must check the
    // size themselves.
    EXPECT_EQ(Legacy_Max_Index_R(RV{}), 1);
    EXPECT_EQ(Legacy_Min_Index_D(std::vector<double>{}), 1);
    // NaN entries are passed over, even in first place; if nothing else is present the answer is
    // 1.
    EXPECT_EQ(Legacy_Max_Index_R(RV{NaN, 1, NaN, 4}), 4);
    EXPECT_EQ(Legacy_Max_Index_R(RV{NaN, NaN}), 1);
    EXPECT_EQ(Legacy_Min_Index_I(IV{5, -3, -3}), 2);
    EXPECT_EQ(Legacy_Max_Index_D(std::vector<double>{-INFINITY, -INFINITY, -1}), 3);
    const RV xx{1, 2, 3, 4};
    struct L {
        float x;
        int32_t k;
    };
    // A value equal to an inner entry belongs to the interval below it, so 3 gives 2. Values below
    // the table give 1, and those at or beyond its last entry give its size, 4.
    for (const L& c : {L{0.5f, 1}, L{1, 1}, L{2.5f, 2}, L{3, 2}, L{4, 4}, L{9, 4}})
        EXPECT_EQ(Legacy_Locate(xx, 4, c.x), c.k) << c.x;
    const int32_t k_nan = Legacy_Locate(xx, 4, NaN);  // ends, inside the table
    EXPECT_GE(k_nan, 0);
    EXPECT_LE(k_nan, 4);
    EXPECT_EQ(Legacy_Locate(xx, 0, 2.0f), 0);
    EXPECT_EQ(Legacy_Locate_Whole(xx, 3.5f), 3);
    EXPECT_EQ(Legacy_Locate_I(IV{10, 20, 30}, 3, 25), 2);
    EXPECT_EQ(Legacy_Locate_I_Whole(IV{10, 20, 30}, 31), 3);

    struct M {
        RV a;
        int32_t n;
        float med;
    };
    // An even count averages the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
    // The count limits what is read, so {1, 9, 0} with 2 gives (1+9)/2 = 5, and a count of 0 gives
    // 0.
    for (const M& c : {M{{3, 1, 2}, 3, 2}, M{{4, 1, 3, 2}, 4, 2.5f}, M{{5, 5, 5}, 3, 5}, M{{1, 9, 0}, 2, 5},
                       M{{}, 0, 0}, M{{7}, 1, 7}, M{{2, 2, 1, 1, 2, 1}, 6, 1.5f}}) {
        RV a = c.a;
        float med = -1;
        Legacy_Median(a, c.n, med);
        EXPECT_EQ(med, c.med);
        if (c.n <= 2) {
            EXPECT_EQ(a, c.a);  // not touched
        }
    }
    RV with_nan{1, NaN, 3};
    float med = 0;
    Legacy_Median(with_nan, 3, med);  // NaN counts largest
    EXPECT_EQ(med, 3.0f);

    EXPECT_EQ(Legacy_Euclidean_Norm(2, RV{3, 4}), 5.0f);
    // The square of 3e20 is 9e40, beyond the largest float of about 3.4e38, so a plain float sum
    // of squares would become infinite.
    EXPECT_FLOAT_EQ(Legacy_Euclidean_Norm(2, RV{3e20f, 4e20f}), 5e20f);
    // Here the squares, near 1e-41, fall below the normal float range and would lose digits.
    EXPECT_FLOAT_EQ(Legacy_Euclidean_Norm(2, RV{3e-21f, 4e-21f}), 5e-21f);
    EXPECT_EQ(Legacy_Euclidean_Norm(0, RV{3, 4}), 0.0f);
    EXPECT_FLOAT_EQ(Legacy_Euclidean_Norm(3, RV{3e20f, 1, 4e-21f}), 3e20f);
}

TEST(LegacyUtilities, TracesTrianglesReductionAngles) {
    // A 2 x 3 matrix sums over its shorter side: 1 + 5 = 6.
    EXPECT_EQ(Legacy_Trace_I(Rows<int32_t>(2, {1, 2, 3, 4, 5, 6})), 6);
    // Signed overflow is undefined in C++, so the sum cannot be a plain int32_t addition if this
    // result is to hold.
    EXPECT_EQ(Legacy_Trace_I(Rows<int32_t>(2, {INT32_MAX, 0, 0, 1})), INT32_MIN);  // wraps
    EXPECT_EQ(Legacy_Trace_R(Col_Matrix<float>()), 0.0f);
    EXPECT_EQ(Legacy_Trace_C(Rows<std::complex<float>>(2, {{1, 1}, 0, 0, {2, -3}})), std::complex<float>(3, -2));
    const auto a = Rows<int32_t>(2, {1, 2, 3, 4});
    // An order larger than the matrix pads the result with zeros; a smaller one, as in the order 1
    // case below, cuts it.
    EXPECT_EQ(Legacy_Lower_Triangular_I(a, 3), Rows<int32_t>(3, {1, 0, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Legacy_Upper_Triangular_I(a, 3), Rows<int32_t>(3, {1, 2, 0, 0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(Legacy_Lower_Triangular_R(Rows<float>(2, {1, 2, 3, 4}), 1), Rows<float>(1, {1}));
    EXPECT_EQ(Legacy_Upper_Triangular_R(Rows<float>(2, {1, 2, 3, 4}), 0).size(), 0u);

    EXPECT_EQ(Legacy_Reduce_Mod_Lattice(RV{1.25f, -0.25f, 0, -3}), (RV{0.25f, 0.75f, 0, 0}));
    // A large negative value can stay negative, so callers must not assume a result from 0 to 1
    // for every input.
    EXPECT_EQ(Legacy_Reduce_Mod_Lattice(RV{-10.5f}), (RV{-0.5f}));
    EXPECT_EQ(Legacy_Reduce_Mod_Lattice(std::array<float, 3>{2.5f, -1.75f, 0.125f}),
              (std::array<float, 3>{0.5f, 0.25f, 0.125f}));

    struct A {
        double y, x, rad;
    };
    const double pi = 3.141592653589793;
    // Coordinates as small as 1e-6 count as zero: y = 1e-6 with x = 0 gives 0, where std::atan2
    // would give pi/2.
    for (const A& c : {A{1, -1, 3 * pi / 4}, A{1e-6, 0, 0}, A{-2, 1e-6, -pi / 2}, A{0, -1, pi}, A{-1, -1, -3 * pi / 4},
                       A{1, 2, std::atan2(1.0, 2.0)}}) {
        double ang = 9;
        Legacy_Atan2_Angle(c.y, c.x, ang);
        EXPECT_NEAR(ang, c.rad, 1e-15);
        Legacy_Atan2_Angle(c.y, c.x, ang, 1);
        EXPECT_NEAR(ang, c.rad * 57.29577951308232, 1e-12);
        float angs = 9;
        // The presence of the last argument selects degrees, not its value: 0 here acts like the 1
        // above, while leaving it out gives radians.
        Legacy_Atan2_Angle_Sp(static_cast<float>(c.y), static_cast<float>(c.x), angs, 0);
        EXPECT_NEAR(angs, c.rad * 57.29577951308232, 1e-4);
    }
}
