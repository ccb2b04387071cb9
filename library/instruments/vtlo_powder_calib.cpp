// Calibration of the multi-cell powder detectors: the module's calibration
// state.
#include "vtlo_oxn_instrm_data.h"

namespace vtlo {

bool Calibration_Loaded = false;
std::vector<int32_t> Cell_Order;

}  // namespace vtlo
