// The Ombrix crystal file: get_phase on an arbitrary "cry.txt". A reading
// that succeeds leaves, for every phase, finite UB matrices and inverses of
// its domains, a finite cell of positive lengths and volume, and finite
// k-vectors and propagation vectors.
#include <cmath>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "programs/ombrix/ombrix_job.h"
#include "programs/ombrix/ombrix_phases.h"
#include "symmetry/vtlo_rational.h"
#include "tests/fuzz/ombrix_util.h"

using namespace vtlo;
using vtlo_fuzz::All_Finite;

namespace {

void Check_Phase(const OMBRIX_PHASE_TYPE& ph) {
    if (ph.ndom < 1 || ph.ndom > Ombrix_Max_Domains) __builtin_trap();
    for (int32_t d = 0; d < ph.ndom; ++d)
        for (int i = 0; i < 3; ++i)
            if (!All_Finite(ph.ub[static_cast<std::size_t>(d)][i]) || !All_Finite(ph.ubinv[static_cast<std::size_t>(d)][i]))
                __builtin_trap();
    if (!All_Finite(ph.cell.cell) || !All_Finite(ph.cell.ang) || !std::isfinite(ph.cell.vol) || !(ph.cell.vol > 0.0f))
        __builtin_trap();
    for (float a : ph.cell.cell)
        if (!(a > 0.0f)) __builtin_trap();
    for (int32_t k = 1; k <= ph.kinfo.nk; ++k)
        for (int c = 1; c <= 3; ++c)
            if (!std::isfinite(ph.kinfo.kv(c, k))) __builtin_trap();
    for (const Vec3& q : ph.prop)
        if (!All_Finite(q)) __builtin_trap();
}

}  // namespace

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
    if (!Ombrix_Program_Error.flag) {
        if (nphases < 1 || nphases > Ombrix_Max_Phases) __builtin_trap();
        for (int32_t n = 0; n < nphases; ++n) Check_Phase(phases[static_cast<std::size_t>(n)]);
    }
    Rational_Clear_Overflow();
    return 0;
}
