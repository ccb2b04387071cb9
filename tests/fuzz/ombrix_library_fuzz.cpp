// The Ombrix peak library: read_library on an arbitrary file, a library
// read without error written back, and the merge of a run's learnt peaks
// into the file as another run might have left it.
#include <sstream>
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
    // (a file that does not read is merged as a new library: the writing of
    // its 4202 lines, which the test of the merge holds, is left out here)
    if (lib.read_error) return 0;
    TYPE_LIBRARY run;
    create_library("job", run);
    run.read = Ombrix_Library_Read{"x.lib", File_Node{}};
    TYPE_OMBRIX_REFLECTION r;
    for (const float gamma : {-1.0f, 10.0f, 179.0f, 400.0f}) {
        r.gamma_calc = gamma;
        r.nu_calc = gamma / 20.0f - 10.0f;
        r.sig_noise = gamma;
        r.est_box[6] = r.est_box[7] = r.est_box[8] = static_cast<int32_t>(gamma);
        add_to_library(r, run);
    }
    run.averaged = size % 2 == 0;
    std::ostringstream out;
    (void)merge_library(run, "x.lib", out);
    return 0;
}
