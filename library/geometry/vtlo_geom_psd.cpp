// Area-detector pixel <-> angle conversion for flat detectors and detectors
// curved about the vertical axis.
#include <cmath>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_geom_work.h"
#include "runtime/vtlo_convert.h"

namespace vtlo {
using namespace geom_work;

namespace {

struct Detector {
    int32_t ipsd;
    int32_t nh, nv;
    double cg, ag, dist;
    double ox, oy, oz;
};

// Mirrored axes of an origin code: {horizontal, vertical}.
void Mirrors(std::optional<int32_t> origin, bool& mh, bool& mv) {
    const int32_t o = origin ? *origin : 0;
    mh = (o == 1 || o == 2);
    mv = (o == 0 || o == 1);
}

// Pixel -> angles; false when the detector code is unknown (x, z written).
bool Pixel_To_Angles(const Detector& d, int32_t nbin, float px, float pz, float ga_D, float nu_D, double s,
                     std::optional<int32_t> origin, float& x, float& z, float& ga, float& nu) {
    const double nh = double(d.nh) * nbin, cg = d.cg / nbin;
    bool mh = false, mv = false;
    Mirrors(origin, mh, mv);
    const double pxp = mh ? nh + 1.0 - px : double(px);
    const double pzp = mv ? double(d.nv) + 1.0 - pz : double(pz);
    x = float((pxp - 0.5 - nh / 2.0) * cg);
    z = float((pzp - 0.5 - double(d.nv) / 2.0) * d.ag);
    double X, Y, Z;
    if (d.ipsd == 2) {
        X = x + d.ox;
        Y = d.dist + d.oy;
    } else if (d.ipsd == 3) {
        X = d.dist * std::sin(x / d.dist) + d.ox - s;
        Y = d.dist * std::cos(x / d.dist) + d.oy;
    } else {
        return false;
    }
    Z = z + d.oz;
    ga = float(atan2d(X, Y) + ga_D);
    nu = float(atan2d(Z, std::sqrt(X * X + Y * Y)) + nu_D);
    return true;
}

// Binning and pixel counts at least 1, pixel sizes and distance positive,
// every length finite. The lengths are floats held in double, so their sum
// cannot overflow: one test covers all.
inline bool Valid(int32_t nbin, int32_t nh, int32_t nv, double cg, double ag, double dist, double ox, double oy,
                  double oz) {
    return nbin >= 1 && nh >= 1 && nv >= 1 && cg > 0.0 && ag > 0.0 && dist > 0.0 &&
           std::isfinite(cg + ag + dist + ox + oy + oz);
}
inline bool Valid(const Detector& d, int32_t nbin) {
    return Valid(nbin, d.nh, d.nv, d.cg, d.ag, d.dist, d.ox, d.oy, d.oz);
}

constexpr const char* Unknown = "Unknown detector";
constexpr const char* Invalid = "Invalid detector description";
constexpr const char* Angles_Not_Finite = "The angles of the point are not finite";

// Column shift of the incoming px: shifts(nint(px) + 1), none outside the
// table or without one.
double Column_Shift(const DIFFRACTOMETER_TYPE& instrm, int32_t nh, float px) {
    if (!instrm.shifts_given) return 0.0;
    int32_t k = 0;
    if (Checked_Nint(px, k) && k >= 0 && k + 1 <= nh && size_t(k) < instrm.shifts.size()) return instrm.shifts[k];
    return 0.0;
}

// The paths of PSD_Convert other than angles to pixel on a valid detector,
// kept out of line so that the prediction path stays small.
[[gnu::noinline, gnu::cold]] void PSD_Convert_Other(const DIFFRACTOMETER_TYPE& instrm, const Detector& d,
                                                     int32_t nbin, int32_t mode, float ga_D, float nu_D, float& px,
                                                     float& pz, float& x, float& z, float& ga, float& nu,
                                                     bool use_shifts, std::optional<int32_t> origin) {
    if (d.ipsd != 2 && d.ipsd != 3) {
        if (mode == 0 && Valid(d, nbin)) {
            // x and z do not depend on the detector code and are written.
            float g = ga, n = nu;
            Pixel_To_Angles(d, nbin, px, pz, ga_D, nu_D, 0.0, origin, x, z, g, n);
        }
        Set_Error_Msg(-1, Unknown);
        return;
    }
    if (!Valid(d, nbin)) {
        Set_Error_Msg(-1, Invalid);
        return;
    }
    const double s = use_shifts ? Column_Shift(instrm, d.nh, px) : 0.0;
    Pixel_To_Angles(d, nbin, px, pz, ga_D, nu_D, s, origin, x, z, ga, nu);
}

}  // namespace

void PSD_Convert(const DIFFRACTOMETER_TYPE& instrm, int32_t nbin, int32_t mode, float ga_D, float nu_D, float& px,
                 float& pz, float& x, float& z, float& ga, float& nu, bool use_shifts, std::optional<int32_t> origin) {
    Clear_Error();
    // Angles to pixel on a valid detector is the prediction path: it reads
    // the instrument's fields directly; every other case goes out of line.
    const double cgap = instrm.cathode_gap, agap = instrm.anode_gap, dist = instrm.dist;
    const double ox = instrm.det_offsets[0], oy = instrm.det_offsets[1], oz = instrm.det_offsets[2];
    const int32_t nh0 = instrm.nx, nv = instrm.nz;
    if (mode == 0 || (instrm.ipsd != 2 && instrm.ipsd != 3) || !Valid(nbin, nh0, nv, cgap, agap, dist, ox, oy, oz)) {
        const Detector d{instrm.ipsd, nh0, nv, cgap, agap, dist, ox, oy, oz};
        PSD_Convert_Other(instrm, d, nbin, mode, ga_D, nu_D, px, pz, x, z, ga, nu, use_shifts, origin);
        return;
    }
    const double s = use_shifts ? Column_Shift(instrm, nh0, px) : 0.0;
    // The trigonometry first (few values live across the library calls);
    // the pixel from the rounded x, z held in locals (the outputs may alias).
    const double dg = double(ga) - ga_D, dn = double(nu) - nu_D;
    const double tn = tand(dn);
    const double R = oy + dist;
    float xf, zf;
    if (instrm.ipsd == 2) {
        const double tg = tand(dg), cg = cosd(dg);
        xf = float(tg * R - ox);
        zf = float(R * tn / cg - oz);
    } else {
        xf = float(R * dg * Deg - ox + s);
        zf = float(R * tn - oz);
    }
    const double nh = double(nh0) * nbin;
    const double pc = nh / 2.0 + double(xf) * nbin / cgap, qc = double(nv) / 2.0 + double(zf) / agap;
    bool mh = false, mv = false;
    Mirrors(origin, mh, mv);
    x = xf;
    z = zf;
    px = float(mh ? nh + 1.0 - pc : pc);
    pz = float(mv ? double(nv) + 1.0 - qc : qc);
}

bool PSD_Position_Finite(double p, int32_t n, float s) {
    return std::fabs((p - (double(n) + 1.0) / 2.0) * double(s)) <= double(std::numeric_limits<float>::max());
}

bool PSD_Extent_Finite(int32_t n, float s) {
    return std::fabs(double(n) * double(s)) <= double(std::numeric_limits<float>::max());
}

void ganu_from_xz(float px, float pz, float ga_D, float nu_D, int32_t ipsd, const std::array<int32_t, 2>& npix,
                  const std::array<float, 2>& pisi, float dist_samp_detector, const std::array<float, 3>& det_offsets,
                  std::optional<int32_t> origin, float& ga, float& nu, std::optional<int32_t> nbin) {
    Clear_Error();
    const Detector d{ipsd,    npix[0],        npix[1],        pisi[0],       pisi[1],
                     dist_samp_detector, det_offsets[0], det_offsets[1], det_offsets[2]};
    const int32_t nb = nbin ? *nbin : 1;
    if (ipsd != 2 && ipsd != 3) {
        Set_Error_Msg(-1, Unknown);
        return;
    }
    if (!Valid(d, nb)) {
        Set_Error_Msg(-1, Invalid);
        return;
    }
    float x = 0.0f, z = 0.0f, g = 0.0f, n = 0.0f;
    Pixel_To_Angles(d, nb, px, pz, ga_D, nu_D, 0.0, origin, x, z, g, n);
    // an angle that is not a number is no answer (a detector angle that is
    // not finite, a point beyond what a real holds)
    if (!std::isfinite(g) || !std::isfinite(n)) {
        Set_Error_Msg(-1, Angles_Not_Finite);
        return;
    }
    ga = g;
    nu = n;
}

}  // namespace vtlo
