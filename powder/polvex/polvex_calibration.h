// Detector calibrations of Polvex: the inverse-efficiency array and the three
// readers that fill it.
//
// EFFICIENCY_INV holds one factor per detector pixel, by which the pixel's
// counts are multiplied: first index the vertical pixel (z, 1..rows), second
// the horizontal pixel (x, 1..cols), as the counts of a scan. Factors are
// stored as read (no inversion, normalisation or clipping); -1.0 marks a pixel
// outside the active range of its column (kestrel files of K3E only).
//
// Every reader sets its flag to 0 on entry; 0 means the calibration was read,
// 1 that it was not, with the reason in ERR_MESS (each message begins with the
// reader's name in lower case and a colon). A reader never stops the program
// and never touches Lib_Error. After a failure EFFICIENCY_INV may hold a
// partly filled array, which the caller does not use.
//
// File names and dataset paths are used without their trailing blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

// The program's error text: the message of the last failing reader (and, in
// Polvex, of the job reader and the main routine), without padding; empty at
// the start of the process.
extern std::string ERR_MESS;

// The inverse detector efficiencies (rows z by columns x); empty at start.
extern Matrix<float> EFFICIENCY_INV;

// Text file of one line per pixel:
//   line 1 skipped; line 2: a word (ignored), NX and NZ; line 3 skipped;
//   then NX * NZ reads of "II JJ value" (II horizontal, JJ vertical, both from
//   1), each stored at EFFICIENCY_INV(JJ, II), in any order, a repeated pixel
//   replacing the earlier value. Lines after the last wanted one are not read.
// The array is NZ x NX, every factor preset to 1.0; NX or NZ below 1 gives an
// empty array and flag 0. Messages:
//   "read_calibration_ombrix: file <name> not found"
//   "read_calibration_ombrix: error reading file <name> at line <n>"
// (n the line of the failed read: the first missing line at an early end of
// file, 0 when the file cannot be opened; a pixel outside 1..NX or 1..NZ is a
// failure of its line).
void READ_CALIBRATION_OMBRIX(std::string_view file_name, int32_t& ierr);

// Kestrel calibration: dispatches on the current instrument's name
// (Current_Instrm.name lower-cased, its first 10 characters holding "k3e").
//   "read_calibration_kestrel: file <name> not found"
//   "read_calibration_kestrel: calibration for instrument <first 10> not implemented"
// (EFFICIENCY_INV left as it was for both).
void READ_CALIBRATION_KESTREL(std::string_view file_name, int32_t& ierr);

// The K3E file: 2 lines skipped; 64 active-pixel lines, each holding before
// an optional "*" (what follows is a comment) the first and last active pixel
// (from 0) of columns 2k-1 and 2k; 1 line skipped; then for each of the 128
// columns 22 reads (21 of 6 values, 1 of 2), filling rows 1..128 upwards in
// an odd column and 128..1 downwards in an even one. Rows outside a column's
// active range become -1.0 (an even column's range counted from the other
// end: 256 - last .. 256 - first, after the shift by 1). The array is 128 x 128.
//   "read_calibration_kestrel: active pixel range out of bounds at line <k>"
//     (k = 1..64, the active-pixel line whose range would mask rows outside
//     the column: first masked row above 129 or last below 0)
//   "read_calibration_kestrel: error reading file <name>" (any other failure)
void READ_CALIBRATION_KESTREL_K3E(std::string_view file_name, int32_t& ierr);

// A two-dimensional dataset of an HDF5 file, read as native 4-byte reals
// (HDF5 converting the stored type); element (a, b) is the stored element at
// zero-based (a - 1, b - 1). Accepted only when the current instrument's name,
// as stored (no case conversion), contains "k3e". Messages, in this order:
//   "read_calibration_mantid: file <name> not found"
//   "read_calibration_mantid: error opening hdf5 library interface"
//   "read_calibration_mantid: error opening nexus file"
//   "read_calibration_mantid: wrong path."  (no object there, or not a dataset)
//   "read_calibration_mantid: error reading calibration data."  (no dataspace,
//     a rank other than 2 -- refused before anything is allocated --, a size
//     beyond memory, a failed read or close)
//   "read_calibration_mantid: calibration cannot be applied, only implemented for k3e."
// The caller's HDF5 error handler is restored and every object opened here is
// closed on every return; the HDF5 library itself stays open.
void READ_CALIBRATION_MANTID(std::string_view file_name, std::string_view data_path, int32_t& ierr);

}  // namespace vtlo
