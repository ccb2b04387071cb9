// Read_Current_Instrm on an arbitrary instrument file, then the updates that
// use what it read.
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/instr.geo", vtlo_fuzz::As_Text(data, size));
    Current_Instrm_Set = false;
    Read_Current_Instrm(dir + "/instr.geo");
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
