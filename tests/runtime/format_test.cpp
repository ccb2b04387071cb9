// Fortran-style formatter: single fields against a reference table made by
// gfortran, hand-pinned cases where Fortran and C differ, records (positions,
// groups, reversion, short item lists), items, errors and the lossless
// fallback.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"

using namespace vtlo;

namespace {

struct Real_Case {
    const char* format;
    double value;
    const char* text;
};

void check_real_cases(const std::vector<Real_Case>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(Fmt(c.format, c.value), c.text) << c.format << " of " << c.value;
    }
}

}  // namespace

// Every line of the gfortran table: formats F, E, ES, EN, D, G (with kP, SP
// and Ee), I, B, O, Z over values with exact ties, carries, tiny and huge
// values, subnormals, infinities and NaN. The table is made by
// tools/make_format_table.py.
//
// One known difference: gfortran picks G's F or E form by comparing the
// binary value with the decimal bounds in binary arithmetic, so a double just
// below a bound (0.95 is 0.94999999999999995559...) is treated as on it. Here
// the choice is made on the exact value, as the rule states: G9.1 of 0.95 is
// F5.1, "  0.9    " (pinned in FormatExponentForms), where gfortran writes
// F5.0, "   1.    ".
TEST(FormatTable, MatchesGfortran) {
    const std::vector<std::pair<std::string, std::string>> known = {{"g9.1", "3FEE666666666666"}};
    std::ifstream in(std::string(VTLO_TEST_DATA) + "/format_gfortran.txt");
    ASSERT_TRUE(in) << "missing tests/data/format_gfortran.txt";
    std::string line;
    int rows = 0, bad = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string format, kind, value, text;
        ASSERT_TRUE(std::getline(ls, format, '\t') && std::getline(ls, kind, '\t') && std::getline(ls, value, '\t') &&
                    std::getline(ls, text))
            << line;
        ASSERT_GE(text.size(), 2u);
        std::string want = text.substr(1, text.size() - 2);
        std::string got;
        std::string f = "(" + format + ")";
        if (kind == "r8") {
            double x = std::bit_cast<double>(static_cast<uint64_t>(std::stoull(value, nullptr, 16)));
            got = Fmt(f, x);
        } else if (kind == "i4") {
            got = Fmt(f, static_cast<int32_t>(std::stol(value)));
        } else {
            got = Fmt(f, static_cast<int64_t>(std::stoll(value)));
        }
        ++rows;
        bool skip = false;
        for (const auto& k : known) skip = skip || (k.first == format && k.second == value);
        if (skip) continue;
        if (got != want && ++bad <= 40) {
            ADD_FAILURE() << format << " of " << kind << " " << value << ": want |" << want << "| got |" << got
                          << "|";
        }
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(bad, 0);
}

// Rounding half away from zero on the exact binary value, where C's printf
// rounds exact ties to even; values just off a tie go by their true digits.
TEST(FormatRounding, HalfAwayFromZeroOnExactValue) {
    check_real_cases({
        {"(f5.1)", 0.25, "  0.3"},     // printf %5.1f: "  0.2"
        {"(f5.1)", -0.25, " -0.3"},
        {"(f5.1)", 2.25, "  2.3"},     // printf: "  2.2"
        {"(f5.1)", 2.5, "  2.5"},
        {"(f5.1)", -2.5, " -2.5"},
        {"(f5.0)", 2.5, "   3."},      // printf %5.0f: "    2"
        {"(f5.0)", -0.5, "  -1."},
        {"(f5.0)", 0.5, "   1."},
        {"(f6.2)", 0.125, "  0.13"},   // 0.125 is exact in binary
        {"(f6.2)", -0.125, " -0.13"},
        {"(f6.2)", 0.375, "  0.38"},
        {"(f6.2)", 2.675, "  2.67"},   // 2.67499999999999982236431605997495353221893310546875
        {"(f6.2)", 1.005, "  1.00"},   // 1.00499999999999989341858963598497211933135986328125
        {"(f6.3)", 0.0005, " 0.001"},  // 0.0005000000000000000104...
        {"(f8.2)", 9.995, "    9.99"}, // 9.9949999999999992184029906638897955417633056640625
        {"(f5.2)", 9.996, "10.00"},    // carry into a new digit
        {"(e10.3)", 9.9996, " 0.100E+02"},
        {"(es10.2)", 1.125, "  1.13E+00"},
        {"(e10.2)", 0.125, "  0.13E+00"},
        {"(f20.15)", 0.1, "   0.100000000000000"},
        {"(f25.20)", 0.1, "   0.10000000000000000555"},
        {"(f8.3)", static_cast<double>(2.675f), "   2.675"},  // float 2.67499995231628...
        {"(f10.7)", static_cast<double>(2.675f), " 2.6750000"},  // ...99995|23 rounds up
    });
}

// Negative zero and negative values that round to zero keep their sign.
TEST(FormatSigns, NegativeZeroAndPlus) {
    check_real_cases({
        {"(f6.2)", -0.0, " -0.00"},
        {"(f6.2)", -0.001, " -0.00"},
        {"(f6.2)", -0.004999, " -0.00"},
        {"(f6.2)", -0.005, " -0.01"},
        {"(f6.2)", 0.001, "  0.00"},
        {"(e11.3)", -0.0, " -0.000E+00"},
        {"(sp,f6.2)", 1.5, " +1.50"},
        {"(sp,f6.2)", 0.0, " +0.00"},
        {"(sp,f6.2,ss,f6.2)", 1.5, " +1.50"},
        {"(sp,e11.3)", 1.5, " +0.150E+01"},
    });
    EXPECT_EQ(Fmt("(sp,f6.2,ss,f6.2,sp,f6.2,s,f6.2)", 1.5, 1.5, 1.5, 1.5), " +1.50  1.50 +1.50  1.50");
    EXPECT_EQ(Fmt("(sp,i4,i4)", 7, -7), "  +7  -7");
}

// The optional zero of "0." goes only when the field is one character too
// narrow (and in F0.d); C always writes it.
TEST(FormatLeadingZero, DroppedOnlyAtExactWidth) {
    check_real_cases({
        {"(f5.3)", 0.25, "0.250"},
        {"(f4.3)", 0.25, ".250"},
        {"(f3.3)", 0.25, "***"},
        {"(f6.3)", -0.25, "-0.250"},
        {"(f5.3)", -0.25, "-.250"},
        {"(f4.3)", -0.25, "****"},
        {"(f0.3)", 0.25, ".250"},
        {"(f0.3)", 12.25, "12.250"},
        {"(f2.0)", 0.25, "0."},  // with no decimals the zero stays
        {"(f1.0)", 0.25, "*"},
        {"(f3.1)", 0.96, "1.0"},
        {"(f3.1)", 0.94, "0.9"},
        {"(e10.4)", 1.234, "0.1234E+01"},
        {"(e9.4)", 1.234, ".1234E+01"},
        {"(e9.4)", -1.234, "*********"},
        {"(e10.4)", -1.234, "-.1234E+01"},
    });
}

// Asterisks fill the whole field when the value or its exponent does not fit.
TEST(FormatOverflow, AsterisksFillTheField) {
    check_real_cases({
        {"(f4.1)", 999.9, "****"},
        {"(f5.1)", 999.96, "*****"},  // rounds to 1000.0
        {"(f6.1)", -999.9, "-999.9"},
        {"(f5.1)", -999.9, "*****"},
        {"(e8.4)", 1.5, "********"},
        {"(e12.4e1)", 1.234e10, "************"},  // exponent 11 in one digit
        {"(e12.4e3)", 1.234e10, " 0.1234E+011"},
        {"(e12.4)", 1.234e100, "  0.1234+101"},  // three-digit exponent drops the E
        {"(e12.4)", 1.234e-100, "  0.1234E-99"},
        {"(es11.4)", 1.234e-100, " 1.2340-100"},
        {"(es9.2e1)", 1.0e10, "*********"},
        {"(g5.1)", 0.5, "*****"},  // the F part does not fit its w-4
        {"(g7.2)", -1.0e10, "*******"},
        {"(g8.2)", -1.0e10, "-.10E+11"},
        {"(g9.2)", -1.0e10, "-0.10E+11"},
    });
    EXPECT_EQ(Fmt("(i3)", 1000), "***");
    EXPECT_EQ(Fmt("(i3)", -100), "***");
    EXPECT_EQ(Fmt("(i3)", -99), "-99");
    EXPECT_EQ(Fmt("(i4.3)", -100), "-100");
    EXPECT_EQ(Fmt("(i4.4)", -1), "****");
    EXPECT_EQ(Fmt("(i20)", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(Fmt("(i20)", std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}

// E, ES, EN, D with scale factors and exponent widths; G switching between
// its F and E forms at 0.1 and 10**d after rounding to d digits.
TEST(FormatExponentForms, EAndGForms) {
    check_real_cases({
        {"(e12.4)", 123.456, "  0.1235E+03"},
        {"(1pe12.4)", 123.456, "  1.2346E+02"},
        {"(2pe12.4)", 123.456, "  12.346E+01"},
        {"(-1pe12.4)", 123.456, "  0.0123E+04"},
        {"(1p,e12.4,e12.4)", 123.456, "  1.2346E+02"},
        {"(es12.4)", 0.000123456, "  1.2346E-04"},
        {"(en12.3)", 0.000123456, " 123.456E-06"},
        {"(en12.3)", 999.9996, "   1.000E+03"},
        {"(en12.3)", -12345.0, " -12.345E+03"},
        {"(d12.4)", 123.456, "  0.1235D+03"},
        {"(e12.4e4)", 123.456, "0.1235E+0003"},
        // G: F(w-4).(d-s) and 4 blanks when 0.1 <= rounded |x| < 10**d
        {"(g10.3)", 0.0, "  0.00    "},
        {"(g10.3)", 0.1, " 0.100    "},
        {"(g10.3)", 0.09994, " 0.999E-01"},
        {"(g10.3)", 0.0999500001, " 0.100    "},
        {"(g10.3)", 0.09995, " 0.999E-01"},  // 0.0999499999999999971800...
        {"(g9.1)", 0.95, "  0.9    "},       // 0.9499999999999999555910...: F5.1
        {"(g9.1)", 0.9500000001, "   1.    "},
        {"(g10.2)", 0.995, "  0.99    "},    // 0.9949999999999999955591...
        {"(g10.3)", 1.0, "  1.00    "},
        {"(g10.3)", 9.995, "  9.99    "},
        {"(g10.3)", 9.996, "  10.0    "},
        {"(g10.3)", 123.4, "  123.    "},
        {"(g10.3)", 999.4, "  999.    "},
        {"(g10.3)", 999.5, " 0.100E+04"},
        {"(g10.3)", -0.5, "-0.500    "},
        {"(g10.3e3)", 1.5, " 1.50     "},
        {"(g10.3e3)", 1.5e5, "0.150E+006"},
        {"(1pg12.4)", 5.3, "   5.300    "},  // kP has no effect in the F form
        {"(1pg12.4)", 5.3e6, "  5.3000E+06"},
    });
}

TEST(FormatSpecialValues, NaNAndInfinities) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    check_real_cases({
        {"(f8.3)", inf, "Infinity"},
        {"(f8.3)", -inf, "    -Inf"},
        {"(f9.3)", -inf, "-Infinity"},
        {"(f3.1)", inf, "Inf"},
        {"(f2.1)", inf, "**"},
        {"(sp,f8.3)", inf, "    +Inf"},
        {"(e12.4)", inf, "    Infinity"},
        {"(f8.3)", nan, "     NaN"},
        {"(g10.3)", nan, "       NaN"},
        {"(f2.1)", nan, "**"},
    });
}

// Integers, logicals and texts.
TEST(FormatFields, IntegersLogicalsTexts) {
    struct Int_Case {
        const char* format;
        int64_t value;
        const char* text;
    };
    for (const auto& c : std::vector<Int_Case>{
             {"(i5)", 42, "   42"},
             {"(i5.3)", 7, "  007"},
             {"(i5.3)", -7, " -007"},
             {"(i5.0)", 0, "     "},
             {"(sp,i5.0)", 0, "     "},
             {"(i5.0)", 3, "    3"},
             {"(i5.1)", 0, "    0"},
             {"(i6.6)", 123, "000123"},
             {"(i0)", -12345, "-12345"},
             {"(i0)", 0, "0"},
             {"(g6.2)", -12, "   -12"},  // an integer under G is Iw
             {"(z16)", -1, "FFFFFFFFFFFFFFFF"},
         }) {
        EXPECT_EQ(Fmt(c.format, c.value), c.text) << c.format << " of " << c.value;
    }
    EXPECT_EQ(Fmt("(z8)", int32_t{-1}), "FFFFFFFF");
    EXPECT_EQ(Fmt("(z8.8)", int16_t{-2}), "0000FFFE");
    EXPECT_EQ(Fmt("(b8)", 5u), "     101");
    EXPECT_EQ(Fmt("(o4)", 8), "  10");

    EXPECT_EQ(Fmt("(l1,l3,g4)", true, false, true), "T  F   T");
    EXPECT_EQ(Fmt("(a3)", "abcdef"), "abc");
    EXPECT_EQ(Fmt("(a8)", "abcdef"), "  abcdef");
    EXPECT_EQ(Fmt("(a6)", "abcdef"), "abcdef");
    EXPECT_EQ(Fmt("(a)", "abc  "), "abc  ");
    EXPECT_EQ(Fmt("(a,a)", std::string(), "x"), "x");
    EXPECT_EQ(Fmt("(a2,a)", 'q', std::string_view("rs")), " qrs");
    EXPECT_EQ(Fmt("(g5)", "ab"), "   ab");
}

// Positions: X, TRn, TLn, Tn; skipped positions become blanks only when
// something is written after them; writing after TL overwrites.
TEST(FormatRecords, Positioning) {
    EXPECT_EQ(Fmt("(1x,a,3x,a)", "ab", "c"), " ab   c");
    EXPECT_EQ(Fmt("(a,3x)", "ab"), "ab");
    EXPECT_EQ(Fmt("(a,t10)", "ab"), "ab");
    EXPECT_EQ(Fmt("(a,t10,a,tl3,a)", "ab", "cdef", "X"), "ab       cXef");
    EXPECT_EQ(Fmt("('[',a,tl5,a,']')", "abc", "d"), "d]bc");  // TL stops at the record start
    EXPECT_EQ(Fmt("(t5,a,t1,a)", "x", "y"), "y   x");
    EXPECT_EQ(Fmt("(a,tr2,a,x,a)", "a", "b", "c"), "a  b c");
    EXPECT_EQ(Fmt("(2x,'lit',2x,i3)", 5), "  lit    5");
}

// '/', repeat counts, nested groups, reversion, and the end of the item list.
TEST(FormatRecords, SlashesGroupsAndReversion) {
    EXPECT_EQ(Fmt("(i2,/,i2)", 1, 2), " 1\n 2");
    EXPECT_EQ(Fmt("(i2//i2)", 1, 2), " 1\n\n 2");
    EXPECT_EQ(Fmt("(i2,2/i2)", 1, 2), " 1\n\n 2");
    EXPECT_EQ(Fmt("('a'/)"), "a\n");
    EXPECT_EQ(Fmt("(2(i2,/))", 1, 2), " 1\n 2\n");
    EXPECT_EQ(Fmt("()"), "");
    EXPECT_EQ(Fmt("(3f5.1)", 1.0, 2.0, 3.0), "  1.0  2.0  3.0");
    EXPECT_EQ(Fmt("(2(i2,'x'),i2)", 1, 2, 3), " 1x 2x 3");
    EXPECT_EQ(Fmt("(2(i1,2(a1)))", 1, "a", "b", 2, "c", "d"), "1ab2cd");
    // reversion to the last top-level group, with its repeat count
    EXPECT_EQ(Fmt("(i3,(i3,i4))", 1, 2, 3, 4, 5, 6), "  1  2   3\n  4   5\n  6");
    EXPECT_EQ(Fmt("(i3,2(i3,i4))", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), "  1  2   3  4   5\n  6   7  8   9\n 10");
    EXPECT_EQ(Fmt("('a',i3)", 1, 2, 3), "a  1\na  2\na  3");
    EXPECT_EQ(Fmt("(i2,i2)", 1, 2, 3), " 1 2\n 3");
    // the list stops at the first data descriptor without an item; the
    // literals before it are written, a colon stops at once
    EXPECT_EQ(Fmt("('x',i3,'y',i3,'z')", 1), "x  1y");
    EXPECT_EQ(Fmt("(i3,'a')", 1), "  1a");
    EXPECT_EQ(Fmt("(i3:'a')", 1), "  1");
    EXPECT_EQ(Fmt("(3('a',i2))", 1, 2), "a 1a 2a");
    EXPECT_EQ(Fmt("('head',i3)"), "head");
    EXPECT_EQ(Fmt("(' n=',i3,' x=',f6.2)", 4), " n=  4 x=");
}

// Format text forms: case, blanks, optional outer parentheses and commas,
// quoted texts with doubled delimiters, Hollerith, ignored modes.
TEST(FormatRecords, FormatTextForms) {
    EXPECT_EQ(Fmt("(1X,A,I6.6,3F10.3,2X,ES12.4)", "n", 42, 1.0, 2.0, 3.0, 1234.5),
              " n000042     1.000     2.000     3.000    1.2345E+03");
    EXPECT_EQ(Fmt("1x,a,i3", "n", 4), " n  4");
    EXPECT_EQ(Fmt("  ( i 3 , f 6 . 2 )  ", 4, 1.5), "  4  1.50");
    EXPECT_EQ(Fmt("(a),(i3)", "x", 4), "x  4");
    EXPECT_EQ(Fmt("('it''s',\"a \"\"q\"\"\",'x)y')"), "it'sa \"q\"x)y");
    EXPECT_EQ(Fmt("(3hab ,i2)", 1), "ab  1");
    EXPECT_EQ(Fmt("(bn,bz,rc,dp,i3)", 5), "  5");
    EXPECT_EQ(Fmt("(i3'a'2x'b')", 1), "  1a  b");
    EXPECT_EQ(Fmt("(1pe12.4)", 1.0), "  1.0000E+00");
}

// Items: every integer kind, float, bool, char, texts and containers, which
// expand into their elements.
TEST(FormatItems, KindsAndContainers) {
    std::vector<double> v{1.0, 2.0};
    std::array<int, 3> a{1, 2, 3};
    std::vector<std::string> s{"ab", "c"};
    double buf[4] = {1.0, 2.0, 3.0, 4.0};
    Vec_View<double> every_other(buf, 2, 2);
    EXPECT_EQ(Fmt("(2f4.1)", v), " 1.0 2.0");
    EXPECT_EQ(Fmt("(a,3i2,a)", "[", a, "]"), "[ 1 2 3]");
    EXPECT_EQ(Fmt("(2a3)", s), " ab  c");
    EXPECT_EQ(Fmt("(2f4.1)", every_other), " 1.0 3.0");
    EXPECT_EQ(Fmt("(10i2)", std::vector<int>{}), "");
    EXPECT_EQ(Fmt("(f4.1,2i2)", std::vector<Fmt_Arg>{1.5, 2, 3}), " 1.5 2 3");
    EXPECT_EQ(Fmt("(6i4)", short{1}, 2L, 3LL, 4u, int64_t{-5}, uint8_t{6}), "   1   2   3   4  -5   6");
    EXPECT_EQ(Fmt("(f10.7)", 0.1f), " 0.1000000");
    EXPECT_EQ(Fmt("(f12.10)", 0.1f), "0.1000000015");
    EXPECT_EQ(Fmt("(f5.1,e10.3)", 3, -4), "  3.0-0.400E+01");  // integers under F and E
    double carr[3] = {1.0, 2.0, 3.0};
    EXPECT_EQ(Fmt("(3f4.1)", carr), " 1.0 2.0 3.0");
    const char ctext[] = "text";
    EXPECT_EQ(Fmt("(a)", ctext), "text");
    EXPECT_EQ(Fmt("(f4.1)", 2.5L), " 2.5");
    const std::string name = "name";
    EXPECT_EQ(Fmt("(a,1x,a)", name, name.c_str()), "name name");
}

// A faulty format or an item its descriptor cannot write: what was written
// before stays, nothing after it; Fmt_Checked tells why.
TEST(FormatErrors, PartialOutputAndStatus) {
    struct Bad {
        const char* format;
        const char* text;
        const char* message;
    };
    for (const auto& c : std::vector<Bad>{
             {"(i3,q5)", "  1", "Fmt: unknown edit descriptor 'q' at position 5 of the format"},
             {"(i3,'abc", "  1", "Fmt: unterminated quoted text at position 9 of the format"},
             {"(i3,(i2)", "  1 2", "Fmt: missing ')' at position 9 of the format"},
             {"(i3,f10)", "  1", "Fmt: missing decimals after F10 at position 8 of the format"},
             {"(i3,e0.2)", "  1", "Fmt: zero width for E at position 7 of the format"},
             {"(i3,i)", "  1", "Fmt: missing width after I at position 6 of the format"},
             {"(i3,0(i2))", "  1", "Fmt: zero repeat count at position 6 of the format"},
             {"(i3,i3.5)", "  1", "Fmt: minimum digits larger than the width at position 9 of the format"},
             {"(i3,t0)", "  1", "Fmt: zero position at position 7 of the format"},
             {"(i3,2sp,i3)", "  1", "Fmt: repeat count before a control descriptor at position 8 of the format"},
             {"(i3,ru,i3)", "  1", "Fmt: unsupported control descriptor at position 7 of the format"},
             {"(i3,i9999999)", "  1", "Fmt: number too large at position 12 of the format"},
             {"(i3))", "  1", "Fmt: unexpected ')' at position 5 of the format"},
             {"('x')", "x", "Fmt: items left with no data edit descriptor to take them"},
             // a repeat count that ends the text (found by fuzzing: read past the end)
             {"8", "", "Fmt: missing edit descriptor at the end of the format at position 2 of the format"},
             {"(i3,2", "  1", "Fmt: missing edit descriptor at the end of the format at position 6 of the format"},
         }) {
        Fmt_Status st;
        EXPECT_EQ(Fmt_Checked(st, c.format, 1, 2), c.text) << c.format;
        EXPECT_FALSE(st.ok) << c.format;
        EXPECT_EQ(st.message, c.message) << c.format;
    }
    struct Mismatch {
        const char* format;
        Fmt_Arg item;
        const char* message;
    };
    for (const auto& c : std::vector<Mismatch>{
             {"(i5)", 1.5, "Fmt: item 2: a real cannot be written with I"},
             {"(f5.1)", "x", "Fmt: item 2: a text cannot be written with F"},
             {"(a)", 3, "Fmt: item 2: an integer cannot be written with A"},
             {"(l2)", 3, "Fmt: item 2: an integer cannot be written with L"},
             {"(i5)", true, "Fmt: item 2: a logical cannot be written with I"},
             {"(g5)", 1.5, "Fmt: item 2: G5 needs decimals for a real"},
             {"(e10.0)", 1.5, "Fmt: item 2: scale factor 0 out of range for E10.0"},
             {"(g10.0)", 1.5, "Fmt: item 2: G10.0 cannot write a non-zero real"},
         }) {
        Fmt_Status st;
        std::string f = std::string("('<',i1,") + (c.format + 1);
        EXPECT_EQ(Fmt_Checked(st, f, 7, c.item), "<7") << c.format;
        EXPECT_EQ(st.message, c.message) << c.format;
    }
    Fmt_Status st;
    EXPECT_EQ(Fmt_Checked(st, "(i3)", 1), "  1");
    EXPECT_TRUE(st.ok);
    EXPECT_EQ(st.message, "");
    EXPECT_EQ(Fmt_Checked(st, "(4pe10.2)", 1.0), "");  // kP out of range for Ew.d
    EXPECT_FALSE(st.ok);
    // too deep nesting is refused, not a crash
    std::string deep(100000, '(');
    deep += "i2";
    deep += std::string(100000, ')');
    EXPECT_EQ(Fmt_Checked(st, deep, 1), "");
    EXPECT_FALSE(st.ok);
}

// Where a field would print asterisks, a lossless item is written in the most
// precise form that fits the same width: fewer decimals, then exponent form.
TEST(FormatLossless, MostPreciseFormInTheSameWidth) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{
             {"(f10.3)", 12.5, "    12.500"},        // fits: the field as written
             {"(f10.3)", 1234567.891, "1234567.89"},  // fewer decimals
             {"(f10.3)", 123456789.4, "123456789."},
             {"(f10.3)", -123456789.4, "-1.235E+08"},  // F10.0 needs 11 characters
             {"(f8.2)", 1.5e12, "1.50E+12"},
             {"(f8.2)", -1.5e12, "-1.5E+12"},
             {"(f6.1)", 1234567.0, "1.E+06"},
             {"(f6.1)", 99999.96, "1.E+05"},
             {"(f5.1)", 123456.0, "123E3"},   // ES5.0 "1.E+05" does not fit
             {"(f4.1)", -123456.0, "-1E5"},
             {"(f8.2)", 1.5e100, "1.50+100"},
             {"(e8.4)", 1.5, "1.50E+00"},
             {"(e7.3)", 1.5e-200, "1.5-200"},
             {"(g8.3)", 12345.0, ".123E+05"},   // fits without its zero
             {"(g7.3)", 12345.0, "1.2E+04"},
             {"(i6)", 1234567.0, "1.E+06"},  // a lossless integer under I
             {"(i6)", 123.0, "   123"},
             {"(i6)", 12.25, "12.250"},     // not an integer: the best real form
         }) {
        std::string got = Fmt(c.format, Fmt_Lossless(c.value));
        EXPECT_EQ(got, c.text) << c.format << " of " << c.value;
    }
    // with a scale factor the F forms keep it (a reader with the same format
    // divides it out again), the exponent forms hold the value itself
    EXPECT_EQ(Fmt("(2pf8.2)", Fmt_Lossless(12345.678)), "1234568.");
    EXPECT_EQ(Fmt("(2pf8.2)", Fmt_Lossless(1.0e9)), "1.00E+09");
    // the plain items print asterisks
    EXPECT_EQ(Fmt("(f10.3)", 123456789.4), "**********");
    // columns stay aligned in a record
    EXPECT_EQ(Fmt("(i6,2f8.1)", 12, Fmt_Lossless(1.0e9), Fmt_Lossless(2.5)), "    121.00E+09     2.5");
    EXPECT_EQ(Fmt_F_Lossless(1.0e9, 8, 1), "1.00E+09");
    EXPECT_EQ(Fmt_F_Lossless(3.25, 8, 1), "     3.3");
    // NaN and infinities are not numbers to keep: written as always
    EXPECT_EQ(Fmt("(f2.1)", Fmt_Lossless(std::numeric_limits<double>::infinity())), "**");
    EXPECT_EQ(Fmt("(f8.1)", Fmt_Lossless(std::numeric_limits<double>::quiet_NaN())), "     NaN");
}

// A decimal count far beyond the width costs no more than one that just
// overflows it: every F w.d with d >= w gives the fallback of F w.w (F6.99999
// once took seconds, F6.999999 most of a minute).
TEST(FormatLossless, LargeDecimalCountsGiveTheFallbackOfTheWidth) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5000"}, {-0.25, "-.2500"}, {0.5, ".50000"}, {123456.7, "1.E+05"}, {0.0, ".00000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Fmt("(f6.6)", Fmt_Lossless(c.value)), c.text) << c.value;
        for (const char* f : {"(f6.7)", "(f6.40)", "(f6.99999)", "(f6.999999)"})
            EXPECT_EQ(Fmt(f, Fmt_Lossless(c.value)), c.text) << f << " of " << c.value;
        EXPECT_EQ(Fmt_F_Lossless(c.value, 6, 999999), c.text) << c.value;
    }
}

// The single-field helpers write what the descriptor of the same name writes.
TEST(FormatHelpers, SingleFields) {
    EXPECT_EQ(Fmt_I(-42, 6), "   -42");
    EXPECT_EQ(Fmt_I(42, 6, 4), "  0042");
    EXPECT_EQ(Fmt_I(0, 3, 0), "   ");
    EXPECT_EQ(Fmt_I(1234, 3), "***");
    // Append_I adds the Fmt_I field to what the text holds.
    const struct {
        int64_t v;
        int w, m;
    } ints[] = {{-42, 6, -1}, {42, 6, 4}, {0, 3, 0}, {1234, 3, -1}, {-100, 3, -1}, {7, 1, -1}, {12, 1, -1},
                {-9, 0, -1}, {INT64_MIN, 20, -1}, {INT64_MAX, 19, -1}};
    for (const auto& c : ints) {
        std::string text = "ab";
        Append_I(text, c.v, c.w, c.m);
        EXPECT_EQ(text, "ab" + Fmt_I(c.v, c.w, c.m)) << c.v << " in " << c.w;
    }
    EXPECT_EQ(Fmt_F(0.125, 6, 2), "  0.13");
    EXPECT_EQ(Fmt_F(-0.001, 6, 2), " -0.00");
    EXPECT_EQ(Fmt_E(1.234, 9, 4), ".1234E+01");
    EXPECT_EQ(Fmt_E(1.234e10, 12, 4, 3), " 0.1234E+011");
    EXPECT_EQ(Fmt_ES(0.000123456, 12, 4), "  1.2346E-04");
    EXPECT_EQ(Fmt_EN(0.000123456, 12, 3), " 123.456E-06");
    EXPECT_EQ(Fmt_G(0.25, 10, 3), " 0.250    ");
    EXPECT_EQ(Fmt_G(1234.0, 10, 3), " 0.123E+04");
    EXPECT_EQ(Fmt_A("abcdef", 3), "abc");
    EXPECT_EQ(Fmt_A("ab", 4), "  ab");
    EXPECT_EQ(Fmt_A("ab", -1), "ab");
    EXPECT_EQ(Fmt_L(true, 2), " T");
    for (double x : {0.0, -0.0, 0.25, 2.5, -123.456, 1e10, 1e-10}) {
        EXPECT_EQ(Fmt_F(x, 10, 3), Fmt("(f10.3)", x));
        EXPECT_EQ(Fmt_E(x, 12, 4), Fmt("(e12.4)", x));
        EXPECT_EQ(Fmt_ES(x, 12, 4), Fmt("(es12.4)", x));
        EXPECT_EQ(Fmt_G(x, 12, 4), Fmt("(g12.4)", x));
    }
}

// A job's value is named in a message as the job writes it: never as the
// number it reads to (1e300 is no float, 0.1 no exact binary value).
TEST(FormatHelpers, ValuesAsWritten) {
    const struct {
        const char* values;
        std::size_t n;
        const char* text;
    } cases[] = {
        {"1e300", 1, "1e300"},
        {"  -1.0E+02   ! a comment", 1, "-1.0E+02"},
        {"nan", 1, "nan"},
        {"0.1,0.2", 2, "0.1 0.2"},
        {"0.1\t 0.2 0.3", 2, "0.1 0.2"},
        {"300 100 0 0", 4, "300 100 0 0"},
        {"'1 5' 2", 2, "1 5 2"},
        {"5 / 6", 2, "5"},
        {"abc", 1, "abc"},
        {"", 1, ""},
        {"7", 3, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt_As_Written(c.values, c.n), c.text) << c.values;
    // a value kept only as the number read: fixed decimals, or its name
    EXPECT_EQ(Fmt_As_Written(1.5, 3), "1.500");
    EXPECT_EQ(Fmt_As_Written(-300.0, 3), "-300.000");
    EXPECT_EQ(Fmt_As_Written(1e300, 0).size(), 301u);
    EXPECT_EQ(Fmt_As_Written(std::nan(""), 3), "nan");
    EXPECT_EQ(Fmt_As_Written(-INFINITY, 3), "-inf");
    EXPECT_EQ(Fmt_As_Written(INFINITY, 3), "inf");
}

// A listing's line: no number runs into the number before it. A field its
// value fills gets a blank where a digit or a point stands before it, the
// rest of the line moving right; a real too wide is written in its lossless
// form and an integer whole; a line whose values fit is Fmt's.
TEST(FmtListing, NumbersNeverRunTogether) {
    struct Case {
        const char* what;
        std::string got, want;
    };
    const std::array<float, 3> cell{5.3f, 6.4f, 7.9f}, ang{90.0f, 104.0f, 90.0f};
    const Case cases[] = {
        {"a cell angle of 104", Fmt_Listing("(8x,a,6f8.4)", "Crystal cell:", cell, ang),
         "        Crystal cell:  5.3000  6.4000  7.9000 90.0000 104.0000 90.0000"},
        {"the same cell at 90", Fmt_Listing("(8x,a,6f8.4)", "Crystal cell:", cell, std::array<float, 3>{90, 90, 90}),
         Fmt("(8x,a,6f8.4)", "Crystal cell:", cell, std::array<float, 3>{90, 90, 90})},
        {"a frame of 3611 after the centre", Fmt_Listing("(21X,5F7.2,1X,3F7.2)", 0, 0, 0, 0, 0, 0.0, 11.5, 3611.0),
         "                        0.00   0.00   0.00   0.00   0.00    0.00  11.50 3611.00"},
        {"two filled fields", Fmt_Listing("(2F6.2)", -10.0, -20.0), "-10.00 -20.00"},
        {"after a text, as Fmt", Fmt_Listing("(a,f6.2)", "(", -10.0), "(-10.00"},
        {"a real too wide", Fmt_Listing("(2F6.2)", 1.0, 123456.0), "  1.00 123456.00"},
        {"an integer too wide", Fmt_Listing("(I4,I3)", 12, 5000), "  12 5000"},
        {"an integer too wide after one that fills", Fmt_Listing("(2I3)", 123, 5000), "123 5000"},
        {"texts as Fmt", Fmt_Listing("(a,a)", "12", "34"), "1234"},
        {"two records", Fmt_Listing("(2F5.1/2F5.1)", 100.0, 200.0, 1.0, 2.0), "100.0 200.0\n  1.0  2.0"},
        // a value that ends in its decimal point (F with no decimals) is
        // set apart from the number after it as a digit is
        {"after a value that ends in its decimal point", Fmt_Listing("(F4.0,F6.2)", 90.0, -10.0), " 90. -10.00"},
        {"a real too wide after a decimal point", Fmt_Listing("(F3.0,F3.1)", 5.0, 123.0), " 5. 123.0"},
        {"an integer too wide after a decimal point", Fmt_Listing("(F4.0,I2)", 12.0, 345), " 12. 345"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// One rule for a real too wide for its field in the lines people read:
// Fmt_Listing writes it whole with the field's decimals, Fmt_Echo the same
// after a blank, both as Fmt_F_Too_Wide.
TEST(FmtListing, TooWideValuesByOneRule) {
    const struct {
        double v;
        int w, d;
        const char* whole;
    } cases[] = {{123456.0, 6, 2, "123456.00"},     {12345.6, 9, 4, "12345.6000"}, {-1234567.0, 8, 1, "-1234567.0"},
                 {100.0, 2, 0, "100."},             {1.0e10, 8, 3, "10000000000.000"}, {-0.5e6, 5, 0, "-500000."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole);
        const std::string f = "(F" + std::to_string(c.w) + "." + std::to_string(c.d) + ")";
        ASSERT_NE(Fmt(f, c.v).find('*'), std::string::npos);
        EXPECT_EQ(Fmt_F_Too_Wide(c.v, c.d), c.whole);
        EXPECT_EQ(Fmt_Listing(f, c.v), c.whole);
        EXPECT_EQ(Fmt_Echo(c.v, c.w, c.d), std::string(" ") + c.whole);
    }
}
