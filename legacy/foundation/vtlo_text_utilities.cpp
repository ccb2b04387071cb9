// Case, packing, string searches and the parts of a text around a separator.
#include "legacy/foundation/vtlo_text_utilities.h"

#include <algorithm>
#include <limits>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

void to_case(std::string& s, bool upper) {
    // Letters are changed by adding or subtracting 32, the distance between the two cases in ASCII
    // ('a' 97 to 'A' 65). Bytes outside the two letter ranges, such as accented letters, pass
    // through as they are.
    const std::size_t n = vtlo::Len_Trim(s);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (upper && c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') s[i] = static_cast<char>(c + 32);
    }
}

// 1-based start of the last occurrence of sub (non-empty) in text, 0 if none.
std::size_t last_index(std::string_view text, std::string_view sub) {
    // An empty sub would match at the end of the text and yield size + 1; Legacy_Text_After_Last
    // would then call substr past the end, which throws.
    if (sub.empty()) return 0;
    const std::size_t p = text.rfind(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

bool Legacy_Equal_String_Arrays(const vtlo::Fixed_String_Array& a, int32_t na, const vtlo::Fixed_String_Array& b,
                                int32_t nb) {
    if (na != nb) return false;
    if (a.Element_Length() != b.Element_Length()) return false;
    // Tested before the casts below, where a negative count would become a huge unsigned number
    // and turn the answer into false.
    if (na <= 0) return true;
    if (static_cast<std::size_t>(na) > a.Size() || static_cast<std::size_t>(nb) > b.Size()) return false;
    // The test runs one way and ignores repeats: a = {x, x} against b = {x, y} is true, while the
    // swapped call is false because y has no partner.
    for (int32_t i = 1; i <= na; ++i) {
        bool found = false;
        for (int32_t j = 1; j <= nb && !found; ++j) found = a(static_cast<std::size_t>(i)) == b(static_cast<std::size_t>(j));
        if (!found) return false;
    }
    return true;
}

std::string Legacy_Lower_Case(std::string_view text) {
    std::string s(text);
    to_case(s, false);
    return s;
}

std::string Legacy_Upper_Case(std::string_view text) {
    std::string s(text);
    to_case(s, true);
    return s;
}

void Legacy_Lower_Case_In_Place(std::string& text) { to_case(text, false); }
void Legacy_Upper_Case_In_Place(std::string& text) { to_case(text, true); }
void Legacy_Lower_Case_In_Place(vtlo::Fixed_String& text) { text = Legacy_Lower_Case(text.View()); }
void Legacy_Upper_Case_In_Place(vtlo::Fixed_String& text) { text = Legacy_Upper_Case(text.View()); }

std::string Legacy_Pack_String(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(c);
    // This can only lengthen out, since the characters kept all lie within the trimmed length: "a
    // b c" becomes "abc" and two blanks.
    out.resize(vtlo::Len_Trim(text), ' ');
    return out;
}

int32_t Legacy_Count_Substring(std::string_view text, std::string_view sub) {
    std::string_view t = vtlo::Trim_Right(text);
    const std::string_view s = vtlo::Trim_Right(sub);
    // An empty s would match at 0 and remove nothing from t, so the loop below would never end.
    if (s.empty()) return 0;
    int32_t n = 0;
    for (;;) {
        const std::size_t p = t.find(s);
        if (p == std::string_view::npos) break;
        ++n;
        // Dropping the whole match keeps hits from overlapping: "aa" in "aaaa" counts 2, where
        // Legacy_Substring_Positions reports 1, 2 and 3.
        t.remove_prefix(p + s.size());
    }
    return n;
}

void Legacy_Substring_Positions(std::string_view text, std::string_view sub, std::vector<int32_t>& pos, int32_t& n) {
    pos.clear();
    const std::string_view t = vtlo::Trim_Right(text);
    const std::string_view s = vtlo::Trim_Right(sub);
    // The loop bound is a sum because the sizes are unsigned: t.size() - s.size() would wrap round
    // when sub is longer than text.
    if (!s.empty())
        for (std::size_t i = 0; i + s.size() <= t.size(); ++i)
            if (t.compare(i, s.size(), s) == 0) pos.push_back(static_cast<int32_t>(i + 1));
    n = static_cast<int32_t>(pos.size());
}

void Legacy_Split_Quoted(std::string_view text, char c, std::vector<int32_t>& pos, int32_t& n) {
    pos.clear();
    const std::string_view t = vtlo::Trim_Right(text);
    bool quoted = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The quote is consumed here, so passing '"' as c finds nothing. For a,"b,c",d and a comma
        // the positions are 2 and 8; the comma at 5 is quoted.
        if (t[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && t[i] == c) pos.push_back(static_cast<int32_t>(i + 1));
    }
    n = static_cast<int32_t>(pos.size());
}

std::string Legacy_Text_Before_Last(std::string_view text, std::string_view sub) {
    const std::size_t len = vtlo::Len_Trim(text);
    const std::size_t p = last_index(text, vtlo::Trim_Right(sub));
    if (p == 0) return std::string(text.substr(0, len));
    // p counts from 1, so p - 1 characters precede the separator: "a.b.c" with "." has p = 4 and
    // keeps "a.b", padded to 5.
    return vtlo::Fixed_Text(text.substr(0, p - 1), len);
}

void Legacy_Text_After_Last(std::string_view text, std::string_view sep, vtlo::Fixed_String& out) {
    const std::size_t p = last_index(text, vtlo::Trim_Right(sep));
    // Used as a 0-based index, the 1-based p is already one past the separator's first character.
    // A longer separator leaves its tail: "a::b" with "::" gives ":b".
    out = p > 0 ? text.substr(p) : text;
}

void Legacy_Path_Directory(std::string_view text, vtlo::Fixed_String& out) {
    const std::size_t p = text.find_last_of("/\\");
    // A separator in first place gives a blank result ("/file"), unlike a text with no separator,
    // which is returned whole.
    out = p != std::string_view::npos ? text.substr(0, p) : text;
}

void Legacy_File_Extension(std::string_view text, vtlo::Fixed_String& out, std::optional<bool> keep_dot) {
    const std::size_t p = text.rfind('.');
    if (p == std::string_view::npos) {
        out = "";
        return;
    }
    // With the dot as last character, p + 1 equals the size, which substr accepts, so the result
    // is blank.
    out = keep_dot.value_or(true) ? text.substr(p) : text.substr(p + 1);
}

void Legacy_Get_Free_Unit(int32_t& unit) { unit = vtlo::Free_Unit(); }

void Legacy_Add_Data_Lines(int32_t n) {
    // The sum is formed in 64 bits so that it cannot overflow before the clamp: 2147483647 plus 1
    // stays 2147483647. A negative n lowers the counter.
    const int64_t v = static_cast<int64_t>(Legacy_Data_Line_Number) + n;
    Legacy_Data_Line_Number = static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace vtlo_legacy
