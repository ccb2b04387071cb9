// Rational vectors and matrices: products, sums, extremes, tests, identity,
// determinant and inverse by exact elimination, trace and the reduction of
// values and translation columns into [0, 1).
#include <algorithm>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "symmetry/vtlo_rational.h"
#include "symmetry/vtlo_rational_work.h"

namespace vtlo {

using namespace rational_detail;

namespace {
// Provides exact linear algebra on 1-based views of rationals. General sums and products go
// through the reporting rational operations, while determinant and inverse use the checked ones,
// which share one flag so that an overflow is reported once under the routine's own name. Small
// operands take shortcuts in plain 64-bit integers, guarded by bounds on their entries, and fall
// back to the general path when a bound is exceeded. Searches for extremes share two templates
// that yield both value and position. The last routines bring values and translation columns into
// [0, 1).
constexpr RATIONAL Most_Negative{-INT64_MAX, 1};
constexpr RATIONAL Most_Positive{INT64_MAX, 1};
}  // namespace

// Only the length common to both vectors is summed; with nothing in common the result is 0/1.
RATIONAL Rational_Dot_Product(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v) {
    const int m = std::max(0, std::min(u.size(), v.size()));
    RATIONAL s{0, 1};
    for (int k = 1; k <= m; ++k) s = Rational_Add(s, Rational_Multiply(u(k), v(k)));
    return s;
}

// The result has the length of v, but only the leading mm x mm block of m takes part. With a 3 x 4
// matrix and four elements in v, mm is 3: column 4 is not used and the fourth result stays 0/1.
std::vector<RATIONAL> Rational_MatVec(Mat_View<const RATIONAL> m, Vec_View<const RATIONAL> v) {
    const int nv = std::max(v.size(), 0);
    std::vector<RATIONAL> out(static_cast<std::size_t>(nv), RATIONAL{0, 1});
    // the rows that exist: never read outside the matrix
    const int mm = std::min({nv, std::max(m.cols(), 0), std::max(m.rows(), 0)});
    for (int i = 1; i <= mm; ++i) {
        RATIONAL s{0, 1};
        for (int k = 1; k <= mm; ++k) s = Rational_Add(s, Rational_Multiply(m(i, k), v(k)));
        out[static_cast<std::size_t>(i - 1)] = s;
    }
    return out;
}

namespace {

// The entries of m over their least common denominator (into v, by rows),
// when every denominator is positive and the common one and the numerators
// over it are small; false otherwise.
bool small_over_common(Mat_View<const RATIONAL> m, int rows, int cols, int64_t& common, int64_t* v) {
    // These bounds keep the caller's sums within 64 bits: a product of two numerators is at most
    // 2^40, eight of them 2^43, and the product of two common denominators 2^32.
    constexpr int64_t Bound = int64_t{1} << 16, Numerator_Bound = int64_t{1} << 20;
    common = 1;
    bool integral = true;
    for (int i = 1; i <= rows; ++i) {
        // Taking the address of element (i, 1) needs at least one column; the caller makes sure
        // that rows and cols are both positive.
        const RATIONAL* row = &m(i, 1);
        const std::ptrdiff_t step = m.col_stride();
        for (int j = 0; j < cols; ++j) {
            const RATIONAL& e = row[j * step];
            if (e.numerator > Numerator_Bound || e.numerator < -Numerator_Bound) return false;
            v[(i - 1) * cols + j] = e.numerator;
            const int64_t d = e.denominator;
            if (d == 1) continue;
            // A zero or negative denominator is left to the general path.
            if (d <= 0 || d > Bound) return false;
            integral = false;
            if (common % d != 0) {
                // Least common multiple, dividing first: 4 and 6 have the divisor 2, so 4 / 2 * 6
                // = 12. Both factors are at most 2^16, so the product cannot overflow before it is
                // tested.
                common = common / static_cast<int64_t>(Gcd_Small(static_cast<uint64_t>(common), static_cast<uint64_t>(d))) * d;
                if (common > Bound) return false;
            }
        }
    }
    // With every denominator 1, v already holds the final numerators and common is still 1.
    if (integral) return true;
    for (int i = 1; i <= rows; ++i) {
        const RATIONAL* row = &m(i, 1);
        const std::ptrdiff_t step = m.col_stride();
        for (int j = 0; j < cols; ++j) {
            // The division is exact because common is a multiple of each denominator: 1/4 over 12
            // becomes 3. The product stays below 2^37, so the test can follow it.
            const int64_t x = v[(i - 1) * cols + j] * (common / row[j * step].denominator);
            if (x > Numerator_Bound || x < -Numerator_Bound) return false;
            v[(i - 1) * cols + j] = x;
        }
    }
    return true;
}

}  // namespace

Rational_Matrix Rational_MatMul(Mat_View<const RATIONAL> a, Mat_View<const RATIONAL> b) {
    Rational_Matrix c(a.rows(), b.cols());
    const int l = std::max(0, std::min(a.cols(), b.rows()));
    // Small operands (operators and settings) in integers over their common
    // denominators: each element the exact sum, reduced, as the sums in turn
    // below give it.
    if (c.rows() > 0 && c.cols() > 0 && l > 0 && c.rows() <= 8 && c.cols() <= 8 && l <= 8) {
        // Room for 8 x 8 elements, which is why the condition above limits all three orders to 8.
        // The rows are packed without gaps: l elements per row in av, c.cols() in bv.
        int64_t av[64], bv[64], da = 1, db = 1;
        if (small_over_common(a, c.rows(), l, da, av) && small_over_common(b, l, c.cols(), db, bv)) {
            // One denominator serves all elements. For 1/2 times 2/3, da = 2 and db = 3 give den =
            // 6, the sum is 1 * 2 = 2, and 2/6 reduces to 1/3.
            const int64_t den = da * db;
            for (int i = 0; i < c.rows(); ++i)
                for (int j = 0; j < c.cols(); ++j) {
                    int64_t s = 0;
                    for (int k = 0; k < l; ++k) s += av[i * l + k] * bv[k * c.cols() + j];
                    c(i + 1, j + 1) = Reduced_Small(s, den);
                }
            return c;
        }
    }
    // General path for larger operands or entries; with l = 0 every element becomes 0/1.
    for (int i = 1; i <= c.rows(); ++i)
        for (int j = 1; j <= c.cols(); ++j) {
            RATIONAL s{0, 1};
            for (int k = 1; k <= l; ++k) s = Rational_Add(s, Rational_Multiply(a(i, k), b(k, j)));
            c(i, j) = s;
        }
    return c;
}

RATIONAL Rational_Sum(Vec_View<const RATIONAL> v) {
    RATIONAL s{0, 1};
    for (int k = 1; k <= v.size(); ++k) s = Rational_Add(s, v(k));
    return s;
}

namespace {

// Returns the 1-based position and puts the value in best. The comparison is strict, so the first
// of equal elements wins. An empty vector gives position 0 and leaves best at its starting value.
template <bool Greatest>
int32_t extreme_loc(Vec_View<const RATIONAL> v, RATIONAL& best) {
    best = Greatest ? Most_Negative : Most_Positive;
    int32_t pos = 0;
    for (int k = 1; k <= v.size(); ++k) {
        const bool better = Greatest ? Rational_Greater(v(k), best) : Rational_Less(v(k), best);
        if (better) {
            best = v(k);
            pos = k;
        }
    }
    return pos;
}

// Runs down the columns, so among equal elements the one in the lowest column wins, then the one
// in the lowest row.
template <bool Greatest>
Rational_Position extreme_loc_matrix(Mat_View<const RATIONAL> m, RATIONAL& best) {
    best = Greatest ? Most_Negative : Most_Positive;
    Rational_Position pos;
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= m.rows(); ++i) {
            const bool better = Greatest ? Rational_Greater(m(i, j), best) : Rational_Less(m(i, j), best);
            if (better) {
                best = m(i, j);
                pos = Rational_Position{i, j};
            }
        }
    return pos;
}

}  // namespace

// An empty vector yields the starting value -INT64_MAX/1, not zero; the minimum likewise yields
// INT64_MAX/1.
RATIONAL Rational_Maxval(Vec_View<const RATIONAL> v) {
    RATIONAL b;
    extreme_loc<true>(v, b);
    return b;
}
RATIONAL Rational_Minval(Vec_View<const RATIONAL> v) {
    RATIONAL b;
    extreme_loc<false>(v, b);
    return b;
}
RATIONAL Rational_Maxval_Matrix(Mat_View<const RATIONAL> m) {
    RATIONAL b;
    extreme_loc_matrix<true>(m, b);
    return b;
}
RATIONAL Rational_Minval_Matrix(Mat_View<const RATIONAL> m) {
    RATIONAL b;
    extreme_loc_matrix<false>(m, b);
    return b;
}
int32_t Rational_Maxloc(Vec_View<const RATIONAL> v) {
    RATIONAL b;
    return extreme_loc<true>(v, b);
}
int32_t Rational_Minloc(Vec_View<const RATIONAL> v) {
    RATIONAL b;
    return extreme_loc<false>(v, b);
}
Rational_Position Rational_Maxloc_Matrix(Mat_View<const RATIONAL> m) {
    RATIONAL b;
    return extreme_loc_matrix<true>(m, b);
}
Rational_Position Rational_Minloc_Matrix(Mat_View<const RATIONAL> m) {
    RATIONAL b;
    return extreme_loc_matrix<false>(m, b);
}

// A negative size counts as empty, and two empty vectors are equal.
bool Rational_Equal_Vector(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v) {
    if (std::max(u.size(), 0) != std::max(v.size(), 0)) return false;
    for (int k = 1; k <= u.size(); ++k)
        if (Rational_Not_Equal(u(k), v(k))) return false;
    return true;
}

bool Rational_Equal_Matrix(Mat_View<const RATIONAL> a, Mat_View<const RATIONAL> b) {
    if (std::max(a.rows(), 0) != std::max(b.rows(), 0) || std::max(a.cols(), 0) != std::max(b.cols(), 0)) return false;
    for (int j = 1; j <= a.cols(); ++j)
        for (int i = 1; i <= a.rows(); ++i)
            if (Rational_Not_Equal(a(i, j), b(i, j))) return false;
    return true;
}

// Looks at the stored denominator without reducing, so 4/2 does not count as an integer here. An
// empty vector passes.
bool Rational_Is_Integer_Vector(Vec_View<const RATIONAL> v) {
    for (int k = 1; k <= v.size(); ++k)
        if (v(k).denominator != 1) return false;
    return true;
}

bool Rational_Is_Integer_Matrix(Mat_View<const RATIONAL> m) {
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= m.rows(); ++i)
            if (m(i, j).denominator != 1) return false;
    return true;
}

bool Rational_Is_Null_Vector(Vec_View<const RATIONAL> v) {
    for (int k = 1; k <= v.size(); ++k)
        if (v(k).numerator != 0) return false;
    return true;
}

// The matrix need not be square, and an empty one counts as diagonal. Rational_SmithNormalForm
// uses this as its stopping test.
bool Rational_Is_Diagonal_Matrix(Mat_View<const RATIONAL> m) {
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= m.rows(); ++i)
            if (i != j && m(i, j).numerator != 0) return false;
    return true;
}

// With n given, only the first n elements are compared and the vectors may differ in length;
// without it the lengths must agree.
bool Rational_Collinear(Vec_View<const RATIONAL> u, Vec_View<const RATIONAL> v, std::optional<int32_t> n) {
    int m;
    if (n) {
        m = *n;
        if (m > u.size() || m > v.size()) return false;
    } else {
        if (u.size() != v.size()) return false;
        m = u.size();
    }
    int k = 0, l = 0;
    for (int i = 1; i <= m && k == 0; ++i)
        if (u(i).numerator != 0) k = i;
    for (int i = 1; i <= m && l == 0; ++i)
        if (v(i).numerator != 0) l = i;
    // A null vector is collinear with nothing, and the first non-zero elements must stand at the
    // same place. This also keeps the divisor v(k) below from being zero.
    if (k == 0 || l == 0 || k != l) return false;
    // One ratio must fit all elements: for u = (0, 2, 4) and v = (0, 3, 6) it is 2/3, and 4 - 2/3
    // * 6 = 0.
    const RATIONAL ratio = Rational_Divide(u(k), v(k));
    for (int i = 1; i <= m; ++i)
        if (Rational_Subtract(u(i), Rational_Multiply(ratio, v(i))).numerator != 0) return false;
    return true;
}

// Only a square matrix gets ones on its diagonal; any other shape is left all zero.
void Rational_Identity(Mat_View<RATIONAL> m) {
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j) m(i, j) = RATIONAL{0, 1};
    if (m.rows() == m.cols())
        for (int i = 1; i <= m.rows(); ++i) m(i, i) = RATIONAL{1, 1};
}

namespace {

// The determinant of an integral block of order 2 to 4 with small entries,
// in 64 bits (the exact value, as the elimination gives it); false for any
// other block.
bool small_integral_determinant(Mat_View<const RATIONAL> m, int n, RATIONAL& det) {
    // The caller has dealt with orders 0 and 1, so n is at least 2 here.
    if (n > 4 || m.cols() < n) return false;
    int64_t a[4][4];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const RATIONAL& e = m(i + 1, j + 1);
            // Entries of at most 2^12 keep the 24 products of a fourth-order determinant below
            // 2^53 in total, so nothing below can overflow.
            if (e.denominator != 1 || e.numerator > 4096 || e.numerator < -4096) return false;
            a[i][j] = e.numerator;
        }
    // Third-order minor of the chosen rows and columns, expanded along row r0. The indices must be
    // given in ascending order for the sign to be right.
    auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) -
               a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0]) +
               a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
    };
    int64_t d = 0;
    if (n == 2) {
        d = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    } else if (n == 3) {
        d = det3(0, 1, 2, 0, 1, 2);
    } else if (a[3][0] == 0 && a[3][1] == 0 && a[3][2] == 0) {  // an operator: along its last row
        d = a[3][3] * det3(0, 1, 2, 0, 1, 2);
    } else {
        // Expansion along the first row with alternating signs; each minor leaves out the column
        // of its factor.
        d = a[0][0] * det3(1, 2, 3, 1, 2, 3) - a[0][1] * det3(1, 2, 3, 0, 2, 3) + a[0][2] * det3(1, 2, 3, 0, 1, 3) -
            a[0][3] * det3(1, 2, 3, 0, 1, 2);
    }
    det = RATIONAL{d, 1};
    return true;
}

}  // namespace

RATIONAL Rational_Determinant(Mat_View<const RATIONAL> m) {
    const int n = std::max(m.rows(), 0);
    // An empty matrix gives 0/1 here, not the customary 1.
    if (n == 0) return RATIONAL{0, 1};
    const int nc = std::max(m.cols(), 0);
    if (n == 1) return nc >= 1 ? m(1, 1) : RATIONAL{0, 1};
    RATIONAL small;
    if (small_integral_determinant(m, n, small)) return small;
    // Gaussian elimination over the rationals on a copy of the n x n block
    // (columns the matrix lacks count as zero).
    Rational_Matrix a(n, n);
    // Columns beyond n are ignored. A missing column stays zero, finds no pivot and so makes the
    // determinant 0/1.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= std::min(n, nc); ++j) a(i, j) = m(i, j);
    bool ok = true;
    RATIONAL det{1, 1};
    bool negative = false;
    for (int k = 1; k <= n; ++k) {
        // Any non-zero pivot will do, as exact arithmetic has no rounding error to limit by
        // choosing a large one.
        int p = 0;
        for (int i = k; i <= n && p == 0; ++i)
            if (!Is_Zero(a(i, k))) p = i;
        if (p == 0) return RATIONAL{0, 1};
        if (p != k) {
            // Columns left of k are already zero in both rows, so the swap starts at k. Each swap
            // changes the sign of the determinant.
            for (int j = k; j <= n; ++j) std::swap(a(p, j), a(k, j));
            negative = !negative;
        }
        const RATIONAL piv = a(k, k);
        for (int i = k + 1; i <= n; ++i) {
            if (Is_Zero(a(i, k))) continue;
            const RATIONAL f = Div_C(a(i, k), piv, ok);
            for (int j = k + 1; j <= n; ++j) a(i, j) = Sub_C(a(i, j), Mul_C(f, a(k, j), ok), ok);
            a(i, k) = RATIONAL{0, 1};
        }
        // The determinant is the product of the pivots. For (0 1/2; 3 1) one swap gives the pivots
        // 3 and 1/2, hence 3/2, and the sign change makes it -3/2.
        det = Mul_C(det, piv, ok);
        // Once ok is false the elements can no longer be relied on, so no further pivot is sought
        // among them.
        if (!ok) break;
    }
    if (!ok) {
        Report_Overflow("Rational_Determinant");
        return RATIONAL{0, 1};
    }
    if (negative) det.numerator = -det.numerator;
    return det;
}

Rational_Matrix Rational_Inverse_Matrix(Mat_View<const RATIONAL> m) {
    const int n = std::max(m.rows(), 0), nc = std::max(m.cols(), 0);
    Rational_Matrix res(n, nc);
    if (n != nc) {
        Set_Error_Msg(1, "Error: the provided matrix is not square!");
        return res;
    }
    // The failures a real matrix of this order meets in Inverse_Matrix
    // (too small, singular) are reported with its own code and message: it
    // is handed a zero matrix of the same order.
    auto fail_as_real = [&]() {
        Matrix<float> zero(n, n);
        (void)Inverse_Matrix(Mat_View<const float>(zero));
        // Makes sure that an error is set even if the call above left the code at 0.
        if (Lib_Error.ierr == 0) Set_Error_Msg(1, "Error: the provided matrix is singular!");
        return Rational_Matrix(n, n);
    };
    // Order 1 is refused as well, whatever its element.
    if (n < 2) return fail_as_real();
    // Gauss-Jordan elimination on [A | I].
    Rational_Matrix a(m);
    Rational_Matrix inv = Rational_Matrix::identity(n);
    bool ok = true;
    // Testing ok here stops the work after an overflow, so that a missing pivot is reported as
    // singular only when the elements are exact.
    for (int k = 1; k <= n && ok; ++k) {
        int p = 0;
        for (int i = k; i <= n && p == 0; ++i)
            if (!Is_Zero(a(i, k))) p = i;
        if (p == 0) return fail_as_real();
        if (p != k)
            for (int j = 1; j <= n; ++j) {
                // Whole rows are exchanged in both matrices, because inv must undergo the same
                // steps as a.
                std::swap(a(p, j), a(k, j));
                std::swap(inv(p, j), inv(k, j));
            }
        // A copy is needed: a(k, k) itself becomes 1 during the loop below, while later columns
        // must still be divided by the old pivot.
        const RATIONAL piv = a(k, k);
        for (int j = 1; j <= n; ++j) {
            a(k, j) = Div_C(a(k, j), piv, ok);
            inv(k, j) = Div_C(inv(k, j), piv, ok);
        }
        // Rows above the pivot are cleared as well as those below, so a ends as the identity and
        // inv as the inverse without back substitution.
        for (int i = 1; i <= n; ++i) {
            if (i == k || Is_Zero(a(i, k))) continue;
            // Copied for the same reason as the pivot: a(i, k) turns to zero at j = k, but the
            // later columns still need the factor.
            const RATIONAL f = a(i, k);
            for (int j = 1; j <= n; ++j) {
                a(i, j) = Sub_C(a(i, j), Mul_C(f, a(k, j), ok), ok);
                inv(i, j) = Sub_C(inv(i, j), Mul_C(f, inv(k, j), ok), ok);
            }
        }
    }
    if (!ok) {
        Report_Overflow("Rational_Inverse_Matrix");
        return res;
    }
    return inv;
}

// Negative orders count as zero, and an empty matrix has the trace 0/1.
RATIONAL Rational_Trace(Mat_View<const RATIONAL> m) {
    if (std::max(m.rows(), 0) != std::max(m.cols(), 0)) {
        Set_Error_Msg(1, "Error in Rational_Trace: matrix is not a square matrix!");
        return RATIONAL{0, 1};
    }
    RATIONAL s{0, 1};
    for (int i = 1; i <= m.rows(); ++i) s = Rational_Add(s, m(i, i));
    return s;
}

RATIONAL Rational_Mod_One(const RATIONAL& r) {
    if (r.denominator == 0) {
        Report("Rational_Mod_One", "zero denominator");
        return RATIONAL{0, 1};
    }
    const Norm x = Normalise(r);
    // The test uses the normalised signs but hands back r itself, so 2/4 stays 2/4 and -1/-2 keeps
    // its signs.
    if (x.n >= 0 && x.n < x.d) return r;  // already in [0, 1): unchanged, unreduced
    // whole steps: floor of the value, subtracted at once
    i128 w = x.n / x.d;
    // Division truncates towards zero, so a negative value with a remainder needs one step more.
    // For -7/3 the quotient -2 becomes -3, and -7 + 9 = 2 gives 2/3.
    if (x.n % x.d != 0 && x.n < 0) --w;
    bool ok = true;
    const RATIONAL out = Reduce(x.n - w * x.d, x.d, ok);
    if (!ok) {
        Report_Overflow("Rational_Mod_One");
        return RATIONAL{0, 1};
    }
    return out;
}

// Works in place on column n, where n is the number of rows, and leaves the last row alone: in a 4
// x 4 operator these are the elements (1, 4) to (3, 4). With fewer than n columns nothing is
// changed.
void Reduce_Translation_Column(Mat_View<RATIONAL> m) {
    const int n = std::max(m.rows(), 0);
    if (m.cols() < n) return;
    for (int i = 1; i <= n - 1; ++i) {
        RATIONAL& t = m(i, n);
        if (t.denominator == 0) {
            Report("Reduce_Translation_Column", "zero denominator");
            t = RATIONAL{0, 1};
            continue;
        }
        // An integral value (also unreduced, such as 2/2 or -2/2) becomes 0/1;
        // otherwise the whole part, formed in 64 bits, is taken off.
        if (t.denominator == 1 || static_cast<i128>(t.numerator) % t.denominator == 0) {
            t = RATIONAL{0, 1};
            continue;
        }
        // The quotient is truncated towards zero, hence the two cases: 7/3 has w = 2 and leaves
        // 1/3, while -7/3 has w = -2, leaves -1/3 and needs 1 added to give 2/3. Integral values
        // are already gone, so the sum cannot come to 1.
        const int64_t w = t.numerator / t.denominator;
        if (Rational_Greater_Int(t, 0))
            t = Rational_Subtract_Int(t, w);
        else
            t = Rational_Add_Int(Rational_Subtract_Int(t, w), 1);
    }
}

}  // namespace vtlo
