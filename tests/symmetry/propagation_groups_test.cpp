// Groups of propagation vectors: the record's edge cases, the inversion of
// database groups, the size limit, the lattice of a group whose letter does
// not name its centrings, the little group as a space group and the listing.
// The settings of gemmi's table are swept in tests/python/symmetry/test_propagation_groups.py.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_propagation_vectors.h"

using namespace vtlo;

namespace {

using K = std::array<float, 3>;
// The three components differ in size and none is 0 or 1/2, so signed permutations of the axes
// give distinct vectors. That is why P m -3 m opens 48 arms with it.
const K General{0.13f, 0.27f, 0.41f};
// Twice this vector is (1,0,0), so it is equivalent to its negative in a primitive lattice, but
// not in a C lattice, where h + k must be even.
const K Half_A{0.5f, 0, 0};

// The checks here do not stop the test, because GoogleTest's ASSERT macros cannot be used in a
// function that returns a value. Callers therefore assert the pointer before they dereference it.
std::unique_ptr<SPG_TYPE> group(const std::string& text) {
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(text, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << text << ": " << Lib_Error.msg;
    EXPECT_TRUE(g) << text;
    return g;
}

// Reads the record through the database call instead of Set_SpaceGroup. Tests that load one label
// both ways use this to check that the set-up copes with either form of record.
std::unique_ptr<SPG_TYPE> dbase(const std::string& label) {
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup_DBase(label, "shubn", g);
    EXPECT_EQ(Lib_Error.ierr, 0) << label << ": " << Lib_Error.msg;
    EXPECT_TRUE(g) << label;
    return g;
}

// Clears the global error first, so the check after the call reports this set-up and not an
// earlier failure. Tests that expect a refusal call Build_Group_K directly instead.
GROUP_K_TYPE build(const K& k, const SPG_TYPE& g, bool extension = false) {
    GROUP_K_TYPE gk;
    Clear_Error();
    if (extension)
        Build_Group_K(k, g, gk, false);  // only the presence of the request counts
    else
        Build_Group_K(k, g, gk);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    return gk;
}

// Takes a position counted from 1. The array is filled from both ends: the operators of G_k start
// at position 1, with those of an extension after them, while the operator that opens arm j sits
// at 193 - j, so arm 1 is at 192 and arm 2 at 191.
int32_t pos(const GROUP_K_TYPE& gk, int p) { return gk.op_num[static_cast<std::size_t>(p - 1)]; }
// Row and arm both count from 1, and the value is an operator number of the parent, also counted
// from 1. Row 1 of a later arm holds the operator that opened it.
int32_t arm_op(const GROUP_K_TYPE& gk, int row, int arm) {
    return gk.arm_ops[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(arm - 1)];
}

// Compares floats exactly, which suits records built from the same input by the same steps. The
// parent is left out, so tests that care about it check parent.multip separately.
bool same_record(const GROUP_K_TYPE& a, const GROUP_K_TYPE& b) {
    return a.n_little == b.n_little && a.n_arms == b.n_arms && a.k_equiv_neg == b.k_equiv_neg &&
           a.neg_k_in_star == b.neg_k_in_star && a.extended == b.extended && a.op_num == b.op_num &&
           a.arm_ops == b.arm_ops && a.arms == b.arms && a.k_images == b.k_images;
}

std::string listing(const GROUP_K_TYPE& gk) {
    std::ostringstream o;
    Print_Group_K_Info(gk, o);
    return o.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// --- The record -----------------------------------------------------------------------

TEST(BuildGroupK, FlagsCountsAndStarsOfSmallGroups) {
    struct Case {
        const char* group;
        K k;
        int n_little, n_arms;
        bool k_equiv_neg, neg_k_in_star;
    };
    const Case cases[] = {
        {"P 2 2 2", {0, 0, 0}, 4, 1, true, true},   // every operator keeps k = 0
        {"P 1", {0, 0, 0}, 1, 1, true, true},       // -k = k is arm 1
        {"P 3", Half_A, 1, 3, true, true},          // k = -k, no other operator keeps k
        {"P 1", General, 1, 1, false, false},
        {"P 3", General, 1, 3, false, false},       // no operator sends k to -k
        {"P 2", General, 1, 2, false, false},
        {"P 2", {0, 0.27f, 0}, 2, 1, false, false},  // the two-fold keeps (0, y, 0)
        {"P 2", {0.27f, 0, 0}, 1, 2, false, true},   // and sends (x, 0, 0) to -k
        {"P -1", General, 1, 2, false, true},
        {"P -1", Half_A, 2, 1, true, true},          // the inversion keeps k: 2k integral
        {"I m m m", {1, 0, 0}, 8, 1, true, true},    // 2k = (2,0,0), an I vector
        {"I m m m", {0.5f, 0.5f, 0.5f}, 4, 2, false, true},  // 2k = (1,1,1) is not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " k=" + std::to_string(c.k[0]) + "," + std::to_string(c.k[1]) + "," +
                     std::to_string(c.k[2]));
        const auto g = group(c.group);
        ASSERT_TRUE(g);
        const GROUP_K_TYPE gk = build(c.k, *g);
        EXPECT_EQ(gk.n_little, c.n_little);
        EXPECT_EQ(gk.n_arms, c.n_arms);
        EXPECT_EQ(gk.k_equiv_neg, c.k_equiv_neg);
        EXPECT_EQ(gk.neg_k_in_star, c.neg_k_in_star);
        EXPECT_FALSE(gk.extended);
        // These slots hold for each group in the table: the identity comes first in G_k and also
        // opens arm 1 at position 192. Column 1 of arm_ops leaves its first row at 0, so readers
        // of that column start at row 2.
        EXPECT_EQ(pos(gk, 1), 1);
        EXPECT_EQ(pos(gk, 192), 1);
        EXPECT_EQ(arm_op(gk, 1, 1), 0);
        EXPECT_EQ(gk.arms[0], c.k);
        EXPECT_EQ(gk.k_images[0], c.k);
        // The record carries a parent of its own, which the listing and the little group work from
        // later.
        EXPECT_EQ(gk.parent.multip, g->multip);
    }
}

TEST(BuildGroupK, ExtensionRequest) {
    const auto p1 = group("P 1");
    const auto pm1 = group("P -1");
    ASSERT_TRUE(p1 && pm1);
    // P1, general k: nothing to append.
    GROUP_K_TYPE gk = build(General, *p1, true);
    EXPECT_FALSE(gk.extended);
    EXPECT_EQ(pos(gk, 2), 0);
    // P-1, general k: the inversion opens arm 2 = -k and is appended.
    gk = build(General, *pm1);
    // Arm 2 is opened by operator 2 and stored from the far end, at 193 - 2 = 191. Position 2
    // stays 0 because the extension was not requested.
    EXPECT_EQ(pos(gk, 191), 2);
    EXPECT_EQ(pos(gk, 2), 0);
    EXPECT_EQ(arm_op(gk, 1, 2), 2);
    EXPECT_EQ(gk.arms[1], (K{-0.13f, -0.27f, -0.41f}));
    gk = build(General, *pm1, true);
    EXPECT_TRUE(gk.extended);
    EXPECT_EQ(pos(gk, 2), 2);
    // n_little still counts G_k alone after an extension. The appended operators begin at n_little
    // + 1, here position 2, and extended is the flag that says they are there.
    EXPECT_EQ(gk.n_little, 1);
    // k = (1/2, 0, 0) in P-1: k = -k, the request changes nothing.
    EXPECT_TRUE(same_record(build(Half_A, *pm1, true), build(Half_A, *pm1)));
    // P2/m, k = (0.27, 0, 0): G_k = {1, m_y}; G(k,-k) adds the operators of arm -k.
    const auto p2m = group("P 1 2/m 1");
    ASSERT_TRUE(p2m);
    gk = build({0.27f, 0, 0}, *p2m, true);
    ASSERT_EQ(gk.n_little, 2);
    ASSERT_EQ(gk.n_arms, 2);
    EXPECT_TRUE(gk.extended);
    // The two operators of arm -k, the two-fold and the inversion, follow G_k in their row order.
    // With n_little = 2 they take positions 3 and 4, and the zero at position 5 ends the list.
    EXPECT_EQ(pos(gk, 3), arm_op(gk, 1, 2));
    EXPECT_EQ(pos(gk, 4), arm_op(gk, 2, 2));
    EXPECT_EQ(pos(gk, 5), 0);
}

TEST(BuildGroupK, ImagesJoinTheFirstArmTheyMeet) {
    // X of Pm-3m: (0,1/2,0) is met first through operator 4 (z,x,y) as
    // (1/2,0,0); operator 7 (-z,-x,y) gives (-1/2,0,0), which joins it.
    const auto g = group("P m -3 m");
    ASSERT_TRUE(g);
    // The expected numbers below depend on the operator order of the parent. These two checks make
    // a changed order fail here, with the symbol shown, and not as a puzzling arm number.
    ASSERT_EQ(g->symb_op[3], "z,x,y");
    ASSERT_EQ(g->symb_op[6], "-z,-x,y");
    const GROUP_K_TYPE gk = build({0, 0.5f, 0}, *g);
    ASSERT_EQ(gk.n_arms, 3);
    EXPECT_EQ(gk.arms[1], (K{0.5f, 0, 0}));
    EXPECT_EQ(pos(gk, 191), 4);
    // Rows follow the operator numbers: 4 opens the arm, 5 gives the same vector and 7 comes
    // third. The vector of operator 7 differs from the arm by (1,0,0), a lattice vector, so no new
    // arm is opened.
    EXPECT_EQ(arm_op(gk, 1, 2), 4);
    EXPECT_EQ(arm_op(gk, 3, 2), 7);
    // The images of k under G_k, in the order of column 1.
    for (int r = 2; r <= gk.n_little; ++r) {
        // An image is the row vector k times the rotation matrix. With k = (0,1/2,0) that is half
        // of row 2, so operator 2 (-x,-y,z) gives (0,-1/2,0), which is kept as it is and not
        // shifted back to k.
        const int p = arm_op(gk, r, 1);
        const Rational_Matrix& m = g->op[static_cast<std::size_t>(p - 1)].mat;
        EXPECT_EQ(gk.k_images[static_cast<std::size_t>(r - 1)], (K{0.5f * Rational_Real(m(2, 1)),
                                                                   0.5f * Rational_Real(m(2, 2)),
                                                                   0.5f * Rational_Real(m(2, 3))}));
    }
    // G_k has 16 operators, so index 16 is the first entry past its images and has to stay zero.
    EXPECT_EQ(gk.k_images[16], (K{0, 0, 0}));
}

TEST(BuildGroupK, SecondSetUpReplacesEverything) {
    const auto pm3m = group("P m -3 m");
    const auto p1 = group("P 1");
    ASSERT_TRUE(pm3m && p1);
    // Starting from 48 arms and a requested extension fills much of the record, so a value left
    // over from the first set-up would show in the comparison with a fresh P 1 record.
    GROUP_K_TYPE gk = build(General, *pm3m, true);
    ASSERT_EQ(gk.n_arms, 48);
    Build_Group_K(General, *p1, gk);
    EXPECT_TRUE(same_record(gk, build(General, *p1)));
    EXPECT_EQ(gk.parent.multip, 1);
    // The record's own parent as the group.
    GROUP_K_TYPE self = build(Half_A, *pm3m);
    // The group argument is a reference into the record being rebuilt. Clearing the record before
    // the group has been read or copied would destroy the input, and the comparison with a
    // separately built record would fail.
    Build_Group_K(General, self.parent, self);
    EXPECT_TRUE(same_record(self, build(General, *pm3m)));
    EXPECT_EQ(self.parent.multip, 48);
}

TEST(IsKvecImageInGk, ExactComparisonAndTheMinusAlternative) {
    const auto p1 = group("P 1");
    const auto pm1 = group("P -1");
    const auto p2 = group("P 2");
    ASSERT_TRUE(p1 && pm1 && p2);
    const GROUP_K_TYPE general = build(General, *p1);
    EXPECT_TRUE(Is_Kvec_Image_In_Gk(General, General, general));
    // The second vector is General + (1,0,0). It counts as the same propagation vector, but this
    // test for images compares components without allowing for lattice translations.
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, K{1.13f, 0.27f, 0.41f}, general));  // no lattice translation
    EXPECT_TRUE(Is_Kvec_Image_In_Gk(General, K{0.13f + 4e-6f, 0.27f, 0.41f}, general));  // within Lib_Epsilon
    // P1 with k = -k (centred 1): -h counts only with the flag present and true.
    const GROUP_K_TYPE half = build(Half_A, *p1);
    // The assertions after this one mean something only if k = -k holds, since the flag is ignored
    // otherwise.
    ASSERT_TRUE(half.k_equiv_neg);
    const K minus{-0.13f, -0.27f, -0.41f};
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, minus, half));
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, minus, half, false));
    EXPECT_TRUE(Is_Kvec_Image_In_Gk(General, minus, half, true));
    // ... and not when k is not equivalent to -k.
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, minus, general, true));
    // P2, k = (0, 0.27, 0): G_k = {1, 2}; (x, y, z).R of the two-fold.
    const GROUP_K_TYPE line = build({0, 0.27f, 0}, *p2);
    // The two-fold is -x,y,-z, so (0.1,0.2,0.3) becomes (-0.1,0.2,-0.3). The vector refused next
    // is the negative of that image, which would need the minus alternative.
    EXPECT_TRUE(Is_Kvec_Image_In_Gk(K{0.1f, 0.2f, 0.3f}, K{-0.1f, 0.2f, -0.3f}, line));
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(K{0.1f, 0.2f, 0.3f}, K{0.1f, -0.2f, 0.3f}, line));
    // A record not set up.
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, General, GROUP_K_TYPE{}));
}

// --- Database groups: the inversion and the size limit -------------------------------------

TEST(BuildGroupK, InversionOfDatabaseGroupsIsFoundByItsRotation) {
    // Type-4 groups of the database list 1' with a translation at numops + 1.
    for (const char* label : {"P_S-1", "P_a2/m"}) {
        SCOPED_TRACE(label);
        Clear_Error();
        const auto db = dbase(label);
        const auto bns = group(label);
        ASSERT_TRUE(db && bns);
        for (const SPG_TYPE* g : {db.get(), bns.get()}) {
            // A value other than 1 marks a group with an inversion. If the record said 1, the
            // expectations about -k below would have no ground.
            ASSERT_NE(g->centred, 1);
            const GROUP_K_TYPE gk = build(General, *g);
            EXPECT_FALSE(gk.k_equiv_neg);
            EXPECT_TRUE(gk.neg_k_in_star);
            // numops counts half of the operators to be examined here, and the inversion supplies
            // the other half. Little group size times number of arms must give them all, hence the
            // factor 2.
            EXPECT_EQ(gk.n_little * gk.n_arms, 2 * g->numops);
            EXPECT_TRUE(build(Half_A, *g).k_equiv_neg);
        }
    }
}

TEST(BuildGroupK, GroupsWithMoreThan48OperatorsAreRefused) {
    Clear_Error();
    const auto g = dbase("P_Im-3m");
    ASSERT_TRUE(g);
    // Together with centred = 2 this means 2 x 48 = 96 operators to examine, twice the limit. The
    // assertions make sure that the refusal below is reached for that reason.
    ASSERT_EQ(g->numops, 48);
    ASSERT_EQ(g->centred, 2);
    const auto pm3m = group("P m -3 m");
    // The refused call gets a record that is already filled, so the later comparison with an empty
    // one proves that a refusal wipes the old contents.
    GROUP_K_TYPE gk = build(General, *pm3m);  // a full record first
    Clear_Error();
    Build_Group_K(General, *g, gk, true);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Build_Group_K: the group has more than 48 operators to examine");
    EXPECT_TRUE(same_record(gk, GROUP_K_TYPE{}));
    EXPECT_EQ(gk.parent.multip, 0);
    // Nothing downstream reads beyond the empty record.
    EXPECT_FALSE(Is_Kvec_Image_In_Gk(General, General, gk));
    std::unique_ptr<SPG_TYPE> little;
    Clear_Error();
    Little_Group_SpaceGroup(gk, little);
    EXPECT_EQ(Lib_Error.msg, "Little_Group_SpaceGroup: the propagation-vector group is not set up");
    // The pointer was null before the call and must remain so: a refused request hands out no
    // half-built group.
    EXPECT_FALSE(little);
    EXPECT_NE(listing(gk).find("formed by the following   0 vectors:"), std::string::npos);

    // Records that lack what the set-up reads.
    SPG_TYPE bare = *pm3m;
    // The counts still describe 48 operators while the list holds 10. The set-up has to notice
    // this before it indexes the list by the counts.
    bare.op.resize(10);
    Clear_Error();
    Build_Group_K(General, bare, gk);
    EXPECT_EQ(Lib_Error.msg, "Build_Group_K: the group record is not complete");
    // This refusal too leaves an empty record, so a caller that overlooks the error finds a G_k
    // with no operators.
    EXPECT_EQ(gk.n_little, 0);
    // A default record describes no group at all. Just the error flag is checked here, so the
    // wording of the message is free to change.
    SPG_TYPE none;
    Clear_Error();
    Build_Group_K(General, none, gk);
    EXPECT_EQ(Lib_Error.ierr, 1);
}

// --- The lattice of a group record -------------------------------------------------------

TEST(GroupLattice, LetterOrOwnCentrings) {
    // P1 with the seven centrings of a cell doubled along each axis (letter X):
    // only even integer vectors are reciprocal-lattice vectors.
    const auto x = group("x,y,z;x+1/2,y,z;x,y+1/2,z;x,y,z+1/2");
    const auto c = group("C 2 2 2");
    ASSERT_TRUE(x && c);
    ASSERT_EQ(x->spg_lat, "X");
    // Three independent half translations combine to 2 x 2 x 2 = 8 lattice points, which leaves 7
    // centrings besides the origin.
    ASSERT_EQ(x->num_lat, 7);
    EXPECT_FALSE(Kvec_Letter_Names_Lattice(*x));
    EXPECT_TRUE(Kvec_Letter_Names_Lattice(*c));
    // Both copies keep the translations of C and change the letter alone. One letter is in the
    // wrong case and the other names a different lattice, so the answers further down have to come
    // from the stored centrings.
    SPG_TYPE lower = *c;
    lower.spg_lat = "c";
    EXPECT_FALSE(Kvec_Letter_Names_Lattice(lower));
    SPG_TYPE wrong = *c;
    wrong.spg_lat = "P";
    EXPECT_FALSE(Kvec_Letter_Names_Lattice(wrong));

    struct Case {
        K k;
        bool in_x, in_c;  // k equivalent to -k
    };
    // With k = (1/2,1/2,0), 2k = (1,1,0): h + k = 2 is even, so C accepts it, while X refuses it
    // because 1 is odd. The last row gives 2k = (0.999992,1,0), which must still count as (1,1,0)
    // within the tolerance.
    const Case cases[] = {
        {{0, 0, 0}, true, true},          {{0.5f, 0, 0}, false, false},   {{0.5f, 0.5f, 0.5f}, false, true},
        {{1, 0, 0}, true, true},          {{1, 1, 0}, true, true},        {{0.5f, 0.5f, 0}, false, true},
        {{0.25f, 0, 0}, false, false},    {{0.499996f, 0.5f, 0}, false, true},
    };
    for (const Case& e : cases) {
        SCOPED_TRACE(std::to_string(e.k[0]) + "," + std::to_string(e.k[1]) + "," + std::to_string(e.k[2]));
        EXPECT_EQ(Is_Kvec_Equiv_Minus_In_Group(e.k, *x), e.in_x);
        EXPECT_EQ(build(e.k, *x).k_equiv_neg, e.in_x);
        EXPECT_EQ(Is_Kvec_Equiv_Minus_In_Group(e.k, *c), e.in_c);
        EXPECT_EQ(Is_Kvec_Equiv_Minus_In_Group(e.k, lower), e.in_c);  // its own centring decides
        EXPECT_EQ(Is_Kvec_Equiv_Minus_In_Group(e.k, wrong), e.in_c);
        // k is equivalent to -k exactly when 2k is a reciprocal-lattice vector, so the direct
        // lattice test must agree with the equivalence test for the same row.
        const K d{2 * e.k[0], 2 * e.k[1], 2 * e.k[2]};
        EXPECT_EQ(Is_Reciprocal_Lattice_Vector(d, *x), e.in_x);
        EXPECT_EQ(Is_Reciprocal_Lattice_Vector(d, *c), e.in_c);
    }
    // k = 0 in the X group: one arm, every operator in G_k.
    const GROUP_K_TYPE gk = build({0, 0, 0}, *x);
    EXPECT_EQ(gk.n_little, x->numops);
    EXPECT_EQ(gk.n_arms, 1);
}

// --- The little group as a space group ------------------------------------------------------

namespace {

using Gens = std::vector<std::string>;

// Little_Group_SpaceGroup with a marker error before the call: a copy of the
// parent leaves the marker, Set_SpaceGroup clears it.
std::unique_ptr<SPG_TYPE> little(const GROUP_K_TYPE& gk, bool extension, bool& copied) {
    // The pointer starts with an empty group and not null, so the call also has to cope with a
    // target that already holds something.
    std::unique_ptr<SPG_TYPE> out = std::make_unique<SPG_TYPE>();
    Set_Error_Msg(7, "marker");
    if (extension)
        Little_Group_SpaceGroup(gk, out, false);
    else
        Little_Group_SpaceGroup(gk, out);
    // An error code that is still 7 means that Set_SpaceGroup did not run, hence the parent was
    // copied. In the other case the code must be 0, which the next check requires.
    copied = Lib_Error.ierr == 7;
    if (!copied) {
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    }
    // Removes the marker, which would otherwise remain in the global error for the code that
    // follows.
    Clear_Error();
    return out;
}

}  // namespace

TEST(LittleGroup, GeneratorsAndGroups) {
    struct Case {
        const char* group;
        K k;
        bool extension;
        Gens gens;     // empty: the parent itself
        int multip;    // of the little group
        const char* lat;
    };
    // Operators of G_k come before the centrings, as the C 1 2/m 1 row shows. Two F translations
    // are enough because their sum gives (0,1/2,1/2), so the group has 1 x 4 operators, and one R
    // translation gives its double, hence 3. The C 1 2 1 row loses its two-fold, which turns
    // (0.27,0,0.1) into -k.
    const Case cases[] = {
        // Acentric F with G_k = {1}: the two F translations, in order.
        {"F 2 2 2", General, false, {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}, 4, "F"},
        {"R 3", General, false, {"x+2/3,y+1/3,z+1/3"}, 3, "R"},
        {"C 1 2/m 1", {0, 0.27f, 0}, false, {"-x,y,-z", "x+1/2,y+1/2,z"}, 4, "C"},
        {"C 1 2 1", {0.27f, 0, 0.1f}, false, {"x+1/2,y+1/2,z"}, 2, "C"},
        // G_k = {1} in a P group: the identity alone, P1.
        {"P 2", General, false, {"x,y,z"}, 1, "P"},
        {"P 2 2 2", General, true, {"x,y,z"}, 1, "P"},
        // The whole reduced set keeps k: the parent (acentric and centrosymmetric).
        {"P 2 2 2", {0, 0, 0}, false, {}, 4, "P"},
        {"P m -3 m", {0, 0, 0}, true, {}, 48, "P"},
        {"P -1", Half_A, true, {}, 2, "P"},
        // G(k,-k) of P-1: the inversion joins; without the request P1.
        {"P -1", General, true, {"-x,-y,-z"}, 2, "P"},
        {"P -1", General, false, {"x,y,z"}, 1, "P"},
        // -k not in the star: the request appends nothing.
        {"P 3", General, true, {"x,y,z"}, 1, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.extension ? " with the request" : ""));
        const auto g = group(c.group);
        ASSERT_TRUE(g);
        const GROUP_K_TYPE gk = build(c.k, *g, c.extension);
        const Gens gens = c.extension ? Little_Group_Generators(gk, true) : Little_Group_Generators(gk);
        EXPECT_EQ(gens, c.gens);
        bool copied = false;
        const auto lg = little(gk, c.extension, copied);
        ASSERT_TRUE(lg);
        // An empty generator list stands for the whole parent, and that is the one case in which
        // the group must be a copy and not a new construction.
        EXPECT_EQ(copied, c.gens.empty());
        EXPECT_EQ(lg->multip, c.multip);
        EXPECT_EQ(lg->spg_lat, c.lat);
        if (copied) {
            // A copy keeps the operator order and the label of the parent, which a group rebuilt
            // from generators need not do.
            EXPECT_EQ(lg->symb_op, g->symb_op);
            EXPECT_EQ(lg->init_label, g->init_label);
        }
    }
}

TEST(LittleGroup, CentrosymmetricParentListsTheOperatorsOfGk) {
    const auto g = group("P m -3 m");
    ASSERT_TRUE(g);
    const GROUP_K_TYPE gk = build({0, 0.5f, 0}, *g, true);
    ASSERT_EQ(gk.n_little, 16);
    ASSERT_TRUE(gk.k_equiv_neg);
    Gens want;
    // Starts at 2 because position 1 holds the identity, which adds nothing as a generator. The
    // other 15 operators are listed in the order of G_k, without reduction to a smaller set.
    for (int i = 2; i <= 16; ++i) want.push_back(g->symb_op[static_cast<std::size_t>(pos(gk, i) - 1)]);
    EXPECT_EQ(Little_Group_Generators(gk), want);
    EXPECT_EQ(Little_Group_Generators(gk, true), want);  // k = -k: nothing of G(k,-k) is added
    bool copied = true;
    const auto lg = little(gk, false, copied);
    EXPECT_FALSE(copied);
    // The star of X has three arms, so 48 / 3 = 16 operators remain. They form a tetragonal group
    // about the b axis, and 123 is the number of P4/mmm.
    EXPECT_EQ(lg->multip, 16);
    EXPECT_EQ(lg->numspg, 123);
}

TEST(LittleGroup, OwnCentringsWhereTheLetterDoesNotNameThem) {
    // Lower-case letters: a centred parent keeps its translations, a
    // primitive one adds none.
    const auto f = group("F m -3 m");
    const auto p = group("P 2 2 2");
    ASSERT_TRUE(f && p);
    // Copies, so that the letters can be changed without touching the groups they came from. The
    // translations stay as they were, and only the letter stops naming them.
    SPG_TYPE fl = *f, pl = *p;
    fl.spg_lat = "f";
    pl.spg_lat = "p";
    const GROUP_K_TYPE gf = build(General, fl);
    Gens want;
    for (int j = 1; j <= f->num_lat; ++j) {
        // Each expected generator is the identity in 4 x 4 form with one centring in its last
        // column. All three F translations are expected here, while F 2 2 2, whose letter is
        // recognised, lists two.
        Rational_Matrix w = Rational_Matrix::identity(4);
        for (int i = 1; i <= 3; ++i) w(i, 4) = f->lat_tr(i, j);
        want.push_back(Get_Symb_From_Mat(w));
    }
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(want[0].find("x+1/2"), want[0].find('x'));  // "x+t1,y+t2,z+t3" forms
    EXPECT_EQ(Little_Group_Generators(gf), want);
    bool copied = true;
    const auto lg = little(gf, false, copied);
    // G_k holds the identity alone, so the 4 operators are the lattice points of F: the origin and
    // the three centrings.
    EXPECT_EQ(lg->multip, 4);
    EXPECT_EQ(lg->num_lat, 3);
    // Without centrings and with G_k = {1} the list would be empty, which stands for the whole
    // parent. The identity is written out instead to ask for P1.
    EXPECT_EQ(Little_Group_Generators(build(General, pl)), (Gens{"x,y,z"}));
}

TEST(LittleGroup, WholeSymbolsAreGenerators) {
    // A superspace parent whose operator symbol is longer than 50 characters
    // keeps it whole, its time-reversal item included.
    std::unique_ptr<SPG_TYPE> g;
    // The operator inverts eight coordinates, three of space and five internal ones, and the
    // closing +1 is its time-reversal item. Together with the identity it makes a group of 2.
    const Gens gen{"-x1+1/2,-x2+1/2,-x3+1/2,-x4+1/2,-x5+1/2,-x6+1/2,-x7+1/2,-x8+1/2,+1"};
    Set_SpaceGroup(" ", g, 1, gen);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(g->multip, 2);
    // Taken from the finished group and not from the generator text, because the group may write
    // the same operator in another form.
    const std::string symbol = g->symb_op[1];
    // Guards the purpose of the test: with a shorter symbol, a cut at 50 characters would pass
    // unnoticed.
    ASSERT_GT(symbol.size(), 50u);
    const GROUP_K_TYPE gk = build(General, *g, true);
    // The inversion sends the general k to -k, so it opens arm 2 and joins through the request. It
    // is then the one generator expected below.
    EXPECT_TRUE(gk.extended);
    EXPECT_EQ(Little_Group_Generators(gk, true), (Gens{symbol}));
    bool copied = true;
    const auto lg = little(gk, true, copied);
    ASSERT_TRUE(lg);
    EXPECT_TRUE(Is_Superspace(*lg));
    ASSERT_EQ(lg->multip, 2);
    EXPECT_EQ(lg->symb_op[1], symbol);
}

// --- The listing -------------------------------------------------------------------------

namespace {

const std::string Header =
    "\n"
    "      PROPAGATION VECTOR GROUP INFORMATION\n"
    "      ====================================\n"
    "\n";
// The listing is compared character by character, so the blanks at the end of these lines belong
// to the expected text. An editor that trims strings would break the tests.
const std::string Coset_Lines =
    " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n"
    "    The list of equivalent k-vectors are also given on the right of operators.     \n";
// Closes the listing of a group without inversion when k is not equivalent to -k. It is kept as
// one string so that a test can look for it as a block and check that it stands last.
const std::string Closing_Note =
    "\n"
    " => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
    "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
    "    vector k=-K should be included in applications where final vector components have \n"
    "    to be real values.   \n"
    "\n";

}  // namespace

TEST(PrintGroupKInfo, PMinusOneWithAndWithoutTheExtension) {
    const auto g = group("P -1");
    ASSERT_TRUE(g);
    // The number in brackets is the operator's place in the parent, while the number before SYMM
    // counts within the list. The prefix Eqv. -K marks the arm equivalent to -k, here the one
    // opened by the inversion.
    const std::string star =
        " => The star of K is formed by the following   2 vectors:\n"
        "\n"
        "\n"
        "           k_1  = (  0.1300  0.2700  0.4100 )    Op: (  1) x,y,z\n"
        "\n"
        "  Eqv. -K: k_2  = ( -0.1300 -0.2700 -0.4100 )    Op: (  2) -x,-y,-z\n"
        "\n"
        " => G_k has the following symmetry operators: \n"
        "\n"
        "      1 SYMM(  1) = x,y,z\n";
    const std::string top =
        " => The input propagation vector is: K=(  0.1300  0.2700  0.4100 )\n"
        " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n";
    // The heading speaks of G(k,-k) even without the request, since it depends on k and the star.
    // The request adds just the line of numerals and the closing block of operators.
    EXPECT_EQ(listing(build(General, *g)), Header + top + Coset_Lines + star);
    EXPECT_EQ(listing(build(General, *g, true)),
              Header + top + Coset_Lines +
                  " => Numerals of the extended little group operators:  {  1,  2 }\n" + star +
                  "\n"
                  " => The extended little group G(k,-k) has the following symmetry operators: \n"
                  "\n"
                  "      1 SYMM(  1) = x,y,z\n"
                  "      2 SYMM(  2) = -x,-y,-z\n");
}

TEST(PrintGroupKInfo, OneArmRecordsAndTheShortNumeralList) {
    const auto g = group("P 1");
    ASSERT_TRUE(g);
    GROUP_K_TYPE gk = build(General, *g);
    // The identity opens the single arm, so it stands on the k_1 line without an arrow. Images are
    // printed for the further operators of an arm, and P 1 has none.
    const std::string body =
        " => The star of K is formed by the following   1 vectors:\n"
        "\n"
        "\n"
        "           k_1  = (  0.1300  0.2700  0.4100 )    Op: (  1) x,y,z\n"
        "\n"
        " => G_k has the following symmetry operators: \n"
        "\n"
        "      1 SYMM(  1) = x,y,z\n";
    const std::string top =
        " => The input propagation vector is: K=(  0.1300  0.2700  0.4100 )\n"
        " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n";
    EXPECT_EQ(listing(gk), Header + top + Coset_Lines + body + Closing_Note);
    // A list of one numeral closes without a blank.
    gk.extended = true;
    // The set-up never marks P 1 as extended, as there is nothing to append, so the flag is set by
    // hand to reach the one-item list. It closes as {  1}, while a list of two closes as {  1,  2
    // }.
    const std::string out = listing(gk);
    EXPECT_NE(out.find(" => Numerals of the extended little group operators:  {  1}\n"), std::string::npos);
    // k = -k: arm 1 carries the prefix.
    const std::string half = listing(build(Half_A, *g));
    EXPECT_NE(half.find(" =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n"), std::string::npos);
    EXPECT_NE(half.find("\n  Eqv. -K: k_1  = (  0.5000  0.0000  0.0000 )    Op: (  1) x,y,z\n"), std::string::npos);
}

TEST(PrintGroupKInfo, PmThreeMAtX) {
    const auto g = group("P m -3 m");
    ASSERT_TRUE(g);
    // Three arms of 16 operators account for all 48. The arrows show the plain product k.R:
    // operator 2 gives (0,-1/2,0) and still stands under k_1, because it differs from k by the
    // lattice vector (0,1,0). In the final list the two numbers part at the fourth entry, which is
    // operator 6.
    const std::string want = Header +
        " => The input propagation vector is: K=(  0.0000  0.5000  0.0000 )\n"
        " =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n" + Coset_Lines +
        " => The star of K is formed by the following   3 vectors:\n"
        "\n"
        "\n"
        "  Eqv. -K: k_1  = (  0.0000  0.5000  0.0000 )    Op: (  1) x,y,z\n"
        "                                                 Op: (  2) -x,-y,z   -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: (  3) -x,y,-z   -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: (  6) x,-y,-z   -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 13) -z,y,x    -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: ( 17) z,-y,x    -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 20) z,y,-x    -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: ( 23) -z,-y,-x  -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 25) -x,-y,-z  -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 26) x,y,-z    -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: ( 27) x,-y,z    -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 30) -x,y,z    -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: ( 37) z,-y,-x   -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 41) -z,y,-x   -> (   0.0000  0.5000  0.0000 )\n"
        "                                                 Op: ( 44) -z,-y,x   -> (   0.0000 -0.5000  0.0000 )\n"
        "                                                 Op: ( 47) z,y,x     -> (   0.0000  0.5000  0.0000 )\n"
        "\n"
        "           k_2  = (  0.5000  0.0000  0.0000 )    Op: (  4) z,x,y\n"
        "                                                 Op: (  5) y,x,-z    -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: (  7) -z,-x,y   -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: (  8) -y,-x,-z  -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: (  9) -z,x,-y   -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 10) -y,x,z    -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 11) z,-x,-y   -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 14) y,-x,z    -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 28) -z,-x,-y  -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 29) -y,-x,z   -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 31) z,x,-y    -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 32) y,x,z     -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 33) z,-x,y    -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 34) y,-x,-z   -> (  -0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 35) -z,x,y    -> (   0.5000  0.0000  0.0000 )\n"
        "                                                 Op: ( 38) -y,x,-z   -> (   0.5000  0.0000  0.0000 )\n"
        "\n"
        "           k_3  = (  0.0000  0.0000  0.5000 )    Op: ( 12) y,z,x\n"
        "                                                 Op: ( 15) x,z,-y    -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 16) -y,-z,x   -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 18) -x,-z,-y  -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 19) -y,z,-x   -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 21) -x,z,y    -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 22) y,-z,-x   -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 24) x,-z,y    -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 36) -y,-z,-x  -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 39) -x,-z,y   -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 40) y,z,-x    -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 42) x,z,y     -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 43) y,-z,x    -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 45) x,-z,-y   -> (   0.0000  0.0000 -0.5000 )\n"
        "                                                 Op: ( 46) -y,z,x    -> (   0.0000  0.0000  0.5000 )\n"
        "                                                 Op: ( 48) -x,z,-y   -> (   0.0000  0.0000  0.5000 )\n"
        "\n"
        " => G_k has the following symmetry operators: \n"
        "\n"
        "      1 SYMM(  1) = x,y,z\n"
        "      2 SYMM(  2) = -x,-y,z\n"
        "      3 SYMM(  3) = -x,y,-z\n"
        "      4 SYMM(  6) = x,-y,-z\n"
        "      5 SYMM( 13) = -z,y,x\n"
        "      6 SYMM( 17) = z,-y,x\n"
        "      7 SYMM( 20) = z,y,-x\n"
        "      8 SYMM( 23) = -z,-y,-x\n"
        "      9 SYMM( 25) = -x,-y,-z\n"
        "     10 SYMM( 26) = x,y,-z\n"
        "     11 SYMM( 27) = x,-y,z\n"
        "     12 SYMM( 30) = -x,y,z\n"
        "     13 SYMM( 37) = z,-y,-x\n"
        "     14 SYMM( 41) = -z,y,-x\n"
        "     15 SYMM( 44) = -z,-y,x\n"
        "     16 SYMM( 47) = z,y,x\n"
        ;
    EXPECT_EQ(listing(build({0, 0.5f, 0}, *g)), want);
}

TEST(PrintGroupKInfo, LabelsColumnsAndPrefixesOfLargeStars) {
    const auto g = group("P m -3 m");
    ASSERT_TRUE(g);
    // General k: 48 arms, k_1 .. k_9 with a blank, then k_10 .. k_48; only
    // the arm of the inversion (operator 25) is equivalent to -k.
    const GROUP_K_TYPE gk = build(General, *g);
    ASSERT_EQ(gk.n_arms, 48);
    std::vector<std::string> arm_lines;
    // Arm lines are recognised by the label at column 11, after a prefix of 11 characters that is
    // either blank or Eqv. -K. The length test comes first because compare and the later substr
    // calls throw when they start past the end of a line.
    for (const std::string& l : lines_of(listing(gk)))
        if (l.size() > 15 && l.compare(11, 2, "k_") == 0) arm_lines.push_back(l);
    ASSERT_EQ(arm_lines.size(), 48u);
    for (int j = 1; j <= 48; ++j) {
        const std::string& l = arm_lines[static_cast<std::size_t>(j - 1)];
        // One-digit labels get a blank, so "k_9 " and "k_10" are both four wide and the bracket
        // that follows stays in the same column.
        const std::string label = j <= 9 ? "k_" + std::to_string(j) + " " : "k_" + std::to_string(j);
        EXPECT_EQ(l.substr(11, 4), label) << l;
        EXPECT_EQ(l.substr(15, 4), " = (") << l;
        // Arm j was opened by the operator at position 193 - j. For a general k the inversion is
        // the single operator that gives -k, so exactly one line may carry the prefix.
        const bool inversion = pos(gk, 193 - j) == 25;
        EXPECT_EQ(l.substr(0, 11), inversion ? "  Eqv. -K: " : std::string(11, ' ')) << l;
    }
    // (0, 0.23, 0): six arms of eight operators; the images line up whatever
    // the length of the symbols (w = 8 for Pm-3m).
    int op_lines = 0;
    for (const std::string& l : lines_of(listing(build({0, 0.23f, 0}, *g)))) {
        const std::size_t at = l.find("  -> ( ");
        if (at == std::string::npos) continue;
        ++op_lines;
        // The sum follows the layout: 49 blanks, 5 for "Op: (", 3 for the number, 2 for the
        // bracket and blank, and 8 for the padded symbol. The arrow text therefore starts at
        // column 67, after -x,-y,-z as well as after x,y,z.
        EXPECT_EQ(at, 49u + 5 + 3 + 2 + 8) << l;
        EXPECT_EQ(l.compare(0, 54, std::string(49, ' ') + "Op: ("), 0) << l;
    }
    // Of the 48 operators the identity has no arrow, which leaves 47, and neither have the 5 that
    // open the other arms. Counted by arm this is 6 x 7 = 42.
    EXPECT_EQ(op_lines, 47 - 5);
}

TEST(PrintGroupKInfo, ClosingNoteOnlyForAcentricParentsWithKNotMinusK) {
    struct Case {
        const char* group;
        K k;
        bool note;
    };
    // The last row has -k in the star, as a two-fold turns (0.27,0,0) round, and still gets the
    // note. What decides is the lack of an inversion together with k not being equivalent to -k.
    const Case cases[] = {{"P 1", General, true},          {"P 2", General, true},       {"P 1", Half_A, false},
                          {"P -1", General, false},        {"P m -3 m", General, false}, {"P 3", {0.5f, 0, 0}, false},
                          {"P 2 2 2", {0.27f, 0, 0}, true}};
    for (const Case& c : cases) {
        const auto g = group(c.group);
        ASSERT_TRUE(g);
        const std::string out = listing(build(c.k, *g));
        EXPECT_EQ(out.find(Closing_Note) != std::string::npos, c.note) << c.group;
        // The note must also be the very end of the listing. The size is compared first because
        // the subtraction is unsigned and would wrap round for a text shorter than the note.
        EXPECT_EQ(out.size() >= Closing_Note.size() &&
                      out.compare(out.size() - Closing_Note.size(), Closing_Note.size(), Closing_Note) == 0,
                  c.note)
            << c.group;
    }
}

TEST(PrintGroupKInfo, GivenStreamLeavesStandardOutputUntouched) {
    const auto g = group("P -1");
    ASSERT_TRUE(g);
    const GROUP_K_TYPE gk = build(General, *g, true);
    testing::internal::CaptureStdout();
    const std::string to_stream = listing(gk);
    // Reading the capture also ends it, which has to happen before the second one starts, as
    // GoogleTest allows one capture of standard output at a time.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    // Without a stream argument the listing goes to standard output. The text must match the
    // stream version exactly, here for a record with the extension included.
    Print_Group_K_Info(gk);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), to_stream);
}
