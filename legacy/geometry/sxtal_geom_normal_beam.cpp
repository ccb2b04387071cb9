// Conversions between bisecting and normal-beam settings, and the scattering
// vectors of normal-beam instruments and Eulerian cradles.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

namespace {

// Converts between bisecting and normal-beam angles, and between instrument angles and scattering
// vectors. For the vectors, gamma and nu fix z4 in the laboratory, undoing omega gives z3, and
// undoing chi and phi gives z1 in the crystal frame; the opposite routines apply the same turns in
// reverse order. The larger conversions are chains of these small ones.
float Sgn(float x) { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// fc holds two theta first, then chi and phi as third and fourth; its second element is not read.
// nb is gamma, omega, nu.
void Bisecting_To_Normal_Beam(const std::array<float, 4>& fc, std::array<float, 3>& nb, int32_t& code) {
    code = 0;
    const float tt = fc[0], chi = fc[2], phi = fc[3];
    const float s = Legacy_Sind_Sp(tt / 2.0f);
    // sin nu is 2 sin chi sin theta. A two theta of 60 with chi 30 gives 0.5, so nu is 30, r = 0.5
    // / 0.866 and gamma is 54.7.
    const float q = 2.0f * Legacy_Sind_Sp(chi) * s;
    if (std::fabs(q) > 1.0f) {
        // On codes 1 and 2 the element that could not be found carries the offending sine or
        // cosine, not an angle.
        nb[2] = q;
        code = 1;
        return;
    }
    // The absolute value lets nu take the sign of chi, whatever the sign of two theta.
    nb[2] = Sgn(chi) * std::fabs(Legacy_Asind_Sp(q));
    const float r = Legacy_Cosd_Sp(tt) / Legacy_Cosd_Sp(nb[2]);
    if (std::fabs(r) > 1.0f) {
        nb[0] = r;
        code = 2;
        return;
    }
    nb[0] = Sgn(tt) * Legacy_Acosd_Sp(r);
    const float sn = Legacy_Sind_Sp(nb[2]);
    // The squared horizontal part of the scattering vector, in units of 1 / wave. When it vanishes
    // the vector is vertical and omega is undetermined; gamma and nu have been stored by then.
    const float radicand = 4.0f * s * s - sn * sn;
    if (!(radicand > 0.0f)) {
        code = 3;
        return;
    }
    const float x = 2.0f * s * s / std::sqrt(radicand);
    if (std::fabs(x) > 1.0f) {
        code = 3;
        return;
    }
    // In the example above x is 0.577, so omega is phi + 35.3; Normal_Beam_To_Bisecting subtracts
    // the same 35.3 again.
    nb[1] = phi - Sgn(tt) * (Legacy_Acosd_Sp(x) - 90.0f);
}

void Normal_Beam_To_Bisecting(const std::array<float, 3>& nb, std::array<float, 4>& fc) {
    const float gamma = nb[0], omega_nb = nb[1], nu = nb[2];
    fc[0] = Sgn(gamma) * Legacy_Acosd_Sp(Legacy_Cosd_Sp(gamma) * Legacy_Cosd_Sp(nu));
    // The bisecting condition: omega is half of two theta.
    fc[1] = fc[0] / 2.0f;
    const float s = Legacy_Sind_Sp(fc[1]);
    const float sn = Legacy_Sind_Sp(nu);
    const float radicand = 4.0f * s * s - sn * sn;
    // Without a scattering angle (or, by rounding, next to none) there is no
    // chi or phi to find: both 0.
    if (s == 0.0f || !(radicand > 0.0f)) {
        fc[2] = 0.0f;
        fc[3] = 0.0f;
        return;
    }
    fc[2] = Sgn(nu) * std::fabs(Legacy_Asind_Sp(sn / (2.0f * s)));
    const float x = 2.0f * s * s / std::sqrt(radicand);
    fc[3] = omega_nb + Sgn(gamma) * (Legacy_Acosd_Sp(x) - 90.0f);
}

void Z4_From_Gamma_Nu(float wave, float gamma, float nu, Sxtal_Vec3& z4) {
    const float cn = Legacy_Cosd_Sp(nu);
    // Diffracted minus incident beam, both of length 1 / wave. The incident beam runs along y,
    // hence the -1, and gamma = nu = 0 gives the zero vector.
    z4 = {Legacy_Sind_Sp(gamma) * cn / wave, (Legacy_Cosd_Sp(gamma) * cn - 1.0f) / wave, Legacy_Sind_Sp(nu) / wave};
}

void Z1_From_Z4_Normal_Beam(const Sxtal_Vec3& v, float omega, Sxtal_Vec3& z1) {
    const float c = Legacy_Cosd_Sp(omega), s = Legacy_Sind_Sp(omega);
    z1 = {v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2]};
}

void Z4_From_Z1_Normal_Beam(const Sxtal_Vec3& v, float omega, Sxtal_Vec3& z4) {
    const float c = Legacy_Cosd_Sp(omega), s = Legacy_Sind_Sp(omega);
    z4 = {c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}

void Z1_From_Normal_Beam(float wave, float gamma, float omega, float nu, Sxtal_Vec3& z1) {
    Sxtal_Vec3 z4{};
    Z4_From_Gamma_Nu(wave, gamma, nu, z4);
    Z1_From_Z4_Normal_Beam(z4, omega, z1);
}

void Z1_From_Z4_Eulerian(const Sxtal_Vec3& v, float omega, float chi, float phi, Sxtal_Vec3& z1) {
    Sxtal_Vec3 z3{};
    // Omega was applied last, so it is undone first.
    Z1_From_Z4_Normal_Beam(v, omega, z3);
    Z1_From_Z3_Chi_Phi(z3, chi, phi, z1);
}

void Z4_From_Z1_Eulerian(const Sxtal_Vec3& v, float omega, float chi, float phi, Sxtal_Vec3& z4) {
    Sxtal_Vec3 z3{};
    Z3_From_Z1_Chi_Phi(v, chi, phi, z3);
    Z4_From_Z1_Normal_Beam(z3, omega, z4);
}

void Z1_From_Equatorial_Angles(float wave, float gamma, float omega, float chi, float phi, Sxtal_Vec3& z1) {
    // Detector in the equatorial plane, nu 0. The called routine takes chi and phi before gamma
    // and omega.
    Z1_From_Eulerian_Detector(wave, chi, phi, gamma, omega, 0.0f, z1);
}

void Z1_From_Eulerian_Detector(float wave, float chi, float phi, float gamma, float omega, float nu,
                               Sxtal_Vec3& z1) {
    Sxtal_Vec3 z4{};
    Z4_From_Gamma_Nu(wave, gamma, nu, z4);
    Z1_From_Z4_Eulerian(z4, omega, chi, phi, z1);
}

}  // namespace vtlo_legacy
