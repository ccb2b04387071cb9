// Coordination tables of the older structure-geometry module: sizes, reset
// and release, and the limits refused before anything is allocated.
#include <gtest/gtest.h>

#include <cmath>

#include "legacy/geometry/vtlo_geometry_calc.h"

using namespace vtlo_legacy;

namespace {

// Exercises the single shared Coordination_Tables: how large an allocation makes them, that a new
// one replaces the old, and how they are released. Allocation takes the atom count, the
// multiplicity and the distance limit, and returns the neighbour limit per atom. Since the tables
// are global, each test allocates for itself before checking contents. Refused requests set the
// module's error state and leave no tables behind.
ATOM_LIST_TYPE Atoms(int32_t n) {
    ATOM_LIST_TYPE list;
    Legacy_Allocate_Atom_List(n, list);
    return list;
}

// Only the count is read by the allocation.
ATOM_LIST_TYPE Count_Only(int32_t n) {
    ATOM_LIST_TYPE list;
    list.num_atoms = n;
    return list;
}

bool All_Absent() {
    const auto& t = Coordination_Tables;
    return !t.Neighbour_Count && !t.Neighbour_Atom && !t.Neighbour_Op && !t.Neighbour_Dist &&
           !t.Neighbour_Dist_Std && !t.Neighbour_Trans;
}

TEST(GeomCalcCoordination, SizesFromLimitAndSymmetry) {
    const struct {
        int32_t atoms, mult;
        float dmax;
        int32_t expect;
    } rows[] = {{10, 4, 2.0f, 125}, {20, 48, 1.0f, 960}, {0, 4, 2.0f, 125}, {3, 1, 0.0f, 3}};
    // The limit never falls below atoms * mult in these rows: 20 * 48 = 960 and 3 * 1 = 3. For 10
    // * 4 = 40 the larger 125 that comes with a dmax of 2 wins.
    for (const auto& r : rows) {
        Reset_Geom_Calc_Error();
        int32_t got = -1;
        Alloc_Coordination_Tables(Atoms(r.atoms), r.mult, r.dmax, got);
        const auto& t = Coordination_Tables;
        EXPECT_FALSE(Geom_Calc_Error);
        EXPECT_EQ(got, r.expect);
        EXPECT_EQ(t.Max_Neighbours, r.expect);
        EXPECT_EQ(t.Atom_Count, r.atoms);
        ASSERT_TRUE(t.Neighbour_Count && t.Neighbour_Atom && t.Neighbour_Op && t.Neighbour_Dist &&
                    t.Neighbour_Dist_Std && t.Neighbour_Trans);
        EXPECT_EQ(t.Neighbour_Count->size(), static_cast<std::size_t>(r.atoms));
        // With no atoms the distance table has no rows, although the limit itself is still
        // reported as 125.
        EXPECT_EQ(t.Neighbour_Dist->rows(), r.atoms > 0 ? r.expect : 0);
        EXPECT_EQ(t.Neighbour_Trans->size(), static_cast<std::size_t>(3 * r.expect * r.atoms));
    }
}

TEST(GeomCalcCoordination, SecondAllocationReplacesAndZeroes) {
    int32_t m = 0;
    Alloc_Coordination_Tables(Atoms(2), 2, 2.0f, m);
    auto& t = Coordination_Tables;
    (*t.Neighbour_Count)[1] = 5;
    (*t.Neighbour_Dist)(3, 2) = 2.5f;
    t.Trans(2, 3, 2) = 1.0f;
    // The component runs fastest, then the neighbour, then the atom: one-based (2, 3, 2) is flat
    // index 1 + 3 * (2 + 125) = 382.
    EXPECT_EQ(&t.Trans(2, 3, 2), &(*t.Neighbour_Trans)[1 + 3 * (2 + 125 * 1)]);
    // Called without freeing first; the marks written above must not survive.
    Alloc_Coordination_Tables(Atoms(4), 1, 1.2f, m);
    EXPECT_EQ(m, 27);
    EXPECT_EQ(t.Atom_Count, 4);
    for (int32_t c : *t.Neighbour_Count) EXPECT_EQ(c, 0);
    for (std::size_t k = 0; k < t.Neighbour_Dist->size(); ++k) EXPECT_EQ(t.Neighbour_Dist->data()[k], 0.0f);
    for (float x : *t.Neighbour_Trans) EXPECT_EQ(x, 0.0f);
}

TEST(GeomCalcCoordination, FreeTwiceIsHarmless) {
    int32_t m = 0;
    Alloc_Coordination_Tables(Atoms(3), 2, 2.0f, m);
    Free_Coordination_Tables();
    EXPECT_TRUE(All_Absent());
    EXPECT_EQ(Coordination_Tables.Atom_Count, 0);
    EXPECT_EQ(Coordination_Tables.Max_Neighbours, 0);
    Free_Coordination_Tables();
    EXPECT_TRUE(All_Absent());
}

TEST(GeomCalcCoordination, HugeLimitsRefusedBeforeAllocating) {
    const struct {
        float dmax;
        int32_t atoms, mult;
    } rows[] = {{600.0f, 1, 1}, {1.0e30f, 1, 1}, {INFINITY, 1, 1}, {NAN, 1, 1}, {2.0f, 100000, 48000}, {200.0f, 100, 1}};
    for (const auto& r : rows) {
        int32_t m = 0;
        // Valid tables are made first, so the check below proves that a refusal also drops the old
        // ones.
        Alloc_Coordination_Tables(Atoms(1), 1, 1.0f, m);
        Reset_Geom_Calc_Error();
        m = 77;
        // 100000 * 48000 is 4.8e9, beyond the int32 range, so the size has to be checked without
        // overflowing; infinity and NaN must be refused too.
        Alloc_Coordination_Tables(Count_Only(r.atoms), r.mult, r.dmax, m);
        EXPECT_TRUE(Geom_Calc_Error) << r.dmax << " " << r.atoms;
        EXPECT_EQ(Geom_Calc_Message.Trimmed(), " => Too many neighbours asked for the coordination tables");
        EXPECT_EQ(m, 0);
        EXPECT_TRUE(All_Absent());
        EXPECT_EQ(Coordination_Tables.Max_Neighbours, 0);
    }
    Reset_Geom_Calc_Error();
}

}  // namespace
