// Record-based area-detector conversion: origin codes, binning, the half
// pixel between the two directions, shifts and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

namespace {

// A centred detector of 640 by 256 pixels, 2.0 wide and 1.5 high, at distance 500. Code 2 is the
// flat shape and code 3 the cylinder; the tests change single fields from here.
DIFFRACTOMETER_TYPE Detector(int32_t ipsd) {
    DIFFRACTOMETER_TYPE d;
    d.ipsd = ipsd;
    d.dist = 500;
    d.nx = 640;
    d.nz = 256;
    d.cathode_gap = 2.0f;
    d.anode_gap = 1.5f;
    d.det_offsets = {0, 0, 0};
    return d;
}

}  // namespace

TEST(PSD, CentreAndOriginCodes) {
    const DIFFRACTOMETER_TYPE d = Detector(2);
    const float gD = 30, nD = 5;
    // Angles (ga_D, nu_D) to pixel, by origin code: expected (px, pz).
    const struct {
        std::optional<int32_t> origin;
        float px, pz;
    } cases[] = {{std::nullopt, 320, 129}, {0, 320, 129}, {1, 321, 129}, {2, 321, 128}, {3, 320, 128}, {4, 320, 128}};
    // The centre falls on Nh/2 = 320 and Nv/2 = 128 on a direct axis and on N + 1 minus that, 321
    // and 129, on a mirrored one. Origins 1 and 2 mirror the columns, 0 and 1 the rows; no origin
    // acts as 0, and 4 acts as 3.
    for (const auto& c : cases) {
        float px = 0, pz = 0, x = 9, z = 9, ga = gD, nu = nD;
        PSD_Convert(d, 1, 1, gD, nD, px, pz, x, z, ga, nu, false, c.origin);
        EXPECT_EQ(Lib_Error.ierr, 0);
        EXPECT_NEAR(px, c.px, 1e-4f) << (c.origin ? *c.origin : -1);
        EXPECT_NEAR(pz, c.pz, 1e-4f);
        EXPECT_EQ(ga, gD);
    }
    // Pixel centre ((Nh+1)/2, (Nv+1)/2), origin 3, gives the detector angles.
    float px = 320.5f, pz = 128.5f, x, z, ga, nu;
    // Mode 0 goes from pixel to angles, mode 1 back. Here x = 0 belongs to column 320.5, while
    // mode 1 above gave 320 for the same point; the next test pins this half pixel.
    PSD_Convert(d, 1, 0, gD, nD, px, pz, x, z, ga, nu, false, 3);
    EXPECT_NEAR(ga, gD, 1e-5f);
    EXPECT_NEAR(nu, nD, 1e-5f);
    EXPECT_NEAR(x, 0, 1e-6f);
    // Origin 1 mirrors both axes: pixel (1,1) at the top of the +x edge.
    px = 1;
    pz = 1;
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, ga, nu, false, 1);
    EXPECT_GT(x, 0);
    EXPECT_GT(z, 0);
    // The same pixel without mirroring lies at the opposite corner: (1 - 320.5) * 2 = -639 in x,
    // and +639 with origin 1. The call relies on px and pz still holding 1.
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, ga, nu, false, 3);
    EXPECT_LT(x, 0);
    EXPECT_LT(z, 0);
}

TEST(PSD, BinningAndHalfPixel) {
    for (int ipsd : {2, 3}) {
        DIFFRACTOMETER_TYPE d = Detector(ipsd);
        d.det_offsets = {3, -4, 2};
        for (int k : {1, 100, 321, 639}) {
            float px = 2.0f * k, pz = 60, x, z, g2, n2, g1, n1;
            // nbin 2 acts as twice as many columns of half the width. For k = 100, (200 - 640.5) *
            // 1 = -440.5 equals (100.25 - 320.5) * 2. Rows are not rebinned, so pz is the same in
            // both calls.
            PSD_Convert(d, 2, 0, 10, 0, px, pz, x, z, g2, n2, false, 3);
            px = k + 0.25f;
            PSD_Convert(d, 1, 0, 10, 0, px, pz, x, z, g1, n1, false, 3);
            EXPECT_NEAR(g2, g1, 1e-4f);
            EXPECT_NEAR(n2, n1, 1e-5f);
        }
    }
    // A pixel to angles and back returns px - 0.5 on direct, + 0.5 on mirrored axes.
    DIFFRACTOMETER_TYPE d = Detector(2);
    d.det_offsets = {3, -4, 2};
    for (int origin : {0, 1, 2, 3}) {
        const float px0 = 123.0f, pz0 = 77.0f;
        float px = px0, pz = pz0, x, z, ga, nu;
        PSD_Convert(d, 1, 0, -20, 4, px, pz, x, z, ga, nu, false, origin);
        PSD_Convert(d, 1, 1, -20, 4, px, pz, x, z, ga, nu, false, origin);
        // Column 123 traced: on a direct axis 123 - 320.5 + 320 = 122.5. Mirrored, it is 641 - 123
        // = 518, which returns as 517.5 and so as 641 - 517.5 = 123.5. The offsets cancel, as both
        // calls use them.
        const bool mh = origin == 1 || origin == 2, mv = origin == 0 || origin == 1;
        EXPECT_NEAR(px, px0 + (mh ? 0.5f : -0.5f), 2e-3f) << origin;
        EXPECT_NEAR(pz, pz0 + (mv ? 0.5f : -0.5f), 2e-3f) << origin;
    }
}

TEST(PSD, CylinderEqualAngleSteps) {
    const DIFFRACTOMETER_TYPE d = Detector(3);
    float prev = 0;
    for (int i = 0; i < 5; ++i) {
        float px = 0, pz = 0, x, z, ga = 40.0f + 3.0f * i, nu = 0;
        PSD_Convert(d, 1, 1, 40, 0, px, pz, x, z, ga, nu, false, 3);
        // On the cylinder x is an arc length, so each 3 degrees adds the same 26.18, or 13.09
        // pixels of width 2. A flat detector would give growing steps.
        EXPECT_NEAR(x, 500 * 3.0f * i * M_PI / 180, 1e-3f);
        if (i > 0) {
            EXPECT_NEAR(px - prev, 500 * 3 * M_PI / 180 / 2, 1e-3f);
        }
        prev = px;
    }
}

TEST(PSD, ShiftLookupStaysInsideTheTable) {
    DIFFRACTOMETER_TYPE d = Detector(3);
    d.shifts_given = true;
    d.shifts.assign(640, 0.0f);
    d.shifts[10] = 4.0f;  // column 11: used for nint(px) = 10
    float px = 10.2f, pz = 100, x, z, ga, nu, g0, n0;
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, ga, nu, true, 3);
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, g0, n0, false, 3);
    EXPECT_NE(ga, g0);
    // None of these has an entry: 639.6 rounds to 640 and would ask for shifts[640], one past the
    // end, and 1e20 does not even fit an integer. The range has to be tested before the lookup,
    // and the result is then the unshifted one.
    for (float p : {639.6f, 700.0f, -3.0f, 1e20f}) {
        float q = p, r = 100;
        PSD_Convert(d, 1, 0, 0, 0, q, r, x, z, ga, nu, true, 3);
        q = p;
        PSD_Convert(d, 1, 0, 0, 0, q, r, x, z, g0, n0, false, 3);
        EXPECT_EQ(ga, g0) << p;
    }
    // Angles to pixel on the cylinder: x moves by the shift of the incoming
    // column, px by the shift in pixels.
    float p1 = 10.2f, q1 = 100, x1, z1, ga1 = 3, nu1 = 1;
    // In this direction px is input as well as output: the 10.2 passed in selects the table column
    // before px is overwritten. Both calls must therefore start from the same value.
    float p2 = 10.2f, q2 = 100, x2, z2, ga2 = 3, nu2 = 1;
    PSD_Convert(d, 1, 1, 0, 0, p1, q1, x1, z1, ga1, nu1, true, 3);
    PSD_Convert(d, 1, 1, 0, 0, p2, q2, x2, z2, ga2, nu2, false, 3);
    EXPECT_NEAR(x1 - x2, 4.0f, 1e-4f);
    // A shift of 4 length units is 4 / 2.0 = 2 columns.
    EXPECT_NEAR(p1 - p2, 4.0f / d.cathode_gap, 1e-4f);
    EXPECT_EQ(z1, z2);
    d.shifts.clear();  // switch present but no table: no shift
    px = 10.2f;
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, ga, nu, true, 3);
    PSD_Convert(d, 1, 0, 0, 0, px, pz, x, z, g0, n0, false, 3);
    EXPECT_EQ(ga, g0);
}

TEST(PSD, UnknownAndInvalidDetectors) {
    for (int ipsd : {0, 1, 4}) {
        const DIFFRACTOMETER_TYPE d = Detector(ipsd);
        for (int mode : {0, 1}) {
            float px = 11, pz = 12, x = 13, z = 14, ga = 15, nu = 16;
            PSD_Convert(d, 1, mode, 0, 0, px, pz, x, z, ga, nu);
            EXPECT_EQ(Lib_Error.ierr, -1);
            EXPECT_EQ(Lib_Error.msg, "Unknown detector");
            // The failure shows only in ierr and msg; flag stays false, so testing flag would miss
            // it.
            EXPECT_FALSE(Lib_Error.flag);
            EXPECT_EQ(px, 11);
            EXPECT_EQ(pz, 12);
            EXPECT_EQ(ga, 15);
            EXPECT_EQ(nu, 16);
            // From angles to pixel nothing is written. From pixel to angles x is worked out before
            // the shape is looked at, so it has changed although the angles have not.
            if (mode == 1) {
                EXPECT_EQ(x, 13);
                EXPECT_EQ(z, 14);
            } else {
                EXPECT_NE(x, 13);
            }
        }
        float ga = 1, nu = 2;
        ganu_from_xz(10, 10, 0, 0, ipsd, {640, 256}, {2, 1.5f}, 500, {0, 0, 0}, 3, ga, nu);
        EXPECT_EQ(Lib_Error.msg, "Unknown detector");
        EXPECT_EQ(ga, 1);
    }
    // nbin <= 0, zero distance, zero pixel size, non-finite lengths: no
    // non-finite results.
    constexpr float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int32_t nbin;
        float dist, cg, ag, oy;
    } bad[] = {{0, 500, 2, 1.5f, 0},   {-2, 500, 2, 1.5f, 0}, {1, 0, 2, 1.5f, 0},   {1, 500, 0, 1.5f, 0},
               {1, 500, 2, 0, 0},      {1, nan, 2, 1.5f, 0},  {1, inf, 2, 1.5f, 0}, {1, 500, inf, 1.5f, 0},
               {1, 500, 2, 1.5f, nan}, {1, 500, 2, 1.5f, -inf}};
    // A division by any of these lengths, or a sum with the offset, would spread infinities or NaN
    // into the results. Both directions and the direct call to ganu_from_xz must refuse with their
    // outputs untouched.
    for (const auto& b : bad)
        for (int mode : {0, 1}) {
            DIFFRACTOMETER_TYPE d = Detector(2);
            d.dist = b.dist;
            d.cathode_gap = b.cg;
            d.anode_gap = b.ag;
            d.det_offsets[1] = b.oy;
            float px = 11, pz = 12, x = 13, z = 14, ga = 15, nu = 16;
            PSD_Convert(d, b.nbin, mode, 0, 0, px, pz, x, z, ga, nu);
            EXPECT_EQ(Lib_Error.ierr, -1);
            EXPECT_EQ(Lib_Error.msg, "Invalid detector description");
            EXPECT_EQ(px, 11);
            EXPECT_EQ(ga, 15);
            float g = 1, n = 2;
            ganu_from_xz(10, 10, 0, 0, 2, {640, 256}, {b.cg, b.ag}, b.dist, {0, b.oy, 0}, 3, g, n, b.nbin);
            EXPECT_EQ(Lib_Error.msg, "Invalid detector description");
            EXPECT_EQ(g, 1);
        }
    // a detector angle that is not finite gives angles that are not: no
    // answer, whichever of the two it is
    const struct {
        float ga_D, nu_D;
    } angles[] = {{inf, 0}, {0, inf}, {0, -inf}, {nan, 0}, {0, nan}};
    // The detector description is valid here, so the check on it cannot catch the case. The
    // resulting angles are tested themselves, before they are stored, and g and n keep their
    // values.
    for (const auto& a : angles)
        for (int32_t ipsd : {2, 3}) {
            float g = 1, n = 2;
            ganu_from_xz(10, 10, a.ga_D, a.nu_D, ipsd, {640, 256}, {2, 1.5f}, 500, {0, 0, 0}, 3, g, n);
            EXPECT_EQ(Lib_Error.ierr, -1) << a.ga_D << " " << a.nu_D;
            EXPECT_EQ(Lib_Error.msg, "The angles of the point are not finite");
            EXPECT_EQ(g, 1);
            EXPECT_EQ(n, 2);
        }
}
