// Inverse iteration on a real upper Hessenberg matrix for selected
// eigenvalues, real or complex, laid out as HQR returns them.
#include <cmath>
#include <vector>

#include "legacy/eigen_complex/eispack_internal.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"

namespace vtlo_legacy {

using namespace eispack_detail;

// Finds each selected eigenvector by solving (A - lambda I) x = b with a tiny b: a solution that
// grows far enough is the vector. The outer loop walks k through wr and wi, with ip tracking the
// place within a conjugate pair and s the next column of z. Inside it the shifted leading block is
// reduced to triangular form, solved by back substitution, and tried again with another b if the
// growth is too small. A complex vector takes two columns, real part first. Entries of wr and
// select may be changed on the way.
void INVIT(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, vtlo::Vec_View<bool> select, int32_t mm, int32_t& m,
           Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "INVIT";
    if (n < 1) {
        m = 0;
        ierr = 0;
        return;
    }
    if (Short_Mat(R, "A", a, n, n) || Short_Vec(R, "WR", wr, n) || Short_Vec(R, "WI", wi, n) ||
        (select.data() == nullptr || select.size() < n ? (Short_Vec(R, "SELECT", Eis_Vec(), n), true) : false) ||
        Short_Mat(R, "Z", z, n, mm)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    constexpr double eps = 2.220446049250313e-16;
    // The factor, row i of the shifted matrix in br(i, .) and bi(i, .).
    std::vector<double> brs(static_cast<std::size_t>(n) * n), bis(brs.size());
    auto br = [&](int32_t i, int32_t j) -> double& { return brs[static_cast<std::size_t>(j - 1) * n + (i - 1)]; };
    auto bi = [&](int32_t i, int32_t j) -> double& { return bis[static_cast<std::size_t>(j - 1) * n + (i - 1)]; };
    std::vector<double> rv1(n + 1), rv2(n + 1);
    int32_t s = 1, ip = 0, uk = 0, code = 0;
    double eps3 = 0.0, ukroot = 1.0, growto = 0.1;
    for (int32_t k = 1; k <= n; ++k) {
        // ip is 0 at a real value, 1 at the first of a pair and -1 at the second. If both members
        // are selected the second is switched off, since its vector is just the conjugate of the
        // first.
        if (wi(k) != 0.0 && ip >= 0) {
            ip = 1;
            if (k < n && select(k) && select(k + 1)) select(k + 1) = false;
        }
        if (select(k)) {
            if (wi(k) != 0.0) ++s;
            if (s > mm) {
                // More columns needed than mm.
                code = code != 0 ? code - n : -(2 * n + 1);
                // For a complex value s was already moved to its second column, so the extra 1 is
                // taken off. With mm = 1 and a pair first, s = 2 and m = 0.
                m = s - 1 - (ip < 0 ? -ip : ip);
                ierr = code;
                return;
            }
            // A zero subdiagonal entry splits the matrix, and the vector for k is zero below the
            // block that holds k. The leading block and its norm stay valid until k passes uk.
            if (uk < k) {
                uk = k;
                while (uk < n && a(uk + 1, uk) != 0.0) ++uk;
                double norm = 0.0;
                for (int32_t i = 1; i <= uk; ++i) {
                    double x = 0.0;
                    for (int32_t j = i > 1 ? i - 1 : 1; j <= uk; ++j) x += std::fabs(a(i, j));
                    if (x > norm) norm = x;
                }
                if (norm == 0.0) norm = 1.0;
                // eps3 is a rounding-size quantity for this block. It replaces zero pivots,
                // separates equal eigenvalues and sets the size of the right-hand side.
                eps3 = norm * eps;
                ukroot = std::sqrt(static_cast<double>(uk));
                growto = 0.1 / ukroot;
            }
            double rlambd = wr(k);
            const double ilambd = wi(k);
            // Equal shifts would give the same vector twice, so rlambd moves up by eps3 until no
            // earlier selected value lies within eps3 of it. The scan restarts after each move,
            // and ends if eps3 is too small to change rlambd.
            if (k > 1) {
                for (int32_t pass = 0; pass <= 2 * k + 2; ++pass) {
                    bool moved = false;
                    for (int32_t i = k - 1; i >= 1; --i)
                        if (select(i) && std::fabs(wr(i) - rlambd) < eps3 && std::fabs(wi(i) - ilambd) < eps3) {
                            moved = rlambd + eps3 != rlambd;
                            rlambd += eps3;
                            break;
                        }
                    if (!moved) break;
                }
                wr(k) = rlambd;
                // The partner of a pair gets the same real part, so the two stay conjugate. With
                // ip = 0 this rewrites wr(k) itself.
                if (k + ip >= 1 && k + ip <= n) wr(k + ip) = rlambd;
            }
            for (int32_t i = 1; i <= uk; ++i) {
                for (int32_t j = i > 1 ? i - 1 : 1; j <= uk; ++j) {
                    br(i, j) = a(i, j);
                    bi(i, j) = 0.0;
                }
                br(i, i) -= rlambd;
                bi(i, i) = -ilambd;
                // This vector is taken as the right-hand side after elimination. The multipliers
                // therefore need not be kept or applied to it, and only back substitution remains.
                rv1[i] = eps3;
                rv2[i] = 0.0;
            }
            const bool cplx = ilambd != 0.0;
            for (int32_t i = 2; i <= uk; ++i) {
                const int32_t mp = i - 1;
                if (!cplx) {
                    // Only one entry lies below each pivot in a Hessenberg matrix, so pivoting
                    // compares just two adjacent rows and keeps the multiplier at most 1 in size.
                    if (std::fabs(br(i, mp)) > std::fabs(br(mp, mp)))
                        for (int32_t j = mp; j <= uk; ++j) std::swap(br(i, j), br(mp, j));
                    if (br(mp, mp) == 0.0) br(mp, mp) = eps3;
                    const double x = br(i, mp) / br(mp, mp);
                    if (x != 0.0)
                        for (int32_t j = i; j <= uk; ++j) br(i, j) -= x * br(mp, j);
                } else {
                    const double w = br(i, mp);
                    const double dr = br(mp, mp), di = bi(mp, mp);
                    // The subdiagonal entry w is real, as the shift touches only the diagonal, so
                    // squared moduli decide the pivot without a square root.
                    if (w * w > dr * dr + di * di) {
                        // Row i becomes the pivot row; the old pivot row less
                        // mu times it becomes row i.
                        const double mur = dr / w, mui = di / w;
                        for (int32_t j = mp; j <= uk; ++j) {
                            const double pr = br(mp, j), pi = bi(mp, j);
                            const double qr = br(i, j), qi = bi(i, j);
                            br(mp, j) = qr;
                            bi(mp, j) = qi;
                            br(i, j) = pr - (mur * qr - mui * qi);
                            bi(i, j) = pi - (mur * qi + mui * qr);
                        }
                        bi(mp, mp) = 0.0;
                    } else {
                        double pr = dr, pi = di;
                        if (pr * pr + pi * pi == 0.0) {
                            br(mp, mp) = pr = eps3;
                            bi(mp, mp) = pi = 0.0;
                        }
                        const double den = pr * pr + pi * pi;
                        // mu = w / (pr + i pi), formed by multiplying above and below with the
                        // conjugate.
                        const double mur = w * pr / den, mui = -w * pi / den;
                        for (int32_t j = i; j <= uk; ++j) {
                            const double qr = br(mp, j), qi = bi(mp, j);
                            br(i, j) -= mur * qr - mui * qi;
                            bi(i, j) -= mur * qi + mui * qr;
                        }
                    }
                }
            }
            // The elimination loop checks pivots 1 to uk - 1 only, so the last one is handled
            // here, before it is divided by.
            if (br(uk, uk) == 0.0 && bi(uk, uk) == 0.0) br(uk, uk) = eps3;
            int32_t its = 0;
            bool accepted = false;
            for (;;) {
                for (int32_t i = uk; i >= 1; --i) {
                    if (!cplx) {
                        double x = rv1[i];
                        for (int32_t j = i + 1; j <= uk; ++j) x -= br(i, j) * rv1[j];
                        rv1[i] = x / br(i, i);
                    } else {
                        double x = rv1[i], y = 0.0;
                        for (int32_t j = i + 1; j <= uk; ++j) {
                            x -= br(i, j) * rv1[j] - bi(i, j) * rv2[j];
                            y -= br(i, j) * rv2[j] + bi(i, j) * rv1[j];
                        }
                        Cdiv(x, y, br(i, i), bi(i, i), rv1[i], rv2[i]);
                    }
                }
                ++its;
                double norm = 0.0, big = -1.0;
                int32_t jbig = 1;
                for (int32_t i = 1; i <= uk; ++i) {
                    const double xi = cplx ? PYTHAG(rv1[i], rv2[i]) : std::fabs(rv1[i]);
                    if (big < xi) {
                        big = xi;
                        jbig = i;
                    }
                    norm += xi;
                }
                // The right-hand side had entries near eps3, so a sum of this size shows strong
                // growth along the eigenvector. For uk = 4 the threshold is 0.05.
                if (norm >= growto) {
                    accepted = true;
                    if (!cplx) {
                        const double x = 1.0 / rv1[jbig];
                        for (int32_t i = 1; i <= uk; ++i) z(i, s) = rv1[i] * x;
                        for (int32_t i = uk + 1; i <= n; ++i) z(i, s) = 0.0;
                    } else {
                        const double xr = rv1[jbig], xi = rv2[jbig];
                        for (int32_t i = 1; i <= uk; ++i) Cdiv(rv1[i], rv2[i], xr, xi, z(i, s - 1), z(i, s));
                        for (int32_t i = uk + 1; i <= n; ++i) z(i, s - 1) = z(i, s) = 0.0;
                    }
                    break;
                }
                if (its >= uk) break;
                rv1[1] = eps3;
                for (int32_t i = 2; i <= uk; ++i) rv1[i] = eps3 / (ukroot + 1.0);
                // Each retry lowers a different entry, from uk upward to 2, which makes the new
                // vector orthogonal to the constant first one. For uk = 4 the entries over eps3
                // are 1, 1/3, 1/3 and 1/3 - 2, with sum 0.
                rv1[uk - its + 1] -= eps3 * ukroot;
                for (int32_t i = 1; i <= uk; ++i) rv2[i] = 0.0;
            }
            if (!accepted) {
                // The zeroed columns still count in m, so later vectors keep their places. A later
                // failure overwrites this index.
                code = -k;
                for (int32_t i = 1; i <= n; ++i) {
                    z(i, s) = 0.0;
                    if (cplx) z(i, s - 1) = 0.0;
                }
            }
            ++s;
        }
        if (ip == -1)
            ip = 0;
        else if (ip == 1)
            ip = -1;
    }
    m = s - 1 - (ip < 0 ? -ip : ip);
    ierr = code;
}

}  // namespace vtlo_legacy
