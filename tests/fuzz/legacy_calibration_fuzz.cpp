// The older calibration readers on arbitrary files: the first byte chooses
// the K2C, K3E, K8 or K24 reader, or the dispatch by an instrument name (any
// case, a name of no calibration among them); the rest is the file. After a
// successful read the record's arrays hold its counts.
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/calib.dat";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    static const char* const names[] = {"K2C", "k3e ", "K8", "k24", "D20"};
    CALIBRATION_DETECTOR_TYPE cal;
    Legacy_Init_Err_Instrm_Data();
    switch (data[0] % 9) {
        case 0: Legacy_Read_Calibration_File_K2C(file, cal); break;
        case 1: Legacy_Read_Calibration_File_K3E(file, cal); break;
        case 2: Legacy_Read_Calibration_File_K8(file, cal); break;
        case 3: Legacy_Read_Calibration_File_K24(file, cal); break;
        default: Legacy_Read_Calibration_File(file, names[data[0] % 9 - 4], cal); break;
    }
    if (!Instrm_Error) {
        const auto cells = static_cast<std::size_t>(cal.ndet);
        if (cal.posx.size() != cells || cal.effic.rows() != cal.npoints || cal.effic.cols() != cal.ndet ||
            cal.active.rows() != cal.npoints || cal.active.cols() != cal.ndet)
            __builtin_trap();
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
