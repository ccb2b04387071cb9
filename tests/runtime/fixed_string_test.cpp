// Texts of declared length.
#include <gtest/gtest.h>

#include <string>

#include "runtime/vtlo_fixed_string.h"

using namespace vtlo;

namespace {

TEST(Fixed_String, AssignmentPadsOrCuts) {
    struct Case {
        std::size_t len;
        const char* text;
        const char* held;
    };
    // Each row goes through both assignment and the constructor, which must agree. The zero-length
    // row holds nothing whatever it is given.
    const Case cases[] = {
        {5, "ab", "ab   "}, {5, "abcdefg", "abcde"}, {5, "", "     "}, {0, "abc", ""}, {3, "  x", "  x"},
    };
    for (const Case& c : cases) {
        Fixed_String s(c.len);
        s = c.text;
        EXPECT_EQ(s.Str(), c.held) << c.text;
        EXPECT_EQ(s.Length(), c.len);
        EXPECT_EQ(Fixed_String(c.len, c.text).Str(), c.held);
    }
    // Assigning between different lengths copies text, not length: the eight characters of b are
    // cut to the four of a.
    Fixed_String a(4, "long text");
    const Fixed_String b(8, "xy");
    a = b;  // the declared length stays
    EXPECT_EQ(a.Str(), "xy  ");
    a.Clear();
    EXPECT_TRUE(a.Blank());
    // Positions count from 1, so the q lands in the second of four blanks.
    a(2) = 'q';
    EXPECT_EQ(a.Str(), " q  ");
}

TEST(Fixed_String, TrimmedLengthAndPaddedComparison) {
    const Fixed_String s(10, " ab c");
    // Only trailing blanks are dropped; the leading and inner ones count, which gives 5 of the 10
    // characters.
    EXPECT_EQ(s.Trimmed_Length(), 5u);
    EXPECT_EQ(s.Trimmed(), " ab c");
    EXPECT_EQ(Fixed_String(6).Trimmed_Length(), 0u);
    EXPECT_TRUE(s == " ab c");
    // This text is longer than the declared 10 characters, yet equal, because the surplus is all
    // blanks.
    EXPECT_TRUE(s == " ab c        ");
    EXPECT_FALSE(s == " ab");
    EXPECT_TRUE(Fixed_String(3, "ab") == Fixed_String(7, "ab"));
    EXPECT_LT(Compare(Fixed_String(3, "ab"), "ab!"), 0);  // the blank (32) sorts before "!" (33)
    // The padding blank takes part in the comparison as character 32, so it sorts after character
    // 31.
    EXPECT_GT(Compare(Fixed_String(3, "ab"), "ab\x1f"), 0);
}

// A keyword held at its declared length is matched at that length.
TEST(Fixed_String, KeywordOfDeclaredLengthMatchesAtFullLength) {
    const Fixed_String key(5, "cell");  // "cell "
    // The line is cut or padded to the key's 5 characters first, so the key's trailing blank acts
    // as a word end: "cellpar 5.1" becomes "cellp" and fails, while a bare "cell" gains its blank
    // and matches.
    auto matches = [&](const std::string& line) { return Equal_Padded(Fixed_Text(line, key.Length()), key); };
    EXPECT_TRUE(matches("cell 5.1"));
    EXPECT_FALSE(matches("cellpar 5.1"));
    EXPECT_TRUE(matches("cell"));
}

TEST(Fixed_String, ArraysOfOneElementLength) {
    Fixed_String_Array words(3, 4);
    EXPECT_EQ(words.Size(), 3u);
    words(1) = "alpha";
    words(2) = "b";
    EXPECT_EQ(words(1).Str(), "alph");
    EXPECT_EQ(words(2).Str(), "b   ");
    EXPECT_TRUE(words(3).Blank());
    // Growing keeps the held texts and the element length; the added elements start blank.
    words.Resize(5);
    EXPECT_EQ(words(5).Length(), 4u);
    EXPECT_TRUE(words(5).Blank());
    EXPECT_EQ(words(1).Str(), "alph");
    std::size_t n = 0;
    for (const Fixed_String& w : words) n += w.Length();
    // Five elements of 4 characters each give 20, so the loop must visit the added ones too.
    EXPECT_EQ(n, 20u);
}

}  // namespace
