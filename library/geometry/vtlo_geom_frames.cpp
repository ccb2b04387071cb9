// Circle matrices, frames of the scattering vector and angle folding.
#include "foundation/vtlo_maths.h"
#include "geometry/vtlo_geom_work.h"

namespace vtlo {
using namespace geom_work;

// Angles are in degrees. A positive angle turns x toward -y: at 90, (1, 0, 0) becomes (0, -1, 0).
Mat3 Phi_Mat(float angle) {
    const float c = float(cosd(angle)), s = float(sind(angle));
    return Mat3{{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

Mat3 Chi_Mat(float angle) {
    const float c = float(cosd(angle)), s = float(sind(angle));
    return Mat3{{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

// A positive angle turns y toward z, the opposite sense to Phi_Mat.
Mat3 Rot_X_Mat(float angle) {
    const float c = float(cosd(angle)), s = float(sind(angle));
    return Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Vec3 phi_rotate(const Vec3& v, float angle) { return Mul(Phi_Mat(angle), v); }
// A rotation's transpose is its inverse, so the same angle undoes phi_rotate.
Vec3 phi_unrotate(const Vec3& v, float angle) { return Mul_T(Phi_Mat(angle), v); }

Vec3 z3_from_z1(const Vec3& z1, float ch, float ph) { return Mul(Chi_Mat(ch), Mul(Phi_Mat(ph), z1)); }

Vec3 z4_from_z1(const Vec3& z1, float om, float ch, float ph) { return Mul(Phi_Mat(om), z3_from_z1(z1, ch, ph)); }

// Undoes z3_from_z1 in reverse order: chi was applied last, so it comes off first.
Vec3 z1_from_z3(const Vec3& z3, float ch, float ph) { return Mul_T(Phi_Mat(ph), Mul_T(Chi_Mat(ch), z3)); }

Vec3 z1_from_z4(const Vec3& z4, float om, float ch, float ph) { return z1_from_z3(Mul_T(Phi_Mat(om), z4), ch, ph); }

// Unit vector along (ga, nu) minus the unit vector along y, over wave, which must not be zero.
// With wave 2, ga 90, nu 0 it gives (0.5, -0.5, 0).
Vec3 z4_from_ganu(float wave, float ga, float nu) {
    const double cn = cosd(nu);
    return Vec3{float(sind(ga) * cn / wave), float((cosd(ga) * cn - 1.0) / wave), float(sind(nu) / wave)};
}

Vec3 z1frmd(float wave, float ch, float ph, float ga, float om, float nu) {
    return z1_from_z4(z4_from_ganu(wave, ga, nu), om, ch, ph);
}

// Equals z1frmd with ch and ph zero.
Vec3 z1frnb(float wave, float ga, float om, float nu) { return Mul_T(Phi_Mat(om), z4_from_ganu(wave, ga, nu)); }

Vec3 z1_from_gamma_fourc(float wave, float ga, float om, float ch, float ph) {
    return z1_from_z4(z4_from_ganu(wave, ga, 0.0f), om, ch, ph);
}

// Closed form of z1_from_gamma_fourc with ga = tth, up to rounding.
Vec3 z1_from_fourc(float wave, float tth, float om, float ch, float ph) {
    const double th = 0.5 * double(tth);
    const double q = 2.0 * sind(th) / wave;
    // Offset of om from half of tth; with wave 1, tth 60, om 30 and ch = ph = 0 it is 0, giving
    // (1, 0, 0).
    const double a = double(om) - th;
    const double c = cosd(a), s = sind(a);
    return Vec3{float(q * (cosd(ph) * cosd(ch) * c - sind(ph) * s)), float(q * (sind(ph) * cosd(ch) * c + cosd(ph) * s)),
                float(q * sind(ch) * c)};
}

float Fold_Angle_180(float angle) { return static_cast<float>(Angle_Fold_180(angle)); }

}  // namespace vtlo
