// Drives the older atom module for the Python tests. Standard input:
//
//   numops centred num_lat                 the group, then
//   multip letter                          its operators in block order, one a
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
//   binwrite FILE      the atoms, every field given a value of its own (see
//                      Fill below), written as a binary atom list to FILE;
//                      prints "error <flag> <message>"
//   binread FILE       the binary atom list of FILE read back: "ok <0|1> n
//                      <num_atoms>", then per atom its stored fields
//                      separated by "|" in file order (logicals 1 or 0)
//   listing a b c al be ga
//                      the atom listing (variant 0, unit 6) with the cell
//                      of those constants; after the atoms one line per
//                      atom: "u_type u11 u22 u33 u12 u13 u23" (anisotropic)
//   tensor             per atom the constraints of a tensor at its site (no
//                      codes, multipliers 1 and n_code 0 on entry): "label",
//                      n_code, the six codes and the six multipliers
// Reals are printed with 9 significant digits.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// Values of the fields the file holds, from the atom's place k.
void Fill(ATOM_TYPE& a, int32_t k) {
    const float f = static_cast<float>(k);
    a.sfac_symb = "S" + std::to_string(k);
    a.active = k % 2 == 1;
    a.species_code = 100 + k;
    a.mult = 2 * k;
    for (std::size_t i = 0; i < 3; ++i) {
        a.x_std[i] = 0.001f * static_cast<float>(i + 1) * f;
        a.x_multiplier[i] = 0.5f * static_cast<float>(i + 1);
        a.x_code[i] = 10 * k + static_cast<int32_t>(i);
        a.m_xyz[i] = 9;  // not in the file
    }
    a.wyck = "q";  // not in the file
    a.occ_std = 0.01f * f;
    a.occ_multiplier = 1.5f;
    a.occ_code = 7 * k;
    a.biso = 0.25f * f;
    a.biso_std = 0.02f;
    a.biso_multiplier = -1;
    a.biso_code = 3;
    a.u_type = "u_ij";
    a.th_type = "aniso";
    for (std::size_t i = 0; i < 6; ++i) {
        a.u[i] = 0.01f * static_cast<float>(i + 1);
        a.u_std[i] = 0.001f * static_cast<float>(i + 1);
        a.u_multiplier[i] = static_cast<float>(i);
        a.u_code[i] = 20 + static_cast<int32_t>(i);
    }
    a.u_equiv = 0.0123f;
    a.charge = -2;
    a.moment = 4.5f;
    for (std::size_t i = 0; i < 5; ++i) a.ind[i] = static_cast<int32_t>(i) + k;
    a.num_var = 3;
    for (std::size_t i = 0; i < 25; ++i) {
        a.var_free[i] = 0.1f * static_cast<float>(i);
        a.var_free_multiplier[i] = -static_cast<float>(i);
        a.var_free_code[i] = 1000 + static_cast<int32_t>(i);
    }
    a.info = "info of " + std::string(a.label.Trimmed());
}

void Print_Stored(const ATOM_TYPE& a) {
    auto r = [](float v) { std::printf("|%.9g", static_cast<double>(v)); };
    auto i = [](int32_t v) { std::printf("|%d", v); };
    std::printf("%s|%s|%s", a.label.Str().c_str(), a.chem_symb.Str().c_str(), a.sfac_symb.Str().c_str());
    i(a.active ? 1 : 0);
    i(a.species_code);
    i(a.mult);
    for (const auto* v : {&a.x, &a.x_std, &a.x_multiplier})
        for (float x : *v) r(x);
    for (int32_t c : a.x_code) i(c);
    r(a.occ);
    r(a.occ_std);
    r(a.occ_multiplier);
    i(a.occ_code);
    r(a.biso);
    r(a.biso_std);
    r(a.biso_multiplier);
    i(a.biso_code);
    std::printf("|%s|%s", a.u_type.Str().c_str(), a.th_type.Str().c_str());
    for (float x : a.u) r(x);
    for (float x : a.u_std) r(x);
    r(a.u_equiv);
    for (float x : a.u_multiplier) r(x);
    for (int32_t c : a.u_code) i(c);
    r(a.charge);
    r(a.moment);
    for (int32_t c : a.ind) i(c);
    i(a.num_var);
    for (float x : a.var_free) r(x);
    for (float x : a.var_free_multiplier) r(x);
    for (int32_t c : a.var_free_code) i(c);
    std::printf("|%s|%s|%g\n", a.info.Str().c_str(), a.wyck.Str().c_str(), static_cast<double>(a.m_xyz[0]));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string what = argv[1];
    if (what == "binread" && argc > 2) {
        int32_t unit = -1;
        if (!vtlo::Open_Free_Unit(argv[2], vtlo::Unit_Action::Read, unit, vtlo::Unit_Form::Unformatted).ok()) return 3;
        ATOM_LIST_TYPE list;
        bool ok = false;
        Legacy_Read_Bin_Atom_List(list, unit, ok);
        vtlo::Close_Unit(unit);
        std::printf("ok %d n %d\n", ok ? 1 : 0, list.num_atoms);
        if (ok)
            for (int32_t k = 1; k <= list.num_atoms; ++k) Print_Stored(list.atoms(k));
        return 0;
    }
    const bool conventional = argc < 3 || std::string(argv[2]) == "conv";
    SPACE_GROUP_TYPE g;
    int32_t multip = 0;
    std::string letter;
    if (!(std::cin >> g.numops >> g.centred >> g.num_lat >> multip >> letter) || multip < 1 || multip > 192 ||
        g.num_lat < 1 || g.num_lat > 4)
        return 2;
    g.spg_lat = letter;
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
    } else if (what == "binwrite" && argc > 2) {
        for (int32_t k = 1; k <= n; ++k) Fill(atoms.atoms(k), k);
        int32_t unit = -1;
        if (!vtlo::Open_Free_Unit(argv[2], vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok())
            return 3;
        Legacy_Clear_Atom_Error();
        Legacy_Write_Bin_Atom_List(atoms, unit);
        vtlo::Close_Unit(unit);
        std::printf("error %d %s\n", atom_error_flag ? 1 : 0, std::string(atom_error_message.Trimmed()).c_str());
    } else if (what == "listing" && argc > 7) {
        for (int32_t k = 1; k <= n; ++k) {
            ATOM_TYPE& a = atoms.atoms(k);
            std::string kind;
            std::cin >> kind;
            for (float& u : a.u) std::cin >> u;
            a.u_type = kind;
            a.th_type = "aniso";
        }
        if (!std::cin) return 2;
        LEGACY_CELL_TYPE cell;
        Legacy_Set_Crystal_Cell({std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr)},
                                {std::strtof(argv[5], nullptr), std::strtof(argv[6], nullptr), std::strtof(argv[7], nullptr)},
                                cell);
        const int32_t variant = 0, unit = 6;
        Legacy_Write_Atom_List(atoms, &variant, &unit, &cell);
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
