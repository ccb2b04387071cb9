// Setting transformations of groups (Transform_SpaceGroup) and of symbol
// lists (Transform_Operator_Symbols). The whole set of gemmi's settings is
// compared in tests/python/symmetry/test_setting_transform_gemmi.py; these are the
// identities, the edge cases and the texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

// Builds a group from its generator text and checks at once that the text was read. The check is
// an EXPECT because a gtest ASSERT needs a function returning void, so after a failure the caller
// still receives g.
SPG_TYPE Group(const std::string& gens) {
    SPG_TYPE g;
    Set_Group_From_Gen_String(gens, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << gens << ": " << Lib_Error.msg;
    return g;
}

// Operator symbols as a set, so two groups compare equal whatever the order of their operators.
// Repeated operators collapse into one entry, which is why the size of this set is also compared
// with multip to detect duplicates.
std::set<std::string> Op_Set(const SPG_TYPE& g) {
    std::set<std::string> s;
    for (int i = 0; i < g.multip; ++i) s.insert(Get_Symb_From_Op(g.op[static_cast<std::size_t>(i)]));
    return s;
}

// The max keeps a text that is already longer than n from being cut.
std::string Padded(std::string s, std::size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

// Volume of the new cell in units of the old one. Only the 3x3 block of the 4x4 matrix is used, so
// the origin shift has no part in it. For "a+b,-a+b,2c;0,1/2,0" the result is (1*1+1*1)*2 = 4.
RATIONAL Det_Of(const std::string& setting) {
    Rational_Matrix p(4, 4);
    Get_Mat_From_Symb(setting, p);
    Rational_Matrix pr(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) pr(i, j) = p(i, j);
    return Rational_Determinant(pr);
}

// Semicolons separate the generators, and a fourth item is the time inversion, +1 or -1. An
// operator without it counts as +1, as the generators_list expected for P2_1c shows.
const char* const P_1 = "x,y,z";
const char* const P_bar1 = "-x,-y,-z";
const char* const C2 = "x+1/2,y+1/2,z;-x,y,-z";
const char* const P2_1c = "-x,y+1/2,-z+1/2;-x,-y,-z";
// Two face-centring translations are enough, since their sum (1/2,1/2,1) is the third modulo 1.
// With the 48 operators of m-3m the group has 4*48 = 192.
const char* const Fm3m = "x,y+1/2,z+1/2;x+1/2,y,z+1/2;-x,-y,z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z";
const char* const R3bar_hex = "x+2/3,y+1/3,z+1/3;-y,x-y,z;-x,-y,-z";
const char* const I4_1amd = "x+1/2,y+1/2,z+1/2;-y,x+1/2,z+1/4;-x+1/2,y,-z+3/4;-x,-y+1/2,-z+1/4";
const char* const Pnma_mag = "-x+1/2,-y,z+1/2,-1;-x,y+1/2,-z,+1;-x,-y,-z,-1";
// Type 4: the generator builders list the anti-translated operators last.
const char* const P_a2m = "-x,-y,-z;-x,y,-z;x+1/2,y,z,-1";

}  // namespace

TEST(TransformSpaceGroup, IdentitiesOverGroupsAndSettings) {
    // Round trip through the inverse setting gives the group back, and the
    // number of operators scales with the volume of the new cell.
    const std::vector<std::string> groups = {P_1, P_bar1, C2, P2_1c, Fm3m, R3bar_hex, I4_1amd, Pnma_mag, P_a2m};
    // The determinants run from 1 to 4 and are all positive, since Transform_SpaceGroup refuses a
    // negative one. Transformations to a smaller cell are exercised by the inverse settings on the
    // way back.
    const std::vector<std::string> settings = {"a,b,c;0,0,0",         "a,b,c;1/4,1/4,1/4",   "2a,b,c;0,0,0",
                                               "b,c,a;1/2,0,1/4",     "a-b,a+b,c;0,0,0",     "a,b,3c;0,0,1/3",
                                               "-a,-b,c;1/8,3/8,0",   "a+b,-a+b,2c;0,1/2,0", "c,a,b;0,0,0"};
    for (const std::string& gens : groups)
        for (const std::string& s : settings) {
            // Transform_SpaceGroup changes g in place, so each setting starts from a newly built
            // group.
            SPG_TYPE g = Group(gens);
            const std::set<std::string> before = Op_Set(g);
            const int32_t m0 = g.multip;
            Transform_SpaceGroup(s, g);
            ASSERT_EQ(Lib_Error.ierr, 0) << gens << " | " << s << ": " << Lib_Error.msg;
            const RATIONAL det = Det_Of(s);
            // The ratio is cross-multiplied to stay in integers. P_bar1 with "a,b,3c" goes from 2
            // to 6 operators: 6*1 == 2*3.
            EXPECT_EQ(static_cast<int64_t>(g.multip) * det.denominator, static_cast<int64_t>(m0) * det.numerator)
                << gens << " | " << s;
            EXPECT_EQ(static_cast<int>(Op_Set(g).size()), g.multip) << gens << " | " << s;
            // After a transformation inv holds one zero per operator, so nothing from the old
            // setting may be expected in it.
            EXPECT_EQ(g.inv, std::vector<int32_t>(static_cast<std::size_t>(g.multip), 0));
            EXPECT_EQ(g.op[0].mat.same_fields(Rational_Matrix::identity(4)), true);
            // The 4 is the size of the operator matrix, three axes plus one for the translation;
            // the superspace test passes 5 for its four axes.
            Transform_SpaceGroup(Inverse_Setting_Symbol(s, 4), g);
            ASSERT_EQ(Lib_Error.ierr, 0) << gens << " | back from " << s << ": " << Lib_Error.msg;
            EXPECT_EQ(g.multip, m0) << gens << " | " << s;
            EXPECT_EQ(Op_Set(g), before) << gens << " | " << s;
        }
}

TEST(TransformSpaceGroup, IdentitySettingKeepsOperatorsAndOrder) {
    SPG_TYPE g = Group(P2_1c);
    const std::vector<std::string> symbols = g.symb_op;
    // The trailing blanks of the setting text must not reach g.setting, which is compared without
    // them below.
    Transform_SpaceGroup("a,b,c;0,0,0   ", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.symb_op, symbols);
    EXPECT_EQ(g.centred, 2);
    EXPECT_EQ(g.centre, "Centrosymmetric with centre at origin");
    EXPECT_EQ(g.setting, "a,b,c;0,0,0");
    EXPECT_EQ(g.mat2std, "a,b,c;0,0,0");
    EXPECT_EQ(g.generators_list, "-x,y+1/2,-z+1/2,+1;-x,-y,-z,+1");
}

// The codes checked here are the same for centred and anticentred: 2 for a centre at the origin, 0
// for one elsewhere and 1 for none.
TEST(TransformSpaceGroup, CentreTexts) {
    // Origin shift (1/4,1/4,1/4): the centre moves off the origin.
    SPG_TYPE g = Group(P_bar1);
    // With x = x'+1/4, the inversion -x becomes -x'-1/2, which reduces to -x'+1/2. Its fixed point
    // is half of that translation, 1/4 on each axis, and this is the position reported.
    Transform_SpaceGroup("a,b,c;1/4,1/4,1/4", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.symb_op[1], "-x+1/2,-y+1/2,-z+1/2,+1");
    EXPECT_EQ(g.centred, 0);
    EXPECT_EQ(g.centre, Padded("Centrosymmetric with centre at: [ 1/4 1/4 1/4 ]", 123));
    ASSERT_EQ(g.centre_coord.size(), 3u);
    for (const RATIONAL& c : g.centre_coord) EXPECT_TRUE(Rational_Equal(c, RATIONAL{1, 4}));
    EXPECT_EQ(g.mat2std, "a,b,c;-1/4,-1/4,-1/4");

    // -1' at the origin and away from it.
    SPG_TYPE a = Group("-x,-y,-z,-1");
    Transform_SpaceGroup("a,b,c;0,0,0", a);
    EXPECT_EQ(a.anticentred, 2);
    EXPECT_EQ(a.centred, 1);
    EXPECT_EQ(a.centre, "Non-centrosymmetric, Anti-centric with -1' @ origin");
    // The translation is minus twice the shift, (-1/2,0,-1/4), reduced to (1/2,0,3/4); half of it
    // gives the reported 1/4 0 3/8. This text is padded to 99 characters, the one for an ordinary
    // centre to 123.
    Transform_SpaceGroup("a,b,c;1/4,0,1/8", a);
    EXPECT_EQ(a.anticentred, 0);
    EXPECT_EQ(a.centre, Padded("Non-centrosymmetric, Anti-centric with -1' @ : [ 1/4 0 3/8 ]", 99));
    EXPECT_EQ(a.centre.size(), 99u);

    // No centre: centred 1 and the old text.
    SPG_TYPE c = Group(C2);
    // A marker text: for a group with neither kind of centre the codes are set but the centre text
    // must be left alone.
    c.centre = "as before";
    Transform_SpaceGroup("a,b,c;1/4,0,0", c);
    EXPECT_EQ(c.centred, 1);
    EXPECT_EQ(c.anticentred, 1);
    EXPECT_EQ(c.centre, "as before");
}

TEST(TransformSpaceGroup, CellChanges) {
    // Doubling a: new centring (1/2,0,0), the last generator its translation.
    SPG_TYPE p = Group(P_bar1);
    Transform_SpaceGroup("2a,b,c;0,0,0", p);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(p.multip, 4);
    // num_lat leaves out the zero translation, so one extra centring doubles the two operators of
    // P_bar1 to 4.
    EXPECT_EQ(p.num_lat, 1);
    EXPECT_EQ(p.generators_list, "-x,-y,-z,+1;x+1/2,y,z,+1");
    EXPECT_EQ(p.spg_lat, "");  // (1/2,0,0) names no lattice letter

    // C to a primitive cell (det 1/2): no centring left, letter P.
    SPG_TYPE c = Group(C2);
    EXPECT_EQ(c.multip, 4);
    Transform_SpaceGroup("a/2-b/2,a/2+b/2,c;0,0,0", c);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(c.multip, 2);
    EXPECT_EQ(c.num_lat, 0);
    EXPECT_EQ(c.spg_lat, "P");

    // F to primitive (det 1/4) and back to F.
    SPG_TYPE f = Group(Fm3m);
    EXPECT_EQ(f.multip, 192);
    const std::set<std::string> ff = Op_Set(f);
    // The determinant is 1/4, so 192 operators become 48. The setting used for the way back is its
    // inverse with determinant 4, and the three centrings and the letter F have to reappear.
    Transform_SpaceGroup("b/2+c/2,a/2+c/2,a/2+b/2;0,0,0", f);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(f.multip, 48);
    EXPECT_EQ(f.num_lat, 0);
    EXPECT_EQ(f.spg_lat, "P");
    EXPECT_EQ(f.centred, 2);
    Transform_SpaceGroup("-a+b+c,a-b+c,a+b-c;0,0,0", f);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(f.multip, 192);
    EXPECT_EQ(f.num_lat, 3);
    EXPECT_EQ(f.spg_lat, "F");
    EXPECT_EQ(Op_Set(f), ff);

    // R hexagonal to rhombohedral (det 1/3).
    SPG_TYPE r = Group(R3bar_hex);
    EXPECT_EQ(r.multip, 18);
    Transform_SpaceGroup("2a/3+b/3+c/3,-a/3+b/3+c/3,-a/3-2b/3+c/3;0,0,0", r);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(r.multip, 6);
    EXPECT_EQ(r.num_lat, 0);
    EXPECT_EQ(r.spg_lat, "P");
    // On the rhombohedral axes the threefold rotation only permutes the coordinates, so the result
    // must equal the group generated directly from z,x,y and the inversion.
    EXPECT_EQ(Op_Set(r), Op_Set(Group("z,x,y;-x,-y,-z")));
}

TEST(TransformSpaceGroup, Refusals) {
    struct Case {
        const char* setting;
        const char* msg;
        bool flag;
    };
    const Case cases[] = {
        {"-a,b,c;0,0,0", "The determinant of the transformation matrix should be positive", false},
        {"a+c,b,a+c;0,0,0", "Get_Mat_From_Symb@SPACEG: The matrix of the operator is singular! -> det=0", true},
    };
    for (const Case& k : cases) {
        // The second case starts with the error of the first still set, so Group also relies on
        // the group builder resetting Lib_Error.
        SPG_TYPE g = Group(P2_1c);
        // A copy taken before the call, to show that a refused setting leaves the record as it
        // was. The flag tells the two refusals apart: it is set for the singular matrix found by
        // the symbol reader, not for the negative determinant.
        const SPG_TYPE before = g;
        Transform_SpaceGroup(k.setting, g);
        EXPECT_EQ(Lib_Error.ierr, 1) << k.setting;
        EXPECT_EQ(Lib_Error.msg, k.msg);
        EXPECT_EQ(Lib_Error.flag, k.flag) << k.setting;
        EXPECT_EQ(g.symb_op, before.symb_op);
        EXPECT_EQ(g.setting, before.setting);
        EXPECT_EQ(g.multip, before.multip);
    }
    // A record without operators is refused, not read.
    SPG_TYPE empty;
    Init_SpaceGroup(empty);
    Transform_SpaceGroup("a,b,c;0,0,0", empty);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg.rfind("Transform_SpaceGroup@GSPACEGROUPS: ", 0), 0u) << Lib_Error.msg;
}

TEST(TransformSpaceGroup, MagneticGroups) {
    // A grey group keeps its primed half, appended after all the others.
    SPG_TYPE g = Group("-x,-y,-z;x,y,z,-1");
    ASSERT_EQ(g.mag_type, 2);
    ASSERT_EQ(g.multip, 4);
    // In the doubled cell the inversion gets the translations 1/4 and 3/4 along x. Neither is
    // zero, hence centred is 0 further down.
    Transform_SpaceGroup("2a,b,c;1/4,0,0", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.multip, 8);
    EXPECT_EQ(g.mag_type, 2);
    EXPECT_EQ(g.num_alat, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(g.op[static_cast<std::size_t>(i)].time_inv, i < 4 ? 1 : -1) << i;
    EXPECT_EQ(g.symb_op[0], "x,y,z,+1");
    EXPECT_EQ(g.symb_op[4], "x,y,z,-1");
    EXPECT_EQ(g.centred, 0);
    // A grey record that lists anti-translations ends without them.
    SPG_TYPE h = Group("-x,-y,-z;x,y,z,-1");
    h.num_alat = 1;
    h.alat_tr = Rational_Matrix(3, 1);
    Transform_SpaceGroup("a,b,c;0,0,0", h);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(h.num_alat, 0);
    EXPECT_EQ(h.multip, 4);

    // Anti-translations follow the new cell: P_a-1 (anti-translation (1/2,0,0))
    // with the cell doubled along b has two of them.
    SPG_TYPE a = Group("-x,-y,-z;x+1/2,y,z,-1");
    ASSERT_EQ(a.num_alat, 1);
    Transform_SpaceGroup("a,2b,c;0,0,0", a);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(a.num_alat, 2);
    ASSERT_EQ(a.alat_tr.cols(), 2);
    // The two translations may come in either order, so they are collected in a set. Each entry
    // joins three characters for x and three for y: "1/20  " is 1/2 followed by a blank-padded 0.
    std::set<std::string> at;
    for (int j = 1; j <= 2; ++j)
        at.insert(Rational_String(a.alat_tr(1, j)).substr(0, 3) + Rational_String(a.alat_tr(2, j)).substr(0, 3));
    EXPECT_EQ(at, (std::set<std::string>{"1/20  ", "1/21/2"}));
}

TEST(TransformSpaceGroup, TrivialGroupHasBlankGenerators) {
    SPG_TYPE g = Group(P_1);
    Transform_SpaceGroup("a,b,c;1/2,0,0", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.multip, 1);
    // With nothing to generate, the list is a single blank and not an empty string.
    EXPECT_EQ(g.generators_list, " ");
}

// Four axes give d = 5 and centre coordinates of length d-1 = 4. The shift turns the inversion
// translation into (0,0,1/2,0) modulo 1, so the centre leaves the origin.
TEST(TransformSpaceGroup, SuperspaceGroup) {
    SPG_TYPE g = Group("-x1,-x2,-x3,-x4;x1+1/2,x2+1/2,x3,x4+1/2");
    ASSERT_EQ(g.d, 5);
    const std::set<std::string> before = Op_Set(g);
    Transform_SpaceGroup("a,b,c,d;0,0,1/4,1/2", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.multip, 4);
    EXPECT_EQ(g.centred, 0);
    EXPECT_EQ(g.centre_coord.size(), 4u);
    Transform_SpaceGroup(Inverse_Setting_Symbol("a,b,c,d;0,0,1/4,1/2", 5), g);
    EXPECT_EQ(Op_Set(g), before);
}

TEST(TransformOperatorSymbols, Cases) {
    struct Case {
        const char* setting;
        std::vector<std::string> in, out;
        int ierr;
        const char* msg;
    };
    // Results have translations reduced to the range from 0 up to but not including 1 and an
    // explicit time inversion: 3/2 becomes 1/2, and -1/4 becomes 3/4. A symbol of another
    // dimension stops the whole list before anything is written, whereas an unreadable symbol is
    // skipped and the ones after it are still transformed.
    const std::vector<Case> cases = {
        {"a,b,c;0,0,0", {"x,y+3/2,z", "-y,x,z-1/4,-1"}, {"x,y+1/2,z,+1", "-y,x,z+3/4,-1"}, 0, ""},
        {"a,b,c;1/4,0,0", {"-x,-y,-z"}, {"-x+1/2,-y,-z,+1"}, 0, ""},
        {"a,b,c;1/2,0,0", {"-x,-y,-z,-1"}, {"-x,-y,-z,-1"}, 0, ""},
        {"b,c,a;0,0,0", {"-x,y,-z", "x,y,z,-t"}, {"-x,y,-z", "x,y,z,-t"}, 1,
         "Transform_Operator_Symbols@GSPACEGROUPS: the symbol x,y,z,-t has another dimension than -x,y,-z"},
        {"-a,b,c;0,0,0", {"-x,y,-z"}, {"-x,y,-z"}, 1, "The determinant of the transformation matrix should be positive"},
        // A symbol that does not read stays as it was; the first refusal stays.
        {"b,c,a;0,0,0",
         {"-x,y,-z", "x,y,q", "y,x,w", "x,-y,z"},
         {"x,-y,-z,+1", "x,y,q", "y,x,w", "-x,y,z,+1"},
         1,
         "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: Missing ( z ) => Symbol:x,y,q"},
    };
    for (const Case& k : cases) {
        std::vector<std::string> s = k.in;
        Transform_Operator_Symbols(k.setting, static_cast<int32_t>(s.size()), s);
        EXPECT_EQ(s, k.out) << k.setting;
        EXPECT_EQ(Lib_Error.ierr, k.ierr) << k.setting;
        EXPECT_EQ(Lib_Error.msg, k.msg) << k.setting;
    }
    // Only the first n are rewritten, in the notation asked for.
    std::vector<std::string> s = {"-x,-y,z", "x,y,-z"};
    // The shift along z does not alter a twofold axis parallel to z, so s[0] changes in notation
    // only. s[1] lies beyond n and does not even receive the ",+1".
    Transform_Operator_Symbols("a,b,c;0,0,1/4", 1, s, "x1x2x3xx");
    EXPECT_EQ(s[0], "-x1,-x2,x3,+1");
    EXPECT_EQ(s[1], "x,y,-z");
}
