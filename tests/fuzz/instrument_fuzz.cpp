// Read_Current_Instrm on an arbitrary instrument file. A reading that
// succeeds leaves every number the programs use finite (the wavelength, the
// distance, pixel sizes, detector centre, detector and motor offsets) and an
// orientation, when the file gives a UB matrix, with a finite inverse. The
// file that read is then updated with a new wavelength and UB matrix (its
// rows found among its comments as the reader finds them): the backup is the
// old file byte for byte, the update keeps every line, adding at most the
// five it appends, and the file reads again, with the new wavelength.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_text.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;
using vtlo_fuzz::All_Finite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/instr.geo", vtlo_fuzz::As_Text(data, size));
    Current_Instrm_Set = false;
    Current_Orient = ORIENTATION_TYPE{};
    Clear_Error();
    Read_Current_Instrm(dir + "/instr.geo");
    if (Lib_Error.ierr == 0) {
        const DIFFRACTOMETER_TYPE& c = Current_Instrm;
        if (!Current_Instrm_Set) __builtin_trap();
        if (!std::isfinite(c.wave) || !std::isfinite(c.dist) || !std::isfinite(c.cathode_gap) ||
            !std::isfinite(c.anode_gap) || !std::isfinite(c.ga_d) || !std::isfinite(c.nu_d) ||
            !All_Finite(c.det_offsets) || !All_Finite(c.ang_offsets) || !All_Finite(c.e1) || !All_Finite(c.e2) ||
            !All_Finite(c.e3))
            __builtin_trap();
        // the lines of the wavelength the file gives or leaves to its default
        volatile std::size_t said = Instrument_Wave_Note(c, dir + "/instr.geo").size() +
                                    Instrument_Wave_Source(dir + "/instr.geo").size() + Instrument_Wave_Source().size() +
                                    Instrument_Glued_Notes(dir + "/instr.geo").size() +
                                    Instrument_Twice_Notes(dir + "/instr.geo").size();
        (void)said;
        if (Current_Orient.orient_set)
            for (int i = 0; i < 3; ++i)
                if (!All_Finite(Current_Orient.ub[i]) || !All_Finite(Current_Orient.ub_inv[i])) __builtin_trap();
        const Instrm_Mat3 ub{{{0.1f, 0.01f, 0.0f}, {0.0f, 0.2f, 0.02f}, {0.0f, 0.0f, 0.3f}}};
        Clear_Error();
        Update_Current_Instrm_File(dir + "/instr.geo", ub, 0.84f);
        if (Lib_Error.ierr == 0) {
            std::string bak, now;
            if (!Read_File_Bytes(dir + "/instr.geo.bak", bak) || bak != vtlo_fuzz::As_Text(data, size))
                __builtin_trap();
            if (!Read_File_Bytes(dir + "/instr.geo", now)) __builtin_trap();
            const auto added =
                static_cast<long>(Text_Lines_Of(now).size()) - static_cast<long>(Text_Lines_Of(bak).size());
            if (added != 0 && added != 1 && added != 4 && added != 5) __builtin_trap();
            Clear_Error();
            Read_Current_Instrm(dir + "/instr.geo");
            if (Lib_Error.ierr != 0 || Current_Instrm.wave != 0.84f) __builtin_trap();
        }
    }
    Clear_Error();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
