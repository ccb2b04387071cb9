// Readers of other facilities' files: DMC/HRPT, NLS and G41.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Reads three facility formats that give first x, step and last x in the header and then only
// intensities and, in some cases, their standard deviations. Each reader takes the title and
// range, allocates the arrays, reads the values in file order, and rebuilds X from the index and
// step. Sigma passes through two meanings: the files hold standard deviations, but the finished
// pattern holds variances, so values read are squared exactly once. Where the DMC/HRPT or G41
// reader finds no deviations, it derives the variance from the intensities. The Y range is set
// last.
const char* const Msg_Instr = " Error in Intensity file, check your instr parameter!";
const char* const Msg_Instr2 = " Error in  Intensity file, check your instr parameter!";
const char* const Msg_Count = " Error in Intensity file, Number of points negative or zero!";

// Items of reals v(first..last), for a fixed-column read.
const std::vector<Fixed_Field> F8_0 = {{'F', 8, 0}};

std::vector<Fixed_Item> Reals(Pattern_Array<float>& v, int32_t first, int32_t last) {
    std::vector<Fixed_Item> items;
    // An empty range, with last below first, gives no items; the max keeps a negative length from
    // becoming a huge unsigned size. The items point into v, which must not be resized while they
    // are in use.
    items.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    for (int32_t i = first; i <= last; ++i) items.emplace_back(&v(i));
    return items;
}

// The next line, left-adjusted, that does not begin with "!"; false at the
// end of the file.
bool Skip_Comments(int32_t unit, std::string& line, std::string* first = nullptr) {
    // The first line is handed out even when it is a comment, so a caller can use it as a title. A
    // blank line is not a comment and ends the skipping.
    bool have_first = false;
    while (true) {
        std::string raw;
        if (!Next_Line(unit, raw)) return false;
        line = std::string(vtlo::Trim_Left(raw));
        if (first && !have_first) {
            *first = line;
            have_first = true;
        }
        if (line.empty() || line[0] != '!') return true;
    }
}

// Ten F8.0 values from one line into v(first..first + 9).
bool Ten_Values(int32_t unit, Pattern_Array<float>& v, int32_t first) {
    // Needs first + 9 to lie within v. The line is consumed even when its values do not read, so a
    // caller who wants it again has to step back.
    std::string line;
    if (!Next_Line(unit, line)) return false;
    const auto items = Reals(v, first, first + 9);
    return Read_Fixed_Line(line, std::vector<Fixed_Field>(10, F8_0[0]), items);
}

}  // namespace

// The deviations are optional in this format: their presence is found by trying to read the first
// line after the intensities.
void Read_Dmc_Hrpt_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    std::string line;
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(" Error in Intensity file (first line), check your instr parameter!");
        return;
    }
    pat.Title = line;
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    // The second line has to exist, but its text is not used.
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(" Error in Intensity file (second line), check your instr parameter!");
        return;
    }
    if (!Unit_List_Read(unit, pat.X_Min, pat.Step, pat.X_Max).ok()) {
        Set_Pattern_Error(" Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!");
        return;
    }
    // Npoints is valid only after this succeeds. The message is handed over, so a failure needs no
    // further report here.
    if (!Allocate_Range_Points(pat, unit, " Number of points too low! check your instr parameter!", 1.005f, 20)) return;
    const int32_t n = pat.Npoints;
    // A file that ends inside its intensities leaves the rest 0.
    if (Read_Fixed_Records(unit, F8_0, 10, Reals(pat.Y, 1, n)) == Fixed_Outcome::Bad_Value) {
        Set_Pattern_Error(" Error in Intensity file (intensities), check your instr parameter!");
        return;
    }
    // Trial read of one line. If it gives ten numbers, the unit steps back so the full block is
    // read from its start. Whatever the trial left in Sigma is overwritten in both branches.
    if (Ten_Values(unit, pat.Sigma, 1)) {
        Step_Back(unit);
        // Unlike the intensities, a block of deviations that has begun must be complete.
        if (Read_Fixed_Records(unit, F8_0, 10, Reals(pat.Sigma, 1, n)) != Fixed_Outcome::Ok) {
            Set_Pattern_Error(" Error in Intensity file (sigmas), check your instr parameter!");
            return;
        }
    } else {
        // Counting statistics; |Y| so that a negative intensity keeps a
        // positive variance.
        for (int32_t i = 1; i <= n; ++i) pat.Sigma(i) = std::sqrt(std::fabs(pat.Y(i)));
    }
    for (int32_t i = 1; i <= n; ++i) {
        // Both branches leave a standard deviation, so one squaring serves for both. An intensity
        // of -100 without a deviation gives 10 above and the variance 100 here.
        pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
}

void Read_Nls_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    std::string line, first;
    // Two lines come out of this call: the file's first line for the title, and the first line
    // that is no comment for the range. They are the same line when the file has no leading
    // comment.
    if (!Skip_Comments(unit, line, &first)) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    pat.Title = vtlo::Fixed_Text(first, 132);
    if (!vtlo::List_Read(line, pat.X_Min, pat.Step, pat.X_Max).ok()) {
        Set_Pattern_Error(Msg_Instr2);
        return;
    }
    if (!Allocate_Range_Points(pat, unit, Msg_Count)) return;
    const int32_t n = pat.Npoints;
    // Lines alternate, ten intensities and then their ten deviations. For k = 2 both go to points
    // 11..20. The digit ending each message tells which of the two failed.
    for (int32_t k = 1; k <= n / 10 - 1; ++k) {
        if (!Ten_Values(unit, pat.Y, 10 * k - 9)) {
            Set_Pattern_Error(" Error in (NLS) Intensity file, check your instr parameter!1");
            return;
        }
        if (!Ten_Values(unit, pat.Sigma, 10 * k - 9)) {
            Set_Pattern_Error(" Error in (NLS) Intensity file, check your instr parameter!2");
            return;
        }
    }
    pat.X(1) = pat.X_Min;
    pat.Sigma(1) = pat.Sigma(1) * pat.Sigma(1);
    for (int32_t i = 2; i <= n; ++i) {
        // The floor is applied before squaring, so a deviation below 0.00001 becomes the variance
        // 1 and not one near zero.
        if (pat.Sigma(i) < 1.0e-5f) pat.Sigma(i) = 1.0f;
        pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
}

void Read_G41_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    std::string line;
    if (!Next_Line(unit, line)) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Title = line;
    // The conditions run from left to right: two lines are read and dropped, then comments are
    // skipped, and line is left holding the numbers. Changing the order would shift every later
    // read.
    if (!Next_Line(unit, line) || !Next_Line(unit, line) || !Skip_Comments(unit, line)) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    int32_t n = 0, s = 0;
    float m1 = 0.0f, m2 = 0.0f;
    // s tells whether a block of deviations follows the intensities. m1 and m2 matter together
    // only when it does not.
    if (!vtlo::List_Read(line, n, pat.Sample_Temperature, pat.Setpoint_Temperature, s, m1, m2).ok()) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Monitor = m1;
    pat.Npoints = n;
    // Has to pass before the allocation, because n comes straight from the file.
    if (!Count_Fits_File(n, unit)) {
        Set_Pattern_Error(Msg_Count);
        return;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    // The short-circuit keeps the reads in file order: range, intensities, and then deviations
    // only when s is not 0.
    if (!Unit_List_Read(unit, pat.X_Min, pat.Step, pat.X_Max).ok() || !Unit_List_Read(unit, pat.Y.Data()).ok() ||
        (s != 0 && !Unit_List_Read(unit, pat.Sigma.Data()).ok())) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    if (s != 0) {
        for (int32_t i = 1; i <= n; ++i) {
            pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
            // Here the floor is tested after squaring, so it catches deviations below 0.001.
            if (pat.Sigma(i) < 1.0e-6f) pat.Sigma(i) = 1.0f;
        }
    } else {
        // The ratio scales the variance: m1 = 2000 and m2 = 1000 give r = 2, so an intensity of 50
        // gets the variance 100. Requiring both to exceed 1 also rules out a division by zero.
        const float r = (m1 > 1.0f && m2 > 1.0f) ? m1 / m2 : 1.0f;
        for (int32_t i = 1; i <= n; ++i) pat.Sigma(i) = r * std::fabs(pat.Y(i));
    }
    // X follows first value and step alone; X_Max stays as the file gave it.
    for (int32_t i = 1; i <= n; ++i) pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
