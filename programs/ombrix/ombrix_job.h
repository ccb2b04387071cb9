// Job file of Ombrix: the command line and the keyword lines of <name>.vtl
// into the job record, with the instrument, the detector parameters, the
// crystal phases, the detector area, the method, the parameters and switches,
// and the scan list. Failures set Ombrix_Program_Error; warnings go to
// standard output as six blanks and the text. A value that cannot be read,
// and one the run cannot use (monitor, fex_p or fex_b not above 0, an srang
// that lists nothing: negative, inverted, empty or beyond the instrument's
// reach, an area holding no pixel, a negative Nsigma, a value that is no
// finite number), gives the keyword's warning and the field keeps what it
// held (the default or an earlier line's value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_types.h"

namespace vtlo {

// The job file as read into memory by read_vtl (kept for the run).
extern FILE_TYPE Ombrix_Job_File;

// The whole reading of the job: args are the command-line arguments after
// the program name. Sets Ombrix_Program_Error on a fatal error, the first
// being a job file that cannot be read ("read_vtl: VTL file <name>.vtl not
// found", "... is a folder", "... is not a regular file"); an empty one
// gives no lines. Messages about what the job file lacks name it.
void read_vtl(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases);

// The steps of read_vtl, each working on Ombrix_Job_File.
void get_vtl_filecod(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl);
void get_instrument(OMBRIX_VTL_TYPE& vtl);
void get_area(OMBRIX_VTL_TYPE& vtl);
void get_method(OMBRIX_VTL_TYPE& vtl);
void get_parameters(OMBRIX_VTL_TYPE& vtl);
void get_test_box(int32_t line_index, OMBRIX_VTL_TYPE& vtl);
void get_weak_box(int32_t line_index, OMBRIX_VTL_TYPE& vtl);
void get_user_hkl(OMBRIX_VTL_TYPE& vtl);
void get_scans(OMBRIX_VTL_TYPE& vtl);

// The keyword of a line: its first word (text before the first blank) of a
// lower-cased copy, cut or blank-padded to capacity when the line has no
// blank (length = capacity then). A line beginning with a blank or "!" gives
// length -1 and leaves word unchanged. A tab is no separator.
void get_keyword(std::string_view line, std::string& word, int32_t& length, std::size_t capacity);
// True when the keyword of line (capacity given) is exactly kw.
bool keyword_is(std::string_view line, std::string_view kw, std::size_t capacity = 100);

}  // namespace vtlo
