// The time-of-flight flat detector: its block and the conversion between
// beam direction with wavelength and detector position with time.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

TOF_DETECTOR_BLOCK_TYPE TOF_Detector_Block;

void Set_TOF_Detector_Block(float flight_path, float sample_det_distance, float det_width, float det_height,
                            float x_offset, float y_offset, float z_offset, float time_offset, float time_factor,
                            int32_t n_pix_x, int32_t n_pix_z) {
    // The values are matched to the members by position, so their order here must follow the
    // declaration of the type.
    TOF_Detector_Block = {flight_path, sample_det_distance, det_width, det_height, x_offset, y_offset,
                          z_offset,    time_offset,         time_factor, n_pix_x,  n_pix_z};
}

// A negative code goes from wave, nu and gamma to position, pixel and time; other codes go from
// pixel and time back. The function sets failed to true but does not clear it, so the caller must
// do so first. Set_TOF_Detector_Block has to supply the block beforehand.
void TOF_Detector_Convert(int32_t code, float ga_d, float& wave, float& nu, float& gamma, float& x, float& z,
                          float& pixel_x, float& time, float& pixel_z, bool& failed) {
    const TOF_DETECTOR_BLOCK_TYPE& b = TOF_Detector_Block;
    // A block without sizes, pixels or time factor converts nothing.
    if (b.Det_Width == 0.0f || b.Det_Height == 0.0f || b.Time_Factor == 0.0f || b.N_Pix_X == 0 || b.N_Pix_Z == 0) {
        failed = true;
        return;
    }
    // Pixels are counted from the detector centre. The halves use integer division, so 255 pixels
    // allow -127 to 127.
    const float half_x = static_cast<float>(b.N_Pix_X / 2), half_z = static_cast<float>(b.N_Pix_Z / 2);
    const float d = b.Sample_Det_Distance + b.Y_Offset;
    if (code < 0) {
        const float delta = gamma - ga_d;
        // From 90 degrees on, the beam does not meet the detector plane in front of the sample,
        // although the tangent would still give a number.
        if (!(std::fabs(delta) < 90.0f)) {
            failed = true;
            return;
        }
        const float t = Legacy_Tand_Sp(delta);
        // bx and bz are measured from the beam geometry and x and z from the detector centre; the
        // offsets separate the two. The flight length needs bx and bz.
        const float bx = d * t;
        x = bx - b.X_Offset;
        pixel_x = x * static_cast<float>(b.N_Pix_X) / b.Det_Width;
        // The root times d is the horizontal distance to the point hit, d / cos(delta), and the
        // tangent of nu raises it to its height.
        const float bz = std::sqrt(t * t + 1.0f) * d * Legacy_Tand_Sp(nu);
        z = bz - b.Z_Offset;
        pixel_z = z * static_cast<float>(b.N_Pix_Z) / b.Det_Height;
        if (!(std::fabs(pixel_x) <= half_x) || !(std::fabs(pixel_z) <= half_z)) {
            failed = true;
            return;
        }
        // Time is proportional to total path times wavelength. With a path of 10, wave 2, factor 4
        // and offset 1 it is 20 / 4 - 1 = 4, and the last line of the function inverts this: (1 +
        // 4) * 4 / 10 = 2.
        time = (std::sqrt(bx * bx + d * d + bz * bz) + b.Flight_Path) * wave / b.Time_Factor - b.Time_Offset;
        return;
    }
    if (!(std::fabs(pixel_x) <= half_x) || !(std::fabs(pixel_z) <= half_z)) {
        failed = true;
        return;
    }
    x = pixel_x * b.Det_Width / static_cast<float>(b.N_Pix_X);
    z = pixel_z * b.Det_Height / static_cast<float>(b.N_Pix_Z);
    const float bx = b.X_Offset + x;
    const float r = std::sqrt(bx * bx + d * d);
    const float bz = b.Z_Offset + z;
    // The arctangent is the angle from the detector centre line, so the detector's own angle ga_d
    // is added back.
    gamma = Legacy_Atan2d_Sp(bx, d) + ga_d;
    nu = Legacy_Atan2d_Sp(bz, r);
    wave = (b.Time_Offset + time) * b.Time_Factor / (std::sqrt(bz * bz + r * r) + b.Flight_Path);
}

}  // namespace vtlo_legacy
