// The one-line records that the test tools and benchmarks read and write:
// splitting at a separator ('|', ';', ',', a tab: every field, empty ones included)
// and single-precision numbers written to read back unchanged.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo_test {

inline std::vector<std::string> Split_Fields(std::string_view s, char c) {
    std::vector<std::string> out;
    std::size_t a = 0;
    for (;;) {
        const std::size_t b = s.find(c, a);
        out.emplace_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
        if (b == std::string_view::npos) break;
        a = b + 1;
    }
    return out;
}

// The numbers of a text separated by blanks, up to the first that does not
// read.
inline std::vector<float> Read_Floats(const std::string& s) {
    std::istringstream in(s);
    std::vector<float> v;
    for (float x; in >> x;) v.push_back(x);
    return v;
}

// The lines as a file's text, one a line, the first blank of line `at` (when
// there is such a line) replaced by `sep`: "WAVE 1.1" written "WAVE=1.1".
inline std::string Text_With_Separator(const std::vector<std::string>& lines, std::size_t at,
                                       const std::string& sep) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string l = lines[k];
        if (k == at) l.replace(l.find(' '), 1, sep);
        text += l + "\n";
    }
    return text;
}

// Nine significant digits: the text reads back as the same float.
inline std::string Float_Text(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

}  // namespace vtlo_test
