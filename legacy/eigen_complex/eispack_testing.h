// Test-only control of VTLO_EISPACK: lowers TQL2's iteration limit so that
// tests can reach its failure return, which no input reaches reliably.
// Not part of the module's interface; never called by library code.
#pragma once

#include <cstdint>

namespace vtlo_legacy::eispack_testing {

// Sets the limit of QL iterations per eigenvalue (30 normally).
void Set_Tql2_Iteration_Limit(int32_t limit);
// Back to 30.
void Reset_Tql2_Iteration_Limit();

}  // namespace vtlo_legacy::eispack_testing
