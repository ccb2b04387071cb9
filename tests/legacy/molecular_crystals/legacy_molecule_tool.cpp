// Reads one command per line from standard input and prints one answer line
// "<error flag>|<trimmed molecule message>|<values>", for the comparisons of
// the molecular-crystal module with numpy, scipy and gemmi. Matrices are
// written row by row; floats print with 9 significant digits.
//
//   euler kind a1 a2 a3                          -> matrix(9)
//   orient n t1 t2 t3 p(3n)                      -> coord(3n) axes(9)
//   convert op a b c alpha beta gamma in_crystal kind a1 a2 a3 cx cy cz code n p(3n)
//                                                -> code-letter coord(3n)
//        op: CF FC CS SC FS SF (from, to); in_crystal 0 or 1
//   block line;line;...                          -> natoms in_crystal euler(9)
//        (lines of one block, separated by ";")
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

using namespace vtlo_legacy;

namespace {

std::string out;
void Put(float x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.9g", static_cast<double>(x));
    out += b;
}
void Put_Rows(const Legacy_Mol_Mat3& m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) Put(m(i, j));
}
void Put_Coords(const MOLECULE_TYPE& m) {
    for (int32_t i = 1; i <= m.natoms; ++i)
        for (int r = 1; r <= 3; ++r) Put(m.coord(r, i));
}

bool Read_Molecule_Coords(std::istream& in, MOLECULE_TYPE& m, int32_t n) {
    if (n < 0 || n > 100000) return false;
    Legacy_Reset_Molecule(m, n);
    for (int32_t i = 1; i <= n; ++i)
        for (int r = 1; r <= 3; ++r) {
            double v = 0;
            if (!(in >> v)) return false;
            m.coord(r, i) = static_cast<float>(v);
        }
    return true;
}

void Answer(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    out.clear();
    Legacy_Clear_Molecule_Errors();
    if (cmd == "euler") {
        std::string kind;
        float a1 = 0, a2 = 0, a3 = 0;
        in >> kind >> a1 >> a2 >> a3;
        Legacy_Mol_Mat3 m;
        Legacy_Euler_Matrix(kind, a1, a2, a3, m);
        Put_Rows(m);
    } else if (cmd == "orient") {
        int32_t n = 0, t1 = 0, t2 = 0, t3 = 0;
        in >> n >> t1 >> t2 >> t3;
        MOLECULE_TYPE m;
        if (Read_Molecule_Coords(in, m, n)) {
            m.coord_kind = "C";
            Legacy_Mol_Mat3 axes;
            Fix_Orient_Cartesian(m, nullptr, t1, t2, t3, &axes);
            if (!mol_error) {
                Put_Coords(m);
                Put_Rows(axes);
            }
        }
    } else if (cmd == "convert") {
        std::string op, kind, code;
        Legacy_Cell_Vec3 cell{}, ang{};
        int incr = 0;
        float a1 = 0, a2 = 0, a3 = 0;
        std::array<float, 3> c{};
        int32_t n = 0;
        in >> op >> cell[0] >> cell[1] >> cell[2] >> ang[0] >> ang[1] >> ang[2] >> incr >> kind >> a1 >> a2 >> a3 >>
            c[0] >> c[1] >> c[2] >> code >> n;
        LEGACY_CELL_TYPE celda;
        Legacy_Set_Crystal_Cell(cell, ang, celda);
        MOLECULE_TYPE m;
        if (Read_Molecule_Coords(in, m, n)) {
            m.coord_kind = code;
            m.in_crystal = incr != 0;
            m.angle_kind = kind;
            m.angles = {a1, a2, a3};
            m.centre = c;
            if (op == "CF") Cartesian_to_Fractional(m, celda);
            else if (op == "FC") Fractional_to_Cartesian(m, celda);
            else if (op == "CS") Cartesian_to_Spherical(m);
            else if (op == "SC") Spherical_to_Cartesian(m);
            else if (op == "FS") Fractional_to_Spherical(m, celda);
            else if (op == "SF") Spherical_to_Fractional(m, celda);
            out += " ";
            out += m.coord_kind.Str();
            Put_Coords(m);
        }
    } else if (cmd == "block") {
        std::string rest;
        std::getline(in, rest);
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t p = rest.find(';', start);
            parts.push_back(rest.substr(start, p == std::string::npos ? std::string::npos : p - start));
            if (p == std::string::npos) break;
            start = p + 1;
        }
        vtlo::Fixed_String_Array lines(parts.size(), 150);
        for (std::size_t i = 0; i < parts.size(); ++i) lines(i + 1) = parts[i];
        MOLECULE_TYPE m;
        int32_t current = 1;
        const int32_t last = static_cast<int32_t>(parts.size());
        Legacy_Read_Molecule(lines, current, last, m);
        out += " " + std::to_string(m.natoms) + (m.in_crystal ? " 1" : " 0");
        Put_Rows(m.euler_matrix);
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
