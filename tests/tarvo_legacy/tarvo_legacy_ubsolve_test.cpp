// The tests of tests/tarvo/tarvo_ubsolve_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoSolver TarvoLegacySolver
#define TarvoUBSolution TarvoLegacyUBSolution
#include "tests/tarvo/tarvo_ubsolve_test.cpp"
