// Powder integration of Polvex: the common two-theta axis, frame 1 of a scan
// integrated over a band of detector rows onto it, and the pattern file names.
//
// Geometry: a vertical-cylinder detector of Nh columns equally spaced in angle
// (cathode gap / distance) and Nv rows equally spaced in height (anode gap),
// centred on the detector angle. A cell at column angle g and row angle nu has
// two-theta arccos(cos nu * cos g), negated for g < 0; its counts are shared
// between the two axis points around it, (1 - f) and f, and every point is
// normalised to the job's monitor over the scan's first monitor and over the
// weight it received. Points of no positive intensity get variance 1.
//
// What depends only on the geometry (each cell's axis point and share) is
// computed once and reused while the detector angle, sizes, gaps, distance,
// column order, band and axis stay the same; the pattern equals one computed
// afresh bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HDF5/nexus_mod.h"
#include "powder/polvex/polvex_job.h"
#include "reflections/vtlo_diffpatt.h"

namespace vtlo {

// The common axis (degrees) and its number of points.
extern std::vector<float> TTH_AXIS;
extern int32_t N_TTH;

// N_TTH = nint((tth_max - tth_min) / delta_tth) + 1 (single precision), and
// TTH_AXIS(i) = tth_min + (i - 1) * delta_tth. The caller has checked the
// axis with Tth_Axis_Points; anything else gives an empty axis.
void GET_TTH_AXIS(float tth_max, float tth_min, float delta_tth);

// Integrates frame 1 of the scan into pat (on TTH_AXIS, built from the
// detector when vtl.is_tth_axis is false, and kept for later scans when
// vtl.align). Prints "    Vertical Integration between cells: " and the
// band's rows (2I4). Returns false, with one line printed and pat, the axis
// and vtl unchanged, for a scan that cannot be integrated:
//   "    Detector rows of the scan differ from the instrument: scan skipped"
//   "    Monitor of frame 1 missing or zero: scan skipped"
//   "    Detector geometry gives no two theta axis: scan skipped"
//   "    Integration area outside the detector: scan skipped"
// Overwrites Current_Instrm.nx with the scan's number of columns.
bool GET_POWDER_PATTERN(VTL_TYPE& vtl, const NEXUS_TYPE& scan, DIFFPAT_E_TYPE& pat);

// The weight each axis point received from the cells of the last pattern
// (before the normalisation divided by it).
const std::vector<float>& Last_Point_Weights();

// The points of a pattern that no counted detector cell reaches (reached[k]
// false: they keep an intensity of 0, and a variance of 1 in a pattern of
// one scan, of 1/n in the mean of n), said as ranges of its axis: "No
// detector cell reaches 2theta -5.77 to -5.54 (points 1 to 3) and 85.4 to
// 85.77 (points 637 to 640): those points are 0 with a deviation of 1"
// (the deviation of the first of them); empty when every point is reached.
// At most max_size characters (a pattern's info holds 512): ranges that do
// not fit give way to ", ... (<n> more)".
std::string Polvex_Unreached_Text(const DIFFPAT_E_TYPE& pat, const std::vector<bool>& reached,
                                  std::size_t max_size = std::string::npos);

// Turns the reuse of the per-cell geometry on or off (on at start); off, every
// scan's geometry is computed afresh.
void Set_Geometry_Reuse(bool on);

// The pattern file name: code (or code + "_" + code2 for a sum), then "_" and
// the label when it is not blank, then "_T_" and the temperature with two
// decimals (width 4 below 10, 5 below 100, 6 below 1000, else 7; asterisks
// when it does not fit), its point made "_", then ".xys".
void GET_PATTERN_FILENAME(bool temperature_in_label, float temperature, std::string_view label,
                          std::string_view code, std::string& filename,
                          std::optional<std::string_view> code2 = std::nullopt);

}  // namespace vtlo
