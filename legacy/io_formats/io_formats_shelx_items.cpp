// Single instructions of SHELX files: CELL and ZERR, SFAC and UNIT, FVAR,
// LATT, SYMM and TITL.
#include <algorithm>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Line_Text;
using io_formats_detail::Numbers;
using io_formats_detail::Range_End;

// The first line of first..last whose first word, in upper case, begins with
// the instruction's name (blank lines and "!" lines passed over); 0 if none.
int32_t Find_Instruction(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, std::string_view name) {
    // A match is by prefix and ignores case: "cell 0.71 10 ..." is found for "CELL", while a line
    // shorter than the name never matches. A first below 1 is raised to 1, as lines count from 1.
    const int32_t end = Range_End(lines, last);
    for (int32_t i = std::max(first, 1); i <= end; ++i) {
        const std::string l = vtlo::Adjust_Left(lines(static_cast<std::size_t>(i)).View());
        if (vtlo::Is_Blank(l) || l[0] == '!') continue;
        if (Legacy_Upper_Case(l.substr(0, std::min(l.size(), name.size()))) == name) return i;
    }
    return 0;
}

// The text after the instruction's word; first moves to its line.
std::string Instruction_Text(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last,
                             std::string_view name, bool& found) {
    const int32_t at = Find_Instruction(lines, first, last, name);
    found = at > 0;
    if (!found) return {};
    vtlo::Fixed_String text = Line_Text(lines);
    // The reader gets a copy of the line number with at as both start and end, so it can look at
    // no other line and cannot move first itself.
    int32_t line = at;
    Legacy_Read_Key_Str(lines, line, at, name, text);
    first = at;
    return std::string(text.Trimmed());
}

// The numbers after the instruction's word; first moves to its line when
// they could be read.
void Instruction_Numbers(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, std::string_view name,
                         Numbers& num) {
    // With no such line num is left as the caller made it, and first stays put. Callers therefore
    // detect a missing instruction by the count alone.
    const int32_t at = Find_Instruction(lines, first, last, name);
    if (at == 0) return;
    int32_t line = at;
    Legacy_Read_Key_Value(lines, line, at, name, num.values, num.integers, num.count);
    if (!Legacy_Text_Error) first = at;
}

}  // namespace

void Shelx_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, Job_Cell_Parameters& cell,
                    Job_Cell_Parameters* std, float* wave, int32_t* z) {
    // Results are built from zeros, so an absent or malformed instruction gives zeros and no old
    // values. ZERR is searched from where CELL was found, hence a ZERR above the CELL line is not
    // seen.
    cell = {};
    Job_Cell_Parameters su{};
    float lambda = 0.0f;
    int32_t zz = 0;
    Numbers c(lines.Element_Length());
    Instruction_Numbers(lines, first, last, "CELL", c);
    // CELL has the wavelength before the six cell values, which shifts them by one: "CELL 0.71073
    // 10 11 12 90 95 90" gives lambda 0.71073 and cell {10, 11, 12, 90, 95, 90}. Any count other
    // than 7 leaves all of them zero.
    if (c.count == 7) {
        lambda = c.values[0];
        for (std::size_t k = 0; k < 6; ++k) cell[k] = c.values[k + 1];
    }
    Numbers e(lines.Element_Length());
    Instruction_Numbers(lines, first, last, "ZERR", e);
    // ZERR has the same layout with Z in front, taken from the integer reading of the first
    // number; the six standard uncertainties follow.
    if (e.count == 7) {
        zz = e.integers[0];
        for (std::size_t k = 0; k < 6; ++k) su[k] = e.values[k + 1];
    }
    if (std) *std = su;
    if (wave) *wave = lambda;
    if (z) *z = zz;
}

void Shelx_Get_Content(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_elem,
                       vtlo::Fixed_String_Array& elem_type, std::vector<float>* n_elem_atm) {
    n_elem = 0;
    for (auto& e : elem_type) e.Clear();
    // The counts have at least 15 entries, all zero before UNIT is read, so elements without a
    // count read as 0.
    if (n_elem_atm) {
        if (n_elem_atm->size() < 15) n_elem_atm->resize(15);
        std::fill(n_elem_atm->begin(), n_elem_atm->end(), 0.0f);
    }
    bool found = false;
    const std::string text = Instruction_Text(lines, first, last, "SFAC", found);
    if (!vtlo::Is_Blank(text)) {
        vtlo::Fixed_String_Array words = Legacy_Word_Room(text);
        int32_t count = 0;
        Legacy_Get_Words(text, words, count);
        // The word count is held to the room in words, so the loop below cannot index past it.
        n_elem = std::clamp<int32_t>(count, 0, static_cast<int32_t>(words.Size()));
        for (int32_t k = 1; k <= n_elem; ++k)
            io_formats_detail::Grown_Element(elem_type, static_cast<std::size_t>(k)) = words(static_cast<std::size_t>(k)).View();
    }
    // A caller that passes no n_elem_atm skips UNIT altogether, and first then stays on the SFAC
    // line.
    if (!n_elem_atm) return;
    Numbers u(lines.Element_Length());
    Instruction_Numbers(lines, first, last, "UNIT", u);
    if (u.count < 1) return;
    const std::size_t n = static_cast<std::size_t>(u.count);
    if (n_elem_atm->size() < n) n_elem_atm->resize(n, 0.0f);
    std::copy(u.values.begin(), u.values.begin() + static_cast<std::ptrdiff_t>(n), n_elem_atm->begin());
}

void Shelx_Get_Free_Variables(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_fvar,
                              std::vector<float>& fvar) {
    // Without a readable FVAR the result is one variable and a vector full of 1.0. Once numbers
    // are read, the unused places up to 15 become 0.0 instead: "FVAR 0.5 0.3" gives n_fvar 2 and
    // {0.5, 0.3, 0, ...}.
    n_fvar = 1;
    if (fvar.size() < 15) fvar.resize(15);
    std::fill(fvar.begin(), fvar.end(), 1.0f);
    Numbers f(lines.Element_Length());
    Instruction_Numbers(lines, first, last, "FVAR", f);
    if (f.count < 1) return;
    n_fvar = f.count;
    const std::size_t n = std::max<std::size_t>(15, static_cast<std::size_t>(f.count));
    if (fvar.size() < n) fvar.resize(n, 1.0f);
    for (std::size_t k = 0; k < n; ++k) fvar[k] = k < static_cast<std::size_t>(f.count) ? f.values[k] : 0.0f;
}

void Shelx_Get_Lattice(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& latt) {
    // 1 is also what SHELX assumes when LATT is absent. The sign is passed on as read, since the
    // caller uses it to decide on the inversion centre.
    latt = 1;
    Numbers l(lines.Element_Length());
    Instruction_Numbers(lines, first, last, "LATT", l);
    if (l.count == 1) latt = l.integers[0];
}

void Shelx_Get_Symmetry(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, int32_t& n_oper,
                        vtlo::Fixed_String_Array& op_symb) {
    n_oper = 0;
    for (auto& o : op_symb) o.Clear();
    for (;;) {
        // The search runs on a copy, so when no further SYMM is found first keeps its place just
        // behind the last operator accepted. A SYMM without text ends the loop as well.
        int32_t at = first;
        bool found = false;
        const std::string text = Instruction_Text(lines, at, last, "SYMM", found);
        if (!found || vtlo::Is_Blank(text)) return;
        ++n_oper;
        io_formats_detail::Grown_Element(op_symb, static_cast<std::size_t>(n_oper)) = text;
        // Stepping past the line just read is what ends the loop; from at itself the same SYMM
        // would be found again.
        first = at + 1;
    }
}

void Shelx_Get_Title(const vtlo::Fixed_String_Array& lines, int32_t& first, int32_t last, vtlo::Fixed_String& title) {
    bool found = false;
    // With no TITL line the title receives the empty text and first does not move.
    title = Instruction_Text(lines, first, last, "TITL", found);
}

}  // namespace vtlo_legacy
