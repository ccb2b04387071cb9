// Writing the current instrument and orientation: as an instrument file that
// the reader takes back, or as a listing for people.
//
// The file form writes its reals through the lossless fallback of the
// formatter (a value that does not fit its field is written in the same width
// with fewer decimals, so the file reads back) and keeps a blank before every
// number; the listing keeps the asterisks of a value that does not fit.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_instrm_text.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

using namespace instrm_detail;

namespace {

class Line_Writer {
public:
    explicit Line_Writer(bool lossless) : lossless_(lossless) {}

    // Fw.d; in the file form losslessly, and with a blank in front so that
    // the reader sees two fields in a row as two values: a value that fills
    // its field is written one column narrower after a blank.
    std::string F(double v, int w, int d) const {
        return lossless_ ? file_real(v, w, d) : Fmt_F(v, w, d);
    }
    // n values in a row as Fw.d.
    template <class C>
    std::string Fs(const C& values, int w, int d) const {
        std::string s;
        for (float v : values) s += F(v, w, d);
        return s;
    }
    // Iw; in the file form a value that fills its field gets a blank in front.
    std::string I(int64_t v, int w) const {
        std::string s = Fmt_I(v, w);
        if (lossless_ && !s.empty() && s[0] != ' ') s = " " + Fmt_I(v, 0);
        return s;
    }

    void Line(std::string_view s) {
        text_.append(s);
        text_ += '\n';
    }
    // The values as Fw.d, per_line on a line, each line starting with lead.
    void Rows(const float* p, int n, int w, int d, int per_line, std::string_view lead = "") {
        std::string s(lead);
        for (int k = 0; k < n; ++k) {
            s += F(p[k], w, d);
            if ((k + 1) % per_line == 0 && k + 1 < n) {
                Line(s);
                s = lead;
            }
        }
        Line(s);
    }
    const std::string& Text() const { return text_; }

private:
    bool lossless_;
    std::string text_;
};

const std::string Dash_Line = " " + std::string(75, '-');

// A motor name in the file form: a blank name is written as the empty quoted
// text '', which the reader takes back as blank (a blank field would let the
// reader take the next number for the name).
std::string file_motor_name(const std::string& name) {
    return padded(Is_Blank(name) ? std::string("''") : name, Instrm_Motor_Name_Len);
}

// Number of range-time points of a motor whose range exceeds 1e-4.
int count_pairs(const Range_Time_Motor& m) {
    int n = 0;
    for (const auto& p : m)
        if (p[0] > 1.0e-4f) ++n;
    return n;
}

// The (range, time) points of a motor whose range exceeds 1e-4, in order.
void write_pairs(Line_Writer& w, const Range_Time_Motor& m, std::string_view lead) {
    for (const auto& p : m)
        if (p[0] > 1.0e-4f) w.Line(std::string(lead) + w.F(p[0], 10, 4) + w.F(p[1], 10, 4));
}

void resolution_block(Line_Writer& w, const DIFFRACTOMETER_TYPE& c) {
    w.Line("");
    if (!c.resol_surface_given) {
        w.Line(" => No resolution surface has been provided");
        return;
    }
    w.Line("RESOLUTION SURFACE OF THE INSTRUMENT: " + std::string(Trim_Right(c.name)));
    const Matrix<float>& m = c.resol_surface;
    int rows = std::min(c.resol_surface_rows, m.rows());
    int cols = std::min(c.resol_surface_cols, m.cols());
    for (int i = 1; i <= rows; ++i) w.Rows(cols > 0 ? &m(i, 1) : m.data(), cols, 10, 4, 20, std::string(12, ' '));
}

bool has_shape(const Matrix<float>& m, int rows, int cols) { return m.rows() == rows && m.cols() == cols; }

void efficiency_rows(Line_Writer& w, const Matrix<float>& m) {
    for (int i = 1; i <= m.rows(); ++i) w.Rows(m.cols() > 0 ? &m(i, 1) : m.data(), m.cols(), 8, 4, 16);
}

// The UB matrix as it was given: setting^-1 * ub of the current orientation.
Instrm_Mat3 given_ub(const ORIENTATION_TYPE& o) {
    const auto& s = o.setting;
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = s[i][j];
    double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                 a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (det == 0.0 || !std::isfinite(det)) return o.ub;
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            inv[i][j] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    Instrm_Mat3 g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += inv[i][k] * o.ub[k][j];
            g[i][j] = static_cast<float>(v);
        }
    return g;
}

std::string file_form(const DIFFRACTOMETER_TYPE& c, const ORIENTATION_TYPE& o) {
    Line_Writer w(true);
    const bool laue = Is_Laue_Instrument(c);
    w.Line("INFO " + padded(c.info, Instrm_Info_Len));
    w.Line("NAME " + padded(c.name, Instrm_Name_Len));
    w.Line("GEOM " + w.I(c.igeom, 3) + " " + std::string(Trim_Right(c.geom)));
    w.Line("BLFR " + padded(c.bl_frame, Instrm_Frame_Len));
    w.Line("ROT_ORDER " + padded(c.rot_order, Instrm_Rot_Order_Len));
    w.Line("DIST_UNITS " + padded(c.dist_units, Instrm_Units_Len));
    w.Line("ANGL_UNITS " + padded(c.angl_units, Instrm_Units_Len));
    std::string det = "DET_TYPE " + std::string(Trim_Right(c.det_type));
    if (c.det_type.find("ipsd") == std::string::npos) det += " ipsd " + w.I(c.ipsd, 3);
    w.Line(det);
    w.Line("DIST_DET " + w.F(c.dist, 8, 3));
    w.Line("DIM_XZP     " + w.F(c.horiz_size, 8, 3) + w.F(c.vert_size, 8, 3) + w.I(c.nx, 5) + w.I(c.nz, 5));
    w.Line("GAPS_CA_AN  " + w.F(c.cathode_gap, 8, 4) + w.F(c.anode_gap, 8, 4));
    // WAVE sets both limits on reading: the limits of a Laue instrument follow it.
    w.Line("WAVE        " + w.F(o.orient_set ? o.wave : c.wave, 8, 5));
    if (laue) w.Line("WAVE_LIMITS " + w.F(c.wave_min, 8, 3) + w.F(c.wave_max, 8, 3));
    w.Line("GN_CENTRE   " + w.F(c.ga_d, 8, 5) + w.F(c.nu_d, 8, 5));
    w.Line("TILT_ANGLES " + w.Fs(c.tilt_angles, 8, 5));
    w.Line("RESOL       " + w.F(c.d_min, 8, 5));
    if (c.limits_given) {
        w.Line("GAM+_LIMITS " + w.Fs(c.gam_plus_limits, 8, 5));
        w.Line("GAM-_LIMITS " + w.Fs(c.gam_minus_limits, 8, 5));
        w.Line("NU_LIMITS   " + w.Fs(c.nu_limits, 8, 5));
        w.Line("X_LIMITS    " + w.Fs(c.x_limits, 8, 5));
        w.Line("Z_LIMITS    " + w.Fs(c.z_limits, 8, 5));
    }
    if (!laue && o.orient_set) {
        // The SETTING line follows and is applied again on reading: write the
        // UB matrix as it was given, before the setting.
        Instrm_Mat3 ub = given_ub(o);
        w.Line("UBMAT");
        for (const auto& row : ub) w.Line(w.Fs(row, 14, 9));
    }
    w.Line("SETTING  " + w.Fs(c.e1, 6, 1) + w.Fs(c.e2, 6, 1) + w.Fs(c.e3, 6, 1));
    w.Line("NUM_ANG  " + w.I(c.num_ang, 4));
    w.Line("NUM_DISP " + w.I(c.num_disp, 4));
    const int nang = std::min(c.num_ang, Max_Ang_Motors);
    const int ndisp = std::min(c.num_disp, Max_Disp_Motors);
    if (nang >= 1) {
        w.Line("ANG_LIMITS         Min      Max    Offset  Velocity(deg/s)");
        for (int i = 0; i < nang; ++i)
            w.Line("      " + file_motor_name(c.ang_names[i]) + w.Fs(c.ang_limits[i], 8, 2) +
                   w.F(c.ang_offsets[i], 10, 4) + w.F(c.ang_velocity[i], 10, 4));
    }
    if (c.range_time_given) {
        w.Line("RANGE_TIME");
        for (int i = 0; i < std::max(c.num_ang, 0); ++i) {
            const std::string name = file_motor_name(i < Max_Ang_Motors ? c.ang_names[i] : std::string());
            if (i < static_cast<int>(c.range_time.size())) {
                w.Line(name + w.I(count_pairs(c.range_time[i]), 4));
                write_pairs(w, c.range_time[i], "");
            } else {
                w.Line(name + w.I(0, 4));
            }
        }
    }
    if (ndisp >= 1) {
        w.Line("DISP_LIMITS");
        for (int i = 0; i < ndisp; ++i)
            w.Line("      " + file_motor_name(c.disp_names[i]) + w.Fs(c.disp_limits[i], 8, 2) +
                   w.F(c.disp_offsets[i], 10, 4));
    }
    resolution_block(w, c);
    w.Line("DET_OFF " + w.Fs(c.det_offsets, 10, 4));
    if (!laue && c.nz <= 512 && c.nx <= 512) {
        // Only tables that were read and fit the detector: the reader takes
        // nz rows of nx values after each keyword.
        if (c.alphas_given && has_shape(c.alphas, c.nz, c.nx)) {
            w.Line("DET_ALPHAS");
            efficiency_rows(w, c.alphas);
        }
        if (c.sigma_alphas_given && has_shape(c.sigma_alphas, c.nz, c.nx)) {
            w.Line("DET_SIGMA_ALPHAS");
            efficiency_rows(w, c.sigma_alphas);
        }
        if (c.shifts_given && static_cast<int>(c.shifts.size()) == c.nx) {
            w.Line("DET_SHIFTS");
            w.Rows(c.shifts.data(), c.nx, 10, 4, 12);
        }
    }
    return w.Text();
}

std::string listing(const DIFFRACTOMETER_TYPE& c, const ORIENTATION_TYPE& o) {
    Line_Writer w(false);
    const bool laue = Is_Laue_Instrument(c);
    const std::string units = padded(c.dist_units, Instrm_Units_Len);
    w.Line(Dash_Line);
    w.Line(" ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
    w.Line(Dash_Line);
    w.Line(" ");
    w.Line("        INFO: " + padded(c.info, Instrm_Info_Len));
    w.Line("        NAME: " + padded(c.name, Instrm_Name_Len));
    w.Line("        GEOM: " + padded(c.geom, Instrm_Geom_Len));
    w.Line("    BL_FRAME: " + padded(c.bl_frame, Instrm_Frame_Len));
    w.Line("  DIST_UNITS: " + units);
    w.Line("  ANGL_UNITS: " + padded(c.angl_units, Instrm_Units_Len));
    w.Line("    DET_TYPE: " + padded(c.det_type, Instrm_Det_Type_Len));
    w.Line("  DIST_SDETR: " + w.F(c.dist, 8, 3) + " " + units);
    if (laue) {
        w.Line("  LAMBDA_MIN: " + w.F(c.wave_min, 8, 3) + " Angstroms");
        w.Line("  LAMBDA_MAX: " + w.F(c.wave_max, 8, 3) + " Angstroms");
    }
    w.Line("  HORIZ_SIZE: " + w.F(c.horiz_size, 8, 3) + " " + units);
    w.Line("   VERT_SIZE: " + w.F(c.vert_size, 8, 3) + " " + units);
    w.Line("   ANODE_GAP: " + w.F(c.anode_gap, 8, 3) + " " + units);
    w.Line(" CATHODE_GAP: " + w.F(c.cathode_gap, 8, 3) + " " + units);
    w.Line("  HORIZ_PXEL: " + w.I(c.nx, 5));
    w.Line("   VERT_PXEL: " + w.I(c.nz, 5));
    w.Line("   GN_CENTRE: " + w.F(c.ga_d, 9, 3) + w.F(c.nu_d, 9, 3));
    const int nang = std::min(c.num_ang, Max_Ang_Motors);
    const int ndisp = std::min(c.num_disp, Max_Disp_Motors);
    if (c.num_ang >= 1) {
        w.Line("  NUMBER_ANG: " + w.I(c.num_ang, 5));
        w.Line("  Names of Angular Motors, Limits (Min-Max), Offsets and velocities (deg/s):   ");
        for (int i = 0; i < nang; ++i)
            w.Line(std::string(9, ' ') + padded(c.ang_names[i], Instrm_Motor_Name_Len) + w.Fs(c.ang_limits[i], 9, 3) +
                   w.F(c.ang_offsets[i], 9, 3) + w.F(c.ang_velocity[i], 9, 3));
    }
    if (c.num_disp >= 1) {
        w.Line("  NUMBER_DISP: " + w.I(c.num_disp, 5));
        w.Line("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
        for (int i = 0; i < ndisp; ++i)
            w.Line(std::string(9, ' ') + padded(c.disp_names[i], Instrm_Motor_Name_Len) +
                   w.Fs(c.disp_limits[i], 9, 3) + w.F(c.disp_offsets[i], 9, 3));
    }
    w.Line("  DET_OFFSET: " + w.Fs(c.det_offsets, 8, 2));
    w.Line("   e1_COMPNT: " + w.Fs(c.e1, 8, 3));
    w.Line("   e2_COMPNT: " + w.Fs(c.e2, 8, 3));
    w.Line("   e3_COMPNT: " + w.Fs(c.e3, 8, 3));
    if (o.orient_set) {
        w.Line(" ");
        w.Line("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
        w.Line(Dash_Line);
        w.Line(" ");
        for (int i = 0; i < 3; ++i) w.Line("  " + w.Fs(o.ub[i], 11, 6) + std::string(8, ' ') + w.Fs(o.ub_inv[i], 11, 5));
        w.Line(" ");
        if (!laue) w.Line("  WAVELENGTH:" + w.F(o.wave, 8, 4) + " angstroms");
    }
    if (c.range_time_given) {
        w.Line("RANGE_TIME:");
        const std::string lead(12, ' ');
        for (int i = 0; i < std::max(c.num_ang, 0); ++i) {
            const std::string name = padded(i < Max_Ang_Motors ? c.ang_names[i] : std::string(), Instrm_Motor_Name_Len);
            if (i < static_cast<int>(c.range_time.size())) {
                w.Line(lead + name + w.I(count_pairs(c.range_time[i]), 4));
                write_pairs(w, c.range_time[i], lead);
            } else {
                w.Line(lead + name + w.I(0, 4));
            }
        }
    }
    resolution_block(w, c);
    return w.Text();
}

}  // namespace

void Write_Current_Instrm_Data(std::ostream& out, bool as_file) {
    const std::string text = as_file ? file_form(Current_Instrm, Current_Orient) : listing(Current_Instrm, Current_Orient);
    if (out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    }
    if (!out) Set_Error_Flag(1, "Write_Current_Instrm_Data: error writing the instrument");
}

}  // namespace vtlo
