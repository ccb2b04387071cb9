// Reading an instrument-definition file into the current instrument.
//
// One keyword a line (matched in any case, ended by the first blank, "=",
// ":" or ",": Split_Keyword_Line) with its values; blank lines and lines
// whose first character, after the leading blanks, is "!" or "#" are
// comments, between the rows of a block too; unknown keywords are ignored.
// Lines are read whole; texts are cut at their field lengths. Every number
// goes through the list-directed reader: the values of a keyword from the
// rest of its line (exactly its values: a value left null or a number left
// over refuses the line), the rows of a block from the following lines. A
// keyword given again with other values is said by the notes. The
// numbers the programs take from the file (the wavelength, the detector
// distance, pixel sizes and centre, detector and motor offsets, the UB
// matrix and the setting vectors) are refused when they are not finite,
// with the file, the keyword and the values named, and so is a UB matrix
// (with its setting) that cannot be inverted.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "instruments/vtlo_instrm_text.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

using namespace instrm_detail;

namespace {

// The first words of the last file read that are no keyword, as written,
// with the file's name: a keyword glued to its value ("DIST_DET;400.0") is
// one, and a message about its keyword's value names it; and the keywords
// the file gave (by their first names), so that a keyword glued and given
// nowhere else is said where its default is taken; WAVE among them tells a
// run that takes the default wavelength of a file without one to say so.
struct Unknown_Words {
    std::string file;
    std::vector<std::string> words;
    std::vector<std::string> given;
    std::vector<std::string> twice;  // the keywords given on lines of different values, said
};
Unknown_Words& last_unknown_words() {
    static Unknown_Words w;
    return w;
}

// The keywords of the file, each with its first name (a second name reads
// as its first): the one table of them. The reader knows a keyword by this
// table alone and acts on its first name (Instrm_Reader::Keyword), so a
// second name is read only where it has its row here.
struct Instrm_Keyword {
    std::string_view name, first;
};
constexpr Instrm_Keyword Instrm_Keywords[] = {
    {"INFO", "INFO"},
    {"NAME", "NAME"},
    {"GEOM", "GEOM"},
    {"BLFR", "BLFR"},
    {"DIST_UNITS", "DIST_UNITS"},
    {"ANGL_UNITS", "ANGL_UNITS"},
    {"ROT_ORDER", "ROT_ORDER"},
    {"DATA_ORDERING", "DATA_ORDERING"},
    {"DET_TYPE", "DET_TYPE"},
    {"DIST_DET", "DIST_DET"},
    {"WAVE", "WAVE"},
    {"WAVE_LIMITS", "WAVE_LIMITS"},
    {"WAV_LIMITS", "WAVE_LIMITS"},
    {"DIM_XZP", "DIM_XZP"},
    {"DIM_XY", "DIM_XZP"},
    {"DIM_XZ", "DIM_XZP"},
    {"GAPS_CA_AN", "GAPS_CA_AN"},
    {"GAPS_DET", "GAPS_CA_AN"},
    {"GN_CENTRE", "GN_CENTRE"},
    {"GAMM_NU_CENTRE", "GN_CENTRE"},
    {"TILT_ANGLES", "TILT_ANGLES"},
    {"RESOL", "RESOL"},
    {"GAM+_LIMITS", "GAM+_LIMITS"},
    {"GAM-_LIMITS", "GAM-_LIMITS"},
    {"NU_LIMITS", "NU_LIMITS"},
    {"X_LIMITS", "X_LIMITS"},
    {"Z_LIMITS", "Z_LIMITS"},
    {"UBMAT", "UBMAT"},
    {"SETTING", "SETTING"},
    {"NUM_ANG", "NUM_ANG"},
    {"NUM_DISP", "NUM_DISP"},
    {"ANG_LIMITS", "ANG_LIMITS"},
    {"DISP_LIMITS", "DISP_LIMITS"},
    {"DET_OFF", "DET_OFF"},
    {"DISP_CENTRE", "DET_OFF"},
    {"RANGE_TIME", "RANGE_TIME"},
    {"ALPHA_FILE", "ALPHA_FILE"},
    {"DET_ALPHAS", "DET_ALPHAS"},
    {"DET_SIGMA_ALPHAS", "DET_SIGMA_ALPHAS"},
    {"DET_SHIFTS", "DET_SHIFTS"},
    {"RESOLUTION_SURFACE", "RESOLUTION_SURFACE"},
};

// The first name of a keyword as the reader matches it (upper-cased, at
// most 20 characters); empty for a word that is no keyword.
std::string_view first_name(std::string_view key) {
    for (const Instrm_Keyword& k : Instrm_Keywords)
        if (k.name == key) return k.first;
    return {};
}

// A keyword of a line as the reader matches it: upper-cased, cut to 20
// characters.
std::string matched_key(std::string_view keyword) {
    std::string key = Upper_Case(keyword);
    if (key.size() > 20) key.resize(20);
    return key;
}

// Whether a line (after its blanks) is a keyword line of the file.
bool is_keyword_line(std::string_view line) {
    return !first_name(matched_key(Split_Keyword_Line(line).keyword)).empty();
}

// What is said of keyword after before (and before after) for the first of
// the words that is it glued to its value; empty for none.
std::string glued_note(std::string_view keyword, const std::vector<std::string>& words, std::string_view before,
                       std::string_view after = "") {
    const std::string note = Glued_Keyword_Note(keyword, words);
    return note.empty() ? note : std::string(before) + note + std::string(after);
}

// Largest table (values) a file may ask for; a larger one is refused as a bad
// size instead of exhausting the memory.
constexpr int64_t Max_Table_Values = int64_t(1) << 26;

// Reads one row of n reals of a block into p[0..n-1].
List_Result read_row(List_Stream& in, float* p, int n) { return in.Read(Vec_View<float>(p, n)); }

// Reads every row of a rows x cols table from the stream.
bool read_table(List_Stream& in, Matrix<float>& m) {
    for (int i = 1; i <= m.rows(); ++i) {
        float* p = m.cols() > 0 ? &m(i, 1) : m.data();
        if (!read_row(in, p, m.cols()).ok()) return false;
    }
    return true;
}

bool table_size_ok(int64_t rows, int64_t cols) {
    if (rows < 0) rows = 0;
    if (cols < 0) cols = 0;
    return rows * cols <= Max_Table_Values;
}

Matrix<float> new_table(int rows, int cols) { return Matrix<float>(rows < 0 ? 0 : rows, cols < 0 ? 0 : cols); }

bool all_finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Values as a message names them, one blank between: "2 nan".
std::string shown(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) s += (s.empty() ? "" : " ") + Fmt_Short(v);
    return s;
}

// A matrix of finite entries whose inverse is finite in single precision.
// The error record is left as the caller had it.
bool invertible(const Instrm_Mat3& m) {
    Instrm_Mat3 inv{};
    const Err_Type before = Lib_Error;
    Clear_Error();
    Inverse_Matrix3_Scaled(Mat_View<const float>(m), Mat_View<float>(inv));
    bool ok = Lib_Error.ierr == 0;
    Lib_Error = before;
    for (int i = 0; i < 3; ++i) ok = ok && all_finite({m[i][0], m[i][1], m[i][2], inv[i][0], inv[i][1], inv[i][2]});
    return ok;
}

class Instrm_Reader {
public:
    Instrm_Reader(std::string file, List_Stream in, Unknown_Words& unknown)
        : file_(std::move(file)), in_(std::move(in)), unknown_(unknown) {
        unknown_ = {file_, {}, {}, {}};
    }

    // Reads every line; false (error set) at the first failure, and for a
    // file without any instrument keyword (empty, or not an instrument file).
    bool Run() {
        std::string line;
        // the keywords the file gives, each line with the values it gives:
        // one given again with other values is said, the last line taken
        Keyword_Repeats repeats;
        while (in_.Read_Line(line)) {
            std::string_view adj = Trim_Left(line);
            if (Is_Blank(adj) || Is_Comment_Line(adj)) continue;
            // the keyword and its values by the rule of every keyword file:
            // "WAVE 1.1", "WAVE=1.1", "WAVE: 1.1", "WAVE, 1.1" alike
            const Keyword_Line kl = Split_Keyword_Line(adj);
            const std::string key = matched_key(kl.keyword);
            const int32_t known = keywords_;
            line_ = adj;
            line_number_ = static_cast<std::size_t>(in_.Line_Number());
            taken_.clear();
            if (!Keyword(key, kl.values)) return false;
            if (keywords_ == known) {
                unknown_.words.emplace_back(adj.substr(0, adj.find(' ')));
                continue;
            }
            unknown_.given.emplace_back(first_name(key));
            // a keyword of a block gives the rows it read too
            repeats.Note(first_name(key), line_number_, adj,
                         taken_.empty() ? List_Line_And_Rows(in_, line_number_, kl.values) : taken_);
        }
        if (keywords_ == 0) {
            Set_Error_Flag(1, "Error reading the instrument: no instrument keyword found in " + file_);
            return false;
        }
        unknown_.twice = repeats.Notes(file_);
        return true;
    }

    // False (error set) for a UB matrix, or a setting, that the orientation
    // cannot invert: every position from it would be undefined.
    bool Finish() {
        DIFFRACTOMETER_TYPE& c = Current_Instrm;
        if (ub_read_) {
            if (!invertible(ub_)) {
                const Instrm_Mat3& u = ub_;
                return Refuse("a singular UB matrix",
                              "UBMAT " + shown({u[0][0], u[0][1], u[0][2]}) + ", " + shown({u[1][0], u[1][1], u[1][2]}) +
                                  ", " + shown({u[2][0], u[2][1], u[2][2]}));
            }
            Instrm_Mat3 s{}, prod{};
            for (int i = 0; i < 3; ++i) s[i] = {c.e1[i], c.e2[i], c.e3[i]};
            // the orientation is the setting times the UB, as Set_Current_Orient forms it
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    float v = 0;
                    for (int k = 0; k < 3; ++k) v += s[i][k] * ub_[k][j];
                    prod[i][j] = v;
                }
            if (setting_read_ && (!invertible(s) || !invertible(prod)))
                return Refuse("singular setting vectors",
                              "SETTING " + shown({c.e1[0], c.e1[1], c.e1[2], c.e2[0], c.e2[1], c.e2[2], c.e3[0],
                                                  c.e3[1], c.e3[2]}));
        }
        c.limits_given = gamma_ && nu_ && xl_ && zl_;
        if (ub_read_) {
            if (setting_read_) {
                Instrm_Mat3 s{};
                for (int i = 0; i < 3; ++i) {
                    s[i][0] = c.e1[i];
                    s[i][1] = c.e2[i];
                    s[i][2] = c.e3[i];
                }
                Set_Current_Orient(c.wave, ub_, s);
            } else {
                Set_Current_Orient(c.wave, ub_);
            }
        }
        Current_Instrm_Set = true;
        return true;
    }

private:
    bool Fail(std::string_view suffix) {
        Set_Error_Flag(1, "Error in file: " + file_ + std::string(suffix));
        return false;
    }

    // "Instrument file i.instr gives <what> (<keyword and values>)".
    bool Refuse(std::string_view what, std::string_view line) {
        Set_Error_Flag(1, "Instrument file " + file_ + " gives " + std::string(what) + " (" + std::string(line) + ")");
        return false;
    }

    // The values of a keyword that a program uses: finite, else refused.
    bool Finite(std::string_view what, std::string_view key, std::initializer_list<float> values) {
        if (all_finite(values)) return true;
        return Refuse(what, std::string(key) + " " + shown(values));
    }

    // The reals of a keyword line, all of them needed.
    // The values of the keyword being read (key_); a line that does not read
    // as them fails, and one that holds a number no item of its kind holds
    // (1e300 for a real, 2.5 for a whole number) says which, with the line
    // as written: "..., reading the wavelength (WAVE 1e300 is beyond the
    // largest real, 3.4E+38)".
    // A line that reads but leaves a value null or a number over ("WAVE
    // 1,1", "WAVE=,1.54") is refused with its line: "Error in file:
    // i.instr, WAVE 1,1 on line 3 holds more numbers than the one value
    // WAVE takes: a decimal is written with a point".
    template <class... T>
    bool Values(std::string_view value, std::string_view suffix, T&... items) {
        const Keyword_Values got = List_Read_Keyword(value, items...);
        if (got.ok()) {
            taken_ = Fmt_As_Written(value, static_cast<std::size_t>(got.wanted));
            return true;
        }
        if (got.refused()) return Fail(", " + Keyword_Values_Note(line_, key_, got, line_number_));
        const std::string kinds = List_Kinds_Of<T...>();
        if (kinds.empty()) return Fail(suffix);
        return Fail_Naming(suffix, key_, value, kinds);
    }

    // The failure of values of kinds that did not read, naming them with
    // their keyword as the line writes them and why: a number no item of its
    // kind holds ("WAVE 1e300 is beyond the largest real, 3.4E+38"), or a
    // text that does not read ("WAVE 1.1A cannot be read as a real": a unit
    // glued to the value); a keyword without values gets the suffix alone.
    bool Fail_Naming(std::string_view suffix, const std::string& keyword, std::string_view values,
                     std::string_view kinds) {
        const List_Number_Check check = List_Check_Numbers(values, kinds);
        if (!check.unusable() && Is_Blank(values)) return Fail(suffix);
        return Fail(std::string(suffix) + " (" + List_Fault_Line(keyword, Trim_Both(values), kinds, check) + ")");
    }

    // The same for a line of a block, read through the stream: line (1-based)
    // is the line the read began on; skip the words before its numbers.
    bool Fail_Line(std::string_view suffix, int line, std::string keyword, int words, std::string_view kinds) {
        while (line >= 1 && line <= in_.Line_Count() && (Is_Blank(in_.Line(line)) || Is_Comment_Line(in_.Line(line))))
            ++line;
        if (line < 1 || line > in_.Line_Count()) return Fail(suffix);
        std::string_view text = Trim_Left(in_.Line(line));
        for (int w = 0; w < words; ++w) {
            const std::size_t end = text.find_first_of(" \t,");
            keyword += " " + std::string(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : Trim_Left(text.substr(end + 1));
        }
        return Fail_Naming(suffix, keyword, text, kinds);
    }

    // After the rows of a block: the first line after them that is no
    // comment (nor blank), when it is no keyword and reads as one more row
    // (is_row: a line of numbers, or a motor's row), stops the reading,
    // named (said gives the suffix for its number and its first values as
    // written, at most values of them, so that the message holds them): a
    // row too many is never passed over as an unknown word.
    template <class Is_Row, class Said>
    bool Block_Ends(const Is_Row& is_row, std::size_t values, const Said& said) {
        auto line = [&](std::size_t k) { return in_.Line(static_cast<int>(k)); };
        auto ends = [&](std::string_view l) {
            const std::string_view adj = Trim_Left(l);
            return is_keyword_line(adj) || !is_row(adj);
        };
        std::size_t at = 0;
        if (!Text_Block_Left_Over(static_cast<std::size_t>(in_.Line_Number()) + 1,
                                  static_cast<std::size_t>(in_.Line_Count()), line, ends, at))
            return true;
        return Fail(", " + said(at, Fmt_As_Written(line(at), std::clamp<std::size_t>(values, 1, 8))));
    }
    // The same for a block of rows of numbers of reals each; an empty block
    // (no row, or rows of no number) has no row too many.
    bool Numbers_End(std::string_view block, std::size_t rows, std::size_t numbers) {
        if (rows == 0 || numbers == 0) return true;
        return Block_Ends([](std::string_view l) { float v = 0; return List_Read(l, v).ok(); }, numbers,
                          [&](std::size_t at, std::string_view text) {
                              return Text_Block_Rows_Note(block, rows, at, text);
                          });
    }

    bool Keyword(const std::string& written, std::string_view value);
    bool Geom(std::string_view value);
    bool Det_Type(std::string_view value);
    bool Ang_Limits();
    bool Disp_Limits();
    bool Range_Time();
    bool Efficiency_Block(Matrix<float>& m, std::string_view suffix);
    bool Resolution_Surface(std::string_view value);
    bool Alpha_File(std::string_view value);

    std::string file_;
    std::string key_;  // the keyword being read
    std::string line_;              // its line as written, after its blanks
    std::size_t line_number_ = 0;   // and that line's number
    std::string taken_;             // the values its line gives, as written (Values), for the lines given twice
    List_Stream in_;
    Unknown_Words& unknown_;  // the words of the file that are no keyword
    int32_t nang_ = 0, ndisp_ = 0;   // motors announced so far
    int32_t rows_ = 32, cols_ = 32;  // size of the efficiency tables
    bool ub_read_ = false, setting_read_ = false;
    int32_t keywords_ = 0;           // instrument keywords met so far
    bool gamma_ = false, nu_ = false, xl_ = false, zl_ = false;
    Instrm_Mat3 ub_{};
};

bool Instrm_Reader::Keyword(const std::string& written, std::string_view value) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // the keyword by its first name (Instrm_Keywords, the one table of the
    // names); a word of no row there is no instrument keyword: passed over
    const std::string_view key = first_name(written);
    if (key.empty()) return true;
    ++keywords_;
    key_ = written;  // the messages of values name the keyword as written
    std::string_view text = Trim_Left(value);
    if (key == "INFO") {
        c.info = field_text(text, Instrm_Info_Len);
    } else if (key == "NAME") {
        c.name = field_text(text, Instrm_Name_Len);
    } else if (key == "GEOM") {
        return Geom(text);
    } else if (key == "BLFR") {
        c.bl_frame = field_text(text, Instrm_Frame_Len);
    } else if (key == "DIST_UNITS") {
        c.dist_units = field_text(text, Instrm_Units_Len);
    } else if (key == "ANGL_UNITS") {
        c.angl_units = field_text(text, Instrm_Units_Len);
    } else if (key == "ROT_ORDER") {
        c.rot_order = field_text(text, Instrm_Rot_Order_Len);
    } else if (key == "DATA_ORDERING") {
        c.data_ordering = field_text(text, Instrm_Ordering_Len);
    } else if (key == "DET_TYPE") {
        return Det_Type(text);
    } else if (key == "DIST_DET") {
        float d = c.dist;
        if (!Values(value, ", reading the distance sample-detector", d)) return false;
        if (!Finite("a detector distance that is not a finite number", key_, {d})) return false;
        c.dist = d;
    } else if (key == "WAVE") {
        float w = c.wave;
        if (!Values(value, ", reading the wavelength", w)) return false;
        if (!Finite("a wavelength that is not a finite number", key_, {w})) return false;
        c.wave = c.wave_min = c.wave_max = w;
    } else if (key == "WAVE_LIMITS") {
        float a = c.wave_min, b = c.wave_max;
        if (!Values(value, ", reading the wavelength limits", a, b)) return false;
        c.wave_min = a;
        c.wave_max = b;
    } else if (key == "DIM_XZP") {
        float h = c.horiz_size, v = c.vert_size;
        int32_t nx = c.nx, nz = c.nz;
        if (!Values(value, ", reading the dimensions of the detector", h, v, nx, nz)) return false;
        c.horiz_size = h;
        c.vert_size = v;
        c.nx = nx;
        c.nz = nz;
        rows_ = nz;
        cols_ = nx;
    } else if (key == "GAPS_CA_AN") {
        float ca = c.cathode_gap, an = c.anode_gap;
        if (!Values(value, ", reading the gaps between anodes and between cathodes", ca, an)) return false;
        if (!Finite("pixel sizes that are not finite numbers", key_, {ca, an})) return false;
        c.cathode_gap = ca;
        c.anode_gap = an;
    } else if (key == "GN_CENTRE") {
        float g = c.ga_d, n = c.nu_d;
        if (!Values(value, ", reading gamm and Nu of detector centre", g, n)) return false;
        if (!Finite("detector centre angles that are not finite numbers", key_, {g, n})) return false;
        c.ga_d = g;
        c.nu_d = n;
    } else if (key == "TILT_ANGLES") {
        std::array<float, 3> t = c.tilt_angles;
        if (!Values(value, ", reading the Tilt Angles", t)) return false;
        c.tilt_angles = t;
        for (float a : t)
            if (a > 1.0e-4f || a < -1.0e-4f) c.tilted = true;
    } else if (key == "RESOL") {
        float d = c.d_min;
        if (!Values(value, ", reading the resolution d_min value", d)) return false;
        c.d_min = d;
    } else if (key == "GAM+_LIMITS") {
        auto l = c.gam_plus_limits;
        if (!Values(value, ", reading the gamm(positive) limits", l)) return false;
        c.gam_plus_limits = l;
        gamma_ = true;
    } else if (key == "GAM-_LIMITS") {
        auto l = c.gam_minus_limits;
        if (!Values(value, ", reading the gamm(negative) limits", l)) return false;
        c.gam_minus_limits = l;
        gamma_ = true;
    } else if (key == "NU_LIMITS") {
        auto l = c.nu_limits;
        if (!Values(value, ", reading the Nu limits", l)) return false;
        c.nu_limits = l;
        nu_ = true;
    } else if (key == "X_LIMITS") {
        auto l = c.x_limits;
        if (!Values(value, ", reading the X limits", l)) return false;
        c.x_limits = l;
        xl_ = true;
    } else if (key == "Z_LIMITS") {
        auto l = c.z_limits;
        if (!Values(value, ", reading the Z limits", l)) return false;
        c.z_limits = l;
        zl_ = true;
    } else if (key == "UBMAT") {
        Instrm_Mat3 ub = ub_;
        for (auto& row : ub) {
            const int at = in_.Line_Number() + 1;
            if (!in_.Read(row).ok()) return Fail_Line(", reading the UB-matrix", at, key_, 0, "RRR");
            if (!Finite("a UB matrix that is not finite numbers", key_, {row[0], row[1], row[2]})) return false;
        }
        if (!Numbers_End("UBMAT", 3, 3)) return false;
        ub_ = ub;
        ub_read_ = true;
    } else if (key == "SETTING") {
        std::array<float, 3> a = c.e1, b = c.e2, d = c.e3;
        if (!Values(value, ", reading the setting vectors", a, b, d)) return false;
        if (!Finite("setting vectors that are not finite numbers", key,
                    {a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]}))
            return false;
        c.e1 = a;
        c.e2 = b;
        c.e3 = d;
        setting_read_ = true;
    } else if (key == "NUM_ANG") {
        int32_t n = c.num_ang;
        if (!Values(value, ", reading the number of angular motors", n)) return false;
        if (n > Max_Ang_Motors) return Fail(", Number of angular motors above 15!");
        c.num_ang = nang_ = n;
    } else if (key == "NUM_DISP") {
        int32_t n = c.num_disp;
        if (!Values(value, ", reading the number of displacement motors", n)) return false;
        if (n > Max_Disp_Motors) return Fail(", Number of displacement motors above 10!");
        c.num_disp = ndisp_ = n;
    } else if (key == "ANG_LIMITS") {
        return Ang_Limits();
    } else if (key == "DISP_LIMITS") {
        return Disp_Limits();
    } else if (key == "DET_OFF") {
        auto o = c.det_offsets;
        if (!Values(value, ", reading the detector offsets", o)) return false;
        if (!Finite("detector offsets that are not finite numbers", key_, {o[0], o[1], o[2]})) return false;
        c.det_offsets = o;
    } else if (key == "RANGE_TIME") {
        return Range_Time();
    } else if (key == "ALPHA_FILE") {
        return Alpha_File(text);
    } else if (key == "DET_ALPHAS") {
        if (!Efficiency_Block(c.alphas, ", reading the efficiency of 2D-detector")) return false;
        c.alphas_given = true;
    } else if (key == "DET_SIGMA_ALPHAS") {
        if (!Efficiency_Block(c.sigma_alphas, ", reading the sigma of efficiencies of 2D-detector")) return false;
        c.sigma_alphas_given = true;
    } else if (key == "DET_SHIFTS") {
        if (!c.alphas_given) return true;  // shifts belong to efficiencies read before
        if (!table_size_ok(1, cols_)) return Fail(", reading the pixel-shifts of 2D-detector");
        c.shifts.assign(static_cast<std::size_t>(cols_ < 0 ? 0 : cols_), 0.0f);
        if (!read_row(in_, c.shifts.data(), static_cast<int>(c.shifts.size())).ok())
            return Fail(", reading the pixel-shifts of 2D-detector");
        if (!Numbers_End("DET_SHIFTS", 1, c.shifts.size())) return false;
        c.shifts_given = true;
    } else if (key == "RESOLUTION_SURFACE") {
        return Resolution_Surface(value);
    } else {
        --keywords_;  // a row of the table no branch acts on: none
    }
    return true;
}

bool Instrm_Reader::Geom(std::string_view text) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    std::string g15(text.substr(0, std::min(text.size(), Instrm_Geom_Len)));
    c.geom = std::string(Trim_Right(g15));
    int32_t ig = c.igeom;
    if (!List_Read(g15, ig).ok()) return Fail_Naming(", reading the geometry code (igeom)", key_, g15, "N");
    c.igeom = ig;
    std::size_t blank = g15.find(' ');
    c.geom = blank == std::string::npos ? std::string()
                                        : std::string(Trim_Both(std::string_view(g15).substr(blank + 1)));
    return true;
}

bool Instrm_Reader::Det_Type(std::string_view text) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    c.det_type = field_text(text, Instrm_Det_Type_Len);
    c.ipsd = 2;
    std::size_t at = c.det_type.find("ipsd");
    if (at != std::string::npos) {
        int32_t ip = c.ipsd;
        if (!List_Read(std::string_view(c.det_type).substr(at + 4), ip).ok())
            return Fail_Naming(", reading the type of detector (ipsd)", key_, std::string_view(c.det_type).substr(at + 4),
                               "N");
        c.ipsd = ip;
    }
    return true;
}

bool Instrm_Reader::Ang_Limits() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    if (nang_ == 0) return Fail(", Number of angular motors missing!" + glued_note("NUM_ANG", unknown_.words, " (", ")"));
    for (int i = 0; i < nang_; ++i) {
        std::string name = c.ang_names[i];
        float mn = c.ang_limits[i][0], mx = c.ang_limits[i][1], off = c.ang_offsets[i], vel = c.ang_velocity[i];
        const int at = in_.Line_Number() + 1;
        if (!in_.Read(name, mn, mx, off, vel).ok())
            return Fail_Line(", reading the angular names, limits, offsets and velocities", at, "ANG_LIMITS", 1,
                             "RRRR");
        if (!std::isfinite(off))
            return Refuse("a motor offset that is not a finite number",
                          "ANG_LIMITS " + std::string(Trim_Both(name)) + " " + shown({mn, mx, off, vel}));
        c.ang_names[i] = field_text(name, Instrm_Motor_Name_Len);
        c.ang_limits[i] = {mn, mx};
        c.ang_offsets[i] = off;
        c.ang_velocity[i] = vel;
    }
    // a motor's row after the rows NUM_ANG counts (a motor added, the count
    // forgotten)
    return nang_ < 1 || Block_Ends(
                            [](std::string_view l) {
                                std::string name;
                                float a = 0, b = 0, o = 0, v = 0;
                                return List_Read(l, name, a, b, o, v).ok();
                            },
                            5, [&](std::size_t at, std::string_view text) {
                                return Text_Block_Left_Over_Note("NUM_ANG " + std::to_string(nang_), at, text);
                            });
}

bool Instrm_Reader::Disp_Limits() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    if (ndisp_ == 0) return Fail(", Number of displacement motors missing!" + glued_note("NUM_DISP", unknown_.words, " (", ")"));
    for (int i = 0; i < ndisp_; ++i) {
        std::string name = c.disp_names[i];
        float mn = c.disp_limits[i][0], mx = c.disp_limits[i][1], off = c.disp_offsets[i];
        const int at = in_.Line_Number() + 1;
        if (!in_.Read(name, mn, mx, off).ok())
            return Fail_Line(", reading the displacement limits", at, "DISP_LIMITS", 1, "RRR");
        c.disp_names[i] = field_text(name, Instrm_Motor_Name_Len);
        c.disp_limits[i] = {mn, mx};
        c.disp_offsets[i] = off;
    }
    return ndisp_ < 1 || Block_Ends(
                             [](std::string_view l) {
                                 std::string name;
                                 float a = 0, b = 0, o = 0;
                                 return List_Read(l, name, a, b, o).ok();
                             },
                             4, [&](std::size_t at, std::string_view text) {
                                 return Text_Block_Left_Over_Note("NUM_DISP " + std::to_string(ndisp_), at, text);
                             });
}

bool Instrm_Reader::Range_Time() {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    if (nang_ == 0) return Fail(", the number of angular motors is needed before giving range_time values");
    c.range_time_given = false;
    c.range_time.assign(static_cast<std::size_t>(nang_ < 0 ? 0 : nang_), Range_Time_Motor{});
    for (auto& motor : c.range_time) {
        std::string line;
        std::string_view adj;
        for (;;) {
            if (!in_.Read_Line(line)) return Fail(", reading section of pairs range - time");
            adj = Trim_Left(line);
            if (!Is_Blank(adj) && !Is_Comment_Line(adj)) break;
        }
        std::string motor_line(Trim_Right(adj));
        std::size_t blank = adj.find(' ');
        int32_t n = 0;
        if (blank == std::string_view::npos) return Fail(", reading name of motor and number of pairs range - time");
        if (!List_Read(adj.substr(blank + 1), n).ok())
            return Fail_Naming(", reading name of motor and number of pairs range - time",
                               std::string(adj.substr(0, blank)), adj.substr(blank + 1), "N");
        if (n > Max_Range_Time_Pairs) return Fail(", more than 10 pairs range - time for motor: " + motor_line);
        for (int j = 0; j < n; ++j) {
            float r = 0, t = 0;
            if (!in_.Read(r, t).ok()) return Fail(", reading pairs range - time for motor: " + motor_line);
            motor[j] = {r, t};
        }
        // a pair after the pairs the motor line counts, once the last motor
        // is read (a pair line between two motors reads as the next motor's
        // line)
        if (&motor == &c.range_time.back() &&
            !Block_Ends([](std::string_view l) { float r = 0, t = 0; return List_Read(l, r, t).ok(); }, 2,
                        [&](std::size_t at, std::string_view text) {
                            return Text_Block_Left_Over_Note("RANGE_TIME motor line " + motor_line, at, text);
                        }))
            return false;
    }
    c.range_time_given = true;
    return true;
}

bool Instrm_Reader::Efficiency_Block(Matrix<float>& m, std::string_view suffix) {
    if (!table_size_ok(rows_, cols_)) return Fail(suffix);
    m = new_table(rows_, cols_);
    if (!read_table(in_, m)) return Fail(suffix);
    // the table holds one row per vertical pixel of DIM_XZP (32 without)
    return Numbers_End(key_ + " (" + std::to_string(m.rows()) + " x " + std::to_string(m.cols()) + ")",
                       static_cast<std::size_t>(m.rows()), static_cast<std::size_t>(m.cols()));
}

bool Instrm_Reader::Resolution_Surface(std::string_view value) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    int32_t r = c.resol_surface_rows, k = c.resol_surface_cols;
    const std::string what = ", reading the dimension of resolution surface of the 2D-detector";
    const Keyword_Values sizes = List_Read_Keyword(value, r, k);
    if (sizes.refused()) return Fail(", " + Keyword_Values_Note(line_, key_, sizes, line_number_));
    if (!sizes.ok()) return Fail_Naming(what, key_, value, "NN");
    if (!table_size_ok(r, k)) return Fail(what);
    c.resol_surface_rows = r;
    c.resol_surface_cols = k;
    c.resol_surface = new_table(r, k);
    if (!read_table(in_, c.resol_surface)) return Fail(", reading the resolution surface of 2D-detector");
    if (!Numbers_End("RESOLUTION_SURFACE " + std::to_string(r) + " " + std::to_string(k),
                     static_cast<std::size_t>(c.resol_surface.rows()),
                     static_cast<std::size_t>(c.resol_surface.cols())))
        return false;
    c.resol_surface_given = true;
    return true;
}

bool Instrm_Reader::Alpha_File(std::string_view text) {
    DIFFRACTOMETER_TYPE& c = Current_Instrm;
    // the name kept whole, however long (a deep data folder): the file it names is the one opened
    std::string name(Trim_Right(text));
    if (!File_Exists(name)) {
        Set_Error_Flag(1, "Error the alpha file: " + name + ", does not exist!");
        return false;
    }
    bool ok = false;
    List_Stream af = List_Stream::Open(name, ok);
    if (!ok) {
        Set_Error_Flag(1, "Error opening the file: " + name);
        return false;
    }
    auto fail = [&](std::string_view suffix) {
        Set_Error_Flag(1, "Error in file: " + name + std::string(suffix));
        return false;
    };
    const std::string eff = ", reading the efficiency of 2D-detector, efficiencies not applied!";
    const std::string sig = ", reading the sigma of efficiency of 2D-detector, sigma-efficiencies not applied!";
    if (!table_size_ok(rows_, cols_)) return fail(eff);
    c.alphas = new_table(rows_, cols_);
    std::string line;
    if (!af.Read_Line(line)) return fail(eff);  // title
    if (!read_table(af, c.alphas)) return fail(eff);

    auto finish = [&]() {
        c.alpha_file = name;
        c.alphas_given = true;
        return true;
    };
    if (!af.Read_Line(line)) return finish();
    std::string kept = line.substr(0, std::min<std::size_t>(line.size(), 20));
    if (Lower_Case(kept).find("sigma") != std::string::npos) {
        c.sigma_alphas = new_table(rows_, cols_);
        if (!af.Read_Line(line)) return fail(sig);
        if (!read_table(af, c.sigma_alphas)) return fail(sig);
        c.sigma_alphas_given = true;
    }
    if (c.sigma_alphas_given) {
        if (!af.Read_Line(line)) return finish();
        kept = line.substr(0, std::min<std::size_t>(line.size(), 20));
    }
    if (Lower_Case(kept).find("shift") != std::string::npos) {
        c.shifts.assign(static_cast<std::size_t>(cols_ < 0 ? 0 : cols_), 0.0f);
        if (!read_row(af, c.shifts.data(), static_cast<int>(c.shifts.size())).ok()) {
            c.shifts_given = false;
            return fail(", reading the pixel-shifts of 2D-detector");
        }
        c.shifts_given = true;
    }
    return finish();
}

}  // namespace

std::string Detector_Problem(const DIFFRACTOMETER_TYPE& instrm, std::string_view file, unsigned uses) {
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    const std::string head = "Instrument file " + std::string(file);
    // a keyword the file glued to its value, when it is the file last read
    const Unknown_Words& unknown = last_unknown_words();
    auto glued = [&](std::string_view keyword) {
        return unknown.file == Trim_Right(file) ? glued_note(keyword, unknown.words, "; ") : std::string();
    };
    if ((uses & Detector_Uses_Kind) && instrm.ipsd != 2 && instrm.ipsd != 3)
        return head + " gives no flat (ipsd 2) or cylindrical (ipsd 3) detector (DET_TYPE" + glued("DET_TYPE") + ")";
    if ((uses & Detector_Uses_Distance) && !positive(instrm.dist))
        return head + " gives no positive detector distance (DIST_DET " + shown({instrm.dist}) + glued("DIST_DET") +
               ")";
    const bool horizontal = (uses & Detector_Uses_Pixel_Width) && !positive(instrm.cathode_gap);
    const bool vertical = (uses & Detector_Uses_Pixel_Height) && !positive(instrm.anode_gap);
    if (horizontal || vertical)
        return head + " gives no positive pixel sizes (GAPS_CA_AN " + shown({instrm.cathode_gap, instrm.anode_gap}) +
               glued("GAPS_CA_AN") + ")";
    if ((uses & Detector_Uses_Pixel_Counts) && (instrm.nx < 1 || instrm.nz < 1))
        return head + " gives no positive pixel counts (DIM_XZP " + shown({instrm.horiz_size, instrm.vert_size}) +
               " " + std::to_string(instrm.nx) + " " + std::to_string(instrm.nz) + glued("DIM_XZP") + ")";
    if ((uses & Detector_Uses_Offsets) && !all_finite({instrm.det_offsets[0], instrm.det_offsets[1], instrm.det_offsets[2]}))
        return head + " gives detector offsets that are not finite numbers (DET_OFF " +
               shown({instrm.det_offsets[0], instrm.det_offsets[1], instrm.det_offsets[2]}) + ")";
    return {};
}

bool Instrument_File_Gave_Wave(std::string_view file) {
    const Unknown_Words& w = last_unknown_words();
    return w.file == Trim_Right(file) && std::find(w.given.begin(), w.given.end(), "WAVE") != w.given.end();
}

std::string Instrument_Wave_Source(std::string_view file) {
    const std::string name(file.empty() ? last_unknown_words().file : Trim_Right(file));
    if (name.empty()) return "the instrument's wavelength";
    return Instrument_File_Gave_Wave(name) || last_unknown_words().file != name
               ? "the WAVE of " + name
               : "the default of " + name + ", which gives no WAVE";
}

std::string Instrument_No_Wave_Note(const DIFFRACTOMETER_TYPE& instrm, std::string_view file) {
    if (Instrument_File_Gave_Wave(file) || last_unknown_words().file != Trim_Right(file)) return {};
    const Unknown_Words& unknown = last_unknown_words();
    const std::string glued = unknown.file == Trim_Right(file) ? glued_note("WAVE", unknown.words, " (", ")") : "";
    return "Instrument file " + std::string(Trim_Right(file)) + " gives no WAVE" + glued +
           ": the wavelength taken is its default, " + Fmt_Short(instrm.wave) + " angstrom";
}

std::vector<std::string> Instrument_Glued_Notes(std::string_view file) {
    std::vector<std::string> notes;
    const Unknown_Words& unknown = last_unknown_words();
    if (unknown.file != Trim_Right(file)) return notes;
    for (const std::string& word : unknown.words)
        for (const Instrm_Keyword& k : Instrm_Keywords) {
            const std::string note = Glued_Keyword_Note(k.name, word);
            if (note.empty()) continue;
            // a keyword the file gives on a line of its own holds that
            // line's values; the wavelength's default is said by the notes
            // of the wavelength
            if (k.first != "WAVE" &&
                std::find(unknown.given.begin(), unknown.given.end(), k.first) == unknown.given.end())
                notes.push_back("Instrument file " + unknown.file + " gives no " + std::string(k.name) + " (" + note +
                                "): its default is taken");
            break;
        }
    return notes;
}

std::string Instrument_Wave_Note(const DIFFRACTOMETER_TYPE& instrm, std::string_view file) {
    if (const std::string none = Instrument_No_Wave_Note(instrm, file); !none.empty())
        return none + ", not each scan's own (WAVE 0 takes those)";
    if (!(instrm.wave < Instrument_Own_Wave_Limit) || instrm.wave == 0.0f) return {};
    return "Instrument file " + std::string(file) + " gives WAVE " + Fmt_Short(instrm.wave) +
           ", below 0.01: each scan's own wavelength is taken, as for WAVE 0";
}

std::vector<std::string> Instrument_Twice_Notes(std::string_view file) {
    const Unknown_Words& unknown = last_unknown_words();
    if (unknown.file != Trim_Right(file)) return {};
    return unknown.twice;
}

std::vector<std::string> Instrument_Read_Notes(const DIFFRACTOMETER_TYPE& instrm, std::string_view file) {
    std::vector<std::string> notes;
    if (std::string wave = Instrument_Wave_Note(instrm, file); !wave.empty()) notes.push_back(std::move(wave));
    for (std::string& note : Instrument_Glued_Notes(file)) notes.push_back(std::move(note));
    for (std::string& note : Instrument_Twice_Notes(file)) notes.push_back(std::move(note));
    return notes;
}

std::string Scan_Wavelength_Problem(float scan_wave) {
    if (!std::isfinite(scan_wave)) return "is not a finite number";
    if (!(scan_wave > 0.0f)) return "is not above 0";
    const float reciprocal = 1.0f / scan_wave;
    if (!std::isfinite(reciprocal)) return "has no finite reciprocal in single precision";
    // shorter than the instrument file's WAVE can state, or longer than
    // any beam a diffractometer has: every reflection at 0 or beyond reach
    if (scan_wave < Instrument_Own_Wave_Limit) return "is below 0.01 angstrom";
    if (scan_wave > Scan_Wave_Max) return "is above 100 angstrom";
    return {};
}

void Read_Current_Instrm(std::string_view file_name) {
    std::string file(Trim_Right(file_name));
    bool ok = false;
    List_Stream in = List_Stream::Open(file, ok);
    if (!ok) {
        Set_Error_Flag(1, "Error opening the file: " + file);
        return;
    }
    in.Pass_Over_Comments(true);  // comment lines inside blocks too
    Init_Current_Instrm();
    Instrm_Reader reader(file, std::move(in), last_unknown_words());
    if (reader.Run()) (void)reader.Finish();
}

}  // namespace vtlo
