// Texts of declared length and column-major matrices.
#include <gtest/gtest.h>

#include <string>

#include "vtlo_colmajor.h"
#include "vtlo_fixed_string.h"

using namespace vtlo;

namespace {

TEST(Fixed_String, AssignmentPadsOrCuts) {
    struct Case {
        std::size_t len;
        const char* text;
        const char* held;
    };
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
    Fixed_String a(4, "long text");
    const Fixed_String b(8, "xy");
    a = b;  // the declared length stays
    EXPECT_EQ(a.Str(), "xy  ");
    a.Clear();
    EXPECT_TRUE(a.Blank());
    a(2) = 'q';
    EXPECT_EQ(a.Str(), " q  ");
}

TEST(Fixed_String, TrimmedLengthAndPaddedComparison) {
    const Fixed_String s(10, " ab c");
    EXPECT_EQ(s.Trimmed_Length(), 5u);
    EXPECT_EQ(s.Trimmed(), " ab c");
    EXPECT_EQ(Fixed_String(6).Trimmed_Length(), 0u);
    EXPECT_TRUE(s == " ab c");
    EXPECT_TRUE(s == " ab c        ");
    EXPECT_FALSE(s == " ab");
    EXPECT_TRUE(Fixed_String(3, "ab") == Fixed_String(7, "ab"));
    EXPECT_LT(Compare(Fixed_String(3, "ab"), "ab!"), 0);  // the blank (32) sorts before "!" (33)
    EXPECT_GT(Compare(Fixed_String(3, "ab"), "ab\x1f"), 0);
}

// A keyword held at its declared length is matched at that length.
TEST(Fixed_String, KeywordOfDeclaredLengthMatchesAtFullLength) {
    const Fixed_String key(5, "cell");  // "cell "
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
    words.Resize(5);
    EXPECT_EQ(words(5).Length(), 4u);
    EXPECT_TRUE(words(5).Blank());
    EXPECT_EQ(words(1).Str(), "alph");
    std::size_t n = 0;
    for (const Fixed_String& w : words) n += w.Length();
    EXPECT_EQ(n, 20u);
}

TEST(Col_Matrix, ElementsLieColumnByColumn) {
    Col_Matrix<int> m(3, 2);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = 10 * i + j;
    // element (i, j) at position (j - 1) * rows + i, 1-based
    const int expect[] = {11, 21, 31, 12, 22, 32};
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(m.data()[p - 1], expect[p - 1]) << p;
    Mat_View<const int> v = m.view();
    EXPECT_EQ(v.row_stride(), 1);
    EXPECT_EQ(v.col_stride(), 3);
    EXPECT_EQ(v(3, 2), 32);
    EXPECT_EQ(m.col(2)(1), 12);
    EXPECT_EQ(Col_Matrix<int>(0, 4).size(), 0u);
    const Col_Matrix<int> copy(v);
    EXPECT_EQ(copy, m);
}

TEST(Col_Matrix, SectionsOfALargerArrayKeepTheirStrides) {
    // a 5 x 4 column-major array and its 2 x 3 section starting at (2, 2)
    std::vector<double> store(20);
    for (int p = 0; p < 20; ++p) store[p] = p + 1;  // (i, j) holds (j - 1) * 5 + i
    Mat_View<double> whole = Col_View(store.data(), 5, 4);
    Mat_View<double> sec = whole.block(2, 2, 2, 3);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 2; ++i) EXPECT_EQ(sec(i, j), (j + 1 - 1) * 5 + (i + 1)) << i << "," << j;
    sec(2, 3) = -1;
    EXPECT_EQ(store[(4 - 1) * 5 + 3 - 1], -1);
    // a view with a leading dimension larger than its rows
    Mat_View<double> lead = Col_View(store.data() + 1, 3, 2, 5);
    EXPECT_EQ(lead(1, 2), 7);
    EXPECT_EQ(lead.row(2)(2), 8);
}

}  // namespace
