// Drives Set_SpaceGroup for the Python comparisons with gemmi, spglib and
// cctbx. One request per line on standard input; every answer is one line
// beginning "ANS|", and whatever the library prints while it works (warning
// lines) comes before it. Requests:
//   S <text>                      Set_SpaceGroup(text)
//   L <ngen>|<text>|<g1>|<g2>...  Set_SpaceGroup(text, NGen = ngen, Gen = g1, g2, ...);
//                                 ngen "-" leaves NGen out
//   E <symbol>                    E_Glide_To_Old_Symbol: ANS|"<result>"
//   KGRID <n>                     the next n lines hold k1 k2 k3: the grid of the K requests
//   K <text>                      the group of the text, then ANS|<ierr>|<spg_lat>|<0/1 per
//                                 grid vector of Is_Kvec_Equiv_Minus(k, spg_lat)>
// Group answer fields, separated by "|":
//   ierr | msg | kind | multip | num_lat | centred | spg_lat | numspg | mag_type | magnetic |
//   "spg_symb" | "hall" | "bns_symb" | "uni" | "uni_num" | mag_pg | anticentred | numshu |
//   bns_num | symb_op joined by ";" | operators joined by ";"
// An operator is "r11 r12 ... r33/t1 t2 t3/tau" with the translation as fractions
// reduced into [0, 1) (three-dimensional groups only).
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "split_text.h"
#include "vtlo_globals.h"
#include "vtlo_gspacegroups.h"
#include "vtlo_propagation_vectors.h"

using namespace vtlo;

namespace {

std::string frac(const RATIONAL& r) {
    RATIONAL s = Rational_Mod_One(Rational_Simplify(r));
    s = Rational_Simplify(s);
    return s.denominator == 1 ? std::to_string(s.numerator)
                              : std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

std::string op_text(const SYMM_OPER_TYPE& op) {
    std::string out;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) out += (i + j > 2 ? " " : "") + std::to_string(Rational_Nint(op.mat(i, j)));
    out += "/";
    for (int i = 1; i <= 3; ++i) out += (i > 1 ? " " : "") + frac(op.mat(i, 4));
    return out + "/" + std::to_string(op.time_inv);
}

std::string answer(const std::unique_ptr<SPG_TYPE>& g) {
    std::ostringstream o;
    o << "ANS|" << Lib_Error.ierr << '|' << Lib_Error.msg << '|';
    if (!g) {
        o << "none";
        return o.str();
    }
    o << (Is_Superspace(*g) ? "ssg" : "spg") << '|' << g->multip << '|' << g->num_lat << '|' << g->centred << '|'
      << g->spg_lat << '|' << g->numspg << '|' << g->mag_type << '|' << (g->magnetic ? 1 : 0) << '|' << '"'
      << g->spg_symb << "\"|\"" << g->hall << "\"|\"" << g->bns_symb << "\"|\"" << g->uni << "\"|\"" << g->uni_num
      << "\"|" << g->mag_pg << '|' << g->anticentred << '|' << g->numshu << '|' << g->bns_num << '|';
    for (std::size_t i = 0; i < g->symb_op.size() && static_cast<int>(i) < g->multip; ++i)
        o << (i ? ";" : "") << g->symb_op[i];
    o << '|';
    if (g->d == 4)
        for (int i = 0; i < g->multip; ++i) o << (i ? ";" : "") << op_text(g->op[static_cast<std::size_t>(i)]);
    return o.str();
}

}  // namespace

int main() {
    std::string line;
    std::vector<std::array<float, 3>> grid;
    while (std::getline(std::cin, line)) {
        std::unique_ptr<SPG_TYPE> g;
        if (line.rfind("S ", 0) == 0) {
            Set_SpaceGroup(line.substr(2), g);
            std::cout << answer(g) << '\n';
        } else if (line.rfind("L ", 0) == 0) {
            const std::vector<std::string> f = vtlo_test::Split_Fields(line.substr(2), '|');
            std::vector<std::string> gen(f.begin() + std::min<std::size_t>(2, f.size()), f.end());
            const std::string text = f.size() > 1 ? f[1] : "";
            if (f[0] == "-")
                Set_SpaceGroup(text, g, std::nullopt, gen);
            else
                Set_SpaceGroup(text, g, std::stoi(f[0]), gen);
            std::cout << answer(g) << '\n';
        } else if (line.rfind("E ", 0) == 0) {
            std::string s = line.substr(2);
            E_Glide_To_Old_Symbol(s);
            std::cout << "ANS|\"" << s << "\"\n";
        } else if (line.rfind("KGRID ", 0) == 0) {
            const int n = std::stoi(line.substr(6));
            grid.assign(static_cast<std::size_t>(n), {});
            for (auto& k : grid) {
                std::getline(std::cin, line);
                std::istringstream in(line);
                in >> k[0] >> k[1] >> k[2];
            }
            std::cout << "ANS|" << n << '\n';
        } else if (line.rfind("K ", 0) == 0) {
            Set_SpaceGroup(line.substr(2), g);
            std::cout << "ANS|" << Lib_Error.ierr << '|' << (g ? g->spg_lat : "") << '|';
            if (g)
                for (const auto& k : grid) std::cout << (Is_Kvec_Equiv_Minus(k, g->spg_lat) ? '1' : '0');
            std::cout << '\n';
        } else {
            std::cout << "ANS|unknown request\n";
        }
        std::cout.flush();
    }
    return 0;
}
