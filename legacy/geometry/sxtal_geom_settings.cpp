// Setting angles of a reflection: bisecting, four-circle in four modes,
// fixed detector elevation and normal beam.
#include <algorithm>
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

namespace {

float Norm(const Sxtal_Vec3& z) { return std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]); }

// phi and chi of the bisecting position of z; c is chi before any offset.
void Polar(const Sxtal_Vec3& z, float& phi, float& c) {
    // Along the z axis phi is undetermined, so it is fixed at 0 and chi becomes +90 or -90 by the
    // sign of z[2]. A null vector also lands there and gets +90, which the callers overwrite with
    // 0 once Sphere_Status reports 1.
    if (z[0] != 0.0f || z[1] != 0.0f) {
        phi = Legacy_Atan2d_Sp(z[1], z[0]);
        c = Legacy_Atan2d_Sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]));
    } else {
        phi = 0.0f;
        c = z[2] < 0.0f ? -90.0f : 90.0f;
    }
}

// 0 inside the resolution sphere (s = wave |z| / 2), 1 for a null vector, 2
// outside; a vector that is not finite counts as null.
int32_t Sphere_Status(float wave, const Sxtal_Vec3& z, float& s) {
    const float r = Norm(z);
    s = 0.0f;
    // The comparison is negated so that a NaN length fails it and gives status 1 as well.
    if (!(r > 1e-4f) || !std::isfinite(r)) return 1;
    // s is sin(theta) by Bragg's law, so a magnitude above 1 has no angle. With wave 1.5, a length
    // of 1.0 gives 0.75 and status 0, while a length of 1.4 gives 1.05 and status 2.
    s = 0.5f * wave * r;
    return std::fabs(s) > 1.0f || !std::isfinite(s) ? 2 : 0;
}

}  // namespace

void Bisecting_Angles_From_Z1(float wave, const Sxtal_Vec3& z, float& two_theta, float& omega, float& chi,
                              float& phi, int32_t& status) {
    float c = 0.0f, s = 0.0f;
    Polar(z, phi, c);
    // Sphere_Status runs before s reaches the arcsine. Its nonzero codes go to the caller
    // unchanged, together with four zero angles, which also discards what Polar has already put in
    // phi.
    status = Sphere_Status(wave, z, s);
    if (status != 0) {
        two_theta = omega = chi = phi = 0.0f;
        return;
    }
    chi = c;
    const float theta = Legacy_Asind_Sp(s);
    omega = theta;
    two_theta = 2.0f * theta;
}

// Wavelength, matrix and mode fall back to Current_Orient and Current_Instrm when not given, but
// the angular limits are taken from Current_Instrm in either case. Outside the sphere the four
// angles keep the caller's values; outside the two-theta limits two_theta and omega are already
// set while chi and phi are not.
void Four_Circle_Angles_From_Hkl(const Sxtal_Vec3& h, float& two_theta, float& omega, float& chi, float& phi,
                                 int32_t& status, std::optional<float> wave, const Sxtal_Mat3* ub,
                                 std::optional<int32_t> mode) {
    const float lambda = wave.value_or(Current_Orient.wave);
    const int32_t m = mode.value_or(Current_Instrm.igeom);
    // The cap decides how chi is expressed further down. Just mode 2 can have a chimax above 180.
    const float cap = m == 2 ? 200.0f : 170.0f;
    const float chimax = std::min(Current_Instrm.ang_limits(3, 2), cap);
    const float ttmin = std::max(Current_Instrm.ang_limits(1, 1), 0.0f);
    const float ttmax = std::min(Current_Instrm.ang_limits(1, 2), 180.0f);
    const Sxtal_Mat3& mat = ub ? *ub : Current_Orient.ub;
    Sxtal_Vec3 z{};
    for (int i = 1; i <= 3; ++i)
        z[static_cast<std::size_t>(i - 1)] = mat(i, 1) * h[0] + mat(i, 2) * h[1] + mat(i, 3) * h[2];
    const float s = 0.5f * lambda * Norm(z);
    // Written as a negated comparison so that a NaN from the matrix, the indices or the wavelength
    // is refused too.
    if (!(std::fabs(s) <= 1.0f)) {
        status = 1;
        return;
    }
    status = 0;
    const float theta = Legacy_Asind_Sp(s);
    omega = theta;
    two_theta = 2.0f * theta;
    if (two_theta < ttmin || two_theta > ttmax) {
        status = 1;
        return;
    }
    const float rho = std::sqrt(z[0] * z[0] + z[1] * z[1]);
    switch (m) {
    case 1:
    case 2: {
        float p = Legacy_Atan2d_Sp(z[1], z[0]);
        float c = Legacy_Atan2d_Sp(z[2], rho);
        // Mode 2 takes the equivalent setting of the same vector: half a turn in phi reverses x
        // and y, and 180 - chi reverses them back while keeping z. For example phi 30 and chi 40
        // become 210 and 140, and the fold below turns 210 into -150.
        if (m == 2) {
            p += 180.0f;
            c = 180.0f - c;
        }
        for (float* a : {&p, &c}) {
            if (*a > 180.0f) *a -= 360.0f;
            if (*a < -180.0f) *a += 360.0f;
        }
        // Undoes the fold for a chi circle that travels past 180. With chimax 200, a bisecting chi
        // of -10 becomes 190, is folded to -170, and returns to 190 because -170 is below -160. A
        // folded -150 stays, since 210 would be beyond the limit.
        if (chimax > 180.0f && c < chimax - 360.0f && c >= -180.0f) c += 360.0f;
        phi = p;
        chi = c;
        break;
    }
    case 3:
        // chi = -90 turns the reflection into the horizontal plane; omega
        // then brings it to the diffracting position for every z3.
        chi = -90.0f;
        phi = -Legacy_Atan2d_Sp(z[0], z[1]);
        omega = 90.0f + theta + Legacy_Atan2d_Sp(z[2], rho);
        break;
    // With chi at 90 the vector is brought into position by omega and phi alone. Its offset omega
    // - theta has sine -rho/|z| and cosine z3/|z|, which is why rho enters with a minus sign and
    // phi is taken from (z1, -z2).
    case 4:
        chi = 90.0f;
        phi = Legacy_Atan2d_Sp(z[0], -z[1]);
        omega = theta + Legacy_Atan2d_Sp(-rho, z[2]);
        break;
    default:
        break;
    }
}

// Solves cos(2 theta) = cos(gamma) cos(nu) for gamma at a given nu, then finds the omega and chi
// that carry z to that detector direction. Status 1 and 2 come from Sphere_Status, -1 means a
// vertical detector arm that does not fit theta, and -2 means no gamma exists for this nu.
// Failures leave the four angles at 0.
void Four_Circle_Angles_Fixed_Nu(float wave, const Sxtal_Vec3& z, float nu, float& chi, float& phi, float& gamma,
                                 float& omega, int32_t& status) {
    float c = 0.0f, s = 0.0f, p = 0.0f;
    Polar(z, p, c);
    status = Sphere_Status(wave, z, s);
    if (status == 0) {
        const float theta = Legacy_Asind_Sp(s);
        const float cn = Legacy_Cosd_Sp(nu);
        // At nu = +90 or -90 the division by cos(nu) below is impossible. The diffracted beam is
        // then perpendicular to the incident one, so 2 theta must be 90; gamma no longer matters
        // and is set to 90.
        if (std::fabs(cn) <= 1e-4f) {
            if (theta > 44.99f && theta < 45.01f) {
                gamma = 90.0f;
                omega = 90.0f;
                chi = Fold_Angle_By_Truncation(c - 45.0f * (nu < 0.0f ? -1.0f : 1.0f));
                phi = p;
                return;
            }
            status = -1;
        } else {
            const float q = Legacy_Cosd_Sp(2.0f * theta) / cn;
            if (std::fabs(q) > 1.0f) {
                status = -2;
            } else {
                gamma = Legacy_Acosd_Sp(q);
                // w1, w2 and w3 are the laboratory components of the scattering vector, diffracted
                // minus incident beam with the incident beam along y. For nu = 0 and theta = 20
                // this gives gamma 40 and omega 20, and chi stays at its bisecting value.
                const float w1 = Legacy_Sind_Sp(gamma) * cn / wave;
                const float w2 = (Legacy_Cosd_Sp(gamma) * cn - 1.0f) / wave;
                const float w3 = Legacy_Sind_Sp(nu) / wave;
                omega = Legacy_Atan2d_Sp(-w2, w1);
                // The arcsine is the elevation of the laboratory vector above the horizontal
                // plane, sin(nu) / (2 sin(theta)). Chi needs to supply just the rest of the
                // elevation c.
                chi = Fold_Angle_By_Truncation(c - Legacy_Asind_Sp(wave * w3 / (2.0f * Legacy_Sind_Sp(theta))));
                phi = p;
                return;
            }
        }
    }
    chi = phi = gamma = omega = 0.0f;
}

void Normal_Beam_Angles_From_Z3(float wave, const Sxtal_Vec3& v, float& gamma, float& omega, float& nu,
                                int32_t& status) {
    float s = 0.0f;
    // The angles are cleared first, so the early returns below hand back zeros with their status.
    gamma = omega = nu = 0.0f;
    status = Sphere_Status(wave, v, s);
    if (status != 0) return;
    const float theta = Legacy_Asind_Sp(s);
    const float rho = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // A vector along the omega axis does not move when omega turns, and rho is a divisor below.
    if (rho <= 1e-10f) {
        status = -1;
        return;
    }
    const float st = Legacy_Sind_Sp(theta);
    // Diffraction needs a y component of -2 sin^2(theta) / wave after the omega turn. Dividing its
    // size by rho gives the sine of the remaining angle, and above 1 no omega reaches it.
    const float q = 2.0f * st * st / (rho * wave);
    if (q > 1.0f) {
        status = -2;
        return;
    }
    float om = -Legacy_Asind_Sp(q) - Legacy_Atan2d_Sp(v[1], -v[0]);
    const float co = Legacy_Cosd_Sp(om), so = Legacy_Sind_Sp(om);
    const float w1 = co * v[0] + so * v[1];
    const float w2 = -so * v[0] + co * v[1];
    // Two omegas give the required y component, with opposite signs of x; this step moves to the
    // one with positive x. For v = (1,0,0) and wave 1, theta is 30 and q is 0.5, so om starts at
    // -210 with w1 = -0.866. Subtracting 120 gives -330, the same turn as 30, and gamma comes out
    // as 60.
    if (w1 <= 0.0f) om -= 2.0f * Legacy_Atan2d_Sp(-w1, -w2);
    omega = Fold_Angle_By_Truncation(om);
    nu = Legacy_Asind_Sp(wave * v[2]);
    gamma = Legacy_Acosd_Sp(Legacy_Cosd_Sp(2.0f * theta) / Legacy_Cosd_Sp(nu));
}

}  // namespace vtlo_legacy
