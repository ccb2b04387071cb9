// The older generation's space-group tables: the generator lookup, the fill
// and removal of the three allocatable tables, and the pinned content of the
// settings, Wyckoff and transformation tables. The comparisons with gemmi,
// spglib and cctbx are in tests/python/legacy/symmetry_tables/test_legacy_spg_tables.py.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "legacy/symmetry_tables/vtlo_space_group_tables.h"

using namespace vtlo_legacy;

namespace {

// Tables_Err_Mess is compared whole, with this text padded to 150 characters, so the leading blank
// counts and a change of wording or spacing in the lookup must be made here too.
const std::string Message = " Error in the symbol or number of the space group";
// These operator texts begin with a blank because the lookup hands back a row from index 11 on,
// and index 11 is the blank after the colon. EachSymbolFindsItsOwnEntry checks that layout row by
// row.
const std::string Group_1 = " x,y,z";
const std::string Group_14 = " -x,y+1/2,-z+1/2; -x,-y,-z";
const std::string Group_5 = " x+1/2,y+1/2,z; -x,y,-z";

// Fixed_Text lengthens as well as cuts: "P 1" brought to 12 characters gains nine blanks, while
// Wyckoff_Row relies on a longer text being cut.
std::string Padded(const std::string& s, std::size_t n) { return vtlo::Fixed_Text(s, n); }

// Runs one lookup into an output of len characters that holds before.
std::string Lookup(std::string_view symbol, std::size_t len = 130, const std::string& before = "") {
    // The output starts with the text in before, so a lookup that leaves it alone can be told from
    // one that writes blanks. Tables_Err and Tables_Err_Mess are globals that hold the lookup's
    // verdict after the return.
    vtlo::Fixed_String out(len, before);
    Legacy_Get_IT_Generators(symbol, out);
    return out.Str();
}

// Rows count from 1 and the reference points into the table itself, so the settings table must be
// filled first and must not be removed while a caller still holds the record.
const SPG_SETTING_TYPE& Setting(int i) { return Spg_Settings(i); }

// First row whose key equals the first 12 characters of symbol, as the setter scans; 0 when none.
int Wyckoff_Row(std::string_view symbol) {
    // Both sides of the comparison are exactly 12 characters. "R 3" is padded with nine blanks and
    // so cannot match "R 3:R", and "I 41/A C D:1 extra" is cut to "I 41/A C D:1", which is row
    // 171.
    const std::string key = vtlo::Fixed_Text(symbol, 12);
    for (int i = 1; i <= Legacy_Wyckoff_Info.Size(); ++i)
        if (Legacy_Wyckoff_Info(i).HM_Symbol.Str() == key) return i;
    return 0;
}

}  // namespace

TEST(LegacyItGenerators, LookupCases) {
    const std::string old = "previous content";
    struct Case {
        std::string symbol;
        std::string expected;  // the 109 characters' start, padded to 130
        bool error;
    };
    // Two paths are covered. Text that reads as a whole number picks an entry by number, and a
    // number outside the table gives the operators of entry 1 together with the error: "231"
    // yields " x,y,z". Other text is matched as a symbol, and when no entry fits, the output keeps
    // what it held: "227e0" leaves "previous content".
    const std::vector<Case> cases = {
        {"14", Group_14, false},
        {"  14  ", Group_14, false},
        {"+14", Group_14, false},
        {"14/", Group_14, false},
        // a number is the whole text: with more after it, a symbol of no entry
        {" 14 P 21/c", old, true},
        {"14,", old, true},
        {"2*14", old, true},
        {"14 'x'", old, true},
        {"227e0", old, true},
        {"0", Group_1, true},
        {"231", Group_1, true},
        {"-3", Group_1, true},
        {Padded("P 21/c", 20), Group_14, false},
        {Padded("p 21/C", 20), Group_14, false},
        {Padded(" P 21/c", 20), old, true},           // leading blank kept
        {Padded("P 1 21/c 1", 20), old, true},        // full symbol
        {Padded("-P 2ybc", 20), old, true},           // Hall symbol
        {"14.0", old, true},
        {"14abc", old, true},
        {",14", old, true},                           // no value: not a number
        {"/", old, true},
        {"3*", old, true},
        {"C", Group_5, false},                        // first entry beginning with C
        {"", "", false},                              // empty text matches entry 1
        {Padded("C 2", 20), Group_5, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of what the case expects, so the lookup has to write it
        // on success as well as on failure; a value left from the previous case cannot pass.
        Tables_Err = !c.error;
        const std::string got = Lookup(c.symbol, 130, old);
        // The empty symbol takes its wanted text from Group_1, not from the expected field, which
        // that row leaves empty.
        const std::string want = c.symbol.empty() ? Padded(Group_1, 130) : Padded(c.expected, 130);
        EXPECT_EQ(got, want) << "[" << c.symbol << "]";
        EXPECT_EQ(Tables_Err, c.error) << "[" << c.symbol << "]";
        // The message is compared for failing cases alone, since a successful lookup leaves the
        // earlier message in place.
        if (c.error) { EXPECT_EQ(Tables_Err_Mess.Str(), Padded(Message, 150)) << "[" << c.symbol << "]"; }
    }
}

TEST(LegacyItGenerators, OutputLengthAndStaleMessage) {
    // Entry 14 is overwritten to show that a lookup refills the generator table before it reads
    // from it; without the refill the operators would come from the spoiled row.
    IT_Gen_Strings(14) = "spoiled";
    const std::string full = Lookup("14", 130);
    // This is an assertion because the substr calls below throw when the text is shorter than
    // their start position.
    ASSERT_EQ(full.size(), 130u);
    // 109 characters of the entry, then 21 blanks; the entry was rewritten first.
    EXPECT_EQ(full.substr(0, 109), IT_Gen_Strings(14).View().substr(11));
    // A row has 120 characters and the lookup skips the first 11, which leaves 109; an output of
    // 130 therefore ends in 130 - 109 = 21 blanks.
    EXPECT_EQ(full.substr(109), std::string(21, ' '));
    // A shorter output is filled to its own length and the rest of the operators is cut without an
    // error.
    EXPECT_EQ(Lookup("14", 50), full.substr(0, 50));

    // The message is cleared first, so the text found at the end can only have been written by the
    // failing lookup of 999.
    Tables_Err_Mess.Clear();
    Lookup("999");
    ASSERT_TRUE(Tables_Err);
    Lookup("14");
    EXPECT_FALSE(Tables_Err);
    EXPECT_EQ(Tables_Err_Mess.Str(), Padded(Message, 150));  // a success keeps the old message
}

TEST(LegacyItGenerators, EachSymbolFindsItsOwnEntry) {
    Set_IT_Gen_Table();
    for (int n = 1; n <= Num_IT_Gen_Strings; ++n) {
        // This view points into the table, which the lookups below refill, so the loop depends on
        // the refill writing the same text into the same storage.
        const std::string_view row = IT_Gen_Strings(static_cast<std::size_t>(n)).View();
        ASSERT_EQ(row.size(), 120u);
        EXPECT_EQ(row[10], ':') << n;
        EXPECT_EQ(row[11], ' ') << n;
        // The symbol takes the first 10 characters, filled up with blanks. It is trimmed and then
        // given with trailing blanks up to 20 characters, because a bare beginning such as "C"
        // matches the first entry that starts with it.
        const std::string symbol(vtlo::Trim_Right(row.substr(0, 10)));
        EXPECT_EQ(Lookup(Padded(symbol, 20)), Padded(std::string(row.substr(11)), 130)) << n;
        EXPECT_FALSE(Tables_Err) << n;
        // The number must lead to the same row as the symbol did, which ties each entry's position
        // to its space-group number.
        EXPECT_EQ(Lookup(std::to_string(n)), Padded(std::string(row.substr(11)), 130)) << n;
    }
}

// Fill, refill and removal behave alike for the three tables.
template <class Table, class Fill, class Remove, class Spoil, class Check>
void Check_Lifecycle(Table& t, Fill fill, Remove remove, int size, Spoil spoil, Check spoiled) {
    // The tables are globals shared by the tests of this program, so the check removes the table
    // first and starts from a known state, whichever test ran before.
    remove();
    ASSERT_FALSE(t.Allocated());
    fill();
    ASSERT_TRUE(t.Allocated());
    ASSERT_EQ(t.Size(), size);
    // The address is kept to prove below that a second fill writes into the existing storage and
    // allocates nothing new.
    const auto* first = t.Data();
    spoil(t);
    // Without this assertion the later checks that the record is no longer spoiled would also pass
    // if spoil had changed nothing.
    ASSERT_TRUE(spoiled(t));
    fill();
    EXPECT_EQ(t.Data(), first);  // same storage
    EXPECT_FALSE(spoiled(t));    // the changed record holds its constant again
    remove();
    EXPECT_FALSE(t.Allocated());
    remove();  // a second removal does nothing
    EXPECT_FALSE(t.Allocated());
    // A fill after a removal has to allocate again. The address is not compared this time, as the
    // new storage may lie elsewhere.
    fill();
    EXPECT_TRUE(t.Allocated());
    EXPECT_EQ(t.Size(), size);
    EXPECT_FALSE(spoiled(t));
}

TEST(LegacySpaceGroupTables, FillRefillAndRemoval) {
    // The spoiler changes a text field and one array element, and the predicate is true while
    // either is still changed, so a refill that restores just one of them fails.
    Check_Lifecycle(
        Spg_Settings, Legacy_Set_Spg_Settings_Table, Legacy_Remove_Spg_Settings_Table, 612,
        [](auto& t) {
            t(3).hm = "X";
            t(3).asu[4] = 99;
        },
        [](auto& t) { return t(3).hm == "X" || t(3).asu[4] == 99; });
    // Row 1 has no orbits, so its third slot lies beyond the count. Spoiling it shows that a
    // refill blanks unused slots as well as resetting the count.
    Check_Lifecycle(
        Legacy_Wyckoff_Info, Legacy_Set_Wyckoff_Info, Legacy_Remove_Wyckoff_Table, 273,
        [](auto& t) {
            t(1).Num_Orbits = 5;
            t(1).Orbits(3) = "x,x,x";
        },
        [](auto& t) { return t(1).Num_Orbits != 0 || !t(1).Orbits(3).Blank(); });
    // Here the predicate asks whether KO differs from its constant, so any wrong text counts as
    // spoiled, not just the one written by the spoiler.
    Check_Lifecycle(
        Legacy_Schoenflies_Info, Legacy_Set_Schoenflies_Info, Legacy_Remove_Schoenflies_Table, 230,
        [](auto& t) { t(2).KO = "z,y,x"; }, [](auto& t) { return !(t(2).KO == " x,y,z"); });
}

TEST(LegacySpgSettings, PinnedRecords) {
    Legacy_Set_Spg_Settings_Table();
    const SPG_SETTING_TYPE& r1 = Setting(1);
    // Comparing the whole stored text with its padding also pins the field widths, 12 for hm and
    // 16 for hall; the comparisons with bare literals further down do not.
    EXPECT_EQ(r1.hm.Str(), Padded("P 1", 12));
    EXPECT_EQ(r1.hall.Str(), Padded("P 1", 16));
    EXPECT_EQ(r1.laue, 1);
    EXPECT_EQ(r1.pg, 1);
    EXPECT_EQ(r1.asu, (std::array<int32_t, 6>{0, 0, 0, 24, 24, 24}));
    EXPECT_TRUE(r1.choice.Blank());
    // The last two rows are one setting under two spellings of the symbol, so everything except hm
    // has to agree.
    const SPG_SETTING_TYPE &a = Setting(611), &b = Setting(612);
    EXPECT_EQ(a.hm, "I A -3 D");
    EXPECT_EQ(b.hm, "I A 3 D");
    EXPECT_EQ(a.hall, "-I 4bd 2c 3");
    EXPECT_TRUE(a.number == b.number && a.hall == b.hall && a.laue == b.laue && a.pg == b.pg && a.asu == b.asu &&
                a.choice == b.choice);

    struct Pin {
        int row;
        int number;
        const char* hm;
        // A null pointer means that the Hall symbol of this row is not compared.
        const char* hall;
        const char* choice;
    };
    // Several rows come in pairs that are easily mixed up. Rows 27 and 28 give the full and the
    // short symbol of one setting, 111 and 113 carry identical symbols, and 283 and 284 differ in
    // the origin choice, where the symbol without a suffix is choice 2.
    const std::vector<Pin> pins = {
        {27, 5, "I 1 2 1", "I 2y", "b3"},         {28, 5, "I 2", "I 2y", "b3"},
        {111, 13, "P 1 2/C 1", "-P 2yc", "b1"},   {113, 13, "P 1 2/C 1", "-P 2yc", "b1"},
        {211, 31, "P N M 21", nullptr, "ba-c"},   {213, 31, "P 21 N M", nullptr, "-cba"},
        {215, 31, "P M 21 N", nullptr, "a-cb"},   {283, 48, "P N N N:1", "P 2 2 -1n", "1"},
        {284, 48, "P N N N", "-P 2ab 2bc", "2"},  {375, 66, "B B M B", "-B 2b 2b", "bca"},
        {382, 68, "C C C A:1", nullptr, "1"},     {383, 68, "C C C A", nullptr, "2"},
        {429, 90, "C 4 2 21", "C 4b 2", ""},      {457, 117, "C -4 2 D", "C -4 2b", ""},
        {463, 122, "F -4 D 2", "F -4 -2cd", ""},  {498, 146, "R 3", "R 3", "H"},
        {499, 146, "R 3:R", "P 3*", "R"},         {518, 161, "R 3 C:R", "P 3* -2n", "R"},
        {526, 167, "R -3 C:R", "-P 3* 2n", "R"},
    };
    for (const Pin& p : pins) {
        const SPG_SETTING_TYPE& r = Setting(p.row);
        EXPECT_EQ(r.number, p.number) << p.row;
        EXPECT_EQ(r.hm, p.hm) << p.row;
        if (p.hall) { EXPECT_EQ(r.hall, p.hall) << p.row; }
        EXPECT_EQ(r.choice, p.choice) << p.row;
    }
    // The scan by symbol and by Hall symbol both stop at 111.
    int by_hm = 0, by_hall = 0;
    // Each index is set once, at the first match, and 0 means not found yet. Row 113 holds the
    // same two texts as row 111, so reordering the table would change which record a scan returns.
    for (int i = 1; i <= 612 && !(by_hm && by_hall); ++i) {
        if (!by_hm && Setting(i).hm == "P 1 2/C 1") by_hm = i;
        if (!by_hall && Setting(i).hall == "-P 2yc") by_hall = i;
    }
    EXPECT_EQ(by_hm, 111);
    EXPECT_EQ(by_hall, 111);
    for (int i = 1; i <= 612; ++i) {
        EXPECT_NE(Setting(i).hm.Trimmed(), "R 3 N:R");
        EXPECT_NE(Setting(i).hm.Trimmed(), "R -3 N:R");
    }
}

TEST(LegacySpgSettings, OrderCodesAndLongestFields) {
    Legacy_Set_Spg_Settings_Table();
    // First index of each crystal system, numbers never decreasing.
    const std::map<int, int> first_number = {{1, 1}, {15, 3}, {163, 16}, {410, 75}, {495, 143}, {527, 168}, {554, 195}};
    std::map<std::string, int> codes;
    std::size_t longest_hm = 0, longest_hall = 0, longest_choice = 0;
    for (int i = 1; i <= 612; ++i) {
        const SPG_SETTING_TYPE& r = Setting(i);
        if (i > 1) { EXPECT_GE(r.number, Setting(i - 1).number) << i; }
        auto f = first_number.find(i);
        if (f != first_number.end()) {
            EXPECT_EQ(r.number, f->second) << i;
            // The row before must have a smaller number, which proves that i is where the system
            // begins and not just some row inside it: row 163 has number 16 and row 162 has less.
            if (i > 1) { EXPECT_LT(Setting(i - 1).number, f->second) << i; }
        }
        // Indexing creates a count of 0 for a code seen for the first time. A blank choice is
        // counted under the empty text.
        ++codes[std::string(r.choice.Trimmed())];
        longest_hm = std::max(longest_hm, r.hm.Trimmed_Length());
        longest_hall = std::max(longest_hall, r.hall.Trimmed_Length());
        longest_choice = std::max(longest_choice, r.choice.Trimmed_Length());
    }
    // The counts add up to 612, one for each row. Since whole maps are compared, a code that is
    // not listed here fails the test too.
    const std::map<std::string, int> expected = {
        {"", 219},    {"b", 12},    {"c", 5},     {"a", 5},     {"b1", 21},   {"b2", 16},   {"b3", 16},
        {"c1", 9},    {"c2", 8},    {"c3", 8},    {"a1", 8},    {"a2", 8},    {"a3", 8},    {"-b1", 4},
        {"-b2", 4},   {"-b3", 4},   {"-c1", 2},   {"-c2", 2},   {"-c3", 2},   {"-a1", 2},   {"-a2", 2},
        {"-a3", 2},   {"ba-c", 25}, {"cab", 44},  {"-cba", 23}, {"bca", 44},  {"a-cb", 23}, {"1", 24},
        {"2", 30},    {"1cab", 3},  {"2cab", 3},  {"1bca", 3},  {"2bca", 3},  {"1ba-c", 1}, {"2ba-c", 1},
        {"1-cba", 1}, {"2-cba", 1}, {"1a-cb", 1}, {"2a-cb", 1}, {"H", 7},     {"R", 7},
    };
    EXPECT_EQ(codes, expected);
    // The longest symbol and the longest Hall symbol fill their fields of 12 and 16 characters
    // completely, so a longer text needs a wider field.
    EXPECT_EQ(longest_hm, 12u);
    EXPECT_EQ(longest_hall, 16u);
    EXPECT_EQ(longest_choice, 5u);
}

TEST(LegacySpgSettings, LaueAndPointGroupEdgeCases) {
    Legacy_Set_Spg_Settings_Table();
    std::map<std::string, std::pair<int, int>> by_hm;
    // The walk goes from the last row to the first, so for a repeated symbol the earliest row
    // overwrites the later ones and stands, as in a scan from the top.
    for (int i = 612; i >= 1; --i) by_hm[std::string(Setting(i).hm.Trimmed())] = {Setting(i).laue, Setting(i).pg};
    // The pairs show that neither code follows from the space-group number alone: "R 3" and "R
    // 3:R" share pg 19 but have laue 8 and 6, and "P -6 M 2" and "P -6 2 M" share laue 12 but have
    // pg 33 and 32.
    const std::vector<std::tuple<const char*, int, int>> cases = {
        {"R 3", 8, 19},       {"R 3:R", 6, 19},     {"P 3 1 2", 10, 24}, {"P 3 2 1", 9, 21},
        {"P -6 M 2", 12, 33}, {"P -6 2 M", 12, 32}, {"P 2 M M", 3, 9},   {"P M 2 M", 3, 8},
        {"P C M 21", 3, 7},   {"C -4 2 D", 5, 17},  {"F -4 D 2", 5, 16}, {"R -3 C:R", 7, 23},
    };
    for (const auto& [hm, laue, pg] : cases) {
        // The symbol is looked for before it is used as an index, because operator[] would insert
        // a pair of zeros for a missing one.
        ASSERT_TRUE(by_hm.count(hm)) << hm;
        EXPECT_EQ(by_hm[hm], std::make_pair(laue, pg)) << hm;
    }
}

TEST(LegacySpgSettings, NamedAndMendedBoxes) {
    Legacy_Set_Spg_Settings_Table();
    using Box = std::array<int32_t, 6>;
    const std::vector<std::pair<int, Box>> boxes = {
        {1, {0, 0, 0, 24, 24, 24}},   {7, {0, 0, 0, 24, 24, 24}},   {276, {0, 0, 0, 6, 24, 12}},
        {277, {0, 0, 0, 24, 6, 12}},  {278, {0, 0, 0, 12, 6, 24}},  {279, {0, 0, 0, 12, 24, 6}},
        {280, {0, 0, 0, 24, 12, 6}},  {281, {0, 0, 0, 6, 12, 24}},  {282, {0, 0, 0, 12, 12, 12}},
        {283, {0, 0, 0, 6, 12, 24}},  {284, {0, -6, 0, 6, 6, 24}},  {356, {0, 0, 0, 12, 12, 24}},
        {386, {0, 0, 0, 12, 12, 6}},  {388, {0, 0, 0, 12, 6, 12}},  {457, {0, 0, 0, 12, 12, 12}},
        {464, {0, 0, 0, 12, 12, 12}}, {499, {0, 0, 0, 24, 24, 24}}, {516, {0, 0, 0, 24, 24, 24}},
        {518, {0, 0, 0, 24, 24, 24}}, {526, {6, 6, 6, 30, 30, 18}}, {589, {0, 0, 0, 12, 12, 12}},
        {604, {-3, -3, -6, 9, 0, 0}},
        // the six whose earlier values held no asymmetric unit
        {362, {0, 0, 0, 24, 24, 24}}, {400, {0, -6, 0, 12, 6, 6}},  {429, {0, -6, 0, 12, 6, 12}},
        {458, {0, 0, 0, 12, 24, 6}},  {477, {0, 0, 0, 12, 12, 12}}, {541, {0, 0, 0, 16, 16, 6}},
    };
    for (const auto& [row, box] : boxes) EXPECT_EQ(Setting(row).asu, box) << row;
    // These are the only bounds the table may hold. A new value is not wrong in itself, but it has
    // to be added here on purpose.
    const std::set<int> lower = {-12, -9, -6, -3, 0, 6}, upper = {0, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 30};
    for (int i = 1; i <= 612; ++i) {
        const Box& b = Setting(i).asu;
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(lower.count(b[k])) << i;
            EXPECT_TRUE(upper.count(b[k + 3])) << i;
            // Bound k is the lower and bound k + 3 the upper one on the same axis, and the range
            // may not be empty. Row 604 gives -3 < 9, -3 < 0 and -6 < 0.
            EXPECT_LT(b[k], b[k + 3]) << i;
        }
    }
}

TEST(LegacyWyckoff, KeysCountsAndSlots) {
    Legacy_Set_Wyckoff_Info();
    std::set<std::string> keys;
    std::vector<std::string> empty;
    for (int i = 1; i <= Num_Wyckoff_Rows; ++i) {
        const Legacy_Wyckoff_Info_Type& r = Legacy_Wyckoff_Info(i);
        // The full keys are collected in a set, so its size of 273 proves that no key is repeated
        // and that a first-match scan cannot hide a later row.
        keys.insert(r.HM_Symbol.Str());
        if (r.Num_Orbits == 0) empty.emplace_back(r.HM_Symbol.Trimmed());
        ASSERT_GE(r.Num_Orbits, 0);
        ASSERT_LE(r.Num_Orbits, Max_Wyckoff_Orbits);
        for (int k = 1; k <= Max_Wyckoff_Orbits; ++k) {
            const vtlo::Fixed_String& o = r.Orbits(static_cast<std::size_t>(k));
            EXPECT_EQ(o.Length(), 15u);
            if (k <= r.Num_Orbits) {
                // A slot has room for 15 characters but the texts need at most 12. Slots past the
                // count must be entirely blank, which the other branch checks.
                EXPECT_LE(o.Trimmed_Length(), 12u) << i;
                EXPECT_EQ(o.Trimmed().find(' '), std::string_view::npos) << i;
                EXPECT_FALSE(o.Blank()) << i;
            } else {
                EXPECT_EQ(o.Str(), std::string(15, ' ')) << i;
            }
        }
    }
    EXPECT_EQ(keys.size(), 273u);
    EXPECT_EQ(empty, (std::vector<std::string>{"P 1", "P 21", "P C", "C C", "P 21 21 21", "P C A 21", "P N A 21",
                                               "P 41", "P 43", "P 31", "P 32", "P 61", "P 65"}));
}

TEST(LegacyWyckoff, LookupEdgeCases) {
    Legacy_Set_Wyckoff_Info();
    // Row 0 stands for no match and is no valid index, so a miss is turned into the text "none"
    // before the table is touched.
    auto first = [](std::string_view key) {
        const int i = Wyckoff_Row(key);
        return i ? std::string(Legacy_Wyckoff_Info(i).Orbits(1).Trimmed()) : std::string("none");
    };
    const int mmm = Wyckoff_Row("P M M M");
    ASSERT_EQ(mmm, 59);
    EXPECT_EQ(Legacy_Wyckoff_Info(mmm).Num_Orbits, 26);
    // Slot 26 is the last one in use for this row, so a shift or a lost entry anywhere in the list
    // shows up here.
    EXPECT_EQ(Legacy_Wyckoff_Info(mmm).Orbits(26), "x,y,1/2");
    EXPECT_EQ(Legacy_Wyckoff_Info(Wyckoff_Row("R 3")).Num_Orbits, 1);
    EXPECT_EQ(first("R 3"), "0,0,z");
    EXPECT_EQ(first("R 3:R"), "x,x,x");
    const Legacy_Wyckoff_Info_Type& r3 = Legacy_Wyckoff_Info(Wyckoff_Row("R -3:R"));
    EXPECT_EQ(r3.Num_Orbits, 5);
    EXPECT_EQ(r3.Orbits(2), "1/2,1/2,1/2");
    EXPECT_EQ(r3.Orbits(3), "x,x,x");
    EXPECT_NE(Wyckoff_Row("P N N N:1"), Wyckoff_Row("P N N N"));
    EXPECT_EQ(first("P N N N:1"), "0,0,0");
    EXPECT_EQ(first("P N N N"), "1/4,1/4,1/4");
    EXPECT_EQ(Wyckoff_Row("I 41/A C D:1"), 171);
    EXPECT_EQ(Wyckoff_Row("I 41/A C D:1 extra"), 171);  // only 12 characters compared
    EXPECT_NE(Wyckoff_Row("R 3 C:R"), 0);
    EXPECT_NE(Wyckoff_Row("R -3 C:R"), 0);
    // The match is exact. Lower case is not folded, unlike in the generator lookup, which accepts
    // "p 21/C", and full symbols such as "P 1 2 1" have no row of their own.
    for (const char* miss : {"P 1 1 2", "P 21 2 2", "P 1 2 1", "P M 3", "p m m m", "R 3 N:R"})
        EXPECT_EQ(Wyckoff_Row(miss), 0) << miss;
}

TEST(LegacySchoenflies, LayoutAndPinnedRecords) {
    Legacy_Set_Schoenflies_Info();
    auto rec = [](int n) { return Legacy_Schoenflies_Info(n); };
    for (int n = 1; n <= 230; ++n) {
        // The lambda returns a copy of the record; binding it to a const reference keeps it alive
        // for the whole loop body, which the pointers to its fields need.
        const Legacy_Schoenflies_Info_Type& r = rec(n);
        ASSERT_EQ(Schoenflies_Record(r).size(), 91u);
        EXPECT_NE(r.ML(1), ' ') << n;
        // In these five records KO has a blank in front of its leading minus, against the rule
        // that the other texts follow, so they are checked for that form.
        const bool ko_blank = (n >= 38 && n <= 41) || n == 57;
        for (const vtlo::Fixed_String* f : {&r.KO, &r.BC, &r.ZA}) {
            const bool first_blank = (*f)(1) == ' ';
            const bool minus_second = (*f)(2) == '-';
            // a blank, then the text; a leading minus takes the first character instead
            if (f == &r.KO && ko_blank) {
                EXPECT_TRUE(first_blank && minus_second) << n;
            } else {
                // Two forms pass: " x,y,z" has a blank and then a character that is neither a
                // blank nor a minus, and "-2x+y,-x-y,z" has the minus in first place.
                EXPECT_TRUE(first_blank ? !minus_second && (*f)(2) != ' ' : (*f)(1) == '-') << n;
            }
        }
    }
    EXPECT_EQ(rec(38).KO.Str(), Padded(" -z,y,x", 18));
    EXPECT_EQ(rec(57).KO.Str(), Padded(" -z,-y-1/4,-x", 18));
    EXPECT_EQ(rec(1).Schoenflies, "C1_1");
    EXPECT_EQ(rec(1).ML, "x,y,z");
    for (auto f : {rec(1).KO, rec(1).BC, rec(1).ZA}) EXPECT_EQ(f, " x,y,z");
    EXPECT_EQ(rec(146).Schoenflies, "C4_3");
    EXPECT_EQ(rec(146).ML, "y,-x+y,z");
    EXPECT_EQ(rec(146).KO, "-2x+y,-x-y,z");
    EXPECT_EQ(rec(146).BC, " x+z,-x+y+z,-y+z");
    EXPECT_EQ(rec(146).ZA, " y,-x+y,3z");
    EXPECT_EQ(rec(174).Schoenflies, "C1_3h");
    // The superscript is the number less 122, so 131 gives D9_4h and 142 gives D20_4h.
    for (int n = 131; n <= 142; ++n) EXPECT_EQ(rec(n).Schoenflies, "D" + std::to_string(n - 122) + "_4h");
    EXPECT_EQ(rec(70).BC.Str(), " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
    EXPECT_EQ(rec(48).ML.Str(), "x-1/4,y-1/4,z-1/4");  // the longest texts fill their fields
    EXPECT_EQ(rec(48).KO.Str(), " x-1/4,y-1/4,z-1/4");
    EXPECT_EQ(rec(48).ZA.Str(), " x-1/4,y-1/4,z-1/4");
    EXPECT_EQ(rec(142).ML, "x,y-1/4,z-7/8");
    EXPECT_EQ(rec(142).KO, " x,y-1/4,z-9/8");
    EXPECT_EQ(rec(26).KO, " y,x,z");
    EXPECT_EQ(rec(229).BC, " y+z,x+z,x+y");
}
