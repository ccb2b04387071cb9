// Phases of CIF and MDX files and the error reset of the older structure-file
// module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/support/held_text.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;

namespace {

std::string Message() { return std::string(io_formats_message.Trimmed()); }

// The starting values are ones no case expects from a locator: a count of -1 and ranges of {7, 7}.
// A result that was not written therefore shows up in the comparisons.
struct Located {
    int32_t n = -1;
    vtlo::Fixed_String_Array names{4, 40};
    std::vector<Phase_Line_Range> lines = std::vector<Phase_Line_Range>(4, Phase_Line_Range{7, 7});
};

// The three locators share one signature, so one helper can run each of them through a pointer. It
// fills the names with "stale" and raises the error state first, so a test that sees blank names
// or a lowered flag knows that the locator did it.
Located Locate(void (*locator)(std::string_view, int32_t&, vtlo::Fixed_String_Array&, std::vector<Phase_Line_Range>&),
               const std::string& name, std::size_t name_len = 40) {
    Located r;
    // The array is made anew to get the wanted name length; the member's default is 40 characters
    // for each of its four names.
    r.names = vtlo::Fixed_String_Array(4, name_len);
    for (auto& n : r.names) n = "stale";
    io_formats_error = true;
    io_formats_message = "old";
    locator(name, r.n, r.names, r.lines);
    return r;
}

// n lines "x<i>" with the given lines replaced.
std::string Text_Of(int n, const std::vector<std::pair<int, std::string>>& set) {
    std::vector<std::string> l(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) l[static_cast<std::size_t>(i)] = "_tag" + std::to_string(i + 1) + " 1";
    // Line numbers count from 1, so {3, "data_first"} replaces element 2. They must lie in 1 to n,
    // as nothing checks them here.
    for (const auto& [i, t] : set) l[static_cast<std::size_t>(i - 1)] = t;
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
}

}  // namespace

TEST(FormatErrorState, ClearFormatErrorResetsFlagAndMessage) {
    io_formats_error = true;
    io_formats_message = "Extension for this file not valid!";
    Clear_Format_Error();
    EXPECT_FALSE(io_formats_error);
    // A cleared message is 150 blanks, not a string of length zero.
    EXPECT_EQ(io_formats_message.Str(), std::string(150, ' '));
}

TEST(LocatePhasesFile, ExtensionChoosesTheLocator) {
    test_support::Temp_Dir dir("vtlo_iofmt_ext_");
    // The folder itself is called run.cif, so that a path can have a dot in its folder part and
    // none in the file name.
    std::filesystem::create_directories(dir.path / "run.cif");
    const std::string cif = "data_one\n_cell_length_a 1\n";
    // The third number of the second line is the phase count, here 1, and it must match the one
    // heading that follows.
    const std::string mdx = "title\n1 0 1 0 0\n!\nData for PHASE 1\nPh\n";
    struct Case {
        std::string name;   // relative to the folder
        std::string body;   // written under the name when not empty
        std::string error;  // expected message, blank for a success
        int32_t n;
    };
    // Case is ignored, the last dot decides, and three characters after it are compared, which
    // lets "a.cifx" pass as CIF. "a." has a dot and so fails as a bad extension, while "plain" has
    // no dot and gets the other message.
    const std::vector<Case> cases = {
        {"a.cif", cif, "", 1},
        {"a.CiF", cif, "", 1},
        {"x.y.z.Cif", cif, "", 1},
        {"a.cifx", cif, "", 1},  // only three characters count
        {"a.MDX", mdx, "", 1},
        {"a.mDx", mdx, "", 1},
        {"a.ci", cif, "Extension for this file not valid!", 0},
        {"a.", cif, "Extension for this file not valid!", 0},
        {"a.txt", cif, "Extension for this file not valid!", 0},
        {"plain", cif, "No extension was found in the name of the file!", 0},
        // the dot of a folder is not an extension of the file
        {"run.cif/data", cif, "No extension was found in the name of the file!", 0},
        {"missing.cif", "", "No lines were read for " + dir.file("missing.cif") + " !!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // An empty body means that no file is written, which is how "missing.cif" reaches the
        // locator without existing.
        if (!c.body.empty()) test_support::Write_Text(path, c.body);
        // The two trailing blanks must not count as part of the extension or of the name in the
        // message.
        const Located r = Locate(Locate_Phases_File, path + "  ");
        EXPECT_EQ(io_formats_error, !c.error.empty());
        EXPECT_EQ(Message(), Held_Trimmed(c.error, IO_Formats_Message_Len));
        EXPECT_EQ(r.n, c.n);
        // The remaining checks are for failures: the stale names must be blank and the old {7, 7}
        // ranges must be {0, 0}.
        if (c.error.empty()) continue;
        for (const auto& n : r.names) EXPECT_TRUE(n.Blank());
        for (const auto& l : r.lines) EXPECT_EQ(l, (Phase_Line_Range{0, 0}));
    }
}

TEST(LocatePhasesCif, BlocksAndTheirRanges) {
    test_support::Temp_Dir dir("vtlo_iofmt_cif_");
    const std::string path = dir.file("p.cif");
    const std::string long_name(160, 'n');
    test_support::Write_Text(path, Text_Of(120, {{1, "DATA_upper"},
                                                 {2, " data_indented"},
                                                 {3, "data_first"},
                                                 {10, "#data_comment"},
                                                 {20, "data_global"},
                                                 {40, "data_  second  "},
                                                 {60, "data_"},
                                                 {90, "data_" + long_name}}));
    const Located r = Locate(Locate_Phases_CIF, path, 200);
    EXPECT_FALSE(io_formats_error);
    EXPECT_EQ(Message(), "");
    ASSERT_EQ(r.n, 4);
    EXPECT_EQ(r.names(1).Trimmed(), "first");
    EXPECT_EQ(r.names(2).Trimmed(), "  second");  // leading blanks stay
    EXPECT_TRUE(r.names(3).Blank());
    EXPECT_EQ(r.names(4).Trimmed(), long_name);  // kept whole
    // A range runs from its heading to the line before the next counted heading, and the last one
    // to the end of the file. As data_global does not end a phase, the first runs from 3 to 39 and
    // not to 19.
    const std::vector<Phase_Line_Range> want = {{3, 39}, {40, 59}, {60, 89}, {90, 120}};
    EXPECT_EQ(r.lines, want);

    // more phases than the caller's arrays: they grow
    test_support::Write_Text(path, Text_Of(12, {{2, "data_a"}, {4, "data_b"}, {6, "data_c"}, {8, "data_d"},
                                                {10, "data_e"}, {12, "data_f"}}));
    // Locate offers room for four names of three characters, but the file has six blocks. The
    // arrays must grow to six while the name length stays 3, so "f" is held as "f" and two blanks.
    const Located g = Locate(Locate_Phases_CIF, path, 3);
    ASSERT_EQ(g.n, 6);
    ASSERT_EQ(g.names.Size(), 6u);
    EXPECT_EQ(g.names(6).Str(), "f  ");
    EXPECT_EQ(g.lines.back(), (Phase_Line_Range{12, 12}));

    // no block, or only data_global: no phase and no failure; stale columns 0
    for (const std::string& body : {Text_Of(5, {}), Text_Of(5, {{2, "data_global"}})}) {
        test_support::Write_Text(path, body);
        const Located e = Locate(Locate_Phases_CIF, path);
        EXPECT_FALSE(io_formats_error);
        EXPECT_EQ(e.n, 0);
        for (const auto& l : e.lines) EXPECT_EQ(l, (Phase_Line_Range{0, 0}));
        for (const auto& n : e.names) EXPECT_TRUE(n.Blank());
    }
}

TEST(LocatePhasesCif, MissingAndEmptyFilesWithTheMessageCut) {
    test_support::Temp_Dir dir("vtlo_iofmt_cifnone_");
    const std::string empty = dir.file("e.cif");
    test_support::Write_Text(empty, "");
    // The file name alone has 174 characters, more than the 150 of the message. The closing " !!"
    // is therefore cut off.
    const std::string long_missing = dir.file(std::string(170, 'q') + ".cif");
    for (const std::string& name : {empty, long_missing}) {
        const Located r = Locate(Locate_Phases_CIF, name);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(io_formats_message.Str(), vtlo::Fixed_Text("No lines were read for " + name + " !!", 150));
        EXPECT_EQ(r.n, 0);
    }
}

TEST(LocatePhasesMdx, CountsHeadingsAndRanges) {
    test_support::Temp_Dir dir("vtlo_iofmt_mdx_");
    const std::string path = dir.file("m.mdx");
    struct Case {
        const char* what;
        std::string body;
        std::string error;
        int32_t n;
        std::vector<std::string> names;
        std::vector<Phase_Line_Range> lines;  // the first four columns
    };
    // This message is expected when no count is found or the count is 0. The next one is expected
    // when a count was read but does not agree with the headings, as with 3 declared and two
    // present, or with -1.
    const std::string cnt = " No Phase information was found in this MDX file. Please, check it! ";
    const std::string miss = " Locating Phases failed in this MDX. Please, check it!";
    const std::vector<Case> cases = {
        {"keyword layout, one number after !Nph passed over",
         "Title\nNPATT 1\n!Nph\n5\n!Nph\n2 0 1 0\n!\nData for PHASE 1\n! note\nFirst\nx\n! Data for PHASE 2\nSecond\ny\n",
         "", 2, {"First", "Second"}, {{10, 12}, {13, 14}, {1, 14}, {1, 14}}},
        {"fixed layout, line 1 never used", "1 2 3 4 5\n!c\n 9 9 9 9\n3 4 1 0 0\nData for PHASE\nOnly\nz\n", "", 1,
         {"Only"}, {{6, 7}, {1, 7}, {1, 7}, {1, 7}}},
        {"blank title line", "t\n0 0 1 0\nData for PHASE\n\nw\n", "", 1, {""}, {{4, 5}, {1, 5}, {1, 5}, {1, 5}}},
        {"declared 3 with two headings", "t\n0 0 3 0\nData for PHASE\nA\nData for PHASE\nB\n", miss, 3, {"A", "B"},
         {{4, 6}, {6, 6}, {1, 6}, {1, 6}}},
        {"a negative count", "t\n0 0 -1 0\nData for PHASE\nA\n", miss, -1, {"A"}, {{4, 4}, {1, 4}, {1, 4}, {1, 4}}},
        {"no count", "t\n1 2 3\n", cnt, 0, {}, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}},
        {"a count of 0", "t\n1 2 0 4\n", cnt, 0, {}, {{1, 2}, {1, 2}, {1, 2}, {1, 2}}},
        {"!Nph on the last line", "t\nNPATT 1\n!Nph", cnt, 0, {}, {{1, 3}, {1, 3}, {1, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Write_Text(path, c.body);
        const Located r = Locate(Locate_Phases_MDX, path);
        EXPECT_EQ(io_formats_error, !c.error.empty());
        // Trimming on the right alone keeps the leading blank, which is part of both messages.
        EXPECT_EQ(Message(), vtlo::Trim_Right(c.error));
        EXPECT_EQ(io_formats_message.Str(), vtlo::Fixed_Text(c.error, 150));
        EXPECT_EQ(r.n, c.n);
        // All four names are checked, so columns beyond the phases found must have lost their
        // "stale" text.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(r.names(k + 1).Trimmed(), k < c.names.size() ? c.names[k] : std::string()) << k;
        // The next line reads four elements from the vector, so a shorter one has to stop the test
        // here.
        ASSERT_GE(r.lines.size(), 4u);
        EXPECT_EQ(std::vector<Phase_Line_Range>(r.lines.begin(), r.lines.begin() + 4), c.lines);
    }
}
