// What the fuzz targets of the older generation ask of a setting read as
// numbers: written whole (Legacy_Setting_Text) it reads back through the
// setting reader as the same numbers, where the reader can hold them (every
// number finite, the coefficients below its bound).
#pragma once

#include <cmath>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"

namespace vtlo_fuzz {

inline void Legacy_Setting_Reads_Back(const float (&m)[3][3], const float (&o)[3]) {
    for (const auto& row : m)
        for (float x : row)
            if (!(std::fabs(x) < vtlo_legacy::Legacy_Setting_Coefficient_Limit)) return;
    for (float x : o)
        if (!std::isfinite(x)) return;
    const std::string text = vtlo_legacy::Legacy_Setting_Text(vtlo::Mat_View<const float>(m), o);
    float back[3][3] = {};
    float shift[3] = {};
    vtlo_legacy::Legacy_Read_Setting(text, back, shift);
    if (vtlo_legacy::Legacy_Text_Error) __builtin_trap();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            if (back[i][j] != m[i][j]) __builtin_trap();
        if (shift[i] != o[i]) __builtin_trap();
    }
}

}  // namespace vtlo_fuzz
