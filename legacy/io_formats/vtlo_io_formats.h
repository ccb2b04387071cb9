// VTLO_IO_FORMATS (older generation): text files held as lists of lines, the
// module's error state, the phases of CIF and MDX files, and readers of
// single items of job, CIF and SHELX files held as arrays of lines.
//
// A FILE_LIST_TYPE belongs to its caller and holds every line of a file in
// file order, each kept whole as read (no length limit; the line end, "\n"
// or "\r\n", is dropped; an empty line is an empty text and counts). Lines
// are numbered from 1.
//
// The error state is process-wide and unguarded: io_formats_error with its
// 150-character, blank-padded message io_formats_message (a longer text is
// cut). A routine of the module that fails sets both; the routines that
// clear them on entry say so. Legacy_Read_File does not clear them, so a
// caller clears the flag before the call when it tests it after. Nothing
// here prints or stops the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

struct DIFFRACTION_PATTERN_TYPE;  // vtlo_diffraction_patterns.h

inline constexpr std::size_t IO_Formats_Message_Len = 150;

extern bool io_formats_error;                    // true after a failure of a routine of the module
extern vtlo::Fixed_String io_formats_message;  // 150 characters, blank-padded

// FILE_LIST_TYPE, a file held as its lines, is defined with the text files of
// vtlo_text_utilities.h, so that the modules below this one can take it.

// Reads the file (its name without trailing blanks) into file_list, which is
// emptied first. The lines are counted, then read in a second pass through
// the numbered units (a file already connected to a unit is read there from
// its start and left open), by the rule of every text file read as input
// (vtlo::Text_File_Rule: a byte-order mark at its start passed over, tabs
// read as blanks). A missing file or one without lines: the flag
// set with "The file " + name + " contains nothing". A second pass that
// fails (the file gone or shortened meanwhile): the flag set with the text
// module's message (Legacy_Text_Error_Message). After a failure the list is
// empty; after a success io_formats_error and its message are as they were.
void Legacy_Read_File(std::string_view filename, FILE_LIST_TYPE& file_list);

// ---- Error reset and phases of CIF and MDX files -----------------------------

// io_formats_error false, io_formats_message 150 blanks.
void Clear_Format_Error();

// The lines of a list as an array of texts as long as its longest line (at
// least one character), each kept whole, for the item readers below.
vtlo::Fixed_String_Array File_List_Lines(const FILE_LIST_TYPE& file_list);

// First and last line (from 1) of each phase; element k - 1 is phase k.
using Phase_Line_Range = std::array<int32_t, 2>;

// The locators clear the error state, set n_phases to 0, blank every name and
// zero every range, then read the file (its name without trailing blanks);
// they never change it. Names are cut or padded to the element length the
// caller gave phase_names; both arrays grow to the number of phases found,
// elements the caller sized beyond it keep what each locator gives them.
// Failures set io_formats_error with the messages:
//   "No lines were read for " + name + " !!"  (missing or empty file)
//   " No Phase information was found in this MDX file. Please, check it! "
//   " Locating Phases failed in this MDX. Please, check it!"
//   "No extension was found in the name of the file!"
//   "Extension for this file not valid!"
//
// CIF: a phase opens on each line that begins with "data_" (lower case, in
// column 1) and holds no "data_global"; its name is the rest of the line
// without trailing blanks; it ends on the line before the next phase or on
// the last line. No phase is no failure.
void Locate_Phases_CIF(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                       std::vector<Phase_Line_Range>& phase_lines);
// MDX: the declared phase count ("!Nph" then a line of two or more numbers
// when a line not starting with "!" or a blank holds "NPATT "; else the third
// number of the first line after line 1 that starts with neither "!" nor a
// blank and has four or more numbers); then, after each line holding "Data
// for PHASE", the first line not starting with "!" is the title line of the
// next phase (its whole text, trimmed, the name). Every range starts as 1 to
// the number of lines; a phase ends on the line before the next title line.
// A count that disagrees with the headings found leaves n_phases at the
// declared count with only the phases found filled in (phase_lines may then
// hold fewer than n_phases elements).
void Locate_Phases_MDX(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                       std::vector<Phase_Line_Range>& phase_lines);
// By the three characters after the last "." of the base name (the text
// after the last "/" or "\"), in upper case: "CIF" or "MDX".
void Locate_Phases_File(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                        std::vector<Phase_Line_Range>& phase_lines);

// ---- Item readers: common rules ---------------------------------------------
// A range of lines is the array, the first and the last line to search; the
// search stops at the smaller of last and the array's size. A keyword or tag
// is found on the first line of the range that contains it in any letter
// case, blank lines and lines starting with "!" passed over; the text of an
// item is the rest of that line after the keyword's word, letter case kept.
// Numbers are read by the rules of GETNUM, every number of the line counted
// (a word that is not a number ends them).

// ---- Keyword readers of job files --------------------------------------------
// Each clears the error state on entry and works on copies of first and last.
// A failure sets io_formats_error and leaves the outputs as they were.

using Job_Cell_Parameters = std::array<float, 6>;  // a, b, c (angstrom), alpha, beta, gamma (degrees)

// The first word must begin with "CELL" (any case): else " Error reading the
// CELL keyword". line keeps what followed it; exactly six numbers there, else
// " Error reading the Cell Parameters".
void Get_Cell_From_Line(vtlo::Fixed_String& line, Job_Cell_Parameters& cell);
// Exactly six numbers after "cell", else " Bad Cell Parameters...".
void Job_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, Job_Cell_Parameters& cell);
// Six values with optional s.u. in brackets after "cell" (else " Bad Cell
// Parameters..."), built with Legacy_Set_Crystal_Cell in the frame CarType
// ("A" when absent), then scell and sang set from the s.u. A failure of the
// cell routine stays in the metrics module's error state.
void Job_Get_Cell_Record(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, LEGACY_CELL_TYPE& cell,
                         std::optional<std::string_view> CarType = std::nullopt);
// "wave": none 1.54056 twice and ratio 0; one: both lambdas; two: lambda1,
// lambda2, ratio 0.5; three or more: the first three. Never fails.
void Job_Get_Wavelength(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, float& lambda1,
                        float& lambda2, float& ratio);
// "rngsl": none 0 and 1; one: 0 and it; two or more: the first two. Never fails.
void Job_Get_Sintl_Range(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, float& stlmin,
                         float& stlmax);
// The text after "spgr" ("subg" when subgroup is true), else "spaceg", else
// "shub"; all blank: " Problems reading the Space Group symbol/number".
void Job_Get_Space_Group(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, vtlo::Fixed_String& spg,
                         bool subgroup = false);
// "trans" ("#" lines passed over too): twelve numbers (three rows, then the
// origin) or a setting text "a,b,c;0,0,0". Messages " Bad matrix/origin
// setting in string: " + text + " -> " + the text module's message, and
// " Bad matrix/origin setting...".
void Job_Get_Transformation(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last,
                            vtlo::Mat_View<float> trans, vtlo::Vec_View<float> orig);

// ---- ATOM lines into a point list ---------------------------------------------

// Each line of first..last (last cut to the array) whose first four
// characters are "ATOM" in any case is checked, the error state cleared
// first; a sound line appends its label (first 5 characters), coordinates and
// tag 0 to the list, whose arrays are allocated or grown as needed. The state
// afterwards tells of the last ATOM line only. Messages " Error reading the
// ATOM keyword", " Error reading the magnetic form factor of ATOM: " + label,
// "Error reading parameters of atom:" + label, "Error reading Coordinates of
// atom:" + label, "Error reading magnetic moment components of atom:" + label.
void Read_Atom_Points(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, POINT_LIST_TYPE& list);

// ---- CIF item readers -----------------------------------------------------------
// They never touch the error state; a missing or unreadable item keeps its
// default. first moves to the tag's line (readers of numbers: only when the
// numbers could be read). The quoted part of a text lies between its first
// and last apostrophe, else between its first and last double quote. Arrays
// grow to the items found; elements are cut to the caller's element length.

// Defaults 1, 1, 1, 90, 90, 90 and s.u. 0; exactly one value per tag.
void Cif_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, Job_Cell_Parameters& cell,
                  Job_Cell_Parameters* std = nullptr);
void Cif_Get_Chemical_Name(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                           vtlo::Fixed_String& name);
// Element kinds of "_chemical_formula_sum" between apostrophes.
void Cif_Get_Formula(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_elem,
                     vtlo::Fixed_String_Array& elem_type, std::vector<float>* n_elem_atm = nullptr);
void Cif_Get_Hall_Symbol(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                         vtlo::Fixed_String& hall);
// Default 0.71073 angstrom.
void Cif_Get_Wavelength(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& lambda);
// kPa read, GPa given; defaults 0 and 1.0E-5.
void Cif_Get_Pressure(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& p, float& dp);
// Defaults 298 and 1 K.
void Cif_Get_Temperature(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& t, float& dt);
// Quoted operator texts after "_symmetry_equiv_pos_as_xyz", else
// "_space_group_symop_operation_xyz"; a blank line ends the loop.
void Cif_Get_Symmetry_Operators(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                                int32_t& n_oper, vtlo::Fixed_String_Array& op_symb);
void Cif_Get_Title(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, vtlo::Fixed_String& title);
void Cif_Get_Z(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& z);

// ---- SHELX item readers -----------------------------------------------------------
// They never touch the error state. An instruction is found only on a line
// whose first word, in upper case, begins with the instruction's name; first
// moves to that line (for numbers only when they could be read).

// CELL with seven numbers (wavelength, cell), then ZERR with seven (Z, s.u.);
// everything 0 otherwise.
void Shelx_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, Job_Cell_Parameters& cell,
                    Job_Cell_Parameters* std = nullptr, float* wave = nullptr, int32_t* z = nullptr);
// The words of SFAC as symbols; the numbers of UNIT as contents (at least 15
// elements, zeros after the numbers).
void Shelx_Get_Content(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_elem,
                       vtlo::Fixed_String_Array& elem_type, std::vector<float>* n_elem_atm = nullptr);
// The numbers of FVAR (at least 15 elements, zeros after them); none: one
// free variable, every value 1.
void Shelx_Get_Free_Variables(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_fvar,
                              std::vector<float>& fvar);
// LATT with exactly one number: its integer part; else 1.
void Shelx_Get_Lattice(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& latt);
// The texts of the SYMM lines in order, up to one with nothing after SYMM;
// first ends on the line after the last one read.
void Shelx_Get_Symmetry(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_oper,
                        vtlo::Fixed_String_Array& op_symb);
void Shelx_Get_Title(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, vtlo::Fixed_String& title);

// ---------------------------------------------------------------------------
// Crystal structures from CIF files

// The atom-site loop of lines(first_line .. last_line) into atom_list (reset
// first): the header starts after the nearest "loop_" above the line holding
// "_atom_site_label"; label, type symbol, fract_x/y/z, occupancy (1 when
// absent), U_iso_or_equiv (or B_iso_or_equiv) columns; a row of fewer
// words than the named columns ends the loop, a missing word reads blank (0).
// Rows of the anisotropic loop ("_atom_site_aniso_label" and U_11 .. U_23)
// go to the first atom of that label not yet anisotropic. Occupancies are
// divided by the largest (when it is above 0) and the first atom with
// occupancy 1 is moved to the front. No x, y or z column: " Error reading
// atoms". first_line is a search cursor; the error state is not cleared.
void Read_CIF_Atom_Loops(const vtlo::Fixed_String_Array& lines, int32_t& first_line, int32_t last_line,
                         int32_t& atom_count, ATOM_LIST_TYPE& atom_list);
// The quoted value of "_symmetry_space_group_name_H-M", else of
// "_space_group_name_H-M_alt" (its next line when alone on its line), with
// the setting suffix in normal form ("R -3 :H" -> "R -3", "R -3 R" -> "R
// -3:R", "F d -3 m Z" and "F d -3 m :2" -> "F d -3 m:2", "P 21/c :2" -> "P
// 21/c", "P n n n :1" -> "P n n n:1"); blank for an unquoted value, "?" or
// "#". first_line is a search cursor.
void Find_CIF_Group_Symbol(const vtlo::Fixed_String_Array& lines, int32_t& first_line, int32_t last_line,
                           vtlo::Fixed_String& symbol);
// Data block `phase` (1 when absent; blocks open at "data_" lines in any
// case, counted from the first one that is not "data_global"; at most 249)
// into cell (frame car_type, "A" when absent), space_group (from the H-M
// symbol, else the Hall symbol, else the operators) and atom_list with
// multiplicities, occupancies scaled by mult / multip, B from U for
// isotropic atoms and betas for anisotropic ones. The error state is not
// cleared; messages " Phase number out of range: " + phase (below 1 or
// above 249), " => Too many phases in this file ", " => No Space Group/No
// Symmetry information in this file ", " Error reading atoms", and the
// message of the metrics or symmetry module when it refuses the cell or
// the group (the atoms are then not completed).
void Read_CIF_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                        SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                        std::optional<std::string_view> car_type = std::nullopt,
                        std::optional<int32_t> phase = std::nullopt);

// ---------------------------------------------------------------------------
// Crystal structures from SHELX instruction files

// The atom lines of lines(first_line .. last_line) into atom_list (reset
// first), each line cut to 80 characters and known by its word count: 5
// (label cut to 4, species, x, y, z), 6 (and occupancy), 7 or 8 (and U),
// 9 (and U11, U22, then U33 U23 U13 U12 on the next line). A line whose
// first word is an instruction (TITL, CELL, ZERR, LATT, SYMM, SFAC, UNIT,
// FVAR, L.S., WGHT, FMAP, PATT, TREF, HKLF, END, REM) is never an atom. The
// species number picks the SFAC name (blank symbol outside the names).
// Coordinates of 10 or more lose 10; occupancies decode 10 < v < 20 to
// v - 10 and 10m < |v| < 10m + 10 (m from 2 to fvar_count) to p fv(m), or
// p (1 - fv(m)) for negative v; a U of -w (0.5 <= w <= 5) rides on the
// nearest preceding atom that is not a hydrogen.
void Read_Shelx_Atom_Lines(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                           int32_t fvar_count, const std::vector<float>& free_variables,
                           const vtlo::Fixed_String_Array& species, const LEGACY_CELL_TYPE& cell,
                           ATOM_LIST_TYPE& atom_list);
// CELL and ZERR into cell (frame car_type, "A" when absent), LATT and the
// SYMM lines (with the inversion of a positive LATT and the centring
// translations of |LATT|) into space_group, SFAC and FVAR, then the atom
// lines from the last instruction found, completed with multiplicities, B
// and betas. The error state is not cleared; a cell or group that the
// metrics or symmetry module refuses (a file without CELL) ends the call
// with that module's message, the atoms not read.
void Read_Shelx_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                          SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                          std::optional<std::string_view> car_type = std::nullopt);

// ---------------------------------------------------------------------------
// Crystal phases of Meridex control files

// Phase `phase` (1 when absent) of a control file: the number of phases
// (after "!Nph" in a file with "NPATT ", else the third number of the first
// data line from line 2 with four numbers), the phase starts (the first
// line not starting with "!" after each "Data for PHASE"), then within the
// phase the cell (the data line after a line holding "alpha" and "gamma";
// frame car_type, the cell builder's default when absent), the group (the
// text before "<--Space"), the atom count (the first five characters of the
// data line after "!Nat") and the atom lines after the "!Atom ... Typ"
// header, each followed by a codes line; an eighth number 2 takes the betas
// from the line two below. A phase above those of the file reads the last
// line alone. The error state is not cleared; messages " Phase number out
// of range: " + phase, " No Phase information was found in this MDX file.
// Please, check it! ", " Locating Phases failed in this MDX. Please, check
// it!", " => Problems reading Cell Parameters on MDX file ", " => Problems
// reading Space group on MDX file ", " => Betas line missing for atom " +
// label + " on MDX file ", and the message of the metrics or symmetry
// module when it refuses the cell or the group.
void Read_MDX_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                    SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                    std::optional<std::string_view> car_type = std::nullopt,
                    std::optional<int32_t> phase = std::nullopt);

// ---------------------------------------------------------------------------
// Job information of job files

// A closed range of reals.
struct INTERVAL_TYPE {
    float low = 0;   // lower end
    float high = 0;  // upper end
};

// The job around the structures of a job file. The arrays are absent in the
// initial state (a default-made record); after Read_Job_Description the
// per-pattern arrays hold num_patterns entries, phase_name num_phases and
// command_line num_commands (absent when there are none).
struct JOB_INFO_TYPE {
    vtlo::Fixed_String title{120};                  // title of the job
    int32_t num_phases = 0;                         // entries of phase_name
    int32_t num_patterns = 0;                       // number of patterns
    int32_t num_commands = 0;                       // number of command lines
    Legacy_Alloc_Texts pattern_kind{16};            // kind code of each pattern ("XRAY_2THE", "NEUT_TOF " ...)
    Legacy_Alloc_Texts phase_name{128};             // name of each phase
    Legacy_Alloc_Texts command_line{128};           // the command lines
    Legacy_Alloc_Array<INTERVAL_TYPE> range_sinthl;     // sin(theta)/lambda (1/angstrom)
    Legacy_Alloc_Array<INTERVAL_TYPE> range_q;          // Q = 4 pi sin(theta)/lambda (1/angstrom)
    Legacy_Alloc_Array<INTERVAL_TYPE> range_d;          // d-spacing (angstrom)
    Legacy_Alloc_Array<INTERVAL_TYPE> range_two_theta;  // 2-theta (degrees), angle-dispersive kinds
    Legacy_Alloc_Array<INTERVAL_TYPE> range_energy;     // energy, kind "XRAY_ENER"
    Legacy_Alloc_Array<INTERVAL_TYPE> range_tof;        // time of flight, kind "NEUT_TOF "
    Legacy_Alloc_Array<INTERVAL_TYPE> wavelength;       // first wavelength in low, second in high
    Legacy_Alloc_Array<float> ratio;                    // ratio of the second wavelength, 0 without one
    Legacy_Alloc_Array<float> conv_const_1;             // first conversion constant (TOF, energy)
    Legacy_Alloc_Array<float> conv_const_2;             // second conversion constant (TOF; 0 for energy)
    float par_u = 0, par_v = 0, par_w = 0, par_x = 0, par_y = 0;  // the "UVWXY" values
    float step = 0;                                 // the "STEP" value
    float background = 0;                           // the "BACKGD" value
};

// Fills job_info (reset first) from lines(first_line .. last_line), taken
// within the array. Keyword lines, recognised after their leading blanks in
// upper case: "TITLE" (the title from column 7, kept in upper case),
// "PHASE_" and "CMDL" (a name or command from column 8, in its own case),
// "PATT_" (from column 8: a kind code of at most nine characters and five
// numbers, read through the free-format field reader), "UVWXY", "STEP" and
// "BACKGD " (values read as a list, defaults 0.02 -0.02 0.12 0.0015 0.0465,
// 0.05 and 20.0 when they do not read). Without "PATT_" lines one default
// X-ray pattern (1.5405 angstrom, 2-theta 0 to 120); without "PHASE_" lines
// one phase named by the title. Every range of a pattern is given in
// sin(theta)/lambda, Q and d (single precision, IEEE divisions: a d range
// from an s of 0 ends at infinity); a time-of-flight range gives d from
// TOF = a d + b d^2 (d = TOF / a when |b| is at most 1e-6). The field reader's line counter starts
// at first_line and grows by one per pattern line; a pattern line it rejects
// (its error code non-zero, " => Please check your input file at line: "
// with the counter in its message buffer) ends the patterns there, that
// pattern and the later ones blank, while the phase names and command lines
// are still filled. io_formats_error is not touched.
void Read_Job_Description(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                          JOB_INFO_TYPE& job_info);

// ---------------------------------------------------------------------------
// Structures as job-file lines

// The structure as the lines of a job file on an open unit: "TITLE " and the
// title (when given), two comment lines, "Cell " with the six values and
// their s.u. (16 columns each), the group number and "Spgr  " with the
// 20-character symbol, the atom block with the conversion comments (the cell
// is passed on), and with info_lines "!" and the info lines, each without
// its trailing blanks, up to and including the first whose first 14
// characters read "END_INFO_LINES" in upper case (a shorter line compared
// padded with blanks), or to the last element. use_sfacsymb counts by its
// presence. The records are only read. A unit that is not open, or a write
// that fails, sets io_formats_error with " Error writing on unit " and the
// number and ends the writing; the state is not cleared on entry.
void Write_VTL(int32_t unit, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms,
               std::optional<std::string_view> title = std::nullopt,
               const vtlo::Fixed_String_Array* info_lines = nullptr, std::optional<bool> use_sfacsymb = std::nullopt);

// The atom block: "!  No atoms ..." for an empty list; otherwise a heading
// and one "Atom" line per atom (label right-justified in one column more
// than the longest label, at least 5; chem_symb, or sfac_symb when
// use_sfacsymb is given; x, y, z, B and occupancy with their s.u. in 14
// columns each; moment and charge in F8.2; "# " and the info text), each
// anisotropic atom of kind "beta" or "u_ij" followed by its "Beta" or
// "U_ij" line and, with a cell, a comment line with the values converted to
// the other kind. Unit 6 when absent. Write failures as Write_VTL.
void Write_VTL_Atom_Block(const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit = std::nullopt,
                          const LEGACY_CELL_TYPE* cell = nullptr, std::optional<bool> use_sfacsymb = std::nullopt);

// ---- Molecular crystals as job-file lines ----
// On a caller's unit (6 when absent), write failures as Write_VTL. The free
// atoms are the atom block above with chem_symb and the crystal's cell;
// each molecule is an empty line, "MOLEX", the atom count (I3), the name and
// coord_kind, a comment line, centre and angles (6F11.5) with angle_kind and
// tls_kind, the codes m_centre and m_angles rounded to the nearest integer
// (6I10) with " ! Refinemencodes", the atom heading of coord_kind and one
// line per atom (label in its 20 columns, species, coordinates 3F12.5,
// conn_refs 3I4, B and occupancy 2F12.5); only atoms every per-atom array
// holds are written.

// The header lines of Write_VTL, then Write_VTL_Molecular_Block.
void Write_VTL(int32_t unit, const MOLECULAR_CRYSTAL_TYPE& molcrys,
               std::optional<std::string_view> title = std::nullopt);
// The free atoms (nothing when there are none), then the molecule blocks.
void Write_VTL_Molecular_Block(const MOLECULAR_CRYSTAL_TYPE& molcrys, std::optional<int32_t> unit = std::nullopt);
// The free atoms alone ("!  No atoms ..." when there are none).
void Write_VTL_Free_Atom_Block(const MOLECULAR_CRYSTAL_TYPE& molcrys, std::optional<int32_t> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Crystal structures of job files

// One ATOM line into atom (reset first; the error state cleared on entry):
// "ATOM" (any case), the label (first 5 characters), the species (first 5:
// a chemical symbol with an optional charge such as Fe3+ or O2-, or with a
// moment part a form-factor name beginning with M or J, such as MFE3), then
// x y z [B [occupancy [moment [charge]]]], each number with an optional s.u.
// in brackets; a moment part "Moment:" mx my mz after the numbers; a comment
// after the first "#" into info (80 characters). chem_symb and sfac_symb
// come from the species, a charge not given (or 0) from its sign and digit,
// a moment not given from the largest moment component. Messages:
// " Error reading the ATOM keyword", " Error reading the magnetic form
// factor of ATOM: " + label, "Error reading parameters of atom:" + label,
// "Error reading Coordinates of atom:" + label, "Error reading magnetic
// moment components of atom:" + label (the 20-character label). The text is
// kept whole; the atom is left as far as it was filled.
void Read_VTL_Atom_Line(std::string_view line, ATOM_TYPE& atom);

// The anisotropic line of the atom just read: u_type := key ("u_ij", "b_ij"
// or "beta") in any case; after the first word exactly six values 11 22 33
// 12 13 23 with their s.u. into u and u_std and th_type "aniso", else
// "  Error reading the anisotropic thermal parameters of atom:" + label with
// u, u_std and th_type as they were. Clears the error state on entry.
void Read_VTL_Aniso_Line(std::string_view line, ATOM_TYPE& atom, std::string_view key);

// The atoms of the lines first_line..last_line (within the array) that begin
// in column 1 with "ATOM" (any case), each with the "U_IJ", "B_IJ" or "BETA"
// line that may follow it (left-adjusted, any case; looked for also past
// last_line), the comment lines ("!" or "#" first after blanks) and blank
// lines between the two passed over. An atom whose line or anisotropic line
// fails is dropped; the error state is that of the last ATOM line handled.
// An anisotropic line whose line before it (comments and blank lines passed
// over) is no ATOM line ends the read: " Error reading an anisotropic line
// that follows no ATOM line: " + the line, the atoms before it kept. The atoms fill
// atom_list.atoms(1..num_atoms) in file order; the array the caller gave is
// grown when it is too small, elements after num_atoms left as they were.
void Read_VTL_Atoms(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                    ATOM_LIST_TYPE& atom_list);

// The "cell" line of the range as Job_Get_Cell_Record reads it; a cell that
// the metrics module refuses (Cell_Error) also sets io_formats_error, with
// the metrics module's message.
void Read_VTL_Cell(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                   LEGACY_CELL_TYPE& cell, std::optional<std::string_view> car_type = std::nullopt);

// One phase of a job file: lines 1..line_count (within the array). Phase p
// (1 when absent) runs from the p-th line whose text begins with "phase_"
// (after leading blanks, any case) to the next such line, both included, the
// last phase to the last line; without such lines phase 1 is the whole
// file, and a phase beyond those found is the last line alone. space_group,
// atom_list and job_info (when given) are reset; cell only when the "cell"
// line reads. Then: the job information of the range; the cell (frame
// car_type, "A" when absent); the group from the text after "spgr", "spaceg"
// or "shub", else from the "gen" lines (generators) or the "symm" lines (the
// whole list), their texts from columns 5 and 6 cut to 40 characters; the
// ATOM lines; and for each atom mult from the group, occ = mult / multip
// when below 1e-5, and anisotropic u_ij or b_ij values turned into betas
// (u_type "beta"). A failure ends the read with io_formats_error set:
// " Phase number out of range: " + p (p below 1, nothing read),
// " Bad Cell Parameters...", the metrics module's message for a refused
// cell, " Problems reading the Space Group symbol/number" (no symbol and no
// operator lines), the symmetry module's message for a refused group, or
// the message of the last ATOM line; the atoms are then not completed.
void Read_VTL_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                        SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                        std::optional<std::string_view> car_type = std::nullopt,
                        std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job_info = nullptr);

// The molecules of phase p (1 when absent; phases as Read_VTL_Structure
// cuts them) into mol_crystal. Every line of the range that is neither
// blank nor a "!" comment and holds "MOLE" anywhere (any case) counts as
// one molecule; none: nothing changes, not even the error state. Otherwise
// molecules is replaced by that many default molecules, and each is read in
// turn by Legacy_Read_Molecule from where the last one ended; the molecule
// module's error state is copied into io_formats_error and its message
// after each block, and a failed block ends the read with mol_count cut to
// the molecules before it. Molecules for which no block is left keep their
// default. An "XYZ_FRAME" line (after leading blanks, any case) that follows
// a block before the next line beginning with "MOLE" places that molecule
// by its nine numbers, the points P1, P2, P3 (fractional): centre P3,
// angles (degrees) of the frame with z from P3 towards P1 and y along z x
// (P2 - P3), the differences made Cartesian by the cell's Cr_Orth_cel
// (Legacy_Angles_From_Matrix); euler_matrix of angle_kind and the angles;
// euler_set and in_crystal set. A frame line whose numbers do not read, or
// whose points coincide or lie on one line, leaves the molecule as its block
// gave it. Lines are kept whole. A phase below 1: " Phase number out of
// range: " + p, nothing read. Only mol_count and molecules change.
void Read_VTL_Molecules_In_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count,
                                 MOLECULAR_CRYSTAL_TYPE& mol_crystal, std::optional<int32_t> phase = std::nullopt);
// The same for phase 1.
void Read_VTL_Molecules_First_Phase(const vtlo::Fixed_String_Array& lines, int32_t line_count,
                                    MOLECULAR_CRYSTAL_TYPE& mol_crystal);

// ---------------------------------------------------------------------------
// Structure files by kind

// Resets job_info (when given), space_group and atom_list, clears the error
// state, takes the lines of file_list when its count is not 0 (the lines it
// holds, when it holds fewer), else reads the file (trailing blanks of the
// name ignored; a missing or empty file: "The file " + name + " contains
// nothing") and gives file_list its lines. Every line reaches the reader
// whole. The first three characters of file_kind in lower case choose the
// reader: "cif" Read_CIF_Structure, "mdx" Read_MDX_Phase, "shx"
// Read_Shelx_Structure (no phase), anything else or none the job-file
// reader Read_VTL_Structure, the only one that fills job_info. The readers
// take the lines as one array of texts as long as the longest; lines that
// would need more than 1 Gi characters so (many lines beside one very long
// one) are refused with " The lines of the file cannot be held: " + their
// number + " lines, the longest of " + its length + " characters". cell is
// not reset; the caller tests io_formats_error.
void Read_Structure_File_Atom_List(std::string_view file_name, LEGACY_CELL_TYPE& cell, SPACE_GROUP_TYPE& space_group,
                                   ATOM_LIST_TYPE& atom_list, std::optional<std::string_view> file_kind = std::nullopt,
                                   std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job_info = nullptr,
                                   FILE_LIST_TYPE* file_list = nullptr,
                                   std::optional<std::string_view> car_type = std::nullopt);

// The same dispatch into a molecular crystal (reset first; lines read as
// above): the reader fills the crystal's cell and space group and a list of
// its own. For a job file, and only when its reader succeeded, the
// molecules of the phase follow (Read_VTL_Molecules_In_Phase with phase,
// Read_VTL_Molecules_First_Phase without). When everything succeeded the
// atoms become the free atoms and, with cell lengths all above 0, every
// molecule is marked in_crystal.
void Read_Structure_File_Mol_Crystal(std::string_view file_name, MOLECULAR_CRYSTAL_TYPE& mol_crystal,
                                     std::optional<std::string_view> file_kind = std::nullopt,
                                     std::optional<int32_t> phase = std::nullopt, JOB_INFO_TYPE* job_info = nullptr,
                                     FILE_LIST_TYPE* file_list = nullptr,
                                     std::optional<std::string_view> car_type = std::nullopt);


// ---------------------------------------------------------------------------
// Structures written to files by name: SHELX instruction files and CIF files
//
// These writers open the file themselves: the lines go to a new file in the
// same folder, on the unit the named file is connected to (that connection
// closed first) or on unit 61, and the new file is renamed over the name only
// when complete, so an existing file is replaced whole and no half-written
// file is left. A file that cannot be created or written sets
// io_formats_error with "Error writing the file: " + name; the state is not
// cleared on entry. The records are only read.

// TITL, CELL (wavelength F8.5, cell 3F9.4 and 3F7.3), ZERR (formula units
// I3, five blanks, the s.u. 3F8.4 and 3F7.3), LATT (P 1, I 2, R 3, F 4, A 5,
// B 6, C 7, any other letter 1; negative for an acentric group), one SYMM per
// operator 2 to numops (upper case, 55 characters), SFAC with the distinct
// chemical symbols of the atoms in order of first appearance, UNIT with the
// atoms of each species in the cell (occupancy times multip summed, at most
// two decimals), the keywords of run_code (0 "PATT ", 1 "TREF ", 2 "L.S. 10",
// "FVAR 1.0", "WGHT 0.2", "FMAP 2" and one line per atom: the first four
// characters of the label, the species' place in SFAC as I3, x, y, z and
// 10 + occupancy as 4F11.5, then U as F11.5: B / 8 pi^2, or U_eq of an
// anisotropic atom's values; other codes none), "HKLF 4" and "END ". A number
// that fills its field is written one column narrower after a blank, and one
// too wide in the most precise form that fits. A group whose inversion centre
// lies off the origin (centred 0) gets " ERROR: Origin not at -1 " after ZERR
// as the file's last line and sets io_formats_error with that text.
void Write_SHELX_File(std::string_view filename, int32_t run_code, std::string_view title, float wavelength,
                      int32_t formula_units, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                      const ATOM_LIST_TYPE& atoms);

// A CIF file of the structure. form_kind 0 the single-crystal submission
// form, 1 the powder form (any value below 2 the form, without the items of
// either kind when negative), 2 or more the structural CIF ("# 6. CRYSTAL
// DATA" only for 0 and 2). The form holds the publication sections with
// every item "?", the chemical data, the crystal data, the experimental and
// refinement sections, the atom sites, the geometry loops and the
// character-set test lines; the structural CIF the crystal data and the
// atom sites. Blank lines are one blank character, rules "#" and 77 "=".
// The data block is "data_" + block_name without its outer blanks, blanks
// inside it turned into "_" ("data_?" when blank). Crystal data: the H-M and Hall symbols, every one of the
// multip operator texts, the cell with its s.u. and the volume. Atom sites:
// label, type symbol (sfac_symb), x, y, z, U (B / 8 pi^2 for "isotr", U_eq of
// the cell and the U set for "aniso", "?" otherwise), the chemical occupancy
// relative to the first atom's (to the first two atoms' sum when they stand
// within 0.001 of each other; a zero divisor leaves a value unscaled), the
// displacement type ("Uiso", "Uani", ".") and sfac_symb again
// (_atom_site_label_component_0); then the U_ij loop of the anisotropic
// atoms (betas and B_ij converted to U).
void Write_CIF_Form(std::string_view filename, int32_t form_kind, std::string_view block_name,
                    const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms);


// ---------------------------------------------------------------------------
// A powder diffraction pattern as a CIF data block
//
// Appends the block to the file when it exists (reopened for appending on the
// unit that holds it, that unit closed first, or on a free unit), else makes
// the file on unit 61; the file stays open on that unit, flushed, after the
// call. The block is "data_profile", or "data_profile_2", "_3"... when the
// file already holds a block of that name (case ignored). It carries the
// creation date, a template of instrument and specimen items for the author,
// the probe (Pattern_Kind, "?" when blank, quoted when it is no plain CIF
// value), the wavelength Conversion(1) when Scattering_Variable is "2theta"
// as stored, the four rfactors (rp, rwp, rexp, chi2) when given, the
// placeholder descriptions, and a loop of the points whose Point_Status is
// nonzero: index, x by the lower-case Scattering_Variable ("2theta" X as
// F8.4 with the range items; "tof" the d-spacing X / Conversion(1), "?" when
// that is 0; "energy" X * 1000 as F11.3, the value text then one column
// later when it begins with "-"; none for any other), Y with its
// uncertainty in brackets (the root of Sigma while Sigma_Is_Variance, else
// Sigma; Y alone when that is negative or not finite), Ycalc and Background
// (F18.4); then the number of lines written (with none, the loop's header is
// left out, since a CIF loop holds at least one row). Points past the size of any of
// the arrays read are not written. No field is ever filled with asterisks or
// touches the field before it: a value too wide takes the most precise form
// that fits. A file that cannot be opened or written sets io_formats_error
// with "Error writing the file: " + name and is put back at its length
// before the call (removed when the call made it); the unit is then closed.
// The error state is not cleared on entry; the pattern is only read.
void Write_CIF_Powder_Pattern(std::string_view filename, const DIFFRACTION_PATTERN_TYPE& pattern,
                              std::optional<std::array<float, 4>> rfactors = std::nullopt);

}  // namespace vtlo_legacy

// Magnetic structures (moment constraints, magnetic groups).
#include "legacy/io_formats/vtlo_magnetic_formats.h"
