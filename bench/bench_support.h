// Pieces shared by the benchmark programs: the best-of timing loop, the mark
// of a figure over its target, the plain line-by-line reader the numor
// benchmarks measure against, and the Python text that makes the counts of
// the NeXus scan benchmarks.
#pragma once

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>

namespace vtlo_bench {

// "  ABOVE TARGET" when a figure is over its target (value <= target wanted),
// "" otherwise: the mark a benchmark puts at the end of such a figure's line,
// which tools/bench.sh gathers. A figure that is no number is over.
inline const char* Above(double value, double target) { return value <= target ? "" : "  ABOVE TARGET"; }
// The same for a target that the figure must stay below (value < bound).
inline const char* Not_Below(double value, double bound) { return value < bound ? "" : "  ABOVE TARGET"; }

// The shortest wall time of `runs` calls of f, in seconds.
inline double Best_Of(int runs, const auto& f) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// The reference of the numor readers: every line of the file read and every
// 8-character field converted to an integer with std::from_chars (leading
// blanks skipped); returns the sum of the fields.
inline long long Plain_Read(const std::string& path) {
    std::ifstream in(path);
    long long sum = 0;
    for (std::string line; std::getline(in, line);) {
        for (std::size_t a = 0; a + 8 <= line.size(); a += 8) {
            const char* p = line.data() + a;
            const char* e = p + 8;
            while (p < e && *p == ' ') ++p;
            int v = 0;
            std::from_chars(p, e, v);
            sum += v;
        }
    }
    return sum;
}

// Python lines that leave in `counts` (numpy, int32) the scan of the NeXus
// benchmarks: nf x nx x nz = 400 x 640 x 256, a Poisson background of mean 3
// from a fixed seed and three Gaussian peaks. A script goes on from here.
inline constexpr const char* Nexus_Scan_Counts = R"(
import sys, numpy as np
nf, nx, nz = 400, 640, 256
rng = np.random.default_rng(12345)
counts = rng.poisson(3.0, size=(nf, nx, nz)).astype(np.int32)
f_, x_, z_ = np.ogrid[0:nf, 0:nx, 0:nz]
for (pf, px, pz, height) in [(100, 200, 80, 5000), (250, 420, 150, 20000), (330, 90, 200, 800)]:
    counts += (height * np.exp(-((f_ - pf) ** 2 / 18.0 + (x_ - px) ** 2 / 8.0 + (z_ - pz) ** 2 / 8.0))).astype(np.int32)
)";

}  // namespace vtlo_bench
