// Number writers: Real_To_String and Value_Sigma_String.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/vtlo_strings.h"

using namespace vtlo;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(RealToString, FormsAndWidths) {
    struct Case { float x; int w; const char* text; };
    const Case cases[] = {
        {3.14159f, 10, " 3.1415901"},
        {123456789.0f, 8, "0.12E+09"},
        {NaN, 8, "     NaN"},
        {Inf, 8, "     INF"},
        {-Inf, 8, "     INF"},
        {NaN, 3, "NaN"},
        {NaN, 2, "**"},
        {3.14159f, 1, "*"},
        {3.14159f, 2, "**"},
        {3.14159f, 3, " 3."},
        {3.14159f, 4, " 3.1"},
        {3.14159f, 5, " 3.14"},
        {3.14159f, 6, " 3.142"},
        {3.14159f, 7, " 3.1416"},
        {3.14159f, 8, " 3.14159"},
        {3.14159f, 9, " 3.141590"},
        {3.14159f, 11, " 3.14159012"},
        {3.14159f, 12, " 3.141590118"},
        {-2.5f, 3, "-3."},
        {-2.5f, 4, " -3."},
        {-2.5f, 5, " -2.5"},
        {-2.5f, 6, " -2.50"},
        {0.0f, 5, " 0.00"},
        {123456789.0f, 7, "0.1E+09"},
        {123456789.0f, 9, "0.123E+09"},
        {123456789.0f, 10, "123456792."},
        {123456789.0f, 11, " 123456792."},
        {123456789.0f, 12, " 123456792.0"},
        {123456789.0f, 5, "*****"},
        {-123456789.0f, 10, "-0.123E+09"},
        {-123456789.0f, 12, " -123456792."},
        {1.0E15f, 12, "0.100000E+16"},
    };
    for (const auto& c : cases) {
        const std::string t = Real_To_String(c.x, c.w);
        EXPECT_EQ(t, c.text) << c.x << " w " << c.w;
        EXPECT_EQ(t.size(), static_cast<std::size_t>(c.w));
    }
    EXPECT_EQ(Real_To_String(1.0f, 0), "");
    EXPECT_EQ(Real_To_String(1.0f, -4), "");
    // wide fields compute their limits in 64 bits
    EXPECT_EQ(Real_To_String(1.0E15f, 20).size(), 20u);
    EXPECT_EQ(Real_To_String(-1.0E15f, 30).size(), 30u);
}

TEST(ValueSigmaString, Texts) {
    struct Case { float v, s; const char* text; };
    const Case cases[] = {
        {1.2f, 0.0012f, " 1.2000(12)"},
        {1.2f, -0.0012f, " 1.2000(12)"},   // a negative uncertainty by its magnitude
        {1.5f, 0.0f, " 1.50000"},
        {-1.5f, 0.0f, "-1.50000"},
        {1.2f, NaN, " 1.20000"},           // no uncertainty to show
        {1.2f, Inf, " 1.20000"},
        {1.2f, 1.0E-39f, " 1.20000"},      // below the smallest normal float
        {1234567.0f, 0.0f, " 1234567"},    // beyond 999999: the shortest text
        {12.3456f, 0.05f, " 12.35(5)"},
        {-12.3456f, 0.05f, "-12.35(5)"},
        {100.0f, 5.0f, " 100(5)"},
        {1.0f, 0.15f, " 1.00(15)"},
        {12345.678f, 0.3f, " 12345.7(3)"},
        // The width of the fixed field comes from the shortest text of the
        // value ("123456.7", 8 characters) or g + 6: with 3 decimals the
        // field of 9 is too narrow.
        {123456.7f, 0.5f, " 123456.7(5)"},
        {123456.7f, 0.005f, " *********(5)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Value_Sigma_String(c.v, c.s), c.text) << c.v << " " << c.s;
    // texts that would pass 40 characters are shortened, and the tiniest
    // uncertainty still returns
    const std::string longest = Value_Sigma_String(1.0E30f, 1.0E-30f);
    EXPECT_LE(longest.size(), 40u);
    EXPECT_EQ(longest, " " + std::string(35, '*') + "(10)");
    EXPECT_LE(Value_Sigma_String(1.0f, std::numeric_limits<float>::min()).size(), 40u);
    EXPECT_LE(Value_Sigma_String(-3.0E38f, 3.0E38f).size(), 40u);
    EXPECT_EQ(Value_Sigma_String(NaN, 0.1f), " NaN(10)");
}
