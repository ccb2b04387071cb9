// VTLO_MATH_GENERAL (older generation): the maths module's state, its
// comparison tolerances and the trigonometric functions in degrees.
//
// State is process-wide and unguarded: the error record Legacy_Math_Error and
// its 150-character, blank-padded message, and the tolerances of the
// single-precision (1.0E-5) and double-precision (1.0E-12) tests. A routine
// of the module that fails sets the flag and stores its message; routines
// that clear the record say so. Nothing here prints.
//
// The degree functions: the double-precision members work in double; of the
// single-precision members (_Sp) the arc functions call the single-precision
// library function and scale its result in double, the direct functions
// widen the angle and call the double-precision function; each rounds its
// result to float. Arc-cosine and arc-sine answer |x| > 1 with an end of
// their range (a NaN is not caught and gives what the library gives).
#pragma once

#include <cstddef>

#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr std::size_t Legacy_Message_Len = 150;  // error messages of the older generation

inline constexpr double Legacy_To_Deg = 57.29577951308232;     // degrees per radian
inline constexpr double Legacy_To_Rad = 0.017453292519943295;  // radians per degree

extern bool Legacy_Math_Error;                       // set by a failing routine of the module
extern vtlo::Fixed_String Legacy_Math_Error_Message;  // 150 characters, blank-padded
extern float Legacy_Tolerance;                       // 1.0E-5 at the start
extern double Legacy_Tolerance_Dp;                   // 1.0E-12 at the start

// Clears the record: flag false, message all blanks.
void Legacy_Clear_Math_Error();
// Sets the flag and stores the text (left-aligned, padded or cut to 150).
void Legacy_Set_Math_Error(std::string_view text);

float Legacy_Get_Tolerance();
double Legacy_Get_Tolerance_Dp();
void Legacy_Set_Tolerance(float value);      // stored unchanged, whatever it is
void Legacy_Set_Tolerance_Dp(double value);  // stored unchanged
void Legacy_Reset_Tolerance();               // Legacy_Tolerance back to 1.0E-5 only

double Legacy_Acosd(const double& x);  // 0 to 180
double Legacy_Asind(const double& x);  // -90 to 90
double Legacy_Atan2d(const double& y, const double& x);  // -180 to 180
double Legacy_Atand(const double& x);
double Legacy_Cosd(const double& angle);
double Legacy_Sind(const double& angle);
double Legacy_Tand(const double& angle);

float Legacy_Acosd_Sp(const float& x);
float Legacy_Asind_Sp(const float& x);
float Legacy_Atan2d_Sp(const float& y, const float& x);
float Legacy_Atand_Sp(const float& x);
float Legacy_Cosd_Sp(const float& angle);
float Legacy_Sind_Sp(const float& angle);
float Legacy_Tand_Sp(const float& angle);

}  // namespace vtlo_legacy
