// Powder patterns written as CIF data blocks: the golden text of each kind of
// scattering variable with and without R factors, the instrument template's
// columns, the points in use, the uncertainties, wide values, block names of
// repeated calls, the units the file is written on, and writes that fail.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/io_formats/io_formats_testing.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

using Lines = std::vector<std::string>;

using test_support::Read_Lines;

// Opens in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file, so tests that care about the difference check existence
// separately.
std::string Text_Of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is in the file before the caller goes on to the writer.
void Put_Text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Day and month differ and several parts have one digit, so the golden head shows both the order
// and the zero padding: 2026, 3, 7 becomes 07/03/2026, and 9, 5, 4, 250 becomes 09:05:04.250.
vtlo::Date_Time_Value Fixed_Clock() { return {2026, 3, 7, 9, 5, 4, 250}; }

// Every test dates its blocks by the fixed clock and starts with no unit
// connected and the error state clear.
class LegacyPowderCif : public testing::Test {
protected:
    // The clock hook, the units and the error state are shared by the whole process, not held by
    // the fixture, so each test has to set them afresh.
    void SetUp() override {
        io_formats_testing::Set_Powder_CIF_Clock(Fixed_Clock);
        vtlo::Close_All_Units();
        Clear_Format_Error();
    }
    // Runs before the fixture's members are destroyed, so files still open on units in the test's
    // folder are closed before the folder object goes.
    void TearDown() override {
        io_formats_testing::Set_Powder_CIF_Clock(nullptr);
        vtlo::Close_All_Units();
    }
    // GoogleTest builds a new fixture for each test, so file names cannot clash between tests.
    // Loops inside one test do reuse names and must remove the file or use a fresh name
    // themselves.
    test_support::Temp_Dir dir{"vtlo_powder_cif_"};
};

// Five points, the second and third excluded; the fourth has a negative
// variance.
DIFFRACTION_PATTERN_TYPE Pattern(const std::string& scat_var, const std::string& kind = "neutrons_cw") {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, 5);
    p.Pattern_Kind = kind;
    p.Scattering_Variable = scat_var;
    // Serves two purposes in the expected text: the wavelength 2.500000 for "2theta", and the
    // divisor that turns X into a d-spacing for time of flight, as in 12.5 / 2.5 = 5.0.
    p.Conversion(1) = 2.5f;
    p.X_Min = 12.5f;
    p.X_Max = 50.0f;
    // The points are not evenly spaced (12.5 to 20 is 7.5), so the step in the file must come from
    // this field and not from the differences of X.
    p.Step = 9.375f;
    p.X.Data() = {12.5f, 20.0f, 25.125f, 37.75f, 50.0f};
    p.Y.Data() = {100.0f, 200.0f, 300.0f, 1234.5f, 50.0f};
    // Read as variances by the golden data: the root of 100 is 10, giving 100(10); the root of
    // 0.0144 is 0.12, giving 50.00(12); and the negative value of point 4 leaves 1234.50 with no
    // bracket.
    p.Sigma.Data() = {100.0f, 4.0f, 9.0f, -1.0f, 0.0144f};
    // Nonzero marks a point in use. Rows keep the original numbers 1, 4 and 5 while the count
    // written at the end is 3, so a mix-up of the two would show.
    p.Point_Status.Data() = {1, 0, 0, 1, 1};
    p.Ycalc.Data() = {98.5f, 190.0f, 310.0f, 1200.25f, 49.75f};
    p.Background.Data() = {10.25f, 11.0f, 12.0f, 13.5f, -2.125f};
    return p;
}

// In the order R, wR, expected wR, chi2, matching the item lines in R_Lines. The values are exact
// in binary, so four decimals print without rounding.
const std::array<float, 4> R_Factors{12.25f, 15.5f, 9.125f, 2.75f};

// Pads with blanks to the given width. Trailing blanks are part of the golden text, because lines
// are compared whole.
std::string W(const std::string& text, std::size_t width) { return vtlo::Fixed_Text(text, width); }

const std::size_t Template_First = 12, Template_Lines = 90;

// The block name is element 6 of this list. The test of repeated calls overwrites that element, so
// its place must stay fixed.
Lines Head(const std::string& block = "data_profile") {
    return {" ",
            "#===========================",
            "# Powder diffraction pattern ",
            "#===========================",
            "#  #   Date: 07/03/2026  Time: 09:05:04.250",
            " ",
            block,
            "_audit_creation_date  07/03/2026  ",
            "_audit_creation_method  \"Vantelo\"",
            " ",
            "_pd_block_id      ?"};
}

// These lines stand between the radiation items and Middle, and are expected just when R factors
// are passed. The numbers are those of R_Factors.
const Lines R_Lines{"     ",
                    "#  The following profile R-factors are NOT CORRECTED for background",
                    "#  The sum is extended to all non-excluded points.",
                    "#  These are the current CIF standard",
                    " ",
                    "_pd_proc_ls_prof_R_factor               12.2500",
                    "_pd_proc_ls_prof_wR_factor              15.5000",
                    "_pd_proc_ls_prof_wR_expected             9.1250",
                    "_pd_proc_ls_prof_chi2                    2.7500"};

// This part does not depend on the pattern. The widths are mixed on purpose: some lines are padded
// to 79 or 78 characters, others end in a few literal blanks, and each must match exactly.
const Lines Middle{"  ",
                   "_pd_proc_ls_background_function   ",
                   ";   Background function description  ",
                   W(";", 79),
                   std::string(79, ' '),
                   W("_exptl_absorpt_process_details", 79),
                   ";   Absorption/surface roughness correction description    ",
                   W(" No correction is applied ?.", 79),
                   W(";", 79),
                   std::string(79, ' '),
                   W("_pd_proc_ls_profile_function", 79),
                   W(";   Profile function description", 78),
                   W(";", 79),
                   W("_pd_proc_ls_peak_cutoff 0.00500", 79),
                   "_pd_calc_method  \"   Rietveld Refinement\" ",
                   std::string(79, ' '),
                   "#---- raw/calc data loop -----   "};

// The count comes with its own left padding, because the number is right-aligned in seven columns:
// "      3" for three points.
Lines Tail(const std::string& count) {
    return {"_pd_proc_number_of_points" + count,
            " ",
            " ",
            W("# The lines below test the character set of files sent by electronic mail", 78),
            W("# or other means; they are no part of the CIF data.", 78),
            W("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78),
            "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ "};
}

// What the choice of scattering variable changes in a block. The rest of the expected text is the
// same for all kinds.
struct Kind_Case {
    std::string scat_var;
    bool wavelength;       // the wavelength line
    bool range;            // the three 2theta range items
    std::string x_column;  // "" for none
    Lines data;            // the three data lines, without their blank padding
};

// Fields by column: point number in 1 to 6, x ending in 17, and the intensity from 22. The rows
// are written here without their trailing blanks; Expected pads them to 180.
const Lines Two_Theta_Data{"     1    12.5000    100(10)            98.5000           10.2500",
                           "     4    37.7500    1234.50          1200.2500           13.5000",
                           "     5    50.0000    50.00(12)            49.7500           -2.1250"};
// X divided by Conversion(1): 12.5 / 2.5 = 5.0, 37.75 / 2.5 = 15.1 and 50 / 2.5 = 20.
const Lines Tof_Data{"     1     5.0000    100(10)            98.5000           10.2500",
                     "     4    15.1000    1234.50          1200.2500           13.5000",
                     "     5    20.0000    50.00(12)            49.7500           -2.1250"};
// X times 1000 with three decimals, so 12.5 becomes 12500.000. This wider field ends in column 20
// rather than 17, and the intensity still starts in 22.
const Lines Energy_Data{"     1     12500.000 100(10)            98.5000           10.2500",
                        "     4     37750.000 1234.50          1200.2500           13.5000",
                        "     5     50000.000 50.00(12)            49.7500           -2.1250"};
// The x field is left blank rather than dropped, so the later values keep their columns. The loop
// header has no x name either, which leaves four names for four values.
const Lines No_X_Data{"     1               100(10)            98.5000           10.2500",
                      "     4               1234.50          1200.2500           13.5000",
                      "     5               50.00(12)            49.7500           -2.1250"};

// Case is ignored for the column and the range items, but the wavelength line is expected for
// lower-case "2theta" and not for "2THETA". The order matters: the test of repeated calls takes
// the tof case as Kinds[3].
const std::vector<Kind_Case> Kinds{
    {"2theta", true, true, "_pd_proc_2theta_corrected   ", Two_Theta_Data},
    {"2THETA", false, true, "_pd_proc_2theta_corrected   ", Two_Theta_Data},
    {"TOF", false, false, "_pd_proc_d_spacing ", Tof_Data},
    {"tof", false, false, "_pd_proc_d_spacing ", Tof_Data},
    {"energy", false, false, "_pd_proc_energy_incident  ", Energy_Data},
    {"Distance", false, false, "", No_X_Data},
    {"", false, false, "", No_X_Data},
};

// The whole block but the template, which is left out of both.
Lines Expected(const Kind_Case& c, bool rfactors) {
    Lines l = Head();
    l.push_back("     ");
    l.push_back("_diffrn_radiation_probe   neutrons_cw");
    if (c.wavelength) l.push_back("_diffrn_radiation_wavelength     2.500000");
    if (rfactors) l.insert(l.end(), R_Lines.begin(), R_Lines.end());
    l.insert(l.end(), Middle.begin(), Middle.end());
    if (c.range) {
        // These come from X_Min, X_Max and Step of Pattern, not from its X array.
        l.push_back("_pd_meas_2theta_range_min      12.500000");
        l.push_back("_pd_meas_2theta_range_max      50.000000");
        l.push_back("_pd_meas_2theta_range_inc       9.375000");
    }
    for (const char* s : {" ", "loop_", "_pd_proc_point_id"}) l.push_back(s);
    // The names of a CIF loop must match the values of its rows in number and order, so the x name
    // goes in between the point id and the intensities, or is left out with its value.
    if (!c.x_column.empty()) l.push_back(c.x_column);
    for (const char* s : {"_pd_proc_intensity_total", "_pd_calc_intensity_total", "_pd_proc_intensity_bkg_calc", " "})
        l.push_back(s);
    for (const std::string& d : c.data) l.push_back(W(d, 180));
    const Lines tail = Tail("      3");
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
}

// Works on its own copy, so the caller's list stays whole. A list too short to hold the template
// comes back unchanged, and the comparison of sizes then reports it instead of the erase running
// past the end.
Lines Without_Template(Lines l, std::size_t first = Template_First) {
    if (l.size() >= first - 1 + Template_Lines)
        l.erase(l.begin() + static_cast<long>(first - 1), l.begin() + static_cast<long>(first - 1 + Template_Lines));
    return l;
}

// Compares the common part even when the sizes differ, so a failure also shows where the texts
// part. When the template has been cut out, a reported line of 12 or more stands 90 lines further
// down in the file.
void Expect_Lines(const Lines& got, const Lines& expected, const std::string& what) {
    EXPECT_EQ(got.size(), expected.size()) << what;
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k)
        EXPECT_EQ(got[k], expected[k]) << what << ", line " << k + 1;
}

// How many lines of the file are the text.
int Block_Count(const Lines& l, const std::string& name) { return static_cast<int>(std::count(l.begin(), l.end(), name)); }

}  // namespace

TEST_F(LegacyPowderCif, GoldenTextOfEachScatteringVariable) {
    for (const Kind_Case& c : Kinds) {
        for (const bool rf : {false, true}) {
            const std::string path = dir.file("golden.cif");
            // The writer appends to a file that exists, so without this the second pass would find
            // data_profile taken and write data_profile_2. The units are closed at the end of each
            // pass, so the file removed here is not still open.
            std::filesystem::remove(path);
            if (rf) Write_CIF_Powder_Pattern(path, Pattern(c.scat_var), R_Factors);
            else Write_CIF_Powder_Pattern(path, Pattern(c.scat_var));
            EXPECT_FALSE(io_formats_error);
            Expect_Lines(Without_Template(Read_Lines(path)), Expected(c, rf),
                         "scat_var \"" + c.scat_var + "\"" + (rf ? " with R factors" : ""));
            vtlo::Close_All_Units();
        }
    }
}

// The template's lines, by the columns its items and notes stand in.
TEST_F(LegacyPowderCif, InstrumentTemplateColumns) {
    const std::string path = dir.file("template.cif");
    Write_CIF_Powder_Pattern(path, Pattern("2theta"));
    const Lines all = Read_Lines(path);
    // Stops the test before the slice and the index of the line after the template could run past
    // the end of a short file.
    ASSERT_GT(all.size(), Template_First + Template_Lines);
    const Lines t(all.begin() + Template_First - 1, all.begin() + Template_First - 1 + Template_Lines);
    // The width includes trailing blanks. It also means that a blank template line still has
    // characters, which the later tests of the first and second character rely on.
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_EQ(t[k].size(), 92u) << "template line " << k + 1;
    EXPECT_EQ(vtlo::Trim_Right(t[0]), "#" + std::string(78, '='));
    EXPECT_EQ(vtlo::Trim_Right(t[1]), "# 9. INSTRUMENT CHARACTERIZATION");
    EXPECT_EQ(all[Template_First - 1 + Template_Lines], "     ") << "the line after the template";

    // Data names in order, each with the form of its value: 'T' a text field
    // on the next lines (after the notes that continue the side comment),
    // 'V' "?" in column q, and a side comment from column c.
    struct Item {
        std::string name;
        char form;
        std::size_t q, c;  // 0: none
    };
    // Listed in file order: the loop below takes the next entry for each template line that starts
    // with an underscore, so a moved or missing name fails at the first line that differs.
    const std::vector<Item> items{
        {"_exptl_special_details", 'T', 0, 0},
        {"_pd_proc_info_excluded_regions", 'T', 0, 0},
        {"_pd_instr_location", 'T', 0, 0},
        {"_pd_calibration_special_details", 'T', 0, 43},
        {"_diffrn_ambient_temperature", 'V', 32, 0},
        {"_diffrn_source", 'V', 32, 0},
        {"_diffrn_source_target", 'V', 32, 0},
        {"_diffrn_source_type", 'V', 32, 0},
        {"_diffrn_measurement_device_type", 'V', 33, 0},  // a blank between name and value
        {"_diffrn_detector", 'V', 32, 0},
        {"_diffrn_detector_type", 'V', 32, 35},
        {"_pd_meas_scan_method", 'V', 32, 35},
        {"_pd_meas_special_details", 'T', 0, 0},
        {"_computing_data_collection", 'V', 35, 0},
        {"_computing_data_reduction", 'V', 35, 0},
        {"_pd_proc_info_data_reduction", 'V', 35, 0},
        {"_diffrn_radiation_monochromator", 'V', 35, 0},
        {"_pd_instr_dist_src/mono", 'V', 35, 0},
        {"_pd_instr_dist_mono/spec", 'V', 35, 0},
        {"_pd_instr_dist_src/spec", 'V', 35, 0},
        {"_pd_instr_dist_spec/anal", 'V', 35, 0},
        {"_pd_instr_dist_anal/detc", 'V', 35, 0},
        {"_pd_instr_dist_spec/detc", 'V', 35, 0},
        {"_pd_spec_size_axial", 'V', 35, 43},
        {"_pd_spec_size_equat", 'V', 35, 43},
        {"_pd_spec_size_thick", 'V', 35, 43},
        {"_pd_spec_mounting", 'T', 0, 43},
        {"_pd_spec_mount_mode", 'V', 35, 43},
        {"_pd_spec_shape", 'V', 35, 43},
    };
    // How many lines each side comment takes.
    const std::vector<std::pair<std::string, std::size_t>> note_lines{
        {"_pd_calibration_special_details", 2}, {"_pd_meas_scan_method", 3}, {"_pd_spec_size_axial", 2},
        {"_pd_spec_size_equat", 3},             {"_pd_spec_size_thick", 3},  {"_pd_spec_mounting", 3},
        {"_pd_spec_mount_mode", 2},             {"_pd_spec_shape", 2},       {"_diffrn_detector_type", 1}};
    std::size_t next = 0;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k][0] != '_') continue;
        // An extra name in the file would otherwise index past the end of the list.
        ASSERT_LT(next, items.size()) << t[k];
        const Item& it = items[next++];
        SCOPED_TRACE(it.name);
        // This compares a prefix only. For items with a value, the next check catches a longer
        // name: "_diffrn_detector_type" starts with "_diffrn_detector", but its next non-blank
        // character is at index 16 and not at 31.
        ASSERT_EQ(t[k].compare(0, it.name.size(), it.name), 0) << t[k];
        if (it.form == 'V') {
            EXPECT_EQ(t[k].find_first_not_of(' ', it.name.size()), it.q - 1);
            EXPECT_EQ(t[k][it.q - 1], '?');
        }
        // Lines taken by the name and its side comment together. It stays 1 when there is no side
        // comment, and gives the offset at which a text field starts.
        std::size_t lines = 1;
        if (it.c != 0) {
            EXPECT_EQ(t[k].find('#'), it.c - 1);
            // Nothing but blanks may stand between the value, or the name when a text field
            // follows, and the side comment. The search starts at index q, one past the "?",
            // because q counts columns from 1.
            EXPECT_EQ(t[k].find_first_not_of(' ', it.form == 'V' ? it.q : it.name.size()), it.c - 1);
            for (const auto& [name, n] : note_lines)
                if (name == it.name) lines = n;
            // Further lines of a side comment hold nothing before its column and repeat the "# "
            // there.
            for (std::size_t j = 1; j < lines; ++j) {
                EXPECT_EQ(t[k + j].find_first_not_of(' '), it.c - 1) << "note line " << j + 1;
                EXPECT_EQ(t[k + j].substr(it.c - 1, 2), "# ");
            }
        } else {
            EXPECT_EQ(t[k].find('#'), std::string::npos);
        }
        // A CIF text field opens and closes with a semicolon in column 1. For "_pd_spec_mounting"
        // the note takes 3 lines, so the field opens at k + 3 and closes at k + 4.
        if (it.form == 'T') {
            const std::string first = it.name == "_pd_meas_special_details" ? ";  ?" : "; ?";
            EXPECT_EQ(vtlo::Trim_Right(t[k + lines]), first);
            EXPECT_EQ(vtlo::Trim_Right(t[k + lines + 1]), ";");
        }
    }
    // The loop can end early without a failure if the file has too few names; this catches that.
    EXPECT_EQ(next, items.size());
    // Everything else: blank lines, comments from column 1 and the section
    // title of the specimen.
    std::size_t in_text = 0;
    for (const std::string& l : t) {
        if (l[0] == ';') ++in_text;
        EXPECT_TRUE(l[0] == '_' || l[0] == ';' || l[0] == '#' || l[0] == ' ') << l;
        if (l[0] == '#') {
            EXPECT_TRUE(l[1] == ' ' || l[1] == '=') << l;
        }
    }
    // Opening and closing semicolons come in pairs, so an odd count means a text field left open,
    // which would swallow the items after it.
    EXPECT_EQ(in_text % 2, 0u);
    EXPECT_EQ(std::count(t.begin(), t.end(), W("# 10. Specimen size and mounting information", 92)), 1);
}

// Columns of a data line: a value text of 9 characters in 21 to 29, column 30
// blank, the calculated intensity in 31 to 48 and the background in 49 to 66.
TEST_F(LegacyPowderCif, DataLineColumns) {
    DIFFRACTION_PATTERN_TYPE p = Pattern("2theta");
    // The fixture's 50.00(12) would start in column 22 and fill column 30, the one to be found
    // blank. With 5.0 the text is 5.00(12) and ends in 29.
    p.Y(5) = 5.0f;
    const std::string path = dir.file("columns.cif");
    Write_CIF_Powder_Pattern(path, p);
    const Lines l = Read_Lines(path);
    // A search backwards from position 0 is a test for "starts with". The number is right-aligned
    // in six columns, hence the five blanks.
    const auto line = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("     5", 0) == 0; });
    ASSERT_NE(line, l.end());
    EXPECT_EQ(line->size(), 180u);
    EXPECT_EQ(line->substr(20, 10), " 5.00(12) ");
    EXPECT_EQ(line->substr(30, 18), "           49.7500");
    EXPECT_EQ(line->substr(48, 18), "           -2.1250");
    EXPECT_TRUE(vtlo::Is_Blank(line->substr(66)));
}

// The uncertainty: the root of a variance, a deviation as held, and the value
// alone for a negative or non-finite one.
TEST_F(LegacyPowderCif, UncertaintyOfEachPoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool variance;
        float sigma;
        std::string text;  // columns 21 on, to the blank after it
    };
    // Point 4 holds 1234.5. A variance of 2.25 has the root 1.5, giving 1234.5(15); as a
    // deviation, 2.25 rounds to 2 and the value to 1235, giving 1235(2); 0.0625 gives 1234.50(6).
    // Zero gives no bracket, like the negative and non-finite cases.
    const std::vector<Case> cases{
        {true, 2.25f, " 1234.5(15)"}, {false, 2.25f, " 1235(2)"}, {false, 0.0625f, " 1234.50(6)"}, {true, -4.0f, " 1234.50"},
        {false, -1.5f, " 1234.50"},   {true, nan, " 1234.50"},       {true, inf, " 1234.50"},
        {false, 0.0f, " 1234.50"},
    };
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Pattern("2theta");
        p.Sigma_Is_Variance = c.variance;
        p.Sigma(4) = c.sigma;
        const std::string path = dir.file("sigma.cif");
        std::filesystem::remove(path);
        // The fixture clears the format error but not this one, and it is checked after the write,
        // so a flag left by earlier code would fail the case wrongly.
        Legacy_Clear_String_Error();
        Write_CIF_Powder_Pattern(path, p);
        const Lines l = Read_Lines(path);
        const auto line =
            std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("     4", 0) == 0; });
        ASSERT_NE(line, l.end());
        // One character more than the text is compared, so "1234.50" must be followed by a blank
        // and cannot pass with a bracket after it.
        EXPECT_EQ(line->substr(20, c.text.size() + 1), c.text + " ") << c.sigma << (c.variance ? " variance" : "");
        EXPECT_FALSE(Legacy_Text_Error) << "no negative uncertainty reaches the value text";
        vtlo::Close_All_Units();
    }
}

// Patterns without points in use (no loop: a loop holds at least one row),
// or with arrays shorter than the count.
TEST_F(LegacyPowderCif, NoPointsAndShortArrays) {
    // Has no arrays filled and no range set, which is why its range items are looked up below as
    // 0.000000.
    DIFFRACTION_PATTERN_TYPE empty;
    empty.Scattering_Variable = "2theta";
    DIFFRACTION_PATTERN_TYPE none_active = Pattern("2theta");
    none_active.Point_Status.Data() = {0, 0, 0, 0, 0};
    DIFFRACTION_PATTERN_TYPE short_arrays = Pattern("2theta");
    // Point 5 is in use but has no calculated value, so its row is left out and two rows remain, 1
    // and 4. The count in the file must follow the rows written.
    short_arrays.Ycalc.Data().resize(4);
    DIFFRACTION_PATTERN_TYPE over_count = Pattern("2theta");
    // The arrays still hold five values, so the writer has to stop at their end and give the usual
    // three rows.
    over_count.Npoints = 1000;
    DIFFRACTION_PATTERN_TYPE negative = Pattern("2theta");
    // A negative count must behave as zero points and not wrap round to a huge one.
    negative.Npoints = -3;
    const std::vector<std::pair<const DIFFRACTION_PATTERN_TYPE*, Lines>> cases{
        {&empty, {}},
        {&none_active, {}},
        {&short_arrays, {W(Two_Theta_Data[0], 180), W(Two_Theta_Data[1], 180)}},
        {&over_count, {W(Two_Theta_Data[0], 180), W(Two_Theta_Data[1], 180), W(Two_Theta_Data[2], 180)}},
        {&negative, {}},
    };
    int n = 0;
    for (const auto& [p, data] : cases) {
        const std::string path = dir.file("points" + std::to_string(n++) + ".cif");
        Write_CIF_Powder_Pattern(path, *p);
        EXPECT_FALSE(io_formats_error);
        const Lines l = Read_Lines(path);
        // After the range items: the loop, or two blank lines when it has no row.
        const auto loop = std::find(l.begin(), l.end(), "_pd_meas_2theta_range_inc       9.375000");
        const std::string count = std::to_string(data.size());
        // One blank line comes before the loop header and one after it. With no rows the header
        // drops out and the two blanks stand together, followed by a count of 0.
        Lines expected{" "};
        if (!data.empty()) {
            expected.insert(expected.end(), {"loop_", "_pd_proc_point_id", "_pd_proc_2theta_corrected   ",
                                             "_pd_proc_intensity_total", "_pd_calc_intensity_total",
                                             "_pd_proc_intensity_bkg_calc"});
        }
        expected.push_back(" ");
        expected.insert(expected.end(), data.begin(), data.end());
        expected.push_back("_pd_proc_number_of_points" + std::string(7 - count.size(), ' ') + count);
        if (p == &empty) {
            // The expected lines must start directly after the range item, so the two positions
            // are compared rather than just searching for the lines somewhere in the file.
            EXPECT_EQ(std::find(l.begin(), l.end(), "_pd_meas_2theta_range_inc       0.000000") + 1,
                      std::search(l.begin(), l.end(), expected.begin(), expected.end()));
        } else {
            ASSERT_NE(loop, l.end());
            EXPECT_EQ(Lines(loop + 1, std::min(l.end(), loop + 1 + static_cast<long>(expected.size()))), expected)
                << "case " << n;
        }
        // The closing lines must follow whatever the number of rows.
        EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    }
}

// Values too wide for their fields, and a d-spacing with no divisor: no
// asterisks, and every value of a row stays a word of its own.
TEST_F(LegacyPowderCif, WideValuesStayWordsOfTheirOwn) {
    DIFFRACTION_PATTERN_TYPE p = Pattern("energy");
    p.X(1) = 2500.0f;  // 2500000.000 fills F11.3
    p.Y(1) = -5.5f;
    p.Sigma(1) = 0.25f;
    // With four decimals 3.0e13 takes 19 characters and -4.0e13 takes 20, both more than the 18
    // columns of their fields.
    p.Ycalc(1) = 3.0e13f;
    p.Background(1) = -4.0e13f;
    const std::string path = dir.file("wide.cif");
    Write_CIF_Powder_Pattern(path, p);
    const Lines l = Read_Lines(path);
    const auto line = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("     1", 0) == 0; });
    ASSERT_NE(line, l.end());
    EXPECT_EQ(line->find('*'), std::string::npos) << *line;
    std::vector<std::string> words;
    // Splits the row at blanks. Fields that ran together would give fewer than the five words
    // expected: point, energy, intensity, calculated and background.
    for (std::size_t i = 0; (i = line->find_first_not_of(' ', i)) != std::string::npos;) {
        const std::size_t e = line->find(' ', i);
        words.push_back(line->substr(i, e - i));
        i = e;
    }
    ASSERT_EQ(words.size(), 5u) << *line;
    EXPECT_EQ(std::stod(words[1]), 2500000.0);
    EXPECT_EQ(words[2], "-5.5(5)");
    // The tolerance is relative, since the values are held in single precision and a wide value
    // may be written with fewer digits.
    EXPECT_NEAR(std::stod(words[3]), 3.0e13, 3.0e13 * 1e-6);
    EXPECT_NEAR(std::stod(words[4]), -4.0e13, 4.0e13 * 1e-6);
    // 2500000.000 would need all of columns 10 to 20. One decimal is given up, so column 10 stays
    // blank and the minus sign of the intensity stands in 22.
    EXPECT_EQ(line->substr(9, 13), " 2500000.00 -") << "the value text one column later";
    // The energy fits again while the other wide values stay, which shows that the start of the
    // row goes back to its normal columns.
    p.X(1) = 12.5f;
    vtlo::Close_All_Units();
    std::filesystem::remove(path);
    Write_CIF_Powder_Pattern(path, p);
    const Lines again = Read_Lines(path);
    const auto row1 = std::find_if(again.begin(), again.end(), [](const std::string& s) { return s.rfind("     1", 0) == 0; });
    ASSERT_NE(row1, again.end());
    EXPECT_EQ(row1->substr(0, 29), "     1     12500.000 -5.5(5) ");

    vtlo::Close_All_Units();
    DIFFRACTION_PATTERN_TYPE tof = Pattern("tof");
    // The divisor for the d-spacing is zero, so no number can be given. CIF's mark for an unknown
    // value, "?", is expected at the right end of the x field, in column 17.
    tof.Conversion(1) = 0.0f;
    const std::string tof_path = dir.file("tof0.cif");
    Write_CIF_Powder_Pattern(tof_path, tof);
    const Lines t = Read_Lines(tof_path);
    const auto row = std::find_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("     1", 0) == 0; });
    ASSERT_NE(row, t.end());
    EXPECT_EQ(row->substr(9, 8), "       ?");
}

// The probe as one CIF value.
TEST_F(LegacyPowderCif, ProbeValue) {
    // Blanks, a leading underscore and a reserved word such as loop_ need quotes. A quote ends a
    // CIF string only when a blank follows, so "it's a b" can use single quotes and "it' s" needs
    // double ones. The last case has both kinds followed by a blank, so neither will do and its
    // blanks become underscores.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"xrays_cw", "xrays_cw"},          {"", "?"},
        {"neutrons tof", "'neutrons tof'"}, {"loop_x", "'loop_x'"},
        {"_n", "'_n'"},                    {"it's a b", "'it's a b'"}, {"it' s", "\"it' s\""},
        {"a' \"b\" c", "'a'_\"b\"_c'"},
    };
    for (const auto& [kind, value] : cases) {
        const std::string path = dir.file("probe.cif");
        std::filesystem::remove(path);
        Write_CIF_Powder_Pattern(path, Pattern("2theta", kind));
        const Lines l = Read_Lines(path);
        EXPECT_EQ(std::count(l.begin(), l.end(), "_diffrn_radiation_probe   " + value), 1) << kind;
        vtlo::Close_All_Units();
    }
}

// A new file on unit 61, left open; the next calls append whole blocks on the
// same unit, named after the blocks the file holds.
TEST_F(LegacyPowderCif, RepeatedCallsAppendBlocksOfNewNames) {
    const std::string path = dir.file("two.cif");
    Write_CIF_Powder_Pattern(path, Pattern("2theta"), R_Factors);
    EXPECT_EQ(vtlo::Unit_Of_File(path), 61);
    const Lines first = Read_Lines(path);  // readable while open: the unit is flushed
    Write_CIF_Powder_Pattern(path, Pattern("tof"));
    EXPECT_EQ(vtlo::Unit_Of_File(path), 61);
    Write_CIF_Powder_Pattern(path, Pattern("2theta"));
    EXPECT_FALSE(io_formats_error);
    const Lines all = Read_Lines(path);
    ASSERT_GT(all.size(), first.size());
    // Appending must leave the first block as it was, line by line.
    EXPECT_EQ(Lines(all.begin(), all.begin() + static_cast<long>(first.size())), first);
    EXPECT_EQ(Block_Count(all, "data_profile"), 1);
    EXPECT_EQ(Block_Count(all, "data_profile_2"), 1);
    EXPECT_EQ(Block_Count(all, "data_profile_3"), 1);
    // The second block is the tof block whole, under its own name.
    const Lines second(all.begin() + static_cast<long>(first.size()), all.end());
    Kind_Case tof = Kinds[3];
    Lines expected = Expected(tof, false);
    // Element 6 is the block name line of Head, the one line in which this block differs from a
    // first tof block.
    expected[6] = "data_profile_2";
    // The rest of the file also holds the third block, so the slice is cut to the expected lines
    // plus the 90 of the template.
    const Lines second_block(second.begin(), second.begin() + static_cast<long>(expected.size() + Template_Lines));
    Expect_Lines(Without_Template(second_block), expected, "second block");
}

// An existing file that no unit holds: appended on the first free unit; the
// names of the blocks it holds, case ignored and text fields skipped, decide
// the new block's name.
TEST_F(LegacyPowderCif, ExistingFileKeepsItsContent) {
    struct Case {
        std::string content;
        std::string block;
    };
    // In the third case the upper-case name and the indented one both count, so the next free name
    // ends in _3. In the fourth the name stands inside a text field and does not count. The last
    // two show that a numbered name or a longer one leaves data_profile free.
    const std::vector<Case> cases{
        {"data_phase\n_cell_length_a 5.0\n", "data_profile"},
        {"", "data_profile"},
        {"DATA_Profile\n_a 1\n  data_profile_2\n_b 2\n", "data_profile_3"},
        {"data_x\n_t\n;\ndata_profile here\n;\n", "data_profile"},
        {"data_profile_2\n_a 1\n", "data_profile"},
        {"data_profiles\n_a 1\n", "data_profile"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("old.cif");
        Put_Text(path, c.content);
        // Unit 7 is taken by another file, so the CIF file has to land on 8.
        ASSERT_TRUE(vtlo::Open_Unit(7, dir.file("other.txt"), vtlo::Unit_Action::Overwrite).ok());
        Write_CIF_Powder_Pattern(path, Pattern("2theta"));
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(vtlo::Unit_Of_File(path), 8) << "the first free unit";
        const std::string text = Text_Of(path);
        EXPECT_EQ(text.substr(0, c.content.size()), c.content);
        const Lines l = Read_Lines(path);
        EXPECT_EQ(Block_Count(l, c.block), 1) << c.content;
        // Frees unit 7 and the CIF file, both of which the next case opens again.
        vtlo::Close_All_Units();
    }
}

// A file held open for reading is closed and reopened on its unit.
TEST_F(LegacyPowderCif, FileHeldOnAUnitIsReopenedThere) {
    const std::string path = dir.file("held.cif");
    Put_Text(path, "data_held\n_a 1\n");
    ASSERT_TRUE(vtlo::Open_Unit(123, path, vtlo::Unit_Action::Read).ok());
    Write_CIF_Powder_Pattern(path, Pattern("2theta"));
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(vtlo::Unit_Of_File(path), 123);
    // 15 is the length of the original text, so this checks that reopening for writing did not cut
    // the file.
    EXPECT_EQ(Text_Of(path).substr(0, 15), "data_held\n_a 1\n");
    EXPECT_EQ(Block_Count(Read_Lines(path), "data_profile"), 1);
}

// Files that cannot be opened: the error, nothing made, nothing changed; an
// earlier error stays set after a good write.
TEST_F(LegacyPowderCif, FilesThatCannotBeOpened) {
    const std::string missing = dir.file("no/such/folder/p.cif");
    Write_CIF_Powder_Pattern(missing, Pattern("2theta"));
    EXPECT_TRUE(io_formats_error);
    // The expected message goes through the same length limit as the held one, because a long
    // temporary path may not fit in it.
    EXPECT_EQ(vtlo::Trim_Right(io_formats_message.View()),
              Held_Trimmed("Error writing the file: " + missing,
                           IO_Formats_Message_Len));
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Without this the flag from the first failure would make the next check pass whatever the
    // writer did.
    Clear_Format_Error();
    const std::string folder = dir.file("a_folder");
    std::filesystem::create_directory(folder);
    // A file inside shows whether the failed write touched the folder's content.
    Put_Text(folder + "/inside.txt", "kept");
    Write_CIF_Powder_Pattern(folder, Pattern("2theta"));
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(vtlo::Trim_Right(io_formats_message.View()),
              Held_Trimmed("Error writing the file: " + folder,
                           IO_Formats_Message_Len));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Text_Of(folder + "/inside.txt"), "kept");

    // Follows the folder failure without a clear, so the flag found afterwards is the earlier one.
    Write_CIF_Powder_Pattern(dir.file("fine.cif"), Pattern("2theta"));
    EXPECT_TRUE(io_formats_error) << "the state is not cleared on entry";
}

// Writes that fail part-way (the file-size limit of the process lets only a
// few bytes through): the file is cut back to what it held, or removed when
// the call made it, and the unit is closed.
TEST_F(LegacyPowderCif, FailedWriteLeavesTheFileAsItWas) {
    const std::string old_path = dir.file("limited.cif");
    const std::string old_text = "data_phase\n_cell_length_a 5.0\n";
    Put_Text(old_path, old_text);
    const std::string new_path = dir.file("limited_new.cif");

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file-size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write returns an error instead, which is the failure wanted here.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The old file
    // holds 30 bytes, so some of the new block gets through before the write fails.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Write_CIF_Powder_Pattern(old_path, Pattern("2theta"));
    // The limit holds for every file the process writes, so results go into locals and the checks
    // wait until the limit and the signal handler are back.
    const bool old_failed = io_formats_error;
    Clear_Format_Error();
    Write_CIF_Powder_Pattern(new_path, Pattern("2theta"));
    const bool new_failed = io_formats_error;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(old_failed);
    EXPECT_TRUE(new_failed);
    EXPECT_EQ(vtlo::Trim_Right(io_formats_message.View()),
              Held_Trimmed("Error writing the file: " + new_path,
                           IO_Formats_Message_Len));
    EXPECT_EQ(Text_Of(old_path), old_text);
    // -1 means that no unit holds the file.
    EXPECT_EQ(vtlo::Unit_Of_File(old_path), -1);
    EXPECT_FALSE(std::filesystem::exists(new_path));
    EXPECT_FALSE(vtlo::Unit_Connected(61));

    // A file that was open on a unit before the failing call is cut back too.
    Clear_Format_Error();
    // With the limit restored this write succeeds and leaves the file open on its unit, the
    // starting point for the second failure.
    Write_CIF_Powder_Pattern(new_path, Pattern("2theta"));
    ASSERT_FALSE(io_formats_error);
    const std::string one_block = Text_Of(new_path);
    // Room for the block already there and 100 bytes more, so the second block starts but cannot
    // be finished.
    small.rlim_cur = static_cast<rlim_t>(one_block.size() + 100);
    // The earlier handler was put back after the first part, so the signal has to be ignored again
    // before the limit drops.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Write_CIF_Powder_Pattern(new_path, Pattern("2theta"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(io_formats_error);
    // The cut goes back to the length before the failing call, not to an empty file, even though
    // the first block was written through the same unit.
    EXPECT_EQ(Text_Of(new_path), one_block);
    EXPECT_FALSE(vtlo::Unit_Connected(61));
}
