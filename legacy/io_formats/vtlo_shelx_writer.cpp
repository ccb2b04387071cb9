// Crystal structures written as SHELX instruction files.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_output.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// A real in Fw.d that a reader needs back: a value that fills the whole
// field is written one column narrower after a blank, so that it never joins
// the value before it, and a value too wide is written in the most precise
// form that fits (never asterisks).
std::string Field(double v, int w, int d) {
    const std::string text = vtlo::Fmt_F_Lossless(v, w, d);
    if (text.empty() || text[0] == ' ') return text;
    return " " + vtlo::Fmt_F_Lossless(v, w - 1, d);
}

// An integer in Iw; one too wide for the field is written whole after a
// blank (the keyword or name before it ends in a letter or a blank).
std::string Int_Field(int32_t v, int w) {
    const std::string text = vtlo::Fmt("(I" + std::to_string(w) + ")", v);
    if (text.find('*') == std::string::npos) return text;
    return " " + std::to_string(v);
}

// The atoms' species: each distinct chemical symbol in order of first
// appearance, and the cell content of each (occupancy times the number of
// general positions, summed over its atoms). An atom without a symbol has
// no species.
struct Species {
    std::vector<std::string> symbols;
    std::vector<double> content;
    std::vector<int32_t> of_atom;  // 1-based position in symbols, 0 for none
};

Species Gather_Species(const ATOM_LIST_TYPE& atoms, int32_t n, int32_t multip) {
    Species s;
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        const std::string sym(vtlo::Trim_Both(a.chem_symb.View()));
        if (sym.empty()) {
            s.of_atom.push_back(0);
            continue;
        }
        auto it = std::find(s.symbols.begin(), s.symbols.end(), sym);
        std::size_t k = static_cast<std::size_t>(it - s.symbols.begin());
        if (it == s.symbols.end()) {
            s.symbols.push_back(sym);
            s.content.push_back(0.0);
        }
        s.content[k] += static_cast<double>(a.occ) * multip;
        s.of_atom.push_back(static_cast<int32_t>(k + 1));
    }
    return s;
}

// A count with at most two decimals, trailing zeros and point dropped.
std::string Count_Text(double v) {
    std::string t(vtlo::Trim_Both(vtlo::Fmt_F(v, 20, 2)));
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    if (t == "-0") t = "0";
    return t;
}

// The atom's isotropic U: B / 8 pi^2, or U_eq of its anisotropic values.
double Atom_U(const ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell) {
    if (a.th_type.View() == "aniso") {
        if (a.u_type.View() == "beta") return Legacy_U_Equiv(cell, Legacy_Convert_Betas_U(a.u, cell));
        if (a.u_type.View() == "b_ij") return Legacy_U_Equiv(cell, Legacy_Convert_B_U(a.u));
        if (a.u_type.View() == "u_ij") return Legacy_U_Equiv(cell, a.u);
    }
    return static_cast<double>(a.biso) / (8.0 * M_PI * M_PI);
}

int32_t Lattice_Magnitude(char lat) {
    switch (lat) {
        case 'P': return 1;
        case 'I': return 2;
        case 'R': return 3;
        case 'F': return 4;
        case 'A': return 5;
        case 'B': return 6;
        case 'C': return 7;
        default: return 1;
    }
}

}  // namespace

void Write_SHELX_File(std::string_view filename, int32_t run_code, std::string_view title, float wavelength,
                      int32_t formula_units, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                      const ATOM_LIST_TYPE& atoms) {
    io_formats_detail::Format_Output_File out(filename);
    out.Line("TITL " + std::string(vtlo::Trim_Right(title)));
    std::string line = "CELL " + Field(wavelength, 8, 5);
    for (std::size_t k = 0; k < 3; ++k) line += Field(cell.cell[k], 9, 4);
    for (std::size_t k = 0; k < 3; ++k) line += Field(cell.ang[k], 7, 3);
    out.Line(line);
    line = "ZERR " + Int_Field(formula_units, 3) + "     ";
    for (std::size_t k = 0; k < 3; ++k) line += Field(cell.scell[k], 8, 4);
    for (std::size_t k = 0; k < 3; ++k) line += Field(cell.sang[k], 7, 3);
    out.Line(line);

    if (spg.centred == 0) {
        const std::string refused = " ERROR: Origin not at -1 ";
        out.Line(refused);
        if (out.Finish()) io_formats_detail::Set_Format_Error(refused);
        return;
    }
    const char lat = spg.spg_lat.Length() > 0 ? spg.spg_lat.View()[0] : ' ';
    const int32_t latt = (spg.centred == 1 ? -1 : 1) * Lattice_Magnitude(lat);
    out.Line("LATT " + Int_Field(latt, 2));
    const int32_t nops = spg.symb_op.Allocated() ? std::min<int32_t>(spg.numops, spg.symb_op.Size()) : 0;
    for (int32_t i = 2; i <= nops; ++i) {
        std::string op = Legacy_Upper_Case(spg.symb_op(i).View());
        op.resize(50, ' ');
        out.Line("SYMM " + op);
    }

    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    const Species species = Gather_Species(atoms, std::max(n, 0), spg.multip);
    line = "SFAC ";
    for (std::size_t k = 0; k < species.symbols.size(); ++k) line += (k ? " " : "") + species.symbols[k];
    out.Line(line);
    line = "UNIT ";
    for (std::size_t k = 0; k < species.content.size(); ++k) line += (k ? " " : "") + Count_Text(species.content[k]);
    out.Line(line);

    if (run_code == 0) {
        out.Line("PATT ");
    } else if (run_code == 1) {
        out.Line("TREF ");
    } else if (run_code == 2) {
        out.Line("L.S. 10");
        out.Line("FVAR 1.0");
        out.Line("WGHT 0.2");
        out.Line("FMAP 2");
        for (int32_t i = 1; i <= n; ++i) {
            const ATOM_TYPE& a = atoms.atoms(i);
            std::string name(a.label.View().substr(0, std::min<std::size_t>(4, a.label.Length())));
            name.resize(4, ' ');
            line = name + Int_Field(species.of_atom[static_cast<std::size_t>(i - 1)], 3);
            for (std::size_t k = 0; k < 3; ++k) line += Field(a.x[k], 11, 5);
            line += Field(static_cast<double>(a.occ) + 10.0, 11, 5);
            line += Field(Atom_U(a, cell), 11, 5);
            out.Line(line);
        }
    }
    out.Line("HKLF 4");
    out.Line("END ");
    (void)out.Finish();
}

}  // namespace vtlo_legacy
