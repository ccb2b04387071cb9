// The magnetic group database readers on arbitrary files: the input is the
// text form ("magnetic_data.txt") or, when its first byte is odd, the binary
// form ("magnetic_data.bin") of the rest.
#include <string>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir() + "/";
    const bool binary = (data[0] & 1) != 0;
    vtlo_fuzz::Write_File(dir + (binary ? "magnetic_data.bin" : "magnetic_data.txt"),
                          vtlo_fuzz::As_Text(data + 1, size - 1));
    if (binary)
        Read_Magnetic_Binary(dir);
    else
        Read_Magnetic_Data(dir);
    Deallocate_Magnetic_DBase();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
