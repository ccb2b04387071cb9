// The older text module's fraction, vector and real writers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"

using namespace vtlo_legacy;
using vtlo::Fixed_String;

// Checks the writers of fractions, vectors and reals against tables of expected text. The fraction
// and vector writers fill a Fixed_String whose length the caller chooses, so that length also
// limits the text, while the real writer returns a string of its own. The short scalar form and
// the plain vector form give up a fraction for a decimal sooner than their longer counterparts.
TEST(LegacyFractions, ScalarWriters) {
    struct Case {
        float x;
        const char* lng;
        const char* shrt;
    };
    const Case cases[] = {
        {0.5f, "+1/2", "+1/2"},      {-0.25f, "-1/4", "-1/4"},       {1.0f, "+1", "+1"},
        {0.0f, "0", "0"},            {-2.0f, "-2", "-2"},            {2.0f / 3.0f, "+2/3", "+2/3"},
        {1.0f / 24.0f, "+1/24", "+0.042"}, {23.0f / 24.0f, "+23/24", "+0.958"}, {12.5f, "+12.5000", "+12.500"},
        {0.1f, "+1/10", "+0.100"},  {-0.1f, "-1/10", "-0.1000"},  // 1/10 lies within the tolerance
        {0.333f, "+0.3330", "+0.333"},
        {5.0f / 12.0f, "+5/12", "+0.417"}, {12.0f, "+12", "+12"},    {-5.0f, "-5", "-5"},
        {1000.0f, "+***", "+**"},
    };
    // The tolerance is state kept between calls and decides what counts as a fraction: 0.333 must
    // stay a decimal although 1/3 is near.
    Legacy_Reset_Tolerance();
    for (const Case& c : cases) {
        // The old text must be overwritten entirely: a bare "0" over "junk" would otherwise leave
        // "unk" behind it.
        Fixed_String t(10, "junk"), s(8, "junk");
        Legacy_Fraction_String(c.x, t);
        Legacy_Short_Fraction_String(c.x, s);
        EXPECT_EQ(t.Trimmed(), c.lng) << c.x;
        EXPECT_EQ(s.Trimmed(), c.shrt) << c.x;
    }
    Fixed_String t(10);
    Legacy_Fraction_String(std::numeric_limits<float>::quiet_NaN(), t);
    EXPECT_EQ(t.Trimmed(), "NaN");
}

TEST(LegacyFractions, VectorWriters) {
    struct Case {
        std::vector<float> v;
        const char* vec;
        // Keeps fractions that vec turns into decimals: 0.1 is 1/10 here but 0.100 there, and 100
        // fits here but overflows to ** there.
        const char* sig;
    };
    const Case cases[] = {
        {{0.5f, 0.0f, -0.25f}, "(1/2,0,-1/4)", "(1/2,0,-1/4)"},
        {{0.1f, 1.0f, -0.1f}, "(0.100,1,-0.1000)", "(1/10,1,-1/10)"},
        {{0.3f, -0.7f, 2.0f}, "(0.300,-0.7000,2)", "(3/10,-7/10,2)"},
        {{0.123f, 0.0f, 0.0f}, "(0.123,0,0)", "(0.1230,0,0)"},
        {{100.0f, 0.0f, 0.0f}, "(**,0,0)", "(100,0,0)"},
        {{1.0f, 1.0f, 1.0f}, "(1,1,1)", "(1,1,1)"},
        {{1.0f / 24.0f, 1.0f / 3.0f, -1.5f}, "(0.042,1/3,-3/2)", "(1/24,1/3,-3/2)"},
    };
    for (const Case& c : cases) {
        Fixed_String v(28), s(40);
        Legacy_Vector_String(c.v, v);
        Legacy_Signed_Fraction_String(c.v, s);
        EXPECT_EQ(v.Trimmed(), c.vec);
        EXPECT_EQ(s.Trimmed(), c.sig);
    }
    // The whole text would be (1/2,1/2,1/2); six characters keep (1/2,1 with no overflow mark.
    Fixed_String cut(6);
    Legacy_Signed_Fraction_String(std::vector<float>{0.5f, 0.5f, 0.5f}, cut);
    EXPECT_EQ(cut.Str(), "(1/2,1");
}

TEST(LegacyFractions, RealString) {
    struct Case {
        float x;
        int w;
        // The start of the result with its leading blanks, so the alignment within the width is
        // compared too.
        std::string field;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.5f, 10, " 1.5000000"}, {123.4f, 10, " 123.40000"}, {-1.5f, 10, " -1.500000"},
        {1.0e11f, 10, "0.1000E+12"}, {std::nanf(""), 8, "     NaN"}, {-inf, 8, "     INF"},
        {2.0f, 1, " 2."},            // widths below 3 count as 3
    };
    for (const Case& c : cases) {
        const std::string r = Legacy_Real_String(c.x, c.w);
        ASSERT_EQ(r.size(), 40u);
        EXPECT_EQ(r.substr(0, c.field.size()), c.field) << c.x;
        // Past the field there may be only blanks: width 1 gives " 2." and then 37 of them.
        EXPECT_EQ(r.find_first_not_of(' ', c.field.size()), std::string::npos);
    }
    EXPECT_EQ(Legacy_Real_String(1.0f, 60).size(), 40u);  // widths above 40 count as 40
}
