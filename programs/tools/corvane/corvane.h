// Corvane: z-correction of the 256 x 640-pixel detector by a mask of row
// boundaries.
//
// The job file (named on the command line) holds keyword lines
// (tools_joblines.h; an indented keyword counts):
//   scans n     then n lines, the first word of each a scan file name (those
//               lines are looked at as keyword lines too); one scans line
//   mask name   the mask file
// The mask file holds one record of 19 reals t1..t19 (the target rows), then
// records "c b1..b19" (column c in 1..640; b2 < ... < b18 within 1..257;
// b(k + 1) != b(k)); the last record of a column counts and every column
// needs one. Row z covers [z, z + 1). In segment k (rows 1 or b(k) to
// b(k + 1) - 1 or 256) a count of row z goes to row
// trunc((z + r) P + Q), P = (t(k+1) - t(k)) / (b(k+1) - b(k)),
// Q = t(k) - b(k) P (P and Q in float), with r a 4-byte uniform draw on
// [0, 1); z + r and the map are evaluated in double, so z + r never rounds
// up into the next row. Outside rows 1..256 the count is dropped (a pixel of
// more than Frame_Tool_Draw_Limit counts has them spread at once with the
// rows' probabilities: the shares of the 2^24 draws that go to each). Each scan is written as
// "<file code>_zcorr.nxs" in the working folder with the data ordering
// "TopRightColMajor".
// Fatal errors print their line and give status 1; a scan that cannot be read,
// or that the scan check refuses (counts of 256 rows and 640 columns, none
// below 0; tools_frames.h) is reported and skipped; a failed write is
// reported,
// the run goes on and ends with status 1.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "programs/tools/joblines/tools_frames.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

inline constexpr int Corvane_Nz = 256;
inline constexpr int Corvane_Nx = 640;

struct Corvane_Job {
    std::vector<std::string> scans;
    std::string mask_file;
    bool mask_given = false;
    std::vector<std::string> notes;  // the keywords given again with other files
};

// Reads the job's lines. "", or why a line cannot be used, naming its
// keyword and value as written (Read_Job_Scans, Read_Job_Name): a value that
// does not read, a scans count below 1 or larger than the lines left, scans
// twice.
// A keyword given again with another file is noted in job.notes (the last
// line taken), job_file naming the job.
std::string Corvane_Read_Job(const std::vector<std::string>& lines, Corvane_Job& job, std::string_view job_file = {});

struct Corvane_Mask {
    std::array<float, 19> t{};
    std::vector<std::array<int32_t, 19>> b;  // per column x at [x - 1]
};

// Reads a mask file's records into mask. 0 on success; otherwise the number
// of the record (the targets being record 1) that does not read or breaks a
// rule, or -c for the first column c without a record.
int Corvane_Read_Mask(List_Stream& st, Corvane_Mask& mask);

// The run's random numbers (Frame_Tool_Random): a 4-byte draw on [0, 1)
// from one output a as (a >> 8) 2^-24 (never 1).
class Corvane_Random : public Frame_Tool_Random {
public:
    float Next() { return From_Output(Output()); }
    static float From_Output(uint32_t a) { return static_cast<float>(a >> 8) * 0x1p-24f; }
};

// The probabilities of the rows that pixel row z sends its counts to under
// the segment's map (z + r) P + Q, over the 2^24 draws r = k 2^-24:
// weights[u] (u = 0..255) the number of draws that send a count to row u + 1,
// weights[256] that of the draws that send it outside rows 1..256; they add
// up to 2^24. The map grows (or falls) with k, so the draws of one row are
// one run of k, whose ends are found by bisection.
void Corvane_Row_Weights(float p, float q, int z, std::vector<double>& weights);

// Corrects one frame (counts(z, x) at frame[(z - 1) + 256 (x - 1)]) in place.
// False when a new count would pass the 32-bit range (frame untouched).
bool Corvane_Correct_Frame(int32_t* frame, const Corvane_Mask& mask, Corvane_Random& rng,
                           std::vector<int64_t>& work);

// The run; args are the command-line arguments after the program name.
int Corvane_Main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace vtlo
