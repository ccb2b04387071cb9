// Checks of the current instrument shared by the frame tools that convert
// detector pixels to angles.
#pragma once

#include <string>
#include <string_view>

#include "instruments/vtlo_oxn_instrm_data.h"

namespace vtlo {

// Empty when the instrument describes a detector that the pixel-angle
// conversion can use: a flat (ipsd 2) or cylindrical (ipsd 3) detector with a
// positive distance, positive pixel sizes and positive pixel counts. Else the
// message, naming the instrument file and the keyword at fault.
std::string Tool_Detector_Problem(const DIFFRACTOMETER_TYPE& instrm, std::string_view file);

}  // namespace vtlo
