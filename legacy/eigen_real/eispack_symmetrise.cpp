// The real elimination family under its second names, its back
// transformation, and the symmetrisation of nonsymmetric tridiagonal
// matrices (FIGI, FIGI2).
#include <cmath>
#include <utility>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

void REAL_ELIMINATION_HESSENBERG(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges) {
    ELMHES(n, low, igh, a, interchanges);
}

void REAL_ELIMINATION_ACCUMULATE(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges, Eis_Mat z) {
    ELTRAN(n, low, igh, a, interchanges, z);
}

// Turns m vectors of the Hessenberg matrix into vectors of the original one, in place in z. There
// is no ierr: a refused call returns with z unchanged.
void REAL_ELIMINATION_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges, int32_t m,
                                     Eis_Mat z) {
    static constexpr std::string_view R = "REAL_ELIMINATION_BACK_TRANSFORM";
    // Fewer than three rows between low and igh leave nothing to eliminate: low = 1 and igh = 2
    // return here, before any argument is checked.
    if (m <= 0 || igh - 1 < low + 1) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Ivec(R, "INT", interchanges, igh - 1) ||
        Short_Mat(R, "Z", z, n, m))
        return;
    // All interchange indices are checked before z is touched, so a bad one cannot leave z half
    // transformed.
    for (int32_t mp = low + 1; mp <= igh - 1; ++mp)
        if (interchanges(mp) < low || interchanges(mp) > igh) {
            Out_Of_Range(R, "INT");
            return;
        }
    // The reduction is undone from its last step to its first, and within a step the multipliers
    // come before the interchange. Swapping either order would give wrong vectors.
    for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
        for (int32_t i = mp + 1; i <= igh; ++i) {
            const double x = a(i, mp - 1);
            if (x == 0.0) continue;
            for (int32_t j = 1; j <= m; ++j) z(i, j) += x * z(mp, j);
        }
        const int32_t i = interchanges(mp);
        if (i == mp) continue;
        for (int32_t j = 1; j <= m; ++j) std::swap(z(i, j), z(mp, j));
    }
}

// e(i) is the root of t(i, 1) * t(i - 1, 3): 2 and 8 give 4. A negative product has no real root
// and ends with ierr = n + i. On either failure only the rows before i are complete.
void FIGI(int32_t n, Eis_Mat t, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t& ierr) {
    static constexpr std::string_view R = "FIGI";
    if (n <= 0) {
        ierr = 0;
        return;
    }
    if (Short_Mat(R, "T", t, n, 3) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) ||
        Short_Vec(R, "E2", e2, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    e(1) = 0.0;
    e2(1) = 0.0;
    d(1) = t(1, 2);
    for (int32_t i = 2; i <= n; ++i) {
        e2(i) = t(i, 1) * t(i - 1, 3);
        // p keeps the product because e and e2 may be one vector, as in RT; e(i) is written last
        // and then replaces it.
        const double p = e2(i);
        if (p < 0.0) {
            ierr = n + i;
            return;
        }
        if (p == 0.0) {
            // One zero factor beside a nonzero one cannot be made symmetric by scaling. For n = 3
            // and i = 2, ierr is -11.
            if (t(i, 1) != 0.0 || t(i - 1, 3) != 0.0) {
                ierr = -(3 * n + i);
                return;
            }
            e(i) = 0.0;
        } else {
            e(i) = std::sqrt(p);
        }
        d(i) = t(i, 2);
    }
    ierr = 0;
}

// Also builds the diagonal scaling in z: factors 2 and 8 give e(2) = 4 and z(2, 2) = 1 * 4 / 8 =
// 0.5, so that 2 / 0.5 and 8 * 0.5 both equal 4. A lone zero factor gives 2n + i here, not FIGI's
// negative code.
void FIGI2(int32_t n, Eis_Mat t, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "FIGI2";
    ierr = 0;
    if (n <= 0) return;
    if (Short_Mat(R, "T", t, n, 3) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) ||
        Short_Mat(R, "Z", z, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) z(i, j) = i == j ? 1.0 : 0.0;
    e(1) = 0.0;
    d(1) = t(1, 2);
    for (int32_t i = 2; i <= n; ++i) {
        const double h = t(i, 1) * t(i - 1, 3);
        if (h < 0.0) {
            ierr = n + i;
            return;
        }
        if (h == 0.0) {
            if (t(i, 1) != 0.0 || t(i - 1, 3) != 0.0) {
                ierr = 2 * n + i;
                return;
            }
            // The matrix falls apart at this row, so the scaling starts again from 1.
            e(i) = 0.0;
            z(i, i) = 1.0;
        } else {
            e(i) = std::sqrt(h);
            z(i, i) = z(i - 1, i - 1) * e(i) / t(i - 1, 3);
        }
        d(i) = t(i, 2);
    }
}

}  // namespace vtlo_legacy
