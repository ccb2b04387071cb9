// Built-in space-group tables: fill flags, pinned rows and the lookups by
// number and symbol. Whole-table checks against gemmi, spglib and cctbx are
// in tests/python/symmetry/test_spg_tables.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

// First settings row (1-based) whose Hermann-Mauguin symbol, or else Hall
// symbol, equals the text; 0 when none.
int Find_Setting(std::string_view text) {
    // The whole Hermann-Mauguin column is searched before any Hall symbol, so a Hermann-Mauguin
    // match in a late row wins over a Hall match in an early one. The table is not filled here;
    // the caller has to do that first.
    for (int i = 1; i <= Num_Spg_Settings; ++i)
        if (Spg_Settings_Table(i).hm_symb == text) return i;
    for (int i = 1; i <= Num_Spg_Settings; ++i)
        if (Spg_Settings_Table(i).hall_symb == text) return i;
    return 0;
}

// The Wyckoff reader's lookup: the first row whose key equals the symbol,
// trailing blanks ignored; 0 when none.
int Find_Wyckoff(std::string_view symbol) {
    // The keys are stored without padding, so a blank-padded symbol would match nothing unless it
    // is trimmed. Letter case and leading blanks still count.
    symbol = Trim_Right(symbol);
    Set_Wyckoff_Table();
    for (int i = 1; i <= Num_Wyckoff_Rows; ++i)
        if (Wyckoff_Table(i).symbol == symbol) return i;
    return 0;
}

// Gives exactly n characters: a shorter text is filled with blanks and a longer one is cut.
std::string Padded(std::string_view s, std::size_t n) {
    std::string out(s);
    out.resize(n, ' ');
    return out;
}

}  // namespace

// Each test program is a fresh process under CTest, and this test comes first
// in the file, so nothing has filled a table before it.
TEST(SpgTablesFill, FlagsAreFalseUntilTheFirstFillAndLaterFillsChangeNothing) {
    EXPECT_FALSE(Spg_Settings_Filled.load());
    EXPECT_FALSE(Schoenflies_Table_Set.load());
    EXPECT_FALSE(Wyckoff_Table_Set.load());

    Set_Spg_Settings_Table();
    Set_Schoenflies_Table();
    Set_Wyckoff_Table();
    EXPECT_TRUE(Spg_Settings_Filled.load());
    EXPECT_TRUE(Schoenflies_Table_Set.load());
    EXPECT_TRUE(Wyckoff_Table_Set.load());

    // Addresses and views taken after the first fill are compared after the second one. If a later
    // fill rebuilt a table, references held by callers could be left pointing at old storage.
    const SPG_SETTING_TYPE* first = &Spg_Settings_Table(1);
    const std::string_view row1 = Schoenflies_Table(1);
    const std::string_view key = Wyckoff_Table(273).symbol;
    Set_Spg_Settings_Table();
    Set_Schoenflies_Table();
    Set_Wyckoff_Table();
    Set_IT_Gen_Table();
    EXPECT_EQ(first, &Spg_Settings_Table(1));
    EXPECT_EQ(row1.data(), Schoenflies_Table(1).data());
    EXPECT_EQ(key, "I A -3 D");
    // The settings table has several rows for many groups, while the Schoenflies and generator
    // tables have one row per space-group number, 1 to 230.
    EXPECT_EQ(Spg_Settings_Table.size(), 612);
    EXPECT_EQ(Schoenflies_Table.size(), 230);
    EXPECT_EQ(Wyckoff_Table.size(), 273);
    EXPECT_EQ(IT_Spg_Gen.size(), 230);
}

TEST(SpgSettingsTable, FirstAndLastRows) {
    Set_Spg_Settings_Table();
    const SPG_SETTING_TYPE& a = Spg_Settings_Table(1);
    EXPECT_EQ(a.num, 1);
    EXPECT_EQ(a.hm_symb, "P 1");
    EXPECT_EQ(a.hall_symb, "P 1");
    EXPECT_EQ(a.laue_code, 1);
    EXPECT_EQ(a.pg_code, 1);
    // The first three values are the lower bounds of the box along the axes and the last three the
    // upper bounds. P 1 has no symmetry to reduce its cell, so its box from 0 to 24 is the whole
    // cell.
    EXPECT_EQ(a.asu, (std::array<int32_t, 6>{0, 0, 0, 24, 24, 24}));
    EXPECT_EQ(a.setting_code, "");
    const SPG_SETTING_TYPE& z = Spg_Settings_Table(612);
    EXPECT_EQ(z.num, 230);
    EXPECT_EQ(z.hm_symb, "I A 3 D");
    EXPECT_EQ(z.hall_symb, "-I 4bd 2c 3");
    EXPECT_EQ(z.laue_code, 14);
    EXPECT_EQ(z.pg_code, 39);
    EXPECT_EQ(z.asu, (std::array<int32_t, 6>{-3, -3, 0, 3, 3, 6}));
    EXPECT_EQ(z.setting_code, "");
}

TEST(SpgSettingsTable, PinnedRowsAndBoxes) {
    Set_Spg_Settings_Table();
    EXPECT_EQ(Spg_Settings_Table(375).hm_symb, "B B M B");
    EXPECT_EQ(Spg_Settings_Table(375).hall_symb, "-B 2b -2xb");
    EXPECT_EQ(Spg_Settings_Table(457).hm_symb, "C -4 D 2");
    EXPECT_EQ(Spg_Settings_Table(518).hm_symb, "R 3 N:R");
    EXPECT_EQ(Spg_Settings_Table(526).hm_symb, "R -3 N:R");
    // Searching for the pinned symbols has to lead back to the same rows, which shows that no
    // earlier row carries the same text. The spellings in the list below occur in neither symbol
    // column.
    EXPECT_EQ(Find_Setting("B B M B"), 375);
    EXPECT_EQ(Find_Setting("C -4 D 2"), 457);
    EXPECT_EQ(Find_Setting("R 3 N:R"), 518);
    EXPECT_EQ(Find_Setting("R -3 N:R"), 526);
    for (std::string_view absent : {"B A M B", "C -4 B 2", "R 3 C:R", "R -3 C:R"})
        EXPECT_EQ(Find_Setting(absent), 0) << absent;

    // Every text fits its field; six symbols and two Hall symbols fill it.
    int full_hm = 0, full_hall = 0;
    // The limits are checked on every row, and the number of texts that reach them exactly is
    // counted by adding the comparison results as 0 or 1. A changed or shortened symbol of full
    // length therefore shows up in the totals.
    for (const SPG_SETTING_TYPE& r : Spg_Settings_Table) {
        EXPECT_LE(r.hm_symb.size(), Spg_HM_Len) << r.hm_symb;
        EXPECT_LE(r.hall_symb.size(), Spg_Hall_Len) << r.hall_symb;
        EXPECT_LE(r.setting_code.size(), Spg_Setting_Len) << r.setting_code;
        full_hm += r.hm_symb.size() == Spg_HM_Len;
        full_hall += r.hall_symb.size() == Spg_Hall_Len;
    }
    EXPECT_EQ(full_hm, 6);
    EXPECT_EQ(full_hall, 2);

    // Boxes may start below 0 and reach beyond the cell.
    EXPECT_EQ(Spg_Settings_Table(284).asu, (std::array<int32_t, 6>{0, -6, 0, 6, 6, 24}));
    // This box ends at 30 on two axes, past the 24 that closes the box of P 1, so code using the
    // bounds must not assume they stay within one cell.
    EXPECT_EQ(Spg_Settings_Table(526).asu, (std::array<int32_t, 6>{6, 6, 6, 30, 30, 18}));
    // The comparison is strict: a box with equal bounds on an axis would have no volume.
    for (const SPG_SETTING_TYPE& r : Spg_Settings_Table)
        for (int k = 0; k < 3; ++k) EXPECT_LT(r.asu[k], r.asu[k + 3]) << r.hm_symb;

    // Row 113 repeats row 111; a first-match search ends at 111.
    const SPG_SETTING_TYPE& r111 = Spg_Settings_Table(111);
    const SPG_SETTING_TYPE& r113 = Spg_Settings_Table(113);
    EXPECT_EQ(r111.num, r113.num);
    EXPECT_EQ(r111.hm_symb, r113.hm_symb);
    EXPECT_EQ(r111.hall_symb, r113.hall_symb);
    EXPECT_EQ(r111.laue_code, r113.laue_code);
    EXPECT_EQ(r111.pg_code, r113.pg_code);
    EXPECT_EQ(r111.asu, r113.asu);
    EXPECT_EQ(r111.setting_code, r113.setting_code);
    // The symbol and the Hall symbol are both found at 111, so row 113 can be reached by its index
    // but not through Find_Setting.
    EXPECT_EQ(Find_Setting("P 1 2/C 1"), 111);
    EXPECT_EQ(Find_Setting("-P 2yc"), 111);
    // The Hall symbol of P N -3 and of its twin P N 3 ends at the first.
    EXPECT_EQ(Find_Setting("-P 2ab 2bc 3"), 562);
    EXPECT_EQ(Spg_Settings_Table(563).hm_symb, "P N 3");
}

// One lookup: the text given and the outputs expected. A num of 0 means that no group was found;
// hm and hall are then still written, and compact is empty.
struct Lookup_Case {
    const char* text;
    int32_t num;
    const char* hm;
    const char* hall;
    const char* compact;
};

// The fixture adds nothing of its own; it only lets the one test body below run once for each
// Lookup_Case.
class SpgSymbolLookup : public ::testing::TestWithParam<Lookup_Case> {};

TEST_P(SpgSymbolLookup, GivesNumberAndSymbols) {
    const Lookup_Case& c = GetParam();
    // Start values that no lookup produces, so an output left unwritten fails the comparison,
    // including the cases that expect an empty string or 0.
    std::string hm = "junk", hall = "junk", compact = "junk";
    int32_t num = -7;
    // Errors are cleared first because the checks at the end require that an unknown symbol is
    // reported by num = 0 alone, without setting ierr or flag.
    Clear_Error();
    Get_Spg_Symbols(c.text, &hm, &hall, &num, &compact);
    EXPECT_EQ(num, c.num) << c.text;
    EXPECT_EQ(hm, c.hm) << c.text;
    EXPECT_EQ(hall, c.hall) << c.text;
    EXPECT_EQ(compact, c.compact) << c.text;
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_FALSE(Lib_Error.flag);
}

// The text is tried as a number, a Hermann-Mauguin symbol, a Hall symbol and a compact symbol. The
// matched row decides hm: 14 gives the standard "P 21/C", but its Hall symbol "-P 2ybc" leads to
// "P 1 21/C 1", the first row that has it. Blanks around a number and a slash after it are
// accepted, a comma is not. When nothing matches, hall returns the text without trailing blanks
// and hm the text expanded as if it were compact, so "231" gives "2 3 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, SpgSymbolLookup,
    ::testing::Values(
        // numbers give the standard setting
        Lookup_Case{"14", 14, "P 21/C", "-P 2ybc", "P2_1/C"},
        Lookup_Case{"3", 3, "P 2", "P 2y", "P2"},
        Lookup_Case{"5", 5, "C 2", "C 2y", "C2"},
        Lookup_Case{"13", 13, "P 2/C", "-P 2yc", "P2/C"},
        Lookup_Case{"48", 48, "P N N N", "-P 2ab 2bc", "PNNN"},
        Lookup_Case{"62", 62, "P N M A", "-P 2ac 2n", "PNMA"},
        Lookup_Case{"146", 146, "R 3", "R 3", "R3"},
        Lookup_Case{"201", 201, "P N -3", "-P 2ab 2bc 3", "PN-3"},
        Lookup_Case{"227", 227, "F D -3 M", "-F 4vw 2vw 3", "FD-3M"},
        Lookup_Case{"  227", 227, "F D -3 M", "-F 4vw 2vw 3", "FD-3M"},
        Lookup_Case{"14/", 14, "P 21/C", "-P 2ybc", "P2_1/C"},
        Lookup_Case{"\t14 / ", 14, "P 21/C", "-P 2ybc", "P2_1/C"},
        // Hermann-Mauguin symbols, any letter case, trailing blanks ignored
        Lookup_Case{"p 21/c", 14, "P 21/C", "-P 2ybc", "P2_1/C"},
        Lookup_Case{"P 1 21/c 1", 14, "P 1 21/C 1", "-P 2ybc", "P12_1/C1"},
        Lookup_Case{"R 3:r", 146, "R 3:R", "P 3*", "R3:R"},
        Lookup_Case{"P -1    ", 2, "P -1", "-P 1", "P-1"},
        Lookup_Case{"P 2", 3, "P 2", "P 2y", "P2"},
        Lookup_Case{"P N N N:1", 48, "P N N N:1", "P 2 2 -1n", "PNNN:1"},
        // Hall symbols, case kept
        Lookup_Case{"-P 2ybc", 14, "P 1 21/C 1", "-P 2ybc", "P12_1/C1"},
        Lookup_Case{"P 3*", 146, "R 3:R", "P 3*", "R3:R"},
        Lookup_Case{"-P 2ab 2bc 3", 201, "P N -3", "-P 2ab 2bc 3", "PN-3"},
        // compact symbols; the compact output is the upper-cased text
        Lookup_Case{"P2_1/c", 14, "P 21/C", "-P 2ybc", "P2_1/C"},
        Lookup_Case{"P2_12_12_1", 19, "P 21 21 21", "P 2ac 2ab", "P2_12_12_1"},
        Lookup_Case{"P6_522", 179, "P 65 2 2", "P 65 2 (0 0 1)", "P6_522"},
        Lookup_Case{"Pnma", 62, "P N M A", "-P 2ac 2n", "PNMA"},
        Lookup_Case{"PNNN:1", 48, "P N N N:1", "P 2 2 -1n", "PNNN:1"},
        Lookup_Case{"r3:r", 146, "R 3:R", "P 3*", "R3:R"},
        // nothing found
        Lookup_Case{"-p 2ybc", 0, "- P 2 YB C", "-p 2ybc", ""},
        Lookup_Case{" P 1", 0, "  P 1", " P 1", ""},
        Lookup_Case{"", 0, "Not defined", "", ""},
        Lookup_Case{"   ", 0, "Not defined", "", ""},
        Lookup_Case{"xyz", 0, "X YZ", "xyz", ""},
        Lookup_Case{"0", 0, "0", "0", ""},
        Lookup_Case{"231", 0, "2 3 1", "231", ""},
        Lookup_Case{"-5", 0, "- 5", "-5", ""},
        Lookup_Case{"14abc", 0, "1 4 A B C", "14abc", ""},
        // a number is the whole text: one with more after it names nothing,
        // a compact symbol after it included (they gave group 14, 2 and 42)
        Lookup_Case{"14 P21/c", 0, "1 4  P2 1/C", "14 P21/c", ""},
        Lookup_Case{"14,", 0, "1 4 ,", "14,", ""},
        Lookup_Case{"2,JUNK_", 0, "2 ,JUN K", "2,JUNK_", ""},
        Lookup_Case{"42/_2", 0, "4 2/2", "42/_2", ""},
        Lookup_Case{"14,P2_1/C", 0, "1 4 ,P21/C", "14,P2_1/C", ""}));

TEST(SpgSymbolLookup, WritesOnlyTheOutputsGiven) {
    int32_t num = -1;
    // Null pointers mark outputs that are not wanted, so one value can be asked for without
    // supplying the ones before it.
    Get_Spg_Symbols("P 21/c", nullptr, nullptr, &num);
    EXPECT_EQ(num, 14);
    std::string hall = "junk";
    Get_Spg_Symbols("Pnma", nullptr, &hall);
    EXPECT_EQ(hall, "-P 2ac 2n");
    Get_Spg_Symbols("no such group");  // no output at all: nothing to write, nothing breaks
}

// In the compact form the blanks go and a screw axis gets an underscore between its two digits: "P
// 42/M N M" becomes "P4_2/MNM". The underscore is what lets the way back tell the axis 65 in
// "P6_522" from separate axes 6 and 5.
TEST(SpgCompactSymbols, ConvertBothWays) {
    struct Case { const char* hm; const char* compact; };
    for (const Case& c : {Case{"P 21/C", "P2_1/C"}, Case{"P 42/M N M", "P4_2/MNM"},
                          Case{"P 21 21 21", "P2_12_12_1"}, Case{"F D -3 M", "FD-3M"},
                          Case{"P N N N:1", "PNNN:1"}, Case{"R 3:R", "R3:R"}, Case{"R 3 N:R", "R3N:R"},
                          Case{"P 65 2 2", "P6_522"}, Case{"P -4 21 M", "P-42_1M"},
                          Case{"P 1 21/C 1", "P12_1/C1"}, Case{"P 42/N B C:1", "P4_2/NBC:1"}}) {
        EXPECT_EQ(Get_Compact_HM(c.hm), c.compact) << c.hm;
        EXPECT_EQ(Get_HM_from_Compact(c.compact), c.hm) << c.compact;
    }
    EXPECT_EQ(Get_HM_from_Compact("PNMA"), "P N M A");
    // Lower-case input is accepted and the result comes back in upper case.
    EXPECT_EQ(Get_HM_from_Compact("p2_1/c"), "P 21/C");
    EXPECT_EQ(Get_HM_from_Compact("XYZ"), "X YZ");
    // An empty or blank text gives the words "Not defined" and not an empty string, so callers
    // cannot test the result for emptiness.
    EXPECT_EQ(Get_HM_from_Compact(""), "Not defined");
    EXPECT_EQ(Get_HM_from_Compact("    "), "Not defined");
    // The work fields cut long texts instead of overflowing.
    EXPECT_EQ(Get_Compact_HM(std::string(60, '2') + "1").size(), 40u);
    EXPECT_LE(Get_HM_from_Compact(std::string(50, 'M')).size(), 21u);
    EXPECT_EQ(Get_HM_from_Compact("P2_"), "P 2");
    EXPECT_EQ(Get_HM_from_Compact("P_"), "P ");  // lattice letter, blank, empty rest
    // Every row round-trips.
    for (const SPG_SETTING_TYPE& r : Spg_Settings_Table)
        EXPECT_EQ(Get_HM_from_Compact(Get_Compact_HM(r.hm_symb)), r.hm_symb);
}

// Whatever setting is named, the list returned is that of the standard setting of its group. "R
// 3:R" gets the same hexagonal generators as 146, and "P 1 1 21" gets the twofold screw axis along
// y, although its own axis is along z.
TEST(ItGenerators, ListsOfTheStandardSetting) {
    struct Case { const char* text; const char* list; };
    for (const Case& c : {Case{"14", " -x,y+1/2,-z+1/2; -x,-y,-z "},
                          Case{"P 21/c", " -x,y+1/2,-z+1/2; -x,-y,-z "},
                          Case{"48", " -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; -x,-y,-z "},
                          Case{"P n n n", " -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; -x,-y,-z "},
                          Case{"146", " x+1/3,y+2/3,z+2/3; -y,x-y,z "},
                          Case{"R 3:R", " x+1/3,y+2/3,z+2/3; -y,x-y,z "},
                          Case{"P 1 1 21", " -x,y+1/2,-z "},
                          Case{"1", " x,y,z "},
                          Case{"227", " x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;"
                                      "z,x,y;y+3/4,x+1/4,-z+1/2;-x,-y,-z"}}) {
        std::string g = Get_IT_Generators(c.text);
        // A table row has 120 characters: ten for the symbol, one for the colon and 109 for the
        // generators. The 109 are returned with their blanks, so a caller that wants only the
        // operators has to trim them.
        EXPECT_EQ(g.size(), 109u) << c.text;
        EXPECT_EQ(g, Padded(c.list, 109)) << c.text;
    }
    // Anything that names no group gives a single blank, not a padded field. This includes a
    // number followed by more text, in line with Get_Spg_Symbols.
    for (const char* none : {"0", "231", "-1", "xyz", "", "  ", "14 P21/c", "14,", "2,junk_"})
        EXPECT_EQ(Get_IT_Generators(none), " ") << none;
    EXPECT_EQ(IT_Spg_Gen(1), Padded("P 1       : x,y,z ", 120));
    EXPECT_EQ(IT_Spg_Gen(19), Padded("P 21 21 21: -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2 ", 120));
    // Row n's symbol is the standard record's symbol apart from case.
    for (int n = 1; n <= 230; ++n) {
        // Get_Spg_Symbols given the bare number yields the standard record, whose upper-case
        // symbol is compared with the first ten characters of the generator row. A row out of
        // place or a differently spelled symbol fails here with its number.
        std::string hm;
        Get_Spg_Symbols(std::to_string(n), &hm);
        std::string sym(Trim_Right(IT_Spg_Gen(n).substr(0, 10)));
        // Only the letters a to z are shifted, by 32 to their upper-case codes; digits, blanks,
        // slashes and minus signs stay as they are.
        std::transform(sym.begin(), sym.end(), sym.begin(), [](char ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; });
        EXPECT_EQ(sym, hm) << n;
    }
}

TEST(SchoenfliesTable, RecordsCutByPosition) {
    Set_Schoenflies_Table();
    // Cuts columns from to to, counted from 1 and both included, and drops the blanks. Columns 24
    // to 41 become substr(23, 18).
    auto field = [](int n, int from, int to) {
        std::string f(Schoenflies_Table(n).substr(from - 1, to - from + 1));
        f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
        return f;
    };
    // The size is asserted before any field is cut, because substr throws when its start lies
    // beyond the end of the text. The fields of 6, 17, 18, 32 and 18 characters add up to 91.
    for (int n = 1; n <= 230; ++n) ASSERT_EQ(Schoenflies_Table(n).size(), 91u) << n;
    EXPECT_EQ(field(1, 1, 6), "C1_1");
    for (auto [a, b] : {std::pair{7, 23}, {24, 41}, {42, 73}, {74, 91}}) EXPECT_EQ(field(1, a, b), "x,y,z");
    EXPECT_EQ(field(230, 1, 6), "O10_h");
    EXPECT_EQ(field(230, 42, 73), "y+z,x+z,x+y");
    EXPECT_EQ(field(230, 7, 23), "x,y,z");
    // Nothing separates the fields: "C10_2v" fills its six columns and the next field starts
    // directly after it. A reader must therefore cut by position and cannot split at blanks.
    EXPECT_EQ(Schoenflies_Table(34).substr(0, 11), "C10_2vx,y,z");
    // Index 23 is column 24, the first of the third field. It holds a minus sign here and a blank
    // in row 1, where the text starts one column later.
    EXPECT_EQ(Schoenflies_Table(3)[23], '-');
    EXPECT_EQ(field(3, 24, 41), "-z,x,-y");
    EXPECT_EQ(Schoenflies_Table(1)[23], ' ');
    EXPECT_EQ(Schoenflies_Table(1).substr(24, 5), "x,y,z");
    EXPECT_EQ(Schoenflies_Table(48).substr(6, 17), "x-1/4,y-1/4,z-1/4");
    // These 31 characters end at column 73, the last one of the field, so the longest text just
    // fits behind the column kept for a sign.
    EXPECT_EQ(Schoenflies_Table(70).substr(42, 31), "x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
    EXPECT_EQ(field(225, 42, 73), "-x+y+z,x-y+z,x+y-z");
    EXPECT_EQ(field(26, 24, 41), "y,x,z");
    EXPECT_EQ(field(38, 7, 23), "-z,y,x");
    EXPECT_EQ(Schoenflies_Table(38)[6], '-');
}

TEST(WyckoffTable, LookupsAndPinnedRows) {
    Set_Wyckoff_Table();
    int empty = 0, triplets = 0;
    for (const WYCKOFF_RECORD_TYPE& r : Wyckoff_Table) {
        EXPECT_LE(r.symbol.size(), 12u);
        // norbits is asserted to lie within 0 and 26 because it says how many of the 26 slots are
        // in use.
        ASSERT_GE(r.norbits, 0);
        ASSERT_LE(r.norbits, 26);
        // The slots are filled from the front without gaps: those below norbits hold a triplet and
        // the rest are empty, so a reader may stop at norbits.
        for (int k = 0; k < 26; ++k) EXPECT_EQ(r.orbits[k].empty(), k >= r.norbits) << r.symbol << " " << k;
        empty += r.norbits == 0;
        triplets += r.norbits;
    }
    // Totals over the whole table, which catch a triplet lost or added in a row that is not pinned
    // below.
    EXPECT_EQ(empty, 13);
    EXPECT_EQ(triplets, 1783);
    EXPECT_EQ(Wyckoff_Table(1).symbol, "P 1");
    // The general position x,y,z is not listed, so P 1 has no orbits at all, while P M M M needs
    // all 26 slots for its special positions.
    EXPECT_EQ(Wyckoff_Table(1).norbits, 0);

    EXPECT_EQ(Find_Wyckoff("P M M M"), 59);
    EXPECT_EQ(Wyckoff_Table(59).norbits, 26);
    EXPECT_EQ(Wyckoff_Table(59).orbits[25], "x,y,1/2");
    // The key with ":1" and the one without a suffix are separate rows for different origins, and
    // their first orbits differ. There is no ":2" key, so that spelling finds nothing.
    EXPECT_EQ(Find_Wyckoff("P N N N:1"), 60);
    EXPECT_EQ(Find_Wyckoff("P N N N"), 61);
    EXPECT_NE(Wyckoff_Table(60).orbits[0], Wyckoff_Table(61).orbits[0]);
    EXPECT_EQ(Find_Wyckoff("R 3"), 176);
    // The suffix also selects the axes: the threefold axis is 0,0,z on hexagonal axes and the body
    // diagonal x,x,x on rhombohedral ones.
    EXPECT_EQ(Wyckoff_Table(176).orbits[0], "0,0,z");
    EXPECT_EQ(Find_Wyckoff("R 3:R"), 177);
    EXPECT_EQ(Wyckoff_Table(177).orbits[0], "x,x,x");
    // Settings symbols and Wyckoff keys are not interchangeable: "R 3 C:R" is found here but not
    // by Find_Setting, and for "R 3 N:R" it is the other way round.
    EXPECT_EQ(Find_Wyckoff("R 3 C:R"), 196);
    EXPECT_EQ(Find_Wyckoff("P 2"), 3);
    EXPECT_EQ(Find_Wyckoff("C 2"), 5);
    EXPECT_EQ(Find_Wyckoff("A 2"), 6);
    EXPECT_EQ(Find_Wyckoff("I 2"), 7);
    EXPECT_EQ(Find_Wyckoff(Padded("P -1", 12)), 2);
    // The whole key has to match: a prefix such as "P N", a lower-case letter or the long form "P
    // 1 2 1" of "P 2" gives 0.
    for (std::string_view none : {"P N N N:2", "R 3 N:R", "R -3 N:R", "P 1 2 1", "P 1 1 2", "p -1", "P N", "A N"})
        EXPECT_EQ(Find_Wyckoff(none), 0) << none;
    EXPECT_EQ(Wyckoff_Table(273).symbol, "I A -3 D");
    // Cell choices 2 and 3 carried from cell choice 1.
    EXPECT_EQ(Wyckoff_Table(Find_Wyckoff("C 2/M")).orbits[4], "1/4,1/4,0");
    EXPECT_EQ(Wyckoff_Table(Find_Wyckoff("A 2/M")).orbits[4], "0,1/4,1/4");
    EXPECT_EQ(Wyckoff_Table(Find_Wyckoff("I 2/M")).orbits[4], "3/4,1/4,3/4");
    // The longest keys fill the field; the longest triplets take 12 characters.
    EXPECT_EQ(Wyckoff_Table(Find_Wyckoff("P 42/N B C:1")).symbol.size(), 12u);
    EXPECT_EQ(Wyckoff_Table(Find_Wyckoff("I 41/A C D:1")).symbol.size(), 12u);
    EXPECT_EQ(Wyckoff_Table(204).orbits[4], "x,-x+1/2,1/4");
    EXPECT_EQ(Wyckoff_Table(273).orbits[6], "1/8,y,-y+1/4");
}
