// Groups from generators: generator checking, closure, the standard operator
// order and the constructors from generator lists and texts, with the mended
// limits (long symbols, many generators and items, stale arrays, blank items,
// overflow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

using Strings = std::vector<std::string>;

// The capacity is written right-aligned in a field of five places, so 2048 gets one leading blank
// here and the small capacities 3 and 4 in the closure tests get four. The texts are compared
// whole, so a change of this padding breaks these tests.
const char* const Max_Order_Msg =
    "Get_OPS_from_Generators@SPACEG: Max_Order ( 2048) reached! The provided generators may not form a group!";

// Reads the symbols one by one and looks at no error in between. The operators take their
// dimension from their own symbol, so a list may mix dimensions, which the tests of refused lists
// rely on.
std::vector<SYMM_OPER_TYPE> Ops(const Strings& symbols) {
    std::vector<SYMM_OPER_TYPE> ops;
    for (const auto& s : symbols) ops.push_back(Get_Op_From_Symb(s));
    return ops;
}

// Writes the first n operators back as symbols; n must not exceed the size of ops, as nothing
// checks it. The writer adds the time-reversal part even where the symbol read had none, which is
// why inputs such as "-x,-y,z" are compared with "-x,-y,z,+1".
Strings Symbols(std::span<const SYMM_OPER_TYPE> ops, int n) {
    Strings out;
    for (int i = 0; i < n; ++i) out.push_back(Get_Symb_From_Op(ops[static_cast<std::size_t>(i)]));
    return out;
}

// Reduces before writing, so that 2/4 and 1/2 give the same text "1/2" and a zero gives "0/1".
// Comparisons through this function are therefore of values, not of the stored numerator and
// denominator.
Strings Rational_Texts(const std::vector<RATIONAL>& v) {
    Strings out;
    for (const auto& r : v) {
        const RATIONAL s = Rational_Simplify(r);
        out.push_back(std::to_string(s.numerator) + "/" + std::to_string(s.denominator));
    }
    return out;
}

// Rows and columns count from 1, so j = 1 is the first translation. The matrix must have that
// column; callers check the number of translations first.
Strings Column(const Rational_Matrix& m, int j) {
    std::vector<RATIONAL> v;
    for (int i = 1; i <= m.rows(); ++i) v.push_back(m(i, j));
    return Rational_Texts(v);
}

// The identity followed by the generators, closed.
std::vector<SYMM_OPER_TYPE> Close(const Strings& gens, int32_t& multip) {
    // The identity has to stand first, because the closure refuses a list that starts with another
    // operator.
    Strings all{"x,y,z"};
    all.insert(all.end(), gens.begin(), gens.end());
    auto ops = Ops(all);
    // The capacity is passed explicitly. Left out, it would be the number of entries in the list,
    // and a group with more operators than generators could not be completed. After the call
    // multip tells how many entries of ops belong to the group.
    Get_OPS_from_Generators(static_cast<int32_t>(ops.size()), ops, multip, nullptr, Max_Order);
    return ops;
}

}  // namespace

// ---------------------------------------------------------------------------
// Check_Gener
// ---------------------------------------------------------------------------

TEST(CheckGener, DropsBlanksRepeatsIdentitiesAndKnownOperators) {
    struct Case {
        Strings in;
        Strings out;
    };
    // Comparison is modulo whole translations: "-x+2,-y,z-1" is the same operator as "-x,-y,z",
    // and "x,y,z+1" counts as the identity. A reversed time part makes an operator distinct, so
    // "x,y,z,-1" is kept. Of several spellings the first one met survives: "x+2/4,y+1/2,z" is
    // dropped in favour of the earlier "x+1/2,y+1/2,z".
    const std::vector<Case> cases = {
        {{"   ", ""}, {}},
        {{"x,y,z"}, {}},
        {{"x,y,z,+1"}, {}},
        {{"x,y,z,-1"}, {"x,y,z,-1"}},
        {{"-x,y,z", "-x,y,z   ", "-x,y,z"}, {"-x,y,z"}},
        {{"x,y,z+1", "-x,-y,z"}, {"-x,-y,z"}},
        {{"-x,-y,z", "-x,-y+1,z", "-x+2,-y,z-1"}, {"-x,-y,z"}},
        {{"-x,-y,z", "-x,-y,z,-1", "-x , -y , z"}, {"-x,-y,z", "-x,-y,z,-1"}},
        {{"  ", "x+1/2,y+1/2,z", "x+2/4,y+1/2,z", "-x,-y,-z"}, {"x+1/2,y+1/2,z", "-x,-y,-z"}},
    };
    for (const auto& c : cases) {
        // The old list entry and the old error code are planted on purpose: both must be gone
        // after the call, even when no generator is accepted and nothing is appended.
        Strings gen{"stale"};
        Lib_Error.ierr = 7;
        Check_Gener(c.in, gen);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.in[0];
        EXPECT_EQ(gen, c.out) << c.in[0];
    }
}

TEST(CheckGener, ErrorsStopTheWalkAndLeaveTheListEmpty) {
    struct Case {
        Strings in;
        std::string msg;
    };
    // The dimension is the number of coordinates plus one, so "x,y" has 3 and falls below the
    // minimum of 4. The second case shows that an identity, though dropped from the result, still
    // fixes the dimension for what follows; the third shows that a generator accepted before the
    // error is not handed back.
    const std::vector<Case> cases = {
        {{"x,y"}, "Check_Gener@SPACEG: Dimension must be at least 4 (3+1)"},
        {{"x,y,z", "x,y,z,t"}, "Check_Gener@SPACEG: Generators with different dimensions."},
        {{"-x,-y,z", "-x,-y,z,-t"}, "Check_Gener@SPACEG: Generators with different dimensions."},
    };
    for (const auto& c : cases) {
        Strings gen;
        Check_Gener(c.in, gen);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_TRUE(gen.empty());
    }
    // a symbol that does not read: the reader's error
    Strings gen;
    Check_Gener(Strings{"-x,-y,z", "-x,-q,z"}, gen);
    EXPECT_EQ(Lib_Error.ierr, 1);
    // Only the name of the reading routine is looked for, so its message may be reworded without
    // touching this test.
    EXPECT_NE(Lib_Error.msg.find("Get_Mat_From_Symb"), std::string::npos) << Lib_Error.msg;
    EXPECT_TRUE(gen.empty());
}

TEST(CheckGener, MoreThan512DistinctGeneratorsAreKept) {
    Strings in;
    // 1201 is prime, so none of the fractions reduces and no two of the 600 agree modulo 1.
    // Together they generate the 1201 multiples of 1/1201, a group that stays below the capacity
    // of 2048. The identity is not counted as a lattice translation, hence 1200 for num_lat and 1
    // for numops.
    for (int k = 1; k <= 600; ++k) in.push_back("x+" + std::to_string(k) + "/1201,y,z");
    Strings gen;
    Check_Gener(in, gen);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(gen, in);
    SPG_TYPE g;
    Set_Group_From_Generators(in, g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.multip, 1201);
    EXPECT_EQ(g.num_lat, 1200);
    EXPECT_EQ(g.numops, 1);
}

// ---------------------------------------------------------------------------
// Get_OPS_from_Generators
// ---------------------------------------------------------------------------

TEST(Closure, OrderOfTheOperatorsFound) {
    struct Case {
        Strings gens;
        Strings order;
    };
    // The given operators keep their places and products are appended as they turn up. For the
    // four-fold axis, the generator applied twice gives "-x,-y,z+1/2", a third time "y,-x,z+3/4";
    // the fourth power has the translation 1 along z, which reduces to 0 and so is the identity
    // already in the list.
    const std::vector<Case> cases = {
        {{}, {"x,y,z,+1"}},
        {{"x,y,z,-1"}, {"x,y,z,+1", "x,y,z,-1"}},
        {{"-x,-y,z", "-x,y,-z"}, {"x,y,z,+1", "-x,-y,z,+1", "-x,y,-z,+1", "x,-y,-z,+1"}},
        // a four-fold axis: the powers in the order they are first met
        {{"-y,x,z+1/4"}, {"x,y,z,+1", "-y,x,z+1/4,+1", "-x,-y,z+1/2,+1", "y,-x,z+3/4,+1"}},
        // new products are met pass by pass, by first then by second factor
        {{"-x,-y,z", "x+1/2,y+1/2,z", "-x,y,-z"},
         {"x,y,z,+1", "-x,-y,z,+1", "x+1/2,y+1/2,z,+1", "-x,y,-z,+1", "-x+1/2,-y+1/2,z,+1", "x,-y,-z,+1",
          "-x+1/2,y+1/2,-z,+1", "x+1/2,-y+1/2,-z,+1"}},
    };
    for (const auto& c : cases) {
        int32_t multip = 0;
        const auto ops = Close(c.gens, multip);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        ASSERT_EQ(multip, static_cast<int32_t>(c.order.size()));
        EXPECT_EQ(Symbols(ops, multip), c.order);
        // The cases hold proper rotations only, so the determinant is 1 throughout. Time reversal
        // does not enter it: "x,y,z,-1" has determinant 1 as well.
        for (int i = 0; i < multip; ++i) EXPECT_EQ(ops[static_cast<std::size_t>(i)].dt, 1);
    }
}

TEST(Closure, DeterminantsAndTableOfProducts) {
    auto ops = Ops({"x,y,z", "-x,-y,-z", "-x,y,-z"});
    int32_t multip = 0;
    // The table starts with a wrong size and a filler value that is no valid operator number here,
    // so that a table left unsized or partly unfilled would show up below.
    Matrix<int32_t> table(7, 7, 9);
    Get_OPS_from_Generators(3, ops, multip, &table);
    // capacity = the entries of the list: 3, and the group has 4 operators
    EXPECT_EQ(Lib_Error.msg, "Get_OPS_from_Generators@SPACEG: Max_Order (    3) reached! The provided generators may not form a group!");
    EXPECT_EQ(multip, 3);

    // The list is built anew because the closure works on it in place, and the refused call above
    // has already used it.
    ops = Ops({"x,y,z", "-x,-y,-z", "-x,y,-z"});
    Get_OPS_from_Generators(3, ops, multip, &table, 16);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(multip, 4);
    EXPECT_EQ(Symbols(ops, 4), (Strings{"x,y,z,+1", "-x,-y,-z,+1", "-x,y,-z,+1", "x,-y,z,+1"}));
    const std::vector<int32_t> dts{1, -1, 1, -1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ops[static_cast<std::size_t>(i)].dt, dts[static_cast<std::size_t>(i)]);
    ASSERT_EQ(table.rows(), 4);
    ASSERT_EQ(table.cols(), 4);
    // Entry (i, j) is the number, counted from 1, of the product of operators i and j. For example
    // the inversion (2) times the two-fold axis (3) gives the mirror "x,-y,z" (4). The diagonal is
    // 1 because each of these four operators is its own inverse.
    const int expected[4][4] = {{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(table(i, j), expected[i - 1][j - 1]) << i << "," << j;
}

TEST(Closure, CapacityReachedAndBadLists) {
    int32_t multip = 0;
    // 4096 translations: the closure stops at the capacity
    const auto ops = Close({"x+1/4096,y,z"}, multip);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, Max_Order_Msg);
    // On refusal the closure still reports the operators it had found, up to the capacity, so a
    // caller must test the error and not multip. The third entry is the square of the generator:
    // twice 1/4096 is 1/2048.
    EXPECT_EQ(multip, 2048);
    EXPECT_EQ(Get_Symb_From_Op(ops[2]), "x+1/2048,y,z,+1");

    // a group that closes with exactly the capacity is refused too
    auto four = Ops({"x,y,z", "-y,x,z"});
    // The four-fold axis generates four operators. Reaching the capacity counts as failure, since
    // the closure then cannot be told from one that would go on, so a group of n operators needs a
    // capacity of at least n + 1. The second call reuses the vector and relies on its first two
    // entries still being the identity and the generator.
    Get_OPS_from_Generators(2, four, multip, nullptr, 4);
    EXPECT_EQ(multip, 4);
    EXPECT_EQ(Lib_Error.msg, "Get_OPS_from_Generators@SPACEG: Max_Order (    4) reached! The provided generators may not form a group!");
    Get_OPS_from_Generators(2, four, multip, nullptr, 5);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(multip, 4);

    // a repeated entry of the list stays, and the closure still completes
    auto repeated = Ops({"x,y,z", "-y,x,z", "-y,x,z"});
    // The four-fold group has 4 operators but multip becomes 5, because the copy is counted like
    // any given entry. This is why repeats must be removed with Check_Gener before the closure is
    // called.
    Get_OPS_from_Generators(3, repeated, multip, nullptr, 64);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Symbols(repeated, multip), (Strings{"x,y,z,+1", "-y,x,z,+1", "-y,x,z,+1", "-x,-y,z,+1", "y,-x,z,+1"}));

    // lists the closure cannot start from
    struct Bad {
        Strings ops;
        int32_t num_given;
    };
    // In turn: no operator given, a count larger than the list, a first entry that is not the
    // identity, and operators of different dimensions.
    for (const Bad& b : {Bad{{"x,y,z"}, 0}, Bad{{"x,y,z"}, 2}, Bad{{"-x,-y,z", "x,y,z"}, 2},
                         Bad{{"x,y,z", "x,y,z,t"}, 2}}) {
        auto list = Ops(b.ops);
        // A value that cannot be a result here shows that multip is set to 0 on refusal and not
        // left alone.
        multip = 99;
        Get_OPS_from_Generators(b.num_given, list, multip);
        EXPECT_EQ(Lib_Error.ierr, 1) << b.ops[0];
        EXPECT_EQ(Lib_Error.msg.rfind("Get_OPS_from_Generators@SPACEG: ", 0), 0u) << Lib_Error.msg;
        EXPECT_EQ(multip, 0);
    }
}

// ---------------------------------------------------------------------------
// Sort_Oper and Reorder_Operators
// ---------------------------------------------------------------------------

TEST(SortOper, StableByDeterminantOrTimeReversal) {
    // Entries 2 and 4 have both a negative determinant and reversed time, so the two sort keys
    // move the same entries in this list. The symbol "-x,-y,-z,-1" has determinant -1 from its
    // rotation alone.
    auto ops = Ops({"x,y,z", "-x,-y,-z,-1", "-x,y,-z", "x,-y,z,-1", "-x,-y,z"});
    std::vector<int32_t> perm;
    Sort_Oper(5, ops, "det", &perm);
    // Each place of perm holds the former number, counted from 1, of the operator now standing
    // there: the second place holds 3, since "-x,y,-z" was third. Operators with equal keys keep
    // their order, so 3 stays before 5 and 2 before 4.
    EXPECT_EQ(perm, (std::vector<int32_t>{1, 3, 5, 2, 4}));
    EXPECT_EQ(Symbols(ops, 5), (Strings{"x,y,z,+1", "-x,y,-z,+1", "-x,-y,z,+1", "-x,-y,-z,-1", "x,-y,z,-1"}));
    // Sorts the first four of the list as left by the previous sort. They are already in order of
    // time reversal, so the permutation is the identity, and perm shrinks from five entries to
    // four.
    Sort_Oper(4, ops, "tim", &perm);
    EXPECT_EQ(perm, (std::vector<int32_t>{1, 2, 3, 4}));
    ops = Ops({"x,y,z", "-x,-y,-z,-1", "-x,y,-z", "x,-y,z,-1", "-x,-y,z"});
    Sort_Oper(5, ops, "tim", &perm);
    EXPECT_EQ(perm, (std::vector<int32_t>{1, 3, 5, 2, 4}));
}

namespace {

// Collects the many output arguments of Reorder_Operators so that a case can be compared field by
// field.
struct Reordered {
    int32_t centred = 0, anticentred = 0, numops = 0, num_lat = 0, num_alat = 0, mag_type = 0;
    std::vector<RATIONAL> centre, anticentre;
    Rational_Matrix lat_tr, alat_tr;
    std::vector<SYMM_OPER_TYPE> ops;
};

// The operators are reordered in place, so r.ops comes back in the new order. The error state is
// left for the caller to read, since the record is returned after a failure too. The translation
// matrices go in empty.
Reordered Reorder(const Strings& list) {
    Reordered r;
    r.ops = Ops(list);
    Reorder_Operators(static_cast<int32_t>(r.ops.size()), r.ops, r.centred, r.centre, r.anticentred, r.anticentre,
                      r.numops, r.num_lat, r.num_alat, r.lat_tr, r.alat_tr, r.mag_type);
    return r;
}

}  // namespace

TEST(ReorderOperators, StandardOrderAndClassification) {
    struct Case {
        const char* name;
        Strings in;
        Strings out;
        // In these cases centred is 1 without a centre, 2 with a centre at the origin and 0 with
        // one elsewhere; anticentred says the same of the primed inversion. The type is 1 without
        // primed operators, 2 when the pure time reversal is present, 3 with other primed
        // operators, and 4 when a translation is primed. num_lat and num_alat leave out the
        // identity and the pure time reversal.
        int numops, centred, anticentred, mag_type, num_lat, num_alat;
        Strings centre, anticentre, lat1, alat1;
    };
    // The centre coordinates are zeros both for a centre at the origin and for no centre at all,
    // so they have to be read together with centred and anticentred.
    const Strings zero{"0/1", "0/1", "0/1"};
    // The counts multiply up to the length of the list. For C2/m, 2 operators in the reduced set,
    // doubled by the centre and doubled again by the one centring, give 8, and the output follows
    // that nesting: reduced set, its products with the centre, then the same four with the
    // centring added. A centre lies at half the translation of its inversion, so "-x,-y,-z+1/2"
    // gives 1/4 along z.
    const std::vector<Case> cases = {
        {"identity", {"x,y,z"}, {"x,y,z,+1"}, 1, 1, 1, 1, 0, 0, zero, zero, {}, {}},
        {"centre at the origin", {"x,y,z", "-x,-y,-z"}, {"x,y,z,+1", "-x,-y,-z,+1"}, 1, 2, 1, 1, 0, 0, zero, zero,
         {}, {}},
        {"2/m from the two-fold axis and the centre",
         {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"},
         {"x,y,z,+1", "-x,y,-z,+1", "-x,-y,-z,+1", "x,-y,z,+1"}, 2, 2, 1, 1, 0, 0, zero, zero, {}, {}},
        {"C2/m from the centring, the two-fold axis and the centre",
         {"x,y,z", "x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z", "x,-y,z",
          "x+1/2,-y+1/2,z"},
         {"x,y,z,+1", "-x,y,-z,+1", "-x,-y,-z,+1", "x,-y,z,+1", "x+1/2,y+1/2,z,+1", "-x+1/2,y+1/2,-z,+1",
          "-x+1/2,-y+1/2,-z,+1", "x+1/2,-y+1/2,z,+1"},
         2, 2, 1, 1, 1, 0, zero, zero, {"1/2", "1/2", "0/1"}, {}},
        {"grey P1", {"x,y,z", "x,y,z,-1"}, {"x,y,z,+1", "x,y,z,-1"}, 1, 1, 1, 2, 0, 0, zero, zero, {}, {}},
        {"-1'", {"x,y,z", "-x,-y,-z,-1"}, {"x,y,z,+1", "-x,-y,-z,-1"}, 2, 1, 2, 3, 0, 0, zero, zero, {}, {}},
        {"anti-translation", {"x,y,z", "x+1/2,y,z,-1"}, {"x,y,z,+1", "x+1/2,y,z,-1"}, 1, 1, 1, 4, 0, 1, zero,
         zero, {}, {"1/2", "0/1", "0/1"}},
        {"centre away from the origin", {"x,y,z", "-x,-y,-z+1/2"}, {"x,y,z,+1", "-x,-y,-z+1/2,+1"}, 1, 0, 1, 1, 0, 0,
         {"0/1", "0/1", "1/4"}, zero, {}, {}},
        {"grey 2/m' with an anti-centre away from the origin",
         {"x,y,z", "-x,-y,-z+1/2,-1", "x,y,z,-1", "-x,-y,-z+1/2"},
         {"x,y,z,+1", "-x,-y,-z+1/2,+1", "x,y,z,-1", "-x,-y,-z+1/2,-1"}, 1, 0, 0, 2, 0, 0, {"0/1", "0/1", "1/4"},
         {"0/1", "0/1", "1/4"}, {}, {}},
        // type 4: sorted by time reversal; numops stops before the first
        // operator whose rotation is the identity or its negative
        {"anti-translation with a two-fold axis",
         {"x,y,z", "-x,-y,z", "x+1/2,y,z,-1", "-x+1/2,-y,z,-1"},
         {"x,y,z,+1", "-x,-y,z,+1", "x+1/2,y,z,-1", "-x+1/2,-y,z,-1"}, 2, 1, 1, 4, 0, 1, zero, zero, {},
         {"1/2", "0/1", "0/1"}},
    };
    for (const auto& c : cases) {
        const Reordered r = Reorder(c.in);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.name << ": " << Lib_Error.msg;
        EXPECT_EQ(Symbols(r.ops, static_cast<int>(r.ops.size())), c.out) << c.name;
        EXPECT_EQ(r.numops, c.numops) << c.name;
        EXPECT_EQ(r.centred, c.centred) << c.name;
        EXPECT_EQ(r.anticentred, c.anticentred) << c.name;
        EXPECT_EQ(r.mag_type, c.mag_type) << c.name;
        EXPECT_EQ(r.num_lat, c.num_lat) << c.name;
        EXPECT_EQ(r.num_alat, c.num_alat) << c.name;
        EXPECT_EQ(Rational_Texts(r.centre), c.centre) << c.name;
        EXPECT_EQ(Rational_Texts(r.anticentre), c.anticentre) << c.name;
        // Without translations there may be no first column to read, so the columns are compared
        // only where the expected count is positive.
        if (c.num_lat > 0) {
            EXPECT_EQ(Column(r.lat_tr, 1), c.lat1) << c.name;
        }
        if (c.num_alat > 0) {
            EXPECT_EQ(Column(r.alat_tr, 1), c.alat1) << c.name;
        }
    }
}

TEST(ReorderOperators, IncompleteListGivesTheWarningAndThePartialState) {
    // The product "-x+1/2,-y+1/2,z" is missing. The routine finds 2 operators in the reduced set
    // and 1 centring, which makes 2 × (1 + 1) = 4 against the 3 given. It reports an error but the
    // outputs are filled all the same. The two-fold axis appears twice afterwards: the reduced set
    // was written over the first two places while the third was left.
    const Reordered r = Reorder({"x,y,z", "x+1/2,y+1/2,z", "-x,-y,z"});
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Reorder_Operators@SPACEG: Warning in Multip=   3 Calculated Multip:    4");
    EXPECT_EQ(r.numops, 2);
    EXPECT_EQ(r.num_lat, 1);
    EXPECT_EQ(Column(r.lat_tr, 1), (Strings{"1/2", "1/2", "0/1"}));
    EXPECT_EQ(r.centred, 1);
    EXPECT_EQ(r.anticentred, 1);
    // the reduced set in front, the later entry from the sorted list
    EXPECT_EQ(Symbols(r.ops, 3), (Strings{"x,y,z,+1", "-x,-y,z,+1", "-x,-y,z,+1"}));

    // operators of different dimensions are refused, not read past
    Reorder({"x,y,z", "-x,-y,z,-t"});
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg,
              "Reorder_Operators@SPACEG: operator 2 is not a square matrix of the dimension of the first one");
}

// ---------------------------------------------------------------------------
// Generator texts and constructors
// ---------------------------------------------------------------------------

TEST(GeneratorTexts, SplitRewriteAndCompletion) {
    struct Case {
        std::string text;
        int32_t d;
        Strings gen;
        bool time_given;
    };
    // One item with a time part, or one in parentheses, is enough for the whole text to count as
    // time-given, and the items without one are completed with +1; a prime after the parenthesis
    // gives -1. Otherwise the items stay as written. A text with just the identity yields an empty
    // list without an error, unlike a blank text.
    const std::vector<Case> cases = {
        {"(x,y,z)';(-x,-y,z)", 4, {"x,y,z,-1", "-x,-y,z,+1"}, true},
        {"-x,-y,z,-1;-x,y,-z", 4, {"-x,-y,z,-1", "-x,y,-z,+1"}, true},
        {"-x,-y,z;-x,y,-z", 4, {"-x,-y,z", "-x,y,-z"}, false},
        {"(-x,-y,z);(x,-y,-z);(-x,-y,-z)", 4, {"-x,-y,z,+1", "x,-y,-z,+1", "-x,-y,-z,+1"}, true},
        {"(-x,-y,z) (x,-y,-z)' ; (-x,-y,-z)", 4, {"-x,-y,z,+1", "x,-y,-z,-1", "-x,-y,-z,+1"}, true},
        {"x,y,z,+1", 4, {}, true},
        {"-x,-y,z;-x,-y,z;", 4, {"-x,-y,z"}, false},
        {"-x,-y,z,-1;;-x,y,-z;", 4, {"-x,-y,z,-1", "-x,y,-z,+1"}, true},
        {";-x,-y,z", 4, {"-x,-y,z"}, false},
        // items are not left-adjusted: the reader drops the blanks
        {"  ;  -x,-y,z,-t", 5, {"  -x,-y,z,-t"}, false},
    };
    for (const auto& c : cases) {
        // The outputs start with values opposite to or outside the expected ones, so that an
        // output the routine failed to set would not pass by chance.
        int32_t d = -1, ngen = -1;
        bool tg = !c.time_given;
        Strings gen{"stale"};
        Split_Generators(c.text, d, gen, ngen, &tg);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.text << ": " << Lib_Error.msg;
        EXPECT_EQ(d, c.d) << c.text;
        EXPECT_EQ(gen, c.gen) << c.text;
        EXPECT_EQ(ngen, static_cast<int32_t>(c.gen.size())) << c.text;
        EXPECT_EQ(tg, c.time_given) << c.text;
    }

    std::string t = "(-x,-y,z);(x,-y,-z)';(-x,-y,-z)";
    // The error state is reset by the test itself, so that the check after the call speaks of this
    // call alone.
    Clear_Error();
    Get_Generators_From_String(t);
    EXPECT_EQ(t, "-x,-y,z,+1;x,-y,-z,-1;-x,-y,-z,+1");
    EXPECT_EQ(Lib_Error.ierr, 0);
}

TEST(GeneratorTexts, FailuresOfTheSplitter) {
    // an unpaired double quote: the splitter's message comes back, no generator
    int32_t d = 0, ngen = 5;
    Strings gen{"stale"};
    Split_Generators("(-x,-y,z)' \"(x,-y,-z)", d, gen, ngen);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Non balanced quotes!");
    EXPECT_TRUE(gen.empty());
    EXPECT_EQ(ngen, 0);
    SPG_TYPE g;
    Set_Group_From_Gen_String("(-x,-y,z)' \"(x,-y,-z)", g);
    EXPECT_EQ(Lib_Error.msg, "Non balanced quotes!");
    EXPECT_EQ(g.multip, 0);
    std::string t = "(-x,-y,z)' \"(x,-y,-z)";
    Clear_Error();
    // On this failure the text is not left as it was: it holds the item read before the open
    // quote, already rewritten. A caller has to look at the error before using the text.
    Get_Generators_From_String(t);
    EXPECT_EQ(Lib_Error.msg, "Non balanced quotes!");
    EXPECT_EQ(t, "-x,-y,z,-1");

    // nothing but blanks and separators
    for (const char* text : {"", "   ", " ; ;  ;"}) {
        Split_Generators(text, d, gen, ngen);
        EXPECT_EQ(Lib_Error.ierr, 1) << '"' << text << '"';
        EXPECT_EQ(Lib_Error.msg, "Split_Generators@SPACEG: the text holds no generator");
        EXPECT_EQ(ngen, 0);
        Set_Group_From_Gen_String(text, g);
        EXPECT_EQ(Lib_Error.msg, "Split_Generators@SPACEG: the text holds no generator");
        EXPECT_EQ(g.multip, 0);
        // The record is reused for the three texts, and a refused text must leave it with no
        // operators and no dimension.
        EXPECT_EQ(g.d, 0);
    }
    Set_Group_From_Generators(Strings{"  ", ""}, g);
    EXPECT_EQ(Lib_Error.msg, "Set_Group_From_Generators@SPACEG: the list holds no generator");
    Set_Group_From_Generators(Strings{}, g);
    EXPECT_EQ(Lib_Error.msg, "Set_Group_From_Generators@SPACEG: the list holds no generator");
    EXPECT_EQ(g.multip, 0);
}

TEST(Constructors, GroupRecords) {
    SPG_TYPE g;
    // the time-reversal part completed, four operators, two of them primed
    Set_Group_From_Gen_String("(x,y,z)';(-x,-y,z)", g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.multip, 4);
    EXPECT_EQ(g.d, 4);
    EXPECT_EQ(g.symb_op, (Strings{"x,y,z,+1", "-x,-y,z,+1", "x,y,z,-1", "-x,-y,z,-1"}));
    EXPECT_EQ(g.generators_list, "x,y,z,-1;-x,-y,z,+1");
    EXPECT_EQ(g.mag_type, 2);
    EXPECT_EQ(g.numops, 2);
    EXPECT_TRUE(g.magnetic);

    Set_Group_From_Gen_String("-x,-y,z;-x,y,-z;", g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_FALSE(g.magnetic);
    EXPECT_EQ(g.generators_list, "-x,-y,z;-x,y,-z");
    EXPECT_EQ(g.multip, 4);
    EXPECT_EQ(g.centred, 1);
    EXPECT_EQ(Rational_Texts(g.centre_coord), (Strings{"0/1", "0/1", "0/1"}));
    EXPECT_EQ(Rational_Texts(g.anticentre_coord), (Strings{"0/1", "0/1", "0/1"}));

    // no generator left: the identity alone; magnetic as it was
    SPG_TYPE h;
    Set_Group_From_Gen_String("x,y,z,+1", h);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(h.multip, 1);
    EXPECT_EQ(h.generators_list, "");
    EXPECT_TRUE(h.magnetic);
    EXPECT_EQ(h.symb_op, Strings{"x,y,z,+1"});
    Set_Group_From_Generators(Strings{"x,y,z"}, h);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(h.multip, 1);
    EXPECT_EQ(h.numops, 1);
    EXPECT_EQ(h.mag_type, 1);

    // generators of different dimensions
    Set_Group_From_Gen_String("-x,-y,z;-x,-y,z,t", h);
    EXPECT_EQ(Lib_Error.msg, "Check_Gener@SPACEG: Generators with different dimensions.");
    EXPECT_EQ(h.multip, 0);
    EXPECT_EQ(h.d, 0);

    // a first blank entry of a list
    Set_Group_From_Generators(Strings{" ", "-x,-y,-z"}, h);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(h.d, 4);
    EXPECT_EQ(h.multip, 2);
    EXPECT_EQ(h.centred, 2);
}

TEST(Constructors, NotationsAndInverses) {
    SPG_TYPE g;
    Set_Group_From_Generators(Strings{"-y,x,z", "-x,-y,-z"}, g, "xyz", true);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.symb_op[1], "-y,x,z,+1");
    ASSERT_EQ(g.inv.size(), 8u);
    EXPECT_EQ(g.inv[0], 1);
    for (int i = 1; i <= 8; ++i) {
        // The values in inv are operator numbers counted from 1 while the vectors are indexed from
        // 0, hence the two subtractions. An operator times its listed inverse must give the first
        // operator, the identity.
        const SYMM_OPER_TYPE p = Multiply_Symm_Oper(g.op[static_cast<std::size_t>(i - 1)],
                                                    g.op[static_cast<std::size_t>(g.inv[static_cast<std::size_t>(i - 1)] - 1)]);
        EXPECT_TRUE(Equal_Symm_Oper(p, g.op[0])) << i;
    }
    Set_Group_From_Generators(Strings{"-y,x,z", "-x,-y,-z"}, g, "x1x2x3");
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.symb_op[1], "-x2,x1,x3,+1");
    // Inverses are built on request; without the last argument the table from the previous call is
    // cleared.
    EXPECT_TRUE(g.inv.empty());
}

TEST(Constructors, StaleArraysAreNotCarriedOver) {
    SPG_TYPE g;
    // Four independent doublings give 16 operators: centring, two-fold axis, primed inversion and
    // primed translation along z. The primed translation also combines with the centring to
    // "x+1/2,y+1/2,z+1/2,-1", hence two anti-translations. These large arrays are what the next
    // construction into the same record must get rid of.
    Set_Group_From_Generators(Strings{"x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z,-1", "x,y,z+1/2,-1"}, g, std::nullopt,
                              true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.num_lat, 1);
    EXPECT_EQ(g.num_alat, 2);
    EXPECT_EQ(g.mag_type, 4);
    EXPECT_EQ(g.lat_tr.cols(), 1);
    EXPECT_EQ(g.alat_tr.cols(), 2);
    EXPECT_EQ(g.inv.size(), 16u);
    Set_Group_From_Generators(Strings{"x,y,z"}, g);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.multip, 1);
    EXPECT_TRUE(g.inv.empty());
    EXPECT_TRUE(g.lat_tr.empty());
    EXPECT_TRUE(g.alat_tr.empty());
    EXPECT_EQ(g.num_lat, 0);
    EXPECT_EQ(g.num_alat, 0);
}

TEST(Constructors, SuperspaceGenerators) {
    SUPERSPACEGROUP_TYPE g;
    Set_Group_From_Gen_String("-x,-y,z,-t;x+1/2,y+1/2,z,t+1/2", g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.d, 5);
    EXPECT_EQ(g.multip, 4);
    EXPECT_EQ(g.centre_coord.size(), 4u);
    EXPECT_EQ(g.anticentre_coord.size(), 4u);
    ASSERT_EQ(g.num_lat, 1);
    // The columns have one component per coordinate, the internal one included, so four here for
    // the dimension 5.
    EXPECT_EQ(Column(g.lat_tr, 1), (Strings{"1/2", "1/2", "0/1", "1/2"}));
    EXPECT_EQ(g.symb_op[1], "-x,-y,z,-t,+1");
}

TEST(Constructors, LongSymbolsAndManyItemsKeepTheirMeaning) {
    SPG_TYPE g;
    // seven dimensions, primed, longer than 40 characters
    const std::string seven = "-x1+1/2,-x2+1/2,-x3+1/2,-x4+1/2,-x5+1/2,-x6+1/2,-1";
    ASSERT_GT(seven.size(), 40u);
    Set_Group_From_Generators(Strings{seven}, g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.d, 7);
    ASSERT_EQ(g.multip, 2);
    // Losing the end of the long symbol would lose the time part. The primed inversion has its
    // centre at 1/4 in each coordinate, away from the origin, so anticentred is 0.
    EXPECT_EQ(g.op[1].time_inv, -1);
    EXPECT_EQ(g.generators_list, seven);
    EXPECT_EQ(g.anticentred, 0);

    // 30 parenthesised items
    std::string text;
    // The 29 translations generate all 31 multiples of 1/31, and the primed inversion doubles them
    // to 62 operators. Leaving out the identity gives 30 translations.
    for (int k = 1; k <= 29; ++k) text += "(x+" + std::to_string(k) + "/31,y,z) ";
    text += "(-x,-y,-z)'";
    Set_Group_From_Gen_String(text, g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.multip, 62);
    EXPECT_EQ(g.num_lat, 30);
    EXPECT_EQ(g.mag_type, 3);
    EXPECT_EQ(g.anticentred, 2);
    EXPECT_TRUE(g.magnetic);

    // 45 items separated by ";"
    text.clear();
    for (int k = 1; k <= 45; ++k) text += "x+" + std::to_string(k) + "/46,y,z;";
    Set_Group_From_Gen_String(text, g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.multip, 46);

    // an item of more than 60 characters (blanks are the reader's to drop)
    const std::string wide = "-x   +   1/2      ,      -y    +   1/2     ,     z   +   1/2    ,  -1";
    // Guards the premise of the test: should the text be shortened, this fails instead of letting
    // the length go untested.
    ASSERT_GT(wide.size(), 60u);
    Set_Group_From_Gen_String("-x,-y,-z;" + wide, g);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g.multip, 4);
    EXPECT_EQ(g.mag_type, 3);
    EXPECT_EQ(g.symb_op[1], "-x+1/2,-y+1/2,z+1/2,-1");
}

TEST(Constructors, CapacityAndOverflow) {
    SPG_TYPE g;
    Set_Group_From_Gen_String("x+1/4096,y,z", g);
    EXPECT_EQ(Lib_Error.msg, Max_Order_Msg);
    // Here the record is emptied, whereas the closure called directly reports the 2048 operators
    // it had found.
    EXPECT_EQ(g.multip, 0);
    // The denominators are close to 2 to the power 31 and share no factor. A sum of two of the
    // translations has a denominator near 2 to the power 62, which still fits in 64 bits; a sum of
    // all three needs about 2 to the power 93.
    Set_Group_From_Gen_String("x+1/2147483647,y,z;x+1/2147483629,y,z;x+1/2147483587,y,z", g);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Set_Group_From_Gen_String@SPACEG: overflow of the 64-bit rational range");
    EXPECT_EQ(g.multip, 0);
    EXPECT_EQ(g.d, 0);
    // The overflow flag must be lowered again after the failure, or later arithmetic would seem to
    // have overflowed.
    EXPECT_FALSE(Rational_Overflow_Raised());
    Set_Group_From_Generators(Strings{"x+1/2147483647,y,z", "x+1/2147483629,y,z", "x+1/2147483587,y,z"}, g);
    EXPECT_EQ(Lib_Error.msg, "Set_Group_From_Generators@SPACEG: overflow of the 64-bit rational range");
    // the next construction starts clean
    Set_Group_From_Generators(Strings{"-x,-y,z"}, g);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g.multip, 2);
}

// Every field of a built group as the general routines give it: the
// accepted generators (Check_Gener) read and closed (Get_OPS_from_Generators),
// put in the standard order (Reorder_Operators) and written as symbols.
// Groups of every magnetic type, centres at and away from the origin (the
// one of smallest translation chosen), centrings and anti-centrings,
// generators of unreduced translations, lists of one generator per operator,
// and denominators beyond the bounds of the integer closure.
TEST(Constructors, BuiltGroupsAreThoseOfTheGeneralRoutines) {
    // In the last list, applying the first generator twice shows why translations need reducing
    // after a product: the first row gets 3 × 2/3 = 2, the second -2 × 2/3 + 2/3 = -2/3 and the
    // third 2/3, which come back as 0, 1/3 and 2/3. Two lists hold the same pair of inversions in
    // opposite orders, so the choice of centre is compared for both.
    const std::vector<Strings> lists = {
        {"x,y,z"},
        {"-x,-y,-z"},
        {"-x,-y,-z+1/128"},
        {"-x,-y,-z,-1"},
        {"-x,-y,-z+1/128,-1"},
        {"-y,x-y,z", "-x,-y,-z"},
        {"x+2/4,y+2/4,z", "-x,y,-z+3/6"},
        {"-x,-y,z", "x,y,z,-1"},
        {"-x,-y,-z,-1", "-x,y,-z"},
        {"x+1/2,y+1/2,z,-1", "-x,-y,z"},
        {"-x+1/2,-y,-z", "-x,-y,-z", "-x,-y,-z+1/2"},
        {"-x+1/2,-y,-z", "-x,-y,-z+1/2"},
        {"-x,-y,-z+1/2", "-x+1/2,-y,-z"},
        {"x,y,z,-1", "-x,-y,-z,-1", "x+1/2,y+1/2,z"},
        {"-x,-y,-z+1/2,-1", "x,y,z,-1"},
        {"x+1/2,y,z,-1", "x,y+1/2,z,-1", "-x,-y,z"},
        {"-y,x,z+1/4", "x,y,z+1/2,-1", "-x,-y,-z"},
        {"x+1/3,y+2/3,z+2/3", "-y,x-y,z", "-x,-y,-z"},
        {"y,z,x", "-x,-y,z", "x+1/2,y+1/2,z", "x,y+1/2,z+1/2", "-x,-y,-z", "x,y,z,-1", "y,x,-z"},
        {"-x,-y,z", "x,y,-z", "x,y,z+1/2,-1", "-x+1/2,y,z,-1"},
        {"-y,x,z", "-x,-y,-z", "x+1/2,y+1/2,z", "x,y,z+1/2,-1"},
        {"z,x,y", "-y,x,z", "-x,-y,-z", "x+1/2,y+1/2,z", "x,y+1/2,z+1/2", "x+1/2,y,z,-1"},
        {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "-x,-y,-z", "x,y,-z", "-x,y,z", "x,-y,z", "x+1/2,y+1/2,z",
         "-x+1/2,-y+1/2,z", "x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z", "x+1/2,y+1/2,-z",
         "-x+1/2,y+1/2,z", "x+1/2,-y+1/2,z"},
        {"-x,-y,-z+1/30000000", "x,y,z+1/2"},
        {"-x,-y,-z+1/3000000", "-x,-y,z"},
        {"x,y,z+1/7", "-x,-y,-z"},
        // R-3' on unimodular axes of its hexagonal cell: rows of several
        // terms, whose products' translations reach twice the denominator
        // and more, or less than minus it, brought back into range
        {"x+3y,-x-2y+2/3,z+1/3", "-x,-y,-z,-1"},
    };
    auto same_op = [](const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
        return a.time_inv == b.time_inv && a.dt == b.dt && a.mat.same_fields(b.mat);
    };
    // Compares numerators and denominators as stored, without reducing, so 2/4 and 1/2 count as
    // different here, unlike in Rational_Texts. The sizes are compared first, which keeps the
    // index inside b.
    auto same_values = [](const std::vector<RATIONAL>& a, const std::vector<RATIONAL>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].numerator != b[k].numerator || a[k].denominator != b[k].denominator) return false;
        return true;
    };
    for (const Strings& list : lists) {
        SCOPED_TRACE(list.front() + " ... (" + std::to_string(list.size()) + ")");
        SPG_TYPE g;
        Set_Group_From_Generators(list, g, std::nullopt, true);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;

        Strings gens;
        // Has to come before Close: a list that itself starts with "x,y,z" would otherwise hold
        // the identity twice, and the closure would count both.
        Check_Gener(list, gens);
        ASSERT_EQ(Lib_Error.ierr, 0);
        int32_t multip = 0;
        std::vector<SYMM_OPER_TYPE> ops = Close(gens, multip);
        ASSERT_EQ(Lib_Error.ierr, 0);
        // The vector is cut to the operators of the group, because its size is compared below and
        // Get_Inverse_Table receives the whole vector with no count.
        ops.resize(static_cast<std::size_t>(multip));
        int32_t centred = 0, anticentred = 0, numops = 0, num_lat = 0, num_alat = 0, mag_type = 0;
        std::vector<RATIONAL> centre, anticentre;
        Rational_Matrix lat_tr(3, multip), alat_tr(3, multip);
        Reorder_Operators(multip, ops, centred, centre, anticentred, anticentre, numops, num_lat, num_alat, lat_tr,
                          alat_tr, mag_type);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;

        ASSERT_EQ(g.multip, multip);
        ASSERT_EQ(g.op.size(), ops.size());
        for (std::size_t k = 0; k < ops.size(); ++k) EXPECT_TRUE(same_op(g.op[k], ops[k])) << k;
        EXPECT_EQ(g.symb_op, Symbols(ops, multip));
        std::vector<int32_t> inv;
        // Taken after the reordering, since the table refers to operators by their place in the
        // standard order.
        Get_Inverse_Table(inv, ops);
        EXPECT_EQ(g.inv, inv);
        EXPECT_EQ(g.numops, numops);
        EXPECT_EQ(g.centred, centred);
        EXPECT_EQ(g.anticentred, anticentred);
        EXPECT_EQ(g.mag_type, mag_type);
        EXPECT_EQ(g.num_lat, num_lat);
        EXPECT_EQ(g.num_alat, num_alat);
        EXPECT_TRUE(same_values(g.centre_coord, centre));
        EXPECT_TRUE(same_values(g.anticentre_coord, anticentre));
        ASSERT_EQ(g.lat_tr.cols(), num_lat);
        ASSERT_EQ(g.alat_tr.cols(), num_alat);
        for (int j = 1; j <= num_lat; ++j)
            for (int i = 1; i <= 3; ++i) EXPECT_TRUE(same_values({g.lat_tr(i, j)}, {lat_tr(i, j)})) << i << "," << j;
        for (int j = 1; j <= num_alat; ++j)
            for (int i = 1; i <= 3; ++i) EXPECT_TRUE(same_values({g.alat_tr(i, j)}, {alat_tr(i, j)})) << i << "," << j;
    }
}
