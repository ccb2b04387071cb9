// Change of origin that carries the translations of a group's generators onto
// those of their tabulated partners: the congruences (W_i - I) p = T_i - G_i
// modulo lattice translations, solved through a diagonal form of their matrix.
#include <array>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

namespace {

bool divides(const RATIONAL& x) { return x.denominator != 0 && x.numerator % x.denominator == 0; }

bool is_integer_matrix(const Rational_Matrix& m) {
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j)
            if (!divides(m(i, j))) return false;
    return true;
}

bool is_unit(const RATIONAL& x) {
    const RATIONAL s = Rational_Simplify(x);
    return s.denominator == 1 && (s.numerator == 1 || s.numerator == -1);
}

// The diagonal form the exact rational routine gives, kept when L and R are
// unimodular integer matrices (the congruences are then solved exactly as
// with any unimodular pair). Its error report, if any, is taken back.
bool rational_form(const Rational_Matrix& a, Rational_Matrix& d, Rational_Matrix& l, Rational_Matrix& r) {
    const Err_Type saved = Lib_Error;
    Rational_SmithNormalForm(a, d, l, r);
    bool ok = Lib_Error.ierr == 0 && Rational_Is_Diagonal_Matrix(d) && is_integer_matrix(l) && is_integer_matrix(r);
    if (ok) ok = is_unit(Rational_Determinant(l)) && is_unit(Rational_Determinant(r));
    Lib_Error = saved;
    return ok;
}

}  // namespace

void Prepare_Origin_Equations(int32_t n, std::span<const SYMM_OPER_TYPE> x, Mat_View<const RATIONAL> p,
                              Origin_Equations& e) {
    e = Origin_Equations{};
    if (n < 1 || static_cast<std::size_t>(n) > x.size()) return;
    if (p.rows() != 3 || p.cols() != 3) return;
    for (int32_t i = 0; i < n; ++i)
        if (x[i].mat.rows() != 4 || x[i].mat.cols() != 4) return;

    const Err_Type saved = Lib_Error;
    Rational_Matrix p4 = Rational_Matrix::identity(4);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) p4(i, j) = p(i, j);
    const RATIONAL det = Rational_Determinant(p4);
    if (det.numerator == 0) {
        Lib_Error = saved;
        return;
    }
    e.p4i = Rational_Inverse_Matrix(p4);
    Lib_Error = saved;

    // Equations in the setting P: rows 3(i-1)+j.
    const int rows = 3 * n;
    Rational_Matrix a(rows, 3);
    for (int32_t i = 0; i < n; ++i) {
        const Rational_Matrix xs = Rational_MatMul(e.p4i, Rational_MatMul(x[i].mat, p4));
        for (int j = 1; j <= 3; ++j) {
            const int r = 3 * i + j;
            for (int k = 1; k <= 3; ++k)
                a(r, k) = k == j ? Rational_Subtract(xs(j, k), RATIONAL{1, 1}) : Rational_Simplify(xs(j, k));
        }
    }

    // A rational A (a setting that does not keep the lattice) is scaled by
    // the common denominator N of its elements: (A'/N) p = b mod 1 with A'
    // = N A integral, solved as D' y / N = L b mod 1 with p = R y.
    int64_t scale = 1;
    for (int i = 1; i <= rows; ++i)
        for (int k = 1; k <= 3; ++k) {
            const int64_t den = a(i, k).denominator < 0 ? -a(i, k).denominator : a(i, k).denominator;
            if (den == 0) return;
            const int64_t gcd = std::gcd(scale, den);
            if (__builtin_mul_overflow(scale / gcd, den, &scale)) return;
        }
    bool ok;
    if (scale == 1) {
        ok = rational_form(a, e.d, e.l, e.r) || Integer_SmithNormalForm(a, e.d, e.l, e.r);
    } else {
        Rational_Matrix as(rows, 3);
        for (int i = 1; i <= rows; ++i)
            for (int k = 1; k <= 3; ++k) as(i, k) = Rational_Multiply_Int(a(i, k), scale);
        ok = Integer_SmithNormalForm(as, e.d, e.l, e.r);
    }
    Lib_Error = saved;
    if (!ok) return;
    e.n = n;
    e.scale = scale;
    e.p = Rational_Matrix(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) e.p(i, j) = p(i, j);
    e.usable = true;
}

void Solve_Origin_Shift(const Origin_Equations& e, std::span<const SYMM_OPER_TYPE> g,
                        std::span<const SYMM_OPER_TYPE> x, std::array<RATIONAL, 3>& shift, bool& found) {
    found = false;
    if (!e.usable) return;
    const int32_t n = e.n;
    if (static_cast<std::size_t>(n) > g.size() || static_cast<std::size_t>(n) > x.size()) return;
    for (int32_t i = 0; i < n; ++i)
        if (g[i].mat.rows() != 4 || g[i].mat.cols() != 4 || x[i].mat.rows() != 4 || x[i].mat.cols() != 4) return;

    const Err_Type saved = Lib_Error;
    // The translations in the setting: the last column of P^-1 W P is P^-1
    // applied to the last column of W (the last column of P is e4).
    const int rows = 3 * n;
    std::vector<RATIONAL> b(static_cast<std::size_t>(rows));
    for (int32_t i = 0; i < n; ++i)
        for (int j = 1; j <= 3; ++j) {
            RATIONAL tx{}, tg{};
            for (int m = 1; m <= 4; ++m) {
                tx = tx + e.p4i(j, m) * x[i].mat(m, 4);
                tg = tg + e.p4i(j, m) * g[i].mat(m, 4);
            }
            b[static_cast<std::size_t>(3 * i + j - 1)] = Rational_Subtract(tx, tg);
        }

    const std::vector<RATIONAL> c = Rational_MatVec(e.l, Vec_View<const RATIONAL>(b.data(), rows, 1));
    std::array<RATIONAL, 3> y{};
    for (int k = 1; k <= 3; ++k) {
        if (e.d(k, k).numerator == 0) {
            if (!divides(c[k - 1])) {
                Lib_Error = saved;
                return;
            }
            y[k - 1] = RATIONAL{0, 1};
        } else {
            y[k - 1] = Rational_Divide(Rational_Multiply_Int(c[k - 1], e.scale), e.d(k, k));
        }
    }
    for (int q = 4; q <= rows; ++q)
        if (!divides(c[q - 1])) {
            Lib_Error = saved;
            return;
        }
    const std::vector<RATIONAL> py = Rational_MatVec(
        e.p, Vec_View<const RATIONAL>(Rational_MatVec(e.r, Vec_View<const RATIONAL>(y.data(), 3, 1)).data(), 3, 1));
    Lib_Error = saved;
    for (int k = 0; k < 3; ++k) shift[k] = Rational_Simplify(py[k]);
    found = true;
}

void Get_Origin_Shift(int32_t n, std::span<const SYMM_OPER_TYPE> g, std::span<const SYMM_OPER_TYPE> x,
                      Mat_View<const RATIONAL> p, std::array<RATIONAL, 3>& shift, bool& found) {
    found = false;
    if (n < 1 || static_cast<std::size_t>(n) > g.size() || static_cast<std::size_t>(n) > x.size()) return;
    Origin_Equations e;
    Prepare_Origin_Equations(n, x, p, e);
    Solve_Origin_Shift(e, g, x, shift, found);
}

}  // namespace vtlo
