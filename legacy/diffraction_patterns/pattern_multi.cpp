// Several patterns from one file: the banks of an ISIS profile file.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Reads the banks of one file into a caller's vector of patterns, one pattern for each bank. The
// entry function opens the unit, records folder and name, hands the unit to the bank reader and
// closes it again. The bank reader goes through the file twice: a first pass counts lines so that
// each pattern can be allocated, then after a rewind the header and the banks are read in file
// order. Errors travel in the shared pattern error state, and banks finished before a failure stay
// filled.
const char* const Msg_Patterns = " Error in Intensity file, wrong number of patterns !";
const char* const Msg_Data = " Error reading an ISIS profile DATA file";

bool Bank_Line(std::string_view line) { return line.substr(0, 4) == "BANK"; }

}  // namespace

// Both kinds of slash are accepted and the folder keeps its separator: "data/run1.dat" gives
// "data/" and "run1.dat". A path that ends in a separator gives an empty name.
void Split_Pattern_Path(std::string_view path, std::string& folder, std::string& name) {
    const std::string_view p = vtlo::Trim_Right(path);
    const std::size_t k = p.find_last_of("/\\");
    if (k == std::string_view::npos) {
        folder = "./";
        name = std::string(p);
    } else {
        folder = std::string(p.substr(0, k + 1));
        name = std::string(p.substr(k + 1));
    }
}

// On entry npats is the largest number of banks the caller accepts; once the checks pass it
// becomes the number found.
void Read_Isis_Banks(int32_t unit, std::vector<DIFFRACTION_PATTERN_TYPE>& pats, int32_t& npats) {
    Clear_Pattern_Error();
    // Holds unless the header carries its own "fac_y" value.
    float factor = 1000.0f;
    // Counting pass: the lines after each BANK line (columns 1-4), up to the next.
    std::vector<int64_t> counts;
    std::string line;
    while (Next_Line(unit, line)) {
        if (Bank_Line(line)) {
            // Comment and blank lines are counted too, so a count is an upper bound on the points.
            // Lines before the first BANK line belong to no bank.
            counts.push_back(0);
        } else if (!counts.empty()) {
            ++counts.back();
        }
    }
    (void)vtlo::Rewind_Unit(unit);
    for (auto& p : pats) {
        p.Constant_Step = false;
        p.Sample_Temperature = p.Setpoint_Temperature = p.Scale_Factor = p.Monitor = 0.0f;
    }
    const int64_t banks = static_cast<int64_t>(counts.size());
    // Must come before npats is overwritten and before pats[0] is used.
    if (npats < 1 || banks < 1 || banks > npats || npats > static_cast<int64_t>(pats.size())) {
        Set_Pattern_Error(Msg_Patterns);
        return;
    }
    npats = static_cast<int32_t>(banks);
    for (int32_t k = 1; k <= npats; ++k) {
        // A bank without lines is allocated one point and fails below as a
        // bank that yields none.
        const int64_t c = std::max<int64_t>(counts[static_cast<std::size_t>(k - 1)], 1);
        Legacy_Allocate_Diffraction_Pattern(pats[static_cast<std::size_t>(k - 1)], static_cast<int32_t>(std::min<int64_t>(c, INT32_MAX)));
        if (Pattern_Error) return;
        // The banks hold variances, whatever an earlier read left.
        pats[static_cast<std::size_t>(k - 1)].Sigma_Is_Variance = true;
    }
    // Header pass: the title, "fac_y", and the first BANK line.
    DIFFRACTION_PATTERN_TYPE& first = pats[0];
    bool have_title = false;
    while (Next_Line(unit, line)) {
        if (!have_title) {
            // The title is the first line of the file, whatever it holds, and is later copied to
            // each bank.
            first.Title = vtlo::Fixed_Text(line, 120);
            have_title = true;
        }
        if (Bank_Line(line)) break;
        // The number is read from just behind the five characters; if several header lines have
        // one, the last counts.
        const std::size_t k = line.find("fac_y");
        if (k != std::string::npos) {
            float f = 0.0f;
            if (!vtlo::List_Read(std::string_view(line).substr(k + 5), f).ok()) {
                Set_Pattern_Error(Msg_Data);
                return;
            }
            factor = f;
        }
    }
    // The loop above stopped on the first BANK line, which is still in the buffer. Its type is
    // applied to all the banks.
    const bool ralf = Holds(std::string_view(line).substr(0, 120), "RALF");
    // Each bank is read from the line after its own BANK line.
    bool after_bank = true;
    for (int32_t k = 1; k <= npats; ++k) {
        DIFFRACTION_PATTERN_TYPE& p = pats[static_cast<std::size_t>(k - 1)];
        p.Title = first.Title;
        // A bank can end early, on a blank line, an end marker or a full array. The rest is then
        // skipped up to the next BANK line, unless that line was already taken by the loop below.
        if (!after_bank) {
            while (Next_Line(unit, line) && !Bank_Line(line)) {
            }
        }
        after_bank = false;
        const int32_t cap = p.Y.Size();
        int32_t n = 0;
        float step_sum = 0.0f, var_sum = 0.0f;
        // One line more than counted, so that a bank of 200 lines also takes in the BANK line
        // behind it and sets after_bank.
        const int64_t lines = counts[static_cast<std::size_t>(k - 1)] + 1;
        for (int64_t l = 1; l <= lines; ++l) {
            if (!Next_Line(unit, line)) break;
            if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
            if (Bank_Line(line)) {
                after_bank = true;
                break;
            }
            if (ralf && vtlo::Is_Blank(line)) break;
            if (n >= cap) break;
            // The point is read straight into its slot, so the count goes up first and is taken
            // back if the line proves to be the end marker.
            ++n;
            if (!vtlo::List_Read(line, p.X(n), p.Y(n), p.Sigma(n)).ok()) {
                Set_Pattern_Error(Msg_Data);
                return;
            }
            // A line with x near zero and the other two values below 0.1 ends the bank; its slot
            // is cleared.
            if (std::fabs(p.X(n)) < 0.1f && p.Y(n) < 0.1f && p.Sigma(n) < 0.1f) {
                p.X(n) = p.Y(n) = p.Sigma(n) = 0.0f;
                --n;
                break;
            }
            // With factor 1000, an intensity of 2.5 becomes 2500, and a deviation of 0.05 becomes
            // 50 and is stored as the variance 2500.
            p.Y(n) *= factor;
            const float s = p.Sigma(n) * factor;
            p.Sigma(n) = s * s;
            // Summed before tiny variances are replaced on the next line; otherwise the later test
            // for a bank without errors could not work.
            var_sum += p.Sigma(n);
            if (p.Sigma(n) < 0.1f) p.Sigma(n) = factor;
            if (n >= 2) step_sum += p.X(n) - p.X(n - 1);
        }
        int32_t np = n;
        float step = n >= 2 ? step_sum / float(n - 1) : 0.0f;
        if (ralf) {
            // Counts per unit of x: each point but the last is divided by its
            // interval to the next; the last point is dropped, and the step
            // is the mean of the intervals kept.
            for (int32_t i = 1; i < n; ++i) {
                const float d = p.X(i + 1) - p.X(i);
                // Equal x values give no interval, so the point stays undivided.
                if (d == 0.0f) continue;
                p.Y(i) = p.Y(i) / d;
                // Sigma is a variance and takes the interval twice: for d = 5, Y = 2500 becomes
                // 500 and a variance of 2500 becomes 100.
                p.Sigma(i) = p.Sigma(i) / d / d;
            }
            np = std::max(n - 1, 0);
            float kept = 0.0f;
            // For x = 10, 12, 15, 19 three points are kept, their intervals add up to 5 and the
            // step is 2.5.
            for (int32_t i = 1; i < np; ++i) kept += p.X(i + 1) - p.X(i);
            step = np >= 2 ? kept / float(np - 1) : 0.0f;
        }
        // An empty bank ends the whole read. The check also protects the accesses to X(1) and
        // X(np) below.
        if (np < 1) {
            Set_Pattern_Error(Msg_Data);
            return;
        }
        p.Npoints = np;
        p.X_Min = p.X(1);
        p.X_Max = p.X(np);
        p.Step = step;
        // The file gave practically no errors, so the variance is taken as |Y|. This runs after
        // the RALF division and therefore uses the final intensities.
        if (var_sum < 0.1f) {
            for (int32_t i = 1; i <= np; ++i) p.Sigma(i) = std::fabs(p.Y(i));
        }
        Set_Y_Range(p, np);
    }
}

void Read_Pattern_File_Multi(std::string_view filename, std::vector<DIFFRACTION_PATTERN_TYPE>& pats, int32_t& npats,
                             std::optional<std::string_view> mode) {
    Clear_Pattern_Error();
    const std::string name(vtlo::Trim_Right(filename));
    int32_t unit = -1;
    if (!Open_Pattern_Input(name, " Error opening the file ", unit)) return;
    std::string folder, base;
    Split_Pattern_Path(name, folder, base);
    // Set on all the patterns before reading, so they are there even if the read fails.
    for (auto& p : pats) {
        p.File_Folder = folder;
        p.File_Name = base;
    }
    if (mode) {
        // Upper case makes the comparison ignore the case of the mode, while the instrument text
        // keeps the caller's spelling.
        const std::string key = Legacy_Upper_Case(*mode);
        if (vtlo::Equal_Padded(key, "ISIS")) {
            Read_Isis_Banks(unit, pats, npats);
            const std::string instrument = " 14  - " + std::string(*mode);
            for (auto& p : pats) {
                p.Pattern_Kind = "neutrons_tof";
                p.Scattering_Variable = "TOF";
                p.X_Label = "TOF (micro-seconds)";
                p.Y_Label = "Intensity (arb. units)";
                p.Instrument_Text = instrument;
            }
        } else if (!vtlo::Equal_Padded(key, "XYSIGMA") && !vtlo::Equal_Padded(key, "GSAS")) {
            Set_Pattern_Error("Invalid Mode");
        }
    }
    // Reached on each path once the unit is open, including after a failed bank read. A failure to
    // close puts its own message in place of an earlier one.
    if (!vtlo::Close_Unit(unit).ok()) Set_Pattern_Error(" Problems closing data file");
}

}  // namespace vtlo_legacy
