// The azimuth of a reflection about its scattering vector: settings of a
// given azimuth, the azimuth of a setting, and the setting that lays a
// lattice direction horizontal across the diffracted beam.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

namespace {

// Relates the azimuth psi of a reflection to its setting angles by comparing two orthonormal
// frames, T1 on the crystal side and T2 on the instrument side. Angles_From_Psi turns T1 about its
// first axis by psi and reads the angles off T1 T2^T, while Psi_From_Angles carries T1 through a
// setting and measures the turn left against T2. Angles_With_Horizontal_Direction places a lattice
// direction first, measures its psi, corrects it so that the reflection diffracts, and converts
// back to angles.
Sxtal_Vec3 Omega_Times(float omega, const Sxtal_Vec3& v) {
    const float c = Legacy_Cosd_Sp(omega), s = Legacy_Sind_Sp(omega);
    return {c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}

// z4 of the setting and the frames T1 of (z1, r1), T2 of (z4, vertical);
// false when the reference vectors or either frame fail.
bool Azimuth_Frames(const Sxtal_Vec3& h, const Sxtal_Vec3& z1, const Sxtal_Mat3& ub, float omega, float chi,
                    float phi, Sxtal_Vec3& z4, Sxtal_Mat3& t1, Sxtal_Mat3& t2) {
    Sxtal_Vec3 z3{};
    Z3_From_Z1_Chi_Phi(z1, chi, phi, z3);
    z4 = Omega_Times(omega, z3);
    Sxtal_Vec3 r1{}, r2{};
    int32_t status = 0;
    Psi_Reference_Vectors(h, ub, r1, r2, status);
    if (status != 0) return false;
    // The frame routine normalizes its arguments in place, so copies keep z1 and the returned z4
    // as they are.
    Sxtal_Vec3 a = z1;
    Orthonormal_Frame_Of_Vectors(a, r1, t1, status);
    if (status != 0) return false;
    a = z4;
    Orthonormal_Frame_Of_Vectors(a, r2, t2, status);
    return status == 0;
}

// a b^T.
Sxtal_Mat3 Times_Transposed(const Sxtal_Mat3& a, const Sxtal_Mat3& b) {
    Sxtal_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = a(i, 1) * b(j, 1) + a(i, 2) * b(j, 2) + a(i, 3) * b(j, 3);
    return m;
}

}  // namespace

void Angles_From_Psi(const Sxtal_Vec3& h, const Sxtal_Vec3& z1, float psi, const Sxtal_Mat3& ub, float& omega,
                     float& chi, float& phi, int32_t& status) {
    Sxtal_Vec3 z4{};
    Sxtal_Mat3 t1, t2;
    // omega, chi and phi are read here before they are replaced: on entry they must hold a setting
    // that brings z1 to the wanted z4. On failure they stay unchanged.
    if (!Azimuth_Frames(h, z1, ub, omega, chi, phi, z4, t1, t2)) {
        status = -1;
        return;
    }
    status = 0;
    const float c = Legacy_Cosd_Sp(psi), s = Legacy_Sind_Sp(psi);
    for (int i = 1; i <= 3; ++i) {
        // Both old columns are saved first, because each new column needs the two of them.
        const float c2 = t1(i, 2), c3 = t1(i, 3);
        t1(i, 2) = c * c2 - s * c3;
        t1(i, 3) = s * c2 + c * c3;
    }
    // The product is the transpose of the full omega, chi, phi rotation, so its third row and
    // third column hold chi together with omega and with phi.
    const Sxtal_Mat3 m = Times_Transposed(t1, t2);
    if (std::fabs(m(3, 3)) < 1.0f) {
        omega = Legacy_Atan2d_Sp(-m(3, 2), m(3, 1));
        // The root is not negative, so chi comes out between 0 and 180, and the signs used for
        // omega and phi rely on that.
        chi = Legacy_Atan2d_Sp(std::sqrt(m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2)), m(3, 3));
        phi = Legacy_Atan2d_Sp(-m(2, 3), -m(1, 3));
        return;
    }
    // With chi at 0 or 180 the omega and phi axes are parallel and only their sum or difference is
    // fixed. Omega is therefore taken from z4 and phi gets the rest: at chi 180, a total of 30
    // with omega 50 gives phi = -(30 - 50) = 20.
    omega = Legacy_Atan2d_Sp(-z4[1], z4[0]) + 90.0f;
    chi = m(3, 3) > 0.0f ? 0.0f : 180.0f;
    const float sg = m(3, 3) < 0.0f ? -1.0f : 1.0f;
    phi = Fold_Angle_By_Truncation(sg * (Legacy_Atan2d_Sp(m(2, 1), m(2, 2)) - omega));
}

void Psi_From_Angles(const Sxtal_Vec3& h, const Sxtal_Vec3& z1, float omega, float chi, float phi,
                     const Sxtal_Mat3& ub, float& psi, int32_t& status) {
    Sxtal_Vec3 z4{};
    Sxtal_Mat3 t1, t2;
    if (!Azimuth_Frames(h, z1, ub, omega, chi, phi, z4, t1, t2)) {
        status = -1;
        return;
    }
    status = 0;
    // Q = R T1, column by column; S = Q^T T2, of which (2,2) and (3,2) count.
    Sxtal_Mat3 q;
    for (int j = 1; j <= 3; ++j) {
        Sxtal_Vec3 col{t1(1, j), t1(2, j), t1(3, j)}, z3{};
        Z3_From_Z1_Chi_Phi(col, chi, phi, z3);
        const Sxtal_Vec3 r = Omega_Times(omega, z3);
        for (int i = 1; i <= 3; ++i) q(i, j) = r[static_cast<std::size_t>(i - 1)];
    }
    auto s = [&](int i, int j) { return q(1, i) * t2(1, j) + q(2, i) * t2(2, j) + q(3, i) * t2(3, j); };
    // Column 2 of T2 is cos psi times column 2 of Q minus sin psi times column 3, the same turn as
    // in Angles_From_Psi. S(2,2) is thus cos psi and S(3,2) is -sin psi, hence the minus sign.
    psi = Legacy_Atan2d_Sp(-s(3, 2), s(2, 2));
}

void Angles_With_Horizontal_Direction(float wave, const Sxtal_Vec3& z1, const Sxtal_Mat3& ub, Sxtal_Vec3& uvw,
                                      float& psi, float& chi, float& phi, float& gamma, float& omega, float& nu,
                                      int32_t& status) {
    auto fail = [&](int32_t code) {
        status = code;
        psi = chi = phi = gamma = omega = nu = 0.0f;
    };
    Sxtal_Mat3 ubt;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ubt(i, j) = ub(j, i);
    // The inverse of the transposed UB takes direct-lattice indices to the crystal frame, so n
    // before scaling has the scalar product uvw.h with the vector UB h.
    const Sxtal_Mat3 inv = Legacy_Matinv3_R(ubt);
    Sxtal_Vec3 n{};
    for (int i = 1; i <= 3; ++i)
        n[static_cast<std::size_t>(i - 1)] = inv(i, 1) * uvw[0] + inv(i, 2) * uvw[1] + inv(i, 3) * uvw[2];
    const float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(nn > 0.0f)) return fail(-1);
    const float len = std::sqrt(nn);
    for (float& x : n) x /= len;
    float v = n[0] * z1[0] + n[1] * z1[1] + n[2] * z1[2];
    // Reversing the direction keeps g from being negative. The caller's uvw is reversed too, so
    // that it still describes n, even if a later test fails.
    if (v < 0.0f) {
        for (float& x : n) x = -x;
        for (float& x : uvw) x = -x;
        v = -v;
    }
    const float r = std::sqrt(z1[0] * z1[0] + z1[1] * z1[1] + z1[2] * z1[2]);
    if (!(r > 1e-4f)) return fail(1);
    const float s = 0.5f * wave * r;
    if (!(std::fabs(s) <= 1.0f)) return fail(2);
    status = 0;
    const float theta = Legacy_Asind_Sp(s);
    // For n to lie horizontal and square to the diffracted beam, sin gamma must equal wave times
    // the component of z1 along n.
    const float vw = v * wave;
    if (vw > 1.0f) return fail(-1);
    float g = Legacy_Asind_Sp(vw);
    // Beyond theta 45 the cosine of 2 theta is negative, and the supplement gives cos g the same
    // sign, so that the quotient for nu is not negative.
    if (std::fabs(theta) > 45.0f) g = 180.0f - g;
    float n_angle = 0.0f;
    // At vw = 1 g is 90 and its cosine vanishes, so the division is skipped and nu stays 0.
    // Otherwise wave 1, r 1 and v 0.5 give theta 30, g 30, q = 0.5 / 0.866 = 0.577 and nu 54.7.
    if (vw < 1.0f) {
        const float q = Legacy_Cosd_Sp(2.0f * theta) / Legacy_Cosd_Sp(g);
        if (!(std::fabs(q) <= 1.0f)) return fail(-2);
        n_angle = Legacy_Acosd_Sp(q);
    }
    float c = 0.0f, p = 0.0f;
    Chi_Phi_From_Vector(n, c, p);
    // Chi and phi bring n onto x; omega equal to gamma then makes it square to the diffracted
    // beam.
    float o = g;
    float psi0 = 0.0f;
    int32_t st = 0;
    Psi_From_Angles(uvw, n, o, c, p, ub, psi0, st);
    if (st != 0) return fail(st);
    Sxtal_Vec3 z3{};
    Z3_From_Z1_Chi_Phi(z1, c, p, z3);
    const float a1 = Legacy_Atan2d_Sp(z3[2], z3[1]);
    const float cn = Legacy_Cosd_Sp(n_angle);
    const Sxtal_Vec3 gv{Legacy_Sind_Sp(g) * cn / wave, (Legacy_Cosd_Sp(g) * cn - 1.0f) / wave,
                        Legacy_Sind_Sp(n_angle) / wave};
    const float cg = Legacy_Cosd_Sp(g), sgm = Legacy_Sind_Sp(g);
    // The wanted scattering vector is turned back through omega, so a1 and a2 are both angles
    // about x, where n lies, and their difference is the turn still missing.
    const Sxtal_Vec3 k{cg * gv[0] - sgm * gv[1], sgm * gv[0] + cg * gv[1], gv[2]};
    const float a2 = Legacy_Atan2d_Sp(k[2], k[1]);
    const float ps = Fold_Angle_By_Truncation(psi0 - a1 + a2);
    Angles_From_Psi(uvw, n, ps, ub, o, c, p, st);
    if (st != 0) return fail(st);
    psi = ps;
    chi = c;
    phi = p;
    gamma = g;
    omega = o;
    nu = n_angle;
}

}  // namespace vtlo_legacy
