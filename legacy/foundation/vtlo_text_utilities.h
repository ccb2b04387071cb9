// VTLO_TEXT_UTILITIES (older generation): case, packing, string searches,
// the parts of a text around a separator and the free unit.
//
// Texts are fixed-length: an argument is the text at its declared length
// (trailing blanks included), only the character with code 32 is a blank, and
// positions count from 1. A routine with an "out" text assigns to it, so the
// result is padded or cut to the caller's declared length. None of these
// routines reports an error; Legacy_Add_Data_Lines changes the analyser's
// line counter (vtlo_messages.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

// Inclusion test of the first na texts of a in the first nb of b: false when
// na /= nb or the element lengths differ; true when na <= 0; else true when
// each a(i) equals some b(j). Counts beyond an array's size give false.
bool Legacy_Equal_String_Arrays(const vtlo::Fixed_String_Array& a, int32_t na, const vtlo::Fixed_String_Array& b,
                                int32_t nb);

// Same length as the argument; only A..Z / a..z change, over the trimmed length.
std::string Legacy_Lower_Case(std::string_view text);
std::string Legacy_Upper_Case(std::string_view text);
void Legacy_Lower_Case_In_Place(std::string& text);
void Legacy_Upper_Case_In_Place(std::string& text);
void Legacy_Lower_Case_In_Place(vtlo::Fixed_String& text);
void Legacy_Upper_Case_In_Place(vtlo::Fixed_String& text);

// The non-blank characters in order, blank-padded to the trimmed length.
std::string Legacy_Pack_String(std::string_view text);

// Non-overlapping occurrences of trim(sub) in trim(text); a blank sub gives 0.
int32_t Legacy_Count_Substring(std::string_view text, std::string_view sub);

// Every start of trim(sub) in trim(text), overlapping ones included; pos is
// replaced by the n positions in increasing order. A blank sub finds nothing.
void Legacy_Substring_Positions(std::string_view text, std::string_view sub, std::vector<int32_t>& pos, int32_t& n);

// Positions of the character c in trim(text) outside double-quoted stretches
// (an unclosed quote runs to the end); pos is replaced by the n positions.
void Legacy_Split_Quoted(std::string_view text, char c, std::vector<int32_t>& pos, int32_t& n);

// Of the trimmed length of text: the part before the last occurrence of
// trim(sub), or trim(text) when there is none (or sub is blank).
std::string Legacy_Text_Before_Last(std::string_view text, std::string_view sub);
// Everything after the first character of the last occurrence of trim(sep),
// or the whole text when there is none (or sep is blank).
void Legacy_Text_After_Last(std::string_view text, std::string_view sep, vtlo::Fixed_String& out);
// The text before its last "/" or "\" (the separator left out), or the whole
// text when it has none.
void Legacy_Path_Directory(std::string_view text, vtlo::Fixed_String& out);
// From the last "." on (without it when keep_dot is false); blank when the
// text has no ".".
void Legacy_File_Extension(std::string_view text, vtlo::Fixed_String& out, std::optional<bool> keep_dot = std::nullopt);

// The first unit of 7..499 with no file connected, -1 when all are.
void Legacy_Get_Free_Unit(int32_t& unit);
// Adds n to Legacy_Data_Line_Number (saturating at the 32-bit limits).
void Legacy_Add_Data_Lines(int32_t n);

}  // namespace vtlo_legacy
