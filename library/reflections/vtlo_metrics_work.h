// Helpers shared by the sources of VTLO_METRICS (not part of its interface).
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"

namespace vtlo::metrics_detail {

inline constexpr double To_Rad = std::numbers::pi / 180.0;
inline constexpr double To_Deg = 180.0 / std::numbers::pi;

inline double cosd(double x) { return std::cos(x * To_Rad); }
inline double sind(double x) { return std::sin(x * To_Rad); }
// arccos in degrees with the argument brought into [-1, 1], so that rounding
// of an exactly parallel or antiparallel pair never gives NaN.
inline double acosd_clamped(double x) {
    if (std::isnan(x)) return x;
    return std::acos(std::clamp(x, -1.0, 1.0)) * To_Deg;
}

// Runs one step of a routine and tells whether that step failed, whatever
// the error record held before: the record is saved and cleared, the step
// runs, and on success the saved record is put back. On failure the record
// holds the step's own error.
template <class F>
bool Step_Fails(F&& step) {
    const Err_Type saved = Lib_Error;
    Clear_Error();
    step();
    const bool failed = Lib_Error.ierr != 0;
    if (!failed) Lib_Error = saved;
    return failed;
}

// Runs a step whose errors are not the caller's concern: the error record is
// left as it was before.
template <class F>
void Step_Quiet(F&& step) {
    const Err_Type saved = Lib_Error;
    step();
    Lib_Error = saved;
}

// New cell from a metric tensor: lengths from the diagonal, angles from the
// normalised off-diagonal terms, then SET_CRYSTAL_CELL with the default frame.
void Cell_From_Metric(const double (&g)[3][3], CELL_G_TYPE& newcell);

inline Mat3 Transpose(const Mat3& m) {
    Mat3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

}  // namespace vtlo::metrics_detail
