// Counting and locating the blocks of numor lines, and the S and V block
// readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;
using Lines = std::vector<std::string>;

namespace {

// A marker is one capital letter ten times, and the number in each name is that length. Text after
// the ten letters does not spoil it: a case below uses I10 followed by "extra" and still expects a
// block.
const std::string R10(10, 'R'), A10(10, 'A'), S10(10, 'S'), F10(10, 'F'), I10(10, 'I'), J10(10, 'J'),
    V10(10, 'V');

// block_lines as (letter, block) -> {first, last}, for comparison.
std::vector<std::vector<std::pair<int32_t, int32_t>>> Table() {
    std::vector<std::vector<std::pair<int32_t, int32_t>>> t;
    // A released table comes back as an empty vector, which is how a case says that nothing should
    // be allocated. The extents are checked only for an allocated table.
    if (!block_lines.Allocated()) return t;
    EXPECT_EQ(block_lines.Extent(1), 7);
    EXPECT_EQ(block_lines.Extent(3), 2);
    for (int32_t l = 1; l <= 7; ++l) {
        t.emplace_back();
        for (int32_t b = 1; b <= block_lines.Extent(2); ++b)
            t.back().emplace_back(block_lines(l, b, 1), block_lines(l, b, 2));
    }
    return t;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;
// Row of a letter without blocks when the table is one block wide. A wider table needs one zero
// pair for each column.
const Pairs none1 = {{0, 0}};

}  // namespace

TEST(OxnBlockLocate, CountAndFindOverTheEdgeCases) {
    struct Case {
        const char* what;
        Lines lines;
        int32_t n;
        std::array<int32_t, 7> counts;
        std::vector<Pairs> table;  // empty: released
    };
    const std::vector<Case> cases = {
        {"no marker", {"abc", "1 2 3", std::string(80, 'x')}, 3, {}, {}},
        {"two consecutive R blocks",
         {R10, "       1", "t", R10, "       2"},
         5,
         {2, 0, 0, 0, 0, 0, 0},
         {{{1, 3}, {4, 5}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}},
          {{0, 0}, {0, 0}}}},
        {"marker on the last line",
         {A10, "x", F10},
         3,
         {0, 1, 0, 1, 0, 0, 0},
         {none1, {{1, 2}}, none1, {{3, 3}}, none1, none1, none1}},
        {"second block of a letter never closed, other letters keep 0",
         {I10 + "extra", "c", R10, "c", I10, "v", "v"},
         7,
         {1, 0, 0, 0, 2, 0, 0},
         {{{3, 4}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{1, 2}, {5, 7}}, {{0, 0}, {0, 0}},
          {{0, 0}, {0, 0}}}},
        {"every letter once, in file order",
         {S10, J10, V10, R10, A10, F10, I10},
         7,
         {1, 1, 1, 1, 1, 1, 1},
         {{{4, 4}}, {{5, 5}}, {{1, 1}}, {{6, 6}}, {{7, 7}}, {{2, 2}}, {{3, 3}}}},
        {"nine capitals, lower case and mixed letters are no markers",
         {std::string(9, 'R') + " ", std::string(10, 'r'), "RRRRRRRRRA", "RRRRRRRRR", "XXXXXXXXXX", R10},
         6,
         {1, 0, 0, 0, 0, 0, 0},
         {{{6, 6}}, none1, none1, none1, none1, none1, none1}},
        {"n 0", {R10}, 0, {}, {}},
        {"n -1", {R10}, -1, {}, {}},
        {"n beyond the lines", {R10, "x", S10}, 99, {1, 0, 1, 0, 0, 0, 0},
         {{{1, 2}}, none1, {{3, 3}}, none1, none1, none1, none1}},
        {"n short of the lines", {R10, "x", S10}, 2, {1, 0, 0, 0, 0, 0, 0},
         {{{1, 2}}, none1, none1, none1, none1, none1, none1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts start at 9 so that a letter the counter fails to set back to zero shows up.
        block_counts.fill(9);
        Legacy_Count_Numor_Blocks(c.lines, c.n);
        EXPECT_EQ(block_counts, c.counts);
        // A table is allocated beforehand, so the cases without blocks pass only if the search
        // releases it.
        block_lines.Allocate(1, 1, 1, 5);
        Legacy_Find_Numor_Blocks(c.lines, c.n);
        EXPECT_EQ(block_lines.Allocated(), !c.table.empty());
        EXPECT_EQ(Table(), c.table);
    }
}

TEST(OxnBlockLocate, FindAfterCountingOtherLinesStaysInsideItsColumns) {
    // counts of lines with one R block, then lines with three R markers: only
    // the one column that the counts give is written
    const Lines counted = {R10, "x"};
    const Lines other = {R10, "a", R10, "b", R10, "c"};
    Legacy_Count_Numor_Blocks(counted, 2);
    Legacy_Find_Numor_Blocks(other, 6);
    ASSERT_TRUE(block_lines.Allocated());
    EXPECT_EQ(block_lines.Extent(2), 1);
    EXPECT_EQ(block_lines(1, 1, 1), 1);
    EXPECT_EQ(block_lines(1, 1, 2), 2);
    // counts that name blocks the lines do not have leave those entries 0
    block_counts = {3, 0, 0, 0, 0, 0, 2};
    Legacy_Find_Numor_Blocks(counted, 2);
    // The width comes from the largest count, 3 for R, and not from the single block that is
    // present. The count of 2 given for V changes nothing, as there is no V marker in the lines.
    EXPECT_EQ(Table(), (std::vector<Pairs>{{{1, 2}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}},
                                           {{0, 0}, {0, 0}, {0, 0}}}));
}

namespace {

// Everything one read leaves behind, gathered for comparison. The fifth number of the count line
// is the number of text lines; it arrives through block_text_count, which is why items goes from
// item4 to item6.
struct S_Result {
    std::array<int32_t, 5> items{};  // item1..item4, item6
    std::string message;             // trimmed, empty without an error
    int32_t count = 0;
    std::vector<std::string> text;   // block_text, trimmed
};

S_Result Read_S(const Lines& lines, int32_t first, int32_t last) {
    S_Result r;
    // None of the cases expects -99, so an output that the reader leaves unset fails the
    // comparison.
    r.items.fill(-99);
    Legacy_Read_S_Block(lines, first, last, r.items[0], r.items[1], r.items[2], r.items[3], r.items[4]);
    if (Instrm_Error) r.message = std::string(Instrm_Error_Message.Trimmed());
    r.count = block_text_count;
    for (std::size_t i = 1; i <= block_text.Size(); ++i) {
        // Stored lines are padded to 80 characters; the length is checked here because the trimmed
        // copy no longer shows it.
        EXPECT_EQ(block_text(i).Length(), 80u);
        r.text.emplace_back(block_text(i).Trimmed());
    }
    return r;
}

}  // namespace

TEST(OxnBlockLocate, SBlockReader) {
    const std::string bad = " A bad Block S-Type has been found";
    struct Case {
        const char* what;
        Lines lines;
        int32_t first, last;
        std::array<int32_t, 5> items;
        std::string message;
        int32_t count;
        std::vector<std::string> text;
    };
    const std::vector<Case> cases = {
        {"1 2 3 4 0 6", {S10, "       1       2       3       4       0       6"}, 1, 2, {1, 2, 3, 4, 6}, "", 0, {}},
        {"two text lines",
         {S10, "       5       0       0       0       2      -6", "first", "second", F10},
         1, 4, {5, 0, 0, 0, -6}, "", 2, {"first", "second"}},
        {"three text lines announced, two present",
         {S10, "       1       0       0       0       3", "one", "two", "next block"},
         1, 4, {1, 0, 0, 0, 0}, " Impossible to read a line for this block!", 3, {"one", "two", ""}},
        {"short count line", {S10, "      11      12"}, 1, 2, {11, 12, 0, 0, 0}, "", 0, {}},
        {"count line past the block", {S10, "       1       2       3       4       1       6", "t"}, 1, 1,
         {0, 0, 0, 0, 0}, "", 0, {}},
        {"field that is not an integer", {S10, "       1     2.5"}, 1, 2, {0, 0, 0, 0, 0},
         " Bad number in block S at line 2", 0, {}},
        {"text count beyond the lines", {S10, "       1       0       0       0999999999"}, 1, 2, {0, 0, 0, 0, 0},
         " Bad number in block S at line 2", 0, {}},
        {"text lines bounded by the lines given", {S10, "       1       0       0       0       2", "only"}, 1, 9,
         {1, 0, 0, 0, 0}, " Impossible to read a line for this block!", 2, {"only", ""}},
        {"wrong marker", {V10, "       1"}, 1, 2, {0, 0, 0, 0, 0}, bad, 0, {}},
        {"first 0", {S10, "       1"}, 0, 2, {0, 0, 0, 0, 0}, bad, 0, {}},
        {"first past the lines", {S10, "       1"}, 3, 3, {0, 0, 0, 0, 0}, bad, 0, {}},
        {"last before first", {"x", S10, "       1"}, 2, 1, {0, 0, 0, 0, 0}, bad, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An error is set first, so a good case passes only if the reader clears both the flag and
        // the message.
        Legacy_Set_Instrm_Error("an earlier failure");
        const S_Result r = Read_S(c.lines, c.first, c.last);
        EXPECT_EQ(r.items, c.items);
        EXPECT_EQ(r.message, c.message);
        if (c.message.empty()) {
            EXPECT_TRUE(Instrm_Error_Message.Blank());
        }
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(OxnBlockLocate, VBlockReader) {
    struct Case {
        const char* what;
        Lines lines;
        int32_t first, last;
        std::string message;
        std::vector<std::string> text;
    };
    // The text starts right after the marker, so a marker alone is a valid block with no text. A
    // last line beyond the input is cut back to the lines there are, and a line of 90 characters
    // comes back as its first 80.
    const std::vector<Case> cases = {
        {"marker alone", {V10}, 1, 1, "", {}},
        {"three lines", {R10, V10, "a", "b", std::string(90, 'c'), R10}, 2, 5, "", {"a", "b", std::string(80, 'c')}},
        {"last beyond the lines", {V10, "a", "b"}, 1, 7, "", {"a", "b"}},
        {"wrong marker", {S10, "a"}, 1, 2, " A bad Block V-Type has been found", {}},
        {"first 0", {V10, "a"}, 0, 2, " A bad Block V-Type has been found", {}},
        {"last before first", {V10, "a"}, 1, 0, " A bad Block V-Type has been found", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Legacy_Set_Instrm_Error("an earlier failure");
        Legacy_Read_V_Block(c.lines, c.first, c.last);
        EXPECT_EQ(Instrm_Error, !c.message.empty());
        EXPECT_EQ(std::string(Instrm_Error_Message.Trimmed()), c.message);
        EXPECT_EQ(block_text_count, static_cast<int32_t>(c.text.size()));
        // This check must stop the test, since the loop below indexes block_text by the expected
        // size.
        ASSERT_EQ(block_text.Size(), c.text.size());
        for (std::size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(block_text(i + 1).Trimmed(), c.text[i]);
    }
}

// Both readers report through the same global flag and message. Failing and good reads alternate
// between them, so each reader has to clear an error that the other one left.
TEST(OxnBlockLocate, NextReaderClearsTheErrorState) {
    const Lines lines = {S10, "       1       0       0       0       0", V10, "v"};
    int32_t a, b, c, d, e;
    Legacy_Read_S_Block(lines, 3, 4, a, b, c, d, e);  // a V block: bad S block
    ASSERT_TRUE(Instrm_Error);
    Legacy_Read_V_Block(lines, 3, 4);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_TRUE(Instrm_Error_Message.Blank());
    Legacy_Read_V_Block(lines, 1, 2);
    ASSERT_TRUE(Instrm_Error);
    Legacy_Read_S_Block(lines, 1, 2, a, b, c, d, e);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(a, 1);
}
