// Runs the h5py comparison of the NeXus readers (tests/python/HDF5/test_nexus_read.py)
// from CTest, against the test tools of this build, so that the sanitizer
// build reads every good, malformed and hostile fixture too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/vtlo_platform.h"

TEST(NexusH5py, FixturesReadAsH5pyReadsThem) {
    namespace fs = std::filesystem;
    // CTest runs the test programs in <build>/tests
    const fs::path build = fs::current_path().parent_path();
    const fs::path tool = build / "test-tools" / "nexus_tool";
    ASSERT_TRUE(fs::exists(tool)) << "test tool " << tool << " was not built";
    const std::string source = VTLO_SOURCE_DIR;
    ASSERT_EQ(::setenv("VTLO_BUILD_DIR", build.c_str(), 1), 0);
    const std::string log = (build / "test-data" / "nexus_h5py_test.log").string();
    fs::create_directories(build / "test-data");
    std::string error;
    int status = vtlo::Run_Program({"/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                                    source + "/tests/python/HDF5/test_nexus_read.py"},
                                   log, &error);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(status, 0) << error << "\n" << text.str();
}
