// Scan loading of Ombrix: one NeXus scan into the program's scan record, its
// counts reoriented to the program's pixel convention, and the instrument's
// zero offsets added to the motor angles. The run holds one NEXUS_TYPE, the
// current scan, reloaded for every scan in every pass (Ombrix_Scan).
#pragma once

#include <string_view>

#include "ombrix_types.h"

namespace vtlo {

// The current scan of the run.
extern NEXUS_TYPE Ombrix_Scan;

// Loads the scan file (name as in the job's scan list; trailing blanks
// ignored). On failure sets Ombrix_Scan_Error: "File <name> not found",
// "Error reading <name>", "<type> scans are not integrated by ombrix",
// "Scan step of <name> is zero or not finite", "Detector size of <name>
// differs from the instrument".
void load_scan(std::string_view filename, NEXUS_TYPE& scan);
// Adds the omega offset (third motor) to rows 3 and 6, the chi offset
// (fourth) to row 2 and the phi offset (fifth) to row 1 of every frame.
void apply_angle_offsets(NEXUS_TYPE& scan);

}  // namespace vtlo
