// The parts the rewriting frame tools share: the spreading of a large
// pixel's counts over rows at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/tools/joblines/tools_frames.h"

using namespace vtlo;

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
