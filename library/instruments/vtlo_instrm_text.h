// Small text helpers shared by the sources of the instrument module (not part
// of its public interface).
#pragma once

#include <string>
#include <string_view>

#include "runtime/vtlo_format.h"
#include "runtime/vtlo_readback.h"
#include "runtime/vtlo_text.h"

namespace vtlo::instrm_detail {

// A value stored in a text field of len characters: cut there, padding not
// held.
inline std::string field_text(std::string_view s, std::size_t len) {
    return std::string(Trim_Right(s.substr(0, len < s.size() ? len : s.size())));
}

// The text blank-padded (or cut) to exactly len characters.
inline std::string padded(std::string_view s, std::size_t len) {
    std::string r(s.substr(0, len < s.size() ? len : s.size()));
    r.resize(len, ' ');
    return r;
}

// The text blank-padded to at least len characters (a longer one kept whole).
inline std::string padded_min(std::string_view s, std::size_t len) {
    std::string r(s);
    if (r.size() < len) r.resize(len, ' ');
    return r;
}

// A real of an instrument file, which the reader takes back as a list of
// values: Fw.d in the formatter's lossless form (never asterisks), and a
// value that fills its field written one column narrower after a blank, so
// that two fields in a row read as two values (Fmt_Apart, which the older
// generation's instrument files use too).
inline std::string file_real(double v, int w, int d) { return Fmt_Apart(v, w, d); }

}  // namespace vtlo::instrm_detail
