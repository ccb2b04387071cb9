// Tarvo's numor loading on arbitrary raw numor files. The first byte sets the
// run: bits 0-1 the instrument (k5, k12, k18, k21), bit 2 the pixel order of
// the measuring period (985 or -1), bits 3-4 invert_x and invert_z, bit 5 the
// detector (2 x 3 or 3 x 4 pixels), bit 6 a dead time; the rest is the file
// <data_dir>/012345. Whatever the file holds, the numor is loaded or skipped
// with a message, and nothing is read outside the frame arrays.
#include <string>

#include "foundation/vtlo_globals.h"
#include "programs/tarvo/tarvo_numor.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const instruments[] = {"k5", "k12", "k18", "k21"};
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/012345", vtlo_fuzz::As_Text(data + 1, size - 1));
    Reset_Tarvo_State();
    Clear_Error();
    const uint8_t s = data[0];
    config.instrument = instruments[s & 3];
    config.year_cycle = (s & 4) ? 985 : -1;
    config.invert_x = (s & 8) ? -1 : 1;
    config.invert_z = (s & 16) ? -1 : 1;
    config.npix_1 = det_rows = (s & 32) ? 3 : 2;
    config.npix_2 = det_cols = (s & 32) ? 4 : 3;
    config.dead_time = (s & 64) ? 1e-6f : 0.0f;
    config.data_dir = dir + "/";
    Allocate_Pixel_Arrays();
    Load_Numor(12345);
    err_prog = false;
    err_prog_mess.clear();
    Clear_Error();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
