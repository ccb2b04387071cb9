// Set_SpaceGroup and E_Glide_To_Old_Symbol: argument errors, the e-glide
// rules with their origin suffixes, lattice letters, operator symbols, the
// spg_symb of each path, identification failures, generator texts and lists
// (long ones, superspace ones) and the Hall suffix case. The comparisons with
// gemmi and spglib over whole tables are in
// tests/python/symmetry/test_set_spacegroup_outside.py.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

// The operators of a group as (matrix, time inversion) texts, translations
// reduced into [0, 1), for set comparisons.
std::set<std::string> op_set(const SPG_TYPE& g) {
    std::set<std::string> out;
    for (int i = 0; i < g.multip; ++i) {
        SYMM_OPER_TYPE op = g.op[static_cast<std::size_t>(i)];
        const int d = op.mat.rows();
        for (int r = 1; r < d; ++r) op.mat(r, d) = Rational_Mod_One(Rational_Simplify(op.mat(r, d)));
        out.insert(Get_Symb_From_Mat(op.mat, "xyz", op.time_inv));
    }
    return out;
}

std::unique_ptr<SPG_TYPE> set_group(const std::string& text) {
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(text, g);
    return g;
}

std::unique_ptr<SPG_TYPE> set_list(const std::vector<std::string>& gen, const std::string& text = "") {
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup(text, g, static_cast<int32_t>(gen.size()), gen);
    return g;
}

const SPG_SETTING_TYPE& setting_of(const std::string& hm) {
    Set_Spg_Settings_Table();
    for (const SPG_SETTING_TYPE& r : Spg_Settings_Table)
        if (r.hm_symb == hm) return r;
    ADD_FAILURE() << "no setting " << hm;
    return Spg_Settings_Table(1);
}

const std::string Argument_Msg =
    "Set_SpaceGroup@GSPACEGROUPS: Argument not valid to set Space Group!: len_trim(Str) <= 0 .and. n_gen <= 0";

}  // namespace

// --- errors ---------------------------------------------------------------------

TEST(SetSpaceGroup, BlankTextWithoutGeneratorsIsAnArgumentError) {
    const std::vector<std::string> gen{"x,y,z", "-x,-y,-z"};
    struct Case {
        const char* text;
        std::optional<int32_t> ngen;
        bool with_list;
    };
    const Case cases[] = {{"", std::nullopt, false}, {"    ", std::nullopt, false}, {"", 0, true},
                          {"  ", -2, true}, {"", 2, false}};
    for (const Case& c : cases) {
        auto g = std::make_unique<SPG_TYPE>();  // a group held before is released
        Lib_Error.ierr = 7;
        Set_SpaceGroup(c.text, g, c.ngen, c.with_list ? std::optional<std::span<const std::string>>(gen) : std::nullopt);
        EXPECT_EQ(Lib_Error.ierr, 1) << '"' << c.text << '"';
        EXPECT_EQ(Lib_Error.msg, Argument_Msg);
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_EQ(g, nullptr);
    }
}

TEST(SetSpaceGroup, UnreadableTextsGiveTheReadersErrorAndNoGroup) {
    // "p 21/x" and "P 2yq" are refused although the Hall reader would take
    // the start of their words
    for (const char* text : {"p 21/x", "q 1", "0", "P 31 2 (0 0 4)", "P 99 7", "-1", "P 2yq", "-P 2ybc''"}) {
        auto g = set_group(text);
        EXPECT_EQ(Lib_Error.ierr, 1) << text;
        EXPECT_FALSE(Lib_Error.msg.empty()) << text;
        EXPECT_TRUE(g == nullptr || g->multip == 0) << text;
    }
    // A number outside 1..230 names no group: it is said so (before, the
    // blank Hall symbol it left was refused for its lattice letter).
    const std::pair<const char*, const char*> numbers[] = {{"231", "231"}, {"0", "0"}, {" -5", "-5"}, {"00231\t", "231"}};
    for (const auto& [text, number] : numbers) {
        auto g = set_group(text);
        EXPECT_EQ(Lib_Error.msg, std::string("Set_SpaceGroup@GSPACEGROUPS: no space group ") + number) << text;
        EXPECT_EQ(g, nullptr);
    }
}

TEST(SetSpaceGroup, SymbolsWhoseOperatorsCloseBeyondTheirLatticeAreRefused) {
    // Symbols the table lacks whose operators close into a larger group than
    // they name: a centring the rotations do not keep (F or C with a six-fold,
    // I with a three-fold on hexagonal axes, R with a four-fold) or an
    // inversion that with a screw makes a translation of no lattice ("-C 4w").
    // Before they were built silently ("R -4" with 108 operators, "C 6" with
    // 24). Valid symbols the table lacks, the same symbols as generator lists
    // and the magnetic Hall symbols with anti-translations build as before.
    struct Case {
        const char* text;
        int32_t multip;   // 0: refused
        int32_t num_lat;  // of a built group
    };
    const Case cases[] = {
        {"F 6", 0, 0},       {"C 6", 0, 0},      {"I 31", 0, 0},       {"R -4", 0, 0},
        {"F 32", 0, 0},      {"-C 4w", 0, 0},    {"-F 6", 0, 0},       {"P 2 2ab 2x", 0, 0},
        {"C 4w", 8, 1},      {"C 4 2 21", 16, 1}, {"C 4", 8, 1},       {"-C 4", 16, 1},
        {"F 2 2 2", 16, 3},  {"-P 2yc 1'C", 8, 0}, {"-P 2 2 1c'", 16, 0}, {"R 3", 9, 2},
        {"-I 4bd 2c 3", 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = set_group(c.text);
        if (c.multip == 0) {
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_EQ(Lib_Error.msg, std::string("Set_SpaceGroup@GSPACEGROUPS: The operators of the symbol ") + c.text +
                                         " are no group of its lattice (their products hold translations the "
                                         "lattice lacks)");
            EXPECT_EQ(g, nullptr);
        } else {
            ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->multip, c.multip);
            EXPECT_EQ(g->num_lat, c.num_lat);
        }
    }
    // The same generators handed over as a list are closed as given: a list
    // names no lattice of its own.
    auto g = set_list({"x+1/2,y+1/2,z", "x-y,x,z"});
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->multip, 24);
    EXPECT_EQ(g->num_lat, 3);
}

TEST(SetSpaceGroup, GeneratorCountBeyondTheListIsAnArgumentError) {
    const std::vector<std::string> gen{"x,y,z", "-x,-y,-z"};
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup("P 1", g, 3, gen);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_THAT(Lib_Error.msg, ::testing::HasSubstr("NGen"));
    EXPECT_EQ(g, nullptr);
}

TEST(SetSpaceGroup, BuilderFailuresAreReturned) {
    // symbols of different dimensions, on the text path and the list path
    auto g = set_group("x,y,z;-x,-y,-z,t");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.msg.empty());
    g = set_list({"x,y,z", "-x,-y"}, "P 21/c");
    EXPECT_EQ(Lib_Error.ierr, 1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->init_label, "P 21/c");
    // an unknown UNI symbol stays the generator text, which does not read
    g = set_group("P2_1/c.9' UNI");
    EXPECT_EQ(Lib_Error.ierr, 1);
}

// Generators that cannot belong to a finite group are refused before the
// closure (which multiplied them by themselves until the integers overflowed,
// or for seconds), on the text path and the list path; texts that are not
// operator symbols get the symbol reader's message.
TEST(SetSpaceGroup, NonCrystallographicAndUnreadableGenerators) {
    const std::string P = "Get_OPS_from_Generators@SPACEG: the operator ";
    const std::string S = "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: ";
    const struct {
        const char* text;
        std::string msg;
    } cases[] = {
        {"2x,y,z,+1", P + "2x,y,z,+1 is not crystallographic: the determinant of its rotation part is 2, not 1 or -1"},
        {"x,y,z-x/2,+1",
         P + "x,y,-x/2+z,+1 is not crystallographic: no power of its rotation part up to 6 is the identity"},
        {"-x,-y,-z;x+y,y,z", P + "x+y,y,z,+1 is not crystallographic: no power of its rotation part up to 6 is the identity"},
        {"-x,-y,-z;x/2,y,z", P + "x/2,y,z,+1 is not crystallographic: the determinant of its rotation part is 1/2, not 1 or -1"},
        {"2x+y,x+y,z,-1",
         P + "2x+y,x+y,z,-1 is not crystallographic: no power of its rotation part up to 6 is the identity"},
        {"-x,-y,-z;x,\"y,z,-1", S + "x,\"y,z,-1"},
        {"-x,y,-z;x,\"y,z", S + "x,\"y,z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = set_group(c.text);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_TRUE(g == nullptr || g->multip == 0);
        std::vector<std::string> gen;
        for (const std::string& w : std::vector<std::string>{c.text}) {
            std::size_t a = 0, b;
            while ((b = w.find(';', a)) != std::string::npos) {
                gen.push_back(w.substr(a, b - a));
                a = b + 1;
            }
            gen.push_back(w.substr(a));
        }
        g = set_list(gen);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_TRUE(g == nullptr || g->multip == 0);
    }
    // operators of order 6, the largest, still close
    auto g = set_group("x-y,x,z+1/6,+1");
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->multip, 6);
    g = set_group("-x,-y,z;x-y,x,z,-1");
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->multip, 12);
}

// --- e-glide symbols ------------------------------------------------------------------

TEST(EGlideToOldSymbol, EveryRuleAndTheOriginSuffixes) {
    struct Case {
        const char* written;
        const char* older;
    };
    const Case cases[] = {
        {"A e a 2", "A B A 2"},   {"B b e 2", "B B A 2"},   {"A e 2 a", "A C 2 A"},   {"C c 2 e", "C C 2 A"},
        {"B 2 e b", "B 2 C B"},   {"C 2 c e", "C 2 C B"},   {"B m e 2", "B M A 2"},   {"C m 2 e", "C M 2 A"},
        {"A e m 2", "A B M 2"},   {"C 2 m e", "C 2 M B"},   {"A e 2 m", "A C 2 M"},   {"B 2 e m", "B 2 C M"},
        {"C m c e", "C M C A"},   {"B m e b", "B M A B"},   {"A e m a", "A B M A"},   {"C c m e", "C C M B"},
        {"A e a m", "A C A M"},   {"B b e m", "B B C M"},   {"A e m m", "A B M M"},   {"B m e m", "B M C M"},
        {"C m m e", "C M M A"},   {"A e a a", "A B A A"},   {"B b e b", "B B C B"},   {"C c c e", "C C C A"},
        // origin choices: ":1" kept, ":2" (written without a suffix in the table) dropped
        {"C c c e:1", "C C C A:1"}, {"C c c e:2", "C C C A"}, {"C c m e:1", "C C M B:1"},
        {"a e a a:1", "A B A A:1"}, {"CMCE", "C M C A"},
        // no rule: unchanged, not even upper-cased
        {"p 21/c", "p 21/c"},     {"p n n n e", "p n n n e"}, {"", ""},               {"c 2 2 2 m e", "c 2 2 2 m e"},
    };
    for (const Case& c : cases) {
        std::string s = c.written;
        E_Glide_To_Old_Symbol(s);
        EXPECT_EQ(std::string(Trim_Right(s)), c.older) << c.written;
    }
    // the result is blank-padded to the length of a longer input
    std::string s = "C   c   c   e";
    E_Glide_To_Old_Symbol(s);
    EXPECT_EQ(s, "C C C A      ");
}

TEST(SetSpaceGroup, EGlideSymbolsLeadToTheirTableRecords) {
    struct Case {
        const char* written;
        const char* record;
    };
    const Case cases[] = {
        {"A e a 2", "A B A 2"},   {"B b e 2", "B B A 2"},   {"A e 2 a", "A C 2 A"},   {"C c 2 e", "C C 2 A"},
        {"B 2 e b", "B 2 C B"},   {"C 2 c e", "C 2 C B"},   {"B m e 2", "B M A 2"},   {"C m 2 e", "C M 2 A"},
        {"A e m 2", "A B M 2"},   {"C 2 m e", "C 2 M B"},   {"A e 2 m", "A C 2 M"},   {"B 2 e m", "B 2 C M"},
        {"C m c e", "C M C A"},   {"B m e b", "B M A B"},   {"A e m a", "A B M A"},   {"C c m e", "C C M B"},
        {"A e a m", "A C A M"},   {"B b e m", "B B C M"},   {"A e m m", "A B M M"},   {"B m e m", "B M C M"},
        {"C m m e", "C M M A"},   {"A e a a", "A B A A"},   {"B b e b", "B B C B"},   {"C c c e", "C C C A"},
        {"C c c e:1", "C C C A:1"}, {"C c c e:2", "C C C A"}, {"c c m e", "C C M B"},  {"C c m e:1", "C C M B:1"},
    };
    for (const Case& c : cases) {
        const SPG_SETTING_TYPE& rec = setting_of(c.record);
        auto g = set_group(c.written);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.written << ": " << Lib_Error.msg;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->numspg, rec.num) << c.written;
        EXPECT_EQ(g->hall, rec.hall_symb) << c.written;
        auto by_record = set_group(std::string(rec.hall_symb));
        ASSERT_NE(by_record, nullptr);
        EXPECT_EQ(op_set(*g), op_set(*by_record)) << c.written;
    }
    // the two origin choices of C c c e are different groups
    EXPECT_NE(op_set(*set_group("C c c e:1")), op_set(*set_group("C c c e")));
}

// --- lattice letter ---------------------------------------------------------------

TEST(SetSpaceGroup, LatticeLetterFromTheCentringTranslations) {
    struct Case {
        std::vector<std::string> gen;
        const char* letter;
    };
    const Case cases[] = {
        {{"x,y,z", "-x,-y,-z"}, "P"},
        {{"-x,-y,z", "x+1/2,y+1/2,z+1/2"}, "I"},
        {{"-x,-y,z", "x+1/2,y+1/2,z"}, "C"},
        {{"-x,-y,z", "x+1/2,y,z+1/2"}, "B"},
        {{"-x,-y,z", "x,y+1/2,z+1/2"}, "A"},
        {{"-y,x-y,z", "x+2/3,y+1/3,z+1/3"}, "R"},  // the R vectors in one order
        {{"-y,x-y,z", "x+1/3,y+2/3,z+2/3"}, "R"},  // and in the other
        {{"-x,-y,z", "x,y+1/2,z+1/2", "x+1/2,y,z+1/2"}, "F"},
        {{"-x,-y,z", "x+1/5,y,z"}, "X"},           // four vectors
        {{"x+1/2,y,z", "x,y+1/2,z", "x,y,z+1/2"}, "X"},
    };
    for (const Case& c : cases) {
        auto g = set_list(c.gen);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.gen.back() << ": " << Lib_Error.msg;
        EXPECT_EQ(g->spg_lat, c.letter) << c.gen.back();
    }
    // A single vector such as (1/2,0,0) names no letter: the letter of the
    // identification stays.
    const std::vector<std::string> half{"-x,-y,z", "x+1/2,y,z"};
    auto g = set_list(half);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    SPG_TYPE plain;
    Set_Group_From_Generators(half, plain);
    Identify_Group(plain);
    EXPECT_EQ(g->spg_lat, plain.spg_lat);
}

TEST(SetSpaceGroup, LatticeLetterOfTheSettingTheGroupIsBuiltIn) {
    // identification names the standard setting (C 1 2/c 1, C 1 2/m 1,
    // R -3 m:H); the group keeps the letter of its own centrings
    struct Case {
        const char* text;
        const char* letter;
    };
    const Case cases[] = {{"I 1 2/a 1", "I"}, {"-I 2ya", "I"},   {"A 1 2/m 1", "A"},
                          {"R -3 m:R", "P"},  {"-P 3* 2", "P"},  {"R -3 m", "R"}};
    for (const Case& c : cases) {
        auto g = set_group(c.text);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.text << ": " << Lib_Error.msg;
        EXPECT_EQ(g->spg_lat, c.letter) << c.text;
        // the generator text of the same operators too
        std::string text;
        for (int i = 0; i < g->multip; ++i) text += (i ? ";" : "") + g->symb_op[static_cast<std::size_t>(i)];
        auto t = set_group(text);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.text;
        EXPECT_EQ(t->spg_lat, c.letter) << c.text;
    }
}

// --- operator symbols and time reversal -------------------------------------------

TEST(SetSpaceGroup, TimeItemsOfOperatorSymbols) {
    auto ends_with_time = [](const std::string& s) {
        return s.ends_with(",+1") || s.ends_with(",1") || s.ends_with(",-1");
    };
    // non-magnetic groups of the symbol paths keep no time items
    for (const char* text : {"-P 2ybc", "14", "P 21/c", "F d -3 m"}) {
        auto g = set_group(text);
        ASSERT_EQ(Lib_Error.ierr, 0) << text;
        EXPECT_FALSE(g->magnetic) << text;
        for (int i = 0; i < g->multip; ++i) EXPECT_FALSE(ends_with_time(g->symb_op[static_cast<std::size_t>(i)])) << text;
    }
    // a list with one ",-1" symbol: a magnetic group keeping its time items
    auto g = set_list({"-x,y+1/2,-z,-1", "-x,-y,-z"});
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_TRUE(g->magnetic);
    EXPECT_EQ(g->multip, 4);
    for (int i = 0; i < g->multip; ++i) EXPECT_TRUE(ends_with_time(g->symb_op[static_cast<std::size_t>(i)]));
    // time items "+1" or "1" declare a magnetic description, also of a type-1 group
    for (const std::vector<std::string>& gen :
         {std::vector<std::string>{"-x,y+1/2,-z,+1", "-x,-y,-z,+1"}, std::vector<std::string>{"-x,-y,-z,1"}}) {
        g = set_list(gen);
        ASSERT_EQ(Lib_Error.ierr, 0);
        EXPECT_TRUE(g->magnetic);
        EXPECT_EQ(g->mag_type, 1);
    }
    // a BNS or magnetic Hall symbol gives a magnetic group with its time items
    for (const char* text : {"P2_1'/c'", "-P 2ybc'"}) {
        g = set_group(text);
        ASSERT_EQ(Lib_Error.ierr, 0) << text;
        EXPECT_TRUE(g->magnetic) << text;
        EXPECT_EQ(g->mag_type, 3) << text;
        EXPECT_EQ(g->bns_symb.substr(0, 8), "P2_1'/c'");
        EXPECT_EQ(g->mag_pg, "2'/m'");
        for (int i = 0; i < g->multip; ++i) EXPECT_TRUE(ends_with_time(g->symb_op[static_cast<std::size_t>(i)])) << text;
    }
}

TEST(SetSpaceGroup, TypeFourGroupsAreAntiCentred) {
    auto g = set_group("P_b2_1/c");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->mag_type, 4);
    EXPECT_EQ(g->anticentred, 1);
    EXPECT_EQ(g->mag_pg, "2/m1'");
}

TEST(SetSpaceGroup, SuffixOfAMagneticHallSymbolKeepsItsCase) {
    // after "1'", A is the anti-translation (0,1/2,1/2) and a is (1/2,0,0)
    auto upper = set_group("P 2 2 1'A");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    auto lower = set_group("P 2 2 1'a");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    auto lower_cased = set_group("p 2 2 1'A");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_NE(op_set(*upper), op_set(*lower));
    EXPECT_EQ(op_set(*upper), op_set(*lower_cased));
    EXPECT_TRUE(op_set(*upper).count("x,1/2+y,1/2+z,-1") || op_set(*upper).count("x,y+1/2,z+1/2,-1"));
    EXPECT_EQ(upper->hall, "P 2 2 1'A");
    EXPECT_EQ(lower_cased->hall, "P 2 2 1'A");
}

// --- spg_symb ---------------------------------------------------------------------

TEST(SetSpaceGroup, SymbolOfEachPath) {
    struct Case {
        const char* text;
        const char* spg_symb;
        const char* hall;
    };
    const Case cases[] = {
        {"P 21/c", "P 1 21/c 1", "-P 2ybc"},       // standard setting: the standard symbol
        {"p n m a", "P n m a", "-P 2ac 2n"},
        {"P 1 21/n 1", "P 1 21/n 1", "-P 2yn"},    // other setting: its symbol
        {"p 1 21/n 1", "P 1 21/n 1", "-P 2yn"},    // the table's symbol found, not the text
        {"p121/n1", "P 1 21/n 1", "-P 2yn"},
        {"-P 2ybc", "-p 2ybc", "-P 2ybc"},         // Hall symbol: the text
        {"14", "P 1 21/c 1", "-P 2ybc"},           // number
        {"62", "P n m a", "-P 2ac 2n"},
        {"P2_1'/c'", "P2_1'/c'", "-P 2ybc'"},      // BNS symbol: the text
    };
    for (const Case& c : cases) {
        auto g = set_group(c.text);
        ASSERT_EQ(Lib_Error.ierr, 0) << c.text << ": " << Lib_Error.msg;
        EXPECT_EQ(g->spg_symb, c.spg_symb) << c.text;
        EXPECT_EQ(g->hall, c.hall) << c.text;
        EXPECT_EQ(g->init_label, c.text);
    }
    // a caller's generator list leaves the symbol as the builder left it
    auto g = set_list({"-x,y+1/2,-z+1/2", "-x,-y,-z"}, "my group");
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g->numspg, 14);
    EXPECT_EQ(Trim_Right(g->spg_symb), "");
    EXPECT_EQ(g->init_label, "my group");
}

// --- symbols written without blanks -------------------------------------------------

// A symbol with its blanks removed names the setting whose table symbol it
// is without blanks, with the same group, labels and Hall symbol as the
// symbol written with blanks. Before, a text of no table form went to the
// Hall reader, which took the lattice letter and what it could of the rest:
// "P212121" gave group 4 with 2 operators, "P4212" 76, "P41212" 77, "P6122"
// 170, "P213" 4, "F4132" 79, "I4122" 80, "C2221" 4, "P3121" 144, "P1211" and
// "P 212121" P 1 and P 1 1 21.
TEST(SetSpaceGroup, SymbolsWithoutBlanksNameTheirSettings) {
    struct Case {
        const char* text;
        const char* spaced;  // the same setting as the table writes it
        int32_t numspg, multip;
        const char* spg_symb;
    };
    const Case cases[] = {
        {"P212121", "P 21 21 21", 19, 4, "P 21 21 21"},   {"p212121", "P 21 21 21", 19, 4, "P 21 21 21"},
        {"P 212121", "P 21 21 21", 19, 4, "P 21 21 21"},  {"P4212", "P 4 21 2", 90, 8, "P 4 21 2"},
        {"P41212", "P 41 21 2", 92, 8, "P 41 21 2"},      {"P6122", "P 61 2 2", 178, 12, "P 61 2 2"},
        {"P213", "P 21 3", 198, 12, "P 21 3"},            {"F4132", "F 41 3 2", 210, 96, "F 41 3 2"},
        {"I4122", "I 41 2 2", 98, 16, "I 41 2 2"},        {"C2221", "C 2 2 21", 20, 8, "C 2 2 21"},
        {"P3121", "P 31 2 1", 152, 6, "P 31 2 1"},        {"P1211", "P 1 21 1", 4, 2, "P 1 21 1"},
        {"P21/c", "P 21/c", 14, 4, "P 1 21/c 1"},         {"Pnma", "P n m a", 62, 8, "P n m a"},
        {"P63/mmc", "P 63/m m c", 194, 24, "P 63/m m c"}, {"I41/amd", "I 41/a m d", 141, 32, "I 41/a m d"},
        // other settings: the table's symbol, not the text
        {"P1121", "P 1 1 21", 4, 2, "P 1 1 21"},          {"p1121", "P 1 1 21", 4, 2, "P 1 1 21"},
        // groups of two origins or two kinds of axes: the row without suffix
        // (origin 2, hexagonal axes) as for the symbol with blanks; a suffix
        // names its row, ":2" and ":H" the row without one
        {"Fd-3m", "F d -3 m", 227, 192, "F d -3 m"},      {"Fd-3m:2", "F d -3 m", 227, 192, "F d -3 m"},
        {"Fd-3m:1", "F d -3 m:1", 227, 192, "F d -3 m:1"}, {"P4/nbm:1", "P 4/n b m:1", 125, 16, "P 4/n b m:1"},
        {"Pnnn:2", "P n n n", 48, 8, "P n n n"},          {"R-3c", "R -3 c", 167, 36, "R -3 c"},
        {"R-3c:H", "R -3 c", 167, 36, "R -3 c"},          {"R-3c:R", "R -3 n:R", 167, 12, "R -3 c:R"},
        {"R 3 2:H", "R 3 2", 155, 18, "R 3 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto want = set_group(c.spaced);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        ::testing::internal::CaptureStdout();
        auto g = set_group(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // identified without a warning
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->numspg, c.numspg);
        EXPECT_EQ(g->multip, c.multip);
        EXPECT_EQ(op_set(*g), op_set(*want));
        EXPECT_EQ(g->hall, want->hall);
        EXPECT_EQ(g->bns_symb, want->bns_symb);
        EXPECT_EQ(g->spg_symb, c.spg_symb);
        EXPECT_EQ(g->init_label, c.text);
    }
}

// Texts that no reading takes whole are refused with the routine's error, no
// group built. Before, each gave a group of a part of it: parentheses taken
// for operators ("P2(1)2(1)2(1)": the builder's "Dimension must be at least
// 4"), the places of 2, M and E fitting an e-glide rule ("hello" group 68,
// "Pme" 64, "C m e x y z" 64, "B e a 2", no e-glide symbol, 41), the number
// before the rest ("14 junk" 14, "19 P 1" 19), the lattice letter and part
// of a word ("H32" 145, "C1211" C 1, "P2yb" P 1 21 1, "-P 2ybcq" P 1 21/c 1,
// "P 22 2c" P 2 2 21, "P 2 1'aa" P 1 1 2 without its anti-translation).
TEST(SetSpaceGroup, TextsNoReadingTakesWholeAreRefused) {
    const std::string neither = "Set_SpaceGroup@GSPACEGROUPS: Neither a space-group symbol nor a Hall symbol: ";
    const std::string ambiguous = "Set_SpaceGroup@GSPACEGROUPS: Ambiguous symbol ";
    struct Case {
        const char* text;
        std::string msg;
    };
    const Case cases[] = {
        {"P2(1)2(1)2(1)", neither + "P2(1)2(1)2(1)"},
        {"hello", neither + "hello"},
        {"Pme", neither + "Pme"},
        {"C m e x y z", neither + "C m e x y z"},
        {"B e a 2", neither + "B e a 2"},
        {"14 junk", neither + "14 junk"},
        {"19 P 1", neither + "19 P 1"},
        {"H32", neither + "H32"},
        {"C1211", neither + "C1211"},
        {"P2yb", neither + "P2yb"},
        {"-P 2ybcq", neither + "-P 2ybcq"},
        {"P 22 2c", neither + "P 22 2c"},
        {"P 2 1'aa", neither + "P 2 1'aa"},
        {"  P 1 1 1 1 1 1", neither + "P 1 1 1 1 1 1"},
        // a Hall symbol written with blanks whose blank-free form is a table
        // symbol of another group: "P 2 1" is P 1 1 2 as a Hall symbol (its
        // reading before) and P 1 21 1 without its blanks
        {"P 2 1", ambiguous + "P 2 1: with its blanks removed it names P 21, as a Hall symbol another group"},
        {"P 4 1", ambiguous + "P 4 1: with its blanks removed it names P 41, as a Hall symbol another group"},
        {"P 31 2 (0 0 4)", "Set_SpaceGroup@GSPACEGROUPS: A Hall symbol with an origin shift is not read here (a "
                           "text with parentheses is a list of operators): P 31 2 (0 0 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = std::make_unique<SPG_TYPE>();
        Set_SpaceGroup(c.text, g);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_EQ(g, nullptr);
    }
    // What reads whole still builds: a number ended by "/", a Hall symbol
    // whose two readings agree ("P  4": P 4 either way), an e-glide symbol
    // with odd blanks, operators in parentheses.
    const struct {
        const char* text;
        int32_t numspg, multip;
    } kept[] = {{"14/", 14, 4}, {"P  4", 75, 4}, {"C mce", 64, 16}, {"(x,y,z) (-x,-y,-z)", 2, 2}};
    for (const auto& k : kept) {
        auto g = set_group(k.text);
        ASSERT_EQ(Lib_Error.ierr, 0) << k.text << ": " << Lib_Error.msg;
        EXPECT_EQ(g->numspg, k.numspg) << k.text;
        EXPECT_EQ(g->multip, k.multip) << k.text;
    }
}

// Identification without the magnetic database fails: the call still
// succeeds after the warning line, and the symbol found for the number stays.
class Without_Database : public ::testing::Test {
protected:
    void SetUp() override {
        old_folders_ = Mdb_Data_Folders();
        for (const char* v : {"VANTELO_DB", "MERIDEX"}) {
            const char* x = getenv(v);
            saved_.push_back({v, x ? std::optional<std::string>(x) : std::nullopt});
            unsetenv(v);
        }
        Deallocate_Magnetic_DBase();
        Set_Mdb_Data_Folders({"/nonexistent/vtlo"});
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            if (value) setenv(name.c_str(), value->c_str(), 1);
        Set_Mdb_Data_Folders(old_folders_);
    }
    std::vector<std::string> old_folders_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Without_Database, FailedIdentificationIsAWarning) {
    struct Case {
        const char* text;
        const char* spg_symb;
    };
    const Case cases[] = {{"14", "P 21/c"}, {"P 21/c", "P 21/c"}, {"P 1 21/n 1", "P 1 21/n 1"}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        auto g = set_group(c.text);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(Lib_Error.ierr, 0) << c.text;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->numspg, 0);
        EXPECT_EQ(g->multip, 4);
        EXPECT_EQ(g->spg_symb, c.spg_symb) << c.text;
        EXPECT_EQ(g->spg_lat, "P");
        ASSERT_TRUE(out.starts_with("  WARNING: ")) << out;
        // the message follows, blank-padded to the 180 characters of its field
        EXPECT_GE(out.size(), 11u + Err_Text_Len + 1) << out;
        EXPECT_TRUE(out.ends_with(" \n")) << out;
    }
}

// --- generator texts and lists ----------------------------------------------------

TEST(SetSpaceGroup, GeneratorTextsOfAnyLength) {
    const std::string short_form = "-x,y+1/2,-z+1/2;-x,-y,-z";
    auto g = set_group(short_form);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->numspg, 14);
    // the same group as every operator, written at length
    std::string long_form;
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < g->multip; ++i) long_form += (long_form.empty() ? "" : "; ") + g->symb_op[static_cast<std::size_t>(i)];
    ASSERT_GT(long_form.size(), 256u);
    auto l = set_group(long_form);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(op_set(*l), op_set(*g));
    // a generator beyond the 256th character still counts
    auto longer = set_group(long_form + ";x+1/2,y+1/2,z");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(longer->multip, 8);
    EXPECT_EQ(longer->spg_lat, "C");
    // everything from "trn_to" on is ignored
    for (const char* tail : {" trn_to a,b,c;1/2,0,0", "trn_to", " trn_to x,y;;-q"}) {
        auto t = set_group(short_form + tail);
        ASSERT_EQ(Lib_Error.ierr, 0) << tail << ": " << Lib_Error.msg;
        EXPECT_EQ(op_set(*t), op_set(*g)) << tail;
    }
    // the parenthesised form with primes
    auto p = set_group("(-x,y+1/2,-z+1/2)';(-x,-y,-z)");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p->mag_type, 3);
    EXPECT_EQ(p->bns_symb.substr(0, 8), "P2_1'/c'");
}

TEST(SetSpaceGroup, GeneratorListPaths) {
    const std::vector<std::string> gen{"-x,y+1/2,-z+1/2", "-x,-y,-z", "unused"};
    // a list wins over the text; only NGen symbols are read
    std::unique_ptr<SPG_TYPE> g;
    Set_SpaceGroup("F m -3 m", g, 2, gen);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(g->numspg, 14);
    EXPECT_TRUE(g->inv.empty());
    // a negative count, or a list without a count, leaves the text to decide
    Set_SpaceGroup("F m -3 m", g, -1, gen);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g->numspg, 225);
    Set_SpaceGroup("P -1", g, std::nullopt, gen);
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(g->numspg, 2);
    // inverses on request
    Set_SpaceGroup("", g, 2, gen, true);
    ASSERT_EQ(Lib_Error.ierr, 0);
    ASSERT_EQ(static_cast<int>(g->inv.size()), g->multip);
    for (int i = 0; i < g->multip; ++i) {
        const int j = g->inv[static_cast<std::size_t>(i)];
        ASSERT_GE(j, 1);
        const SYMM_OPER_TYPE p = Multiply_Symm_Oper(g->op[static_cast<std::size_t>(i)], g->op[static_cast<std::size_t>(j - 1)]);
        EXPECT_TRUE(Equal_Symm_Oper(p, g->op[0]));
    }
    // P1 from a Hall symbol without generators, and from the text "1"
    for (const char* text : {"P 1", "1", "p 1"}) {
        auto one = set_group(text);
        ASSERT_EQ(Lib_Error.ierr, 0) << text;
        EXPECT_EQ(one->multip, 1);
        EXPECT_EQ(one->numspg, 1);
        EXPECT_EQ(Is_Superspace(*one), nullptr);
    }
}

TEST(SetSpaceGroup, SuperspaceGeneratorsKeepWholeSymbols) {
    // symbols longer than 40 characters whose time item is the last thing
    const std::vector<std::string> gen3 = {"-x1+1/2,-x2+1/2,-x3+1/2,-x4+1/2,-x5+1/2,-x6+1/2,-1",
                                           "x1,x2,x3+1/2,x4+1/2,x5,x6,1"};
    const std::vector<std::string> gen1 = {"-x1+11/12,-x2+11/12,-x3+11/12,-x4+11/12,-1"};
    ASSERT_GT(gen3[0].size(), 40u);
    ASSERT_GT(gen1[0].size(), 40u);
    for (const auto* gen : {&gen3, &gen1}) {
        auto g = set_list(*gen);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        ASSERT_NE(Is_Superspace(*g), nullptr);
        EXPECT_TRUE(g->magnetic);
        EXPECT_EQ(g->d, gen == &gen3 ? 7 : 5);
        int reversed = 0;
        for (int i = 0; i < g->multip; ++i) {
            reversed += g->op[static_cast<std::size_t>(i)].time_inv == -1;
            EXPECT_TRUE(g->symb_op[static_cast<std::size_t>(i)].ends_with("1")) << g->symb_op[static_cast<std::size_t>(i)];
        }
        EXPECT_EQ(2 * reversed, g->multip);
    }
    // a generator text with x4 is superspace too
    auto t = set_group("x1,x2,x3,x4;-x1,-x2,-x3,-x4");
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_NE(Is_Superspace(*t), nullptr);
    EXPECT_EQ(t->multip, 2);
}
