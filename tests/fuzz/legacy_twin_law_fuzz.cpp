// The older twin-law reader on arbitrary input: the rest after the first
// byte is read on a unit (bit 0 set) or as lines held in memory, then the
// law is listed, for bit 1 with a cell (the final matrices of type 3).
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/twin.law";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    TWIN_LAW_TYPE twin;
    bool done = false;
    if (data[0] & 1) {
        int32_t unit = -1;
        if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Read, unit).ok()) {
            Read_Twin_Law_Input(twin, done, unit);
            (void)vtlo::Close_Unit(unit);
        }
    } else {
        FILE_LIST_TYPE lines;
        Legacy_Read_File(file, lines);
        Read_Twin_Law_Input(twin, done, std::nullopt, &lines);
    }
    if (data[0] & 2) {
        LEGACY_CELL_TYPE cell;
        Legacy_Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, cell);
        Write_Twin_Law_Info(twin, 6, &cell);
    } else {
        Write_Twin_Law_Info(twin, 6);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
