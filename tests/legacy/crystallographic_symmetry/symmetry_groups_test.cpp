// Lattice centring, the completion of centring sets, the closure of Seitz
// generator tables, space groups from generator operators and the operator
// algebra of the older symmetry module. The comparisons with gemmi over every
// setting and with numpy are in tests/python/legacy/crystallographic_symmetry/test_legacy_symmetry.py.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

namespace {

// Thirds have no exact value in binary, which is why vectors with T1 and T2 are compared with a
// tolerance.
constexpr float H = 0.5f, T1 = 1.0f / 3, T2 = 2.0f / 3;

// Returns a copy, which a test can keep while it goes on to the next call that sets or clears the
// global message.
std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// Keeps the translation as it is written, not reduced into the cell: "x+1,y,z" has 1 in tr.
// Several tests below depend on that. The error state is not checked here.
SYM_OPER_TYPE Op(const std::string& text) {
    SYM_OPER_TYPE op;
    Legacy_Read_Xsym(text, 1, op.rot, &op.tr, false);
    return op;
}

// Copies the module's global centring, with the null vector as its first entry. It shows whatever
// call set the lattice last, so it has to be read before the next one.
std::vector<Legacy_Tr> Current_Centring() {
    std::vector<Legacy_Tr> v;
    for (int32_t j = 1; j <= legacy_num_lat; ++j) v.push_back({legacy_lat_tr(1, j), legacy_lat_tr(2, j), legacy_lat_tr(3, j)});
    return v;
}

// The results of one run of Legacy_Group_From_Generators.
struct Generated {
    // The numbers start at -1, which none of the expected results uses, so an output that was
    // never written shows up. n is different: it goes in as the number of generators and comes out
    // as the number of operators.
    int32_t system = -1, centro = -1, index = -1, n = 0, num_gen = -1, count = -1;
    std::string bravais, symbol, message;
    bool error = false;
    Legacy_Tr centre{};
    std::vector<SYM_OPER_TYPE> ops;  // the n operators
    // Holds the centring vectors without the null vector, unlike the global list.
    Legacy_Alloc_Matrix<float> vectors;
};

// The generators go into the same arrays that receive the finished group, so the arrays must be
// longer than the list of texts. The capacity can be lowered to see how a group that does not fit
// is refused. There must not be more texts than capacity, since the loop writes one entry for
// each.
Generated From_Generators(const std::vector<std::string>& texts, std::size_t capacity = 384) {
    std::vector<Legacy_Rot> rot(capacity);
    std::vector<Legacy_Tr> tr(capacity);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const SYM_OPER_TYPE op = Op(texts[k]);
        rot[k] = op.rot;
        tr[k] = op.tr;
    }
    Generated g;
    g.n = static_cast<int32_t>(texts.size());
    vtlo::Fixed_String bravais(2), symbol(20);
    // Cleared first, so that the flag and message stored below belong to this run alone.
    Legacy_Clear_Symmetry_Error();
    Legacy_Group_From_Generators(g.system, g.centro, g.index, g.n, rot, tr, bravais, g.centre, g.num_gen, symbol,
                                 &g.count, &g.vectors);
    // Flag and message are taken into the record at once, because a test may make further calls
    // before it looks at them.
    g.error = legacy_symm_error;
    g.message = Message();
    g.bravais = bravais.Str();
    g.symbol = std::string(symbol.Trimmed());
    // Also bounded by the capacity, so that the arrays are not read past their end whatever n
    // comes back.
    for (int32_t k = 0; k < g.n && k < static_cast<int32_t>(capacity); ++k)
        g.ops.push_back({rot[static_cast<std::size_t>(k)], tr[static_cast<std::size_t>(k)]});
    return g;
}

// The full operator set of a reduced list, expanded by the inversion and the
// current centring, as texts modulo 1.
std::set<std::string> Expanded(const Generated& g) {
    // Works on a copy, as the loop below appends to it while it walks the list in g. The centring
    // is not part of g but read from the global state, so this must be called before another run
    // changes the lattice.
    std::vector<SYM_OPER_TYPE> ops = g.ops;
    if (g.centro != 1) {
        for (const SYM_OPER_TYPE& op : g.ops) {
            SYM_OPER_TYPE m;
            // The inversion at c takes x to 2c - x, so after (R, t) it gives (-R, 2c - t). With c
            // = (1/6,1/12,1/3), "-x+1/3,y,-z+2/3" becomes "x,-y+1/6,z". For an inversion at the
            // origin the term 2c is dropped, whatever centre holds.
            for (std::size_t e = 0; e < 9; ++e) m.rot.e[e] = -op.rot.e[e];
            for (std::size_t i = 0; i < 3; ++i) m.tr[i] = (g.centro == 0 ? 2 * g.centre[i] : 0.0f) - op.tr[i];
            ops.push_back(m);
        }
    }
    std::set<std::string> out;
    for (const Legacy_Tr& c : Current_Centring())
        for (SYM_OPER_TYPE op : ops) {
            // op is a copy in this loop, so the shifts for successive centring vectors do not add
            // up.
            for (std::size_t i = 0; i < 3; ++i) op.tr[i] += c[i];
            // Reduced before it is written as text: two operators that differ by a whole cell then
            // give the same string, and the set holds them once.
            op.tr = Legacy_Reduce_Mod_Lattice(op.tr);
            vtlo::Fixed_String s(50);
            Legacy_Op_String(op.rot, op.tr, s);
            out.insert(std::string(s.Trimmed()));
        }
    return out;
}

void Expect_Vectors(const std::vector<Legacy_Tr>& got, const std::vector<Legacy_Tr>& want) {
    // ASSERT only leaves this helper and not the test that called it. It has to come first because
    // the loop reads both lists with one index. The order of the vectors counts as well.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t j = 0; j < got.size(); ++j)
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[j][i], want[j][i], 1e-6) << j;
}

}  // namespace

TEST(SymmetryLattice, CentringFromASymbol) {
    struct Case {
        std::string symbol;
        char letter;
        int32_t index;
        std::vector<Legacy_Tr> vectors;
    };
    // Blanks and a minus sign before the letter are skipped, case does not matter, and what
    // follows the letter is ignored: "-P 2ac" is read as P. The vectors always begin with the null
    // vector, so P has one and F has four.
    const Case cases[] = {
        {"-P 2ac", 'P', 1, {{0, 0, 0}}},
        {"p", 'P', 1, {{0, 0, 0}}},
        {"  -i", 'I', 5, {{0, 0, 0}, {H, H, H}}},
        {"a", 'A', 2, {{0, 0, 0}, {0, H, H}}},
        {"B", 'B', 3, {{0, 0, 0}, {H, 0, H}}},
        {"C 2y", 'C', 4, {{0, 0, 0}, {H, H, 0}}},
        {"R", 'R', 6, {{0, 0, 0}, {T2, T1, T1}, {T1, T2, T2}}},
        {"-F 4 2 3", 'F', 7, {{0, 0, 0}, {H, H, 0}, {H, 0, H}, {0, H, H}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // A valid symbol has to clear an error that stands from before.
        Legacy_Set_Symmetry_Error("old");
        Legacy_Set_Lattice(c.symbol);
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_EQ(legacy_lat_letter, c.letter);
        EXPECT_EQ(legacy_lat_index, c.index);
        Expect_Vectors(Current_Centring(), c.vectors);
    }
    // One vector after another, three values each: (1/2,0,0) and (0,1/2,0). The null vector is put
    // before them, which makes three in the result.
    const float given[] = {H, 0, 0, 0, H, 0};
    // "x" is taken for "Z" when vectors come with it, and the global letter becomes 'Z'.
    for (const std::string z : {"Z", "x"}) {
        Legacy_Set_Lattice(z, 2, vtlo::Col_View<const float>(given, 3, 2));
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_EQ(legacy_lat_letter, 'Z');
        EXPECT_EQ(legacy_lat_index, 8);
        Expect_Vectors(Current_Centring(), {{0, 0, 0}, {H, 0, 0}, {0, H, 0}});
    }
}

TEST(SymmetryLattice, CentringSymbolFailures) {
    struct Case {
        std::string symbol;
        char letter;
        std::string message;
    };
    const Case cases[] = {
        {"Z", 'Z', "Unconventional Lattice Symbol Z needs centring vectors"},
        {"x", 'x', "Unconventional Lattice Symbol Z needs centring vectors"},
        {"Q", 'Q', "Wrong Lattice Symbol Q"},
        {" - ", ' ', "Wrong Lattice Symbol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // Sets a known state first: index 4 and two vectors. The checks below can then tell what a
        // refusal leaves and what it resets.
        Legacy_Set_Lattice("C");
        Legacy_Set_Lattice(c.symbol);
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), c.message);
        // A refused symbol still replaces the letter, and as it was written: 'x' stays 'x' here
        // and does not become 'Z'.
        EXPECT_EQ(legacy_lat_letter, c.letter);
        EXPECT_EQ(legacy_lat_index, 4);  // unchanged
        // The count falls back from the two vectors of C to the null vector alone, while the index
        // stays at 4. After a refusal the global values do not describe one lattice together.
        EXPECT_EQ(legacy_num_lat, 1);
    }
    // More vectors than the table holds are refused, as are more than given.
    std::vector<float> many(3 * 192, 0.25f);
    Legacy_Set_Lattice("C");
    // 192 vectors and the null vector would make 193, one more than the table holds.
    Legacy_Set_Lattice("Z", 192, vtlo::Col_View<const float>(many.data(), 3, 192));
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Legacy_Set_Lattice: more centring vectors than the 191 of the table or than given");
    EXPECT_EQ(legacy_num_lat, 1);
    EXPECT_EQ(legacy_lat_index, 4);
    // Here the count is small enough, but it asks for three vectors from a view with two columns.
    Legacy_Set_Lattice("Z", 3, vtlo::Col_View<const float>(many.data(), 3, 2));
    EXPECT_TRUE(legacy_symm_error);
    // The largest number accepted: 191 and the null vector fill the table exactly.
    Legacy_Set_Lattice("Z", 191, vtlo::Col_View<const float>(many.data(), 3, 191));
    EXPECT_FALSE(legacy_symm_error);
    EXPECT_EQ(legacy_num_lat, 192);
}

TEST(SymmetryLattice, LatticeTypeOfOperators) {
    struct Case {
        std::string name;
        std::vector<std::string> ops;
        // A letter that the caller already believes to be right. None of the cases below gets its
        // 'C' back: the operators decide, and the result is P or Z.
        std::optional<char> given;
        char letter;
        int32_t index, centro;
        Legacy_Tr centre;
        std::string bravais;
        std::vector<Legacy_Tr> centring;
    };
    // centro is 1 without an inversion, 2 with one at the origin and 0 with one elsewhere, and the
    // last inversion in the list decides it. The centre is not reset by one at the origin that
    // follows: the case with centro 2 still gives (1/4,1/4,0), so the centre has a meaning only
    // with centro 0. The first letter of the Bravais symbol comes from the crystal system and the
    // second from the lattice.
    const Case cases[] = {
        {"F from two vectors", {"x,y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, std::nullopt, 'F', 7, 1, {0, 0, 0}, "aF",
         {{0, 0, 0}, {H, H, 0}, {H, 0, H}, {0, H, H}}},
        {"Z from (1/2,0,0)", {"x,y,z", "x+1/2,y,z", "-x,-y,z"}, std::nullopt, 'Z', 8, 1, {0, 0, 0}, "mZ",
         {{0, 0, 0}, {H, 0, 0}}},
        // a pure translation is taken modulo the cell: (1,1/2,1/2) is A, and
        // a whole-cell one (x,y,z+1) no centring at all
        {"(1,1/2,1/2) is A", {"x,y,z", "x+1,y+1/2,z+1/2"}, std::nullopt, 'A', 2, 1, {0, 0, 0}, "aA",
         {{0, 0, 0}, {0, H, H}}},
        {"(0,0,1) is none", {"x,y,z", "x,y,z+1", "-x,-y,z"}, std::nullopt, 'P', 1, 1, {0, 0, 0}, "mP", {{0, 0, 0}}},
        {"R with A", {"x,y,z", "x+2/3,y+1/3,z+1/3", "x,y+1/2,z+1/2"}, std::nullopt, 'R', 6, 1, {0, 0, 0}, "aR",
         {{0, 0, 0}, {T2, T1, T1}, {T1, T2, T2}}},
        {"I with C", {"x,y,z", "x+1/2,y+1/2,z+1/2", "x+1/2,y+1/2,z"}, std::nullopt, 'I', 5, 1, {0, 0, 0}, "aI",
         {{0, 0, 0}, {H, H, H}}},
        // the crystal system counts the whole list: two 2-folds are no monoclinic count
        {"C2", {"x,y,z", "-x,y,-z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z"}, std::nullopt, 'C', 4, 1, {0, 0, 0}, "aC",
         {{0, 0, 0}, {H, H, 0}}},
        {"-1 at the origin, then off it", {"x,y,z", "-x,-y,-z", "-x+1/2,-y+1/2,-z"}, std::nullopt, 'P', 1, 0,
         {0.25f, 0.25f, 0}, "aP", {{0, 0, 0}}},
        {"-1 off the origin, then at it", {"x,y,z", "-x+1/2,-y+1/2,-z", "-x,-y,-z"}, std::nullopt, 'P', 1, 2,
         {0.25f, 0.25f, 0}, "aP", {{0, 0, 0}}},
        // the identity again, or moved by a cell, is no centring vector
        {"given letter, a null pure translation", {"x,y,z", "x,y,z", "-x,-y,z"}, 'C', 'P', 1, 1, {0, 0, 0}, "mP",
         {{0, 0, 0}}},
        {"given letter, a whole-cell translation", {"x,y,z", "x-1,y,z", "-x,-y,z"}, 'C', 'P', 1, 1, {0, 0, 0}, "mP",
         {{0, 0, 0}}},
        {"given letter, a translation beyond the cell", {"x,y,z", "x+3/2,y+1/2,z", "-x,-y,z"}, 'C', 'Z', 8, 1,
         {0, 0, 0}, "mZ", {{0, 0, 0}, {H, H, 0}}},
        {"given letter, one operator", {"x,y,z"}, 'C', 'P', 1, 1, {0, 0, 0}, "aP", {{0, 0, 0}}},
        {"given letter, no identity", {"x,y,z", "-x,y,-z", "x+1/2,y+1/2,z"}, 'C', 'Z', 8, 1, {0, 0, 0}, "mZ",
         {{0, 0, 0}, {H, H, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Legacy_Rot> rot;
        std::vector<Legacy_Tr> tr;
        for (const std::string& t : c.ops) {
            const SYM_OPER_TYPE op = Op(t);
            rot.push_back(op.rot);
            tr.push_back(op.tr);
        }
        int32_t system = -1, centro = -1, index = -1;
        vtlo::Fixed_String bravais(2), letter(1);
        // Starts away from zero, so the cases without an inversion also check that the centre is
        // written.
        Legacy_Tr centre{9, 9, 9};
        Legacy_Clear_Symmetry_Error();
        Legacy_Get_Lattice_Type(system, centro, index, static_cast<int32_t>(rot.size()), rot, tr, bravais, centre,
                                letter, c.given);
        EXPECT_FALSE(legacy_symm_error) << Message();
        // The letter comes back twice, as an argument and as the global value, and both have to
        // agree.
        EXPECT_EQ(letter.Str(), std::string(1, c.letter));
        EXPECT_EQ(legacy_lat_letter, c.letter);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(centro, c.centro);
        EXPECT_EQ(centre, c.centre);
        EXPECT_EQ(bravais.Str(), c.bravais);
        Expect_Vectors(Current_Centring(), c.centring);
    }
}

TEST(SymmetryLattice, LatticeTypeRefusesMoreThan191PureTranslations) {
    // 193 identities: the first keeps the null translation, and the loop gives the other 192 a
    // translation each.
    std::vector<Legacy_Rot> rot(193, Op("x,y,z").rot);
    std::vector<Legacy_Tr> tr(193);
    // distinct translations in twelfths (whole-cell ones would be none)
    for (int k = 1; k < 193; ++k)
        tr[static_cast<std::size_t>(k)] = {static_cast<float>(k % 12) / 12.0f, static_cast<float>(k / 12 % 12) / 12.0f,
                                           static_cast<float>(k / 144) / 12.0f};
    // The loop counts in base 12, with k % 12, k / 12 % 12 and k / 144 as its digits, so no two of
    // the 192 translations are equal.
    int32_t system = 0, centro = 0, index = 0;
    vtlo::Fixed_String bravais(2), letter(1);
    Legacy_Tr centre{};
    Legacy_Clear_Symmetry_Error();
    Legacy_Get_Lattice_Type(system, centro, index, 193, rot, tr, bravais, centre, letter);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Legacy_Get_Lattice_Type: more than 191 pure translations");
    // 191 are accepted: a Z lattice of 192 vectors.
    Legacy_Clear_Symmetry_Error();
    // The same arrays with one operator less in the count: 191 translations and the null vector.
    Legacy_Get_Lattice_Type(system, centro, index, 192, rot, tr, bravais, centre, letter);
    EXPECT_FALSE(legacy_symm_error) << Message();
    EXPECT_EQ(legacy_num_lat, 192);
}

TEST(SymmetryLattice, CompletingCentringVectors) {
    struct Case {
        std::vector<Legacy_Tr> given;
        std::string letter;
        std::vector<Legacy_Tr> result;
    };
    // The count goes in and comes out, and the null vector never appears in a result. Sums are
    // taken into the cell: (0,1/2,1/2) + (1/2,0,1/2) gives (1/2,1/2,0). A duplicate or a null
    // vector is dropped, and 0.0001 still counts as null. A given (1,1/2,1/2) is kept unreduced
    // beside (0,1/2,1/2), so the pair is named "Z" and not "A".
    const Case cases[] = {
        {{}, "P", {}},
        {{{H, H, 0}}, "C", {{H, H, 0}}},
        {{{0, H, H}, {H, 0, H}}, "F", {{0, H, H}, {H, 0, H}, {H, H, 0}}},
        {{{T2, T1, T1}}, "R", {{T2, T1, T1}, {T1, T2, T2}}},
        {{{H, H, 0}, {H, H, 0}}, "C", {{H, H, 0}}},
        {{{0, 0, 0}, {H, H, H}}, "I", {{H, H, H}}},
        {{{H, 0, 0}}, "Z", {{H, 0, 0}}},
        {{{T1, 0, 0}}, "Z", {{T1, 0, 0}, {T2, 0, 0}}},
        {{{1, H, H}}, "Z", {{1, H, H}, {0, H, H}}},
        {{{0, 0, 0}, {0.0001f, 0, 0}}, "P", {}},
        {{{0, H, H}, {H, 0, H}, {H, H, 0}}, "F", {{0, H, H}, {H, 0, H}, {H, H, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter + std::to_string(c.given.size()));
        // All 192 columns are provided whatever the number of given vectors, because the completed
        // set is written into the same array.
        vtlo::Col_Matrix<float> m(3, 192);
        for (std::size_t j = 0; j < c.given.size(); ++j)
            for (int i = 1; i <= 3; ++i) m(i, static_cast<int>(j + 1)) = c.given[j][static_cast<std::size_t>(i - 1)];
        int32_t count = static_cast<int32_t>(c.given.size());
        vtlo::Fixed_String letter(20, "xx");
        Legacy_Complete_Centring(count, m, letter);
        // Compared at full width: the "xx" from before has to be gone and the rest filled with
        // blanks.
        EXPECT_EQ(letter.Str(), vtlo::Fixed_Text(c.letter, 20));
        std::vector<Legacy_Tr> got;
        for (int j = 1; j <= count; ++j) got.push_back({m(1, j), m(2, j), m(3, j)});
        Expect_Vectors(got, c.result);
    }
}

TEST(SymmetryLattice, CompletionBeyondTheColumnsIsRefused) {
    // Three twelfths generate 1727 centring vectors; 192 columns hold 191 more.
    std::vector<float> buffer(3 * 194, -7.0f);
    // The view covers 192 of the 194 columns in the buffer. The last two keep -7 and show any
    // write beyond the end.
    vtlo::Mat_View<float> m = vtlo::Col_View(buffer.data(), 3, 192);
    const float twelfth = 1.0f / 12;
    // Each inner row is one vector, stored below as one column of the view.
    const float given[3][3] = {{twelfth, 0, 0}, {0, twelfth, 0}, {0, 0, twelfth}};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = given[j - 1][i - 1];
    int32_t count = 3;
    vtlo::Fixed_String letter(1);
    Legacy_Clear_Symmetry_Error();
    Legacy_Complete_Centring(count, m, letter);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Legacy_Complete_Centring: the completed set needs more columns than the array has");
    // The count stops at the number of columns, so after this error the array is full and the set
    // in it is not closed.
    EXPECT_EQ(count, 192);
    for (std::size_t k = 3 * 192; k < buffer.size(); ++k) EXPECT_EQ(buffer[k], -7.0f);  // nothing past the columns

    // One more than the columns there are: refused with another message, since the count cannot be
    // right before any vector is completed.
    count = 193;
    Legacy_Clear_Symmetry_Error();
    Legacy_Complete_Centring(count, m, letter);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Legacy_Complete_Centring: more vectors than the columns of the array");
}

TEST(SymmetryGenerators, ClosingSeitzTables) {
    // Turns texts into Seitz matrices and closes them under the lattice with the given index. The
    // error is cleared in each call, so the flag checked afterwards belongs to the last closing.
    // The table is the caller's and is used again from case to case.
    auto close = [](const std::vector<std::string>& texts, int32_t index, Legacy_Seitz_Table& table) {
        std::vector<Legacy_Seitz> gens;
        for (const std::string& t : texts) {
            const SYM_OPER_TYPE op = Op(t);
            gens.push_back(Legacy_Seitz_From_Op(op.rot, op.tr));
        }
        Legacy_Clear_Symmetry_Error();
        return Legacy_Close_Generator_Table(gens, index, {}, table);
    };
    // column 4 of entry m: the translation in twelfths
    auto t = [](const Legacy_Seitz& s) { return std::array<int32_t, 3>{s[12], s[13], s[14]}; };
    Legacy_Seitz_Table table;
    struct Case {
        std::vector<std::string> gens;
        int32_t index, count;
    };
    // The count includes the identity, which is there even without a generator. "y,-x+y,-z" is -3,
    // whose powers give six entries. In the last case the quotient of the two generators is the
    // translation (0,0,1/2). Under lattice P it is no lattice vector, so it takes an entry of its
    // own and the count is 4, not 2.
    const Case cases[] = {
        {{}, 1, 1},
        {{"-x,-y,z"}, 1, 2},
        {{"-y,x,z"}, 1, 4},
        {{"y,-x+y,-z"}, 1, 6},
        {{"-x+1/2,-y+1/2,z"}, 4, 2},
        {{"-x,-y,z+1/3"}, 7, 2},  // (0,0,4) and (0,0,8) differ from entries by F lattice vectors
        {{"-x,-y,z", "-x,-y,z+1/2"}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gens.empty() ? "none" : c.gens[0]);
        EXPECT_TRUE(close(c.gens, c.index, table));
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_EQ(table.count, c.count);
    }
    // Lattice C: the generator is held unreduced.
    close({"-x+1/2,-y+1/2,z"}, 4, table);
    // 6 twelfths are 1/2. Under lattice C this translation is equivalent to none, but the entry
    // keeps what was given.
    EXPECT_EQ(t(table.entry[1]), (std::array<int32_t, 3>{6, 6, 0}));

    // Lattice P, a 2-fold with (0, 0, 1/3): six entries in the order of the closing.
    EXPECT_TRUE(close({"-x,-y,z+1/3"}, 1, table));
    // ASSERT, because the loop below reads six entries.
    ASSERT_EQ(table.count, 6);
    // The entries are the powers of the generator. Each step adds 4 twelfths and drops 12, giving
    // 0, 4, 8, 0, 4, 8, and every odd power is a 2-fold.
    const int32_t third[6] = {0, 4, 8, 0, 4, 8};
    const bool twofold[6] = {false, true, false, true, false, true};
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(table.entry[static_cast<std::size_t>(m)][14], third[m]) << m;
        // The first diagonal element is enough to tell the two kinds apart: -1 for the 2-fold and
        // 1 for a pure translation.
        EXPECT_EQ(table.entry[static_cast<std::size_t>(m)][0], twofold[m] ? -1 : 1) << m;
    }

    // The 24 rotations of 432 fill the table exactly.
    std::vector<std::string> cubic;
    // Starts at 1 to leave out the identity, which the table holds already: 1 + 23 = 24 entries.
    for (std::size_t k = 1; k < 24; ++k) {
        vtlo::Fixed_String s(50);
        Legacy_Op_String(legacy_rot_mat()[k], {0, 0, 0}, s);
        cubic.push_back(std::string(s.Trimmed()));
    }
    EXPECT_TRUE(close(cubic, 1, table));
    EXPECT_EQ(table.count, 24);

    // A 25th entry in the closing.
    EXPECT_FALSE(close({"-y,x,z", "z,x,y", "x,-y,-z+1/2"}, 1, table));
    // The first 40 characters reach to the end of the number, with the blanks in front of it. The
    // text after them is not compared.
    EXPECT_EQ(legacy_symm_error_mess.Str().substr(0, 40), " Dimension of Table exceeded (II):    25");
    // The count stays at 24, so the entry that did not fit is not counted.
    EXPECT_EQ(table.count, 24);

    // 24 generators are refused before anything is loaded.
    cubic.push_back("-y,x-y,z");
    EXPECT_FALSE(close(cubic, 1, table));
    EXPECT_EQ(Message(), " Dimension of Table exceeded (I)");
    EXPECT_EQ(table.count, 1);
    for (std::size_t m = 1; m < 24; ++m) {
        // An entry that is not in use is zero except for the corner element, which is 1.
        Legacy_Seitz cleared{};
        cleared[15] = 1;
        EXPECT_EQ(table.entry[m], cleared);
    }
}

TEST(SymmetryGenerators, GroupsFromGenerators) {
    struct Case {
        std::string name;
        std::vector<std::string> gens;
        std::string symbol;
        int32_t index, centro, n, num_gen, system;
        std::string bravais;
        Legacy_Tr centre;
        // Without the null vector, so P has an empty list here, while the global list would still
        // show one vector.
        std::vector<Legacy_Tr> vectors;  // the optional result
    };
    // n counts the reduced list, without the centring and without the half that the inversion
    // gives: -3 alone has six operators and n = 3. num_gen counts the generators left once
    // translations and inversions are taken out, so C 2 from two generators has 1. Equal rotations
    // give a centring vector through the difference of their translations: (2/3,1/3,2/3) -
    // (0,0,1/3) = (2/3,1/3,1/3) for R.
    const Case cases[] = {
        {"none", {}, "P", 1, 1, 1, 0, 1, "aP", {0, 0, 0}, {}},
        {"1 and -1", {"x,y,z", "-x,-y,-z"}, "P", 1, 2, 1, 0, 1, "aP", {0, 0, 0}, {}},
        {"C 2", {"x+1/2,y+1/2,z", "-x,y,-z"}, "C", 4, 1, 2, 1, 2, "mC", {0, 0, 0}, {{H, H, 0}}},
        {"R from equal rotations", {"-y,x-y,z+1/3", "-y+2/3,x-y+1/3,z+2/3"}, "R", 6, 1, 3, 1, 5, "hR", {0, 0, 0},
         {{T2, T1, T1}, {T1, T2, T2}}},
        {"I from equal rotations", {"-x,-y,z", "-x+1/2,-y+1/2,z+1/2"}, "I", 5, 1, 2, 1, 2, "mI", {0, 0, 0},
         {{H, H, H}}},
        // pure translations modulo the cell: (1,1/2,1/2) is A, a whole-cell
        // one the identity (x+1,y,z with -1: P -1 of two operators, not four)
        {"(1,1/2,1/2)", {"x+1,y+1/2,z+1/2"}, "A", 2, 1, 1, 0, 1, "aA", {0, 0, 0}, {{0, H, H}}},
        {"(1,0,0) and -1", {"x+1,y,z", "-x,-y,-z"}, "P", 1, 2, 1, 0, 1, "aP", {0, 0, 0}, {}},
        {"(1/2,1/2,1) and -1", {"x+1/2,y+1/2,z+1", "-x,-y,-z"}, "C", 4, 2, 1, 0, 1, "aC", {0, 0, 0}, {{H, H, 0}}},
        {"F from two vectors", {"x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, "F", 7, 1, 1, 0, 1, "aF", {0, 0, 0},
         {{H, H, 0}, {H, 0, H}, {0, H, H}}},
        {"-1 from a pair", {"-x,-y,z", "x,y,-z"}, "P", 1, 2, 2, 1, 2, "mP", {0, 0, 0}, {}},
        {"-3 alone", {"y,-x+y,-z"}, "P", 1, 2, 3, 1, 5, "hP", {0, 0, 0}, {}},
        {"4 and 3", {"-y,x,z", "z,x,y"}, "P", 1, 1, 24, 2, 7, "cP", {0, 0, 0}, {}},
        {"-1 off the origin", {"-x+1/2,-y,-z+1/2", "-x,y,-z"}, "P", 1, 0, 2, 1, 2, "mP", {0.25f, 0, 0.25f}, {}},
        // Two inversions differ by a centring translation: C, with -1 at the origin.
        {"-1 (1/2,1/2,0) then -1", {"-x+1/2,-y+1/2,-z", "-x,-y,-z"}, "C", 4, 2, 1, 0, 1, "aC", {0, 0, 0},
         {{H, H, 0}}},
        {"-1 then -1 (1/2,1/2,0)", {"-x,-y,-z", "-x+1/2,-y+1/2,-z"}, "C", 4, 2, 1, 0, 1, "aC", {0, 0, 0},
         {{H, H, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default capacity of 384 leaves room for every group here, so no case can fail for
        // lack of space.
        const Generated g = From_Generators(c.gens);
        EXPECT_FALSE(g.error) << g.message;
        EXPECT_EQ(g.symbol, c.symbol);
        EXPECT_EQ(g.index, c.index);
        EXPECT_EQ(g.centro, c.centro);
        EXPECT_EQ(g.n, c.n);
        EXPECT_EQ(g.num_gen, c.num_gen);
        EXPECT_EQ(g.system, c.system);
        EXPECT_EQ(g.bravais, c.bravais);
        EXPECT_EQ(g.centre, c.centre);
        EXPECT_EQ(g.count, static_cast<int32_t>(c.vectors.size()));
        // The vectors are allocated even for P, then with no columns. A caller can ask for Cols()
        // without another check.
        ASSERT_TRUE(g.vectors.Allocated());
        std::vector<Legacy_Tr> got;
        for (int j = 1; j <= g.vectors.Cols(); ++j) got.push_back({g.vectors(1, j), g.vectors(2, j), g.vectors(3, j)});
        Expect_Vectors(got, c.vectors);
        // Needed before the first operator is read below.
        ASSERT_FALSE(g.ops.empty());
        // The identity is the first operator of the result, also when the generators did not
        // contain it.
        EXPECT_TRUE(Legacy_Equal_Symop(g.ops[0], Op("x,y,z")));
    }
    // R with A: the completion names more than three vectors Z.
    const Generated z = From_Generators({"x+2/3,y+1/3,z+1/3", "x,y+1/2,z+1/2"});
    // Legacy_Get_Lattice_Type gives 'R' for the same two translations. Here their sums are added
    // before the lattice is named, and the completed set is no R lattice.
    EXPECT_EQ(z.index, 8);
    EXPECT_EQ(z.symbol, "Z");
    EXPECT_GT(z.count, 3);
}

TEST(SymmetryGenerators, InversionFromAPairOfOppositeRotations) {
    // g_j g_i^-1 of (R, t_i) and (-R, t_j) is the inversion with translation
    // t_i + t_j, whatever their order: its centre is (t_i + t_j)/2, and one
    // that differs from the origin by a centring vector is at the origin.
    struct Case {
        std::string name;
        std::vector<std::string> gens;
        int32_t centro, n;
        Legacy_Tr centre;
        // Every operator modulo the cell, with inversion and centring applied. The case C, 4 and
        // -4 has 4 * 2 * 2 = 16 of them.
        std::set<std::string> full;
    };
    // The origins are chosen so that the translations are neither 0 nor 1/2. For those two values
    // a sum and a difference agree modulo the cell, and a wrong sign would go unnoticed.
    const float s = 1.0f / 6, tw = 1.0f / 12, q = 0.25f;
    const Case cases[] = {
        // P 2/m with its origin at (1/6,1/12,1/3): the difference of the
        // translations would put the centre at (1/6,5/12,1/3).
        {"2 and m", {"-x+1/3,y,-z+2/3", "x,-y+1/6,z"}, 0, 2, {s, tw, T1},
         {"x,y,z", "-x+1/3,y,-z+2/3", "-x+1/3,-y+1/6,-z+2/3", "x,-y+1/6,z"}},
        {"m and 2", {"x,-y+1/6,z", "-x+1/3,y,-z+2/3"}, 0, 2, {s, tw, T1},
         {"x,y,z", "-x+1/3,y,-z+2/3", "-x+1/3,-y+1/6,-z+2/3", "x,-y+1/6,z"}},
        // P 21/c with its origin at (1/6,1/4,1/12).
        {"21 and c", {"-x+1/3,y+1/2,-z+2/3", "x,-y,z+1/2"}, 0, 2, {s, q, tw},
         {"x,y,z", "-x+1/3,y+1/2,-z+2/3", "-x+1/3,-y+1/2,-z+1/6", "x,-y,z+1/2"}},
        // Equal translations that are no halves: the sum (1/2,1/2,0), which
        // a group holds only as a centring vector (without it the list is
        // refused, below), so the centre is the origin.
        {"C, 4 and -4", {"x+1/2,y+1/2,z", "-y+1/4,x+1/4,z", "y+1/4,-x+1/4,-z"}, 2, 4, {0, 0, 0},
         {"x,y,z", "-y+1/4,x+1/4,z", "-x,-y+1/2,z", "y+3/4,-x+1/4,z", "-x+1/2,-y+1/2,-z", "y+1/4,-x+1/4,-z",
          "x+1/2,y,-z", "-y+3/4,x+1/4,-z", "x+1/2,y+1/2,z", "-y+3/4,x+3/4,z", "-x+1/2,-y,z", "y+1/4,-x+3/4,z",
          "-x,-y,-z", "y+3/4,-x+3/4,-z", "x,y+1/2,-z", "-y+1/4,x+3/4,-z"}},
        // C: the sum (1/2,1/2,0) is a centring vector, the centre the origin.
        {"C, 2 and m", {"x+1/2,y+1/2,z", "-x+1/4,-y+1/4,z", "x+1/4,y+1/4,-z"}, 2, 2, {0, 0, 0},
         {"x,y,z", "-x+1/4,-y+1/4,z", "-x,-y,-z", "x+3/4,y+3/4,-z", "x+1/2,y+1/2,z", "-x+3/4,-y+3/4,z",
          "-x+1/2,-y+1/2,-z", "x+1/4,y+1/4,-z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Generated g = From_Generators(c.gens);
        // ASSERT leaves the test here, since a list from a failed run is not worth expanding.
        ASSERT_FALSE(g.error) << g.message;
        EXPECT_EQ(g.centro, c.centro);
        EXPECT_EQ(g.n, c.n);
        // Halves of sums of thirds and sixths are rounded in float, hence the tolerance.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(g.centre[i], c.centre[i], 1e-6) << i;
        // Must follow its own run directly, because the expansion takes the centring from the
        // global state that the run has left.
        EXPECT_EQ(Expanded(g), c.full);
    }
}

TEST(SymmetryGenerators, InversionArisingOnlyByClosure) {
    // P 4/m from a 4-fold and a mirror: the reduced list is the proper half.
    const Generated g = From_Generators({"-y,x,z", "x,y,-z"});
    EXPECT_FALSE(g.error) << g.message;
    // The group has eight operators. Four are listed, and the other four follow from centro = 2.
    EXPECT_EQ(g.n, 4);
    EXPECT_EQ(g.centro, 2);
    EXPECT_EQ(g.system, 4);
    EXPECT_EQ(g.bravais, "tP");
    // A positive type is a proper rotation, so the mirror that was given as a generator is not in
    // the list itself.
    for (const SYM_OPER_TYPE& op : g.ops) EXPECT_GT(Legacy_Rotation_Type(op.rot), 0);
    const std::set<std::string> full = Expanded(g);
    EXPECT_EQ(full, (std::set<std::string>{"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "-x,-y,-z", "y,-x,-z", "x,y,-z",
                                           "-y,x,-z"}));
    SPACE_GROUP_TYPE spg;
    spg.numops = g.n;
    // Carries the inversion over to the record. With 1 in its place the same four rotations would
    // be named "4".
    spg.centred = g.centro;
    spg.symop.Allocate(g.n);
    // The record counts its operators from 1 and the result list from 0.
    for (int32_t k = 1; k <= g.n; ++k) spg.symop(k) = g.ops[static_cast<std::size_t>(k - 1)];
    vtlo::Fixed_String laue(5), pg(5);
    Legacy_Laue_And_Point_Group(spg, laue, pg);
    EXPECT_EQ(laue.Trimmed(), "4/m");
    EXPECT_EQ(pg.Trimmed(), "4/m");

    // An inversion off the origin from a 2-fold and a mirror.
    const Generated h = From_Generators({"-x+1/2,-y,z", "x,y,-z+1/2"});
    EXPECT_EQ(h.n, 2);
    // The 2-fold and the mirror are opposite rotations, and half the sum of their translations,
    // (1/2,0,1/2) / 2, is the centre checked next.
    EXPECT_EQ(h.centro, 0);
    EXPECT_EQ(h.centre, (Legacy_Tr{0.25f, 0, 0.25f}));
    // Two operators, doubled by the inversion. P adds nothing to them.
    EXPECT_EQ(Expanded(h).size(), 4u);
}

TEST(SymmetryGenerators, CapacitiesAndErrors) {
    // 24 generators left after the reductions.
    std::vector<std::string> gens;
    // Without the identity, which would be taken out as a null translation: 23 generators remain.
    for (std::size_t k = 1; k < 24; ++k) {
        vtlo::Fixed_String s(50);
        Legacy_Op_String(legacy_rot_mat()[k], {0, 0, 0}, s);
        gens.push_back(std::string(s.Trimmed()));
    }
    // A 3-fold on hexagonal axes, so it equals none of the 23 and cannot be dropped as a
    // repetition.
    gens.push_back("-y,x-y,z");
    Generated g = From_Generators(gens);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.message, " Dimension of Table exceeded (I)");

    g = From_Generators({"-y,x,z", "z,x,y", "x,-y,-z+1/2"});
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.message, " Dimension of Table exceeded (II):    25");
    // The crystal system is 0 after this failure. It went in as -1, so the routine has set it.
    EXPECT_EQ(g.system, 0);

    // 192 pure translations, distinct modulo the cell.
    std::vector<std::string> pure;
    // The step i = j = k = 0 is left out, as it would be the identity and no translation. The size
    // is tested in all three loops so that they stop at exactly 192.
    for (int k = 0; k < 2 && pure.size() < 192; ++k)
        for (int i = 0; i < 12 && pure.size() < 192; ++i)
            for (int j = 0; j < 12 && pure.size() < 192; ++j)
                if (i || j || k)
                    pure.push_back("x+" + std::to_string(i) + "/12,y+" + std::to_string(j) + "/12,z+" +
                                   std::to_string(k) + "/12");
    g = From_Generators(pure);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.message, " Legacy_Group_From_Generators: more than 191 pure translations");

    // Centring translations that only products of the generators give: also
    // through an inversion taken out of them, which must take the closed
    // list onto itself (a 4-fold screw or the 4 of (1/4,1/4,0) through the
    // centre, I 41/a and B m m b at other origins without their centring)
    // and be the inversion the closing produces, if it produces one.
    for (const std::vector<std::string>& gens : std::vector<std::vector<std::string>>{
             {"-x,-y,z+1/3"},
             {"-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x,-y,-z"},
             {"-y,x,z+1/4", "-x,-y,-z"},
             {"-y+1/4,x+1/4,z", "y+1/4,-x+1/4,-z"},
             {"-x,-y+1/3,-z+7/12", "y+7/12,-x+11/12,z+1/4"},
             {"-x+2/3,y,z+1/2", "-x+2/3,-y+1/6,z+1/2", "-x+2/3,y+1/2,-z+1/6", "x+1/2,-y+1/6,z+1/2"}}) {
        // In each list a product gives a pure translation that was not among the generators. The
        // square of "-x,-y,z+1/3" is (0,0,2/3). The inversion at the origin turns "-y,x,z+1/4"
        // into "-y,x,z-1/4", which differs from it by (0,0,1/2). The routine reports this and does
        // not add the vector to the lattice itself.
        g = From_Generators(gens);
        EXPECT_TRUE(g.error) << gens[0];
        EXPECT_EQ(g.message,
                  " Legacy_Group_From_Generators: the generators imply a centring translation not given among them");
    }

    // More generators than the arrays, and a group larger than them.
    std::vector<Legacy_Rot> rot(2);
    std::vector<Legacy_Tr> tr(2);
    // n is one more than the two entries of the arrays.
    int32_t system, centro, index, n = 3, num_gen;
    vtlo::Fixed_String bravais(2), symbol(20);
    Legacy_Tr centre{};
    // Called without the two optional arguments for the centring vectors, and directly, because
    // From_Generators could not store more texts than its capacity.
    Legacy_Group_From_Generators(system, centro, index, n, rot, tr, bravais, centre, num_gen, symbol);
    EXPECT_EQ(Message(), " Legacy_Group_From_Generators: more generators than the operator arrays hold");
    // The single generator fits into two entries, but the group of the 4-fold has four operators.
    g = From_Generators({"-y,x,z"}, 2);
    EXPECT_TRUE(g.error);
    EXPECT_EQ(g.message, " Legacy_Group_From_Generators: the group has more operators than the arrays hold");
}

TEST(SymmetryAlgebra, ApplyAndProducts) {
    const SYM_OPER_TYPE a = Op("-y+1/4,x,z+1/2");
    const SYM_OPER_TYPE b = Op("x+1,-y-1/2,-z");
    // The expected values are written as the same float sums that the operator stands for, so they
    // can be compared exactly.
    EXPECT_EQ(Legacy_Apply_Op(a, {0.1f, 0.2f, 0.3f}), (Legacy_Tr{-0.2f + 0.25f, 0.1f, 0.3f + 0.5f}));
    // C = A B: C x = A (B x)
    const SYM_OPER_TYPE c = Legacy_Product_Symop(a, b);
    EXPECT_EQ(c.rot, Op("y,x,-z").rot);
    // B is applied first: y becomes -y - 1/2, and A turns that into y + 1/2 + 1/4, so the first
    // component is 3/4. The second is 1 and not 0, since this product is not reduced into the
    // cell.
    EXPECT_EQ(c.tr, (Legacy_Tr{0.75f, 1.0f, 0.5f}));
    const Legacy_Tr x{0.3f, -0.7f, 0.1f};
    const Legacy_Tr cx = Legacy_Apply_Op(c, x), abx = Legacy_Apply_Op(a, Legacy_Apply_Op(b, x));
    // The two ways add the same numbers in a different order, so the last bits may differ.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(cx[i], abx[i]);

    const SYM_OPER_TYPE d = Op("x+1,y-1/2,z"), e = Op("x+1/4,y,z");
    // The sum of the translations is (1.25, -0.5, 0). Reduction is the default, as the call with
    // true confirms, and takes it to (0.25, 0.5, 0). With false the sum stays as it is.
    EXPECT_EQ(Legacy_Product_Symop_Reduced(d, e).tr, (Legacy_Tr{0.25f, 0.5f, 0}));
    EXPECT_EQ(Legacy_Product_Symop_Reduced(d, e, true).tr, (Legacy_Tr{0.25f, 0.5f, 0}));
    EXPECT_EQ(Legacy_Product_Symop_Reduced(d, e, false).tr, (Legacy_Tr{1.25f, -0.5f, 0}));
}

TEST(SymmetryAlgebra, EqualityAndEquivalence) {
    // Sets the translation as a number and not through the text, which allows values such as
    // 0.00019.
    auto with = [](const std::string& rot, Legacy_Tr t) {
        SYM_OPER_TYPE op = Op(rot);
        op.tr = t;
        return op;
    };
    // Equality has a tolerance, which takes in 0.00019, but it is not modulo the cell: a shift by
    // 1 is a different operator.
    EXPECT_TRUE(Legacy_Equal_Symop(with("x,y,z", {0, 0, 0}), with("x,y,z", {0.00019f, 0, 0})));
    EXPECT_FALSE(Legacy_Equal_Symop(with("x,y,z", {0, 0, 0}), with("x,y,z", {1, 0, 0})));
    EXPECT_FALSE(Legacy_Equal_Symop(with("x,y,z", {0, 0, 0}), with("x,-y,z", {0, 0, 0})));

    // Z uses the current centring, so the state is set to P first. (1/2,0,0) is then no vector of
    // it.
    Legacy_Set_Lattice("P");
    struct Case {
        Legacy_Tr a, b;
        std::string lattice;
        bool equiv;
    };
    // A difference of whole cells is equivalent under every letter tried, even the unknown "Q".
    // The letter may be small and may have trailing blanks, but "CC" does not count as C. The
    // translation is taken modulo the cell: (0,1/2,3/2) is the A vector.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, -1}, "P", true},   {{0, 0, 0}, {1, 0, -1}, "Q", true},
        {{H, H, 0}, {0, 0, 0}, "c", true},    {{H, H, 0}, {0, 0, 0}, "I", false},
        {{H, H, 0}, {0, 0, 0}, "F", true},    {{H, H, 0}, {0, 0, 0}, "C  ", true},
        {{H, H, 0}, {0, 0, 0}, "CC", false},  {{H, H, 0}, {0, 0, 0}, "P", false},
        {{T1, T2, T2}, {0, 0, 0}, "R", true}, {{T1, T2, T2}, {0, 0, 0}, "r", true},
        {{T1, T2, T2}, {0, 0, 0}, "z", false}, {{H, 0, 0}, {0, 0, 0}, "Z", false},
        {{0, H, 1.5f}, {0, 0, 0}, "a", true}, {{H, 0, H}, {0, 0, 0}, "B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lattice);
        EXPECT_EQ(Legacy_Equiv_Symop(with("-x,y,-z", c.a), with("-x,y,-z", c.b), c.lattice), c.equiv);
    }
    // The translations would agree under C, but the rotations differ, and no lattice makes up for
    // that.
    EXPECT_FALSE(Legacy_Equiv_Symop(with("-x,y,-z", {H, H, 0}), with("-x,y,z", {0, 0, 0}), "C"));
    // Z takes the current centring vectors from the second on.
    const float v[] = {H, 0, 0};
    Legacy_Set_Lattice("Z", 1, vtlo::Col_View<const float>(v, 3, 1));
    EXPECT_TRUE(Legacy_Equiv_Symop(with("x,y,z", {H, 0, 0}), with("x,y,z", {0, 0, 0}), "Z"));
    // Unlike the other letters, Z has to be a capital.
    EXPECT_FALSE(Legacy_Equiv_Symop(with("x,y,z", {H, 0, 0}), with("x,y,z", {0, 0, 0}), "z"));

    const std::vector<SYM_OPER_TYPE> list = {Op("x,y,z"), Op("-x,y,-z"), Op("-x,-y,z+1/2"), Op("x,-y,z"), Op("-x,-y,-z")};
    // True means that the operator is not in the list. With a count of 0 nothing is compared, and
    // the answer is true although the list holds the operator.
    EXPECT_TRUE(Legacy_Symop_Not_In_List(Op("-x,-y,z+1/2"), 0, list));
    EXPECT_FALSE(Legacy_Symop_Not_In_List(Op("-x,-y,z+1/2"), 5, list));
    // The operator stands third, so a count of 2 does not reach it.
    EXPECT_TRUE(Legacy_Symop_Not_In_List(Op("-x,-y,z+1/2"), 2, list));
    // Same rotation as the third entry, but without its 1/2 along z: both parts have to agree.
    EXPECT_TRUE(Legacy_Symop_Not_In_List(Op("-x,-y,z"), 5, list));
    EXPECT_FALSE(Legacy_Symop_Not_In_List(Op("-x,-y,-z"), 9, list));  // a count beyond the list reads the list
}

TEST(SymmetryAlgebra, LatticeTranslationsAndHexagonalAxes) {
    // Two columns, (0,1/2,1/2) and (1/2,1/2,0).
    const float t[] = {0, H, H, H, H, 0};
    const auto list = vtlo::Col_View<const float>(t, 3, 2);
    struct Case {
        Legacy_Tr v;
        bool result;
        int32_t index;
    };
    // A whole-cell vector is a lattice translation with index 0, and a vector that is not found
    // also gives index 0. Only the returned value tells them apart. (0,-1/2,3/2) reduces to the
    // first column.
    const Case cases[] = {{{1, 0, 2}, true, 0}, {{H, H, 0}, true, 2}, {{0, -H, 1.5f}, true, 1}, {{0.25f, 0, 0}, false, 0}};
    for (const Case& c : cases) {
        // 9 is neither a column nor 0, so each case shows that the index is written.
        int32_t index = 9;
        EXPECT_EQ(Legacy_Lattice_Trans_Index(c.v, list, 2, index), c.result);
        EXPECT_EQ(index, c.index);
    }
    int32_t index = 9;
    // (1/2,1/2,0) is the second column and is found only when the count takes it in.
    EXPECT_FALSE(Legacy_Lattice_Trans_Index({H, H, 0}, list, 1, index));  // only the first n columns

    auto rots = [](const std::vector<std::string>& texts) {
        std::vector<Legacy_Rot> r;
        for (const std::string& s : texts) r.push_back(Op(s).rot);
        return r;
    };
    EXPECT_FALSE(Legacy_Hexagonal_Axes(1, rots({"x,y,z"})));
    EXPECT_TRUE(Legacy_Hexagonal_Axes(2, rots({"x,y,z", "-y,x-y,z"})));
    // The 3-fold is in the list, but the count of 1 stops at the identity.
    EXPECT_FALSE(Legacy_Hexagonal_Axes(1, rots({"x,y,z", "-y,x-y,z"})));
    EXPECT_TRUE(Legacy_Hexagonal_Axes(2, rots({"x,y,z", "x-y,-y,-z"})));  // the second column
    EXPECT_TRUE(Legacy_Hexagonal_Axes(2, rots({"x,y,z", "x,y,x+z"})));    // the first column
    EXPECT_FALSE(Legacy_Hexagonal_Axes(2, rots({"x,y,z", "x+z,y,z"})));   // only the first two columns
    // All eight matrices are diagonal, so nothing points to hexagonal axes however many operators
    // there are.
    EXPECT_FALSE(Legacy_Hexagonal_Axes(
        8, rots({"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "-x,-y,-z", "x,y,-z", "-x,y,z", "x,-y,z"})));
}

TEST(SymmetryAlgebra, EqualGroupsAndCentringRecords) {
    // Sets only multip and the operator texts. The comparison has to be decided by these.
    auto group = [](const std::vector<std::string>& texts) {
        SPACE_GROUP_TYPE g;
        g.multip = static_cast<int32_t>(texts.size());
        g.symb_op.Allocate(g.multip);
        for (int32_t k = 1; k <= g.multip; ++k) g.symb_op(k) = texts[static_cast<std::size_t>(k - 1)];
        return g;
    };
    // Two empty records are not equal: without operators there is nothing to agree on.
    EXPECT_FALSE(Legacy_Equal_Groups(SPACE_GROUP_TYPE{}, SPACE_GROUP_TYPE{}));
    // The order of the operators does not matter.
    EXPECT_TRUE(Legacy_Equal_Groups(group({"x,y,z", "-x,y,-z"}), group({"-x,y,-z", "x,y,z"})));
    EXPECT_FALSE(Legacy_Equal_Groups(group({"x,y,z", "-x,y,-z"}), group({"x,y,z", "x,-y,z"})));
    // The first list is contained in the second, but different counts are enough to make the
    // groups unequal.
    EXPECT_FALSE(Legacy_Equal_Groups(group({"x,y,z"}), group({"x,y,z", "-x,y,-z"})));

    LATTICE_CENTRING_TYPE c;
    // A value from before, to show that the allocation sets the flag back to 0.
    c.centring_flag = 5;
    Legacy_Allocate_Centring(c, 0);
    // A count of 0 gives an allocated array without columns, which is not the same as no array.
    EXPECT_TRUE(c.ltr.Allocated());
    EXPECT_EQ(c.ltr.Cols(), 0);
    EXPECT_EQ(c.num_vec, 0);
    EXPECT_EQ(c.centring_flag, 0);
    Legacy_Allocate_Centring(c, -2);
    EXPECT_EQ(c.ltr.Cols(), 0);
    // A negative count is stored as it is given, while the array has no columns. num_vec and
    // Cols() do not agree then.
    EXPECT_EQ(c.num_vec, -2);
    Legacy_Allocate_Centring(c, 3, true);
    // The last argument adds a fourth row to the usual three, and the new elements start at 0.
    EXPECT_EQ(c.ltr.Rows(), 4);
    EXPECT_EQ(c.ltr.Cols(), 3);
    EXPECT_EQ(c.ltr(4, 3), 0.0f);
    Legacy_Allocate_Centring(c, 2, false);
    // The record is allocated anew with each call, so the fourth row from the call before is gone.
    EXPECT_EQ(c.ltr.Rows(), 3);
}
