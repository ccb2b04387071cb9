// The instrument geometry file reader: keyword lines (the keyword in any
// letter case before the first blank, leading blanks removed, comments and
// empty lines skipped) with their values read in free format, and the lines
// of values that some keywords take from the lines after them. Lines are
// kept whole. The motor tables hold 15 angular and 10 displacement motors
// and 10 range-time pairs per motor; larger counts are refused.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Efficiency matrices and resolution surfaces larger than this many values
// cannot be read (a 4096 x 4096 detector).
constexpr int64_t Max_Table_Values = int64_t(4096) * 4096;


// A blank line or a comment, by the rule of every keyword file.
bool skipped(std::string_view l) { return vtlo::Is_Blank(l) || vtlo::Is_Comment_Line(l); }

// The first name of a keyword known by a second one (the values of both are
// those of one field); any other keyword is its own. The reader acts on the
// first name (Reader::keyword), so a second name reads only where it has its
// row here.
std::string_view first_name(std::string_view key) {
    static constexpr std::string_view second[][2] = {{"WAV_LIMITS", "WAVE_LIMITS"},   {"DIM_XY", "DIM_XZP"},
                                                     {"DIM_XZ", "DIM_XZP"},           {"GAPS_DET", "GAPS_CA_AN"},
                                                     {"GAMMA_NU_CENTRE", "GN_CENTRE"}, {"DISP_CENTRE", "DET_OFF"}};
    for (const auto& s : second)
        if (s[0] == key) return s[1];
    return key;
}

// The keywords the file last read gives on lines of different values.
std::vector<std::string>& twice_notes() {
    static std::vector<std::string> notes;
    return notes;
}

struct Reader {
    vtlo::List_Stream in;
    std::string file;  // the name, for messages
    int32_t rows = 32, cols = 32;  // the efficiency matrix's size
    bool ub_read = false, setting_read = false;
    bool gamma = false, nu = false, xlim = false, zlim = false;
    vtlo::Col_Mat3<float> ub{};
    // the keyword line being read, as written after its blanks, its number
    // and its keyword; the values its line gives, as written (line_values)
    std::string line, key;
    std::size_t line_number = 0;
    std::string taken;
    bool known = false;  // the line's keyword is one of the file's
    // the last NUM_ANG and NUM_DISP lines whose value did not read (passed
    // over), as said where the count is then missing
    std::string ang_unread, disp_unread;

    bool fail(const std::string& what) {
        Legacy_Set_Instrm_Error("Error in file: " + file + ", " + what);
        return false;
    }

    // The values of the keyword's line. A line that reads but leaves a
    // value null or a number over ("WAVE 1,1", "WAVE=,1.54") is refused with
    // its line; a text that does not read as them is named with the keyword
    // as written and why ("reading the wavelength (WAVE 1.1A cannot be read
    // as a real)"), a line without values is not.
    template <class... T>
    bool line_values(std::string_view text, const std::string& what, T&... items) {
        const vtlo::Keyword_Values v = vtlo::List_Read_Keyword(text, items...);
        if (v.refused()) return fail(vtlo::Keyword_Values_Note(line, key, v, line_number));
        if (v.ok()) {
            taken = vtlo::Fmt_As_Written(text, static_cast<std::size_t>(v.wanted));
            return true;
        }
        const std::string kinds = vtlo::List_Kinds_Of<T...>();
        if (kinds.empty()) return fail(what);
        return unread(text, what, kinds);
    }

    // Values of the kinds given ('R' a real, 'N' a whole number, one a
    // value) that did not read from text: named as written, but for a line
    // without values.
    bool unread(std::string_view text, const std::string& what, const std::string& kinds) {
        if (vtlo::Is_Blank(text)) return fail(what);
        const vtlo::List_Number_Check check = vtlo::List_Check_Numbers(text, kinds);
        return fail(what + " (" + vtlo::List_Fault_Line(key, vtlo::Trim_Both(text), kinds, check) + ")");
    }

    // rows x cols values, each row starting on a new line, into m.
    bool table(vtlo::Col_Matrix<float>& m, int32_t nr, int32_t nc, const std::string& name, const std::string& what,
               vtlo::List_Stream& src) {
        nr = nr > 0 ? nr : 0;
        nc = nc > 0 ? nc : 0;
        if (int64_t(nr) * nc > Max_Table_Values || nr > src.Line_Count() - src.Line_Number()) {
            Legacy_Set_Instrm_Error("Error in file: " + name + ", " + what);
            return false;
        }
        m = vtlo::Col_Matrix<float>(nr, nc, 0.0f);
        std::vector<float> row(static_cast<std::size_t>(nc));
        for (int32_t i = 1; i <= nr; ++i) {
            for (int32_t j = 1; j <= nc; ++j) row[std::size_t(j - 1)] = m(i, j);
            if (!src.Read(row).ok()) {
                Legacy_Set_Instrm_Error("Error in file: " + name + ", " + what);
                return false;
            }
            for (int32_t j = 1; j <= nc; ++j) m(i, j) = row[std::size_t(j - 1)];
        }
        return true;
    }

    bool keyword(const std::string& key, std::string_view line, std::string_view value);
};

bool Reader::keyword(const std::string& key, std::string_view line, std::string_view value) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    this->key = key;
    // a second name reads as its first; messages name the key as written
    const std::string_view first = first_name(key);
    const std::string_view text = vtlo::Trim_Left(value);
    known = true;
    if (first == "INFO") {
        c.info = text;
    } else if (first == "NAME") {
        c.name = text;
    } else if (first == "GEOM") {
        const std::string g(text.substr(0, text.size() < 15 ? text.size() : 15));
        // the code, then the geometry's name (a text: no number is left over)
        if (!vtlo::List_Read(g, c.igeom).ok()) return unread(g, "reading the geometry code (igeom)", "N");
        const std::size_t b = g.find(' ');
        c.geom = b == std::string::npos ? std::string_view() : vtlo::Trim_Left(std::string_view(g).substr(b + 1));
    } else if (first == "BLFR") {
        c.bl_frame = text;
    } else if (first == "DIST_UNITS") {
        c.dist_units = text;
    } else if (first == "ANGL_UNITS") {
        c.angl_units = text;
    } else if (first == "DET_TYPE") {
        c.det_type = text;
        c.ipsd = 2;
        const std::string& d = c.det_type.Str();
        const std::size_t p = d.find("ipsd");
        if (p != std::string::npos && !vtlo::List_Read(std::string_view(d).substr(p + 4), c.ipsd).ok())
            return unread(std::string_view(d).substr(p + 4), "reading the type of detector (ipsd)", "N");
    } else if (first == "DIST_DET") {
        return line_values(value, "reading the distance sample-detector", c.dist_det);
    } else if (first == "WAVE") {
        if (!line_values(value, "reading the wavelength", c.wave)) return false;
        c.wave_min = c.wave_max = c.wave;
    } else if (first == "WAVE_LIMITS") {
        return line_values(value, "reading the wavelength limits", c.wave_min, c.wave_max);
    } else if (first == "DIM_XZP") {
        if (!line_values(value, "reading the dimensions of the detector", c.horiz_size, c.vert_size, c.horiz_pixels,
                         c.vert_pixels))
            return false;
        rows = c.vert_pixels;
        cols = c.horiz_pixels;
    } else if (first == "GAPS_CA_AN") {
        return line_values(value, "reading the gaps between anodes and between cathodes", c.cathode_gap, c.anode_gap);
    } else if (first == "GN_CENTRE") {
        return line_values(value, "reading Gamma and Nu of detector centre", c.ga_d, c.nu_d);
    } else if (first == "ROT_ORDER") {
        c.rot_order = text;
    } else if (first == "TILT_ANGLES") {
        if (!line_values(value, "reading the Tilt Angles", c.tilt_angles)) return false;
        for (float t : c.tilt_angles)
            if (std::fabs(t) > 1.0e-4f) c.tilted = true;
    } else if (first == "RESOL") {
        return line_values(value, "reading the resolution d_min value", c.d_min);
    } else if (first == "GAM+_LIMITS") {
        if (!line_values(value, "reading the Gamma(positive) limits", c.gamma_pos_limits)) return false;
        gamma = true;
    } else if (first == "GAM-_LIMITS") {
        if (!line_values(value, "reading the Gamma(negative) limits", c.gamma_neg_limits)) return false;
        gamma = true;
    } else if (first == "NU_LIMITS") {
        if (!line_values(value, "reading the Nu limits", c.nu_limits)) return false;
        nu = true;
    } else if (first == "X_LIMITS") {
        if (!line_values(value, "reading the X limits", c.x_limits)) return false;
        xlim = true;
    } else if (first == "Z_LIMITS") {
        if (!line_values(value, "reading the Z limits", c.z_limits)) return false;
        zlim = true;
    } else if (first == "UBMAT") {
        for (int r = 1; r <= 3; ++r) {
            std::array<float, 3> row{ub(r, 1), ub(r, 2), ub(r, 3)};
            if (!in.Read(row).ok()) return fail("reading the UB-matrix");
            for (int k = 1; k <= 3; ++k) ub(r, k) = row[std::size_t(k - 1)];
        }
        ub_read = true;
    } else if (first == "SETTING") {
        if (!line_values(value, "reading the setting vectors", c.e1, c.e2, c.e3)) return false;
        setting_read = true;
    } else if (first == "NUM_ANG" || first == "NUM_DISP") {
        int32_t n = key == "NUM_ANG" ? c.num_ang : c.num_disp;
        const vtlo::Keyword_Values v = vtlo::List_Read_Keyword(value, n);
        if (v.refused()) return fail(vtlo::Keyword_Values_Note(line, key, v, line_number));
        if (!v.ok()) {  // passed over, and said where the count is missing
            (key == "NUM_ANG" ? ang_unread : disp_unread) =
                " (" + vtlo::List_Fault_Line(key, vtlo::Trim_Both(value), "N", vtlo::List_Check_Numbers(value, "N")) +
                ")";
            return true;
        }
        (key == "NUM_ANG" ? ang_unread : disp_unread).clear();
        if (key == "NUM_ANG") {
            if (n > 15) return fail("Number of angular motors above 15!");
            c.num_ang = n;
        } else {
            if (n > 10) return fail("Number of displacement motors above 10!");
            c.num_disp = n;
        }
    } else if (first == "ANG_LIMITS") {
        if (c.num_ang == 0) return fail("Number of angular motors missing!" + ang_unread);
        for (int32_t m = 1; m <= c.num_ang; ++m) {
            std::string name(c.ang_names(std::size_t(m)).Trimmed());
            if (!in.Read(name, c.ang_limits(m, 1), c.ang_limits(m, 2), c.ang_offsets[std::size_t(m - 1)],
                         c.ang_velocity[std::size_t(m - 1)])
                     .ok())
                return fail("reading the angular names, limits, offsets and velocities");
            c.ang_names(std::size_t(m)) = name;
        }
    } else if (first == "DISP_LIMITS") {
        if (c.num_disp == 0) return fail("Number of displacement motors missing!" + disp_unread);
        for (int32_t m = 1; m <= c.num_disp; ++m) {
            std::string name(c.disp_names(std::size_t(m)).Trimmed());
            if (!in.Read(name, c.disp_limits(m, 1), c.disp_limits(m, 2), c.disp_offsets[std::size_t(m - 1)]).ok())
                return fail("reading the displacement limits");
            c.disp_names(std::size_t(m)) = name;
        }
    } else if (first == "DET_OFF") {
        return line_values(value, "reading the detector offsets", c.det_offsets);
    } else if (first == "RANGE_TIME") {
        if (c.num_ang == 0) return fail("the number of angular motors is needed before giving range_time values");
        c.range_time_given = false;
        c.range_time.Allocate(2, 10, c.num_ang, 0.0f);
        for (int32_t m = 1; m <= c.num_ang; ++m) {
            std::string header;
            bool got = false;
            while (in.Read_Line(header)) {
                if (!skipped(vtlo::Trim_Left(header))) {
                    got = true;
                    break;
                }
            }
            if (!got) return fail("reading section of pairs range - time");
            std::string name;
            int32_t n = 0;
            const vtlo::List_Result r = vtlo::List_Read(header, name, n);
            if (!r.ok() || r.values < 2) return fail("reading name of motor and number of pairs range - time");
            const std::string head(vtlo::Trim_Right(header));
            if (n > 10) return fail("more than 10 pairs range - time for motor: " + head);
            for (int32_t k = 1; k <= n; ++k)
                if (!in.Read(c.range_time(1, k, m), c.range_time(2, k, m)).ok())
                    return fail("reading pairs range - time for motor: " + head);
        }
        c.range_time_given = true;
    } else if (first == "ALPHA_FILE") {
        const std::string_view l = vtlo::Trim_Left(line);
        const std::string name(vtlo::Trim_Both(l.size() > 10 ? l.substr(10) : std::string_view()));
        if (!vtlo::File_Exists(name)) {
            Legacy_Set_Instrm_Error("Error the alpha file: " + name + ", does not exist!");
            return false;
        }
        bool ok = false;
        vtlo::List_Stream af = vtlo::List_Stream::Open(name, ok);
        if (!ok) {
            Legacy_Set_Instrm_Error("Error opening the file: " + name);
            return false;
        }
        if (!table(c.alphas, rows, cols, name, "reading the efficiency of 2D-detector", af)) return false;
        c.alpha_file = name;
        c.alphas_given = true;
    } else if (first == "DET_ALPHAS") {
        if (!table(c.alphas, rows, cols, file, "reading the efficiency of 2D-detector", in)) return false;
        c.alphas_given = true;
    } else if (first == "RESOLUTION_SURFACE") {
        int32_t a = 0, b = 0;
        if (!line_values(value, "reading the dimension of resolution surface of the 2D-detector", a, b)) return false;
        c.resol_nrows = a;
        c.resol_ncols = b;
        if (!table(c.resol_surface, a, b, file, "reading the resolution surface of 2D-detector", in)) return false;
        c.resol_given = true;
    } else {
        known = false;  // not a keyword of the file: passed over
    }
    return true;
}

}  // namespace

void Read_Current_Instrm(std::string_view file_name) {
    Reader rd;
    rd.file = std::string(vtlo::Trim_Right(file_name));
    bool ok = false;
    if (vtlo::File_Exists(rd.file)) rd.in = vtlo::List_Stream::Open(rd.file, ok);
    if (!ok) {
        Legacy_Set_Instrm_Error("Error opening the file: " + rd.file);
        return;
    }
    Legacy_Init_Current_Instrm();
    twice_notes().clear();
    std::string raw;
    // the keywords the file gives, each line with the values it gives: one
    // given again with other values is said, the last line taken
    vtlo::Keyword_Repeats repeats;
    while (rd.in.Read_Line(raw)) {
        const std::string_view line = vtlo::Trim_Left(raw);
        if (skipped(line)) continue;
        // the keyword ends at the first blank, or with the line
        const std::size_t b = std::min(line.find(' '), line.size());
        std::string key(line.substr(0, b < 20 ? b : 20));
        key = Legacy_Upper_Case(key);
        const std::string_view value = b < line.size() ? line.substr(b + 1) : std::string_view();
        rd.line = std::string(line);
        rd.line_number = static_cast<std::size_t>(rd.in.Line_Number());
        rd.taken.clear();
        if (!rd.keyword(key, line, value)) return;
        if (!rd.known) continue;
        // a keyword of a block gives the rows it read too
        repeats.Note(first_name(key), rd.line_number, line,
                     rd.taken.empty() ? vtlo::List_Line_And_Rows(rd.in, rd.line_number, value) : rd.taken);
    }
    twice_notes() = repeats.Notes(rd.file);
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.limits_given = rd.gamma && rd.nu && rd.xlim && rd.zlim;
    if (rd.ub_read) {
        if (rd.setting_read) {
            vtlo::Col_Mat3<float> s{};
            for (int i = 1; i <= 3; ++i) {
                s(i, 1) = c.e1[std::size_t(i - 1)];
                s(i, 2) = c.e2[std::size_t(i - 1)];
                s(i, 3) = c.e3[std::size_t(i - 1)];
            }
            Legacy_Set_Current_Orient(c.wave, rd.ub, s);
        } else {
            Legacy_Set_Current_Orient(c.wave, rd.ub);
        }
    }
    Current_Instrm_Set = true;
}

std::vector<std::string> Legacy_Instrument_Twice_Notes() { return twice_notes(); }

}  // namespace vtlo_legacy
