// Fractions and symbol strings: number texts, vector and matrix symbols, and
// number texts read back.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"

using namespace vtlo;

namespace {

// Checks numbers written as signed fractions and as vector or matrix symbols, and reads such texts
// back, up to a full round trip through the parser. Two pieces of global state are shared: the
// tolerance that decides when a float counts as an integer or a fraction, and Lib_Error. The
// tolerance is set back by this guard's destructor, which also runs when a failed ASSERT leaves
// the test early. Tests that read Lib_Error clear it first, since a successful parse leaves an old
// failure in place.
struct Epsilon_Guard {
    ~Epsilon_Guard() { Set_Epsilon(); }
};

// Reduced fraction?
int gcd(int a, int b) { return b == 0 ? a : gcd(b, a % b); }

}  // namespace

// Both forms fall back to a decimal text when no fraction in their range fits, and to asterisks
// when the text is too wide. The short range ends sooner: 5/12 stays a fraction in the long form
// but becomes 0.417 in the short one, and 100 has one digit too many for the short form's integer
// field.
TEST(FractionString, TableOfValues) {
    struct Case { float x; const char* longer; const char* shorter; };
    const Case cases[] = {
        {0.0f, "0", "0"},
        {-0.0f, "0", "0"},
        {1.0E-6f, "+0", "+0"},       // counts as the integer 0, and is positive
        {-1.0E-6f, "0", "0"},
        {2.000004f, "+2", "+2"},
        {2.0f, "+2", "+2"},
        {-3.0f, "-3", "-3"},
        {-2.5f, "-5/2", "-5/2"},     // halves are fractions, never rounded
        {0.5f, "+1/2", "+1/2"},
        {-0.25f, "-1/4", "-1/4"},
        {1.5f, "+3/2", "+3/2"},
        {0.3f, "+3/10", "+0.300"},
        {-0.3f, "-3/10", "-0.3000"},  // the short form has four decimals when negative
        {10.0f / 3.0f, "+10/3", "+3.333"},
        {1.0f / 3.0f, "+1/3", "+1/3"},
        {5.0f / 12.0f, "+5/12", "+0.417"},
        {13.0f / 24.0f, "+13/24", "+0.542"},
        {1.0f / 24.0f, "+1/24", "+0.042"},
        {25.5f, "+25.5000", "+25.500"},  // 51/2 is out of reach
        {0.123f, "+0.1230", "+0.123"},
        {-0.123f, "-0.1230", "-0.1230"},
        {999.0f, "+999", "+**"},
        {99.0f, "+99", "+99"},
        {-99.0f, "-99", "-99"},
        {100.0f, "+100", "+**"},
        {-100.0f, "-100", "***"},
        {-999.0f, "-999", "***"},
        {1000.0f, "+***", "+**"},
        {-1000.0f, "****", "***"},
        {12345.6f, "+*********", "+*******"},  // fixed-point fields too narrow
        {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fraction_String(c.x), c.longer) << c.x;
        EXPECT_EQ(Short_Fraction_String(c.x), c.shorter) << c.x;
    }
}

TEST(FractionString, EveryReducedFractionInBothForms) {
    // d starts at 2 because a denominator of 1 is printed as an integer: 2/1 gives "+2".
    for (int n = 1; n <= 24; ++n) {
        for (int d = 2; d <= 24; ++d) {
            // Without this skip 2/4 would be expected as "+2/4", while the text for 0.5 is "+1/2".
            if (gcd(n, d) != 1) continue;
            const float x = static_cast<float>(n) / static_cast<float>(d);
            const std::string text = std::to_string(n) + "/" + std::to_string(d);
            EXPECT_EQ(Fraction_String(x), "+" + text);
            EXPECT_EQ(Fraction_String(-x), "-" + text);
            // The short form takes fractions only with single digits above and below: 3/10 gives
            // "+0.300" and 10/3 gives "+3.333".
            if (n <= 9 && d <= 9) {
                EXPECT_EQ(Short_Fraction_String(x), "+" + text);
                EXPECT_EQ(Short_Fraction_String(-x), "-" + text);
            }
        }
    }
}

TEST(FractionString, RaisedToleranceFirstMatchWins) {
    Epsilon_Guard guard;
    EXPECT_EQ(Fraction_String(0.3f), "+3/10");
    EXPECT_EQ(Fraction_String(2.004f), "+2.0040");
    // With 0.05, the value 0.3 lies 0.033 from 1/3 and so matches it, although 3/10 is closer;
    // 2.004 is 0.004 from 2 and now counts as an integer.
    Set_Epsilon(0.05f);
    EXPECT_EQ(Fraction_String(0.3f), "+1/3");   // 1/3 comes before 3/10 in the search
    EXPECT_EQ(Fraction_String(2.004f), "+2");
    EXPECT_EQ(Short_Fraction_String(0.48f), "+1/2");
    EXPECT_EQ(Fraction_String(-0.05f), "0");    // within 0.05 of 0
    // The call without an argument brings back the default, shown by 0.3 giving "+3/10" as at the
    // start.
    Set_Epsilon();
    EXPECT_EQ(Fraction_String(0.3f), "+3/10");
}

TEST(VectorString, BothForms) {
    struct Case { std::array<float, 3> v; const char* longer; const char* shorter; };
    const Case cases[] = {
        {{0.5f, 0.0f, -0.25f}, "(1/2,0,-1/4)", "(1/2,0,-1/4)"},
        {{1.0f, 1.0f / 3.0f, 0.0f}, "(1,1/3,0)", "(1,1/3,0)"},
        {{0.0f, 0.0f, 0.0f}, "(0,0,0)", "(0,0,0)"},
        {{0.3f, -0.3f, 5.0f / 12.0f}, "(3/10,-3/10,5/12)", "(0.300,-0.3000,0.417)"},
        {{1000.0f, -2.0f, 1.0E-6f}, "(***,-2,0)", "(**,-2,0)"},
    };
    // The components are the number texts without their "+": 1000 gives "+***" alone and "***"
    // here, and 1.0E-6 gives "0" where the single number gives "+0".
    for (const auto& c : cases) {
        EXPECT_EQ(Vector_String(c.v), c.longer);
        EXPECT_EQ(Short_Vector_String(c.v), c.shorter);
    }
}

TEST(LinearSymbol, FromMatrix) {
    using M = std::array<std::array<float, 3>, 3>;
    const float h = 0.5f, t = 1.0f / 3.0f;
    struct Case { M m; const char* letters; const char* text; };
    // Each matrix row becomes one part between commas, its columns taking the three letters in
    // turn. A coefficient of 1 is dropped, a numerator goes before the letter and a denominator
    // after it, so 1.5 in the first column gives 3a/2. A row of zeros leaves its part empty.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "abc", "a,b,c"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "xyz", "x,y,z"},
        {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, "abc", ",,"},
        {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, "abc", "a+b,-a+b,c"},
        {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, "abc", "b,a,-c"},
        {{{{h, h, 0}, {0, 0, 0}, {0, 0, 0}}}, "abc", "a/2+b/2,,"},
        {{{{2, 0, 0}, {0, -2, 0}, {0, 0, 3}}}, "abc", "2a,-2b,3c"},
        // (1,0,-1): the first "+-" of the text loses its "+", the second stays
        {{{{1, 0, -1}, {1, 0, -1}, {0, 0, 1}}}, "abc", "a-c,a+-c,c"},
        {{{{1.5f, -t, 5.5f}, {-h, 0, -h}, {0, -1, 0}}}, "abc", "3a/2-b/3+11c/2,-a/2-c/2,-b"},
        {{{{2.0f / 3.0f, 0, 1}, {-0.25f, -0.25f, -0.25f}, {-1, -1, -1}}}, "abc", "2a/3+c,-a/4-b/4-c/4,-a-b-c"},
        // entries that are neither integers nor fractions: the fixed-point text
        {{{{0.123f, 1, 0}, {0, -0.123f, 0}, {1000, 0, 0}}}, "abc", "0.1230a+b,-0.1230b,***a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Linear_Symbol_From_Matrix(c.m, c.letters), c.text) << c.text;
}

TEST(RealFromFractionString, ValuesAndMessages) {
    struct Case { const char* text; float value; int ierr; const char* msg; };
    // The text is split at its first "/" and the message names the side that could not be read:
    // "1/2/2" leaves "2/2" as the denominator. A zero denominator is a readable number, so there
    // the whole text is named, without trailing blanks.
    const Case cases[] = {
        {"", 0.0f, 0, ""},
        {"     ", 0.0f, 0, ""},
        {"+", 1.0f, 0, ""},
        {"-   ", -1.0f, 0, ""},
        {"3/4", 0.75f, 0, ""},
        {"-1/2", -0.5f, 0, ""},
        {"1/2   ", 0.5f, 0, ""},
        {"2", 2.0f, 0, ""},
        {"-0.25", -0.25f, 0, ""},
        {"1.5e1", 15.0f, 0, ""},
        {"/2", 0.0f, 1, " The provided symbol is illegal: "},
        {"x", 0.0f, 1, " The provided symbol is illegal: x"},
        {"x/2", 0.0f, 1, " The provided symbol is illegal: x"},
        {"1/x", 0.0f, 1, " The provided symbol is illegal: x"},
        {"1/", 0.0f, 1, " The provided symbol is illegal: "},
        // a zero denominator is refused, never an infinity or a NaN
        {"1/0", 0.0f, 1, " The provided symbol is illegal: 1/0"},
        {"0/0", 0.0f, 1, " The provided symbol is illegal: 0/0"},
        {"-3/0.0  ", 0.0f, 1, " The provided symbol is illegal: -3/0.0"},
        // one number read whole, a fraction divided as read: "1/4 1/4" was
        // 1/4, "1/2/2" 1/2, "1 2" 1, 33554431/3 11184811 (its numerator held
        // in single precision first)
        {"1/4 1/4", 0.0f, 1, " The provided symbol is illegal: 4 1/4"},
        {"1/2/2", 0.0f, 1, " The provided symbol is illegal: 2/2"},
        {"1 2", 0.0f, 1, " The provided symbol is illegal: 1 2"},
        {"nan", 0.0f, 1, " The provided symbol is illegal: nan"},
        {"inf", 0.0f, 1, " The provided symbol is illegal: inf"},
        {"1e39", 0.0f, 1, " The provided symbol is illegal: 1e39"},
        {"1.0+2", 0.0f, 1, " The provided symbol is illegal: 1.0+2"},
        {"33554431/3", 11184810.0f, 0, ""},
        {" 1 / 2 ", 0.5f, 0, ""},
    };
    for (const auto& c : cases) {
        Clear_Error();
        // A refused text also returns 0, as a blank one does without failing, so the value alone
        // cannot tell them apart; ierr does.
        EXPECT_EQ(Real_From_Fraction_String(c.text), c.value) << "[" << c.text << "]";
        EXPECT_EQ(Lib_Error.ierr, c.ierr) << "[" << c.text << "]";
        EXPECT_EQ(Lib_Error.msg, c.msg) << "[" << c.text << "]";
        EXPECT_FALSE(Lib_Error.flag);
    }
    // the record is not cleared: a later success leaves the failure visible
    Clear_Error();
    Real_From_Fraction_String("q");
    EXPECT_EQ(Real_From_Fraction_String("1/4"), 0.25f);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, " The provided symbol is illegal: q");
    Clear_Error();
}

TEST(LinearSymbol, RoundTripThroughTheParser) {
    const float s[] = {0, 1, -1, 2, -2, 0.5f, -0.5f, 1.0f / 3, -1.0f / 3, 2.0f / 3, -2.0f / 3,
                       0.25f, -0.25f, 1.5f, -1.5f};
    const int ns = sizeof s / sizeof s[0];
    int checked = 0;
    // every row of three entries, as the first row and (shifted) as the
    // others, so rows of the same kind meet in one text
    for (int i = 0; i < ns; ++i)
        for (int j = 0; j < ns; ++j)
            for (int k = 0; k < ns; ++k) {
                // The second row is the first rotated by one place, and the third repeats the
                // first.
                const std::array<std::array<float, 3>, 3> m{{{s[i], s[j], s[k]},
                                                               {s[j], s[k], s[i]},
                                                               {s[i], s[j], s[k]}}};
                const std::string text = Linear_Symbol_From_Matrix(m, "abc");
                Clear_Error();
                const Matrix<float> back = Matrix_From_Linear_Symbol(text, "abc");
                // ASSERT stops at the first bad text; EXPECT would go on through the rest of the
                // 15 * 15 * 15 = 3375 combinations.
                ASSERT_EQ(Lib_Error.ierr, 0) << text << ": " << Lib_Error.msg;
                ASSERT_TRUE(EQUAL_MATRIX_R(back, m)) << text;
                ++checked;
            }
    EXPECT_EQ(checked, ns * ns * ns);
    // a row that leaves a second "+-" in the text
    const std::array<std::array<float, 3>, 3> m{{{1, 0, -1}, {0.5f, 0, -2}, {0, 1, -1}}};
    // In the middle row "+-2c" keeps both signs, so the parser must read it as -2c to get the -2
    // of the matrix back.
    const std::string text = Linear_Symbol_From_Matrix(m, "abc");
    EXPECT_EQ(text, "a-c,a/2+-2c,b-c");
    EXPECT_TRUE(EQUAL_MATRIX_R(Matrix_From_Linear_Symbol(text, "abc"), m));
}
