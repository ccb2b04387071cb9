// Crystal structures written as SHELX instruction files.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
// field, or is too wide for it, is written with its d decimals in the
// columns it needs after one blank, so that it never joins the value before
// it and loses no decimal (a value that no width holds, as written by the
// lossless form of the field).
std::string Field(double v, int w, int d) {
    std::string text = vtlo::Fmt_F(v, w, d);
    if (!text.empty() && text[0] == ' ') return text;
    if (std::isfinite(v)) {
        for (int wide = w + 1; wide <= 60; ++wide) {
            text = vtlo::Fmt_F(v, wide, d);
            if (text.find('*') == std::string::npos) return " " + std::string(vtlo::Trim_Left(text));
        }
    }
    text = vtlo::Fmt_F_Lossless(v, w, d);
    return text.empty() || text[0] == ' ' ? text : " " + text;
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

// The atom's isotropic U: B / 8 pi^2.
double Atom_U(const ATOM_TYPE& a) { return static_cast<double>(a.biso) / (8.0 * M_PI * M_PI); }

// ---- Atom names ----------------------------------------------------------------
// A SHELX atom name has 1 to 4 characters, letters, digits and ' _ - + * .,
// begins with a letter other than Q (a name beginning with Q is a peak of
// the difference map) and is no instruction name. Names are told apart
// whatever their letter case.

constexpr std::string_view Instruction_Names[] = {
    "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BEDE", "BIND", "BLOC", "BOND", "BUMP", "CELL",
    "CGLS", "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "EADP", "END",  "EQIV",
    "EXTI", "EXYZ", "FEND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF", "HOPE", "HTAB",
    "ISOR", "L.S.", "LATT", "LAUE", "LIST", "LONE", "MERG", "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT",
    "OMIT", "PART", "PATT", "PLAN", "PRIG", "REM",  "RESI", "RIGU", "RTAB", "SADI", "SAME", "SFAC", "SHEL",
    "SIMU", "SIZE", "SPEC", "STIR", "SUMP", "SWAT", "SYMM", "TEMP", "TIME", "TITL", "TREF", "TWIN", "TWST",
    "UNIT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Name_Char(char c) { return Letter(c) || (c >= '0' && c <= '9') || std::string_view("'_-+*.").find(c) != std::string_view::npos; }

std::string Upper(std::string_view s) {
    std::string t(s);
    for (char& c : t) c = Upper(c);
    return t;
}

bool Legal_Name(std::string_view name) {
    if (name.empty() || name.size() > 4 || !Letter(name[0]) || Upper(name[0]) == 'Q') return false;
    for (char c : name)
        if (!Name_Char(c)) return false;
    const std::string up = Upper(name);
    return std::find(std::begin(Instruction_Names), std::end(Instruction_Names), up) == std::end(Instruction_Names);
}

// The names of the atoms: each label cut to 4 characters; a cut label that
// is no legal name, or the name of an atom before it, is replaced by a name
// made of its legal characters (after an "X" when they do not begin one)
// whose last characters are a counter. renamed gets (name, label) of each.
std::vector<std::string> Atom_Names(const ATOM_LIST_TYPE& atoms, int32_t n,
                                    std::vector<std::pair<std::string, std::string>>& renamed) {
    static constexpr std::string_view counter = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> names;
    std::unordered_set<std::string> used;
    std::unordered_map<std::string, std::size_t> next;  // next counter of each kept head
    for (int32_t i = 1; i <= n; ++i) {
        const std::string label(vtlo::Trim_Both(atoms.atoms(i).label.View()));
        std::string name = label.substr(0, std::min<std::size_t>(4, label.size()));
        if (!Legal_Name(name) || used.count(Upper(name))) {
            std::string stem;
            for (char c : label)
                if (Name_Char(c)) stem += c;
            if (stem.empty() || !Letter(stem[0]) || Upper(stem[0]) == 'Q') stem = "X" + stem;
            stem.resize(std::min<std::size_t>(stem.size(), 4));
            name = stem;
            for (std::size_t keep = 3; keep >= 1 && (!Legal_Name(name) || used.count(Upper(name))); --keep) {
                const std::string head = stem.substr(0, std::min(keep, stem.size()));
                const std::size_t digits = 4 - keep;
                std::size_t space = 1;
                for (std::size_t k = 0; k < digits; ++k) space *= counter.size();
                std::size_t& at = next[head + "/" + std::to_string(digits)];
                for (; at < space; ++at) {
                    std::string tail(digits, '0');
                    for (std::size_t k = 0, v = at; k < digits; ++k, v /= counter.size())
                        tail[digits - 1 - k] = counter[v % counter.size()];
                    name = head + tail;
                    if (Legal_Name(name) && !used.count(Upper(name))) break;
                }
            }
            renamed.emplace_back(name, label);
        }
        used.insert(Upper(name));
        names.push_back(name);
    }
    return names;
}

// Whether a text holds "cell" in any letter case (the reader of these files
// takes the first line that holds it, a note included, as the cell).
bool Holds_Cell(std::string_view t) { return Upper(t).find("CELL") != std::string::npos; }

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
    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    std::vector<std::pair<std::string, std::string>> renamed;
    const std::vector<std::string> names = Atom_Names(atoms, std::max(n, 0), renamed);
    if (!renamed.empty()) {
        out.Line("REM Atoms whose labels are no SHELX names, or the names of atoms before them:");
        for (const auto& [name, label] : renamed)
            out.Line("REM   " + name + " is " +
                     (label.empty() ? std::string("an atom without label")
                                    : Holds_Cell(label) ? std::string("an atom of a longer label") : label));
    }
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
            std::string name = names[static_cast<std::size_t>(i - 1)];
            name.resize(std::max<std::size_t>(name.size(), 4), ' ');
            line = name + Int_Field(species.of_atom[static_cast<std::size_t>(i - 1)], 3);
            for (std::size_t k = 0; k < 3; ++k) line += Field(a.x[k], 11, 5);
            line += Field(static_cast<double>(a.occ) + 10.0, 11, 5);
            // an anisotropic atom: U11 U22 "=", and U33 U23 U13 U12 on the
            // continuation line
            Legacy_Aniso6 u{}, su{};
            if (a.th_type.View() == "aniso" && io_formats_detail::Atom_U_Set(a, cell, u, su)) {
                out.Line(line + Field(u[0], 11, 5) + Field(u[1], 11, 5) + " =");
                out.Line("    " + Field(u[2], 11, 5) + Field(u[5], 11, 5) + Field(u[4], 11, 5) + Field(u[3], 11, 5));
            } else {
                out.Line(line + Field(Atom_U(a), 11, 5));
            }
        }
    }
    out.Line("HKLF 4");
    out.Line("END ");
    (void)out.Finish();
}

}  // namespace vtlo_legacy
