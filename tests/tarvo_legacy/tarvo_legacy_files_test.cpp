// The tests of tests/tarvo/tarvo_files_test.cpp, run against TarvoLegacy's
// build (its report lines, its prompt at the normal end, the fatal stop on the
// console that ends the process) under suite names of their own.
#define TarvoStop TarvoLegacyStop
#define TarvoFiles TarvoLegacyFiles
#define TarvoMask TarvoLegacyMask
#include "tests/tarvo/tarvo_files_test.cpp"
