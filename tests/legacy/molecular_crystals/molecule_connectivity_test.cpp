// Bonds and Z-matrix reference atoms of Cartesian molecules: the worked
// shapes (chain, renumbered triangle, star), hydrogen pairs, the distance
// limits, atoms bonded to nothing and the refused forms.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/legacy/molecular_crystals/molecule_support.h"

using namespace vtlo_legacy;
using namespace molecule_test;

namespace {

struct Site {
    const char* species;
    float x, y, z;
};

// A Cartesian molecule of the given sites; every other per-atom entry from
// Fill_Atom with seed i (so that a moved atom can be told), conn_refs set to
// 9s so that a write-back shows.
MOLECULE_TYPE Cartesian(const std::vector<Site>& sites) {
    const int32_t n = static_cast<int32_t>(sites.size());
    MOLECULE_TYPE m;
    Legacy_Reset_Molecule(m, n);
    m.coord_kind = "C";
    for (int32_t i = 1; i <= n; ++i) {
        const Site& s = sites[static_cast<std::size_t>(i - 1)];
        Fill_Atom(m, i, i);
        m.species(i) = s.species;
        m.coord(1, i) = s.x;
        m.coord(2, i) = s.y;
        m.coord(3, i) = s.z;
        for (int32_t r = 1; r <= 3; ++r) m.conn_refs(r, i) = 90 + 3 * i + r;
    }
    return m;
}

std::array<int32_t, 3> Refs(const MOLECULE_TYPE& m, int32_t i) {
    return {m.conn_refs(1, i), m.conn_refs(2, i), m.conn_refs(3, i)};
}

// Place p of a holds every per-atom entry of place k of b.
void Expect_Same_Atom(const MOLECULE_TYPE& a, int32_t p, const MOLECULE_TYPE& b, int32_t k) {
    SCOPED_TRACE("place " + std::to_string(p) + " from " + std::to_string(k));
    EXPECT_EQ(a.lab(p), b.lab(k));
    EXPECT_EQ(a.species(p), b.species(k));
    EXPECT_EQ(a.z(p), b.z(k));
    for (int32_t r = 1; r <= 2; ++r) EXPECT_EQ(a.tags(r, p), b.tags(r, k));
    for (int32_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(a.coord(r, p), b.coord(r, k));
        EXPECT_EQ(a.m_coord(r, p), b.m_coord(r, k));
        EXPECT_EQ(a.l_coord(r, p), b.l_coord(r, k));
    }
    EXPECT_EQ(a.biso(p), b.biso(k));
    EXPECT_EQ(a.m_biso(p), b.m_biso(k));
    EXPECT_EQ(a.l_biso(p), b.l_biso(k));
    EXPECT_EQ(a.occ(p), b.occ(k));
    EXPECT_EQ(a.m_occ(p), b.m_occ(k));
    EXPECT_EQ(a.l_occ(p), b.l_occ(k));
    EXPECT_EQ(a.aux_count(p), b.aux_count(k));
    for (int32_t r = 1; r <= 10; ++r) {
        EXPECT_EQ(a.aux_list_a(r, p), b.aux_list_a(r, k));
        EXPECT_EQ(a.aux_list_b(r, p), b.aux_list_b(r, k));
    }
}

// The molecule-level fields are those of the source.
void Expect_Same_Fields(const MOLECULE_TYPE& a, const MOLECULE_TYPE& b) {
    MOLECULE_TYPE x = a, y = b;
    for (MOLECULE_TYPE* m : {&x, &y}) {
        m->lab.Deallocate();
        m->species.Deallocate();
        m->z.Deallocate();
        m->tags.Deallocate();
        m->coord.Deallocate();
        m->m_coord.Deallocate();
        m->l_coord.Deallocate();
        m->biso.Deallocate();
        m->m_biso.Deallocate();
        m->l_biso.Deallocate();
        m->occ.Deallocate();
        m->m_occ.Deallocate();
        m->l_occ.Deallocate();
        m->aux_count.Deallocate();
        m->aux_list_a.Deallocate();
        m->aux_list_b.Deallocate();
        m->conn_refs.Deallocate();
    }
    EXPECT_TRUE(Same_Molecule(x, y));
}

using Triple = std::array<int32_t, 3>;

struct Shape_Case {
    const char* name;
    std::optional<float> max_d;
    std::vector<Site> sites;
    std::vector<int32_t> order;   // old number of the atom in each new place
    std::vector<Triple> refs;     // conn_refs of each new place
};

}  // namespace

TEST(MoleculeConnectivity, WorkedShapes) {
    const std::vector<Shape_Case> cases = {
        // 1-2-3-4 along the bonds, each next atom 1.5 away at right angles,
        // the other pairs beyond the limit 2: no renumbering.
        {"chain", 2.0f,
         {{"C", 0, 0, 0}, {"C", 1.5f, 0, 0}, {"C", 1.5f, 1.5f, 0}, {"C", 1.5f, 1.5f, 1.5f}},
         {1, 2, 3, 4},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}},
        // Bonds 1-3 and 2-3 only: renumbered 1, 3, 2.
        {"triangle renumbered", std::nullopt,
         {{"C", 0, 0, 0}, {"C", 4, 0, 0}, {"C", 2, 1, 0}},
         {1, 3, 2},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}},
        // Atoms 2, 3, 4 on the axes 1.2 from atom 1, 1.70 from each other,
        // beyond the limit 1.5: N2 and N3 from the lowest free numbers.
        {"star", 1.5f,
         {{"C", 0, 0, 0}, {"O", 1.2f, 0, 0}, {"O", 0, 1.2f, 0}, {"O", 0, 0, 1.2f}},
         {1, 2, 3, 4},
         {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}}},
        {"one atom", std::nullopt, {{"C", 1, 2, 3}}, {1}, {{0, 0, 0}}},
        // Hydrogens: "H" and " H" never bond with each other, however close;
        // "h" is no hydrogen and bonds to both.
        {"hydrogen pairs", std::nullopt,
         {{"H", 0, 0, 0}, {" H", 0.7f, 0, 0}, {"h", 0.7f, 0.7f, 0}},
         {1, 3, 2},
         {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}},
    };
    for (const Shape_Case& c : cases) {
        SCOPED_TRACE(c.name);
        MOLECULE_TYPE m = Cartesian(c.sites);
        const MOLECULE_TYPE before = m;
        Legacy_Clear_Molecule_Errors();
        Connectivity(m, std::nullopt, c.max_d);
        EXPECT_FALSE(mol_error) << Message();
        const int32_t n = static_cast<int32_t>(c.sites.size());
        ASSERT_EQ(m.natoms, n);
        for (int32_t p = 1; p <= n; ++p) {
            Expect_Same_Atom(m, p, before, c.order[static_cast<std::size_t>(p - 1)]);
            EXPECT_EQ(Refs(m, p), c.refs[static_cast<std::size_t>(p - 1)]) << "place " << p;
        }
        Expect_Same_Fields(m, before);
        EXPECT_FALSE(m.conn_set);
    }
}

TEST(MoleculeConnectivity, DistanceLimitsBelongToTheRange) {
    // Atom 2 at exactly the limit from atom 1 (a distance that float gives
    // exactly), atom 3 beyond Max from both, atom 4 below Min from atom 1.
    struct Case {
        const char* name;
        std::optional<float> min_d, max_d;
        float d12;
        bool bonded;
    };
    const std::vector<Case> cases = {
        {"at the default Max", std::nullopt, std::nullopt, 3.0f, true},
        {"beyond the default Max", std::nullopt, std::nullopt, 3.0001f, false},
        {"at the default Min", std::nullopt, std::nullopt, 0.6f, true},
        {"below the default Min", std::nullopt, std::nullopt, 0.59999f, false},
        {"at a given Max", std::nullopt, 1.25f, 1.25f, true},
        {"beyond a given Max", std::nullopt, 1.25f, 1.2501f, false},
        {"at a given Min", 2.5f, std::nullopt, 2.5f, true},
        {"below a given Min", 2.5f, std::nullopt, 2.4999f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MOLECULE_TYPE m = Cartesian({{"C", 0, 0, 0}, {"C", c.d12, 0, 0}});
        Legacy_Clear_Molecule_Errors();
        Connectivity(m, c.min_d, c.max_d);
        if (c.bonded) {
            EXPECT_FALSE(mol_error) << Message();
            EXPECT_EQ(Refs(m, 2), (Triple{1, 0, 0}));
        } else {
            EXPECT_TRUE(mol_error);
            EXPECT_EQ(Message(), "Error in Connectivity: Some Index are zeros");
        }
    }
}

TEST(MoleculeConnectivity, AtomsBondedToNothingFollowAndFail) {
    // Atom 2 is far from everything, atom 4 bonds to atom 1, atom 3 to atom
    // 4: the new order is 1, 4, 3 then the lone atom 2, and its place has no
    // earlier partner.
    MOLECULE_TYPE m = Cartesian({{"C", 0, 0, 0}, {"C", 50, 0, 0}, {"C", 3, 1.5f, 0}, {"C", 1.5f, 0, 0}});
    const MOLECULE_TYPE before = m;
    Legacy_Clear_Molecule_Errors();
    Connectivity(m);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), "Error in Connectivity: Some Index are zeros");
    const std::vector<int32_t> order = {1, 4, 3, 2};
    for (int32_t p = 1; p <= 4; ++p) {
        Expect_Same_Atom(m, p, before, order[static_cast<std::size_t>(p - 1)]);
        // conn_refs not written: the old triples moved with their atoms
        EXPECT_EQ(Refs(m, p), Refs(before, order[static_cast<std::size_t>(p - 1)]));
    }

    // Min above Max: nothing bonds, every atom keeps its place and the
    // search fails at atom 2.
    MOLECULE_TYPE none = Cartesian({{"C", 0, 0, 0}, {"C", 1, 0, 0}, {"C", 2, 0, 0}});
    const MOLECULE_TYPE none_before = none;
    Legacy_Clear_Molecule_Errors();
    Connectivity(none, 2.0f, 1.0f);
    EXPECT_TRUE(mol_error);
    EXPECT_TRUE(Same_Molecule(none, none_before));

    // Two hydrogens close to each other only.
    MOLECULE_TYPE hh = Cartesian({{"H", 0, 0, 0}, {"H", 0.74f, 0, 0}});
    Legacy_Clear_Molecule_Errors();
    Connectivity(hh);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), "Error in Connectivity: Some Index are zeros");
}

TEST(MoleculeConnectivity, RefusedFormsAndEmptyMolecules) {
    // Not Cartesian: refused and untouched, also with no atoms.
    for (const char* code : {"F", "c", "Z", ""}) {
        for (const int32_t n : {0, 3}) {
            SCOPED_TRACE(std::string("code '") + code + "', atoms " + std::to_string(n));
            MOLECULE_TYPE m = n ? Cartesian({{"C", 0, 0, 0}, {"C", 4, 0, 0}, {"C", 2, 1, 0}}) : MOLECULE_TYPE{};
            m.coord_kind = code;
            const MOLECULE_TYPE before = m;
            Legacy_Clear_Molecule_Errors();
            Connectivity(m);
            EXPECT_TRUE(mol_error);
            EXPECT_EQ(Message(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
            EXPECT_TRUE(Same_Molecule(m, before));
        }
    }
    // Cartesian and empty: nothing changes, no message.
    MOLECULE_TYPE empty;
    empty.coord_kind = "C";
    const MOLECULE_TYPE empty_before = empty;
    Legacy_Clear_Molecule_Errors();
    Connectivity(empty);
    EXPECT_FALSE(mol_error);
    EXPECT_TRUE(Same_Molecule(empty, empty_before));

    // A flag set before a successful call stays set, with its message.
    MOLECULE_TYPE chain = Cartesian({{"C", 0, 0, 0}, {"C", 1.5f, 0, 0}});
    Legacy_Clear_Molecule_Errors();
    mol_error = true;
    mol_error_msg = "earlier failure";
    Connectivity(chain);
    EXPECT_TRUE(mol_error);
    EXPECT_EQ(Message(), "earlier failure");
    EXPECT_EQ(Refs(chain, 2), (Triple{1, 0, 0}));
    Legacy_Clear_Molecule_Errors();
}
