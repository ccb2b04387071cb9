// Cartesian vectors of lattice vectors and the lattice directions nearest to
// Cartesian directions.
#include <cmath>

#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"

namespace vtlo {

using namespace metrics_detail;

namespace {

using D3 = std::array<double, 3>;

D3 Apply(const Mat3& m, const D3& v) {
    D3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += double(m[i][j]) * v[j];
    return r;
}

// Codes match in all-lower or all-upper case only; anything else, such as "Bl", returns a zero
// vector without an error. For "R" the metric GR first turns reciprocal components into direct
// ones, so "D" and "R" results share one Cartesian frame and can be compared; "BLD" uses GD the
// opposite way to reach the BL_M frame.
D3 Cartesian(std::string_view code, const D3& v, const CELL_G_TYPE& g) {
    const std::string_view c = Trim_Right(code);
    if (c == "d" || c == "D") return Apply(g.Cr_Orth_cel, v);
    if (c == "r" || c == "R") return Apply(g.Cr_Orth_cel, Apply(g.GR, v));
    if (c == "bl" || c == "BL") return Apply(g.BL_M, v);
    if (c == "bld" || c == "BLD") return Apply(g.BL_M, Apply(g.GD, v));
    return D3{};
}

constexpr double Eps_Float = 1.1920929e-7;

// A vector no longer than the threshold is returned unscaled, so a zero vector stays zero instead
// of becoming NaN.
D3 Unit(const D3& v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > Eps_Float) return {v[0] / n, v[1] / n, v[2] / n};
    return v;
}

Vec3 To_F(const D3& v) { return {float(v[0]), float(v[1]), float(v[2])}; }

}  // namespace

Vec3 Cartesian_Vector(std::string_view code, const Vec3& vec, const CELL_G_TYPE& cell_g) {
    return To_F(Cartesian(code, {vec[0], vec[1], vec[2]}, cell_g));
}

Vec3 Unit_Cartesian_Vector(std::string_view code, const Vec3& vec, const CELL_G_TYPE& cell_g) {
    return To_F(Unit(Cartesian(code, {vec[0], vec[1], vec[2]}, cell_g)));
}

// Exhaustive search over indices up to nmax. The direction must already have unit length, because
// only the lattice vector is normalised before the dot product. A negative nmax leaves a zero
// vector and 180 degrees.
void Nearest_Lattice_Vector(const Vec3& dir, const CELL_G_TYPE& cell_g, std::string_view code, int32_t nmax,
                            Vec3& near, float& angle) {
    near = {0.0f, 0.0f, 0.0f};
    angle = 180.0f;
    if (nmax < 0) return;
    // Any code containing d or D selects direct space; all others search reciprocal space.
    const bool direct = Upper_Case(code).find('D') != std::string::npos;
    const char* space = direct ? "D" : "R";
    const D3 d = {dir[0], dir[1], dir[2]};
    double best = 180.0;
    // Starting i at 0 is enough, since each vector also stands for its opposite through the
    // folding below.
    for (int32_t i = 0; i <= nmax; ++i)
        for (int32_t j = -nmax; j <= nmax; ++j)
            for (int32_t k = -nmax; k <= nmax; ++k) {
                const D3 w = Unit(Cartesian(space, {double(i), double(j), double(k)}, cell_g));
                // arccos clamped: an exactly parallel vector gives 0, not NaN
                const double theta = std::fabs(acosd_clamped(d[0] * w[0] + d[1] * w[1] + d[2] * w[2]));
                // An angle of 150 degrees counts as 30 with the indices negated, so the stored
                // vector points along the direction and not against it.
                const double folded = theta > 90.0 ? 180.0 - theta : theta;
                // The strict comparison keeps the first of equal candidates. The null vector
                // scores 90 degrees, so it is returned only when nmax is 0.
                if (folded < best) {
                    best = folded;
                    const float sgn = theta > 90.0 ? -1.0f : 1.0f;
                    near = {sgn * i, sgn * j, sgn * k};
                }
            }
    angle = static_cast<float>(best);
}

// Reads dir_cos, whose columns are the three directions and whose rows are Cartesian components,
// and fills the angles from it. The columns must be unit vectors.
void Get_Direction_Angles(DIRECTION_ANGLES_TYPE& rec, const CELL_G_TYPE& cell_g, int32_t nmax) {
    rec.dir_ang_aux = Mat3{};
    rec.axis_ang_d = Mat3{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) rec.dir_ang[i][k] = static_cast<float>(acosd_clamped(rec.dir_cos[i][k]));
    for (int i = 0; i < 3; ++i) {
        D3 e{};
        e[i] = 1.0;
        // Unit vectors along lattice axis i in direct and reciprocal space, both in the frame of
        // dir_cos.
        const D3 ud = Unit(Cartesian("D", e, cell_g)), ur = Unit(Cartesian("R", e, cell_g));
        for (int k = 0; k < 3; ++k) {
            const D3 col = {rec.dir_cos[0][k], rec.dir_cos[1][k], rec.dir_cos[2][k]};
            rec.axis_ang_d[i][k] = static_cast<float>(acosd_clamped(ud[0] * col[0] + ud[1] * col[1] + ud[2] * col[2]));
            rec.axis_ang_r[i][k] = static_cast<float>(acosd_clamped(ur[0] * col[0] + ur[1] * col[1] + ur[2] * col[2]));
        }
    }
    for (int k = 0; k < 3; ++k) {
        const Vec3 col = {rec.dir_cos[0][k], rec.dir_cos[1][k], rec.dir_cos[2][k]};
        // Slots 0 to 2 hold the reciprocal results and 3 to 5 the direct ones, so direction 1
        // fills slots 1 and 4.
        Nearest_Lattice_Vector(col, cell_g, "D", nmax, rec.near_vec[3 + k], rec.near_ang[3 + k]);
        Nearest_Lattice_Vector(col, cell_g, "R", nmax, rec.near_vec[k], rec.near_ang[k]);
    }
}

}  // namespace vtlo
