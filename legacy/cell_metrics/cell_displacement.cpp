// Conversions of anisotropic displacement parameters between their B, U and
// beta forms, the equivalent isotropic U and the rotation about an axis.
#include <cmath>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Converts six-term displacement tensors between B, U and beta, reduces U to one isotropic value
// and builds a rotation matrix about an axis. Each conversion scales the terms one by one through
// a shared loop, and those involving beta take their factor from Recip_Product, which relies on
// the term order 11, 22, 33, 12, 13, 23. The cell record must be set up beforehand, since its
// lengths, angles, GR and orthogonalising matrix are read as they stand.
constexpr float Eight_Pi2 = 78.95683f;
constexpr float Two_Pi2 = 19.739208f;

// (i, j) of the six terms, 1-based: 11, 22, 33, 12, 13, 23.
constexpr int Pair_I[6] = {1, 2, 3, 1, 1, 2};
constexpr int Pair_J[6] = {1, 2, 3, 2, 3, 3};

// a*_i a*_j of term k: the diagonal of GR for 11, 22, 33, products of rcell
// for the others.
float Recip_Product(const LEGACY_CELL_TYPE& cell, int k) {
    if (k < 3) return cell.GR(k + 1, k + 1);
    // GR(i, j) cannot serve here, because off the diagonal it also carries the cosine of a
    // reciprocal angle. Term k = 4 is the pair (1, 3), so it gives rcell[0] * rcell[2].
    return cell.rcell[static_cast<std::size_t>(Pair_I[k] - 1)] * cell.rcell[static_cast<std::size_t>(Pair_J[k] - 1)];
}

template <class F>
Legacy_Aniso6 Each(const Legacy_Aniso6& x, F f) {
    Legacy_Aniso6 r{};
    for (int k = 0; k < 6; ++k) r[static_cast<std::size_t>(k)] = f(x[static_cast<std::size_t>(k)], k);
    return r;
}

}  // namespace

Legacy_Aniso6 Legacy_Convert_B_Betas(const Legacy_Aniso6& b, const LEGACY_CELL_TYPE& cell) {
    return Each(b, [&](float v, int k) { return 0.25f * v * Recip_Product(cell, k); });
}
Legacy_Aniso6 Legacy_Convert_Betas_B(const Legacy_Aniso6& beta, const LEGACY_CELL_TYPE& cell) {
    // Undoes the factor of the B to beta conversion, so the reciprocal lengths must not be zero.
    return Each(beta, [&](float v, int k) { return 4.0f * v / Recip_Product(cell, k); });
}
Legacy_Aniso6 Legacy_Convert_U_Betas(const Legacy_Aniso6& u, const LEGACY_CELL_TYPE& cell) {
    return Each(u, [&](float v, int k) { return Two_Pi2 * v * Recip_Product(cell, k); });
}
Legacy_Aniso6 Legacy_Convert_Betas_U(const Legacy_Aniso6& beta, const LEGACY_CELL_TYPE& cell) {
    return Each(beta, [&](float v, int k) { return v / (Two_Pi2 * Recip_Product(cell, k)); });
}
Legacy_Aniso6 Legacy_Convert_B_U(const Legacy_Aniso6& b) {
    return Each(b, [](float v, int) { return v / Eight_Pi2; });
}
Legacy_Aniso6 Legacy_Convert_U_B(const Legacy_Aniso6& u) {
    return Each(u, [](float v, int) { return Eight_Pi2 * v; });
}

float Legacy_U_Equiv(const LEGACY_CELL_TYPE& cell, const Legacy_Aniso6& u) {
    const float aa = cell.cell[0] * cell.rcell[0], bb = cell.cell[1] * cell.rcell[1], cc = cell.cell[2] * cell.rcell[2];
    const float ca = Legacy_Cosd_Sp(cell.ang[0]), cb = Legacy_Cosd_Sp(cell.ang[1]), cg = Legacy_Cosd_Sp(cell.ang[2]);
    // With right angles each length times its reciprocal is 1 and the cosines vanish, so 0.01,
    // 0.02 and 0.03 on the diagonal give their mean, 0.02.
    const float sum = u[0] * aa * aa + u[1] * bb * bb + u[2] * cc * cc + 2.0f * u[3] * aa * bb * cg +
                      2.0f * u[4] * aa * cc * cb + 2.0f * u[5] * bb * cc * ca;
    return 0.33333334f * sum;
}

Legacy_Cell_Mat3 Legacy_Rot_Matrix_Axis(const Legacy_Cell_Vec3& axis, const float& angle,
                                        const LEGACY_CELL_TYPE* cell) {
    Legacy_Cell_Vec3 v = axis;
    if (cell) {
        for (int i = 1; i <= 3; ++i) {
            float s = 0.0f;
            for (int j = 1; j <= 3; ++j) s += cell->Cr_Orth_cel(i, j) * axis[static_cast<std::size_t>(j - 1)];
            v[static_cast<std::size_t>(i - 1)] = s;
        }
    }
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The formula below needs a unit vector; an axis of practically no length cannot be normalised
    // and is replaced by z.
    if (len < 1.1754944e-38f) v = {0.0f, 0.0f, 1.0f};
    else v = {v[0] / len, v[1] / len, v[2] / len};
    const float c = Legacy_Cosd_Sp(angle), s = Legacy_Sind_Sp(angle), t = 1.0f - c;
    const float x = v[0], y = v[1], z = v[2];
    // For the z axis and 90 degrees, c = 0 and s = t = 1: the rows are (0, -1, 0), (1, 0, 0), (0,
    // 0, 1), which turn x into y.
    return Legacy_Cell_Mat3::Rows({{{c + t * x * x, t * x * y - s * z, t * x * z + s * y},
                                    {t * x * y + s * z, c + t * y * y, t * y * z - s * x},
                                    {t * x * z - s * y, t * y * z + s * x, c + t * z * z}}});
}

}  // namespace vtlo_legacy
