// The check the older generation's tests and fuzz targets make of every
// group a reader or the space-group constructor accepts: it holds each
// operator once, no two of its operators equal modulo lattice translations.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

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

}  // namespace test_support
