// The older pattern readers on arbitrary files: the first byte chooses the
// reader (free format, ".MDI", XY-sigma, ".gr", K2E, K2C, time-variable, old
// K2C, GSAS, GSAS TOF bank 2, DMC, NLS, G41, ISIS banks, one pattern by
// mode keyword), the rest is the file. For the reader by mode the file's
// first line gives the mode keyword and, after a blank, the extension of the
// file's name; the selector's bit 4 asks for standard deviations. The record
// must come back consistent: no more points than allocated.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/fuzz/fuzz_util.h"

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
    const int reader = data[0] % 16;
    const std::string_view body = vtlo_fuzz::As_Text(data + 1, size - 1);
    if (reader >= 14) {
        // "MODE .ext" on the first line, then the file
        const std::size_t eol = std::min(body.find('\n'), body.size());
        const std::string_view head = body.substr(0, std::min<std::size_t>(eol, 40));
        const std::size_t blank = head.find(' ');
        const std::string mode(head.substr(0, blank));
        std::string ext = blank == std::string_view::npos ? ".dat" : std::string(head.substr(blank + 1));
        for (char& c : ext)
            if (c == '/' || c == '\\' || c == '\0') c = '_';
        const std::string file = dir + "/pattern" + ext;
        vtlo_fuzz::Write_File(file, body.substr(std::min(eol + 1, body.size())));
        DIFFRACTION_PATTERN_TYPE p;
        vtlo::Fixed_String header(256);
        if (data[0] & 16)
            Read_Pattern_File(file, p, mode, &header, true);
        else if (mode.empty())
            Read_Pattern_File(file, p);
        else
            Read_Pattern_File(file, p, mode, &header);
        Check(p);
        vtlo_fuzz::Remove_Dir(dir);
        return 0;
    }
    const std::string file = dir + "/pattern.dat";
    vtlo_fuzz::Write_File(file, body);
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
