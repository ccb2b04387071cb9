// The free-format pattern reader: a short header, a numbers line (first x,
// step, last x) or a BANK line, then the intensities in free form.
#include <cmath>
#include <string>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Reads a pattern whose header is only loosely fixed, by testing each line until one supplies the
// range. Comment lines may set labels, title, temperature and scattering variable along the way.
// The range comes from a BANK line, from the second non-comment line of an MDI file, or from the
// first line that starts with three numbers. All three ways end in the same count and range
// checks, after which the arrays are allocated and the intensities read in free form. X is then
// rebuilt from the step, and Sigma becomes the variance |Y|.
const char* const Msg_Eof = " End of file *.dat";
const char* const Msg_Header = " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !";
const char* const Msg_Step = " Error in Intensity file, Step value was zero!";
const char* const Msg_Range = " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !";
const char* const Msg_Values = " Error in Intensity file, Number of intensities values is wrong!!";

// A TSAMP keyword: one real from the character after it, 0 when it does not read.
void Read_Tsamp(std::string_view line, DIFFRACTION_PATTERN_TYPE& pat) {
    const std::size_t k = line.find("TSAMP");
    if (k == std::string_view::npos) return;
    float t = 0.0f;
    // Sets the value back to 0, since a failed read may already have changed t.
    if (!vtlo::List_Read(line.substr(k + 5), t).ok()) t = 0.0f;
    pat.Sample_Temperature = t;
}

// The record after a keyword and the one character that follows it, without
// its trailing blanks.
std::string After_Skip(std::string_view line, std::size_t k, std::size_t key_len) {
    // For "TITLE Sample A" with k = 0 and key_len = 5, p is 6 and the result is "Sample A". A
    // keyword at the very end of the line gives an empty string.
    const std::size_t p = k + key_len + 1;
    return p >= line.size() ? std::string() : std::string(vtlo::Trim_Right(line.substr(p)));
}

// The keywords are matched with their case, anywhere in the line, and independently, so one
// comment can set several fields. If a line holds both title forms, "Title:" wins because it is
// tested last. Setting title_found stops later header text from replacing the title.
void Comment_Line(std::string_view line, DIFFRACTION_PATTERN_TYPE& pat, bool& title_found) {
    std::size_t k;
    if ((k = line.find("Legend_X")) != std::string_view::npos) pat.X_Label = Rest_Left(line, k + 9);
    if ((k = line.find("Legend_Y")) != std::string_view::npos) pat.Y_Label = Rest_Left(line, k + 9);
    // This keyword includes its colon, so the text starts right after its 20 characters; the
    // legend keywords have 8 and skip one more.
    if ((k = line.find("Scattering variable:")) != std::string_view::npos) pat.Scattering_Variable = Rest_Left(line, k + 20);
    Read_Tsamp(line, pat);
    if ((k = line.find("TITLE")) != std::string_view::npos) {
        pat.Title = After_Skip(line, k, 5);
        title_found = true;
    }
    if ((k = line.find("Title:")) != std::string_view::npos) {
        pat.Title = After_Skip(line, k, 6);
        title_found = true;
    }
}

// GETNUM of "w1 w2 w3" into three reals; the count of numbers it stored.
int32_t Three_Numbers(const std::string& text, float v[3]) {
    // The zeroed local arrays give v three defined values even when fewer numbers are found; the
    // returned count tells the difference.
    float values[3] = {0, 0, 0};
    int32_t ints[3] = {0, 0, 0};
    int32_t n = 0;
    GETNUM(text, vtlo::Vec_View<float>(values, 3), vtlo::Vec_View<int32_t>(ints, 3), n);
    for (int i = 0; i < 3; ++i) v[i] = values[i];
    return n;
}

}  // namespace

void Read_Free_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat, std::optional<std::string_view> extension) {
    Clear_Pattern_Error();
    // Set before the header scan, so that a comment line can replace this default.
    pat.Scattering_Variable = "2theta";
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    pat.X_Min = pat.X_Max = pat.Step = 0.0f;
    // Only the upper-case extension matches; without an extension the file is read as plain free
    // format.
    const bool mdi = extension && vtlo::Trim_Right(*extension) == ".MDI";
    int32_t header_lines = 0, mdi_lines = 0;
    bool title_found = false;
    // The count formed from the header, when it is a usable number.
    bool count_ok = false;
    int64_t count = 0;
    vtlo::Fixed_String_Array words(10, 20);
    int32_t nwords = 0;
    std::string raw;
    while (true) {
        if (!Next_Line(unit, raw)) {
            Set_Pattern_Error(Msg_Eof);
            return;
        }
        const std::string line = vtlo::Adjust_Left(raw);
        // Comments are handled first and do not count towards the header limit, so there may be
        // any number of them.
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
            Comment_Line(line, pat, title_found);
            continue;
        }
        if (Begins(line, "BANK")) {
            int32_t bank = 0, n = 0;
            float start = 0.0f, step = 0.0f;
            const std::string_view lv(line);
            // The bank and point numbers are looked for in columns 5..41, start and step in
            // columns 47..90. Limiting the start position to the line's size keeps substr from
            // throwing on a short line.
            const bool ok = vtlo::List_Read(lv.substr(std::min<std::size_t>(4, lv.size()), 37), bank, n).ok() &&
                            vtlo::List_Read(lv.substr(std::min<std::size_t>(46, lv.size()), 44), start, step).ok();
            if (!ok) {
                Set_Pattern_Error(Msg_Range);
                return;
            }
            pat.Npoints = n;
            pat.X_Min = start;
            pat.Step = step;
            // The line gives no last x, so it is derived: 1001 points from 10 in steps of 0.02 end
            // at 30. Subtracting in double avoids integer overflow for an extreme n.
            pat.X_Max = float(double(n) - 1.0) * pat.Step + pat.X_Min;
            count = n;
            count_ok = true;
            break;
        }
        if (mdi) {
            ++mdi_lines;
            // The first non-comment line can only be a title, even if it consists of numbers; the
            // range is taken from the second.
            if (mdi_lines == 1) {
                if (!title_found) {
                    pat.Title = vtlo::Trim_Right(line);
                    title_found = true;
                }
                continue;
            }
            Legacy_Get_Words(line, words, nwords);
            if (nwords < 6) {
                Set_Pattern_Error(Msg_Range);
                return;
            }
            float v[3];
            // First x, step and last x are the words 1, 2 and 6, which is why six words are
            // required.
            Three_Numbers(std::string(words(1).Trimmed()) + " " + std::string(words(2).Trimmed()) + " " +
                              std::string(words(6).Trimmed()),
                          v);
            pat.X_Min = v[0];
            pat.Step = v[1];
            pat.X_Max = v[2];
            // From 10 to 120 in steps of 0.05 this gives 2201. Rounding absorbs a quotient that
            // falls slightly beside the whole number.
            count_ok = Count_From_Real(std::round(double((pat.X_Max - pat.X_Min) / pat.Step + 1.0f)), count);
            break;
        }
        Read_Tsamp(line, pat);
        Legacy_Get_Words(line, words, nwords);
        if (nwords > 2) {
            float v[3];
            // A line is taken for the range only if its first three words yield three numbers;
            // otherwise it falls through and counts as header text.
            if (Three_Numbers(std::string(words(1).Trimmed()) + " " + std::string(words(2).Trimmed()) + " " +
                                  std::string(words(3).Trimmed()),
                              v) == 3) {
                pat.X_Min = v[0];
                pat.Step = v[1];
                pat.X_Max = v[2];
                // Text behind the third number serves as the title when no earlier line has
                // supplied one.
                if (!title_found) {
                    const std::size_t k = line.find(words(3).Trimmed());
                    const std::string_view rest =
                        k == std::string::npos ? std::string_view() : std::string_view(line).substr(k + words(3).Trimmed_Length());
                    if (!vtlo::Is_Blank(rest)) pat.Title = vtlo::Trim_Right(rest);
                }
                // Tested before the division below. It rejects negative steps as well as zero and
                // very small ones.
                if (pat.Step <= 1.0e-6f) {
                    Set_Pattern_Error(Msg_Step);
                    return;
                }
                count_ok = Count_From_Real(std::round(double((pat.X_Max - pat.X_Min) / pat.Step + 1.0f)), count);
                break;
            }
        }
        // The first plain header line becomes the title and is still counted below. Seven such
        // lines are accepted; the eighth ends the read.
        if (!title_found) {
            pat.Title = vtlo::Trim_Right(line);
            title_found = true;
        }
        if (++header_lines > 7) {
            Set_Pattern_Error(Msg_Header);
            return;
        }
    }
    // Without count_ok the count is no usable number, so Npoints is left alone and the next test
    // reports the error.
    if (count_ok) pat.Npoints = static_cast<int32_t>(count);
    // The smallest accepted count is 11. count_ok is tested first so that the later conditions
    // work on a valid count, and all of this comes before the allocation.
    if (!count_ok || count <= 10 || pat.X_Min > pat.X_Max || pat.Step > pat.X_Max || !Count_Fits_File(count, unit)) {
        Set_Pattern_Error(Msg_Range);
        return;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    // Reads as many values as Y has elements, so the allocation has to come first.
    if (!Unit_List_Read(unit, pat.Y.Data()).ok()) {
        Set_Pattern_Error(Msg_Values);
        return;
    }
    const int32_t n = pat.Npoints;
    for (int32_t i = 1; i <= n; ++i) {
        pat.Sigma(i) = std::fabs(pat.Y(i));  // a negative intensity has a positive variance
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
    // An angle cannot exceed 180 degrees, so a range ending at 20000, for example, is relabelled.
    // A different variable named in a comment line is kept.
    if (pat.Scattering_Variable == "2theta" && pat.X_Max > 180.0f) pat.Scattering_Variable = "TOF";
}

}  // namespace vtlo_legacy
