// The defaults of the current instrument.
#include <utility>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

namespace vtlo_legacy {

// Replaces the whole record with a fresh one, then writes the defaults that are not blank or zero.
// Read_Current_Instrm calls it once the file is open and before the first keyword, so a keyword
// the file leaves out keeps the value set here.
void Legacy_Init_Current_Instrm() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // the three tables of run-time size and the two resolution counts stay
    Legacy_Array3<float> range_time = std::move(c.range_time);
    vtlo::Col_Matrix<float> alphas = std::move(c.alphas);
    vtlo::Col_Matrix<float> resol_surface = std::move(c.resol_surface);
    const int32_t resol_ncols = c.resol_ncols;
    const int32_t resol_nrows = c.resol_nrows;

    // The tables must be moved out before this assignment, which would replace them. The flags
    // that say a table was given do not survive it, so a kept table can stand beside a false flag.
    c = DIFFRACTOMETER_TYPE{};  // blank texts, zeros, false flags
    c.info = "Current_Instrument";
    c.geom = "Eulerian_4C";
    c.bl_frame = "z-up";
    c.dist_units = "mm";
    c.rot_order = "xyz";
    c.angl_units = "deg";
    c.wave = 0.5f;
    // Both limits equal the wavelength, as after a WAVE line.
    c.wave_min = 0.5f;
    c.wave_max = 0.5f;
    c.det_matrix = vtlo::Col_Mat3<float>::Rows({{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}});
    c.e1 = {1.0f, 0.0f, 0.0f};
    c.e2 = {0.0f, 1.0f, 0.0f};
    c.e3 = {0.0f, 0.0f, 1.0f};
    c.gamma_pos_limits = {0.0f, 140.0f};
    c.gamma_neg_limits = {0.0f, 0.0f};
    c.nu_limits = {-15.0f, 15.0f};
    c.d_min = 0.5f;
    c.x_limits = {0.0f, 40.0f};
    c.z_limits = {0.0f, 40.0f};
    c.ang_velocity.fill(1.0f);

    c.range_time = std::move(range_time);
    c.alphas = std::move(alphas);
    c.resol_surface = std::move(resol_surface);
    c.resol_ncols = resol_ncols;
    c.resol_nrows = resol_nrows;
}

}  // namespace vtlo_legacy
