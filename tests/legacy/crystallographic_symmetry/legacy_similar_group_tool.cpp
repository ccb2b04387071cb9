// Drives the description of a space group in a new basis for the Python
// comparisons. One request per line on standard input, fields separated by
// "|":
//   similar|<9 reals by rows>|<origin>|<kind or ->|<fixed lattice or ->|
//           <group description>|<constructor mode or ->
// The group is built by the constructor from the description. Answer:
//   err|message|letter|num_lat|centring vectors ";"|centred|centre|numops|
//   multip|operators (9 integers, 3 reals ";")|numspg|symbol|setting|
//   generators ";"|Hall text|multip of the input group|crystal system
//   lookup|<Hall symbol>
// Answer: the number and symbol the constructor finds for it in its table
// (0 outside it).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "tests/support/split_text.h"

using vtlo_test::Read_Floats;
using vtlo_test::Split_Fields;
using vtlo_test::Float_Text;

using namespace vtlo_legacy;

namespace {

void Similar(const std::vector<std::string>& f) {
    const std::vector<float> m = Read_Floats(f[1]);
    const std::vector<float> o = Read_Floats(f[2]);
    if (m.size() != 9 || o.size() != 3) {
        std::cout << "bad request\n";
        return;
    }
    vtlo::Col_Mat3<float> mat;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) mat(i, j) = m[static_cast<std::size_t>((i - 1) * 3 + j - 1)];
    const Legacy_Tr origin{o[0], o[1], o[2]};
    SPACE_GROUP_TYPE g;
    if (f[6] == "-") Legacy_Set_SpaceGroup(f[5], g);
    else Legacy_Set_SpaceGroup(f[5], g, nullptr, std::nullopt, f[6]);
    const int32_t input_multip = g.multip;

    SPACE_GROUP_TYPE out;
    std::optional<std::string_view> kind, fixed;
    if (f[3] != "-") kind = f[3];
    if (f[4] != "-") fixed = f[4];
    similar_SG(mat, origin, g, out, kind, fixed);
    std::string line = std::string(legacy_symm_error ? "1" : "0") + "|" + std::string(legacy_symm_error_mess.Trimmed());
    line += "|" + std::string(out.spg_lat.Trimmed()) + "|" + std::to_string(out.num_lat) + "|";
    for (int32_t k = 1; k <= out.num_lat && out.lat_tr.Allocated() && k <= out.lat_tr.Cols(); ++k)
        line += (k > 1 ? ";" : "") + Float_Text(out.lat_tr(1, k)) + " " + Float_Text(out.lat_tr(2, k)) + " " + Float_Text(out.lat_tr(3, k));
    line += "|" + std::to_string(out.centred) + "|" + Float_Text(out.centre_coord[0]) + " " + Float_Text(out.centre_coord[1]) + " " +
            Float_Text(out.centre_coord[2]) + "|" + std::to_string(out.numops) + "|" + std::to_string(out.multip) + "|";
    const int32_t n = out.symop.Allocated() ? out.symop.Size() : 0;
    for (int32_t k = 1; k <= n; ++k) {
        std::string s;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + std::to_string(out.symop(k).rot(i, j));
        for (float t : out.symop(k).tr) s += " " + Float_Text(t);
        line += (k > 1 ? ";" : "") + s;
    }
    line += "|" + std::to_string(out.numspg) + "|" + std::string(out.spg_symb.Trimmed()) + "|" +
            std::string(out.setting.Trimmed()) + "|";
    for (int32_t k = 1; k <= legacy_similar_ngen; ++k)
        line += (k > 1 ? ";" : "") + std::string(legacy_similar_gen_texts(static_cast<std::size_t>(k)).Trimmed());
    // The Hall text the identification derived (on a copy: the state above is kept).
    std::string hall;
    if (out.multip > 0) {
        const bool err = legacy_symm_error;
        const vtlo::Fixed_String mess = legacy_symm_error_mess;
        SPACE_GROUP_TYPE copy = out;
        vtlo::Fixed_String text(40);
        Legacy_Hall_From_Operators(copy, &text);
        hall = text.Trimmed();
        legacy_symm_error = err;
        legacy_symm_error_mess = mess;
    }
    line += "|" + hall + "|" + std::to_string(input_multip) + "|" + std::string(out.crystalsys.Trimmed());
    std::cout << line << "\n";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Split_Fields(line, '|');
        if (f[0] == "similar" && f.size() >= 7) {
            Similar(f);
        } else if (f[0] == "lookup" && f.size() >= 2) {
            SPACE_GROUP_TYPE g;
            Legacy_Set_SpaceGroup(f[1], g, nullptr, std::nullopt, "HAL");
            std::cout << g.numspg << "|" << g.spg_symb.Trimmed() << "\n";
        } else {
            std::cout << "unknown request\n";
        }
        std::cout.flush();
    }
    return 0;
}
