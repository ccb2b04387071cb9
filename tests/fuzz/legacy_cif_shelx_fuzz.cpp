// The older structure-file module's phase locators and CIF and SHELX item
// readers on an arbitrary file. Byte 0: bits 0-2 the locator and file name
// (CIF, MDX, or by extension: ".cif", ".MDX", ".txt", none, a dotted folder),
// bits 3-4 the element length of the caller's name array (3, 40, 200 or 1),
// bits 5-7 the room of the caller's arrays of the item readers. The rest is
// the file. After the locator every item reader runs on each phase found
// (or on the whole file when none is), starting at the phase's first line.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

namespace {

using Locator = void (*)(std::string_view, int32_t&, vtlo::Fixed_String_Array&, std::vector<Phase_Line_Range>&);

void Items(const vtlo::Fixed_String_Array& lines, int32_t first, int32_t last, std::size_t room) {
    int32_t f = first;
    Job_Cell_Parameters cell{}, su{};
    Cif_Get_Cell(lines, f, last, cell, &su);
    vtlo::Fixed_String text(room * 8 + 1);
    Cif_Get_Chemical_Name(lines, f = first, last, text);
    int32_t n = 0;
    vtlo::Fixed_String_Array words(room, 4);
    std::vector<float> counts(room);
    Cif_Get_Formula(lines, f = first, last, n, words, &counts);
    if (n < 0 || static_cast<std::size_t>(n) > words.Size() || static_cast<std::size_t>(n) > counts.size())
        __builtin_trap();
    Cif_Get_Formula(lines, f = first, last, n, words);
    Cif_Get_Hall_Symbol(lines, f = first, last, text);
    float a = 0, b = 0;
    Cif_Get_Wavelength(lines, f = first, last, a);
    Cif_Get_Pressure(lines, f = first, last, a, b);
    Cif_Get_Temperature(lines, f = first, last, a, b);
    vtlo::Fixed_String_Array ops(room, 40);
    Cif_Get_Symmetry_Operators(lines, f = first, last, n, ops);
    if (n < 0 || static_cast<std::size_t>(n) > ops.Size()) __builtin_trap();
    Cif_Get_Title(lines, f = first, last, text);
    int32_t z = 0;
    Cif_Get_Z(lines, f = first, last, z);

    float wave = 0;
    Shelx_Get_Cell(lines, f = first, last, cell, &su, &wave, &z);
    Shelx_Get_Cell(lines, f = first, last, cell);
    vtlo::Fixed_String_Array sfac(room, 4);
    std::vector<float> unit(room);
    Shelx_Get_Content(lines, f = first, last, n, sfac, &unit);
    if (n < 0 || static_cast<std::size_t>(n) > sfac.Size() || unit.size() < 15)
        __builtin_trap();
    std::vector<float> fvar(room);
    Shelx_Get_Free_Variables(lines, f = first, last, n, fvar);
    if (n < 0 || fvar.size() < std::max<std::size_t>(n, 15)) __builtin_trap();
    int32_t latt = 0;
    Shelx_Get_Lattice(lines, f = first, last, latt);
    vtlo::Fixed_String_Array symm(room, 40);
    Shelx_Get_Symmetry(lines, f = first, last, n, symm);
    if (n < 0 || static_cast<std::size_t>(n) > symm.Size()) __builtin_trap();
    Shelx_Get_Title(lines, f = first, last, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    static const char* const names[] = {"/p.cif", "/p.mdx", "/p.cif", "/p.MDX", "/p.txt", "/p", "/d.cif/p", "/p.CIFX"};
    const int which = data[0] & 7;
    const std::string path = dir + names[which];
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    vtlo_fuzz::Write_File(path, vtlo_fuzz::As_Text(data + 1, size - 1));
    static const std::size_t name_lens[] = {3, 40, 200, 1};
    const std::size_t room = (data[0] >> 5) & 7;

    int32_t n_phases = -1;
    vtlo::Fixed_String_Array phase_names(room, name_lens[(data[0] >> 3) & 3]);
    std::vector<Phase_Line_Range> ranges(room, Phase_Line_Range{7, 7});
    const Locator locator = which == 0 ? Locate_Phases_CIF : which == 1 ? Locate_Phases_MDX : Locate_Phases_File;
    locator(path, n_phases, phase_names, ranges);

    FILE_LIST_TYPE list;
    io_formats_error = false;
    Legacy_Read_File(path, list);
    const vtlo::Fixed_String_Array lines = File_List_Lines(list);
    const int32_t nl = list.line_count;
    int32_t found = std::min<int32_t>(n_phases, static_cast<int32_t>(ranges.size()));
    if (phase_names.Size() < ranges.size()) __builtin_trap();
    for (int32_t k = 0; k < found; ++k) {
        const Phase_Line_Range r = ranges[static_cast<std::size_t>(k)];
        // a phase found lies within the file
        if (r[0] != 0 && (r[0] < 1 || r[1] < r[0] || r[1] > nl)) __builtin_trap();
    }
    if (found <= 0) {
        Items(lines, 1, nl, room);
    } else {
        for (int32_t k = 0; k < found && k < 8; ++k)
            Items(lines, ranges[static_cast<std::size_t>(k)][0], ranges[static_cast<std::size_t>(k)][1], room);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
