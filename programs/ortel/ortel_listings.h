// Ortel: listings of the calculated angles of the given reflections with the
// current UB: bisecting four-circle angles for the point detectors, angles
// and detector positions for the area detectors. Both write to the listing;
// status returns the angle status of the last reflection handled.
#pragma once

#include <cstdint>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

// Bisecting settings of the first n reflections, without zero offsets; a
// null scattering vector ends the list.
void List_Centred_Angles(Ortel_Job& s, int32_t n, int32_t& status);

// Angles and positions of the first n reflections (null indices end the
// list); for geometry 5 also the theta range of the printed reflections,
// on the listing and, when ubfrom.qev is being written, on that file.
void List_Given_Reflections(Ortel_Job& s, int32_t n, int32_t& status);

}  // namespace vtlo
