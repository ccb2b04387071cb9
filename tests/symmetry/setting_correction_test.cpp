// Standard-setting correction (Mc,0) for every row of its table, the two
// lists of alternative settings and the rotation power sums.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

using namespace vtlo;

namespace {

RATIONAL q(int64_t n, int64_t d = 1) { return Rational_Simplify(RATIONAL{n, d}); }

// Reads the entries row by row and never compares the iterator with the end of the list, so a
// caller must pass nine values; further ones would be ignored.
Rational_Matrix m3(std::initializer_list<RATIONAL> v) {
    Rational_Matrix m(3, 3);
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
    return m;
}

// Integer form of m3, with the same nine-entry rule; q gives each entry the denominator 1.
Rational_Matrix mi(std::initializer_list<int64_t> v) {
    Rational_Matrix m(3, 3);
    auto it = v.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = q(*it++);
    return m;
}

const Rational_Matrix I3 = Rational_Matrix::identity(3);

}  // namespace

TEST(SettingCorrection, McTable) {
    // An M' of each lattice letter (the letter is checked before the call).
    const Rational_Matrix p_mat = I3;
    // The determinant of each M' is the number of lattice points in its cell: 2 for C and I, 4 for
    // F, 3 for H, R and S.
    const Rational_Matrix c_mat = mi({1, 1, 0, 1, -1, 0, 0, 0, -1});      // C-centred standard cell
    const Rational_Matrix f_mat = mi({-1, 1, 1, 1, -1, 1, 1, 1, -1});     // F
    const Rational_Matrix i_mat = mi({0, 1, 1, 1, 0, 1, 1, 1, 0});        // I
    const Rational_Matrix h_mat = mi({1, 1, 0, -1, 2, 0, 0, 0, 1});       // H
    const Rational_Matrix r_mat = mi({1, 0, 1, -1, 1, 1, 0, -1, 1});      // R
    const Rational_Matrix s_mat = mi({-1, 0, 1, 1, -1, 1, 0, 1, 1});      // S
    // Inverse of c_mat: their product is the identity, so the correction leads from the doubled C
    // cell back to the primitive one.
    const Rational_Matrix c4 = m3({q(1, 2), q(1, 2), q(0), q(1, 2), q(-1, 2), q(0), q(0), q(0), q(-1)});
    // Determinant 1/2: f_mat times f4 has determinant 4 * 1/2 = 2, so the F cell shrinks to one
    // with two lattice points.
    const Rational_Matrix f4 = m3({q(1, 2), q(-1, 2), q(0), q(1, 2), q(1, 2), q(0), q(0), q(0), q(1)});
    // A half turn about c. It negates the first two columns of s_mat, which gives exactly r_mat,
    // so S becomes R.
    const Rational_Matrix half = mi({-1, 0, 0, 0, -1, 0, 0, 0, 1});
    // Inverse of h_mat, with determinant 1/3: the tripled H cell goes back to the primitive one.
    const Rational_Matrix hp = m3({q(2, 3), q(-1, 3), q(0), q(1, 3), q(1, 3), q(0), q(0), q(0), q(1)});
    struct Case {
        const char* laue;
        // Points at the matrices above, which must outlive the table.
        const Rational_Matrix* mp;
        const char* letter;  // expected lattice letter of M' (checked first), "" when not used
        Rational_Matrix mc;
    };
    // Blanks after the Laue symbol do not matter, but one in front prevents the match and leaves
    // the identity. The H cell is corrected for 6/mmm but kept for 6/m, so the result depends on
    // symbol and letter together.
    const std::vector<Case> cases = {
        {"2/m", &c_mat, "", mi({0, 0, 1, 1, 0, 0, 0, 1, 0})},
        {"2/m   ", &p_mat, "", mi({0, 0, 1, 1, 0, 0, 0, 1, 0})},
        {" 2/m", &c_mat, "", I3},
        {"4/mmm", &c_mat, "C", c4},
        {"4/m", &f_mat, "F", f4},
        {"4/mmm", &i_mat, "I", I3},
        {"4/m", &p_mat, "P", I3},
        {"-3", &s_mat, "S", half},
        {"-3 R", &r_mat, "R", I3},
        {"-3m1", &s_mat, "S", half},
        {"-31m", &h_mat, "H", hp},
        {"-3m R", &h_mat, "H", hp},
        {"-3m", &r_mat, "R", I3},
        {"6/mmm", &h_mat, "H", hp},
        {"6/mmm", &p_mat, "P", I3},
        {"6/m", &h_mat, "H", I3},
        {"mmm", &c_mat, "", I3},
        {"m-3m", &f_mat, "", I3},
    };
    for (const Case& c : cases) {
        // A wrong letter ends the whole test here, because the correction expected below would
        // then belong to another lattice.
        if (*c.letter) {
            ASSERT_EQ(Trim_Right(Get_Lattice_Type_From_Mat(*c.mp)), c.letter) << c.laue;
        }
        Clear_Error();
        const Rational_Matrix mc = Get_Mc_Matrix(c.laue, *c.mp);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.laue;
        EXPECT_TRUE(Rational_Equal_Matrix(mc, c.mc)) << c.laue << " " << c.letter;
    }
}

TEST(SettingCorrection, McProgressLinesAndError) {
    Set_Debug_Print(true);
    const std::string head = " => Constructing (Mc,0) matrix....\n"
                             "    This matrix corrects (M',0) if (M',0) does not bring the system to a standard setting\n";
    testing::internal::CaptureStdout();
    (void)Get_Mc_Matrix("2/m", I3);
    // Pushes text still held in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              head + "Quasi-standard setting --> Standard setting transformation: c,a,b;0,0,0\n");
    // determinant whose inverse is not an integer: only the opening lines
    const Rational_Matrix bad = m3({q(1), q(0), q(0), q(0), q(1), q(0), q(0), q(0), q(2, 3)});
    // The determinant of bad is 2/3 and its inverse 3/2, which is what makes the call fail.
    Clear_Error();
    testing::internal::CaptureStdout();
    (void)Get_Mc_Matrix("4/m", bad);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    Set_Debug_Print(false);
    EXPECT_EQ(Lib_Error.ierr, 1);
    // Compares only the beginning, so text after the opening lines is allowed as long as it is not
    // the transformation line.
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.find("Quasi-standard setting"), std::string::npos);
    // Drops the error provoked on purpose, so that it does not stay in the shared Lib_Error.
    Clear_Error();
}

TEST(SettingCorrection, SettingLists) {
    struct Case {
        const char* laue;
        bool inverse;
        std::vector<Rational_Matrix> list;
    };
    // Closed under inversion: the second and third matrices are inverses of each other and the
    // rest are their own inverses. Both calls are expected to return this same order.
    const std::vector<Rational_Matrix> monoclinic = {
        I3,
        mi({0, 0, -1, 0, 1, 0, 1, 0, -1}),
        mi({-1, 0, 1, 0, 1, 0, -1, 0, 0}),
        mi({0, 0, 1, 0, -1, 0, 1, 0, 0}),
        mi({-1, 0, 0, 0, -1, 0, -1, 0, 1}),
        mi({1, 0, -1, 0, -1, 0, 0, 0, -1})};
    // The two mmm lists hold the same six matrices in different orders, so only the comparison
    // slot by slot tells the calls apart. For m-3 just the inverse call has a second setting.
    const std::vector<Case> cases = {
        {"2/m", false, monoclinic},
        {"2/m", true, monoclinic},
        {"mmm", false,
         {I3, mi({0, 0, 1, 1, 0, 0, 0, 1, 0}), mi({0, 1, 0, 0, 0, 1, 1, 0, 0}), mi({1, 0, 0, 0, 0, -1, 0, 1, 0}),
          mi({0, 0, -1, 0, 1, 0, 1, 0, 0}), mi({0, 1, 0, 1, 0, 0, 0, 0, -1})}},
        {"mmm ", true,
         {I3, mi({0, 1, 0, 0, 0, 1, 1, 0, 0}), mi({0, 0, 1, 1, 0, 0, 0, 1, 0}), mi({0, 1, 0, 1, 0, 0, 0, 0, -1}),
          mi({1, 0, 0, 0, 0, -1, 0, 1, 0}), mi({0, 0, -1, 0, 1, 0, 1, 0, 0})}},
        {"-3m1", false, {I3, mi({-1, 0, 0, 0, -1, 0, 0, 0, 1})}},
        {"-3 R", false, {I3, mi({-1, 0, 0, 0, -1, 0, 0, 0, 1})}},
        {"m-3", true, {I3, mi({0, 1, 0, -1, 0, 0, 0, 0, 1})}},
        {"m-3", false, {I3}},
        {"-3m", true, {I3}},
        {" 2/m", false, {I3}},
        {" 2/m", true, {I3}},
    };
    // Six slots are enough for the longest list. The nines mark them as unwritten, so the last
    // loop can detect a write beyond the count.
    for (const Case& c : cases) {
        std::vector<Rational_Matrix> list(6, mi({9, 9, 9, 9, 9, 9, 9, 9, 9}));
        int32_t count = 0;
        if (c.inverse)
            Get_Inverse_Setting_Matrices(c.laue, list, count);
        else
            Get_Setting_Matrices(c.laue, list, count);
        // Must stop the test on a mismatch, since the loops below index both lists up to count.
        ASSERT_EQ(count, static_cast<int32_t>(c.list.size())) << c.laue << " inverse=" << c.inverse;
        for (int k = 0; k < count; ++k) {
            EXPECT_TRUE(Rational_Equal_Matrix(list[k], c.list[k])) << c.laue << " slot " << k + 1;
            // Determinant 1 means that a change of setting keeps the cell volume and the
            // handedness of the axes.
            EXPECT_TRUE(Rational_Equal(Rational_Determinant(list[k]), q(1))) << c.laue << " slot " << k + 1;
        }
        for (int k = count; k < 6; ++k) EXPECT_TRUE(Rational_Equal(list[k](1, 1), q(9))) << "slot beyond the count";
    }
}

TEST(SettingCorrection, RotationPowerSums) {
    const Rational_Matrix zero(3, 3);
    struct Case {
        Rational_Matrix w, s;
    };
    // Each sum is W + W^2 + ... up to the first power equal to 1 or -1. For the quarter turn in
    // the second row, W and W^3 cancel in the plane, as do W^2 and W^4, which leaves 4 on the
    // axis. The inversion stops at once, with W = -1.
    const Case cases[] = {
        {mi({-1, 0, 0, 0, -1, 0, 0, 0, 1}), mi({0, 0, 0, 0, 0, 0, 0, 0, 2})},
        {mi({0, -1, 0, 1, 0, 0, 0, 0, 1}), mi({0, 0, 0, 0, 0, 0, 0, 0, 4})},
        {mi({1, 0, 0, 0, 1, 0, 0, 0, -1}), mi({2, 0, 0, 0, 2, 0, 0, 0, 0})},
        {mi({0, 1, 0, -1, 0, 0, 0, 0, -1}), zero},
        {mi({-1, 0, 0, 0, -1, 0, 0, 0, -1}), mi({-1, 0, 0, 0, -1, 0, 0, 0, -1})},
        {mi({0, -1, 0, 1, -1, 0, 0, 0, 1}), mi({0, 0, 0, 0, 0, 0, 0, 0, 3})},       // three-fold on hexagonal axes
        {mi({0, 1, 0, -1, 1, 0, 0, 0, -1}), mi({-2, 2, 0, -2, 0, 0, 0, 0, -1})},     // -3: the sum stops at W^3 = -1
        {mi({2, 0, 0, 0, 1, 0, 0, 0, 1}), mi({2, 0, 0, 0, 1, 0, 0, 0, 1})},         // no rotation: W itself
    };
    for (const Case& c : cases) EXPECT_TRUE(Rational_Equal_Matrix(Get_Rotation_Power_Sum(c.w), c.s));
}
