// Line lists of text files and the error state of the older structure-file
// module.
#include "legacy/io_formats/vtlo_io_formats.h"

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_testing.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

bool io_formats_error = false;
vtlo::Fixed_String io_formats_message(IO_Formats_Message_Len);

namespace {

void (*Between_Passes)(std::string_view) = nullptr;

void Set_IO_Error(std::string_view text) {
    io_formats_error = true;
    io_formats_message = text;
}

}  // namespace

namespace io_formats_testing {
void Set_Between_Passes_Hook(void (*hook)(std::string_view)) { Between_Passes = hook; }
}  // namespace io_formats_testing

void Legacy_Read_File(std::string_view filename, FILE_LIST_TYPE& file_list) {
    file_list.line_count = 0;
    std::vector<std::string>().swap(file_list.lines);
    const std::string_view name = vtlo::Trim_Right(filename);
    int32_t n = 0;
    Legacy_Read_File_Lines(name, n);
    if (n <= 0) {
        Set_IO_Error("The file " + std::string(name) + " contains nothing");
        return;
    }
    if (Between_Passes) Between_Passes(name);
    std::vector<std::string> lines;
    Legacy_Read_File_Lines_Checked(name, n, lines);
    if (Legacy_Text_Error) {
        // the file changed between the two passes: nothing of it is kept
        Set_IO_Error(Legacy_Text_Error_Message.View());
        return;
    }
    // the rule of every text file read as input: no byte-order mark, tabs as blanks
    for (std::size_t i = 0; i < lines.size(); ++i) vtlo::Text_File_Rule(lines[i], i == 0);
    file_list.line_count = n;
    file_list.lines = std::move(lines);
}

}  // namespace vtlo_legacy
