// The older readers of other facilities' files: DMC/HRPT, NLS and G41.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using Facilities = Pattern_Files;

// Checks the DMC/HRPT, NLS and G41 readers, which take their point count from a header and then
// read intensities and, where present, sigmas. The helpers build column or free-format text, Open
// turns it into a unit, and the tests compare the record and the shared error state after the
// read. Stored sigmas are variances: squares of the sigmas in the file, or values derived from the
// intensities where DMC and G41 files have none. The failure tables also record whether the arrays
// had been allocated, which separates header failures from data failures.
const char* const Instr = " Error in Intensity file, check your instr parameter!";
// Differs from Instr by a second blank after "in". The messages are compared in full, so NLS cases
// need this one and G41 cases the other.
const char* const Instr2 = " Error in  Intensity file, check your instr parameter!";
const char* const Count = " Error in Intensity file, Number of points negative or zero!";
// DMC reports a bad count with this text, where NLS and G41 use Count.
const char* const Too_Low = " Number of points too low! check your instr parameter!";

// Values in fields of 8 columns, ten to a line.
std::string Eights(const std::vector<double>& v) {
    // Lines break after ten values, so 20 points make two lines. The NLS and DMC cases rely on
    // this, since a block or a sigma section starts on a new line.
    std::vector<std::string> g;
    for (double x : v) g.push_back(Real_Field(x, 8, 1));
    return Grouped(g, 10);
}
std::vector<double> Ramp(int n, double first, double step) {
    // A step of 0 gives a constant list: Ramp(10, 2, 0) is ten values of 2.
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * i);
    return v;
}

// ---- DMC / HRPT ----

const std::string Dmc_Head = "DMC title\nfree line\n5.0 0.1 6.9\n";

TEST_F(Facilities, DmcCountsAndSigmas) {
    // Twenty points from 5.0 to 6.9; no sigma lines: variance |Y|.
    std::vector<double> y = Ramp(20, 10, 2);
    // Index 3 is point 4. The negative intensity shows that the variance is its absolute value, 9,
    // while Y_Min keeps the sign.
    y[3] = -9;
    DIFFRACTION_PATTERN_TYPE p;
    p.Scale_Factor = 2.0f;
    Read_Dmc_Hrpt_Pattern(Open(Dmc_Head + Eights(y)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "DMC title");
    ASSERT_EQ(p.Npoints, 20);
    // The reader overwrites the 2.0 set before the call, so a scale factor stored earlier does not
    // survive a read.
    EXPECT_EQ(p.Scale_Factor, 0.0f);
    EXPECT_EQ(p.X_Max, 6.9f);
    for (int i = 1; i <= 20; ++i) EXPECT_FLOAT_EQ(p.Sigma(i), std::fabs(float(y[i - 1]))) << i;
    EXPECT_EQ(p.Y_Min, -9.0f);

    // Sigma lines follow: variances are their squares.
    DIFFRACTION_PATTERN_TYPE q;
    // The second ramp runs from 1 to 20 as sigmas, hence a variance of 20 * 20 = 400 at the last
    // point.
    Read_Dmc_Hrpt_Pattern(Open(Dmc_Head + Eights(y) + Eights(Ramp(20, 1, 1)), "q.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Sigma(1), 1.0f);
    EXPECT_EQ(q.Sigma(20), 400.0f);

    // The file ends inside the intensities: the rest are 0, no error.
    DIFFRACTION_PATTERN_TYPE r;
    // One line of ten values for 20 declared points. Running out of intensities is accepted here,
    // unlike a word among them, which is an error in DmcFailures.
    Read_Dmc_Hrpt_Pattern(Open(Dmc_Head + Eights(Ramp(10, 4, 0)), "r.dat"), r);
    Expect_No_Error();
    EXPECT_EQ(r.Y(10), 4.0f);
    EXPECT_EQ(r.Y(11), 0.0f);
    EXPECT_EQ(r.Sigma(11), 0.0f);
    EXPECT_EQ(r.Sigma(10), 4.0f);

    // A first sigma line holding a word means no sigmas.
    DIFFRACTION_PATTERN_TYPE s;
    Read_Dmc_Hrpt_Pattern(Open(Dmc_Head + Eights(y) + "    none\n", "s.dat"), s);
    Expect_No_Error();
    // Falls back to the intensity of point 2, 10 + 2 = 12. The first sigma line decides: if it
    // reads as numbers, the rest must follow, or the read fails as in "sigmas stop early".
    EXPECT_EQ(s.Sigma(2), 12.0f);
}

TEST_F(Facilities, DmcFailures) {
    const std::string y = Eights(Ramp(20, 1, 1));
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        bool allocated;
    };
    // The least count accepted is 20, and 5.0 to 6.8 by 0.1 gives 19. Steps of 0 and 1e-30 and the
    // huge range must be refused before allocation; in single precision 2147483646 becomes
    // 2147483648, already past the 32-bit integer range. Failures in the values themselves leave
    // the arrays allocated.
    const Case cases[] = {
        {"empty file", "", " Error in Intensity file (first line), check your instr parameter!", false},
        {"one line", "title\n", " Error in Intensity file (second line), check your instr parameter!", false},
        {"range not numbers", "title\nfree\nfrom to by\n",
         " Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!", false},
        {"19 points", "title\nfree\n5.0 0.1 6.8\n" + y, Too_Low, false},
        {"step 0", "title\nfree\n5.0 0.0 6.8\n" + y, Too_Low, false},
        {"step 1e-30", "title\nfree\n5.0 1e-30 6.8\n" + y, Too_Low, false},
        {"count 2147483647", "title\nfree\n0.0 1.0 2147483646.0\n" + y, Too_Low, false},
        {"word in the intensities", Dmc_Head + "      1.    abc\n",
         " Error in Intensity file (intensities), check your instr parameter!", true},
        {"sigmas stop early", Dmc_Head + y + Eights(Ramp(10, 1, 1)),
         " Error in Intensity file (sigmas), check your instr parameter!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_Dmc_Hrpt_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

// ---- NLS ----

TEST_F(Facilities, NlsBlocksAndSigmaFloor) {
    // A block is a line of ten intensities followed by a line of ten sigmas. The first block gets
    // two zero sigmas, to compare point 1 with a later point.
    std::string blocks;
    for (int k = 0; k < 3; ++k) {
        std::vector<double> s = Ramp(10, 2, 0);
        if (k == 0) {
            s[0] = 0.0;
            s[1] = 0.0;
        }
        blocks += Eights(Ramp(10, 100 + 10 * k, 1)) + Eights(s);
    }
    DIFFRACTION_PATTERN_TYPE p;
    // The header gives (27.0 - 10.0) / 0.5 + 1 = 35 points, which is not a multiple of the block
    // length of ten.
    Read_Nls_Pattern(Open("   ! NLS run 12\n! more\n10.0 0.5 27.0\n" + blocks), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "! NLS run 12");
    ASSERT_EQ(p.Npoints, 35);  // two blocks read
    EXPECT_EQ(p.Sigma(1), 0.0f);   // point 1 has no floor
    EXPECT_EQ(p.Sigma(2), 1.0f);   // a sigma of 0 elsewhere becomes 1
    EXPECT_EQ(p.Sigma(3), 4.0f);
    // The second block runs from 110 to 119, so this is its last value. Point 21 stays 0 although
    // the text has a third block starting at 120, and the points not read still get the variance
    // floor of 1.
    EXPECT_EQ(p.Y(20), 119.0f);
    EXPECT_EQ(p.Y(21), 0.0f);
    EXPECT_EQ(p.Sigma(35), 1.0f);
    EXPECT_EQ(p.X(35), 34 * 0.5f + 10.0f);

    // The first line holding the numbers is the title too.
    DIFFRACTION_PATTERN_TYPE q;
    Read_Nls_Pattern(Open("10.0 1.0 29.0\n" + blocks, "q.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Title.Trimmed(), "10.0 1.0 29.0");
    EXPECT_EQ(q.Npoints, 20);
}

TEST_F(Facilities, NlsFailures) {
    const std::string block = Eights(Ramp(10, 1, 1)) + Eights(Ramp(10, 1, 0));
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        bool allocated;
    };
    // The range 29.0 to 10.0 gives -18 points and is refused like the zero step. The last two
    // cases ask for 30 points and spoil the second block; the digit closing the message is 1 for
    // intensities and 2 for sigmas.
    const Case cases[] = {
        {"end among comments", "! a\n! b\n", Instr2, false},
        {"two values", "! a\n10.0 1.0\n" + block, Instr2, false},
        {"step 0", "10.0 0.0 29.0\n" + block, Count, false},
        {"step 1e-30", "10.0 1e-30 29.0\n" + block, Count, false},
        {"count 2147483647", "0.0 1.0 2147483646.0\n" + block, Count, false},
        {"end below start", "29.0 1.0 10.0\n" + block, Count, false},
        {"bad intensities", "10.0 1.0 39.0\n" + block + "     abc\n", " Error in (NLS) Intensity file, check your instr parameter!1", true},
        {"bad sigmas", "10.0 1.0 39.0\n" + block + Eights(Ramp(10, 1, 1)),
         " Error in (NLS) Intensity file, check your instr parameter!2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_Nls_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

// ---- G41 ----

std::string G41_File(const std::string& header, const std::vector<double>& y, const std::vector<double>& s = {}) {
    // Three text lines and a comment come before the header, then start and step, then the end of
    // the range: 10.0 + 4 * 0.1 = 10.4 fits five points. std::to_string writes six decimals, so a
    // sigma of 0.0005 is not lost.
    std::string text = "G41 title\nsecond\nthird\n  ! comment\n" + header + "\n10.0 0.1\n10.4\n";
    for (double v : y) text += " " + std::to_string(v);
    text += "\n";
    for (double v : s) text += " " + std::to_string(v);
    return text + "\n";
}

TEST_F(Facilities, G41RatioAndSigmaFloor) {
    const std::vector<double> y = {10, 20, 30, 40, -50};
    struct Case {
        const char* header;
        std::vector<double> s;
        std::vector<float> variance;
    };
    // The header holds the count, two temperatures, the sigma flag and two monitors. Without
    // sigmas the variance is |Y| times the monitor ratio: 5000 / 2500 = 2 turns 10 into 20 and -50
    // into 100. If either monitor is 1 the ratio is left out. With the flag set the sigmas are
    // squared, and 0.0005 and 0 both end as 1.
    const Case cases[] = {
        {"5 1.5 2.5 0 5000 2500", {}, {20, 40, 60, 80, 100}},
        {"5 1.5 2.5 0 5000 1", {}, {10, 20, 30, 40, 50}},
        {"5 1.5 2.5 0 1 2500", {}, {10, 20, 30, 40, 50}},
        {"5 1.5 2.5 1 5000 2500", {0.0005, 3, 0, 2, 1}, {1, 9, 1, 4, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        DIFFRACTION_PATTERN_TYPE p;
        Read_G41_Pattern(Open(G41_File(c.header, y, c.s)), p);
        Expect_No_Error();
        EXPECT_EQ(p.Title.Trimmed(), "G41 title");
        ASSERT_EQ(p.Npoints, 5);
        EXPECT_EQ(p.Sample_Temperature, 1.5f);
        EXPECT_EQ(p.Setpoint_Temperature, 2.5f);
        EXPECT_EQ(p.X_Max, 10.4f);
        for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(p.Sigma(i), c.variance[i - 1]) << i;
        EXPECT_EQ(p.Y_Min, -50.0f);
    }
    DIFFRACTION_PATTERN_TYPE p;
    Read_G41_Pattern(Open(G41_File("5 1.5 2.5 0 5000 2500", y)), p);
    EXPECT_EQ(p.Monitor, 5000.0f);  // the first monitor
}

TEST_F(Facilities, G41Failures) {
    const std::vector<double> y = {1, 2, 3};
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        bool allocated;
    };
    // Six header values are required, so five fail before allocation, as do the counts 0 and
    // 2147483647. Too few intensities is an error here, unlike in the DMC reader, and a sigma flag
    // of 1 makes the sigma values compulsory.
    const Case cases[] = {
        {"five header values", G41_File("3 1.5 2.5 0 5000", y), Instr, false},
        {"end among comments", "t\n2\n3\n! a\n", Instr, false},
        {"end before line 3", "t\n2\n", Instr, false},
        {"count 0", G41_File("0 1 1 0 1 1", y), Count, false},
        {"count 2147483647", G41_File("2147483647 1 1 0 1 1", y), Count, false},
        {"too few intensities", G41_File("4 1 1 0 1 1", y), Instr, true},
        {"missing sigmas", G41_File("3 1 1 1 1 1", y), Instr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per case keeps arrays from an earlier case out of the Allocated check.
        DIFFRACTION_PATTERN_TYPE p;
        Read_G41_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

}  // namespace
