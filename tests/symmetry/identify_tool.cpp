// Drives the identification routines for the Python comparisons with gemmi,
// cctbx and spglib. One request per line on standard input, one answer line
// per request, fields separated by " | ":
//   H <hall>     generators of a Hall symbol, then the group they build:
//                ierr | msg | ngen | generators joined by ";" | group ierr |
//                operators joined by ";" | pg | laue | crystalsys |
//                lattice letter of the centring | shu_lat (two codes, "." blank)
//   G <gens>     the group of a generator text (Set_Group_From_Gen_String):
//                0 |  | 0 |  | group ierr | operators | pg | laue | crystalsys |
//                lattice letter | shu_lat
//   R r11 .. r33 rotation analysis of an integer rotation part:
//                order | axis | sense(axis) sense(-axis) | 4 perpendicular
//                columns | ierr of the axis | ierr of the perpendiculars
//   S <n>        "<Get_HM_Standard(n)>" (quoted, blanks kept)
//   Y r11 .. r33 t1 t2 t3
//                geometric symbol of an integer rotation part and a
//                translation (numbers or fractions p/q): "<symbol>" | ierr | msg
//   W <shift> | <gens>
//                Hall symbol of the generators "g1;g2;..." (Get_Hall_from_SpG);
//                shift "s1 s2 s3" in twelfths or "-" for none:
//                "<symbol>" | ierr | msg | warning lines printed (joined by "~")
//   A <shift> | <hall>
//                the same for the generators that the Hall symbol reads to
// With the argument "settings" it prints instead the 612 rows of the
// settings table: number | HM symbol | Hall symbol; with "magnetic" the 1651
// records of the magnetic table: index | bns_num | bns_symb | mhall | generators.
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

std::string q(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return s.denominator == 1 ? std::to_string(s.numerator)
                              : std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

float number(const std::string& s) {
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return std::stof(s);
    return static_cast<float>(std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1)));
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Get_Hall_from_SpG of the generators with the shift text ("-" for none),
// the lines it prints captured through a temporary file.
std::string hall_answer(const std::string& shift_text, const std::vector<std::string>& gen) {
    std::optional<std::array<int32_t, 3>> shift;
    std::istringstream in(shift_text);
    std::array<int32_t, 3> s{};
    if (in >> s[0] >> s[1] >> s[2]) shift = s;
    std::fflush(stdout);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(1);
    dup2(fileno(capture), 1);
    const std::string symbol = Get_Hall_from_SpG(static_cast<int32_t>(gen.size()), gen, shift);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(capture);
    std::string printed, line;
    char buf[512];
    while (std::fgets(buf, sizeof buf, capture)) {
        line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        printed += (printed.empty() ? "" : "~") + line;
    }
    std::fclose(capture);
    return "\"" + symbol + "\" | " + std::to_string(Lib_Error.ierr) + " | " + Lib_Error.msg + " | " + printed;
}

std::string group_fields(SPG_TYPE& g) {
    const int gerr = Lib_Error.ierr;
    std::string out = std::to_string(gerr) + " | ";
    if (gerr != 0) return out + Lib_Error.msg + " |  |  |  |  | ";
    out += join(g.symb_op, ";") + " | ";
    Identify_Crystallographic_PG(g);
    Identify_Laue_Class(g);
    const std::string pgmsg = Lib_Error.ierr ? Lib_Error.msg : "";
    Identify_Crystal_System(g);
    out += (pgmsg.empty() ? g.pg : "ERR:" + pgmsg) + " | " + g.laue + " | " + std::string(Trim_Right(g.crystalsys)) +
           " | ";
    out += Get_Lattice_Type_From_Centring(g.num_lat, g.lat_tr.view()) + " | ";
    Get_Magnetic_Lattice_Type(g);
    out += (g.shu_lat[0].empty() ? "." : g.shu_lat[0]) + (g.shu_lat[1].empty() ? "." : g.shu_lat[1]);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "settings") {
        Set_Spg_Settings_Table();
        for (int i = 1; i <= Spg_Settings_Table.size(); ++i)
            std::printf("%d | %s | %s\n", Spg_Settings_Table(i).num, std::string(Spg_Settings_Table(i).hm_symb).c_str(),
                        std::string(Spg_Settings_Table(i).hall_symb).c_str());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "magnetic") {
        Set_Magnetic_Spg_Table();
        for (int i = 1; i <= Num_Magnetic_Groups; ++i) {
            const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(i);
            std::printf("%d | %s | %s | %s | %s\n", i, std::string(r.bns_num()).c_str(), std::string(r.bns_symb()).c_str(), std::string(r.mhall()).c_str(),
                        std::string(r.generators()).c_str());
        }
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) continue;
        const char kind = line[0];
        const std::string arg = line.substr(2);
        Clear_Error();
        if (kind == 'H') {
            std::vector<std::string> gen;
            int32_t ngen = 0;
            Get_Generators_from_Hall(arg, gen, ngen);
            std::string out = std::to_string(Lib_Error.ierr) + " | " + Lib_Error.msg + " | " + std::to_string(ngen) +
                              " | " + join(gen, ";") + " | ";
            if (Lib_Error.ierr == 0) {
                SPG_TYPE g;
                Set_Group_From_Generators(gen, g);
                out += group_fields(g);
            } else {
                out += "1 |  |  |  |  |  | ";
            }
            std::printf("%s\n", out.c_str());
        } else if (kind == 'G') {
            SPG_TYPE g;
            Set_Group_From_Gen_String(arg, g);
            std::printf("0 |  | 0 |  | %s\n", group_fields(g).c_str());
        } else if (kind == 'R') {
            std::istringstream in(arg);
            Rational_Matrix w(3, 3);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    int64_t v = 0;
                    in >> v;
                    w(i, j) = RATIONAL{v, 1};
                }
            const int32_t order = Get_Rotation_Order(w.view());
            Clear_Error();
            std::array<RATIONAL, 3> axis = Get_Rotation_Axis(w.view());
            const int axis_err = Lib_Error.ierr;
            std::array<RATIONAL, 3> neg{Rational_Negate(axis[0]), Rational_Negate(axis[1]), Rational_Negate(axis[2])};
            const bool s1 = Is_Positive_Rotation_Sense(w.view(), Vec_View<const RATIONAL>(axis));
            const bool s2 = Is_Positive_Rotation_Sense(w.view(), Vec_View<const RATIONAL>(neg));
            const Rational_Matrix perp = Get_Vecperp_To_Rotaxis(w.view());
            const int perp_err = Lib_Error.ierr;
            std::string cols;
            for (int j = 1; j <= 4; ++j) {
                cols += j > 1 ? " " : "";
                for (int i = 1; i <= 3; ++i) cols += (i > 1 ? "," : "") + q(perp(i, j));
            }
            std::printf("%d | %s,%s,%s | %d %d | %s | %d | %d\n", order, q(axis[0]).c_str(), q(axis[1]).c_str(),
                        q(axis[2]).c_str(), s1 ? 1 : 0, s2 ? 1 : 0, cols.c_str(), axis_err, perp_err);
        } else if (kind == 'Y') {
            std::istringstream in(arg);
            int32_t w[3][3];
            float t[3];
            for (auto& row : w)
                for (int32_t& v : row) in >> v;
            for (float& v : t) {
                std::string x;
                in >> x;
                v = number(x);
            }
            const std::string sym = Get_Symmetry_Symbol(Mat_View<const int32_t>(w), Vec_View<const float>(t));
            std::printf("\"%s\" | %d | %s\n", sym.c_str(), Lib_Error.ierr, Lib_Error.msg.c_str());
        } else if (kind == 'W' || kind == 'A') {
            const std::size_t bar = arg.find('|');
            const std::string shift_text = arg.substr(0, bar);
            const std::string rest = bar == std::string::npos ? "" : arg.substr(bar + 1);
            std::vector<std::string> gen;
            if (kind == 'W') {
                gen = split(std::string(Trim_Left(rest)), ';');
            } else {
                int32_t ngen = 0;
                Get_Generators_from_Hall(Trim_Left(rest), gen, ngen);
                if (Lib_Error.ierr != 0) {
                    std::printf("\"\" | %d | reading: %s | \n", Lib_Error.ierr, Lib_Error.msg.c_str());
                    std::fflush(stdout);
                    continue;
                }
            }
            std::printf("%s\n", hall_answer(shift_text, gen).c_str());
        } else if (kind == 'S') {
            std::printf("\"%s\"\n", Get_HM_Standard(std::stoi(arg)).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
