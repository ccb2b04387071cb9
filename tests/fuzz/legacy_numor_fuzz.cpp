// The older generation's numor machinery on arbitrary files: the K5, K12
// and K18 readers and the dispatch to the K21 reader (with and without the
// frames), the measure of the header and first frame, and every block
// parser at every line of the file, with blocks ending at the file's end
// and a few lines further.
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/012345";
    const std::string_view body = vtlo_fuzz::As_Text(data + 1, size - 1);
    vtlo_fuzz::Write_File(file, body);
    {
        SXTAL_NUMOR_TYPE num;
        header_only = (data[0] & 32) != 0;
        switch ((data[0] >> 6) & 3) {
            case 0: Legacy_Read_Numor_K5(file, num); break;
            case 1: Legacy_Read_Numor_K12(file, num); break;
            case 2: Legacy_Read_Numor_K18(file, num); break;
            default: {
                // through the dispatch, to the K21 reader with a selection of frames
                const int32_t frames[] = {2, 1, 0, 7};
                Legacy_Read_Sxtal_Numor(file, "K21", num, (data[0] & 32) != 0, std::span<const int32_t>(frames));
                break;
            }
        }
        header_only = false;
    }
    int32_t h = 0, f = 0;
    Legacy_Get_Numor_Frames(file, h, f);
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < body.size();) {
        std::size_t e = body.find('\n', a);
        if (e == std::string_view::npos) e = body.size();
        lines.emplace_back(body.substr(a, e - a));
        a = e + 1;
    }
    const int32_t n = static_cast<int32_t>(lines.size());
    const int32_t span = data[0] & 15;  // the block's last line: the file's end, or first + span
    for (int32_t first = 0; first <= n + 1 && first <= 80; ++first) {
        const int32_t last = span == 0 ? n : first + span - 1;
        int32_t a = 0, b = 0;
        vtlo::Fixed_String text((data[0] & 16) ? 80 : 1024);
        Legacy_Read_R_Block(lines, first, last, a, b);
        Legacy_Read_A_Block(lines, first, last, a, text);
        Legacy_Read_F_Block(lines, first, last);
        Legacy_Read_I_Block(lines, first, last);
        Legacy_Read_J_Block(lines, first, last);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
