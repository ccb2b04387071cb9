// The per-reflection routines on voxels: the flags of a reflection, the
// detector offsets of an index shift, the box and the classes of an
// ellipsoid model, the store of a peak-library row and the background from
// the shell around the peak.
//
// Voxels are addressed by window position: (1, 1, 1) is the first row,
// column and frame of the IJK window of config (i_first, j_first, k_first),
// in work_counts and voxel_class alike. The detector mask is looked up at
// detector position (row + i_first - 1, column + j_first - 1).
//
// Reals are float, as the listings depend on it; no routine reads or writes
// outside its arrays (boxes are clipped to them) or converts a NaN to an
// integer.
#pragma once

#include <array>
#include <cstdint>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// The 17 flags of a reflection, by storage index (refl_flags[k - 1]). Their
// printed positions F1..F17 follow the order 7, 8 ... 14, 1 ... 6, 15, 16, 17.
enum Refl_Flag : int32_t {
    Flag_Low_Row = 1,     // box raised to row 1
    Flag_Low_Col = 2,     // box raised to column 1
    Flag_Low_Frame = 3,   // box raised to frame 1
    Flag_High_Row = 4,    // box lowered to the last row
    Flag_High_Col = 5,    // box lowered to the last column
    Flag_High_Frame = 6,  // box lowered to the last frame
    Flag_Strong = 7,      // strong reflection
    Flag_Uneven_Bg = 11,  // background only approximate
    Flag_Masked = 15,     // a masked voxel in the core or the peak ellipsoid
};
inline constexpr int Refl_Flag_Count = 17;
using Refl_Flags = std::array<int32_t, Refl_Flag_Count>;

// The storage index printed at position p (1..17).
int32_t Flag_At_Position(int p);

// The flags of the reflection being integrated.
extern Refl_Flags refl_flags;

// Angle changes (radians) and detector offsets of an index shift: (dgamma,
// domega, dnu) = J * shift; offset 1 (added to the row coordinate) =
// dist * dnu / row_pixel_size; offset 2 (columns) = (coupling * domega -
// cos(nu + dnu) * dgamma) * dist / col_pixel_size; offset 3 = domega in
// degrees / step (0 when step is 0).
void Hkl_Shift_To_Pixels(const std::array<float, 3>& shift, const Tarvo_Mat3& J, float nu, float coupling,
                         float step, std::array<float, 3>& offsets, std::array<float, 3>& dangles);

// The box (inclusive bounds, window positions) of the ellipsoid Q < s^2,
// s = cube root of scale, clipped to 1..limits with flags 1 to 6. A singular
// M, or half-widths or a centre that are not finite, give the whole window
// with flags 1 to 6 set.
void Ellipsoid_Box(const Tarvo_Mat3& M, const std::array<int32_t, 3>& limits, const std::array<float, 3>& centre,
                   float scale, std::array<int32_t, 3>& upper, std::array<int32_t, 3>& lower, Refl_Flags& flags);

// Classes 3, 2, 1 inside the background, peak and core ellipsoids of the box
// (class 4 kept, flag 15 when it lies in the core or peak), then every
// window voxel of a masked pixel, in the window's frames, becomes 4.
void Classify_Voxels(const Tarvo_Mat3& M, const std::array<float, 3>& centre, const std::array<float, 3>& scales,
                     Tarvo_Stack<int32_t>& classes, const std::array<int32_t, 3>& upper,
                     const std::array<int32_t, 3>& lower, const Matrix<int32_t>& mask, Refl_Flags& flags);

// Forgets the list of masked window pixels (a new mask or window).
void Reset_Masked_Pixels();

// The peak library: 1000 rows of 13 values.
inline constexpr int32_t Library_Rows = 1000;
inline constexpr int32_t Library_Cols = 13;
using Library_Record = std::array<float, Library_Cols>;
// Copies the record into row (1..1000); another row number changes nothing.
void Store_Library_Row(Matrix<float>& library, const Library_Record& record, int32_t row);

// The background of the box from its class-3 shell (see the listing lines
// on ".ans"); flag 11 when it is only approximate.
void Background_Ellipsoid(const std::array<int32_t, 3>& first, const std::array<int32_t, 3>& last,
                          const Tarvo_Stack<int32_t>& classes, Matrix<float>& background, Matrix<float>& sigma,
                          Refl_Flags& flags);

}  // namespace vtlo
