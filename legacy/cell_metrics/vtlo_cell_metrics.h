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
// The lattice routines (basis changes, reduction, two-fold axes, families,
// strain) say below how they leave the error state; those that derive a cell
// leave the state of their last set-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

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

// --- Cells from a metric tensor and changes of basis -----------------------
// A basis change is a 3 x 3 matrix whose row i holds new basis vector i in
// terms of the old a, b, c; the new metric is M . GD . M^T. Derived cells are
// set up with no frame code and no s.u. (frame "CA"), and the error state is
// the one their last set-up leaves.

// Six parameters a, b, c, alpha, beta, gamma.
using Legacy_Cell_Params = std::array<float, 6>;

// The parameters of the metric tensor g (lengths the square roots of the
// diagonal, a cosine beyond +-1 gives 0 or 180 degrees) and, when vol is
// given, sqrt|det g| (0 for a singular tensor). No input is checked: a
// negative diagonal element gives NaN. The error state is not touched.
void Legacy_Cell_From_Metric(const Legacy_Cell_Mat3& g, Legacy_Cell_Params& par, float* vol = nullptr);

// The cell in the axes of t: row i of t is new axis i, or column i when the
// code is exactly "it" or "IT". Only cell.GD is read; cell may be newcell.
// A singular t gives a cell the set-up refuses (" Bad cell parameters ").
void Legacy_Change_Setting_Cell(const LEGACY_CELL_TYPE& cell, const Legacy_Cell_Mat3& t, LEGACY_CELL_TYPE& newcell,
                                std::optional<std::string_view> code = std::nullopt);

// The primitive cell of the centring named by the first non-blank character
// of letter (A, B, C, F, I, R in either case; R takes obverse hexagonal axes
// to rhombohedral ones) and the matrix used. Any other character (P and the
// blank included) copies the record whole and gives the identity, leaving
// the error state alone.
void Legacy_Get_Primitive_Cell(std::string_view letter, const LEGACY_CELL_TYPE& cell, LEGACY_CELL_TYPE& pcell,
                               Legacy_Cell_Mat3& mat);

// The first integer matrix with elements in -2..2 (M(1,1) outermost, then
// down the columns, each from -2 upwards) of determinant +1 that turns cell1
// (its GD) into a cell whose a, b, c, alpha, beta, gamma differ from cell2's
// by a summed absolute difference below tol (0.3 when absent). found false
// when none does; mat then holds the last candidate of determinant +1.
void Legacy_Get_Transf_Matrix(const LEGACY_CELL_TYPE& cell1, const LEGACY_CELL_TYPE& cell2, Legacy_Cell_Mat3& mat,
                              bool& found, std::optional<float> tol = std::nullopt);

// --- Niggli reduction -------------------------------------------------------
// The Niggli matrix is 2 x 3, column by column: a.a, b.c, b.b, a.c, c.c, a.b
// (row 1 the squared lengths, row 2 the products). The normalised form is
// A/C, B/C, xi/C, eta/C, zeta/C of the reduced form (xi = 2 b.c and so on).
// The transformation has rows of the reduced basis in the given one, elements
// in -2..2 with determinant +1, or the identity when no such matrix maps the
// given cell on the reduced one (no error then). Working storage is per call.
// The passes run in double and take a vector off another as many times as it
// takes at one step; the results are floats. The cells the search tries do
// not leave their set-up's error: with a cell argument the error state is
// that of the reduced cell's set-up. Passes that come back within eps to a
// form they began with (ties a few eps wide that no step can all meet) start
// again from the given form at a tolerance near the rounding of the sums,
// then once more at eps from the form reached; the passes of all count
// towards the limit.
// A reduction unfinished after 100 passes sets " The limit of iterations in
// Niggli_Cell_NiggliMat has been reached!": the matrix holds the form reached
// and nothing else is written. The entry routines return at once, their
// arguments untouched, when the error flag is set after the reduction.
using Legacy_Niggli_Mat = std::array<float, 6>;
using Legacy_Niggli_Form = std::array<float, 5>;

// The transformation is searched only when cell is given as well. Never
// clears the error state; every cell set-up it runs does.
void Niggli_Cell_NiggliMat(Legacy_Niggli_Mat& n_mat, Legacy_Niggli_Form* form = nullptr,
                           LEGACY_CELL_TYPE* cell = nullptr, Legacy_Cell_Mat3* trans = nullptr);
// The array becomes the reduced parameters, also when cell is given. The
// error state is not cleared on entry.
void Legacy_Niggli_Cell_From_Param_Array(Legacy_Cell_Params& par, Legacy_Niggli_Form* form = nullptr,
                                         LEGACY_CELL_TYPE* cell = nullptr, Legacy_Cell_Mat3* trans = nullptr);
// Clears the error state; refuses angles with one plus 1 above the sum of the
// other two (" The provided angles cannot set a unit cell!") and cells the
// set-up refuses. The six values become the reduced ones only when cell is
// absent.
void Legacy_Niggli_Cell_From_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                                    Legacy_Niggli_Form* form = nullptr, LEGACY_CELL_TYPE* cell = nullptr,
                                    Legacy_Cell_Mat3* trans = nullptr);
// Clears the error state. The record is replaced by the reduced one only when
// rcell is absent.
void Legacy_Niggli_Cell_From_Record(LEGACY_CELL_TYPE& cell, Legacy_Niggli_Form* form = nullptr,
                                    LEGACY_CELL_TYPE* rcell = nullptr, Legacy_Cell_Mat3* trans = nullptr);
// Three Cartesian basis vectors; |u . (v x w)| below 1.0E-4 sets " The three
// input vectors are nor linearly independent!". The error state is not
// cleared on entry; the transformation refers to u, v, w.
void Legacy_Niggli_Cell_From_Vectors(const Legacy_Cell_Vec3& u, const Legacy_Cell_Vec3& v, const Legacy_Cell_Vec3& w,
                                     Legacy_Niggli_Form* form = nullptr, LEGACY_CELL_TYPE* cell = nullptr,
                                     Legacy_Cell_Mat3* trans = nullptr);

// --- Two-fold axes and the conventional cell -------------------------------

inline constexpr int Legacy_Max_Twofold = 12;

// Up to 12 two-fold axes, column n of each 3 x 12 field describing axis n,
// ordered by non-decreasing length; entries past naxes keep the defaults.
struct LEGACY_TWOFOLD_AXES_TYPE {
    int32_t naxes = 0;                                                  // axes found, 0 to 12
    float tolerance = 3.0f;                                             // angular tolerance of the search (degrees)
    std::array<Legacy_Cell_Vec3, Legacy_Max_Twofold> cartesian{};      // u a + v b + w c (angstrom)
    std::array<std::array<int32_t, 3>, Legacy_Max_Twofold> direct{};   // [u v w], first non-zero index positive
    std::array<std::array<int32_t, 3>, Legacy_Max_Twofold> reciprocal{};  // (h k l) of the plane found normal to it
    std::array<int32_t, Legacy_Max_Twofold> product{};                 // |hu + kv + lw|, 1 or 2
    std::array<float, Legacy_Max_Twofold> deviation{};                 // angle axis to plane normal (degrees)
    std::array<float, Legacy_Max_Twofold> length{};                    // |u a + v b + w c| (angstrom)
    Legacy_Cell_Vec3 avec{};                                            // a, b, c: columns of Cr_Orth_cel
    Legacy_Cell_Vec3 bvec{};
    Legacy_Cell_Vec3 cvec{};
};

// The rows [u v w] (u 0..2, v and w -2..2, co-prime) perpendicular within
// tol degrees to a plane (h k l) with |hu + kv + lw| 1 or 2, the first such
// plane kept for each axis; collinear rows are dropped and the search ends at
// the twelfth axis. Reads cellrec.Cr_Orth_cel and vol; no failure.
void Legacy_Find_Twofold_Axes(const LEGACY_CELL_TYPE& cellrec, const float& tol, LEGACY_TWOFOLD_AXES_TYPE& twofold);

// The conventional cell of the lattice whose two-fold axes twofold holds
// (9 cubic, 7 hexagonal, 5 tetragonal, 3 orthorhombic or trigonal,
// 1 monoclinic), with the integer rows of the new basis in transf, the cell's
// name or the failure in text (cut to its length) and the lattice symbol
// ("cF", "hR", ...). tol is the length tolerance (0.2 angstrom when absent).
// On failure ok is false and newcell is left as it was, except after the
// monoclinic "Error in monoclinic cell", which builds it. The error state is
// the one the set-up leaves.
void Legacy_Get_Conventional_Cell(const LEGACY_TWOFOLD_AXES_TYPE& twofold, LEGACY_CELL_TYPE& newcell,
                                  vtlo::Col_Mat3<int32_t>& transf, vtlo::Fixed_String& text, bool& ok,
                                  vtlo::Fixed_String* lattice_symbol = nullptr, std::optional<float> tol = std::nullopt);

// --- Crystal families -------------------------------------------------------

// The family, its symbol and the crystal system from the lengths and angles
// alone, each compared with a and alpha within 0.0001. Outputs are blanked
// first and cut to their lengths. Failure sets " Error obtaining Crystal
// Familiy" and leaves them blank; the error state is never cleared.
void Legacy_Get_Cryst_Family(const LEGACY_CELL_TYPE& cell, vtlo::Fixed_String& family, vtlo::Fixed_String& symbol,
                             vtlo::Fixed_String& system);

// The form of a symmetric tensor in a family ("TRIC", "MONO", "ORTH", "TETR",
// "TRIG", "HEXA", "CUBI": the first four characters of the code left-adjusted
// and upper-cased, a shorter code padded with blanks); the lower triangle is
// then copied from the upper in every case.
void Legacy_Symmetrize_Tensor(Legacy_Cell_Mat3& tensor, std::string_view code);

// --- Cartesian vectors and axis angles --------------------------------------

// Three directions, their angles to the Cartesian, crystal and reciprocal
// axes, and their nearest reciprocal and direct lattice vectors; the other
// fields are reset by Legacy_Init_Axes_Record and read by nothing.
struct LEGACY_AXES_TYPE {
    std::array<int32_t, 3> counts{};
    vtlo::Fixed_String code{2};
    vtlo::Fixed_String title{40};
    std::array<float, 18> block1{};
    Legacy_Cell_Mat3 axes;                          // column i: direction i in the cell's Cartesian frame
    Legacy_Cell_Mat3 xyz_ang;                       // (j, i): angle of direction i to Cartesian axis j
    Legacy_Cell_Mat3 abc_ang;                       // (b, i): angle of direction i to a, b or c
    Legacy_Cell_Mat3 rcp_ang;                       // (b, i): angle of direction i to a*, b* or c*
    std::array<Legacy_Cell_Vec3, 6> near_vec{};     // row i: nearest (h k l) of direction i; row 3 + i: nearest [u v w]
    std::array<float, 6> near_dev{};                // deviation of each row of near_vec (0..90 degrees)
    std::array<float, 18> block2{};
    vtlo::Fixed_String comment{60};
};

// Cartesian components of v: code "d"/"D" direct, Cr_Orth_cel . v; "r"/"R"
// reciprocal, Cr_Orth_cel . (GR . v); "bl"/"BL" reciprocal, BL_M . v;
// "bld"/"BLD" direct, BL_M . (GD . v). Trailing blanks are dropped, nothing
// else; a code matching none gives the zero vector.
Legacy_Cell_Vec3 Legacy_To_Cartesian(std::string_view code, const Legacy_Cell_Vec3& v, const LEGACY_CELL_TYPE& cell);
// The same scaled to unit length (a zero vector stays zero).
Legacy_Cell_Vec3 Legacy_To_Cartesian_Unit(std::string_view code, const Legacy_Cell_Vec3& v,
                                          const LEGACY_CELL_TYPE& cell);
// The lattice row (a kind code holding "D" in any case) or reciprocal vector
// (otherwise) of indices in 0..n, -n..n, -n..n closest in direction to v,
// signed to make at most 90 degrees with it, the first of equal scores
// winning; dev its deviation in degrees (0..90). n < 0 gives 0 and 180.
void Legacy_Nearest_Lattice_Vector(const Legacy_Cell_Vec3& v, const LEGACY_CELL_TYPE& cell, std::string_view kind,
                                   const int32_t& n, Legacy_Cell_Vec3& near_v, float& dev);
// Fills xyz_ang, abc_ang, rcp_ang, near_vec and near_dev from rec.axes.
void Legacy_Set_Axes_Angles(LEGACY_AXES_TYPE& rec, const LEGACY_CELL_TYPE& cell, const int32_t& n);
// Resets counts, code, title, block1, block2 and comment only.
void Legacy_Init_Axes_Record(LEGACY_AXES_TYPE& rec);

// --- Volumes and metric from plain parameters -------------------------------
// Nothing is checked and the error state is not touched: the caller passes
// lengths above zero and angles that form a cell.

// a b c sqrt(R); NaN for angles that form no cell.
float Legacy_Cell_Volume(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl);
// The reciprocal cell, the volume of the absolute radicand and its inverse.
void Legacy_Reciprocal_Cell(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, Legacy_Cell_Vec3& rcell,
                            Legacy_Cell_Vec3& rang, float& vol, float& rvol);
// The volume and its s.u. by first-order propagation; the s.u. is 0 when the
// length and the angle s.u. both sum below 1.0E-5.
void Legacy_Volume_With_Su(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, const Legacy_Cell_Vec3& scell,
                           const Legacy_Cell_Vec3& sangl, float& vol, float& svol);
// The direct metric tensor.
Legacy_Cell_Mat3 Legacy_Metric_From_Cell(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl);
// The betas of an isotropic B: 0.25 B Orth_Cr_cel . Orth_Cr_cel^T.
Legacy_Aniso6 Legacy_Convert_Biso_Betas(const float& biso, const LEGACY_CELL_TYPE& cell);

// --- Deformation, strain and column alignment -------------------------------

// F = B . A^-1; a singular A gives the identity and sets " Singular matrix
// in Legacy_Deformation_Gradient".
Legacy_Cell_Mat3 Legacy_Deformation_Gradient(const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b);
// The strain of mode 1 (1/2 (D + D^T + D^T D), D = I - A B^-1), 2 (1/2 (D +
// D^T)), 3 (1/2 (F^T F - I)) or 4 (1/2 (F + F^T) - I), exactly symmetric.
// Another mode, or a singular matrix to invert (B for modes 1 and 2, A for 3
// and 4), gives 0.1 I and sets " Invalid strain mode in Legacy_Strain_Tensor"
// or " Singular matrix in Legacy_Strain_Tensor".
Legacy_Cell_Mat3 Legacy_Strain_Tensor(const int32_t& mode, const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b);
// (B A)^T (B A), exactly symmetric.
Legacy_Cell_Mat3 Legacy_Metric_Of_Product(const Legacy_Cell_Mat3& a, const Legacy_Cell_Mat3& b);

// Column i of the result is column j of m, signed to make its element i
// non-negative, where j is the column of row i's largest magnitude (the first
// of equal ones; NaN never largest); the companion follows the columns. When
// two rows choose one column, the columns are permuted instead by the
// permutation of largest sum |m(i, s(i))| (NaN the least, the first in
// lexicographic order of equal sums), signed by the same rule. The error
// state is not touched.
void Legacy_Align_Columns(std::array<float, 3>& companion, Legacy_Cell_Mat3& m);
void Legacy_Align_Columns(std::array<int32_t, 3>& companion, Legacy_Cell_Mat3& m);

}  // namespace vtlo_legacy
