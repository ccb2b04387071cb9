// The XY-sigma pattern reader: columns x, y, sigma (and ycalc) after a plain
// header, an "XYDATA" header with its INTER scaling and resampling, or the
// header of a pair-distribution (".gr") file.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_formread.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

const char* const Msg_Capacity = " Error in Intensity/Profile file, Number of points negative or zero!";
const char* const Msg_Header = " Error reading a profile DATA file of XYSigma format";
const char* const Msg_Inter = " Error reading";
const char* const Msg_Codes = " Error reading X,Y, Sigma Ycalc in profile DATA file";
const char* const Msg_Values = " Error in Intensity file, check your instr parameter!";

constexpr std::size_t Line_Len = 4096;  // a data line as the numbers reader holds it
constexpr std::size_t Format_Len = 256;

// Appends a header line: the text without its trailing blanks, the line
// without its trailing blanks and a NUL, cut to the text's length.
void Append_Header(vtlo::Fixed_String* text, std::string_view line) {
    if (!text) return;
    // The text is blank-padded, so its padding is trimmed first; otherwise the new line would land
    // behind the blanks and be lost when the text is cut to its length.
    std::string s(text->Trimmed());
    s += vtlo::Trim_Right(line);
    s += '\0';
    *text = s;
}

// Removes the last piece appended: the text is cut just after the NUL that
// comes before its final NUL (blank when there is none).
void Drop_Last_Header(vtlo::Fixed_String* text) {
    // With "A", NUL, "B", NUL the final NUL is at 3 and the one before at 1, so "A", NUL remains.
    // With a single piece there is no earlier NUL and the text becomes blank.
    if (!text) return;
    std::string s(text->Trimmed());
    const std::size_t last = s.rfind('\0');
    if (last == std::string::npos) return;
    // A final NUL at position 0 has nothing before it; without this test last - 1 would wrap round
    // to the largest size_t and the search would find the same NUL again.
    const std::size_t before = last == 0 ? std::string::npos : s.rfind('\0', last - 1);
    *text = before == std::string::npos ? std::string() : s.substr(0, before + 1);
}

// The keyword lines shared by the plain and XYDATA headers; true when one
// matched (the plain header takes the first rule that matches).
bool Label_Line(std::string_view line, DIFFRACTION_PATTERN_TYPE& pat, bool first_only) {
    // Keywords are found anywhere in the line, not just at its start. With first_only false all
    // four rules are tried, so one line can set several fields.
    bool any = false;
    std::size_t k;
    if ((k = line.find("TITLE")) != std::string_view::npos) {
        pat.Title = Rest_Left(line, k + 5);
        any = true;
        if (first_only) return true;
    }
    if ((k = line.find("Scattering variable:")) != std::string_view::npos) {
        pat.Scattering_Variable = Rest_Left(line, k + 20);
        any = true;
        if (first_only) return true;
    }
    if ((k = line.find("Legend_X")) != std::string_view::npos) {
        // Legend_X has 8 characters; the offset of 9 also passes over the separator after it.
        // Legend_Y below works the same way.
        pat.X_Label = Rest_Left(line, k + 9);
        any = true;
        if (first_only) return true;
    }
    if ((k = line.find("Legend_Y")) != std::string_view::npos) {
        pat.Y_Label = Rest_Left(line, k + 9);
        any = true;
    }
    return any;
}

}  // namespace

// Works in two passes over the unit: the first counts lines to size the arrays, the second reads
// the header and then the points. Each header branch has to leave the unit just before the first
// data line, because the point loop starts reading wherever the header stopped. An error return
// leaves the fields set so far as they are.
void Read_XYSigma_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat, bool pair_distribution,
                          vtlo::Fixed_String* header_text) {
    Clear_Pattern_Error();
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    pat.Scattering_Variable.Clear();
    if (header_text) header_text->Clear();

    // Counting pass: the capacity is the number of lines after the last
    // "#L r(A)" line (all lines when there is none).
    int32_t header_count = 1, header_end = 0;
    int64_t running = 0, line_no = 0;
    std::string line;
    while (Next_Line(unit, line)) {
        ++line_no;
        ++running;
        // For a plain or XYDATA file without this marker the header lines are counted too, so the
        // capacity is an upper bound on the points, not their number. Npoints gets its true value
        // after the point loop.
        if (Holds(line, "#L r(A)")) {
            header_count = static_cast<int32_t>(std::min<int64_t>(running, INT32_MAX));
            header_end = static_cast<int32_t>(std::min<int64_t>(line_no, INT32_MAX));
            running = 0;
        }
    }
    // Catches an empty file and one whose marker is its last line, as well as a count that would
    // not fit the 32-bit Npoints.
    if (running < 1 || running > INT32_MAX) {
        Set_Pattern_Error(Msg_Capacity);
        return;
    }
    pat.Npoints = static_cast<int32_t>(running);
    const int32_t capacity = pat.Npoints;
    (void)vtlo::Rewind_Unit(unit);

    float x_mult = 1.0f, y_mult = 1.0f, step_in = 0.0f;
    int32_t interpol = 0;
    if (pair_distribution) {
        // Reading exactly header_end lines, the marker included, puts the unit on the first data
        // line.
        for (int32_t k = 1; k <= header_end; ++k) {
            if (!Next_Line(unit, line)) break;
            const std::size_t p = line.find("title=");
            if (p != std::string::npos) pat.Title = Rest_Left(line, p + 6);
            Append_Header(header_text, line);
        }
        pat.X_Label = "Distance R(Angstroms)";
        pat.Y_Label = "G(R)x1000";
        pat.Scattering_Variable = "Distance";
    } else {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Header);
            return;
        }
        // Provisional title: the first line stands unless a later TITLE line replaces it. It does
        // not go into header_text.
        pat.Title = line;
        if (Begins(line, "XYDATA")) {
            int counted = 0;
            while (counted < 5) {
                if (!Next_Line(unit, line)) {
                    Set_Pattern_Error(Msg_Header);
                    return;
                }
                ++header_count;
                Append_Header(header_text, line);
                Label_Line(line, pat, false);
                if (Begins(line, "INTER")) {
                    // The line was already consumed to recognise the keyword, so the unit goes
                    // back one line for the numbers reader to take the same line again.
                    Step_Back(unit);
                    header_count -= 2;
                    Legacy_Reset_Messages(header_count);
                    vtlo::Fixed_String l(Line_Len), fmt(Format_Len);
                    Legacy_Read_Numbers_Checked(unit, l, "5ffif", fmt);
                    if (Legacy_FindFMT_Code != 0) {
                        Set_Pattern_Error(Msg_Inter);
                        return;
                    }
                    std::string word;
                    (void)vtlo::Format_Read(l.Trimmed(), fmt.Trimmed(), word, x_mult, y_mult, interpol, step_in);
                    // A zero or negative multiplier would wipe out or mirror the data, so it
                    // counts as 1.
                    if (x_mult <= 0.0f) x_mult = 1.0f;
                    if (y_mult <= 0.0f) y_mult = 1.0f;
                } else if (Begins(line, "TEMP")) {
                    float t = 0.0f;
                    const std::string_view lv(line);
                    // The temperature is taken from columns 5 to 80; text that does not read as a
                    // number gives 0.
                    if (!vtlo::List_Read(lv.substr(std::min<std::size_t>(4, lv.size()), 76), t).ok()) t = 0.0f;
                    pat.Sample_Temperature = pat.Setpoint_Temperature = t;
                }
                // Lines starting with # are stored but not counted, so the header may span more
                // than five lines after the XYDATA line.
                if (!Begins(line, "#")) ++counted;
            }
        } else {
            while (true) {
                std::string raw;
                if (!Next_Line(unit, raw)) {
                    Set_Pattern_Error(Msg_Header);
                    return;
                }
                line = vtlo::Adjust_Left(raw);
                Append_Header(header_text, line);
                if (Label_Line(line, pat, true)) continue;
                if (Begins(line, "!") || Begins(line, "#")) continue;
                float a = 0.0f, b = 0.0f;
                // The first line that yields two numbers is taken as the first point. Label and
                // comment lines were passed over above, and other text that fails this test stays
                // in the header.
                if (vtlo::List_Read(line, a, b).ok()) {
                    Step_Back(unit);
                    Legacy_Reset_Messages(header_count);
                    // The line was appended before it was known to be data, so it is taken out of
                    // the header text again.
                    Drop_Last_Header(header_text);
                    break;
                }
            }
        }
        if (interpol == 0) {
            pat.Constant_Step = false;
        } else if (interpol == 1 || interpol == 2) {
            pat.Constant_Step = true;
        }
    }

    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    // In reciprocal lattice units the file has three columns and no ycalc; the choice depends on
    // the scattering variable the header has just set.
    const bool rlu = pat.Scattering_Variable == "r.l.u.";
    const char* codes = rlu ? "fff" : "ffff";
    float var_sum = 0.0f, step_sum = 0.0f;
    int32_t i = 0;
    bool terminated = false;
    vtlo::Fixed_String l(Line_Len), fmt(Format_Len);
    // Running at most capacity passes keeps i within the arrays. Comment lines use up a pass but
    // do not advance i.
    for (int32_t pass = 1; pass <= capacity; ++pass) {
        Legacy_Read_Numbers_Checked(unit, l, codes, fmt);
        if (Legacy_FindFMT_Code == -1) break;
        if (Legacy_FindFMT_Code != 0) {
            Set_Pattern_Error(Msg_Codes);
            return;
        }
        if (l(1) == '!' || l(1) == '#') continue;
        ++i;
        float discard = 0.0f;
        vtlo::List_Result r;
        if (pair_distribution) {
            // The third column of this layout is dropped and the fourth is the sigma.
            r = vtlo::Format_Read(l.Trimmed(), fmt.Trimmed(), pat.X(i), pat.Y(i), discard, pat.Sigma(i));
        } else if (rlu) {
            r = vtlo::Format_Read(l.Trimmed(), fmt.Trimmed(), pat.X(i), pat.Y(i), pat.Sigma(i));
        } else {
            r = vtlo::Format_Read(l.Trimmed(), fmt.Trimmed(), pat.X(i), pat.Y(i), pat.Sigma(i), pat.Ycalc(i));
        }
        if (r.status == vtlo::Read_Status::Bad_Value) {
            Set_Pattern_Error(Msg_Values);
            return;
        }
        // A line of zeros after more than ten points ends the data. Waiting for i > 10 lets a
        // pattern begin at or near zero. Y and Sigma are compared with their sign, so negative
        // values pass this test too.
        if (i > 10 && std::fabs(pat.X(i)) < 1.0e-6f && pat.Y(i) < 1.0e-6f && pat.Sigma(i) < 1.0e-6f) {
            terminated = true;
            break;
        }
        pat.Y(i) *= y_mult;
        // Sigma scales with the intensity before it is squared: a sigma of 3 with y_mult 2 gives 6
        // and a stored variance of 36.
        const float s = pat.Sigma(i) * y_mult;
        const float v = s * s;
        pat.Ycalc(i) *= y_mult;
        pat.X(i) *= x_mult;
        var_sum += v;
        // A vanishing variance is stored as 1, but var_sum has taken the unreplaced value, so the
        // test after the loop can still tell that the file had no sigmas.
        pat.Sigma(i) = v < 1.0e-6f ? 1.0f : v;
        if (i > 1) step_sum += pat.X(i) - pat.X(i - 1);
    }
    const int32_t n = terminated ? i - 1 : i;
    if (terminated) {
        // The terminating line is no point.
        pat.X(i) = pat.Y(i) = pat.Sigma(i) = pat.Ycalc(i) = 0.0f;
    }
    if (n >= 1) {
        pat.X_Min = pat.X(1);
        pat.X_Max = pat.X(n);
    }
    // No usable sigma in the whole file: the variance becomes |Y|, as for counting statistics.
    if (var_sum < 1.0e-6f) {
        for (int32_t k = 1; k <= n; ++k) pat.Sigma(k) = std::fabs(pat.Y(k));
    }
    pat.Npoints = n;
    // The summed differences come to X(n) - X(1), so this is the mean step even when the points
    // are unevenly spaced.
    pat.Step = n >= 2 ? step_sum / float(n - 1) : 0.0f;
    int64_t grid = 0;
    // A value of 2 for interpol declares a constant step without resampling. The 1.05 is one for
    // the end point plus a margin for rounding: from 10 to 20 in steps of 0.5 it gives 21.05 for
    // 21 points.
    const bool resample = !pair_distribution && interpol != 0 && interpol != 2 && step_in > 0.0f && n >= 2 &&
                          Count_From_Real(double((pat.X_Max - pat.X_Min) / step_in + 1.05f), grid) && grid >= 2;
    if (resample) {
        // The arrays hold only capacity elements. A finer grid than that is replaced by n evenly
        // spaced points over the same range.
        if (grid > capacity) {
            pat.Step = (pat.X_Max - pat.X_Min) / float(n - 1);
            pat.Npoints = n;
        } else {
            pat.Step = step_in;
            pat.Npoints = static_cast<int32_t>(grid);
        }
        const int32_t m = pat.Npoints;
        const auto xs = pat.X.View().slice(1, n);
        std::vector<float> d2(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(m)), xs_copy(xs.to_vector());
        const vtlo::Vec_View<const float> xv(xs_copy);
        for (int pass = 0; pass < 2; ++pass) {
            Pattern_Array<float>& a = pass == 0 ? pat.Y : pat.Sigma;
            // The spline needs the values read from the file throughout, so they are copied before
            // the array is overwritten with grid values.
            const std::vector<float> old(a.Data().begin(), a.Data().begin() + n);
            const vtlo::Vec_View<const float> ov(old);
            Legacy_Spline_Second_Derivatives_2(xv, ov, n, 9.9e32f, 9.9e32f, vtlo::Vec_View<float>(d2));
            for (int32_t k = 1; k <= m; ++k) {
                const float u = pat.X_Min + float(k - 1) * pat.Step;
                float out = 0.0f;
                Legacy_Spline_Interpolate(xv, ov, vtlo::Vec_View<const float>(d2), n, u, out);
                // A spline can swing below zero between points, and a variance must not be
                // negative.
                work[static_cast<std::size_t>(k - 1)] = pass == 0 ? out : std::fabs(out);
            }
            for (int32_t k = 1; k <= m; ++k) a(k) = work[static_cast<std::size_t>(k - 1)];
        }
        // X on the grid, so that X(k) and Y(k) belong together.
        for (int32_t k = 1; k <= m; ++k) pat.X(k) = pat.X_Min + float(k - 1) * pat.Step;
        // A grid coarser than the data leaves old points behind: with n = 101 and m = 51, elements
        // 52 to 101 are cleared.
        for (int32_t k = m + 1; k <= n; ++k) pat.X(k) = pat.Y(k) = pat.Sigma(k) = pat.Ycalc(k) = 0.0f;
        // The range need not be a whole number of steps, so X_Max moves to the last grid point.
        pat.X_Max = pat.X_Min + float(m - 1) * pat.Step;
    }
    // Comes last so that the range covers the final intensities, after scaling and resampling.
    Set_Y_Range(pat, pat.Npoints);
}

}  // namespace vtlo_legacy
