// Lumeth's random numbers, the job reader and the realignment of one frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "programs/tools/lumeth/lumeth.h"

using namespace vtlo;

TEST(Lumeth_Random, Draws_Of_The_Standard_Generator) {
    // numpy: RandomState(5489).random_sample(3), the same outputs in pairs
    Lumeth_Random r;
    EXPECT_EQ(r.Next(), 0.8147236863931789);
    EXPECT_EQ(r.Next(), 0.9057919370756192);
    EXPECT_EQ(r.Next(), 0.12698681629350606);
    EXPECT_EQ(Lumeth_Random::From_Outputs(3499211612u, 581869302u), 0.8147236863931789);
    // the largest outputs stay below 1
    const double top = Lumeth_Random::From_Outputs(0xffffffffu, 0xffffffffu);
    EXPECT_LT(top, 1.0);
    EXPECT_EQ(top, 1.0 - 0x1p-53);
    EXPECT_EQ(Lumeth_Random::From_Outputs(0, 0), 0.0);
}

TEST(Lumeth_Job, Keywords_And_Errors) {
    struct Case {
        std::vector<std::string> lines;
        int status;
        std::vector<std::string> scans;
    };
    const Case cases[] = {
        {{"FIT a.fit", "scans 2", "s1.nxs extra", "'s 2.nxs'", "eff e.eff"}, 0, {"s1.nxs", "s 2.nxs"}},
        {{"fit a.fit", "scans 0"}, 0, {}},
        {{"fit a.fit"}, 0, {}},
        {{"fit a.fit", "scans 3", "a", "b"}, 1, {}},          // more scans than lines
        {{"fit a.fit", "scans 1", "a", "scans 1", "b"}, 1, {}},  // a second scans line
        {{"fit", "scans 1", "a"}, 1, {}},                      // fit value unreadable
        {{"fit a.fit", "eff", "scans 1", "a"}, 1, {}},          // eff value unreadable
        {{"scans x", "a"}, 1, {}},
        {{"scans -1"}, 1, {}},
        {{"scans 1", "  "}, 1, {}},
    };
    for (const Case& c : cases) {
        Lumeth_Job job;
        EXPECT_EQ(Lumeth_Read_Job(c.lines, job), c.status) << c.lines[0] << " / " << c.lines.size();
        if (c.status == 0) {
            EXPECT_EQ(job.scans, c.scans);
        }
    }
    Lumeth_Job job;
    ASSERT_EQ(Lumeth_Read_Job({"  fit a.fit", "eff e.eff"}, job), 0);
    EXPECT_FALSE(job.fit_given);
    EXPECT_TRUE(job.eff_given);
    EXPECT_EQ(job.eff_file, "e.eff");
}

TEST(Lumeth_Align, Identity_Shift_And_Range) {
    std::vector<int32_t> frame(256 * 640, 0);
    frame[0] = 3;              // (1, 1)
    frame[255] = 2;            // (256, 1)
    frame[256 * 5 + 100] = 7;  // (101, 6)
    const std::vector<int32_t> start = frame;
    Lumeth_Fit fit(640, {0, 0, 0, 0, 1, 0});
    Lumeth_Random rng;
    std::vector<int64_t> work;
    ASSERT_TRUE(Lumeth_Align_Frame(frame.data(), fit, rng, work));
    EXPECT_EQ(frame, start);
    Lumeth_Fit up(640, {0, 0, 0, 0, 1, 1});
    ASSERT_TRUE(Lumeth_Align_Frame(frame.data(), up, rng, work));
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 3);
    EXPECT_EQ(frame[255], 0);  // row 256's counts dropped
    EXPECT_EQ(frame[256 * 5 + 101], 7);
    Lumeth_Fit nan(640, {0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 0});
    ASSERT_TRUE(Lumeth_Align_Frame(frame.data(), nan, rng, work));
    for (int32_t v : frame) EXPECT_EQ(v, 0);
}
