// Trims of a text and the removal of its blanks: of blanks, and of a set of
// characters given by the caller.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using namespace std::string_view_literals;

namespace {

// Each row: the text, the set, what the trims of that set leave, and what the
// trims of blanks alone leave (they never take a tab, a NUL or a CR).
TEST(Text_Trims, OfASetOfCharacters) {
    const std::string_view Blank_Nul = " \0"sv;
    struct Case {
        std::string_view text, set;
        std::string_view right, left;              // of the set
        std::string_view blank_right, blank_left;  // of blanks only
    };
    const Case cases[] = {
        // blanks
        {"  a b  ", " ", "  a b", "a b  ", "  a b", "a b  "},
        // tabs, mixed with blanks, in the set or not
        {"a\t \t", " \t", "a", "a\t \t", "a\t \t", "a\t \t"},
        {"\t a", " \t", "\t a", "a", "\t a", "\t a"},
        {"a \t", "\t", "a ", "a \t", "a \t", "a \t"},
        // NULs of a C buffer after the text, blanks among them
        {"P 1\0 \0\0"sv, Blank_Nul, "P 1", "P 1\0 \0\0"sv, "P 1\0 \0\0"sv, "P 1\0 \0\0"sv},
        {"\0 x"sv, Blank_Nul, "\0 x"sv, "x", "\0 x"sv, "\0 x"sv},
        // a NUL inside the text stays
        {"a\0b "sv, Blank_Nul, "a\0b"sv, "a\0b "sv, "a\0b"sv, "a\0b "sv},
        // a CR after a field, tabs before it
        {"\t12.5 \r", " \t\r", "\t12.5", "12.5 \r", "\t12.5 \r", "\t12.5 \r"},
        // the blank is trimmed only when the set holds it
        {" a\t ", "\t", " a\t ", " a\t ", " a\t", "a\t "},
        // empty, all blank, all of the set
        {"", " \t", "", "", "", ""},
        {"   ", " \t", "", "", "", ""},
        {"\t\t", " \t", "", "", "\t\t", "\t\t"},
        {" \0 "sv, Blank_Nul, "", "", " \0"sv, "\0 "sv},
        // an empty set trims nothing
        {" a ", "", " a ", " a ", " a", "a "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " set " + testing::PrintToString(c.set));
        EXPECT_EQ(Trim_Right(c.text, c.set), c.right);
        EXPECT_EQ(Trim_Left(c.text, c.set), c.left);
        EXPECT_EQ(Trim_Right(c.text), c.blank_right);
        EXPECT_EQ(Trim_Left(c.text), c.blank_left);
        EXPECT_EQ(Len_Trim(c.text), c.blank_right.size());
    }
}

// Each row: the text, the set, what removing the set leaves, and what
// removing blanks alone leaves (a tab, a NUL or a sign stays).
TEST(Text_Without_Blanks, OfBlanksAndOfASet) {
    struct Case {
        std::string_view text, set, without_set, without_blanks;
    };
    const Case cases[] = {
        // leading, inner and trailing blanks all go; the order stays
        {" P 21/c  ", " ", "P21/c", "P21/c"},
        {"x, -y ,z+1/2", " ", "x,-y,z+1/2", "x,-y,z+1/2"},
        // tabs go only with a set that holds them
        {"p 21\t/c", " \t", "p21/c", "p21\t/c"},
        {"a\tb", "\t", "ab", "a\tb"},
        // a set without the blank keeps the blanks
        {"+1/2, +1/4;", "+", "1/2, 1/4;", "+1/2,+1/4;"},
        {"+1/2, +1/4;", "+ ", "1/2,1/4;", "+1/2,+1/4;"},
        // a NUL is removed only when the set holds it
        {"a\0 b"sv, " \0"sv, "ab", "a\0b"sv},
        // empty, all blank, an empty set
        {"", " \t", "", ""},
        {"    ", " ", "", ""},
        {" a ", "", " a ", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " set " + testing::PrintToString(c.set));
        EXPECT_EQ(Without_Blanks(c.text, c.set), c.without_set);
        EXPECT_EQ(Without_Blanks(c.text), c.without_blanks);
    }
}

// The rule of text files read as input, and their comment lines.
TEST(Text_Files_Rule, MarkTabsAndComments) {
    struct Case {
        std::string text;
        bool at_start;
        std::string read;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF" "NAME\tD19", true, "NAME D19"},
        {"\xEF\xBB\xBF" "NAME", false, "\xEF\xBB\xBF" "NAME"},  // only at the file's start
        {"a\xEF\xBB\xBF", true, "a\xEF\xBB\xBF"},
        {"\xEF\xBB", true, "\xEF\xBB"},  // part of a mark is content
        {"\t\t", true, "  "},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string t = c.text;
        Text_File_Rule(t, c.at_start);
        EXPECT_EQ(t, c.read);
    }
    const struct {
        std::string_view line;
        bool comment;
    } lines[] = {
        {"! a", true}, {"   # b", true}, {"#", true}, {"a ! b", false}, {"", false}, {"   ", false}, {" 1 #", false},
    };
    for (const auto& l : lines) EXPECT_EQ(Is_Comment_Line(l.line), l.comment) << l.line;
    // the lines of a block: comments passed over, a blank line kept, as many as asked
    const std::vector<std::string> block = {"scans 3", "a", "! b", "", " # c", "d", "e"};
    auto line = [&](std::size_t k) { return std::string_view(block[k]); };
    EXPECT_EQ(Text_Block_Lines(1, 6, 3, line), (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_EQ(Text_Block_Lines(1, 6, 9, line), (std::vector<std::size_t>{1, 3, 5, 6}));
    EXPECT_EQ(Text_Block_Lines(2, 2, 1, line), std::vector<std::size_t>{});
    EXPECT_EQ(Text_Block_Lines(7, 6, 1, line), std::vector<std::size_t>{});
    // a keyword line ends the block: a list one short never takes it for a line
    const std::vector<std::string> short_list = {"scans 2", "sF.nxs", "! c", "monitor 50000", "sG.nxs"};
    auto at = [&](std::size_t k) { return std::string_view(short_list[k]); };
    auto keyword = [](std::string_view l) { return l.starts_with("monitor"); };
    EXPECT_EQ(Text_Block_Lines(1, 4, 2, at, keyword), std::vector<std::size_t>{1});
    EXPECT_EQ(Text_Block_Lines(1, 4, 2, at), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(Text_Block_Lines(4, 4, 1, at, keyword), std::vector<std::size_t>{4});
}

// A file read as its bytes (for a copy of it: a backup) and as its lines by
// the rule: the same bytes give the same lines as Read_Text_Lines.
TEST(Text_Files_Rule, FileBytesAndTheirLines) {
    test_support::Temp_Dir tmp("text_bytes_");
    const std::string file = tmp.file("instr.geo");
    const std::string bytes = "\xEF\xBB\xBFWAVE\t1.2\r\n\r\nUBMAT \r\n1 0 0";
    test_support::Write_Text(file, bytes);
    std::string read;
    ASSERT_TRUE(Read_File_Bytes(file, read));
    EXPECT_EQ(read, bytes);
    const std::vector<std::string> want = {"WAVE 1.2", "", "UBMAT ", "1 0 0"};
    EXPECT_EQ(Text_Lines_Of(read), want);
    std::vector<std::string> lines;
    ASSERT_TRUE(Read_Text_Lines(file, lines));
    EXPECT_EQ(lines, want);
    EXPECT_EQ(Text_Lines_Of(read, Text_Tabs::Kept)[0], "WAVE\t1.2");
    EXPECT_EQ(Text_Lines_Of(""), std::vector<std::string>{});
    // a folder, a missing file: nothing read
    EXPECT_FALSE(Read_File_Bytes(tmp.path.string(), read));
    EXPECT_EQ(read, "");
    EXPECT_FALSE(Read_File_Bytes(tmp.file("none"), read));
}

TEST(Text_Files_Rule, KeywordGluedToItsValue) {
    const std::string said = " is read as an unknown word: a blank or a tab ends a keyword";
    const struct {
        std::string_view keyword, line;
        std::string note;  // empty: no glued keyword
    } cases[] = {
        {"DIST_DET", "DIST_DET;400.0", "DIST_DET;400.0" + said},
        {"DIST_DET", "  dist_det/400 ! far", "dist_det/400" + said},  // any case, after blanks, to its blank
        {"ubmat", "ubmat.", "ubmat." + said},
        {"NUM_ANG", "NUM_ANG-5", "NUM_ANG-5" + said},
        // "=", ":" and "," separate a keyword from its values: it is read
        {"DIST_DET", "DIST_DET=400.0", ""},
        {"DIST_DET", "  dist_det,400 ! far", ""},
        {"ubmat", "ubmat:", ""},
        {"DIST_DET", "DIST_DET 400.0", ""},       // the keyword itself
        {"DIST_DET", "DIST_DET", ""},
        {"DIST_DET", "DIST_DETECTOR 400", ""},    // another word
        {"DIST_DET", "DIST_DET_2 400", ""},
        {"DIST_DET", "DIST_DET2=400", ""},
        {"DIST_DET", "DIST_DE=400", ""},
        {"DIST_DET", "WAVE 1 DIST_DET=400", ""},  // not the first word
        {"DIST_DET", "", ""},
        {"DIST_DET", "   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Glued_Keyword_Note(c.keyword, c.line), c.note) << c.line;
    const std::vector<std::string> lines = {"NUM_ANG 5", "NUM_ANGLES=5", "NUM_ANG=3", "num_ang;4"};
    EXPECT_EQ(Glued_Keyword_Note("NUM_ANG", lines), "num_ang;4" + said);
    EXPECT_EQ(Glued_Keyword_Note("NUM_DISP", lines), "");
}

// One rule splits every keyword line: the keyword ends at a blank, "=", ":"
// or ","; its values follow the blanks, at most one separator and the
// blanks after it.
TEST(Text_Files_Rule, KeywordLineAndItsValues) {
    const struct {
        std::string_view line, keyword, values;
        bool alone;
    } cases[] = {
        {"WAVE 1.1", "WAVE", "1.1", false},
        {"WAVE=1.1", "WAVE", "1.1", false},
        {"WAVE: 1.1", "WAVE", "1.1", false},
        {"WAVE, 1.1", "WAVE", "1.1", false},
        {"WAVE,1.1", "WAVE", "1.1", false},
        {"WAVE = 1.1", "WAVE", "1.1", false},
        {"  wave   :   1.1  ! nm?", "wave", "1.1  ! nm?", false},  // case kept, the rest whole
        {"srang, 0.0, 0.35", "srang", "0.0, 0.35", false},       // one separator dropped, the others kept
        {"DET_OFF ,3 6 -2", "DET_OFF", "3 6 -2", false},
        {"instrument_file=my F.instr", "instrument_file", "my F.instr", false},
        {"DATA_ORDERING=bottom-left col-major", "DATA_ORDERING", "bottom-left col-major", false},
        {"KEY==5", "KEY", "=5", false},  // a second separator is a value's
        {"integrate", "integrate", "", true},
        {"integrate:", "integrate", "", false},
        {"append ", "append", "", false},
        {"DIST_DET;400", "DIST_DET;400", "", true},  // another character glues: one word
        {"GAM+_LIMITS 0 140", "GAM+_LIMITS", "0 140", false},
        {"area\t1 2", "area\t1", "2", false},  // a tab is a blank only once the file rule made it one
        {"=5", "", "5", false},
        {"", "", "", true},
        {"   ", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const Keyword_Line k = Split_Keyword_Line(c.line);
        EXPECT_EQ(k.keyword, c.keyword);
        EXPECT_EQ(k.values, c.values);
        EXPECT_EQ(k.alone, c.alone);
    }
}

// The first line after a counted block that is no keyword, blank lines and
// comments passed over, up to the first keyword line; and what is said of it.
TEST(Text_Files_Rule, LineLeftOverAfterABlock) {
    const std::vector<std::string> job = {"scans 1", "sF.nxs", "", "! next", "sG.nxs", "monitor 5", "sH.nxs"};
    auto line = [&](std::size_t k) { return std::string_view(job[k]); };
    auto keyword = [](std::string_view l) { return Split_Keyword_Line(l).keyword == "monitor" ||
                                                   Split_Keyword_Line(l).keyword == "scans"; };
    std::size_t at = 99;
    EXPECT_TRUE(Text_Block_Left_Over(2, 6, line, keyword, at));
    EXPECT_EQ(at, 4u);
    at = 99;
    EXPECT_FALSE(Text_Block_Left_Over(5, 6, line, keyword, at));  // a keyword first: the lines after are its own
    EXPECT_FALSE(Text_Block_Left_Over(2, 3, line, keyword, at));  // a blank line and a comment
    EXPECT_FALSE(Text_Block_Left_Over(7, 6, line, keyword, at));  // none after the block
    EXPECT_EQ(at, 99u);
    EXPECT_TRUE(Text_Block_Left_Over(6, 6, line, keyword, at));
    EXPECT_EQ(at, 6u);
    EXPECT_EQ(Text_Block_Left_Over_Note("scans 1 in run.vtl", 5, "  sG.nxs  "),
              "scans 1 in run.vtl is followed by more lines than it counts: line 5, sG.nxs, is no keyword (count it, "
              "or make it a comment)");
    // a block of a fixed number of rows
    EXPECT_EQ(Text_Block_Rows_Note("UBMAT in i.instr", 3, 9, " 0.1 0.2 0.3 "),
              "UBMAT in i.instr takes 3 rows: line 9, 0.1 0.2 0.3, after them is no keyword (remove it, or make it a "
              "comment)");
    EXPECT_EQ(Text_Block_Rows_Note("DET_SHIFTS", 1, 4, "1 2"),
              "DET_SHIFTS takes 1 row: line 4, 1 2, after it is no keyword (remove it, or make it a comment)");
}

}  // namespace
