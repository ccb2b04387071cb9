// The older maths module's special functions: pinned values, every failure
// message of the Debye functions, the record they leave, and the guards of
// the Bessel, error and factorial functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

namespace {

std::string Message() { return std::string(Legacy_Math_Error_Message.Trimmed()); }

}  // namespace

TEST(MathDebye, PinnedValues) {
    Legacy_Clear_Math_Error();
    EXPECT_EQ(DEBYE1(0.0), 1.0);
    EXPECT_EQ(DEBYE2(0.0), 1.0);
    EXPECT_EQ(DEBYE3(0.0), 1.0);
    EXPECT_EQ(DEBYE4(0.0), 1.0);
    EXPECT_NEAR(DEBYE1(1.0), 0.77750463411, 1e-11);
    EXPECT_NEAR(DEBYE3(1.0), 0.67441556408, 1e-11);
    EXPECT_NEAR(DEBYE4(40.0), 3.8884790818e-5, 1e-15);
    EXPECT_EQ(DEBYE2(1000.0), 4.808227612638377 / 1000.0 / 1000.0);  // the base value alone
    EXPECT_NEAR(DEBYE2(1000.0), 4.808227612638377e-6, 1e-21);
    EXPECT_EQ(DEBYE2(1.5e154), 0.0);  // above the upper limit
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_EQ(DEBYEN(3, 1.0), DEBYE3(1.0));
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_GT(DEBYEN(2, -1.0), 1.0);  // the power series
    EXPECT_FALSE(Legacy_Math_Error);
    EXPECT_NEAR(DEBYEN(3, 1.0f), 0.67441556408f, 1e-7f);
    // the standalone steps agree with the ones inside the functions
    EXPECT_NEAR(Legacy_Debye_Series(3, 1.0), DEBYE3(1.0), 1e-14);
    EXPECT_EQ(Legacy_Chebyshev_Sum(-1, Legacy_Debye_Chebyshev[0], 0.3), 0.0);
    EXPECT_NEAR(Legacy_Chebyshev_Sum(15, Legacy_Debye_Chebyshev[0], ((0.125 * 2.0 * 2.0) - 0.5) - 0.5) - 0.5,
                DEBYE1(2.0), 1e-15);
}

TEST(MathDebye, FailuresAndTheRecordTheyLeave) {
    struct Case {
        const char* what;
        double (*f)();
        const char* message;
    };
    const Case cases[] = {
        {"DEBYE1 negative", [] { return DEBYE1(-0.5); }, "DEBYE1 doesn't work with negative Argument"},
        {"DEBYE2 negative", [] { return DEBYE2(-0.5); }, "DEBYE2 doesn't work with negative Argument"},
        {"DEBYE3 negative", [] { return DEBYE3(-0.5); }, "DEBYE3 doesn't work with negative Argument"},
        {"DEBYE4 negative", [] { return DEBYE4(-1e-300); }, "DEBYE4 doesn't work with negative Argument"},
        {"order 0", [] { return DEBYEN(0, 1.0); }, "The order for Debye function was ZERO!"},
        {"order -2", [] { return DEBYEN(-2, 1.0); }, "The order for Debye function was ZERO!"},
        {"below -2 pi", [] { return DEBYEN(2, -6.3); }, "The argument is negative and less than 2Pi"},
        {"order 5 at 7", [] { return DEBYEN(5, 7.0); }, "The argument was greater then 2Pi and the order >= 5!"},
        {"series beyond 2 pi", [] { return Legacy_Debye_Series(3, -7.0); },
         "The absolute value of argument for DEBYEN was greater than 2PI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Legacy_Clear_Math_Error();
        EXPECT_EQ(c.f(), 0.0);
        EXPECT_TRUE(Legacy_Math_Error);
        EXPECT_EQ(Message(), c.message);
    }
    // the series message keeps its trailing blank inside the 150 characters
    Legacy_Debye_Series(1, 10.0);
    const std::string text = "The absolute value of argument for DEBYEN was greater than 2PI ";
    EXPECT_EQ(Legacy_Math_Error_Message.View().substr(0, text.size()), text);
    // near its upper limit D2 is the smallest normal number, not an overflow's 0
    EXPECT_NEAR(DEBYE2(1.47e154) / 2.2250738585072014e-308, 1.0, 1e-3);
    // DEBYE1 to DEBYE4 never clear the record
    DEBYE3(-0.5);
    EXPECT_NEAR(DEBYE3(1.0), 0.67441556408, 1e-11);
    EXPECT_TRUE(Legacy_Math_Error);
    EXPECT_EQ(Message(), "DEBYE3 doesn't work with negative Argument");
    // DEBYEN does
    DEBYEN(1, 0.5);
    EXPECT_FALSE(Legacy_Math_Error);
    // the single-precision member refuses what does not fit a float
    Legacy_Clear_Math_Error();
    EXPECT_EQ(DEBYEN(1, 1.0e-30f), static_cast<float>(DEBYE1(static_cast<double>(1.0e-30f))));
    EXPECT_FALSE(Legacy_Math_Error);
}

TEST(MathBessel, PinnedValuesAndSigns) {
    EXPECT_EQ(Legacy_Bessel_J0(0.0f), 1.0f);
    EXPECT_EQ(Legacy_Bessel_J0(1.0e-6f), 1.0f);
    EXPECT_EQ(Legacy_Bessel_J1(0.0f), 0.0f);
    EXPECT_EQ(Legacy_Bessel_Jn(2, 0.0f), 0.0f);
    EXPECT_EQ(Legacy_Bessel_Jn(0, 3.5f), Legacy_Bessel_J0(3.5f));
    EXPECT_EQ(Legacy_Bessel_Jn(1, -3.5f), Legacy_Bessel_J1(-3.5f));
    EXPECT_EQ(Legacy_Bessel_Jn(3, -10.0f), -Legacy_Bessel_Jn(3, 10.0f));  // upward
    EXPECT_EQ(Legacy_Bessel_Jn(3, -2.0f), -Legacy_Bessel_Jn(3, 2.0f));    // downward
    EXPECT_EQ(Legacy_Bessel_Jn(2, -2.0f), Legacy_Bessel_Jn(2, 2.0f));
    // negative orders: J(-n) = (-1)^n Jn
    EXPECT_EQ(Legacy_Bessel_Jn(-1, 2.5f), -Legacy_Bessel_J1(2.5f));
    EXPECT_EQ(Legacy_Bessel_Jn(-2, 2.5f), Legacy_Bessel_Jn(2, 2.5f));
    EXPECT_EQ(Legacy_Bessel_Jn(-3, 7.0f), -Legacy_Bessel_Jn(3, 7.0f));
    EXPECT_EQ(Legacy_Bessel_Jn(std::numeric_limits<int32_t>::min(), 0.0f), 0.0f);
    // huge orders far above |x| underflow at once instead of recurring 2^31 times
    EXPECT_EQ(Legacy_Bessel_Jn(std::numeric_limits<int32_t>::max(), 1.0f), 0.0f);
    EXPECT_EQ(Legacy_Bessel_Jn(std::numeric_limits<int32_t>::min(), -50.0f), 0.0f);
}

TEST(MathErf, PinnedValues) {
    EXPECT_EQ(Legacy_Erf(0.0f), 0.0f);
    EXPECT_EQ(Legacy_Erf(6.0f), 1.0f);
    EXPECT_EQ(Legacy_Erf(-6.0f), -1.0f);
    EXPECT_TRUE(std::isnan(Legacy_Erf(std::numeric_limits<float>::quiet_NaN())));
}

TEST(MathFactorial, PinnedValues) {
    EXPECT_EQ(Legacy_Factorial_I(12), 479001600);
    EXPECT_EQ(Legacy_Factorial_I(13), 0);
    EXPECT_EQ(Legacy_Factorial_I(0), 1);
    EXPECT_EQ(Legacy_Factorial_I(-3), 1);
    EXPECT_EQ(Legacy_Factorial_R(-3), 1.0f);
    EXPECT_EQ(Legacy_Factorial_D(0), 1.0);
    EXPECT_TRUE(std::isinf(Legacy_Factorial_R(std::numeric_limits<int32_t>::max())));
    EXPECT_TRUE(std::isinf(Legacy_Factorial_D(std::numeric_limits<int32_t>::max())));
}
