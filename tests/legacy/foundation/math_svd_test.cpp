// The older maths module's singular-value decomposition, rank, linear
// dependence tests, polynomial fit and integer echelon and diagonal forms:
// pinned cases, shapes, messages and the fit's thread independence.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "tests/support/thread_share.h"

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace vtlo_legacy;
using Md = vtlo::Col_Matrix<double>;

namespace {

// Trimmed drops the trailing blanks but keeps a leading one, so expected texts below may start
// with a blank. Tests that care about a trailing blank compare a prefix of View instead.
std::string Message() { return std::string(Legacy_Math_Error_Message.Trimmed()); }

// Element (i, j) comes from index (i - 1) * n + (j - 1), so v reads like the matrix on the page
// and must hold at least m * n values.
Md Rows(int m, int n, std::vector<double> v) {
    Md a(m, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = v[static_cast<std::size_t>((i - 1) * n + (j - 1))];
    return a;
}

struct Svd_Result {
    Md u;
    std::vector<double> w;
    Md v;
};

// The decomposition works in place: u goes in as a copy of a and comes out as the left factor. The
// sizes of w and v follow the column count, so this helper meets the shape rule. Success or
// failure is left in the shared error record, which the caller has to read before another call
// replaces it.
Svd_Result Svd(Md a) {
    const int n = a.cols();
    Svd_Result r{a, std::vector<double>(static_cast<std::size_t>(n)), Md(n, n)};
    SVDcmp_dp(r.u.view(), vtlo::Vec_View<double>(r.w), r.v.view());
    return r;
}

// The extents are asserted first because the loops index want with the extents of got. A failed
// assertion leaves only this helper, and the calling test goes on.
void Expect_Matrix(const Md& got, const Md& want, double tol) {
    ASSERT_EQ(got.rows(), want.rows());
    ASSERT_EQ(got.cols(), want.cols());
    for (int i = 1; i <= got.rows(); ++i)
        for (int j = 1; j <= got.cols(); ++j) EXPECT_NEAR(got(i, j), want(i, j), tol) << i << "," << j;
}

}  // namespace

TEST(MathSvd, PinnedSmallMatrices) {
    struct Case {
        const char* what;
        Md a;
        Md u;
        std::vector<double> w;
        Md v;
    };
    // Signs and order are pinned too, not just the product of the factors. For (3 4) the second
    // singular value does all the work: -1 * 5 * (-0.6, -0.8) = (3, 4). Singular values are not
    // sorted, as diag(1, 2) shows, and a zero matrix still gets unit columns in u as far as its
    // rows allow.
    const std::vector<Case> cases = {
        {"positive 1x1", Rows(1, 1, {2.5}), Rows(1, 1, {-1}), {2.5}, Rows(1, 1, {-1})},
        {"negative 1x1", Rows(1, 1, {-2.5}), Rows(1, 1, {-1}), {2.5}, Rows(1, 1, {1})},
        {"zero 1x1", Rows(1, 1, {0}), Rows(1, 1, {1}), {0}, Rows(1, 1, {1})},
        {"1e-310 counts as zero", Rows(1, 1, {1.0e-310}), Rows(1, 1, {1}), {0}, Rows(1, 1, {1})},
        {"identity", Rows(2, 2, {1, 0, 0, 1}), Rows(2, 2, {-1, 0, 0, -1}), {1, 1}, Rows(2, 2, {-1, 0, 0, -1})},
        {"diag(1, 2) unsorted", Rows(2, 2, {1, 0, 0, 2}), Rows(2, 2, {-1, 0, 0, -1}), {1, 2},
         Rows(2, 2, {-1, 0, 0, -1})},
        {"(3 4)", Rows(1, 2, {3, 4}), Rows(1, 2, {0, -1}), {0, 5}, Rows(2, 2, {0.8, -0.6, -0.6, -0.8})},
        {"zero 3x2", Rows(3, 2, {0, 0, 0, 0, 0, 0}), Rows(3, 2, {1, 0, 0, 1, 0, 0}), {0, 0}, Rows(2, 2, {1, 0, 0, 1})},
        {"zero 2x3", Rows(2, 3, {0, 0, 0, 0, 0, 0}), Rows(2, 3, {1, 0, 0, 0, 1, 0}), {0, 0, 0},
         Rows(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Svd_Result r = Svd(c.a);
        EXPECT_FALSE(Legacy_Math_Error) << Message();
        // Stops before the loop below could read past the end of a shorter vector.
        ASSERT_EQ(r.w.size(), c.w.size());
        for (std::size_t k = 0; k < c.w.size(); ++k) EXPECT_NEAR(r.w[k], c.w[k], 1e-15);
        Expect_Matrix(r.u, c.u, 1e-15);
        Expect_Matrix(r.v, c.v, 1e-15);
    }
}

TEST(MathSvd, ShapesMessagesAndNaN) {
    // no columns: nothing to do, no error
    Svd_Result empty = Svd(Md(3, 0));
    EXPECT_FALSE(Legacy_Math_Error);

    // w or v of the wrong size: the shape message, nothing changed
    Md a = Rows(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const Md a0 = a;
    // The matrix has three columns, so w4 and v34 are each one too large. Each is passed with a
    // partner of the right size, so both checks are exercised separately. The -1 fill reveals any
    // write.
    std::vector<double> w4(4, -1.0), w3(3, -1.0);
    Md v33(3, 3, -1.0), v34(3, 4, -1.0);
    SVDcmp_dp(a.view(), vtlo::Vec_View<double>(w4), v33.view());
    EXPECT_TRUE(Legacy_Math_Error);
    const std::string shape = " => Physical dimensions of arguments in SVDcmp_dp are not compatible ";
    // Compared through View because the text ends in a blank that trimming would remove.
    EXPECT_EQ(Legacy_Math_Error_Message.View().substr(0, shape.size()), shape);
    SVDcmp_dp(a.view(), vtlo::Vec_View<double>(w3), v34.view());
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(w3, std::vector<double>(3, -1.0));
    vtlo::Col_Matrix<float> af(2, 2, 1.0f), vf(3, 3);
    std::vector<float> wf(2);
    SVDcmp_sp(af.view(), vtlo::Vec_View<float>(wf), vf.view());
    EXPECT_EQ(Message(), " => Physical dimensions of arguments in SVDcmp_sp are not compatible");

    // a NaN never ends as a successful decomposition, in either precision
    for (int n : {1, 2, 3}) {
        Md x(3, n, 1.0);
        x(1, 1) = std::numeric_limits<double>::quiet_NaN();
        // The factors are dropped on purpose; only the error record matters here.
        Svd(x);
        EXPECT_TRUE(Legacy_Math_Error) << n;
        const std::string conv = " => SVDcmp_dp: convergence not reached ! ";
        EXPECT_EQ(Legacy_Math_Error_Message.View().substr(0, conv.size()), conv);
        vtlo::Col_Matrix<float> xf(3, n, 1.0f), vn(n, n);
        xf(2, 1) = std::numeric_limits<float>::quiet_NaN();
        std::vector<float> wn(static_cast<std::size_t>(n));
        SVDcmp_sp(xf.view(), vtlo::Vec_View<float>(wn), vn.view());
        EXPECT_EQ(Message(), " => SVDcmp_sp: convergence not reached !") << n;
    }
    // the record is cleared by the next successful call
    Svd(Rows(1, 1, {3}));
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_TRUE(Legacy_Math_Error_Message.Blank());
}

TEST(MathSvd, Hypotenuse) {
    EXPECT_DOUBLE_EQ(Legacy_Hypotenuse(3, -4), 5.0);
    // Squaring 1e300 directly would overflow to infinity, and squaring 3e-200 in the next check
    // would underflow to 0. Both results need the arguments scaled first.
    EXPECT_DOUBLE_EQ(Legacy_Hypotenuse(1e300, 1e300), std::sqrt(2.0) * 1e300);
    EXPECT_DOUBLE_EQ(Legacy_Hypotenuse(3e-200, 4e-200), 5e-200);
    EXPECT_EQ(Legacy_Hypotenuse(0, 0), 0.0);
    // 3e30 squared is beyond the float range, so the single-precision form must avoid plain
    // squares too.
    EXPECT_FLOAT_EQ(Legacy_Hypotenuse_Sp(3e30f, 4e30f), 5e30f);
    const auto o = Legacy_Outer_Product(std::vector<double>{1, 2}, std::vector<double>{3, 4, 5});
    EXPECT_EQ(o.rows(), 2);
    EXPECT_EQ(o.cols(), 3);
    EXPECT_EQ(o(2, 3), 10.0);
}

TEST(MathRank, PinnedCases) {
    // -1 is no possible rank, so the first check proves that r is written even for a matrix
    // without columns.
    int32_t r = -1;
    Legacy_Rank(Md(3, 0), 1e-6, r);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(Legacy_Math_Error);
    Legacy_Rank(Rows(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), 1e-6, r);
    EXPECT_EQ(r, 3);
    // The singular values are 1 and 1e-8, and only the first exceeds the tolerance.
    Legacy_Rank(Rows(2, 2, {1, 0, 0, 1e-8}), 1e-6, r);
    EXPECT_EQ(r, 1);
    Legacy_Rank(Md(2, 3, 0.0), 0.0, r);
    EXPECT_EQ(r, 0);
    // The count runs over one singular value per column, so a negative tolerance gives 3 although
    // a 2x3 matrix cannot have a rank above 2.
    Legacy_Rank(Md(2, 3, 0.0), -1.0, r);  // zero exceeds a negative tolerance
    EXPECT_EQ(r, 3);
    const double none = 0.0;
    // With zero rows there is no element to read, yet the three columns still supply three zero
    // singular values.
    Legacy_Rank(vtlo::Mat_View<const double>(&none, 0, 3, 1, 0), -1.0, r);  // no rows
    EXPECT_EQ(r, 3);
    Legacy_Rank(Rows(2, 2, {0.5, 0, 0, 0.25}), 0.25, r);  // a value at tol is not counted
    EXPECT_EQ(r, 1);
    const Md a = Rows(2, 2, {1, 2, 3, 4});
    Legacy_Rank(a, 1e-6, r);
    // The decomposition overwrites its input, so the rank has to be taken from a copy.
    EXPECT_EQ(a, Rows(2, 2, {1, 2, 3, 4}));
    Md bad(2, 2, 1.0);
    bad(2, 2) = std::numeric_limits<double>::quiet_NaN();
    // A decomposition that fails leaves rank 0 together with the error flag. A caller that looks
    // at r alone cannot tell this from a zero matrix.
    Legacy_Rank(bad, 1e-6, r);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Legacy_Math_Error);
    vtlo::Col_Matrix<float> f(2, 2);
    f(1, 1) = 1, f(2, 2) = 1e-3f;
    Legacy_Rank_Sp(f, 1e-2f, r);
    EXPECT_EQ(r, 1);
}

TEST(MathLinearDependence, TableOfCases) {
    using C = std::complex<float>;
    // The counts na, nr and nc select the leading part in use and are separate from the sizes of
    // the arrays, so a case can use less than the array holds or ask for more.
    struct Case {
        const char* what;
        std::vector<float> a;
        int na;
        int rows, cols;        // extents of b
        std::vector<float> b;  // row by row
        int nr, nc;
        bool want;
        const char* message;  // after "Linear_DependentX: "; empty: none
    };
    // The vector is tested against the rows when its length is nc and against the columns when it
    // is nr: (2, 3, 0) is 2 * column 1 + 3 * column 2. Rows (1, 2, 3) and (2, 4, 6) are dependent
    // by themselves, so that case is true although (0, 0, 1) is not in their span. In the larger
    // array the 9, 7s and 5s lie outside the block and must not count. Rejected dimensions report
    // true as well, so the message is what tells them apart.
    const std::vector<Case> cases = {
        {"empty matrix, vector", {1, 0, 0}, 3, 1, 3, {0, 0, 0}, 0, 3, false, ""},
        {"empty matrix, tiny vector", {1e-8f, 0, 0}, 3, 1, 3, {0, 0, 0}, 0, 3, true, ""},
        {"nothing at all", {0}, 0, 1, 1, {0}, 0, 0, true, ""},
        {"square", {1, 2}, 2, 2, 2, {1, 0, 0, 1}, 2, 2, true, ""},
        {"independent rows", {0, 0, 1}, 3, 2, 3, {1, 0, 0, 0, 1, 0}, 2, 3, false, ""},
        {"vector the sum of the rows", {1, 1, 0}, 3, 2, 3, {1, 0, 0, 0, 1, 0}, 2, 3, true, ""},
        {"columns, independent", {0, 0, 1}, 3, 3, 2, {1, 0, 0, 1, 0, 0}, 3, 2, false, ""},
        {"columns, dependent", {2, 3, 0}, 3, 3, 2, {1, 0, 0, 1, 0, 0}, 3, 2, true, ""},
        {"dependent rows", {0, 0, 1}, 3, 2, 3, {1, 2, 3, 2, 4, 6}, 2, 3, true, ""},
        {"data below 1e-6", {0, 0, 1e-8f}, 3, 2, 3, {1e-8f, 0, 0, 0, 1e-8f, 0}, 2, 3, true, ""},
        {"leading block of a larger array", {0, 0, 1, 9}, 3, 3, 4, {1, 0, 0, 7, 0, 1, 0, 7, 5, 5, 5, 5}, 2, 3,
         false, ""},
        {"vector too long for its array", {0, 0, 1}, 4, 2, 3, {1, 0, 0, 0, 1, 0}, 2, 3, true,
         "Error in dimension of input matrix or vector"},
        {"rows beyond the array", {0, 0, 1}, 3, 2, 3, {1, 0, 0, 0, 1, 0}, 3, 3, true,
         "Error in dimension of input matrix or vector"},
        {"negative count", {0, 0, 1}, 3, 2, 3, {1, 0, 0, 0, 1, 0}, -1, 3, true,
         "Error in dimension of input matrix or vector"},
        {"vector fits neither count", {0, 1}, 1, 2, 3, {1, 0, 0, 0, 1, 0}, 2, 3, true,
         "input dimension of vector incompatible with matrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vtlo::Vec_View<const float> av(c.a.data(), static_cast<int>(c.a.size()));
        // The strides, cols between rows and 1 between columns, let the view read b row by row
        // without a copy: in a 2x3 case element (2, 1) is at index 3.
        const vtlo::Mat_View<const float> bv(c.b.data(), c.rows, c.cols, c.cols, 1);
        std::vector<int32_t> ai(c.a.begin(), c.a.end()), bi(c.b.begin(), c.b.end());
        std::vector<C> az(c.a.begin(), c.a.end()), bz(c.b.begin(), c.b.end());
        // Conversion to integers turns 1e-8 into 0, which would no longer be the case described,
        // so these two skip the integer member. Building a std::string makes this compare text
        // rather than pointers.
        const bool integral = c.what != std::string("empty matrix, tiny vector") &&
                              c.what != std::string("data below 1e-6");
        for (char member : {'R', 'I', 'C'}) {
            if (member == 'I' && !integral) continue;
            bool info = false;
            if (member == 'R')
                Linear_DependentR(av, c.na, bv, c.nr, c.nc, info);
            else if (member == 'I')
                Linear_DependentI(vtlo::Vec_View<const int32_t>(ai.data(), static_cast<int>(ai.size())), c.na,
                                  vtlo::Mat_View<const int32_t>(bi.data(), c.rows, c.cols, c.cols, 1), c.nr, c.nc,
                                  info);
            else
                Linear_DependentC(vtlo::Vec_View<const C>(az.data(), static_cast<int>(az.size())), c.na,
                                  vtlo::Mat_View<const C>(bz.data(), c.rows, c.cols, c.cols, 1), c.nr, c.nc, info);
            EXPECT_EQ(info, c.want) << member;
            const std::string want_msg =
                *c.message ? std::string(" Linear_Dependent") + member + ": " + c.message : std::string();
            EXPECT_EQ(Legacy_Math_Error, *c.message != 0) << member;
            EXPECT_EQ(Legacy_Math_Error ? Message() : std::string(), want_msg) << member;
        }
    }
    // integers above 2^24 keep 24 bits: (16777217, 16777219) becomes the vector
    const std::vector<int32_t> a{16777216, 16777220}, b{16777217, 16777219};
    bool info = false;
    // Floats of this size are 2 apart and ties go to the even neighbour: 16777217 becomes 16777216
    // and 16777219 becomes 16777220. The row then equals the vector, though the exact integers are
    // not proportional.
    Linear_DependentI(a, 2, vtlo::Mat_View<const int32_t>(b.data(), 1, 2, 2, 1), 1, 2, info);
    EXPECT_TRUE(info);
}

TEST(MathPolynomialFit, SameCoefficientsForOneAndFourThreads) {
#ifndef _OPENMP
    // Fails rather than skips, so a build without OpenMP cannot pass for a thread test that ran.
    FAIL() << "built without OpenMP";
#else
    const int n = 100000, degree = 8;
    // A fixed seed makes a failure repeatable; all fits below share the same x and y.
    std::mt19937 gen(4803);
    std::uniform_real_distribution<float> ux(-1.0f, 1.0f), noise(-0.01f, 0.01f);
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = ux(gen);
        const float t = x[static_cast<std::size_t>(i)];
        y[static_cast<std::size_t>(i)] = 1.0f - 2.0f * t + 0.5f * t * t * t + noise(gen);
    }
    // The thread count outlives the test, so it is saved here and put back after the two fits.
    const int before = omp_get_max_threads();
    const vtlo_test::Thread_Share_Scope share(0);  // the elimination splits however small
    std::vector<float> c1(degree + 1), c4(degree + 1);
    omp_set_num_threads(1);
    Polynomial_Fit(c1, x, y, n, degree);
    omp_set_num_threads(4);
    Polynomial_Fit(c4, x, y, n, degree);
    omp_set_num_threads(before);
    // Compares bits, so even a last-digit change from a different order of summation fails.
    EXPECT_EQ(std::memcmp(c1.data(), c4.data(), c1.size() * sizeof(float)), 0);
    // Needed beside memcmp, which would accept two identical sets of NaNs.
    for (float v : c1) EXPECT_TRUE(std::isfinite(v));
    // inside another region the fit runs on the calling thread, same result
    std::vector<float> cn(degree + 1);
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        // One thread of the pair runs the fit and writes cn, while the other waits at the end of
        // the single block.
        Polynomial_Fit(cn, x, y, n, degree);
    }
    EXPECT_EQ(std::memcmp(c1.data(), cn.data(), c1.size() * sizeof(float)), 0);
#endif
}

TEST(MathPolynomialFit, PinnedCases) {
    std::vector<float> c(3, 9.0f);
    const std::vector<float> x{1, 2, 3, 4}, y{2, 4, 9, 1};
    // Degree 0 has one coefficient, so the view exposes just the first element: (2 + 4 + 9 + 1) /
    // 4 = 4.
    Polynomial_Fit(vtlo::Vec_View<float>(c.data(), 1), x, y, 4, 0);
    EXPECT_FLOAT_EQ(c[0], 4.0f);  // the mean
    // A fit needs at least degree + 1 points; two cannot fix three coefficients.
    Polynomial_Fit(c, x, y, 2, 2);  // n = degree: all zero
    EXPECT_EQ(c, std::vector<float>(3, 0.0f));
    // Only the first three points count, so y = 1 at x = 4 plays no part. The result 3 - 2.5x +
    // 1.5x^2 gives 3 - 7.5 + 13.5 = 9 at x = 3.
    Polynomial_Fit(c, x, y, 3, 2);  // interpolation through (1,2), (2,4), (3,9)
    EXPECT_NEAR(c[0], 3.0f, 1e-4f);
    EXPECT_NEAR(c[1], -2.5f, 1e-4f);
    EXPECT_NEAR(c[2], 1.5f, 1e-4f);
    // With all x equal to 0 the higher powers vanish and the system is singular. The error record
    // stays clear, so a caller has to check that the coefficients are finite.
    const std::vector<float> zero(4, 0.0f);
    Polynomial_Fit(c, zero, y, 4, 2);  // a zero pivot: nothing reported
    EXPECT_FALSE(std::isfinite(c[1]) && std::isfinite(c[2]));
    EXPECT_FALSE(Legacy_Math_Error);
    std::vector<float> untouched(2, 5.0f);
    Polynomial_Fit(untouched, x, y, 4, -1);
    EXPECT_EQ(untouched, std::vector<float>(2, 5.0f));
}

namespace {

using Mi = vtlo::Col_Matrix<int32_t>;
// The integer counterpart of Rows, with the same row-by-row order and the same need for m * n
// values.
Mi Irows(int m, int n, std::vector<int32_t> v) {
    Mi a(m, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = v[static_cast<std::size_t>((i - 1) * n + (j - 1))];
    return a;
}

}  // namespace

TEST(MathIntegerForms, PinnedCases) {
    Legacy_Clear_Math_Error();
    Mi z = Irows(2, 2, {0, 0, 0, 0});
    Legacy_Integer_Echelon(z);
    EXPECT_EQ(z, Irows(2, 2, {0, 0, 0, 0}));
    // t enters as the identity and collects the row operations, so t times the original column is
    // the echelon form: -1 * 2 + 1 * 3 = 1 and 3 * 2 - 2 * 3 = 0.
    Mi col = Irows(2, 1, {2, 3}), t = Irows(2, 2, {1, 0, 0, 1});
    Legacy_Integer_Echelon_Tracked(col, t);
    EXPECT_EQ(col, Irows(2, 1, {1, 0}));
    EXPECT_EQ(t, Irows(2, 2, {-1, 1, 3, -2}));
    // A negative leading entry is turned positive, even when there is nothing to eliminate.
    Mi one = Irows(1, 1, {-3});
    Legacy_Integer_Echelon(one);
    EXPECT_EQ(one(1, 1), 3);
    EXPECT_FALSE(Legacy_Math_Error);

    // The factors satisfy p * a * q = d. For (2 3) that is 2 * -1 + 3 * 1 = 1 and 2 * 3 + 3 * -2 =
    // 0.
    struct Diag_Case {
        Mi a, d, p, q;
    };
    const std::vector<Diag_Case> cases = {
        {Irows(1, 2, {2, 3}), Irows(1, 2, {1, 0}), Irows(1, 1, {1}), Irows(2, 2, {-1, 3, 1, -2})},
        {Irows(2, 2, {5, 0, 0, 7}), Irows(2, 2, {5, 0, 0, 7}), Irows(2, 2, {1, 0, 0, 1}), Irows(2, 2, {1, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        // d has the shape of a, while p is square in its rows and q square in its columns.
        Mi d(c.a.rows(), c.a.cols()), p(c.a.rows(), c.a.rows()), q(c.a.cols(), c.a.cols());
        Legacy_Integer_Diagonal_Form(c.a, d, p, q);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(q, c.q);
    }
    Mi a3 = Irows(3, 3, {4, 6, 2, 2, 8, 10, 6, 3, 9}), d3(3, 3), p3(3, 3), q3(3, 3);
    Legacy_Integer_Diagonal_Form(a3, d3, p3, q3);
    // The entries need not divide one another in order: 2 stands before 1, and 5, 7 above stay as
    // they are. Their product 2 * 1 * 168 = 336 matches the determinant of a3.
    EXPECT_EQ(d3, Irows(3, 3, {2, 0, 0, 0, 1, 0, 0, 0, 168}));
    Mi a0 = Irows(2, 2, {0, 0, 0, 3}), d0(2, 2), p0(2, 2), q0(2, 2);
    Legacy_Integer_Diagonal_Form(a0, d0, p0, q0);
    // The only nonzero entry moves to the front, which takes both a row and a column exchange.
    EXPECT_EQ(d0, Irows(2, 2, {3, 0, 0, 0}));
    EXPECT_FALSE(Legacy_Math_Error);
}

TEST(MathIntegerForms, OverflowStopsWithAMessage) {
    // the remainders of this reduction need products beyond 32 bits
    const int32_t big = 2147483647;
    // Taking the second row from the first shows the problem: 1 + 2147483647 is one more than
    // int32_t can hold.
    Mi m = Irows(2, 2, {big, 1, big - 1, -big});
    Legacy_Clear_Math_Error();
    Legacy_Integer_Echelon(m);
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(Message(), " Legacy_Integer_Echelon: integer overflow in the reduction");
    // Built afresh, since the echelon call above works on m in place.
    Mi a = Irows(2, 2, {big, 1, big - 1, -big}), d(2, 2), p(2, 2), q(2, 2);
    Legacy_Clear_Math_Error();
    Legacy_Integer_Diagonal_Form(a, d, p, q);
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(Message(), " Legacy_Integer_Diagonal_Form: integer overflow in the reduction");
    // the sign change of the smallest integer cannot be made either
    Mi s = Irows(1, 2, {std::numeric_limits<int32_t>::min(), 1});
    Legacy_Clear_Math_Error();
    // Making the leading entry positive would need 2147483648, which is out of range.
    Legacy_Integer_Echelon(s);
    EXPECT_TRUE(Legacy_Math_Error);
    // m has two rows, so a 3x3 tracking matrix does not match. The values left in m by the stopped
    // reduction do not matter, as the extents alone decide this message.
    Mi tbad(3, 3);
    Legacy_Clear_Math_Error();
    Legacy_Integer_Echelon_Tracked(m, tbad);
    EXPECT_EQ(Message(), " Legacy_Integer_Echelon_Tracked: Error in dimension of input matrices");
}
