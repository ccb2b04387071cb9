// Ortel: listings of the calculated angles of the given reflections with the
// current UB (contract in ortel_listings.h).
#include "programs/ortel/ortel_listings.h"

#include <algorithm>

#include "programs/ortel/ortel_geometry.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

void List_Centred_Angles(Ortel_Job& s, int32_t n, int32_t& status) {
    const int32_t out = s.ch.ListingStream;
    Ortel_Put(s, out, Fmt("(/,A,/)", "  Diffraction angles for centered reflections. *** Without zero shifts ***"));
    Ortel_Put(s, out, "      H     K     L       2THETA       OMEGA       CHI       PHI");
    Ortel_Put(s, out, " " + std::string(63, '-'));
    status = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Ortel_Vec3& h = s.refl.HKL[static_cast<std::size_t>(i)];
        std::array<float, 4> obs{}, set{};
        float psi = 0.0f;
        status = 0;
        Four_Circle_Setting(s, h, s.refl.ReflectionSign[static_cast<std::size_t>(i)], obs, set, psi, status);
        // Status 2 leaves at once and stays set for the caller; status 1 only puts a message where
        // the angles would stand, and the loop goes on.
        if (status == 2) return;
        if (status == 1) {
            Ortel_Put(s, out, Fmt_Listing("(' ',3F6.1,A)", h, "   Reflection hors limites = Ewald sph."));
            continue;
        }
        Ortel_Put(s, out, Fmt_Listing("(' ',3F6.1,1X,4F11.4)", h, set[0] * Ortel_Rad, set[1] * Ortel_Rad,
                              set[2] * Ortel_Rad, set[3] * Ortel_Rad));
    }
}

// Unlike the centred listing, this one starts from the SettingAngles stored with each reflection,
// so they must be filled before the call. PositionMode 0 selects detector channels for the
// position columns, any other value the positions themselves.
void List_Given_Reflections(Ortel_Job& s, int32_t n, int32_t& status) {
    const int32_t out = s.ch.ListingStream;
    const bool channels = s.job.PositionMode == 0;
    if (channels) {
        Ortel_Put(s, out, Fmt("(A,/,/)", "  Diffraction angles & parameters for given reflections. *** Zero shifts "
                                         "on X0 Y0 & Z0 are considered only ***"));
        Ortel_Put(s, out, std::string("      H     K     L        ANODE    CATHODE     GAMMA0      OMEGA       CHI0") +
                              "       PHI0        GAMMA    OMEG-NB         NU      THETA");
    } else {
        Ortel_Put(s, out, Fmt("(A,/,/)", "  Diffraction angles & parameters for given reflections. *** Zero shifts "
                                         "on X0 Z0 & DS0 are considered only ***"));
        Ortel_Put(s, out, std::string("     H     K     L          X        OMEGA        Z       GAMMA0 ") +
                              "      CHI0       PHI0        GAMMA    OMEG-NB         NU      THETA");
    }
    Ortel_Put(s, out, " " + std::string(131, '-'));
    float tmin = 90.0f, tmax = -90.0f;
    status = 0;
    const Detector_State& d = s.det;
    for (int32_t i = 0; i < n; ++i) {
        const std::size_t r = static_cast<std::size_t>(i);
        const Ortel_Vec3& h = s.refl.HKL[r];
        const Ortel_Vec3& set = s.refl.SettingAngles[r];
        int32_t sign = s.refl.ReflectionSign[r];
        // A reflection with no stored sign is calculated as if its sign were +1.
        if (sign == 0) sign = 1;
        float x, y, z, ga, om, nu, th;
        Area_Detector_Setting(s, h, set, sign, x, y, z, ga, om, nu, th, status);
        if (status == 5) break;
        if (status != 0) {
            // Status 5 has already left the loop, so the last text covers every remaining non-zero
            // value.
            const char* reason = status == 2 ? "EWALD SPH." : status == 3 ? " (B.S) NU " : "B.S GAMMA ";
            Ortel_Put(s, out, Fmt_Listing("(' ',3F6.1,A,T54,3F11.4)", h, std::string("  Ref. outside limits : ") + reason,
                                  set[0] * Ortel_Rad, set[1] * Ortel_Rad, set[2] * Ortel_Rad));
            continue;
        }
        float a = x, b = z;
        if (channels) {
            // Anode channels follow z and cathode channels follow x, both counted down from the
            // centre. With a centre of 64, a pixel width of 2 and z = 10, the anode channel is 64
            // - 10 / 2 = 59.
            a = d.AnodeCentre - z / d.AnodePixelWidth;
            b = d.CathodeCentre - x / d.CathodePixelWidth;
            Ortel_Put(s, out, Fmt_Listing("(' ',3F6.1,1X,6F11.4,2X,4F11.4)", h, a, b, set[0] * Ortel_Rad, y * Ortel_Rad,
                                  set[1] * Ortel_Rad, set[2] * Ortel_Rad, ga * Ortel_Rad, om * Ortel_Rad,
                                  nu * Ortel_Rad, th * Ortel_Rad));
        } else {
            Ortel_Put(s, out, Fmt_Listing("(' ',3F6.1,1X,6F11.4,2X,4F11.4)", h, x, y * Ortel_Rad, z, set[0] * Ortel_Rad,
                                  set[1] * Ortel_Rad, set[2] * Ortel_Rad, ga * Ortel_Rad, om * Ortel_Rad,
                                  nu * Ortel_Rad, th * Ortel_Rad));
        }
        // Only rows printed with numbers reach this point, so reflections outside the limits do
        // not widen the theta range.
        tmin = std::min(tmin, th * Ortel_Rad);
        tmax = std::max(tmax, th * Ortel_Rad);
    }
    const int32_t g = s.job.GeometryCode;
    // The theta range is written for geometries 5, 6 and 7. The copy on stream 4 needs both
    // DiskOutput above 0 and ubfrom set.
    if (g == 5 || g == 6 || g == 7) {
        const std::string rec = Fmt_Listing("(A,2F9.3)", " min & max theta:", tmin, tmax);
        Ortel_Put(s, out, rec);
        if (s.job.DiskOutput > 0 && s.ch.ubfrom) Ortel_Put(s, 4, rec);
    }
}

}  // namespace vtlo
