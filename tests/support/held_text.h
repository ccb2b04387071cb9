// Messages as the records of fixed length that hold them keep them.
//
// A message that names a file under the temporary folder is as long as the
// folder's path, and the record holding it keeps a fixed number of
// characters (the library's error record 180, the older generation's module
// messages 150): in a long temporary folder (an ordinary user's TMPDIR under
// a home or a scratch area, pytest's folders) the record ends inside the
// path. A test compares the text it expects as the record holds it, so it
// passes in a temporary folder of any length; in a short one the text is
// whole and compared whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// The first `length` characters of text (all of it when shorter).
inline std::string Held(std::string_view text, std::size_t length) {
    return std::string(text.substr(0, length));
}

// The same without the trailing blanks, as a record read trimmed gives it
// (a cut may end at a blank of the text).
inline std::string Held_Trimmed(std::string_view text, std::size_t length) {
    std::string s = Held(text, length);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace test_support
