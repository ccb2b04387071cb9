// Soltren's conversion of the peaks to detector angles and scattering
// vectors, the peak records and the rows of the peak list and marker files.
#include <cmath>
#include <utility>

#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// nint, halves away from zero, of a value known to lie in the int32 range.
int32_t Nint(float v) { return static_cast<int32_t>(std::round(v)); }

// An integer field of the rounded value; asterisks when it cannot be held.
std::string Nint_Field(double v, int w) {
    const double r = std::round(v);
    if (!std::isfinite(r) || std::fabs(r) >= 9.0e15) return std::string(static_cast<std::size_t>(w), '*');
    return Fmt_I(static_cast<int64_t>(r), w);
}

}  // namespace

void Soltren_Peaks_To_Reciprocal(const NEXUS_TYPE& scan, const Soltren_Settings& s, Soltren_Search& r,
                                 std::ostream& out) {
    out << " => Computing peak coordinates in reciprocal space...\n";
    const int row = Nexus_Detector_Row(Current_Instrm.name);
    const std::string geom(Trim_Right(scan.geometry));
    // The angle offsets of gamma, nu, omega, chi and phi of the instrument
    // record are not set by any instrument-file keyword: they are 0.
    const float off_ga = 0, off_nu = 0, off_om = 0, off_ch = 0, off_ph = 0;
    for (auto& l : r.table) {
        l.hkl = {0, 0, 0};
        if (l.size < s.min_size) continue;
        const int32_t f = Nint(l.frame);  // within 1..nframes (checked when the peak was made)
        float gD = scan.angles(row, f) + off_ga;
        float nD = scan.angles(7, f) + off_nu;
        if (std::fabs(Current_Instrm.ga_d) > 0.01f) gD = Current_Instrm.ga_d;
        if (std::fabs(Current_Instrm.nu_d) > 0.01f) nD = Current_Instrm.nu_d;
        float px = l.x, pz = l.z, xd = 0, zd = 0, ga = 0, nu = 0;
        PSD_Convert(Current_Instrm, 1, 0, gD, nD, px, pz, xd, zd, ga, nu, false, 3);
        l.gamma = ga;
        l.nu = nu;
        l.omega = off_om + (scan.is_canne ? scan.angles(6, f) : scan.angles(3, f));
        l.chi = off_ch + scan.angles(2, f);
        l.phi = off_ph + scan.angles(1, f);
        const float w = Current_Instrm.wave;
        const Vec3 q = geom == "4C" ? z1frmd(w, l.chi, l.phi, l.gamma, l.omega, l.nu)
                                    : z1frnb(w, l.gamma, l.omega, l.nu);
        for (int m = 0; m < 3; ++m) l.q[static_cast<std::size_t>(m)] = q[m];
    }
}

std::vector<Soltren_Peak> Soltren_Collect_Peaks(const Soltren_Settings& s, const Soltren_Search& r) {
    std::vector<Soltren_Peak> peaks;
    for (std::size_t n = 0; n < r.table.size(); ++n) {
        const Soltren_Label& l = r.table[n];
        if (l.size < s.min_size) continue;
        Soltren_Peak p;
        p.label = static_cast<int32_t>(n + 1);
        p.size = l.size;
        p.intensity = l.intensity;
        p.z = l.z;
        p.x = l.x;
        p.frame = l.frame;
        p.gamma = l.gamma;
        p.nu = l.nu;
        p.omega = l.omega;
        p.chi = l.chi;
        p.phi = l.phi;
        p.q = l.q;
        p.hkl = l.hkl;
        p.close_edge = l.close_edge;
        p.out_box = l.out_box;
        peaks.push_back(p);
    }
    return peaks;
}

std::string Soltren_Peak_List_Header() {
    return Fmt("(3a10,10a8,a20)", "q_x", "q_y", "q_z", "I", "pixel_z", "pixel_x", "frame", "size", "gamma_D", "nu_D",
               "omega", "chi", "phi", "scan");
}

std::string Soltren_Marker_Header() {
    return Fmt("(a1,3a8,5a10)", "#", "H", "K", "L", "Pixel_Z", "Pixel_X", "Frame", "Box_Ini", "Box_end");
}

std::string Soltren_Peak_List_Row(const Soltren_Peak& p, const NEXUS_TYPE& scan, int detector_row) {
    const int32_t f = Nint(p.frame);
    std::string row = Fmt("(3f10.5)", p.q[0], p.q[1], p.q[2]);
    row += Fmt("(i8)", Fmt_Lossless(std::round(static_cast<double>(p.intensity))));
    row += Nint_Field(static_cast<double>(p.z) - 1.0, 8) + Nint_Field(static_cast<double>(p.x) - 1.0, 8) +
           Nint_Field(static_cast<double>(p.frame) - 1.0, 8) + Fmt_I(p.size, 8);
    row += Fmt("(5f8.2)", scan.angles(detector_row, f), scan.angles(7, f), p.omega, p.chi, p.phi);
    // the name read back as one value: quoted where it holds a blank, and
    // after a blank where it fills its 20 columns or more
    const std::string name = Readback_Name(Trim_Right(scan.filcod));
    row += name.size() < 20 ? Fmt_A(name, 20) : " " + name;
    return row;
}

std::string Soltren_Peak_Unwritable(const Soltren_Peak& p, const NEXUS_TYPE& scan, int detector_row) {
    const int32_t f = Nint(p.frame);
    const bool in_scan = f >= 1 && f <= scan.angles.extent(2) && scan.angles.extent(1) >= 8;
    const std::pair<const char*, float> values[] = {
        {"q_x", p.q[0]},    {"q_y", p.q[1]},     {"q_z", p.q[2]},     {"intensity", p.intensity},
        {"h", p.hkl[0]},    {"k", p.hkl[1]},     {"l", p.hkl[2]},     {"omega", p.omega},
        {"chi", p.chi},     {"phi", p.phi},
        {"detector angle", in_scan ? scan.angles(detector_row, f) : 0.0f}, {"nu", in_scan ? scan.angles(7, f) : 0.0f}};
    // the peak as a refusal names it, said only where there is one
    const auto peak = [&p] {
        return "the peak at z " + Fmt_Short(p.z) + ", x " + Fmt_Short(p.x) + ", frame " + Fmt_Short(p.frame);
    };
    if (!std::isfinite(p.z) || !std::isfinite(p.x) || !std::isfinite(p.frame)) return peak();
    for (const auto& [name, v] : values)
        if (!std::isfinite(v)) return peak() + " gives " + name + " " + Fmt_Short(v);
    return std::string();
}

std::string Soltren_Marker_Row(const Soltren_Peak& p, int32_t nframes) {
    const int32_t f = Nint(p.frame);
    std::string row = " " + Fmt("(3f8.3,2f10.3)", p.hkl[0], p.hkl[1], p.hkl[2], p.z - 1.0f, p.x - 1.0f);
    row += Nint_Field(static_cast<double>(p.frame) - 1.0, 10);
    row += Fmt("(3i10)", std::max(f - 6, 0), std::min(f + 4, nframes - 1), p.size);
    return row;
}

}  // namespace vtlo
