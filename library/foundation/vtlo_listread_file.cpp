// The list-directed stream over a text file held in memory: defined with the
// text files of vtlo_strings.h, so the reader itself needs none of them.
#include <algorithm>

#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

List_Stream::List_Stream(const FILE_TYPE& file) {
    const std::size_t n = std::min(file.lines.size(), static_cast<std::size_t>(std::max(file.line_count, 0)));
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) bytes += file.lines[i].text.size() + 1;
    text_.reserve(bytes);
    spans_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) Append_Line(file.lines[i].text);
}

}  // namespace vtlo
