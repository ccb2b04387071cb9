// Crystal structures written as the structure lines of a job file.
#include <algorithm>
#include <string>
#include <string_view>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace io_formats_detail {

// Makes one word of a text so that it stays a single field on an atom line. Trailing blanks go,
// inner ones become underscores, and a blank text becomes "?", so "Fe 1#" is written as "Fe_1_".
// The "#" has to go because it opens the info text at the end of that line.
std::string Job_Word(std::string_view text) {
    std::string t(vtlo::Trim_Right(text));
    if (t.empty()) return "?";
    for (char& c : t)
        if (c == ' ' || c == '\t' || c == '#') c = '_';
    // Replacing the colon, the seventh character of the match, breaks the match, so searching
    // again from the same place moves on and the loop ends.
    for (std::size_t at = t.find("Moment:"); at != std::string::npos; at = t.find("Moment:", at)) t[at + 6] = '_';
    return t;
}

// Records a failed write in the module's error state and returns false, so that callers can stop
// at the first refused line without setting a message themselves.
bool Put_VTL_Line(int32_t unit, std::string_view line) {
    if (vtlo::Write_Line(unit, line).ok()) return true;
    io_formats_error = true;
    io_formats_message = " Error writing on unit " + std::to_string(unit);
    return false;
}

}  // namespace io_formats_detail

namespace {

using io_formats_detail::Distinct_Operators;
using io_formats_detail::Job_Word;
using io_formats_detail::Put_VTL_Line;

bool Put(int32_t unit, std::string_view line) { return Put_VTL_Line(unit, line); }

// The value with its s.u. as SetNum_Std writes it into 30 characters.
// A negative s.u. (which SetNum_Std refuses with a blank text, leaving the
// line a number short) is dropped.
std::string Number_Text(float value, float sigma) {
    // The text can be wider than its field: Six_Fields cuts it to 14 characters, the cell line to
    // 16, and the a14 fields of the atom line to 14.
    vtlo::Fixed_String t(30);
    SetNum_Std(value, sigma < 0.0f ? 0.0f : sigma, t);
    return t.Str();
}

// The six values of an anisotropic line, each text in 14 columns.
std::string Six_Fields(const Legacy_Aniso6& v, const Legacy_Aniso6& s) {
    std::string out;
    for (std::size_t k = 0; k < 6; ++k) out += Number_Text(v[k], s[k]).substr(0, 14);
    return out;
}

// Writes the tensor in its own convention and, when a cell is given, the converted one behind a
// "!" as a comment line. An atom that is not "aniso" needs no line and counts as success, so false
// means that a write failed.
bool Aniso_Lines(int32_t unit, const ATOM_TYPE& a, const LEGACY_CELL_TYPE* cell) {
    if (!(a.th_type.View() == "aniso")) return true;
    if (a.u_type.View() == "beta") {
        if (!Put(unit, "Beta   " + Six_Fields(a.u, a.u_std))) return false;
        // The conversion needs the cell, so without one only the stored tensor is written. The
        // s.u. go through the same conversion as the values.
        if (cell)
            return Put(unit, "!U_ij  " + Six_Fields(Legacy_Convert_Betas_U(a.u, *cell), Legacy_Convert_Betas_U(a.u_std, *cell)));
    } else if (a.u_type.View() == "u_ij") {
        if (!Put(unit, "U_ij  " + Six_Fields(a.u, a.u_std))) return false;
        if (cell)
            return Put(unit, "!Beta  " + Six_Fields(Legacy_Convert_U_Betas(a.u, *cell), Legacy_Convert_U_Betas(a.u_std, *cell)));
    }
    return true;
}

}  // namespace

namespace io_formats_detail {

bool Write_VTL_Atoms(const ATOM_LIST_TYPE& atoms, int32_t u, const LEGACY_CELL_TYPE* cell, bool use_sfacsymb) {
    // never past the atoms the list holds
    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    if (n <= 0) return Put(u, "!  No atoms ...");
    std::size_t longest = 0;
    // The width is measured on the word that is written, not on the stored label, since Job_Word
    // drops trailing blanks and turns a blank label into "?".
    for (int32_t i = 1; i <= n; ++i) longest = std::max(longest, Job_Word(atoms.atoms(i).label.View()).size());
    // One column more than the longest label, and at least five. A longest label of six characters
    // gives w = 7 and m = 6, hence "tr3" in the heading and "a7" in the atom lines. The minimum of
    // five keeps m - 3 at 1 or more, so the skip in the heading is never zero or negative.
    const int32_t w = std::max<int32_t>(static_cast<int32_t>(longest) + 1, 5);
    const int32_t m = w - 1;
    const std::string heading_format = "(a,tr" + std::to_string(m - 3) + ",a)";
    // The five a14 fields take x, y, z, Biso and Occ as ready texts with their s.u.; the two f8.2
    // fields take the moment and the charge.
    const std::string atom_format = "(a,a" + std::to_string(w) + ",tr2,a,tr3,5a14,2f8.2,tr3,a)";
    if (!Put(u, vtlo::Fmt(heading_format, "!     ",
                          "Atom  Type     x/a           y/b           z/c           Biso          Occ           "
                          "Spin    Charge    Info")))
        return false;
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        // the species as written when it is one word, else its placeholder
        const std::string raw = use_sfacsymb ? a.sfac_symb.Str() : a.chem_symb.Str();
        std::string type = Job_Word(raw);
        // The comparison ignores the padding of the stored text. An unchanged symbol is written
        // with its padding, and a changed one is padded to the same width, so the columns after it
        // stay in line: a blank symbol four wide becomes "?" and three blanks.
        if (type == vtlo::Trim_Right(raw)) type = raw;
        else type.resize(std::max(type.size(), raw.size()), ' ');
        const std::string line =
            vtlo::Fmt(atom_format, "Atom   ", Job_Word(a.label.View()), type, Number_Text(a.x[0], a.x_std[0]),
                      Number_Text(a.x[1], a.x_std[1]), Number_Text(a.x[2], a.x_std[2]), Number_Text(a.biso, a.biso_std),
                      Number_Text(a.occ, a.occ_std), a.moment, a.charge, "# " + a.info.Str());
        // The tensor lines follow their own atom line directly, because they carry no label that
        // would tie them to it.
        if (!Put(u, line) || !Aniso_Lines(u, a, cell)) return false;
    }
    return true;
}

bool Write_VTL_Header(int32_t unit, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                      std::optional<std::string_view> title) {
    if (title && !Put(unit, "TITLE " + std::string(vtlo::Trim_Right(*title)))) return false;
    if (!Put(unit, "!  Automatically generated VTL file (Write_VTL)")) return false;
    if (!Put(unit, "!         a               b               c            alpha           beta            gamma"))
        return false;
    std::string cell_line = "Cell ";
    for (std::size_t k = 0; k < 3; ++k) cell_line += Number_Text(cell.cell[k], cell.scell[k]).substr(0, 16);
    for (std::size_t k = 0; k < 3; ++k) cell_line += Number_Text(cell.ang[k], cell.sang[k]).substr(0, 16);
    if (!Put(unit, cell_line)) return false;
    if (!Put(unit, vtlo::Fmt("(a,i3)", "!     Space Group # ", spg.numspg))) return false;
    // A symbol found by Table_Symbol describes the group completely, so the operator lines below
    // are written only when there is none.
    if (!Table_Symbol(spg).empty()) return Put(unit, "Spgr  " + spg.spg_symb.Str());
    // a group outside the tables: its operators, the group they generate
    if (!Put(unit, "!     Space group given by its operators")) return false;
    // These lines are what Group_From_Operators collects when the structure is read back: it takes
    // the text after "gen" and lets the group be generated from it.
    for (const int32_t i : Distinct_Operators(spg))
        if (!Put(unit, "Gen  " + std::string(vtlo::Trim_Left(io_formats_detail::Written_Op_Text(spg, i))))) return false;
    return true;
}

}  // namespace io_formats_detail

using io_formats_detail::Write_VTL_Atoms;
using io_formats_detail::Write_VTL_Header;

void Write_VTL_Atom_Block(const ATOM_LIST_TYPE& atoms, std::optional<int32_t> unit, const LEGACY_CELL_TYPE* cell,
                          std::optional<bool> use_sfacsymb) {
    (void)Write_VTL_Atoms(atoms, unit.value_or(6), cell, use_sfacsymb.has_value());
}

void Write_VTL(int32_t unit, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms,
               std::optional<std::string_view> title, const vtlo::Fixed_String_Array* info_lines,
               std::optional<bool> use_sfacsymb) {
    if (!Write_VTL_Header(unit, cell, spg, title)) return;
    // The cell is always passed here, so each anisotropic atom in beta or u_ij form also gets its
    // converted comment line.
    if (!Write_VTL_Atoms(atoms, unit, &cell, use_sfacsymb.has_value())) return;
    if (!info_lines) return;
    if (!Put(unit, "!")) return;
    for (std::size_t i = 1; i <= info_lines->Size(); ++i) {
        const vtlo::Fixed_String& l = (*info_lines)(i);
        // The line is written before it is tested, so the closing END_INFO_LINES line is part of
        // the output and whatever follows it in the array is not.
        if (!Put(unit, l.Trimmed())) return;
        // END_INFO_LINES has 14 characters. Only that many are compared, in any case, so text
        // after the keyword does not matter; a shorter line is padded to 14, and a leading blank
        // prevents the match.
        std::string head = Legacy_Upper_Case(l.View().substr(0, std::min<std::size_t>(14, l.Length())));
        head.resize(14, ' ');
        if (head == "END_INFO_LINES") break;
    }
}

}  // namespace vtlo_legacy
