// Common origin shift of paired operators: the listed cases, an exhaustive
// search on a grid of 1/72 for generator sets of every Laue class in several
// settings, and the integer diagonal form behind it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

using namespace vtlo;

namespace {

RATIONAL q(int64_t n, int64_t d = 1) { return Rational_Simplify(RATIONAL{n, d}); }

SYMM_OPER_TYPE op(const std::string& symb) {
    SYMM_OPER_TYPE o = Get_Op_From_Symb(symb);
    EXPECT_EQ(Lib_Error.ierr, 0) << symb;
    return o;
}

Rational_Matrix mat3(std::initializer_list<RATIONAL> v) {
    Rational_Matrix m(3, 3);
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
    return m;
}

Rational_Matrix scaled_identity(int64_t k) {
    Rational_Matrix m = Rational_Matrix::identity(3);
    for (int i = 1; i <= 3; ++i) m(i, i) = q(k);
    return m;
}

bool eq(const RATIONAL& a, const RATIONAL& b) { return Rational_Equal(a, b); }

}  // namespace

// The listed cases: a single pair each, with the setting and the expected shift.
TEST(OriginShift, ListedCases) {
    struct Case {
        const char* group;
        const char* partner;
        int64_t extra;   // whole lattice steps added to the partner's x translation
        int64_t pscale;  // P = pscale * identity
        bool found;
        std::array<RATIONAL, 3> shift;
    };
    const Case cases[] = {
        {"-x,-y,z", "-x,-y,z", 0, 1, true, {q(0), q(0), q(0)}},
        {"x,y,z", "x+1/2,y,z", 0, 1, false, {}},
        {"x,y,z", "x,y,z", 1, 1, true, {q(0), q(0), q(0)}},
        {"x,y,z", "x,y,z", 1, 2, false, {}},
        {"-x,-y,-z", "-x+1/2,-y,-z", 0, 1, true, {q(-1, 4), q(0), q(0)}},
        {"-x,-y,-z", "-x,-y,-z", 1, 2, true, {q(-1, 2), q(0), q(0)}},
        {"-x,-y,z", "-x,-y,z+1/2", 0, 1, false, {}},
    };
    for (const Case& c : cases) {
        Clear_Error();
        std::vector<SYMM_OPER_TYPE> g{op(c.group)}, x{op(c.partner)};
        x[0].mat(1, 4) = Rational_Add(x[0].mat(1, 4), q(c.extra));
        const Rational_Matrix p = scaled_identity(c.pscale);
        std::array<RATIONAL, 3> shift{q(7), q(7), q(7)};
        bool found = !c.found;
        Get_Origin_Shift(1, g, x, p, shift, found);
        EXPECT_EQ(found, c.found) << c.group << " / " << c.partner << " +" << c.extra << " P=" << c.pscale;
        for (int k = 0; k < 3; ++k) {
            if (c.found)
                EXPECT_TRUE(eq(shift[k], c.shift[k])) << c.group << " / " << c.partner << " k=" << k;
            else
                EXPECT_TRUE(eq(shift[k], q(7))) << "a failed call keeps the shift";
        }
        EXPECT_EQ(Lib_Error.ierr, 0);
    }
}

TEST(OriginShift, FailedCallKeepsEarlierShiftAndErrorRecord) {
    const std::vector<SYMM_OPER_TYPE> g{op("-x,-y,-z")}, x{op("-x+1/2,-y,-z")};
    const std::vector<SYMM_OPER_TYPE> g2{op("-x,-y,z")}, x2{op("-x,-y,z+1/2")};
    const Rational_Matrix id = Rational_Matrix::identity(3);
    std::array<RATIONAL, 3> shift{};
    bool found = false;
    Get_Origin_Shift(1, g, x, id, shift, found);
    ASSERT_TRUE(found);
    Set_Error_Msg(1, "earlier message");
    Get_Origin_Shift(1, g2, x2, id, shift, found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(eq(shift[0], q(-1, 4)) && eq(shift[1], q(0)) && eq(shift[2], q(0)));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "earlier message");
    Clear_Error();
}

TEST(OriginShift, RefusedInputs) {
    const std::vector<SYMM_OPER_TYPE> g{op("-x,-y,-z")}, x{op("-x+1/2,-y,-z")};
    std::array<RATIONAL, 3> shift{q(5), q(5), q(5)};
    bool found = true;
    // singular setting
    Get_Origin_Shift(1, g, x, mat3({q(1), q(0), q(0), q(0), q(1), q(0), q(1), q(1), q(0)}), shift, found);
    EXPECT_FALSE(found);
    // a count beyond the lists, none at all
    found = true;
    Get_Origin_Shift(2, g, x, Rational_Matrix::identity(3), shift, found);
    EXPECT_FALSE(found);
    found = true;
    Get_Origin_Shift(0, g, x, Rational_Matrix::identity(3), shift, found);
    EXPECT_FALSE(found);
    // operators of another dimension
    const std::vector<SYMM_OPER_TYPE> g2{op("-x,-y")}, x2{op("-x+1/2,-y")};
    found = true;
    Get_Origin_Shift(1, g2, x2, Rational_Matrix::identity(3), shift, found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(eq(shift[0], q(5)));
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// The trigonal generators of P 32 2 1 in their standard setting: the rotation
// parts for which the diagonalisation by exact division gives non-integral
// transformation matrices. Solvable systems must be solved.
TEST(OriginShift, TrigonalGeneratorsSolved) {
    const std::vector<SYMM_OPER_TYPE> x{op("-y,x-y,z+2/3"), op("y,x,-z")};
    struct Case {
        std::vector<std::string> g;
        bool found;
    };
    const Case cases[] = {
        {{"-y,x-y,z+2/3", "y,x,-z"}, true},
        {{"-y+1/3,x-y+2/3,z+2/3", "y+1/3,x-1/3,-z"}, true},  // origin moved by (1/3, 0, 0)
        {{"-y,x-y,z+1/3", "y,x,-z"}, false},                 // the other enantiomorph's screw
        {{"-y,x-y,z+2/3", "y,x,-z+1/2"}, true},
    };
    for (const Case& c : cases) {
        std::vector<SYMM_OPER_TYPE> g;
        for (const auto& s : c.g) g.push_back(op(s));
        std::array<RATIONAL, 3> shift{};
        bool found = !c.found;
        Get_Origin_Shift(2, g, x, Rational_Matrix::identity(3), shift, found);
        EXPECT_EQ(found, c.found) << c.g[0] << "; " << c.g[1];
        if (!found) continue;
        // (W - I) p = T - G modulo integers for both pairs
        for (int i = 0; i < 2; ++i)
            for (int j = 1; j <= 3; ++j) {
                RATIONAL v = Rational_Subtract(g[i].mat(j, 4), x[i].mat(j, 4));
                for (int k = 1; k <= 3; ++k)
                    v = Rational_Add(v, Rational_Multiply(Rational_Subtract(x[i].mat(j, k), q(j == k)), shift[k - 1]));
                EXPECT_EQ(Rational_Simplify(v).denominator, 1) << c.g[0] << " pair " << i << " row " << j;
            }
    }
}

namespace {

// Integer 3 x 3 rotation of a triplet such as "-y,x-y,z".
std::array<std::array<int64_t, 3>, 3> rotation(const std::string& symb) {
    const SYMM_OPER_TYPE o = op(symb);
    std::array<std::array<int64_t, 3>, 3> w{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) w[i][j] = o.mat(i + 1, j + 1).numerator / o.mat(i + 1, j + 1).denominator;
    return w;
}

// Operator of the setting (rotation w, translation t) written in the
// original coordinates: P4 M P4^-1.
SYMM_OPER_TYPE to_original(const std::array<std::array<int64_t, 3>, 3>& w, const std::array<RATIONAL, 3>& t,
                           const Rational_Matrix& p4, const Rational_Matrix& p4i) {
    Rational_Matrix m = Rational_Matrix::identity(4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) m(i, j) = q(w[i - 1][j - 1]);
        m(i, 4) = t[i - 1];
    }
    SYMM_OPER_TYPE o;
    o.mat = Rational_MatMul(p4, Rational_MatMul(m, p4i));
    return o;
}

// Exhaustive search: a shift p on the grid of 1/72 (in the setting's
// coordinates) with (W_i - I) p = b_i modulo integers for every pair; b_i
// has denominators dividing 12, so 72 b_i is integral.
bool grid_solution(const std::vector<std::array<std::array<int64_t, 3>, 3>>& w,
                   const std::vector<std::array<int64_t, 3>>& b72) {
    for (int p1 = 0; p1 < 72; ++p1)
        for (int p2 = 0; p2 < 72; ++p2)
            for (int p3 = 0; p3 < 72; ++p3) {
                const int64_t pv[3] = {p1, p2, p3};
                bool ok = true;
                for (std::size_t i = 0; i < w.size() && ok; ++i)
                    for (int j = 0; j < 3 && ok; ++j) {
                        int64_t s = -b72[i][j] - pv[j];
                        for (int k = 0; k < 3; ++k) s += w[i][j][k] * pv[k];
                        ok = s % 72 == 0;
                    }
                if (ok) return true;
            }
    return false;
}

}  // namespace

TEST(OriginShift, AgreesWithExhaustiveSearch) {
    // Generator rotations of every Laue class (in the axes of the setting),
    // and subsets of them for the acentric groups.
    const std::vector<std::vector<std::string>> classes = {
        {"-x,-y,-z"},
        {"-x,y,-z", "-x,-y,-z"},
        {"-x,y,-z"},
        {"-x,-y,z", "-x,y,-z", "-x,-y,-z"},
        {"-x,-y,z", "x,-y,z"},
        {"-y,x,z", "-x,-y,-z"},
        {"y,-x,-z"},
        {"-y,x,z", "x,-y,-z", "-x,-y,-z"},
        {"y,-x,-z", "-x,y,-z"},
        {"-y,x-y,z", "-x,-y,-z"},
        {"-y,x-y,z", "y,x,-z"},
        {"-y,x-y,z", "-y,-x,z", "-x,-y,-z"},
        {"-y,x-y,z", "-x+y,y,-z"},
        {"x-y,x,z", "-x,-y,-z"},
        {"-x+y,-x,-z"},
        {"x-y,x,z", "y,x,-z", "-x,-y,-z"},
        {"z,x,y", "-x,-y,z", "-x,y,-z", "-x,-y,-z"},
        {"z,x,y", "-y,x,z", "-x,-y,-z"},
        {"z,x,y", "y,-x,-z"},
        {"-z,-x,-y"},  // the rhombohedral -3 on primitive axes
    };
    // Settings: identity, doubled and centred-to-primitive cells, the
    // rhombohedral cell on hexagonal axes and the doubled cell.
    const RATIONAL h = q(1, 2), t = q(1, 3), tt = q(2, 3);
    const std::vector<Rational_Matrix> settings = {
        Rational_Matrix::identity(3),
        mat3({q(1), q(1), q(0), q(-1), q(1), q(0), q(0), q(0), q(1)}),
        mat3({q(0), h, h, h, q(0), h, h, h, q(0)}),
        mat3({q(-1, 2), h, h, h, q(-1, 2), h, h, h, q(-1, 2)}),
        mat3({tt, q(-1, 3), q(-1, 3), t, t, q(-2, 3), t, t, t}),
        scaled_identity(2),
        mat3({q(0), q(1), q(0), q(0), q(0), q(1), q(1), q(0), q(0)}),
    };
    const std::vector<RATIONAL> fractions = {q(0), q(1, 2), q(1, 3), q(2, 3), q(1, 4), q(3, 4), q(1, 6), q(5, 6)};
    std::mt19937 rng(20261219);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int solvable = 0, unsolvable = 0;
    for (const auto& cls : classes) {
        std::vector<std::array<std::array<int64_t, 3>, 3>> w;
        for (const auto& s : cls) w.push_back(rotation(s));
        const int n = static_cast<int>(w.size());
        for (const Rational_Matrix& p : settings) {
            Rational_Matrix p4 = Rational_Matrix::identity(4);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) p4(i, j) = p(i, j);
            const Rational_Matrix p4i = Rational_Inverse_Matrix(p4);
            for (int draw = 0; draw < 6; ++draw) {
                // Even draws: the group's translations made from the partner's by
                // an origin shift on the grid of 1/24 plus lattice translations,
                // so a shift exists; odd draws: independent random translations.
                std::array<int64_t, 3> shift24{pick(24), pick(24), pick(24)};
                std::vector<SYMM_OPER_TYPE> g, x;
                std::vector<std::array<int64_t, 3>> b72;
                for (int i = 0; i < n; ++i) {
                    std::array<RATIONAL, 3> tx{}, tg{};
                    std::array<int64_t, 3> b{};
                    for (int j = 0; j < 3; ++j) {
                        tx[j] = fractions[pick(8)];
                        if (draw % 2 == 0) {
                            // G = T - (W - I) p + integer
                            int64_t wp = -shift24[j];
                            for (int k = 0; k < 3; ++k) wp += w[i][j][k] * shift24[k];
                            tg[j] = Rational_Add(Rational_Subtract(tx[j], q(wp, 24)), q(pick(3) - 1));
                        } else {
                            tg[j] = Rational_Add(fractions[pick(8)], q(pick(3) - 1));
                        }
                        const RATIONAL diff = Rational_Multiply_Int(Rational_Subtract(tx[j], tg[j]), 72);
                        ASSERT_EQ(diff.denominator, 1);
                        b[j] = diff.numerator;
                    }
                    x.push_back(to_original(w[i], tx, p4, p4i));
                    g.push_back(to_original(w[i], tg, p4, p4i));
                    b72.push_back(b);
                }
                const bool expected = grid_solution(w, b72);
                if (draw % 2 == 0) {
                    EXPECT_TRUE(expected);
                }
                std::array<RATIONAL, 3> shift{};
                bool found = !expected;
                Clear_Error();
                Get_Origin_Shift(n, g, x, p, shift, found);
                EXPECT_EQ(Lib_Error.ierr, 0);
                ASSERT_EQ(found, expected) << cls[0] << " (" << n << " pairs), setting " << (&p - settings.data())
                                           << ", draw " << draw;
                (expected ? solvable : unsolvable)++;
                if (!found) continue;
                // The returned shift, in the setting, satisfies every pair.
                const std::vector<RATIONAL> ps = Rational_MatVec(Rational_Inverse_Matrix(p), shift);
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < 3; ++j) {
                        RATIONAL v = q(-b72[i][j], 72);
                        for (int k = 0; k < 3; ++k)
                            v = Rational_Add(v, Rational_Multiply_Int(ps[k], w[i][j][k] - (j == k ? 1 : 0)));
                        EXPECT_EQ(Rational_Simplify(v).denominator, 1)
                            << cls[0] << " setting " << (&p - settings.data()) << " pair " << i << " row " << j;
                    }
            }
        }
    }
    // Both outcomes are met many times.
    EXPECT_GT(unsolvable, 0);
    EXPECT_GT(solvable, 0);
}

// The integer diagonal form: D = L A R, D diagonal, L and R unimodular, for
// stacked rotation systems and matrices the exact-division form mishandles.
TEST(IntegerSmithForm, DiagonalWithUnimodularSteps) {
    const std::vector<std::vector<int64_t>> mats = {
        // 3 x 3 rows, then stacked 6 x 3 (two pairs), a 2 x 4 and a zero matrix
        {-1, -1, 0, 1, -2, 0, 0, 0, 0, -1, 1, 0, 1, -1, 0, 0, 0, -2},
        {2, 4, 4, -6, 6, 12, 10, -4, -16},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {-2, 0, 0, 0, -2, 0, 0, 0, -2},
        {6, 10, 15, 0, 0, 0},
    };
    const int shapes[][2] = {{6, 3}, {3, 3}, {3, 3}, {3, 3}, {2, 3}};
    for (std::size_t c = 0; c < mats.size(); ++c) {
        const int m = shapes[c][0], n = shapes[c][1];
        Rational_Matrix a(m, n);
        for (int i = 1; i <= m; ++i)
            for (int j = 1; j <= n; ++j) a(i, j) = q(mats[c][(i - 1) * n + (j - 1)]);
        Rational_Matrix d, l, r;
        ASSERT_TRUE(Integer_SmithNormalForm(a, d, l, r)) << c;
        EXPECT_TRUE(Rational_Is_Diagonal_Matrix(d)) << c;
        EXPECT_TRUE(Rational_Equal_Matrix(Rational_MatMul(Rational_MatMul(l, a), r), d)) << c;
        const RATIONAL dl = Rational_Determinant(l), dr = Rational_Determinant(r);
        EXPECT_TRUE(eq(dl, q(1)) || eq(dl, q(-1))) << c;
        EXPECT_TRUE(eq(dr, q(1)) || eq(dr, q(-1))) << c;
    }
    // gcd of a row: 6, 10, 15 gives a single unit on the diagonal
    {
        Rational_Matrix a(1, 3), d, l, r;
        a(1, 1) = q(6), a(1, 2) = q(10), a(1, 3) = q(15);
        ASSERT_TRUE(Integer_SmithNormalForm(a, d, l, r));
        EXPECT_TRUE(eq(Rational_Abs(d(1, 1)), q(1)));
    }
    // refused: a fraction, leaving Lib_Error untouched
    Clear_Error();
    Rational_Matrix a(2, 2), d, l, r;
    a(1, 1) = q(1, 2);
    a(2, 2) = RATIONAL{4, 2};  // an unreduced integer is accepted
    EXPECT_FALSE(Integer_SmithNormalForm(a, d, l, r));
    a(1, 1) = q(3);
    EXPECT_TRUE(Integer_SmithNormalForm(a, d, l, r));
    EXPECT_EQ(Lib_Error.ierr, 0);
}
