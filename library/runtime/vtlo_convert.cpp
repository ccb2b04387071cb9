// Checked real-to-integer conversions.
#include "runtime/vtlo_convert.h"

#include <cmath>

namespace vtlo {

namespace {

// r is already integral (or NaN/inf); the comparisons are false for NaN.
bool store(double r, int32_t& out) {
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int32_t>(r);
    return true;
}

}  // namespace

bool Checked_Nint(double x, int32_t& out) { return store(std::round(x), out); }
bool Checked_Int(double x, int32_t& out) { return store(std::trunc(x), out); }
bool Checked_Floor(double x, int32_t& out) { return store(std::floor(x), out); }
bool Checked_Ceiling(double x, int32_t& out) { return store(std::ceil(x), out); }

}  // namespace vtlo
