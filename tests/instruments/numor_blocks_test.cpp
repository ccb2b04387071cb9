// Numor records and the block machinery of the numor text format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/held_text.h"
#include "tests/support/numor_writer.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
using numor_test::Numor_Writer;

namespace {

// The resize works both ways: a shorter string gets trailing blanks and a longer one is cut, so
// the result has exactly 80 characters. The expected text lines below need this because the
// readers hand back text at that width.
std::string pad80(std::string s) {
    s.resize(80, ' ');
    return s;
}

// Called afresh for the directory, for each file path and for the cleanup, so the helper has to
// give the same path each time within one run.
std::filesystem::path temp_dir() { return test_support::Temp_Path("vtlo_blocks_"); }

// Creates the directory on demand; create_directories accepts one that already exists, so tests
// can call this in any order. The file itself is not created here, and the same name gives the
// same path again.
std::string temp_file(const std::string& name) {
    std::filesystem::create_directories(temp_dir());
    return (temp_dir() / name).string();
}

// Registration happens during static initialisation, before the tests run. Googletest takes
// ownership of the environment and deletes it, so the pointer must not be deleted here; the
// variable exists to give the call a place at namespace scope.
const auto* const cleanup = testing::AddGlobalTestEnvironment(new test_support::Temp_Dir_Cleanup(temp_dir()));

// ---- Records ----

struct Init_Case {
    const char* what;
    // An empty optional stands for a size the caller does not give, which is a different input
    // from 0 although both read back as 0 in the record.
    std::optional<int32_t> nangles, npixels, nframes;
    // Expected table sizes. The single crystal angle table has nangles rows and the powder one
    // nangles + 3, so 7 angles give 7 and 10 rows, each with nframes columns. The counts table is
    // npixels by nframes.
    int tmc_rows_sx, tmc_rows_pw, tmc_cols, count_rows, count_cols;
};

TEST(NumorRecords, InitialisersSizeTheTables) {
    // A table is expected to be empty as soon as one of its two sizes is absent, zero or negative.
    // With nangles -2 the powder table therefore has 0 rows, not -2 + 3 = 1, while the counts
    // table still gets its 10 x 3 from the two valid sizes.
    const Init_Case cases[] = {
        {"no sizes", {}, {}, {}, 0, 0, 0, 0, 0},
        {"nangles 7, nframes 20, no npixels", 7, {}, 20, 7, 10, 20, 0, 0},
        {"powder 1 x 1600 x 1", 1, 1600, 1, 1, 4, 1, 1600, 1},
        {"nframes 0", 5, 100, 0, 0, 0, 0, 0, 0},
        {"negative nangles", -2, 10, 3, 0, 0, 0, 10, 3},
        {"nframes absent", 5, 100, {}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is dirtied in its texts, scalars, fixed arrays, list and table first, so that
        // an initialiser which skips one of these members is caught by the checks after the call.
        SXTAL_NUMOR_TYPE s;
        s.filename = "old";
        s.title = "old title";
        s.numor = 12;
        s.int_header[3] = 9;
        s.ub[1][2] = 4;
        s.selected_frames = {1, 2};
        s.counts = Numor_Table<float>(3, 3, 1.0f);
        Initialize_Sxtal_Numor(s, c.nangles, c.npixels, c.nframes);
        EXPECT_TRUE(s.filename.empty());
        EXPECT_TRUE(s.title.empty());
        EXPECT_EQ(s.numor, 0);
        EXPECT_EQ(s.int_header[3], 0);
        EXPECT_EQ(s.ub[1][2], 0.0f);
        EXPECT_TRUE(s.selected_frames.empty());
        // The size members keep the argument as given, so the negative case expects nangles to be
        // -2 even though its angle table is empty.
        EXPECT_EQ(s.nangles, c.nangles.value_or(0));
        EXPECT_EQ(s.npixels, c.npixels.value_or(0));
        EXPECT_EQ(s.nframes, c.nframes.value_or(0));
        // The product counts the rows only when the table also has columns, so a table of several
        // rows and no columns passes as empty too.
        EXPECT_EQ(s.tmc_ang.rows() * (s.tmc_ang.cols() > 0), c.tmc_rows_sx);
        EXPECT_EQ(s.counts.rows(), c.count_rows);
        EXPECT_EQ(s.counts.cols(), c.count_cols);

        POWDER_NUMOR_TYPE p;
        p.title = "x";
        p.monitor = 3;
        p.tmc_ang = Numor_Table<float>(2, 2, 5.0f);
        Initialize_Powder_Numor(p, c.nangles, c.npixels, c.nframes);
        EXPECT_TRUE(p.title.empty());
        EXPECT_EQ(p.monitor, 0.0f);
        EXPECT_EQ(p.tmc_ang.rows(), c.tmc_rows_pw);
        EXPECT_EQ(p.tmc_ang.cols(), c.tmc_rows_pw ? c.tmc_cols : 0);
        EXPECT_EQ(p.counts.rows(), c.count_rows);
        // Numor_Table indices start at 1, hence the inclusive upper bounds. ASSERT stops at the
        // first nonzero cell instead of reporting up to 1600 of them.
        for (int i = 1; i <= p.counts.rows(); ++i)
            for (int j = 1; j <= p.counts.cols(); ++j) ASSERT_EQ(p.counts(i, j), 0.0f);
    }
}

TEST(NumorRecords, SecondInitialisationGivesTheSecondSizesAllZero) {
    SXTAL_NUMOR_TYPE s;
    Initialize_Sxtal_Numor(s, 7, 10, 20);
    // Both dirtied cells lie inside the first sizes (7 x 20 and 10 x 20) but outside the second
    // ones (3 x 2 and 5 x 2). The second call must shrink the tables and clear whatever storage
    // they reuse.
    s.tmc_ang(3, 4) = 9;
    s.counts(10, 20) = 8;
    Initialize_Sxtal_Numor(s, 3, 5, 2);
    ASSERT_EQ(s.tmc_ang.rows(), 3);
    ASSERT_EQ(s.tmc_ang.cols(), 2);
    ASSERT_EQ(s.counts.rows(), 5);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(s.tmc_ang(i, j), 0.0f);
}

TEST(NumorRecords, AllocateArraysOfRecords) {
    // The vector starts with three records so that a request for 0 has to empty it, not merely
    // leave it alone.
    std::vector<POWDER_NUMOR_TYPE> pw(3);
    // The size order here is npixels, nangles, nframes, whereas the initialisers take nangles
    // first. The arguments 10, 2, 4 thus mean 10 pixels, 2 angles and 4 frames, which gives 2 + 3
    // = 5 powder angle rows. All are plain integers, so swapped arguments would compile.
    Allocate_Powder_Numors(0, 10, 2, 4, pw);
    EXPECT_TRUE(pw.empty());
    // With 0 frames the records are still created and keep their sizes, but their tables stay
    // empty; the next call on the same vector has to give them real tables.
    Allocate_Powder_Numors(2, 10, 2, 0, pw);
    ASSERT_EQ(pw.size(), 2u);
    EXPECT_EQ(pw[1].npixels, 10);
    EXPECT_EQ(pw[1].tmc_ang.rows(), 0);
    EXPECT_EQ(pw[1].counts.rows(), 0);
    Allocate_Powder_Numors(2, 10, 2, 4, pw);
    EXPECT_EQ(pw[0].tmc_ang.rows(), 5);
    EXPECT_EQ(pw[0].counts.cols(), 4);

    std::vector<SXTAL_NUMOR_TYPE> sx;
    Allocate_Sxtal_Numors(0, 10, 2, 4, sx);
    EXPECT_TRUE(sx.empty());
    Allocate_Sxtal_Numors(3, 16, 7, 0, sx);
    ASSERT_EQ(sx.size(), 3u);
    EXPECT_EQ(sx[2].nangles, 7);
    EXPECT_EQ(sx[2].tmc_ang.rows(), 0);
    Allocate_Sxtal_Numors(1, 16, 7, 2, sx);
    EXPECT_EQ(sx[0].tmc_ang.rows(), 7);
    EXPECT_EQ(sx[0].counts.rows(), 16);
}

// ---- Counting and locating blocks ----

TEST(NumorBlocks, CountAndFind) {
    // The numbers at the right are the 1-based line numbers that Block_Lines reports. A marker is
    // ten equal block letters at the start of a line, and it closes the block before it.
    std::vector<std::string> lines = {
        "a header line",                  // 1
        "RRRRRRRRRR and more text",       // 2 a marker with text after the letters
        "       1",                       // 3
        "IIIIIIIII",                      // 4 nine letters: no marker
        "AAAAAAAAAA",                     // 5
        "AAAAAAAAAA",                     // 6 consecutive marker of the same letter
        "       0       0",               // 7
        "FFFFFFFFFF",                     // 8
        "       0       0",               // 9
        "tail line",                      // 10: last block runs to the end
    };
    Count_Numor_Blocks(lines);
    EXPECT_EQ(Block_Count, (std::array<int32_t, 7>{1, 2, 0, 1, 0, 0, 0}));
    Find_Numor_Blocks(lines);
    ASSERT_TRUE(Block_Lines.allocated());
    // The table is as deep as the most frequent type needs, here the two A blocks, so types with
    // fewer blocks have unused entries that read 0.
    EXPECT_EQ(Block_Lines.max_blocks, 2);
    EXPECT_EQ(Block_Lines(1, 1, 1), 2);
    EXPECT_EQ(Block_Lines(1, 1, 2), 4);
    // A marker followed directly by another one forms a block of a single line, so its first and
    // last line are equal.
    EXPECT_EQ(Block_Lines(2, 1, 1), 5);
    EXPECT_EQ(Block_Lines(2, 1, 2), 5);
    EXPECT_EQ(Block_Lines(2, 2, 1), 6);
    EXPECT_EQ(Block_Lines(2, 2, 2), 7);
    EXPECT_EQ(Block_Lines(4, 1, 1), 8);
    EXPECT_EQ(Block_Lines(4, 1, 2), 10);
    EXPECT_EQ(Block_Lines(5, 1, 1), 0);
    EXPECT_EQ(Block_Lines(1, 2, 1), 0);
    EXPECT_EQ(Block_Lines(1, 3, 1), 0);  // beyond the table

    // The counts and the table are shared state left over from the lines above. A file without
    // markers must reset the counts to zero and release the table, or the old positions would
    // appear to belong to it.
    std::vector<std::string> none = {"x", "y"};
    Count_Numor_Blocks(none);
    Find_Numor_Blocks(none);
    EXPECT_EQ(Block_Count, (std::array<int32_t, 7>{}));
    EXPECT_FALSE(Block_Lines.allocated());
}

// ---- Value blocks ----

TEST(NumorBlocks, IBlockValueLines) {
    struct Case {
        int n;
        // Only the number of entries is used, as the count of value lines expected from the
        // writer; 25 values at ten per line make three lines.
        std::vector<int> per_line;
    };
    for (const Case& c : {Case{25, {10, 10, 5}}, Case{20, {10, 10}}, Case{3, {3}}}) {
        SCOPED_TRACE(c.n);
        std::vector<long long> v;
        for (int i = 1; i <= c.n; ++i) v.push_back(i * 11);
        Numor_Writer w;
        w.I(v);
        w.lines.push_back("");  // a blank line after the last I block is ignored
        w.lines.push_back("      77      88");  // extra value line: ignored
        // The first 2 are the marker and the count line, the last 2 the lines appended above. For
        // 25 values that is 2 + 3 + 2 = 7. This confirms the layout before the reader is given the
        // extra lines.
        ASSERT_EQ(w.lines.size(), 2 + c.per_line.size() + 2);
        Read_I_Block(w.lines, 1, static_cast<int32_t>(w.lines.size()));
        EXPECT_EQ(Lib_Error.ierr, 0);
        ASSERT_EQ(Block_Int_Count, c.n);
        ASSERT_EQ(Block_Ints.size(), static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) EXPECT_EQ(Block_Ints[static_cast<std::size_t>(i)], (i + 1) * 11);
    }
}

TEST(NumorBlocks, FAndJBlocksAndMissingValueLines) {
    Numor_Writer w;
    // An F value line holds five fields of 16 columns, so six values spill onto a second line. The
    // two text lines stand between the count line and the values.
    w.F({1.5, -2.25, 3, 4, 5, 6.125}, {"text one", "text two"});
    w.marker('I');
    w.count_line({4, 0});  // no value line in the block (the file has room for them)
    w.J({1, -2, 3, 4, 5, 6, 7, 8, 9});
    Count_Numor_Blocks(w.lines);
    Find_Numor_Blocks(w.lines);
    Read_F_Block(w.lines, Block_Lines(4, 1, 1), Block_Lines(4, 1, 2));
    ASSERT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Block_Real_Count, 6);
    EXPECT_EQ(Block_Reals, (std::vector<float>{1.5f, -2.25f, 3, 4, 5, 6.125f}));
    EXPECT_EQ(Block_Text_Count, 2);
    EXPECT_EQ(Block_Text[1], pad80("text two"));
    Read_J_Block(w.lines, Block_Lines(6, 1, 1), Block_Lines(6, 1, 2));
    EXPECT_EQ(Block_Ints, (std::vector<int32_t>{1, -2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Block_Real_Count, 6);  // an integer block leaves the reals alone
    // The block ends at its count line, but the J lines behind it leave room in the file for four
    // values. The count is therefore accepted, and the values that have no line in the block read
    // as 0 without an error.
    Read_I_Block(w.lines, Block_Lines(5, 1, 1), Block_Lines(5, 1, 2));
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Block_Ints, (std::vector<int32_t>(4, 0)));
}

TEST(NumorBlocks, FixedFields) {
    struct Case {
        std::string field;  // 16 columns of an F value line
        float value;
        bool ok;
    };
    const Case cases[] = {
        {"                ", 0.0f, true},
        {"   1 2 . 5      ", 12.5f, true},
        {"       125000000", 1.25f, true},   // eight implied decimals
        {"            -1.5", -1.5f, true},
        {"         2.5E+02", 250.0f, true},
        {"         2.5d-01", 0.25f, true},
        {"           1.5D2", 150.0f, true},
        {"            3e-1", 3e-9f, true},  // implied decimals apply before the exponent
        {"            12E2", 12e2f * 1e-8f, true},  // no decimal point: implied decimals before the exponent
        {"           1.2.3", 0, false},
        {"            abc ", 0, false},
        {"             1-2", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The good 7.25 fills columns 1 to 16 and puts the tested field in columns 17 to 32. Each
        // field must keep its exact width of 16, blanks included, or the reader would cut it at
        // the wrong column.
        std::vector<std::string> lines = {"FFFFFFFFFF", "       2       0", "            7.25" + c.field};
        Read_F_Block(lines, 1, 3);
        if (c.ok) {
            EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            ASSERT_EQ(Block_Reals.size(), 2u);
            EXPECT_EQ(Block_Reals[0], 7.25f);
            // Scaling by the implied decimals can round, so the tested value is compared within a
            // few units in the last place; 7.25 is exact in binary and is compared exactly.
            EXPECT_FLOAT_EQ(Block_Reals[1], c.value);
        } else {
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_TRUE(Lib_Error.flag);
            EXPECT_EQ(Lib_Error.msg, " Bad number in block F at line 3");
        }
    }
    struct ICase {
        std::string count_field;
        int32_t value;
        bool ok;
    };
    // Blanks are skipped wherever they stand in a field, so "  1  2  " reads as 12, and an
    // all-blank field is 0. A sign without digits or a decimal point is an error.
    const ICase icases[] = {{"        ", 0, true}, {"  1  2  ", 12, true}, {"      -7", -7, true},
                            {"    1.0 ", 0, false}, {"   12a  ", 0, false}, {"       +", 0, false}};
    for (const auto& c : icases) {
        SCOPED_TRACE(c.count_field);
        std::vector<std::string> lines = {"RRRRRRRRRR", c.count_field + "       0       5"};
        // Starting from -1 shows that the reader sets the output even on failure, where numor has
        // to come back as 0.
        int32_t numor = -1, third = -1;
        Read_R_Block(lines, 1, 2, numor, third);
        if (c.ok) {
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_EQ(numor, c.value);
            EXPECT_EQ(third, 5);
        } else {
            EXPECT_EQ(Lib_Error.msg, " Bad number in block R at line 2");
            EXPECT_EQ(numor, 0);
        }
    }
}

// The 8-column fields of an I block's value lines, the usual right-justified
// digits and every other form, each at every position of a full line.
TEST(NumorBlocks, IBlockValueFields) {
    struct Case {
        std::string field;
        int32_t value;
        bool ok;
    };
    const Case cases[] = {
        {"       0", 0, true},         {"      12", 12, true},       {"99999999", 99999999, true},
        {"00000012", 12, true},        {"12345678", 12345678, true}, {" 1234567", 1234567, true},
        {"        ", 0, true},         {"1       ", 1, true},        {"  1  2  ", 12, true},
        {"      -7", -7, true},        {"-1234567", -1234567, true}, {"      +7", 7, true},
        {"\t     12", 12, true},       {"       -", 0, false},       {"   12a  ", 0, false},
        {"    1.0 ", 0, false},        {"  -  1  ", -1, true},       {"1-2     ", 0, false},
    };
    for (const auto& c : cases) {
        for (int at = 0; at < 10; ++at) {
            SCOPED_TRACE("\"" + c.field + "\" at field " + std::to_string(at + 1));
            std::string line;
            // Each neighbour is five blanks and three digits, exactly 8 columns, with a value that
            // depends on its position. A field read one place off, or one that disturbs those
            // after it, shows up as a wrong number.
            for (int j = 0; j < 10; ++j) line += j == at ? c.field : "     " + std::to_string(100 + j);
            std::vector<std::string> lines = {"IIIIIIIIII", "      10       0", line};
            Read_I_Block(lines, 1, 3);
            if (c.ok) {
                ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
                ASSERT_EQ(Block_Int_Count, 10);
                for (int j = 0; j < 10; ++j) EXPECT_EQ(Block_Ints[static_cast<std::size_t>(j)], j == at ? c.value : 100 + j);
            } else {
                EXPECT_EQ(Lib_Error.ierr, 1);
                // The message names the line but not the field, so it is the same for all ten
                // positions.
                EXPECT_EQ(Lib_Error.msg, " Bad number in block I at line 3");
            }
        }
    }
}

TEST(NumorBlocks, BadMarkersAndAbsentBlocks) {
    struct Case {
        char letter;
        const char* msg;
    };
    // The count line is well formed, so the marker is the only thing that can be refused.
    const std::vector<std::string> lines = {"XXXXXXXXXX", "       1       0"};
    for (const Case& c : {Case{'R', " A bad Block R-Type has been found"}, Case{'A', " A bad Block A-Type has been found"},
                          Case{'F', " A bad Block F-Type has been found"}, Case{'I', " A bad Block I-Type has been found"},
                          Case{'J', " A bad Block J-Type has been found"}, Case{'S', " A bad Block S-Type has been found"},
                          Case{'V', " A bad Block V-Type has been found"}}) {
        SCOPED_TRACE(c.letter);
        int32_t a = 9, b = 9, d = 9, e = 9, f = 9;
        std::string value;
        switch (c.letter) {
            case 'R': Read_R_Block(lines, 1, 2, a, b); break;
            case 'A': Read_A_Block(lines, 1, 2, a, value); break;
            case 'F': Read_F_Block(lines, 1, 2); break;
            case 'I': Read_I_Block(lines, 1, 2); break;
            case 'J': Read_J_Block(lines, 1, 2); break;
            case 'S': Read_S_Block(lines, 1, 2, a, b, d, e, f); break;
            case 'V': Read_V_Block(lines, 1, 2); break;
        }
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        // The shared text is emptied before the marker is refused, so a failed read leaves no text
        // of an earlier block behind.
        EXPECT_EQ(Block_Text_Count, 0);
        EXPECT_TRUE(Block_Text.empty());
    }
    // Lower-case letters are no marker.
    int32_t a, b, d, e, f;
    Read_S_Block({"ssssssssss", "       1"}, 1, 2, a, b, d, e, f);
    EXPECT_EQ(Lib_Error.msg, " A bad Block S-Type has been found");

    // A block the file lacks (first 0, or past the file) and a marker on the
    // last line read as empty blocks without error.
    const std::vector<std::string> tail = {"header", "IIIIIIIIII"};
    for (int32_t first : {0, 3, 2}) {
        SCOPED_TRACE(first);
        // Stale content is planted before each read, since an empty result proves something only
        // if there was a value to clear.
        Block_Ints = {5};
        Block_Int_Count = 1;
        Read_I_Block(tail, first, first);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(Block_Int_Count, 0);
        EXPECT_TRUE(Block_Ints.empty());
    }
}

TEST(NumorBlocks, RAndATextLines) {
    {
        std::vector<std::string> l = {"RRRRRRRRRR", "    4711       0       3", "AAAAAAAAAA"};
        int32_t numor = 0, third = 0;
        // The count line's first field goes to numor and its third to the last argument; the
        // second announces the text lines, here none.
        Read_R_Block(l, 1, 2, numor, third);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(numor, 4711);
        EXPECT_EQ(third, 3);
        EXPECT_EQ(Block_Text_Count, 0);
    }
    {
        // Two text lines announced, one inside the block, then a marker; and a
        // count running past the file.
        std::vector<std::string> l = {"RRRRRRRRRR", "      12       2", "first text", "AAAAAAAAAA"};
        int32_t numor = 0, third = 0;
        Read_R_Block(l, 1, 3, numor, third);
        EXPECT_EQ(Lib_Error.msg, "  Impossible to read a line for this block!");
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(numor, 12);
        ASSERT_EQ(Block_Text.size(), 2u);
        EXPECT_EQ(Block_Text[0], pad80("first text"));
        EXPECT_EQ(Block_Text[1], std::string(80, ' '));
        // The last line given, 9, lies past the three-line file. Room is counted from the file, 3
        // - 2 = 1 line, not from the block's limits, and the refusal leaves no text at all.
        Read_R_Block({"RRRRRRRRRR", "      12       5", "t"}, 1, 9, numor, third);
        EXPECT_EQ(Lib_Error.msg, " Impossible to read block R: 5 text lines announced, the file has room for 1");
        EXPECT_TRUE(Block_Text.empty());
    }
    {
        // c1 = 80, c2 = 0, 80-character lines: exactly the line after the count line.
        std::string v(80, 'x');
        v[79] = 'y';
        std::vector<std::string> l = {"AAAAAAAAAA", "      80       0", v};
        int32_t n = 0;
        std::string value;
        Read_A_Block(l, 1, 3, n, value, 80);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(n, 80);
        EXPECT_EQ(value, v);
    }
    {
        // The join of several value lines: the value so far without its
        // trailing blanks, the whole next line, a line feed.
        std::vector<std::string> l = {"AAAAAAAAAA", "     100       1", "a text line", pad80("first part"),
                                      pad80("second")};
        int32_t n = 0;
        std::string value;
        Read_A_Block(l, 1, 5, n, value, 1024);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_EQ(value.size(), 1024u);
        // Each 80-column line is followed by a line feed, which makes 2 x 81 = 162 characters.
        // Trimming stops at the line feed, so the blanks that pad "first part" survive the join.
        // The remainder up to the requested 1024 is blank.
        EXPECT_EQ(value.substr(0, 162), pad80("first part") + "\n" + pad80("second") + "\n");
        EXPECT_EQ(value.substr(162), std::string(1024 - 162, ' '));
        EXPECT_EQ(Block_Text[0], pad80("a text line"));
        // Value lines past the block: the message, the value assembled from what there is.
        Read_A_Block(l, 1, 4, n, value, 1024);
        EXPECT_EQ(Lib_Error.msg, " Impossible to read a line for this block!");
        EXPECT_EQ(value.substr(0, 81), pad80("first part") + "\n");
        EXPECT_EQ(value[81], ' ');
    }
}

// A count line announcing more text lines or values than the file holds is
// refused before anything is sized from it (99999999 text lines would be
// gigabytes of blank lines), with the block named; counts that fit the file
// but run past the block keep their usual handling (above).
TEST(NumorBlocks, CountsBeyondTheFileAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string msg;
    };
    // Eight digits fill a whole 8-column field, so the string can follow the preceding field
    // directly without a separating blank.
    const std::string big = "99999999";
    // Room for text is the number of lines after the count line. Room for values is the lines left
    // after the announced text, times ten for I, eight for J and five for F. In the J case 5 - 2 -
    // 1 = 2 lines give 16; in the F case two lines give 10, one short of the 11 announced.
    const Case cases[] = {
        {"R text", {"RRRRRRRRRR", "    4711" + big, "t"},
         " Impossible to read block R: 99999999 text lines announced, the file has room for 1"},
        {"A text", {"AAAAAAAAAA", "      10" + big, "t", "value"},
         " Impossible to read block A: 99999999 text lines announced, the file has room for 2"},
        {"S text", {"SSSSSSSSSS", "       1       2       3       4" + big},
         " Impossible to read block S: 99999999 text lines announced, the file has room for 0"},
        {"F text", {"FFFFFFFFFF", "       1" + big, "             1.0"},
         " Impossible to read block F: 99999999 text lines announced, the file has room for 1"},
        {"I values", {"IIIIIIIIII", big + "       0", "       1       2"},
         " Impossible to read block I: 99999999 values announced, the file has room for 10"},
        {"J values", {"JJJJJJJJJJ", big + "       1", "text", "         1", "         2"},
         " Impossible to read block J: 99999999 values announced, the file has room for 16"},
        {"F values", {"FFFFFFFFFF", "      11       0", "1", "2"},
         " Impossible to read block F: 11 values announced, the file has room for 10"},
        {"I values, no line", {"IIIIIIIIII", "       1       0"},
         " Impossible to read block I: 1 values announced, the file has room for 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t a = 0, b = 0, v3, v4, v6;
        std::string value;
        const int32_t last = static_cast<int32_t>(c.lines.size());
        switch (c.lines[0][0]) {
            case 'R': Read_R_Block(c.lines, 1, last, a, b); break;
            case 'A': Read_A_Block(c.lines, 1, last, a, value, 80); break;
            case 'S': Read_S_Block(c.lines, 1, last, a, b, v3, v4, v6); break;
            case 'F': Read_F_Block(c.lines, 1, last); break;
            case 'I': Read_I_Block(c.lines, 1, last); break;
            default: Read_J_Block(c.lines, 1, last); break;
        }
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        // This holds for the J case as well, whose one announced text line does exist: a refused
        // value count drops the text too.
        EXPECT_TRUE(Block_Text.empty());
        EXPECT_EQ(Block_Text_Count, 0);
        if (c.lines[0][0] == 'I' || c.lines[0][0] == 'J') {
            EXPECT_TRUE(Block_Ints.empty());
            EXPECT_EQ(Block_Int_Count, 0);
        } else if (c.lines[0][0] == 'F') {
            EXPECT_TRUE(Block_Reals.empty());
            EXPECT_EQ(Block_Real_Count, 0);
        }
    }
    // The largest counts the file holds are read.
    Read_I_Block({"IIIIIIIIII", "      10       1", "text", numor_test::ints_line({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8)}, 1, 4);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Block_Ints, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Block_Text_Count, 1);
}

TEST(NumorBlocks, SAndVBlocks) {
    int32_t v1, v2, v3, v4, v6;
    std::vector<std::string> l = {"SSSSSSSSSS", "       1       2       3       4       0       6       7",
                                  "VVVVVVVVVV", std::string(100, 'v'), "second text"};
    Read_S_Block(l, 1, 2, v1, v2, v3, v4, v6);
    EXPECT_EQ(Lib_Error.ierr, 0);
    // The fifth field is the number of text lines, so it has no output of its own and the sixth
    // follows the fourth. The seventh is not returned.
    EXPECT_EQ((std::array<int32_t, 5>{v1, v2, v3, v4, v6}), (std::array<int32_t, 5>{1, 2, 3, 4, 6}));
    EXPECT_EQ(Block_Text_Count, 0);

    // The second field is blank, which moves the 1 into the third. Three text lines are announced
    // and three lines follow in the file, but the last of them is the F marker outside the block,
    // so the third entry stays blank.
    std::vector<std::string> s3 = {"SSSSSSSSSS", "       9               1       0       3", "one", std::string(100, 'z'),
                                   "FFFFFFFFFF"};
    Read_S_Block(s3, 1, 4, v1, v2, v3, v4, v6);
    EXPECT_EQ(Lib_Error.msg, " Impossible to read a line for this block!");
    EXPECT_EQ(Block_Text_Count, 3);
    EXPECT_EQ(v1, 9);
    EXPECT_EQ(v3, 1);
    ASSERT_EQ(Block_Text.size(), 3u);
    EXPECT_EQ(Block_Text[0], pad80("one"));
    EXPECT_EQ(Block_Text[1], std::string(80, 'z'));  // cut at 80
    EXPECT_EQ(Block_Text[2], std::string(80, ' '));

    // A short header line: the missing fields read 0.
    Read_S_Block({"SSSSSSSSSS", "       5"}, 1, 2, v1, v2, v3, v4, v6);
    EXPECT_EQ((std::array<int32_t, 5>{v1, v2, v3, v4, v6}), (std::array<int32_t, 5>{5, 0, 0, 0, 0}));

    // V: every line after the marker up to the block's last line; replaces the S text.
    Read_V_Block(l, 3, 5);
    EXPECT_EQ(Lib_Error.ierr, 0);
    ASSERT_EQ(Block_Text_Count, 2);
    EXPECT_EQ(Block_Text[0], std::string(80, 'v'));
    EXPECT_EQ(Block_Text[1], pad80("second text"));
    // When first and last line are the same, the block is a bare marker, which must clear the two
    // lines read just before.
    Read_V_Block(l, 3, 3);
    EXPECT_EQ(Block_Text_Count, 0);
    EXPECT_TRUE(Block_Text.empty());
}

TEST(NumorBlocks, GetNumorFrames) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string eol;
        int32_t header, frame;
        std::string msg_tail;
    };
    std::vector<std::string> probe = {"h1", "h2", "h3", "h4", "SSSSSSSSSS", "a", "b", "c", "d", "e", "f",
                                      "SSSSSSSSSS", "g"};
    const Case cases[] = {
        {"4 header lines and 7 frame lines", probe, "\n", 4, 7, ""},
        {"the same with CRLF", probe, "\r\n", 4, 7, ""},
        {"first line a marker", {"SSSSSSSSSS", "x"}, "\n", 0, 1, " has no header."},
        {"only marker the last line", {"h", "SSSSSSSSSS"}, "\n", 1, 1, " has no frame."},
        {"no marker at all", {"h", "i"}, "\n", 2, 1, " has no frame."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file, so each write has to replace the previous content; markers
        // left over from a longer case would change the counts.
        std::string f = temp_file("probe.dat");
        Numor_Writer w;
        w.lines = c.lines;
        ASSERT_TRUE(w.write(f, c.eol));
        int32_t h = -1, fr = -1;
        // The blanks added to the name must be dropped before the file is opened, and the messages
        // show the name without them.
        Get_Numor_Frames(f + "   ", h, fr);
        EXPECT_EQ(h, c.header);
        // The three failing cases still set both outputs, with a frame length of 1; without a
        // marker the header is the whole file.
        EXPECT_EQ(fr, c.frame);
        if (c.msg_tail.empty()) {
            EXPECT_EQ(Lib_Error.ierr, 0);
        } else {
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_TRUE(Lib_Error.flag);
            EXPECT_EQ(Lib_Error.msg, test_support::Held(" " + f + c.msg_tail, Err_Text_Len));
        }
    }
    int32_t h, fr;
    Get_Numor_Frames("/nonexistent/n.dat", h, fr);
    EXPECT_EQ(Lib_Error.msg, " The file /nonexistent/n.dat does not exist.");
    EXPECT_EQ(Lib_Error.ierr, 1);
}

TEST(NumorBlocks, NumorLinesCutAndPadded) {
    std::string f = temp_file("lines.dat");
    Numor_Writer w;
    w.lines = {std::string(90, 'a'), "short", ""};
    w.write(f, "\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(Read_Numor_Lines(f, lines));
    // The empty third line counts as a line and becomes 80 blanks, while the final line ending
    // adds no fourth. The carriage returns must not remain in the text, or "short" would not match
    // its blank-padded form.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(80, 'a'));
    EXPECT_EQ(lines[1], pad80("short"));
    EXPECT_EQ(lines[2], std::string(80, ' '));
    EXPECT_FALSE(Read_Numor_Lines("/nonexistent/x", lines));
}

}  // namespace
