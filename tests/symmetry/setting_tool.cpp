// Point-group symbols, propagation-vector tests and multiplicities for the
// Python comparisons with gemmi and cctbx. One request per line on standard
// input, one answer line each:
//   BNS                       every magnetic group in BNS order:
//                             bns_num|bns_symb|point-group symbol (many lines)
//   K <lattice> k1 k2 k3      1 or 0: Is_Kvec_Equiv_Minus(k, lattice)
//   M x y z|<generator text>  Position_Multiplicity of (x, y, z) in the group
//                             built from the text, or "error: <msg>"
#include <array>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_propagation_vectors.h"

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
        } else if (line.rfind("K ", 0) == 0) {
            std::istringstream in(line.substr(2));
            std::string lat;
            std::array<float, 3> k{};
            in >> lat >> k[0] >> k[1] >> k[2];
            std::cout << (Is_Kvec_Equiv_Minus(k, lat) ? 1 : 0) << '\n';
        } else if (line.rfind("M ", 0) == 0) {
            const std::size_t bar = line.find('|');
            if (bar == std::string::npos) {
                std::cout << "error: no generator text\n";
                continue;
            }
            std::istringstream in(line.substr(2, bar - 2));
            std::array<float, 3> x{};
            in >> x[0] >> x[1] >> x[2];
            SPG_TYPE g;
            Clear_Error();
            Set_Group_From_Gen_String(line.substr(bar + 1), g);
            if (Lib_Error.ierr != 0)
                std::cout << "error: " << Lib_Error.msg << '\n';
            else
                std::cout << Position_Multiplicity(Vec_View<const float>(x), g) << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
