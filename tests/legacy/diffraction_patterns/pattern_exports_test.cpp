// The CSV, JCP and UDF export readers on small hand-made files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using pattern_test::Expect_Error;
using pattern_test::Expect_No_Error;

namespace {

using Reader = void (*)(int32_t, DIFFRACTION_PATTERN_TYPE&);

// Runs the CSV, JCP and UDF readers on texts assembled from a header builder and data lines, and
// checks the record as well as the shared error state. The three readers have the same signature,
// so Read takes the reader as a function pointer and one table can mix formats. It presets Npoints
// and Sigma_Is_Variance, because a reader may leave fields it does not find as they were. The
// error check has to follow its own Read before another one runs.
struct Exports : pattern_test::Pattern_Files {
    DIFFRACTION_PATTERN_TYPE Read(Reader r, const std::string& text, int32_t npoints = 0) {
        DIFFRACTION_PATTERN_TYPE p;
        p.Npoints = npoints;
        p.Sigma_Is_Variance = false;
        r(Open(text, "p.txt"), p);
        return p;
    }
};

// The count is passed as text and goes into the header unchanged, so cases can declare 0 or
// 99999999 points. The closing "Angle,Intensity" line is the column heading the reader passes over
// after "[Scan points]"; data rows must start below it.
std::string Csv_Head(const std::string& points) {
    return "[Measurement conditions]\nTitle 1,sample A\nK-Alpha1 wavelength,1.5406\nK-Alpha2 wavelength,1.5444\n"
           "Ratio K-Alpha2/K-Alpha1,0.5\nData angle range,10.0,10.04\nScan step size,0.02\nNo. of points," +
           points + "\n[Scan points]\nAngle,Intensity\n";
}

// A JCP data line: x in F9.3, a blank, five intensities in F11.3.
std::string Jcp_Line(const char* x, const std::vector<std::string>& y) {
    // Columns carry the meaning here, so the widths must stay exact: 9 + 1 + 5 * 11 = 65
    // characters for a full line. A value given without a decimal point is written that way, which
    // changes how it is read.
    std::string s = pattern_test::Field(x, 9) + " ";
    for (const auto& v : y) s += pattern_test::Field(v, 11);
    return s + "\n";
}

// The blanks inside the keys are part of them, as in "## LASTX= ", so tidying the spacing would
// make the reader miss a value. The last line switches from header to data.
std::string Jcp_Head(int n) {
    return "title line\n##$WAVELENGTH ALPHA1=1.5406\n##$WAVELENGTH ALPHA2=1.5444\n"
           "##$INTENSITY RATIO ALPHA2/ALPHA1=0.5\n## FIRSTX=10.0\n## LASTX= 10.2\n## DELTAX=0.02\n## NPOINTS=" +
           std::to_string(n) + "\n## XYDATA= X++<Y..Y>\n";
}

// A UDF header of the range and step, then "RawScan".
std::string Udf_Head(const char* range, const char* step) {
    // There is no point count in this header; it follows from the range and the step. For
    // "10.0,10.38" and "0.02" that is 0.38 / 0.02 + 1 = 20 points.
    return "udf title\nLabdaAlpha1,          1.54056,/\nLabdaAlpha2,          1.54439,/\nRatioAlpha21,0.5,/\n"
           "DataAngleRange," + std::string(range) + ",/\nScanStepSize," + step + ",/\nRawScan\n";
}

std::string Udf_Values(int n) {
    std::string s;
    // Eight fields go on a line, with a blank between neighbours. For n = 20 the lines hold 8, 8
    // and 4 values; for n = 16 the last value ends its line through the multiple-of-8 branch, so
    // no empty line follows.
    for (int i = 1; i <= n; ++i) s += pattern_test::Int_Field(i, 8) + (i % 8 ? (i == n ? "\n" : " ") : "\n");
    return s;
}

}  // namespace

TEST_F(Exports, Csv) {
    // Comma and blank both separate the values, and a third value on a row is ignored. The first
    // two rows therefore have to give identical points.
    DIFFRACTION_PATTERN_TYPE p = Read(Read_Csv_Pattern, Csv_Head("3") + "10.0,1234\n10.0 1234 99\n10.04,-5,7\n");
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 3);
    // The title is what follows the key "Title 1", so the separating comma stays in it.
    EXPECT_EQ(p.Title.Trimmed(), ",sample A");
    EXPECT_FLOAT_EQ(p.Conversion(1), 1.5406f);
    EXPECT_FLOAT_EQ(p.Conversion(2), 1.5444f);
    EXPECT_FLOAT_EQ(p.Conversion(3), 0.5f);
    EXPECT_FLOAT_EQ(p.X_Min, 10.0f);
    EXPECT_FLOAT_EQ(p.X_Max, 10.04f);
    EXPECT_FLOAT_EQ(p.Step, 0.02f);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_FLOAT_EQ(p.X(i), 10.0f);
        EXPECT_FLOAT_EQ(p.Y(i), 1234.0f);
        EXPECT_FLOAT_EQ(p.Sigma(i), 1234.0f);
    }
    // Sigma takes the absolute value of the intensity: -5 gives 5.
    EXPECT_FLOAT_EQ(p.Sigma(3), 5.0f);
    EXPECT_FLOAT_EQ(p.Y_Min, -5.0f);
    EXPECT_FALSE(p.Constant_Step);
    EXPECT_FALSE(p.Sigma_Is_Variance);  // the reader leaves the flag alone
    // The data end at the end of the file or at a line that does not read.
    struct Case {
        std::string data;
        int32_t n;
    } cases[] = {{"10.0,1\n10.02,2\n", 2}, {"10.0,1\n10.02,x\n10.04,3\n", 1}, {"10.0 1\n10.02\n", 1}, {"", 0}};
    // Three points are declared, and Npoints drops to the number read before the data stop. In the
    // second case the good row "10.04,3" is not reached, because "10.02,x" has already ended the
    // reading.
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE q = Read(Read_Csv_Pattern, Csv_Head("3") + c.data);
        Expect_No_Error();
        EXPECT_EQ(q.Npoints, c.n) << c.data;
        // With no point read, Y_Max keeps the starting value of a search for a maximum, -FLT_MAX.
        // Otherwise one or two points were read, so comparing the first with the last covers them.
        EXPECT_EQ(q.Y_Max, c.n ? q.Y(1) > q.Y(c.n) ? q.Y(1) : q.Y(c.n) : -FLT_MAX);
    }
    // A header value that does not read leaves its field as it was.
    DIFFRACTION_PATTERN_TYPE q = Read(Read_Csv_Pattern, "Scan step size,abc\nNo. of points,1\n[Scan points]\nh\n1,2\n");
    EXPECT_EQ(q.Step, 0.0f);
    EXPECT_EQ(q.Npoints, 1);
}

TEST_F(Exports, Jcp) {
    // Each data line carries the x of its first value, and five steps of 0.02 lead to the next
    // line's x. Three lines hold 15 values but the header declares 11, so 11.0 is the last one
    // stored and 12.0 to 15.0 are dropped.
    const std::string file = Jcp_Head(11) + Jcp_Line("10.000", {"1234", "1234.0", "1.5", "2", "3"}) +
                             Jcp_Line("10.100", {"6.0", "7.0", "8.0", "9.0", "10.0"}) +
                             Jcp_Line("10.200", {"11.0", "12.0", "13.0", "14.0", "15.0"}) + "## END=\n";
    DIFFRACTION_PATTERN_TYPE p = Read(Read_Jcp_Pattern, file);
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 11);  // the header's count
    EXPECT_EQ(p.Title.Trimmed(), "title line");
    EXPECT_FLOAT_EQ(p.Y(1), 1.234f);   // no point: three implied decimals
    EXPECT_FLOAT_EQ(p.Y(2), 1234.0f);
    const float x[] = {10.0f, 10.02f, 10.04f, 10.06f, 10.08f};
    for (int m = 0; m < 5; ++m) EXPECT_FLOAT_EQ(p.X(m + 1), x[m]);
    EXPECT_FLOAT_EQ(p.X(11), 10.2f);
    EXPECT_FLOAT_EQ(p.Y(11), 11.0f);
    EXPECT_EQ(p.Y.Size(), 11);
    EXPECT_FLOAT_EQ(p.X_Max, 10.2f);
    EXPECT_FLOAT_EQ(p.Sigma(1), 1.234f);
    EXPECT_FLOAT_EQ(p.Y_Max, 1234.0f);
    EXPECT_FLOAT_EQ(p.Conversion(3), 0.5f);
    // "## LASTX=" without its blank is no key.
    DIFFRACTION_PATTERN_TYPE q =
        Read(Read_Jcp_Pattern, "t\n## LASTX=99\n## NPOINTS=1\n## XYDATA= X++<Y..Y>\n" +
                                   Jcp_Line("1.0", {"5.0"}) + "## END=\n");
    Expect_No_Error();
    EXPECT_EQ(q.X_Max, 0.0f);
    EXPECT_EQ(q.Npoints, 1);
}

TEST_F(Exports, Udf) {
    struct Case {
        const char* range;
        const char* step;
        int32_t n;
    } cases[] = {{"5.0,120.0", "0.02", 5751}, {"10.0,80.0", "0.02", 3501}, {"10.0, 10.38", "0.02", 20}};
    // The step 0.02 has no exact binary form, so a quotient can land just under a whole number and
    // lose a point if it is cut off. The expected counts guard against that: 115 / 0.02 + 1 = 5751
    // and 70 / 0.02 + 1 = 3501.
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Read(Read_Udf_Pattern, Udf_Head(c.range, c.step) + Udf_Values(c.n) + "tail\n");
        Expect_No_Error();
        ASSERT_EQ(p.Npoints, c.n) << c.range;
        EXPECT_TRUE(p.Constant_Step);
        // The values equal their own index, so a shifted or lost field shows at once. The indices
        // cover the end of the first line, the start of the second and the last point.
        for (int32_t i : {1, 8, 9, c.n}) {
            EXPECT_FLOAT_EQ(p.Y(i), static_cast<float>(i));
            EXPECT_FLOAT_EQ(p.Sigma(i), static_cast<float>(i));
            EXPECT_FLOAT_EQ(p.X(i), p.X_Min + static_cast<float>(i - 1) * 0.02f);
        }
        EXPECT_FLOAT_EQ(p.Conversion(1), 1.54056f);
        EXPECT_FLOAT_EQ(p.Y_Max, static_cast<float>(c.n));
    }
    // Twenty points: the third line's first four fields, the rest ignored.
    DIFFRACTION_PATTERN_TYPE p = Read(Read_Udf_Pattern, Udf_Head("10.0,10.38", "0.02") + Udf_Values(16) +
                                                            "      17       18       19       20     bad\n");
    Expect_No_Error();
    EXPECT_FLOAT_EQ(p.Y(20), 20.0f);
    EXPECT_EQ(p.Title.Trimmed(), "udf title");
}

TEST_F(Exports, Failures) {
    struct Case {
        Reader reader;
        std::string text;
        const char* message;
        bool allocated;  // what the record holds after the failure
    } cases[] = {
        {Read_Csv_Pattern, "Title 1 x\n", " Error reading a profile CSV-DATA file: end of file", false},
        {Read_Csv_Pattern, "No. of points,4\n[Scan points]\n", " Error reading a profile CSV-DATA file: end of file",
         false},
        {Read_Csv_Pattern, Csv_Head("0") + "1,2\n", " Error in (Csv)Intensity file, Number of points negative or zero!",
         false},
        {Read_Csv_Pattern, Csv_Head("99999999") + "1,2\n",
         " Error in (Csv)Intensity file, Number of points negative or zero!", false},
        {Read_Jcp_Pattern, Jcp_Head(5) + Jcp_Line("1.0", {"1", "2", "3", "4", "5"}),
         " Error reading a profile JCP-DATA file: end of file", true},
        {Read_Jcp_Pattern, "t\n## END=\n", " Error reading a profile JCP-DATA file: end of file", false},
        {Read_Jcp_Pattern, "t\n## FIRSTX=abc\n", " Error reading a profile JCP-DATA file: end of file", false},
        {Read_Jcp_Pattern, "t\n## NPOINTS=0\n", " Error reading a profile JCP-DATA file: end of file", false},
        {Read_Jcp_Pattern, Jcp_Head(6) + Jcp_Line("1.0", {"1", "2", "3", "4", "5"}),
         " Error reading a profile JCP-DATA file: end of file", true},
        {Read_Jcp_Pattern, Jcp_Head(5) + "  1.0 x   abc\n", " Error reading a profile JCP-DATA file: end of file", true},
        {Read_Jcp_Pattern, "t\n## XYDATA= X++<Y..Y>\n", " Attempt to allocate Diffraction_Pattern with 0-dimension ",
         false},
        {Read_Udf_Pattern, "t\nDataAngleRange,1,2,/\n", " Error reading a profile UDF-DATA file: end of file", false},
        {Read_Udf_Pattern, Udf_Head("120.0,5.0", "0.02"), " Error reading a profile UDF-DATA file: end of file",
         false},
        {Read_Udf_Pattern, Udf_Head("10.0,10.38", "0.02") + Udf_Values(16),
         " Error reading a profile UDF-DATA file: end of file", true},
        {Read_Udf_Pattern, "t\nRawScan\n", " Attempt to allocate Diffraction_Pattern with 0-dimension ", false},
    };
    // One message serves many causes, so the allocation flag shows how far the reader came. JCP
    // and UDF cases that break off in the data leave allocated arrays; those that fail in the
    // header, or on a count of zero, leave none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DIFFRACTION_PATTERN_TYPE p = Read(c.reader, c.text);
        Expect_Error(c.message);
        EXPECT_EQ(p.Y.Allocated(), c.allocated);
    }
    // Data read before the missing "## END=" stay, without their sigmas.
    DIFFRACTION_PATTERN_TYPE p = Read(Read_Jcp_Pattern, Jcp_Head(5) + Jcp_Line("1.0", {"1.0", "2", "3", "4", "5"}));
    EXPECT_FLOAT_EQ(p.Y(1), 1.0f);
    EXPECT_EQ(p.Sigma(1), 0.0f);
}
