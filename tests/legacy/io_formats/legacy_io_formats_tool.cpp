// Prints what the older structure-file module reads from a file:
//   legacy_io_formats_tool locate <file>   phases: "n <n> <error> <message>",
//                                           then "phase <first> <last> <name>"
//   legacy_io_formats_tool cif <file>      the CIF items, one "key values" line each
//   legacy_io_formats_tool shelx <file>    the SHELX items likewise
// Numbers are printed with 9 significant digits.
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

// Nine significant digits are enough to tell any two IEEE single-precision values apart, so a
// change in the last bit of a float shows up in the output.
void Six(const char* key, const Job_Cell_Parameters& v) {
    std::printf("%s", key);
    for (float x : v) std::printf(" %.9g", static_cast<double>(x));
    std::printf("\n");
}

// Entries are read from 1 to n through the array's one-based operator(), so n must not exceed the
// number of entries; with n = 0 nothing is printed, not even the key.
void Texts(const char* key, const vtlo::Fixed_String_Array& a, int32_t n) {
    for (int32_t k = 1; k <= n; ++k)
        std::printf("%s %s\n", key, std::string(a(static_cast<std::size_t>(k)).Trimmed()).c_str());
}

// A failure is reported in the second field of the "n" line and the function still returns 0, so a
// caller has to read that field rather than the exit status.
int Locate(const std::string& file) {
    int32_t n = 0;
    vtlo::Fixed_String_Array names(0, 200);
    std::vector<Phase_Line_Range> ranges;
    Locate_Phases_File(file, n, names, ranges);
    std::printf("n %d %d %s\n", n, io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    // The count and the vector are both checked, so a count larger than the vector cannot index
    // past its end: n = 3 with two ranges prints two phase lines. Names are one-based and ranges
    // zero-based, hence k against k - 1.
    for (int32_t k = 1; k <= n && static_cast<std::size_t>(k) <= ranges.size(); ++k)
        std::printf("phase %d %d %s\n", ranges[static_cast<std::size_t>(k - 1)][0],
                    ranges[static_cast<std::size_t>(k - 1)][1],
                    std::string(names(static_cast<std::size_t>(k)).Trimmed()).c_str());
    return 0;
}

int Cif(const vtlo::Fixed_String_Array& l, int32_t last) {
    int32_t f = 1, n = 0, z = 0;
    Job_Cell_Parameters cell{}, su{};
    Cif_Get_Cell(l, f, last, cell, &su);
    Six("cell", cell);
    Six("cell_su", su);
    vtlo::Fixed_String text(200);
    Cif_Get_Chemical_Name(l, f = 1, last, text);
    std::printf("name %s\n", std::string(text.Trimmed()).c_str());
    Cif_Get_Hall_Symbol(l, f = 1, last, text);
    std::printf("hall %s\n", std::string(text.Trimmed()).c_str());
    Cif_Get_Title(l, f = 1, last, text);
    std::printf("title %s\n", std::string(text.Trimmed()).c_str());
    vtlo::Fixed_String_Array symbols(0, 4);
    std::vector<float> counts;
    Cif_Get_Formula(l, f = 1, last, n, symbols, &counts);
    // Symbol k belongs to counts[k - 1]: the first line pairs symbols(1) with counts[0]. The loop
    // has to finish before n is reused for the symmetry operators.
    for (int32_t k = 1; k <= n; ++k)
        std::printf("formula %s %.9g\n", std::string(symbols(static_cast<std::size_t>(k)).Trimmed()).c_str(),
                    static_cast<double>(counts[static_cast<std::size_t>(k - 1)]));
    float a = 0, b = 0;
    Cif_Get_Wavelength(l, f = 1, last, a);
    std::printf("wavelength %.9g\n", static_cast<double>(a));
    Cif_Get_Pressure(l, f = 1, last, a, b);
    std::printf("pressure %.9g %.9g\n", static_cast<double>(a), static_cast<double>(b));
    Cif_Get_Temperature(l, f = 1, last, a, b);
    std::printf("temperature %.9g %.9g\n", static_cast<double>(a), static_cast<double>(b));
    Cif_Get_Z(l, f = 1, last, z);
    std::printf("z %d\n", z);
    vtlo::Fixed_String_Array ops(0, 80);
    Cif_Get_Symmetry_Operators(l, f = 1, last, n, ops);
    Texts("op", ops, n);
    return 0;
}

int Shelx(const vtlo::Fixed_String_Array& l, int32_t last) {
    int32_t f = 1, n = 0, z = 0;
    Job_Cell_Parameters cell{}, su{};
    float wave = 0;
    // Wavelength and Z come out of the same call as the cell, through the optional pointers,
    // unlike the separate calls in Cif.
    Shelx_Get_Cell(l, f, last, cell, &su, &wave, &z);
    Six("cell", cell);
    Six("cell_su", su);
    std::printf("wavelength %.9g\nz %d\n", static_cast<double>(wave), z);
    int32_t latt = 0;
    Shelx_Get_Lattice(l, f = 1, last, latt);
    std::printf("latt %d\n", latt);
    vtlo::Fixed_String_Array ops(0, 80);
    Shelx_Get_Symmetry(l, f = 1, last, n, ops);
    // Print before the content call below, which overwrites n with its own count.
    Texts("symm", ops, n);
    vtlo::Fixed_String_Array sfac(0, 8);
    std::vector<float> unit;
    Shelx_Get_Content(l, f = 1, last, n, sfac, &unit);
    Texts("sfac", sfac, n);
    vtlo::Fixed_String title(200);
    Shelx_Get_Title(l, f = 1, last, title);
    std::printf("title %s\n", std::string(title.Trimmed()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: legacy_io_formats_tool locate|cif|shelx <file>\n");
        return 2;
    }
    const std::string what = argv[1];
    // Handled before the shared read because Locate passes on the file name, not loaded lines.
    if (what == "locate") return Locate(argv[2]);
    FILE_LIST_TYPE list;
    Legacy_Read_File(argv[2], list);
    if (io_formats_error) {
        std::fprintf(stderr, "%s\n", std::string(io_formats_message.Trimmed()).c_str());
        return 1;
    }
    const vtlo::Fixed_String_Array lines = File_List_Lines(list);
    if (what == "cif") return Cif(lines, list.line_count);
    if (what == "shelx") return Shelx(lines, list.line_count);
    // An unknown mode is noticed only after the file was read, so with a file that fails to load
    // the exit status is 1 instead of 2.
    return 2;
}
