// Reads one command per line from standard input and prints one line, for the
// comparisons of the older maths module's tests and utilities with Python:
//   primes                         -> the prime table
//   coprime_vec n v(n)             -> w(n) g
//   locate n xx(n) x               -> index (floats)
//   median n a(n)                  -> median
//   norm n x(n)                    -> Euclidean norm (9 significant digits)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string c;
        int n = 0;
        if (!(in >> c)) continue;
        if (c == "primes") {
            for (int32_t p : Legacy_Prime_Table) std::printf(" %d", p);
        } else if (c == "coprime_vec") {
            in >> n;
            std::vector<int32_t> v(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
            for (auto& x : v) in >> x;
            int32_t g = 0;
            Legacy_Co_Prime_Vector(v, w, &g);
            for (int32_t x : w) std::printf(" %d", x);
            std::printf(" %d", g);
        } else if (c == "locate" || c == "median" || c == "norm") {
            in >> n;
            std::vector<float> v(static_cast<std::size_t>(n));
            for (auto& x : v) {
                double y = 0;
                in >> y;
                x = static_cast<float>(y);
            }
            if (c == "locate") {
                double x = 0;
                in >> x;
                std::printf(" %d", Legacy_Locate(v, n, static_cast<float>(x)));
            } else if (c == "median") {
                float med = 0;
                Legacy_Median(v, n, med);
                std::printf(" %.9g", static_cast<double>(med));
            } else {
                std::printf(" %.9g", static_cast<double>(Legacy_Euclidean_Norm(n, v)));
            }
        } else {
            std::fprintf(stderr, "unknown command %s\n", c.c_str());
            return 2;
        }
        std::printf("\n");
    }
    return 0;
}
