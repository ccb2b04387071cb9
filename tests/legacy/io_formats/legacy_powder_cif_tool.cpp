// Writes powder patterns as CIF blocks, and structural CIF files to append
// them to:
//   legacy_powder_cif_tool powder <file> [calls]
//       the pattern on standard input, written calls times (default 1) in
//       this one process;
//   legacy_powder_cif_tool structure <file> <block_name>
//       a structural CIF (Write_CIF_Form, form 2) of one iron atom in P m -3 m.
// Pattern lines on standard input:
//   kind <Pattern_Kind>            (the rest of the line)
//   var <Scattering_Variable>      (the rest of the line, may be empty)
//   conversion <value>             (Conversion(1): wavelength or Dtt1)
//   range <xmin> <xmax> <step>
//   deviations                     (Sigma holds standard deviations)
//   rfactors <rp> <rwp> <rexp> <chi2>
//   point <x> <y> <sigma> <status> <ycalc> <background>
// Prints "error <0|1> <message>" and "unit <unit the file is open on>".
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// A real read by strtof, so that "nan" and "inf" read too.
float Real(std::istringstream& in) {
    std::string word;
    in >> word;
    return std::strtof(word.c_str(), nullptr);
}

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

int Powder(const std::string& file, int calls) {
    DIFFRACTION_PATTERN_TYPE p;
    std::optional<std::array<float, 4>> rfactors;
    struct Point {
        float x, y, sigma, ycalc, bkg;
        int32_t status;
    };
    std::vector<Point> points;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "kind") {
            p.Pattern_Kind = Rest(in);
        } else if (key == "var") {
            p.Scattering_Variable = Rest(in);
        } else if (key == "conversion") {
            in >> p.Conversion(1);
        } else if (key == "range") {
            in >> p.X_Min >> p.X_Max >> p.Step;
        } else if (key == "deviations") {
            p.Sigma_Is_Variance = false;
        } else if (key == "rfactors") {
            std::array<float, 4> r{};
            in >> r[0] >> r[1] >> r[2] >> r[3];
            rfactors = r;
        } else if (key == "point") {
            Point pt{};
            pt.x = Real(in);
            pt.y = Real(in);
            pt.sigma = Real(in);
            in >> pt.status;
            pt.ycalc = Real(in);
            pt.bkg = Real(in);
            points.push_back(pt);
        }
    }
    if (!points.empty()) {
        Legacy_Allocate_Diffraction_Pattern(p, static_cast<int32_t>(points.size()));
        for (std::size_t k = 0; k < points.size(); ++k) {
            const auto i = static_cast<int32_t>(k + 1);
            p.X(i) = points[k].x;
            p.Y(i) = points[k].y;
            p.Sigma(i) = points[k].sigma;
            p.Point_Status(i) = points[k].status;
            p.Ycalc(i) = points[k].ycalc;
            p.Background(i) = points[k].bkg;
        }
    }
    io_formats_error = false;
    for (int k = 0; k < calls; ++k) Write_CIF_Powder_Pattern(file, p, rfactors);
    std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    std::printf("unit %d\n", vtlo::Unit_Of_File(file));
    return 0;
}

int Structure(const std::string& file, const std::string& block) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({2.8665f, 2.8665f, 2.8665f}, {90, 90, 90}, cell);
    SPACE_GROUP_TYPE spg;
    Legacy_Set_SpaceGroup("P m -3 m", spg);
    ATOM_LIST_TYPE atoms;
    Legacy_Allocate_Atom_List(1, atoms);
    ATOM_TYPE& fe = atoms.atoms(1);
    fe.label = "Fe1";
    fe.chem_symb = "Fe";
    fe.sfac_symb = "Fe";
    fe.mult = 1;
    fe.occ = 1.0f / static_cast<float>(spg.multip);
    fe.biso = 0.5f;
    io_formats_error = false;
    Write_CIF_Form(file, 2, block, cell, spg, atoms);
    std::printf("error %d %s\n", io_formats_error ? 1 : 0, std::string(io_formats_message.Trimmed()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string what = argv[1], file = argv[2];
    if (what == "powder") return Powder(file, argc > 3 ? std::stoi(argv[3]) : 1);
    if (what == "structure" && argc > 3) return Structure(file, argv[3]);
    return 2;
}
