// Legacy_SORT_R on 10^6 random keys and on 10^6 reversed keys, against
// std::sort of an index array by the same keys in the same run. Prints the
// times and ratios (goal: at most 1.5 for random keys, at most 3 for
// reversed ones, where the quicksort's pivots degenerate).
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

using vtlo_bench::Best_Of;

namespace {

void Run(const char* label, const std::vector<float>& keys, double goal) {
    const int n = static_cast<int>(keys.size());
    std::vector<int32_t> indx(keys.size()), ref(keys.size());
    const double t_ours = Best_Of(3, [&] { Legacy_SORT_R(keys, n, indx); });
    const double t_ref = Best_Of(3, [&] {
        std::iota(ref.begin(), ref.end(), 1);
        std::sort(ref.begin(), ref.end(), [&](int32_t a, int32_t b) { return keys[a - 1] < keys[b - 1]; });
    });
    bool ok = !Legacy_Math_Error;
    for (int k = 1; k < n && ok; ++k) ok = keys[indx[k - 1] - 1] <= keys[indx[k] - 1];
    std::printf("Legacy_SORT_R %s x %d: %.4f s | std::sort of indices %.4f s | ratio %.3f (goal <= %.1f)%s%s\n",
                label, n, t_ours, t_ref, t_ours / t_ref, goal, ok ? "" : " NOT SORTED",
                vtlo_bench::Above(t_ours / t_ref, goal));
}

}  // namespace

int main() {
    const int n = 1000000;
    std::mt19937 rng(20261219u);
    std::vector<float> random(n), reversed(n);
    for (auto& x : random) x = std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng);
    for (int i = 0; i < n; ++i) reversed[i] = static_cast<float>(n - i);
    Run("random", random, 1.5);
    Run("reversed", reversed, 3.0);
    return 0;
}
