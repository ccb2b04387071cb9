// Asymmetric unit of reciprocal space by Laue class.
#include <algorithm>
#include <cstdlib>

#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_reflections.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

namespace {

// The text left-adjusted, lower-cased and cut to len characters, trailing
// blanks removed (the fixed-length field as it compares).
std::string field(std::string_view text, std::size_t len) {
    // The left trim must come before the cut, or leading blanks would use up the field. "
    // Trigonal" cut to four gives "trig", and "4/m  " cut to five gives "4/m".
    return Lower_Case(Trim_Right(Trim_Left(text).substr(0, len)));
}

// Sign choice: at the first non-zero component in the priority order,
// negate the vector when it is negative.
Hkl3 sign_choice(const Hkl3& h, int p1, int p2, int p3) {
    // The vector is replaced by its Friedel mate as a whole. With the order 0, 1, 2, (0, -1, 2)
    // becomes (0, 1, -2), so components later in the order can turn negative and must still be
    // tested by the caller. The zero vector comes back unchanged.
    for (int p : {p1, p2, p3}) {
        const int32_t v = h[static_cast<std::size_t>(p)];
        if (v != 0) return v < 0 ? Hkl3{-h[0], -h[1], -h[2]} : h;
    }
    return h;
}

constexpr Hkl3 Zero{0, 0, 0};

Hkl3 rule_4m(const Hkl3& h) {
    const Hkl3 g = sign_choice(h, 0, 1, 2);
    // The strict k > 0 beside h > 0 avoids listing an axis twice: (1, 0, 0) is refused and its
    // equivalent (0, 1, 0) is kept.
    if ((g[0] > 0 && g[1] > 0 && g[2] >= 0) || (g[0] == 0 && g[1] >= 0 && g[2] >= 0)) return g;
    return Zero;
}

Hkl3 rule_4mmm(const Hkl3& h) {
    const Hkl3 g = sign_choice(h, 0, 1, 2);
    // Of two reflections related by exchanging h and k only the one with h >= k passes: (2, 1, 0)
    // is kept and (1, 2, 0) refused.
    if (0 <= g[1] && g[1] <= g[0] && g[2] >= 0) return g;
    return Zero;
}

Hkl3 rule_31m(const Hkl3& h) {
    const Hkl3 g = sign_choice(h, 0, 1, 2);
    // Inside the wedge l may have either sign, so (1, 1, -1) passes. On its k = 0 edge l must not
    // be negative, so (1, 0, -1) is refused.
    if ((g[0] >= g[1] && g[1] > 0) || (g[1] == 0 && g[2] >= 0)) return g;
    return Zero;
}

Hkl3 rule_3m1(const Hkl3& h) {
    const Hkl3 g = sign_choice(h, 0, 1, 2);
    // one member per orbit: the l >= 0 half of the 0 <= k <= h wedge, and the
    // k > h wedge with l > 0
    if ((0 <= g[1] && g[1] <= g[0] && g[2] >= 0) || (g[1] > g[0] && g[2] > 0)) return g;
    return Zero;
}

// True when some rotation of the group sends (1,2,3) to +-(2,1,3): the
// trigonal class -31m (its Laue text is "-3m" like that of -3m1).
bool has_31m_mirror(const SPG_TYPE& spg) {
    const int nops = std::min<int>(spg.multip, static_cast<int>(spg.op.size()));
    for (int k = 0; k < nops; ++k) {
        const Rational_Matrix& m = spg.op[static_cast<std::size_t>(k)].mat;
        if (m.rows() < 3 || m.cols() < 3) continue;
        int32_t v[3];
        // v is (1, 2, 3).R; its three different values make an exchange of the first two
        // components visible.
        for (int j = 1; j <= 3; ++j)
            v[j - 1] = Rational_Nint(m(1, j)) + 2 * Rational_Nint(m(2, j)) + 3 * Rational_Nint(m(3, j));
        if ((v[0] == 2 && v[1] == 1 && v[2] == 3) || (v[0] == -2 && v[1] == -1 && v[2] == -3)) return true;
    }
    return false;
}

}  // namespace

// Every non-zero vector is accepted, as itself or as its mate: (1, 0, -2) becomes (-1, 0, 2).
Hkl3 Asu_Hkl_Triclinic(const Hkl3& h) { return sign_choice(h, 2, 0, 1); }

Hkl3 Asu_Hkl_Monoclinic(const Hkl3& h, std::optional<std::string_view> axis) {
    // A missing or blank axis means b. A letter other than a, b or c makes every reflection come
    // back as zero.
    const std::string given = axis ? field(*axis, 1) : std::string();
    const char ax = given.empty() ? 'b' : given[0];
    if (ax == 'b') {
        const Hkl3 g = sign_choice(h, 2, 1, 0);
        // With l = 0 the sign choice has already made k non-negative, so only h is left to test:
        // (1, 1, 0) passes and (-1, 1, 0) does not. With l > 0, h is free and k must not be
        // negative.
        if (g[2] != 0 ? (g[1] >= 0 && g[2] >= 0) : g[0] >= 0) return g;
        return Zero;
    }
    if (ax == 'c') {
        const Hkl3 g = sign_choice(h, 2, 1, 0);
        if (g[1] != 0 ? (g[1] >= 0 && g[2] >= 0) : g[0] >= 0) return g;
        return Zero;
    }
    if (ax == 'a') {
        // the c-axis rule with the axes permuted
        const Hkl3 g = sign_choice(h, 0, 2, 1);
        if (g[2] != 0 ? (g[0] >= 0 && g[2] >= 0) : g[1] >= 0) return g;
        return Zero;
    }
    return Zero;
}

// Nothing is refused here. The result is the representative in the positive octant, so (1, -2, 3)
// gives (1, 2, 3), which is neither the input nor its mate.
Hkl3 Asu_Hkl_Orthorhombic(const Hkl3& h) { return Hkl3{std::abs(h[0]), std::abs(h[1]), std::abs(h[2])}; }

Hkl3 Asu_Hkl_Tetragonal(const Hkl3& h, std::string_view laue_symbol) {
    const std::string s = field(laue_symbol, 5);
    if (s == "4/m") return rule_4m(h);
    if (s == "4/mmm") return rule_4mmm(h);
    return Zero;
}

Hkl3 Asu_Hkl_Hexagonal(const Hkl3& h, std::string_view laue_symbol) {
    const std::string s = field(laue_symbol, 5);
    if (s == "6/m") return rule_4m(h);
    if (s == "6/mmm") return rule_4mmm(h);
    return Zero;
}

Hkl3 Asu_Hkl_Trigonal(const Hkl3& h, std::string_view laue_symbol) {
    const std::string s = field(laue_symbol, 4);
    if (s == "-3") {
        const Hkl3 g = sign_choice(h, 0, 1, 2);
        // On the layers with l > 0 the sector excludes its lower edge h + k = 0, so (1, 0, 1)
        // passes and (1, -1, 1) does not.
        if ((g[2] > 0 && ((g[0] == 0 && g[1] >= 0) || (g[0] > 0 && g[0] + g[1] > 0))) ||
            (g[2] == 0 && g[0] > 0 && g[1] >= 0))
            return g;
        return Zero;
    }
    if (s == "-3m") return rule_3m1(h);
    if (s == "-31m") return rule_31m(h);
    return Zero;
}

Hkl3 Asu_Hkl_Cubic(const Hkl3& h, std::string_view laue_symbol) {
    const std::string s = field(laue_symbol, 4);
    if (s == "m-3") {
        const Hkl3 g = sign_choice(h, 0, 1, 2);
        // This keeps one of each set of cyclic permutations: of (2, 1, 1), (1, 2, 1) and (1, 1, 2)
        // only the first passes. (3, 2, 1) and (2, 3, 1) are not cyclic images of each other, and
        // both pass.
        if (0 <= g[2] && g[2] <= g[0] && (g[1] == g[2] || (g[2] < g[0] && g[2] < g[1]))) return g;
        return Zero;
    }
    if (s == "m-3m") {
        const Hkl3 g = sign_choice(h, 0, 1, 2);
        if (0 <= g[2] && g[2] <= g[1] && g[1] <= g[0]) return g;
        return Zero;
    }
    return Zero;
}

Hkl3 Asu_Hkl(const Hkl3& h, const SPG_TYPE& spg) {
    // Four letters are the fewest that tell "tric" from "trig".
    const std::string sys = field(spg.crystalsys, 4);
    const std::string_view laue = Trim_Right(spg.laue);
    if (sys == "tric") return Asu_Hkl_Triclinic(h);
    if (sys == "mono") return Asu_Hkl_Monoclinic(h, "b");
    if (sys == "orth") return Asu_Hkl_Orthorhombic(h);
    if (sys == "trig") {
        if (field(laue, 4) == "-3m" && has_31m_mirror(spg)) return Asu_Hkl_Trigonal(h, "-31m");
        return Asu_Hkl_Trigonal(h, laue);
    }
    if (sys == "tetr") return Asu_Hkl_Tetragonal(h, laue);
    if (sys == "hexa") return Asu_Hkl_Hexagonal(h, laue);
    if (sys == "cubi") return Asu_Hkl_Cubic(h, laue);
    return Zero;
}

Hkl3 Get_Asu_Equivalent(const Hkl3& h, const SPG_TYPE& spg) {
    Hkl3 res = h;
    const int nops = std::min<int>(spg.numops, static_cast<int>(spg.op.size()));
    for (int k = 0; k < nops; ++k) {
        const Rational_Matrix& m = spg.op[static_cast<std::size_t>(k)].mat;
        Hkl3 hr{0, 0, 0};
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i)
                if (i <= m.rows() && j <= m.cols()) hr[static_cast<std::size_t>(j - 1)] += h[static_cast<std::size_t>(i - 1)] * Rational_Nint(m(i, j));
        res = hr;
        const Hkl3 a = Asu_Hkl(hr, spg);
        // The accepted form is returned, not the raw image, so the sign may differ from hr. In a
        // monoclinic group with the identity first, (1, 0, -1) gives (-1, 0, 1).
        if (a != Zero) return a;
    }
    return res;
}

}  // namespace vtlo
