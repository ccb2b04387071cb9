// Test-only control of VTLO_DIFFRACTION_PATTERNS: makes the next allocation
// of a pattern's arrays fail as if memory could not be obtained, and lets a
// writer's output fail after it was opened, which no ordinary input reaches.
// Not part of the module's interface; never called by library code.
#pragma once

namespace vtlo_legacy::pattern_testing {

// The next Legacy_Allocate_Diffraction_Pattern finds no memory.
void Fail_Next_Allocation();

// The write of line number line (1-based) of the next file a writer writes
// fails; 0 makes its close fail instead.
void Fail_Next_Write(int line);

}  // namespace vtlo_legacy::pattern_testing
