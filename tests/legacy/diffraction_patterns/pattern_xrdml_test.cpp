// The XRDML reader on small hand-made files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/legacy/diffraction_patterns/pattern_files.h"

using namespace vtlo_legacy;
using pattern_test::Expect_Error;
using pattern_test::Expect_No_Error;

namespace {

// The fixture keeps a test to one call of Read with the file's text. Open comes from the base and
// passes the text on under the name p.xrdml.
struct Xrdml : pattern_test::Pattern_Files {
    // The pattern is returned whether or not the reader succeeded, so a caller has to follow up
    // with Expect_No_Error or Expect_Error. Title is set beforehand to show that the reader leaves
    // the caller's title alone.
    DIFFRACTION_PATTERN_TYPE Read(const std::string& text) {
        DIFFRACTION_PATTERN_TYPE p;
        p.Title = "kept";
        Read_Xrdml_Pattern(Open(text, "p.xrdml"), p);
        return p;
    }
};

// The element xrdMeasurement is opened here and closed by End, so the two belong around the other
// pieces. The values do not arrive in text order: kBeta stands third in the text but is expected
// in Conversion(4), and the ratio in Conversion(3).
const std::string Waves =
    "<xrdMeasurement>\n  <usedWavelength>\n    <kAlpha1 unit=\"Angstrom\">1.5406</kAlpha1>\n"
    "    <kAlpha2 unit=\"Angstrom\">1.5444</kAlpha2>\n    <kBeta unit=\"Angstrom\">1.3922</kBeta>\n"
    "    <ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n  </usedWavelength>\n";

// The Omega block from 1 to 2 comes first on purpose: a reader that took the first startPosition
// it met would start at 1 and not at the 2Theta value. The conversion of start to std::string is
// needed because two character pointers cannot be added.
std::string Range(const char* start, const char* end) {
    return "<positions axis=\"Omega\" unit=\"deg\">\n<startPosition>1</startPosition>\n"
           "<endPosition>2</endPosition>\n</positions>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
           "<startPosition>" + std::string(start) + "</startPosition>\n<endPosition>" + end + "</endPosition>\n"
           "</positions>\n";
}

// The values go in as given, so a test can pass extra blanks, too few numbers or a word. The tag
// "counts" gives the other element name that the reader accepts.
std::string Data(const std::string& values, const char* tag = "intensities") {
    return "      <" + std::string(tag) + " unit=\"counts\">" + values + "</" + tag + ">\n";
}

const std::string End = "</xrdMeasurement>\n";
// The leading blank is part of the message. Each expected text in Failures is this beginning plus
// the name of the item that was sought.
const std::string Pre = " Error reading a profile XRDML-DATA file: end of file while trying to read ";

}  // namespace

TEST_F(Xrdml, ScansAndValues) {
    // Five values over 10 to 11 give the step (11 - 10) / (5 - 1) = 0.25. The run of three blanks
    // must not count as an extra value.
    DIFFRACTION_PATTERN_TYPE p = Read(Waves + Range("10", "11") + Data("10 20   30 40 50") + End);
    Expect_No_Error();
    ASSERT_EQ(p.Npoints, 5);
    EXPECT_FLOAT_EQ(p.Step, 0.25f);
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_FLOAT_EQ(p.X(i), 10.0f + 0.25f * static_cast<float>(i - 1));
        EXPECT_FLOAT_EQ(p.Y(i), 10.0f * static_cast<float>(i));
        // Without a sigma in the file, the variance of a count is the count itself.
        EXPECT_FLOAT_EQ(p.Sigma(i), p.Y(i));
    }
    EXPECT_TRUE(p.Constant_Step);
    EXPECT_EQ(p.Title.Trimmed(), "kept");
    EXPECT_FLOAT_EQ(p.Conversion(1), 1.5406f);
    EXPECT_FLOAT_EQ(p.Conversion(2), 1.5444f);
    EXPECT_FLOAT_EQ(p.Conversion(3), 0.5f);
    EXPECT_FLOAT_EQ(p.Conversion(4), 1.3922f);
    // Two scans summed on the first range; a longer second line gives its first values.
    DIFFRACTION_PATTERN_TYPE q =
        Read(Waves + Range("10", "11") + Data(" 1 2 3") + Range("20", "30") + Data("10 20 30 99") + End);
    Expect_No_Error();
    ASSERT_EQ(q.Npoints, 3);
    // The sums are 1 + 10, 2 + 20 and 3 + 30, so the last is 33 and the smallest 11. X_Max stays
    // at 11, the end of the first range, although the second runs to 30.
    EXPECT_FLOAT_EQ(q.Y(3), 33.0f);
    EXPECT_FLOAT_EQ(q.Y_Min, 11.0f);
    EXPECT_FLOAT_EQ(q.X_Max, 11.0f);
    // Counts lines alone; a block of one value has step 0.
    DIFFRACTION_PATTERN_TYPE c = Read(Waves + Range("10", "11") + Data("7", "counts") + End);
    Expect_No_Error();
    ASSERT_EQ(c.Npoints, 1);
    EXPECT_EQ(c.Step, 0.0f);
    EXPECT_FLOAT_EQ(c.Y(1), 7.0f);
    EXPECT_FLOAT_EQ(c.X(1), 10.0f);
    // CR LF line ends.
    std::string crlf = Waves + Range("10", "11") + Data("1 2") + End;
    // The insertion moves the line feed to k + 1, so the search goes on at k + 2. Starting any
    // earlier would find the same line feed again and never end.
    for (std::size_t k = crlf.find('\n'); k != std::string::npos; k = crlf.find('\n', k + 2)) crlf.insert(k, "\r");
    EXPECT_EQ(Read(crlf).Npoints, 2);
    Expect_No_Error();
}

TEST_F(Xrdml, Failures) {
    // This text has no kBeta line, so the wavelength block counts as incomplete although the other
    // three values can be read.
    const std::string no_beta =
        "<kAlpha1 unit=\"Angstrom\">1.5406</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.5444</kAlpha2>\n"
        "<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {no_beta + Range("10", "11") + Data("1 2") + End, Pre + "Wavelength"},
        {"<kAlpha1 unit=\"Angstrom\">abc</kAlpha1>\n", Pre + "Wavelength"},
        {Waves, Pre + "positions axis=\"2Theta\" "},
        {Waves + "<positions axis=\"2Theta\" unit=\"deg\">\n", Pre + "2Theta_min"},
        {Waves + "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>x</startPosition>\n", Pre + "2Theta_min"},
        {Waves + "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n", Pre + "<endPosition>"},
        {Waves + "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n<endPosition>2\n",
         Pre + "<endPosition>"},
        {Waves + Range("10", "11") + End, Pre + "<intensities unit=\"counts\">"},
        {Waves + Range("10", "11") + "<intensities unit=\"counts\">1 2 3\n", Pre + "<intensities unit=\"counts\">"},
        {Waves + Range("10", "11") + Data("1 2 3") + Data("1 2") + End, Pre + "\"counts\""},
        {Waves + Range("10", "11") + Data("1 2 3") + Data("1 x 3") + End, Pre + "\"counts\""},
        {Waves + Data("1 2") + Range("10", "11") + End, Pre + "<intensities unit=\"counts\">"},
    };
    // In the last case the intensities stand before the positions, and the message is the one for
    // missing intensities: the data are looked for after the 2Theta range.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Read(c.text);
        Expect_Error(c.message.c_str());
    }
}
