// Tests whose outcome depends on the user who runs them.
//
// The suite runs as root and as an ordinary user alike. File permissions do
// not bind root, who reads and writes any file: a test of a read or a write
// that permissions refuse runs that case only where Permissions_Bind()
// holds, and asserts there what the program says to that user (the line
// with the system's reason); where the failure can be reached another way
// too (a seam of the code), that case runs for every user, root included.
// A test program that includes this header carries the CTest label
// "privileged" (tests/CMakeLists.txt, when it configures the build): CI runs
// the programs so labelled once more as an ordinary user, so that neither
// branch goes untried. A privilege of the system (a namespace of its own:
// another host name, a folder bound read-only, a small disk) is taken by the
// Python tests around the program or test tool they run
// (tests/python/privilege.py).
#pragma once

#include <unistd.h>

namespace test_support {

// Whether file permissions bind the running user (false for root).
inline bool Permissions_Bind() { return ::geteuid() != 0; }

}  // namespace test_support
