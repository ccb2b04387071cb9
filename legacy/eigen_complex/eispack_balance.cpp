// Balancing of a complex matrix, the back transformations of eigenvectors
// and the tridiagonal similarity back transformation.
#include <cmath>
#include <utility>

#include "legacy/eigen_complex/eispack_internal.h"

namespace vtlo_legacy {

using namespace eispack_detail;

// Works in two stages: interchanges push rows and columns that already isolate an eigenvalue
// outside low..igh, then a diagonal similarity with powers of 16 evens out the row and column
// norms inside it. scale records both: an interchange index outside low..igh, a factor inside. On
// a refused argument low and igh keep the values they came in with.
void COMPLEX_BALANCE(int32_t n, Eis_Mat ar, Eis_Mat ai, int32_t& low, int32_t& igh, Eis_Vec scale) {
    static constexpr std::string_view R = "COMPLEX_BALANCE";
    if (Short_Mat(R, "AR", ar, n, n) || Short_Mat(R, "AI", ai, n, n) || Short_Vec(R, "SCALE", scale, n)) return;
    // An empty matrix reports the empty range 1..0, so a loop from low to igh runs zero times.
    if (n < 1) {
        low = 1;
        igh = 0;
        return;
    }
    // A factor f multiplies column i and divides row i, so the ratio of the two norms changes by f
    // squared; that is why c below moves in steps of b2 = 256 while f moves in steps of 16.
    const double radix = 16.0, b2 = radix * radix;
    int32_t k = 1, l = n;
    // Stopping at the given row is enough: below row l the columns 1..l are zero by the time this
    // is called.
    auto swap_cols = [&](int32_t j, int32_t m, int32_t rows) {
        for (int32_t i = 1; i <= rows; ++i) {
            std::swap(ar(i, j), ar(i, m));
            std::swap(ai(i, j), ai(i, m));
        }
    };
    auto swap_rows = [&](int32_t j, int32_t m, int32_t from) {
        for (int32_t i = from; i <= n; ++i) {
            std::swap(ar(j, i), ar(m, i));
            std::swap(ai(j, i), ai(m, i));
        }
    };
    // Rows that isolate an eigenvalue go to the bottom.
    for (;;) {
        int32_t found = 0;
        // Each removal shrinks the block and can expose another isolated row, so the search starts
        // again from the new l.
        for (int32_t j = l; j >= 1 && found == 0; --j) {
            bool isolated = true;
            for (int32_t i = 1; i <= l && isolated; ++i) {
                if (i == j) continue;
                if (ar(j, i) != 0.0 || ai(j, i) != 0.0) isolated = false;
            }
            if (isolated) found = j;
        }
        if (found == 0) break;
        // The partner index is stored as a double. With n = 3 and row 2 isolated, scale(3) = 2,
        // rows and columns 2 and 3 are exchanged and l drops to 2.
        scale(l) = found;
        if (found != l) {
            swap_cols(found, l, l);
            swap_rows(found, l, 1);
        }
        // All rows have been isolated, so there is no block to scale. scale(1) holds an
        // interchange index here, not a factor.
        if (l == 1) {
            low = 1;
            igh = 1;
            return;
        }
        --l;
    }
    // Columns that isolate an eigenvalue go to the left.
    for (;;) {
        int32_t found = 0;
        for (int32_t j = k; j <= l && found == 0; ++j) {
            bool isolated = true;
            for (int32_t i = k; i <= l && isolated; ++i) {
                if (i == j) continue;
                if (ar(i, j) != 0.0 || ai(i, j) != 0.0) isolated = false;
            }
            if (isolated) found = j;
        }
        if (found == 0) break;
        scale(k) = found;
        if (found != k) {
            swap_cols(found, k, l);
            // Rows k..l hold zeros in the columns left of k, so the exchange can start at column
            // k.
            swap_rows(found, k, k);
        }
        ++k;
    }
    // Must follow both searches: the factors are accumulated by multiplication, and the slots
    // outside k..l already hold indices.
    for (int32_t i = k; i <= l; ++i) scale(i) = 1.0;
    // Norm reduction by powers of 16 until a pass changes nothing.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int32_t i = k; i <= l; ++i) {
            double c = 0.0, r = 0.0;
            for (int32_t j = k; j <= l; ++j) {
                if (j == i) continue;
                c += std::fabs(ar(j, i)) + std::fabs(ai(j, i));
                r += std::fabs(ar(i, j)) + std::fabs(ai(i, j));
            }
            // A zero norm has to be skipped, because multiplying or dividing zero by 256 would
            // keep the loops below from ending.
            if (c == 0.0 || r == 0.0) continue;
            // An infinite or NaN norm cannot be balanced (the scaling loops
            // would not end on it): the row is left alone.
            if (!std::isfinite(c) || !std::isfinite(r)) continue;
            const double g = r / radix;
            double f = 1.0;
            const double s = c + r;
            // With c = 1 and r = 4096, g is 256, so one step gives f = 16 and c = 256. The column
            // norm becomes 16 and the row norm 256.
            while (c < g) {
                f *= radix;
                c *= b2;
            }
            const double g2 = r * radix;
            while (c >= g2 && std::isfinite(c)) {
                f /= radix;
                c /= b2;
            }
            // Norms near the largest number: the scaled norm or 16 r
            // overflowed, and the loop above divided an infinity forever
            // (a finite matrix with one element 1.5e307). Such a row, or one
            // whose factor left the range of the numbers, is left alone.
            if (!std::isfinite(c) || !std::isfinite(f) || !(f > 0.0) || !std::isfinite(1.0 / f)) continue;
            // c already carries f squared, so (c + r) / f is the new sum of both norms: 272
            // against 4097 in the case above. Asking for a drop of more than 5 percent keeps small
            // gains from prolonging the passes.
            if ((c + r) / f < 0.95 * s) {
                const double gi = 1.0 / f;
                scale(i) *= f;
                changed = true;
                // The row is scaled out to column n and the column from row 1, beyond the block
                // itself, so that the whole matrix undergoes the same similarity.
                for (int32_t j = k; j <= n; ++j) {
                    ar(i, j) *= gi;
                    ai(i, j) *= gi;
                }
                for (int32_t j = 1; j <= l; ++j) {
                    ar(j, i) *= f;
                    ai(j, i) *= f;
                }
            }
        }
    }
    low = k;
    igh = l;
}

namespace {

// The checks both balancing back transformations share; true when the
// arguments are bad (and recorded).
bool Bad_Balance_Arguments(std::string_view routine, int32_t n, int32_t low, int32_t igh, const Eis_Vec& scale) {
    if (Short_Vec(routine, "SCALE", scale, n) || Bad_Bounds(routine, n, low, igh)) return true;
    for (int32_t i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        const double v = scale(i);
        // The value is later truncated to a row number, so it must lie in 1 up to but not
        // including n + 1. For n = 3, 3.9 passes as row 3 and 4.0 is refused; the negated test
        // also refuses NaN.
        if (!(v >= 1.0 && v < static_cast<double>(n) + 1.0)) {
            Out_Of_Range(routine, "SCALE");
            return true;
        }
    }
    return false;
}

// Applies the recorded steps in reverse: factors first, then interchanges from the block outwards.
// The callbacks do the row work, so real and complex eigenvectors share this order.
template <class Scale_Row, class Swap_Rows>
void Undo_Balance(int32_t n, int32_t low, int32_t igh, const Eis_Vec& scale, Scale_Row&& scale_row,
                  Swap_Rows&& swap_rows) {
    // With igh equal to low the entry may be an interchange index, so it must not be used as a
    // factor.
    if (igh != low)
        for (int32_t i = low; i <= igh; ++i) scale_row(i, scale(i));
    for (int32_t ii = 1; ii <= n; ++ii) {
        int32_t i = ii;
        if (i >= low && i <= igh) continue;
        // Turns the count upwards into a walk downwards: with low = 3, igh = 5 and n = 7 the rows
        // are visited as 2, 1, 6, 7, undoing the latest interchange on each side first.
        if (i < low) i = low - ii;
        const int32_t k = static_cast<int32_t>(scale(i));
        if (k != i) swap_rows(i, k);
    }
}

}  // namespace

void COMPLEX_BALANCE_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat zr,
                                    Eis_Mat zi) {
    static constexpr std::string_view R = "COMPLEX_BALANCE_BACK_TRANSFORM";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "ZR", zr, n, m) || Short_Mat(R, "ZI", zi, n, m) || Bad_Balance_Arguments(R, n, low, igh, scale))
        return;
    auto scale_row = [&](int32_t i, double f) {
        for (int32_t j = 1; j <= m; ++j) {
            zr(i, j) *= f;
            zi(i, j) *= f;
        }
    };
    auto swap_rows = [&](int32_t i, int32_t k) {
        for (int32_t j = 1; j <= m; ++j) {
            std::swap(zr(i, j), zr(k, j));
            std::swap(zi(i, j), zi(k, j));
        }
    };
    Undo_Balance(n, low, igh, scale, scale_row, swap_rows);
}

// Differs from the complex version just in its callbacks, which touch one array; scale follows the
// same convention of indices outside low..igh and factors inside.
void REAL_BALANCE_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat z) {
    static constexpr std::string_view R = "REAL_BALANCE_BACK_TRANSFORM";
    if (m <= 0 || n < 1) return;
    if (Short_Mat(R, "Z", z, n, m) || Bad_Balance_Arguments(R, n, low, igh, scale)) return;
    auto scale_row = [&](int32_t i, double f) {
        for (int32_t j = 1; j <= m; ++j) z(i, j) *= f;
    };
    auto swap_rows = [&](int32_t i, int32_t k) {
        for (int32_t j = 1; j <= m; ++j) std::swap(z(i, j), z(k, j));
    };
    Undo_Balance(n, low, igh, scale, scale_row, swap_rows);
}

// Turns e into the diagonal of the similarity matrix and multiplies the rows of z by it. The
// caller's e is therefore overwritten, and a second call needs the original values again.
void NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(int32_t n, Eis_Mat t, Eis_Vec e, int32_t m, Eis_Mat z, int32_t& ierr) {
    static constexpr std::string_view R = "NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM";
    if (Short_Mat(R, "T", t, n, 3) || Short_Vec(R, "E", e, n) || Short_Mat(R, "Z", z, n, m)) {
        ierr = Eispack_Argument_Error;
        return;
    }
    ierr = 0;
    if (m == 0 || n < 1) return;
    e(1) = 1.0;
    if (n == 1) return;
    for (int32_t i = 2; i <= n; ++i) {
        if (e(i) != 0.0) {
            // Running product along the off-diagonals: e(2) = 4 and t(1, 3) = 2 give a factor of 2
            // for row 2. It needs the already converted e(i - 1), hence the ascending order.
            e(i) = (e(i - 1) * e(i)) / t(i - 1, 3);
        } else {
            // A zero e(i) is acceptable just where both off-diagonals of t are zero too. Otherwise
            // the error names row i as 2n + i, with z untouched but e converted up to row i - 1.
            if (t(i, 1) != 0.0 || t(i - 1, 3) != 0.0) {
                ierr = 2 * n + i;
                return;
            }
            // The matrix splits here, so the product starts afresh at 1 for the next block.
            e(i) = 1.0;
        }
    }
    for (int32_t j = 1; j <= m; ++j)
        for (int32_t i = 2; i <= n; ++i) z(i, j) *= e(i);
}

}  // namespace vtlo_legacy
