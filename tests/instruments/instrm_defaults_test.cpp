// Defaults of the current instrument, the two built-in instruments and the
// current orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/vtlo_maths.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/instruments/instrm_fixture.h"

using namespace vtlo;
using instrm_test::Identity;
using instrm_test::Instrm_Test;

namespace {

using Mat3 = Instrm_Mat3;

// UB that both built-in instruments leave in Current_Orient. BuiltInInstruments compares it with
// ==, so these literals must give exactly the floats the module stores; changing one digit fails
// all four cases.
const Mat3 Builtin_UB = {{{-0.0989455f, 0.0045075f, -0.1588914f},
                          {0.0671905f, -0.1487497f, -0.0460609f},
                          {-0.1005396f, -0.0642365f, 0.0607861f}}};

}  // namespace

// A default-constructed record differs from one that went through Init_Current_Instrm: wave is 0
// here but 0.5 there, motor velocities are 0 instead of 1, and det_rotation is a zero matrix
// instead of the identity. Code that needs usable defaults therefore has to call
// Init_Current_Instrm first.
TEST_F(Instrm_Test, StartsZeroFilled) {
    // Before any reading the record is all zeros and blanks, without tables.
    DIFFRACTOMETER_TYPE fresh;
    EXPECT_TRUE(fresh.info.empty());
    EXPECT_TRUE(fresh.geom.empty());
    EXPECT_EQ(fresh.wave, 0.0f);
    EXPECT_EQ(fresh.ang_velocity[0], 0.0f);
    EXPECT_EQ(fresh.det_rotation[0][0], 0.0f);
    EXPECT_EQ(fresh.alphas.rows(), 0);
    // Current_Orient is the global one, which SetUp has just put back to its start value. Its
    // setting is also a zero matrix, not the identity, until Set_Current_Orient runs.
    EXPECT_FALSE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.setting[0][0], 0.0f);
}

// SetUp leaves the record zero-filled, so a field whose default is 0, false or blank would look
// right even if Init_Current_Instrm skipped it. Giving fields such as dist, tilted or name another
// value first makes such an omission show.
TEST_F(Instrm_Test, InitSetsEveryDefault) {
    // Scribble over every field, then check that the defaults come back.
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.name = "x";
    c.det_type = "y";
    c.dist = c.vert_size = c.horiz_size = c.anode_gap = c.cathode_gap = 7;
    c.nz = c.nx = c.igeom = c.ipsd = c.num_ang = c.num_disp = c.reserved = 3;
    c.tilted = c.limits_given = c.range_time_given = c.shifts_given = c.alphas_given = c.sigma_alphas_given =
        c.resol_surface_given = true;
    c.det_rotation[0][1] = 5;
    c.ga_d = c.nu_d = 4;
    c.tilt_angles = {1, 2, 3};
    c.e1 = c.e2 = c.e3 = {9, 9, 9};
    // num_ang was set to 3 above, so slot 14 lies beyond the motors in use. Init_Current_Instrm
    // has to clear the arrays up to Max_Ang_Motors and not stop at the count.
    c.ang_names[14] = "m15";
    c.ang_limits[14] = {1, 2};
    c.ang_offsets[14] = 1;
    c.ang_velocity[14] = 8;
    // The same holds for the displacement motors: slot 9 lies beyond a num_disp of 3 and must
    // still be blanked.
    c.disp_names[9] = "d10";
    c.disp_limits[9] = {1, 2};
    c.disp_offsets[9] = 1;
    c.det_offsets = {1, 1, 1};
    c.alpha_file = "a.dat";
    Init_Current_Instrm();

    EXPECT_EQ(c.info, "Current_Instrument");
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.geom, "Eulerian_4C");
    EXPECT_EQ(c.bl_frame, "z-up");
    EXPECT_EQ(c.dist_units, "mm");
    EXPECT_EQ(c.rot_order, "xyz");
    EXPECT_EQ(c.angl_units, "deg");
    EXPECT_EQ(c.det_type, "");
    EXPECT_EQ(c.data_ordering, "unknown");
    // The table copies the values after Init_Current_Instrm has run, so it must stay below that
    // call. Each row carries the field name because one shared loop does the comparing and the
    // failure line alone would not tell which field is wrong.
    const struct {
        const char* field;
        float value, expected;
    } reals[] = {
        {"dist", c.dist, 0},
        {"wave", c.wave, 0.5f},
        {"wave_min", c.wave_min, 0.5f},
        {"wave_max", c.wave_max, 0.5f},
        {"vert_size", c.vert_size, 0},
        {"horiz_size", c.horiz_size, 0},
        {"anode_gap", c.anode_gap, 0},
        {"cathode_gap", c.cathode_gap, 0},
        {"ga_d", c.ga_d, 0},
        {"nu_d", c.nu_d, 0},
        {"gam_plus_limits min", c.gam_plus_limits[0], 0},
        {"gam_plus_limits max", c.gam_plus_limits[1], 140},
        {"gam_minus_limits min", c.gam_minus_limits[0], 0},
        {"gam_minus_limits max", c.gam_minus_limits[1], 0},
        {"nu_limits min", c.nu_limits[0], -15},
        {"nu_limits max", c.nu_limits[1], 15},
        {"d_min", c.d_min, 0.5f},
        {"x_limits min", c.x_limits[0], 0},
        {"x_limits max", c.x_limits[1], 40},
        {"z_limits min", c.z_limits[0], 0},
        {"z_limits max", c.z_limits[1], 40},
    };
    // Exact comparison works here because expected values such as 0.5, 140 and -15 have exact
    // float forms. EXPECT_EQ goes on after a mismatch, so one run lists all wrong fields.
    for (const auto& r : reals) EXPECT_EQ(r.value, r.expected) << r.field;
    const struct {
        const char* field;
        int32_t value, expected;
    } ints[] = {{"nz", c.nz, 0},           {"nx", c.nx, 0},           {"igeom", c.igeom, 0}, {"ipsd", c.ipsd, 0},
                {"num_ang", c.num_ang, 0}, {"num_disp", c.num_disp, 0}, {"reserved", c.reserved, 0}};
    for (const auto& r : ints) EXPECT_EQ(r.value, r.expected) << r.field;
    const struct {
        const char* field;
        bool value;
    } flags[] = {{"tilted", c.tilted},
                 {"limits_given", c.limits_given},
                 {"range_time_given", c.range_time_given},
                 {"shifts_given", c.shifts_given},
                 {"alphas_given", c.alphas_given},
                 {"sigma_alphas_given", c.sigma_alphas_given},
                 {"resol_surface_given", c.resol_surface_given}};
    for (const auto& f : flags) EXPECT_FALSE(f.value) << f.field;
    EXPECT_EQ(c.det_rotation, Identity());
    EXPECT_EQ(c.tilt_angles, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(c.e1, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(c.e2, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(c.e3, (std::array<float, 3>{0, 0, 1}));
    for (int i = 0; i < Max_Ang_Motors; ++i) {
        EXPECT_EQ(c.ang_names[i], "") << i;
        EXPECT_EQ(c.ang_limits[i], (std::array<float, 2>{0, 0})) << i;
        EXPECT_EQ(c.ang_offsets[i], 0.0f) << i;
        // Velocity is the one motor field in this loop whose default is not zero or blank.
        EXPECT_EQ(c.ang_velocity[i], 1.0f) << i;
    }
    for (int i = 0; i < Max_Disp_Motors; ++i) {
        EXPECT_EQ(c.disp_names[i], "") << i;
        EXPECT_EQ(c.disp_limits[i], (std::array<float, 2>{0, 0})) << i;
        EXPECT_EQ(c.disp_offsets[i], 0.0f) << i;
    }
    EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(c.alpha_file, "");
}

// Init_Current_Instrm resets the scalar fields and flags but leaves allocated tables, the sizes of
// the resolution surface, Current_Instrm_Set and the orientation alone. After it, a table can hold
// old values while its flag is false, so the flag and not the table size tells whether the data
// count.
TEST_F(Instrm_Test, InitKeepsTablesSizesAndState) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.alphas = Matrix<float>(4, 5, 2.0f);
    c.alphas_given = true;
    c.shifts.assign(5, 1.0f);
    c.range_time.resize(2);
    // The surface sizes live in fields of their own beside the table. They must survive together
    // with it, or 3 x 6 data would be left with sizes that disagree.
    c.resol_surface_rows = 3;
    c.resol_surface_cols = 6;
    c.resol_surface = Matrix<float>(3, 6);
    Current_Instrm_Set = true;
    Set_Current_Orient(1.5f, Identity());
    Init_Current_Instrm();
    EXPECT_EQ(c.alphas.rows(), 4);
    EXPECT_EQ(c.alphas.cols(), 5);
    // Matrix indices start at 1, so (4, 5) is the last element of the 4 x 5 table.
    EXPECT_EQ(c.alphas(4, 5), 2.0f);
    EXPECT_FALSE(c.alphas_given);
    EXPECT_EQ(c.shifts.size(), 5u);
    EXPECT_EQ(c.range_time.size(), 2u);
    EXPECT_EQ(c.resol_surface_rows, 3);
    EXPECT_EQ(c.resol_surface_cols, 6);
    EXPECT_EQ(c.resol_surface.rows(), 3);
    EXPECT_TRUE(Current_Instrm_Set);
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.wave, 1.5f);
}

TEST_F(Instrm_Test, BuiltInInstruments) {
    // Only what differs between the instruments is listed. nx and nz also give the expected table
    // sizes, gap is checked against both the anode and the cathode gap, and motor1 with m1min and
    // m1max describes the first motor, the other three being the same in both instruments.
    struct Case {
        const char* label;
        bool laue;
        // An empty optional keeps the built-in range, 0.7 to 5.5 for Laue. With {1, 3} the Laue
        // record gets wave_min 1 and wave_max 3.
        std::optional<std::array<float, 2>> wlimits;
        const char* info;
        const char* name;
        const char* geom;
        int igeom;
        float wmin, wmax, horiz, vert;
        int nx, nz;
        float gap;
        const char* motor1;
        float m1min, m1max, wave;
    };
    const Case cases[] = {
        {"laue", true, std::nullopt, "Default Laue diffractrometer", "LaueDiff", "Laue", 3, 0.7f, 5.5f, 256, 198,
         2560, 1980, 0, "gamm", 2, 175, 2.0f},
        {"laue wlimits", true, std::array<float, 2>{1.0f, 3.0f}, "Default Laue diffractrometer", "LaueDiff", "Laue", 3,
         1.0f, 3.0f, 256, 198, 2560, 1980, 0, "gamm", 2, 175, 2.0f},
        {"four-circle", false, std::nullopt, "Default 4-cercles diffractrometer", "4C-Diff", "4C-Diff High-Ch", 2,
         0.5f, 0.5f, 64, 64, 32, 32, 2, "2Theta", 2, 130, 0.71f},
        // wlimits without laue changes nothing
        {"four-circle wlimits", false, std::array<float, 2>{1.0f, 3.0f}, "Default 4-cercles diffractrometer", "4C-Diff",
         "4C-Diff High-Ch", 2, 0.5f, 0.5f, 64, 64, 32, 32, 2, "2Theta", 2, 130, 0.71f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // The previous pass left this flag true. Clearing it means that the check at the end of
        // the loop can only pass through Set_Default_Instrument.
        Current_Instrm_Set = false;
        Init_Current_Instrm();
        Current_Instrm.ang_offsets[0] = 1.25f;  // kept
        Current_Instrm.ang_names[7] = "old";    // blanked
        Current_Instrm.num_disp = 2;
        Current_Instrm.disp_names[0] = "dx";
        Current_Instrm.det_offsets = {1, 2, 3};
        Set_Default_Instrument(k.laue, k.wlimits);
        const DIFFRACTOMETER_TYPE& c = Current_Instrm;
        EXPECT_EQ(c.info, k.info);
        EXPECT_EQ(c.name, k.name);
        EXPECT_EQ(c.geom, k.geom);
        EXPECT_EQ(c.igeom, k.igeom);
        EXPECT_EQ(c.wave_min, k.wmin);
        EXPECT_EQ(c.wave_max, k.wmax);
        EXPECT_EQ(c.wave, 0.5f);  // the wavelength goes to the orientation only
        EXPECT_EQ(c.dist, 488.0f);
        EXPECT_EQ(c.horiz_size, k.horiz);
        EXPECT_EQ(c.vert_size, k.vert);
        EXPECT_EQ(c.nx, k.nx);
        EXPECT_EQ(c.nz, k.nz);
        EXPECT_EQ(c.cathode_gap, k.gap);
        EXPECT_EQ(c.anode_gap, k.gap);
        EXPECT_EQ(c.bl_frame, "z-up");
        EXPECT_EQ(c.dist_units, "mm");
        EXPECT_EQ(c.angl_units, "deg");
        EXPECT_EQ(c.det_type, "Flat_rect");
        EXPECT_EQ(c.ipsd, 2);
        EXPECT_EQ(c.num_ang, 4);
        EXPECT_EQ(c.num_disp, 0);
        const char* names[4] = {k.motor1, "Omega", "Chi", "Phi"};
        const float lims[4][2] = {{k.m1min, k.m1max}, {1, 49}, {77, 202}, {-180, 180}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.ang_names[i], names[i]);
            EXPECT_EQ(c.ang_limits[i][0], lims[i][0]);
            EXPECT_EQ(c.ang_limits[i][1], lims[i][1]);
        }
        // Names beyond the four motors are blanked, including the "old" put into slot 7.
        for (int i = 4; i < Max_Ang_Motors; ++i) EXPECT_EQ(c.ang_names[i], "");
        // Set_Default_Instrument is not a full reset: an angular offset set earlier survives it.
        // Whoever needs zero offsets has to call Init_Current_Instrm before it.
        EXPECT_EQ(c.ang_offsets[0], 1.25f);
        EXPECT_EQ(c.disp_names[0], "");
        EXPECT_EQ(c.det_offsets, (std::array<float, 3>{0, 0, 0}));
        // The table has nz rows and nx columns, 1980 x 2560 for Laue. It is filled with 1 although
        // alphas_given stays false, so a false flag does not mean that the table is empty.
        EXPECT_EQ(c.alphas.rows(), k.nz);
        EXPECT_EQ(c.alphas.cols(), k.nx);
        EXPECT_EQ(c.alphas(k.nz, k.nx), 1.0f);
        EXPECT_FALSE(c.alphas_given);
        // There is one shift per horizontal pixel, hence nx zeros and not nz.
        EXPECT_EQ(c.shifts, std::vector<float>(static_cast<std::size_t>(k.nx), 0.0f));
        EXPECT_TRUE(Current_Instrm_Set);
        EXPECT_TRUE(Current_Orient.orient_set);
        EXPECT_EQ(Current_Orient.wave, k.wave);
        EXPECT_EQ(Current_Orient.ub, Builtin_UB);
        EXPECT_EQ(Current_Orient.setting, Identity());
    }
}

// The Laue alphas table holds 1980 x 2560 = 5068800 floats, about 20 MB. Switching to the
// four-circle instrument must replace it by a 32 x 32 one rather than keep the larger size.
TEST_F(Instrm_Test, LaueThenFourCircleReleasesTheLargeTables) {
    Init_Current_Instrm();
    Set_Default_Instrument(true);
    EXPECT_EQ(Current_Instrm.alphas.rows(), 1980);
    EXPECT_EQ(Current_Instrm.alphas.cols(), 2560);
    Set_Default_Instrument(false);
    EXPECT_EQ(Current_Instrm.alphas.rows(), 32);
    EXPECT_EQ(Current_Instrm.alphas.cols(), 32);
    EXPECT_EQ(Current_Instrm.shifts.size(), 32u);
    // a clean record afterwards keeps the table with its flag false
    Current_Instrm.alphas_given = true;
    Init_Current_Instrm();
    EXPECT_EQ(Current_Instrm.alphas.rows(), 32);
    EXPECT_FALSE(Current_Instrm.alphas_given);
    EXPECT_TRUE(Current_Instrm_Set);
}

// ---- Current orientation ----

TEST_F(Instrm_Test, OrientationForms) {
    // The three rows differ from each other, so exchanged rows are noticed, and the determinant is
    // 0.0122, so an inverse exists.
    const Mat3 ub = {{{0.1f, 0.2f, 0.0f}, {0.0f, 0.3f, 0.05f}, {0.02f, 0.0f, 0.4f}}};
    Set_Current_Orient(1.2f, ub);
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.wave, 1.2f);
    EXPECT_EQ(Current_Orient.ub, ub);
    EXPECT_EQ(Current_Orient.setting, Identity());
    // A copy is needed because the next call overwrites the global record.
    const ORIENTATION_TYPE without = Current_Orient;

    Set_Current_Orient(1.2f, ub, Identity());
    EXPECT_EQ(Current_Orient.ub, without.ub);
    EXPECT_EQ(Current_Orient.ub_inv, without.ub_inv);

    // setting vectors that swap x and y: e1 = (0,1,0), e2 = (1,0,0), e3 = z
    const Mat3 swap = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    // The setting acts on the rows of UB: with x and y swapped, the stored row 0 becomes (0, 0.3,
    // 0.05), the second row given. The stored ub is therefore not the matrix passed in unless the
    // setting is the identity.
    Set_Current_Orient(0.9f, ub, swap);
    EXPECT_EQ(Current_Orient.ub[0], ub[1]);
    EXPECT_EQ(Current_Orient.ub[1], ub[0]);
    EXPECT_EQ(Current_Orient.ub[2], ub[2]);
    EXPECT_EQ(Current_Orient.setting, swap);
    EXPECT_EQ(Current_Orient.wave, 0.9f);

    // a second call replaces every field, the setting too
    Set_Current_Orient(2.0f, Identity());
    EXPECT_EQ(Current_Orient.setting, Identity());
    EXPECT_EQ(Current_Orient.ub_inv, Identity());
    // The inverse of 2 times the identity is 0.5 times the identity. Both are powers of two and
    // exact in float, which allows comparing with == instead of a tolerance.
    Mat3 two{}, half{};
    for (int i = 0; i < 3; ++i) {
        two[i][i] = 2;
        half[i][i] = 0.5f;
    }
    Set_Current_Orient(2.0f, two);
    EXPECT_EQ(Current_Orient.ub_inv, half);
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// A large cell gives a tiny but valid determinant. A fixed cut-off of 1e-5, for example, would
// reject this UB with its 5e-6, so the singularity test must let such values through.
TEST_F(Instrm_Test, OrientationOfALargeCellAndASingularUB) {
    // A cell of 2e5 A^3: UB = B of a cube of edge 58.48 A, det = 1/V = 5e-6.
    const float a = std::cbrt(2.0e5f);
    Mat3 ub{};
    for (int i = 0; i < 3; ++i) ub[i][i] = 1.0f / a;
    Clear_Error();
    Set_Current_Orient(1.0f, ub);
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The tolerance scales with the edge: 1e-3 of 58.48 is about 0.058 A.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Current_Orient.ub_inv[i][i], a, 1e-3 * a);

    // The second row is twice the first, so the determinant is -2 - 4 + 6 = 0, computed without
    // rounding from small integers.
    const Mat3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
    Clear_Error();
    Set_Current_Orient(1.0f, singular);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "MATINV3_R@MATHS: Determinant is zero, singular matrix!");
    // This failure sets ierr but leaves flag false, unlike the folder errors, which set both.
    // Callers have to look at ierr to notice it.
    EXPECT_FALSE(Lib_Error.flag);
    // The orientation still counts as set and keeps the singular matrix, so orient_set alone does
    // not promise a usable ub_inv.
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.ub, singular);
}
