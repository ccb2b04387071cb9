// The Francis double-shift QR algorithm on real Hessenberg matrices (HQR,
// HQR2) and the real general drivers RG_ELM and RG_ORT.
#include <cmath>
#include <vector>

#include "legacy/eigen_complex/eispack_hessenberg_common.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Finds the eigenvalues of a real Hessenberg matrix by double-shift QR steps that split off one or
// two values at a time from the bottom row up, and on request the eigenvectors. Hqr_Core
// overwrites h and gathers its transformations in z; Real_Vectors then solves the triangular form
// that is left and multiplies by z. The drivers put range scaling, balancing and the reduction to
// Hessenberg form in front, and undo the balancing on the vectors last. That order matters,
// because z must hold the reduction before the QR steps start.
inline double Signed(double v, double p) { return p < 0.0 ? -std::fabs(v) : std::fabs(v); }

// The back substitution of HQR2 and the product with z (norm > 0).
void Real_Vectors(int32_t n, int32_t low, int32_t igh, Eis_Mat& h, const Eis_Vec& wr, const Eis_Vec& wi, Eis_Mat& z,
                  double norm) {
    // Goes from the last column to the first, as each vector overwrites its column of h and the
    // vectors still to come read only columns further left.
    for (int32_t en = n; en >= 1; --en) {
        const double p = wr(en), q = wi(en);
        const int32_t na = en - 1;
        // First of a conjugate pair: its vector is made together with the second one, whose
        // imaginary part is negative.
        if (q > 0.0) continue;
        double g = 0.0, s = 0.0, r = 0.0;
        // A complex vector takes columns na and en, so only a negative
        // imaginary part below the first row starts one. Anything else (a
        // NaN, which every test of the iteration passed by) is taken as a
        // real value: the columns na = 0 of a pair there would lie before
        // the matrix.
        if (!(q < 0.0 && en >= 2)) {
            // m is the first row whose element is already known. The element in row en is set to 1
            // and the rows above are solved upwards; h(i, en) is still the matrix element when the
            // sum for row i reads it.
            int32_t m = en;
            h(en, en) = 1.0;
            for (int32_t i = na; i >= 1; --i) {
                const double w = h(i, i) - p;
                double rr = 0.0;
                for (int32_t j = m; j <= en; ++j) rr += h(i, j) * h(j, en);
                // Lower row of a 2 by 2 block: its two unknowns need both rows, so diagonal and
                // sum are put by until row i - 1 is reached. m stays, which keeps the unknown
                // element out of the next sum.
                if (wi(i) < 0.0) {
                    g = w;
                    s = rr;
                    continue;
                }
                m = i;
                if (wi(i) == 0.0) {
                    double d = w;
                    // A repeated eigenvalue gives a zero divisor; a tiny one in its place keeps
                    // the element finite.
                    if (d == 0.0) d = Tiny_Against(norm);
                    h(i, en) = -rr / d;
                } else {
                    const double x = h(i, i + 1), y = h(i + 1, i);
                    // Determinant of the 2 by 2 system with rows (w, x) and (y, g), written
                    // through the block's eigenvalue. Cramer's rule gives the first unknown.
                    const double q2 = (wr(i) - p) * (wr(i) - p) + wi(i) * wi(i);
                    const double u = (x * s - g * rr) / q2;
                    h(i, en) = u;
                    // The second unknown comes from whichever row has the larger divisor, x or g.
                    h(i + 1, en) = std::fabs(x) > std::fabs(g) ? (-rr - w * u) / x : (-s - y * u) / g;
                }
                const double u = std::fabs(h(i, en));
                // True once 1 / u is lost beside u: at u = 1000 the sum still grows, at u = 1e9 it
                // does not. The column is then divided by u before later rows can make it
                // overflow.
                if (u != 0.0 && !(u + 1.0 / u > u))
                    for (int32_t j = i; j <= en; ++j) h(j, en) /= u;
            }
        } else {
            int32_t m = na;
            // Starts the vector of the eigenvalue with the positive imaginary part, real parts in
            // column na and imaginary parts in column en. Row en is fixed as 0 + 1i, and row na
            // follows from the equation with the larger off-diagonal element.
            if (std::fabs(h(en, na)) > std::fabs(h(na, en))) {
                h(na, na) = q / h(en, na);
                h(na, en) = -(h(en, en) - p) / h(en, na);
            } else {
                Cdiv(0.0, -h(na, en), h(na, na) - p, q, h(na, na), h(na, en));
            }
            h(en, na) = 0.0;
            h(en, en) = 1.0;
            for (int32_t i = en - 2; i >= 1; --i) {
                const double w = h(i, i) - p;
                double ra = 0.0, sa = 0.0;
                for (int32_t j = m; j <= en; ++j) {
                    ra += h(i, j) * h(j, na);
                    sa += h(i, j) * h(j, en);
                }
                // The block is put off as in the real case, with separate sums for the real and
                // the imaginary part.
                if (wi(i) < 0.0) {
                    g = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (wi(i) == 0.0) {
                    Cdiv(-ra, -sa, w, q, h(i, na), h(i, en));
                } else {
                    const double x = h(i, i + 1), y = h(i + 1, i);
                    // Real and imaginary part of the determinant (w + iq)(g + iq) - xy. Both
                    // vanish when this block has the same pair of eigenvalues as the current one,
                    // and a small value then takes their place.
                    double vr = (wr(i) - p) * (wr(i) - p) + wi(i) * wi(i) - q * q;
                    const double vi = (wr(i) - p) * 2.0 * q;
                    if (vr == 0.0 && vi == 0.0) {
                        const double c =
                            norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(g));
                        vr = Tiny_Against(c);
                    }
                    Cdiv(x * r - g * ra + q * sa, x * s - g * sa - q * ra, vr, vi, h(i, na), h(i, en));
                    // Solves for the lower element from the row with the larger divisor: x is real
                    // and needs no complex division, g + iq does.
                    if (std::fabs(x) > std::fabs(g) + std::fabs(q)) {
                        h(i + 1, na) = (-ra - w * h(i, na) + q * h(i, en)) / x;
                        h(i + 1, en) = (-sa - w * h(i, en) - q * h(i, na)) / x;
                    } else {
                        Cdiv(-r - y * h(i, na), -s - y * h(i, en), g, q, h(i + 1, na), h(i + 1, en));
                    }
                }
                // Both columns are divided by the same number, since they are the two parts of one
                // vector.
                const double u = std::fmax(std::fabs(h(i, na)), std::fabs(h(i, en)));
                if (u != 0.0 && !(u + 1.0 / u > u))
                    for (int32_t j = i; j <= en; ++j) {
                        h(j, na) /= u;
                        h(j, en) /= u;
                    }
            }
        }
    }
    // Rows outside low..igh took no part in the transformations, so their part of the vector is
    // the solved one as it stands.
    for (int32_t i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        for (int32_t j = i; j <= n; ++j) z(i, j) = h(i, j);
    }
    // Multiplies z by the triangular vectors in place. Column j needs the old columns up to m
    // only, none of them to its right, so running from n down overwrites nothing still in use.
    for (int32_t j = n; j >= low; --j) {
        const int32_t m = j < igh ? j : igh;
        for (int32_t i = low; i <= igh; ++i) {
            double zz = 0.0;
            for (int32_t k = low; k <= m; ++k) zz += z(i, k) * h(k, j);
            z(i, j) = zz;
        }
    }
}

// Both routines; with vectors the transformations go into z and the
// eigenvectors are formed at the end.
void Hqr_Core(int32_t n, int32_t low, int32_t igh, Eis_Mat& h, Eis_Vec& wr, Eis_Vec& wi, Eis_Mat* zp,
              int32_t& ierr) {
    const bool vectors = zp != nullptr;
    ierr = 0;
    double norm = 0.0;
    // The norm takes the Hessenberg part alone, since what lies below the subdiagonal may be left
    // over from the reduction. Rows outside low..igh are already isolated and give their diagonal
    // element as eigenvalue.
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = i > 1 ? i - 1 : 1; j <= n; ++j) norm += std::fabs(h(i, j));
        if (i < low || i > igh) {
            wr(i) = h(i, i);
            wi(i) = 0.0;
        }
    }
    int32_t en = igh;
    // Sum of the exceptional shifts taken off the diagonal; it has to be added back to each value
    // found.
    double t = 0.0;
    // One budget for all eigenvalues together, while its counts the steps spent on the current
    // one.
    int32_t itn = Iteration_Budget_Per_Order * n;
    while (en >= low) {
        int32_t its = 0;
        const int32_t na = en - 1, enm2 = na - 1;
        for (;;) {
            int32_t l = en;
            // Looks upwards for a subdiagonal element lost in rounding beside its diagonal
            // neighbours; rows l..en then form a block of their own. Without a hit l ends at low.
            // A zero pair of neighbours is judged against the norm.
            for (; l >= low + 1; --l) {
                double s = std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l));
                if (s == 0.0) s = norm;
                const double tst2 = s + std::fabs(h(l, l - 1));
                if (tst2 == s) break;
            }
            double x = h(en, en);
            if (l == en) {
                if (vectors) {
                    // With vectors h itself must regain the shift, as Real_Vectors reads its
                    // diagonal.
                    h(en, en) = x + t;
                    wr(en) = h(en, en);
                } else {
                    wr(en) = x + t;
                }
                wi(en) = 0.0;
                en = na;
                break;
            }
            double y = h(na, na);
            double w = h(en, na) * h(na, en);
            if (l == na) {
                // Solves the 2 by 2 block by half the difference of its diagonal. For rows (1, 2)
                // and (3, 2): p = -0.5, w = 6, q = 6.25 and zz = 2.5.
                double p = (y - x) / 2.0;
                double q = p * p + w;
                double zz = std::sqrt(std::fabs(q));
                if (vectors) {
                    h(en, en) = x + t;
                    h(na, na) = y + t;
                }
                x = x + t;
                if (q >= 0.0) {
                    // Giving the root the sign of p avoids cancellation, and the other value comes
                    // from w / zz. In the example zz = -3, so the values are 2 - 3 = -1 and 2 + 2
                    // = 4.
                    zz = p + Signed(zz, p);
                    wr(na) = x + zz;
                    wr(en) = zz != 0.0 ? x - w / zz : wr(na);
                    wi(na) = 0.0;
                    wi(en) = 0.0;
                    if (vectors) {
                        Eis_Mat& z = *zp;
                        // A rotation makes the real block triangular, applied to the rows, to the
                        // columns and to z. The divisor s is not zero, because h(en, na) would
                        // otherwise have been split off above.
                        x = h(en, na);
                        const double s = std::fabs(x) + std::fabs(zz);
                        p = x / s;
                        q = zz / s;
                        const double r = std::sqrt(p * p + q * q);
                        p = p / r;
                        q = q / r;
                        for (int32_t j = na; j <= n; ++j) {
                            const double g = h(na, j);
                            h(na, j) = q * g + p * h(en, j);
                            h(en, j) = q * h(en, j) - p * g;
                        }
                        for (int32_t i = 1; i <= en; ++i) {
                            const double g = h(i, na);
                            h(i, na) = q * g + p * h(i, en);
                            h(i, en) = q * h(i, en) - p * g;
                        }
                        for (int32_t i = low; i <= igh; ++i) {
                            const double g = z(i, na);
                            z(i, na) = q * g + p * z(i, en);
                            z(i, en) = q * z(i, en) - p * g;
                        }
                    }
                } else {
                    // Conjugate pair, the positive imaginary part first; Real_Vectors relies on
                    // that order. The block itself stays in h.
                    wr(na) = x + p;
                    wr(en) = x + p;
                    wi(na) = zz;
                    wi(en) = -zz;
                }
                en = en - 2;
                break;
            }
            // Budget used up: ierr = en says that the values after en are good to use while those
            // of rows low..en are still missing. No vectors are formed.
            if (itn == 0) {
                ierr = en;
                return;
            }
            // After 10 and 20 steps without a split the usual shifts are replaced to break a
            // cycle. For s = 2 this sets x = y = 1.5 and w = -1.75, a pair of shifts with sum 3
            // and product 4.
            if (its == 10 || its == 20) {
                t += x;
                for (int32_t i = low; i <= en; ++i) h(i, i) -= x;
                const double s = std::fabs(h(en, na)) + std::fabs(h(na, enm2));
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            ++its;
            --itn;
            // Two consecutive small subdiagonal elements.
            int32_t m = enm2;
            double p = 0.0, q = 0.0, r = 0.0;
            // Moves m up from the bottom until the step can start there. p, q, r are the first
            // column of the double-shifted product, scaled to sum 1 in size; h(m + 1, m) is not
            // zero, as it did not pass the search for l.
            for (;; --m) {
                const double g = h(m, m);
                r = x - g;
                double s = y - g;
                p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
                q = h(m + 1, m + 1) - g - r - s;
                r = h(m + 2, m + 1);
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p = p / s;
                q = q / s;
                r = r / s;
                if (m == l) break;
                const double tst1 = std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(g) + std::fabs(h(m + 1, m + 1)));
                const double tst2 = tst1 + std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r));
                if (tst2 == tst1) break;
            }
            // Clears what earlier sweeps left below the subdiagonal. The column updates below read
            // these places when the bulge moves on, so old values would enter the matrix.
            for (int32_t i = m + 2; i <= en; ++i) {
                h(i, i - 2) = 0.0;
                if (i != m + 2) h(i, i - 3) = 0.0;
            }
            // The double QR step.
            for (int32_t k = m; k <= na; ++k) {
                // The last reflection of the sweep has two rows left instead of three.
                const bool notlast = k != na;
                if (k != m) {
                    p = h(k, k - 1);
                    q = h(k + 1, k - 1);
                    r = notlast ? h(k + 2, k - 1) : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    // The column is already zero below the diagonal, so there is nothing to
                    // reflect.
                    if (x == 0.0) continue;
                    p = p / x;
                    q = q / x;
                    r = r / x;
                }
                // With the sign of p the sum p + s cannot cancel. A column (3, 4, 0) has x = 7 and
                // scaled p = 3/7, q = 4/7; then s = 5/7 and the new subdiagonal element is -5.
                const double s = Signed(std::sqrt(p * p + q * q + r * r), p);
                // Past the start the element is the reflected column's length. At the start, when
                // m lies inside the block, only its sign changes, since the neglected fill-in is
                // lost in rounding.
                if (k != m)
                    h(k, k - 1) = -s * x;
                else if (l != m)
                    h(k, k - 1) = -h(k, k - 1);
                // From here x, y, zz and 1, q, r are the two vectors of the reflection, so that
                // each row or column needs one sum v and no division.
                p = p + s;
                x = p / s;
                y = q / s;
                const double zz = r / s;
                q = q / p;
                r = r / p;
                if (notlast) {
                    // Columns run to n and rows start at 1, beyond the block l..en, because the
                    // vectors need the whole triangular form.
                    for (int32_t j = k; j <= n; ++j) {
                        const double v = h(k, j) + q * h(k + 1, j) + r * h(k + 2, j);
                        h(k, j) -= v * x;
                        h(k + 1, j) -= v * y;
                        h(k + 2, j) -= v * zz;
                    }
                    // The bulge reaches at most row k + 3, and rows past en are split off already.
                    const int32_t last = en < k + 3 ? en : k + 3;
                    for (int32_t i = 1; i <= last; ++i) {
                        const double v = x * h(i, k) + y * h(i, k + 1) + zz * h(i, k + 2);
                        h(i, k) -= v;
                        h(i, k + 1) -= v * q;
                        h(i, k + 2) -= v * r;
                    }
                    if (vectors) {
                        Eis_Mat& z = *zp;
                        for (int32_t i = low; i <= igh; ++i) {
                            const double v = x * z(i, k) + y * z(i, k + 1) + zz * z(i, k + 2);
                            z(i, k) -= v;
                            z(i, k + 1) -= v * q;
                            z(i, k + 2) -= v * r;
                        }
                    }
                } else {
                    for (int32_t j = k; j <= n; ++j) {
                        const double v = h(k, j) + q * h(k + 1, j);
                        h(k, j) -= v * x;
                        h(k + 1, j) -= v * y;
                    }
                    const int32_t last = en < k + 3 ? en : k + 3;
                    for (int32_t i = 1; i <= last; ++i) {
                        const double v = x * h(i, k) + y * h(i, k + 1);
                        h(i, k) -= v;
                        h(i, k + 1) -= v * q;
                    }
                    if (vectors) {
                        Eis_Mat& z = *zp;
                        for (int32_t i = low; i <= igh; ++i) {
                            const double v = x * z(i, k) + y * z(i, k + 1);
                            z(i, k) -= v;
                            z(i, k + 1) -= v * q;
                        }
                    }
                }
            }
        }
    }
    // For a zero matrix z is left as it came in; the solve needs a norm above zero for its small
    // divisors.
    if (vectors && norm != 0.0) Real_Vectors(n, low, igh, h, wr, wi, *zp, norm);
}

bool Bad_Hqr_Arguments(std::string_view r, int32_t n, int32_t low, int32_t igh, const Eis_Mat& h, const Eis_Vec& wr,
                       const Eis_Vec& wi) {
    return Bad_Bounds(r, n, low, igh) || Short_Mat(r, "H", h, n, n) || Short_Vec(r, "WR", wr, n) ||
           Short_Vec(r, "WI", wi, n);
}

}  // namespace

void HQR(int32_t n, int32_t low, int32_t igh, Eis_Mat h, Eis_Vec wr, Eis_Vec wi, int32_t& ierr) {
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Hqr_Arguments("HQR", n, low, igh, h, wr, wi)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    Hqr_Core(n, low, igh, h, wr, wi, nullptr, ierr);
}

// z must come in with the transformation that led to h, or as the identity for the vectors of h
// itself, since it is only multiplied from the right.
void HQR2(int32_t n, int32_t low, int32_t igh, Eis_Mat h, Eis_Vec wr, Eis_Vec wi, Eis_Mat z, int32_t& ierr) {
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Hqr_Arguments("HQR2", n, low, igh, h, wr, wi) || Short_Mat("HQR2", "Z", z, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    Hqr_Core(n, low, igh, h, wr, wi, &z, ierr);
}

namespace {

using Real_Driver = void(int32_t, Eis_Mat, Eis_Vec, Eis_Vec, bool, Eis_Mat, int32_t&);

// self: the driver, called again on a matrix brought into range.
template <class Reduce, class Accumulate>
void Real_General(std::string_view r, Real_Driver* self, int32_t n, Eis_Mat& a, Eis_Vec& wr, Eis_Vec& wi, bool matz,
                  Eis_Mat& z, int32_t& ierr, std::string_view msg_hqr, std::string_view msg_hqr2, Reduce&& reduce,
                  Accumulate&& accumulate) {
    // The check of z is skipped without matz, so a caller who wants values only may pass an empty
    // one.
    if (Short_Mat(r, "A", a, n, n) || Short_Vec(r, "WR", wr, n) || Short_Vec(r, "WI", wi, n) ||
        (matz && Short_Mat(r, "Z", z, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Nonfinite_Mat(r, "A", a, n, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // Works on a scaled copy through self and not by calling this template again: reduce and
    // accumulate are bound to the caller's a and would reduce the wrong matrix.
    if (const int32_t k = Range_Shift(Largest_Mat(a, n, n), Single_Range)) {
        Scaled_Copy c(a, n, n, k);
        Scaled_Values vr(wr, n), vi(wi, n);
        self(n, c.Mat(), vr.Vec(), vi.Vec(), matz, z, ierr);
        // Scaling by 2^k multiplies the eigenvalues by the same factor, which is taken out here;
        // the eigenvectors are the same and z needs no change.
        vr.Carry_Back(-k);
        vi.Carry_Back(-k);
        return;
    }
    ierr = 0;
    if (n < 1) return;
    std::vector<double> scale(n);
    Eis_Vec sv(scale);
    int32_t low = 1, igh = n;
    // Sets low and igh, which the following steps all use, and notes in sv what BALBAK has to
    // undo.
    BALANC(n, a, low, igh, sv);
    reduce(low, igh);
    if (!matz) {
        Hqr_Core(n, low, igh, a, wr, wi, nullptr, ierr);
        if (ierr != 0) Record_Failure(msg_hqr);
        return;
    }
    // Must come before the QR steps: it reads what the reduction stored below the subdiagonal of
    // a, and Hqr_Core overwrites that.
    accumulate(low, igh);
    Hqr_Core(n, low, igh, a, wr, wi, &z, ierr);
    // On failure z is left without the back transformation of the balancing.
    if (ierr != 0) {
        Record_Failure(msg_hqr2);
        return;
    }
    BALBAK(n, low, igh, sv, n, z);
}

}  // namespace

void RG_ELM(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat z, int32_t& ierr) {
    // Row exchanges, written by ELMHES and read by ELTRAN. A negative n gives length 0 here, as it
    // would otherwise turn into a huge size before the checks are reached.
    std::vector<int32_t> iv1(n > 0 ? n : 0);
    Eis_Ivec iv(iv1);
    Real_General(
        "RG_ELM", RG_ELM, n, a, wr, wi, matz, z, ierr, " RG_ELM - Fatal error!: Error return from HQR",
        " RG_ELM - Fatal error!: Error return from HQR2", [&](int32_t low, int32_t igh) { ELMHES(n, low, igh, a, iv); },
        [&](int32_t low, int32_t igh) { ELTRAN(n, low, igh, a, iv, z); });
}

void RG_ORT(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat z, int32_t& ierr) {
    // Carries the part of the Householder vectors that does not fit into a from ORTHES to ORTRAN,
    // so both closures must share it.
    std::vector<double> ort(n > 0 ? n : 0);
    Eis_Vec ov(ort);
    Real_General(
        "RG_ORT", RG_ORT, n, a, wr, wi, matz, z, ierr, " RG_ORT: Error return from HQR",
        " RG_ORT: Error return from HQR2",
        [&](int32_t low, int32_t igh) { ORTHES(n, low, igh, a, ov); },
        [&](int32_t low, int32_t igh) { ORTRAN(n, low, igh, a, ov, z); });
}

}  // namespace vtlo_legacy
