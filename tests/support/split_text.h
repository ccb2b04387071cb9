// Splitting of the one-line records that the test tools and benchmarks read
// (fields separated by '|' or ';'): every field, empty ones included.
#pragma once

#include <string>
#include <vector>

namespace vtlo_test {

inline std::vector<std::string> Split_Fields(const std::string& s, char c) {
    std::vector<std::string> out;
    std::size_t a = 0;
    for (;;) {
        const std::size_t b = s.find(c, a);
        out.push_back(s.substr(a, b == std::string::npos ? std::string::npos : b - a));
        if (b == std::string::npos) break;
        a = b + 1;
    }
    return out;
}

}  // namespace vtlo_test
