// The two built-in instruments: every field each sets, the fields it keeps,
// and its orientation.
#include <gtest/gtest.h>

#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

namespace {

// An instrument of six angular motors with offsets, velocities and a
// displacement motor, away from both built-ins.
void previous_instrument() {
    // The record is global and this call puts back its scalar and fixed-size fields, so motors 7
    // to 15 have offset 0 and velocity 1. check_built_in counts on both values.
    Legacy_Init_Current_Instrm();
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.num_ang = 6;
    // Names and limits are indexed from 1, the offset and velocity arrays from 0, hence the m - 1.
    // Motor 3, for instance, gets limits -3 to 3, offset 1.5 and velocity 6.
    for (int32_t m = 1; m <= 6; ++m) {
        c.ang_names(std::size_t(m)) = "motor" + std::to_string(m);
        c.ang_limits(m, 1) = -float(m);
        c.ang_limits(m, 2) = float(m);
        c.ang_offsets[std::size_t(m - 1)] = 0.5f * float(m);
        c.ang_velocity[std::size_t(m - 1)] = 2.0f * float(m);
    }
    c.num_disp = 1;
    c.disp_names(1) = "x";
    c.disp_limits(1, 1) = -5;
    c.disp_limits(1, 2) = 5;
    c.disp_offsets[0] = 0.25f;
    c.det_offsets = {1, 2, 3};
    // The first two axes are swapped, so an identity setting matrix can come out only if the
    // built-in instrument puts its own axes back.
    c.e1 = {0, 1, 0};
    c.e2 = {1, 0, 0};
    // Neither built-in orientation uses 1.25 (they expect 2.0 and 0.71), which lets the check tell
    // the kept wavelength of the record from the wavelength given to the orientation.
    c.wave = 1.25f;
    c.wave_min = 0.9f;
    c.wave_max = 1.1f;
    c.rot_order = "zyx";
    c.d_min = 0.8f;
    c.tilt_angles = {0.1f, 0.2f, 0.3f};
    c.alphas_given = true;
    // Both the 3 by 4 size and the value 0.5 differ from what the built-ins fill in, so a table
    // left over would show.
    c.alphas = vtlo::Col_Matrix<float>(3, 4, 0.5f);
    c.spare_flag = true;
}

// Holds what differs between the two instruments; values common to both are literals in
// check_built_in. The test fills it by position, so the order of the members matters.
struct Expect {
    std::string info, name, geom;
    int32_t igeom;
    float wave_min, wave_max, horiz_size, vert_size;
    int32_t np_horiz, np_vert;
    float anode_gap, cathode_gap;
    std::string motor1;
    float motor1_max, orient_wave;
};

void check_built_in(const Expect& e) {
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // Str() returns the text with its padding. The expected info is therefore padded to 80 here,
    // while the expected geom already carries its 15 characters.
    EXPECT_EQ(c.info.Str(), vtlo::Fixed_String(80, e.info).Str());
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.geom.Str(), e.geom);
    EXPECT_EQ(c.igeom, e.igeom);
    EXPECT_EQ(c.wave_min, e.wave_min);
    EXPECT_EQ(c.wave_max, e.wave_max);
    EXPECT_EQ(c.horiz_size, e.horiz_size);
    EXPECT_EQ(c.vert_size, e.vert_size);
    EXPECT_EQ(c.horiz_pixels, e.np_horiz);
    EXPECT_EQ(c.vert_pixels, e.np_vert);
    EXPECT_EQ(c.anode_gap, e.anode_gap);
    EXPECT_EQ(c.cathode_gap, e.cathode_gap);
    // common fields
    EXPECT_EQ(c.dist_det, 488.0f);
    EXPECT_EQ(c.bl_frame, "z-up");
    EXPECT_EQ(c.dist_units, "mm");
    EXPECT_EQ(c.angl_units, "deg");
    EXPECT_EQ(c.det_type, "Flat_rect");
    EXPECT_EQ(c.ipsd, 2);
    EXPECT_EQ(c.num_ang, 4);
    EXPECT_EQ(c.num_disp, 0);
    const char* names[4] = {e.motor1.c_str(), "Omega", "Chi", "Phi"};
    const float lim[4][2] = {{2, e.motor1_max}, {1, 49}, {77, 202}, {-180, 180}};
    // All 15 slots are visited although num_ang is 4: slots 5 and 6 held "motor5" and "motor6" and
    // must now be blank with zero limits, yet keep offsets 2.5 and 3 and velocities 10 and 12.
    for (int32_t m = 1; m <= 15; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(c.ang_names(std::size_t(m)).Str(), vtlo::Fixed_String(12, m <= 4 ? names[m - 1] : "").Str());
        EXPECT_EQ(c.ang_limits(m, 1), m <= 4 ? lim[m - 1][0] : 0.0f);
        EXPECT_EQ(c.ang_limits(m, 2), m <= 4 ? lim[m - 1][1] : 0.0f);
        // offsets and velocities as the previous instrument left them
        EXPECT_EQ(c.ang_offsets[std::size_t(m - 1)], m <= 6 ? 0.5f * float(m) : 0.0f);
        EXPECT_EQ(c.ang_velocity[std::size_t(m - 1)], m <= 6 ? 2.0f * float(m) : 1.0f);
    }
    // Slot 1 held "x" with limits -5 to 5 and offset 0.25, so this also shows that the
    // displacement motor is cleared.
    for (int32_t m = 1; m <= 10; ++m) {
        EXPECT_TRUE(c.disp_names(std::size_t(m)).Blank());
        EXPECT_EQ(c.disp_limits(m, 1), 0.0f);
        EXPECT_EQ(c.disp_limits(m, 2), 0.0f);
        EXPECT_EQ(c.disp_offsets[std::size_t(m - 1)], 0.0f);
    }
    EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(c.e1, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(c.e2, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(c.e3, (std::array<float, 3>{0, 0, 1}));
    // efficiencies: vert_pixels rows of horiz_pixels, all 1.0; the flag kept
    ASSERT_EQ(c.alphas.rows(), e.np_vert);
    ASSERT_EQ(c.alphas.cols(), e.np_horiz);
    // ASSERT leaves this function at the first wrong element. The Laue table has 1980 * 2560 =
    // 5068800 of them, and EXPECT could report each one.
    for (std::size_t k = 0; k < c.alphas.size(); ++k) ASSERT_EQ(c.alphas.data()[k], 1.0f);
    EXPECT_TRUE(c.alphas_given);
    // fields not named keep their values
    EXPECT_EQ(c.wave, 1.25f);
    EXPECT_EQ(c.rot_order, "zyx");
    EXPECT_EQ(c.d_min, 0.8f);
    EXPECT_EQ(c.tilt_angles, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(c.spare_flag);
    // previous_instrument does not touch these limits; 0 and 140 come from
    // Legacy_Init_Current_Instrm.
    EXPECT_EQ(c.gamma_pos_limits, (std::array<float, 2>{0, 140}));
    // the orientation: the built-in UB with the instrument's wavelength
    const ORIENTATION_TYPE& o = Current_Orient;
    EXPECT_TRUE(o.orient_set);
    EXPECT_EQ(o.wave, e.orient_wave);
    EXPECT_EQ(o.ub, (vtlo::Col_Mat3<float>::Rows({{{-0.0989455f, 0.0045075f, -0.1588914f},
                                                   {0.0671905f, -0.1487497f, -0.0460609f},
                                                   {-0.1005396f, -0.0642365f, 0.0607861f}}})));
    EXPECT_EQ(o.setting, (vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})));
    EXPECT_NE(o.ubinv, vtlo::Col_Mat3<float>{});
    EXPECT_TRUE(Current_Instrm_Set);
}

}  // namespace

TEST(OxnBuiltIn, EveryFieldOfBothInstruments) {
    const Expect laue = {"Default Laue diffractrometer", "LaueDiff", "Laue           ", 3, 0.7f, 5.5f, 256, 198,
                         2560, 1980, 0, 0, "Gamma", 175, 2.0f};
    const Expect four = {"Default 4-cercles diffractrometer", "4C-Diff", "4C-Diff High-Ch", 2, 0.9f, 1.1f, 64, 64,
                         32, 32, 2, 2, "2Theta", 130, 0.71f};
    struct Case {
        const char* what;
        // Presence chooses the instrument: a value, even false, gives the Laue one, and nullopt
        // the four-circle one.
        std::optional<bool> laue;
        std::optional<std::array<float, 2>> band;
        Expect e;
    };
    Expect laue_band = laue;
    // Only the band changes; the expected orientation wavelength stays 2.0, so it does not follow
    // the band.
    laue_band.wave_min = 3.0f;  // given unordered: kept as given
    laue_band.wave_max = 1.5f;
    Expect four_band = four;  // a band given to the four-circle instrument is not used
    const Case cases[] = {
        {"Laue, no band", true, std::nullopt, laue},
        {"Laue with false: only presence counts", false, std::nullopt, laue},
        {"Laue, band unordered", true, std::array<float, 2>{3.0f, 1.5f}, laue_band},
        {"four-circle", std::nullopt, std::nullopt, four},
        {"four-circle with a band", std::nullopt, std::array<float, 2>{3.0f, 1.5f}, four_band},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The state is global, so each case rebuilds it. Clearing the orientation and the set flag
        // makes sure that what check_built_in finds there comes from the call under test.
        previous_instrument();
        Current_Orient = ORIENTATION_TYPE{};
        Current_Instrm_Set = false;
        Instrm_Error = false;
        Legacy_Set_Default_Instrument(k.laue, k.band);
        check_built_in(k.e);
        EXPECT_FALSE(Instrm_Error);
        // twice is once
        const DIFFRACTOMETER_TYPE once = Current_Instrm;
        // Copies, not references: the second call writes to the same globals, and a reference
        // would be compared with itself.
        const ORIENTATION_TYPE orient = Current_Orient;
        Legacy_Set_Default_Instrument(k.laue, k.band);
        check_built_in(k.e);
        EXPECT_EQ(Current_Instrm.alphas, once.alphas);
        EXPECT_EQ(Current_Orient.ubinv, orient.ubinv);
    }
}
