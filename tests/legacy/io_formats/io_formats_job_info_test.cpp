// Job information of job files: keywords, defaults, patterns and phases.
// The numbers of the pattern ranges are checked against numpy in
// tests/python/legacy/io_formats/test_legacy_job_files.py.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

vtlo::Fixed_String_Array Lines(std::initializer_list<std::string> l, std::size_t width = 140) {
    vtlo::Fixed_String_Array a(l.size(), width);
    std::size_t i = 1;
    for (const std::string& s : l) a(i++) = s;
    return a;
}

JOB_INFO_TYPE Read(const vtlo::Fixed_String_Array& a) {
    JOB_INFO_TYPE j;
    Read_Job_Description(a, 1, static_cast<int32_t>(a.Size()), j);
    return j;
}

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

void Expect_Default_Pattern(const JOB_INFO_TYPE& j, int32_t i) {
    EXPECT_EQ(T(j.pattern_kind(i)), "XRAY_2THE");
    EXPECT_EQ(j.wavelength(i).low, 1.5405f);
    EXPECT_EQ(j.wavelength(i).high, 1.5405f);
    EXPECT_EQ(j.ratio(i), 0.0f);
    EXPECT_EQ(j.range_two_theta(i).low, 0.0f);
    EXPECT_EQ(j.range_two_theta(i).high, 120.0f);
    EXPECT_EQ(j.range_sinthl(i).low, 0.0f);
    EXPECT_NEAR(j.range_sinthl(i).high, 0.5621716f, 2e-7f);
    EXPECT_EQ(j.range_q(i).low, 0.0f);
    EXPECT_NEAR(j.range_q(i).high, 7.064457f, 1e-6f);
    EXPECT_NEAR(j.range_d(i).low, 0.8894081f, 2e-7f);
    EXPECT_EQ(j.range_d(i).high, std::numeric_limits<float>::infinity());
}

}  // namespace

TEST(LegacyJobInfo, RangeWithoutKeywordsGivesTheDefaultRecord) {
    const auto a = Lines({"cell 5 5 5 90 90 90", "spgr P m -3 m", "atom Fe1 Fe 0 0 0"});
    // the whole range, an empty range and a range beyond the lines give the same
    for (auto [first, last] : {std::pair{1, 3}, std::pair{3, 2}, std::pair{4, 9}}) {
        SCOPED_TRACE(first);
        JOB_INFO_TYPE j;
        j.num_commands = 7;
        j.command_line.Allocate(7);
        Read_Job_Description(a, first, last, j);
        EXPECT_EQ(j.title.Str(), std::string(" General Job: Vantelo") + std::string(99, ' '));
        EXPECT_EQ(j.num_phases, 1);
        ASSERT_EQ(j.phase_name.Size(), 1);
        EXPECT_EQ(j.phase_name(1).Str(), j.title.Str() + std::string(8, ' '));
        EXPECT_EQ(j.num_patterns, 1);
        ASSERT_EQ(j.range_d.Size(), 1);
        Expect_Default_Pattern(j, 1);
        EXPECT_EQ(j.num_commands, 0);
        EXPECT_FALSE(j.command_line.Allocated());
        for (float v : {j.par_u, j.par_v, j.par_w, j.par_x, j.par_y, j.step, j.background}) EXPECT_EQ(v, 0.0f);
    }
}

TEST(LegacyJobInfo, ProfileValuesAndTheirDefaults) {
    struct Case {
        const char* line;
        std::array<float, 7> want;  // u v w x y step background
    };
    const std::array<float, 5> uvw_default{0.02f, -0.02f, 0.12f, 0.0015f, 0.0465f};
    const Case cases[] = {
        {"UVWXY 0.1 -0.2 0.3 0.004 0.05", {0.1f, -0.2f, 0.3f, 0.004f, 0.05f, 0, 0}},
        {"  uvwxy 0.1,-0.2,0.3,0.004,0.05", {0.1f, -0.2f, 0.3f, 0.004f, 0.05f, 0, 0}},
        {"UVWXY 0.1 0.2", {uvw_default[0], uvw_default[1], uvw_default[2], uvw_default[3], uvw_default[4], 0, 0}},
        {"UVWXY 0.1 0.2 x 0.4 0.5", {uvw_default[0], uvw_default[1], uvw_default[2], uvw_default[3], uvw_default[4], 0, 0}},
        {"STEP 0.025", {0, 0, 0, 0, 0, 0.025f, 0}},
        {"STEP", {0, 0, 0, 0, 0, 0.05f, 0}},
        {"step abc", {0, 0, 0, 0, 0, 0.05f, 0}},
        {"BACKGD 150.5", {0, 0, 0, 0, 0, 0, 150.5f}},
        {"BACKGD", {0, 0, 0, 0, 0, 0, 20.0f}},
        {"BACKGDX 150.5", {0, 0, 0, 0, 0, 0, 0}},
        {"BACKGD_1 150.5", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const JOB_INFO_TYPE j = Read(Lines({c.line}));
        const std::array<float, 7> got{j.par_u, j.par_v, j.par_w, j.par_x, j.par_y, j.step, j.background};
        EXPECT_EQ(got, c.want);
    }
}

TEST(LegacyJobInfo, TitlePhasesAndCommands) {
    const auto a = Lines({"Title  a small test", "  phase_1  Iron oxide", "CMDL   -fst  run", "cell 5 5 5 90 90 90",
                          "TITLE second title", "Phase_2 Hematite (low T)", "cmdl x"});
    const JOB_INFO_TYPE j = Read(a);
    // the title in upper case, the later one replacing the first
    EXPECT_EQ(T(j.title), "SECOND TITLE");
    ASSERT_EQ(j.num_phases, 2);
    // names and commands from column 8 of the adjusted line, their own case, leading blanks kept
    EXPECT_EQ(T(j.phase_name(1)), "  Iron oxide");
    EXPECT_EQ(T(j.phase_name(2)), " Hematite (low T)");
    ASSERT_EQ(j.num_commands, 2);
    EXPECT_EQ(T(j.command_line(1)), "-fst  run");
    EXPECT_EQ(T(j.command_line(2)), "");
    // a name longer than the 120 columns of a line keeps its whole text up to its field's width
    const std::string long_name(150, 'n');
    const JOB_INFO_TYPE k = Read(Lines({"PHASE_ " + long_name}, 200));
    EXPECT_EQ(k.phase_name(1).Str(), std::string(128, 'n'));
}

TEST(LegacyJobInfo, PatternKindsAndDefaults) {
    // kind line, the ranges of interest
    {
        const JOB_INFO_TYPE j = Read(Lines({"PATT_1 XRAY_2THE"}));
        Expect_Default_Pattern(j, 1);
    }
    {
        const JOB_INFO_TYPE j = Read(Lines({"patt_1 neut_2the 1.2 0 0.5 20 10"}));
        // no second wavelength: the first twice and no ratio; a max not above the min becomes 120
        EXPECT_EQ(T(j.pattern_kind(1)), "NEUT_2THE");
        EXPECT_EQ(j.wavelength(1).low, 1.2f);
        EXPECT_EQ(j.wavelength(1).high, 1.2f);
        EXPECT_EQ(j.ratio(1), 0.0f);
        EXPECT_EQ(j.range_two_theta(1).low, 20.0f);
        EXPECT_EQ(j.range_two_theta(1).high, 120.0f);
    }
    {
        const JOB_INFO_TYPE j = Read(Lines({"PATT_1 XRAY_ENER"}));
        EXPECT_EQ(j.conv_const_1(1), 12.4f);
        EXPECT_EQ(j.conv_const_2(1), 0.0f);
        EXPECT_EQ(j.range_energy(1).low, 0.0f);
        EXPECT_EQ(j.range_energy(1).high, 0.0f);
        EXPECT_FLOAT_EQ(j.range_d(1).low, 6.2f);
        EXPECT_FLOAT_EQ(j.range_d(1).high, 1240.0f);
        EXPECT_NEAR(j.range_sinthl(1).low, 0.000403226f, 1e-9f);
        EXPECT_NEAR(j.range_sinthl(1).high, 0.0806452f, 1e-7f);
    }
    {
        const JOB_INFO_TYPE j = Read(Lines({"PATT_1 NEUT_TOF 5000 0 -3000 -4000"}));
        EXPECT_EQ(T(j.pattern_kind(1)), "NEUT_TOF");
        EXPECT_EQ(j.range_tof(1).low, -3000.0f);
        EXPECT_EQ(j.range_tof(1).high, 6000.0f);  // twice the absolute minimum
    }
    {
        // an unknown kind is stored, every range stays at zero
        const JOB_INFO_TYPE j = Read(Lines({"PATT_1 ELEC_2THE 1 2 3 4 5"}));
        EXPECT_EQ(T(j.pattern_kind(1)), "ELEC_2THE");
        for (const auto* r : {&j.range_sinthl, &j.range_q, &j.range_d, &j.range_two_theta, &j.wavelength}) {
            EXPECT_EQ((*r)(1).low, 0.0f);
            EXPECT_EQ((*r)(1).high, 0.0f);
        }
    }
}

TEST(LegacyJobInfo, TwoPatternsFillEveryArray) {
    const JOB_INFO_TYPE j = Read(Lines({"PATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 150", "PATT_2 NEUT_TOF 5000 2 1000 9000"}));
    ASSERT_EQ(j.num_patterns, 2);
    for (int32_t n : {j.pattern_kind.Size(), j.range_sinthl.Size(), j.range_q.Size(), j.range_d.Size(),
                      j.range_two_theta.Size(), j.range_energy.Size(), j.range_tof.Size(), j.wavelength.Size(),
                      j.ratio.Size(), j.conv_const_1.Size(), j.conv_const_2.Size()})
        EXPECT_EQ(n, 2);
    EXPECT_EQ(j.ratio(1), 0.5f);
    EXPECT_EQ(j.conv_const_1(2), 5000.0f);
    EXPECT_EQ(j.conv_const_2(2), 2.0f);
}

TEST(LegacyJobInfo, RejectedPatternLineEndsThePatternsOnly) {
    // the second pattern line holds a word that is no number
    const auto a = Lines({"PHASE_ first", "PATT_1 NEUT_2THE 2.4 0 0 5 150", "CMDL   go", "PATT_2 XRAY_2THE 1.54 abc",
                          "PATT_3 XRAY_2THE 1.54", "PHASE_ second"});
    JOB_INFO_TYPE j;
    Read_Job_Description(a, 1, 6, j);
    ASSERT_EQ(j.num_patterns, 3);
    EXPECT_EQ(T(j.pattern_kind(1)), "NEUT_2THE");
    EXPECT_EQ(j.wavelength(1).low, 2.4f);
    for (int32_t i : {2, 3}) {
        EXPECT_EQ(T(j.pattern_kind(i)), "");
        EXPECT_EQ(j.wavelength(i).low, 0.0f);
        EXPECT_EQ(j.range_d(i).high, 0.0f);
    }
    EXPECT_NE(Legacy_FindFMT_Code, 0);
    // the counter: the first line plus the place of the line among the pattern lines
    ASSERT_EQ(Legacy_Message_Buffer.nlines, 4);
    EXPECT_EQ(Legacy_Message_Buffer.line(4).Trimmed(), " => Please check your input file at line:      3 !");
    // the names and commands are still filled
    ASSERT_EQ(j.num_phases, 2);
    EXPECT_EQ(T(j.phase_name(1)), "first");
    EXPECT_EQ(T(j.phase_name(2)), "second");
    EXPECT_EQ(T(j.command_line(1)), "go");
}
