// Builds database groups and transformed groups for the Python comparisons
// with spglib and gemmi. One request per line on standard input:
//   D <designation>            Set_SpaceGroup_DBase(designation, "shubn"),
//                              the database kept loaded between requests
//   T <setting>|<generators>   Set_Group_From_Gen_String(generators), then
//                              Transform_SpaceGroup(setting)
//   S <text>                   Set_SpaceGroup(text)
//   H <setting>|<text>         Set_SpaceGroup(text), then
//                              Transform_SpaceGroup(setting)
// and one answer line each, fields separated by "|":
//   ierr | msg | multip numops centred anticentred mag_type num_lat num_alat
//   numshu | bns_num | og_num | spg_lat | crystalsys | bns_symb | og_symb |
//   uni | uni_num | hall | operators (texts without trailing blanks)
// Operators are separated by ";", each "r11,...,r33,t1,t2,t3,T" with the
// translation components as n/d reduced and T the time inversion.
#include <iostream>
#include <memory>
#include <string>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"

using namespace vtlo;

namespace {

std::string q(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

void print(const SPG_TYPE* g) {
    std::cout << Lib_Error.ierr << '|' << Trim_Right(Lib_Error.msg) << '|';
    if (g == nullptr) {
        std::cout << "|||||||||||\n";
        return;
    }
    std::cout << g->multip << ' ' << g->numops << ' ' << g->centred << ' ' << g->anticentred << ' ' << g->mag_type
              << ' ' << g->num_lat << ' ' << g->num_alat << ' ' << g->numshu << '|' << Trim_Right(g->bns_num) << '|'
              << Trim_Right(g->og_num) << '|' << g->spg_lat << '|' << Trim_Right(g->crystalsys) << '|'
              << Trim_Right(g->bns_symb) << '|' << Trim_Right(g->og_symb) << '|' << Trim_Right(g->uni) << '|'
              << Trim_Right(g->uni_num) << '|' << Trim_Right(g->hall) << '|';
    for (int k = 0; k < g->multip && k < static_cast<int>(g->op.size()); ++k) {
        const SYMM_OPER_TYPE& o = g->op[static_cast<std::size_t>(k)];
        if (k > 0) std::cout << ';';
        const int d = o.mat.rows();
        for (int i = 1; i <= d - 1; ++i)
            for (int j = 1; j <= d - 1; ++j) std::cout << q(o.mat(i, j)) << ',';
        for (int i = 1; i <= d - 1; ++i) std::cout << q(o.mat(i, d)) << ',';
        std::cout << o.time_inv;
    }
    std::cout << '\n';
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) continue;
        const std::string body = line.substr(2);
        if (line[0] == 'D') {
            std::unique_ptr<SPG_TYPE> g;
            Set_SpaceGroup_DBase(body, "shubn", g, std::nullopt, std::nullopt, true);
            print(g.get());
        } else if (line[0] == 'T') {
            const std::size_t bar = body.find('|');
            SPG_TYPE g;
            Clear_Error();
            Set_Group_From_Gen_String(body.substr(bar + 1), g);
            if (Lib_Error.ierr == 0) Transform_SpaceGroup(body.substr(0, bar), g);
            print(&g);
        } else if (line[0] == 'S' || line[0] == 'H') {
            const std::size_t bar = line[0] == 'H' ? body.find('|') : std::string::npos;
            std::unique_ptr<SPG_TYPE> g;
            std::cout.flush();
            Set_SpaceGroup(bar == std::string::npos ? body : body.substr(bar + 1), g);
            if (Lib_Error.ierr == 0 && g && bar != std::string::npos) Transform_SpaceGroup(body.substr(0, bar), *g);
            print(g.get());
        }
        std::cout.flush();
    }
    return 0;
}
