// VTLO_DIFFRACTOMETER_GEOMETRY (older generation): single-crystal
// diffractometer geometry: the cell deduced from a UB matrix, angle folding,
// the Busing-Levy frames, setting angles of a reflection, azimuthal
// rotations, UB matrices from reflections, scattering vectors of detector
// pixels, pixel and angle conversions, normal-beam angles and the
// time-of-flight flat detector.
//
// Frames: laboratory y along the incident beam, z vertical up, x completing a
// right-handed set. A diffracted beam at horizontal angle gamma and elevation
// nu has the scattering vector z4 = (sin gamma cos nu, cos gamma cos nu - 1,
// sin nu) / wavelength. z1 = UB h in the crystal (phi-axis) frame, z3 =
// Chi(chi) Phi(phi) z1, z4 = Omega(omega) z3 with Phi(a) = Omega(a) = rows
// (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1) and Chi(a) = rows
// (cos a, 0, sin a), (0, 1, 0), (-sin a, 0, cos a).
//
// Reals are float; conversions between degrees and radians multiply in
// double precision and store in float. Angles are in degrees, wavelengths in
// angstrom, scattering vectors in inverse angstrom (length 2 sin(theta) /
// wavelength). 3 x 3 matrices are vtlo::Col_Mat3 (element (i, j) row i,
// column j, held column by column) and act on column vectors; 3-vectors are
// std::array (component k at [k - 1]).
//
// Failures: most routines return a 32-bit status (0 success, codes given per
// routine) and leave the module's error state alone; no routine writes a
// non-finite value and reports success. The error state (Sxtal_Geom_Error
// with its 150-character message) is only ever set, never cleared, by the
// module. Nothing prints except Cell_From_UB_Matrix when given a unit.
//
// State, process-wide and unguarded (no two calls may overlap): the error
// state, the detector block (zero until Set_Detector_Block runs) and the
// time-of-flight detector block (zero until Set_TOF_Detector_Block runs).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vtlo_colmajor.h"
#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

using Sxtal_Vec3 = std::array<float, 3>;
using Sxtal_Mat3 = vtlo::Col_Mat3<float>;
using Sxtal_Cell6 = std::array<float, 6>;

// ---- Module state ------------------------------------------------------------

extern bool Sxtal_Geom_Error;                 // a routine that reports here failed; never cleared
extern vtlo::Fixed_String Sxtal_Geom_Message;  // 150 characters, the last failure's text

// Records a failure: the message (padded or cut to 150), then the flag.
void Sxtal_Geom_Set_Error(std::string_view text);

// The detector block. Distance, pixel sizes and offsets share the
// instrument's length unit; the detector centre lies at column
// 0.5 (Det_Columns - 1) and row 0.5 (Det_Rows - 1), pixels numbered from 0.
extern float Det_Distance;      // sample to detector
extern float Det_Pixel_Width;   // horizontal size of a pixel (multiplies a column offset)
extern float Det_Pixel_Height;  // vertical size of a pixel (multiplies a row offset)
extern int32_t Det_Columns;     // horizontal pixel count
extern int32_t Det_Rows;        // vertical pixel count
extern int32_t Det_Type;        // 1 cylinder curved vertically, 2 flat, 3 cylinder curved horizontally
extern float Det_Offset_X;      // added to the x coordinate of a pixel
extern float Det_Offset_Y;      // added to the y coordinate (along the beam)
extern float Det_Offset_Z;      // added to the z coordinate (vertical)

// All six given: stored as given, the three offsets 0. Any one absent: all
// nine values come from the older instrument module's Current_Instrm
// (det_offsets, dist_det, cathode_gap as width, anode_gap as height,
// horiz_pixels, vert_pixels, ipsd) and the given ones are ignored. Values are
// not checked; the conversions refuse zero sizes.
void Set_Detector_Block(std::optional<float> distance = std::nullopt, std::optional<float> pixel_width = std::nullopt,
                        std::optional<float> pixel_height = std::nullopt, std::optional<int32_t> columns = std::nullopt,
                        std::optional<int32_t> rows = std::nullopt, std::optional<int32_t> code = std::nullopt);

// ---- Cell from a UB matrix -----------------------------------------------------

// The direct (a, b, c, alpha, beta, gamma) and reciprocal (a*, b*, c*,
// alpha*, beta*, gamma*) cells of UB, whose columns are A*, B*, C* in the
// phi-axis frame: G* = UB^T UB in float, then double; G = G*^-1 by cofactors
// (the zero matrix when singular). An angle whose two lengths multiply to 0
// is 0 (a singular UB gives a zero direct cell, never NaN). With a unit the
// listing of both cells, UB and its inverse and the angles between the
// reciprocal and the diffractometer axes is written there (13 lines; a
// cosine above 1 by rounding gives an error line and the angle 0).
void Cell_From_UB_Matrix(const Sxtal_Mat3& ub, std::optional<int32_t> unit = std::nullopt,
                         Sxtal_Cell6* direct = nullptr, Sxtal_Cell6* reciprocal = nullptr);

}  // namespace vtlo_legacy
