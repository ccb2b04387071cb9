// LU factorisation, determinants and inverses of the older maths module, and
// its symmetric and Hermitian eigen-solvers: the cases whose results are
// pinned (pivot choice, thresholds, orderings, messages).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

Col_Matrix<float> Rows(int n, std::initializer_list<float> v) {
    Col_Matrix<float> m(n, static_cast<int>(v.size()) / n);
    int k = 0;
    for (float x : v) {
        m(k / m.cols() + 1, k % m.cols() + 1) = x;
        ++k;
    }
    return m;
}

Col_Matrix<float> Identity(int n) {
    Col_Matrix<float> m(n, n);
    for (int i = 1; i <= n; ++i) m(i, i) = 1.0f;
    return m;
}

std::string Math_Message() { return std::string(Legacy_Math_Error_Message.Trimmed()); }

}  // namespace

TEST(LegacyLU, PinnedFactorisations) {
    struct Case {
        const char* name;
        Col_Matrix<float> a;
        bool singular;
        float parity;
        std::vector<int32_t> indx;
        float det;
        double det_d;  // double precision pivots against 1e-35
    };
    const Case cases[] = {
        {"identity", Identity(3), false, 1.0f, {1, 2, 3}, 1.0f, 1.0},
        {"swap", Rows(2, {0, 1, 1, 0}), false, -1.0f, {2, 2}, -1.0f, -1.0},
        // the scaled values 0.002 and 1 make row 2 the pivot row
        {"row scaling", Rows(2, {2, 1000, 1, 1}), false, -1.0f, {2, 2}, -998.0f, -998.0},
        // a tie keeps row 1; the second pivot is 0 and becomes 1e-7
        {"tie", Rows(2, {1, 2, 2, 4}), true, 1.0f, {1, 2}, 0.0f, 0.0},
        {"zero row", Rows(3, {1, 2, 3, 0, 0, 0, 4, 5, 6}), true, 1.0f, {1, 2, 3}, 0.0f, 0.0},
        {"tiny identity", Rows(3, {0.5e-7f, 0, 0, 0, 0.5e-7f, 0, 0, 0, 0.5e-7f}), true, 1.0f, {1, 2, 3}, 0.0f,
         1.2500000438228701e-22},  // the cube of the float nearest 0.5e-7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Col_Matrix<float> a = c.a;
        float d = 0;
        bool singular = !c.singular;
        std::vector<int32_t> indx(c.indx.size(), -1);
        Legacy_LU_Decomp(a, d, singular, indx);
        EXPECT_EQ(singular, c.singular);
        EXPECT_EQ(d, c.parity);
        EXPECT_EQ(indx, c.indx);
        float det = -99;
        const Col_Matrix<float> before = c.a;
        Legacy_Determinant_R(c.a, c.a.rows(), det);
        EXPECT_NEAR(det, c.det, 1e-5f * std::abs(c.det));
        EXPECT_EQ(c.a, before);
        double dd = -99;
        Col_Matrix<double> ad(c.a.rows(), c.a.cols());
        for (int i = 1; i <= ad.rows(); ++i)
            for (int j = 1; j <= ad.cols(); ++j) ad(i, j) = c.a(i, j);
        Legacy_Determinant_D(ad, ad.rows(), dd);
        EXPECT_NEAR(dd, c.det_d, 1e-12 * std::abs(c.det_d));
    }
    // the tie: the factors hold the threshold; the row test leaves the zero-row matrix unchanged
    Col_Matrix<float> tie = Rows(2, {1, 2, 2, 4});
    Col_Matrix<float> b(2, 2);
    bool singular = false;
    Legacy_Invert_Matrix(tie, b, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(b, Rows(2, {1, 2, 2, 1.0e-7f}));
    Col_Matrix<float> zero_row = Rows(3, {1, 2, 3, 0, 0, 0, 4, 5, 6});
    Col_Matrix<float> b3(3, 3);
    std::vector<int32_t> perm(3, 0);
    Legacy_Invert_Matrix(zero_row, b3, singular, perm);
    EXPECT_TRUE(singular);
    EXPECT_EQ(b3, zero_row);
    EXPECT_EQ(perm, (std::vector<int32_t>{1, 2, 3}));
    // a negative pivot at the threshold becomes the positive threshold
    Col_Matrix<float> neg = Rows(2, {1, 1, 1, 1 - 0.5e-7f});
    float d = 0;
    Legacy_LU_Decomp(neg, d, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(neg(2, 2), 1.0e-7f);
}

TEST(LegacyLU, SmallDiagonalAndEmptyOrders) {
    // five 1e-6 and one 5e-7: no singular factorisation, det about 5e-37,
    // which both inverses refuse (below 1e-36)
    Col_Matrix<float> a(6, 6);
    Col_Matrix<double> ad(6, 6);
    for (int i = 1; i <= 6; ++i) a(i, i) = (i == 4 ? 5.0e-7f : 1.0e-6f), ad(i, i) = a(i, i);
    float d = 0;
    bool singular = true;
    Col_Matrix<float> f = a;
    Legacy_LU_Decomp(f, d, singular);
    EXPECT_FALSE(singular);
    float det = 0;
    Legacy_Determinant_R(a, 6, det);
    EXPECT_NEAR(det / 5.0e-37f, 1.0f, 1e-4f);
    double ddet = 0;
    Legacy_Determinant_D(ad, 6, ddet);
    EXPECT_NEAR(ddet / 5.0e-37, 1.0, 1e-6);
    Col_Matrix<float> b(6, 6);
    Legacy_Invert_Matrix(a, b, singular);
    EXPECT_TRUE(singular);
    Col_Matrix<double> bd(6, 6);
    Legacy_Invert_Matrix_D(ad, bd, singular);
    EXPECT_TRUE(singular);
    // n = 0
    Col_Matrix<float> empty;
    singular = true;
    d = 0;
    Legacy_LU_Decomp(empty, d, singular);
    EXPECT_FALSE(singular);
    EXPECT_EQ(d, 1.0f);
    Legacy_Determinant_R(empty, 0, det);
    EXPECT_EQ(det, 1.0f);
    Legacy_Invert_Matrix(empty, b, singular);
    EXPECT_FALSE(singular);
    // inverse of the swap is itself; the input is not changed
    const Col_Matrix<float> swap = Rows(2, {0, 1, 1, 0});
    Col_Matrix<float> inv(2, 2);
    std::vector<int32_t> perm(2);
    Legacy_Invert_Matrix(swap, inv, singular, perm);
    EXPECT_FALSE(singular);
    EXPECT_EQ(inv, swap);
    EXPECT_EQ(perm, (std::vector<int32_t>{2, 2}));
}

TEST(LegacyLU, WrongShapesAreSingularAndTouchNothing) {
    Col_Matrix<float> a = Rows(3, {4, 1, 0, 1, 4, 1, 0, 1, 4});
    float d = 5;
    bool singular = false;
    std::vector<int32_t> shortp(2, 7);
    Col_Matrix<float> copy = a;
    Legacy_LU_Decomp(copy, d, singular, shortp);
    EXPECT_TRUE(singular);
    EXPECT_EQ(copy, a);
    EXPECT_EQ(shortp, (std::vector<int32_t>{7, 7}));
    Col_Matrix<float> wide(3, 2, 1.0f);  // fewer columns than rows
    Legacy_LU_Decomp(wide, d, singular = false);
    EXPECT_TRUE(singular);
    Col_Matrix<float> small(2, 2, 9.0f);
    Legacy_Invert_Matrix(a, small, singular = false);
    EXPECT_TRUE(singular);
    EXPECT_EQ(small, Col_Matrix<float>(2, 2, 9.0f));
    Col_Matrix<float> b(3, 3);
    Legacy_Invert_Matrix(a, b, singular = false, shortp);
    EXPECT_TRUE(singular);
    float det = 1;
    Legacy_Determinant_R(a, 4, det);  // n beyond the array
    EXPECT_EQ(det, 0.0f);
    // the row scales take every column of the view: in a 2 x 3 view the third
    // column makes row 2 the pivot row, and the exchange moves it too
    Col_Matrix<float> r = Rows(2, {1, 0, 100, 0.5f, 1, 0});
    std::vector<int32_t> p(2);
    Legacy_LU_Decomp(r, d, singular, p);
    EXPECT_FALSE(singular);
    EXPECT_EQ(d, -1.0f);
    EXPECT_EQ(p, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(r(1, 3), 0.0f);
    EXPECT_EQ(r(2, 3), 100.0f);
    // a NaN never wins the pivot comparison
    Col_Matrix<float> nan = Rows(2, {std::nanf(""), 1, 1, 2});
    Legacy_LU_Decomp(nan, d, singular, p);
    EXPECT_EQ(p[0], 2);
}

TEST(LegacyLU, ComplexDeterminant) {
    Col_Matrix<std::complex<float>> c(1, 1);
    float det = 0;
    c(1, 1) = {0, 1};
    Legacy_Determinant_C(c, 1, det);
    EXPECT_FLOAT_EQ(det, 1.0f);
    c(1, 1) = {2, 0};
    Legacy_Determinant_C(c, 1, det);
    EXPECT_FLOAT_EQ(det, 4.0f);
    Col_Matrix<std::complex<float>> r(2, 2);
    r(1, 1) = 1, r(1, 2) = 2, r(2, 1) = 3, r(2, 2) = 4;  // real det -2
    Legacy_Determinant_C(r, 2, det);
    EXPECT_FLOAT_EQ(det, 4.0f);
}

TEST(LegacyEigen, PinnedDiagonalisations) {
    const Col_Matrix<float> a = Rows(3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    std::vector<float> e(5, 9.0f);  // longer than n: the rest becomes 0
    Col_Matrix<float> v(3, 3);
    Diagonalize_SYMM(a, 3, e, v);
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_EQ(e, (std::vector<float>{3, 2, 1, 0, 0}));
    EXPECT_EQ(v, Rows(3, {0, 0, 1, 1, 0, 0, 0, 1, 0}));
    Diagonalize_SYMM(a, 3, e, v, 1);
    EXPECT_EQ(e, (std::vector<float>{1, 3, 2, 0, 0}));
    EXPECT_EQ(v, Identity(3));
    Diagonalize_SYMM(a, 3, e, std::nullopt, 0);  // the fifth argument without vectors
    EXPECT_EQ(e[1], 3.0f);
    // equal values change places with their columns
    Col_Matrix<float> v2(2, 2);
    Diagonalize_SYMM(Rows(2, {2, 0, 0, 2}), 2, e, v2);
    EXPECT_EQ(e[0], 2.0f);
    EXPECT_EQ(v2, Rows(2, {0, 1, 1, 0}));
    // diag(1.1, 2.3): the split test cancels its own rounding and converges
    Diagonalize_SYMM(Rows(2, {1.1f, 0, 0, 2.3f}), 2, e, v2);
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_EQ(e[0], 2.3f);
    EXPECT_EQ(e[1], 1.1f);
    // 1 x 1
    Col_Matrix<float> v1(1, 1);
    Diagonalize_SYMM(Rows(1, {-4.5f}), 1, e, v1);
    EXPECT_EQ(e[0], -4.5f);
    EXPECT_EQ(v1(1, 1), 1.0f);
}

TEST(LegacyEigen, HermitianCases) {
    using C = std::complex<float>;
    Col_Matrix<C> a1(1, 1);
    a1(1, 1) = 2.5f;
    std::vector<float> e(1);
    Col_Matrix<C> v1(1, 1);
    Diagonalize_HERM(a1, 1, e, v1);
    EXPECT_EQ(e[0], 2.5f);
    EXPECT_EQ(v1(1, 1), C(0, 1));
    Col_Matrix<C> a(2, 2);
    a(1, 1) = 2, a(1, 2) = C(0, 1), a(2, 1) = C(0, -1), a(2, 2) = 2;
    std::vector<float> e2(2);
    Col_Matrix<C> v(2, 2);
    for (std::optional<int32_t> norder : {std::optional<int32_t>{}, std::optional<int32_t>{1}}) {
        Diagonalize_HERM(a, 2, e2, v, norder);
        EXPECT_FALSE(Legacy_Math_Error);
        EXPECT_NEAR(e2[0], 3.0f, 1e-6f);
        EXPECT_NEAR(e2[1], 1.0f, 1e-6f);
        // column 1 a unit multiple of (1, -i)/sqrt 2, column 2 of (1, i)/sqrt 2
        const float s = 1.0f / std::sqrt(2.0f);
        EXPECT_NEAR(std::abs(std::conj(v(1, 1)) * s + std::conj(v(2, 1)) * C(0, -s)), 1.0f, 1e-5f);
        EXPECT_NEAR(std::abs(std::conj(v(1, 2)) * s + std::conj(v(2, 2)) * C(0, s)), 1.0f, 1e-5f);
    }
}

TEST(LegacyEigen, DimensionFailuresAndNoConvergence) {
    struct Case {
        int rows, cols, elen, vrows;
    };
    for (const Case& c : {Case{2, 3, 3, 3}, Case{3, 3, 2, 3}, Case{3, 3, 3, 2}}) {
        Col_Matrix<float> a(c.rows, c.cols, 1.0f);
        std::vector<float> e(static_cast<std::size_t>(c.elen), 7.0f);
        Col_Matrix<float> v(c.vrows, c.vrows, 5.0f);
        Diagonalize_SYMM(a, 3, e, v);
        EXPECT_TRUE(Legacy_Math_Error);
        EXPECT_EQ(Legacy_Math_Error_Message.Str(),
                  vtlo::Fixed_String(150, " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ")
                      .Str());
        EXPECT_EQ(e, std::vector<float>(e.size(), 0.0f));
        EXPECT_EQ(v, Col_Matrix<float>(c.vrows, c.vrows, 5.0f));
        Col_Matrix<std::complex<float>> h(c.rows, c.cols), vh(c.vrows, c.vrows);
        Diagonalize_HERM(h, 3, e, vh);
        EXPECT_EQ(Math_Message(), " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
    }
    // a negative tolerance: nothing is negligible, each l below n takes 200 sweeps
    std::vector<float> d{1, 2, 3}, off{0, 1, 1};
    Legacy_Set_Tolerance_Dp(-1.0);
    TQLI1(d, off, 3);
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(Math_Message(), " Too many iterations in TQLI1");
    std::vector<float> d2{1, 2, 3}, off2{0, 1, 1};
    Col_Matrix<float> z = Identity(3);
    TQLI2(d2, off2, 3, z);
    EXPECT_EQ(Math_Message(), " Too many iterations in TQLI2");
    Legacy_Set_Tolerance_Dp(1.0e-12);
    std::vector<float> d3{1, 2, 3}, off3{0, 1, 1};
    TQLI1(d3, off3, 3);  // clears the record on entry
    EXPECT_FALSE(Legacy_Math_Error);
}

TEST(LegacyEigen, SortAndKernels) {
    std::vector<float> d{1, 3, 3, 2};
    Col_Matrix<float> v = Identity(4);
    Legacy_Sort_Eigen(d, v, 4, 0);
    EXPECT_EQ(d, (std::vector<float>{3, 3, 2, 1}));
    EXPECT_EQ(v, Identity(4));
    d = {1, 3, 3, 2};
    Legacy_Sort_Eigen(d, v, 4, 1);
    EXPECT_EQ(d, (std::vector<float>{3, 3, 2, 1}));
    // the later of the equal values comes forward first
    EXPECT_EQ(v, Rows(4, {0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
    // reduction with Q, then QL: Q^T A Q diagonal
    Col_Matrix<float> a = Rows(3, {4, 1, 2, 1, 3, 0, 2, 0, 5});
    const Col_Matrix<float> orig = a;
    std::vector<float> dd(3), ee(3);
    Legacy_Tridiagonalize2(a, 3, dd, ee);
    EXPECT_EQ(ee[0], 0.0f);
    TQLI2(dd, ee, 3, a);
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 3; ++i) {
            float av = 0;
            for (int j = 1; j <= 3; ++j) av += orig(i, j) * a(j, k);
            EXPECT_NEAR(av, dd[k - 1] * a(i, k), 1e-5f);
        }
    Col_Matrix<float> b = orig;
    std::vector<float> d1(3), e1(3);
    Legacy_Tridiagonalize1(b, 3, d1, e1);
    TQLI1(d1, e1, 3);
    std::sort(d1.begin(), d1.end());
    std::sort(dd.begin(), dd.end());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d1[k], dd[k], 1e-5f);
}
