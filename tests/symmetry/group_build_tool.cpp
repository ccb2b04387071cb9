// Builds groups from generators for the Python comparisons with gemmi and
// spglib. Reads one request per line from standard input:
//   L <sym>;<sym>;...   Set_Group_From_Generators with the list of symbols
//   T <text>            Set_Group_From_Gen_String with the text
// and writes one line per request:
//   ierr | msg | multip numops centred anticentred mag_type num_lat num_alat magnetic |
//   lat_tr columns | alat_tr columns | centre_coord | anticentre_coord |
//   symb_op joined by ";" | number of symb_op entries that do not parse back
// Rational vectors are written as n/d components separated by ",", columns
// separated by blanks.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/split_text.h"

using namespace vtlo;

namespace {

std::string q(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

std::string columns(const Rational_Matrix& m, int n) {
    std::string out;
    for (int j = 1; j <= n && j <= m.cols(); ++j) {
        if (j > 1) out += ' ';
        for (int i = 1; i <= m.rows(); ++i) {
            if (i > 1) out += ',';
            out += q(m(i, j));
        }
    }
    return out;
}

std::string vec(const std::vector<RATIONAL>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ',';
        out += q(v[i]);
    }
    return out;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) continue;
        SPG_TYPE g;
        const std::string body = line.substr(2);
        if (line[0] == 'L')
            Set_Group_From_Generators(vtlo_test::Split_Fields(body, ';'), g);
        else
            Set_Group_From_Gen_String(body, g);
        int bad = 0;
        std::string symbols;
        for (int i = 0; i < g.multip; ++i) {
            if (i > 0) symbols += ';';
            symbols += g.symb_op[static_cast<std::size_t>(i)];
            const SYMM_OPER_TYPE back = Get_Op_From_Symb(g.symb_op[static_cast<std::size_t>(i)]);
            if (!Equal_Symm_Oper(back, g.op[static_cast<std::size_t>(i)])) ++bad;
        }
        std::printf("%d | %s | %d %d %d %d %d %d %d %d | %s | %s | %s | %s | %s | %d\n", Lib_Error.ierr,
                    Lib_Error.msg.c_str(), g.multip, g.numops, g.centred, g.anticentred, g.mag_type, g.num_lat,
                    g.num_alat, g.magnetic ? 1 : 0, columns(g.lat_tr, g.num_lat).c_str(),
                    columns(g.alat_tr, g.num_alat).c_str(), vec(g.centre_coord).c_str(),
                    vec(g.anticentre_coord).c_str(), symbols.c_str(), bad);
    }
    return 0;
}
