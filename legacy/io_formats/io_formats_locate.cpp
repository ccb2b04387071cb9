// Error reset of the older structure-file module and the phases of CIF and
// MDX files.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/symmetry_tables/vtlo_space_group_tables.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace io_formats_detail {

// Supplies the helpers that structure-file readers share, and finds where each phase of a CIF or
// MDX file begins and ends. The helpers cover the error record, line loading, number words,
// displacement conversions and symmetry-operator comparison. Phase location starts from the file
// extension, resets the outputs, reads the whole file and records a name and a 1-based, inclusive
// line range per phase. Failures are left in one shared flag and message, which a later clear or
// failure overwrites, so callers must look at it straight after a call.
void Set_Format_Error(std::string_view text) {
    io_formats_error = true;
    io_formats_message = text;
}

// Lines already held by the caller's list are copied into work and the file is not opened.
// Otherwise the file is read and the result is also stored in file_list, which spares a later call
// the reading. A work that already counts lines on entry also prevents the reading.
bool Obtain_Lines(std::string_view file_name, FILE_LIST_TYPE* file_list, FILE_LIST_TYPE& work) {
    if (file_list && file_list->line_count != 0) {
        const auto held = static_cast<int32_t>(std::min<std::size_t>(file_list->lines.size(), INT32_MAX));
        // The stated count is limited to the lines really held: a count of 50 over 40 lines copies
        // 40. A negative count becomes 0, which leads to the file being read below.
        const int32_t n = std::clamp<int32_t>(file_list->line_count, 0, held);
        work.line_count = n;
        work.lines.assign(file_list->lines.begin(), file_list->lines.begin() + n);
    }
    if (work.line_count == 0) {
        Legacy_Read_File(file_name, work);
        // Nothing here clears the flag beforehand, so callers should arrive with it clear.
        if (io_formats_error) return false;
        if (file_list) *file_list = work;
    }
    return true;
}

bool Array_Holds_Lines(const FILE_LIST_TYPE& work) {
    // Starting at 1 keeps the division below defined when there are no lines or just empty ones.
    std::size_t longest = 1;
    for (const std::string& l : work.lines) longest = std::max(longest, l.size());
    constexpr std::size_t bound = std::size_t{1} << 30;
    // A fixed-length array pads each line to the longest, so its size is lines times longest.
    // Dividing the bound avoids overflow in that product: with a longest line of 1024 characters,
    // up to 1,048,576 lines pass.
    if (work.lines.size() <= bound / longest) return true;
    Set_Format_Error(" The lines of the file cannot be held: " + std::to_string(work.lines.size()) +
                     " lines, the longest of " + std::to_string(longest) + " characters");
    return false;
}

void Word_Value(std::string_view word, float& v, float& s) {
    Std_Numbers num(word.size());
    Legacy_Get_Num_Std(word, num.values, num.sigmas, num.count);
    // A word without a number gives 0 for both value and s.u., with no error set, so a missing
    // item cannot be told from a written zero.
    v = num.count >= 1 ? num.values[0] : 0.0f;
    s = num.count >= 1 ? num.sigmas[0] : 0.0f;
}

bool One_Number(std::string_view text, float& v, int32_t* integer) {
    Numbers num(text.size());
    GETNUM(text, num.values, num.integers, num.count);
    // Both outputs are written before the count is judged, so a caller must check the result
    // before using them.
    v = num.values[0];
    if (integer) *integer = num.integers[0];
    return num.count == 1;
}

void Isotropic_From_Word(ATOM_TYPE& a, char kind, std::string_view word) {
    float v = 0.0f, s = 0.0f;
    if (kind == 'U') {
        Word_Value(word, v, s);
        a.u_equiv = v;
        // B = 8*pi^2*U, and the s.u. scales by the same factor: U = 0.01 gives B of about 0.79.
        // The 'B' branch divides by that factor instead, so u_equiv and biso agree whichever one
        // was read.
        a.biso = Eight_Pi2 * v;
        a.biso_std = Eight_Pi2 * s;
    } else if (kind == 'B') {
        Word_Value(word, v, s);
        a.u_equiv = v / Eight_Pi2;
        a.biso = v;
        a.biso_std = s;
    } else {
        // Any other kind means that no isotropic value was given; zeros replace whatever the atom
        // held.
        a.u_equiv = a.biso = a.biso_std = 0.0f;
    }
    a.u_type = "u_ij";
}

bool Cell_Refused() {
    if (!Cell_Error) return false;
    // Copies the cell module's message into the format error, so that readers' callers have one
    // place to look.
    Set_Format_Error(Cell_Error_Message.Trimmed());
    return true;
}

std::string Lower_Adjusted(std::string_view line) {
    return Legacy_Lower_Case(vtlo::Trim_Left(line));
}

std::string Kind_Code(std::optional<std::string_view> file_kind) {
    std::string code(file_kind.value_or("").substr(0, 3));
    // The code has exactly three characters, padded with blanks: "CIF" becomes "cif", a two-letter
    // kind ends in a blank, and no kind gives three blanks. Comparisons must allow for the
    // padding.
    code.resize(3, ' ');
    return Legacy_Lower_Case(code);
}

// Brings the six anisotropic terms and their s.u. to U form according to the atom's u_type, both
// through the same conversion. An unknown type returns false and leaves u and s untouched.
bool Atom_U_Set(const ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell, Legacy_Aniso6& u, Legacy_Aniso6& s) {
    const std::string_view kind = a.u_type.View();
    if (kind == "beta") {
        u = Legacy_Convert_Betas_U(a.u, cell);
        s = Legacy_Convert_Betas_U(a.u_std, cell);
    } else if (kind == "u_ij") {
        u = a.u;
        s = a.u_std;
    } else if (kind == "b_ij") {
        u = Legacy_Convert_B_U(a.u);
        s = Legacy_Convert_B_U(a.u_std);
    } else {
        return false;
    }
    return true;
}

std::string Table_Symbol(const SPACE_GROUP_TYPE& g) {
    const std::string s(vtlo::Trim_Both(g.spg_symb.View()));
    // An empty result means that no table symbol can be given: the number is outside 1 to 230, or
    // the symbol is blank or "unknown".
    if (g.numspg < 1 || g.numspg > 230 || s.empty() || Legacy_Lower_Case(s) == "unknown") return std::string();
    // A symbol that already carries its setting must not get a second suffix.
    if (s.find(':') != std::string::npos) return s;
    const std::string_view info = vtlo::Trim_Both(g.info.View());
    if (info.empty()) return s;
    // The first character of info names the origin choice (1 or 2) or the hexagonal or
    // rhombohedral axes. A symbol "R -3 c" with info starting with H becomes "R -3 c:H"; other
    // characters add nothing.
    switch (info[0]) {
        case '1':
        case '2':
        case 'H':
        case 'R':
            return s + ":" + info[0];
        default:
            return s;
    }
}

bool Names_Table_Setting(std::string_view symbol) {
    // as the builder reads it: tabs as blanks, the blanks at both ends
    // removed, upper case; a number or a table symbol compared whole. A text
    // longer than the builder reads is left to it to refuse.
    std::string text = Legacy_Upper_Case(symbol);
    for (char& c : text)
        if (c == '\t') c = ' ';
    const std::string_view t = vtlo::Trim_Both(text);
    if (t.size() > 20) return true;
    int32_t number = 0;
    // The part before a colon is tested, so both "227" and "227:2" count as numbers; without a
    // colon the whole text is tested.
    if (Legacy_Whole_Integer(t.substr(0, t.find(':')), number)) return true;
    Legacy_Set_Spg_Settings_Table();
    for (int k = 1; k <= Num_Spg_Settings; ++k) {
        if (vtlo::Trim_Both(Spg_Settings(k).hm.View()) == t) return true;
        // The searched text is in upper case, so the Hall symbols are raised to match; the hm
        // symbols are compared as stored.
        if (vtlo::Trim_Both(Legacy_Upper_Case(Spg_Settings(k).hall.View())) == t) return true;
    }
    // written without blanks ("P21/c", "Fd-3m:2"), or with a suffix that
    // names no setting of the symbol (the builder says so)
    return Legacy_HM_Setting_Entry(t) != 0;
}

std::vector<int32_t> Distinct_Operators(const SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symb_op.Allocated() ? std::clamp(g.multip, 0, g.symb_op.Size()) : 0;
    // Duplicates are judged on the matrices. Without a matrix for each text, every index is
    // returned and none is dropped.
    const bool known = g.symop.Allocated() && g.symop.Size() >= n;
    std::vector<int32_t> out;
    for (int32_t i = 1; i <= n; ++i) {
        bool seen = false;
        for (std::size_t k = 0; k < out.size() && known && !seen; ++k) {
            const SYM_OPER_TYPE& p = g.symop(i);
            const SYM_OPER_TYPE& q = g.symop(out[k]);
            seen = p.rot == q.rot;
            for (std::size_t c = 0; c < 3 && seen; ++c) {
                const double d = static_cast<double>(p.tr[c]) - static_cast<double>(q.tr[c]);
                // Translations are equal when they differ by a whole number of cells within 0.001,
                // so 0 matches 1 and -0.25 matches 0.75.
                seen = std::fabs(d - std::round(d)) < 1.0e-3;
            }
        }
        // The earliest of a set of equal operators is kept, and the result holds 1-based positions
        // in the group's own order.
        if (!seen) out.push_back(i);
    }
    return out;
}

std::string Written_Op_Text(const SPACE_GROUP_TYPE& g, int32_t i) {
    const std::string text(vtlo::Trim_Right(g.symb_op(i).View()));
    if (!g.symop.Allocated() || i > g.symop.Size()) return text;
    const SYM_OPER_TYPE& op = g.symop(i);
    bool in_cell = true;
    // The range is half open: a translation of exactly 1 counts as outside and must be reduced,
    // while 0 stays.
    for (float t : op.tr) in_cell = in_cell && t >= 0.0f && t < 1.0f;
    if (in_cell) return text;
    vtlo::Fixed_String reduced(std::max<std::size_t>(g.symb_op(i).Length(), 50));
    // The stored text would still show the shift outside the cell, so a new one is written from
    // the rotation and the reduced translation.
    Legacy_Op_String(op.rot, Legacy_Reduce_Mod_Lattice(op.tr), reduced);
    return std::string(reduced.Trimmed());
}

// Compares the operators as sets modulo lattice translations: neither their order nor repeated
// entries matter.
bool Same_Operators(const SPACE_GROUP_TYPE& a, const SPACE_GROUP_TYPE& b) {
    const int32_t na = a.symop.Allocated() ? std::clamp(a.multip, 0, a.symop.Size()) : 0;
    const int32_t nb = b.symop.Allocated() ? std::clamp(b.multip, 0, b.symop.Size()) : 0;
    auto same = [](const SYM_OPER_TYPE& p, const SYM_OPER_TYPE& q) {
        if (!(p.rot == q.rot)) return false;
        for (std::size_t k = 0; k < 3; ++k) {
            const double d = static_cast<double>(p.tr[k]) - static_cast<double>(q.tr[k]);
            // Written as a negated "less than" so that a translation which is not a number counts
            // as different instead of equal.
            if (!(std::fabs(d - std::round(d)) < 1.0e-3)) return false;
        }
        return true;
    };
    // every operator of each among the other's
    auto within = [&](const SPACE_GROUP_TYPE& x, int32_t nx, const SPACE_GROUP_TYPE& y, int32_t ny) {
        for (int32_t i = 1; i <= nx; ++i) {
            bool found = false;
            for (int32_t j = 1; j <= ny && !found; ++j) found = same(x.symop(i), y.symop(j));
            if (!found) return false;
        }
        return true;
    };
    // Both directions are needed: a subgroup passes the first search, but the larger group's extra
    // operators fail the second.
    return (na > 0) == (nb > 0) && within(a, na, b, nb) && within(b, nb, a, na);
}

namespace {

// Whether the group's operators are closed under products modulo lattice
// translations.
bool Closed_Under_Products(const SPACE_GROUP_TYPE& g) {
    // With no operators the loops below do not run and the answer is true, so callers have to
    // check separately that there is something to test.
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    auto same = [](const Legacy_Rot& r, const Legacy_Tr& t, const SYM_OPER_TYPE& q) {
        if (!(r == q.rot)) return false;
        for (std::size_t k = 0; k < 3; ++k) {
            const double d = static_cast<double>(t[k]) - static_cast<double>(q.tr[k]);
            if (!(std::fabs(d - std::round(d)) < 1.0e-3)) return false;
        }
        return true;
    };
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j) {
            const SYM_OPER_TYPE& a = g.symop(i);
            const SYM_OPER_TYPE& b = g.symop(j);
            Legacy_Rot r{};
            Legacy_Tr t{};
            for (int u = 1; u <= 3; ++u) {
                // Combines a after b: the rotation is Ra*Rb and the translation ta + Ra*tb. For
                // the screw axis -x,y+1/2,-z applied twice, the rotation is the identity and the y
                // shift is 1/2 + 1/2 = 1, which matches the identity modulo the lattice.
                double v = a.tr[static_cast<std::size_t>(u - 1)];
                for (int w = 1; w <= 3; ++w) {
                    int32_t e = 0;
                    for (int k = 1; k <= 3; ++k) e += a.rot(u, k) * b.rot(k, w);
                    r(u, w) = e;
                    v += a.rot(u, w) * static_cast<double>(b.tr[static_cast<std::size_t>(w - 1)]);
                }
                t[static_cast<std::size_t>(u - 1)] = static_cast<float>(v);
            }
            bool found = false;
            // One product found nowhere in the list is enough to refuse it. The search is cubic in
            // the number of operators.
            for (int32_t k = 1; k <= n && !found; ++k) found = same(r, t, g.symop(k));
            if (!found) return false;
        }
    }
    return true;
}

}  // namespace

bool Whole_Group(const SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    bool identity = false;
    for (int32_t i = 1; i <= n && !identity; ++i) {
        const SYM_OPER_TYPE& op = g.symop(i);
        bool unit = true;
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) unit = unit && op.rot(r, c) == (r == c ? 1 : 0);
        // An identity shifted by whole cells, such as x+1,y,z, still counts as the identity.
        for (float t : op.tr) unit = unit && std::fabs(static_cast<double>(t) - std::round(t)) < 1.0e-3;
        identity = unit;
    }
    // A finite set of invertible operators that is closed under products also holds their
    // inverses, so identity and closure are enough. Checking the identity first also turns away an
    // empty list, which closure alone would accept.
    return identity && Closed_Under_Products(g);
}

// Builds the group in the requested mode first and, if that is refused, tries again with a tidied
// list of the same operators. The outcome is read from the symmetry error: clear after either
// success, and set to the first refusal when both fail.
void Group_From_Texts(const vtlo::Fixed_String_Array& ops, int32_t n, SPACE_GROUP_TYPE& g, std::string_view mode) {
    Legacy_Clear_Symmetry_Error();
    Legacy_Set_SpaceGroup(" ", g, &ops, n, mode);
    if (!legacy_symm_error && g.multip >= 1) return;
    // Saved now because the attempts below clear and may overwrite the message.
    const std::string refusal(legacy_symm_error_mess.Trimmed());
    // the operators once each, the identity first
    SPACE_GROUP_TYPE listed;
    Legacy_Clear_Symmetry_Error();
    Legacy_Set_SpaceGroup(" ", listed, &ops, n, "fix");
    if (!legacy_symm_error && listed.symop.Allocated() && listed.symb_op.Allocated()) {
        // Matrices and texts are indexed together below, so the loop stops at the shortest of the
        // three counts.
        const int32_t m = std::min({listed.multip, listed.symop.Size(), listed.symb_op.Size()});
        std::vector<int32_t> keep;
        auto same = [](const SYM_OPER_TYPE& p, const SYM_OPER_TYPE& q) {
            if (!(p.rot == q.rot)) return false;
            for (std::size_t k = 0; k < 3; ++k) {
                const double d = static_cast<double>(p.tr[k]) - static_cast<double>(q.tr[k]);
                if (!(std::fabs(d - std::round(d)) < 1.0e-3)) return false;
            }
            return true;
        };
        SYM_OPER_TYPE identity;
        for (int r = 1; r <= 3; ++r) identity.rot(r, r) = 1;
        for (int32_t i = 1; i <= m; ++i) {
            // The identity is left out wherever it stands, because it is written as the first text
            // further down; keeping it here would list it twice.
            if (same(listed.symop(i), identity)) continue;
            bool seen = false;
            for (int32_t j : keep) seen = seen || same(listed.symop(i), listed.symop(j));
            if (!seen) keep.push_back(i);
        }
        vtlo::Fixed_String_Array whole_texts(keep.size() + 1, ops.Element_Length() > 0 ? ops.Element_Length() : 1);
        whole_texts(1) = "x,y,z";
        // The texts are 1-based and the first slot holds the identity, so kept operator 0 goes to
        // slot 2. Given x,y,z and -x,-y,-z twice, the list becomes two texts.
        for (std::size_t k = 0; k < keep.size(); ++k) whole_texts(k + 2) = listed.symb_op(keep[k]).Trimmed();
        SPACE_GROUP_TYPE whole;
        Legacy_Clear_Symmetry_Error();
        Legacy_Set_SpaceGroup(" ", whole, &whole_texts, static_cast<int32_t>(whole_texts.Size()), "fix");
        // The tidied list must be closed under products before it replaces g, so an incomplete
        // operator list is still refused.
        if (!legacy_symm_error && whole.multip >= 1 && Closed_Under_Products(whole)) {
            g = std::move(whole);
            return;
        }
    }
    // Reports why the caller's own list was refused, not what went wrong with the tidied one.
    Legacy_Set_Symmetry_Error(refusal);
}

std::vector<std::string> Text_Words(std::string_view text) {
    vtlo::Fixed_String_Array room = Legacy_Word_Room(text);
    int32_t count = 0;
    Legacy_Get_Words(text, room, count);
    std::vector<std::string> out;
    // Copies no more words than the room holds, even if the count is larger.
    for (int32_t k = 1; k <= count && static_cast<std::size_t>(k) <= room.Size(); ++k)
        out.emplace_back(room(static_cast<std::size_t>(k)).Trimmed());
    return out;
}

std::string Quoted_Part(std::string_view text, bool& found) {
    // Single quotes are tried over the whole text before double ones, so a pair of apostrophes
    // inside a double-quoted text is taken first.
    for (const char q : {'\'', '"'}) {
        const std::size_t a = text.find(q);
        const std::size_t b = text.rfind(q);
        // The outermost pair is used, so a quote mark inside the text survives. A lone mark has
        // equal first and last positions and does not count, while an adjacent pair gives an empty
        // text with found true.
        if (a != std::string_view::npos && b != a) {
            found = true;
            return std::string(text.substr(a + 1, b - a - 1));
        }
    }
    found = false;
    return {};
}

}  // namespace io_formats_detail

using io_formats_detail::Set_Format_Error;

void Clear_Format_Error() {
    io_formats_error = false;
    io_formats_message.Clear();
}

vtlo::Fixed_String_Array File_List_Lines(const FILE_LIST_TYPE& file_list) {
    // The element length is that of the longest line, so no line is cut, and at least 1 when there
    // is nothing to measure.
    std::size_t len = 1;
    for (const std::string& l : file_list.lines) len = std::max(len, l.size());
    vtlo::Fixed_String_Array a(file_list.lines.size(), len);
    for (std::size_t i = 0; i < file_list.lines.size(); ++i) a(i + 1) = file_list.lines[i];
    return a;
}

namespace {

void Common_Start(int32_t& n_phases, vtlo::Fixed_String_Array& phase_names, std::vector<Phase_Line_Range>& phase_lines) {
    Clear_Format_Error();
    n_phases = 0;
    // Entries are blanked but the arrays keep their size. After a call they can be longer than
    // n_phases, so use the count, not the size.
    for (auto& n : phase_names) n.Clear();
    for (auto& r : phase_lines) r = {0, 0};
}

// The file's lines, whole; false (with the message) when there are none.
bool Read_Lines(std::string_view filename, std::vector<std::string>& lines) {
    const std::string name(vtlo::Trim_Right(filename));
    int32_t n = 0;
    Legacy_Read_File_Lines(name, n);
    // The first call supplies the line count that this one needs; it is skipped when the file gave
    // no lines.
    if (n > 0) Legacy_Read_File_Lines_Checked(name, n, lines);
    if (n <= 0 || lines.empty()) {
        Set_Format_Error("No lines were read for " + name + " !!");
        return false;
    }
    return true;
}

// Phase k's name and range slot, the arrays grown as needed.
Phase_Line_Range& Slot(int32_t k, vtlo::Fixed_String_Array& phase_names, std::vector<Phase_Line_Range>& phase_lines,
                       Phase_Line_Range fill) {
    const std::size_t n = static_cast<std::size_t>(k);
    // The arrays grow but do not shrink, so slots supplied by the caller are reused. The returned
    // reference lasts until the next growth of phase_lines, so use it before asking for another
    // slot.
    if (phase_names.Size() < n) phase_names.Resize(n);
    if (phase_lines.size() < n) phase_lines.resize(n, fill);
    return phase_lines[n - 1];
}

}  // namespace

void Locate_Phases_CIF(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                       std::vector<Phase_Line_Range>& phase_lines) {
    Common_Start(n_phases, phase_names, phase_lines);
    std::vector<std::string> lines;
    if (!Read_Lines(filename, lines)) return;
    const int32_t nl = static_cast<int32_t>(lines.size());
    for (int32_t i = 1; i <= nl; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i - 1)];
        // A block header must start in the first column in lower case. A data_global block is not
        // a phase, and when it follows one its lines stay in that phase's range.
        if (l.compare(0, 5, "data_") != 0 || l.find("data_global") != std::string::npos) continue;
        ++n_phases;
        Phase_Line_Range& r = Slot(n_phases, phase_names, phase_lines, {0, 0});
        r[0] = i;
        phase_names(static_cast<std::size_t>(n_phases)) = vtlo::Trim_Right(std::string_view(l).substr(5));
        if (n_phases > 1) phase_lines[static_cast<std::size_t>(n_phases - 2)][1] = i - 1;
    }
    if (n_phases > 0) phase_lines[static_cast<std::size_t>(n_phases - 1)][1] = nl;
}

void Locate_Phases_MDX(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                       std::vector<Phase_Line_Range>& phase_lines) {
    Common_Start(n_phases, phase_names, phase_lines);
    std::vector<std::string> lines;
    if (!Read_Lines(filename, lines)) return;
    const int32_t nl = static_cast<int32_t>(lines.size());
    // Slots the caller already had get the whole file as their range, the same fill that new slots
    // receive, so the last phase needs no closing step.
    for (auto& r : phase_lines) r = {1, nl};
    auto line = [&](int32_t i) -> const std::string& { return lines[static_cast<std::size_t>(i - 1)]; };
    auto starts_data = [](const std::string& l) { return !l.empty() && l[0] != '!' && l[0] != ' '; };

    // The layout decides where the phase count stands, so it has to be known before the count is
    // looked for.
    bool keyword_layout = false;
    for (const std::string& l : lines) {
        // a line shorter than its fixed width is blank-padded there
        if (starts_data(l) && (l + ' ').find("NPATT ") != std::string::npos) {
            keyword_layout = true;
            break;
        }
    }
    int32_t count = 0;
    bool found = false;
    if (keyword_layout) {
        // Stops one line short of the end because the numbers are read from the line after the
        // "!Nph" header.
        for (int32_t i = 1; i < nl && !found; ++i) {
            if (line(i).compare(0, 4, "!Nph") != 0) continue;
            io_formats_detail::Numbers num(line(i + 1).size());
            GETNUM(line(i + 1), num.values, num.integers, num.count);
            // The first integer is the phase count, accepted when at least two numbers are
            // present; otherwise the search goes on to the next header.
            if (num.count >= 2) {
                count = num.integers[0];
                found = true;
            }
        }
    } else {
        // The first line is passed over, even if it holds numbers.
        for (int32_t i = 2; i <= nl && !found; ++i) {
            if (!starts_data(line(i))) continue;
            io_formats_detail::Numbers num(line(i).size());
            GETNUM(line(i), num.values, num.integers, num.count);
            if (num.count >= 4) {
                // The third number of the first data line with four or more is the count: "0 7 2
                // 5" gives 2 phases.
                count = num.integers[2];
                found = true;
            }
        }
    }
    n_phases = count;
    // A count of zero is treated like a missing one, so success implies at least one phase.
    if (!found || count == 0) {
        n_phases = 0;
        Set_Format_Error(" No Phase information was found in this MDX file. Please, check it! ");
        return;
    }
    int32_t k = 0;
    // The loop alternates between two states: looking for a "Data for PHASE" line, then taking the
    // next line that does not start with '!' as the phase name.
    bool seeking = true;
    for (int32_t i = 1; i <= nl; ++i) {
        const std::string& l = line(i);
        if (seeking) {
            if (l.find("Data for PHASE") != std::string::npos) seeking = false;
            continue;
        }
        if (!l.empty() && l[0] == '!') continue;
        ++k;
        // The range starts at the name line, not at the marker above it.
        Slot(k, phase_names, phase_lines, {1, nl})[0] = i;
        phase_names(static_cast<std::size_t>(k)) = vtlo::Trim_Right(l);
        // Stops once the announced number is reached; further markers in the file are ignored.
        if (k == count) break;
        seeking = true;
    }
    // Fewer names than announced is an error. n_phases still holds the announced count here and
    // the ranges are not yet closed, so the error must be tested before using them.
    if (k != n_phases) {
        Set_Format_Error(" Locating Phases failed in this MDX. Please, check it!");
        return;
    }
    for (int32_t j = 1; j < n_phases; ++j)
        phase_lines[static_cast<std::size_t>(j - 1)][1] = phase_lines[static_cast<std::size_t>(j)][0] - 1;
}

void Locate_Phases_File(std::string_view filename, int32_t& n_phases, vtlo::Fixed_String_Array& phase_names,
                        std::vector<Phase_Line_Range>& phase_lines) {
    Common_Start(n_phases, phase_names, phase_lines);
    const std::string_view name = vtlo::Trim_Right(filename);
    // The path is removed before looking for a dot, so a dot in a folder name, as in "run.1/data",
    // is not taken for an extension. Both slash styles are accepted.
    const std::size_t sep = name.find_last_of("/\\");
    const std::string_view base = sep == std::string_view::npos ? name : name.substr(sep + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) {
        Set_Format_Error("No extension was found in the name of the file!");
        return;
    }
    // Raised to upper case so that "cif" and "CIF" select the same reader.
    const std::string ext = Legacy_Upper_Case(vtlo::Fixed_Text(base.substr(dot + 1), 3));
    if (ext == "CIF") {
        Locate_Phases_CIF(filename, n_phases, phase_names, phase_lines);
    } else if (ext == "MDX") {
        Locate_Phases_MDX(filename, n_phases, phase_names, phase_lines);
    } else {
        Set_Format_Error("Extension for this file not valid!");
    }
}

}  // namespace vtlo_legacy
