// Runs Soltren's peak search on a volume of counts and prints what it found.
//   soltren_search_tool <counts.bin> nz nx nframes threshold min_size <grid.bin> [box1 box2]
// counts.bin: nframes * nx * nz int32 values, z fastest (the counts' storage
// order). Prints the search's lines, then "TABLE" and one line per label
// (size, intensity, z, x, frame, first and last frame, out-of-box flag) in
// %.9g, and writes the label grid to grid.bin in the same order.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "programs/tools/soltren/soltren.h"

using namespace vtlo;

int main(int argc, char** argv) {
    if (argc != 8 && argc != 10) return 2;
    const int32_t nz = std::stoi(argv[2]), nx = std::stoi(argv[3]), nf = std::stoi(argv[4]);
    Soltren_Settings s;
    s.threshold = std::stof(argv[5]);
    s.min_size = std::stoi(argv[6]);
    if (argc == 10) {
        s.box_on = true;
        s.box = {std::stoi(argv[8]), std::stoi(argv[9]), 0, 0};
    }
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {nz, nx, nf});
    std::ifstream in(argv[1], std::ios::binary);
    in.read(reinterpret_cast<char*>(scan.counts.data()), static_cast<std::streamsize>(scan.counts.size() * 4));
    if (!in) return 3;
    Soltren_Search r;
    Soltren_Find_Peaks(scan, s, 0, r, std::cout);
    Soltren_Compute_Centroids(scan, s, r, std::cout);
    std::cout << "TABLE\n";
    for (int32_t l = 0; l < r.count.labels; ++l) {
        const Soltren_Label& t = r.table[static_cast<std::size_t>(l)];
        std::printf("%d %.9g %.9g %.9g %.9g %.9g %.9g %d\n", t.size, t.intensity, t.z, t.x, t.frame, t.first_frame,
                    t.last_frame, t.out_box ? 1 : 0);
    }
    std::fflush(stdout);
    std::ofstream g(argv[7], std::ios::binary);
    g.write(reinterpret_cast<const char*>(r.grid.data()), static_cast<std::streamsize>(r.grid.size() * 4));
    return g ? 0 : 4;
}
