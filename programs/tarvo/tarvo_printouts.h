// The per-reflection pictures and the background flattening of a numor's
// window:
//   - Flatten_Two_Theta_Background takes off work_counts a background that
//     varies with two-theta alone, estimated from the window's outer shell;
//   - Write_Ellipses_2D writes the sections of the three ellipsoids of a
//     reflection with the frames, Ellipsoids/NNNNNN_2d.elp;
//   - Print_Frame, Print_Count_Map and Print_Omega_Scan list the counts and
//     classes of a box, a coarse map of the window and an omega plot.
//
// work_counts and voxel_class are addressed by window position, (1, 1, 1)
// being the first row, column and frame of the IJK window (i_first, j_first,
// k_first); boxes are given in the same positions. The two-theta of a voxel
// and the ellipse frames use detector rows and columns and numor frames.
//
// Reals are float. No routine reads outside its arrays, converts a NaN to an
// integer or divides by zero: degenerate cases print what is left to print
// (see each routine).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// Subtracts the two-theta profile of the window's outer shell (400 bins of
// 0.1 degree) from every unmasked voxel of the window, adding back the mean
// of the bins. gamma0, nu0: the numor's detector angles (degrees); r0, c0:
// detector row and column of the detector centre; f0: frame of the scan
// centre; coupling and step: degrees of gamma per degree of omega and of
// omega per frame. The row term uses row_pixel_size, the column term
// col_pixel_size. Unchanged when the window spans more than 400 bins, when
// no shell voxel is binned, when sin(2theta0) is 0 (gamma0 = nu0 = 0) or a
// corner's two-theta is no number.
void Flatten_Two_Theta_Background(const Tarvo_Stack<int32_t>& classes, float gamma0, float nu0, float r0, float c0,
                                  float f0, float coupling, float step);

// The ellipse file of a reflection, Join_Path("Ellipsoids",
// "NNNNNN_2d.elp"), replaced at each call: the header, then for each frame
// of k_first..k_last that the background ellipsoid reaches one record per
// ellipsoid reaching it (Core, Peak, Back). M over (row, column, frame);
// col0, row0, f0 the centre (frame in numor frames); q1..q3 the volume
// scales. A singular in-frame block of M, or a frame axis along which the
// ellipsoid does not close, gives the header only. The file is made writable
// for the users the folder lets write. A file that cannot be made or written
// whole stops the run, as every failed write does: " => Error writing
// Ellipsoids/001004_2d.elp: Permission denied; none of the results of this
// run was put in place" on standard output (with, for a file or folder of
// another user that the folder's group may not write, whose it is and what
// its owner may do), then a Tarvo_Exit{1}.
void Write_Ellipses_2D(int32_t numor, float h, float k, float l, const Tarvo_Mat3& M, float col0, float row0,
                       float f0, float q1, float q2, float q3);

// Counts and classes of every frame of the box on ".ans".
void Print_Frame(const std::array<int32_t, 3>& lower, const std::array<int32_t, 3>& upper,
                 const Tarvo_Stack<int32_t>& classes);

// The map of |work_counts| summed over the window's frames, scaled to 0..9,
// by rows and then by columns, on the unit. A map of zeros prints zeros.
void Print_Count_Map(Tarvo_File* unit);

// The omega plot of the box on ".ans": P, sigma and B hold frame f of the
// box at index f - 1 (they cover at least upper[2] frames). A plot whose
// values are all 0 puts everything in column 1; a sigma that is no number
// draws no bars.
void Print_Omega_Scan(const std::vector<float>& P, const std::vector<float>& sigma, const std::vector<float>& B,
                      const std::array<int32_t, 3>& upper, const std::array<int32_t, 3>& lower);

}  // namespace vtlo
