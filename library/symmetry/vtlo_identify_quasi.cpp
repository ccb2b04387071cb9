// Quasi-standard basis (M',0): basis vectors along the symmetry axes of the
// Laue class, written in the primitive basis of the group.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace identify_detail;

namespace {

using Vec3 = std::array<RATIONAL, 3>;

// Builds a basis along the symmetry axes, choosing the construction by Laue class. Get_Mp_Matrix
// fills a Quasi_Search with the group, P and its inverse and hands it to single_axis, axis_pair,
// three_twofold or cubic. These select operators with Get_Rotations, carry them into the primitive
// basis and write axis directions into the columns of mp. They return false with Lib_Error set
// when an axis is missing or a computation fails; otherwise Get_Mp_Matrix makes the result
// right-handed.
const char* order_name(int n) {
    switch (n) {
        case 2: return "twofold";
        case 3: return "threefold";
        case 4: return "fourfold";
        default: return "";
    }
}

// The quasi-standard search of one call: the group, P and its inverse, and
// whether progress lines are written.
struct Quasi_Search {
    // g and p are only referenced, so a Quasi_Search must not outlive the arguments of the call
    // that made it. pinv is its own matrix, computed once for the many conjugations.
    const SPG_TYPE& g;
    Mat_View<const RATIONAL> p;
    Rational_Matrix pinv;
    bool debug;

    // Rotation part of operator k (1-based) in the primitive basis.
    Rational_Matrix primitive_rotation(int k) const {
        const Rational_Matrix w = rotation_block(g.op[static_cast<std::size_t>(k - 1)]);
        // P^-1 W P: the columns of P are the primitive vectors, so w acts between the change to
        // the original basis and the change back.
        return Rational_MatMul(pinv, Rational_MatMul(w, p));
    }

    void line(const std::string& text) const {
        if (debug) std::printf("            %s\n", text.c_str());
    }

    // Printing numerators alone is enough because Get_Rotation_Axis reduces its result to
    // integers.
    void axis_line(const Vec3& u) const {
        if (!debug) return;
        std::printf("                Axis direction in the primitive setting: [%s,%s,%s]\n",
                    Fmt_I(u[0].numerator, 2).c_str(), Fmt_I(u[1].numerator, 2).c_str(),
                    Fmt_I(u[2].numerator, 2).c_str());
    }
};

void set_columns(Mat_View<RATIONAL> mp, const Vec3& a, const Vec3& b, const Vec3& c) {
    for (int i = 1; i <= 3; ++i) {
        mp(i, 1) = a[static_cast<std::size_t>(i - 1)];
        mp(i, 2) = b[static_cast<std::size_t>(i - 1)];
        mp(i, 3) = c[static_cast<std::size_t>(i - 1)];
    }
}

void no_rotation(int order) {
    Set_Error_Msg(1, "Get_Mp_Matrix@SPACEG: No rotation of order " + std::to_string(order) + " in the group");
}

// One axis of order n, completed by two lattice vectors perpendicular to it.
bool single_axis(const Quasi_Search& s, int n, Mat_View<RATIONAL> mp) {
    s.line(std::string("Searching for the ") + order_name(n) + " axis...");
    int32_t count = 0;
    Matrix<int32_t> list;
    Get_Rotations(s.g.multip, s.g.op, n, count, list);
    if (Lib_Error.ierr != 0) return false;
    if (count < 1) {
        no_rotation(n);
        return false;
    }
    // The first operator found is enough: list(1, 1) is its 1-based number, the form
    // primitive_rotation expects.
    const Rational_Matrix wp = s.primitive_rotation(list(1, 1));
    const Vec3 c = Get_Rotation_Axis(wp);
    if (Lib_Error.ierr != 0) return false;
    s.axis_line(c);
    s.line("Searching for lattice vectors perpendicular to the rotation axis.Building the complete basis...");
    const Rational_Matrix perp = Get_Vecperp_To_Rotaxis(wp);
    if (Lib_Error.ierr != 0) return false;
    Vec3 a{}, b{};
    // No error test follows, since wp has already passed the same determinant test in the two
    // calls before. The two vectors come back chosen for the smallest cell with c, which becomes
    // the third column.
    Get_Pseudo_Standard_Base(wp, perp, c, a, b);
    set_columns(mp, a, b, c);
    return true;
}

// Main axis of order m and a two-fold axis not along it; b is the main
// rotation of a.
bool axis_pair(const Quasi_Search& s, int m, Mat_View<RATIONAL> mp) {
    s.line(std::string("Searching for the ") + order_name(m) + " axis...");
    int32_t count = 0;
    Matrix<int32_t> list;
    Get_Rotations(s.g.multip, s.g.op, m, count, list);
    if (Lib_Error.ierr != 0) return false;
    if (count < 1) {
        no_rotation(m);
        return false;
    }
    Rational_Matrix wm = s.primitive_rotation(list(1, 1));
    // A threefold rotoinversion is replaced by its rotation, because wm is applied to a below: the
    // rotation puts b at 120 degrees from a, its negative would put it at 60. For order 4 the
    // negative still gives a right angle, and the final handedness step settles the order of the
    // columns.
    if (m == 3 && list(1, 2) == -1)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) wm(i, j) = -wm(i, j);
    const Vec3 c = Get_Rotation_Axis(wm);
    if (Lib_Error.ierr != 0) return false;
    s.axis_line(c);
    s.line("Searching for the twofold axis...");
    // count and list are used again here, so wm and c had to be taken from them before.
    Get_Rotations(s.g.multip, s.g.op, 2, count, list);
    if (Lib_Error.ierr != 0) return false;
    bool found = false;
    Vec3 a{};
    for (int r = 1; r <= count && !found; ++r) {
        a = Get_Rotation_Axis(s.primitive_rotation(list(r, 1)));
        if (Lib_Error.ierr != 0) return false;
        // The square of a fourfold rotation is a twofold one along c itself. Such an axis would
        // make the basis singular, so the loop goes on to the first axis in another direction.
        found = !Rational_Collinear(c, a);
    }
    if (!found) {
        Set_Error_Msg(1, "Get_Mp_Matrix@SPACEG: Unable to find a second rotation axis linearly independent from the first");
        return false;
    }
    s.axis_line(a);
    // b is the image of a, hence equally long and equivalent by symmetry. With a fourfold axis
    // along [0,0,1], a = [1,0,0] gives b = [0,1,0].
    const std::vector<RATIONAL> bv = Rational_MatVec(wm, a);
    set_columns(mp, a, Vec3{bv[0], bv[1], bv[2]}, c);
    return true;
}

// The first three mutually non-collinear two-fold axes; fewer leave the
// remaining columns as they were.
bool three_twofold(const Quasi_Search& s, Mat_View<RATIONAL> mp) {
    s.line("Searching for the three twofold axis...");
    int32_t count = 0;
    Matrix<int32_t> list;
    Get_Rotations(s.g.multip, s.g.op, 2, count, list);
    if (Lib_Error.ierr != 0) return false;
    std::vector<Vec3> found;
    for (int r = 1; r <= count && found.size() < 3; ++r) {
        const Vec3 u = Get_Rotation_Axis(s.primitive_rotation(list(r, 1)));
        if (Lib_Error.ierr != 0) return false;
        // A twofold axis and the mirror plane perpendicular to it are both listed under order 2
        // and give the same direction, so repeats are expected.
        bool repeated = false;
        for (const Vec3& f : found)
            if (Rational_Collinear(u, f)) repeated = true;
        if (repeated) continue;
        found.push_back(u);
        // The number of axes found so far is also the column to fill: the order of the operators
        // decides which axis becomes a, b or c.
        const int col = static_cast<int>(found.size());
        for (int i = 1; i <= 3; ++i) mp(i, col) = u[static_cast<std::size_t>(i - 1)];
        s.axis_line(u);
    }
    return true;
}

// True only for vectors of the form [+-1,+-1,+-1], the body diagonals of a cube written in its own
// edges.
bool unit_form(const Vec3& u) {
    for (const RATIONAL& x : u)
        if (x.denominator != 1 || std::llabs(x.numerator) != 1) return false;
    return true;
}

// The four three-fold axes give the cubic basis: M' the identity when they
// already lie along [+-1,+-1,+-1], otherwise half sums (or sums) of them.
bool cubic(const Quasi_Search& s, Mat_View<RATIONAL> mp) {
    static const char* const failure =
        "Get_Mp_Matrix@SPACEG: Unable to build a standard setting for the cubic crystal system...";
    s.line("Searching for the four threefold axes...");
    int32_t count = 0;
    Matrix<int32_t> list;
    Get_Rotations(s.g.multip, s.g.op, 3, count, list);
    if (Lib_Error.ierr != 0) return false;
    std::vector<Vec3> axes;
    bool all_unit = true;
    for (int r = 1; r <= count; ++r) {
        const Vec3 u = Get_Rotation_Axis(s.primitive_rotation(list(r, 1)));
        if (Lib_Error.ierr != 0) return false;
        bool repeated = false;
        // A rotation, its inverse and their rotoinversions share one axis: in m-3, 16 operators
        // reduce to four directions.
        for (const Vec3& f : axes)
            if (Rational_Collinear(u, f)) repeated = true;
        if (repeated) continue;
        axes.push_back(u);
        s.axis_line(u);
        if (!unit_form(u)) all_unit = false;
    }
    // A cubic group has exactly four three-fold directions.
    if (axes.size() != 4) {
        Set_Error_Msg(1, failure);
        return false;
    }
    if (all_unit) {
        Rational_Identity(mp);
        return true;
    }
    const RATIONAL half{1, 2};
    // The sign of an axis is a convention, so the right combination has to be tried out. Bit 4
    // flips the second axis, bit 2 the third, bit 1 the fourth; sign = 5 gives -1, 1, -1. In cube
    // edges, half of [1,1,1] + [-1,-1,1] is the edge [0,0,1], but with the second axis reversed it
    // is the face diagonal [1,1,0].
    for (int sign = 0; sign < 8; ++sign) {
        const int s2 = (sign & 4) ? -1 : 1;
        const int s3 = (sign & 2) ? -1 : 1;
        const int s4 = (sign & 1) ? -1 : 1;
        const int sg[3] = {s2, s3, s4};
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) {
                const std::size_t k = static_cast<std::size_t>(i - 1);
                mp(i, j) = (axes[0][k] + axes[static_cast<std::size_t>(j)][k] * sg[j - 1]) * half;
            }
        // One fractional element doubles the whole matrix, so that the three columns keep their
        // relative lengths.
        if (!Rational_Is_Integer_Matrix(mp))
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) mp(i, j) = mp(i, j) * 2;
        // The trial basis in terms of the original one, so the operators can be tested as stored,
        // without going through the primitive basis.
        const Rational_Matrix t = Rational_MatMul(s.p, mp);
        Clear_Error();
        const Rational_Matrix tinv = Rational_Inverse_Matrix(t);
        if (Lib_Error.ierr != 0) continue;
        bool accepted = true;
        for (int r = 1; r <= count && accepted; ++r) {
            const Rational_Matrix w = rotation_block(s.g.op[static_cast<std::size_t>(list(r, 1) - 1)]);
            const Rational_Matrix wt = Rational_MatMul(tinv, Rational_MatMul(w, t));
            if (!Rational_Is_Integer_Matrix(wt)) continue;
            // In true cube edges a threefold axis runs along a body diagonal. If the axis cannot
            // be computed it comes back as [0,0,0], which unit_form refuses, so the sign choice is
            // dropped as well.
            if (!unit_form(Get_Rotation_Axis(wt))) accepted = false;
        }
        // The axis errors of the check are not the caller's concern.
        Clear_Error();
        if (accepted) return true;
    }
    Set_Error_Msg(1, failure);
    return false;
}

}  // namespace

// p must be invertible and mp have room for 3 x 3 elements. For a Laue class not listed below, no
// construction runs and mp keeps the caller's values apart from the handedness step.
void Get_Mp_Matrix(const SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<RATIONAL> mp) {
    Quasi_Search s{g, p, Rational_Inverse_Matrix(p), Debug_Print};
    if (s.debug) {
        std::printf("         => Constructing (M',0) matrix....\n");
        s.line("This matrix transforms the primitive basis in a basis with vectors along the symmetry axes of the Laue class");
        s.line("Laue Class: " + g.laue);
    }
    const std::string_view lc = Trim_Right(g.laue);
    bool ok = true;
    if (lc == "-1") {
        Rational_Identity(mp);
    } else if (lc == "2/m") {
        ok = single_axis(s, 2, mp);
    } else if (lc == "4/m") {
        ok = single_axis(s, 4, mp);
    } else if (one_of(lc, {"-3", "-3 R", "6/m"})) {
        // The hexagonal class 6/m contains threefold rotations about its main axis, so it can
        // share the trigonal construction. 6/mmm does the same below.
        ok = single_axis(s, 3, mp);
    } else if (lc == "4/mmm") {
        ok = axis_pair(s, 4, mp);
    } else if (one_of(lc, {"-3m", "-3m R", "-3m1", "-31m", "6/mmm"})) {
        ok = axis_pair(s, 3, mp);
    } else if (lc == "mmm") {
        ok = three_twofold(s, mp);
    } else if (one_of(lc, {"m3", "m-3", "m3m", "m-3m"})) {
        ok = cubic(s, mp);
    }
    // Lib_Error already says what went wrong; mp may hold columns of an unfinished trial.
    if (!ok) return;
    // The axes arrive in operator order: c, b, a has determinant -1 and becomes b, c, a.
    Set_Right_Handed_Basis(mp);
    if (s.debug) {
        // Module_Identity is shared state, so it has to be set to size 4 just before it is copied.
        // The fourth row and column then stand for no origin shift.
        Set_Identity_Matrix(4);
        Rational_Matrix x = Module_Identity;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) x(i, j) = mp(i, j);
        Rational_Matrix xt(4, 4);
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) xt(i, j) = x(j, i);
        std::string symb = Get_Symb_From_Mat(xt, "abc");
        if (symb.size() > 256) symb.resize(256);
        s.line("Primitive setting --> Quasi-Standard setting transformation: " + std::string(Trim_Right(symb)));
    }
}

}  // namespace vtlo
