// Edge cases of the identification routines: smallest integer vectors and the
// pseudo-standard basis, rotation analysis, point groups, Laue classes and
// crystal systems, Laue classes from rotation counts and their tables,
// lattice letters, time-reversal operator tests, the Hall-symbol parser and
// the standard symbols of space-group numbers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/group_fixture.h"

using namespace vtlo;

namespace {

// Keeps numerator and denominator as given, so a test can hand over 2/4, 0/5 or even 1/0 and see
// how a routine copes with values that are not in lowest terms.
RATIONAL R(int64_t n, int64_t d = 1) { return RATIONAL{n, d}; }

// Simplifies before printing, so a comparison through this text checks the value and not the
// stored form: 2/4 prints as "1/2" and 4/2 as "2". A test that must see an untouched record needs
// same_fields instead.
std::string Str(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return s.denominator == 1 ? std::to_string(s.numerator)
                              : std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

// Vec_View counts from 1, unlike the standard containers used elsewhere here. An empty view gives
// "()".
std::string Str(Vec_View<const RATIONAL> v) {
    std::string out = "(";
    for (int i = 1; i <= v.size(); ++i) out += (i > 1 ? "," : "") + Str(v(i));
    return out + ")";
}

// Same text form as Str for a vector, so the columns of a matrix can be strung together and
// compared with one literal.
std::string Column_Str(const Rational_Matrix& m, int j) {
    std::string out = "(";
    for (int i = 1; i <= m.rows(); ++i) out += (i > 1 ? "," : "") + Str(m(i, j));
    return out + ")";
}

// Rotation part of an operator symbol ("-y,x,z").
Rational_Matrix Rot(const std::string& symb) {
    // Just the upper left 3 x 3 block is copied; translation and time reversal are dropped. A
    // symbol such as "2x,y,z" is accepted here and gives a matrix of determinant 2, which the
    // error cases below depend on.
    const SYMM_OPER_TYPE op = Get_Op_From_Symb(symb);
    Rational_Matrix m(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = op.mat(i, j);
    return m;
}

SYMM_OPER_TYPE Op(const std::string& symb) { return Get_Op_From_Symb(symb); }

// 3 x n matrix of columns.
Rational_Matrix Columns(const std::vector<std::array<RATIONAL, 3>>& cols) {
    // An empty list gives a 3 x 0 matrix, the form in which the lattice tests describe a group
    // without centring. The matrix counts from 1 and the list from 0, hence the index shifts in
    // the inner loop.
    Rational_Matrix m(3, static_cast<int>(cols.size()));
    for (int j = 1; j <= m.cols(); ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = cols[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    return m;
}

// A group record holding exactly the given operators (no closure).
SPG_TYPE Hand_Group(const std::vector<std::string>& symbols, int centred, int anticentred, int num_lat = 0,
                    int num_alat = 0) {
    // The flags and counts are stored as the caller states them and are not checked against the
    // operators. Tests use this to make records that contradict themselves, so correct values for
    // centred and anticentred are the caller's duty whenever a regular group is meant.
    SPG_TYPE g;
    g.d = 4;
    for (const std::string& s : symbols) g.op.push_back(Op(s));
    g.multip = static_cast<int32_t>(g.op.size());
    g.centred = centred;
    g.anticentred = anticentred;
    // Only the number of translations is set; lat_tr and alat_tr are not filled. Such a record
    // suits routines that work from the counts, not tests that read the vectors themselves.
    g.num_lat = num_lat;
    g.num_alat = num_alat;
    return g;
}

// Counterpart of Hand_Group that lets the library work out the group from its generators. A build
// error is reported with the generator text, but since this is an EXPECT the record is still
// returned and the calling test runs on with it.
SPG_TYPE Built_Group(const std::string& gens) {
    SPG_TYPE g;
    Set_Group_From_Gen_String(gens, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << gens << ": " << Lib_Error.msg;
    return g;
}

}  // namespace

// ---- Smallest integer vectors and the pseudo-standard basis ---------------------------

TEST(SmallestIntegerVector, Table) {
    // The expected text is the integer vector along the same direction, with its sign kept. For
    // (1/4,1/6,0) the common denominator 12 gives (3,2,0); (-6,0,9) loses the common factor 3 and
    // becomes (-2,0,3). The entry (101,202,0) is expected back with its factor 101 still in place.
    struct Case {
        std::vector<RATIONAL> in;
        const char* out;
    };
    const Case cases[] = {
        {{R(1, 4), R(1, 6), R(0)}, "(3,2,0)"},   {{R(1, 2), R(1, 2), R(1, 2)}, "(1,1,1)"},
        {{R(2), R(4), R(6)}, "(1,2,3)"},         {{R(-6), R(0), R(9)}, "(-2,0,3)"},
        {{R(0), R(0), R(5)}, "(0,0,1)"},         {{R(101), R(202), R(0)}, "(101,202,0)"},
        {{R(2, 4), R(-3, 6), R(0, 3)}, "(1,-1,0)"},
        // The zero vector has no smallest form: returned unchanged at once.
        {{R(0), R(0, 5), R(0)}, "(0,0,0)"},
    };
    for (const Case& c : cases) {
        std::vector<RATIONAL> v = c.in;
        // Reading 7 back after the call shows that the routine neither clears nor sets the shared
        // error state, in the zero-vector case as well.
        Lib_Error.ierr = 7;   // untouched
        Smallest_Integer_Vector(Vec_View<RATIONAL>(v));
        EXPECT_EQ(Str(Vec_View<const RATIONAL>(v)), c.out);
        EXPECT_EQ(Lib_Error.ierr, 7);
    }
    // An element with a zero denominator ends too.
    std::vector<RATIONAL> bad = {R(1, 0), R(1), R(1)};
    // No value is expected here. The check is that the call returns at all when a denominator is
    // zero, so a change that loops until the denominators are 1 would hang at this point.
    Smallest_Integer_Vector(Vec_View<RATIONAL>(bad));
    std::vector<RATIONAL> empty;
    Smallest_Integer_Vector(Vec_View<RATIONAL>(empty));
    EXPECT_TRUE(empty.empty());
    Clear_Error();
}

TEST(PseudoStandardBase, Table) {
    // Each case gives a rotation, four candidate vectors perpendicular to its axis, and the two
    // basis vectors expected. For a two-fold the pair of candidates with the smallest non-zero
    // determinant is taken, the first one on a tie. For higher orders one candidate is picked and
    // the second vector is its image under the rotation.
    struct Case {
        const char* w;
        std::vector<std::array<RATIONAL, 3>> cand;
        std::array<RATIONAL, 3> axis;
        const char* first;
        const char* second;
        const char* msg;
    };
    const std::vector<std::array<RATIONAL, 3>> c2 = {
        {R(1), R(1), R(0)}, {R(1), R(-1), R(0)}, {R(1), R(0), R(0)}, {R(0), R(1), R(0)}};
    // With "-y,x,z" the first candidate (1,0,0) is mapped to (0,1,0), which is the second vector
    // expected. The list c4_big doubles these vectors and must give (2,0,0) and (0,2,0), so the
    // lengths of the candidates carry through to the result.
    const std::vector<std::array<RATIONAL, 3>> c4 = {
        {R(1), R(0), R(0)}, {R(0), R(1), R(0)}, {R(1), R(1), R(0)}, {R(1), R(-1), R(0)}};
    const std::vector<std::array<RATIONAL, 3>> collinear = {
        {R(1), R(0), R(0)}, {R(2), R(0), R(0)}, {R(-1), R(0), R(0)}, {R(3), R(0), R(0)}};
    const std::vector<std::array<RATIONAL, 3>> c4_big = {
        {R(2), R(0), R(0)}, {R(0), R(2), R(0)}, {R(2), R(2), R(0)}, {R(2), R(-2), R(0)}};
    // For "z,x,y" the determinants of candidate, image and axis (1,1,1) are 9, 3, 3 and 12.
    // Candidate 2, (1,0,-1), has the image (-1,1,0): their cross product is (1,1,1), and its
    // product with the axis is 3. Changing the order of this list changes which of the tied
    // candidates is returned.
    const std::vector<std::array<RATIONAL, 3>> c3 = {
        {R(1), R(1), R(-2)}, {R(1), R(0), R(-1)}, {R(0), R(1), R(-1)}, {R(2), R(0), R(-2)}};
    const std::array<RATIONAL, 3> z{R(0), R(0), R(1)}, d111{R(1), R(1), R(1)};
    const Case cases[] = {
        // Two-fold about c: pair determinants -2, -1, 1, 1, 1, 1; (1,3) wins.
        {"-x,-y,z", c2, z, "(1,1,0)", "(1,0,0)", ""},
        // A mirror goes through its two-fold: the same pair rule.
        {"x,y,-z", c2, z, "(1,1,0)", "(1,0,0)", ""},
        {"-y,x,z", c4, z, "(1,0,0)", "(0,1,0)", ""},
        // All six pair determinants equal (zero): candidates 1 and 2.
        {"-x,-y,z", collinear, z, "(1,0,0)", "(2,0,0)", ""},
        // The second vector is W' times the first, not reduced.
        {"-y,x,z", c4_big, z, "(2,0,0)", "(0,2,0)", ""},
        // Three-fold: candidates 2 and 3 tie at 3; candidate 2 wins.
        {"z,x,y", c3, d111, "(1,0,-1)", "(-1,1,0)", ""},
        // Inversion: order 1, nothing written, no error.
        {"-x,-y,-z", c2, z, "(9,9,9)", "(9,9,9)", ""},
        {"2x,y,z", c2, z, "(9,9,9)", "(9,9,9)", "Get_Pseudo_Standard_Base@SPACEG: Determinant is not +-1"},
    };
    for (const Case& c : cases) {
        // The nines mark output that was not written. The inversion and the matrix of determinant
        // 2 must leave both vectors at (9,9,9), so a caller cannot count on them being set in
        // those cases.
        std::array<RATIONAL, 3> a{R(9), R(9), R(9)}, b{R(9), R(9), R(9)};
        // A stale error is planted so that the successful cases can prove it does not outlive the
        // call: they expect an empty message and ierr 0.
        Lib_Error.ierr = 5;
        Lib_Error.msg = "old";
        const Rational_Matrix cand = Columns(c.cand);
        Get_Pseudo_Standard_Base(Rot(c.w).view(), cand.view(), Vec_View<const RATIONAL>(c.axis),
                                 Vec_View<RATIONAL>(a), Vec_View<RATIONAL>(b));
        EXPECT_EQ(Str(Vec_View<const RATIONAL>(a)), c.first) << c.w;
        EXPECT_EQ(Str(Vec_View<const RATIONAL>(b)), c.second) << c.w;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.w;
        // The number follows from the text: cases with a message expect 1 and the others 0. The
        // inversion belongs to the second kind although it yields no basis, so ierr alone does not
        // tell a caller that the vectors are usable.
        EXPECT_EQ(Lib_Error.ierr, c.msg[0] ? 1 : 0) << c.w;
    }
    Clear_Error();
}

// ---- Rotation analysis -----------------------------------------------------------------

TEST(RotationAnalysis, OrderAxisAndPerpendicularVectors) {
    // The expected order follows from determinant and trace. Proper rotations with trace 3, -1, 0,
    // 1, 2 have order 1, 2, 3, 4, 6; with determinant -1 the negated matrix is looked up and the
    // order gets a minus sign. For "-x+y,-x,-z" the determinant is -1 and the trace -2, so the
    // negated trace 2 gives -6. Order 0 stands for a matrix that is not a rotation.
    struct Case {
        const char* w;
        int order;
        const char* axis;
        const char* axis_msg;
        const char* perp;   // the four columns
        const char* perp_msg;
    };
    // The third and fourth perpendicular columns are the sum and the difference of the first two,
    // up to sign: for "z,x,y" these are (1,0,-1) and (0,1,-1), then (1,1,-2) and (1,-1,0). The
    // identity and the inversion have no single axis, so they expect zero vectors and a rank
    // message from both routines.
    const Case cases[] = {
        {"x,y,z", 1, "(0,0,0)", "Get_Rotation_Axis@SPACEG: Rank of matrix U is not two",
         "(0,0,0)(0,0,0)(0,0,0)(0,0,0)", "Get_Vecperp_To_Rotaxis@SPACEG: Rank of matrix U is not one"},
        {"-x,-y,-z", -1, "(0,0,0)", "Get_Rotation_Axis@SPACEG: Rank of matrix U is not two",
         "(0,0,0)(0,0,0)(0,0,0)(0,0,0)", "Get_Vecperp_To_Rotaxis@SPACEG: Rank of matrix U is not one"},
        {"x,y,-z", -2, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"-y,x,z", 4, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"z,x,y", 3, "(1,1,1)", "", "(1,0,-1)(0,1,-1)(1,1,-2)(1,-1,0)", ""},
        {"-y,-x,-z", 2, "(-1,1,0)", "", "(0,0,1)(1,1,0)(1,1,1)(1,1,-1)", ""},
        {"-x,-y,z", 2, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"-y,x-y,z", 3, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"x-y,x,-z", -3, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"y,-x,-z", -4, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"x-y,x,z", 6, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"-x+y,-x,-z", -6, "(0,0,1)", "", "(1,0,0)(0,1,0)(1,1,0)(1,-1,0)", ""},
        {"x,-z,y", 4, "(1,0,0)", "", "(0,1,0)(0,0,1)(0,1,1)(0,1,-1)", ""},
        {"2x,y,z", 0, "(0,0,0)", "Get_Rotation_Axis@SPACEG:  Determinant is not +-1",
         "(0,0,0)(0,0,0)(0,0,0)(0,0,0)", "Get_Vecperp_To_Rotaxis@SPACEG:  Determinant is not +-1"},
    };
    for (const Case& c : cases) {
        const Rational_Matrix w = Rot(c.w);
        Lib_Error.ierr = 3;
        EXPECT_EQ(Get_Rotation_Order(w.view()), c.order) << c.w;
        EXPECT_EQ(Lib_Error.ierr, 0) << c.w;   // cleared on entry
        // Must follow the order routine, which has just cleared the error state; the axis routine
        // does not clear it, so a message left over from the previous case would otherwise be read
        // as its own. Its result is checked before the perpendicular routine runs, because that
        // one leaves its own message in the same global.
        const std::array<RATIONAL, 3> axis = Get_Rotation_Axis(w.view());
        EXPECT_EQ(Str(Vec_View<const RATIONAL>(axis)), c.axis) << c.w;
        EXPECT_EQ(Lib_Error.msg, c.axis_msg) << c.w;
        EXPECT_EQ(Lib_Error.ierr, c.axis_msg[0] ? 1 : 0) << c.w;
        const Rational_Matrix perp = Get_Vecperp_To_Rotaxis(w.view());
        std::string cols;
        // Four columns are read even in the error cases, so the matrix returned there must still
        // have four columns, filled with zeros.
        for (int j = 1; j <= 4; ++j) cols += Column_Str(perp, j);
        EXPECT_EQ(cols, c.perp) << c.w;
        EXPECT_EQ(Lib_Error.msg, c.perp_msg) << c.w;
        EXPECT_EQ(Lib_Error.ierr, c.perp_msg[0] ? 1 : 0) << c.w;
    }
    // The axis routine does not clear an earlier error.
    const Rational_Matrix two = Rot("-x,-y,z");
    Lib_Error.ierr = 1;
    Lib_Error.msg = "earlier";
    Get_Rotation_Axis(two.view());
    EXPECT_EQ(Lib_Error.msg, "earlier");
    Clear_Error();
}

TEST(RotationAnalysis, SenseOfRotationAndHandedness) {
    // The sense is the sign of the determinant of x, Wx and u for a vector x off the axis. For
    // "-y,x,z" the vector (1,0,0) goes to (0,1,0), which with u = (0,0,1) gives +1; reversing u to
    // (0,0,-1) gives -1. The same matrix is therefore positive or negative depending on which way
    // the axis points.
    struct Case {
        const char* w;
        std::array<RATIONAL, 3> u;
        bool positive;
    };
    const Case cases[] = {
        {"-y,x,z", {R(0), R(0), R(1)}, true},   {"y,-x,z", {R(0), R(0), R(1)}, false},
        {"-y,x,z", {R(0), R(0), R(-1)}, false}, {"x,-z,y", {R(1), R(0), R(0)}, true},
        {"x,z,-y", {R(1), R(0), R(0)}, false},  {"y,-x,-z", {R(0), R(0), R(1)}, true},   // -4 through its 4
        {"z,x,y", {R(1), R(1), R(1)}, true},    {"y,z,x", {R(1), R(1), R(1)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Is_Positive_Rotation_Sense(Rot(c.w).view(), Vec_View<const RATIONAL>(c.u)), c.positive) << c.w;

    // The columns are y, x, z with determinant -1. Exchanging the first two makes the basis
    // right-handed, and here that is the identity matrix.
    Rational_Matrix b = Columns({{R(0), R(1), R(0)}, {R(1), R(0), R(0)}, {R(0), R(0), R(1)}});
    Set_Right_Handed_Basis(b.view());
    EXPECT_TRUE(Rational_Equal_Matrix(b.view(), Rational_Matrix::identity(3).view()));
    // The first two columns are collinear, so the determinant is zero and the basis has no
    // handedness. The matrix must come back unchanged, down to the stored fields.
    Rational_Matrix singular = Columns({{R(0), R(1), R(0)}, {R(0), R(2), R(0)}, {R(0), R(0), R(1)}});
    const Rational_Matrix before = singular;
    Set_Right_Handed_Basis(singular.view());
    EXPECT_TRUE(singular.same_fields(before));
}

TEST(RotationAnalysis, GetRotations) {
    const std::vector<SYMM_OPER_TYPE> ops = {Op("x,y,z"), Op("-x,y,-z"), Op("-x,-y,-z"), Op("x,-y,z")};
    struct Case {
        int order;
        int count;
        std::vector<std::array<int, 2>> rows;
    };
    // A table row holds the number of the operator, counted from 1, and the sign of its
    // determinant. For order 2 operator 2 is the proper rotation, giving {2, 1}, and operator 4 is
    // a mirror, giving {4, -1}. The order is asked for without its sign, so proper and improper
    // operators are found together.
    const Case cases[] = {
        {2, 2, {{2, 1}, {4, -1}, {0, 0}, {0, 0}}},
        {1, 2, {{1, 1}, {3, -1}, {0, 0}, {0, 0}}},
        {4, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {5, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},   // no such order: nothing selected, no error
    };
    for (const Case& c : cases) {
        // Starts at -1 so that an expected count of 0 proves the routine wrote it.
        int32_t count = -1;
        Matrix<int32_t> table;
        Lib_Error.ierr = 1;
        Get_Rotations(4, ops, c.order, count, table);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(count, c.count) << c.order;
        // The table has one row per operator examined whatever the count, and unused rows are
        // zero. ASSERT is needed because the loop below reads rows 1 to 4.
        ASSERT_EQ(table.rows(), 4);
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(table(r, 1), c.rows[static_cast<std::size_t>(r - 1)][0]) << c.order << " row " << r;
            EXPECT_EQ(table(r, 2), c.rows[static_cast<std::size_t>(r - 1)][1]) << c.order << " row " << r;
        }
    }
    int32_t count = -1;
    Matrix<int32_t> table;
    // The first argument decides how many operators are examined, not the length of the list: with
    // 0 the four operators in ops are ignored and this is not an error.
    Get_Rotations(0, ops, 2, count, table);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Lib_Error.ierr, 0);

    // Third operator: determinant 1, trace 7/2.
    std::vector<SYMM_OPER_TYPE> bad = {Op("x,y,z"), Op("-x,-y,z"), Op("x,y,z"), Op("-x,-y,z")};
    bad[2].mat(1, 1) = R(1, 2);
    bad[2].mat(2, 2) = R(2);
    Get_Rotations(4, bad, 2, count, table);
    EXPECT_EQ(Lib_Error.msg, "Get_Rotations@SPACEG: Trace is not an integer.");
    // The scan stops at operator 3 but keeps what it had found: operator 2 is counted and listed,
    // while operator 4, also a two-fold, is never reached. A partial table can therefore come with
    // an error, and callers must look at Lib_Error first.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(table(1, 1), 2);
    EXPECT_EQ(table(2, 1), 0);
    // The trace is now 5/2 and not an integer either, yet the determinant is the one reported, so
    // it is tested before the trace.
    bad[2].mat(2, 2) = R(1);   // determinant 1/2
    Get_Rotations(4, bad, 1, count, table);
    EXPECT_EQ(Lib_Error.msg, "Get_Rotations@SPACEG: Determinant is not an integer.");
    EXPECT_EQ(count, 1);
    Clear_Error();
}

// ---- Point group, Laue class, crystal system -------------------------------------------

TEST(PointGroup, EdgeCases) {
    struct Case {
        const char* what;
        SPG_TYPE g;
        const char* pg;
        const char* laue;
        const char* cs;
        const char* msg;
    };
    // Primes do not matter for the point group: 432 with -1' as its only centre counts as m-3m.
    // The two settings -42m and -4m2 share the name "-4m2", and -62m and -6m2 share "-6m2".
    // Crystal system names are padded with blanks to 12 characters and compared with that padding.
    const Case cases[] = {
        {"1 and 1'", Hand_Group({"x,y,z,+1", "x,y,z,-1"}, 1, 1), "1", "-1", "Triclinic   ", ""},
        {"1 and -1", Hand_Group({"x,y,z", "-x,-y,-z"}, 2, 1), "-1", "-1", "Triclinic   ", ""},
        {"only -1' as centre", Built_Group("-y,x,z,+1;x,-y,-z,+1;z,x,y,+1;-x,-y,-z,-1"), "m-3m", "m-3m",
         "Cubic       ", ""},
        {"-43m", vtlo_test::Hall_Group("P -4 2 3"), "-43m", "m-3m", "Cubic       ", ""},
        {"432", vtlo_test::Hall_Group("P 4 2 3"), "432", "m-3m", "Cubic       ", ""},
        {"6", vtlo_test::Hall_Group("P 6"), "6", "6/m", "Hexagonal   ", ""},
        {"-6", vtlo_test::Hall_Group("P -6"), "-6", "6/m", "Hexagonal   ", ""},
        {"-6m2", vtlo_test::Hall_Group("P -6 2"), "-6m2", "6/mmm", "Hexagonal   ", ""},
        {"-62m", vtlo_test::Hall_Group("P -6 -2"), "-6m2", "6/mmm", "Hexagonal   ", ""},
        {"-42m", vtlo_test::Hall_Group("P -4 2"), "-4m2", "4/mmm", "Tetragonal  ", ""},
        {"-4m2", vtlo_test::Hall_Group("P -4 -2"), "-4m2", "4/mmm", "Tetragonal  ", ""},
        {"4mm", vtlo_test::Hall_Group("P 4 -2"), "4mm", "4/mmm", "Tetragonal  ", ""},
        {"mm2", Hand_Group({"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, 1, 1), "mm2", "mmm", "Orthorhombic", ""},
        {"222", vtlo_test::Hall_Group("P 2 2"), "222", "mmm", "Orthorhombic", ""},
        {"3m", vtlo_test::Hall_Group("P 3 -2\""), "3m", "-3m", "Trigonal    ", ""},
        {"m", vtlo_test::Hall_Group("P -2y"), "m", "2/m", "Monoclinic  ", ""},
        {"N3 = 2 with four representatives", Hand_Group({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z"}, 1, 1),
         "", "old", "Trigonal    ", "Identify_Crystallographic_PG@SPACEG: Unable to identify point group"},
    };
    // The case is taken by value because the three routines write into its group record. They run
    // in this order because the Laue class is looked up from the pg found just before.
    for (Case c : cases) {
        // A marker for the last case: two three-fold rotations among four representatives fit no
        // point group, pg stays empty, and the Laue step must then leave "old" in place. The
        // crystal system is still found there, which shows that it does not depend on pg.
        c.g.laue = "old";
        Identify_Crystallographic_PG(c.g);
        EXPECT_EQ(c.g.pg, c.pg) << c.what;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.what;
        const std::string pg_msg = Lib_Error.msg;
        Identify_Laue_Class(c.g);
        EXPECT_EQ(c.g.laue, c.laue) << c.what;
        Identify_Crystal_System(c.g);
        EXPECT_EQ(c.g.crystalsys, c.cs) << c.what;
        // Holds for the last case too, where the two steps before it have reported errors. The
        // crystal-system routine thus drops earlier errors, and a caller that wants the
        // point-group message must read it before this step.
        EXPECT_EQ(Lib_Error.ierr, 0) << c.what;
    }
}

TEST(PointGroup, ScanErrors) {
    // The changed operator has determinant 1/2 and trace -1/2. Both are unusable, and the
    // determinant is the one reported. After the error pg is empty and the crystal system keeps
    // the value it had on entry.
    SPG_TYPE half = Hand_Group({"x,y,z", "-x,-y,z"}, 1, 1);
    half.op[1].mat(1, 1) = R(-1, 2);   // determinant 1/2
    half.crystalsys = "kept";
    Identify_Crystallographic_PG(half);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystallographic_PG@SPACEG: Determinant is not an integer.");
    EXPECT_EQ(half.pg, "");
    Identify_Crystal_System(half);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystal_System@SPACEG: Determinant is not an integer.");
    EXPECT_EQ(half.crystalsys, "kept");

    // Three centring translations among four operators leave 4 / (3 + 1) = 1 representative, but
    // the scan meets four different rotation parts. The clash between the counts and the operators
    // has to be reported instead of being stored past the expected number.
    SPG_TYPE crowded = Hand_Group({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 1, 1, 3, 0);
    Identify_Crystallographic_PG(crowded);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystallographic_PG@SPACEG: nRepSymOp > numops");
    EXPECT_EQ(crowded.pg, "");
    Identify_Crystal_System(crowded);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystal_System@SPACEG: nRepSymOp > numops");

    SPG_TYPE trace = Hand_Group({"x,y,z", "-x,-y,z"}, 1, 1);
    trace.op[1].mat(1, 1) = R(-1, 2);
    trace.op[1].mat(2, 2) = R(-2);   // determinant 1, trace -3/2
    Identify_Crystallographic_PG(trace);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystallographic_PG@SPACEG: Trace is not an integer.");
    Identify_Crystal_System(trace);
    EXPECT_EQ(Lib_Error.msg, "Identify_Crystal_System@SPACEG: Trace is not an integer.");

    for (const char* pg : {"4mmm", ""}) {
        SPG_TYPE g;
        g.pg = pg;
        g.laue = "before";
        // Needed in each round: the Laue routine does not clear the error state, so the message of
        // the first symbol could otherwise satisfy the check for the second.
        Clear_Error();
        Identify_Laue_Class(g);
        EXPECT_EQ(Lib_Error.msg, "Identify_Laue_Class@SPACEG: Inconsistent crystallographic point group.");
        EXPECT_EQ(g.laue, "before");
    }
    // The Laue class routine leaves an earlier error in place.
    SPG_TYPE g;
    // The trailing blank is part of the case: a blank-padded point group symbol must still be
    // recognised, and the Laue class comes back without padding.
    g.pg = "4/m ";
    Lib_Error.ierr = 1;
    Lib_Error.msg = "earlier";
    Identify_Laue_Class(g);
    EXPECT_EQ(g.laue, "4/m");
    EXPECT_EQ(Lib_Error.msg, "earlier");
    Clear_Error();
}

// ---- Laue class and point group from rotation counts -------------------------------------

TEST(LauePG, DecisionTable) {
    // The operator lists leave out the inversion, and the centro argument says whether the group
    // has it as well. In these rows the Laue class is the same for both values, and the centric
    // point group equals it: the list {1, m} gives "m" without a centre and "2/m" with one, in
    // Laue class 2/m.
    struct Case {
        std::vector<const char*> ops;
        const char* laue;
        const char* pg_acentric;
        const char* pg_centric;
    };
    const Case cases[] = {
        {{"x,y,z"}, "-1", "1", "-1"},
        {{"x,y,z", "-x,-y,z"}, "2/m", "2", "2/m"},
        {{"x,y,z", "x,y,-z"}, "2/m", "m", "2/m"},
        {{"x,y,z", "x,-y,-z", "-x,y,-z", "-x,-y,z"}, "mmm", "222", "mmm"},
        {{"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, "mmm", "mm2", "mmm"},
        {{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, "4/m", "4", "4/m"},
        {{"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z"}, "4/m", "-4", "4/m"},
        {{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z", "-x,y,-z", "y,x,-z", "-y,-x,-z"}, "4/mmm", "422",
         "4/mmm"},
        {{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "-x,y,z", "x,-y,z", "-y,-x,z", "y,x,z"}, "4/mmm", "4mm", "4/mmm"},
        {{"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "x,-y,-z", "-x,y,-z", "-y,-x,z", "y,x,z"}, "4/mmm", "-4m2",
         "4/mmm"},
        {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, "-3", "3", "-3"},
        {{"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, "-3m", "32", "-3m"},
        {{"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, "-3m", "3m", "-3m"},
        {{"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z"}, "6/m", "6", "6/m"},
        {{"x,y,z", "-x+y,-x,-z", "-y,x-y,z", "x,y,-z", "-x+y,-x,z", "-y,x-y,-z"}, "6/m", "-6", "6/m"},
        {{"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z", "y,x,-z", "x-y,-y,-z",
          "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"},
         "6/mmm", "622", "6/mmm"},
        {{"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z",
          "y,x,z", "x-y,-y,z", "-x,-x+y,z"},
         "6/mmm", "6mm", "6/mmm"},
        {{"x,y,z", "-x+y,-x,-z", "-y,x-y,z", "x,y,-z", "-x+y,-x,z", "-y,x-y,-z", "-y,-x,-z", "-x+y,y,-z",
          "x,x-y,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"},
         "6/mmm", "-6m2", "6/mmm"},
        {{"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
          "y,-z,-x", "-y,-z,x"},
         "m-3", "23", "m-3"},
    };
    for (const Case& c : cases) {
        std::vector<SYMM_OPER_TYPE> ops;
        for (const char* s : c.ops) ops.push_back(Op(s));
        for (bool centro : {false, true}) {
            std::string laue = "x", pg = "x";
            Get_Laue_PG(ops, static_cast<int32_t>(ops.size()), centro, laue, pg);
            EXPECT_EQ(laue, c.laue) << c.ops.size() << " " << c.pg_acentric;
            EXPECT_EQ(pg, centro ? c.pg_centric : c.pg_acentric) << c.pg_acentric;
            EXPECT_EQ(Lib_Error.ierr, 0);
        }
    }
    // Cubic groups of 24: the 432 and -43m rotations.
    SPG_TYPE o = vtlo_test::Hall_Group("P 4 2 3"), td = vtlo_test::Hall_Group("P -4 2 3");
    // The 24 operators of these two groups come from Hall symbols instead of being written out.
    // Both have eight three-fold rotations and the same Laue class, so what tells them apart is
    // whether the four-fold operators are proper (432) or improper (-43m).
    for (auto [g, want] : {std::pair{&o, "432"}, std::pair{&td, "-43m"}}) {
        std::string laue, pg;
        Get_Laue_PG(g->op, g->multip, false, laue, pg);
        EXPECT_EQ(laue, "m-3m");
        EXPECT_EQ(pg, want);
        Get_Laue_PG(g->op, g->multip, true, laue, pg);
        EXPECT_EQ(pg, "m-3m");
    }
    // Eight operators of order +-3 among 16: no line fits, no error.
    SPG_TYPE t = vtlo_test::Hall_Group("P 2 2 3");
    // The 12 operators of group 23 followed by four more copies of the first one. Eight three-fold
    // rotations belong to a group of 12 or of 24, so 16 matches nothing, and the caller sees that
    // from the empty strings alone.
    std::vector<SYMM_OPER_TYPE> sixteen(t.op.begin(), t.op.end());
    for (int k = 0; k < 4; ++k) sixteen.push_back(t.op[0]);
    std::string laue = "x", pg = "x";
    Get_Laue_PG(sixteen, 16, false, laue, pg);
    EXPECT_EQ(laue, "");
    EXPECT_EQ(pg, "");
    EXPECT_EQ(Lib_Error.ierr, 0);

    // The count is what matters, not the list, which still holds 16 operators. Zero is an error
    // with its own message, while the negative count further down is passed over silently with
    // both strings empty.
    Get_Laue_PG(sixteen, 0, false, laue, pg);
    EXPECT_EQ(Lib_Error.msg, "Get_Laue_PG@GSPACEGROUPS: The symmetry operators is zero!");
    EXPECT_EQ(laue, "");
    Lib_Error.msg = "earlier";
    Get_Laue_PG(sixteen, -3, false, laue, pg);
    EXPECT_EQ(Lib_Error.msg, "earlier");   // nothing examined, nothing cleared
    EXPECT_EQ(laue, "");
    std::vector<SYMM_OPER_TYPE> bad = {Op("x,y,z"), Op("2x,y,z")};
    Get_Laue_PG(bad, 2, false, laue, pg);
    EXPECT_EQ(Lib_Error.msg, "Get_Laue_PG@GSPACEGROUPS: Problems in Rotation order calculation!");
    EXPECT_EQ(pg, "");
    Clear_Error();
}

TEST(LauePG, IndexAndSymbolTables) {
    // Index 0 means not found. Blanks around the symbol are ignored but capitals are not: "  m3m"
    // gives 14 and 39, "M-3M" gives 0 and 0. The older names m3 and m3m lead to the numbers of m-3
    // and m-3m. Plain "-3m" is a point group but no Laue class, because the Laue table tells its
    // settings apart as "-3m R" and "-3m1".
    struct Index_Case {
        const char* symbol;
        int laue;
        int pg;
    };
    const Index_Case cases[] = {
        {"m-3m ", 14, 39}, {"  m3m", 14, 39}, {"-3m R", 7, 0},  {"-3m  ", 0, 23}, {"M-3M", 0, 0},
        {"-3m1 ", 9, 23},  {"4mm  ", 0, 15},  {"-3m", 0, 23},   {"m3", 13, 36},   {"-3 R", 6, 0},
        {"-42m", 0, 16},   {"-62m", 0, 32},   {"", 0, 0},       {"1", 0, 1},      {"-1", 1, 2},
    };
    for (const Index_Case& c : cases) {
        EXPECT_EQ(Laue_Class_Index(c.symbol), c.laue) << c.symbol;
        EXPECT_EQ(Point_Group_Index(c.symbol), c.pg) << c.symbol;
    }
    // Numbers outside the table give two blanks, not an empty string and not an error. Valid
    // symbols are padded to five characters.
    EXPECT_EQ(Laue_Class_Symbol(0), "  ");
    EXPECT_EQ(Laue_Class_Symbol(17), "  ");
    EXPECT_EQ(Laue_Class_Symbol(15), "m3   ");
    EXPECT_EQ(Laue_Class_Symbol(16), "m3m  ");
    EXPECT_EQ(Laue_Class_Symbol(6), "-3 R ");
    EXPECT_EQ(Laue_Class_Symbol(12), "6/mmm");
    EXPECT_EQ(Point_Group_Symbol(43), "  ");
    EXPECT_EQ(Point_Group_Symbol(0), "  ");
    EXPECT_EQ(Point_Group_Symbol(42), "-3m1 ");
    EXPECT_EQ(Point_Group_Symbol(17), "-4m2 ");
    // The round trip stops at 14 and 39 because later entries are second names. Laue symbol 15 is
    // "m3", whose index is 13, and point group symbol 42 is "-3m1", whose index is 23, so going on
    // to the end of either table would fail.
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(Laue_Class_Index(Laue_Class_Symbol(i)), i);
    for (int i = 1; i <= 39; ++i) EXPECT_EQ(Point_Group_Index(Point_Group_Symbol(i)), i);
}

// ---- Lattice letters -----------------------------------------------------------------------

TEST(LatticeType, FromCentring) {
    using C = std::vector<std::array<RATIONAL, 3>>;
    const RATIONAL h = R(1, 2), t1 = R(1, 3), t2 = R(2, 3), o = R(0);
    struct Case {
        C tr;
        const char* letter;
    };
    // Vectors are compared by value but not modulo 1: (2/4,1/2,0/3) is C, while (3/2,1/2,0) is X.
    // Whole-number vectors by themselves still count as P. Two face centrings are enough for F,
    // since (0,1/2,1/2) + (1/2,1/2,0) is (1/2,0,1/2) up to a lattice vector. X stands for a set
    // that is not recognised.
    const Case cases[] = {
        {{}, "P"},
        {{{R(1), o, o}, {o, R(2), R(-1)}}, "P"},
        {{{h, h, h}}, "I"},
        {{{o, h, h}, {h, o, h}, {h, h, o}}, "F"},
        {{{o, h, h}, {h, h, o}}, "F"},
        {{{t2, t1, t1}, {t1, t2, t2}}, "R"},
        {{{t1, t2, t1}, {t2, t1, t2}}, "S"},   // reverse setting
        {{{t1, t1, t2}, {t2, t2, t1}}, "X"},   // the set Hall's letter S names
        {{{t2, t1, o}}, "H"},
        {{{h, h, h}, {t2, t1, t1}}, "R"},
        {{{R(2, 4), h, R(0, 3)}}, "C"},
        {{{h, h, o}, {o, o, o}}, "X"},
        {{{R(3, 2), h, o}}, "X"},
        {{{o, h, h}}, "A"},
        {{{h, o, h}}, "B"},
    };
    for (const Case& c : cases) {
        const Rational_Matrix m = Columns(c.tr);
        EXPECT_EQ(Get_Lattice_Type_From_Centring(static_cast<int32_t>(c.tr.size()), m.view()), c.letter);
    }
    // Groups built from Hall symbols: T (reverse) gives "S", Hall's S gives "X".
    SPG_TYPE t = vtlo_test::Hall_Group("T 3"), s = vtlo_test::Hall_Group("S 3"), r = vtlo_test::Hall_Group("R 3");
    EXPECT_EQ(Get_Lattice_Type_From_Centring(t.num_lat, t.lat_tr.view()), "S");
    EXPECT_EQ(Get_Lattice_Type_From_Centring(s.num_lat, s.lat_tr.view()), "X");
    EXPECT_EQ(Get_Lattice_Type_From_Centring(r.num_lat, r.lat_tr.view()), "R");
}

TEST(LatticeType, FromMatrixWithProgressLines) {
    // The cases give the inverse matrix by columns, and the routine gets the inverse of that. The
    // number of lattice points is 1 over the determinant of these columns: the C case has
    // determinant 1/2 and so 2 points, the F case 1/4 and so 4. A determinant of 2 would mean half
    // a point, hence the message and the blank letter.
    struct Case {
        std::vector<std::array<RATIONAL, 3>> inverse_columns;
        const char* letter;
        const char* out;
        const char* msg;
    };
    const RATIONAL h = R(1, 2), o = R(0), one = R(1);
    const Case cases[] = {
        {{{one, o, o}, {o, one, o}, {o, o, one}}, "P", "        => Standard lattice is primitive \n", ""},
        {{{h, R(-1, 2), o}, {h, h, o}, {o, o, one}},
         "C",
         "        => Standard lattice is non primitive. 2 lattice points in the unit cell\n"
         "            Lattice type: C\n",
         ""},
        {{{o, h, h}, {h, o, h}, {h, h, o}},
         "F",
         "        => Standard lattice is non primitive. 4 lattice points in the unit cell\n"
         "            Lattice type: F\n",
         ""},
        {{{R(2), o, o}, {o, one, o}, {o, o, one}}, " ", "",
         "Get_Lattice_Type_From_Mat@SPACEG: Inverse of the determinant is not integer"},
        // Negative determinant: nlat -2 counts as primitive.
        {{{R(-1, 2), o, o}, {o, one, o}, {o, o, one}}, "P", "        => Standard lattice is primitive \n", ""},
    };
    // Debug_Print is a global shared with the other tests. It is saved here and put back after the
    // loop, which switches it on and off for each case.
    const bool saved = Debug_Print;
    for (const Case& c : cases) {
        const Rational_Matrix inv = Columns(c.inverse_columns);
        const Rational_Matrix m = Rational_Inverse_Matrix(inv.view());
        Debug_Print = true;
        testing::internal::CaptureStdout();
        const std::string letter = Get_Lattice_Type_From_Mat(m.view());
        const std::string out = testing::internal::GetCapturedStdout();
        Debug_Print = false;
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        // The same call with debugging off must print nothing, so the progress text depends on
        // Debug_Print alone.
        testing::internal::CaptureStdout();
        Get_Lattice_Type_From_Mat(m.view());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    Debug_Print = saved;
    Clear_Error();
}

TEST(LatticeType, FromGenerators) {
    struct Case {
        std::vector<std::string> gen;
        const char* letter;
    };
    // Only generators that are pure translations without time reversal decide the letter;
    // rotations are skipped. An empty list gives a blank and not P, so a caller must not take "no
    // generators" for a primitive lattice.
    const Case cases[] = {
        {{}, " "},
        {{"-x,-y,z,+1", "x,-y,-z,+1"}, "P"},
        {{"-x,-y,z,+1", "x+1/2,y+1/2,z,+1"}, "C"},
        {{"-x,-y,z,+1", "x,y,z+1/2,-1"}, "P"},   // an anti-translation does not count
        {{"x,y+1/2,z+1/2,+1", "x+1/2,y,z+1/2,+1", "x+1/2,y+1/2,z,+1"}, "F"},
        {{"x+2/3,y+1/3,z+1/3", "x+1/3,y+2/3,z+2/3"}, "R"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get_Lattice_Type_From_Generators(static_cast<int32_t>(c.gen.size()), c.gen), c.letter);
    Clear_Error();
}

TEST(LatticeType, MagneticLattice) {
    const RATIONAL h = R(1, 2), o = R(0);
    using C = std::vector<std::array<RATIONAL, 3>>;
    // c0 is the letter of the ordinary centring and c1 that of the anti-translation, empty if
    // there is none. Anti-translations are judged modulo the centring: in an A lattice
    // (1/2,1/2,1/2) differs from (1/2,0,0) by (0,1/2,1/2), so the answer is "a". In an R lattice
    // (0,0,1/2) is called "I". On failure c1 is "Z" while c0 is still set.
    struct Case {
        C lat, alat;
        const char* c0;
        const char* c1;
        const char* msg;
    };
    const Case cases[] = {
        {{}, {}, "P", "", ""},
        {{}, {{o, o, h}}, "P", "c", ""},
        {{{h, h, o}}, {{h, o, o}}, "C", "a", ""},
        {{{h, h, o}}, {{o, o, h}}, "C", "c", ""},
        {{{o, h, h}}, {{h, h, h}}, "A", "a", ""},
        {{{h, h, h}}, {{o, o, h}}, "I", "c", ""},
        {{{o, h, h}, {h, o, h}, {h, h, o}}, {{h, h, h}}, "F", "S", ""},
        {{{R(2, 3), R(1, 3), R(1, 3)}, {R(1, 3), R(2, 3), R(2, 3)}}, {{o, o, h}}, "R", "I", ""},
        {{{h, o, h}}, {{o, o, h}}, "B", "Z", "Get_Magnetic_Lattice_Type@SPACEG: Unable to identify lattice type."},
        {{}, {{o, o, h}, {h, o, o}}, "P", "Z",
         "Get_Magnetic_Lattice_Type@SPACEG: Primitive lattice with more than one anti-translation."},
        {{}, {{R(1, 4), o, o}}, "P", "Z", "Get_Magnetic_Lattice_Type@SPACEG: Unable to identify lattice type."},
    };
    for (const Case& c : cases) {
        SPG_TYPE g;
        g.num_lat = static_cast<int32_t>(c.lat.size());
        g.num_alat = static_cast<int32_t>(c.alat.size());
        g.lat_tr = Columns(c.lat);
        g.alat_tr = Columns(c.alat);
        // The question marks make sure that both letters are written in each case, including the
        // empty second one when there are no anti-translations.
        g.shu_lat = {"?", "?"};
        Lib_Error.ierr = 1;
        Get_Magnetic_Lattice_Type(g);
        EXPECT_EQ(g.shu_lat[0], c.c0);
        EXPECT_EQ(g.shu_lat[1], c.c1) << c.c0;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.c0 << c.c1;
        EXPECT_EQ(Lib_Error.ierr, c.msg[0] ? 1 : 0);
    }
    Clear_Error();
}

// ---- Time-reversal operator tests ------------------------------------------------------------

TEST(TimeReversalTests, Operators) {
    // The three tests exclude one another, and each needs time reversal -1. An identity rotation
    // is an anti-lattice operator with a translation and pure time reversal without one. An
    // anti-centre needs minus the identity and no translation, so -1' at "-x+1/2,-y,-z" fails all
    // three.
    struct Case {
        const char* symb;
        bool anti_lattice, time_reversal, anti_centre;
    };
    const Case cases[] = {
        {"x,y,z,+1", false, false, false},        {"x,y,z,-1", false, true, false},
        {"x+1/2,y,z,-1", true, false, false},     {"x+1/2,y,z,+1", false, false, false},
        {"-x,-y,-z,-1", false, false, true},      {"-x+1/2,-y,-z,-1", false, false, false},
        {"-x,-y,-z,+1", false, false, false},     {"-x,-y,z,-1", false, false, false},
        // Dimension 3: 2 x 2 rotation block and translation in column 3.
        {"x+1/2,y,-1", true, false, false},       {"-x,-y,-1", false, false, true},
        {"x,y,-1", false, true, false},
    };
    for (const Case& c : cases) {
        const SYMM_OPER_TYPE op = Op(c.symb);
        EXPECT_EQ(Is_Anti_Lattice_Op(op), c.anti_lattice) << c.symb;
        EXPECT_EQ(Is_Time_Reversal_Op(op), c.time_reversal) << c.symb;
        EXPECT_EQ(Is_Anti_Centre_Op(op), c.anti_centre) << c.symb;
    }
    struct Group_Case {
        std::vector<std::string> ops;
        int result;
    };
    // The result is 1 when pure time reversal is present without an anti-centre at the origin, and
    // -1 when such an anti-centre is there as well. An anti-centre with a translation does not
    // count, so the second group gives 1. An anti-translation alone gives 0, as does an empty
    // group.
    const Group_Case groups[] = {
        {{"x,y,z,+1", "-x,-y,-z,+1"}, 0},
        {{"x,y,z,+1", "-x+1/2,-y,-z,-1", "x,y,z,-1"}, 1},
        {{"x,y,z,+1", "-x,-y,-z,-1", "x,y,z,-1"}, -1},
        {{"x,y,z,+1", "-x,-y,z,-1", "x+1/2,y,z,-1"}, 0},
        {{}, 0},
    };
    for (const Group_Case& c : groups) {
        SPG_TYPE g = Hand_Group(c.ops, 1, 1);
        EXPECT_EQ(Find_Time_Reversal_Element(g), c.result);
    }
    Clear_Error();
}

// ---- Hall-symbol parser ----------------------------------------------------------------------

namespace {

// What one parser run left behind. ngen starts at -1 so that the 0 expected after a failure is
// known to have been written.
struct Hall_Result {
    std::vector<std::string> gen;
    int32_t ngen = -1;
    std::string msg;
};

// Clears the shared error first, so that msg belongs to this symbol alone, and copies the text out
// because the next library call may replace it. Without the second argument the numbers of an
// origin shift are read as twelfths.
Hall_Result Parse(const std::string& hall, std::optional<bool> fractional = std::nullopt) {
    Hall_Result r;
    Clear_Error();
    Get_Generators_from_Hall(hall, r.gen, r.ngen, fractional);
    r.msg = Lib_Error.msg;
    return r;
}

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ";" : "") + v[i];
    return out;
}

}  // namespace

// The order of the generators is part of what is checked: first the operator words from left to
// right, then the inversion asked for by a leading minus, then the anti-translation of the 1'
// suffix, and last the centring translations. "-P 2 1'c" thus gives the two-fold, the inversion
// and "x,y,z+1/2,-1". Reordering them breaks these texts even if the group stays the same.
TEST(HallParser, Generators) {
    struct Case {
        // A screw digit is a fraction of the order, so 65 adds 5/6 and 43 adds 3/4. A first word
        // without an axis letter is taken along z. A second two-fold then lies along x after order
        // 2 or 4 and along a-b after order 3 or 6, and a 3 in third place runs along (1,1,1). The
        // signs " and ^ choose the diagonals in the plane across the previous axis.
        const char* hall;
        const char* gens;
    };
    const Case cases[] = {
        {"P 1", "x,y,z,+1"},
        {"-P 1", "x,y,z,+1;-x,-y,-z,+1"},
        {"p 2yb", "-x,y+1/2,-z,+1"},
        {"-c 2yc", "-x,y,-z+1/2,+1;-x,-y,-z,+1;x+1/2,y+1/2,z,+1"},
        // Magnetic suffixes.
        {"P 2 1'", "-x,-y,z,+1;x,y,z,-1"},
        {"P 2 1'c", "-x,-y,z,+1;x,y,z+1/2,-1"},
        {"-P 2 1'c", "-x,-y,z,+1;-x,-y,-z,+1;x,y,z+1/2,-1"},
        {"R 3 1'I", "-y,x-y,z,+1;x,y,z+1/2,-1;x+2/3,y+1/3,z+1/3,+1;x+1/3,y+2/3,z+2/3,+1"},
        {"P 3 1'I", "-y,x-y,z,+1;x+1/2,y+1/2,z+1/2,-1"},
        {"F 2 1'S", "-x,-y,z,+1;x+1/2,y+1/2,z+1/2,-1;x,y+1/2,z+1/2,+1;x+1/2,y,z+1/2,+1;x+1/2,y+1/2,z,+1"},
        {"P 2 1'S", "-x,-y,z,+1;x,y,z+1/2,-1"},
        {"P 2 1'a", "-x,-y,z,+1;x+1/2,y,z,-1"},
        {"P 2 1'A", "-x,-y,z,+1;x,y+1/2,z+1/2,-1"},
        {"P 2 1'ba", "-x,-y,z,+1;x+1/2,y+1/2,z,-1"},
        {"P 2 1'wvu", "-x,-y,z,+1;x+1/4,y+1/4,z+1/4,-1"},
        {"P -1'", "-x,-y,-z,-1"},
        // Screws and translation letters.
        {"P 65", "x-y,x,z+5/6,+1"},
        {"P 43", "-y,x,z+3/4,+1"},
        {"P 32", "-y,x-y,z+2/3,+1"},
        {"P 2aa", "-x+1,-y,z,+1"},
        {"P 2aa (0 0 1)", "-x,-y,z,+1"},
        // Default axes.
        {"P 2 2", "-x,-y,z,+1;x,-y,-z,+1"},
        {"P 4 2", "-y,x,z,+1;x,-y,-z,+1"},
        {"P 3 2", "-y,x-y,z,+1;-y,-x,-z,+1"},
        {"P 6 2", "x-y,x,z,+1;-y,-x,-z,+1"},
        {"P 2 2 3", "-x,-y,z,+1;x,-y,-z,+1;z,x,y,+1"},
        {"P 2 2\"", "-x,-y,z,+1;y,x,-z,+1"},
        {"P 2y 2\"", "-x,y,-z,+1;z,-y,x,+1"},
        {"P 2x 2\"", "x,-y,-z,+1;-x,z,y,+1"},
        {"P 2 2^", "-x,-y,z,+1;-y,-x,-z,+1"},
        {"P 2y 2^", "-x,y,-z,+1;-z,-y,-x,+1"},
        {"P 2x 2^", "x,-y,-z,+1;-x,-z,-y,+1"},
        {"P 2'x", "x,-y,-z,-1"},
        {"P 2x'", "x,-y,-z,-1"},
        // Shifts in twelfths, and the inversion moved by 2v.
        {"-P 1 (-1 13 0)", "x,y,z,+1;-x+5/6,-y+1/6,-z,+1"},
        {"-P 1 (1 0 0)", "x,y,z,+1;-x+1/6,-y,-z,+1"},
        {"P -1 (1 0 0)", "-x+1/6,-y,-z,+1"},
        {"-F 4 2 3 1'c",
         "-y,x,z,+1;x,-y,-z,+1;z,x,y,+1;-x,-y,-z,+1;x,y,z+1/2,-1;x,y+1/2,z+1/2,+1;x+1/2,y,z+1/2,+1;"
         "x+1/2,y+1/2,z,+1"},
        // Longer than 20 characters, blanks inside: read whole.
        {"-P 2ac 2ab 3 (1 -2 3)",
         "-x+2/3,-y+2/3,z+1/2,+1;x+1/2,-y+1/6,-z+1/2,+1;z+5/6,x+3/4,y+5/12,+1;-x+1/6,-y+2/3,-z+1/2,+1"},
        {"P 1 1 1 1 1", "x,y,z,+1;x,y,z,+1;x,y,z,+1;x,y,z,+1;x,y,z,+1"},
    };
    for (const Case& c : cases) {
        const Hall_Result r = Parse(c.hall);
        EXPECT_EQ(r.msg, "") << c.hall;
        EXPECT_EQ(Joined(r.gen), c.gens) << c.hall;
        EXPECT_EQ(r.ngen, static_cast<int32_t>(r.gen.size())) << c.hall;
    }
    // With the flag set the shift is read as fractions of the cell: 0.25 moves the inversion by 2
    // x 0.25 = 1/2. The same text without the flag is refused in the failure table below.
    const Hall_Result f = Parse("-P 1 (0.25 0 0)", true);
    EXPECT_EQ(Joined(f.gen), "x,y,z,+1;-x+1/2,-y,-z,+1");
}

TEST(HallParser, Failures) {
    const std::string tag = "Get_Generators_from_Hall@GSPACEGROUPS: ";
    struct Case {
        const char* hall;
        const char* msg;
    };
    // Several rows stand next to an accepted form from the test above. Five operator words are
    // read and six are not; the suffix 1'c needs an operator word before it; its letter must
    // follow the prime without a blank; and the axis marks ^ and " need an earlier word to refer
    // to. The star is refused for orders 1, 2, 4 and 6, but not until the generators are being
    // written.
    const Case cases[] = {
        {" P 1", "Unknown lattice translational symmetry!"},
        {"- P 1", "Unknown lattice translational symmetry!"},
        {"", "Unknown lattice translational symmetry!"},
        {"Q 2", "Unknown lattice translational symmetry!"},
        {"P 1 (1 2)", "Error with shift origin format!"},
        {"P 1 (1 2 3 4)", "Error with shift origin format!"},
        {"P 1 (1/2 0 0)", "Error with shift origin format!"},
        {"P 1 (0 0 1", "Error with shift origin format!"},
        {"P 1 0 0 1)", "Error with shift origin format!"},
        {"P 1 )0 0 1(", "Error with shift origin format!"},
        {"P 2 1' c", "Unknown translation symbol for 1' or -1'!"},
        {"P 2 1'x", "Unknown translation symbol for 1' or -1'!"},
        {"P 1'c", "Hall symbol format is wrong, please check it!"},
        {"P", "Hall symbol format is wrong, please check it!"},
        {"P 1 1 1 1 1 1", "Hall symbol format is wrong, please check it!"},   // six operator words
        {"P 5", "Wrong proper/improper rotation symbol!"},
        {"P 0", "Wrong proper/improper rotation symbol!"},
        {"P - 2", "Wrong proper/improper rotation symbol!"},
        {"P 2 4^", "The rotation order of the operator should be 2!"},
        {"P 3\"", "The rotation order of the operator should be 2!"},
        {"P 2^", "The axis symbol (A) in Hall is wrong!"},
        {"P 2\"", "The axis symbol (A) in Hall is wrong!"},
        {"P 1 2", "The axis symbol (A) in Hall is wrong!"},
        {"P 2 2 4", "The axis symbol (A) in Hall is wrong!"},
        {"P 1*", "Rotation order 1, Incompatible axis!"},
        {"P 2*", "Rotation order 2, Incompatible axis!"},
        {"P 4*", "Rotation order 4, Incompatible axis!"},
        {"P 6*", "Rotation order 6, Incompatible axis!"},
        // Parts the reader cannot read whole are refused; before, it took
        // what it could and dropped the rest ("P212121" and "P 212121" as
        // a two-fold, "P 2 1'aa" without its anti-translation).
        {"P212121", "The lattice symbol must be followed by a blank!"},
        {"-P2ybc", "The lattice symbol must be followed by a blank!"},
        {"P 212121", "The operator word 212121 is not a word of the Hall notation!"},
        {"-P 2ybcq", "The operator word 2ybcq is not a word of the Hall notation!"},
        {"P 22 2c", "The operator word 22 is not a word of the Hall notation!"},
        {"P 2x#q", "The operator word 2x#q is not a word of the Hall notation!"},
        {"P 61z", "The operator word 61z is not a word of the Hall notation!"},
        {"P 11", "The operator word 11 is not a word of the Hall notation!"},
        {"P 2'' 2", "The operator word 2'' is not a word of the Hall notation!"},
        {"P 2 1'aa", "Unknown translation symbol for 1' or -1'!"},
        {"P 2 1'abcd", "Unknown translation symbol for 1' or -1'!"},
        {"P 2 1'c 2", "Unknown translation symbol for 1' or -1'!"},
        {"-P 1 (0.25 0 0)", "Error with shift origin format!"},   // twelfths are whole numbers
    };
    for (const Case& c : cases) {
        const Hall_Result r = Parse(c.hall);
        EXPECT_EQ(r.msg, tag + c.msg) << c.hall;
        EXPECT_EQ(Lib_Error.ierr, 1) << c.hall;
        // Zero also where the list has an entry, so ngen and not the length of the list tells how
        // many generators are valid after a failure.
        EXPECT_EQ(r.ngen, 0) << c.hall;
        // Errors found while writing the generators leave the list at its
        // full count (one blank entry here); earlier errors leave it empty.
        const bool writing = std::string(c.msg).find("Incompatible") != std::string::npos;
        EXPECT_EQ(r.gen.size(), writing ? 1u : 0u) << c.hall;
    }
    // A failure while writing keeps the list at its full count.
    const Hall_Result r = Parse("-P 2 4* 1'c");
    EXPECT_EQ(r.msg, tag + "Rotation order 4, Incompatible axis!");
    EXPECT_EQ(r.ngen, 1);
    // ASSERT stops the test on a shorter list, because the next lines index the first two entries.
    ASSERT_EQ(r.gen.size(), 4u);
    EXPECT_EQ(r.gen[0], "-x,-y,z,+1");
    EXPECT_EQ(r.gen[1], "");
    // A report of the number reader after three numbers stays, the list is built.
    const Hall_Result extra = Parse("-P 1 (1 0 0 x)");
    EXPECT_EQ(Joined(extra.gen), "x,y,z,+1;-x+1/6,-y,-z,+1");
    EXPECT_EQ(Lib_Error.ierr, 1);
    Clear_Error();
}

// ---- Standard symbols ------------------------------------------------------------------------

TEST(HMStandard, Numbers) {
    // A space-group number outside 1 to 230 gives a single blank without an error. Valid symbols
    // are written in capitals, with blanks between their parts and padding up to 12 characters,
    // and the comparison includes that padding.
    struct Case {
        int n;
        const char* symbol;
    };
    const Case cases[] = {
        {231, " "},           {-1, " "},           {0, " "},
        {1, "P 1         "},  {48, "P N N N     "}, {227, "F D -3 M    "},
        {146, "R 3         "}, {167, "R -3 C      "},
    };
    for (const Case& c : cases) {
        // The 4 must survive the call, for valid and invalid numbers alike, so an error reported
        // earlier is not lost by looking up a symbol.
        Lib_Error.ierr = 4;
        EXPECT_EQ(Get_HM_Standard(c.n), c.symbol) << c.n;
        EXPECT_EQ(Lib_Error.ierr, 4);
    }
    EXPECT_EQ(Get_HM_Standard(14).size(), 12u);
    Clear_Error();
}
