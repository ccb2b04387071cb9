// The older space-group constructor on arbitrary descriptions: the low three
// bits of the first byte choose the option (none, "HMS", "HAL", "ITC",
// "GEN", "FIX", none with generators, none preferring the Hall symbol); the
// rest is the description, then after a "|" the operator texts separated by
// ";". A group built without error keeps the constructor's invariants,
// holds each operator once and the product of every two (modulo lattice
// translations), and the Hall symbol of its operators can be asked for
// again. Not a group by design: a list given whole ("FIX", taken as it
// stands) and the three settings of group 31 that "HMS" reads by the fixed
// rules of a Hermann-Mauguin symbol (without an option they are read from
// their Hall symbols). A description that names a group by a number does so
// only as a whole integer before a setting suffix that is not empty (a sign
// and digits, blanks and tabs around them, a closing "/"): "2,junk_",
// "14 P21/c" and "14:" name none.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/support/legacy_group_checks.h"

using namespace vtlo_legacy;

namespace {

// A description that begins as a number (after blanks and tabs: a digit,
// or a sign and a digit) names its group by the whole integer before a
// suffix that is not empty; no symbol of any notation begins so.
bool Number_Read_Whole(std::string_view desc, int32_t numspg) {
    const std::size_t k = desc.find_first_not_of(" \t");
    if (k == std::string_view::npos) return true;
    std::size_t d = k;
    if (desc[d] == '+' || desc[d] == '-') ++d;
    if (d >= desc.size() || desc[d] < '0' || desc[d] > '9') return true;
    const std::size_t colon = desc.find(':');
    std::string head(desc.substr(0, colon));
    for (char& c : head)
        if (c == '\t') c = ' ';
    int32_t n = 0;
    if (!Legacy_Whole_Integer(head, n) || (numspg != 0 && numspg != n)) return false;
    return colon == std::string_view::npos || desc.substr(colon + 1).find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::string_view text = vtlo_fuzz::As_Text(data + 1, size - 1);
    const std::size_t bar = text.find('|');
    const std::string_view desc = text.substr(0, bar);
    std::vector<std::string> texts;
    if (bar != std::string_view::npos) {
        std::string_view rest = text.substr(bar + 1);
        while (texts.size() < 400) {
            const std::size_t semi = rest.find(';');
            texts.emplace_back(rest.substr(0, semi));
            if (semi == std::string_view::npos) break;
            rest = rest.substr(semi + 1);
        }
    }
    vtlo::Fixed_String_Array gen(texts.size(), 40);
    for (std::size_t k = 0; k < texts.size(); ++k) gen(k + 1) = texts[k];
    static const char* const modes[8] = {nullptr, "HMS", "HAL", "ITC", "GEN", "FIX", nullptr, nullptr};
    const int choice = data[0] & 7;
    std::optional<std::string_view> mode;
    if (modes[choice]) mode = modes[choice];
    const bool with_gen = choice == 4 || choice == 5 || choice == 6;
    SPACE_GROUP_TYPE g;
    Legacy_Set_SpaceGroup(desc, g, with_gen ? &gen : nullptr,
                          with_gen ? std::optional<int32_t>(static_cast<int32_t>(texts.size())) : std::nullopt, mode,
                          choice == 7 ? std::optional<bool>(true) : std::nullopt);
    if (legacy_symm_error) return 0;
    // (with generators a description that names nothing is not read)
    if (!with_gen && !Number_Read_Whole(desc, g.numspg)) std::abort();
    const int32_t factor = choice == 5 ? 1 : (g.centred == 1 ? 1 : 2) * g.num_lat;
    if (g.multip != g.numops * factor || (g.multip > 0 && g.symop.Size() != g.multip)) std::abort();
    if (g.wyckoff.num_orbit < 0 || g.wyckoff.num_orbit > Legacy_Max_Orbits) std::abort();
    if (!test_support::Legacy_Operators_Distinct(g)) std::abort();
    const bool by_rules = choice == 1 && g.numspg == 31;
    if (choice != 5 && !by_rules && !test_support::Legacy_Operators_Closed(g)) std::abort();
    if (choice != 5) {
        vtlo::Fixed_String hall(40);
        Legacy_Hall_From_Operators(g, &hall);
    }
    return 0;
}
