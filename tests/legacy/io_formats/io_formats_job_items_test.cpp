// Keyword readers of job files of the older structure-file module.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_text.h"
#include "tests/support/held_text.h"

using namespace vtlo_legacy;

namespace {

// The readers count lines from 1, so element i of the vector goes to i + 1. A range such as 2 to 3
// therefore means l[1] and l[2].
vtlo::Fixed_String_Array Lines(const std::vector<std::string>& l, std::size_t len = 80) {
    vtlo::Fixed_String_Array a(l.size(), len);
    for (std::size_t i = 0; i < l.size(); ++i) a(i + 1) = l[i];
    return a;
}

// The messages keep their leading blank, as in " Bad Cell Parameters...", so the expected texts
// have to start with it too. Only the padding at the end goes.
std::string Message() { return std::string(io_formats_message.Trimmed()); }

// Leaves an old error behind before a reader runs. The successful cases then expect no error and
// an empty message, so a reader passes only if it resets both itself.
void Dirty() {
    io_formats_error = true;
    io_formats_message = "old";
}

// Fills the outputs before a call. No case expects -7 as a value that was read, so finding it
// afterwards means the reader did not write there.
constexpr float Unset = -7.0f;

// Numbers read from text may differ from the literals in their last bit.
void Expect_Cell(const Job_Cell_Parameters& got, const Job_Cell_Parameters& want) {
    // The first three values are the lengths and the last three the angles; the index is printed
    // to tell which one differs.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
}

}  // namespace

// Get_Cell_From_Line works on a single line, which it also changes: the keyword is cut off and the
// numbers stay. The keyword may have leading blanks, any case and further letters (CELLS), but CEL
// is too short. Exactly six numbers must follow.
TEST(JobItems, CellFromLine) {
    struct Case {
        std::string line;
        // Empty for a line that must be read without error.
        std::string error;
        Job_Cell_Parameters cell;
        // What the caller's line holds after the call. The keyword is gone after a failure too,
        // even where the keyword itself was the reason, as with CEL.
        std::string rest;
    };
    const Job_Cell_Parameters unset{Unset, Unset, Unset, Unset, Unset, Unset};
    const std::vector<Case> cases = {
        {"Cell 5.43 5.43 5.43 90 90 90", "", {5.43f, 5.43f, 5.43f, 90, 90, 90}, "5.43 5.43 5.43 90 90 90"},
        {"  CELLS 1 2 3 80 85 95", "", {1, 2, 3, 80, 85, 95}, "1 2 3 80 85 95"},
        {"CEL 1 2 3 90 90 90", " Error reading the CELL keyword", unset, "1 2 3 90 90 90"},
        {"cell 1 2 3 90 90", " Error reading the Cell Parameters", unset, "1 2 3 90 90"},
        {"cell 1 2 3 90 90 90 1", " Error reading the Cell Parameters", unset, "1 2 3 90 90 90 1"},
        {"cell 1 2 x 90 90 90", " Error reading the Cell Parameters", unset, "1 2 x 90 90 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        vtlo::Fixed_String line(40, c.line);
        // Starts afresh for each case, because a refused line must leave all six values alone:
        // "cell 1 2 x 90 90 90" may not store its leading 1 and 2.
        Job_Cell_Parameters cell = unset;
        Dirty();
        Get_Cell_From_Line(line, cell);
        EXPECT_EQ(io_formats_error, !c.error.empty());
        EXPECT_EQ(Message(), c.error);
        Expect_Cell(cell, c.cell);
        EXPECT_EQ(line.Trimmed(), c.rest);
    }
}

// Job_Get_Cell looks for the cell line within a range of lines. A line starting with "!" is passed
// over, otherwise the first case would give six nines. A missing keyword, a wrong count and a bad
// number share one message here, unlike in Get_Cell_From_Line.
TEST(JobItems, CellAfterKeyword) {
    const Job_Cell_Parameters unset{Unset, Unset, Unset, Unset, Unset, Unset};
    struct Case {
        std::vector<std::string> lines;
        bool ok;
        Job_Cell_Parameters cell;
    };
    const std::vector<Case> cases = {
        {{"title", "! cell 9 9 9 9 9 9", "CELL 4 5 6 90 100 120"}, true, {4, 5, 6, 90, 100, 120}},
        {{"cell 4 5 6 90 100"}, false, unset},
        {{"cell 4 5 6 90 100 120 7"}, false, unset},  // every number counted
        {{"cell 4 5 6 90 100 abc 120"}, false, unset},
        {{"title"}, false, unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Job_Cell_Parameters cell = unset;
        // The end lies well beyond the one to three lines of a case, so the search has to stop at
        // the last line held.
        int32_t first = 1, last = 99;
        Dirty();
        Job_Get_Cell(Lines(c.lines), first, last, cell);
        EXPECT_EQ(io_formats_error, !c.ok);
        EXPECT_EQ(Message(), c.ok ? "" : " Bad Cell Parameters...");
        Expect_Cell(cell, c.cell);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 99);
    }
    // the range is respected
    Job_Cell_Parameters cell = unset;
    Job_Get_Cell(Lines({"cell 1 1 1 90 90 90", "x", "cell 2 2 2 90 90 90"}), 2, 3, cell);
    EXPECT_EQ(cell[0], 2.0f);
    Job_Get_Cell(Lines({"x", "cell 2 2 2 90 90 90"}), 1, 1, cell = unset);
    EXPECT_TRUE(io_formats_error);
}

TEST(JobItems, CellRecordWithUncertainties) {
    LEGACY_CELL_TYPE cell;
    Dirty();
    Job_Get_Cell_Record(Lines({"Cell 5.4321(3) 6.1(12) 7.25(2) 90 95.5 90"}), 1, 1, cell);
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(Message(), "");
    EXPECT_FLOAT_EQ(cell.cell[0], 5.4321f);
    EXPECT_FLOAT_EQ(cell.cell[2], 7.25f);
    EXPECT_FLOAT_EQ(cell.ang[1], 95.5f);
    // The digits in brackets count in units of the last decimal written: 5.4321(3) gives 3 x
    // 0.0001 = 0.0003, 6.1(12) gives 12 x 0.1 = 1.2 and 7.25(2) gives 0.02.
    EXPECT_FLOAT_EQ(cell.scell[0], 0.0003f);
    EXPECT_FLOAT_EQ(cell.scell[1], 1.2f);
    EXPECT_FLOAT_EQ(cell.scell[2], 0.02f);
    // The angles were written without brackets, which means an uncertainty of zero.
    EXPECT_EQ(cell.sang, (Legacy_Cell_Vec3{0, 0, 0}));
    EXPECT_EQ(cell.CarType.Str(), "AC");  // the frame code "A", completed
    // With alpha and gamma at 90 the volume is a b c sin(beta), here about 239.13. The tolerance
    // leaves room for single precision.
    EXPECT_NEAR(cell.vol, 5.4321 * 6.1 * 7.25 * std::sin(95.5 * M_PI / 180), 1e-2);

    // The record is used again, so the code passed here has to replace the "AC" left by the first
    // read.
    Job_Get_Cell_Record(Lines({"cell 3 3 3 90 90 90"}), 1, 1, cell, "BA");
    EXPECT_EQ(cell.CarType.Str(), "BA");

    // five values: nothing written
    LEGACY_CELL_TYPE untouched;
    // Values the line does not contain, to show that a refused line leaves the lengths as they
    // were.
    untouched.cell = {9, 9, 9};
    Job_Get_Cell_Record(Lines({"cell 3 3 3 90 90"}), 1, 1, untouched);
    EXPECT_TRUE(io_formats_error);
    EXPECT_EQ(Message(), " Bad Cell Parameters...");
    EXPECT_EQ(untouched.cell, (Legacy_Cell_Vec3{9, 9, 9}));

    // a cell the metrics refuse: its own error state, the s.u. stored anyway
    Job_Get_Cell_Record(Lines({"cell 3 3 3.0(1) 0 180 0"}), 1, 1, cell);
    // This flag covers only the reading of the text, and six numbers were found. That angles of 0,
    // 180 and 0 make no cell is reported in Cell_Error, so a caller has to look at both.
    EXPECT_FALSE(io_formats_error);
    EXPECT_TRUE(Cell_Error);
    EXPECT_FLOAT_EQ(cell.scell[2], 0.1f);
}

// For both readers a missing keyword is no error: they store defaults and clear the old error
// state.
TEST(JobItems, WavelengthAndSinThetaRange) {
    struct Case {
        std::string line;
        float l1, l2, ratio;
    };
    // One wavelength is used for both, with ratio 0. A second one brings a ratio of 0.5 unless a
    // third number gives it, and later numbers are ignored. Reading stops at a word that is no
    // number, so "wave 1.2 x" equals "wave 1.2".
    const std::vector<Case> waves = {
        {"title", 1.54056f, 1.54056f, 0},
        {"wave", 1.54056f, 1.54056f, 0},
        {"WAVE 0.7", 0.7f, 0.7f, 0},
        {"wave 1.5406 1.5444", 1.5406f, 1.5444f, 0.5f},
        {"wave 1.5406 1.5444 0.48", 1.5406f, 1.5444f, 0.48f},
        {"wave 1.5406 1.5444 0.48 7 8", 1.5406f, 1.5444f, 0.48f},
        {"wave 1.2 x", 1.2f, 1.2f, 0},
    };
    for (const Case& c : waves) {
        SCOPED_TRACE(c.line);
        float l1 = Unset, l2 = Unset, r = Unset;
        Dirty();
        Job_Get_Wavelength(Lines({c.line}), 1, 1, l1, l2, r);
        EXPECT_FALSE(io_formats_error);
        EXPECT_FLOAT_EQ(l1, c.l1);
        EXPECT_FLOAT_EQ(l2, c.l2);
        EXPECT_FLOAT_EQ(r, c.ratio);
    }
    struct Range {
        std::string line;
        float lo, hi;
    };
    // A single number is the upper limit, with 0 below it: "rngsl 0.6" gives 0 to 0.6. Without the
    // keyword the range is 0 to 1.
    const std::vector<Range> ranges = {
        {"none", 0, 1}, {"rngsl 0.6", 0, 0.6f}, {"Rngsl 0.1 0.6", 0.1f, 0.6f}, {"rngsl 0.1 0.6 0.9", 0.1f, 0.6f}};
    for (const Range& c : ranges) {
        SCOPED_TRACE(c.line);
        float lo = Unset, hi = Unset;
        Dirty();
        Job_Get_Sintl_Range(Lines({c.line}), 1, 1, lo, hi);
        EXPECT_FALSE(io_formats_error);
        EXPECT_FLOAT_EQ(lo, c.lo);
        EXPECT_FLOAT_EQ(hi, c.hi);
    }
}

// The symbol is looked for under "spgr", then "spaceg", then "shub", moving on when a keyword is
// absent or has no text after it. With the subgroup flag only "subg" counts, so a lone "spgr P 1"
// fails there.
TEST(JobItems, SpaceGroupText) {
    struct Case {
        std::vector<std::string> lines;
        bool subgroup;
        std::string spg;  // "" for the failure
    };
    const std::vector<Case> cases = {
        {{"Spgr  P 21/c", "spaceg I a -3"}, false, "P 21/c"},
        {{"title", "SpaceG  P 63/m m c  "}, false, "P 63/m m c"},
        {{"spgr", "spaceg", "shub P_C 2'"}, false, "P_C 2'"},
        // "spgr" found blank on line 2: the search for "spaceg" starts there
        {{"spaceg F d -3 m", "spgr", "x"}, false, ""},
        {{"spaceg F d -3 m", "x", "y"}, false, "F d -3 m"},
        {{"spgr P 1", "subg C 2"}, true, "C 2"},
        {{"spgr P 1"}, true, ""},
        {{"! spgr P 1", "nothing"}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        vtlo::Fixed_String spg(20, "unset");
        Dirty();
        Job_Get_Space_Group(Lines(c.lines), 1, 9, spg, c.subgroup);
        EXPECT_EQ(io_formats_error, c.spg.empty());
        EXPECT_EQ(Message(), c.spg.empty() ? " Problems reading the Space Group symbol/number" : "");
        // The symbol loses the blanks around it but keeps its case and inner blanks. After a
        // failure the caller's text is unchanged.
        EXPECT_EQ(spg.Trimmed(), c.spg.empty() ? "unset" : c.spg);
    }
}

// Job_Get_Transformation accepts two forms after "trans": twelve numbers, nine for the matrix and
// three for the origin, or a setting in letters with the origin after a ";".
TEST(JobItems, Transformation) {
    struct Case {
        std::string line;
        std::string error;
        // Row by row, each row being one new axis in terms of a, b and c: "a-b,a+b,c" gives 1 -1
        // 0, then 1 1 0, then 0 0 1.
        std::array<float, 9> m;
        std::array<float, 3> o;
    };
    const std::array<float, 9> unit{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::array<float, 9> unset9{Unset, Unset, Unset, Unset, Unset, Unset, Unset, Unset, Unset};
    const std::array<float, 3> unset3{Unset, Unset, Unset};
    // Not const, since the refused basis terms are appended further down.
    std::vector<Case> cases = {
        {"trans 1 0 0 0 1 0 0 0 1 0 0 0", "", unit, {0, 0, 0}},
        {"Trans 0 1 0 -1 0 0 0 0 2 0.5 0 0.25", "", {0, 1, 0, -1, 0, 0, 0, 0, 2}, {0.5f, 0, 0.25f}},
        {"trans a,b,c;0,0,0", "", unit, {0, 0, 0}},
        {"TRANS a-b,a+b,c;1/2,0,1/4", "", {1, -1, 0, 1, 1, 0, 0, 0, 1}, {0.5f, 0, 0.25f}},
        {"trans a,b,c", " Bad matrix/origin setting in string: a,b,c ->  No appropriate separator (;) is present in the input string:a,b,c", unset9, unset3},
        {"trans", " Bad matrix/origin setting...", unset9, unset3},
        {"trans a,b,1*2c;0,0,0", " Bad matrix/origin setting in string: a,b,1*2c;0,0,0 ->  => Wrong setting! A '*' is no part of a setting: a,b,1*2c;0,0,0", unset9, unset3},
        {"trans a,b,c;0,0,2*1/4", " Bad matrix/origin setting in string: a,b,c;0,0,2*1/4 ->  => Wrong setting! A '*' is no part of a setting: a,b,c;0,0,2*1/4", unset9, unset3},
        {"trans a,b,c;0,0,1/2*3", " Bad matrix/origin setting in string: a,b,c;0,0,1/2*3 ->  => Wrong setting! A '*' is no part of a setting: a,b,c;0,0,1/2*3", unset9, unset3},
        {"nothing", " Bad matrix/origin setting...", unset9, unset3},
        // a number read whole or the setting refused (they were origin 1/4,
        // 1/2, 1/2, the matrix a,b,c and origin 1, with no error), and a
        // coefficient single precision cannot hold (read as 100030000a)
        {"trans a,b,c;1/4 1/4,0,0", " Bad matrix/origin setting in string: a,b,c;1/4 1/4,0,0 ->  Bad origing setting...:  The provided symbol is illegal: 1/4 1/4 :: 1/4 1/4,0,0", unset9, unset3},
        {"trans a,b,c;1/2/2,0,0", " Bad matrix/origin setting in string: a,b,c;1/2/2,0,0 ->  Bad origing setting...:  The provided symbol is illegal: 1/2/2 :: 1/2/2,0,0", unset9, unset3},
        {"trans a,b,c;0,0,1/2/3", " Bad matrix/origin setting in string: a,b,c;0,0,1/2/3 ->  Bad origing setting...:  The provided symbol is illegal: 1/2/3 :: 0,0,1/2/3", unset9, unset3},
        {"trans a,b,2c/2/2;0,0,0", " Bad matrix/origin setting in string: a,b,2c/2/2;0,0,0 ->  Bad matrix setting...:  The provided symbol is illegal: 2/2/2", unset9, unset3},
        {"trans a,b,c;1 2,0,0", " Bad matrix/origin setting in string: a,b,c;1 2,0,0 ->  Bad origing setting...:  The provided symbol is illegal: 1 2 :: 1 2,0,0", unset9, unset3},
        {"trans a,b,c;nan,0,0", " Bad matrix/origin setting in string: a,b,c;nan,0,0 ->  Bad origing setting...:  The provided symbol is illegal: nan :: nan,0,0", unset9, unset3},
        {"trans 100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0", " Bad matrix/origin setting in string: 100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0 ->  => Wrong setting! A coefficient of 16777216 or more in size, which single precision cannot hold: 100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0", unset9, unset3},
        // a basis term read whole, as one number and one letter
        {"trans a, b, 2 c;0,0,0", "", {1, 0, 0, 0, 1, 0, 0, 0, 2}, {0, 0, 0}},
        {"trans a-b/2,0.25a+b,-c;1e-3,0,0", "", {1, -0.5f, 0, 0.25f, 1, 0, 0, 0, -1}, {0.001f, 0, 0}},
    };
    // Basis terms that were read as another basis, with no error (1e-3c as
    // -3c, c+1/2 as c, 2c1 as 21c, 1 2c as 12c, 33554431c/3 as 11184811c):
    // the setting refused naming the term.
    const std::string exponent = "holds an exponent (a coefficient is an integer, a fraction or a decimal)";
    const std::string no_letter = "has no axis letter a, b or c (an origin shift follows the ';')";
    // Each entry holds the setting, the term the message must name and the reason it must give.
    // The origins are all valid, so only the basis can cause the refusal. The reason also fixes
    // which rule is reported: "1e" has no digits after the e and counts as a term without an axis
    // letter, not as an exponent.
    const std::array<std::array<std::string, 3>, 16> basis_terms{{
        {"a,b,1e-3c;0,0,0", "1e-3c", exponent},
        {"a,b,1e+3c;0,0,0", "1e+3c", exponent},
        {"a,b,1.5e-1c;0,0,0", "1.5e-1c", exponent},
        {"a,1e-30a+b,c;0,0,0", "1e-30a", exponent},
        {"a,b,1e+1c;0,0,0", "1e+1c", exponent},
        {"a,b,1 2c;0,0,0", "1 2c", "has digits across a blank"},
        {"a,b,c/2 2;0,0,0", "c/2 2", "has digits across a blank"},
        {"a,b,2c1;0,0,0", "2c1", "has digits after its axis letter"},
        {"a,b,2c3;0,0,0", "2c3", "has digits after its axis letter"},
        {"a,b,c+1/2;0,0,0", "1/2", no_letter},
        {"a,b,2c+3;0,0,0", "3", no_letter},
        {"a+x,b,c;0,0,0", "x", no_letter},
        {"a,b+q,c;0,0,0", "q", no_letter},
        {"a,b,c+1e;0,0,0", "1e", no_letter},
        {"a,b,c+.;0,0,0", ".", no_letter},
        {"a,b,33554431c/3;0,0,0", "33554431c/3",
         "holds a number of 16777216 or more in size, which single precision cannot hold"},
    }};
    // The setting appears twice in the message, once after "in string:" by the job reader and once
    // at the end by the setting reader. Nothing may be stored for any of these.
    for (const auto& [setting, term, why] : basis_terms)
        cases.push_back({"trans " + setting,
                         " Bad matrix/origin setting in string: " + setting + " ->  => Wrong setting! The basis term " +
                             term + " " + why + ": " + setting,
                         unset9, unset3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        float m[3][3];
        float o[3] = {Unset, Unset, Unset};
        // A refused setting must leave all twelve values alone. In "a,b,c;1 2,0,0" the matrix part
        // is good and only the origin is bad, so the matrix may not be stored before the origin is
        // accepted.
        for (auto& r : m) r[0] = r[1] = r[2] = Unset;
        Dirty();
        Job_Get_Transformation(Lines({"# trans 2 0 0 0 2 0 0 0 2 0 0 0", c.line}), 1, 2, m, o);
        EXPECT_EQ(io_formats_error, !c.error.empty());
        // the setting reader's own message follows the arrow (the record
        // holds 150 characters)
        const std::string want = test_support::Held_Trimmed(c.error, 150);
        // Compares only as many characters as the expected text has, after that text was cut to
        // what the record can hold.
        EXPECT_EQ(Message().substr(0, want.size()), want);
        for (int i = 0; i < 3; ++i) {
            // The expected matrix is flat, so m[1][0] is compared with element 3, which is -1 in
            // the second case.
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m[i][j], c.m[static_cast<std::size_t>(3 * i + j)]) << i << j;
            EXPECT_FLOAT_EQ(o[i], c.o[static_cast<std::size_t>(i)]);
        }
    }
}
