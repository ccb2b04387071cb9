// The two built-in instruments: a Laue diffractometer with a large flat
// detector and a four-circle one with a small flat detector, each with a
// built-in orientation.
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

void Legacy_Set_Default_Instrument(std::optional<bool> laue, std::optional<std::array<float, 2>> wave_limits) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // displacement motors and detector offsets: none
    c.disp_limits = vtlo::Col_Matrix<float>(10, 2, 0.0f);
    c.disp_offsets.fill(0.0f);
    for (vtlo::Fixed_String& s : c.disp_names) s.Clear();
    c.det_offsets = {0.0f, 0.0f, 0.0f};
    // angular motors: names and limits cleared, offsets and velocities kept
    c.ang_limits = vtlo::Col_Matrix<float>(15, 2, 0.0f);
    for (vtlo::Fixed_String& s : c.ang_names) s.Clear();
    c.e1 = {1.0f, 0.0f, 0.0f};
    c.e2 = {0.0f, 1.0f, 0.0f};
    c.e3 = {0.0f, 0.0f, 1.0f};

    float wave = 0.0f;
    if (laue) {
        c.info = "Default Laue diffractrometer";
        c.name = "LaueDiff";
        c.geom = "Laue";
        c.igeom = 3;
        if (wave_limits) {
            c.wave_min = (*wave_limits)[0];
            c.wave_max = (*wave_limits)[1];
        } else {
            c.wave_min = 0.7f;
            c.wave_max = 5.5f;
        }
        c.horiz_size = 256.0f;
        c.vert_size = 198.0f;
        c.horiz_pixels = 2560;
        c.vert_pixels = 1980;
        c.anode_gap = 0.0f;
        c.cathode_gap = 0.0f;
        c.ang_names(1) = "Gamma";
        c.ang_limits(1, 2) = 175.0f;
        wave = 2.0f;
    } else {
        c.info = "Default 4-cercles diffractrometer";
        c.name = "4C-Diff";
        c.geom = "4C-Diff High-Chi, Eulerian cradle";  // cut to the field's 15 characters
        c.igeom = 2;
        c.horiz_size = 64.0f;
        c.vert_size = 64.0f;
        c.horiz_pixels = 32;
        c.vert_pixels = 32;
        c.anode_gap = 2.0f;
        c.cathode_gap = 2.0f;
        c.ang_names(1) = "2Theta";
        c.ang_limits(1, 2) = 130.0f;
        wave = 0.71f;
    }

    c.dist_det = 488.0f;
    c.bl_frame = "z-up";
    c.dist_units = "mm";
    c.angl_units = "deg";
    c.det_type = "Flat_rect";
    c.ipsd = 2;
    c.num_ang = 4;
    c.num_disp = 0;
    c.ang_limits(1, 1) = 2.0f;
    c.ang_names(2) = "Omega";
    c.ang_limits(2, 1) = 1.0f;
    c.ang_limits(2, 2) = 49.0f;
    c.ang_names(3) = "Chi";
    c.ang_limits(3, 1) = 77.0f;
    c.ang_limits(3, 2) = 202.0f;
    c.ang_names(4) = "Phi";
    c.ang_limits(4, 1) = -180.0f;
    c.ang_limits(4, 2) = 180.0f;

    // uniform efficiencies, in the shape every reader of the record uses:
    // vert_pixels rows by horiz_pixels columns
    c.alphas = vtlo::Col_Matrix<float>();
    c.alphas = vtlo::Col_Matrix<float>(c.vert_pixels, c.horiz_pixels, 1.0f);

    Legacy_Set_Current_Orient(wave, vtlo::Col_Mat3<float>::Rows({{{-0.0989455f, 0.0045075f, -0.1588914f},
                                                                  {0.0671905f, -0.1487497f, -0.0460609f},
                                                                  {-0.1005396f, -0.0642365f, 0.0607861f}}}));
    Current_Instrm_Set = true;
}

}  // namespace vtlo_legacy
