// VTLO_MOLECULAR_CRYSTALS (older generation): molecules and molecular
// crystals.
//
// MOLECULE_TYPE holds one molecule: its name, its placement in a crystal
// (fractional centre, orientation angles of the Euler or polar kind, the
// orientation matrix computed from them), its rigid-body thermal tensors T, L
// and S, and per atom a label, a species, coordinates in one of four forms,
// displacement, occupancy, refinement codes and numbers and the Z-matrix
// connectivity triple. MOLECULAR_CRYSTAL_TYPE holds a cell, a space group,
// free atoms and molecules. Records are plain values: copying one copies
// every array, so a copy shares nothing with its source.
//
// Coordinate forms (coord_kind): "C" Cartesian in the molecule's own frame
// (units of the cell lengths), "F" fractional in the cell, "S" distance,
// polar angle and azimuth, "Z" Z-matrix (distance, bond angle, torsion angle
// against the atoms of conn_refs). All angles are in degrees; reals are
// float, counts int32_t, flags bool; texts are blank-padded fixed-length
// fields compared without their trailing blanks.
//
// Per-atom arrays are 1-based and atom-major: an array of k values per atom
// is a k x natoms column-major matrix (column i holds atom i). natoms is 0
// exactly when the record holds no per-atom arrays.
//
// Errors: one process-wide pair, mol_error and its 150-character blank-padded
// mol_error_msg, without a lock. A failing operation sets the flag and
// replaces the message; only Legacy_Clear_Molecule_Errors, Fix_Reference and
// Legacy_Read_Molecule clear the pair (at their start). A caller that tests
// the flag after a call clears it before. An operation with an optional
// output molecule empties that output on entry and fills it only on success;
// a failed operation leaves its input unchanged. Nothing prints or stops.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

using Legacy_Mol_Vec3 = std::array<float, 3>;
using Legacy_Mol_Mat3 = vtlo::Col_Mat3<float>;

struct MOLECULE_TYPE {
    vtlo::Fixed_String name{80};                // name of the molecule
    int32_t natoms = 0;                         // atoms; every per-atom array holds this many
    bool in_crystal = false;                    // centre, angles and their codes have been given
    bool euler_set = false;                     // euler_matrix holds the matrix of angles/angle_kind
    bool conn_set = false;                      // conn_refs hold a valid Z-matrix connectivity
    vtlo::Fixed_String angle_kind{1};           // "E" Euler angles (alp, bet, gam), else polar (PHI, THE, CHI)
    vtlo::Fixed_String coord_kind{1};           // "C", "F", "S" or "Z"
    vtlo::Fixed_String tls_kind{3};             // "T" / "L" / "S" in positions 1 / 2 / 3 for the tensors in use
    std::array<float, 3> centre{};              // fractional coordinates of the centre in the crystal
    std::array<float, 3> m_centre{};            // refinement codes of centre
    std::array<int32_t, 3> l_centre{};          // refinement numbers of centre
    std::array<float, 3> angles{};              // orientation angles (degrees) of the kind angle_kind
    std::array<float, 3> m_angles{};
    std::array<int32_t, 3> l_angles{};
    std::array<float, 6> tls_t{};               // T11, T22, T33, T12, T13, T23
    std::array<float, 6> m_tls_t{};
    std::array<int32_t, 6> l_tls_t{};
    std::array<float, 6> tls_l{};               // L11, L22, L33, L12, L13, L23
    std::array<float, 6> m_tls_l{};
    std::array<int32_t, 6> l_tls_l{};
    vtlo::Col_Mat3<float> tls_s;                // S tensor, element (i, j) row i, column j
    vtlo::Col_Mat3<float> m_tls_s;
    vtlo::Col_Mat3<int32_t> l_tls_s;
    vtlo::Col_Mat3<float> euler_matrix;         // orientation matrix; meaningful while euler_set
    // Per-atom arrays (atom i is element i or column i).
    Legacy_Alloc_Texts lab{20};                 // labels
    Legacy_Alloc_Texts species{4};              // species symbols; the first two characters name the element
    Legacy_Alloc_Array<int32_t> z;              // atomic numbers
    Legacy_Alloc_Matrix<int32_t> tags;          // 2 x natoms
    Legacy_Alloc_Matrix<float> coord;           // 3 x natoms, in the form coord_kind
    Legacy_Alloc_Matrix<float> m_coord;         // 3 x natoms, refinement codes of coord
    Legacy_Alloc_Matrix<int32_t> l_coord;       // 3 x natoms, refinement numbers of coord
    Legacy_Alloc_Array<float> biso;             // isotropic B
    Legacy_Alloc_Array<float> m_biso;
    Legacy_Alloc_Array<int32_t> l_biso;
    Legacy_Alloc_Array<float> occ;              // occupancy
    Legacy_Alloc_Array<float> m_occ;
    Legacy_Alloc_Array<int32_t> l_occ;
    Legacy_Alloc_Array<int32_t> aux_count;      // one further integer per atom
    Legacy_Alloc_Matrix<int32_t> aux_list_a;    // 10 x natoms
    Legacy_Alloc_Matrix<int32_t> aux_list_b;    // 10 x natoms
    Legacy_Alloc_Matrix<int32_t> conn_refs;     // 3 x natoms: N1, N2, N3 of the atom, 0 for none
};

struct MOLECULAR_CRYSTAL_TYPE {
    int32_t free_count = 0;                     // free atoms (in no molecule)
    int32_t mol_count = 0;                      // molecules
    LEGACY_CELL_TYPE cell;                      // cell of the crystal
    SPACE_GROUP_TYPE space_group;               // space group of the crystal
    Legacy_Alloc_Array<ATOM_TYPE> free_atoms;   // free_count atoms
    Legacy_Alloc_Array<MOLECULE_TYPE> molecules;  // mol_count molecules
};

// --- Records and the error state -----------------------------------------------

extern bool mol_error;                    // an operation of the module has failed
extern vtlo::Fixed_String mol_error_msg;  // its message, 150 characters, blank-padded

// mol_error false, mol_error_msg 150 blanks.
void Legacy_Clear_Molecule_Errors();

// Every array released, texts blank, flags false, numbers 0; with a count
// above 0, natoms is the count and all seventeen per-atom arrays exist for
// that many atoms, blank or zero.
void Legacy_Reset_Molecule(MOLECULE_TYPE& molecule, std::optional<int32_t> atom_count = std::nullopt);

// Everything released, the cell all zero, the space group in its initial
// state; then molecule_count empty molecules and free_atom_count initial atoms
// (Legacy_Init_Atom) where the counts are given and above 0.
void Legacy_Reset_Molecular_Crystal(MOLECULAR_CRYSTAL_TYPE& crystal,
                                    std::optional<int32_t> free_atom_count = std::nullopt,
                                    std::optional<int32_t> molecule_count = std::nullopt);

// --- Orientation matrix and conversions ----------------------------------------

// Rz(a1) Ry(a2) Rz(a3), angles in degrees; for kind "E" (upper case only) a1
// is first raised by 90 and a3 lowered by 90, which makes it Rz(a1) Rx(-a2)
// Rz(a3). Never fails.
void Legacy_Euler_Matrix(std::string_view kind, const float& a1, const float& a2, const float& a3,
                         Legacy_Mol_Mat3& matrix);

// The six conversions between the forms "C", "F" and "S". Without an output
// molecule the molecule is converted in place; with one the molecule is not
// changed and the result goes to the output (sized by the call). A failure
// sets the error state with its message and stores nothing; the conversions
// never clear the state.
//   C -> F: x := Orth_Cr_cel (E x) + centre; needs in_crystal.
//   F -> C: with in_crystal x := E^T (Cr_Orth_cel (x - centre)); without it
//           x := Cr_Orth_cel x, then the frame of atoms 1, 2, 3
//           (Fix_Orient_Cartesian).
//   C <-> S: distance, polar angle, azimuth in degrees.
//   F <-> S: through the Cartesian form.
// E is euler_matrix when euler_set, else computed from angle_kind and angles
// and cached in the result.
void Cartesian_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell,
                             MOLECULE_TYPE* output = nullptr);
void Fractional_to_Cartesian(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell,
                             MOLECULE_TYPE* output = nullptr);
void Cartesian_to_Spherical(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr);
void Spherical_to_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr);
void Fractional_to_Spherical(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell,
                             MOLECULE_TYPE* output = nullptr);
void Spherical_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell,
                             MOLECULE_TYPE* output = nullptr);

// --- Reference frame of three atoms ---------------------------------------------

// Renumbers the atoms so that origin_atom, x_axis_atom and xy_plane_atom
// (default 1, 2, 3) become atoms 1, 2 and 3; every per-atom array moves with
// its atom and, when conn_set, every connectivity entry of 1 or more follows
// the atoms that moved (entries below 1 stay). Coordinates are not changed.
// Clears the error state first. Failures: two equal targets; a target
// outside 1..natoms whose move would run; an output given for a molecule
// without atoms.
void Fix_Reference(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr,
                   std::optional<int32_t> origin_atom = std::nullopt,
                   std::optional<int32_t> x_axis_atom = std::nullopt,
                   std::optional<int32_t> xy_plane_atom = std::nullopt);

// Fix_Reference, then the coordinates (read as Cartesian) in the frame of the
// three atoms: atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane on
// the +y side. axes_matrix (written on success only) has the new axes as its
// columns, in the coordinates of the renumbered input. Fails, besides the
// failures of Fix_Reference, for fewer than three atoms and for reference
// atoms that coincide or lie on one line.
void Fix_Orient_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr,
                          std::optional<int32_t> origin_atom = std::nullopt,
                          std::optional<int32_t> x_axis_atom = std::nullopt,
                          std::optional<int32_t> xy_plane_atom = std::nullopt,
                          Legacy_Mol_Mat3* axes_matrix = nullptr);

// --- Connectivity and Z-matrices -------------------------------------------------

// Bonds by distance and the three reference atoms of every atom of a
// Cartesian molecule. Two atoms are bonded when min_distance <= d <=
// max_distance (defaults 0.6 and 3.0) and they are not both hydrogen
// (species "H", leading blanks ignored, case kept). When some atom has no
// bonded partner numbered before it, the atoms are renumbered in the order
// atom 1, then the partners of atoms 1, 2, ... N in turn (atoms bonded to
// nothing after them, in their old order); when that order lists some atom
// before all its partners (a chain numbered 1-4-5-3-2 gives 1, 4, 3, 2, 5),
// in the order a walk breadth first from atom 1 reaches them instead, so
// that every connected molecule gets an order. Every per-atom array moves
// with its atom, and the bonds are found again. Then atom i gets in conn_refs its
// nearest earlier partner N1, a second atom N2 (an earlier partner of N1, or
// of i, else the lowest free number) and a third N3 likewise: atom 1 (0, 0,
// 0), atom 2 (1, 0, 0), atom 3 (N1, N2, 0) from {1, 2}, every later atom three
// distinct numbers below its own. conn_set is left to the caller. Failures:
// a molecule not in Cartesian form (left unchanged); an atom without an
// earlier partner after the renumbering ("Some Index are zeros"), conn_refs
// then not written.
void Connectivity(MOLECULE_TYPE& molecule, std::optional<float> min_distance = std::nullopt,
                  std::optional<float> max_distance = std::nullopt);

// The position of an atom from its Z-matrix triple (distance d to P1, bond
// angle theta at P1 towards P2, torsion tau) and the positions of its three
// references: P1 + d cos(theta) u + d sin(theta) (cos(tau) w + sin(tau) n),
// u along P2 - P1, n along (P2 - P1) x (P3 - P2), w = n x u. A positive tau
// turns towards n, the opposite of the usual sign of the chain atom-P1-P2-P3.
// False, the position untouched, when P1 = P2 or P3 lies on the line P1-P2.
bool Position_From_Zmatrix(const Legacy_Mol_Vec3& triple, Legacy_Mol_Vec3& position, const Legacy_Mol_Vec3& p1,
                           const Legacy_Mol_Vec3& p2, const Legacy_Mol_Vec3& p3);

// The Z-matrix triple of an atom at x from the positions of its references:
// |x - P1|, the angle x-P1-P2 (from its cosine and sine together, precise next
// to 0 and 180 as well), and Legacy_Torsion_Angle(x, P1, P2, P3) with a
// torsion within 0.001 of -180 given as 180. False, the triple untouched,
// when x = P1, P1 = P2 or P3 lies on the line P1-P2.
bool Zmatrix_From_Position(Legacy_Mol_Vec3& triple, const Legacy_Mol_Vec3& x, const Legacy_Mol_Vec3& p1,
                           const Legacy_Mol_Vec3& p2, const Legacy_Mol_Vec3& p3);

// The conversions to and from the Z-matrix form, in the frame of the other
// conversions (output emptied first, nothing stored on failure, the error
// state only set). Each step of a composite conversion is judged by its own
// outcome.
//   Z -> C: atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane (from
//           atom 1 when its N1 is 1, else from atom 2), later atoms placed
//           from their references, which must be numbers 1 to i - 1.
//   C -> Z: Connectivity first unless conn_set (the input then keeps its new
//           numbering, references and conn_set even when the rest fails).
//           With in_crystal the turn of the frame of atoms 1 to 3 goes into
//           the orientation: euler_matrix becomes E R, angles its polar
//           angles (angle_kind "P"), and with a cell the centre moves to the
//           crystal position of atom 1 (without one atom 1 must lie at the
//           origin), so the molecule stays where it was.
//   F -> Z, S -> Z, Z -> F, Z -> S: through the Cartesian form.
// Degenerate references (coincident atoms, three on one line) fail with
// "Error in <operation>: degenerate reference atoms for atom: " and the label.
void Zmatrix_to_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr);
void Cartesian_to_Zmatrix(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr,
                          const LEGACY_CELL_TYPE* cell = nullptr, std::optional<float> min_distance = std::nullopt,
                          std::optional<float> max_distance = std::nullopt);
void Fractional_to_Zmatrix(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output = nullptr);
void Spherical_to_ZMatrix(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr,
                          const LEGACY_CELL_TYPE* cell = nullptr);
void Zmatrix_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output = nullptr);
void Zmatrix_to_Spherical(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output = nullptr);

// --- Atom lists ---------------------------------------------------------------------

// One atom of the list for each atom of the molecule, after a working copy
// was brought into the form of the target's first non-blank character ("F"
// without a target; "C", "F", "S" or "Z", compared exactly; any other target
// or molecule code takes the coordinates as they are). Each atom is the
// initial atom with label, sfac_symb (the species), chem_symb (from it),
// species_code (z), mult 1, x with its multipliers and codes, occ and biso
// with theirs. The list is emptied first and stays empty for a molecule
// without atoms and on failure: a conversion that needs the cell without one
// ("You need the Cell_Type on this routine", checked before the
// conversion), a failed conversion (its message), a list that cannot be
// allocated. The molecule is only read; the error state is only set.
void Molecule_to_Atom_List(const MOLECULE_TYPE& molecule, ATOM_LIST_TYPE& list,
                           std::optional<std::string_view> target = std::nullopt,
                           const LEGACY_CELL_TYPE* cell = nullptr);

// The free atoms of the crystal, then the atoms of each molecule with
// crystal information in fractional coordinates of the crystal's cell, in
// molecule order. num_atoms counts the free atoms and the atoms of every
// molecule; the places of molecules that were skipped or came after a
// failed conversion (which ends the list there, its message set) hold
// initial atoms.
void Molecular_Crystal_to_Atom_List(const MOLECULAR_CRYSTAL_TYPE& crystal, ATOM_LIST_TYPE& list);

// --- Molecule blocks --------------------------------------------------------------

// Reads the first "MOLE"/"MOLEX" block from lines(current) on, no further than
// lines(last), into molecule (whatever it held is released). current is
// kept at least 1 and last at most the number of lines; on return current
// is the last line taken (one past the last line when the lines ran out).
// Clears the error state first; a failure sets it and returns at once,
// leaving what was read so far.
//   MOLE[X] N_Atoms Molecule_Name Coordinates_Type      [! comment]
//   (MOLEX) xc yc zc  a1 a2 a3  Euler|Polar  TLS-kind
//   (MOLEX) six codes of centre and angles
//   (MOLEX) value and code lines of T (6), L (6), S (9, row by row) as asked
//   per atom: label species c1 c2 c3 [N1 N2 N3 [Biso [Occ]]] [vary]
//             (after "vary") 3 or 5 refinement codes
void Legacy_Read_Molecule(const vtlo::Fixed_String_Array& lines, int32_t& current, const int32_t& last,
                          MOLECULE_TYPE& molecule);

// --- Molecule and free-atom blocks of an open file -------------------------------

// The first "MOLE"/"MOLEX" block from the current line of the open formatted
// unit on, read as Legacy_Read_Molecule reads it, into molecule (whatever it
// held is released). Differences: lines come from the file (each cut or
// padded to 150 characters, then left-adjusted), the end of the file or an
// input error failing the step that needed the line; "Molecule not found in
// file! " when no header comes, "Instruction: MOLE[X] N_Atoms Molecule_Name
// Coordinates_Type, not found in file! " for a header of other than four
// words; in the Z-matrix form each torsion angle folded once (above 180:
// -360, then below -180: +360). The record grows with the atoms read, so a
// count beyond the file's lines allocates no more than the lines give.
// Clears the error state first. The unit stands after the last line read.
void Legacy_Read_Molecule_File(const int32_t& unit, MOLECULE_TYPE& molecule);

// A block of free atoms from the current line of the open formatted unit on:
//   ATOM[...] n                                  [! comment]
//   per atom: label symbol x y z [B [occ]] [vary]  (80 columns)
//   (after a marked atom, "!" lines passed over) codes of x y z [B occ]
// Lines are read in 80 columns. Label and symbol keep their first six and
// two characters; the numbers before any "VARY" (either case, anywhere) give
// x, y, z (0 for fewer than three), B (0) and occupancy (1.0). Atom i of the
// block fills label, chem_symb, x, biso and occ of atoms(i), and its
// x_multiplier (and biso_multiplier, occ_multiplier from five codes) when it
// is marked; every other field, and the codes of an unmarked atom, keep
// their values. count is 0 on entry and n from the keyword line on; a count
// of 0 or below returns without error. Clears the error state first;
// failures ("Atoms Information not found in file! ", "Number of Free atoms
// not found in file! ", "Free atoms Information was incomplete ", "Error
// reading the refinement codes of free atoms ", and "The atom array holds
// fewer atoms than the free atoms of the file" with count 0 and nothing
// stored) return at once, keeping the atoms stored before. The unit stands
// after the last line read.
void Legacy_Read_Free_Atoms_File(const int32_t& unit, Legacy_Alloc_Array<ATOM_TYPE>& atoms, int32_t& count);

// --- Listings ------------------------------------------------------------------------

// Readable listings on a text unit (6, the standard output, when absent);
// they only read their records and report nothing. A value too wide for its
// field prints asterisks.
// The table of atoms 1 to count (no more than the array holds): label from
// column 5, chemical symbol over it from column 16, then x, occupancy and B
// from column 21 (F11.4).
void Legacy_List_Free_Atoms(const Legacy_Alloc_Array<ATOM_TYPE>& atoms, const int32_t& count,
                            std::optional<int32_t> unit = std::nullopt);
// Name, coordinate form, atom count; with in_crystal the centre, angles,
// tensors in use and their codes; one line per atom (label cut at column 36,
// species, coordinates, references, and with in_crystal B, occupancy and a
// line of codes when any code exceeds 1e-5 in magnitude); for the forms C
// and F the mean of the atoms other than "ZE" (in a crystal) or "DU" (not
// placed), when there is one; the orientation matrix.
void Legacy_List_Molecule(const MOLECULE_TYPE& molecule, std::optional<int32_t> unit = std::nullopt);
// Title, cell listing, space-group listing, the free atoms when there are
// any, and every molecule.
void Legacy_List_Molecular_Crystal(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit = std::nullopt);

// --- Chemical formulas -------------------------------------------------------------

// The chemical formula of the atoms: the elements found, in the element
// table's record order (atomic number, then "BS", "ZE", "D "), each as its
// symbol (second letter small) followed by its count, 1 included, without
// separators ("H12C6O6"); cut at the length of formula, blank when no atom
// names an element. weight (when given) receives the sum of the atomic
// weights (single precision, summed in record order), 0 for no element.
// Symbols: an atom's chem_symb for atom lists and free atoms, the chemical
// symbol Legacy_Get_Chem_Info makes of the species for molecule atoms
// ("Fe3+", "O2-", " fe" count as Fe and O). Every molecule of a crystal is
// counted, placed or not. A record without atoms leaves the element table
// alone; otherwise the table is loaded for the call and released at its end
// only when it was not loaded before. Nothing is reported and the error state
// is not touched.
void Formula_of_Atom_List(const ATOM_LIST_TYPE& list, vtlo::Fixed_String& formula, float* weight = nullptr);
void Formula_of_Molecular_Crystal(const MOLECULAR_CRYSTAL_TYPE& crystal, vtlo::Fixed_String& formula,
                                  float* weight = nullptr);
void Formula_of_Molecule(const MOLECULE_TYPE& molecule, vtlo::Fixed_String& formula, float* weight = nullptr);
inline void Formula_of_Atom_List(const ATOM_LIST_TYPE& list, vtlo::Fixed_String& formula, float& weight) {
    Formula_of_Atom_List(list, formula, &weight);
}
inline void Formula_of_Molecular_Crystal(const MOLECULAR_CRYSTAL_TYPE& crystal, vtlo::Fixed_String& formula,
                                         float& weight) {
    Formula_of_Molecular_Crystal(crystal, formula, &weight);
}
inline void Formula_of_Molecule(const MOLECULE_TYPE& molecule, vtlo::Fixed_String& formula, float& weight) {
    Formula_of_Molecule(molecule, formula, &weight);
}

}  // namespace vtlo_legacy
