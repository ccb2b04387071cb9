// VTLO_MESSAGES (older generation): console messages, the fatal stop, and
// the state of the text-utility module.
//
// The text module's state is process-wide and unguarded: the error record
// Legacy_Text_Error with its 150-character, blank-padded message (cleared by
// the routines that set it, on entry, and by Legacy_Clear_String_Error), the
// free-format analyser's result code and data-line counter, and a buffer of
// five 132-character message lines.
//
// Messages go to a numbered unit (vtlo_units.h; 6, standard output, when
// absent). A report sent to a unit with nothing connected goes to standard
// output, so an error report is never lost. The fatal stop prints its lines,
// waits for Enter only when standard input is a terminal (and returns at once
// at end of file), flushes every unit and exits with status 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr std::size_t Legacy_Text_Message_Len = 150;   // the text module's error message
inline constexpr std::size_t Legacy_Buffer_Line_Len = 132;    // a message-buffer line
inline constexpr int32_t Legacy_Buffer_Lines = 5;             // lines of the message buffer

extern bool Legacy_Text_Error;                       // set by a failing text routine
extern vtlo::Fixed_String Legacy_Text_Error_Message;  // 150 characters, blank-padded
extern int32_t Legacy_FindFMT_Code;                  // result of the last line analysis
extern int32_t Legacy_Data_Line_Number;              // data-file lines counted by the analyser

struct Legacy_Message_Buffer_Type {
    int32_t nlines = 0;  // lines in use, 0 to 5
    vtlo::Fixed_String_Array line{Legacy_Buffer_Lines, Legacy_Buffer_Line_Len};  // line(1..5)
};
extern Legacy_Message_Buffer_Type Legacy_Message_Buffer;

// Error report on the unit: " => Error in Subroutine: " + trimmed routine
// name (only when one is given), then " => Message Error: " + trimmed text.
// With fatal true: " => Fatal error: the program stops here." on the unit,
// then on standard output an empty line and " => Press <enter> to finish ",
// one line read from a terminal, and the process exits with status 1.
void Legacy_Error_Message(std::string_view text, std::optional<int32_t> unit = std::nullopt,
                          std::optional<std::string_view> routine = std::nullopt,
                          std::optional<bool> fatal = std::nullopt);
// " => " and the whole text, one line on the unit (6 when absent).
void Legacy_Info_Message(std::string_view text, std::optional<int32_t> unit = std::nullopt);
// One line on standard output: two blanks for a blank text; the trimmed text
// unchanged when its first or second character is "="; else " =>" directly
// followed by the trimmed text.
void Legacy_Print_Message(std::string_view text);
// The text without its trailing blanks, one line on standard output.
void Legacy_Print_Text(std::string_view text);
// A line of one blank, the prompt at full length without a line end, then one
// line read from a terminal (nothing is read when standard input is not one).
void Legacy_Wait_Message(std::optional<std::string_view> prompt = std::nullopt);
// Data-line counter := first (0 when absent); buffer := count 0, five blank lines.
void Legacy_Reset_Messages(std::optional<int32_t> first = std::nullopt);
// Legacy_Text_Error := false, its message all blanks.
void Legacy_Clear_String_Error();
// Sets Legacy_Text_Error and the message (left-aligned, padded or cut to 150).
void Legacy_Set_String_Error(std::string_view text);
// Stores a line at count + 1 of the buffer; beyond the fifth line nothing is
// stored and the count stays at 5.
void Legacy_Add_Message_Line(std::string_view text);

}  // namespace vtlo_legacy
