// The tests of tests/tarvo/tarvo_reflection_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoFlags TarvoLegacyFlags
#define TarvoReflectionLine TarvoLegacyReflectionLine
#include "tests/tarvo/tarvo_reflection_test.cpp"
