// Older pattern processing: peak width, merging, background estimation and
// interpolation, noisy points, background files and polynomial backgrounds.
#include <gtest/gtest.h>
#include <omp.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "tests/legacy/diffraction_patterns/pattern_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;
using pattern_test::Expect_Error;
using pattern_test::Expect_No_Error;

namespace {

// A pattern of the points (x, y), sigma 1, its ranges and mean step set.
DIFFRACTION_PATTERN_TYPE Make(const std::vector<float>& x, const std::vector<float>& y) {
    // x must not be empty, as its ends become X_Min and X_Max; y is either empty, which gives 1
    // everywhere, or as long as x. The pattern's arrays count from 1 and the vectors from 0, hence
    // the i - 1. Step is the mean spacing, so {1, 1, 2} gets 0.5 although its first two points
    // coincide.
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, static_cast<int32_t>(x.size()));
    for (int32_t i = 1; i <= p.Npoints; ++i) {
        p.X(i) = x[static_cast<std::size_t>(i - 1)];
        p.Y(i) = y.empty() ? 1.0f : y[static_cast<std::size_t>(i - 1)];
        p.Sigma(i) = 1.0f;
    }
    p.X_Min = x.front();
    p.X_Max = x.back();
    p.Step = x.size() > 1 ? (x.back() - x.front()) / static_cast<float>(x.size() - 1) : 0.0f;
    p.Y_Min = *std::min_element(p.Y.Data().begin(), p.Y.Data().end());
    p.Y_Max = *std::max_element(p.Y.Data().begin(), p.Y.Data().end());
    return p;
}

// Each value comes from its own product and not from a running sum, so rounding does not build up
// along the range.
std::vector<float> Range(float first, float step, int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(first + step * static_cast<float>(i));
    return v;
}

// Binary mode keeps the line ends as written, so listings are compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string Read_All(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs in a scratch folder as the working folder.
struct In_Scratch : ::testing::Test {
    // The noisy point listing goes to a fixed relative name, so each test gets its own working
    // folder. old is taken when the fixture is built, before SetUp changes the folder.
    test_support::Temp_Dir dir{"vtlo_processing_"};
    std::filesystem::path old = std::filesystem::current_path();
    void SetUp() override {
        std::filesystem::current_path(dir.path);
        // The error state outlives a test, so one left by an earlier test must not be seen here.
        Clear_Pattern_Error();
    }
    // The working folder is put back before dir is destroyed, so the scratch folder is no longer
    // in use when its owner goes. It is a setting of the whole process, so these tests must not
    // run side by side in one process.
    void TearDown() override { std::filesystem::current_path(old); }
};

}  // namespace

// ---- Peak width ----

TEST(PeakWidth, TriangleAndAbscissaCases) {
    // The top is 20 over a background of 0, so the half level is 10. The triangle passes it at x =
    // 2 and x = 4, which gives the width 2 wherever the window is wide enough.
    const DIFFRACTION_PATTERN_TYPE p = Make(Range(0, 1, 7), {0, 0, 10, 20, 10, 0, 0});
    struct Case {
        float x_peak;
        std::optional<float> range;
        float width;
    } cases[] = {
        {3.0f, 3.0f, 2.0f},          // located point 3, crossings at 2 and 4
        {3.0f, std::nullopt, 0.0f},  // one-point window: both on the interval 2..3
        {4.0f, 3.0f, 2.0f},          // on X(5): the point below, 4
        {2.5f, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Fwhm_Of_Peak(p, c.x_peak, 20.0f, 0.0f, c.range), c.width) << c.x_peak;
        Expect_No_Error();
    }
}

// Each failure is reported twice, by the width -1 and by the message. The level looked for is
// again 10, half of the 20 passed in.
TEST(PeakWidth, FailsWhenACrossingLeavesThePattern) {
    const char* not_crossed = "The half level is not crossed inside the pattern!";
    struct Case {
        std::vector<float> x, y;
        float x_peak;
        const char* message;
    } cases[] = {
        {{1}, {5}, 1.0f, not_crossed},                               // one point
        {{1, 1, 2}, {0, 5, 0}, 1.0f, "The first step of the pattern is zero!"},
        {{0, 1, 2, 3, 4}, {20, 10, 5, 0, 0}, 0.0f, not_crossed},     // top at the first point
        {{0, 1, 2, 3, 4}, {20, 20, 20, 20, 5}, 4.0f, not_crossed},   // last point below: no point after it
        {{0, 1, 2, 3, 4}, {20, 20, 20, 0, 0}, 0.5f, not_crossed},    // no point left of it below
    };
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Make(c.x, c.y);
        EXPECT_EQ(Fwhm_Of_Peak(p, c.x_peak, 20.0f, 0.0f, 3.0f), -1.0f);
        Expect_Error(c.message);
    }
}

// ---- Merging ----

TEST(Merge, TwoPatternsOnOneGrid) {
    // Both patterns peak at 40, so with no level given the scaling leaves them unchanged and the
    // merged Y is the plain mean, for example (10 + 12) / 2 = 11 at the first point.
    DIFFRACTION_PATTERN_TYPE a = Make(Range(1, 1, 6), {10, 20, 40, 30, 20, 10});
    DIFFRACTION_PATTERN_TYPE b = Make(Range(1, 1, 6), {12, 18, 40, 32, 18, 12});
    for (int32_t i = 1; i <= 6; ++i) {
        // Sigmas that differ at each point show which source point was used.
        a.Sigma(i) = static_cast<float>(i);
        b.Sigma(i) = 10.0f * static_cast<float>(i);
    }
    std::vector<DIFFRACTION_PATTERN_TYPE> pats{a, b};
    DIFFRACTION_PATTERN_TYPE m;
    // An old title shows that the result is cleared and not just filled in.
    m.Title = "old";
    Merge_Patterns(pats, 2, {true, true}, m);
    Expect_No_Error();
    ASSERT_EQ(m.Npoints, 6);
    EXPECT_TRUE(m.Title.Trimmed().empty());
    EXPECT_FLOAT_EQ(m.Monitor, 40.0f);
    for (int32_t i = 1; i <= 6; ++i) {
        EXPECT_FLOAT_EQ(m.X(i), static_cast<float>(i));
        EXPECT_NEAR(m.Y(i), (a.Y(i) + b.Y(i)) / 2.0f, 1e-4f);
        EXPECT_EQ(m.Point_Contributions(i), 2);
        const int32_t k = i == 1 ? 1 : i == 6 ? 6 : i - 1;  // an interior knot locates the point below
        // The variances add up and are divided by the square of the two contributions. At i = 3
        // the point located is 2, so the result is (2 + 20) / 4 = 5.5.
        EXPECT_FLOAT_EQ(m.Sigma(i), 11.0f * static_cast<float>(k) / 4.0f) << i;
    }
    EXPECT_FLOAT_EQ(m.Y_Max, 40.0f);
    EXPECT_FLOAT_EQ(m.Y_Min, 11.0f);
}

TEST(Merge, DisjointRangesScalesAndStoredLimits) {
    // Steps 1 and 0.5: the grid takes 0.5; the patterns cover 0..4 and 6..8.
    DIFFRACTION_PATTERN_TYPE a = Make(Range(0, 1, 5), {1, 2, 4, 2, 1});
    // The second pattern peaks at 8 and the first at 4. Brought to the level 100 they are scaled
    // by 12.5 and 25, so both reach the same height.
    DIFFRACTION_PATTERN_TYPE b = Make(Range(6, 0.5f, 5), {2, 4, 8, 4, 2});
    b.X_Max = 8.2f;  // the stored limit, past the last grid point
    for (int32_t i = 1; i <= 5; ++i) b.Sigma(i) = 2.0f;
    // The first pattern keeps the default flag, and its sigma enters as a variance.
    b.Sigma_Is_Variance = false;  // deviations enter squared
    std::vector<DIFFRACTION_PATTERN_TYPE> pats{a, b};
    DIFFRACTION_PATTERN_TYPE m;
    Merge_Patterns(pats, 2, {true, true}, m, 100.0f);
    Expect_No_Error();
    // 8.2 / 0.5 = 16.4 rounds to 16 steps, so the last grid point is x = 8 while X_Max keeps the
    // stored 8.2.
    EXPECT_EQ(m.Npoints, 17);  // nearest(8.2 / 0.5) + 1
    EXPECT_FLOAT_EQ(m.X_Max, 8.2f);
    EXPECT_FLOAT_EQ(m.Step, 0.5f);
    EXPECT_FLOAT_EQ(m.Monitor, 100.0f);
    for (int32_t i = 1; i <= m.Npoints; ++i) {
        const float x = m.X(i);
        if (x <= 4.0f) {
            EXPECT_EQ(m.Point_Contributions(i), 1);
            EXPECT_FLOAT_EQ(m.Sigma(i), 625.0f) << x;  // (100 / 4)^2 * 1
        } else if (x >= 6.0f && x <= 8.0f) {
            EXPECT_EQ(m.Point_Contributions(i), 1);
            EXPECT_FLOAT_EQ(m.Sigma(i), 625.0f) << x;  // (100 / 8)^2 * 2^2
        } else {
            // The grid points 4.5, 5 and 5.5 lie in the gap between the patterns. With no
            // contribution they get Y 0 and sigma 1, with no division by a count of zero.
            EXPECT_EQ(m.Point_Contributions(i), 0) << x;
            EXPECT_EQ(m.Y(i), 0.0f);
            EXPECT_EQ(m.Sigma(i), 1.0f);
        }
    }
    EXPECT_FLOAT_EQ(m.Y(5), 100.0f);   // x = 2: 4 scaled by 100 / 4
    EXPECT_FLOAT_EQ(m.Y(15), 100.0f);  // x = 7: 8 scaled by 100 / 8
    EXPECT_FLOAT_EQ(m.Y(17), 25.0f);   // x = 8, the last knot of the second
}

TEST(Merge, EmptyAndRefusedInputs) {
    DIFFRACTION_PATTERN_TYPE a = Make(Range(0, 1, 5), {1, 2, 4, 2, 1});
    DIFFRACTION_PATTERN_TYPE flat = Make(Range(0, 1, 5), {1, 2, 4, 2, 1});
    flat.Step = 0.0f;
    DIFFRACTION_PATTERN_TYPE one = Make({3}, {5});
    DIFFRACTION_PATTERN_TYPE repeated = Make({0, 1, 1, 2}, {1, 2, 3, 4});
    DIFFRACTION_PATTERN_TYPE zero = Make(Range(0, 1, 5), {0, 0, 0, 0, 0});
    // A range of 1.0e6 in steps of 1.0e-4 asks for about 1.0e10 points, more than a 32-bit count
    // can hold.
    DIFFRACTION_PATTERN_TYPE wide = Make({0.0f, 1.0e6f}, {1, 2});
    wide.Step = 1.0e-4f;
    const std::string refused = " cannot be merged: fewer than two points, repeated abscissae or a zero Y_Max";
    struct Case {
        std::vector<DIFFRACTION_PATTERN_TYPE> pats;
        int32_t n;
        std::vector<bool> active;
        std::string message;  // empty: no error
    } cases[] = {
        {{a}, 0, {true}, ""},
        {{a, a}, 2, {false, false}, ""},
        {{flat, flat}, 2, {true, true}, "Step size in the new Pattern was close to zero! "},
        {{a, one}, 2, {true, true}, "Pattern 2" + refused},
        {{one, a}, 2, {false, true}, ""},  // an inactive one is not looked at
        {{repeated}, 1, {true}, "Pattern 1" + refused},
        {{a, zero}, 2, {true, true}, "Pattern 2" + refused},
        {{wide}, 1, {true}, "Number of Points in the new Pattern is too large! "},
    };
    for (Case& c : cases) {
        // The result starts with three points, so an empty result below shows that the call
        // removed them.
        DIFFRACTION_PATTERN_TYPE m = Make(Range(0, 1, 3), {});
        Merge_Patterns(c.pats, c.n, c.active, m);
        if (c.message.empty()) {
            Expect_No_Error();
        } else {
            Expect_Error(c.message.c_str());
        }
        // An empty result is expected after a refusal, for no patterns at all and when none is
        // active. The case with just the second pattern active also passes this test but does
        // merge, so the next line skips it.
        if (!c.message.empty() || c.n == 0 || !c.active[0]) {
            if (c.pats.size() == 2 && !c.active[0] && c.active[1]) continue;  // merged: checked elsewhere
            EXPECT_EQ(m.Npoints, 0) << c.message;
            EXPECT_FALSE(m.X.Allocated());
        }
    }
}

// ---- Background estimation ----

TEST(EstimateBackground, RangeLimits) {
    // The values rise steadily and none is clipped. Over the whole pattern the mean is 9.5 and the
    // smallest 5, so the clip level is 9.5 + 2 * 4.5 = 18.5, above the largest value, 14.
    const std::vector<float> y{5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    struct Case {
        std::optional<float> lo, hi;
        // These are point numbers counted from 1. A lower limit of 2.5 starts at point 3, the
        // first one not below it, and an upper limit of 7.5 ends at point 7. Between 3 and 3.5
        // there is one point, which is too few.
        int first, last;      // the points given a background, 0: failure
        const char* message;
    } cases[] = {
        {std::nullopt, std::nullopt, 1, 10, nullptr},
        {2.5f, 7.0f, 3, 7, nullptr},
        {3.0f, 7.0f, 3, 7, nullptr},
        {2.5f, 7.5f, 3, 7, nullptr},
        {0.99995f, std::nullopt, 1, 10, nullptr},
        {1.00005f, std::nullopt, 2, 10, nullptr},
        {7.0f, 3.0f, 0, 0, "No background points was determined into the range"},
        {3.0f, 3.5f, 0, 0, "Lower and Upper index for Xmin and Xmax are the same"},
        {20.0f, 30.0f, 0, 0, "No background points was determined into the range"},
    };
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 10), y);
        // The value -7 tells a background left alone from one set to 0: a failed call must not
        // touch it, while a successful one sets 0 outside the range.
        for (float& b : p.Background.Data()) b = -7.0f;
        // With no smoothing passes the result is the clipped data themselves.
        Estimate_Background(p, 0, 2, c.lo, c.hi);
        for (int32_t i = 1; i <= 10; ++i) {
            if (c.first == 0) {
                EXPECT_EQ(p.Background(i), -7.0f);
            } else if (i >= c.first && i <= c.last) {
                EXPECT_EQ(p.Background(i), p.Y(i)) << i;  // nothing above the clip level here
            } else {
                EXPECT_EQ(p.Background(i), 0.0f) << i;
            }
        }
        if (c.message) {
            Expect_Error(c.message);
        } else {
            Expect_No_Error();
        }
    }
    DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 10), y);
    Estimate_Background(p, 1, 0);
    Expect_Error("Half window must be at least 1");
    // A pattern never allocated has no points and must be refused before its arrays are used.
    DIFFRACTION_PATTERN_TYPE none;
    Estimate_Background(none, 1, 1);
    Expect_Error("No Pattern points are defined");
}

TEST(EstimateBackground, PassesClipAndInvariants) {
    // One pass, half window 1, by hand: margins repeat the end values.
    DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 5), {1, 2, 3, 4, 5});
    Estimate_Background(p, 1, 1);
    // A pass takes the smaller of the point and the mean of its neighbours, without the point
    // itself. The last point sees 4 and the repeated 5, so 4.5 replaces 5; the first sees 1 and 2,
    // and its own 1 is below their 1.5.
    const float want[] = {1, 2, 3, 4, 4.5f};
    for (int32_t i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(p.Background(i), want[i - 1]);
    // A spike clipped at mean + 2 (mean - min) = 2.8 + 3.6.
    DIFFRACTION_PATTERN_TYPE s = Make(Range(1, 1, 5), {1, 1, 10, 1, 1});
    Estimate_Background(s, 0, 1);
    EXPECT_FLOAT_EQ(s.Background(3), 6.4f);
    EXPECT_FLOAT_EQ(s.Background(1), 1.0f);
    // A constant pattern keeps its level through any number of passes.
    DIFFRACTION_PATTERN_TYPE c = Make(Range(1, 1, 30), std::vector<float>(30, 42.0f));
    // In a flat pattern the clip level and the mean of the neighbours are both 42, so no pass can
    // pull it down, not even at the ends.
    Estimate_Background(c, 7, 3);
    for (float b : c.Background.Data()) EXPECT_FLOAT_EQ(b, 42.0f);
    // Never above Y inside the range, 0 outside it.
    std::vector<float> y;
    // A smooth wave between about 70 and 130 with a spike of 500 at each 23rd point, so both the
    // clip and the passes have something to do.
    for (int i = 0; i < 200; ++i)
        y.push_back(100.0f + 30.0f * std::sin(0.37f * static_cast<float>(i)) +
                    (i % 23 == 0 ? 500.0f : 0.0f));
    DIFFRACTION_PATTERN_TYPE r = Make(Range(0, 0.1f, 200), y);
    Estimate_Background(r, 20, 4, 3.0f, 15.0f);
    Expect_No_Error();
    for (int32_t i = 1; i <= 200; ++i) {
        if (r.X(i) >= 3.0f && r.X(i) <= 15.0f) {
            EXPECT_LE(r.Background(i), r.Y(i));
            EXPECT_GT(r.Background(i), 0.0f);
        } else {
            EXPECT_EQ(r.Background(i), 0.0f);
        }
    }
}

// ---- Background between points ----

TEST(BackgroundPoints, InterpolationCases) {
    // The line through the first two points is extended to the left, so {2, 5} with {10, 40} gives
    // 0 at x = 1. To the right the last value is held.
    struct Case {
        const char* name;
        std::vector<float> x;  // pattern abscissae (X_Min, X_Max their ends)
        bool constant_step;
        std::vector<float> bx, by;
        std::vector<float> want;  // background after the call, initially -1
    } cases[] = {
        {"inside", Range(1, 1, 10), false, {2, 5}, {10, 40}, {0, 10, 20, 30, 40, 40, 40, 40, 40, 40}},
        {"below X_Min", Range(1, 1, 10), false, {0, 4}, {0, 40}, {10, 20, 30, 40, 40, 40, 40, 40, 40, 40}},
        {"past X_Max", Range(1, 1, 10), false, {0, 20}, {0, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"close abscissae", {1, 2, 3, 3.00002f, 5, 6, 7, 8, 9, 10}, false, {2, 3, 3.00005f, 8}, {10, 20, 50, 50},
         {0, 10, 20, 20, 50, 50, 50, 50, 50, 50}},
        {"beyond the last point", Range(1, 1, 10), true, {100}, {3}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {"one point inside", Range(1, 1, 10), false, {5}, {7}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Make(c.x, {});
        p.Constant_Step = c.constant_step;
        for (float& b : p.Background.Data()) b = -1.0f;
        // The call may append to both vectors, so it works on copies and the case keeps the
        // original sizes to compare with.
        std::vector<float> bx = c.bx, by = c.by;
        Set_Background_From_Points(p, by, bx, static_cast<int32_t>(c.bx.size()));
        for (int32_t i = 1; i <= p.Npoints; ++i)
            EXPECT_NEAR(p.Background(i), c.want[static_cast<std::size_t>(i - 1)], 1e-4f) << c.name << " " << i;
        // A last background point not past X_Max gets a companion at X_Max with the same value,
        // which is what holds the level up to the end. With a last point at 20 or 100 the pattern
        // is already covered and nothing is added.
        if (c.bx.back() <= p.X_Max) {
            ASSERT_EQ(bx.size(), c.bx.size() + 1) << c.name;  // the end point appended
            EXPECT_EQ(bx.back(), p.X_Max);
            EXPECT_EQ(by.back(), c.by.back());
        } else {
            EXPECT_EQ(bx.size(), c.bx.size());
        }
    }
}

TEST(BackgroundPoints, ConstantStepStartAndNoPoints) {
    // With a constant step the points before the first background point take its value. The first
    // three, at 10.0 to 10.2, get 5 and not an extension of the line.
    DIFFRACTION_PATTERN_TYPE p = Make(Range(10, 0.1f, 10), {});
    p.Constant_Step = true;
    p.Step = 0.1f;
    for (float& b : p.Background.Data()) b = -1.0f;
    std::vector<float> bx{10.26f, 10.56f, 20.0f}, by{5, 8, 8};
    Set_Background_From_Points(p, by, bx, 3);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(p.Background(i), 5.0f);
    // 5 + 3 * (10.3 - 10.26) / (10.56 - 10.26) = 5.4.
    EXPECT_NEAR(p.Background(4), 5.4f, 1e-5f);  // X 10.3 on the first interval
    std::vector<float> ex, ey;
    // With a count of 0 the call changes nothing: no end point is appended and the earlier
    // background stays.
    Set_Background_From_Points(p, ey, ex, 0);
    EXPECT_TRUE(ex.empty());
    EXPECT_NEAR(p.Background(4), 5.4f, 1e-5f);
}

// ---- Noisy points ----

TEST_F(In_Scratch, NoisyPointCases) {
    // A point is noisy when it stands out on both sides. In the first case the limit is 8 *
    // sqrt(10), about 25.3, and both differences are 100 - 20 + 10 = 90. A dip gives negative
    // differences, and a pair of equal spikes fails on the side of its twin. A neighbour with 0
    // counts bars the correction, and a pattern of three points has no room for two neighbours on
    // each side.
    struct Case {
        std::vector<float> y, want;
        int32_t noisy;
    } cases[] = {
        {{10, 10, 100, 10, 10}, {10, 10, 10, 10, 10}, 1},
        {{10, 20, 100, 10, 5}, {10, 20, 15, 10, 5}, 1},
        {{10, 10, 1, 10, 10}, {10, 10, 1, 10, 10}, 0},
        {{10, 10, 100, 100, 10, 10}, {10, 10, 100, 100, 10, 10}, 0},
        {{10, 0, 100, 10, 10}, {10, 0, 100, 10, 10}, 0},
        {{1, 2, 50, 60, 70}, {1, 2, 50, 60, 70}, 0},
        {{10, 10, 100}, {10, 10, 100}, 0},
        {{10, 10, 100, 10, 100, 10, 10}, {10, 10, 10, 10, 10, 10, 10}, 2},  // sees its own repairs
    };
    for (const Case& c : cases) {
        DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, static_cast<int>(c.y.size())), c.y);
        // A count that cannot occur shows that the call sets it, also when nothing is found.
        int32_t n = -5;
        Correct_Noisy_Points(p, n);
        Expect_No_Error();
        EXPECT_EQ(n, c.noisy);
        for (int32_t i = 1; i <= p.Npoints; ++i) EXPECT_FLOAT_EQ(p.Y(i), c.want[static_cast<std::size_t>(i - 1)]);
    }
    // Without the third argument no listing is written.
    EXPECT_FALSE(std::filesystem::exists("NoisyPoints.inf"));
    DIFFRACTION_PATTERN_TYPE empty;
    int32_t n = 3;
    // A listing is asked for, but a pattern without points fails before the file is created; the
    // count is still reset from 3 to 0.
    Correct_Noisy_Points(empty, n, true);
    Expect_Error("No Pattern points are defined");
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(std::filesystem::exists("NoisyPoints.inf"));
}

TEST_F(In_Scratch, NoisyPointsListing) {
    // The fixed heading of each listing, with the pattern's title in its first line. The
    // comparisons below are exact, so blanks and empty lines count.
    const std::string head =
        " => Analysis of Noisy points of Pattern spikes\n\n\n => A Noisy point means the following:\n\n"
        "        NoMono .and. Iosci = .true. \n\n where:\n\n"
        "     ci2 : counts at          left-left position\n"
        "     ci1 : counts at               left position\n"
        "     cc  : counts at            current position\n"
        "     cd1 : counts at              right position\n"
        "     cd2 : counts at              right position\n"
        "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)\n"
        "     dif1: cc -2.0*ci1+ci2\n"
        "     dif2: cc -2.0*cd1+cd2\n"
        "    Iosci: .not.(dif1 < sc .or. dif2 < sc)\n"
        "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2\n"
        "  cc(new): 0.5*(ci1+cd1)\n\n";
    // The spike's neighbours are 20 and 10, so the new value, shown in brackets in the listing, is
    // (20 + 10) / 2 = 15.
    DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 5), {10, 20, 100, 10, 5});
    p.Title = "spikes";
    int32_t n = 0;
    Correct_Noisy_Points(p, n, true);
    Expect_No_Error();
    EXPECT_EQ(Read_All("NoisyPoints.inf"),
              head + "   Counts-left:     10    20 Counts:    100 (    15) Counts-right:     10     5\n\n"
                     " => Only one noisy point was found for this Pattern!\n");
    DIFFRACTION_PATTERN_TYPE q = Make(Range(1, 1, 4), {1, 2, 3, 4});
    q.Title = "spikes";
    Correct_Noisy_Points(q, n, true);
    // The second call replaces the file: the comparison is with one heading and one result, with
    // nothing left of the first listing.
    EXPECT_EQ(Read_All("NoisyPoints.inf"), head + "\n => No noisy points were found for this Pattern!\n");
    // A thousand spikes, the first past six columns.
    std::vector<float> y{10, 10};
    // Spikes and tens alternate, with two tens before the first spike and after the last, so each
    // spike has its two neighbours on both sides. The value 1.0e7 needs eight digits, two more
    // than its column has.
    for (int k = 0; k < 1000; ++k) {
        y.push_back(k == 0 ? 1.0e7f : 100.0f);
        y.push_back(10);
    }
    y.push_back(10);
    DIFFRACTION_PATTERN_TYPE t = Make(Range(1, 1, static_cast<int>(y.size())), y);
    t.Title = "spikes";
    Correct_Noisy_Points(t, n, true);
    EXPECT_EQ(n, 1000);
    // The whole listing: one line a spike (the first wider than its field),
    // each seeing the repaired spike before it, then the count in asterisks.
    auto line = [](const char* cc, int cd2) {
        // The left neighbours are 10 and 10 because the spike two points back has been repaired by
        // then. The one two points ahead has not, so the last column is 100, except for the final
        // spike, which is followed by tens.
        char buf[160];
        std::snprintf(buf, sizeof buf, "   Counts-left: %6d%6d Counts: %6s (%6d) Counts-right: %6d%6d\n", 10, 10, cc, 10, 10,
                      cd2);
        return std::string(buf);
    };
    std::string golden = head;
    // A number too wide for its field is printed as asterisks filling the field, six for the first
    // spike and three for the count of 1000 below.
    for (int k = 0; k < 1000; ++k) golden += line(k == 0 ? "******" : "100", k == 999 ? 10 : 100);
    golden += "\n => A *** noisy points were found for this Pattern!\n";
    EXPECT_EQ(Read_All("NoisyPoints.inf"), golden);
    for (int32_t i = 1; i <= t.Npoints; ++i) EXPECT_EQ(t.Y(i), 10.0f) << i;
    DIFFRACTION_PATTERN_TYPE two = Make(Range(1, 1, 7), {10, 10, 100, 10, 100, 10, 10});
    Correct_Noisy_Points(two, n, true);
    // The count has three columns, so 2 is printed with two blanks before it.
    EXPECT_NE(Read_All("NoisyPoints.inf").find("\n => A   2 noisy points were found for this Pattern!\n"),
              std::string::npos);
}

TEST_F(In_Scratch, NoisyPointsListingThatCannotBeWritten) {
    // A folder with the listing's name makes opening the file for writing fail, whatever rights
    // the user has.
    std::filesystem::create_directory("NoisyPoints.inf");
    DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 5), {10, 10, 100, 10, 10});
    int32_t n = 0;
    Correct_Noisy_Points(p, n, true);
    Expect_Error(" Error writing the file: NoisyPoints.inf");
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(p.Y(3), 10.0f);  // corrected all the same
}

// ---- Background files and polynomial backgrounds ----

TEST_F(In_Scratch, BackgroundFileModes) {
    // The comments accepted start with ! or #, with or without blanks before them. Points may be
    // separated by a comma, and words after the two numbers are ignored. A mode may be in either
    // case and written out in full, as INTERPOLATE.
    struct Case {
        const char* name;
        std::string text;
        const char* mode;
        std::vector<float> want;  // empty: the background left as it was (-1)
        std::string message;      // empty: no error
    } cases[] = {
        {"pol two lines", "2.0 0.0\n1.0 0.0\n", "POL", {}, ""},
        {"pol comments only", "! a\n\n   # b\n", "pol", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"int", "! points\n  # indented comment\n2 10 trailing words\n\n5, 40\n", "Int",
         {0, 10, 20, 30, 40, 40, 40, 40, 40, 40}, ""},
        {"int past both ends", "0 0\n20 20\n", "INTERPOLATE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, ""},
        {"bad mode", "1 2\n", "XYZ", {}, " Not a valid mode"},
        {"bad value", "1 2\n3 abc\n", "INT", {}, " Error reading background file!"},
        {"one value", "1 2\n3\n", "POL", {}, " Error reading background file!"},
        {"int without points", "! nothing\n", "INT", {}, " No background points in the file: "},
        {"int descending", "5 1\n2 1\n", "INT", {}, " Background points are not in ascending order"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bg.dat");
        test_support::Write_Text(path, c.text);
        DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 10), {});
        // The value -1 shows whether the background was touched. A file with an error in its
        // second line must leave all of it alone, although its first line was good.
        for (float& b : p.Background.Data()) b = -1.0f;
        // The blanks added to the path must be cut before the file is opened, and the message
        // below holds the path without them.
        Read_Background_File(path + "   ", c.mode, p);
        if (c.message.empty()) {
            Expect_No_Error();
        } else {
            std::string m = c.message;
            // The path is known at run time and not in the table, so it is added to the one
            // message that ends with it.
            if (m == " No background points in the file: ") m += path;
            Expect_Error(m.c_str());
        }
        ASSERT_EQ(p.Background.Size(), 10) << c.name;
        for (int32_t i = 1; i <= 10; ++i) {
            float want = -1.0f;
            // The first column gives the coefficients 2 and 1, applied to x / 50 - 1: at x = 10
            // this is 2 + (0.2 - 1) = 1.2. It depends on the point, so it is worked out here and
            // not listed in the table.
            if (std::string(c.name) == "pol two lines") want = 2.0f + 1.0f * (p.X(i) / 50.0f - 1.0f);
            else if (!c.want.empty()) want = c.want[static_cast<std::size_t>(i - 1)];
            EXPECT_FLOAT_EQ(p.Background(i), want) << c.name << " " << i;
        }
    }
    DIFFRACTION_PATTERN_TYPE p = Make(Range(1, 1, 10), {});
    Read_Background_File(dir.file("none.dat"), "POL", p);
    Expect_Error((" The file " + dir.file("none.dat") + " doesn't exist").c_str());
    test_support::Write_Text(dir.file("bg.dat"), "1 1\n4 4\n");
    // Interpolation writes into an existing background and needs one, while the polynomial makes
    // its own, here of size 0 for a pattern without points.
    DIFFRACTION_PATTERN_TYPE bare;
    Read_Background_File(dir.file("bg.dat"), "INT", bare);
    Expect_Error(" The pattern has no background array");
    Read_Background_File(dir.file("bg.dat"), "POL", bare);  // no points: an empty background
    Expect_No_Error();
    EXPECT_EQ(bare.Background.Size(), 0);
}

TEST(PolynomialBackground, CountsOriginAndStride) {
    DIFFRACTION_PATTERN_TYPE p = Make(Range(10, 10, 5), {});
    // The 99s lie between the coefficients that a stride of 2 picks. One taken by mistake would
    // throw the result far off.
    const float c[] = {3.0f, 99.0f, 2.0f, 99.0f, 1.0f, 99.0f};
    Set_Background_Poly(p, 20.0f, vtlo::Vec_View<const float>(c, 3, 2), 3);  // 3, 2, 1 by stride 2
    for (int32_t i = 1; i <= 5; ++i) {
        const float t = p.X(i) / 20.0f - 1.0f;
        // The coefficients run from the constant term upwards. At x = 10, t is -0.5 and the
        // background 3 - 1 + 0.25 = 2.25.
        EXPECT_FLOAT_EQ(p.Background(i), 3.0f + 2.0f * t + 1.0f * t * t);
    }
    // The count limits how many coefficients are used, not the length of the view: with 1 the
    // background is the constant 3, with 0 it is 0.
    Set_Background_Poly(p, 20.0f, vtlo::Vec_View<const float>(c, 6), 1);
    for (float b : p.Background.Data()) EXPECT_EQ(b, 3.0f);
    Set_Background_Poly(p, 20.0f, vtlo::Vec_View<const float>(c, 6), 0);
    for (float b : p.Background.Data()) EXPECT_EQ(b, 0.0f);
    Clear_Pattern_Error();
    // The origin divides the abscissae, so 0 has to be refused.
    Set_Background_Poly(p, 0.0f, vtlo::Vec_View<const float>(c, 6), 3);
    Expect_Error(" The origin of the polynomial background is zero");
    for (float b : p.Background.Data()) EXPECT_EQ(b, 0.0f);
}

TEST_F(In_Scratch, PolynomialLoopsGiveTheOneThreadResult) {
    const int n = 1000000;
    std::vector<float> x(static_cast<std::size_t>(n));
    // The abscissae run from 5 to just under 150.
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 5.0f + 1.45e-4f * static_cast<float>(i);
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, n);
    // The whole vector is replaced, so x must have the n elements that the allocation gave the
    // pattern.
    p.X.Data() = x;
    const std::vector<float> c{1.5f, -0.7f, 0.31f, 2.2f, -1.1f, 0.05f};
    // The same six coefficients as in c, so both ways of setting the background evaluate a
    // polynomial of the same degree.
    test_support::Write_Text(dir.file("bg.pol"), "1.5 0\n-0.7 0\n0.31 0\n2.2 0\n-1.1 0\n0.05 0\n");
    std::vector<float> poly[2], file[2];
    const int threads[] = {1, 4};
    // The thread count set in the loop would otherwise stay in force for the tests that run later.
    const int saved = omp_get_max_threads();
    const vtlo_test::Thread_Share_Scope share(0);  // the points split however few
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(threads[k]);
        Set_Background_Poly(p, 37.5f, vtlo::Vec_View<const float>(c), 6);
        // Copied at once, because the file read just below overwrites the same background.
        poly[k] = p.Background.Data();
        Read_Background_File(dir.file("bg.pol"), "POL", p);
        Expect_No_Error();
        file[k] = p.Background.Data();
    }
    omp_set_num_threads(saved);
    // The comparison is exact and without a tolerance: a point's value depends on its own abscissa
    // and the coefficients, so dividing the points among threads must not change a single bit. The
    // two ways are not compared with each other, since their origins differ.
    EXPECT_TRUE(poly[0] == poly[1]);
    EXPECT_TRUE(file[0] == file[1]);
    EXPECT_EQ(poly[0].size(), static_cast<std::size_t>(n));
}
