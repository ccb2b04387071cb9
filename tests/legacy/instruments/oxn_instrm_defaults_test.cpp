// The defaults of the older instrument module's current instrument.
#include <gtest/gtest.h>

#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

// Runs before anything fills the record (each test runs in its own process
// under CTest, and this one comes first in the program).
TEST(OxnInstrmDefaults, TextsAreBlankBeforeAnyInitialisation) {
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // Each text is compared at its own full width, so an empty or partly filled buffer would fail
    // where a trimmed comparison might pass.
    for (const vtlo::Fixed_String* t : {&c.info, &c.name, &c.geom, &c.bl_frame, &c.dist_units, &c.rot_order,
                                        &c.angl_units, &c.det_type, &c.alpha_file})
        EXPECT_EQ(t->Str(), std::string(t->Length(), ' '));
    // These values tell an untouched record from an initialised one: Legacy_Init_Current_Instrm
    // gives wave and d_min 0.5, the identity as detector matrix and velocities of 1.
    EXPECT_EQ(c.wave, 0.0f);
    EXPECT_EQ(c.d_min, 0.0f);
    EXPECT_EQ(c.det_matrix, vtlo::Col_Mat3<float>{});
    for (float v : c.ang_velocity) EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(Current_Instrm_Set);
}

namespace {

// A record as an instrument file leaves it: every field away from its default.
void Fill_Current() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    for (vtlo::Fixed_String* t : {&c.info, &c.name, &c.geom, &c.bl_frame, &c.dist_units, &c.rot_order, &c.angl_units,
                                  &c.det_type, &c.alpha_file})
        *t = "zzzzzzzzzzzzzzzzzzzz";
    // No default checked below is 9, so a field that the initialisation skips stands out.
    c.dist_det = c.wave = c.wave_min = c.wave_max = c.vert_size = c.horiz_size = c.anode_gap = c.cathode_gap = 9;
    c.vert_pixels = c.horiz_pixels = c.igeom = c.ipsd = c.num_ang = c.num_disp = 9;
    c.tilted = c.limits_given = c.spare_flag = c.range_time_given = c.alphas_given = c.resol_given = true;
    // One element off the diagonal is enough to make the matrix differ from both zero and the
    // identity.
    c.det_matrix(1, 2) = 9;
    c.ga_d = c.nu_d = c.d_min = 9;
    c.tilt_angles = c.e1 = c.e2 = c.e3 = c.det_offsets = {9, 9, 9};
    c.gamma_pos_limits = c.gamma_neg_limits = c.nu_limits = c.x_limits = c.z_limits = {9, 9};
    for (std::size_t i = 1; i <= 15; ++i) c.ang_names(i) = "omega";
    for (std::size_t i = 1; i <= 10; ++i) c.disp_names(i) = "x";
    c.ang_limits = vtlo::Col_Matrix<float>(15, 2, 9.0f);
    c.disp_limits = vtlo::Col_Matrix<float>(10, 2, 9.0f);
    c.ang_offsets.fill(9);
    c.ang_velocity.fill(9);
    c.disp_offsets.fill(9);
    // The three tables of run-time size get distinct fill values (0.25, 0.5, 0.75), so their
    // contents can be recognised after the initialisation.
    c.range_time.Allocate(2, 10, 3, 0.25f);
    c.alphas = vtlo::Col_Matrix<float>(4, 5, 0.5f);
    c.resol_surface = vtlo::Col_Matrix<float>(2, 3, 0.75f);
    // The counts agree with the 2 by 3 resol_surface above; the test expects table and counts to
    // survive together.
    c.resol_ncols = 3;
    c.resol_nrows = 2;
}

}  // namespace

// Fills the record, copies the tables that must survive, initialises, then compares every group of
// fields with either its default or its copy.
TEST(OxnInstrmDefaults, DefaultsOverAFilledRecord) {
    Fill_Current();
    Current_Instrm_Set = true;
    // auto takes a copy here, so the comparison at the end is with the contents from before the
    // call.
    const auto range_time = Current_Instrm.range_time;
    const auto alphas = Current_Instrm.alphas;
    const auto resol = Current_Instrm.resol_surface;
    Legacy_Init_Current_Instrm();
    const DIFFRACTOMETER_TYPE& c = Current_Instrm;

    // The name takes 18 characters, and 62 blanks complete the width of 80.
    EXPECT_EQ(c.info.Str(), "Current_Instrument" + std::string(62, ' '));
    EXPECT_EQ(c.geom, "Eulerian_4C");
    EXPECT_EQ(c.bl_frame, "z-up");
    EXPECT_EQ(c.dist_units, "mm");
    EXPECT_EQ(c.rot_order, "xyz");
    EXPECT_EQ(c.angl_units, "deg");
    for (const vtlo::Fixed_String* t : {&c.name, &c.det_type, &c.alpha_file}) EXPECT_TRUE(t->Blank());
    EXPECT_EQ(c.dist_det, 0.0f);
    // The three wavelengths and d_min default to 0.5, not to zero like the other scalar reals.
    EXPECT_EQ(c.wave, 0.5f);
    EXPECT_EQ(c.wave_min, 0.5f);
    EXPECT_EQ(c.wave_max, 0.5f);
    EXPECT_EQ(c.d_min, 0.5f);
    for (float v : {c.vert_size, c.horiz_size, c.anode_gap, c.cathode_gap, c.ga_d, c.nu_d}) EXPECT_EQ(v, 0.0f);
    for (int32_t v : {c.vert_pixels, c.horiz_pixels, c.igeom, c.ipsd, c.num_ang, c.num_disp}) EXPECT_EQ(v, 0);
    for (bool v : {c.tilted, c.limits_given, c.spare_flag, c.range_time_given, c.alphas_given, c.resol_given})
        EXPECT_FALSE(v);
    EXPECT_EQ(c.det_matrix, (vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})));
    using V3 = std::array<float, 3>;
    using V2 = std::array<float, 2>;
    EXPECT_EQ(c.tilt_angles, (V3{0, 0, 0}));
    EXPECT_EQ(c.det_offsets, (V3{0, 0, 0}));
    EXPECT_EQ(c.e1, (V3{1, 0, 0}));
    EXPECT_EQ(c.e2, (V3{0, 1, 0}));
    EXPECT_EQ(c.e3, (V3{0, 0, 1}));
    EXPECT_EQ(c.gamma_pos_limits, (V2{0, 140}));
    EXPECT_EQ(c.gamma_neg_limits, (V2{0, 0}));
    EXPECT_EQ(c.nu_limits, (V2{-15, 15}));
    EXPECT_EQ(c.x_limits, (V2{0, 40}));
    EXPECT_EQ(c.z_limits, (V2{0, 40}));
    for (std::size_t i = 1; i <= 15; ++i) EXPECT_TRUE(c.ang_names(i).Blank());
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_TRUE(c.disp_names(i).Blank());
    // The size is part of the comparison: the limits stay 15 by 2 and 10 by 2, with the 9.0 gone.
    EXPECT_EQ(c.ang_limits, vtlo::Col_Matrix<float>(15, 2));
    EXPECT_EQ(c.disp_limits, vtlo::Col_Matrix<float>(10, 2));
    for (float v : c.ang_offsets) EXPECT_EQ(v, 0.0f);
    // Velocities return to 1 while offsets return to 0, so the two arrays cannot share one fill.
    for (float v : c.ang_velocity) EXPECT_EQ(v, 1.0f);
    for (float v : c.disp_offsets) EXPECT_EQ(v, 0.0f);
    // kept: the three tables of run-time size with their contents, the two
    // resolution counts, and the flag that an instrument was set
    EXPECT_EQ(c.range_time, range_time);
    EXPECT_EQ(c.alphas, alphas);
    // The table keeps its 4 rows although vert_pixels is now 0 and alphas_given false. After an
    // initialisation, the pixel counts therefore no longer describe the size of alphas.
    EXPECT_EQ(c.alphas.rows(), 4);
    EXPECT_EQ(c.resol_surface, resol);
    EXPECT_EQ(c.resol_ncols, 3);
    EXPECT_EQ(c.resol_nrows, 2);
    EXPECT_TRUE(Current_Instrm_Set);
}

TEST(OxnInstrmDefaults, LeavesTheRestOfTheModuleAlone) {
    // The test above starts with this flag true, this one with false; together they show that the
    // initialisation neither sets nor clears it.
    Current_Instrm_Set = false;
    // Raises Instrm_Error and stores the text. Both must outlast the initialisation, so a caller
    // that wants a clean error state has to reset it separately, as with
    // Legacy_Init_Err_Instrm_Data.
    Legacy_Set_Instrm_Error("kept");
    OXN_Directory = "/somewhere/";
    // The value differs from the 0.5 given to the instrument's own wave, so a default spilling
    // over into the orientation would be noticed.
    Current_Orient.wave = 2.5f;
    Legacy_Init_Current_Instrm();
    EXPECT_FALSE(Current_Instrm_Set);
    EXPECT_TRUE(Instrm_Error);
    EXPECT_EQ(Instrm_Error_Message.Trimmed(), "kept");
    EXPECT_EQ(OXN_Directory, "/somewhere/");
    EXPECT_EQ(Current_Orient.wave, 2.5f);
}
