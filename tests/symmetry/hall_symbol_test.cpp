// Hall symbols written from groups: the operator words of a group (choice of
// the generators, translation letters, shifts, the full scan of a cubic
// group), and the symbols of generator lists (the -1 and 1' forms, the
// trigonal -3' rule, lattice and anti-translation letters in Hall's
// alphabet, origin shifts, the warning of a generator no legal symbol holds,
// and the read-back check with the cases it refuses).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "tests/support/group_fixture.h"

using namespace vtlo;
using vtlo_test::Gen_String_Group;
using vtlo_test::Hall_Group;

namespace {

using Shift = std::optional<std::array<int32_t, 3>>;

std::vector<std::string> Split(const std::string& gens) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = gens.find(';', start);
        out.push_back(gens.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

std::vector<std::string> Hall_Generators(const std::string& hall) {
    std::vector<std::string> gen;
    int32_t ngen = 0;
    Clear_Error();
    Get_Generators_from_Hall(hall, gen, ngen);
    EXPECT_EQ(Lib_Error.ierr, 0) << hall << ": " << Lib_Error.msg;
    return gen;
}

std::set<std::string> Operators(const SPG_TYPE& g) {
    return std::set<std::string>(g.symb_op.begin(), g.symb_op.begin() + g.multip);
}

struct Written {
    std::string symbol, printed;
    int32_t ierr;
    std::string msg;
};

Written Write(const std::vector<std::string>& gen, Shift shift = std::nullopt) {
    testing::internal::CaptureStdout();
    Written w;
    w.symbol = Get_Hall_from_SpG(static_cast<int32_t>(gen.size()), gen, shift);
    w.printed = testing::internal::GetCapturedStdout();
    w.ierr = Lib_Error.ierr;
    w.msg = Lib_Error.msg;
    return w;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> w(35);
    int32_t n = 0;
    Get_Words(text, w, n);
    w.resize(static_cast<std::size_t>(n));
    return w;
}

}  // namespace

TEST(HallGenerators, WordsOfGroups) {
    const struct {
        const char* gens;   // generator text of the group
        const char* text;   // result, blanks kept
    } cases[] = {
        {"-x,-y,z", " 2"},
        {"-x,-y,z+1/2", " 2c"},
        {"-x,y,-z", " 2y"},   // no rotation along z: entry 1 is the principal
        {"-x+1/2,-y+1/2,-z+1/2", "-1n"},
        {"-x+3/4,-y+3/4,-z+3/4", "-1nuv"},
        {"x+1/2,y+1/2,z", " 0"},   // identity and centring only: the untouched entry
        {"-x,-y,-z", " 0"},        // -1 at the origin gives no word
        {"-y,x,z;x,-y,-z", " 4   2"},
        {"x-y,x,z+1/6", " 61"},
        {"x-y,x,z+1/2", " 6c"},   // 6-fold with (0,0,6): "21" becomes "c"
        {"-y,x-y,z+2/3", " 32"},
        {"-y,x,z+3/4", " 4cw"},
        {"-y,x,z,-1", " 4'"},
        {"x,y,z,-1;-x,-y,z", " 2"},   // 1' never gives a word
    };
    for (const auto& c : cases) {
        const SPG_TYPE g = Gen_String_Group(c.gens);
        EXPECT_EQ(Get_Hall_Generators(g), c.text) << c.gens;
    }
    // Groups read from Hall symbols: the second generator along a (tetragonal)
    // or a-b (hexagonal) without its axis symbol; the three-fold along a+b+c
    // third; an inversion with translation fourth, found after the first ten
    // (order, axis) entries.
    const struct {
        const char* hall;
        std::vector<std::string> words;
    } halls[] = {
        {"P 4 2", {"4", "2"}},
        {"P 6 2", {"6", "2"}},
        {"P 3* 2", {"3*", "2"}},   // no rotation along z: entry 1, then the first free ^
        {"P 4n 2 3 -1n", {"4n", "2", "3", "-1n"}},
        {"P 4n 2 3", {"4n", "2", "3"}},
        {"F 4d 2 3 -1ad", {"4d", "2", "3", "-1ad"}},
    };
    for (const auto& h : halls) EXPECT_EQ(Words(Get_Hall_Generators(Hall_Group(h.hall))), h.words) << h.hall;
}

TEST(HallGenerators, OriginShift) {
    const SPG_TYPE g = Gen_String_Group("-y,x,z");
    // (3,0,0): -y,x,z becomes the same rotation with translation (-1/4,1/4,0).
    EXPECT_EQ(Words(Get_Hall_Generators(g, std::array<int32_t, 3>{3, 0, 0}))[0], "4auv");
    EXPECT_EQ(Words(Get_Hall_Generators(g, std::array<int32_t, 3>{0, 0, 3}))[0], "4");
    const SPG_TYPE i = Gen_String_Group("-x,-y,-z");
    // The inversion moves by twice the shift.
    EXPECT_EQ(Get_Hall_Generators(i, std::array<int32_t, 3>{-3, -3, -3}), "-1n");
    EXPECT_EQ(Get_Hall_Generators(i, std::array<int32_t, 3>{-3, 0, 0}), "-1a");
    EXPECT_EQ(Get_Hall_Generators(i, std::array<int32_t, 3>{-6, 0, 0}), " 0");
    // Extreme shifts are worked exactly; a symbol that cannot hold them is refused.
    const std::array<int32_t, 3> extreme{INT32_MIN, INT32_MAX, 0};
    EXPECT_FALSE(Get_Hall_Generators(g, extreme).empty());
    const std::vector<std::string> gen{"-y,x,z"};
    EXPECT_EQ(Get_Hall_from_SpG(1, gen, extreme), "  ");
    EXPECT_EQ(Lib_Error.ierr, 1);   // translation (1,0,0): no letters
}

TEST(HallFromSpG, SymbolsOfGeneratorLists) {
    const struct {
        const char* gens;
        Shift shift;
        const char* symbol;
    } cases[] = {
        {"-x,-y,-z", {}, "-P 1 "},
        {"x,y,z,-1", {}, "P 1'"},
        {"-x,-y,-z,-1", {}, "P -1'"},
        {"-x,-y,z", {}, "P 2 "},
        {"-x,-y,z+1/2", {}, "P 2c "},
        {"x,y,-z;-x,-y,-z,-1", {}, "P 2' -1'"},               // "-2" written "2'"
        {"x,y,-z;x,-y,-z;-x,-y,-z,-1", {}, "P 2' 2 -1'"},    // orthorhombic: "-2" written "2'"
        {"x+1/4,y,z", {}, "X 1 1u "},                          // lattice word only behind X
        {"x+1/2,y,z,-1", {}, "P 1 1'a"},
        {"x,y,z+1/2,-1", {}, "P 1 1'c"},                      // triclinic anti-translation c
        {"-x,-y,-z;x,y,z+1/2,-1", {}, "-P 1 1'c"},
        {"-x,-y,z;x+1/2,y+1/2,z+1/2,-1", {}, "P 2 1'I"},
        {"-x,-y,z;x,y+1/2,z+1/2,-1", {}, "P 2 1'A"},
        {"-x,-y,z;x+1/2,y+1/2,z;x+1/2,y+1/2,z+1/2,-1", {}, "C 2 1'n"},   // no letter for C: the word
        {"-y,x-y,z;x+2/3,y+1/3,z+1/3;x+1/3,y+2/3,z+2/3;x,y,z+1/2,-1", {}, "R 3 1'I"},
        {"-y,x-y,z;x,y,z,-1", {}, "P 3 1'"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> gen = Split(c.gens);
        const Written w = Write(gen, c.shift);
        EXPECT_EQ(w.symbol, c.symbol) << c.gens;
        EXPECT_EQ(w.ierr, 0) << c.gens << ": " << w.msg;
        EXPECT_EQ(w.printed, "") << c.gens;
        if (w.ierr == 0) {
            EXPECT_EQ(Operators(Hall_Group(w.symbol)), Operators(Gen_String_Group(c.gens))) << c.gens;
        }
    }
}

// Generators read from Hall symbols come back as the same symbols; the
// lattice letters are Hall's (T the reverse set, S the set (1/3,1/3,2/3),
// (2/3,2/3,1/3)); -P -3' shows the trigonal rule; the cubic settings with a
// fourth word keep it, and behind "-F" the -1 word with centring letters is
// dropped.
TEST(HallFromSpG, HallSymbolsComeBack) {
    const struct {
        const char* hall;
        Shift shift;
        const char* symbol;
    } cases[] = {
        {"T 3", {}, "T 3 "},
        {"-T 3", {}, "-T 3 "},
        {"T 3 2\"", {}, "T 3 2\" "},
        {"S 1", {}, "S 1 "},
        {"-S 1", {}, "-S 1 "},
        {"R 3", {}, "R 3 "},
        {"P -3'", {}, "P -3' "},
        {"R -3'", {}, "R -3' "},
        {"P 2 2 3 -1n", {}, "P 2 2 3 -1n "},
        {"F 2 2 3 -1d", {}, "F 2 2 3 -1d "},
        {"P 4 2 3 -1n", {}, "P 4 2 3 -1n "},
        {"P 4n 2 3 -1n", {}, "P 4n 2 3 -1n "},
        {"F 4d 2 3 -1d", {}, "F 4d 2 3 -1d "},
        {"F 4d 2 3 -1ad", {}, "F 4d 2 3 -1ad "},
        {"-F 4 2 3", {}, "-F 4 2 3 "},
        {"-F 2 2 3", {}, "-F 2 2 3 "},
        {"P 65 2 (0 0 1)", std::array<int32_t, 3>{0, 0, 1}, "P 65 2 (0  0  1)"},
        {"P 31 2c (0 0 1)", std::array<int32_t, 3>{0, 0, 1}, "P 31 2c (0  0  1)"},
        {"P 61 2 (0 0 -1)", std::array<int32_t, 3>{0, 0, -1}, "P 61 2 (0  0 -1)"},
        {"P 65 2", std::array<int32_t, 3>{0, 0, 0}, "P 65 2 "},   // a null shift appends nothing
        {"P 32 2c 1'c (0 0 -1)", std::array<int32_t, 3>{0, 0, -1}, "P 32 2c 1'c (0  0 -1)"},
    };
    for (const auto& c : cases) {
        const Written w = Write(Hall_Generators(c.hall), c.shift);
        EXPECT_EQ(w.symbol, c.symbol) << c.hall;
        EXPECT_EQ(w.ierr, 0) << c.hall << ": " << w.msg;
        EXPECT_EQ(w.printed, "") << c.hall;
        if (w.ierr == 0) {
            EXPECT_EQ(Operators(Hall_Group(w.symbol)), Operators(Hall_Group(c.hall))) << c.hall;
        }
    }
}

TEST(HallFromSpG, FailuresAndRefusedSymbols) {
    const std::string tag = "Get_Hall_from_SpG@GSPACEGROUPS: ";
    const std::string refused = tag + "The Hall symbol found does not generate the group: ";
    const struct {
        std::vector<std::string> gen;
        int32_t count;
        Shift shift;
        std::string msg;
    } cases[] = {
        {{"-x,-y,z"}, 0, {}, tag + "Number of generators is zero!"},
        {{"-x,-y,z"}, -2, {}, tag + "Number of generators is zero!"},
        {{"-x,-y,z", "x,-y,-z"}, 3, {}, tag + "Number of generators larger than the list given"},
        {{"x,y"}, 1, {}, "Check_Gener@SPACEG: Dimension must be at least 4 (3+1)"},
        // generator strings whose operator order gives words that read as another group
        {{"x,y,-z,1", "-z,-x,-y,1", "y,x,z,1"}, 3, {}, refused + "-P 4 4 3"},                       // Pm-3m
        {{"-y,x-y,z,1", "-x,-x+y,-z,1"}, 2, {}, refused + "P 3 2y"},                                // P321
        {{"x+1/2,y+1/2,z,1", "x,y,-z,1", "-z,-x,-y,1", "y,x,z,1"}, 4, {}, refused + "-C 4 4 3"},    // Fm-3m
        // a shift given for a cubic group: unshifted words, shift appended
        {Hall_Generators("-P 4 2 3"), 4, std::array<int32_t, 3>{0, 0, 1}, refused + "-P 4 2 3 (0  0  1)"},
        // an inversion away from the origin in a triclinic group
        {{"-x+1/2,-y,-z"}, 1, {}, refused + "P 1"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const std::string symbol = Get_Hall_from_SpG(c.count, c.gen, c.shift);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(symbol, "  ") << c.msg;
        EXPECT_EQ(Lib_Error.ierr, 1) << c.msg;
        EXPECT_EQ(Lib_Error.msg, c.msg);
    }
    // The group is built from the whole list, the lattice letter from the
    // first count generators only.
    const std::vector<std::string> gen{"-x,-y,z", "x+1/2,y+1/2,z"};
    EXPECT_EQ(Get_Hall_from_SpG(1, gen), "  ");
    EXPECT_EQ(Lib_Error.msg, refused + "P 2");
    EXPECT_EQ(Get_Hall_from_SpG(2, gen), "C 2 ");
    const std::vector<std::string> both{"-x,-y,z", "x,-y,-z"};
    EXPECT_EQ(Get_Hall_from_SpG(1, both), "P 2 2 ");
}

TEST(HallFromSpG, WarningOfAScrewNotAlongC) {
    const std::vector<std::string> gen{"x+1/3,-z,y-z"};
    const Written w = Write(gen);
    EXPECT_EQ(w.printed,
              " => Warning! operator: x+1/3,-z,y-z  cannot be written with a legal Hall symbol\n"
              "    A different setting of the group will be generateded.\n");
    EXPECT_EQ(w.symbol, "P 3x1 ");   // written without the check
    EXPECT_EQ(w.ierr, 0);
    // Only the first flagged generator is named; a pure translation with
    // thirds is never flagged.
    const Written two = Write({"x+2/3,y+1/3,z+1/3", "x+1/3,-z,y-z", "-x+z,y+1/3,-x"});
    EXPECT_EQ(two.printed,
              " => Warning! operator: x+1/3,-z,y-z  cannot be written with a legal Hall symbol\n"
              "    A different setting of the group will be generateded.\n");
    // With a shift no generator is flagged, and the symbol is checked.
    const Written shifted = Write(gen, std::array<int32_t, 3>{0, 0, 0});
    EXPECT_EQ(shifted.printed, "");
    EXPECT_EQ(shifted.symbol, "P 3x1 ");
    EXPECT_EQ(shifted.ierr, 0);
    // A screw along c is legal.
    const Written c = Write({"-y,x-y,z+1/3"});
    EXPECT_EQ(c.printed, "");
    EXPECT_EQ(c.symbol, "P 31 ");
}
