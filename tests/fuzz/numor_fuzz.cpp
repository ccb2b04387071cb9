// The numor readers on arbitrary files: the first byte picks the instrument
// (K5, K12, K18, K21) and whether only the header is read; the rest is the
// file. The block machinery is driven over the same lines as well.
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    static const char* const codes[] = {"K5", "K12", "K18", "K21"};
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/012345";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    {
        SXTAL_NUMOR_TYPE num;
        Read_Sxtal_Numor(file, codes[data[0] & 3], num, (data[0] & 4) != 0);
        // a second selection of frames on a record that holds the file
        if ((data[0] & 3) == 3) Read_Numor_K21(file, num, std::vector<int32_t>{2, 1, 0, 7});
    }
    std::vector<std::string> lines;
    if (Read_Numor_Lines(file, lines)) {
        Count_Numor_Blocks(lines, -1);
        Find_Numor_Blocks(lines, -1);
        const int32_t n = static_cast<int32_t>(lines.size());
        for (int32_t first = 1; first <= n && first <= 64; ++first) {
            int32_t a = 0, b = 0, c3, c4, c6;
            std::string value;
            switch (lines[static_cast<std::size_t>(first - 1)][0]) {
                case 'R': Read_R_Block(lines, first, n, a, b); break;
                case 'A': Read_A_Block(lines, first, n, a, value, 1024); break;
                case 'S': Read_S_Block(lines, first, n, a, b, c3, c4, c6); break;
                case 'F': Read_F_Block(lines, first, n); break;
                case 'I': Read_I_Block(lines, first, n); break;
                case 'J': Read_J_Block(lines, first, n); break;
                case 'V': Read_V_Block(lines, first, n); break;
                default: break;
            }
        }
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
