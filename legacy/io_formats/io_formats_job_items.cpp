// Keyword readers of job files: cell, wavelengths, sin(theta)/lambda range,
// space-group text and setting transformation.
#include <optional>
#include <string>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"

namespace vtlo_legacy {

using io_formats_detail::Numbers;
using io_formats_detail::Set_Format_Error;
using io_formats_detail::Std_Numbers;

// Pulls single keyword items out of job-file text into the caller's variables, each reader
// choosing its result from how many numbers follow the keyword. Results come back through
// reference arguments, and refusals go to the shared format-error flag and message. Each reader
// clears that record on entry, so a caller must test it before calling the next one. The
// wavelength and range readers fall back on defaults where the cell, group and transformation
// readers report an error.
void Get_Cell_From_Line(vtlo::Fixed_String& line, Job_Cell_Parameters& cell) {
    Clear_Format_Error();
    vtlo::Fixed_String word(line.Length() > 0 ? line.Length() : 1);
    Legacy_Cut_Word(line, nullptr, &word);
    // Just the first four characters are compared, in upper case, so "cell" and "CELLS" both pass;
    // the min keeps a shorter word within its length.
    if (Legacy_Upper_Case(word.View().substr(0, std::min<std::size_t>(4, word.Length()))) != "CELL") {
        Set_Format_Error(" Error reading the CELL keyword");
        return;
    }
    Numbers num(line.Length());
    GETNUM(line.View(), num.values, num.integers, num.count);
    // The count must be exact: five or seven numbers are refused, and cell keeps what it held
    // before the call.
    if (num.count != 6) {
        Set_Format_Error(" Error reading the Cell Parameters");
        return;
    }
    for (std::size_t i = 0; i < 6; ++i) cell[i] = num.values[i];
}

void Job_Get_Cell(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, Job_Cell_Parameters& cell) {
    Clear_Format_Error();
    Numbers num(lines.Element_Length());
    Legacy_Read_Key_Value(lines, first, last, "cell", num.values, num.integers, num.count);
    if (num.count != 6) {
        Set_Format_Error(" Bad Cell Parameters...");
        return;
    }
    for (std::size_t i = 0; i < 6; ++i) cell[i] = num.values[i];
}

void Job_Get_Cell_Record(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, LEGACY_CELL_TYPE& cell,
                         std::optional<std::string_view> CarType) {
    Clear_Format_Error();
    Std_Numbers num(lines.Element_Length());
    Legacy_Get_Num_Std_Array(lines, first, last, "cell", num.values, num.sigmas, num.count);
    if (num.count != 6) {
        Set_Format_Error(" Bad Cell Parameters...");
        return;
    }
    // The numbers are taken by position: the first three are the lengths, the next three the
    // angles, and the sigmas below follow the same order.
    const Legacy_Cell_Vec3 abc{num.values[0], num.values[1], num.values[2]};
    const Legacy_Cell_Vec3 ang{num.values[3], num.values[4], num.values[5]};
    // Without a CarType from the caller the cell is set with "A".
    Legacy_Set_Crystal_Cell(abc, ang, cell, CarType ? *CarType : std::string_view("A"));
    // stored whatever the cell routine made of the cell (its failure is its own)
    cell.scell = {num.sigmas[0], num.sigmas[1], num.sigmas[2]};
    cell.sang = {num.sigmas[3], num.sigmas[4], num.sigmas[5]};
}

void Job_Get_Wavelength(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, float& lambda1,
                        float& lambda2, float& ratio) {
    Clear_Format_Error();
    // Set ahead of the switch because some cases leave them alone: no number keeps both values,
    // one number keeps the ratio at 0.
    lambda1 = 1.54056f;
    ratio = 0.0f;
    Numbers num(lines.Element_Length());
    Legacy_Read_Key_Value(lines, first, last, "wave", num.values, num.integers, num.count);
    switch (num.count) {
        case 0: lambda2 = 1.54056f; break;
        // A single wavelength fills both variables, so "wave 1.5" gives 1.5, 1.5 and ratio 0.
        case 1: lambda1 = lambda2 = num.values[0]; break;
        case 2:
            lambda1 = num.values[0];
            lambda2 = num.values[1];
            // Two wavelengths without a ratio get 0.5; a third number on the line would take its
            // place.
            ratio = 0.5f;
            break;
        default:  // further numbers are counted, the first three kept
            lambda1 = num.values[0];
            lambda2 = num.values[1];
            ratio = num.values[2];
            break;
    }
}

void Job_Get_Sintl_Range(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, float& stlmin,
                         float& stlmax) {
    Clear_Format_Error();
    Numbers num(lines.Element_Length());
    Legacy_Read_Key_Value(lines, first, last, "rngsl", num.values, num.integers, num.count);
    switch (num.count) {
        case 0:
            stlmin = 0.0f;
            stlmax = 1.0f;
            break;
        case 1:
            stlmin = 0.0f;
            // One number is the upper limit: "rngsl 0.6" gives the range 0 to 0.6, while two
            // numbers give both ends.
            stlmax = num.values[0];
            break;
        default:
            stlmin = num.values[0];
            stlmax = num.values[1];
            break;
    }
}

void Job_Get_Space_Group(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, vtlo::Fixed_String& spg,
                         bool subgroup) {
    Clear_Format_Error();
    vtlo::Fixed_String text = io_formats_detail::Line_Text(lines);
    // An ATOM line is no group line, whatever its label holds (a label Spgr
    // gave its line as the symbol): the keywords are searched in the lines
    // with those blanked.
    const std::string_view key = subgroup ? "subg" : "spgr";
    const int32_t end = io_formats_detail::Range_End(lines, last);
    // Stays empty unless an ATOM line really holds a keyword, so the usual job is searched without
    // copying its lines.
    std::optional<vtlo::Fixed_String_Array> without_atoms;
    for (int32_t i = std::max(first, 1); i <= end; ++i) {
        const std::string_view l = lines(static_cast<std::size_t>(i)).View();
        if (Legacy_Upper_Case(l.substr(0, std::min<std::size_t>(4, l.size()))) != "ATOM") continue;
        const std::string low = Legacy_Lower_Case(l);
        if (low.find(key) == std::string::npos && low.find("spaceg") == std::string::npos &&
            low.find("shub") == std::string::npos)
            continue;
        // The copy is made at the first such line and reused for later ones; making it again would
        // bring back lines already blanked.
        if (!without_atoms) without_atoms = lines;
        (*without_atoms)(static_cast<std::size_t>(i)).Clear();
    }
    const vtlo::Fixed_String_Array& searched = without_atoms ? *without_atoms : lines;
    // one copy of first serves the three searches
    Legacy_Read_Key_Str(searched, first, last, key, text);
    // The fallbacks run in a fixed order, each one when the text is still blank, so a "spgr" or
    // "subg" entry wins over "spaceg", and that over "shub".
    if (text.Blank()) Legacy_Read_Key_Str(searched, first, last, "spaceg", text);
    if (text.Blank()) Legacy_Read_Key_Str(searched, first, last, "shub", text);
    if (text.Blank()) {
        Set_Format_Error(" Problems reading the Space Group symbol/number");
        return;
    }
    // Assigned on success alone; after the error above, spg still holds the caller's text.
    spg = text.Trimmed();
}

void Job_Get_Transformation(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last,
                            vtlo::Mat_View<float> trans, vtlo::Vec_View<float> orig) {
    Clear_Format_Error();
    Numbers num(lines.Element_Length());
    vtlo::Fixed_String rest = io_formats_detail::Line_Text(lines);
    // The line is read in two ways at once: as numbers, and as text in rest for the symbolic form
    // tried further down.
    Legacy_Read_Key_Value(lines, first, last, "trans", num.values, num.integers, num.count, "#", &rest);
    if (num.count == 12 && !Legacy_Text_Error) {
        // The first nine numbers fill the matrix row by row: trans(2,3) takes index 3*1+3-1 = 5,
        // the sixth number. The origin follows from index 9.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) trans(i, j) = num.values[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
        for (int i = 1; i <= 3; ++i) orig(i) = num.values[static_cast<std::size_t>(8 + i)];
        return;
    }
    if (rest.Blank()) {
        Set_Format_Error(" Bad matrix/origin setting...");
        return;
    }
    // The symbolic form is read into local arrays, so a text that is refused leaves trans and orig
    // unchanged.
    float m[3][3] = {};
    float o[3] = {};
    Legacy_Read_Setting(rest.View(), m, o);
    if (Legacy_Text_Error) {
        Set_Format_Error(" Bad matrix/origin setting in string: " + std::string(rest.Trimmed()) + " -> " +
                         std::string(Legacy_Text_Error_Message.Trimmed()));
        return;
    }
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) trans(i, j) = m[i - 1][j - 1];
        orig(i) = o[i - 1];
    }
}

}  // namespace vtlo_legacy
