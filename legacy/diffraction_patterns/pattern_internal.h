// Helpers shared by the units of VTLO_DIFFRACTION_PATTERNS; not part of its
// interface.
#pragma once

#include <string_view>

namespace vtlo_legacy {

// Pattern_Error := true and Pattern_Error_Text := text (cut at 150).
void Set_Pattern_Error(std::string_view text);

}  // namespace vtlo_legacy
