// Reads commands from standard input for the sort comparisons with Python:
//   count n k(n) p(n)     -> q(n) of the counting sort of p by key k
//   strings L n           followed by n lines of texts -> the sorted texts, one a line
//   sort_r n k(n)         -> indx(n) of Legacy_SORT_R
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
        if (!(in >> c >> n)) continue;
        if (c == "count") {
            std::vector<int32_t> k(static_cast<std::size_t>(n)), p(k.size()), q(k.size());
            for (auto& x : k) in >> x;
            for (auto& x : p) in >> x;
            Legacy_Counting_Sort(k, n, p, q);
            for (int32_t x : q) std::printf(" %d", x);
            std::printf("\n");
        } else if (c == "sort_r") {
            std::vector<float> k(static_cast<std::size_t>(n));
            std::vector<int32_t> indx(k.size());
            for (auto& x : k) {
                double y = 0;
                in >> y;
                x = static_cast<float>(y);
            }
            Legacy_SORT_R(k, n, indx);
            for (int32_t x : indx) std::printf(" %d", x);
            std::printf("\n");
        } else if (c == "strings") {
            const int len = n;
            int count = 0;
            in >> count;
            vtlo::Fixed_String_Array a(static_cast<std::size_t>(count), static_cast<std::size_t>(len));
            for (int i = 1; i <= count; ++i) {
                std::getline(std::cin, line);
                a(static_cast<std::size_t>(i)) = line;
            }
            Legacy_Sort_Strings(a);
            for (int i = 1; i <= count; ++i) std::printf("%s\n", a(static_cast<std::size_t>(i)).Str().c_str());
        }
    }
    return 0;
}
