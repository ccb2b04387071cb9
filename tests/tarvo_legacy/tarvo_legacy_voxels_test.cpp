// The tests of tests/tarvo/tarvo_voxels_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoBackground TarvoLegacyBackground
#define TarvoBox TarvoLegacyBox
#define TarvoClasses TarvoLegacyClasses
#define TarvoLibrary TarvoLegacyLibrary
#define TarvoOffsets TarvoLegacyOffsets
#include "tests/tarvo/tarvo_voxels_test.cpp"
