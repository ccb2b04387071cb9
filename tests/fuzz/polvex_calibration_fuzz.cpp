// Polvex's calibration readers on an arbitrary file: the first byte chooses
// the reader (0 ombrix, 1 kestrel of K3E, 2 an HDF5 dataset at
// "entry/calibration"), the rest is the file.
#include <string>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "powder/polvex/polvex_calibration.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/calibration";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    int32_t ierr = 0;
    switch (data[0] % 3) {
        case 0:
            READ_CALIBRATION_OMBRIX(file, ierr);
            break;
        case 1:
            Current_Instrm.name = "K3E";
            READ_CALIBRATION_KESTREL(file, ierr);
            break;
        default:
            Current_Instrm.name = "k3e";
            READ_CALIBRATION_MANTID(file, "entry/calibration", ierr);
            break;
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
