// The parts shared by the frame tools that rewrite the counts of 256 x 640
// detector scans frame by frame (Lumeth, Corvane): the job file named on the
// command line, its "scans" and file-name lines, the loop over the scans and
// the narrowing of recounted frames back to 32-bit counts.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/tools/joblines/tools_joblines.h"

namespace vtlo {

inline constexpr int Frame_Tool_Nz = 256;  // detector rows
inline constexpr int Frame_Tool_Nx = 640;  // detector columns

// The job file named by args[0]: says "Reading VTL file", reads its lines
// and hands them to read_job. False, after its error line, when no name is
// given, the file is not there, cannot be read or read_job is false.
bool Frame_Tool_Read_Job(const std::vector<std::string>& args, std::ostream& out,
                         const std::function<bool(const std::vector<std::string>&)>& read_job);

// The "scans n" line lines[i] (split into jl): the first word of each of the
// n lines after it, into scans. False for a second scans line (seen), an n
// that does not read, is negative or passes the end of the file, or a name
// line without a word.
bool Read_Job_Scans(const std::vector<std::string>& lines, std::size_t i, const Job_Line& jl, bool& seen,
                    std::vector<std::string>& scans);

// A line that names one file: its first value into name, given set. False
// when it holds no name.
bool Read_Job_Name(const Job_Line& jl, std::string& name, bool& given);

// The input file a job line named (file, trimmed, into name): says "Reading
// <what> from <name>". False, after its error line, when none was named
// (given false: "<kind> file not given") or the file is not there.
bool Frame_Tool_Input(bool given, std::string_view file, std::string_view kind, std::string_view what,
                      std::ostream& out, std::string& name);

// Every scan in turn: read, checked to be 256 x 640 (else reported and
// skipped), each frame handed to correct (stopping at the first that is
// false: the scan is reported and not written) and written as
// "<file code><suffix>" with the data ordering "TopRightColMajor".
// 0, or 1 when a scan was not written.
int Frame_Tool_Scans(const std::vector<std::string>& scans, std::string_view suffix, std::ostream& out,
                     const std::function<bool(int32_t* frame)>& correct);

// Copies the counts of wide into frame (as many values) when every one fits
// a 32-bit count; else false and frame untouched.
bool Narrow_Counts(const std::vector<int64_t>& wide, int32_t* frame);

}  // namespace vtlo
