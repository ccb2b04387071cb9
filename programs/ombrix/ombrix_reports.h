// Scan and reflection reports of Ombrix: the head of the per-scan report
// files (scan range, fixed angles, offsets, wavelength, UB matrices, detector
// values and the table of the scan's reflections), the integration report of
// one reflection with its framed result, and the EDGE note.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The head of a report file. integration_form: the form of the integration
// pass (RANGE of STRONG reflections shown, the count after an empty line);
// otherwise the first-pass form.
void write_scan_report(std::ostream& out, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases,
                       const OMBRIX_REFLIST& list, bool integration_form);

// One entry of the reflection table (number, h k l, gamma omega nu, RANGE,
// phase, domain).
std::string scan_report_entry(int32_t number, const TYPE_OMBRIX_REFLECTION& r, bool integration_form);

void report_box_integration(std::ostream& out, const TYPE_OMBRIX_REFLECTION& r);
void write_edge(std::ostream& out, const TYPE_OMBRIX_REFLECTION& r);

}  // namespace vtlo
