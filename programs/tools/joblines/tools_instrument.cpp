// The checks of the current instrument shared by the frame tools that convert
// detector pixels to angles (contract in tools_instrument.h).
#include "programs/tools/joblines/tools_instrument.h"

#include <cmath>

namespace vtlo {

namespace {
bool Positive(float v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

std::string Tool_Detector_Problem(const DIFFRACTOMETER_TYPE& instrm, std::string_view file) {
    const std::string head = "Instrument file " + std::string(file);
    if (instrm.ipsd != 2 && instrm.ipsd != 3)
        return head + " gives no flat (ipsd 2) or cylindrical (ipsd 3) detector (DET_TYPE)";
    if (!Positive(instrm.dist)) return head + " gives no positive detector distance (DIST_DET)";
    if (!Positive(instrm.cathode_gap) || !Positive(instrm.anode_gap))
        return head + " gives no positive pixel sizes (GAPS_CA_AN)";
    if (instrm.nx < 1 || instrm.nz < 1) return head + " gives no positive pixel counts (DIM_XZP)";
    for (float v : instrm.det_offsets)
        if (!std::isfinite(v)) return head + " gives detector offsets that are not numbers (DET_OFF)";
    return {};
}

}  // namespace vtlo
