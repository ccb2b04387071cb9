// Bonds of a Cartesian molecule by distance and the reference atoms of its
// Z-matrix.
//
// The bonds are kept as one list of partners per atom, in increasing partner
// number, each with its distance, rather than as N x N tables: the choices
// below only ever look at bonded pairs, so the lists give the same answers in
// memory that grows with the bonds.
#include <cstddef>
#include <vector>

#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/molecule_zmatrix_detail.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

constexpr float Default_Min = 0.6f;  // bond lengths, in the unit of the coordinates
constexpr float Default_Max = 3.0f;

struct Partner {
    int32_t atom;
    float distance;
};
using Bond_Lists = std::vector<std::vector<Partner>>;  // element a - 1: partners of atom a

// Hydrogen is the species "H" once its leading blanks are moved to the end;
// the comparison keeps the case.
bool Is_Hydrogen(const vtlo::Fixed_String& species) { return vtlo::Trim_Both(species.View()) == "H"; }

Geom_Vec3 Position(const MOLECULE_TYPE& m, int32_t i) { return {m.coord(1, i), m.coord(2, i), m.coord(3, i)}; }

Bond_Lists Find_Bonds(const MOLECULE_TYPE& m, float min_d, float max_d) {
    const int32_t n = m.natoms;
    Bond_Lists bonds(static_cast<std::size_t>(n));
    std::vector<char> hydrogen(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) hydrogen[static_cast<std::size_t>(i - 1)] = Is_Hydrogen(m.species(i));
    for (int32_t i = 1; i < n; ++i) {
        const Geom_Vec3 pi = Position(m, i);
        for (int32_t j = i + 1; j <= n; ++j) {
            if (hydrogen[static_cast<std::size_t>(i - 1)] && hydrogen[static_cast<std::size_t>(j - 1)]) continue;
            const float d = Legacy_Distance_By_Coord(pi, Position(m, j));
            if (!(d >= min_d && d <= max_d)) continue;
            bonds[static_cast<std::size_t>(i - 1)].push_back({j, d});
            bonds[static_cast<std::size_t>(j - 1)].push_back({i, d});
        }
    }
    // Each list was filled with the lower partners first, in increasing
    // order, then the higher ones in increasing order: already sorted.
    return bonds;
}

const std::vector<Partner>& Row(const Bond_Lists& bonds, int32_t a) { return bonds[static_cast<std::size_t>(a - 1)]; }

// The bond-table value of a bonded pair: the lower of the two numbers.
int32_t Bond_Value(int32_t a, int32_t k) { return a < k ? a : k; }

// Atom k of src becomes atom place of dst, every per-atom array together.
void Copy_Atom(MOLECULE_TYPE& dst, int32_t place, const MOLECULE_TYPE& src, int32_t k) {
    dst.lab(place) = src.lab(k);
    dst.species(place) = src.species(k);
    dst.z(place) = src.z(k);
    for (int32_t r = 1; r <= 2; ++r) dst.tags(r, place) = src.tags(r, k);
    for (int32_t r = 1; r <= 3; ++r) {
        dst.coord(r, place) = src.coord(r, k);
        dst.m_coord(r, place) = src.m_coord(r, k);
        dst.l_coord(r, place) = src.l_coord(r, k);
        dst.conn_refs(r, place) = src.conn_refs(r, k);
    }
    dst.biso(place) = src.biso(k);
    dst.m_biso(place) = src.m_biso(k);
    dst.l_biso(place) = src.l_biso(k);
    dst.occ(place) = src.occ(k);
    dst.m_occ(place) = src.m_occ(k);
    dst.l_occ(place) = src.l_occ(k);
    dst.aux_count(place) = src.aux_count(k);
    for (int32_t r = 1; r <= 10; ++r) {
        dst.aux_list_a(r, place) = src.aux_list_a(r, k);
        dst.aux_list_b(r, place) = src.aux_list_b(r, k);
    }
}

// Atom 1 first, then the partners of the atoms as they are met. The rows are
// those of atoms 1, 2, ... N in the current numbering (rows_in_order false),
// or those of the atoms in the order the walk has listed them, which is a
// walk breadth first from atom 1 (true). Atoms bonded to nothing follow in
// their old order, so that every place gets one atom.
std::vector<int32_t> New_Order(const Bond_Lists& bonds, int32_t n, bool rows_in_order) {
    std::vector<int32_t> order{1};
    order.reserve(static_cast<std::size_t>(n));
    std::vector<char> listed(static_cast<std::size_t>(n) + 1, 0);
    listed[1] = 1;
    const auto visit = [&](int32_t a) {
        for (const Partner& p : Row(bonds, a))
            if (!listed[static_cast<std::size_t>(p.atom)]) {
                listed[static_cast<std::size_t>(p.atom)] = 1;
                order.push_back(p.atom);
            }
    };
    if (rows_in_order) {
        for (std::size_t k = 0; k < order.size(); ++k) visit(order[k]);
    } else {
        for (int32_t a = 1; a <= n; ++a) visit(a);
    }
    for (int32_t a = 2; a <= n; ++a)
        if (!listed[static_cast<std::size_t>(a)]) order.push_back(a);
    return order;
}

// Whether every atom after the first of the order is bonded to one listed
// before it.
bool Each_Bonded_Before(const Bond_Lists& bonds, const std::vector<int32_t>& order) {
    std::vector<int32_t> place(order.size() + 1, 0);
    for (std::size_t k = 0; k < order.size(); ++k) place[static_cast<std::size_t>(order[k])] = static_cast<int32_t>(k);
    for (std::size_t k = 1; k < order.size(); ++k) {
        bool before = false;
        for (const Partner& p : Row(bonds, order[k]))
            if (place[static_cast<std::size_t>(p.atom)] < static_cast<int32_t>(k)) {
                before = true;
                break;
            }
        if (!before) return false;
    }
    return true;
}

// Among the partners k < limit of atom row that are not excluded, the
// nearest one (distance above 0; the lowest number on equal distances);
// 0 when there is none.
int32_t Nearest(const Bond_Lists& bonds, int32_t row, int32_t limit, int32_t skip1 = 0, int32_t skip2 = 0) {
    int32_t best = 0;
    float best_d = 0.0f;
    for (const Partner& p : Row(bonds, row)) {
        if (p.atom >= limit) break;
        if (p.atom == skip1 || p.atom == skip2 || !(p.distance > 0.0f)) continue;
        if (best == 0 || p.distance < best_d) {
            best = p.atom;
            best_d = p.distance;
        }
    }
    return best;
}

// Bonded cells k < limit of a row whose bond-table value is neither v1 nor v2.
int32_t Count_Other(const Bond_Lists& bonds, int32_t row, int32_t limit, int32_t v1, int32_t v2) {
    int32_t count = 0;
    for (const Partner& p : Row(bonds, row)) {
        if (p.atom >= limit) break;
        const int32_t v = Bond_Value(row, p.atom);
        if (v != v1 && v != v2) ++count;
    }
    return count;
}

// The lowest number below limit that is neither a nor b.
int32_t Lowest_Free(int32_t limit, int32_t a, int32_t b) {
    for (int32_t k = 1; k < limit; ++k)
        if (k != a && k != b) return k;
    return 0;
}

}  // namespace

namespace molecule_detail {

std::vector<std::pair<int32_t, int32_t>> Bonded_Pairs(const MOLECULE_TYPE& molecule, std::optional<float> min_distance,
                                                      std::optional<float> max_distance) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (molecule.natoms <= 0) return pairs;
    const Bond_Lists bonds = Find_Bonds(molecule, min_distance.value_or(Default_Min), max_distance.value_or(Default_Max));
    for (int32_t i = 1; i <= molecule.natoms; ++i)
        for (const Partner& p : Row(bonds, i))
            if (p.atom > i) pairs.emplace_back(i, p.atom);
    return pairs;
}

bool Connectivity_Run(MOLECULE_TYPE& molecule, std::optional<float> min_distance, std::optional<float> max_distance) {
    const float min_d = min_distance.value_or(Default_Min);
    const float max_d = max_distance.value_or(Default_Max);
    if (!(molecule.coord_kind == "C")) {
        Set_Error("Error in Connectivity: the input molecule is not in Cartesian coordinates");
        return false;
    }
    const int32_t n = molecule.natoms;
    if (n <= 0) return true;

    Bond_Lists bonds = Find_Bonds(molecule, min_d, max_d);
    bool ordered = true;
    for (int32_t i = 2; i <= n && ordered; ++i) {
        const std::vector<Partner>& row = Row(bonds, i);
        ordered = !row.empty() && row.front().atom < i;
    }
    if (!ordered) {
        // The walk over the rows in the current numbering can list an atom
        // before any of its partners: a molecule whose every atom is bonded
        // then gets the walk in the order the atoms are reached instead,
        // which lists each atom after the partner it was reached from.
        std::vector<int32_t> order = New_Order(bonds, n, false);
        if (!Each_Bonded_Before(bonds, order)) {
            std::vector<int32_t> reached = New_Order(bonds, n, true);
            if (Each_Bonded_Before(bonds, reached)) order = std::move(reached);
        }
        MOLECULE_TYPE scratch = molecule;
        for (int32_t k = 2; k <= n; ++k) Copy_Atom(scratch, k, molecule, order[static_cast<std::size_t>(k - 1)]);
        molecule = std::move(scratch);
        bonds = Find_Bonds(molecule, min_d, max_d);
    }

    std::vector<std::array<int32_t, 3>> refs(static_cast<std::size_t>(n), {0, 0, 0});
    for (int32_t i = 2; i <= n; ++i) {
        const int32_t n1 = Nearest(bonds, i, i);
        if (n1 == 0) {
            Set_Error("Error in Connectivity: Some Index are zeros");
            return false;
        }
        int32_t n2 = 0;
        int32_t n3 = 0;
        if (i >= 3) {
            // Earlier partners of N1 below N1 (count A), else earlier partners
            // of atom i other than N1 (count B).
            if (Count_Other(bonds, n1, i, n1, n1) > 0)
                n2 = Nearest(bonds, n1, i, n1);
            else if (Count_Other(bonds, i, i, n1, n1) > 0)
                n2 = Nearest(bonds, i, i, n1);
            if (n2 == 0) n2 = Lowest_Free(i, n1, n1);
        }
        if (i >= 4) {
            for (const int32_t row : {n2, n1, i})
                if (Count_Other(bonds, row, i, n1, n2) > 0) {
                    n3 = Nearest(bonds, row, i, n1, n2);
                    break;
                }
            if (n3 == 0) n3 = Lowest_Free(i, n1, n2);
        }
        refs[static_cast<std::size_t>(i - 1)] = {n1, n2, n3};
    }
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t r = 1; r <= 3; ++r)
            molecule.conn_refs(r, i) = refs[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(r - 1)];
    return true;
}

}  // namespace molecule_detail

void Connectivity(MOLECULE_TYPE& molecule, std::optional<float> min_distance, std::optional<float> max_distance) {
    molecule_detail::Connectivity_Run(molecule, min_distance, max_distance);
}

}  // namespace vtlo_legacy
