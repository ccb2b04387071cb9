// NeXus scan write: WRITE_SIMPLE_NEXUS of a scan of 400 frames of 640 x 256
// pixels (int32, Poisson background with a few peaks, the data of the read
// benchmark) against h5py writing the same array with
// create_dataset(..., chunks=(1, 640, 256), compression="gzip",
// compression_opts=6), in the same run and into the same folder, best of
// three each. Target: WRITE_SIMPLE_NEXUS within 1.2 times h5py.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "HDF5/nexus_mod.h"
#include "bench/bench_support.h"
#include "runtime/vtlo_platform.h"

namespace {

// tofile writes the bare values without a header, last axis fastest: z, then x, then frame. Both
// writers take their input from this file, so they compress the same counts.
const std::string Make_Script = std::string(vtlo_bench::Nexus_Scan_Counts) + R"(
counts.tofile(sys.argv[1])
)";

// Importing and loading the counts stay outside the timers. The size is read after the with block
// has closed the file, and the script then deletes its own output. It prints wall time, CPU time
// and size, in the order main extracts them.
const char* const Time_Script = R"(
import os, sys, time, numpy as np, h5py
nf, nx, nz = 400, 640, 256
counts = np.fromfile(sys.argv[1], dtype=np.int32).reshape(nf, nx, nz)
best, cpu = 1e30, 1e30
for i in range(3):
    t, c = time.perf_counter(), time.process_time()
    with h5py.File(sys.argv[2], "w") as f:
        f.create_dataset("entry0/data_scan/detector_data/data", data=counts, chunks=(1, nx, nz),
                         compression="gzip", compression_opts=6)
    best = min(best, time.perf_counter() - t)
    cpu = min(cpu, time.process_time() - c)
print(best, cpu, os.path.getsize(sys.argv[2]))
os.remove(sys.argv[2])
)";

}  // namespace

int main() {
    const std::string tmp = vtlo::Temp_Folder();
    const std::string stem = vtlo::Join_Path(tmp, "vtlo_nexus_write_bench_" + std::to_string(::getpid()));
    const std::string bin = stem + ".bin", ours = stem + "_ours.nxs", theirs = stem + "_h5py.nxs",
                      out = stem + ".out";
    std::string error;
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Make_Script, bin}, "", &error) != 0) {
        std::cerr << "nexus_write_bench: cannot make the counts: " << error << "\n";
        return 1;
    }
    // The same sizes are written out in Time_Script and must match the counts made by Make_Script.
    // If they disagree, the reshape there fails, or the read below comes up short.
    const int nf = 400, nx = 640, nz = 256;
    vtlo::NEXUS_TYPE scan;
    // Must come before the read, which fills scan.counts in place and takes its byte count from
    // the size set here.
    vtlo::INITIALIZE_NEXUS(scan, {nz, nx, nf});
    {
        std::ifstream in(bin, std::ios::binary);
        // Copies the file straight into the array, with no reordering, so z has to be the fastest
        // index in both. The full block is 65,536,000 values of 4 bytes, 262,144,000 bytes.
        in.read(reinterpret_cast<char*>(scan.counts.data()),
                static_cast<std::streamsize>(scan.counts.size() * sizeof(int32_t)));
        // A file that is too short sets the stream's fail state, so a partly filled array never
        // reaches the timing.
        if (!in) {
            std::cerr << "nexus_write_bench: cannot read the counts\n";
            std::remove(bin.c_str());
            return 1;
        }
    }
    scan.npixels = nz * nx;
    scan.instrument_name = "d19";
    scan.data_ordering = "bottomleftcolmajor";
    scan.wave = 1.17f;
    scan.manip = 2;
    scan.nmotors = 1;
    for (int f = 1; f <= nf; ++f) {
        // Frames count from 1: the first is at 10.0 and the last at 10 + 0.05 * 399 = 29.95.
        scan.angles(3, f) = 10.0f + 0.05f * static_cast<float>(f - 1);
        scan.monitor(f) = 1e5f;
        scan.timef(f) = 1.0f;
    }
    scan.is_omega = scan.is_monitor = scan.is_timef = true;

    double best_ours = 1e30, cpu_ours = 1e30;
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = vtlo::Cpu_Time();
        vtlo::WRITE_SIMPLE_NEXUS(ours, scan, true);
        const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Wall and CPU minima are kept separately and may come from different repetitions. CPU
        // time is shown beside wall time because the two differ when a writer waits for the disk
        // or uses several threads.
        cpu_ours = std::min(cpu_ours, vtlo::Cpu_Time() - c0);
        if (vtlo::err_nexus) {
            std::cerr << "nexus_write_bench: " << vtlo::ERR_NEXUS_MESS << "\n";
            std::remove(bin.c_str());
            return 1;
        }
        best_ours = std::min(best_ours, dt);
    }
    // Opened at its end, so tellg gives the size in bytes. This has to happen before the file is
    // removed.
    std::ifstream sized(ours, std::ios::binary | std::ios::ate);
    const long long size_ours = static_cast<long long>(sized.tellg());
    sized.close();
    std::remove(ours.c_str());

    double best_h5py = 0, cpu_h5py = 0;
    long long size_h5py = 0;
    // The script receives the counts as sys.argv[1] and its output path as sys.argv[2]; what it
    // prints lands in out.
    if (vtlo::Run_Program({"/usr/bin/python3", "-c", Time_Script, bin, theirs}, out, &error) == 0) {
        std::ifstream in(out);
        in >> best_h5py >> cpu_h5py >> size_h5py;
    }
    std::remove(out.c_str());
    std::remove(bin.c_str());
    std::remove(theirs.c_str());
    // Zero means that the script failed or printed nothing usable. Stopping here also keeps the
    // ratios below from dividing by zero.
    if (best_h5py <= 0) {
        std::cerr << "nexus_write_bench: the h5py reference did not run: " << error << "\n";
        return 1;
    }
    std::printf("NeXus write, %d frames of %d x %d pixels (deflate 6, chunks of one frame), best of 3\n", nf, nx, nz);
    std::printf("  WRITE_SIMPLE_NEXUS   %8.3f s wall  %8.3f s cpu  (%lld bytes)\n", best_ours, cpu_ours, size_ours);
    std::printf("  h5py create_dataset  %8.3f s wall  %8.3f s cpu  (%lld bytes)\n", best_h5py, cpu_h5py, size_h5py);
    // Only the wall ratio is held against the target, and passing it does not change the exit
    // status.
    std::printf("  ratio WRITE_SIMPLE_NEXUS / h5py = %.3f wall, %.3f cpu (target <= 1.2)%s\n", best_ours / best_h5py,
                cpu_ours / cpu_h5py, vtlo_bench::Above(best_ours / best_h5py, 1.2));
    return 0;
}
