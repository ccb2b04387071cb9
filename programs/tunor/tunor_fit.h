// Tunor's fit: which of the parameters the job varies the spots determine,
// and the least-squares fit of those that they do.
//
// A varied parameter is not determined by the data when no spot depends on
// it (a propagation-vector component whose index is 0 on every spot, the
// chi offset of a normal-beam job) or when the other varied parameters
// explain its column of the Jacobian up to a share of 1e-4 of its length
// squared (Undetermined_Columns, foundation/vtlo_maths.h: the wavelength with
// all three cell lengths, the omega offset with phiz in normal beam). The
// orienting angles are judged first, then the other parameters in the order
// of the state vector, so that of parameters the data cannot separate the
// later one is left out (the omega offset rather than phiz, c rather than a).
// Such a parameter keeps its start value and gets no standard deviation; the
// others are fitted as in the job without it: the same start, the same
// conditions, and an evaluation limit left to the default counts only the
// parameters fitted.
//
// Two Jacobians are judged. The one at the start, by forward differences of
// two steps (the fit's own step h and 4 h): a column whose differences do not
// grow with the step is rounding, not a dependence, and counts as zero. And
// the last one of the fit (its curvature matrix): a parameter found there
// makes the fit start again from the start values without it, after a line
// that says so.
#pragma once

#include <string>
#include <vector>

namespace vtlo {

// Entry i of the state vector is varied by the job but not determined by the
// data (sized to the state vector by Find_Undetermined).
extern std::vector<bool> Tunor_Undetermined;

// Judges the varied parameters at the start values (the state vector filled
// and in the instrument), leaves the codes of those not determined at 0 and
// sets nfree and, when the job left it to the default, maxfun for the others.
// The cost's counters and the kept evaluations are as before it.
void Find_Undetermined();

// The fit: LM_DIF on the determined parameters; after it the codes of the
// parameters not determined are 1 again, their values their start values and
// their deviations 0.
void Tunor_Fit(float& chi2, std::string& info_text);

// The names of the varied parameters not determined by the data, joined by
// ", " ("" when none).
std::string Undetermined_Names();

// The warning line of the final block ("" when every varied parameter is
// determined).
std::string Undetermined_Warning();

}  // namespace vtlo
