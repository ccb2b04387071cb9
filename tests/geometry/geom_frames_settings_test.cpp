// Circle matrices, frames, angle folding and the setting-angle routines:
// the documented edge cases and the failure tables with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

namespace {

// Compares element by element with an absolute tolerance; the default 1e-6 suits rotation
// matrices, whose entries never exceed 1 in size. A failure prints row and column.
void Expect_Mat(const Mat3& a, const Mat3& b, float tol = 1e-6f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}
void Expect_Vec(const Vec3& a, const Vec3& b, float tol) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

}  // namespace

// At 90 degrees the signs fix the sense of each rotation. Acting on a column vector, Phi_Mat(90)
// takes x to -y, Chi_Mat(90) takes x to -z, and Rot_X_Mat(90) takes y to +z, so the three do not
// share one handedness.
TEST(Frames, CircleMatricesAtZeroAndNinety) {
    const Mat3 id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Expect_Mat(Phi_Mat(0), id);
    Expect_Mat(Chi_Mat(0), id);
    Expect_Mat(Rot_X_Mat(0), id);
    Expect_Mat(Phi_Mat(90), Mat3{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    Expect_Mat(Chi_Mat(90), Mat3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}});
    Expect_Mat(Rot_X_Mat(90), Mat3{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
}

TEST(Frames, LaboratoryVectorAndFrameIdentities) {
    Expect_Vec(z4_from_ganu(1.5f, 0, 0), {0, 0, 0}, 1e-7f);
    // z4 is the scattered minus the incident beam, each of length 1/wave. At gamma 90 and wave 2
    // that is (1, 0, 0)/2 - (0, 1, 0)/2 = (0.5, -0.5, 0); at gamma 0 the two beams cancel.
    Expect_Vec(z4_from_ganu(2.0f, 90, 0), {0.5f, -0.5f, 0}, 1e-6f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ang(-170, 170), w(0.5f, 3.0f);
    for (int k = 0; k < 50; ++k) {
        // nu is halved to stay within 85 degrees, short of the vertical.
        const float wave = w(rng), ga = ang(rng), om = ang(rng), ch = ang(rng), ph = ang(rng), nu = ang(rng) / 2;
        // The general routine must reduce to the special ones: with chi and phi 0 it is the
        // normal-beam case, with nu 0 the four-circle case.
        Expect_Vec(z1frmd(wave, 0, 0, ga, om, nu), z1frnb(wave, ga, om, nu), 1e-5f);
        Expect_Vec(z1frmd(wave, ch, ph, ga, om, 0), z1_from_gamma_fourc(wave, ga, om, ch, ph), 1e-5f);
        const Vec3 v{ang(rng) / 100, ang(rng) / 100, ang(rng) / 100};
        // The two frame changes must undo each other for any vector, so v need not satisfy a
        // diffraction condition.
        Expect_Vec(z4_from_z1(z1_from_z4(v, om, ch, ph), om, ch, ph), v, 1e-5f);
        // The closed form of the point-detector setting equals the frame chain.
        Expect_Vec(z1_from_fourc(wave, ga, om, ch, ph), z1_from_gamma_fourc(wave, ga, om, ch, ph), 1e-5f);
    }
    // Omega is half of gamma, so |z1| = 2 sin(30) / 1 = 1, and chi 90 stands it along +z. Phi then
    // turns about the vector itself, which is why the odd 17 has no effect.
    Expect_Vec(z1_from_fourc(1.0f, 60, 30, 90, 17), {0, 0, 1.0f}, 1e-6f);
}

TEST(Frames, FoldAngle) {
    // Both ends are kept with their sign: 180 stays 180 and -180 stays -180, and whole turns
    // preserve this (540 - 360 = 180, -540 + 360 = -180). Code that needs a half-open range has to
    // treat -180 itself.
    const struct {
        float in, out;
    } cases[] = {{180, 180}, {-180, -180}, {181, -179}, {540, 180}, {-540, -180}, {725, 5}, {-725, -5}, {0, 0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Fold_Angle_180(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(Fold_Angle_180(std::numeric_limits<float>::quiet_NaN())));
    // An infinite value comes back as it is (no endless loop).
    EXPECT_TRUE(std::isinf(Fold_Angle_180(std::numeric_limits<float>::infinity())));
    // 1e6 is 2777 turns plus 280 degrees, so both sides should give -80. Many turns must not build
    // up rounding error.
    EXPECT_NEAR(Fold_Angle_180(1.0e6f), Fold_Angle_180(std::fmod(1.0e6f, 360.0f)), 1e-3f);
}

TEST(Settings, DspacingThetaAndChiPhi) {
    float ds = -1, th = -1;
    // d = 1/|z1| = 1/0.5 = 2, and sin(theta) = wave |z1| / 2 = 0.25 gives 14.4775 degrees.
    Get_dspacing_theta(1.0f, {0.5f, 0, 0}, ds, th);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_FLOAT_EQ(ds, 2.0f);
    EXPECT_NEAR(th, 14.4775f, 1e-4f);
    // Here sin(theta) would be 1.5. The spacing 1/3 is still valid and is returned with the error;
    // only theta is zeroed.
    Get_dspacing_theta(1.0f, {3, 0, 0}, ds, th);
    EXPECT_EQ(Lib_Error.ierr, 2);
    EXPECT_EQ(Lib_Error.msg, " Reflection outside the resolution sphere");
    EXPECT_NEAR(ds, 0.3333f, 1e-4f);
    EXPECT_EQ(th, 0.0f);
    // A length of 1e-6 already counts as null, so the test is a threshold and not a comparison
    // with exact zero.
    Get_dspacing_theta(1.0f, {0, 0, 1e-6f}, ds, th);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, " Null input vector z1 @ Get_dspacing_theta");
    EXPECT_EQ(ds, 0.0f);
    float ch = 5, ph = 5;
    // A vector along z has no azimuth, so phi is set to 0 and chi takes the sign of z. The null
    // vector gives chi 90 instead of a NaN.
    Vector_Chi_Phi({0, 0, -2}, ch, ph);
    EXPECT_EQ(ph, 0.0f);
    EXPECT_EQ(ch, -90.0f);
    Vector_Chi_Phi({0, 0, 0}, ch, ph);
    EXPECT_EQ(ch, 90.0f);
}

TEST(Settings, FixdnuAtVerticalDetector) {
    // |z1| chosen so that theta is 45.005 (accepted) or 45.02 (rejected).
    const float wave = 1.0f;
    // Inverts sin(theta) = wave |z1| / 2, so each case can be stated by its theta.
    auto vec = [&](double th) { return Vec3{float(2 * std::sin(th * M_PI / 180) / wave), 0, 0}; };
    float ch = 1, ph = 1, ga = 1, om = 1;
    // In cos(2 theta) = cos(gamma) cos(nu) the right side is 0 at nu 90, so only theta 45 can
    // diffract and gamma is undetermined. The routine then settles on 90 for both gamma and omega.
    fixdnu(wave, vec(45.005), 90, ch, ph, ga, om);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(ga, 90.0f);
    EXPECT_EQ(om, 90.0f);
    EXPECT_NEAR(ch, -45.0f, 1e-4f);
    fixdnu(wave, vec(45.02), 90, ch, ph, ga, om);
    // This failure carries no message, so ierr alone tells it from success. The angles are zeroed,
    // not left at the values of the accepted call before.
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(Lib_Error.msg, "");
    EXPECT_EQ(ga, 0.0f);
    EXPECT_EQ(om, 0.0f);
    EXPECT_EQ(ch, 0.0f);
    // cos(2 theta) / cos(nu) beyond 1.
    fixdnu(wave, vec(10), 80, ch, ph, ga, om);
    // cos(20) / cos(80) is about 5.4, so no gamma exists at this nu.
    EXPECT_EQ(Lib_Error.ierr, -2);
    EXPECT_EQ(Lib_Error.msg, " Error: abs(cos(gamma)) > 1 @ fixdnu");
    EXPECT_EQ(ga, 0.0f);
}

TEST(Settings, NormalBeamFailures) {
    float ga = 1, om = 1, nu = 1;
    // A vector along the vertical axis has no horizontal part, so omega has nothing to turn into
    // position.
    NB_Setting_From_Z1(1.0f, {0, 0, 0.5f}, ga, om, nu);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(ga, 0.0f);
    EXPECT_EQ(nu, 0.0f);
    // Mostly vertical vector: the horizontal part cannot carry 2 sin^2(th)/lambda.
    NB_Setting_From_Z1(1.0f, {0.05f, 0, 1.2f}, ga, om, nu);
    // With |z1|^2 = 1.4425 the needed horizontal part is 1.4425 / 2 = 0.72, against the 0.05 there
    // is.
    EXPECT_EQ(Lib_Error.ierr, -2);
    NB_Setting_From_Z1(1.0f, {3, 0, 0}, ga, om, nu);
    EXPECT_EQ(Lib_Error.ierr, 2);
    EXPECT_EQ(om, 0.0f);
}

// The setting angles the routines fold (normal-beam omega, chi at a fixed
// nu) lie in (-180, 180], the range the library states for computed
// angles, over vectors of every azimuth (the axes and the diagonals among
// them) and both signs of nu; z1frnb and z1frmd take them back.
TEST(Settings, FoldedSettingAnglesLieInTheirRange) {
    const float wave = 1.2f;
    int checked = 0;
    // Both -180 and 180 are visited on purpose: sin(p) leaves a tiny y of opposite sign in the
    // two, which puts the computed angles on either side of the fold.
    for (int deg = -180; deg <= 180; deg += 15)
        for (const float up : {-0.3f, 0.0f, 0.25f}) {
            const double p = deg * M_PI / 180;
            const Vec3 z1{float(0.6 * std::cos(p)), float(0.6 * std::sin(p)), up};
            float ga = 0, om = 0, nu = 0;
            NB_Setting_From_Z1(wave, z1, ga, om, nu);
            // Directions that cannot be reached are skipped here and below; the count at the end
            // keeps the test from passing on skips alone.
            if (Lib_Error.ierr != 0) continue;
            EXPECT_GT(om, -180.0f) << deg;
            EXPECT_LE(om, 180.0f) << deg;
            Expect_Vec(z1frnb(wave, ga, om, nu), z1, 2e-5f);
            for (const float fixed_nu : {-8.0f, 8.0f}) {
                float ch = 0, ph = 0, g = 0, o = 0;
                fixdnu(wave, z1, fixed_nu, ch, ph, g, o);
                if (Lib_Error.ierr != 0) continue;
                EXPECT_GT(ch, -180.0f) << deg;
                EXPECT_LE(ch, 180.0f) << deg;
                // Being in range is not enough: a wrongly folded angle would fail to rebuild z1.
                Expect_Vec(z1frmd(wave, ch, ph, g, o, fixed_nu), z1, 2e-5f);
                ++checked;
            }
        }
    // 25 azimuths, 3 heights and 2 signs of nu make 150 combinations, of which more than 100 must
    // be solvable.
    EXPECT_GT(checked, 100);
}

TEST(Settings, NormalBeamAnglesStatusTable) {
    // UB is a tenth of the identity, so z1 = hkl / 10.
    const Mat3 ub{{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
    // Status 3 traced for (1, 0, 9.9): z1 = (0.1, 0, 0.99), so sin(nu) = 0.99 and cos(nu) = 0.14,
    // while cos(2 theta) = 1 - 0.99/2 = 0.505; cos(gamma) would be about 3.6.
    const struct {
        Vec3 hkl;
        float wave;
        int32_t status;
    } cases[] = {
        {{0, 0, 0}, 1.0f, 4},      // null vector
        {{30, 0, 0}, 1.0f, 1},     // sin(theta) = 1.5
        {{0, 0, 5}, 1.0f, 2},      // vertical: r2 < 1e-5 while |sin nu| = 0.5
        {{0.001f, 0, 5}, 1.0f, 2}, // r2 = 1e-8
        {{1, 0, 12}, 1.0f, 2},     // |sin nu| = 1.2
        {{1, 0, 9.9f}, 1.0f, 3},   // cos gamma beyond 1
        {{3, 2, 1}, 1.0f, 0},
    };
    // The usual four elements, and a longer array whose extra element is
    // zeroed too; nothing beyond the view is touched.
    for (int len : {4, 5})
        for (const auto& c : cases) {
            SCOPED_TRACE(len);
            // One element more than the longest view: a[len] keeps its 9 unless the routine writes
            // past the end.
            float a[6] = {9, 9, 9, 9, 9, 9};
            int32_t sgn = 0, status = -7;
            Normal_Beam_Angles(c.wave, ub, c.hkl, sgn, Vec_View<float>(a, len), status);
            EXPECT_EQ(status, c.status) << c.hkl[0] << " " << c.hkl[2];
            // A sign passed in as 0 comes back as 1, in the failing cases too.
            EXPECT_EQ(sgn, 1);
            EXPECT_EQ(a[len], 9.0f);
            if (c.status != 0) {
                for (int i = 0; i < len; ++i) EXPECT_EQ(a[i], 0.0f);
            } else {
                if (len == 5) {
                    EXPECT_EQ(a[4], 0.0f);
                }
                const Vec3 z{0.3f, 0.2f, 0.1f};
                // The output order is gamma, omega, nu, theta.
                Expect_Vec(z1frnb(c.wave, a[0], a[1], a[2]), z, 1e-5f);
                float ds = 0, th = 0;
                Get_dspacing_theta(c.wave, z, ds, th);
                EXPECT_NEAR(a[3], th, 1e-4f);  // theta, not 2 theta
            }
        }
}

TEST(Settings, CalangGeometriesAndChiCeiling) {
    // calang takes its limits from this global, so the test sets them itself. Entry 0 is the 2
    // theta window, whose upper end of 160 the last case exceeds.
    Current_Instrm.ang_limits = {};
    Current_Instrm.ang_limits[0] = {-10.0f, 160.0f};
    Current_Instrm.ang_limits[2] = {-200.0f, 250.0f};
    const Mat3 ub{{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
    float tth, om, ch, ph;
    // chi = -170 with the geometry-2 ceiling of 200 becomes 190: z with chi1
    // = -10 and phi1 = 0 in geometry 1 gives 180 - (-10) = 190 -> -170 -> 190.
    const Vec3 h{float(std::cos(10 * M_PI / 180) * 3), 0, float(-std::sin(10 * M_PI / 180) * 3)};
    calang(h, tth, om, ch, ph, 1.0f, &ub, 2);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_NEAR(ch, 190.0f, 1e-3f);
    // Geometry 2 uses the companion setting: phi + 180 with 180 - chi points the vector the same
    // way as phi with chi.
    EXPECT_NEAR(ph, 180.0f, 1e-3f);
    calang(h, tth, om, ch, ph, 1.0f, &ub, 1);
    EXPECT_NEAR(ch, -10.0f, 1e-3f);
    EXPECT_NEAR(ph, 0.0f, 1e-3f);
    // Geometries 3 and 4.
    const Vec3 g{1, 2, 1.5f};
    const Vec3 z{0.1f, 0.2f, 0.15f};
    const double r = std::hypot(0.1, 0.2), th = std::asin(0.5 * std::sqrt(0.01 + 0.04 + 0.0225)) * 180 / M_PI;
    calang(g, tth, om, ch, ph, 1.0f, &ub, 3);
    EXPECT_EQ(ch, -90.0f);
    // With theta 7.74 and the vector 33.85 degrees above the horizontal, omega is 90 + 7.74 +
    // 33.85 = 131.6.
    EXPECT_NEAR(om, 90 + th + std::atan2(0.15, r) * 180 / M_PI, 1e-3);
    EXPECT_NEAR(ph, -std::atan2(0.1, 0.2) * 180 / M_PI, 1e-3);
    calang(g, tth, om, ch, ph, 1.0f, &ub, 4);
    EXPECT_EQ(ch, 90.0f);
    // Geometry 4 measures from the vertical instead: 7.74 - 56.15 = -48.4.
    EXPECT_NEAR(om, th + std::atan2(-r, 0.15) * 180 / M_PI, 1e-3);
    // Unknown geometry: chi and phi zero; outside the sphere: every output zero.
    calang(g, tth, om, ch, ph, 1.0f, &ub, 7);
    EXPECT_EQ(ch, 0.0f);
    EXPECT_EQ(ph, 0.0f);
    calang({30, 0, 0}, tth, om, ch, ph, 1.0f, &ub, 1);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(tth, 0.0f);
    // 2 theta above the motor window.
    calang({19.9f, 0, 0}, tth, om, ch, ph, 1.0f, &ub, 1);
    // sin(theta) = 0.995 gives 2 theta of about 168.5. Unlike the case outside the sphere, the
    // angle is kept, so a caller can show by how much it misses the limit.
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Calculated 2Theta out of limits @ calang");
    EXPECT_GT(tth, 160.0f);
    (void)z;
}

TEST(Settings, WaveGammaNuFromZ4) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> g(-175, 175), n(-80, 80), w(0.7f, 4.0f);
    for (int k = 0; k < 200; ++k) {
        const float wave = w(rng), ga = g(rng), nu = n(rng);
        // Close to the direct beam z4 shrinks towards zero and no longer determines the wavelength
        // well.
        if (std::fabs(ga) < 1 && std::fabs(nu) < 1) continue;
        float wo, go, no;
        Get_WaveGaNu_frZ4(z4_from_ganu(wave, ga, nu), wo, go, no);
        ASSERT_EQ(Lib_Error.ierr, 0);
        EXPECT_NEAR(wo, wave, 2e-4f * wave);
        EXPECT_NEAR(go, ga, 2e-3f);
        EXPECT_NEAR(no, nu, 2e-3f);
    }
    float wo = 1, go = 1, no = 1;
    // Elastic scattering needs y = -wave |z4|^2 / 2. With y = 0 and a vector that is not null, no
    // positive wavelength fits.
    Get_WaveGaNu_frZ4({0.1f, 0.0f, 0.1f}, wo, go, no);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, " Error: bad z4 input > 1  @ Get_WaveGaNu_frZ4");
    EXPECT_EQ(wo, 0.0f);
}

TEST(Settings, FourCircleNormalBeamRoundTripAndOutputsZeroed) {
    std::mt19937 rng(5);
    // These ranges keep sin(nu) = 2 sin(theta) sin(chi) at or below about 0.64, so every draw has
    // a normal-beam setting.
    std::uniform_real_distribution<float> tt(10, 60), c(-40, 40), p(-170, 170);
    for (int k = 0; k < 100; ++k) {
        const std::array<float, 4> fc{tt(rng), 0.0f, c(rng), p(rng)};
        const auto nb = FourC_To_NB(fc);
        ASSERT_EQ(Lib_Error.ierr, 0);
        const auto back = NB_To_FourC(nb);
        EXPECT_NEAR(back[0], fc[0], 2e-3f);
        // Omega went in as 0 but comes back as theta: NB_To_FourC returns the bisecting setting,
        // so only such settings survive the round trip.
        EXPECT_NEAR(back[1], fc[0] / 2, 2e-3f);
        EXPECT_NEAR(back[2], fc[2], 2e-3f);
        // Phi is compared through the fold, since -179.999 and 180.001 are the same angle.
        EXPECT_NEAR(Fold_Angle_180(back[3] - fc[3]), 0.0f, 2e-3f);
    }
    // |n| > 1: only the element computed is set, the others are 0.
    const auto r = FourC_To_NB({170, 0, 80, 0});
    // sin(nu) would have to be 2 sin(85) sin(80), about 1.96.
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_GT(r[2], 1.0f);
}

TEST(Settings, DspacingFromCell) {
    float ds, th;
    Dspacing_From_Cell(1.0f, {1, 1, 0}, {4, 4, 4, 90, 90, 90}, ds, th);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_NEAR(ds, 4 / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(th, std::asin(1 / (2 * ds)) * 180 / M_PI, 1e-4f);
    // With all cosines 1 the determinant is 1 - 3 + 2 = 0: a cell without volume, told apart by -1
    // from a reflection out of reach.
    Dspacing_From_Cell(1.0f, {1, 0, 0}, {4, 4, 4, 0, 0, 0}, ds, th);  // D = 0 exactly
    EXPECT_EQ(Lib_Error.ierr, -1);
    // d = 4/9, so sin(theta) = 9/8.
    Dspacing_From_Cell(1.0f, {9, 0, 0}, {4, 4, 4, 90, 90, 90}, ds, th);
    EXPECT_EQ(Lib_Error.ierr, 2);
    EXPECT_EQ(th, 0.0f);
}
