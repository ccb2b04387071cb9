// Lumeth's redistribution of one 256 x 640 scan of 200 frames, mean 20 counts
// per pixel, against a vectorised numpy implementation of the same map with
// the same draws (frame by frame), timed in the same run. Both results are
// checked to be equal through a weighted checksum. Then 20 of its frames
// again, each with one pixel at 2147483647 counts, against the same frames as
// they were: the work of a frame does not grow with its counts.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "programs/tools/lumeth/lumeth.h"
#include "runtime/vtlo_platform.h"

namespace {

// Each count becomes one entry, in pixel order with z fastest, and takes one random number, so a
// pixel of 3 counts takes three draws in a row. The checksums can agree only if the C++ side draws
// in the same order. The fit is evaluated from the fifth power down to the constant. Truncation is
// towards zero, so positions above -1 and below 0 land in channel 0, and 255.9 lands in 255.
const char* Numpy_Script = R"(
import sys, time
import numpy as np
nf, nx, nz = 200, 640, 256
counts = np.fromfile(sys.argv[1], dtype=np.int32).reshape(nf, nx, nz)
fit = np.fromfile(sys.argv[2], dtype=np.float64).reshape(nx, 6)
rs = np.random.RandomState(5489)
zs = np.tile(np.arange(nz), nx)
xs = np.repeat(np.arange(nx), nz)
check = 0
w = (np.arange(nx * nz, dtype=np.int64) % 1000) + 1
t = time.perf_counter()
for f in range(nf):
    n = counts[f].ravel()
    zi, xi = np.repeat(zs, n), np.repeat(xs, n)
    s = zi + rs.random_sample(zi.size)
    c = fit[xi]
    p = ((((c[:, 0] * s + c[:, 1]) * s + c[:, 2]) * s + c[:, 3]) * s + c[:, 4]) * s + c[:, 5]
    ok = (p > -1.0) & (p < 256.0)
    new = np.bincount(xi[ok] * nz + np.trunc(p[ok]).astype(np.int64), minlength=nz * nx)
    check += int((new * w).sum())
dt = time.perf_counter() - t
print(dt, check)
)";

}  // namespace

int main() {
    constexpr int nf = 200, nx = vtlo::Lumeth_Nx, nz = vtlo::Lumeth_Nz;
    const std::size_t npix = static_cast<std::size_t>(nx) * nz;
    // Laid out as [frame][x][z] with z fastest, pixel (x, z) of frame f being at npix * f + nz * x
    // + z; the script's reshape relies on this.
    std::vector<int32_t> counts(npix * nf);
    {
        // Fixed seeds here and for the fit give the same input on each run with the same library.
        std::mt19937 g(1);
        std::poisson_distribution<int32_t> pois(20.0);
        for (auto& c : counts) c = pois(g);
    }
    vtlo::Lumeth_Fit fit(nx);
    {
        std::mt19937 g(2);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // Six coefficients for each x, highest power first, close to the identity map. At s = 100
        // each of the four higher terms adds at most 0.1, the slope at most 1 and the constant at
        // most 2.5, so a count moves by no more than 3.9 channels there.
        for (auto& c : fit) c = {u(g) * 1e-11, u(g) * 1e-9, u(g) * 1e-7, u(g) * 1e-5, 1 + u(g) * 0.01, u(g) * 2.5};
    }
    const std::string stem =
        vtlo::Join_Path(vtlo::Temp_Folder(), "vtlo_lumeth_bench_" + std::to_string(::getpid()));
    const std::string cbin = stem + "_counts.bin", fbin = stem + "_fit.bin", out = stem + ".out";
    {
        // The inputs are written before the timed loop because that loop changes counts in place;
        // the script has to start from the unaligned frames.
        std::ofstream c(cbin, std::ios::binary), f(fbin, std::ios::binary);
        c.write(reinterpret_cast<const char*>(counts.data()), static_cast<std::streamsize>(counts.size() * 4));
        for (const auto& r : fit) f.write(reinterpret_cast<const char*>(r.data()), 6 * sizeof(double));
        if (!c || !f) {
            std::cerr << "tools_lumeth_bench: cannot write the inputs\n";
            return 1;
        }
    }

    constexpr int nbig = 20;
    // Copied before the alignment for the same reason: the second comparison needs these frames as
    // they were generated.
    const std::vector<int32_t> plain(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(npix * nbig));

    // One generator runs on through all the frames, as the script's single RandomState does; a new
    // one per frame would give other draws from the second frame on.
    vtlo::Lumeth_Random rng;
    std::vector<int64_t> work;
    long long check = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < nf; ++f) vtlo::Lumeth_Align_Frame(counts.data() + npix * f, fit, rng, work);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The weights are those of the script's w: pixel 0 has 1, pixel 999 has 1000 and pixel 1000
    // has 1 again. A count that lands one channel off therefore changes the sum, which a plain
    // total would not show.
    for (int f = 0; f < nf; ++f)
        for (std::size_t i = 0; i < npix; ++i)
            check += static_cast<long long>(counts[npix * f + i]) * static_cast<long long>(i % 1000 + 1);

    // The frames with one pixel each at the largest count, and as they were.
    double big_time = 0, plain_time = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass takes a new copy, since aligning overwrites it, and a new generator, so both
        // begin with the same draws. In pass 0 the large count sits at x = 300, z = 16.
        std::vector<int32_t> frames = plain;
        if (pass == 0)
            for (int f = 0; f < nbig; ++f) frames[npix * f + 16 + 256 * 300] = 2147483647;
        vtlo::Lumeth_Random r;
        const auto t = std::chrono::steady_clock::now();
        for (int f = 0; f < nbig; ++f) vtlo::Lumeth_Align_Frame(frames.data() + npix * f, fit, r, work);
        (pass == 0 ? big_time : plain_time) = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }

    std::string error;
    double theirs = 0;
    long long their_check = -1;
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Numpy_Script, cbin, fbin}, out, &error) == 0) {
        std::ifstream in(out);
        in >> theirs >> their_check;
    }
    std::remove(cbin.c_str());
    std::remove(fbin.c_str());
    std::remove(out.c_str());
    // The time stays 0 when the script fails or prints nothing readable, and no ratio can be
    // formed then.
    if (theirs <= 0) {
        std::cerr << "tools_lumeth_bench: the numpy reference did not run: " << error << "\n";
        return 1;
    }
    std::printf("Lumeth redistribution, %d frames of %d x %d pixels, mean 20 counts per pixel\n", nf, nx, nz);
    std::printf("  Lumeth_Align_Frame   %8.3f s\n", ours);
    std::printf("  numpy (vectorised)   %8.3f s\n", theirs);
    std::printf("  results %s\n", check == their_check ? "equal" : "DIFFER");
    std::printf("  ratio Lumeth / numpy = %.3f (target <= 1)%s\n", ours / theirs, vtlo_bench::Above(ours / theirs, 1));
    std::printf("  %d frames, one pixel of each at 2147483647  %8.3f s\n", nbig, big_time);
    std::printf("  the same frames as measured               %8.3f s\n", plain_time);
    std::printf("  ratio = %.3f (target <= 2)%s\n", big_time / plain_time, vtlo_bench::Above(big_time / plain_time, 2));
    // The status depends on the checksums alone; the two ratios are only printed.
    return check == their_check ? 0 : 1;
}
