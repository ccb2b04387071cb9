// Soltren's peak search (labelling, joining sweeps, sizes, centroids) on one
// scan of 640 x 256 pixels and 400 frames, a Poisson background of mean 1 and
// 2000 Gaussian peaks, threshold 5, against scipy.ndimage.label
// (6-connectivity) with sum_labels and center_of_mass on the same thresholded
// volume, timed in the same run. The volume is written once and read by both
// sides; the numbers of regions found are compared.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "programs/tools/soltren/soltren.h"
#include "runtime/vtlo_platform.h"

namespace {

// The file is loaded before the clock starts, so reading is not timed. Summing the mask over a
// label gives its number of pixels. The line printed holds the time, the number of regions and the
// number of regions of at least 10 pixels, in the order main extracts them.
const char* Scipy_Script = R"(
import sys, time
import numpy as np
from scipy import ndimage
nf, nx, nz = 400, 640, 256
counts = np.fromfile(sys.argv[1], dtype=np.int32).reshape(nf, nx, nz)
t = time.perf_counter()
mask = counts > 5
lab, n = ndimage.label(mask, structure=ndimage.generate_binary_structure(3, 1))
idx = np.arange(1, n + 1)
sizes = ndimage.sum_labels(mask, lab, idx)
inten = ndimage.sum_labels(counts, lab, idx)
com = ndimage.center_of_mass(counts, lab, idx)
dt = time.perf_counter() - t
print(dt, n, int((sizes >= 10).sum()))
)";

}  // namespace

int main() {
    constexpr int nf = 400, nx = 640, nz = 256, npeaks = 2000;
    vtlo::NEXUS_TYPE scan;
    vtlo::INITIALIZE_NEXUS(scan, {nz, nx, nf});
    {
        // The fixed seed makes the same volume on each run with the same library, so timings can
        // be compared.
        std::mt19937 g(7);
        std::poisson_distribution<int32_t> bg(1.0);
        for (std::size_t i = 0; i < scan.counts.size(); ++i) scan.counts.data()[i] = bg(g);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int p = 0; p < npeaks; ++p) {
            // Centres are in the 1-based coordinates of scan.counts, and the widths run from 0.8
            // to 2.0 with heights from 20 to 220.
            const double cz = 1 + u(g) * (nz - 1), cx = 1 + u(g) * (nx - 1), cf = 1 + u(g) * (nf - 1);
            const double s = 0.8 + 1.2 * u(g), amp = 20 + 200 * u(g);
            // A peak is added in a box of 4 pixels either side of its centre, at most 9 x 9 x 9 =
            // 729 pixels, clipped to the volume. With cz = 2.7 the box would start at -2, so i
            // runs from 1 to 6.
            for (int k = std::max(1, int(cf) - 4); k <= std::min(nf, int(cf) + 4); ++k)
                for (int j = std::max(1, int(cx) - 4); j <= std::min(nx, int(cx) + 4); ++j)
                    for (int i = std::max(1, int(cz) - 4); i <= std::min(nz, int(cz) + 4); ++i) {
                        const double r2 = (i - cz) * (i - cz) + (j - cx) * (j - cx) + (k - cf) * (k - cf);
                        // Added on top of the background and of peaks already there, so close
                        // peaks can merge into one region. The cast drops the fraction: a
                        // contribution of 1.9 adds 1.
                        scan.counts(i, j, k) += static_cast<int32_t>(amp * std::exp(-r2 / (2 * s * s)));
                    }
        }
    }
    const std::string stem = vtlo::Join_Path(vtlo::Temp_Folder(), "vtlo_soltren_bench_" + std::to_string(::getpid()));
    const std::string cbin = stem + "_counts.bin", out = stem + ".out";
    {
        std::ofstream c(cbin, std::ios::binary);
        // Written as one block before the search. The script reads it as [frame][x][z], which
        // needs the first index of counts to be the fastest in memory.
        c.write(reinterpret_cast<const char*>(scan.counts.data()), static_cast<std::streamsize>(scan.counts.size() * 4));
        if (!c) {
            std::cerr << "tools_soltren_bench: cannot write the volume\n";
            return 1;
        }
    }
    // The settings keep their defaults, and the comparison holds only while these mean the same as
    // the script's counts > 5 and its 10 pixels.
    vtlo::Soltren_Settings s;
    vtlo::Soltren_Search r;
    // Takes the text output of the search in memory, so no terminal or file output enters the
    // timing.
    std::ostringstream lines;
    const auto t0 = std::chrono::steady_clock::now();
    vtlo::Soltren_Find_Peaks(scan, s, 0, r, lines);
    // Works on the result that Soltren_Find_Peaks left in r, so it has to come second.
    vtlo::Soltren_Compute_Centroids(scan, s, r, lines);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int32_t regions = 0;
    std::string error;
    double theirs = 0;
    long long their_regions = -1, their_peaks = -1;
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Scipy_Script, cbin}, out, &error) == 0) {
        std::ifstream in(out);
        in >> theirs >> their_regions >> their_peaks;
    }
    std::remove(cbin.c_str());
    std::remove(out.c_str());
    // The time is still 0 if the script did not run, and the comparison is given up.
    if (theirs <= 0) {
        std::cerr << "tools_soltren_bench: the scipy reference did not run: " << error << "\n";
        return 1;
    }
    // regions: labels that kept pixels after joining (sizes are counted before the drop)
    std::vector<int32_t> sizes(static_cast<std::size_t>(r.count.labels) + 1, 0);
    for (int32_t v : r.grid)
        if (v > 0) ++sizes[static_cast<std::size_t>(v)];
    // A label that was joined into another has no pixels left and is not counted: sizes of 7, 0
    // and 4 for labels 1 to 3 make two regions. Entry 0 is skipped because labels start at 1.
    for (std::size_t l = 1; l < sizes.size(); ++l) regions += sizes[l] > 0;
    std::printf("Soltren peak search, %d frames of %d x %d pixels, %d peaks, threshold 5\n", nf, nx, nz, npeaks);
    std::printf("  labelling, joining, sizes, centroids  %8.3f s  (%d joining iterations)\n", ours,
                r.count.iterations);
    std::printf("  scipy.ndimage label + sums + centres  %8.3f s\n", theirs);
    std::printf("  regions %d / %lld, peaks of 10 pixels or more %d / %lld: %s\n", regions, their_regions,
                r.count.peaks, their_peaks, regions == their_regions && r.count.peaks == their_peaks ? "equal" : "DIFFER");
    std::printf("  ratio Soltren / scipy = %.3f (target <= 2)%s\n", ours / theirs,
                vtlo_bench::Above(ours / theirs, 2));
    // Success needs both numbers to match the script's; the time ratio does not affect the status.
    return regions == their_regions && r.count.peaks == their_peaks ? 0 : 1;
}
