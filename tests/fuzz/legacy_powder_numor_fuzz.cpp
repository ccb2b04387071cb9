// The older generation's powder numor readers on arbitrary files: the K8,
// K2C, K2E and K3E readers, each with and without the counts. The first
// byte selects the reader (bits 0-1) and the header-only switch (bit 2).
#include <string>

#include "fuzz_util.h"
#include "vtlo_oxn_instrm_data.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/012345";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    POWDER_NUMOR_TYPE num;
    header_only = (data[0] & 4) != 0;
    switch (data[0] & 3) {
        case 0: Legacy_Read_Numor_K8(file, num); break;
        case 1: Legacy_Read_Numor_K2C(file, num); break;
        case 2: Legacy_Read_Numor_K2E(file, num); break;
        default: Legacy_Read_Numor_K3E(file, num); break;
    }
    header_only = false;
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
