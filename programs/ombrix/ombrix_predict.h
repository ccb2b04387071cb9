// Reflection prediction of Ombrix: the reflection list of each phase within
// the job's sin(theta)/lambda range, and for one scan every reflection,
// satellite and twin domain that falls on the detector during the scan,
// sorted by omega.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// Fills phases[0..nphases-1].reflections (main reflections only; the origin
// is never listed).
void generate_reflection_lists(const OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases);
// For an "omega" or "canne" scan predicts the list; otherwise sets
// Ombrix_Scan_Error "Scan type unknown, only omega scans can be treated."
// and leaves the list unchanged. srang_min: the job's smallest sin(theta)/lambda
// (0 makes the origin's satellites candidates).
void compute_scan_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                              OMBRIX_REFLIST& list, float srang_min = 0.0f);
// The prediction itself; adds the omega offset to scan.scan_start.
void predict_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                         OMBRIX_REFLIST& list, float srang_min = 0.0f);
// Sets reason to "Outside <name> limits" when a motor of Current_Instrm named
// name (trimmed, lower-cased) limits value out.
void limit_message(std::string_view name, float value, std::string& reason);

}  // namespace vtlo
