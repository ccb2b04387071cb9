// The reference frame of three atoms: renumbering (Fix_Reference) and the
// turn of the coordinates into that frame (Fix_Orient_Cartesian).
#include <algorithm>
#include <cmath>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

constexpr std::string_view Same_Origin_Axis = "The atom defining origin and X axis is the same";
constexpr std::string_view Same_Plane =
    "The atom defining the Plane XY is equal to the origin or that define the X axis";
constexpr std::string_view Target_Range =
    "The atoms defining origin, X axis and Plane XY must lie between 1 and the number of atoms";
constexpr std::string_view Output_Empty = "Error in Fix_Reference: The optional variable was not dimensioned!";
// Used for one or two atoms; an empty molecule already fails in Fix_Reference_Run.
constexpr std::string_view Needs_Three = "Error in Fix_Orient_Cartesian: the reference frame needs three atoms";
constexpr std::string_view Degenerate =
    "Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line";

// Places k..tk (k < tk) of one per-atom array turned by one: the entry of tk
// goes to k, those of k..tk-1 one place up.
template <class T>
void Turn_Columns(Legacy_Alloc_Matrix<T>& m, int32_t k, int32_t tk) {
    // Relies on the columns lying one after another in memory: the range from the first entry of
    // column k to the last of column tk is rotated as one run. With k = 1 and tk = 3, columns A B
    // C become C A B.
    const int32_t rows = m.Rows();
    T* first = &m(1, k);
    std::rotate(first, &m(1, tk), &m(1, tk) + rows);
}
template <class T>
void Turn_Entries(Legacy_Alloc_Array<T>& a, int32_t k, int32_t tk) {
    // With k = 2 and tk = 4, entries a b c d become a d b c.
    std::rotate(&a(k), &a(tk), &a(tk) + 1);
}
void Turn_Texts(Legacy_Alloc_Texts& a, int32_t k, int32_t tk) {
    std::rotate(&a(k), &a(tk), &a(tk) + 1);
}

// Atom tk of the molecule becomes atom k (k < tk <= natoms), all seventeen
// arrays together.
void Move_Atom(MOLECULE_TYPE& w, int32_t k, int32_t tk) {
    // A per-atom array added to the molecule must be turned here too, or its entries would stay
    // behind with the wrong atoms.
    Turn_Texts(w.lab, k, tk);
    Turn_Texts(w.species, k, tk);
    Turn_Entries(w.z, k, tk);
    Turn_Columns(w.tags, k, tk);
    Turn_Columns(w.coord, k, tk);
    Turn_Columns(w.m_coord, k, tk);
    Turn_Columns(w.l_coord, k, tk);
    Turn_Entries(w.biso, k, tk);
    Turn_Entries(w.m_biso, k, tk);
    Turn_Entries(w.l_biso, k, tk);
    Turn_Entries(w.occ, k, tk);
    Turn_Entries(w.m_occ, k, tk);
    Turn_Entries(w.l_occ, k, tk);
    Turn_Entries(w.aux_count, k, tk);
    Turn_Columns(w.aux_list_a, k, tk);
    Turn_Columns(w.aux_list_b, k, tk);
    // Moves the columns with their atoms only; the atom numbers stored in them are changed by
    // Renumber_Connectivity.
    Turn_Columns(w.conn_refs, k, tk);
}

// The connectivity entries of every atom follow the move: tk reads k, k..tk-1
// one more; entries outside (0, "no reference", among them) stay.
void Renumber_Connectivity(MOLECULE_TYPE& w, int32_t k, int32_t tk) {
    for (int32_t j = 1; j <= w.natoms; ++j)
        for (int32_t r = 1; r <= 3; ++r) {
            int32_t& e = w.conn_refs(r, j);
            // The branches must exclude each other, since an entry just set to k would otherwise
            // be raised to k + 1. With k = 1 and tk = 3, the references 1, 2, 3, 4 become 2, 3, 1,
            // 4.
            if (e == tk)
                e = k;
            else if (e >= k && e < tk)
                ++e;
        }
}

float Norm(const Legacy_Vec3<float>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float Dot(const Legacy_Vec3<float>& u, const Legacy_Vec3<float>& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

}  // namespace

namespace molecule_detail {

// Brings the three chosen atoms to places 1, 2 and 3 one after the other, while the rest keep
// their relative order. Choosing 3, 1, 2 needs a single move: atom 3 goes to the front and the
// other two then already stand in places 2 and 3.
bool Fix_Reference_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                       std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom) {
    if (output == &molecule) output = nullptr;
    if (output) Legacy_Reset_Molecule(*output);
    // The defaults take part in the checks for equal atoms, so giving only an origin of 2 fails
    // against the default x-axis atom 2.
    int32_t t[3] = {origin_atom.value_or(1), x_axis_atom.value_or(2), xy_plane_atom.value_or(3)};
    Legacy_Clear_Molecule_Errors();
    if (t[0] == t[1]) {
        Set_Error(Same_Origin_Axis);
        return false;
    }
    if (t[2] == t[0] || t[2] == t[1]) {
        Set_Error(Same_Plane);
        return false;
    }
    const int32_t n = molecule.natoms;
    for (int32_t k = 1; k <= 3; ++k) {
        const int32_t tk = t[k - 1];
        // A target already in its place is not checked against the atom count, so the default
        // choice passes even for a molecule of fewer than three atoms. Callers that need three
        // atoms must check that themselves.
        if (tk != k && (tk < 1 || tk > n)) {
            Set_Error(Target_Range);
            return false;
        }
    }
    MOLECULE_TYPE w = molecule;
    for (int32_t k = 1; k <= 3; ++k) {
        const int32_t tk = t[k - 1];
        if (tk == k) continue;
        // With distinct targets in range the current place of a target is
        // never below k: the places below are taken by the earlier ones.
        if (tk > k) {
            Move_Atom(w, k, tk);
            if (w.conn_set) Renumber_Connectivity(w, k, tk);
        }
        // The move pushed the atoms from k to tk - 1 one place up, so later targets among them
        // must follow or the wrong atom would be fetched next.
        for (int32_t later = k; later < 3; ++later)
            if (t[later] < tk) ++t[later];
    }
    if (output) {
        // An empty molecule is an error only when an output is given; in place it passes
        // unchanged.
        if (w.natoms < 1) {
            Set_Error(Output_Empty);
            return false;
        }
        *output = std::move(w);
    } else {
        molecule = std::move(w);
    }
    return true;
}

// Renumbers into a working copy, shifts atom 1 to the origin, builds three perpendicular unit axes
// and projects every other atom on them. The coordinates must already be Cartesian. The code is
// not checked, and Fractional_to_Cartesian_Run relies on that by calling while its copy is still
// marked "F".
bool Fix_Orient_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                    std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom,
                    Legacy_Mol_Mat3* axes_matrix) {
    if (output == &molecule) output = nullptr;
    if (output) Legacy_Reset_Molecule(*output);
    MOLECULE_TYPE w;
    if (!Fix_Reference_Run(molecule, &w, origin_atom, x_axis_atom, xy_plane_atom)) return false;
    if (w.natoms < 3) {
        Set_Error(Needs_Three);
        return false;
    }
    const int32_t n = w.natoms;
    // Atom 1 is left out and zeroed afterwards, because the other atoms still need its old
    // position.
    for (int32_t i = 2; i <= n; ++i)
        for (int32_t r = 1; r <= 3; ++r) w.coord(r, i) -= w.coord(r, 1);
    for (int32_t r = 1; r <= 3; ++r) w.coord(r, 1) = 0.0f;

    const Legacy_Vec3<float> a2{w.coord(1, 2), w.coord(2, 2), w.coord(3, 2)};
    const Legacy_Vec3<float> a3{w.coord(1, 3), w.coord(2, 3), w.coord(3, 3)};
    const float la2 = Norm(a2);
    if (la2 == 0.0f) {
        Set_Error(Degenerate);
        return false;
    }
    const Legacy_Vec3<float> ux{a2[0] / la2, a2[1] / la2, a2[2] / la2};
    // The product is as long as the distance of atom 3 from the x axis, so a zero length means
    // that the three atoms lie on one line and fix no plane.
    const Legacy_Vec3<float> wv = Legacy_Cross_Product_R(ux, a3);
    const float lw = Norm(wv);
    if (lw == 0.0f) {
        Set_Error(Degenerate);
        return false;
    }
    const Legacy_Vec3<float> uz{wv[0] / lw, wv[1] / lw, wv[2] / lw};
    // This has unit length already and points to the side of atom 3, whose new y is therefore
    // positive. Atoms at (1,1,1), (1,3,1) and (0,1,1) end at (0,0,0), (2,0,0) and (0,1,0).
    const Legacy_Vec3<float> uy = Legacy_Cross_Product_R(uz, ux);
    if (axes_matrix) {
        // The axes are the columns, so this matrix times a new position gives the old one relative
        // to the origin atom. It is filled after the last check, so a failure leaves it untouched.
        for (int32_t r = 1; r <= 3; ++r) {
            (*axes_matrix)(r, 1) = ux[static_cast<std::size_t>(r - 1)];
            (*axes_matrix)(r, 2) = uy[static_cast<std::size_t>(r - 1)];
            (*axes_matrix)(r, 3) = uz[static_cast<std::size_t>(r - 1)];
        }
    }
    for (int32_t i = 2; i <= n; ++i) {
        // Copied first, because the line for x overwrites a value that y and z still need.
        const Legacy_Vec3<float> p{w.coord(1, i), w.coord(2, i), w.coord(3, i)};
        w.coord(1, i) = Dot(ux, p);
        w.coord(2, i) = Dot(uy, p);
        w.coord(3, i) = Dot(uz, p);
    }
    if (output)
        *output = std::move(w);
    else
        molecule = std::move(w);
    return true;
}

}  // namespace molecule_detail

// The error state is cleared at the start of the run, so mol_error afterwards tells the outcome of
// this call alone.
void Fix_Reference(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                   std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom) {
    molecule_detail::Fix_Reference_Run(molecule, output, origin_atom, x_axis_atom, xy_plane_atom);
}

void Fix_Orient_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, std::optional<int32_t> origin_atom,
                          std::optional<int32_t> x_axis_atom, std::optional<int32_t> xy_plane_atom,
                          Legacy_Mol_Mat3* axes_matrix) {
    molecule_detail::Fix_Orient_Run(molecule, output, origin_atom, x_axis_atom, xy_plane_atom, axes_matrix);
}

}  // namespace vtlo_legacy
