// Checked real-to-integer conversions, Fortran's nint and int (and floor and
// ceiling) for computed reals that become an index, a count or a channel.
//
// Each returns true and stores the result when the converted value is a
// 32-bit integer; for NaN, infinities and values whose result lies outside
// [-2147483648, 2147483647] it returns false and leaves out untouched: such a
// value is never converted.
#pragma once

#include <cstdint>

namespace vtlo {

// nint: nearest integer, halves rounded away from zero (2.5 -> 3, -2.5 -> -3).
bool Checked_Nint(double x, int32_t& out);
// int: truncation toward zero (2.9 -> 2, -2.9 -> -2).
bool Checked_Int(double x, int32_t& out);
// floor and ceiling, same checks.
bool Checked_Floor(double x, int32_t& out);
bool Checked_Ceiling(double x, int32_t& out);

}  // namespace vtlo
