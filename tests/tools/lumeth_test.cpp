// Lumeth's random numbers, the job reader and the realignment of one frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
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
        std::string why;  // "" when the job is read
        std::vector<std::string> scans;
    };
    const Case cases[] = {
        {{"FIT a.fit", "scans 2", "s1.nxs extra", "'s 2.nxs'", "eff e.eff"}, "", {"s1.nxs", "s 2.nxs"}},
        {{"fit a.fit"}, "", {}},
        // comment lines inside the list are passed over; a name with a blank in quotes
        {{"scans 2", "! first", "\"my data/scan F.nxs\"", "  # next", "b"}, "", {"my data/scan F.nxs", "b"}},
        {{"scans 2", "a", "! b"}, "scans 2 is followed by 1 line", {}},
        {{"scans 2", "a", "! b", "  ", "c"}, "scans 2: line 4 names no scan", {}},
        // a line that cannot be used names its keyword and value as written
        {{"fit a.fit", "scans 3", "a", "b"}, "scans 3 is followed by 2 lines", {}},
        {{"fit a.fit", "scans 1", "a", "scans 1", "b"}, "scans 1 is a second scans line", {}},
        {{"fit", "scans 1", "a"}, "fit names no file", {}},
        {{"fit a.fit", "eff", "scans 1", "a"}, "eff names no file", {}},
        {{"scans x", "a"}, "scans x cannot be read as a whole number", {}},
        {{"fit a.fit", "scans 0"}, "scans 0 must be at least 1", {}},
        {{"scans -1"}, "scans -1 must be at least 1", {}},
        {{"scans 1e300", "a"}, "scans 1e300 is beyond the largest whole number, 2147483647", {}},
        {{"scans nan", "a"}, "scans nan must be a whole number", {}},
        // the count and nothing more: a decimal comma, a number left over or
        // a count left null is named with its line
        {{"fit a.fit", "scans 2,5", "a", "b"},
         "scans 2,5 on line 2 holds more numbers than the one value scans takes: a decimal is written with a point",
         {}},
        {{"scans 1 2", "a"}, "scans 1 2 on line 1 holds more numbers than the one value scans takes", {}},
        {{"scans=,1", "a"}, "scans=,1 on line 1 leaves the value of scans empty: a comma with nothing before it gives "
                            "no value",
         {}},
        {{"scans 1", "  "}, "scans 1: line 2 names no scan", {}},
        // a line after the list that is no keyword (a scan not counted), up
        // to the next keyword line, indented or not
        {{"scans 1", "sF.nxs", "", "# next", "sG.nxs"},
         "scans 1 is followed by more lines than it counts: line 5, sG.nxs, is no keyword (count it, or make it a "
         "comment)",
         {}},
        {{"scans 1", "sF.nxs", "  fit a.fit"}, "", {"sF.nxs"}},
        // a list one short whose next line is a keyword: the keyword is no scan
        {{"fit a.fit", "scans 2", "sF.nxs", "eff e.eff"}, "scans 2 is followed by 1 line", {}},
        {{"fit a.fit", "scans 2", "sF.nxs", "! c", "  SCANS 1", "sG.nxs"}, "scans 2 is followed by 1 line", {}},
        {{"scans 1", "sF.nxs", "fit a.fit", "sG.nxs"}, "", {"sF.nxs"}},
        // "=", ":" and "," separate a keyword from its values
        {{"scans=2", "a", "b", "fit: a.fit", "eff,e.eff"}, "", {"a", "b"}},
        // another character glues the keyword into an unknown word: the job
        // stops, naming it (after a scan list too, which it ends)
        {{"fit;a.fit", "scans 1", "a"}, "fit;a.fit is read as an unknown word: a blank or a tab ends a keyword", {}},
        {{"fit a.fit", "scans 1", "a", "EFF/e.eff"},
         "EFF/e.eff is read as an unknown word: a blank or a tab ends a keyword", {}},
    };
    for (const Case& c : cases) {
        Lumeth_Job job;
        EXPECT_EQ(Lumeth_Read_Job(c.lines, job), c.why) << c.lines[0] << " / " << c.lines.size();
        if (c.why.empty()) {
            EXPECT_EQ(job.scans, c.scans);
        }
    }
    Lumeth_Job job;
    ASSERT_EQ(Lumeth_Read_Job({"  fit a.fit", "eff e.eff"}, job), "");
    EXPECT_TRUE(job.fit_given);
    EXPECT_EQ(job.fit_file, "a.fit");
    EXPECT_TRUE(job.eff_given);
    EXPECT_EQ(job.eff_file, "e.eff");
    EXPECT_EQ(job.notes, std::vector<std::string>{});
    // a second eff line naming another file is taken, and said: the file
    // it names is the one read (or, missing, said so by the run)
    Lumeth_Job twice;
    ASSERT_EQ(Lumeth_Read_Job({"fit a.fit", "eff e.eff", "scans 1", "a", "eff missing.dat", "fit a.fit"}, twice,
                              "lumeth.vtl"),
              "");
    EXPECT_EQ(twice.eff_file, "missing.dat");
    EXPECT_EQ(twice.notes, std::vector<std::string>{"eff is given twice in lumeth.vtl with different values (line 2: "
                                                     "eff e.eff; line 5: eff missing.dat): line 5, the last, is taken"});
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

TEST(Lumeth_Align, Row_Weights_Of_A_Pixel) {
    // weights[u] of rows u = 0..255 (row u + 1) and [256] dropped, for s on
    // [z - 1, z); the lengths worked out by hand
    const double inf = std::numeric_limits<double>::infinity();
    const double q = 0.70710678118654752;  // 1 - 2 (0.5 - sqrt(1/8))
    struct Case {
        const char* name;
        std::array<double, 6> c;
        int z;
        std::vector<std::pair<int, double>> want;
    };
    const Case cases[] = {
        {"identity", {0, 0, 0, 0, 1, 0}, 10, {{9, 1.0}}},
        {"half a row up", {0, 0, 0, 0, 1, 0.5}, 10, {{9, 0.5}, {10, 0.5}}},
        {"stretched over two rows", {0, 0, 0, 0, 2, 0}, 10, {{18, 0.5}, {19, 0.5}}},
        {"falling, half beyond row 256", {0, 0, 0, 0, -1, 300.5}, 45, {{255, 0.5}, {256, 0.5}}},
        {"(-1, 0) truncates to row 1", {0, 0, 0, 0, 1, -3}, 3, {{0, 1.0}}},
        {"[0, 1) is row 1 too", {0, 0, 0, 0, 1, -3}, 4, {{0, 1.0}}},
        {"below -1: dropped", {0, 0, 0, 0, 1, -3}, 2, {{256, 1.0}}},
        {"constant", {0, 0, 0, 0, 0, 7.25}, 100, {{7, 1.0}}},
        // 100.5 + 4 (s - 9.5)^2: a turning point inside the pixel, row 101 at both ends
        {"parabola crossing a level twice", {0, 0, 0, 4, -76, 461.5}, 10, {{100, q}, {101, 1 - q}}},
        {"infinite coefficient", {inf, 0, 0, 0, 1, 0}, 10, {{256, 1.0}}},
        {"coefficient not a number", {0, 0, 0, 0, 1, std::nan("")}, 10, {{256, 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> w;
        Lumeth_Row_Weights(c.c, c.z, w);
        ASSERT_EQ(w.size(), 257u);
        std::vector<double> want(257, 0.0);
        for (const auto& [u, v] : c.want) want[static_cast<std::size_t>(u)] = v;
        for (std::size_t u = 0; u < 257; ++u) EXPECT_NEAR(w[u], want[u], 1e-12) << "row index " << u;
    }
}

namespace {

// A frame of a few counts, pixel (z, x) at frame[(z - 1) + 256 (x - 1)].
std::vector<int32_t> Sparse_Frame() {
    std::vector<int32_t> frame(256 * 640, 0);
    for (std::size_t i = 0; i < frame.size(); i += 97) frame[i] = static_cast<int32_t>(i % 5);
    return frame;
}

int64_t Sum(const std::vector<int32_t>& v) {
    int64_t s = 0;
    for (int32_t c : v) s += c;
    return s;
}

}  // namespace

TEST(Lumeth_Align, Draws_Do_Not_Grow_With_A_Large_Count) {
    // Every count of a pixel up to the draw limit takes a draw (two outputs);
    // a larger pixel takes a few binomial draws, whatever its count.
    const std::size_t big = (17 - 1) + 256 * (301 - 1);  // z = 17, x = 301
    const Lumeth_Fit shift(640, {0, 0, 0, 0, 1, 1});
    const Lumeth_Fit half(640, {0, 0, 0, 0, 1, 0.5});
    struct Case {
        const char* name;
        bool halves;  // the half-row fit, else the one-row shift
        int32_t count;
        uint64_t extra;  // outputs beyond those of the sparse counts (at most, above the limit)
    };
    const Case cases[] = {
        {"at the limit, drawn count by count", false, Frame_Tool_Draw_Limit, 2 * uint64_t(Frame_Tool_Draw_Limit)},
        {"above the limit, one row", false, Frame_Tool_Draw_Limit + 1, 0},
        {"largest count, one row", false, 2147483646, 0},
        {"largest count, two rows", true, 2147483646, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> sparse = Sparse_Frame();
        std::vector<int32_t> frame = sparse;
        frame[big] = c.count;
        Lumeth_Random rng;
        std::vector<int64_t> work;
        ASSERT_TRUE(Lumeth_Align_Frame(frame.data(), c.halves ? half : shift, rng, work));
        const uint64_t drawn = 2 * static_cast<uint64_t>(Sum(sparse));
        if (c.count == Frame_Tool_Draw_Limit) {
            EXPECT_EQ(rng.Outputs(), drawn + c.extra);
        } else {
            EXPECT_GE(rng.Outputs(), drawn);
            EXPECT_LE(rng.Outputs(), drawn + c.extra);
        }
        if (!c.halves) {
            // the whole pixel one row up, every other count too (row 256's dropped)
            int64_t top = 0;
            for (std::size_t x = 0; x < 640; ++x) top += sparse[255 + 256 * x];
            EXPECT_EQ(frame[big + 1], c.count);
            EXPECT_EQ(Sum(frame), Sum(sparse) + c.count - top);
        } else {
            // half to its own row, half to the next: binomial, within 6 sigma
            const double sigma = std::sqrt(c.count * 0.25);
            EXPECT_NEAR(static_cast<double>(frame[big]), c.count * 0.5, 6 * sigma + 10);
            EXPECT_NEAR(static_cast<double>(frame[big + 1]), c.count * 0.5, 6 * sigma + 10);
        }
    }
}
