// Integration pass of Ombrix over one scan (method box): for every
// reflection the first pass kept, a peak box (grown from the estimated box of
// a STRONG peak, or the library's or the weak box of a WEAK one) and a
// background box around it; counts summed over the unmasked cells, the
// intensity normalised by monitor or time and the Lorentz factor; results to
// the report Info/<code>_integration.dat, <name>.hkl, <name>.qev, the box and
// mask files.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs/ombrix/ombrix_kept.h"
#include "programs/ombrix/ombrix_library.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// Counters of one scan, in the order total, strong, weak, edge, failed.
using OMBRIX_PASS_COUNTERS = std::array<int32_t, 5>;

// What the pass says of a scan besides its counters: how many of the
// reflections integrated were normalised by the counting time (the mean
// monitor of their frames at or below Ombrix_Monitor_Floor, or the scan
// without one), and why its results were refused: the first reflection
// whose .hkl or .qev line would hold a value that is not finite
// (Ombrix_Unwritable). A refused scan writes no line, box or mask file, and
// its counters are 0.
struct OMBRIX_PASS_NOTES {
    int32_t by_time = 0;
    std::string refusal;
};

// The pass with its report file, the run's .hkl and .qev connections
// (Ombrix_Files) and the box and mask files, handed to the run's set when
// given one. A file that cannot be written sets Ombrix_Program_Error; the
// run then stops.
OMBRIX_PASS_COUNTERS integrate_scan(const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                                    const TYPE_LIBRARY& library, OMBRIX_REFLIST& list,
                                    const std::vector<OMBRIX_KEPT_BOX>* kept = nullptr,
                                    OMBRIX_PASS_NOTES* notes = nullptr, Result_Set* results = nullptr);
// The same pass writing its report, .hkl and .qev lines to the streams given
// (the box and mask files are written as by integrate_scan when write_files).
// With kept (one box per reflection of list), a reflection whose kept box
// covers its background box takes its counts from it, the others from the
// scan's counts.
OMBRIX_PASS_COUNTERS integrate_scan_to(std::ostream& report, std::ostream& hkl, std::ostream& qev,
                                       const OMBRIX_VTL_TYPE& vtl, const NEXUS_TYPE& scan, const OMBRIX_PHASES& phases,
                                       const TYPE_LIBRARY& library, OMBRIX_REFLIST& list, bool write_files = true,
                                       const std::vector<OMBRIX_KEPT_BOX>* kept = nullptr,
                                       OMBRIX_PASS_NOTES* notes = nullptr, Result_Set* results = nullptr);

// Requested size of a box grown from size s by factor: nint(s * factor) when
// that is at least s + 2, else s + 2.
int32_t grown_size(int32_t s, float factor);

// The peak box request of a reflection: centre and sizes.
void peak_box_request(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const TYPE_OMBRIX_REFLECTION& r,
                      std::array<int32_t, 3>& centre, std::array<int32_t, 3>& size, bool& ok);

// The boxes of r's integration: the peak box and its edge code, and, unless
// the step stops there, the background box. at_edge: the peak box was
// clipped (its edge lines belong in the report). edge: an edge reflection,
// not integrated (only the scan's own reflection is, on k5 and k12); its
// background box is set too with background_at_edge.
enum class OMBRIX_BOX_STEP { out_of_range, edge, ready };
OMBRIX_BOX_STEP integration_boxes(const OMBRIX_VTL_TYPE& vtl, const TYPE_LIBRARY& library, const NEXUS_TYPE& scan,
                                  TYPE_OMBRIX_REFLECTION& r, bool& at_edge, bool background_at_edge = false);

// Sums of the background box of r over its unmasked cells (the box mask of
// the last build_mask), the means of monitor and time, and, with 10
// background points or more and a divisor, the intensity and its
// normalisation; status 2 otherwise.
void get_monitor_time(const NEXUS_TYPE& scan, const OMBRIX_VTL_TYPE& vtl, TYPE_OMBRIX_REFLECTION& r);

}  // namespace vtlo
