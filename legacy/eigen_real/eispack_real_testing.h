// Test-only control of VTLO_EISPACK's real part: RATQR's Newton limit, so
// that tests reach its irregular end, and the clock TIME_STAMP reads (the
// limits both parts share are in legacy/eigen_complex/eispack_testing.h).
// Not part of the module's interface; never called by library code.
#pragma once

#include <cstdint>

#include "runtime/vtlo_platform.h"

namespace vtlo_legacy::eispack_testing {

// Sets the Newton transformations RATQR spends on one eigenvalue before its
// iteration counts as ended irregularly (5n + k).
void Set_Ratqr_Newton_Limit(int32_t limit);
void Reset_Ratqr_Newton_Limit();
// TIME_STAMP reads this clock instead of the local time (nullptr: the
// local time again).
void Set_Time_Stamp_Clock(vtlo::Date_Time_Value (*clock)());

}  // namespace vtlo_legacy::eispack_testing
