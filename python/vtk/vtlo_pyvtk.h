// The scan state and point-cloud cores behind the Python module py_vtlo_vtk.
//
// The module keeps one loaded NeXus scan (Loaded_Scan, reoriented so that
// row 1 is the bottom row and column 1 the left column of a frame with z up),
// the library's current instrument (Current_Instrm, zero-filled until a
// Python program describes the detector) and a 1001-bin count histogram. Its
// cores turn counts into the three arrays VTK takes for a point cloud: point
// coordinates (column m of a 3-row array), vertex cells (1, m), m counted from
// 1, and one value per point. A voxel is kept when its count is at least the
// threshold; points are numbered frame by frame, column by column, row by row.
//
// Counts are 32-bit integers seen column-major (e1 fastest). Nothing here
// touches Python: the module hands in views of the caller's numpy buffers.
// Failures go to Lib_Error (flag, ierr -1 and the message each core names).
// Everything runs on the interpreter's thread; the state has no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "HDF5/nexus_mod.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo {

// The largest number of points a threshold may keep.
inline constexpr int64_t MAX_VTK_POINTS = 3125000;

// A counts array as seen: element (i, j, k) at data[(i-1) + e1*((j-1) + e2*(k-1))].
struct COUNTS_VIEW {
    const int32_t* data = nullptr;
    int64_t e1 = 0, e2 = 0, e3 = 0;
};

// The caller's output arrays: point m (1-based) at points[3*(m-1) .. 3*m-1],
// its cell at cells[2*(m-1)], cells[2*m-1], its value at values[m-1]; at most
// `capacity` points are written.
template <class P, class V>
struct VTK_OUTPUT {
    P* points = nullptr;
    int64_t* cells = nullptr;
    V* values = nullptr;
    int64_t capacity = 0;
};

// ---------------------------------------------------------------------------
// Module state (zero-filled at load, kept for the life of the process)

// The scan of the last load; Loaded_Scan_Valid only after a load that read,
// checked and reoriented it completely.
extern NEXUS_TYPE Loaded_Scan;
extern bool Loaded_Scan_Valid;
// Bin v counts the voxels of count v (v < 1000), bin 1000 those of 1000 or
// more; negative counts enter no bin.
extern std::array<int64_t, 1001> Count_Histogram;
// The name, laboratory-frame and pixel-origin texts as last received by an
// accepted scan_instrm, blank-padded or cut to 12, 6 and 30 characters
// (blank at start); only printed: Current_Instrm holds what was described.
extern Fixed_String Instrm_Name_Text, Bl_Frame_Text, Pixel_Origin_Text;
// Whether a detector description was accepted (false at start), and the
// items of the last description refused ("", or "nx, bl_frame"): while it is
// not empty, loads and conversions are refused.
extern bool Instrm_Described;
extern std::string Instrm_Refused;

// ---------------------------------------------------------------------------
// Cores

// The threshold that keeps at most MAX_VTK_POINTS voxels: 0 (n_points the
// number of voxels of count 0 or more) when there are no more than that, else
// the smallest of 1 to 999 that does. max_count is the largest count (0 when
// none is positive). No such threshold: th 1000, n_points the voxels of 1000
// or more, and Lib_Error "scan_limits: Threshold cannot be computed".
void Scan_Limits_Core(const COUNTS_VIEW& counts, int32_t& th, int32_t& max_count, int64_t& n_points);

// Every voxel of count >= th (signed) as point (i-1, j-1, k-1), cell (1, m)
// and value count. More such voxels than the capacity: the first `capacity`
// are written and Lib_Error holds "scan_arrays: threshold inconsistent with
// array dimension". No frames: nothing written, no error.
void Scan_Arrays_Core(const COUNTS_VIEW& counts, int32_t th, const VTK_OUTPUT<int32_t, int32_t>& out);

// Brings the counts of `scan` into the standard orientation for an instrument
// whose data ordering and laboratory frame are `instrm`'s, read as every
// program reads them (Counts_Orientation: rows mirrored when the ordering
// holds "top" and the frame is not z-down or the other way round; columns
// mirrored when "left" and z-down agree; in any letter case), in place. An axis
// to be mirrored whose instrument pixel count differs from the scan's is
// refused before anything moves: false and Lib_Error (-1) worded as the scan
// check words it, "py_scan_load: Scan <file>: <counts dataset> has the shape
// <as stored>, not the described detector's (<frames>, <nx>, <nz>) (frames,
// x, z)" (an axis that stays "nx" or "nz").
bool Reorient_Counts(NEXUS_TYPE& scan, const DIFFRACTOMETER_TYPE& instrm);

// scan_load after its argument: resets Loaded_Scan, reads `path`, prints the
// instrument's "bl_frame: " and "pixel origin: " lines, checks the scan
// (Nexus_Scan_Check: frames, no count below 0, the described pixel count of
// an axis to be mirrored; "py_scan_load: " and the refusal; the check's
// notes printed), reorients and gives the threshold of the scan. Codes: 1
// missing or unreadable file, -1 refused scan or threshold error. The three numbers are computed only on
// success and on the threshold error (`computed` true then). Without an
// accepted detector description it reads nothing and prints nothing: -1 and
// "py_scan_load: no detector described: call scan_instrm first", or
// "py_scan_load: the detector description was refused: <Instrm_Refused>"
// (the scan loaded before is dropped then).
void Scan_Load_Core(std::string_view path, int64_t& n_points, int32_t& th, int32_t& max_count, bool& computed);

// One write of whole lines to the process's standard output, flushed, so
// that they keep their place among the interpreter's own prints.
void Put_Lines(const std::string& text);

// scan_instrm's last step: the received texts, then the stored name,
// convention and data ordering, each line three fields at their widths.
void Print_Scan_Instrm();

// The loaded scan's voxels of count >= th as scattering vectors (1/angstrom)
// with cells and values, in the order of Scan_Arrays_Core. A vector is the
// crystal's z1 at its frame: the laboratory's turned back through the
// frame's omega (and chi and phi in four-circle geometry), so a reflection
// h lies at UB h in every frame. An instrument wavelength below 0.001
// converts with the scan's own, for this scan alone (the description is not
// changed). Lib_Error after the walk: the capacity message
// ("py_scan_to_reciprocal: threshold inconsistent with array dimension"), or
// the pixel conversion's ("Unknown detector", "Invalid detector
// description"), or that of a vector that is not finite; those points at 0,
// 0, 0; or nothing.
// Before the walk the scan is checked (Nexus_Scan_Check: counts of the
// described size, a geometry of "4C", "NB" or "MT", the finite angles the
// walk reads, and below a described wave of 0.001 a usable wavelength of
// the scan's): a refusal is "py_scan_to_reciprocal: " and its line. While
// a detector description is refused ("py_scan_to_reciprocal: the detector
// description was refused: <Instrm_Refused>") or without a valid loaded
// scan ("py_scan_to_reciprocal: no scan loaded") nothing is changed or
// written (code -1).
void Scan_To_Reciprocal_Core(std::string_view name_inst, int32_t th, const VTK_OUTPUT<float, float>& out);

}  // namespace vtlo
