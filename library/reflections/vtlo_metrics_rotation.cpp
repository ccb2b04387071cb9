// Rotation about an axis and strain tensors from two matrices.
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"

namespace vtlo {

using namespace metrics_detail;

namespace {

// Rodrigues' formula: R = c I + (1 - c) u u^T + s [u]x.
Mat3 Rotation(const std::array<double, 3>& axis, float angle) {
    double u[3] = {axis[0], axis[1], axis[2]};
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // The negated comparison also catches a NaN length, so a null or undefined axis becomes z
    // instead of spreading NaN through the matrix.
    if (!(n >= 1.1754944e-38)) {
        u[0] = 0.0; u[1] = 0.0; u[2] = 1.0;
    } else {
        for (double& x : u) x /= n;
    }
    // The matrix acts on column vectors: 90 degrees about z gives r[0][1] = -1 and r[1][0] = 1,
    // which turns x into y.
    const double c = cosd(angle), s = sind(angle), t = 1.0 - c;
    Mat3 r{};
    r[0][0] = static_cast<float>(u[0] * u[0] * t + c);
    r[0][1] = static_cast<float>(u[0] * u[1] * t - u[2] * s);
    r[0][2] = static_cast<float>(u[0] * u[2] * t + u[1] * s);
    r[1][0] = static_cast<float>(u[0] * u[1] * t + u[2] * s);
    r[1][1] = static_cast<float>(u[1] * u[1] * t + c);
    r[1][2] = static_cast<float>(u[1] * u[2] * t - u[0] * s);
    r[2][0] = static_cast<float>(u[0] * u[2] * t - u[1] * s);
    r[2][1] = static_cast<float>(u[1] * u[2] * t + u[0] * s);
    r[2][2] = static_cast<float>(u[2] * u[2] * t + c);
    return r;
}

using D3 = std::array<std::array<double, 3>, 3>;

D3 Mul(const Mat3& a, const Mat3& b) {
    D3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += double(a[i][k]) * b[k][j];
    return r;
}

}  // namespace

// The axis is taken as Cartesian; its length does not matter.
Mat3 Rot_Matrix_Axis(const Vec3& axis, float angle) {
    return Rotation({axis[0], axis[1], axis[2]}, angle);
}

// The axis is given in direct lattice components and converted to Cartesian first; the returned
// matrix still acts on Cartesian vectors.
Mat3 Rot_Matrix_Axis(const Vec3& axis, float angle, const CELL_G_TYPE& cell_g) {
    std::array<double, 3> u{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i] += double(cell_g.Cr_Orth_cel[i][j]) * axis[j];
    return Rotation(u, angle);
}

Mat3 Strain_From_Matrices(int32_t mode, const Mat3& mat_a, const Mat3& mat_b) {
    Mat3 e{};
    for (int i = 0; i < 3; ++i) e[i][i] = 0.1f;
    if (mode < 1 || mode > 4) {
        Set_Error_Msg(1, "Strain_From_Matrices@METRICS: Invalid mode!");
        return e;
    }
    // Modes 1 and 2 use G = A B^-1, modes 3 and 4 F = B A^-1.
    const bool g_form = mode <= 2;
    Mat3 inv{};
    // Only the matrix being inverted has to be non-singular: B for modes 1 and 2, A for modes 3
    // and 4.
    if (Step_Fails([&] { Inverse_Matrix(Mat_View<const float>(g_form ? mat_b : mat_a), Mat_View<float>(inv)); }))
        return e;
    const D3 m = g_form ? Mul(mat_a, inv) : Mul(mat_b, inv);
    // M^T M is the identity for a pure rotation, so mode 3 then gives zero strain whereas mode 4
    // does not.
    D3 mtm{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) mtm[i][j] += m[k][i] * m[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double id = i == j ? 1.0 : 0.0;
            double v = 0.0;
            switch (mode) {
                case 1: v = 0.5 * (mtm[i][j] - 2.0 * m[i][j] - 2.0 * m[j][i] + 3.0 * id); break;
                case 2: v = id - 0.5 * (m[i][j] + m[j][i]); break;
                case 3: v = 0.5 * (mtm[i][j] - id); break;
                default: v = 0.5 * (m[i][j] + m[j][i]) - id; break;
            }
            e[i][j] = static_cast<float>(v);
        }
    return e;
}

}  // namespace vtlo
