// The polynomial fit by normal equations and the integer echelon and
// diagonal forms.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "runtime/vtlo_threads.h"

namespace vtlo_legacy {

void Polynomial_Fit(vtlo::Vec_View<float> coefficients, vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                    const int32_t& n_points, const int32_t& degree) {
    if (degree < 0 || coefficients.size() < degree + 1) return;
    const int deg = degree;
    for (int k = 0; k <= deg; ++k) coefficients(k + 1) = 0.0f;
    // the data are the first n points the arrays hold
    const int n = std::min<int>(n_points, std::min(x.size(), y.size()));
    // With fewer points than coefficients there is no unique fit, so the zeros set above are the
    // result.
    if (n <= deg) return;
    const std::size_t dim = static_cast<std::size_t>(deg) + 1;
    std::vector<float> s(2 * dim, 0.0f);  // s[k], k = 1..2 deg
    // The normal equations need sums of powers up to twice the degree. For x = (0, 1, 2), y = (1,
    // 3, 5) and degree 1, the sums are 3 and 5, the matrix has rows (3, 3) and (3, 5), and c is
    // (9, 13); elimination gives the coefficients 1 and 2.
    for (int k = 1; k <= 2 * deg; ++k) {
        float sum = 0.0f;
        for (int i = 1; i <= n; ++i) {
            float p = 1.0f;  // x(i)**k by repeated products
            for (int e = 0; e < k; ++e) p *= x(i);
            sum += p;
        }
        s[static_cast<std::size_t>(k)] = sum;
    }
    std::vector<float> mat(dim * dim), c(dim, 0.0f);
    auto M = [&](int r, int col) -> float& { return mat[static_cast<std::size_t>(col) * dim + static_cast<std::size_t>(r)]; };
    for (int col = 0; col <= deg; ++col)
        for (int r = 0; r <= deg; ++r) M(r, col) = r + col >= 1 ? s[static_cast<std::size_t>(r + col)] : static_cast<float>(n);
    for (int i = 1; i <= n; ++i) c[0] += y(i);
    for (int k = 1; k <= deg; ++k) {
        float sum = 0.0f;
        for (int i = 1; i <= n; ++i) {
            float p = 1.0f;
            for (int e = 0; e < k; ++e) p *= x(i);
            sum += p * y(i);
        }
        c[static_cast<std::size_t>(k)] = sum;
    }
    // Elimination without row exchanges: it relies on nonzero pivots, which in exact arithmetic
    // needs at least deg + 1 distinct x values.
    for (int p = 0; p < deg; ++p) {
        // each row is one thread's: the same result for any team size (a
        // team only for a degree in the thousands, runtime/vtlo_threads.h)
#pragma omp parallel for schedule(static) num_threads(vtlo::Team_Size(deg - p, double(deg - p) * (deg - p)))
        for (int r = p + 1; r <= deg; ++r) {
            // M(r, p) is left standing rather than zeroed, because the update of c below still
            // needs it. Row p is only read in this loop, so the rows can be handled independently.
            const float f = M(r, p) / M(p, p);
            for (int j = p + 1; j <= deg; ++j) M(r, j) = M(r, j) - f * M(p, j);
        }
        for (int r = p + 1; r <= deg; ++r)
            c[static_cast<std::size_t>(r)] = c[static_cast<std::size_t>(r)] - M(r, p) / M(p, p) * c[static_cast<std::size_t>(p)];
    }
    coefficients(deg + 1) = c[static_cast<std::size_t>(deg)] / M(deg, deg);
    for (int r = deg - 1; r >= 0; --r) {
        float sum = 0.0f;
        for (int j = r + 1; j <= deg; ++j) sum += M(r, j) * coefficients(j + 1);
        coefficients(r + 1) = (c[static_cast<std::size_t>(r)] - sum) / M(r, r);
    }
}

// --- Integer forms ------------------------------------------------------------------

namespace {

// The integer routines set the error state but do not clear it, so after a success it is as the
// caller left it.
void Fail(std::string_view text) {
    Legacy_Math_Error = true;
    Legacy_Math_Error_Message = text;
}

bool Fits(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// The row operations of the echelon reduction on m, and on t when given.
// Returns false (nothing of the failing operation applied) on overflow.
class Reducer {
public:
    Reducer(vtlo::Mat_View<int32_t> m, vtlo::Mat_View<int32_t>* t) : m_(m), t_(t) {}

    void Exchange(int a, int b) {
        if (a == b) return;
        for (int j = 1; j <= m_.cols(); ++j) std::swap(m_(a, j), m_(b, j));
        if (t_)
            for (int j = 1; j <= t_->cols(); ++j) std::swap((*t_)(a, j), (*t_)(b, j));
    }
    bool Negate(int r) {
        // The smallest int32 has no positive counterpart. Both matrices are checked before either
        // changes, so they cannot drift apart.
        if (!Negatable(m_, r) || (t_ && !Negatable(*t_, r))) return false;
        for (int j = 1; j <= m_.cols(); ++j) m_(r, j) = -m_(r, j);
        if (t_)
            for (int j = 1; j <= t_->cols(); ++j) (*t_)(r, j) = -(*t_)(r, j);
        return true;
    }
    // row i := row i - q row r
    bool Subtract(int i, int r, int32_t q) {
        if (!Subtractable(m_, i, r, q) || (t_ && !Subtractable(*t_, i, r, q))) return false;
        Apply(m_, i, r, q);
        if (t_) Apply(*t_, i, r, q);
        return true;
    }

private:
    static bool Negatable(vtlo::Mat_View<int32_t> a, int r) {
        for (int j = 1; j <= a.cols(); ++j)
            if (a(r, j) == std::numeric_limits<int32_t>::min()) return false;
        return true;
    }
    static bool Subtractable(vtlo::Mat_View<int32_t> a, int i, int r, int32_t q) {
        for (int j = 1; j <= a.cols(); ++j) {
            // The product must fit int32 by itself, not just the difference. For entries
            // 2000000000 and -2000000000 with q = 1 the product fits, but the difference
            // 4000000000 does not, so the operation is refused.
            const int64_t prod = static_cast<int64_t>(q) * a(r, j);
            if (!Fits(prod) || !Fits(static_cast<int64_t>(a(i, j)) - prod)) return false;
        }
        return true;
    }
    static void Apply(vtlo::Mat_View<int32_t> a, int i, int r, int32_t q) {
        for (int j = 1; j <= a.cols(); ++j)
            a(i, j) = static_cast<int32_t>(static_cast<int64_t>(a(i, j)) - static_cast<int64_t>(q) * a(r, j));
    }
    vtlo::Mat_View<int32_t> m_;
    vtlo::Mat_View<int32_t>* t_;
};

// Widened first, so that the smallest int32 gives 2147483648 instead of overflowing.
int64_t Mag(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// Returns false on overflow (the matrices as far as reached).
bool Echelon(vtlo::Mat_View<int32_t> m, vtlo::Mat_View<int32_t>* t) {
    // Runs Euclid's algorithm on each column from row r down. Since each row operation is repeated
    // on t, a t that starts as the identity ends as the matrix that takes the input m to its
    // echelon form from the left.
    Reducer op(m, t);
    const int nr = m.rows(), nc = m.cols();
    int r = 1, c = 1;
    while (r <= nr && c <= nc) {
        int k = r;
        while (k <= nr && m(k, c) == 0) ++k;
        if (k > nr) {
            ++c;
            continue;
        }
        op.Exchange(r, k);
        // Rows between r and k hold zero in this column, so the search for the smallest nonzero
        // magnitude can start after k.
        for (int row = k + 1; row <= nr; ++row)
            if (m(row, c) != 0 && Mag(m(row, c)) < Mag(m(r, c))) op.Exchange(row, r);
        if (m(r, c) < 0 && !op.Negate(r)) return false;
        if (r < nr) {
            bool left = false;
            for (int i = r + 1; i <= nr; ++i) {
                // The pivot is positive and the quotient truncates towards zero, so what remains
                // is smaller in magnitude than the pivot. A column (6, 4) is reordered to (4, 6),
                // becomes (4, 2), then (2, 4) and finally (2, 0), leaving the greatest common
                // divisor.
                const int32_t q = static_cast<int32_t>(static_cast<int64_t>(m(i, c)) / m(r, c));
                if (q != 0 && !op.Subtract(i, r, q)) return false;
                left = left || m(i, c) != 0;
            }
            if (left) continue;  // the smaller remainder comes up next
        }
        ++r;
        ++c;
    }
    return true;
}

// Zeros on the diagonal are accepted, and the entries need not divide one another: diag(2, 3)
// passes as it is.
bool Diagonal(vtlo::Mat_View<int32_t> d) {
    for (int j = 1; j <= d.cols(); ++j)
        for (int i = 1; i <= d.rows(); ++i)
            if (i != j && d(i, j) != 0) return false;
    return true;
}

void Identity(vtlo::Mat_View<int32_t> a) {
    for (int j = 1; j <= a.cols(); ++j)
        for (int i = 1; i <= a.rows(); ++i) a(i, j) = i == j ? 1 : 0;
}

}  // namespace

void Legacy_Integer_Echelon(vtlo::Mat_View<int32_t> m) {
    if (!Echelon(m, nullptr)) Fail(" Legacy_Integer_Echelon: integer overflow in the reduction");
}

void Legacy_Integer_Echelon_Tracked(vtlo::Mat_View<int32_t> m, vtlo::Mat_View<int32_t> t) {
    // t is multiplied from the left and not initialised here, so the caller chooses its starting
    // value.
    if (t.rows() != m.rows() || t.cols() != m.rows()) {
        Fail(" Legacy_Integer_Echelon_Tracked: Error in dimension of input matrices");
        return;
    }
    if (!Echelon(m, &t)) Fail(" Legacy_Integer_Echelon_Tracked: integer overflow in the reduction");
}

void Legacy_Integer_Diagonal_Form(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<int32_t> d,
                                  vtlo::Mat_View<int32_t> p, vtlo::Mat_View<int32_t> q) {
    const int nr = a.rows(), nc = a.cols();
    if (d.rows() != nr || d.cols() != nc || p.rows() != nr || p.cols() != nr || q.rows() != nc || q.cols() != nc) {
        Fail(" Legacy_Integer_Diagonal_Form: Error in dimension of input matrices");
        return;
    }
    for (int j = 1; j <= nc; ++j)
        for (int i = 1; i <= nr; ++i) d(i, j) = a(i, j);
    Identity(p);
    Identity(q);
    vtlo::Col_Matrix<int32_t> dt(nc, nr);
    bool ok = true;
    // Even passes reduce the rows of d, odd ones its columns by way of the transpose, until
    // nothing is left off the diagonal. For the 1 by 2 matrix (2 3), pass 0 changes nothing; pass
    // 1 reduces the column (2, 3) to (1, 0), so D is (1 0).
    for (long pass = 0; ok; ++pass) {
        if (pass % 2 == 0) {
            ok = Echelon(d, &p);
        } else {
            for (int j = 1; j <= nc; ++j)
                for (int i = 1; i <= nr; ++i) dt(j, i) = d(i, j);
            vtlo::Mat_View<int32_t> dv = dt.view();
            ok = Echelon(dv, &q);
            // Copied back even after an overflow, so that d still matches the operations gathered
            // in q.
            for (int j = 1; j <= nc; ++j)
                for (int i = 1; i <= nr; ++i) d(i, j) = dt(j, i);
        }
        if (ok && Diagonal(d)) break;
    }
    // Q := Q^T, so that D = P A Q (also as far as reached)
    for (int i = 1; i <= nc; ++i)
        for (int j = i + 1; j <= nc; ++j) std::swap(q(i, j), q(j, i));
    if (!ok) Fail(" Legacy_Integer_Diagonal_Form: integer overflow in the reduction");
}

}  // namespace vtlo_legacy
