// The older XY-sigma pattern reader: the plain, "XYDATA" and pair-distribution
// layouts, the INTER scaling, the header text and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using namespace pattern_test;

namespace {

using XYSigma = Pattern_Files;

// n data lines x = 10 + i, y = 100 + 5 i, sigma = 2 + i / 10, ycalc = 90 + i.
std::string Data(int n, int columns = 4) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        s += Real_Field(10 + i, 10, 3) + " " + Real_Field(100 + 5 * i, 10, 2);
        if (columns >= 3) s += " " + Real_Field(2 + i / 10.0, 8, 3);
        if (columns >= 4) s += " " + Real_Field(90 + i, 8, 2);
        s += "\n";
    }
    return s;
}

// The temperature line has a default so that one test can replace it with text that holds no
// number. The INTER line has none, as its multipliers decide what the data become.
std::string Xydata_Header(const std::string& inter, const std::string& temp = "TEMP     295.000   300.000") {
    return "XYDATA\nTITLE  Sample run\nCOND: neutrons_cw-2theta-D2B\nFILE: run.dat\n" + temp + "\n" + inter +
           "\n! MONITOR & N POINTS     1000.00      12\n!     2theta        Y          Sigma \n";
}

TEST_F(XYSigma, PlainLayoutWithLabelsAndHeaderText) {
    const std::string text = "  First line title\n  Legend_X 2Theta(deg)\n! a comment\n  Legend_Y: Counts\n"
                             "not data\nScattering variable: 2theta\n" +
                             Data(12);
    DIFFRACTION_PATTERN_TYPE p;
    // Set to true so that the false expected below proves that the reader writes the flag for this
    // layout.
    p.Constant_Step = true;
    vtlo::Fixed_String header(200);
    Read_XYSigma_Pattern(Open(text), p, false, &header);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "  First line title");
    EXPECT_EQ(p.X_Label.Trimmed(), "2Theta(deg)");
    EXPECT_EQ(p.Y_Label.Trimmed(), "Counts");
    EXPECT_EQ(p.Scattering_Variable, "2theta");
    EXPECT_FALSE(p.Constant_Step);
    ASSERT_EQ(p.Npoints, 12);
    // Six text lines and twelve data lines make 18, while Npoints counts the 12 points alone.
    EXPECT_EQ(p.Y.Size(), 18);  // the capacity: every line of the file
    EXPECT_EQ(p.X(1), 11.0f);
    EXPECT_EQ(p.Y(12), 160.0f);
    EXPECT_FLOAT_EQ(p.Sigma(10), 9.0f);  // (2 + 1.0)^2
    EXPECT_EQ(p.Ycalc(12), 102.0f);
    EXPECT_EQ(p.X_Min, 11.0f);
    EXPECT_EQ(p.X_Max, 22.0f);
    EXPECT_FLOAT_EQ(p.Step, 1.0f);
    EXPECT_EQ(p.Y_Min, 105.0f);
    // The header text leaves out the title line, drops the leading blanks of the others and ends
    // each with a zero byte. The zero bytes are added as characters because a string literal would
    // be cut at the first one.
    const std::string want = std::string("Legend_X 2Theta(deg)") + '\0' + "! a comment" + '\0' + "Legend_Y: Counts" + '\0' +
                             "not data" + '\0' + "Scattering variable: 2theta" + '\0';
    EXPECT_EQ(header.Trimmed(), want);
    EXPECT_TRUE(p.Sigma_Is_Variance);
}

TEST_F(XYSigma, TerminatingLineAndSigmaColumns) {
    // A zero 11th point ends the data; a zero 5th point is a point.
    std::string d = Data(10);
    const std::string zero = "0.0 0.0 0.0 0.0\n";
    DIFFRACTION_PATTERN_TYPE p;
    Read_XYSigma_Pattern(Open("t\n" + d + zero + Data(3)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Npoints, 10);
    // The three lines after the zero line start again at x = 11 and are not read, so the largest x
    // is that of the tenth point, 20.
    EXPECT_EQ(p.X_Max, 20.0f);

    const std::string lines = Data(4) + zero + Data(8).substr(Data(4).size());
    DIFFRACTION_PATTERN_TYPE q;
    Read_XYSigma_Pattern(Open("t\n" + lines, "q.dat"), q);
    Expect_No_Error();
    EXPECT_EQ(q.Npoints, 9);
    EXPECT_EQ(q.X(5), 0.0f);
    EXPECT_EQ(q.Sigma(5), 1.0f);  // variance below 1E-6 becomes 1

    // Only x and y: Sigma = |Y|. Some lines without sigma: variance 1 there.
    DIFFRACTION_PATTERN_TYPE r;
    Read_XYSigma_Pattern(Open("t\n" + Data(12, 2) + "23.0 -40.0\n", "r.dat"), r);
    Expect_No_Error();
    EXPECT_EQ(r.Npoints, 13);
    EXPECT_EQ(r.Sigma(2), 110.0f);
    // The last line has y = -40, which shows that the absolute value is taken: the variance is 40.
    EXPECT_EQ(r.Sigma(13), 40.0f);
    DIFFRACTION_PATTERN_TYPE s;
    Read_XYSigma_Pattern(Open("t\n" + Data(6) + Data(12, 2).substr(Data(6, 2).size()), "s.dat"), s);
    Expect_No_Error();
    EXPECT_FLOAT_EQ(s.Sigma(6), 2.6f * 2.6f);
    // Here the first six lines did give a sigma, so the seventh, without one, gets 1 and not its
    // |Y| of 135.
    EXPECT_EQ(s.Sigma(7), 1.0f);
}

TEST_F(XYSigma, XydataInterMultipliersAndTemperature) {
    // The multipliers are those expected after reading, not those in the text: 0 and -1 both act
    // as 1. The constant flag is false for the line that ends in 0 0.00000 and true for the lines
    // with 2 0.05000.
    struct Case {
        const char* inter;
        float x_mult, y_mult;
        bool constant;
    };
    const Case cases[] = {
        {"INTER   1.0000  2.0000  2 0.05000 <- internal multipliers", 1, 2, true},
        {"INTER   0.0000  0.0000  0 0.00000 <- internal", 1, 1, false},
        {"INTER  -1.0000 -1.0000  2 0.05000", 1, 1, true},
        {"INTER   2.0000  1.0000  2 0.05000", 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inter);
        DIFFRACTION_PATTERN_TYPE p;
        vtlo::Fixed_String header(400);
        Read_XYSigma_Pattern(Open(Xydata_Header(c.inter) + Data(12)), p, false, &header);
        Expect_No_Error();
        EXPECT_EQ(p.Title.Trimmed(), "Sample run");
        EXPECT_EQ(p.Constant_Step, c.constant);
        ASSERT_EQ(p.Npoints, 12);
        EXPECT_EQ(p.X(3), 13.0f * c.x_mult);
        EXPECT_EQ(p.Y(3), 115.0f * c.y_mult);
        // Sigma is scaled like y and squared afterwards: with a multiplier of 2 the third point
        // gives (2.3 * 2)^2 = 21.16.
        EXPECT_FLOAT_EQ(p.Sigma(3), std::pow(2.3f * c.y_mult, 2.0f));
        EXPECT_EQ(p.Ycalc(3), 93.0f * c.y_mult);
        EXPECT_EQ(p.Sample_Temperature, 295.0f);
        EXPECT_EQ(p.Setpoint_Temperature, 295.0f);  // both from the first value
        // The x values rise by 1 in the file, so the step after scaling equals the x multiplier.
        EXPECT_FLOAT_EQ(p.Step, c.x_mult);
        // The line XYDATA is not part of the header text. The 19 characters are the 17 of the
        // title line, its zero byte and the C of COND.
        EXPECT_EQ(header.Trimmed().substr(0, 19), std::string("TITLE  Sample run") + '\0' + "C");
    }
    DIFFRACTION_PATTERN_TYPE p;
    // The value 5 is there to be overwritten: a TEMP line without a number sets both temperatures
    // to 0 and does not keep what the caller had.
    p.Sample_Temperature = 5.0f;
    Read_XYSigma_Pattern(Open(Xydata_Header("INTER 1 1 0 0", "TEMP   warm") + Data(12)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Sample_Temperature, 0.0f);
    EXPECT_EQ(p.Setpoint_Temperature, 0.0f);
}

TEST_F(XYSigma, CarriageReturnsBeforeLineEnds) {
    std::string text = Xydata_Header("INTER   1.0000  2.0000  2 0.05000") + Data(12);
    std::string crlf;
    // Every line feed becomes a pair, so a carriage return left on a line would show in the title
    // or upset the reading of the numbers.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    DIFFRACTION_PATTERN_TYPE p;
    Read_XYSigma_Pattern(Open(crlf), p);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "Sample run");
    ASSERT_EQ(p.Npoints, 12);
    // The y multiplier is 2, so the last point has y = 160 * 2 = 320 and sigma = 3.2 * 2 = 6.4.
    EXPECT_EQ(p.Y(12), 320.0f);
    EXPECT_FLOAT_EQ(p.Sigma(12), 6.4f * 6.4f);
}

TEST_F(XYSigma, ReciprocalLatticeUnitsTakeThreeColumns) {
    DIFFRACTION_PATTERN_TYPE p;
    Read_XYSigma_Pattern(Open("t\nScattering variable: r.l.u.\n" + Data(12)), p);
    Expect_No_Error();
    EXPECT_EQ(p.Scattering_Variable, "r.l.u.");
    ASSERT_EQ(p.Npoints, 12);
    EXPECT_FLOAT_EQ(p.Sigma(1), 2.1f * 2.1f);
    // The lines do hold a fourth column, 91 on the first one, but it is not taken for this
    // scattering variable and Ycalc stays 0.
    EXPECT_EQ(p.Ycalc(1), 0.0f);
}

TEST_F(XYSigma, PairDistributionLayout) {
    const std::string head = "# PDF file\n# title= Nickel at 300 K\n# more\n#L r(A)  G(r)  dr  dG(r)\n";
    std::string data;
    // The columns are r, G, dr and dG. The reader takes sigma from the fourth, so the constant
    // 0.010 in the third must not turn up in the result.
    for (int i = 1; i <= 15; ++i)
        data += Real_Field(0.5 * i, 8, 3) + Real_Field(i - 7.0, 9, 3) + "  0.010" + Real_Field(0.1 * i, 8, 3) + "\n";
    DIFFRACTION_PATTERN_TYPE p;
    p.Constant_Step = true;
    vtlo::Fixed_String header(300);
    Read_XYSigma_Pattern(Open(head + data, "ni.gr"), p, true, &header);
    Expect_No_Error();
    EXPECT_EQ(p.Title.Trimmed(), "Nickel at 300 K");
    EXPECT_EQ(p.X_Label.Trimmed(), "Distance R(Angstroms)");
    EXPECT_EQ(p.Y_Label.Trimmed(), "G(R)x1000");
    EXPECT_EQ(p.Scattering_Variable, "Distance");
    EXPECT_TRUE(p.Constant_Step);  // left as it was
    ASSERT_EQ(p.Npoints, 15);
    EXPECT_EQ(p.X(2), 1.0f);
    // The second line has G = 2 - 7 = -5, and the value arrives as it stands in the file.
    EXPECT_EQ(p.Y(2), -5.0f);
    EXPECT_FLOAT_EQ(p.Sigma(10), 1.0f);  // the fourth column, squared
    EXPECT_FLOAT_EQ(p.Step, 0.5f);
    // All four lines that begin with # are kept, the title line and the #L line included, and each
    // is closed by one zero byte.
    EXPECT_EQ(std::count(header.Str().begin(), header.Str().end(), '\0'), 4);

    // Without "title=" the caller's title stays; of two header-end lines the
    // header runs through the last.
    DIFFRACTION_PATTERN_TYPE q;
    q.Title = "kept";
    Read_XYSigma_Pattern(Open("#L r(A)\n# x\n#L r(A) again\n" + data, "q.gr"), q, true);
    Expect_No_Error();
    EXPECT_EQ(q.Title.Trimmed(), "kept");
    EXPECT_EQ(q.Npoints, 15);
    EXPECT_EQ(q.X(1), 0.5f);
}

TEST_F(XYSigma, Failures) {
    // The flag pdf is the third argument of the reader and selects the pair-distribution layout.
    // The name serves the trace alone.
    struct Case {
        const char* name;
        std::string text;
        bool pdf;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", false, " Error in Intensity/Profile file, Number of points negative or zero!"},
        {"header end on the last line", "# x\n#L r(A)\n", true,
         " Error in Intensity/Profile file, Number of points negative or zero!"},
        {"no data line", "title\n! comment\nwords only\n", false, " Error reading a profile DATA file of XYSigma format"},
        {"short XYDATA header", "XYDATA\nTITLE x\nCOND: a\n# c\n", false,
         " Error reading a profile DATA file of XYSigma format"},
        {"INTER that does not read", Xydata_Header("INTER one two three") + Data(12), false, " Error reading"},
        {"a word in the data", "t\n" + Data(3) + "1.0 abc 3.0\n", false,
         " Error reading X,Y, Sigma Ycalc in profile DATA file"},
        {"numbers then text", "t\n1.0 2.0 text\n" + Data(3), false,
         " Error reading X,Y, Sigma Ycalc in profile DATA file"},
        {"a field the built format cannot read", "t\n" + Data(3) + "1.0 -. 3.0\n", false,
         " Error in Intensity file, check your instr parameter!"},
    };
    // A new pattern for each case keeps values read before one failure from reaching the next
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DIFFRACTION_PATTERN_TYPE p;
        Read_XYSigma_Pattern(Open(c.text), p, c.pdf);
        Expect_Error(c.message);
    }
}

}  // namespace
