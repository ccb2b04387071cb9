// The commands of tests/tarvo/tarvo_tool.cpp over TarvoLegacy's build, for the
// Python tests of that build.
#include "tests/tarvo/tarvo_tool.cpp"
