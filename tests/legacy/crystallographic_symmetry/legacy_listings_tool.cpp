// Drives the listings of the older symmetry module for the Python checks.
// One request per line on standard input, fields separated by "|"; each
// listing goes to a new file and the answer is "done":
//   splist|<path>|<full 0/1>|<symbol>|<lattice letter>|<centred>|<centre>|
//          <numops>|<operator texts ";">|<centring vectors "a b c;...">
//   maglist|<path>|<full 0/1>|<type>|<operators "r11..r33 t1 t2 t3 theta;...">|
//          <centring vectors>
//   built|<path>|<full 0/1>|<group description>|<constructor mode or ->
// The space group holds the whole operator list in its order (for "built"
// the group the constructor makes of the description); the magnetic group
// is the one given, rebuilt by the setting change "a,b,c;0,0,0".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/split_text.h"

using vtlo_test::Read_Floats;
using vtlo_test::Split_Fields;

using namespace vtlo_legacy;

namespace {

// The record is filled by hand and never passes through the constructor, so the listing shows the
// request's values and, for the rest, whatever a fresh SPACE_GROUP_TYPE holds. Fields up to f[9]
// are read unchecked here; main lets through only requests with at least ten.
void Space_Group_Listing(const std::vector<std::string>& f) {
    SPACE_GROUP_TYPE g;
    g.numspg = 0;
    g.spg_symb = f[3];
    g.spg_lat = f[4];
    g.lattice_symbol = "x" + f[4];
    g.centred = std::stoi(f[5]);
    const std::vector<float> c = Read_Floats(f[6]);
    g.centre_coord = {c[0], c[1], c[2]};
    g.centre = g.centred == 1 ? "Acentric" : "Centric";
    g.numops = std::stoi(f[7]);
    const std::vector<std::string> ops = f[8].empty() ? std::vector<std::string>{} : Split_Fields(f[8], ';');
    g.multip = static_cast<int32_t>(ops.size());
    g.symop.Allocate(g.multip);
    g.symb_op.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) {
        // Operator numbers start at 1 and the texts at 0. The listed text is written back from the
        // parsed matrix, so its spelling may differ from the request's.
        Legacy_Read_Xsym(ops[static_cast<std::size_t>(k - 1)], 1, g.symop(k).rot, &g.symop(k).tr);
        Legacy_Op_String(g.symop(k).rot, g.symop(k).tr, g.symb_op(k));
    }
    const std::vector<std::string> lat = f[9].empty() ? std::vector<std::string>{} : Split_Fields(f[9], ';');
    // The count includes the zero translation, whose column 1 is not written here. With two
    // centring vectors num_lat is 3 and they go to columns 2 and 3.
    g.num_lat = static_cast<int32_t>(lat.size()) + 1;
    g.lat_tr.Allocate(3, g.num_lat);
    for (std::size_t k = 0; k < lat.size(); ++k) {
        const std::vector<float> v = Read_Floats(lat[k]);
        for (int i = 1; i <= 3; ++i) g.lat_tr(i, static_cast<int32_t>(k) + 2) = v[static_cast<std::size_t>(i - 1)];
    }
    for (int i = 1; i <= 3; ++i) g.asym_unit(i, 2) = 1.0f;
    int32_t unit = 0;
    if (!vtlo::Open_Free_Unit(f[1], vtlo::Unit_Action::Create, unit).ok()) return;
    // The flag is passed only for a full listing; otherwise it is left out, so the writer's own
    // default is what runs.
    if (f[2] == "1") Legacy_Write_SpaceGroup(g, unit, true);
    else Legacy_Write_SpaceGroup(g, unit);
    vtlo::Close_Unit(unit);
}

void Built_Listing(const std::vector<std::string>& f) {
    SPACE_GROUP_TYPE g;
    // With "-" the optional arguments are left out altogether. To give a mode, the two arguments
    // before it must be filled, and nullptr and nullopt mark them as absent.
    if (f[4] == "-") Legacy_Set_SpaceGroup(f[3], g);
    else Legacy_Set_SpaceGroup(f[3], g, nullptr, std::nullopt, f[4]);
    int32_t unit = 0;
    if (!vtlo::Open_Free_Unit(f[1], vtlo::Unit_Action::Create, unit).ok()) return;
    if (f[2] == "1") Legacy_Write_SpaceGroup(g, unit, true);
    else Legacy_Write_SpaceGroup(g, unit);
    vtlo::Close_Unit(unit);
}

void Magnetic_Listing(const std::vector<std::string>& f) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    Legacy_Init_Magnetic_SpaceGroup(g);
    g.magnetic_type = std::stoi(f[3]);
    g.shubnikov_number = 1000 + g.magnetic_type;
    g.bns_number = "1.2";
    g.crystal_system = "Cubic";
    std::vector<std::string> ops = Split_Fields(f[4], ';');
    const std::vector<std::string> lat = f[5].empty() ? std::vector<std::string>{} : Split_Fields(f[5], ';');
    g.num_lattice = static_cast<int32_t>(lat.size()) + 1;
    g.lattice_trans.Allocate(3, g.num_lattice);
    for (std::size_t k = 0; k < lat.size(); ++k) {
        const std::vector<float> v = Read_Floats(lat[k]);
        for (int i = 1; i <= 3; ++i) g.lattice_trans(i, static_cast<int32_t>(k) + 2) = v[static_cast<std::size_t>(i - 1)];
    }
    g.multiplicity = static_cast<int32_t>(ops.size());
    // The list has to hold the centred copies too, because the reduced count is found by whole
    // division: 8 operators with one centring vector give num_lattice 2 and num_ops 4.
    g.num_ops = g.multiplicity / g.num_lattice;
    g.sym_op.Allocate(g.multiplicity);
    g.msym_op.Allocate(g.multiplicity);
    for (int32_t k = 1; k <= g.multiplicity; ++k) {
        const std::vector<float> v = Read_Floats(ops[static_cast<std::size_t>(k - 1)]);
        // An operator is 13 numbers: v[0] to v[8] are the matrix by rows, so row 2, column 3 is
        // v[5]; v[9] to v[11] are the translation and v[12] the time-reversal sign.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) g.sym_op(k).rot(i, j) = static_cast<int32_t>(v[static_cast<std::size_t>((i - 1) * 3 + j - 1)]);
        g.sym_op(k).tr = {v[9], v[10], v[11]};
        g.msym_op(k).phas = v[12];
    }
    MAGNETIC_SPACE_GROUP_TYPE out;
    // The listing is made from out, not from g, so it shows the record as the setting change
    // rebuilds it.
    Setting_Change_MagGroup("a,b,c;0,0,0", g, out);
    int32_t unit = 0;
    if (!vtlo::Open_Free_Unit(f[1], vtlo::Unit_Action::Create, unit).ok()) return;
    Legacy_Write_Magnetic_SpaceGroup(out, unit, f[2] == "1");
    vtlo::Close_Unit(unit);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Split_Fields(line, '|');
        if (f[0] == "splist" && f.size() >= 10) Space_Group_Listing(f);
        else if (f[0] == "maglist" && f.size() >= 6) Magnetic_Listing(f);
        else if (f[0] == "built" && f.size() >= 5) Built_Listing(f);
        std::cout << "done\n";
        // Flushed after each request, so that a caller waiting on a pipe gets the answer before it
        // sends the next line.
        std::cout.flush();
    }
    return 0;
}
