// Writing the current instrument and orientation: as an instrument file that
// Read_Current_Instrm takes back, or as a listing for people.
//
// The file form writes its numbers through the lossless fallback of the
// formatter (a value that would print asterisks is written in the same width
// in the most precise form that fits) and keeps a blank before every number
// (a value that fills its field is written one column narrower after a
// blank), so adjacent fields never run together. The listing keeps the
// asterisks of a value that does not fit.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/instruments/vtlo_oxn_unit_lines.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"

namespace vtlo_legacy {

namespace {

const std::string Dash_Line = " " + std::string(75, '-');

class Fields {
public:
    explicit Fields(bool file) : file_(file) {}
    bool file() const { return file_; }

    // The values as Fw.d fields in a row; in the file form each in its
    // lossless form, a field that begins with its first digit written
    // narrower after a blank (vtlo::Fmt_Apart), so that the reader takes the
    // values back.
    template <class C>
    std::string F(const C& values, int w, int d) const {
        std::string out;
        if (file_) {
            for (float v : values) out += vtlo::Fmt_Apart(v, w, d);
            return out;
        }
        std::vector<vtlo::Fmt_Arg> items;
        for (float v : values) items.push_back(vtlo::Fmt_Arg(v));
        if (items.empty()) return "";
        const std::string fw = "F" + std::to_string(w) + "." + std::to_string(d);
        return vtlo::Fmt_List("(" + std::to_string(items.size()) + fw + ")", items);
    }
    std::string F(float v, int w, int d) const { return F(std::vector<float>{v}, w, d); }

    // Iw; in the file form a value that fills its field gets a blank in front.
    std::string I(int64_t v, int w) const {
        std::string s = vtlo::Fmt("(I" + std::to_string(w) + ")", v);
        if (file_ && !s.empty() && s[0] != ' ') s = " " + vtlo::Fmt("(I0)", v);
        return s;
    }

private:
    bool file_;
};

// A motor name as the instrument file's reader takes it back: as stored
// (12 characters) when it reads as one word; blank, or holding a separator
// or a quote, it is quoted.
std::string motor_name(const vtlo::Fixed_String& name, bool file) {
    if (!file) return name.Str();
    const std::string t(name.Trimmed());
    const bool plain = !t.empty() && t.find_first_of(" ,\t'\"") == std::string::npos && t.front() != '/';
    if (plain) return name.Str();
    std::string q = "'";
    for (char ch : t) q += ch == '\'' ? std::string("''") : std::string(1, ch);
    q += "'";
    if (q.size() < 12) q.resize(12, ' ');
    return q;
}

bool is_laue(const DIFFRACTOMETER_TYPE& c) { return c.geom.Str().find("Laue") != std::string::npos; }

// Range-time pairs of motor m whose range exceeds 1.0E-4, within the table.
std::vector<std::array<float, 2>> pairs(const DIFFRACTOMETER_TYPE& c, int32_t m) {
    std::vector<std::array<float, 2>> p;
    const Legacy_Array3<float>& r = c.range_time;
    if (!r.Allocated() || m > r.Extent(3) || r.Extent(1) < 2) return p;
    for (int32_t k = 1; k <= std::min<int32_t>(10, r.Extent(2)); ++k)
        if (r(1, k, m) > 1.0e-4f) p.push_back({r(1, k, m), r(2, k, m)});
    return p;
}

void range_time_block(std::vector<std::string>& out, const Fields& f, const DIFFRACTOMETER_TYPE& c) {
    const int32_t n = std::min<int32_t>(c.num_ang, 15);
    const std::string lead = f.file() ? "" : std::string(12, ' ');
    for (int32_t m = 1; m <= n; ++m) {
        const auto p = pairs(c, m);
        out.push_back(lead + motor_name(c.ang_names(std::size_t(m)), f.file()) +
                      f.I(static_cast<int64_t>(p.size()), 4));
        for (const auto& pr : p) out.push_back(lead + f.F(pr, 10, 4));
    }
}

void resolution_block(std::vector<std::string>& out, const Fields& f, const DIFFRACTOMETER_TYPE& c) {
    out.push_back("");
    if (!c.resol_given) {
        out.push_back(" => No resolution surface has been provided");
        return;
    }
    out.push_back("RESOLUTION SURFACE OF THE INSTRUMENT: " + std::string(c.name.Trimmed()));
    const vtlo::Col_Matrix<float>& m = c.resol_surface;
    const int32_t rows = std::min(c.resol_nrows, m.rows());
    const int32_t cols = std::max(0, std::min(c.resol_ncols, m.cols()));
    for (int32_t i = 1; i <= rows; ++i) {
        std::vector<float> row;
        for (int32_t j = 1; j <= cols; ++j) row.push_back(m(i, j));
        if (row.empty()) out.push_back("");
        for (std::size_t k = 0; k < row.size(); k += 20) {
            const std::vector<float> part(row.begin() + std::ptrdiff_t(k),
                                          row.begin() + std::ptrdiff_t(std::min(row.size(), k + 20)));
            out.push_back(std::string(12, ' ') + f.F(part, 10, 4));
        }
    }
}

// The UB matrix as it was given: setting^-1 x ub of the orientation.
vtlo::Col_Mat3<float> given_ub(const ORIENTATION_TYPE& o) {
    const Legacy_Mat3<float> sinv = Legacy_Matinv3_R(o.setting.view());
    vtlo::Col_Mat3<float> u{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            for (int k = 1; k <= 3; ++k) s += double(sinv(i, k)) * double(o.ub(k, j));
            u(i, j) = static_cast<float>(s);
        }
    return u;
}

std::array<float, 3> row(const vtlo::Col_Mat3<float>& m, int i) { return {m(i, 1), m(i, 2), m(i, 3)}; }

std::vector<std::string> file_form(const DIFFRACTOMETER_TYPE& c, const ORIENTATION_TYPE& o) {
    const Fields f(true);
    const bool laue = is_laue(c);
    std::vector<std::string> out;
    out.push_back("INFO " + c.info.Str());
    out.push_back("NAME " + c.name.Str());
    out.push_back("GEOM " + vtlo::Fmt("(I0)", c.igeom) + " " + std::string(c.geom.Trimmed()));
    out.push_back("BLFR " + c.bl_frame.Str());
    out.push_back("ROT_ORDER " + c.rot_order.Str());
    out.push_back("DIST_UNITS " + c.dist_units.Str());
    out.push_back("ANGL_UNITS " + c.angl_units.Str());
    std::string det = "DET_TYPE " + std::string(c.det_type.Trimmed());
    if (c.det_type.Str().find("ipsd") == std::string::npos) det += " ipsd " + f.I(c.ipsd, 3);
    out.push_back(det);
    out.push_back("DIST_DET " + f.F(c.dist_det, 8, 3));
    out.push_back("DIM_XZP     " + f.F(std::array<float, 2>{c.horiz_size, c.vert_size}, 8, 3) +
                  f.I(c.horiz_pixels, 5) + f.I(c.vert_pixels, 5));
    out.push_back("GAPS_CA_AN  " + f.F(std::array<float, 2>{c.cathode_gap, c.anode_gap}, 8, 4));
    // WAVE resets the band on reading, so the band follows it
    out.push_back("WAVE        " + f.F(o.orient_set ? o.wave : c.wave, 8, 5));
    if (laue) out.push_back("WAVE_LIMITS " + f.F(std::array<float, 2>{c.wave_min, c.wave_max}, 8, 3));
    out.push_back("GN_CENTRE   " + f.F(std::array<float, 2>{c.ga_d, c.nu_d}, 8, 5));
    out.push_back("TILT_ANGLES " + f.F(c.tilt_angles, 8, 5));
    out.push_back("RESOL       " + f.F(c.d_min, 8, 5));
    if (c.limits_given) {
        out.push_back("GAM+_LIMITS " + f.F(c.gamma_pos_limits, 8, 5));
        out.push_back("GAM-_LIMITS " + f.F(c.gamma_neg_limits, 8, 5));
        out.push_back("NU_LIMITS   " + f.F(c.nu_limits, 8, 5));
        out.push_back("X_LIMITS    " + f.F(c.x_limits, 8, 5));
        out.push_back("Z_LIMITS    " + f.F(c.z_limits, 8, 5));
    }
    if (!laue && o.orient_set) {
        // the reader multiplies the rows by the setting it reads back
        const vtlo::Col_Mat3<float> u = given_ub(o);
        out.push_back("UBMAT");
        for (int i = 1; i <= 3; ++i) out.push_back(f.F(row(u, i), 14, 9));
    }
    std::vector<float> e(c.e1.begin(), c.e1.end());
    e.insert(e.end(), c.e2.begin(), c.e2.end());
    e.insert(e.end(), c.e3.begin(), c.e3.end());
    out.push_back("SETTING  " + f.F(e, 6, 1));
    out.push_back("NUM_ANG  " + f.I(c.num_ang, 4));
    out.push_back("NUM_DISP " + f.I(c.num_disp, 4));
    // the reader refuses motor tables while the count is 0
    if (c.num_ang != 0) {
        out.push_back("ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)");
        for (int32_t m = 1; m <= std::min<int32_t>(c.num_ang, 15); ++m) {
            const std::size_t k = std::size_t(m - 1);
            out.push_back("      " + motor_name(c.ang_names(std::size_t(m)), true) +
                          f.F(std::array<float, 2>{c.ang_limits(m, 1), c.ang_limits(m, 2)}, 8, 2) +
                          f.F(std::array<float, 2>{c.ang_offsets[k], c.ang_velocity[k]}, 10, 4));
        }
        if (c.range_time_given) {
            out.push_back("RANGE_TIME");
            range_time_block(out, f, c);
        }
    }
    if (c.num_disp >= 1) {
        out.push_back("DISP_LIMITS");
        for (int32_t m = 1; m <= std::min<int32_t>(c.num_disp, 10); ++m)
            out.push_back("      " + motor_name(c.disp_names(std::size_t(m)), true) +
                          f.F(std::array<float, 2>{c.disp_limits(m, 1), c.disp_limits(m, 2)}, 8, 2) +
                          f.F(c.disp_offsets[std::size_t(m - 1)], 10, 4));
    }
    resolution_block(out, f, c);
    out.push_back("DET_OFF " + f.F(c.det_offsets, 10, 4));
    // efficiencies only when read and of the shape the reader gives them
    const bool alphas_ok = c.alphas_given && c.vert_pixels >= 1 && c.vert_pixels <= 512 && c.horiz_pixels >= 1 &&
                           c.horiz_pixels <= 512 && !laue && c.alphas.rows() == c.vert_pixels &&
                           c.alphas.cols() == c.horiz_pixels;
    if (alphas_ok) {
        out.push_back("DET_ALPHAS");
        std::vector<float> r(std::size_t(c.horiz_pixels));
        for (int32_t i = 1; i <= c.vert_pixels; ++i) {
            for (int32_t j = 1; j <= c.horiz_pixels; ++j) r[std::size_t(j - 1)] = c.alphas(i, j);
            out.push_back(f.F(r, 8, 4));
        }
    }
    return out;
}

std::vector<std::string> listing(const DIFFRACTOMETER_TYPE& c, const ORIENTATION_TYPE& o) {
    const Fields f(false);
    const bool laue = is_laue(c);
    const std::string units = " " + c.dist_units.Str();
    std::vector<std::string> out = {Dash_Line,
                                    " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---",
                                    Dash_Line, " "};
    out.push_back("        INFO: " + c.info.Str());
    out.push_back("        NAME: " + c.name.Str());
    out.push_back("        GEOM: " + c.geom.Str());
    out.push_back("    BL_FRAME: " + c.bl_frame.Str());
    out.push_back("  DIST_UNITS: " + c.dist_units.Str());
    out.push_back("  ANGL_UNITS: " + c.angl_units.Str());
    out.push_back("    DET_TYPE: " + c.det_type.Str());
    out.push_back("  DIST_SDETR: " + f.F(c.dist_det, 8, 3) + units);
    if (laue) {
        out.push_back("  LAMBDA_MIN: " + f.F(c.wave_min, 8, 3) + " Angstroms");
        out.push_back("  LAMBDA_MAX: " + f.F(c.wave_max, 8, 3) + " Angstroms");
    }
    out.push_back("  HORIZ_SIZE: " + f.F(c.horiz_size, 8, 3) + units);
    out.push_back("   VERT_SIZE: " + f.F(c.vert_size, 8, 3) + units);
    out.push_back("   ANODE_GAP: " + f.F(c.anode_gap, 8, 3) + units);
    out.push_back(" CATHODE_GAP: " + f.F(c.cathode_gap, 8, 3) + units);
    out.push_back("  HORIZ_PXEL: " + f.I(c.horiz_pixels, 5));
    out.push_back("   VERT_PXEL: " + f.I(c.vert_pixels, 5));
    out.push_back("   GN_CENTRE: " + f.F(std::array<float, 2>{c.ga_d, c.nu_d}, 9, 3));
    if (c.num_ang >= 1) {
        out.push_back("  NUMBER_ANG: " + f.I(c.num_ang, 5));
        out.push_back("  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ");
        for (int32_t m = 1; m <= std::min<int32_t>(c.num_ang, 15); ++m) {
            const std::size_t k = std::size_t(m - 1);
            out.push_back("         " + c.ang_names(std::size_t(m)).Str() +
                          f.F(std::array<float, 4>{c.ang_limits(m, 1), c.ang_limits(m, 2), c.ang_offsets[k],
                                                   c.ang_velocity[k]},
                              9, 3));
        }
    }
    if (c.num_disp >= 1) {
        out.push_back("  NUMBER_DISP: " + f.I(c.num_disp, 5));
        out.push_back("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
        for (int32_t m = 1; m <= std::min<int32_t>(c.num_disp, 10); ++m)
            out.push_back("         " + c.disp_names(std::size_t(m)).Str() +
                          f.F(std::array<float, 3>{c.disp_limits(m, 1), c.disp_limits(m, 2),
                                                   c.disp_offsets[std::size_t(m - 1)]},
                              9, 3));
    }
    out.push_back("  DET_OFFSET: " + f.F(c.det_offsets, 8, 2));
    out.push_back("   e1_COMPNT: " + f.F(c.e1, 8, 3));
    out.push_back("   e2_COMPNT: " + f.F(c.e2, 8, 3));
    out.push_back("   e3_COMPNT: " + f.F(c.e3, 8, 3));
    if (o.orient_set) {
        out.push_back(" ");
        out.push_back("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
        out.push_back(Dash_Line);
        out.push_back(" ");
        for (int i = 1; i <= 3; ++i)
            out.push_back("  " + f.F(row(o.ub, i), 11, 6) + std::string(8, ' ') + f.F(row(o.ubinv, i), 11, 5));
        out.push_back(" ");
        if (!laue) out.push_back("  WAVELENGTH:" + f.F(o.wave, 8, 4) + " angstroms");
    }
    if (c.range_time_given) {
        out.push_back("RANGE_TIME:");
        range_time_block(out, f, c);
    }
    resolution_block(out, f, c);
    return out;
}

}  // namespace

void Legacy_Write_Current_Instrm_Data(std::optional<int32_t> unit, std::optional<bool> file) {
    Write_Unit_Lines(unit.value_or(vtlo::Unit_Stdout), file ? file_form(Current_Instrm, Current_Orient)
                                                            : listing(Current_Instrm, Current_Orient));
}

}  // namespace vtlo_legacy
