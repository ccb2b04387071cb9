// Peak ellipsoid of Ombrix (integration method ell): the peak cells of a
// STRONG reflection's test box as unit masses, their inertia tensor about
// the centroid diagonalised, and the uniform solid ellipsoid of the same
// inertia, reported and stored; the ellipsoid flag is set when its bounding
// box lies inside the test box. Frames are scaled by S = |step| / 0.01.
#pragma once

#include <array>
#include <ostream>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

void find_ellipsoid(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r);

// Half-widths (z, x, f') of the axis-parallel box bounding p'Ep = 1: the
// square roots of the diagonal of the inverse of E.
std::array<float, 3> ellipsoid_half_widths(const std::array<std::array<float, 3>, 3>& E);

// -1 when the ellipsoid's bounding box [emin, emax] sticks out of the box
// (lower z, x, frame, upper z, x, frame) on any axis, 0 when it lies inside.
int ellipsoid_in_box(const std::array<float, 3>& emin, const std::array<float, 3>& emax,
                     const std::array<int32_t, 6>& bounds);

}  // namespace vtlo
