// Test-only control of VTLO_IO_FORMATS: a hook that Legacy_Read_File calls
// with the file name between its counting pass and its reading pass, so that
// tests can change the file there, and the clocks of the magnetic CIF writer
// and of the powder-pattern CIF writer.
// Not part of the module's interface; never called by library code.
#pragma once

#include <string_view>

#include "runtime/vtlo_platform.h"

namespace vtlo_legacy::io_formats_testing {

// nullptr removes the hook.
void Set_Between_Passes_Hook(void (*hook)(std::string_view filename));

// Write_Magnetic_CIF dates its file by this clock instead of the local time
// (nullptr: the local time again).
void Set_Magnetic_CIF_Clock(vtlo::Date_Time_Value (*clock)());

// Write_CIF_Powder_Pattern dates its block by this clock instead of the
// local time (nullptr: the local time again).
void Set_Powder_CIF_Clock(vtlo::Date_Time_Value (*clock)());

}  // namespace vtlo_legacy::io_formats_testing
