// Prints the crystal structure that a reader of the older structure-file
// module makes of a file:
//   legacy_structure_readers_tool cif <file> [phase]
//   legacy_structure_readers_tool shx <file>
//   legacy_structure_readers_tool symbol <file>   "symbol <text>" of the
//       Hermann-Mauguin symbol found in the whole file, then the structure
//   legacy_structure_readers_tool spgr            one group text a line on
//       standard input, each read as the "spgr" line of a job file (after a
//       cell line): one line each, "<error 0|1>|<message>|<symmetry error
//       0|1>|<multip>|<numspg>|<operators as r11 .. r33 t1 t2 t3, ";"
//       between them>"
// Lines: "error <0|1> <message>", "cell a b c alpha beta gamma",
// "cell_su ...", "group <multip> <symbol>", one "op r11 .. r33 t1 t2 t3"
// per operator (rotation by rows), then one line per atom:
// "atom label chem sfac ("-" for a blank text) x y z x_su y_su z_su occ occ_su mult th_type u_type
//  biso biso_su ueq u11 u22 u33 u12 u13 u23". Numbers with 9 significant digits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"

using namespace vtlo_legacy;

namespace {

// A text field of a printed line: "-" when blank.
std::string W(const vtlo::Fixed_String& s) { return s.Blank() ? std::string("-") : std::string(s.Trimmed()); }
double D(float v) { return static_cast<double>(v); }

void Print(const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& g, const ATOM_LIST_TYPE& atoms) {
    std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    std::printf("cell %.9g %.9g %.9g %.9g %.9g %.9g\n", D(cell.cell[0]), D(cell.cell[1]), D(cell.cell[2]),
                D(cell.ang[0]), D(cell.ang[1]), D(cell.ang[2]));
    std::printf("cell_su %.9g %.9g %.9g %.9g %.9g %.9g\n", D(cell.scell[0]), D(cell.scell[1]), D(cell.scell[2]),
                D(cell.sang[0]), D(cell.sang[1]), D(cell.sang[2]));
    std::printf("group %d %s\n", g.multip, std::string(g.spg_symb.Trimmed()).c_str());
    for (int32_t k = 1; k <= g.multip && k <= g.symop.Size(); ++k) {
        const SYM_OPER_TYPE& op = g.symop(k);
        std::printf("op");
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::printf(" %d", op.rot(i, j));
        for (float t : op.tr) std::printf(" %.9g", D(t));
        std::printf("\n");
    }
    for (int32_t i = 1; i <= atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        std::printf("atom %s %s %s", W(a.label).c_str(), W(a.chem_symb).c_str(), W(a.sfac_symb).c_str());
        for (float v : a.x) std::printf(" %.9g", D(v));
        for (float v : a.x_std) std::printf(" %.9g", D(v));
        std::printf(" %.9g %.9g %d %s %s %.9g %.9g %.9g", D(a.occ), D(a.occ_std), a.mult,
                    std::string(a.th_type.Trimmed()).c_str(), std::string(a.u_type.Trimmed()).c_str(), D(a.biso),
                    D(a.biso_std), D(a.u_equiv));
        for (float v : a.u) std::printf(" %.9g", D(v));
        std::printf("\n");
    }
}

}  // namespace

// The group of a job file whose "spgr" line holds text.
void Job_Group(const std::string& text) {
    const std::vector<std::string> job{"cell 5 6 7 90 90 90", "spgr " + text};
    vtlo::Fixed_String_Array lines(job.size(), 80);
    for (std::size_t i = 0; i < job.size(); ++i) lines(i + 1) = job[i];
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE g;
    ATOM_LIST_TYPE atoms;
    Clear_Format_Error();
    Read_VTL_Structure(lines, static_cast<int32_t>(lines.Size()), cell, g, atoms);
    std::printf("%d|%s|%d|%d|%d|", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str(),
                legacy_symm_error ? 1 : 0, g.multip, g.numspg);
    for (int32_t k = 1; k <= g.multip && k <= g.symop.Size(); ++k) {
        const SYM_OPER_TYPE& op = g.symop(k);
        std::printf(k > 1 ? ";" : "");
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::printf("%d ", op.rot(i, j));
        std::printf("%.9g %.9g %.9g", D(op.tr[0]), D(op.tr[1]), D(op.tr[2]));
    }
    std::printf("\n");
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "spgr") {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            Job_Group(std::string(vtlo::Trim_Right(buffer, "\r\n")));
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: legacy_structure_readers_tool cif <file> [phase]\n");
        return 2;
    }
    const std::string mode = argv[1];
    FILE_LIST_TYPE file;
    Clear_Format_Error();
    Legacy_Read_File(argv[2], file);
    const vtlo::Fixed_String_Array lines = File_List_Lines(file);
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE group;
    ATOM_LIST_TYPE atoms;
    if (mode == "symbol") {
        vtlo::Fixed_String symbol(20);
        int32_t first = 1;
        Find_CIF_Group_Symbol(lines, first, file.line_count, symbol);
        std::printf("symbol %s\n", std::string(symbol.Trimmed()).c_str());
    }
    if (mode == "cif" || mode == "symbol") {
        std::optional<int32_t> phase;
        if (argc > 3) phase = std::atoi(argv[3]);
        Read_CIF_Structure(lines, file.line_count, cell, group, atoms, std::nullopt, phase);
    } else if (mode == "shx") {
        Read_Shelx_Structure(lines, file.line_count, cell, group, atoms);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    Print(cell, group, atoms);
    return 0;
}
