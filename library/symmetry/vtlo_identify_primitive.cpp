// Primitive basis (P,0) of a group: three vectors chosen among the centring
// translations (shifted by lattice vectors) and a, b, c, spanning a cell of
// one lattice point in which every rotation part is integral.
#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

namespace {

// Searches for a primitive basis by trial. Get_P_Matrix turns the stored centring translations
// into Candidate vectors, keeps one per direction, sorts them by squared length, appends a, b and
// c, and walks the triples in that order. The first triple that is invertible, has the volume
// demanded by the number of lattice points and makes the rotation parts integral is returned.
// integral_form puts P and its inverse over common denominators once per triple, so that
// integral_conjugate can test the operators in plain integers. Failure is reported through the
// shared Lib_Error, which also signals a singular triple during the search.
struct Candidate {
    std::array<RATIONAL, 3> v;
    RATIONAL len;
};

bool is_zero_column(const Rational_Matrix& m, int j) {
    for (int i = 1; i <= 3; ++i)
        if (m(i, j).numerator != 0) return false;
    return true;
}

constexpr int64_t Small = int64_t{1} << 20;

// m = N/s with N integral, every element of m and s below 2^20; false
// otherwise.
bool integral_form(const Rational_Matrix& m, int64_t (&n)[3][3], int64_t& s) {
    s = 1;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const RATIONAL& x = m(i, j);
            if (x.denominator <= 0 || x.denominator >= Small || x.numerator <= -Small || x.numerator >= Small)
                return false;
            // s grows into the least common multiple of the denominators: 1/2 and 2/3 give s = 6
            // and the numerators 3 and 4. Both factors are below 2^20 here, so the product cannot
            // overflow before it is checked.
            s = s / std::gcd(s, x.denominator) * x.denominator;
            if (s >= Small) return false;
        }
    // A second pass, because elements can be scaled only once s is final. s is then a multiple of
    // each denominator, so the division is exact.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) n[i - 1][j - 1] = m(i, j).numerator * (s / m(i, j).denominator);
    return true;
}

// Whether P^-1 W P is integral for the rotation part W of op, with P = T/a
// and P^-1 = U/b: U W T divisible by a b, in integers when W is integral and
// small (the values then stay below 2^124), through the rational products
// otherwise.
bool integral_conjugate(const SYMM_OPER_TYPE& op, const Rational_Matrix& p, const Rational_Matrix& pinv,
                        bool forms, const int64_t (&t)[3][3], const int64_t (&u)[3][3], int64_t ab) {
    const Rational_Matrix& m = op.mat;
    int64_t w[3][3];
    bool small = forms;
    for (int r = 1; r <= 3 && small; ++r)
        for (int c = 1; c <= 3 && small; ++c) {
            const RATIONAL& x = m(r, c);
            // One fractional or large element ends both loops; w is then only partly filled and is
            // not read.
            small = x.denominator == 1 && x.numerator > -Small && x.numerator < Small;
            w[r - 1][c - 1] = x.numerator;
        }
    if (small) {
        __int128 wt[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                __int128 v = 0;
                for (int k = 0; k < 3; ++k) v += static_cast<__int128>(w[i][k]) * t[k][j];
                wt[i][j] = v;
            }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                __int128 v = 0;
                for (int k = 0; k < 3; ++k) v += u[i][k] * wt[k][j];
                if (v % ab != 0) return false;
            }
        return true;
    }
    Rational_Matrix w3(3, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) w3(r, c) = m(r, c);
    return Rational_Is_Integer_Matrix(Rational_MatMul(pinv, Rational_MatMul(w3, p)));
}

}  // namespace

// The caller must test Lib_Error, not the matrix: the identity comes back both for a basis that is
// already primitive and for a failed search. Example: the single translation (1/2,1/2,1/2) leaves
// four directions of squared length 3/4. The first three have determinant -1/2, which fits two
// lattice points, and negating the first column makes it +1/2.
Rational_Matrix Get_P_Matrix(const SPG_TYPE& g, std::optional<bool> anti_translations) {
    // Presence decides, not the value: an optional holding false also brings in the
    // anti-translations.
    const bool with_anti = anti_translations.has_value();
    if (Debug_Print) {
        std::printf(" => Constructing (P,0) matrix....\n");
        std::printf("This matrix transforms the original basis in a primitive basis\n");
    }
    Clear_Error();
    Rational_Matrix p = Rational_Matrix::identity(3);

    // Stored translations (non-zero columns), in order.
    std::vector<std::array<RATIONAL, 3>> stored;
    auto collect = [&](const Rational_Matrix& m, int count) {
        // The smaller of counter and column count keeps the reads inside the matrix.
        const int n = std::min(count, m.cols());
        if (m.rows() < 3) return;
        for (int j = 1; j <= n; ++j)
            if (!is_zero_column(m, j)) stored.push_back({m(1, j), m(2, j), m(3, j)});
    };
    collect(g.lat_tr, g.num_lat);
    if (with_anti) collect(g.alat_tr, g.num_alat);
    if (stored.empty()) {
        if (Debug_Print) std::printf("The basis is already primitive\n");
        return p;
    }
    // Lattice points per cell: the origin plus one per translation. Three translations give 4, so
    // an accepted basis has determinant 1/4 in magnitude.
    const RATIONAL index{static_cast<int64_t>(g.num_lat) + 1 + (with_anti ? g.num_alat : 0), 1};

    std::vector<Candidate> list;
    list.reserve(8 * stored.size() + 3);
    for (const auto& t : stored) {
        // A non-zero component x is tried as x and as x - 1, a zero one only as it stands, so a
        // translation gives at most eight equivalents. (1/3,2/3,2/3) has squared length 1, but its
        // shift (1/3,-1/3,-1/3) only 1/3.
        for (int s1 = 0; s1 <= (t[0].numerator != 0 ? 1 : 0); ++s1)
            for (int s2 = 0; s2 <= (t[1].numerator != 0 ? 1 : 0); ++s2)
                for (int s3 = 0; s3 <= (t[2].numerator != 0 ? 1 : 0); ++s3) {
                    Candidate c;
                    c.v = {Rational_Subtract_Int(t[0], s1), Rational_Subtract_Int(t[1], s2),
                           Rational_Subtract_Int(t[2], s3)};
                    c.len = Rational_Dot_Product(c.v, c.v);
                    bool merged = false;
                    for (Candidate& e : list)
                        if (Rational_Collinear(e.v, c.v)) {
                            // Two collinear vectors cannot belong to one basis, so a direction
                            // keeps its shortest vector; on equal length the earlier one stays.
                            if (Rational_Less(c.len, e.len)) e = c;
                            merged = true;
                            break;
                        }
                    if (!merged) list.push_back(c);
                }
    }
    // Ascending length; equal lengths keep their order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t k = 0; k + 1 < list.size(); ++k)
            if (Rational_Less(list[k + 1].len, list[k].len)) {
                std::swap(list[k], list[k + 1]);
                swapped = true;
            }
    }
    // The cell edges are added after the sort, so that triples made of centring vectors come first
    // even where an edge is shorter.
    for (int k = 0; k < 3; ++k) {
        Candidate c;
        c.v = {RATIONAL{0, 1}, RATIONAL{0, 1}, RATIONAL{0, 1}};
        c.v[k] = RATIONAL{1, 1};
        c.len = RATIONAL{1, 1};
        list.push_back(c);
    }

    const int kk = static_cast<int>(list.size());
    for (int i = 0; i < kk; ++i)
        for (int j = i + 1; j < kk; ++j)
            for (int k = j + 1; k < kk; ++k) {
                for (int r = 1; r <= 3; ++r) {
                    p(r, 1) = list[i].v[r - 1];
                    p(r, 2) = list[j].v[r - 1];
                    p(r, 3) = list[k].v[r - 1];
                }
                // The error left by a previous singular triple must go first, or this inverse
                // would seem to have failed too.
                Clear_Error();
                Rational_Matrix pinv = Rational_Inverse_Matrix(p);
                if (Lib_Error.ierr != 0) continue;
                const RATIONAL d = Rational_Determinant(p);
                if (!Rational_Equal(Rational_Abs(Rational_Divide(RATIONAL{1, 1}, d)), index)) continue;
                if (d.numerator < 0) {
                    // Reversing one lattice vector keeps the lattice and turns the determinant
                    // positive. P has changed, so its inverse must be computed again before the
                    // integrality test.
                    for (int r = 1; r <= 3; ++r) p(r, 1) = Rational_Negate(p(r, 1));
                    pinv = Rational_Inverse_Matrix(p);
                }
                int64_t tn[3][3], un[3][3], a = 1, b = 1;
                const bool forms = integral_form(p, tn, a) && integral_form(pinv, un, b);
                bool integral = true;
                for (int o = 0; o < g.multip && integral; ++o)
                    integral = integral_conjugate(g.op[o], p, pinv, forms, tn, un, a * b);
                if (!integral) continue;
                if (Debug_Print) {
                    // The symbol is built from the transpose: the columns of P enter as rows.
                    Rational_Matrix t(4, 4);
                    for (int r = 1; r <= 3; ++r)
                        for (int c = 1; c <= 3; ++c) t(c, r) = p(r, c);
                    t(4, 4) = RATIONAL{1, 1};
                    std::printf("Original setting --> Primitive setting transformation: %s\n",
                                std::string(Trim_Right(Get_Symb_From_Mat(t, "abc"))).c_str());
                }
                return p;
            }
    // The last triple tried is a, b, c itself, which is why p holds the identity here.
    Set_Error_Msg(1, "Get_P_Matrix@SPACEG: A primitive basis cannot be found");
    return p;
}

}  // namespace vtlo
