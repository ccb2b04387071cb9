// Complex inverse iteration: eigenvectors of a complex upper Hessenberg
// matrix for selected eigenvalues.
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy {

using namespace eispack_detail;

// For each selected eigenvalue, factors the shifted leading block and applies inverse iteration
// until the vector grows enough, then stores it in the next column of zr and zi. mm is the number
// of columns available and m returns the number filled. The matrix is copied before factoring, but
// wr may be altered where eigenvalues coincide.
void CINVIT(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, Eis_Sel select, int32_t mm, int32_t& m,
            Eis_Mat zr, Eis_Mat zi, int32_t& ierr) {
    static constexpr std::string_view R = "CINVIT";
    if (n < 1) {
        m = 0;
        ierr = 0;
        return;
    }
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Vec(R, "WR", wr, n) ||
        Short_Vec(R, "WI", wi, n) || Short_Sel(R, "SELECT", select, n) || Short_Mat(R, "ZR", zr, n, mm) ||
        Short_Mat(R, "ZI", zi, n, mm)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    constexpr double eps = 2.220446049250313e-16;
    ierr = 0;
    int32_t uk = 0, s = 1;
    double eps3 = 0.0, ukroot = 1.0, growto = 0.1;
    std::vector<double> rmbuf, imbuf;  // the shifted matrix B, n x n, taken on first use
    std::vector<double> rv(n), iv(n);
    for (int32_t k = 1; k <= n; ++k) {
        if (!select(k)) continue;
        if (s > mm) {
            // Columns have run out. With n = 10 this gives -21, or -13 if vector 3 had failed
            // before, so the caller can tell both conditions apart.
            ierr = ierr != 0 ? ierr - n : -(2 * n + 1);
            break;
        }
        // The block ends at the first zero subdiagonal element at or after k, and its size and
        // norm are reused for the following k until one lies beyond it.
        if (uk < k) {
            uk = k;
            while (uk < n && !(ar(uk + 1, uk) == 0.0 && ai(uk + 1, uk) == 0.0)) ++uk;
            // The largest row sum of the leading uk x uk block; each thread
            // keeps its own maximum and merges it under the loop's lock.
            double norm = -std::numeric_limits<double>::infinity();
            const int32_t rows = uk;
#pragma omp parallel num_threads(Eis_Team(rows, 5 * static_cast<int64_t>(rows)))
            {
                double mine = -std::numeric_limits<double>::infinity();
#pragma omp for schedule(static)
                for (int32_t i = 1; i <= rows; ++i) {
                    double x = 0.0;
                    for (int32_t j = i > 1 ? i - 1 : 1; j <= rows; ++j) x += Hyp(ar(i, j), ai(i, j));
                    // A NaN row sum fails this comparison and does not enter the maximum.
                    if (x > mine) mine = x;
                }
#pragma omp critical(vtlo_eispack_cinvit_norm)
                if (mine > norm) norm = mine;
            }
            if (norm < 0.0) norm = 0.0;
            // eps3 is derived from the norm and replaces zero pivots, so the norm must not stay
            // zero.
            if (norm == 0.0) norm = 1.0;
            eps3 = std::fabs(norm) * eps;
            ukroot = std::sqrt(static_cast<double>(uk));
            growto = 0.1 / ukroot;
        }
        // The shift, moved along the real axis clear of every earlier
        // selected eigenvalue (bounded: it stops when eps3 no longer moves
        // it).
        double rl = wr(k);
        const double il = wi(k);
        if (k > 1) {
            for (int32_t pass = 0; pass <= 2 * k + 2; ++pass) {
                bool moved = false;
                for (int32_t i = k - 1; i >= 1; --i) {
                    if (select(i) && std::fabs(wr(i) - rl) < eps3 && std::fabs(wi(i) - il) < eps3) {
                        // The scan restarts after each move, because stepping away from one
                        // eigenvalue can land on another. Equal shifts would otherwise yield the
                        // same vector.
                        moved = rl + eps3 != rl;
                        rl += eps3;
                        break;
                    }
                }
                if (!moved) break;
            }
            // Written back so that later eigenvalues are compared with the shift really used, and
            // the caller sees it too.
            wr(k) = rl;
        }
        if (rmbuf.empty()) {
            rmbuf.assign(static_cast<std::size_t>(n) * n, 0.0);
            imbuf.assign(static_cast<std::size_t>(n) * n, 0.0);
        }
        auto br = [&](int32_t i, int32_t j) -> double& { return rmbuf[static_cast<std::size_t>(j - 1) * n + (i - 1)]; };
        auto bi = [&](int32_t i, int32_t j) -> double& { return imbuf[static_cast<std::size_t>(j - 1) * n + (i - 1)]; };
        for (int32_t i = 1; i <= uk; ++i) {
            // Elements below the subdiagonal are not copied, as the elimination does not read them
            // in a Hessenberg matrix.
            for (int32_t j = i > 1 ? i - 1 : 1; j <= uk; ++j) {
                br(i, j) = ar(i, j);
                bi(i, j) = ai(i, j);
            }
            br(i, i) -= rl;
            bi(i, i) -= il;
            rv[i - 1] = eps3;
        }
        // Triangular decomposition with interchanges.
        for (int32_t i = 2; i <= uk; ++i) {
            const int32_t p = i - 1;
            // There is one element below each pivot, so pivoting compares just two rows, and one
            // elimination step per column gives the triangular form.
            if (Hyp(br(i, p), bi(i, p)) > Hyp(br(p, p), bi(p, p)))
                for (int32_t j = p; j <= uk; ++j) {
                    std::swap(br(i, j), br(p, j));
                    std::swap(bi(i, j), bi(p, j));
                }
            // A pivot that is exactly zero becomes eps3, so the divisions by it here and in the
            // back substitution stay defined.
            if (br(p, p) == 0.0 && bi(p, p) == 0.0) br(p, p) = eps3;
            double qr, qi;
            Cdiv(br(i, p), bi(i, p), br(p, p), bi(p, p), qr, qi);
            if (qr == 0.0 && qi == 0.0) continue;
            for (int32_t j = i; j <= uk; ++j) {
                br(i, j) = br(i, j) - qr * br(p, j) + qi * bi(p, j);
                bi(i, j) = bi(i, j) - qr * bi(p, j) - qi * br(p, j);
            }
        }
        if (br(uk, uk) == 0.0 && bi(uk, uk) == 0.0) br(uk, uk) = eps3;
        int32_t its = 0;
        bool accepted = false;
        for (;;) {
            // Back substitution; the imaginary parts of the right-hand side
            // are not used.
            for (int32_t i = uk; i >= 1; --i) {
                double xr = rv[i - 1], xi = 0.0;
                for (int32_t j = i + 1; j <= uk; ++j) {
                    xr = xr - br(i, j) * rv[j - 1] + bi(i, j) * iv[j - 1];
                    xi = xi - br(i, j) * iv[j - 1] - bi(i, j) * rv[j - 1];
                }
                Cdiv(xr, xi, br(i, i), bi(i, i), rv[i - 1], iv[i - 1]);
            }
            ++its;
            double vnorm = 0.0, big = -1.0;
            int32_t jbig = 1;
            for (int32_t i = 1; i <= uk; ++i) {
                const double x = Hyp(rv[i - 1], iv[i - 1]);
                if (big < x) {
                    big = x;
                    jbig = i;
                }
                vnorm += x;
            }
            // Enough growth means that the vector is accepted. Dividing by its largest component
            // makes that component 1 + 0i, so a largest entry of 3 + 4i becomes 1.
            if (vnorm >= growto) {
                accepted = true;
                const double xr = rv[jbig - 1], xi = iv[jbig - 1];
                for (int32_t i = 1; i <= uk; ++i) Cdiv(rv[i - 1], iv[i - 1], xr, xi, zr(i, s), zi(i, s));
                // The vector belongs to the leading block, so its components below uk are zero.
                for (int32_t i = uk + 1; i <= n; ++i) {
                    zr(i, s) = 0.0;
                    zi(i, s) = 0.0;
                }
                break;
            }
            if (its >= uk) break;
            rv[0] = eps3;
            for (int32_t i = 2; i <= uk; ++i) rv[i - 1] = eps3 / (ukroot + 1.0);
            // Changes a different component on each retry, from the last one upwards: with uk = 4
            // these are components 4, 3 and 2.
            rv[uk - its] -= eps3 * ukroot;
        }
        if (!accepted) {
            // A failed vector still takes up a column, filled with zeros, so the columns stay
            // aligned with the selected eigenvalues. ierr keeps the last failing index.
            ierr = -k;
            for (int32_t i = 1; i <= n; ++i) {
                zr(i, s) = 0.0;
                zi(i, s) = 0.0;
            }
        }
        ++s;
    }
    // s points at the next free column, so this counts the zeroed columns as well.
    m = s - 1;
}

}  // namespace vtlo_legacy
