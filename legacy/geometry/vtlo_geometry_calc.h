// VTLO_GEOMETRY_CALC (older generation): structure geometry. Distances,
// angles and torsion angles with and without standard uncertainties,
// rotation matrices and Euler angles, and the labelled point lists of the
// setting-change routines.
//
// Reals are float; conversions between degrees and radians multiply in
// double precision (57.29577951308232, 0.017453292519943295) and store the
// product in float. Angles are in degrees at every interface except the
// Euler decompositions, which return radians unless their unit code asks for
// degrees ("D" or "d", first character only). Lengths are in angstrom.
// 3 x 3 matrices are vtlo::Col_Mat3 (element (i, j) row i, column j) acting
// on column vectors; 3-vectors are std::array (component k at [k - 1]).
// Elementary rotations are active and right-handed: Rz(a) has rows
// (cos a, -sin a, 0), (sin a, cos a, 0), (0, 0, 1).
//
// Failures: the module's error state (Geom_Calc_Error with its 150-character
// message) is set by a failing routine and never printed; the routines that
// clear it at entry say so below, the others leave an earlier failure
// standing, so a caller that tests the flag after a call clears it before.
// Nothing here prints, stops or throws.
//
// State, process-wide and unguarded (no two calls may overlap): the error
// state only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vtlo_cell_metrics.h"
#include "vtlo_colmajor.h"
#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

using Geom_Vec3 = std::array<float, 3>;
using Geom_Mat3 = vtlo::Col_Mat3<float>;

// ---- Module error state -------------------------------------------------------

extern bool Geom_Calc_Error;                 // a routine of the module failed
extern vtlo::Fixed_String Geom_Calc_Message;  // 150 characters, blank after a reset

// Flag false, message 150 blanks.
void Reset_Geom_Calc_Error();

// Records a failure: the message (padded or cut to 150), then the flag.
void Geom_Calc_Set_Error(std::string_view text);

// ---- Point lists --------------------------------------------------------------

// A list of labelled points. The three arrays are allocated or absent each on
// its own; their capacity is the size they were allocated with and
// Num_Points never exceeds it. Indices run from 1.
struct POINT_LIST_TYPE {
    int32_t Num_Points = 0;                        // points in use, from the start
    std::optional<vtlo::Fixed_String_Array> Labels;  // 20-character name of each point
    std::optional<std::vector<int32_t>> Tags;       // one integer per point (orbit numbers and the like)
    std::optional<vtlo::Col_Matrix<float>> Coords;  // 3 x capacity, column j the point j
};

// n < 1: status 1, the list untouched. Otherwise each absent array is
// allocated for n points (an allocated one keeps its capacity and content:
// the routine never reallocates), then every allocated array is reset over
// its whole capacity (blank labels, tags and coordinates 0) and Num_Points
// becomes 0. status 0, or -1 when an allocation failed (the arrays that
// could be allocated are reset all the same). The error state is untouched.
void Make_Point_List(int32_t n, POINT_LIST_TYPE& list, int32_t& status);

// Every allocated array released; Num_Points is kept.
void Free_Point_List(POINT_LIST_TYPE& list);

}  // namespace vtlo_legacy
