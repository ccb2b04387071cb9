// Shared pieces of the propagation-vector group sources.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo::kvec_work {

// The row vector k.R of the rotation part R of op (rows and columns 1..3,
// each element through Rational_Real): component j is the sum over m of
// k_m R(m, j), in that order from 0, in 4-byte reals. Zero for an operator
// without a 3 x 3 rotation part.
std::array<float, 3> Times_Rotation(const std::array<float, 3>& k, const SYMM_OPER_TYPE& op);
// Operators a propagation-vector group examines: numops for a group without
// centre of symmetry (centred 1), 2 numops otherwise.
int32_t Examined_Operators(const SPG_TYPE& g);
// Symbol of operator p (1-based) without trailing blanks; "" outside 1..multip.
std::string Operator_Symbol(const SPG_TYPE& g, int32_t p);

}  // namespace vtlo::kvec_work
