// Tessaly: merges NeXus scans taken at several detector angles onto one
// virtual detector and writes the merged scans as one-frame NeXus files.
//
//   Tessaly        (no argument; reads "tessaly.vtl" in the working folder)
//
// The job file holds one keyword a line (tessaly.vtl keywords below); each
// scan is read, optionally calibrated (efficiency factors per pixel), and
// every counted pixel of every frame is turned into the angles of its centre
// and from there into the virtual detector, which covers the whole gamma
// range of the scan (or, with combine, of all scans) with the rows of the
// real detector: the pixel is shared between the two virtual columns whose
// centres lie on either side of its gamma, each taking the share 1 - d of it,
// d its distance from the column's centre in columns (one within
// Tessaly_Centre_Tolerance of a centre goes whole to that column), so that a
// column is the linear interpolation of the pixels around its centre. A
// virtual pixel's samples (counts normalised to the reference monitor, with
// their shares) are averaged, weighted by their shares, with outliers beyond
// nsigma standard deviations removed. The merged scans are written as
// "<file code>_<suffix>.nxs" per scan, in the working folder (a suffix with
// a folder separator is refused), or as "<combine name>.nxs", in the folder
// the name gives (the working folder when it gives none; a folder that is
// not there fails the write, named, and nothing is put in place).
//
// Arrays are indexed from 1, first index fastest: counts(z, x, f) of a scan,
// Virtual_Counts(z, x) with z the row (1..nzv) and x the column (1..nxv),
// stored z fastest like one frame of counts.
// Fatal errors end the run through Tessaly_Stop (status 1); a scan that
// cannot be read, or that the scan check refuses for what the virtual
// detector takes of it (HDF5/nexus_mod.h: counts of the instrument's size,
// none below 0, the detector's angle finite and the monitor above 0 in every
// frame), is reported and skipped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

// The job record.
struct VTL_TYPE {
    int32_t nscans = 0;
    int32_t threshold = -1;  // smallest weighted count used
    float ef_cutoff = 0.2f;  // read; no pixel is masked by it
    float nsigma = 3.0f;     // clipping width of the averaging
    bool calibrate = false;
    bool combine = false;
    bool raw = false;
    bool ef_cutoff_set = false;
    std::string calibration_gen;  // as written
    std::string suffix = "tsy";
    std::string calibration_path;
    std::string calibration_file;
    std::string combine_name;
    std::vector<std::string> scans;
};

// One sample: a real pixel's count normalised to the reference monitor, and
// the share of it a virtual pixel takes (above 0, at most 1). A sample
// shared between two columns is stored once (in Virtual_Samples): its pixel
// is that of the lower stored column, which takes -weight (the weight is
// negative), and the pixel of the next column, pixel + nzv, takes the rest,
// 1 - (-weight) in single precision.
struct Tessaly_Sample {
    uint32_t pixel = 0;  // the virtual pixel (iz, ix): (iz - 1) + nzv (ix - 1)
    float value = 0;
    float weight = 1;
};

// The program state of a run.
struct Tessaly_State {
    bool Is_K3E = false;
    bool Is_Calbrin = false;
    std::string Tessaly_Error_Text;
    DIFFRACTOMETER_TYPE Virtual_Instrm;
    float Gamma_Centre = 0;
    float Detector_Nu = 0;  // the detector's nu (frame 1) of the last scan put, that of the rows
    float Detector_Width = 0;
    int32_t Ordering_Code = 2;
    int32_t Z_Down = 0;
    float Monitor_Ref = 0;
    bool Monitor_Ref_Set = false;
    Matrix<float> Pixel_Mask;      // rows x columns of the real detector; 1.0 leaves a pixel out
    std::vector<float> Virtual_Counts;  // nzv x nxv, z fastest: (iz, ix) at (iz - 1) + nzv (ix - 1)
    // The samples of the virtual pixels, each with its pixel (one for the two
    // pixels it is shared between), in the order they arrive, in blocks of
    // Tessaly_Sample_Block (appended without moving what is stored); a pixel
    // holds at most Tessaly_Max_Samples.
    std::vector<std::vector<Tessaly_Sample>> Virtual_Samples;
    std::vector<int32_t> Nsamples;  // nzv x nxv as Virtual_Counts: the samples each pixel holds
    int32_t nzv = 0, nxv = 0;
};

inline constexpr std::size_t Tessaly_Max_Samples = 1000;
inline constexpr std::size_t Tessaly_Sample_Block = std::size_t(1) << 18;
// A sample this close to a virtual column's centre (in columns) goes whole to
// that column: the pixels of a scan whose detector angles put them on the
// centres (one frame, a fixed gamma) are the virtual pixels themselves.
inline constexpr double Tessaly_Centre_Tolerance = 1e-3;

// Reads the job file's lines into vtl (state: instrument flags and error
// text). 0 on success, 1 on failure with the reason in Tessaly_Error_Text;
// lines without any keyword are a failure too, and so is a line that reads
// but is not its keyword's values, one holding more numbers than the
// keyword takes or leaving a value null ("read_vtl: nsigma 0,5 on line 3 of
// tessaly.vtl holds more numbers than the one value nsigma takes: a decimal
// is written with a point"). A keyword given again with other values is
// said on out, the last line taken.
int read_vtl(const std::vector<std::string>& lines, VTL_TYPE& vtl, Tessaly_State& st, std::ostream& out);

// Ordering code (0 top-left, 1 top, 2 neither, 3 left) of a data-ordering
// text, and the z-down flag of a frame text.
int32_t Tessaly_Ordering_Code(const std::string& ordering);
int32_t Tessaly_Z_Down(const std::string& frame);
// W = c 57.29577951308232 (nx - 1) / D of the current instrument.
float Tessaly_Detector_Width();
// One real pixel's angle along gamma, (c / D) / 0.017453292519943295.
float Tessaly_Pixel_Angle();

// Builds the virtual detector from gmin to gmax with the step (replaced by
// one pixel's angle when the virtual detector would have fewer columns than
// the real one). False, with the error text set, when its arrays cannot be had.
bool build_virtual_detector(Tessaly_State& st, float gmin, float gmax, float& step, std::ostream& out);
// Adds the samples of every frame of the scan (whose sizes equal the
// instrument's and whose monitor and angles hold its frames). False, with
// the error text set, when they do not fit in memory (those put are kept).
// A scan a frame of which could not be put (a monitor not above 0) or whose
// counts normalised to the run's reference monitor would go beyond what a
// count holds is refused whole before any sample is put: refusal (when
// given) says why, and the call is true; no frame is left out on its own.
bool put_virtual_counts(Tessaly_State& st, const NEXUS_TYPE& scan, const Matrix<float>& efficiency,
                        int32_t threshold, std::ostream& out, std::string* refusal = nullptr);
// Fills Virtual_Counts from the samples: each pixel that holds samples
// gets their clipped mean (Tessaly_Clipped_Mean); the others keep theirs.
// False, with the error text set, when its sums do not fit in memory.
bool average_virtual_counts(Tessaly_State& st, float nsigma);
// The samples of one virtual pixel with its shares of them (weights above
// 0), in the order they arrived (for tests).
std::vector<Tessaly_Sample> Tessaly_Pixel_Samples(const Tessaly_State& st, int32_t iz, int32_t ix);
// The clipped mean of one pixel's samples, weighted by their shares: with
// W the sum of the shares, the mean m and the deviation s = sqrt(sum of
// w (v - m)^2 / W) of all; the kept samples lie strictly within nsigma s of
// m; the result is their weighted mean rounded to a whole number (the
// rounded m when none is kept). One sample: its value, unrounded. (The
// samples' pixels are not looked at; their weights are above 0.)
float Tessaly_Clipped_Mean(const Tessaly_Sample* samples, std::size_t n, float nsigma);

// Writes the merged scan: put in place, or, given the run's Result_Set,
// handed to it (put in place with the run's other files). 0 on success; 1
// when the deflate filter cannot be used (nothing created) or a write failed
// (no file left, an earlier one kept); message holds the lines to print.
int write_merged_nexus(const std::string& filename, const NEXUS_TYPE& scan, const Tessaly_State& st,
                       std::string& message, Result_Set* set = nullptr);

// The run; returns the exit status.
int Tessaly_Main(std::ostream& out);

}  // namespace vtlo
