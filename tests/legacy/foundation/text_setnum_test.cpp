// Values with uncertainties as text and the widths of number formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"

using namespace vtlo_legacy;
using vtlo::Fixed_String;

// Checks how a value is written with its uncertainty in parentheses, counted in units of the last
// digit shown, and how many columns a number format takes up. Both routines report failure through
// the shared Legacy_Text_Error flag and its message rather than a return value, so each table case
// clears that state before its call.
TEST(LegacySetNum, Table) {
    struct Case {
        // A leading 1 in sigma keeps two digits, otherwise one: 0.0012 gives (12) and 0.0026 gives
        // (3). Rounding comes after that choice, so 0.00199 gives (20).
        float value, sigma;
        std::size_t len;
        // Positive values start with a blank where the minus sign would stand.
        std::string want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.23456f, 0.0012f, 20, " 1.2346(12)"},
        {-0.5f, 0.03f, 20, "-0.50(3)"},
        {12.0f, 3.0f, 20, " 12(3)"},
        {1.0f, 0.0019f, 20, " 1.0000(19)"},
        {1.0f, 0.00199f, 20, " 1.0000(20)"},
        {1.0f, 0.0026f, 20, " 1.000(3)"},
        {1.5f, 0.0f, 20, " 1.50000"},
        {1234567.0f, 0.0f, 20, " 1234567."},
        {1.5e7f, 0.0f, 20, " 0.15E+08"},
        {-5.0f, 0.0f, 20, "-5.0000"},
        {1.5f, 1.0e-9f, 20, " 1.50000"},       // below 1e-8: none
        {1.5e7f, 0.01f, 30, " 15000000.000(10)"},  // wider than its field: written whole
        {1.5f, nan, 20, " 1.50000"},             // a non-finite uncertainty counts as none
        {1.5f, inf, 20, " 1.50000"},
        {nan, 0.0f, 20, " NaN"},
        {-inf, 0.0f, 20, " INF"},
        {nan, 0.5f, 20, " NaN(5)"},
        {1.2345f, 0.0012f, 9, " 1.234(1)"},      // no room for both digits: the last value digit goes
        {1.2345f, 0.0012f, 8, " 1.234()"},       // and none at all for a digit
    };
    for (const Case& c : cases) {
        Fixed_String t(c.len, "junk");
        Legacy_Clear_String_Error();
        SetNum_Std(c.value, c.sigma, t);
        // The expected text is fitted to the same length before trailing blanks are dropped; the
        // leading sign column still counts.
        EXPECT_EQ(std::string(t.Trimmed()), std::string(vtlo::Trim_Right(vtlo::Fixed_Text(c.want, c.len))))
            << c.value << " " << c.sigma;
        EXPECT_FALSE(Legacy_Text_Error);
    }
    Fixed_String t(20, "junk");
    // A negative uncertainty is refused: the text is blanked, not left as it was, and the message
    // names the routine.
    SetNum_Std(1.0f, -0.1f, t);
    EXPECT_TRUE(t.Blank());
    EXPECT_EQ(std::string(Legacy_Text_Error_Message.Trimmed()),
              "A negative standard deviation was passed on SetNum_Std procedure!");
}

TEST(LegacySetNum, FormatColumns) {
    struct Case {
        const char* format;
        // Repeat counts multiply the widths and decimals add nothing: (2X,3F10.4,I5) is 2 + 3*10 +
        // 5 = 37. A refused format gives 0, as does one that adds up to no columns.
        int32_t columns;
        bool error;
    };
    const Case cases[] = {
        {"(2X,3F10.4,I5)", 37, false}, {"(I5)", 5, false},  {" ( 3i4 , 2x ) ", 14, false},
        {"(F10.4,A3)", 0, true},       {"(A10)", 0, true},  {"(E12.5,G10.3)", 22, false},
        {"(0X)", 0, true},             {"()", 0, true},     {"(99999999999F9)", 0, true},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the 0 of a refused format was written by the call.
        int32_t cols = -1;
        Legacy_Clear_String_Error();
        NumCol_from_NumFmt(c.format, cols);
        EXPECT_EQ(cols, c.columns) << c.format;
        EXPECT_EQ(Legacy_Text_Error, c.error) << c.format;
        if (c.error) {
            EXPECT_EQ(std::string(Legacy_Text_Error_Message.Trimmed()),
                      "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
        }
    }
}
