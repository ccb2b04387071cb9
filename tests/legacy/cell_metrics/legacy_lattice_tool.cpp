// Drives the older lattice routines for the Python tests. Each line of
// standard input is one command; its output ends with a line "end".
//
//   niggli a b c al be ga          reduced record and transformation; the
//                                  set-up of the cell ("setup" its error
//                                  flag, "form_in" its Niggli matrix) and
//                                  that matrix reduced alone ("form_out",
//                                  "form_err")
//   twofold a b c al be ga tol     the two-fold axes (count, rows, lengths)
//   conv a b c al be ga tol        conventional cell from the axes at tol
//   cart code h k l a b c al be ga the Cartesian vector of the components
//   volsu a b c al be ga sa sb sc sal sbe sga   volume and s.u., and the
//                                               set-up's svol
//   transf a b c al be ga a' b' c' al' be' ga'  the basis-change search
//
// Reals are printed with 9 significant digits, matrices row by row.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}
void Put_Mat(const char* key, const Legacy_Cell_Mat3& m) {
    float r[9];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = m(i, j);
    Put(key, r, 9);
}
void Put_Error() { std::printf("err %d %s|\n", Cell_Error ? 1 : 0, std::string(Cell_Error_Message.Trimmed()).c_str()); }
void Put_Cell(const LEGACY_CELL_TYPE& c) {
    Put("cell", c.cell.data(), 3);
    Put("ang", c.ang.data(), 3);
    Put("vol", &c.vol, 1);
}
bool Read6(std::istringstream& in, Legacy_Cell_Vec3& c, Legacy_Cell_Vec3& a) {
    return static_cast<bool>(in >> c[0] >> c[1] >> c[2] >> a[0] >> a[1] >> a[2]);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        Legacy_Cell_Vec3 c{}, a{};
        if (cmd == "niggli" && Read6(in, c, a)) {
            float p[6] = {c[0], c[1], c[2], a[0], a[1], a[2]};
            LEGACY_CELL_TYPE r;
            Legacy_Cell_Mat3 t;
            Legacy_Niggli_Form f{};
            Legacy_Niggli_Cell_From_Params(p[0], p[1], p[2], p[3], p[4], p[5], &f, &r, &t);
            Put_Error();
            Put_Cell(r);
            Put_Mat("GD", r.GD);
            Put_Mat("trans", t);
            LEGACY_CELL_TYPE g;
            Legacy_Set_Crystal_Cell(c, a, g);
            std::printf("setup %d\n", Cell_Error ? 1 : 0);
            Legacy_Niggli_Mat n{g.GD(1, 1), g.GD(2, 3), g.GD(2, 2), g.GD(1, 3), g.GD(3, 3), g.GD(1, 2)};
            Put("form_in", n.data(), 6);
            Legacy_Init_Err_Cell();
            Niggli_Cell_NiggliMat(n);
            Put("form_out", n.data(), 6);
            std::printf("form_err %d\n", Cell_Error ? 1 : 0);
        } else if (cmd == "twofold" && Read6(in, c, a)) {
            float tol = 3;
            in >> tol;
            LEGACY_CELL_TYPE r;
            Legacy_Set_Crystal_Cell(c, a, r);
            LEGACY_TWOFOLD_AXES_TYPE t;
            Legacy_Find_Twofold_Axes(r, tol, t);
            std::printf("naxes %d\n", t.naxes);
            for (int n = 0; n < t.naxes; ++n) {
                const auto k = static_cast<std::size_t>(n);
                std::printf("axis %d %d %d %.9g %.9g %d\n", t.direct[k][0], t.direct[k][1], t.direct[k][2],
                            static_cast<double>(t.length[k]), static_cast<double>(t.deviation[k]), t.product[k]);
            }
        } else if (cmd == "conv" && Read6(in, c, a)) {
            float tol = 3;
            in >> tol;
            LEGACY_CELL_TYPE r, nc;
            Legacy_Set_Crystal_Cell(c, a, r);
            LEGACY_TWOFOLD_AXES_TYPE t;
            Legacy_Find_Twofold_Axes(r, tol, t);
            vtlo::Col_Mat3<int32_t> tr;
            vtlo::Fixed_String text(64), sym(2);
            bool ok = false;
            Legacy_Get_Conventional_Cell(t, nc, tr, text, ok, &sym);
            std::printf("naxes %d\nok %d\ntext %s|\nsymbol %s|\n", t.naxes, ok ? 1 : 0,
                        std::string(text.Trimmed()).c_str(), sym.Str().c_str());
            std::printf("transf");
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) std::printf(" %d", tr(i, j));
            std::printf("\n");
            if (ok) Put_Cell(nc);
            Put("oldvol", &r.vol, 1);
        } else if (cmd == "cart") {
            std::string code;
            Legacy_Cell_Vec3 h{};
            in >> code >> h[0] >> h[1] >> h[2];
            if (!Read6(in, c, a)) {
                std::printf("bad\nend\n");
                continue;
            }
            LEGACY_CELL_TYPE r;
            Legacy_Set_Crystal_Cell(c, a, r);
            const Legacy_Cell_Vec3 v = Legacy_To_Cartesian(code, h, r);
            Put("vec", v.data(), 3);
        } else if (cmd == "volsu" && Read6(in, c, a)) {
            Legacy_Cell_Vec3 sc{}, sa{};
            in >> sc[0] >> sc[1] >> sc[2] >> sa[0] >> sa[1] >> sa[2];
            float v = 0, sv = 0;
            Legacy_Volume_With_Su(c, a, sc, sa, v, sv);
            LEGACY_CELL_TYPE r;
            Legacy_Set_Crystal_Cell(c, a, r, std::nullopt, sc, sa);
            const float out[3] = {v, sv, r.svol};
            Put("volsu", out, 3);
        } else if (cmd == "transf" && Read6(in, c, a)) {
            Legacy_Cell_Vec3 c2{}, a2{};
            Read6(in, c2, a2);
            LEGACY_CELL_TYPE r1, r2;
            Legacy_Set_Crystal_Cell(c, a, r1);
            Legacy_Set_Crystal_Cell(c2, a2, r2);
            Legacy_Cell_Mat3 m;
            bool found = false;
            Legacy_Get_Transf_Matrix(r1, r2, m, found);
            std::printf("found %d\n", found ? 1 : 0);
            Put_Mat("mat", m);
        } else {
            std::printf("bad\n");
        }
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
