// Point-group symbols for the Python comparisons with gemmi. One request per line on standard
// input, one answer line each:
//   BNS                       every magnetic group in BNS order:
//                             bns_num|bns_symb|point-group symbol (many lines)
#include <iostream>
#include <string>

#include "vtlo_globals.h"
#include "vtlo_gspacegroups.h"
#include "vtlo_magnetic_spg_table.h"

using namespace vtlo;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "BNS") {
            for (int s = 1; s <= Num_Magnetic_Groups; ++s) {
                const MAGNETIC_SPG_RECORD r = Magnetic_Spg_Table(BNS_to_OG(s));
                const std::string symb(r.bns_symb());
                const int32_t type = (symb.size() > 1 && symb[1] == '_') ? 4 : 1;
                std::cout << r.bns_num() << '|' << symb << '|' << Point_Group_Of_Symbol(symb, type) << '\n';
            }
        }
        std::cout.flush();
    }
    return 0;
}
