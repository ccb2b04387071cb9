// The tests of tests/tarvo/tarvo_library_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoLibrary TarvoLegacyLibrary
#define TarvoListings TarvoLegacyListings
#define TarvoRunFromMemory TarvoLegacyRunFromMemory
#include "tests/tarvo/tarvo_library_test.cpp"
