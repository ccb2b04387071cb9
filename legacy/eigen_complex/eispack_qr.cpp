// Complex general matrices by unitary transformations: the Householder
// reduction to Hessenberg form (CORTH) and its back transformation (CORTB),
// the QR iteration for eigenvalues (COMQR) and eigenvectors (COMQR2), and
// the driver CG_QR.
#include <algorithm>
#include <cmath>
#include <vector>

#include "legacy/eigen_complex/eispack_hessenberg_common.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Finds eigenvalues, and eigenvectors if wanted, of a complex matrix by unitary transformations on
// separate real and imaginary arrays. Reduce_Unitary reflects the block low..igh into Hessenberg
// form, leaving each reflection vector partly below the subdiagonal and partly in ortr, orti.
// Real_Subdiagonal then makes the subdiagonal real, which QR_Iterate relies on while it splits off
// eigenvalues from the bottom up. QR_Values joins these two; QR_Vectors first rebuilds the
// reflections in z and ends with a back substitution. CG_QR runs everything between balancing and
// its reversal, and the remaining public routines check arguments and run one stage.
void Reduce_Unitary(int32_t n, int32_t low, int32_t igh, Eis_Mat& ar, Eis_Mat& ai, Eis_Vec& ortr, Eis_Vec& orti) {
    for (int32_t m = low + 1; m <= igh - 1; ++m) {
        double h = 0.0;
        // Zeros stay behind when the column needs no reflection, and QR_Vectors takes them as the
        // sign to skip the step.
        ortr(m) = 0.0;
        orti(m) = 0.0;
        double scale = 0.0;
        // Dividing by the column's sum of sizes keeps the squares below from overflowing or
        // vanishing.
        for (int32_t i = m; i <= igh; ++i) scale += std::fabs(ar(i, m - 1)) + std::fabs(ai(i, m - 1));
        if (scale == 0.0) continue;
        for (int32_t i = igh; i >= m; --i) {
            ortr(i) = ar(i, m - 1) / scale;
            orti(i) = ai(i, m - 1) / scale;
            h = h + ortr(i) * ortr(i) + orti(i) * orti(i);
        }
        double g = std::sqrt(h);
        const double f = Hyp(ortr(m), orti(m));
        if (f != 0.0) {
            // h becomes half the squared length of the reflection vector, the divisor of both
            // updates. For a column 3, 4: scale = 7, h = 25/49, g = 5/7, f = 3/7, so h = 40/49, g
            // = 5/3 and ortr(m) = 8/7.
            h = h + f * g;
            g = g / f;
            // The leading element is lengthened in its own direction, so nothing cancels in the
            // sum.
            ortr(m) = (1.0 + g) * ortr(m);
            orti(m) = (1.0 + g) * orti(m);
        } else {
            // A zero leading element has no direction, so the norm itself is taken. Storing scale
            // in the matrix makes the last lines give -g * scale: a column 0, 4 has scale = 4, g =
            // 1 and a new subdiagonal element of -4.
            ortr(m) = g;
            ar(m, m - 1) = scale;
        }
        // From the left, one column per iteration.
#pragma omp parallel for schedule(static) num_threads(Eis_Team(n - m + 1, 8 * (igh - m + 1)))
        for (int32_t j = m; j <= n; ++j) {
            // Each iteration writes one column and reads the shared vector and h, so columns can
            // be handled in parallel. Column m - 1 is left out because its result is known and its
            // lower part stores the vector.
            double fr = 0.0, fi = 0.0;
            for (int32_t i = igh; i >= m; --i) {
                fr = fr + ortr(i) * ar(i, j) + orti(i) * ai(i, j);
                fi = fi + ortr(i) * ai(i, j) - orti(i) * ar(i, j);
            }
            fr = fr / h;
            fi = fi / h;
            for (int32_t i = m; i <= igh; ++i) {
                ar(i, j) = ar(i, j) - fr * ortr(i) + fi * orti(i);
                ai(i, j) = ai(i, j) - fr * orti(i) - fi * ortr(i);
            }
        }
        // From the right, one row per iteration.
#pragma omp parallel for schedule(static) num_threads(Eis_Team(igh, 8 * (igh - m + 1)))
        for (int32_t i = 1; i <= igh; ++i) {
            // The right-hand update uses the conjugate vector, which makes the whole step a
            // similarity. Rows are independent here, and rows beyond igh are zero in these columns
            // of the balanced form.
            double fr = 0.0, fi = 0.0;
            for (int32_t j = igh; j >= m; --j) {
                fr = fr + ortr(j) * ar(i, j) - orti(j) * ai(i, j);
                fi = fi + ortr(j) * ai(i, j) + orti(j) * ar(i, j);
            }
            fr = fr / h;
            fi = fi / h;
            for (int32_t j = m; j <= igh; ++j) {
                ar(i, j) = ar(i, j) - fr * ortr(j) - fi * orti(j);
                ai(i, j) = ai(i, j) + fr * orti(j) - fi * ortr(j);
            }
        }
        // Removes the scaling so that the leading element fits the unscaled rest of the vector in
        // column m - 1. In the example 3, 4 it becomes 7 * 8/7 = 8, to go with the 4 below.
        ortr(m) = scale * ortr(m);
        orti(m) = scale * orti(m);
        // The new subdiagonal element has the column's norm as its modulus: -5/3 * 3 = -5 for the
        // column 3, 4.
        ar(m, m - 1) = -g * ar(m, m - 1);
        ai(m, m - 1) = -g * ai(m, m - 1);
    }
}

// Makes the subdiagonal real by a diagonal unitary similarity. rows_all:
// the row and column operations reach the whole matrix (with vectors).
void Real_Subdiagonal(int32_t n, int32_t low, int32_t igh, Eis_Mat& hr, Eis_Mat& hi, bool vectors, Eis_Mat* zr,
                      Eis_Mat* zi) {
    for (int32_t i = low + 1; i <= igh; ++i) {
        // An element that is already real is left alone, even a negative one. Past this test the
        // imaginary part is nonzero, so norm cannot be zero unless it underflows.
        if (hi(i, i - 1) == 0.0) continue;
        const double norm = Hyp(hr(i, i - 1), hi(i, i - 1));
        // The phase to be removed: 3 + 4i has norm 5 and phase 0.6 + 0.8i. Row i is multiplied by
        // its conjugate and column i by the phase itself, so the diagonal element is unchanged up
        // to rounding.
        const double yr = hr(i, i - 1) / norm, yi = hi(i, i - 1) / norm;
        hr(i, i - 1) = norm;
        hi(i, i - 1) = 0.0;
        const int32_t row_end = vectors ? n : igh;
        for (int32_t j = i; j <= row_end; ++j) {
            const double si = yr * hi(i, j) - yi * hr(i, j);
            hr(i, j) = yr * hr(i, j) + yi * hi(i, j);
            hi(i, j) = si;
        }
        // Column i reaches down to the next subdiagonal element, which takes up the phase and is
        // made real in the next step. That is why i must increase; at the last row the limit is
        // igh.
        const int32_t ll = i + 1 < igh ? i + 1 : igh;
        for (int32_t j = vectors ? 1 : low; j <= ll; ++j) {
            const double si = yr * hi(j, i) + yi * hr(j, i);
            hr(j, i) = yr * hr(j, i) - yi * hi(j, i);
            hi(j, i) = si;
        }
        // z takes the same column operation, so that it remains the transformation belonging to
        // the changed matrix.
        if (vectors)
            for (int32_t j = low; j <= igh; ++j) {
                const double si = yr * (*zi)(j, i) + yi * (*zr)(j, i);
                (*zr)(j, i) = yr * (*zr)(j, i) - yi * (*zi)(j, i);
                (*zi)(j, i) = si;
            }
    }
}

// The QR iteration on the block low..igh (real subdiagonal). With vectors,
// the operations reach the whole matrix and the transformations go into z.
bool QR_Iterate(int32_t n, int32_t low, int32_t igh, Eis_Mat& hr, Eis_Mat& hi, Eis_Vec& wr, Eis_Vec& wi,
                bool vectors, Eis_Mat* zr, Eis_Mat* zi, int32_t& ierr) {
    // Diagonal elements outside the block are eigenvalues as they stand.
    for (int32_t i = 1; i <= n; ++i)
        if (i < low || i > igh) {
            wr(i) = hr(i, i);
            wi(i) = hi(i, i);
        }
    int32_t en = igh;
    // Sum of all shifts taken off the active diagonal; it is added back when an eigenvalue is
    // stored.
    double tr = 0.0, ti = 0.0;
    int32_t itn = Iteration_Budget_Per_Order * n;
    while (en >= low) {
        int32_t its = 0;
        const int32_t enm1 = en - 1;
        for (;;) {
            int32_t l = en;
            for (; l >= low + 1; --l) {
                const double tst1 = Size1(hr(l - 1, l - 1), hi(l - 1, l - 1)) + Size1(hr(l, l), hi(l, l));
                // Just the real part is tested. The imaginary place of a subdiagonal element is
                // used as storage by the sweep below and does not belong to the matrix.
                const double tst2 = tst1 + std::fabs(hr(l, l - 1));
                if (tst2 == tst1) break;
            }
            // Row en has separated. The shifted value is also restored in the matrix when vectors
            // are wanted, since the triangle is needed after the iteration.
            if (l == en) {
                if (vectors) {
                    hr(en, en) += tr;
                    hi(en, en) += ti;
                    wr(en) = hr(en, en);
                    wi(en) = hi(en, en);
                } else {
                    wr(en) = hr(en, en) + tr;
                    wi(en) = hi(en, en) + ti;
                }
                break;
            }
            if (itn == 0) {
                // Reports the position that failed; the eigenvalues at en+1..igh have been stored
                // and remain valid.
                ierr = en;
                return false;
            }
            double sr, si;
            // An exceptional shift after 10 and 20 fruitless steps, meant to break a cycle. It is
            // real because the subdiagonal is.
            if (its == 10 || its == 20) {
                // At en = 2 the element (enm1, en-2) does not exist: zero.
                sr = std::fabs(hr(en, enm1)) + (en >= 3 ? std::fabs(hr(enm1, en - 2)) : 0.0);
                si = 0.0;
            } else {
                // Zero is passed as the imaginary part on purpose, because hi(en, enm1) may still
                // hold a rotation coefficient from the sweep before.
                Wilkinson_Shift(hr, hi, en, hr(en, enm1), 0.0, sr, si);
            }
            // Shifting from low keeps all remaining diagonal elements on the same running total,
            // even those above l.
            for (int32_t i = low; i <= en; ++i) {
                hr(i, i) -= sr;
                hi(i, i) -= si;
            }
            tr += sr;
            ti += si;
            ++its;
            --itn;
            const int32_t row_end = vectors ? n : en;
            // Reduce to triangle by rows.
            for (int32_t i = l + 1; i <= en; ++i) {
                const double s_r = hr(i, i - 1);
                hr(i, i - 1) = 0.0;
                // Holds the length of the pair to be rotated. s_r is nonzero, as the search found
                // it not negligible, so the divisions have a nonzero divisor. A pair 3, 4 gives
                // norm 5, xr = 0.6 and c = 0.8, leaving 5 on the diagonal and 0 below.
                const double norm = Hyp(Hyp(hr(i - 1, i - 1), hi(i - 1, i - 1)), s_r);
                const double xr = hr(i - 1, i - 1) / norm, xi = hi(i - 1, i - 1) / norm;
                // wr and wi double as storage for the rotations. Positions l..en-1 have no final
                // eigenvalue yet, so nothing is lost.
                wr(i - 1) = xr;
                wi(i - 1) = xi;
                hr(i - 1, i - 1) = norm;
                hi(i - 1, i - 1) = 0.0;
                // The imaginary place of the real subdiagonal is free and keeps the rotation's
                // real coefficient for the column pass.
                hi(i, i - 1) = s_r / norm;
                const double c = hi(i, i - 1);
                for (int32_t j = i; j <= row_end; ++j) {
                    const double yr = hr(i - 1, j), yi = hi(i - 1, j);
                    const double zzr = hr(i, j), zzi = hi(i, j);
                    hr(i - 1, j) = xr * yr + xi * yi + c * zzr;
                    hi(i - 1, j) = xr * yi - xi * yr + c * zzi;
                    hr(i, j) = xr * zzr - xi * zzi - c * yr;
                    hi(i, j) = xr * zzi + xi * zzr - c * yi;
                }
            }
            double s_r = 1.0, s_i = 0.0;
            // The rotations make the diagonal real up to row en - 1; the last element needs a
            // phase of its own. If it stayed complex, the column pass would give a complex
            // subdiagonal element at (en, enm1).
            const bool last_complex = hi(en, en) != 0.0;
            if (last_complex) {
                const double norm = Hyp(hr(en, en), hi(en, en));
                s_r = hr(en, en) / norm;
                s_i = hi(en, en) / norm;
                hr(en, en) = norm;
                hi(en, en) = 0.0;
                // Columns beyond en matter just for the complete triangle used by the vectors; the
                // part of row en left of the diagonal is zero here.
                if (vectors)
                    for (int32_t j = en + 1; j <= n; ++j) {
                        const double yr = hr(en, j), yi = hi(en, j);
                        hr(en, j) = s_r * yr + s_i * yi;
                        hi(en, j) = s_r * yi - s_i * yr;
                    }
            }
            // Inverse operation on the columns.
            // Without vectors the column operations start at row low, not at
            // l: a subdiagonal element found negligible is not set to zero,
            // and once the diagonal has moved under the shifts it may count
            // again, making the block reach above l. Rows low..l-1 of its
            // columns must then be those of the transformed matrix (left
            // behind, they gave a double eigenvalue 2 of a normal matrix of
            // order 5 as 2 +- 2.7e-9 i); the eigenvalues are now those of
            // the iteration with vectors, bit for bit.
            const int32_t col_start = vectors ? 1 : low;
            for (int32_t j = l + 1; j <= en; ++j) {
                const double xr = wr(j - 1), xi = wi(j - 1);
                const double c = hi(j, j - 1);
                for (int32_t i = col_start; i <= j; ++i) {
                    const double yr = hr(i, j - 1);
                    // At i = j the imaginary place holds c, not a matrix element, so it is read as
                    // zero and not written. The new subdiagonal element is then c * hr(j, j),
                    // which is real because the diagonal is: c = 0.8 and a diagonal of 2 give 1.6.
                    const double yi = i == j ? 0.0 : hi(i, j - 1);
                    const double zzr = hr(i, j), zzi = hi(i, j);
                    if (i != j) hi(i, j - 1) = xr * yi + xi * yr + c * zzi;
                    hr(i, j - 1) = xr * yr - xi * yi + c * zzr;
                    hr(i, j) = xr * zzr + xi * zzi - c * yr;
                    hi(i, j) = xr * zzi - xi * zzr - c * yi;
                }
                // The rotations are gathered in z from the right; rows low..igh are enough, since
                // the columns of the block are zero elsewhere.
                if (vectors)
                    for (int32_t i = low; i <= igh; ++i) {
                        const double yr = (*zr)(i, j - 1), yi = (*zi)(i, j - 1);
                        const double zzr = (*zr)(i, j), zzi = (*zi)(i, j);
                        (*zr)(i, j - 1) = xr * yr - xi * yi + c * zzr;
                        (*zi)(i, j - 1) = xr * yi + xi * yr + c * zzi;
                        (*zr)(i, j) = xr * zzr + xi * zzi - c * yr;
                        (*zi)(i, j) = xr * zzi - xi * zzr - c * yi;
                    }
            }
            // Undoes the phase of row en on column en. It has to follow the rotations, because the
            // row phase was applied after them.
            if (last_complex) {
                for (int32_t i = col_start; i <= en; ++i) {
                    const double yr = hr(i, en), yi = hi(i, en);
                    hr(i, en) = s_r * yr - s_i * yi;
                    hi(i, en) = s_r * yi + s_i * yr;
                }
                if (vectors)
                    for (int32_t i = low; i <= igh; ++i) {
                        const double yr = (*zr)(i, en), yi = (*zi)(i, en);
                        (*zr)(i, en) = s_r * yr - s_i * yi;
                        (*zi)(i, en) = s_r * yi + s_i * yr;
                    }
            }
        }
        // One eigenvalue fewer to find; the step count starts afresh while the total budget does
        // not.
        en = enm1;
    }
    return true;
}

void QR_Vectors(int32_t n, int32_t low, int32_t igh, Eis_Vec& ortr, Eis_Vec& orti, Eis_Mat& hr, Eis_Mat& hi,
                Eis_Vec& wr, Eis_Vec& wi, Eis_Mat& zr, Eis_Mat& zi, int32_t& ierr) {
    ierr = 0;
    for (int32_t j = 1; j <= n; ++j)
        for (int32_t i = 1; i <= n; ++i) {
            zr(i, j) = i == j ? 1.0 : 0.0;
            zi(i, j) = 0.0;
        }
    // Accumulate the reflections of the reduction, one column per iteration.
    if (igh - low >= 2)
        for (int32_t i = igh - 1; i >= low + 1; --i) {
            if (ortr(i) == 0.0 && orti(i) == 0.0) continue;
            // A zero subdiagonal element would make norm zero, and norm is a divisor below.
            if (hr(i, i - 1) == 0.0 && hi(i, i - 1) == 0.0) continue;
            // This is minus half the squared length of the vector, which is why the update adds.
            // For the column 3, 4 the stored values are -5 and 8, giving -40, while the vector 8,
            // 4 has squared length 80.
            const double norm = hr(i, i - 1) * ortr(i) + hi(i, i - 1) * orti(i);
            // The tail of the vector comes from column i - 1 and overwrites ortr, orti beyond i.
            // Those elements belonged to later reflections, which this descending loop has already
            // used.
            for (int32_t k = i + 1; k <= igh; ++k) {
                ortr(k) = hr(k, i - 1);
                orti(k) = hi(k, i - 1);
            }
#pragma omp parallel for schedule(static) num_threads(Eis_Team(igh - i + 1, 8 * (igh - i + 1)))
            for (int32_t j = i; j <= igh; ++j) {
                // Each iteration changes one column of z and only reads the vector and norm, so
                // the columns do not depend on each other.
                double sr = 0.0, si = 0.0;
                for (int32_t k = i; k <= igh; ++k) {
                    sr = sr + ortr(k) * zr(k, j) + orti(k) * zi(k, j);
                    si = si + ortr(k) * zi(k, j) - orti(k) * zr(k, j);
                }
                sr = sr / norm;
                si = si / norm;
                for (int32_t k = i; k <= igh; ++k) {
                    zr(k, j) = zr(k, j) + sr * ortr(k) - si * orti(k);
                    zi(k, j) = zi(k, j) + sr * orti(k) + si * ortr(k);
                }
            }
        }
    // Has to follow the accumulation, because it multiplies the columns of z by the phases, and to
    // precede the iteration, which reads the subdiagonal as real.
    if (igh - low >= 1) Real_Subdiagonal(n, low, igh, hr, hi, true, &zr, &zi);
    // When the iteration fails, z keeps a partial transformation and no back substitution is done.
    if (!QR_Iterate(n, low, igh, hr, hi, wr, wi, true, &zr, &zi, ierr)) return;
    const double norm = Upper_Norm(n, hr, hi);
    // With order 1 or a zero triangle z is left as accumulated.
    if (n == 1 || norm == 0.0) return;
    Triangular_Vectors(n, low, igh, hr, hi, wr, wi, zr, zi, norm, true);
}

void QR_Values(int32_t n, int32_t low, int32_t igh, Eis_Mat& hr, Eis_Mat& hi, Eis_Vec& wr, Eis_Vec& wi,
               int32_t& ierr) {
    ierr = 0;
    if (low < igh) Real_Subdiagonal(n, low, igh, hr, hi, false, nullptr, nullptr);
    // The returned flag may be dropped because ierr carries the same outcome.
    QR_Iterate(n, low, igh, hr, hi, wr, wi, false, nullptr, nullptr, ierr);
}

}  // namespace

void CORTH(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai, Eis_Vec ortr, Eis_Vec orti) {
    static constexpr std::string_view R = "CORTH";
    // With fewer than three rows in the block there is nothing to reduce; ortr and orti are then
    // not written.
    if (igh - 1 < low + 1) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) ||
        Short_Vec(R, "ORTR", ortr, igh) || Short_Vec(R, "ORTI", orti, igh))
        return;
    Reduce_Unitary(n, low, igh, ar, ai, ortr, orti);
}

void CORTB(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai, Eis_Vec ortr, Eis_Vec orti, int32_t m,
           Eis_Mat zr, Eis_Mat zi) {
    static constexpr std::string_view R = "CORTB";
    if (m <= 0 || igh - 1 < low + 1) return;
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) ||
        Short_Vec(R, "ORTR", ortr, igh) || Short_Vec(R, "ORTI", orti, igh) || Short_Mat(R, "ZR", zr, n, m) ||
        Short_Mat(R, "ZI", zi, n, m))
        return;
    // Reflections are applied last to first, turning vectors of the Hessenberg matrix into vectors
    // of the matrix before reduction.
    for (int32_t mp = igh - 1; mp >= low + 1; --mp) {
        // A zero here means the step made no reflection, or that h would be zero and could not
        // divide.
        if (ar(mp, mp - 1) == 0.0 && ai(mp, mp - 1) == 0.0) continue;
        // Negative for a genuine reflection, so the correction is added below. It relies on ar, ai
        // and ortr, orti being left as the reduction stored them.
        const double h = ar(mp, mp - 1) * ortr(mp) + ai(mp, mp - 1) * orti(mp);
        for (int32_t i = mp + 1; i <= igh; ++i) {
            // Completes the vector in place; the elements beyond mp are finished with, since their
            // own steps came earlier in this loop.
            ortr(i) = ar(i, mp - 1);
            orti(i) = ai(i, mp - 1);
        }
#pragma omp parallel for schedule(static) num_threads(Eis_Team(m, 8 * (igh - mp + 1)))
        for (int32_t j = 1; j <= m; ++j) {
            // The m columns of z are independent, and the shared vector is complete before the
            // loop over them starts.
            double gr = 0.0, gi = 0.0;
            for (int32_t i = mp; i <= igh; ++i) {
                gr = gr + ortr(i) * zr(i, j) + orti(i) * zi(i, j);
                gi = gi + ortr(i) * zi(i, j) - orti(i) * zr(i, j);
            }
            gr = gr / h;
            gi = gi / h;
            for (int32_t i = mp; i <= igh; ++i) {
                zr(i, j) = zr(i, j) + gr * ortr(i) - gi * orti(i);
                zi(i, j) = zi(i, j) + gr * orti(i) + gi * ortr(i);
            }
        }
    }
}

void COMQR(int32_t n, int32_t low, int32_t igh, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr, Eis_Vec wi, int32_t& ierr) {
    static constexpr std::string_view R = "COMQR";
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Bounds(R, n, low, igh) || Short_Mat(R, "HR", hr, n, n) || Short_Mat(R, "HI", hi, n, n) ||
        Short_Vec(R, "WR", wr, n) || Short_Vec(R, "WI", wi, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // Elements below the subdiagonal are not read on this path, so reflection vectors left there
    // by the reduction do no harm.
    QR_Values(n, low, igh, hr, hi, wr, wi, ierr);
}

void COMQR2(int32_t n, int32_t low, int32_t igh, Eis_Vec ortr, Eis_Vec orti, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr,
            Eis_Vec wi, Eis_Mat zr, Eis_Mat zi, int32_t& ierr) {
    static constexpr std::string_view R = "COMQR2";
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (Bad_Bounds(R, n, low, igh) || Short_Vec(R, "ORTR", ortr, igh) || Short_Vec(R, "ORTI", orti, igh) ||
        Short_Mat(R, "HR", hr, n, n) || Short_Mat(R, "HI", hi, n, n) || Short_Vec(R, "WR", wr, n) ||
        Short_Vec(R, "WI", wi, n) || Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // If ortr and orti are zero, every reflection is skipped and z starts as the identity, which
    // yields the vectors of the Hessenberg matrix itself.
    QR_Vectors(n, low, igh, ortr, orti, hr, hi, wr, wi, zr, zi, ierr);
}

void CG_QR(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat zr, Eis_Mat zi,
           int32_t& ierr) {
    static constexpr std::string_view R = "CG_QR";
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Vec(R, "WR", wr, n) ||
        Short_Vec(R, "WI", wi, n) || (matz && (Short_Mat(R, "ZR", zr, n, n) || Short_Mat(R, "ZI", zi, n, n)))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Nonfinite_Mat(R, "AR", ar, n, n) || Nonfinite_Mat(R, "AI", ai, n, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // When the largest element calls for a shift, the driver runs again on scaled copies. The
    // eigenvalues are then brought back by -k, also after a failure, while the vectors are the
    // same for a scaled matrix.
    if (const int32_t k = Range_Shift(std::max(Largest_Mat(ar, n, n), Largest_Mat(ai, n, n)), Single_Range)) {
        Scaled_Copy cr(ar, n, n, k), ci(ai, n, n, k);
        Scaled_Values vr(wr, n), vi(wi, n);
        CG_QR(n, cr.Mat(), ci.Mat(), vr.Vec(), vi.Vec(), matz, zr, zi, ierr);
        vr.Carry_Back(-k);
        vi.Carry_Back(-k);
        return;
    }
    ierr = 0;
    if (n < 1) return;
    // Comes after the test for n < 1, so the sizes are positive. Zeros in ortr and orti stand for
    // reflections that were not made.
    std::vector<double> scale(n), ortr(n, 0.0), orti(n, 0.0);
    Eis_Vec ov(ortr), oi(orti);
    int32_t low = 1, igh = n;
    COMPLEX_BALANCE(n, ar, ai, low, igh, scale);
    // A block of one or two rows is already in Hessenberg form.
    if (igh - low >= 2) Reduce_Unitary(n, low, igh, ar, ai, ov, oi);
    if (matz) {
        QR_Vectors(n, low, igh, ov, oi, ar, ai, wr, wi, zr, zi, ierr);
        if (ierr != 0) {
            Record_Failure(" CG_QR - Fatal error!: Nonzero error return from COMQR2.");
            return;
        }
        // z still refers to the balanced matrix at this point, so undoing the balancing must be
        // the last step. It is not reached when the iteration has failed.
        COMPLEX_BALANCE_BACK_TRANSFORM(n, low, igh, scale, n, zr, zi);
    } else {
        QR_Values(n, low, igh, ar, ai, wr, wi, ierr);
        if (ierr != 0) Record_Failure(" CG_QR - Fatal error!: Nonzero error return from COMQR.");
    }
}

}  // namespace vtlo_legacy
