// Operators from Hermann-Mauguin symbols in the older symmetry module: the
// result tables of the orthorhombic and of the higher families operator by
// operator, the reading and its failures, and the doubling loop run on one
// and on four threads. Every tabulated symbol is compared with gemmi in
// tests/python/legacy/crystallographic_symmetry/test_legacy_set_spacegroup.py.
#include <gtest/gtest.h>

#include <omp.h>

#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"

using namespace vtlo_legacy;

namespace {

// Results of one read. The scalars start at -1, a value no successful read in these tests gives,
// so that the failure test can tell an output left alone from one that was set.
struct HMS {
    int32_t system = -1, centro = -1, index = -1, n = -1;
    std::string bravais, message;
    bool error = false;
    // Both arrays hold 24 operators whatever the symbol, since the routine clears all 24 and
    // refuses shorter arrays. Only the first n are operators of the group's list.
    std::vector<Legacy_Rot> rot = std::vector<Legacy_Rot>(24);
    std::vector<Legacy_Tr> tr = std::vector<Legacy_Tr>(24);
};

// Runs the routine and copies the error flag and message at once, because they are module state
// that the next call replaces. The lattice letter and the direction array are not copied: a test
// that checks them must do so before it reads another symbol.
HMS Read_HM(const std::string& symbol) {
    HMS r;
    // The 9 goes into one element of each matrix, which is enough for the comparison with a zero
    // matrix in the failure test to notice an entry that was not cleared.
    for (auto& m : r.rot) m(2, 2) = 9;  // stale values the routine must clear
    vtlo::Fixed_String bravais(2);
    Get_SO_from_HMS(r.system, r.centro, r.index, r.n, r.rot, r.tr, bravais, symbol);
    r.bravais = std::string(bravais.View());
    r.error = legacy_symm_error;
    r.message = std::string(legacy_symm_error_mess.Trimmed());
    return r;
}

// Takes the operator number counted from 1, as the tables below do, and shifts it to the vector's
// index. It does not check k against n, so an entry beyond the list is formatted as it stands.
std::string Text(const HMS& r, int k) {
    vtlo::Fixed_String t(50);
    Legacy_Op_String(r.rot[static_cast<std::size_t>(k - 1)], r.tr[static_cast<std::size_t>(k - 1)], t);
    return std::string(t.Trimmed());
}

// Keeps the order of the list, so comparing two results checks the position of each operator and
// the count as well as the operators themselves.
std::vector<std::string> Texts(const HMS& r) {
    std::vector<std::string> out;
    for (int k = 1; k <= r.n; ++k) out.push_back(Text(r, k));
    return out;
}

// Joins the module's direction array, with a bar after each entry and the padding blanks kept: P
// 21/c gives "1   |21/C|1   |". The content is that of the latest read.
std::string Dirs() {
    std::string s;
    for (const auto& d : legacy_hm_dirs) {
        s += std::string(d.begin(), d.end());
        s += '|';
    }
    return s;
}

// Operators 2, 3 and 4 are tied together: for P 21 21 21, operator 2 applied after operator 3
// gives -x+1/2, -y-1/2+1/2, z-1/2, which modulo 1 is operator 4, -x+1/2,-y,z+1/2. A change to one
// translation rule therefore has to keep this product.
TEST(HM_Symbol_Operators, Orthorhombic_Result_Table) {
    struct Case {
        const char* symbol;
        const char* op2;
        const char* op3;
        const char* op4;
        // 1 without an inversion at the origin, 2 with one. In the second case the inversion is
        // reported here and not listed among the operators.
        int32_t centro;
    };
    const Case cases[] = {
        {"P 2 2 21", "x,-y,-z", "-x,y,-z+1/2", "-x,-y,z+1/2", 1},
        {"P 21 21 2", "x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z", 1},
        {"P 21 21 21", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2", 1},
        {"P m n 21", "-x,y,z", "x+1/2,-y,z+1/2", "-x+1/2,-y,z+1/2", 1},
        {"P c a 21", "-x+1/2,y,z+1/2", "x+1/2,-y,z", "-x,-y,z+1/2", 1},
        {"F d d 2", "-x+1/4,y+1/4,z+1/4", "x+1/4,-y+1/4,z+1/4", "-x,-y,z", 1},
        {"P n n n", "x,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x+1/2,-y+1/2,z", 2},
        {"P n m a", "x+1/2,-y+1/2,-z+1/2", "-x,y+1/2,-z", "-x+1/2,-y,z+1/2", 2},
        {"C m c m", "x,-y,-z", "-x,y,-z+1/2", "-x,-y,z+1/2", 2},
        {"I m m a", "x+1/2,-y+1/2,-z+1/2", "-x+1/2,y,-z+1/2", "-x,-y+1/2,z", 2},
        {"F d d d", "x,-y+1/4,-z+1/4", "-x+1/4,y,-z+1/4", "-x+1/4,-y+1/4,z", 2},
        // Edge cases: no translation at all, full symbols, the shifts of the
        // centric rules (C m m a shifted, C c c m and I b a m not).
        {"P 2 2 2", "x,-y,-z", "-x,y,-z", "-x,-y,z", 1},
        {"C 2 2 2", "x,-y,-z", "-x,y,-z", "-x,-y,z", 1},
        {"F 2 2 2", "x,-y,-z", "-x,y,-z", "-x,-y,z", 1},
        {"I 2 2 2", "x,-y,-z", "-x,y,-z", "-x,-y,z", 1},
        {"P m m m", "x,-y,-z", "-x,y,-z", "-x,-y,z", 2},
        {"P 2/m 2/m 2/m", "x,-y,-z", "-x,y,-z", "-x,-y,z", 2},
        {"C m m a", "x+1/2,-y+1/2,-z", "-x+1/2,y,-z", "-x,-y+1/2,z", 2},
        {"C c c m", "x,-y,-z+1/2", "-x,y,-z+1/2", "-x,-y,z", 2},
        {"I b a m", "x+1/2,-y+1/2,-z", "-x+1/2,y+1/2,-z", "-x,-y,z", 2},
        // Lattice R has no centring axis: the rules end without a shift.
        {"R m m m", "x,-y,-z", "-x,y,-z", "-x,-y,z", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const HMS r = Read_HM(c.symbol);
        // ASSERT leaves the whole test at the first symbol that fails to read, since the remaining
        // checks would only compare cleared entries.
        ASSERT_FALSE(r.error) << r.message;
        EXPECT_EQ(r.system, 3);
        // Four also for the centric symbols: P m m m has eight operators, and the four listed are
        // the half that the inversion completes.
        EXPECT_EQ(r.n, 4);
        EXPECT_EQ(r.centro, c.centro);
        EXPECT_EQ(Text(r, 1), "x,y,z");
        EXPECT_EQ(Text(r, 2), c.op2);
        EXPECT_EQ(Text(r, 3), c.op3);
        EXPECT_EQ(Text(r, 4), c.op4);
    }
    EXPECT_EQ(Read_HM("I m m a").bravais, "oI");
    EXPECT_EQ(Read_HM("F d d d").index, 7);
}

// The list is built by doubling: the operators of the leading part come first, then one extra
// generator and its products with them. Checking operator 2, the extra generator and the final
// count pins the start, the join and the length without writing out lists of up to 24.
TEST(HM_Symbol_Operators, Higher_Family_Result_Table) {
    struct Case {
        const char* symbol;
        // A generator of the leading part: the fourfold in P 41 21 2 or the sixfold in P 65 2 2,
        // but a twofold along x in the cubic rows.
        const char* op2;
        int c;  // the extra generator is operator c + 1
        const char* extra;
    };
    const Case cases[] = {
        {"P 41 21 2", "-y+1/2,x+1/2,z+1/4", 4, "y,x,-z"},
        {"P 41 2 2", "-y,x,z+1/4", 4, "y,x,-z+3/4"},
        {"I 41/a m d", "-y+1/4,x+3/4,z+1/4", 4, "-x,y,z"},
        {"P 4/n b m", "-y+1/2,x,z", 4, "-x,y+1/2,z"},
        {"P -4 21 c", "y,-x,-z", 4, "x+1/2,-y+1/2,-z+1/2"},
        {"I -4 2 d", "y,-x,-z", 4, "x,-y+1/2,-z+1/4"},
        {"P 31 1 2", "-y,x-y,z+1/3", 3, "-y,-x,-z+2/3"},
        {"P 65 2 2", "x-y,x,z+5/6", 6, "y,x,-z+2/3"},
        {"P -6 c 2", "-y,x-y,z", 6, "-y,-x,z+1/2"},
        {"P 43 3 2", "x+1/2,-y+1/2,-z", 12, "y+1/4,x+3/4,-z+3/4"},
        {"I a -3 d", "x+1/2,-y+1/2,-z", 12, "y+1/4,x+1/4,z+1/4"},
        {"F d -3 m", "x,-y+1/4,-z+1/4", 12, "y,x,z"},
        {"F 41 3 2", "x,-y,-z", 12, "y+1/4,x+1/4,-z+1/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const HMS r = Read_HM(c.symbol);
        ASSERT_FALSE(r.error) << r.message;
        EXPECT_EQ(Text(r, 2), c.op2);
        EXPECT_EQ(Text(r, c.c + 1), c.extra);
        // The extra generator doubles the c operators before it. For P 43 3 2, c is 12, so the
        // generator is operator 13 and the list ends at 24.
        EXPECT_EQ(r.n, 2 * c.c);
    }
}

// Complete lists, compared in order, for symbols whose reading has a special case: lower case,
// leading blanks, missing or surplus directions, and the low-symmetry families.
TEST(HM_Symbol_Operators, Pinned_Lists) {
    struct Case {
        const char* symbol;
        int32_t system, centro, index;
        const char* bravais;
        std::vector<std::string> ops;
    };
    const std::vector<Case> cases = {
        {"P 21/c", 2, 2, 1, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"p 21/c", 2, 2, 1, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"   P 21/c", 2, 2, 1, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        // Characters right after the lattice letter start the first direction.
        {"P21/c", 2, 2, 1, "mP", {"x,y,z", "-x,y+1/2,-z+1/2"}},
        {"C 2/c", 2, 2, 4, "mC", {"x,y,z", "-x,y,-z+1/2"}},
        {"P 1 1 21/b", 2, 2, 1, "mP", {"x,y,z", "-x,-y+1/2,z+1/2"}},
        {"P m", 2, 1, 1, "mP", {"x,y,z", "x,-y,z"}},
        {"P 2 1 1", 2, 1, 1, "mP", {"x,y,z", "x,-y,-z"}},
        // No direction other than 1: the second operator is the identity.
        {"P 1 1 1", 2, 1, 1, "mP", {"x,y,z", "x,y,z"}},
        {"P", 2, 1, 1, "mP", {"x,y,z", "x,-y,z"}},
        {"P 1", 1, 1, 1, "aP", {"x,y,z"}},
        {"P -1", 1, 2, 1, "aP", {"x,y,z"}},
        {"P 2 2 2 2", 3, 1, 1, "oP", {"x,y,z", "x,-y,-z", "-x,y,-z", "-x,-y,z"}},
        {"P 4", 4, 1, 1, "tP", {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}},
        {"P -4", 4, 1, 1, "tP", {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z"}},
        {"P 4 m", 4, 1, 1, "tP", {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}},
        {"P -6", 6, 1, 1, "hP", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z"}},
        {"P 63", 6, 1, 1, "hP",
         {"x,y,z", "x-y,x,z+1/2", "-y,x-y,z", "-x,-y,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2"}},
        {"P 62", 6, 1, 1, "hP",
         {"x,y,z", "x-y,x,z+1/3", "-y,x-y,z+2/3", "-x,-y,z", "-x+y,-x,z+1/3", "y,-x+y,z+2/3"}},
        {"R 3", 5, 1, 6, "hR", {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}},
        {"R -3 c", 5, 2, 6, "hR",
         {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z+1/2", "-x+y,y,z+1/2", "x,x-y,z+1/2"}},
        {"P 2 3", 7, 1, 1, "cP",
         {"x,y,z", "x,-y,-z", "-x,y,-z", "-x,-y,z", "y,z,x", "-y,-z,x", "y,-z,-x", "-y,z,-x", "z,x,y", "-z,x,-y",
          "-z,-x,y", "z,-x,-y"}},
        {"P 21 3", 7, 1, 1, "cP",
         {"x,y,z", "x+1/2,-y+1/2,-z", "-x,y+1/2,-z+1/2", "-x+1/2,-y,z+1/2", "y,z,x", "-y+1/2,-z,x+1/2",
          "y+1/2,-z+1/2,-x", "-y,z+1/2,-x+1/2", "z,x,y", "-z,x+1/2,-y+1/2", "-z+1/2,-x,y+1/2",
          "z+1/2,-x+1/2,-y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const HMS r = Read_HM(c.symbol);
        ASSERT_FALSE(r.error) << r.message;
        EXPECT_EQ(r.system, c.system);
        EXPECT_EQ(r.centro, c.centro);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.bravais, c.bravais);
        EXPECT_EQ(Texts(r), c.ops);
    }
    // Read again for its side effects only, as the loop has left the module state of its last
    // symbol. The direction comes out in upper case, and the short symbol is filled up with 1 on
    // both sides, which makes the second axis the unique one.
    Read_HM("P 21/c");
    EXPECT_EQ(Dirs(), "1   |21/C|1   |");
    EXPECT_EQ(legacy_lat_letter, 'P');
    Read_HM("I 41/a m d");
    EXPECT_EQ(legacy_lat_letter, 'I');
    // Counts the lattice points of the cell with the origin included: 2 for I, and 4 for F below.
    EXPECT_EQ(legacy_num_lat, 2);
    const HMS fd = Read_HM("F d -3 m");
    EXPECT_EQ(fd.n, 24);
    EXPECT_EQ(fd.centro, 2);
    EXPECT_EQ(legacy_num_lat, 4);
    // A full cubic symbol reads as tetragonal: its first 4 comes before the 3.
    const HMS full = Read_HM("F 4/m -3 2/m");
    EXPECT_EQ(full.system, 4);
    EXPECT_EQ(full.bravais, "tF");
    EXPECT_EQ(full.n, 8);
    // P m -3 m continues P 2 3 with (y, x, z) and its products.
    const HMS pm3m = Read_HM("P m -3 m");
    EXPECT_EQ(pm3m.n, 24);
    EXPECT_EQ(Text(pm3m, 13), "y,x,z");
    // Shows the order of the products: the new generator acts after the earlier operator. Operator
    // 2 takes x,y,z to x,-y,-z, and swapping the first two components gives -y,x,-z. The opposite
    // order would give y,-x,-z.
    EXPECT_EQ(Text(pm3m, 14), "-y,x,-z");
    EXPECT_EQ(Read_HM("I 41").n, 4);
    EXPECT_EQ(Text(Read_HM("I 41"), 2), "-y,x+1/2,z+1/4");
    EXPECT_EQ(Text(Read_HM("I 41/a"), 2), "-y+3/4,x+1/4,z+1/4");
    // Compare with the next check: b c in the later directions moves the half from the second
    // component to the first. The translation of operator 2 thus depends on the whole symbol, not
    // on its first direction alone.
    EXPECT_EQ(Text(Read_HM("P 42/n"), 2), "-y,x+1/2,z+1/2");
    EXPECT_EQ(Text(Read_HM("P 42/n b c"), 2), "-y+1/2,x,z+1/2");
    const HMS m6c2 = Read_HM("P -6 c 2");
    // The c glide moves the horizontal mirror to z = 1/4. In plain P -6 operator 4 is x,y,-z, and
    // the half added here carries over to operator 6, its product with operator 3.
    EXPECT_EQ(Text(m6c2, 4), "x,y,-z+1/2");
    EXPECT_EQ(Text(m6c2, 6), "-x+y,-x,-z+1/2");
}

// In the larger cell the components become (x - y)/2 and (x + y)/2. Operator 5 of I -4 2 d,
// x,-y+1/2,-z+1/4, has the shift (0, 1/2, 1/4), which turns into (-1/4, 1/4, 1/4), and the twofold
// along x becomes a swap of x and y. Modulo 1 this is operator 5 of F -4 d 2: y+3/4,x+1/4,-z+1/4.
TEST(HM_Symbol_Operators, Tetragonal_C_And_F_Cells) {
    // Read as the P or I symbol of the cell of half the base (C 4 2 21 is
    // P 4 21 2, C -4 2 b and C -4 2 d are P -4 b 2, F -4 d 2 is I -4 2 d,
    // C 4/a m b is P 4/n b m), the operators taken to the cell a - b, a + b, c:
    // the reduced lists of gemmi's and cctbx's groups.
    struct Case {
        const char* symbol;
        int32_t centro;
        const char* bravais;
        std::vector<std::string> ops;
    };
    // One list for two symbols: in a C cell the b and d of the last direction lead to the same
    // operators.
    const std::vector<std::string> c42b = {"x,y,z",      "y,-x,-z",    "-x,-y,z",     "-y,x,-z",
                                           "-y,-x+1/2,z", "x,-y+1/2,-z", "y,x+1/2,z", "-x,y+1/2,-z"};
    const std::vector<Case> cases = {
        {"C 4 2 21", 1, "tC",
         {"x,y,z", "-y,x+1/2,z", "-x+1/2,-y+1/2,z", "y+1/2,-x,z", "-x,y,-z", "y,x+1/2,-z", "x+1/2,-y+1/2,-z",
          "-y+1/2,-x,-z"}},
        {"C -4 2 b", 1, "tC", c42b},
        {"c -4 2 d", 1, "tC", c42b},
        {"F -4 d 2", 1, "tF",
         {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z", "y+3/4,x+1/4,-z+1/4", "-x+3/4,y+1/4,z+1/4",
          "-y+3/4,-x+1/4,-z+1/4", "x+3/4,-y+1/4,z+1/4"}},
        {"C 4/a m b", 2, "tC",
         {"x,y,z", "-y+1/4,x+1/4,z", "-x,-y+1/2,z", "y+3/4,-x+1/4,z", "-y+1/4,-x+3/4,z", "-x,y+1/2,z",
          "y+3/4,x+3/4,z", "x,-y,z"}},
        {"C 4 2 2", 1, "tC", {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "-x,y,-z", "y,x,-z", "x,-y,-z", "-y,-x,-z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const HMS r = Read_HM(c.symbol);
        ASSERT_FALSE(r.error) << r.message;
        EXPECT_EQ(r.system, 4);
        EXPECT_EQ(r.centro, c.centro);
        EXPECT_EQ(r.bravais, c.bravais);
        EXPECT_EQ(Texts(r), c.ops);
    }
    // The direction array is left as the symbol reads.
    Read_HM("C 4 2 21");
    // The 21 stays in third place although the operators were derived from P 4 21 2, and the
    // lattice letter is likewise the C of the symbol, not the P of the smaller cell.
    EXPECT_EQ(Dirs(), "4   |2   |21  |");
    EXPECT_EQ(legacy_lat_letter, 'C');
    Read_HM("C 4/a m b");
    EXPECT_EQ(Dirs(), "4/A |M   |B   |");
}

// Two stages of failure. A bad lattice letter or a blank symbol stops the read before any output
// is set, while a bad direction is found after system, Bravais symbol and index are written. P 34
// thus reports 5, hP and 1 along with its error.
TEST(HM_Symbol_Operators, Failures) {
    struct Case {
        const char* symbol;
        const char* message;
        int32_t system;  // -1: left as it was
        const char* bravais;
        int32_t index;
    };
    const Case cases[] = {
        {"Q 21/c", " Wrong space-group symbol: Q 21/c", -1, "  ", 0},
        {"  q 21/c", " Wrong space-group symbol:   q 21/c", -1, "  ", 0},
        // A blank symbol is refused rather than read as P m.
        {"", " Wrong space-group symbol: ", -1, "  ", 0},
        {"    ", " Wrong space-group symbol:     ", -1, "  ", 0},
        {"P 21/e", " The symbol: E is not allowed", 2, "mP", 1},
        {"P b a e", " The symbol: E is not allowed", 3, "oP", 1},
        {"P 5", " The fivefold axis is not allowed", 2, "mP", 1},
        {"P 34", " Screw axis: 3 4 not allowed", 5, "hP", 1},
        {"P 222", " The symbol: 2 has been repeated within the same symmetry direction", 2, "mP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // B is the letter of none of the symbols below, so finding it afterwards shows that the
        // failed read did not set a centring of its own.
        Legacy_Set_Lattice("B");
        const HMS r = Read_HM(c.symbol);
        EXPECT_TRUE(r.error);
        // Uses the untrimmed message because the one for the symbol of four blanks ends in blanks
        // itself. Only the expected length is compared, which leaves out the padding.
        EXPECT_EQ(std::string(legacy_symm_error_mess.View()).substr(0, std::string(c.message).size()), c.message);
        EXPECT_EQ(r.system, c.system);
        EXPECT_EQ(r.bravais, c.bravais);
        EXPECT_EQ(r.index, c.index);
        // After a failure the list still holds one valid operator, the identity, and the centric
        // code is never reached.
        EXPECT_EQ(r.n, 1);
        EXPECT_EQ(r.centro, -1);
        EXPECT_EQ(Text(r, 1), "x,y,z");
        for (int k = 2; k <= 24; ++k) EXPECT_EQ(r.rot[static_cast<std::size_t>(k - 1)], Legacy_Rot{});
        EXPECT_EQ(legacy_lat_letter, 'B');  // the centring is not touched
    }
    // Arrays too short for the 24 operators the routine clears.
    std::vector<Legacy_Rot> rot(23);
    std::vector<Legacy_Tr> tr(23);
    int32_t s = 0, c = 0, i = 0, n = 0;
    vtlo::Fixed_String b(2);
    Get_SO_from_HMS(s, c, i, n, rot, tr, b, "P 1");
    EXPECT_TRUE(legacy_symm_error);
}

TEST(HM_Symbol_Operators, Reduce_Translations) {
    std::vector<Legacy_Tr> tr = {{-0.25f, 1.5f, 2.0f}, {0.5f, -3.0f, 0.0f}, {-2.0f, 9.0f, 0.75f}};
    int32_t code = -1;
    Legacy_Reduce_Translations(2, 0, tr, &code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(tr[0], (Legacy_Tr{0.75f, 0.5f, 0.0f}));
    EXPECT_EQ(tr[1], (Legacy_Tr{0.5f, 0.0f, 0.0f}));
    // The count of 2 protects the third entry, which keeps components far outside the cell.
    EXPECT_EQ(tr[2], (Legacy_Tr{-2.0f, 9.0f, 0.75f}));
    // With a count of 0 no entry may change, yet the code is still written: it goes from 2 to 1.
    Legacy_Reduce_Translations(0, 1, tr, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(tr[2], (Legacy_Tr{-2.0f, 9.0f, 0.75f}));
}

TEST(HM_Symbol_Operators, Doubling_Independent_Of_Threads) {
    // Every doubling runs as a parallel loop here, on one and on four threads.
    const int32_t saved = legacy_hm_parallel_minimum;
    // Lowers the module's threshold so that even the shortest doubling takes the parallel path.
    // With the normal value, short lists might run serially and the comparison would show nothing.
    legacy_hm_parallel_minimum = 1;
    // Tetragonal, hexagonal, trigonal and cubic symbols, so that the doubling is run on leading
    // lists of different lengths.
    const char* symbols[] = {"P 4/m m m", "I 41/a m d", "P 6/m m m", "P 65 2 2", "R -3 c", "F m -3 m",
                             "I a -3 d", "P 43 3 2", "P -4 21 c", "P -6 c 2"};
    for (const char* s : symbols) {
        SCOPED_TRACE(s);
        omp_set_num_threads(1);
        const HMS one = Read_HM(s);
        omp_set_num_threads(4);
        const HMS four = Read_HM(s);
        // Compares all 24 entries without a tolerance, so a write beyond n or a result that
        // depends on how the loop is divided would show. Agreement is all this proves; the values
        // themselves are pinned by the tables above.
        EXPECT_EQ(one.rot, four.rot);
        EXPECT_EQ(one.tr, four.tr);
        EXPECT_EQ(one.n, four.n);
    }
    // The loop uses EXPECT throughout, so a mismatch still reaches this line. An ASSERT there
    // would return early and leave the lowered threshold to later tests.
    legacy_hm_parallel_minimum = saved;
}

}  // namespace
