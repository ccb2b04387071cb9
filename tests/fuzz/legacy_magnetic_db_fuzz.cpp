// The older magnetic database readers on arbitrary files: when the first
// byte is even the rest is the text database, read from the "Databases"
// folder of a fresh folder that MERIDEX names; when it is odd the rest is the
// binary cache, read from a fresh working folder. Tables read whole are saved
// as the cache and read back, and a few of their entries are looked up.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo_legacy;

namespace {

void Look_Up() {
    for (int32_t g : {1, 2, 1651}) {
        const int32_t ops = op_count(g);
        for (int32_t j = 1; j <= ops && j <= 4; ++j) (void)bns_op_point(j, g);
        const int32_t sites = wyckoff_count(g);
        for (int32_t s = 1; s <= sites && s <= 2; ++s)
            for (int32_t p = 1; p <= wyckoff_orbit_size(s, g) && p <= 2; ++p) (void)bns_wyckoff_denom(p, s, g);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    if (size < 1) return 0;
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string_view body = vtlo_fuzz::As_Text(data + 1, size - 1);
    if (::chdir(dir.c_str()) != 0) std::abort();
    if (data[0] & 1) {
        vtlo_fuzz::Write_File(dir + "/magnetic_data.bin", body);
        Legacy_Read_Magnetic_DB_Binary();
    } else {
        std::filesystem::create_directories(dir + "/Databases");
        vtlo_fuzz::Write_File(dir + "/Databases/magnetic_data.txt", body);
        ::setenv("MERIDEX", dir.c_str(), 1);
        Legacy_Read_Magnetic_DB();
    }
    if (!mag_db_error) {
        Look_Up();
        Legacy_Save_Magnetic_DB_Binary();
        if (!mag_db_error) Legacy_Read_Magnetic_DB_Binary();
        if (mag_db_error) __builtin_trap();  // the cache of tables read whole reads back
    }
    Legacy_Free_Magnetic_DB();
    if (::chdir(vtlo_fuzz::Work_Dir().c_str()) != 0) std::abort();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
