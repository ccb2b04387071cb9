// Dumps the compiled space-group tables and runs their lookups, for the Python
// tests that compare them with gemmi, spglib and cctbx.
//
//   spg_tables_tool settings     row, num, hm, hall, laue, pg, six asu bounds, label
//   spg_tables_tool generators   n, then row n of the generator table (120 characters)
//   spg_tables_tool schoenflies  n, then row n of the Schoenflies table (91 characters)
//   spg_tables_tool wyckoff      row, symbol, norbits, then the triplets
//   spg_tables_tool lookup       per line of standard input: num, hm, hall, compact
//   spg_tables_tool compact      per line of standard input: Get_Compact_HM, then
//                                Get_HM_from_Compact of that
//   spg_tables_tool itgen        per line of standard input: "[" result "]"
// Fields are separated by TAB characters.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

void Settings() {
    Set_Spg_Settings_Table();
    for (int i = 1; i <= Spg_Settings_Table.size(); ++i) {
        const SPG_SETTING_TYPE& r = Spg_Settings_Table(i);
        std::cout << i << '\t' << r.num << '\t' << r.hm_symb << '\t' << r.hall_symb << '\t' << r.laue_code
                  << '\t' << r.pg_code;
        for (int v : r.asu) std::cout << '\t' << v;
        std::cout << '\t' << r.setting_code << '\n';
    }
}

void Rows(const Const_Table<std::string_view>& t) {
    for (int i = 1; i <= t.size(); ++i) std::cout << i << '\t' << t(i) << '\n';
}

void Wyckoff() {
    Set_Wyckoff_Table();
    for (int i = 1; i <= Wyckoff_Table.size(); ++i) {
        const WYCKOFF_RECORD_TYPE& r = Wyckoff_Table(i);
        std::cout << i << '\t' << r.symbol << '\t' << r.norbits;
        for (int k = 0; k < r.norbits; ++k) std::cout << '\t' << r.orbits[k];
        std::cout << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spg_tables_tool settings|generators|schoenflies|wyckoff|lookup|compact|itgen\n");
        return 2;
    }
    std::string_view mode = argv[1];
    std::string line;
    if (mode == "settings") {
        Settings();
    } else if (mode == "generators") {
        Set_IT_Gen_Table();
        Rows(IT_Spg_Gen);
    } else if (mode == "schoenflies") {
        Set_Schoenflies_Table();
        Rows(Schoenflies_Table);
    } else if (mode == "wyckoff") {
        Wyckoff();
    } else if (mode == "lookup") {
        while (std::getline(std::cin, line)) {
            std::string hm, hall, compact;
            int32_t num = -1;
            Get_Spg_Symbols(line, &hm, &hall, &num, &compact);
            std::cout << num << '\t' << hm << '\t' << hall << '\t' << compact << '\n';
        }
    } else if (mode == "compact") {
        while (std::getline(std::cin, line)) {
            std::string c = Get_Compact_HM(line);
            std::cout << c << '\t' << Get_HM_from_Compact(c) << '\n';
        }
    } else if (mode == "itgen") {
        while (std::getline(std::cin, line)) std::cout << '[' << Get_IT_Generators(line) << "]\n";
    } else {
        std::fprintf(stderr, "spg_tables_tool: unknown mode %s\n", argv[1]);
        return 2;
    }
    return 0;
}
