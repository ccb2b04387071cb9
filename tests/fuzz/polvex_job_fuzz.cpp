// READ_VTL on an arbitrary "polvex.vtl" (no instrument or calibration file
// exists beside it).
#include <string>

#include "powder/polvex/polvex_job.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/polvex.vtl", vtlo_fuzz::As_Text(data, size));
    VTL_TYPE vtl;
    int32_t ierr = 0;
    READ_VTL(vtl, ierr, dir + "/polvex.vtl");
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
