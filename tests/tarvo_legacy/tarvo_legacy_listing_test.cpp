// The tests of tests/tarvo/tarvo_listing_test.cpp, run against TarvoLegacy's build
// under suite names of their own.
#define TarvoListing TarvoLegacyListing
#include "tests/tarvo/tarvo_listing_test.cpp"
