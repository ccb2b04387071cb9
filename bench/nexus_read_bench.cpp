// NeXus scan read: READ_NEXUS of a scan of 400 frames of 640 x 256 pixels
// (int32, chunks of one frame, deflate level 6, Poisson background with a few
// peaks) against h5py's f[...][...] of the same dataset in the same run. The
// file is made by numpy and h5py; both readers are timed warm, best of three.
// Target: READ_NEXUS within 1.2 times h5py.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "HDF5/nexus_mod.h"
#include "bench/bench_support.h"
#include "runtime/vtlo_platform.h"

namespace {

// The shared text in front must define counts, nf, nx and nz and import numpy as np and sys, since
// the lines added here use them without doing so. sys.argv[1] is the file to create.
const std::string Make_Script = std::string(vtlo_bench::Nexus_Scan_Counts) + R"(
import h5py
with h5py.File(sys.argv[1], "w") as f:
    f["entry0/instrument/name"] = "D19"
    f["entry0/wavelength"] = np.float32(1.17)
    f.create_dataset("entry0/data_scan/detector_data/data", data=counts, chunks=(1, nx, nz),
                     compression="gzip", compression_opts=6)
    sv = f.create_group("entry0/data_scan/scanned_variables")
    sv.create_dataset("variables_names/name", data=np.array(["omega", "Monitor1"], dtype=object),
                      dtype=h5py.string_dtype())
    sv["variables_names/scanned"] = np.array([1, 1], np.int32)
    sv["data"] = np.array([np.linspace(10, 30, nf), np.full(nf, 1e5)], np.float32)
)";

// Mirrors the C++ loop: four reads, the first left out of the minimum. The sum is taken after the
// timing, in 64 bits, and printed behind the best time in the order main reads them back.
const char* const Time_Script = R"(
import sys, time, h5py
best = 1e30
for i in range(4):
    t = time.perf_counter()
    with h5py.File(sys.argv[1], "r") as f:
        a = f["entry0/data_scan/detector_data/data"][...]
    dt = time.perf_counter() - t
    if i > 0:
        best = min(best, dt)
print(best, int(a.sum(dtype="int64")))
)";

}  // namespace

int main() {
    const std::string tmp = vtlo::Temp_Folder();
    // The process id in the name keeps simultaneous runs from overwriting each other's files.
    const std::string file = vtlo::Join_Path(tmp, "vtlo_nexus_bench_" + std::to_string(::getpid()) + ".nxs");
    const std::string out = file + ".out";
    std::string error;
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Make_Script, file}, "", &error) != 0) {
        std::cerr << "nexus_read_bench: cannot make the scan file: " << error << "\n";
        return 1;
    }

    double best_ours = 1e30;
    long long sum_ours = 0;
    vtlo::NEXUS_TYPE scan;
    for (int i = 0; i < 4; ++i) {  // the first read warms the file cache
        auto t0 = std::chrono::steady_clock::now();
        vtlo::READ_NEXUS(file, scan);
        double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Tested after dt is taken, so the check adds nothing to the time. A failed read ends the
        // run, as its time would mean nothing.
        if (vtlo::err_nexus) {
            std::cerr << "nexus_read_bench: " << vtlo::ERR_NEXUS_MESS << "\n";
            std::remove(file.c_str());
            return 1;
        }
        if (i > 0) best_ours = std::min(best_ours, dt);
    }
    // The sum needs 64 bits: 400 * 640 * 256 is 65,536,000 pixels, so a mean count of only 33
    // would already overflow an int32_t.
    for (int32_t v : scan.counts) sum_ours += v;

    // These starting values mean that no result arrived. If the script fails or its output cannot
    // be parsed, best_h5py is 0 and the test below catches it.
    double best_h5py = 0;
    long long sum_h5py = -1;
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Time_Script, file}, out, &error) == 0) {
        std::ifstream in(out);
        in >> best_h5py >> sum_h5py;
    }
    // Both files are removed before the result is judged, so the failure path leaves nothing
    // behind either.
    std::remove(out.c_str());
    std::remove(file.c_str());
    if (best_h5py <= 0) {
        std::cerr << "nexus_read_bench: the h5py reference did not run: " << error << "\n";
        return 1;
    }

    std::printf("NeXus read, %d frames of %d x %d pixels (deflate 6, chunks of one frame), best of 3 warm\n",
                scan.nframes, scan.nx, scan.nz);
    std::printf("  READ_NEXUS        %8.3f s\n", best_ours);
    std::printf("  h5py f[...][...]  %8.3f s\n", best_h5py);
    std::printf("  ratio READ_NEXUS / h5py = %.3f (target <= 1.2)%s%s\n", best_ours / best_h5py,
                sum_ours == sum_h5py ? "" : "  COUNTS DIFFER", vtlo_bench::Above(best_ours / best_h5py, 1.2));
    // Only differing sums make the run fail; a ratio above the target is just marked in the
    // printout.
    return sum_ours == sum_h5py ? 0 : 1;
}
