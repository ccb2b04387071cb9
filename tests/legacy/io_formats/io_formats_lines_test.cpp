// The older structure-file module's line lists: Legacy_Read_File and the
// module's error state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/io_formats/io_formats_testing.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

// The error flag and message are globals that outlast a test, and a successful read does not reset
// them. A test that expects the flag to be false after a read has to call this first.
void Clear_IO_Error() {
    io_formats_error = false;
    io_formats_message.Clear();
}

std::string Message() { return std::string(io_formats_message.Trimmed()); }

// A list that holds something, so that a read into it must replace it.
FILE_LIST_TYPE Filled_List() {
    FILE_LIST_TYPE l;
    l.line_count = 2;
    l.lines = {"old one", "old two"};
    return l;
}

// The count and the vector are separate members, so both are checked: one could be reset while the
// other kept its old content.
void Expect_Empty(const FILE_LIST_TYPE& l) {
    EXPECT_EQ(l.line_count, 0);
    EXPECT_TRUE(l.lines.empty());
}

}  // namespace

TEST(LegacyReadFile, FilesWithoutLinesFailWithOneMessage) {
    test_support::Temp_Dir dir("vtlo_iofmt_none_");
    const std::string empty = dir.file("empty.usr");
    test_support::Write_Text(empty, "");
    // This file is not created, so the loop covers a file that exists without content and one that
    // does not exist. Both must give the same message.
    const std::string missing = dir.file("missing.usr");
    // the name is taken without its trailing blanks, in the message too
    for (const std::string& name : {empty, missing}) {
        SCOPED_TRACE(name);
        Clear_IO_Error();
        FILE_LIST_TYPE l = Filled_List();
        Legacy_Read_File(name + "   ", l);
        EXPECT_TRUE(io_formats_error);
        // The temporary path has no length known beforehand, so the expected text is put through
        // the helper with the message's own length instead of being compared raw.
        EXPECT_EQ(Message(), Held_Trimmed("The file " + name + " contains nothing", IO_Formats_Message_Len));
        // The length includes the blank padding: it stays 150 however short the text is.
        EXPECT_EQ(io_formats_message.Length(), 150u);
        Expect_Empty(l);
    }
}

TEST(LegacyReadFile, LinesAreKeptWholeAndInOrder) {
    test_support::Temp_Dir dir("vtlo_iofmt_lines_");
    // 299 characters and a closing "!" make 300. The different last character shows whether the
    // end of a long line was lost.
    const std::string long_line = std::string(299, 'x') + "!";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty second line", "first\n\n  third  \n", {"first", "", "  third  "}},
        {"300-character line", long_line + "\nshort\n", {long_line, "short"}},
        {"CRLF line ends", "one\r\ntwo\r\n\r\n", {"one", "two", ""}},
        {"no final line end, a tab read as a blank", "a\tb\n!comment", {"a b", "!comment"}},
        {"byte-order mark passed over", "\xEF\xBB\xBF" "one\n\xEF\xBB\xBF" "two\n", {"one", "\xEF\xBB\xBF" "two"}},
        {"one blank line", "\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = dir.file("c.usr");
        test_support::Write_Text(f, c.text);
        Clear_IO_Error();
        FILE_LIST_TYPE l = Filled_List();
        Legacy_Read_File(f, l);
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(l.line_count, static_cast<int32_t>(c.lines.size()));
        EXPECT_EQ(l.lines, c.lines);
        // line() counts from 1 and the vector from 0, so line(1) must equal lines[0]. The guard
        // keeps line(1) from being asked of an empty list when the count check above has already
        // failed.
        if (l.line_count > 0) {
            EXPECT_EQ(l.line(1), c.lines[0]);
        }
    }
    EXPECT_EQ(long_line.size(), 300u);
}

TEST(LegacyReadFile, SuccessLeavesTheErrorStateAsItWas) {
    test_support::Temp_Dir dir("vtlo_iofmt_keep_");
    const std::string f = dir.file("a.usr");
    test_support::Write_Text(f, "x\n");
    // The flag and message are set before a read that succeeds. The count of 1 checked at the end
    // shows that the read does its work although the flag is already up.
    io_formats_error = true;
    io_formats_message = "an earlier failure";
    FILE_LIST_TYPE l;
    Legacy_Read_File(f, l);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), "an earlier failure");
    EXPECT_EQ(l.line_count, 1);
}

TEST(LegacyReadFile, SecondReadReplacesTheFirst) {
    test_support::Temp_Dir dir("vtlo_iofmt_again_");
    const std::string a = dir.file("a.usr");
    const std::string b = dir.file("b.usr");
    test_support::Write_Text(a, "1\n2\n3\n");
    test_support::Write_Text(b, "only\n");
    Clear_IO_Error();
    FILE_LIST_TYPE l;
    // Three lines are read before the single one. If the second read appended, the list would hold
    // four lines instead of one.
    Legacy_Read_File(a, l);
    Legacy_Read_File(b, l);
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(l.line_count, 1);
    EXPECT_EQ(l.lines, std::vector<std::string>{"only"});
    // a failing read leaves nothing of the earlier content
    Legacy_Read_File(dir.file("gone.usr"), l);
    EXPECT_TRUE(io_formats_error);
    Expect_Empty(l);
}

TEST(LegacyReadFile, FileOpenOnAUnitIsReadFromItsStartAndLeftOpen) {
    test_support::Temp_Dir dir("vtlo_iofmt_open_");
    const std::string f = dir.file("open.usr");
    test_support::Write_Text(f, "l1\nl2\n");
    int32_t unit = -1;
    ASSERT_TRUE(vtlo::Open_Free_Unit(f, vtlo::Unit_Action::Read, unit).ok());
    std::string line;
    // Reading one line moves the unit past "l1". A read that went on from the unit's present
    // position would return "l2" alone.
    ASSERT_TRUE(vtlo::Read_Line(unit, line).ok());
    Clear_IO_Error();
    FILE_LIST_TYPE l;
    Legacy_Read_File(f, l);
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(l.lines, (std::vector<std::string>{"l1", "l2"}));
    EXPECT_TRUE(vtlo::Unit_Connected(unit));
    EXPECT_EQ(vtlo::Unit_Of_File(f), unit);
    // Legacy_Read_File leaves the unit connected, so the test that opened it has to close it.
    vtlo::Close_Unit(unit);
}

namespace {
// A string_view need not end in a null character, so the name is copied into a string before
// c_str() is handed to the C function.
void Remove_File(std::string_view name) { std::remove(std::string(name).c_str()); }
// The file had three lines when the first pass counted them. After this it has one, so the second
// pass runs out of lines.
void Shorten_File(std::string_view name) { test_support::Write_Text(std::string(name), "first only\n"); }
}  // namespace

TEST(LegacyReadFile, FailingSecondPassIsReportedByTheModule) {
    test_support::Temp_Dir dir("vtlo_iofmt_pass_");
    struct Case {
        const char* what;
        void (*hook)(std::string_view);
        std::string tail;  // of the text module's message after "The file" + name
    };
    const std::vector<Case> cases = {
        {"file removed", Remove_File, " does not exist"},
        {"file shortened", Shorten_File, " has fewer lines than asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = dir.file("pass.usr");
        // The file is written anew for each case, because the hook of the case before has removed
        // or shortened it.
        test_support::Write_Text(f, "a\nb\nc\n");
        Clear_IO_Error();
        FILE_LIST_TYPE l = Filled_List();
        // The hook is a setting of the module, not of one call. It is taken out directly after the
        // read so that later reads do not change their files.
        io_formats_testing::Set_Between_Passes_Hook(c.hook);
        Legacy_Read_File(f, l);
        io_formats_testing::Set_Between_Passes_Hook(nullptr);
        EXPECT_TRUE(io_formats_error);
        // Here the name follows "The file" without a blank between them, unlike the "contains
        // nothing" message, which has one.
        EXPECT_EQ(Message(), Held_Trimmed("The file" + f + c.tail, IO_Formats_Message_Len));
        EXPECT_EQ(Message(), std::string(Legacy_Text_Error_Message.Trimmed()));
        Expect_Empty(l);
    }
}
