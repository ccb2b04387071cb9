// The parts the rewriting frame tools share: the check of a scan's counts and
// the spreading of a large pixel's counts over rows at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/tools/joblines/tools_frames.h"

using namespace vtlo;

namespace {
constexpr std::size_t Npix = 256 * 640;
std::size_t At(int z, int x, int f) { return static_cast<std::size_t>(z - 1) + 256 * (x - 1) + Npix * (f - 1); }
}  // namespace

TEST(Frame_Tool_Counts, Values_That_Are_No_Count) {
    struct Change {
        int z, x, f;
        int32_t value;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        int64_t pixels;
        Change first;
    };
    const Case cases[] = {
        {"counts only", {{256, 640, 3, 2147483646}, {1, 1, 1, 0}}, 0, {}},
        {"the type's largest value", {{17, 301, 2, 2147483647}}, 1, {17, 301, 2, 2147483647}},
        {"a negative count", {{256, 640, 3, -1}}, 1, {256, 640, 3, -1}},
        {"several: the first in the frames' order",
         {{5, 9, 3, -16777216}, {200, 600, 2, 2147483647}, {1, 2, 2, -16777211}},
         3,
         {1, 2, 2, -16777211}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> counts(Npix * 3, 1);
        for (const Change& ch : c.changes) counts[At(ch.z, ch.x, ch.f)] = ch.value;
        const Frame_Tool_Bad_Count bad = Find_Bad_Count(counts.data(), 3);
        EXPECT_EQ(bad.pixels, c.pixels);
        if (c.pixels == 0) continue;
        EXPECT_EQ(bad.z, c.first.z);
        EXPECT_EQ(bad.x, c.first.x);
        EXPECT_EQ(bad.frame, c.first.f);
        EXPECT_EQ(bad.value, c.first.value);
    }
    EXPECT_EQ(Find_Bad_Count(nullptr, 0).pixels, 0);
}

TEST(Frame_Tool_Counts, Spread_Over_Categories) {
    // Every count lands somewhere; each category's share within 6 sigma of
    // its probability, over several draws; one binomial draw per category of
    // positive weight but the last.
    const std::vector<double> w = {0.0, 3.0, 0.0, 1.0, 0.5, 0.0, 3.5, 0.0};
    const double total = 8.0;
    const int64_t n = 2000000000;
    Frame_Tool_Random rng;
    for (int run = 0; run < 5; ++run) {
        std::vector<int64_t> got(w.size(), 0);
        int calls = 0;
        Spread_Counts(n, w, rng, [&](std::size_t k, int64_t c) {
            got[k] += c;
            ++calls;
        });
        int64_t sum = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            sum += got[k];
            const double p = w[k] / total;
            EXPECT_NEAR(static_cast<double>(got[k]), n * p, 6 * std::sqrt(n * p * (1 - p)) + 1e-9) << k;
        }
        EXPECT_EQ(sum, n);
        EXPECT_EQ(calls, 4);
    }
    // a single category of weight takes all without a draw
    const uint64_t before = rng.Outputs();
    std::vector<int64_t> got(3, 0);
    Spread_Counts(12345, {0.0, 0.0, 2.0}, rng, [&](std::size_t k, int64_t c) { got[k] += c; });
    EXPECT_EQ(got, (std::vector<int64_t>{0, 0, 12345}));
    EXPECT_EQ(rng.Outputs(), before);
}
