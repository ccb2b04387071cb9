// Turns of an angle within a range, nearest a reference and folded into [-180, 180].
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/vtlo_maths.h"

namespace {

using namespace vtlo;

TEST(AngleTurns, CountAndFirstTurnWithinRange) {
    struct Case {
        double a, lo, hi;
        int64_t count;
        double first;
    };
    const Case cases[] = {
        {10.0, -40.0, 40.0, 1, 10.0},       // the angle itself
        {-170.0, 140.0, 220.0, 1, 190.0},   // a scan through 180
        {170.0, -220.0, -140.0, 1, -190.0}, // ... and through -180
        {20.0, 320.0, 400.0, 1, 380.0},     // a turn up
        {-20.0, -400.0, -320.0, 1, -380.0}, // a turn down
        {0.0, 0.0, 360.0, 2, 0.0},          // both ends of a whole turn
        {90.0, -0.5, 360.5, 1, 90.0},
        {45.0, -720.0, 720.0, 4, -675.0},   // a scan of four turns
        {100.0, -40.0, 40.0, 0, 100.0},     // no turn inside
        {40.0, -40.0, 40.0, 1, 40.0},       // bounds included
        {-320.0, -40.0, 40.0, 1, 40.0},
        {180.0, -180.0, 180.0, 2, -180.0},
        {10.0, 40.0, -40.0, 0, 10.0},       // an inverted range holds nothing
        {1.0e9, -180.0, 180.0, 1, 1.0e9 - 360.0 * 2777778.0},
    };
    for (const Case& c : cases) {
        double first = -999.0;
        EXPECT_EQ(Angle_Turns(c.a, c.lo, c.hi, first), c.count) << c.a << " in " << c.lo << " " << c.hi;
        EXPECT_NEAR(first, c.first, 1e-6) << c.a << " in " << c.lo << " " << c.hi;
        EXPECT_EQ(Angle_Turn_Within(c.a, c.lo, c.hi), c.count > 0) << c.a;
    }
}

TEST(AngleTurns, NonFiniteValuesHaveNoTurn) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    double first = 0.0;
    EXPECT_EQ(Angle_Turns(nan, -180.0, 180.0, first), 0);
    EXPECT_EQ(Angle_Turns(10.0, -inf, inf, first), 0);
    EXPECT_EQ(Angle_Turns(inf, -180.0, 180.0, first), 0);
    EXPECT_TRUE(std::isnan(Angle_Nearest_Turn(nan, 0.0)));
    EXPECT_EQ(Angle_Nearest_Turn(10.0, nan), 10.0);
    EXPECT_TRUE(std::isnan(Angle_Fold_180(nan)));
}

TEST(AngleTurns, NearestTurnAndFold) {
    struct Case {
        double a, ref, nearest;
    };
    const Case cases[] = {
        {-170.0, 185.0, 190.0}, {170.0, -175.0, -190.0}, {10.0, 10.0, 10.0},   {10.0, 725.0, 730.0},
        {0.0, 180.0, 0.0},      {0.0, -180.0, -360.0},   {359.0, 0.0, -1.0},
        {1.0e30, 50.0, 1.0e30}, {-170.0, 1.0e12, -170.0},  // beyond any turn: unchanged
    };
    for (const Case& c : cases) EXPECT_NEAR(Angle_Nearest_Turn(c.a, c.ref), c.nearest, 1e-9) << c.a << " " << c.ref;
    const double folded[][2] = {{190.0, -170.0}, {-180.0, -180.0}, {180.0, 180.0}, {540.0, 180.0}, {-540.0, -180.0},
                                {600.0, -120.0}, {-0.5, -0.5},     {720.0, 0.0},   {-900.0, -180.0}, {725.75, 5.75}};
    for (const auto& p : folded) EXPECT_NEAR(Angle_Fold_180(p[0]), p[1], 1e-9) << p[0];
}

// The fold of the setting angles, into (-180, 180]: the fold above with its
// lower edge open, so that every turn of 180 gives 180 (where a fold by
// truncation gave 180 as -180 and -180 as 180).
TEST(AngleTurns, FoldOpenBelowAtItsEdges) {
    const double folded[][2] = {{180.0, 180.0},   {-180.0, 180.0},  {540.0, 180.0},    {-540.0, 180.0},
                                {900.0, 180.0},   {-900.0, 180.0},  {179.999, 179.999}, {-179.999, -179.999},
                                {180.001, -179.999}, {-180.001, 179.999}, {190.0, -170.0}, {-190.0, 170.0},
                                {359.5, -0.5},    {-359.5, 0.5},    {0.0, 0.0},        {725.75, 5.75}};
    for (const auto& p : folded) {
        EXPECT_NEAR(Angle_Fold_180_Open_Below(p[0]), p[1], 1e-9) << p[0];
        // the same turn as the fold with both edges kept
        EXPECT_NEAR(std::remainder(Angle_Fold_180_Open_Below(p[0]) - Angle_Fold_180(p[0]), 360.0), 0.0, 1e-9);
    }
    EXPECT_EQ(Angle_Fold_180_Open_Below(-180.0), 180.0);  // exactly
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(Angle_Fold_180_Open_Below(nan)));
    EXPECT_EQ(Angle_Fold_180_Open_Below(-inf), -inf);
}

}  // namespace
