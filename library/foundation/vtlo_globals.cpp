// The library's process-wide globals: the error record and its routines, the
// debug switch and the folder-existence test (contract in vtlo_globals.h).
#include "foundation/vtlo_globals.h"

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

Err_Type Lib_Error;
bool Debug_Print = false;

namespace {

std::string cut_msg(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), Err_Text_Len)));
}

}  // namespace

void Reset_Error_Record() {
    Lib_Error.flag = false;
    Lib_Error.ierr = 0;
    Lib_Error.msg.clear();
    Lib_Error.nlines = 0;
    for (auto& t : Lib_Error.txt) t.clear();
}

void Set_Error(int32_t code, std::string_view text) {
    if (code == 0) {
        Clear_Error();
        return;
    }
    Lib_Error.ierr = code;
    // Left-adjusted: the leading blanks go to the end, and padding is not held.
    Lib_Error.msg = cut_msg(Trim_Left(text));
    Lib_Error.flag = true;
}

void Set_Error_Msg(int32_t code, std::string_view text) {
    Lib_Error.ierr = code;
    Lib_Error.msg = cut_msg(text);
}

void Set_Error_Flag(int32_t code, std::string_view text) {
    Set_Error_Msg(code, text);
    Lib_Error.flag = true;
}

void Set_Debug_Print(bool value) { Debug_Print = value; }

bool Directory_Exists(std::string_view name) { return Folder_Exists(Trim_Left(name)); }

}  // namespace vtlo
