// Corvane: z-correction of the 256 x 640-pixel detector by a mask of row
// boundaries.
//
// The job file (named on the command line) holds keyword lines
// (tools_joblines.h; an indented keyword is ignored):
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
// up into the next row. Outside rows 1..256 the count is dropped. Each scan is written as
// "<file code>_zcorr.nxs" in the working folder with the data ordering
// "TopRightColMajor".
// Fatal errors print their line and give status 1; a scan that cannot be read,
// or is not 256 x 640, is reported and skipped; a failed write is reported,
// the run goes on and ends with status 1.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/vtlo_listread.h"

namespace vtlo {

inline constexpr int Corvane_Nz = 256;
inline constexpr int Corvane_Nx = 640;

struct Corvane_Job {
    std::vector<std::string> scans;
    std::string mask_file;
    bool mask_given = false;
};

// Reads the job's lines. 0, or nonzero when a value does not read, a scans
// count is negative or larger than the lines left, or scans comes twice.
int Corvane_Read_Job(const std::vector<std::string>& lines, Corvane_Job& job);

struct Corvane_Mask {
    std::array<float, 19> t{};
    std::vector<std::array<int32_t, 19>> b;  // per column x at [x - 1]
};

// Reads a mask file's records into mask. 0 on success; otherwise the number
// of the record (the targets being record 1) that does not read or breaks a
// rule, or -c for the first column c without a record.
int Corvane_Read_Mask(List_Stream& st, Corvane_Mask& mask);

// The run's random numbers: one std::mt19937 with its standard seed, a
// 4-byte draw on [0, 1) from one output a as (a >> 8) 2^-24 (never 1).
class Corvane_Random {
public:
    float Next() { return From_Output(static_cast<uint32_t>(gen_())); }
    static float From_Output(uint32_t a) { return static_cast<float>(a >> 8) * 0x1p-24f; }

private:
    std::mt19937 gen_;
};

// Corrects one frame (counts(z, x) at frame[(z - 1) + 256 (x - 1)]) in place.
// False when a new count would pass the 32-bit range (frame untouched).
bool Corvane_Correct_Frame(int32_t* frame, const Corvane_Mask& mask, Corvane_Random& rng,
                           std::vector<int64_t>& work);

// The run; args are the command-line arguments after the program name.
int Corvane_Main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace vtlo
