// LU decomposition, back substitution, inversion through the factors, the
// permutation factorisation, the outer product and the swap family.
#include <limits>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;

namespace {

// One row of the decomposition table. factors is what a must become in place: the multipliers
// below the diagonal, whose own diagonal of ones is not stored, and the upper factor on and above
// it. d is +1 or -1 for an even or odd number of row interchanges, and indx(j) is the 1-based row
// that was exchanged with row j at step j, so {2, 2} means one exchange at step 1 and none at step
// 2.
struct Lu_Case {
    const char* name;
    Matrix<float> a;
    Matrix<float> factors;
    float d;
    bool singular;
    std::vector<int32_t> indx;
};

}  // namespace

TEST(LuDecomp, FactorsParityInterchangesAndSingularFlag) {
    // In the scaled pivot case the scaled entries of column 1 are 2/1000 and 1/1, so row 2 moves
    // up; the multiplier is then 2/1 and the last pivot 1000 - 2*1 = 998. The tie case has 2/2 and
    // 4/4, keeps row 1 and leaves 2.5 - 2*1 = 0.5.
    const float big = 1000.0f;
    const Lu_Case cases[] = {
        {"exchange matrix", mat<float>({{0, 1}, {1, 0}}), mat<float>({{1, 0}, {0, 1}}), -1.0f, false, {2, 2}},
        // scaling makes row 2 the first pivot although |2| > |1|
        {"scaled pivot", mat<float>({{2, big}, {1, 1}}), mat<float>({{1, 1}, {2, 998}}), -1.0f, false, {2, 2}},
        {"all ones: small pivot replaced", mat<float>({{1, 1}, {1, 1}}), mat<float>({{1, 1}, {1, Eps23}}), 1.0f, true,
         {1, 2}},
        {"zero row: returns at once", mat<float>({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}),
         mat<float>({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}), 1.0f, true, {1, 2, 3}},
        {"row within 2^-23 of zero", mat<float>({{1, 2}, {1e-7f, -1e-7f}}), mat<float>({{1, 2}, {1e-7f, -1e-7f}}), 1.0f,
         true, {1, 2}},
        // equal scaled values 1 and 1 in column 1: the smaller row number wins
        {"tie: smaller row wins", mat<float>({{2, 1}, {4, 2.5f}}), mat<float>({{2, 1}, {2, 0.5f}}), 1.0f, false, {1, 2}},
        {"identity", Matrix<float>::identity(4), Matrix<float>::identity(4), 1.0f, false, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        earlier_failure();
        Matrix<float> a = c.a;
        float d = 0;
        // Starting from the opposite of the expected flag makes the check fail if the routine
        // leaves it unset.
        bool singular = !c.singular;
        // -7 can't be a row number, so an entry that isn't written shows up. The cases that return
        // at once still expect 1..n here.
        std::vector<int32_t> indx(c.indx.size(), -7);
        LU_Decomp(a, d, singular, indx);
        expect_mat_eq(a, c.factors);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(singular, c.singular);
        EXPECT_EQ(indx, c.indx);
        expect_earlier_failure_kept();  // never touches the record

        // the form without the record gives the same factors
        Matrix<float> b = c.a;
        // d2 starts at 0, which is neither parity, so a value that isn't set is noticed here too.
        float d2 = 0;
        bool s2 = !c.singular;
        LU_Decomp(b, d2, s2);
        expect_mat_eq(b, c.factors);
        EXPECT_EQ(d2, c.d);
        EXPECT_EQ(s2, c.singular);
    }
}

// Refused input is reported through the flag alone, with d set to 1. Callers must therefore test
// singular before they use the matrix, since it still holds the original elements and not factors.
TEST(LuDecomp, NotSquareOrShortRecordIsSingularAndUntouched) {
    Matrix<float> a = mat<float>({{1, 2, 3}, {4, 5, 6}});
    const Matrix<float> a0 = a;
    float d = 0;
    bool singular = false;
    // The 9 is a marker that isn't a valid row number for the orders used here.
    std::vector<int32_t> indx(1, 9);
    LU_Decomp(a, d, singular, indx);
    EXPECT_TRUE(singular);
    EXPECT_EQ(d, 1.0f);
    expect_mat_eq(a, a0);

    Matrix<float> sq = Matrix<float>::identity(3);
    singular = false;
    LU_Decomp(sq, d, singular, indx);  // record of 1 for order 3
    EXPECT_TRUE(singular);
    // The marker has given way to row number 1: a record that is too short is still filled over
    // its own length. What stays untouched is the matrix, not the record.
    EXPECT_EQ(indx, std::vector<int32_t>{1});
}

TEST(LuDecomp, DeterminantFromParityAndDiagonal) {
    // a strided view: every other column of a 3 x 6 storage
    std::vector<float> store = {4, 0, 3, 0, 2, 0, 2, 0, 1, 0, 7, 0, 6, 0, 5, 0, 1, 0};
    // Rows are 6 elements apart in the storage and columns 2, so a(2, 3) is store[6 + 4] = 7.
    Mat_View<float> a(store.data(), 3, 3, 6, 2);
    float d = 0;
    bool singular = true;
    LU_Decomp(a, d, singular);
    // The determinant below means nothing if a pivot was replaced, so the test stops here when the
    // matrix is reported singular.
    ASSERT_FALSE(singular);
    // det of rows (4,3,2), (2,1,7), (6,5,1) = 4(1-35) - 3(2-42) + 2(10-6) = -136+120+8 = -8
    EXPECT_NEAR(d * a(1, 1) * a(2, 2) * a(3, 3), -8.0f, 1e-4f);
    for (int j = 2; j <= 6; j += 2) EXPECT_EQ(store[j - 1], 0.0f);  // the gaps untouched
}

// Backsub needs the factors and the interchange record of the same LU_Decomp call. Here the record
// turns b into (2, 1002); forward substitution gives 1002 - 2*2 = 998, and going back gives
// 998/998 = 1 and 2 - 1 = 1. Each step is exact in float, hence the comparison without a
// tolerance.
TEST(LuBacksub, SolvesWithTheFactorsOfTheScaledPivotCase) {
    Matrix<float> a = mat<float>({{2, 1000}, {1, 1}});
    float d;
    bool singular;
    std::vector<int32_t> indx(2);
    LU_Decomp(a, d, singular, indx);
    std::vector<float> b = {1002, 2};
    LU_Backsub(a, indx, b);
    EXPECT_EQ(b, (std::vector<float>{1, 1}));

    // a record outside 1..n or a short right-hand side: b unchanged
    std::vector<int32_t> bad = {3, 2};
    std::vector<float> b2 = {1002, 2};
    LU_Backsub(a, bad, b2);
    EXPECT_EQ(b2, (std::vector<float>{1002, 2}));
    // One element for a system of order 2.
    std::vector<float> b3 = {5};
    LU_Backsub(a, indx, b3);
    EXPECT_EQ(b3, std::vector<float>{5});
}

// The identity must come back exactly, while the general matrix is checked through its product
// with the inverse.
TEST(InvertMatrix, IdentityAndGeneralMatrix) {
    earlier_failure();
    const Matrix<float> id = Matrix<float>::identity(6);
    Matrix<float> b(6, 6);
    std::vector<int32_t> indx(6);
    Invert_Matrix(id, b, indx);
    expect_mat_eq(b, id);
    EXPECT_EQ(indx, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    expect_earlier_failure_kept();

    const Matrix<float> a = mat<float>({{4, 3, 2, 1, 0}, {2, 1, 7, 0, 1}, {6, 5, 1, 3, 2}, {1, 0, 2, 8, 1}, {0, 2, 1, 1, 9}});
    Matrix<float> inv(5, 5);
    Clear_Error();
    Invert_Matrix(a, inv);
    expect_no_error();
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            float s = 0;
            // Element (i, j) of a * inv. It needs the original a, which Invert_Matrix takes
            // without changing it.
            for (int k = 1; k <= 5; ++k) s += a(i, k) * inv(k, j);
            EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-5f);
        }
}

// After a failure b is not an inverse but whatever the decomposition left in it, so a caller has
// to look at the error record before using b.
TEST(InvertMatrix, FailuresLeaveTheWorkMatrixInTheResult) {
    const std::string msg = "Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure";
    struct Case {
        const char* name;
        Matrix<float> a;
        Matrix<float> b;
        std::vector<int32_t> indx;
    };
    Matrix<float> tiny = Matrix<float>::identity(10);
    for (int i = 1; i <= 10; ++i) tiny(i, i) = 1.0E-4f;
    const Case cases[] = {
        {"all ones: the factors", mat<float>({{1, 1}, {1, 1}}), mat<float>({{1, 1}, {1, Eps23}}), {1, 2}},
        {"zero row: a copy of a", mat<float>({{1, 2, 3}, {0, 0, 0}, {7, 8, 9}}), mat<float>({{1, 2, 3}, {0, 0, 0}, {7, 8, 9}}),
         {1, 2, 3}},
        // no pivot is small but the determinant 1e-40 is at most 1.1754944E-38
        {"diag(1e-4) x 10: determinant test", tiny, tiny, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        const Matrix<float> a0 = c.a;
        // The -5 fill occurs in no expected result, so an element of b that was never written
        // would be found.
        Matrix<float> b(c.a.rows(), c.a.rows(), -5.0f);
        std::vector<int32_t> indx(c.indx.size(), 0);
        Invert_Matrix(c.a, b, indx);
        expect_error(msg);
        expect_mat_eq(b, c.b);
        EXPECT_EQ(indx, c.indx);
        expect_mat_eq(c.a, a0);
    }
}

TEST(InvertMatrix, WrongShapesAreRefused) {
    Clear_Error();
    // The fill of 3 lets the check below show that a refused call writes nothing to the result.
    Matrix<float> b(2, 2, 3.0f);
    Invert_Matrix(mat<float>({{1, 2, 3}, {4, 5, 6}}), b);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.msg.empty());
    expect_mat_eq(b, Matrix<float>(2, 2, 3.0f));
    Clear_Error();
    // The matrix is square this time; it is the 1 x 1 result that can't hold an inverse of order
    // 2.
    Matrix<float> small(1, 1);
    Invert_Matrix(Matrix<float>::identity(2), small);
    EXPECT_EQ(Lib_Error.ierr, 1);
}

// In contrast to LU_Decomp, the rows stay where they are and p(i) names the stored row that acts
// as row i. The exchange matrix therefore comes back unchanged, with p = (2, 1).
TEST(LuDecompPerm, PermutationWithoutMovingRows) {
    Matrix<float> ex = mat<float>({{0, 1}, {1, 0}});
    std::vector<int32_t> p(2);
    LU_Decomp_Perm(ex, p);
    EXPECT_EQ(p, (std::vector<int32_t>{2, 1}));
    expect_mat_eq(ex, mat<float>({{0, 1}, {1, 0}}));

    Matrix<float> one = mat<float>({{5}});
    std::vector<int32_t> p1(1, 0);
    LU_Decomp_Perm(one, p1);
    EXPECT_EQ(p1, std::vector<int32_t>{1});
    EXPECT_EQ(one(1, 1), 5.0f);

    // logical rows p(1), p(2), p(3) of the factors reproduce P A = L U
    const Matrix<float> a0 = mat<float>({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}});
    Matrix<float> a = a0;
    std::vector<int32_t> p3(3);
    LU_Decomp_Perm(a, p3);
    // Column 1 is led by row 3 with its 7. After elimination column 2 holds 2 - 8/7 = 0.857 in row
    // 1 and 5 - 32/7 = 0.429 in row 2, so row 1 comes next.
    EXPECT_EQ(p3, (std::vector<int32_t>{3, 1, 2}));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0;
            // The sum stops at min(i, j) because L is zero above its diagonal and U below it; the
            // 1 for k == i is the diagonal of L, which isn't stored. For i = 2, j = 1 it is a(1,
            // 1) * a(3, 1) = 1/7 * 7 = 1, the first element of original row 1.
            for (int k = 1; k <= std::min(i, j); ++k) s += (k == i ? 1.0f : a(p3[i - 1], k)) * a(p3[k - 1], j);
            EXPECT_NEAR(s, a0(p3[i - 1], j), 1e-5f);
        }
}

// Element (i, j) is x(i) * y(j), for example 3 * 5 = 15 at (3, 2). An empty x still gives a matrix
// with the two columns of y.
TEST(OuterProduct, ShapeAndValues) {
    const std::vector<float> x = {1, 2, 3}, y = {4, 5};
    expect_mat_eq(Outer_Product_R(x, y), mat<float>({{4, 5}, {8, 10}, {12, 15}}));
    const Matrix<float> e = Outer_Product_R(std::vector<float>{}, y);
    EXPECT_EQ(e.rows(), 0);
    EXPECT_EQ(e.cols(), 2);
}

TEST(SwapFamily, ScalarsArraysAndMasks) {
    float a = 1, b = 2;
    Swap_Masked_R(a, b, false);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 2.0f);
    Swap_Masked_R(a, b, true);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 1.0f);
    int32_t i = 3, j = 4;
    Swap_I(i, j);
    EXPECT_EQ(i, 4);
    std::complex<float> c1(1, 2), c2(3, 4);
    Swap_C(c1, c2);
    EXPECT_EQ(c1, std::complex<float>(3, 4));

    std::vector<int32_t> u = {1, 2, 3}, v = {7, 8, 9};
    const bool mask[3] = {true, false, true};
    // The mask works element by element: positions 1 and 3 change places between u and v, and
    // position 2 keeps its 2 and 8.
    Swap_Masked_I(Vec_View<int32_t>(u), Vec_View<int32_t>(v), Vec_View<const bool>(mask));
    EXPECT_EQ(u, (std::vector<int32_t>{7, 2, 9}));
    EXPECT_EQ(v, (std::vector<int32_t>{1, 8, 3}));

    Matrix<float> m1 = mat<float>({{1, 2}, {3, 4}}), m2 = mat<float>({{5, 6}, {7, 8}});
    Swap_R(Mat_View<float>(m1), Mat_View<float>(m2));
    expect_mat_eq(m1, mat<float>({{5, 6}, {7, 8}}));
}
