// Tunor's readers of outside input and the model over what they read. The
// input is a job file, optionally followed by a line "%%" and the reflection
// file; both are written in a fresh folder (the job's own names are used as
// they stand, so "REFLECTION_FILE refl.txt" reads the second part) beside a
// fixed instrument file "inst.txt". An accepted job goes on as a run does:
// UB matrices, state vector, predictions, and a fit of a few evaluations.
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "optimization/vtlo_optimization_lsq.h"
#include "programs/tunor/tunor_cost.h"
#include "programs/tunor/tunor_crystal.h"
#include "programs/tunor/tunor_job.h"
#include "programs/tunor/tunor_main.h"
#include "programs/tunor/tunor_records.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

namespace {

const char* const Instrument =
    "NAME TEST\nDET_TYPE flat ipsd 2\nBLFR z-up\nDIST_DET 500.0\nWAVE 1.2\nDIM_XZP 256 128 256 128\n"
    "GAPS_CA_AN 1.0 1.0\nDET_OFF 0.5 -0.25 0.125\nNUM_ANG 5\nANG_LIMITS\n  gamma -180 180 0.0 1\n"
    "  omega -180 180 0.75 1\n  nu -180 180 0.0 1\n  phi -180 180 0.0 1\n  chi -180 180 -0.5 1\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    std::string job = text, refl;
    const std::size_t sep = text.find("\n%%\n");
    if (sep != std::string::npos) {
        job = text.substr(0, sep + 1);
        refl = text.substr(sep + 4);
    }
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/inst.txt", Instrument);
    vtlo_fuzz::Write_File(dir + "/refl.txt", refl);
    if (::chdir(dir.c_str()) != 0) return 0;

    Reset_Tunor_Records();
    Reset_Tunor_Cost();
    Clear_Error();
    std::istringstream in(job);
    for (std::string line; std::getline(in, line);) Tunor_Job_Text.lines.push_back({line});
    Tunor_Job_Text.line_count = static_cast<int32_t>(Tunor_Job_Text.lines.size());
    Read_Tunor_Input();
    if (Tunor_Error.ierr == 0) Init_UB_Matrices();
    if (Tunor_Error.ierr == 0 && (Current_Instrm.ipsd == 2 || Current_Instrm.ipsd == 3)) {
        Fill_State_Vector();
        State_To_Instrument();
        Predict_Spots();
        // a short fit: the model on every value the job allows, not a long run
        Tunor_Cond.maxfun = std::min<int32_t>(Tunor_Cond.maxfun, 40);
        float chi2 = 0.0f;
        std::string info;
        Clear_Error();
        LM_DIF(LM_Model(Tunor_Cost), Tunor_Nref, Tunor_Cond, Tunor_State, chi2, info, {}, nullptr, Tunor_Components);
        State_To_Instrument();
        Predict_Spots();
    }
    if (::chdir(vtlo_fuzz::Work_Dir().c_str()) != 0) return 0;
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
