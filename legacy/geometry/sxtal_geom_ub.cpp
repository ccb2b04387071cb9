// UB matrices from two reflections, from observed scattering vectors and
// from a reflection of a zone.
#include <cmath>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

Sxtal_Vec3 Times(const Sxtal_Mat3& m, const Sxtal_Vec3& v) {
    Sxtal_Vec3 r{};
    for (int i = 1; i <= 3; ++i)
        r[static_cast<std::size_t>(i - 1)] = m(i, 1) * v[0] + m(i, 2) * v[1] + m(i, 3) * v[2];
    return r;
}

// Computes a·g·b. With the reciprocal metric GR and two index vectors this is the scalar product
// of the reflections, so the root of a vector with itself is its length.
float Metric_Dot(const Sxtal_Mat3& g, const Sxtal_Vec3& a, const Sxtal_Vec3& b) {
    const Sxtal_Vec3 gb = Times(g, b);
    return a[0] * gb[0] + a[1] * gb[1] + a[2] * gb[2];
}

// The in-plane observed vector of a reflection of length d at Bragg angle
// theta with the crystal turned to omega (chi = phi = 0): Rz(omega)
// (d cos theta, -d sin theta, 0).
Sxtal_Vec3 Equatorial_Vector(float d, float theta, float omega) {
    // Before the turn the vector lies at angle -theta from x, so afterwards it lies at omega -
    // theta. With d = 1 and theta = omega = 30, the components (0.866, -0.5) are turned into (1,
    // 0), the bisecting case.
    const float x = d * Legacy_Cosd_Sp(theta), y = -d * Legacy_Sind_Sp(theta);
    const float c = Legacy_Cosd_Sp(omega), s = Legacy_Sind_Sp(omega);
    return {c * x - s * y, s * x + c * y, 0.0f};
}

constexpr const char* Outside_Sphere = "The reflection is outside the resolution sphere, no UB-matrix can be calculated";

// The two observed vectors of a pair of reflections, the first (g) at omega,
// the second turned by their angle from it; false when either lies outside
// the resolution sphere.
bool Pair_Vectors(float wave, const Sxtal_Mat3& gr, const Sxtal_Vec3& g, const Sxtal_Vec3& t, float omega,
                  Sxtal_Vec3& wg, Sxtal_Vec3& wt) {
    const float dg = std::sqrt(Metric_Dot(gr, g, g)), dt = std::sqrt(Metric_Dot(gr, t, t));
    // These are the sines of the Bragg angles. The negated tests below refuse NaN along with
    // values beyond 1, before the arcsines are taken.
    const float sg = 0.5f * dg * wave, st = 0.5f * dt * wave;
    if (!(std::fabs(sg) <= 1.0f) || !(std::fabs(st) <= 1.0f)) return false;
    const float thg = Legacy_Asind_Sp(sg), tht = Legacy_Asind_Sp(st);
    const float alpha = Legacy_Acosd_Sp(Metric_Dot(gr, g, t) / dg / dt);
    wg = Equatorial_Vector(dg, thg, omega);
    // Equatorial_Vector subtracts tht again, so the second vector points to omega - thg + alpha,
    // exactly alpha beyond the first. With omega 30, thg 20, tht 25 and alpha 60, the argument is
    // 95 and the directions are 10 and 70.
    wt = Equatorial_Vector(dt, tht, omega - thg + tht + alpha);
    return true;
}

}  // namespace

// Builds one orthonormal frame from the two reflections in the crystal's Cartesian system and one
// from the observed vectors. The rotation between the frames is U, and ub is U times b. A failure
// in either frame gives a zero matrix and status -1.
void UB_From_Observed_Vectors(const Sxtal_Mat3& b, const Sxtal_Vec3& h1, const Sxtal_Vec3& h2, const Sxtal_Vec3& w1,
                              const Sxtal_Vec3& w2, Sxtal_Mat3& ub, int32_t& status) {
    status = 0;
    Sxtal_Vec3 u1 = Times(b, h1), u2 = Times(b, h2);
    Sxtal_Mat3 tc, tphi;
    Orthonormal_Frame_Of_Vectors(u1, u2, tc, status);
    // The second frame is tried only after the first succeeded, since its call would otherwise
    // replace the status.
    if (status == 0) {
        Sxtal_Vec3 v1 = w1, v2 = w2;
        Orthonormal_Frame_Of_Vectors(v1, v2, tphi, status);
    }
    if (status != 0) {
        ub = Sxtal_Mat3{};
        status = -1;
        return;
    }
    Sxtal_Mat3 u;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            // The indices of tc are exchanged to multiply by its transpose, which is its inverse
            // because the frame is orthonormal.
            for (int k = 1; k <= 3; ++k) s += tphi(i, k) * tc(j, k);
            u(i, j) = s;
        }
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            // The cell metric enters through b alone; the observed vectors contribute just the
            // orientation.
            for (int k = 1; k <= 3; ++k) s += u(i, k) * b(k, j);
            ub(i, j) = s;
        }
}

void UB_From_Two_Reflections(float wave, const LEGACY_CELL_TYPE& cell, const Sxtal_Vec3& h1, const Sxtal_Vec3& h2,
                             float omega, Sxtal_Mat3& ub, bool& ok, vtlo::Fixed_String& message) {
    ok = true;
    message = "";
    // Two parallel reflections leave the turn about their common direction open. This and the
    // sphere test return before ub is written.
    if (Legacy_Co_Linear_R(h1, h2, 3)) {
        ok = false;
        message = "The two provided reflections are co-linear, no UB-matrix can be calculated";
        return;
    }
    // Reflection 2 diffracts at omega; reflection 1 is turned from it.
    Sxtal_Vec3 w1{}, w2{};
    // The pair is passed in reverse because omega belongs to h2. The outputs are reversed to
    // match, so w1 still goes with h1 and w2 with h2 in the call that follows.
    if (!Pair_Vectors(wave, cell.GR, h2, h1, omega, w2, w1)) {
        ok = false;
        message = Outside_Sphere;
        return;
    }
    int32_t status = 0;
    UB_From_Observed_Vectors(cell.BL_M, h1, h2, w1, w2, ub, status);
    if (status != 0) {
        ok = false;
        message = "Error in the calculation of UB-matrix ";
    }
}

// One measured reflection h and the zone axis fix the orientation: a second reflection of the zone
// is taken from the computed basis and its vector is derived from the cell. Here omega belongs to
// the first vector of the pair, h.
void UB_From_Reflection_Plane(float wave, const LEGACY_CELL_TYPE& cell, LEGACY_ZONE_BASIS_TYPE& zone,
                              const Sxtal_Vec3& h, float omega, Sxtal_Mat3& ub, bool& ok,
                              vtlo::Fixed_String& message) {
    ok = true;
    message = "";
    const Sxtal_Vec3 uvw{static_cast<float>(zone.uvw[0]), static_cast<float>(zone.uvw[1]),
                         static_cast<float>(zone.uvw[2])};
    // The zone law: h lies in the plane perpendicular to the axis when hu + kv + lw is 0. For the
    // axis (0,0,1), (1,2,0) gives 0 and passes, while (1,0,1) gives 1 and is refused. The
    // tolerance of 0.01 leaves room for indices that are not exact integers.
    const float p = uvw[0] * h[0] + uvw[1] * h[1] + uvw[2] * h[2];
    if (!(std::fabs(p) <= 0.01f)) {
        ok = false;
        message = vtlo::Fmt("(a,3f8.3,a,3f8.3)", "The given reflection: ", h[0], h[1], h[2],
                            " is not perpendicular to: ", uvw[0], uvw[1], uvw[2]);
        return;
    }
    // The axis is copied because zone is also the output of the next call, which could otherwise
    // change its own input.
    const std::array<int32_t, 3> axis = zone.uvw;
    Legacy_Get_Basis_From_UVW(1.0f, axis, cell, zone, ok);
    if (!ok) {
        message = "Error in the calculation of reflection plane ";
        return;
    }
    auto real = [](const std::array<int32_t, 3>& v) {
        return Sxtal_Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    };
    Sxtal_Vec3 v = real(zone.vec1);
    // A basis vector parallel to h defines no plane with it. The two basis vectors are not
    // parallel to each other, so the second one then serves.
    if (Legacy_Co_Linear_R(h, v, 3)) v = real(zone.vec2);
    Sxtal_Vec3 wh{}, wv{};
    if (!Pair_Vectors(wave, cell.GR, h, v, omega, wh, wv)) {
        ok = false;
        message = Outside_Sphere;
        return;
    }
    int32_t status = 0;
    UB_From_Observed_Vectors(cell.BL_M, h, v, wh, wv, ub, status);
    if (status != 0) {
        ok = false;
        message = "Error in the calculation of UB-matrix ";
    }
}

}  // namespace vtlo_legacy
