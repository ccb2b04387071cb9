// Magnetic structures written as magnetic CIF text on a caller's unit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_system_deps.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_testing.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Writes one magnetic structure as a CIF data block, section by section, through a single line
// writer that stops writing after the first failed record. Write_Magnetic_CIF fixes the section
// order and bounds the atom count, which the constraint and atom sections share. The section
// functions build rows from the group, cell and atom records, and the small text helpers above
// them turn blank or absent values into "?" so that loop rows keep their column count. The pointer
// here replaces the local clock in the banner when it is not null.
vtlo::Date_Time_Value (*mcif_clock)() = nullptr;

// White space between CIF values: the blank and the tab.
constexpr std::string_view Cif_Space = " \t";

// Accepts the same two characters as Cif_Space: Word trims with that set while Constraint_Row
// splits with this test, so the two have to change together.
bool Is_Space(char c) { return c == ' ' || c == '\t'; }

// A free text as one value of a loop row: "?" when blank, quoted where CIF
// would read it as something else; "?" and "." stay CIF's own values.
std::string Word(std::string_view text) {
    const std::string t(vtlo::Trim_Left(vtlo::Trim_Right(text, Cif_Space), Cif_Space));
    return t == "?" || t == "." ? t : io_formats_detail::Cif_Value(t);
}

// An operator text with its blanks removed ("?" when nothing is left).
std::string Op_Text(std::string_view text) {
    std::string t;
    for (char c : text)
        if (!Is_Space(c)) t += c;
    return t.empty() ? "?" : t;
}

// The value text of SetNum_Std, without its trailing blanks; "?" when it
// is blank (a negative uncertainty), so that no data name goes without value.
std::string Value_Text(float value, float sigma) {
    vtlo::Fixed_String t(80);
    SetNum_Std(value, sigma, t);
    if (t.Blank()) return "?";
    return std::string(t.Trimmed());
}

// Only lengthens: a text already wider than w comes back whole, so a long label or value pushes
// the columns after it to the right instead of being cut.
std::string Pad(std::string s, std::size_t w) {
    if (s.size() < w) s.resize(w, ' ');
    return s;
}

// Adds a field to a row: the text whole, padded to w columns, one blank
// before it when it would otherwise run into the field before it.
void Field(std::string& row, const std::string& text, std::size_t w) {
    // Without this blank, a value that fills its column would merge with the next one and the loop
    // row would be one value short. A text with its own leading blank, such as "   4", needs no
    // extra one, and an empty text adds none.
    if (!row.empty() && row.back() != ' ' && !text.empty() && text.front() != ' ') row += ' ';
    row += Pad(text, w);
}


std::string I4(int32_t v) { return vtlo::Fmt_I(v, 4); }

// Element i of a list, or a blank text / 0 past its end.
std::string Text_At(const Legacy_Alloc_Texts& a, int32_t i) {
    // Positions count from 1. The allocation test comes first, so a list that was never filled is
    // not indexed.
    return (a.Allocated() && i >= 1 && i <= a.Size()) ? std::string(a(i).Trimmed()) : std::string();
}
// The 0 for a missing entry also serves as "not known": Irrep_Lines prints "?" for small
// dimensions and mode numbers that are not positive.
int32_t Int_At(const Legacy_Alloc_Array<int32_t>& a, int32_t i) {
    return (a.Allocated() && i >= 1 && i <= a.Size()) ? a(i) : 0;
}
bool Any_Positive(const Legacy_Alloc_Array<int32_t>& a) {
    if (!a.Allocated()) return false;
    return std::any_of(a.Items().begin(), a.Items().end(), [](int32_t v) { return v > 0; });
}

// The time-reversal sign as I2, its leading blank made "+".
std::string Sign_Text(float time_inv) {
    // Tested before the rounding, because lround has no defined result for NaN or for values
    // beyond its range.
    if (!std::isfinite(time_inv) || std::fabs(time_inv) > 99.0f) return "**";
    const int32_t s = static_cast<int32_t>(std::lround(time_inv));
    std::string t = vtlo::Fmt_I(s, 2);
    // 1.0 gives " 1" and so "+1", while -1.0 already fills both columns as "-1" and is left alone.
    if (t[0] == ' ') t[0] = '+';
    return t;
}

// A constraint row with two values: written as it stands when it has two;
// a row of one word gets "?"; the words after the label of a longer row are
// joined by commas (blanks, commas and quotes between them dropped).
std::string Constraint_Row(const std::string& row) {
    // Splits the row as a CIF reader would, so that the word count tells whether it already holds
    // exactly a label and one value. "Fe1 mx,my,0" has two words and is kept; "Fe1 mx my 0" has
    // four and becomes "Fe1  mx,my,0".
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < row.size()) {
        while (i < row.size() && Is_Space(row[i])) ++i;
        // Trailing blanks end the scan here; otherwise an empty word would be added and spoil the
        // count.
        if (i >= row.size()) break;
        std::size_t j = i;
        if (row[i] == '\'' || row[i] == '"') {
            const char q = row[i];
            // As in CIF, a quote closes the word only when a blank or the end of the row follows,
            // so a quote inside the word is kept as part of it.
            j = i + 1;
            while (j < row.size() && !(row[j] == q && (j + 1 == row.size() || Is_Space(row[j + 1])))) ++j;
            // Steps past the closing quote. With no closing quote j is already at the end of the
            // row, and the min keeps it there.
            j = std::min(row.size(), j + 1);
        } else {
            while (j < row.size() && !Is_Space(row[j])) ++j;
        }
        words.push_back(row.substr(i, j - i));
        i = j;
    }
    if (words.size() == 2) return row;
    if (words.size() < 2) return row + "  ?";
    std::string rest, part;
    // The first word starts at the first non-blank character, so this search finds the label
    // itself and not a later repeat of it.
    const std::size_t after_label = row.find(words[0]) + words[0].size();
    for (char c : row.substr(after_label)) {
        if (Is_Space(c) || c == ',' || c == '\'' || c == '"') {
            // Empty parts are skipped, so a run of separators gives one comma: "mx , my" becomes
            // "mx,my".
            if (!part.empty()) rest += (rest.empty() ? "" : ",") + part;
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator after it and is added here.
    if (!part.empty()) rest += (rest.empty() ? "" : ",") + part;
    return words[0] + "  " + rest;
}

// Keeps the unit together with a failure flag that is not reset, so the section functions can
// write line after line without testing each result.
class Mcif_Lines {
public:
    explicit Mcif_Lines(int32_t unit) : unit_(unit) {}
    // False once a record could not be written (later records are dropped).
    bool Line(std::string_view text) {
        if (ok_) ok_ = io_formats_detail::Put_VTL_Line(unit_, text);
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    int32_t unit_;
    bool ok_ = true;
};

void Banner(Mcif_Lines& out) {
    const std::string rule = "#  " + std::string(38, '-');
    out.Line(rule);
    out.Line("#  Magnetic CIF file generated by Vantelo");
    out.Line(rule);
    out.Line("# Vantelo08 suite, older structure-file module");
    vtlo::Fixed_String date(180);
    Legacy_Write_Date_Time(mcif_clock ? mcif_clock() : vtlo::Local_Date_Time(), std::nullopt, &date);
    out.Line(date.Trimmed());
    out.Line(" ");
    // CIF data names must belong to a data block, so this header comes before the first of them;
    // the lines above it are comments or blank.
    out.Line("data_");
    // A semicolon in the first column opens a CIF text field and the next one closes it, so each
    // pair stands for an empty text. These lines must not be indented.
    for (const char* l : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                          "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                          "loop_", "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                          "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?",
                          "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details", ";", ";",
                          "_active_magnetic_irreps_details", ";", ";", " "})
        out.Line(l);
}

void Group_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g) {
    out.Line(g.standard_setting ? "_magnetic_space_group_standard_setting  'yes'"
                                : "_magnetic_space_group_standard_setting  'no'");
    out.Line("_parent_space_group.name_H-M  \"" + std::string(g.parent_symbol.Trimmed()) + "\"");
    out.Line("_parent_space_group.IT_number  " + vtlo::Fmt_I(g.parent_number, 3));
    out.Line("_magnetic_space_group.transform_from_parent_Pp_abc  '" + std::string(g.trn_from_parent.Trimmed()) + "'");
    out.Line("_magnetic_space_group.transform_to_standard_Pp_abc  '" + std::string(g.trn_to_standard.Trimmed()) + "'");
    out.Line("");
    // The four BNS and OG lines are left out when blank, so that no data name stands without a
    // value; the parent and transform lines above are written even when empty, since their quotes
    // still form a value.
    if (!g.bns_number.Blank()) out.Line("_space_group.magn_number_BNS  " + std::string(g.bns_number.Trimmed()));
    // Magnetic symbols can carry primes, and inside single quotes a prime followed by a blank
    // would end the value early; hence the double quotes.
    if (!g.bns_symbol.Blank()) out.Line("_space_group.magn_name_BNS  \"" + std::string(g.bns_symbol.Trimmed()) + "\"");
    if (!g.og_number.Blank()) out.Line("_space_group.magn_number_OG " + std::string(g.og_number.Trimmed()));
    if (!g.og_symbol.Blank()) out.Line("_space_group.magn_name_OG  \"" + std::string(g.og_symbol.Trimmed()) + "\"");
    out.Line("");
}

void Irrep_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g) {
    out.Line("loop_");
    // With no representations the loop still gets one row, with six "?" for its six names.
    if (g.num_irreps == 0) {
        for (const char* l : {"_irrep_id", "_irrep_dimension", "_small_irrep_dimension", "_irrep_direction_type",
                              "_irrep_action", "_irrep_modes_number", " ?  ?  ?  ?  ?  ?"})
            out.Line(l);
        out.Line("");
        return;
    }
    // The two optional columns are decided from the whole lists before the header is written. The
    // rows below test the same flags, so names and values stay equal in number.
    const bool small = Any_Positive(g.small_irrep_dim);
    const bool modes = Any_Positive(g.irrep_modes_number);
    out.Line("_irrep_id");
    out.Line("_irrep_dimension");
    if (small) out.Line("_small_irrep_dimension");
    out.Line("_irrep_direction_type");
    out.Line("_irrep_action");
    if (modes) out.Line("_irrep_modes_number");
    // never past the representations the lists hold
    const int32_t n = std::min({g.num_irreps, g.irrep_id.Size(), g.irrep_dim.Size()});
    for (int32_t i = 1; i <= n; ++i) {
        std::string dims = I4(Int_At(g.irrep_dim, i));
        if (small) {
            const int32_t s = Int_At(g.small_irrep_dim, i);
            // The unknown mark is four columns wide like I4, so dimension 2 with an unknown small
            // dimension gives "   2   ?".
            dims += s > 0 ? I4(s) : "   ?";
        }
        std::string row = Word(Text_At(g.irrep_id, i)) + "  " + std::string(vtlo::Trim_Right(dims)) + "   " +
                          Word(Text_At(g.irrep_direction, i)) + "  " + Word(Text_At(g.irrep_action, i));
        if (modes) {
            const int32_t m = Int_At(g.irrep_modes_number, i);
            Field(row, m > 0 ? I4(m) : "   ?", 4);
        }
        out.Line(vtlo::Trim_Right(row));
    }
    out.Line("");
}

// Each name carries its own trailing blank, which separates it from the value. The angles are
// entries 3 to 5 of names, hence the offset in the second loop.
void Cell_Lines(Mcif_Lines& out, const LEGACY_CELL_TYPE& c) {
    static const char* names[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                                   "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
    for (std::size_t k = 0; k < 3; ++k) out.Line(names[k] + Value_Text(c.cell[k], c.scell[k]));
    for (std::size_t k = 0; k < 3; ++k) out.Line(names[k + 3] + Value_Text(c.ang[k], c.sang[k]));
    out.Line("");
}

void Kvec_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g) {
    if (g.num_kvec <= 0) return;
    out.Line("loop_");
    out.Line("_magnetic_propagation_vector_seq_id");
    out.Line("_magnetic_propagation_vector_kxkykz");
    // Each column of kvec is one vector and its rows are the components; with fewer than three
    // rows the count becomes 0, so kvec(3, i) is not read out of range.
    const int32_t n = std::min(g.num_kvec, g.kvec.Rows() >= 3 ? g.kvec.Cols() : 0);
    for (int32_t i = 1; i <= n; ++i) {
        const float v[3] = {g.kvec(1, i), g.kvec(2, i), g.kvec(3, i)};
        vtlo::Fixed_String t(180);
        Legacy_Signed_Fraction_String(vtlo::Vec_View<const float>(v, 3), t);
        std::string s(t.Trimmed());
        // Drops the first and last characters of the text, so only what they enclose goes between
        // the quotes. The size test matters because size() - 2 would wrap round for a shorter
        // text.
        s = s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
        out.Line(Word(Text_At(g.kvec_label, i)) + "  '" + s + "'");
    }
}

void Constraint_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g, const ATOM_LIST_TYPE& atoms, int32_t n) {
    if (!g.moment_constraints) return;
    out.Line("");
    out.Line("loop_");
    out.Line("_magnetic_atom_site_moment_symmetry_constraints_label");
    out.Line("_atom_site_magnetic_moment_symmetry_constraints_mxmymz");
    for (int32_t i = 1; i <= n; ++i) {
        const std::string row(atoms.atoms(i).info.Trimmed());
        // The constraint text comes from the atom's info field. Texts under 8 characters are
        // passed over: "Fe1 mx,0" is just long enough, a lone "Fe1" is not.
        if (row.size() >= 8) out.Line(Constraint_Row(row));
    }
}

// A moment text with every component negated ("mx,-my,0" gives "-mx,my,0").
std::string Negated_Moment(const std::string& text) {
    std::string out, part;
    // Handles one component and empties part for the next. Called at each comma and once after the
    // loop, since no comma follows the last component.
    auto flush = [&] {
        std::string p;
        for (char c : part)
            if (!Is_Space(c)) p += c;
        // Zero has no sign to turn, and an empty component is written as "0" so that the number of
        // components is kept.
        if (p.empty() || p == "0") {
            out += p.empty() ? "0" : p;
        } else {
            // The leading sign is made explicit first, so that one swap of signs reaches every
            // term: "mx-my" becomes "+mx-my", then "-mx+my".
            std::string n = (p[0] == '+' || p[0] == '-') ? p : "+" + p;
            for (char& c : n) c = c == '+' ? '-' : c == '-' ? '+' : c;
            // A leading plus is dropped again, so "-my" ends as "my" and not "+my".
            if (n[0] == '+') n.erase(0, 1);
            out += n;
        }
        part.clear();
    };
    for (char c : text) {
        if (c == ',') {
            flush();
            out += ',';
        } else {
            part += c;
        }
    }
    flush();
    return out;
}

void Operator_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g) {
    out.Line("");
    out.Line("loop_");
    out.Line("_space_group_symop_magn_operation.id");
    out.Line("_space_group_symop_magn_operation.xyz");
    out.Line("_space_group_symop_magn_operation.mxmymz");
    // never past the operators the lists hold
    const int32_t n = std::min({g.multiplicity, g.symop_symbol.Size(), g.msymop_symbol.Size(), g.msym_op.Size()});
    // a grey group whose list holds no time-reversed operator (the
    // database's records list each operator once) is written whole: each
    // operator, then each again with the time reversal
    bool reversed = false;
    for (int32_t l = 1; l <= n; ++l) reversed = reversed || g.msym_op(l).phas < 0.0f;
    // Only type 2 groups with no negative phas are doubled: 4 listed operators give 8 rows, while
    // a list that already holds reversed operators is written as it stands.
    const bool add_reversed = g.magnetic_type == 2 && !reversed;
    // Captured by reference in row, so the numbering runs on through the second pass and the ids
    // stay unique.
    int32_t id = 0;
    auto row = [&](int32_t l, float time_inv, const std::string& moment) {
        char text[16];
        std::snprintf(text, sizeof text, "%3d", ++id);
        // The operator and its sign form one CIF value, which is why Op_Text must have removed the
        // blanks: "x, y, z" with sign 1 gives "  1 x,y,z,+1 mx,my,mz".
        out.Line(std::string(text) + " " + Op_Text(g.symop_symbol(l).View()) + "," + Sign_Text(time_inv) + " " + moment);
    };
    for (int32_t l = 1; l <= n; ++l) row(l, g.msym_op(l).phas, Op_Text(g.msymop_symbol(l).View()));
    // The second pass repeats the positions with sign and moment both reversed: "x,y,z,+1
    // mx,my,mz" is followed later by "x,y,z,-1 -mx,-my,-mz". A phas of 0 counts as not reversed
    // and gives -1.
    if (add_reversed)
        for (int32_t l = 1; l <= n; ++l)
            row(l, g.msym_op(l).phas == 0.0f ? -1.0f : -g.msym_op(l).phas,
                Negated_Moment(Op_Text(g.msymop_symbol(l).View())));
}

void Atom_Lines(Mcif_Lines& out, const MAGNETIC_SPACE_GROUP_TYPE& g, const ATOM_LIST_TYPE& atoms, int32_t n) {
    // Measured on the text that Word returns, quotes included, because that is what the rows hold.
    // A label of 7 characters widens the first column to 8 in both loops.
    std::size_t longest = 0;
    for (int32_t i = 1; i <= n; ++i) longest = std::max(longest, Word(atoms.atoms(i).label.View()).size());
    const std::size_t site_w = std::max<std::size_t>(6, longest + 1);
    const std::size_t moment_w = std::max<std::size_t>(8, longest + 1);

    out.Line("");
    for (const char* l : {"loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                          "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                          "_atom_site_occupancy", "_atom_site_symmetry_multiplicity", "_atom_site_Wyckoff_label"})
        out.Line(l);
    for (int32_t i = 1; i <= n && out.ok(); ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        // the chemical occupancy: the library's times the operators over mult
        const float f = a.mult > 0 ? static_cast<float>(g.multiplicity) / static_cast<float>(a.mult) : 1.0f;
        std::string row;
        Field(row, Word(a.label.View()), site_w);
        Field(row, "  " + Pad(Word(a.sfac_symb.View()), 4), 6);
        for (std::size_t k = 0; k < 3; ++k) Field(row, Value_Text(a.x[k], a.x_std[k]), 13);
        // The data name asks for U while the atom holds B, which is 8 pi squared times U. A biso
        // of 0.79 is written as about 0.010, and its uncertainty is scaled alike.
        Field(row, Value_Text(a.biso / 78.95683f, a.biso_std / 78.95683f), 11);
        // With 8 operators and mult 4, f is 2, so a stored occ of 0.5 is written as 1. The
        // uncertainty takes the same factor to stay consistent with the value.
        Field(row, Value_Text(a.occ * f, a.occ_std * f), 11);
        Field(row, I4(a.mult), 4);
        Field(row, " " + Word(a.wyck.View()), 0);
        out.Line(vtlo::Trim_Right(row));
    }

    out.Line("");
    for (const char* l : {"loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                          "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z"})
        out.Line(l);
    for (int32_t i = 1; i <= n && out.ok(); ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        // Atoms with a moment below 0.01 are left out of this loop only; they still have their row
        // in the site loop above. The test uses the stored moment, not the components written
        // below.
        if (a.moment < 0.01f) continue;
        std::string row;
        Field(row, Word(a.label.View()), moment_w);
        for (std::size_t k = 0; k < 3; ++k) Field(row, Value_Text(a.m_xyz[k], a.m_xyz_std[k]), 12);
        out.Line(vtlo::Trim_Right(row));
    }
}

}  // namespace

namespace io_formats_testing {
// The clock stays in force for later writes until it is set again; passing null returns the banner
// to the local time.
void Set_Magnetic_CIF_Clock(vtlo::Date_Time_Value (*clock)()) { mcif_clock = clock; }
}  // namespace io_formats_testing

// The cell argument may be null and is only a fallback: magnetic_cell is written when the group
// says its cell was given, otherwise *cell, and with neither the file has no cell section.
void Write_Magnetic_CIF(int32_t unit, const LEGACY_CELL_TYPE& magnetic_cell, const MAGNETIC_SPACE_GROUP_TYPE& group,
                        const ATOM_LIST_TYPE& atoms, const LEGACY_CELL_TYPE* cell) {
    // One writer serves all sections, so a failed record in an early section also silences the
    // later ones.
    Mcif_Lines out(unit);
    // never past the atoms the list holds
    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    Banner(out);
    Group_Lines(out, group);
    Irrep_Lines(out, group);
    if (group.cell_given) Cell_Lines(out, magnetic_cell);
    else if (cell) Cell_Lines(out, *cell);
    Kvec_Lines(out, group);
    Constraint_Lines(out, group, atoms, n);
    Operator_Lines(out, group);
    Atom_Lines(out, group, atoms, n);
    out.Line("");
}

}  // namespace vtlo_legacy
