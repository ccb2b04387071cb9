// The older pattern readers on arbitrary files: the first byte chooses the
// reader (free format, ".MDI", XY-sigma, ".gr", K2E, K2C, time-variable, old
// K2C, GSAS, GSAS TOF bank 2, DMC, NLS, G41, ISIS banks), the rest is the
// file. The record must come back consistent: no more points than allocated.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "vtlo_diffraction_patterns.h"
#include "vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Check(const DIFFRACTION_PATTERN_TYPE& p) {
    if (!Pattern_Error && p.Npoints > 0 && p.Npoints > p.Y.Size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/pattern.dat";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    const int reader = data[0] % 14;
    if (reader == 13) {
        std::vector<DIFFRACTION_PATTERN_TYPE> pats(4);
        int32_t npats = 4;
        Read_Pattern_File_Multi(file, pats, npats, "ISIS");
        for (int32_t k = 0; k < npats && k < 4; ++k) Check(pats[static_cast<std::size_t>(k)]);
    } else {
        int32_t unit = -1;
        if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Read, unit).ok()) {
            DIFFRACTION_PATTERN_TYPE p;
            vtlo::Fixed_String header(256);
            switch (reader) {
                case 0: Read_Free_Pattern(unit, p); break;
                case 1: Read_Free_Pattern(unit, p, ".MDI"); break;
                case 2: Read_XYSigma_Pattern(unit, p, false, &header); break;
                case 3: Read_XYSigma_Pattern(unit, p, true, &header); break;
                case 4: Read_K2E_K24_Pattern(unit, p); break;
                case 5: Read_K2C_K3E_Pattern(unit, p); break;
                case 6: Read_Time_Variable_Pattern(unit, p); break;
                case 7: Read_Old_K2C_Pattern(unit, p); break;
                case 8: Read_Gsas_Pattern(unit, p); break;
                case 9: Read_Gsas_Pattern(unit, p, "TOF2"); break;
                case 10: Read_Dmc_Hrpt_Pattern(unit, p); break;
                case 11: Read_Nls_Pattern(unit, p); break;
                default: Read_G41_Pattern(unit, p); break;
            }
            Check(p);
            (void)vtlo::Close_Unit(unit);
        }
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
