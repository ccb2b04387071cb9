// Operator and group records: new and reset values per kind, deep copies,
// products, equality, the predicates (whatever identity was made last), the
// lattice tests and the inverse and multiplication tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

// The denominator defaults to 1, so Q(3) stands for 3/1 and whole numbers need no second argument.
RATIONAL Q(int64_t n, int64_t d = 1) { return Rational_Set(n, d); }

// An operator of dimension 4 from rows of the rotation and a translation.
SYMM_OPER_TYPE Op(std::initializer_list<int> rot, std::initializer_list<RATIONAL> tr, int time_inv = 1) {
    // Both lists are read through bare iterators with no length check, so rot must hold at least
    // nine values and tr at least three. Rows come first: {0,-1,0, 1,0,0, 0,0,1} puts -1 at (1,2)
    // and 1 at (2,1), which is -y,x,z.
    SYMM_OPER_TYPE o;
    // The loops below fill rows 1 to 3 only, so the bottom row 0 0 0 1 has to come from this call.
    // It also leaves Module_Identity as a 4 x 4 matrix, a side effect the predicate test has to
    // work around.
    Init_Symm_Oper(4, o);
    auto r = rot.begin();
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) o.mat(i, j) = Q(*r++);
    auto t = tr.begin();
    for (int i = 1; i <= 3; ++i) o.mat(i, 4) = *t++;
    o.time_inv = time_inv;
    return o;
}

const std::initializer_list<int> I3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const std::initializer_list<int> Minus_I3 = {-1, 0, 0, 0, -1, 0, 0, 0, -1};

// Stricter than Equal_Symm_Oper: dt counts here, while that function accepts an operator with dt =
// 7 as equal to the identity.
bool SameOp(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
    return a.time_inv == b.time_inv && a.dt == b.dt && a.mat.same_fields(b.mat);
}

}  // namespace

TEST(GroupRecords, NewAndResetValuesPerKind) {
    // new records
    SPG_TYPE s;
    EXPECT_TRUE(s.magnetic);
    EXPECT_TRUE(s.standard_setting);
    EXPECT_EQ(s.centred, 0);
    EXPECT_TRUE(s.hall.empty());       // absent
    EXPECT_TRUE(s.op.empty());
    SUPERSPACEGROUP_TYPE ss;
    EXPECT_EQ(ss.nk, 0);
    EXPECT_TRUE(ss.ssg_symb.empty());

    // GROUP_TYPE: only multip and d change
    GROUP_TYPE g;
    // Nonzero values go in first, so that a field the reset leaves alone can be told from one it
    // clears.
    g.multip = 3;
    g.d = 4;
    g.inv = {1, 2, 3};
    Init_SpaceGroup(g);
    EXPECT_EQ(g.multip, 0);
    EXPECT_EQ(g.d, 0);
    EXPECT_EQ(g.inv.size(), 3u);
    EXPECT_EQ(Group_Kind_Name(g), "group_type");

    Init_SpaceGroup(s);
    EXPECT_TRUE(s.magnetic);                   // kept
    EXPECT_FALSE(s.standard_setting);
    EXPECT_EQ(s.centred, 1);
    EXPECT_EQ(s.anticentred, 0);
    EXPECT_EQ(s.hall, std::string(10, ' '));   // blank, no longer absent
    EXPECT_EQ(s.spg_symb, std::string(40, ' '));
    EXPECT_EQ(s.bns_symb, std::string(40, ' '));
    EXPECT_EQ(s.generators_list, std::string(6, ' '));
    for (const std::string* t : {&s.init_label, &s.parent_spg, &s.tfrom_parent, &s.centre, &s.bns_num, &s.og_num,
                                 &s.og_symb, &s.uni, &s.uni_num, &s.crystalsys, &s.pg, &s.mag_pg, &s.laue,
                                 &s.setting, &s.mat2std, &s.mat2std_shu, &s.mat_from_std})
        EXPECT_EQ(*t, std::string(7, ' '));
    EXPECT_TRUE(s.op.empty());                 // still absent
    EXPECT_EQ(Group_Kind_Name(s), "spg_type");

    // The first reset found the flag true and left it true, which a forced default would also
    // give. Starting from false shows that the caller's value survives.
    s.magnetic = false;
    Init_SpaceGroup(s);
    EXPECT_FALSE(s.magnetic);

    ss.nk = 2;
    ss.numspg = 17;
    Init_SpaceGroup(ss);
    EXPECT_EQ(ss.nk, 0);
    EXPECT_EQ(ss.numspg, 0);
    EXPECT_EQ(ss.ssg_symb, std::string(10, ' '));
    EXPECT_EQ(ss.ssg_bravais, std::string(10, ' '));
    EXPECT_EQ(ss.ssg_nlabel, std::string(10, ' '));
    EXPECT_EQ(ss.hall, std::string(10, ' '));
    EXPECT_EQ(Group_Kind_Name(ss), "superspacegroup_type");
    // A superspace group answers to both Is_SPG and Is_Superspace, so code that branches on the
    // kind must ask for the superspace kind first. A record of another kind gives a null pointer,
    // as g does.
    GROUP_TYPE& base = ss;
    EXPECT_NE(Is_SPG(base), nullptr);
    EXPECT_NE(Is_Superspace(base), nullptr);
    EXPECT_EQ(Is_SPG(g), nullptr);
}

TEST(GroupRecords, AllocateResetKeepsArraysAndCopiesAreDeep) {
    SPG_TYPE s;
    // The dimension comes first, then the number of operators.
    Allocate_Operators(4, 2, s);
    ASSERT_EQ(s.op.size(), 2u);
    EXPECT_EQ(s.multip, 2);
    EXPECT_EQ(s.d, 4);
    EXPECT_TRUE(s.op[1].mat.same_fields(Rational_Matrix::identity(4)));
    EXPECT_EQ(s.inv, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(s.symb_op.size(), 2u);
    // Coordinates have d - 1 entries: 3 for d = 4, and none for d = 1 further down.
    EXPECT_EQ(s.centre_coord.size(), 3u);
    EXPECT_EQ(s.anticentre_coord.size(), 3u);
    s.symb_op = {"x,y,z,+1", "-x,-y,-z,+1"};
    Init_SpaceGroup(s);
    // After a reset multip is 0 while op still holds two entries, so a loop over the operators
    // must be bounded by multip and not by the size of the array.
    EXPECT_EQ(s.multip, 0);
    EXPECT_EQ(s.op.size(), 2u);
    EXPECT_EQ(s.symb_op[1], "-x,-y,-z,+1");

    // d = 1 and multip = 0
    SPG_TYPE t;
    Allocate_Operators(1, 3, t);
    EXPECT_TRUE(t.op[0].mat.same_fields(Rational_Matrix::identity(1)));
    EXPECT_TRUE(t.centre_coord.empty());
    // The record still holds three operators from the call above, so this also shows that a count
    // of 0 empties arrays already in use.
    Allocate_Operators(4, 0, t);
    EXPECT_TRUE(t.op.empty());
    EXPECT_TRUE(t.symb_op.empty());
    EXPECT_TRUE(t.inv.empty());

    // deep copy
    SPG_TYPE a;
    Allocate_Operators(4, 2, a);
    a.spg_symb = "P -1";
    a.lat_tr = Rational_Matrix(3, 1);
    SPG_TYPE b = a;
    b.op[1].mat(1, 4) = Q(1, 2);
    b.spg_symb = "P 1";
    b.lat_tr(1, 1) = Q(1, 2);
    EXPECT_TRUE(Rational_Equal_Int(a.op[1].mat(1, 4), 0));
    EXPECT_EQ(a.spg_symb, "P -1");
    EXPECT_TRUE(Rational_Equal_Int(a.lat_tr(1, 1), 0));
    // a superspace copy through the base reference keeps its kind only as a whole copy
    SUPERSPACEGROUP_TYPE x;
    x.rot.resize(3, 3, 2);
    x.rot(3, 3, 2) = 1;
    SUPERSPACEGROUP_TYPE y = x;
    y.rot(3, 3, 2) = -1;
    EXPECT_EQ(x.rot(3, 3, 2), 1);

    std::vector<SYMM_OPER_TYPE> ops;
    Allocate_Symm_Opers(5, 3, ops);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_TRUE(ops[2].mat.same_fields(Rational_Matrix::identity(5)));
    // Module_Identity is shared by the whole library and takes the size of the operators made
    // last, here 5.
    EXPECT_EQ(Module_Identity.rows(), 5);
    // A negative count is treated like 0: the three earlier operators go and no error is needed to
    // signal it.
    Allocate_Symm_Opers(4, -1, ops);
    EXPECT_TRUE(ops.empty());
}

TEST(GroupRecords, ProductsAndEquality) {
    struct {
        RATIONAL a, b, want;
    } tr[] = {{Q(1, 2), Q(1, 2), Q(0, 1)}, {Q(-1, 3), Q(0), Q(2, 3)}, {Q(5, 4), Q(0), Q(1, 4)},
              {Q(3, 4), Q(3, 4), Q(1, 2)}};
    for (auto& c : tr) {
        // Both rotations are the identity, so the new translation is just a + b brought into [0,
        // 1): -1/3 + 0 becomes 2/3, and 3/4 + 3/4 = 3/2 becomes 1/2.
        const SYMM_OPER_TYPE p = Multiply_Symm_Oper(Op(I3, {c.a, Q(0), Q(0)}), Op(I3, {c.b, Q(0), Q(0)}));
        EXPECT_TRUE(Rational_Equal_Int(p.mat(1, 4), c.want.numerator) || Rational_Equal(p.mat(1, 4), c.want));
        // Equal value is not enough: the result must be stored in lowest terms, so 3/4 + 3/4 has
        // denominator 2 and a zero has denominator 1.
        EXPECT_EQ(p.mat(1, 4).denominator, c.want.denominator);
    }
    // time reversal and dt multiply
    SYMM_OPER_TYPE m1 = Op(Minus_I3, {Q(0), Q(0), Q(0)}, -1);
    m1.dt = -1;
    const SYMM_OPER_TYPE p = Multiply_Symm_Oper(m1, m1);
    EXPECT_EQ(p.time_inv, 1);
    EXPECT_EQ(p.dt, 1);
    // -x+1/2,-y,z+1/2 squared is exactly the identity
    const SYMM_OPER_TYPE s = Op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {Q(1, 2), Q(0), Q(1, 2)});
    SYMM_OPER_TYPE e;
    Init_Symm_Oper(4, e);
    // In x the two halves cancel, -1/2 + 1/2 = 0; in z they add up to 1, which is reduced to 0.
    const SYMM_OPER_TYPE ss = Multiply_Symm_Oper(s, s);
    EXPECT_TRUE(SameOp(ss, e));
    EXPECT_TRUE(Equal_Symm_Oper(ss, e));
    // screw: rotation applied to the right translation
    const SYMM_OPER_TYPE four = Op({0, -1, 0, 1, 0, 0, 0, 0, 1}, {Q(0), Q(0), Q(1, 4)});
    const SYMM_OPER_TYPE shift = Op(I3, {Q(1, 2), Q(0), Q(0)});
    // The left rotation turns (1/2, 0, 0) into (0, 1/2, 0) before the left translation (0, 0, 1/4)
    // is added. Without that turn the 1/2 would stay in x.
    const SYMM_OPER_TYPE fs = Multiply_Symm_Oper(four, shift);
    EXPECT_TRUE(Rational_Equal(fs.mat(2, 4), Q(1, 2)));
    EXPECT_TRUE(Rational_Equal(fs.mat(1, 4), Q(0)));
    EXPECT_TRUE(Rational_Equal(fs.mat(3, 4), Q(1, 4)));

    // equality
    EXPECT_TRUE(Equal_Symm_Oper(Op(I3, {Q(1, 2), Q(0), Q(0)}), Op(I3, {Q(2, 4), Q(0), Q(0)})));
    SYMM_OPER_TYPE d1 = Op(I3, {Q(0), Q(0), Q(0)});
    d1.dt = 7;
    EXPECT_TRUE(Equal_Symm_Oper(d1, e));
    EXPECT_FALSE(Equal_Symm_Oper(Op(I3, {Q(0), Q(0), Q(0)}, -1), e));
    // Operators of different dimension compare as unequal; the caller need not check the sizes
    // beforehand.
    SYMM_OPER_TYPE e5;
    Init_Symm_Oper(5, e5);
    EXPECT_FALSE(Equal_Symm_Oper(e5, e));

    // groups: order does not matter, operator 1 is never compared
    GROUP_TYPE g1, g2, g3;
    g1.op = {e, s, Op(Minus_I3, {Q(0), Q(0), Q(0)})};
    // From the second place on, both lists hold s and the inversion, in opposite order, so the
    // groups count as equal. The comparison therefore relies on the identity standing first in
    // each group.
    g2.op = {Op(Minus_I3, {Q(0), Q(0), Q(0)}), Op(Minus_I3, {Q(0), Q(0), Q(0)}), s};  // operator 1 differs
    g1.multip = g2.multip = 3;
    EXPECT_TRUE(Equal_Group(g1, g2));
    g3 = g1;
    // multip and op are shortened together, because the operators are counted by multip.
    g3.multip = 2;
    g3.op.pop_back();
    EXPECT_FALSE(Equal_Group(g1, g3));
    g3 = g1;
    // Only the translation differs from g1, by 1/2 in x, and that is enough to make another group.
    g3.op[2] = Op(Minus_I3, {Q(1, 2), Q(0), Q(0)});
    EXPECT_FALSE(Equal_Group(g1, g3));
}

// The predicates compare with an identity of the operator's own dimension:
// they hold for operators made before any Init_Symm_Oper and for a larger
// operator after a smaller identity was made last.
TEST(GroupRecords, OperatorPredicates) {
    // Builds a 5 x 5 operator by hand with s on the rotation diagonal and t as the x translation.
    // Init_Symm_Oper is avoided because it would change Module_Identity, the very state the loop
    // below controls.
    const auto op5 = [](int s, RATIONAL t, int time_inv) {
        SYMM_OPER_TYPE o;
        o.mat = Rational_Matrix(5, 5);
        for (int i = 1; i <= 4; ++i) o.mat(i, i) = Q(s);
        o.mat(5, 5) = Q(1);
        o.mat(1, 5) = t;
        o.time_inv = time_inv;
        return o;
    };
    // made without Init_Symm_Oper (as the parser's operators are)
    const SYMM_OPER_TYPE c5 = op5(1, Q(1, 2), 1), i5 = op5(-1, Q(1, 2), 1), ct5 = op5(1, Q(1, 2), -1);
    Module_Identity.clear();  // as before any operator was initialised
    // The 0 must come first: it stands for the pass with Module_Identity still empty, and the
    // later passes fill it with a smaller, an equal and a larger identity than the 5 x 5 operators
    // need.
    for (int last_made : {0, 4, 5, 7}) {
        if (last_made > 0) Set_Identity_Matrix(last_made);
        EXPECT_TRUE(Is_Lattice_Centring_Op(c5)) << last_made;
        EXPECT_FALSE(Is_Inversion_Centre_Op(c5));
        EXPECT_TRUE(Is_Inversion_Centre_Op(i5)) << last_made;
        EXPECT_FALSE(Is_Lattice_Centring_Op(i5));
        EXPECT_FALSE(Is_Lattice_Centring_Op(ct5));
    }
    SYMM_OPER_TYPE e4;
    Init_Symm_Oper(4, e4);  // Module_Identity now 4 x 4
    EXPECT_EQ(Module_Identity.rows(), 4);
    // The translation plays no part in either predicate, so the plain identity counts as a
    // centring too. Time reversal rules out both, even when the rotation fits.
    struct {
        SYMM_OPER_TYPE op;
        bool centring, inversion;
    } cases[] = {
        {Op(I3, {Q(1, 2), Q(1, 2), Q(0)}), true, false},
        {e4, true, false},
        {Op(I3, {Q(1, 2), Q(1, 2), Q(0)}, -1), false, false},
        {Op({0, -1, 0, 1, 0, 0, 0, 0, 1}, {Q(0), Q(0), Q(0)}), false, false},
        {Op(Minus_I3, {Q(0), Q(0), Q(0)}), false, true},
        {Op(Minus_I3, {Q(1, 2), Q(0), Q(1, 2)}), false, true},
        {Op(Minus_I3, {Q(0), Q(0), Q(0)}, -1), false, false},
        {c5, true, false},
        {i5, false, true},
    };
    // Op and Init_Symm_Oper left a 4 x 4 identity behind, so c5 and i5 are again tested against a
    // shared matrix of the wrong size.
    for (auto& c : cases) {
        EXPECT_EQ(Is_Lattice_Centring_Op(c.op), c.centring);
        EXPECT_EQ(Is_Inversion_Centre_Op(c.op), c.inversion);
    }
}

TEST(GroupRecords, LatticeTests) {
    // One column for each centring vector; here the single vector (1/2, 1/2, 0).
    Rational_Matrix ltr(3, 1);
    ltr(1, 1) = Q(1, 2);
    ltr(2, 1) = Q(1, 2);
    // The last entry of integral is off by about 1e-6 and must still pass as whole, so the test on
    // floats works within a tolerance.
    const float half_half[3] = {0.5f, 0.5f, 0.0f}, half[3] = {0.5f, 0.0f, 0.0f}, integral[3] = {1.0f, -2.0f, 3.000001f};
    const float shifted[3] = {1.5f, -0.5f, 2.0f};
    EXPECT_TRUE(In_Centred_Lattice(half_half, ltr));
    // Taking (1/2, 1/2, 0) from (1.5, -0.5, 2) leaves (1, -1, 2), all whole. The vector half
    // leaves (0, -1/2, 0) and is refused.
    EXPECT_TRUE(In_Centred_Lattice(shifted, ltr));
    EXPECT_FALSE(In_Centred_Lattice(half, ltr));
    // With an empty matrix there are no centring vectors, and only whole vectors belong to the
    // lattice.
    EXPECT_TRUE(In_Centred_Lattice(integral, Rational_Matrix()));
    EXPECT_FALSE(In_Centred_Lattice(half_half, Rational_Matrix()));

    std::vector<RATIONAL> hh{Q(1, 2), Q(-1, 2), Q(3)}, h{Q(1, 2), Q(0), Q(0)}, whole{Q(2), Q(-1), Q(0)};
    EXPECT_TRUE(In_Centred_Lattice_Rational(hh, ltr));
    EXPECT_FALSE(In_Centred_Lattice_Rational(h, ltr));
    EXPECT_TRUE(In_Centred_Lattice_Rational(whole, Rational_Matrix()));

    SPG_TYPE g;
    g.lat_tr = ltr;
    g.num_lat = 1;
    EXPECT_TRUE(In_Group_Lattice(half_half, &g));
    EXPECT_FALSE(In_Group_Lattice(half_half, &g, true));  // plain: integrality alone
    EXPECT_TRUE(In_Group_Lattice(integral, &g, true));
    // Leaving out the group has the same effect as the plain flag: centring is ignored.
    EXPECT_FALSE(In_Group_Lattice(half_half));
    EXPECT_TRUE(In_Group_Lattice(integral));
    g.num_lat = 0;  // only the first num_lat columns count
    EXPECT_FALSE(In_Group_Lattice(half_half, &g));
    g.num_lat = 5;  // a count beyond the array reads only what is there
    EXPECT_TRUE(In_Group_Lattice(half_half, &g));
}

TEST(GroupRecords, InverseAndMultiplicationTables) {
    SYMM_OPER_TYPE e;
    Init_Symm_Oper(4, e);
    const SYMM_OPER_TYPE four = Op({0, -1, 0, 1, 0, 0, 0, 0, 1}, {Q(0), Q(0), Q(1, 4)});
    const SYMM_OPER_TYPE two = Multiply_Symm_Oper(four, four);
    const SYMM_OPER_TYPE three = Multiply_Symm_Oper(two, four);
    std::vector<SYMM_OPER_TYPE> ops{e, four, two, three};
    // The table starts with the wrong length and with wrong values, so the call has to resize it
    // and overwrite what was there.
    std::vector<int32_t> inv{9, 9};
    Get_Inverse_Table(inv, ops);
    // Entries are positions counted from 1. The translations 1/4 and 3/4 add up to 1, so operators
    // 2 and 4 are inverses of each other, while operator 3 is its own.
    EXPECT_EQ(inv, (std::vector<int32_t>{1, 4, 3, 2}));
    // the inverse of 4_1 missing
    std::vector<SYMM_OPER_TYPE> part{e, four, two};
    Get_Inverse_Table(inv, part);
    // A 0 marks an operator whose inverse is not in the list, so an entry must be checked before
    // it is used as a position.
    EXPECT_EQ(inv, (std::vector<int32_t>{1, 0, 3}));

    Matrix<int32_t> t;
    Get_Multiplication_Table(ops, t);
    ASSERT_EQ(t.rows(), 4);
    // Entry (i, j) is the position of the product of operators i and j. For (3, 4) the z
    // translations give 1/2 + 3/4 = 5/4, reduced to 1/4, which is operator 2.
    const int want[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(t(i, j), want[i - 1][j - 1]) << i << "," << j;
    // ops(1) not the identity: row and column 1 are still 1..n; products outside give 0
    std::vector<SYMM_OPER_TYPE> odd{four, two};
    Get_Multiplication_Table(odd, t);
    EXPECT_EQ(t(1, 1), 1);
    // The true product of four and two is the cube, which is not in this list, yet the entry is 2.
    // The table is right only when the identity is the first operator.
    EXPECT_EQ(t(1, 2), 2);
    EXPECT_EQ(t(2, 1), 2);
    EXPECT_EQ(t(2, 2), 0);  // two * two = identity, not in the list
}

TEST(GroupRecords, GroupLimits) {
    // Max_Order and Lib_Epsilon are globals shared with the other tests, so the old order is kept
    // here and put back at the end.
    const int32_t keep = Max_Order;
    Set_Epsilon();
    Set_Group_Limits();
    // Called without arguments, Set_Group_Limits leaves the order as it was.
    EXPECT_EQ(Max_Order, keep);
    EXPECT_FLOAT_EQ(Lib_Epsilon, 1.0e-3f);
    Set_Group_Limits(4096, 2.0e-5f);
    EXPECT_EQ(Max_Order, 4096);
    EXPECT_FLOAT_EQ(Lib_Epsilon, 2.0e-5f);
    Set_Group_Limits(keep);
    Set_Epsilon();
    EXPECT_EQ(Max_Order, keep);
}

// The product of two operators is the augmented matrix product with the
// translations brought into [0, 1), whichever way it is formed (integer
// rotations take a shorter road than rational ones).
TEST(GroupRecords, ProductEqualsTheAugmentedMatrixProduct) {
    // The fixed seed makes the same operators come up on each run, so a failure reported by d and
    // rep can be repeated.
    std::mt19937 rng(4242);
    // Numerators from -13 to 13 over 1 to 12 give translations below 0 and above 1, such as -1/3
    // or 13/12, so the reduction has work to do.
    std::uniform_int_distribution<int> e(-1, 1), t(-13, 13), den(1, 12);
    for (int d : {4, 5, 7})
        for (int rep = 0; rep < 40; ++rep) {
            SYMM_OPER_TYPE a, b;
            Init_Symm_Oper(d, a);
            Init_Symm_Oper(d, b);
            for (int i = 1; i <= d - 1; ++i) {
                for (int j = 1; j <= d - 1; ++j) {
                    // These matrices need not be symmetry operations or even invertible; the
                    // product rule holds for them all the same.
                    a.mat(i, j) = Q(e(rng));
                    // Repetitions 3, 7, 11 and so on give b entries of -1/2, 0 or 1/2, which sends
                    // the product down the rational road; the others stay with integers.
                    b.mat(i, j) = rep % 4 == 3 ? Q(e(rng), 2) : Q(e(rng));  // some rational rotations
                }
                a.mat(i, d) = Q(t(rng), den(rng));
                b.mat(i, d) = Q(t(rng), den(rng));
            }
            if (rep % 5 == 0) {  // an unreduced translation on a zero row
                for (int j = 1; j <= d - 1; ++j) a.mat(1, j) = Q(0);
                // With row 1 of the rotation zero, nothing from b reaches the x translation, and
                // the result there comes from 6/12 alone.
                a.mat(1, d) = Q(6, 12);
            }
            const SYMM_OPER_TYPE c = Multiply_Symm_Oper(a, b);
            Rational_Matrix want = Rational_MatMul(a.mat, b.mat);
            // Only the translation column is reduced. The rotation entries and the bottom row must
            // stay as the matrix product gives them.
            for (int i = 1; i <= d - 1; ++i) want(i, d) = Rational_Mod_One(want(i, d));
            EXPECT_TRUE(c.mat.same_fields(want)) << d << " " << rep;
        }
}
