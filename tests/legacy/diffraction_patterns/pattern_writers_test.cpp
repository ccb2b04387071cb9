// The older pattern writers: the exact text of each layout, limits and
// excluded points, values too wide for their fields, round trips through
// the readers, and failed writes that leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "legacy/diffraction_patterns/pattern_testing.h"
#include "runtime/vtlo_format.h"
#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;
namespace fs = std::filesystem;

namespace {

using Writers = Pattern_Files;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Twelve points from 10.0 in steps of 0.5, Y = 100 i + 0.4, variances 4.
DIFFRACTION_PATTERN_TYPE Small(int n = 12) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, n);
    for (int i = 1; i <= n; ++i) {
        p.X(i) = 10 + 0.5f * float(i - 1);
        p.Y(i) = 100.0f * float(i) + 0.4f;
        p.Sigma(i) = 4.0f;
    }
    p.Title = "Golden";
    p.Pattern_Kind = "neutrons_cw";
    p.Scattering_Variable = "2theta";
    p.Instrument_Text = "D2B";
    p.Conversion(1) = 1.5f;
    p.Conversion(2) = 1.54f;
    p.Conversion(3) = 0.5f;
    p.Sample_Temperature = 295.5f;
    p.Setpoint_Temperature = 300.0f;
    p.Monitor = 12345.0f;
    p.Norm_Monitor = 10000.0f;
    p.Step = 0.5f;
    p.Constant_Step = true;
    p.Y_Max = 1200.4f;
    return p;
}

std::vector<bool> Excluded_3_4_11() {
    std::vector<bool> ex(12, false);
    ex[2] = ex[3] = ex[10] = true;
    return ex;
}

TEST_F(Writers, GoldenText) {
    DIFFRACTION_PATTERN_TYPE p = Small();
    const std::vector<bool> ex = Excluded_3_4_11();
    const std::string f = dir.file("f.dat"), i5 = dir.file("i.dat"), xy = dir.file("x.dat");
    Legacy_Write_Pattern_FreeFormat(f, p, &ex, 10.6f, 15.2f);
    Expect_No_Error();
    EXPECT_EQ(Slurp(f),
              "      11.000000       0.500000      15.000000  Golden\n"
              "     300     350     500     600     700     800     900    1000    1100\n");
    EXPECT_FLOAT_EQ(p.Y(4), 350.4f);  // smoothed in the caller's pattern: (Y(2) + Y(5)) / 2
    EXPECT_FLOAT_EQ(p.Y(3), 300.4f);  // the first point of the range is never smoothed

    Legacy_Write_Pattern_INSTRM5(i5, p, nullptr, std::nullopt, std::nullopt, false);
    Expect_No_Error();
    EXPECT_EQ(Slurp(i5),
              "Golden\n"
              "neutrons_cw 2theta, Wavelength (angstroms):    1.50000\n"
              "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor\n"
              "    12    295.500   300.000    1           10000.0           12345.0\n"
              "    10.00000     0.50000    15.50000\n"
              "        100.40        200.40        300.40        350.40        500.40        600.40        700.40        800.40\n"
              "        900.40       1000.40       1100.40       1200.40\n"
              "          2.00          2.00          2.00          2.00          2.00          2.00          2.00          2.00\n"
              "          2.00          2.00          2.00          2.00\n");

    Legacy_Write_Pattern_XYSig(xy, p, &ex);
    Expect_No_Error();
    EXPECT_EQ(Slurp(xy),
              "XYDATA\n"
              "TITLE Golden\n"
              "COND: neutrons_cw-2theta-D2B\n"
              "FILE: " + xy + "   Wavelengths:   1.50000  1.54000  0.50000\n"
              "TEMP   295.500   300.000\n"
              "INTER   1.0000  1.0000  2 0.50000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n"
              "! MONITOR & N POINTS     12345.00       9\n"
              "! Scatt. Var., Profile Intensity, Standard Deviation \n"
              "! Excluded points (absent in the file):     3     4    11\n"
              "!     2theta            Y          Sigma \n"
              "      10.00000     100.40000       2.00000\n"
              "      10.50000     200.39999       2.00000\n"
              "      12.00000     500.39999       2.00000\n"
              "      12.50000     600.40002       2.00000\n"
              "      13.00000     700.40002       2.00000\n"
              "      13.50000     800.40002       2.00000\n"
              "      14.00000     900.40002       2.00000\n"
              "      14.50000    1000.40002       2.00000\n"
              "      15.50000    1200.40002       2.00000\n");
}

TEST_F(Writers, RangesAndEmptyRanges) {
    DIFFRACTION_PATTERN_TYPE p = Small(25);
    const std::string f = dir.file("f.dat");
    // 25 points: lines of 10, 10 and 5; limits beyond the data keep the whole.
    for (auto limits : {std::pair<std::optional<float>, std::optional<float>>{},
                        std::pair<std::optional<float>, std::optional<float>>{30.0f, 5.0f}}) {
        Legacy_Write_Pattern_FreeFormat(f, p, nullptr, limits.first, limits.second);
        Expect_No_Error();
        std::vector<std::string> lines;
        std::istringstream in(Slurp(f));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "      10.000000       0.500000      22.000000  Golden");
        EXPECT_EQ(lines[1].size(), 80u);
        EXPECT_EQ(lines[3], "    2100    2200    2300    2400    2500");
    }
    // Lower limit above the upper: m <= 0.
    DIFFRACTION_PATTERN_TYPE q = Small();
    Legacy_Write_Pattern_FreeFormat(f, q, nullptr, 14.0f, 11.0f);
    EXPECT_EQ(Slurp(f), "      14.000000       0.500000      11.000000  Golden\n");
    const std::string i5 = dir.file("i.dat");
    Legacy_Write_Pattern_INSTRM5(i5, q, nullptr, 14.0f, 11.0f, true);
    const std::string text = Slurp(i5);
    EXPECT_NE(text.find("\n    -5    295.500"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n    14.00000     0.50000    11.00000\n\n\n"));
    const std::string xy = dir.file("x.dat");
    Legacy_Write_Pattern_XYSig(xy, q, nullptr, 14.0f, 11.0f);
    const std::string x = Slurp(xy);
    EXPECT_NE(x.find("! MONITOR & N POINTS     12345.00      -5\n"), std::string::npos);
    EXPECT_TRUE(x.ends_with("        Y          Sigma \n"));
}

TEST_F(Writers, RecordsWithoutPointsOrWithTooFewArrays) {
    // No arrays at all: the header line only, x values 0.
    DIFFRACTION_PATTERN_TYPE empty;
    const std::string f = dir.file("f.dat");
    Legacy_Write_Pattern_FreeFormat(f, empty);
    Expect_No_Error();
    EXPECT_EQ(Slurp(f), "       0.000000       0.000000       0.000000  \n");
    // Npoints beyond the arrays: only the points the arrays hold.
    DIFFRACTION_PATTERN_TYPE p = Small(3);
    p.Npoints = 1000;
    const std::string xy = dir.file("x.dat");
    Legacy_Write_Pattern_XYSig(xy, p);
    Expect_No_Error();
    EXPECT_TRUE(Slurp(xy).ends_with("Sigma \n      10.00000     100.40000       2.00000\n      10.50000     200.39999"
                                    "       2.00000\n      11.00000     300.39999       2.00000\n"));
}

TEST_F(Writers, FileLinesDeviationsAndWarning) {
    struct Case {
        const char* variable;
        std::string file_line_tail;
    };
    const std::string xy = dir.file("x.dat");
    for (const Case& c : {Case{"TOF", "   TOF Dtt1, Dtt2:   1.50000  1.54000"}, Case{"Distance", ""},
                          Case{"two-THETA", "   Wavelengths:   1.50000  1.54000  0.50000"}}) {
        DIFFRACTION_PATTERN_TYPE p = Small();
        p.Scattering_Variable = c.variable;
        p.Sigma_Is_Variance = false;  // the deviations as stored
        Legacy_Write_Pattern_XYSig(xy, p);
        const std::string text = Slurp(xy);
        EXPECT_NE(text.find("\nFILE: " + xy + c.file_line_tail + "\n"), std::string::npos) << c.variable << text;
        EXPECT_NE(text.find("      10.00000     100.40000       4.00000\n"), std::string::npos);
        EXPECT_EQ(text.find("Excluded"), std::string::npos);
    }
    // Y_Max above 1.0E9: the warning before the numbers line, the error set,
    // the whole file written.
    DIFFRACTION_PATTERN_TYPE p = Small();
    p.Y_Max = 2.0e9f;
    const std::string i5 = dir.file("i.dat");
    Legacy_Write_Pattern_INSTRM5(i5, p);
    Expect_Error((" Too high counts ... format error in the file: " + i5 + " at writing!").c_str());
    const std::string text = Slurp(i5);
    EXPECT_NE(text.find("Monitor\n!  Warning! Maximum number of counts above the allowed format     2000000000.0\n"
                        "    12    295.500   300.000    0"),
              std::string::npos);
    EXPECT_NE(text.find("1200.40\n"), std::string::npos);
    EXPECT_EQ(text.find("          2.00"), std::string::npos);  // no sigma request, no sigma block
}

TEST_F(Writers, ExcludedPoints) {
    // Every excluded index is listed (here 50), and only those within the
    // range are subtracted from the count.
    DIFFRACTION_PATTERN_TYPE p = Small(60);
    std::vector<bool> ex(60, false);
    for (int i = 5; i < 55; ++i) ex[i] = true;
    const std::string xy = dir.file("x.dat");
    Legacy_Write_Pattern_XYSig(xy, p, &ex, 10.0f, 14.5f);  // points 1..10
    const std::string text = Slurp(xy);
    std::string listed;
    for (int i = 6; i <= 55; ++i) listed += Int_Field(i, 6);
    EXPECT_NE(text.find("! Excluded points (absent in the file):" + listed + "\n"), std::string::npos);
    EXPECT_NE(text.find("! MONITOR & N POINTS     12345.00       5\n"), std::string::npos);

    // Smoothing: no kept point above takes the one below; a list shorter
    // than the pattern excludes nothing past its end.
    DIFFRACTION_PATTERN_TYPE q = Small(6);
    std::vector<bool> tail = {false, false, false, true, true};
    Legacy_Write_Pattern_FreeFormat(dir.file("f.dat"), q, &tail, std::nullopt, 12.0f);  // range 1..5
    EXPECT_FLOAT_EQ(q.Y(4), q.Y(3));
    EXPECT_FLOAT_EQ(q.Y(5), 500.4f);  // the last point of the range is never smoothed
    DIFFRACTION_PATTERN_TYPE r = Small(6);
    std::vector<bool> all(6, true);
    Legacy_Write_Pattern_INSTRM5(dir.file("i.dat"), r, &all);
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(r.Y(i), 100.0f * float(i) + 0.4f);
    DIFFRACTION_PATTERN_TYPE s = Small(6);
    std::vector<bool> shorter = {false, true};
    Legacy_Write_Pattern_XYSig(xy, s, &shorter);
    EXPECT_NE(Slurp(xy).find("! MONITOR & N POINTS     12345.00       5\n"), std::string::npos);
}

// ---- Round trips ----

DIFFRACTION_PATTERN_TYPE Round_Trip_Pattern() {
    DIFFRACTION_PATTERN_TYPE p = Small(15);
    for (int i = 1; i <= 15; ++i) {
        p.Y(i) = float(1000 + 37 * i);
        p.Sigma(i) = p.Y(i);  // variances
    }
    p.Y(7) = 1.5e8f;  // beyond I8 and F14.5
    p.Sigma(7) = 1.5e8f;
    p.Y(8) = 12345678.0f;  // fills I8
    p.Sigma(8) = 12345678.0f;
    p.Y(9) = -2345678.0f;
    p.Sigma(9) = 2345678.0f;
    p.Y_Max = 1.5e8f;
    return p;
}

TEST_F(Writers, RoundTripsThroughTheReaders) {
    const DIFFRACTION_PATTERN_TYPE p = Round_Trip_Pattern();
    {
        DIFFRACTION_PATTERN_TYPE w = p;
        const std::string f = dir.file("free.dat");
        Legacy_Write_Pattern_FreeFormat(f, w);
        Expect_No_Error();
        DIFFRACTION_PATTERN_TYPE r;
        Read_Free_Pattern(Open(Slurp(f), "free_copy.dat"), r);
        Expect_No_Error();
        ASSERT_EQ(r.Npoints, 15);
        EXPECT_EQ(r.Title.Trimmed(), "  Golden");
        for (int i = 1; i <= 15; ++i) {
            EXPECT_FLOAT_EQ(r.X(i), p.X(i)) << i;
            EXPECT_EQ(r.Y(i), p.Y(i)) << i;
            EXPECT_EQ(r.Sigma(i), std::fabs(p.Y(i))) << i;
        }
    }
    {
        DIFFRACTION_PATTERN_TYPE w = p;
        const std::string f = dir.file("instrm5.dat");
        Legacy_Write_Pattern_INSTRM5(f, w, nullptr, std::nullopt, std::nullopt, true);
        Expect_No_Error();
        DIFFRACTION_PATTERN_TYPE r;
        Read_G41_Pattern(Open(Slurp(f), "g41_copy.dat"), r);
        Expect_No_Error();
        ASSERT_EQ(r.Npoints, 15);
        EXPECT_EQ(r.Monitor, p.Norm_Monitor);  // the first monitor column
        EXPECT_EQ(r.Sample_Temperature, p.Sample_Temperature);
        for (int i = 1; i <= 15; ++i) {
            EXPECT_FLOAT_EQ(r.X(i), p.X(i)) << i;
            EXPECT_FLOAT_EQ(r.Y(i), p.Y(i)) << i;
            EXPECT_NEAR(std::sqrt(r.Sigma(i)), std::sqrt(p.Sigma(i)), 0.005 * (1 + std::sqrt(p.Sigma(i)) * 1e-6)) << i;
        }
    }
    {
        DIFFRACTION_PATTERN_TYPE w = p;
        const std::string f = dir.file("xysig.dat");
        Legacy_Write_Pattern_XYSig(f, w);
        Expect_No_Error();
        DIFFRACTION_PATTERN_TYPE r;
        Read_XYSigma_Pattern(Open(Slurp(f), "xy_copy.dat"), r);
        Expect_No_Error();
        ASSERT_EQ(r.Npoints, 15);
        EXPECT_EQ(r.Title.Trimmed(), "Golden");
        EXPECT_TRUE(r.Constant_Step);
        EXPECT_EQ(r.Sample_Temperature, 295.5f);
        EXPECT_EQ(r.Setpoint_Temperature, 295.5f);
        for (int i = 1; i <= 15; ++i) {
            EXPECT_FLOAT_EQ(r.X(i), p.X(i)) << i;
            EXPECT_FLOAT_EQ(r.Y(i), p.Y(i)) << i;
            EXPECT_NEAR(std::sqrt(r.Sigma(i)), std::sqrt(p.Sigma(i)), 5e-5 * (1 + std::sqrt(p.Sigma(i)))) << i;
        }
    }
}

// ---- Round trips of random patterns ----

// A fixed sequence of uniform numbers in [0, 1) (the engine's output is the
// same everywhere; the library's distributions need not be).
struct Uniform {
    std::mt19937 engine;
    explicit Uniform(uint32_t seed) : engine(seed) {}
    double operator()() { return double(engine()) / 4294967296.0; }
    double Log(double lo, double hi) { return lo * std::pow(hi / lo, (*this)()); }
};

// n points from x0 in steps of step (the abscissae as the readers rebuild
// them), intensities log-uniform from 1 to 1e10 with some negative ones,
// variances |Y| + 1.
DIFFRACTION_PATTERN_TYPE Random_Pattern(Uniform& u, int n, float x0, float step) {
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, n);
    p.Y_Max = -3.4e38f;
    for (int i = 1; i <= n; ++i) {
        p.X(i) = float(i - 1) * step + x0;
        p.Y(i) = float(u.Log(1.0, 1.0e10) * (u() < 0.1 ? -1.0 : 1.0));
        p.Sigma(i) = std::fabs(p.Y(i)) + 1.0f;
        p.Y_Max = std::max(p.Y_Max, p.Y(i));
    }
    p.Title = "Random";
    p.Pattern_Kind = "neutrons_cw";
    p.Scattering_Variable = "2theta";
    p.Step = step;
    p.Constant_Step = true;
    p.Sigma_Is_Variance = true;
    p.Sample_Temperature = 10.0f;
    return p;
}

double Ulp(double v) {
    const float f = static_cast<float>(std::fabs(v));
    return double(std::nextafter(f, std::numeric_limits<float>::infinity()) - f);
}

TEST_F(Writers, RandomPatternsRoundTripThroughEveryWriterAndItsReader) {
    // Steps from 1e-4 to 100, up to 20000 points, values up to 1e10: each
    // writer's file read back by its reader gives every abscissa, intensity
    // and deviation within what the file holds (the decimals written, the
    // single precision of the record and of the readers' arithmetic). After
    // the random ones the corners: 20000 points in the finest and the
    // coarsest step (x up to 2e6, wider than the fields' decimals).
    struct Corner {
        int n;
        float step, x0;
    };
    const Corner corners[] = {{20000, 1e-4f, 99.99f}, {20000, 100.0f, 0.0f}, {20000, 99.9999f, 12.3456f}};
    const uint32_t random_count = 24;
    for (uint32_t seed = 1; seed <= random_count + std::size(corners); ++seed) {
        SCOPED_TRACE(seed);
        Uniform u(seed);
        int n = int(u.Log(11.0, 20000.0));
        float step = float(u.Log(1e-4, 100.0));
        float x0 = float(u() * 100.0);
        if (seed > random_count) {
            const Corner& c = corners[seed - random_count - 1];
            n = c.n;
            step = c.step;
            x0 = c.x0;
        }
        const DIFFRACTION_PATTERN_TYPE p = Random_Pattern(u, n, x0, step);
        const std::string name = "r" + std::to_string(seed);
        // The free format: the abscissae from the first x and the step, the
        // intensities as whole numbers.
        {
            DIFFRACTION_PATTERN_TYPE w = p;
            const std::string f = dir.file(name + ".dat");
            Legacy_Write_Pattern_FreeFormat(f, w);
            Expect_No_Error();
            DIFFRACTION_PATTERN_TYPE r;
            Read_Free_Pattern(Open(Slurp(f), name + "_free.dat"), r);
            Expect_No_Error();
            ASSERT_EQ(r.Npoints, n);
            for (int i = 1; i <= n; ++i) {
                // 6 decimals of the first x; the reader's digit sums (a few
                // units of the last place of x and step)
                ASSERT_NEAR(r.X(i), p.X(i), 1e-6 + 1e-6 * std::fabs(p.X(i))) << i;
                ASSERT_EQ(r.Y(i), float(std::round(double(p.Y(i))))) << i;
            }
        }
        // INSTRM5 with its deviations, read as G41.
        {
            DIFFRACTION_PATTERN_TYPE w = p;
            const std::string f = dir.file(name + ".g41");
            Legacy_Write_Pattern_INSTRM5(f, w, nullptr, std::nullopt, std::nullopt, true);
            if (p.Y_Max > 1.0e9f) {
                Expect_Error((" Too high counts ... format error in the file: " + f + " at writing!").c_str());
            } else {
                Expect_No_Error();
            }
            DIFFRACTION_PATTERN_TYPE r;
            Read_G41_Pattern(Open(Slurp(f), name + "_g41.dat"), r);
            Expect_No_Error();
            ASSERT_EQ(r.Npoints, n);
            for (int i = 1; i <= n; ++i) {
                // 5 decimals of the first x
                ASSERT_NEAR(r.X(i), p.X(i), 5e-6 + 1e-6 * std::fabs(p.X(i))) << i;
                ASSERT_NEAR(r.Y(i), p.Y(i), 0.005 + Ulp(p.Y(i))) << i;
                const double s = std::sqrt(double(p.Sigma(i)));
                ASSERT_NEAR(std::sqrt(double(r.Sigma(i))), s, 0.005 + 2 * Ulp(s)) << i;
            }
        }
        // XYDATA: every point on its line.
        {
            DIFFRACTION_PATTERN_TYPE w = p;
            const std::string f = dir.file(name + ".xy");
            Legacy_Write_Pattern_XYSig(f, w);
            Expect_No_Error();
            DIFFRACTION_PATTERN_TYPE r;
            Read_XYSigma_Pattern(Open(Slurp(f), name + "_xy.dat"), r);
            Expect_No_Error();
            ASSERT_EQ(r.Npoints, n);
            EXPECT_TRUE(r.Constant_Step);
            for (int i = 1; i <= n; ++i) {
                ASSERT_NEAR(r.X(i), p.X(i), 5e-6 + Ulp(p.X(i))) << i;
                ASSERT_NEAR(r.Y(i), p.Y(i), 5e-6 + Ulp(p.Y(i))) << i;
                const double s = std::sqrt(double(p.Sigma(i)));
                ASSERT_NEAR(std::sqrt(double(r.Sigma(i))), s, 5e-6 + 2 * Ulp(s)) << i;
            }
        }
    }
}

TEST_F(Writers, WideIntensitiesAndFineStepsReadBack) {
    // Intensities beyond the eight columns of the free format: the whole
    // number in a wider field where no form of eight columns reads back as
    // the value.
    DIFFRACTION_PATTERN_TYPE p = Small(11);
    p.Y(1) = 102507216.0f;
    p.Y(2) = 99999999.0f;  // 100000000 in single precision: "1.00E+08" holds it
    p.Y(3) = 9999998976.0f;
    p.Y(4) = -12345678.0f;
    p.Y(5) = 99999992.0f;  // fills the field: as before
    const std::string f = dir.file("f.dat");
    Legacy_Write_Pattern_FreeFormat(f, p);
    Expect_No_Error();
    EXPECT_EQ(Slurp(f),
              "      10.000000       0.500000      15.000000  Golden\n"
              " 102507216 1.00E+08 9999998976 -12345678 99999992     600     700     800     900    1000\n"
              "    1100\n");
    DIFFRACTION_PATTERN_TYPE r;
    Read_Free_Pattern(Open(Slurp(f), "f_copy.dat"), r);
    Expect_No_Error();
    ASSERT_EQ(r.Npoints, 11);
    for (float want : {102507216.0f, 100000000.0f, 9999998976.0f, -12345678.0f, 99999992.0f})
        EXPECT_NE(std::find(&r.Y(1), &r.Y(1) + 11, want), &r.Y(1) + 11) << want;

    // 500 and 1800 points from 10.0 in steps of 0.0012345: the step with the
    // decimals that give it back, in the same field; the last abscissa as
    // written (10.616015 and 12.2208...), and the count of points right.
    for (int n : {500, 1800}) {
        SCOPED_TRACE(n);
        DIFFRACTION_PATTERN_TYPE q;
        Legacy_Allocate_Diffraction_Pattern(q, n);
        for (int i = 1; i <= n; ++i) {
            q.X(i) = float(i - 1) * 0.0012345f + 10.0f;
            q.Y(i) = float(i);
            q.Sigma(i) = 1.0f;
        }
        q.Step = 0.0012345f;
        q.Title = "fine";
        const std::string ff = dir.file("fine.dat"), fg = dir.file("fine.g41");
        Legacy_Write_Pattern_FreeFormat(ff, q);
        Legacy_Write_Pattern_INSTRM5(fg, q);
        const std::string free_text = Slurp(ff), g41_text = Slurp(fg);
        EXPECT_EQ(free_text.substr(0, 45), "      10.000000      0.0012345" + vtlo::Fmt_F(q.X(n), 15, 6));
        EXPECT_NE(g41_text.find("\n    10.00000   0.0012345" + vtlo::Fmt_F(q.X(n), 12, 5) + "\n"), std::string::npos);
        DIFFRACTION_PATTERN_TYPE a, b;
        Read_Free_Pattern(Open(free_text, "fine_free.dat"), a);
        Expect_No_Error();
        Read_G41_Pattern(Open(g41_text, "fine_g41.dat"), b);
        Expect_No_Error();
        ASSERT_EQ(a.Npoints, n);
        ASSERT_EQ(b.Npoints, n);
        EXPECT_NEAR(a.X(n), q.X(n), 2e-5);
        EXPECT_NEAR(b.X(n), q.X(n), 2e-5);
        if (n == 500) {
            EXPECT_NEAR(a.X(n), 10.616015, 2e-5);
        }
    }
}

TEST_F(Writers, InterLineStepsOfTenAndMore) {
    // A step that fills the field of StepIn gets a blank before it, one too
    // wide for it the most decimals that fit; the reader takes the line.
    struct Case {
        float step;
        const char* fields;
    };
    for (const Case& c : {Case{0.5f, "  1.0000  1.0000  2 0.50000"}, Case{9.99999f, "  1.0000  1.0000  2 9.99999"},
                          Case{10.0f, "  1.0000  1.0000  2 10.00000"}, Case{100.0f, "  1.0000  1.0000  2 100.0000"},
                          Case{12345.678f, "  1.0000  1.0000  2 12345.68"}}) {
        SCOPED_TRACE(c.step);
        DIFFRACTION_PATTERN_TYPE p = Small(12);
        for (int i = 1; i <= 12; ++i) p.X(i) = 10.0f + c.step * float(i - 1);
        p.Step = c.step;
        const std::string xy = dir.file("x.dat");
        Legacy_Write_Pattern_XYSig(xy, p);
        Expect_No_Error();
        const std::string text = Slurp(xy);
        EXPECT_NE(text.find("\nINTER " + std::string(c.fields) +
                            " <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n"),
                  std::string::npos)
            << text;
        DIFFRACTION_PATTERN_TYPE r;
        Read_XYSigma_Pattern(Open(text, "x_copy.dat"), r);
        Expect_No_Error();
        ASSERT_EQ(r.Npoints, 12);
        EXPECT_TRUE(r.Constant_Step);
        EXPECT_NEAR(r.Step, c.step, 1e-5 * c.step);
        EXPECT_NEAR(r.X(12), p.X(12), 1e-5 * p.X(12));
    }
}

TEST_F(Writers, HeaderValuesTooWideForTheirFields) {
    // Temperatures and monitors beyond their fields: the most precise form
    // that fits, set apart from the value before; the readers take them.
    DIFFRACTION_PATTERN_TYPE p = Small(12);
    p.Sample_Temperature = 1234567.5f;
    p.Setpoint_Temperature = 98765432.0f;
    p.Norm_Monitor = 1.5e17f;
    p.Monitor = 2.5e9f;
    const std::string i5 = dir.file("i.dat"), xy = dir.file("x.dat");
    Legacy_Write_Pattern_INSTRM5(i5, p);
    Expect_No_Error();
    const std::string text = Slurp(i5);
    EXPECT_NE(text.find("\n    12 1234567.50 98765432.0    0 1.499999976460E+17      2500000000.0\n"), std::string::npos)
        << text;
    DIFFRACTION_PATTERN_TYPE r;
    Read_G41_Pattern(Open(text, "i_copy.dat"), r);
    Expect_No_Error();
    EXPECT_EQ(r.Sample_Temperature, p.Sample_Temperature);
    EXPECT_EQ(r.Setpoint_Temperature, p.Setpoint_Temperature);
    EXPECT_EQ(r.Monitor, p.Norm_Monitor);
    ASSERT_EQ(r.Npoints, 12);
    Legacy_Write_Pattern_XYSig(xy, p);
    Expect_No_Error();
    const std::string x = Slurp(xy);
    EXPECT_NE(x.find("\nTEMP 1234567.50 98765432.0\n"), std::string::npos) << x;
    DIFFRACTION_PATTERN_TYPE q;
    Read_XYSigma_Pattern(Open(x, "x_copy.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Sample_Temperature, p.Sample_Temperature);
    ASSERT_EQ(q.Npoints, 12);
}

// ---- Failed writes ----

std::vector<std::string> Folder_Entries(const fs::path& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    return names;
}

TEST_F(Writers, FailedWritesLeaveNoFile) {
    using Writer = void (*)(const std::string&);
    static DIFFRACTION_PATTERN_TYPE pat = Small();
    const Writer writers[] = {
        [](const std::string& f) { Legacy_Write_Pattern_FreeFormat(f, pat); },
        [](const std::string& f) { Legacy_Write_Pattern_INSTRM5(f, pat, nullptr, std::nullopt, std::nullopt, true); },
        [](const std::string& f) { Legacy_Write_Pattern_XYSig(f, pat); },
    };
    const fs::path out = dir.path / "out";
    fs::create_directories(out);
    for (const Writer w : writers) {
        // A write that fails, a close that fails.
        for (int line : {2, 0}) {
            SCOPED_TRACE(line);
            const std::string f = (out / "p.dat").string();
            pattern_testing::Fail_Next_Write(line);
            w(f);
            Expect_Error((" Error writing the file: " + f).c_str());
            EXPECT_TRUE(Folder_Entries(out).empty());
        }
        // An earlier good file is not replaced by a failed write.
        const std::string keep = (out / "keep.dat").string();
        test_support::Write_Text(keep, "old\n");
        pattern_testing::Fail_Next_Write(3);
        w(keep);
        EXPECT_TRUE(Pattern_Error);
        EXPECT_EQ(Slurp(keep), "old\n");
        EXPECT_EQ(Folder_Entries(out), std::vector<std::string>{"keep.dat"});
        fs::remove(keep);
        // A target the rename cannot replace (a folder holding a file).
        const fs::path blocked = out / "blocked.dat";
        fs::create_directories(blocked / "inside");
        w(blocked.string());
        Expect_Error((" Error writing the file: " + blocked.string()).c_str());
        EXPECT_EQ(Folder_Entries(out), std::vector<std::string>{"blocked.dat"});
        fs::remove_all(blocked);
        // A pipe (a device likewise): written into it, it might never end,
        // and replaced by the file, it is gone; it stays in its place.
        const fs::path pipe = out / "pipe.dat";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        w(pipe.string());
        Expect_Error((" Error writing the file: " + pipe.string()).c_str());
        EXPECT_EQ(Folder_Entries(out), std::vector<std::string>{"pipe.dat"});
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        fs::remove(pipe);
        // A folder that does not exist.
        const std::string missing = (out / "no" / "p.dat").string();
        w(missing);
        Expect_Error((" Error opening the file: " + missing + " for writing!").c_str());
        EXPECT_TRUE(Folder_Entries(out).empty());
        // And a write that succeeds leaves only the file.
        w((out / "good.dat").string());
        Expect_No_Error();
        EXPECT_EQ(Folder_Entries(out), std::vector<std::string>{"good.dat"});
        fs::remove(out / "good.dat");
    }
}

}  // namespace
