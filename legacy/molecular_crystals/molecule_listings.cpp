// Listings of free atoms, molecules and molecular crystals on a text unit.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

constexpr double Deg_To_Rad = 0.017453292519943295;

// Holds the unit chosen once, so that all parts of a listing go to the same place.
class Lister {
public:
    // Without a unit the listing goes to standard output.
    explicit Lister(std::optional<int32_t> unit) : unit_(unit.value_or(vtlo::Unit_Stdout)) {}
    int32_t Unit() const { return unit_; }
    template <class... A>
    void Put(std::string_view format, const A&... args) const {
        vtlo::Write_Fmt(unit_, format, args...);
    }
    void Blank() const { Put("(a)", " "); }

private:
    int32_t unit_;
};

// Atoms of a molecule that every per-atom array listed holds.
int32_t Listed_Atoms(const MOLECULE_TYPE& m) {
    int32_t n = m.natoms;
    // The shortest array sets the limit, so the atom loop cannot run past the end of one of them:
    // 10 atoms with a biso array of 8 entries list 8. An array newly printed in Molecule must be
    // added here. A negative atom count gives 0.
    for (int32_t size : {m.lab.Size(), m.species.Size(), m.coord.Cols(), m.m_coord.Cols(), m.conn_refs.Cols(),
                         m.biso.Size(), m.m_biso.Size(), m.occ.Size(), m.m_occ.Size()})
        n = std::min(n, size);
    return std::max(n, 0);
}

void Free_Atoms(const Lister& out, const Legacy_Alloc_Array<ATOM_TYPE>& atoms, int32_t count) {
    out.Blank();
    // The count is printed as given, while the lines below stop at the size of the array, so the
    // two can differ.
    out.Put("(a,i4)", " => Number of Free Atoms: ", count);
    out.Blank();
    out.Put("(t5,a)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
    out.Put("(t5,a)", std::string(68, '='));
    const int32_t n = std::min(count, atoms.Allocated() ? atoms.Size() : 0);
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms(i);
        // The position fills the first three of the five number fields. Occupancy comes before
        // biso, as in the heading.
        out.Put("(t5,a,t16,a,t21,5f11.4)", a.label.Str(), a.chem_symb.Str(), a.x, a.occ, a.biso);
    }
}

// An empty text gives a blank, which the caller treats as an unknown code. Only the letters a to z
// are changed.
char Upper(const vtlo::Fixed_String& text) {
    const char c = text.Length() > 0 ? text(1) : ' ';
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes the name and the kind of coordinates, then the crystal data if there are any, the atom
// lines, the centre and the orientation matrix. Nothing in the molecule is changed.
void Molecule(const Lister& out, const MOLECULE_TYPE& m) {
    const std::string name(m.name.Trimmed());
    out.Put("(/,/,a,a)", " =>  MOLECULE of name :  ", name);
    const char kind = Upper(m.coord_kind);
    // These two texts stand for a code that none of the cases knows; the atoms are still listed,
    // under neutral headings.
    std::string_view form = "UNKNOWN ";
    std::string_view header = "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
    switch (kind) {
        case 'Z':
            form = "Z-MATRIX";
            header = "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ";
            break;
        case 'S':
            form = "SPHERICAL COORDINATES";
            header = "Atom    Type    distance      Theta       Phi     N1  N2  N3 ";
            break;
        case 'F':
            form = "FRACTIONAL COORDINATES";
            header = "Atom    Type        X           Y           Z     N1  N2  N3 ";
            break;
        case 'C':
            form = "CARTESIAN COORDINATES";
            header = "Atom    Type        XC          YC          ZC    N1  N2  N3 ";
            break;
        default:
            break;
    }
    out.Put("(a,a)", "            Type of Molecular description: ", form);
    out.Put("(a,i3)", "                          Number of atoms: ", m.natoms);
    const std::string_view codes = "                         Refinement codes: ";
    if (m.in_crystal) {
        out.Put("(a,3f11.5)", "         Fractional coordinates of centre: ", m.centre);
        out.Put("(a,3f11.5)", codes, m.m_centre);
        std::array<double, 3> radians{};
        // The angles are held in degrees and printed in both units, so 180 is followed by 3.14159.
        for (std::size_t k = 0; k < 3; ++k) radians[k] = static_cast<double>(m.angles[k]) * Deg_To_Rad;
        // Anything other than "E" is labelled as polar angles.
        out.Put("(a,3f11.5,a,3f9.5,a)",
                m.angle_kind == "E" ? "   Orientation EULER angles (alp,bet,gam): "
                                    : "   Orientation POLAR angles (PHI,THE,CHI): ",
                m.angles, " (radians:", radians, ")");
        out.Put("(a,3f11.5)", codes, m.m_angles);
        // The three added blanks make positions 0 to 2 exist however short the text is. Each
        // letter counts only in its own place: "TL" prints the first two tensors, while a text
        // beginning with "L" does not print the L-tensor for it.
        const std::string tls = m.tls_kind.Str() + "   ";
        if (tls[0] == 'T') {
            out.Put("(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", m.tls_t);
            out.Put("(a,6f11.5)", codes, m.m_tls_t);
        }
        if (tls[1] == 'L') {
            out.Put("(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", m.tls_l);
            out.Put("(a,6f11.5)", codes, m.m_tls_l);
        }
        if (tls[2] == 'S') {
            const std::string_view lead[3] = {"       S-tensor             (S11,S12,S13): ",
                                              "     + Refinement codes     (S21,S22,S23): ",
                                              "                            (S31,S32,S33): "};
            // The S-tensor has nine values, so each row is printed with its refinement codes to
            // the right, not on a line of their own as for T and L.
            for (int r = 1; r <= 3; ++r)
                out.Put("(a,3f11.5,tr5,3f11.5)", lead[r - 1], m.tls_s(r, 1), m.tls_s(r, 2), m.tls_s(r, 3),
                        m.m_tls_s(r, 1), m.m_tls_s(r, 2), m.m_tls_s(r, 3));
        }
        out.Put("(t29,a,a)", header, "     Biso        Occ ");
    } else {
        out.Put("(t29,a)", header);
    }

    // Atom lines; the label is cut at column 36, before the species.
    const int32_t n = Listed_Atoms(m);
    std::array<float, 3> sum{};
    int32_t summed = 0;
    // Atoms of this one species are listed but kept out of the centre, and which species it is
    // depends on whether the molecule is in a crystal.
    const std::string_view left_out = m.in_crystal ? "ZE" : "DU";
    for (int32_t i = 1; i <= n; ++i) {
        const std::string label = m.lab(i).Str().substr(0, 8);
        const std::array<float, 3> x = {m.coord(1, i), m.coord(2, i), m.coord(3, i)};
        const std::array<int32_t, 3> refs = {m.conn_refs(1, i), m.conn_refs(2, i), m.conn_refs(3, i)};
        if (m.in_crystal) {
            out.Put("(t29,a,t37,a,t41,3f12.5,3i4,2f12.5)", label, m.species(i).Str(), x, refs, m.biso(i),
                    m.occ(i));
            const std::array<float, 5> c = {m.m_coord(1, i), m.m_coord(2, i), m.m_coord(3, i), m.m_biso(i),
                                            m.m_occ(i)};
            // The codes get a line only if at least one exceeds 0.00001 in size. The gap of 12
            // columns in its format spans the three reference numbers of the line above (3 times
            // 4), so the last two codes stand under biso and occupancy.
            if (std::any_of(c.begin(), c.end(), [](float v) { return std::abs(v) > 0.00001f; }))
                out.Put("(t41,3f12.5,tr12,2f12.5)", c);
        } else {
            out.Put("(t29,a,t37,a,t41,3f12.5,3i4)", label, m.species(i).Str(), x, refs);
        }
        // Placed after the output, so the skip affects the sum and not the listing.
        if (m.species(i) == left_out) continue;
        for (std::size_t k = 0; k < 3; ++k) sum[k] += x[k];
        ++summed;
    }
    // The centre is the mean of the atoms summed; without any there is none.
    if ((kind == 'C' || kind == 'F') && summed > 0) {
        for (float& s : sum) s /= static_cast<float>(summed);
        out.Put("(/,/,a,3f10.5)", "  => Geometrical centre of molecule ( " + name + " ):", sum);
    }
    // Printed as held in the molecule: the listing does not work it out from the angles.
    out.Put("(/,a)", "  => Euler Matrix of molecule ( " + name + " ):");
    for (int r = 1; r <= 3; ++r)
        out.Put("(t29,3f10.5)", m.euler_matrix(r, 1), m.euler_matrix(r, 2), m.euler_matrix(r, 3));
}

}  // namespace

// Writes the heading even for a count of zero, unlike the crystal listing, which then leaves the
// whole block out.
void Legacy_List_Free_Atoms(const Legacy_Alloc_Array<ATOM_TYPE>& atoms, const int32_t& count,
                            std::optional<int32_t> unit) {
    Free_Atoms(Lister(unit), atoms, count);
}

void Legacy_List_Molecule(const MOLECULE_TYPE& molecule, std::optional<int32_t> unit) {
    Molecule(Lister(unit), molecule);
}

// Writes the cell, the space group, the free atoms and then each molecule, with blank lines
// between the blocks.
void Legacy_List_Molecular_Crystal(const MOLECULAR_CRYSTAL_TYPE& crystal, std::optional<int32_t> unit) {
    const Lister out(unit);
    out.Put("(/,/,a)", "      Molecular Crystal Information  ");
    out.Put("(a)", "      ----------------------------- ");
    out.Blank();
    // The unit is passed on already resolved, so the cell and space group go where the rest of the
    // listing goes even when the caller gave none.
    Legacy_Write_Crystal_Cell(crystal.cell, out.Unit());
    out.Blank();
    out.Blank();
    Legacy_Write_SpaceGroup(crystal.space_group, out.Unit());
    out.Blank();
    if (crystal.free_count > 0) {
        out.Blank();
        Free_Atoms(out, crystal.free_atoms, crystal.free_count);
        out.Blank();
    }
    // Limited by the array as well as by the count, so a count larger than the array, or an array
    // not allocated, is not read past its end.
    const int32_t n = std::min(crystal.mol_count, crystal.molecules.Allocated() ? crystal.molecules.Size() : 0);
    for (int32_t i = 1; i <= n; ++i) {
        out.Blank();
        Molecule(out, crystal.molecules(i));
        out.Blank();
    }
}

}  // namespace vtlo_legacy
