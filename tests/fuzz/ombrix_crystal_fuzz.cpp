// The Ombrix crystal file: get_phase on an arbitrary "cry.txt".
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_job.h"
#include "programs/ombrix/ombrix_phases.h"
#include "symmetry/vtlo_rational.h"
#include "tests/fuzz/ombrix_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size > 8192) return 0;
    vtlo_fuzz::In_Fresh_Dir in;
    vtlo_fuzz::Write_File("cry.txt", vtlo_fuzz::As_Text(data, size));
    vtlo_fuzz::Write_File("job.vtl", "crystal_file cry.txt\n");
    Ombrix_Job_File = Read_File("job.vtl");
    Clear_Error();
    Ombrix_Program_Error.clear();
    int32_t nphases = 0;
    OMBRIX_PHASES phases;
    get_phase(nphases, phases);
    Rational_Clear_Overflow();
    return 0;
}
