// Drives Complete_MagGroup_From_MCIF. Standard input holds groups: a line
// "G N" then N operator lines, each tab-separated: the rotation row by row
// (nine integers), the translation (three reals), the time reversal and the
// moment matrix row by row (nine integers). Each group writes, tab-separated:
// "E", the module's flag and message; "H", magnetic_type, num_lattice,
// num_anti_lattice, centred, centre_text, centre_coord, num_ops and
// multiplicity; an "L" line per lattice translation, an "A" line per
// anti-translation and an "O" line per operator (rotation, translation,
// time reversal, moment matrix, both texts); then "END".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_text.h"

using namespace vtlo_legacy;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(vtlo::Trim_Right(s.View())); }

void Rot(const Legacy_Rot& r) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::printf("%s%d", (i == 1 && j == 1) ? "" : " ", r(i, j));
}

Legacy_Rot Read_Rot(std::istream& in) {
    Legacy_Rot r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> r(i, j);
    return r;
}

void Dump(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::printf("E\t%d\t%s\n", io_formats_error ? 1 : 0, T(io_formats_message).c_str());
    std::printf("H\t%d\t%d\t%d\t%d\t%s\t%.6f %.6f %.6f\t%d\t%d\n", g.magnetic_type, g.num_lattice,
                g.num_anti_lattice, g.centred, T(g.centre_text).c_str(), g.centre_coord[0], g.centre_coord[1],
                g.centre_coord[2], g.num_ops, g.multiplicity);
    for (int32_t k = 1; k <= g.lattice_trans.Cols(); ++k)
        std::printf("L\t%.6f %.6f %.6f\n", g.lattice_trans(1, k), g.lattice_trans(2, k), g.lattice_trans(3, k));
    for (int32_t k = 1; k <= g.anti_lattice_trans.Cols(); ++k)
        std::printf("A\t%.6f %.6f %.6f\n", g.anti_lattice_trans(1, k), g.anti_lattice_trans(2, k),
                    g.anti_lattice_trans(3, k));
    for (int32_t i = 1; i <= g.sym_op.Size(); ++i) {
        std::printf("O\t");
        Rot(g.sym_op(i).rot);
        std::printf("\t%.6f %.6f %.6f\t%g\t", g.sym_op(i).tr[0], g.sym_op(i).tr[1], g.sym_op(i).tr[2],
                    g.msym_op(i).phas);
        Rot(g.msym_op(i).rot);
        std::printf("\t%s\t%s\n", T(g.symop_symbol(i)).c_str(), T(g.msymop_symbol(i)).c_str());
    }
    std::printf("END\n");
}

}  // namespace

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("G ", 0) != 0) continue;
        const int32_t n = std::stoi(line.substr(2));
        MAGNETIC_SPACE_GROUP_TYPE g;
        g.multiplicity = n;
        g.sym_op.Allocate(n);
        g.msym_op.Allocate(n);
        g.symop_symbol.Allocate(n);
        g.msymop_symbol.Allocate(n);
        for (int32_t i = 1; i <= n && std::getline(std::cin, line); ++i) {
            std::istringstream in(line);
            g.sym_op(i).rot = Read_Rot(in);
            for (float& t : g.sym_op(i).tr) in >> t;
            in >> g.msym_op(i).phas;
            g.msym_op(i).rot = Read_Rot(in);
            g.symop_symbol(i) = "?";
            g.msymop_symbol(i) = "?";
        }
        Clear_Format_Error();
        Complete_MagGroup_From_MCIF(g);
        Dump(g);
    }
    return 0;
}
