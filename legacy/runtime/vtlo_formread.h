// The formatted reader: one line read through an explicit column format,
// the input side of the formatter's descriptors.
//
// Format: "(d1,d2,...)" (the brackets optional, case ignored, blanks between
// descriptors ignored) with the descriptors
//   Iw      an integer in exactly w columns
//   Fw.d    a real in exactly w columns; without a point in the field the
//           last d digits are decimals; a point or exponent written is taken
//           as written ("1.5", "1.0E-2", "1.0D0", "1.0-2")
//   Aw      w characters of text
//   TRn, nX n columns skipped
// and a repeat count before I, F and A ("3I4").
// Rules of the fields:
//   - blanks (and tabs) in a number field are ignored; an empty number field
//     reads as zero;
//   - a field past the line's end reads as zero, or as blanks for a text;
//   - a text item of fixed length takes the last characters of a wider field
//     and is padded with blanks after a narrower one; a std::string receives
//     the w characters.
// Items: int32_t, int64_t, float, double, std::string and Fixed_String,
// filled in order. The read ends at the first data descriptor without an
// item. Status Ok; End_Of_Record when the descriptors end before the items
// (the items left over are untouched); Bad_Value when a field does not read
// as its item's kind or the format cannot be read, with a message naming the
// item or the descriptor; items before it keep their new values.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/vtlo_fixed_string.h"
#include "runtime/vtlo_listread.h"

namespace vtlo {

using Format_Item = std::variant<int32_t*, int64_t*, float*, double*, std::string*, Fixed_String*>;

// result.items counts the items that received a value.
List_Result Format_Read_Items(std::string_view line, std::string_view format, const Format_Item* items, std::size_t n);
inline List_Result Format_Read_Items(std::string_view line, std::string_view format, const std::vector<Format_Item>& items) {
    return Format_Read_Items(line, format, items.data(), items.size());
}

template <class... T>
List_Result Format_Read(std::string_view line, std::string_view format, T&... items) {
    const Format_Item list[] = {Format_Item(&items)...};
    return Format_Read_Items(line, format, list, sizeof...(T));
}

}  // namespace vtlo
