// Drives the job-file routines of the older structure-file module for the
// Python tests.
//
//   legacy_job_files_tool job FILE FIRST LAST
//       the job information of lines FIRST..LAST of FILE: one line per
//       pattern "pattern I KIND|" then the ranges, and the phase names
//   legacy_job_files_tool vtl FILE [PHASE]
//       the structure of a phase: error state, cell, group (its operator
//       texts), one "atom" line per atom
//   legacy_job_files_tool write FILE OUT [PHASE]
//       the structure of a phase written by Write_VTL (scattering-factor
//       symbols in the type column) to OUT, then as "vtl"
//
// Reals are printed with 9 significant digits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// Collects the lines first because the fixed-width array needs its count and width when it is
// built. The longest line sets the width: lines of 5 and 8 characters give two entries of width 8.
// A file that cannot be opened reads like an empty one and gives no entries.
vtlo::Fixed_String_Array Read_Lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> l;
    // Starting at 1 keeps the width positive when the file is empty or holds only empty lines.
    std::size_t width = 1;
    for (std::string s; std::getline(in, s);) {
        width = std::max(width, s.size());
        l.push_back(s);
    }
    vtlo::Fixed_String_Array a(l.size(), width);
    // The array counts from 1 and the vector from 0, hence the shift.
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

// Nine significant digits are enough to tell any two single-precision values apart, so the tests
// can compare results exactly.
void Put(const char* key, const INTERVAL_TYPE& r) {
    std::printf(" %s %.9g %.9g", key, static_cast<double>(r.low), static_cast<double>(r.high));
}

// Hands the range to Read_Job_Description unchecked and prints whatever it left in j; the exit
// status is 0 in every case.
int Job(const char* path, int32_t first, int32_t last) {
    const vtlo::Fixed_String_Array lines = Read_Lines(path);
    JOB_INFO_TYPE j;
    Read_Job_Description(lines, first, last, j);
    std::printf("title %s|\n", std::string(j.title.Trimmed()).c_str());
    std::printf("counts %d %d %d\n", j.num_phases, j.num_patterns, j.num_commands);
    std::printf("uvwxy %.9g %.9g %.9g %.9g %.9g step %.9g backgd %.9g\n", double(j.par_u), double(j.par_v),
                double(j.par_w), double(j.par_x), double(j.par_y), double(j.step), double(j.background));
    for (int32_t i = 1; i <= j.num_patterns; ++i) {
        // The closing bar marks where the text ends, so a kind that is empty or contains blanks
        // can still be split from the ranges.
        std::printf("pattern %d %s|", i, std::string(j.pattern_kind(i).Trimmed()).c_str());
        Put("sinthl", j.range_sinthl(i));
        Put("q", j.range_q(i));
        Put("d", j.range_d(i));
        Put("tth", j.range_two_theta(i));
        Put("energy", j.range_energy(i));
        Put("tof", j.range_tof(i));
        Put("wave", j.wavelength(i));
        std::printf(" ratio %.9g c1 %.9g c2 %.9g\n", double(j.ratio(i)), double(j.conv_const_1(i)),
                    double(j.conv_const_2(i)));
    }
    for (int32_t i = 1; i <= j.num_phases; ++i)
        std::printf("phase %d %s|\n", i, std::string(j.phase_name(i).Trimmed()).c_str());
    return 0;
}

void Put3(const char* key, const std::array<float, 3>& v) {
    std::printf(" %s %.9g %.9g %.9g", key, double(v[0]), double(v[1]), double(v[2]));
}
void Put6(const char* key, const Legacy_Aniso6& v) {
    std::printf(" %s", key);
    for (float x : v) std::printf(" %.9g", double(x));
}

// The error state comes from the module's globals, not from an argument, so this must run before
// anything else changes them. In write mode it shows their state after Write_VTL.
void Put_Structure(const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& g, const ATOM_LIST_TYPE& atoms) {
    std::printf("error %d %s|\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    std::printf("cell");
    Put3("abc", cell.cell);
    Put3("ang", cell.ang);
    Put3("sabc", cell.scell);
    Put3("sang", cell.sang);
    std::printf("\n");
    std::printf("group %d %d %s|\n", g.numspg, g.multip, std::string(g.spg_symb.Trimmed()).c_str());
    // The multiplicity alone does not bound the loop: with multiplicity 8 and 4 stored texts, 4
    // lines are printed. Allocated() is tested before Size() is asked.
    for (int32_t k = 1; k <= g.multip && g.symb_op.Allocated() && k <= g.symb_op.Size(); ++k)
        std::printf("op %s\n", std::string(g.symb_op(k).Trimmed()).c_str());
    for (int32_t i = 1; i <= atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        std::printf("atom %s|%s|%s|%s|%s|", std::string(a.label.Trimmed()).c_str(), a.chem_symb.Str().c_str(),
                    std::string(a.sfac_symb.Trimmed()).c_str(), a.u_type.Str().c_str(), a.th_type.Str().c_str());
        Put3("x", a.x);
        Put3("sx", a.x_std);
        std::printf(" biso %.9g %.9g occ %.9g %.9g mult %d charge %.9g moment %.9g", double(a.biso),
                    double(a.biso_std), double(a.occ), double(a.occ_std), a.mult, double(a.charge),
                    double(a.moment));
        Put6("u", a.u);
        Put6("su", a.u_std);
        std::printf("\n");
    }
}

// A null out means read and print only; otherwise the structure is also written, between the
// reading and the printing.
int Structure(const char* path, int32_t phase, const char* out) {
    const vtlo::Fixed_String_Array lines = Read_Lines(path);
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE g;
    ATOM_LIST_TYPE atoms;
    // The flag is global to the module, so it is cleared to make the printed state belong to this
    // run.
    io_formats_error = false;
    Read_VTL_Structure(lines, static_cast<int32_t>(lines.Size()), cell, g, atoms, std::nullopt, phase);
    if (out) {
        const int32_t unit = 20;
        // If the output cannot be opened, the tool ends with status 1 and prints no structure.
        if (!vtlo::Open_Unit(unit, out, vtlo::Unit_Action::Overwrite).ok()) return 1;
        Write_VTL(unit, cell, g, atoms, "round trip", nullptr, true);
        vtlo::Close_Unit(unit);
    }
    Put_Structure(cell, g, atoms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    // argc counts the program name and the command too, so three operands make 5. std::atoi turns
    // text that is not a number into 0.
    if (cmd == "job" && argc == 5) return Job(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    // Without a PHASE operand, phase 1 is read.
    if (cmd == "vtl" && (argc == 3 || argc == 4)) return Structure(argv[2], argc == 4 ? std::atoi(argv[3]) : 1, nullptr);
    if (cmd == "write" && (argc == 4 || argc == 5))
        return Structure(argv[2], argc == 5 ? std::atoi(argv[4]) : 1, argv[3]);
    // Reached for an unknown command or a wrong operand count; status 2 keeps this apart from the
    // 1 of a failed open.
    std::fprintf(stderr, "usage: legacy_job_files_tool job FILE FIRST LAST\n");
    return 2;
}
