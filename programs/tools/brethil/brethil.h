// Brethil: detector efficiencies of the 864 x 128-pixel detector of Calbrin
// from one vanadium scan, written as the efficiency file.
//
// The job file (named on the command line, used as given) holds keyword
// lines (tools_joblines.h; an indented keyword counts):
//   area x_min x_max z_min z_max   rectangle of the block averages (default
//                                  1 864 1 128; a line that does not read
//                                  whole gives the default)
//   width n                        detector rows per block (default 4)
//   file_eff name                  efficiency file (default "vana.eff")
//   file_vana name                 the vanadium NeXus scan (required)
// The counts of the first frame are summed in float over the area, block by
// block (block(z) = ceiling(z / width)), each block's average is divided by
// the count of every pixel (1 for a zero count, and for every pixel of a block
// the area does not reach), and the table is written:
//   "INSTRUMENT: Calbrin", "SIZE: " 2I5, a header of 2A10,A20, then one line
//   2I10,F20.6 per pixel, x fastest (110595 lines).
// Failures print their line (two for a scan that cannot be read) and give
// status 1; the efficiency file is then not written, an existing one stays.
// An area must lie on the detector and a width be at least 1; an area whose
// lower bound is above its upper (it would average no pixel) is refused too:
// " => Brethil: area 500 100 1 128 has a lower bound above its upper".
// The scan is checked by the scan check for what the efficiencies take of it
// (HDF5/nexus_mod.h): counts of at least 128 rows and 864 columns and a
// frame, none below 0; its angles, monitor and wavelength are not used.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vtlo {

inline constexpr int Brethil_Nx = 864;
inline constexpr int Brethil_Nz = 128;

struct Brethil_Job {
    std::array<int32_t, 4> area{1, Brethil_Nx, 1, Brethil_Nz};  // x_min x_max z_min z_max
    int32_t width = 4;
    std::string file_vana;
    bool vana_given = false;
    std::string file_eff = "vana.eff";
    // the area and width lines that stand, as written ("area 5 4 1 128"),
    // for the lines that refuse them; empty for the defaults
    std::string area_text, width_text;
    // why the value of the area or width line that stands cannot be read or
    // used: a number no whole number holds ("width 1e300 is beyond the
    // largest whole number, 2147483647"), or a text that does not read as
    // its values ("area 1 864 1 cannot be read as 4 whole numbers"); empty
    // otherwise
    std::string area_fault, width_fault;
};

// Reads the job's lines into job (holding the defaults). Returns 0, or 1 after
// printing the stop line for an unreadable or missing vanadium file, an
// efficiency file line that names no file (" => Read_VTL: Error reading
// efficiency file name.") or a keyword glued to its value by a character
// that is no separator (" => Read_VTL: width;8 is read as an unknown word: a
// blank or a tab ends a keyword"). An area or width that does not read is
// kept in area_fault or width_fault, which the run stops on
// (Brethil_Job_Problem), as on one it cannot use.
// A line that reads but is not its keyword's values ("width 4,5", a
// decimal comma; "area=,1 864 1 128", a value left null) stops the reading
// with its line (" => Read_VTL: width 4,5 on line 2 of job.vtl holds more
// numbers than the one value width takes: a decimal is written with a
// point"), job_file naming the job; a keyword given again with other values
// is said (" => width is given twice in job.vtl ..."), the last line taken.
int Read_VTL(const std::vector<std::string>& lines, Brethil_Job& job, std::ostream& out,
             std::string_view job_file = {});

// Why the run cannot use the job's area or width, naming the keyword and the
// value as written ("width 0 must be at least 1", "area 0 864 1 128 is
// outside the detector (x 1 to 864, z 1 to 128)", "area 5 4 1 128 has a
// lower bound above its upper"); empty when it can.
std::string Brethil_Job_Problem(const Brethil_Job& job);

// Block averages of frame 1 of counts (nz rows fastest, then nx columns:
// element (z, x) at counts[(z - 1) + nz (x - 1)]), over the area; blocks the
// area does not reach have no average (pixels 0).
struct Brethil_Blocks {
    std::vector<int32_t> block;   // block of row z at block[z - 1]
    std::vector<float> average;   // per block
    std::vector<int32_t> pixels;  // per block
};
Brethil_Blocks Brethil_Averages(const Brethil_Job& job, const int32_t* counts, int64_t nz);

// Efficiency of pixel (x, z) at eff[(x - 1) + 864 (z - 1)].
std::vector<float> Brethil_Efficiencies(const Brethil_Blocks& blocks, const int32_t* counts, int64_t nz);

// The efficiency file's text.
std::string Brethil_File_Text(const std::vector<float>& eff);

// The run; args are the command-line arguments after the program name.
// Returns the exit status.
int Brethil_Main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace vtlo
