// Text substitution of the older text module.
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"

namespace vtlo_legacy {

namespace {

constexpr std::size_t Piece_Len = 1024;

}  // namespace

void Legacy_Substitute_Text(vtlo::Fixed_String& text, std::string_view old_text, std::string_view new_text,
                            vtlo::Fixed_String& warning) {
    warning.Clear();
    // A blank old text would be found again in the padding for ever.
    if (vtlo::Len_Trim(old_text) == 0) return;
    if (new_text.find(old_text) == std::string_view::npos) {
        // Each pass replaces the first occurrence; the string has a fixed
        // length, and the passes are bounded so that texts which rebuild the
        // old one across a join cannot loop without end.
        const std::size_t limit = 4 * text.Length() + 16;
        for (std::size_t pass = 0; pass < limit; ++pass) {
            const std::size_t i = text.Str().find(old_text);
            if (i == std::string::npos) return;
            std::string s = text.Str().substr(0, i);
            s += new_text;
            s += vtlo::Trim_Right(std::string_view(text.Str()).substr(i + old_text.size()));
            text = s;
        }
        return;
    }
    const std::string_view o = vtlo::Trim_Right(old_text);
    const std::string_view s = vtlo::Trim_Right(text.View());
    // occurrences left to right, without overlap
    std::vector<std::size_t> at;
    for (std::size_t p = s.find(o); p != std::string_view::npos; p = s.find(o, p + o.size())) at.push_back(p);
    if (at.empty()) return;
    bool cut = false;
    auto piece = [&](std::size_t from, std::size_t to) {
        if (from >= to) return std::string();
        std::string t(s.substr(from, to - from));
        if (t.size() > Piece_Len) {
            t.resize(Piece_Len);
            cut = true;
        }
        return std::string(vtlo::Trim_Right(t));
    };
    std::string result;
    std::size_t from = 0;
    for (std::size_t k = 0; k < at.size(); ++k) {
        result = std::string(vtlo::Trim_Right(result)) + piece(from, at[k]) + std::string(new_text);
        from = std::min(s.size(), at[k] + old_text.size());
        if (k + 1 < at.size() && from > at[k + 1]) from = at[k + 1];  // old's padding ran into the next occurrence
    }
    result = std::string(vtlo::Trim_Right(result)) + piece(from, s.size());
    text = result;
    if (cut) warning = " => Warning! ... string too long to be fetch into the splitted_string";
}

}  // namespace vtlo_legacy
