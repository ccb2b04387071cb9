// Normal-beam setting angles of a crystal-frame vector or of indices, and
// small vector and rotation routines.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

// Finds normal-beam angles in degrees from a crystal-frame vector or from UB and indices, and
// supplies a checked normalization and two rotation matrices. The vector route first applies chi
// and phi, then passes the turned vector to Normal_Beam_Angles_From_Z3; the UB route works
// everything out itself and can choose the side and add offsets.
void Normal_Beam_Angles_From_Z1(float wave, const Sxtal_Vec3& z1, float chi, float phi, float& gamma, float& omega,
                                float& nu, int32_t& status) {
    Sxtal_Vec3 v{};
    Z3_From_Z1_Chi_Phi(z1, chi, phi, v);
    Normal_Beam_Angles_From_Z3(wave, v, gamma, omega, nu, status);
}

// The angles are gamma, omega, nu and theta in that order. They stay 0 on failure: status 4 is a
// vanishing vector, 1 a reflection beyond the wavelength's reach, 2 a nu out of range or a vector
// almost vertical, 3 no possible gamma.
void Normal_Beam_Angles_From_UB(float wave, const Sxtal_Mat3& ub, const Sxtal_Vec3& h, int32_t& side,
                                std::array<float, 4>& angles, int32_t& status, const Sxtal_Vec3* offsets,
                                std::optional<int32_t> nu_sign) {
    angles = {0.0f, 0.0f, 0.0f, 0.0f};
    const float f = static_cast<float>(nu_sign.value_or(1));
    // The caller's side is changed from 0 to 1 here.
    if (side == 0) side = 1;
    // Only the sense of side counts.
    const float s = side < 0 ? -1.0f : 1.0f;
    Sxtal_Vec3 z{};
    for (int i = 1; i <= 3; ++i)
        z[static_cast<std::size_t>(i - 1)] = ub(i, 1) * h[0] + ub(i, 2) * h[1] + ub(i, 3) * h[2];
    const float rho2 = z[0] * z[0] + z[1] * z[1];
    const float r = std::sqrt(z[2] * z[2] + rho2);
    if (!(r >= 1e-6f)) {
        status = 4;
        return;
    }
    const float q = 0.5f * wave * r;
    if (!(std::fabs(q) <= 1.0f)) {
        status = 1;
        return;
    }
    status = 0;
    const float theta = Legacy_Asind_Sp(q);
    const float sn = z[2] * f * wave;
    if (!(std::fabs(sn) <= 1.0f) || rho2 < 1e-5f) {
        status = 2;
        return;
    }
    const float cn = std::sqrt(1.0f - sn * sn);
    // From the horizontal part of the scattering triangle, with sides 1, cn and wave times the
    // root of rho2. Wave 1 and z = (1,0,0) give cn 1, cg 0.5, gamma 60 and omega 30. A cn of 0
    // makes cg non-finite and ends in status 3.
    const float cg = ((1.0f - wave * wave * rho2) + (1.0f - sn * sn)) / (2.0f * cn);
    if (!(std::fabs(cg) <= 1.0f)) {
        status = 3;
        return;
    }
    const float g = s * s * cn * std::sqrt(1.0f - cg * cg);
    const float e = 1.0f - cn * cg;
    const float om = Legacy_Atan2d_Sp((z[1] * g + z[0] * e) * s, z[0] * g - z[1] * e);
    angles = {s * Legacy_Acosd_Sp(cg), om, Legacy_Asind_Sp(sn), s * theta};
    // Offsets shift gamma, omega and nu; theta is left alone.
    if (offsets)
        for (std::size_t k = 0; k < 3; ++k) angles[k] += (*offsets)[k];
}

void Normalize_Vector_Checked(Sxtal_Vec3& v, int32_t& status) {
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A sum that overflows to infinity is refused too, since dividing by it would lose the
    // direction; v then keeps its values.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        status = -1;
        return;
    }
    const float n = std::sqrt(s);
    for (float& x : v) x /= n;
    status = 0;
}

void Phi_Rotation_Matrix(float a, Sxtal_Mat3& m) {
    const float c = Legacy_Cosd_Sp(a), s = Legacy_Sind_Sp(a);
    m = Sxtal_Mat3::Rows({{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}});
}

// Turns in the opposite sense to Phi_Rotation_Matrix: 90 degrees takes y to z here, while there it
// takes x to -y.
void X_Rotation_Matrix(float a, Sxtal_Mat3& m) {
    const float c = Legacy_Cosd_Sp(a), s = Legacy_Sind_Sp(a);
    m = Sxtal_Mat3::Rows({{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}});
}

}  // namespace vtlo_legacy
