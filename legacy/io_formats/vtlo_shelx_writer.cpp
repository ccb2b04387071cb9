// Crystal structures written as SHELX instruction files.
#include <algorithm>
#include <array>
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

// Whether SHELX reads the atom's values as written: a coordinate of 10 or
// more is a fixed value, an occupancy (10 added) outside 10 to 20 a free
// variable, a negative U a riding one; every number finite.
bool Shelx_Form(const ATOM_TYPE& a, const LEGACY_CELL_TYPE& cell) {
    for (float x : a.x)
        if (!(std::fabs(x) < 10.0f)) return false;
    if (!(a.occ >= 0.0f && a.occ < 10.0f)) return false;
    Legacy_Aniso6 u{}, su{};
    if (a.th_type.View() == "aniso" && io_formats_detail::Atom_U_Set(a, cell, u, su)) {
        for (float v : u)
            if (!std::isfinite(v)) return false;
        return true;
    }
    const double iso = Atom_U(a);
    return std::isfinite(iso) && iso >= 0.0;
}

// Whether the group's centring is the one its lattice letter stands for in
// SHELX (LATT adds exactly those translations; P and any other letter none).
bool Standard_Centring(const SPACE_GROUP_TYPE& spg, char lat) {
    using V = std::array<float, 3>;
    std::vector<V> want;
    switch (lat) {
        case 'A': want = {{0, 0.5f, 0.5f}}; break;
        case 'B': want = {{0.5f, 0, 0.5f}}; break;
        case 'C': want = {{0.5f, 0.5f, 0}}; break;
        case 'I': want = {{0.5f, 0.5f, 0.5f}}; break;
        case 'F': want = {{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}; break;
        case 'R': want = {{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}}; break;
        default: break;
    }
    // a record without its centring vectors is taken at its letter
    if (spg.num_lat < 1 || !spg.lat_tr.Allocated() || spg.lat_tr.Rows() < 3) return true;
    const int32_t held = std::min(spg.num_lat, spg.lat_tr.Cols());
    if (held != static_cast<int32_t>(want.size()) + 1) return false;
    auto same = [](float a, float b) {
        const double d = static_cast<double>(a) - b;
        return std::fabs(d - std::round(d)) < 1.0e-3;
    };
    for (const V& v : want) {
        bool found = false;
        for (int32_t j = 2; j <= held && !found; ++j)
            found = same(spg.lat_tr(1, j), v[0]) && same(spg.lat_tr(2, j), v[1]) && same(spg.lat_tr(3, j), v[2]);
        if (!found) return false;
    }
    return true;
}

// The operators the SYMM lines of a group whose centring LATT cannot give
// hold: every operator but the identity and, when LATT adds it, the
// inversion at the origin (the whole list, so that a reader need generate
// nothing from it).
std::vector<int32_t> Operators_Beyond_Latt(const SPACE_GROUP_TYPE& spg) {
    std::vector<int32_t> out;
    const int32_t n = spg.symop.Allocated() ? std::min({spg.multip, spg.symop.Size(), spg.symb_op.Size()}) : 0;
    auto same = [](const SYM_OPER_TYPE& p, const SYM_OPER_TYPE& q, int sign) {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                if (p.rot(r, c) != sign * q.rot(r, c)) return false;
        for (std::size_t k = 0; k < 3; ++k) {
            const double d = static_cast<double>(p.tr[k]) - sign * static_cast<double>(q.tr[k]);
            if (!(std::fabs(d - std::round(d)) < 1.0e-3)) return false;
        }
        return true;
    };
    SYM_OPER_TYPE identity;
    for (int r = 1; r <= 3; ++r) identity.rot(r, r) = 1;
    for (const int32_t i : io_formats_detail::Distinct_Operators(spg)) {
        if (i > n) break;
        const SYM_OPER_TYPE& op = spg.symop(i);
        if (same(op, identity, 1)) continue;
        if (spg.centred == 2 && same(op, identity, -1)) continue;
        out.push_back(i);
    }
    return out;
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

// Whether a text holds "cell" in any letter case (the reader of these files
// takes the first line that holds it, a note included, as the cell).
bool Holds_Cell(std::string_view t) { return Upper(t).find("CELL") != std::string::npos; }

}  // namespace

namespace io_formats_detail {

std::vector<std::string> Shelx_Atom_Names(const ATOM_LIST_TYPE& atoms, int32_t n,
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

}  // namespace io_formats_detail

void Write_SHELX_File(std::string_view filename, int32_t run_code, std::string_view title, float wavelength,
                      int32_t formula_units, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                      const ATOM_LIST_TYPE& atoms) {
    io_formats_detail::Format_Output_File out(filename);
    out.Line("TITL " + std::string(vtlo::Trim_Right(title)));
    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    std::vector<std::pair<std::string, std::string>> renamed;
    const std::vector<std::string> names = io_formats_detail::Shelx_Atom_Names(atoms, std::max(n, 0), renamed);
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
    // a centring other than the one of the lattice letter (as of a group
    // given by its operators): LATT of a primitive lattice and the centring
    // in the SYMM lines
    const bool standard = Standard_Centring(spg, lat);
    const int32_t latt = (spg.centred == 1 ? -1 : 1) * (standard ? Lattice_Magnitude(lat) : 1);
    out.Line("LATT " + Int_Field(latt, 2));
    std::vector<int32_t> symm;
    if (standard) {
        const int32_t nops = spg.symb_op.Allocated() ? std::min<int32_t>(spg.numops, spg.symb_op.Size()) : 0;
        for (int32_t i = 2; i <= nops; ++i) symm.push_back(i);
    } else {
        symm = Operators_Beyond_Latt(spg);
    }
    for (int32_t i : symm) {
        std::string op = Legacy_Upper_Case(io_formats_detail::Written_Op_Text(spg, i));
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

    std::string unwritable;  // the first atom SHELX cannot read as written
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
            if (unwritable.empty() && !Shelx_Form(a, cell)) unwritable = names[static_cast<std::size_t>(i - 1)];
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
    if (out.Finish() && !unwritable.empty())
        io_formats_detail::Set_Format_Error(" SHELX has no form for atom " + unwritable +
                                            ": a coordinate beyond 10, an occupancy outside 0 to 10 or a negative U");
}

}  // namespace vtlo_legacy
