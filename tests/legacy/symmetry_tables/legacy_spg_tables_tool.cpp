// Dumps the older generation's space-group tables and runs its generator
// lookup, for the Python tests that compare them with the current tables and
// with gemmi, spglib and cctbx.
//
//   legacy_spg_tables_tool settings     row, num, hm, hall, laue, pg, six asu bounds, choice
//   legacy_spg_tables_tool generators   n, then row n of the generator strings (120 characters)
//   legacy_spg_tables_tool schoenflies  n, then record n (91 characters)
//   legacy_spg_tables_tool wyckoff      row, symbol, norbits, then the triplets
//   legacy_spg_tables_tool itgen        per line of standard input: "[" result "]"
//                                       (a 130-character output) TAB Tables_Err (0/1)
// Fields are separated by TAB characters; texts without their trailing blanks.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "legacy/symmetry_tables/vtlo_space_group_tables.h"

using namespace vtlo_legacy;

namespace {

void Settings() {
    Legacy_Set_Spg_Settings_Table();
    for (int i = 1; i <= Spg_Settings.Size(); ++i) {
        const SPG_SETTING_TYPE& r = Spg_Settings(i);
        std::cout << i << '\t' << r.number << '\t' << r.hm.Trimmed() << '\t' << r.hall.Trimmed() << '\t' << r.laue
                  << '\t' << r.pg;
        for (int v : r.asu) std::cout << '\t' << v;
        std::cout << '\t' << r.choice.Trimmed() << '\n';
    }
}

void Wyckoff() {
    Legacy_Set_Wyckoff_Info();
    for (int i = 1; i <= Legacy_Wyckoff_Info.Size(); ++i) {
        const Legacy_Wyckoff_Info_Type& r = Legacy_Wyckoff_Info(i);
        std::cout << i << '\t' << r.HM_Symbol.Trimmed() << '\t' << r.Num_Orbits;
        for (int k = 1; k <= r.Num_Orbits; ++k) std::cout << '\t' << r.Orbits(static_cast<std::size_t>(k)).Trimmed();
        std::cout << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: legacy_spg_tables_tool settings|generators|schoenflies|wyckoff|itgen\n");
        return 2;
    }
    std::string_view mode = argv[1];
    if (mode == "settings") {
        Settings();
    } else if (mode == "generators") {
        Set_IT_Gen_Table();
        for (int n = 1; n <= Num_IT_Gen_Strings; ++n)
            std::cout << n << '\t' << IT_Gen_Strings(static_cast<std::size_t>(n)).View() << '\n';
    } else if (mode == "schoenflies") {
        Legacy_Set_Schoenflies_Info();
        for (int n = 1; n <= Legacy_Schoenflies_Info.Size(); ++n)
            std::cout << n << '\t' << Schoenflies_Record(Legacy_Schoenflies_Info(n)) << '\n';
    } else if (mode == "wyckoff") {
        Wyckoff();
    } else if (mode == "itgen") {
        std::string line;
        while (std::getline(std::cin, line)) {
            vtlo::Fixed_String out(130);
            Legacy_Get_IT_Generators(line, out);
            std::cout << '[' << out.View() << "]\t" << (Tables_Err ? 1 : 0) << '\n';
        }
    } else {
        std::fprintf(stderr, "legacy_spg_tables_tool: unknown mode %s\n", argv[1]);
        return 2;
    }
    return 0;
}
