// Drives the group build of the magnetic CIF reader. Standard input holds
// requests, each ended by a line "END":
//   "SCAN" then rows of the working storage, one a line, each a tag, a TAB
//   and the row: "A" an operator row of the "_space_group_symop_magn_
//   operation" family, "B" one of the "_space_group_symop.magn_id" family
//   (both go to the operator table in order), "C" a centring row, "K" a
//   propagation-vector row, "I" an irrep row; "FOUR" sets the four-column
//   form, "KXKYKZ" the bracketed vector form, "IRREPCOLS" TAB seven numbers
//   the irrep columns;
//   "CIF" TAB a file name: the file read by Read_Magnetic_CIF.
// Each request writes, tab-separated: "E", the module's flag and message;
// "H" multiplicity, magnetic_type, num_lattice, num_anti_lattice, centred,
// num_ops, num_kvec, num_irreps; an "O" line per operator (rotation row by
// row, translation, phas, moment rotation row by row, both texts); a "K"
// line per propagation vector (label, three components); "END".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/io_formats/io_formats_mcif.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_text.h"

using namespace vtlo_legacy;
using vtlo_legacy::io_formats_detail::MCIF_SCAN_STATE;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(vtlo::Trim_Right(s.View())); }

void Rot(const Legacy_Rot& r) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::printf("%s%d", (i == 1 && j == 1) ? "" : " ", r(i, j));
}

void Dump(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::printf("E\t%d\t%s\n", io_formats_error ? 1 : 0, T(io_formats_message).c_str());
    std::printf("H\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", g.multiplicity, g.magnetic_type, g.num_lattice,
                g.num_anti_lattice, g.centred, g.num_ops, g.num_kvec, g.num_irreps);
    for (int32_t i = 1; i <= g.sym_op.Size(); ++i) {
        std::printf("O\t");
        Rot(g.sym_op(i).rot);
        std::printf("\t%.6f %.6f %.6f\t%g\t", g.sym_op(i).tr[0], g.sym_op(i).tr[1], g.sym_op(i).tr[2],
                    i <= g.msym_op.Size() ? g.msym_op(i).phas : 0.0f);
        if (i <= g.msym_op.Size()) Rot(g.msym_op(i).rot);
        std::printf("\t%s\t%s\n", i <= g.symop_symbol.Size() ? T(g.symop_symbol(i)).c_str() : "",
                    i <= g.msymop_symbol.Size() ? T(g.msymop_symbol(i)).c_str() : "");
    }
    for (int32_t i = 1; i <= g.num_kvec && i <= g.kvec.Cols(); ++i)
        std::printf("K\t%s\t%.6f %.6f %.6f\n", T(g.kvec_label(i)).c_str(), g.kvec(1, i), g.kvec(2, i),
                    g.kvec(3, i));
    std::printf("END\n");
    std::fflush(stdout);
}

}  // namespace

int main() {
    MCIF_SCAN_STATE scan;
    bool in_scan = false;
    for (std::string line; std::getline(std::cin, line);) {
        const std::size_t tab = line.find('\t');
        const std::string tag = line.substr(0, tab);
        const std::string value = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        if (tag == "SCAN") {
            scan = MCIF_SCAN_STATE{};
            in_scan = true;
        } else if (tag == "CIF") {
            LEGACY_CELL_TYPE cell;
            MAGNETIC_SPACE_GROUP_TYPE g;
            ATOM_LIST_TYPE atoms;
            Read_Magnetic_CIF(value, cell, g, atoms);
            Dump(g);
        } else if (tag == "END" && in_scan) {
            in_scan = false;
            MAGNETIC_SPACE_GROUP_TYPE g;
            Legacy_Init_Magnetic_SpaceGroup(g);
            LEGACY_CELL_TYPE cell;
            Clear_Format_Error();
            io_formats_detail::Mcif_Build_Group(scan, "tool.mcif", cell, g);
            Dump(g);
        } else if (tag == "A" || tag == "B") {
            scan.op_rows.push_back(value);
            ++(tag == "A" ? scan.op_count_a : scan.op_count_b);
        } else if (tag == "C") {
            scan.cent_rows.push_back(value);
            ++scan.cent_count;
        } else if (tag == "K") {
            scan.kvec_rows.push_back(value);
            ++scan.kvec_count;
        } else if (tag == "I") {
            scan.irrep_rows.push_back(value);
            ++scan.irrep_count;
        } else if (tag == "FOUR") {
            scan.four_column_ops = true;
        } else if (tag == "KXKYKZ") {
            scan.kxkykz_form = true;
        } else if (tag == "IRREPCOLS") {
            std::istringstream in(value);
            for (int32_t& c : scan.irrep_columns) in >> c;
        }
    }
    return 0;
}
