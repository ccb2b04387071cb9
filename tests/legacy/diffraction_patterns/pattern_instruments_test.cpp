// The older instrument pattern readers: K2E/K24, K2C/K3E, time-variable
// scans and the old K2C format, on files written field by field here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using Instruments = Pattern_Files;

// These two texts differ by one blank after "in". Expect_Error compares the whole text, so a case
// has to name the right one.
const char* const Instr = " Error in Intensity file, check your instr parameter!";
const char* const Instr2 = " Error in  Intensity file, check your instr parameter!";
const char* const Count = " Error in Intensity file, Number of points negative or zero!";

// Pairs of an integer field and a real field without a point.
std::string Pairs(const std::vector<int>& div, const std::vector<long>& y, std::size_t iw, std::size_t fw,
                  std::size_t per_line) {
    // The length of y sets the number of pairs, so div must be at least as long.
    std::vector<std::string> g;
    for (std::size_t i = 0; i < y.size(); ++i) g.push_back(Int_Field(div[i], iw) + Int_Field(y[i], fw));
    return Grouped(g, per_line);
}

// ---- K2E / K24 ----

std::string K2E_Line4(const std::string& monitor, const std::string& xmin, const std::string& step,
                      const std::string& tset, const std::string& tsample) {
    // The fields end at columns 13, 31, 85, 94, 103 and 112. The fixed 999 lies between the
    // set-point and the sample temperature; no test expects it, so it would show up if the reader
    // took the wrong columns.
    return Field(monitor, 13) + std::string(10, ' ') + Field(xmin, 8) + std::string(45, ' ') + Field(step, 9) +
           Field(tset, 9) + Field("999", 9) + Field(tsample, 9) + "\n";
}

// The line after the pairs belongs to the layout: without it the reader reports an error although
// the pairs were read. Passing false for trailing lets K2EFailures reach that last check.
std::string K2E_File(int n, const std::vector<int>& div, const std::vector<long>& y, bool trailing = true) {
    return "first line\nTitle part\nsecond part\n" + K2E_Line4("50000", "10000", "0.100", "300000", "295.5") +
           Int_Field(n, 4) + "\n" + Pairs(div, y, 2, 8, 10) + (trailing ? "END\n" : "");
}

// Without a point, the start and the set-point temperature take three implied decimals: 10000 is
// 10.0 and 300000 is 300.0. A written point, as in 0.100, is kept, and the monitor is taken as it
// stands. A divisor of zero or less counts as 1, and the variance is |Y| / divisor: the sixth
// point, -40 with divisor 2, gives 20.
TEST_F(Instruments, K2EReadsHeaderPairsAndDivisors) {
    std::vector<int> div(25, 2);
    std::vector<long> y(25);
    for (int i = 0; i < 25; ++i) y[i] = 100 + 10 * i;
    div[3] = 0;
    div[4] = -3;
    y[5] = -40;
    DIFFRACTION_PATTERN_TYPE p;
    p.Scale_Factor = 3.0f;
    Read_K2E_K24_Pattern(Open(K2E_File(25, div, y)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "Title part second part");
    EXPECT_EQ(p.Monitor, 50000.0f);
    EXPECT_EQ(p.X_Min, 10.0f);  // "10000" with three implied decimals
    EXPECT_FLOAT_EQ(p.Step, 0.1f);
    EXPECT_EQ(p.Setpoint_Temperature, 300.0f);
    EXPECT_EQ(p.Sample_Temperature, 295.5f);
    EXPECT_EQ(p.Scale_Factor, 3.0f);  // not touched
    ASSERT_EQ(p.Npoints, 25);
    EXPECT_FLOAT_EQ(p.X_Max, 24 * p.Step + 10.0f);
    for (int i = 1; i <= 25; ++i) {
        const float d = (i == 4 || i == 5) ? 1.0f : 2.0f;
        EXPECT_EQ(p.Y(i), float(y[i - 1]));
        EXPECT_EQ(p.Sigma(i), std::fabs(float(y[i - 1])) / d) << i;
        EXPECT_EQ(p.X(i), float(i - 1) * p.Step + p.X_Min);
    }
    EXPECT_EQ(p.Y_Min, -40.0f);
    EXPECT_EQ(p.Y_Max, 340.0f);
}

TEST_F(Instruments, K2ETitleFullAtColumn180TakesNothingMore) {
    // These 180 characters fill the title, so the third line finds no room and "more" is dropped.
    const std::string line2 = std::string(179, 'a') + "b";
    DIFFRACTION_PATTERN_TYPE p;
    Read_K2E_K24_Pattern(Open("x\n" + line2 + "\nmore\n" + K2E_Line4("1", "1", "1", "1", "1") + "  11\n" +
                              Pairs(std::vector<int>(11, 1), std::vector<long>(11, 5), 2, 8, 10) + "E\n"),
                         p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Str(), line2);
}

// The count is stored before it is checked, so -3 and 9999 remain in Npoints with no Y allocated.
// A count of 30 is accepted and fails later: it needs three lines of ten pairs and two are there.
TEST_F(Instruments, K2EFailures) {
    const std::vector<int> d(12, 1);
    const std::vector<long> y(12, 7);
    const std::string head3 = "first line\nTitle part\nsecond part\n";
    const std::string line4 = K2E_Line4("50000", "10000", "0.100", "300000", "295.5");
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int32_t npoints;
        bool allocated;
    };
    const Case cases[] = {
        {"end in line 2", "first line\n", Instr2, 0, false},
        {"end before line 4", head3, Instr, 0, false},
        {"word in line 4", head3 + Field("abc", 13) + "\n", Instr, 0, false},
        {"word in line 5", head3 + line4 + "  x\n", Instr, 0, false},
        {"count 0", head3 + line4 + "   0\n" + Pairs(d, y, 2, 8, 10), Count, 0, false},
        {"count -3", head3 + line4 + "  -3\n" + Pairs(d, y, 2, 8, 10), Count, -3, false},
        {"count beyond the file", head3 + line4 + "9999\n" + Pairs(d, y, 2, 8, 10), Count, 9999, false},
        // A short last line reads as padded with zeros: only a missing line stops the pairs.
        {"end inside the pairs", head3 + line4 + "  30\n" + Pairs(d, y, 2, 8, 10), Instr2, 30, true},
        {"no trailing value", K2E_File(12, d, y, false), Instr, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_K2E_K24_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Npoints, c.npoints);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
    // Without the trailing value: Y read and X_Max set, X and Sigma still zero.
    DIFFRACTION_PATTERN_TYPE p;
    // The reader works in the order Y, X_Max, trailing line, then X and Sigma. A failure at the
    // trailing line therefore leaves the intensities in place and the other two at zero.
    Read_K2E_K24_Pattern(Open(K2E_File(12, d, y, false)), p);
    EXPECT_EQ(p.Y(12), 7.0f);
    EXPECT_FLOAT_EQ(p.X_Max, 11 * p.Step + 10.0f);
    EXPECT_EQ(p.X(2), 0.0f);
    EXPECT_EQ(p.Sigma(2), 0.0f);
}

// ---- K2C / K3E ----

std::string K2C_Header(const std::string& step, const std::string& a, const std::string& b) {
    // The step sits in columns 17 to 24 of the second line and the start in the first 8 of the
    // third. Without a point both take three implied decimals: 50 is 0.050 and 20000 is 20.0. On
    // the fourth line a is the monitor, and a / b can scale the variances.
    return "K2C title\n" + std::string(16, ' ') + Field(step, 8) + "\n" + Field("20000", 8) + "\n" + Field(a, 8) +
           Field(b, 8) + "\n";
}

// Data line m of the K2C tests: ten pairs, divisor 1 and intensity 100 m + k.
std::string K2C_Line(int m, std::vector<int> div = std::vector<int>(10, 1)) {
    std::vector<long> y;
    for (int k = 1; k <= 10; ++k) y.push_back(100 * m + k);
    return Pairs(div, y, 2, 6, 10);
}

// A line of -1000 intensities ends the K2C data.
std::string Marker_Line() { return Pairs(std::vector<int>(10, 1), std::vector<long>(10, -1000), 2, 6, 10); }

TEST_F(Instruments, K2CMarkerCountsAndAllocation) {
    std::string text = K2C_Header("50", "2000", "1000");  // step 0.050
    for (int m = 1; m <= 100; ++m) text += K2C_Line(m);
    text += Marker_Line();
    DIFFRACTION_PATTERN_TYPE p;
    Read_K2C_K3E_Pattern(Open(text), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "K2C title");
    EXPECT_EQ(p.X_Min, 20.0f);
    EXPECT_FLOAT_EQ(p.Step, 0.05f);
    EXPECT_EQ(p.Y.Size(), 3600);
    ASSERT_EQ(p.Npoints, 990);
    EXPECT_EQ(p.Monitor, 2000.0f);
    EXPECT_EQ(p.Y(990), 9910.0f);
    EXPECT_EQ(p.Sigma(990), 2.0f * 9910.0f);  // a / b = 2 doubles every variance
    EXPECT_EQ(p.Y(991), 10001.0f);            // the line before the marker is read, not counted
    EXPECT_FLOAT_EQ(p.X_Max, 989 * p.Step + 20.0f);
    EXPECT_EQ(p.Y_Min, 101.0f);
    EXPECT_EQ(p.Y_Max, 9910.0f);
}

TEST_F(Instruments, K2CWithCarriageReturns) {
    // A carriage return before each line end is no column of the layout.
    std::string text = K2C_Header("2000", "1", "0") + K2C_Line(1) + K2C_Line(2) + Marker_Line();
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    DIFFRACTION_PATTERN_TYPE p;
    Read_K2C_K3E_Pattern(Open(crlf), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Str().find('\r'), std::string::npos);
    EXPECT_FLOAT_EQ(p.Step, 2.0f);
    ASSERT_EQ(p.Npoints, 10);
    EXPECT_EQ(p.Y(10), 110.0f);
}

TEST_F(Instruments, K2CMarkerOnTheFirstTwoLinesLeavesNoPoint) {
    for (const std::string& data : {Marker_Line(), K2C_Line(1) + Marker_Line()}) {
        DIFFRACTION_PATTERN_TYPE p;
        Read_K2C_K3E_Pattern(Open(K2C_Header("1000", "1", "0") + data + K2C_Line(3)), p);
        Expect_No_Error();
        EXPECT_EQ(p.Npoints, 0);
        EXPECT_EQ(p.Y.Size(), 180);
        EXPECT_EQ(p.Y_Min, std::numeric_limits<float>::max());
        EXPECT_EQ(p.Y_Max, -std::numeric_limits<float>::max());
    }
}

// The variance is Y * f / |divisor|, with a divisor of 0 taken as 1; here a negative divisor
// counts by its size, unlike in K2E. f is a / b for b = 1000, but stays 1 for b = 0.5 and b = 0.
// With f = 2 the first three points give 202, 102 and 68.67.
TEST_F(Instruments, K2CMonitorRatioDivisorsAndShortLines) {
    struct Case {
        const char* a;
        const char* b;
        float f;
    };
    for (const Case& c : {Case{"2000", "1000", 2.0f}, Case{"2000", "0.5", 1.0f}, Case{"3000", "0", 1.0f}}) {
        SCOPED_TRACE(c.b);
        std::vector<int> div = {0, -2, -3, 1, 2, 4, 1, 1, 1, 1};
        // Line 2 holds three pairs only: the rest of its points read as 0.
        const std::string text = K2C_Header("2000", c.a, c.b) + K2C_Line(1, div) +
                                 Pairs({1, 1, 1}, {7, 8, 9}, 2, 6, 10) + K2C_Line(3) + K2C_Line(4) + Marker_Line();
        DIFFRACTION_PATTERN_TYPE p;
        Read_K2C_K3E_Pattern(Open(text), p);
        Expect_No_Error();
        ASSERT_EQ(p.Npoints, 30);
        EXPECT_EQ(p.Monitor, std::stof(c.a));
        const float expect[] = {101 * c.f, 102 * c.f / 2, 103 * c.f / 3, 104 * c.f, 105 * c.f / 2, 106 * c.f / 4};
        for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(p.Sigma(i), expect[i - 1]) << i;
        for (int i = 1; i <= 30; ++i) EXPECT_GE(p.Sigma(i), 0.0f) << i;
        EXPECT_EQ(p.Y(13), 9.0f);
        EXPECT_EQ(p.Y(14), 0.0f);
        EXPECT_EQ(p.Sigma(14), 0.0f);
        EXPECT_EQ(p.Y(21), 301.0f);
        EXPECT_EQ(p.Y(2), 102.0f);  // Y is never scaled
    }
}

TEST_F(Instruments, K2CFailures) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        bool allocated;
    };
    // A step of 0.00001 asks for 180 / 0.00001 = 18 million places, far more than the file could
    // fill, and is refused like a step of zero. Once Y is allocated, a word or a missing marker
    // gives the other message and leaves Y allocated.
    const Case cases[] = {
        {"step 0", K2C_Header("0", "1", "1") + K2C_Line(1), Count, false},
        {"step 1e-30", K2C_Header("1e-30", "1", "1") + K2C_Line(1), Count, false},
        {"step below zero", K2C_Header("-50", "1", "1") + K2C_Line(1), Count, false},
        {"count beyond the file", K2C_Header("0.00001", "1", "1") + K2C_Line(1), Count, false},
        {"count beyond 32 bits", K2C_Header("0.000000001", "1", "1") + K2C_Line(1), Count, false},
        {"word in the step", K2C_Header("ab", "1", "1"), Instr, false},
        {"end before line 4", "title\n" + std::string(16, ' ') + "  1000\n", Instr, false},
        {"end in the data", K2C_Header("2000", "1", "1") + K2C_Line(1) + K2C_Line(2), Instr, true},
        {"word in the data", K2C_Header("2000", "1", "1") + K2C_Line(1) + " 1   abc\n", Instr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_K2C_K3E_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

// ---- Time-variable scans ----

std::string TV_File(const std::string& range, const std::vector<long>& t, const std::vector<long>& y) {
    // Five pairs of 6 + 10 columns fill an 80-column line, after four text lines and the range.
    // The range text may contain a line end itself, which puts its end value on a line of its own.
    std::vector<std::string> g;
    for (std::size_t i = 0; i < y.size(); ++i) g.push_back(Int_Field(t[i], 6) + Int_Field(y[i], 10));
    return "TV title\nl2\nl3\nl4\n" + range + "\n" + Grouped(g, 5);
}

// Y becomes Y * mean time / time: for times 1 and 3 the mean is 2, so 10 turns into 10 * 2 / 1 =
// 20 and 10 * 2 / 3 = 6.67. The variance is the size of the normalised Y.
TEST_F(Instruments, TimeVariableNormalisesToTheMeanTime) {
    DIFFRACTION_PATTERN_TYPE p;
    p.Monitor = 5.0f;
    Read_Time_Variable_Pattern(Open(TV_File("0.0 1.0 1.0", {1, 3}, {10, 10})), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "TV title");
    ASSERT_EQ(p.Npoints, 2);
    EXPECT_EQ(p.Y(1), 20.0f);
    EXPECT_EQ(p.Y(2), 6.6666665f);
    EXPECT_EQ(p.Sigma(1), 20.0f);
    EXPECT_EQ(p.Sigma(2), 6.6666665f);
    EXPECT_EQ(p.Monitor, 0.0f);
    EXPECT_EQ(p.X_Max, 1.0f);

    // 101 points over two header lines of values; equal times keep Y; a
    // negative intensity keeps a positive variance.
    std::vector<long> t(101, 4), y(101);
    for (int i = 0; i < 101; ++i) y[i] = 50 + i;
    y[7] = -12;
    DIFFRACTION_PATTERN_TYPE q;
    // A comma separates the numbers as a blank does, and (20 - 10) / 0.1 + 1 gives the 101 points.
    Read_Time_Variable_Pattern(Open(TV_File("10.0, 0.1\n20.0", t, y), "q.dat"), q);
    Expect_No_Error();
    ASSERT_EQ(q.Npoints, 101);
    EXPECT_EQ(q.Y(101), 150.0f);
    EXPECT_EQ(q.Sigma(101), 150.0f);
    EXPECT_EQ(q.Y(8), -12.0f);
    EXPECT_EQ(q.Sigma(8), 12.0f);
    EXPECT_EQ(q.X(101), 100.0f * q.Step + 10.0f);
}

// X is filled in the pass that checks the times, so it stops before the third point, whose time is
// 0. Sigma is set later and is still zero.
TEST_F(Instruments, TimeVariableFailures) {
    const std::vector<long> t = {2, 2, 0}, y = {5, 6, 7};
    DIFFRACTION_PATTERN_TYPE p;
    Read_Time_Variable_Pattern(Open(TV_File("1.0 1.0 3.0", t, y)), p);
    Expect_Error(" Zero time in *.DAT ");
    EXPECT_EQ(p.X(2), 2.0f);  // X of the earlier points is set
    EXPECT_EQ(p.X(3), 0.0f);
    EXPECT_EQ(p.Sigma(1), 0.0f);

    struct Case {
        const char* name;
        std::string text;
        bool allocated;
    };
    // In the last case the third time is 0 too, yet the missing line is what gets reported: the
    // times are checked after the pairs have been read. That case declares 9 points, which need
    // two lines of five pairs, and gives three pairs on one line.
    const Case cases[] = {
        {"step 0", TV_File("1.0 0.0 3.0", t, y), false},
        {"step 1e-30", TV_File("1.0 1e-30 3.0", t, y), false},
        {"count 2147483647", TV_File("0.0 1.0 2147483646.0", t, y), false},
        {"end below max", TV_File("3.0 1.0 1.0", t, y), false},
        {"end before the range", "title\nl2\nl3\n", false},
        {"word in the range", TV_File("1.0 a 3.0", t, y), false},
        {"end inside the pairs", TV_File("1.0 1.0 9.0", t, y), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE q;
        Read_Time_Variable_Pattern(Open(c.text), q);
        Expect_Error(Instr2);
        EXPECT_EQ(q.Y.Allocated(), c.allocated);
    }
}

// ---- Old K2C ----

TEST_F(Instruments, OldK2CReadsRangeAndPairs) {
    // The file has no title line, so the reader puts in a fixed text. The range gives (20 - 10) /
    // 0.05 + 1 = 201 points: 20 lines of ten pairs and one of a single pair. As in K2C, a divisor
    // of 0 counts as 1 and a negative one by its size: 30 / 2 = 15.
    std::vector<int> div(201, 1);
    std::vector<long> y(201, 30);
    div[0] = 0;
    div[1] = -2;
    y[2] = -50;
    DIFFRACTION_PATTERN_TYPE p;
    Read_Old_K2C_Pattern(Open("10.0 0.05 20.0\n" + Pairs(div, y, 2, 6, 10)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), " No title: data format -> old K2C");
    ASSERT_EQ(p.Npoints, 201);
    EXPECT_EQ(p.X(201), 20.0f);
    EXPECT_EQ(p.X_Max, 20.0f);
    EXPECT_EQ(p.Sigma(1), 30.0f);
    EXPECT_EQ(p.Sigma(2), 15.0f);  // |divisor|: no negative variance
    EXPECT_EQ(p.Sigma(3), 50.0f);
    EXPECT_EQ(p.Y_Min, -50.0f);

    // X_Max on the next line.
    DIFFRACTION_PATTERN_TYPE q;
    // The pairs start on the line after the end value, and (12 - 10) / 0.5 + 1 gives 5 points.
    Read_Old_K2C_Pattern(Open("10.0 0.5\n12.0\n" + Pairs({1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}, 2, 6, 10), "q.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Npoints, 5);
    EXPECT_EQ(q.X_Max, 12.0f);
}

TEST_F(Instruments, OldK2CFailures) {
    const std::string pairs = Pairs({1, 1, 1}, {1, 2, 3}, 2, 6, 10);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        bool allocated;
    };
    // A range that does not read gives Instr, while one that reads but yields no acceptable count
    // gives Count. The last case passes both checks, allocates Y for 11 points and then finds one
    // line of pairs where two are needed.
    const Case cases[] = {
        {"words on the first line", "old format file\n" + pairs, Instr, false},
        {"end below start", "20.0 0.05 10.0\n" + pairs, Count, false},
        {"step 0", "10.0 0.0 20.0\n" + pairs, Count, false},
        {"step 1e-30", "10.0 1e-30 20.0\n" + pairs, Count, false},
        {"count 2147483647", "0.0 1.0 2147483646.0\n" + pairs, Count, false},
        {"end inside the pairs", "10.0 1.0 20.0\n" + pairs, Instr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_Old_K2C_Pattern(Open(c.text), p);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
}

}  // namespace
