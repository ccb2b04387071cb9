// The checks the older generation's tests and fuzz targets make of every
// group a reader or the space-group constructor accepts: it holds each
// operator once, no two of its operators equal modulo lattice translations,
// and it is a group, the product of every two of its operators among them
// modulo lattice translations.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace test_support {

inline bool Legacy_Operators_Distinct(const vtlo_legacy::SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = i + 1; j <= n; ++j) {
            const vtlo_legacy::SYM_OPER_TYPE& a = g.symop(i);
            const vtlo_legacy::SYM_OPER_TYPE& b = g.symop(j);
            if (!(a.rot == b.rot)) continue;
            bool same = true;
            for (std::size_t k = 0; k < 3 && same; ++k) {
                const double d = static_cast<double>(a.tr[k]) - static_cast<double>(b.tr[k]);
                same = std::fabs(d - std::nearbyint(d)) < 1.0e-3;
            }
            if (same) return false;
        }
    return true;
}

// Whether the operator list of the record (its multip operators, centring
// copies included) is closed under products modulo lattice translations.
// Translations are compared in 1/1200 of a period, finer than any a group
// holds.
inline bool Legacy_Operators_Closed(const vtlo_legacy::SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    using Key = std::array<long, 12>;
    auto key = [](const std::array<int32_t, 9>& r, const std::array<double, 3>& t) {
        Key k{};
        for (std::size_t i = 0; i < 9; ++i) k[i] = r[i];
        for (std::size_t i = 0; i < 3; ++i) {
            const double f = t[i] - std::floor(t[i]);
            k[9 + i] = std::lround(f * 1200.0) % 1200;
        }
        return k;
    };
    auto rows = [](const vtlo_legacy::SYM_OPER_TYPE& o) {
        std::array<int32_t, 9> r{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r[static_cast<std::size_t>((i - 1) * 3 + (j - 1))] = o.rot(i, j);
        return r;
    };
    std::vector<Key> keys;
    for (int32_t i = 1; i <= n; ++i) {
        const vtlo_legacy::SYM_OPER_TYPE& o = g.symop(i);
        keys.push_back(key(rows(o), {o.tr[0], o.tr[1], o.tr[2]}));
    }
    std::sort(keys.begin(), keys.end());
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
            const vtlo_legacy::SYM_OPER_TYPE& a = g.symop(i);
            const vtlo_legacy::SYM_OPER_TYPE& b = g.symop(j);
            std::array<int32_t, 9> r{};
            std::array<double, 3> t{};
            for (int u = 1; u <= 3; ++u) {
                double v = a.tr[static_cast<std::size_t>(u - 1)];
                for (int w = 1; w <= 3; ++w) {
                    int32_t e = 0;
                    for (int q = 1; q <= 3; ++q) e += a.rot(u, q) * b.rot(q, w);
                    r[static_cast<std::size_t>((u - 1) * 3 + (w - 1))] = e;
                    v += a.rot(u, w) * static_cast<double>(b.tr[static_cast<std::size_t>(w - 1)]);
                }
                t[static_cast<std::size_t>(u - 1)] = v;
            }
            if (!std::binary_search(keys.begin(), keys.end(), key(r, t))) return false;
        }
    return true;
}

}  // namespace test_support
