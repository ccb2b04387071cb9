// The tests of tests/tarvo/tarvo_checks_test.cpp, run against TarvoLegacy's
// build (the older numor locator and folder setting, the older instrument
// module's error record) under a suite name of its own.
#define TARVO_TEST_LEGACY 1
#define TarvoChecks TarvoLegacyChecks
#include "tests/tarvo/tarvo_checks_test.cpp"
