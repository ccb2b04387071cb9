// Texts of values that the list-directed reader gives back: the forms the
// writers of files read again choose from the formatter's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/vtlo_readback.h"

using namespace vtlo;

TEST(Readback, ValuesInTheFormThatGivesThemBack) {
    struct Case {
        double v;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        // held by the field: as the descriptor writes it
        {1200.0, 8, -1, "    1200"},
        {-1234567.0, 8, -1, "-1234567"},
        {12345678.0, 8, -1, "12345678"},
        {2.5, 14, 2, "          2.50"},
        // the lossless form of the field where it gives the value back (1e8
        // and 3e10 are single-precision values of three digits)
        {100000000.0, 8, -1, "1.00E+08"},
        {30000001024.0, 8, -1, "3.00E+10"},
        {1234567.5, 10, 3, "1234567.50"},
        // else written whole in the narrowest wider field that does
        {102507216.0, 8, -1, "102507216"},
        {-12345678.0, 8, -1, "-12345678"},
        {123456792.0, 8, -1, "123456792"},
        {9999998976.0, 8, -1, "9999998976"},
        {98765432.0, 6, 1, "98765432."},
        // no form gives these back: the field as the formatter writes it
        {NAN, 8, -1, "********"},
        {INFINITY, 8, 3, "Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Fmt_Readback(c.v, c.w, c.d), c.text);
        if (std::isfinite(c.v)) {
            EXPECT_TRUE(Reads_Back_Real(c.text, c.v));
        }
    }
    EXPECT_FALSE(Reads_Back_Real("1.03E+08", 102507216.0));
    EXPECT_FALSE(Reads_Back_Real("********", 1.0));
}

TEST(Readback, StepsWithTheDecimalsThatGiveThemBack) {
    struct Case {
        float step;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, 14, 6, "      0.500000"},
        {0.05f, 12, 5, "     0.05000"},
        {0.0012345f, 14, 6, "     0.0012345"},
        {0.0012345f, 12, 5, "   0.0012345"},
        {0.0012345f, 8, 5, ".0012345"},
        {1.0e-4f, 12, 5, "     0.00010"},
        {99.9999f, 12, 5, "    99.99990"},
        {10.0f, 8, 5, "10.00000"},
        // no decimals of the field give it back: the most that fit (the
        // leading zero dropped where the field has no room for it)
        {1.2345678e-7f, 8, 5, ".0000001"},
        {12.345678f, 8, 5, "12.34568"},
        // too wide for the layout's decimals: the lossless form
        {12345.678f, 8, 5, "12345.68"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(Fmt_Step(c.step, c.w, c.d), c.text);
    }
    // with a test of its own: the fewest decimals it accepts
    const auto near = [](float s) { return std::fabs(double(s) - 0.00123405) < 1e-8; };
    EXPECT_EQ(Fmt_Step(0.0012340545654296875, 14, 6, near), "    0.00123405");
    EXPECT_EQ(Fmt_Step(0.0012340545654296875, 14, 6, [](float) { return false; }), ".0012340545654");
}

TEST(Readback, SetApartWhereTheTextFillsItsField) {
    EXPECT_EQ(Set_Apart("12345678"), " 12345678");
    EXPECT_EQ(Set_Apart("    1200"), "    1200");
    EXPECT_EQ(Set_Apart(""), "");
}
