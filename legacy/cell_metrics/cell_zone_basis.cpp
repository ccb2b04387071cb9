// The two shortest lattice vectors of the plane normal to a direction.
#include <cmath>
#include <cstdlib>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

using Ivec = std::array<int32_t, 3>;

// min(cap, nearest(x)), halves away from zero; the cap applies before any
// conversion, so a NaN or a value beyond the integer range is never
// converted. Any negative result means no range.
int64_t Capped_Range(float x, int64_t cap) {
    const float n = std::round(x);
    if (!(n <= static_cast<float>(cap))) return cap;
    if (n < 0.0f) return -1;
    return static_cast<int64_t>(n);
}

bool Collinear(const Ivec& u, const Ivec& v) { return Legacy_Co_Linear_I(u, v, 3); }

}  // namespace

// Flips v when two or more components are negative, or when its sole non-zero one is: (-1, -2, 3)
// becomes (1, 2, -3), while (-1, 2, 0) stays.
std::array<int32_t, 3> cell_detail::Zone_Sign_Convention(std::array<int32_t, 3> v) {
    int neg = 0, zero = 0;
    for (int32_t x : v) {
        neg += x < 0;
        zero += x == 0;
    }
    if (neg >= 2 || (neg == 1 && zero == 2))
        for (auto& x : v) x = -x;
    return v;
}

void Legacy_Get_Basis_From_UVW(const float& limit, const std::array<int32_t, 3>& uvw, const LEGACY_CELL_TYPE& cell,
                               LEGACY_ZONE_BASIS_TYPE& zone, bool& ok, std::optional<std::string_view> mode) {
    const Ivec x = uvw;  // uvw may be zone.uvw
    ok = false;
    zone.layer = 0;
    zone.uvw = x;

    int64_t m = 0;
    int i = 0;
    for (int k = 0; k < 3; ++k) {
        // The component of largest magnitude becomes the pivot i, the first one on a tie. Widening
        // to 64 bits first lets the most negative int32_t have an absolute value.
        const int64_t ax = std::llabs(static_cast<int64_t>(x[static_cast<std::size_t>(k)]));
        if (ax > m) {
            m = ax;
            i = k;
        }
    }
    std::array<int64_t, 3> t{};
    const int64_t sgn = x[static_cast<std::size_t>(i)] < 0 ? -1 : 1;
    for (int k = 0; k < 3; ++k) t[static_cast<std::size_t>(k)] = sgn * x[static_cast<std::size_t>(k)];
    const int64_t p = t[static_cast<std::size_t>(i)];
    const int j = i == 0 ? 1 : 0;
    const int k = i == 2 ? 1 : 2;

    // The presence of mode decides; its text is not read.
    const bool direct = mode.has_value();
    const Legacy_Cell_Mat3& g = direct ? cell.GD : cell.GR;
    const float dj = cell.cell[static_cast<std::size_t>(j)], dk = cell.cell[static_cast<std::size_t>(k)];
    // These values skip the search unless the limit is accepted. For a zero uvw the cap 3 * m is
    // 0, so at most the pair (0, 0) is visited, and it is skipped before the division by p = 0.
    int64_t nj = -1, nk = -1;
    float lim2 = 0.0f;
    if (limit > 0.0f && std::isfinite(limit)) {
        if (direct) {
            lim2 = limit * limit;
            nj = Capped_Range(limit / dj + 1.0f, 3 * m);
            nk = Capped_Range(limit / dk + 1.0f, 3 * m);
        } else {
            lim2 = 1.0f / (limit * limit);
            nj = Capped_Range(dj / limit + 1.0f, 3 * m);
            nk = Capped_Range(dk / limit + 1.0f, 3 * m);
        }
    }

    // The seeds let the first hit go through the same comparisons as later ones; c1 and c2 tell
    // found vectors from seeds.
    Ivec b1 = {71, 121, 113}, b2 = {117, 91, -111};
    float s1 = 1.0e5f, s2 = 1.0e5f;
    int c1 = 0, c2 = 0;
    if (nj >= 0 && nk >= 0) {
        for (int64_t sj = nj; sj >= -nj; --sj) {
            for (int64_t sk = nk; sk >= -nk; --sk) {
                if (sj == 0 && sk == 0) continue;
                // Solves w . t = 0 for the pivot component, keeping integer solutions only. For
                // uvw = (1, 2, 0), p is 2: sj = 1, sk = 0 gives q = -1 and is skipped, while sj =
                // 2 gives w = (2, -1, 0). As p is the largest component, |q / p| cannot exceed nj
                // + nk.
                const int64_t q = -(t[static_cast<std::size_t>(k)] * sk) - t[static_cast<std::size_t>(j)] * sj;
                if (q % p != 0) continue;
                Ivec w{};
                w[static_cast<std::size_t>(i)] = static_cast<int32_t>(q / p);
                w[static_cast<std::size_t>(j)] = static_cast<int32_t>(sj);
                w[static_cast<std::size_t>(k)] = static_cast<int32_t>(sk);
                const float w1 = static_cast<float>(w[0]), w2 = static_cast<float>(w[1]), w3 = static_cast<float>(w[2]);
                // Squared length of w from the metric tensor, compared with the squared limit.
                const float s = w1 * (g(1, 1) * w1 + g(1, 2) * w2 + g(1, 3) * w3) +
                                w2 * (g(2, 1) * w1 + g(2, 2) * w2 + g(2, 3) * w3) +
                                w3 * (g(3, 1) * w1 + g(3, 2) * w2 + g(3, 3) * w3);
                if (s > lim2 || s < 1.0e-20f) continue;
                if (s < s1) {
                    // The old shortest vector moves to second place unless w is parallel to it. In
                    // that case b2 stays, being already non-collinear with that direction.
                    if (!Collinear(w, b1)) {
                        b2 = b1;
                        s2 = s1;
                        // A displaced seed must not count as a found second vector.
                        if (c1 > 0) ++c2;
                    }
                    b1 = w;
                    s1 = s;
                    ++c1;
                } else if (s < s2 && !Collinear(w, b1)) {
                    b2 = w;
                    s2 = s;
                    ++c2;
                }
            }
        }
    }
    zone.vec1 = cell_detail::Zone_Sign_Convention(b1);
    zone.vec2 = cell_detail::Zone_Sign_Convention(b2);
    // With a single direction found, vec1 is a real result but vec2 is still a seed, so ok must be
    // checked before using either as a basis.
    ok = c1 > 0 && c2 > 0;
}

}  // namespace vtlo_legacy
