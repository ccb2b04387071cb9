// The QZ method for a real matrix pair A x = l B x: reduction to
// Hessenberg-triangular form (QZHES), the QZ iteration (QZIT), the
// eigenvalue numerators and denominators (QZVAL), the eigenvectors (QZVEC)
// and the driver RGG. The tolerance epsb travels from QZIT to QZVAL and
// QZVEC in b(n, 1).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// Carries the pair (A, B) through left and right reflections until the eigenvalues can be read
// from diagonal blocks of order one or two. The reflection types are built from a vector that is
// to be reduced to its first entry, then applied to pairs or triples of rows or columns. The step
// functions overwrite a and b in place, and each relies on the form left by the one before, so
// their order is fixed. Only right-hand transformations reach z, which later turns vectors of the
// reduced pair into those of the original. The exported functions check their arguments before any
// step runs.
constexpr double kEps = 2.220446049250313e-16;

// The two-element reflection built from (x, y) with |x| + |y| != 0.
struct Refl2 {
    double alpha, beta, gamma;
    // Dividing by s first keeps the squares in range. From (3, 4) come alpha = -1.6, beta = -0.8
    // and gamma = 0.5.
    Refl2(double x, double y) {
        const double s = std::fabs(x) + std::fabs(y);
        const double p = x / s, q = y / s;
        double r = std::sqrt(p * p + q * q);
        // r takes the sign of p, so p + r cannot cancel and alpha, the divisor of gamma, has size
        // at least 1.
        if (p < 0.0) r = -r;
        alpha = -(p + r) / r;
        beta = -q / r;
        gamma = beta / alpha;
    }
    // Sends the defining pair to (-r s, 0). For (3, 4), t = 3 + 0.5 * 4 = 5, so e = 3 - 8 = -5 and
    // f = 4 - 4 = 0. The first argument receives the length, so callers choose which entry
    // vanishes by the order they pass.
    void apply(double& e, double& f) const {
        const double t = e + gamma * f;
        e = e + t * alpha;
        f = f + t * beta;
    }
    // Rows i1, i2 of m over columns j1..j2.
    void rows(Eis_Mat& m, int32_t i1, int32_t i2, int32_t j1, int32_t j2) const {
        for (int32_t j = j1; j <= j2; ++j) apply(m(i1, j), m(i2, j));
    }
    // Columns c1, c2 of m over rows r1..r2.
    void cols(Eis_Mat& m, int32_t c1, int32_t c2, int32_t r1, int32_t r2) const {
        for (int32_t i = r1; i <= r2; ++i) apply(m(i, c1), m(i, c2));
    }
};

// The three-element reflection built from (x, y, w) with a non-zero sum.
struct Refl3 {
    double alpha, beta, delta, gamma, eps;
    // Same construction with one more entry: (1, 2, 2) gives alpha = -4/3, beta = delta = -2/3 and
    // gamma = eps = 1/2, and apply then turns it into (-3, 0, 0).
    Refl3(double x, double y, double w) {
        const double s = std::fabs(x) + std::fabs(y) + std::fabs(w);
        const double p = x / s, q = y / s, o = w / s;
        double r = std::sqrt(p * p + q * q + o * o);
        if (p < 0.0) r = -r;
        alpha = -(p + r) / r;
        beta = -q / r;
        delta = -o / r;
        gamma = beta / alpha;
        eps = delta / alpha;
    }
    void apply(double& e, double& f, double& g) const {
        const double t = e + gamma * f + eps * g;
        e = e + t * alpha;
        f = f + t * beta;
        g = g + t * delta;
    }
    void rows(Eis_Mat& m, int32_t i1, int32_t i2, int32_t i3, int32_t j1, int32_t j2) const {
        for (int32_t j = j1; j <= j2; ++j) apply(m(i1, j), m(i2, j), m(i3, j));
    }
    void cols(Eis_Mat& m, int32_t c1, int32_t c2, int32_t c3, int32_t r1, int32_t r2) const {
        for (int32_t i = r1; i <= r2; ++i) apply(m(i, c1), m(i, c2), m(i, c3));
    }
};

// z is examined only when matz is set, so a caller who wants values alone may pass an unusable z.
bool Bad_Qz(std::string_view r, int32_t n, const Eis_Mat& a, const Eis_Mat& b, bool matz, const Eis_Mat& z) {
    return Short_Mat(r, "A", a, n, n) || Short_Mat(r, "B", b, n, n) || (matz && Short_Mat(r, "Z", z, n, n));
}

bool Bad_Values(std::string_view r, int32_t n, const Eis_Vec& alfr, const Eis_Vec& alfi, const Eis_Vec& beta) {
    return Short_Vec(r, "ALFR", alfr, n) || Short_Vec(r, "ALFI", alfi, n) || Short_Vec(r, "BETA", beta, n);
}

// (tr + i ti) / (dr + i di) by Smith's method.
void Smith(double tr, double ti, double dr, double di, double& t1, double& t2) {
    if (std::fabs(di) <= std::fabs(dr)) {
        const double rr = di / dr;
        const double d = dr + di * rr;
        t1 = (tr + ti * rr) / d;
        t2 = (ti - tr * rr) / d;
    } else {
        const double rr = dr / di;
        const double d = dr * rr + di;
        t1 = (tr * rr + ti) / d;
        t2 = (ti * rr - tr) / d;
    }
}

void Qzhes_Steps(int32_t n, Eis_Mat& a, Eis_Mat& b, bool matz, Eis_Mat& z) {
    // z starts as the identity because the right-hand reflections are multiplied into it from here
    // on.
    if (matz) IDENTITY_MATRIX(n, z);
    if (n <= 1) return;
    // First phase: Householder reflections from the left make B upper triangular, and A takes the
    // same row operations so that the eigenvalues are unchanged.
    for (int32_t l = 1; l <= n - 1; ++l) {
        double s = 0.0;
        for (int32_t i = l + 1; i <= n; ++i) s += std::fabs(b(i, l));
        // Nothing lies below the diagonal, so the column is already in form and the division by s
        // is avoided.
        if (s == 0.0) continue;
        s += std::fabs(b(l, l));
        double r = 0.0;
        for (int32_t i = l; i <= n; ++i) {
            b(i, l) = b(i, l) / s;
            r += b(i, l) * b(i, l);
        }
        r = std::sqrt(r);
        if (b(l, l) < 0.0) r = -r;
        // Column l now holds the Householder vector. Both update loops read it, so its final
        // values are written only after them. A column (3, 4) gives s = 7 and r = 5/7, and ends as
        // (-5, 0).
        b(l, l) = b(l, l) + r;
        const double rho = r * b(l, l);
        // Each column's product and update by one thread.
#pragma omp parallel for schedule(static) num_threads(Eis_Team(n - l, 2 * (n - l + 1)))
        for (int32_t j = l + 1; j <= n; ++j) {
            // An iteration writes column j alone and reads the shared column l, which lies outside
            // this loop's range, so the columns can be updated in any order.
            double t = 0.0;
            for (int32_t i = l; i <= n; ++i) t += b(i, l) * b(i, j);
            for (int32_t i = l; i <= n; ++i) b(i, j) = b(i, j) - t * b(i, l) / rho;
        }
#pragma omp parallel for schedule(static) num_threads(Eis_Team(n, 2 * (n - l + 1)))
        for (int32_t j = 1; j <= n; ++j) {
            double t = 0.0;
            for (int32_t i = l; i <= n; ++i) t += b(i, l) * a(i, j);
            for (int32_t i = l; i <= n; ++i) a(i, j) = a(i, j) - t * b(i, l) / rho;
        }
        b(l, l) = -s * r;
        for (int32_t i = l + 1; i <= n; ++i) b(i, l) = 0.0;
    }
    if (n == 2) return;
    // Second phase: the entries of A below the subdiagonal are removed column by column, from the
    // bottom row up. Each left reflection puts one entry under the diagonal of B, and a right
    // reflection removes it at once.
    for (int32_t k = 1; k <= n - 2; ++k)
        for (int32_t l = n - 1; l >= k + 1; --l) {
            const int32_t l1 = l + 1;
            if (std::fabs(a(l, k)) + std::fabs(a(l1, k)) == 0.0) continue;
            const Refl2 left(a(l, k), a(l1, k));
            left.rows(a, l, l1, k, n);
            a(l1, k) = 0.0;
            left.rows(b, l, l1, l, n);
            if (std::fabs(b(l1, l1)) + std::fabs(b(l1, l)) == 0.0) continue;
            const Refl2 right(b(l1, l1), b(l1, l));
            right.cols(b, l1, l, 1, l1);
            b(l1, l) = 0.0;
            // The right reflection mixes columns l and l + 1, both beyond k, so the zeros already
            // made in column k and before it survive.
            right.cols(a, l1, l, 1, n);
            if (matz) right.cols(z, l1, l, 1, n);
        }
}

void Qzit_Steps(int32_t n, Eis_Mat& a, Eis_Mat& b, double eps1, bool matz, Eis_Mat& z, int32_t& ierr) {
    ierr = 0;
    double anorm = 0.0, bnorm = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        // Both norms are largest row sums, taken over only the part of each matrix that can be
        // non-zero in this form.
        double ani = i > 1 ? std::fabs(a(i, i - 1)) : 0.0, bni = 0.0;
        for (int32_t j = i; j <= n; ++j) {
            ani += std::fabs(a(i, j));
            bni += std::fabs(b(i, j));
        }
        if (ani > anorm) anorm = ani;
        if (bni > bnorm) bnorm = bni;
    }
    // A zero matrix gets norm 1, which keeps the tolerances positive. epsb must be, as it later
    // serves as a divisor.
    if (anorm == 0.0) anorm = 1.0;
    if (bnorm == 0.0) bnorm = 1.0;
    const double ep = eps1 > 0.0 ? eps1 : kEps;
    const double epsa = ep * anorm, epsb = ep * bnorm;
    // No iteration is needed at order 1 or 2, as QZVAL solves the last block directly. For n = 1
    // nothing is stored, because b(1, 1) is then a diagonal entry.
    if (n <= 2) {
        if (n == 2) b(2, 1) = epsb;
        return;
    }
    // The active block is rows ld to en, and a sweep may start at l below ld. enorn and lor1 bound
    // the columns and rows that are updated. itn is the budget for all eigenvalues together, while
    // its counts the sweeps spent on the current one.
    int32_t en = n, enorn = n, lor1 = 1, itn = Iteration_Budget_Per_Order * n;
    int32_t its = 0, na = 0, enm2 = 0, l = 0, ld = 0, ish = 2;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, a11 = 0.0, a21 = 0.0, sh = 0.0;
new_value:
    if (en <= 2) goto finish;
    // Without vectors only the eigenvalues matter, so columns beyond the active block are left
    // alone. With vectors the full rows must stay consistent.
    if (!matz) enorn = en;
    its = 0;
    na = en - 1;
    enm2 = en - 2;
qz_step:
    ish = 2;
    // The search runs from the bottom, so the block found has no negligible subdiagonal entry
    // inside it.
    for (l = en; l >= 2; --l)
        if (std::fabs(a(l, l - 1)) <= epsa) goto deflate;
    l = 1;
    goto top;
deflate:
    a(l, l - 1) = 0.0;
    // A block of order one or two has split off. With en = 6, l = 6 leaves en = 5 and l = 5 leaves
    // en = 4. A larger block goes on to a sweep.
    if (l >= na) {
        en = l - 1;
        goto new_value;
    }
top:
    ld = l;
small_b:
    // A negligible diagonal entry of B means an infinite eigenvalue and would be a divisor below.
    // One row reflection clears a(l + 1, l), so row l splits off at the top and the block starts
    // one row lower.
    if (std::fabs(b(l, l)) <= epsb) {
        b(l, l) = 0.0;
        const Refl2 p(a(l, l), a(l + 1, l));
        p.rows(a, l, l + 1, l, enorn);
        p.rows(b, l, l + 1, l, enorn);
        if (l != 1) a(l, l - 1) = -a(l, l - 1);
        ++l;
        goto deflate;
    }
    {
        const double b11 = b(l, l);
        a11 = a(l, l) / b11;
        a21 = a(l + 1, l) / b11;
    }
    // ish is 1 here only after a shift was chosen and the start was moved to a lower row. a11 and
    // a21 have just been refreshed for that row, and sh is kept.
    if (ish == 1) goto single_start;
    // With the budget spent, ierr names the position that did not converge. The jump to finish
    // still stores epsb.
    if (itn == 0) {
        ierr = en;
        goto finish;
    }
    // After ten sweeps without a split, one sweep uses fixed starting values in place of the
    // computed shifts, to break a cycle. its moves past 10 afterwards, so this happens once per
    // eigenvalue.
    if (its == 10) {
        a1 = 0.0;
        a2 = 1.0;
        a3 = 1.1605;
        goto count;
    }
    {
        // The scaled entries divide by these diagonals, so small ones are raised to epsb.
        auto floor_b = [&](double v) { return std::fabs(v) < epsb ? epsb : v; };
        const double b22 = floor_b(b(l + 1, l + 1)), b33 = floor_b(b(na, na)), b44 = floor_b(b(en, en));
        const double a33 = a(na, na) / b33, a34 = a(na, en) / b44, a43 = a(en, na) / b33, a44 = a(en, en) / b44;
        const double b34 = b(na, en) / b44;
        const double t = 0.5 * (a43 * b34 - a33 - a44);
        // r is the discriminant for the trailing 2 by 2 block of A times the inverse of B, whose
        // eigenvalues are -t plus or minus sqrt(r).
        const double r = t * t + a34 * a43 - a33 * a44;
        if (r >= 0.0) {
            ish = 1;
            const double sq = std::sqrt(r);
            sh = -t + sq;
            const double s2 = -t - sq;
            if (std::fabs(s2 - a44) < std::fabs(sh - a44)) sh = s2;
            // Two neighbouring subdiagonal entries whose product is small enough also allow a
            // sweep to start at lp, though neither is negligible alone.
            for (int32_t lp = enm2; lp >= ld + 1; --lp) {
                const double tp = std::fabs(b(lp, lp)) > epsb ? a(lp, lp) - sh * b(lp, lp) : a(lp, lp);
                if (std::fabs(a(lp, lp - 1)) <= std::fabs(tp / a(lp + 1, lp)) * epsa) {
                    l = lp;
                    goto small_b;
                }
            }
            l = ld;
            goto single_start;
        }
        const double a12 = a(l, l + 1) / b22, a22 = a(l + 1, l + 1) / b22, b12 = b(l, l + 1) / b22;
        // Complex shifts come in conjugate pairs, so the first column of the double-shift product
        // is real. Its three entries, up to a common factor, start the sweep without complex
        // arithmetic. l is at most en - 2 here, so row l + 2 exists.
        a1 = ((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12;
        a2 = (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34;
        a3 = a(l + 2, l + 1) / b22;
        goto count;
    }
single_start:
    a1 = a11 - sh;
    a2 = a21;
    // The sweep does not touch column l - 1, so the small entry left there only changes sign along
    // with the reflected row.
    if (l != ld) a(l, l - 1) = -a(l, l - 1);
count:
    ++its;
    --itn;
    if (!matz) lor1 = ld;
    // The first reflection disturbs the Hessenberg form, and the following steps push that bulge
    // down one row at a time until it leaves at the bottom.
    for (int32_t k = l; k <= na; ++k) {
        const int32_t k1 = k + 1, k2 = k + 2, km1 = k - 1 > l ? k - 1 : l;
        // Column operations reach only down to the lowest row the bulge can occupy, and never past
        // en.
        const int32_t ll = en < k1 + ish ? en : k1 + ish;
        if (k != na && ish == 2) {
            // At k = l the reflection comes from the shift values. Later it comes from the bulge
            // itself, in the column just left of k.
            if (k != l) {
                a1 = a(k, km1);
                a2 = a(k1, km1);
                a3 = a(k2, km1);
            }
            if (std::fabs(a1) + std::fabs(a2) + std::fabs(a3) == 0.0) continue;
            const Refl3 p(a1, a2, a3);
            p.rows(a, k, k1, k2, km1, enorn);
            p.rows(b, k, k1, k2, km1, enorn);
            if (k != l) {
                a(k1, km1) = 0.0;
                a(k2, km1) = 0.0;
            }
            // The row reflection filled B below its diagonal. Row k2 is cleared here and row k1
            // further down, so B is triangular again before the next k.
            if (std::fabs(b(k2, k2)) + std::fabs(b(k2, k1)) + std::fabs(b(k2, k)) != 0.0) {
                const Refl3 q(b(k2, k2), b(k2, k1), b(k2, k));
                q.cols(a, k2, k1, k, lor1, ll);
                q.cols(b, k2, k1, k, lor1, ll);
                b(k2, k) = 0.0;
                b(k2, k1) = 0.0;
                if (matz) q.cols(z, k2, k1, k, 1, n);
            }
        } else {
            if (k != l) {
                a1 = a(k, km1);
                a2 = a(k1, km1);
            }
            // Nothing is left to push down, so the subdiagonal is searched again for a split.
            if (std::fabs(a1) + std::fabs(a2) == 0.0) goto qz_step;
            const Refl2 p(a1, a2);
            p.rows(a, k, k1, km1, enorn);
            p.rows(b, k, k1, km1, enorn);
            if (k != l) a(k1, km1) = 0.0;
        }
        if (std::fabs(b(k1, k1)) + std::fabs(b(k1, k)) != 0.0) {
            const Refl2 q(b(k1, k1), b(k1, k));
            q.cols(a, k1, k, lor1, ll);
            q.cols(b, k1, k, lor1, ll);
            b(k1, k) = 0.0;
            if (matz) q.cols(z, k1, k, 1, n);
        }
    }
    goto qz_step;
finish:
    // B is upper triangular, so its lower left corner is free to carry the tolerance. The value is
    // needed there by both QZVAL and QZVEC.
    b(n, 1) = epsb;
}

void Qzval_Steps(int32_t n, Eis_Mat& a, Eis_Mat& b, Eis_Vec& alfr, Eis_Vec& alfi, Eis_Vec& beta, bool matz,
                 Eis_Mat& z) {
    // For n = 1 this reads the diagonal entry b(1, 1) instead, which does no harm here: that order
    // does not use the tolerance, and the last line writes the same value back.
    const double epsb = b(n, 1);
    for (int32_t en = n; en >= 1; --en) {
        const int32_t na = en - 1;
        if (en == 1 || a(en, na) == 0.0) {
            // The sign of b(en, en) is moved into the numerator, so beta is never negative. A beta
            // of zero stands for an infinite eigenvalue.
            alfr(en) = b(en, en) < 0.0 ? -a(en, en) : a(en, en);
            beta(en) = std::fabs(b(en, en));
            alfi(en) = 0.0;
            continue;
        }
        double x = 0.0, y = 0.0, an = 0.0, bn = 0.0, e = 0.0;
        double a11 = 0.0, a12 = 0.0, a21 = 0.0, a22 = 0.0, b11 = 0.0, b12 = 0.0, b22 = 0.0, c = 0.0, d = 0.0;
        bool left = false;  // straight to the left-hand transformation
        bool right = false;  // straight to the right-hand transformation
        // With b(na, na) negligible, a row reflection alone clears a(en, na). With b(en, en)
        // negligible, a column reflection alone does, and bn = 0 later suppresses the left one.
        if (std::fabs(b(na, na)) <= epsb) {
            x = a(na, na);
            y = a(en, na);
            left = true;
        } else if (std::fabs(b(en, en)) <= epsb) {
            x = a(en, en);
            y = a(en, na);
            bn = 0.0;
            right = true;
        } else {
            // Scaling the blocks by an and bn keeps the products below in range. Numerators and
            // denominators from the complex branch are multiplied back at the end.
            an = std::fabs(a(na, na)) + std::fabs(a(na, en)) + std::fabs(a(en, na)) + std::fabs(a(en, en));
            bn = std::fabs(b(na, na)) + std::fabs(b(na, en)) + std::fabs(b(en, en));
            a11 = a(na, na) / an;
            a12 = a(na, en) / an;
            a21 = a(en, na) / an;
            a22 = a(en, en) / an;
            b11 = b(na, na) / bn;
            b12 = b(na, en) / bn;
            b22 = b(en, en) / bn;
            e = a11 / b11;
            const double ei = a22 / b22;
            const double s = a21 / (b11 * b22);
            double t = 0.0;
            if (std::fabs(e) <= std::fabs(ei)) {
                t = (a22 - e * b22) / b22;
            } else {
                e = ei;
                t = (a11 - e * b11) / b11;
            }
            c = 0.5 * (t - s * b12);
            d = c * c + s * (a12 - e * b12);
        }
        if (!left && !right && d < 0.0) {
            // A complex pair: numerators and denominators only.
            e = e + c;
            const double ei = std::sqrt(-d);
            const double a11r = a11 - e * b11, a11i = ei * b11, a12r = a12 - e * b12, a12i = ei * b12;
            const double a22r = a22 - e * b22, a22i = ei * b22;
            double xi = 0.0, yi = 0.0;
            // Of the two rows of A - lambda B the larger one determines the right rotation, for
            // better accuracy.
            if (std::fabs(a11r) + std::fabs(a11i) + std::fabs(a12r) + std::fabs(a12i) >=
                std::fabs(a21) + std::fabs(a22r) + std::fabs(a22i)) {
                x = a12r;
                xi = a12i;
                y = -a11r;
                yi = -a11i;
            } else {
                x = a22r;
                xi = a22i;
                y = -a21;
                yi = 0.0;
            }
            double cz = std::sqrt(x * x + xi * xi), szr = 1.0, szi = 0.0;
            if (cz != 0.0) {
                szr = (x * y + xi * yi) / cz;
                szi = (x * yi - xi * y) / cz;
                const double r = std::sqrt(cz * cz + szr * szr + szi * szi);
                cz /= r;
                szr /= r;
                szi /= r;
            }
            if (an < (std::fabs(e) + ei) * bn) {
                x = cz * a11 + szr * a12;
                xi = szi * a12;
                y = cz * a21 + szr * a22;
                yi = szi * a22;
            } else {
                x = cz * b11 + szr * b12;
                xi = szi * b12;
                y = szr * b22;
                yi = szi * b22;
            }
            double cq = std::sqrt(x * x + xi * xi), sqr = 1.0, sqi = 0.0;
            if (cq != 0.0) {
                sqr = (x * y + xi * yi) / cq;
                sqi = (x * yi - xi * y) / cq;
                const double r = std::sqrt(cq * cq + sqr * sqr + sqi * sqi);
                cq /= r;
                sqr /= r;
                sqi /= r;
            }
            // The complex rotations are not applied to a, b or z, which stay real. Just the
            // diagonal entries of the transformed block are formed, as tr + i ti for A and dr + i
            // di for B.
            const double ssr = sqr * szr + sqi * szi, ssi = sqr * szi - sqi * szr;
            const double tr1 = cq * cz * a11 + cq * szr * a12 + sqr * cz * a21 + ssr * a22;
            const double ti1 = cq * szi * a12 - sqi * cz * a21 + ssi * a22;
            const double dr1 = cq * cz * b11 + cq * szr * b12 + ssr * b22;
            const double di1 = cq * szi * b12 + ssi * b22;
            const double tr2 = ssr * a11 - sqr * cz * a12 - cq * szr * a21 + cq * cz * a22;
            const double ti2 = -ssi * a11 - sqi * cz * a12 + cq * szi * a21;
            const double dr2 = ssr * b11 - sqr * cz * b12 + cq * cz * b22;
            const double di2 = -ssi * b11 - sqi * cz * b12;
            const double tr[2] = {tr1, tr2}, ti[2] = {ti1, ti2}, dr[2] = {dr1, dr2}, di[2] = {di1, di2};
            for (int k = 0; k < 2; ++k) {
                // Multiplying by the conjugate of the denominator makes beta real and
                // non-negative. The sign of tt then places the value with positive imaginary part
                // at na and its conjugate at en, an order that QZVEC depends on.
                const double tt = ti[k] * dr[k] - tr[k] * di[k];
                const int32_t j = tt < 0.0 ? en : na;
                const double r = std::sqrt(dr[k] * dr[k] + di[k] * di[k]);
                beta(j) = bn * r;
                alfr(j) = an * (tr[k] * dr[k] + ti[k] * di[k]) / r;
                alfi(j) = an * tt / r;
            }
            // This skips the partner, and the loop's own decrement moves on to the next block.
            --en;
            continue;
        }
        if (!left) {
            if (!right) {
                // Two real eigenvalues.
                double sq = std::sqrt(d);
                // Giving sq the sign of c makes c + sq a true sum, free of cancellation.
                if (c < 0.0) sq = -sq;
                e = e + c + sq;
                a11 = a11 - e * b11;
                a12 = a12 - e * b12;
                a22 = a22 - e * b22;
                if (std::fabs(a11) + std::fabs(a12) < std::fabs(a21) + std::fabs(a22)) {
                    x = a22;
                    y = a21;
                } else {
                    x = a12;
                    y = a11;
                }
            }
            const Refl2 p(x, y);
            // After this, column na of the block of A and that of B are parallel, so a single row
            // reflection can clear both entries below the diagonal.
            p.cols(a, en, na, 1, en);
            p.cols(b, en, na, 1, en);
            if (matz) p.cols(z, en, na, 1, n);
            if (bn != 0.0) {
                if (an < std::fabs(e) * bn) {
                    x = a(na, na);
                    y = a(en, na);
                } else {
                    x = b(na, na);
                    y = b(en, na);
                }
                left = true;
            }
        }
        if (left && std::fabs(x) + std::fabs(y) != 0.0) {
            const Refl2 p(x, y);
            p.rows(a, na, en, na, n);
            p.rows(b, na, en, na, n);
        }
        a(en, na) = 0.0;
        b(en, na) = 0.0;
        alfr(na) = b(na, na) < 0.0 ? -a(na, na) : a(na, na);
        alfr(en) = b(en, en) < 0.0 ? -a(en, en) : a(en, en);
        beta(na) = std::fabs(b(na, na));
        beta(en) = std::fabs(b(en, en));
        alfi(na) = 0.0;
        alfi(en) = 0.0;
        --en;
    }
    // For n = 2 the corner is b(en, na), which was set to zero above, so the tolerance is put back
    // for QZVEC.
    b(n, 1) = epsb;
}

// The back substitution divides by epsb where a diagonal difference is
// zero, and an exactly defective pencil (a Jordan block of order 100 with
// B = I) grew its vector by 1/epsb a row until it overflowed and the final
// normalisation made it NaN. A component of rows i and i + 1 (those just
// formed) beyond 2^400 brings rows i..en of the columns being formed down by
// that power of two: exact, and the same vector after the normalisation,
// where nothing had overflowed.
void Tame_Growth(Eis_Mat& b, int32_t i, int32_t en, int32_t first_col) {
    // fmax passes over a NaN, so only genuine large components trigger the scaling. Rows above i
    // must not be scaled, since they still hold entries of B that the substitution has yet to
    // read.
    constexpr double big = 0x1p400, down = 0x1p-400;
    double top = 0.0;
    for (int32_t c = first_col; c <= en; ++c)
        for (int32_t j = i; j <= std::min(i + 1, en); ++j) top = std::fmax(top, std::fabs(b(j, c)));
    if (!(top > big)) return;
    for (int32_t c = first_col; c <= en; ++c)
        for (int32_t j = i; j <= en; ++j) b(j, c) *= down;
}

void Qzvec_Steps(int32_t n, Eis_Mat& a, Eis_Mat& b, Eis_Vec& alfr, Eis_Vec& alfi, Eis_Vec& beta, Eis_Mat& z) {
    const double epsb = b(n, 1);
    // Column en of b is replaced by the vector while columns to its left still hold B. Working
    // from the last column down keeps every coefficient available until it has been used.
    for (int32_t en = n; en >= 1; --en) {
        const int32_t na = en - 1;
        // A pair's second index is never the first row (column na = 0 of
        // a pair there would lie before the matrix): a value there that is
        // not real (a NaN, or a caller's inconsistent alfi) is taken as real.
        if (alfi(en) == 0.0 || en == 1) {
            b(en, en) = 1.0;
            if (en == 1) continue;
            const double alfm = alfr(en), betm = beta(en);
            // m is the first row whose component is known, so the sums below run over finished
            // components only.
            int32_t m = en;
            bool open = false;
            double zz = 0.0, s = 0.0;
            for (int32_t i = en - 1; i >= 1; --i) {
                const double w = betm * a(i, i) - alfm * b(i, i);
                double r = 0.0;
                for (int32_t j = m; j <= en; ++j) r += (betm * a(i, j) - alfm * b(i, j)) * b(j, en);
                // A non-zero subdiagonal entry marks row i as the lower row of a 2 by 2 block. Its
                // diagonal and sum are saved, and both unknowns are solved for at row i - 1. The
                // test i > 1 guards the access to column i - 1.
                if (i > 1 && !open && betm * a(i, i - 1) != 0.0) {
                    zz = w;
                    s = r;
                    open = true;
                    continue;
                }
                m = i;
                if (open) {
                    const double x = betm * a(i, i + 1) - alfm * b(i, i + 1);
                    const double y = betm * a(i + 1, i);
                    const double q = w * zz - x * y;
                    const double t = (x * s - zz * r) / q;
                    b(i, en) = t;
                    // The second unknown comes from whichever equation has the larger divisor, x
                    // or zz.
                    b(i + 1, en) = std::fabs(x) > std::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
                    open = false;
                } else {
                    const double t = w == 0.0 ? epsb : w;
                    b(i, en) = -r / t;
                }
                Tame_Growth(b, i, en, en);
            }
            continue;
        }
        // The second index of a complex pair: the vector in columns na, en.
        int32_t m = na;
        const double almr = alfr(na), almi = alfi(na), betm = beta(na);
        {
            const double y = betm * a(en, na);
            // Column na holds the real part and column en the imaginary part, for the eigenvalue
            // with positive imaginary part. Taking the last component as i makes b(en, na) zero,
            // so the vector columns stay upper triangular, as the final product assumes. b(en, en)
            // is read here before it becomes 1.
            b(na, na) = -almi * b(en, en) / y;
            b(na, en) = (almr * b(en, en) - betm * a(en, en)) / y;
            b(en, na) = 0.0;
            b(en, en) = 1.0;
        }
        bool open = false;
        double zz = 0.0, z1 = 0.0, r = 0.0, s = 0.0;
        for (int32_t i = na - 1; i >= 1; --i) {
            const double w = betm * a(i, i) - almr * b(i, i);
            const double w1 = -almi * b(i, i);
            double ra = 0.0, sa = 0.0;
            for (int32_t j = m; j <= en; ++j) {
                const double x = betm * a(i, j) - almr * b(i, j);
                const double x1 = -almi * b(i, j);
                ra += x * b(j, na) - x1 * b(j, en);
                sa += x * b(j, en) + x1 * b(j, na);
            }
            if (i > 1 && !open && betm * a(i, i - 1) != 0.0) {
                zz = w;
                z1 = w1;
                r = ra;
                s = sa;
                open = true;
                continue;
            }
            m = i;
            double t1 = 0.0, t2 = 0.0;
            if (open) {
                const double x = betm * a(i, i + 1) - almr * b(i, i + 1);
                const double x1 = -almi * b(i, i + 1);
                const double y = betm * a(i + 1, i);
                const double tr = y * ra - w * r + w1 * s;
                const double ti = y * sa - w * s - w1 * r;
                // dr + i di is the determinant of the 2 by 2 complex system for rows i and i + 1.
                // An exact zero is replaced by epsb.
                double dr = w * zz - w1 * z1 - x * y;
                const double di = w * z1 + w1 * zz - x1 * y;
                if (dr == 0.0 && di == 0.0) dr = epsb;
                Smith(tr, ti, dr, di, t1, t2);
                b(i + 1, na) = t1;
                b(i + 1, en) = t2;
                open = false;
                // The remaining unknown uses the real divisor y if that dominates, and otherwise
                // the complex diagonal w + i w1.
                if (std::fabs(y) > std::fabs(w) + std::fabs(w1)) {
                    t1 = (-r - zz * b(i + 1, na) + z1 * b(i + 1, en)) / y;
                    t2 = (-s - zz * b(i + 1, en) - z1 * b(i + 1, na)) / y;
                } else {
                    const double tr2 = -ra - x * b(i + 1, na) + x1 * b(i + 1, en);
                    const double ti2 = -sa - x * b(i + 1, en) - x1 * b(i + 1, na);
                    Smith(tr2, ti2, w, w1, t1, t2);
                }
            } else {
                Smith(-ra, -sa, w, w1, t1, t2);
            }
            b(i, na) = t1;
            b(i, en) = t2;
            // Both columns are scaled together, which keeps the ratio of real to imaginary part.
            Tame_Growth(b, i, en, na);
        }
        --en;
    }
    // z B, column by column from the last, in place.
    for (int32_t j = n; j >= 1; --j)
        for (int32_t i = 1; i <= n; ++i) {
            double zz = 0.0;
            for (int32_t k = 1; k <= j; ++k) zz += z(i, k) * b(k, j);
            // Column j of the product needs only columns 1 to j of z. Going from the last column
            // down means none of them has been overwritten yet.
            z(i, j) = zz;
        }
    for (int32_t j = 1; j <= n; ++j) {
        if (alfi(j) == 0.0) {
            double d = 0.0;
            for (int32_t i = 1; i <= n; ++i) d = std::fmax(d, std::fabs(z(i, j)));
            for (int32_t i = 1; i <= n; ++i) z(i, j) = z(i, j) / d;
        } else if (alfi(j) < 0.0 && j > 1) {
            double d = 0.0;
            for (int32_t i = 1; i <= n; ++i) {
                const double u = z(i, j - 1), v = z(i, j);
                const double h = std::fabs(u) + std::fabs(v);
                // Dividing by h keeps the squares from overflowing: u = 3 and v = 4 give h = 7 and
                // a modulus of 5.
                const double mod = h == 0.0 ? 0.0 : h * std::sqrt((u / h) * (u / h) + (v / h) * (v / h));
                d = std::fmax(d, mod);
            }
            for (int32_t i = 1; i <= n; ++i) {
                z(i, j - 1) = z(i, j - 1) / d;
                z(i, j) = z(i, j) / d;
            }
        }
    }
}

}  // namespace

// There is no error argument, so a rejected call simply returns before a, b or z is changed here.
void QZHES(int32_t n, Eis_Mat a, Eis_Mat b, bool matz, Eis_Mat z) {
    if (n < 1) return;
    if (Bad_Qz("QZHES", n, a, b, matz, z)) return;
    Qzhes_Steps(n, a, b, matz, z);
}

void QZIT(int32_t n, Eis_Mat a, Eis_Mat b, double eps1, bool matz, Eis_Mat z, int32_t& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (Bad_Qz("QZIT", n, a, b, matz, z)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    Qzit_Steps(n, a, b, eps1, matz, z, ierr);
}

// Expects the form left by QZIT, including the tolerance in b(n, 1). A caller who rebuilds b
// between the two calls loses that value.
void QZVAL(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, bool matz, Eis_Mat z) {
    if (n < 1) return;
    if (Bad_Qz("QZVAL", n, a, b, matz, z) || Bad_Values("QZVAL", n, alfr, alfi, beta)) return;
    Qzval_Steps(n, a, b, alfr, alfi, beta, matz, z);
}

// Needs z as accumulated by the earlier stages with matz set, and the values in the order QZVAL
// wrote them. On return b no longer holds the triangular matrix.
void QZVEC(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, Eis_Mat z) {
    if (n < 1) return;
    if (Bad_Qz("QZVEC", n, a, b, true, z) || Bad_Values("QZVEC", n, alfr, alfi, beta)) return;
    Qzvec_Steps(n, a, b, alfr, alfi, beta, z);
}

void RGG(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, bool matz, Eis_Mat z,
         int32_t& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (Bad_Qz("RGG", n, a, b, matz, z) || Bad_Values("RGG", n, alfr, alfi, beta)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // This comes before the range computation, which needs finite largest entries to find a usable
    // power of two.
    if (Nonfinite_Mat("RGG", "A", a, n, n) || Nonfinite_Mat("RGG", "B", b, n, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    // A brought into range by 2^ka and B by 2^kb: alpha' 2^-ka and beta'
    // 2^-kb are the pair of A and B, with the same vectors (a failure of
    // QZIT leaves the values unwritten).
    const int32_t ka = Range_Shift(Largest_Mat(a, n, n), Pair_Range);
    const int32_t kb = Range_Shift(Largest_Mat(b, n, n), Pair_Range);
    if (ka != 0 || kb != 0) {
        Scaled_Copy ca(a, n, n, ka), cb(b, n, n, kb);
        // The inner call works on matrices already in range, so it passes this test and runs the
        // steps itself.
        RGG(n, ca.Mat(), cb.Mat(), alfr, alfi, beta, matz, z, ierr);
        if (ierr != 0) return;
        // With ka = 3 the inner call saw 8 A and returned 8 alpha, so the factor 2^-3 restores it.
        // alfr and alfi must share the factor of A, and beta takes that of B.
        Scale_Vec(alfr, 1, n, -ka);
        Scale_Vec(alfi, 1, n, -ka);
        Scale_Vec(beta, 1, n, -kb);
        return;
    }
    Qzhes_Steps(n, a, b, matz, z);
    // Passing zero for eps1 selects the machine precision kEps as the relative tolerance.
    Qzit_Steps(n, a, b, 0.0, matz, z, ierr);
    if (ierr != 0) {
        Record_Failure(" RGG - Fatal error!: Error return from QZIT");
        return;
    }
    // The values come first because the back substitution reads them, along with the triangular
    // blocks formed here.
    Qzval_Steps(n, a, b, alfr, alfi, beta, matz, z);
    if (matz) Qzvec_Steps(n, a, b, alfr, alfi, beta, z);
}

}  // namespace vtlo_legacy
