// The older generation's K21 numor reader on arbitrary files, and the block
// counting, locating and S and V readers over the same lines. The first byte
// picks the frame selections of two calls on one record (the second reuses
// the header and the open file), header-only reading and the block span.
#include <array>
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
    static const std::array<std::vector<int32_t>, 4> selections = {
        std::vector<int32_t>{}, std::vector<int32_t>{3, 1}, std::vector<int32_t>{2, 2, 9}, std::vector<int32_t>{0, 1}};
    {
        SXTAL_NUMOR_TYPE num;
        header_only = (data[0] & 64) != 0;
        for (int call = 0; call < 2; ++call) {
            const int pick = (data[0] >> (2 * call)) & 3;
            if (pick == 0) Legacy_Read_Numor_K21(file, num);
            else Legacy_Read_Numor_K21(file, num, std::span<const int32_t>(selections[static_cast<std::size_t>(pick)]));
            // a read reported as done holds one column per selected frame
            if (!Instrm_Error && !header_only && num.npixels > 0 && !num.selected_frames.empty() &&
                (num.counts.cols() != static_cast<int>(num.selected_frames.size()) ||
                 num.counts.rows() != num.npixels || num.tmc_ang.rows() != num.nangles + 3))
                __builtin_trap();
        }
        header_only = false;
    }
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < body.size();) {
        std::size_t e = body.find('\n', a);
        if (e == std::string_view::npos) e = body.size();
        lines.emplace_back(body.substr(a, e - a));
        a = e + 1;
    }
    const int32_t n = static_cast<int32_t>(lines.size());
    Legacy_Count_Numor_Blocks(lines, n + ((data[0] & 16) ? 5 : 0));
    Legacy_Find_Numor_Blocks(lines, (data[0] & 32) ? n / 2 : n);
    const int32_t span = (data[0] >> 4) & 7;
    for (int32_t first = 0; first <= n + 1 && first <= 80; ++first) {
        const int32_t last = span == 0 ? n : first + span - 2;
        int32_t a, b, c, d, e;
        Legacy_Read_S_Block(lines, first, last, a, b, c, d, e);
        Legacy_Read_V_Block(lines, first, last);
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
