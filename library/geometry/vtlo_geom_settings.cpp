// Setting angles of a scattering vector in four-circle and normal-beam
// geometry, wavelength and detector angles of a laboratory vector, and the
// conversions between four-circle and normal-beam angle sets.
#include <algorithm>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "geometry/vtlo_geom_work.h"

namespace vtlo {
using namespace geom_work;

// The length of z1 is 1/d, so Bragg's law gives sin(theta) = wave * |z1| / 2. With wave 1 and z1 =
// (0, 0, 1), ds is 1 and th is 30. A reflection outside the sphere (code 2) still returns its ds
// with th = 0, while a null vector (code 1) zeroes both.
void Get_dspacing_theta(float wave, const Vec3& z1, float& ds, float& th) {
    Clear_Error();
    const double q = Norm(z1);
    if (q > 1.0e-5) {
        ds = float(1.0 / q);
        const double s = 0.5 * double(wave) * q;
        if (std::fabs(s) <= 1.0) {
            th = float(asind(s));
        } else {
            Set_Error_Msg(2, " Reflection outside the resolution sphere");
            th = 0.0f;
        }
    } else {
        Set_Error_Msg(1, " Null input vector z1 @ Get_dspacing_theta");
        ds = 0.0f;
        th = 0.0f;
    }
}

// Phi is the azimuth of z1 in the XY plane and chi its elevation above that plane, so (1, 1, sqrt
// 2) gives 45 for both. On the Z axis the azimuth is undefined and phi is set to 0; a null vector
// also takes this branch and gets chi = 90.
void Vector_Chi_Phi(const Vec3& z1, float& ch, float& ph) {
    if (z1[0] == 0.0f && z1[1] == 0.0f) {
        ph = 0.0f;
        ch = z1[2] < 0.0f ? -90.0f : 90.0f;
        return;
    }
    ph = float(atan2d(z1[1], z1[0]));
    ch = float(atan2d(z1[2], std::sqrt(double(z1[0]) * z1[0] + double(z1[1]) * z1[1])));
}

// Chi and phi come from the direction of z1 alone, theta from its length. Because the direction
// angles are filled in first, the error branch has to reset them, so that a failed call returns
// four zeros with the code set by Get_dspacing_theta.
void Bisecting_Setting(float wave, const Vec3& z1, float& tth, float& om, float& ch, float& ph) {
    Clear_Error();
    Vector_Chi_Phi(z1, ch, ph);
    float ds = 0.0f, th = 0.0f;
    Get_dspacing_theta(wave, z1, ds, th);
    if (Lib_Error.ierr == 0) {
        om = th;
        tth = 2.0f * th;
    } else {
        tth = om = ch = ph = 0.0f;
    }
}

// Starts from the bisecting setting and tilts it so that the diffracted beam leaves at the given
// nu. Phi keeps its bisecting value; chi, gamma and omega change. Codes from Bisecting_Setting
// pass through, -1 marks nu near +-90 with no solution, and -2 a nu that this 2theta cannot reach.
void fixdnu(float wave, const Vec3& z1, float nu, float& ch, float& ph, float& ga, float& om) {
    Clear_Error();
    float tth = 0.0f, omb = 0.0f, chb = 0.0f, phb = 0.0f;
    ch = ph = ga = om = 0.0f;
    Bisecting_Setting(wave, z1, tth, omb, chb, phb);
    if (Lib_Error.ierr != 0) return;
    const double th = omb;
    const double c = cosd(nu);
    // For nu near +-90 the division by cos(nu) below would blow up. As cos(2theta) = cos(gamma)
    // cos(nu), such a nu fits only 2theta = 90, hence the narrow window around theta = 45. Gamma
    // is then arbitrary and set to 90, and chi moves by 45 against the sign of nu: chb = 60 gives
    // 15 for nu = 90.
    if (std::fabs(c) <= 1.0e-4) {
        if (th > 44.99 && th < 45.01) {
            ga = 90.0f;
            om = 90.0f;
            ch = float(Angle_Fold_180_Open_Below(double(chb) - (nu < 0.0f ? -45.0 : 45.0)));
            ph = phb;
        } else {
            Lib_Error.ierr = -1;
        }
        return;
    }
    // Solves cos(2theta) = cos(gamma) cos(nu) for gamma. For 2theta = 60 and nu = 30, g is 0.5 /
    // 0.866 = 0.577 and gamma is 54.7. The negated test also rejects a NaN.
    const double g = cosd(2.0 * th) / c;
    if (!(std::fabs(g) <= 1.0)) {
        Set_Error_Msg(-2, " Error: abs(cos(gamma)) > 1 @ fixdnu");
        return;
    }
    ga = float(acosd(g));
    // z4 is the laboratory vector that diffracts at this gamma and nu. Its horizontal part fixes
    // omega. Its length is 2 sin(theta) / wave, so a is the sine of its elevation, and chi is
    // lowered by that elevation to bring the crystal vector onto z4. The clamp keeps rounding from
    // pushing asind out of range.
    const Vec3 z4 = z4_from_ganu(wave, ga, nu);
    om = float(atan2d(-z4[1], z4[0]));
    const double a = std::clamp(double(z4[2]) * wave / (2.0 * sind(th)), -1.0, 1.0);
    ch = float(Angle_Fold_180_Open_Below(double(chb) - asind(a)));
    ph = phb;
}

// Finds the omega that brings z1 into reflection when omega is the only crystal rotation. The
// outputs are zeroed after the theta call, so each failure returns zeros: codes 1 and 2 come from
// Get_dspacing_theta, -1 means z1 lies along the rotation axis, and -2 that no omega reaches the
// reflection.
void NB_Setting_From_Z1(float wave, const Vec3& z1, float& ga, float& om, float& nu) {
    Clear_Error();
    float ds = 0.0f, th = 0.0f;
    Get_dspacing_theta(wave, z1, ds, th);
    ga = om = nu = 0.0f;
    if (Lib_Error.ierr != 0) return;
    const double r = std::sqrt(double(z1[0]) * z1[0] + double(z1[1]) * z1[1]);
    if (r <= 1.0e-10) {
        Lib_Error.ierr = -1;
        return;
    }
    const double st = sind(th);
    // The diffraction condition asks for a component of 2 sin^2(theta) / wave against the beam,
    // and rotation about Z can supply at most r. Their ratio a is the sine of the angle to turn
    // through; above 1 the vector lies in the blind region around the axis.
    const double a = 2.0 * st * st / (double(wave) * r);
    if (a > 1.0) {
        Lib_Error.ierr = -2;
        return;
    }
    // Two rotations satisfy the sine condition, mirror images in x. The trial rotation is applied
    // to z1, and if x comes out non-positive the correction moves to the solution with positive x.
    // For wave 1 and z1 = (1, 0, 0), w starts at -210, is corrected to -330 and folds to 30, which
    // equals theta.
    double w = -(atan2d(z1[1], -double(z1[0])) + asind(a));
    const Vec3 v = Mul(Phi_Mat(float(w)), z1);
    if (v[0] <= 0.0f) w -= 2.0 * atan2d(-double(v[0]), -double(v[1]));
    om = float(Angle_Fold_180_Open_Below(w));
    // The vertical component alone sets nu, since rotation about Z leaves it unchanged: sin(nu) =
    // wave * z. Gamma then follows from the relation used in fixdnu. Both clamps absorb rounding
    // at the limits.
    const double n = std::clamp(double(wave) * z1[2], -1.0, 1.0);
    nu = float(asind(n));
    ga = float(acosd(std::clamp(cosd(2.0 * th) / cosd(nu), -1.0, 1.0)));
}

// Once chi and phi have been applied to z1, omega is the one rotation left, so the problem reduces
// to the normal-beam case with the same error codes.
void Setting_At_Chi_Phi(float wave, const Vec3& z1, float ch, float ph, float& ga, float& om, float& nu) {
    NB_Setting_From_Z1(wave, z3_from_z1(z1, ch, ph), ga, om, nu);
}

// Fills angles with gamma, omega, nu and theta, in that order, so the view needs at least four
// elements. Failures are reported through status and not Lib_Error: 4 null vector, 1 outside the
// sphere, 2 nu impossible or vector too close to the axis, 3 gamma impossible. The angles are
// zeroed first and stay zero on each of these.
void Normal_Beam_Angles(float wave, const Mat3& ub, const Vec3& hkl, int32_t& sgn, Vec_View<float> angles,
                        int32_t& status, const std::array<float, 3>* offsets, std::optional<int32_t> vsign) {
    if (angles.size() == 4) {  // the usual length, unrolled
        angles(1) = angles(2) = angles(3) = angles(4) = 0.0f;
    } else {
        for (int i = 1; i <= angles.size(); ++i) angles(i) = 0.0f;
    }
    const double f = vsign ? double(*vsign) : 1.0;
    // A zero sgn is replaced by 1 in the caller's variable as well. S multiplies gamma and theta
    // directly, so it must be 1 or -1 to select a side without scaling the angles.
    if (sgn == 0) sgn = 1;
    const double S = sgn;
    const Vec3 z = Mul(ub, hkl);
    const double r2 = double(z[0]) * z[0] + double(z[1]) * z[1];
    const double q = std::sqrt(r2 + double(z[2]) * z[2]);
    // Written as a negated comparison so that a NaN in ub or hkl ends here instead of passing the
    // test.
    if (!(q >= 1.0e-6)) {
        status = 4;
        return;
    }
    const double s = 0.5 * double(wave) * q;
    if (!(std::fabs(s) <= 1.0)) {
        status = 1;
        return;
    }
    const double n = double(z[2]) * f * wave;
    if (!(std::fabs(n) <= 1.0) || r2 < 1.0e-5) {
        status = 2;
        return;
    }
    const double cn = std::sqrt(1.0 - n * n);
    // Law of cosines in the horizontal plane: wave * r is the side opposite gamma in a triangle
    // with sides 1 and cos(nu). For wave 1 and z = (1, 0, 0) this gives cg = 0.5, so gamma is 60.
    // When |n| is 1, cn is 0 and the quotient is infinite or NaN, which the next test rejects with
    // status 3.
    const double cg = (2.0 - double(wave) * wave * r2 - n * n) / (2.0 * cn);
    if (!(std::fabs(cg) <= 1.0)) {
        status = 3;
        return;
    }
    status = 0;
    // theta only for a reflection that has all its angles
    const double th = asind(s);
    const double sg = std::sqrt(1.0 - cg * cg);
    const double p = 1.0 - cn * cg;
    angles(1) = float(S * acosd(cg));
    // Omega is the azimuth of z minus that of the required laboratory vector, whose scaled
    // components are cn * sg along x and -p along y, taken in one atan2d. Continuing the example,
    // atan2d(0.5, 0.866) gives 30.
    angles(2) = float(atan2d(S * (z[0] * p + S * S * z[1] * cn * sg), S * S * z[0] * cn * sg - z[1] * p));
    angles(3) = float(asind(n));
    angles(4) = float(S * th);
    // Offsets apply to gamma, omega and nu; theta is left as calculated.
    if (offsets)
        for (int i = 0; i < 3; ++i) angles(i + 1) += (*offsets)[i];
}

// Omitted arguments fall back to the current orientation and instrument. Outside the sphere all
// four angles stay zero; a 2theta outside the limits also gives code 1 but leaves tth and om
// filled in.
void calang(const Vec3& hkl, float& tth, float& om, float& ch, float& ph, std::optional<float> wave, const Mat3* ub,
            std::optional<int32_t> igeom) {
    tth = om = ch = ph = 0.0f;
    const double lambda = wave ? double(*wave) : double(Current_Orient.wave);
    const int32_t g = igeom ? *igeom : Current_Instrm.igeom;
    // Upper bound for chi, later used to choose between chi and chi + 360. It can exceed 180 only
    // in geometry 2, and only if the instrument's own chi limit does too.
    double ceiling = g == 2 ? 200.0 : 170.0;
    ceiling = std::min(ceiling, double(Current_Instrm.ang_limits[2][1]));
    const double lo = std::max(double(Current_Instrm.ang_limits[0][0]), 0.0);
    const double hi = std::min(double(Current_Instrm.ang_limits[0][1]), 180.0);
    const Mat3& m = ub ? *ub : Current_Orient.ub;
    Clear_Error();
    const Vec3 z = Mul(m, hkl);
    const double s = 0.5 * lambda * Norm(z);
    if (!(std::fabs(s) <= 1.0)) {
        Lib_Error.ierr = 1;
        return;
    }
    const double th = asind(s);
    om = float(th);
    tth = float(2.0 * th);
    if (tth < lo || tth > hi) {
        Set_Error_Msg(1, "Calculated 2Theta out of limits @ calang");
        return;
    }
    const double r = std::sqrt(double(z[0]) * z[0] + double(z[1]) * z[1]);
    switch (g) {
        case 1:
        case 2: {
            double phi = atan2d(z[1], z[0]), chi = atan2d(z[2], r);
            // Geometry 2 uses the equivalent setting on the other side of the chi circle: phi =
            // 30, chi = 40 becomes 210 and 140, and the folding below turns 210 into -150.
            if (g == 2) {
                phi += 180.0;
                chi = 180.0 - chi;
            }
            if (phi > 180.0) phi -= 360.0;
            if (phi < -180.0) phi += 360.0;
            if (chi > 180.0) chi -= 360.0;
            if (chi < -180.0) chi += 360.0;
            // Chi values just past 180 were folded to negative ones; where the circle can reach
            // them they are moved back. With a ceiling of 200, -170 becomes 190, while -150 stays
            // because 210 is out of reach.
            if (ceiling > 180.0 && chi < ceiling - 360.0 && chi >= -180.0) chi += 360.0;
            ph = float(phi);
            ch = float(chi);
            break;
        }
        case 3:
            // Chi at -90 turns the vertical component over: omega adds its
            // elevation (with a minus the setting would bring the vector
            // mirrored in z into reflection).
            ch = -90.0f;
            ph = float(-atan2d(z[0], z[1]));
            om = float(90.0 + th + atan2d(z[2], r));
            break;
        case 4:
            ch = 90.0f;
            ph = float(atan2d(z[0], -double(z[1])));
            // At chi = 90 omega has to make up the tilt of z from the vertical. With theta 30, a
            // vector along +Z needs omega = 30 and a horizontal one -60.
            om = float(th + atan2d(-r, z[2]));
            break;
        default:
            break;
    }
}

// Compares two frames that share the scattering vector as first axis: one built in the crystal
// with a reference reciprocal axis, the other in the laboratory with the vertical. Returns 0 on
// error; -1 covers a null hkl and a vector parallel to its reference.
float Azimuth_From_Setting(const Vec3& hkl, const Vec3& z1, float om, float ch, float ph, const Mat3& ub) {
    Clear_Error();
    const Vec3 z4 = z4_from_z1(z1, om, ch, ph);
    Vec3 r{}, zv{};
    refvec(hkl, ub, r, zv);
    if (Lib_Error.ierr != 0) return 0.0f;
    Vec3 a1 = z1, a2 = r, b1 = z4, b2{0.0f, 0.0f, 1.0f};
    Mat3 t1{}, t2{};
    Get_Orthonormal_Frame(a1, a2, t1);
    if (Lib_Error.ierr == 0) Get_Orthonormal_Frame(b1, b2, t2);
    if (Lib_Error.ierr != 0) {
        Lib_Error.ierr = -1;
        return 0.0f;
    }
    // Carries the crystal frame through phi, chi and omega and expresses it in the laboratory
    // frame. As the first axes coincide, what remains is a rotation about them, and its angle is
    // read from the lower right 2x2 block.
    const Mat3 a = Mul(Transpose(t2), Mul(Phi_Mat(om), Mul(Chi_Mat(ch), Mul(Phi_Mat(ph), t1))));
    return float(atan2d(-double(a[1][2]), a[1][1]));
}

// Elastic scattering with the beam along +Y requires wave = -2 y / |z4|^2, so y must be negative.
// For z4 = (0.866, -0.5, 0) the wavelength is 1, nu 0 and gamma 60. If a later angle test fails,
// wave keeps its value while the angles are zeroed.
void Get_WaveGaNu_frZ4(const Vec3& z4, float& wave, float& ga, float& nu) {
    Clear_Error();
    const double a = -2.0 * z4[1];
    const double s2 = Dot(z4, z4);
    if (!(a > 0.0) || !(s2 > 0.0)) {
        Set_Error_Msg(1, " Error: bad z4 input > 1  @ Get_WaveGaNu_frZ4");
        wave = ga = nu = 0.0f;
        return;
    }
    const double w = a / s2;
    wave = float(w);
    const double n = z4[2] * w;
    if (std::fabs(n) > 1.0) {
        Set_Error_Msg(1, " Error: abs(sin(nu)) > 1  @ Get_WaveGaNu_frZ4");
        ga = nu = 0.0f;
        return;
    }
    // A beam leaving straight up or down has no gamma, so 0 is returned; the exit also avoids
    // dividing by cn = 0.
    if (std::fabs(n) == 1.0) {
        nu = n > 0 ? 90.0f : -90.0f;
        ga = 0.0f;
        return;
    }
    nu = float(asind(n));
    const double cn = std::sqrt(1.0 - n * n);
    const double sg = z4[0] * w / cn;
    if (std::fabs(sg) > 1.0) {
        Set_Error_Msg(1, " Error: abs(sin(gamma)) > 1  @ Get_WaveGaNu_frZ4");
        ga = nu = 0.0f;
        return;
    }
    // atan2d with the beam's y component keeps gamma correct beyond 90, where the sine alone would
    // be ambiguous.
    ga = float(atan2d(sg, (1.0 + z4[1] * w) / cn));
}

// Works from the direct cell alone, lengths then angles, through the triclinic formula for Q =
// 1/d^2. A cubic cell of edge 2 with hkl (2, 0, 0) gives Q = 1 and ds = 1. Code -1 means angles
// that span no volume, 1 a non-positive Q, which is handed back in ds, and 2 a valid ds outside
// the sphere, with th = 0.
void Dspacing_From_Cell(float wave, const Vec3& hkl, const std::array<float, 6>& cell, float& ds, float& th) {
    Clear_Error();
    ds = th = 0.0f;
    const double h = hkl[0] / double(cell[0]), k = hkl[1] / double(cell[1]), l = hkl[2] / double(cell[2]);
    const double ca = cosd(cell[3]), cb = cosd(cell[4]), cg = cosd(cell[5]);
    const double D = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    if (D == 0.0) {
        Lib_Error.ierr = -1;
        return;
    }
    const double Q = ((1.0 - ca * ca) * h * h + (1.0 - cb * cb) * k * k + (1.0 - cg * cg) * l * l +
                      2.0 * h * k * (ca * cb - cg) + 2.0 * k * l * (cb * cg - ca) + 2.0 * h * l * (ca * cg - cb)) /
                     D;
    if (!(Q > 0.0)) {
        ds = float(Q);
        Lib_Error.ierr = 1;
        return;
    }
    ds = float(1.0 / std::sqrt(Q));
    const double s = wave / (2.0 * double(ds));
    if (std::fabs(s) <= 1.0)
        th = float(asind(s));
    else
        Lib_Error.ierr = 2;
}

// Input order is 2theta, omega, chi, phi; output order is gamma, omega, nu. The input omega is not
// read, as the formulas assume the bisecting setting. (60, 30, 0, 0) becomes (60, 30, 0). On codes
// 1 and 2 the out-of-range sine or cosine is returned in the slot of its angle.
std::array<float, 3> FourC_To_NB(const std::array<float, 4>& fc) {
    Clear_Error();
    std::array<float, 3> r{};
    const double tth = fc[0], chi = fc[2], phi = fc[3];
    const double s = sind(tth / 2.0);
    const double n = 2.0 * s * sind(chi);
    if (std::fabs(n) > 1.0) {
        Lib_Error.ierr = 1;
        r[2] = float(n);
        return r;
    }
    const double nu = (chi < 0.0 ? -1.0 : 1.0) * std::fabs(asind(n));
    r[2] = float(nu);
    const double g = cosd(tth) / cosd(nu);
    if (!(std::fabs(g) <= 1.0)) {
        Lib_Error.ierr = 2;
        r[0] = float(g);
        return r;
    }
    const double st = tth < 0.0 ? -1.0 : 1.0;
    r[0] = float(st * acosd(g));
    // The same ratio as a in NB_Setting_From_Z1, written with the angles alone. A zero 2theta
    // makes it 0/0, and the negated test turns that NaN into code 3.
    const double t = 2.0 * s * s / std::sqrt(4.0 * s * s - sind(nu) * sind(nu));
    if (!(std::fabs(t) <= 1.0)) {
        Lib_Error.ierr = 3;
        return r;
    }
    r[1] = float(phi - st * (acosd(t) - 90.0));
    return r;
}

// Inverse of FourC_To_NB for a bisecting setting: 2theta takes the sign of gamma, chi that of nu,
// and omega is returned as theta. (60, 30, 0) gives back (60, 30, 0, 0). Lib_Error is not touched.
std::array<float, 4> NB_To_FourC(const std::array<float, 3>& nb) {
    const double ga = nb[0], om = nb[1], nu = nb[2];
    const double sg = ga < 0.0 ? -1.0 : 1.0;
    const double tth = sg * acosd(std::clamp(cosd(ga) * cosd(nu), -1.0, 1.0));
    const double th = tth / 2.0;
    const double s = sind(th);
    const double chi = (nu < 0.0 ? -1.0 : 1.0) * std::fabs(asind(sind(nu) / (2.0 * s)));
    const double phi = om + sg * (acosd(2.0 * s * s / std::sqrt(4.0 * s * s - sind(nu) * sind(nu))) - 90.0);
    return {float(tth), float(th), float(chi), float(phi)};
}

}  // namespace vtlo
