// Real symmetric band matrices: reduction to tridiagonal form by scaled
// square-root-free rotations (BAND_TO_TRIDIAGONAL, carried by RSB too),
// inverse iteration and band linear systems (BAND_INVERSE_ITERATION), and
// one eigenvalue at a time by the shifted QR method (BAND_QR_EIGENVALUE).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

constexpr double kEps = 2.220446049250313e-16;

// Gives the magnitude of x the sign of y. A zero y of either sign counts as positive, so a
// replaced zero pivot becomes +eps3.
inline double Sign(double x, double y) { return y >= 0.0 ? std::fabs(x) : -std::fabs(x); }

}  // namespace

namespace eispack_detail {

// Column mb of a holds the diagonal and column mb - l the element l places left of it, so with mb
// = 3 element (5, 3) sits in a(5, 1). The matrix is kept in factored form: the true element (i, j)
// is the stored one times sqrt(d(i) * d(j)). Rotations can then skip square roots until the end,
// when d and e receive the tridiagonal matrix and e2 the squares of e. The contents of a are
// consumed.
void Band_Reduce(int32_t n, int32_t mb, Eis_Mat& a, Eis_Vec& d, Eis_Vec& e, Eis_Vec& e2, bool matz, Eis_Mat& z) {
    constexpr double dmin = kEps;                    // 2^-52
    constexpr double dminrt = 1.4901161193847656e-8;  // 2^-26
    constexpr double inv_dmin = 4503599627370496.0;   // 2^52
    for (int32_t j = 1; j <= n; ++j) d(j) = 1.0;
    if (matz) IDENTITY_MATRIX(n, z);
    const int32_t m1 = mb - 1;
    // Half bandwidth zero means the matrix is already diagonal; the general ending below would
    // index column m1 = 0.
    if (m1 < 1) {
        for (int32_t j = 1; j <= n; ++j) {
            d(j) = a(j, mb);
            e(j) = 0.0;
            e2(j) = 0.0;
        }
        return;
    }
    if (m1 > 1) {
        for (int32_t k = 1; k <= n - 2; ++k) {
            const int32_t maxr = std::min(m1, n - k);
            // Elements of column k are removed from the outermost inwards, stopping at r = 2 so
            // that the subdiagonal element remains.
            for (int32_t r = maxr; r >= 2; --r) {
                const int32_t kr = k + r, mr = mb - r;
                double g = a(kr, mr);
                // Column 1 of this row belongs to a matrix column already reduced, or to one
                // before the first, so the slot is free to hold the element that g is rotated
                // against.
                a(kr - 1, 1) = a(kr - 1, mr + 1);
                int32_t ugl = k;
                // Each rotation creates one element just outside the band, m1 rows further down. g
                // carries it to the next turn, and the chase ends past row n or when g is zero.
                for (int32_t j = kr; j <= n; j += m1) {
                    if (g == 0.0) break;
                    const int32_t j1 = j - 1, j2 = j - 2;
                    // With a(j1, 1) = 3, g = 4 and both factors 1, b1 = b2 = 0.75 and s2 = 0.64.
                    // The second branch stores 6.25 with a factor of 0.64, and 6.25 * 0.8 = 5, the
                    // length of (3, 4).
                    double b1 = a(j1, 1) / g;
                    double b2 = b1 * d(j1) / d(j);
                    const double s2 = 1.0 / (1.0 + b1 * b2);
                    // The two branches are the two ways to factor the same kind of rotation.
                    // Choosing by s2 means that the factors are multiplied by at least one half
                    // per rotation, which slows their drift towards underflow.
                    if (s2 < 0.5) {
                        b1 = g / a(j1, 1);
                        b2 = b1 * d(j) / d(j1);
                        const double c2 = 1.0 - s2;
                        d(j1) = c2 * d(j1);
                        d(j) = c2 * d(j);
                        const double f1 = 2.0 * a(j, m1);
                        const double f2 = b1 * a(j1, mb);
                        a(j, m1) = -b2 * (b1 * a(j, m1) - a(j, mb)) - f2 + a(j, m1);
                        a(j1, mb) = b2 * (b2 * a(j, mb) + f1) + a(j1, mb);
                        a(j, mb) = b1 * (f2 - f1) + a(j, mb);
                        // Rotates the part of the two rows between the column being cleared and
                        // the diagonal pair. Both old values are needed for both results, hence
                        // the temporary.
                        for (int32_t l = ugl; l <= j2; ++l) {
                            const int32_t i2 = mb - j + l;
                            const double u = a(j1, i2 + 1) + b2 * a(j, i2);
                            a(j, i2) = -b1 * a(j1, i2 + 1) + a(j, i2);
                            a(j1, i2 + 1) = u;
                        }
                        ugl = j;
                        a(j1, 1) = a(j1, 1) + b2 * g;
                        if (j != n) {
                            const int32_t maxl = std::min(m1, n - j1);
                            int32_t i1 = j1 + 1;
                            for (int32_t l = 2; l <= maxl; ++l) {
                                i1 = j1 + l;
                                const int32_t i2 = mb - l;
                                const double u = a(i1, i2) + b2 * a(i1, i2 + 1);
                                a(i1, i2 + 1) = -b1 * a(i1, i2) + a(i1, i2 + 1);
                                a(i1, i2) = u;
                            }
                            i1 = j + m1;
                            // The new element beyond the band is kept in g, since the array has no
                            // slot for it.
                            if (i1 <= n) g = b2 * a(i1, 1);
                        }
                        if (matz)
                            for (int32_t l = 1; l <= n; ++l) {
                                const double u = z(l, j1) + b2 * z(l, j);
                                z(l, j) = -b1 * z(l, j1) + z(l, j);
                                z(l, j1) = u;
                            }
                    } else {
                        // s2 >= 0.5, or s2 not a number.
                        double u = d(j1);
                        // This form also exchanges the roles of the two rows, so their factors
                        // change places as they are scaled.
                        d(j1) = s2 * d(j);
                        d(j) = s2 * u;
                        const double f1 = 2.0 * a(j, m1);
                        const double f2 = b1 * a(j, mb);
                        u = b1 * (f2 - f1) + a(j1, mb);
                        a(j, m1) = b2 * (b1 * a(j, m1) - a(j1, mb)) + f2 - a(j, m1);
                        a(j1, mb) = b2 * (b2 * a(j1, mb) + f1) + a(j, mb);
                        a(j, mb) = u;
                        for (int32_t l = ugl; l <= j2; ++l) {
                            const int32_t i2 = mb - j + l;
                            const double v = b2 * a(j1, i2 + 1) + a(j, i2);
                            a(j, i2) = -a(j1, i2 + 1) + b1 * a(j, i2);
                            a(j1, i2 + 1) = v;
                        }
                        ugl = j;
                        a(j1, 1) = b2 * a(j1, 1) + g;
                        if (j != n) {
                            const int32_t maxl = std::min(m1, n - j1);
                            for (int32_t l = 2; l <= maxl; ++l) {
                                const int32_t i1 = j1 + l, i2 = mb - l;
                                const double v = b2 * a(i1, i2) + a(i1, i2 + 1);
                                a(i1, i2 + 1) = -a(i1, i2) + b1 * a(i1, i2 + 1);
                                a(i1, i2) = v;
                            }
                            const int32_t i1 = j + m1;
                            if (i1 <= n) {
                                g = a(i1, 1);
                                a(i1, 1) = b1 * a(i1, 1);
                            }
                        }
                        if (matz)
                            for (int32_t l = 1; l <= n; ++l) {
                                const double v = b2 * z(l, j1) + z(l, j);
                                z(l, j) = -z(l, j1) + b1 * z(l, j);
                                z(l, j1) = v;
                            }
                    }
                }
            }
            // Rescaling is done once every 64 columns, because the factors shrink gradually and
            // scanning them for each column would be wasted work.
            if (k % 64 != 0) continue;
            // Rescale the rows whose factor is about to underflow.
            for (int32_t j = k; j <= n; ++j) {
                if (!(d(j) < dmin)) continue;
                // Multiplying d(j) by 2^52 is offset by 2^-26 on the off-diagonal elements of row
                // and column j and 2^-52 on the diagonal, so the matrix represented does not
                // change. The lower limit skips slots that lie left of matrix column 1.
                for (int32_t l = std::max(1, mb + 1 - j); l <= m1; ++l) a(j, l) = dminrt * a(j, l);
                if (j != n) {
                    const int32_t maxl = std::min(m1, n - j);
                    for (int32_t l = 1; l <= maxl; ++l) a(j + l, mb - l) = dminrt * a(j + l, mb - l);
                }
                if (matz)
                    for (int32_t l = 1; l <= n; ++l) z(l, j) = dminrt * z(l, j);
                a(j, mb) = dmin * a(j, mb);
                d(j) = d(j) * inv_dmin;
            }
        }
    }
    // Remove the scaling.
    for (int32_t j = 2; j <= n; ++j) e(j) = std::sqrt(d(j));
    if (matz)
        for (int32_t j = 2; j <= n; ++j)
            for (int32_t l = 1; l <= n; ++l) z(l, j) = e(j) * z(l, j);
    // u keeps the root for row j - 1, whose e entry is already overwritten. It starts at 1 because
    // no rotation touches row 1, so its factor is still 1.
    double u = 1.0;
    for (int32_t j = 2; j <= n; ++j) {
        a(j, m1) = u * e(j) * a(j, m1);
        u = e(j);
        e2(j) = a(j, m1) * a(j, m1);
        a(j, mb) = d(j) * a(j, mb);
        d(j) = a(j, mb);
        e(j) = a(j, m1);
    }
    d(1) = a(1, mb);
    e(1) = 0.0;
    e2(1) = 0.0;
}

}  // namespace eispack_detail

namespace {

// n >= 1, mb >= 1 and the band array are the caller's to supply; refused
// here rather than read outside the array.
bool Bad_Band(std::string_view r, int32_t n, int32_t mb, const Eis_Mat& a) {
    if (n < 1) {
        Out_Of_Range(r, "N");
        return true;
    }
    if (mb < 1) {
        Out_Of_Range(r, "MB");
        return true;
    }
    return Short_Mat(r, "A", a, n, mb);
}

}  // namespace

void BAND_TO_TRIDIAGONAL(int32_t n, int32_t mb, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2, bool matz, Eis_Mat z) {
    static constexpr std::string_view R = "BAND_TO_TRIDIAGONAL";
    // The order check comes first, so the length checks work with n and mb of at least 1. z is
    // examined just when matz asks for the transformation.
    if (Bad_Band(R, n, mb, a) || Short_Vec(R, "D", d, n) || Short_Vec(R, "E", e, n) || Short_Vec(R, "E2", e2, n) ||
        (matz && Short_Mat(R, "Z", z, n, n)))
        return;
    Band_Reduce(n, mb, a, d, e, e2, matz, z);
}

// Solves (A - w(r) I) x = b for each r from one LU factorization with partial pivoting. |e21| = 1
// selects linear systems, with the right-hand sides in z replaced by the solutions; otherwise z
// receives eigenvectors by inverse iteration. A negative e21 means that a stores both halves of
// the band. ierr is -r for the last r that had trouble, and later columns are still processed.
void BAND_INVERSE_ITERATION(int32_t n, int32_t mbw, Eis_Mat a, double e21, int32_t m, Eis_Vec w, Eis_Mat z,
                            int32_t& ierr) {
    static constexpr std::string_view R = "BAND_INVERSE_ITERATION";
    ierr = 0;
    if (m <= 0) return;
    if (Bad_Band(R, n, mbw, a) || Short_Vec(R, "W", w, m) || Short_Mat(R, "Z", z, n, m)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // Full storage has 2 mb - 1 columns with the diagonal in the middle: mbw = 5 gives mb = 3, and
    // columns 4 and 5 hold the upper part.
    const int32_t mb = e21 < 0.0 ? (mbw + 1) / 2 : mbw;
    const int32_t m1 = mb - 1;
    // Zero marks the linear system case. Otherwise its sign gives the direction in which w is
    // expected to run: e21 = 0 gives 1, ascending, and e21 = 2 gives -1, descending.
    const double order = 1.0 - std::fabs(e21);
    std::vector<double> v(static_cast<std::size_t>(n) + 1);
    double norm = 0.0, eps2 = 0.0, eps3 = 0.0, eps4 = 0.0, uk = 0.0, x0 = 0.0;
    int32_t group = 0;
    // Dense row-window storage: row i keeps columns i - m1 .. i + 2 m1.
    const int32_t span = 3 * m1 + 1;
    std::vector<double> rows(static_cast<std::size_t>(n) * static_cast<std::size_t>(span));
    auto W = [&](int32_t i, int32_t j) -> double& {
        return rows[static_cast<std::size_t>(i - 1) * span + static_cast<std::size_t>(j - i + m1)];
    };
    for (int32_t r = 1; r <= m; ++r) {
        int32_t its = 1;
        double x1 = w(r);
        if (r == 1) {
            norm = 0.0;
            // The norm is the largest absolute sum along a stored diagonal. Full storage adds the
            // two diagonals at equal distance and halves the result at the end.
            for (int32_t j = 1; j <= mb; ++j) {
                double s = 0.0;
                for (int32_t i = mb + 1 - j; i <= n; ++i) s += std::fabs(a(i, j));
                if (e21 < 0.0)
                    for (int32_t i = 1; i <= n - mb + j; ++i) s += std::fabs(a(i, 2 * mb - j));
                norm = std::max(norm, s);
            }
            if (e21 < 0.0) norm = 0.5 * norm;
            // A zero matrix would otherwise make eps3 zero, and eps3 stands in for vanishing
            // pivots.
            if (norm == 0.0) norm = 1.0;
            // eps2 decides which eigenvalues count as close, eps3 is the smallest pivot accepted,
            // and eps4 fills the starting vector. For linear systems eps2 is zero, so no grouping
            // takes place.
            eps2 = 0.001 * std::fabs(order) * norm;
            eps3 = kEps * norm;
            uk = std::sqrt(static_cast<double>(n));
            eps4 = uk * eps3;
            group = 0;
        } else if (std::fabs(x1 - x0) >= eps2) {
            group = 0;
        } else {
            ++group;
            // Equal shifts would give equal vectors, so each is moved past the previous one. For w
            // = 5, 5, 5 ascending the shifts are 5, 5 + eps3 and 5 + 2 eps3, while w itself is
            // left unchanged.
            if (order * (x1 - x0) <= 0.0) x1 = x0 + order * eps3;
        }
        // B = A - x1 I.
        std::fill(rows.begin(), rows.end(), 0.0);
        for (int32_t i = 1; i <= n; ++i) {
            for (int32_t j = std::max(1, i - m1); j <= i; ++j) W(i, j) = a(i, mb - (i - j));
            for (int32_t j = i + 1; j <= std::min(n, i + m1); ++j)
                W(i, j) = e21 >= 0.0 ? a(j, mb - (j - i)) : a(i, mb + (j - i));
            W(i, i) -= x1;
            // The starting vector is taken as though elimination had already been applied to it,
            // so the elimination below updates v for linear systems alone.
            v[i] = order == 0.0 ? z(i, r) : eps4;
        }
        const int32_t reach = 2 * mb - 2;  // columns i+1 .. i + reach of U
        if (m1 > 0) {
            for (int32_t i = 1; i <= n - 1; ++i) {
                const int32_t last = std::min(i + m1, n);
                int32_t k = i;
                double big = std::fabs(W(i, i));
                for (int32_t c = i + 1; c <= last; ++c)
                    if (std::fabs(W(c, i)) >= big) {
                        big = std::fabs(W(c, i));
                        k = c;
                    }
                const int32_t jend = std::min(n, i + reach);
                if (k != i) {
                    for (int32_t j = i; j <= jend; ++j) std::swap(W(i, j), W(k, j));
                    if (order == 0.0) std::swap(v[i], v[k]);
                }
                const double u = W(i, i);
                // The pivot is the largest candidate in its column, so zero here means that there
                // is nothing to eliminate below it.
                if (u == 0.0) continue;
                for (int32_t c = i + 1; c <= last; ++c) {
                    const double f = W(c, i) / u;
                    for (int32_t j = i + 1; j <= jend; ++j) W(c, j) = W(c, j) - f * W(i, j);
                    if (order == 0.0) v[c] = v[c] - f * v[i];
                }
            }
        }
        for (;;) {
            // Back substitution.
            for (int32_t i = n; i >= 1; --i) {
                double s = v[i];
                const int32_t jend = std::min(n, i + reach);
                for (int32_t j = i + 1; j <= jend; ++j) s -= W(i, j) * v[j];
                double p = W(i, i);
                // A tiny pivot is replaced to keep the division finite. For a linear system that
                // means a nearly singular matrix, hence the error; for an eigenvector it is
                // expected, as the shift is close to an eigenvalue.
                if (std::fabs(p) < eps3) {
                    if (order == 0.0) ierr = -r;
                    p = Sign(eps3, p);
                }
                v[i] = s / p;
            }
            if (order == 0.0) {
                for (int32_t i = 1; i <= n; ++i) z(i, r) = v[i];
                break;
            }
            // Removes the components along the previous vectors of the same group, which close
            // eigenvalues would otherwise let dominate. Each projection uses the already reduced
            // v.
            for (int32_t j = r - group; j <= r - 1; ++j) {
                double xu = 0.0;
                for (int32_t i = 1; i <= n; ++i) xu += v[i] * z(i, j);
                for (int32_t i = 1; i <= n; ++i) v[i] -= xu * z(i, j);
            }
            double s1 = 0.0;
            for (int32_t i = 1; i <= n; ++i) s1 += std::fabs(v[i]);
            // Strong growth from the tiny starting vector shows that the shift is near an
            // eigenvalue, so v is accepted and scaled to Euclidean length 1.
            if (s1 >= 0.1) {
                double u = 0.0;
                for (int32_t i = 1; i <= n; ++i) u = Hyp(u, v[i]);
                const double inv = 1.0 / u;
                for (int32_t i = 1; i <= n; ++i) z(i, r) = v[i] * inv;
                break;
            }
            // After n starting vectors without enough growth the column is zeroed, so the caller
            // finds no half-finished vector.
            if (its >= n) {
                ierr = -r;
                for (int32_t i = 1; i <= n; ++i) z(i, r) = 0.0;
                break;
            }
            ++its;
            v[1] = eps4;
            for (int32_t i = 2; i <= n; ++i) v[i] = eps4 / (uk + 1.0);
            // Each retry lowers a different component, 2 up to n, to get a new starting direction.
            // its stays within n because of the check above.
            v[its] = v[its] - eps4 * uk;
        }
        // Keeps the shift as moved, not w(r), so that a run of equal eigenvalues keeps spreading.
        x0 = x1;
    }
}

// Finds one eigenvalue per call by QR steps on the band, working on A + tI, where t sums the
// shifts taken out so far. On success t is the eigenvalue, the last row is cleared, and the
// leading n - 1 rows are ready for a call with n reduced by one and the same t and r. After 30
// steps without convergence ierr is n, with a and t already changed.
void BAND_QR_EIGENVALUE(int32_t nm, int32_t n, int32_t mb, Eis_Mat a, double& t, double& r, int32_t& ierr) {
    static constexpr std::string_view R = "BAND_QR_EIGENVALUE";
    if (Bad_Band(R, n, mb, a)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (nm < n) {
        Out_Of_Range(R, "NM");
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    // For small n the band is wider than the matrix. With mb = 4 and n = 2, m1 = 2 and mz = 2, so
    // the first two stored columns are passed over and the diagonal stays in column 4.
    const int32_t m1 = std::min(mb, n);
    const int32_t m = m1 - 1;
    const int32_t mz = mb - m1;
    // Band element (i, c) of the active order, c in i - m .. i.
    auto at = [&](int32_t i, int32_t c) -> double& { return a(i, mz + (c - i + m1)); };
    // Work: the working column (rows ii - 2m .. ii + m), the row of step two
    // (columns i - m .. i + m), and a queue of 2m + 1 reflections, each a
    // scalar h and m + 1 components (rows j .. j + m).
    const int32_t q = 2 * m + 1;
    std::vector<double> col(static_cast<std::size_t>(3 * m + 1)), row(static_cast<std::size_t>(q));
    std::vector<double> hq(static_cast<std::size_t>(q)), uq(static_cast<std::size_t>(q) * m1);
    // Column ii needs the 2m reflections before it and adds its own, so a ring of 2m + 1 slots is
    // enough; reflection ii overwrites ii - 2m - 1, which is no longer used.
    auto slot = [&](int32_t j) { return static_cast<std::size_t>(j % q); };
    auto u_of = [&](int32_t j) { return uq.data() + slot(j) * m1; };
    int32_t its = 0;
    double g = 0.0;
    for (;;) {
        g = at(n, n);
        if (m == 0) break;
        double f = 0.0;
        for (int32_t k = 1; k <= m; ++k) f += std::fabs(a(n, mz + k));
        // r serves as the size reference and may just grow, on the first look at the last row.
        // Carrying it between calls keeps one scale for the whole matrix.
        if (its == 0 && f > r) r = f;
        // Converged once the off-diagonal sum of the last row is too small to change r in floating
        // point.
        if (r + f <= r) break;
        if (its == 30) {
            ierr = n;
            return;
        }
        ++its;
        // While the last row is still large, the first four steps run unshifted, since the
        // trailing elements say little about an eigenvalue yet.
        if (!(f > 0.25 * r && its < 5)) {
            f = at(n, n - 1);
            if (f != 0.0) {
                // The shift is the eigenvalue of the trailing 2 x 2 block nearer to its last
                // element. For diagonal 5, 2 and off-diagonal 2, qq = 0.75, s = 1.25 and g = 2 - 2
                // / 2 = 1; the other eigenvalue is 6.
                const double qq = (at(n - 1, n - 1) - g) / (2.0 * f);
                const double s = Hyp(qq, 1.0);
                g = g - f / (qq + Sign(s, qq));
            }
            t = t + g;
            for (int32_t i = 1; i <= n; ++i) a(i, mb) = a(i, mb) - g;
        }
        // One QR step in a single pass.
        std::fill(hq.begin(), hq.end(), 0.0);
        // Column ii is reduced to R while row ii - m of the product RQ is formed behind it, so the
        // result can go back into the same storage. The m extra turns finish the last rows.
        for (int32_t ii = 1; ii <= n + m; ++ii) {
            const int32_t i = ii - m;
            if (ii <= n) {
                const int32_t base = ii - 2 * m;  // row of col[0]
                std::fill(col.begin(), col.end(), 0.0);
                // By symmetry the upper part of column ii is read from row ii and the lower part
                // from the rows below, which this pass has not yet overwritten.
                for (int32_t k = std::max(1, ii - m); k <= ii; ++k) col[k - base] = at(ii, k);
                for (int32_t k = ii + 1; k <= std::min(n, ii + m); ++k) col[k - base] = at(k, ii);
                for (int32_t j = std::max(1, ii - 2 * m); j <= ii - 1; ++j) {
                    const double h = hq[slot(j)];
                    if (h == 0.0) continue;
                    const double* u = u_of(j);
                    double s = 0.0;
                    for (int32_t k = 0; k <= m; ++k) s += u[k] * col[j + k - base];
                    const double ff = s / h;
                    for (int32_t k = 0; k <= m; ++k) col[j + k - base] -= ff * u[k];
                }
                // P(ii) from rows ii .. min(n, ii + m).
                double* u = u_of(ii);
                double* x = col.data() + (ii - base);
                const int32_t cnt = std::min(n, ii + m) - ii + 1;
                // Dividing by the absolute sum first keeps the squares from overflowing or
                // underflowing.
                double scale = 0.0;
                for (int32_t k = 0; k < cnt; ++k) scale += std::fabs(x[k]);
                for (int32_t k = 0; k <= m; ++k) u[k] = 0.0;
                if (scale == 0.0) {
                    hq[slot(ii)] = 0.0;
                } else {
                    double s = 0.0;
                    for (int32_t k = 0; k < cnt; ++k) s += (x[k] / scale) * (x[k] / scale);
                    s = scale * scale * s;
                    // The sign opposite to x[0] avoids cancellation in u[0]. For x = (3, 4), gg =
                    // -5, h = 40 and u = (8, 4), and the column becomes (-5, 0).
                    const double gg = -Sign(std::sqrt(s), x[0]);
                    hq[slot(ii)] = s - x[0] * gg;
                    u[0] = x[0] - gg;
                    for (int32_t k = 1; k < cnt; ++k) u[k] = x[k];
                    x[0] = gg;
                    for (int32_t k = 1; k < cnt; ++k) x[k] = 0.0;
                }
                // Elements of R more than m above the diagonal are dropped: the reflections that
                // finish row i of the product reach no further than column i + m.
                for (int32_t k = std::max(1, ii - m); k <= ii; ++k) at(ii, k) = col[k - base];
            }
            if (i >= 1) {
                const int32_t base = i - m;  // column of row[0]
                std::fill(row.begin(), row.end(), 0.0);
                for (int32_t c = i; c <= std::min(n, i + m); ++c) row[c - base] = at(c, i);
                // Reflections before i - m act on columns left of i, where row i of R is zero.
                for (int32_t j = std::max(1, i - m); j <= i; ++j) {
                    const double h = hq[slot(j)];
                    if (h == 0.0) continue;
                    const double* u = u_of(j);
                    double s = 0.0;
                    for (int32_t k = 0; k <= m; ++k) s += u[k] * row[j + k - base];
                    const double ff = s / h;
                    for (int32_t k = 0; k <= m; ++k) row[j + k - base] -= ff * u[k];
                }
                for (int32_t c = std::max(1, i - m); c <= i; ++c) at(i, c) = row[c - base];
            }
        }
    }
    t = t + g;
    // Removing g from the whole diagonal keeps the remaining matrix consistent with the new t.
    for (int32_t i = 1; i <= n; ++i) a(i, mb) = a(i, mb) - g;
    for (int32_t k = 1; k <= m1; ++k) a(n, mz + k) = 0.0;
}

}  // namespace vtlo_legacy
