// VTLO_SYSTEM_DEPS (older generation): the folder test and the date stamp
// (contract in vtlo_system_deps.h).
#include "legacy/foundation/vtlo_system_deps.h"

#include <cstdio>
#include <string>

#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

bool Legacy_Directory_Exists(std::string_view name) {
    // The whole name is tested: a name cut at some length could answer for
    // another folder.
    if (vtlo::Len_Trim(name) == 0) return false;
    return vtlo::Folder_Exists(name);
}

void Legacy_Write_Date_Time(const vtlo::Date_Time_Value& now, std::optional<int32_t> unit, vtlo::Fixed_String* text) {
    char date[16], time[24];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.day % 100, now.month % 100, now.year % 10000);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", now.hour % 100, now.minute % 100, now.second % 100,
                  now.millisecond % 1000);
    const std::string stamp = std::string(date) + "  Time: " + time;
    if (unit) {
        vtlo::Write_Line(*unit, "");
        vtlo::Write_Line(*unit, " => Date: " + stamp);
    }
    if (text) *text = "#   Date: " + stamp;
}

void Legacy_Write_Date_Time(std::optional<int32_t> unit, vtlo::Fixed_String* text) {
    if (!unit && !text) return;
    Legacy_Write_Date_Time(vtlo::Local_Date_Time(), unit, text);
}

}  // namespace vtlo_legacy
