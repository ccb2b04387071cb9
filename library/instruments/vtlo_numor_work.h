// Helpers shared by the raw-numor sources of the instrument module (not part
// of its public interface).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vtlo::numor_detail {

// Block letter index (1 R ... 7 V) of a marker line, 0 for any other line.
int marker_letter(std::string_view line);

// One fixed field of the numor format; false when it is not a number.
bool parse_int_field(const char* p, std::size_t n, int32_t& out);
bool parse_real_field(const char* p, std::size_t n, float& out);

// The text cut at 80 characters and blank-padded to 80.
std::string cut80(std::string_view s);

inline std::string_view instrm_trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Reads the next line of fp into line as 80 characters (cut, blank-padded; a
// carriage return before the line end dropped). False at the end of the file.
inline bool read_line80(std::FILE* fp, std::string& line) {
    line.assign(80, ' ');
    std::size_t k = 0;
    int c;
    bool any = false;
    bool cr = false;
    while ((c = getc_unlocked(fp)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (cr && k < 80) line[k++] = '\r';  // a carriage return inside the line is kept
        cr = false;
        if (c == '\r') {
            cr = true;
            continue;
        }
        if (k < 80) line[k++] = static_cast<char>(c);
    }
    return any;
}

bool is_regular_file(const std::string& path);

}  // namespace vtlo::numor_detail
