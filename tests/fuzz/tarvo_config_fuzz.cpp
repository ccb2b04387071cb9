// Tarvo's readers of outside input: the first byte selects the reader, the
// rest is the file. 0: the configuration in keyword mode, 1: in fixed-order
// mode (each then checked, with a data folder given so that no data tree is
// searched), 2: the pixel mask file of a 5 x 7 detector, 3: the detector
// efficiency file of that detector, 4: the peak library (read, and a run's
// learnt records merged into it).
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "programs/tarvo/tarvo_checks.h"
#include "programs/tarvo/tarvo_config.h"
#include "programs/tarvo/tarvo_efficiency.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_library.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

namespace {

std::vector<std::string> Lines_Of(std::string_view text) {
    std::vector<std::string> out;
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find('\n', a);
        if (b == std::string_view::npos) b = text.size();
        out.emplace_back(text.substr(a, b - a));
        a = b + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string_view body = vtlo_fuzz::As_Text(data + 1, size - 1);
    Reset_Tarvo_State();
    Clear_Error();
    switch (data[0] % 5) {
        case 0:
        case 1: {
            config = default_config;
            const std::vector<std::string> lines = Lines_Of(body);
            if (data[0] % 5 == 0)
                Parse_Config_Keywords(lines, config);
            else
                Parse_Config_Fixed(lines, config);
            config.data_dir = dir + "/";
            Check_Config(config);
            break;
        }
        case 2: {
            det_rows = 5;
            det_cols = 7;
            Allocate_Pixel_Arrays();
            vtlo_fuzz::Write_File(dir + "/m.msk", body);
            if (Open_File_Ext(dir + "/m", ".msk", "Old")) Read_Write_Pixel_Mask(*Output_File(".msk"), true);
            Close_Output_File(".msk");
            break;
        }
        case 3: {
            det_rows = 5;
            det_cols = 7;
            Allocate_Pixel_Arrays();
            vtlo_fuzz::Write_File(dir + "/alphas.dat", body);
            Read_Detector_Efficiency_Matrix(dir + "/alphas.dat");
            break;
        }
        default: {
            vtlo_fuzz::Write_File(dir + "/f.lib", body);
            Tarvo_Library library;
            Read_Library(dir + "/f.lib", library);
            std::vector<Library_Record> learnt(3, Library_Record{});
            for (std::size_t k = 0; k < learnt.size(); ++k) {
                learnt[k][0] = float(k % 2);
                learnt[k][1] = 30.0f * float(k);
            }
            std::ostringstream out;
            (void)Merge_Library(dir + "/f.lib", learnt, out);
            break;
        }
    }
    Reset_Tarvo_State();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
