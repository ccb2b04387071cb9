// Stored detector settings: the setter, the three detector shapes both
// ways, the vertical-arc variant, scan-frame scattering vectors and the
// time-of-flight conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

namespace {

// The offsets go in last because the setter called with six values resets them to zero. The set is
// global and outlives a test, so a test must store its own before converting.
void Store(int32_t ipsd, std::array<float, 3> off = {0, 0, 0}) {
    Set_PSD_Parameters(500.0f, 2.0f, 1.5f, 640, 256, ipsd);
    Stored_PSD.det_offsets = off;
}

}  // namespace

TEST(StoredPSD, SetterSixValuesOrCurrentInstrument) {
    // Every value differs from the arguments used below, so each check shows which source a field
    // came from.
    Current_Instrm.dist = 760;
    Current_Instrm.cathode_gap = 1.1f;
    Current_Instrm.anode_gap = 1.2f;
    Current_Instrm.nx = 320;
    Current_Instrm.nz = 128;
    Current_Instrm.ipsd = 3;
    Current_Instrm.det_offsets = {1, 2, 3};
    Set_PSD_Parameters(500.0f, 2.0f, 1.5f, 640, 256, 2);
    EXPECT_EQ(Stored_PSD.det_offsets, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(Stored_PSD.dist_samp_detector, 500.0f);
    EXPECT_EQ(Stored_PSD.ipsd, 2);
    // Leaving out the last argument makes the setter ignore the five given ones too: the distance
    // becomes 760, not 500. A partial call is never mixed with the instrument's values.
    Set_PSD_Parameters(500.0f, 2.0f, 1.5f, 640, 256);  // five: all from the instrument
    EXPECT_EQ(Stored_PSD.det_offsets, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(Stored_PSD.dist_samp_detector, 760.0f);
    EXPECT_EQ(Stored_PSD.cathode_gap, 1.1f);
    EXPECT_EQ(Stored_PSD.anode_gap, 1.2f);
    EXPECT_EQ(Stored_PSD.np_horiz, 320);
    EXPECT_EQ(Stored_PSD.np_vert, 128);
    EXPECT_EQ(Stored_PSD.ipsd, 3);
    Set_PSD_Parameters();
    EXPECT_EQ(Stored_PSD.np_horiz, 320);
}

TEST(StoredPSD, CentreAndVerticalSense) {
    Store(2);
    // Pixels count from 0 here, so the centre is 639/2 = 319.5 and 255/2 = 127.5, against 320.5
    // and 128.5 in PSD_Convert.
    float ga = 0, nu = 0, x, z, px = 319.5f, pz = 127.5f;
    PSD_Convert_Stored(0, 25, ga, nu, x, z, px, pz);
    EXPECT_NEAR(ga, 25, 1e-5f);
    EXPECT_NEAR(nu, 0, 1e-5f);
    ga = 25;
    nu = 0;
    // -1 goes from angles to pixel and 0 the other way. The centre comes back exactly, without the
    // half pixel PSD_Convert shows.
    PSD_Convert_Stored(-1, 25, ga, nu, x, z, px, pz);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_NEAR(px, 319.5f, 1e-4f);
    EXPECT_NEAR(pz, 127.5f, 1e-4f);
    // Larger pz: higher nu on the flat detector, lower on both curved ones.
    for (int code : {1, 2, 3}) {
        Store(code);
        float g1 = 0, n1 = 0, g2 = 0, n2 = 0, p = 300, q1 = 100, q2 = 150;
        PSD_Convert_Stored(0, 0, g1, n1, x, z, p, q1);
        PSD_Convert_Stored(0, 0, g2, n2, x, z, p, q2);
        if (code == 2)
            EXPECT_GT(n2, n1);
        else
            EXPECT_LT(n2, n1) << code;
        // Increasing px goes towards -x: lower gamma.
        float g3 = 0, n3 = 0, p3 = 400;
        PSD_Convert_Stored(0, 0, g3, n3, x, z, p3, q1);
        EXPECT_LT(g3, g1) << code;
    }
}

TEST(StoredPSD, PixelAngleRoundTripsByCode) {
    std::mt19937 rng(4);
    // The draws stay a few pixels inside the edges 0 to 639 and 0 to 255, so rounding cannot push
    // a point off the detector and set ierr.
    std::uniform_real_distribution<float> upx(5, 630), upz(5, 250);
    const struct {
        int code;
        std::array<float, 3> off;
    } cases[] = {{2, {3, -4, 2}}, {3, {0, 0, 0}}, {1, {0, 0, 0}}, {1, {2, -3, 1.5f}}};
    for (const auto& c : cases) {
        Store(c.code, c.off);
        for (int k = 0; k < 40; ++k) {
            const float px0 = upx(rng), pz0 = upz(rng);
            float ga = 0, nu = 0, x, z, px = px0, pz = pz0;
            PSD_Convert_Stored(0, 12, ga, nu, x, z, px, pz);
            ASSERT_EQ(Lib_Error.ierr, 0);
            PSD_Convert_Stored(-1, 12, ga, nu, x, z, px, pz);
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_NEAR(px, px0, 2e-3f) << c.code;
            EXPECT_NEAR(pz, pz0, 2e-3f) << c.code;
        }
    }
    // Outside the detector: ierr -1 with the values written.
    Store(2);
    // On the flat detector x = 500 tan(80) is about 2836, and columns fall as gamma rises: 319.5 -
    // 2836/2 is near -1100.
    float ga = 80, nu = 0, x, z, px, pz;
    PSD_Convert_Stored(-1, 0, ga, nu, x, z, px, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_LT(px, 0);
}

TEST(StoredPSD, UnknownAndUnusableSets) {
    Store(5);
    float ga = 1, nu = 2, x = 3, z = 4, px = 10, pz = 10;
    PSD_Convert_Stored(0, 0, ga, nu, x, z, px, pz);
    EXPECT_EQ(Lib_Error.ierr, 0);  // other codes: nothing converted, nothing reported
    EXPECT_EQ(ga, 1);
    EXPECT_EQ(x, 3);
    px = -1;
    PSD_Convert_Stored(-1, 0, ga, nu, x, z, px, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);  // the value passed in is tested
    EXPECT_EQ(px, -1);
    // PSD_Convert_Stored reports nothing for this code, but the vector routine does: it returns a
    // zero vector with ierr -1, so a caller never gets one built from unconverted angles.
    EXPECT_EQ(Pixel_Z1_From_Angles(10, 10, 1, 0, 0, 0, 0), Vec3{});
    EXPECT_EQ(Lib_Error.ierr, -1);
    Set_PSD_Parameters(0.0f, 2.0f, 1.5f, 640, 256, 2);
    // px still holds the -1 of the earlier call and needs a valid value, so that the zero distance
    // is what fails.
    px = 10;
    PSD_Convert_Stored(0, 0, ga, nu, x, z, px, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(Lib_Error.msg, "Invalid detector description");
    EXPECT_EQ(ga, 1);
}

TEST(StoredPSD, VerticalArc) {
    Store(2, {4, 0, 0});
    float px = 0, pz = 0, ga = 0, nu;
    float first = -1;
    for (float n : {-10.0f, 0.0f, 7.0f, 12.0f}) {
        nu = n;
        Vertical_Arc_Convert(-1, ga, nu, px, pz);
        EXPECT_EQ(Lib_Error.ierr, 0);
        // A negative value marks the column as not yet recorded.
        if (first < 0) first = px;
        EXPECT_EQ(px, first);  // the same column for every angle
        float g = 15, nn = 0;
        Vertical_Arc_Convert(0, g, nn, px, pz);
        EXPECT_NEAR(nn, n, 1e-3f);
        // The column found by the first call is the one where X = 0, offset included, so gamma
        // comes back as the 15 passed in.
        EXPECT_NEAR(g, 15, 1e-3f);  // the column where X = 0
    }
    // Half the detector is 320 * 2 = 640 wide, so an offset of 700 moves the X = 0 column off its
    // edge.
    Stored_PSD.det_offsets = {-700, 0, 0};
    Vertical_Arc_Convert(-1, ga, nu, px, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_LT(px, 0);  // written before the column test
}

TEST(StoredPSD, PixelZ1FromNumorFrames) {
    Store(2);
    // Pixel_Z1_From_Numor takes no wavelength argument; this global supplies it and must match the
    // 1.2 in the lambda below.
    Current_Orient.wave = 1.2f;
    SXTAL_NUMOR_TYPE num;
    num.angles = {11, 22, 33, 44, 0};
    num.tmc_ang = Numor_Table<float>(7, 3);
    // Each cell encodes its place, 10 * row + frame, so a wrong row or frame gives a different
    // angle. Indices start at 1.
    for (int f = 1; f <= 3; ++f)
        for (int r = 4; r <= 7; ++r) num.tmc_ang(r, f) = float(10 * r + f);
    float ga, nu, x, z, px = 100, pz = 50;
    // Builds the wanted vector from the two routines tested elsewhere: pixel to angles at the
    // detector angle gD, then z1frmd.
    auto expect = [&](float gD, float om, float ch, float ph) {
        PSD_Convert_Stored(0, gD, ga, nu, x, z, px, pz);
        return z1frmd(1.2f, ch, ph, ga, om, nu);
    };
    const struct {
        const char* type;
        int frame;
    } types[] = {{"omega   ", 2}, {"phi", 3}, {"q-scan", 1}, {"other", 2}};
    // The trailing blanks in the first name are deliberate: a padded scan type must still be
    // recognised.
    for (const auto& t : types) {
        num.scan_type = t.type;
        const Vec3 got = Pixel_Z1_From_Numor(100, 50, t.frame, num);
        EXPECT_EQ(Lib_Error.ierr, 0);
        const std::string s = t.type;
        Vec3 want;
        // Row 4 holds the scanned angle: omega 42 for frame 2, phi 43 for frame 3. A q-scan reads
        // gamma, omega, chi and phi from rows 4 to 7, here 41, 51, 61 and 71. Other types use the
        // fixed angles, stored as phi, chi, omega, gamma.
        const float r4 = num.tmc_ang(4, t.frame);
        if (s.rfind("omega", 0) == 0)
            want = expect(44, r4, 22, 11);
        else if (s == "phi")
            want = expect(44, 33, 22, r4);
        else if (s == "q-scan")
            want = expect(r4, num.tmc_ang(5, 1), num.tmc_ang(6, 1), num.tmc_ang(7, 1));
        else
            want = expect(44, 33, 22, 11);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << t.type;
    }
    // A frame outside the table, or too few rows for a q-scan.
    num.scan_type = "omega";
    EXPECT_EQ(Pixel_Z1_From_Numor(100, 50, 4, num), Vec3{});
    EXPECT_EQ(Lib_Error.ierr, -1);
    num.scan_type = "q-scan";
    // Five rows lack the chi and phi rows 6 and 7, so even a valid frame must be refused.
    num.tmc_ang = Numor_Table<float>(5, 3);
    EXPECT_EQ(Pixel_Z1_From_Numor(100, 50, 1, num), Vec3{});
    EXPECT_EQ(Lib_Error.ierr, -1);
}

TEST(StoredTOF, UnfilledSetAndRoundTrip) {
    // The set is global, so it is emptied explicitly; the result then does not depend on which
    // test ran before.
    Stored_TOF = TOF_VAL_TYPE{};
    float wave = 0, nu = 0, ga = 0, x = 0, z = 0, px = 0, time = 100, pz = 0;
    Flight_Time_Convert(0, 0, wave, nu, ga, x, z, px, time, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
    EXPECT_EQ(wave, 0.0f);
    Set_TOF_Parameters(20000, 1500, 600, 300, {5, -3, 2}, 12, 3.956f, 128, 64);
    std::mt19937 rng(9);
    // Pixels are signed and counted from the centre: 128 by 64 of them reach 64 and 32 either way,
    // and the draws stay inside that.
    std::uniform_real_distribution<float> up(-60, 60), uq(-30, 30), ut(2000, 20000);
    for (int k = 0; k < 50; ++k) {
        const float px0 = up(rng), pz0 = uq(rng), t0 = ut(rng);
        px = px0;
        pz = pz0;
        time = t0;
        Flight_Time_Convert(0, 30, wave, nu, ga, x, z, px, time, pz);
        ASSERT_EQ(Lib_Error.ierr, 0);
        // Spoils the inputs, so the checks pass only if the way back recomputes them from
        // wavelength and angles.
        time = -1;
        px = pz = 0;
        Flight_Time_Convert(-1, 30, wave, nu, ga, x, z, px, time, pz);
        ASSERT_EQ(Lib_Error.ierr, 0);
        EXPECT_NEAR(px, px0, 2e-3f);
        EXPECT_NEAR(pz, pz0, 2e-3f);
        // The tolerance is relative, as times run from 2000 to 20000.
        EXPECT_NEAR(time, t0, 2e-4f * t0);
    }
    // One past the half width of 64.
    px = 65;
    Flight_Time_Convert(0, 30, wave, nu, ga, x, z, px, time, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
    // 95 degrees away from the detector angle of 30, so the beam cannot meet the detector.
    ga = 125;
    Flight_Time_Convert(-1, 30, wave, nu, ga, x, z, px, time, pz);
    EXPECT_EQ(Lib_Error.ierr, -1);
}
