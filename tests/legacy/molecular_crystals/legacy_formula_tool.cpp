// Reads one line of element symbols per formula from standard input and
// prints, per line, the formula of an atom list with these chem_symb and that
// of a molecule with these species: "<list formula>|<molecule formula>".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

using namespace vtlo_legacy;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::string> symbols;
        for (std::string s; in >> s;) symbols.push_back(s);
        const auto n = static_cast<int32_t>(symbols.size());
        ATOM_LIST_TYPE list;
        Legacy_Allocate_Atom_List(n, list);
        MOLECULE_TYPE molecule;
        Legacy_Reset_Molecule(molecule, n);
        for (int32_t i = 1; i <= n; ++i) {
            list.atoms(i).chem_symb = symbols[static_cast<std::size_t>(i - 1)];
            molecule.species(i) = symbols[static_cast<std::size_t>(i - 1)];
        }
        vtlo::Fixed_String a(4000), b(4000);
        Formula_of_Atom_List(list, a);
        Formula_of_Molecule(molecule, b);
        std::printf("%s|%s\n", std::string(a.Trimmed()).c_str(), std::string(b.Trimmed()).c_str());
    }
    return 0;
}
