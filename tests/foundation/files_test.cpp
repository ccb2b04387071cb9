// Text files read into memory: Read_File, Number_lines, Read_File_Lines and
// File_To_Line_List on small files made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_text.h"
#include "tests/support/held_text.h"
#include "tests/support/privilege.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// Reads small files through the library's text readers and checks both the text returned and what
// happens to the shared error record Lib_Error. Each test gets a fresh folder, fills it with make
// and loses it in TearDown. Successful reads are mostly framed by set_old_error and
// expect_old_error, which shows that a success leaves an earlier failure alone. Failing reads
// mostly follow a Clear_Error and end in expect_failure, so the code, flag and message must come
// from that one call.
class Text_Files : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() /
               ("vtlo_files_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by an interrupted run is emptied
        // before use.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Lib_Error is global to the process. Tests that end by expecting ierr 0 without clearing
        // it themselves rely on this call.
        Clear_Error();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes the bytes exactly as given, which the CR LF and byte-order-mark cases
    // need. An existing file of that name is replaced, so a loop may reuse one name. The temporary
    // stream closes at the end of its statement, so the file is complete before the path is
    // returned.
    std::string make(const std::string& name, const std::string& content) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The folder starts empty and no test makes a file of this name, so the path stays absent.
    std::string missing() const { return (dir_ / "no_such_file.txt").string(); }

    // Code 7 differs from the 1 that expect_failure looks for, so a reader that wrongly wrote to
    // the record would show up.
    static void set_old_error() {
        Clear_Error();
        Set_Error(7, "old failure");
    }
    static void expect_old_error() {
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.ierr, 7);
        EXPECT_EQ(Lib_Error.msg, "old failure");
    }
    // msg names a file under the temporary folder: compared as the record holds it
    static void expect_failure(const std::string& msg) {
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.ierr, 1);
        // The temporary path and the test name are part of the message and can push it past the
        // length the record keeps. Comparing with the uncut text could then fail on a machine with
        // a long temporary path.
        EXPECT_EQ(Lib_Error.msg, test_support::Held(msg, Err_Text_Len));
    }

    fs::path dir_;
};

}  // namespace

TEST_F(Text_Files, ReadFileKeepsLinesWholeWithoutTrailingBlanks) {
    // The last character differs from the rest, so losing the end of the line is noticed.
    const std::string long_line = std::string(299, 'x') + "y";  // 300 characters
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // An end of line closes a line and does not open another: "first\n\nthird\n" gives three
    // lines, not four. The byte-order mark stands in a string literal of its own because a hex
    // escape takes in every hex digit that follows, and the "f" of "first" or a "b" would become
    // part of it.
    const std::vector<Case> cases = {
        {"empty second line", "first\n\nthird\n", {"first", "", "third"}},
        {"long line kept whole", "a\n" + long_line + "\n", {"a", long_line}},
        {"trailing blanks dropped, leading kept", "  lead  \nend   \n", {"  lead", "end"}},
        {"last line without end of line", "one\ntwo", {"one", "two"}},
        {"CR LF line ends", "one \r\ntwo\r\n", {"one", "two"}},
        {"tabs read as blanks", "a\tb\t\n\tc\n", {"a b", " c"}},
        {"byte-order mark passed over", "\xEF\xBB\xBF" "first\nsecond\n", {"first", "second"}},
        {"byte-order mark only at the start", "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}},
        {"byte-order mark before a blank first line", "\xEF\xBB\xBF\nx\n", {"", "x"}},
        {"only an empty line", "\n", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = make("f.txt", c.content);
        set_old_error();
        // The blanks after the name must be dropped before the file is opened, and file_name must
        // hold the trimmed path.
        FILE_TYPE f = Read_File(path + "   ");
        expect_old_error();
        EXPECT_EQ(f.file_name, path);
        // The two assertions on size stop the test before the loop could index c.lines past its
        // end. line() counts from 1, the vector from 0.
        ASSERT_EQ(f.line_count, static_cast<int32_t>(c.lines.size()));
        ASSERT_EQ(f.lines.size(), c.lines.size());
        for (int32_t i = 1; i <= f.line_count; ++i) EXPECT_EQ(f.line(i), c.lines[i - 1]) << i;
    }
}

// Every failure gives a line count of 0 but still records the trimmed name. An empty file and an
// absent one have different messages, and a folder is reported like an absent file.
TEST_F(Text_Files, ReadFileFailures) {
    std::string empty = make("empty.txt", "");
    FILE_TYPE f = Read_File(empty);
    EXPECT_EQ(f.line_count, 0);
    EXPECT_TRUE(f.lines.empty());
    EXPECT_EQ(f.file_name, empty);
    expect_failure("The file: " + empty + " contains no lines ! ");

    Clear_Error();
    f = Read_File(missing() + "  ");
    EXPECT_EQ(f.line_count, 0);
    EXPECT_EQ(f.file_name, missing());
    expect_failure("The file: " + missing() + " does not exist ");

    Clear_Error();
    f = Read_File(dir_.string());  // a folder is not a file
    EXPECT_EQ(f.line_count, 0);
    expect_failure("The file: " + dir_.string() + " does not exist ");

    // The empty file was closed again: it can be removed and made anew.
    fs::remove(empty);
    EXPECT_FALSE(fs::exists(empty));
}

// A file's glued keyword is named from its first line that has one; lines
// past its line count are not searched.
TEST_F(Text_Files, GluedKeywordNoteOfAFileNamesItsFirstGluedLine) {
    const std::string said = " is read as an unknown word: a blank or a tab ends a keyword";
    FILE_TYPE f = Read_File(make("g.txt", "NUM_ANG 5\nNUM_ANGLES=5\nnum_ang;4\nNUM_ANG#3\n"));
    ASSERT_EQ(f.line_count, 4);
    EXPECT_EQ(Glued_Keyword_Note("NUM_ANG", f), "num_ang;4" + said);
    EXPECT_EQ(Glued_Keyword_Note("NUM_DISP", f), "");
    // The lines vector still holds all four lines. Only the count is lowered, which hides the
    // glued third line from the search.
    f.line_count = 2;
    EXPECT_EQ(Glued_Keyword_Note("NUM_ANG", f), "");
    EXPECT_EQ(Glued_Keyword_Note("NUM_ANG", FILE_TYPE()), "");
}

TEST_F(Text_Files, NumberLinesWithAndWithoutStopText) {
    std::string path = make("n.txt", "line one\n\nLINE three\n   end of data\nafter\n");
    struct Case {
        std::optional<std::string_view> stop;
        int32_t count;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 5},
        {"END", 3},            // fourth line begins, after blanks, with "end"
        {"end  ", 3},          // the stop text is used trimmed
        {"End of", 3},
        {"End of datum", 5},   // never matches
        {"LINE T", 2},
        {"line", 0},
        {" ", 0},              // a blank stop text stops at the first line
        {"", 0},
        {"after the end", 5},  // longer than the line: the line compares padded
    };
    for (const auto& c : cases) {
        // A case without a stop text holds an empty optional, which must not be dereferenced.
        SCOPED_TRACE(c.stop ? std::string(*c.stop) : "(none)");
        set_old_error();
        EXPECT_EQ(Number_lines(path, c.stop), c.count);
        expect_old_error();
    }

    // The lines are counted whole: a 300-character line is one line.
    std::string longer = make("long.txt", std::string(300, 'a') + "\nb\n");
    EXPECT_EQ(Number_lines(longer), 2);

    // The loop left the old failure in the record. It is cleared so that the flag checked below
    // can only come from this call.
    Clear_Error();
    EXPECT_EQ(Number_lines(missing() + " ", std::string_view("END")), 0);
    // This message carries the routine's name in front, unlike the one Read_File gives for an
    // absent file.
    expect_failure("Number_lines@STRINGS: The file: " + missing() + " does not exist ");
}

// A caller may hold its own stream on the file while the readers run. That stream has consumed "a"
// and its line end; afterwards it must stand at the same place and deliver "b" next.
TEST_F(Text_Files, ReadersLeaveACallersStreamWhereItWas) {
    std::string path = make("open.txt", "a\nb\nc\n");
    std::ifstream held(path);
    std::string first;
    std::getline(held, first);
    auto where = held.tellg();
    EXPECT_EQ(Number_lines(path), 3);
    FILE_TYPE f = Read_File(path);
    EXPECT_EQ(f.line_count, 3);
    EXPECT_EQ(held.tellg(), where);
    std::string second;
    std::getline(held, second);
    EXPECT_EQ(second, "b");
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// With a width, each line is cut or padded to exactly that length. Without one, lines keep their
// own length. The count asked for, not the file's length, decides how many entries are written.
TEST_F(Text_Files, ReadFileLinesIntoFixedOrWholeLines) {
    const std::string long_line(100, 'z');
    std::string path = make("r.txt", "short\n" + long_line + "\n  third  \n");

    set_old_error();
    std::vector<std::string> fixed;
    // The vector starts empty and the reader grows it to the three lines asked for.
    Read_File_Lines(path, 3, fixed, 80);
    expect_old_error();
    ASSERT_EQ(fixed.size(), 3u);
    EXPECT_EQ(fixed[0], Fixed_Text("short", 80));
    // The 100-character line loses its last 20 characters at width 80.
    EXPECT_EQ(fixed[1], std::string(80, 'z'));
    EXPECT_EQ(fixed[2], Fixed_Text("  third", 80));
    for (const auto& l : fixed) EXPECT_EQ(l.size(), 80u);

    // The vector is longer than the two lines asked for. Entries from the third on must keep their
    // text, so the reader may neither shrink the vector nor blank its tail.
    std::vector<std::string> whole(5, "keep");
    Read_File_Lines(path, 2, whole);
    EXPECT_EQ(whole, (std::vector<std::string>{"short", long_line, "keep", "keep", "keep"}));

    // More lines asked for than the file holds: the rest come back blank.
    std::vector<std::string> more(4, "old");
    // The file has three lines, so the fourth entry must change from "old" to ten blanks. The
    // third is 7 characters long and gets three blanks to reach width 10.
    Read_File_Lines(path, 4, more, 10);
    EXPECT_EQ(more[3], std::string(10, ' '));
    EXPECT_EQ(more[2], "  third   ");

    Clear_Error();
    // When the file cannot be found the caller's entries stay as they were; they are not blanked
    // as missing lines are.
    std::vector<std::string> none(2, "untouched");
    Read_File_Lines(missing(), 2, none, 80);
    EXPECT_EQ(none, (std::vector<std::string>(2, "untouched")));
    expect_failure("The file: " + missing() + " does not exist ");
}

TEST_F(Text_Files, FileToLineListHoldsFixed256CharacterLines) {
    // The "tail" starts right after character 256, so the cut must remove exactly that word.
    const std::string long_line = std::string(256, 'a') + "tail";
    std::string path = make("l.txt", "one\n\n" + long_line + "\n");

    set_old_error();
    LINE_LIST_TYPE list = File_To_Line_List(path);
    expect_old_error();
    ASSERT_EQ(list.line_count, 3);
    ASSERT_EQ(list.lines.size(), 3u);
    for (const auto& l : list.lines) EXPECT_EQ(l.size(), Line_List_Len);
    EXPECT_EQ(list.line(1), Fixed_Text("one", 256));
    // An empty line becomes 256 blanks, not an empty string, because each entry has the same
    // length.
    EXPECT_EQ(list.line(2), std::string(256, ' '));
    EXPECT_EQ(list.line(3), std::string(256, 'a')) << "the record format cuts at 256";

    Clear_Error();
    // An absent file and an empty one give the same message here, so the record alone does not
    // tell them apart.
    list = File_To_Line_List(missing());
    EXPECT_EQ(list.line_count, 0);
    EXPECT_TRUE(list.lines.empty());
    expect_failure("The file " + missing() + " contains nothing");

    Clear_Error();
    std::string empty = make("e.txt", "");
    list = File_To_Line_List(empty);
    EXPECT_EQ(list.line_count, 0);
    expect_failure("The file " + empty + " contains nothing");
}

TEST_F(Text_Files, ReadTextLinesKeepsTabsWhenAsked) {
    // the byte-order mark goes either way; the tabs stay only when kept
    const std::string path = make("j.dat", "\xEF\xBB\xBF" "title\there\n\t1 0 0\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(Read_Text_Lines(path, lines, Text_Tabs::Kept));
    EXPECT_EQ(lines, (std::vector<std::string>{"title\there", "\t1 0 0"}));
    // Without the option each tab becomes one blank. The vector still holds the lines of the first
    // call, and they must be replaced, not added to.
    ASSERT_TRUE(Read_Text_Lines(path, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"title here", " 1 0 0"}));
}

// Read_Text_Lines and Read_Text report failure only through their return value and leave Lib_Error
// alone. On failure they empty the caller's output, so stale text cannot pass for the file's
// content.
TEST_F(Text_Files, ReadTextLinesReportsUnreadableFiles) {
    std::vector<std::string> lines{"stale"};
    EXPECT_FALSE(Read_Text_Lines(missing(), lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(Read_Text_Lines(dir_.string(), lines));
    // The blanks after "x" stay, whereas Read_File drops them from the end of a line.
    std::string path = make("t.txt", "x  \ny");
    ASSERT_TRUE(Read_Text_Lines(path, lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"x  ", "y"})) << "kept as written";
    // Two failed reads and one good one have run by now, and none of them wrote to the record.
    EXPECT_EQ(Lib_Error.ierr, 0);
    // The whole bytes, line ends as they stand; larger than any read block.
    std::string text = "stale";
    const std::string big = std::string(200000, 'b') + "\r\n" + std::string(70000, 'c');
    ASSERT_TRUE(Read_Text(make("big.txt", big), text));
    EXPECT_EQ(text, big);
    // An empty file is a success with empty text. A missing file leaves the same empty text, so
    // only the return value separates the two.
    ASSERT_TRUE(Read_Text(make("empty.txt", ""), text));
    EXPECT_EQ(text, "");
    text = "stale";
    EXPECT_FALSE(Read_Text(missing(), text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(Read_Text(dir_.string(), text));
    // A CR is dropped before a line feed and also at the very end of the file: the last "b\r"
    // comes back as "b".
    ASSERT_TRUE(Read_Text_Lines(make("crlf.txt", "a\r\n\r\nb\r"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));

    if (test_support::Permissions_Bind()) {  // an unreadable file (root reads any)
        fs::permissions(path, fs::perms::none);
        EXPECT_FALSE(Read_Text_Lines(path, lines));
        Clear_Error();
        // The file exists but cannot be opened, so Read_File gives a third message, apart from
        // those for absent and empty files.
        FILE_TYPE f = Read_File(path);
        EXPECT_EQ(f.line_count, 0);
        expect_failure("The file: " + path + " cannot be read ");
        fs::permissions(path, fs::perms::owner_all);
    }
}
