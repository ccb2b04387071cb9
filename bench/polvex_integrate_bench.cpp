// Polvex's integration of frame 1, per frame, on scans held in memory: a
// 640 x 256 vertical-cylinder detector at 40 degrees, a band of 200 rows, the
// geometry reused from frame to frame (its first build outside the timing).
//   polvex_integrate_bench [<frames file> <n>]
// The frames file holds n frames of int32 counts [x][z] (z fastest); without
// it the program makes 200 frames of rings itself. Prints "per_frame_ms <t>".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_integration.h"

using namespace vtlo;

int main(int argc, char** argv) {
    const int nx = 640, nz = 256;
    const std::size_t cells = std::size_t(nx) * nz;
    int n = 200;
    std::vector<int32_t> frames;
    if (argc == 3) {
        n = std::stoi(argv[2]);
        if (n < 1 || n > 100000) return 2;
        frames.resize(cells * std::size_t(n));
        std::ifstream in(argv[1], std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * sizeof(int32_t)))) {
            std::fprintf(stderr, "cannot read %d frames from %s\n", n, argv[1]);
            return 2;
        }
    } else {
        frames.resize(cells * std::size_t(n));
        for (int f = 0; f < n; ++f)
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < nz; ++j)
                    frames[std::size_t(f) * cells + std::size_t(i) * nz + std::size_t(j)] =
                        50 + int32_t(800.0 * std::exp(-0.5 * std::pow(std::fmod(i * 0.11 + f, 12.0) - 6.0, 2)));
    }
    Current_Instrm.dist = 1000.0f;
    Current_Instrm.cathode_gap = 2.0f;
    Current_Instrm.anode_gap = 2.0f;
    Current_Instrm.nz = nz;
    Current_Instrm.nx = nx;
    Current_Instrm.bl_frame = "z-up";
    Current_Instrm.data_ordering = "bottom-left col-major";
    Current_Instrm.wave = 2.52f;
    std::vector<NEXUS_TYPE> scans(static_cast<std::size_t>(n));
    for (int f = 0; f < n; ++f) {
        NEXUS_TYPE& s = scans[std::size_t(f)];
        s.nz = nz;
        s.nx = nx;
        s.nframes = 1;
        s.monitor.allocate({1});
        s.monitor(1) = 100000.0f;
        s.angles.allocate({8, 1});
        s.angles(4, 1) = 40.0f;
        s.counts.allocate({nz, nx, 1});
        std::copy_n(frames.begin() + std::ptrdiff_t(std::size_t(f) * cells), cells, s.counts.data());
        s.filcod = "bench";
    }
    VTL_TYPE vtl;
    vtl.rect_height = 200;
    vtl.rect_centre = 128;
    vtl.monitor = 100000.0f;
    std::vector<DIFFPAT_E_TYPE> pats(static_cast<std::size_t>(n));
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    GET_POWDER_PATTERN(vtl, scans[0], pats[0]);  // builds the cell map
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < n; ++f) {
        GET_POWDER_PATTERN(vtl, scans[std::size_t(f)], pats[std::size_t(f)]);
        sink.str("");
    }
    const auto t1 = std::chrono::steady_clock::now();
    std::cout.rdbuf(old);
    double check = 0;
    for (const auto& p : pats) check += p.y[300];
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / n;
    std::printf("frames %d points %d check %.3f\nper_frame_ms %.4f\n", n, pats[0].num_points, check, ms);
    return 0;
}
