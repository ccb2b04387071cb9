// Co-primality of integer vectors for the Python tests. Each input line holds
// the bound (or "-" for none) and the components; each output line holds
// Co_Prime's answer (1 or 0), then the gcd and w of Co_Prime_Vector.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_maths.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string bound;
        if (!(in >> bound)) continue;
        std::vector<int32_t> v;
        for (int32_t x; in >> x;) v.push_back(x);
        const bool cp = bound == "-" ? vtlo::Co_Prime(v) : vtlo::Co_Prime(v, std::stoi(bound));
        std::vector<int32_t> w(v.size());
        int32_t g = 0;
        vtlo::Co_Prime_Vector(v, w, g);
        std::printf("%d %d", cp ? 1 : 0, g);
        for (int32_t x : w) std::printf(" %d", x);
        std::printf("\n");
    }
    return 0;
}
