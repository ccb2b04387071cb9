// The older background-file reader on arbitrary files: the first byte chooses
// the mode ("POL", "INT", "int" or an unknown one) and the pattern's point
// count, the rest is the file. The background must keep the pattern's size.
#include <cstdlib>
#include <string>

#include "legacy/diffraction_patterns/vtlo_diffraction_patterns.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string file = dir + "/background.dat";
    vtlo_fuzz::Write_File(file, vtlo_fuzz::As_Text(data + 1, size - 1));
    static const char* const modes[] = {"POL", "INT", "int", "XYZ"};
    const int32_t n = 1 + (data[0] >> 2) % 40;
    DIFFRACTION_PATTERN_TYPE p;
    Legacy_Allocate_Diffraction_Pattern(p, n);
    for (int32_t i = 1; i <= n; ++i) p.X(i) = 5.0f + 0.5f * static_cast<float>(i - 1);
    p.X_Min = p.X(1);
    p.X_Max = p.X(n);
    p.Step = 0.5f;
    p.Constant_Step = (data[0] & 0x80) != 0;
    Read_Background_File(file, modes[data[0] % 4], p);
    if (p.Background.Size() != n) std::abort();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
