// Ortel's discrepancy tests and observed/calculated table on job states set
// up in memory.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/ortel/ortel_final.h"
#include "programs/ortel/ortel_geometry.h"
#include "programs/ortel/ortel_refine.h"
#include "tests/ortel/ortel_test_job.h"

namespace vtlo {
namespace {

// Runs the deviation checks, the observed/calculated table and the ubfrom writer on states filled
// by hand, without reading a job. Cubic sets up a crystal whose angles are easy to work out. The
// table tests then mostly call Compare_Obs_Calc twice: a first pass supplies calculated angles,
// observed values are placed at known distances from them, and a second pass is judged. Results
// are read from the job state and from the text streams of Test_Job.
constexpr float Deg = 1.0f / Ortel_Rad;

TEST(OrtelCheckDeviations, WholeTurn) {
    for (int32_t g : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(g);
        Test_Job t;
        t.s.job.GeometryCode = g;
        t.s.det.DS0 = 500.0f;
        const float maxd = 3.0f * Deg;
        // Places the two angles in the omega slot and leaves the others at 0, so omega alone
        // decides the flag. Geometries 4 and 8 have a check function of their own; c comes back
        // changed when a whole turn is taken off.
        auto check = [&](float obs_deg, float cal_deg, std::array<float, 3>& c, std::array<float, 3>& r) {
            std::array<float, 3> o = {0.0f, obs_deg * Deg, 0.0f};
            c = {0.0f, cal_deg * Deg, 0.0f};
            bool f = false;
            if (g == 4 || g == 8)
                Check_Deviations_NB(t.s, o, c, r, f, maxd);
            else
                Check_Deviations(t.s, o, c, r, f, maxd);
            return f;
        };
        std::array<float, 3> c{}, r{};
        // The raw difference is 0.25 - 359.75 = -359.5. Outside geometry 3 the calculated angle
        // drops by 360 to -0.25, which leaves 0.5, inside the limit of 3 degrees.
        bool f = check(0.25f, 359.75f, c, r);
        if (g == 3) {
            EXPECT_TRUE(f);
            EXPECT_NEAR(r[1] * Ortel_Rad, -359.5f, 1e-3);
            EXPECT_NEAR(c[1] * Ortel_Rad, 359.75f, 1e-3);
        } else {
            EXPECT_FALSE(f);
            EXPECT_NEAR(r[1] * Ortel_Rad, 0.5f, 1e-3);
            EXPECT_NEAR(c[1] * Ortel_Rad, -0.25f, 1e-3);
        }
        // The turn is taken off in one direction only: a difference of +359.5 stays as it is and
        // is false in every geometry tested.
        f = check(359.75f, 0.25f, c, r);
        EXPECT_TRUE(f);
        EXPECT_NEAR(r[1] * Ortel_Rad, 359.5f, 1e-3);
        // a test value equal to the maximum is not false
        std::array<float, 3> o = {0.0f, 0.3f, 0.0f};
        c = {0.0f, 0.1f, 0.0f};
        // The limit comes from the same float subtraction as the deviation, so the two are equal
        // to the last bit. Writing 0.2 could miss by rounding.
        float m = std::fabs(o[1] - c[1]);
        // Starting from true shows that the check clears the flag itself.
        bool ff = true;
        if (g == 4 || g == 8)
            Check_Deviations_NB(t.s, o, c, r, ff, m);
        else
            Check_Deviations(t.s, o, c, r, ff, m);
        EXPECT_FALSE(ff);
        // positions are compared as angles (divided by DS0) for the area geometries
        o = {5.0f, 0.0f, 0.0f};
        c = {0.0f, 0.0f, 0.0f};
        if (g != 4 && g != 8) {
            // 5 / 500 = 0.01 is below 0.02 and passes. Geometry 3 compares the bare 5 and fails.
            Check_Deviations(t.s, o, c, r, ff, 0.02f);
            EXPECT_EQ(ff, g == 3);
        }
    }
}

// A cubic crystal, UB = B, lambda 1, geometry g.
void Cubic(Test_Job& t, int32_t g) {
    t.s.job.GeometryCode = g;
    t.s.job.Wavelength = 1.0f;
    t.s.job.Cell = {5, 5, 5, 90, 90, 90};
    t.s.job.MaxDiscrepancy = 3.0f * Deg;
    // The reciprocal cell has to come first, because B is built from it. Copying B into UB amounts
    // to an unrotated crystal.
    Set_Reciprocal_Cell(t.s);
    Set_B_Matrix(t.s, t.s.ori.BMatrix);
    t.s.ori.UB = t.s.ori.BMatrix;
}

TEST(OrtelCompareObsCalc, PointTable) {
    Test_Job t;
    Cubic(t, 3);
    auto& r = t.s.refl;
    // With edge 5 and wavelength 1, sin(theta) for 1 0 0 is 1 / (2 * 5) = 0.1. For 11 0 0 it would
    // be 1.1, so that reflection has no solution.
    const float th = std::asin(0.1f);
    // exact; outside the Ewald sphere; 5 degrees off in omega; exactly at the maximum; sign -1
    r.HKL = {{1, 0, 0}, {11, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
    r.OBS = {{2 * th, th, 0, 0}, {0.5f, 0.25f, 0, 0}, {2 * th, th + 5 * Deg, 0, 1.5707964f},
             {2 * th, th, 1.5707964f, 0}, {-2 * th, -th, 0, 0}};
    r.ReflectionSign = {1, 1, 1, 1, -1};
    r.ReflectionCount = 5;
    // Numbers counted from 1: the first and fourth rows get the OR1 and OR2 marks below.
    r.OrientingPair = {1, 4};
    // the fourth reflection: omega off by exactly the maximum
    Ortel_Calc calc;
    std::vector<uint8_t> ff;
    // This pass is only for the calculated angles. It leaves nothing on the streams, so the line
    // indexes used below belong to the second pass.
    Compare_Obs_Calc(t.s, 7, 1, 0, calc, ff);
    r.OBS[3][1] = calc[3][1] + 2.0f * Deg;
    // Taken from the stored floats, so row four sits exactly on the limit. The limit is now about
    // 2 degrees, and the row 5 degrees off still fails.
    t.s.job.MaxDiscrepancy = std::fabs(r.OBS[3][1] - calc[3][1]);
    Compare_Obs_Calc(t.s, 1, 0, 7, calc, ff);
    EXPECT_EQ(ff, (std::vector<uint8_t>{0, 1, 1, 0, 0}));
    // The reflection outside the Ewald sphere counts as false along with the one that is off in
    // omega.
    EXPECT_EQ(t.s.res.FalseCount, 2);
    auto sc = Test_Job::Split(t.scratch.str());
    auto ls = t.Listing();
    // Three heading lines and the three rows that are not false; the two false rows are on the
    // listing.
    ASSERT_EQ(sc.size(), 6u);
    EXPECT_EQ(sc[0], "     H    K    L               2THETA                           OMEGA                             CHI");
    EXPECT_EQ(sc[1], std::string(23, ' ') +
                         "obs       cal      diff         obs       cal      diff         obs       cal      diff  Warning    PSI");
    EXPECT_EQ(sc[2], " " + std::string(132, '-'));
    EXPECT_EQ(sc[3].substr(0, 19), "   1.0  0.0  0.0   ");
    EXPECT_EQ(sc[3].substr(112), "          -0.000 OR1 ");
    EXPECT_EQ(sc[4].substr(112, 7), "       ");  // the reflection exactly at the maximum
    EXPECT_EQ(sc[4].substr(129, 3), "OR2");
    EXPECT_EQ(sc[5].substr(112, 8), "        ");
    EXPECT_EQ(sc[5].substr(128), "    N");
    // false rows go to the listing, with the error line of the failed reflection
    ASSERT_GE(ls.size(), 3u);
    EXPECT_EQ(ls[0].substr(0, 19), "  11.0  0.0  0.0   ");
    EXPECT_EQ(ls[0].substr(112, 7), "*FALSE*");
    EXPECT_EQ(ls[1], std::string(15, ' ') +
                         "***** ERROR =  1 : (1) OUT EWALD SPHERE, (other) reserved :    Ref.   11.0   0.0   0.0");
    EXPECT_EQ(ls[2].substr(112, 7), "*FALSE*");
    EXPECT_EQ(t.Screen()[0], ls[1]);
    EXPECT_EQ(ls[3], " " + std::string(132, '-'));
    EXPECT_EQ(ls[4].substr(0, 42), " Mean abs(DEV.) (no *false* ref.):        ");
    EXPECT_EQ(ls[4].size(), 114u);
    const std::string scr = t.Screen()[1];
    EXPECT_EQ(scr.substr(0, 52), " CYCLE :  7  Mean abs(DEV.) for 2THETA OMEGA CHI :  ");
    EXPECT_EQ(scr.substr(76), " (not including    2 *FALSE* ref.)");
    // The three kept rows are off by 0, 2 and 0 degrees in omega, so the mean is 2 / 3.
    EXPECT_NEAR(t.s.res.MeanDeviations[1], 2.0f / 3.0f, 1e-3);
}

TEST(OrtelCompareObsCalc, EmptyAndAllFalse) {
    Test_Job t;
    Cubic(t, 4);
    Ortel_Calc calc;
    std::vector<uint8_t> ff;
    Compare_Obs_Calc(t.s, 7, 0, 0, calc, ff);
    // With no reflections the table still closes, and no mean is worked out from a count of 0.
    EXPECT_EQ(t.Listing().size(), 3u);
    Test_Job u;
    Cubic(u, 4);
    u.s.refl.HKL = {{11, 0, 0}, {12, 0, 0}};
    u.s.refl.OBS = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    u.s.refl.ReflectionSign = {1, 1};
    u.s.refl.ReflectionCount = 2;
    Compare_Obs_Calc(u.s, 7, 0, 0, calc, ff);
    auto l = u.Listing();
    EXPECT_EQ(u.s.res.FalseCount, 2);
    // The listing ends with the error text: when every row is false no line of means follows, and
    // the means stay 0 instead of being divided by 0.
    EXPECT_EQ(l.back(), std::string(20, ' ') + "***** ERROR =  2 : (1&2) OUT EWALD SPH. (3/4) BLIND SPOT IN (NU/GAMMA).");
    EXPECT_EQ(u.s.res.MeanDeviations, (std::array<float, 3>{0, 0, 0}));
}

TEST(OrtelCompareObsCalc, AreaTableAndOffcen) {
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Test_Job t;
        Cubic(t, 5);
        t.s.job.PositionMode = mode;
        t.s.det.DS0 = 500.0f;
        t.s.det.IPSD = 3;
        auto& r = t.s.refl;
        const float th = std::asin(0.1f);
        // Four copies of one reflection with equal settings have the same calculated position, so
        // each observed row can be wrong in one quantity alone. The fifth cannot diffract.
        r.HKL = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {11, 0, 0}};
        r.SettingAngles = {{2 * th, 0, 0}, {2 * th, 0, 0}, {2 * th, 0, 0}, {2 * th, 0, 0}, {2 * th, 0, 0}};
        r.ReflectionSign = {1, 1, 1, 1, 1};
        r.ReflectionCount = 5;
        Ortel_Calc calc;
        std::vector<uint8_t> ff;
        // OBS is still unfilled here. The omega calculated by this pass is what the observed rows
        // are built on.
        Compare_Obs_Calc(t.s, 7, 1, 0, calc, ff);
        const float om = calc[0][1];
        // anode 0.97 channel off, cathode 0.49 channel off, omega 0.09 deg off, exact
        r.OBS = {{0, om, -0.97f * 2.54f, 0}, {-0.49f * 5.0f, om, 0, 0}, {0, om + 0.09f * Deg, 0, 0}, {0, om, 0, 0},
                 {0, 0, 0, 0}};
        Compare_Obs_Calc(t.s, 1, 0, 3, calc, ff);
        auto sc = Test_Job::Split(t.scratch.str());
        // With channels the legend of the warning adds five lines to the heading, so the rows
        // begin at 8 instead of 3.
        std::size_t first = mode == 0 ? 8 : 3;
        if (mode == 0) {
            EXPECT_EQ(sc[3], "");
            EXPECT_EQ(sc[5], " OFFCEN --> dev > 0.12 degs in one of anode or cathode, or > 0.08 degs in omega");
        }
        ASSERT_EQ(sc.size(), first + 5);
        // the warning only with channels; it never replaces *FALSE*
        const char* with_channels[5] = {"*OFFCEN", "*OFFCEN", "*OFFCEN", "       ", "*FALSE*"};
        const char* with_positions[5] = {"       ", "       ", "       ", "       ", "*FALSE*"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sc[first + static_cast<std::size_t>(i)].substr(115, 7),
                      mode == 0 ? with_channels[i] : with_positions[i])
                << i;
        EXPECT_EQ(t.s.res.FalseCount, 1);
        // area rows stay on the table stream; the summary converts to degrees
        auto ls = t.Listing();
        ASSERT_EQ(ls.size(), 4u);  // error line, dashes, means, same in degrees
        EXPECT_EQ(ls[3].substr(0, 34), "             same but in degrees :");
        // The sums are divided by 4, as the false row is left out. The first mean is 2.45 / 4 =
        // 0.6125 mm, or about 0.07 degrees.
        float m1 = (0.49f * 5.0f) / 4.0f, m3 = (0.97f * 2.54f) / 4.0f;
        float d1 = mode == 0 ? m1 / 500.0f * Ortel_Rad : std::atan2(m1, 500.0f) * Ortel_Rad;
        EXPECT_NEAR(t.s.res.MeanDeviations[0], d1, 1e-5);
        EXPECT_NEAR(t.s.res.MeanDeviations[2], mode == 0 ? m3 / 500.0f * Ortel_Rad : std::atan2(m3, 500.0f) * Ortel_Rad,
                    1e-5);
    }
}

}  // namespace
}  // namespace vtlo

namespace vtlo {
namespace {

TEST(OrtelUbfrom, BlankTitleAndLosslessFields) {
    Test_Job t;
    t.s.job.GeometryCode = 3;
    t.s.job.Title = std::string(80, ' ');
    t.s.job.Wavelength = 1.5f;
    t.s.job.Cell = {5, 5, 123456.0f, 90, 90, 90};
    // The file also carries the cell volume, which nothing else in this test sets.
    Set_Reciprocal_Cell(t.s);
    t.s.ori.UB = {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
    Write_Ubfrom(t.s);
    auto u = Test_Job::Split(t.ubfrom.str());
    ASSERT_EQ(u.size(), 18u);
    // The 80 blanks of the title leave nothing behind the last separator, whose own trailing blank
    // is kept.
    EXPECT_EQ(u[12].substr(u[12].size() - 3), " - ");
    EXPECT_EQ(u[12].substr(20), " - PROGRAM_QEV_UB - ");
    // a cell edge too wide for F10.4 is written in the most precise form that fits
    EXPECT_EQ(u[5].substr(22, 10), "123456.000");
    EXPECT_EQ(u[5].find('*'), std::string::npos);
    // the listing keeps its asterisks
    EXPECT_EQ(t.Listing().back(),
              " @@@ WARNING @@@ : new [UB] matrix, wavelength, cell parameters and volume --> on file ubfrom.qev");
}

}  // namespace
}  // namespace vtlo

namespace vtlo {
namespace {

TEST(OrtelCompareObsCalc, OmegaAcrossTheHalfTurn) {
    for (int32_t g : {1, 2}) {
        SCOPED_TRACE(g);
        Test_Job t;
        Cubic(t, g);
        t.s.det.DS0 = 500.0f;
        auto& r = t.s.refl;
        const float th = std::asin(0.1f);
        // gamma0 at 2theta; the crystal turned so that omega comes out near +179.8 degrees
        const float phi = th - 179.8f * Deg;
        r.HKL = {{1, 0, 0}};
        // Geometry 1 takes the crystal rotation as its third setting angle. Geometry 2 gets 0
        // there, so the same rotation is multiplied into UB below.
        r.SettingAngles = {{2 * th, 0, g == 1 ? phi : 0.0f}};
        r.ReflectionSign = {1};
        r.ReflectionCount = 1;
        if (g == 2) t.s.ori.UB = Ortel_Mul(Ortel_Phi(phi), t.s.ori.UB);
        Ortel_Calc calc;
        std::vector<uint8_t> ff;
        Compare_Obs_Calc(t.s, 7, 1, 0, calc, ff);
        EXPECT_NEAR(calc[0][1] * Ortel_Rad, 179.8f, 1e-3);
        // The raw difference is -179.9 - 179.8 = -359.7 degrees. With 360 taken off the calculated
        // angle it becomes -179.9 + 180.2 = 0.3, and the row passes.
        r.OBS = {{calc[0][0], -179.9f * Deg, calc[0][2], 0}};
        Compare_Obs_Calc(t.s, 7, 0, 0, calc, ff);
        EXPECT_EQ(ff[0], 0);
        // the calculated omega carries the whole turn for the area geometries
        EXPECT_NEAR(calc[0][1] * Ortel_Rad, -180.2f, 1e-3);
        EXPECT_NEAR(t.s.res.MeanDeviations[1], 0.3f, 1e-3);
    }
}

}  // namespace
}  // namespace vtlo
