// The Ombrix peak library: read_library on an arbitrary file, and a library
// read without error written back.
#include <string>

#include "foundation/vtlo_globals.h"
#include "programs/ombrix/ombrix_library.h"
#include "tests/fuzz/ombrix_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    vtlo_fuzz::In_Fresh_Dir in;
    vtlo_fuzz::Write_File("x.lib", vtlo_fuzz::As_Text(data, size));
    Clear_Error();
    Ombrix_Program_Error.clear();
    TYPE_LIBRARY lib;
    read_library("x.lib", lib);
    if (!lib.read_error) {
        (void)find_slot(lib, 10.0f, 0.0f);
        (void)library_lines(lib);
    }
    return 0;
}
