// Angle folding, the Chi matrix, frames of two vectors, the azimuth's
// reference vectors, polar angles, the Busing-Levy B matrix and the Bragg
// angle of a reflection.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

namespace {

// Provides single-precision building blocks for the setting calculations: angle folding, turns by
// chi and phi, orthonormal frames, reference vectors, the B matrix, and spacing with Bragg angle.
// Angles are in degrees and a status of 0 means success. Tests of lengths are written as a negated
// "greater than", so that a NaN takes the failure path too.
float Dot(const Sxtal_Vec3& a, const Sxtal_Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Scale(Sxtal_Vec3& a, float s) {
    for (float& x : a) x /= s;
}

}  // namespace

float Fold_Angle_Degrees(float angle) {
    // Subtracting 360 from infinity leaves infinity, so without this test the loops would not end.
    if (!std::isfinite(angle)) return angle;
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    return angle;
}

// Folds in one step, without a loop: 190 gives 190 - 360 * trunc(370 / 360) = -170. Exactly 180
// becomes -180 and -180 becomes 180, where Fold_Angle_Degrees leaves both alone.
float Fold_Angle_By_Truncation(float x) {
    const float s = x < 0.0f ? -1.0f : 1.0f;
    return x - 360.0f * std::trunc((x + 180.0f * s) / 360.0f);
}

// Phi turns about z first, then chi about y; the order matters. The result is formed from u alone,
// so z3 may be the same object as z1.
void Z3_From_Z1_Chi_Phi(const Sxtal_Vec3& z1, float chi, float phi, Sxtal_Vec3& z3) {
    const float cp = Legacy_Cosd_Sp(phi), sp = Legacy_Sind_Sp(phi);
    const float cc = Legacy_Cosd_Sp(chi), sc = Legacy_Sind_Sp(chi);
    const Sxtal_Vec3 u{cp * z1[0] + sp * z1[1], -sp * z1[0] + cp * z1[1], z1[2]};
    z3 = {cc * u[0] + sc * u[2], u[1], -sc * u[0] + cc * u[2]};
}

// The same turn about y as the chi step of Z3_From_Z1_Chi_Phi, so the signs of the two must stay
// alike.
void Chi_Rotation_Matrix(float angle, Sxtal_Mat3& m) {
    const float c = Legacy_Cosd_Sp(angle), s = Legacy_Sind_Sp(angle);
    m = Sxtal_Mat3::Rows({{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}});
}

// Column 1 of t lies along a, column 3 along a x b, and column 2 along the part of b square to a.
// Both a and b are overwritten by unit vectors: (2,0,0) and (1,3,0) become (1,0,0) and (0,1,0),
// with (0,0,1) as third. On failure t is not touched.
void Orthonormal_Frame_Of_Vectors(Sxtal_Vec3& a, Sxtal_Vec3& b, Sxtal_Mat3& t, int32_t& status) {
    // A length that is not positive, or not a number, counts as none.
    float s = Dot(a, a);
    if (!(s > 0.0f)) {
        // No return is needed: a zero a makes both cross products zero, so the last test sets -1
        // again.
        status = -1;
    } else {
        Scale(a, std::sqrt(s));
        status = 0;
    }
    Sxtal_Vec3 c = Legacy_Cross_Product_R(a, b);
    s = Dot(c, c);
    if (!(s > 0.0f)) {
        status = -1;
    } else {
        Scale(c, std::sqrt(s));
        status = 0;
    }
    b = Legacy_Cross_Product_R(c, a);
    s = Dot(b, b);
    if (!(s > 0.0f)) {
        status = -1;
        return;
    }
    Scale(b, std::sqrt(s));
    status = 0;
    for (int i = 1; i <= 3; ++i) {
        t(i, 1) = a[static_cast<std::size_t>(i - 1)];
        t(i, 2) = b[static_cast<std::size_t>(i - 1)];
        t(i, 3) = c[static_cast<std::size_t>(i - 1)];
    }
}

void Psi_Reference_Vectors(const Sxtal_Vec3& h, const Sxtal_Mat3& m, Sxtal_Vec3& r1, Sxtal_Vec3& r2,
                           int32_t& status) {
    if (std::fabs(h[0]) + std::fabs(h[1]) + std::fabs(h[2]) < 1e-4f) {
        status = -1;
        return;
    }
    status = 0;
    const Sxtal_Vec3 w = Legacy_Cross_Product_R(h, Sxtal_Vec3{0.0f, 0.0f, 1.0f});
    // The reference must not be parallel to the reflection. The cross product vanishes only for
    // indices along l, so (0,0,2) takes column 2 and (1,0,0) takes column 3.
    const int col = std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2]) > 1e-4f ? 3 : 2;
    for (int i = 1; i <= 3; ++i) r1[static_cast<std::size_t>(i - 1)] = m(i, col);
    r2 = {0.0f, 0.0f, 1.0f};
}

// Gives the chi and phi that lay v along x in Z3_From_Z1_Chi_Phi: (0,1,1) gives phi 90, chi 45.
// For v along z any phi would do, and 0 is chosen.
void Chi_Phi_From_Vector(const Sxtal_Vec3& v, float& chi, float& phi) {
    if (v[0] != 0.0f || v[1] != 0.0f) {
        phi = Legacy_Atan2d_Sp(v[1], v[0]);
        chi = Legacy_Atan2d_Sp(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
    } else {
        phi = 0.0f;
        chi = v[2] < 0.0f ? -90.0f : 90.0f;
    }
}

// The columns are a*, b* and c*, with a* along x and b* in the x-y plane. The matrix needs
// reciprocal lengths and angles as well as the direct alpha and c, so both halves of the cell must
// agree.
void Busing_Levy_B_Matrix(const LEGACY_CELL_TYPE& cell, Sxtal_Mat3& b) {
    const auto& rc = cell.rcell;
    const auto& ra = cell.rang;
    b = Sxtal_Mat3::Rows({{{rc[0], rc[1] * Legacy_Cosd_Sp(ra[2]), rc[2] * Legacy_Cosd_Sp(ra[1])},
                           {0.0f, rc[1] * Legacy_Sind_Sp(ra[2]), -rc[2] * Legacy_Sind_Sp(ra[1]) * Legacy_Cosd_Sp(cell.ang[0])},
                           {0.0f, 0.0f, 1.0f / cell.cell[2]}}});
}

void Dspacing_Theta_From_Z(float wave, const Sxtal_Vec3& z, float& d, float& theta, int32_t& status) {
    const float r = std::sqrt(Dot(z, z));
    if (!(r > 1e-4f)) {
        status = 1;
        d = 0.0f;
        theta = 0.0f;
        return;
    }
    d = 1.0f / r;
    // Bragg's law with r = 1 / d: wave 0.5 and r 2 give 0.5, so theta is 30. Wave 1.2 gives 1.2,
    // which no angle satisfies; status 2 then still leaves a valid d.
    const float s = 0.5f * wave * r;
    if (std::fabs(s) <= 1.0f) {
        status = 0;
        theta = Legacy_Asind_Sp(s);
    } else {
        status = 2;
        theta = 0.0f;
    }
}

void Dspacing_Theta_From_Cell(float wave, const Sxtal_Vec3& h, const Sxtal_Cell6& cell, float& d, float& theta,
                              int32_t& status) {
    const float ca = Legacy_Cosd_Sp(cell[3]), cb = Legacy_Cosd_Sp(cell[4]), cg = Legacy_Cosd_Sp(cell[5]);
    // The squared volume of a cell with unit edges and these angles; 0 means the axes lie in one
    // plane.
    const float v2 = (2.0f * ca * cg - cb) * cb + (1.0f - ca * ca - cg * cg);
    if (v2 == 0.0f || !std::isfinite(v2)) {
        status = -1;
        d = 0.0f;
        theta = 0.0f;
        return;
    }
    const float x = h[0] / cell[0], y = h[1] / cell[1], z = h[2] / cell[2];
    // This is 1 / d^2; with right angles it reduces to x^2 + y^2 + z^2, so (1,0,0) in a cube of
    // edge 10 gives 0.01 and d = 10.
    const float q = ((1.0f - ca * ca) * x * x + (1.0f - cb * cb) * y * y + (1.0f - cg * cg) * z * z +
                     2.0f * x * y * (ca * cb - cg) + 2.0f * x * z * (ca * cg - cb) + 2.0f * y * z * (cb * cg - ca)) /
                    v2;
    if (!(q > 0.0f)) {
        status = 1;
        d = std::isfinite(q) ? q : 0.0f;
        theta = 0.0f;
        return;
    }
    d = 1.0f / std::sqrt(q);
    const float s = wave / (2.0f * d);
    if (std::fabs(s) <= 1.0f) {
        status = 0;
        theta = Legacy_Asind_Sp(s);
    } else {
        status = 2;
        theta = 0.0f;
    }
}

}  // namespace vtlo_legacy
