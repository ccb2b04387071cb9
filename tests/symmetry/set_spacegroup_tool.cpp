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
//   GK <flags>|<k1> <k2> <k3>|<setting>|<text>
//                                 the group of the text (Set_SpaceGroup), transformed to the
//                                 setting when it is not blank (Transform_SpaceGroup); flag
//                                 "l" lower-cases its lattice letter. Then Build_Group_K
//                                 without and with the extension request and both little
//                                 groups (Little_Group_SpaceGroup; flag "n" leaves them out);
//                                 flag "p" adds the listing (Print_Group_K_Info). Components
//                                 may be fractions "a/b". Answer fields, "|"-separated:
//     ierr | msg | n_little | n_arms | k_equiv_neg | neg_k_in_star | extended | op_num (192) |
//     arm_ops (columns 1..max(n_arms, 1), 48 rows each, ";"-joined) | arms (n_arms) |
//     k_images (48) | extended of the request | op_num of the request (192) | parent num_lat |
//     parent lat_tr columns | parent operators | parent centred | parent numops |
//     parent spg_lat | little ierr | little numspg | little spg_lat | little operators |
//     extended little ierr | numspg | spg_lat | operators | listing ("~" for each newline)
//   Vectors are "x y z" with nine significant digits, ";"-joined.
// Group answer fields, separated by "|":
//   ierr | msg | kind | multip | num_lat | centred | spg_lat | numspg | mag_type | magnetic |
//   "spg_symb" | "hall" | "bns_symb" | "uni" | "uni_num" | mag_pg | anticentred | numshu |
//   bns_num | symb_op joined by ";" | operators joined by ";"
// An operator is "r11 r12 ... r33/t1 t2 t3/tau" with the translation as fractions
// reduced into [0, 1) (three-dimensional groups only).
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_propagation_vectors.h"
#include "tests/support/split_text.h"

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

std::string vec_text(const std::array<float, 3>& v) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g", v[0], v[1], v[2]);
    return buf;
}

float read_component(const std::string& t) {
    const std::size_t slash = t.find('/');
    if (slash == std::string::npos) return std::stof(t);
    return static_cast<float>(std::stod(t.substr(0, slash))) / static_cast<float>(std::stod(t.substr(slash + 1)));
}

std::string little_fields(const GROUP_K_TYPE& gk, bool extension) {
    std::unique_ptr<SPG_TYPE> lg;
    Clear_Error();
    if (extension)
        Little_Group_SpaceGroup(gk, lg, true);
    else
        Little_Group_SpaceGroup(gk, lg);
    std::ostringstream o;
    o << Lib_Error.ierr << '|' << (lg ? lg->numspg : 0) << '|' << (lg ? lg->spg_lat : "") << '|';
    if (lg && lg->d == 4)
        for (int i = 0; i < lg->multip; ++i) o << (i ? ";" : "") << op_text(lg->op[static_cast<std::size_t>(i)]);
    return o.str();
}

std::string group_k_answer(const std::string& request) {
    const std::vector<std::string> f = vtlo_test::Split_Fields(request, '|');
    if (f.size() < 4) return "ANS|bad request";
    const std::string& flags = f[0];
    std::array<float, 3> k{};
    std::istringstream kin(f[1]);
    for (float& c : k) {
        std::string t;
        kin >> t;
        c = read_component(t);
    }
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(f[3], g);
    if (Lib_Error.ierr != 0 || !g) return "ANS|" + std::to_string(Lib_Error.ierr) + "|" + Lib_Error.msg;
    if (!Trim_Both(f[2]).empty()) {
        Transform_SpaceGroup(f[2], *g);
        if (Lib_Error.ierr != 0) return "ANS|" + std::to_string(Lib_Error.ierr) + "|" + Lib_Error.msg;
    }
    if (flags.find('l') != std::string::npos) g->spg_lat = Lower_Case(g->spg_lat);

    GROUP_K_TYPE gk, gx;
    Clear_Error();
    Build_Group_K(k, *g, gk);
    std::ostringstream o;
    o << "ANS|" << Lib_Error.ierr << '|' << Lib_Error.msg << '|';
    Build_Group_K(k, *g, gx, true);
    o << gk.n_little << '|' << gk.n_arms << '|' << gk.k_equiv_neg << '|' << gk.neg_k_in_star << '|' << gk.extended
      << '|';
    for (int i = 0; i < 192; ++i) o << (i ? " " : "") << gk.op_num[static_cast<std::size_t>(i)];
    o << '|';
    for (int j = 0; j < std::max(gk.n_arms, 1); ++j) {
        o << (j ? ";" : "");
        for (int r = 0; r < 48; ++r) o << (r ? " " : "") << gk.arm_ops[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)];
    }
    o << '|';
    for (int j = 0; j < gk.n_arms; ++j) o << (j ? ";" : "") << vec_text(gk.arms[static_cast<std::size_t>(j)]);
    o << '|';
    for (int j = 0; j < 48; ++j) o << (j ? ";" : "") << vec_text(gk.k_images[static_cast<std::size_t>(j)]);
    o << '|' << gx.extended << '|';
    for (int i = 0; i < 192; ++i) o << (i ? " " : "") << gx.op_num[static_cast<std::size_t>(i)];
    o << '|' << g->num_lat << '|';
    for (int j = 1; j <= g->num_lat && j <= g->lat_tr.cols(); ++j)
        o << (j > 1 ? ";" : "") << frac(g->lat_tr(1, j)) << ' ' << frac(g->lat_tr(2, j)) << ' ' << frac(g->lat_tr(3, j));
    o << '|';
    for (int i = 0; i < g->multip; ++i) o << (i ? ";" : "") << op_text(g->op[static_cast<std::size_t>(i)]);
    o << '|' << g->centred << '|' << g->numops << '|' << g->spg_lat << '|';
    if (flags.find('n') == std::string::npos)
        o << little_fields(gk, false) << '|' << little_fields(gx, true) << '|';
    else
        o << "0|0||" << '|' << "0|0||" << '|';
    if (flags.find('p') != std::string::npos) {
        std::ostringstream listing;
        Print_Group_K_Info(gk, listing);
        std::string t = listing.str();
        for (char& c : t)
            if (c == '\n') c = '~';
        o << t;
    }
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
        } else if (line.rfind("GK ", 0) == 0) {
            std::cout << group_k_answer(line.substr(3)) << '\n';
        } else {
            std::cout << "ANS|unknown request\n";
        }
        std::cout.flush();
    }
    return 0;
}
