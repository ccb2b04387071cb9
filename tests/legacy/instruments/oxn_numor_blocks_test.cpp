// Blocks of the numor text format: the R, A, F, I and J parsers on tiny
// hand-written blocks, the fixed fields, the bounds, and the measure of a
// file's header and first frame.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
using test_support::Temp_Dir;
using Lines = std::vector<std::string>;

namespace {

// Reads the held message without looking at Instrm_Error, because a later successful call lowers
// the flag but leaves the text. Tests that need to know whether a call failed must check the flag
// themselves.
std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

// Builds one 16-column F field. 1.5 gives two blanks and 1.50000000E+00, so five fields joined
// together fill exactly the 80 columns of a data line.
std::string f16(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%16.8E", v);
    return b;
}

// The count includes the two dot entries and the descriptor that opendir itself holds. These add
// the same amount to each call, so two results can be compared with each other, but one alone is
// not the number of open files.
int open_fds() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (::readdir(d)) ++n;
    ::closedir(d);
    return n;
}

// Binary mode keeps each line end as written here. An empty list gives an existing file of zero
// bytes, which the frame tests need as a case of its own.
void write_file(const std::string& path, const Lines& lines) {
    std::ofstream f(path, std::ios::binary);
    for (const auto& l : lines) f << l << "\n";
}

}  // namespace

// A marker is the block's letter, in upper case, in each of the first ten columns. What follows
// column ten does not matter, while nine letters and a blank are refused.
TEST(OxnBlocks, MarkerTest) {
    struct Case {
        std::string marker;
        bool good;
    };
    const Case cases[] = {
        {std::string(80, 'R'), true},
        {"RRRRRRRRRR", true},
        {"RRRRRRRRRR and anything after column ten", true},
        {"RRRRRRRRR ", false},
        {"rrrrrrrrrr", false},
        {"AAAAAAAAAA", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        Lines l = {c.marker, "   12345"};
        // The -1 start values show that the parser really writes its outputs. The count line has
        // one field, so the third value has to come back as 0, and after a bad marker the numor
        // must be 0 as well.
        int32_t numor = -1, third = -1;
        Legacy_Read_R_Block(l, 1, 2, numor, third);
        EXPECT_EQ(Instrm_Error, !c.good);
        if (c.good) {
            EXPECT_EQ(numor, 12345);
            EXPECT_EQ(third, 0);
            EXPECT_EQ(block_text_count, 0);
            EXPECT_EQ(block_text.Size(), 0u);
        } else {
            EXPECT_EQ(msg(), " A bad Block R-Type has been found");
            EXPECT_EQ(numor, 0);
        }
    }
    // every parser names its own letter
    Lines l = {"XXXXXXXXXX", "       1"};
    int32_t n = 0, t = 0;
    vtlo::Fixed_String a(80);
    Legacy_Read_A_Block(l, 1, 2, n, a);
    EXPECT_EQ(msg(), " A bad Block A-Type has been found");
    // The same two lines go through each parser, so the letter in the message can come only from
    // the parser called. Each call also replaces the message of the one before.
    Legacy_Read_F_Block(l, 1, 2);
    EXPECT_EQ(msg(), " A bad Block F-Type has been found");
    Legacy_Read_I_Block(l, 1, 2);
    EXPECT_EQ(msg(), " A bad Block I-Type has been found");
    Legacy_Read_J_Block(l, 1, 2);
    EXPECT_EQ(msg(), " A bad Block J-Type has been found");
    EXPECT_EQ(block_int_count, 0);
    EXPECT_TRUE(block_ints.empty());
    // the next parser call clears the flag and keeps the message
    Lines r = {"RRRRRRRRRR", "       7       0       3"};
    // The fields are eight columns wide: 7 is the numor, 0 the number of text lines and 3 the
    // third value.
    Legacy_Read_R_Block(r, 1, 2, n, t);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(msg(), " A bad Block J-Type has been found");
}

TEST(OxnBlocks, RBlockTextCutShort) {
    Lines l = {"RRRRRRRRRR", "      42       2      -5", "first text line", "FFFFFFFFFF"};
    int32_t numor = 0, third = 0;
    Legacy_Read_R_Block(l, 1, 3, numor, third);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(msg(), "  Impossible to read a line for this block!");
    EXPECT_EQ(numor, 42);
    EXPECT_EQ(third, -5);
    EXPECT_EQ(block_text_count, 2);
    // The text array takes its size from the announced count, 2, and not from the lines found, so
    // the line that could not be read is a blank entry.
    ASSERT_EQ(block_text.Size(), 2u);
    EXPECT_EQ(block_text(1).Trimmed(), "first text line");
    EXPECT_TRUE(block_text(2).Blank());  // never the next block's marker
    // the whole block
    Legacy_Read_R_Block(l, 1, 4, numor, third);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(block_text(2).Trimmed(), "FFFFFFFFFF");
}

TEST(OxnBlocks, ABlockCharacterData) {
    const std::string d1 = "K21 " + std::string(75, 'x') + "y";  // fills 80 columns
    const std::string d2 = "second line" + std::string(69, ' ');
    Lines l = {"AAAAAAAAAA", "     160       1", "a text line", d1, d2};
    int32_t n = 0;
    vtlo::Fixed_String big(1024), small(80);
    Legacy_Read_A_Block(l, 1, 5, n, big);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(n, 160);
    EXPECT_EQ(block_text_count, 1);
    EXPECT_EQ(block_text(1).Trimmed(), "a text line");
    // In the long target each data line is followed by a newline, which makes 80 + 1 + 80 + 1 =
    // 162 characters. The rest of the 1024 must be blanks.
    EXPECT_EQ(big.Str().substr(0, 162), d1 + "\n" + d2 + "\n");
    EXPECT_TRUE(vtlo::Fixed_String(1024, big.Str().substr(162)).Blank());
    // A target of 80 characters is filled by the first data line alone, so neither a newline nor
    // the second line appears in it.
    Legacy_Read_A_Block(l, 1, 5, n, small);
    EXPECT_EQ(small.Str(), d1);
    // a first line ending in blanks: the start of the next line takes their place
    Lines m = {"AAAAAAAAAA", "     160", "abc" + std::string(77, ' '), "defgh"};
    Legacy_Read_A_Block(m, 1, 4, n, small);
    EXPECT_EQ(small.Str().substr(0, 9), "abcdefgh ");
    // the character data asks for a line past the block: reported, what was there kept
    Legacy_Read_A_Block(l, 1, 4, n, big);
    EXPECT_TRUE(Instrm_Error);
    // This text starts with one blank where the R parser's starts with two. Trimmed leaves leading
    // blanks alone, so the comparison depends on that difference.
    EXPECT_EQ(msg(), " Impossible to read a line for this block!");
    EXPECT_EQ(big.Str().substr(0, 81), d1 + "\n");
    // text lines past the block: reported, the character data still read
    Lines t = {"AAAAAAAAAA", "       4       3", "ABCD", "text"};
    Legacy_Read_A_Block(t, 1, 4, n, small);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(n, 4);
}

TEST(OxnBlocks, ValueBlocks) {
    const std::string l1 = f16(1.5) + f16(-2.0) + f16(3.25) + f16(4.0) + f16(5.0);
    const std::string l2 = f16(6.0) + f16(7.0) + f16(99.0);
    {
        SCOPED_TRACE("F of 7 on two lines");
        Lines l = {"FFFFFFFFFF", "       7       0", l1, l2};
        // Five values fit on a line, so seven need five from the first and two from the second.
        // The 99.0 in the third field of the second line lies beyond the count and must not show
        // up.
        Legacy_Read_F_Block(l, 1, 4);
        EXPECT_FALSE(Instrm_Error);
        EXPECT_EQ(block_reals, (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f, 7.0f}));
        EXPECT_EQ(block_real_count, 7);
    }
    {
        SCOPED_TRACE("F of 7 on one line, which is the last");
        Lines l = {"FFFFFFFFFF", "       7       0", l1};
        Legacy_Read_F_Block(l, 1, 3);
        // The block ends after five of the seven announced values. The array still has seven
        // entries, and the two without a field are 0.
        EXPECT_EQ(block_reals, (std::vector<float>{1.5f, -2.0f, 0, 0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("F with a text line and extra lines after the values");
        Lines l = {"FFFFFFFFFF", "       2       1", "text", f16(8.0) + f16(9.0), l1};
        Legacy_Read_F_Block(l, 1, 5);
        EXPECT_EQ(block_reals, (std::vector<float>{8.0f, 9.0f}));
        EXPECT_EQ(block_text(1).Trimmed(), "text");
    }
    std::vector<long long> v25;
    // The values run from -89 to 175, so signs and different widths occur. Twenty-five of them
    // take lines of 10, 10 and 5, which with marker and count line makes the five lines expected
    // below.
    for (int k = 1; k <= 25; ++k) v25.push_back(k * 11 - 100);
    numor_test::Numor_Writer w;
    w.I(v25);
    w.J({1, -2, 3, 400000000, 5, 6, 7, 8, 9});
    ASSERT_EQ(w.lines.size(), 5u + 4u);
    Legacy_Read_I_Block(w.lines, 1, 5);
    EXPECT_FALSE(Instrm_Error);
    ASSERT_EQ(block_ints.size(), 25u);
    for (int k = 1; k <= 25; ++k) EXPECT_EQ(block_ints[static_cast<std::size_t>(k - 1)], k * 11 - 100);
    Legacy_Read_J_Block(w.lines, 6, 9);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(block_int_count, 9);
    EXPECT_EQ(block_ints, (std::vector<int32_t>{1, -2, 3, 400000000, 5, 6, 7, 8, 9}));
    // F, I and J text lines past the block are missing, not read from the next block
    Lines t = {"IIIIIIIIII", "       1       2", "one text line", "JJJJJJJJJJ"};
    Legacy_Read_I_Block(t, 1, 3);
    // Unlike the R parser, this one raises no flag for text lines that are cut off. The one
    // announced value has no line either and reads as 0.
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(block_text(1).Trimmed(), "one text line");
    EXPECT_TRUE(block_text(2).Blank());
    EXPECT_EQ(block_ints, (std::vector<int32_t>{0}));
}

TEST(OxnBlocks, FixedFields) {
    struct Case {
        std::string field;  // an F field of 16 columns or an I field of 8
        bool real;
        double want;
        bool good;
    };
    const Case cases[] = {
        {"                ", true, 0.0, true},
        {"   1.50000000E+00", true, 1.5, true},
        {"  -2.5D+01      ", true, -25.0, true},
        {"   3.0e-1       ", true, 0.3, true},
        {"   1 2 . 5      ", true, 12.5, true},
        {"      +150000000", true, 1.5, true},   // eight implied decimals
        {"        12345678", true, 0.12345678, true},
        {"  12.3abc       ", true, 0, false},
        {"       -        ", true, 0, false},
        {"        ", false, 0, true},
        {"   -1234", false, -1234, true},
        {"  + 1 2 ", false, 12, true},
        {"    12x4", false, 0, false},
        {"    1.05", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        if (c.real) {
            // The cut keeps each field within its 16 columns. The first 1.5 in the table is
            // written with 17 characters and loses its last zero, leaving the exponent E+0 and the
            // same value.
            Lines l = {"FFFFFFFFFF", "       1", c.field.substr(0, 16)};
            Legacy_Read_F_Block(l, 1, 3);
            EXPECT_EQ(Instrm_Error, !c.good);
            if (c.good) {
                EXPECT_FLOAT_EQ(block_reals.at(0), static_cast<float>(c.want));
            } else {
                EXPECT_EQ(msg(), " Bad number in block F at line 3");
            }
        } else {
            Lines l = {"JJJJJJJJJJ", "IIIIIIIIII", "       1", c.field};
            Legacy_Read_I_Block(l, 2, 4);
            EXPECT_EQ(Instrm_Error, !c.good);
            if (c.good) {
                EXPECT_EQ(block_ints.at(0), static_cast<int32_t>(c.want));
            } else {
                EXPECT_EQ(msg(), " Bad number in block I at line 4");
            }
        }
    }
    // a bad count field names the count line
    Lines l = {"JJJJJJJJJJ", "     1x2"};
    Legacy_Read_J_Block(l, 1, 2);
    EXPECT_EQ(msg(), " Bad number in block J at line 2");
}

TEST(OxnBlocks, BlocksTheLinesDoNotHave) {
    Lines l = {"FFFFFFFFFF", "       3", f16(1) + f16(2) + f16(3), "RRRRRRRRRR"};
    int32_t n = 0, t = 0;
    vtlo::Fixed_String a(80);
    // The list has four lines, so 0 and -1 lie before it and 5 and 1000 behind it. Such a start is
    // reported as a bad marker, and no element outside the lines may be touched.
    for (int32_t first : {0, -1, 5, 1000}) {
        SCOPED_TRACE(first);
        Legacy_Read_F_Block(l, first, first);
        EXPECT_EQ(msg(), " A bad Block F-Type has been found");
        EXPECT_TRUE(block_reals.empty());
        Legacy_Read_R_Block(l, first, 4, n, t);
        EXPECT_EQ(msg(), " A bad Block R-Type has been found");
        Legacy_Read_A_Block(l, first, 4, n, a);
        EXPECT_EQ(msg(), " A bad Block A-Type has been found");
    }
    // a marker on the last line: the count line lies past the lines, all zero
    Legacy_Read_R_Block(l, 4, 4, n, t);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(n, 0);
    // last beyond the lines: bounded by them
    Legacy_Read_F_Block(l, 1, 999);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(block_reals, (std::vector<float>{1, 2, 3}));
    // text lines announced past the end of the file
    Lines r = {"RRRRRRRRRR", "       1       2", "only line"};
    // The block end of 50 is bounded by the three lines present, so the second text line is
    // reported just as if the caller had ended the block early.
    Legacy_Read_R_Block(r, 1, 50, n, t);
    EXPECT_EQ(msg(), "  Impossible to read a line for this block!");
    // counts that the lines cannot hold are refused before anything is sized
    Lines big = {"IIIIIIIIII", "2000000000"};
    // The count field is the first eight columns, so 20000000 values are announced with no data
    // line to hold them.
    Legacy_Read_I_Block(big, 1, 2);
    EXPECT_EQ(msg(), " Bad number in block I at line 2");
    EXPECT_TRUE(block_ints.empty());
    Lines many = {"FFFFFFFFFF", "       1999999999"};
    // Here the first field holds just the 1 in column eight, and the next eight columns announce
    // 99999999 text lines. The text count is thus checked as well, and the text array must stay
    // empty.
    Legacy_Read_F_Block(many, 1, 2);
    EXPECT_EQ(msg(), " Bad number in block F at line 2");
    EXPECT_EQ(block_text.Size(), 0u);
}

TEST(OxnBlocks, LinesAsHeldByTheReaders) {
    // a fixed-length line array and views: the same results
    vtlo::Fixed_String_Array fixed(3, 80);
    fixed(1) = "IIIIIIIIII";
    fixed(2) = "       2";
    fixed(3) = "      10      20";
    // The parsers take different kinds of line containers. The entries of this array are padded to
    // 80 columns, and the blanks behind the two values must do no harm.
    Legacy_Read_I_Block(fixed, 1, 3);
    EXPECT_EQ(block_ints, (std::vector<int32_t>{10, 20}));
    std::vector<std::string_view> views = {"IIIIIIIIII", "       1", "      30"};
    Legacy_Read_I_Block(views, 1, 3);
    EXPECT_EQ(block_ints, (std::vector<int32_t>{30}));
}

TEST(OxnNumorFrames, HeaderAndFirstFrame) {
    Temp_Dir tmp("oxn_frames_");
    auto path = [&](const char* n) { return (tmp.path / n).string(); };
    Lines good;
    for (int i = 1; i <= 30; ++i) good.push_back("header line " + std::to_string(i));
    // Each frame is one S marker and eleven lines. The header is what precedes the first marker,
    // 30 lines, and the frame length is the distance from there to the next marker, 12.
    for (int f = 0; f < 3; ++f) {
        good.push_back(std::string(80, 'S'));
        for (int i = 1; i <= 11; ++i) good.push_back("frame line");
    }
    write_file(path("good"), good);
    int32_t h = -1, fl = -1;
    Legacy_Get_Numor_Frames(path("good"), h, fl);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(fl, 12);
    // CRLF lines give the same
    {
        std::ofstream f(path("crlf"), std::ios::binary);
        for (const auto& l : good) f << l << "\r\n";
    }
    // Two things are tried at once: the carriage returns must not upset the measure, and the
    // blanks behind the name must be dropped before the file is opened.
    Legacy_Get_Numor_Frames(path("crlf") + "   ", h, fl);
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(fl, 12);

    struct Case {
        const char* name;
        Lines lines;
        std::string message;
        int32_t header;
    };
    const std::vector<Case> cases = {
        {"s_first", {"SSSSSSSSSS", "x", "y"}, " has no header.", 0},
        {"empty", {}, " has no header.", 0},
        {"s_last", {"a", "b", "SSSSSSSSSS"}, " has no frame.", 2},
        {"no_s", {"a", "b", "c"}, " has no frame.", 3},
        {"two_s", {"a", "SSSSSSSSSS", "SSSSSSSSSS", "x"}, " has no frame.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), c.lines);
        // The outputs still hold values from the call before, so the checks below also show that a
        // failure sets both: the header lines counted so far, and a frame length of 1.
        Legacy_Get_Numor_Frames(path(c.name), h, fl);
        EXPECT_TRUE(Instrm_Error);
        // messages naming a file under the temporary folder: as their 150 characters hold them
        EXPECT_EQ(msg(), Held_Trimmed(" " + path(c.name) + c.message, Instrm_Message_Length));
        EXPECT_EQ(h, c.header);
        EXPECT_EQ(fl, 1);
    }
    Legacy_Get_Numor_Frames(path("missing"), h, fl);
    EXPECT_EQ(msg(), Held_Trimmed(" The file " + path("missing") + " does not exist.", Instrm_Message_Length));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(fl, 1);
    Legacy_Get_Numor_Frames(tmp.path.string(), h, fl);  // a folder is no numor file
    EXPECT_TRUE(Instrm_Error);
}

TEST(OxnNumorFrames, ManyCallsLeaveNoFileOpen) {
    Temp_Dir tmp("oxn_frames_fd_");
    const std::string good = (tmp.path / "n").string();
    const std::string bad = (tmp.path / "b").string();
    write_file(good, {"h", "SSSSSSSSSS", "x"});
    write_file(bad, {"SSSSSSSSSS"});
    const int before = open_fds();
    int32_t h = 0, f = 0;
    // The calls alternate between a file that is measured and one refused for its first line, so
    // both the normal and the early way out must close the file.
    for (int i = 0; i < 2000; ++i) Legacy_Get_Numor_Frames(i % 2 ? good : bad, h, f);
    EXPECT_EQ(open_fds(), before);
}
