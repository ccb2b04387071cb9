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
// state and the coordination tables of the last distance search, which stay
// until freed or replaced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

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

// ---- Distances, angles and rotation matrices (stateless) -----------------------

// The angle in degrees, in [-180, 180], between the planes (u, v) and (v, w):
// -s arccosd(n1 . n2 / |n1| / |n2|) with n1 = u x v, n2 = v x w and s the
// sign of (n1 x n2) . v (+1 when 0); 0 when |n1| or |n2| is below 1e-5. The
// sign is the opposite of the usual one (that of Torsion_With_Sigma). The
// angle is taken from its cosine and its sine |n1 x n2| / |n1| / |n2|
// together, so that it keeps the precision of the positions next to 0 and
// 180 as well.
float Dihedral_Of_Vectors(const Geom_Vec3& u, const Geom_Vec3& v, const Geom_Vec3& w);

// Dihedral_Of_Vectors of p2 - p1, p3 - p2, p4 - p3: -90 for (1, 0, 0),
// (0, 0, 0), (0, 0, 1), (0, 1, 1); -180 for a planar trans arrangement.
float Legacy_Torsion_Angle(const Geom_Vec3& p1, const Geom_Vec3& p2, const Geom_Vec3& p3, const Geom_Vec3& p4);

// The angle in degrees, in [0, 180], between u and v under the metric G
// (n x n) or the plain scalar product; 0 for a vector shorter than 1e-5, for
// vectors of different lengths and for a G that is not n x n.
float Angle_Between_Vectors(vtlo::Vec_View<const float> u, vtlo::Vec_View<const float> v,
                            std::optional<vtlo::Mat_View<const float>> g = std::nullopt);
float Angle_Between_Int_Vectors(vtlo::Vec_View<const int32_t> u, vtlo::Vec_View<const int32_t> v,
                                std::optional<vtlo::Mat_View<const float>> g = std::nullopt);

// x (radians) folded into (-pi, pi] for x >= -6 pi, through fmod in double.
float Fold_Angle_Pi(float x);
std::vector<float> Fold_Angles_Pi(const std::vector<float>& x);

// x + 10 less its integer part: [0, 1) for x >= -10.
float Reduce_Into_Cell(float x);
std::vector<float> Reduce_Into_Cell_Array(const std::vector<float>& x);

// |Cr_Orth_cel (x1 - x0)| in angstrom, in float or in double.
float Cell_Distance(const Geom_Vec3& x0, const Geom_Vec3& x1, const LEGACY_CELL_TYPE& cell);
double Cell_Distance_Dp(const std::array<double, 3>& x0, const std::array<double, 3>& x1,
                        const LEGACY_CELL_TYPE& cell);

// |p1 - p0| for Cartesian points (no code, or "C"); for "S" the points are
// (r, theta, phi) with the angles in degrees; any other code gives 0. The
// result depends on nothing else (no state is kept).
float Legacy_Distance_By_Coord(const Geom_Vec3& p0, const Geom_Vec3& p1,
                               std::optional<std::string_view> code = std::nullopt);

// Rz(a1) Ry(a2) Rz(a3), Rx(a), Ry(a), Rz(a); angles in radians unless the
// code is "D" or "d".
Geom_Mat3 Get_Rotation_Matrix_ZYZ(float a1, float a2, float a3, std::optional<std::string_view> code = std::nullopt);
Geom_Mat3 Get_Rotation_Matrix_X(float a, std::optional<std::string_view> code = std::nullopt);
Geom_Mat3 Get_Rotation_Matrix_Y(float a, std::optional<std::string_view> code = std::nullopt);
Geom_Mat3 Get_Rotation_Matrix_Z(float a, std::optional<std::string_view> code = std::nullopt);

// ---- Standard uncertainties ------------------------------------------------------
// Positions are fractional, their s.u. fractional per coordinate; deriv is
// d Cr_Orth_cel / d(a, b, c, alpha, beta, gamma) as Get_Deriv_Orth_Cell gives
// it for the cell's frame. Position and cell s.u. are taken as independent.

// dis = |Cr_Orth_cel (x1 - x0)| and its s.u. from both positions and the
// cell's scell and sang; sig 0 for coincident points. The error state is
// untouched.
void Distance_With_Sigma(const LEGACY_CELL_TYPE& cell, const Legacy_Orth_Derivs& deriv, const Geom_Vec3& x0,
                         const Geom_Vec3& x1, const Geom_Vec3& s0, const Geom_Vec3& s1, float& dis, float& sig);

// The angle x0-x1-x2 at x1 and its s.u., in degrees, from the three sides.
// Clears the error state; a side at most 1e-4 sets "Some of the distances
// between atoms are zero! " and gives 0 and 0.
void Angle_With_Sigma(const LEGACY_CELL_TYPE& cell, const Legacy_Orth_Derivs& deriv, const Geom_Vec3& x0,
                      const Geom_Vec3& x1, const Geom_Vec3& x2, const Geom_Vec3& s0, const Geom_Vec3& s1,
                      const Geom_Vec3& s2, float& ang, float& sig);

// The torsion angle x1-x2-x3-x4 in degrees, in [-180, 180], with the usual
// sign (positive when, seen from atom 2 towards atom 3, atom 1 turns
// clockwise onto atom 4), and its s.u. from an isotropic s.u. per atom.
// Clears the error state; a bond at most 1e-4 sets "Some of the distances
// between atoms are zero! ", a bond angle at atom 2 or 3 with |cos| above
// 0.9999 or a negative variance "Problem in Torsion and Sigma routine!.
// Please check!"; tau and sig are then 0.
void Torsion_With_Sigma(const LEGACY_CELL_TYPE& cell, const Geom_Vec3& x1, const Geom_Vec3& x2, const Geom_Vec3& x3,
                        const Geom_Vec3& x4, const Geom_Vec3& s1, const Geom_Vec3& s2, const Geom_Vec3& s3,
                        const Geom_Vec3& s4, float& tau, float& sig);

// ---- Euler angles and rotations ----------------------------------------------------
// The two decompositions first test M: the sum of |M^T M - I| over the nine
// elements must be finite and not above 5e-5 (a reflection passes). A matrix
// that fails sets the routine's message and leaves the outputs as they were;
// the error state is never cleared here, so an earlier failure stays.

// M = Rz(phi) Ry(theta) Rz(chi), theta in [0, pi], phi and chi in (-pi, pi];
// for theta 0 or pi (|M(3,3) -/+ 1| < 1e-5) phi = 0 and chi = arccos(+/-M(1,1))
// without its sign. Radians, degrees for the code "D"/"d". Failure: " Error
// in Get_PhiTheChi ... the input matrix is not orthogonal! ".
void Get_PhiTheChi(const Geom_Mat3& m, float& phi, float& theta, float& chi);
void Get_PhiTheChi_Units(const Geom_Mat3& m, float& phi, float& theta, float& chi,
                         std::optional<std::string_view> code = std::nullopt);

// M = Rz(-omega) Ry(chi) Rz(-phi), chi in [0, pi]; for chi 0 or pi omega = 0
// and phi is taken so that the three angles rebuild M.
// Failure: " Error in Get_OmegaChiPhi ... the input matrix is not
// orthogonal! ".
void Get_OmegaChiPhi(const Geom_Mat3& m, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> code = std::nullopt);

// angle = arccosd((trace - 1) / 2) in [0, 180]. Near 180 (within 0.001) the
// axis is (sqrt(M11 + 1), +/-sqrt(M22 + 1), +/-sqrt(M33 + 1)) with the signs
// of M12 and M13 (length sqrt 2); otherwise (M23 - M32, M31 - M13, M12 - M21),
// which is -2 sin(angle) n for the rotation about the unit axis n.
void Get_Rotation_Axis_Angle(const Geom_Mat3& m, Geom_Vec3& axis, float& angle);

// The rotation about a x b by the angle between a and b, which turns the
// direction of a into that of b; axis (not normalised) and angle (degrees)
// when asked for. Collinear vectors (by their largest components, within
// 1e-5) give the identity, or the negated identity when they point opposite
// ways, with axis 0 and angle 0; a null vector gives the identity.
void Get_Rotation_Between_Vectors(const Geom_Vec3& a, const Geom_Vec3& b, Geom_Mat3& m, Geom_Vec3* axis = nullptr,
                                  float* angle = nullptr);

// Rx(a1) Ry(a2) Rz(a3), angles in degrees.
Geom_Mat3 Get_Rotation_Matrix_XYZ(const Geom_Vec3& angles);

// The frame of three points: e1 along C (p1 - p0), e3 normal to the plane of
// the points, e2 = e3 x e1; F has the columns e2, e3, e1 and the angles are
// Get_PhiTheChi(_Units) of F. Coincident or collinear points make F NaN,
// which the decomposition refuses with its message.
void Legacy_Angles_From_Matrix(const Geom_Vec3& p1, const Geom_Vec3& p2, const Geom_Vec3& p0, const Geom_Mat3& c,
                               float& phi, float& theta, float& chi, Geom_Mat3* frame = nullptr,
                               std::optional<std::string_view> code = std::nullopt);

// ---- Coordination tables ----------------------------------------------------------
// The environment of every atom of the last distance search: neighbour k of
// atom i (k = 1 .. Neighbour_Count(i)) is the image Op(x) + t of atom
// Neighbour_Atom(k, i) with Op the operator Neighbour_Op(k, i) and t the
// translation Neighbour_Trans(1..3, k, i). The arrays are allocated or absent
// together; the neighbour index varies fastest.
struct COORDINATION_TABLES_TYPE {
    int32_t Atom_Count = 0;                                // atoms the tables were sized for
    int32_t Max_Neighbours = 0;                            // neighbours that fit per atom
    std::optional<std::vector<int32_t>> Neighbour_Count;   // [atom]
    std::optional<vtlo::Col_Matrix<int32_t>> Neighbour_Atom;  // [neighbour, atom], position in the atom list
    std::optional<vtlo::Col_Matrix<int32_t>> Neighbour_Op;    // [neighbour, atom], operator number
    std::optional<vtlo::Col_Matrix<float>> Neighbour_Dist;     // [neighbour, atom], angstrom
    std::optional<vtlo::Col_Matrix<float>> Neighbour_Dist_Std;  // [neighbour, atom], its s.u.
    std::optional<std::vector<float>> Neighbour_Trans;      // [3, neighbour, atom], fractional

    // Component q of the translation of neighbour k of atom i (1-based).
    float& Trans(int32_t q, int32_t k, int32_t i) {
        return (*Neighbour_Trans)[Trans_Offset(q, k, i)];
    }
    float Trans(int32_t q, int32_t k, int32_t i) const { return (*Neighbour_Trans)[Trans_Offset(q, k, i)]; }
    std::size_t Trans_Offset(int32_t q, int32_t k, int32_t i) const {
        return static_cast<std::size_t>(q - 1) +
               3 * (static_cast<std::size_t>(k - 1) +
                    static_cast<std::size_t>(Max_Neighbours) * static_cast<std::size_t>(i - 1));
    }
};

extern COORDINATION_TABLES_TYPE Coordination_Tables;

// Replaces the tables: Atom_Count = the list's atom count n, Max_Neighbours =
// max(trunc((dmax / 0.4)^3), n x multiplicity), returned in max_neighbours,
// and every array allocated for them and zeroed. A limit or count whose
// tables would not fit 32-bit extents (or not finite) sets " => Too many
// neighbours asked for the coordination tables" before anything is
// allocated, and a failed allocation " => No memory for the coordination
// tables"; the tables are then freed and max_neighbours is 0. The error
// state is not cleared.
void Alloc_Coordination_Tables(const ATOM_LIST_TYPE& atoms, int32_t multiplicity, float dmax,
                               int32_t& max_neighbours);

// Every array released; both counts 0.
void Free_Coordination_Tables();

// ---- Distance and angle listing -------------------------------------------------

// Every image (operators, centring vectors, lattice translations) of every
// atom within dmax of each atom, into the coordination tables (count, atom,
// distance, translation; operator and s.u. stay 0), with a listing on unit
// when given and positive: the operators combined with the inversion (for a
// centric group, whether or not its centre lies at the origin, whose images
// are all searched), then per atom its distance table and, for dangl above
// 0.001, the angles at the atom between neighbours within dangl (two
// neighbours at one place are skipped). Positions closer than 0.001 in the
// sum of fractional differences count once per pair of atoms. Clears the
// error state; more neighbours than Max_Neighbours set " => Too many
// distances around atom: " with the atom's label (5 characters) and return;
// counts the records do not hold, and translation ranges beyond 1000 cells,
// are refused with a message of their own. Like every neighbour search of
// the module, it tries each image with every lattice translation that can
// bring it within dmax (dmax times the reciprocal length along each axis,
// from where the operator put it), so that no neighbour is missed wherever
// the atoms lie and however oblique the cell; where a fixed range of a few
// cells reaches every neighbour, it finds them in the same order.
void List_Distances_Angles(float dmax, float dangl, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                           const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit = std::nullopt);

// The same search through the full operator list (centring and inversion
// included, the operator number kept in the tables), with the s.u. of the
// positions (x_std, not rotated) and of the cell propagated into every
// distance (Distance_With_Sigma, with the derivatives of the cell's own
// frame, the one of Cr_Orth_cel: Get_Deriv_Orth_Cell for "CA" and "AC",
// those of "AC" turned into the frame for the others) and angle;
// labels shown as 6-character display labels (a label of 1 character after
// two blanks, of 2 to 5 after one). Outputs, each when its unit is given:
// - the listing (unit > 0), values as "1.2345(6)";
// - the soft-restraints file, opened on restraint_unit with the name given
//   (trailing blanks dropped) or "VTLO_Restraints.tmdx" in the working
//   folder, replaced: its header, per atom a help line and the angles of at
//   least ramax (default 45) degrees, then the distinct distances up to
//   rdmax (default dmax) as a table and as DFIX lines, and the distinct
//   angle restraints as AFIX lines; closed at the end. Every distinct entry
//   is kept, however many;
// - the CIF symmetry block at once and, after a complete search, the loops
//   of every bond and of every angle above 45 degrees at the central atom,
//   on cif_unit, which stays open.
// Clears the error state. More neighbours than Max_Neighbours set " => Too
// many distances around atom: " and the display label and return: the
// restraints file is closed without its lists, the CIF text has no loops. A
// restraints file that cannot be opened or written sets " => The restraints
// file could not be written: " and its name, and the call returns with the
// file closed (it keeps what was written).
void List_Distances_Restraints(float dmax, float dangl, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                               const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit = std::nullopt,
                               std::optional<int32_t> restraint_unit = std::nullopt,
                               std::optional<int32_t> cif_unit = std::nullopt,
                               std::optional<std::string_view> restraint_file = std::nullopt,
                               std::optional<float> rdmax = std::nullopt, std::optional<float> ramax = std::nullopt);

// The same search printed only: the operators combined with the inversion
// (centric groups, as above), then per atom its images within dmax, each
// position once per pair of atoms with the first operator reaching it. No
// table is filled and the error state is left alone.
void List_Symmetry_Distances(int32_t unit, float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                             const ATOM_LIST_TYPE& atoms);

// ---- Coordination tables from symmetry ------------------------------------------------
// Both fill Coordination_Tables, allocated beforehand for the atom list, with
// no listing: for each centre atom every image (all operators of the group,
// every lattice translation that can bring the image within dmax, as in the
// listings) of every atom within dmax, with its atom, operator and
// distance; positions within 0.001 (sum of fractional differences) of one
// already taken for the same atom count once. L, the room of that working list, is only a hint: the
// list grows. Failures set the error state (it is not cleared first): more
// neighbours than Max_Neighbours (" => Too many distances around atom: " and
// the label's first five characters; the atom's count then stays as the
// tables held it), tables absent or sized for fewer atoms, an atom number
// outside the list.

// Every atom's neighbours, translations included.
void Build_Coordination_Tables(int32_t l, float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                               const ATOM_LIST_TYPE& atoms);

// After atom p moved: the neighbours of p and of every atom that was or is
// its neighbour, recomputed once each; the translations are not rewritten.
void Update_Coordination_Tables(int32_t p, int32_t l, float dmax, const LEGACY_CELL_TYPE& cell,
                                const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms);

// ---- P1 neighbour search ---------------------------------------------------------------

// Every image of every atom of the record under lattice and centring
// translations only (no rotation) within dmax of each atom: neighbour
// tables, coordination, and the distinct distances by species pair (within
// 0.001 and matching pair, Legacy_Match_Species_Pair); with unit > 0 a table
// per atom and the neighbour matrix (images of atom j around atom i). At
// most 3 nint(0.74048 (dmax / 1.1)^3) neighbours per atom, capped at the
// record's neighbour extent. Clears the error state; beyond the limit
// "Too many connected atoms! in sub. P1_dist" and return. A record whose
// arrays do not hold its atoms is refused with a message of its own.
void P1_dist(float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, ATM_CELL_TYPE& record,
             std::optional<int32_t> unit = std::nullopt);

// ---- Point lists under symmetry and cell change ----------------------------------------
// Groups of any setting (real rotations); all multip operators are used in
// list order, operator 1 the identity. Points are fractional.

// Tags (the whole array) cleared, then the orbit number of each point 1 ..
// Num_Points: orbits numbered 1, 2, ... in the order of their first point;
// point m joins the orbit of point k when it differs from an image of k,
// brought into [0, 1), by a lattice translation of the group's centring
// letter (whole-cell translations included). Labels, coordinates and count
// are untouched; a list whose arrays do not hold its points only has its
// tags cleared. The error state is untouched.
void Assign_Orbit_Numbers(const NS_SPACE_GROUP_TYPE& spg, POINT_LIST_TYPE& list);

// The points of in inside the new cell whose edges are the rows of mat (old
// fractional units) with the origin at origin: each lattice-translated image
// that the new cell can contain, x' = (mat^T)^-1 (x + t - origin) brought
// into [0, 1), kept unless it equals a point already made modulo whole-cell
// translations. Output point n is labelled "<label>_<n>" without blanks (the
// input label cut so that the number fits 20 characters); the output list
// grows as needed and its tags are not written. ier 0; 1 for a singular (or
// not finite) mat, the output then untouched. The error state is untouched.
void Get_Points_In_New_Cell(const Geom_Mat3& mat, const Geom_Vec3& origin, const POINT_LIST_TYPE& in,
                            POINT_LIST_TYPE& out, int32_t& ier);

// The independent atoms of the structure equiv (all positions of each atom
// in the old cell; the first label read) in the new setting of spg: the new
// cell's edges are the rows of mat (its columns when mat_kind begins "it" or
// "IT") in old fractional units, origin the new origin. Each old position and
// its lattice-translated copies (a larger cell) go into the new cell; the
// positions of one old atom divide into orbits of spg, each a new atom: the
// first with the old label up to its first "_", the next ones with "a", "b",
// ... appended (after "z" again "a"). Multiplicity: positions of the orbit in
// the new cell; occupancy: multiplicity / multip. With debug the file
// "morvane_debug.lis" in the working folder (unit 93) records every position
// transformed. Out is emptied first. Failures set the error state (never
// cleared here) and leave Out empty: "Inversion Matrix Failed on:
// Change_Setting_SG" (singular or not finite matrix), " Error allocating PL
// for " K (8 columns) " values" (no atoms, or 2 mmax |det| below 1), a debug
// file that cannot be written (or unit 93 in use), lists or a group that do
// not hold their counts. The working lists grow as the positions need.
void Change_Setting_SG(const NS_SPACE_GROUP_TYPE& spg, const ATOM_EQUIV_LIST_TYPE& equiv, const Geom_Mat3& mat,
                       const Geom_Vec3& origin, ATOM_LIST_TYPE& out,
                       std::optional<std::string_view> mat_kind = std::nullopt, bool debug = false);

}  // namespace vtlo_legacy
