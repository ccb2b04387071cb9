// Entry points whose modules are still being written: each does nothing yet.
#include "ombrix_group.h"
#include "ombrix_job.h"
#include "ombrix_markers.h"
#include "ombrix_phases.h"
#include "ombrix_predict.h"
#include "ombrix_scan.h"

namespace vtlo {

NEXUS_TYPE Ombrix_Scan;

void generate_reflection_lists(const OMBRIX_VTL_TYPE&, OMBRIX_PHASES&) {}
void compute_scan_reflections(NEXUS_TYPE&, const OMBRIX_PHASES&, int32_t, float, OMBRIX_REFLIST&, float) {}
void load_scan(std::string_view, NEXUS_TYPE&) {}
void apply_angle_offsets(NEXUS_TYPE&) {}
void read_user_hkl(std::string_view, OMBRIX_REFLIST&) {}
bool write_markers(const OMBRIX_REFLIST&, std::string_view) { return true; }

}  // namespace vtlo
