// Cubic splines, their slopes and neighbour smoothing of the older maths
// module: the cases whose results are pinned.
#include <gtest/gtest.h>

#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;
using RV = std::vector<float>;

TEST(LegacySpline, EndConditionsAndInterpolation) {
    // a straight line: every end slope matches, second derivatives 0
    const RV x{0, 1, 2.5f, 4}, line{1, 3, 6, 9};
    RV y2(4, 9.0f);
    Legacy_Spline_Second_Derivatives(x, line, 4, y2);
    for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
    float y0 = 0;
    EXPECT_NEAR(Legacy_Spline_Interpolate(x, line, y2, 4, 3.0f, y0), 7.0f, 1e-6f);
    EXPECT_NEAR(y0, 7.0f, 1e-6f);
    // n = 2: the straight line through the two points
    RV y22(2, 9.0f);
    Legacy_Spline_Second_Derivatives(RV{0, 2}, RV{1, 5}, 2, y22);
    EXPECT_EQ(y22, (RV{0, 0}));
    EXPECT_FLOAT_EQ(Legacy_Spline_Interpolate(RV{0, 2}, RV{1, 5}, y22, 2, 0.5f, y0), 2.0f);
    // natural ends above 1e30; exactly 1e30 is a slope
    const RV xs{0, 1, 2, 3, 5}, ys{0, 1, 0, 2, 1};
    RV nat(5), given(5);
    Legacy_Spline_Second_Derivatives_2(xs, ys, 5, 9.9e32f, 9.9e32f, nat);
    EXPECT_EQ(nat[0], 0.0f);
    EXPECT_EQ(nat[4], 0.0f);
    Legacy_Spline_Second_Derivatives_2(xs, ys, 5, 1.0e30f, 9.9e32f, given);
    EXPECT_NE(given[0], 0.0f);
    EXPECT_EQ(given[4], 0.0f);
    // at a tabulated abscissa the value is the tabulated one, x(n) included
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(Legacy_Spline_Interpolate(xs, ys, nat, 5, xs[k], y0), ys[k], 1e-6f) << k;
    // one point and none
    RV one(1, 7.0f);
    Legacy_Spline_Second_Derivatives(RV{2}, RV{4}, 1, one);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(Legacy_Spline_Interpolate(RV{2}, RV{4}, one, 1, 9.0f, y0), 4.0f);
    EXPECT_EQ(Legacy_Spline_Interpolate(RV{}, RV{}, RV{}, 0, 9.0f, y0), 0.0f);
}

TEST(LegacySpline, FirstDerivatives) {
    RV dy(4, 9.0f);
    Legacy_Spline_First_Derivatives(RV{0, 1, 2, 3}, RV{1, 3, 5, 7}, 4, RV(4, 0.0f), dy);
    for (float v : dy) EXPECT_NEAR(v, 2.0f, 1e-6f);
    Legacy_Spline_First_Derivatives(RV{0, 1, 2, 3}, RV{0, 1, 4, 9}, 4, RV(4, 2.0f), dy);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(dy[k], 2.0f * static_cast<float>(k), 1e-5f);
    RV d2(2);
    Legacy_Spline_First_Derivatives(RV{1, 3}, RV{2, 8}, 2, RV(2, 0.0f), d2);
    EXPECT_EQ(d2, (RV{3, 3}));
}

TEST(LegacySpline, NeighbourSmoothing) {
    RV flat(8, 2.5f);
    Legacy_Neighbour_Smoothing(flat, 8, 3);
    for (float v : flat) EXPECT_FLOAT_EQ(v, 2.5f);
    RV spike(9, 0.0f);
    spike[4] = 32.0f;
    RV keep = spike, out(9, -1.0f);
    vtlo::Vec_View<float> ov(out);
    Legacy_Neighbour_Smoothing(spike, 9, 1, &ov);
    EXPECT_EQ(spike, keep);  // the input is not changed
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 10.0f);
    EXPECT_FLOAT_EQ(out[2], 160.0f / 31.0f);
    EXPECT_FLOAT_EQ(out[1], 32.0f / 26.0f);
    // k passes into the output equal k passes in place
    RV in_place = keep;
    Legacy_Neighbour_Smoothing(in_place, 9, 3);
    Legacy_Neighbour_Smoothing(spike, 9, 3, &ov);
    EXPECT_EQ(out, in_place);
    // fewer than six points: unchanged, copied to the output; no passes: nothing
    RV few{1, 9, 1}, fewout(3, 0.0f);
    vtlo::Vec_View<float> fv(fewout);
    Legacy_Neighbour_Smoothing(few, 3, 2, &fv);
    EXPECT_EQ(fewout, few);
    RV untouched(3, 5.0f);
    vtlo::Vec_View<float> uv(untouched);
    Legacy_Neighbour_Smoothing(few, 3, 0, &uv);
    EXPECT_EQ(untouched, RV(3, 5.0f));
}
