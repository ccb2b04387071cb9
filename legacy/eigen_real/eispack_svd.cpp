// Singular values of a real m x n matrix by Householder bidiagonalisation
// and implicitly shifted QR steps: the decomposition A = U S V^T (SVD) and
// the pieces of a least-squares solution, V and U^T B (MINFIT). Values are
// left in the order the iteration gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

namespace {

// A zero q counts as positive, so Sign(-3, 0) is 3. The shift formula and the reflections below
// rely on a definite sign when f is 0.
inline double Sign(double p, double q) { return q < 0.0 ? -std::fabs(p) : std::fabs(p); }

// The address range of the r x c block of a view, in bytes.
struct Extent {
    // hi is one past the last byte, so two ranges that merely touch do not count as overlapping.
    std::uintptr_t lo, hi;
};
// Strides may be negative, so the smaller and the larger of 0 and each offset pick the outermost
// elements: 3 rows at stride -2 in one column give dr = -4, lo = p - 4 and hi = p + 1. Needs r and
// c of at least 1.
Extent Extent_Of(const Eis_Mat& a, int32_t r, int32_t c) {
    const std::ptrdiff_t dr = (r - 1) * a.row_stride(), dc = (c - 1) * a.col_stride();
    const double* p = a.data();
    const double* lo = p + std::min<std::ptrdiff_t>(0, dr) + std::min<std::ptrdiff_t>(0, dc);
    const double* hi = p + std::max<std::ptrdiff_t>(0, dr) + std::max<std::ptrdiff_t>(0, dc);
    return {reinterpret_cast<std::uintptr_t>(lo), reinterpret_cast<std::uintptr_t>(hi + 1)};
}
// Compares covering ranges, not elements, so two interleaved views that share no element still
// count as overlapping. An empty block overlaps nothing and is turned away before Extent_Of would
// step backwards from its start.
bool Overlap(const Eis_Mat& a, int32_t ar, int32_t ac, const Eis_Mat& b, int32_t br, int32_t bc) {
    if (ar < 1 || ac < 1 || br < 1 || bc < 1) return false;
    const Extent x = Extent_Of(a, ar, ac), y = Extent_Of(b, br, bc);
    return x.lo < y.hi && y.lo < x.hi;
}
// With equal start and strides, (i, j) names the same element in both views; SVD accepts only this
// form of sharing.
bool Same_View(const Eis_Mat& a, const Eis_Mat& b) {
    return a.data() == b.data() && a.row_stride() == b.row_stride() && a.col_stride() == b.col_stride();
}

// The shared steps. SVD: u the working matrix, v the right vectors, b
// unused. MINFIT: u and v are both a, b the right-hand sides (ip columns).
struct Svd_Job {
    bool minfit;
    int32_t m, n;
    Eis_Mat u, v, b;
    int32_t ip;
    bool matu, matv;
};

// Expects n >= 1, m >= 0 and ierr already 0; it sets ierr only when a value fails to converge. The
// reduction leaves the diagonal in w and the superdiagonal in rv1, and the QR steps then shrink
// rv1 while carrying the vectors or b along.
void Svd_Core(Svd_Job& job, Eis_Vec& w, int32_t& ierr) {
    const int32_t m = job.m, n = job.n, ip = job.ip;
    Eis_Mat& u = job.u;
    Eis_Mat& v = job.v;
    Eis_Mat& b = job.b;
    const bool minfit = job.minfit, matu = job.matu, matv = job.matv;
    // rv1(i) couples values i - 1 and i. rv1(1) has no partner and is 0 whenever the split search
    // runs.
    std::vector<double> rv1v(static_cast<std::size_t>(n));
    Eis_Vec rv1(rv1v);
    double g = 0.0, scale = 0.0, x = 0.0, s = 0.0, f = 0.0, h = 0.0;
    int32_t l = 0;
    // Householder reduction to bidiagonal form.
    for (int32_t i = 1; i <= n; ++i) {
        l = i + 1;
        // Takes scale and g from the row step of the previous pass, so it must come before they
        // are cleared. In the first pass both are 0.
        rv1(i) = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i <= m) {
            // Dividing by the sum of magnitudes keeps the squares in range. A column (3, 4) gives
            // scale 7, s = 25/49, g = -5/7 and finally w(i) = 7 * (-5/7) = -5.
            for (int32_t k = i; k <= m; ++k) scale += std::fabs(u(k, i));
            if (scale != 0.0) {
                for (int32_t k = i; k <= m; ++k) {
                    u(k, i) = u(k, i) / scale;
                    s += u(k, i) * u(k, i);
                }
                f = u(i, i);
                // g takes the sign opposite to f, so f - g adds two magnitudes without
                // cancellation and h = f * g - s is strictly negative, fit to divide by.
                g = -Sign(std::sqrt(s), f);
                h = f * g - s;
                u(i, i) = f - g;
                // Both branches apply the same reflection, but this one forms sj * u / h and the
                // other sj / h first, which can round differently; merging them could change the
                // last bits. Column j is written by one iteration alone and column i is only read,
                // so the columns can run in parallel.
                if (!minfit) {
#pragma omp parallel for schedule(static) num_threads(Eis_Team(n - i, 2 * (m - i + 1)))
                    for (int32_t j = i + 1; j <= n; ++j) {
                        double sj = 0.0;
                        for (int32_t k = i; k <= m; ++k) sj += u(k, i) * u(k, j);
                        for (int32_t k = i; k <= m; ++k) u(k, j) = u(k, j) + sj * u(k, i) / h;
                    }
                } else {
                    // MINFIT must apply the reflection to b now: v shares a's storage, and the
                    // accumulation of v overwrites the column vectors below the diagonal.
                    for (int32_t j = i + 1; j <= n; ++j) {
                        double sj = 0.0;
                        for (int32_t k = i; k <= m; ++k) sj += u(k, i) * u(k, j);
                        const double fj = sj / h;
                        for (int32_t k = i; k <= m; ++k) u(k, j) = u(k, j) + fj * u(k, i);
                    }
#pragma omp parallel for schedule(static) num_threads(Eis_Team(ip, 2 * (m - i + 1)))
                    for (int32_t j = 1; j <= ip; ++j) {
                        double sj = 0.0;
                        for (int32_t k = i; k <= m; ++k) sj += u(k, i) * b(k, j);
                        for (int32_t k = i; k <= m; ++k) b(k, j) = b(k, j) + sj * u(k, i) / h;
                    }
                }
                // Undoing the scale lets the later accumulation recover its divisor: the column
                // (3, 4) is stored as (8, 4), and u(i, i) * w(i) = 8 * -5 = -40 equals scale *
                // scale * h = 49 * (-40/49).
                for (int32_t k = i; k <= m; ++k) u(k, i) = scale * u(k, i);
            }
        }
        w(i) = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        // The row step also runs for i = m when m < n. It then clears the row to the right, but
        // has no rows below to update, hence the test i != m further down.
        if (i <= m && i != n) {
            for (int32_t k = l; k <= n; ++k) scale += std::fabs(u(i, k));
            if (scale != 0.0) {
                for (int32_t k = l; k <= n; ++k) {
                    u(i, k) = u(i, k) / scale;
                    s += u(i, k) * u(i, k);
                }
                f = u(i, l);
                g = -Sign(std::sqrt(s), f);
                h = f * g - s;
                u(i, l) = f - g;
                // rv1(l..n) is only scratch here; each of these entries gets its final value at
                // the start of its own later pass.
                for (int32_t k = l; k <= n; ++k) rv1(k) = u(i, k) / h;
                if (i != m)
                    for (int32_t j = l; j <= m; ++j) {
                        double sj = 0.0;
                        for (int32_t k = l; k <= n; ++k) sj += u(j, k) * u(i, k);
                        for (int32_t k = l; k <= n; ++k) u(j, k) = u(j, k) + sj * rv1(k);
                    }
                for (int32_t k = l; k <= n; ++k) u(i, k) = scale * u(i, k);
            }
        }
        // x ends as the largest |w(i)| + |rv1(i)|, the yardstick tst1 against which the iteration
        // judges an element negligible.
        const double xi = std::fabs(w(i)) + std::fabs(rv1(i));
        if (xi > x) x = xi;
    }
    // The right-hand transformations.
    if (matv) {
        // Runs backwards so that each transformation touches only the trailing block already
        // built. From the second pass on, l is i + 1 and g is rv1(i + 1).
        for (int32_t i = n; i >= 1; --i) {
            if (i < n) {
                // g is 0 for i > m, so rows of u beyond m, which SVD does not require, are never
                // read here.
                if (g != 0.0) {
                    // Two divisions replace a division by u(i, l) * g, a product that could
                    // underflow.
                    for (int32_t j = l; j <= n; ++j) v(j, i) = (u(i, j) / u(i, l)) / g;
                    for (int32_t j = l; j <= n; ++j) {
                        double sj = 0.0;
                        for (int32_t k = l; k <= n; ++k) sj += u(i, k) * v(k, j);
                        for (int32_t k = l; k <= n; ++k) v(k, j) = v(k, j) + sj * v(k, i);
                    }
                }
                for (int32_t j = l; j <= n; ++j) {
                    // Row i may be cleared only now: in MINFIT it is also row i of u, read just
                    // above.
                    v(i, j) = 0.0;
                    v(j, i) = 0.0;
                }
            }
            v(i, i) = 1.0;
            g = rv1(i);
            l = i;
        }
    }
    // The left-hand transformations (SVD only).
    if (matu) {
        const int32_t mn = std::min(m, n);
        for (int32_t i = mn; i >= 1; --i) {
            l = i + 1;
            g = w(i);
            if (i != n)
                for (int32_t j = l; j <= n; ++j) u(i, j) = 0.0;
            if (g != 0.0) {
                if (i != mn)
                    for (int32_t j = l; j <= n; ++j) {
                        double sj = 0.0;
                        // The sum can start at l because u(i, j) has just been set to 0.
                        for (int32_t k = l; k <= m; ++k) sj += u(k, i) * u(k, j);
                        const double fj = (sj / u(i, i)) / g;
                        for (int32_t k = i; k <= m; ++k) u(k, j) = u(k, j) + fj * u(k, i);
                    }
                // Continuing the column (8, 4) with g = -5: division gives (-1.6, -0.8) and adding
                // 1 on the diagonal gives (-0.6, -0.8), which times w = -5 is (3, 4) again. For g
                // = 0 the column becomes a unit vector.
                for (int32_t j = i; j <= m; ++j) u(j, i) = u(j, i) / g;
            } else {
                for (int32_t j = i; j <= m; ++j) u(j, i) = 0.0;
            }
            u(i, i) = u(i, i) + 1.0;
        }
    }
    // The rotations below reach rows up to n of b, while only rows 1..m were supplied.
    if (minfit && m < n && ip > 0)
        for (int32_t c = 1; c <= ip; ++c)
            for (int32_t j = m + 1; j <= n; ++j) b(j, c) = 0.0;
    // Rotations of the left side: columns of u (SVD) or rows of b (MINFIT).
    auto rotate_left = [&](int32_t p, int32_t q, double c, double sn) {
        if (minfit) {
            for (int32_t j = 1; j <= ip; ++j) {
                const double y = b(p, j), z = b(q, j);
                b(p, j) = y * c + z * sn;
                b(q, j) = -y * sn + z * c;
            }
        } else if (matu) {
            for (int32_t j = 1; j <= m; ++j) {
                const double y = u(j, p), z = u(j, q);
                u(j, p) = y * c + z * sn;
                u(j, q) = -y * sn + z * c;
            }
        }
    };
    // Diagonalisation of the bidiagonal form.
    const double tst1 = x;
    for (int32_t k = n; k >= 1; --k) {
        int32_t its = 0;
        for (;;) {
            bool cancel = false;
            // Walks up from k to find where the block ending at k begins. An element is negligible
            // when adding it leaves tst1 unchanged, as 1 + 1e-17 == 1. A small rv1(l) splits
            // cleanly; a small w(l - 1) requires rv1(l) to be rotated away first.
            for (l = k;; --l) {
                if (tst1 + std::fabs(rv1(l)) == tst1) break;
                if (l == 1) break;
                if (tst1 + std::fabs(w(l - 1)) == tst1) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // Starting with c = 0 and sn = 1 moves rv1(l) into f and leaves 0 in its place.
                // Each rotation folds f into w(i) and passes the remainder on to the next column
                // until it is negligible.
                double c = 0.0, sn = 1.0;
                for (int32_t i = l; i <= k; ++i) {
                    f = sn * rv1(i);
                    rv1(i) = c * rv1(i);
                    if (tst1 + std::fabs(f) == tst1) break;
                    g = w(i);
                    h = PYTHAG(f, g);
                    w(i) = h;
                    c = g / h;
                    sn = -f / h;
                    rotate_left(l - 1, i, c, sn);
                }
            }
            // Read after the cancellation, which may have changed w(k).
            double z = w(k);
            if (l == k) {
                // Singular values are not to be negative; negating w(k) together with column k of
                // v leaves the product U S V^T as it was.
                const bool flip = minfit ? z < 0.0 : z <= 0.0;
                if (flip) {
                    w(k) = -z;
                    if (matv)
                        for (int32_t j = 1; j <= n; ++j) v(j, k) = -v(j, k);
                }
                break;
            }
            // The count starts afresh for each k. On this exit w(k + 1..n) have already converged.
            if (its == Ql_Iteration_Limit) {
                ierr = k;
                return;
            }
            ++its;
            x = w(l);
            double y = w(k - 1);
            g = rv1(k - 1);
            h = rv1(k);
            // The shift comes from the lower end of the block. The divisors w(k - 1), rv1(k) and x
            // = w(l) were each tested by the search on its way from k to l; had one been
            // negligible, it would have stopped earlier.
            f = 0.5 * (((g - z) / y) * ((g + z) / h) + y / h - h / y);
            g = PYTHAG(f, 1.0);
            f = x - (z / x) * z + (h / x) * (y / (f + Sign(g, f)) - h);
            double c = 1.0, sn = 1.0;
            // Each pass makes two rotations: one from the right, applied to v, and one from the
            // left through rotate_left. Together they push the unwanted element h one place
            // further down the block.
            for (int32_t i1 = l; i1 <= k - 1; ++i1) {
                const int32_t i = i1 + 1;
                g = rv1(i);
                y = w(i);
                h = sn * g;
                g = c * g;
                z = PYTHAG(f, h);
                rv1(i1) = z;
                c = f / z;
                sn = h / z;
                f = x * c + g * sn;
                g = -x * sn + g * c;
                h = y * sn;
                y = y * c;
                if (matv)
                    for (int32_t j = 1; j <= n; ++j) {
                        const double p = v(j, i1), q = v(j, i);
                        v(j, i1) = p * c + q * sn;
                        v(j, i) = -p * sn + q * c;
                    }
                z = PYTHAG(f, h);
                w(i1) = z;
                // With z = 0 both f and h are 0 and a division would give NaN; keeping the
                // previous c and sn is enough, since any rotation maps a zero pair to zero.
                if (z != 0.0) {
                    c = f / z;
                    sn = h / z;
                }
                f = c * g + sn * y;
                x = -sn * g + c * y;
                rotate_left(i1, i, c, sn);
            }
            // The first pass stored its z in rv1(l). It must be cleared, or the next search would
            // take it for a coupling to value l - 1.
            rv1(l) = 0.0;
            rv1(k) = f;
            w(k) = x;
        }
    }
}

}  // namespace

// All checks come before the first write to w, u or v. u is required even when matu is false,
// because it is the working matrix. ierr is 0, an argument or nonfinite code, or the index k of
// the value that did not converge.
void SVD(int32_t m, int32_t n, Eis_Mat a, Eis_Vec w, bool matu, Eis_Mat u, bool matv, Eis_Mat v, int32_t& ierr) {
    static constexpr std::string_view R = "SVD";
    ierr = 0;
    if (n < 1) return;
    const int32_t rows = m > 0 ? m : 0;
    if ((rows > 0 && (Short_Mat(R, "A", a, rows, n) || Short_Mat(R, "U", u, rows, n))) || Short_Vec(R, "W", w, n) ||
        (matv && Short_Mat(R, "V", v, n, n))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    // u may be a itself; v may be a when m = n and u is separate.
    const bool u_is_a = rows > 0 && Same_View(u, a);
    bool bad = rows > 0 && !u_is_a && Overlap(u, rows, n, a, rows, n);
    if (matv) {
        bad = bad || (rows > 0 && Overlap(v, n, n, u, rows, n));
        // v is first written after a has been copied into u, so v may take over a's storage.
        // Sharing with u is refused, since u's rows are still read while v is built.
        const bool v_is_a = rows == n && !u_is_a && Same_View(v, a);
        bad = bad || (rows > 0 && !v_is_a && Overlap(v, n, n, a, rows, n));
    }
    if (bad) {
        Out_Of_Range(R, "U or V");
        ierr = Eispack_Argument_Error;
        return;
    }
    // A NaN or an infinity passed every test of the iteration: a single
    // column came back as a NaN value with ierr 0.
    if (Nonfinite_Mat(R, "A", a, rows, n)) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    if (!u_is_a)
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t i = 1; i <= rows; ++i) u(i, j) = a(i, j);
    Svd_Job job{false, rows, n, u, v, Eis_Mat(), 0, matu, matv};
    Svd_Core(job, w, ierr);
}

// On success the first n rows of a hold V and the first n rows of b hold U^T B. Both need max(m,
// n) rows even though only m are read: m = 2 and n = 4 ask for 4 rows each. With ip <= 0, b is
// neither checked nor used.
void MINFIT(int32_t nm, int32_t m, int32_t n, Eis_Mat a, Eis_Vec w, int32_t ip, Eis_Mat b, int32_t& ierr) {
    static constexpr std::string_view R = "MINFIT";
    ierr = 0;
    if (n < 1) return;
    const int32_t rows = m > 0 ? m : 0;
    const int32_t need = std::max(rows, n);
    if (nm < need) {
        Out_Of_Range(R, "NM");
        ierr = Eispack_Argument_Error;
        return;
    }
    if (Short_Mat(R, "A", a, need, n) || Short_Vec(R, "W", w, n) || (ip > 0 && Short_Mat(R, "B", b, need, ip))) {
        ierr = Eispack_Argument_Error;
        return;
    }
    if (ip > 0 && Overlap(a, need, n, b, need, ip)) {
        Out_Of_Range(R, "B");
        ierr = Eispack_Argument_Error;
        return;
    }
    // Rows 1..m of a and b are read.
    if (Nonfinite_Mat(R, "A", a, rows, n) || (ip > 0 && Nonfinite_Mat(R, "B", b, rows, ip))) {
        ierr = Eispack_Nonfinite_Error;
        return;
    }
    Svd_Job job{true, rows, n, a, a, b, ip > 0 ? ip : 0, false, true};
    Svd_Core(job, w, ierr);
}

}  // namespace vtlo_legacy
