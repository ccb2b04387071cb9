// The orientation matrix and the conversions between the Cartesian,
// fractional and spherical forms of a molecule.
//
// Every conversion empties a given output first, checks the input (code,
// atom count, then its own conditions), works on a full copy and stores the
// copy into the output or back into the input only at the end. The two
// composite conversions run the direct ones in place on their copy and judge
// each step by that step's own outcome, so an error flag left set by an
// earlier call does not make a successful conversion fail.
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;

// The matrix is indexed from 1 and the vector from 0, hence the i - 1 on the result.
Legacy_Mol_Vec3 Times(const Legacy_Mol_Mat3& m, const Legacy_Mol_Vec3& x) {
    Legacy_Mol_Vec3 r{};
    for (int i = 1; i <= 3; ++i) r[static_cast<std::size_t>(i - 1)] = m(i, 1) * x[0] + m(i, 2) * x[1] + m(i, 3) * x[2];
    return r;
}
// Multiplies by the transpose by swapping the indices. For a rotation matrix the transpose is the
// inverse, so this undoes Times without inverting anything.
Legacy_Mol_Vec3 Transpose_Times(const Legacy_Mol_Mat3& m, const Legacy_Mol_Vec3& x) {
    Legacy_Mol_Vec3 r{};
    for (int i = 1; i <= 3; ++i) r[static_cast<std::size_t>(i - 1)] = m(1, i) * x[0] + m(2, i) * x[1] + m(3, i) * x[2];
    return r;
}

Legacy_Mol_Vec3 Column(const MOLECULE_TYPE& m, int32_t i) { return {m.coord(1, i), m.coord(2, i), m.coord(3, i)}; }
void Put_Column(MOLECULE_TYPE& m, int32_t i, const Legacy_Mol_Vec3& v) {
    m.coord(1, i) = v[0];
    m.coord(2, i) = v[1];
    m.coord(3, i) = v[2];
}

// The working molecule's orientation matrix: the cached one while euler_set,
// else computed, cached and flagged.
const Legacy_Mol_Mat3& Euler_Of(MOLECULE_TYPE& w) {
    // While euler_set is true the angles are not looked at, so code that changes angles or
    // angle_kind must also clear the flag, or the old orientation stays in use.
    if (!w.euler_set) {
        Legacy_Euler_Matrix(w.angle_kind.View(), w.angles[0], w.angles[1], w.angles[2], w.euler_matrix);
        w.euler_set = true;
    }
    return w.euler_matrix;
}

}  // namespace

namespace molecule_detail {

// Steps common to every conversion before the work: the output emptied, the
// code and the atom count checked. False (with the message set) on failure.
bool Begin_Conversion(const MOLECULE_TYPE& molecule, MOLECULE_TYPE*& output, std::string_view code,
                      std::string_view wrong_code, std::string_view no_atoms) {
    // This must come before the reset below, which would otherwise empty the input itself. The
    // pointer is taken by reference, so the caller also sees null and Store_Conversion later
    // writes back in place.
    if (output == &molecule) output = nullptr;
    // Emptied before the checks, so a failed conversion leaves an empty output and not the result
    // of an earlier call.
    if (output) Legacy_Reset_Molecule(*output);
    // The comparison is exact: a lower-case code is rejected here, although the molecule listing
    // accepts it.
    if (!(molecule.coord_kind.View() == code)) {
        Set_Error(wrong_code);
        return false;
    }
    if (molecule.natoms < 1) {
        Set_Error(no_atoms);
        return false;
    }
    return true;
}

// The working copy is moved from and must not be read after this call. It goes to exactly one
// place, so with an output given the input keeps its old form.
void Store_Conversion(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, MOLECULE_TYPE& w) {
    if (output)
        *output = std::move(w);
    else
        molecule = std::move(w);
}

// Computes fractional = Orth_Cr_cel * (E * x) + centre for each atom: the orientation matrix E
// turns the molecule's own axes into those of the cell's Cartesian frame, the cell matrix changes
// to cell units, and the centre puts the molecule in place. This is the inverse of the in_crystal
// branch of Fractional_to_Cartesian_Run.
bool Cartesian_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "C",
                          "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                          "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"))
        return false;
    // Without crystal information there is no centre or orientation to place the atoms with, so
    // the conversion is refused.
    if (!molecule.in_crystal) {
        Set_Error("Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
        return false;
    }
    MOLECULE_TYPE w = molecule;
    // Asked of the copy, so a matrix computed here is cached in the stored result and not in an
    // input that has its own output.
    const Legacy_Mol_Mat3 e = Euler_Of(w);
    for (int32_t i = 1; i <= w.natoms; ++i) {
        Legacy_Mol_Vec3 f = Times(cell.Orth_Cr_cel, Times(e, Column(w, i)));
        // The centre is in fractional units, so it can only be added after the cell matrix has
        // been applied.
        for (std::size_t r = 0; r < 3; ++r) f[r] += w.centre[r];
        Put_Column(w, i, f);
    }
    w.coord_kind = "F";
    Store_Conversion(molecule, output, w);
    return true;
}

// A molecule in a crystal goes back to its own frame by undoing the centre, the cell matrix and
// the orientation in turn. One outside a crystal has no such frame, so one is built from its first
// three atoms. That second way has no return, since Cartesian_to_Fractional_Run rejects a molecule
// without in_crystal.
bool Fractional_to_Cartesian_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "F",
                          "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                          "Error in Fractional_to_Cartesian: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (molecule.in_crystal) {
        const Legacy_Mol_Mat3 e = Euler_Of(w);
        for (int32_t i = 1; i <= w.natoms; ++i) {
            Legacy_Mol_Vec3 f = Column(w, i);
            for (std::size_t r = 0; r < 3; ++r) f[r] -= w.centre[r];
            // The steps run in the reverse order of Cartesian_to_Fractional_Run, with the
            // transpose standing for the inverse of the rotation.
            Put_Column(w, i, Transpose_Times(e, Times(cell.Cr_Orth_cel, f)));
        }
    } else {
        for (int32_t i = 1; i <= w.natoms; ++i) Put_Column(w, i, Times(cell.Cr_Orth_cel, Column(w, i)));
        // Atom 1 becomes the origin, atom 2 lies on the x axis and atom 3 in the xy plane, so
        // fewer than three atoms, or three on one line, make the conversion fail. The message set
        // by that step stands, and the input is untouched because only the copy was changed.
        if (!molecule_detail::Fix_Orient_Run(w, nullptr, 1, 2, 3, nullptr)) return false;
    }
    w.coord_kind = "C";
    Store_Conversion(molecule, output, w);
    return true;
}

bool Cartesian_to_Spherical_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "C",
                          "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                          "Error in Cartesian_to_Spherical: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    for (int32_t i = 1; i <= w.natoms; ++i) {
        Legacy_Mol_Vec3 s{};
        // The angles must be in degrees, because Spherical_to_Cartesian_Run reads them back with
        // the degree functions.
        Legacy_Spherical_Coord(Column(w, i), s[0], s[1], s[2], "D");
        Put_Column(w, i, s);
    }
    w.coord_kind = "S";
    Store_Conversion(molecule, output, w);
    return true;
}

bool Spherical_to_Cartesian_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "S",
                          "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                          "Error in Spherical_to_Cartesian: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    for (int32_t i = 1; i <= w.natoms; ++i) {
        const Legacy_Mol_Vec3 s = Column(w, i);
        const float st = Legacy_Sind_Sp(s[1]);
        const float ct = Legacy_Cosd_Sp(s[1]);
        const float sp = Legacy_Sind_Sp(s[2]);
        const float cp = Legacy_Cosd_Sp(s[2]);
        // The first value is the distance, the second the angle from the z axis and the third the
        // angle in the xy plane. For example (2, 90, 90) gives about (0, 2, 0), and with a second
        // value of 0 the third has no effect.
        Put_Column(w, i, {st * cp * s[0], st * sp * s[0], ct * s[0]});
    }
    w.coord_kind = "C";
    Store_Conversion(molecule, output, w);
    return true;
}

// Goes through the Cartesian form on a private copy, so a failure in either step leaves the input
// as it was. Outside a crystal the first step needs three atoms that are not on one line.
bool Fractional_to_Spherical_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "F",
                          "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
                          "Error in Fractional_to_Spherical: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (!Fractional_to_Cartesian_Run(w, cell, nullptr)) {
        // Replaces the message of the inner step, so the caller reads the name of the conversion
        // it asked for.
        Set_Error("Error in Fractional_to_Spherical: Intermediate procedure fail (I)!");
        return false;
    }
    if (!Cartesian_to_Spherical_Run(w, nullptr)) {
        Set_Error("Error in Fractional_to_Spherical: Intermediate procedure fail (II)!");
        return false;
    }
    Store_Conversion(molecule, output, w);
    return true;
}

// The second step also requires in_crystal. A spherical molecule without it passes the first step
// and fails in the second, and the half-converted copy is dropped.
bool Spherical_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "S",
                          "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
                          "Error in Spherical_to_Fractional: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (!Spherical_to_Cartesian_Run(w, nullptr)) {
        Set_Error("Error in Spherical_to_Fractional: Intermediate procedure fail (I)!");
        return false;
    }
    if (!Cartesian_to_Fractional_Run(w, cell, nullptr)) {
        Set_Error("Error in Spherical_to_Fractional: Intermediate procedure fail (II)!");
        return false;
    }
    Store_Conversion(molecule, output, w);
    return true;
}

}  // namespace molecule_detail

// Builds the product Rz(p1) * Ry(a2) * Rz(p3) from angles in degrees. Only the first character of
// kind counts, and an empty kind is treated like any other that does not begin with 'E'.
void Legacy_Euler_Matrix(std::string_view kind, const float& a1, const float& a2, const float& a3,
                         Legacy_Mol_Mat3& matrix) {
    float p1 = a1;
    float p3 = a3;
    if (!kind.empty() && kind[0] == 'E') {
        // Shifting the outer angles by +90 and -90 moves the middle turn from the y axis to the x
        // axis. With angles (0, 30, 0), kind 'E' gives a second row of about (0, 0.866, 0.5),
        // while the other branch gives a first row of about (0.866, 0, 0.5). Zero angles give the
        // unit matrix in both.
        p1 += 90.0f;
        p3 -= 90.0f;
    }
    const float c1 = Legacy_Cosd_Sp(p1), s1 = Legacy_Sind_Sp(p1);
    const float c2 = Legacy_Cosd_Sp(a2), s2 = Legacy_Sind_Sp(a2);
    const float c3 = Legacy_Cosd_Sp(p3), s3 = Legacy_Sind_Sp(p3);
    matrix(1, 1) = c1 * c2 * c3 - s1 * s3;
    matrix(1, 2) = -c1 * c2 * s3 - s1 * c3;
    matrix(1, 3) = c1 * s2;
    matrix(2, 1) = s1 * c2 * c3 + c1 * s3;
    matrix(2, 2) = c1 * c3 - s1 * c2 * s3;
    matrix(2, 3) = s1 * s2;
    matrix(3, 1) = -c3 * s2;
    matrix(3, 2) = s3 * s2;
    matrix(3, 3) = c2;
}

// The outcome is dropped, so callers learn of a failure from mol_error. A success does not clear
// that flag, so clear it before the call if it is to be tested afterwards.
void Cartesian_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Cartesian_to_Fractional_Run(molecule, cell, output);
}

// Outside a crystal the reference-frame step clears the error state on its way; inside one an
// earlier error stays set.
void Fractional_to_Cartesian(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Fractional_to_Cartesian_Run(molecule, cell, output);
}

void Cartesian_to_Spherical(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    molecule_detail::Cartesian_to_Spherical_Run(molecule, output);
}

void Spherical_to_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    molecule_detail::Spherical_to_Cartesian_Run(molecule, output);
}

void Fractional_to_Spherical(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Fractional_to_Spherical_Run(molecule, cell, output);
}

void Spherical_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Spherical_to_Fractional_Run(molecule, cell, output);
}

}  // namespace vtlo_legacy
