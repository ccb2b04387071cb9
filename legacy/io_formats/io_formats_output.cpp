// Files written by name: a temporary file beside the target, renamed over it
// only when complete.
#include "legacy/io_formats/io_formats_output.h"

#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy::io_formats_detail {

namespace {
// Writes a file line by line to a temporary one on a Fortran-style unit and puts it under its name
// only when Finish has closed that unit and committed it; a first failure is held in ok_ and
// settles the outcome there.
constexpr int32_t Default_Unit = 61;
}

Format_Output_File::Format_Output_File(std::string_view filename)
    : name_(vtlo::Trim_Right(filename)), file_(name_) {
    int32_t unit = vtlo::Unit_Of_File(name_);
    if (unit > 0 && unit != vtlo::Unit_Stdout) {
        (void)vtlo::Close_Unit(unit);
    } else {
        unit = Default_Unit;
    }
    // On this early return unit_ stays -1 and ok_ false, so Line does nothing and Finish reports
    // the error.
    if (!file_.ok()) return;
    if (!file_.Open_With([unit](const std::string& path) {
            return vtlo::Open_Unit(unit, path, vtlo::Unit_Action::Overwrite).ok();
        })) {
        Remove();
        return;
    }
    unit_ = unit;
    ok_ = true;
}

Format_Output_File::~Format_Output_File() {
    if (!done_) Remove();
}

void Format_Output_File::Line(std::string_view text) {
    if (ok_ && !vtlo::Write_Line(unit_, text).ok()) ok_ = false;
}

bool Format_Output_File::Finish() {
    if (done_) return true;
    if (unit_ >= 0) {
        // The close comes before Commit, because a failed close must still stop the rename.
        if (!vtlo::Close_Unit(unit_).ok()) ok_ = false;
        unit_ = -1;
    }
    if (file_.Commit(ok_)) {
        done_ = true;
        return true;
    }
    Remove();
    Set_Format_Error("Error writing the file: " + name_);
    return false;
}

void Format_Output_File::Remove() {
    if (unit_ >= 0) (void)vtlo::Close_Unit(unit_);
    unit_ = -1;
    ok_ = false;
    file_.Discard();
}

}  // namespace vtlo_legacy::io_formats_detail
