// Reads lines "<kind> n x(n) y(n) [yp1 ypn] m t(m)" and prints the second
// derivatives (n) and the spline at the m abscissae t; kind "ends" takes the
// end-interval slopes, "given" the slopes yp1 and ypn (above 1e30: natural).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

namespace {
std::vector<float> Read(std::istream& in, int n) {
    std::vector<float> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (auto& x : v) {
        double y = 0;
        in >> y;
        x = static_cast<float>(y);
    }
    return v;
}
}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind;
        int n = 0;
        if (!(in >> kind >> n)) continue;
        const auto x = Read(in, n), y = Read(in, n);
        std::vector<float> y2(static_cast<std::size_t>(n));
        if (kind == "given") {
            const auto e = Read(in, 2);
            Legacy_Spline_Second_Derivatives_2(x, y, n, e[0], e[1], y2);
        } else {
            Legacy_Spline_Second_Derivatives(x, y, n, y2);
        }
        int m = 0;
        in >> m;
        const auto t = Read(in, m);
        for (float v : y2) std::printf(" %.9g", static_cast<double>(v));
        for (float u : t) {
            float y0 = 0;
            Legacy_Spline_Interpolate(x, y, y2, n, u, y0);
            std::printf(" %.9g", static_cast<double>(y0));
        }
        std::printf("\n");
    }
    return 0;
}
