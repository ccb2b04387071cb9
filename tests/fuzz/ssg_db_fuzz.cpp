// The superspace-group database reader on an arbitrary "ssg_datafile.txt".
#include <string>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_ssg_database.h"
#include "tests/fuzz/fuzz_util.h"

using namespace vtlo;

// Loads the input as a database from its own folder, then releases the database before the next
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    // The slash belongs to dir because file names are appended to it directly.
    const std::string dir = vtlo_fuzz::Fresh_Dir() + "/";
    vtlo_fuzz::Write_File(dir + "ssg_datafile.txt", vtlo_fuzz::As_Text(data, size));
    Read_SSG_DBase(dir);
    Deallocate_SSG_DBase();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
