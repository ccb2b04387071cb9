// The configuration readers' table tests of tests/tarvo, run against
// TarvoLegacy's build (the cases carry that build's expectations where its
// rules differ), under suite names of their own.
#include <gtest/gtest.h>

#include "programs/tarvo/tarvo_adapter.h"

TEST(TarvoLegacyBuildSwitch, IsTheOlderBuild) {
    EXPECT_TRUE(vtlo::Tarvo_Legacy_Build());
    EXPECT_FALSE(vtlo::Tarvo_Reads_Nexus());
}

#define TarvoKeywordReader TarvoLegacyKeywordReader
#define TarvoFixedReader TarvoLegacyFixedReader
#include "tests/tarvo/tarvo_config_test.cpp"
