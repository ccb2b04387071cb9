// Single items of CIF files: cell, names, formula, Hall symbol, wavelength,
// pressure, temperature, symmetry operators, title and Z.
#include <algorithm>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"

namespace vtlo_legacy {

namespace io_formats_detail {

// Reads single items of a CIF text held as a 1-based array of lines. A reader first sets its
// outputs to defaults or blanks, searches for its data name from line first up to last, and
// overwrites them only with a usable value. Text items go through Tag_Text, which relies on
// Key_Found to tell a hit from a miss, while numeric items go to the key readers directly. The
// search moves first, so a caller that wants items independent of their order in the file has to
// set it back between calls. Range_End clamps last to 0 up to the array's size.
int32_t Range_End(const vtlo::Fixed_String_Array& lines, int32_t last) {
    return static_cast<int32_t>(std::clamp<int64_t>(last, 0, static_cast<int64_t>(lines.Size())));
}

bool Key_Found(const vtlo::Fixed_String_Array& lines, int32_t before, int32_t after, int32_t last,
               std::string_view key) {
    if (after != before) return true;
    // the search began at line `before`; it was the hit when it holds the key
    if (before < 1 || before > Range_End(lines, last)) return false;
    const std::string l = vtlo::Adjust_Left(lines(static_cast<std::size_t>(before)).View());
    // The blank test comes first so that l[0] exists; a line starting with '!' does not count as a
    // hit.
    if (vtlo::Is_Blank(l) || l[0] == '!') return false;
    // The key may stand anywhere in the line and in any case, so a longer name that contains it
    // matches too.
    return Legacy_Lower_Case(l).find(Legacy_Lower_Case(key)) != std::string::npos;
}

}  // namespace io_formats_detail

namespace {

using io_formats_detail::Cif_Line_Words;
using io_formats_detail::Cif_Null;
using io_formats_detail::Cif_Word;
using io_formats_detail::Key_Found;
using io_formats_detail::Line_Text;
using io_formats_detail::Numbers;
using io_formats_detail::One_Number;
using io_formats_detail::Quoted_Part;
using io_formats_detail::Range_End;
using io_formats_detail::Std_Numbers;

// The text after a tag; with next_line, the next line (left-adjusted) when
// the tag stands alone on its line. found tells whether the tag was found;
// first moves to the tag's line.
std::string Tag_Text(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, std::string_view tag,
                     bool next_line, bool& found) {
    vtlo::Fixed_String text = Line_Text(lines);
    const int32_t before = first;
    Legacy_Read_Key_Str(lines, first, last, tag, text);
    found = Key_Found(lines, before, first, last, tag);
    std::string s(text.Trimmed());
    // Only the value comes from the next line; first stays on the tag's line, and Cif_Get_Title
    // counts its lines from there.
    if (found && next_line && vtlo::Is_Blank(s) && first + 1 <= Range_End(lines, last))
        s = vtlo::Trim_Right(vtlo::Adjust_Left(lines(static_cast<std::size_t>(first + 1)).View()));
    return s;
}

// The quoted part, or the whole text when it has none.
std::string Quoted_Or_Whole(const std::string& text) {
    bool q = false;
    std::string part = Quoted_Part(text, q);
    return q ? part : text;
}


}  // namespace

void Cif_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, Job_Cell_Parameters& cell,
                  Job_Cell_Parameters* std) {
    static constexpr std::string_view tags[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                                 "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    cell = {1, 1, 1, 90, 90, 90};
    Job_Cell_Parameters su{};
    const int32_t start = first;
    int32_t at = start;
    for (std::size_t k = 0; k < 6; ++k) {
        // Each search restarts at the entry line, so the six items may stand in any order; the
        // last one, for gamma, decides where first ends up.
        at = start;
        Std_Numbers num(lines.Element_Length());
        Legacy_Get_Num_Std_Array(lines, at, last, tags[k], num.values, num.sigmas, num.count);
        // An item with no number or with several keeps its default: without a length b, b stays 1
        // and its deviation 0.
        if (num.count == 1) {
            cell[k] = num.values[0];
            su[k] = num.sigmas[0];
        }
    }
    first = at;
    if (std) *std = su;
}

void Cif_Get_Chemical_Name(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                           vtlo::Fixed_String& name) {
    name.Clear();
    bool found = false;
    std::string text = Tag_Text(lines, first, last, "_chemical_name_common", false, found);
    if (vtlo::Is_Blank(text)) text = Tag_Text(lines, first, last, "_chemical_name_systematic", false, found);
    if (text == "; ?" || text == "#") return;
    name = Quoted_Or_Whole(text);
}

void Cif_Get_Formula(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_elem,
                     vtlo::Fixed_String_Array& elem_type, std::vector<float>* n_elem_atm) {
    n_elem = 0;
    // Old entries are blanked, not removed, so the outputs may be longer than n_elem; what lies
    // beyond it is blank or 0.
    for (auto& e : elem_type) e.Clear();
    if (n_elem_atm) std::fill(n_elem_atm->begin(), n_elem_atm->end(), 0.0f);
    bool found = false;
    const std::string text = vtlo::Adjust_Left(Tag_Text(lines, first, last, "_chemical_formula_sum", true, found));
    if (text.empty() || text[0] == '?') return;
    const std::size_t a = text.find('\'');
    const std::size_t b = text.rfind('\'');
    // The formula must stand between two single quotes; a == b means that only one was found. An
    // unquoted formula leaves n_elem at 0.
    if (a == std::string::npos || a == b) return;
    const std::string inner = text.substr(a + 1, b - a - 1);
    vtlo::Fixed_String_Array words = Legacy_Word_Room(inner);
    int32_t count = 0;
    Legacy_Get_Words(inner, words, count);
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(words.Size()));
    n_elem = count;
    if (n_elem_atm && n_elem_atm->size() < static_cast<std::size_t>(count)) n_elem_atm->resize(static_cast<std::size_t>(count), 0.0f);
    for (int32_t k = 1; k <= count; ++k) {
        const std::string w(words(static_cast<std::size_t>(k)).Trimmed());
        // Two characters are the first guess for the symbol, so "Na" needs no branch below and
        // keeps the count 1.
        std::string symbol = w.substr(0, std::min<std::size_t>(2, w.size()));
        float n = 1.0f;
        // A second letter e must not be tried as the start of a number: the "e2" of "Fe2" could
        // pass for an exponent. The word then goes to the two-letter branch and gives Fe and 2.
        const bool e_second = w.size() >= 2 && (w[1] == 'e' || w[1] == 'E');
        float v = 0;
        if (w.size() == 1) {
            symbol = w;
        } else if (!e_second && One_Number(std::string_view(w).substr(1), v)) {
            // "C6" gives C and 6 here; "Cl2" does not, as "l2" is no number, and falls to the next
            // branch.
            symbol = w.substr(0, 1);
            n = v;
        } else if (w.size() >= 3 && One_Number(std::string_view(w).substr(2), v)) {
            n = v;
        }
        io_formats_detail::Grown_Element(elem_type, static_cast<std::size_t>(k)) = symbol;
        if (n_elem_atm) (*n_elem_atm)[static_cast<std::size_t>(k - 1)] = n;
    }
}

void Cif_Get_Hall_Symbol(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                         vtlo::Fixed_String& hall) {
    hall.Clear();
    bool found = false;
    std::string text = Tag_Text(lines, first, last, "_symmetry_space_group_name_Hall", true, found);
    if (vtlo::Is_Blank(text)) text = Tag_Text(lines, first, last, "_space_group_name_Hall", true, found);
    if (text == "?" || text == "#") return;
    bool q = false;
    const std::string part = Quoted_Part(text, q);
    // Only a quoted symbol is taken; a bare one leaves hall blank.
    if (q) hall = part;
}

void Cif_Get_Wavelength(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& lambda) {
    // This value stands unless the tag gives exactly one number.
    lambda = 0.71073f;
    Numbers num(lines.Element_Length());
    Legacy_Read_Key_Value(lines, first, last, "_diffrn_radiation_wavelength", num.values, num.integers, num.count);
    if (num.count == 1) lambda = num.values[0];
}

void Cif_Get_Pressure(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& p, float& dp) {
    p = 0.0f;
    // The defaults are already in the unit of the result; only values from the file are scaled, so
    // 250000 gives 0.25.
    dp = 1.0e-5f;
    Std_Numbers num(lines.Element_Length());
    Legacy_Get_Num_Std_Array(lines, first, last, "_diffrn_ambient_pressure", num.values, num.sigmas, num.count);
    if (num.count == 1) {
        p = num.values[0] * 1.0e-6f;
        dp = num.sigmas[0] * 1.0e-6f;
    }
}

void Cif_Get_Temperature(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, float& t, float& dt) {
    t = 298.0f;
    dt = 1.0f;
    Std_Numbers num(lines.Element_Length());
    Legacy_Get_Num_Std_Array(lines, first, last, "_diffrn_ambient_temperature", num.values, num.sigmas, num.count);
    if (num.count == 1) {
        t = num.values[0];
        // The deviation that comes with the value replaces the default of 1, which holds only when
        // no single value was read.
        dt = num.sigmas[0];
    }
}

void Cif_Get_Symmetry_Operators(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                                int32_t& n_oper, vtlo::Fixed_String_Array& op_symb) {
    n_oper = 0;
    for (auto& o : op_symb) o.Clear();
    const int32_t start = first;
    bool found = false;
    std::string text = Tag_Text(lines, first, last, "_symmetry_equiv_pos_as_xyz", false, found);
    // The test is on found, not on the text: a name in a loop stands alone on its line, so its
    // text is blank even on a hit.
    if (!found) {
        first = start;
        text = Tag_Text(lines, first, last, "_space_group_symop_operation_xyz", false, found);
    }
    auto add = [&](const std::string& t) {
        ++n_oper;
        io_formats_detail::Grown_Element(op_symb, static_cast<std::size_t>(n_oper)) = t;
    };
    // a value on the data name's line: a quoted text or a bare word
    {
        // Only the first word is taken. In a loop header the text is blank and nothing is added.
        const std::vector<Cif_Word> w = Cif_Line_Words(text);
        if (!w.empty() && !Cif_Null(w[0]) && !vtlo::Is_Blank(w[0].text)) add(w[0].text);
    }
    if (!found) return;
    const int32_t end = Range_End(lines, last);
    auto left = [&](int32_t j) { return vtlo::Adjust_Left(lines(static_cast<std::size_t>(j)).View()); };
    auto header_line = [&](int32_t j) {
        const std::string l = left(j);
        return !l.empty() && l[0] == '_';
    };

    // the data name in a loop: "loop_" and the names before it, the names
    // after it; each row gives the value in the data name's column
    int32_t top = first;
    while (top - 1 >= 1 && top - 1 <= end && header_line(top - 1)) --top;
    // top has climbed to the first name of the header; the name is a loop column only if the line
    // above that is "loop_" alone.
    const bool in_loop =
        top - 1 >= 1 && top - 1 <= end && Legacy_Lower_Case(vtlo::Trim_Right(left(top - 1))) == "loop_";
    if (in_loop) {
        int32_t bottom = first;
        while (bottom + 1 <= end && header_line(bottom + 1)) ++bottom;
        const auto column = static_cast<std::size_t>(first - top);
        const auto width = static_cast<std::size_t>(bottom - top + 1);
        // Words read but not yet part of a full row; they carry over from one line to the next.
        std::vector<Cif_Word> pending;
        for (int32_t j = bottom + 1; j <= end; ++j) {
            const std::string l = left(j);
            if (vtlo::Is_Blank(l)) {
                // Only a blank line moves first past the loop; at any other end it stays on the
                // data name's line.
                first = j + 1;
                break;
            }
            if (l[0] == '#') continue;
            // Seven characters are enough for the longest word tested, "global_".
            const std::string low = Legacy_Lower_Case(l.substr(0, 7));
            if (l[0] == '_' || low.starts_with("loop_") || low.starts_with("data_") || low.starts_with("save_") ||
                low.starts_with("global_") || low.starts_with("stop_"))
                break;
            // a row may run over several lines: the values are taken in
            // turn, one row per width of values
            for (Cif_Word& w : Cif_Line_Words(l)) pending.push_back(std::move(w));
            // With width 2 and five words pending, two rows are used and the fifth word waits for
            // the next line. A row still incomplete when the loop ends is dropped.
            std::size_t used = 0;
            for (; pending.size() - used >= width; used += width) {
                const Cif_Word& w = pending[used + column];
                if (!Cif_Null(w) && !vtlo::Is_Blank(w.text)) add(w.text);
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
        return;
    }

    // a single item: the quoted texts of the lines after it, to a blank line
    for (int32_t j = first + 1; j <= end; ++j) {
        const std::string l = left(j);
        if (vtlo::Is_Blank(l)) {
            first = j + 1;
            break;
        }
        // Placeholder and comment lines are passed over without ending the list.
        if (l[0] == '#' || l[0] == '?') continue;
        bool q = false;
        const std::string part = Quoted_Part(l, q);
        if (q) add(part);
    }
}

void Cif_Get_Title(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, vtlo::Fixed_String& title) {
    title.Clear();
    bool found = false;
    std::string text = Tag_Text(lines, first, last, "_publ_section_title", true, found);
    if (text == "; ?" || text == "#") return;
    if (!found) return;
    if (vtlo::Len_Trim(text) <= 3) {
        // the opening ";" of a text field: the title is on the line after it
        text.clear();
        // The bound keeps the read inside the range; a field opened on its last line gives an
        // empty title.
        if (first + 2 <= Range_End(lines, last))
            text = vtlo::Trim_Right(vtlo::Adjust_Left(lines(static_cast<std::size_t>(first + 2)).View()));
    }
    title = Quoted_Or_Whole(text);
}

void Cif_Get_Z(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& z) {
    z = 0;
    Numbers num(lines.Element_Length());
    Legacy_Read_Key_Value(lines, first, last, "_cell_formula_units_Z", num.values, num.integers, num.count);
    // z stays 0 when the tag is absent or does not give exactly one number.
    if (num.count == 1) z = num.integers[0];
}

}  // namespace vtlo_legacy
