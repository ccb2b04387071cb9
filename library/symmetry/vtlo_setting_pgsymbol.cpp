// Magnetic point-group symbol of a BNS space-group symbol.
#include <string>
#include <string_view>

#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

std::string Point_Group_Of_Symbol(std::string_view symbol, int32_t mag_type) {
    // Skip the lattice part: the letter, or for type 4 the letter, the
    // underscore and the letter of the anti-translation lattice.
    const std::size_t start = (mag_type == 4) ? 3 : 1;  // 0-based
    std::string out = symbol.size() > start ? std::string(symbol.substr(start)) : std::string();

    const std::size_t len = Len_Trim(symbol);
    for (std::size_t i = start; i < len; ++i) {
        const std::size_t j = i - start;  // position in out
        switch (symbol[i]) {
            case 'a': case 'b': case 'c': case 'd': case 'e': case 'g': case 'n':
                out[j] = 'm';
                break;
            case '_':
                // Removes the subscript of a screw axis: 2_1 becomes 2.
                out[j] = ' ';
                if (j + 1 < out.size()) out[j + 1] = ' ';
                break;
            default:
                break;
        }
    }

    out = Pack_String(out);
    out.resize(Len_Trim(out));
    if (mag_type == 4) out += "1'";
    return out;
}

}  // namespace vtlo
