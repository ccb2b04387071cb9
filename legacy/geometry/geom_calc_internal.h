// Shared steps of the structure-geometry module's own sources (not for its
// callers): the tests of the neighbour searches over the images of an atom
// and the lattice translations they try.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// The reach of a search along each axis: dmax times the reciprocal length,
// the largest difference of fractional coordinates that two points within
// dmax of each other can have along that axis (however oblique the cell).
// False when it is no usable number or beyond 1000 cells.
inline bool Geom_Reach(float dmax, const std::array<float, 3>& rcell, std::array<double, 3>& reach) {
    for (std::size_t q = 0; q < 3; ++q) {
        reach[q] = static_cast<double>(dmax) * static_cast<double>(rcell[q]);
        if (!std::isfinite(reach[q]) || std::fabs(reach[q]) > 1000.0) return false;
    }
    return true;
}

// The lattice translations t, lo..hi along each axis, that can bring an
// image y + t + v within the reach of x0, v being any vector whose
// components lie between v_lo and v_hi (the centring vectors; zero when the
// search has none). Every image within dmax of x0 has its translation in
// the window, wherever y and x0 lie (outside the cell too); floor and
// ceiling leave room for the rounding of the coordinates. Tried in
// increasing order, the window visits the translations that a wider fixed
// range visits in the same order, so that it finds the same neighbours in
// the same order where that range reaches them all. A position that is no
// number gives an empty window.
struct Geom_Window {
    std::array<int32_t, 3> lo{}, hi{};
    bool empty = false;
};

inline Geom_Window Geom_Translations(const Geom_Vec3& y, const Geom_Vec3& x0, const std::array<double, 3>& reach,
                                     const Geom_Vec3& v_lo = {}, const Geom_Vec3& v_hi = {}) {
    Geom_Window w;
    constexpr double limit = 1.0e9;  // far beyond any position a float can tell apart from its neighbour
    for (std::size_t q = 0; q < 3; ++q) {
        const double a = static_cast<double>(x0[q]) - static_cast<double>(y[q]);
        const double lo = std::floor(a - static_cast<double>(v_hi[q]) - reach[q]);
        const double hi = std::ceil(a - static_cast<double>(v_lo[q]) + reach[q]);
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
            w.empty = true;
            return w;
        }
        w.lo[q] = static_cast<int32_t>(std::clamp(lo, -limit, limit));
        w.hi[q] = static_cast<int32_t>(std::clamp(hi, -limit, limit));
    }
    return w;
}

}  // namespace vtlo_legacy
