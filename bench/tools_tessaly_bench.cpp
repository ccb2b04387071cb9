// Tessaly's put and average for 3 scans of 256 x 640 pixels and 200 frames
// with combine over about 120 degrees of gamma (cylindrical detector), against
// the same sharing between columns and weighted clipped mean in numpy (the
// conversion formulas vectorised per frame, np.bincount for the per-pixel
// sums, a second pass for the clipped sums), timed in the same run. The counts are written once and
// read by both sides; the averaged detectors are compared pixel by pixel.
#include <sys/resource.h>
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
#include "programs/tools/tessaly/tessaly.h"
#include "runtime/vtlo_platform.h"

namespace {

// Arguments arrive in a fixed order: the counts file, six numbers, the gamma file, the monitor
// file and the result file. Reshaping the counts to (ns, nf, nx, nz) makes z run fastest, which
// matches the C++ array dimensioned nz, nx, nf. The clock starts once the inputs are loaded, and
// the elapsed seconds are the only thing printed, because main reads its standard output as one
// number.
const char* Numpy_Script = R"(
import sys, time
import numpy as np
ns, nf, nx, nz = 3, 200, 640, 256
dist, gap, nxv, cg, gc, mref = [float(v) for v in sys.argv[2:8]]
nxv = int(nxv)
counts = np.fromfile(sys.argv[1], dtype=np.int32).reshape(ns, nf, nx, nz)
gam = np.fromfile(sys.argv[8], dtype=np.float32).reshape(ns, nf)
mon = np.fromfile(sys.argv[9], dtype=np.float32).reshape(ns, nf)
RAD = 0.017453292519943295
t = time.perf_counter()
x = np.repeat(np.arange(1, nx + 1, dtype=np.float64), nz)
z = np.tile(np.arange(1, nz + 1, dtype=np.float64), nx)
xd = (x - 0.5 - 0.5 * nx) * gap
zd = (z - 0.5 - 0.5 * nz) * gap
X, Y = dist * np.sin(xd / dist), dist * np.cos(xd / dist)
g0 = np.degrees(np.arctan2(X, Y)).astype(np.float32)
iz = (z - 1).astype(np.int64)
npx = nz * nxv
def frames():
    for s in range(ns):
        for f in range(nf):
            g = (g0 + gam[s, f]).astype(np.float64)
            xv = nxv / 2.0 + (dist * (g - gc) * RAD) / cg
            # column k is centred at k - 0.5: each sample shared between the
            # two columns around it, 1 - its distance each, or whole to one
            # within 1e-3 of its centre
            u = xv + 0.5
            lo = np.floor(u)
            d = u - lo
            d = np.where(d <= 1e-3, 0.0, np.where(d >= 1.0 - 1e-3, 1.0, d))
            wl = (1.0 - d).astype(np.float32)
            wu = np.float32(1.0) - wl  # the upper share: 1 - the lower in single precision
            val = (np.float32(mref) * counts[s, f].ravel().astype(np.float32) / mon[s, f]).astype(np.float64)
            for col, w in ((lo, wl.astype(np.float64)), (lo + 1.0, wu.astype(np.float64))):
                ok = (col >= 1) & (col <= nxv) & (w > 0)
                yield iz[ok] + nz * (col[ok].astype(np.int64) - 1), val[ok], w[ok]
n = np.zeros(npx); sw = np.zeros(npx); s1 = np.zeros(npx); s2 = np.zeros(npx)
for key, val, w in frames():
    n += np.bincount(key, minlength=npx)
    sw += np.bincount(key, weights=w, minlength=npx)
    s1 += np.bincount(key, weights=w * val, minlength=npx)
    s2 += np.bincount(key, weights=w * val * val, minlength=npx)
m = s1 / np.where(sw > 0, sw, 1.0)
t3 = 3.0 * np.sqrt(np.maximum(s2 / np.where(sw > 0, sw, 1.0) - m * m, 0))
kw = np.zeros(npx); ks = np.zeros(npx)
for key, val, w in frames():
    keep = np.abs(val - m[key]) < t3[key]
    kw += np.bincount(key, weights=np.where(keep, w, 0.0), minlength=npx)
    ks += np.bincount(key, weights=np.where(keep, w * val, 0.0), minlength=npx)
r = np.where(kw > 0, ks / np.where(kw > 0, kw, 1.0), m)
r = np.where(n == 1, m, np.floor(r + 0.5))
r = np.where(n == 0, 0.0, r)
dt = time.perf_counter() - t
r.astype(np.float32).tofile(sys.argv[10])
print(dt)
)";

}  // namespace

int main() {
    using namespace vtlo;
    // The script repeats these four sizes as literals, so both places have to change together or
    // its reshape fails.
    constexpr int ns = 3, nf = 200, nx = 640, nz = 256;
    Current_Instrm = DIFFRACTOMETER_TYPE{};
    Current_Instrm.name = "bench";
    Current_Instrm.ipsd = 3;
    Current_Instrm.dist = 1000.0f;
    Current_Instrm.cathode_gap = 2.0f;
    Current_Instrm.anode_gap = 2.0f;
    Current_Instrm.nx = nx;
    Current_Instrm.nz = nz;
    Current_Instrm.data_ordering = "left";  // code 3: no flips

    std::vector<NEXUS_TYPE> scans(ns);
    std::vector<float> gam, mon;
    // The fixed seed gives the same counts on every run with a given standard library, so timings
    // and pixel differences can be compared between runs.
    std::mt19937 g(3);
    std::poisson_distribution<int32_t> pois(20.0);
    // The process id in the names keeps two benchmarks running at once from overwriting each
    // other's files.
    const std::string stem = Join_Path(Temp_Folder(), "vtlo_tessaly_bench_" + std::to_string(::getpid()));
    const std::string cbin = stem + "_counts.bin", gbin = stem + "_g.bin", mbin = stem + "_m.bin",
                      rbin = stem + "_r.bin", out = stem + ".out";
    std::ofstream cf(cbin, std::ios::binary);
    for (int s = 0; s < ns; ++s) {
        NEXUS_TYPE& sc = scans[static_cast<std::size_t>(s)];
        // Each scan holds 256 x 640 x 200 = 32,768,000 counts, about 131 MB at 4 bytes each, so
        // the three scans dominate the memory figure taken before the timed part.
        INITIALIZE_NEXUS(sc, {nz, nx, nf});
        for (std::size_t i = 0; i < sc.counts.size(); ++i) sc.counts.data()[i] = pois(g);
        for (int f = 1; f <= nf; ++f) {
            // Scan s covers 5 + 15s to 20 + 15s degrees, giving 5 to 20, 20 to 35 and 35 to 50.
            // Neighbouring scans meet at one angle, and the whole travel of the detector centre is
            // 45 degrees.
            sc.angles(4, f) = 5.0f + 15.0f * float(s) + 15.0f * float(f - 1) / float(nf - 1);
            // The monitor cycles between 1000 and 1060 (f = 6 gives 1060, f = 7 gives 1000 again),
            // so a mistake in the normalisation would show up as differing pixels.
            sc.monitor(f) = 1000.0f + 10.0f * float(f % 7);
            gam.push_back(sc.angles(4, f));
            mon.push_back(sc.monitor(f));
        }
        cf.write(reinterpret_cast<const char*>(sc.counts.data()), static_cast<std::streamsize>(sc.counts.size() * 4));
    }
    // The stream must be flushed before Python opens the file. The two temporaries below are
    // flushed when they are destroyed at the end of their statements.
    cf.close();
    std::ofstream(gbin, std::ios::binary).write(reinterpret_cast<const char*>(gam.data()), std::streamsize(gam.size() * 4));
    std::ofstream(mbin, std::ios::binary).write(reinterpret_cast<const char*>(mon.data()), std::streamsize(mon.size() * 4));

    Tessaly_State st;
    st.Ordering_Code = 3;
    // A uniform mask of 0 and, below, an efficiency of 1 everywhere are used because the script
    // models neither a mask nor an efficiency.
    st.Pixel_Mask = Matrix<float>(nz, nx, 0.0f);
    st.Detector_Width = Tessaly_Detector_Width();
    const Matrix<float> eff(nz, nx, 1.0f);
    std::ostringstream lines;
    const float W = st.Detector_Width;
    // 200 frames have 199 intervals, so the step is 15 / 199, about 0.0754 degrees, the same
    // spacing as the frames of a scan.
    float step = 15.0f / float(nf - 1);
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    // The range reaches half a detector width beyond the first and last centre angles (5 and 50),
    // so the edge pixels of the outermost frames still fall on the virtual detector.
    if (!build_virtual_detector(st, 5.0f - W / 2, 50.0f + W / 2, step, lines)) return 1;
    for (const NEXUS_TYPE& sc : scans) put_virtual_counts(st, sc, eff, -1, lines);
    // Averaging comes once, after all scans are put, because the clipping needs the mean over
    // every contribution to a pixel. The 3.0 must stay equal to the factor in the script's t3.
    average_virtual_counts(st, 3.0f);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);

    std::string error;
    double theirs = 0;
    char args[6][32];
    // The order must match the script's unpacking: dist, gap, nxv, cg, gc, mref. The last four are
    // read from the state after the run, so numpy works on the very grid and monitor reference
    // that Tessaly used.
    const double av[6] = {Current_Instrm.dist, Current_Instrm.cathode_gap, double(st.nxv),
                          double(st.Virtual_Instrm.cathode_gap), double(st.Gamma_Centre), double(st.Monitor_Ref)};
    // Nine significant digits are enough for a float to survive the trip through text unchanged.
    for (int i = 0; i < 6; ++i) std::snprintf(args[i], sizeof args[i], "%.9g", av[i]);
    if (Run_Program({"/usr/bin/python3", "-c", Numpy_Script, cbin, args[0], args[1], args[2], args[3], args[4], args[5],
                     gbin, mbin, rbin},
                    out, &error) == 0) {
        std::ifstream in(out);
        in >> theirs;
    }
    // A pixel that the result file does not fill stays at -1, which no mean of non-negative counts
    // can equal, so it is counted as different.
    std::vector<float> ref(st.Virtual_Counts.size(), -1.0f);
    {
        std::ifstream in(rbin, std::ios::binary);
        in.read(reinterpret_cast<char*>(ref.data()), std::streamsize(ref.size() * 4));
    }
    // The files are removed before the check on the script's result, so a failed reference run
    // leaves none behind.
    for (const std::string& f : {cbin, gbin, mbin, rbin, out}) std::remove(f.c_str());
    if (theirs <= 0) {
        std::cerr << "tools_tessaly_bench: the numpy reference did not run: " << error << "\n";
        return 1;
    }
    std::size_t differ = 0;
    // The comparison is exact, with no tolerance. Both sides use the same linear order, z fastest:
    // the script's key is (z - 1) + nz * (column - 1).
    for (std::size_t i = 0; i < ref.size(); ++i) differ += ref[i] != st.Virtual_Counts[i];
    std::printf("Tessaly put and average, %d scans of %d frames of %d x %d pixels, combine over %.1f degrees\n", ns,
                nf, nx, nz, double(45.0f + W));
    std::printf("  virtual detector %d x %d pixels, gamma step %.4f\n", st.nzv, st.nxv, double(step));
    // On Linux ru_maxrss is a high-water mark in kilobytes, so the later figure can never be below
    // the earlier one, and dividing by 1024 gives MB.
    std::printf("  build, put, average   %8.3f s  (peak memory %.0f MB, %.0f MB before)\n", ours,
                double(after.ru_maxrss) / 1024.0, double(before.ru_maxrss) / 1024.0);
    std::printf("  numpy (vectorised)    %8.3f s\n", theirs);
    std::printf("  pixels that differ: %zu of %zu\n", differ, ref.size());
    std::printf("  ratio Tessaly / numpy = %.3f (target <= 1)%s\n", ours / theirs, vtlo_bench::Above(ours / theirs, 1));
    return 0;
}
