// Coordination tables built from the full operator list, and their update
// after one atom moved.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/geometry/geom_calc_internal.h"
#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

namespace {

// Finds the symmetry images of the listed atoms that lie within dmax of a centre atom and writes
// them into that centre's column of the shared Coordination_Tables. Both public routines first run
// Setup, which checks the tables and the operators and fills a Sphere_Setup, and then call Sphere
// once per centre. Build does this for the whole list, Update for the moved atom and for its old
// and new neighbours. The tables must already be allocated for the list, and failures are reported
// through Geom_Calc_Set_Error.
struct Sphere_Setup {
    // 1/rcell along each axis, handed to Geom_Outside_Box so that far images drop out before their
    // distance is worked out.
    std::array<float, 3> spacing{};
    std::array<double, 3> reach{};
};

bool Setup(float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms,
           Sphere_Setup& s) {
    const auto& t = Coordination_Tables;
    // Sphere writes through these arrays with the atom number as column, so a list longer than the
    // allocated Atom_Count has to stop here.
    if (!t.Neighbour_Count || !t.Neighbour_Atom || !t.Neighbour_Op || !t.Neighbour_Dist || !t.Neighbour_Trans ||
        atoms.num_atoms > t.Atom_Count || (atoms.num_atoms > 0 && atoms.atoms.Size() < atoms.num_atoms)) {
        Geom_Calc_Set_Error(" => Coordination tables not allocated for this atom list");
        return false;
    }
    if (spg.multip > spg.symop.Size()) {
        Geom_Calc_Set_Error(" => The space group holds fewer operators than its multiplicity");
        return false;
    }
    bool usable = Geom_Reach(dmax, cell.rcell, s.reach);
    for (std::size_t q = 0; q < 3; ++q) {
        s.spacing[q] = 1.0f / cell.rcell[q];
        const float span = dmax / cell.cell[q];
        // A zero cell edge makes the span infinite or NaN, which isfinite refuses. With dmax = 5
        // and an edge of 10 the span is 0.5.
        usable = usable && std::isfinite(span) && std::isfinite(s.spacing[q]) && span <= 1000.0f && span >= -1000.0f;
    }
    if (!usable) {
        Geom_Calc_Set_Error(" => Translation range out of bounds for the coordination tables");
        return false;
    }
    return true;
}

// The neighbours of centre i; false when they do not fit the tables.
bool Sphere(int32_t i, bool with_trans, float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
            const ATOM_LIST_TYPE& atoms, const Sphere_Setup& s, std::vector<Geom_Vec3>& work) {
    auto& t = Coordination_Tables;
    const auto& c = cell.Cr_Orth_cel;
    const Geom_Vec3 x0 = atoms.atoms(i).x;
    int32_t u = 0;
    for (int32_t k = 1; k <= atoms.num_atoms; ++k) {
        // The list restarts for each atom k, so duplicates are sought among the images of one atom
        // only. Starting it with x0 keeps the centre from being counted as its own neighbour.
        work.assign(1, x0);
        for (int32_t j = 1; j <= spg.multip; ++j) {
            const Geom_Vec3 xp = Legacy_Apply_Op(spg.symop(j), atoms.atoms(k).x);
            // Every translation that can bring the image within Dmax, also
            // where the operator puts it outside the cell.
            const Geom_Window win = Geom_Translations(xp, x0, s.reach);
            if (win.empty) continue;
            for (int32_t t1 = win.lo[0]; t1 <= win.hi[0]; ++t1)
                for (int32_t t2 = win.lo[1]; t2 <= win.hi[1]; ++t2)
                    for (int32_t t3 = win.lo[2]; t3 <= win.hi[2]; ++t3) {
                        const Geom_Vec3 y{xp[0] + static_cast<float>(t1), xp[1] + static_cast<float>(t2),
                                          xp[2] + static_cast<float>(t3)};
                        if (Geom_Outside_Box(y, x0, s.spacing, dmax) || Geom_Seen_Before(work, y)) continue;
                        const Geom_Vec3 dx{y[0] - x0[0], y[1] - x0[1], y[2] - x0[2]};
                        float sum = 0.0f;
                        for (int r = 1; r <= 3; ++r) {
                            // The matrix turns the fractional difference into Cartesian
                            // components, since a distance cannot be taken from fractions in an
                            // oblique cell.
                            const float v = c(r, 1) * dx[0] + c(r, 2) * dx[1] + c(r, 3) * dx[2];
                            sum += v * v;
                        }
                        const float d = std::sqrt(sum);
                        if (d > dmax || d < 0.001f) continue;
                        // Tested before the increment, so u never passes Max_Neighbours: with room
                        // for 512 rows the 512th image is stored and the next one ends the search.
                        if (u >= t.Max_Neighbours) {
                            Geom_Calc_Set_Error(" => Too many distances around atom: " +
                                                atoms.atoms(i).label.Str().substr(0, 5));
                            return false;
                        }
                        ++u;
                        (*t.Neighbour_Atom)(u, i) = k;
                        (*t.Neighbour_Op)(u, i) = j;
                        (*t.Neighbour_Dist)(u, i) = d;
                        if (with_trans) {
                            t.Trans(1, u, i) = static_cast<float>(t1);
                            t.Trans(2, u, i) = static_cast<float>(t2);
                            t.Trans(3, u, i) = static_cast<float>(t3);
                        }
                        // On a special position several operators give the same point. Remembering
                        // y lets the first of them be stored and the later ones be skipped.
                        work.push_back(y);
                    }
        }
    }
    (*t.Neighbour_Count)[static_cast<std::size_t>(i - 1)] = u;
    return true;
}

}  // namespace

// An empty list returns quietly, without an error. The argument l merely sizes the first
// reservation of the work list; it does not limit the neighbours found.
void Build_Coordination_Tables(int32_t l, float dmax, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg,
                               const ATOM_LIST_TYPE& atoms) {
    Sphere_Setup s;
    if (atoms.num_atoms <= 0 || !Setup(dmax, cell, spg, atoms, s)) return;
    std::vector<Geom_Vec3> work;
    work.reserve(static_cast<std::size_t>(std::clamp(l, 1, 4096)));
    for (int32_t i = 1; i <= atoms.num_atoms; ++i)
        if (!Sphere(i, true, dmax, cell, spg, atoms, s, work)) return;
}

// Expects atoms to hold the new position of atom p while column p of the tables still describes
// the old one. The relation is mutual: an atom that has p within dmax is also in the list of p, so
// the old and new lists of p name the other columns to rebuild.
void Update_Coordination_Tables(int32_t p, int32_t l, float dmax, const LEGACY_CELL_TYPE& cell,
                                const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms) {
    Sphere_Setup s;
    if (!Setup(dmax, cell, spg, atoms, s)) return;
    const int32_t n = atoms.num_atoms;
    if (p < 1 || p > n) {
        Geom_Calc_Set_Error(" => Atom number outside the list in Update_Coordination_Tables");
        return;
    }
    auto& t = Coordination_Tables;
    std::vector<bool> old_flag(static_cast<std::size_t>(n) + 1, false), new_flag(static_cast<std::size_t>(n) + 1, false);
    const auto mark = [&](std::vector<bool>& flag) {
        const int32_t count = std::clamp((*t.Neighbour_Count)[static_cast<std::size_t>(p - 1)], 0, t.Max_Neighbours);
        for (int32_t k = 1; k <= count; ++k) {
            const int32_t a = (*t.Neighbour_Atom)(k, p);
            if (a >= 1 && a <= n) flag[static_cast<std::size_t>(a)] = true;
        }
    };
    old_flag[static_cast<std::size_t>(p)] = true;
    // Must come before the call of Sphere for p, which overwrites the old neighbours in this
    // column.
    mark(old_flag);
    std::vector<Geom_Vec3> work;
    work.reserve(static_cast<std::size_t>(std::clamp(l, 1, 4096)));
    if (!Sphere(p, false, dmax, cell, spg, atoms, s, work)) return;
    // An atom can be its own neighbour through an image, but column p has just been rebuilt, so
    // its flag is cleared in both sets.
    old_flag[static_cast<std::size_t>(p)] = false;
    mark(new_flag);
    new_flag[static_cast<std::size_t>(p)] = false;
    // If p moves away from atom 1 and close to atom 3, columns 1 and 3 are rebuilt: the first
    // loses p, the second gains it.
    for (int32_t m = 1; m <= n; ++m)
        if (old_flag[static_cast<std::size_t>(m)] || new_flag[static_cast<std::size_t>(m)])
            if (!Sphere(m, false, dmax, cell, spg, atoms, s, work)) return;
}

}  // namespace vtlo_legacy
