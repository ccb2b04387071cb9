// The services layer of TarvoLegacy computes with the older generation's
// routines: its degree trigonometry is the older foundation's, bit for bit,
// with that foundation's end points.
#include <gtest/gtest.h>

#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "programs/tarvo/tarvo_adapter.h"

using namespace vtlo;
namespace L = vtlo_legacy;

TEST(TarvoLegacyServices, DegreeTrigonometryIsTheOlderFoundations) {
    for (const double a : {-180.0, -47.25, 0.0, 12.5, 30.0, 45.0, 89.999, 90.0, 135.0, 180.0, 271.3}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(Tarvo_Sind(a), L::Legacy_Sind(a));
        EXPECT_EQ(Tarvo_Cosd(a), L::Legacy_Cosd(a));
        const float f = static_cast<float>(a);
        EXPECT_EQ(Tarvo_Sind_Sp(f), L::Legacy_Sind_Sp(f));
        EXPECT_EQ(Tarvo_Cosd_Sp(f), L::Legacy_Cosd_Sp(f));
    }
    for (const float x : {-1.0f, -0.5f, 0.0f, 0.3f, 0.999f, 1.0f}) EXPECT_EQ(Tarvo_Acosd_Sp(x), L::Legacy_Acosd_Sp(x));
    // The direct functions convert in double precision: the cosine of 90
    // degrees is the rounding of about 6.1E-17, not the single-precision
    // cosine of a rounded right angle (about -4.4E-8).
    EXPECT_NEAR(Tarvo_Cosd_Sp(90.0f), 6.123234e-17f, 1e-22f);
    EXPECT_NEAR(Tarvo_Sind(180.0), 1.2246e-16, 1e-19);
    // Out-of-range arguments of the arc-cosine give the ends of its range.
    EXPECT_EQ(Tarvo_Acosd_Sp(1.5f), 0.0f);
    EXPECT_EQ(Tarvo_Acosd_Sp(-1.5f), 180.0f);
    EXPECT_EQ(Tarvo_Acosd_Sp(-1.0f), 180.0f);
}
