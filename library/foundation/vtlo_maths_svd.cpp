// Singular value decomposition (Golub-Reinsch) and the rank judged from it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"

namespace vtlo {

namespace {

constexpr float Tiny = 1.17549435e-38f;  // smallest positive normal float

float Sign(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }
float Hyp(float a, float b) { return std::hypot(a, b); }
// True when adding |x| to anorm rounds back to anorm in single precision; the cast drops any extra
// precision that would spoil the test. With anorm = 1, x = 2^-25 is negligible and x = 2^-22 is
// not.
bool Negligible(float x, float anorm) { return static_cast<float>(std::fabs(x) + anorm) == anorm; }

// blk(r0.., c0..) += outer(u, v)
void Add_Outer(Mat_View<float> a, int r0, int c0, Vec_View<const float> u, Vec_View<const float> v) {
    const Matrix<float> o = Outer_Product_R(u, v);
    for (int i = 1; i <= o.rows(); ++i)
        for (int j = 1; j <= o.cols(); ++j) a(r0 + i - 1, c0 + j - 1) = a(r0 + i - 1, c0 + j - 1) + o(i, j);
}

void Fail_Convergence() { Set_Error_Msg(1, "MATHS@SVDCMP: convergence not reached in SVD! "); }

}  // namespace

// On success a = U * diag(w) * V^T, with U written over a and V itself, not its transpose, in v.
// The values in w are non-negative but not sorted. w and v are cleared before the shape test, so a
// shape error leaves them zero and a unchanged.
void SVDCMP(Mat_View<float> a, Vec_View<float> w, Mat_View<float> v) {
    const int m = std::max(a.rows(), 0), n = std::max(a.cols(), 0);
    for (int i = 1; i <= w.size(); ++i) w(i) = 0.0f;
    for (int i = 1; i <= v.rows(); ++i)
        for (int j = 1; j <= v.cols(); ++j) v(i, j) = 0.0f;
    if (v.rows() != n || v.cols() != n || w.size() != n) {
        Set_Error_Msg(1, "MATHS@SVDCMP: Physical dimensions of arguments are not compatible ");
        return;
    }
    if (n == 0) return;
    std::vector<float> es(static_cast<std::size_t>(n), 0.0f), ps(static_cast<std::size_t>(n), 0.0f),
        qs(static_cast<std::size_t>(std::max(m, 1)), 0.0f);
    Vec_View<float> e(es), p(ps), q(qs);
    // Stage 1: Householder reduction to bidiagonal form.
    float g = 0.0f, scale = 0.0f, anorm = 0.0f;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;
        // e(i) is the superdiagonal element left by the row reflection of the previous pass, its
        // scale put back. On the first pass both factors are 0, so e(1) = 0.
        e(i) = scale * g;
        g = 0.0f;
        scale = 0.0f;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
            if (std::fabs(scale) > Tiny) {
                float s = 0.0f;
                for (int k = i; k <= m; ++k) {
                    a(k, i) = a(k, i) / scale;
                    s += a(k, i) * a(k, i);
                }
                const float f = a(i, i);
                // g takes the sign opposite to f so that f - g adds magnitudes and cannot cancel.
                // For the column (3, 4): scale = 7, f = 3/7, s = 25/49, g = -5/7, h = -40/49, and
                // w(i) becomes 7 * -5/7 = -5.
                g = -Sign(std::sqrt(s), f);
                const float h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    float sum = 0.0f;
                    for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
                    p(j) = sum / h;
                }
                if (l <= n) Add_Outer(a, i, l, a.col(i).slice(i, m), p.slice(l, n));
                // The reflection vector stays in a, below and on the diagonal, because stage 3
                // builds U from it; the new diagonal element itself lives in w(i).
                for (int k = i; k <= m; ++k) a(k, i) = scale * a(k, i);
            }
        }
        w(i) = scale * g;
        g = 0.0f;
        scale = 0.0f;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a(i, k));
            if (std::fabs(scale) > Tiny) {
                float s = 0.0f;
                for (int k = l; k <= n; ++k) {
                    a(i, k) = a(i, k) / scale;
                    s += a(i, k) * a(i, k);
                }
                const float f = a(i, l);
                g = -Sign(std::sqrt(s), f);
                const float h = f * g - s;
                a(i, l) = f - g;
                // The part of e from l on is free as scratch here: each of these elements is set
                // again at the start of its own pass.
                for (int k = l; k <= n; ++k) e(k) = a(i, k) / h;
                for (int k = l; k <= m; ++k) {
                    float sum = 0.0f;
                    for (int j = l; j <= n; ++j) sum += a(k, j) * a(i, j);
                    q(k) = sum;
                }
                if (l <= m) Add_Outer(a, l, l, q.slice(l, m), e.slice(l, n));
                for (int k = l; k <= n; ++k) a(i, k) = scale * a(i, k);
            }
        }
        // The largest |w(i)| + |e(i)| is the yardstick for Negligible in stage 4, so that test
        // follows the magnitude of the matrix.
        anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(e(i)));
    }
    // Stage 2: right-hand transformations into V.
    for (int i = n; i >= 1; --i) {
        const int l = i + 1;
        if (i < n) {
            if (std::fabs(g) > Tiny) {
                // g is e(l) here, handed down by the previous pass, and a(i, l) * g equals the h
                // of stage 1 with the scale included. Dividing in two steps avoids forming that
                // product, which could underflow.
                for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    float sum = 0.0f;
                    for (int k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
                    p(j) = sum;
                }
                Add_Outer(v, l, l, v.col(i).slice(l, n), p.slice(l, n));
            }
            for (int j = l; j <= n; ++j) {
                v(i, j) = 0.0f;
                v(j, i) = 0.0f;
            }
        }
        v(i, i) = 1.0f;
        g = e(i);
    }
    // Stage 3: left-hand transformations into A.
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        g = w(i);
        for (int j = l; j <= n; ++j) a(i, j) = 0.0f;
        if (std::fabs(g) > Tiny) {
            g = 1.0f / g;
            for (int j = l; j <= n; ++j) {
                float sum = 0.0f;
                for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
                p(j) = (sum / a(i, i)) * g;
            }
            if (l <= n) Add_Outer(a, i, l, a.col(i).slice(i, m), p.slice(l, n));
            // Together with the 1 added to the diagonal below, this gives column i of U. For the
            // column (3, 4) the stored vector is (8, 4) and w = -5, hence (-1.6 + 1, -0.8) =
            // (-0.6, -0.8), which times -5 is (3, 4) again.
            for (int k = i; k <= m; ++k) a(k, i) = a(k, i) * g;
        } else {
            for (int k = i; k <= m; ++k) a(k, i) = 0.0f;
        }
        a(i, i) = a(i, i) + 1.0f;
    }
    // Stage 4: diagonalisation of the bidiagonal form.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 500; ++its) {
            bool cancel = false;
            int l = k, nm = k - 1;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                // The test for l == 1 has to come first: it ends the search before w(nm) would be
                // read at index 0.
                if (l == 1 || Negligible(e(l), anorm)) break;
                if (Negligible(w(nm), anorm)) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // w(nm) is negligible but e(l) is not, so rotations of column nm of a with columns
                // l to k push e(l) out of the matrix until the remainder f is negligible.
                float c = 0.0f, s = 1.0f;
                for (int i = l; i <= k; ++i) {
                    const float f = s * e(i);
                    e(i) = c * e(i);
                    if (Negligible(f, anorm)) break;
                    g = w(i);
                    float h = Hyp(f, g);
                    w(i) = h;
                    h = 1.0f / h;
                    c = g * h;
                    s = -(f * h);
                    for (int r = 1; r <= m; ++r) {
                        const float y = a(r, nm), z = a(r, i);
                        a(r, nm) = y * c + z * s;
                        a(r, i) = z * c - y * s;
                    }
                }
            }
            float z = w(k);
            if (l == k) {
                if (z < 0.0f) {
                    // Negating w(k) together with column k of V leaves the product unchanged.
                    w(k) = -z;
                    for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
                }
                break;
            }
            // The last pass only tests for convergence, so at most 499 sweeps are made for each k.
            if (its == 500) return Fail_Convergence();
            float x = w(l);
            nm = k - 1;
            float y = w(nm);
            g = e(nm);
            float h = e(k);
            float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
            g = Hyp(f, 1.0f);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            // A zero divisor in the shift formulas shows up here as an infinity or NaN and ends
            // the routine before it spreads into a and v.
            if (!std::isfinite(f)) return Fail_Convergence();
            float c = 1.0f, s = 1.0f;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e(i);
                y = w(i);
                h = s * g;
                g = c * g;
                z = Hyp(f, h);
                const float c1 = f / z, s1 = h / z;
                if (!std::isfinite(c1) || !std::isfinite(s1)) return Fail_Convergence();
                e(j) = z;
                c = c1;
                s = s1;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                for (int r = 1; r <= n; ++r) {
                    const float t = v(r, j);
                    v(r, j) = t * c + v(r, i) * s;
                    v(r, i) = v(r, i) * c - t * s;
                }
                z = Hyp(f, h);
                w(j) = z;
                // When z vanishes any rotation will do, so c and s keep the values of the
                // right-hand rotation.
                if (std::fabs(z) > Tiny) {
                    z = 1.0f / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                if (!std::isfinite(f) || !std::isfinite(x)) return Fail_Convergence();
                for (int r = 1; r <= m; ++r) {
                    const float t = a(r, j);
                    a(r, j) = t * c + a(r, i) * s;
                    a(r, i) = a(r, i) * c - t * s;
                }
            }
            // The first rotation of the sweep put its length in e(l), which is no element of the
            // matrix, so it is cleared. f and x carry the new last elements into the next pass.
            e(l) = 0.0f;
            e(k) = f;
            w(k) = x;
        }
    }
}

// tol is an absolute bound and the comparison is strict: singular values 5 and 0.001 with tol =
// 0.01 give rank 1. A result of 0 can also mean an error, so Lib_Error tells the two apart.
int32_t SVD_RANK(Mat_View<const float> a, float tol) {
    const int m = std::max(a.rows(), 0), n = std::max(a.cols(), 0);
    // SVDCMP overwrites its matrix, so it works on a copy.
    Matrix<float> u(m, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) u(i, j) = a(i, j);
    std::vector<float> w(static_cast<std::size_t>(n), 0.0f);
    Matrix<float> vw(n, n, 0.0f);
    Mat_View<float> uv(u.data(), m, n, n, 1), vv(vw.data(), n, n, n, 1);
    SVDCMP(uv, Vec_View<float>(w), vv);
    if (Lib_Error.ierr != 0) return 0;
    int32_t r = 0;
    for (float x : w)
        if (x > tol) ++r;
    return r;
}

}  // namespace vtlo
