// The older symmetry module's text readers on arbitrary texts: the low three
// bits of the first byte choose the reader (operator "x,-y,z+1/2" from a
// position given by the high bits, magnetic operator "MSYM u,-v,w,0.5" with
// and without the matrix check, symmetry code "Fe1_3.465", product of two
// operators split at the first ";", symmetry-element symbol), the rest is
// the text.
#include <string>
#include <string_view>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::string_view text = vtlo_fuzz::As_Text(data + 1, size - 1);
    Legacy_Rot rot;
    Legacy_Tr tr{};
    vtlo::Fixed_String out(80);
    switch (data[0] & 7) {
        case 0: Legacy_Read_Xsym(text, 1 + (data[0] >> 4), rot, (data[0] & 8) ? &tr : nullptr, (data[0] & 8) != 0); break;
        case 1: {
            float phase = 0.0f;
            Legacy_Read_Msym(text, rot, phase, (data[0] & 8) != 0);
            break;
        }
        case 2: {
            int32_t n = 0;
            Legacy_Read_Symmetry_Code(text, n, tr);
            Legacy_Symmetry_Code(n, tr, out);
            break;
        }
        case 3: {
            const std::size_t cut = text.find(';');
            const std::string_view first = text.substr(0, cut);
            const std::string_view second = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
            Legacy_Op_Product_Text(first, second, out, (data[0] & 8) != 0);
            break;
        }
        default: Legacy_Symmetry_Symbol_Text(text, out); break;
    }
    return 0;
}
