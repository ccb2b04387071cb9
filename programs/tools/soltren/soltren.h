// Soltren: peak search in NeXus scans of an area detector, with detector
// angles and scattering vectors of the peaks.
//
//   Soltren <job>
//
// The job file (one keyword a line, indented lines and capitals accepted; the
// value text is read list-directed) gives the mode (autouser, auto, user),
// min_size, threshold, tol, box, append, instrument_file, output_dir and
// scans n followed by n scan names. "user.pks" in the working folder lists
// user peaks: n, then per peak z, x, frame (counted from 0) and the scan name.
// Per scan the pixels whose count is above the threshold are labelled
// (6-connected in z, x and frame), regions of at least min_size pixels keep
// their count-weighted centroid, the centroids are brought into the
// instrument's pixel convention, and the user peaks of the scan are added.
// Each peak's detector angles (gamma, nu) and scattering vector q are
// written to "<output_dir><job>.xyz" (one file for the run) and to the
// marker file "<file code>.mrk" of the scan, in the working folder; an empty
// "user.hkl" is made there too. These are result files, written under
// temporary names and put in place together at the end of a run that
// completes: a run that stops leaves those of the last good run.
//
// Arrays of the scan are indexed from 1, first index fastest: counts(z, x, f)
// with z = 1..nz, x = 1..nx, f = 1..nframes, the storage order of the sweeps.
// Fatal errors print " => Fatal error: " and the message and give status 1;
// a scan that cannot be used is reported and skipped (status 0).
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "HDF5/nexus_mod.h"

namespace vtlo {

enum class Soltren_Mode { Autouser, Auto, User };

// The run settings, from the job file.
struct Soltren_Settings {
    Soltren_Mode mode = Soltren_Mode::Autouser;
    int32_t min_size = 10;   // smallest number of pixels of a peak, at least 1
    float threshold = 5.0f;  // a pixel belongs to a peak when its count is above it
    float tol = 0.15f;       // read and kept
    std::array<int32_t, 4> box{};  // only box[0..1] take part in the test (both axes)
    bool box_on = false;
    bool append = false;
    std::string instrument_file;
    std::string output_dir;
    bool scans_given = false;
    std::vector<std::string> scans;  // whole names, in order
    // what the job gives on lines of different values, the last taken:
    // said once the job is read (Keyword_Repeats)
    std::vector<std::string> notes;
};

// One line of "user.pks": z, x and frame counted from 0, and the scan name.
struct Soltren_User_Peak {
    float z0 = 0, x0 = 0, f0 = 0;
    std::string scan;
};

// One label: pixel count (0 once dropped), flags, intensity and centroid
// (counted from 1), frame range, then the angles and q of the conversion.
struct Soltren_Label {
    int32_t size = 0;
    bool close_edge = false;  // never set
    bool out_box = false;
    float intensity = 0;
    float z = 0, x = 0, frame = 0;  // sums of i c, j c, k c until divided
    float first_frame = 0, last_frame = 0;
    float gamma = 0, nu = 0, omega = 0, chi = 0, phi = 0;
    std::array<float, 3> q{}, hkl{};
};

// Counters of one scan.
struct Soltren_Counters {
    int64_t pixels = 0;  // total peak pixels
    int32_t labels = 0;  // labels created (L)
    int32_t peaks = 0;
    int32_t out_box = 0;
    int32_t close_edge = 0;
    int32_t user_added = 0;  // A
    int32_t iterations = 0;  // joining sweeps made
};

// A peak record, in label order.
struct Soltren_Peak {
    int32_t label = 0, size = 0;
    float intensity = 0;
    float z = 0, x = 0, frame = 0;
    float gamma = 0, nu = 0, omega = 0, chi = 0, phi = 0;
    std::array<float, 3> q{}, hkl{};
    bool close_edge = false, out_box = false;
};

// The peak search of one scan and its results.
struct Soltren_Search {
    std::vector<int32_t> grid;  // label per pixel, storage order of the counts
    std::vector<Soltren_Label> table;  // label l at [l - 1]
    Soltren_Counters count;
};

// ---- job file and user peaks

// Reads the job file's lines into the settings. Empty on success, else the
// program error message, naming the job file job: a value that cannot be
// read or used names its keyword and the value as written ("Error reading
// vtl file run1.vtl: min_size 0 must be at least 1"), and so does a line
// that reads but is not its keyword's values, one holding more numbers
// than the keyword takes or leaving a value null ("Error reading vtl file
// run1.vtl: threshold 2,5 on line 3 holds more numbers than the one value
// threshold takes: a decimal is written with a point"). A keyword given
// again with other values (the mode among them) is noted in s.notes.
std::string Soltren_Read_Job(const std::vector<std::string>& lines, Soltren_Settings& s, const std::string& job = "");
// Reads "user.pks" (its text) into peaks. False on any read failure.
bool Soltren_Read_User_Peaks(const std::string& text, std::vector<Soltren_User_Peak>& peaks);
// Adds the scans named by the user peaks to the list (names whole).
void Soltren_Merge_User_Scans(const std::vector<Soltren_User_Peak>& peaks, Soltren_Settings& s);
// The job name: the base name of the job file up to its last "." (empty
// without a dot or when the dot is its first character).
std::string Soltren_Job_Name(const std::string& job_file);
// The peak-list file name for an output-folder text and a job name.
std::string Soltren_Peak_List_Name(const std::string& output_dir, const std::string& job_name);

// ---- peak search (on the scan's counts)

// Labelling, joining and size sweeps, with their lines on out.
void Soltren_Find_Peaks(const NEXUS_TYPE& scan, const Soltren_Settings& s, std::size_t user_peaks,
                        Soltren_Search& r, std::ostream& out);
// Intensities, centroids, frame ranges, box test; drops small regions.
void Soltren_Compute_Centroids(const NEXUS_TYPE& scan, const Soltren_Settings& s, Soltren_Search& r,
                               std::ostream& out);
// Mirrors the automatic centroids into the instrument's pixel convention.
void Soltren_Apply_Data_Ordering(const Soltren_Settings& s, Soltren_Search& r);
// Adds the user peaks of scan_name (frames outside the scan skipped with a
// warning).
void Soltren_Add_User_Peaks(const std::string& scan_name, int32_t nframes, const Soltren_Settings& s,
                            const std::vector<Soltren_User_Peak>& peaks, Soltren_Search& r, std::ostream& out);

// ---- conversion and outputs

void Soltren_Peaks_To_Reciprocal(const NEXUS_TYPE& scan, const Soltren_Settings& s, Soltren_Search& r,
                                 std::ostream& out);
std::vector<Soltren_Peak> Soltren_Collect_Peaks(const Soltren_Settings& s, const Soltren_Search& r);
// The two header lines.
std::string Soltren_Peak_List_Header();
std::string Soltren_Marker_Header();
// The rows of one peak (I rounded, scan columns as the scan stores them).
std::string Soltren_Peak_List_Row(const Soltren_Peak& p, const NEXUS_TYPE& scan, int detector_row);
std::string Soltren_Marker_Row(const Soltren_Peak& p, int32_t nframes);
// What of a peak its rows cannot hold: the first of their values that is not
// a finite number ("the peak at z 12, x 30, frame 5 gives q_x nan"); empty
// when every one is.
std::string Soltren_Peak_Unwritable(const Soltren_Peak& p, const NEXUS_TYPE& scan, int detector_row);

// The run; args are the command-line arguments after the program name.
int Soltren_Main(const std::vector<std::string>& args, std::ostream& out);

}  // namespace vtlo
