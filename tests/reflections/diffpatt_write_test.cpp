// Pattern writers: XYDATA, INSTRM5 and free-format files, the range and
// exclusion rules, the mode words and the failures of opening and writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_diffpatt.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using test_support::Held;
using test_support::Held_Trimmed;
using test_support::Temp_Dir;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines_Of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A pattern of n points at x = 10, 10.5, ..., y = 100 * i, sigma = 4 * i.
template <class P>
P Make(int n) {
    P p;
    Allocate_Pattern(p, n);
    for (int i = 1; i <= n; ++i) {
        p.x[std::size_t(i - 1)] = 10.0f + 0.5f * float(i - 1);
        p.y[std::size_t(i - 1)] = 100.0f * float(i);
        p.sigma[std::size_t(i - 1)] = 4.0f * float(i);
    }
    p.title = "Integration of scan 012345";
    p.radiation = "neutron";
    p.scat_var = "2theta";
    return p;
}

}  // namespace

TEST(PatternWriters, XYDataOfAnExtendedPattern) {
    Temp_Dir dir("diffpatt_write_");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
    p.sample_temp = 1.5f;
    p.setpoint_temp = 2.0f;
    p.sigma[0] = 1.0f;
    const std::string f = dir.file("a.xys");
    Write_Pattern(f + "  ", p, "xys");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    const std::vector<std::string> expected = {
        "XYDATA",
        "TITLE Integration of scan 012345",
        "COND: neutron-2theta",
        "TEMP     1.500     2.000",
        "INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn",
        "! INFO: ",
        "! NORM. MONITOR & N-POINTS         0.00       3",
        "! Scatt. Var., Profile Intensity, Standard Deviation ",
        "!     2theta            Y          Sigma ",
        "      10.00000     100.00000       1.00000",
        "      10.50000     200.00000       2.82843",
        "      11.00000     300.00000       3.46410",
    };
    EXPECT_EQ(Lines_Of(f), expected);
    // a constant step: interpolation code 2 and the first step of the range
    p.interpolate = true;
    p.norm_monitor = 100000.0f;
    p.info = "info text";
    Write_Pattern_XYSig(f, p, nullptr, 10.2f, std::nullopt);
    auto lines = Lines_Of(f);
    EXPECT_EQ(lines[4], "INTER   1.0000  1.0000  2 0.50000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn");
    EXPECT_EQ(lines[5], "! INFO: info text");
    EXPECT_EQ(lines[6], "! NORM. MONITOR & N-POINTS    100000.00       2");
    EXPECT_EQ(lines.size(), 11u);
}

TEST(PatternWriters, XYDataOfAPlainPattern) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("plain.xys");
    struct Case {
        const char* scat_var;
        std::string last_header;
    };
    const std::vector<Case> cases = {
        {"2theta", "FILE: " + f + "   Wavelengths:   1.54060  1.54440  0.50000"},
        {"TOF", "FILE: " + f + "   TOF Dtt1, Dtt2:   1.54060  1.54440"},
        {"Q", "FILE: " + f},
    };
    for (const Case& c : cases) {
        DIFFPAT_TYPE p = Make<DIFFPAT_TYPE>(2);
        p.scat_var = c.scat_var;
        p.conversion = {1.5406f, 1.5444f, 0.5f};
        Write_Pattern(f, p, "XYS");
        ASSERT_EQ(Lib_Error.ierr, 0);
        auto lines = Lines_Of(f);
        ASSERT_EQ(lines.size(), 10u) << c.scat_var;
        EXPECT_EQ(lines[3], "FILE: " + f);
        EXPECT_EQ(lines[4], "!N POINTS        2");
        EXPECT_EQ(lines[5], c.last_header);
        EXPECT_EQ(lines[6], "! Scatt. Var., Profile Intensity, Standard Deviation ");
    }
}

TEST(PatternWriters, RangeOfPoints) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("range.xys");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(5);  // x 10 .. 12
    struct Case {
        const char* what;
        std::optional<float> xmin, xmax;
        int first, count;
    };
    const std::vector<Case> cases = {
        {"neither", std::nullopt, std::nullopt, 1, 5},
        {"both inside", 10.4f, 11.6f, 2, 3},
        {"on the points", 10.5f, 11.5f, 2, 3},
        {"xmin above every x", 13.0f, std::nullopt, 1, 5},
        {"xmax below every x", std::nullopt, 9.0f, 1, 5},
        {"only xmin", 11.0f, std::nullopt, 3, 3},
        {"one point", 11.0f, 11.2f, 3, 1},
    };
    for (const Case& c : cases) {
        Write_Pattern(f, p, "xys", nullptr, c.xmin, c.xmax);
        ASSERT_EQ(Lib_Error.ierr, 0);
        auto lines = Lines_Of(f);
        ASSERT_EQ(int(lines.size()), 9 + c.count) << c.what;
        std::istringstream first(lines[9]);
        float x = 0;
        first >> x;
        EXPECT_EQ(x, p.x[std::size_t(c.first - 1)]) << c.what;
    }
}

TEST(PatternWriters, ExcludedPointsInXYData) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("excl.xys");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(5);
    std::vector<bool> excl = {true, false, true, false, false};
    // point 1 lies outside the range 2..5 and still counts and is listed
    Write_Pattern(f, p, "xys", &excl, 10.5f, std::nullopt);
    ASSERT_EQ(Lib_Error.ierr, 0);
    auto lines = Lines_Of(f);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[6], "! NORM. MONITOR & N-POINTS         0.00       2");
    EXPECT_EQ(lines[8], "! Excluded points (absent in the file):     1     3");
    EXPECT_EQ(lines[10].substr(0, 14), "      10.50000");
    EXPECT_EQ(lines[11].substr(0, 14), "      11.50000");
    EXPECT_EQ(p.y[2], 300.0f);  // XYDATA changes nothing
}

TEST(PatternWriters, Instrm5) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("p.dat");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(10);
    p.conversion[0] = 2.52f;
    p.monitor = 5000.0f;
    p.norm_monitor = 100000.0f;
    p.ymax = 1000.0f;
    Write_Pattern(f, p, "instrm5");
    ASSERT_EQ(Lib_Error.ierr, 0);
    const std::vector<std::string> expected = {
        "Integration of scan 012345",
        "neutron 2theta, Wavelength (angstroms):    2.52000",
        "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor",
        "    10    298.000     0.000    0            5000.0          100000.0",
        "    10.00000     0.50000    14.50000",
        "        100.00        200.00        300.00        400.00        500.00        600.00        700.00        800.00",
        "        900.00       1000.00",
    };
    EXPECT_EQ(Lines_Of(f), expected);
    // variance block; a one-point range has step 0
    Write_Pattern_INSTRM5(f, p, nullptr, 12.0f, 12.2f, true);
    auto lines = Lines_Of(f);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3].substr(0, 6), "     1");
    EXPECT_EQ(lines[3].substr(27, 5), "    1");
    EXPECT_EQ(lines[4], "    12.00000     0.00000    12.00000");
    EXPECT_EQ(lines[5], "        500.00");
    EXPECT_EQ(lines[6], "          4.47");

    // a plain pattern is refused before any file is opened
    const std::string g = dir.file("plain.dat");
    DIFFPAT_TYPE plain = Make<DIFFPAT_TYPE>(3);
    Write_Pattern(g, plain, "INS");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "Write_Pattern_INSTRM5@DIFFPATT: Pattern class is not compatible!");
    EXPECT_FALSE(fs::exists(g));

    // counts above the format: header, warning, and the file kept
    p.ymax = 2.0e9f;
    Write_Pattern(f, p, "ins");
    EXPECT_EQ(Lib_Error.ierr, 1);
    // messages naming a file under the temporary folder: as the record holds them
    EXPECT_EQ(Lib_Error.msg,
              Held("Write_Pattern_INSTRM5@DIFFPATT: Too high counts ... format error in the file: " + f, Err_Text_Len));
    lines = Lines_Of(f);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "!  Warning! Maximum number of counts above the allowed format     2000000000.0");
}

TEST(PatternWriters, FreeFormatAndExcludedPoints) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("p.fre");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(12);
    p.y[10] = 1100.5f;  // halves away from zero
    Write_Pattern(f, p, "free");
    ASSERT_EQ(Lib_Error.ierr, 0);
    const std::vector<std::string> expected = {
        "      10.000000       0.500000      15.500000  Integration of scan 012345",
        "     100     200     300     400     500     600     700     800     900    1000",
        "    1101    1200",
    };
    EXPECT_EQ(Lines_Of(f), expected);

    // excluded points strictly inside the range take their free neighbours' mean
    struct Case {
        const char* what;
        std::vector<bool> excl;
        std::optional<float> xmin, xmax;
        std::vector<float> y;  // y after the write, points 1..8
    };
    const std::vector<Case> cases = {
        {"both neighbours", {false, false, true, true, false}, std::nullopt, std::nullopt,
         {100, 200, 350, 350, 500, 600, 700, 800}},
        {"none below", {true, true, false}, 10.5f, std::nullopt, {100, 200, 300, 400, 500, 600, 700, 800}},
        {"only one below", {true, false, true, true}, 10.5f, 11.5f, {100, 200, 200, 400, 500, 600, 700, 800}},
        {"two in a row", {false, true, true, false}, 10.0f, 11.5f, {100, 250, 250, 400, 500, 600, 700, 800}},
        {"only one above", {true, true, false, false}, std::nullopt, 11.5f, {100, 300, 300, 400, 500, 600, 700, 800}},
        {"no free neighbour", {true, true, true}, 10.0f, 11.0f, {100, 200, 300, 400, 500, 600, 700, 800}},
    };
    for (const Case& c : cases) {
        DIFFPAT_E_TYPE q = Make<DIFFPAT_E_TYPE>(8);
        Write_Pattern(f, q, "FRE", &c.excl, c.xmin, c.xmax);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.what;
        EXPECT_EQ(q.y, c.y) << c.what;
    }
    // a value beyond 32 bits in the form of its field that gives it back
    DIFFPAT_E_TYPE big = Make<DIFFPAT_E_TYPE>(2);
    big.y = {3.0e10f, 7.0f};
    Write_Pattern(f, big, "fre");
    EXPECT_EQ(Lines_Of(f)[1], "3.00E+10       7");
}

// No writer writes a value that is not a finite number: a pattern holding
// one where the writer would write it is refused before anything is opened
// (the file of its name left as it was), naming the file, the value and its
// point; one outside the range written, or in a field the layout has not,
// is no matter.
TEST(PatternWriters, ValuesThatAreNotNumbersAreRefused) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("p.dat");
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* what;
        const char* mode;
        std::function<void(DIFFPAT_E_TYPE&)> spoil;
        std::optional<float> xmax;
        std::string refusal;  // after the writer's name and the file; "" when written
        std::vector<bool> excl = {};  // the points excluded; empty: none given
    };
    const std::string W = "which is not a finite number: nothing written";
    const std::vector<bool> third = {false, false, true, false}, last = {false, false, false, true};
    const std::vector<Case> cases = {
        {"xys intensity", "xys", [&](auto& p) { p.y[1] = inf; }, {}, "the intensity inf at point 2 (10.5), " + W},
        {"xys deviation of a negative variance", "xys", [&](auto& p) { p.sigma_is_variance = true; p.sigma[2] = -4; },
         {}, "the standard deviation -nan at point 3 (11), " + W},
        {"xys abscissa", "xys", [&](auto& p) { p.x[0] = nan; }, {}, "the abscissa nan at point 1, " + W},
        {"xys sample temperature", "xys", [&](auto& p) { p.sample_temp = nan; }, {},
         "the sample temperature nan, " + W},
        {"xys set-point temperature", "xys", [&](auto& p) { p.setpoint_temp = -inf; }, {},
         "the set-point temperature -inf, " + W},
        {"xys normalisation monitor", "xys", [&](auto& p) { p.norm_monitor = inf; }, {},
         "the normalisation monitor inf, " + W},
        {"xys: the monitor is not written", "xys", [&](auto& p) { p.monitor = nan; }, {}, ""},
        {"xys: a point beyond the range", "xys", [&](auto& p) { p.y[3] = nan; }, 11.0f, ""},
        {"ins intensity", "ins", [&](auto& p) { p.y[3] = nan; }, {}, "the intensity nan at point 4 (11.5), " + W},
        {"ins monitor", "ins", [&](auto& p) { p.monitor = inf; }, {}, "the monitor inf, " + W},
        {"ins wavelength", "ins", [&](auto& p) { p.conversion[0] = nan; }, {}, "the wavelength nan, " + W},
        {"ins: no deviation written", "ins", [&](auto& p) { p.sigma[0] = nan; }, {}, ""},
        {"fre intensity", "fre", [&](auto& p) { p.y[0] = -inf; }, {}, "the intensity -inf at point 1 (10), " + W},
        {"fre: no temperature written", "fre", [&](auto& p) { p.sample_temp = nan; }, {}, ""},
        // an excluded point's own value is not written: XYDATA leaves it
        // out, INSTRM5 and the free format give a point inside the range its
        // neighbours' mean; one at the end of the range is written as it is
        {"xys: an excluded point", "xys", [&](auto& p) { p.y[2] = nan; }, {}, "", third},
        {"ins: an excluded point inside", "ins", [&](auto& p) { p.y[2] = nan; }, {}, "", third},
        {"fre: an excluded point inside", "fre", [&](auto& p) { p.y[2] = inf; }, {}, "", third},
        {"ins: an excluded last point", "ins", [&](auto& p) { p.y[3] = nan; }, {},
         "the intensity nan at point 4 (11.5), " + W, last},
        {"ins: the neighbour of an excluded point", "ins", [&](auto& p) { p.y[1] = nan; }, {},
         "the intensity nan at point 2 (10.5), " + W, third},
    };
    const char* const writer[] = {"Write_Pattern_XYSig", "Write_Pattern_INSTRM5", "Write_Pattern_FreeFormat"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream(f) << "the last good file\n";
        }
        DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(4);
        c.spoil(p);
        Write_Pattern(f, p, c.mode, c.excl.empty() ? nullptr : &c.excl, std::nullopt, c.xmax);
        if (c.refusal.empty()) {
            EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            // the excluded point inside the range written as its neighbours' mean
            if (!c.excl.empty() && std::string(c.mode) != "xys") {
                EXPECT_EQ(p.y[2], 300.0f);
            }
            continue;
        }
        const std::string mode = c.mode;
        const char* name = writer[mode == "xys" ? 0 : mode == "ins" ? 1 : 2];
        EXPECT_EQ(Lib_Error.ierr, 1);
        // held to the message's 180 characters (a long temporary folder)
        EXPECT_EQ(Trim_Right(Lib_Error.msg),
                  Held_Trimmed(std::string(name) + "@DIFFPATT: " + f + " would hold " + c.refusal, Err_Text_Len));
        EXPECT_EQ(Lines_Of(f), std::vector<std::string>{"the last good file"});
    }
    // a plain pattern's XYDATA writes the conversion values its variable
    // names: the three wavelengths of a two-theta pattern, Dtt1 and Dtt2 of
    // a time-of-flight one, none of another
    struct Plain_Case {
        const char* scat_var;
        std::size_t at;
        std::string refusal;
    };
    const Plain_Case plain[] = {
        {"2theta", 2, "the wavelength nan, " + W},
        {"TOF", 0, "the TOF Dtt1 nan, " + W},
        {"TOF", 1, "the TOF Dtt2 nan, " + W},
        {"TOF", 2, ""},
        {"Q", 0, ""},
    };
    for (const Plain_Case& c : plain) {
        SCOPED_TRACE(std::string(c.scat_var) + " " + std::to_string(c.at));
        DIFFPAT_TYPE q = Make<DIFFPAT_TYPE>(4);
        q.scat_var = c.scat_var;
        q.conversion[c.at] = nan;
        Write_Pattern(f, q, "xys");
        if (c.refusal.empty()) {
            EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            continue;
        }
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Trim_Right(Lib_Error.msg),
                  Held_Trimmed("Write_Pattern_XYSig@DIFFPATT: " + f + " would hold " + c.refusal, Err_Text_Len));
    }
    // what a program asks before it writes: every value a writer may write
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(4);
    EXPECT_EQ(Pattern_Not_Finite(p), "");
    p.monitor = nan;
    EXPECT_EQ(Pattern_Not_Finite(p), "the monitor nan");
}

// Values that the readers of these layouts take back, where the fields of
// the layouts would print asterisks, cut the step the abscissae are rebuilt
// from, or run a value into the one before it.
TEST(PatternWriters, ValuesTheReadersTakeBack) {
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("p.dat");
    // n points from 10 in steps of 0.0012345, held to single precision
    auto fine = [](int n) {
        DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(n);
        for (int i = 1; i <= n; ++i) p.x[std::size_t(i - 1)] = float(i - 1) * 0.0012345f + 10.0f;
        p.title = "fine";
        p.interpolate = true;
        return p;
    };
    struct Case {
        const char* what;
        std::function<DIFFPAT_E_TYPE()> pattern;
        const char* mode;
        std::vector<std::pair<std::size_t, std::string>> lines;  // line index, text
    };
    const std::vector<Case> cases = {
        // The first difference of these abscissae is 0.00123405; the step of
        // the range is 0.0012345, which F14.6 held as 0.001235 and F12.5 as
        // 0.00123 (1801 points read back for 1800).
        {"free format, 500 fine steps", [&] { return fine(500); }, "fre",
         {{0, "      10.000000      0.0012345      10.616015  fine"}}},
        {"free format, 1800 fine steps", [&] { return fine(1800); }, "fre",
         {{0, "      10.000000      0.0012345      12.220865  fine"}}},
        {"INSTRM5, 500 fine steps", [&] { return fine(500); }, "ins", {{4, "    10.00000   0.0012345    10.61602"}}},
        {"XYDATA, 500 fine steps", [&] { return fine(500); }, "xys",
         {{4, "INTER   1.0000  1.0000  2 .0012345 <- internal multipliers for X, Y-Sigma, Interpol, StepIn"}}},
        // Intensities of the free format: an integer that no form of eight
        // columns gives back written whole, one that fills its field set
        // apart; 1e8 and 1e10 as single-precision values are "1.00E+08" and
        // "1.00E+10"; -0.4, which rounds to 0, in its exponent form.
        {"free format, wide intensities",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(11);
             p.y = {102507216.0f, 99999999.0f, -12345678.0f, 12345678.0f, 99999992.0f, 1.0e10f,
                    -0.4f,        2.5f,        -99999999.0f, 7.0f,       3.0e10f};
             return p;
         },
         "fre",
         {{1, "102507216 1.00E+08 -12345678 12345678 99999992 1.00E+10 -4.E-01       3 -1.0E+08       7"},
          {2, "3.00E+10"}}},
        // INSTRM5: temperatures and monitors beyond their fields, intensities
        // that fill theirs, a step and a last x that fill theirs.
        {"INSTRM5, wide header values and intensities",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(12);
             p.sample_temp = 1234567.5f;
             p.setpoint_temp = 98765432.0f;
             p.monitor = 1.5e17f;
             p.norm_monitor = 2.5e9f;
             p.ymax = 1200.0f;
             p.y[0] = -1.0e10f;
             p.y[1] = -1234567890.0f;
             return p;
         },
         "ins",
         {{3, "    12 1234567.50 98765432.0    0 1.499999976460E+17      2500000000.0"},
          {4, "    10.00000     0.50000    15.50000"},
          {5, "-10000000000.0 -1234567936.00        300.00        400.00        500.00        600.00        700.00"
              "        800.00"}}},
        {"INSTRM5, a step and a last x that fill their fields",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
             p.x = {0.0f, 100000.5f, 200001.0f};
             return p;
         },
         "ins", {{4, "     0.00000 100000.50000 200001.00000"}}},
        // XYDATA: temperatures beyond their fields, a step of 10 that fills
        // its field beside the interpolation code, an intensity beyond its.
        {"XYDATA, wide values",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
             p.x = {10.0f, 20.0f, 30.0f};
             p.y[0] = 1.5e10f;  // 15000000512 in single precision
             p.sample_temp = 1234567.5f;
             p.setpoint_temp = 98765432.0f;
             p.interpolate = true;
             return p;
         },
         "xys",
         {{3, "TEMP 1234567.50 98765432.0"},
          {4, "INTER   1.0000  1.0000  2 10.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn"},
          {9, "      10.00000 15000000512.00       2.00000"},
          {10, "      20.00000     200.00000       2.82843"}}},
        // A value not 0 that the decimals show as 0 (an intensity of a
        // scan of a large monitor, its deviation) in its exponent form; 0
        // as 0.
        {"XYDATA, values the decimals show as 0",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
             p.y = {1.0e-7f, 0.0f, -2.5e-8f};
             p.sigma = {1.0e-14f, 0.0f, 4.0e-18f};
             return p;
         },
         "xys",
         {{9, "      10.00000 1.0000000E-07 1.0000000E-07"},
          {10, "      10.50000       0.00000       0.00000"},
          {11, "      11.00000 -2.500000E-08 1.9999999E-09"}}},
        {"INSTRM5, values the decimals show as 0",
         [] {
             DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
             p.y = {0.004f, 0.0f, -0.001f};
             return p;
         },
         "ins", {{5, " 4.0000002E-03          0.00 -1.000000E-03"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DIFFPAT_E_TYPE p = c.pattern();
        Write_Pattern(f, p, c.mode);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        const std::vector<std::string> lines = Lines_Of(f);
        for (const auto& [at, text] : c.lines) {
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at], text) << "line " << at;
        }
    }
}

TEST(PatternWriters, CountOfAMillionPointsWhole) {
    // The INSTRM5 count of points, which the reader takes as an integer, is
    // written whole where it does not fit its six columns (its lossless form
    // would be the real 1.E+06); the last x fills its field.
    Temp_Dir dir("diffpatt_write_");
    const std::string f = dir.file("big.dat");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(1000000);
    Write_Pattern(f, p, "ins");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    std::ifstream in(f);
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(in, line);
    EXPECT_EQ(line, "1000000    298.000     0.000    0               0.0               0.0");
    std::getline(in, line);
    EXPECT_EQ(line, "    10.00000     0.50000 500009.50000");
}

TEST(PatternWriters, ModesAndFailures) {
    Temp_Dir dir("diffpatt_write_");
    DIFFPAT_E_TYPE p = Make<DIFFPAT_E_TYPE>(3);
    const std::string f = dir.file("mode.xys");
    Write_Pattern(f, p, "xysigma");
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Lines_Of(f)[0], "XYDATA");
    fs::remove(f);
    Write_Pattern(f, p, "xy");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, "Write_Pattern@DIFFPATT: Type of format not available at this moment!");
    EXPECT_FALSE(fs::exists(f));

    // a folder standing under the name: not opened, left as it was
    const std::string folder = dir.file("folder.xys");
    fs::create_directories(folder + "/inside");
    struct Writer {
        const char* mode;
        const char* prefix;
    };
    const Writer writers[] = {{"xys", "Write_Pattern_XYSig@DIFFPATT: "},
                              {"ins", "Write_Pattern_INSTRM5@DIFFPATT: "},
                              {"fre", "Write_Pattern_FreeFormat@DIFFPATT: "}};
    for (const Writer& w : writers) {
        Write_Pattern(folder, p, w.mode);
        EXPECT_EQ(Lib_Error.ierr, 1) << w.mode;
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg,
                  Held(std::string(w.prefix) + "Problems opening the file: " + folder + ": it is a folder",
                       Err_Text_Len));
        EXPECT_TRUE(fs::is_directory(folder + "/inside")) << w.mode;
        // a device that takes nothing: the write fails, the device stays
        Write_Pattern("/dev/full", p, w.mode);
        EXPECT_EQ(Lib_Error.ierr, 1) << w.mode;
        EXPECT_EQ(Lib_Error.msg, std::string(w.prefix) + "Problems writing the file: /dev/full: No space left on device");
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}
