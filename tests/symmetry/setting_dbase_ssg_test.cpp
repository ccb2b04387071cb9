// Superspace groups from the superspace database (Set_SpaceGroup_DBase, kind
// "super"), read from small database files written by the test: groups of
// (3+1), (3+2) and (3+3) dimensions, a centred class whose symbol begins with
// "P", a centre off the origin, settings, and a class with a modulation
// dimension out of range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_ssg_database.h"
#include "tests/support/ssg_groups_fixture.h"

using namespace vtlo;

namespace {

std::unique_ptr<SPG_TYPE> Super(const std::string& str, std::optional<std::string_view> setting = std::nullopt,
                                std::optional<bool> to_standard = std::nullopt,
                                std::optional<std::string> folder = std::nullopt) {
    std::unique_ptr<SPG_TYPE> g;
    const std::string dir = folder ? *folder : Ssg_Groups_Folder().Dir();
    Set_SpaceGroup_DBase(str, "SUPER", g, std::nullopt, setting, std::nullopt, std::nullopt, dir, to_standard);
    return g;
}

// The operators are closed under products (translations modulo 1, so modulo
// the centring translations too, which the list holds), and the per-operator
// arrays rebuild every matrix.
void Check_Group(const SUPERSPACEGROUP_TYPE& g, const std::string& what) {
    const int d = g.d, n = g.nk;
    ASSERT_EQ(n, d - 4) << what;
    std::set<std::string> all;
    for (int i = 0; i < g.multip; ++i) all.insert(Get_Symb_From_Op(g.op[static_cast<std::size_t>(i)]));
    EXPECT_EQ(static_cast<int>(all.size()), g.multip) << what;
    for (int i = 0; i < g.multip; ++i)
        for (int j = 0; j < g.multip; ++j)
            EXPECT_EQ(all.count(Get_Symb_From_Op(
                          Multiply_Symm_Oper(g.op[static_cast<std::size_t>(i)], g.op[static_cast<std::size_t>(j)]))),
                      1u)
                << what << " " << i << " " << j;
    ASSERT_EQ(g.rot.n3, g.multip);
    ASSERT_EQ(g.t.cols(), g.multip);
    ASSERT_EQ(g.ti.rows(), n);
    for (int k = 1; k <= g.multip; ++k) {
        Rational_Matrix m(d, d);
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c) m(r, c) = Rational_Assign_Int(g.rot(r, c, k));
            m(r, d) = Rational_From_Real(g.t(r, k));
        }
        for (int q = 1; q <= n; ++q) {
            for (int c = 1; c <= 3; ++c) m(3 + q, c) = Rational_Assign_Int(g.m(q, c, k));
            for (int p = 1; p <= n; ++p) m(3 + q, 3 + p) = Rational_Assign_Int(g.ep(q, p, k));
            m(3 + q, d) = Rational_From_Real(g.ti(q, k));
        }
        m(d, d) = RATIONAL{1, 1};
        EXPECT_TRUE(Rational_Equal_Matrix(m, g.op[static_cast<std::size_t>(k - 1)].mat)) << what << " operator " << k;
    }
}

}  // namespace

TEST(DbaseSuperspace, Groups) {
    struct Case {
        const char* str;
        int d, multip, numops, num_lat, centred;
        const char* spg_lat;
        const char* setting;
        const char* centre;
        const char* crystalsys;
        const char* parent;
    };
    const Case cases[] = {
        {"1", 5, 2, 1, 0, 0, "P", "a,b,c,d;0,0,0,0", "Centrosymmetric with centre at : 0 0 0 1/4 ", "Triclinic", "P-1"},
        {"3.9.2.4", 5, 4, 2, 1, 1, "X", "a,b,c,d;0,0,0,0", "Acentric", "Monoclinic", "P2"},
        {"3", 6, 2, 1, 0, 2, "P", "a,b,c,d,e;0,0,0,0,0", "Centrosymmetric with centre at origin", "Triclinic", "P-1"},
        {"4", 7, 2, 2, 0, 1, "P", "a,b,c,d,e,f;0,0,0,0,0,0", "Acentric", "Unknown", "P2"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SPG_TYPE> p = Super(c.str);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.str << ": " << Lib_Error.msg;
        ASSERT_TRUE(p && Is_Superspace(*p)) << c.str;
        const SUPERSPACEGROUP_TYPE& g = *Is_Superspace(*p);
        EXPECT_EQ(g.d, c.d) << c.str;
        EXPECT_EQ(g.multip, c.multip) << c.str;
        EXPECT_EQ(g.numops, c.numops) << c.str;
        EXPECT_EQ(g.num_lat, c.num_lat) << c.str;
        EXPECT_EQ(g.centred, c.centred) << c.str;
        EXPECT_EQ(g.anticentred, 1) << c.str;
        EXPECT_EQ(g.spg_lat, c.spg_lat) << c.str;
        EXPECT_EQ(g.setting, c.setting) << c.str;
        EXPECT_EQ(g.mat2std, c.setting) << c.str;
        EXPECT_EQ(g.centre, c.centre) << c.str;
        EXPECT_EQ(g.crystalsys, c.crystalsys) << c.str;
        EXPECT_EQ(g.parent_spg, c.parent) << c.str;
        EXPECT_FALSE(g.magnetic);
        EXPECT_EQ(g.mag_type, 1);
        EXPECT_EQ(g.init_label, c.str);
        EXPECT_EQ(g.kv.rows(), 3);
        EXPECT_EQ(g.kv.cols(), c.d - 4);
        EXPECT_EQ(static_cast<int>(g.sintlim.size()), c.d - 4);
        EXPECT_EQ(g.tfrom_parent, "a,b,c;0,0,0");
        // Symbols without time items.
        const std::string identity = std::string("x,y,z,t,u,v").substr(0, static_cast<std::size_t>(2 * c.d - 3));
        EXPECT_EQ(g.symb_op[0], identity) << c.str;
        Check_Group(g, c.str);
    }

    // The centre (0,0,0,1/4) of a -1 at (0,0,0,1/2), and the copies of the
    // centred class shifted by its second vector.
    std::unique_ptr<SPG_TYPE> p = Super("1");
    ASSERT_EQ(p->centre_coord.size(), 4u);
    EXPECT_TRUE(Rational_Equal(p->centre_coord[3], RATIONAL{1, 4}));
    EXPECT_EQ(p->symb_op[1], "-x,-y,-z,-t+1/2");
    p = Super("2");
    EXPECT_EQ(p->symb_op,
              (std::vector<std::string>{"x,y,z,t", "-x,-y,z,t", "x+1/2,y+1/2,z,t+1/2", "-x+1/2,-y+1/2,z,t+1/2"}));
    EXPECT_EQ(Is_Superspace(*p)->ssg_bravais, "P2(00g)X" + std::string(42, ' '));
}

TEST(DbaseSuperspace, Settings) {
    // "::" applies its text; with ToStandard the inverse of Setting is
    // applied and Setting kept in mat2std exactly.
    std::unique_ptr<SPG_TYPE> p = Super("1 :: a,b,c,d;0,0,0,1/4");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p->setting, "a,b,c,d;0,0,0,1/4");
    EXPECT_EQ(p->mat_from_std, "       ");
    EXPECT_EQ(p->symb_op[1], "-x,-y,-z,-t");
    EXPECT_EQ(p->centred, 2);
    Check_Group(*Is_Superspace(*p), "setting");

    p = Super("1", "a,b,c,d;0,0,0,-1/4 ", true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p->mat2std, "a,b,c,d;0,0,0,-1/4");  // rewritten by the transformation
    EXPECT_EQ(p->mat_from_std, "a,b,c,d;0,0,0,1/4");
    EXPECT_EQ(p->setting, "a,b,c,d;0,0,0,1/4");
    EXPECT_EQ(p->symb_op[1], "-x,-y,-z,-t");
    // When the transformation fails, mat2std holds Setting as passed, the
    // group stays in its database setting and its per-operator arrays zero.
    p = Super("1", "-a,b,c,d;0,0,0,0  ", true);
    EXPECT_EQ(Lib_Error.msg, "The determinant of the transformation matrix should be positive");
    EXPECT_EQ(p->mat2std, "-a,b,c,d;0,0,0,0  ");
    EXPECT_EQ(p->symb_op[1], "-x,-y,-z,-t+1/2");
    EXPECT_EQ(Is_Superspace(*p)->rot(1, 1, 1), 0);

    p = Super("2", "a,b,c,2d;0,0,0,0");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p->multip, 8);
    Check_Group(*Is_Superspace(*p), "doubled");
}

TEST(DbaseSuperspace, Refusals) {
    std::unique_ptr<SPG_TYPE> p = Super("5");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg,
              "Set_SpaceGroup_DBase@GSPACEGROUPS: the superspace group 5 has class 5 with 0 modulation dimensions "
              "(1 to 3 expected)");
    p = Super("9.9.9.9");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "The space group label: 9.9.9.9 has not been found in the database!");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->multip, 0);
    // The folder with a trailing separator of either kind.
    for (const std::string& f : {Ssg_Groups_Folder().Dir() + "/", Ssg_Groups_Folder().Dir() + "\\"}) {
        p = Super("3", std::nullopt, std::nullopt, f);
        EXPECT_EQ(Lib_Error.ierr, 0) << f << ": " << Lib_Error.msg;
    }
}
