// The few services of the instrument and foundation layers that Tarvo calls
// through one thin layer of its own: the configuration-file reader, the numor
// locator and the data-folder setting, and the texts of the stop routines.
// Every other routine of the program calls the library directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// First line of the error report of Fatal_Error_Stop.
inline constexpr const char* Tarvo_Error_In = " => Error in: ";

// The configuration file's lines, each whole without trailing blanks. False
// with the library's message when the file is missing, unreadable or empty
// (Lib_Error is cleared again).
bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message);

// The data root and temporary folders from the environment.
void Tarvo_Prepare_Data_Folders();

// The file found on disk for the numor (a ".Z" copy that was unpacked on the
// way included), or "" when it was found nowhere. year and cycle are given
// when year_cycle > 0.
std::string Tarvo_Locate_Numor(int32_t numor, std::string_view instrument, int32_t year_cycle);

// The folder of the instrument's data. False with the library's message when
// the folder is blank or does not exist (Lib_Error is cleared again).
bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message);

}  // namespace vtlo
