// Helpers shared by the raw-numor sources of the instrument module (not part
// of its public interface).
#pragma once

#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdio.h>
#include <string>
#include <string_view>

namespace vtlo::numor_detail {

// Block letter index (1 R ... 7 V) of a marker line, 0 for any other line.
int marker_letter(std::string_view line);

// One fixed field of the numor format; false when it is not a number.
bool parse_real_field(const char* p, std::size_t n, float& out);

// Inline: the counts of a large frame go through it field by field.
[[gnu::always_inline]] inline bool parse_int_field(const char* p, std::size_t n, int32_t& out) {
    // The usual form first: leading blanks, an optional sign, digits to the
    // end of the field.
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i == n) {
        out = 0;
        return true;
    }
    bool neg = false;
    if (p[i] == '-' || p[i] == '+') {
        neg = p[i] == '-';
        ++i;
    }
    int64_t v = 0;
    std::size_t d0 = i;
    while (i < n && static_cast<unsigned>(p[i] - '0') < 10u && i - d0 < 18) v = v * 10 + (p[i++] - '0');
    if (i < n) {
        // Blanks inside the field (ignored), or something that is not a digit.
        for (; i < n; ++i) {
            char c = p[i];
            if (c == ' ' || c == '\t') continue;
            if (static_cast<unsigned>(c - '0') >= 10u) return false;
            v = v * 10 + (c - '0');
            if (v > int64_t(INT32_MAX) + 1) return false;
        }
        bool digit = false;
        for (std::size_t k = d0; k < n && !digit; ++k) digit = static_cast<unsigned>(p[k] - '0') < 10u;
        if (!digit) return false;  // a lone sign
    } else if (i == d0) {
        return false;  // a lone sign
    }
    if (neg) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    out = static_cast<int32_t>(v);
    return true;
}


// The text cut at 80 characters and blank-padded to 80.
std::string cut80(std::string_view s);

inline std::string_view instrm_trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Reads the next line of fp into line as 80 characters (cut, blank-padded; a
// carriage return before the line end dropped). False at the end of the file.
inline bool read_line80(std::FILE* fp, std::string& line) {
    static thread_local char* buf = nullptr;
    static thread_local std::size_t cap = 0;
    ssize_t len = ::getline(&buf, &cap, fp);
    if (len <= 0) {
        line.assign(80, ' ');
        return false;
    }
    std::size_t n = static_cast<std::size_t>(len);
    if (n > 0 && buf[n - 1] == '\n') --n;
    if (n > 0 && buf[n - 1] == '\r') --n;
    if (n > 80) n = 80;
    line.resize(80);
    std::memcpy(line.data(), buf, n);
    std::memset(line.data() + n, ' ', 80 - n);
    return true;
}

bool is_regular_file(const std::string& path);

}  // namespace vtlo::numor_detail
