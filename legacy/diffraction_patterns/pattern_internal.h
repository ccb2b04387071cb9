// Helpers shared by the units of VTLO_DIFFRACTION_PATTERNS; not part of its
// interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "runtime/vtlo_listread.h"

namespace vtlo_legacy {

// Pattern_Error := true and Pattern_Error_Text := text (cut at 150).
void Set_Pattern_Error(std::string_view text);

// The next line of the unit, whole (its line end and a carriage return before
// it dropped); false at the end of the file or on a read error.
bool Next_Line(int32_t unit, std::string& line);
// Back by one line.
void Step_Back(int32_t unit);

// Free-format ("list-directed") read of items from the unit, going on over as
// many lines as needed and starting on the next line; the rest of the line of
// the last value is passed over.
vtlo::List_Result Unit_List_Read_Items(int32_t unit, const vtlo::listread_detail::Item_List& items);
template <class... T>
vtlo::List_Result Unit_List_Read(int32_t unit, T&&... items) {
    vtlo::listread_detail::Item_List refs;
    (vtlo::listread_detail::Add(refs, items), ...);
    return Unit_List_Read_Items(unit, refs);
}

// Fixed columns, read through the run-time layer's numor field parser: an
// integer or a real field of a width (a real without a point in it has
// `implied` implied decimals), or columns skipped. Blanks in a field are
// ignored, an all-blank field and a field past the end of the line read as 0.
struct Fixed_Field {
    char kind;        // 'I' integer, 'F' real, 'X' columns skipped
    int width;
    int implied = 0;  // of an 'F' field
};
using Fixed_Item = std::variant<int32_t*, float*>;
// The fields of one line into the items, in order; false at the first field
// that does not hold a number of its kind (the items before it keep their
// values). Fields without an item left are not read.
bool Read_Fixed_Line(std::string_view line, const std::vector<Fixed_Field>& fields, const Fixed_Item* items,
                     std::size_t nitems);
inline bool Read_Fixed_Line(std::string_view line, const std::vector<Fixed_Field>& fields,
                            const std::vector<Fixed_Item>& items) {
    return Read_Fixed_Line(line, fields, items.data(), items.size());
}

// Fixed-column records: the items, in order, read group by group with the
// fields of one group, groups_per_line groups on each line; a read of more
// groups than a line holds goes on with the next line from column 1.
enum class Fixed_Outcome { Ok, End_Of_File, Bad_Value };
Fixed_Outcome Read_Fixed_Records(int32_t unit, const std::vector<Fixed_Field>& group, int groups_per_line,
                                 const std::vector<Fixed_Item>& items);

// The size of the unit's file in bytes (no point of a pattern file takes
// less than one byte), or the 32-bit limit when it cannot be told.
int64_t Unit_File_Bytes(int32_t unit);

// A point count formed from a real value: the value must be finite and lie
// within the 32-bit range; count is then the value cut toward zero.
bool Count_From_Real(double value, int64_t& count);
// Whether a count is usable for the unit's file: 1 to its size in bytes.
bool Count_Fits_File(int64_t count, int32_t unit);

// The points of a pattern given by its range: Npoints := (X_Max - X_Min) /
// Step + offset cut toward zero (set whenever that count is formed), which
// must be at least `least` and fit the unit's file; then the pattern is
// allocated. Returns false with Pattern_Error set (message text when the
// count is unusable, the allocation's own when it fails).
bool Allocate_Range_Points(DIFFRACTION_PATTERN_TYPE& pat, int32_t unit, std::string_view text,
                           float offset = 1.5f, int64_t least = 1);

// Opens the pattern file `name` for reading on a free unit. Returns false
// with Pattern_Error set when the file does not exist (" The file <name>
// doesn't exist") or cannot be opened (open_message + name).
bool Open_Pattern_Input(const std::string& name, std::string_view open_message, int32_t& unit);

// Y_Min and Y_Max over Y(1..n); with n < 1 the largest real and its negative.
void Set_Y_Range(DIFFRACTION_PATTERN_TYPE& pat, int32_t n);

// Whether text holds key anywhere.
inline bool Holds(std::string_view text, std::string_view key) { return text.find(key) != std::string_view::npos; }
inline bool Begins(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

// The rest of the text from position pos (0-based), left-adjusted.
std::string Rest_Left(std::string_view text, std::size_t pos);

}  // namespace vtlo_legacy
