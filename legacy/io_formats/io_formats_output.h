// Files that the writers of the older structure-file module create by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/vtlo_result_file.h"

namespace vtlo_legacy::io_formats_detail {

// A file written by name: the lines go to a new file beside the target
// (same folder, a hidden temporary name) on the unit the target is connected
// to, that connection closed first, or on unit 61 (whatever unit 61 held is
// closed by the open). Finish closes the unit and renames the new file over
// the target; when anything failed (the file could not be made, a write or
// the close failed, the rename failed) nothing is left of the new file, the
// target is as it was, and io_formats_error is set with
// "Error writing the file: " + name. Destroyed unfinished, the new file is
// removed.
class Format_Output_File {
public:
    explicit Format_Output_File(std::string_view filename);
    ~Format_Output_File();
    Format_Output_File(const Format_Output_File&) = delete;
    Format_Output_File& operator=(const Format_Output_File&) = delete;

    // One record, written whole.
    void Line(std::string_view text);
    // True when the file is complete under its name.
    bool Finish();

private:
    void Remove();
    std::string name_;
    vtlo::Result_File file_;
    int32_t unit_ = -1;
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace vtlo_legacy::io_formats_detail
