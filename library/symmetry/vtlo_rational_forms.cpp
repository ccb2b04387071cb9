// Row echelon form, rank and the diagonalisation D = P A Q by alternating
// row and column eliminations, all exact.
#include <algorithm>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_rational.h"
#include "symmetry/vtlo_rational_work.h"

namespace vtlo {

using namespace rational_detail;

namespace {

// Reduces rational matrices exactly by row operations. One elimination routine does the work: the
// echelon functions call it directly, the rank counts the zero rows it leaves, and the
// diagonalisation applies it in turn to the matrix and to its transpose. Row operations can be
// repeated on a second matrix, which then gathers their product.
void swap_rows(Mat_View<RATIONAL> m, int a, int b) {
    if (a == b) return;
    for (int k = 1; k <= m.cols(); ++k) std::swap(m(a, k), m(b, k));
}

void negate_row(Mat_View<RATIONAL> m, int r) {
    for (int k = 1; k <= m.cols(); ++k) m(r, k) = Rational_Negate(m(r, k));
}

// row j -= q * row e
void combine_rows(Mat_View<RATIONAL> m, int j, int e, const RATIONAL& q) {
    for (int k = 1; k <= m.cols(); ++k) m(j, k) = Rational_Subtract(m(j, k), Rational_Multiply(q, m(e, k)));
}

// p may be a view of no rows (plain echelon form); its rows must cover m's.
void row_echelon(Mat_View<RATIONAL> m, Mat_View<RATIONAL> p, bool trans) {
    const int R = std::max(m.rows(), 0), C = std::max(m.cols(), 0);
    if (trans && p.rows() < R) trans = false;  // no rows to follow the operations on
    int c = 1, e = 1;
    while (e <= R && c <= C) {
        int i = 0;
        for (int t = e; t <= R && i == 0; ++t)
            if (!Is_Zero(m(t, c))) i = t;
        if (i == 0) {
            ++c;
            continue;
        }
        swap_rows(m, i, e);
        if (trans) swap_rows(p, i, e);
        // The entry of least modulus becomes the pivot. Rows e + 1 to i are zero in column c after
        // the swap, so the search starts below them: (0, -3, 2) turns into (-3, 0, 2), then (2, 0,
        // -3).
        for (int t = i + 1; t <= R; ++t) {
            if (!Is_Zero(m(t, c)) && Rational_Less(Rational_Abs(m(t, c)), Rational_Abs(m(e, c)))) {
                swap_rows(m, e, t);
                if (trans) swap_rows(p, e, t);
            }
        }
        if (Rational_Less(m(e, c), RATIONAL{0, 1})) {
            negate_row(m, e);
            if (trans) negate_row(p, e);
        }
        for (int j = e + 1; j <= R; ++j) {
            const RATIONAL q = Rational_Divide(m(j, c), m(e, c));
            if (Is_Zero(q)) continue;
            combine_rows(m, j, e, q);
            if (trans) combine_rows(p, j, e, q);
        }
        ++e;
        ++c;
    }
}

// t must be a different matrix from a, since it is resized before a is read.
void transpose_into(const Rational_Matrix& a, Rational_Matrix& t) {
    t.resize(a.cols(), a.rows());
    for (int i = 1; i <= a.rows(); ++i)
        for (int j = 1; j <= a.cols(); ++j) t(j, i) = a(i, j);
}

}  // namespace

void Rational_RowEchelon(Mat_View<RATIONAL> m) { row_echelon(m, Mat_View<RATIONAL>(), false); }

void Rational_RowEchelon_Trans(Mat_View<RATIONAL> m, Mat_View<RATIONAL> p) { row_echelon(m, p, true); }

int32_t Rational_Rank(Mat_View<const RATIONAL> m) {
    // The elimination overwrites its argument, so it runs on a copy.
    Rational_Matrix a(m);
    Rational_RowEchelon(a);
    const int R = std::max(m.rows(), 0);
    int zero = 0;
    for (int i = 1; i <= a.rows(); ++i) {
        bool z = true;
        for (int k = 1; k <= a.cols() && z; ++k)
            if (!Is_Zero(a(i, k))) z = false;
        if (z) ++zero;
    }
    return R - zero;
}

void Rational_SmithNormalForm(Mat_View<const RATIONAL> a, Rational_Matrix& d, Rational_Matrix& p,
                              Rational_Matrix& q) {
    const int R = std::max(a.rows(), 0), C = std::max(a.cols(), 0);
    d = Rational_Matrix(a);
    p = Rational_Matrix::identity(R);
    q = Rational_Matrix::identity(C);
    Rational_Matrix t;
    for (int k = 0; k <= 100; ++k) {
        if (k % 2 == 0) {
            Rational_RowEchelon_Trans(d, p);
            transpose_into(d, t);
        } else {
            // Row steps on the transpose are column steps on d, so q gathers the transpose of Q
            // and is turned over once d is diagonal. For A = (1 2; 0 1) this pass takes twice row
            // 1 from row 2 of t; q = (1 0; -2 1) then becomes (1 -2; 0 1).
            Rational_RowEchelon_Trans(t, q);
            transpose_into(t, d);
        }
        if (Rational_Is_Diagonal_Matrix(d)) {
            Rational_Matrix qt;
            transpose_into(q, qt);
            q = qt;
            return;
        }
    }
    Set_Error_Msg(1, "Error in Rational_SmithNormalForm. Unable to diagonalize matrix.");
}

}  // namespace vtlo
