// The correction (Mc,0) from the quasi-standard to the standard setting, the
// lists of alternative settings per Laue class and the power sum of a
// rotation.
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace identify_detail;

namespace {

// Takes nine integers row by row and gives each the denominator 1. The iterator moves on nine
// times with no check of the list's length, so a list must hold at least nine values. For {0, 1,
// 0, 0, 0, 1, 1, 0, 0} the ones land at (1,2), (2,3) and (3,1).
Rational_Matrix m3(std::initializer_list<int64_t> v) {
    Rational_Matrix m(3, 3);
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = RATIONAL{*it++, 1};
    return m;
}

}  // namespace

// Starts from the identity and replaces it only for the listed pairs of Laue class and lattice
// letter. The identity therefore means that no correction applies, or that finding the letter
// failed, in which case Lib_Error is set.
Rational_Matrix Get_Mc_Matrix(std::string_view laue, Mat_View<const RATIONAL> mp) {
    if (Debug_Print) {
        std::printf(" => Constructing (Mc,0) matrix....\n");
        std::printf("    This matrix corrects (M',0) if (M',0) does not bring the system to a standard setting\n");
    }
    const std::string_view lc = Trim_Right(laue);
    Rational_Matrix mc = Rational_Matrix::identity(3);
    auto letter = [&](std::string& l) {
        l = std::string(Trim_Right(Get_Lattice_Type_From_Mat(mp)));
        return Lib_Error.ierr == 0;
    };
    std::string l;
    // This class needs no lattice letter. The matrix is a cyclic permutation, so its inverse is
    // its transpose, with rows (0,0,1), (1,0,0), (0,1,0).
    if (lc == "2/m") {
        mc = Rational_Inverse_Matrix(m3({0, 1, 0, 0, 0, 1, 1, 0, 0}));
    } else if (one_of(lc, {"4/m", "4/mmm"})) {
        if (!letter(l)) return mc;
        // The determinant is 2, so the inverse has halves: rows (1/2,1/2,0), (1/2,-1/2,0),
        // (0,0,-1).
        if (l == "C") mc = Rational_Inverse_Matrix(m3({1, 1, 0, 1, -1, 0, 0, 0, -1}));
        if (l == "F") mc = Rational_Inverse_Matrix(m3({1, 1, 0, -1, 1, 0, 0, 0, 1}));
    } else if (one_of(lc, {"-3", "-3 R"})) {
        if (!letter(l)) return mc;
        if (l == "S") mc = m3({-1, 0, 0, 0, -1, 0, 0, 0, 1});
    } else if (one_of(lc, {"-3m", "-3m R", "-3m1", "-31m"})) {
        if (!letter(l)) return mc;
        if (l == "S") mc = m3({-1, 0, 0, 0, -1, 0, 0, 0, 1});
        // The determinant is 3, so the inverse has thirds: rows (2/3,-1/3,0), (1/3,1/3,0),
        // (0,0,1).
        if (l == "H") mc = Rational_Inverse_Matrix(m3({1, 1, 0, -1, 2, 0, 0, 0, 1}));
    } else if (lc == "6/mmm") {
        if (!letter(l)) return mc;
        if (l == "H") mc = Rational_Inverse_Matrix(m3({1, 1, 0, -1, 2, 0, 0, 0, 1}));
    }
    if (Debug_Print) {
        // Filled with mc transposed, for the printout alone; the returned mc is not touched.
        Rational_Matrix t(4, 4);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) t(j, i) = mc(i, j);
        t(4, 4) = RATIONAL{1, 1};
        std::string s = Get_Symb_From_Mat(t, "abc");
        if (s.size() > 60) s.resize(60);
        s.resize(Len_Trim(s));
        std::printf("Quasi-standard setting --> Standard setting transformation: %s\n", s.c_str());
    }
    return mc;
}

void Get_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix>& list, int32_t& count) {
    const std::string_view lc = Trim_Right(laue);
    std::vector<Rational_Matrix> m{Rational_Matrix::identity(3)};
    if (lc == "2/m") {
        // This matrix has order three and the next one is its square. The last three turn the sign
        // of the second axis.
        m.push_back(m3({0, 0, -1, 0, 1, 0, 1, 0, -1}));
        m.push_back(m3({-1, 0, 1, 0, 1, 0, -1, 0, 0}));
        m.push_back(m3({0, 0, 1, 0, -1, 0, 1, 0, 0}));
        m.push_back(m3({-1, 0, 0, 0, -1, 0, -1, 0, 1}));
        m.push_back(m3({1, 0, -1, 0, -1, 0, 0, 0, -1}));
    } else if (lc == "mmm") {
        // The two cyclic shifts of the axes, followed by three axis swaps. Each swap carries one
        // minus sign, which keeps the determinant at 1.
        m.push_back(m3({0, 0, 1, 1, 0, 0, 0, 1, 0}));
        m.push_back(m3({0, 1, 0, 0, 0, 1, 1, 0, 0}));
        m.push_back(m3({1, 0, 0, 0, 0, -1, 0, 1, 0}));
        m.push_back(m3({0, 0, -1, 0, 1, 0, 1, 0, 0}));
        m.push_back(m3({0, 1, 0, 1, 0, 0, 0, 0, -1}));
    } else if (one_of(lc, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) {
        m.push_back(m3({-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    }
    count = static_cast<int32_t>(m.size());
    // The list grows but does not shrink, so entries past count may be left from an earlier call.
    // Loop to count, not to list.size().
    if (list.size() < m.size()) list.resize(m.size());
    for (std::size_t k = 0; k < m.size(); ++k) list[k] = m[k];
}

void Get_Inverse_Setting_Matrices(std::string_view laue, std::vector<Rational_Matrix>& list, int32_t& count) {
    const std::string_view lc = Trim_Right(laue);
    std::vector<Rational_Matrix> w{Rational_Matrix::identity(3)};
    // From t of order three and u this appends t, t², u, ut and ut², which with the identity makes
    // six settings.
    auto cycle = [&](const Rational_Matrix& t, const Rational_Matrix& u) {
        w.push_back(t);
        w.push_back(Rational_MatMul(t, t));
        w.push_back(u);
        const Rational_Matrix ut = Rational_MatMul(u, t);
        w.push_back(ut);
        w.push_back(Rational_MatMul(ut, t));
    };
    if (lc == "2/m")
        cycle(m3({-1, 0, 1, 0, 1, 0, -1, 0, 0}), m3({0, 0, 1, 0, -1, 0, 1, 0, 0}));
    else if (lc == "mmm")
        cycle(m3({0, 0, 1, 1, 0, 0, 0, 1, 0}), m3({0, 1, 0, 1, 0, 0, 0, 0, -1}));
    else if (lc == "m-3")
        w.push_back(m3({0, -1, 0, 1, 0, 0, 0, 0, 1}));
    count = static_cast<int32_t>(w.size());
    if (list.size() < w.size()) list.resize(w.size());
    // Callers get the inverses, in the order in which w was built. Classes without a branch above,
    // the trigonal ones included, give the identity alone.
    for (std::size_t k = 0; k < w.size(); ++k) list[k] = Rational_Inverse_Matrix(w[k]);
}

// Adds W, W² and so on up to the power |n|, n being the rotation order code. For the twofold
// diag(-1,1,-1) the sum is diag(0,2,0).
Rational_Matrix Get_Rotation_Power_Sum(Mat_View<const RATIONAL> w) {
    const int32_t n = Get_Rotation_Order(w);
    Rational_Matrix s(w), r(w);
    const int32_t an = n < 0 ? -n : n;
    // s already holds the first power, so the loop adds |n| - 1 more. Codes 1, -1 and 0 skip it
    // and return w itself.
    for (int32_t k = 1; k < an; ++k) {
        r = Rational_MatMul(r, w);
        for (int i = 1; i <= s.rows(); ++i)
            for (int j = 1; j <= s.cols(); ++j) s(i, j) = Rational_Add(s(i, j), r(i, j));
    }
    return s;
}

}  // namespace vtlo
