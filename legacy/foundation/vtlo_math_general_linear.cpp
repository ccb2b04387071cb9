// LU factorisation, determinants and inverses of the older maths module.
#include <array>
#include <cmath>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"

namespace vtlo_legacy {

namespace {

template <class T>
constexpr T Pivot_Threshold();
template <>
constexpr float Pivot_Threshold<float>() {
    // An absolute bound, applied in LU both to the largest entry of a row and to each pivot.
    return 1.0e-7f;
}
template <>
constexpr double Pivot_Threshold<double>() {
    return 1.0e-35;
}

// Work storage of one call: small orders live on the stack.
template <class T, std::size_t N>
class Work {
public:
    explicit Work(std::size_t n) {
        if (n > N) big_.resize(n);
    }
    T* data() { return big_.empty() ? small_.data() : big_.data(); }
    T& operator[](std::size_t i) { return data()[i]; }

private:
    std::array<T, N> small_{};
    std::vector<T> big_;
};

// The factorisation on a (n = rows, all columns scaled and exchanged); indx
// may be null. The caller has checked the shapes.
template <class T>
void LU(vtlo::Mat_View<T> a, T& d, bool& singular, int32_t* indx) {
    // Elimination stops at column n. Further columns take part only in the search for row maxima
    // and in the exchanges.
    const int n = a.rows(), nc = a.cols();
    const T tiny = Pivot_Threshold<T>();
    singular = false;
    if (indx)
        for (int i = 1; i <= n; ++i) indx[i - 1] = i;
    d = T(1);
    Work<T, 16> s(static_cast<std::size_t>(n > 0 ? n : 0));
    for (int i = 1; i <= n; ++i) {
        T big = T(0);
        for (int j = 1; j <= nc; ++j) {
            const T v = std::abs(a(i, j));
            if (v > big) big = v;
        }
        // Each row is checked before a is changed, so this return leaves the matrix as it came,
        // with d = 1 and indx, if given, naming no exchanges.
        if (big <= tiny) {
            singular = true;
            return;
        }
        s[i - 1] = big;
    }
    for (int i = 0; i < n; ++i) s[i] = T(1) / s[i];
    for (int j = 1; j <= n; ++j) {
        // A NaN never wins: it is never larger than the best so far.
        int p = j;
        T best = T(-1);
        for (int i = j; i <= n; ++i) {
            // Pivots are compared relative to the size of their row. Of the rows (2, 1000) and (1,
            // 1), the first scores 0.002 and the second 1, so the second is chosen although 2 is
            // larger than 1.
            const T v = s[i - 1] * std::abs(a(i, j));
            if (v > best) {
                best = v;
                p = i;
            }
        }
        if (p != j) {
            for (int k = 1; k <= nc; ++k) std::swap(a(p, k), a(j, k));
            d = -d;
            // Only the scale of the row moved down to p is still needed; row j is finished after
            // this step.
            s[p - 1] = s[j - 1];
        }
        // This records the exchange made at step j, not a final permutation, so the entries have
        // to be applied in order from the first.
        if (indx) indx[j - 1] = p;
        // A negligible pivot is replaced so that the division below stays defined. The
        // factorisation runs to its end, but singular tells that the factors are not those of a
        // itself.
        if (std::abs(a(j, j)) <= tiny) {
            a(j, j) = tiny;
            singular = true;
        }
        const T piv = a(j, j);
        for (int i = j + 1; i <= n; ++i) a(i, j) /= piv;
        for (int k = j + 1; k <= n; ++k) {
            const T ajk = a(j, k);
            for (int i = j + 1; i <= n; ++i) a(i, k) -= a(i, j) * ajk;
        }
    }
}

// Determinant from the factors: parity, signs of the pivots, and one
// exponential of the summed logarithms.
template <class T>
T Det_From_Factors(vtlo::Mat_View<const T> lu, int n, T parity) {
    // Summing logarithms avoids overflow or underflow of partial products. Pivots 2 and -3 with
    // parity -1 give sign +1 and exp(log 2 + log 3), so 6 up to rounding. With n = 0 the result is
    // the parity.
    T sign = parity, logs = T(0);
    for (int i = 1; i <= n; ++i) {
        const T u = lu(i, i);
        if (u < T(0)) sign = -sign;
        logs += std::log(std::abs(u));
    }
    return sign * std::exp(logs);
}

template <class T>
void Decomp(vtlo::Mat_View<T> a, T& d, bool& singular, vtlo::Vec_View<int32_t>* indx) {
    const int n = a.rows() > 0 ? a.rows() : 0;
    if (a.cols() < n || (indx && indx->size() < n)) {
        // A wrong shape is reported as singular too, with a and indx untouched.
        d = T(1);
        singular = true;
        return;
    }
    Work<int32_t, 16> rec(static_cast<std::size_t>(n));
    LU<T>(vtlo::Mat_View<T>(a.data(), n, a.cols(), a.row_stride(), a.col_stride()), d, singular,
          indx ? rec.data() : nullptr);
    if (indx)
        for (int i = 1; i <= n; ++i) (*indx)(i) = rec[static_cast<std::size_t>(i - 1)];
}

template <class T>
void Determinant(vtlo::Mat_View<const T> a, int32_t n, T& det) {
    if (n <= 0) {
        det = T(1);
        return;
    }
    if (a.rows() < n || a.cols() < n) {
        det = T(0);
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Work<T, 64> w(nn);
    vtlo::Mat_View<T> c = vtlo::Col_View(w.data(), n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) c(i, j) = a(i, j);
    T parity;
    bool singular;
    LU<T>(c, parity, singular, nullptr);
    // The singular case is settled by the flag, since the product of the factors would include the
    // substituted pivot.
    det = singular ? T(0) : Det_From_Factors<T>(c, n, parity);
}

template <class T>
void Invert(vtlo::Mat_View<const T> a, vtlo::Mat_View<T> b, bool& singular, vtlo::Vec_View<int32_t>* perm) {
    // a is copied into w before b is written, so both may share storage. An order of 0 counts as
    // invertible and writes nothing.
    const int n = a.rows() > 0 ? a.rows() : 0;
    if (a.cols() < n || b.rows() < n || b.cols() < n || (perm && perm->size() < n)) {
        singular = true;
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    Work<T, 64> ws(nn);
    Work<int32_t, 16> rec(static_cast<std::size_t>(n));
    vtlo::Mat_View<T> w = vtlo::Col_View(ws.data(), n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) w(i, j) = a(i, j);
    T parity;
    LU<T>(w, parity, singular, rec.data());
    if (perm)
        for (int i = 1; i <= n; ++i) (*perm)(i) = rec[static_cast<std::size_t>(i - 1)];
    auto copy_w = [&] {
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) b(i, j) = w(i, j);
    };
    if (singular) {
        // Without an inverse, b receives the LU factors instead.
        copy_w();
        return;
    }
    const T det = Det_From_Factors<T>(w, n, parity);
    // This bound is absolute and can reject a matrix whose pivots all passed: in double, a 2 by 2
    // diagonal of 1e-19 has determinant 1e-38 and is reported as singular.
    if (std::abs(det) <= T(1.0e-36)) {
        singular = true;
        copy_w();
        return;
    }
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) b(i, j) = T(0);
    for (int col = 1; col <= n; ++col) {
        vtlo::Vec_View<T> x = b.col(col);
        x(col) = T(1);
        int f = 0;
        for (int i = 1; i <= n; ++i) {
            // The recorded exchanges are applied to the right-hand side during forward
            // substitution: the entry at l is taken up for row i and the one at i moves to l. f
            // marks the first nonzero entry, before which there is nothing to subtract.
            const int l = rec[static_cast<std::size_t>(i - 1)];
            T t = x(l);
            x(l) = x(i);
            if (f != 0) {
                for (int k = f; k <= i - 1; ++k) t -= w(i, k) * x(k);
            } else if (t != T(0)) {
                f = i;
            }
            x(i) = t;
        }
        // Back substitution with the upper factor; its diagonal has no zeros, because singular
        // factors returned earlier.
        for (int i = n; i >= 1; --i) {
            T t = x(i);
            for (int k = i + 1; k <= n; ++k) t -= w(i, k) * x(k);
            x(i) = t / w(i, i);
        }
    }
}

}  // namespace

void Legacy_LU_Decomp(vtlo::Mat_View<float> a, float& d, bool& singular) { Decomp<float>(a, d, singular, nullptr); }
void Legacy_LU_Decomp(vtlo::Mat_View<float> a, float& d, bool& singular, vtlo::Vec_View<int32_t> indx) {
    Decomp<float>(a, d, singular, &indx);
}
void Legacy_LU_Decomp_D(vtlo::Mat_View<double> a, double& d, bool& singular) {
    Decomp<double>(a, d, singular, nullptr);
}
void Legacy_LU_Decomp_D(vtlo::Mat_View<double> a, double& d, bool& singular, vtlo::Vec_View<int32_t> indx) {
    Decomp<double>(a, d, singular, &indx);
}

void Legacy_Determinant_R(vtlo::Mat_View<const float> a, const int32_t& n, float& det) {
    Determinant<float>(a, n, det);
}
void Legacy_Determinant_D(vtlo::Mat_View<const double> a, const int32_t& n, double& det) {
    Determinant<double>(a, n, det);
}

// The result is the determinant of the real matrix of order 2n, which equals the squared magnitude
// of the complex determinant. For n = 1 and a = 3 + 4i, the rows (3, -4) and (4, 3) give 25.
void Legacy_Determinant_C(vtlo::Mat_View<const std::complex<float>> a, const int32_t& n, float& det) {
    if (n <= 0) {
        det = 1.0f;
        return;
    }
    if (a.rows() < n || a.cols() < n || n > 23170) {  // (2n)^2 stays within int
        det = 0.0f;
        return;
    }
    const int m = 2 * n;
    vtlo::Col_Matrix<float> z(m, m);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            const float re = a(i, j).real(), im = a(i, j).imag();
            z(i, j) = re;
            z(n + i, j) = im;
            z(i, n + j) = -im;
            z(n + i, n + j) = re;
        }
    float parity;
    bool singular;
    Legacy_LU_Decomp(z.view(), parity, singular);
    det = singular ? 0.0f : Det_From_Factors<float>(z.view(), m, parity);
}

void Legacy_Invert_Matrix(vtlo::Mat_View<const float> a, vtlo::Mat_View<float> b, bool& singular) {
    Invert<float>(a, b, singular, nullptr);
}
void Legacy_Invert_Matrix(vtlo::Mat_View<const float> a, vtlo::Mat_View<float> b, bool& singular,
                          vtlo::Vec_View<int32_t> perm) {
    Invert<float>(a, b, singular, &perm);
}
void Legacy_Invert_Matrix_D(vtlo::Mat_View<const double> a, vtlo::Mat_View<double> b, bool& singular) {
    Invert<double>(a, b, singular, nullptr);
}
void Legacy_Invert_Matrix_D(vtlo::Mat_View<const double> a, vtlo::Mat_View<double> b, bool& singular,
                            vtlo::Vec_View<int32_t> perm) {
    Invert<double>(a, b, singular, &perm);
}

}  // namespace vtlo_legacy
