// The maths module's state and the trigonometric functions in degrees.
#include "legacy/foundation/vtlo_math_general.h"

#include <cmath>

namespace vtlo_legacy {

// Holds the error record and tolerances shared by the maths routines, and wraps the standard
// trigonometric functions so that angles are given and returned in degrees. The flag and message
// change together through the clear and set functions. The trigonometric functions use none of
// this state, so an argument out of range leaves the error record as it was.
bool Legacy_Math_Error = false;
vtlo::Fixed_String Legacy_Math_Error_Message(Legacy_Message_Len);
float Legacy_Tolerance = 1.0E-5f;
double Legacy_Tolerance_Dp = 1.0E-12;

void Legacy_Clear_Math_Error() {
    Legacy_Math_Error = false;
    Legacy_Math_Error_Message.Clear();
}

void Legacy_Set_Math_Error(std::string_view text) {
    // A later failure overwrites the earlier message, so the record tells of the last one only.
    Legacy_Math_Error = true;
    Legacy_Math_Error_Message = vtlo::Adjust_Left(text);
}

float Legacy_Get_Tolerance() { return Legacy_Tolerance; }
double Legacy_Get_Tolerance_Dp() { return Legacy_Tolerance_Dp; }
void Legacy_Set_Tolerance(float value) { Legacy_Tolerance = value; }
void Legacy_Set_Tolerance_Dp(double value) { Legacy_Tolerance_Dp = value; }
// The literal repeats the starting value of Legacy_Tolerance; the two must change together.
void Legacy_Reset_Tolerance() { Legacy_Tolerance = 1.0E-5f; }

double Legacy_Acosd(const double& x) {
    // Rounding can push a computed cosine just past 1, say to 1.0000000000000002; this gives 0
    // degrees where the library would give NaN.
    if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
    return std::acos(x) * Legacy_To_Deg;
}

double Legacy_Asind(const double& x) {
    if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
    return std::asin(x) * Legacy_To_Deg;
}

// Both signs are used to find the quadrant: y = 1, x = -1 gives 135, while Legacy_Atand(-1) gives
// -45.
double Legacy_Atan2d(const double& y, const double& x) { return std::atan2(y, x) * Legacy_To_Deg; }
double Legacy_Atand(const double& x) { return std::atan(x) * Legacy_To_Deg; }
// The angle in radians is rounded, so 90 degrees gives a tiny non-zero cosine; compare with a
// tolerance, not with 0.
double Legacy_Cosd(const double& angle) { return std::cos(angle * Legacy_To_Rad); }
double Legacy_Sind(const double& angle) { return std::sin(angle * Legacy_To_Rad); }
double Legacy_Tand(const double& angle) { return std::tan(angle * Legacy_To_Rad); }

float Legacy_Acosd_Sp(const float& x) {
    if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
    return static_cast<float>(static_cast<double>(std::acos(x)) * Legacy_To_Deg);
}

float Legacy_Asind_Sp(const float& x) {
    if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
    return static_cast<float>(static_cast<double>(std::asin(x)) * Legacy_To_Deg);
}

float Legacy_Atan2d_Sp(const float& y, const float& x) {
    return static_cast<float>(static_cast<double>(std::atan2(y, x)) * Legacy_To_Deg);
}
float Legacy_Atand_Sp(const float& x) { return static_cast<float>(static_cast<double>(std::atan(x)) * Legacy_To_Deg); }
float Legacy_Cosd_Sp(const float& angle) { return static_cast<float>(std::cos(static_cast<double>(angle) * Legacy_To_Rad)); }
float Legacy_Sind_Sp(const float& angle) { return static_cast<float>(std::sin(static_cast<double>(angle) * Legacy_To_Rad)); }
float Legacy_Tand_Sp(const float& angle) { return static_cast<float>(std::tan(static_cast<double>(angle) * Legacy_To_Rad)); }

}  // namespace vtlo_legacy
