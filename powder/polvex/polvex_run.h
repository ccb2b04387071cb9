// The Polvex run: job file, calibration, axis, every scan read, corrected and
// integrated, single and summed patterns written as XYDATA files in the
// working folder. Returns the exit status: 0 for a finished run (and for
// "Nothing to do"), 1 when a pattern could not be written; a fatal stop
// (bad or missing job, no scans, no scan read or integrated) ends the
// process with status 1.
#pragma once

#include <cstdint>

namespace vtlo {

// A count of frame 1 corrected by its calibration factor: count * factor
// truncated toward zero (3 * 1.5 -> 4, 3 * 0.9 -> 2); a product beyond 32 bits
// saturates at the end of the range, a NaN product marks the cell unused (-1).
int32_t Corrected_Count(int32_t count, float factor);

int Polvex_Main();

}  // namespace vtlo
