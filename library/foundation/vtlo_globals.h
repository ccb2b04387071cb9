// The library's process-wide globals: the error record, the debug switch and
// the folder-existence test.
//
// Texts of fixed length in the record layout (180-character message
// lines) are held here as std::string without their blank padding: an empty
// text stands for an all-blank one, and a longer text is cut at 180 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vtlo {

// Length of a message line of the error record.
inline constexpr std::size_t Err_Text_Len = 180;

struct Err_Type {
    bool flag = false;                     // set with a non-zero ierr by Set_Error and the file readers
    int32_t ierr = 0;                      // 0: no error; 1 the usual failure code
    std::string msg;                       // at most 180 characters, padding not held
    int32_t nlines = 0;                    // reserved: only ever reset
    std::array<std::string, 5> txt{};      // reserved: only ever reset
};

// The library's error record, one per process.
extern Err_Type Lib_Error;

// The debug switch of group identification.
extern bool Debug_Print;

// The full reset behind Clear_Error.
void Reset_Error_Record();

// flag false, ierr 0, msg blank, nlines 0, txt blank. Hot loops clear the
// record once per item, so a record that is already clear is only read.
inline void Clear_Error() {
    if (Lib_Error.flag || Lib_Error.ierr != 0 || Lib_Error.nlines != 0 || !Lib_Error.msg.empty() ||
        !Lib_Error.txt[0].empty() || !Lib_Error.txt[1].empty() || !Lib_Error.txt[2].empty() ||
        !Lib_Error.txt[3].empty() || !Lib_Error.txt[4].empty())
        Reset_Error_Record();
}

// code /= 0: ierr = code, msg = text left-adjusted and cut to 180 characters,
// flag = true; nlines and txt untouched. code 0: same as Clear_Error.
void Set_Error(int32_t code, std::string_view text);

// The form most library routines use: ierr = code and msg = text (cut to 180
// characters, not left-adjusted); flag is left alone.
void Set_Error_Msg(int32_t code, std::string_view text);

// Same as Set_Error_Msg and also flag = true (the file and instrument readers).
void Set_Error_Flag(int32_t code, std::string_view text);

void Set_Debug_Print(bool value);

// True when a folder of that name exists. Leading blanks are ignored, a
// trailing "/" or "\" is accepted, an empty or blank name gives false. Never
// touches Lib_Error.
bool Directory_Exists(std::string_view name);

}  // namespace vtlo
