// The direct and reciprocal cells deduced from a UB matrix, with their
// listing.
#include <algorithm>
#include <cmath>
#include <string>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_format.h"

namespace vtlo_legacy {

namespace {

// Lengths and angles of a metric tensor (double): sqrt of the diagonal, the
// angles 23, 31, 12 by arc cosine in degrees; an angle of a zero length is 0.
std::array<double, 6> Cell_Of_Metric(const vtlo::Col_Mat3<double>& g) {
    std::array<double, 6> c{};
    // A diagonal element below zero counts as a zero length instead of giving a square root of a
    // negative number. The lengths must be filled before angle is called, since it divides by
    // them.
    for (int i = 1; i <= 3; ++i) c[static_cast<std::size_t>(i - 1)] = std::sqrt(std::max(g(i, i), 0.0));
    auto angle = [&](int i, int j) {
        const double p = c[static_cast<std::size_t>(i - 1)] * c[static_cast<std::size_t>(j - 1)];
        // With g(1,1) = 4, g(2,2) = 9 and g(1,2) = 3, the lengths are 2 and 3, the cosine is 3 / 6
        // and the angle is 60.
        return p == 0.0 ? 0.0 : Legacy_Acosd(g(i, j) / p);
    };
    c[3] = angle(2, 3);
    c[4] = angle(3, 1);
    c[5] = angle(1, 2);
    return c;
}

// Rounding to float happens only on delivery; the inversion and the table of angles work from the
// double values.
Sxtal_Cell6 To_Float(const std::array<double, 6>& c) {
    Sxtal_Cell6 r{};
    for (std::size_t k = 0; k < 6; ++k) r[k] = static_cast<float>(c[k]);
    return r;
}

}  // namespace

// The metric UB^T UB does not depend on the crystal's orientation, so the cell follows without
// knowing U. Either output pointer may be null, and without a unit nothing is listed.
void Cell_From_UB_Matrix(const Sxtal_Mat3& ub, std::optional<int32_t> unit, Sxtal_Cell6* direct,
                         Sxtal_Cell6* reciprocal) {
    vtlo::Col_Mat3<double> gr;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The sum is kept in float and widened afterwards, so the double steps that follow
            // start from single-precision elements.
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += ub(k, i) * ub(k, j);
            gr(i, j) = static_cast<double>(s);
        }
    const std::array<double, 6> rc = Cell_Of_Metric(gr);
    // No factor 2 pi enters, so the direct metric is the plain inverse of the reciprocal one: an
    // orthogonal axis with a* = 0.1 has the element 0.01, whose inverse 100 gives a = 10.
    const vtlo::Col_Mat3<double> gd = Legacy_Matinv3_D(gr);
    const std::array<double, 6> dc = Cell_Of_Metric(gd);
    if (direct) *direct = To_Float(dc);
    if (reciprocal) *reciprocal = To_Float(rc);
    if (!unit) return;

    const int32_t u = *unit;
    auto put = [u](const std::string& line) { vtlo::Write_Line(u, line); };
    // This is the inverse of UB itself, not of the metric: it takes a crystal-frame vector back to
    // indices, hence the row labels H, K, L.
    const Sxtal_Mat3 inv = Legacy_Matinv3_R(ub);
    const Sxtal_Cell6 d = To_Float(dc);
    const Sxtal_Cell6 r = To_Float(rc);
    put(vtlo::Fmt("(/,a)", " => Parameters deduced from the UB matrix "));
    put(vtlo::Fmt("(a,3f12.5,4x,3f9.4)", " => Direct     cell dimensions: ", d[0], d[1], d[2], d[3], d[4], d[5]));
    put(vtlo::Fmt("(a,3f12.8,4x,3f9.4)", " => Reciprocal cell dimensions: ", r[0], r[1], r[2], r[3], r[4], r[5]));
    put(vtlo::Fmt("(/,a)",
                  " =>               UB-Matrix                                          Inverse of UB-Matrix "));
    put("           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
    static constexpr const char* row_label[3] = {"  X", "  Y", "  Z"};
    static constexpr const char* inv_label[3] = {"          H", "          K", "          L"};
    for (int i = 1; i <= 3; ++i)
        put(vtlo::Fmt("(a,3f14.8,a,3f14.8)", row_label[i - 1], ub(i, 1), ub(i, 2), ub(i, 3), inv_label[i - 1],
                      inv(i, 1), inv(i, 2), inv(i, 3)));

    // An element whose cosine comes out above 1, or of a zero axis, keeps 0,
    // the angle of a cosine of 1.
    double table[3][3] = {};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // Column j of UB is reciprocal axis j in the diffractometer frame, so an element
            // divided by that axis length is a direction cosine. An element 0.1 with length 0.2
            // gives 0.5, an angle of 60.
            const double len = rc[static_cast<std::size_t>(j - 1)];
            if (len == 0.0) continue;
            const double x = static_cast<double>(ub(i, j)) / len;
            if (x > 1.0) {
                put(vtlo::Fmt("(a,3e12.4)", " Error x >1.0! Values of x,ub,acal: ", x, ub(i, j),
                              d[static_cast<std::size_t>(i - 1)]));
                continue;
            }
            table[i - 1][j - 1] = Legacy_Acosd(x);
        }
    put(vtlo::Fmt("(/,a)", "    With all diffractometer angles set to 0, the angles between the "));
    put("    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
    static constexpr const char* table_label[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (",
                                                   "    (A*-Z  B*-Z  C*-Z)  ("};
    // Rows of the table are the axes X, Y, Z and columns are A*, B*, C*, the same order as in the
    // labels.
    for (int i = 0; i < 3; ++i)
        put(vtlo::Fmt("(a,3f12.4,a)", table_label[i], table[i][0], table[i][1], table[i][2], ")"));
}

}  // namespace vtlo_legacy
