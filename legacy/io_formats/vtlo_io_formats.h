// VTLO_IO_FORMATS (older generation): text files held as lists of lines, and
// the module's error state.
//
// A FILE_LIST_TYPE belongs to its caller and holds every line of a file in
// file order, each kept whole as read (no length limit; the line end, "\n"
// or "\r\n", is dropped; an empty line is an empty text and counts). Lines
// are numbered from 1.
//
// The error state is process-wide and unguarded: io_formats_error with its
// 150-character, blank-padded message io_formats_message (a longer text is
// cut). A routine of the module that fails sets both; the routines that
// clear them on entry say so. Legacy_Read_File does not clear them, so a
// caller clears the flag before the call when it tests it after. Nothing
// here prints or stops the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr std::size_t IO_Formats_Message_Len = 150;

extern bool io_formats_error;                    // true after a failure of a routine of the module
extern vtlo::Fixed_String io_formats_message;  // 150 characters, blank-padded

struct FILE_LIST_TYPE {
    int32_t line_count = 0;          // number of lines held
    std::vector<std::string> lines;  // line i is lines[i - 1]; empty when line_count is 0

    // Line i, 1 <= i <= line_count.
    const std::string& line(int32_t i) const { return lines[static_cast<std::size_t>(i - 1)]; }
};

// Reads the file (its name without trailing blanks) into file_list, which is
// emptied first. The lines are counted, then read in a second pass through
// the numbered units (a file already connected to a unit is read there from
// its start and left open). A missing file or one without lines: the flag
// set with "The file " + name + " contains nothing". A second pass that
// fails (the file gone or shortened meanwhile): the flag set with the text
// module's message (Legacy_Text_Error_Message). After a failure the list is
// empty; after a success io_formats_error and its message are as they were.
void Legacy_Read_File(std::string_view filename, FILE_LIST_TYPE& file_list);

}  // namespace vtlo_legacy
