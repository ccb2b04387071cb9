// Reads a magnetic CIF file with Read_Magnetic_CIF and writes what it
// returned, one record per line, fields separated by TABs:
//   E  flag, message
//   G  BNS number, BNS symbol, OG number, OG symbol, point group, parent
//      symbol, parent number, standard setting, cell given, constraints,
//      transformation to parent, from parent, to standard, multiplicity,
//      propagation-vector count, irrep count, type, lattice count,
//      anti-lattice count
//   C  a, b, c, alpha, beta, gamma, then their s.u.
//   O  per operator: rotation row by row, translation, moment rotation row by
//      row, time reversal, both texts
//   K  per propagation vector: label, three components
//   I  per irrep: id, dimension, small dimension, direction, action, modes
//   A  per atom: label, chemical symbol, form-factor symbol, form-factor
//      position, x, y, z, their s.u., U, B, B s.u., occupancy, its s.u.,
//      multiplicity, Wyckoff letter, moment components, their s.u.,
//      moment, information text
// Usage: legacy_mcif_reader_tool FILE [CELL_A]  (CELL_A: a cell of that
// edge passed in, to show whether the reader rebuilt it)
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"

using namespace vtlo_legacy;

namespace {

std::string T(const vtlo::Fixed_String& s) { return std::string(s.Trimmed()); }

std::string F(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

void Line(char tag, const std::vector<std::string>& fields) {
    std::string out(1, tag);
    for (const std::string& f : fields) out += "\t" + f;
    std::cout << out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: legacy_mcif_reader_tool FILE [CELL_A]\n";
        return 2;
    }
    LEGACY_CELL_TYPE cell;
    if (argc > 2) {
        const float a = std::stof(argv[2]);
        Legacy_Set_Crystal_Cell({a, a, a}, {90, 90, 90}, cell);
    }
    MAGNETIC_SPACE_GROUP_TYPE g;
    ATOM_LIST_TYPE atoms;
    Read_Magnetic_CIF(argv[1], cell, g, atoms);
    Line('E', {io_formats_error ? "1" : "0", T(io_formats_message)});
    Line('G', {T(g.bns_number), T(g.bns_symbol), T(g.og_number), T(g.og_symbol), T(g.magnetic_point_group),
               T(g.parent_symbol), std::to_string(g.parent_number), g.standard_setting ? "1" : "0",
               g.cell_given ? "1" : "0", g.moment_constraints ? "1" : "0", T(g.trn_to_parent), T(g.trn_from_parent),
               T(g.trn_to_standard), std::to_string(g.multiplicity), std::to_string(g.num_kvec),
               std::to_string(g.num_irreps), std::to_string(g.magnetic_type), std::to_string(g.num_lattice),
               std::to_string(g.num_anti_lattice)});
    Line('C', {F(cell.cell[0]), F(cell.cell[1]), F(cell.cell[2]), F(cell.ang[0]), F(cell.ang[1]), F(cell.ang[2]),
               F(cell.scell[0]), F(cell.scell[1]), F(cell.scell[2]), F(cell.sang[0]), F(cell.sang[1]),
               F(cell.sang[2])});
    const int32_t n_ops = std::min({g.multiplicity, g.sym_op.Size(), g.msym_op.Size()});
    for (int32_t k = 1; k <= n_ops; ++k) {
        std::vector<std::string> f;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) f.push_back(std::to_string(g.sym_op(k).rot(i, j)));
        for (float t : g.sym_op(k).tr) f.push_back(F(t));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) f.push_back(std::to_string(g.msym_op(k).rot(i, j)));
        f.push_back(F(g.msym_op(k).phas));
        f.push_back(k <= g.symop_symbol.Size() ? T(g.symop_symbol(k)) : "");
        f.push_back(k <= g.msymop_symbol.Size() ? T(g.msymop_symbol(k)) : "");
        Line('O', f);
    }
    for (int32_t k = 1; k <= g.num_kvec && k <= g.kvec.Cols() && k <= g.kvec_label.Size(); ++k)
        Line('K', {T(g.kvec_label(k)), F(g.kvec(1, k)), F(g.kvec(2, k)), F(g.kvec(3, k))});
    for (int32_t k = 1; k <= g.num_irreps && k <= g.irrep_id.Size() && k <= g.irrep_dim.Size() &&
                       k <= g.small_irrep_dim.Size() && k <= g.irrep_direction.Size() &&
                       k <= g.irrep_action.Size() && k <= g.irrep_modes_number.Size();
         ++k)
        Line('I', {T(g.irrep_id(k)), std::to_string(g.irrep_dim(k)), std::to_string(g.small_irrep_dim(k)),
                   T(g.irrep_direction(k)), T(g.irrep_action(k)), std::to_string(g.irrep_modes_number(k))});
    for (int32_t i = 1; i <= atoms.num_atoms; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        Line('A', {T(a.label), T(a.chem_symb), T(a.sfac_symb), std::to_string(a.ind[0]), F(a.x[0]), F(a.x[1]),
                   F(a.x[2]), F(a.x_std[0]), F(a.x_std[1]), F(a.x_std[2]), F(a.u_equiv), F(a.biso), F(a.biso_std),
                   F(a.occ), F(a.occ_std), std::to_string(a.mult), T(a.wyck), F(a.m_xyz[0]), F(a.m_xyz[1]),
                   F(a.m_xyz[2]), F(a.m_xyz_std[0]), F(a.m_xyz_std[1]), F(a.m_xyz_std[2]), F(a.moment),
                   T(a.info)});
    }
    return 0;
}
