// Index sorts, exchange sort, location, splines, linear interpolation and
// smoothing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;

namespace {

// Checks that indx holds each of 1..n exactly once and that arr read through it never decreases.
// The order of equal values is left open, because the sorts don't keep it in general.
template <class T>
void expect_sorted_permutation(const std::vector<T>& arr, const std::vector<int32_t>& indx) {
    ASSERT_EQ(indx.size(), arr.size());
    // One element more than arr, since positions count from 1 and index seen directly.
    std::vector<char> seen(arr.size() + 1, 0);
    // The findings are collected in two flags and reported once after the loop, so a bad sort of a
    // million elements doesn't print a message for each of them.
    bool perm = true, ordered = true;
    for (std::size_t k = 0; k < indx.size(); ++k) {
        const int32_t p = indx[k];
        // The range tests must come before seen[p], and the break keeps a bad position from being
        // used as an index into arr further down. With equal sizes, no repeat and no value out of
        // range, indx has to be a full permutation.
        if (p < 1 || p > int32_t(arr.size()) || seen[p]) {
            perm = false;
            break;
        }
        seen[p] = 1;
        // Strictly less, so equal neighbours count as ordered. indx[k - 1] was already checked in
        // the previous pass.
        if (k > 0 && arr[indx[k] - 1] < arr[indx[k - 1] - 1]) ordered = false;
    }
    EXPECT_TRUE(perm);
    EXPECT_TRUE(ordered);
}

// the input shapes of the large sorts
enum class Shape { Random, Sorted, Reversed, AllEqual, OrganPipe };

// The generator has a fixed seed, so Random gives the same data on every run. OrganPipe rises and
// falls again: n = 5 gives 0, 1, 2, 1, 0. The whole numbers stay below a million or so and are
// exact in float.
std::vector<float> make_shape(Shape s, int n) {
    std::vector<float> a(n);
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    for (int i = 0; i < n; ++i) {
        switch (s) {
            case Shape::Random: a[i] = u(rng); break;
            case Shape::Sorted: a[i] = float(i); break;
            case Shape::Reversed: a[i] = float(n - i); break;
            case Shape::AllEqual: a[i] = 3.5f; break;
            case Shape::OrganPipe: a[i] = float(std::min(i, n - 1 - i)); break;
        }
    }
    return a;
}

}  // namespace

// The result lists 1-based positions in ascending order of value and leaves the data alone: for 3,
// 1, 2 the smallest is at position 2, then 3, then 1. The orders for ten equal values follow from
// the way the sort partitions, so a change of pivot choice or insertion limit changes them even if
// the result is still sorted. SORT_R and SORT_I are held to the same order.
TEST(SortR, PinnedOrders) {
    earlier_failure();
    EXPECT_EQ(SORT_R(std::vector<float>{3, 1, 2}, 3), (std::vector<int32_t>{2, 3, 1}));
    // equal values keep their order only inside an insertion range
    EXPECT_EQ(SORT_R(std::vector<float>(7, 1.0f), 7), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(SORT_R(std::vector<float>(10, 1.0f), 10), (std::vector<int32_t>{7, 5, 9, 8, 1, 6, 2, 4, 3, 10}));
    EXPECT_EQ(SORT_I(std::vector<int32_t>(10, -4), 10), (std::vector<int32_t>{7, 5, 9, 8, 1, 6, 2, 4, 3, 10}));
    EXPECT_TRUE(SORT_R(std::vector<float>{3, 1}, 0).empty());
    expect_earlier_failure_kept();

    // SORT_I of 1000, 999, ..., 1 gives the positions 1000, ..., 1
    std::vector<int32_t> down(1000), want(1000);
    // down[i] and want[i] share the same numbers, because in a falling run 1000..1 the value v
    // stands at position 1001 - v.
    for (int i = 0; i < 1000; ++i) down[i] = want[i] = 1000 - i;
    Clear_Error();
    EXPECT_EQ(SORT_I(down, 1000), want);
    expect_no_error();

    // n beyond the array is its extent; a strided view sorts its elements
    EXPECT_EQ(SORT_R(std::vector<float>{2, 1}, 5), (std::vector<int32_t>{2, 1}));
    std::vector<float> store = {5, 0, 4, 0, 3, 0};
    // The view sees 5, 4, 3. If the step were ignored, a zero would come first.
    EXPECT_EQ(SORT_R(Vec_View<const float>(store.data(), 3, 2), 3), (std::vector<int32_t>{3, 2, 1}));
}

class SortShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SortShapes, MillionElements) {
    const int n = 1000000;
    const std::vector<float> a = make_shape(GetParam(), n);
    Clear_Error();
    expect_sorted_permutation(a, SORT_R(a, n));
    std::vector<int32_t> ai(n);
    // Scaling by 7 before truncation keeps the integers within +-7000 for Random, so a million of
    // them contain many duplicates; the largest value of the other shapes is about 7 million,
    // which fits int32_t.
    for (int i = 0; i < n; ++i) ai[i] = int32_t(a[i] * 7.0f);
    expect_sorted_permutation(ai, SORT_I(ai, n));
    expect_no_error();  // no NSTACK failure
}

INSTANTIATE_TEST_SUITE_P(SortR, SortShapes,
                         ::testing::Values(Shape::Random, Shape::Sorted, Shape::Reversed, Shape::AllEqual,
                                           Shape::OrganPipe));

// A count limits the sort to the leading elements and leaves the rest in place, as the 4 in b
// shows; a count beyond the array, such as 99, means the whole array.
TEST(BubbleSort, WholeArrayOrLeadingPart) {
    std::vector<int32_t> a = {5, 1, 4};
    Bubble_Sort_I(a);
    EXPECT_EQ(a, (std::vector<int32_t>{1, 4, 5}));
    std::vector<int32_t> b = {5, 1, 4};
    Bubble_Sort_I(b, 2);
    EXPECT_EQ(b, (std::vector<int32_t>{1, 5, 4}));
    std::vector<int32_t> c = {3, -2, 9, 0, -2};
    Bubble_Sort_I(c, 99);
    EXPECT_EQ(c, (std::vector<int32_t>{-2, -2, 0, 3, 9}));
}

// A value equal to an inner node belongs to the interval below it, so 2.0 gives 1 and 3.0 gives 2.
// The ends are clamped: anything up to the first node gives 1, and the last node or more gives n,
// not n - 1. With n = 3 the value 3.5 lies past the last node used and gives 3, while n = 9 is cut
// to the table length.
TEST(Locate, PositionsInAscendingTables) {
    const std::vector<float> xx = {1, 2, 3, 4};
    struct Case {
        float x;
        int n;  // 0: whole table
        int32_t want;
    };
    const Case cases[] = {{2.0f, 0, 1}, {2.5f, 0, 2}, {0.5f, 0, 1}, {4.0f, 0, 4}, {9.0f, 0, 4}, {3.5f, 3, 3},
                          {1.0f, 0, 1}, {3.0f, 9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.n ? Locate(xx, c.x, c.n) : Locate(xx, c.x), c.want);
    }
    // a descending table gives 1 or n only
    const std::vector<float> down = {4, 3, 2, 1};
    EXPECT_EQ(Locate(down, 5.0f), 4);
    EXPECT_EQ(Locate(down, 0.0f), 1);
    EXPECT_EQ(Locate(down, 2.5f), 1);
    EXPECT_EQ(Locate(std::vector<float>{}, 1.0f), 0);

    const std::vector<int32_t> xi = {1, 2, 3};
    // Unlike Locate, Locate_I doesn't clamp. It returns the j with xi(j) < x <= xi(j + 1), and 0
    // if there is none, which covers the first node as well as values outside the table.
    EXPECT_EQ(Locate_I(xi, 1), 0);
    EXPECT_EQ(Locate_I(xi, 3), 2);
    EXPECT_EQ(Locate_I(xi, 4), 0);
    EXPECT_EQ(Locate_I(xi, 2), 1);
    EXPECT_EQ(Locate_I(xi, 0), 0);
}

// Points on a straight line have no curvature, so the derivatives are zero. The result has n
// elements, down to an empty one for n = 0.
TEST(Spline, SecondDerivativesPinned) {
    const std::vector<float> x = {0, 1, 2}, y = {0, 1, 2};
    EXPECT_EQ(Spline_Second_Derivatives(x, y, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Spline_Second_Derivatives(std::vector<float>{0, 1}, std::vector<float>{3, 5}, 2),
              (std::vector<float>{0, 0}));
    EXPECT_EQ(Spline_Second_Derivatives(x, y, 1), std::vector<float>{0});
    EXPECT_TRUE(Spline_Second_Derivatives(x, y, 0).empty());

    // +infinity at both ends: natural spline, zero second derivatives there
    const std::vector<float> xs = {0, 1, 2, 3}, ys = {0, 1, 0, 1};
    const float inf = std::numeric_limits<float>::infinity(), big = std::numeric_limits<float>::max();
    const std::vector<float> nat = Spline_Second_Derivatives_Slopes(xs, ys, 4, inf, inf);
    EXPECT_EQ(nat.front(), 0.0f);
    EXPECT_EQ(nat.back(), 0.0f);
    // the largest finite real is still a slope: the start is not natural
    const std::vector<float> fin = Spline_Second_Derivatives_Slopes(xs, ys, 4, big, inf);
    EXPECT_NE(fin.front(), nat.front());
    // a clamped end with the interval slopes equals the plain routine
    EXPECT_EQ(Spline_Second_Derivatives_Slopes(xs, ys, 4, 1.0f, 1.0f), Spline_Second_Derivatives(xs, ys, 4));
}

TEST(Spline, InterpolationAtNodesAndShortTables) {
    const std::vector<float> x = {0, 1, 2.5f, 4}, y = {1, -2, 0.5f, 3};
    // Spline_Interpolate needs second derivatives computed beforehand from the same table and the
    // same n.
    const std::vector<float> y2 = Spline_Second_Derivatives(x, y, 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Spline_Interpolate(x[i], x, y, y2, 4), y[i]);
    // two points: linear between them
    const std::vector<float> x2 = {1, 3}, v2 = {10, 20}, z2 = {0, 0};
    EXPECT_FLOAT_EQ(Spline_Interpolate(2.0f, x2, v2, z2, 2), 15.0f);
    // With one point used, the first value is returned whatever x is; with none, the result is 0.
    EXPECT_EQ(Spline_Interpolate(7.0f, x2, v2, z2, 1), 10.0f);
    EXPECT_EQ(Spline_Interpolate(7.0f, x2, v2, z2, 0), 0.0f);
    // first derivatives of a straight line
    const std::vector<float> d = Spline_First_Derivatives(x2, v2, 2);
    EXPECT_EQ(d, (std::vector<float>{5, 5}));
}

// Outside the table the nearest interval is continued, not held constant: 0.5 gives 10 + (0.5 - 1)
// * 10 = 5, and 4 gives 40. A single point has no slope and returns its own value.
TEST(LinearInterpolate, BothEndsExtended) {
    const std::vector<float> xx = {1, 2, 3}, yy = {10, 20, 30};
    struct Case {
        float x, want;
    };
    const Case cases[] = {{0.5f, 5}, {1.5f, 15}, {2.0f, 20}, {3.0f, 30}, {4.0f, 40}, {1.0f, 10}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Linear_Interpolate(c.x, xx, yy), c.want) << c.x;
    EXPECT_EQ(Linear_Interpolate(9.0f, std::vector<float>{2}, std::vector<float>{7}), 7.0f);
    EXPECT_EQ(Linear_Interpolate(9.0f, std::vector<float>{}, std::vector<float>{}), 0.0f);
}

TEST(BinomialSmooth, ConstantsShortInputAndWeights) {
    for (int n : {6, 7, 12}) {
        const std::vector<float> c(n, 2.5f);
        // Constants must survive exactly, which holds only if the weights are divided by their own
        // sum, near the ends as well.
        EXPECT_EQ(Binomial_Smooth(c, n, 1), c) << n;
        EXPECT_EQ(Binomial_Smooth(c, n, 3), c) << n;
    }
    const std::vector<float> s = {1, 2, 3, 4, 5};
    // Five points are too few to smooth and come back as they are; with n = 3 the output has just
    // the three leading ones.
    EXPECT_EQ(Binomial_Smooth(s, 5, 1), s);
    EXPECT_EQ(Binomial_Smooth(s, 3, 1), (std::vector<float>{1, 2, 3}));
    const std::vector<float> y = {0, 0, 0, 32, 0, 0, 0, 0};
    EXPECT_EQ(Binomial_Smooth(y, 8, 0), y);
    // a spike at position 4: the point itself is left out
    EXPECT_EQ(Binomial_Smooth(y, 8, 1), (std::vector<float>{2, 160.0f / 26, 320.0f / 31, 0, 10, 160.0f / 31, 32.0f / 26, 0}));
}
