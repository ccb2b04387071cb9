// Conversions between detector pixels and beam angles for the three
// detector shapes of the detector block.
#include <cmath>
#include <initializer_list>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"

namespace vtlo_legacy {

namespace {

// Converts between a pixel's column and row and the beam angles gamma and nu, by way of a point on
// the detector surface. Shape, distance, pixel size and offsets come from the shared Det_
// variables, which must be set beforehand. A direction of 0 or more goes from pixel to angles, a
// negative one from angles to pixel. Results are built in locals and stored only when finite, and
// status stays -1 until a conversion succeeds.
constexpr double Deg_To_Rad = 0.017453292519943295;

bool Finite(std::initializer_list<float> v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// A block whose distance or pixel size is 0 (or not a number) converts
// nothing.
bool Block_Usable() {
    return Det_Distance != 0.0f && Det_Pixel_Width != 0.0f && Det_Pixel_Height != 0.0f &&
           Finite({Det_Distance, Det_Pixel_Width, Det_Pixel_Height, Det_Offset_X, Det_Offset_Y, Det_Offset_Z});
}

// Pixels count from 0, so the centre of 256 columns is 127.5, between two pixels.
float Centre_Column() { return 0.5f * static_cast<float>(Det_Columns - 1); }
float Centre_Row() { return 0.5f * static_cast<float>(Det_Rows - 1); }

// Both bounds are strict: with 256 columns, 0 and 255 themselves count as outside.
bool Inside_Column(float column) { return column > 0.0f && column < static_cast<float>(Det_Columns - 1); }
bool Inside_Row(float row) { return row > 0.0f && row < static_cast<float>(Det_Rows - 1); }

float To_Radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * Deg_To_Rad); }

}  // namespace

void Convert_Pixel_Angles(int32_t direction, float gamma_d, float& gamma, float& nu, float& x, float& z,
                          float& column, float& row, int32_t& status) {
    status = -1;
    if (Det_Type < 1 || Det_Type > 3 || !Block_Usable()) return;
    const float d = Det_Distance, ox = Det_Offset_X, oy = Det_Offset_Y, oz = Det_Offset_Z;
    const float cx = Centre_Column(), cz = Centre_Row();
    if (direction >= 0) {
        // Columns grow towards negative x: with centre 127.5 and width 2, column 117.5 lies at
        // +20.
        const float lx = (cx - column) * Det_Pixel_Width;
        float lz = 0.0f, px = 0.0f, py = 0.0f, pz = 0.0f;
        switch (Det_Type) {
        case 1: {
            lz = (cz - row) * Det_Pixel_Height;
            // The surface is curved vertically with radius d, so the height lz is an arc length
            // and lz / d an angle in radians, which is why std::cos is used and not the degree
            // routine.
            const float e = lz / d;
            px = ox + lx;
            py = d * std::cos(e) + oy;
            pz = d * std::sin(e) + oz;
            break;
        }
        case 2:
            // Rows grow upwards on this flat shape and downwards on the other two; the reverse
            // conversion has the matching signs.
            lz = (row - cz) * Det_Pixel_Height;
            px = ox + lx;
            py = d + oy;
            pz = oz + lz;
            break;
        default: {
            lz = (cz - row) * Det_Pixel_Height;
            // Here the curve is horizontal, so lx is the arc and the height stays straight.
            const float a = lx / d;
            px = d * std::sin(a) + ox;
            py = d * std::cos(a) + oy;
            pz = oz + lz;
            break;
        }
        }
        // gamma_d is the detector's own angle, and the point's sideways angle is added to it. No
        // inside test is made in this direction.
        const float g = gamma_d + Legacy_Atan2d_Sp(px, py);
        const float n = Legacy_Atan2d_Sp(pz, std::sqrt(px * px + py * py));
        if (!Finite({lx, lz, g, n})) return;
        x = lx;
        z = lz;
        gamma = g;
        nu = n;
        status = 0;
        return;
    }
    const float t = Legacy_Tand_Sp(gamma - gamma_d), nt = Legacy_Tand_Sp(nu);
    float lx = 0.0f, lz = 0.0f, col = 0.0f, rw = 0.0f;
    switch (Det_Type) {
    case 2: {
        const float c = Legacy_Cosd_Sp(gamma - gamma_d);
        const float dy = d + oy;
        // The height is tan nu times the horizontal distance dy / c, not dy. With dy 1000, no
        // offsets, 45 degrees between gamma and gamma_d and tan nu 0.1, lx is 1000 and lz is
        // 141.4.
        lx = t * dy - ox;
        lz = nt * dy / c - oz;
        col = cx - lx / Det_Pixel_Width;
        rw = cz + lz / Det_Pixel_Height;
        break;
    }
    case 3: {
        const float dy = d + oy;
        // The arc is taken as the angle times d + oy, less ox, which inverts the pixel-to-angle
        // branch exactly when ox and oy are 0.
        lx = (gamma - gamma_d) * dy * static_cast<float>(Deg_To_Rad) - ox;
        lz = nt * dy - oz;
        col = cx - lx / Det_Pixel_Width;
        rw = cz - lz / Det_Pixel_Height;
        break;
    }
    default: {
        // The beam meets the curve where pz = k py, that is d sin e + oz = k (d cos e + oy).
        // Written as one sine of e - atan k this gives e directly; without offsets e is just atan
        // k.
        const float k = nt * std::sqrt(1.0f + t * t);
        const float r = d * std::sqrt(1.0f + nt * nt * (1.0f + t * t));
        const float e = std::atan(k) + std::asin((k * oy - oz) / r);
        lz = e * d;
        const float py = d * std::cos(e) + oy;
        lx = t * py - ox;
        col = cx - lx / Det_Pixel_Width;
        rw = cz - lz / Det_Pixel_Height;
        break;
    }
    }
    // An arc sine beyond 1, where the beam misses the curve, gives a NaN and ends here with the
    // outputs untouched.
    if (!Finite({lx, lz, col, rw})) return;
    x = lx;
    z = lz;
    column = col;
    row = rw;
    // A pixel off the detector is still delivered, but with status -1.
    status = Inside_Column(col) && Inside_Row(rw) ? 0 : -1;
}

void Convert_Pixel_Nu_Central_Column(int32_t direction, float& gamma, float& nu, float& column, float& row,
                                     int32_t& status) {
    status = -1;
    if (!Block_Usable()) return;
    const float d = Det_Distance, ox = Det_Offset_X, oy = Det_Offset_Y, oz = Det_Offset_Z;
    const float cx = Centre_Column(), cz = Centre_Row();
    if (direction >= 0) {
        const float px = (cx - column) * Det_Pixel_Width + ox;
        const float e = (cz - row) * Det_Pixel_Height / d;
        const float py = d * std::cos(e) + oy;
        const float pz = d * std::sin(e) + oz;
        const float g = gamma + Legacy_Atan2d_Sp(px, py);
        const float n = Legacy_Atan2d_Sp(pz, std::sqrt(px * px + py * py));
        if (!Finite({g, n})) return;
        // gamma serves both ways here: the detector's angle on entry, the beam's angle on return.
        gamma = g;
        nu = n;
        status = 0;
        return;
    }
    // This is the column where px is 0, so the beam stays in the detector's vertical plane and
    // gamma needs no correction. It is stored before the inside test.
    const float col = cx + ox / Det_Pixel_Width;
    if (!Finite({col})) return;
    column = col;
    if (!Inside_Column(col)) return;
    // Solves d sin e + oz = tan nu (d cos e + oy) for e. With nu 0, oz 10 and d 1000, e is about
    // -0.01; a pixel height of 2 puts the row 5 beyond the centre.
    const float e = To_Radians(nu) - std::asin((oz * Legacy_Cosd_Sp(nu) - oy * Legacy_Sind_Sp(nu)) / d);
    const float rw = cz - d * e / Det_Pixel_Height;
    if (!Finite({rw})) return;
    row = rw;
    status = Inside_Row(rw) ? 0 : -1;
}

}  // namespace vtlo_legacy
