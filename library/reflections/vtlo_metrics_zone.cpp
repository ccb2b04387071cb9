// The two shortest lattice vectors of the plane perpendicular to a direction.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_metrics.h"
#include "runtime/vtlo_convert.h"

namespace vtlo {

namespace {

// min(nint(x), m), with x = +infinity (a zero limit) taken as m, and -1 (no
// index at all) for a value that is not a number.
int64_t Index_Limit(double x, int64_t m) {
    if (std::isnan(x)) return -1;
    if (x >= static_cast<double>(m)) return m;
    int32_t n = 0;
    if (!Checked_Nint(x, n)) return -1;  // far below zero: an empty range
    return std::min<int64_t>(n, m);
}

// Negated when two or three components are negative, or when the only
// non-zero component is negative.
Vec3I Sign_Rule(Vec3I h) {
    int neg = 0, nonzero = 0;
    for (int32_t x : h) {
        neg += x < 0;
        nonzero += x != 0;
    }
    if (neg >= 2 || (nonzero == 1 && neg == 1))
        for (int32_t& x : h) x = -x;
    return h;
}

}  // namespace

ZONE_BASIS_TYPE GET_BASIS_FROM_UVW(float limit, const Vec3I& uvw, const CELL_G_TYPE& cell, bool direct_mode) {
    ZONE_BASIS_TYPE zone;
    zone.layer = 0;
    zone.uvw = uvw;
    const Mat3& mt = direct_mode ? cell.GD : cell.GR;
    const double lim = limit;
    const double big = direct_mode ? lim * lim : 1.0 / (lim * lim);

    // k: the largest component (lower position on ties), p < q the others.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::llabs(uvw[i]) > std::llabs(uvw[k])) k = i;
    const int p = k == 0 ? 1 : 0, q = k == 2 ? 1 : 2;
    int64_t u[3] = {uvw[0], uvw[1], uvw[2]};
    if (u[k] < 0)
        for (int64_t& x : u) x = -x;
    const int64_t m = 3 * std::llabs(static_cast<int64_t>(uvw[k]));

    const double lp = cell.cell[p], lq = cell.cell[q];
    const int64_t np = Index_Limit(direct_mode ? 1.0 + lim / lp : 1.0 + lp / lim, m);
    const int64_t nq = Index_Limit(direct_mode ? 1.0 + lim / lq : 1.0 + lq / lim, m);

    double kbest = 100000.0, jbest = 100000.0;
    Vec3I first = {71, 121, 113}, second = {117, 91, -111};
    int nfirst = 0, nsecond = 0;
    for (int64_t hp = np; hp >= -np; --hp) {
        for (int64_t hq = nq; hq >= -nq; --hq) {
            if (hp == 0 && hq == 0) continue;
            const int64_t r = -(u[p] * hp + u[q] * hq);
            if (r % u[k] != 0) continue;
            Vec3I h{};
            h[p] = static_cast<int32_t>(hp);
            h[q] = static_cast<int32_t>(hq);
            h[k] = static_cast<int32_t>(r / u[k]);
            double n = 0.0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) n += double(h[i]) * mt[i][j] * h[j];
            if (n > big || n < 1.0e-20) continue;
            const bool collinear = Co_Linear_I(Vec_View<const int32_t>(h), Vec_View<const int32_t>(first), 3);
            if (n < kbest) {
                if (!collinear) {
                    second = first;
                    jbest = kbest;
                    if (nfirst > 0) ++nsecond;
                }
                first = h;
                kbest = n;
                ++nfirst;
            } else if (n < jbest && !collinear) {
                second = h;
                jbest = n;
                ++nsecond;
            }
        }
    }
    zone.basis1 = Sign_Rule(first);
    zone.basis2 = Sign_Rule(second);
    if (nfirst == 0 || nsecond == 0)
        Set_Error_Msg(1, "GET_BASIS_FROM_UVW@METRICS: Problems in this procedure!");
    return zone;
}

}  // namespace vtlo
