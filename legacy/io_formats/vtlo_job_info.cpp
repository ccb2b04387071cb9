// Job information of job files: title, phases, command lines, the profile
// values and the diffraction patterns with their ranges.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_formread.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Turns a block of job-file lines into a filled JOB_INFO_TYPE in two passes. The first pass reads
// the single-valued settings and notes the line numbers of the phase, command and pattern lines.
// Their counts then size the arrays, which has to happen before the second pass stores anything by
// index. Each pattern line goes through the field reader to a branch chosen by its kind, which
// converts the measured range into matching d, sin(theta)/lambda and Q limits.
constexpr double Pi = 3.141592653589793;

// 4 pi s: 4 s in single precision, times pi in double, back to single.
float Four_Pi(float s) { return static_cast<float>(static_cast<double>(4.0f * s) * Pi); }

// The line left-adjusted, with the letters a to z upper-cased.
std::string Upper_Adjusted(std::string_view line) {
    return Legacy_Upper_Case(vtlo::Trim_Left(line));
}

// Columns from..end of a text (1-based), empty when it is shorter.
std::string_view From_Column(std::string_view text, std::size_t from) {
    // Column numbers must be at least 1, because from - 1 would wrap at 0. Column 7 of "TITLE Fe"
    // gives "Fe".
    return text.size() >= from ? text.substr(from - 1) : std::string_view();
}

bool Starts(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

// The ranges of an angle-dispersive pattern.
void Angle_Pattern(JOB_INFO_TYPE& j, int32_t i, float a, float b, float c, float d, float e) {
    // A wavelength that is missing, zero or negative falls back to 1.5405.
    if (a <= 1.0e-6f) a = 1.5405f;
    // Without a second wavelength the first is used twice and the ratio is cleared, so the pattern
    // counts as monochromatic.
    if (b <= 1.0e-6f) {
        b = a;
        c = 0.0f;
    }
    if (!(e > d)) e = 120.0f;
    j.wavelength(i) = {a, b};
    j.ratio(i) = c;
    j.range_two_theta(i) = {d, e};
    const float s_low = Legacy_Sind_Sp(d / 2.0f) / a;
    const float s_high = Legacy_Sind_Sp(e / 2.0f) / b;
    j.range_q(i) = {Four_Pi(s_low), Four_Pi(s_high)};
    j.range_sinthl(i) = {s_low, s_high};
    // Since d = 0.5 / s, the limits swap: the high s gives the low d.
    j.range_d(i) = {0.5f / s_high, 0.5f / s_low};
}

// d of a time of flight t with TOF = a d + b d^2; t / a when b vanishes.
// The root (sqrt(a^2 + 4 b t) - a) / (2 b) is taken in the form
// 2 t / (a + sqrt(a^2 + 4 b t)), which keeps its digits in single precision.
float Tof_To_D(float a, float b, float t) {
    // The general form tends to the same t / a as b goes to 0, so results do not jump at this
    // threshold. With a = 1000 and t = 2000, b = 0 gives 2 and b = 10 gives about 1.96.
    if (std::fabs(b) <= 1.0e-6f) return t / a;
    return 2.0f * t / (a + std::sqrt(a * a + 4.0f * b * t));
}

void Tof_Pattern(JOB_INFO_TYPE& j, int32_t i, float a, float b, float c, float d) {
    if (a <= 1.0e-6f) a = 1000.0f;
    // An upper limit not above the lower one is replaced by twice the lower: 5000 with nothing
    // after it becomes 5000 to 10000.
    if (!(d > c)) d = 2.0f * std::fabs(c);
    j.conv_const_1(i) = a;
    j.range_tof(i) = {c, d};
    j.conv_const_2(i) = b;
    const float t_low = Tof_To_D(a, b, c);
    const float t_high = Tof_To_D(a, b, d);
    j.range_d(i) = {t_low, t_high};
    j.range_sinthl(i) = {0.5f / t_high, 0.5f / t_low};
    // Uses the sin(theta)/lambda limits stored just above, so that assignment must come first.
    j.range_q(i) = {Four_Pi(j.range_sinthl(i).low), Four_Pi(j.range_sinthl(i).high)};
}

void Energy_Pattern(JOB_INFO_TYPE& j, int32_t i, float a, float c, float d) {
    if (a <= 1.0e-6f) a = 12.4f;
    j.conv_const_1(i) = a;
    j.conv_const_2(i) = 0.0f;
    // Stored before the substitutions below, so range_energy keeps the limits as read while the
    // derived ranges use the replaced ones.
    j.range_energy(i) = {c, d};
    if (c <= 1.0e-5f) c = 0.01f;
    if (d <= 1.0e-5f) d = 2.0f;
    // Energy and d run in opposite directions, so the upper energy gives the lower d. With all
    // defaults, 12.4 / 2 = 6.2 and 12.4 / 0.01 = 1240.
    j.range_d(i) = {a / d, a / c};
    j.range_sinthl(i) = {0.5f / (a / c), 0.5f / (a / d)};
    j.range_q(i) = {Four_Pi(j.range_sinthl(i).low), Four_Pi(j.range_sinthl(i).high)};
}

// Reads one pattern line (its text from column 8, upper case) into pattern
// i; false when the field reader rejects it.
bool Read_Pattern(JOB_INFO_TYPE& j, int32_t i, std::string_view text) {
    // The buffer is at least one character long, so an empty text is still passed on as a blank
    // line.
    vtlo::Fixed_String line(std::max<std::size_t>(text.size(), 1), text);
    vtlo::Fixed_String format(120);
    // Builds in format the layout for one text field and five numbers, which the read below then
    // applies to the same line.
    Legacy_Read_Numbers_Checked(0, line, "9fffff", format);
    if (Legacy_FindFMT_Code != 0) return false;
    std::string kind;
    float a = 0, b = 0, c = 0, d = 0, e = 0;
    (void)vtlo::Format_Read(line.View(), format.Trimmed(), kind, a, b, c, d, e);
    j.pattern_kind(i) = kind;
    // The comparison covers nine characters, which is why the shorter NEUT_TOF key carries a
    // trailing blank.
    const std::string_view code = j.pattern_kind(i).View().substr(0, 9);
    if (code == "XRAY_2THE" || code == "NEUT_2THE" || code == "XRAY_SXTA" || code == "NEUT_SXTA") {
        Angle_Pattern(j, i, a, b, c, d, e);
    } else if (code == "NEUT_TOF ") {
        Tof_Pattern(j, i, a, b, c, d);
    } else if (code == "XRAY_ENER") {
        Energy_Pattern(j, i, a, c, d);
    }
    // An unrecognised kind also counts as read: its name is stored but no ranges are set.
    return true;
}

}  // namespace

void Read_Job_Description(const vtlo::Fixed_String_Array& lines, int32_t first_line, int32_t last_line,
                          JOB_INFO_TYPE& job_info) {
    job_info = JOB_INFO_TYPE{};
    Legacy_Reset_Messages(first_line);
    std::vector<int32_t> phase_lines, command_lines, pattern_lines;
    job_info.title = " General Job: Vantelo";
    job_info.num_patterns = 1;
    const int32_t size = static_cast<int32_t>(lines.Size());
    // Both limits are inclusive and clamped to the lines present. An empty interval skips the loop
    // and leads to the defaults for one phase and one pattern.
    const int32_t from = std::max(first_line, 1);
    const int32_t to = std::min(last_line, size);
    for (int32_t n = from; n <= to; ++n) {
        const std::string line = Upper_Adjusted(lines(static_cast<std::size_t>(n)).View());
        // Taken from the upper-cased line, so the title loses its lower case. A later TITLE line
        // replaces an earlier one.
        if (Starts(line, "TITLE")) job_info.title = From_Column(line, 7);
        // Line numbers are kept instead of text, so that phase names and commands can be fetched
        // later in their original case.
        if (Starts(line, "PHASE_")) phase_lines.push_back(n);
        if (Starts(line, "CMDL")) command_lines.push_back(n);
        if (Starts(line, "PATT_")) pattern_lines.push_back(n);
        if (Starts(line, "UVWXY")) {
            const vtlo::List_Result r = vtlo::List_Read(From_Column(line, 7), job_info.par_u, job_info.par_v,
                                                        job_info.par_w, job_info.par_x, job_info.par_y);
            // A failed read resets all five values together, so none from a partial read stays
            // mixed with the defaults.
            if (!r.ok()) {
                job_info.par_u = 0.02f;
                job_info.par_v = -0.02f;
                job_info.par_w = 0.12f;
                job_info.par_x = 0.0015f;
                job_info.par_y = 0.0465f;
            }
        }
        // The fallback applies only when a STEP line is present but unreadable; without one, the
        // initial value of the structure stays.
        if (Starts(line, "STEP") && !vtlo::List_Read(From_Column(line, 5), job_info.step).ok()) job_info.step = 0.05f;
        if (Starts(line, "BACKGD ") && !vtlo::List_Read(From_Column(line, 7), job_info.background).ok())
            job_info.background = 20.0f;
    }
    // Phases and patterns count at least one, so element 1 exists for the defaults below; commands
    // may be zero.
    job_info.num_phases = phase_lines.empty() ? 1 : static_cast<int32_t>(phase_lines.size());
    job_info.num_patterns = pattern_lines.empty() ? 1 : static_cast<int32_t>(pattern_lines.size());
    job_info.num_commands = static_cast<int32_t>(command_lines.size());
    const int32_t np = job_info.num_patterns;
    job_info.pattern_kind.Allocate(np);
    job_info.range_sinthl.Allocate(np);
    job_info.range_q.Allocate(np);
    job_info.range_d.Allocate(np);
    job_info.range_two_theta.Allocate(np);
    job_info.range_energy.Allocate(np);
    job_info.range_tof.Allocate(np);
    job_info.wavelength.Allocate(np);
    job_info.ratio.Allocate(np);
    job_info.conv_const_1.Allocate(np);
    job_info.conv_const_2.Allocate(np);
    job_info.phase_name.Allocate(job_info.num_phases);
    if (job_info.num_commands > 0) job_info.command_line.Allocate(job_info.num_commands);

    if (pattern_lines.empty()) {
        job_info.pattern_kind(1) = "XRAY_2THE";
        job_info.wavelength(1) = {1.5405f, 1.5405f};
        job_info.ratio(1) = 0.0f;
        job_info.range_two_theta(1) = {0.0f, 120.0f};
        const float s_low = Legacy_Sind_Sp(0.0f) / 1.5405f;
        // Half of the 120 degree upper limit: sin(60) / 1.5405 is about 0.562, giving a smallest d
        // near 0.889.
        const float s_high = Legacy_Sind_Sp(60.0f) / 1.5405f;
        job_info.range_sinthl(1) = {s_low, s_high};
        job_info.range_q(1) = {Four_Pi(s_low), Four_Pi(s_high)};
        job_info.range_d(1) = {0.5f / s_high, 0.5f / s_low};
    } else {
        for (int32_t i = 1; i <= np; ++i) {
            const std::string line =
                Upper_Adjusted(lines(static_cast<std::size_t>(pattern_lines[static_cast<std::size_t>(i - 1)])).View());
            // The first rejected line ends the loop, so later patterns are not read although
            // num_patterns still counts them.
            if (!Read_Pattern(job_info, i, From_Column(line, 8))) break;
        }
    }

    if (phase_lines.empty()) {
        job_info.phase_name(1) = job_info.title.View();
    } else {
        // The collected list counts from 0 and the line and name arrays from 1, hence k + 1.
        for (std::size_t k = 0; k < phase_lines.size(); ++k) {
            const std::string_view l = lines(static_cast<std::size_t>(phase_lines[k])).View();
            job_info.phase_name(static_cast<int32_t>(k + 1)) = From_Column(vtlo::Trim_Left(l), 8);
        }
    }
    for (std::size_t k = 0; k < command_lines.size(); ++k) {
        const std::string_view l = lines(static_cast<std::size_t>(command_lines[k])).View();
        job_info.command_line(static_cast<int32_t>(k + 1)) = From_Column(vtlo::Trim_Left(l), 8);
    }
}

}  // namespace vtlo_legacy
