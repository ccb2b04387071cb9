// Drives the change of a space group to a non-conventional setting for the
// Python comparisons. One request per line on standard input, fields
// separated by "|":
//   nonconv|<9 reals by rows>|<origin>|<kind or ->|<numspg>|<symbol>|<hall>|
//           <lattice letter>|<lattice symbol>|<centred>|<centre>|<numops>|
//           <operator texts ";">|<centring vectors "a b c;...">
// or, with "setting" for the origin, a setting text ("a,b,c;1/2,0,0") for the
// matrix, read by the setting reader as a job file's transformation is: a
// text it refuses is answered with its message and a fresh record.
// The operators are the group's whole list in its order (reduced set, its
// inverted half for a centric group, then the centred copies). Answer:
//   err|message|letter|lattice symbol|num_lat|centring vectors|centred|
//   centre|centre text|numops|multip|operators (9 reals, 3 reals ";")|
//   texts|setting|hall|symbol|generalized hall
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "tests/support/split_text.h"

using vtlo_test::Read_Floats;
using vtlo_test::Split_Fields;
using vtlo_test::Float_Text;

using namespace vtlo_legacy;

namespace {

void Answer(bool err, std::string_view message, const NS_SPACE_GROUP_TYPE& out);

void Nonconv(const std::vector<std::string>& f) {
    vtlo::Col_Mat3<float> mat;
    Legacy_Tr origin{};
    if (f[2] == "setting") {
        float m[3][3] = {};
        float o[3] = {};
        Legacy_Read_Setting(f[1], m, o);
        if (Legacy_Text_Error) {
            Answer(true, Legacy_Text_Error_Message.Trimmed(), NS_SPACE_GROUP_TYPE{});
            return;
        }
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) mat(i, j) = m[i - 1][j - 1];
        origin = {o[0], o[1], o[2]};
    } else {
        const std::vector<float> m = Read_Floats(f[1]);
        const std::vector<float> o = Read_Floats(f[2]);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) mat(i, j) = m[static_cast<std::size_t>((i - 1) * 3 + j - 1)];
        origin = {o[0], o[1], o[2]};
    }
    SPACE_GROUP_TYPE g;
    g.numspg = std::stoi(f[4]);
    g.spg_symb = f[5];
    g.hall = f[6];
    g.spg_lat = f[7];
    g.lattice_symbol = f[8];
    g.centred = std::stoi(f[9]);
    const std::vector<float> c = Read_Floats(f[10]);
    g.centre_coord = {c[0], c[1], c[2]};
    g.numops = std::stoi(f[11]);
    const std::vector<std::string> ops = f[12].empty() ? std::vector<std::string>{} : Split_Fields(f[12], ';');
    g.multip = static_cast<int32_t>(ops.size());
    g.symop.Allocate(g.multip);
    g.symb_op.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) {
        Legacy_Read_Xsym(ops[static_cast<std::size_t>(k - 1)], 1, g.symop(k).rot, &g.symop(k).tr);
        g.symb_op(k) = ops[static_cast<std::size_t>(k - 1)];
    }
    const std::vector<std::string> lat = f[13].empty() ? std::vector<std::string>{} : Split_Fields(f[13], ';');
    g.num_lat = static_cast<int32_t>(lat.size()) + 1;
    g.lat_tr.Allocate(3, g.num_lat);
    for (std::size_t k = 0; k < lat.size(); ++k) {
        const std::vector<float> v = Read_Floats(lat[k]);
        for (int i = 1; i <= 3; ++i) g.lat_tr(i, static_cast<int32_t>(k) + 2) = v[static_cast<std::size_t>(i - 1)];
    }
    g.crystalsys = "Cubic";
    g.laue = "m-3m";
    g.pg = "m-3m";
    g.num_gen = 3;

    NS_SPACE_GROUP_TYPE out;
    if (f[3] == "-") Setting_Change_NonConv(mat, origin, g, out);
    else Setting_Change_NonConv(mat, origin, g, out, f[3]);
    Answer(legacy_symm_error, legacy_symm_error_mess.Trimmed(), out);
}

void Answer(bool err, std::string_view message, const NS_SPACE_GROUP_TYPE& out) {
    std::string line = std::string(err ? "1" : "0") + "|" + std::string(message);
    line += "|" + std::string(out.spg_lat.Trimmed()) + "|" + std::string(out.lattice_symbol.Trimmed()) + "|" +
            std::to_string(out.num_lat) + "|";
    for (int32_t k = 1; k <= out.num_lat && out.lat_tr.Allocated(); ++k)
        line += (k > 1 ? ";" : "") + Float_Text(out.lat_tr(1, k)) + " " + Float_Text(out.lat_tr(2, k)) + " " + Float_Text(out.lat_tr(3, k));
    line += "|" + std::to_string(out.centred) + "|" + Float_Text(out.centre_coord[0]) + " " + Float_Text(out.centre_coord[1]) + " " +
            Float_Text(out.centre_coord[2]) + "|" + std::string(out.centre.Trimmed()) + "|" + std::to_string(out.numops) +
            "|" + std::to_string(out.multip) + "|";
    const int32_t n = out.symop.Allocated() ? out.multip : 0;
    for (int32_t k = 1; k <= n; ++k) {
        std::string s;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + Float_Text(out.symop(k).rot(i, j));
        for (float t : out.symop(k).tr) s += " " + Float_Text(t);
        line += (k > 1 ? ";" : "") + s;
    }
    line += "|";
    for (int32_t k = 1; k <= n && out.symb_op.Allocated(); ++k)
        line += (k > 1 ? ";" : "") + std::string(out.symb_op(k).Trimmed());
    line += "|" + std::string(out.setting.Trimmed()) + "|" + std::string(out.hall.Trimmed()) + "|" +
            std::string(out.spg_symb.Trimmed()) + "|" + std::string(out.generalized_hall.Trimmed());
    std::cout << line << "\n";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Split_Fields(line, '|');
        if (f[0] == "nonconv" && f.size() >= 14) Nonconv(f);
        else std::cout << "unknown request\n";
        std::cout.flush();
    }
    return 0;
}
