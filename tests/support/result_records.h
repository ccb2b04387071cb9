// The commit records of result sets as the tests edit them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace test_support {

// The record's text with its check made anew over its fields as they are
// now (as a run of another host or process would have written it): the
// 64-bit FNV-1a hash, in 16 hexadecimal digits, of every byte before the
// check's own field. A text of an earlier form (before the fourth), without
// a check, is given back as it is.
inline std::string resealed(std::string text) {
    const std::string form = "vantelo result set ";
    if (text.rfind(form, 0) != 0 || text.size() < 21 || text.size() <= form.size() || text[form.size()] < '4' ||
        text[form.size()] > '9')
        return text;
    const std::size_t check_at = text.size() - 4 - 17;
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t k = 0; k < check_at; ++k) {
        h ^= static_cast<unsigned char>(text[k]);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return text.replace(check_at, 16, hex);
}

}  // namespace test_support
