// VTLO_SYSTEM_DEPS (older generation): the folder test and the date stamp.
//
// No state. Folder names are tested whole through the platform layer (a
// final "/" or "\" and trailing blanks name the same folder; leading blanks
// are part of the name). The date stamp takes the local time once per call;
// the overload with a time is the same stamp for a given moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/vtlo_fixed_string.h"
#include "runtime/vtlo_platform.h"

namespace vtlo_legacy {

// True when a folder of that name exists; false for a blank name.
bool Legacy_Directory_Exists(std::string_view name);

// With a unit: an empty line, then " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss"
// on it. With a text: "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss" assigned to
// it (cut or padded to its length). Either, both or neither.
void Legacy_Write_Date_Time(std::optional<int32_t> unit = std::nullopt, vtlo::Fixed_String* text = nullptr);
void Legacy_Write_Date_Time(const vtlo::Date_Time_Value& now, std::optional<int32_t> unit,
                            vtlo::Fixed_String* text);

}  // namespace vtlo_legacy
