// Get_Num over the lines of standard input, for the Python tests. For each
// line: the count and ierr, then "|" and the reals (9 significant digits,
// enough to tell every float apart), then "|" and the integer parts.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::array<float, 16> r{};
        std::array<int32_t, 16> k{};
        int32_t n = 0;
        vtlo::Get_Num(line, r, k, n);
        std::printf("%d %d |", n, vtlo::Lib_Error.ierr);
        for (int32_t i = 0; i < n; ++i) std::printf(" %.9g", static_cast<double>(r[static_cast<std::size_t>(i)]));
        std::printf(" |");
        for (int32_t i = 0; i < n; ++i) std::printf(" %d", k[static_cast<std::size_t>(i)]);
        std::printf("\n");
    }
    return 0;
}
