// Tunor's spot prediction and cost function.
//
// For every reflection the setting angles of its scattering vector come from
// Normal_Beam_Angles (UB for normal beam; X(chi + chi offset) Phi(phi) UB for
// the four-circle); the detector position follows from the angles relative
// to the detector arm: flat (kind 2) x = D tan(dg) - ox, z = D tan(dn) /
// cos(dg) - oz; curved (kind 3) x = D dg pi/180 - ox, z = D tan(dn) - oz,
// D = distance + oy; omega = omega - omega offset, at the turn nearest the
// reflection's observed omega (a spot observed at 190 degrees and one
// calculated at -170 are 0 apart). A reflection gives the
// minimiser three residuals, 4 dx, 4 dz and 4 domega (millimetres and
// degrees), so that its share of the sum of squares is that of its distance
// 4 sqrt(dx^2 + dz^2 + domega^2); the listings and the progress lines show
// distances. (The distance itself as one residual would leave the minimiser
// a Jacobian by forward differences of a square root, which is biased near
// small distances by more than the noise, and the fit would stop short.)
//
// The reflections are predicted, and their residuals formed, on the run's
// team (tunor_records.h), each into its own slot; the sums of the distances
// are taken in the reflections' order afterwards. An evaluation takes again
// what an earlier one computed from the same arguments, to the bit (the
// setting angles of an evaluation that moves only the detector or omega
// offsets, the circle matrices, the detector's trigonometric terms), so
// every number is the one the same arithmetic gives, on any team.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/tunor/tunor_records.h"

namespace vtlo {

// Smallest mean distance of a kept evaluation (1e30 at start).
extern float Best_Distance;
// Copy of the state vector taken when Tunor_Cost is entered.
extern LM_State_Vector Saved_State;
// Phase whose trial cell was refused during the fit (0: none) and the message.
extern int32_t Tunor_Refused_Phase;
extern std::string Tunor_Refused_Msg;
// Evaluations of the cost with iflag 1 or 2 during the fit.
extern int32_t Tunor_Evaluations;

void Reset_Tunor_Cost();

// Nanoseconds of one thread for the prediction of one reflection (its
// setting angles and detector position), on this machine, as the
// evaluations of a fit average it (one that moves only the detector or
// omega offsets takes the setting angles again).
inline constexpr double Tunor_Predict_Ns = 150.0;

// Residuals of one reflection: (4 dx, 4 dz, 4 domega).
inline constexpr int32_t Tunor_Components = 3;

// The cost routine of LM_DIF: m = Tunor_Components residuals a reflection,
// reflection by reflection.
void Tunor_Cost(int32_t m, int32_t n, Vec_View<const float> x, Vec_View<float> fvec, int32_t& iflag);
// A trial point: the current point with its element j (from 1) set to value.
struct Trial_Point {
    int32_t j = 0;
    float value = 0.0f;
};

// The residuals at several trial points at once, those of point k into
// column k (from 1) of out, each as Tunor_Cost with iflag 2 gives them at
// that point, and the records left as those calls in turn would leave them
// (evaluations counted, the state vector restored, the first refused cell
// noted). A point whose trial cell is refused ends them there: iflag -1,
// its column and the later ones left as they are; returns the number of
// points evaluated before it (all of them when none).
int32_t Tunor_Cost_Points(int32_t m, int32_t n, Vec_View<const float> x, const std::vector<Trial_Point>& points,
                          Mat_View<float> out, int32_t& iflag);
// The forward-difference columns of LM_DIF at once (LM_Columns): the
// residuals at x + h(j) e(j) into column j of fjac.
int32_t Tunor_Cost_Columns(int32_t m, int32_t n, Vec_View<const float> x, Vec_View<const float> h,
                           Mat_View<float> fjac, int32_t& iflag);
// Build_Cells_And_UB, then the prediction of every reflection.
void Predict_Spots();
void Predict_Spots_4C();
void Predict_Spots_NB();
void Predict_Spot_NB(int32_t i, const Tunor_Reflection& r, const Mat3& ub);

// Where a beam at gamma, nu meets the detector whose arm stands at gD, nD
// (direction not read). status -1 when the spot falls off the detector or the
// kind is neither 2 nor 3.
void Spot_On_Detector(const DIFFRACTOMETER_TYPE& instr, int32_t origin, int32_t direction, float gd, float nd,
                      float& px, float& pz, float& xd, float& zd, float& gamma, float& nu, int32_t& status);
// direction 0: pixel to angles; otherwise as Spot_On_Detector.
void Detector_Convert(const DIFFRACTOMETER_TYPE& instr, int32_t origin, int32_t direction, float gd, float nd,
                      float& px, float& pz, float& xd, float& zd, float& gamma, float& nu, int32_t& status);
void Flip_Pixel_Origin(int32_t origin, int32_t nx, int32_t nz, float& x, float& z);

// The detector position of a beam at dg, dn relative to the arm (degrees):
// false for a kind other than 2 or 3.
bool Detector_Position(const DIFFRACTOMETER_TYPE& instr, float dg, float dn, float& xc, float& zc);

}  // namespace vtlo
