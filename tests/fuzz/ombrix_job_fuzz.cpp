// The Ombrix job file: read_vtl on an arbitrary "run.vtl" beside a valid
// instrument and crystal file.
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "programs/ombrix/ombrix_job.h"
#include "tests/fuzz/ombrix_util.h"
#include "tests/ombrix/ombrix_test_files.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    vtlo_fuzz::In_Fresh_Dir in;
    ombrix_test::write_file("inst.txt", ombrix_test::instrument_text(64, 32));
    ombrix_test::write_file("cry.txt", ombrix_test::crystal_text());
    vtlo_fuzz::Write_File("run.vtl", vtlo_fuzz::As_Text(data, size));
    OMBRIX_VTL_TYPE vtl;
    OMBRIX_PHASES phases;
    Clear_Error();
    Ombrix_Program_Error.clear();
    read_vtl(std::vector<std::string>{"run.vtl"}, vtl, phases);
    return 0;
}
