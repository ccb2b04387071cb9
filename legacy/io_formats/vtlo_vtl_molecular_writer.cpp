// Molecular crystals written as the structure lines of a job file: the free
// atoms as an atom block and one MOLEX block per molecule.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Put_VTL_Line;

// The free atoms that the crystal holds, as an atom list.
ATOM_LIST_TYPE Free_Atoms(const MOLECULAR_CRYSTAL_TYPE& c) {
    ATOM_LIST_TYPE list;
    // The count never goes past the array: with free_count 5 and three atoms allocated, three are
    // copied. An unallocated array counts as zero, and the list is then returned as constructed.
    const int32_t n = c.free_atoms.Allocated() ? std::min(c.free_count, c.free_atoms.Size()) : 0;
    if (n <= 0) return list;
    Legacy_Allocate_Atom_List(n, list);
    for (int32_t i = 1; i <= n; ++i) list.atoms(i) = c.free_atoms(i);
    return list;
}

// A refinement code held as a real, rounded to the nearest integer, in I10;
// asterisks when it is no number or does not fit.
std::string Code_Field(float v) {
    // The bound is the same for both signs so that a minus sign and nine digits still fit the ten
    // columns. It also keeps the cast to int32_t in range. std::lround takes halves away from
    // zero, so 20.5 is written as 21.
    if (!std::isfinite(v) || std::fabs(v) >= 1.0e9f) return std::string(10, '*');
    return vtlo::Fmt("(I10)", static_cast<int32_t>(std::lround(v)));
}

// Only the names of the three coordinate columns depend on the kind. Molecule_Block writes the
// values below in one order and one format for every kind.
std::string Atom_Heading(char kind) {
    switch (kind) {
        case 'C': case 'c':
            return "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
        case 'F': case 'f':
            return "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
        case 'S': case 's':
            return "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
        case 'Z': case 'z':
            return "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
        default:
            return "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
    }
}

// The atoms of a molecule that every per-atom array written holds.
int32_t Written_Atoms(const MOLECULE_TYPE& m) {
    // A negative natoms counts as zero. Each cut can only lower n, so one unallocated array brings
    // the result to zero, and natoms 12 with a biso array of 10 gives 10.
    int32_t n = std::max(m.natoms, 0);
    auto cut = [&n](bool allocated, int32_t size) { n = allocated ? std::min(n, size) : 0; };
    cut(m.lab.Allocated(), m.lab.Size());
    cut(m.species.Allocated(), m.species.Size());
    // Atoms run along the columns here, and three rows are required because Molecule_Block reads
    // rows 1 to 3 of both arrays for each atom.
    cut(m.coord.Allocated() && m.coord.Rows() >= 3, m.coord.Cols());
    cut(m.conn_refs.Allocated() && m.conn_refs.Rows() >= 3, m.conn_refs.Cols());
    cut(m.biso.Allocated(), m.biso.Size());
    cut(m.occ.Allocated(), m.occ.Size());
    return n;
}

bool Molecule_Block(const MOLECULE_TYPE& m, int32_t u) {
    // An empty coord_kind becomes a blank, which takes the neutral Coor1 to Coor3 heading from
    // Atom_Heading.
    const char kind = m.coord_kind.Length() > 0 ? m.coord_kind.View()[0] : ' ';
    if (!Put_VTL_Line(u, "")) return false;
    if (!Put_VTL_Line(u, "MOLEX  " + vtlo::Fmt("(I3)", m.natoms) + "  " + std::string(vtlo::Trim_Right(m.name.View())) +
                             "  " + std::string(1, kind)))
        return false;
    if (!Put_VTL_Line(u, "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal"))
        return false;
    std::string line = vtlo::Fmt("(6F11.5)", m.centre, m.angles) + std::string(6, ' ') + m.angle_kind.Str() +
                       std::string(10, ' ') + m.tls_kind.Str();
    if (!Put_VTL_Line(u, line)) return false;
    line.clear();
    // The codes follow the order of the values on the line before: those of the centre first, then
    // those of the angles.
    for (float c : m.m_centre) line += Code_Field(c);
    for (float c : m.m_angles) line += Code_Field(c);
    if (!Put_VTL_Line(u, line + "  " + " ! Refinemencodes")) return false;
    if (!Put_VTL_Line(u, Atom_Heading(kind))) return false;
    // The loop runs to this bound and not to natoms, so that no array is read past its end.
    const int32_t n = Written_Atoms(m);
    for (int32_t l = 1; l <= n; ++l) {
        line = m.lab(l).Str() + "  " + m.species(l).Str() +
               vtlo::Fmt("(3F12.5,3I4,2F12.5)", m.coord(1, l), m.coord(2, l), m.coord(3, l), m.conn_refs(1, l),
                         m.conn_refs(2, l), m.conn_refs(3, l), m.biso(l), m.occ(l));
        if (!Put_VTL_Line(u, line)) return false;
    }
    return true;
}

// Writes the free atoms first, then the molecules in their stored order, and stops at the first
// line that the unit refuses.
bool Molecular_Block(const MOLECULAR_CRYSTAL_TYPE& c, int32_t u) {
    const ATOM_LIST_TYPE free = Free_Atoms(c);
    // The test for an empty list matters because Write_VTL_Atoms would otherwise write its "No
    // atoms" line, which a crystal made of molecules alone should not show here.
    if (free.num_atoms > 0 && !io_formats_detail::Write_VTL_Atoms(free, u, &c.cell, false)) return false;
    const int32_t n = c.molecules.Allocated() ? std::min(c.mol_count, c.molecules.Size()) : 0;
    for (int32_t k = 1; k <= n; ++k)
        if (!Molecule_Block(c.molecules(k), u)) return false;
    return true;
}

}  // namespace

void Write_VTL(int32_t unit, const MOLECULAR_CRYSTAL_TYPE& molcrys, std::optional<std::string_view> title) {
    // A header that failed ends the output. The results are dropped in these public writers
    // because Put_VTL_Line has already recorded a refused line in io_formats_error and
    // io_formats_message.
    if (!io_formats_detail::Write_VTL_Header(unit, molcrys.cell, molcrys.space_group, title)) return;
    (void)Molecular_Block(molcrys, unit);
}

void Write_VTL_Molecular_Block(const MOLECULAR_CRYSTAL_TYPE& molcrys, std::optional<int32_t> unit) {
    (void)Molecular_Block(molcrys, unit.value_or(6));
}

// Unlike Molecular_Block, this passes an empty list on as well, so a crystal without free atoms
// gets the "No atoms" line.
void Write_VTL_Free_Atom_Block(const MOLECULAR_CRYSTAL_TYPE& molcrys, std::optional<int32_t> unit) {
    (void)io_formats_detail::Write_VTL_Atoms(Free_Atoms(molcrys), unit.value_or(6), &molcrys.cell, false);
}

}  // namespace vtlo_legacy
