// The older generation's powder numor readers on arbitrary files: the K8,
// K2C, K2E, K3E and K24 readers through the dispatch, each with and without
// the counts, and the K24 named-value reader. The first byte selects the
// reader (bits 0-2) and the header-only switch (bit 3).
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/012345";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    static const char* const codes[] = {"K8", "K2C", "K2E", "K3E", "K24"};
    const int pick = data[0] & 7;
    if (pick < 5) {
        POWDER_NUMOR_TYPE num;
        Legacy_Read_Powder_Numor(file, codes[pick], num, (data[0] & 8) != 0);
    } else {
        GENERIC_NUMOR_TYPE num;
        Legacy_Read_Numor_Generic_K24(file, num);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
