// The real half of the eigen-solver module: PYTHAG, balancing of a real
// matrix and its back transformation, and the Hessenberg reductions by
// elimination (ELMHES, ELTRAN) and by reflections (ORTHES, ORTRAN, ORTBAK).
#include <cmath>
#include <utility>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

// Finds sqrt(a^2 + b^2) without squaring a or b, so large inputs do not overflow on the way. Each
// pass keeps p^2 * (1 + r) constant while r shrinks to nothing. For 3 and 4, p starts at 4 with r
// = 0.5625, then becomes about 4.9863 and 4.99999.
double PYTHAG(double a, double b) {
    const double fa = std::fabs(a), fb = std::fabs(b);
    // The iteration would not end on a NaN or an infinity.
    if (std::isnan(fa) || std::isnan(fb)) return fa + fb;
    if (std::isinf(fa) || std::isinf(fb)) return HUGE_VAL;
    double p = fa > fb ? fa : fb;
    // Both inputs are zero here; the division by p below would give a NaN.
    if (p == 0.0) return 0.0;
    const double q = (fa > fb ? fb : fa) / p;
    double r = q * q;
    for (;;) {
        const double t = 4.0 + r;
        // r is now too small to change 4.0, so a further pass could not change p.
        if (t == 4.0) break;
        const double s = r / t;
        const double u = 1.0 + s + s;
        p = u * p;
        const double su = s / u;
        r = r * (su * su);
    }
    return p;
}

// Permutes isolated eigenvalues to the ends, then scales rows and columns low..igh to similar
// norms. On return scale holds exchange indices outside low..igh and scaling factors inside.
void BALANC(int32_t n, Eis_Mat a, int32_t& low, int32_t& igh, Eis_Vec scale) {
    static constexpr std::string_view R = "BALANC";
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "SCALE", scale, n)) return;
    if (n < 1) {
        low = 1;
        igh = 0;
        return;
    }
    int32_t k = 1, l = n;
    // Reads l and k by reference, so it must run before either bound moves. The swaps may stop at
    // row l and start at column k because the elements beyond them are already zero in both lines.
    auto exchange = [&](int32_t j, int32_t t) {
        scale(t) = j;
        if (j == t) return;
        for (int32_t i = 1; i <= l; ++i) std::swap(a(i, j), a(i, t));
        for (int32_t i = k; i <= n; ++i) std::swap(a(j, i), a(t, i));
    };
    for (;;) {
        int32_t found = 0;
        // Looks for a row with no nonzero off-diagonal element in columns 1..l and moves it to
        // position l. The search restarts after each exchange, since a smaller l can isolate
        // another row.
        for (int32_t j = l; j >= 1 && found == 0; --j) {
            bool isolated = true;
            for (int32_t i = 1; i <= l && isolated; ++i)
                if (i != j && a(j, i) != 0.0) isolated = false;
            if (isolated) found = j;
        }
        if (found == 0) break;
        exchange(found, l);
        if (l == 1) {
            low = 1;
            igh = 1;
            return;
        }
        --l;
    }
    // The same search by columns, pushing isolated ones to the left end; it relies on the row
    // search having settled l.
    for (;;) {
        int32_t found = 0;
        for (int32_t j = k; j <= l && found == 0; ++j) {
            bool isolated = true;
            for (int32_t i = k; i <= l && isolated; ++i)
                if (i != j && a(i, j) != 0.0) isolated = false;
            if (isolated) found = j;
        }
        if (found == 0) break;
        exchange(found, k);
        ++k;
    }
    for (int32_t i = k; i <= l; ++i) scale(i) = 1.0;
    // Factors are powers of 16, so on binary floating point the scaling normally adds no rounding
    // error.
    const double radix = 16.0, b2 = radix * radix;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t i = k; i <= l; ++i) {
            double c = 0.0, r = 0.0;
            for (int32_t j = k; j <= l; ++j) {
                if (j == i) continue;
                c += std::fabs(a(j, i));
                r += std::fabs(a(i, j));
            }
            // With a zero norm one of the scaling loops below would never reach its exit
            // condition.
            if (c == 0.0 || r == 0.0) continue;
            // An infinite or NaN norm cannot be balanced (the scaling loops
            // would not end on it): the row is left alone.
            if (!std::isfinite(c) || !std::isfinite(r)) continue;
            double g = r / radix, f = 1.0;
            const double s = c + r;
            // c carries the factor squared, hence b2. With c = 1 and r = 1024, g is 64, so one
            // pass gives f = 16 and c = 256; the new norms are 16 and 64, and (256 + 1024) / 16 =
            // 80 is their sum.
            while (c < g) {
                f *= radix;
                c *= b2;
            }
            g = r * radix;
            while (c >= g && std::isfinite(c)) {
                f /= radix;
                c /= b2;
            }
            // Norms near the largest number: the scaled norm or 16 r
            // overflowed, and the loop above divided an infinity forever
            // (a finite matrix with one element 1.5e307). Such a row, or one
            // whose factor left the range of the numbers, is left alone.
            if (!std::isfinite(c) || !std::isfinite(f) || !(f > 0.0) || !std::isfinite(1.0 / f)) continue;
            // Demanding a drop of more than 5 percent lets the outer loop settle instead of
            // chasing tiny gains.
            if ((c + r) / f < 0.95 * s) {
                g = 1.0 / f;
                scale(i) *= f;
                changed = true;
                // Row by 1/f and column by f together form a similarity transformation, so the
                // eigenvalues stay the same.
                for (int32_t j = k; j <= n; ++j) a(i, j) *= g;
                for (int32_t j = 1; j <= l; ++j) a(j, i) *= f;
            }
        }
    }
    low = k;
    igh = l;
}

void BALBAK(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat z) {
    REAL_BALANCE_BACK_TRANSFORM(n, low, igh, scale, m, z);
}

// Reduces a to Hessenberg form by elimination with row pivoting. The multipliers stay below the
// subdiagonal and iv1 records the pivot rows; ELTRAN needs both unchanged.
void ELMHES(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec iv1) {
    static constexpr std::string_view R = "ELMHES";
    if (igh < 1) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Ivec(R, "IV1", iv1, igh)) return;
    for (int32_t i = 1; i <= igh; ++i) iv1(i) = 0;
    if (igh - 1 <= low) return;
    for (int32_t m = low + 1; m <= igh - 1; ++m) {
        double x = 0.0;
        int32_t i = m;
        for (int32_t j = m; j <= igh; ++j)
            if (std::fabs(a(j, m - 1)) > std::fabs(x)) {
                x = a(j, m - 1);
                i = j;
            }
        iv1(m) = i;
        if (i != m) {
            // Starts at column m - 1 because earlier columns hold stored multipliers, which stay
            // where they are; ELTRAN replays the exchange itself.
            for (int32_t j = m - 1; j <= n; ++j) std::swap(a(i, j), a(m, j));
            for (int32_t j = 1; j <= igh; ++j) std::swap(a(j, i), a(j, m));
        }
        if (x == 0.0) continue;
        for (int32_t ii = m + 1; ii <= igh; ++ii) {
            double y = a(ii, m - 1);
            if (y == 0.0) continue;
            // The pivot is the largest in magnitude, so |y| is at most 1. The row subtraction
            // needs the matching column addition to remain a similarity transformation.
            y = y / x;
            a(ii, m - 1) = y;
            for (int32_t j = m; j <= n; ++j) a(ii, j) -= y * a(m, j);
            for (int32_t j = 1; j <= igh; ++j) a(j, m) += y * a(j, ii);
        }
    }
}

namespace {
void Identity(int32_t n, Eis_Mat& z) {
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) z(i, j) = i == j ? 1.0 : 0.0;
}
}  // namespace

void ELTRAN(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec iv1, Eis_Mat z) {
    static constexpr std::string_view R = "ELTRAN";
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Mat(R, "Z", z, n, n)) return;
    if (igh - low - 1 >= 1) {
        if (Short_Ivec(R, "IV1", iv1, igh - 1)) return;
        // Checked before z is touched, because these values become row indices of z.
        for (int32_t mp = low + 1; mp <= igh - 1; ++mp)
            if (iv1(mp) < low || iv1(mp) > igh) {
                Out_Of_Range(R, "IV1");
                return;
            }
    }
    Identity(n, z);
    if (igh - low - 1 < 1) return;
    for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
        for (int32_t i = mp + 1; i <= igh; ++i) z(i, mp) = a(i, mp - 1);
        const int32_t i = iv1(mp);
        if (i == mp) continue;
        // Row mp of z is still a unit row here, so the exchange reduces to moving row i up,
        // clearing it and setting a single 1.
        for (int32_t j = mp; j <= igh; ++j) {
            z(mp, j) = z(i, j);
            z(i, j) = 0.0;
        }
        z(i, mp) = 1.0;
    }
}

namespace {

// Applies one Householder reflection per column, from both sides. For a column (3, 4), scale is 7
// and g is -5/7; ort(m) ends as 8, the subdiagonal element as -5, and the 4 stays in a as the rest
// of the vector.
void Orthes_Steps(int32_t n, int32_t low, int32_t igh, Eis_Mat& a, Eis_Vec& ort) {
    for (int32_t m = low + 1; m <= igh - 1; ++m) {
        double h = 0.0;
        ort(m) = 0.0;
        double scale = 0.0;
        for (int32_t i = m; i <= igh; ++i) scale += std::fabs(a(i, m - 1));
        // Leaves a zero subdiagonal element, which Apply_Reflections takes as the sign to skip
        // this step.
        if (scale == 0.0) continue;
        for (int32_t i = igh; i >= m; --i) {
            ort(i) = a(i, m - 1) / scale;
            h += ort(i) * ort(i);
        }
        // g takes the sign opposite to ort(m), so the subtraction below cannot cancel.
        const double g = ort(m) >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        h = h - ort(m) * g;
        ort(m) = ort(m) - g;
        for (int32_t j = m; j <= n; ++j) {
            double f = 0.0;
            for (int32_t i = igh; i >= m; --i) f += ort(i) * a(i, j);
            f = f / h;
            for (int32_t i = m; i <= igh; ++i) a(i, j) -= f * ort(i);
        }
        // The right update, one row per iteration.
#pragma omp parallel for schedule(static) num_threads(Eis_Team(igh, 2 * (igh - m + 1)))
        for (int32_t i = 1; i <= igh; ++i) {
            // Each iteration writes just its own row and only reads ort and h, so rows can run in
            // parallel.
            double f = 0.0;
            for (int32_t j = igh; j >= m; --j) f += ort(j) * a(i, j);
            for (int32_t j = m; j <= igh; ++j) a(i, j) -= (f * ort(j)) / h;
        }
        // Undoes the scaling so that ort(m) matches the unscaled elements left in a.
        ort(m) = scale * ort(m);
        a(m, m - 1) = scale * g;
    }
}

// The reflections of ORTHES applied to columns first..last of z.
void Apply_Reflections(int32_t low, int32_t igh, const Eis_Mat& a, Eis_Vec& ort, int32_t first, int32_t last,
                       bool from_step, Eis_Mat& z) {
    // Must run backwards: refilling ort past mp overwrites leading elements that later steps have
    // already used. ort is therefore changed on return, and another call needs a saved copy.
    for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
        if (a(mp, mp - 1) == 0.0) continue;
        for (int32_t i = mp + 1; i <= igh; ++i) ort(i) = a(i, mp - 1);
        // When z began as the identity, columns before mp are still zero in rows mp..igh and can
        // be skipped.
        const int32_t j0 = from_step ? mp : first;
        for (int32_t j = j0; j <= last; ++j) {
            double g = 0.0;
            for (int32_t i = mp; i <= igh; ++i) g += ort(i) * z(i, j);
            // ort(mp) * a(mp, mp - 1) equals minus the unscaled h (8 * -5 = -40 above), hence the
            // addition below. Dividing twice avoids forming a product that might underflow.
            g = (g / ort(mp)) / a(mp, mp - 1);
            for (int32_t i = mp; i <= igh; ++i) z(i, j) += g * ort(i);
        }
    }
}

}  // namespace

void ORTHES(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort) {
    static constexpr std::string_view R = "ORTHES";
    if (igh - 1 <= low) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Vec(R, "ORT", ort, igh)) return;
    Orthes_Steps(n, low, igh, a, ort);
}

// Accumulates the ORTHES reflections into z, starting from the identity. The 0 passed as first
// column is ignored because from_step is true.
void ORTRAN(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort, Eis_Mat z) {
    static constexpr std::string_view R = "ORTRAN";
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Mat(R, "Z", z, n, n) ||
        (igh - low - 1 >= 1 && Short_Vec(R, "ORT", ort, igh)))
        return;
    Identity(n, z);
    if (igh - low - 1 < 1) return;
    Apply_Reflections(low, igh, a, ort, 0, igh, true, z);
}

// Turns the m column vectors in z from the Hessenberg matrix back to the one given to ORTHES,
// overwriting them.
void ORTBAK(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "ORTBAK";
    if (m <= 0 || igh - 1 < low + 1) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "A", a, n, n) || Short_Vec(R, "ORT", ort, igh) ||
        Short_Mat(R, "Z", z, n, m))
        return;
    Apply_Reflections(low, igh, a, ort, 1, m, false, z);
}

}  // namespace vtlo_legacy
