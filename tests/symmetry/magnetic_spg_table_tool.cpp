// Dumps the compiled magnetic space-group table and runs its searches, for the
// Python tests that compare it with spglib and gemmi.
//
//   magnetic_spg_table_tool records   n, then the seven fields of record n
//   magnetic_spg_table_tool raw       record n, all 195 characters, one a line
//   magnetic_spg_table_tool bns_to_og s, then BNS_to_OG(s)
//   magnetic_spg_table_tool bns       per line of standard input: the record
//                                     index found for it as BNS symbol, then mhall
//   magnetic_spg_table_tool uni       per line of standard input: the record
//                                     index found for it as UNI text, then generators
// Fields are separated by TAB characters.
#include <iostream>
#include <string>
#include <string_view>

#include "symmetry/vtlo_magnetic_spg_table.h"

using namespace vtlo;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: magnetic_spg_table_tool records|raw|bns_to_og|bns|uni\n";
        return 2;
    }
    const std::string_view what = argv[1];
    Set_Magnetic_Spg_Table();
    if (what == "records") {
        for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
            const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(n);
            std::cout << n << '\t' << r.bns_num() << '\t' << r.bns_symb() << '\t' << r.og_num() << '\t'
                      << r.og_symb() << '\t' << r.uni() << '\t' << r.mhall() << '\t' << r.generators()
                      << '\n';
        }
    } else if (what == "raw") {
        for (int n = 1; n <= Num_Magnetic_Groups; ++n) std::cout << Magnetic_Spg_Table(n).text() << '\n';
    } else if (what == "bns_to_og") {
        for (int s = 1; s <= BNS_to_OG.size(); ++s) std::cout << s << '\t' << BNS_to_OG(s) << '\n';
    } else if (what == "bns" || what == "uni") {
        std::string line;
        while (std::getline(std::cin, line)) {
            const int32_t n = what == "bns" ? Search_Magnetic_BNS_Symbol(line) : Search_Magnetic_UNI_Symbol(line);
            const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(n);
            std::cout << n << '\t' << (what == "bns" ? r.mhall() : r.generators()) << '\n';
        }
    } else {
        std::cerr << "magnetic_spg_table_tool: unknown request " << what << '\n';
        return 2;
    }
    return 0;
}
