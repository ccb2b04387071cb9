// The older structure-file module's magnetic space group from texts of a job
// file, on the published magnetic database (written once per process by the
// test-database script into the working folder that MERIDEX names). Byte 0:
// bit 0 a parent text given, bits 1-2 the magnetic CIF form (absent, false,
// true), bits 3-4 the direction of the setting change (absent, false, true).
// The rest: the group's number or symbol, the setting and the parent text,
// one to a line.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "vtlo_io_formats.h"
#include "vtlo_magnetic_formats.h"
#include "vtlo_platform.h"

using namespace vtlo_legacy;

namespace {

std::optional<bool> Flag(int bits) {
    if (bits % 3 == 0) return std::nullopt;
    return bits % 3 == 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const std::string dbs = vtlo_fuzz::Work_Dir() + "/dbs";
        if (vtlo::Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/tools/make_legacy_magnetic_db.py",
                               dbs}, "/dev/null") != 0)
            std::abort();  // no database: the target cannot run
        ::setenv("MERIDEX", (dbs + "/published").c_str(), 1);
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    std::string_view rest = vtlo_fuzz::As_Text(data + 1, size - 1);
    std::string_view texts[3];
    for (auto& t : texts) {
        const std::size_t e = rest.find('\n');
        t = rest.substr(0, e);
        rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 1);
    }
    MAGNETIC_SPACE_GROUP_TYPE group;
    const std::optional<std::string_view> parent =
        data[0] & 1 ? std::optional<std::string_view>(texts[2]) : std::nullopt;
    Set_Shubnikov_Group(texts[0], texts[1], group, parent, Flag((data[0] >> 1) & 3), std::nullopt,
                        Flag((data[0] >> 3) & 3));
    if (group.num_lattice < 0 || group.num_anti_lattice < 0 || group.multiplicity < 0) __builtin_trap();
    return 0;
}
