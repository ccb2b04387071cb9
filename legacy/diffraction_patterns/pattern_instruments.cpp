// Readers of the institute's instrument files: K2E/K24, K2C/K3E (also 3T2
// and G42) and time-variable scans.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Three readers that each turn an already opened unit into one pattern. They share one course:
// header lines, a point count checked against the file size, allocation, fixed-column pairs read
// into a work vector and Y, then x from start and step, variances and the Y range. The second
// number of the course differs: the first two readers pair each intensity with a divisor, the last
// with a counting time. Failures leave a message in the pattern error state and return at once, so
// a pattern may then be partly filled.
const char* const Msg_Instr2 = " Error in  Intensity file, check your instr parameter!";
const char* const Msg_Instr = " Error in Intensity file, check your instr parameter!";
const char* const Msg_Count = " Error in Intensity file, Number of points negative or zero!";

}  // namespace

void Read_K2E_K24_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    std::string l1, l2, l3, line;
    // Three lines must be present; the first is passed over and the other two make the title.
    if (!Next_Line(unit, l1) || !Next_Line(unit, l2) || !Next_Line(unit, l3)) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    pat.Title = l2;
    pat.Title = std::string(pat.Title.Trimmed()) + " " + std::string(vtlo::Trim_Right(l3));
    // Each field that is not skipped uses up one item, so the fifth number needs a place to go or
    // the sample temperature would receive the wrong field.
    float discard = 0.0f;
    // Monitor stands in columns 1-13, X_Min in 24-31, Step in 77-85, and the last three numbers
    // follow in nine columns each. With three implied decimals, 10000 written without a point
    // reads as 10.0.
    if (!Next_Line(unit, line) ||
        !Read_Fixed_Line(line,
                         {{'F', 13, 0}, {'X', 10}, {'F', 8, 3}, {'X', 45}, {'F', 9, 3}, {'F', 9, 3}, {'F', 9, 3},
                          {'F', 9, 3}},
                         {&pat.Monitor, &pat.X_Min, &pat.Step, &pat.Setpoint_Temperature, &discard,
                          &pat.Sample_Temperature})) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    int32_t n = 0;
    // Four columns limit the count to 9999.
    if (!Next_Line(unit, line) || !Read_Fixed_Line(line, {{'I', 4}}, {&n})) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Npoints = n;
    if (!Count_Fits_File(n, unit)) {
        Set_Pattern_Error(Msg_Count);
        return;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    std::vector<int32_t> divisor(static_cast<std::size_t>(n), 0);
    std::vector<Fixed_Item> items;
    items.reserve(2 * static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        items.emplace_back(&divisor[static_cast<std::size_t>(i - 1)]);
        items.emplace_back(&pat.Y(i));
    }
    // Ten pairs fill 100 columns, so 25 points take three lines with five pairs on the last.
    // Anything short of the full count is an error here.
    if (Read_Fixed_Records(unit, {{'I', 2}, {'F', 8, 0}}, 10, items) != Fixed_Outcome::Ok) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    pat.X_Max = float(double(n) - 1.0) * pat.Step + pat.X_Min;
    std::string trailing;
    // One more value must follow the data block. Without it the read fails although the
    // intensities are in, and before x and Sigma are filled.
    if (!Unit_List_Read(unit, trailing).ok()) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    for (int32_t i = 1; i <= n; ++i) {
        int32_t& d = divisor[static_cast<std::size_t>(i - 1)];
        // A blank divisor reads as 0; it and negative ones count as 1. Y = 1200 with divisor 4
        // gives a variance of 300.
        if (d <= 0) d = 1;
        pat.Sigma(i) = std::fabs(pat.Y(i)) / float(d);
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
}

void Read_K2C_K3E_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    std::string line;
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Title = line;
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    float a = 0.0f, b = 0.0f;
    if (!Next_Line(unit, line) || !Read_Fixed_Line(line, {{'X', 16}, {'F', 8, 3}}, {&pat.Step}) ||
        !Next_Line(unit, line) || !Read_Fixed_Line(line, {{'F', 8, 3}}, {&pat.X_Min}) || !Next_Line(unit, line) ||
        !Read_Fixed_Line(line, {{'F', 8, 0}, {'F', 8, 0}}, {&a, &b})) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Monitor = a;
    // A second number below 1 gives the neutral factor, which also avoids dividing by zero. For
    // 50000 and 25000, f is 2, so Y = 300 with divisor 3 gets the variance 200.
    const float f = b < 1.0f ? 1.0f : a / b;
    // Line limit: 18 / Step to the nearest integer, ten points a line.
    int64_t lines = 0;
    // Step 0.05 gives 360 lines and 3600 points. A zero step makes the quotient infinite and is
    // refused, and the limit on lines keeps ten times their number within 32 bits.
    const bool formed = Count_From_Real(std::round(double(18.0f / pat.Step)), lines) && std::llabs(lines) <= 214748364;
    if (formed) pat.Npoints = static_cast<int32_t>(10 * lines);
    if (!formed || !Count_Fits_File(10 * lines, unit)) {
        Set_Pattern_Error(Msg_Count);
        return;
    }
    // This is an upper bound used for the allocation; the real count is known only once the marker
    // line is met.
    const int32_t cap = static_cast<int32_t>(10 * lines);
    pat.Npoints = cap;
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    std::vector<int32_t> divisor(static_cast<std::size_t>(cap), 0);
    std::vector<Fixed_Field> format;
    for (int k = 0; k < 10; ++k) format.insert(format.end(), {{'I', 2}, {'F', 6, 0}});
    // Holds when no marker turns up before the limit; the last ten points are then dropped as
    // well.
    int32_t o = cap;
    for (int32_t m = 1; m <= static_cast<int32_t>(lines); ++m) {
        const int32_t first = 10 * (m - 1) + 1;
        std::vector<Fixed_Item> items;
        for (int32_t i = first; i < first + 10; ++i) {
            items.emplace_back(&divisor[static_cast<std::size_t>(i - 1)]);
            items.emplace_back(&pat.Y(i));
        }
        // The file must go on until the marker or the line limit; ending sooner is an error. The
        // marker line itself must also parse.
        if (!Next_Line(unit, line) || !Read_Fixed_Line(line, format, items)) {
            Set_Pattern_Error(Msg_Instr);
            return;
        }
        if (std::fabs(pat.Y(first) + 1000.0f) < 0.001f) {
            o = 10 * (m - 1);
            break;
        }
    }
    // The line before the marker is not counted; a marker on the first data
    // line leaves no point.
    const int32_t n = std::max(o - 10, 0);
    // Only the count shrinks; the arrays were allocated for cap points and hold leftover values
    // beyond n.
    pat.Npoints = n;
    pat.X_Max = float(n - 1) * pat.Step + pat.X_Min;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t& d = divisor[static_cast<std::size_t>(i - 1)];
        if (d == 0) d = 1;
        // |divisor|: a negative divisor must not give a negative variance.
        pat.Sigma(i) = std::fabs(pat.Y(i)) * f / float(std::abs(d));
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
}

void Read_Time_Variable_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    std::string line;
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    pat.Title = line;
    for (int k = 2; k <= 4; ++k) {
        if (!Next_Line(unit, line)) {
            Set_Pattern_Error(Msg_Instr2);
            return;
        }
    }
    if (!Unit_List_Read(unit, pat.X_Min, pat.Step, pat.X_Max).ok()) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    // The helper sets the error itself. A range of 10 to 20 in steps of 0.05 gives 201 points.
    if (!Allocate_Range_Points(pat, unit, Msg_Instr2)) return;
    const int32_t n = pat.Npoints;
    std::vector<float> time(static_cast<std::size_t>(n), 0.0f);
    std::vector<Fixed_Item> items;
    items.reserve(2 * static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        items.emplace_back(&time[static_cast<std::size_t>(i - 1)]);
        items.emplace_back(&pat.Y(i));
    }
    if (Read_Fixed_Records(unit, {{'F', 6, 0}, {'F', 10, 0}}, 5, items) != Fixed_Outcome::Ok) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    float sum = 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
        const float t = time[static_cast<std::size_t>(i - 1)];
        // Refuses blank, zero and negative times before any intensity is changed, because the
        // second loop divides by them.
        if (t < 1.0e-6f) {
            Set_Pattern_Error(" Zero time in *.DAT ");
            return;
        }
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
        sum += t;
    }
    // The mean needs all the times, hence the separate loop. Times of 10, 20 and 30 have the mean
    // 20, so Y = 300 counted for 10 becomes 600, and the variance is taken from that scaled value.
    const float mean = sum / float(n);
    for (int32_t i = 1; i <= n; ++i) {
        pat.Y(i) = pat.Y(i) * mean / time[static_cast<std::size_t>(i - 1)];
        pat.Sigma(i) = std::fabs(pat.Y(i));
    }
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
