// LU back-substitution, Gauss-Jordan inversion, linear interpolation, points
// along a segment and metric products of the older maths module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;
using RV = std::vector<float>;

namespace {

// Takes the values row by row while m is addressed from 1: with three columns, k = 5 lands in row
// 5 / 3 + 1 = 2, column 5 % 3 + 1 = 3. The list length must be a multiple of r, or the last values
// fall outside the matrix.
Col_Matrix<float> Rows(int r, std::initializer_list<float> v) {
    Col_Matrix<float> m(r, static_cast<int>(v.size()) / r);
    int k = 0;
    for (float x : v) {
        m(k / m.cols() + 1, k % m.cols() + 1) = x;
        ++k;
    }
    return m;
}

// The smallest positive normal float, not the most negative one. The metric products return it
// when the extents disagree, which keeps that result apart from a true 0.
const float Sentinel = std::numeric_limits<float>::min();

}  // namespace

TEST(LegacySolve, BacksubGivesTheInverseColumns) {
    const Col_Matrix<float> a = Rows(3, {2, 1, 1, 4, -6, 0, -2, 7, 2});
    Col_Matrix<float> lu = a;
    std::vector<int32_t> p(3);
    float d = 0;
    // Starts as true so that the assertion below shows the decomposition wrote it; the determinant
    // is -16.
    bool singular = true;
    Legacy_LU_Decomp(lu, d, singular, p);
    ASSERT_FALSE(singular);
    Col_Matrix<float> inv(3, 3);
    Legacy_Invert_Matrix(a, inv, singular);
    for (int c = 1; c <= 3; ++c) {
        // Rebuilt for each column because the back-substitution overwrites b with the solution.
        // Solving against unit vector c yields column c of the inverse.
        RV b(3, 0.0f);
        b[c - 1] = 1.0f;  // leading zeros of the permuted right-hand side are skipped
        Legacy_LU_Backsub(lu, p, b);
        for (int r = 1; r <= 3; ++r) EXPECT_FLOAT_EQ(b[r - 1], inv(r, c));
    }
    RV zero(3, 0.0f);
    Legacy_LU_Backsub(lu, p, zero);
    EXPECT_EQ(zero, RV(3, 0.0f));
    // A 1x1 matrix is its own factorisation, so the result is 2 / 4 = 0.5 exactly.
    Col_Matrix<double> one(1, 1, 4.0);
    std::vector<double> b1{2.0};
    Legacy_LU_Backsub_D(one, std::vector<int32_t>{1}, b1);
    EXPECT_EQ(b1[0], 0.5);
    // an empty matrix, a short record or a bad entry leave b unchanged
    RV keep{1, 2, 3};
    Legacy_LU_Backsub(Col_Matrix<float>(), p, keep);
    Legacy_LU_Backsub(lu, std::vector<int32_t>{1, 2}, keep);
    // Entries are row numbers counted from 1, so 7 is out of range for three rows.
    Legacy_LU_Backsub(lu, std::vector<int32_t>{1, 7, 3}, keep);
    EXPECT_EQ(keep, (RV{1, 2, 3}));
}

TEST(LegacySolve, GaussJordan) {
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is (6, -7; -2, 4) / 10.
    Col_Matrix<float> a = Rows(2, {4, 7, 2, 6});
    Legacy_Invert_Matrix_Gauss_Jordan(a, 2);
    const Col_Matrix<float> want = Rows(2, {0.6f, -0.7f, -0.2f, 0.4f});
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_NEAR(a(i, j), want(i, j), 1e-6f);
    Col_Matrix<float> id = Rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    Legacy_Invert_Matrix_Gauss_Jordan(id, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(id(i, j), i == j ? 1.0f : 0.0f);  // -0 == 0
    // The zero in the first diagonal place forces an exchange of pivots; this matrix is its own
    // inverse.
    Col_Matrix<float> sw = Rows(2, {0, 1, 1, 0});
    Legacy_Invert_Matrix_Gauss_Jordan(sw, 2);
    EXPECT_EQ(sw, Rows(2, {0, 1, 1, 0}));
    // only the leading block changes; n = 0 or beyond the extents: nothing
    Col_Matrix<float> big = Rows(3, {2, 0, 9, 0, 4, 9, 9, 9, 9});
    Legacy_Invert_Matrix_Gauss_Jordan(big, 2);
    EXPECT_EQ(big, Rows(3, {0.5f, 0, 9, 0, 0.25f, 9, 9, 9, 9}));
    Legacy_Invert_Matrix_Gauss_Jordan(big, 0);
    Legacy_Invert_Matrix_Gauss_Jordan(big, 4);
    EXPECT_EQ(big(1, 1), 0.5f);
}

TEST(LegacySolve, LinearInterpolationAndSegments) {
    // The slopes are 10 and -10. Outside the table the end segments are extended: u = 0 gives 10 -
    // 10 = 0 and u = 5 gives 0 - 10 = -10.
    const RV x{1, 2, 4}, y{10, 20, 0};
    struct Case {
        float u, v;
    };
    for (const Case& c : {Case{3, 10}, Case{2, 20}, Case{0, 0}, Case{5, -10}, Case{4, 0}, Case{1.5f, 15}}) {
        // A value no case expects, so a result that is returned but not stored in v shows up.
        float v = -99;
        EXPECT_EQ(Legacy_Linear_Interpolation(x, y, c.u, v), c.v) << c.u;
        EXPECT_EQ(v, c.v);
    }
    float v = 0;
    // A single point gives its y for a different u too; an empty table gives 0.
    EXPECT_EQ(Legacy_Linear_Interpolation(RV{3}, RV{7}, 1.0f, v), 7.0f);
    EXPECT_EQ(Legacy_Linear_Interpolation(RV{}, RV{}, 1.0f, v), 0.0f);

    struct Seg {
        RV p1, p2;
        int n;
        std::vector<RV> pts;
    };
    // Points are evenly spaced with both ends included: (0,0) to (3,4) has length 5, so six points
    // lie 1 apart, at steps of (0.6, 0.8). Coinciding ends or n = 1 give zeros, not the end point.
    const Seg segs[] = {
        {{0, 0}, {3, 0}, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{1, 2}, {1, -2}, 5, {{1, 2}, {1, 1}, {1, 0}, {1, -1}, {1, -2}}},
        {{0, 0}, {3, 4}, 6, {{0, 0}, {0.6f, 0.8f}, {1.2f, 1.6f}, {1.8f, 2.4f}, {2.4f, 3.2f}, {3, 4}}},
        {{3, 4}, {0, 0}, 6, {{3, 4}, {2.4f, 3.2f}, {1.8f, 2.4f}, {1.2f, 1.6f}, {0.6f, 0.8f}, {0, 0}}},
        {{1, 1}, {1, 1}, 3, {{0, 0}, {0, 0}, {0, 0}}},
        {{0, 0}, {1, 1}, 1, {{0, 0}}},
    };
    for (const Seg& s : segs) {
        Col_Matrix<float> pts(2, s.n + 2, 5.0f);  // wider than n: the rest zero
        Legacy_Points_On_Segment(s.p1, s.p2, s.n, pts);
        for (int k = 1; k <= s.n; ++k) {
            EXPECT_NEAR(pts(1, k), s.pts[k - 1][0], 2e-6f) << k;
            EXPECT_NEAR(pts(2, k), s.pts[k - 1][1], 2e-6f) << k;
        }
        EXPECT_EQ(pts(1, s.n + 1), 0.0f);
        EXPECT_EQ(pts(2, s.n + 2), 0.0f);
    }
    // Two columns cannot take three points, so the whole array is zeroed rather than partly
    // filled.
    Col_Matrix<float> narrow(2, 2, 5.0f);
    Legacy_Points_On_Segment(RV{0, 0}, RV{1, 1}, 3, narrow);
    EXPECT_EQ(narrow, Col_Matrix<float>(2, 2, 0.0f));
}

TEST(LegacySolve, MetricProducts) {
    const Col_Matrix<float> id = Rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(Legacy_Metric_Dot_I(std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{4, 5, 6}, id), 32.0f);
    const Col_Matrix<float> g = Rows(3, {25, 1, 0, 1, 4, 2, 0, 2, 9});
    EXPECT_EQ(Legacy_Metric_Norm_R(RV{1, 0, 0}, g), 5.0f);
    // g is symmetric, so swapping the vectors must not matter: both orders give 21.
    EXPECT_EQ(Legacy_Metric_Dot_R(RV{1, 2, 0}, RV{0, 1, 3}, g), Legacy_Metric_Dot_R(RV{0, 1, 3}, RV{1, 2, 0}, g));
    EXPECT_EQ(Legacy_Metric_Dot_R(RV{}, RV{}, Col_Matrix<float>()), 0.0f);
    EXPECT_EQ(Legacy_Metric_Dot_R(RV{1, 2, 3}, RV{1, 2}, id), Sentinel);
    // Nine elements are not enough; the metric has to be 3x3 for vectors of three.
    EXPECT_EQ(Legacy_Metric_Dot_R(RV{1, 2, 3}, RV{1, 2, 3}, Col_Matrix<float>(1, 9)), Sentinel);
    EXPECT_EQ(Legacy_Metric_Norm_R(RV{1, 0, 0}, Rows(2, {25, 0, 0, 1})), Sentinel);
    // The root of 2 * 4 * 2 = 16.
    EXPECT_EQ(Legacy_Metric_Norm_I(std::vector<int32_t>{0, 2, 0}, g), 4.0f);
}
