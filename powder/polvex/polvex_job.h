// Polvex's job file "polvex.vtl" and its record: keyword lines (first word,
// any case, ended by a blank, "=", ":" or ",": Split_Keyword_Line) read in
// file order, each acting when reached and again when
// repeated; the instrument file it names is read into Current_Instrm and
// handed to the geometry module; the calibration to apply is decided at the
// end. A line that reads but is not its keyword's values, one holding more
// numbers than the keyword takes ("monitor 1000,5", a decimal comma) or
// leaving a value null ("gamma=,30", "gamma /"), is a failure naming the
// line (Keyword_Values_Note); a keyword given again with other values is
// said with every line of it, the last taken. Failures return ierr 1 with
// the message in ERR_MESS; the only output is the warnings and notes,
// behind four blanks, on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

struct VTL_TYPE {
    int32_t nsum = 0;          // scans per summed pattern (0 read: all scans)
    int32_t nscans = 0;        // as read from the scans line (also 0 or negative)
    int32_t rect_centre = 0;   // centre row of the integrated band
    int32_t rect_height = 0;   // rows of the band
    float delta_tth = 0;       // step of the user axis (degrees)
    float gamma = 0;           // detector angle replacing the scan's
    float monitor = 100000.0f; // monitor the intensities are normalised to
    float tth_min = 0;         // first and last two-theta of the user axis
    float tth_max = 0;
    std::string calibration_gen;   // "mantid", "kestrel" or "ombrix" (7)
    std::string calibration_path;  // dataset path inside an HDF5 calibration
    std::string calibration_file;  // calibration file name
    std::string label;             // text put into the pattern file names
    std::vector<std::string> scans;  // scan file names, lines taken whole
    bool apply_calib = false;
    bool sum = false;
    bool single = false;
    bool align = false;
    bool temperature_in_label = false;
    bool is_delta_tth = false;
    bool is_gamma = false;
    bool is_tth_axis = false;
    bool is_tth_min = false;
    bool is_tth_max = false;
    bool is_rectangle = false;     // a rectangle line was read
};

// The current instrument is K3E / the 2D-detector instrument calbrin; set by
// READ_VTL, never cleared.
extern bool IS_K3E;
extern bool IS_CALBRIN;

// Largest number of points of a two-theta axis (a finer axis is refused).
inline constexpr int32_t Max_Tth_Points = 1000000;

// Number of points of the axis tth_min, tth_min + delta, ... up to tth_max:
// nint((tth_max - tth_min) / delta) + 1 in single precision. False when that
// is not a finite count of 2 to Max_Tth_Points points (n untouched).
bool Tth_Axis_Points(float tth_max, float tth_min, float delta_tth, int32_t& n);

// Reads the job file (default "polvex.vtl" in the working folder; a missing
// file gives an empty job and ierr 0: the main routine tells that case
// first). Messages:
//   "read_vtl: calibration file <name> not found" (or "is a folder", ...)
//   "read_vtl: instrument file <name> not found" (or "is a folder", ...)
//   the instrument reader's message
//   "read_vtl: Instrument file <name> gives no positive detector distance
//    (DIST_DET 0)", or pixel sizes (GAPS_CA_AN): Detector_Problem
//   "read_vtl: error reading integration area"  (unreadable)
//   "read_vtl: rectangle 0 64 must have a height of at least 1"
//   "read_vtl: error reading scan list"  (a count that does not read)
//   "read_vtl: error reading scan list: scans 3 in polvex.vtl is followed by
//    2 scan lines" (past the end), "...: line 5 names no scan"
//   "read_vtl: scans 1 in polvex.vtl is followed by more lines than it
//    counts: line 4, b.nxs, is no keyword (count it, or make it a comment)"
//   "read_vtl: scans 0 must be at least 1"
//   "read_vtl: Scans a.nxs and a.nxs have the same file code a"  (one scan
//    named twice, or scans of one name in two folders: Nexus_Same_File_Code)
//   "read_vtl: gamma nan must be finite"  (also delta_tth, tth_min, tth_max)
//   a number no value of its kind holds, named as written:
//   "read_vtl: gamma 1e300 is beyond the largest real, 3.4E+38" (List_Fault_Line)
//   "read_vtl: label must not contain a folder separator"
//   "read_vtl: no integration area (rectangle) given"  (scans named, no rectangle)
//   "read_vtl: tth_min <a> must be below tth_max <b>"  (both given, as written)
//   "read_vtl: delta_tth <d> must be positive"  (with tth_min and tth_max)
//   "read_vtl: error in the two theta axis"  (a user axis of fewer than 2
//                                             points, or of more than
//                                             Max_Tth_Points)
// A monitor that is not positive (or a word) becomes the default 100000.0,
// with the warning
//   "     => Warning: monitor <m> must be positive: default 100000.0 used"
// ("must be finite" for NaN or an infinity, "is beyond the largest real,
// 3.4E+38" for 1e300, "cannot be read as a real" for a word or a value
// read in part, "monitor 5e4x"). A sum below 0, or one no count holds, or a
// word, sums all scans, with the warning
//   "     => Warning: sum -4 is below 0: all scans summed"
// ("sum x cannot be read as a whole number: all scans summed"); a word
// after delta_tth, gamma, tth_min or tth_max changes nothing and is said
// ("     => Warning: gamma x cannot be read as a real: the line is passed
// over"). A keyword glued to its value by a character that is no separator
// (Polvex_Glued_Note) is said the same way: monitor takes its default,
// rectangle, scans and calibration_file stop the run ("read_vtl:
// rectangle;20 is read as an unknown word: a blank or a tab ends a
// keyword"), a job without an instrument file names it in its stop, the
// others' lines are passed over, said.
// An instrument WAVE below 0.01 other than 0 prints "     => " and
// Instrument_Wave_Note's line.
void READ_VTL(VTL_TYPE& vtl, int32_t& ierr, std::string_view job_file = "polvex.vtl");

}  // namespace vtlo
