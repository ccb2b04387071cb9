// Writes a structure given on standard input with the older structure-file
// writers:
//   legacy_structure_writers_tool shelx <file> <run_code> <title> <wavelength> <z>
//   legacy_structure_writers_tool cif <file> <form_kind> <block_name>
//   legacy_structure_writers_tool vtl <file> <title>
// Input lines:
//   cell a b c alpha beta gamma [s.u. of the six]
//   spg <symbol>                       (Legacy_Set_SpaceGroup)
//   atom <label> <chem> x y z occ biso [sx sy sz socc sbiso]
//   aniso <kind> u11 u22 u33 u12 u13 u23   (the last atom: th_type "aniso")
//   type <symbol>                      (the last atom's sfac_symb; "-" blank)
// The occupancy is the chemical one; the atom gets mult from the group and
// the library's occupancy occ * mult / multip. Prints "error <0|1> <message>".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string what = argv[1], file = argv[2];
    LEGACY_CELL_TYPE cell;
    SPACE_GROUP_TYPE spg;
    std::vector<ATOM_TYPE> atoms;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "cell") {
            Legacy_Cell_Vec3 c{}, a{}, sc{}, sa{};
            in >> c[0] >> c[1] >> c[2] >> a[0] >> a[1] >> a[2];
            in >> sc[0] >> sc[1] >> sc[2] >> sa[0] >> sa[1] >> sa[2];
            Legacy_Set_Crystal_Cell(c, a, cell, std::nullopt, sc, sa);
        } else if (key == "spg") {
            std::string symbol;
            std::getline(in >> std::ws, symbol);
            Legacy_Set_SpaceGroup(symbol, spg);
        } else if (key == "atom") {
            ATOM_TYPE at;
            std::string label, chem;
            float occ = 0;
            in >> label >> chem >> at.x[0] >> at.x[1] >> at.x[2] >> occ >> at.biso;
            float socc = 0;
            in >> at.x_std[0] >> at.x_std[1] >> at.x_std[2] >> socc >> at.biso_std;
            at.label = label;
            at.chem_symb = chem;
            at.sfac_symb = chem;
            at.mult = Legacy_Get_Multip_Pos(at.x, spg);
            const float f = spg.multip > 0 ? static_cast<float>(at.mult) / static_cast<float>(spg.multip) : 1.0f;
            at.occ = occ * f;
            at.occ_std = socc * f;
            atoms.push_back(at);
        } else if (key == "type" && !atoms.empty()) {
            std::string symbol;
            in >> symbol;
            atoms.back().sfac_symb = symbol == "-" ? std::string() : symbol;
        } else if (key == "aniso" && !atoms.empty()) {
            std::string kind;
            in >> kind;
            ATOM_TYPE& at = atoms.back();
            for (float& u : at.u) in >> u;
            for (float& s : at.u_std) in >> s;
            at.th_type = "aniso";
            at.u_type = kind;
        }
    }
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), list);
    for (std::size_t i = 0; i < atoms.size(); ++i) list.atoms(static_cast<int32_t>(i + 1)) = atoms[i];
    io_formats_error = false;
    if (what == "shelx" && argc >= 7) {
        Write_SHELX_File(file, std::stoi(argv[3]), argv[4], std::stof(argv[5]), std::stoi(argv[6]), cell, spg, list);
    } else if (what == "cif") {
        Write_CIF_Form(file, std::stoi(argv[3]), argv[4], cell, spg, list);
    } else if (what == "vtl") {
        if (!vtlo::Open_Unit(30, file, vtlo::Unit_Action::Overwrite).ok()) return 2;
        Write_VTL(30, cell, spg, list, argv[3]);
        vtlo::Close_Unit(30);
    } else {
        return 2;
    }
    std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    return 0;
}
