// Distances, bond angles and torsion angles with their standard
// uncertainties, by first-order propagation with analytic derivatives.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

namespace {

constexpr std::string_view Zero_Distance = "Some of the distances between atoms are zero! ";
constexpr std::string_view Torsion_Problem = "Problem in Torsion and Sigma routine!. Please check!";

float Dot(const Geom_Vec3& a, const Geom_Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Geom_Vec3 Apply(const Geom_Mat3& c, const Geom_Vec3& x) {
    return {c(1, 1) * x[0] + c(1, 2) * x[1] + c(1, 3) * x[2], c(2, 1) * x[0] + c(2, 2) * x[1] + c(2, 3) * x[2],
            c(3, 1) * x[0] + c(3, 2) * x[1] + c(3, 3) * x[2]};
}

float Sq(float x) { return x * x; }

}  // namespace

// Propagates the errors of both positions and of the six cell parameters as independent
// contributions. The derivatives of the distance share the factor 1/dis, which is left out of the
// sums and applied once at the end.
void Distance_With_Sigma(const LEGACY_CELL_TYPE& cell, const Legacy_Orth_Derivs& deriv, const Geom_Vec3& x0,
                         const Geom_Vec3& x1, const Geom_Vec3& s0, const Geom_Vec3& s1, float& dis, float& sig) {
    const auto& c = cell.Cr_Orth_cel;
    const Geom_Vec3 d{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
    const Geom_Vec3 v = Apply(c, d);
    dis = std::sqrt(Dot(v, v));
    // Also catches a distance that is not a number, and keeps the division at the end from meeting
    // zero.
    if (!(dis > 0.0f)) {
        sig = 0.0f;  // coincident points: no direction to propagate along
        return;
    }
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        // The transposed matrix times v gives the gradient per fractional coordinate. For an
        // orthogonal edge of 10 and a difference of 0.1 along it, v is 1 and g is 10, so an
        // uncertainty of 0.0002 contributes 0.002.
        const float g = c(1, i) * v[0] + c(2, i) * v[1] + c(3, i) * v[2];
        s += Sq(g * s1[static_cast<std::size_t>(i - 1)]);
    }
    for (int i = 1; i <= 3; ++i) {
        // The gradient for the first point has the opposite sign, which squaring removes, so the
        // same g serves.
        const float g = c(1, i) * v[0] + c(2, i) * v[1] + c(3, i) * v[2];
        s += Sq(g * s0[static_cast<std::size_t>(i - 1)]);
    }
    for (std::size_t k = 0; k < 6; ++k) {
        const float t = Dot(v, Apply(deriv[k], d));
        // The first three parameters are edges and the last three angles. The angle errors are
        // stored in degrees and converted, because the derivatives are per radian.
        const float su = k < 3 ? cell.scell[k]
                               : static_cast<float>(static_cast<double>(cell.sang[k - 3]) * 0.017453292519943295);
        s += Sq(t * su);
    }
    sig = std::sqrt(s) / dis;
}

// The vertex is x1. Any error left from an earlier call is cleared first, and on failure both
// results stay zero.
void Angle_With_Sigma(const LEGACY_CELL_TYPE& cell, const Legacy_Orth_Derivs& deriv, const Geom_Vec3& x0,
                      const Geom_Vec3& x1, const Geom_Vec3& x2, const Geom_Vec3& s0, const Geom_Vec3& s1,
                      const Geom_Vec3& s2, float& ang, float& sig) {
    Reset_Geom_Calc_Error();
    ang = 0.0f;
    sig = 0.0f;
    float d01, s01, d21, s21, d02, s02;
    Distance_With_Sigma(cell, deriv, x0, x1, s0, s1, d01, s01);
    Distance_With_Sigma(cell, deriv, x2, x1, s2, s1, d21, s21);
    Distance_With_Sigma(cell, deriv, x0, x2, s0, s2, d02, s02);
    if (d01 <= 1.0e-4f || d21 <= 1.0e-4f || d02 <= 1.0e-4f) {
        Geom_Calc_Set_Error(Zero_Distance);
        return;
    }
    // The cosine rule with d02 opposite the vertex: sides 1 and 2 with d02 = 1.7321 give (0.5 + 2
    // - 1.5) / 2 = 0.5, hence 60 degrees.
    const float cosine = (d01 / d21 + d21 / d01 - d02 * d02 / d01 / d21) * 0.5f;
    ang = Legacy_Acosd_Sp(cosine);
    const float root = std::sqrt(Sq(s02 * d02 / d01 / d21) + Sq(s01 / d01) + Sq(s21 / d21));
    sig = static_cast<float>(static_cast<double>(root) * 57.29577951308232);
}

// Uses the position errors alone; the cell errors do not enter. Every failure sets the error and
// returns zero for both results.
void Torsion_With_Sigma(const LEGACY_CELL_TYPE& cell, const Geom_Vec3& x1, const Geom_Vec3& x2, const Geom_Vec3& x3,
                        const Geom_Vec3& x4, const Geom_Vec3& s1, const Geom_Vec3& s2, const Geom_Vec3& s3,
                        const Geom_Vec3& s4, float& tau, float& sig) {
    Reset_Geom_Calc_Error();
    const auto fail = [&](std::string_view text) {
        Geom_Calc_Set_Error(text);
        tau = 0.0f;
        sig = 0.0f;
    };
    const auto& c = cell.Cr_Orth_cel;
    Geom_Mat3 ac;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ac(i, j) = std::fabs(c(i, j));
    const Geom_Vec3 X1 = Apply(c, x1), X2 = Apply(c, x2), X3 = Apply(c, x3), X4 = Apply(c, x4);
    const Geom_Vec3 S[4] = {Apply(ac, s1), Apply(ac, s2), Apply(ac, s3), Apply(ac, s4)};

    const auto bond = [](const Geom_Vec3& to, const Geom_Vec3& from) {
        return Geom_Vec3{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    };
    const Geom_Vec3 b1 = bond(X2, X1);
    const float r1 = std::sqrt(Dot(b1, b1));
    if (!(r1 > 1.0e-4f)) return fail(Zero_Distance);
    // Runs from atom 3 to atom 2, against the chain. The two dot products below are then directly
    // the cosines of the bond angles at atoms 2 and 3.
    const Geom_Vec3 b2 = bond(X2, X3);
    const float r2 = std::sqrt(Dot(b2, b2));
    if (!(r2 > 1.0e-4f)) return fail(Zero_Distance);
    const Geom_Vec3 b3 = bond(X4, X3);
    const float r3 = std::sqrt(Dot(b3, b3));
    if (!(r3 > 1.0e-4f)) return fail(Zero_Distance);

    const Geom_Vec3 u1{b1[0] / r1, b1[1] / r1, b1[2] / r1};
    const Geom_Vec3 u2{b2[0] / r2, b2[1] / r2, b2[2] / r2};
    const Geom_Vec3 u3{b3[0] / r3, b3[1] / r3, b3[2] / r3};
    const float cos2 = Dot(u1, u2);
    const float cos3 = Dot(u2, u3);
    // Rejects a bond angle within about 0.8 degrees of 0 or 180, where the torsion is undefined
    // and the sines used as divisors vanish.
    if (!(std::fabs(cos2) <= 0.9999f) || !(std::fabs(cos3) <= 0.9999f)) return fail(Torsion_Problem);
    const float sin2 = std::sqrt(1.0f - cos2 * cos2);
    const float sin3 = std::sqrt(1.0f - cos3 * cos3);

    const Geom_Vec3 n = Legacy_Cross_Product_R(u2, u1);
    // Dividing by both sines yields the true sine and cosine. atan2 would need just their ratio,
    // but ct is used again in the variance.
    const float st = Dot(u3, n) / (sin2 * sin3);
    const float ct = Dot(Legacy_Cross_Product_R(u3, u2), n) / (sin2 * sin3);
    const float angle = static_cast<float>(static_cast<double>(std::atan2(st, ct)) * 57.29577951308232);

    float iso[4];
    // Reduces each atom's error to the root mean square of its three components.
    for (int k = 0; k < 4; ++k) iso[k] = std::sqrt((Sq(S[k][0]) + Sq(S[k][1]) + Sq(S[k][2])) * 0.33333334f);
    const float a = (r2 - r1 * cos2) / (r1 * sin2);
    const float b = (r2 - r3 * cos3) / (r3 * sin3);
    // The end atoms contribute their error over their distance from the central bond: 0.003 at r1
    // = 1.5 and sin2 = 0.866 gives 0.00231 radians, or 0.13 degrees. The middle atoms shift both
    // planes, hence the mixed terms with ct.
    const float v = Sq(iso[0] / (sin2 * r1)) + Sq(iso[1] / r2) * ((cos3 / sin3) * (cos3 / sin3 - 2.0f * a * ct) + a * a) +
                    Sq(iso[2] / r2) * ((cos2 / sin2) * (cos2 / sin2 - 2.0f * b * ct) + b * b) +
                    Sq(iso[3] / (sin3 * r3));
    // Stops a negative or undefined variance before the square root.
    if (!(v >= 0.0f)) return fail(Torsion_Problem);
    tau = angle;
    sig = static_cast<float>(static_cast<double>(std::sqrt(v)) * 57.29577951308232);
}

}  // namespace vtlo_legacy
