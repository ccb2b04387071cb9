// The team of a parallel region: the rule that turns a region's work into
// its number of threads, the setting of the share, and the single thread of
// a region inside another.
#include "runtime/vtlo_threads.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace vtlo;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

TEST(Team, RuleTable) {
    struct Case {
        int64_t iterations;
        double work_ns, share_ns;
        int max_threads, team;
    };
    const double s = 8.0e6;
    const std::vector<Case> cases = {
        // fewer than two shares of work: the calling thread alone
        {1000, 0, s, 15, 1},
        {1000, s, s, 15, 1},
        {1000, 2 * s - 1, s, 15, 1},
        // whole shares, rounded down
        {1000, 2 * s, s, 15, 2},
        {1000, 3.9 * s, s, 15, 3},
        {1000, 7 * s, s, 15, 7},
        // at most the threads and the iterations
        {1000, 100 * s, s, 15, 15},
        {1000, Inf, s, 15, 15},
        {4, 100 * s, s, 15, 4},
        {1, 100 * s, s, 15, 1},
        {0, 100 * s, s, 15, 1},
        {-5, 100 * s, s, 15, 1},
        {1000, 100 * s, s, 1, 1},
        {1000, 100 * s, s, 0, 1},
        // an estimate that is no number, or negative: one thread
        {1000, NaN, s, 15, 1},
        {1000, -3 * s, s, 15, 1},
        // a share of 0 (or none): every iteration a thread, up to the limit
        {2, 0, 0, 15, 2},
        {1000, 0, 0, 15, 15},
        {1000, 0, 0, 16, 16},
        {1, 0, 0, 15, 1},
        {1000, 0, -1, 15, 15},
        {1000, 0, NaN, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.iterations) + " iterations, " + std::to_string(c.work_ns) + " ns, share " +
                     std::to_string(c.share_ns) + ", " + std::to_string(c.max_threads) + " threads");
        EXPECT_EQ(Team_For(c.iterations, c.work_ns, c.share_ns, c.max_threads), c.team);
    }
}

TEST(Team, SettingOfTheShare) {
    const std::vector<std::pair<std::optional<std::string>, double>> cases = {
        {std::nullopt, Thread_Share_Ns},
        {"8", 8.0e6},
        {"0", 0.0},
        {"0.5", 0.5e6},
        {"2.5e1", 25.0e6},
        {"", Thread_Share_Ns},
        {" 3", Thread_Share_Ns},
        {"3 ", Thread_Share_Ns},
        {"3ms", Thread_Share_Ns},
        {"-1", Thread_Share_Ns},
        {"nan", Thread_Share_Ns},
        {"inf", Thread_Share_Ns},
        {"1e400", Thread_Share_Ns},
        {"many", Thread_Share_Ns},
    };
    for (const auto& [text, ns] : cases) {
        SCOPED_TRACE(text ? "\"" + *text + "\"" : "not set");
        EXPECT_EQ(Thread_Share_Setting(text), ns);
    }
}

TEST(Team, SizeFollowsTheShareAndTheThreadCount) {
    const int threads = omp_get_max_threads();
    const double before = Set_Thread_Share(1.0e6);
    omp_set_num_threads(6);
    EXPECT_EQ(Thread_Share(), 1.0e6);
    EXPECT_EQ(Team_Size(100, 1.9e6), 1);
    EXPECT_EQ(Team_Size(100, 4.0e6), 4);
    EXPECT_EQ(Team_Size(100, 60.0e6), 6);
    EXPECT_EQ(Team_Size(3, 60.0e6), 3);
    EXPECT_EQ(Set_Thread_Share(-2), 1.0e6);
    EXPECT_EQ(Thread_Share(), 0.0);
    EXPECT_EQ(Team_Size(100, 0), 6);
    Set_Thread_Share(NaN);
    EXPECT_EQ(Thread_Share(), 0.0);
    omp_set_num_threads(1);
    EXPECT_EQ(Team_Size(100, 60.0e6), 1);
    omp_set_num_threads(threads);
    EXPECT_EQ(Set_Thread_Share(before), 0.0);
    EXPECT_EQ(Thread_Share(), before);
}

TEST(Team, RegionInsideAnotherStartsNoTeam) {
    const int threads = omp_get_max_threads();
    const double before = Set_Thread_Share(0);
    omp_set_num_threads(4);
    std::vector<int> inner(2, -1);
#pragma omp parallel num_threads(2)
    inner[static_cast<std::size_t>(omp_get_thread_num())] = Team_Size(1000, 1.0e12);
    EXPECT_EQ(Team_Size(1000, 1.0e12), 4);
    omp_set_num_threads(threads);
    Set_Thread_Share(before);
    for (int t : inner) EXPECT_EQ(t, 1);
}

}  // namespace
