// The coordination tables of the last distance search.
#include <cmath>
#include <limits>
#include <new>

#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

// Holds the one shared set of coordination tables and manages its memory. Allocation first frees
// the old set, then sizes the new one from the distance limit and the symmetry; on failure the
// tables stay empty and an error is set.
COORDINATION_TABLES_TYPE Coordination_Tables;

void Free_Coordination_Tables() {
    auto& t = Coordination_Tables;
    t.Neighbour_Count.reset();
    t.Neighbour_Atom.reset();
    t.Neighbour_Op.reset();
    t.Neighbour_Dist.reset();
    t.Neighbour_Dist_Std.reset();
    t.Neighbour_Trans.reset();
    t.Atom_Count = 0;
    t.Max_Neighbours = 0;
}

void Alloc_Coordination_Tables(const ATOM_LIST_TYPE& atoms, int32_t multiplicity, float dmax,
                               int32_t& max_neighbours) {
    Free_Coordination_Tables();
    max_neighbours = 0;
    const int64_t n = atoms.num_atoms;
    const float q = dmax / 0.4f;
    const float cube = q * q * q;
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    const int64_t by_symmetry = n * static_cast<int64_t>(multiplicity);
    // Tested while still a float, because converting a value beyond the integer range is
    // undefined.
    if (!std::isfinite(cube) || cube >= static_cast<float>(limit) || by_symmetry > limit) {
        Geom_Calc_Set_Error(" => Too many neighbours asked for the coordination tables");
        return;
    }
    // The larger estimate wins: dmax = 3.2 gives a cube of 512, while 10 atoms with multiplicity
    // 96 give 960 rows.
    const int64_t m = std::max(static_cast<int64_t>(cube), by_symmetry);
    const int64_t extent_n = std::max<int64_t>(n, 0);
    const int64_t extent_m = std::max<int64_t>(m, 0);
    if (extent_m * extent_n * 3 > limit) {
        Geom_Calc_Set_Error(" => Too many neighbours asked for the coordination tables");
        return;
    }
    auto& t = Coordination_Tables;
    try {
        const int rows = static_cast<int>(extent_m), cols = static_cast<int>(extent_n);
        t.Neighbour_Count.emplace(static_cast<std::size_t>(extent_n), 0);
        t.Neighbour_Atom.emplace(rows, cols);
        t.Neighbour_Op.emplace(rows, cols);
        t.Neighbour_Dist.emplace(rows, cols);
        t.Neighbour_Dist_Std.emplace(rows, cols);
        t.Neighbour_Trans.emplace(static_cast<std::size_t>(3 * extent_m * extent_n), 0.0f);
    } catch (const std::bad_alloc&) {
        // Some arrays may already exist when a later one fails, so the whole set is released.
        Free_Coordination_Tables();
        Geom_Calc_Set_Error(" => No memory for the coordination tables");
        return;
    }
    // The sizes are set last, once every array exists.
    t.Atom_Count = static_cast<int32_t>(n);
    t.Max_Neighbours = static_cast<int32_t>(m);
    max_neighbours = t.Max_Neighbours;
}

}  // namespace vtlo_legacy
