// Result files of Ombrix: the run's reflection lists <name>.hkl (every
// integrated reflection) and <name>.qev (STRONG ones, in the column layout of
// the instrument), and per scan the box files Boxes/<code>.bxp, .bxb and the
// mask file Masks/<code>.msk. Positions are written counted from 0. Every
// real of .hkl and .qev too wide for its field is written in the most
// precise form that fits it, so that no intensity is lost to asterisks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The line of .hkl of a reflection.
std::string hkl_line(const TYPE_OMBRIX_REFLECTION& r, std::string_view code);
// The line of .qev of a STRONG reflection for the instrument name and scan
// geometry; false when the instrument writes none.
bool qev_line(const TYPE_OMBRIX_REFLECTION& r, const NEXUS_TYPE& scan, std::string_view instrument_name,
              std::string& line);

// What of a reflection integrated its .hkl and .qev lines cannot hold: the
// first value of them that is not finite, said with what led there ("the
// intensity 1200 and sigma 40 of reflection (1 0 0) normalised by the
// factor inf (the Lorentz factor 0.6, the job's monitor 3e+38 over the mean
// counting time 1e-05 of its frames) give inf and inf"); empty when every
// one is finite.
std::string Ombrix_Unwritable(const TYPE_OMBRIX_REFLECTION& r, float job_monitor);

// The lines of the two box files.
std::vector<std::string> box_lines(const OMBRIX_REFLIST& list, std::string_view method, bool background);
// The lines of a mask file.
std::vector<std::string> mask_lines(const OMBRIX_SCAN_MASK& mask);
// The same lines from the runs of scan_mask_runs.
std::vector<std::string> mask_lines(const std::vector<OMBRIX_MASK_RUN>& runs);

// Boxes/<code>.bxp and .bxb, Masks/<code>.msk, handed to the run's set when
// given one (Ombrix_Put_Result). False, with Ombrix_Program_Error naming the
// file, when one cannot be written; the incomplete file is removed.
bool write_boxes(std::string_view code, const OMBRIX_REFLIST& list, std::string_view method,
                 Result_Set* results = nullptr);
bool write_mask_file(std::string_view code, Result_Set* results = nullptr);

// Writes lines to path, created or overwritten (handed to the set when
// given one); removes the file and sets Ombrix_Program_Error (who: the
// routine's name) when it cannot be written.
bool write_text_file(const std::string& path, const std::vector<std::string>& lines, std::string_view who,
                     Result_Set* results = nullptr);

}  // namespace vtlo
