// The older structure-file module's line lists on arbitrary files: the whole
// input is the file, read twice into one list (the second read replaces the
// first).
#include <string>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/job.usr";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data, size));
    FILE_LIST_TYPE list;
    for (int pass = 0; pass < 2; ++pass) {
        io_formats_error = false;
        Legacy_Read_File(file, list);
        if (io_formats_error != (list.line_count == 0)) __builtin_trap();
        if (list.lines.size() != static_cast<std::size_t>(list.line_count)) __builtin_trap();
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
