// The UB and offset solution of the normal equations that the run
// accumulates, and its block of six lines on ".ubm".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "programs/tarvo/tarvo_vtlo_mod.h"

namespace vtlo {

// Solves the n x n system a x = b (a row-major, n * n values) in double
// precision by Gaussian elimination with partial pivoting. False (x
// untouched) when a pivot falls below 1e-12 times the largest element of a:
// the matrix is taken as singular.
bool Solve_Linear_System(std::vector<double> a, std::vector<double> b, int n, std::vector<double>& x);

using Normal_Matrix = std::array<std::array<float, 12>, 12>;  // (i, j) = m[i-1][j-1]
using Normal_Vector = std::array<float, 12>;

// The corrections x of the UB matrix (x1..x9, by rows), the vertical offset
// (x10, in units of the distance), the omega offset (x11, radians) and the
// horizontal offset (x12); with normal_beam 1 the omega offset is not
// refined and x11 takes the horizontal one's place (the accumulation holds
// no offset-offset cross terms, so moving rows 1..9 of column 12 into column
// 11 is the whole reduction). A is used by its upper triangle. The block is
// appended to ".ubm"; a singular system writes no block and prints " => "
// and a message on standard output. A and b are zero on return. True when a
// block was written.
bool Write_UB_Offsets(Normal_Matrix& A, Normal_Vector& b, Normal_Vector& x, int32_t normal_beam);

}  // namespace vtlo
