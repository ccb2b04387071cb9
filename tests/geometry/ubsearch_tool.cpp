// Test tool of the UB search: reads on standard input
//   spg <space-group text>
//   cell a b c alpha beta gamma
//   opts nqmax npairs_max nubs_max angle_min rtol rfac_max
//   q qx qy qz          (one line per observed vector)
// runs ubfrqcel once and prints "ierr <code>", "msg <text>" and one line
// "ub <R> <UB row by row>" per UB found, best first.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

int main() {
    std::string spg;
    std::array<float, 6> cell{};
    std::array<double, 6> opts{20, 3, 20, 40, 0.2, 0.2};
    std::vector<float> q;  // column after column
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        if (key == "spg") {
            std::getline(in >> std::ws, spg);
        } else if (key == "cell") {
            for (auto& c : cell) in >> c;
        } else if (key == "opts") {
            for (auto& o : opts) in >> o;
        } else if (key == "q") {
            for (int i = 0; i < 3; ++i) {
                float x = 0;
                in >> x;
                q.push_back(x);
            }
        }
    }
    const int n = int(q.size() / 3);
    std::vector<Mat3> ubs;
    std::vector<float> rfacs;
    ubfrqcel(spg, Mat_View<const float>(q.data(), 3, n, 1, 3), cell, ubs, rfacs, int32_t(opts[0]), int32_t(opts[1]),
             int32_t(opts[2]), float(opts[3]), float(opts[4]), float(opts[5]));
    std::printf("ierr %d\nmsg %s\n", Lib_Error.ierr, Lib_Error.msg.c_str());
    for (size_t k = 0; k < ubs.size(); ++k) {
        std::printf("ub %.9g", rfacs[k]);
        for (const auto& row : ubs[k])
            for (float x : row) std::printf(" %.9g", x);
        std::printf("\n");
    }
    return 0;
}
