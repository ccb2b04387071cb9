// Ortel's job reader on jobs held in memory: what it stores per reflection
// for each geometry layout, the carry-over of setting angles, the option and
// detector rules.
#include <gtest/gtest.h>

#include <cmath>

#include "programs/ortel/ortel_job.h"
#include "tests/ortel/ortel_test_job.h"

namespace vtlo {
namespace {

// Feeds short jobs to Read_Job from memory and checks the stored state against the numbers in the
// text. Read loads the lines into a Test_Job and runs the reader. Each case then looks at the
// reflection arrays, the detector values and the options, which stay in that Test_Job. Angles are
// typed in degrees and kept in radians, so expected values are divided by Ortel_Rad or multiplied
// by Deg.
constexpr float Deg = 1.0f / Ortel_Rad;

// Goes through Lines, so reading starts at the first record. An Ortel_Stop thrown by the reader
// passes straight out, which is why the stop tests call Read_Job themselves.
int32_t Read(Test_Job& t, const std::vector<std::string>& lines) {
    t.Lines(lines);
    int32_t reject = 0;
    Read_Job(t.s, reject);
    return reject;
}

// Cell record with a 0 before each of its six values: edges 5, 5, 5 and angles 90, 90, 90.
const char* Cell = "0 5 0 5 0 5 0 90 0 90 0 90";

TEST(OrtelReadJob, PointLayouts) {
    {  // geometry 3, uncoupled; a negative 2theta gives sign -1
        Test_Job t;
        EXPECT_EQ(Read(t, {"x p0d-4c", "1 0 0 0 0 0 0 0 0 0", "0 1", "0 0 0 0 0 0", Cell,
                           "1 0 0 11.4783 5.7392 0 0", "0 1 0 -11.4783 -5.7392 0 200"}),
                  0);
        ASSERT_EQ(t.s.refl.ReflectionCount, 2);
        EXPECT_FLOAT_EQ(t.s.refl.OBS[0][0], 11.4783f * Deg);
        EXPECT_EQ(t.s.refl.ReflectionSign[0], 1);
        // The sign follows the typed 2theta, -11.4783, while h k l are positive in both rows.
        EXPECT_EQ(t.s.refl.ReflectionSign[1], -1);
        EXPECT_FLOAT_EQ(t.s.refl.OBS[1][3], -160.0f * Deg);  // folded once
        // The pair holds reflection numbers counted from 1, not indexes into OBS.
        EXPECT_EQ(t.s.refl.OrientingPair, (std::array<int32_t, 2>{1, 2}));
    }
    {  // geometry 3 coupled: 2theta is twice omega
        Test_Job t;
        // The fourth option, 1, selects coupling. A row then has omega, chi and phi only, so 12.5
        // 30 40 is stored as 25, 12.5, 30, 40.
        Read(t, {"x p0d-4c", "1 0 0 1 0 0 0 0 0 0", "0 1", "0 0 0 0 0 0", Cell, "1 1 0 12.5 30 40",
                 "1 0 0 5.7392 0 0"});
        ASSERT_EQ(t.s.refl.ReflectionCount, 2);
        const auto& o = t.s.refl.OBS[0];
        EXPECT_FLOAT_EQ(o[0], 25.0f / Ortel_Rad);
        EXPECT_FLOAT_EQ(o[1], 12.5f / Ortel_Rad);
        EXPECT_FLOAT_EQ(o[2], 30.0f / Ortel_Rad);
        EXPECT_FLOAT_EQ(o[3], 40.0f / Ortel_Rad);
    }
    for (const char* code : {"p0d-nb", "p0d-zd"}) {  // omega 190: folded for 4, kept for 8
        Test_Job t;
        Read(t, {std::string("x ") + code, "1 0 0 0 0 0 0 0 0", "0 1", "0 0 0 0 0 0", Cell, "1 0 0 20 190 0",
                 "0 1 0 -20 10 5"});
        ASSERT_EQ(t.s.refl.ReflectionCount, 2);
        float want = std::string(code) == "p0d-nb" ? -170.0f : 190.0f;
        EXPECT_FLOAT_EQ(t.s.refl.OBS[0][1], want / Ortel_Rad);
        // These rows carry three angles, so the fourth place of OBS must be 0.
        EXPECT_EQ(t.s.refl.OBS[0][3], 0.0f);
        EXPECT_EQ(t.s.refl.ReflectionSign[1], -1);
    }
}

TEST(OrtelReadJob, AreaLayouts) {
    {  // geometry 1: h k l Z X GAMMA0 OMEGA CHI0 PHI0
        Test_Job t;
        Read(t, {"x f2d-4c", "1 0 0 0 0 0 0 0 0", "31 31 500 1 1", "0 1", "0 0 0 0 0 0 0 0 0 0", Cell,
                 "1 0 0 20 30 10 5 0 0", "0 1 0 31 31 10 95 0 0"});
        ASSERT_GE(t.s.refl.ReflectionCount, 1);
        const auto& o = t.s.refl.OBS[0];
        // The row gives Z before X, but OBS keeps X in place 0, omega in place 1 and Z in place 2.
        // GAMMA0 goes to SettingAngles instead.
        EXPECT_EQ(o[0], 30.0f);
        EXPECT_EQ(o[2], 20.0f);
        EXPECT_FLOAT_EQ(o[1], 5.0f / Ortel_Rad);
        EXPECT_FLOAT_EQ(t.s.refl.SettingAngles[0][0], 10.0f / Ortel_Rad);
        EXPECT_EQ(t.s.refl.ReflectionSign[0], 1);
    }
    {  // mirror about X0 = 31
        Test_Job t;
        Read(t, {"x f2d-4c", "1 0 0 0 0 0 0 0 0", "31 31 500 -1 1", "0 1", "0 0 0 0 0 0 0 0 0 0", Cell,
                 "1 0 0 20 40 10 5 0 0"});
        // 2 * 31 - 40 = 22. Z has the factor 1 in the detector record and keeps its 20.
        EXPECT_EQ(t.s.refl.OBS[0][0], 22.0f);
        EXPECT_EQ(t.s.refl.OBS[0][2], 20.0f);
    }
    {  // rescaled centre: 31, 31 and positions divided by 1.5
        Test_Job t;
        Read(t, {"x f2d-nb", "1 0 0 0 0 0 0 0 0", "63.5 20 500 1 1", "0 1", "0 0 0 0 0 0", Cell,
                 "1 0 0 30 45 10 5 3"});
        EXPECT_TRUE(t.s.det.RescaledInput);
        EXPECT_EQ(t.s.det.X0, 31.0f);
        // The record says 20 for this centre, yet 31 is stored: rescaled input replaces both
        // centre values. The positions follow as 45 / 1.5 = 30 and 30 / 1.5 = 20.
        EXPECT_EQ(t.s.det.Z0, 31.0f);
        EXPECT_EQ(t.s.refl.OBS[0][0], 30.0f);
        EXPECT_EQ(t.s.refl.OBS[0][2], 20.0f);
        EXPECT_FLOAT_EQ(t.s.refl.SettingAngles[0][1], 3.0f / Ortel_Rad);  // NU0
        EXPECT_EQ(t.s.refl.SettingAngles[0][2], 0.0f);
        EXPECT_EQ(t.s.det.IPSD, 2);
    }
    {  // geometry 5, channels: millimetres from the centre
        Test_Job t;
        Read(t, {"x c2d-4c", "1 0 0 0 0 0 0 0 0 0", "0 0 500 2.0 4.0 100 8 3 2", "0 1", "0 0 0 0 0 0 0 0 0 0", Cell,
                 "1 0 0 90 5 10 5 0 0"});
        // Channel distance from the centre times the pixel width, counted from centre to spot:
        // cathode (8 - 5) * 4 = 12 and anode (100 - 90) * 2 = 20.
        EXPECT_EQ(t.s.refl.OBS[0][0], (8.0f - 5.0f) * 4.0f);
        EXPECT_EQ(t.s.refl.OBS[0][2], (100.0f - 90.0f) * 2.0f);
        EXPECT_EQ(t.s.det.IPSD, 3);
        EXPECT_EQ(t.s.det.IORD, 2);
    }
    {  // geometry 5 with 8 numbers: the default detector, IPSD = IORD = 1
        Test_Job t;
        Read(t, {"x c2d-4c", "1 0 0 1 0 0 0 0 0 0", "0 0 500 2.0 4.0 100 8 3", "0 1", "0 0 0 0 0 0 0 0 0 0", Cell,
                 "1 0 0 90 5 10 5 0 0"});
        EXPECT_EQ(t.s.det.IPSD, 1);
        EXPECT_EQ(t.s.det.IORD, 1);
        // The typed 2.0, 8 and 3 are all dropped with the incomplete record, not just the absent
        // ninth number.
        EXPECT_EQ(t.s.det.AnodePixelWidth, 2.54f);
        EXPECT_EQ(t.s.det.CathodeCentre, 7.5f);
    }
}

TEST(OrtelReadJob, SettingAnglesCarryOver) {
    // position mode 1 (geometry 5 with X, Z) and 0 (channels)
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Test_Job t;
        // The rows have 9, 5, 7 and 9 numbers, so each short row follows one that has set the
        // angles it may inherit.
        Read(t, {"x c2d-4c", "1 0 0 " + std::to_string(mode) + " 0 0 0 0 0 0", "0 0 500", "0 1",
                 "0 0 0 0 0 0 0 0 0 0", Cell, "1 0 0 1 2 10 5 20 30", "0 1 0 1 2", "0 0 1 1 2 11 6",
                 "1 1 0 1 2 12 7 21 31"});
        ASSERT_EQ(t.s.refl.ReflectionCount, 4);
        auto deg = [&](int r, int k) { return t.s.refl.SettingAngles[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] * Ortel_Rad; };
        auto om = [&](int r) { return t.s.refl.OBS[static_cast<std::size_t>(r)][1] * Ortel_Rad; };
        // 5 numbers: omega 0; the setting angles carried over (gamma0 always read with channels)
        EXPECT_NEAR(om(1), 0.0f, 1e-5);
        EXPECT_NEAR(deg(1, 0), mode == 1 ? 10.0f : 0.0f, 1e-4);
        EXPECT_NEAR(deg(1, 1), 20.0f, 1e-4);
        EXPECT_NEAR(deg(1, 2), 30.0f, 1e-4);
        // 7 numbers: gamma0 and omega read; chi0, phi0 0 with positions, kept with channels
        EXPECT_NEAR(deg(2, 0), 11.0f, 1e-4);
        EXPECT_NEAR(om(2), 6.0f, 1e-4);
        EXPECT_NEAR(deg(2, 1), mode == 1 ? 0.0f : 20.0f, 1e-4);
        EXPECT_NEAR(deg(2, 2), mode == 1 ? 0.0f : 30.0f, 1e-4);
        // A full row replaces the inherited 20 in both modes.
        EXPECT_NEAR(deg(3, 1), 21.0f, 1e-4);
    }
}

TEST(OrtelReadJob, ListEnds) {
    struct Case {
        std::string last;
        int32_t count;
    };
    // One more good row follows the tested one. A count of 2 therefore shows that reading stopped
    // there, and 4 that the row with five numbers was taken and the list went on.
    for (const Case& c : std::vector<Case>{{"0 0 0 1 1 1 1", 2}, {"1 1 1", 2}, {"", 2}, {"! comment", 2},
                                            {"1 1 1 5.7 2.8", 4}}) {
        SCOPED_TRACE(c.last);
        Test_Job t;
        Read(t, {"x p0d-4c", "1 0 0 0 0 0 0 0 0 0", "0 1", "0 0 0 0 0 0", Cell, "1 0 0 11.4783 5.7392 0 0",
                 "0 1 0 11.4783 5.7392 0 90", c.last, "0 0 1 11.4783 5.7392 90 0"});
        EXPECT_EQ(t.s.refl.ReflectionCount, c.count);
    }
}

TEST(OrtelReadJob, OptionRules) {
    Test_Job t;
    Read(t, {"x f2d-4c", "2.9 -0.5 0 0 0 0 0 0 0", "31 31 500 1 1", "0 1", "0 0 0 0 0 0 0 0 0 0", Cell,
             "1 0 0 31 31 10 5 0 0", "0 1 0 31 31 10 95 0 0"});
    const JobSettings& j = t.s.job;
    // Integer options are cut toward zero: 2.9 gives 2 and -0.5 gives 0.
    EXPECT_EQ(j.OutputLevel, 2);
    EXPECT_EQ(j.DiskOutput, 0);
    // An option typed as 0 takes its default: 43 here, then 3 degrees, 4 cycles and 0.005.
    EXPECT_EQ(j.ANMI, 43.0f);
    EXPECT_FLOAT_EQ(j.MaxDiscrepancy, 3.0f / Ortel_Rad);
    EXPECT_EQ(j.MaxCycles, 4);
    EXPECT_EQ(j.FiniteIncrement, 0.005f);
    // Position mode becomes 1 in this layout although the options from the third on are all 0.
    EXPECT_EQ(j.PositionMode, 1);
    EXPECT_EQ(t.s.ch.DetailStream, 1);
    Test_Job u;
    Read(u, {"x p0d-4c", "1 0 0 0 50 2 50 1 0.01 1", "0 1", "0 0 0 0 0 0", Cell, "1 0 0 11.4783 5.7392 0 0",
             "0 1 0 11.4783 5.7392 0 90"});
    Test_Job w;  // an end of file where the reflection source is expected stops the run
    w.Lines({"x p0d-4c", "1 0 0 0 50 2 50 1 0.01 1", "0 1", "0 0 0 0 0 0", Cell});
    int32_t reject = 0;
    EXPECT_THROW(Read_Job(w.s, reject), Ortel_Stop);
    EXPECT_EQ(w.Screen().back(), " !!! End of file reading job.dat !!!");
    // The job asks for 50 cycles and gets 20, the upper limit. The 50 for ANMI is kept.
    EXPECT_EQ(u.s.job.MaxCycles, 20);
    EXPECT_EQ(u.s.job.ANMI, 50.0f);
    EXPECT_EQ(u.s.ch.DetailStream, 7);
}

TEST(OrtelReadJob, IpsdStops) {
    for (const char* det : {"0 0 500 2.54 5 255.5 7.5 4 1", "0 0 500 2.54 5 255.5 7.5 1 0"}) {
        Test_Job t;
        // The job ends soon after the detector record. Getting the detector message, not the end
        // of file one, shows that the values are tested before reflections are asked for.
        t.Lines({"x c2d-4c", "1 0 0 0 0 0 0 0 0 0", det, "0 1"});
        int32_t reject = 0;
        EXPECT_THROW(Read_Job(t.s, reject), Ortel_Stop);
        // IORD is the last number of the record, so a final 0 marks the IORD case. The other
        // record fails through its IPSD of 4.
        std::string msg = std::string(det).back() == '0' ? " Invalid value of IORD entered" : " Invalid value of IPSD entered";
        EXPECT_EQ(t.Listing().back(), msg);
        EXPECT_EQ(t.Screen().back(), msg);
    }
}

}  // namespace
}  // namespace vtlo
