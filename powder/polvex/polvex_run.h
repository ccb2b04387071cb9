// The Polvex run: job file, calibration, axis, every scan read, corrected and
// integrated, single and summed patterns written as XYDATA files in the
// working folder. Returns the exit status: 0 for a finished run (and for
// "Nothing to do"), 1 when a pattern could not be written; a fatal stop
// (bad job, no scans) ends the process with status 1.
#pragma once

namespace vtlo {

int Polvex_Main();

}  // namespace vtlo
