// Rotation analysis of single rotation parts and operator lists: order codes,
// operators of an order, rotation axes, lattice vectors perpendicular to an
// axis, sense of rotation, handedness, smallest integer vectors and the
// pseudo-standard basis perpendicular to a principal axis.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"

namespace vtlo {

namespace {

// Classifies rotation parts by determinant and trace, and derives directions from them by exact
// rational elimination. Improper parts are first negated, so a rotoinversion is handled as the
// rotation it contains. For one main axis the calls build on each other: Get_Rotations picks an
// operator, Get_Rotation_Axis gives its direction, Get_Vecperp_To_Rotaxis four vectors in the
// plane normal to it, and Get_Pseudo_Standard_Base the two that make the smallest cell. Directions
// are brought to small integers by Smallest_Integer_Vector. Errors go to the shared Lib_Error,
// which several of these methods clear on entry, so it must be read after each call.
constexpr int Primes_Below_100[25] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                                      43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

bool Is_Zero(const RATIONAL& r) { return r.numerator == 0; }

// Determinant +1: +1; -1: -1 (compared on the stored fields of the reduced
// value); anything else 0.
int Unit_Sign(const RATIONAL& det) {
    const RATIONAL d = Rational_Simplify(det);
    // The fields of 0/0 are equal as well; the denominator test keeps it from counting as +1.
    if (d.numerator == d.denominator && d.denominator != 0) return 1;
    if (d.numerator == -d.denominator && d.denominator != 0) return -1;
    return 0;
}

// Takes the leading 3 x 3 block, so a larger operator matrix with a translation column can be
// passed as it is.
Rational_Matrix Block3(Mat_View<const RATIONAL> w) {
    Rational_Matrix m(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = (i <= w.rows() && j <= w.cols()) ? w(i, j) : RATIONAL{};
    return m;
}

Rational_Matrix Negated(const Rational_Matrix& a) {
    Rational_Matrix m(a.rows(), a.cols());
    for (int i = 1; i <= a.rows(); ++i)
        for (int j = 1; j <= a.cols(); ++j) m(i, j) = Rational_Negate(a(i, j));
    return m;
}

// Proper part W' (W or -W) when det W is +-1; false otherwise.
bool Proper_Part(Mat_View<const RATIONAL> w, Rational_Matrix& wp) {
    // wp is overwritten even when the result is false. Negating a 3 x 3 matrix flips its
    // determinant: the mirror diag(1,1,-1) becomes the twofold rotation diag(-1,-1,1).
    wp = Block3(w);
    const int s = Unit_Sign(Rational_Determinant(wp.view()));
    if (s == 0) return false;
    if (s < 0) wp = Negated(wp);
    return true;
}

bool Integral_Value(const RATIONAL& r, int64_t& value) {
    // The division test also accepts an unreduced value: 6/3 gives 2. On false, value keeps what
    // it held.
    if (r.denominator == 0 || r.numerator % r.denominator != 0) return false;
    value = r.numerator / r.denominator;
    return true;
}

// Determinant and trace of the leading 3 x 3 block of w (zero where w has no
// element) in plain integers, when every element of the block is an integer
// below 2^20 in magnitude: the exact values. False for any other block.
bool integer_det_trace(Mat_View<const RATIONAL> w, int64_t& det, int64_t& trace) {
    // The bound keeps the determinant inside 64 bits: six products of three elements stay below 6
    // * 2^60, which is less than 2^63.
    constexpr int64_t Limit = int64_t{1} << 20;
    int64_t m[3][3];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            int64_t v = 0;
            if (i <= w.rows() && j <= w.cols()) {
                const RATIONAL& x = w(i, j);
                if (x.denominator != 1 || x.numerator <= -Limit || x.numerator >= Limit) return false;
                v = x.numerator;
            }
            m[i - 1][j - 1] = v;
        }
    det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    trace = m[0][0] + m[1][1] + m[2][2];
    return true;
}

// Signed volume of the cell spanned by three columns; the base search below compares its
// magnitude.
RATIONAL Det3(const std::array<RATIONAL, 3>& c1, const std::array<RATIONAL, 3>& c2, Vec_View<const RATIONAL> c3) {
    Rational_Matrix m(3, 3);
    for (int i = 1; i <= 3; ++i) {
        m(i, 1) = c1[i - 1];
        m(i, 2) = c2[i - 1];
        m(i, 3) = i <= c3.size() ? c3(i) : RATIONAL{};
    }
    return Rational_Determinant(m.view());
}

std::array<RATIONAL, 3> Column(Mat_View<const RATIONAL> m, int j) {
    return {m(1, j), m(2, j), m(3, j)};
}

}  // namespace

void Smallest_Integer_Vector(Vec_View<RATIONAL> v) {
    const int n = v.size();
    if (n < 1 || Rational_Is_Null_Vector(v)) return;
    for (int i = 1; i <= n; ++i) {
        // The denominator is read afresh for each i, after the earlier multiplications:
        // (1/2,1/4,0) becomes (1,1/2,0) with d = 2, then (2,1,0) with d = 2 again.
        const int64_t d = v(i).denominator;
        for (int k = 1; k <= n; ++k) v(k) = Rational_Int_Multiply(d, v(k));
    }
    // A zero denominator (not a number) clears the vector: nothing to divide.
    if (Rational_Is_Null_Vector(v)) return;
    // Integers (the usual case) are divided in integers: v/p is integral
    // exactly when p divides v.
    bool integers = true;
    for (int k = 1; k <= n; ++k)
        if (v(k).denominator != 1 || v(k).numerator == INT64_MIN) integers = false;
    if (integers) {
        // A prime is applied until it no longer divides: (12,18,0) becomes (6,9,0) by 2 and
        // (2,3,0) by 3. Common factors made of primes above 97 stay. The vector must not be null
        // here, because zeros are divisible without end.
        for (int p : Primes_Below_100)
            for (;;) {
                bool divisible = true;
                for (int k = 1; k <= n && divisible; ++k) divisible = v(k).numerator % p == 0;
                if (!divisible) break;
                for (int k = 1; k <= n; ++k) v(k).numerator /= p;
            }
        return;
    }
    // The quotients are collected in q first, so that v changes only when the whole vector is
    // divisible.
    std::vector<RATIONAL> q(static_cast<std::size_t>(n));
    for (int p : Primes_Below_100) {
        for (;;) {
            bool integral = true;
            for (int k = 1; k <= n; ++k) {
                q[static_cast<std::size_t>(k - 1)] = Rational_Divide(v(k), Rational_Set_Int(p, 1));
                if (q[static_cast<std::size_t>(k - 1)].denominator != 1) integral = false;
            }
            if (!integral) break;
            for (int k = 1; k <= n; ++k) v(k) = q[static_cast<std::size_t>(k - 1)];
        }
    }
}

// Determinant and trace are rounded to the nearest integer before they are coded, so a
// non-integral matrix raises no error here. Any error pending in Lib_Error is lost by the call.
// Callers that need only the order take the absolute value.
int32_t Get_Rotation_Order(Mat_View<const RATIONAL> w) {
    Clear_Error();
    const Rational_Matrix m = Block3(w);
    return identify_detail::rotation_order_code(Rational_Nint(Rational_Determinant(m.view())),
                                                Rational_Nint(Rational_Trace(m.view())));
}

// Fills table with one row per match: the 1-based operator number and its determinant, +1 or -1.
// Only the first count rows are meaningful; the table has n rows and the others stay 0. On error,
// count covers the operators matched before the failing one.
void Get_Rotations(int32_t n, std::span<const SYMM_OPER_TYPE> op, int32_t order, int32_t& count,
                   Matrix<int32_t>& table) {
    Clear_Error();
    count = 0;
    table = Matrix<int32_t>(std::max(n, 0), 2, 0);
    if (n < 1) return;
    int trace = 0;
    // A rotation by an angle t has trace 1 + 2 cos t in any basis: 180 degrees gives -1, 120 gives
    // 0, 90 gives 1 and 60 gives 2.
    switch (order) {
        case 1: trace = 3; break;
        case 2: trace = -1; break;
        case 3: trace = 0; break;
        case 4: trace = 1; break;
        case 6: trace = 2; break;
        default: return;   // no crystallographic rotation of that order: nothing selected
    }
    // n may exceed the operators supplied; the span's size limits the loop.
    const int nops = std::min<int>(n, static_cast<int>(op.size()));
    for (int k = 1; k <= nops; ++k) {
        int64_t d = 0, t = 0;
        if (integer_det_trace(op[static_cast<std::size_t>(k - 1)].mat.view(), d, t)) {
            // For an improper operator both signs flip: a mirror has determinant -1 and trace 1
            // and is listed under order 2.
            if ((d == 1 && t == trace) || (d == -1 && t == -trace)) {
                ++count;
                table(count, 1) = k;
                table(count, 2) = static_cast<int32_t>(d);
            }
            continue;
        }
        const Rational_Matrix r = Block3(op[static_cast<std::size_t>(k - 1)].mat.view());
        // Reached only when an element is a fraction or too large. Determinant and trace do not
        // depend on the basis, so they must still be integers for a symmetry operator.
        if (!Integral_Value(Rational_Determinant(r.view()), d)) {
            Set_Error_Msg(1, "Get_Rotations@SPACEG: Determinant is not an integer.");
            return;
        }
        if (!Integral_Value(Rational_Trace(r.view()), t)) {
            Set_Error_Msg(1, "Get_Rotations@SPACEG: Trace is not an integer.");
            return;
        }
        if ((d == 1 && t == trace) || (d == -1 && t == -trace)) {
            ++count;
            table(count, 1) = k;
            table(count, 2) = static_cast<int32_t>(d);
        }
    }
}

// Solves (W' - I) x = 0 for the direction that the rotation leaves fixed. Lib_Error is not cleared
// on entry, so a caller that tests it afterwards must start with it clear. On failure the result
// is the zero vector.
std::array<RATIONAL, 3> Get_Rotation_Axis(Mat_View<const RATIONAL> w) {
    std::array<RATIONAL, 3> x{RATIONAL{0, 1}, RATIONAL{0, 1}, RATIONAL{0, 1}};
    Rational_Matrix u;
    if (!Proper_Part(w, u)) {
        Set_Error_Msg(1, "Get_Rotation_Axis@SPACEG:  Determinant is not +-1");
        return x;
    }
    for (int i = 1; i <= 3; ++i) u(i, i) = Rational_Subtract(u(i, i), RATIONAL{1, 1});
    Rational_RowEchelon(u.view());
    // A proper rotation fixes one line, hence rank two. The identity gives rank zero and is
    // refused here.
    if (Rational_Rank(u.view()) != 2) {
        Set_Error_Msg(1, "Get_Rotation_Axis@SPACEG: Rank of matrix U is not two");
        return x;
    }
    // z counts the leading zeros of each row, 3 for a null row. Sorting by it moves null rows to
    // the bottom, as the back substitution needs.
    std::array<int, 3> z{};
    for (int i = 1; i <= 3; ++i) {
        int c = 0;
        for (int j = 1; j <= 3 && Is_Zero(u(i, j)); ++j) ++c;
        z[static_cast<std::size_t>(i - 1)] = c;
    }
    auto swap_rows = [&](int a, int b) {
        for (int j = 1; j <= 3; ++j) std::swap(u(a, j), u(b, j));
        // The counts must move with their rows, or the next comparison would use stale values.
        std::swap(z[static_cast<std::size_t>(a - 1)], z[static_cast<std::size_t>(b - 1)]);
    };
    for (;;) {
        bool exchanged = false;
        if (z[1] < z[0]) {
            swap_rows(1, 2);
            exchanged = true;
        }
        if (z[2] < z[1]) {
            swap_rows(2, 3);
            exchanged = true;
        }
        if (!exchanged) break;
    }
    // x3 is zero when a row forces it, otherwise it is free and set to 1. Fourfold along c: the
    // rows (-1,-1,0), (0,-2,0) and a null row leave x3 = 1 and give x2 = 0 and x1 = 0.
    RATIONAL x1, x2, x3;
    if (!Is_Zero(u(3, 3)))
        x3 = RATIONAL{0, 1};
    else if (!Is_Zero(u(2, 3)) && Is_Zero(u(2, 2)))
        x3 = RATIONAL{0, 1};
    else
        x3 = RATIONAL{1, 1};
    if (!Is_Zero(u(2, 2))) {
        x2 = Rational_Negate(Rational_Divide(Rational_Multiply(u(2, 3), x3), u(2, 2)));
        if (Is_Zero(u(1, 1)))
            x1 = RATIONAL{1, 1};
        else
            x1 = Rational_Negate(Rational_Divide(
                Rational_Add(Rational_Multiply(u(1, 2), x2), Rational_Multiply(u(1, 3), x3)), u(1, 1)));
    } else if (Is_Zero(u(1, 2))) {
        // The second component is free here. For the twofold rotation diag(-1,1,-1) the rows are
        // (-2,0,0) and (0,0,-2), so x3 = 0, x2 = 1, x1 = 0 and the axis is [0,1,0].
        x2 = RATIONAL{1, 1};
        x1 = Rational_Negate(Rational_Divide(
            Rational_Add(Rational_Multiply(u(1, 2), x2), Rational_Multiply(u(1, 3), x3)), u(1, 1)));
    } else {
        // One equation links x1 and x2, so x1 is fixed at 1 and x2 follows. For diag(1,-1,-1) the
        // rows (0,-2,0) and (0,0,-2) give [1,0,0].
        x1 = RATIONAL{1, 1};
        x2 = Rational_Negate(Rational_Divide(
            Rational_Add(Rational_Multiply(u(1, 1), x1), Rational_Multiply(u(1, 3), x3)), u(1, 2)));
    }
    x = {x1, x2, x3};
    Smallest_Integer_Vector(Vec_View<RATIONAL>(x));
    // The last non-zero component is made positive, so that a rotation and its inverse give the
    // same vector: [1,-1,0] is returned as [-1,1,0].
    for (int i = 2; i >= 0; --i) {
        const RATIONAL& c = x[static_cast<std::size_t>(i)];
        if (Is_Zero(c)) continue;
        if (Rational_Less(c, RATIONAL{0, 1}))
            for (RATIONAL& e : x) e = Rational_Negate(e);
        break;
    }
    return x;
}

// Returns four lattice vectors as columns, perpendicular to the axis of w and no two of them
// collinear. They are candidates for Get_Pseudo_Standard_Base, not yet a basis.
Rational_Matrix Get_Vecperp_To_Rotaxis(Mat_View<const RATIONAL> w) {
    Clear_Error();
    Rational_Matrix r(3, 4);
    Rational_Matrix wp;
    if (!Proper_Part(w, wp)) {
        Set_Error_Msg(1, "Get_Vecperp_To_Rotaxis@SPACEG:  Determinant is not +-1");
        return r;
    }
    const int m = std::abs(Get_Rotation_Order(wp.view()));
    // s becomes W' + W'^2 + ... + W'^m. The sum cancels whatever is perpendicular to the axis, so
    // its one independent row (a,b,c) is the equation ax + by + cz = 0 of the wanted plane. For
    // diag(-1,-1,1), m = 2 and the sum is diag(0,0,2), the plane z = 0.
    Rational_Matrix s = wp, p = wp;
    for (int k = 1; k <= m - 1; ++k) {
        p = Rational_MatMul(p.view(), wp.view());
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s(i, j) = Rational_Add(s(i, j), p(i, j));
    }
    Rational_RowEchelon(s.view());
    // The identity fails here: m is 1, the sum is the identity itself and its rank is three.
    if (Rational_Rank(s.view()) != 1) {
        Set_Error_Msg(1, "Get_Vecperp_To_Rotaxis@SPACEG: Rank of matrix U is not one");
        return r;
    }
    RATIONAL a{0, 1}, b{0, 1}, c{0, 1};
    // Elimination may leave the non-zero row in any position, so it is looked for.
    for (int i = 1; i <= 3; ++i) {
        if (Is_Zero(s(i, 1)) && Is_Zero(s(i, 2)) && Is_Zero(s(i, 3))) continue;
        a = s(i, 1);
        b = s(i, 2);
        c = s(i, 3);
        break;
    }
    const RATIONAL one{1, 1}, zero{0, 1}, mone{-1, 1};
    auto q = [](const RATIONAL& num, const RATIONAL& den) { return Rational_Negate(Rational_Divide(num, den)); };
    std::array<std::array<RATIONAL, 3>, 4> col;
    const bool za = Is_Zero(a), zb = Is_Zero(b), zc = Is_Zero(c);
    // Each case divides only by a coefficient known to be non-zero and solves the plane equation
    // for four simple choices of the other two components. (1,1,1) gives [1,0,-1], [0,1,-1],
    // [1,1,-2] and [1,-1,0].
    if (!za && !zb && !zc) {
        col = {{{one, zero, q(a, c)},
                {zero, one, q(b, c)},
                {one, one, q(Rational_Add(a, b), c)},
                {one, mone, q(Rational_Subtract(a, b), c)}}};
    } else if (za && !zb && !zc) {
        col = {{{one, zero, zero}, {zero, one, q(b, c)}, {one, one, q(b, c)}, {mone, one, q(b, c)}}};
    } else if (!za && zb && !zc) {
        col = {{{zero, one, zero}, {one, zero, q(a, c)}, {one, one, q(a, c)}, {one, mone, q(a, c)}}};
    } else if (!za && !zb && zc) {
        col = {{{zero, zero, one}, {one, q(a, b), zero}, {one, q(a, b), one}, {one, q(a, b), mone}}};
    } else if (!za) {
        col = {{{zero, one, zero}, {zero, zero, one}, {zero, one, one}, {zero, one, mone}}};
    } else if (!zb) {
        col = {{{one, zero, zero}, {zero, zero, one}, {one, zero, one}, {one, zero, mone}}};
    } else {
        col = {{{one, zero, zero}, {zero, one, zero}, {one, one, zero}, {one, mone, zero}}};
    }
    for (int j = 1; j <= 4; ++j) {
        std::array<RATIONAL, 3>& v = col[static_cast<std::size_t>(j - 1)];
        // Solutions can be fractional: the plane (0,1,2) gives [0,1,-1/2], stored as [0,2,-1].
        Smallest_Integer_Vector(Vec_View<RATIONAL>(v));
        for (int i = 1; i <= 3; ++i) r(i, j) = v[static_cast<std::size_t>(i - 1)];
    }
    return r;
}

// Tests the sign of the determinant of (u, x, W'x) for a vector x off the axis. With u = [0,0,1],
// a rotation by +90 degrees has wp(2, 1) = 1 and gives true, its inverse -1 and false. A twofold
// rotation gives zero, hence false.
bool Is_Positive_Rotation_Sense(Mat_View<const RATIONAL> w, Vec_View<const RATIONAL> u) {
    Rational_Matrix wp = Block3(w);
    if (Rational_Less(Rational_Determinant(wp.view()), RATIONAL{0, 1})) wp = Negated(wp);
    const RATIONAL zero{0, 1};
    // When u lies along a, the first basis vector is no use as x because the determinant would
    // vanish; the second one is taken instead.
    if (Is_Zero(u(2)) && Is_Zero(u(3))) return Rational_Greater(Rational_Multiply(u(1), wp(3, 2)), zero);
    return Rational_Greater(Rational_Subtract(Rational_Multiply(wp(2, 1), u(3)), Rational_Multiply(wp(3, 1), u(2))),
                            zero);
}

// Exchanging the first two columns changes the sign of the determinant and leaves the third
// column, where the main axis stands, in place. A singular basis is left as it is.
void Set_Right_Handed_Basis(Mat_View<RATIONAL> b) {
    if (Rational_Less(Rational_Determinant(b), RATIONAL{0, 1}))
        for (int i = 1; i <= b.rows(); ++i) std::swap(b(i, 1), b(i, 2));
}

// perp is expected to hold the four columns of Get_Vecperp_To_Rotaxis for the same w. first and
// second are written only for orders 2, 3, 4 and 6; after an error, or for the identity, they keep
// their contents.
void Get_Pseudo_Standard_Base(Mat_View<const RATIONAL> w, Mat_View<const RATIONAL> perp,
                              Vec_View<const RATIONAL> axis, Vec_View<RATIONAL> first,
                              Vec_View<RATIONAL> second) {
    Clear_Error();
    Rational_Matrix wp;
    if (!Proper_Part(w, wp)) {
        Set_Error_Msg(1, "Get_Pseudo_Standard_Base@SPACEG: Determinant is not +-1");
        return;
    }
    const int n = std::abs(Get_Rotation_Order(wp.view()));
    std::array<RATIONAL, 3> a{}, b{};
    // A twofold rotation turns a perpendicular vector into its own negative, so it cannot supply
    // the second vector. The six pairs of columns are compared instead.
    if (n == 2) {
        static constexpr int pairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
        bool have = false;
        RATIONAL best;
        for (const auto& pr : pairs) {
            const auto vi = Column(perp, pr[0]);
            const auto vj = Column(perp, pr[1]);
            const RATIONAL d = Rational_Simplify(Rational_Abs(Rational_Simplify(Det3(vi, vj, axis))));
            // Reduction to integers can lengthen vectors, so the first pair need not be the
            // smallest. In the plane (1,1,2), [2,0,-1] and [0,2,-1] span twice the area of
            // [2,0,-1] and [1,1,-1]. On a tie the earlier pair stays.
            if (!have || Rational_Less(d, best)) {
                have = true;
                best = d;
                a = vi;
                b = vj;
            }
        }
    } else if (n == 3 || n == 4 || n == 6) {
        bool have = false;
        RATIONAL best;
        for (int k = 1; k <= 4; ++k) {
            const auto vk = Column(perp, k);
            // The second vector is the image of the first, which makes the two equivalent by
            // symmetry. Fourfold along c: [1,0,0] and [0,1,0] give volume 1, while [1,1,0] and
            // [-1,1,0] give 2, so the former are kept.
            const std::vector<RATIONAL> img = Rational_MatVec(wp.view(), Vec_View<const RATIONAL>(vk));
            const std::array<RATIONAL, 3> wk{img[0], img[1], img[2]};
            const RATIONAL d = Rational_Simplify(Rational_Abs(Rational_Simplify(Det3(vk, wk, axis))));
            if (!have || Rational_Less(d, best)) {
                have = true;
                best = d;
                a = vk;
                b = wk;
            }
        }
    } else {
        return;
    }
    for (int i = 1; i <= 3 && i <= first.size(); ++i) first(i) = a[static_cast<std::size_t>(i - 1)];
    for (int i = 1; i <= 3 && i <= second.size(); ++i) second(i) = b[static_cast<std::size_t>(i - 1)];
}

}  // namespace vtlo
