// Primitive basis (P,0) of centred and magnetic groups: the worked examples
// column by column, refused centrings, the anti-translation switch and the
// progress lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

using namespace vtlo;

namespace {

// Takes numerator and denominator, with the denominator defaulting to 1, so q(-1, 2) is -1/2 and
// q(0) is the whole number zero. The pair goes through Rational_Simplify before use.
RATIONAL q(int64_t n, int64_t d = 1) { return Rational_Simplify(RATIONAL{n, d}); }

using Vec3 = std::array<RATIONAL, 3>;

// The last four operators are the first four with all signs reversed, so the inversion sits in
// fifth place.
const std::vector<std::string> mmm = {"x,y,z",  "-x,-y,z", "-x,y,-z", "x,-y,-z",
                                      "-x,-y,-z", "x,y,-z", "x,-y,z", "-x,y,z"};

// Builds the record by hand, so a case can hold translations that a real group would not list,
// such as a zero or repeated column. multip counts just the operators passed in, not their
// products with the centrings.
SPG_TYPE group(const std::vector<std::string>& ops, const std::vector<Vec3>& lat,
               const std::vector<Vec3>& alat = {}) {
    SPG_TYPE g;
    g.d = 4;
    g.multip = static_cast<int32_t>(ops.size());
    for (const auto& s : ops) g.op.push_back(Get_Op_From_Symb(s));
    g.num_lat = static_cast<int32_t>(lat.size());
    // The matrix keeps at least one column even without translations, so num_lat = 0, not the
    // matrix width, tells that there are none.
    g.lat_tr = Rational_Matrix(3, std::max<int>(1, lat.size()));
    for (std::size_t j = 0; j < lat.size(); ++j)
        for (int i = 0; i < 3; ++i) g.lat_tr(i + 1, j + 1) = lat[j][i];
    g.num_alat = static_cast<int32_t>(alat.size());
    g.alat_tr = Rational_Matrix(3, std::max<int>(1, alat.size()));
    for (std::size_t j = 0; j < alat.size(); ++j)
        for (int i = 0; i < 3; ++i) g.alat_tr(i + 1, j + 1) = alat[j][i];
    return g;
}

}  // namespace

TEST(PrimitiveBasis, Cases) {
    const RATIONAL h = q(1, 2), mh = q(-1, 2), z = q(0), o = q(1);
    struct Case {
        const char* name;
        SPG_TYPE g;
        bool with_switch;
        bool ok;
        // Each inner triple is one column of the expected matrix: columns[j][i] is compared with
        // p(i + 1, j + 1).
        std::array<Vec3, 3> columns;
    };
    const std::array<Vec3, 3> identity{{{o, z, z}, {z, o, z}, {z, z, o}}};
    const std::vector<Case> cases = {
        {"primitive", group(mmm, {}), false, true, identity},
        {"C", group(mmm, {{h, h, z}}), false, true, {{{mh, mh, z}, {h, mh, z}, {z, z, o}}}},
        {"I", group(mmm, {{h, h, h}}), false, true, {{{mh, mh, mh}, {h, h, mh}, {h, mh, h}}}},
        {"F", group(mmm, {{z, h, h}, {h, z, h}, {h, h, z}}), false, true, {{{z, mh, mh}, {z, h, mh}, {h, z, h}}}},
        {"zero column counts in N", group(mmm, {{z, z, z}, {h, h, z}}), false, false, identity},
        {"translation stored twice", group(mmm, {{h, h, z}, {h, h, z}}), false, false, identity},
        {"three-fold with C", group({"x,y,z", "z,x,y", "y,z,x"}, {{h, h, z}}), false, false, identity},
        {"anti-translation, no switch", group(mmm, {}, {{z, z, h}}), false, true, identity},
        {"anti-translation, switch", group(mmm, {}, {{z, z, h}}), true, true, {{{z, z, h}, {o, z, z}, {z, o, z}}}},
        {"only zero columns", group(mmm, {{z, z, z}}), false, true, identity},
    };
    for (const Case& c : cases) {
        // The old error makes the zero expected below meaningful: a successful call has to clear
        // it.
        Set_Error_Msg(1, "old");
        // The switch is passed as false, yet its row expects the c axis halved, so passing the
        // argument is what counts.
        const Rational_Matrix p = c.with_switch ? Get_P_Matrix(c.g, false) : Get_P_Matrix(c.g);
        if (c.ok) {
            EXPECT_EQ(Lib_Error.ierr, 0) << c.name;
        } else {
            EXPECT_EQ(Lib_Error.ierr, 1) << c.name;
            EXPECT_EQ(Lib_Error.msg, "Get_P_Matrix@SPACEG: A primitive basis cannot be found") << c.name;
        }
        ASSERT_EQ(p.rows(), 3);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(Rational_Equal(p(i + 1, j + 1), c.columns[j][i])) << c.name << " column " << j + 1 << " row " << i + 1;
    }
    Clear_Error();
}

TEST(PrimitiveBasis, ProgressLines) {
    const RATIONAL h = q(1, 2), z = q(0);
    struct Case {
        SPG_TYPE g;
        std::string out;
    };
    const std::string head = " => Constructing (P,0) matrix....\nThis matrix transforms the original basis in a primitive basis\n";
    // The items follow the rows of the matrix: row 1 of the C case, (-1/2, 1/2, 0), prints as
    // -a/2+b/2. A refused group prints the heading alone.
    const Case cases[] = {
        {group(mmm, {}), head + "The basis is already primitive\n"},
        {group(mmm, {{h, h, z}}), head + "Original setting --> Primitive setting transformation: -a/2+b/2,-a/2-b/2,c;0,0,0\n"},
        {group({"x,y,z", "z,x,y", "y,z,x"}, {{h, h, z}}), head},
    };
    // The print switch is global, so it is turned off again after the loop to keep later tests
    // quiet.
    Set_Debug_Print(true);
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        (void)Get_P_Matrix(c.g);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
    Set_Debug_Print(false);
    Clear_Error();
}
