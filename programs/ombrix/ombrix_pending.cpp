// Entry points whose modules are still being written: each does nothing yet.
#include "ombrix_group.h"
#include "ombrix_job.h"
#include "ombrix_markers.h"
#include "ombrix_phases.h"
#include "ombrix_predict.h"
#include "ombrix_scan.h"

namespace vtlo {

FILE_TYPE Ombrix_Job_File;
FILE_TYPE Ombrix_Crystal_File;
NEXUS_TYPE Ombrix_Scan;

void read_vtl(const std::vector<std::string>&, OMBRIX_VTL_TYPE&, OMBRIX_PHASES&) {
    Ombrix_Program_Error.set("read_vtl: not available yet");
}
void write_phase_info(std::ostream&, const OMBRIX_PHASES&, int32_t) {}
void generate_reflection_lists(const OMBRIX_VTL_TYPE&, OMBRIX_PHASES&) {}
void compute_scan_reflections(NEXUS_TYPE&, const OMBRIX_PHASES&, int32_t, float, OMBRIX_REFLIST&, float) {}
void load_scan(std::string_view, NEXUS_TYPE&) {}
void apply_angle_offsets(NEXUS_TYPE&) {}
void read_user_hkl(std::string_view, OMBRIX_REFLIST&) {}
bool write_markers(const OMBRIX_REFLIST&, std::string_view) { return true; }

}  // namespace vtlo
