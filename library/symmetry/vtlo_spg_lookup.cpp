// Lookup of a space-group number or symbol in the settings table, the
// conversions between blank-separated and compact Hermann-Mauguin symbols, and
// the generator list of a standard setting.
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_spg_tables.h"

namespace vtlo {

namespace {

// Work-field widths of the compact converters.
constexpr std::size_t Compact_Field = 40;
constexpr std::size_t Blank_Field = 20;

// The text as a fixed-width field: cut at width, blank-padded to it.
std::string Field(std::string_view text, std::size_t width) {
    std::string f(text.substr(0, width));
    f.resize(width, ' ');
    return f;
}

// Inserts c after 1-based position p of a fixed-width field; the field keeps
// its width (its last character drops off).
void Insert_After(std::string& field, std::size_t p, char c) {
    const std::size_t width = field.size();
    field.insert(field.begin() + static_cast<std::ptrdiff_t>(p), c);
    field.resize(width);
}

// A number is the whole text: a sign and digits, blanks and tabs around
// them, a "/" that ends it ("14", " 14 ", "14/"). A text that holds more is
// no number ("14 P21/c", "14,", "2,junk_"), so that a symbol step never
// takes its leading number and passes over the rest.
bool Read_Number(std::string_view text, int32_t& n) { return Read_Whole_Integer(text, n); }

// Index (1-based) of the standard setting of number n (1 to 230): the first
// row of the number, or the row after it for the monoclinic block and for an
// origin-choice-1 row outside the trigonal and hexagonal block.
int Standard_Row(int32_t n) {
    for (int i = 1; i <= Num_Spg_Settings; ++i) {
        if (Spg_Settings_Table(i).num != n) continue;
        if (i >= 15 && i <= 162) return i + 1;
        bool colon = Spg_Settings_Table(i).hm_symb.find(':') != std::string_view::npos;
        if (colon && ((i >= 163 && i <= 494) || i >= 554)) return i + 1;
        return i;
    }
    return 0;
}

}  // namespace

std::string Get_Compact_HM(std::string_view hm) {
    static constexpr std::string_view Pairs[] = {"21", "31", "32", "41", "42", "43",
                                                 "61", "62", "63", "64", "65"};
    std::string field = Field(Trim_Right(hm), Compact_Field);
    for (std::string_view pair : Pairs) {
        int32_t n = Count_Substring(field, pair);
        for (int32_t k = 0; k < n; ++k) {
            std::size_t p = field.find(pair);
            if (p == std::string::npos) break;  // dropped off the end of the field
            Insert_After(field, p + 1, '_');
        }
    }
    return std::string(Trim_Right(Pack_String(field)));
}

std::string Get_HM_from_Compact(std::string_view compact) {
    if (Trim_Right(compact).empty()) return "Not defined";
    std::string up = Field(Upper_Case(compact.substr(0, Blank_Field)), Blank_Field);
    const char lattice = up[0];
    std::string field = Field(std::string_view(up).substr(1), Blank_Field);

    // Blanks between the parts, scanning backwards so that an insertion never
    // moves a position still to be examined. No blank goes before the ":" of
    // an origin or axes suffix, which stays attached to the symbol.
    const std::size_t len = Len_Trim(field);
    for (std::size_t i = len > 0 ? len - 1 : 0; i >= 1; --i) {
        const char c = field[i - 1];
        const char next = field[i];
        if (next == ':') continue;
        bool glide = c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'E' || c == 'M' || c == 'N';
        bool axis = (c == '1' || c == '2' || c == '3' || c == '4' || c == '6') && next != '_' && next != '/';
        if (glide || axis) Insert_After(field, i, ' ');
    }

    // Screw axes: "2_1" becomes "21", with one blank before what follows.
    for (std::size_t t = field.find('_'); t != std::string::npos; t = field.find('_')) {
        const std::size_t l = Len_Trim(field);
        field.erase(t, 1);
        field.push_back(' ');
        const std::size_t pos = t + 1;  // 1-based position of the underscore
        if (pos + 2 <= l && field[pos] != ' ') Insert_After(field, pos, ' ');
    }

    for (std::size_t p = field.find(" /"); p != std::string::npos; p = field.find(" /")) {
        field.erase(p, 1);
        field.push_back(' ');
    }
    std::string out(1, lattice);
    out += ' ';
    out += Trim_Right(field);
    return out;
}

void Get_Spg_Symbols(std::string_view text, std::string* hm, std::string* hall, int32_t* num,
                     std::string* compact) {
    std::string symbol = " ";
    std::string hall_symbol = " ";
    std::string compact_symbol = " ";
    int32_t number = 0;
    bool from_compact = false;

    Set_Spg_Settings_Table();

    int32_t n = 0;
    if (Read_Number(text, n) && n >= 1 && n <= 230) {
        const SPG_SETTING_TYPE& rec = Spg_Settings_Table(Standard_Row(n));
        number = n;
        symbol = rec.hm_symb;
        hall_symbol = rec.hall_symb;
    }

    const std::string_view trimmed = Trim_Right(text);
    if (number == 0) {
        symbol = Upper_Case(trimmed);
        for (const SPG_SETTING_TYPE& rec : Spg_Settings_Table) {
            if (rec.hm_symb == symbol) {
                number = rec.num;
                hall_symbol = rec.hall_symb;
                break;
            }
        }
    }
    if (number == 0) {
        hall_symbol = trimmed;
        for (const SPG_SETTING_TYPE& rec : Spg_Settings_Table) {
            if (rec.hall_symb == hall_symbol) {
                number = rec.num;
                symbol = rec.hm_symb;
                break;
            }
        }
    }
    if (number == 0) {
        const std::string up = Upper_Case(trimmed);
        symbol = Get_HM_from_Compact(up);
        for (const SPG_SETTING_TYPE& rec : Spg_Settings_Table) {
            if (rec.hm_symb == symbol) {
                number = rec.num;
                hall_symbol = rec.hall_symb;
                from_compact = true;
                compact_symbol = up;
                break;
            }
        }
    }
    if (number > 0 && !from_compact) compact_symbol = Get_Compact_HM(symbol);

    // Texts are returned without trailing blanks (a lone blank is an empty text).
    if (hm) *hm = std::string(Trim_Right(symbol));
    if (hall) *hall = std::string(Trim_Right(hall_symbol));
    if (num) *num = number;
    if (compact) *compact = std::string(Trim_Right(compact_symbol));
}

std::string Get_IT_Generators(std::string_view text) {
    std::string result = " ";
    Set_IT_Gen_Table();
    int32_t n = 0;
    if (!Read_Number(text, n)) Get_Spg_Symbols(text, nullptr, nullptr, &n, nullptr);
    if (n >= 1 && n <= Num_IT_Gen_Rows) result = std::string(IT_Spg_Gen(n).substr(11));
    return result;
}

}  // namespace vtlo
