// Determinants: order dispatch, closed forms, the three kernels, the
// pseudo-determinant and the triple products.
#include <cmath>
#include <limits>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;
using cf = std::complex<float>;

TEST(Determinant, OrdersBelowTwoAreRefused) {
    const Matrix<float> r = mat<float>({{3}});
    const Matrix<int32_t> i = mat<int32_t>({{3}});
    const Matrix<cf> c = mat<cf>({{cf(3, 0)}});
    for (int n : {1, 0, -3}) {
        SCOPED_TRACE(n);
        Clear_Error();
        EXPECT_EQ(DETERMINANT_R(r, n), 0.0f);
        expect_error("MATHS@DETERMINANT_R: Dimension <=1 for Determinant procedure!");
        Clear_Error();
        EXPECT_EQ(DETERMINANT_I(i, n), 0);
        expect_error("MATHS@DETERMINANT_I: Dimension <=1 for Determinant procedure!");
        Clear_Error();
        EXPECT_EQ(DETERMINANT_C(c, n), cf(0, 0));
        expect_error("MATHS@DETERMINANT_C: Dimension <=1 for Determinant procedure!");
    }
}

TEST(Determinant, IntegerAndRealValues) {
    struct Case {
        const char* name;
        Matrix<int32_t> a;
        int32_t want;
    };
    const Case cases[] = {
        {"3x3 closed form", mat<int32_t>({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), -3},
        {"2x2", mat<int32_t>({{2, 3}, {1, 4}}), 5},
        {"4x4", mat<int32_t>({{2, 0, 1, 3}, {1, 1, 0, 2}, {0, 3, 1, 1}, {1, 0, 2, 1}}), -1},
        {"5x5 diag(2,2,2,2,-2) by the kernel", diag<int32_t>({2, 2, 2, 2, -2}), -32},
        // exp(ln 7) is not exactly 7 in single precision; rounding removes it
        {"6x6 diag(1,1,1,1,1,7)", diag<int32_t>({1, 1, 1, 1, 1, 7}), 7},
        {"5x5 identity", diag<int32_t>({1, 1, 1, 1, 1}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        earlier_failure();
        const int n = c.a.rows();
        EXPECT_EQ(DETERMINANT_I(c.a, n), c.want);
        Matrix<float> f(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) f(i, j) = float(c.a(i, j));
        EXPECT_NEAR(DETERMINANT_R(f, n), float(c.want), 1e-5f * std::fabs(float(c.want)));
        expect_earlier_failure_kept();
    }
    // a singular 3x3 by the closed form: zero and no error
    Clear_Error();
    EXPECT_EQ(DETERMINANT_R(mat<float>({{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}), 3), 0.0f);
    expect_no_error();
}

TEST(Determinant, KernelFailures) {
    Matrix<int32_t> zero_row = diag<int32_t>({1, 2, 3, 4, 5});
    zero_row(3, 3) = 0;
    Clear_Error();
    EXPECT_EQ(DETERMINANT_I(zero_row, 5), 0);
    expect_error("MATHS@DETERN_I:The array is singular!");

    // the threshold is absolute: diag(1e-8, 1, 1, 1, 1) is singular
    Clear_Error();
    EXPECT_EQ(DETERMINANT_R(diag<float>({1e-8f, 1, 1, 1, 1}), 5), 0.0f);
    expect_error("MATHS@DETERN_R:The array is singular!");

    // a real value beyond the 32-bit range is refused, never converted
    Clear_Error();
    EXPECT_EQ(DETERN_I(diag<int32_t>({100000, 100000}), 2), 0);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg.rfind("MATHS@DETERN_I:", 0), 0u) << Lib_Error.msg;

    // an order beyond the array
    Clear_Error();
    EXPECT_EQ(DETERMINANT_R(Matrix<float>::identity(3), 4), 0.0f);
    EXPECT_EQ(Lib_Error.ierr, 1);
    Clear_Error();
    EXPECT_EQ(DETERN_R(Matrix<float>::identity(3), 5), 0.0f);
    EXPECT_EQ(Lib_Error.ierr, 1);
}

TEST(Determinant, KernelsWithoutOrderCheck) {
    Clear_Error();
    const Matrix<float> e;
    EXPECT_EQ(DETERN_R(e, 0), 1.0f);
    EXPECT_EQ(DETERN_I(Matrix<int32_t>(), 0), 1);
    EXPECT_EQ(DETERN_C(Matrix<cf>(), 0), cf(1, 0));
    EXPECT_EQ(PSEUDODETERM(Matrix<cf>(), 0), 1.0f);
    EXPECT_NEAR(DETERN_R(mat<float>({{-2.5f}}), 1), -2.5f, 1e-6f);
    expect_no_error();
    EXPECT_EQ(DETERN_R(mat<float>({{1e-7f}}), 1), 0.0f);
    expect_error("MATHS@DETERN_R:The array is singular!");
}

TEST(Determinant, ComplexValuesAndEarlyStop) {
    Clear_Error();
    // (i, 0), (0, i)
    EXPECT_EQ(DETERMINANT_C(mat<cf>({{cf(0, 1), cf(0, 0)}, {cf(0, 0), cf(0, 1)}}), 2), cf(-1, 0));

    // 5x5 zero matrix: the running determinant is below 2^-23 at once, no error
    EXPECT_EQ(DETERMINANT_C(Matrix<cf>(5, 5), 5), cf(0, 0));
    expect_no_error();

    // 0.01 on the diagonal: stops after the fourth pivot at about 1e-8
    const cf c01(0.01f, 0);
    const cf d1 = DETERMINANT_C(diag<cf>({c01, c01, c01, c01, c01}), 5);
    EXPECT_NEAR(d1.real(), 1e-8f, 1e-12f);
    EXPECT_EQ(d1.imag(), 0.0f);
    expect_no_error();

    // a small pivot after large ones
    const cf big(1e6f, 0), small(1e-8f, 0);
    const cf d2 = DETERMINANT_C(diag<cf>({big, big, big, big, small}), 5);
    expect_error("MATHS@DETERN_C: Pivot too small for this complex array!");
    EXPECT_NEAR(d2.real() / 1e16f, 1.0f, 1e-5f);

    // one row exchange: the sign flips once per row and once per column moved
    Clear_Error();
    Matrix<cf> p(5, 5);
    p(1, 2) = p(2, 1) = p(3, 3) = p(4, 4) = p(5, 5) = cf(1, 0);
    EXPECT_EQ(DETERMINANT_C(p, 5), cf(-1, 0));
    expect_no_error();
}

TEST(Determinant, PseudoDeterminant) {
    Clear_Error();
    EXPECT_NEAR(PSEUDODETERM(mat<cf>({{cf(3, 4)}}), 1), 25.0f, 1e-4f);
    expect_no_error();
    EXPECT_EQ(PSEUDODETERM(mat<cf>({{cf(0, 0)}}), 1), 0.0f);
    expect_error("MATHS@PSEUDODETERM: The array is singular!");
}

TEST(Determinant, ClosedFormsAndTripleProducts) {
    const std::vector<int32_t> u = {1, 0, 0}, v = {0, 1, 0}, w = {0, 0, 1};
    EXPECT_EQ(Triple_Product_I(u, v, w), 1);
    EXPECT_EQ(Triple_Product_I(u, w, v), -1);
    const std::vector<float> ur = {1, 2, 3}, vr = {4, 5, 6}, wr = {7, 8, 10};
    EXPECT_EQ(Triple_Product_R(ur, vr, wr), -3.0f);
    EXPECT_EQ(Determ3D_I(mat<int32_t>({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})), -3);
    EXPECT_EQ(Determ2D_R(mat<float>({{2, 3}, {1, 4}})), 5.0f);
    EXPECT_EQ(Determ4D_C(diag<cf>({cf(0, 1), cf(0, 1), cf(0, 1), cf(0, 1)})), cf(1, 0));

    // out of the 32-bit range: wraps around (as unsigned arithmetic), no trap
    const int32_t big = 65536;
    const std::vector<int32_t> bu = {big, 0, 0}, bv = {0, big, 0}, bw = {0, 0, 1};
    EXPECT_EQ(Triple_Product_I(bu, bv, bw), 0);  // 2^32 wraps to 0
    EXPECT_EQ(Determ2D_I(mat<int32_t>({{big, 0}, {0, big / 2}})), std::numeric_limits<int32_t>::min());
}
