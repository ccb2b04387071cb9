// VTLO_ATOM_TYPEDEF (older generation): the atoms of a crystal structure.
//
// ATOM_TYPE is one atom: label and symbols, fractional coordinates, magnetic
// moment, isotropic and anisotropic displacement values with their standard
// deviations, refinement codes and multipliers, free variables and a text.
// ATOM_LIST_TYPE is a counted list of atoms whose array may be absent (a
// fresh list has num_atoms 0 and no array); a list owns its array and
// copying a list copies every atom. ATM_CELL_TYPE holds the atoms of a whole
// cell as parallel arrays, with room for the neighbours of every atom and a
// list of distinct distances.
//
// Numbers are 32-bit (float, int32_t), logicals bool; texts are blank-padded
// fixed-length fields (vtlo::Fixed_String) of the widths given beside each
// field. Small fixed arrays are std::array (index 0 holds component 1); the
// arrays that a routine sizes are 1-based Legacy_Alloc_* members.
//
// Errors: the module state atom_error_flag with its 150-character
// atom_error_message. Legacy_Clear_Atom_Error clears it; a failed write of
// the binary atom list sets it with a message naming the unit. Allocation
// failures are reported as each routine says (a status, or an empty record),
// never by an exception, and leave nothing half made. Nothing here prints or
// stops, and nothing is locked: the module is used from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

// One atom. A default-made atom holds the values Legacy_Init_Atom gives.
struct ATOM_TYPE {
    vtlo::Fixed_String label{20};               // atom label
    vtlo::Fixed_String chem_symb{2};            // chemical symbol
    vtlo::Fixed_String sfac_symb{4};            // scattering-factor symbol, such as Fe3+
    vtlo::Fixed_String wyck{1, "."};            // Wyckoff letter
    bool active = true;                         // takes part; listings mark an inactive atom "-"
    int32_t species_code = 0;                   // species number
    int32_t mult = 0;                           // site multiplicity
    std::array<float, 3> x{};                   // fractional coordinates
    std::array<float, 3> m_xyz{};               // magnetic moment components
    std::array<float, 3> x_std{};               // s.d. of x
    std::array<float, 3> m_xyz_std{};           // s.d. of m_xyz
    std::array<float, 3> x_multiplier{};        // refinement multipliers of x
    std::array<float, 3> m_xyz_multiplier{};    // refinement multipliers of m_xyz
    std::array<int32_t, 3> x_code{};            // refinement codes of x
    std::array<int32_t, 3> m_xyz_code{};        // refinement codes of m_xyz
    float occ = 0;                              // occupancy
    float occ_std = 0;
    float occ_multiplier = 0;
    int32_t occ_code = 0;
    float biso = 0;                             // isotropic B
    float biso_std = 0;
    float biso_multiplier = 0;
    int32_t biso_code = 0;
    vtlo::Fixed_String u_type{4, "none"};       // "u_ij", "b_ij", "beta" or "none"
    vtlo::Fixed_String th_type{5, "isotr"};     // "isotr" or "aniso"
    std::array<float, 6> u{};                   // 11, 22, 33, 12, 13, 23 of the kind u_type
    std::array<float, 6> u_std{};
    float u_equiv = 0;                          // equivalent isotropic value of u
    std::array<float, 6> u_multiplier{};
    std::array<int32_t, 6> u_code{};
    float charge = 0;
    float moment = 0;                           // magnitude of the moment
    std::array<int32_t, 5> ind{};               // indices kept for other modules' tables
    int32_t num_var = 0;                        // kept with the free-variable arrays
    std::array<float, 25> var_free{};           // free variables
    std::array<float, 25> var_free_multiplier{};
    std::array<int32_t, 25> var_free_code{};
    vtlo::Fixed_String info{80, "None"};        // free text printed after the numbers of a listing
};

// A counted list of atoms: atoms(1) to atoms(num_atoms) when allocated.
struct ATOM_LIST_TYPE {
    int32_t num_atoms = 0;
    Legacy_Alloc_Array<ATOM_TYPE> atoms;
};

// The atoms of a cell as parallel arrays (n atoms, m neighbours per atom).
struct ATM_CELL_TYPE {
    int32_t nat = 0;                            // atoms held
    Legacy_Alloc_Texts lab{20};                 // (n) labels
    Legacy_Alloc_Matrix<float> xyz;             // 3 x n, column k the coordinates of atom k
    Legacy_Alloc_Array<float> charge;           // (n)
    Legacy_Alloc_Array<float> moment;           // (n)
    Legacy_Alloc_Matrix<float> var_free;        // 10 x n
    Legacy_Alloc_Array<int32_t> neighb;         // (n) neighbours of each atom
    Legacy_Alloc_Matrix<int32_t> neighb_atom;   // m x n, numbers of the neighbours of atom k
    Legacy_Alloc_Matrix<float> distance;        // m x n, distances to them
    Legacy_Alloc_Array<float> trans;            // 3 x m x n, element (i, j, k) at Trans_Index
    int32_t ndist = 0;                          // entries used in ddist and ddlab
    Legacy_Alloc_Array<float> ddist;            // (n m) distinct distances
    Legacy_Alloc_Texts ddlab{20};               // (n m) species pair of each, in characters 1 to 8

    // Neighbours per atom that trans was sized for (0 when absent).
    int32_t trans_m = 0;
    // 1-based position in trans of element (i, j, k): i fastest, then j.
    int32_t Trans_Index(int32_t i, int32_t j, int32_t k) const { return i + 3 * ((j - 1) + trans_m * (k - 1)); }
};

// Module error state.
extern bool atom_error_flag;
extern vtlo::Fixed_String atom_error_message;  // 150 characters
void Legacy_Clear_Atom_Error();

// Every field to its initial value.
void Legacy_Init_Atom(ATOM_TYPE& atom);

// list holds n atoms, each initial (an empty array for n <= 0, num_atoms
// keeping n). status 0, or -1 with num_atoms 0 when the allocation fails.
void Legacy_Allocate_Atom_List(const int32_t& n, ATOM_LIST_TYPE& list, int32_t* status = nullptr);
// The same reporting nothing; the third argument is neither read nor written.
void Legacy_Allocate_Atom_List_2(const int32_t& n, ATOM_LIST_TYPE& list, const void* unused = nullptr);
// destination becomes a copy of source (empty with num_atoms 0 when the
// allocation fails).
void Legacy_Copy_Atom_List(const ATOM_LIST_TYPE& source, ATOM_LIST_TYPE& destination);
// Releases atoms when allocated; num_atoms keeps its value.
void Legacy_Free_Array(ATOM_LIST_TYPE& list);
// u_equiv of atoms 1 to num_atoms from u, whatever u_type says.
void Legacy_Atom_List_U_Equiv(const LEGACY_CELL_TYPE& cell, ATOM_LIST_TYPE& list);

// Bytes of one atom record of the binary atom list.
inline constexpr std::size_t Legacy_Atom_Record_Bytes = 639;
// The list on an unformatted sequential unit: a 4-byte record with
// num_atoms, then one 639-byte record per atom (neither wyck nor the
// magnetic fields). A failed write sets atom_error_flag with a message naming
// the unit and writes nothing more.
void Legacy_Write_Bin_Atom_List(const ATOM_LIST_TYPE& list, const int32_t& unit);
// Reads the same layout back from an unformatted sequential unit: ok false
// for a count not above 0, a negative count, a count that the records do not
// hold, or a damaged record; list then holds what was read.
void Legacy_Read_Bin_Atom_List(ATOM_LIST_TYPE& list, const int32_t& unit, bool& ok);

// Species of two labels (the text before the first "_"), 4 characters each.
std::string Legacy_Species_Pair(std::string_view label_1, std::string_view label_2);
// Whether the species of the two labels are those of pair, in either order;
// a species part longer than 4 characters is compared on its first 4.
bool Legacy_Match_Species_Pair(std::string_view label_1, std::string_view label_2, std::string_view pair);

// The cell record for count_a x count_b atoms with
// m = max(n, nint(0.74048 (d_max / 1.1)^3)) neighbours each: absent arrays
// allocated, present ones kept with their extents, all cleared; nat = n.
// Sizes that do not fit 32 bits, or an allocation that fails, leave the
// arrays that could not be made absent; nothing is reported.
void Legacy_Allocate_Atm_Cell(const int32_t& count_a, const int32_t& count_b, const float& d_max,
                              ATM_CELL_TYPE& cell_list);
// Releases every array; nat and ndist keep their values.
void Legacy_Free_Atm_Cell(ATM_CELL_TYPE& cell_list);
// Labels, coordinates and the first 10 free variables of the atoms into the
// leading arrays (which must hold num_atoms entries); nat = num_atoms.
void Legacy_Atom_List_To_Atm_Cell(const ATOM_LIST_TYPE& atom_list, ATM_CELL_TYPE& cell_list);
// Atoms 1 to nat of atom_list (which must hold nat atoms) from the record:
// label, chem_symb, x, occ 1, biso 0, mult 1, species_code 0, the first 10
// free variables, charge and moment; values 11 to 25 of var_free are kept.
void Legacy_Atm_Cell_To_Atom_List(const ATM_CELL_TYPE& cell_list, ATOM_LIST_TYPE& atom_list);

// ---------------------------------------------------------------------------
// Images of atoms under a space group

// Operators used for the images: the group's multip for the conventional
// cell, otherwise its reduced set numops, doubled for a centric group (centre
// at the origin or off it, so no inversion image is lost); never more than
// symop holds.
int32_t Legacy_Image_Operator_Count(const SPACE_GROUP_TYPE& spg, bool conventional);

// expanded receives every distinct image in the cell (coordinates reduced
// into [0, 1)) of every active atom: the first image is the whole atom, the
// others the atom with label "<label>_<j>" (cut to 20 characters), active
// and mult 1; an image reached by k operators carries k times the atom's
// occ. Coordinates are compared within Legacy_Tolerance after their
// differences are taken to the nearest value modulo 1, so images on either
// side of a cell face are one image.
void Legacy_Expand_Atom_List(const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atom_list, ATOM_LIST_TYPE& expanded,
                             const bool& conventional);

// The distinct positions of one atom in the conventional cell.
struct ATOM_EQUIV_TYPE {
    int32_t mult = 0;                                    // positions found
    vtlo::Fixed_String chem_symb{2, std::string(2, '\0')};  // of the atom (two zero bytes when fresh)
    Legacy_Alloc_Texts labels{20};                       // (mult) "<label>_<n>"
    Legacy_Alloc_Matrix<float> positions;                // 3 x mult, each coordinate in [0, 1)
};

struct ATOM_EQUIV_LIST_TYPE {
    int32_t num_atoms = 0;                    // entries, one per atom of the source list
    Legacy_Alloc_Array<ATOM_EQUIV_TYPE> atoms;
};

// Every atom's distinct positions under operators 2 to multip of the group:
// a position repeats a kept one when the sum of its coordinate differences,
// each taken to its nearest value modulo 1, is below 0.002. With a unit, the
// list of positions with their Cartesian coordinates (cell.Cr_Orth_cel) is
// written there. No error state is set.
void Legacy_Set_Atom_Equiv_List(const SPACE_GROUP_TYPE& spg, const LEGACY_CELL_TYPE& cell,
                                const ATOM_LIST_TYPE& atom_list, ATOM_EQUIV_LIST_TYPE& equiv_list,
                                const int32_t* unit = nullptr);

// Every atom's distinct positions in the conventional cell (repeats differ by
// a whole-cell translation) or in a primitive cell (or by a centring vector of
// the lattice letter spg_lat) into cell_list from entry 1 on: label "<label>_<m>",
// coordinates (the first as given, the others reduced), charge and moment;
// nat the number stored, each atom's mult its number of positions. The
// arrays are the caller's: positions beyond them are not stored and set
// atom_error_flag with " Too many positions for the cell record". With
// listing the positions are written to unit.
void Legacy_Atoms_In_Cell(const int32_t& unit, const bool& listing, const bool& conventional,
                          const SPACE_GROUP_TYPE& spg, ATOM_LIST_TYPE& atom_list, ATM_CELL_TYPE& cell_list);

// ---------------------------------------------------------------------------
// Tensor constraints, peaks, the listing and the extended records

// The relations that the site symmetry of x imposes on a symmetric tensor
// (components 11, 22, 33, 12, 13, 23): tens_val, codes and multipliers obey
// them on return. A component without a code (below 1) and with a multiplier
// above 0.01 gets the next code after n_code; tied components share a code
// with the multiplier of the tie, a component fixed at 0 gets code 0. The
// site operators are the first n_stab of stab_ops when both are given
// (identity first; any number of them), otherwise the stabiliser of x in
// spg. With a unit the codes, the pattern with the multipliers and the
// symmetrised test matrix are written there.
void Legacy_Tensor_Constraint_Codes(const Legacy_Tr& x, std::array<float, 6>& tens_val, const SPACE_GROUP_TYPE& spg,
                                    int32_t& n_code, std::array<int32_t, 6>& codes, std::array<float, 6>& multipliers,
                                    const int32_t* n_stab = nullptr, std::span<const int32_t> stab_ops = {},
                                    const int32_t* unit = nullptr);

// new_list (released on entry): the atoms lying within 0.25 angstrom of a
// peak under an operator of spg, their chem_symb the peak number as I2 (the
// highest such peak), then the other atoms, then an atom "Pk_<place>" for
// every unclaimed peak (coordinates as given, occ from row 4, chem_symb "**",
// the multiplicity of its position). peaks is 4 x num_peaks or wider; the
// coordinate differences are taken to their nearest value modulo 1 before
// the distance, so a peak and an atom on either side of a cell face match.
// A failed allocation leaves new_list empty.
void Legacy_Merge_Atoms_Peaks(const LEGACY_CELL_TYPE& cell, const ATOM_LIST_TYPE& atom_list, const int32_t& num_peaks,
                              vtlo::Mat_View<const float> peaks, const SPACE_GROUP_TYPE& spg,
                              ATOM_LIST_TYPE& new_list);

// The atom table (variant 0: coordinates, Biso, Occ, Mult; 1: with moment,
// charge and activity; 2: with the moment components; any other: no table)
// and the anisotropic tensors in three conventions, with the principal axes,
// Ueq and Beq of each when a cell is given; to unit (6 when absent).
void Legacy_Write_Atom_List(const ATOM_LIST_TYPE& atom_list, const int32_t* variant = nullptr,
                            const int32_t* unit = nullptr, const LEGACY_CELL_TYPE* cell = nullptr);

// The larger atom record: the atom fields and fixed extension arrays.
struct ATOM_EXT_TYPE {
    vtlo::Fixed_String label{12};
    vtlo::Fixed_String sfac_symb{4};
    vtlo::Fixed_String wyck{1, "."};
    bool active = true;
    int32_t species_code = 0;
    int32_t mult = 1;
    std::array<float, 3> x{};
    std::array<float, 3> x_std{};
    std::array<float, 3> x_multiplier{};
    std::array<int32_t, 3> x_code{};
    float occ = 0;
    float occ_std = 0;
    float occ_multiplier = 0;
    int32_t occ_code = 0;
    float biso = 0;
    float biso_std = 0;
    float biso_multiplier = 0;
    int32_t biso_code = 0;
    vtlo::Fixed_String u_type{4, "none"};
    vtlo::Fixed_String th_type{5, "isotr"};
    std::array<float, 6> u{};
    std::array<float, 6> u_std{};
    float u_equiv = 0;
    std::array<float, 6> u_multiplier{};
    std::array<int32_t, 6> u_code{};
    float charge = 0;
    float moment = 0;
    std::array<int32_t, 5> ind{};
    int32_t num_var = 0;
    std::array<float, 25> var_free{};
    std::array<float, 25> var_free_multiplier{};  // left as it is by Legacy_Init_Atom_Ext
    std::array<int32_t, 25> var_free_code{};      // likewise
    vtlo::Fixed_String info{40};
    int32_t ext_count = 0;                        // the extension fields carry no meaning here
    std::array<int32_t, 12> ext_block_1{};
    std::array<float, 180> ext_real_1{};
    std::array<int32_t, 36> ext_int_1{};
    std::array<float, 180> ext_real_2{};
    std::array<int32_t, 36> ext_int_2{};
    std::array<float, 36> ext_real_3{};
    std::array<int32_t, 12> ext_block_2{};
    std::array<float, 432> ext_real_4{};
    std::array<int32_t, 144> ext_int_3{};
    vtlo::Fixed_String ext_type{4, "none"};
    vtlo::Fixed_String ext_flag_text{1};
    std::array<float, 25> ext_real_5{};
};

struct ATOM_EXT_LIST_TYPE {
    int32_t num_atoms = 0;
    bool value_given = false;
    int32_t value = 0;
    std::array<float, 3> vector{0, 0, 1};
    Legacy_Alloc_Array<ATOM_EXT_TYPE> atoms;
};

// Every field to its initial value except var_free_multiplier and
// var_free_code.
void Legacy_Init_Atom_Ext(ATOM_EXT_TYPE& atom);
// num_atoms n, max(n, 0) initial atoms; value and three_values when given.
// A failed allocation leaves atoms absent.
void Legacy_Allocate_Atom_Ext_List(const int32_t& n, ATOM_EXT_LIST_TYPE& list, const int32_t* value = nullptr,
                                   const std::array<float, 3>* three_values = nullptr);
// Releases atoms when allocated; the other fields keep their values.
void Legacy_Free_Array_2(ATOM_EXT_LIST_TYPE& list);

}  // namespace vtlo_legacy
