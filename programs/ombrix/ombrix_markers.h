// User reflection list ("user.hkl") and marker files of Ombrix.
#pragma once

#include <string_view>

#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The lines of "user.hkl" (working folder) whose scan name equals scan_name
// (trailing blanks ignored, case significant), in file order. A line that
// cannot be read is skipped with "    Warning! user.hkl line <n> cannot be read: skipped".
void read_user_hkl(std::string_view scan_name, OMBRIX_REFLIST& list);
// Writes Markers/<code>.mrk (code: the scan's file code), handed to the run's
// set when given one. False, with Ombrix_Program_Error set, when the file
// cannot be written.
bool write_markers(const OMBRIX_REFLIST& list, std::string_view code, Result_Set* results = nullptr);
// The header line of a marker file.
std::string marker_header();

}  // namespace vtlo
