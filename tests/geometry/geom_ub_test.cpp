// B matrices, orthonormal frames, UB from reflections and the cell report.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

namespace {

// The sum accumulates into r, so r has to start at zero. Order matters: the tests call it as U
// times B to build a UB matrix.
Mat3 Mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
// With a UB matrix and an hkl triple this gives the Cartesian scattering vector, whose length is
// 1/d with no factor of 2 pi.
Vec3 Mul(const Mat3& a, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += a[i][k] * v[k];
    return r;
}
// Random rotation from a random unit quaternion.
Mat3 Random_U(std::mt19937& rng) {
    // Four independent normal deviates scaled to unit length are uniform on the 4D sphere, so no
    // orientation is favoured. The tests seed rng with a constant, which makes a failure
    // repeatable.
    std::normal_distribution<double> n;
    double q[4], s = 0;
    for (double& x : q) {
        x = n(rng);
        s += x * x;
    }
    for (double& x : q) x /= std::sqrt(s);
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // The elements are worked out in double and narrowed only here, so the matrix is orthogonal to
    // float precision.
    return Mat3{{{float(1 - 2 * (y * y + z * z)), float(2 * (x * y - z * w)), float(2 * (x * z + y * w))},
                 {float(2 * (x * y + z * w)), float(1 - 2 * (x * x + z * z)), float(2 * (y * z - x * w))},
                 {float(2 * (x * z - y * w)), float(2 * (y * z + x * w)), float(1 - 2 * (x * x + y * y))}}};
}
// Clearing first keeps an error left by an earlier call out of the check below. Callers in a loop
// rely on this to start each pass with ierr at 0.
CELL_G_TYPE Cell(Vec3 c, Vec3 a) {
    CELL_G_TYPE cell;
    Clear_Error();
    SET_CRYSTAL_CELL(c, a, cell);
    // A function that returns a value cannot use ASSERT_EQ, so a bad cell is reported but the test
    // goes on.
    EXPECT_EQ(Lib_Error.ierr, 0);
    return cell;
}

}  // namespace

TEST(UB, CubicBAndOrthonormalFrameFailure) {
    const Mat3 b = Get_B_Matrix_BL(Cell({4, 4, 4}, {90, 90, 90}));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(b[i][j], i == j ? 0.25f : 0.0f, 1e-7f);
    // p2 is 3 times p1, so the two span no plane. The sevens in t show whether the failing call
    // writes to it.
    Vec3 p1{1, 2, 2}, p2{3, 6, 6};
    Mat3 t{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
    Get_Orthonormal_Frame(p1, p2, t);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(t[0][0], 7.0f);
    // Both inputs are changed in place even on failure: p1 is scaled by its length 3, and nothing
    // is left of p2 once its part along p1 is gone.
    EXPECT_NEAR(p1[0], 1.0f / 3, 1e-6f);
    EXPECT_EQ(p2, (Vec3{0, 0, 0}));
    Vec3 z{0, 0, 0};
    Normalize_Vector(z);
    EXPECT_EQ(Lib_Error.ierr, -1);
}

TEST(UB, PairRecoversUBAndRejectsParallelVectors) {
    std::mt19937 rng(3);
    const Vec3 cells[][2] = {{{5, 6, 7}, {80, 95, 100}}, {{10, 10, 10}, {90, 90, 90}}, {{3, 3, 5}, {90, 90, 120}},
                             {{30, 40, 25}, {90, 105, 90}}};
    for (const auto& c : cells) {
        const CELL_G_TYPE cell = Cell(c[0], c[1]);
        // A rotation keeps lengths and angles, so vectors made with this matrix agree with the
        // cell, and the pair routine can recover the matrix itself.
        const Mat3 ub = Mul(Random_U(rng), cell.BL_M);
        const Vec3 h1{1, 2, -1}, h2{0, -1, 3};
        const Mat3 got = Get_UB_From_Pair(cell.BL_M, h1, h2, Mul(ub, h1), Mul(ub, h2));
        EXPECT_EQ(Lib_Error.ierr, 0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], ub[i][j], 1e-5f);
        // The second observed vector is twice the first, which leaves the rotation about that
        // direction undetermined. A zero matrix must come back, not a partial one.
        const Vec3 u1 = Mul(ub, h1);
        const Mat3 bad = Get_UB_From_Pair(cell.BL_M, h1, h2, u1, Vec3{2 * u1[0], 2 * u1[1], 2 * u1[2]});
        EXPECT_EQ(Lib_Error.ierr, -1);
        EXPECT_EQ(bad, Mat3{});
    }
}

TEST(UB, HklHklOmegaPlacesBothReflections) {
    const CELL_G_TYPE cell = Cell({5, 6, 7}, {90, 100, 90});
    const Vec3 h1{1, 1, 0}, h2{0, 1, 2};
    const float wave = 1.2f, omega = 25.0f;
    const Mat3 ub = hkl_hkl_omega(wave, cell, h1, h2, omega);
    ASSERT_EQ(Lib_Error.ierr, 0);
    const Vec3 q1 = Mul(ub, h1), q2 = Mul(ub, h2);
    // Both reflections must lie in the XY plane, so their azimuths alone describe the orientation
    // checked below.
    EXPECT_NEAR(q1[2], 0, 1e-6f);
    EXPECT_NEAR(q2[2], 0, 1e-6f);
    // The length 1/d comes from the reciprocal metric tensor, not from ub, so it is an independent
    // check on the matrix.
    auto dlen = [&](const Vec3& h) {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += h[i] * cell.GR[i][j] * h[j];
        return std::sqrt(s);
    };
    const double d1 = dlen(h1), d2 = dlen(h2);
    // Bragg's law, sin(theta) = wave / (2d). For (0 1 2), 1/d is about 0.3346, giving theta of
    // 11.58 degrees and an expected azimuth of 25 - 11.58 = 13.42 degrees.
    const double th2 = std::asin(0.5 * d2 * wave) * 180 / M_PI;
    const double a2 = std::atan2(q2[1], q2[0]) * 180 / M_PI;
    EXPECT_NEAR(a2, omega - th2, 1e-3);
    double dot = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) dot += h1[i] * cell.GR[i][j] * h2[j];
    const double phi = std::acos(dot / (d1 * d2)) * 180 / M_PI;
    // The difference is signed: h1 must lie counterclockwise from h2, here by about 64.4 degrees.
    EXPECT_NEAR(std::atan2(q1[1], q1[0]) * 180 / M_PI - a2, phi, 1e-3);
    // Errors: co-linear, out of the resolution sphere; a zero UB each time.
    const struct {
        // In the second row 1/d of (0 0 20) is about 2.90, so sin(theta) would be 1.74 and no
        // Bragg angle exists.
        Vec3 a, b;
        float wave;
        const char* msg;
    } bad[] = {{{1, 1, 0}, {2, 2, 0}, 1.2f, "The two provided reflections are co-linear, no UB-matrix can be calculated"},
               {{1, 1, 0}, {0, 0, 20}, 1.2f,
                "The reflection is outside the resolution sphere, no UB-matrix can be calculated"}};
    for (const auto& b : bad) {
        const Mat3 z = hkl_hkl_omega(b.wave, cell, b.a, b.b, omega);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, b.msg);
        EXPECT_EQ(z, Mat3{});
    }
}

TEST(UB, HklUvwOmegaZoneChecks) {
    const CELL_G_TYPE cell = Cell({5, 5, 5}, {90, 90, 90});
    ZONE_BASIS_TYPE zone;
    zone.uvw = {0, 0, 1};
    // h on the zone plane: the second basis vector (0 1 0) joins it in XY.
    const Mat3 ub = hkl_uvw_omega(1.0f, cell, zone, {1, 0, 0}, 20);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(zone.uvw, (Vec3I{0, 0, 1}));
    for (const Vec3& h : {Vec3{1, 0, 0}, Vec3{0, 1, 0}}) EXPECT_NEAR(Mul(ub, h)[2], 0, 1e-6f);
    // (0 0 1) is normal to the plane and has length 1/5. Either sign is accepted.
    EXPECT_NEAR(std::fabs(Mul(ub, Vec3{0, 0, 1})[2]), 0.2f, 1e-6f);
    // A product h.uvw of 0.005 is within the tolerance.
    hkl_uvw_omega(1.0f, cell, zone, {1, 1, 0.005f}, 20);
    EXPECT_EQ(Lib_Error.ierr, 0);
    // The product h.uvw equals l here, so both signs show that the test is on its magnitude. A new
    // zone is used for each pass.
    for (float l : {-0.5f, 0.5f}) {
        ZONE_BASIS_TYPE z2;
        z2.uvw = {0, 0, 1};
        const Mat3 m = hkl_uvw_omega(1.0f, cell, z2, {1, 0, l}, 20);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, std::string("The given reflection:    1.000   0.000") + (l < 0 ? "  -0.500" : "   0.500") +
                                     " is not perpendicular to:    0.000   0.000   1.000");
        EXPECT_EQ(m, Mat3{});
    }
}

TEST(UB, Refvec) {
    // All nine elements differ, so the result shows which column was taken: the second for an
    // input along Z, the third for one along X.
    const Mat3 m{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    Vec3 r{}, z{};
    refvec({0, 0, 2}, m, r, z);
    EXPECT_EQ(r, (Vec3{2, 5, 8}));
    EXPECT_EQ(z, (Vec3{0, 0, 1}));
    refvec({1, 0, 0}, m, r, z);
    EXPECT_EQ(r, (Vec3{3, 6, 9}));
    // The input is not exactly zero, but its length of about 5e-5 counts as null. The -1 values
    // show that r2 is left alone on failure.
    Vec3 r2{-1, -1, -1};
    refvec({0.00003f, 0.00003f, 0.00003f}, m, r2, z);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(Lib_Error.msg, " Error: Null input vector @ refvec");
    EXPECT_EQ(r2, (Vec3{-1, -1, -1}));
}

TEST(UB, WriteUBInfoRecoversCellsOfAnyVolume) {
    std::mt19937 rng(19);
    // The determinant of UB is 1/volume in magnitude. These cells run from about 39 to 204000
    // cubic angstroms, so it falls from 0.026 to 4.9e-6, and a small determinant must not be taken
    // for a singular matrix.
    const Vec3 cells[][2] = {{{4.6f, 4.6f, 4.6f}, {90, 90, 90}},      {{5, 6, 7}, {80, 95, 100}},
                             {{3, 3, 5}, {90, 90, 120}},              {{12, 14, 18}, {90, 105, 90}},
                             {{20, 20, 20}, {70, 70, 70}},            {{58.5f, 58.5f, 58.5f}, {90, 90, 90}},
                             {{40, 60, 85}, {90, 90, 90}}};
    for (const auto& c : cells) {
        const CELL_G_TYPE cell = Cell(c[0], c[1]);
        // The rotation cancels in the product of UB transposed with UB, which is the reciprocal
        // metric, so the cell must come back whatever the orientation.
        const Mat3 ub = Mul(Random_U(rng), cell.BL_M);
        std::array<float, 6> d{}, r{};
        Clear_Error();
        std::ostringstream out;
        Write_UB_Info(ub, &out, &d, &r);
        EXPECT_EQ(Lib_Error.ierr, 0) << cell.vol << " " << Lib_Error.msg;
        for (int i = 0; i < 3; ++i) {
            // Lengths are compared relative to their size, angles within a fixed 0.002 degrees.
            EXPECT_NEAR(d[i], c[0][i], 1e-4f * c[0][i]);
            EXPECT_NEAR(d[i + 3], c[1][i], 2e-3f);
            EXPECT_NEAR(r[i], cell.rcell[i], 1e-4f * cell.rcell[i]);
            EXPECT_NEAR(r[i + 3], cell.rang[i], 2e-3f);
        }
    }
}

TEST(UB, WriteUBInfoListingGolden) {
    // A cubic 4 angstrom cell with its axes along X, Y and Z: the inverse has 4 on the diagonal
    // and every axis angle is 0 or 90 degrees.
    const Mat3 ub{{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
    std::ostringstream out;
    std::array<float, 6> d{};
    Clear_Error();
    // The reciprocal cell output is left out here, yet its line still appears in the listing.
    Write_UB_Info(ub, &out, &d);
    EXPECT_EQ(Lib_Error.ierr, 0);
    const std::string expect =
        "\n"
        " => Parameters deduced from the UB matrix \n"
        " => Direct     cell dimensions:      4.00000     4.00000     4.00000      90.0000  90.0000  90.0000\n"
        " => Reciprocal cell dimensions:   0.25000000  0.25000000  0.25000000      90.0000  90.0000  90.0000\n"
        "\n"
        " =>               UB-Matrix                                          Inverse of UB-Matrix \n"
        "           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n"
        "  X    0.25000000    0.00000000    0.00000000          H    4.00000000    0.00000000    0.00000000\n"
        "  Y    0.00000000    0.25000000    0.00000000          K    0.00000000    4.00000000    0.00000000\n"
        "  Z    0.00000000    0.00000000    0.25000000          L    0.00000000    0.00000000    4.00000000\n"
        "\n"
        "    With all diffractometer angles set to 0, the angles between the \n"
        "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n"
        "    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)\n"
        "    (A*-Y  B*-Y  C*-Y)  (     90.0000      0.0000     90.0000)\n"
        "    (A*-Z  B*-Z  C*-Z)  (     90.0000     90.0000      0.0000)\n";
    // The text is compared whole, so column widths, trailing blanks and empty lines all count.
    EXPECT_EQ(out.str(), expect);
}
