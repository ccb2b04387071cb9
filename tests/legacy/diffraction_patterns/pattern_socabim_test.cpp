// The Socabim UXD reader on small hand-made files.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using pattern_test::Expect_Error;
using pattern_test::Expect_No_Error;

namespace {

// Runs short UXD texts through the Socabim reader and compares the resulting record, or the error
// message, with what is expected. Read puts the text in a file, hands it to the reader and returns
// the record; Expect_Y then checks the point count and the intensities. The title is set before
// reading, so a test can see that the reader leaves it alone. Errors are not part of the returned
// record but of the shared error state, so they are checked right after the read they belong to.
struct Uxd : pattern_test::Pattern_Files {
    DIFFRACTION_PATTERN_TYPE Read(const std::string& text, int32_t npoints = 0) {
        DIFFRACTION_PATTERN_TYPE p;
        p.Npoints = npoints;
        p.Title = "kept";
        Read_Socabim_Pattern(Open(text, "p.uxd"), p);
        return p;
    }
    static void Expect_Y(const DIFFRACTION_PATTERN_TYPE& p, const std::vector<float>& y) {
        ASSERT_EQ(p.Npoints, static_cast<int32_t>(y.size()));
        for (int32_t i = 1; i <= p.Npoints; ++i) EXPECT_FLOAT_EQ(p.Y(i), y[static_cast<std::size_t>(i - 1)]) << i;
    }
};

// Start 10.0 and step 0.02 without a step count, so the values in the file decide how many points
// there are. It ends with a line break, so a case can append its kind line directly.
const std::string Head = "; a comment\n_2THETA=10.0\n_STEPSIZE=0.02\n";

}  // namespace

TEST_F(Uxd, LayoutsAndKinds) {
    // An empty sigma list means the variances equal the intensities. For counts per second the
    // variance is the magnitude of the rate divided by the step time: with _STEPTIME=2, 50 gives
    // 25 and -8 gives 4. A value that cannot be read ends the data without an error: in "1 2 3",
    // "4 x 6", "7" the points are 1 to 4, and the 7 on the next line is not taken.
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> y, sigma;
    } cases[] = {
        {"angle and one count", Head + "_2THETACOUNTS\n55.0 100\n55.02 200\n\n55.04 300\n", {100, 200, 300},
         {100, 200, 300}},
        {"eight counts a line", Head + "_COUNTS\n1 2 3 4 5 6 7 8\n9 10 11 12 13 14 15 16\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}},
        {"counts per second", Head + "_STEPTIME=2\n_CPS\n50\n-8\n", {50, -8}, {25, 4}},
        {"';' with s = 1", Head + "_STEPTIME=1\n_2THETACPS\n10.0;7\n10.02;9\n", {7, 9}, {7, 9}},
        {"',' with s = 2", Head + "_COUNTS\n1,2,3\n4,5\n6\n", {1, 2, 3, 4, 5, 6}, {}},
        // the variance of a negative count is its magnitude (it was negative)
        {"negative counts", Head + "_2THETACOUNTS\n10 5\n10.02 -8\n", {5, -8}, {5, 8}},
        {"tabs", Head + "_COUNTS\n1\t2\t3\n", {1, 2, 3}, {}},
        {"kind line with '='", Head + "_COUNTS=ignored\n_DATA=skipped\n\nskipped too\n4 5\n", {4, 5}, {}},
        {"cps kind line with '='", Head + "_STEPTIME=1\n_CPS=x\n_DATA=skipped\n4 5\n", {4, 5}, {}},
        {"a failing value, blank layout", Head + "_COUNTS\n1 2 3\n4 x 6\n7\n", {1, 2, 3, 4}, {}},
        {"a failing value, ','", Head + "_COUNTS\n1,2,3\n4,5,x\n", {1, 2, 3, 4, 5}, {}},
        {"a failing angle", Head + "_2THETACOUNTS\n10 1\nx 2\n", {1}, {}},
        {"crlf", "_2THETA=10.0\r\n_STEPSIZE=0.02\r\n_COUNTS\r\n1 2\r\n", {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DIFFRACTION_PATTERN_TYPE p = Read(c.text);
        Expect_No_Error();
        Expect_Y(p, c.y);
        const std::vector<float>& s = c.sigma.empty() ? c.y : c.sigma;
        for (int32_t i = 1; i <= p.Npoints; ++i) {
            EXPECT_FLOAT_EQ(p.Sigma(i), s[static_cast<std::size_t>(i - 1)]);
            // The abscissae come from the header, not from the angle column: the first case lists
            // angles from 55.0, yet its x values start at 10.0.
            EXPECT_FLOAT_EQ(p.X(i), 10.0f + static_cast<float>(i - 1) * 0.02f);
        }
        EXPECT_FLOAT_EQ(p.X_Max, 10.0f + static_cast<float>(p.Npoints - 1) * 0.02f);
        EXPECT_EQ(p.Title.Trimmed(), "kept");
    }
}

TEST_F(Uxd, HeaderValues) {
    // No "_STEPCOUNT": (160 - 10) / 0.02 + 1 = 7501 points allocated, three read.
    const std::string file = "_WL1=1.5406\n_WL2=1.5444\n_WLRATIO=0.5\n"
                             "_2THETA=10.0\n_STEPSIZE=0.02\n_2THETA=\n_COUNTS\n" + std::string(8000, ' ') + "\n5 6 7\n";
    const DIFFRACTION_PATTERN_TYPE p = Read(file);
    Expect_No_Error();
    // The arrays keep the room computed from the header, while Npoints is the number of values
    // read. The size also shows that the later empty "_2THETA=" did not replace the start: from 0
    // it would be 160 / 0.02 + 1 = 8001.
    EXPECT_EQ(p.Y.Size(), 7501);
    Expect_Y(p, {5, 6, 7});
    EXPECT_FLOAT_EQ(p.Conversion(1), 1.5406f);
    EXPECT_FLOAT_EQ(p.Conversion(2), 1.5444f);
    EXPECT_FLOAT_EQ(p.Conversion(3), 0.5f);
    EXPECT_FLOAT_EQ(p.Y_Min, 5.0f);
    EXPECT_FLOAT_EQ(p.Y_Max, 7.0f);
    // The kind line ends the header before "_2THETA" could take it.
    const DIFFRACTION_PATTERN_TYPE q = Read("_STEPSIZE=1\n_2THETA=3\n_2THETACOUNTS\n3 9\n");
    EXPECT_FLOAT_EQ(q.X_Min, 3.0f);
    Expect_Y(q, {9});
    // More values than the count: the arrays grow, every value kept.
    std::string many = "_2THETA=1\n_STEPSIZE=1\n_STEPCOUNT=2\n_COUNTS\n";
    std::vector<float> want;
    for (int i = 1; i <= 40; ++i) {
        many += std::to_string(i) + (i % 20 ? " " : "\n");  // forty words on two lines
        want.push_back(static_cast<float>(i));
    }
    const DIFFRACTION_PATTERN_TYPE r = Read(many);
    Expect_No_Error();
    Expect_Y(r, want);
    // With start 1 and step 1 the last point is 1 + 39 = 40, so x is also right for points beyond
    // the announced two.
    EXPECT_FLOAT_EQ(r.X(40), 40.0f);
    // Points added by growing get the same start status as those allocated at first.
    EXPECT_EQ(r.Point_Status(40), 1);
    std::string wide = "_2THETA=1\n_STEPSIZE=1\n_COUNTS\n";
    // Eighty values of two characters each make one line of 160.
    for (int i = 1; i <= 80; ++i) wide += "1 ";
    EXPECT_EQ(Read(wide + "\n").Npoints, 80);  // a line past 132 characters read whole
}

TEST_F(Uxd, ComputedCountFilledExactly) {
    // No "_STEPCOUNT": room for (160 - 10) / 0.02 + 1 = 7501 points; a file of
    // exactly that many values fills it; one more grows every array together.
    for (const int n : {7501, 7502}) {
        SCOPED_TRACE(n);
        std::string file = "_2THETA=10.0\n_STEPSIZE=0.02\n_COUNTS\n";
        // Values repeat every 977 points, out of step with the lines of eight, so a lost or
        // shifted value shows up. The remainders run from 0 to 976, which gives the minimum and
        // maximum checked below.
        for (int i = 1; i <= n; ++i) file += std::to_string(i % 977) + (i % 8 == 0 || i == n ? "\n" : " ");
        const DIFFRACTION_PATTERN_TYPE p = Read(file);
        Expect_No_Error();
        ASSERT_EQ(p.Npoints, n);
        if (n == 7501) {
            EXPECT_EQ(p.Y.Size(), n);
        } else {
            // How far the arrays grow is left open; only that they hold every point and all have
            // the same size.
            EXPECT_GE(p.Y.Size(), n);
        }
        for (const int32_t size : {p.X.Size(), p.Sigma.Size(), p.Point_Status.Size(), p.Ycalc.Size(),
                                   p.Background.Size(), p.Point_Contributions.Size()})
            EXPECT_EQ(size, p.Y.Size());
        // Both sides of the first line break (8 and 9) and of the computed room (7501 and 7502).
        for (const int32_t i : {1, 8, 9, 7500, 7501, n}) {
            EXPECT_EQ(p.Y(i), static_cast<float>(i % 977)) << i;
            EXPECT_EQ(p.Sigma(i), p.Y(i)) << i;
            // Compared exactly, so the reader has to compute x in single precision as start plus
            // (i - 1) times step; a running sum of steps could round differently.
            EXPECT_EQ(p.X(i), 10.0f + static_cast<float>(i - 1) * 0.02f) << i;
        }
        // 10 + 7500 * 0.02 is 160, but 0.02 is not exact in single precision, hence a tolerance.
        EXPECT_NEAR(p.X(7501), 160.0f, 1e-3f);
        EXPECT_EQ(p.X_Max, p.X(n));
        EXPECT_EQ(p.Y_Min, 0.0f);
        EXPECT_EQ(p.Y_Max, 976.0f);
    }
}

TEST_F(Uxd, Failures) {
    // The "mode" message stands for a header that cannot be used or has no data after it, the
    // "instr" message for a kind line followed by no values. The last case passes the header
    // checks: from 170 the count is (160 - 170) / 0.02 + 1 = -499, and the message is the one the
    // allocation gives for a count that is not positive.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"_2THETA=10\n_STEPSIZE=0.02\n", " Error on Socabim UXD Intensity file, check your mode parameter!"},
        {"_2THETA=10\n_STEPSIZE=0.02\n_COUNTS=1\n", " Error on Socabim UXD Intensity file, check your mode parameter!"},
        {"_2THETA=ten\n_COUNTS\n1\n", " Error on Socabim UXD Intensity file, check your mode parameter!"},
        {"_STEPCOUNT 7\n_COUNTS\n1\n", " Error on Socabim UXD Intensity file, check your mode parameter!"},
        {"_2THETA=10\n_STEPSIZE=0\n_COUNTS\n1\n", " Error in Intensity file, Number of points negative or zero!"},
        {"_2THETA=10\n_STEPSIZE=0.02\n_COUNTS\n\n\n", " Error on Socabim UXD Intensity file, check your instr parameter!"},
        {"_2THETA=10\n_STEPSIZE=0.02\n_COUNTS=\n_X=1\n\n",
         " Error on Socabim UXD Intensity file, check your instr parameter!"},
        {"_2THETA=10\n_STEPSIZE=0.02\n_CPS\n1\n",
         " Error on Socabim UXD Intensity file, _STEPTIME missing for a counts-per-second file"},
        {"_2THETA=170\n_STEPSIZE=0.02\n_COUNTS\n1\n", " Attempt to allocate Diffraction_Pattern with 0-dimension "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The returned record is dropped, so nothing here fixes what it holds after a failed read.
        Read(c.text);
        Expect_Error(c.message);
    }
}
