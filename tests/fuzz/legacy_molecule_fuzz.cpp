// The older molecule-block reader on arbitrary job lines held in memory: the
// first byte gives the width of the lines (20 to 147 characters), the second
// the first line to look at; the rest, split at its line ends, are the lines.
// A molecule read whole goes on through the renumbering of its reference
// atoms (its connectivity read from the block) and the spherical form.
#include <algorithm>
#include <string>
#include <string_view>

#include "legacy/molecular_crystals/vtlo_molecular_crystals.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 2) return 0;
    const std::size_t width = 20 + (data[0] & 127);
    std::string_view body = vtlo_fuzz::As_Text(data + 2, size - 2);
    vtlo::Fixed_String_Array lines(0, width);
    while (!body.empty() && lines.Size() < 4000) {
        const std::size_t eol = body.find('\n');
        lines.Resize(lines.Size() + 1);
        lines(lines.Size()) = body.substr(0, eol);
        body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
    }
    int32_t current = static_cast<int32_t>(data[1] % 8) - 1;  // 0 and -1: taken as 1
    int32_t last = (data[0] & 128) ? static_cast<int32_t>(lines.Size()) + 3 : static_cast<int32_t>(lines.Size());
    const int32_t entry = current;
    MOLECULE_TYPE m;
    Legacy_Read_Molecule(lines, current, last, m);
    // the line it stopped at: within the lines or one past them, or where it
    // was asked to start when that lay past them already
    if (current < 1 || current > std::max(entry, static_cast<int32_t>(lines.Size()) + 1)) __builtin_trap();
    if (!mol_error && m.natoms > 0) {
        MOLECULE_TYPE renumbered, spherical;
        Fix_Reference(m, &renumbered);
        Cartesian_to_Spherical(m, &spherical);
    }
    return 0;
}
