// MatInv, the closed-form inverses, Inverse_Matrix, the scale-aware 3x3
// inverse and the columns a normal matrix does not determine.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;
using cf = std::complex<float>;

namespace {

// Multiplies a by inv and compares each element with the identity. For square matrices a right
// inverse is also a left one, so one product is enough. The order comes from a, so inv must be at
// least that large, and tol is absolute. std::abs lets the same code serve real and complex
// elements.
template <class T>
void expect_identity_product(const Matrix<T>& a, const Matrix<T>& inv, float tol) {
    const int n = a.rows();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            T s{};
            for (int k = 1; k <= n; ++k) s += a(i, k) * inv(k, j);
            EXPECT_NEAR(std::abs(s - T(i == j ? 1.0f : 0.0f)), 0.0f, tol) << i << "," << j;
        }
}

}  // namespace

TEST(MatInv, ValuesAndInterchanges) {
    earlier_failure();
    expect_mat_eq(MatInv(mat<cf>({{cf(2, 0)}}), 1), mat<cf>({{cf(0.5f, 0)}}));
    const Matrix<cf> id = Matrix<cf>::identity(4);
    expect_mat_eq(MatInv(id, 4), id);
    // the first pivot is (1,2), met before (2,1); the result is the matrix itself
    const Matrix<cf> ex = mat<cf>({{cf(0), cf(1)}, {cf(1), cf(0)}});
    expect_mat_eq(MatInv(ex, 2), ex);
    // rows and columns both interchanged, undone at the end
    const Matrix<cf> a = mat<cf>({{cf(1), cf(2), cf(0)}, {cf(0), cf(1), cf(5)}, {cf(4), cf(0), cf(1)}});
    // The largest element, 5, lies at (2,3), off the diagonal, so both kinds of interchange come
    // into play. The determinant is 41, far from the singularity limits, and checking the product
    // catches an interchange undone in the wrong order.
    expect_identity_product(a, MatInv(a, 3), 1e-6f);
    expect_earlier_failure_kept();

    // only the leading n x n block is inverted
    Matrix<cf> big(3, 3, cf(9, 9));
    // The block is diag(2i, 4), whose inverse is diag(-0.5i, 0.25). The 9s left in row and column
    // 3 would spoil these exact values if they took part.
    big(1, 1) = cf(0, 2);
    big(1, 2) = cf(0);
    big(2, 1) = cf(0);
    big(2, 2) = cf(4, 0);
    expect_mat_eq(MatInv(big, 2), mat<cf>({{cf(0, -0.5f), cf(0)}, {cf(0), cf(0.25f, 0)}}));
    // Order 0 is answered with an empty matrix.
    EXPECT_EQ(MatInv(big, 0).rows(), 0);
}

TEST(MatInv, Failures) {
    // Each pivot of 0.001 is acceptable by itself; it is their product, 1e-9, that marks the
    // matrix as singular.
    const Matrix<cf> small = diag<cf>({cf(0.001f), cf(0.001f), cf(0.001f)});
    // Here the product of the pivots is 1e8 * 1e-8 = 1, so the product test alone would accept it
    // and the test on the single pivot has to catch it.
    const Matrix<cf> mixed = diag<cf>({cf(1e8f), cf(1e-8f)});
    struct Case {
        const char* name;
        Matrix<cf> a;
        const char* msg;
    };
    const Case cases[] = {
        {"running product 1e-9", small, "MatInv@VTLO_Maths: Singular matrix!"},
        {"pivot 1e-8 after 1e8", mixed, "MatInv@VTLO_Maths: Pivot to small to work fine!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        const Matrix<cf> r = MatInv(c.a, c.a.rows());
        expect_error(c.msg);
        // A failed inversion returns zeros of the requested order, not a half-reduced matrix.
        expect_mat_eq(r, Matrix<cf>(c.a.rows(), c.a.rows()));
    }
    Clear_Error();
    // The result has the order asked for, 4, although the input is only 3x3, so a caller can still
    // index it after the error.
    EXPECT_EQ(MatInv(small, 4).rows(), 4);  // order beyond the array
    EXPECT_EQ(Lib_Error.ierr, 1);
}

TEST(InverseMatrix, SizeAndSquarenessFailures) {
    struct Case {
        const char* name;
        int rows, cols;
        int kind;  // 0 real, 1 integer, 2 complex
        const char* msg;
    };
    const char* isize = "Inverse_Matrix@VTLO_Maths: The dimension of the integer arrary have to be > 1!";
    const char* isq = "Inverse_Matrix@VTLO_Maths: The integer arrary have to be square NxN!";
    const char* csize = "Inverse_Matrix@VTLO_Maths: The dimension of the complex arrary have to be > 1!";
    const char* csq = "Inverse_Matrix@VTLO_Maths: The complex arrary have to be square NxN!";
    // Real matrices report with the integer texts; only complex ones have their own. The 3x1 and
    // 4x1 rows show that a single column already fails the size test, which comes before the
    // squareness test.
    const Case cases[] = {
        {"integer 2x3", 2, 3, 1, isq},      {"real 2x3", 2, 3, 0, isq},
        {"complex 3x1: size first", 3, 1, 2, csize}, {"complex 1x1", 1, 1, 2, csize},
        {"complex empty", 0, 0, 2, csize},  {"complex 3x2", 3, 2, 2, csq},
        {"real 1x1", 1, 1, 0, isize},       {"integer 1x1", 1, 1, 1, isize},
        {"integer 4x1", 4, 1, 1, isize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        int rows = 0, cols = 0;
        // For the empty matrix the loops do not run and the flag stays true, so that case rests on
        // the dimensions and the message.
        bool zero = true;
        if (c.kind == 0) {
            const Matrix<float> r = Inverse_Matrix(Matrix<float>(c.rows, c.cols, 1.0f));
            rows = r.rows(), cols = r.cols();
            for (int i = 1; i <= rows; ++i)
                for (int j = 1; j <= cols; ++j) zero = zero && r(i, j) == 0.0f;
        } else if (c.kind == 1) {
            // An integer matrix yields a real result, since the inverse of an integer matrix is in
            // general not integer.
            const Matrix<float> r = Inverse_Matrix(Matrix<int32_t>(c.rows, c.cols, 1));
            rows = r.rows(), cols = r.cols();
            for (int i = 1; i <= rows; ++i)
                for (int j = 1; j <= cols; ++j) zero = zero && r(i, j) == 0.0f;
        } else {
            const Matrix<cf> r = Inverse_Matrix(Matrix<cf>(c.rows, c.cols, cf(1)));
            rows = r.rows(), cols = r.cols();
            for (int i = 1; i <= rows; ++i)
                for (int j = 1; j <= cols; ++j) zero = zero && r(i, j) == cf(0);
        }
        expect_error(c.msg);
        EXPECT_EQ(rows, c.rows);
        // The result is square with the row count of the input: a 2x3 argument gives 2x2 zeros.
        EXPECT_EQ(cols, c.rows);
        EXPECT_TRUE(zero);
    }
}

TEST(InverseMatrix, ClosedFormsAndTheirTest) {
    Clear_Error();
    expect_mat_eq(Inverse_Matrix(mat<int32_t>({{2, 0}, {0, 4}})), mat<float>({{0.5f, 0}, {0, 0.25f}}));
    expect_no_error();

    // det 3.814697265625E-6 is not above 1e-5: error, and exactly 64 I
    const Matrix<float> s = diag<float>({0.015625f, 0.015625f, 0.015625f});
    const Matrix<float> r = Inverse_Matrix(s);
    expect_error("MATINV3_R@MATHS: Determinant is zero, singular matrix!");
    expect_mat_eq(r, diag<float>({64, 64, 64}));
    // With the threshold lowered to 1e-8 the same determinant, 3.8e-6, passes and the result is
    // unchanged.
    Set_Epsilon(1.0E-8f);
    Clear_Error();
    expect_mat_eq(Inverse_Matrix(s), diag<float>({64, 64, 64}));
    expect_no_error();
    // The threshold is shared by the whole library, so it has to be put back before the checks
    // that follow rely on it.
    Set_Epsilon();

    // exact zero determinant: infinities from the adjugate
    Clear_Error();
    // The adjugate is (4, -2; -2, 1), and dividing it by zero gives infinities with those signs. A
    // zero cofactor would give NaN instead, which no equality test matches.
    const Matrix<float> inf = Inverse_Matrix(mat<float>({{1, 2}, {2, 4}}));
    expect_error("MATINV2_R@MATHS: Determinant is zero, singular matrix!");
    const float pinf = std::numeric_limits<float>::infinity();
    expect_mat_eq(inf, mat<float>({{pinf, -pinf}, {-pinf, pinf}}));

    // i I gives -i I
    Clear_Error();
    const cf i(0, 1);
    expect_mat_eq(Inverse_Matrix(diag<cf>({i, i})), diag<cf>({-i, -i}));
    expect_no_error();

    // success after a failure keeps it
    earlier_failure();
    // Order 4 is the largest with a closed form, so this product checks MATINV4_R on a regular
    // matrix.
    const Matrix<float> a4 = mat<float>({{4, 1, 0, 2}, {1, 3, 1, 0}, {0, 1, 5, 1}, {2, 0, 1, 6}});
    expect_identity_product(a4, Inverse_Matrix(a4), 1e-6f);
    expect_earlier_failure_kept();

    // each closed form's own message
    struct Msg_Case {
        const char* name;
        int n;
        bool cplx;
        const char* msg;
    };
    const Msg_Case mc[] = {
        {"MATINV3_C", 3, true, "MATINV3_C@MATHS: Determinant is zero, singular matrix!"},
        {"MATINV4_R", 4, false, "MATINV4_R@MATHS: Determinant is zero, singular matrix!"},
        {"MATINV4_C", 4, true, "MATINV4_C@MATHS: Determinant is zero, singular matrix!"},
        {"MATINV2_C", 2, true, "MATINV2_C@MATHS: Determinant is zero, singular matrix!"},
    };
    // Filling a matrix with one value gives rank 1, so its determinant vanishes for each of these
    // orders. Only the message matters here and the returned matrix is dropped.
    for (const auto& c : mc) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        if (c.cplx)
            Inverse_Matrix(Matrix<cf>(c.n, c.n, cf(1, 1)));
        else
            Inverse_Matrix(Matrix<float>(c.n, c.n, 1.0f));
        expect_error(c.msg);
    }
    Clear_Error();
    // Called directly, without the dispatcher, the closed form reports the same failure itself.
    MATINV3_R(Matrix<float>(3, 3, 2.0f));
    expect_error("MATINV3_R@MATHS: Determinant is zero, singular matrix!");
}

TEST(InverseMatrix, OrderFiveAndUpDispatch) {
    Clear_Error();
    const Matrix<float> a = mat<float>({{4, 3, 2, 1, 0}, {2, 1, 7, 0, 1}, {6, 5, 1, 3, 2}, {1, 0, 2, 8, 1}, {0, 2, 1, 1, 9}});
    // From order 5 on there is no closed form: real and integer matrices go through LU
    // decomposition and complex ones through MatInv, as the three messages below show.
    expect_identity_product(a, Inverse_Matrix(a), 1e-5f);
    Inverse_Matrix(Matrix<float>(5, 5, 1.0f));
    expect_error("Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure");
    Clear_Error();
    Inverse_Matrix(Matrix<int32_t>(6, 6, 1));
    expect_error("Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure");
    Clear_Error();
    const Matrix<cf> z = Inverse_Matrix(Matrix<cf>(5, 5, cf(1)));
    expect_error("MatInv@VTLO_Maths: Singular matrix!");
    // The complex route keeps MatInv's behaviour on failure and returns zeros.
    expect_mat_eq(z, Matrix<cf>(5, 5));
}

TEST(InverseMatrix, StridedArgumentAndOutputForm) {
    // the 3x3 block (rows 2..4, columns 2..4) of a 4x4 storage
    Matrix<float> store(4, 4, 7.0f);
    const Matrix<float> a = mat<float>({{2, 0, 1}, {1, 3, 0}, {0, 1, 4}});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) store(i + 1, j + 1) = a(i, j);
    Clear_Error();
    // The view starts at (2,2) but still steps over the 4 elements of a stored row. Code that
    // assumed packed rows of 3 would pick up the surrounding 7s.
    const Matrix<float> r = Inverse_Matrix(store.view().block(2, 2, 3, 3));
    // Exact equality is intended: the storage layout must not alter the arithmetic.
    expect_mat_eq(r, Inverse_Matrix(a));
    Matrix<float> out(3, 3, 5.0f);
    Inverse_Matrix(a, out);
    expect_mat_eq(out, r);
    expect_no_error();
    Matrix<float> wrong(2, 2, 5.0f);
    // An output of the wrong size is refused before anything is written, so its 5s remain.
    Inverse_Matrix(a, wrong);
    EXPECT_EQ(Lib_Error.ierr, 1);
    expect_mat_eq(wrong, Matrix<float>(2, 2, 5.0f));
}

TEST(InverseMatrix3Scaled, SmallAndLargeCellsAndSingularInputs) {
    // B matrix of a 200 A cube: det 1.25e-7, flagged by the closed form only
    const Matrix<float> b = diag<float>({0.005f, 0.005f, 0.005f});
    Clear_Error();
    // The closed form compares the determinant with the absolute limit 1e-5, so it flags this
    // well-conditioned matrix merely because its elements are small.
    Inverse_Matrix(b);
    EXPECT_EQ(Lib_Error.ierr, 1);
    Clear_Error();
    Matrix<float> inv(3, 3);
    Inverse_Matrix3_Scaled(b, inv);
    expect_no_error();
    expect_mat_near(inv, diag<float>({200, 200, 200}), 1e-3f);

    earlier_failure();
    // The other extreme, with a determinant of about 6e12; the inverse must be accurate and an
    // earlier error record must survive.
    const Matrix<float> m = mat<float>({{1e4f, 2e3f, 0}, {0, 2e4f, 5e2f}, {1e3f, 0, 3e4f}});
    Inverse_Matrix3_Scaled(m, inv);
    expect_earlier_failure_kept();
    expect_identity_product(m, inv, 1e-6f);

    struct Case {
        const char* name;
        Matrix<float> a;
    };
    // The last case has tiny elements like the cell above, but its rows are multiples of one
    // another. Allowing for scale must not turn it into a regular matrix.
    const Case sing[] = {
        {"zero", Matrix<float>(3, 3)},
        {"rank 2", mat<float>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})},
        {"rank 1 tiny", mat<float>({{1e-6f, 2e-6f, 3e-6f}, {2e-6f, 4e-6f, 6e-6f}, {1e-6f, 2e-6f, 3e-6f}})},
    };
    for (const auto& c : sing) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        Inverse_Matrix3_Scaled(c.a, inv);
        expect_error("MATINV3_R@MATHS: Determinant is zero, singular matrix!");
    }
    Clear_Error();
    Matrix<float> two(2, 2);
    // The scaled form accepts order 3 only; even an identity of order 2 is an error.
    Inverse_Matrix3_Scaled(Matrix<float>::identity(2), two);
    EXPECT_EQ(Lib_Error.ierr, 1);
}

// The 3 x 3 forms on fixed arrays (in line) against the forms on views
// (strided storage): the same bits and the same error, for regular,
// nearly singular, singular and non-finite matrices, into an array and as
// a result.
TEST(InverseMatrix, FixedArrayFormsAreTheViewForms) {
    using M3 = std::array<std::array<float, 3>, 3>;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<M3> cases = {
        {{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}},
        {{{0.015625f, 0, 0}, {0, 0.015625f, 0}, {0, 0, 0.015625f}}},  // det below Lib_Epsilon
        {{{1, 2, 3}, {2, 4, 6}, {0, 1, 5}}},                          // rank 2
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {{{1e20f, 3, 0}, {2, 1e-20f, 7}, {0, 5, 1e19f}}},
        {{{nan, 1, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{{inf, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    // The fixed seed repeats the same matrices from run to run, so the case number in a failure
    // leads back to its matrix. Numbers 0 to 6 are the hand-written cases and the random ones
    // start at 7.
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-3, 3);
    for (int k = 0; k < 200; ++k) {
        M3 m;
        for (auto& row : m)
            for (float& v : row) v = u(rng);
        cases.push_back(m);
    }
    // Compares representations, because == would reject equal NaNs and would treat 0 and -0 as the
    // same. The pointer must lead to nine contiguous floats.
    auto bits = [](const float* p) {
        std::array<uint32_t, 9> b{};
        std::memcpy(b.data(), p, sizeof b);
        return b;
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const M3& a = cases[c];
        // the view form on a column-strided copy of a
        Matrix<float> store(3, 6, 9.0f);
        // Column j of a goes to column 2j of the store, and the 9s between them expose a wrong
        // column step.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) store(i, 2 * j) = a[i - 1][j - 1];
        // The last two arguments are the row step 6 and the column step 2. Element (2,3) is thus 6
        // + 4 = 10 places after store(1,2), which is store(2,6).
        const Mat_View<const float> strided(&store(1, 2), 3, 3, 6, 2);
        Clear_Error();
        Matrix<float> by_view(3, 3);
        Inverse_Matrix(strided, by_view.view());
        // The error record is global and the next calls overwrite it, so the view form's outcome
        // is saved before it is cleared.
        const int32_t ierr = Lib_Error.ierr;
        const std::string msg = Lib_Error.msg;
        Clear_Error();
        M3 into{};
        Inverse_Matrix(a, into);
        EXPECT_EQ(Lib_Error.ierr, ierr);
        EXPECT_EQ(Lib_Error.msg, msg);
        Clear_Error();
        const Matrix<float> result = Inverse_Matrix(a);
        EXPECT_EQ(Lib_Error.ierr, ierr);
        EXPECT_EQ(Lib_Error.msg, msg);
        // Holds for the NaN and infinite cases as well, so both forms must carry out the same
        // operations in the same order.
        EXPECT_EQ(bits(into[0].data()), bits(by_view.data()));
        EXPECT_EQ(bits(result.data()), bits(by_view.data()));
        EXPECT_EQ(result.rows(), 3);
        EXPECT_EQ(result.cols(), 3);
    }
}

// The normal matrix J^T J of the columns of J (rows of `cols`).
static Matrix<double> Normal_Of(const std::vector<std::vector<double>>& cols) {
    const int32_t n = static_cast<int32_t>(cols.size());
    Matrix<double> c(n, n, 0.0);
    for (int32_t a = 1; a <= n; ++a)
        for (int32_t b = 1; b <= n; ++b)
            for (std::size_t i = 0; i < cols[0].size(); ++i) c(a, b) += cols[a - 1][i] * cols[b - 1][i];
    return c;
}

TEST(MathsInverse, ColumnsTheNormalMatrixDoesNotDetermine) {
    // e3 = e1 + e2 + t e4: the part of it the others do not explain is
    // t^2 / (2 + t^2) of its length squared
    auto leaning = [](double t) { return std::vector<double>{1.0, 1.0, 0.0, t}; };
    const std::vector<double> e1{1, 0, 0, 0}, e2{0, 1, 0, 0}, zero{0, 0, 0, 0};
    // In order, column numbers count from 1 and name the columns to judge first; the rest follow
    // in ascending order. The flags in undetermined are in column order, whatever the order of
    // judging.
    struct Case {
        const char* what;
        std::vector<std::vector<double>> cols;
        std::vector<int32_t> order;
        std::vector<bool> undetermined;
    };
    // Setting t^2 / (2 + t^2) = s gives t^2 = 2s / (1 - s), so shares of 5e-5 and 2e-4 mean t of
    // about 0.01 and 0.02. In the scaled case the diagonal holds 1e12, 1e-12 and 2, where an
    // absolute limit would wrongly drop column 2. In the last case e1 + e2 is judged first, then
    // e1, which leaves nothing new for e2.
    const std::vector<Case> cases = {
        {"independent", {e1, e2, {0, 0, 1, 0}}, {}, {false, false, false}},
        {"a zero column", {e1, zero, e2}, {}, {false, true, false}},
        {"a sum of two others", {e1, e2, leaning(0.0)}, {}, {false, false, true}},
        // shares of 5e-5 and 2e-4 on either side of 1e-4
        {"share 5e-5", {e1, e2, leaning(std::sqrt(2 * 5e-5 / (1 - 5e-5)))}, {}, {false, false, true}},
        {"share 2e-4", {e1, e2, leaning(std::sqrt(2 * 2e-4 / (1 - 2e-4)))}, {}, {false, false, false}},
        // the units of a column do not count: e1 in millimetres, e2 in metres
        {"scaled", {{1e6, 0, 0, 0}, {0, 1e-6, 0, 0}, leaning(0.0)}, {}, {false, false, true}},
        // of two columns the data cannot separate the one judged later goes
        {"judged first", {e1, {2, 0, 0, 0}}, {2, 1}, {true, false}},
        {"the rest in order", {e1, e2, leaning(0.0)}, {3}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix<double> m = Normal_Of(c.cols);
        EXPECT_EQ(Undetermined_Columns(m.view(), c.order), c.undetermined);
    }
    // a column that is not a number is not determined; the others still are
    Matrix<double> m = Normal_Of({e1, e2});
    // Only the diagonal element is spoilt. Column 1 is judged before it and must keep its result.
    m(2, 2) = NAN;
    EXPECT_EQ(Undetermined_Columns(m.view()), (std::vector<bool>{false, true}));
    // An empty normal matrix has no columns to judge and gives an empty list.
    EXPECT_TRUE(Undetermined_Columns(Matrix<double>().view()).empty());
}
