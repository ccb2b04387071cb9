// The older maths module's state, tolerances and degree functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

namespace {

// The table is compared exactly, with single-precision results widened to double, so any change in
// how a function rounds will show.
TEST(Legacy_Math_General, DegreeFunctionEdgeCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double got, want;
    };
    // Arguments beyond -1 to 1 are held at the nearer end, so acosd(1.5) is acos(1) = 0 and
    // acosd(-1.5) is 180. The last rows repeat the conversion by pi/180 in double; cosd_sp rounds
    // to float after the cosine, since a float angle would give about -4.4e-8 at 90 degrees.
    const Case cases[] = {
        {"acosd(1.5)", Legacy_Acosd(1.5), 0.0},
        {"acosd(-1.5)", Legacy_Acosd(-1.5), 180.0},
        {"acosd(-1)", Legacy_Acosd(-1.0), 180.0},
        {"acosd(1)", Legacy_Acosd(1.0), 0.0},
        {"asind(2)", Legacy_Asind(2.0), 90.0},
        {"asind(-2)", Legacy_Asind(-2.0), -90.0},
        {"asind(1)", Legacy_Asind(1.0), 90.0},
        {"acosd_sp(1.5)", Legacy_Acosd_Sp(1.5f), 0.0},
        {"acosd_sp(-1.5)", Legacy_Acosd_Sp(-1.5f), 180.0},
        {"acosd_sp(-1)", Legacy_Acosd_Sp(-1.0f), 180.0},
        {"asind_sp(2)", Legacy_Asind_Sp(2.0f), 90.0},
        {"asind_sp(-2)", Legacy_Asind_Sp(-2.0f), -90.0},
        {"atan2d(1,-1)", Legacy_Atan2d(1.0, -1.0), 135.0},
        {"atan2d(-1,-1)", Legacy_Atan2d(-1.0, -1.0), -135.0},
        {"atan2d(0,-1)", Legacy_Atan2d(0.0, -1.0), 180.0},
        {"atan2d(-1,1)", Legacy_Atan2d(-1.0, 1.0), -45.0},
        {"atan2d_sp(1,-1)", Legacy_Atan2d_Sp(1.0f, -1.0f), 135.0},
        {"atan2d_sp(0,-1)", Legacy_Atan2d_Sp(0.0f, -1.0f), 180.0},
        {"atand(1)", Legacy_Atand(1.0), 45.0},
        {"cosd(60)", Legacy_Cosd(60.0), std::cos(60.0 * 0.017453292519943295)},
        {"cosd_sp(90)", Legacy_Cosd_Sp(90.0f), static_cast<float>(std::cos(90.0 * 0.017453292519943295))},
        {"sind(180)", Legacy_Sind(180.0), std::sin(180.0 * 0.017453292519943295)},
        {"tand(45)", Legacy_Tand(45.0), std::tan(45.0 * 0.017453292519943295)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // cos 90 is the rounding of cos(pi/2) in double, not 0; sin 180 likewise
    EXPECT_NEAR(Legacy_Cosd_Sp(90.0f), 6.1e-17, 0.05e-17);
    // The double nearest pi is too small by about 1.2e-16, and the sine near pi equals that
    // shortfall.
    EXPECT_NEAR(Legacy_Sind(180.0), 1.2e-16, 0.05e-16);
    // NaN passes the range test and gives the library's answer
    EXPECT_TRUE(std::isnan(Legacy_Acosd(nan)));
    EXPECT_TRUE(std::isnan(Legacy_Asind(nan)));
    EXPECT_TRUE(std::isnan(Legacy_Acosd_Sp(std::numeric_limits<float>::quiet_NaN())));
}

// Expects the defaults on entry, so a test that runs earlier in the same process must restore what
// it changes.
TEST(Legacy_Math_General, TolerancesSetAndReset) {
    EXPECT_EQ(Legacy_Get_Tolerance(), 1.0E-5f);
    EXPECT_EQ(Legacy_Get_Tolerance_Dp(), 1.0E-12);
    // Stays in force until the check after the reset, which proves that the reset leaves the
    // double-precision tolerance alone.
    Legacy_Set_Tolerance_Dp(3.0E-9);
    const float saved = Legacy_Get_Tolerance();
    Legacy_Set_Tolerance(1.0E-3f);
    EXPECT_EQ(Legacy_Get_Tolerance(), 1.0E-3f);
    Legacy_Set_Tolerance(saved);
    EXPECT_EQ(Legacy_Get_Tolerance(), 1.0E-5f);
    Legacy_Set_Tolerance(-2.0f);  // stored unchanged
    // Reads the variable itself, to show that the setter neither rejects nor adjusts a negative
    // value.
    EXPECT_EQ(Legacy_Tolerance, -2.0f);
    Legacy_Reset_Tolerance();
    EXPECT_EQ(Legacy_Get_Tolerance(), 1.0E-5f);
    EXPECT_EQ(Legacy_Get_Tolerance_Dp(), 3.0E-9);
    // Restored by hand, because the reset does not do it.
    Legacy_Set_Tolerance_Dp(1.0E-12);
}

// The first checks need a process in which no error has been left standing.
TEST(Legacy_Math_General, ErrorRecordStartsClearAndHoldsMessagesAt150) {
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_EQ(Legacy_Math_Error_Message.Length(), 150u);
    EXPECT_TRUE(Legacy_Math_Error_Message.Blank());
    // The text goes in with two leading blanks and is read back without them.
    Legacy_Set_Math_Error("  Too many iterations");
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(Legacy_Math_Error_Message.Trimmed(), "Too many iterations");
    EXPECT_EQ(Legacy_Math_Error_Message.Length(), 150u);
    // The 50 characters beyond the fixed length are dropped, and the record does not grow.
    Legacy_Set_Math_Error(std::string(200, 'x'));
    EXPECT_EQ(Legacy_Math_Error_Message.Str(), std::string(150, 'x'));
    // Clearing resets the flag and refills the message with 150 blanks; it does not become an
    // empty string.
    Legacy_Clear_Math_Error();
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_EQ(Legacy_Math_Error_Message.Str(), std::string(150, ' '));
}

}  // namespace
