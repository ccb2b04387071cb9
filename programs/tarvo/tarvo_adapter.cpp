#include "tarvo_adapter.h"

#include <optional>

#include "vtlo_globals.h"
#include "vtlo_oxn_instrm_data.h"
#include "vtlo_strings.h"

namespace vtlo {

bool Tarvo_Read_Config_File(const std::string& name, std::vector<std::string>& lines, std::string& message) {
    lines.clear();
    message.clear();
    Clear_Error();
    FILE_TYPE f = Read_File(name);
    if (Lib_Error.ierr != 0) {
        message = Lib_Error.msg;
        Clear_Error();
        return false;
    }
    lines.reserve(static_cast<std::size_t>(f.line_count));
    for (int32_t i = 1; i <= f.line_count; ++i) lines.push_back(f.line(i));
    return true;
}

void Tarvo_Prepare_Data_Folders() { Set_Data_Directories(); }

std::string Tarvo_Locate_Numor(int32_t numor, std::string_view instrument, int32_t year_cycle) {
    std::string path, found;
    std::optional<int32_t> year, cycle;
    if (year_cycle > 0) {
        year = year_cycle / 10;
        cycle = year_cycle % 10;
    }
    Get_Numor_Path(numor, Trim_Right(instrument), path, year, cycle, &found);
    if (path.empty()) return {};
    return found;
}

bool Tarvo_Set_Data_Folder(const std::string& folder, std::string& message) {
    message.clear();
    Set_Instrm_Directory(std::string_view(folder));
    if (Lib_Error.ierr != 0) {
        message = Lib_Error.msg;
        Clear_Error();
        return false;
    }
    return true;
}

}  // namespace vtlo
