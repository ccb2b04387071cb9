// The Z-matrix form of a molecule: the per-atom placement steps and the six
// conversions into and out of the form.
//
// Every conversion follows the frame of the other conversions: a given output
// is emptied first, the input's code and atom count are checked, the work is
// done on a copy and stored only when every step succeeded. A reference that
// is not an earlier atom, or a frame of references that has no direction
// (coincident atoms, three atoms on one line), fails with the atom's label
// instead of reading outside the molecule or dividing by zero.
#include <cmath>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/molecular_crystals/molecule_internal.h"
#include "legacy/molecular_crystals/molecule_zmatrix_detail.h"
#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"

namespace vtlo_legacy {

namespace {

using molecule_detail::Set_Error;
using Vec = Legacy_Mol_Vec3;

Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Scaled(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

Vec Column(const MOLECULE_TYPE& m, int32_t i) { return {m.coord(1, i), m.coord(2, i), m.coord(3, i)}; }
void Put_Column(MOLECULE_TYPE& m, int32_t i, const Vec& v) {
    for (int32_t r = 1; r <= 3; ++r) m.coord(r, i) = v[static_cast<std::size_t>(r - 1)];
}
void Put_Refs(MOLECULE_TYPE& m, int32_t i, int32_t n1, int32_t n2, int32_t n3) {
    m.conn_refs(1, i) = n1;
    m.conn_refs(2, i) = n2;
    m.conn_refs(3, i) = n3;
}

// A direction of length above 0 that is finite.
bool Has_Direction(float length) { return length > 0.0f && std::isfinite(length); }

// The frame of three references has a direction along P1-P2 and a normal:
// P1 != P2 and P3 off the line P1-P2 (the sine of the angle at P2 above 1e-6).
bool Frame_Defined(const Vec& p1, const Vec& p2, const Vec& p3) {
    const Vec a = Minus(p2, p1);
    const Vec b = Minus(p3, p2);
    const float la = Norm(a);
    const float lb = Norm(b);
    if (!Has_Direction(la) || !Has_Direction(lb)) return false;
    const float lc = Norm(Legacy_Cross_Product_R(a, b));
    return lc > 1.0e-6f * la * lb && std::isfinite(lc);
}

// The three references of atom i: numbers 1 to i - 1.
bool Earlier_References(const MOLECULE_TYPE& m, int32_t i) {
    for (int32_t r = 1; r <= 3; ++r) {
        const int32_t k = m.conn_refs(r, i);
        if (k < 1 || k >= i) return false;
    }
    return true;
}

void Set_Atom_Error(std::string_view text, const MOLECULE_TYPE& m, int32_t i) {
    std::string msg(text);
    msg += m.lab(i).View();
    Set_Error(msg);
}

// The bond angle at the vertex between the arms a and b, degrees; false when
// an arm has no length.
bool Angle_At(const Vec& a, const Vec& b, float& theta) {
    const float la = Norm(a);
    const float lb = Norm(b);
    if (!Has_Direction(la) || !Has_Direction(lb)) return false;
    theta = Legacy_Acosd_Sp(Dot(a, b) / la / lb);
    return true;
}

}  // namespace

bool Position_From_Zmatrix(const Vec& triple, Vec& position, const Vec& p1, const Vec& p2, const Vec& p3) {
    if (!Frame_Defined(p1, p2, p3)) return false;
    const float d = triple[0];
    const float c = Legacy_Cosd_Sp(triple[1]);
    const float s_theta = std::fabs(1.0f - c * c);
    const float t = Legacy_Cosd_Sp(triple[2]);
    const float sign = triple[2] < 0.0f ? -1.0f : 1.0f;
    const float xl = d * c;
    const float yl = d * std::sqrt(s_theta) * t;
    const float zl = d * std::sqrt(std::fabs((1.0f - c * c) - s_theta * t * t)) * sign;

    const Vec a = Minus(p2, p1);
    const Vec u = Scaled(a, 1.0f / Norm(a));
    const Vec nc = Legacy_Cross_Product_R(a, Minus(p3, p2));
    const Vec n = Scaled(nc, 1.0f / Norm(nc));
    const Vec w = Legacy_Cross_Product_R(n, u);
    for (std::size_t r = 0; r < 3; ++r) position[r] = p1[r] + xl * u[r] + yl * w[r] + zl * n[r];
    return true;
}

bool Zmatrix_From_Position(Vec& triple, const Vec& x, const Vec& p1, const Vec& p2, const Vec& p3) {
    if (!Frame_Defined(p1, p2, p3)) return false;
    const float d = Legacy_Distance_By_Coord(p1, x);
    if (!Has_Direction(d)) return false;
    const Vec a = Minus(x, p1);
    const Vec b = Minus(p2, p1);
    triple[0] = d;
    // The arc cosine of (a . b) / |a| / |b| taken with the sine as well, as
    // in the torsion: a 4-byte cosine alone gives no angle closer than 0.02
    // degrees to 0 or 180.
    triple[1] = Legacy_Atan2d_Sp(Norm(Legacy_Cross_Product_R(a, b)), Dot(a, b));
    triple[2] = molecule_detail::Fold_Zmatrix_Torsion(Legacy_Torsion_Angle(x, p1, p2, p3));
    return true;
}

namespace molecule_detail {

float Fold_Zmatrix_Torsion(float tau) { return std::fabs(tau + 180.0f) <= 0.001f ? 180.0f : tau; }

bool Zmatrix_to_Cartesian_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "Z", "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
                          "Error in Zmatrix_to_Cartesian: Not atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    const int32_t n = w.natoms;
    Put_Column(w, 1, {0.0f, 0.0f, 0.0f});
    Put_Refs(w, 1, 0, 0, 0);
    if (n >= 2) {
        Put_Refs(w, 2, 1, 0, 0);
        w.coord(2, 2) = 0.0f;
        w.coord(3, 2) = 0.0f;
    }
    if (n >= 3) {
        const float d2 = w.coord(1, 2);
        const float d3 = w.coord(1, 3);
        const float t3 = w.coord(2, 3);
        if (w.conn_refs(1, 3) == 1) {
            Put_Refs(w, 3, 1, 2, 0);
            Put_Column(w, 3, {d3 * Legacy_Cosd_Sp(t3), d3 * Legacy_Sind_Sp(t3), 0.0f});
        } else {
            Put_Refs(w, 3, 2, 1, 0);
            const float sup = 180.0f - t3;
            Put_Column(w, 3, {d2 + d3 * Legacy_Cosd_Sp(sup), d3 * Legacy_Sind_Sp(sup), 0.0f});
        }
    }
    for (int32_t i = 4; i <= n; ++i) {
        if (!Earlier_References(w, i)) {
            Set_Atom_Error("Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: ", w, i);
            return false;
        }
        Vec x{};
        if (!Position_From_Zmatrix(Column(w, i), x, Column(w, w.conn_refs(1, i)), Column(w, w.conn_refs(2, i)),
                                   Column(w, w.conn_refs(3, i)))) {
            Set_Atom_Error("Error in Zmatrix_to_Cartesian: degenerate reference atoms for atom: ", w, i);
            return false;
        }
        Put_Column(w, i, x);
    }
    w.coord_kind = "C";
    Store_Conversion(molecule, output, w);
    return true;
}

bool Cartesian_to_Zmatrix_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell,
                              std::optional<float> min_distance, std::optional<float> max_distance) {
    constexpr std::string_view degenerate = "Error in Cartesian_to_Zmatrix: degenerate reference atoms for atom: ";
    if (!Begin_Conversion(molecule, output, "C",
                          "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
                          "Error in Cartesian_to_Zmatrix: Not atoms are defined"))
        return false;
    if (molecule.natoms < 3) {
        Set_Error("Error in Cartesian_to_Zmatrix: You need at least three atoms");
        return false;
    }
    if (!molecule.conn_set) {
        if (!Connectivity_Run(molecule, min_distance, max_distance)) {
            Set_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong");
            return false;
        }
        molecule.conn_set = true;
    }
    // The positions are read from the input, the results written to the copy.
    const MOLECULE_TYPE& in = molecule;
    MOLECULE_TYPE w = molecule;
    const int32_t n = w.natoms;
    const Vec a1 = Column(in, 1);
    const Vec a2 = Column(in, 2);
    const Vec a3 = Column(in, 3);

    Put_Column(w, 1, {0.0f, 0.0f, 0.0f});
    Put_Refs(w, 1, 0, 0, 0);
    Put_Column(w, 2, {Legacy_Distance_By_Coord(a1, a2), 0.0f, 0.0f});
    Put_Refs(w, 2, 1, 0, 0);
    float theta = 0.0f;
    if (in.conn_refs(1, 3) == 1) {
        if (!Angle_At(Minus(a3, a1), Minus(a2, a1), theta)) {
            Set_Atom_Error(degenerate, in, 3);
            return false;
        }
        Put_Column(w, 3, {Legacy_Distance_By_Coord(a1, a3), theta, 0.0f});
        Put_Refs(w, 3, 1, 2, 0);
    } else {
        if (!Angle_At(Minus(a3, a2), Minus(a1, a2), theta)) {
            Set_Atom_Error(degenerate, in, 3);
            return false;
        }
        Put_Column(w, 3, {Legacy_Distance_By_Coord(a2, a3), theta, 0.0f});
        Put_Refs(w, 3, 2, 1, 0);
    }

    if (in.in_crystal) {
        Legacy_Mol_Mat3 e = in.euler_matrix;
        if (!in.euler_set) Legacy_Euler_Matrix(in.angle_kind.View(), in.angles[0], in.angles[1], in.angles[2], e);
        // The frame of the first three atoms: e1 along atom 2, e3 normal to
        // the plane of the three, e2 completing it on the side of atom 3.
        const Vec d21 = Minus(a2, a1);
        const float l21 = Norm(d21);
        const Vec e1 = Scaled(d21, 1.0f / l21);
        const Vec c3 = Legacy_Cross_Product_R(e1, Minus(a3, a1));
        const float l3 = Norm(c3);
        if (!Has_Direction(l3) || !(l3 > 1.0e-6f * Norm(Minus(a3, a1)))) {
            Set_Atom_Error(degenerate, in, 3);
            return false;
        }
        const Vec e3 = Scaled(c3, 1.0f / l3);
        const Vec e2 = Legacy_Cross_Product_R(e3, e1);
        const Vec axes[3] = {e1, e2, e3};
        Legacy_Mol_Mat3 q;
        for (int32_t r = 1; r <= 3; ++r)
            for (int32_t c = 1; c <= 3; ++c) {
                const Vec& col = axes[c - 1];
                q(r, c) = e(r, 1) * col[0] + e(r, 2) * col[1] + e(r, 3) * col[2];
            }
        // The polar angles of Q; the geometry module's own error state tells
        // whether Q was orthogonal and is put back as it was on success.
        const bool geom_error = Geom_Calc_Error;
        const vtlo::Fixed_String geom_message = Geom_Calc_Message;
        Reset_Geom_Calc_Error();
        float phi = 0.0f, the = 0.0f, chi = 0.0f;
        Get_PhiTheChi_Units(q, phi, the, chi, "D");
        if (Geom_Calc_Error) {
            Set_Error("Error in Cartesian_to_Zmatrix: the orientation matrix is not orthogonal");
            return false;
        }
        Geom_Calc_Error = geom_error;
        Geom_Calc_Message = geom_message;
        w.euler_matrix = q;
        w.euler_set = true;
        w.angles = {phi, the, chi};
        w.angle_kind = "P";
        if (cell) {
            // The new origin is atom 1: its fractional position as
            // Cartesian_to_Fractional gives it with the matrix before.
            Vec ea1{};
            for (int32_t r = 1; r <= 3; ++r)
                ea1[static_cast<std::size_t>(r - 1)] = e(r, 1) * a1[0] + e(r, 2) * a1[1] + e(r, 3) * a1[2];
            const Legacy_Mol_Mat3& o = cell->Orth_Cr_cel;
            for (int32_t r = 1; r <= 3; ++r) {
                const std::size_t k = static_cast<std::size_t>(r - 1);
                w.centre[k] = o(r, 1) * ea1[0] + o(r, 2) * ea1[1] + o(r, 3) * ea1[2] + in.centre[k];
            }
        } else if (Dot(a1, a1) > 1.0e-5f) {
            Set_Error("Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided ");
            return false;
        }
    }

    for (int32_t i = 4; i <= n; ++i) {
        if (!Earlier_References(in, i)) {
            Set_Atom_Error("Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: ", in, i);
            return false;
        }
        Vec triple{};
        if (!Zmatrix_From_Position(triple, Column(in, i), Column(in, in.conn_refs(1, i)),
                                   Column(in, in.conn_refs(2, i)), Column(in, in.conn_refs(3, i)))) {
            Set_Atom_Error(degenerate, in, i);
            return false;
        }
        Put_Column(w, i, triple);
    }
    w.coord_kind = "Z";
    Store_Conversion(molecule, output, w);
    return true;
}

bool Fractional_to_Zmatrix_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "F",
                          "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
                          "Error in Fractional_to_Zmatrix: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (!Fractional_to_Cartesian_Run(w, cell, nullptr)) {
        Set_Error("Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!");
        return false;
    }
    if (!Cartesian_to_Zmatrix_Run(w, nullptr, &cell, std::nullopt, std::nullopt)) {
        Set_Error("Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!");
        return false;
    }
    Store_Conversion(molecule, output, w);
    return true;
}

bool Spherical_to_ZMatrix_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell) {
    if (!Begin_Conversion(molecule, output, "S",
                          "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
                          "Error in Spherical_to_ZMatrix: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (!Spherical_to_Cartesian_Run(w, nullptr)) {
        Set_Error("Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
        return false;
    }
    if (!Cartesian_to_Zmatrix_Run(w, nullptr, cell, std::nullopt, std::nullopt)) {
        Set_Error("Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
        return false;
    }
    Store_Conversion(molecule, output, w);
    return true;
}

bool Zmatrix_to_Fractional_Run(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "Z",
                          "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                          "Error in Zmatrix_to_Fractional: No atoms found"))
        return false;
    // Each step keeps its own message; nothing is stored after a failure.
    MOLECULE_TYPE w = molecule;
    if (!Zmatrix_to_Cartesian_Run(w, nullptr)) return false;
    if (!Cartesian_to_Fractional_Run(w, cell, nullptr)) return false;
    Store_Conversion(molecule, output, w);
    return true;
}

bool Zmatrix_to_Spherical_Run(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    if (!Begin_Conversion(molecule, output, "Z",
                          "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
                          "Error in Zmatrix_to_Spherical: No atoms are defined"))
        return false;
    MOLECULE_TYPE w = molecule;
    if (!Zmatrix_to_Cartesian_Run(w, nullptr)) {
        Set_Error("Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!");
        return false;
    }
    if (!Cartesian_to_Spherical_Run(w, nullptr)) {
        Set_Error("Error in Zmatrix_to_Spherical: Intermediate procedure fail (II)!");
        return false;
    }
    Store_Conversion(molecule, output, w);
    return true;
}

}  // namespace molecule_detail

void Zmatrix_to_Cartesian(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    molecule_detail::Zmatrix_to_Cartesian_Run(molecule, output);
}

void Cartesian_to_Zmatrix(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell,
                          std::optional<float> min_distance, std::optional<float> max_distance) {
    molecule_detail::Cartesian_to_Zmatrix_Run(molecule, output, cell, min_distance, max_distance);
}

void Fractional_to_Zmatrix(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Fractional_to_Zmatrix_Run(molecule, cell, output);
}

void Spherical_to_ZMatrix(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output, const LEGACY_CELL_TYPE* cell) {
    molecule_detail::Spherical_to_ZMatrix_Run(molecule, output, cell);
}

void Zmatrix_to_Fractional(MOLECULE_TYPE& molecule, const LEGACY_CELL_TYPE& cell, MOLECULE_TYPE* output) {
    molecule_detail::Zmatrix_to_Fractional_Run(molecule, cell, output);
}

void Zmatrix_to_Spherical(MOLECULE_TYPE& molecule, MOLECULE_TYPE* output) {
    molecule_detail::Zmatrix_to_Spherical_Run(molecule, output);
}

}  // namespace vtlo_legacy
