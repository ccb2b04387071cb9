// Rotations about an axis and strain tensors from two matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "reflections/vtlo_metrics.h"
#include "tests/reflections/metrics_test_util.h"

using namespace vtlo;
using namespace metrics_test;

namespace {

TEST(RotMatrixAxis, RodriguesIdentities) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ud(-1.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        const Vec3 axis{ud(rng), ud(rng), ud(rng)};
        const float angle = 180.0f * ud(rng);
        const M3 r = to_d(Rot_Matrix_Axis(axis, angle));
        EXPECT_TRUE(mat_near(mul(tr(r), r), ident(), 1e-6));
        EXPECT_NEAR(det(r), 1.0, 1e-6);
        const double n = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
        for (int i = 0; i < 3; ++i) {
            const double ru = r[i][0] * axis[0] + r[i][1] * axis[1] + r[i][2] * axis[2];
            EXPECT_NEAR(ru, axis[i], 1e-6 * n);
        }
        // the rotation angle shows in the trace: 1 + 2 cos(angle)
        EXPECT_NEAR(r[0][0] + r[1][1] + r[2][2], 1 + 2 * std::cos(angle * M_PI / 180), 1e-5);
    }
    // Right-handed: a quarter turn about z sends x to y.
    const Mat3 q = Rot_Matrix_Axis({0, 0, 1}, 90);
    EXPECT_NEAR(q[0][0], 0.0f, 1e-7);
    EXPECT_NEAR(q[1][0], 1.0f, 1e-7);
    EXPECT_NEAR(q[2][0], 0.0f, 1e-7);
    // A null axis is the z axis.
    EXPECT_EQ(Rot_Matrix_Axis({0, 0, 0}, 37.5f), Rot_Matrix_Axis({0, 0, 1}, 37.5f));
}

TEST(RotMatrixAxis, CellAxisIsTheCartesianOne) {
    for (const auto& c : Cell_Table()) {
        SCOPED_TRACE(c.name);
        const CELL_G_TYPE g = make_cell(c.cell, c.ang);
        const Vec3 uvw{1, -2, 3};
        Vec3 cart{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) cart[i] += g.Cr_Orth_cel[i][j] * uvw[j];
        EXPECT_TRUE(mat_near(Rot_Matrix_Axis(uvw, 42.0f, g), to_d(Rot_Matrix_Axis(cart, 42.0f)), 1e-6));
    }
}

TEST(StrainFromMatrices, ModesAndFailures) {
    const Mat3 i3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Mat3 b101 = {{{1.01f, 0, 0}, {0, 1.01f, 0}, {0, 0, 1.01f}}};
    const Mat3 a = {{{1.0f, 0.2f, -0.1f}, {0.05f, 0.9f, 0.3f}, {0.0f, -0.2f, 1.1f}}};
    struct Case {
        int mode;
        double diag;  // expected multiple of I for A = I, B = 1.01 I
    };
    // mode 1: 1/2 (G^T G - 2 G - 2 G^T + 3), G = 1/1.01; mode 2: 1 - G
    const double g = 1.0 / 1.01;
    const Case cases[] = {{1, 0.5 * (g * g - 4 * g + 3)}, {2, 1 - g}, {3, 0.01005}, {4, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Clear_Error();
        const Mat3 e = Strain_From_Matrices(c.mode, i3, b101);
        expect_clean();
        M3 want{};
        for (int i = 0; i < 3; ++i) want[i][i] = c.diag;
        EXPECT_TRUE(mat_near(e, want, 1e-5));
        // the same matrix twice is no strain
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(Strain_From_Matrices(c.mode, a, a)[i][j], 0.0f, 1e-6);
    }
    // Another mode, and a singular matrix: 0.1 I with an error.
    const Mat3 tenth = {{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
    Clear_Error();
    EXPECT_EQ(Strain_From_Matrices(5, i3, b101), tenth);
    expect_error(1, "Strain_From_Matrices@METRICS: Invalid mode!");
    Clear_Error();
    EXPECT_EQ(Strain_From_Matrices(0, i3, b101), tenth);
    expect_error(1, "Strain_From_Matrices@METRICS: Invalid mode!");
    Clear_Error();
    EXPECT_EQ(Strain_From_Matrices(1, i3, Mat3{}), tenth);
    expect_error(1, "MATINV3_R@MATHS: Determinant is zero, singular matrix!");
    // An earlier error does not stop a good computation, and stays.
    Clear_Error();
    Set_Error_Msg(1, "earlier failure");
    EXPECT_NEAR(Strain_From_Matrices(4, i3, b101)[1][1], 0.01f, 1e-6);
    expect_error(1, "earlier failure");
    Clear_Error();
}

}  // namespace
