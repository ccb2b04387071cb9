// The older structure-file module's readers of whole structures on arbitrary
// lines: byte 0 chooses the reader (its value modulo 6) and, above that, the
// frame code and whether the phase is given; byte 1 is the phase (a signed
// number). The rest is the file, held in memory as the module's array of
// lines. A group a reader accepts holds each operator once and the product
// of every two.
//   0  a CIF data block into cell, group and atoms
//   1  the atom loops and the H-M symbol of a CIF file, from line 1
//   2  a SHELX instruction file into cell, group and atoms
//   3  SHELX atom lines with the SFAC names and FVAR values of the file
//   4  a phase of a control file into cell, group and atoms
//   5  the file as the caller's lines through the dispatch into a molecular
//      crystal (the kind code from the bits above the frame choice: none,
//      "vtl", "cif", "shx", "mdx"), then the molecules of the phase into a
//      crystal of a monoclinic cell, or of no cell when the frame is given
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/support/legacy_group_checks.h"
#include "tests/fuzz/legacy_fuzz_lines.h"

using namespace vtlo_legacy;

namespace {

void Check_Atoms(const ATOM_LIST_TYPE& atoms) {
    if (atoms.num_atoms < 0 || atoms.num_atoms > atoms.atoms.Size()) __builtin_trap();
}

void Check_Crystal(const MOLECULAR_CRYSTAL_TYPE& c) {
    if (c.free_count < 0 || c.free_count > c.free_atoms.Size()) __builtin_trap();
    if (c.mol_count < 0 || c.mol_count > c.molecules.Size()) __builtin_trap();
    for (int32_t j = 1; j <= c.mol_count; ++j) {
        const MOLECULE_TYPE& m = c.molecules(j);
        if (m.euler_set && !m.in_crystal) __builtin_trap();
        if (m.natoms < 0 || (m.natoms > 0 && m.coord.Cols() < m.natoms)) __builtin_trap();
    }
}

std::vector<std::string> Texts_Of(const vtlo::Fixed_String_Array& lines) {
    std::vector<std::string> t;
    for (const vtlo::Fixed_String& l : lines) t.emplace_back(l.Trimmed());
    return t;
}

const char* const kind_codes[] = {"vtl", "cif", "shx", "mdx"};

const char* const car_types[] = {"A", "BA", "CA", "AC", "BC", "Q"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 2) return 0;
    const int reader = data[0] % 6;
    const int more = data[0] / 6;
    const vtlo::Fixed_String_Array lines = File_List_Lines(vtlo_fuzz::Legacy_Lines_Of(vtlo_fuzz::As_Text(data + 2, size - 2)));
    const int32_t n = static_cast<int32_t>(lines.Size());
    const std::optional<int32_t> phase =
        more & 1 ? std::optional<int32_t>(static_cast<int8_t>(data[1])) : std::nullopt;
    const std::optional<std::string_view> car =
        more & 2 ? std::optional<std::string_view>(car_types[(more >> 2) % 6]) : std::nullopt;
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    Clear_Format_Error();
    switch (reader) {
        case 0:
            Read_CIF_Structure(lines, n, cell, group, atoms, car, phase);
            break;
        case 1: {
            int32_t first = 1, count = -1;
            Read_CIF_Atom_Loops(lines, first, n, count, atoms);
            if (count != atoms.num_atoms) __builtin_trap();
            vtlo::Fixed_String symbol(more & 1 ? 4 : 20);
            first = 1;
            Find_CIF_Group_Symbol(lines, first, n, symbol);
            break;
        }
        case 2:
            Read_Shelx_Structure(lines, n, cell, group, atoms, car);
            break;
        case 3: {
            int32_t first = 1, count = 0;
            vtlo::Fixed_String_Array species(0, 4);
            Shelx_Get_Content(lines, first, n, count, species);
            std::vector<float> fvar;
            int32_t n_fvar = 0;
            first = 1;
            Shelx_Get_Free_Variables(lines, first, n, n_fvar, fvar);
            Legacy_Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, cell);
            // the count of free variables as read, or any other (more than the
            // values given too)
            const int32_t given = more & 1 ? n_fvar : static_cast<int32_t>(data[1] % 40);
            Read_Shelx_Atom_Lines(lines, static_cast<int8_t>(data[1]) % 8, n, given, fvar, species, cell, atoms);
            break;
        }
        case 4:
            Read_MDX_Phase(lines, n, cell, group, atoms, car, phase);
            break;
        case 5: {
            FILE_LIST_TYPE list;
            list.lines = Texts_Of(lines);
            list.line_count = n;
            const int k = (more >> 2) % 5;
            const std::optional<std::string_view> kind =
                k == 0 ? std::nullopt : std::optional<std::string_view>(kind_codes[k - 1]);
            MOLECULAR_CRYSTAL_TYPE c;
            JOB_INFO_TYPE info;
            Read_Structure_File_Mol_Crystal("", c, kind, phase, &info, n > 0 ? &list : nullptr, car);
            Check_Crystal(c);
            MOLECULAR_CRYSTAL_TYPE m;
            if (!(more & 2)) Legacy_Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, m.cell);
            Clear_Format_Error();
            Read_VTL_Molecules_In_Phase(lines, n, m, phase);
            Check_Crystal(m);
            break;
        }
    }
    Check_Atoms(atoms);
    // a group a reader accepted holds each operator once and the product of every two
    if (!io_formats_error && !legacy_symm_error && group.multip > 0 &&
        (!test_support::Legacy_Operators_Distinct(group) || !test_support::Legacy_Operators_Closed(group)))
        __builtin_trap();
    return 0;
}
