// Drives the older atom module for the Python tests. Standard input:
//
//   numops centred num_lat                 the group, then
//   multip                                 its operators in block order, one a
//   r11 r12 r13 r21 ... r33 t1 t2 t3       line (rotation row by row), then
//   c1 c2 c3                               num_lat - 1 centring vectors, then
//   natoms                                 the atoms:
//   label x y z occ
//
// The argument says what to print:
//   expand conv|prim   every atom of the expanded list: "label x y z occ"
//   equiv              per atom "atom i mult m", then "label x y z" per position
//   cell conv|prim     "nat n", then each entry "label x y z", then each
//                      atom's "mult m"
//   tensor             per atom the constraints of a tensor at its site (no
//                      codes, multipliers 1 and n_code 0 on entry): "label",
//                      n_code, the six codes and the six multipliers
// Reals are printed with 9 significant digits.
#include <cstdio>
#include <iostream>
#include <string>

#include "vtlo_atom_typedef.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string what = argv[1];
    const bool conventional = argc < 3 || std::string(argv[2]) == "conv";
    SPACE_GROUP_TYPE g;
    int32_t multip = 0;
    if (!(std::cin >> g.numops >> g.centred >> g.num_lat >> multip) || multip < 1 || multip > 192 || g.num_lat < 1 ||
        g.num_lat > 4)
        return 2;
    g.multip = multip;
    g.symop.Allocate(multip);
    for (int32_t k = 1; k <= multip; ++k) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) std::cin >> g.symop(k).rot(i, j);
        for (float& t : g.symop(k).tr) std::cin >> t;
    }
    g.lat_tr.Allocate(3, g.num_lat);
    for (int32_t k = 2; k <= g.num_lat; ++k)
        for (int i = 1; i <= 3; ++i) std::cin >> g.lat_tr(i, k);
    int32_t n = 0;
    if (!(std::cin >> n) || n < 0 || n > 1000) return 2;
    ATOM_LIST_TYPE atoms;
    Legacy_Allocate_Atom_List(n, atoms);
    for (int32_t k = 1; k <= n; ++k) {
        std::string label;
        ATOM_TYPE& a = atoms.atoms(k);
        std::cin >> label >> a.x[0] >> a.x[1] >> a.x[2] >> a.occ;
        a.label = label;
        a.chem_symb = label.substr(0, 2);
    }
    if (!std::cin) return 2;
    auto put = [](const vtlo::Fixed_String& label, float x, float y, float z) {
        std::printf("%s %.9g %.9g %.9g", std::string(label.Trimmed()).c_str(), static_cast<double>(x),
                    static_cast<double>(y), static_cast<double>(z));
    };
    if (what == "expand") {
        ATOM_LIST_TYPE out;
        Legacy_Expand_Atom_List(g, atoms, out, conventional);
        for (int32_t k = 1; k <= out.num_atoms; ++k) {
            const ATOM_TYPE& a = out.atoms(k);
            put(a.label, a.x[0], a.x[1], a.x[2]);
            std::printf(" %.9g\n", static_cast<double>(a.occ));
        }
    } else if (what == "equiv") {
        LEGACY_CELL_TYPE cell;
        Legacy_Set_Crystal_Cell({5, 6, 7}, {90, 90, 90}, cell);
        ATOM_EQUIV_LIST_TYPE eq;
        Legacy_Set_Atom_Equiv_List(g, cell, atoms, eq);
        for (int32_t i = 1; i <= eq.num_atoms; ++i) {
            const ATOM_EQUIV_TYPE& e = eq.atoms(i);
            std::printf("atom %d mult %d\n", i, e.mult);
            for (int32_t j = 1; j <= e.mult; ++j) {
                put(e.labels(j), e.positions(1, j), e.positions(2, j), e.positions(3, j));
                std::printf("\n");
            }
        }
    } else if (what == "cell") {
        ATM_CELL_TYPE cl;
        Legacy_Allocate_Atm_Cell(n, multip, 1.0f, cl);
        Legacy_Atoms_In_Cell(6, false, conventional, g, atoms, cl);
        std::printf("nat %d\n", cl.nat);
        for (int32_t k = 1; k <= cl.nat; ++k) {
            put(cl.lab(k), cl.xyz(1, k), cl.xyz(2, k), cl.xyz(3, k));
            std::printf("\n");
        }
        for (int32_t k = 1; k <= n; ++k) std::printf("mult %d\n", atoms.atoms(k).mult);
    } else if (what == "tensor") {
        for (int32_t k = 1; k <= n; ++k) {
            const ATOM_TYPE& a = atoms.atoms(k);
            std::array<float, 6> val{0.11f, 0.13f, 0.17f, 0.019f, 0.023f, 0.029f};
            std::array<int32_t, 6> codes{};
            std::array<float, 6> mult{1, 1, 1, 1, 1, 1};
            int32_t n_code = 0;
            Legacy_Tensor_Constraint_Codes(a.x, val, g, n_code, codes, mult);
            std::printf("%s %d", std::string(a.label.Trimmed()).c_str(), n_code);
            for (int32_t c : codes) std::printf(" %d", c);
            for (float m : mult) std::printf(" %.9g", static_cast<double>(m));
            std::printf("\n");
        }
    } else {
        return 2;
    }
    return 0;
}
