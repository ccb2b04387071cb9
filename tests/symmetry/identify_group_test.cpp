// The quasi-standard basis (M',0) per Laue class, the magnetic match and the
// identification driver: the cases of each Laue class, the progress lines,
// the failures, and the driver's gating, numbering and dimension rules. The
// shipped magnetic database is found by the normal lookup.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_rational.h"
#include "tests/support/group_fixture.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// Simplifying first makes equal values print alike: 4/2 gives "2" and 2/4 gives "1/2". A
// denominator of 1 is dropped, so integral matrices read as plain integers.
std::string Str(const RATIONAL& r) {
    const RATIONAL s = Rational_Simplify(r);
    return s.denominator == 1 ? std::to_string(s.numerator)
                              : std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

// Columns of a 3 x 3 matrix as "(a,b,c)(d,e,f)(g,h,i)".
std::string Columns(const Rational_Matrix& m) {
    // Indices are 1-based with the row first. The outer loop runs over j, so each bracket holds
    // one column, that is one new basis vector in the coordinates of the old basis.
    std::string out;
    for (int j = 1; j <= 3; ++j) {
        out += "(";
        for (int i = 1; i <= 3; ++i) out += (i > 1 ? "," : "") + Str(m(i, j));
        out += ")";
    }
    return out;
}

// A record holding exactly the given operators (no closure), dimension 4.
SPG_TYPE Hand_Group(const std::vector<std::string>& symbols, const std::string& laue) {
    // The Laue label is taken as given and never checked against the operators, which lets the
    // failure tests pair a class with operators that do not fit it. The order of the list is kept,
    // and the basis tests depend on it because the first suitable operator decides the result.
    SPG_TYPE g;
    Init_SpaceGroup(g);
    g.d = 4;
    for (const std::string& s : symbols) g.op.push_back(Get_Op_From_Symb(s));
    g.multip = static_cast<int32_t>(g.op.size());
    g.laue = laue;
    return g;
}

// The generator list of database group n, in the database's BNS setting.
std::string Database_Generators(int n) {
    // The table is filled before it is read. Its rows do not follow the database numbering, so
    // BNS_to_OG converts: database group 13 is row 23.
    Set_Magnetic_Spg_Table();
    return std::string(Magnetic_Spg_Table(BNS_to_OG(n)).generators());
}

// Values are given row by row, so {1,0,-100, 0,1,0, 0,0,1} has (-100,0,1) as its third column. The
// list must hold nine values, since the iterator is advanced without looking at the end.
Rational_Matrix Mat3(std::initializer_list<int64_t> v) {
    Rational_Matrix m(3, 3);
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = RATIONAL{*it++, 1};
    return m;
}

// Runs f with Debug_Print set and returns what it wrote on standard output.
template <class F>
std::string Debug_Output(F f) {
    // The flag is put back to false, not to its earlier value, so tests using this helper must not
    // count on Debug_Print staying set.
    Set_Debug_Print(true);
    testing::internal::CaptureStdout();
    f();
    // Pushes text still held in the stdio buffer into the captured stream before the capture ends.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    Set_Debug_Print(false);
    return out;
}

// Indents of the expected progress text: twelve blanks before a step, sixteen before an axis line.
const std::string S12(12, ' ');
const std::string S16(16, ' ');

}  // namespace

// ---- Quasi-standard basis --------------------------------------------------------------

TEST(QuasiStandardBasis, LaueClasses) {
    // p is the primitive basis handed to Get_Mp_Matrix. A null columns entry means the exact basis
    // is left open and only success and a positive determinant are required.
    struct Case {
        const char* name;
        SPG_TYPE g;
        Rational_Matrix p;
        const char* columns;
    };
    const Rational_Matrix id = Rational_Matrix::identity(3);
    // Worked example, third case: the first four-fold in the list is y,-x,z, which takes a =
    // (1,0,0) to b = (0,-1,0). With c = (0,0,1) the determinant is -1, so the first two columns
    // change places and give (0,-1,0)(1,0,0)(0,0,1). In the -3m1 case y,-x+y,-z would take a to
    // (0,-1,0); its negative -y,x-y,z gives (0,1,0).
    const std::vector<Case> cases = {
        {"-1: identity", Hand_Group({"x,y,z", "-x,-y,-z"}, "-1"), id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"4/mmm: a the first two-fold off the axis, b = W4 a",
         Hand_Group({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z", "-x,y,-z", "y,x,-z", "-y,-x,-z"}, "4/mmm"), id,
         "(1,0,0)(0,1,0)(0,0,1)"},
        {"4/mmm: the other sense first gives a left-handed set, made right-handed",
         Hand_Group({"x,y,z", "y,-x,z", "-x,-y,z", "-y,x,z", "x,-y,-z", "-x,y,-z", "y,x,-z", "-y,-x,-z"}, "4/mmm"), id,
         "(0,-1,0)(1,0,0)(0,0,1)"},
        {"-3m1: an improper first three-fold is negated before b = W3 a",
         Hand_Group({"x,y,z", "y,-x+y,-z", "x-y,-y,-z", "-y,x-y,z"}, "-3m1"), id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"6/mmm: the three-fold and the two-fold about a",
         Hand_Group({"x,y,z", "x-y,x,z", "-y,x-y,z", "x-y,-y,-z"}, "6/mmm"), id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"mmm: axes in list order, right-handed", Hand_Group({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, "mmm"), id,
         "(0,0,1)(1,0,0)(0,1,0)"},
        {"mmm: a left-handed order has its first two exchanged",
         Hand_Group({"x,y,z", "-x,y,-z", "x,-y,-z", "-x,-y,z"}, "mmm"), id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"m-3m: three-fold axes of unit form give the identity", vtlo_test::Hall_Group("-P 4 2 3"), id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"m3 is a cubic class", [] {
             // With a label set, the loop below skips both identification steps, so the alias
             // reaches Get_Mp_Matrix exactly as written here.
             SPG_TYPE g = vtlo_test::Hall_Group("-P 2 2 3");
             g.laue = "m3";
             return g;
         }(),
         id, "(1,0,0)(0,1,0)(0,0,1)"},
        {"2/m in a primitive basis of C2/m: the two-fold axis is c",
         vtlo_test::Hall_Group("-C 2y"), Mat3({1, 1, 0, 1, -1, 0, 0, 0, 1}) /* any basis with b the axis */, nullptr},
    };
    for (const Case& c : cases) {
        // Works on a copy, because the cases are const and the identification steps write into the
        // group.
        SPG_TYPE g = c.g;
        // Groups without a label get one from their operators, point group first and Laue class
        // second. Hand-made groups keep their given label, since their short operator lists need
        // not be complete groups.
        if (Is_Blank(g.laue)) {
            Identify_Crystallographic_PG(g);
            Identify_Laue_Class(g);
        }
        // The matrix is both input and output: columns the method does not set keep what the
        // caller put there, as the UntouchedColumns test shows.
        Rational_Matrix mp = Rational_Matrix::identity(3);
        Clear_Error();
        Get_Mp_Matrix(g, c.p, mp);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.name << ": " << Lib_Error.msg;
        // The handedness check below still runs for cases with no expected columns.
        if (c.columns) {
            EXPECT_EQ(Columns(mp), c.columns) << c.name;
        }
        EXPECT_TRUE(Rational_Determinant(mp) > 0) << c.name;
    }
}

// In every class the new basis puts the main axis along c (along the
// conventional axes for mmm and cubic) and keeps the rotations integral.
TEST(QuasiStandardBasis, AxesOfBuiltGroups) {
    const char* halls[] = {"P 2y", "-C 2y", "-I 4", "P 4 2", "-F 4 2 3", "-I 4 2 3", "R 3", "-R 3 2\"", "P 3 2\"",
                           "-P 6 2", "-P 6", "F 2 2", "-I 2 2c", "-F 2 2 3", "-P 2 2 3"};
    for (const char* hall : halls) {
        SPG_TYPE g = vtlo_test::Hall_Group(hall);
        Identify_Crystallographic_PG(g);
        Identify_Laue_Class(g);
        // P takes the group's cell to a primitive one and must be known first, because
        // Get_Mp_Matrix expresses its axes in that primitive basis.
        const Rational_Matrix p = Get_P_Matrix(g);
        ASSERT_EQ(Lib_Error.ierr, 0) << hall;
        Rational_Matrix mp = Rational_Matrix::identity(3);
        Get_Mp_Matrix(g, p, mp);
        ASSERT_EQ(Lib_Error.ierr, 0) << hall << ": " << Lib_Error.msg;
        ASSERT_TRUE(Rational_Determinant(mp) > 0) << hall;
        // The product chains the two changes of basis, so the columns of t are the quasi-standard
        // vectors in the group's own cell. The inverse is taken once here and used for each
        // operator below.
        const Rational_Matrix t = Rational_MatMul(p, mp);
        const Rational_Matrix tinv = Rational_Inverse_Matrix(t);
        // Trailing blanks are cut so that the label compares equal to the short literals below.
        const std::string lc(Trim_Right(g.laue));
        // Trigonal and hexagonal classes both fall through to 3: a six-fold axis contains a
        // three-fold along the same direction, so the three-fold finds the main axis in either
        // case. Cubic classes also get 3, but the loop skips them before the value is used.
        const int main_order = lc == "4/m" || lc == "4/mmm" ? 4 : lc == "2/m" ? 2 : lc == "mmm" ? 2 : 3;
        bool axis_found = false;
        for (const SYMM_OPER_TYPE& op : g.op) {
            Rational_Matrix w(3, 3);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) w(i, j) = op.mat(i, j);
            // The rotation rewritten in the new basis is t^-1 W t. Reversing the two factors would
            // describe the opposite change of basis.
            const Rational_Matrix wn = Rational_MatMul(tinv, Rational_MatMul(w, t));
            // rfind with position 0 is a prefix test. It catches m-3 and m-3m but not -3m, which
            // starts with a minus sign; mmm has to be let through by name.
            if (lc.rfind("m", 0) == 0 && lc != "mmm") continue;   // cubic: the cell may be centred
            EXPECT_TRUE(Rational_Is_Integer_Matrix(wn)) << hall;
            // The absolute value lets an improper operator stand for the axis as well as a proper
            // one.
            if (std::abs(Get_Rotation_Order(wn)) == main_order) {
                const auto u = Get_Rotation_Axis(wn);
                // Two zero components leave [0,0,w], a direction along the new c.
                if (lc != "mmm" && u[0] == 0 && u[1] == 0) axis_found = true;
                // The comparisons add up as 0 or 1, so a sum of 2 means two components vanish and
                // the axis lies along one of the three new basis vectors, such as [0,1,0]. Which
                // of the three it is does not matter here.
                if (lc == "mmm" && ((u[0] == 0) + (u[1] == 0) + (u[2] == 0)) == 2) axis_found = true;
            }
        }
        // Drops any error the calls in the loop left behind, so that the checks for the next group
        // see only its own calls.
        Clear_Error();
        // Same split as the skip inside the loop: for cubic classes axis_found is never set, so
        // testing it would fail.
        if (lc.rfind("m", 0) != 0 || lc == "mmm") {
            EXPECT_TRUE(axis_found) << hall << " " << lc;
        }
    }
}

TEST(QuasiStandardBasis, ProgressLines) {
    // The expected text is compared character by character, including blanks and the missing line
    // break after "rotation axis."; the head stops just before the Laue label, which each case
    // appends.
    const std::string head = "         => Constructing (M',0) matrix....\n" + S12 +
                             "This matrix transforms the primitive basis in a basis with vectors along the symmetry "
                             "axes of the Laue class\n" +
                             S12 + "Laue Class: ";
    const std::string axis = S16 + "Axis direction in the primitive setting: ";
    const std::string tail = S12 + "Primitive setting --> Quasi-Standard setting transformation: ";
    struct Case {
        SPG_TYPE g;
        Rational_Matrix p;
        std::string out;
    };
    const Rational_Matrix id = Rational_Matrix::identity(3);
    // In the basis p the two-fold about z has the axis (100, 0, 1), too wide
    // for its field.
    const Rational_Matrix wide = Mat3({1, 0, -100, 0, 1, 0, 0, 0, 1});
    // Axis components are printed in fields two characters wide, so 100 shows as "**". The
    // transformation text reads the matrix by rows: in the mmm case the columns are
    // (0,0,1)(1,0,0)(0,1,0), the rows are (0,1,0)(0,0,1)(1,0,0), and the text is "b,c,a". In the
    // wide case the third column (100,0,1) puts 100 in the first row, hence "a+100c".
    const std::vector<Case> cases = {
        {Hand_Group({"x,y,z"}, "-1"), id, head + "-1\n" + tail + "a,b,c;0,0,0\n"},
        {Hand_Group({"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,-z"}, "6/m"), id,
         head + "6/m\n" + S12 + "Searching for the threefold axis...\n" + axis + "[ 0, 0, 1]\n" + S12 +
             "Searching for lattice vectors perpendicular to the rotation axis.Building the complete basis...\n" +
             tail + "a,b,c;0,0,0\n"},
        {Hand_Group({"x,y,z", "-x,-y,z"}, "2/m"), wide,
         head + "2/m\n" + S12 + "Searching for the twofold axis...\n" + axis + "[**, 0, 1]\n" + S12 +
             "Searching for lattice vectors perpendicular to the rotation axis.Building the complete basis...\n" +
             tail + "a+100c,b,c;0,0,0\n"},
        {Hand_Group({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, "mmm"), id,
         head + "mmm\n" + S12 + "Searching for the three twofold axis...\n" + axis + "[ 0, 0, 1]\n" + axis +
             "[ 1, 0, 0]\n" + axis + "[ 0, 1, 0]\n" + tail + "b,c,a;0,0,0\n"},
        {Hand_Group({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z"}, "4/mmm"), id,
         head + "4/mmm\n" + S12 + "Searching for the fourfold axis...\n" + axis + "[ 0, 0, 1]\n" + S12 +
             "Searching for the twofold axis...\n" + axis + "[ 1, 0, 0]\n" + tail + "a,b,c;0,0,0\n"},
        {vtlo_test::Hall_Group("P 2 2 3"), id,
         head + "m-3\n" + S12 + "Searching for the four threefold axes...\n" + axis + "[ 1, 1, 1]\n" + axis +
             "[-1, 1, 1]\n" + axis + "[ 1,-1, 1]\n" + axis + "[-1,-1, 1]\n" + tail + "a,b,c;0,0,0\n"},
    };
    for (const Case& c : cases) {
        SPG_TYPE g = c.g;
        if (Is_Blank(g.laue)) {
            Identify_Crystallographic_PG(g);
            Identify_Laue_Class(g);
        }
        Rational_Matrix mp = Rational_Matrix::identity(3);
        Clear_Error();
        // Only this call runs with Debug_Print set, so output from the identification steps above
        // cannot enter the compared text.
        const std::string out = Debug_Output([&] { Get_Mp_Matrix(g, c.p, mp); });
        EXPECT_EQ(out, c.out) << g.laue;
        Clear_Error();
    }
}

TEST(QuasiStandardBasis, Failures) {
    struct Case {
        const char* name;
        SPG_TYPE g;
        const char* msg;
    };
    // Each list falls short at one step. In the fourth case the two-folds -x,-y,z and x,y,-z both
    // have the axis [0,0,1], parallel to the four-fold, so no independent second axis exists. In
    // the fifth, z,x,y and y,z,x are inverses of each other and share the axis [1,1,1], which
    // gives one three-fold axis where the cubic construction looks for four.
    const std::vector<Case> cases = {
        {"single axis without an operator of its order", Hand_Group({"x,y,z"}, "2/m"),
         "Get_Mp_Matrix@SPACEG: No rotation of order 2 in the group"},
        {"axis pair without a main axis", Hand_Group({"x,y,z", "-x,-y,z"}, "-3m"),
         "Get_Mp_Matrix@SPACEG: No rotation of order 3 in the group"},
        {"axis pair without a second axis", Hand_Group({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, "4/mmm"),
         "Get_Mp_Matrix@SPACEG: Unable to find a second rotation axis linearly independent from the first"},
        {"axis pair whose two-folds lie along the main axis", Hand_Group({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z",
                                                                          "-x,-y,-z", "x,y,-z"}, "4/mmm"),
         "Get_Mp_Matrix@SPACEG: Unable to find a second rotation axis linearly independent from the first"},
        {"cubic class with one three-fold axis", Hand_Group({"x,y,z", "z,x,y", "y,z,x"}, "m-3"),
         "Get_Mp_Matrix@SPACEG: Unable to build a standard setting for the cubic crystal system..."},
        {"cubic class without three-folds", Hand_Group({"x,y,z"}, "m-3m"),
         "Get_Mp_Matrix@SPACEG: Unable to build a standard setting for the cubic crystal system..."},
    };
    for (const Case& c : cases) {
        Rational_Matrix mp = Mat3({2, 0, 0, 0, 3, 0, 0, 0, 5});
        Clear_Error();
        Get_Mp_Matrix(c.g, Rational_Matrix::identity(3), mp);
        EXPECT_EQ(Lib_Error.ierr, 1) << c.name;
        // The message is compared without trailing blanks, so its padding does not matter.
        EXPECT_EQ(Trim_Right(Lib_Error.msg), c.msg) << c.name;
    }
    Clear_Error();
}

// A class no method treats (or "mmm" with fewer than three axes) leaves the
// caller's matrix, or its remaining columns, as they were, made right-handed.
TEST(QuasiStandardBasis, UntouchedColumns) {
    struct Case {
        SPG_TYPE g;
        const char* columns;
    };
    // The starting matrix has determinant -30, so when no column is written the first two are
    // exchanged, giving +30. In the mmm case both operators have the axis (0,0,1), which is stored
    // once, in column 1; the other columns stay (3,0,0) and (0,0,5). That determinant is 0, not
    // negative, so nothing is exchanged. The leading blank in " 2/m" is enough to make the label
    // match no class.
    const std::vector<Case> cases = {
        {Hand_Group({"x,y,z", "-x,-y,z"}, " 2/m"), "(3,0,0)(0,2,0)(0,0,5)"},
        {Hand_Group({"x,y,z", "-x,-y,z"}, ""), "(3,0,0)(0,2,0)(0,0,5)"},
        {Hand_Group({"x,y,z", "-x,-y,z", "-x,-y,z"}, "mmm"), "(0,0,1)(3,0,0)(0,0,5)"},
    };
    for (const Case& c : cases) {
        // A left-handed matrix: columns (0,2,0), (3,0,0), (0,0,5).
        Rational_Matrix mp = Mat3({0, 3, 0, 2, 0, 0, 0, 0, 5});
        Clear_Error();
        Get_Mp_Matrix(c.g, Rational_Matrix::identity(3), mp);
        // An unknown label is no error at this stage; Match_Shubnikov_Group is the one that
        // refuses it, as the "leading blank" case of its failure test shows.
        EXPECT_EQ(Lib_Error.ierr, 0) << c.g.laue;
        EXPECT_EQ(Columns(mp), c.columns) << "[" << c.g.laue << "]";
    }
}

// ---- Magnetic match --------------------------------------------------------------------

TEST(MagneticMatch, IdentityGroupIsGroupOne) {
    SPG_TYPE g = vtlo_test::Gen_String_Group("x,y,z,+1");
    // The match is called directly, without the driver's stages, so the labels those stages would
    // set are filled in by hand.
    g.laue = "-1";
    g.pg = "1";
    const Rational_Matrix id = Rational_Matrix::identity(3);
    Clear_Error();
    Match_Shubnikov_Group(g, id, id);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.numshu, 1);
    EXPECT_EQ(g.mat2std_shu, "a,b,c;0,0,0");
    EXPECT_EQ(g.mat_from_std, "a,b,c;0,0,0");
}

// The fields written on a match, at the widths of their tables, and the
// row of the 1651-group table in uni_num (database group 13 is row 23).
TEST(MagneticMatch, FieldsOfDatabaseGroup13) {
    // The generators are already in the database's own setting, so the group must come back with
    // the number it was fetched under.
    SPG_TYPE g = vtlo_test::Gen_String_Group(Database_Generators(13));
    Identify_Group(g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.numshu, 13);
    EXPECT_EQ(g.uni_num, "  23   ");
    // The padded form is compared because the record keeps the blanks that fill the field; the
    // trimmed text would differ.
    EXPECT_EQ(g.uni, std::string(Magnetic_Spg_Table(23).padded(Mag_Field::uni)));
    EXPECT_EQ(g.uni.size(), 27u);
    EXPECT_EQ(g.bns_num, "3.6         ");
    EXPECT_EQ(g.og_num, "5.5.23      ");
    EXPECT_EQ(g.bns_symb.size(), 14u);
    EXPECT_EQ(g.og_symb.size(), 14u);
    EXPECT_EQ(Trim_Right(g.bns_symb), mdb_bns_symb(13));
    // The space group number is the part of the BNS number 3.6 before the dot.
    EXPECT_EQ(g.numspg, 3);
    // The transformation text, unlike the symbol and number fields above, carries no trailing
    // blanks.
    EXPECT_EQ(g.mat2std_shu, Trim_Right(g.mat2std_shu));
}

// A triclinic anti-translation has the code "S" whatever its direction: a
// lattice with the anti-translation (1/2,1/2,0) is P_S1 (group 3), and with
// the inversion P_S-1 (group 7).
TEST(MagneticMatch, TriclinicAntiTranslation) {
    struct Case {
        const char* gens;
        int numshu;
    };
    // The directions differ on purpose: along c, along b and in the a-b plane the lattice with one
    // anti-translation is group 3 each time, and adding the inversion moves it to group 7.
    const Case cases[] = {{"x+1/2,y+1/2,z,-1", 3}, {"x,y+1/2,z,-1", 3}, {"-x,-y,-z,+1;x+1/2,y,z+1/2,-1", 7},
                          {"x,y,z+1/2,-1", 3}};
    for (const Case& c : cases) {
        SPG_TYPE g = vtlo_test::Gen_String_Group(c.gens);
        Identify_Group(g);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.gens << ": " << Lib_Error.msg;
        EXPECT_EQ(g.numshu, c.numshu) << c.gens;
        // Three characters cover both P_S1 and P_S-1; the number above tells the two apart.
        EXPECT_EQ(Trim_Right(g.bns_symb).substr(0, 3), "P_S") << c.gens;
    }
}

TEST(MagneticMatch, CubicAliasAndProgressLines) {
    // "m3" is taken as "m-3": the cubic range and the 48 point operators.
    SPG_TYPE g = vtlo_test::Hall_Group("-P 2 2 3");
    // The Laue step is left out here, because its result would be replaced by the alias on the
    // next line.
    Identify_Crystallographic_PG(g);
    g.laue = "m3";
    const Rational_Matrix id = Rational_Matrix::identity(3);
    Clear_Error();
    const std::string out = Debug_Output([&] { Match_Shubnikov_Group(g, id, id); });
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Trim_Right(g.bns_symb), "Pm-3");
    // 78 is the length of the expected first line: 77 characters and the line break.
    EXPECT_EQ(out.substr(0, 78), "         => Matching representation against standard cubic magnetic groups...\n");
    // Searched for, not compared as a whole, since lines for other candidates may come before the
    // successful one.
    EXPECT_NE(out.find("            Trying to match magnetic space group Pm-3, setting 1        Done!\n"
                       "            Original setting --> Standard magnetic setting: a,b,c;0,0,0\n"),
              std::string::npos)
        << out;
}

// A try that finds no origin shift ends its line with "Failed": P2_1 is
// tried as P2 in the six monoclinic settings first.
TEST(MagneticMatch, FailedTryLines) {
    SPG_TYPE g = vtlo_test::Gen_String_Group(Database_Generators(14));
    const std::string out = Debug_Output([&] { Identify_Group(g); });
    EXPECT_EQ(g.numshu, 14);
    std::string tries;
    // Candidates are tried group by group, and in each group setting by setting, so all six P2
    // lines come before the first P2_1 line.
    for (int s = 1; s <= 6; ++s)
        tries += S12 + "Trying to match magnetic space group P2, setting " + std::to_string(s) + "        Failed\n";
    tries += S12 + "Trying to match magnetic space group P2_1, setting 1        Done!\n" + S12 +
             "Original setting --> Standard magnetic setting: a,b,c;0,0,0\n";
    // Has to stop the test when the output is shorter: the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(out.size(), tries.size());
    // Only the end is compared, because the earlier stages of the driver write their own progress
    // lines first.
    EXPECT_EQ(out.substr(out.size() - tries.size()), tries) << out;
}

TEST(MagneticMatch, Failures) {
    const Rational_Matrix id = Rational_Matrix::identity(3);
    struct Case {
        const char* name;
        SPG_TYPE g;
        const char* msg;
    };
    // Takes the group by value, so p222 can be reused unchanged. A mag_type of 0 means the group
    // keeps the type it has.
    auto with = [](SPG_TYPE g, const char* laue, int d = 4, int mag_type = 0) {
        g.laue = laue;
        g.d = d;
        if (mag_type) g.mag_type = mag_type;
        return g;
    };
    const SPG_TYPE p222 = vtlo_test::Hall_Group("P 2 2");
    // The cases fail at successive points: dimension, Laue label, lookup of each operator,
    // assignment of generators, and the search through the candidates. P 2 2 under 4/m passes the
    // lookup, as its operators also occur in the tetragonal table, but has no four-fold to fill
    // the first generator slot. -P 2y under -1 has four operators, more than a triclinic group on
    // a primitive cell can have without anti-translations.
    const std::vector<Case> cases = {
        {"dimension 3", with(p222, "mmm", 3), "Match_Shubnikov_Group@SPACEG: Group dimension different from 4."},
        {"dimension 5", with(p222, "mmm", 5), "Match_Shubnikov_Group@SPACEG: Group dimension different from 4."},
        {"leading blank", with(p222, " 4/mmm"), "Match_Shubnikov_Group@SPACEG: Unknown Laue class"},
        {"hexagonal operators under a tetragonal class", with(vtlo_test::Hall_Group("P 6"), "4/m"),
         "Match_Shubnikov_Group@SPACEG: A symmetry operation of the group cannot be matched against tabulated "
         "symmetry operations"},
        {"no four-fold for slot 1", with(p222, "4/m"), "Match_Shubnikov_Group@SPACEG: Generator cannot be mapped."},
        {"operator count of no triclinic group", with(vtlo_test::Hall_Group("-P 2y"), "-1"),
         "Match_Shubnikov_Group@SPACEG: Unable to indentify the magnetic group"},
        {"magnetic type of no candidate", with(vtlo_test::Hall_Group("P 1"), "-1", 4, 3),
         "Match_Shubnikov_Group@SPACEG: Unable to indentify the magnetic group"},
    };
    for (const Case& c : cases) {
        SPG_TYPE g = c.g;
        // Known starting values, so the checks after the call can show that a failed match wrote
        // neither the number nor the table row.
        g.numshu = 0;
        g.uni_num = "       ";
        Clear_Error();
        Match_Shubnikov_Group(g, id, id);
        EXPECT_EQ(Lib_Error.ierr, 1) << c.name;
        EXPECT_EQ(Trim_Right(Lib_Error.msg), c.msg) << c.name;
        EXPECT_EQ(g.numshu, 0) << c.name;
        EXPECT_EQ(g.uni_num, "       ") << c.name;
        EXPECT_TRUE(Is_Blank(g.mat2std_shu)) << c.name;
    }
    Clear_Error();
}

// ---- Driver --------------------------------------------------------------------------

TEST(IdentifyGroup, Dimensions) {
    struct Case {
        int d;
        const char* msg;
    };
    const Case cases[] = {{3, "Identify_Group@SPACEG: Group dimension < 4."},
                          {5, "Identify_Group@SPACEG: Superspace groups not implemented yet"}};
    // Both entry points must refuse the dimension in the same way, with the same message.
    for (bool core : {false, true}) {
        for (const Case& c : cases) {
            // Released before each call, so that mdb_loaded at the end tells whether this call
            // read the database.
            Deallocate_Magnetic_DBase();
            SPG_TYPE g = vtlo_test::Hall_Group("P 2y");
            g.d = c.d;
            // Marker values: if a stage ran before the dimension was refused, it would overwrite
            // them.
            g.pg = "keep";
            g.spg_lat = "Q";
            Clear_Error();
            if (core) {
                Identify_Group_Core(g);
            } else {
                Identify_Group(g);
            }
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_EQ(Trim_Right(Lib_Error.msg), c.msg) << c.d << " core " << core;
            EXPECT_EQ(g.pg, "keep");
            EXPECT_EQ(g.spg_lat, "Q");
            EXPECT_EQ(g.numspg, 0);
            EXPECT_FALSE(mdb_loaded()) << "the database is not loaded for a refused dimension";
        }
    }
    Clear_Error();
}

TEST(IdentifyGroup, Numbers) {
    struct Case {
        const char* hall;
        int preset;
        int numspg;
        const char* laue;
        const char* crystalsys;
        const char* spg_lat;
    };
    // P 3* has its three-fold along a+b+c of a primitive cell, which is the rhombohedral
    // description of R3; it is therefore numbered 146 and gets the lattice letter R although its
    // Hall symbol starts with P.
    const Case cases[] = {
        {"-P 2ybc", 0, 14, "2/m", "Monoclinic", "P"},
        {"-I 4bd 2c 3", 0, 230, "m-3m", "Cubic", "I"},
        {"-C 2y", 0, 12, "2/m", "Monoclinic", "C"},
        {"F 2 2", 0, 22, "mmm", "Orthorhombic", "F"},
        {"R 3 2\"", 0, 155, "-3m", "Trigonal", "R"},
        {"P 3*", 0, 146, "-3", "Trigonal", "R"},
        {"-P 2ybc", 99, 99, "2/m", "Monoclinic", "P"},   // a set number is never changed
    };
    for (const Case& c : cases) {
        SPG_TYPE g = vtlo_test::Hall_Group(c.hall);
        // 0 stands for a number not yet set, and only then does the driver fill it in; the preset
        // 99 comes back as 99 although the group is 14.
        g.numspg = c.preset;
        testing::internal::CaptureStdout();
        Identify_Group(g);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.hall;
        EXPECT_EQ(Lib_Error.ierr, 0) << c.hall << ": " << Lib_Error.msg;
        EXPECT_EQ(g.numspg, c.numspg) << c.hall;
        EXPECT_EQ(Trim_Right(g.laue), c.laue) << c.hall;
        EXPECT_EQ(Trim_Right(g.crystalsys), c.crystalsys) << c.hall;
        EXPECT_EQ(g.spg_lat, c.spg_lat) << c.hall;
        EXPECT_GT(g.numshu, 0) << c.hall;
    }
}

TEST(IdentifyGroup, CoreWithAnEarlierError) {
    SPG_TYPE g = vtlo_test::Hall_Group("-P 2ybc");
    // Raised after the group is built, so the error is still set when the core is entered. The
    // core must clear it, otherwise the old error would pass for its own.
    Set_Error_Msg(1, "an earlier error");
    Identify_Group_Core(g);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Trim_Right(g.bns_symb), "P2_1/c");
    EXPECT_EQ(g.numspg, 0) << "the core has no last step";

    // A failed match returns with its error and numspg unchanged.
    SPG_TYPE h = vtlo_test::Hall_Group("P 1");
    // P 1 without primed operators cannot be of magnetic type 3, so no candidate fits and the
    // match fails at its last step.
    h.mag_type = 3;
    Set_Error_Msg(1, "an earlier error");
    testing::internal::CaptureStdout();
    Identify_Group_Core(h);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " => Match_Shubnikov_Group@SPACEG: Unable to indentify the magnetic group\n");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(h.numspg, 0);
    Clear_Error();
}

// A failed match keeps the fields of the stages and is reported on
// standard output whatever Debug_Print says.
TEST(IdentifyGroup, FailedMatchIsReported) {
    SPG_TYPE g = vtlo_test::Hall_Group("P 1");
    g.mag_type = 3;
    // Switched off explicitly, so the line captured below cannot be put down to debug output.
    Set_Debug_Print(false);
    testing::internal::CaptureStdout();
    Identify_Group(g);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " => Match_Shubnikov_Group@SPACEG: Unable to indentify the magnetic group\n");
    EXPECT_EQ(Lib_Error.ierr, 1);
    // The stages before the match have already written their results and are not rolled back; only
    // the numbers that depend on a match stay 0.
    EXPECT_EQ(Trim_Right(g.laue), "-1");
    EXPECT_EQ(Trim_Right(g.pg), "1");
    EXPECT_EQ(Trim_Right(g.crystalsys), "Triclinic");
    EXPECT_EQ(g.spg_lat, "P");
    EXPECT_EQ(g.numshu, 0);
    EXPECT_EQ(g.numspg, 0);
    Clear_Error();
}

// Without the database file no stage runs; a record identified before keeps
// numspg 0 once the database is released and cannot be read again.
class Identify_Without_Database : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        // The process id keeps test processes running at the same time from sharing, and deleting,
        // one another's directories.
        root_ = fs::temp_directory_path() / ("vtlo_identify_nodb_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "empty");
        const char* v = getenv("VANTELO_DB");
        // The text is copied, because a later setenv may invalidate the pointer getenv returned.
        // An empty optional records that the variable was not set, which differs from being set to
        // an empty string.
        saved_ = v ? std::optional<std::string>(v) : std::nullopt;
    }
    void TearDown() override {
        // The working directory is moved back before the tree is removed, since the test may be
        // standing inside it.
        fs::current_path(old_cwd_);
        if (saved_) {
            // Restored exactly: a variable that did not exist is removed again, so later tests
            // find the database by the normal lookup.
            setenv("VANTELO_DB", saved_->c_str(), 1);
        } else {
            unsetenv("VANTELO_DB");
        }
        fs::remove_all(root_);
        Clear_Error();
    }
    // Points both the working directory and VANTELO_DB at empty directories. A database already in
    // memory is not affected, so the tests release it as well.
    void Hide_Database() {
        fs::current_path(root_ / "work");
        setenv("VANTELO_DB", (root_ / "empty").string().c_str(), 1);
    }
    fs::path root_, old_cwd_;
    std::optional<std::string> saved_;
};

TEST_F(Identify_Without_Database, NoStageRuns) {
    Deallocate_Magnetic_DBase();
    Hide_Database();
    SPG_TYPE g = vtlo_test::Hall_Group("-P 2ybc");
    g.pg = "keep";
    g.laue = "keep";
    g.crystalsys = "keep";
    g.spg_lat = "Q";
    Identify_Group(g);
    EXPECT_EQ(Lib_Error.ierr, 1);
    // Only the start of the message is compared; rfind with position 0 returns 0 exactly when the
    // text begins with this prefix.
    EXPECT_EQ(Trim_Right(Lib_Error.msg).rfind("Read_Magnetic_Data@SPACEG: Problem opening the data base: ", 0), 0u)
        << Lib_Error.msg;
    EXPECT_EQ(g.pg, "keep");
    EXPECT_EQ(g.laue, "keep");
    EXPECT_EQ(g.crystalsys, "keep");
    EXPECT_EQ(g.spg_lat, "Q");
    EXPECT_FALSE(mdb_loaded());
}

TEST_F(Identify_Without_Database, ReleasedDatabaseKeepsNumberUnset) {
    SPG_TYPE g = vtlo_test::Hall_Group("-P 2ybc");
    Identify_Group(g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(g.numspg, 14);
    ASSERT_GT(g.numshu, 0);
    Deallocate_Magnetic_DBase();
    Hide_Database();
    // Reset by hand, because the driver never changes a number already set: the 14 from the first
    // call would otherwise remain and the check below would fail.
    g.numspg = 0;
    Identify_Group(g);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(g.numspg, 0);
    EXPECT_FALSE(mdb_loaded());
}

// Calls the match without the driver, showing that it tries to load the database itself and passes
// on the reader's error instead of one of its own.
TEST_F(Identify_Without_Database, MatchReportsTheReader) {
    SPG_TYPE g = vtlo_test::Hall_Group("P 1");
    g.laue = "-1";
    Deallocate_Magnetic_DBase();
    Hide_Database();
    const Rational_Matrix id = Rational_Matrix::identity(3);
    Clear_Error();
    Match_Shubnikov_Group(g, id, id);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Trim_Right(Lib_Error.msg).rfind("Read_Magnetic_Data@SPACEG: Problem opening the data base: ", 0), 0u)
        << Lib_Error.msg;
    EXPECT_EQ(g.numshu, 0);
}

// An overflow raised before the call is not the group's: the flag is cleared
// on entry and the identification succeeds.
TEST(IdentifyGroup, OverflowFlagClearedOnEntry) {
    // Built before the overflow is raised, so that nothing done while building the group can
    // affect the flag.
    SPG_TYPE g = vtlo_test::Hall_Group("-P 2ybc");
    // Squaring about 4.6e18 gives about 2.1e37, far above the 64-bit limit of about 9.2e18.
    const RATIONAL big{INT64_MAX / 2, 1};
    (void)Rational_Multiply(big, big);
    // Confirms the starting condition; without a raised flag the rest of the test would prove
    // nothing.
    ASSERT_TRUE(Rational_Overflow_Raised());
    Identify_Group(g);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.numspg, 14);
    EXPECT_FALSE(Rational_Overflow_Raised());
}
