// Comparisons and vector tests: equality within the tolerance, integer and
// zero tests, cross products, collinearity, co-primality, reduction into the
// cell and traces.
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"

using namespace vtlo;
using cf = std::complex<float>;

namespace {

// Checks the comparison and vector routines at their borderlines: values just inside and outside
// the tolerance, NaN and infinity, empty input, counts outside the vector and 32-bit overflow.
// Most tests run a table of cases through the real, integer and complex forms of a routine. The
// routines share two globals, the tolerance Lib_Epsilon and the record Lib_Error, so tests that
// change the tolerance restore it and those that read a message clear the record first.
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

// Restores the default tolerance however a test ends.
struct Epsilon_Guard {
    // The destructor also runs when a failed assertion returns early from the test, so a changed
    // tolerance cannot reach later tests.
    ~Epsilon_Guard() { Set_Epsilon(); }
};

}  // namespace

TEST(Prime_Table, HoldsTheFirstThousandPrimes) {
    EXPECT_EQ(Prime_Table[0], 2);
    EXPECT_EQ(Prime_Table[1], 3);
    EXPECT_EQ(Prime_Table[9], 29);
    EXPECT_EQ(Prime_Table[999], 7919);
    // A strictly rising table has no repeated or swapped entries. Together with the fixed values
    // 2, 3, 29 and 7919 this catches most slips in the list, though it does not prove each entry
    // prime.
    for (std::size_t k = 1; k < Prime_Table.size(); ++k) ASSERT_LT(Prime_Table[k - 1], Prime_Table[k]);
}

TEST(EqualVector, RealToleranceBorderlinesIn32BitArithmetic) {
    struct Case { std::vector<float> a, b; std::optional<int32_t> n; bool equal; };
    // The optional count limits the comparison to the first components, so with a count of 1 a
    // difference or a NaN in the second goes unseen. Inside the count a NaN makes the vectors
    // unequal, even to itself.
    const Case cases[] = {
        {{1.0f, 2.0f}, {1.0f, 2.000005f}, {}, true},
        {{1.0f, 2.0f}, {1.0f, 2.001f}, {}, false},
        // 2.00001f - 2.0f = 1.00136E-5 in single precision: just above 1.0E-5
        {{1.0f, 2.0f}, {1.0f, 2.00001f}, {}, false},
        {{1.0f, 2.0f}, {1.0f, 3.0f}, 1, true},
        {{1.0f, 2.0f}, {1.5f, 2.0f}, 0, false},  // a count below 1 still compares the first
        {{}, {}, {}, true},                        // two empty vectors
        {{1.0f, NaN}, {1.0f, 2.0f}, {}, false},
        {{1.0f, 2.0f}, {1.0f, NaN}, {}, false},
        {{NaN}, {NaN}, {}, false},
        {{Inf}, {Inf}, {}, false},                 // inf - inf is not a number
        {{1.0f, NaN}, {1.0f, 2.0f}, 1, true},      // the NaN is beyond the count
    };
    for (const auto& c : cases) {
        Clear_Error();
        EXPECT_EQ(EQUAL_VECTOR_R(c.a, c.b, c.n), c.equal) << c.a.size() << " " << (c.b.empty() ? 0 : c.b.back());
        // Unequal vectors are an ordinary answer, not a failure, so the record stays clear.
        EXPECT_EQ(Lib_Error.ierr, 0);
    }
}

TEST(EqualVector, ToleranceFollowsSetEpsilon) {
    Epsilon_Guard guard;
    const std::array<float, 2> a{1.0f, 2.0f}, b{1.0f, 2.001f};
    EXPECT_FALSE(EQUAL_VECTOR_R(a, b));
    // The second components differ by about 0.001, which is within 0.01 but far outside the
    // default 1.0E-5.
    Set_Epsilon(0.01f);
    EXPECT_TRUE(EQUAL_VECTOR_R(a, b));
    Set_Epsilon();
    EXPECT_FALSE(EQUAL_VECTOR_R(a, b));
}

// Different sizes give false with code 1 and a message naming the routine, but the flag stays
// down. A caller that looks only at the flag would take this for plain inequality.
TEST(EqualVector, SizeFailuresOfEachMember) {
    Clear_Error();
    EXPECT_FALSE(EQUAL_VECTOR_R(std::vector<float>{1, 2}, std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "MATHS@EQUAL_VECTOR_R: The size of A and B vector are different!");
    Clear_Error();
    EXPECT_FALSE(EQUAL_VECTOR_I(std::vector<int32_t>{1}, std::vector<int32_t>{}));
    EXPECT_EQ(Lib_Error.msg, "MATHS@EQUAL_VECTOR_I: The size of A and B vector are different!");
    Clear_Error();
    EXPECT_FALSE(EQUAL_VECTOR_C(std::vector<cf>{cf(1, 0)}, std::vector<cf>{cf(1, 0), cf(0, 0)}));
    EXPECT_EQ(Lib_Error.msg, "MATHS@EQUAL_VECTOR_C: The size of A and B vector are different!");
    // A success leaves an earlier failure in the record.
    EXPECT_TRUE(EQUAL_VECTOR_I(std::vector<int32_t>{4}, std::vector<int32_t>{4}));
    EXPECT_EQ(Lib_Error.ierr, 1);
    Clear_Error();
}

TEST(EqualVector, IntegerAndComplexMembers) {
    const std::array<int32_t, 3> a{1, 2, 3}, b{1, 5, 9};
    EXPECT_TRUE(EQUAL_VECTOR_I(a, b, 1));
    // A count of 0 compares the first component, as a count of 1 does.
    EXPECT_TRUE(EQUAL_VECTOR_I(a, b, 0));
    EXPECT_FALSE(EQUAL_VECTOR_I(a, b));
    // The count 7 is more than the three components, and the comparison must stop at the end of
    // the vectors.
    EXPECT_TRUE(EQUAL_VECTOR_I(a, a, 7));
    EXPECT_TRUE(EQUAL_VECTOR_I(std::vector<int32_t>{}, std::vector<int32_t>{}));

    struct Case { cf a, b; bool equal; };
    // Real and imaginary parts are each held to the tolerance. Is_Zero_C measures the modulus
    // instead, so the two can judge the same small number differently.
    const Case cases[] = {
        // each part within 1.0E-5 although the modulus of the difference is above it
        {cf(0, 0), cf(0.000008f, 0.000008f), true},
        {cf(0, 0), cf(0.00002f, 0), false},
        {cf(0, 0), cf(0, -0.00002f), false},
        {cf(1, NaN), cf(1, 0), false},
        {cf(NaN, 0), cf(1, 0), false},
        {cf(1, 2), cf(1, 2), true},
    };
    for (const auto& c : cases) {
        const std::array<cf, 1> va{c.a}, vb{c.b};
        EXPECT_EQ(EQUAL_VECTOR_C(va, vb), c.equal) << c.a << " " << c.b;
    }
}

// The optional last argument limits the comparison to an upper-left block of that order. The two
// matrices differ only in the last element, so every smaller block is equal.
TEST(EqualMatrix, OrdersBlocksAndFailures) {
    const float m3[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    float m3b[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5f}};
    Clear_Error();
    EXPECT_TRUE(EQUAL_MATRIX_R(m3, m3));
    EXPECT_FALSE(EQUAL_MATRIX_R(m3, m3b));
    EXPECT_TRUE(EQUAL_MATRIX_R(m3, m3b, 2));  // upper-left 2x2 only
    EXPECT_FALSE(EQUAL_MATRIX_R(m3, m3, 4));  // above the order: false, no message
    EXPECT_TRUE(EQUAL_MATRIX_R(m3, m3b, 0));
    EXPECT_TRUE(EQUAL_MATRIX_R(m3, m3b, -1));
    EXPECT_EQ(Lib_Error.ierr, 0);
    // The NaN now lies inside the 2 by 2 block, so even the partial comparison must fail.
    m3b[0][1] = NaN;
    EXPECT_FALSE(EQUAL_MATRIX_R(m3, m3b, 2));
    // This value is 0.000005 away from 2, within the tolerance. The whole matrices still differ in
    // the last element, which the order 2 leaves out.
    m3b[0][1] = 2.000005f;
    EXPECT_TRUE(EQUAL_MATRIX_R(m3, m3b, 2));

    const float m23[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const float m2[2][2] = {{1, 2}, {3, 4}};
    struct Case { Mat_View<const float> a, b; std::string msg; };
    // The checks run in a fixed order: A square, then B square, then equal shapes. When both
    // matrices are 2 by 3 it is therefore A that is named.
    const Case cases[] = {
        {m23, m3, "EQUAL_MATRIX_R@MATHS: The A Matrix is not a square matrix NxN"},
        {m3, m23, "EQUAL_MATRIX_R@MATHS: The B Matrix is not a square matrix NxN"},
        {m23, m23, "EQUAL_MATRIX_R@MATHS: The A Matrix is not a square matrix NxN"},
        {m3, m2, "EQUAL_MATRIX_R@MATHS: The shape of A and B Matrix are different"},
    };
    for (const auto& c : cases) {
        Clear_Error();
        EXPECT_FALSE(EQUAL_MATRIX_R(c.a, c.b));
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, c.msg);
    }
    Clear_Error();
}

TEST(EqualMatrix, IntegerAndComplexMembers) {
    const int32_t i3[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    int32_t j3[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    EXPECT_TRUE(EQUAL_MATRIX_I(i3, j3, 3));
    j3[2][2] = 2;
    EXPECT_FALSE(EQUAL_MATRIX_I(i3, j3));
    EXPECT_TRUE(EQUAL_MATRIX_I(i3, j3, 2));
    const int32_t i23[2][3] = {};
    const int32_t i2[2][2] = {};
    // One clear is enough for the three failures, because each new one overwrites the message of
    // the one before.
    Clear_Error();
    EXPECT_FALSE(EQUAL_MATRIX_I(i23, i3));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_I@MATHS: The A Matrix is not a square matrix NxN");
    EXPECT_FALSE(EQUAL_MATRIX_I(i3, i23));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_I@MATHS: The B Matrix is not a square matrix NxN");
    EXPECT_FALSE(EQUAL_MATRIX_I(i2, i3));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_I@MATHS: The shape of A and B Matrix are different");

    const cf c2[2][2] = {{cf(1, 1), cf(0, 0)}, {cf(0, 0), cf(1, -1)}};
    // Two elements are off by 0.000008 in a single part, which the tolerance allows.
    cf d2[2][2] = {{cf(1, 1.000008f), cf(0.000008f, 0)}, {cf(0, 0), cf(1, -1)}};
    EXPECT_TRUE(EQUAL_MATRIX_C(c2, d2));
    // The NaN sits in element (2,2), so it spoils the full comparison but not the block of order
    // 1.
    d2[1][1] = cf(1, NaN);
    EXPECT_FALSE(EQUAL_MATRIX_C(c2, d2));
    EXPECT_TRUE(EQUAL_MATRIX_C(c2, d2, 1));
    const cf c23[2][3] = {};
    const cf c3[3][3] = {};
    Clear_Error();
    EXPECT_FALSE(EQUAL_MATRIX_C(c23, c2));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_C@MATHS: The A Matrix is not a square matrix NxN");
    EXPECT_FALSE(EQUAL_MATRIX_C(c2, c23));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_C@MATHS: The B Matrix is not a square matrix NxN");
    EXPECT_FALSE(EQUAL_MATRIX_C(c2, c3));
    EXPECT_EQ(Lib_Error.msg, "EQUAL_MATRIX_C@MATHS: The shape of A and B Matrix are different");
    Clear_Error();
}

TEST(IntegerTests, ValuesVectorsAndMatrices) {
    struct Case { float x; bool integral; };
    // A value passes if it lies within the tolerance of an integer and that integer fits in 32
    // bits. The range is lopsided: -2^31 passes while 2^31 does not, and floats that large have no
    // fraction, so the range alone decides.
    const Case cases[] = {
        {2.000001f, true}, {2.5f, false}, {-3.0f, true}, {-2.5f, false}, {0.0f, true}, {-0.0f, true},
        {1.99999f, false},    // 2.0f - 1.99999f = 1.0013580E-5 in single precision
        {2.00002f, false}, {1.0E-6f, true}, {-1.0E-6f, true},
        {NaN, false}, {Inf, false}, {-Inf, false},
        {2147483520.0f, true},       // the largest float below 2^31
        {2147483648.0f, false},      // 2^31 is beyond the 32-bit integers
        {-2147483648.0f, true},      // -2^31 is one
        {-2147483904.0f, false},
        {3.0E9f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Is_Integer_Value(c.x), c.integral) << c.x;

    {
        // The inner block ends the guard's life here, so the vector and matrix checks below run
        // with the default tolerance.
        Epsilon_Guard guard;
        Set_Epsilon(0.1f);
        // 2.05 is about 0.05 from 2, inside the tolerance of 0.1; 2.5 is 0.5 from the nearest
        // integer and fails either way.
        EXPECT_TRUE(Is_Integer_Value(2.05f));
        EXPECT_FALSE(Is_Integer_Value(2.5f));
        Set_Epsilon();
        EXPECT_FALSE(Is_Integer_Value(2.05f));
    }

    // No component breaks the rule, so an empty vector counts as integer; the empty matrix view
    // below does as well.
    EXPECT_TRUE(Is_Integer_Vector(std::vector<float>{}));
    EXPECT_TRUE(Is_Integer_Vector(std::vector<float>{1, -2, 3.000004f}));
    EXPECT_FALSE(Is_Integer_Vector(std::vector<float>{1, 0.5f, 3}));
    EXPECT_FALSE(Is_Integer_Vector(std::vector<float>{1, NaN}));
    const float m[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const float mh[2][3] = {{1, 2, 3}, {4, 5, 6.5f}};
    EXPECT_TRUE(Is_Integer_Matrix(m));
    EXPECT_FALSE(Is_Integer_Matrix(mh));
    EXPECT_TRUE(Is_Integer_Matrix(Mat_View<const float>()));
    // a strided view: the integral column of a matrix whose other column is not
    const float cols[3][2] = {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}};
    // col counts from 1. Column 1 holds 1, 2, 3 and column 2 holds 0.5 throughout, so a view that
    // ignored its stride would read a 0.5 and fail.
    EXPECT_TRUE(Is_Integer_Vector(Mat_View<const float>(cols).col(1)));
    EXPECT_FALSE(Is_Integer_Vector(Mat_View<const float>(cols).col(2)));
}

TEST(ZeroTests, RealAndComplex) {
    EXPECT_TRUE(Is_Zero_R(0.0f));
    // The bound itself counts as zero: the value has exactly the size of the default tolerance,
    // and its sign does not matter.
    EXPECT_TRUE(Is_Zero_R(-0.00001f));
    EXPECT_FALSE(Is_Zero_R(0.0000101f));
    EXPECT_FALSE(Is_Zero_R(NaN));
    EXPECT_TRUE(Is_Zero_C(cf(0.000003f, 0.000004f)));  // modulus 0.000005
    EXPECT_FALSE(Is_Zero_C(cf(0.00003f, 0.00004f)));   // modulus 0.00005
    // Both parts are below 1.0E-5, but the modulus is not. EQUAL_VECTOR_C accepts this same number
    // as equal to zero.
    EXPECT_FALSE(Is_Zero_C(cf(0.000008f, 0.000008f))); // modulus 1.13E-5
    EXPECT_FALSE(Is_Zero_C(cf(NaN, 0)));
}

TEST(CrossProducts, AllMembers) {
    EXPECT_EQ(Cross_Product_I({1, 0, 0}, {0, 1, 0}), (std::array<int32_t, 3>{0, 0, 1}));
    EXPECT_EQ(Cross_Product_I({1, 2, 3}, {4, 5, 6}), (std::array<int32_t, 3>{-3, 6, -3}));
    // wraps like 32-bit arithmetic: 65536 * 65536 = 2^32 -> 0; 46341^2 - 0 overflows
    EXPECT_EQ(Cross_Product_I({0, 65536, 0}, {0, 0, 65536}), (std::array<int32_t, 3>{0, 0, 0}));
    // 46341 squared is 2147488281, just above 2^31 - 1. Less 2^32 it becomes -2147479015, the
    // value expected here.
    EXPECT_EQ(Cross_Product_I({0, 46341, 0}, {0, 0, 46341}), (std::array<int32_t, 3>{-2147479015, 0, 0}));
    // The product is 2^62, whose low 32 bits are all zero.
    EXPECT_EQ(Cross_Product_I({0, INT32_MIN, 0}, {0, 0, INT32_MIN}), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(Cross_Product_R({1, 0, 0}, {0, 1, 0}), (std::array<float, 3>{0, 0, 1}));
    // By hand: 1*0.25 - 2*(-1) = 2.25, then 2*1 - 0.5*0.25 = 1.875, then 0.5*(-1) - 1*1 = -1.5.
    // Every value is exact in binary, so exact comparison is sound.
    EXPECT_EQ(Cross_Product_R({0.5f, 1, 2}, {1, -1, 0.25f}), (std::array<float, 3>{2.25f, 1.875f, -1.5f}));
    // the complex form conjugates nothing: (i, 0, 0) x (0, i, 0) = (0, 0, -1)
    const auto c = Cross_Product_C({cf(0, 1), cf(0, 0), cf(0, 0)}, {cf(0, 0), cf(0, 1), cf(0, 0)});
    EXPECT_EQ(c[0], cf(0, 0));
    EXPECT_EQ(c[1], cf(0, 0));
    // The third component is i*i = -1. Conjugating either factor would give +1.
    EXPECT_EQ(c[2], cf(-1, 0));
}

// One table serves the integer, real and complex forms, which must agree. The ratio is taken at
// the first non-zero component and must hold for the others: {1,2,3} and {2,4,6} share 0.5. Two
// null vectors are collinear, but a null and a non-null one are not.
TEST(CoLinear, AllMembersAndNullVectors) {
    struct Case { std::vector<int32_t> a, b; std::optional<int32_t> n; bool colinear; };
    const Case cases[] = {
        {{1, 2, 3}, {2, 4, 6}, {}, true},
        {{0, 1, 2}, {1, 2, 4}, {}, false},  // first non-zero positions differ
        {{2, 4, 6}, {1, 2, 3}, {}, true},
        {{1, 2, 3}, {-1, -2, -3}, {}, true},
        {{1, 2, 3}, {1, 2, 4}, {}, false},
        {{1, 2, 3}, {1, 2, 4}, 2, true},
        {{0, 0, 0}, {0, 0, 0}, {}, true},   // two null vectors
        {{0, 0, 0}, {0, 0, 1}, {}, false},  // a null vector and one that is not
        {{0, 1, 0}, {0, 0, 0}, {}, false},
        {{1, 2, 3}, {2, 4, 6}, 0, false},   // a count below 1
        {{1, 2, 3}, {2, 4, 6}, -2, false},
        {{1, 2, 3}, {2, 4, 6}, 9, true},    // never read beyond the vectors
        {{1, 2, 3}, {2, 4}, {}, true},      // the shorter vector limits the count
        {{3, 1, 0}, {2, 1, 0}, {}, false},  // ratio 1.5: 1 - 1.5 = -0.5
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Co_Linear_I(c.a, c.b, c.n), c.colinear) << c.a[0] << c.a[1] << " n " << c.n.value_or(99);
        // The small integers convert exactly to float, so rounding cannot make the forms disagree.
        std::vector<float> ra(c.a.begin(), c.a.end()), rb(c.b.begin(), c.b.end());
        EXPECT_EQ(Co_Linear_R(ra, rb, c.n), c.colinear) << "real form";
        std::vector<cf> ca(c.a.begin(), c.a.end()), cb(c.b.begin(), c.b.end());
        EXPECT_EQ(Co_Linear_C(ca, cb, c.n), c.colinear) << "complex form";
    }
    // real tolerance: components below Lib_Epsilon count as zero
    EXPECT_TRUE(Co_Linear_R(std::vector<float>{0.000005f, 1, 2}, std::vector<float>{0, 2, 4}));
    // The ratio is 2, but 2 times 1.0001 is 2.0002, and the difference of 0.0002 from 2 is above
    // the tolerance.
    EXPECT_FALSE(Co_Linear_R(std::vector<float>{0.5f, 1, 2}, std::vector<float>{0.25f, 0.5f, 1.0001f}));
    // a complex ratio: a = (1+i) b
    const std::vector<cf> b{cf(1, 0), cf(0, 2), cf(-1, 1)};
    std::vector<cf> a;
    for (auto z : b) a.push_back(cf(1, 1) * z);
    EXPECT_TRUE(Co_Linear_C(a, b));
    // Only the imaginary part of one component moves, by 0.001, so a test that looked at real
    // parts alone would miss it.
    a[2] += cf(0, 0.001f);
    EXPECT_FALSE(Co_Linear_C(a, b));
}

// Co_Prime is true when no prime it tries divides every component. The optional bound limits the
// primes tried up to the first one that reaches it, so true under a bound does not mean the gcd is
// 1. A null or empty vector is never co-prime.
TEST(CoPrime, SpecRowsAndTheMendedLargeCases) {
    struct Case { std::vector<int32_t> v; std::optional<int32_t> nmax; bool coprime; };
    const Case cases[] = {
        {{2, 4, 6}, {}, false},
        {{2, 3, 0}, {}, true},
        {{1, 0, 0}, {}, true},
        {{0, 0, 0}, {}, false},
        {{3, 6, 9}, 2, true},    // only the prime 2 is tried
        {{3, 6, 9}, 3, false},
        {{5, 10, 0}, 3, true},   // the bound 3 tries 2 and 3 only
        {{5, 10, 0}, 4, false},  // the first prime reaching 4 is 5
        {{5, 10, 0}, 5, false},
        {{-4, 0, 8}, {}, false},
        {{0, -1, 0}, {}, true},
        {{}, {}, false},
        {{}, 5, false},
        // beyond the 1000-prime table: the divisor is found exactly
        {{8000, 16000, 0}, {}, false},
        {{7927, 15854, 0}, {}, false},
        {{7927, 7933, 0}, {}, true},
        {{INT32_MIN, 0, 0}, {}, false},
        {{INT32_MAX, 0, 0}, {}, false},  // 2^31 - 1 is prime and divides every component
        {{INT32_MAX, 1, 0}, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Co_Prime(c.v, c.nmax), c.coprime) << (c.v.empty() ? 0 : c.v[0]) << " nmax " << c.nmax.value_or(-1);
    // 7927 is the 1001st prime: with a bound of 7920 the first prime reaching it is 7927
    EXPECT_FALSE(Co_Prime(std::vector<int32_t>{7927, 15854}, 7920));
    // 7933 divides both components, but it is the prime after 7927 and therefore beyond the bound,
    // so the answer is true.
    EXPECT_TRUE(Co_Prime(std::vector<int32_t>{7933, 15866}, 7920));
}

// The gcd is positive and w keeps the signs of v: {0,-7,0} gives {0,-1,0} and 7. A null vector
// comes back unchanged with gcd 1, so dividing by the gcd never divides by zero. For INT32_MIN the
// largest usable divisor is 2^30, which leaves -2.
TEST(CoPrimeVector, DividesByTheGreatestCommonDivisor) {
    struct Case { std::vector<int32_t> v, w; int32_t gcd; };
    const Case cases[] = {
        {{6, 12, -18}, {1, 2, -3}, 6},
        {{0, 0, 1}, {0, 0, 1}, 1},
        {{0, 0, 0}, {0, 0, 0}, 1},
        {{0, -1, 0}, {0, -1, 0}, 1},
        {{0, 0, 5}, {0, 0, 1}, 5},
        {{0, -7, 0}, {0, -1, 0}, 7},
        {{8000, 16000, 0}, {1, 2, 0}, 8000},
        {{7927, 15854, 0}, {1, 2, 0}, 7927},
        {{4, 9, 25}, {4, 9, 25}, 1},
        {{INT32_MIN, 0}, {-2, 0}, 1073741824},  // 2^31 itself is no 32-bit gcd
    };
    for (const auto& c : cases) {
        // Neither 99 nor -5 is an expected result, so an output left unwritten makes the test
        // fail.
        std::vector<int32_t> w(c.v.size(), 99);
        int32_t g = -5;
        Co_Prime_Vector(c.v, w, g);
        EXPECT_EQ(w, c.w) << c.v[0] << "," << c.v[1];
        EXPECT_EQ(g, c.gcd) << c.v[0] << "," << c.v[1];
        std::vector<int32_t> w2(c.v.size(), 99);
        Co_Prime_Vector(c.v, w2);
        EXPECT_EQ(w2, c.w);
    }
    // a w shorter than v receives what fits
    std::vector<int32_t> w(2, 0);
    int32_t g = 0;
    // The third quotient, -3, has no room in w and is dropped, while the gcd is still taken over
    // all three components.
    Co_Prime_Vector(std::vector<int32_t>{6, 12, -18}, w, g);
    EXPECT_EQ(w, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(g, 6);
}

// In each case the reduced value plus lt gives x back: -0.25 is 0.75 - 1, and -9.5 is 0.5 - 10.
// Above -10 the reduced value lies in [0, 1). At or below it the split rounds towards zero, so
// -10.25 becomes -0.25 with lt -10.
TEST(LatticeReduction, ReduceAndSplit) {
    struct Case { float x, reduced; int32_t lt; };
    const Case cases[] = {
        {1.25f, 0.25f, 1}, {-0.25f, 0.75f, -1}, {3.0f, 0.0f, 3}, {0.0f, 0.0f, 0},
        {0.5f, 0.5f, 0}, {-1.0f, 0.0f, -1}, {-9.5f, 0.5f, -10},
        // at or below -10 the result lies in (-1, 0]
        {-10.0f, 0.0f, -10}, {-10.25f, -0.25f, -10}, {-12.5f, -0.5f, -12},
    };
    std::vector<float> v;
    for (const auto& c : cases) v.push_back(c.x);
    const std::vector<float> r = Reduce_Mod_Lattice(v);
    std::vector<float> vr(v.size(), 9.0f);
    std::vector<int32_t> lt(v.size(), 99);
    Split_Lattice_Translation(v, vr, lt);
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_FLOAT_EQ(r[i], cases[i].reduced) << v[i];
        // Compared exactly, because both routines have to reduce a value in the same way, to the
        // last bit.
        EXPECT_EQ(vr[i], r[i]);
        EXPECT_EQ(lt[i], cases[i].lt) << v[i];
    }
    EXPECT_TRUE(Reduce_Mod_Lattice(std::vector<float>{}).empty());
    // a value that cannot give a 32-bit translation: lt 0, never a conversion of NaN
    std::vector<float> bad{NaN, 3.0E12f};
    std::vector<float> vr2(2);
    std::vector<int32_t> lt2(2, 7);
    Split_Lattice_Translation(bad, vr2, lt2);
    EXPECT_EQ(lt2, (std::vector<int32_t>{0, 0}));
}

// The sum runs along the diagonal as far as the shorter side reaches: 1 + 5 for the 2 by 3 matrix
// and 1 + 4 for the 3 by 2 one. An empty view gives 0.
TEST(Traces, AnyShape) {
    const int32_t i23[2][3] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(Trace_I(i23), 6);  // a(1,1) + a(2,2)
    const int32_t i32[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(Trace_I(i32), 5);
    EXPECT_EQ(Trace_I(Mat_View<const int32_t>()), 0);
    const int32_t big[2][2] = {{INT32_MAX, 0}, {0, 1}};
    EXPECT_EQ(Trace_I(big), INT32_MIN);  // wraps
    // The 9s stand off the diagonal, so reading a wrong element would change the sum 1.5 - 0.5 + 2
    // = 3.
    const float r3[3][3] = {{1.5f, 9, 9}, {9, -0.5f, 9}, {9, 9, 2}};
    EXPECT_FLOAT_EQ(Trace_R(r3), 3.0f);
    EXPECT_EQ(Trace_R(Mat_View<const float>()), 0.0f);
    const cf c2[2][2] = {{cf(1, 2), cf(9, 9)}, {cf(9, 9), cf(3, -1)}};
    EXPECT_EQ(Trace_C(c2), cf(4, 1));
}
