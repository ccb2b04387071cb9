// Ortel: the observed/calculated table of the refinement and the deviation
// checks that flag a reflection false (declared in ortel_refine.h, the
// refinement module's contract).
#include "programs/ortel/ortel_refine.h"

#include <cmath>

#include "programs/ortel/ortel_geometry.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Works out where each reflection should appear under the current matrix and, when a table is
// asked for, prints that beside the observed place and judges the difference. Compare_Obs_Calc
// picks the setting routine by geometry code, stores the result in calc, then hands a copy to one
// of the two checks, which fill in the differences and the false flag. Reflections flagged false
// are counted but kept out of the mean deviations left in s.res. Geometry codes 1, 2, 5, 6 and 7
// are treated as area detectors, the others as point detectors.
bool Is_Area(int32_t g) { return g == 1 || g == 2 || g == 5 || g == 6 || g == 7; }

// Moves the calculated angle one turn against its own sign and keeps the move only if the
// difference gets smaller, so c, r and t change together or not at all. With o = 3.10 and c =
// -3.10 the difference is 6.20; c becomes 3.183, r becomes -0.083 and t 0.083.
void Whole_Turn(float o, float& c, float& r, float& t) {
    float sg = c < 0.0f ? -1.0f : 1.0f;
    float c2 = c - Ortel_Two_Pi * sg;
    float r2 = o - c2;
    if (std::fabs(r2) < std::fabs(r)) {
        c = c2;
        r = r2;
        t = std::fabs(r2);
    }
}

}  // namespace

// One limit, an angle in radians, serves the three differences. c is altered when omega is shifted
// by a turn, so a caller that still needs the original value must pass a copy.
void Check_Deviations(const Ortel_Job& s, const std::array<float, 3>& o, std::array<float, 3>& c,
                      std::array<float, 3>& r, bool& is_false, float maximum) {
    const bool point = s.job.GeometryCode == 3;
    const float ds0 = s.det.DS0;
    r[0] = o[0] - c[0];
    // On an area detector the difference is a length in pixels; divided by DS0, also in pixels, it
    // becomes a small angle that can be held against the limit. A miss of 5 pixels at DS0 = 1000
    // counts as 0.005 rad, about 0.29 degrees.
    float t1 = point ? std::fabs(r[0]) : std::fabs(r[0]) / ds0;
    r[1] = o[1] - c[1];
    float t2 = std::fabs(r[1]);
    // Two omegas on either side of the half turn differ by nearly a full circle although the miss
    // is tiny. Geometry 3 skips this because Four_Circle_Setting already returns the omega nearest
    // to the observed one.
    if (!point && std::fabs(r[1]) >= Ortel_Pi) Whole_Turn(o[1], c[1], r[1], t2);
    r[2] = o[2] - c[2];
    float t3 = point ? std::fabs(r[2]) : std::fabs(r[2]) / ds0;
    is_false = t1 > maximum || t2 > maximum || t3 > maximum;
}

// Normal-beam form of the check: gamma, omega and nu are all angles, so nothing is divided by DS0.
void Check_Deviations_NB(const Ortel_Job&, const std::array<float, 3>& o, std::array<float, 3>& c,
                         std::array<float, 3>& r, bool& is_false, float maximum) {
    r[0] = o[0] - c[0];
    r[1] = o[1] - c[1];
    float t2 = std::fabs(r[1]);
    if (std::fabs(r[1]) >= Ortel_Pi) Whole_Turn(o[1], c[1], r[1], t2);
    r[2] = o[2] - c[2];
    is_false = std::fabs(r[0]) > maximum || t2 > maximum || std::fabs(r[2]) > maximum;
}

// Mode 0 writes the table and renews the flags and statistics; another mode only fills calc and
// leaves false_flags and s.res alone. A reflection sign of 0 can come back as 1, since the
// normal-beam and area routines write through the reference.
void Compare_Obs_Calc(Ortel_Job& s, int32_t stream, int32_t mode, int32_t cycle, Ortel_Calc& calc,
                      std::vector<uint8_t>& false_flags) {
    const int32_t g = s.job.GeometryCode;
    const int32_t n = s.refl.ReflectionCount;
    const bool table = mode == 0;
    const bool area = Is_Area(g);
    const bool channels = (g == 1 || g == 5 || g == 7) && s.job.PositionMode == 0;
    const Detector_State& d = s.det;
    calc.resize(static_cast<std::size_t>(std::max(n, 0)));
    if (table) {
        false_flags.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
        const std::string second =
            "obs       cal      diff         obs       cal      diff         obs       cal      diff  Warning";
        if (g == 3) {
            Ortel_Put(s, stream, "     H    K    L               2THETA                           OMEGA        "
                                 "                     CHI");
            Ortel_Put(s, stream, Fmt("(T24,A)", second + "    PSI"));
        } else if (g == 4 || g == 8) {
            Ortel_Put(s, stream, "     H    K    L                GAMMA                           OMEGA        "
                                 "                     NU");
            Ortel_Put(s, stream, Fmt("(T24,A)", second + " O.ref TH<0"));
        } else {
            Ortel_Put(s, stream,
                      Fmt("(T6,A)", s.job.PositionMode == 0
                                        ? "H     K     L                 ANODE                           OMEGA      "
                                          "                    CATHODE"
                                        : "H     K     L                 * X *                           OMEGA      "
                                          "                     * Z *"));
            Ortel_Put(s, stream, Fmt("(T27,A)", second + " O.ref TH<0"));
        }
        Ortel_Put(s, stream, " " + std::string(132, '-'));
        s.res.MeanDeviations = {0.0f, 0.0f, 0.0f};
        s.res.FalseCount = 0;
    } else if (n < 1) {
        return;
    }
    float sums[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i) {
        const std::size_t r = static_cast<std::size_t>(i);
        const Ortel_Vec3& h = s.refl.HKL[r];
        int32_t& sign = s.refl.ReflectionSign[r];
        int32_t st = 0;
        std::array<float, 3> c{};
        float psi = 0.0f;
        if (g == 3) {
            std::array<float, 4> set{};
            // On entry 1 asks for the setting closest to the observed angles; on return the same
            // variable holds the status, 0 for success.
            st = 1;
            Four_Circle_Setting(s, h, sign, s.refl.OBS[r], set, psi, st);
            c = {set[0], set[1], set[2]};
        } else if (g == 4 || g == 8) {
            float th = 0.0f;
            // A nonzero value on entry asks for the zero offsets to be added, so the result
            // compares directly with the raw observation.
            st = 1;
            Normal_Beam_Setting(s, h, sign, c[0], c[1], c[2], th, st);
        } else {
            const Ortel_Vec3& set = g == 6 || g == 7 ? Ortel_Vec3{s.refl.OBS[r][0], s.refl.OBS[r][1], s.refl.OBS[r][2]}
                                                     : s.refl.SettingAngles[r];
            float ga, om, nu, th;
            Area_Detector_Setting(s, h, set, sign, c[0], c[1], c[2], ga, om, nu, th, st);
        }
        calc[r] = c;
        if (!table) continue;
        const std::array<float, 3> o = {s.refl.OBS[r][0], s.refl.OBS[r][1], s.refl.OBS[r][2]};
        std::array<float, 3> dv{};
        bool is_false = false;
        // The check may shift omega by a turn, so it works on a copy.
        std::array<float, 3> ct = c;
        if (g == 4 || g == 8)
            Check_Deviations_NB(s, o, ct, dv, is_false, s.job.MaxDiscrepancy);
        else
            Check_Deviations(s, o, ct, dv, is_false, s.job.MaxDiscrepancy);
        // For these geometries the shifted omega goes back into calc, which keeps the calculated
        // column consistent with the printed difference.
        if (g == 1 || g == 2 || g == 5) calc[r][1] = ct[1];
        // A failed setting leaves zeros in c, which could lie close to the observation by chance,
        // so the status decides here and not the differences.
        if (st != 0) is_false = true;
        false_flags[r] = is_false ? 1 : 0;
        // table units: degrees for the point geometries; pixels, degrees, pixels for the area ones
        float obs_u[3], cal_u[3], dif_u[3];
        for (int k = 0; k < 3; ++k) {
            bool angle = !area || k == 1;
            float f = angle ? Ortel_Rad : 1.0f;
            obs_u[k] = o[static_cast<std::size_t>(k)] * f;
            cal_u[k] = (area ? calc[r][static_cast<std::size_t>(k)] : c[static_cast<std::size_t>(k)]) * f;
            dif_u[k] = dv[static_cast<std::size_t>(k)] * f;
        }
        if (is_false) {
            ++s.res.FalseCount;
        } else {
            // Summed in table units before the conversion to channels below, so the means of an
            // area detector are still in pixels, degrees and pixels.
            for (int k = 0; k < 3; ++k) sums[k] += std::fabs(dif_u[k]);
        }
        const int32_t pair1 = s.refl.OrientingPair[0], pair2 = s.refl.OrientingPair[1];
        // The orienting pair is numbered from 1, the loop from 0.
        const char* orn = (i + 1 == pair1) ? "OR1" : (i + 1 == pair2) ? "OR2" : nullptr;
        std::string warn;
        if (!area) {
            // The text is a fixed-width field with one slot per mark: flag at 0, psi at 8,
            // orienting mark at 17, N for a negative sign at 20. Replacements must keep their
            // length or the later marks move.
            warn.assign(21, ' ');
            if (is_false) warn.replace(0, 7, "*FALSE*");
            if (g == 3) warn.replace(8, 8, Fmt("(F8.3)", psi * Ortel_Rad));
            if (orn) warn.replace(17, 3, orn);
            if (sign < 0) warn[20] = 'N';
        } else {
            warn.assign(17, ' ');
            if (is_false) warn.replace(0, 7, "*FALSE*");
            if (orn) warn.replace(9, 3, orn);
            if (sign < 0) warn[16] = 'N';
        }
        if (channels) {
            // Channel numbers run against the position, so the difference changes sign too. With
            // centre 64, width 2, observed 10 and calculated 8, the channels are 59 and 60 and the
            // difference is -(2)/2 = -1.
            const float ao = d.AnodeCentre - o[2] / d.AnodePixelWidth;
            const float ac = d.AnodeCentre - calc[r][2] / d.AnodePixelWidth;
            const float ad = -dv[2] / d.AnodePixelWidth;
            const float co = d.CathodeCentre - o[0] / d.CathodePixelWidth;
            const float cc = d.CathodeCentre - calc[r][0] / d.CathodePixelWidth;
            const float cd = -dv[0] / d.CathodePixelWidth;
            // The anode and cathode limits are in channels, the omega limit in degrees. This mark
            // shares the slot of *FALSE* but does not take the reflection out of the means.
            if (!is_false && (std::fabs(ad) > 0.96f || std::fabs(dif_u[1]) > 0.08f || std::fabs(cd) > 0.48f))
                warn.replace(0, 7, "*OFFCEN");
            // The anode is printed first although it comes from the third coordinate, so slots 0
            // and 2 swap roles here.
            obs_u[0] = ao, cal_u[0] = ac, dif_u[0] = ad;
            obs_u[2] = co, cal_u[2] = cc, dif_u[2] = cd;
            if (i == 0) {
                Ortel_Put(s, stream, "\n");
                Ortel_Put(s, stream, " OFFCEN --> dev > 0.12 degs in one of anode or cathode, or > 0.08 degs in omega");
                Ortel_Put(s, stream, "\n");
            }
        }
        std::string row;
        if (area)
            row = Fmt_Listing("(1X,3F6.1,3X,3(F8.3,2X,F8.3,2X,F8.3,4X),T116,A)", h, obs_u[0], cal_u[0], dif_u[0], obs_u[1],
                      cal_u[1], dif_u[1], obs_u[2], cal_u[2], dif_u[2], warn);
        else
            row = Fmt_Listing("(1X,3F5.1,3X,3(F8.3,2X,F8.3,2X,F8.3,4X),T113,A)", h, obs_u[0], cal_u[0], dif_u[0], obs_u[1],
                      cal_u[1], dif_u[1], obs_u[2], cal_u[2], dif_u[2], warn);
        Ortel_Put(s, (!area && is_false && stream == 1) ? s.ch.ListingStream : stream, row);
        if (st != 0) {
            std::string err = g == 3 ? Fmt_Listing("(T16,A,I3,A,3F6.1)", "***** ERROR =", st,
                                           " : (1) OUT EWALD SPHERE, (other) reserved :    Ref. ", h)
                                     : Fmt("(T21,A,I3,A)", "***** ERROR =", st,
                                           " : (1&2) OUT EWALD SPH. (3/4) BLIND SPOT IN (NU/GAMMA).");
            Ortel_Put(s, s.ch.ListingStream, err);
            Ortel_Put(s, s.ch.EchoStream, err);
        }
    }
    if (!table) return;
    const int32_t f = s.res.FalseCount;
    // With no accepted reflection the division below would be by zero; the means then stay at the
    // zeros set before the loop.
    if (n <= f) return;
    float m[3];
    for (int k = 0; k < 3; ++k) {
        m[k] = sums[k] / static_cast<float>(n - f);
        // Only a NaN differs from itself; the substitute just fills the F8.5 field.
        if (m[k] != m[k]) m[k] = 99.99999f;
        s.res.MeanDeviations[static_cast<std::size_t>(k)] = m[k];
    }
    const int32_t lst = s.ch.ListingStream;
    Ortel_Put(s, lst, " " + std::string(132, '-'));
    Ortel_Put(s, lst, Fmt("(A,T43,F8.5,T75,F8.5,T107,F8.5)", " Mean abs(DEV.) (no *false* ref.):", m[0], m[1], m[2]));
    std::string label;
    float e[3] = {m[0], m[1], m[2]};
    if (g == 3) {
        label = "  Mean abs(DEV.) for 2THETA OMEGA CHI :  ";
    } else if (g == 4 || g == 8) {
        label = "  Mean abs(DEV.) for GAMMA OMEGA NU :  ";
    } else {
        label = "  Mean abs(DEV.) for X OME Z :  ";
        if (s.job.PositionMode == 0) {
            e[0] = m[2] / d.AnodePixelWidth;
            e[2] = m[0] / d.CathodePixelWidth;
        }
    }
    Ortel_Put(s, s.ch.EchoStream, Fmt("(A,I3,A,3F8.4,A,I5,A)", " CYCLE :", cycle, label, e[0], e[1], e[2],
                                      " (not including", f, " *FALSE* ref.)"));
    if (area) {
        // Turns the mean pixel misses into degrees and overwrites the stored means, so that all
        // three are angles when Write_Ubfrom prints them. 5 pixels at DS0 = 1000 give 0.286
        // degrees by either formula.
        float m1, m3;
        if (s.job.PositionMode == 0) {
            m1 = m[0] / d.DS0 * Ortel_Rad;
            m3 = m[2] / d.DS0 * Ortel_Rad;
        } else {
            m1 = std::atan2(m[0], d.DS0) * Ortel_Rad;
            m3 = std::atan2(m[2], d.DS0) * Ortel_Rad;
        }
        s.res.MeanDeviations[0] = m1;
        s.res.MeanDeviations[2] = m3;
        float a = s.job.PositionMode == 0 ? m3 : m1, b = s.job.PositionMode == 0 ? m1 : m3;
        Ortel_Put(s, lst, Fmt("(A,T43,F8.4,T107,F8.4)", "             same but in degrees :", a, b));
        Ortel_Put(s, s.ch.EchoStream, Fmt("(A,F8.4,8X,F8.4)", "                    same but in degrees :  ", a, b));
    }
}

}  // namespace vtlo
