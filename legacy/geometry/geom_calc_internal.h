// Shared steps of the structure-geometry module's own sources (not for its
// callers): the tests of the neighbour searches over the images of an atom.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

// Whether x lies farther than dmax from x0 along some axis, `bound` holding
// the length per unit fraction of each axis (1 / the reciprocal length).
inline bool Geom_Outside_Box(const Geom_Vec3& x, const Geom_Vec3& x0, const std::array<float, 3>& bound, float dmax) {
    for (std::size_t q = 0; q < 3; ++q)
        if (std::fabs(x[q] - x0[q]) * bound[q] > dmax) return true;
    return false;
}

// Whether x is within 0.001 (the sum of the coordinate differences) of a
// point found before.
inline bool Geom_Seen_Before(const std::vector<Geom_Vec3>& found, const Geom_Vec3& x) {
    for (const auto& p : found)
        if (std::fabs(p[0] - x[0]) + std::fabs(p[1] - x[1]) + std::fabs(p[2] - x[2]) <= 0.001f) return true;
    return false;
}

}  // namespace vtlo_legacy
