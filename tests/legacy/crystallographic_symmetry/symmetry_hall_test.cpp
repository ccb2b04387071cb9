// The Hall-symbol interpreter of the older symmetry module: the pinned edge
// cases and every failure, the lattice letter of centring vectors, and the
// multiplication table of built groups. The comparisons of every tabulated
// Hall symbol with gemmi and cctbx are in tests/python/legacy/crystallographic_symmetry/test_legacy_hall_groups.py.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"

using namespace vtlo_legacy;

namespace {

struct Hall_Result {
    int32_t system = -1, centro = -1, index = -1, n = -1, generators = -1;
    std::string bravais, message;
    bool error = false;
    Legacy_Tr centre{};
    std::vector<SYM_OPER_TYPE> ops;
    std::vector<Legacy_Rot> all_rot;  // the whole output array
    std::vector<Legacy_Tr> all_tr;
};

Hall_Result Hall(const std::string& symbol, std::size_t capacity = 384) {
    Hall_Result r;
    r.all_rot.assign(capacity, Legacy_Rot{});
    r.all_tr.assign(capacity, Legacy_Tr{});
    // Stale values that the routine must overwrite.
    for (auto& m : r.all_rot) m(1, 1) = 7;
    for (auto& t : r.all_tr) t[0] = 7.0f;
    vtlo::Fixed_String bravais(2);
    Legacy_Operators_From_Hall(r.system, r.centro, r.index, r.n, r.all_rot, r.all_tr, bravais, r.centre,
                               r.generators, symbol);
    r.bravais = std::string(bravais.View());
    r.error = legacy_symm_error;
    r.message = std::string(legacy_symm_error_mess.Trimmed());
    for (int32_t k = 0; k < r.n; ++k) r.ops.push_back({r.all_rot[static_cast<std::size_t>(k)], r.all_tr[static_cast<std::size_t>(k)]});
    return r;
}

SYM_OPER_TYPE Op(const std::string& text) {
    SYM_OPER_TYPE op;
    Legacy_Read_Xsym(text, 1, op.rot, &op.tr, false);
    return op;
}

// Operators as rotation and translation in 24ths modulo 1.
using Key = std::tuple<std::array<int32_t, 9>, std::array<int32_t, 3>>;
Key Key_Of(const SYM_OPER_TYPE& op) {
    Key k;
    for (int i = 0; i < 9; ++i) std::get<0>(k)[static_cast<std::size_t>(i)] = op.rot.e[static_cast<std::size_t>(i)];
    for (std::size_t c = 0; c < 3; ++c) {
        const int v = static_cast<int>(std::lround(op.tr[c] * 24.0f));
        std::get<1>(k)[c] = ((v % 24) + 24) % 24;
    }
    return k;
}
std::set<Key> Keys(const std::vector<SYM_OPER_TYPE>& ops) {
    std::set<Key> s;
    for (const auto& o : ops) s.insert(Key_Of(o));
    return s;
}
std::set<Key> Keys(const std::vector<std::string>& texts) {
    std::vector<SYM_OPER_TYPE> ops;
    for (const auto& t : texts) ops.push_back(Op(t));
    return Keys(ops);
}

bool All_Zero_Beyond(const Hall_Result& r) {
    for (std::size_t k = static_cast<std::size_t>(std::max(r.n, 0)); k < r.all_rot.size(); ++k) {
        if (!(r.all_rot[k] == Legacy_Rot{})) return false;
        if (r.all_tr[k] != Legacy_Tr{}) return false;
    }
    return true;
}

TEST(Hall_Interpreter, Pinned_Symbols) {
    struct Case {
        const char* hall;
        int32_t system, centro, index, n, generators;
        const char* bravais;
        Legacy_Tr centre;
        std::vector<std::string> ops;  // empty: not checked operator by operator
    };
    const float q = 0.25f;
    const std::vector<Case> cases = {
        {"P 1", 1, 1, 1, 1, 1, "aP", {0, 0, 0}, {"x,y,z"}},
        {"P", 1, 1, 1, 1, 0, "aP", {0, 0, 0}, {"x,y,z"}},
        {"-P 1", 1, 2, 1, 1, 1, "aP", {0, 0, 0}, {"x,y,z"}},
        {"P 2 -1n", 2, 0, 1, 2, 1, "mP", {q, q, q}, {"x,y,z", "-x,-y,z"}},
        // A matrix symbol that is a centring translation adds nothing: I 2
        // and C 2 of four operators (six, x,y,z and -x,-y,z twice, before).
        {"I 2 1dd", 2, 1, 5, 2, 2, "mI", {0, 0, 0}, {"x,y,z", "-x,-y,z"}},
        {"C 2 1ab", 2, 1, 4, 2, 2, "mC", {0, 0, 0}, {"x,y,z", "-x,-y,z"}},
        // A lone order-1 symbol adds nothing unless it moves: its translation
        // (once dropped) is an operator, and the shift moves a lone -1.
        {"P 1n", 1, 1, 1, 2, 1, "aP", {0, 0, 0}, {"x,y,z", "x+1/2,y+1/2,z+1/2"}},
        {"P -1 (1 0 0)", 1, 0, 1, 1, 1, "aP", {1.0f / 12, 0, 0}, {"x,y,z"}},
        // The inversion read as a generator: the proper half, centric at the origin.
        {"P 2 -1", 2, 2, 1, 2, 2, "mP", {0, 0, 0}, {"x,y,z", "-x,-y,z"}},
        {"P 61", 6, 1, 1, 6, 1, "hP", {0, 0, 0},
         {"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3", "y,-x+y,z+5/6"}},
        {"P 4 2", 4, 1, 1, 8, 2, "tP", {0, 0, 0},
         {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x,-y,-z", "-x,y,-z", "y,x,-z", "-y,-x,-z"}},
        {"P 3 2", 5, 1, 1, 6, 2, "hP", {0, 0, 0},
         {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}},
        {"F 4d 2 3", 7, 1, 7, 24, 3, "cF", {0, 0, 0}, {}},
        {"C 2y", 2, 1, 4, 2, 1, "mC", {0, 0, 0}, {"x,y,z", "-x,y,-z"}},
        {"P 2 2 (0 0 1)", 3, 1, 1, 4, 2, "oP", {0, 0, 0}, {"x,y,z", "-x,-y,z", "x,-y,-z+1/6", "-x,y,-z+1/6"}},
        // The origin shift moves the inversion of a leading "-" as well.
        {"-P 2 (0 0 1)", 2, 0, 1, 2, 1, "mP", {0, 0, 1.0f / 12}, {"x,y,z", "-x,-y,z"}},
        {"P 2 -1n (0 0 1)", 2, 0, 1, 2, 1, "mP", {q, q, 1.0f / 3}, {"x,y,z", "-x,-y,z"}},
        {"R 3 2\"", 5, 1, 6, 6, 2, "hR", {0, 0, 0}, {}},
        {"P 3*", 5, 1, 1, 3, 1, "hP", {0, 0, 0}, {"x,y,z", "z,x,y", "y,z,x"}},
        // A repeated symbol adds nothing.
        {"P 2 2 2x", 3, 1, 1, 4, 3, "oP", {0, 0, 0}, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}},
        // An inversion written as a word, or made by improper words: the
        // proper half of an m-3m group in the table of 24 (48 entries with
        // the inversion's half, refused), centric where the inversion is.
        {"P 4 2 3 -1", 7, 2, 1, 24, 4, "cP", {0, 0, 0}, {}},
        {"-F 4 2 3 -1ab", 7, 2, 7, 24, 4, "cF", {0, 0, 0}, {}},
        {"P 4 -2 3", 7, 2, 1, 24, 3, "cP", {0, 0, 0}, {}},
        {"P 2 -2 -1n", 3, 0, 1, 4, 2, "oP", {q, q, q},
         {"x,y,z", "-x,-y,z", "x+1/2,-y+1/2,-z+1/2", "-x+1/2,y+1/2,-z+1/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hall);
        const Hall_Result r = Hall(c.hall);
        EXPECT_FALSE(r.error) << r.message;
        EXPECT_EQ(r.system, c.system);
        EXPECT_EQ(r.centro, c.centro);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.generators, c.generators);
        EXPECT_EQ(r.bravais, c.bravais);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.centre[k], c.centre[k], 1e-6f);
        EXPECT_TRUE(All_Zero_Beyond(r));
        if (!c.ops.empty()) {
            EXPECT_EQ(Keys(r.ops), Keys(c.ops));
        }
        ASSERT_FALSE(r.ops.empty());
        EXPECT_TRUE(r.ops[0].rot == Op("x,y,z").rot);
        EXPECT_EQ(legacy_lat_letter, c.bravais[1]);
    }
}

TEST(Hall_Interpreter, Case_And_Blanks_Do_Not_Matter) {
    const Hall_Result a = Hall("-P 2ac 2n");
    const Hall_Result b = Hall("-p 2AC 2N");
    const Hall_Result c = Hall("  -P 2ac 2n  ");
    ASSERT_FALSE(a.error);
    EXPECT_EQ(a.n, 4);
    EXPECT_EQ(a.centro, 2);
    for (const Hall_Result* r : {&b, &c}) {
        EXPECT_FALSE(r->error);
        EXPECT_EQ(Keys(r->ops), Keys(a.ops));
        EXPECT_EQ(r->centro, a.centro);
        EXPECT_EQ(r->bravais, a.bravais);
    }
}

TEST(Hall_Interpreter, Failures_Leave_An_Empty_List_And_The_Centring) {
    struct Case {
        const char* hall;
        const char* message;
        int32_t index;
    };
    const std::vector<Case> cases = {
        {"Q 2", " IBRAVL is Equal Zero", 0},
        {"Z 2", " IBRAVL is Equal Zero", 0},
        {"", " IBRAVL is Equal Zero", 0},
        {"-", " IBRAVL is Equal Zero", 0},
        {"P 5", "", 1},
        {"P 2x1", "", 1},           // screw digit on order 2
        {"P 1 1", "", 1},           // ok so far ...
        {"P  2", "", 1},            // a doubled blank
        {"P 2 -", "", 1},           // a lone minus
        {"P 4'", "", 1},            // order 4 on a face diagonal
        {"P 2*", "", 1},            // order 2 on the body diagonal
        {"P 3* 2\"", "", 1},        // " after a first axis *
        {"P 31'", "", 1},           // screw digit on a diagonal axis: refused
        {"P 2 2 2 2 2", "", 1},     // a fifth matrix symbol
        {"P 2 (1 1 1 1)", "", 1},   // a fourth shift component
        // two inversions a translation of no lattice apart (the word's alone
        // was taken), and a closing beyond the proper half of a group
        {"-P 2 -1n", " The operators of the symbol -P 2 -1n are no group of its lattice (their products hold "
                     "translations the lattice lacks)", 1},
        {"P 2 2 3 -1n -1w", " The operators of the symbol P 2 2 3 -1n -1w are no group of its lattice (their "
                            "products hold translations the lattice lacks)", 1},
        {"I 4bd 2 3 -1bd", " The operators of the symbol I 4bd 2 3 -1bd are no group of its lattice (their "
                           "products hold translations the lattice lacks)", 5},
        {"P 22 2c", "", 1},         // a digit doubled: a screw digit on order 2
        // Words read in part: refused before anything is read (the first
        // characters of such a word gave another group without a word).
        {"P212121", " No word of a Hall symbol: P212121 in P212121", 0},
        {"PX 2", " No word of a Hall symbol: PX in PX 2", 0},
        {"-P 2ybcq", " No word of a Hall symbol: 2ybcq in -P 2ybcq", 0},
        {"P 2/m 2/m 2/m", " No word of a Hall symbol: 2/m in P 2/m 2/m 2/m", 0},
        {"C -3m", " No word of a Hall symbol: -3m in C -3m", 0},
        {"P 44", " No word of a Hall symbol: 44 in P 44", 0},      // a whole turn
        {"P 65 2 33", " No word of a Hall symbol: 33 in P 65 2 33", 0},
        {"P 2yx", " No word of a Hall symbol: 2yx in P 2yx", 0},    // a second axis
        {"P 4b1", " No word of a Hall symbol: 4b1 in P 4b1", 0},    // a letter before the digit
        {"P 26", " No word of a Hall symbol: 26 in P 26", 0},
        {"P -1n 2", " No word of a Hall symbol: -1n in P -1n 2", 0},  // the 2 was cut away
        {"P 2 (0 0 6)", " No word of a Hall symbol: (0 0 6) in P 2 (0 0 6)", 0},
        {"P 2 (0 -0 1)", " No word of a Hall symbol: (0 -0 1) in P 2 (0 -0 1)", 0},
        {"P 2 (0 1)", " No word of a Hall symbol: (0 1) in P 2 (0 1)", 0},
        {"P 2 (0 0 1", " No word of a Hall symbol: (0 0 1 in P 2 (0 0 1", 0},
        {"P 2 (0 0 1) 2", " No word of a Hall symbol: (0 0 1) 2 in P 2 (0 0 1) 2", 0},
        {"P 411", " No word of a Hall symbol: 411 in P 411", 0},  // two screw digits (read as P 42 without the check)
        // A matrix symbol where the notation gives no default axis, or a face
        // diagonal across another axis than the first symbol's: refused (the
        // axis x taken instead gave C 2 1 1, B 2/m 1 1 and groups of no table).
        {"C 1 1 2", " The Hall notation gives no axis to the word 2 in C 1 1 2", 0},
        {"-B 1 2", " The Hall notation gives no axis to the word 2 in -B 1 2", 0},
        {"C 2 2 2a", " The Hall notation gives no axis to the word 2a in C 2 2 2a", 0},
        {"P -2 -2b 2", " The Hall notation gives no axis to the word 2 in P -2 -2b 2", 0},
        {"P 41 2 2 1", " The Hall notation gives no axis to the word 2 in P 41 2 2 1", 0},
        {"P 2 2 2", " The Hall notation gives no axis to the word 2 in P 2 2 2", 0},
        {"P 4 4", " The Hall notation gives no axis to the word 4 in P 4 4", 0},
        {"P 2 2x 2x 2", " The Hall notation gives no axis to the word 2 in P 2 2x 2x 2", 0},
        {"P 2x 2y 2'", " The Hall notation gives no axis to the word 2' in P 2x 2y 2'", 0},
        {"P 3* 2'", " The Hall notation gives no axis to the word 2' in P 3* 2'", 0},
        {"P 32 2c (0 0 -1)1", " A Hall symbol has at most 16 characters: P 32 2c (0 0 -1)1", 0},
        // read up to its 16th character, it lost its shift
        {"P 2 2           (0 0 1)", " A Hall symbol has at most 16 characters: P 2 2           (0 0 1)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hall);
        // A known centring before the call, which a failure keeps.
        Legacy_Set_Lattice("I");
        const Hall_Result r = Hall(c.hall);
        if (std::string(c.hall) == "P 1 1") {
            // Two order-1 symbols are a valid symbol: the identity alone.
            EXPECT_FALSE(r.error);
            EXPECT_EQ(r.n, 1);
            EXPECT_EQ(r.generators, 2);
            continue;
        }
        EXPECT_TRUE(r.error);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.n, 0);
        EXPECT_EQ(r.system, 0);
        EXPECT_EQ(r.bravais, "  ");
        EXPECT_TRUE(All_Zero_Beyond(r));
        EXPECT_EQ(legacy_lat_letter, 'I');
    }
}

TEST(Hall_Interpreter, Table_Limit_And_Capacity) {
    // 24 cosets fill the table exactly; the same group fits 24 entries and not 23.
    const Hall_Result full = Hall("-F 4 2 3");
    EXPECT_FALSE(full.error) << full.message;
    EXPECT_EQ(full.n, 24);
    const Hall_Result exact = Hall("-F 4 2 3", 24);
    EXPECT_FALSE(exact.error);
    EXPECT_EQ(exact.n, 24);
    const Hall_Result small = Hall("-F 4 2 3", 23);
    EXPECT_TRUE(small.error);
    EXPECT_EQ(small.n, 0);
    EXPECT_TRUE(All_Zero_Beyond(small));
    // The powers of a generator alone never pass 24 here: a 6-fold gives 6.
    EXPECT_EQ(Hall("P 6").n, 6);
    // A later call clears the error state on entry.
    EXPECT_FALSE(Hall("P 1").error);
}

TEST(Lattice_Letter_2, Patterns) {
    const float h = 0.5f, t1 = 1.0f / 3, t2 = 2.0f / 3;
    struct Case {
        std::vector<Legacy_Tr> v;
        int32_t n;  // -1: the vectors' count
        const char* letter;
    };
    const std::vector<Case> cases = {
        {{}, -1, "P"},
        {{{h, h, h}}, -1, "I"},
        {{{t2, t1, t1}, {t1, t2, t2}}, -1, "R"},
        {{{0, h, h}, {h, 0, h}, {h, h, 0}}, -1, "F"},
        {{{0, h, h}, {h, h, 0}}, -1, "F"},
        {{{h, 0, h}}, -1, "B"},
        {{{h, h, 0}}, -1, "C"},
        {{{0, h, h}, {h, h, h}}, -1, "I"},
        {{{0, -h, h}}, -1, "P"},      // not in its standard form: ignored
        {{{0.25f, 0.25f, 0}}, -1, "P"},  // no pattern: never Z
        {{{h, h, h}}, -3, "P"},       // a negative count
        {{{h, h, h}, {0, h, h}}, 1, "I"},  // only the first n vectors
    };
    for (const Case& c : cases) {
        std::vector<float> flat;
        for (const auto& t : c.v) flat.insert(flat.end(), t.begin(), t.end());
        const int32_t cols = static_cast<int32_t>(c.v.size());
        vtlo::Fixed_String letter(4);
        Legacy_Lattice_Symbol_From_Vectors_2(c.n < 0 && c.n != -3 ? cols : c.n,
                                             vtlo::Mat_View<const float>(flat.data(), 3, cols, 1, 3), letter);
        EXPECT_EQ(std::string(letter.View()), std::string(c.letter) + "   ") << c.letter;
    }
}

SPACE_GROUP_TYPE Group(const char* lat, int32_t centred, int32_t numops, const std::vector<std::string>& texts) {
    SPACE_GROUP_TYPE g;
    g.spg_lat = lat;
    g.spg_symb = "G 1  ";
    g.centred = centred;
    g.numops = numops;
    g.multip = static_cast<int32_t>(texts.size());
    g.symop.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) g.symop(k) = Op(texts[static_cast<std::size_t>(k - 1)]);
    return g;
}

std::vector<std::vector<int32_t>> Table(const SPACE_GROUP_TYPE& g, int32_t size, std::optional<bool> full = std::nullopt) {
    vtlo::Col_Matrix<int32_t> t(size, size, -1);
    if (full)
        Legacy_Multiplication_Table(g, t, *full);
    else
        Legacy_Multiplication_Table(g, t);
    std::vector<std::vector<int32_t>> rows(static_cast<std::size_t>(size));
    for (int i = 1; i <= size; ++i)
        for (int j = 1; j <= size; ++j) rows[static_cast<std::size_t>(i - 1)].push_back(t(i, j));
    return rows;
}

TEST(Multiplication_Table, Small_Groups) {
    Legacy_Clear_Symmetry_Error();
    EXPECT_EQ(Table(Group("P", 1, 1, {"x,y,z"}), 1), (std::vector<std::vector<int32_t>>{{1}}));
    // P 21/c: reduced list doubled; the products wrap by integer translations.
    const SPACE_GROUP_TYPE p21c = Group("P", 2, 2, {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"});
    EXPECT_EQ(Table(p21c, 4), (std::vector<std::vector<int32_t>>{{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}}));
    EXPECT_FALSE(legacy_symm_error);
    // C 2: the product differs from operator 2 by (1/2, 1/2, 0).
    const SPACE_GROUP_TYPE c2 = Group("C", 1, 2, {"x,y,z", "-x+1/2,y+1/2,-z", "x+1/2,y+1/2,z", "-x,y,-z"});
    EXPECT_EQ(Table(c2, 2), (std::vector<std::vector<int32_t>>{{1, 2}, {2, 1}}));
    EXPECT_FALSE(legacy_symm_error);
    // With full, over all four with integer translations only.
    EXPECT_EQ(Table(c2, 4, true),
              (std::vector<std::vector<int32_t>>{{1, 2, 3, 4}, {2, 1, 4, 3}, {3, 4, 1, 2}, {4, 3, 2, 1}}));
    // Two operators of one rotation that differ by (1/2, 1/2, 0): with C the
    // first of them is found for both; a lower-case z has no centring, and
    // the product of operators 2 and 3 is missing.
    const std::vector<std::string> pair = {"x,y,z", "-x,y,-z", "-x+1/2,y+1/2,-z"};
    EXPECT_EQ(Table(Group("C", 1, 3, pair), 3), (std::vector<std::vector<int32_t>>{{1, 2, 2}, {2, 1, 1}, {2, 1, 1}}));
    EXPECT_FALSE(legacy_symm_error);
    const auto t = Table(Group("z", 1, 3, pair), 3);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(std::string(legacy_symm_error_mess.Trimmed()),
              " Problems constructing the multiplication Table of the space group: G 1");
    EXPECT_EQ(t, (std::vector<std::vector<int32_t>>{{1, 2, 3}, {2, 1, 0}, {0, 0, 0}}));
    // Upper-case Z reads the module's current centring.
    std::vector<float> v = {0.5f, 0.5f, 0.0f};
    Legacy_Set_Lattice("Z", 1, vtlo::Mat_View<const float>(v.data(), 3, 1, 1, 3));
    Legacy_Clear_Symmetry_Error();
    EXPECT_EQ(Table(Group("Z", 1, 2, {"x,y,z", "-x+1/2,y+1/2,-z"}), 2),
              (std::vector<std::vector<int32_t>>{{1, 2}, {2, 1}}));
    EXPECT_FALSE(legacy_symm_error);
}

}  // namespace
