// The frame tools' job-line reader: keywords and value texts under each
// option, and value reads from one line.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "programs/tools/joblines/tools_joblines.h"

using namespace vtlo;

namespace {

struct Split_Case {
    const char* line;
    bool job_line;  // false: blank, no job line
    const char* keyword;
    const char* values;
};

void Check(const Split_Case* cases, std::size_t n, const Job_Line_Options& opt) {
    for (std::size_t i = 0; i < n; ++i) {
        const Split_Case& c = cases[i];
        Job_Line jl{"untouched", "untouched"};
        const bool got = Split_Job_Line(c.line, jl, opt);
        ASSERT_EQ(got, c.job_line) << "line [" << c.line << "]";
        if (!got) {
            EXPECT_EQ(jl.keyword, "untouched");
            continue;
        }
        EXPECT_EQ(jl.keyword, c.keyword) << "line [" << c.line << "]";
        EXPECT_EQ(jl.values, c.values) << "line [" << c.line << "]";
    }
}

}  // namespace

// Every keyword line may be indented: the keyword is taken after the blanks.
TEST(Job_Lines, Keyword_After_The_Leading_Blanks) {
    const Split_Case cases[] = {
        {"AREA 1 864 1 128", true, "area", "1 864 1 128"},
        {"File_Vana scan.nxs", true, "file_vana", "scan.nxs"},
        {"  area 1 2 3 4", true, "area", "1 2 3 4"},
        {"\tarea 1", true, "area", "1"},
        {"   scan_12.nxs", true, "scan_12.nxs", ""},
        {"scans", true, "scans", ""},
        {"width\t5", true, "width", "5"},
        {"", false, "", ""},
        {"    ", false, "", ""},
        {" \t ", false, "", ""},
    };
    Check(cases, std::size(cases), {});
}

TEST(Job_Lines, Bare_Word) {
    const Split_Case bare[] = {
        {"/data/scan_12.nxs", true, "/data/scan_12.nxs", "/data/scan_12.nxs"},
        {"Box 1 2", true, "box", "1 2"},
        {" indented", true, "indented", "indented"},
        {"   Scan.NXS", true, "scan.nxs", "Scan.NXS"},
    };
    Check(bare, std::size(bare), {.bare_word_is_value = true});
}

TEST(Job_Lines, Values_From_One_Line) {
    Job_Line jl;
    // commas and blanks
    ASSERT_TRUE(Split_Job_Line("area 10,20 , 3 4", jl));
    std::array<int32_t, 4> a{};
    EXPECT_TRUE(Read_Job_Values(jl.values, a));
    EXPECT_EQ(a, (std::array<int32_t, 4>{10, 20, 3, 4}));
    // a quoted value with blanks
    ASSERT_TRUE(Split_Job_Line("file_eff 'my eff file.eff' rest", jl));
    std::string s;
    EXPECT_TRUE(Read_Job_Values(jl.values, s));
    EXPECT_EQ(s, "my eff file.eff");
    // a 300-character path reads whole
    const std::string path = "/data/" + std::string(290, 'p') + ".nxs";
    ASSERT_EQ(path.size(), 300u);
    ASSERT_TRUE(Split_Job_Line("file_vana " + path, jl));
    EXPECT_TRUE(Read_Job_Values(jl.values, s));
    EXPECT_EQ(s, path);
    // a lone "/" ends the list: the items keep their values
    ASSERT_TRUE(Split_Job_Line("area 7 /", jl));
    a = {1, 2, 3, 4};
    EXPECT_TRUE(Read_Job_Values(jl.values, a));
    EXPECT_EQ(a, (std::array<int32_t, 4>{7, 2, 3, 4}));
    // a short line is a failed read: the next line is not looked at
    ASSERT_TRUE(Split_Job_Line("area 1 864 1", jl));
    EXPECT_FALSE(Read_Job_Values(jl.values, a));
    // a value that does not read
    ASSERT_TRUE(Split_Job_Line("width four", jl));
    int32_t w = 9;
    EXPECT_FALSE(Read_Job_Values(jl.values, w));
    EXPECT_EQ(w, 9);
    ASSERT_TRUE(Split_Job_Line("width 4.5", jl));
    EXPECT_FALSE(Read_Job_Values(jl.values, w));
    // an empty value text
    ASSERT_TRUE(Split_Job_Line("file_vana", jl));
    EXPECT_FALSE(Read_Job_Values(jl.values, s));
}

// A keyword of the tool glued to its value by a character that is no
// separator is no keyword line: it is named, as read, for the tool to say.
// A list of lines ends before it as before a keyword line.
TEST(Job_Lines, Glued_Keyword_Named) {
    const std::initializer_list<std::string_view> keywords = {"threshold", "tol", "scans"};
    const std::string said = " is read as an unknown word: a blank or a tab ends a keyword";
    const struct {
        const char* line;
        std::string note;
        bool ends_list;
    } cases[] = {
        {"threshold;40", "threshold;40" + said, true},
        {"TOL/0.5 1", "TOL/0.5" + said, true},
        {"  tol;1", "tol;1" + said, true},  // indented, as every keyword line may be
        {"  tol 1", "", true},
        {"threshold 40", "", true},
        {"threshold=40", "", true},  // "=", ":" and "," separate
        {"threshold: 40", "", true},
        {"thresholds 40", "", false},
        {"threshold_2;40", "", false},
        {"! threshold;40", "", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Job_Glued_Note(c.line, keywords), c.note) << c.line;
        EXPECT_EQ(Job_Line_Ends_List(c.line, keywords), c.ends_list) << c.line;
    }
}
