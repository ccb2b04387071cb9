// Benchmarks of the numerical routines of vtlo_maths.h, each against a
// reference measured in the same run:
//   SORT_R of 10^6 random reals       vs std::sort of an index array (same key comparisons)
//   Inverse_Matrix, 10^6 3x3 calls    vs an inline 3x3 adjugate inverse
//   DIAGONALIZE_SYMM, 10^6 3x3 calls  vs TRIDIAG2 + TQLI2 on a stack matrix
// and a check of the scale-aware 3x3 inverse on UB matrices of cells from 10
// to 2x10^5 A^3 and on singular ones.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"

using namespace vtlo;
using M3 = std::array<std::array<float, 3>, 3>;

namespace {

// Prints both times in milliseconds with their ratio and a verdict. A ratio above target changes
// only the printed text: main still returns 0.
void report(const char* what, double t, double ref, double target) {
    const double ratio = t / ref;
    std::printf("%-44s %9.3f ms  reference %9.3f ms  ratio %5.2f  (target <= %.1f) %s\n", what, t * 1e3, ref * 1e3,
                ratio, target, ratio <= target ? "ok" : "ABOVE TARGET");
}

// Gathers the sums of the timed loops. Printing it at the end of main makes those results
// observable, so the compiler cannot drop the loops that produced them.
float sink = 0;

// Inline adjugate inverse, the reference of Inverse_Matrix on 3x3.
inline M3 inline_inverse(const M3& a) {
    // Fills b with the transposed cofactors of a, then scales them by the reciprocal determinant.
    // The determinant is not tested, so a must be invertible.
    M3 b;
    b[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    b[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    b[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    b[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    b[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    b[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    b[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    b[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    b[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    // Expansion along the first row of a. The first column of b already holds the matching
    // cofactors, so the determinant costs three products more.
    const float d = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
    const float r = 1.0f / d;
    for (auto& row : b)
        for (auto& v : row) v *= r;
    return b;
}

// Makes a random orientation matrix of a cell with exactly the wanted volume: draw angles and edge
// proportions, scale the edges, take the reciprocal vectors, then rotate them. The determinant of
// the result is 1/volume up to float rounding.
M3 ub_matrix(std::mt19937& rng, double volume) {
    std::uniform_real_distribution<double> ang(70, 110), len(0.5, 2.0), u(-1, 1);
    const double pi = std::acos(-1.0);
    const double al = ang(rng) * pi / 180, be = ang(rng) * pi / 180, ga = ang(rng) * pi / 180;
    const double ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga), sg = std::sin(ga);
    // Volume of a cell with these angles and unit edges; three right angles give 1. Angles between
    // 70 and 110 degrees keep the radicand well above zero.
    const double shape = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    double l[3] = {len(rng), len(rng), len(rng)};
    // Volume grows with the cube of a common edge factor, hence the cube root. Edges 1, 1, 1 at
    // right angles and a volume of 1000 give f = 10.
    const double f = std::cbrt(volume / (l[0] * l[1] * l[2] * shape));
    for (double& x : l) x *= f;
    // direct cell vectors as columns; B = inverse transpose (rows: reciprocal vectors)
    const double a = l[0], b = l[1], c = l[2];
    // The first vector lies along x and the second in the xy plane, so the matrix is upper
    // triangular. Its diagonal product a * (b * sg) * volume / (a * b * sg) is the volume, which
    // is why the division below can use volume as the determinant.
    const double d[3][3] = {{a, b * cg, c * cb}, {0, b * sg, c * (ca - cb * cg) / sg}, {0, 0, volume / (a * b * sg)}};
    double co[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices carry the cofactor sign, so no factor (-1)^(i+j) is needed. For i =
            // 0, j = 1 they give d[1][2] * d[2][0] - d[1][0] * d[2][2], already with its sign.
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            co[i][j] = d[i1][j1] * d[i2][j2] - d[i1][j2] * d[i2][j1];
        }
    // inverse transpose of d = cofactors / det
    M3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(co[i][j] / volume);
    // a rotation about a random axis
    const double ax[3] = {u(rng), u(rng), u(rng) + 1.5};
    // The offset of 1.5 keeps the third component of the axis at 0.5 or more, so the norm cannot
    // be zero.
    const double nrm = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    const double x = ax[0] / nrm, y = ax[1] / nrm, z = ax[2] / nrm, t = u(rng) * pi;
    const double ct = std::cos(t), st = std::sin(t), vt = 1 - ct;
    // Axis-angle rotation matrix. Its determinant is 1, so turning the cell leaves the volume as
    // requested.
    const double rot[3][3] = {{ct + x * x * vt, x * y * vt - z * st, x * z * vt + y * st},
                              {y * x * vt + z * st, ct + y * y * vt, y * z * vt - x * st},
                              {z * x * vt - y * st, z * y * vt + x * st, ct + z * z * vt}};
    M3 ub;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += rot[i][k] * m[k][j];
            ub[i][j] = static_cast<float>(s);
        }
    return ub;
}

// Returns the largest absolute element of a * b - I. The products are summed in double so that the
// figure shows the error of the float inverse and not that of this check.
double identity_error(const M3& a, const M3& b) {
    double e = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(a[i][k]) * b[k][j];
            e = std::max(e, std::fabs(s - (i == j)));
        }
    return e;
}

}  // namespace

int main() {
    // The fixed seed repeats the same inputs on every run. All sections draw from this one engine
    // in turn, so an extra draw in one changes the data of those after it.
    std::mt19937 rng(2026);

    // --- SORT_R --------------------------------------------------------
    {
        const int n = 1000000;
        std::uniform_real_distribution<float> u(-1e4f, 1e4f);
        std::vector<float> a(n);
        for (float& v : a) v = u(rng);
        std::vector<int32_t> ix;
        const double t = vtlo_bench::Best_Of(5, [&] { ix = SORT_R(a, n); });
        std::vector<int32_t> ref(n);
        const double r = vtlo_bench::Best_Of(5, [&] {
            // The indices are refilled inside the timed part because std::sort works in place:
            // without this, runs two to five would sort an already ordered array. They start at 1,
            // as those of SORT_R do, hence the p - 1 in the comparison.
            std::iota(ref.begin(), ref.end(), 1);
            std::sort(ref.begin(), ref.end(), [&](int32_t p, int32_t q) { return a[p - 1] < a[q - 1]; });
        });
        bool ok = true;
        // Comparing neighbours is enough to prove the whole order; equal values are accepted.
        for (int k = 1; k < n; ++k) ok = ok && a[ix[k] - 1] >= a[ix[k - 1] - 1];
        std::printf("SORT_R 10^6 random: ordered %s, ierr %d\n", ok ? "yes" : "NO", Lib_Error.ierr);
        report("SORT_R, 10^6 random floats", t, r, 1.5);
    }

    // --- scale-aware 3x3 inverse ------------------------------------------
    {
        std::printf("Inverse_Matrix3_Scaled on UB matrices (det = 1/V):\n");
        for (double v : {10.0, 100.0, 1e3, 1e4, 1e5, 2e5}) {
            int errors = 0, closed_flags = 0;
            double worst = 0;
            for (int k = 0; k < 200; ++k) {
                const M3 ub = ub_matrix(rng, v);
                M3 inv{};
                // Lib_Error is global, so it is cleared before each of the two inversions;
                // otherwise a flag from one would be counted for the other.
                Clear_Error();
                Inverse_Matrix3_Scaled(ub, inv);
                errors += Lib_Error.ierr != 0;
                worst = std::max(worst, identity_error(ub, inv));
                Clear_Error();
                // The result is dropped because only the error flag is of interest here.
                Inverse_Matrix(ub);
                closed_flags += Lib_Error.ierr != 0;
            }
            std::printf("  V = %8.0f A^3: errors %3d / 200, max |A A^-1 - I| %.2e   (closed form flags %3d / 200)\n", v,
                        errors, worst, closed_flags);
        }
        const M3 zero{};
        const M3 rank2 = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 5}}};
        // The middle row is the mean of the other two, but these decimals have no exact float
        // form, so a computed determinant may come out tiny instead of zero.
        const M3 rank2s = {{{1e-3f, 2e-3f, 3e-3f}, {4e-3f, 5e-3f, 6e-3f}, {7e-3f, 8e-3f, 9e-3f}}};
        for (const M3* m : {&zero, &rank2, &rank2s}) {
            M3 inv{};
            Clear_Error();
            Inverse_Matrix3_Scaled(*m, inv);
            std::printf("  singular input: ierr %d \"%s\"\n", Lib_Error.ierr, Lib_Error.msg.c_str());
        }
    }

    // --- Inverse_Matrix on 3x3 -------------------------------------------
    {
        // The pool size must stay a power of two: k & (pool - 1) then equals k % pool without a
        // division.
        const int pool = 1024, calls = 1000000;
        std::vector<M3> ms(pool);
        std::uniform_real_distribution<float> u(-2, 2);
        for (M3& m : ms) {
            for (auto& row : m)
                for (float& v : row) v = u(rng);
            // Moves the diagonal from -2..2 to 3..7, which makes nearly singular draws unlikely.
            for (int i = 0; i < 3; ++i) m[i][i] += 5;
        }
        // Every element of every inverse is summed, so that no part of the
        // work can be left out by the compiler in any of the three loops.
        Clear_Error();
        const double t = vtlo_bench::Best_Of(3, [&] {
            float s = 0;
            for (int k = 0; k < calls; ++k) {
                const Matrix<float> b = Inverse_Matrix(ms[k & (pool - 1)]);
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) s += b(i, j);
            }
            sink += s;
        });
        const double t2 = vtlo_bench::Best_Of(3, [&] {
            float s = 0;
            // One b serves all calls, so this loop times the overload without the cost of a
            // returned Matrix.
            M3 b;
            for (int k = 0; k < calls; ++k) {
                Inverse_Matrix(ms[k & (pool - 1)], b);
                for (const auto& row : b)
                    for (float v : row) s += v;
            }
            sink += s;
        });
        const double r = vtlo_bench::Best_Of(3, [&] {
            float s = 0;
            for (int k = 0; k < calls; ++k) {
                const M3 b = inline_inverse(ms[k & (pool - 1)]);
                for (const auto& row : b)
                    for (float v : row) s += v;
            }
            sink += s;
        });
        report("Inverse_Matrix 3x3, 10^6 calls (result)", t, r, 2.0);
        report("Inverse_Matrix 3x3, 10^6 calls (into b)", t2, r, 2.0);
    }

    // --- DIAGONALIZE_SYMM on 3x3 -----------------------------------------
    {
        const int pool = 1024, calls = 1000000;
        std::vector<M3> ms(pool);
        std::uniform_real_distribution<float> u(-1, 1);
        for (M3& m : ms) {
            // Draws the lower triangle and mirrors it, so each matrix is exactly symmetric.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j) m[i][j] = m[j][i] = u(rng) * 100;
        }
        Clear_Error();
        const double t = vtlo_bench::Best_Of(3, [&] {
            float s = 0;
            std::array<float, 3> ev;
            M3 vec;
            for (int k = 0; k < calls; ++k) {
                DIAGONALIZE_SYMM(ms[k & (pool - 1)], 3, ev, vec);
                s += ev[0] + vec[0][0];
            }
            sink += s;
        });
        const double r = vtlo_bench::Best_Of(3, [&] {
            float s = 0;
            std::array<float, 3> d, e;
            for (int k = 0; k < calls; ++k) {
                // The two routines work in place on w, so each call gets its own copy and the pool
                // stays intact for later passes. The order matters: d and e from the first call
                // are input to the second.
                M3 w = ms[k & (pool - 1)];
                DIAGONALIZE_PR_TRIDIAG2(w, 3, d, e);
                DIAGONALIZE_PR_TQLI2(d, e, 3, w);
                s += d[0] + w[0][0];
            }
            sink += s;
        });
        report("DIAGONALIZE_SYMM 3x3 with vectors, 10^6", t, r, 1.5);
    }
    std::printf("(checksum %g)\n", static_cast<double>(sink));
    return 0;
}
