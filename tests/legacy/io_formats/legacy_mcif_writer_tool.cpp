// Drives Write_Magnetic_CIF. Standard input describes one structure, a
// command per line (words separated by blanks, "~" standing for a blank
// inside a text word, "-" for an empty text); "write" writes it to the file named by the first
// argument and prints "error", the module's flag and its message.
//   group TEXT [SETTING]    Set_Shubnikov_Group(TEXT, SETTING) in the magnetic CIF form
//   read FILE               Read_Magnetic_CIF(FILE): its cell as the magnetic
//                           cell, its group and its atoms (prints "read",
//                           the flag and the message)
//   set FIELD VALUE         cell_given, moment_constraints, standard_setting (0/1)
//   mcell|cell a b c alpha beta gamma [six s.u.]   the magnetic cell, the optional cell
//   irrep ID DIM SMALL DIRECTION ACTION MODES
//   kvec LABEL kx ky kz
//   atom LABEL SFAC WYCK MULT x y z sx sy sz occ socc biso sbiso moment mx my mz smx smy smz [INFO]
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

std::string Text(std::string w) {
    for (char& c : w)
        if (c == '~') c = ' ';
    return w == "-" ? std::string() : w;
}

template <class T>
void Grow(Legacy_Alloc_Array<T>& a, int32_t n) {
    std::vector<T> keep(a.Items().begin(), a.Items().end());
    a.Allocate(n);
    for (std::size_t i = 0; i < keep.size() && static_cast<int32_t>(i) < n; ++i) a(static_cast<int32_t>(i + 1)) = keep[i];
}

void Grow(Legacy_Alloc_Texts& a, int32_t n) {
    std::vector<std::string> keep;
    for (int32_t i = 1; i <= a.Size(); ++i) keep.push_back(a(i).Str());
    a.Allocate(n);
    for (std::size_t i = 0; i < keep.size() && static_cast<int32_t>(i) < n; ++i) a(static_cast<int32_t>(i + 1)) = keep[i];
}

LEGACY_CELL_TYPE Cell(std::istringstream& in) {
    Legacy_Cell_Vec3 c{}, a{}, sc{}, sa{};
    in >> c[0] >> c[1] >> c[2] >> a[0] >> a[1] >> a[2];
    in >> sc[0] >> sc[1] >> sc[2] >> sa[0] >> sa[1] >> sa[2];
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(c, a, cell, std::nullopt, sc, sa);
    return cell;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    MAGNETIC_SPACE_GROUP_TYPE g;
    LEGACY_CELL_TYPE mcell, cell;
    bool have_cell = false;
    std::vector<ATOM_TYPE> atoms;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "group") {
            std::string t, setting;
            in >> t >> setting;
            Set_Shubnikov_Group(Text(t), Text(setting), g, std::nullopt, true);
            if (io_formats_error) std::printf("group error %s\n", std::string(io_formats_message.Trimmed()).c_str());
        } else if (cmd == "read") {
            std::string file;
            in >> file;
            ATOM_LIST_TYPE list;
            Read_Magnetic_CIF(file, mcell, g, list);
            std::printf("read %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
            atoms.clear();
            for (int32_t i = 1; i <= list.num_atoms; ++i) atoms.push_back(list.atoms(i));
        } else if (cmd == "set") {
            std::string f;
            int v = 0;
            in >> f >> v;
            if (f == "cell_given") g.cell_given = v != 0;
            if (f == "moment_constraints") g.moment_constraints = v != 0;
            if (f == "standard_setting") g.standard_setting = v != 0;
        } else if (cmd == "mcell") {
            mcell = Cell(in);
        } else if (cmd == "cell") {
            cell = Cell(in);
            have_cell = true;
        } else if (cmd == "irrep") {
            std::string id, dir, act;
            int32_t dim = 0, small = 0, modes = 0;
            in >> id >> dim >> small >> dir >> act >> modes;
            const int32_t n = ++g.num_irreps;
            Grow(g.irrep_id, n);
            Grow(g.irrep_direction, n);
            Grow(g.irrep_action, n);
            Grow(g.irrep_dim, n);
            Grow(g.small_irrep_dim, n);
            Grow(g.irrep_modes_number, n);
            g.irrep_id(n) = Text(id);
            g.irrep_direction(n) = Text(dir);
            g.irrep_action(n) = Text(act);
            g.irrep_dim(n) = dim;
            g.small_irrep_dim(n) = small;
            g.irrep_modes_number(n) = modes;
        } else if (cmd == "kvec") {
            std::string label;
            float k[3] = {};
            in >> label >> k[0] >> k[1] >> k[2];
            const int32_t n = ++g.num_kvec;
            Grow(g.kvec_label, n);
            g.kvec_label(n) = Text(label);
            Legacy_Alloc_Matrix<float> old = g.kvec;
            g.kvec.Allocate(3, n);
            for (int32_t j = 1; j < n; ++j)
                for (int32_t i = 1; i <= 3; ++i) g.kvec(i, j) = old(i, j);
            for (int32_t i = 1; i <= 3; ++i) g.kvec(i, n) = k[i - 1];
        } else if (cmd == "atom") {
            ATOM_TYPE a;
            std::string label, sfac, wyck;
            in >> label >> sfac >> wyck >> a.mult;
            a.label = Text(label);
            a.sfac_symb = Text(sfac);
            a.wyck = Text(wyck);
            for (float& v : a.x) in >> v;
            for (float& v : a.x_std) in >> v;
            in >> a.occ >> a.occ_std >> a.biso >> a.biso_std >> a.moment;
            for (float& v : a.m_xyz) in >> v;
            for (float& v : a.m_xyz_std) in >> v;
            std::string info;
            std::getline(in, info);
            const std::size_t b = info.find_first_not_of(' ');
            if (b != std::string::npos) a.info = Text(info.substr(b));
            atoms.push_back(a);
        } else if (cmd == "write") {
            ATOM_LIST_TYPE list;
            Legacy_Allocate_Atom_List(static_cast<int32_t>(atoms.size()), list);
            for (std::size_t i = 0; i < atoms.size(); ++i) list.atoms(static_cast<int32_t>(i + 1)) = atoms[i];
            io_formats_error = false;
            io_formats_message.Clear();
            const int32_t unit = 21;
            if (!vtlo::Open_Unit(unit, argv[1], vtlo::Unit_Action::Overwrite).ok()) return 3;
            Write_Magnetic_CIF(unit, mcell, g, list, have_cell ? &cell : nullptr);
            vtlo::Close_Unit(unit);
            std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
        }
    }
    return 0;
}
