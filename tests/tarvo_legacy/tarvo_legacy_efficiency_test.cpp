// The tests of tests/tarvo/tarvo_efficiency_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoEfficiency TarvoLegacyEfficiency
#include "tests/tarvo/tarvo_efficiency_test.cpp"
