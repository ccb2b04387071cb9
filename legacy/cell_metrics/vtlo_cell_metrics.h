// VTLO_Cell_Metrics (older generation): the cell record and what the module
// computes from it.
//
// LEGACY_CELL_TYPE holds the six cell parameters (lengths in angstrom,
// angles in degrees) with their standard uncertainties and everything derived
// from them: the reciprocal cell, both metric tensors, the crystal-to-
// orthonormal matrix of one of five Cartesian frames and its inverse, the
// Busing-Levy B matrix and its inverse, the volume with its s.u. and the
// reciprocal volume. Only Legacy_Set_Crystal_Cell fills a record; every other
// routine reads one. Reals are float (4 bytes), with double where a routine
// says so; 3 x 3 matrices are column-major Col_Mat3, element (i, j) row i,
// column j.
//
// Frame codes (CarType): the first letter names the cell axis along its
// Cartesian namesake (A along x, B along y, C along z), the second the
// reciprocal axis along its namesake; "CA" (z // c, x // a*), "AC", "BC",
// "BA" and "CB". A given code is left-adjusted and upper-cased, and its first
// two characters count; a single letter is completed (C -> "CA", A -> "AC",
// B -> "BC"), any other single character or a blank means "CA", and a pair
// that is none of the five is replaced by "CA" with an error.
//
// Errors: one process-wide record, Cell_Error and its 150-character
// blank-padded Cell_Error_Message, without a lock. The set-up and
// Legacy_Init_Err_Cell clear it; Get_Cryst_Orthog_Matrix, Get_Deriv_Orth_Cell
// and a failed binary write only set it; the conversions, the rotation, the
// zone basis, the volume s.u., the listing and the binary read never touch
// it. The set-up
// refuses parameters that describe no cell (a length not above 0, an angle of
// 180 or more, angles whose volume radicand is not positive, any value that
// is not finite) with " Bad cell parameters ". Only the listing prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vtlo_colmajor.h"
#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

using Legacy_Cell_Vec3 = std::array<float, 3>;
using Legacy_Cell_Mat3 = vtlo::Col_Mat3<float>;
// Six anisotropic terms in the order 11, 22, 33, 12, 13, 23 (B, U or beta).
using Legacy_Aniso6 = std::array<float, 6>;
// Derivatives of a 3 x 3 matrix with respect to a, b, c, alpha, beta and
// gamma: entry (i, j, p) is d[p - 1](i, j); laid out as a 3 x 3 x 6
// column-major array.
using Legacy_Orth_Derivs = std::array<vtlo::Col_Mat3<float>, 6>;

struct LEGACY_CELL_TYPE {
    Legacy_Cell_Vec3 cell{};          // a, b, c (angstrom)
    Legacy_Cell_Vec3 ang{};           // alpha, beta, gamma (degrees; below 1.0E-5 held as 90)
    std::array<int32_t, 6> aux{};     // zeroed with scell and sang when no s.u. are given; read by nothing
    Legacy_Cell_Vec3 scell{};         // s.u. of a, b, c
    Legacy_Cell_Vec3 sang{};          // s.u. of alpha, beta, gamma (degrees)
    Legacy_Cell_Vec3 rcell{};         // a*, b*, c* (1/angstrom)
    Legacy_Cell_Vec3 rang{};          // alpha*, beta*, gamma* (degrees)
    Legacy_Cell_Mat3 GD;              // direct metric tensor, GD(i, j) = a_i . a_j
    Legacy_Cell_Mat3 GR;              // reciprocal metric tensor
    Legacy_Cell_Mat3 Cr_Orth_cel;     // column j: cell vector a_j in the frame CarType
    Legacy_Cell_Mat3 Orth_Cr_cel;     // inverse of Cr_Orth_cel
    Legacy_Cell_Mat3 BL_M;            // Busing-Levy B: x // a*, y in the a*b*-plane, z // c
    Legacy_Cell_Mat3 BL_Minv;         // inverse of BL_M
    float vol = 0;                    // volume (cubic angstrom)
    float svol = 0;                   // s.u. of vol
    float rvol = 0;                   // 1 / vol
    vtlo::Fixed_String CarType{2};    // frame of Cr_Orth_cel: "CA", "AC", "BC", "BA" or "CB"
};

// A lattice direction with the two shortest vectors of the plane normal to it.
struct LEGACY_ZONE_BASIS_TYPE {
    int32_t layer = 0;                // layer of the plane; 0, the plane through the origin
    std::array<int32_t, 3> uvw{};     // the direction given, signs unchanged
    std::array<int32_t, 3> vec1{};    // the shortest vector found
    std::array<int32_t, 3> vec2{};    // the shortest one not collinear with vec1
};

extern bool Cell_Error;                        // a routine of the module failed
extern vtlo::Fixed_String Cell_Error_Message;  // 150 characters, blank-padded

// Cell_Error false, Cell_Error_Message all blanks.
void Legacy_Init_Err_Cell();

// --- Set-up and frames ------------------------------------------------------

// The crystal-to-orthonormal matrix of the frame the code names (see the
// header comment; absent means "CA"), the angles used as they are. An invalid
// two-letter code sets "Invalid CarType in call to Get_Cryst_Orthog_Matrix.
// Reset to default" and builds "CA". The error state is not cleared. The
// sines of the reciprocal angles are taken as sqrt(max(0, 1 - cos^2)).
void Get_Cryst_Orthog_Matrix(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl,
                             Legacy_Cell_Mat3& crystort, std::optional<std::string_view> CarType = std::nullopt);

// Fills the record from the lengths and angles (copied first: the record's
// own cell and ang may be passed). The s.u. are stored only when both are
// given; otherwise scell, sang and aux are zeroed. Clears the error state;
// an invalid frame code is reported with a complete "CA" record. A cell that
// is refused, or whose frame matrix is singular, gives " Bad cell
// parameters " and returns before GD, GR, BL_M, BL_Minv and svol are
// written.
void Legacy_Set_Crystal_Cell(Legacy_Cell_Vec3 cellv, Legacy_Cell_Vec3 angl, LEGACY_CELL_TYPE& celda,
                             std::optional<std::string_view> CarType = std::nullopt,
                             std::optional<Legacy_Cell_Vec3> scell = std::nullopt,
                             std::optional<Legacy_Cell_Vec3> sangl = std::nullopt);

// The s.u. of the volume from the record's cell, ang, scell, sang and vol, by
// first-order propagation (the formula of the set-up's svol): 0 when both
// the length and the angle s.u. sum below 1.0E-5; the angle terms only when
// their sum exceeds 1.0E-5. A zero length with s.u., or a volume radicand
// not above 0 with angle s.u., gives NaN. The error state is not touched.
float Legacy_Cell_Volume_Su(const LEGACY_CELL_TYPE& celda);

// --- Displacement parameters and rotations ---------------------------------
// Element k of a result depends on element k of the input only; diagonal
// terms use the diagonal of GR, the others products of rcell. A record never
// set up gives what the IEEE divisions give (infinite or NaN).

Legacy_Aniso6 Legacy_Convert_B_Betas(const Legacy_Aniso6& b, const LEGACY_CELL_TYPE& cell);
Legacy_Aniso6 Legacy_Convert_Betas_B(const Legacy_Aniso6& beta, const LEGACY_CELL_TYPE& cell);
Legacy_Aniso6 Legacy_Convert_U_Betas(const Legacy_Aniso6& u, const LEGACY_CELL_TYPE& cell);
Legacy_Aniso6 Legacy_Convert_Betas_U(const Legacy_Aniso6& beta, const LEGACY_CELL_TYPE& cell);
Legacy_Aniso6 Legacy_Convert_B_U(const Legacy_Aniso6& b);  // U = B / 8 pi^2
Legacy_Aniso6 Legacy_Convert_U_B(const Legacy_Aniso6& u);  // B = 8 pi^2 U

// One third of the trace of U in the Cartesian frame, from the lengths, the
// reciprocal lengths and the cosines of the angles.
float Legacy_U_Equiv(const LEGACY_CELL_TYPE& cell, const Legacy_Aniso6& u);

// The right-handed rotation by angle degrees about the axis. With a cell the
// axis is in crystal components and made Cartesian by Cr_Orth_cel, and the
// matrix acts on that frame's Cartesian coordinates. An axis shorter than the
// smallest normal float is (0, 0, 1).
Legacy_Cell_Mat3 Legacy_Rot_Matrix_Axis(const Legacy_Cell_Vec3& axis, const float& angle,
                                        const LEGACY_CELL_TYPE* cell = nullptr);
inline Legacy_Cell_Mat3 Legacy_Rot_Matrix_Axis(const Legacy_Cell_Vec3& axis, const float& angle,
                                               const LEGACY_CELL_TYPE& cell) {
    return Legacy_Rot_Matrix_Axis(axis, angle, &cell);
}

// --- Listing ----------------------------------------------------------------

// The 30-line listing of the record on the unit (6, standard output, when
// absent), through the unit registry: a unit that is not connected receives
// nothing.
void Legacy_Write_Crystal_Cell(const LEGACY_CELL_TYPE& celda, std::optional<int32_t> lun = std::nullopt);

// --- Plane basis from a direction ------------------------------------------

// The two shortest non-collinear lattice vectors w with w . uvw = 0: of the
// reciprocal lattice (up to 1/limit in length) when mode is absent, of the
// direct lattice (up to limit angstrom) when it is given. ok false and the
// seeds (71, 121, 113), (117, 91, -111) when nothing is found, also for a
// limit that is not positive or not finite. uvw may be zone.uvw.
void Legacy_Get_Basis_From_UVW(const float& limit, const std::array<int32_t, 3>& uvw, const LEGACY_CELL_TYPE& cell,
                               LEGACY_ZONE_BASIS_TYPE& zone, bool& ok,
                               std::optional<std::string_view> mode = std::nullopt);

// --- Derivatives of the orthogonalisation matrix ---------------------------

// d Cr_Orth_cel / d(a, b, c, alpha, beta, gamma) (angles per radian) in the
// frame "CA" (default) or "AC", from the record's cell and ang. A code of
// the frames "BC", "BA", "CB" (or "B") sets "CarType not supported in
// Get_Deriv_Orth_Cell" (two blanks after "in"), any other pair "Invalid
// CarType in call to Get_Deriv_Orth_Cell"; the array is then all zero. The
// error state is never cleared.
void Get_Deriv_Orth_Cell(const LEGACY_CELL_TYPE& cellp, Legacy_Orth_Derivs& de_Orthcell,
                         std::optional<std::string_view> CarType = std::nullopt);

// --- Binary record ----------------------------------------------------------
// One 298-byte record of an unformatted sequential unit: cell, ang, scell,
// sang, rcell, rang, GD, GR, Cr_Orth_cel, Orth_Cr_cel, BL_M, BL_Minv (column
// by column), vol, rvol as little-endian floats, then CarType. aux and svol
// are not stored.

// A failed write sets Cell_Error with " Error writing the binary cell record".
void Legacy_Write_Bin_Crystal_Cell(const LEGACY_CELL_TYPE& celda, const int32_t& lun);
// ok false at end of file, on a damaged record or a record shorter than 298
// bytes; the fields taken before the failure hold their new values, the
// others are unchanged. A longer record gives its first 298 bytes.
void Legacy_Read_Bin_Crystal_Cell(LEGACY_CELL_TYPE& celda, const int32_t& lun, bool& ok);

}  // namespace vtlo_legacy
