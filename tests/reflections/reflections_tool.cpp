// Drives the reflection generators and index tests for the Python
// comparisons with gemmi and cctbx. Reads requests from standard input, one
// per line, and answers each with its lines followed by "END":
//   G <op>;<op>;...|<numspg>|<crystalsys>|<laue>   group from its operators
//   C a b c alpha beta gamma                        cell
//   L smin smax                 Gen_Reflection_List as Ombrix calls it
//   U smin smax friedel         the same with unique true (and friedel 0/1)
//   A n                         absences for |h|,|k|,|l| <= n, h outermost ("0"/"1" string)
//   B n                         over the same box: Is_Centring_Absent, then codes 1 and 2 of
//                               Get_Absence_Codes (no magnetic test), three "0"/"1" strings
//   M friedel n                 Get_Multiplicity over the same box (zero skipped)
//   S smin smax                 Gen_SRefl_List
//   Q friedel smin smax         Gen_Asu_Reflection_List (max_refl 10^7)
//   W smax friedel              Gen_Unique_Reflection_List
//   H n                         Asu_Hkl over the box
//   E n                         Get_Asu_Equivalent over the box
// List lines are "h k l mult s imag" with s in %.9g.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_reflections.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/split_text.h"

using namespace vtlo;

namespace {

void print_list(const REFLIST_TYPE& l) {
    std::string out;
    char buf[128];
    for (int i = 1; i <= l.nref; ++i) {
        const REFL_TYPE& r = l.ref(i);
        std::snprintf(buf, sizeof buf, "%d %d %d %d %.9g %d\n", r.h[0], r.h[1], r.h[2], r.mult, r.s, r.imag);
        out += buf;
    }
    std::fputs(out.c_str(), stdout);
}

}  // namespace

int main() {
    SPG_TYPE g;
    CELL_G_TYPE cell;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 1) continue;
        const char cmd = line[0];
        std::istringstream in(line.size() > 1 ? line.substr(2) : std::string());
        if (cmd == 'G') {
            const std::vector<std::string> f = vtlo_test::Split_Fields(line.substr(2), '|');
            g = SPG_TYPE();
            Clear_Error();
            Set_Group_From_Generators(vtlo_test::Split_Fields(f[0], ';'), g);
            if (f.size() >= 4) {
                g.numspg = std::stoi(f[1]);
                g.crystalsys = f[2];
                g.laue = f[3];
            }
            std::printf("%d %d %d %d %d\n", Lib_Error.ierr, g.multip, g.numops, g.centred, g.num_lat);
        } else if (cmd == 'C') {
            Vec3 c{}, a{};
            in >> c[0] >> c[1] >> c[2] >> a[0] >> a[1] >> a[2];
            SET_CRYSTAL_CELL(c, a, cell);
        } else if (cmd == 'L' || cmd == 'U') {
            float smin = 0, smax = 0;
            int fr = 1;
            in >> smin >> smax >> fr;
            REFLIST_TYPE l;
            if (cmd == 'L') {
                Gen_Reflection_List(cell, smin, smax, l, &g);
            } else {
                Gen_Refl_Options o;
                o.spg = &g;
                o.unique = true;
                o.friedel = fr != 0;
                Gen_Reflection_List(cell, smin, smax, l, o);
            }
            print_list(l);
        } else if (cmd == 'A' || cmd == 'M' || cmd == 'H' || cmd == 'E') {
            int fr = 0, n = 0;
            if (cmd == 'M') in >> fr;
            in >> n;
            std::string out;
            char buf[64];
            for (int h = -n; h <= n; ++h)
                for (int k = -n; k <= n; ++k)
                    for (int l = -n; l <= n; ++l) {
                        const std::array<int32_t, 3> v{h, k, l};
                        if (cmd == 'A') {
                            out += Is_Absent_In_Group(v, g) ? '1' : '0';
                        } else if (cmd == 'M') {
                            if (h == 0 && k == 0 && l == 0) continue;
                            std::snprintf(buf, sizeof buf, "%d\n", Get_Multiplicity(v, g, fr != 0));
                            out += buf;
                        } else {
                            const Hkl3 a = cmd == 'H' ? Asu_Hkl(v, g) : Get_Asu_Equivalent(v, g);
                            std::snprintf(buf, sizeof buf, "%d %d %d\n", a[0], a[1], a[2]);
                            out += buf;
                        }
                    }
            if (cmd == 'A') out += '\n';
            std::fputs(out.c_str(), stdout);
        } else if (cmd == 'B') {
            int n = 0;
            in >> n;
            std::string cen, first, second;
            for (int h = -n; h <= n; ++h)
                for (int k = -n; k <= n; ++k)
                    for (int l = -n; l <= n; ++l) {
                        const std::array<int32_t, 3> v{h, k, l};
                        cen += Is_Centring_Absent(v, g.lat_tr, g.num_lat) ? '1' : '0';
                        const std::array<int32_t, 4> c = Get_Absence_Codes(v, g, false);
                        first += static_cast<char>('0' + c[0]);
                        second += static_cast<char>('0' + c[1]);
                    }
            std::printf("%s %s %s\n", cen.c_str(), first.c_str(), second.c_str());
        } else if (cmd == 'S') {
            float smin = 0, smax = 0;
            in >> smin >> smax;
            REFLIST_TYPE l;
            Gen_SRefl_List(cell, g, smin, smax, l);
            print_list(l);
        } else if (cmd == 'Q') {
            int fr = 1;
            float smin = 0, smax = 0;
            in >> fr >> smin >> smax;
            REFLIST_TYPE l;
            bool complete = false;
            Gen_Asu_Reflection_List(cell, g, fr != 0, smin, smax, 's', 10000000, l, std::nullopt, &complete);
            print_list(l);
        } else if (cmd == 'W') {
            float smax = 0;
            int fr = 1;
            in >> smax >> fr;
            REFLIST_TYPE l;
            Gen_Unique_Reflection_List(cell, g, smax, l, fr != 0);
            print_list(l);
        }
        std::printf("END\n");
        std::fflush(stdout);
    }
    return 0;
}
