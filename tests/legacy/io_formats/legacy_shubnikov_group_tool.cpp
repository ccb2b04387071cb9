// Drives Set_Shubnikov_Group. Each line of standard input is a request:
// shub_text TAB setting TAB parent TAB mcif TAB to_standard, where a parent
// of "-" is absent, mcif and to_standard "" absent, "0" false, "1" true.
// "!lines PATH FIRST LAST KIND [LETTERS]" reads the lines of PATH with
// Read_Magnetic_Group_Lines instead. "!unset" removes MERIDEX, "!meridex PATH" sets it, "!free" releases the
// database. Each request writes, tab-separated: "E", the module's flag and
// message, the symmetry module's flag and message; "H" and the group's
// scalar fields; an "L" line per lattice translation, an "A" line per
// anti-translation and an "O" line per operator (rotation row by row,
// translation, phas, moment matrix row by row, both texts).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"
#include "tests/support/split_text.h"

using namespace vtlo_legacy;

namespace {

std::optional<bool> Flag(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return s == "1";
}

// A text without trailing blanks, line breaks written as \r and \n.
std::string T(const vtlo::Fixed_String& s) {
    std::string out;
    for (char c : vtlo::Trim_Right(s.View())) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

void Rot(const Legacy_Rot& r) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::printf("%s%d", (i == 1 && j == 1) ? "" : " ", r(i, j));
}

void Dump(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::printf("E\t%d\t%s\t%d\t%s\n", io_formats_error ? 1 : 0, T(io_formats_message).c_str(),
                legacy_symm_error ? 1 : 0, T(legacy_symm_error_mess).c_str());
    std::printf("H\t%d\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%s\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\t%s\t%.6f %.6f %.6f\t%d\t%d\n",
                g.shubnikov_number, T(g.bns_number).c_str(), T(g.og_number).c_str(), T(g.bns_symbol).c_str(),
                T(g.og_symbol).c_str(), T(g.magnetic_point_group).c_str(), g.magnetic_type, g.parent_number,
                T(g.parent_symbol).c_str(), g.standard_setting, g.mxmymz_notation, g.cell_given,
                g.moment_constraints, T(g.trn_from_parent).c_str(), T(g.trn_to_standard).c_str(),
                T(g.trn_from_standard).c_str(), T(g.crystal_system).c_str(), g.lattice_type.View().data() ? T(g.lattice_type).c_str() : "",
                T(g.lattice_symbol).c_str(), g.num_lattice, g.num_anti_lattice, g.centred, T(g.centre_text).c_str(),
                g.centre_coord[0], g.centre_coord[1], g.centre_coord[2], g.num_ops, g.multiplicity);
    for (int32_t k = 1; k <= g.lattice_trans.Cols(); ++k)
        std::printf("L\t%d\t%.6f %.6f %.6f\n", k, g.lattice_trans(1, k), g.lattice_trans(2, k), g.lattice_trans(3, k));
    for (int32_t k = 1; k <= g.anti_lattice_trans.Cols(); ++k)
        std::printf("A\t%d\t%.6f %.6f %.6f\n", k, g.anti_lattice_trans(1, k), g.anti_lattice_trans(2, k),
                    g.anti_lattice_trans(3, k));
    for (int32_t i = 1; i <= g.sym_op.Size(); ++i) {
        std::printf("O\t%d\t", i);
        Rot(g.sym_op(i).rot);
        std::printf("\t%.6f %.6f %.6f\t%g\t", g.sym_op(i).tr[0], g.sym_op(i).tr[1], g.sym_op(i).tr[2],
                    i <= g.msym_op.Size() ? g.msym_op(i).phas : 0.0f);
        if (i <= g.msym_op.Size()) Rot(g.msym_op(i).rot);
        std::printf("\t%s\t%s\n", i <= g.symop_symbol.Size() ? T(g.symop_symbol(i)).c_str() : "",
                    i <= g.msymop_symbol.Size() ? T(g.msymop_symbol(i)).c_str() : "");
    }
    std::printf("END\n");
}

}  // namespace

int main() {
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "!unset") {
            unsetenv("MERIDEX");
            continue;
        }
        if (line.rfind("!meridex ", 0) == 0) {
            setenv("MERIDEX", line.substr(9).c_str(), 1);
            continue;
        }
        if (line.rfind("!lines ", 0) == 0) {
            std::vector<std::string> w;
            for (std::size_t i = 7, j; i < line.size(); i = j + 1) {
                j = line.find(' ', i);
                if (j == std::string::npos) j = line.size();
                w.push_back(line.substr(i, j - i));
            }
            std::ifstream in(w.at(0));
            std::vector<std::string> text;
            std::size_t width = 1;
            for (std::string l; std::getline(in, l);) {
                text.push_back(l);
                width = std::max(width, l.size());
            }
            vtlo::Fixed_String_Array lines(text.size(), width);
            for (std::size_t i = 0; i < text.size(); ++i) lines(i + 1) = text[i];
            MAGNETIC_SPACE_GROUP_TYPE g;
            const std::string kind = w.size() > 3 ? w[3] : "";
            if (w.size() > 4) Read_Magnetic_Group_Lines(lines, std::stoi(w[1]), std::stoi(w[2]), g, kind, w[4]);
            else Read_Magnetic_Group_Lines(lines, std::stoi(w[1]), std::stoi(w[2]), g, kind);
            Dump(g);
            continue;
        }
        if (line == "!fail") {  // leaves the module's error flag set
            io_formats_error = true;
            continue;
        }
        if (line == "!free") {
            Legacy_Free_Magnetic_DB();
            continue;
        }
        std::vector<std::string> f = vtlo_test::Split_Fields(line, '\t');
        f.resize(5);
        MAGNETIC_SPACE_GROUP_TYPE g;
        if (f[2] == "-") Set_Shubnikov_Group(f[0], f[1], g, std::nullopt, Flag(f[3]), std::nullopt, Flag(f[4]));
        else Set_Shubnikov_Group(f[0], f[1], g, f[2], Flag(f[3]), std::nullopt, Flag(f[4]));
        Dump(g);
    }
    return 0;
}
