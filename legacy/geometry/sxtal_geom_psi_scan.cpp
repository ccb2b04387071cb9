// The azimuthal scan of setting angles within the instrument's limits.
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/geometry/vtlo_geometry_calc.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

// Steps a crystal round its scattering vector and keeps a setting for each step, with a mark
// telling whether it fits the limits. One rotation brings z onto the direction t; each step
// follows it with a turn about t, and Get_OmegaChiPhi splits the product into angles. The module's
// error flag is cleared before each split and tested after it, so a failed step does not spoil the
// next.
Sxtal_Mat3 Times(const Sxtal_Mat3& a, const Sxtal_Mat3& b) {
    Sxtal_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return m;
}

float Fold_180(float x) {
    while (x > 180.0f || x < -180.0f) {
        if (x > 180.0f) x -= 360.0f;
        if (x < -180.0f) x += 360.0f;
    }
    return x;
}

}  // namespace

void Psi_Scan_Angles_In_Limits(const Sxtal_Vec3& z, float a, float psi_start, float psi_end, int32_t n,
                               vtlo::Mat_View<const float> limits, std::vector<float>& psi, std::vector<float>& omega,
                               std::vector<float>& chi, std::vector<float>& phi, std::vector<bool>& in_limits,
                               Sxtal_Mat3* m) {
    const std::size_t need = n > 0 ? static_cast<std::size_t>(n) : 0;
    for (auto* v : {&psi, &omega, &chi, &phi}) {
        // Vectors only grow: a longer one keeps its size, and its elements beyond n are cleared as
        // well.
        if (v->size() < need) v->resize(need);
        std::fill(v->begin(), v->end(), 0.0f);
    }
    if (in_limits.size() < need) in_limits.resize(need);
    std::fill(in_limits.begin(), in_limits.end(), false);

    // t lies in the y-z plane at the angle a from z: 0 gives z, 90 gives y.
    const Sxtal_Vec3 t{0.0f, Legacy_Sind_Sp(a), Legacy_Cosd_Sp(a)};
    Sxtal_Mat3 turn;
    Get_Rotation_Between_Vectors(z, t, turn);
    if (turn(1, 1) == -1.0f && turn(2, 2) == -1.0f && turn(3, 3) == -1.0f) {
        // z opposite to t: the half turn about x, which reverses every
        // vector of the y-z plane, instead of the inversion.
        turn = Sxtal_Mat3::Rows({{{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}});
    }
    // The rotation is delivered even when n asks for no steps.
    if (m) *m = turn;
    if (n <= 0) return;
    // Both ends are included: 0 to 90 with n = 4 steps by 30. A single step stays at psi_start and
    // avoids a division by zero.
    const float step = n > 1 ? (psi_end - psi_start) / static_cast<float>(n - 1) : 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const float p = static_cast<float>(i) * step + psi_start;
        const Sxtal_Mat3 g = Times(Legacy_Rot_Matrix_Axis(t, p), turn);
        float w = 0.0f, c = 0.0f, f = 0.0f;
        Reset_Geom_Calc_Error();
        Get_OmegaChiPhi(g, w, c, f, "D");
        if (Geom_Calc_Error) {
            vtlo::Write_Line(6, Geom_Calc_Message.Trimmed());
            // The slot keeps its zeros and false, so later results stay at their own index.
            continue;
        }
        const float first[3] = {w, c, f};
        // The same orientation reached with chi reversed: 10, 40, -20 becomes -170, -40, 160.
        const float second[3] = {Fold_180(w + 180.0f), Fold_180(-c), Fold_180(f + 180.0f)};
        const float* keep = first;
        bool inside = Legacy_In_Bounds(3, limits, vtlo::Vec_View<const float>(first, 3));
        // The second setting is used only when the first is outside and it is inside; if both
        // fail, the first is stored with the mark false.
        if (!inside && Legacy_In_Bounds(3, limits, vtlo::Vec_View<const float>(second, 3))) {
            keep = second;
            inside = true;
        }
        psi[slot] = p;
        omega[slot] = keep[0];
        chi[slot] = keep[1];
        phi[slot] = keep[2];
        in_limits[slot] = inside;
    }
}

}  // namespace vtlo_legacy
