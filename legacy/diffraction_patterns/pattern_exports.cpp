// Readers of three diffractometer text exports: the comma-separated one
// (CSV), the JCAMP-DX-like one (JCP) and the UDF one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Turns three keyword-driven text exports into a filled pattern. Each reader presets the pattern,
// scans lines by their opening keyword, and stores title, wavelengths, range, step and point count
// until a data marker appears. The count has to be known by then, because the arrays are allocated
// before the points are read into them. Sigma ends up holding the variance |Y|, and the Y range is
// set last. Failures go through Set_Pattern_Error and end the read at once, so a caller has to
// look at the pattern error before using the data.
const char* const Msg_Csv_End = " Error reading a profile CSV-DATA file: end of file";
const char* const Msg_Csv_Count = " Error in (Csv)Intensity file, Number of points negative or zero!";
const char* const Msg_Jcp_End = " Error reading a profile JCP-DATA file: end of file";
const char* const Msg_Udf_End = " Error reading a profile UDF-DATA file: end of file";

// Columns first..last of the line (1-based, inclusive); empty when the range
// ends before it starts or lies past the line.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    // Testing first against 1 keeps the unsigned first - 1 from wrapping. A last column past the
    // line is cut back: columns 3..10 of "abcdef" give min(10, 6) - 3 + 1 = 4 characters, "cdef".
    if (first < 1 || last < first || first > line.size()) return {};
    return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}
// Columns first to the line's last non-blank character, less `less` columns.
std::string_view Value_Text(std::string_view line, std::size_t first, std::size_t less = 0) {
    // Comparing n with less before subtracting avoids unsigned wrap-around on short lines. With
    // first = 14 and less = 2, "ScanStepSize, 0.02,/" has 20 characters, so columns 14..18 remain,
    // which is " 0.02".
    const std::size_t n = vtlo::Trim_Right(line).size();
    return n < less ? std::string_view() : Columns(line, first, n - less);
}

// One value read free format; the target unchanged when it does not read.
template <class T>
bool Read_One(std::string_view text, T& target) {
    // Reading into a temporary keeps a failed read from disturbing the target. A read that
    // succeeds but stores no value also counts as a failure.
    T v{};
    const vtlo::List_Result r = vtlo::List_Read(text, v);
    if (!r.ok() || r.values < 1) return false;
    target = v;
    return true;
}

// Has to run before the header scan, since it zeroes fields and clears the error left by an
// earlier read. Npoints, Step, the X limits and the wavelengths are not reset here, so they keep
// their former values when the file has no line for them.
void Preset(DIFFRACTION_PATTERN_TYPE& pat, bool constant_step) {
    Clear_Pattern_Error();
    pat.Constant_Step = constant_step;
    pat.Scale_Factor = pat.Monitor = pat.Sample_Temperature = pat.Setpoint_Temperature = 0.0f;
}

void Finish(DIFFRACTION_PATTERN_TYPE& pat) {
    // A count line that follows the data block can change Npoints after the arrays were allocated,
    // so the loop is held to the size Y really has.
    const int32_t n = std::min(pat.Npoints, pat.Y.Size());
    for (int32_t i = 1; i <= n; ++i) pat.Sigma(i) = std::fabs(pat.Y(i));
    Set_Y_Range(pat, n);
}

}  // namespace

// Header lines may come in any order before "[Scan points]". Results of Read_One are ignored
// there, so an unreadable header value leaves its field as it was instead of ending the read. The
// first unreadable point ends the data quietly.
void Read_Csv_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Preset(pat, false);
    std::string line;
    while (true) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Csv_End);
            return;
        }
        if (Begins(line, "Title 1")) {
            pat.Title = Columns(line, 8, 180);
        } else if (Begins(line, "K-Alpha1 wavelength")) {
            // The keyword has 19 characters and column 20 holds the separator, so the value starts
            // in column 21. The other start columns in this loop follow from their keyword lengths
            // in the same way.
            Read_One(Value_Text(line, 21), pat.Conversion(1));
        } else if (Begins(line, "K-Alpha2 wavelength")) {
            Read_One(Value_Text(line, 21), pat.Conversion(2));
        } else if (Begins(line, "Ratio K-Alpha2/K-Alpha1")) {
            Read_One(Value_Text(line, 25), pat.Conversion(3));
        } else if (Begins(line, "Data angle range")) {
            float a = 0.0f, b = 0.0f;
            const vtlo::List_Result r = vtlo::List_Read(Value_Text(line, 18), a, b);
            // The limits are stored only as a pair; one readable number alone changes neither of
            // them.
            if (r.ok() && r.values == 2) {
                pat.X_Min = a;
                pat.X_Max = b;
            }
        } else if (Begins(line, "Scan step size")) {
            Read_One(Value_Text(line, 16), pat.Step);
        } else if (Begins(line, "No. of points")) {
            Read_One(Value_Text(line, 15), pat.Npoints);
        } else if (Begins(line, "[Scan points]")) {
            break;
        }
    }
    // The line after the marker is consumed without being stored, so the points start on the line
    // after that.
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(Msg_Csv_End);
        return;
    }
    // Checked before the allocation, so that a count the file cannot hold does not decide the size
    // of the arrays.
    if (pat.Npoints <= 0 || !Count_Fits_File(pat.Npoints, unit)) {
        Set_Pattern_Error(Msg_Csv_Count);
        return;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    // The loop is bounded by the allocated count, while n counts the points actually stored.
    const int32_t cap = pat.Npoints;
    int32_t n = 0;
    while (n < cap && Next_Line(unit, line)) {
        // Two layouts are accepted line by line: "x,y", or two free-format numbers. In "10.00,123"
        // the comma has index 5, so the intensity starts in 1-based column 7, which is comma + 2.
        const std::size_t comma = line.find(',');
        float x = 0.0f, y = 0.0f;
        if (comma != std::string::npos) {
            Read_One(std::string_view(line).substr(0, comma), x);
            if (!Read_One(Columns(line, comma + 2, 180), y)) break;
        } else {
            const vtlo::List_Result r = vtlo::List_Read(line, x, y);
            if (!r.ok() || r.values < 2) break;
        }
        // Raised only after the line has been read, so a line that ends the loop leaves no
        // half-filled point in the count.
        ++n;
        pat.X(n) = x;
        pat.Y(n) = y;
        pat.Sigma(n) = std::fabs(y);
    }
    // Fewer points than announced is no error; Npoints shrinks to what was read. With 500
    // announced and 480 read, it becomes 480.
    pat.Npoints = n;
    Set_Y_Range(pat, n);
}

// Header and data are handled in one loop, and only "## END=" finishes successfully. A recognised
// header value that cannot be read stops the read with an error, unlike in the CSV reader.
void Read_Jcp_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Preset(pat, false);
    std::string line;
    bool first = true, have_data = false;
    // One data line has x in columns 1..9, a skipped column 10, and five intensities of eleven
    // columns each, 65 columns in all. The F fields must match the six items below in number and
    // order.
    static const std::vector<Fixed_Field> data_fields{{'F', 9, 3}, {'X', 1}, {'F', 11, 3}, {'F', 11, 3},
                                                      {'F', 11, 3}, {'F', 11, 3}, {'F', 11, 3}};
    while (true) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Jcp_End);
            return;
        }
        // The first line supplies the title and still goes through the keyword tests below.
        if (first) {
            pat.Title = Columns(line, 1, 132);
            first = false;
        }
        bool ok = true;
        if (Begins(line, "## END=")) {
            // An end mark with no data block before it is treated like a file that ends too early.
            if (!have_data) {
                Set_Pattern_Error(Msg_Jcp_End);
                return;
            }
            Finish(pat);
            return;
        } else if (Begins(line, "##$WAVELENGTH ALPHA1=")) {
            ok = Read_One(Value_Text(line, 22), pat.Conversion(1));
        } else if (Begins(line, "##$WAVELENGTH ALPHA2=")) {
            ok = Read_One(Value_Text(line, 22), pat.Conversion(2));
        } else if (Begins(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
            ok = Read_One(Value_Text(line, 34), pat.Conversion(3));
        } else if (Begins(line, "## FIRSTX=")) {
            ok = Read_One(Value_Text(line, 11), pat.X_Min);
        } else if (Begins(line, "## LASTX= ")) {
            ok = Read_One(Value_Text(line, 11), pat.X_Max);
        } else if (Begins(line, "## DELTAX=")) {
            ok = Read_One(Value_Text(line, 11), pat.Step);
        } else if (Begins(line, "## NPOINTS=")) {
            int32_t k = 0;
            // The count is read into a local and reaches the pattern only when it is positive and
            // fits the file.
            ok = Read_One(Value_Text(line, 12), k) && k > 0 && Count_Fits_File(k, unit);
            if (ok) pat.Npoints = k;
        } else if (Begins(line, "## XYDATA= X++<Y..Y>")) {
            // The allocation and the x values below use Npoints and Step, so the lines that set
            // them have to come before this one.
            Legacy_Allocate_Diffraction_Pattern(pat);
            if (Pattern_Error) return;
            const int32_t count = pat.Npoints;
            // Runs once for each started group of five. For 12 points j goes from 1 to 3, and the
            // third line fills points 11 and 12 while its other three values are dropped. The
            // 64-bit index keeps 5 * j from overflowing for large counts.
            for (int64_t j = 1; 5 * j - 5 < count; ++j) {
                float x = 0.0f, y[5] = {0, 0, 0, 0, 0};
                const Fixed_Item items[] = {&x, &y[0], &y[1], &y[2], &y[3], &y[4]};
                if (!Next_Line(unit, line) || !Read_Fixed_Line(line, data_fields, items, 6)) {
                    Set_Pattern_Error(Msg_Jcp_End);
                    return;
                }
                const int64_t p = 5 * j - 4;
                for (int64_t m = 0; m < 5 && p + m <= count; ++m) {
                    const int32_t i = static_cast<int32_t>(p + m);
                    // Each line brings its own x and only the next four are stepped from it, so
                    // rounding does not build up from line to line.
                    pat.X(i) = m == 0 ? x : x + static_cast<float>(m) * pat.Step;
                    pat.Y(i) = y[m];
                }
            }
            have_data = true;
        }
        if (!ok) {
            Set_Pattern_Error(Msg_Jcp_End);
            return;
        }
    }
}

// Reads the header up to "RawScan", then all intensities as fixed-column records. No point count
// is read; it is worked out from range and step, so "DataAngleRange," has to come before
// "ScanStepSize,".
void Read_Udf_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Preset(pat, true);
    std::string line;
    bool first = true;
    while (true) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Udf_End);
            return;
        }
        if (first) {
            pat.Title = Columns(line, 1, 132);
            first = false;
        }
        if (Begins(line, "LabdaAlpha1,")) {
            // The last two characters of the line are cut off before the value is read, as in the
            // other value lines of this format.
            Read_One(Value_Text(line, 23, 2), pat.Conversion(1));
        } else if (Begins(line, "LabdaAlpha2,")) {
            Read_One(Value_Text(line, 23, 2), pat.Conversion(2));
        } else if (Begins(line, "RatioAlpha21,")) {
            Read_One(Value_Text(line, 14, 2), pat.Conversion(3));
        } else if (Begins(line, "DataAngleRange,")) {
            const std::string_view text = Value_Text(line, 16, 2);
            const std::size_t comma = text.find(',');
            // Without a comma the whole text is taken for X_Min and X_Max keeps its value.
            Read_One(text.substr(0, comma), pat.X_Min);
            if (comma != std::string_view::npos) Read_One(vtlo::Trim_Right(text.substr(comma + 1)), pat.X_Max);
        } else if (Begins(line, "ScanStepSize,")) {
            Read_One(Value_Text(line, 14, 2), pat.Step);
            int64_t count = 0;
            // From 10 to 20 in steps of 0.02 the quotient is 500, so v is about 501.2 and the
            // count 501. A zero step makes v infinite or NaN, which is why it goes through
            // Count_From_Real and not straight into a cast.
            const float v = (pat.X_Max - pat.X_Min) / pat.Step + 1.2f;
            if (!Count_From_Real(static_cast<double>(v), count) || count <= 0 || !Count_Fits_File(count, unit)) {
                Set_Pattern_Error(Msg_Udf_End);
                return;
            }
            pat.Npoints = static_cast<int32_t>(count);
        } else if (Begins(line, "RawScan")) {
            break;
        }
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    const int32_t n = pat.Npoints;
    std::vector<Fixed_Item> items;
    items.reserve(static_cast<std::size_t>(n));
    // The items point into Y, so Y must not be resized between here and the end of the read.
    for (int32_t i = 1; i <= n; ++i) items.emplace_back(&pat.Y(i));
    // Each value takes eight columns plus one skipped column, eight values to a line. An early end
    // of file is an error here too, since the outcome has to be Ok.
    if (Read_Fixed_Records(unit, {{'F', 8, 0}, {'X', 1}}, 8, items) != Fixed_Outcome::Ok) {
        Set_Pattern_Error(Msg_Udf_End);
        return;
    }
    for (int32_t i = 1; i <= n; ++i) {
        // X is computed from the index and not by repeated addition, which keeps rounding from
        // accumulating.
        pat.X(i) = pat.X_Min + static_cast<float>(i - 1) * pat.Step;
        pat.Sigma(i) = std::fabs(pat.Y(i));
    }
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
