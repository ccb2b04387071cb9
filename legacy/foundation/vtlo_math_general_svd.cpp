// Singular-value decomposition (Golub-Reinsch), the rank from the singular
// values and the linear-dependence tests built on it.
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

namespace {

// Records the failure without leaving the caller, so each call is followed by a return. Rank reads
// the flag afterwards to tell a failed decomposition from a finished one.
void Fail(std::string_view text) {  // stored from its first character, blank included
    Legacy_Math_Error = true;
    Legacy_Math_Error_Message = text;
}

// Gives the size of p with the sign of q. A zero q counts as positive, negative zero included,
// which std::copysign would treat differently.
template <class T>
T Sign(T p, T q) {
    return q >= T(0) ? std::abs(p) : -std::abs(p);
}

// Dividing the smaller size by the larger keeps the squares from overflowing: 3 and 4 give r =
// 0.75 and 4 * 1.25 = 5. The test against the smallest normal number avoids 0 / 0 when both are
// zero.
template <class T>
T Hypotenuse(T a, T b) {
    const T p = std::abs(a), q = std::abs(b);
    if (p > q) {
        const T r = q / p;
        return p * std::sqrt(T(1) + r * r);
    }
    if (q < std::numeric_limits<T>::min()) return T(0);
    const T r = p / q;
    return q * std::sqrt(T(1) + r * r);
}

// Factors a into U * diag(w) * transposed V: a is overwritten by U, and v receives V itself. The
// order is fixed: reduce to bidiagonal form, build V, build U, then iterate on w and e. The values
// in w end up non-negative but unsorted. A shape failure leaves the arguments untouched, while a
// convergence failure leaves them half transformed, so callers must look at Legacy_Math_Error
// before using them.
template <class T>
void Svd(vtlo::Mat_View<T> a, vtlo::Vec_View<T> w, vtlo::Mat_View<T> v, std::string_view shape_message,
         std::string_view convergence_message) {
    Legacy_Clear_Math_Error();
    const int m = a.rows(), n = a.cols();
    if (v.rows() != n || v.cols() != n || w.size() != n) {
        Fail(shape_message);
        return;
    }
    if (n <= 0) return;
    const T eps = std::numeric_limits<T>::min();
    std::vector<T> e(static_cast<std::size_t>(n) + 1);  // e[i], i = 1..n
    T g = 0, scale = 0, anorm = 0;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;
        // e[i] couples columns i - 1 and i and comes from the row step of the previous turn, so it
        // must be stored before g and scale are cleared. e[1] is therefore 0.
        e[static_cast<std::size_t>(i)] = scale * g;
        g = scale = 0;
        if (i <= m) {
            // Scaling by the sum of sizes keeps the squares in s within range. It is undone on the
            // column further down and in w(i) = scale * g.
            for (int r = i; r <= m; ++r) scale += std::abs(a(r, i));
            if (std::abs(scale) > eps) {
                T s = 0;
                for (int r = i; r <= m; ++r) {
                    a(r, i) /= scale;
                    s += a(r, i) * a(r, i);
                }
                const T f = a(i, i);
                // g takes the sign opposite to f, so f - g adds two sizes and loses no digits. A
                // single column 3, 4 has scale 7, f = 3/7 and g = -5/7, hence w(1) = -5; the sign
                // is turned in the iteration.
                g = -Sign(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, i) = f - g;
                for (int j = l; j <= n; ++j) {
                    T sum = 0;
                    for (int r = i; r <= m; ++r) sum += a(r, i) * a(r, j);
                    const T t = sum / h;
                    for (int r = i; r <= m; ++r) a(r, j) += t * a(r, i);
                }
                for (int r = i; r <= m; ++r) a(r, i) *= scale;
            }
        }
        w(i) = scale * g;
        g = scale = 0;
        // The same reflection for the row right of the diagonal; the last column has nothing to
        // its right.
        if (i <= m && i < n) {
            for (int j = l; j <= n; ++j) scale += std::abs(a(i, j));
            if (std::abs(scale) > eps) {
                T s = 0;
                for (int j = l; j <= n; ++j) {
                    a(i, j) /= scale;
                    s += a(i, j) * a(i, j);
                }
                const T f = a(i, l);
                g = -Sign(std::sqrt(s), f);
                const T h = f * g - s;
                a(i, l) = f - g;
                // The free tail of e serves as scratch space here. The next turns overwrite it
                // with the real coupling values before anything reads them as such.
                for (int j = l; j <= n; ++j) e[static_cast<std::size_t>(j)] = a(i, j) / h;
                for (int r = l; r <= m; ++r) {
                    T t = 0;
                    for (int j = l; j <= n; ++j) t += a(r, j) * a(i, j);
                    for (int j = l; j <= n; ++j) a(r, j) += t * e[static_cast<std::size_t>(j)];
                }
                for (int j = l; j <= n; ++j) a(i, j) *= scale;
            }
        }
        // The largest sum of a diagonal entry and its coupling sets the scale by which later
        // entries count as zero.
        anorm = std::max(anorm, std::abs(w(i)) + std::abs(e[static_cast<std::size_t>(i)]));
    }
    // right-hand transformations
    for (int i = n; i >= 1; --i) {
        const int l = i + 1;
        if (i < n) {
            // g is e[l], left by the turn before, and tells whether row i was reflected at all.
            // Going from the last column to the first means that only the trailing block of v
            // needs updating.
            if (std::abs(g) > eps) {
                // Divided in two steps because the product a(i, l) * g could underflow.
                for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int c = l; c <= n; ++c) {
                    T t = 0;
                    for (int j = l; j <= n; ++j) t += a(i, j) * v(j, c);
                    for (int j = l; j <= n; ++j) v(j, c) += t * v(j, i);
                }
            }
            for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
        }
        v(i, i) = 1;
        g = e[static_cast<std::size_t>(i)];
    }
    // left-hand transformations
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        g = w(i);
        for (int j = l; j <= n; ++j) a(i, j) = 0;
        if (std::abs(g) > eps) {
            // For the column 3, 4 the stored reflection is 8, 4 and g becomes -0.2, giving -1.6,
            // -0.8; adding 1 on the diagonal makes -0.6, -0.8, a column of length 1.
            g = T(1) / g;
            for (int c = l; c <= n; ++c) {
                T sum = 0;
                for (int r = l; r <= m; ++r) sum += a(r, i) * a(r, c);
                const T t = (sum / a(i, i)) * g;
                for (int r = i; r <= m; ++r) a(r, c) += t * a(r, i);
            }
            for (int r = i; r <= m; ++r) a(r, i) *= g;
        } else {
            // A column without a reflection turns into a unit vector once the 1 is added.
            for (int r = i; r <= m; ++r) a(r, i) = 0;
        }
        a(i, i) += 1;
    }
    // True when x is too small to change anorm in the precision of T. A NaN fails the comparison
    // and so is not taken for zero.
    auto negligible = [&](T x) { return std::abs(x) + anorm == anorm; };
    // Turns columns j and i in their plane. Both old entries are read first, since each new one
    // needs both.
    auto rotate = [](vtlo::Mat_View<T> mat, int rows, int j, int i, T c, T s) {
        for (int r = 1; r <= rows; ++r) {
            const T p = mat(r, j), q = mat(r, i);
            mat(r, j) = p * c + q * s;
            mat(r, i) = q * c - p * s;
        }
    };
    // diagonalisation of the bidiagonal form
    for (int k = n; k >= 1; --k) {
        for (int pass = 1;; ++pass) {
            int l = k;
            bool cancel = false;
            // Looks upwards for the start of the block that ends at k. A negligible e[l] separates
            // it; a negligible w(l - 1) also does, once e[l] has been rotated away. The test for l
            // == 1 comes first because there is no w(0).
            for (; l >= 1; --l) {
                if (l == 1 || negligible(e[static_cast<std::size_t>(l)])) break;
                if (negligible(w(l - 1))) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                const int nm = l - 1;
                // With c = 0 and s = 1 the first turn takes e[l] out whole and sets it to 0. The
                // remainder is pushed along the rows up to k, or until it is negligible, and the
                // columns of U follow.
                T c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const T f = s * e[static_cast<std::size_t>(i)];
                    e[static_cast<std::size_t>(i)] = c * e[static_cast<std::size_t>(i)];
                    if (negligible(f)) break;
                    g = w(i);
                    T h = Hypotenuse(f, g);
                    w(i) = h;
                    h = T(1) / h;
                    c = g * h;
                    s = -f * h;
                    rotate(a, m, nm, i, c, s);
                }
            }
            T z = w(k);
            if (l == k) {
                if (std::isnan(z)) {  // a NaN never converges
                    Fail(convergence_message);
                    return;
                }
                // Turning the column of V along with w(k) leaves the product unchanged. The column
                // 3, 4 ends with w = 5, U = -0.6, -0.8 and v = -1, which multiplies back to 3, 4.
                if (z < T(0)) {
                    w(k) = -z;
                    for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
                }
                break;
            }
            // Tested before the sweep, so one singular value gets at most 499 sweeps.
            if (pass == 500) {
                Fail(convergence_message);
                return;
            }
            T x = w(l);
            const int nm = k - 1;
            T y = w(nm);
            g = e[static_cast<std::size_t>(nm)];
            T h = e[static_cast<std::size_t>(k)];
            // The shift comes from the lower end of the block and speeds up convergence. The
            // divisors h, y and x cannot be zero: had e[k] or w(k - 1) been negligible, the search
            // would have stopped at l == k, and w(l) was tested on the way up.
            T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
            g = Hypotenuse(f, T(1));
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            T c = 1, s = 1;
            // One implicit QR sweep. Each turn rotates columns of V to remove the entry beside the
            // bidiagonal, which creates one below the diagonal, then rotates columns of U to
            // remove that, moving the disturbance down to k.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = e[static_cast<std::size_t>(i)];
                y = w(i);
                h = s * g;
                g = c * g;
                z = Hypotenuse(f, h);
                e[static_cast<std::size_t>(j)] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                rotate(v, n, j, i, c, s);
                z = Hypotenuse(f, h);
                w(j) = z;
                // With a zero z the rotation may be arbitrary, so c and s keep their values
                // instead of being divided by zero.
                if (std::abs(z) > eps) {
                    z = T(1) / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                rotate(a, m, j, i, c, s);
            }
            // The block start is decoupled, and e[k] keeps what is left of the coupling; the next
            // pass tests whether that is negligible.
            e[static_cast<std::size_t>(l)] = 0;
            e[static_cast<std::size_t>(k)] = f;
            w(k) = x;
        }
    }
    // a NaN anywhere in the factors is no decomposition
    for (int j = 1; j <= n; ++j) {
        bool bad = std::isnan(w(j));
        for (int r = 1; r <= m && !bad; ++r) bad = std::isnan(a(r, j));
        for (int r = 1; r <= n && !bad; ++r) bad = std::isnan(v(r, j));
        if (bad) {
            Fail(convergence_message);
            return;
        }
    }
}

template <class T>
vtlo::Col_Matrix<T> Outer(vtlo::Vec_View<const T> x, vtlo::Vec_View<const T> y) {
    vtlo::Col_Matrix<T> r(x.size(), y.size());
    for (int j = 1; j <= r.cols(); ++j)
        for (int i = 1; i <= r.rows(); ++i) r(i, j) = x(i) * y(j);
    return r;
}

// Counts the singular values above tol, which is absolute and not relative to the largest one. A
// failed decomposition gives r = 0, the same as a zero matrix, so Legacy_Math_Error has to be read
// as well.
template <class T>
void Rank(vtlo::Mat_View<const T> a, T tol, int32_t& r, std::string_view shape, std::string_view conv) {
    // Svd overwrites its input, so it gets a copy and the caller's matrix stays as it was.
    vtlo::Col_Matrix<T> u(a);
    const int n = a.cols() > 0 && a.rows() > 0 ? a.cols() : 0;
    std::vector<T> w(static_cast<std::size_t>(n));
    vtlo::Col_Matrix<T> v(n, n);
    if (a.rows() <= 0 && a.cols() > 0) {
        // no rows: every singular value is 0
        Legacy_Clear_Math_Error();
        // Zeros exceed tol only when it is negative: three columns give 0 for 1.0e-6 and 3 for -1.
        r = T(0) > tol ? a.cols() : 0;
        return;
    }
    Svd<T>(u.view(), vtlo::Vec_View<T>(w), v.view(), shape, conv);
    r = 0;
    if (Legacy_Math_Error) return;
    for (T x : w)
        if (x > tol) ++r;
}

}  // namespace

double Legacy_Hypotenuse(const double& a, const double& b) { return Hypotenuse<double>(a, b); }
float Legacy_Hypotenuse_Sp(const float& a, const float& b) { return Hypotenuse<float>(a, b); }

vtlo::Col_Matrix<double> Legacy_Outer_Product(vtlo::Vec_View<const double> x, vtlo::Vec_View<const double> y) {
    return Outer<double>(x, y);
}
vtlo::Col_Matrix<float> Legacy_Outer_Product_Sp(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y) {
    return Outer<float>(x, y);
}

void SVDcmp_dp(vtlo::Mat_View<double> a, vtlo::Vec_View<double> w, vtlo::Mat_View<double> v) {
    Svd<double>(a, w, v, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ",
                " => SVDcmp_dp: convergence not reached ! ");
}
void SVDcmp_sp(vtlo::Mat_View<float> a, vtlo::Vec_View<float> w, vtlo::Mat_View<float> v) {
    Svd<float>(a, w, v, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ",
               " => SVDcmp_sp: convergence not reached ! ");
}

void Legacy_Rank(vtlo::Mat_View<const double> a, const double& tol, int32_t& r) {
    Rank<double>(a, tol, r, " => Physical dimensions of arguments in SVDcmp_dp are not compatible ",
                 " => SVDcmp_dp: convergence not reached ! ");
}
void Legacy_Rank_Sp(vtlo::Mat_View<const float> a, const float& tol, int32_t& r) {
    Rank<float>(a, tol, r, " => Physical dimensions of arguments in SVDcmp_sp are not compatible ",
                " => SVDcmp_sp: convergence not reached ! ");
}

// --- Linear dependence --------------------------------------------------------

namespace {

// The two messages of a member: dimension for counts that are negative or exceed the arguments,
// incompatible for a vector length that matches neither side of the matrix.
struct Dependence_Names {
    std::string_view dimension, incompatible;
};

// The shared frame of the three members: checks, orientation, the rank of the
// filled work matrix against the rank of an independent set. fill(W, row_case)
// writes the data; scale is 2 for the complex member (two real images each).
template <class Fill>
void Dependence(int32_t na, int32_t nr, int32_t nc, int vec_size, int rows, int cols, int scale,
                const Dependence_Names& names, bool& info, Fill fill) {
    Legacy_Clear_Math_Error();
    // Dependent is the answer until full rank proves otherwise. It also stands after a failure, so
    // info alone does not tell the two apart.
    info = true;
    if (na < 0 || nr < 0 || nc < 0 || nr > rows || nc > cols || na > vec_size) {
        Fail(names.dimension);
        return;
    }
    bool row_case;
    // The vector joins b as a further row here, or as a further column in the next branch. With nr
    // >= nc there would be more rows than dimensions, which are dependent without any calculation;
    // a square b ends here too.
    if (na == nc) {
        if (nr >= nc) return;
        row_case = true;
    } else if (na == nr) {
        if (nc >= nr) return;
        row_case = false;
    } else {
        Fail(names.incompatible);
        return;
    }
    // One size fits both orientations, and the zero padding does not change the rank. A 2 x 3
    // matrix with a vector of 3 gives order 4 and needs rank 3.
    const int order = scale * (std::max(nr, nc) + 1);
    vtlo::Col_Matrix<double> work(order, order, 0.0);
    fill(work, row_case);
    int32_t rank = 0;
    // The tolerance is absolute, so a single vector of length 1.0e-7 already counts as dependent.
    Legacy_Rank(work, 1.0e-6, rank);
    const int32_t full = scale * ((row_case ? nr : nc) + 1);
    // The whole set is judged, not just whether a lies in the span of b: dependent rows inside b
    // also keep info true. A failed rank is 0 and cannot equal full, which is at least 1.
    if (rank == full) info = false;
}

}  // namespace

// With b holding the rows 1, 0, 0 and 0, 1, 0, the vector 1, 1, 0 leaves the rank at 2 and info
// true, while 0, 0, 1 raises it to 3 and info becomes false.
void Linear_DependentR(vtlo::Vec_View<const float> a, const int32_t& na, vtlo::Mat_View<const float> b,
                       const int32_t& nr, const int32_t& nc, bool& info) {
    Dependence(na, nr, nc, a.size(), b.rows(), b.cols(), 1,
               {" Linear_DependentR: Error in dimension of input matrix or vector",
                " Linear_DependentR: input dimension of vector incompatible with matrix"},
               info, [&](vtlo::Col_Matrix<double>& w, bool row_case) {
                   for (int i = 1; i <= nr; ++i)
                       for (int j = 1; j <= nc; ++j) w(i, j) = static_cast<double>(b(i, j));
                   if (row_case)
                       for (int j = 1; j <= nc; ++j) w(nr + 1, j) = static_cast<double>(a(j));
                   else
                       for (int i = 1; i <= nr; ++i) w(i, nc + 1) = static_cast<double>(a(i));
               });
}

// Above 2^24 neighbouring integers can merge: 16777217 is compared as 16777216.
void Linear_DependentI(vtlo::Vec_View<const int32_t> a, const int32_t& na, vtlo::Mat_View<const int32_t> b,
                       const int32_t& nr, const int32_t& nc, bool& info) {
    // integers pass through single precision (24 significant bits)
    auto cv = [](int32_t x) { return static_cast<double>(static_cast<float>(x)); };
    Dependence(na, nr, nc, a.size(), b.rows(), b.cols(), 1,
               {" Linear_DependentI: Error in dimension of input matrix or vector",
                " Linear_DependentI: input dimension of vector incompatible with matrix"},
               info, [&](vtlo::Col_Matrix<double>& w, bool row_case) {
                   for (int i = 1; i <= nr; ++i)
                       for (int j = 1; j <= nc; ++j) w(i, j) = cv(b(i, j));
                   if (row_case)
                       for (int j = 1; j <= nc; ++j) w(nr + 1, j) = cv(a(j));
                   else
                       for (int i = 1; i <= nr; ++i) w(i, nc + 1) = cv(a(i));
               });
}

void Linear_DependentC(vtlo::Vec_View<const std::complex<float>> a, const int32_t& na,
                       vtlo::Mat_View<const std::complex<float>> b, const int32_t& nr, const int32_t& nc,
                       bool& info) {
    auto re = [](std::complex<float> z) { return static_cast<double>(z.real()); };
    auto im = [](std::complex<float> z) { return static_cast<double>(z.imag()); };
    Dependence(na, nr, nc, a.size(), b.rows(), b.cols(), 2,
               {" Linear_DependentC: Error in dimension of input matrix or vector",
                " Linear_DependentC: input dimension of vector incompatible with matrix"},
               info, [&](vtlo::Col_Matrix<double>& w, bool row_case) {
                   // Each complex row becomes two real ones, (re, im) and (-im, re), the second
                   // being the row times i. The real rank is then twice the complex one, which the
                   // scale of 2 accounts for. With b = (1, 0) and a = (i, 0) the four real rows
                   // have rank 2 instead of 4, so they are dependent.
                   if (row_case) {
                       for (int r = 1; r <= nr; ++r)
                           for (int j = 1; j <= nc; ++j) {
                               w(r, j) = re(b(r, j));
                               w(r, nc + j) = im(b(r, j));
                               w(nr + r, j) = -im(b(r, j));
                               w(nr + r, nc + j) = re(b(r, j));
                           }
                       // Both images of a go below the 2 * nr rows of b.
                       for (int j = 1; j <= nc; ++j) {
                           w(2 * nr + 1, j) = re(a(j));
                           w(2 * nr + 1, nc + j) = im(a(j));
                           w(2 * nr + 2, j) = -im(a(j));
                           w(2 * nr + 2, nc + j) = re(a(j));
                       }
                   } else {
                       // The column form is the transposed layout: re above im, and the column
                       // times i, -im above re, placed nc columns further right.
                       for (int i = 1; i <= nr; ++i)
                           for (int c = 1; c <= nc; ++c) {
                               w(i, c) = re(b(i, c));
                               w(nr + i, c) = im(b(i, c));
                               w(i, nc + c) = -im(b(i, c));
                               w(nr + i, nc + c) = re(b(i, c));
                           }
                       for (int i = 1; i <= nr; ++i) {
                           w(i, 2 * nc + 1) = re(a(i));
                           w(nr + i, 2 * nc + 1) = im(a(i));
                           w(i, 2 * nc + 2) = -im(a(i));
                           w(nr + i, 2 * nc + 2) = re(a(i));
                       }
                   }
               });
}

}  // namespace vtlo_legacy
