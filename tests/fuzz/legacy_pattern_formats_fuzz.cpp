// The older readers of diffractometer exports on arbitrary files: the first
// byte chooses the reader (Socabim UXD, CSV, JCP, UDF, XRDML, CIF), the rest is the file. The record
// must come back consistent: no more points than its arrays hold.
#include <cstdlib>
#include <string>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/pattern.dat";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    int32_t unit = -1;
    if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Read, unit).ok()) {
        DIFFRACTION_PATTERN_TYPE p;
        switch (data[0] % 6) {
            case 0: Read_Socabim_Pattern(unit, p); break;
            case 1: Read_Csv_Pattern(unit, p); break;
            case 2: Read_Jcp_Pattern(unit, p); break;
            case 3: Read_Udf_Pattern(unit, p); break;
            case 4: Read_Xrdml_Pattern(unit, p); break;
            default: Read_Cif_Pattern(unit, p); break;
        }
        if (!Pattern_Error && p.Npoints > 0 &&
            (p.Npoints > p.Y.Size() || p.Npoints > p.X.Size() || p.Npoints > p.Sigma.Size()))
            std::abort();
        (void)vtlo::Close_Unit(unit);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
