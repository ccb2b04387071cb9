// Stored detector settings and the conversions that read them.
#include <algorithm>
#include <string>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_geom_work.h"
#include "runtime/vtlo_text.h"

namespace vtlo {
using namespace geom_work;

// Shared state: filled by Set_PSD_Parameters and read by the pixel conversions below, so the
// setter has to run before them. A later call changes the result of each following conversion.
PSD_VAL_TYPE Stored_PSD;
// Counterpart for time of flight, filled by Set_TOF_Parameters and read by Flight_Time_Convert.
TOF_VAL_TYPE Stored_TOF;

// Takes either all six values or none: if one is missing, the others are ignored and the whole
// description comes from the current instrument. Explicit values go with zero detector offsets,
// whereas the instrument supplies its own.
void Set_PSD_Parameters(std::optional<float> dist_samp_detector, std::optional<float> cathode_gap,
                        std::optional<float> anode_gap, std::optional<int32_t> np_horiz,
                        std::optional<int32_t> np_vert, std::optional<int32_t> ipsd) {
    if (dist_samp_detector && cathode_gap && anode_gap && np_horiz && np_vert && ipsd) {
        Stored_PSD = PSD_VAL_TYPE{{0.0f, 0.0f, 0.0f}, *dist_samp_detector, *cathode_gap, *anode_gap,
                                  *np_horiz,         *np_vert,           *ipsd};
        return;
    }
    const DIFFRACTOMETER_TYPE& d = Current_Instrm;
    Stored_PSD = PSD_VAL_TYPE{d.det_offsets, d.dist, d.cathode_gap, d.anode_gap, d.nx, d.nz, d.ipsd};
}

void Set_TOF_Parameters(float primary_path, float dist_samp_detector, float horiz_size, float vert_size,
                        const std::array<float, 3>& det_offsets, float time_offset, float time_constant,
                        int32_t np_horiz, int32_t np_vert) {
    // Positional initialisation: the values must stay in the member order of TOF_VAL_TYPE.
    Stored_TOF = TOF_VAL_TYPE{primary_path, dist_samp_detector, horiz_size, vert_size, det_offsets,
                              time_offset,  time_constant,      np_horiz,   np_vert};
}

namespace {

// The finite test is needed because infinity would pass v > 0; NaN fails as well.
bool Positive(double v) { return std::isfinite(v) && v > 0.0; }

// These three values serve as divisors in the conversions, so they are checked before use.
bool Usable(const PSD_VAL_TYPE& s) {
    return Positive(s.dist_samp_detector) && Positive(s.cathode_gap) && Positive(s.anode_gap);
}

constexpr const char* Invalid = "Invalid detector description";

// Pixel -> (ga, nu) by the stored code; false for another code.
bool Stored_Pixel_Angles(const PSD_VAL_TYPE& s, double px, double pz, double ga_D, float& x, float& z, float& ga,
                         float& nu) {
    if (s.ipsd < 1 || s.ipsd > 3) return false;
    // Pixels count from 0, so the centre lies at half of n - 1: 256 pixels give 127.5. Offsets
    // from it are scaled by the gaps to lengths on the detector surface, and x grows as px falls.
    const double cx = (s.np_horiz - 1) / 2.0, cz = (s.np_vert - 1) / 2.0;
    const double D = s.dist_samp_detector;
    const double xd = (cx - px) * s.cathode_gap;
    // Code 2 counts pz upwards and the other codes downwards; the reverse conversion must use the
    // same signs.
    const double zd = (s.ipsd == 2 ? pz - cz : cz - pz) * s.anode_gap;
    x = float(xd);
    z = float(zd);
    double X, Y, Z;
    // Code 2 is a flat detector, so the surface lengths are already Cartesian coordinates, with Y
    // along the detector's central direction.
    if (s.ipsd == 2) {
        X = xd + s.det_offsets[0];
        Y = D + s.det_offsets[1];
        Z = zd + s.det_offsets[2];
    } else if (s.ipsd == 3) {
        // Code 3 is curved horizontally with radius D, so xd is an arc length. With D = 100 and xd
        // = 52.36 the arc spans 30 degrees, giving X = 50 and Y = 86.6 before offsets.
        X = D * std::sin(xd / D) + s.det_offsets[0];
        Y = D * std::cos(xd / D) + s.det_offsets[1];
        Z = zd + s.det_offsets[2];
    } else {
        // Code 1 is curved vertically: here zd is the arc length and x stays straight.
        X = xd + s.det_offsets[0];
        Y = D * std::cos(zd / D) + s.det_offsets[1];
        Z = D * std::sin(zd / D) + s.det_offsets[2];
    }
    // The horizontal angle is relative to the detector arm, so the arm's gamma is added; nu is the
    // elevation above the horizontal plane and needs no such term.
    ga = float(atan2d(X, Y) + ga_D);
    nu = float(atan2d(Z, std::sqrt(X * X + Y * Y)));
    return true;
}

}  // namespace

// A mode of 0 or more goes from pixel to angles, a negative mode from angles to pixel. ga_D is the
// gamma of the detector arm in both. The range test at the end belongs to the reverse direction;
// the pixel is still returned when it fails.
void PSD_Convert_Stored(int32_t mode, float ga_D, float& ga, float& nu, float& x, float& z, float& px, float& pz) {
    Clear_Error();
    const PSD_VAL_TYPE& s = Stored_PSD;
    const bool known = s.ipsd >= 1 && s.ipsd <= 3;
    if (known && !Usable(s)) {
        Set_Error_Msg(-1, Invalid);
        return;
    }
    if (mode >= 0) {
        Stored_Pixel_Angles(s, px, pz, ga_D, x, z, ga, nu);
        return;
    }
    if (known) {
        const double cx = (s.np_horiz - 1) / 2.0, cz = (s.np_vert - 1) / 2.0;
        const double D = s.dist_samp_detector, ox = s.det_offsets[0], oy = s.det_offsets[1], oz = s.det_offsets[2];
        const double dg = double(ga) - ga_D;
        // The reverse follows the ray at angles dg and nu from the sample to the surface. R is the
        // distance to the detector centre along the arm, including its offset.
        const double t = tand(dg), n = tand(nu), R = D + oy;
        double xd, zd;
        if (s.ipsd == 2) {
            xd = t * R - ox;
            zd = n * R / cosd(dg) - oz;
            px = float(cx - xd / s.cathode_gap);
            pz = float(cz + zd / s.anode_gap);
        } else if (s.ipsd == 3) {
            // Arc length from the angle in radians. With ox and oy zero this exactly undoes the
            // sine and cosine of the forward step.
            xd = R * dg * Deg - ox;
            zd = n * R - oz;
            px = float(cx - xd / s.cathode_gap);
            pz = float(cz - zd / s.anode_gap);
        } else {
            // On the vertical arc the height and the Y distance both depend on the arc angle. The
            // condition Z = n * sq * Y reduces to a single sine: a is the arc angle without
            // offsets and b the correction for oy and oz, zero when both are. zd must be found
            // before xd, because xd scales with the Y reached at that height.
            const double sq = std::sqrt(1.0 + t * t);
            const double a = std::atan(sq * n);
            const double b = std::asin(std::clamp((n * oy * sq - oz) / (D * std::sqrt(1.0 + n * n * sq * sq)), -1.0, 1.0));
            zd = (a + b) * D;
            xd = t * (D * std::cos(zd / D) + oy) - ox;
            pz = float(cz - zd / s.anode_gap);
            px = float(cx - xd / s.cathode_gap);
        }
        x = float(xd);
        z = float(zd);
    }
    // The comparison is strict, so the outermost pixels 0 and n - 1 count as outside, and so does
    // a NaN.
    if (!(px > 0.0f && px < float(s.np_horiz - 1) && pz > 0.0f && pz < float(s.np_vert - 1))) Lib_Error.ierr = -1;
}

// Uses the vertical-arc geometry whatever the stored code. Going forward, ga is both input and
// output: the arm's gamma on entry, the pixel's gamma on return. In reverse ga is not read.
void Vertical_Arc_Convert(int32_t mode, float& ga, float& nu, float& px, float& pz) {
    Clear_Error();
    const PSD_VAL_TYPE& s = Stored_PSD;
    if (!Usable(s)) {
        Set_Error_Msg(-1, Invalid);
        return;
    }
    const double cx = (s.np_horiz - 1) / 2.0, cz = (s.np_vert - 1) / 2.0;
    const double D = s.dist_samp_detector, ox = s.det_offsets[0], oy = s.det_offsets[1], oz = s.det_offsets[2];
    if (mode >= 0) {
        const double X = (cx - px) * s.cathode_gap + ox;
        const double a = (cz - pz) * s.anode_gap / D;
        const double Y = D * std::cos(a) + oy, Z = D * std::sin(a) + oz;
        ga = float(atan2d(X, Y) + ga);
        nu = float(atan2d(Z, std::sqrt(X * X + Y * Y)));
        return;
    }
    // The reverse places the beam in the vertical plane through the arm, where X = 0, so the
    // column depends on the x offset alone.
    px = float(cx + ox / s.cathode_gap);
    if (px <= 0.0f || px >= float(s.np_horiz - 1)) {
        Lib_Error.ierr = -1;
        return;
    }
    // With X = 0 the arc condition has a closed solution: nu in radians plus a correction for the
    // y and z offsets. With both offsets zero the arc angle is nu itself.
    const double a = double(nu) * Deg - std::asin(std::clamp((oz * cosd(nu) - oy * sind(nu)) / D, -1.0, 1.0));
    pz = float(cz - D * a / s.anode_gap);
    if (pz <= 0.0f || pz >= float(s.np_vert - 1)) Lib_Error.ierr = -1;
}

// Turns the pixel into gamma and nu with the stored detector, then passes these and the crystal
// angles to z1frmd. A null vector with code -1 is returned for an unusable description or an
// unknown detector code.
Vec3 Pixel_Z1_From_Angles(int32_t px, int32_t pz, float wave, float ga_D, float om, float ch, float ph) {
    Clear_Error();
    const PSD_VAL_TYPE& s = Stored_PSD;
    float x = 0, z = 0, ga = 0, nu = 0;
    if (!Usable(s) || !Stored_Pixel_Angles(s, px, pz, ga_D, x, z, ga, nu)) {
        Set_Error_Msg(-1, Usable(s) ? "Unknown detector" : Invalid);
        return Vec3{};
    }
    return z1frmd(wave, ch, ph, ga, om, nu);
}

// The numor's fixed angles are phi, chi, omega and gamma, in that order. They serve as defaults,
// and the scanned ones are replaced by the table values of the given frame. The wavelength comes
// from the current orientation, not from the numor.
Vec3 Pixel_Z1_From_Numor(int32_t px, int32_t pz, int32_t frame, const SXTAL_NUMOR_TYPE& numor) {
    Clear_Error();
    float ph = numor.angles[0], ch = numor.angles[1], om = numor.angles[2], gD = numor.angles[3];
    const std::string_view st = Trim_Right(numor.scan_type);
    const auto& t = numor.tmc_ang;
    // Number of table rows the scan type reads: a q-scan uses rows 4 to 7, an omega or phi scan
    // row 4. Other types give 0, which skips the bounds check because the table is not read and
    // frame has no effect.
    const int rows_needed = st == "q-scan" ? 7 : (st == "omega" || st == "phi") ? 4 : 0;
    if (rows_needed > 0 && (frame < 1 || frame > t.cols() || t.rows() < rows_needed)) {
        Set_Error_Msg(-1, "Pixel_Z1_From_Numor: frame outside the scan table");
        return Vec3{};
    }
    if (st == "omega") {
        om = t(4, frame);
    } else if (st == "phi") {
        ph = t(4, frame);
    } else if (st == "q-scan") {
        gD = t(4, frame);
        om = t(5, frame);
        ch = t(6, frame);
        ph = t(7, frame);
    }
    return Pixel_Z1_From_Angles(px, pz, Current_Orient.wave, gD, om, ch, ph);
}

// A mode of 0 or more turns pixel and time into angles and wavelength, a negative mode does the
// reverse. Here px and pz are measured from the detector centre and may be negative, unlike the
// corner-based pixels of the PSD conversions.
void Flight_Time_Convert(int32_t mode, float ga_D, float& wave, float& nu, float& ga, float& x, float& z, float& px,
                         float& time, float& pz) {
    Clear_Error();
    const TOF_VAL_TYPE& s = Stored_TOF;
    if (s.time_constant == 0.0f || !Positive(s.horiz_size) || !Positive(s.vert_size) || s.np_horiz <= 0 ||
        s.np_vert <= 0 || !std::isfinite(s.time_constant)) {
        Lib_Error.ierr = -1;
        return;
    }
    // Integer division sets the limits: 64 and 65 pixels both allow -32 to 32, ends included.
    const double h = s.np_horiz / 2, v = s.np_vert / 2;  // integer halves
    const double D = s.dist_samp_detector, ox = s.det_offsets[0], oy = s.det_offsets[1], oz = s.det_offsets[2];
    const double W = s.horiz_size, H = s.vert_size, K = s.time_constant;
    if (mode >= 0) {
        if (!(std::fabs(px) <= h) || !(std::fabs(pz) <= v)) {
            Lib_Error.ierr = -1;
            return;
        }
        const double xd = double(px) * W / s.np_horiz, zd = double(pz) * H / s.np_vert;
        x = float(xd);
        z = float(zd);
        const double X = ox + xd, Y = D + oy, Z = oz + zd;
        ga = float(atan2d(X, Y) + ga_D);
        nu = float(atan2d(Z, std::sqrt(X * X + Y * Y)));
        // The flight path is the primary path plus the distance from sample to pixel, and the
        // wavelength is proportional to the corrected time over this path. The reverse inverts the
        // same relation.
        const double L = std::sqrt(X * X + Y * Y + Z * Z) + s.primary_path;
        wave = float((s.time_offset + double(time)) * K / L);
        return;
    }
    const double dg = double(ga) - ga_D;
    // A ray at 90 degrees or more from the arm never meets the detector plane in front, yet tand
    // would still return a finite, misleading position for most of them.
    if (!(std::fabs(dg) < 90.0)) {
        Lib_Error.ierr = -1;
        return;
    }
    const double t = tand(dg), n = tand(nu), R = D + oy;
    const double xd = R * t - ox;
    const double zd = std::sqrt(t * t + 1.0) * R * n - oz;
    x = float(xd);
    z = float(zd);
    px = float(xd * s.np_horiz / W);
    pz = float(zd * s.np_vert / H);
    if (!(std::fabs(px) <= h) || !(std::fabs(pz) <= v)) {
        Lib_Error.ierr = -1;
        return;
    }
    // Height of the hit point with the z offset included, as needed for the path length; zd has it
    // subtracted. The time is calculated only once the pixel is known to lie on the detector.
    const double rn = std::sqrt(t * t + 1.0) * R * n;
    const double L = std::sqrt(R * t * R * t + R * R + rn * rn) + s.primary_path;
    time = float(L * double(wave) / K - s.time_offset);
}

}  // namespace vtlo
