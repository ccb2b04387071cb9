// Tarvo: the UB and offset solution of the normal equations the run
// accumulates (contract in tarvo_ubsolve.h).
#include "programs/tarvo/tarvo_ubsolve.h"

#include <cmath>
#include <iostream>

#include "programs/tarvo/tarvo_adapter.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

// Turns accumulated normal equations into a corrected UB matrix and offsets and writes them as a
// block on ".ubm". Write_UB_Offsets copies A and b into a dense system, clears them, solves for
// the corrections, adds these to the values in config and prints the result with the cells derived
// from it. The solve goes through Tarvo_Invert_Normal in a legacy build and through
// Solve_Linear_System otherwise. The latter works on its own copies and assigns x only after its
// last check, so a failure leaves x as it was.
bool Solve_Linear_System(std::vector<double> a, std::vector<double> b, int n, std::vector<double>& x) {
    if (n < 1 || a.size() < std::size_t(n) * std::size_t(n) || b.size() < std::size_t(n)) return false;
    double big = 0.0;
    for (int i = 0; i < n * n; ++i) big = std::max(big, std::fabs(a[std::size_t(i)]));
    if (!(big > 0.0) || !std::isfinite(big)) return false;
    auto at = [&](int r, int c) -> double& { return a[std::size_t(r) * std::size_t(n) + std::size_t(c)]; };
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(at(r, k)) > std::fabs(at(p, k))) p = r;
        // The limit follows the size of the matrix: with a largest element of 1e6, a pivot of 1e-7
        // is refused. The negated comparison also refuses a NaN pivot, which a plain "less than"
        // would let through.
        if (!(std::fabs(at(p, k)) > 1e-12 * big)) return false;
        if (p != k) {
            for (int c = 0; c < n; ++c) std::swap(at(p, c), at(k, c));
            std::swap(b[std::size_t(p)], b[std::size_t(k)]);
        }
        for (int r = k + 1; r < n; ++r) {
            const double f = at(r, k) / at(k, k);
            if (f == 0.0) continue;
            for (int c = k; c < n; ++c) at(r, c) -= f * at(k, c);
            b[std::size_t(r)] -= f * b[std::size_t(k)];
        }
    }
    std::vector<double> s(std::size_t(n), 0.0);
    // Back substitution, from the last unknown up. For rows (0 2 | 4) and (1 1 | 3) the pivoting
    // swaps the rows, so x2 = 4 / 2 = 2 and then x1 = (3 - 1 * 2) / 1 = 1.
    for (int k = n - 1; k >= 0; --k) {
        double v = b[std::size_t(k)];
        for (int c = k + 1; c < n; ++c) v -= at(k, c) * s[std::size_t(c)];
        s[std::size_t(k)] = v / at(k, k);
        if (!std::isfinite(s[std::size_t(k)])) return false;
    }
    x = std::move(s);
    return true;
}

bool Write_UB_Offsets(Normal_Matrix& A, Normal_Vector& b, Normal_Vector& x, int32_t normal_beam) {
    const int n = normal_beam == 1 ? 11 : 12;
    if (normal_beam == 1) {
        for (int r = 0; r < 9; ++r) {
            A[std::size_t(r)][10] = A[std::size_t(r)][11];
            A[std::size_t(r)][11] = 0.0f;
        }
        b[10] = b[11];
    }
    std::vector<double> a(static_cast<std::size_t>(n * n)), rhs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        rhs[std::size_t(i)] = b[std::size_t(i)];
        for (int j = 0; j < n; ++j) {
            // Only the upper triangle need be filled: element (5, 2) of the full system is read
            // from A[2][5].
            const int r = std::min(i, j), c = std::max(i, j);  // the upper triangle
            a[std::size_t(i) * std::size_t(n) + std::size_t(j)] = A[std::size_t(r)][std::size_t(c)];
        }
    }
    // Cleared as soon as the copy is made and before any return, so a failed solve leaves no old
    // sums behind either.
    for (auto& row : A) row.fill(0.0f);
    b.fill(0.0f);
    std::vector<double> s;
    if (Tarvo_Legacy_Build()) {
        // The library's inversion of the normal matrix, then its product
        // with the right-hand side; a singular matrix writes no block and
        // prints nothing.
        std::vector<float> af(a.begin(), a.end()), inv;
        if (!Tarvo_Invert_Normal(n, af, inv)) return false;
        s.assign(std::size_t(n), 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                s[std::size_t(i)] += double(inv[std::size_t(i) * std::size_t(n) + std::size_t(j)]) * rhs[std::size_t(j)];
    } else if (!Solve_Linear_System(std::move(a), std::move(rhs), n, s)) {
        std::cout << " => " << "The normal matrix of the UB refinement is singular: no UB matrix written" << '\n';
        return false;
    }
    for (int k = 0; k < n; ++k) x[std::size_t(k)] = static_cast<float>(s[std::size_t(k)]);

    const TARVO_CONFIG_TYPE& c = config;
    const double D = c.sample_det_dist;
    const float yoff = static_cast<float>(c.ver_offset - s[9] * D);
    // The horizontal offset is the last unknown in both layouts, hence n - 1: index 10 of 11 or 11
    // of 12. The sign is turned for the whole sum: an offset of 1 with a correction of 0.002 at
    // distance 500 gives -2.
    const float xoff = static_cast<float>(-(s[std::size_t(n - 1)] * D + c.hor_offset));
    const float zoff = normal_beam == 0 ? static_cast<float>(c.omega_offset + s[10] * 180.0 / 3.14159265358979323846)
                                        : 0.0f;
    Tarvo_Matrix3 ub{};
    // The nine corrections lie by rows, so ub[1][2] takes s[5]. The sum goes into a local matrix;
    // config keeps the UB it had.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k) ub[r][k] = static_cast<float>(c.ub[r][k] + s[3 * r + k]);
    std::array<float, 6> dcel{}, rcel{};
    Tarvo_UB_Cells(ub, dcel, rcel);

    // By now x is filled and A and b are zero, so a false return from here differs from a singular
    // system only in x.
    Tarvo_File* f = Output_File(".ubm");
    if (!f) return false;
    f->Write_Line(Fmt("(4F10.3,T65,A)", c.sample_det_dist, yoff, xoff, zoff,
                      "! Dist. sample-detector, Y-off, X-off, Z-off"));
    for (int r = 1; r <= 3; ++r) {
        const std::string i = std::to_string(r);
        f->Write_Line(Fmt("(3F15.7,T65,A)", ub[std::size_t(r - 1)][0], ub[std::size_t(r - 1)][1],
                          ub[std::size_t(r - 1)][2],
                          "!  BL_UB(" + i + ",1),BL_UB(" + i + ",2),BL_UB(" + i + ",3)"));
    }
    f->Write_Line(Fmt("(3F10.5,3F10.4,T65,A)", dcel[0], dcel[1], dcel[2], dcel[3], dcel[4], dcel[5],
                      "! Direct     cell parameters"));
    f->Write_Line(Fmt("(3F10.6,3F10.4,T65,A)", rcel[0], rcel[1], rcel[2], rcel[3], rcel[4], rcel[5],
                      "! Reciprocal cell parameters"));
    return true;
}

}  // namespace vtlo
