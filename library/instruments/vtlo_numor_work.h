// Helpers shared by the raw-numor sources of the instrument module (not part
// of its public interface).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdio.h>
#include <string>
#include <string_view>
#include <vector>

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


// An 8-character field, the width of the I blocks: the usual form (leading
// blanks, then only digits, at least one) in one pass over the 8 bytes as a
// word; any other form through parse_int_field.
[[gnu::always_inline]] inline bool parse_int_field8(const char* p, int32_t& out) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    constexpr uint64_t ones7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
    const uint64_t x = w ^ 0x3030303030303030ull;  // a digit becomes 0..9
    const uint64_t non_digit = (((x & ones7) + 0x7676767676767676ull) | x) & high;
    const uint64_t b = w ^ 0x2020202020202020ull;  // a blank becomes 0
    const uint64_t blank = ~(((b & ones7) + ones7) | b) & high;
    const uint64_t digit = ~non_digit & high;
    // every byte a blank or a digit, some digit, and no blank after a digit
    // (the first character is the lowest byte)
    if ((blank | digit) == high && digit != 0 && blank < (digit & (~digit + 1))) {
        uint64_t d = x & ~((blank >> 7) * 0xFF);  // leading blanks read as zeros
        d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
        d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
        d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
        out = static_cast<int32_t>(d);
        return true;
    }
    return parse_int_field(p, 8, out);
}

// A numor number as six digits with leading zeros (a wider one whole).
inline std::string numor6(int32_t numor) {
    if (numor >= 0 && numor <= 999999) {
        std::string s = std::to_string(numor);
        return std::string(6 - s.size(), '0') + s;
    }
    return std::to_string(numor);
}

// Characters from1 to to1 (1-based, inclusive) of s, as far as s goes.
inline std::string sub(const std::string& s, std::size_t from1, std::size_t to1) {
    if (from1 < 1 || from1 > s.size() || to1 < from1) return std::string();
    return s.substr(from1 - 1, std::min(to1, s.size()) - from1 + 1);
}

// The text cut at 80 characters and blank-padded to 80.
std::string cut80(std::string_view s);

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

// The block readers of a frame held as views of its lines (each cut at 80
// characters, not padded), as the public readers of lines held as strings.
void Count_Numor_Blocks(const std::vector<std::string_view>& lines);
void Find_Numor_Blocks(const std::vector<std::string_view>& lines);
void Read_F_Block(const std::vector<std::string_view>& lines, int32_t first, int32_t last);
void Read_I_Block(const std::vector<std::string_view>& lines, int32_t first, int32_t last);

}  // namespace vtlo::numor_detail
