// Volumes, reciprocal cell and metric from plain parameters, and the betas of
// an isotropic B.
#include <cmath>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

float Legacy_Cell_Volume(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl) {
    const float ca = Legacy_Cosd_Sp(angl[0]), cb = Legacy_Cosd_Sp(angl[1]), cg = Legacy_Cosd_Sp(angl[2]);
    // Angles of 90, 90 and 120 give r = 0.75, hence 0.866 a b c.
    const float r = (2.0f * ca * cg - cb) * cb + (1.0f - ca * ca - cg * cg);
    return cellv[0] * cellv[1] * cellv[2] * std::sqrt(r);
}

// Every input is read into locals before an output is written, so rcell and rang may be the arrays
// passed as cellv and angl.
void Legacy_Reciprocal_Cell(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, Legacy_Cell_Vec3& rcell,
                            Legacy_Cell_Vec3& rang, float& vol, float& rvol) {
    const float a = cellv[0], b = cellv[1], c = cellv[2];
    const float ca = Legacy_Cosd_Sp(angl[0]), cb = Legacy_Cosd_Sp(angl[1]), cg = Legacy_Cosd_Sp(angl[2]);
    const float sa = Legacy_Sind_Sp(angl[0]), sb = Legacy_Sind_Sp(angl[1]), sg = Legacy_Sind_Sp(angl[2]);
    const float p = ca * cb * cg;
    const float s = 1.0f - ca * ca - cb * cb - cg * cg;
    // The absolute value keeps the root real: angles 30, 30, 90 have a radicand of -0.5, for which
    // Legacy_Cell_Volume gives NaN.
    const float v = std::sqrt(std::abs(2.0f * p + s)) * a * b * c;
    vol = v;
    rvol = 1.0f / v;
    rcell = {sa * b * c / v, sb * c * a / v, sg * a * b / v};
    // rang holds cosines until the loop below converts it to degrees. For 90, 90, 120 the third is
    // 0.5, so gamma* is 60.
    rang = {(cb * cg - ca) / (sb * sg), (ca * cg - cb) / (sa * sg), (ca * cb - cg) / (sa * sb)};
    for (float& x : rang) x = Legacy_Acosd_Sp(x);
}

void Legacy_Volume_With_Su(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl, const Legacy_Cell_Vec3& scell,
                           const Legacy_Cell_Vec3& sangl, float& vol, float& svol) {
    vol = 0.0f;
    svol = 0.0f;
    const float a = cellv[0], b = cellv[1], c = cellv[2];
    const float ca = Legacy_Cosd_Sp(angl[0]), cb = Legacy_Cosd_Sp(angl[1]), cg = Legacy_Cosd_Sp(angl[2]);
    const float sa = Legacy_Sind_Sp(angl[0]), sb = Legacy_Sind_Sp(angl[1]), sg = Legacy_Sind_Sp(angl[2]);
    const float w = std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
    vol = a * b * c * w;
    // Both sums must be small to stop here; s.u. on the lengths alone or the angles alone still
    // need propagating.
    if (std::abs(scell[0]) + std::abs(scell[1]) + std::abs(scell[2]) < 1.0e-5f &&
        std::abs(sangl[0]) + std::abs(sangl[1]) + std::abs(sangl[2]) < 1.0e-5f)
        return;
    const float ta = scell[0] * b * c * w, tb = scell[1] * a * c * w, tc = scell[2] * a * b * w;
    const float abc = a * b * c;
    const double k = Legacy_To_Rad;
    // The derivative by alpha is per radian, so k converts the s.u. from degrees. At three right
    // angles the bracket vanishes and the angle s.u. add nothing.
    const double tal = static_cast<double>((ca - cb * cg) * sangl[0] * abc * (sa / w)) * k;
    const double tbe = static_cast<double>((cb - ca * cg) * sangl[1] * abc * (sb / w)) * k;
    const double tga = static_cast<double>((cg - ca * cb) * sangl[2] * abc * (sg / w)) * k;
    // Squares add without cross terms, treating the parameters as uncorrelated. A cube of edge 10
    // with length s.u. of 0.01 has three terms of 1, so svol is 1.73.
    double sum = static_cast<double>(ta * ta + tb * tb + tc * tc);
    sum = sum + tal * tal + tbe * tbe + tga * tga;
    svol = std::sqrt(static_cast<float>(sum));
}

Legacy_Cell_Mat3 Legacy_Metric_From_Cell(const Legacy_Cell_Vec3& cellv, const Legacy_Cell_Vec3& angl) {
    const float a = cellv[0], b = cellv[1], c = cellv[2];
    Legacy_Cell_Mat3 g;
    g(1, 1) = a * a;
    g(2, 2) = b * b;
    g(3, 3) = c * c;
    // Each product takes the angle between its two axes, and one value fills both triangles,
    // keeping g exactly symmetric.
    g(1, 2) = g(2, 1) = a * b * Legacy_Cosd_Sp(angl[2]);
    g(1, 3) = g(3, 1) = a * c * Legacy_Cosd_Sp(angl[1]);
    g(2, 3) = g(3, 2) = b * c * Legacy_Cosd_Sp(angl[0]);
    return g;
}

Legacy_Aniso6 Legacy_Convert_Biso_Betas(const float& biso, const LEGACY_CELL_TYPE& cell) {
    const float m = 0.25f * biso;
    const Legacy_Cell_Mat3& o = cell.Orth_Cr_cel;
    // Row i of Orth_Cr_cel is reciprocal axis i in Cartesian components, so the sum is a
    // reciprocal metric element in any frame. With orthogonal axes, a = 5 and B = 2, the first
    // beta is 0.5 * 0.04 = 0.02.
    auto t = [&](int i, int j) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += o(i, k) * o(j, k);
        return m * s;
    };
    return {t(1, 1), t(2, 2), t(3, 3), t(1, 2), t(1, 3), t(2, 3)};
}

}  // namespace vtlo_legacy
