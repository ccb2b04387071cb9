// Cycle labels of the numor data tree and the unpack command.
#include <cstdio>
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

std::optional<int32_t> clock_year;

int32_t today_year() { return clock_year ? *clock_year : static_cast<int32_t>(vtlo::Local_Date_Time().year); }

}  // namespace

void Legacy_Set_Cycle_Clock_Year(std::optional<int32_t> year) { clock_year = year; }

std::string Legacy_Cycle_Label_Text(int32_t year, int32_t cycle) {
    // the year in four digits with leading zeros and the cycle in one digit
    // (asterisks for what does not fit), the last three characters kept
    char y[8], c[4];
    if (year >= -999 && year <= 9999)
        std::snprintf(y, sizeof y, "%04d", static_cast<int>(year));
    else
        std::snprintf(y, sizeof y, "****");
    if (cycle >= 0 && cycle <= 9)
        std::snprintf(c, sizeof c, "%d", static_cast<int>(cycle));
    else
        std::snprintf(c, sizeof c, "*");
    const std::string s = std::string(y) + c;
    return s.substr(s.size() - 3);
}

void Legacy_Get_Cycle_Label(vtlo::Fixed_String& label, std::optional<bool> start) {
    if (start) {
        if (*start) {
            Cycle_Year = today_year() % 100;
            if (Cycle_Year < 0) Cycle_Year += 100;
            Cycle_Number = 7;
        }
    } else if (Cycle_Number == 1) {
        Cycle_Number = 7;
        Cycle_Year = Cycle_Year == 0 ? 99 : Cycle_Year - 1;
    } else {
        --Cycle_Number;
    }
    if (Cycle_Year == 72) {
        label.Clear();
        return;
    }
    label = Legacy_Cycle_Label_Text(Cycle_Year, Cycle_Number);
}

void Legacy_Set_Uncompress_Command(std::string_view command) {
    Uncompress_Command = std::string(vtlo::Trim_Right(command.substr(0, command.size() < 512 ? command.size() : 512)));
}

}  // namespace vtlo_legacy
