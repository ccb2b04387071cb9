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

#include "runtime/vtlo_numor_fields.h"

namespace vtlo::numor_detail {

// Block letter index (1 R ... 7 V) of a marker line, 0 for any other line.
int marker_letter(std::string_view line);

// One fixed field of the numor format; false when it is not a number (the
// run-time layer's field parsers, eight implied decimals for reals).
inline bool parse_real_field(const char* p, std::size_t n, float& out) { return Numor_Real_Field(p, n, 8, out); }
[[gnu::always_inline]] inline bool parse_int_field(const char* p, std::size_t n, int32_t& out) {
    return Numor_Int_Field(p, n, out);
}
[[gnu::always_inline]] inline bool parse_int_field8(const char* p, int32_t& out) { return Numor_Int_Field8(p, out); }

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
