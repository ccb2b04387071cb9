// Lumeth: row realignment of the 256 x 640-pixel detector by fitted
// polynomials.
//
// The job file (named on the command line) holds keyword lines
// (tools_joblines.h; an indented keyword counts):
//   scans n     then n lines, the first word of each a scan file name (those
//               lines are looked at as keyword lines too); one scans line
//   fit name    the fit file: 640 records of six reals c1..c6, column by
//               column, p_x(s) = c1 s^5 + ... + c5 s + c6 (Horner, double)
//   eff name    optional efficiency file: 8 x 640 records "i e", block by
//               block of 32 rows, column fastest
// Row z covers [z - 1, z). Every count of pixel (z, x) of the raw counts goes
// to row trunc(p_x(z - 1 + r)) + 1 with r a uniform draw on [0, 1), or is
// dropped outside rows 1..256 (a pixel of more than Frame_Tool_Draw_Limit
// counts has them spread at once with the rows' probabilities: the lengths
// of the parts of [z - 1, z) that p_x sends to each); with efficiencies each aligned count is then
// divided by its block's efficiency and rounded half away from zero (an
// efficiency that is not positive and finite leaves the counts as aligned).
// Each scan is written as "<file code>_align.nxs" in the working folder with
// the data ordering "TopRightColMajor".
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

inline constexpr int Lumeth_Nz = 256;
inline constexpr int Lumeth_Nx = 640;

struct Lumeth_Job {
    std::vector<std::string> scans;
    std::string fit_file;
    std::string eff_file;
    bool fit_given = false;
    bool eff_given = false;
    std::vector<std::string> notes;  // the keywords given again with other files
};

// Reads the job's lines. "", or why a line cannot be used, naming its
// keyword and value as written (Read_Job_Scans, Read_Job_Name): a value that
// does not read, a scans count below 1 or larger than the lines left, scans
// twice.
// A keyword given again with another file is noted in job.notes (the last
// line taken), job_file naming the job.
std::string Lumeth_Read_Job(const std::vector<std::string>& lines, Lumeth_Job& job, std::string_view job_file = {});

// The run's random numbers (Frame_Tool_Random): an 8-byte draw on [0, 1)
// made of two consecutive outputs a, b as ((a >> 5) 2^26 + (b >> 6)) 2^-53
// (never 1).
class Lumeth_Random : public Frame_Tool_Random {
public:
    double Next() {
        const uint32_t a = Output();
        const uint32_t b = Output();
        return From_Outputs(a, b);
    }
    static double From_Outputs(uint32_t a, uint32_t b) {
        return (static_cast<double>(a >> 5) * 67108864.0 + static_cast<double>(b >> 6)) * (1.0 / 9007199254740992.0);
    }
};

using Lumeth_Fit = std::vector<std::array<double, 6>>;  // per column x at [x - 1]

// The fit file's 640 records (each may go on over lines). False when one
// does not read.
bool Lumeth_Read_Fit(List_Stream& st, Lumeth_Fit& fit);
// The efficiency file's 5120 records "i e": eff[(b - 1) 640 + x - 1] for
// block b, column x. False when one does not read.
bool Lumeth_Read_Eff(List_Stream& st, std::vector<double>& eff);

// The probabilities of the rows that pixel row z (1..256) of a column with
// the polynomial c sends its counts to: weights[u] (u = 0..255) the length of
// the part of [z - 1, z) where trunc(p(s)) = u, weights[256] that of the part
// where p(s) lies outside (-1, 256) (all of it when a coefficient is not
// finite); the weights add up to 1. The part a level of p cuts off is found
// to the last bit of s (the levels crossed between the turning points of p,
// which come from those of its derivatives in turn).
void Lumeth_Row_Weights(const std::array<double, 6>& c, int z, std::vector<double>& weights);

// Realigns one frame (counts(z, x) at frame[(z - 1) + 256 (x - 1)]) in place.
// False when a new count would pass the 32-bit range (frame untouched).
bool Lumeth_Align_Frame(int32_t* frame, const Lumeth_Fit& fit, Lumeth_Random& rng, std::vector<int64_t>& work);

// The run; args are the command-line arguments after the program name.
int Lumeth_Main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace vtlo
