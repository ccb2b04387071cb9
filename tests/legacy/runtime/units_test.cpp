// The numbered-unit registry: free units, inquiries, line and record access.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "legacy/runtime/vtlo_units.h"

namespace fs = std::filesystem;
using namespace vtlo;

namespace {

// The registry is reached through free functions that take only a unit number, so its state
// outlives a test. The fixture therefore gives each test no open units and an empty folder of its
// own, and the tests can expect fixed numbers such as 7 for the first free unit.
class Units : public ::testing::Test {
protected:
    void SetUp() override {
        Close_All_Units();
        // Process id and test name together keep runs side by side, and tests within one run, out
        // of each other's files.
        dir_ = fs::temp_directory_path() / ("vtlo_units_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would break tests that expect a
        // missing file or an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Several tests end with units still connected, so these are closed before their files are
        // removed.
        Close_All_Units();
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary that dies at the end of the statement, so the file is complete
    // before a unit opens it. Binary mode keeps NUL bytes and "\r\n" as given.
    void write_file(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    // This reads the file past the registry and sees only what has reached it, so callers first
    // close the unit or connect it to another file.
    std::string file_text(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(Units, FreeUnitsRunFromSevenAndEndAtMinusOne) {
    // Unit 6 counts as connected although no test opens it.
    EXPECT_TRUE(Unit_Connected(6));
    EXPECT_FALSE(Unit_Connected(7));
    EXPECT_EQ(Free_Unit(), 7);
    int32_t u = 0;
    ASSERT_TRUE(Open_Free_Unit(path("a.txt"), Unit_Action::Overwrite, u).ok());
    EXPECT_EQ(u, 7);
    EXPECT_TRUE(Unit_Connected(7));
    EXPECT_EQ(Free_Unit(), 8);
    // Unit 7 is already taken, so this loop uses up what is left. Unit_Last must be at least 300
    // for the close further down to succeed.
    for (int32_t k = 8; k <= Unit_Last; ++k)
        ASSERT_TRUE(Open_Unit(k, path("f" + std::to_string(k)), Unit_Action::Overwrite).ok()) << k;
    EXPECT_EQ(Free_Unit(), -1);
    // u still holds 7 from the first open; a failed call has to replace it with -1 so that the
    // caller can't go on with another file's unit.
    Unit_Status st = Open_Free_Unit(path("more.txt"), Unit_Action::Overwrite, u);
    EXPECT_EQ(st.iostat, Unit_Err_No_Free_Unit);
    EXPECT_EQ(u, -1);
    // Freeing a number in the middle shows that the search looks at the whole range again instead
    // of going on from the last number given out.
    ASSERT_TRUE(Close_Unit(300).ok());
    EXPECT_EQ(Free_Unit(), 300);
}

TEST_F(Units, NameInquiryFindsAnotherSpellingOfThePath) {
    write_file("data.txt", "x\n");
    const fs::path old = fs::current_path();
    // The file is opened by a relative name, and the working folder changes back before the
    // inquiry. A comparison of the plain names, or one that resolves "data.txt" only at the
    // inquiry, would not find unit 12.
    fs::current_path(dir_);
    ASSERT_TRUE(Open_Unit(12, "data.txt", Unit_Action::Read).ok());
    fs::current_path(old);
    EXPECT_EQ(Unit_Of_File(path("data.txt")), 12);
    EXPECT_EQ(Unit_Of_File((dir_ / "." / "data.txt").string()), 12);
    EXPECT_EQ(Unit_Of_File(path("other.txt")), -1);
    EXPECT_EQ(Unit_Of_File(""), -1);
    ASSERT_TRUE(Close_Unit(12).ok());
    EXPECT_EQ(Unit_Of_File(path("data.txt")), -1);
}

// The literals with a NUL carry an explicit length, since a string built from the bare literal
// would end at the first NUL.
TEST_F(Units, LinesKeepTheirNulBytes) {
    // a NUL byte neither ends a line nor joins it to the next one
    write_file("nul.txt", std::string("a\0b c\n", 6) + "next\n" + std::string(5000, 'x') + std::string(1, '\0') + "y\n");
    ASSERT_TRUE(Open_Unit(9, path("nul.txt"), Unit_Action::Read).ok());
    std::string line;
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, std::string("a\0b c", 5));
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "next");
    // This line has 5000 + 1 + 1 = 5002 characters. Code that gathers a line in pieces and
    // measures them up to the first NUL would lose the "y".
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, std::string(5000, 'x') + std::string(1, '\0') + "y");
    EXPECT_TRUE(Read_Line(9, line).end_of_file());
    ASSERT_TRUE(Close_Unit(9).ok());
}

TEST_F(Units, RewindAndBackspaceRereadLines) {
    // Three line ends in one file: "\n", "\r\n" and none. The "\r" must not stay in "two", and
    // "three" counts as a line without an end.
    write_file("lines.txt", "one\ntwo\r\nthree");
    ASSERT_TRUE(Open_Unit(9, path("lines.txt"), Unit_Action::Read).ok());
    std::string line;
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "two");
    // The step back has to cross the two-byte line end as well, or the next read would give an
    // empty line.
    ASSERT_TRUE(Backspace_Unit(9).ok());
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "three");
    EXPECT_TRUE(Read_Line(9, line).end_of_file());
    // Having met the end of the file takes no step of its own: one backspace is enough to read
    // "three" again.
    ASSERT_TRUE(Backspace_Unit(9).ok());
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "three");
    // The position is behind "three" again. The first step goes to its start, the second from
    // there to the start of "two", so a backspace must also work from the start of a line.
    ASSERT_TRUE(Backspace_Unit(9).ok());
    ASSERT_TRUE(Backspace_Unit(9).ok());
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(Rewind_Unit(9).ok());
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(Rewind_Unit(9).ok());
    ASSERT_TRUE(Backspace_Unit(9).ok());  // at the start: nothing happens
    ASSERT_TRUE(Read_Line(9, line).ok());
    EXPECT_EQ(line, "one");
}

TEST_F(Units, OpeningAConnectedUnitClosesTheEarlierFile) {
    ASSERT_TRUE(Open_Unit(20, path("first.txt"), Unit_Action::Overwrite).ok());
    ASSERT_TRUE(Write_Line(20, "kept").ok());
    ASSERT_TRUE(Open_Unit(20, path("second.txt"), Unit_Action::Overwrite).ok());
    EXPECT_EQ(file_text("first.txt"), "kept\n");  // closed, so flushed
    EXPECT_EQ(Unit_Of_File(path("first.txt")), -1);
    EXPECT_EQ(Unit_Of_File(path("second.txt")), 20);
    EXPECT_EQ(Unit_File_Name(20), path("second.txt"));
}

TEST_F(Units, ActionsOnExistingAndMissingFiles) {
    write_file("old.txt", "old\n");
    // System errors come through iostat as errno values. A failed open leaves the unit
    // unconnected, so the same number serves for the next attempts.
    EXPECT_EQ(Open_Unit(7, path("missing.txt"), Unit_Action::Read).iostat, ENOENT);
    EXPECT_FALSE(Unit_Connected(7));
    EXPECT_EQ(Open_Unit(7, path("old.txt"), Unit_Action::Create).iostat, EEXIST);
    EXPECT_EQ(Open_Unit(7, dir_.string(), Unit_Action::Read).iostat, EISDIR);
    ASSERT_TRUE(Open_Unit(7, path("old.txt"), Unit_Action::Append).ok());
    ASSERT_TRUE(Write_Line(7, "new").ok());
    ASSERT_TRUE(Close_Unit(7).ok());
    EXPECT_EQ(file_text("old.txt"), "old\nnew\n");
    ASSERT_TRUE(Open_Unit(7, path("old.txt"), Unit_Action::Read).ok());
    EXPECT_EQ(Write_Line(7, "refused").iostat, Unit_Err_Read_Only);
    // Unit 7 is still connected for reading here; this open ends that connection and empties the
    // file, so nothing of "old" or "new" remains in the text below.
    ASSERT_TRUE(Open_Unit(7, path("old.txt"), Unit_Action::Overwrite).ok());
    // The prompt writes no line end, so the formatted output goes on in the same line: "no end",
    // then " 12" from i3 and "  1.50" from f6.2. The slash ends that line and "x" gets its own.
    ASSERT_TRUE(Write_Prompt(7, "no end").ok());
    ASSERT_TRUE(Write_Fmt(7, "(i3,f6.2/a)", 12, 1.5, "x").ok());
    ASSERT_TRUE(Close_Unit(7).ok());
    EXPECT_EQ(file_text("old.txt"), "no end 12  1.50\nx\n");
    // Create makes the file at the open itself; it exists before anything is written and while the
    // unit is still connected.
    ASSERT_TRUE(Open_Unit(8, path("fresh.txt"), Unit_Action::Create).ok());
    EXPECT_TRUE(fs::exists(path("fresh.txt")));
}

// Only a regular file is read: a device that never ends (NUL bytes without
// a line end) or a pipe (whose opening waits for a writer) is refused, also
// through a link; a device may still be written.
TEST_F(Units, DevicesAndPipesAreNotRead) {
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // The check must look at the link's target; the link itself says nothing about a device.
    fs::create_symlink("/dev/zero", path("zero"));
    for (const std::string& name : {std::string("/dev/zero"), path("zero"), path("pipe")}) {
        SCOPED_TRACE(name);
        const Unit_Status st = Open_Unit(9, name, Unit_Action::Read);
        EXPECT_EQ(st.iostat, Unit_Err_Not_Regular);
        // The message carries the name as the caller gave it, not the target of the link.
        EXPECT_EQ(st.message, "Unit 9: cannot read " + name + ": no regular file");
        EXPECT_FALSE(Unit_Connected(9));
    }
    ASSERT_TRUE(Open_Unit(9, "/dev/null", Unit_Action::Overwrite).ok());
    EXPECT_TRUE(Write_Line(9, "gone").ok());
    EXPECT_TRUE(Close_Unit(9).ok());
}

TEST_F(Units, WriteAfterReadAndReadAfterWriteOnOneUnit) {
    ASSERT_TRUE(Open_Unit(15, path("rw.txt"), Unit_Action::Overwrite).ok());
    ASSERT_TRUE(Write_Line(15, "a").ok());
    ASSERT_TRUE(Write_Line(15, "b").ok());
    ASSERT_TRUE(Rewind_Unit(15).ok());
    std::string line;
    ASSERT_TRUE(Read_Line(15, line).ok());
    EXPECT_EQ(line, "a");
    // Only "a" has been consumed, so the write must land at offset 2, however far the reader has
    // buffered ahead. "c\n" is as long as "b\n", so the result is the same whether the write cuts
    // the rest of the file or only overwrites it.
    ASSERT_TRUE(Write_Line(15, "c").ok());  // replaces the second line
    ASSERT_TRUE(Rewind_Unit(15).ok());
    std::vector<std::string> got;
    while (Read_Line(15, line).ok()) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Units, UnformattedRecordsAndStreamBytes) {
    ASSERT_TRUE(Open_Unit(30, path("rec.bin"), Unit_Action::Overwrite, Unit_Form::Unformatted).ok());
    const std::vector<int32_t> a{1, -2, 3};
    const double b = 2.5;
    ASSERT_TRUE(Write_Record(30, a.data(), a.size() * sizeof(int32_t)).ok());
    ASSERT_TRUE(Write_Record(30, &b, sizeof b).ok());
    // An empty record is still a record: it is read back below as a success with no bytes, and
    // only the read after it meets the end of the file.
    ASSERT_TRUE(Write_Record(30, nullptr, 0).ok());
    // The refused line must leave no bytes behind, or the records read back below would be out of
    // step.
    EXPECT_EQ(Write_Line(30, "text").iostat, Unit_Err_Wrong_Form);
    ASSERT_TRUE(Rewind_Unit(30).ok());
    std::vector<unsigned char> rec;
    ASSERT_TRUE(Read_Record(30, rec).ok());
    ASSERT_EQ(rec.size(), 12u);
    std::vector<int32_t> a2(3);
    // The record arrives as plain bytes, so its values are copied out instead of being read
    // through a cast pointer.
    std::memcpy(a2.data(), rec.data(), 12);
    EXPECT_EQ(a2, a);
    ASSERT_TRUE(Read_Record(30, rec).ok());
    ASSERT_EQ(rec.size(), sizeof(double));
    double b2 = 0;
    std::memcpy(&b2, rec.data(), sizeof b2);
    EXPECT_EQ(b2, b);
    // One step covers a whole record: the 8-byte double comes again, not the 12-byte array before
    // it.
    ASSERT_TRUE(Backspace_Unit(30).ok());
    ASSERT_TRUE(Read_Record(30, rec).ok());
    EXPECT_EQ(rec.size(), sizeof(double));
    ASSERT_TRUE(Read_Record(30, rec).ok());
    EXPECT_TRUE(rec.empty());
    EXPECT_TRUE(Read_Record(30, rec).end_of_file());
    ASSERT_TRUE(Close_Unit(30).ok());

    // A damaged length mark is an error, not a huge allocation.
    write_file("bad.bin", std::string("\xff\xff\xff\x7f" "abcd", 8));
    ASSERT_TRUE(Open_Unit(31, path("bad.bin"), Unit_Action::Read, Unit_Form::Unformatted).ok());
    EXPECT_EQ(Read_Record(31, rec).iostat, Unit_Err_Bad_Record);

    ASSERT_TRUE(Open_Unit(32, path("bytes.bin"), Unit_Action::Overwrite, Unit_Form::Stream).ok());
    ASSERT_TRUE(Write_Bytes(32, "abcdef", 6).ok());
    // Positions count from 1, so 3 is the "c" of "abcdef". The seek also turns the unit from
    // writing to reading.
    ASSERT_TRUE(Seek_Unit(32, 3).ok());
    char buf[8] = {};
    std::size_t got = 0;
    ASSERT_TRUE(Read_Bytes(32, buf, 2, &got).ok());
    EXPECT_EQ(std::string(buf, 2), "cd");
    // Five bytes are asked for and two are left. They are delivered and counted, although the
    // status already tells the end of the file.
    EXPECT_TRUE(Read_Bytes(32, buf, 5, &got).end_of_file());
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
}

// Record heads: the marks little-endian in the file, at most the bytes asked
// for taken, the rest skipped; a damaged frame is an error after the bytes
// that could be taken.
TEST_F(Units, RecordHeads) {
    ASSERT_TRUE(Open_Unit(30, path("heads.bin"), Unit_Action::Overwrite, Unit_Form::Unformatted).ok());
    ASSERT_TRUE(Write_Record(30, "abcdefgh", 8).ok());
    ASSERT_TRUE(Write_Record(30, "xy", 2).ok());
    ASSERT_TRUE(Close_Unit(30).ok());
    // Each record has its length before and after the data: (4 + 8 + 4) + (4 + 2 + 4) = 26 bytes.
    EXPECT_EQ(file_text("heads.bin"), std::string("\x08\0\0\0abcdefgh\x08\0\0\0\x02\0\0\0xy\x02\0\0\0", 26));
    ASSERT_TRUE(Open_Unit(30, path("heads.bin"), Unit_Action::Read, Unit_Form::Unformatted).ok());
    char buf[8] = {};
    std::size_t got = 0, len = 0;
    // Three of eight bytes are taken while len tells the full length. The other five and the
    // trailing mark must be skipped, or the next call would take data for a length mark.
    ASSERT_TRUE(Read_Record_Head(30, buf, 3, got, &len).ok());
    EXPECT_EQ(std::string(buf, got), "abc");
    EXPECT_EQ(len, 8u);
    ASSERT_TRUE(Read_Record_Head(30, buf, 8, got, &len).ok());  // a shorter record
    EXPECT_EQ(std::string(buf, got), "xy");
    // got goes back to 0 at the end of the file and does not keep the 2 of the record before.
    EXPECT_TRUE(Read_Record_Head(30, buf, 8, got).end_of_file());
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(Close_Unit(30).ok());

    struct Case {
        std::string bytes, taken;
    };
    // A hex escape takes in all hex digits that follow, so "\xff" and "abcdefgh" stand as separate
    // literals. In the fourth case the mark says 16 and 8 bytes follow: the buffer is filled, yet
    // the missing rest must still be noticed. A leading mark cut after two bytes is a bad record,
    // not an end of file.
    const Case damaged[] = {
        {std::string("\x08\0\0\0abcdefgh\x07\0\0\0", 16), "abcdefgh"},  // marks differ
        {std::string("\x08\0\0\0abcdefgh\x08\0", 14), "abcdefgh"},        // trailing mark cut
        {std::string("\x08\0\0\0abc", 7), "abc"},                          // file ends inside
        {std::string("\x10\0\0\0abcdefgh", 12), "abcdefgh"},              // the rest is missing
        {std::string("\xff\xff\xff\x7f", 4), ""},                          // 2^31 - 1, no data
        {std::string("\xf8\xff\xff\xff" "abcdefgh\xf8\xff\xff\xff", 16), ""},  // negative
        {std::string("\x08\0", 2), ""},                                      // leading mark cut
    };
    for (const Case& k : damaged) {
        write_file("damaged.bin", k.bytes);
        ASSERT_TRUE(Open_Unit(31, path("damaged.bin"), Unit_Action::Read, Unit_Form::Unformatted).ok());
        const Unit_Status st = Read_Record_Head(31, buf, 8, got);
        EXPECT_EQ(st.iostat, Unit_Err_Bad_Record) << k.taken;
        // buf keeps bytes from the case before, so only got tells what is valid. It must be 0 when
        // nothing could be taken, even after a case that gave 8.
        EXPECT_EQ(std::string(buf, got), k.taken);
        ASSERT_TRUE(Close_Unit(31).ok());
    }
}

TEST_F(Units, LongLinesAreReadWhole) {
    const std::string long_line(300, 'x');
    const std::string longer(10000, 'y');
    write_file("long.txt", long_line + "\n" + longer + "\n");
    ASSERT_TRUE(Open_Unit(40, path("long.txt"), Unit_Action::Read).ok());
    std::string line;
    ASSERT_TRUE(Read_Line(40, line).ok());
    EXPECT_EQ(line, long_line);
    // Had the first line been cut at some buffer size, this read would return its remainder
    // instead of the second line.
    ASSERT_TRUE(Read_Line(40, line).ok());
    EXPECT_EQ(line, longer);
}

TEST_F(Units, EndOfFileIsToldFromAReadError) {
    write_file("one.txt", "only\n");
    ASSERT_TRUE(Open_Unit(41, path("one.txt"), Unit_Action::Read).ok());
    std::string line;
    ASSERT_TRUE(Read_Line(41, line).ok());
    // The end of the file is a third outcome beside success and error: ok() is false, but error()
    // is false too.
    Unit_Status st = Read_Line(41, line);
    EXPECT_TRUE(st.end_of_file());
    EXPECT_FALSE(st.error());
    // A folder opened as a file reads with an error (EISDIR) on Linux; the
    // registry refuses it at open, so use a unit whose reads fail instead.
    ASSERT_TRUE(Open_Unit(42, path("w.txt"), Unit_Action::Overwrite, Unit_Form::Stream).ok());
    // A connected unit of the wrong form and a number that was never opened give different codes,
    // so a caller can tell them apart.
    st = Read_Line(42, line);
    EXPECT_TRUE(st.error());
    EXPECT_EQ(st.iostat, Unit_Err_Wrong_Form);
    st = Read_Line(43, line);
    EXPECT_EQ(st.iostat, Unit_Err_Not_Connected);
    EXPECT_NE(st.message.find("Unit 43"), std::string::npos);
}

TEST_F(Units, WritesToAnUnconnectedUnitAreRefusedAndCreateNoFile) {
    // With the test folder as the working folder, a file created under some default name would
    // land where the emptiness check sees it.
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    const Unit_Status line = Write_Line(50, "lost?");
    const Unit_Status prompt = Write_Prompt(51, "lost?");
    const Unit_Status rec = Write_Record(52, "ab", 2);
    const Unit_Status bytes = Write_Bytes(53, "ab", 2);
    // Unit 5 is refused as a number, while 50 to 53 are usable numbers that merely have no file.
    const Unit_Status bad = Write_Line(5, "x");
    fs::current_path(old);
    for (const Unit_Status& st : {line, prompt, rec, bytes}) EXPECT_EQ(st.iostat, Unit_Err_Not_Connected);
    EXPECT_EQ(bad.iostat, Unit_Err_Bad_Unit);
    EXPECT_TRUE(fs::is_empty(dir_));
    // The numbers just outside the range, 6 and 500, must be refused before the file is touched,
    // since Overwrite would otherwise create it.
    EXPECT_EQ(Open_Unit(6, path("six"), Unit_Action::Overwrite).iostat, Unit_Err_Bad_Unit);
    EXPECT_EQ(Open_Unit(500, path("five"), Unit_Action::Overwrite).iostat, Unit_Err_Bad_Unit);
    EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
