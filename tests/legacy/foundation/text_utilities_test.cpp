// The older text utilities: case, packing, searches, separators, free units.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;
using vtlo::Fixed_String;
using vtlo::Fixed_String_Array;

namespace {

// Builds an array with one element of length `len` for each string. Elements are numbered from 1,
// hence `i + 1`; an empty list gives an array with no elements, which the zero-count cases below
// rely on.
Fixed_String_Array strings(std::size_t len, const std::vector<std::string>& v) {
    Fixed_String_Array a(v.size(), len);
    for (std::size_t i = 0; i < v.size(); ++i) a(i + 1) = v[i];
    return a;
}

TEST(Legacy_Text_Utilities, EqualStringArraysAsSets) {
    struct Case {
        const char* what;
        Fixed_String_Array a, b;
        int32_t na, nb;
        bool equal;
    };
    // A true result needs each counted element of the first array somewhere in the second, not the
    // reverse: {"x", "x"} equals {"x", "y"} although "y" has no partner. Element lengths matter
    // even when both counts are 0, so 20 against 30 is unequal. Counts of -1 compare nothing, so
    // "x" and "y" pass as equal, while a count of 3 on one element gives false.
    const Case cases[] = {
        {"empty", strings(4, {}), strings(4, {}), 0, 0, true},
        {"other order", strings(4, {"x", "y"}), strings(4, {"y", "x"}), 2, 2, true},
        {"repeats not one to one", strings(4, {"x", "x"}), strings(4, {"x", "y"}), 2, 2, true},
        {"missing", strings(4, {"x", "z"}), strings(4, {"x", "y"}), 2, 2, false},
        {"counts differ", strings(4, {"x"}), strings(4, {"x", "y"}), 1, 2, false},
        {"lengths differ", strings(20, {"x"}), strings(30, {"x"}), 1, 1, false},
        {"lengths differ, none compared", strings(20, {}), strings(30, {}), 0, 0, false},
        {"count beyond the array", strings(4, {"x"}), strings(4, {"x"}), 3, 3, false},
        {"negative counts", strings(4, {"x"}), strings(4, {"y"}), -1, -1, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Legacy_Equal_String_Arrays(c.a, c.na, c.b, c.nb), c.equal) << c.what;
}

TEST(Legacy_Text_Utilities, CaseAndPacking) {
    EXPECT_EQ(Legacy_Upper_Case("x-y+1/2  "), "X-Y+1/2  ");
    EXPECT_EQ(Legacy_Lower_Case("AbC\xc3\x89Z"), "abc\xc3\x89z");  // bytes above 127 unchanged
    // "{" directly follows "z" in ASCII, so this checks the upper end of the converted range.
    EXPECT_EQ(Legacy_Upper_Case("\xe9z{"), "\xe9Z{");
    std::string s = "Hello World ";
    Legacy_Upper_Case_In_Place(s);
    EXPECT_EQ(s, "HELLO WORLD ");
    Legacy_Lower_Case_In_Place(s);
    EXPECT_EQ(s, "hello world ");
    // The text is padded to the declared length of 6, so three blanks must survive both
    // conversions.
    Fixed_String f(6, "AbC");
    Legacy_Lower_Case_In_Place(f);
    EXPECT_EQ(f.Str(), "abc   ");
    Legacy_Upper_Case_In_Place(f);
    EXPECT_EQ(f.Str(), "ABC   ");
    // Seven characters go in and five come out: the inner blank is closed up and the remainder is
    // blank at the end.
    EXPECT_EQ(Legacy_Pack_String("  a b  "), "ab   ");
    EXPECT_EQ(Legacy_Pack_String("     "), "");
    EXPECT_EQ(Legacy_Pack_String("a\tb"), "a\tb");  // a tab is no blank
}

TEST(Legacy_Text_Utilities, SubstringCountsAndPositions) {
    // Counting resumes after a whole match: "aba" is taken at 1 and then at 5, skipping the
    // overlapping one at 3.
    EXPECT_EQ(Legacy_Count_Substring("abababa", "aba"), 2);
    EXPECT_EQ(Legacy_Count_Substring("aaaa", "aa"), 2);
    EXPECT_EQ(Legacy_Count_Substring("abc", "   "), 0);
    EXPECT_EQ(Legacy_Count_Substring("abc  ", "x"), 0);
    std::vector<int32_t> pos{9, 9, 9, 9, 9};
    int32_t n = -1;
    // Here overlapping matches do count, giving 1, 3 and 5, and the trailing blank of "aba " is
    // not part of the search. The vector starts longer than the result, so it must also shrink.
    Legacy_Substring_Positions("abababa  ", "aba ", pos, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(pos, (std::vector<int32_t>{1, 3, 5}));
    Legacy_Substring_Positions("abc", " ", pos, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(pos.empty());
    Legacy_Substring_Positions("ab", "abc", pos, n);
    EXPECT_EQ(n, 0);
    // a long line: the vector grows, nothing is written past it
    Legacy_Substring_Positions(std::string(1000, 'a'), "a", pos, n);
    EXPECT_EQ(n, 1000);
    EXPECT_EQ(pos.back(), 1000);
}

TEST(Legacy_Text_Utilities, SeparatorsOutsideQuotes) {
    struct Case {
        const char* text;
        char c;
        std::vector<int32_t> pos;
    };
    // Positions count from 1. In a,"b,c",d the comma at 5 lies within quotes, leaving 2 and 8. A
    // quote that is never closed hides everything after it.
    const Case cases[] = {
        {"a,\"b,c\",d", ',', {2, 8}},
        {"x,y,z  ", ',', {2, 4}},
        {"\"a,b", ',', {}},
        {"1+2+\"+\"", '+', {2, 4}},
        {"   ", ',', {}},
    };
    for (const Case& c : cases) {
        // The old entry and the count of -1 make a call that leaves its outputs untouched fail,
        // even where no separator is expected.
        std::vector<int32_t> pos{7};
        int32_t n = -1;
        Legacy_Split_Quoted(c.text, c.c, pos, n);
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(n, static_cast<int32_t>(c.pos.size())) << c.text;
    }
}

TEST(Legacy_Text_Utilities, PartsAroundASeparator) {
    struct Case {
        const char* what;
        std::string got, want;
    };
    // The result starts one character after the beginning of the last match, whatever the
    // separator's length: "a::b::c" gives ":c". `out` then cuts it to `len`.
    auto after = [](std::string_view t, std::string_view sep, std::size_t len = 40) {
        Fixed_String out(len);
        Legacy_Text_After_Last(t, sep, out);
        return std::string(out.Trimmed());
    };
    // The cut falls at the last slash or backslash, whichever comes later; a name with neither
    // comes back whole.
    auto dir = [](std::string_view t) {
        Fixed_String out(40);
        Legacy_Path_Directory(t, out);
        return std::string(out.Trimmed());
    };
    // Leaving `keep` out gives the same result as true: the dot stays.
    auto ext = [](std::string_view t, std::optional<bool> keep = std::nullopt) {
        Fixed_String out(10);
        Legacy_File_Extension(t, out, keep);
        return std::string(out.Trimmed());
    };
    // The calls run while the table is built. The "before" results are compared untrimmed because
    // their length counts: "name.dat  " has eight characters without its trailing blanks, so
    // "name" comes back padded to eight.
    const Case cases[] = {
        {"after backslash", after("C:\\data\\run\\012345", "\\"), "012345"},
        {"after slash", after("/data/run/012345", "/"), "012345"},
        {"after, none", after("012345", "\\"), "012345"},
        {"after, two characters", after("a::b::c", "::"), ":c"},
        {"after, cut to out", after("/x/abcdefgh", "/", 3), "abc"},
        {"directory backslash", dir("C:\\data\\run"), "C:\\data"},
        {"directory slash", dir("/data/run/file"), "/data/run"},
        {"directory mixed", dir("C:\\data/run\\x"), "C:\\data/run"},
        {"directory leading only", dir("\\file"), ""},
        {"directory none", dir("file.dat"), "file.dat"},
        {"extension", ext("scan.a.dat"), ".dat"},
        {"extension no dot", ext("scan.a.dat", false), "dat"},
        {"extension dot kept", ext("scan.a.dat", true), ".dat"},
        {"extension none", ext("scan"), ""},
        {"before dot", Legacy_Text_Before_Last("name.dat  ", "."), "name    "},
        {"before none", Legacy_Text_Before_Last("name  ", "."), "name"},
        {"before blank sub", Legacy_Text_Before_Last("a.b  ", " "), "a.b"},
        {"before slash", Legacy_Text_Before_Last("/d/e/f", "/"), "/d/e  "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Legacy_Text_Utilities, FreeUnitAndLineCounter) {
    // The expected numbers hold only if no earlier test in the process has left a unit open.
    vtlo::Close_All_Units();
    int32_t u = 0;
    Legacy_Get_Free_Unit(u);
    EXPECT_EQ(u, 7);
    // The process id keeps test runs going on at the same time from sharing files.
    const std::string base = std::filesystem::temp_directory_path() / ("vtlo_free_" + std::to_string(::getpid()));
    // Opening a file is what occupies unit 7, so the next search must move on to 8.
    ASSERT_TRUE(vtlo::Open_Unit(7, base + "_7", vtlo::Unit_Action::Overwrite).ok());
    Legacy_Get_Free_Unit(u);
    EXPECT_EQ(u, 8);
    ASSERT_TRUE(vtlo::Open_Unit(8, base + "_8", vtlo::Unit_Action::Overwrite).ok());
    Legacy_Get_Free_Unit(u);
    EXPECT_EQ(u, 9);
    // Units are closed before their files are removed.
    vtlo::Close_All_Units();
    std::filesystem::remove(base + "_7");
    std::filesystem::remove(base + "_8");
    Legacy_Reset_Messages(40);
    Legacy_Add_Data_Lines(2);
    EXPECT_EQ(Legacy_Data_Line_Number, 42);
    // 42 plus 2147483647 does not fit in 32 bits; the counter must stop at the maximum instead of
    // wrapping.
    Legacy_Add_Data_Lines(2147483647);
    EXPECT_EQ(Legacy_Data_Line_Number, 2147483647);
    // The line counter outlives this test, so it is not left at the maximum for later ones.
    Legacy_Reset_Messages();
}

}  // namespace
