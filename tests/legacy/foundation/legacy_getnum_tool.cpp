// Reads lines from standard input and prints, for each, what GETNUM makes of
// it: the error flag, the count, then each value (9 significant digits) and
// its integer part.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"

using namespace vtlo_legacy;

int main() {
    std::string line;
    std::vector<float> v(64);
    std::vector<int32_t> iv(64);
    while (std::getline(std::cin, line)) {
        int32_t n = 0;
        GETNUM(line, v, iv, n);
        std::printf("%d %d", Legacy_Text_Error ? 1 : 0, n);
        for (int32_t k = 0; k < n; ++k) std::printf(" %.9g %d", static_cast<double>(v[k]), iv[k]);
        std::printf("\n");
    }
    return 0;
}
