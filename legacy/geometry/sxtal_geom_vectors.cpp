// Scattering vectors of four-circle settings and detector pixels, and the
// wavelength and detector angles of a laboratory vector.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

namespace {

bool Finite(const Sxtal_Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// Turns v by chi in the x-z plane and then by phi about z. The order matters: phi acts on the
// result of chi. For chi = 90, (1,0,0) goes to (0,0,1), which phi leaves in place.
void Z1_From_Z3_Chi_Phi(const Sxtal_Vec3& v, float chi, float phi, Sxtal_Vec3& z1) {
    const float cc = Legacy_Cosd_Sp(chi), sc = Legacy_Sind_Sp(chi);
    const float cp = Legacy_Cosd_Sp(phi), sp = Legacy_Sind_Sp(phi);
    const Sxtal_Vec3 u{cc * v[0] - sc * v[2], v[1], sc * v[0] + cc * v[2]};
    z1 = {cp * u[0] - sp * u[1], sp * u[0] + cp * u[1], u[2]};
}

void Z1_From_Four_Circle_Angles(float wave, float two_theta, float omega, float chi, float phi, Sxtal_Vec3& z1) {
    const float theta = 0.5f * two_theta;
    const float d = 2.0f * Legacy_Sind_Sp(theta) / wave;
    // e is the departure from the bisecting position. At e = 0 the vector reduces to d (cos phi
    // cos chi, sin phi cos chi, sin chi), the inverse of what Bisecting_Angles_From_Z1 computes.
    const float e = omega - theta;
    const float cp = Legacy_Cosd_Sp(phi), sp = Legacy_Sind_Sp(phi), cc = Legacy_Cosd_Sp(chi), sc = Legacy_Sind_Sp(chi);
    const float ce = Legacy_Cosd_Sp(e), se = Legacy_Sind_Sp(e);
    const Sxtal_Vec3 r{d * (cp * cc * ce - se * sp), d * (sp * cc * ce + se * cp), d * (sc * ce)};
    // A zero wavelength or a result that is not finite yields the null vector instead of passing
    // infinities on.
    z1 = wave != 0.0f && Finite(r) ? r : Sxtal_Vec3{};
}

// Goes from pixel to a point in space, from there to the beam angles, and then undoes omega, chi
// and phi. The detector block must be set beforehand; z1 is cleared first, so unusable input
// returns a null vector.
void Z1_From_Pixel_Angles(float wave, int32_t i, int32_t j, float gamma, float omega, float chi, float phi,
                          Sxtal_Vec3& z1) {
    z1 = {};
    const float d = Det_Distance;
    if (Det_Type < 1 || Det_Type > 3 || d == 0.0f || wave == 0.0f) return;
    // Pixel indices start at 0 and are measured from the centre. With 5 columns, i = 0, 2 and 4
    // give 2, 0 and -2.
    const float x0 = static_cast<float>(Det_Columns - 1) / 2.0f - static_cast<float>(i);
    const float z0 = static_cast<float>(Det_Rows - 1) / 2.0f - static_cast<float>(j);
    const float ox = Det_Offset_X, oy = Det_Offset_Y, oz = Det_Offset_Z;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    switch (Det_Type) {
    case 1: {
        x = x0 * Det_Pixel_Width + ox;
        // Type 1 is curved vertically: arc length over distance is an angle in radians, hence
        // std::cos and std::sin and not the degree functions. Type 3 does the same horizontally,
        // and type 2 is flat.
        const float a = z0 * Det_Pixel_Height / d;
        y = d * std::cos(a) + oy;
        z = d * std::sin(a) + oz;
        break;
    }
    case 2:
        x = x0 * Det_Pixel_Width + ox;
        y = d + oy;
        z = oz - Det_Pixel_Height * z0;
        break;
    default: {
        const float a = x0 * Det_Pixel_Width / d;
        x = d * std::sin(a) + ox;
        y = d * std::cos(a) + oy;
        z = oz + z0 * Det_Pixel_Height;
        break;
    }
    }
    const float gp = Legacy_Atan2d_Sp(x, y) + gamma;
    const float nu = Legacy_Atan2d_Sp(z, std::sqrt(x * x + y * y));
    const float cn = Legacy_Cosd_Sp(nu);
    // Diffracted minus incident beam, both of length 1 / wave, with the incident beam along y.
    // That is where the -1 in the second component comes from.
    const Sxtal_Vec3 z4{Legacy_Sind_Sp(gp) * cn / wave, (Legacy_Cosd_Sp(gp) * cn - 1.0f) / wave,
                        Legacy_Sind_Sp(nu) / wave};
    const float co = Legacy_Cosd_Sp(omega), so = Legacy_Sind_Sp(omega);
    const Sxtal_Vec3 z3{co * z4[0] - so * z4[1], so * z4[0] + co * z4[1], z4[2]};
    Sxtal_Vec3 r{};
    Z1_From_Z3_Chi_Phi(z3, chi, phi, r);
    if (Finite(r)) z1 = r;
}

void Z1_From_Numor_Pixel(int32_t i, int32_t j, int32_t k, const SXTAL_NUMOR_TYPE& numor, Sxtal_Vec3& z1) {
    z1 = {};
    // These angles apply to the whole scan; the frame table below replaces the ones that the scan
    // type moves.
    float phi = numor.angles[0], chi = numor.angles[1], omega = numor.angles[2], gamma = numor.angles[3];
    const vtlo::Col_Matrix<float>& t = numor.tmc_ang;
    int32_t need = 0;  // rows of the frame table the scan type reads
    if (numor.scantype == "omega" || numor.scantype == "phi") need = 4;
    else if (numor.scantype == "q-scan") need = 7;
    if (need > 0) {
        // Frames are counted from 1. A frame beyond the table, or a table with too few rows,
        // leaves z1 null. Other scan types read nothing from the table, yet k must still lie
        // within its columns.
        if (k < 1 || k > t.cols() || t.rows() < need) return;
        if (numor.scantype == "omega") {
            omega = t(4, k);
        } else if (numor.scantype == "phi") {
            phi = t(4, k);
        } else {
            gamma = t(4, k);
            omega = t(5, k);
            chi = t(6, k);
            phi = t(7, k);
        }
    } else if (k < 1 || k > t.cols()) {
        return;
    }
    Z1_From_Pixel_Angles(Current_Orient.wave, i, j, gamma, omega, chi, phi, z1);
}

// Works without a given wavelength, as the vector itself determines it. The status is written on
// failure alone, so the caller has to set it to 0 beforehand.
void Wave_Gamma_Nu_From_Z4(const Sxtal_Vec3& z4, float& wave, float& gamma, float& nu, int32_t& status) {
    const float x = z4[0], y = z4[1], z = z4[2];
    const float s = x * x + y * y + z * z;
    if (!(-2.0f * y > 0.0f) || !(s > 0.0f) || !std::isfinite(s)) {
        wave = gamma = nu = 0.0f;
        status = 1;
        return;
    }
    // Both beams have length 1 / wave, which requires s + 2y / wave = 0 and therefore a negative
    // y. For z4 = (0.866, -0.5, 0), s is 1 and wave is 1, and the steps below give nu 0 and gamma
    // 60.
    wave = -2.0f * y / s;
    const float q = z * wave;
    if (std::fabs(q) > 1.0f) {
        gamma = nu = 0.0f;
        status = 1;
        return;
    }
    // With the beam straight up or down gamma is undetermined and is set to 0. Leaving here also
    // avoids the division by c, which would be 0.
    if (std::fabs(q) == 1.0f) {
        nu = q > 0.0f ? 90.0f : -90.0f;
        gamma = 0.0f;
        return;
    }
    nu = Legacy_Asind_Sp(q);
    const float c = std::sqrt(1.0f - q * q);
    if (std::fabs(x * wave / c) > 1.0f) {
        gamma = nu = 0.0f;
        status = 1;
        return;
    }
    gamma = Legacy_Atan2d_Sp(x * wave / c, (1.0f + y * wave) / c);
}

}  // namespace vtlo_legacy
