// Prints the compiled element tables for the comparisons in Python. Reads
// commands from standard input:
//   dump          -> every record of every table, one a line, TAB-separated:
//                    chem i symbol name z weight covalent vdw volume s1..s5 r1..r5 b incoh absorb
//                    disp i symbol fp1..fp5 fdp1..fdp5
//                    j0|j2|j4|j6 i label A a B b C c D
//                    xray i symbol z a1..a4 b1..b4 c
//   label <text>  -> the six-character label of <text> (the rest of the line), in brackets
// Reals are printed with nine significant digits, enough to read back the float.
#include <cstdio>
#include <iostream>
#include <string>

#include "legacy/element_tables/vtlo_element_tables.h"

using namespace vtlo_legacy;

namespace {

template <std::size_t N>
void Dump_Mag(const char* name, const Legacy_Table<MAG_FORM_FACTOR_TYPE, N>& t) {
    for (std::size_t i = 1; i <= t.Size(); ++i) {
        std::printf("%s\t%zu\t%s", name, i, t(i).Label.Str().c_str());
        for (float c : t(i).Coeff) std::printf("\t%.9g", c);
        std::printf("\n");
    }
}

void Dump() {
    Legacy_Set_Chem_Tables();
    Legacy_Set_Dispersion_Table();
    Legacy_Set_Scattering_Tables();
    Legacy_Set_Xray_Coeff_Table();
    for (std::size_t i = 1; i <= Chem_Elements.Size(); ++i) {
        const CHEM_ELEMENT_TYPE& e = Chem_Elements(i);
        std::printf("chem\t%zu\t%s\t%s\t%d\t%.9g\t%.9g\t%.9g\t%.9g", i, e.Symbol.Str().c_str(), e.Name.Str().c_str(), e.Z,
                    e.Atomic_Weight, e.Covalent_Radius, e.Vdw_Radius, e.Atomic_Volume);
        for (int32_t s : e.Oxidation_States) std::printf("\t%d", s);
        for (float r : e.Ionic_Radii) std::printf("\t%.9g", r);
        std::printf("\t%.9g\t%.9g\t%.9g\n", e.Scatt_Length, e.Incoh_XS, e.Absorb_XS);
    }
    for (std::size_t i = 1; i <= Dispersion_Terms.Size(); ++i) {
        const DISPERSION_TERMS_TYPE& d = Dispersion_Terms(i);
        std::printf("disp\t%zu\t%s", i, d.Symbol.Str().c_str());
        for (float v : d.F_Prime) std::printf("\t%.9g", v);
        for (float v : d.F_Double_Prime) std::printf("\t%.9g", v);
        std::printf("\n");
    }
    Dump_Mag("j0", Mag_Form_J0);
    Dump_Mag("j2", Mag_Form_J2);
    Dump_Mag("j4", Mag_Form_J4);
    Dump_Mag("j6", Mag_Form_J6);
    for (std::size_t i = 1; i <= Xray_Coeff_Table.Size(); ++i) {
        const LEGACY_XRAY_COEFF_TYPE& x = Xray_Coeff_Table(i);
        std::printf("xray\t%zu\t%s\t%d", i, x.symbol.Str().c_str(), x.z);
        for (float v : x.a) std::printf("\t%.9g", v);
        for (float v : x.b) std::printf("\t%.9g", v);
        std::printf("\t%.9g\n", x.c);
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "dump") {
            Dump();
        } else if (line.rfind("label ", 0) == 0) {
            std::printf("[%s]\n", Legacy_Element_Symbols(line.substr(6)).c_str());
        }
    }
    return 0;
}
