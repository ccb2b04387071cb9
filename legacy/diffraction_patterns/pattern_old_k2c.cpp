// The reader of the old K2C/K3E format: one free-format line with range and
// step, then pairs of divisor and intensity, ten to a line.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"

namespace vtlo_legacy {

namespace {
const char* const Msg_Instr = " Error in Intensity file, check your instr parameter!";
const char* const Msg_Count = " Error in Intensity file, Number of points negative or zero!";
}  // namespace

// The header gives the range and step, from which the abscissae are computed; the records supply
// only divisors and intensities. On a failed read pat may already be partly overwritten.
void Read_Old_K2C_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat) {
    Clear_Pattern_Error();
    if (!Unit_List_Read(unit, pat.X_Min, pat.Step, pat.X_Max).ok()) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    pat.Title = " No title: data format -> old K2C";
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    if (!Allocate_Range_Points(pat, unit, Msg_Count)) return;
    const int32_t n = pat.Npoints;
    std::vector<int32_t> divisor(static_cast<std::size_t>(n), 0);
    std::vector<Fixed_Item> items;
    items.reserve(2 * static_cast<std::size_t>(n));
    // The targets alternate divisor and intensity, as in the record. They are pointers into
    // divisor and pat.Y, so neither may be resized before the read is done.
    for (int32_t i = 1; i <= n; ++i) {
        items.emplace_back(&divisor[static_cast<std::size_t>(i - 1)]);
        items.emplace_back(&pat.Y(i));
    }
    if (Read_Fixed_Records(unit, {{'I', 2}, {'F', 6, 0}}, 10, items) != Fixed_Outcome::Ok) {
        Set_Pattern_Error(Msg_Instr);
        return;
    }
    for (int32_t i = 1; i <= n; ++i) {
        int32_t& d = divisor[static_cast<std::size_t>(i - 1)];
        // A zero divisor counts as one, which avoids a division by zero below.
        if (d == 0) d = 1;
        // This is a variance, not a deviation: intensity 500 with divisor 5 gives 100.
        pat.Sigma(i) = std::fabs(pat.Y(i)) / float(std::abs(d));
        pat.X(i) = float(i - 1) * pat.Step + pat.X_Min;
    }
    Set_Y_Range(pat, n);
}

}  // namespace vtlo_legacy
