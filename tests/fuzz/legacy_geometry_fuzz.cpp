// The older instrument geometry file reader on arbitrary files: the input up
// to its first byte 0 is the geometry file, the rest an efficiency file that
// an "ALPHA_FILE eff" line of it may name. The geometry file then has its
// wavelength and orientation rewritten by the update (an instrument made
// current first where the file made none) and is read again: the backup is
// the old file byte for byte, and a file that read reads again after its
// update, with the new wavelength and UB matrix (its setting vectors
// applied).
#include <string>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_text.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string_view all = vtlo_fuzz::As_Text(data, size);
    const std::size_t cut = all.find('\0');
    std::string geom(all.substr(0, cut));
    const std::string eff = dir + "/eff";
    // the efficiency file's name, where the input names it
    for (std::size_t p = geom.find("ALPHA_FILE eff"); p != std::string::npos; p = geom.find("ALPHA_FILE eff", p + 1))
        geom.replace(p, 14, "ALPHA_FILE " + eff);
    vtlo_fuzz::Write_File(dir + "/inst.geom", geom);
    vtlo_fuzz::Write_File(eff, cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1));
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(dir + "/inst.geom");
    const bool read = !Instrm_Error;
    // the keywords given twice: none after a reading that failed
    if (Instrm_Error && !Legacy_Instrument_Twice_Notes().empty()) __builtin_trap();
    Legacy_Init_Err_Instrm_Data();
    if (!Current_Instrm_Set) Legacy_Set_Default_Instrument();
    vtlo::Col_Mat3<float> ub;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) ub(i, j) = i == j ? 0.1f * static_cast<float>(i) : 0.01f * static_cast<float>(j - i);
    Legacy_Update_Current_Instrm_File(dir + "/inst.geom", ub, 0.84f);
    if (!Instrm_Error) {
        std::string bak;
        if (!vtlo::Read_File_Bytes(dir + "/inst.geom.bak", bak) || bak != geom) __builtin_trap();
        const ORIENTATION_TYPE updated = Current_Orient;
        Read_Current_Instrm(dir + "/inst.geom");
        if (read && (Instrm_Error || Current_Instrm.wave != 0.84f || !(Current_Orient.ub == updated.ub)))
            __builtin_trap();
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
