// A powder diffraction pattern as a CIF data block, appended to a file or
// written to a new one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/foundation/vtlo_system_deps.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_testing.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_fixed_string.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr int32_t New_File_Unit = 61;
constexpr std::size_t Template_Width = 92;
constexpr std::size_t Data_Line_Width = 180;

vtlo::Date_Time_Value (*g_clock)() = nullptr;

// The instrument and specimen section: placeholders for the author, each line
// written 92 characters wide. Inline values put "?" in column 32 or 35 (33
// after the one name that reaches column 31), side notes start in column 35
// or 43.
const std::array<std::string_view, 90> Instrument_Template{
    "#==============================================================================",
    "# 9. INSTRUMENT CHARACTERIZATION",
    "",
    "_exptl_special_details",
    "; ?",
    ";",
    "",
    "# Give here why any regions of the pattern were left out of the data",
    "_pd_proc_info_excluded_regions",
    "; ?",
    ";",
    "",
    "# The next item names the equipment that recorded the pattern when the",
    "# measurement was made at a laboratory other than the authors' home",
    "# institution, as is usual with neutron or synchrotron radiation; leave",
    "# it as it stands otherwise",
    "",
    "_pd_instr_location",
    "; ?",
    ";",
    "_pd_calibration_special_details           # how the instrument was",
    "                                          # calibrated",
    "; ?",
    ";",
    "",
    "_diffrn_ambient_temperature    ?",
    "_diffrn_source                 ?",
    "_diffrn_source_target          ?",
    "_diffrn_source_type            ?",
    "_diffrn_measurement_device_type ?",  // one blank: "?" in column 32 would join the name
    "_diffrn_detector               ?",
    "_diffrn_detector_type          ?  # make or model of the detector",
    "",
    "_pd_meas_scan_method           ?  # one of 'step', 'cont',",
    "                                  # 'tof', 'fixed' or",
    "                                  # 'disp' (dispersive)",
    "_pd_meas_special_details",
    ";  ?",
    ";",
    "",
    "# The next two items name the programs used, where they apply",
    "_computing_data_collection        ?",
    "_computing_data_reduction         ?",
    "",
    "# Describe any processing the data went through beforehand, such as a",
    "# manual Lp correction or a precomputed absorption correction",
    "_pd_proc_info_data_reduction      ?",
    "",
    "# The next item applies to angular dispersive measurements only",
    "",
    "_diffrn_radiation_monochromator   ?",
    "",
    "# The next items give the size of the instrument; not every distance",
    "# applies to every kind of instrument",
    "",
    "_pd_instr_dist_src/mono           ?",
    "_pd_instr_dist_mono/spec          ?",
    "_pd_instr_dist_src/spec           ?",
    "_pd_instr_dist_spec/anal          ?",
    "_pd_instr_dist_anal/detc          ?",
    "_pd_instr_dist_spec/detc          ?",
    "",
    "# 10. Specimen size and mounting information",
    "",
    "# The next three fields give the dimensions of the specimen in mm; the",
    "# equatorial plane holds the incident and the diffracted beams",
    "",
    "_pd_spec_size_axial               ?       # perpendicular to the",
    "                                          # equatorial plane",
    "",
    "_pd_spec_size_equat               ?       # parallel to the",
    "                                          # scattering vector",
    "                                          # in transmission",
    "",
    "_pd_spec_size_thick               ?       # parallel to the",
    "                                          # scattering vector",
    "                                          # in reflection",
    "",
    "_pd_spec_mounting                         # the details of the",
    "                                          # container that holds",
    "                                          # the specimen",
    "; ?",
    ";",
    "",
    "_pd_spec_mount_mode               ?       # one of 'reflection'",
    "                                          # or 'transmission'",
    "",
    "_pd_spec_shape                    ?       # one of 'cylinder',",
    "                                          # 'flat_sheet' or 'irregular'",
    "",
};

std::string Wide(std::string_view text, std::size_t width) { return vtlo::Fixed_Text(text, width); }

// A field that never touches the field before it: a blank, then the value in
// one column less (for every value that leaves a blank in front of itself,
// this is exactly Fw.d).
std::string Spaced_F(double v, int w, int d) { return " " + vtlo::Fmt_F_Lossless(v, w - 1, d); }

// The probe as one CIF value, its trailing blanks left out: "?" when blank;
// quoted when it holds a blank, begins with a character that would make it
// something else or with a reserved word (blanks become "_" when neither
// quote can enclose it).
std::string Probe_Value(std::string_view kind) {
    const std::string_view k = vtlo::Trim_Right(kind);
    const std::string_view word = vtlo::Trim_Left(k);
    if (word.empty()) return "?";
    const std::string lower = Legacy_Lower_Case(word);
    bool plain = word.find_first_of(" \t") == std::string_view::npos &&
                 std::string_view("'\"_#$;[]").find(word.front()) == std::string_view::npos;
    for (std::string_view reserved : {"data_", "save_", "loop_", "global_", "stop_"})
        if (lower.compare(0, reserved.size(), reserved) == 0) plain = false;
    if (plain) return std::string(k);
    for (const char q : {'\'', '"'})
        if (word.find(std::string{q, ' '}) == std::string_view::npos &&
            word.find(std::string{q, '\t'}) == std::string_view::npos)
            return q + std::string(word) + q;
    std::string joined(word);
    for (char& c : joined)
        if (c == ' ' || c == '\t') c = '_';
    return "'" + joined + "'";
}

// Names of the data blocks a CIF file holds, in lower case: the first word of
// each line outside text fields that begins with "data_".
std::set<std::string> Block_Names(const std::string& path) {
    std::set<std::string> names;
    std::vector<std::string> lines;
    if (!vtlo::Read_Text_Lines(path, lines)) return names;
    bool in_text = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == ';') {
            in_text = !in_text;
            continue;
        }
        if (in_text) continue;
        const std::string_view t = vtlo::Trim_Left(line);
        const std::size_t end = t.find_first_of(" \t");
        const std::string word = Legacy_Lower_Case(t.substr(0, end));
        if (word.size() > 5 && word.compare(0, 5, "data_") == 0) names.insert(word.substr(5));
    }
    return names;
}

// The block's name: "profile", or "profile_2", "profile_3"... when the file
// holds that name already.
std::string Free_Block_Name(const std::set<std::string>& taken) {
    if (taken.count("profile") == 0) return "profile";
    for (long k = 2;; ++k) {
        std::string name = "profile_" + std::to_string(k);
        if (taken.count(name) == 0) return name;
    }
}

// The uncertainty of a point: the root of a variance, or the deviation as
// held; 0 (the value written alone) when it is negative or not finite.
float Point_Uncertainty(const DIFFRACTION_PATTERN_TYPE& pattern, int32_t i) {
    const float s = pattern.Sigma(i);
    if (!std::isfinite(s) || s < 0.0f) return 0.0f;
    return pattern.Sigma_Is_Variance ? std::sqrt(s) : s;
}

enum class X_Kind { Two_Theta, Tof, Energy, None };

std::string Data_Line(const DIFFRACTION_PATTERN_TYPE& pattern, int32_t i, X_Kind kind) {
    std::string line(Data_Line_Width, ' ');
    auto put = [&line](std::size_t column, const std::string& text) { line.replace(column - 1, text.size(), text); };
    // I6; an index too wide for it takes the blank columns 7 to 9 as well.
    put(1, i <= 999999 ? vtlo::Fmt_I(i, 6) : vtlo::Fmt("(I9)", vtlo::Fmt_Lossless(static_cast<double>(i))));
    const float x = pattern.X(i);
    switch (kind) {
        case X_Kind::Two_Theta:
            put(10, vtlo::Fmt_F_Lossless(x, 8, 4));
            break;
        case X_Kind::Tof: {
            const float dtt1 = pattern.Conversion(1);
            put(10, dtt1 != 0.0f ? vtlo::Fmt_F_Lossless(x / dtt1, 8, 4) : vtlo::Fmt_A("?", 8));
            break;
        }
        case X_Kind::Energy:
            put(10, Spaced_F(x * 1000.0f, 11, 3));
            break;
        case X_Kind::None:
            break;
    }
    vtlo::Fixed_String value(40);
    SetNum_Std(pattern.Y(i), Point_Uncertainty(pattern, i), value);
    const std::string intensity = std::string(value.Trimmed()) + " " + Spaced_F(pattern.Ycalc(i), 18, 4) +
                                  Spaced_F(pattern.Background(i), 18, 4);
    // The energy ends in column 20: a value text that begins with "-" starts
    // one column later, so that the two stay apart.
    put(kind == X_Kind::Energy && intensity.front() == '-' ? 22 : 21, intensity);
    return line;
}

// The points that every array read here holds.
int32_t Points_Held(const DIFFRACTION_PATTERN_TYPE& p) {
    int32_t n = p.Npoints;
    for (int32_t size : {p.X.Size(), p.Y.Size(), p.Sigma.Size(), p.Point_Status.Size(), p.Ycalc.Size(),
                         p.Background.Size()})
        n = std::min(n, size);
    return std::max(n, 0);
}

// Writes the block line by line to the unit; false when a write failed
// (nothing is written after it).
bool Write_Block(int32_t unit, const DIFFRACTION_PATTERN_TYPE& pattern,
                 const std::optional<std::array<float, 4>>& rfactors, const std::string& block_name) {
    vtlo::Fixed_String date(40);
    const vtlo::Date_Time_Value now = g_clock ? g_clock() : vtlo::Local_Date_Time();
    Legacy_Write_Date_Time(now, std::nullopt, &date);

    const std::string scat = Legacy_Lower_Case(pattern.Scattering_Variable.View());
    X_Kind kind = X_Kind::None;
    if (vtlo::Equal_Padded(scat, "2theta")) kind = X_Kind::Two_Theta;
    else if (vtlo::Equal_Padded(scat, "tof")) kind = X_Kind::Tof;
    else if (vtlo::Equal_Padded(scat, "energy")) kind = X_Kind::Energy;

    bool ok = true;
    auto add = [&](const std::string& text) {
        if (ok) ok = vtlo::Write_Line(unit, text).ok();
    };
    const std::string rule = "#" + std::string(27, '=');
    add(" ");
    add(rule);
    add("# Powder diffraction pattern ");
    add(rule);
    add("#  " + date.Str());
    add(" ");
    add("data_" + block_name);
    add("_audit_creation_date " + date.Str().substr(9, 13));
    add("_audit_creation_method  \"Vantelo\"");
    add(" ");
    add("_pd_block_id      ?");
    for (std::string_view t : Instrument_Template) add(Wide(t, Template_Width));
    add("     ");
    add("_diffrn_radiation_probe   " + Probe_Value(pattern.Pattern_Kind.View()));
    if (pattern.Scattering_Variable == "2theta")
        add("_diffrn_radiation_wavelength " + vtlo::Fmt_F_Lossless(pattern.Conversion(1), 12, 6));
    if (rfactors) {
        add("     ");
        add("#  The following profile R-factors are NOT CORRECTED for background");
        add("#  The sum is extended to all non-excluded points.");
        add("#  These are the current CIF standard");
        add(" ");
        const std::array<std::string_view, 4> names{"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor",
                                                    "_pd_proc_ls_prof_wR_expected", "_pd_proc_ls_prof_chi2"};
        for (std::size_t k = 0; k < 4; ++k)
            add(Wide(names[k], 35) + vtlo::Fmt_F_Lossless((*rfactors)[k], 12, 4));
    }
    add("  ");
    add("_pd_proc_ls_background_function   ");
    add(";   Background function description  ");
    add(Wide(";", 79));
    add(std::string(79, ' '));
    add(Wide("_exptl_absorpt_process_details", 79));
    add(";   Absorption/surface roughness correction description    ");
    add(Wide(" No correction is applied ?.", 79));
    add(Wide(";", 79));
    add(std::string(79, ' '));
    add(Wide("_pd_proc_ls_profile_function", 79));
    add(Wide(";   Profile function description", 78));
    add(Wide(";", 79));
    add(Wide("_pd_proc_ls_peak_cutoff 0.00500", 79));
    add("_pd_calc_method  \"   Rietveld Refinement\" ");
    add(std::string(79, ' '));
    add("#---- raw/calc data loop -----   ");
    if (kind == X_Kind::Two_Theta) {
        add("_pd_meas_2theta_range_min " + vtlo::Fmt_F_Lossless(pattern.X_Min, 14, 6));
        add("_pd_meas_2theta_range_max " + vtlo::Fmt_F_Lossless(pattern.X_Max, 14, 6));
        add("_pd_meas_2theta_range_inc " + vtlo::Fmt_F_Lossless(pattern.Step, 14, 6));
    }
    // A loop holds at least one row: with no point in use its header is left
    // out, and the count 0 follows.
    const int32_t n = Points_Held(pattern);
    int64_t rows = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (pattern.Point_Status(i) != 0) ++rows;
    add(" ");
    if (rows > 0) {
        add("loop_");
        add("_pd_proc_point_id");
        if (kind == X_Kind::Two_Theta) add("_pd_proc_2theta_corrected   ");
        else if (kind == X_Kind::Tof) add("_pd_proc_d_spacing ");
        else if (kind == X_Kind::Energy) add("_pd_proc_energy_incident  ");
        add("_pd_proc_intensity_total");
        add("_pd_calc_intensity_total");
        add("_pd_proc_intensity_bkg_calc");
    }
    add(" ");
    for (int32_t i = 1; i <= n && ok; ++i)
        if (pattern.Point_Status(i) != 0) add(Data_Line(pattern, i, kind));
    const auto written = static_cast<double>(rows);
    add("_pd_proc_number_of_points" + vtlo::Fmt("(I7)", vtlo::Fmt_Lossless(written)));
    add(" ");
    add(" ");
    add(Wide("# The lines below test the character set of files sent by electronic mail", 78));
    add(Wide("# or other means; they are no part of the CIF data.", 78));
    add(Wide("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
    add("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    return ok;
}

// Puts the file back at its length before the call (or removes it when the
// call made it) and reports the failure.
void Undo_Write(const std::string& name, int32_t unit, bool existed, std::optional<std::uintmax_t> length) {
    if (unit > 0) (void)vtlo::Close_Unit(unit);
    std::error_code ec;
    if (existed) {
        if (length && std::filesystem::is_regular_file(name, ec)) std::filesystem::resize_file(name, *length, ec);
    } else {
        std::filesystem::remove(name, ec);
    }
    io_formats_detail::Set_Format_Error("Error writing the file: " + name);
}

}  // namespace

namespace io_formats_testing {
void Set_Powder_CIF_Clock(vtlo::Date_Time_Value (*clock)()) { g_clock = clock; }
}  // namespace io_formats_testing

void Write_CIF_Powder_Pattern(std::string_view filename, const DIFFRACTION_PATTERN_TYPE& pattern,
                              std::optional<std::array<float, 4>> rfactors) {
    const std::string name(vtlo::Trim_Right(filename));
    std::error_code ec;
    const bool existed = std::filesystem::exists(name, ec);
    int32_t unit = -1;
    std::optional<std::uintmax_t> length;  // of the file before the call, when known
    std::string block_name = "profile";
    if (existed) {
        const int32_t held = vtlo::Unit_Of_File(name);
        if (held > 0 && held != vtlo::Unit_Stdout) (void)vtlo::Close_Unit(held);
        const std::uintmax_t size = std::filesystem::file_size(name, ec);
        if (!ec) length = size;
        block_name = Free_Block_Name(Block_Names(name));
        const bool opened = held > 0 && held != vtlo::Unit_Stdout
                                ? vtlo::Open_Unit(held, name, vtlo::Unit_Action::Append).ok()
                                : vtlo::Open_Free_Unit(name, vtlo::Unit_Action::Append, unit).ok();
        if (held > 0 && held != vtlo::Unit_Stdout) unit = held;
        if (!opened) {
            Undo_Write(name, -1, true, length);
            return;
        }
    } else {
        if (!vtlo::Open_Unit(New_File_Unit, name, vtlo::Unit_Action::Overwrite).ok()) {
            Undo_Write(name, -1, false, std::nullopt);
            return;
        }
        unit = New_File_Unit;
    }
    bool ok = Write_Block(unit, pattern, rfactors, block_name);
    if (ok) ok = vtlo::Flush_Unit(unit).ok();
    if (!ok) Undo_Write(name, unit, existed, length);
}

}  // namespace vtlo_legacy
