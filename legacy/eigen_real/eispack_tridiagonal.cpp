// Householder reduction of real symmetric matrices to tridiagonal form
// (TRED1, TRED2, TRED3) with the back transformations TRBAK1 and TRBAK3,
// and the QL iterations IMTQL1, IMTQL2, IMTQLV (implicit shifts) and TQL1
// (explicit shifts).
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Positions of packed row i: row i starts after i(i-1)/2 elements, formed
// in 64-bit arithmetic.
inline int64_t Row_Start(int32_t i) { return static_cast<int64_t>(i) * (i - 1) / 2; }
inline int64_t Packed_Len(int32_t n) { return n < 1 ? 0 : static_cast<int64_t>(n) * (n + 1) / 2; }

bool Short_Packed(std::string_view r, const Eis_Vec& a, int32_t n) {
    if (n < 1 || (a.data() != nullptr && static_cast<int64_t>(a.size()) >= Packed_Len(n))) return false;
    std::string text = " ";
    text.append(r).append(" - Fatal error!: A too small for the order");
    Record_Failure(text);
    return true;
}

// pos counts from 1 and stays in 64 bits through the stride. Element (3, 2) is at Row_Start(3) + 2
// = 5.
inline double Packed_At(const Eis_Vec& a, int64_t pos) { return a.data()[(pos - 1) * a.stride()]; }
inline double& Packed_Ref(Eis_Vec& a, int64_t pos) { return a.data()[(pos - 1) * a.stride()]; }

// Steps 1 to 4 of a Householder step on d(1..l): returns false when the
// row is zero. Leaves u in d, H in h, sets e(i) and gives sigma.
bool House_Vector(int32_t i, int32_t l, Eis_Vec& d, Eis_Vec& e, double& scale, double& h, double* e2i) {
    scale = 0.0;
    h = 0.0;
    for (int32_t k = 1; k <= l; ++k) scale += std::fabs(d(k));
    if (scale == 0.0) return false;
    for (int32_t k = 1; k <= l; ++k) {
        d(k) /= scale;
        h += d(k) * d(k);
    }
    // Must precede the change of h below: here h is still the plain sum of squares, which makes
    // this the square of e(i).
    if (e2i) *e2i = scale * scale * h;
    const double f = d(l);
    // g gets the sign opposite to f, so both h - f * g and f - g add magnitudes and lose no digits
    // to cancellation.
    const double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
    e(i) = scale * g;
    h = h - f * g;
    d(l) = f - g;
    return true;
}

// Steps 5 to 7 on the lower triangle of the full block b (1..l).
template <class Store>
void House_Update(int32_t l, Eis_Mat& b, Eis_Vec& d, Eis_Vec& e, double h, Store&& store_u) {
    for (int32_t j = 1; j <= l; ++j) e(j) = 0.0;
    for (int32_t j = 1; j <= l; ++j) {
        const double f = d(j);
        store_u(j, f);
        // e(j) already holds the contributions of the columns before j. Each element below the
        // diagonal is used twice, for itself in g and for its mirror image in e(k), so the upper
        // triangle is never read.
        double g = e(j) + b(j, j) * f;
        for (int32_t k = j + 1; k <= l; ++k) {
            g += b(k, j) * d(k);
            e(k) += b(k, j) * f;
        }
        e(j) = g;
    }
    double f = 0.0;
    for (int32_t j = 1; j <= l; ++j) {
        e(j) /= h;
        f += e(j) * d(j);
    }
    // The correction by hh makes the two-sided reflection a symmetric update, so that updating the
    // lower triangle is enough.
    const double hh = f / (h + h);
    for (int32_t j = 1; j <= l; ++j) e(j) -= hh * d(j);
}

}  // namespace

// Leaves the diagonal in d, the subdiagonal in e(2..n), its squares in e2, and the scaled
// reflection vectors below the diagonal of a for TRBAK1. The upper triangle is not touched.
// Unusable arguments return with nothing written.
void TRED1(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2) {
    static constexpr std::string_view R = "TRED1";
    if (n < 1) return;
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) ||
        Short_Vec(R, "E2", e2, n))
        return;
    // d takes the last row as the first one to reduce, and the freed last row parks the original
    // diagonal while the block is updated.
    for (int32_t i = 1; i <= n; ++i) {
        d(i) = a(n, i);
        a(n, i) = a(i, i);
    }
    for (int32_t i = n; i >= 1; --i) {
        const int32_t l = i - 1;
        double scale = 0.0, h = 0.0, e2i = 0.0;
        // l is 0 only for i = 1, where there is nothing to reflect. A zero row needs no reflection
        // either; e(i) = 0 tells TRBAK1 to pass over it.
        if (l < 1 || !House_Vector(i, l, d, e, scale, h, &e2i)) {
            for (int32_t j = 1; j <= l; ++j) {
                d(j) = a(l, j);
                a(l, j) = a(i, j);
                a(i, j) = 0.0;
            }
            e(i) = 0.0;
            e2(i) = 0.0;
            continue;
        }
        e2(i) = e2i;
        // The callback is empty because u stays in d and is stored in row i after the update.
        House_Update(l, a, d, e, h, [](int32_t, double) {});
        for (int32_t j = 1; j <= l; ++j) {
            const double f = d(j), g = e(j);
            for (int32_t k = j; k <= l; ++k) a(k, j) = a(k, j) - f * e(k) - g * d(k);
        }
        // Three moves in this order: row l becomes the next row to reduce, the parked diagonal
        // moves up from row i to row l, and row i receives the scaled vector. Row (3, 4) ends as
        // (3, 9).
        for (int32_t j = 1; j <= l; ++j) {
            const double f = d(j);
            d(j) = a(l, j);
            a(l, j) = a(i, j);
            a(i, j) = f * scale;
        }
    }
}

// Works on a copy of a's lower triangle in z, so a keeps its contents if z is separate. The first
// loop reduces from the last row up; the second multiplies the saved reflections together in z.
void TRED2(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Mat z) {
    static constexpr std::string_view R = "TRED2";
    if (n < 1) return;
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) ||
        Short_Mat(R, "Z", z, n, n))
        return;
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = i; j <= n; ++j) z(j, i) = a(j, i);
        d(i) = a(n, i);
    }
    if (n > 1) {
        for (int32_t i = n; i >= 2; --i) {
            const int32_t l = i - 1;
            double scale = 0.0, h = 0.0;
            if (!House_Vector(i, l, d, e, scale, h, nullptr)) {
                // House_Vector fails only if d(1..l) is entirely zero, so this sets e(i) to 0.
                e(i) = d(l);
                for (int32_t j = 1; j <= l; ++j) {
                    d(j) = z(l, j);
                    z(i, j) = 0.0;
                    z(j, i) = 0.0;
                }
                h = 0.0;
            } else {
                // Saves u in column i of z above the diagonal, outside the block being updated,
                // where the accumulation loop picks it up.
                House_Update(l, z, d, e, h, [&](int32_t j, double f) { z(j, i) = f; });
                for (int32_t j = 1; j <= l; ++j) {
                    const double f = d(j), g = e(j);
                    for (int32_t k = j; k <= l; ++k) z(k, j) = z(k, j) - f * e(k) - g * d(k);
                    d(j) = z(l, j);
                    z(i, j) = 0.0;
                }
            }
            // d(i) keeps h for the accumulation; 0 marks a step without a reflection.
            d(i) = h;
        }
        for (int32_t i = 2; i <= n; ++i) {
            const int32_t l = i - 1;
            // d is still holding the h values, so the finished diagonal is parked in row n of z,
            // which the accumulation does not otherwise touch.
            z(n, l) = z(l, l);
            z(l, l) = 1.0;
            const double h = d(i);
            if (h != 0.0) {
                // d(1..l) is free as workspace: pass i reads h from d(i), and the earlier entries
                // have been used already.
                for (int32_t k = 1; k <= l; ++k) d(k) = z(k, i) / h;
                for (int32_t j = 1; j <= l; ++j) {
                    double g = 0.0;
                    for (int32_t k = 1; k <= l; ++k) g += z(k, i) * z(k, j);
                    for (int32_t k = 1; k <= l; ++k) z(k, j) -= g * d(k);
                }
            }
            for (int32_t k = 1; k <= l; ++k) z(k, i) = 0.0;
        }
    }
    for (int32_t i = 1; i <= n; ++i) {
        d(i) = z(n, i);
        z(n, i) = 0.0;
    }
    z(n, n) = 1.0;
    e(1) = 0.0;
}

// Works like TRED1 on packed rows. Row i ends as the scaled vector with scale * sqrt(h) in its
// diagonal place, the form TRBAK3 expects: (3, 4) becomes (3, 9) followed by sqrt(45). nv is not
// used; the length of a is checked instead.
void TRED3(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec d, Eis_Vec e, Eis_Vec e2) {
    static constexpr std::string_view R = "TRED3";
    (void)nv;
    if (n < 1) return;
    if (Short_Packed(R, a, n) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n))
        return;
    for (int32_t i = n; i >= 1; --i) {
        const int32_t l = i - 1;
        const int64_t p0 = Row_Start(i);
        for (int32_t k = 1; k <= l; ++k) d(k) = Packed_At(a, p0 + k);
        double scale = 0.0, h = 0.0, e2i = 0.0;
        if (l < 1 || !House_Vector(i, l, d, e, scale, h, &e2i)) {
            e(i) = 0.0;
            e2(i) = 0.0;
            // Zeros here put a 0 into the diagonal place below, which makes TRBAK3 pass over this
            // row.
            scale = 0.0;
            h = 0.0;
        } else {
            e2(i) = e2i;
            // Only the last element of the vector differs from the row already stored there.
            Packed_Ref(a, p0 + l) = scale * d(l);
            // For l = 1 the reflection is a mere change of sign, applied from both sides, so the
            // one-element block stays as it is.
            if (l > 1) {
                int64_t q = 1;
                for (int32_t j = 1; j <= l; ++j) {
                    const double f = d(j);
                    double g = 0.0;
                    for (int32_t k = 1; k <= j - 1; ++k) {
                        g += Packed_At(a, q) * d(k);
                        e(k) += Packed_At(a, q) * f;
                        ++q;
                    }
                    // e(j) is assigned here before later rows add to it, so e needs no clearing
                    // beforehand. q moves through the packed block without a gap.
                    e(j) = g + Packed_At(a, q) * f;
                    ++q;
                }
                double f = 0.0;
                for (int32_t j = 1; j <= l; ++j) {
                    e(j) /= h;
                    f += e(j) * d(j);
                }
                const double hh = f / (h + h);
                for (int32_t j = 1; j <= l; ++j) e(j) -= hh * d(j);
                q = 1;
                for (int32_t j = 1; j <= l; ++j) {
                    const double ff = d(j), g = e(j);
                    for (int32_t k = 1; k <= j; ++k) {
                        Packed_Ref(a, q) = Packed_At(a, q) - ff * e(k) - g * d(k);
                        ++q;
                    }
                }
            }
        }
        // The diagonal must be read before its place is reused on the next line.
        d(i) = Packed_At(a, p0 + i);
        Packed_Ref(a, p0 + i) = scale * std::sqrt(h);
    }
}

// Applies the reflections for i = 2 up to n, the reverse of the order in which TRED1 made them. a
// and e must be as TRED1 left them.
void TRBAK1(int32_t n, Eis_Mat a, Eis_Vec e, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "TRBAK1";
    if (m <= 0 || n <= 1) return;
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "E", e, n) || Short_Mat(R, "Z", z, n, m)) return;
    for (int32_t i = 2; i <= n; ++i) {
        const int32_t l = i - 1;
        if (e(i) == 0.0) continue;
        for (int32_t j = 1; j <= m; ++j) {
            double s = 0.0;
            for (int32_t k = 1; k <= l; ++k) s += a(i, k) * z(k, j);
            // a(i, l) * e(i) is the negative of the needed divisor, hence the plus sign below;
            // dividing twice avoids an underflowing product. Row (3, 9) with e = -5 applied to (3,
            // 4): s = 45 / 9 / -5 = -1, giving (0, -5).
            s = (s / a(i, l)) / e(i);
            for (int32_t k = 1; k <= l; ++k) z(k, j) += s * a(i, k);
        }
    }
}

void TRBAK3(int32_t n, int32_t nv, Eis_Vec a, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "TRBAK3";
    (void)nv;
    if (m <= 0 || n <= 1) return;
    if (Short_Packed(R, a, n) || Short_Mat(R, "Z", z, n, m)) return;
    for (int32_t i = 2; i <= n; ++i) {
        const int32_t l = i - 1;
        const int64_t p0 = Row_Start(i);
        const double h = Packed_At(a, p0 + i);
        if (h == 0.0) continue;
        for (int32_t j = 1; j <= m; ++j) {
            double s = 0.0;
            for (int32_t k = 1; k <= l; ++k) s += Packed_At(a, p0 + k) * z(k, j);
            // The diagonal place holds a square root, so dividing by it twice gives the full
            // divisor without squaring h: 45 / sqrt(45) / sqrt(45) = 1.
            s = (s / h) / h;
            for (int32_t k = 1; k <= l; ++k) z(k, j) -= s * Packed_At(a, p0 + k);
        }
    }
}

namespace {

inline double Sign_Of(double r, double g) { return g < 0.0 ? -std::fabs(r) : std::fabs(r); }

// The implicit QL iteration on d and e (e already shifted down). With z,
// the rotations go into its columns. With ind, the values are inserted in
// order as they converge, numbered by block, and e2 marks the splits.
bool Implicit_QL(int32_t n, Eis_Vec& d, Eis_Vec& e, Eis_Mat* z, bool insert, Eis_Ivec* ind, Eis_Vec* e2,
                 int32_t& ierr) {
    // k_split is the end of the last block already numbered, tag the number of that block.
    int32_t k_split = 0, tag = 0;
    for (int32_t l = 1; l <= n; ++l) {
        int32_t j = 0;
        for (;;) {
            int32_t m = l;
            bool e2_split = false;
            // Finds the first coupling at or after l that is lost when added to its two
            // neighbouring diagonal elements. If there is none, m stops at n. A zero already in e2
            // also ends the block.
            for (; m <= n - 1; ++m) {
                const double tst1 = std::fabs(d(m)) + std::fabs(d(m + 1));
                const double tst2 = tst1 + std::fabs(e(m));
                if (tst2 == tst1) break;
                if (e2 != nullptr && (*e2)(m + 1) == 0.0) {
                    e2_split = true;
                    break;
                }
            }
            // A split is numbered once, when the search first reaches it.
            if (e2 != nullptr && m > k_split) {
                if (!e2_split && m < n) (*e2)(m + 1) = 0.0;
                k_split = m;
                ++tag;
            }
            double p = d(l);
            if (m == l) {
                // d(1..l - 1) is already ascending, so larger values move up one place to make
                // room: 2 arriving after (1, 4) gives (1, 2, 4). Places beyond l, still in use by
                // the iteration, are not touched.
                if (insert) {
                    int32_t i = l;
                    for (; i >= 2; --i) {
                        if (p >= d(i - 1)) break;
                        d(i) = d(i - 1);
                        if (ind) (*ind)(i) = (*ind)(i - 1);
                    }
                    d(i) = p;
                    if (ind) (*ind)(i) = tag;
                }
                break;
            }
            // j counts the sweeps spent on this l. On failure the values 1..l - 1 have converged.
            if (j >= Ql_Iteration_Limit) {
                ierr = l;
                return false;
            }
            ++j;
            // e(l) cannot be 0 here, since the search would then have stopped at m = l. r is at
            // least 1 and Sign_Of matches the sign of g, so g + Sign_Of(r, g) cannot vanish
            // either.
            double g = (d(l + 1) - p) / (2.0 * e(l));
            double r = PYTHAG(g, 1.0);
            g = d(m) - p + e(l) / (g + Sign_Of(r, g));
            double s = 1.0, c = 1.0;
            p = 0.0;
            bool underflow = false;
            for (int32_t i = m - 1; i >= l; --i) {
                double f = s * e(i);
                const double b = c * e(i);
                r = PYTHAG(f, g);
                e(i + 1) = r;
                // Both f and g are 0, so no rotation is defined. The pending correction p is taken
                // off, e(m) is cleared, and the search starts again on the matrix, now split at
                // this point; the sweep still counts towards the limit.
                if (r == 0.0) {
                    d(i + 1) -= p;
                    e(m) = 0.0;
                    underflow = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d(i + 1) - p;
                r = (d(i) - g) * s + 2.0 * c * b;
                p = s * r;
                d(i + 1) = g + p;
                g = c * r - b;
                if (z)
                    for (int32_t k = 1; k <= n; ++k) {
                        f = (*z)(k, i + 1);
                        (*z)(k, i + 1) = s * (*z)(k, i) + c * f;
                        (*z)(k, i) = c * (*z)(k, i) - s * f;
                    }
            }
            if (underflow) continue;
            d(l) -= p;
            e(l) = g;
            e(m) = 0.0;
        }
    }
    return true;
}

}  // namespace

void IMTQL1(int32_t n, Eis_Vec d, Eis_Vec e, int32_t& ierr) {
    static constexpr std::string_view R = "IMTQL1";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n <= 1) return;
    // The caller's e(i) couples i - 1 and i, while the iteration wants the coupling of i and i + 1
    // at i. e(1) is therefore lost unread, and e(n) becomes a free place.
    for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;
    Implicit_QL(n, d, e, nullptr, true, nullptr, nullptr, ierr);
}

// z must hold the transformation to tridiagonal form on entry, or the identity for a tridiagonal
// matrix's own vectors. Values are sorted together with their columns only after full convergence,
// so a failure leaves them unordered.
void IMTQL2(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "IMTQL2";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Mat(R, "Z", z, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n <= 1) return;
    for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;
    if (!Implicit_QL(n, d, e, &z, false, nullptr, nullptr, ierr)) return;
    Sort_Values_Vectors(n, d, z);
}

// Iterates on copies, w and rv1, so d and e stay intact for TINVIT. Returns ascending values in w,
// their block numbers in ind, and zeros in e2 where the matrix splits.
void IMTQLV(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Vec w, Eis_Ivec ind, int32_t& ierr) {
    static constexpr std::string_view R = "IMTQLV";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) || Short_Vec(R, "W", w, n) ||
        Short_Ivec(R, "IND", ind, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n < 1) return;
    std::vector<double> rv1(n, 0.0);
    for (int32_t i = 1; i <= n; ++i) w(i) = d(i);
    // rv1 counts from 0, so e(2) goes to rv1[0], the first element of the view rv. The last place
    // keeps its initial 0.
    for (int32_t i = 2; i <= n; ++i) rv1[i - 2] = e(i);
    e2(1) = 0.0;
    Eis_Vec rv(rv1);
    Implicit_QL(n, w, rv, nullptr, true, &ind, &e2, ierr);
}

// Subtracts each shift from the diagonal explicitly and sums the shifts in f, which is added back
// to each value once it has converged.
void TQL1(int32_t n, Eis_Vec d, Eis_Vec e, int32_t& ierr) {
    static constexpr std::string_view R = "TQL1";
    if (Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (n <= 1) return;
    for (int32_t i = 2; i <= n; ++i) e(i - 1) = e(i);
    e(n) = 0.0;
    double f = 0.0, tst1 = 0.0;
    for (int32_t l = 1; l <= n; ++l) {
        int32_t j = 0;
        const double h0 = std::fabs(d(l)) + std::fabs(e(l));
        // tst1 never decreases, so smallness is judged against the largest h0 met so far, unlike
        // the neighbour test in Implicit_QL.
        if (tst1 < h0) tst1 = h0;
        int32_t m = l;
        for (; m < n; ++m)
            if (tst1 + std::fabs(e(m)) == tst1) break;
        if (m != l) {
            do {
                // The loop ends on a negated <=, so a NaN in e(l) keeps it running until this
                // limit reports ierr = l.
                if (j >= Ql_Iteration_Limit) {
                    ierr = l;
                    return;
                }
                ++j;
                const int32_t l1 = l + 1, l2 = l + 2;
                double g = d(l);
                double p = (d(l1) - g) / (2.0 * e(l));
                double r = PYTHAG(p, 1.0);
                const double q = p + Sign_Of(r, p);
                d(l) = e(l) / q;
                d(l1) = e(l) * q;
                const double dl1 = d(l1);
                double h = g - d(l);
                // d(l) and d(l1) have just been set to their shifted values, so only the elements
                // from l2 on still need h taken off.
                for (int32_t i = l2; i <= n; ++i) d(i) -= h;
                f += h;
                p = d(m);
                double c = 1.0, c2 = 1.0, c3 = 1.0, s = 0.0, s2 = 0.0;
                // Saved now because the sweep overwrites e(l1); the closing formula needs the old
                // value, along with c3 and s2 from the preceding rotations.
                const double el1 = e(l1);
                for (int32_t i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e(i);
                    h = c * p;
                    r = PYTHAG(p, e(i));
                    e(i + 1) = s * r;
                    s = e(i) / r;
                    c = p / r;
                    p = c * d(i) - s * g;
                    d(i + 1) = h + s * (c * g + s * d(i));
                }
                p = -s * s2 * c3 * el1 * e(l) / dl1;
                e(l) = s * p;
                d(l) = c * p;
            } while (!(tst1 + std::fabs(e(l)) <= tst1));
        }
        // Adds back the shifts accumulated so far, then inserts the value among the ascending ones
        // before it.
        const double p = d(l) + f;
        int32_t i = l;
        for (; i >= 2; --i) {
            if (p >= d(i - 1)) break;
            d(i) = d(i - 1);
        }
        d(i) = p;
    }
}

}  // namespace vtlo_legacy
