// Helpers shared by the sources that set and transform groups (not part of
// their interface): rotation tests, centre coordinates and their texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo::setting_detail {

// Each coordinate as text followed by one blank.
inline std::string coordinate_texts(const std::vector<RATIONAL>& c) {
    std::string s;
    for (const RATIONAL& x : c) s += std::string(Trim_Right(Rational_String(x))) + " ";
    return s;
}

// The leading n x n block of m equals s times the identity.
inline bool rotation_is(const Rational_Matrix& m, int n, int64_t s) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            if (!Rational_Equal(m(i, j), RATIONAL{i == j ? s : 0, 1})) return false;
    return true;
}

// Half the first n entries of column n + 1 of m (the centre of an inversion
// of translation part column n + 1).
inline std::vector<RATIONAL> half_translation(const Rational_Matrix& m, int n) {
    std::vector<RATIONAL> c(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) c[static_cast<std::size_t>(i - 1)] = Rational_Multiply(m(i, n + 1), RATIONAL{1, 2});
    return c;
}

inline bool all_zero(const std::vector<RATIONAL>& c) {
    for (const RATIONAL& x : c)
        if (x.numerator != 0) return false;
    return true;
}

}  // namespace vtlo::setting_detail
