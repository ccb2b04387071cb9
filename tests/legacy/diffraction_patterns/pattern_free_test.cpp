// The older free-format pattern reader: numbers lines, BANK lines, the ".MDI"
// variant, header rules and its failures.
#include <gtest/gtest.h>

#include <string>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using Free = Pattern_Files;

// n intensities, seven to a line.
std::string Intensities(int n, int per_line = 7) {
    // Point i is (37 i mod 1000) + 5, so the values stay within 5 to 1004: point 1 is 42, point 27
    // is 1004 and point 28 falls back to 41. A test can recompute the expected value from the
    // index.
    std::string s;
    for (int i = 1; i <= n; ++i) {
        s += " " + std::to_string((i * 37) % 1000 + 5);
        if (i % per_line == 0 || i == n) s += "\n";
    }
    return s;
}

// The range line gives (90 - 10) / 0.05 + 1 = 1601 points, which fill 228 lines of seven values
// and one of five. The reader must go on across line ends until it has that count.
TEST_F(Free, NumbersLineAndIntensitiesOverManyLines) {
    DIFFRACTION_PATTERN_TYPE p;
    Read_Free_Pattern(Open("A title line\n  10.0  0.05  90.0\n" + Intensities(1601)), p);
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 1601);
    EXPECT_EQ(p.Title.Trimmed(), "A title line");
    EXPECT_EQ(p.X_Min, 10.0f);
    EXPECT_FLOAT_EQ(p.Step, 0.05f);  // as GETNUM reads it
    EXPECT_EQ(p.X_Max, 90.0f);
    EXPECT_EQ(p.Scattering_Variable, "2theta");
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= 1601; ++i) {
        const float y = float((i * 37) % 1000 + 5);
        EXPECT_EQ(p.Y(i), y);
        EXPECT_EQ(p.Sigma(i), y);
        // The expected X uses p.Step rather than 0.05f, so this exact comparison holds even if the
        // step read differs in its last bits.
        EXPECT_EQ(p.X(i), float(i - 1) * p.Step + 10.0f);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_EQ(p.Y_Min, lo);
    EXPECT_EQ(p.Y_Max, hi);
    EXPECT_TRUE(p.Sigma_Is_Variance);
}

// Every header is followed by 21 intensities, the count its range asks for: (30 - 10) / 1 + 1 or
// (1100 - 1000) / 5 + 1. A header line taken for the range would show up as an error or another
// count.
TEST_F(Free, HeaderRules) {
    struct Case {
        const char* name;
        std::string header;
        std::string title;     // expected title, trimmed
        const char* variable;  // expected scattering variable
    };
    // A TITLE comment wins over the first header line and over words after the third number.
    // Without one the first header line is the title, and the trailing words serve when there is
    // no header line. Trimmed leaves a leading blank in place, so the expected texts carry it.
    const Case cases[] = {
        {"title after the third number", "10.0 1.0 30.0 Trailing words here\n", " Trailing words here", "2theta"},
        {"seven header lines", "h1\nh2\nh3\nh4\nh5\nh6\nh7\n10 1 30\n", "h1", "2theta"},
        {"comments do not count", "h1\n!c\n#c\nh2\nh3\nh4\nh5\nh6\n!c\nh7\n10 1 30\n", "h1", "2theta"},
        {"blank header line gives a blank title", "\nsecond\n10 1 30\n", "", "2theta"},
        {"TITLE comment", "! TITLE: From comment\nheader\n10 1 30 trailing\n", " From comment", "2theta"},
        {"Title: comment", "# Title: Other\n10 1 30\n", "Other", "2theta"},
        {"time-of-flight range", "tof\n1000.0 5.0 1100.0\n", "tof", "TOF"},
        {"named variable kept", "! Scattering variable: Q\nq\n1000.0 5.0 1100.0\n", "q", "Q"},
        {"two numbers are a header line", "1 2\n10 1 30\n", "1 2", "2theta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        // A title set beforehand shows whether the reader replaces it: the blank first line must
        // give an empty title, not leave this one.
        p.Title = "caller";
        Read_Free_Pattern(Open(c.header + Intensities(21)), p);
        Expect_No_Error();
        EXPECT_EQ(p.Title.Trimmed(), c.title);
        EXPECT_EQ(p.Scattering_Variable, c.variable);
        EXPECT_EQ(p.Npoints, 21);
    }
}

// With comment lines alone before the range, nothing supplies a title and the caller's one stays.
// The set-point temperature behaves differently: it is reset to 0 although the file does not
// mention it.
TEST_F(Free, LabelsTemperatureAndUntouchedTitle) {
    DIFFRACTION_PATTERN_TYPE p;
    p.Title = "as the caller had it";
    p.Setpoint_Temperature = 7.0f;
    Read_Free_Pattern(Open("! Legend_X 2Theta (deg)\n! Legend_Y: Counts\n! TSAMP 295.0\n10 1 30\n" + Intensities(21)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "as the caller had it");
    EXPECT_EQ(p.X_Label.Trimmed(), "2Theta (deg)");
    EXPECT_EQ(p.Y_Label.Trimmed(), "Counts");
    EXPECT_EQ(p.Sample_Temperature, 295.0f);
    EXPECT_EQ(p.Setpoint_Temperature, 0.0f);
    // A TSAMP that does not read is 0; a TSAMP on a header line counts too.
    DIFFRACTION_PATTERN_TYPE q;
    Read_Free_Pattern(Open("! TSAMP abc\nrun TSAMP 12.5\n10 1 30\n" + Intensities(21), "q.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Sample_Temperature, 12.5f);
    DIFFRACTION_PATTERN_TYPE r;
    Read_Free_Pattern(Open("! TSAMP abc\n10 1 30\n" + Intensities(21), "r.dat"), r);
    EXPECT_EQ(r.Sample_Temperature, 0.0f);
}

// "BANK 1 21" is nine characters, so 37 blanks put the start at column 47. The line gives no end;
// it follows as 1000 + 20 * 10 = 1200.
TEST_F(Free, BankLineAndMdiVariant) {
    // BANK: count in columns 5-41, start and step in columns 47-90.
    const std::string bank = "BANK 1 21" + std::string(46 - 9, ' ') + "1000.0 10.0\n";
    DIFFRACTION_PATTERN_TYPE p;
    Read_Free_Pattern(Open("gsas-like\n" + bank + Intensities(21)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Npoints, 21);
    EXPECT_EQ(p.X_Min, 1000.0f);
    EXPECT_EQ(p.Step, 10.0f);
    EXPECT_EQ(p.X_Max, 1200.0f);
    EXPECT_EQ(p.Scattering_Variable, "TOF");

    // .MDI: the first non-comment line is the title, the next holds start,
    // step and (word 6) the end; no header-line limit applies.
    DIFFRACTION_PATTERN_TYPE m;
    // The extension is passed with trailing blanks and must still select this variant. Words 3 to
    // 5 and word 7 are not used, and (20 - 10) / 0.5 + 1 gives the 21 points.
    Read_Free_Pattern(Open("! comment\nMDI title\n10.0 0.5 x y z 20.0 w\n" + Intensities(21), "m.mdi"), m, ".MDI  ");
    Expect_No_Error();
    EXPECT_EQ(m.Title.Trimmed(), "MDI title");
    EXPECT_EQ(m.X_Min, 10.0f);
    EXPECT_EQ(m.Step, 0.5f);
    EXPECT_EQ(m.X_Max, 20.0f);
    EXPECT_EQ(m.Npoints, 21);
}

// Npoints and the state of Y tell how far the reader came. The count is stored before it is
// checked, and Y is allocated once the count is accepted: ten points leave Npoints at 10 and no Y,
// while a file one value short leaves 21 and an allocated Y.
TEST_F(Free, Failures) {
    struct Case {
        const char* name;
        std::string text;
        const char* ext;
        const char* message;
        int32_t npoints;  // Npoints after the failure
        bool allocated;
    };
    const std::string eight = "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\n10 1 30\n";
    // The counts follow from the ranges: 10 to 19 by 1 gives 10, which is refused, and 30 to 10 by
    // 1 gives -20 + 1 = -19. A step of 1e-30 is treated as zero. A zero step has its own message
    // in the ordinary layout, while the MDI layout reports the general range error.
    const Case cases[] = {
        {"end of file in the header", "title\nonly words\n", nullptr, " End of file *.dat", 0, false},
        {"eighth header line", eight + Intensities(21), nullptr,
         " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !", 0, false},
        {"step zero", "t\n10.0 0.0 90.0\n", nullptr, " Error in Intensity file, Step value was zero!", 0, false},
        {"step 1e-30", "t\n10.0 1e-30 90.0\n", nullptr, " Error in Intensity file, Step value was zero!", 0, false},
        {"ten points", "t\n10.0 1.0 19.0\n" + Intensities(10), nullptr,
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 10, false},
        {"start above end", "t\n30.0 1.0 10.0\n" + Intensities(30), nullptr,
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", -19, false},
        {"short file", "t\n10.0 1.0 30.0\n" + Intensities(20), nullptr,
         " Error in Intensity file, Number of intensities values is wrong!!", 21, true},
        {"a word among the intensities", "t\n10.0 1.0 30.0\n1 2 3 x\n", nullptr,
         " Error in Intensity file, Number of intensities values is wrong!!", 21, true},
        {"huge count from a tiny step", "t\n0.0 2e-6 4000.0\n1 2 3\n", nullptr,
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 2000000000, false},
        {"BANK count 2147483647", "BANK 1 2147483647" + std::string(46 - 17, ' ') + "1.0 1.0\n1 2\n", nullptr,
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 2147483647, false},
        {"BANK line that does not read", "BANK one two\n", nullptr,
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 0, false},
        {"MDI numbers line of five words", "title\n10 1 a b 30\n", ".MDI",
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 0, false},
        {"MDI step zero", "title\n10 0 a b c 30\n", ".MDI",
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 0, false},
        {"MDI step 1e-30", "title\n10 1e-30 a b c 30\n", ".MDI",
         " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        if (c.ext) {
            Read_Free_Pattern(Open(c.text), p, c.ext);
        } else {
            Read_Free_Pattern(Open(c.text), p);
        }
        Expect_Error(c.message);
        EXPECT_EQ(p.Npoints, c.npoints);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

}  // namespace
