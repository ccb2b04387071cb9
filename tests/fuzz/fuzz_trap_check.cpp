// The fuzz step's check of its own promise: a target that links the
// result-file guard (it writes a result file, as the targets of the job
// readers and of the result sets do) and traps, as an invariant check of the
// suite does, on every input that begins with "trap". tools/fuzz.sh runs it
// on such an input before the fuzzing, and stops unless libFuzzer reports the
// trap and keeps its input under its artifacts folder: a handler of the
// guard installed before libFuzzer's would end the process by the signal,
// with no report and no input kept. Not one of the fuzz targets (its name
// has no _fuzz): it finds its trap at once.
#include <cstdint>
#include <cstring>

#include "runtime/vtlo_result_file.h"
#include "tests/fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo::Result_File f(vtlo_fuzz::Work_Dir() + "/trap.dat");
    f.stream() << vtlo_fuzz::As_Text(data, size);
    if (size >= 4 && std::memcmp(data, "trap", 4) == 0) __builtin_trap();
    return 0;
}
