// Drives Read_Magnetic_Structure_File. Each line of standard input is a
// request, tab-separated: file name, file kind, phase, "1" to ask for the
// job information, the line list and the frame code; "-" leaves an optional
// argument out. The line list is "-" (none), or "PATH:N": the lines of PATH
// with line count N (0: an empty list that receives the file's lines).
// Each request writes, tab-separated: "E", flag and message; "C", the cell
// lengths and angles, then their s.u.; "G", shubnikov_number, bns_number,
// bns_symbol, magnetic_type, multiplicity, num_lattice, num_anti_lattice,
// trn_to_standard; an "O" line per operator (rotation row by row,
// translation, time reversal); "J", title and phase count (with the job
// information); "F", the list's line count and lines held (with a list);
// "N", num_atoms and the atoms allocated; an "A" line per atom (label, x,
// occ, mult, m_xyz, moment, th_type, u_type, u, u_std); then "END".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_text.h"
#include "tests/support/split_text.h"

using namespace vtlo_legacy;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(vtlo::Trim_Right(s.View())); }

template <std::size_t N>
void Values(const std::array<float, N>& v) {
    for (std::size_t k = 0; k < N; ++k) std::printf("%s%.7g", k ? " " : "", v[k]);
}

}  // namespace

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        const std::vector<std::string> w = vtlo_test::Split_Fields(line, '\t');
        auto arg = [&](std::size_t k) { return k < w.size() ? w[k] : std::string("-"); };
        const std::string kind = arg(1), phase = arg(2), job = arg(3), list = arg(4), car = arg(5);

        LEGACY_CELL_TYPE cell;
        MAGNETIC_SPACE_GROUP_TYPE g;
        ATOM_LIST_TYPE atoms;
        JOB_INFO_TYPE info;
        FILE_LIST_TYPE file_list;
        if (list != "-") {
            const std::size_t colon = list.rfind(':');
            std::ifstream in(list.substr(0, colon));
            for (std::string l; std::getline(in, l);) file_list.lines.push_back(l);
            file_list.line_count = std::stoi(list.substr(colon + 1));
            if (file_list.line_count == 0) file_list.lines.clear();
        }
        std::optional<std::string_view> kind_arg, car_arg;
        if (kind != "-") kind_arg = kind;
        if (car != "-") car_arg = car;
        std::optional<int32_t> phase_arg;
        if (phase != "-") phase_arg = std::stoi(phase);
        Read_Magnetic_Structure_File(w[0], cell, g, atoms, kind_arg, phase_arg, job == "1" ? &info : nullptr,
                                     list != "-" ? &file_list : nullptr, car_arg);

        std::printf("E\t%d\t%s\n", io_formats_error ? 1 : 0, T(io_formats_message).c_str());
        std::printf("C\t");
        Values(cell.cell);
        std::printf(" ");
        Values(cell.ang);
        std::printf("\t");
        Values(cell.scell);
        std::printf(" ");
        Values(cell.sang);
        std::printf("\n");
        std::printf("G\t%d\t%s\t%s\t%d\t%d\t%d\t%d\t%s\n", g.shubnikov_number, T(g.bns_number).c_str(),
                    T(g.bns_symbol).c_str(), g.magnetic_type, g.multiplicity, g.num_lattice,
                    g.num_anti_lattice, T(g.trn_to_standard).c_str());
        for (int32_t i = 1; i <= g.sym_op.Size(); ++i) {
            std::printf("O\t");
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) std::printf("%s%d", (r == 1 && c == 1) ? "" : " ", g.sym_op(i).rot(r, c));
            std::printf("\t");
            Values(g.sym_op(i).tr);
            std::printf("\t%g\n", i <= g.msym_op.Size() ? g.msym_op(i).phas : 0.0f);
        }
        if (job == "1") std::printf("J\t%s\t%d\n", T(info.title).c_str(), info.num_phases);
        if (list != "-") std::printf("F\t%d\t%zu\n", file_list.line_count, file_list.lines.size());
        std::printf("N\t%d\t%d\n", atoms.num_atoms, atoms.atoms.Size());
        for (int32_t i = 1; i <= atoms.num_atoms; ++i) {
            const ATOM_TYPE& a = atoms.atoms(i);
            std::printf("A\t%s\t", T(a.label).c_str());
            Values(a.x);
            std::printf("\t%.7g\t%d\t", a.occ, a.mult);
            Values(a.m_xyz);
            std::printf("\t%.7g\t%s\t%s\t", a.moment, T(a.th_type).c_str(), T(a.u_type).c_str());
            Values(a.u);
            std::printf("\t");
            Values(a.u_std);
            std::printf("\n");
        }
        std::printf("END\n");
    }
    return 0;
}
