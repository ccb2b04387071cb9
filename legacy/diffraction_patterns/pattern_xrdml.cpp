// The XRDML reader: fixed tag texts sought line by line (no XML parsing);
// every scan's intensities summed point by point on the first scan's
// two-theta range.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

const std::string Msg_Head = " Error reading a profile XRDML-DATA file: end of file while trying to read ";
const char* const Tag_Alpha1 = "<kAlpha1 unit=\"Angstrom\">";
const char* const Tag_Alpha2 = "<kAlpha2 unit=\"Angstrom\">";
const char* const Tag_Beta = "<kBeta unit=\"Angstrom\">";
const char* const Tag_Ratio = "<ratioKAlpha2KAlpha1>";
const char* const Tag_Positions = "<positions axis=\"2Theta\" unit=\"deg\">";
const char* const Tag_Intensities = "<intensities unit=\"counts\">";
const char* const Tag_Counts = "<counts unit=\"counts\">";

// The text between the first open tag of the line and the closing tag
// after it; false when the closing tag is missing.
bool Between(std::string_view line, std::string_view open, std::string_view close, std::string_view& value) {
    const std::size_t p = line.find(open);
    if (p == std::string_view::npos) return false;
    const std::size_t from = p + open.size();
    const std::size_t e = line.find(close, from);
    if (e == std::string_view::npos) return false;
    value = line.substr(from, e - from);
    return true;
}

// One real between the tags; false when the closing tag is missing or the
// value is not a number.
bool Tag_Value(std::string_view line, std::string_view open, std::string_view close, float& target) {
    std::string_view text;
    if (!Between(line, open, close, text)) return false;
    float v = 0.0f;
    const vtlo::List_Result r = vtlo::List_Read(text, v);
    if (!r.ok() || r.values < 1) return false;
    target = v;
    return true;
}

}  // namespace

void Read_Xrdml_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    pat.Scale_Factor = pat.Monitor = pat.Sample_Temperature = pat.Setpoint_Temperature = 0.0f;
    std::string line;
    int64_t k = 0;
    bool intensities = false;
    while (Next_Line(unit, line)) {
        if (Holds(line, "</xrdMeasurement>")) break;
        if (Holds(line, Tag_Intensities)) {
            intensities = true;
            ++k;
        } else if (Holds(line, Tag_Counts)) {
            ++k;
        }
    }
    (void)vtlo::Rewind_Unit(unit);
    auto fail = [&](const std::string& what) { Set_Pattern_Error(Msg_Head + what); };

    // Wavelengths: kAlpha1, then kAlpha2, kBeta and the ratio on the next
    // three lines; a line without its tag starts the search again after it.
    const std::string wave = "Wavelength";
    bool done = false;
    while (!done) {
        if (!Next_Line(unit, line)) return fail(wave);
        if (!Holds(line, Tag_Alpha1)) continue;
        if (!Tag_Value(line, Tag_Alpha1, "</kAlpha1>", pat.Conversion(1))) return fail(wave);
        done = true;
        const char* const open[] = {Tag_Alpha2, Tag_Beta, Tag_Ratio};
        const char* const close[] = {"</kAlpha2>", "</kBeta>", "</ratioKAlpha2KAlpha1>"};
        const int slot[] = {2, 4, 3};
        for (int t = 0; t < 3 && done; ++t) {
            if (!Next_Line(unit, line)) return fail(wave);
            if (!Holds(line, open[t])) {
                done = false;
            } else if (!Tag_Value(line, open[t], close[t], pat.Conversion(slot[t]))) {
                return fail(wave);
            }
        }
    }
    // The first two-theta range.
    auto seek = [&](const char* tag) {
        while (Next_Line(unit, line))
            if (Holds(line, tag)) return true;
        return false;
    };
    if (!seek(Tag_Positions)) return fail("positions axis=\"2Theta\" ");
    if (!seek("<startPosition>") || !Tag_Value(line, "<startPosition>", "</startPosition>", pat.X_Min))
        return fail("2Theta_min");
    if (!seek("<endPosition>") || !Tag_Value(line, "<endPosition>", "</endPosition>", pat.X_Max))
        return fail("<endPosition>");

    // The data lines, whole.
    const char* const data_open = intensities ? Tag_Intensities : Tag_Counts;
    const char* const data_close = intensities ? "</intensities>" : "</counts>";
    const std::string data_msg = "<intensities unit=\"counts\">";
    std::vector<std::string> blocks;
    while (static_cast<int64_t>(blocks.size()) < k || k == 0) {
        if (!Next_Line(unit, line)) return fail(data_msg);
        if (!Holds(line, data_open)) continue;
        std::string_view text;
        if (!Between(line, data_open, data_close, text)) return fail(data_msg);
        blocks.emplace_back(vtlo::Trim_Left(text));
    }
    const std::string_view first = vtlo::Trim_Right(blocks.front());
    int64_t count = 1;
    for (std::size_t i = 0; i + 1 < first.size(); ++i)
        if (first[i] == ' ' && first[i + 1] != ' ') ++count;
    pat.Npoints = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    const int32_t n = pat.Npoints;
    pat.Step = n > 1 ? (pat.X_Max - pat.X_Min) / static_cast<float>(n - 1) : 0.0f;
    pat.Constant_Step = true;
    std::vector<int32_t> values(static_cast<std::size_t>(n));
    for (const std::string& b : blocks) {
        const vtlo::List_Result r = vtlo::List_Read(b, values);
        if (!r.ok() || r.values != n) return fail("\"counts\"");
        for (int32_t i = 1; i <= n; ++i) pat.Y(i) += static_cast<float>(values[static_cast<std::size_t>(i - 1)]);
    }
    for (int32_t i = 1; i <= n; ++i) {
        pat.X(i) = pat.X_Min + static_cast<float>(i - 1) * pat.Step;
        pat.Sigma(i) = std::fabs(pat.Y(i));
    }
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
