// Space group from what a user writes: a number, a Hermann-Mauguin symbol of
// any tabulated setting (also with the e-glide letter), a Hall, magnetic
// Hall, BNS or UNI symbol, a generator text or a list of generator symbols.
//
// A text loses the blanks and tabs at its ends before it is read. A symbol
// text is then read in this order, the first reading that takes it whole
// naming the group: a number alone (1 to 230, else refused); a
// Hermann-Mauguin symbol of the settings table (any case, an e-glide symbol
// for its older symbol, the compact forms of the table service); a Hall
// symbol of the table; a BNS symbol; the text with its blanks removed
// against the table's symbols with theirs removed, or read as a compact
// symbol where it holds underscore screws; a Hall or magnetic Hall symbol
// every word of which the Hall reader reads whole. Anything else is refused
// ("Neither a space-group symbol nor a Hall symbol: ..."), and so is a text
// with blanks that names one group on a reading that drops or moves its
// blanks and another as a Hall symbol.
//
// Every working text is local to the call and holds its input whole; only
// the record fields hall and spg_symb keep their width of 20 characters.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_spg_texts.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_spg_tables.h"

namespace vtlo {

namespace {

constexpr std::size_t Symbol_Field_Len = 20;  // hall and spg_symb

constexpr const char* Argument_Msg =
    "Set_SpaceGroup@GSPACEGROUPS: Argument not valid to set Space Group!: len_trim(Str) <= 0 .and. n_gen <= 0";

bool contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// First character kept, the rest lower-cased up to a setting suffix (":R",
// ":H", ":1" keep their case), at most 20 characters, trailing blanks dropped.
std::string symbol_field(std::string_view s) {
    std::string t(Trim_Right(s.substr(0, std::min(s.size(), Symbol_Field_Len))));
    std::size_t colon = t.find(':');
    if (colon == std::string::npos || colon == 0) colon = t.size();
    if (t.size() > 1) t = t.substr(0, 1) + Lower_Case(std::string_view(t).substr(1, colon - 1)) + t.substr(colon);
    return t;
}

// Blanks and tabs: what a text loses at its ends before it is read.
constexpr std::string_view Text_Blanks = " \t";

std::string_view trim_text(std::string_view s) { return Trim_Left(Trim_Right(s, Text_Blanks), Text_Blanks); }

// The part of a generator symbol after its last comma, trailing blanks
// dropped.
std::string time_item(std::string_view symbol) {
    const std::string_view s = Trim_Right(symbol);
    const std::size_t k = s.rfind(',');
    return std::string(k == std::string_view::npos ? s : s.substr(k + 1));
}

bool superspace_text(std::string_view s) { return contains(s, "t") || contains(s, "x4"); }

std::unique_ptr<SPG_TYPE> new_record(std::string_view kind_text) {
    std::unique_ptr<SPG_TYPE> g;
    if (superspace_text(kind_text))
        g = std::make_unique<SUPERSPACEGROUP_TYPE>();
    else
        g = std::make_unique<SPG_TYPE>();
    Init_SpaceGroup(*g);
    return g;
}

// Hall text as the table writes it: lower case, the lattice letter (the first
// character, or the second after "-") upper case. The symbol of a magnetic
// anti-translation suffix (after a "1'" that follows a blank and is followed
// by more) keeps its case, since A and a name different vectors there.
std::string hall_case(std::string_view str) {
    const std::string s(Trim_Right(str));
    std::size_t keep = s.size();
    const std::size_t k = s.find("1'");
    if (k != std::string::npos && k >= 1 && s[k - 1] == ' ' && s.size() > k + 2) keep = k + 2;
    std::string h = Lower_Case(std::string_view(s).substr(0, keep)) + s.substr(keep);
    if (!h.empty()) {
        const std::size_t i = (h[0] == '-' && h.size() > 1) ? 1 : 0;
        h[i] = Upper_Case(std::string_view(h).substr(i, 1))[0];
    }
    return h;
}

// First record of the settings table whose field equals the text (trailing
// blanks ignored, case significant); 0 when none.
int find_setting_hm(std::string_view symbol) {
    const std::string_view key = Trim_Right(symbol);
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i)
        if (Trim_Right(Spg_Settings_Table(i).hm_symb) == key) return i;
    return 0;
}
int find_setting_hall(std::string_view symbol) {
    const std::string_view key = Trim_Right(symbol);
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i)
        if (Trim_Right(Spg_Settings_Table(i).hall_symb) == key) return i;
    return 0;
}

// The symbol a row of the settings table names its setting by: its own, but
// for the rhombohedral axes of a group the letters of its hexagonal axes
// with ":R", as the group is known ("R -3 C:R", where the table writes the
// glide "R -3 N:R").
std::string setting_symbol(int row) {
    const SPG_SETTING_TYPE& r = Spg_Settings_Table(row);
    if (r.setting_code == "R")
        for (int j = 1; j <= Spg_Settings_Table.size(); ++j)
            if (Spg_Settings_Table(j).num == r.num && Spg_Settings_Table(j).setting_code == "H")
                return std::string(Trim_Right(Spg_Settings_Table(j).hm_symb)) + ":R";
    return std::string(r.hm_symb);
}

// The letter the group's own centring translations name; empty when they
// name none.
std::string own_lattice_letter(const SPG_TYPE& g) {
    if (g.d < 4) return "";
    return Lattice_Letter_Of_Centrings(g.num_lat, g.lat_tr);
}

void set_own_lattice_letter(SPG_TYPE& g) {
    const std::string letter = own_lattice_letter(g);
    if (!letter.empty()) g.spg_lat = letter;
}

// Identification of a three-dimensional group; a failure is a warning only.
void identify(SPG_TYPE& g) {
    Identify_Group(g);
    if (Lib_Error.ierr != 0) {
        std::string m = Lib_Error.msg;
        if (m.size() < Err_Text_Len) m.resize(Err_Text_Len, ' ');
        std::printf("  WARNING: %s\n", m.c_str());
        std::fflush(stdout);
        Clear_Error();
    }
    // The letter of the setting the group was built in stands where its
    // centrings name one; identification's letter (of the standard setting)
    // only fills the others.
    set_own_lattice_letter(g);
}

// The table record of the group's serial number in BNS order, or an empty
// record.
MAGNETIC_SPG_RECORD bns_record(int32_t numshu) {
    Set_Magnetic_Spg_Table();
    if (numshu < 1 || numshu > Num_Magnetic_Groups) return MAGNETIC_SPG_RECORD{};
    return Magnetic_Spg_Table(BNS_to_OG(numshu));
}

bool labels_missing(const SPG_TYPE& g) { return !Is_Blank(g.bns_num) && g.numshu != 0 && Is_Blank(g.bns_symb); }

// Drops a trailing ",1" and then a trailing ",+1" from each operator symbol.
void strip_plus_time_items(SPG_TYPE& g) {
    for (int i = 0; i < g.multip && i < static_cast<int>(g.symb_op.size()); ++i) {
        std::string& s = g.symb_op[static_cast<std::size_t>(i)];
        const std::size_t L = Len_Trim(s);
        if (L >= 2 && s.compare(L - 2, 2, ",1") == 0) {
            s.resize(L - 2);
        } else if (L >= 3 && s.compare(L - 3, 3, ",+1") == 0) {
            s.resize(L - 3);
        } else {
            s.resize(L);
        }
    }
}

// Number of centring translations (the zero translation not counted) that
// the pure translations among the generators make, modulo whole lattice
// vectors: the centring a Hall symbol's lattice letter names. Only
// three-dimensional operators are read; -1 when a generator does not parse.
int32_t own_centring_count(const std::vector<std::string>& gens) {
    std::vector<std::array<RATIONAL, 3>> set{{RATIONAL{0, 1}, RATIONAL{0, 1}, RATIONAL{0, 1}}};
    std::vector<std::array<RATIONAL, 3>> base;
    for (const std::string& g : gens) {
        const SYMM_OPER_TYPE op = Get_Op_From_Symb(g);
        if (Lib_Error.ierr != 0 || op.mat.rows() != 4) return -1;
        if (op.time_inv != 1) continue;
        bool pure = true;
        for (int i = 1; i <= 3 && pure; ++i)
            for (int j = 1; j <= 3 && pure; ++j) pure = op.mat(i, j) == (i == j ? 1 : 0);
        if (!pure) continue;
        std::array<RATIONAL, 3> t;
        for (int i = 1; i <= 3; ++i) t[static_cast<std::size_t>(i - 1)] = Rational_Simplify(Rational_Mod_One(op.mat(i, 4)));
        base.push_back(t);
    }
    // Closure of the translations under addition (a set of at most a few).
    for (std::size_t k = 0; k < set.size() && set.size() <= 64; ++k)
        for (const auto& b : base) {
            std::array<RATIONAL, 3> s;
            for (std::size_t i = 0; i < 3; ++i) s[i] = Rational_Simplify(Rational_Mod_One(set[k][i] + b[i]));
            if (std::find(set.begin(), set.end(), s) == set.end()) set.push_back(s);
        }
    return static_cast<int32_t>(set.size()) - 1;
}

// Number of centring translations the lattice letter of a Hall symbol names
// (its first letter after a "-": P none, A B C I one, R S T H two, F three);
// -1 for X, whose centring its own words of pure translations give, and for
// a text of no such letter.
int32_t hall_letter_centring(std::string_view hall) {
    const std::size_t k = hall.find_first_not_of(" \t-");
    if (k == std::string_view::npos) return -1;
    switch (Upper_Case(hall.substr(k, 1))[0]) {
        case 'P': return 0;
        case 'A': case 'B': case 'C': case 'I': return 1;
        case 'R': case 'S': case 'T': case 'H': return 2;
        case 'F': return 3;
        default: return -1;
    }
}

// Upper case, every blank and tab removed.
std::string blank_free(std::string_view s) { return Without_Blanks(Upper_Case(s), " \t"); }

// The setting whose Hermann-Mauguin symbol, blanks removed, is the text with
// its blanks removed ("P212121", "p21/c", "Fd-3m"); 0 when none. No two
// settings share a blank-free symbol (the table's one repeated symbol repeats
// its setting), so a text without suffix names one row: for the groups with
// two origins or two kinds of axes that is the row without suffix, the one
// the table marks as the default (origin 2, hexagonal axes), as for the
// symbol written with blanks. A suffix names the other row: ":1" and ":R" as
// written in the table, or the choice of a row without suffix (":2", ":H");
// ":R" also after the symbol of the hexagonal row ("R-3c:R" is the table's
// "R -3 N:R").
int find_setting_blank_free(std::string_view text) {
    const std::string key = blank_free(text);
    if (key.empty()) return 0;
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i)
        if (blank_free(Spg_Settings_Table(i).hm_symb) == key) return i;
    const std::size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0) return 0;
    const std::string base = key.substr(0, colon), choice = key.substr(colon + 1);
    if (choice != "1" && choice != "2" && choice != "H" && choice != "R") return 0;
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i) {
        const SPG_SETTING_TYPE& r = Spg_Settings_Table(i);
        if (blank_free(r.hm_symb) != base) continue;
        if (choice == "2" && r.setting_code.starts_with("2")) return i;
        if (choice == "H" && r.setting_code == "H") return i;
        if (choice == "R" && r.setting_code == "H")
            for (int j = 1; j <= Spg_Settings_Table.size(); ++j)
                if (Spg_Settings_Table(j).num == r.num && Spg_Settings_Table(j).setting_code == "R") return j;
    }
    return 0;
}

// The operators of a group built from generators, translations reduced into
// [0, 1); empty when the generators build no group whose centrings are those
// the generators name.
std::set<std::string> group_operators(const std::vector<std::string>& gens) {
    SPG_TYPE g;
    Set_Group_From_Generators(gens, g);
    std::set<std::string> out;
    if (Lib_Error.ierr == 0 && g.d == 4 && own_centring_count(gens) == g.num_lat)
        for (int i = 0; i < g.multip && i < static_cast<int>(g.op.size()); ++i) {
            Rational_Matrix m = g.op[static_cast<std::size_t>(i)].mat;
            for (int r = 1; r <= 3; ++r) m(r, 4) = Rational_Simplify(Rational_Mod_One(m(r, 4)));
            out.insert(Get_Symb_From_Mat(m, "xyz", g.op[static_cast<std::size_t>(i)].time_inv));
        }
    Clear_Error();
    return out;
}

// The generators of a Hall symbol, or an empty list when it does not read.
std::vector<std::string> hall_generators(std::string_view hall) {
    std::vector<std::string> gens;
    int32_t ng = 0;
    Clear_Error();
    Get_Generators_from_Hall(hall, gens, ng);
    if (Lib_Error.ierr != 0) gens.clear();
    Clear_Error();
    gens.resize(static_cast<std::size_t>(std::max<int32_t>(std::min<int32_t>(ng, static_cast<int32_t>(gens.size())), 0)));
    return gens;
}

// A text written with blanks that is also a Hall symbol may name two groups:
// "P 2 1" is P 1 21 1 with its blanks removed and P 1 1 2 as a Hall symbol
// (the reading it had before blank-free symbols were read). True when the
// Hall reading gives other operators than the setting of the table row.
bool hall_reading_differs(std::string_view text, int row) {
    if (text.find_first_of(Text_Blanks) == std::string_view::npos) return false;
    std::vector<std::string> own = hall_generators(hall_case(text));
    if (own.empty()) return false;
    const std::set<std::string> as_hall = group_operators(own);
    if (as_hall.empty()) return false;
    return as_hall != group_operators(hall_generators(Spg_Settings_Table(row).hall_symb));
}

void ambiguous(std::string_view text, int row) {
    Set_Error_Msg(1, "Set_SpaceGroup@GSPACEGROUPS: Ambiguous symbol " + std::string(text) +
                         ": with its blanks removed it names " + symbol_field(Spg_Settings_Table(row).hm_symb) +
                         ", as a Hall symbol another group");
}

// The setting of a text whose blank-free form the table service reads as a
// compact symbol with underscore screws ("P 2_1 2_1 2_1" as "P2_12_12_1"); 0
// when none.
int find_setting_compact_blank_free(std::string_view text) {
    const std::string key = blank_free(text);
    if (key.find('_') == std::string::npos || key.size() > 20) return 0;
    std::string hm;
    Get_Spg_Symbols(key, &hm);
    return find_setting_hm(hm);
}

// True when the text (up to "trn_to") is a list of operators each written in
// parentheses, optionally primed, separated by blanks or ";" ("(x,y,z)
// (-x,-y,z)'"), the form Get_Generators_From_String rewrites; a symbol that
// holds parentheses ("P2(1)2(1)2(1)", a Hall symbol with an origin shift) is
// not.
bool parenthesised_operators(std::string_view text) {
    std::string s(text);
    if (const std::size_t k = s.find("trn_to"); k != std::string::npos) s.resize(k);
    std::vector<std::string> words(s.size() / 2 + 2);
    int32_t n = 0;
    Clear_Error();
    Get_Words(s, words, n, ';');
    const bool split = Lib_Error.ierr == 0;
    Clear_Error();
    if (!split || n < 1 || n > static_cast<int32_t>(words.size())) return false;
    for (int32_t i = 0; i < n; ++i) {
        const std::string& w = words[static_cast<std::size_t>(i)];
        const std::size_t close = w.find(')');
        if (w.size() < 3 || w[0] != '(' || close == std::string::npos || close < 2) return false;
        if (w.find('(', 1) != std::string::npos || w.find(')', close + 1) != std::string::npos) return false;
        const std::string after = w.substr(close + 1);
        if (!after.empty() && after != "'") return false;
    }
    return true;
}

constexpr const char* Neither_Msg = "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: ";

// Generator-text path.
void from_generator_text(std::string_view Str, std::unique_ptr<SPG_TYPE>& SpG, std::optional<bool> With_Inverses) {
    std::string text(Str);
    if (contains(Str, ")")) {
        Get_Generators_From_String(text);
        if (Lib_Error.ierr != 0) return;
    }
    if (const std::size_t k = text.find("trn_to"); k != std::string::npos) text.resize(k);
    // A UNI symbol the magnetic table lacks is refused as such: left as the
    // generator text, it was refused with the builder's word on its
    // dimension, which named no text.
    if (contains(text, "UNI")) {
        const std::string gens = Magnetic_Generators_From_UNI(text);
        if (gens.empty()) {
            Set_Error_Msg(1, "Set_SpaceGroup@GSPACEGROUPS: The UNI symbol of the text names no magnetic group of the "
                             "table: " + std::string(Str));
            return;
        }
        text = gens;
    }
    SpG = new_record(text);
    Set_Group_From_Gen_String(text, *SpG, std::nullopt, With_Inverses);
    if (Lib_Error.ierr != 0) {
        // The checks of the list as a whole (the dimension of its symbols)
        // say nothing of the text: it is named after them ("14,14", "x;y;z;").
        if (Lib_Error.msg.rfind("Check_Gener@", 0) == 0 && !contains(Lib_Error.msg, Str)) {
            std::string msg = Lib_Error.msg;
            if (!msg.empty() && msg.back() == '.') msg.pop_back();
            Set_Error_Msg(1, msg + ": " + std::string(Str));
        }
        return;
    }
    set_own_lattice_letter(*SpG);
    if (SpG->d != 4) return;
    identify(*SpG);
    if (labels_missing(*SpG)) SpG->bns_symb = std::string(bns_record(SpG->numshu).bns_symb());
    if (SpG->mag_type == 4) SpG->anticentred = 1;
    SpG->mag_pg = Point_Group_Of_Symbol(SpG->bns_symb, SpG->mag_type);
}

// Rule of a packed e-glide symbol (no suffix): the older setting symbol and
// the e-glide symbol of that setting, packed ("C M C A" for "CMCE"); both
// empty when no rule fits. The rules look only at the places of "2", "M" and
// "E" and at the first letter, so a text fits a rule without being its
// e-glide symbol ("PME" fits the rule of "BMEB").
struct E_Glide_Rule {
    std::string old, e_form;
};

E_Glide_Rule e_glide_rule(const std::string& p) {
    auto pos = [&](char c) {
        const std::size_t k = p.find(c);
        return k == std::string::npos ? 0 : static_cast<int>(k) + 1;
    };
    const int i2 = pos('2'), im = pos('M'), ie = pos('E');
    const int imlast = p.rfind('M') == std::string::npos ? 0 : static_cast<int>(p.rfind('M')) + 1;
    if (ie == 0 || p.empty()) return {};
    const char first = p[0];
    auto pick = [](bool c, E_Glide_Rule a, E_Glide_Rule b) { return c ? a : b; };
    if (i2 == 4 && im == 0) return pick(first == 'A', {"A B A 2", "AEA2"}, {"B B A 2", "BBE2"});
    if (i2 == 3 && im == 0) return pick(first == 'A', {"A C 2 A", "AE2A"}, {"C C 2 A", "CC2E"});
    if (i2 == 2 && im == 0) return pick(first == 'B', {"B 2 C B", "B2EB"}, {"C 2 C B", "C2CE"});
    if (i2 > 0) {
        if (im == 2) return pick(first == 'B', {"B M A 2", "BME2"}, {"C M 2 A", "CM2E"});
        if (im == 3) return pick(first == 'A', {"A B M 2", "AEM2"}, {"C 2 M B", "C2ME"});
        if (im == 4) return pick(first == 'A', {"A C 2 M", "AE2M"}, {"B 2 C M", "B2EM"});
        return {};
    }
    if (im > 0 && im == imlast) {
        if (im == 2) return pick(first == 'C', {"C M C A", "CMCE"}, {"B M A B", "BMEB"});
        if (im == 3) return pick(first == 'C', {"C C M B", "CCME"}, {"A B M A", "AEMA"});
        if (im == 4) return pick(first == 'A', {"A C A M", "AEAM"}, {"B B C M", "BBEM"});
        return {};
    }
    if (im > 0) {
        if (ie == 2) return {"A B M M", "AEMM"};
        if (ie == 3) return {"B M C M", "BMEM"};
        if (ie == 4) return {"C M M A", "CMME"};
        return {};
    }
    if (ie == 2) return {"A B A A", "AEAA"};
    if (ie == 3) return {"B B C B", "BBEB"};
    if (ie == 4) return {"C C C A", "CCCE"};
    return {};
}

// The packed symbol (upper case, no blanks) without an origin-choice suffix
// ":1" or ":2", which goes into suffix.
std::string packed_e_symbol(std::string_view symbol, std::string& suffix) {
    std::string packed = Without_Blanks(Upper_Case(symbol));
    suffix.clear();
    if (packed.size() >= 2 && packed[packed.size() - 2] == ':' && (packed.back() == '1' || packed.back() == '2')) {
        suffix = packed.substr(packed.size() - 2);
        packed.resize(packed.size() - 2);
    }
    return packed;
}

// The older symbol of an e-glide rule with the suffix it keeps: ":1" is put
// back, ":2" dropped (choice 2 carries no suffix in the settings table).
std::string old_symbol_with_suffix(const E_Glide_Rule& rule, const std::string& suffix) {
    return rule.old + (suffix == ":1" ? suffix : std::string());
}

// The symbol as read, for a text holding "E": the older symbol when the text
// is one of the e-glide symbols (blanks and case free, "C m c e", "Aem2:1"),
// otherwise unchanged, so that a text that only fits a rule is not taken for
// a setting ("HELLO" fits the rule of "AEAA" and gave group 68).
void e_glide_symbol(std::string& symbol) {
    std::string suffix;
    const std::string packed = packed_e_symbol(symbol, suffix);
    const E_Glide_Rule rule = e_glide_rule(packed);
    if (!rule.old.empty() && packed == rule.e_form) symbol = old_symbol_with_suffix(rule, suffix);
}

}  // namespace

void E_Glide_To_Old_Symbol(std::string& symbol) {
    // An origin-choice suffix is not part of the letters the rules read.
    std::string suffix;
    const E_Glide_Rule rule = e_glide_rule(packed_e_symbol(symbol, suffix));
    if (rule.old.empty()) return;
    std::string out = old_symbol_with_suffix(rule, suffix);
    if (out.size() < symbol.size()) out.resize(symbol.size(), ' ');
    symbol = out;
}

void Set_SpaceGroup(std::string_view Str, std::unique_ptr<SPG_TYPE>& SpG, std::optional<int32_t> NGen,
                    std::optional<std::span<const std::string>> Gen, std::optional<bool> With_Inverses) {
    SpG.reset();
    Clear_Error();
    const int32_t n_gen = (NGen && Gen) ? *NGen : 0;
    if (Gen && n_gen > static_cast<int64_t>(Gen->size())) {
        Set_Error_Msg(1, "Set_SpaceGroup@GSPACEGROUPS: NGen=" + std::to_string(n_gen) +
                             " is greater than the number of generators given (" + std::to_string(Gen->size()) + ")");
        return;
    }

    // The text is read, and named in messages, without the blanks and tabs
    // at its ends (" -P 2ybc" is the Hall symbol "-P 2ybc", " P 4 2" the
    // symbol "P 4 2").
    const std::string text(trim_text(Str));
    if (text.empty() && n_gen <= 0) {
        Set_Error_Msg(1, Argument_Msg);
        return;
    }

    std::vector<std::string> gens;  // the generator symbols, whole
    bool list_given = false;        // the caller's generator list
    bool from_hall = false;         // the generators came from a Hall symbol
    bool time_reversal = false;     // a generator carries a time-reversal item
    int32_t num = 0;                // space-group number found
    std::string hall;               // Hall symbol
    std::string read_symbol;        // the symbol as read
    std::string standard;           // standard Hermann-Mauguin symbol
    std::string symbol_text(text);  // spg_symb of a group from a Hall symbol: the table's
                                    // symbol of a text found as a Hermann-Mauguin symbol of a
                                    // setting (in any case, compact, without blanks), else the
                                    // text

    if (n_gen >= 1) {
        for (int32_t i = 0; i < n_gen; ++i) {
            gens.emplace_back(Trim_Right((*Gen)[static_cast<std::size_t>(i)]));
            const std::string t = time_item(gens.back());
            if (t == "-1" || t == "1" || t == "+1") time_reversal = true;
        }
        list_given = true;
    } else {
        const bool gen_text = text.find(';') != std::string_view::npos && text.rfind(';') >= 4;
        if (gen_text || contains(text, ")") || contains(text, ",1") || contains(text, ",+1") ||
            contains(text, ",-1") || contains(text, "UNI")) {
            // Parentheses mark operators only in their own form; the
            // rewriting took the text of any other between the first "(" and
            // ")" for an operator.
            if (contains(text, ")") && !parenthesised_operators(text)) {
                if (!hall_generators(hall_case(text)).empty())
                    Set_Error_Msg(1, "Set_SpaceGroup@GSPACEGROUPS: A Hall symbol with an origin shift is not read "
                                     "here (a text with parentheses is a list of operators): " + text);
                else
                    Set_Error_Msg(1, Neither_Msg + text);
                return;
            }
            from_generator_text(text, SpG, With_Inverses);
            return;
        }

        // Symbol path.
        Set_Spg_Settings_Table();
        std::string gen_text_std;  // tabulated generators of a standard setting
        const std::string& str = text;

        // A number is the whole text ("14", "14/"): "14 P21/c" took the
        // number and passed over the rest, "14," and "1*17" read as numbers.
        int32_t n_read = 0;
        bool hall_text = false;         // a Hall symbol the tables lack
        if (Read_Whole_Integer(str, n_read)) {
            if (n_read < 1 || n_read > Num_Space_Group_Types) {
                Set_Error_Msg(1, "Set_SpaceGroup@GSPACEGROUPS: no space group " + std::to_string(n_read));
                return;
            }
            num = n_read;
            gen_text_std = Get_IT_Generators(str);
            int32_t found = 0;
            Get_Spg_Symbols(str, &read_symbol, &hall, &found);
            if (found == 0) {
                read_symbol.clear();
                hall.clear();
            }
            standard = read_symbol;
        } else {
            int row = 0;
            // Hermann-Mauguin symbol of a setting.
            read_symbol = Upper_Case(str);
            if (contains(read_symbol, "E")) e_glide_symbol(read_symbol);
            row = find_setting_hm(read_symbol);
            if (row != 0) {
                hall = std::string(Spg_Settings_Table(row).hall_symb);
                symbol_text = setting_symbol(row);
            } else {
                // Hall symbol of a setting.
                hall = hall_case(str);
                row = find_setting_hall(hall);
                if (row != 0) {
                    read_symbol = std::string(Spg_Settings_Table(row).hm_symb);
                } else {
                    // Forms the table service knows (compact symbols). Its
                    // cut at 20 characters would take part of the text.
                    if (str.size() <= 20) {
                        std::string hm;
                        Get_Spg_Symbols(Upper_Case(str), &hm);
                        row = find_setting_hm(hm);
                        if (row != 0 && hall_reading_differs(str, row)) {
                            ambiguous(text, row);
                            return;
                        }
                        if (row != 0) {
                            read_symbol = hm;
                            hall = std::string(Spg_Settings_Table(row).hall_symb);
                            symbol_text = setting_symbol(row);
                        }
                    }
                    if (row == 0) {
                        // BNS symbol of the magnetic table.
                        const std::string mh = Magnetic_Hall_From_BNS(str);
                        if (!mh.empty()) {
                            hall = mh;
                        } else if ((row = find_setting_blank_free(str)) != 0 ||
                                   (row = find_setting_compact_blank_free(str)) != 0) {
                            // The symbol with its blanks removed.
                            if (hall_reading_differs(str, row)) {
                                ambiguous(text, row);
                                return;
                            }
                            read_symbol = std::string(Spg_Settings_Table(row).hm_symb);
                            hall = std::string(Spg_Settings_Table(row).hall_symb);
                            symbol_text = setting_symbol(row);
                        } else {
                            hall_text = true;
                        }
                    }
                }
            }
            if (row != 0) {
                num = Spg_Settings_Table(row).num;
                const std::string num_text = Fmt_I(num, 4) + " ";
                Get_Spg_Symbols(num_text, &standard);
                if (Trim_Right(standard) == Trim_Right(read_symbol)) gen_text_std = Get_IT_Generators(num_text);
            }
        }

        if (!Is_Blank(gen_text_std)) {
            int32_t d = 0, ng = 0;
            Split_Generators(gen_text_std, d, gens, ng);
            if (Lib_Error.ierr != 0) return;
        } else {
            int32_t ng = 0;
            Get_Generators_from_Hall(hall, gens, ng);
            if (Lib_Error.ierr != 0) {
                gens.clear();
                // A text that no reading recognised ends here: it is refused
                // as such, not with the Hall reader's word on its parts.
                if (hall_text) Set_Error_Msg(1, Neither_Msg + text);
                return;
            }
            gens.resize(static_cast<std::size_t>(std::max(ng, 0)));
            from_hall = true;
        }
        if (gens.empty()) gens.push_back("x,y,z");
        // A magnetic Hall or BNS symbol describes a magnetic group: its
        // generators with time reversal make it one.
        for (const std::string& g : gens)
            if (time_item(g) == "-1") time_reversal = true;
    }

    // Building the group.
    SpG = new_record(gens.front());
    SpG->magnetic = time_reversal;
    Set_Group_From_Generators(gens, *SpG, std::nullopt, With_Inverses);
    SpG->init_label = std::string(Str);
    const std::string no_group_of_lattice = "Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol " + text +
                                            " are no group of its lattice (their products hold translations the "
                                            "lattice lacks)";
    if (Lib_Error.ierr != 0) {
        // The operators of a Hall symbol that close beyond the builder's
        // bound ("-F 4 2 3w", "-P 4 2 3 -1w") hold translations of no
        // lattice: a group of a lattice of the notation has far fewer.
        if (from_hall && contains(Lib_Error.msg, "Max_Order")) {
            SpG.reset();
            Set_Error_Msg(1, no_group_of_lattice);
        }
        return;
    }
    // The operators of a Hall symbol the table lacks can close into a larger
    // group than the symbol names: a centring the rotations do not keep
    // ("F 6", "R -4"), an inversion with a screw that makes a translation of
    // no lattice ("-C 4w") or a word of a pure translation on a lattice of a
    // letter ("P 1c", "C 1a": the letter names the centring, only X takes it
    // from such words) adds pure translations the symbol's lattice lacks.
    // Such a symbol names no group and is refused.
    if (from_hall && SpG->d == 4) {
        int32_t own = hall_letter_centring(hall);
        if (own < 0) own = own_centring_count(gens);
        Clear_Error();
        if (own >= 0 && SpG->num_lat != own) {
            SpG.reset();
            Set_Error_Msg(1, no_group_of_lattice);
            return;
        }
    }
    if (num != 0) SpG->spg_symb = symbol_field(standard);
    if (!Is_Blank(hall)) SpG->hall = std::string(Trim_Right(hall.substr(0, std::min(hall.size(), Symbol_Field_Len))));
    set_own_lattice_letter(*SpG);

    if (SpG->d == 4) {
        identify(*SpG);
        if (labels_missing(*SpG)) {
            const MAGNETIC_SPG_RECORD rec = bns_record(SpG->numshu);
            if (!rec.empty()) {
                SpG->bns_symb = std::string(rec.bns_symb());
                SpG->uni = std::string(rec.uni());
                std::string un = Fmt_I(BNS_to_OG(SpG->numshu), 4);
                const std::size_t width = std::max<std::size_t>(SpG->uni_num.size(), 4);
                un.resize(width, ' ');
                SpG->uni_num = un;
            }
        }
        SpG->mag_pg = Point_Group_Of_Symbol(SpG->bns_symb, SpG->mag_type);
        if (from_hall) {
            SpG->spg_symb = symbol_field(symbol_text);
        } else if (!list_given && SpG->numspg != 0) {
            // Without a number the symbol made while building stays.
            SpG->spg_symb = symbol_field(Get_HM_Standard(SpG->numspg));
        }
    }
    if (SpG->mag_type == 4) SpG->anticentred = 1;
    if (SpG->magnetic) return;
    strip_plus_time_items(*SpG);
}

}  // namespace vtlo
