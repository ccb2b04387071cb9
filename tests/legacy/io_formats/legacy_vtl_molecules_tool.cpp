// Prints the molecular crystal that the structure-file dispatch makes of a
// file:
//   legacy_vtl_molecules_tool <file> [kind [phase]]
// Lines: "error <0|1> <message>", "cell a b c alpha beta gamma", "orth" and
// the nine elements of Cr_Orth_cel row by row, "counts <free> <molecules>",
// then per molecule "mol <name or -> <in_crystal> <euler_set> <angle_kind or
// -> <natoms>" followed by the centre, the angles and euler_matrix row by row.
// Numbers with 9 significant digits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "legacy/io_formats/vtlo_io_formats.h"

using namespace vtlo_legacy;

namespace {

std::string W(const vtlo::Fixed_String& s) { return s.Blank() ? std::string("-") : std::string(s.Trimmed()); }
double D(float v) { return static_cast<double>(v); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: legacy_vtl_molecules_tool <file> [kind [phase]]\n");
        return 2;
    }
    std::optional<std::string_view> kind;
    if (argc > 2) kind = argv[2];
    std::optional<int32_t> phase;
    if (argc > 3) phase = std::atoi(argv[3]);
    MOLECULAR_CRYSTAL_TYPE c;
    Read_Structure_File_Mol_Crystal(argv[1], c, kind, phase);
    std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    std::printf("cell %.9g %.9g %.9g %.9g %.9g %.9g\n", D(c.cell.cell[0]), D(c.cell.cell[1]), D(c.cell.cell[2]),
                D(c.cell.ang[0]), D(c.cell.ang[1]), D(c.cell.ang[2]));
    std::printf("orth");
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::printf(" %.9g", D(c.cell.Cr_Orth_cel(i, j)));
    std::printf("\ncounts %d %d\n", c.free_count, c.mol_count);
    for (int32_t k = 1; k <= c.mol_count; ++k) {
        const MOLECULE_TYPE& m = c.molecules(k);
        std::printf("mol %s %d %d %s %d", W(m.name).c_str(), m.in_crystal ? 1 : 0, m.euler_set ? 1 : 0,
                    W(m.angle_kind).c_str(), m.natoms);
        for (float v : m.centre) std::printf(" %.9g", D(v));
        for (float v : m.angles) std::printf(" %.9g", D(v));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::printf(" %.9g", D(m.euler_matrix(i, j)));
        std::printf("\n");
    }
    return 0;
}
