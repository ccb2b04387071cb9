// Test-only control of VTLO_IO_FORMATS: a hook that Legacy_Read_File calls
// with the file name between its counting pass and its reading pass, so that
// tests can change the file there.
// Not part of the module's interface; never called by library code.
#pragma once

#include <string_view>

namespace vtlo_legacy::io_formats_testing {

// nullptr removes the hook.
void Set_Between_Passes_Hook(void (*hook)(std::string_view filename));

}  // namespace vtlo_legacy::io_formats_testing
