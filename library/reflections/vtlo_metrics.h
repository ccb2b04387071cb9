// VTLO_METRICS: the unit-cell record and the operations built on it: the
// constructor SET_CRYSTAL_CELL with its metric steps and Cartesian frames,
// crystal families, derivatives of the Cartesian matrix, cells from basis
// transformations, zone bases, two-fold axes and conventional cells,
// Cartesian vectors, rotations about an axis and strains.
//
// Reals are float (lengths in angstrom, angles in degrees), integers int32_t;
// intermediate results are computed in double. A 3x3 matrix is a Mat3 with
// element (i, j) (row i, column j, 1-based) held in m[i-1][j-1]; it converts
// to the library's Mat_View.
//
// Errors go to Lib_Error (ierr and msg; flag only where a routine says so).
// None of these routines clears the record on entry: a caller that tests
// ierr afterwards clears it first. Each routine decides on the status of its
// own steps, so an error left in the record by an earlier call neither fails
// nor changes a good result; the record is touched only to report the
// routine's own failure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

using Vec3 = std::array<float, 3>;
using Vec3I = std::array<int32_t, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;
using Mat3I = std::array<std::array<int32_t, 3>, 3>;

// ---------------------------------------------------------------------------
// Cell records

// A unit cell: lengths, angles, their standard uncertainties, the volume and
// its uncertainty.
struct CELL_TYPE {
    Vec3 cell{};      // a, b, c
    Vec3 scell{};     // standard uncertainties of a, b, c
    Vec3 ang{};       // alpha, beta, gamma (degrees)
    Vec3 sang{};      // standard uncertainties of the angles (degrees)
    float vol = 0.0f;   // volume (cubic angstrom)
    float svol = 0.0f;  // standard uncertainty of the volume
};

// The cell with its reciprocal cell, metric tensors and Cartesian matrices.
struct CELL_G_TYPE : CELL_TYPE {
    Vec3 rcell{};       // a*, b*, c* (1/angstrom)
    Vec3 rang{};        // alpha*, beta*, gamma* (degrees)
    float rvol = 0.0f;  // 1 / vol
    Mat3 GD{};          // direct metric tensor, GD(i,j) = a_i . a_j
    Mat3 GR{};          // reciprocal metric tensor, GR(i,j) = a*_i . a*_j
    Mat3 Cr_Orth_cel{}; // crystal to Cartesian: column j = Cartesian components of cell vector j
    Mat3 Orth_Cr_cel{}; // Cartesian to crystal, the inverse of Cr_Orth_cel
    Mat3 BL_M{};        // Busing-Levy B: x along a*, y in the a*b* plane, z along c
    Mat3 BL_Minv{};     // inverse of BL_M
    std::string CarType = "CA";  // Cartesian frame of Cr_Orth_cel (held without trailing blanks)
};

// Fills the cell record from three lengths and three angles. Angles below
// 1.0E-5 are stored as 90 (the volume is computed from the given ones).
// frame: "CA" (default; z along c, x along a*), "AB" (x along a, z along
// c*), "BC" (y along b, z along c*), "BA" (y along b, x along a*); lower case
// accepted, only the first two characters count.
// Failures (ierr, msg; flag untouched):
//   1 "SET_CRYSTAL_CELL@METRICS: Negligible volume for the current cell parameters!"
//     (volume not above 1.0E-5, NaN included);
//   1 "SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!"
//     (angles that form no cell, a length <= 0, an angle <= 0 or >= 180, a
//     value that is not finite);
//   1 "SET_CRYSTAL_CELL@METRICS: Probably wrong cell parameters. Please, check it!"
//     (singular Cartesian matrix: BL_M and BL_Minv left as they were);
//   1 "SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!"
//     (singular B matrix, frames other than "CA": all but BL_Minv set);
//  -1 "GET_CRYST_ORTHOG_MATRIX@METRICS: Invalid CarType. Reset to default!"
//     (two-letter frame code outside the four: complete record in the "CA"
//     frame, B from the reciprocal cell).
// On the first two failures cell, scell, ang, sang and vol are set, svol is
// 0 and the later fields are left as they were. An error already in the
// record on entry changes nothing and stays there on success.
void SET_CRYSTAL_CELL(const Vec3& cellv, const Vec3& angl, CELL_G_TYPE& cell,
                      std::optional<std::string_view> CarType = std::nullopt,
                      std::optional<Vec3> scell = std::nullopt, std::optional<Vec3> sang = std::nullopt);

// Crystal-to-Cartesian matrix of the cell in the frame of the code (default
// "CA"). A two-letter code outside "CA", "AB", "BC", "BA" sets ierr = -1 with
// "GET_CRYST_ORTHOG_MATRIX@METRICS: Invalid CarType. Reset to default!" and
// gives the "CA" frame; a code of another length is taken by its first
// letter ("C", "A", "B"; anything else "CA").
Mat3 GET_CRYST_ORTHOG_MATRIX(const Vec3& cellv, const Vec3& angl,
                             std::optional<std::string_view> CarType = std::nullopt);

// a b c sqrt(|1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg|).
float Cell_Volume(const Vec3& cell, const Vec3& ang);

// Standard uncertainty of the volume by first-order propagation from scell
// and sang (degrees), with the record's ang and vol; 0 when both sets of
// uncertainties are zero.
float Cell_Volume_SU(const CELL_TYPE& cell);

// Direct metric tensor.
Mat3 Metric_Tensor_From_Cell(const Vec3& cell, const Vec3& ang);

// Reciprocal lengths, angles (degrees) and volume; all 0 when the volume is
// not above 1.0E-5.
void Reciprocal_Parameters(const Vec3& cell, const Vec3& ang, Vec3& rcell, Vec3& rang, float& rvol);

// ---------------------------------------------------------------------------
// Crystal family

// Family, family symbol and crystal system of the cell from its cell and ang
// alone (equality within 1.0E-5, compared with alpha and a only). No fitting
// row: the three texts empty, ierr = 1 and
// "GET_CRYST_FAMILY@METRICS: Error obtaining the Crystal Family!".
void GET_CRYST_FAMILY(const CELL_TYPE& cell, std::string& family, std::string& symbol, std::string& system);

// ---------------------------------------------------------------------------
// Derivatives of the Cartesian matrix

// D[k-1][i-1][j-1] = d M(i,j) / d p_k, p = (a, b, c, alpha, beta, gamma),
// angles per radian.
using Deriv_Orth_Type = std::array<Mat3, 6>;

// For the frames "CA" (default) and "AB". "BC", "BA" or "B": ierr = 1,
// "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!"; another two-letter
// code: ierr = 1, "GET_DERIV_ORTH_CELL@METRICS: Invalid CarType!"; D zero.
Deriv_Orth_Type GET_DERIV_ORTH_CELL(const CELL_TYPE& cell, std::optional<std::string_view> CarType = std::nullopt);

// ---------------------------------------------------------------------------
// Cells from basis transformations. The new cells are built by
// SET_CRYSTAL_CELL (frame "CA", no uncertainties); its failures are theirs.

// The transformation "a+b,-a+b,c;0,0,0" (rows convention: G' = M GD M^T);
// a text the parser rejects leaves newcell at its defaults with the
// parser's error.
void CELL_FROM_SETTING_STRING(const CELL_G_TYPE& cell, std::string_view setting, CELL_G_TYPE& newcell);

// Rows convention (row i = new vector i), or, when kind begins with "IT" or
// "it", columns convention (G' = M^T GD M).
void CELL_FROM_SETTING_MATRIX(const CELL_G_TYPE& cell, Mat3 mat, CELL_G_TYPE& newcell,
                              std::optional<std::string_view> kind = std::nullopt);

// Primitive cell of the centring letter (A, B, C, F, I, R; any other: the
// cell itself), for a record of either kind. mat receives the new vectors as
// its rows.
void PRIMITIVE_CELL_BY_CENTRING(std::string_view lattice, const CELL_TYPE& cell, CELL_G_TYPE& primcell, Mat3& mat);

// First integer matrix (elements -2..2, determinant 1; loops over M(1,1)
// outermost, then M(2,1), M(3,1), M(1,2), ..., M(3,3) innermost, each from
// -2 up to 2) that, in the rows convention, turns cell1
// into a cell whose lengths and angles differ from cell2's by less than tol
// (default 0.3) in sum. None: ierr = 1,
// "GET_TRANSF_MATRIX@METRICS: Error in Transformation Matrix between Cells!",
// and the last candidate of determinant 1 is returned. The cells built
// during the search report nothing.
Mat3 GET_TRANSF_MATRIX(const CELL_G_TYPE& cell1, const CELL_TYPE& cell2, std::optional<float> tol = std::nullopt);

// ---------------------------------------------------------------------------
// Zone bases

struct ZONE_BASIS_TYPE {
    int32_t layer = 0;
    Vec3I uvw{};
    Vec3I basis1{};
    Vec3I basis2{};
};

// The two shortest non-collinear lattice vectors h with uvw . h = 0:
// reciprocal vectors with d >= limit (default), or, with direct_mode, direct
// vectors of length <= limit. Failure: ierr = 1,
// "GET_BASIS_FROM_UVW@METRICS: Problems in this procedure!", and the vectors
// not found keep the placeholders (71, 121, 113) and (117, 91, -111). A
// null direction, or a limit that is not a number (or negative in the
// default mode), finds nothing; a zero limit in the default mode accepts
// every length.
ZONE_BASIS_TYPE GET_BASIS_FROM_UVW(float limit, const Vec3I& uvw, const CELL_G_TYPE& cell, bool direct_mode = false);

// ---------------------------------------------------------------------------
// Two-fold axes and conventional cells

inline constexpr int Max_Twofold_Axes = 12;

struct TWOFOLD_SET_TYPE {
    int32_t n_axes = 0;
    float ang_tol = 3.0f;
    std::array<Vec3, Max_Twofold_Axes> axis_cart{};   // axis_cart[k-1]: column k
    std::array<Vec3I, Max_Twofold_Axes> axis_uvw{};   // axis_uvw[k-1]: column k
    std::array<Vec3I, Max_Twofold_Axes> axis_hkl{};   // axis_hkl[k-1]: column k
    std::array<int32_t, Max_Twofold_Axes> index_product{};
    std::array<float, Max_Twofold_Axes> obliquity{};
    std::array<float, Max_Twofold_Axes> axis_len{};
    Vec3 basis_a{}, basis_b{}, basis_c{};
};

// The lattice two-fold axes within tol degrees (at most 12), ordered by
// length; axes of equal length keep the order in which the search met
// them. Touches nothing in Lib_Error.
TWOFOLD_SET_TYPE FIND_TWOFOLD_AXES(const CELL_G_TYPE& cell, float tol);

// The conventional cell of the lattice whose two-fold axes are given: trans
// (rows: the new vectors in the basis of the axes), the cell and a text
// naming the lattice (held without trailing blanks). len_tol: tolerance on
// equal lengths (default 0.2 angstrom). Failures set ierr = 1 and a message
// beginning "GET_CONVENTIONAL_CELL@METRICS: " (flag set too, except for the
// monoclinic error); conv_cell then stays the unit cube. The monoclinic
// search keeps every qualifying direction; with no second direction
// perpendicular to the axis it is the monoclinic error; with every one of
// five tetragonal axes at 45 degrees of another (no c left) the tetragonal
// error.
void GET_CONVENTIONAL_CELL(const TWOFOLD_SET_TYPE& axes, CELL_G_TYPE& conv_cell, Mat3I& trans, std::string& text,
                           std::optional<float> len_tol = std::nullopt);

// ---------------------------------------------------------------------------
// Cartesian vectors and nearest lattice directions

// "d"/"D": Cr_Orth_cel . vec; "r"/"R": Cr_Orth_cel . GR . vec;
// "bl"/"BL": BL_M . vec; "bld"/"BLD": BL_M . GD . vec; anything else zero.
Vec3 Cartesian_Vector(std::string_view code, const Vec3& vec, const CELL_G_TYPE& cell_g);
// The same, normalised when longer than 2^-23.
Vec3 Unit_Cartesian_Vector(std::string_view code, const Vec3& vec, const CELL_G_TYPE& cell_g);

// Direct (code containing "D" in any case) or reciprocal lattice vector with
// indices i in 0..nmax, j, k in -nmax..nmax nearest in direction to the
// Cartesian unit vector dir; angle in 0..90 degrees (180 and a null vector
// for nmax < 0).
void Nearest_Lattice_Vector(const Vec3& dir, const CELL_G_TYPE& cell_g, std::string_view code, int32_t nmax,
                            Vec3& near, float& angle);

struct DIRECTION_ANGLES_TYPE {
    Mat3 dir_cos{};      // column k: Cartesian unit vector of direction k (input)
    Mat3 dir_ang{};      // arccos of dir_cos, degrees
    Mat3 dir_ang_aux{};  // zero
    Mat3 axis_ang_d{};   // (i,k): angle between direct axis i and direction k
    Mat3 axis_ang_r{};   // (i,k): angle between reciprocal axis i and direction k
    std::array<Vec3, 6> near_vec{};  // near_vec[k-1]: row k (1..3 reciprocal, 4..6 direct)
    std::array<float, 6> near_ang{};
};

void Get_Direction_Angles(DIRECTION_ANGLES_TYPE& rec, const CELL_G_TYPE& cell_g, int32_t nmax);

// ---------------------------------------------------------------------------
// Rotations and strains

// Rotation by angle degrees about axis (Cartesian, or direct components of
// cell_g when it is given); a null axis is the z axis.
Mat3 Rot_Matrix_Axis(const Vec3& axis, float angle);
Mat3 Rot_Matrix_Axis(const Vec3& axis, float angle, const CELL_G_TYPE& cell_g);

// Strain tensor from two matrices, modes 1 to 4. A failed inversion returns
// 0.1 I with the inversion's error; another mode returns 0.1 I with ierr = 1,
// "Strain_From_Matrices@METRICS: Invalid mode!".
Mat3 Strain_From_Matrices(int32_t mode, const Mat3& mat_a, const Mat3& mat_b);

}  // namespace vtlo
