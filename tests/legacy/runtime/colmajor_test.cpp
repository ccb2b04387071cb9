// Column-major, 1-based matrices of the older generation and their views.
#include <gtest/gtest.h>

#include <vector>

#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo;

namespace {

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
