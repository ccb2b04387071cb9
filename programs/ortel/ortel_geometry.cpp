// Ortel: crystal and orientation matrices, and the angle and detector-position
// routines of the point and area detectors (contract in ortel_geometry.h).
#include "programs/ortel/ortel_geometry.h"

#include <cmath>

namespace vtlo {

// Carries a reflection from its indices to diffractometer angles and on to a detector position,
// and back from a position to angles. Set-up runs in order: Set_Reciprocal_Cell, then
// Set_B_Matrix, then Set_UB_From_Pair, which reads the B matrix stored in s.ori. The setting
// routines multiply the indices by UB and solve the diffraction condition; Area_Detector_Setting
// then passes its angles to the position routine of its geometry. Angles are radians inside, while
// the cell and the zero offsets of the job are in degrees where this code reads them as angles.
Ortel_Vec3 Ortel_Mul(const Ortel_Mat3& m, const Ortel_Vec3& v) {
    Ortel_Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// Multiplies by the transpose without building it; for an orthonormal matrix that is the inverse.
Ortel_Vec3 Ortel_Mul_T(const Ortel_Mat3& m, const Ortel_Vec3& v) {
    Ortel_Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
    return r;
}

Ortel_Mat3 Ortel_Mul(const Ortel_Mat3& a, const Ortel_Mat3& b) {
    Ortel_Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

Ortel_Vec3 Ortel_Cross(const Ortel_Vec3& a, const Ortel_Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Ortel_Norm(const Ortel_Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Turn about z. At 90 degrees it takes x to -y, which fixes the sense of phi for the callers.
Ortel_Mat3 Ortel_Phi(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

// Turn about y. At 90 degrees it takes z to x.
Ortel_Mat3 Ortel_Chi(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

namespace {

// Zero counts as positive, so the result is never 0 and can be used as a factor.
float Sign_Of(float a) { return a < 0.0f ? -1.0f : 1.0f; }

// An angle whose magnitude is above pi, brought back by one turn.
float Wrap(float a) {
    // One turn is enough up to a magnitude of three pi: 3.5 becomes -2.783.
    if (std::fabs(a) > Ortel_Pi) a -= Ortel_Two_Pi * Sign_Of(a);
    return a;
}

// Nearest of the candidates a, b shifted by 0, +-2pi, +-4pi to the target.
float Nearest(float a, float b, float target) {
    const float shifts[5] = {-2.0f * Ortel_Two_Pi, -Ortel_Two_Pi, 0.0f, Ortel_Two_Pi, 2.0f * Ortel_Two_Pi};
    float cand[10];
    for (int i = 0; i < 5; ++i) {
        cand[2 * i] = a + shifts[i];
        cand[2 * i + 1] = b + shifts[i];
    }
    float d0 = std::fabs(cand[0] - target);
    float best = std::fmin(d0, Ortel_Pi);
    // The result stays 0 if no candidate lies within pi of the target. With a = 0.1, b = -0.1 and
    // target 6.2, b plus one turn, 6.183, wins over 6.383.
    float result = d0 > Ortel_Pi ? 0.0f : cand[0];
    for (int i = 1; i < 10; ++i) {
        float d = std::fabs(cand[i] - target);
        // On a tie the later candidate is taken.
        if (d <= best) {
            result = cand[i];
            best = std::fmin(best, d);
        }
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------

void Set_Reciprocal_Cell(Ortel_Job& s) {
    // Must run again after a change of the cell, because B, the volume and the listings use what
    // is stored here. The trig arrays hold three sines followed by three cosines.
    Orientation_State& o = s.ori;
    const auto& cell = s.job.Cell;
    float sn[3], cs[3];
    for (int i = 0; i < 3; ++i) {
        float ang = cell[3 + i];
        // A right angle gets exact values, as the float cosine of 90 degrees is not quite zero and
        // would leave small stray terms in B.
        if (std::fabs(ang - 90.0f) < 1.0e-4f) {
            sn[i] = 1.0f;
            cs[i] = 0.0f;
        } else {
            sn[i] = std::sin(ang / Ortel_Rad);
            cs[i] = std::cos(ang / Ortel_Rad);
        }
        o.CellTrig[i] = sn[i];
        o.CellTrig[3 + i] = cs[i];
    }
    // Square of the volume of a cell with unit edges. It must be positive, so the three angles
    // have to be able to close a cell. For 90, 90, 120 it is 1 - 0.25 = 0.75, and the volume is
    // 0.866 times the product of the edges.
    float rad = 1.0f + 2.0f * cs[0] * cs[1] * cs[2] - cs[0] * cs[0] - cs[1] * cs[1] - cs[2] * cs[2];
    float v = cell[0] * cell[1] * cell[2] * std::sqrt(rad);
    o.CellVolume = v;
    o.ReciprocalCell[0] = cell[1] * cell[2] * sn[0] / v;
    o.ReciprocalCell[1] = cell[2] * cell[0] * sn[1] / v;
    o.ReciprocalCell[2] = cell[0] * cell[1] * sn[2] / v;
    float rc[3];
    // Cosines of the reciprocal angles. With gamma = 120 and two right angles, the third is (0 +
    // 0.5) / 1 = 0.5, so gamma* is 60 degrees.
    rc[0] = (cs[1] * cs[2] - cs[0]) / (sn[1] * sn[2]);
    rc[1] = (cs[2] * cs[0] - cs[1]) / (sn[0] * sn[2]);
    rc[2] = (cs[0] * cs[1] - cs[2]) / (sn[0] * sn[1]);
    for (int i = 0; i < 3; ++i) {
        float a = std::acos(rc[i]);
        o.ReciprocalCell[3 + i] = a * Ortel_Rad;
        o.ReciprocalTrig[i] = std::sin(a);
        o.ReciprocalTrig[3 + i] = rc[i];
    }
}

// Upper triangular, with a* along x and b* in the xy plane. There is no factor of two pi, so the
// vectors have length 1/d, which the sine of theta below relies on. The result goes to b and is
// not stored in the job here.
void Set_B_Matrix(const Ortel_Job& s, Ortel_Mat3& b) {
    const Orientation_State& o = s.ori;
    const auto& r = o.ReciprocalCell;
    const auto& t = o.ReciprocalTrig;  // sin alpha*, beta*, gamma*, cos ...
    b = {{{r[0], r[1] * t[5], r[2] * t[4]},
          {0.0f, r[1] * t[2], -r[2] * t[1] * o.CellTrig[3]},
          {0.0f, 0.0f, 1.0f / s.job.Cell[2]}}};
}

// Columns are the direction of p, the in-plane normal to it, and the normal of the plane of p and
// q. For p = (2,0,0) and q = (1,1,0) they are x, y and z, so q only fixes the plane. A zero or
// parallel pair leaves zero columns instead of dividing by zero, and the result is then no
// rotation.
Ortel_Mat3 Orthonormal_Triad(const Ortel_Vec3& p, const Ortel_Vec3& q) {
    Ortel_Vec3 t1{}, t3{};
    float lp = Ortel_Norm(p);
    if (lp > 0.0f) t1 = {p[0] / lp, p[1] / lp, p[2] / lp};
    Ortel_Vec3 c = Ortel_Cross(p, q);
    float lc = Ortel_Norm(c);
    if (lc > 0.0f) t3 = {c[0] / lc, c[1] / lc, c[2] / lc};
    Ortel_Vec3 t2 = Ortel_Cross(t3, t1);
    Ortel_Mat3 m{};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = t1[i];
        m[i][1] = t2[i];
        m[i][2] = t3[i];
    }
    return m;
}

// The two reflections must not be parallel. The first one is matched exactly in direction, the
// second only in the plane it spans with the first, so an error in the angle between them falls on
// the second.
void Set_UB_From_Pair(Ortel_Job& s, const std::array<float, 6>& h, const std::array<float, 6>& u) {
    const Ortel_Mat3& b = s.ori.BMatrix;
    Ortel_Vec3 c1 = Ortel_Mul(b, Ortel_Vec3{h[0], h[1], h[2]});
    Ortel_Vec3 c2 = Ortel_Mul(b, Ortel_Vec3{h[3], h[4], h[5]});
    Ortel_Mat3 tc = Orthonormal_Triad(c1, c2);
    Ortel_Mat3 tp = Orthonormal_Triad({u[0], u[1], u[2]}, {u[3], u[4], u[5]});
    Ortel_Mat3 um{};
    // Product of the measured triad with the transpose of the crystal triad: it takes each crystal
    // axis to its measured partner.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) um[i][j] = tp[i][0] * tc[j][0] + tp[i][1] * tc[j][1] + tp[i][2] * tc[j][2];
    s.ori.UMatrix = um;
    s.ori.UB = Ortel_Mul(um, b);
}

// The axes come from the pair as it stands on entry and stay fixed through the three turns; they
// are not rebuilt after each one.
void Rotate_Orienting_Pair(std::array<float, 6>& u, const std::array<float, 3>& angles) {
    Ortel_Mat3 t = Orthonormal_Triad({u[0], u[1], u[2]}, {u[3], u[4], u[5]});
    Ortel_Vec3 tv[3];
    for (int k = 0; k < 3; ++k) tv[k] = {t[0][k], t[1][k], t[2][k]};
    // axis t1 (then t2, t3), axis t3 (then t1, t2), axis t2 (then t3, t1)
    const int axes[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (int r = 0; r < 3; ++r) {
        float d = angles[r] * 0.01745329f;
        // Second-order cosine with the angle itself as sine, meant for small corrections in
        // degrees. One degree gives d = 0.01745 and c = 0.999848; the squared length of the turned
        // part grows by d^4/4, about 2e-8.
        float c = 1.0f - d * d / 2.0f;
        Ortel_Mat3 a{};
        // The turning axis is the first column, so the component x[0] is left unchanged below.
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) a[i][k] = tv[axes[r][k]][i];
        // u + A (M - I) A^T u: the same turn, and exactly u for a zero angle
        for (int v = 0; v < 2; ++v) {
            Ortel_Vec3 x = Ortel_Mul_T(a, Ortel_Vec3{u[3 * v], u[3 * v + 1], u[3 * v + 2]});
            Ortel_Vec3 dx = {0.0f, (c - 1.0f) * x[1] - d * x[2], d * x[1] + (c - 1.0f) * x[2]};
            Ortel_Vec3 w = Ortel_Mul(a, dx);
            for (int i = 0; i < 3; ++i) u[3 * v + i] += w[i];
        }
    }
}

// ---------------------------------------------------------------------------

void Four_Circle_Setting(const Ortel_Job& s, const Ortel_Vec3& h, int32_t sign, const std::array<float, 4>& obs,
                         std::array<float, 4>& setting, float& psi, int32_t& mode_status) {
    // Read before the variable is reused as status. On return 0 means solved, 1 that the sine of
    // theta exceeds one, 2 that the scattering vector is practically zero.
    const bool nearest = mode_status == 1;
    float o1 = 0.0f, o2 = 0.0f, o3 = 0.0f;
    if (s.job.GeometryCode == 3) {
        o1 = s.det.WorkingZeros[0];
        o2 = s.det.WorkingZeros[1];
        o3 = s.det.WorkingZeros[2];
    }
    Ortel_Vec3 v = Ortel_Mul(s.ori.UB, h);
    float len = Ortel_Norm(v);
    auto zero = [&]() {
        // The fourth angle is not cleared, so after a failure it keeps what the caller put there.
        setting[0] = setting[1] = setting[2] = 0.0f;
        psi = 0.0f;
    };
    if (len < 1.0e-6f) {
        mode_status = 2;
        zero();
        return;
    }
    // Bragg's law with a vector of length 1/d: wavelength 1.5 and length 0.8 give 0.6, a theta of
    // 36.87 degrees.
    float st = 0.5f * s.job.Wavelength * len;
    if (std::fabs(st) > 1.0f) {
        mode_status = 1;
        zero();
        return;
    }
    mode_status = 0;
    float theta = std::asin(st);
    float sg = static_cast<float>(sign);
    if (!nearest) {
        // Bisecting setting with omega equal to theta. A negative sign reverses the first three
        // angles and moves phi by half a turn, which describes the same reflection from the other
        // side. The working zeros are not added on this path.
        setting[0] = 2.0f * theta * sg;
        setting[1] = theta * sg;
        setting[2] = sg * std::atan2(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
        setting[3] = std::atan2(v[1], v[0]) + (sg - 1.0f) * Ortel_Pi / 2.0f;
        for (float& a : setting)
            if (std::fabs(a) >= Ortel_Pi) a -= Ortel_Two_Pi * Sign_Of(a);
        psi = 0.0f;
        return;
    }
    // Removes the zeros and folds a negative setting onto the positive one, so one solution serves
    // both; the factor sg at the end undoes the fold.
    float a1 = (obs[0] - o1) * sg, a2 = (obs[1] - o2) * sg, a3 = (obs[2] - o3) * sg;
    float p = obs[3];
    if (sign == -1) p = obs[3] >= 0.0f ? obs[3] - Ortel_Pi : obs[3] + Ortel_Pi;
    float t = Nearest(2.0f * theta, -2.0f * theta, a1);
    Ortel_Vec3 w = Ortel_Mul(Ortel_Phi(p), Ortel_Vec3{v[0] / len, v[1] / len, v[2] / len});
    // Chi has to bring the vector into the horizontal plane, where the third component of x
    // vanishes. Two values half a turn apart do that, and the one nearer to the observed chi is
    // kept.
    float c0 = std::atan2(w[2], w[0]);
    float ch = Nearest(c0, c0 + Ortel_Pi, a3);
    Ortel_Vec3 x = Ortel_Mul(Ortel_Chi(ch), w);
    float pp = std::atan2(x[0], -x[1]);
    float r = std::fabs(x[0] * x[0] + x[1] * x[1] - st * st);
    // Clears rounding noise close to a sine of 1, where the square root would magnify it.
    if (r < 1.0e-5f) r = 0.0f;
    // Angle between the vector and its diffracting direction, 90 degrees minus theta: a sine of
    // 0.6 gives atan2(0.8, 0.6) = 53.13 degrees. The two omega solutions lie this far on either
    // side of pp.
    float q = std::atan2(std::sqrt(r), st);
    float om = Nearest(pp + q, pp - q, a2);
    setting[0] = o1 + t * sg;
    setting[1] = o2 + om * sg;
    setting[2] = o3 + ch * sg;
    // Phi is taken as observed; the other angles were solved for it.
    setting[3] = obs[3];
    // Uses the observed omega and chi, not the fitted ones. It vanishes at omega equal to theta
    // while the cosine of chi is positive.
    psi = std::atan2(-std::sin(a2 - theta) * std::sin(a3), std::cos(a3));
}

void Normal_Beam_Setting(const Ortel_Job& s, const Ortel_Vec3& h, int32_t& sign, float& gamma, float& omega,
                         float& nu, float& theta, int32_t& flag_status) {
    // On entry a nonzero value asks for the zero offsets; on return the variable holds 0 or a
    // failure code from 2 to 5. A failure leaves the four angles at zero.
    const bool offsets = flag_status != 0;
    gamma = omega = nu = theta = 0.0f;
    if (sign == 0) sign = 1;
    const float lam = s.job.Wavelength;
    Ortel_Vec3 v = Ortel_Mul(s.ori.UB, h);
    float len = Ortel_Norm(v);
    if (len < 1.0e-6f) {
        flag_status = 5;
        return;
    }
    float st = 0.5f * lam * len;
    if (std::fabs(st) > 1.0f) {
        flag_status = 2;
        return;
    }
    float th = std::asin(st);
    float sn = lam * v[2];
    if (std::fabs(sn) > 1.0f) {
        flag_status = 3;
        return;
    }
    float cn = std::sqrt(1.0f - sn * sn);
    // Cosine of gamma from the condition that the diffracted ray lies on the Ewald sphere. For
    // wavelength 1 and v = (0.6, 0, 0) it is (0.64 + 1) / 2 = 0.82, gamma 34.9 degrees. Outside -1
    // to 1 no turn about the vertical axis makes the reflection diffract.
    float c = (1.0f - lam * lam * (v[0] * v[0] + v[1] * v[1]) + 1.0f - sn * sn) / (2.0f * cn);
    if (std::fabs(c) > 1.0f) {
        flag_status = 4;
        return;
    }
    flag_status = 0;
    float sg = static_cast<float>(sign);
    float sgam = std::sqrt(1.0f - c * c);
    float k = 1.0f - cn * c;
    // Azimuth of the vector plus the turn to its diffracting position, as a single atan2. In the
    // example above k = 0.18 and sgam = 0.572, so omega is 17.46 degrees, which is theta as
    // expected for nu = 0.
    omega = std::atan2(v[1] * sg * cn * sgam + v[0] * k, v[0] * sg * cn * sgam - v[1] * k);
    gamma = sg * std::acos(c);
    nu = std::asin(sn);
    theta = th * sg;
    if (offsets) {
        gamma += s.job.ZeroOffsets[0] / Ortel_Rad;
        omega += s.job.ZeroOffsets[1] / Ortel_Rad;
        nu += s.job.ZeroOffsets[2] / Ortel_Rad;
    }
}

// With degrees set, the three input angles are converted in place and restored at the end, so they
// can return with a rounding change. Gamma and nu must not both be zero, since the sine of theta
// is a divisor.
void NB_To_Four_Circle(float& two_theta, float& theta, float& chi, float& phi, float& gamma, float& omega,
                       float& nu, bool degrees) {
    if (degrees) {
        gamma /= Ortel_Rad;
        omega /= Ortel_Rad;
        nu /= Ortel_Rad;
    }
    float sg = Sign_Of(gamma);
    two_theta = sg * std::acos(std::cos(gamma) * std::cos(nu));
    theta = two_theta / 2.0f;
    float st = std::sin(theta);
    chi = Sign_Of(nu) * std::fabs(std::asin(std::sin(nu) / (2.0f * st)));
    // At nu = 0 the arccosine is 90 degrees minus the size of theta, so phi reduces to omega minus
    // theta.
    phi = omega + sg * (std::acos(2.0f * st * st / std::sqrt(4.0f * st * st - std::sin(nu) * std::sin(nu))) -
                        Ortel_Pi / 2.0f);
    if (degrees) {
        two_theta *= Ortel_Rad;
        theta *= Ortel_Rad;
        chi *= Ortel_Rad;
        phi *= Ortel_Rad;
        gamma *= Ortel_Rad;
        omega *= Ortel_Rad;
        nu *= Ortel_Rad;
    }
}

// ---------------------------------------------------------------------------

void Area_Detector_Setting(const Ortel_Job& s, const Ortel_Vec3& h, const Ortel_Vec3& setting, int32_t& sign,
                           float& x, float& y, float& z, float& gamma, float& omega, float& nu, float& theta,
                           int32_t& status) {
    // Cleared first, so a return with a nonzero status hands back zeros and not values of an
    // earlier reflection.
    x = y = z = gamma = omega = nu = theta = 0.0f;
    if (h[0] * h[0] + h[1] * h[1] + h[2] * h[2] <= 1.0e-6f) {
        status = 5;
        return;
    }
    if (sign == 0) sign = 1;
    const float lam = s.job.Wavelength;
    const int32_t geo = s.job.GeometryCode;
    Ortel_Vec3 v = Ortel_Mul(s.ori.UB, h);
    float q2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The same limit as a sine of theta above one. It can be tested before the chi and phi turns
    // because they keep the length.
    if (q2 > 4.0f / (lam * lam)) {
        status = 2;
        return;
    }
    if (geo == 1 || geo == 5) {
        // Here the setting holds the detector's gamma, then chi and phi. The crystal is turned by
        // phi first and chi second, after which only omega is left to solve, as in the normal-beam
        // case.
        v = Ortel_Mul(Ortel_Chi(setting[1] - s.det.WorkingZeros[4]), Ortel_Mul(Ortel_Phi(setting[2]), v));
        q2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    }
    float sn = lam * v[2];
    if (std::fabs(sn) > 1.0f) {
        status = 3;
        return;
    }
    float cn = std::sqrt(1.0f - sn * sn);
    float c = (2.0f - lam * lam * q2) / (2.0f * cn);
    if (std::fabs(c) > 1.0f) {
        status = 4;
        return;
    }
    status = 0;
    float sg = static_cast<float>(sign);
    float sgam = std::sqrt(1.0f - c * c);
    float k = 1.0f - cn * c;
    omega = std::atan2(v[1] * sg * cn * sgam + v[0] * k, v[0] * sg * cn * sgam - v[1] * k);
    gamma = sg * std::acos(c);
    nu = std::asin(sn);
    // Never negative, whatever the sign, unlike the theta of Normal_Beam_Setting.
    theta = std::acos(cn * c) / 2.0f;
    if (geo == 1 || geo == 5)
        Detector_Position_4C(s, setting, gamma, omega, nu, x, y, z);
    else if (geo == 2)
        Detector_Position_NB(s, setting, gamma, omega, nu, x, y, z);
}

// IPSD selects the detector surface. The flat branch takes its x and z zeros from WorkingZeros,
// the other two from ZeroOffsets; Detector_Angles_4C makes the same choice, and the two must stay
// matched for a position to convert there and back.
void Detector_Position_4C(const Ortel_Job& s, const Ortel_Vec3& setting, float gamma, float omega, float nu,
                          float& x, float& y, float& z) {
    const Detector_State& d = s.det;
    const float xz = s.job.ZeroOffsets[0], zz = s.job.ZeroOffsets[1];
    const float wz3 = d.WorkingZeros[2];
    const float dist = d.DS0 - wz3;
    float delta = gamma - setting[0];
    if (d.IPSD == 2) {
        x = d.WorkingZeros[0] + dist * std::tan(delta);
        // Away from the centre the ray travels dist / cos(delta) horizontally before it meets the
        // plane. The next branch is curved in gamma at constant radius and has no such factor.
        z = d.WorkingZeros[1] + dist * std::tan(nu) / std::cos(delta);
    } else if (d.IPSD == 3) {
        x = dist * delta + xz;
        z = dist * std::tan(nu) + zz;
    } else {
        float alpha = std::atan2(std::tan(nu), std::cos(delta));
        // Without offsets this direction is undefined, but r is then 0 and ap equals alpha.
        float beta = (zz == 0.0f && wz3 == 0.0f) ? 0.0f : std::atan2(-zz, -wz3);
        float r = std::sqrt(zz * zz + wz3 * wz3);
        // Sine rule in the plane of the arc: corrects the elevation for a crystal that is not at
        // the centre of curvature. z is then the arc length at radius DS0.
        float ap = alpha + std::asin(r * std::sin(alpha - beta) / d.DS0);
        z = d.DS0 * ap;
        x = (d.DS0 * std::cos(ap) - wz3) * std::tan(delta) + xz;
    }
    y = Wrap(omega + d.WorkingZeros[3]);
    // Mirrors z about the anode centre: with centre 64, 60 becomes 68. Applying it twice restores
    // the value, so the inverse routine does the same as its first step.
    if (d.IORD == 2) z = 2.0f * d.AnodeCentre - z;
}

void Detector_Angles_4C(const Ortel_Job& s, float x, float y, float z, float gamma0, float& gamma, float& omega,
                        float& nu, float& theta) {
    const Detector_State& d = s.det;
    const float xz = s.job.ZeroOffsets[0], zz = s.job.ZeroOffsets[1];
    const float wz3 = d.WorkingZeros[2];
    const float dist = d.DS0 - wz3;
    if (d.IORD == 2) z = 2.0f * d.AnodeCentre - z;
    if (d.IPSD == 2) {
        float delta = std::atan2(x - d.WorkingZeros[0], dist);
        gamma = gamma0 + delta;
        nu = std::atan2(z - d.WorkingZeros[1], dist / std::cos(delta));
    } else if (d.IPSD == 3) {
        gamma = gamma0 + (x - xz) / dist;
        nu = std::atan2(z - zz, dist);
    } else {
        float ap = z / d.DS0;
        // Horizontal distance from the crystal to the point on the arc, undoing the x formula of
        // the forward routine.
        float dd = d.DS0 * std::cos(ap) - wz3;
        float xp = x - xz;
        float delta = std::atan2(xp, dd);
        gamma = gamma0 + delta;
        nu = std::atan2(d.DS0 * std::sin(ap) - zz, std::sqrt(xp * xp + dd * dd));
    }
    omega = Wrap(y - d.WorkingZeros[3]);
    theta = std::acos(std::cos(gamma) * std::cos(nu)) / 2.0f;
}

// Direction 0 goes from position to angles, another value from angles to position; the side not
// given is overwritten.
void Convert_Detector_4C(const Ortel_Job& s, int32_t direction, float& x, float& y, float& z,
                         const Ortel_Vec3& setting, float& gamma, float& omega, float& nu, float& theta) {
    if (direction == 0)
        Detector_Angles_4C(s, x, y, z, setting[0], gamma, omega, nu, theta);
    else
        Detector_Position_4C(s, setting, gamma, omega, nu, x, y, z);
}

namespace {

struct NB_Frame {
    Ortel_Vec3 n, ex, ez;
};

// Unit vectors of a flat detector centred at gamma0 and nu0: its normal n and its in-plane axes,
// with the direct beam along y. At zero angles ex is -x, so the coordinate falls as gamma rises,
// the reverse of Detector_Position_4C.
NB_Frame Frame_NB(float gamma0, float nu0) {
    float c0 = std::cos(gamma0), s0 = std::sin(gamma0), c1 = std::cos(nu0), s1 = std::sin(nu0);
    return {{c1 * s0, c1 * c0, s1}, {-c0, s0, 0.0f}, {-s1 * s0, -s1 * c0, c1}};
}

float Dot(const Ortel_Vec3& a, const Ortel_Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void Detector_Position_NB(const Ortel_Job& s, const Ortel_Vec3& setting, float gamma, float omega, float nu,
                          float& x, float& y, float& z) {
    const Detector_State& d = s.det;
    const float dist = d.DS0 - d.WorkingZeros[2];
    NB_Frame f = Frame_NB(setting[0], setting[1]);
    Ortel_Vec3 k = {std::sin(gamma) * std::cos(nu), std::cos(gamma) * std::cos(nu), std::sin(nu)};
    float nk = Dot(f.n, k);
    // Stretches the unit ray by dist / nk until it reaches the plane. The ray must point towards
    // the detector, with nk positive.
    x = d.WorkingZeros[0] + dist * Dot(f.ex, k) / nk;
    z = d.WorkingZeros[1] + dist * Dot(f.ez, k) / nk;
    y = omega;
}

void Detector_Angles_NB(const Ortel_Job& s, float x, float y, float z, float gamma0, float nu0, float& gamma,
                        float& omega, float& nu, float& theta) {
    const Detector_State& d = s.det;
    const float dist = d.DS0 - d.WorkingZeros[2];
    NB_Frame f = Frame_NB(gamma0, nu0);
    float xp = x - d.WorkingZeros[0], zp = z - d.WorkingZeros[1];
    Ortel_Vec3 p{};
    // Rebuilds the point in space from the centre and the two in-plane offsets. An offset of 100
    // at distance 1000, with gamma0 and nu0 zero, gives (-100, 1000, 0) and a gamma of -5.71
    // degrees.
    for (int i = 0; i < 3; ++i) p[i] = xp * f.ex[i] + zp * f.ez[i] + dist * f.n[i];
    gamma = std::atan2(p[0], p[1]);
    nu = std::atan2(p[2], std::sqrt(p[0] * p[0] + p[1] * p[1]));
    omega = Wrap(y);
    theta = std::acos(std::cos(gamma) * std::cos(nu)) / 2.0f;
}

void Convert_Detector_NB(const Ortel_Job& s, int32_t direction, float& x, float& y, float& z,
                         const Ortel_Vec3& setting, float& gamma, float& omega, float& nu, float& theta) {
    if (direction == 0)
        Detector_Angles_NB(s, x, y, z, setting[0], setting[1], gamma, omega, nu, theta);
    else
        Detector_Position_NB(s, setting, gamma, omega, nu, x, y, z);
}

}  // namespace vtlo
