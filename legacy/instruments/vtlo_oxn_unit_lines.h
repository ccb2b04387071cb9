// Lines written on an output unit by the instrument module's writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

// Writes the lines in order on the unit; the first failure (a unit that is
// not open, a failing write) sets Instrm_Error with " Error writing on unit
// " + unit and writes no further line.
inline void Write_Unit_Lines(int32_t unit, const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (!vtlo::Write_Line(unit, l).ok()) {
            Legacy_Set_Instrm_Error(" Error writing on unit " + std::to_string(unit));
            return;
        }
}

}  // namespace vtlo_legacy
