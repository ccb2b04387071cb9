// Test-only control of VTLO_EISPACK's complex part and of what both parts
// share: lowers the iteration limits so that tests can reach their failure
// returns, which no finite input reaches reliably (the real part's own in
// legacy/eigen_real/eispack_real_testing.h).
// Not part of the module's interface; never called by library code.
#pragma once

#include <cstdint>

namespace vtlo_legacy::eispack_testing {

// Sets the limit of iterations per eigenvalue (30 normally) of the QL
// routines: TQL2, TQLRAT, TQL1, IMTQL1, IMTQL2 and IMTQLV; and per singular
// value of the QR steps of SVD and MINFIT.
void Set_Ql_Iteration_Limit(int32_t limit);
// Back to 30.
void Reset_Ql_Iteration_Limit();
// Sets the steps per order of the budget that one call of the LR and QR
// iterations (COMLR, COMLR2, COMQR, COMQR2, HQR, HQR2) or of QZIT shares
// (30 normally: 30 n).
void Set_Iteration_Budget(int32_t per_order);
void Reset_Iteration_Budget();
// Sets the growth that the fifth and last solve of TINVIT's and TSTURM's
// inverse iteration must reach (1/8 normally; 1 holds it to the growth of
// the four before, so that a vector of an eigenvalue a little off fails).
void Set_Last_Solve_Growth(double growth);
void Reset_Last_Solve_Growth();

}  // namespace vtlo_legacy::eispack_testing
