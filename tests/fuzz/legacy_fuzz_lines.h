// The input of a fuzz target of the older generation as the list of lines its
// readers take: split at each line end, a carriage return before it dropped,
// no empty line after a final line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "legacy/foundation/vtlo_text_utilities.h"

namespace vtlo_fuzz {

inline vtlo_legacy::FILE_LIST_TYPE Legacy_Lines_Of(std::string_view text) {
    vtlo_legacy::FILE_LIST_TYPE list;
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos) b = text.size();
        std::string_view l = text.substr(a, b - a);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        list.lines.emplace_back(l);
        a = b + 1;
    }
    list.line_count = static_cast<int32_t>(list.lines.size());
    return list;
}

}  // namespace vtlo_fuzz
