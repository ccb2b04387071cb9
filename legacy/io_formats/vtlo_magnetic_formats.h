// Magnetic structures of the older structure-file module: magnetic space
// groups from the magnetic database and the symmetry constraints of a
// magnetic moment at a site of a magnetic space group.
//
// Set_Shubnikov_Group builds a magnetic group from one database entry,
// named by its sequence number 1..1651 (shub_text read as an integer: blanks
// skipped, a sign and digits ended by a blank, a comma or the end) or else
// by its BNS or OG symbol (compared exactly, trailing blanks dropped; the
// first entry whose BNS or OG symbol matches). The group is reset and the
// error state cleared on entry. The database (MERIDEX) is read on the first
// call and kept for later calls; Legacy_Free_Magnetic_DB releases it, and a
// database that cannot be read fails with the database module's message.
// The record holds the entry's numbers, symbols and type, the magnetic
// point group (from the BNS symbol), the parent group (from parent_text:
// symbol, optional number, transformation from the parent; else from the
// BNS or, for type 4, the OG number and symbol), the crystal system by
// number, the lattice and anti-lattice translations, the V positions of the
// entry's general position followed by their copies shifted by each further
// lattice translation (multiplicity operators), each with its time reversal
// (phas +1 or -1; +1 throughout a grey group, whose primed copies the
// type implies) and its two texts, and the centrosymmetry (centred 2 with
// -1 at the origin and num_ops V / 2, 0 with -1 elsewhere and centre_coord
// half its translation, 1 without -1 or with -1'). With mcif_flag true the
// texts of the first V operators are taken from the magnetic CIF form: its
// first word in symop_symbol and its second (mx, my, mz) in msymop_symbol.
// A setting_text that is not blank and, without its trailing blanks, not
// "a,b,c;0,0,0" hands the record to Setting_Change_MagGroup (to_standard as
// its inverse flag), whose failure is reported in the symmetry module's
// error state. keep_db is accepted and does nothing: the tables are kept.
// Messages: " => The number of the Shubnikov group: " + I4 + " is
// illegal!", " => The BNS symbol: " + text + " is illegal! ", " =>
// Inconsistent database entry: " + number (fewer than 3 lattice vectors or a
// multiplicity below V times the lattice count); a failed call leaves the
// group reset.
//
// Read_Magnetic_Group_Lines reads a magnetic group from lines first_line..
// last_line (cut to the array) of kind "vtl", "mdx" or "database" (its first
// 8 characters, left-adjusted, any case); a range holding "transform to
// standard:" and "<--nonmagnetic" (any case) is read as "database"
// whatever the kind. The group is reset and initialised first.
// - vtl: the first line from line 1 on holding "shubnikov" (any case): the
//   symbol runs from after the keyword to "setting:", "!" or the end of the
//   line, the setting from after "setting:" to "!" or the end (both without
//   their surrounding blanks; no "setting:" means the database setting);
//   Set_Shubnikov_Group builds it (mcif_flag when moment_letters holds
//   "mx"), to_standard true.
// - database: "SYMBOL ... Magnetic Space ...", "Transform to standard:"
//   (the setting up to "<--", else its first word), optional "Parent space
//   group: ... IT_number: ... <--" and "Transform from Parent: ... <--"
//   lines giving the parent text; built by Set_Shubnikov_Group.
// - mdx: "SYMBOL number: BNS ... Magnetic Space" then labelled lines up to
//   the "N_Clat" header, whose next line holds N, the centring code (0..2),
//   the centring and anti-centring counts; "Centring vectors" and
//   "Anti-Centring vectors" headings each followed by their translations;
//   then N operator lines (after "!" a comment; a line beginning with "!"
//   skipped) of a label and "x,y,z,t", "x,y,z u,v,w" or "x,y,z mx,my,mz t"
//   (the form and letters chosen on the first one). The list is expanded:
//   the N read, their inversion partners (code 2), the centring blocks and
//   the anti-centring blocks with reversed time, generated translations in
//   [0, 1). The error state is cleared on entry.
// Messages: those of Set_Shubnikov_Group; " Error reading the keyword
// SHUBNIKOV: the keyword is not found! "; " The Magnetic Space Group symbol
// is not provided in the MDX/VTL file! " (database) or "... in the MDX
// file! " (mdx); " The transformation to standard is needed even if it is:
// a,b,c;0,0,0 "; " The number of symmetry operators is not provided in the
// MDX file! " (no header, no readable count line, N 0); " Wrong operator
// counts in the MDX file " (N or a count negative, a code above 2, more
// than a million operators); " 'Centring vectors' line is not provided in
// the MDX file! ", " 'Anti-Centring vectors' line is not provided in the
// MDX file! "; " Error reading a centring translation in line: " + line;
// " Error in Shubnikov operator: " + line (not 2 to 4 words, or a form
// without its moment part or time reversal); " Error reading the time
// inversion in line: " + line; " The MDX file gives fewer operators than
// announced "; " Unknown kind of magnetic group lines: " + kind.
//
// Derive_Free_Parameters takes a real n x n matrix that projects onto an
// allowed subspace and a vector of that subspace. The eigenvectors of
// eigenvalue 1 (real part within 1e-6 of 1, imaginary part below 1e-6, in
// the solver's order) are the free parameters: count is their number k.
// - k = 1: the eigenvector is scaled so that its component of smallest
//   magnitude (at least 1e-6; the first of equal ones) is +1; value i is
//   e(i) times the vector's value there, multiplier i is e(i), and letter
//   i is "a" where |e(i)| exceeds 1e-6 (a vector perpendicular to the free
//   direction gives values 0 with the letters of the direction).
// - k >= 2: the eigenvectors are reduced (Gauss-Jordan, pivots taken
//   left to right) so that each has +1 at its own pivot component and 0
//   at the others; the j-th reduced vector is the j-th letter. A pivot
//   component takes its vector's letter and multiplier 1, another
//   component the letter of the first vector non-zero there with that
//   entry as multiplier, a component zero in every vector "0" and
//   multiplier 0. Values are the vector's where a letter is given.
// Letters are "a".."z" in the first character, "*" from the 27th on. When
// the eigen-solver fails, nothing is derived: count 0, letters "0",
// multipliers 0, values the vector as given. The matrix is overwritten
// with the solver's working values.
//
// Derive_Moment_Constraints treats one site. Codes whose magnitudes add up
// to less than 1e-6 mean nothing to derive: the call returns at once. The
// stabiliser is the caller's when order, operators and translations are
// all given (operator numbers outside 1..multiplicity are passed over),
// else it is searched (Legacy_Get_Stabilizer_2). A general position (order
// 1 or less) gets letters a, b, c and codes 10 |o + i| + 1 (o the counter
// on entry) and the counter o + 3, the moment kept. At a special position
// the msym_op rotations of the stabiliser are averaged; a null average or
// a grey group (magnetic_type 2) makes the moment and codes zero, the
// counter unchanged. Otherwise the moment is projected by the average and
// Derive_Free_Parameters gives k, letters, multipliers and values: the
// moment becomes the values, a component of letter L the integer code o +
// (place of L in the alphabet), its code sign(m) (10 |code| + |m|) where
// |m| exceeds 1e-6, else 0, and the counter o + k. A component tied to two
// parameters is coded with the first, and the listing says so. After a
// failure of the eigen-solver moment, codes and counter stay as they were.
// With a listing unit the derivation is written to it; a write that fails
// sets io_formats_error with " Error writing on unit " and the number and
// ends the listing. The error state is not cleared on entry.
//
// Complete_MagGroup_From_MCIF completes a group whose multiplicity operators
// (both texts, sym_op, msym_op) a magnetic CIF listed in full. The operators
// are sorted by the size of their translation (Legacy_SORT_R's order); the
// first of rotation I, null translation (component magnitudes adding up to
// less than 1e-4) and time reversal +1 moves to position 1 as the exact
// identity, the first -1' at the origin to position 2. Pure translations
// give lattice_trans (column 1 null, the others as read) and
// anti_lattice_trans (time-reversed ones); magnetic_type is 1, 3 with any
// time reversal, 4 with anti-translations and 2 when one of them is null (a
// grey group). The inversions give centred, centre_text ("Centric (-1 at
// origin)", "Centric (-1 not at origin)" with centre_coord half the first
// inversion's translation, "Acentric"). Operators equal to an earlier one up
// to a centring, an anti-centring or the inversion at the origin leave the
// reduced set (num_ops, positions 1..num_ops), and so does -1' at the
// origin of a grey group (-1 followed by 1'); the list is then rebuilt:
// the reduced set, its inversion images (-1 at the origin), one block per
// anti-translation (moment part and time reversal negated), one block per
// further centring, generated translations in [0, 1), and every text
// written again ("x,-y,z+1/2" and "mx,-my,mz"). Messages: "The identity
// operator is not provided in the mCIF file"; " Warning! Multip=" + I4 +
// " Calculated Multip: " + I4 when the count the group implies differs
// from multiplicity (the record partly updated); " Wrong number of
// operators in the magnetic group: " + number when multiplicity is below 1
// or a list holds fewer entries. The error state is not cleared on entry;
// its flag (not the message) is cleared once the identity is found.
//
// Read_VTL_Magnetic_Structure reads one phase of a job file, lines
// 1..line_count (within the array): phases as Read_VTL_Structure takes them
// (" Phase number out of range: " + p for p below 1), the job information
// when job_info is given, the cell (Read_VTL_Cell), the group text after
// "spgr", "spaceg" or "shub" (" Problems reading the Space Group
// symbol/number"): the symbol before a "{", the setting between the "{" and
// the text's last character, for Set_Shubnikov_Group, whose message ends
// the read, as does the symmetry module's after a refused setting change;
// then the ATOM lines with their moments (Read_VTL_Atoms) and, for each
// atom, mult from the magnetic group, occ = mult / multiplicity when below
// 1e-5, and u_ij or b_ij values turned into betas (u_type "beta"). mag_group,
// atom_list and job_info are reset on entry; cell only when its line reads.
//
// Read_Magnetic_Structure_File resets the same outputs, clears the error
// state and takes the lines of file_list when its count is not 0 (the lines
// it holds, when it holds fewer), else reads the file (a missing or empty
// file: "The file " + name + " contains nothing") and gives file_list its
// lines. file_kind "cif" (its first three characters, any case) reads the
// file with Read_Magnetic_CIF; any other kind, or none, the job-file reader,
// whose lines are refused as Read_Structure_File_Atom_List refuses them when
// one array could not hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

void Set_Shubnikov_Group(std::string_view shub_text, std::string_view setting_text,
                         MAGNETIC_SPACE_GROUP_TYPE& mag_group,
                         std::optional<std::string_view> parent_text = std::nullopt,
                         std::optional<bool> mcif_flag = std::nullopt, std::optional<bool> keep_db = std::nullopt,
                         std::optional<bool> to_standard = std::nullopt);

void Read_Magnetic_Group_Lines(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                               MAGNETIC_SPACE_GROUP_TYPE& mag_group, std::string_view kind,
                               std::optional<std::string_view> moment_letters = std::nullopt);

void Derive_Free_Parameters(int32_t n, vtlo::Vec_View<const float> vector, vtlo::Mat_View<double> matrix,
                            int32_t& count, vtlo::Vec_View<float> multipliers, vtlo::Fixed_String_Array& letters,
                            vtlo::Vec_View<float> values);

void Derive_Moment_Constraints(const Legacy_Tr& position, Legacy_Tr& moment, const MAGNETIC_SPACE_GROUP_TYPE& group,
                               int32_t& counter, Legacy_Tr& codes, std::optional<int32_t> stabiliser_order = std::nullopt,
                               std::optional<std::span<const int32_t>> stabiliser_ops = std::nullopt,
                               std::optional<vtlo::Mat_View<const float>> stabiliser_trans = std::nullopt,
                               std::optional<int32_t> listing = std::nullopt);

// Read_Magnetic_CIF reads a magnetic structure from the magnetic CIF file
// file_name (trailing blanks ignored) into the cell, the magnetic group and
// the atom list with moments. The atom list is emptied and the group reset
// and initialised on entry, the error state cleared; the cell is rebuilt
// only when the file gives the magnetic cell length a. Failures set
// io_formats_error and its message; nothing is written to any unit.
void Read_Magnetic_CIF(std::string_view file_name, LEGACY_CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& mag_group,
                       ATOM_LIST_TYPE& atom_list);

void Complete_MagGroup_From_MCIF(MAGNETIC_SPACE_GROUP_TYPE& group);

void Read_VTL_Magnetic_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                                 MAGNETIC_SPACE_GROUP_TYPE& mag_group, ATOM_LIST_TYPE& atom_list,
                                 std::optional<std::string_view> car_type = std::nullopt,
                                 std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job_info = nullptr);

void Read_Magnetic_Structure_File(std::string_view file_name, LEGACY_CELL_TYPE& cell,
                                  MAGNETIC_SPACE_GROUP_TYPE& mag_group, ATOM_LIST_TYPE& atom_list,
                                  std::optional<std::string_view> file_kind = std::nullopt,
                                  std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job_info = nullptr,
                                  FILE_LIST_TYPE* file_list = nullptr,
                                  std::optional<std::string_view> car_type = std::nullopt);

// ---- Magnetic CIF text ----
// Write_Magnetic_CIF writes one magnetic structure on a caller's open unit:
// a banner (the date from the local clock), the block "data_" with its
// placeholder items, the group (standard setting 'yes'/'no', parent symbol
// and number I3, the two transformations, the BNS and OG numbers and
// symbols that are not blank), the representation loop (a placeholder row
// when num_irreps is 0; the small-dimension and modes columns only when an
// entry of their list is positive, and then every row carries a value
// there, "?" when it is not positive), the cell (magnetic_cell when
// cell_given, else cell when given, else none), the propagation vectors
// (label and 'kx,ky,kz' as fractions), the constraint rows (each atom's
// info of at least 8 characters, when moment_constraints), the operators
// (_space_group_symop_magn_operation.id, .xyz with ",+1" or ",-1" and
// .mxmymz), the atom sites (label, type symbol, x, y, z, U = B / 8 pi^2,
// occupancy times multiplicity / mult, unscaled when mult is not positive,
// mult, Wyckoff letter) and the moments of atoms whose moment is not below
// 0.01, then an empty line. Values with their s.u. are SetNum_Std's texts.
// Every loop row holds one value per data name: labels are written whole
// (the label fields are one column wider than the longest label, at least 6
// in the site loop and 8 in the moment loop), a text that is too long for
// its field is written whole and fields never run together, a blank text or
// a blank value text is written "?", a text with blanks is quoted, and a
// constraint row of more than two words after its label has them joined by
// commas. Rows are written only for the entries the lists hold. The records
// are only read. A write that fails sets io_formats_error with " Error
// writing on unit " and the number and ends the writing; the state is not
// cleared on entry.
void Write_Magnetic_CIF(int32_t unit, const LEGACY_CELL_TYPE& magnetic_cell, const MAGNETIC_SPACE_GROUP_TYPE& group,
                        const ATOM_LIST_TYPE& atoms, const LEGACY_CELL_TYPE* cell = nullptr);

}  // namespace vtlo_legacy
