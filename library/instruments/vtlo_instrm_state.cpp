// The current instrument and orientation: defaults, the two built-in
// instruments and the storing of an orientation.
#include <algorithm>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

DIFFRACTOMETER_TYPE Current_Instrm;
// Update_Current_Instrm_File refuses to run while this is false. Set_Default_Instrument sets it;
// Init_Current_Instrm leaves it alone.
bool Current_Instrm_Set = false;
ORIENTATION_TYPE Current_Orient;

namespace {

// The braces zero the whole matrix, so only the diagonal has to be written.
Instrm_Mat3 identity3() {
    Instrm_Mat3 m{};
    for (int i = 0; i < 3; ++i) m[i][i] = 1.0f;
    return m;
}

// The built-in orientation matrix of both default instruments.
const Instrm_Mat3 Builtin_UB = {{{-0.0989455f, 0.0045075f, -0.1588914f},
                                 {0.0671905f, -0.1487497f, -0.0460609f},
                                 {-0.1005396f, -0.0642365f, 0.0607861f}}};

}  // namespace

// The search is case-sensitive and accepts "Laue" anywhere in the geometry text, so the wording of
// geom decides the answer.
bool Is_Laue_Instrument(const DIFFRACTOMETER_TYPE& instrm) {
    return instrm.geom.find("Laue") != std::string::npos;
}

// The text is lowered first, so "Z-Down" counts as well as "z-down"; the default "z-up" gives
// false.
bool Instrm_Z_Down(std::string_view bl_frame) { return Lower_Case(bl_frame).find("down") != std::string::npos; }

// Resets the instrument record only: Current_Orient is untouched. The alphas and shifts arrays
// keep their contents too, and just their "given" flags are dropped.
void Init_Current_Instrm() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.info = "Current_Instrument";
    c.name.clear();
    c.geom = "Eulerian_4C";
    c.bl_frame = "z-up";
    c.dist_units = "mm";
    c.rot_order = "xyz";
    c.angl_units = "deg";
    c.det_type.clear();
    c.data_ordering = "unknown";
    c.dist = 0;
    c.wave = c.wave_min = c.wave_max = 0.5f;
    c.vert_size = c.horiz_size = 0;
    c.anode_gap = c.cathode_gap = 0;
    c.nz = c.nx = 0;
    c.tilted = false;
    c.det_rotation = identity3();
    c.ga_d = c.nu_d = 0;
    c.tilt_angles = {0, 0, 0};
    c.igeom = 0;
    c.ipsd = 0;
    c.e1 = {1, 0, 0};
    c.e2 = {0, 1, 0};
    c.e3 = {0, 0, 1};
    // The ranges that follow hold default values even though this flag says that none were given.
    c.limits_given = false;
    c.gam_plus_limits = {0, 140};
    c.gam_minus_limits = {0, 0};
    c.nu_limits = {-15, 15};
    c.d_min = 0.5f;
    c.x_limits = {0, 40};
    c.z_limits = {0, 40};
    c.num_ang = 0;
    for (auto& s : c.ang_names) s.clear();
    for (auto& l : c.ang_limits) l = {0, 0};
    c.ang_offsets.fill(0);
    c.ang_velocity.fill(1.0f);
    c.num_disp = 0;
    for (auto& s : c.disp_names) s.clear();
    for (auto& l : c.disp_limits) l = {0, 0};
    c.disp_offsets.fill(0);
    c.reserved = 0;
    c.det_offsets = {0, 0, 0};
    c.range_time_given = false;
    c.shifts_given = false;
    c.alphas_given = false;
    c.sigma_alphas_given = false;
    c.alpha_file.clear();
    c.resol_surface_given = false;
}

// Fills the record for one of two built-in instruments, then stores the matching orientation.
// Fields not assigned here, such as rot_order and tilt_angles, keep what they held. wlimits is
// read only when laue is true.
void Set_Default_Instrument(bool laue, std::optional<std::array<float, 2>> wlimits) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    for (auto& l : c.disp_limits) l = {0, 0};
    c.disp_offsets.fill(0);
    c.det_offsets = {0, 0, 0};
    // Clearing has to precede the branches, which fill slot 0 of the angle names and limits.
    for (auto& l : c.ang_limits) l = {0, 0};
    for (auto& s : c.ang_names) s.clear();
    for (auto& s : c.disp_names) s.clear();
    c.e1 = {1, 0, 0};
    c.e2 = {0, 1, 0};
    c.e3 = {0, 0, 1};

    // Each branch must set this; it goes to Current_Orient at the end, not into the instrument
    // record.
    float wave;
    if (laue) {
        c.info = "Default Laue diffractrometer";
        c.name = "LaueDiff";
        c.geom = "Laue";
        c.igeom = 3;
        if (wlimits) {
            c.wave_min = (*wlimits)[0];
            c.wave_max = (*wlimits)[1];
        } else {
            c.wave_min = 0.7f;
            c.wave_max = 5.5f;
        }
        // The sizes and counts belong together: 256/2560 and 198/1980 are both 0.1, so change them
        // in pairs.
        c.dist = 488.0f;
        c.horiz_size = 256.0f;
        c.vert_size = 198.0f;
        c.nx = 2560;
        c.nz = 1980;
        c.cathode_gap = 0;
        c.anode_gap = 0;
        c.ang_names[0] = "gamm";
        c.ang_limits[0] = {2.0f, 175.0f};
        wave = 2.0f;
    } else {
        c.info = "Default 4-cercles diffractrometer";
        c.name = "4C-Diff";
        // Cut to the field length. The text has no "Laue" in it, so Is_Laue_Instrument is false
        // for this instrument.
        c.geom = std::string("4C-Diff High-Chi, Eulerian cradle").substr(0, Instrm_Geom_Len);
        c.igeom = 2;
        c.dist = 488.0f;
        // Here 64/32 gives 2.0 in both directions, equal to the two gaps below.
        c.horiz_size = 64.0f;
        c.vert_size = 64.0f;
        c.nx = 32;
        c.nz = 32;
        c.cathode_gap = 2.0f;
        c.anode_gap = 2.0f;
        c.ang_names[0] = "2Theta";
        c.ang_limits[0] = {2.0f, 130.0f};
        wave = 0.71f;
    }
    c.bl_frame = "z-up";
    c.dist_units = "mm";
    c.angl_units = "deg";
    c.det_type = "Flat_rect";
    c.ipsd = 2;
    // Four angles: slot 0 comes from the branch above ("gamm" or "2Theta"), slots 1 to 3 are
    // filled here for both instruments.
    c.num_ang = 4;
    c.num_disp = 0;
    c.ang_names[1] = "Omega";
    c.ang_limits[1] = {1.0f, 49.0f};
    c.ang_names[2] = "Chi";
    c.ang_limits[2] = {77.0f, 202.0f};
    c.ang_names[3] = "Phi";
    c.ang_limits[3] = {-180.0f, 180.0f};
    // Sized from nz and nx, so this must follow the branches: 1980 by 2560 ones for Laue, 32 by 32
    // otherwise. shifts gets one zero for each of the nx columns.
    c.alphas = Matrix<float>(c.nz, c.nx, 1.0f);
    c.shifts.assign(static_cast<std::size_t>(c.nx), 0.0f);
    Set_Current_Orient(wave, Builtin_UB);
    Current_Instrm_Set = true;
}

namespace {

// Both Set_Current_Orient overloads end here, so ub, its inverse and the setting are replaced
// together. ub is stored as passed; any product with the setting must already be in it.
void store_orient(float wave, const Instrm_Mat3& ub, const Instrm_Mat3& setting) {
    ORIENTATION_TYPE& o = Current_Orient;
    o.setting = setting;
    o.ub = ub;
    o.orient_set = true;
    o.wave = wave;
    // The views work directly on the stored arrays, so o.ub has to be assigned before the inverse
    // is computed into o.ub_inv.
    Mat_View<const float> a(o.ub);
    Mat_View<float> ainv(o.ub_inv);
    Inverse_Matrix3_Scaled(a, ainv);
}

}  // namespace

void Set_Current_Orient(float wave, const Instrm_Mat3& ub) { store_orient(wave, ub, identity3()); }

// Stores the product setting * ub, not ub itself. A setting with rows (0,1,0), (1,0,0), (0,0,1)
// swaps the first two rows of ub; the identity leaves ub unchanged, as in the two-argument form.
void Set_Current_Orient(float wave, const Instrm_Mat3& ub, const Instrm_Mat3& setting) {
    // A separate matrix is needed because every element of ub is read for more than one element of
    // the product, and ub may refer to Current_Orient.ub.
    Instrm_Mat3 prod{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int k = 0; k < 3; ++k) s += setting[i][k] * ub[k][j];
            prod[i][j] = s;
        }
    store_orient(wave, prod, setting);
}

}  // namespace vtlo
