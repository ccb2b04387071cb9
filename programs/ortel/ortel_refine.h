// Ortel: the observed/calculated table, the normal-equation solver and the
// least-squares refinement of the orientation (three dial angles), and on
// request the wavelength, the cell and the zero offsets, with
// finite-difference derivatives.
//
// The model is evaluated in float; the normal sums and the solver work in
// double. Residuals and derivative differences of angles are taken within
// one turn.
//
// A refined parameter the reflections do not determine is left at its start
// value and out of the normal equations, so that the others are refined as
// in the job that holds it fixed: its column of derivatives is zero, or the
// part of it the columns judged before it do not explain is at most 1e-4 of
// its length squared (Undetermined_Columns, foundation/vtlo_maths.h; the
// three dial angles are judged first, then the entries in their order). In
// the first cycle each entry is also stepped back by the increment, and the
// judgement is made on central differences (one-sided differences that
// disagree are rounding and count as no dependence); in every later cycle on
// the normal matrix, and an entry found only there makes the refinement start
// again from the start values without it. The final table lists it as not
// determined by the data and one warning line names it. A normal matrix of
// the determined entries that cannot be solved, or no entry determined
// (every reflection false), stops the run (Ortel_Stop, status 1) after
// "  ERROR : *** LSQ Matrix determinant is nul ***".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

using Ortel_Calc = std::vector<std::array<float, 3>>;

// Differences o - c and the false flag against the maximum (radians); the
// whole-turn rule may replace c[1]. Check_Deviations divides position
// differences by DS0 for the area geometries.
void Check_Deviations(const Ortel_Job& s, const std::array<float, 3>& o, std::array<float, 3>& c,
                      std::array<float, 3>& r, bool& is_false, float maximum);
void Check_Deviations_NB(const Ortel_Job& s, const std::array<float, 3>& o, std::array<float, 3>& c,
                         std::array<float, 3>& r, bool& is_false, float maximum);

// Calculated triples of every reflection; mode 0 (table mode) also writes
// the observed/calculated table on stream, sets false_flags, MeanDeviations
// and FalseCount.
void Compare_Obs_Calc(Ortel_Job& s, int32_t stream, int32_t mode, int32_t cycle, Ortel_Calc& calc,
                      std::vector<uint8_t>& false_flags);

// Inverts the n x n matrix held by columns (a[(j-1)*lda + i-1], column n+1
// the right-hand side) by Gauss-Jordan elimination with pivoting in the
// column, on the matrix scaled to unit diagonal. Returns false for a
// singular matrix (a diagonal element <= 1e-30, a scaled pivot <= 1e-8 or
// not finite); a is then left partly eliminated. det: the determinant of
// the unscaled matrix, sign included.
bool Solve_Normal_Equations(std::vector<double>& a, int32_t n, int32_t lda, double& det);

// The refinement of the accepted job; leaves the refined values, the UB of
// the final pass and the standard deviations in the job state.
void Fit_UB_Offsets(Ortel_Job& s);

}  // namespace vtlo
