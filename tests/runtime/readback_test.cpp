// Texts of values that the list-directed reader gives back: the forms the
// writers of files read again choose from the formatter's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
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

// A field of a fixed-width record that the list reader takes back: within
// its columns, and apart from the field before it.
TEST(Readback, FieldsApartWithinTheirColumns) {
    const struct {
        double v;
        int w, d;
        const char* text;
    } cases[] = {
        {0.1f, 16, 9, "     0.100000001"},
        {12345.678f, 16, 9, " 12345.677734375"},
        {-98765.43f, 16, 9, " -98765.42968750"},  // F16.9 full: one column narrower after a blank
        {-1e9f, 16, 9, " -1000000000.000"},
        {-1e20f, 16, 9, " -1.00000002E+20"},
        {100000.0f, 16, 9, " 100000.00000000"},
        {1.54f, 10, 5, "   1.54000"},
        {12345.678f, 10, 5, " 12345.678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const std::string text = Fmt_Apart(c.v, c.w, c.d);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.size(), std::size_t(c.w));
        EXPECT_TRUE(Reads_Back_Real(text, c.v)) << text;
    }
}

TEST(Readback, NamesAsTheListReaderTakesThemBack) {
    // as it stands where the name reads back whole as one text item; else
    // quoted, so that the line splits into its values and the reader gives
    // the name back, with the values after it
    const struct {
        const char* name;
        const char* written;
    } cases[] = {
        {"s1", "s1"},
        {"scan_7", "scan_7"},
        {"data/scan_12", "data/scan_12"},
        {"/data/d19/s1", "/data/d19/s1"},
        {"scan F", "\"scan F\""},
        {"scan\tF", "\"scan\tF\""},
        {"a,b", "\"a,b\""},
        {"say \"x\"", "\"say \"\"x\"\"\""},
        {"it's", "it's"},  // a quote inside an unquoted text is part of it
        {"2*s", "\"2*s\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Readback_Name(c.name), c.written) << c.name;
        std::string back;
        float after = 0;
        ASSERT_TRUE(List_Read(Readback_Name(c.name) + " 1.5", back, after).ok()) << c.name;
        EXPECT_EQ(back, c.name);
        EXPECT_EQ(after, 1.5f) << c.name;
    }
}

TEST(Readback, EchoedValuesShowTheValueTheyStandFor) {
    struct Case {
        double v;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        // the field's own text: it gives the value back, or is off by at most
        // 0.5 % (1.23456 under F12.4, 0.0012345 under F9.5)
        {1.0e-5, 9, 5, "  0.00001"},
        {0.0, 9, 5, "  0.00000"},
        {1.23456, 12, 4, "      1.2346"},
        {0.0012345, 9, 5, "  0.00123"},
        {-0.25, 6, 1, "  -0.3"},
        {20.0, 6, 1, "  20.0"},
        // decimals that lose the value: the exponent form after a blank
        {1.0e-6, 9, 5, " 1.00E-06"},
        {1.5e-5, 9, 5, " 1.50E-05"},
        {-1.0e-6, 9, 5, " -1.0E-06"},
        {0.0005, 10, 3, " 5.000E-04"},
        {0.05, 6, 1, " 50E-3"},
        {NAN, 9, 5, "      NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = Fmt_Echo(c.v, c.w, c.d);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(static_cast<int>(text.size()), c.w);
    }
    // too wide for the field: whole after a blank, as a listing writes it
    // (wider than the field), no asterisks
    const Case wide[] = {
        {12345.6, 9, 4, " 12345.6000"},
        {-1234567.0, 8, 1, " -1234567.0"},
    };
    for (const Case& c : wide) EXPECT_EQ(Fmt_Echo(c.v, c.w, c.d), c.text);
    // The switch between the two: a fixed form off by more than 0.5 % (up to
    // 20 % here) gives way to the exponent form where that comes nearer; one
    // off by at most 0.5 % stays, as does one the exponent form of w - 1
    // columns does not better.
    const Case switches[] = {
        {0.000123, 9, 5, " 1.23E-04"},    // "  0.00012", 2.4 % off
        {0.000125, 9, 4, " 1.25E-04"},    // "   0.0001", 20 % off
        {0.00456, 10, 3, " 4.560E-03"},   // "     0.005", 9.6 % off
        {-0.000123, 10, 5, " -1.23E-04"}, // "  -0.00012", 2.4 % off
        {0.0010051, 9, 4, " 1.01E-03"},   // "   0.0010", 0.51 % off
        {0.0010049, 9, 4, "   0.0010"},   // 0.49 % off: kept
        {0.0123, 8, 3, "   0.012"},       // 2.4 % off, but "1.2E-02" is no nearer
    };
    for (const Case& c : switches) {
        SCOPED_TRACE(c.text);
        const double fixed = std::stod(Fmt_F(c.v, c.w, c.d));
        const double off = std::fabs(fixed - c.v) / std::fabs(c.v);
        EXPECT_GT(off, 0.004);
        EXPECT_LT(off, 0.21);
        EXPECT_EQ(Fmt_Echo(c.v, c.w, c.d), c.text);
    }
    // the exponent forms give the job's values back
    EXPECT_TRUE(Reads_Back_Real(Fmt_Echo(1.0e-6, 9, 5), 1.0e-6));
    EXPECT_TRUE(Reads_Back_Real(Fmt_Echo(0.05, 6, 1), 0.05));
    // integers whole where they do not fit (an evaluation limit of 5000 in I3)
    EXPECT_EQ(Fmt_Echo_I(50, 3), " 50");
    EXPECT_EQ(Fmt_Echo_I(5000, 3), "5000");
    EXPECT_EQ(Fmt_Echo_I(-100, 3), "-100");
}

// A value not 0 that its field shows as 0 takes the exponent form of the
// field less one column, after a blank; every other text stays as given.
TEST(Readback, NotZeroShowsTheValue) {
    struct Case {
        double v;
        int w;
        std::string text, want;
    };
    const Case cases[] = {
        {1.0e-7, 14, "       0.00000", " 1.0000000E-07"},
        {-3.25e-8, 14, "      -0.00000", " -3.250000E-08"},
        {4.0e-3, 14, "          0.00", " 4.0000000E-03"},
        {0.3, 8, "       0", " 3.0E-01"},
        {-0.25, 9, "        0", " -2.5E-01"},
        {1.0e-30, 8, "       0", " 1.0E-30"},
        {0.0, 14, "       0.00000", "       0.00000"},   // 0 is 0
        {-0.0, 14, "      -0.00000", "      -0.00000"},
        {2.0e-5, 14, "       0.00002", "       0.00002"},   // not shown as 0
        {0.6, 8, "       1", "       1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const std::string text = Fmt_Not_Zero(c.v, c.w, c.text);
        EXPECT_EQ(text, c.want);
        if (c.v != 0.0 && c.text != c.want) {
            EXPECT_TRUE(Reads_Back_Real(text, c.v));
        }
    }
    // NaN and infinities keep their text
    EXPECT_EQ(Fmt_Not_Zero(std::nan(""), 8, "     NaN"), "     NaN");
}
