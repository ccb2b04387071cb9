// Crystal structures from CIF files: the atom-site and anisotropic loops of
// a data block, the Hermann-Mauguin symbol with its setting suffix, and the
// reader of one data block into a cell, a space group and an atom list.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Cell_Refused;
using io_formats_detail::Eight_Pi2;
using io_formats_detail::Isotropic_From_Word;
using io_formats_detail::Key_Found;
using io_formats_detail::Quoted_Part;
using io_formats_detail::Range_End;
using io_formats_detail::Set_Format_Error;
using io_formats_detail::Word_Value;

constexpr int32_t Max_Blocks = 250;    // entries of the data-block table

std::string Left(const vtlo::Fixed_String_Array& lines, int32_t i) {
    return vtlo::Adjust_Left(lines(static_cast<std::size_t>(i)).View());
}

bool Starts(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The values of a row as CIF reads them (bare or quoted words), 1-based; a
// value beyond those read is blank. A text column's "?" or "." is no text.
struct Row {
    std::vector<io_formats_detail::Cif_Word> words;
    int32_t count = 0;
    explicit Row(std::string_view line) : words(io_formats_detail::Cif_Line_Words(line)) {
        count = static_cast<int32_t>(std::min<std::size_t>(words.size(), INT32_MAX));
    }
    std::string Word(int32_t pos) const {
        return pos >= 1 && pos <= count ? words[static_cast<std::size_t>(pos - 1)].text : std::string();
    }
    std::string Text(int32_t pos) const {
        if (pos < 1 || pos > count) return std::string();
        const io_formats_detail::Cif_Word& w = words[static_cast<std::size_t>(pos - 1)];
        return io_formats_detail::Cif_Null(w) ? std::string() : w.text;
    }
};

// The chemical symbol of a label or type word.
std::string Species(const std::string& word) {
    if (word.empty()) return std::string();
    const std::string first = Legacy_Upper_Case(word.substr(0, 1));
    if (word.size() < 2) return first;
    if (std::string_view("1234567890+-").find(word[1]) != std::string_view::npos) return first;
    return first + Legacy_Lower_Case(word.substr(1, 1));
}

// Header positions: for each named column its position among the loop's
// header lines (0 when absent); first_row the line after the header.
// A name that appears again keeps its first position, so that
// "_atom_site_label_component_0" does not replace the label column.
template <std::size_t N>
void Read_Header(const vtlo::Fixed_String_Array& lines, int32_t start, int32_t last,
                 const std::array<std::string_view, N>& names, std::string_view other_a, std::string_view other_b,
                 std::array<int32_t, N>& pos, int32_t& first_row) {
    pos.fill(0);
    int32_t position = 0;
    int32_t i = start;
    for (; i <= last; ++i) {
        const std::string l = Left(lines, i);
        bool matched = false;
        for (std::size_t k = 0; k < N; ++k) {
            if (Starts(l, names[k])) {
                ++position;
                if (pos[k] == 0) pos[k] = position;
                matched = true;
                break;
            }
        }
        if (!matched && ((!other_a.empty() && Starts(l, other_a)) || (!other_b.empty() && Starts(l, other_b)))) {
            ++position;
            matched = true;
        }
        if (!matched) break;
    }
    first_row = i;
}

enum Site_Col { C_Label, C_Type, C_X, C_Y, C_Z, C_Occ, C_U, C_B };
constexpr std::array<std::string_view, 8> Site_Names = {
    "_atom_site_label",  "_atom_site_type_symbol", "_atom_site_fract_x",        "_atom_site_fract_y",
    "_atom_site_fract_z", "_atom_site_occupancy",  "_atom_site_U_iso_or_equiv", "_atom_site_B_iso_or_equiv"};
enum Aniso_Col { A_Label, A_Type, A_U11, A_U22, A_U33, A_U12, A_U13, A_U23 };
constexpr std::array<std::string_view, 8> Aniso_Names = {
    "_atom_site_aniso_label", "_atom_site_aniso_type_symbol", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
    "_atom_site_aniso_U_33",  "_atom_site_aniso_U_12",        "_atom_site_aniso_U_13", "_atom_site_aniso_U_23"};

// The setting suffix of a Hermann-Mauguin symbol in its normal form.
// Origin choice 2 of a symbol: the bare symbol gives it, with or without its
// blanks ('F d -3 m', 'Fd-3m'); the suffix ":2" where the symbol has two
// origins says so in the found symbol too.
std::string Origin_2(const std::string& bare) {
    const std::string s(vtlo::Trim_Right(bare));
    return Legacy_HM_Setting_Entry(s + ":2") > 0 ? s + ":2" : s;
}

std::string Normal_Suffix(const std::string& symbol) {
    const std::string s(vtlo::Trim_Right(symbol));
    const auto t = static_cast<int64_t>(s.size());
    if (t == 0) return s;
    auto cut = [&](int64_t n) {
        return n <= 0 ? std::string() : std::string(vtlo::Trim_Right(std::string_view(s).substr(0, static_cast<std::size_t>(n))));
    };
    const char c = Legacy_Upper_Case(s.substr(static_cast<std::size_t>(t - 1)))[0];
    const char p = t >= 2 ? Legacy_Upper_Case(s.substr(static_cast<std::size_t>(t - 2), 1))[0] : '\0';
    switch (c) {
        case '1':
            if (p == 'Z' || p == 'S') return cut(t - 2) + ":1";
            if (const std::size_t w = s.find(":1"); w != std::string::npos) return cut(static_cast<int64_t>(w)) + ":1";
            return s;
        case 'S':
        case 'Z':
            if (p == 'H') return cut(t - 2);
            if (p == 'R') return cut(t - 2) + ":R";
            return Origin_2(s.substr(0, static_cast<std::size_t>(t - 1)));
        case 'R':
            if (p == 'H') return cut(t - 2);
            return cut(t - 2) + ":R";
        case 'H':
            if (p == ':') return cut(t - 2);
            return cut(t - 1);
        case '2':
            if (p == ':') return Origin_2(cut(t - 2));
            return s;
        default:
            return s;
    }
}

// A CIF value: "?" and "#" are none; otherwise its quoted part, or none.
std::string Quoted_Value(const std::string& value) {
    const std::string v(vtlo::Trim_Right(value));
    if (v == "?" || v == "#") return std::string();
    bool found = false;
    std::string part = Quoted_Part(v, found);
    return found ? part : std::string();
}

}  // namespace

void Read_CIF_Atom_Loops(const vtlo::Fixed_String_Array& lines, int32_t& first_line, int32_t last_line,
                         int32_t& atom_count, ATOM_LIST_TYPE& atom_list) {
    Legacy_Allocate_Atom_List(0, atom_list);
    atom_count = 0;
    const int32_t entry = first_line;
    const int32_t last = Range_End(lines, last_line);
    std::vector<ATOM_TYPE> work;

    // atom-site loop: its header starts after the nearest "loop_" above the label
    vtlo::Fixed_String text(std::max<std::size_t>(lines.Element_Length(), 1));
    Legacy_Read_Key_Str(lines, first_line, last, "_atom_site_label", text);
    int32_t start = std::max(first_line, 1);
    // the search looks upwards from the label's line, never past the array
    // (an empty array, or a cursor beyond its end when no label was found)
    for (int32_t i = std::min<int32_t>(start, static_cast<int32_t>(lines.Size())); i >= std::max(entry, 1); --i) {
        if (vtlo::Trim_Right(Left(lines, i)) == "loop_") {
            start = i + 1;
            break;
        }
    }
    std::array<int32_t, 8> col{};
    int32_t row = 0;
    Read_Header(lines, start, last, Site_Names, "_atom_site_", "_oxford_atom_site_", col, row);
    if (col[C_X] == 0 || col[C_Y] == 0 || col[C_Z] == 0) {
        Set_Format_Error(" Error reading atoms");
        return;
    }
    const auto n = static_cast<int32_t>(std::count_if(col.begin(), col.end(), [](int32_t p) { return p > 0; }));
    for (; row <= last; ++row) {
        const std::string l = Left(lines, row);
        if (!l.empty() && (l[0] == '#' || l[0] == '?')) continue;
        if (vtlo::Is_Blank(l) || l[0] == '_' || Starts(l, "loop_")) break;
        const Row words(l);
        if (words.count < n) break;
        ATOM_TYPE& a = work.emplace_back();
        const std::string label = words.Text(col[C_Label]);
        a.label = label;
        if (col[C_Type] > 0) {
            const std::string type = words.Text(col[C_Type]);
            a.sfac_symb = type;
            a.chem_symb = Species(type);
        } else {
            a.chem_symb = Species(label);
            a.sfac_symb = a.chem_symb.Trimmed();
        }
        for (int k = 0; k < 3; ++k) Word_Value(words.Word(col[C_X + k]), a.x[static_cast<std::size_t>(k)], a.x_std[static_cast<std::size_t>(k)]);
        if (col[C_Occ] > 0) {
            Word_Value(words.Word(col[C_Occ]), a.occ, a.occ_std);
        } else {
            a.occ = 1.0f;
            a.occ_std = 0.0f;
        }
        if (col[C_U] > 0) Isotropic_From_Word(a, 'U', words.Word(col[C_U]));
        else if (col[C_B] > 0) Isotropic_From_Word(a, 'B', words.Word(col[C_B]));
        else Isotropic_From_Word(a, 0, "");
    }
    atom_count = static_cast<int32_t>(work.size());

    // anisotropic loop: its header starts on the line of "_atom_site_aniso_"
    first_line = entry;
    Legacy_Read_Key_Str(lines, first_line, last, "_atom_site_aniso_", text);
    std::array<int32_t, 8> acol{};
    Read_Header(lines, std::max(first_line, 1), last, Aniso_Names, "_atom_site_aniso", "", acol, row);
    const bool all = acol[A_Label] > 0 && std::all_of(acol.begin() + A_U11, acol.end(), [](int32_t p) { return p > 0; });
    if (all) {
        const int32_t m = acol[A_Type] > 0 ? 8 : 7;
        // the atoms of each label not yet anisotropic, in their order: a row
        // takes the first of its label (one look-up a row, not a search of
        // every atom)
        std::unordered_map<std::string, std::deque<std::size_t>> waiting;
        for (std::size_t i = 0; i < work.size(); ++i)
            if (work[i].th_type.Trimmed() != "aniso") waiting[std::string(work[i].label.Trimmed())].push_back(i);
        for (; row <= last; ++row) {
            const std::string l = Left(lines, row);
            if (!l.empty() && (l[0] == '#' || l[0] == '?')) continue;
            if (vtlo::Is_Blank(l)) break;
            const Row words(l);
            if (words.count < m) break;
            const std::string label = words.Text(acol[A_Label]);
            const auto found = waiting.find(std::string(vtlo::Trim_Right(label)));
            if (found == waiting.end() || found->second.empty()) continue;
            ATOM_TYPE* const it = &work[found->second.front()];
            found->second.pop_front();
            for (int k = 0; k < 6; ++k)
                Word_Value(words.Word(acol[static_cast<std::size_t>(A_U11 + k)]), it->u[static_cast<std::size_t>(k)],
                       it->u_std[static_cast<std::size_t>(k)]);
            it->th_type = "aniso";
            it->biso = 0.0f;
            it->biso_std = 0.0f;
        }
    }

    // the file's occupancies and atom order are kept
    if (atom_count > 0) {
        Legacy_Allocate_Atom_List(atom_count, atom_list);
        atom_list.num_atoms = atom_count;
        for (int32_t i = 1; i <= atom_count; ++i) atom_list.atoms(i) = work[static_cast<std::size_t>(i - 1)];
    }
}

void Find_CIF_Group_Symbol(const vtlo::Fixed_String_Array& lines, int32_t& first_line, int32_t last_line,
                           vtlo::Fixed_String& symbol) {
    symbol.Clear();
    const int32_t start = first_line;
    vtlo::Fixed_String text(std::max<std::size_t>(lines.Element_Length(), 1));
    Legacy_Read_Key_StrVal(lines, first_line, last_line, "_symmetry_space_group_name_H-M", text);
    std::string value(text.Trimmed());
    if (vtlo::Is_Blank(value)) {
        first_line = start;
        symbol.Clear();
        const int32_t before = first_line;
        Legacy_Read_Key_StrVal(lines, first_line, last_line, "_space_group_name_H-M_alt", text);
        value = std::string(text.Trimmed());
        const bool found = Key_Found(lines, before, first_line, last_line, "_space_group_name_H-M_alt");
        if (found && vtlo::Is_Blank(value) && first_line + 1 <= static_cast<int32_t>(lines.Size()))
            value = std::string(vtlo::Trim_Right(Left(lines, first_line + 1)));
    }
    symbol = Normal_Suffix(Quoted_Value(value));
}

void Read_CIF_Structure(const vtlo::Fixed_String_Array& lines, int32_t line_count, LEGACY_CELL_TYPE& cell,
                        SPACE_GROUP_TYPE& space_group, ATOM_LIST_TYPE& atom_list,
                        std::optional<std::string_view> car_type, std::optional<int32_t> phase) {
    Legacy_Allocate_Atom_List(0, atom_list);
    Legacy_Reset_SpaceGroup(space_group);
    const int32_t nl = std::clamp<int32_t>(line_count, 0, static_cast<int32_t>(lines.Size()));
    const int32_t p = phase.value_or(1);
    if (p < 1 || p >= Max_Blocks) {
        Set_Format_Error(" Phase number out of range: " + std::to_string(p));
        return;
    }

    // data blocks: the first one that is not "data_global", then every "data_" line
    std::array<int32_t, Max_Blocks + 1> block{};  // entries 1 .. 250
    block.fill(nl);
    block[1] = 1;
    int32_t begin = 0;
    for (int32_t i = 1; i <= nl; ++i) {
        const std::string l = Legacy_Lower_Case(Left(lines, i));
        if (Starts(l, "data_") && !Starts(l, "data_global")) {
            begin = i;
            break;
        }
    }
    if (begin > 0) {
        int32_t k = 0;
        for (int32_t i = begin; i <= nl; ++i) {
            if (!Starts(Legacy_Lower_Case(Left(lines, i)), "data_")) continue;
            ++k;
            if (k >= Max_Blocks) {
                Set_Format_Error(" => Too many phases in this file ");
                return;
            }
            block[static_cast<std::size_t>(k)] = i;
        }
    }
    const int32_t b_first = block[static_cast<std::size_t>(p)];
    const int32_t b_last = block[static_cast<std::size_t>(p + 1)];

    Job_Cell_Parameters values{}, su{};
    int32_t f = b_first;
    Cif_Get_Cell(lines, f, b_last, values, &su);
    if (io_formats_error) return;
    Legacy_Set_Crystal_Cell({values[0], values[1], values[2]}, {values[3], values[4], values[5]}, cell,
                            car_type.value_or("A"), Legacy_Cell_Vec3{su[0], su[1], su[2]},
                            Legacy_Cell_Vec3{su[3], su[4], su[5]});
    if (Cell_Refused()) return;

    int32_t count = 0;
    f = b_first;
    Read_CIF_Atom_Loops(lines, f, b_last, count, atom_list);
    if (io_formats_error) return;

    // The group: from the Hermann-Mauguin symbol, else (none, "unknown" or
    // refused) from the Hall symbol, else from the operator texts. A
    // Hermann-Mauguin symbol that names no setting of the tables is refused
    // (the builder would read it as a Hall symbol: 'P21/c' gave P 1 and
    // 'Fd-3m' a group of 24 operators). When the block also gives a Hall
    // symbol or operators that make another group than the symbol's (a
    // symbol read by another convention, a bare symbol of a group with two
    // origins), the Hall symbol holds over the symbol and the operators over
    // both.
    int32_t n_oper = 0;
    vtlo::Fixed_String_Array ops(0, 60);
    f = b_first;
    Cif_Get_Symmetry_Operators(lines, f, b_last, n_oper, ops);
    std::string refusal;
    bool built = false;
    auto from_symbol = [&](const vtlo::Fixed_String& s, bool named, SPACE_GROUP_TYPE& g) {
        // (CIF's "?" and "." say that the value is unknown or does not apply)
        if (s.Blank() || Legacy_Lower_Case(s.Trimmed()) == "unknown" || s.Trimmed() == "?" || s.Trimmed() == ".")
            return false;
        if (named && !io_formats_detail::Names_Table_Setting(s.View())) {
            refusal =
                "Error in the provided symbol/number of the space group: " + std::string(vtlo::Trim_Both(s.View()));
            return false;
        }
        Legacy_Clear_Symmetry_Error();
        Legacy_Reset_SpaceGroup(g);
        Legacy_Set_SpaceGroup(s.View(), g);
        if (legacy_symm_error || g.multip < 1) {
            refusal = legacy_symm_error_mess.Trimmed();
            return false;
        }
        return true;
    };
    // the whole texts: one longer than the constructor reads is refused there, not cut here
    vtlo::Fixed_String symbol(std::max<std::size_t>(lines.Element_Length(), 20));
    f = b_first;
    Find_CIF_Group_Symbol(lines, f, b_last, symbol);
    built = from_symbol(symbol, true, space_group);
    {
        SPACE_GROUP_TYPE by_hall;
        f = b_first;
        Cif_Get_Hall_Symbol(lines, f, b_last, symbol);
        if (from_symbol(symbol, false, by_hall) &&
            (!built || !io_formats_detail::Same_Operators(space_group, by_hall))) {
            space_group = std::move(by_hall);
            built = true;
        }
    }
    // the warning of operators given twice, when the group is theirs
    std::string warning;
    if (n_oper > 0) {
        SPACE_GROUP_TYPE listed;
        io_formats_detail::Group_From_Texts(ops, n_oper, listed, "GEN");
        const bool listed_ok = !legacy_symm_error && listed.multip >= 1;
        if (!built || (listed_ok && !io_formats_detail::Same_Operators(space_group, listed))) {
            if (!listed_ok) refusal = legacy_symm_error_mess.Trimmed();
            if (listed_ok) warning = legacy_symm_error_mess.Trimmed();
            space_group = std::move(listed);
            built = listed_ok;
        }
    }
    if (!built) {
        Set_Format_Error(refusal.empty() ? std::string(" => No Space Group/No Symmetry information in this file ")
                                         : refusal);
        return;
    }
    Legacy_Clear_Symmetry_Error();
    if (warning.find(" Warning!") == 0) legacy_symm_error_mess = warning;

    const float fm = std::max(1.0f, static_cast<float>(space_group.multip));
    for (int32_t i = 1; i <= atom_list.num_atoms; ++i) {
        ATOM_TYPE& a = atom_list.atoms(i);
        a.mult = Legacy_Get_Multip_Pos(a.x, space_group);
        const float o = a.occ * static_cast<float>(a.mult) / fm;
        a.occ = o < 1.0e-5f ? static_cast<float>(a.mult) / fm : o;
        const std::string_view th = a.th_type.Trimmed();
        if (th == "aniso") {
            const std::string_view ut = a.u_type.Trimmed();
            if (ut == "u_ij") a.u = Legacy_Convert_U_Betas(a.u, cell);
            else if (ut == "b_ij") a.u = Legacy_Convert_B_Betas(a.u, cell);
            a.u_type = "beta";
        } else {
            a.biso = a.u_equiv * Eight_Pi2;
            a.th_type = "isotr";
        }
    }
}

}  // namespace vtlo_legacy
