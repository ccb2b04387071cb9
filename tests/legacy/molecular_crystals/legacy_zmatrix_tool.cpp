// Reads one command per line from standard input and prints one answer line
// "<error flag>|<trimmed molecule message>|<values>", for the comparisons of
// the connectivity and Z-matrix conversions with scipy, numpy and gemmi.
// Floats print with 9 significant digits, matrices row by row. Atom k of an
// input is labelled "A<k>", so an answer's order gives each new place's old
// number. In species, "_" stands for a blank.
//
//   connect n min max (species x y z)*n        -> order(n) refs(3n)
//   bonds n min max (species x y z)*n          -> i j of every bonded pair
//        min, max: a number or "-" for the default
//   place d theta tau p1(3) p2(3) p3(3)        -> ok position(3)
//   measure x(3) p1(3) p2(3) p3(3)             -> ok triple(3)
//   zmat a b c alpha beta gamma in_crystal kind a1 a2 a3 cx cy cz with_cell n (x y z)*n
//        -> order(n) refs(3n) triples(3n) angle_kind angles(3) euler(9) centre(3)
//           back(3n)  [Z -> C of the result]
//           frac(3n) orig_frac(3n)  [in_crystal only: Z -> F of the result and
//                                   C -> F of the input, both with the cell]
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/molecular_crystals/molecule_zmatrix_detail.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

using namespace vtlo_legacy;

namespace {

std::string out;
void Put(float x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.9g", static_cast<double>(x));
    out += b;
}
void Put_Int(int32_t v) { out += " " + std::to_string(v); }
void Put_Word(std::string_view w) {
    out += " ";
    out += w.empty() ? std::string("_") : std::string(w);
}
void Put_Coords(const MOLECULE_TYPE& m) {
    for (int32_t i = 1; i <= m.natoms; ++i)
        for (int r = 1; r <= 3; ++r) Put(m.coord(r, i));
}
void Put_Order(const MOLECULE_TYPE& m) {
    for (int32_t i = 1; i <= m.natoms; ++i) Put_Int(std::stoi(std::string(m.lab(i).Trimmed()).substr(1)));
}
void Put_Refs(const MOLECULE_TYPE& m) {
    for (int32_t i = 1; i <= m.natoms; ++i)
        for (int r = 1; r <= 3; ++r) Put_Int(m.conn_refs(r, i));
}

bool Read_Vec(std::istream& in, Legacy_Mol_Vec3& v) { return static_cast<bool>(in >> v[0] >> v[1] >> v[2]); }

std::optional<float> Limit(const std::string& w) {
    if (w == "-") return std::nullopt;
    return std::stof(w);
}

// n atoms labelled A1..An, with a species word when with_species.
bool Read_Atoms(std::istream& in, MOLECULE_TYPE& m, int32_t n, bool with_species) {
    if (n < 0 || n > 100000) return false;
    Legacy_Reset_Molecule(m, n);
    m.coord_kind = "C";
    for (int32_t i = 1; i <= n; ++i) {
        m.lab(i) = "A" + std::to_string(i);
        if (with_species) {
            std::string s;
            if (!(in >> s)) return false;
            for (char& c : s)
                if (c == '_') c = ' ';
            m.species(i) = s;
        }
        Legacy_Mol_Vec3 v{};
        if (!Read_Vec(in, v)) return false;
        for (int r = 1; r <= 3; ++r) m.coord(r, i) = v[static_cast<std::size_t>(r - 1)];
    }
    return true;
}

void Answer(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    out.clear();
    Legacy_Clear_Molecule_Errors();
    if (cmd == "connect" || cmd == "bonds") {
        int32_t n = 0;
        std::string lo, hi;
        in >> n >> lo >> hi;
        MOLECULE_TYPE m;
        if (Read_Atoms(in, m, n, true)) {
            if (cmd == "bonds") {
                for (const auto& [i, j] : molecule_detail::Bonded_Pairs(m, Limit(lo), Limit(hi))) {
                    Put_Int(i);
                    Put_Int(j);
                }
            } else {
                Connectivity(m, Limit(lo), Limit(hi));
                Put_Order(m);
                Put_Refs(m);
            }
        }
    } else if (cmd == "place" || cmd == "measure") {
        Legacy_Mol_Vec3 t{}, p1{}, p2{}, p3{};
        Read_Vec(in, t);
        Read_Vec(in, p1);
        Read_Vec(in, p2);
        Read_Vec(in, p3);
        Legacy_Mol_Vec3 r{};
        const bool ok = cmd == "place" ? Position_From_Zmatrix(t, r, p1, p2, p3) : Zmatrix_From_Position(r, t, p1, p2, p3);
        Put_Int(ok ? 1 : 0);
        for (float v : r) Put(v);
    } else if (cmd == "zmat") {
        Legacy_Cell_Vec3 cell{}, ang{};
        int incr = 0, with_cell = 0;
        std::string kind;
        float a1 = 0, a2 = 0, a3 = 0;
        Legacy_Mol_Vec3 c{};
        int32_t n = 0;
        in >> cell[0] >> cell[1] >> cell[2] >> ang[0] >> ang[1] >> ang[2] >> incr >> kind >> a1 >> a2 >> a3;
        Read_Vec(in, c);
        in >> with_cell >> n;
        LEGACY_CELL_TYPE celda;
        Legacy_Set_Crystal_Cell(cell, ang, celda);
        MOLECULE_TYPE m;
        if (Read_Atoms(in, m, n, false)) {
            m.in_crystal = incr != 0;
            m.angle_kind = kind;
            m.angles = {a1, a2, a3};
            m.centre = c;
            for (int32_t i = 1; i <= n; ++i) m.species(i) = "C";
            MOLECULE_TYPE orig_frac;
            if (m.in_crystal) Cartesian_to_Fractional(m, celda, &orig_frac);
            MOLECULE_TYPE z;
            Cartesian_to_Zmatrix(m, &z, with_cell ? &celda : nullptr);
            if (!mol_error) {
                Put_Order(z);
                Put_Refs(z);
                Put_Coords(z);
                Put_Word(z.angle_kind.Trimmed());
                for (float v : z.angles) Put(v);
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) Put(z.euler_matrix(i, j));
                for (float v : z.centre) Put(v);
                MOLECULE_TYPE back;
                Zmatrix_to_Cartesian(z, &back);
                Put_Coords(back);
                if (m.in_crystal) {
                    MOLECULE_TYPE frac;
                    Zmatrix_to_Fractional(z, celda, &frac);
                    Put_Coords(frac);
                    Put_Coords(orig_frac);
                }
            }
        }
    } else {
        std::printf("1|unknown command %s|\n", cmd.c_str());
        return;
    }
    std::printf("%d|%s|%s\n", mol_error ? 1 : 0, std::string(mol_error_msg.Trimmed()).c_str(), out.c_str());
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        Answer(line);
    }
    return 0;
}
