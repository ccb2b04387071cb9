// Lattice letters: of a list of centring translations, of the standard cell
// reached by a transformation, of a generator list, and the two letters of a
// magnetic lattice.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

// Names lattices by comparing translation columns, as exact fractions, with two small tables. The
// transformation and generator-list routes each collect centring translations into a three-row
// matrix and pass it to one shared classifier. The magnetic route takes its first letter from that
// classifier too, then derives the second from the anti-translations, read in the light of the
// first. Failures are reported through the global Lib_Error, which the transformation and magnetic
// routes clear on entry, so a caller must test earlier errors before calling them.
struct Centring_Row {
    // Component i is n[i]/d[i]; a zero is written 0/1.
    int n[3], d[3];
    char letter;
};
constexpr Centring_Row Centring_Table[10] = {
    {{0, 1, 1}, {1, 2, 2}, 'A'}, {{1, 0, 1}, {2, 1, 2}, 'B'}, {{1, 1, 0}, {2, 2, 1}, 'C'},
    {{1, 1, 1}, {2, 2, 2}, 'I'}, {{2, 1, 1}, {3, 3, 3}, 'R'}, {{1, 2, 2}, {3, 3, 3}, 'R'},
    {{1, 2, 1}, {3, 3, 3}, 'S'}, {{2, 1, 2}, {3, 3, 3}, 'S'}, {{2, 1, 0}, {3, 3, 1}, 'H'},
    {{1, 2, 0}, {3, 3, 1}, 'H'},
};

// Anti-translation classes: a b c A B C I and the rhombohedral class (R).
struct Anti_Row {
    int n[3], d[3];
    char cls;
};
// The two R rows are c/2 plus an R centring: (2/3,1/3,1/3) + (0,0,1/2) = (2/3,1/3,5/6), and
// (1/3,2/3,2/3) + (0,0,1/2) gives (1/3,2/3,1/6) modulo 1.
constexpr Anti_Row Anti_Table[9] = {
    {{1, 0, 0}, {2, 1, 1}, 'a'}, {{0, 1, 0}, {1, 2, 1}, 'b'}, {{0, 0, 1}, {1, 1, 2}, 'c'},
    {{0, 1, 1}, {1, 2, 2}, 'A'}, {{1, 0, 1}, {2, 1, 2}, 'B'}, {{1, 1, 0}, {2, 2, 1}, 'C'},
    {{1, 1, 1}, {2, 2, 2}, 'I'}, {{2, 1, 5}, {3, 3, 6}, 'R'}, {{1, 2, 1}, {3, 3, 6}, 'R'},
};

// Serves both tables, whose rows share the n and d members. The comparison is exact, not modulo 1,
// so 3/2 or -1/2 does not match 1/2; translations must already lie in [0, 1).
template <class Row>
bool Column_Equals(Mat_View<const RATIONAL> tr, int j, const Row& row) {
    for (int i = 1; i <= 3; ++i) {
        const RATIONAL e = i <= tr.rows() ? tr(i, j) : RATIONAL{};
        if (!Rational_Equal(e, RATIONAL{row.n[i - 1], row.d[i - 1]})) return false;
    }
    return true;
}

}  // namespace

std::string Get_Lattice_Type_From_Centring(int32_t n, Mat_View<const RATIONAL> tr) {
    if (n < 1) return "P";
    const int ncol = std::min<int>(n, tr.cols());
    bool all_integral = true;
    for (int j = 1; j <= ncol; ++j)
        for (int i = 1; i <= std::min(3, tr.rows()); ++i)
            if (tr(i, j).denominator != 1) all_integral = false;
    // P needs every column integral. An integral column beside a fractional one goes on to the
    // table, where it has no row and makes the result X.
    if (all_integral) return "P";
    std::string noted;
    for (int j = 1; j <= ncol; ++j) {
        char letter = 0;
        for (const Centring_Row& row : Centring_Table)
            if (Column_Equals(tr, j, row)) {
                letter = row.letter;
                break;
            }
        if (letter == 0) return "X";
        noted += letter;
    }
    int faces = 0;
    for (char c : {'A', 'B', 'C'})
        if (noted.find(c) != std::string::npos) ++faces;
    // Two different face centrings imply the third: (0,1/2,1/2) + (1/2,0,1/2) = (1/2,1/2,1), which
    // is C modulo 1.
    if (faces >= 2) return "F";
    for (char c : {'H', 'S', 'R', 'I', 'C', 'B', 'A'})
        if (noted.find(c) != std::string::npos) return std::string(1, c);
    return "P";
}

// The columns of the inverse are the old basis vectors on the new axes; the fractional ones are
// the centring translations. For m with columns (1,1,0), (-1,1,0), (0,0,1) the determinant is 2,
// and the inverse has columns (1/2,-1/2,0), (1/2,1/2,0), (0,0,1). The first two both reduce to
// (1/2,1/2,0), one is kept, and the letter is C.
std::string Get_Lattice_Type_From_Mat(Mat_View<const RATIONAL> m) {
    Clear_Error();
    std::string letter = " ";
    const Rational_Matrix inv = Rational_Inverse_Matrix(m);
    const RATIONAL q = Rational_Divide(RATIONAL{1, 1}, Rational_Determinant(inv.view()));
    // The zero test must come first, as it guards the remainder. On failure the caller gets a
    // blank letter along with the error.
    if (q.denominator == 0 || q.numerator % q.denominator != 0) {
        Set_Error_Msg(1, "Get_Lattice_Type_From_Mat@SPACEG: Inverse of the determinant is not integer");
        return letter;
    }
    const int64_t nlat = q.numerator / q.denominator;
    if (nlat < 2) {
        if (Debug_Print) std::printf("        => Standard lattice is primitive \n");
        return "P";
    }
    if (Debug_Print)
        std::printf("        => Standard lattice is non primitive.%s lattice points in the unit cell\n",
                    Fmt_I(nlat, 2).c_str());
    Rational_Matrix red(inv.rows(), inv.cols());
    for (int i = 1; i <= inv.rows(); ++i)
        for (int j = 1; j <= inv.cols(); ++j) {
            const RATIONAL x = Rational_Simplify(inv(i, j));
            if (x.denominator == 1) {
                red(i, j) = RATIONAL{0, 1};
            } else {
                RATIONAL r = Rational_Subtract(x, RATIONAL{Rational_Int(x), 1});
                // Brings a negative remainder into [0, 1), as the exact table match requires: -1/2
                // becomes 1/2.
                if (Rational_Less(r, RATIONAL{0, 1})) r = Rational_Add(r, RATIONAL{1, 1});
                red(i, j) = r;
            }
        }
    std::vector<std::array<RATIONAL, 3>> list;
    for (int j = 1; j <= 3 && j <= red.cols(); ++j) {
        bool centring = false;
        for (int i = 1; i <= 3; ++i)
            if (Rational_Simplify(inv(i, j)).denominator != 1) centring = true;
        if (!centring) continue;
        const std::array<RATIONAL, 3> c{red(1, j), red(2, j), red(3, j)};
        bool collinear = false;
        for (const auto& t : list)
            if (Rational_Collinear(Vec_View<const RATIONAL>(c), Vec_View<const RATIONAL>(t))) collinear = true;
        // Keeps one column per direction, so repeated translations are classified once.
        if (!collinear) list.push_back(c);
    }
    if (list.empty()) {
        letter = "P";
    } else {
        Rational_Matrix tr(3, static_cast<int>(list.size()));
        for (int j = 1; j <= tr.cols(); ++j)
            for (int i = 1; i <= 3; ++i) tr(i, j) = list[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
        letter = Get_Lattice_Type_From_Centring(tr.cols(), tr.view());
    }
    if (Lib_Error.ierr == 0 && Debug_Print) std::printf("            Lattice type: %s\n", letter.c_str());
    return letter;
}

// Only generators that are themselves pure translations without time reversal count; products of
// generators are not formed. An empty list gives a blank, a list without such translations gives
// P.
std::string Get_Lattice_Type_From_Generators(int32_t n, std::span<const std::string> gen) {
    if (n <= 0) return " ";
    std::vector<std::array<RATIONAL, 3>> list;
    const int ngen = std::min<int>(n, static_cast<int>(gen.size()));
    for (int k = 0; k < ngen; ++k) {
        const SYMM_OPER_TYPE op = Get_Op_From_Symb(gen[static_cast<std::size_t>(k)]);
        if (op.time_inv != 1 || op.mat.rows() < 4) continue;
        bool identity = true, null = true;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j)
                if (!Rational_Equal(op.mat(i, j), RATIONAL{i == j ? 1 : 0, 1})) identity = false;
            if (op.mat(i, op.mat.cols()).numerator != 0) null = false;
        }
        if (identity && !null) {
            const int c = op.mat.cols();
            list.push_back({op.mat(1, c), op.mat(2, c), op.mat(3, c)});
        }
    }
    if (list.empty()) return "P";
    Rational_Matrix tr(3, static_cast<int>(list.size()));
    for (int j = 1; j <= tr.cols(); ++j)
        for (int i = 1; i <= 3; ++i) tr(i, j) = list[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    return Get_Lattice_Type_From_Centring(tr.cols(), tr.view());
}

void Get_Magnetic_Lattice_Type(SPG_TYPE& g) {
    Clear_Error();
    // Emptied first, so that a group without anti-translations leaves no second letter; the
    // matching stage reads that as a blank.
    g.shu_lat[1].clear();
    const std::string centring =
        g.num_lat < 1 ? std::string("P") : Get_Lattice_Type_From_Centring(g.num_lat, g.lat_tr.view());
    g.shu_lat[0] = centring;
    if (g.num_alat == 0) return;
    std::string noted;
    char code = 0;
    const int ncol = std::min<int>(g.num_alat, g.alat_tr.cols());
    for (int j = 1; j <= ncol && code == 0; ++j) {
        char cls = 0;
        for (const Anti_Row& row : Anti_Table)
            if (Column_Equals(g.alat_tr.view(), j, row)) {
                cls = row.cls;
                break;
            }
        // One unknown anti-translation settles the code as Z and ends the loop, whatever the other
        // columns are.
        if (cls == 0)
            code = 'Z';
        else if (noted.find(cls) == std::string::npos)
            noted += cls;
    }
    auto has = [&](char c) { return noted.find(c) != std::string::npos; };
    if (code == 0) {
        const char c0 = centring[0];
        if (c0 == 'P') {
            // Without centring, two anti-translations would differ by a lattice translation that
            // the centring list lacks.
            if (g.num_alat > 1) {
                g.shu_lat[1] = "Z";
                Set_Error_Msg(1, "Get_Magnetic_Lattice_Type@SPACEG: Primitive lattice with more than one anti-translation.");
                return;
            }
            code = noted.empty() ? 'Z' : (noted[0] == 'R' ? 'Z' : noted[0]);
        } else if (c0 == 'A') {
            code = (has('a') || has('I')) ? 'a' : (has('b') || has('c')) ? 'b' : (has('B') || has('C')) ? 'B' : 'Z';
        } else if (c0 == 'C') {
            code = (has('a') || has('b')) ? 'a' : (has('c') || has('I')) ? 'c' : (has('A') || has('B')) ? 'A' : 'Z';
        } else if (c0 == 'I') {
            // Adding (1/2,1/2,1/2) turns a into A, b into B and c into C modulo 1.
            code = (has('a') || has('A')) ? 'a' : (has('b') || has('B')) ? 'b' : (has('c') || has('C')) ? 'c' : 'Z';
        } else if (c0 == 'F') {
            code = (has('a') || has('b') || has('c') || has('I')) ? 'S' : 'Z';
        } else if (c0 == 'R') {
            code = (has('c') || has('R')) ? 'I' : 'Z';
        } else {
            // Centring letters H, S and X have no magnetic code here and end in the error below.
            code = 'Z';
        }
    }
    // Z is stored even when the error is set, so callers can see it in the second letter as well
    // as in Lib_Error.
    g.shu_lat[1] = std::string(1, code);
    if (code == 'Z') Set_Error_Msg(1, "Get_Magnetic_Lattice_Type@SPACEG: Unable to identify lattice type.");
}

}  // namespace vtlo
