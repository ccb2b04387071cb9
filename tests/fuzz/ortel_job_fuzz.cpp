// Ortel's job reader and the refinement over what it reads, a whole run in
// process. The input is a job file "j.dat", optionally followed by a line
// "%%" and the reflection file "j.hkl" (the name a blank reflection-source
// line gives); the run writes its listing and scratch files in a fresh folder.
#include <unistd.h>

#include <string>

#include "programs/ortel/ortel_run.h"
#include "tests/fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(vtlo_fuzz::As_Text(data, size));
    std::string job = text, hkl;
    const std::size_t sep = text.find("\n%%\n");
    if (sep != std::string::npos) {
        job = text.substr(0, sep + 1);
        hkl = text.substr(sep + 4);
    }
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    vtlo_fuzz::Write_File(dir + "/j.dat", job);
    if (sep != std::string::npos) vtlo_fuzz::Write_File(dir + "/j.hkl", hkl);
    if (::chdir(dir.c_str()) != 0) return 0;
    vtlo::Ortel_Main({"j.dat"});
    if (::chdir(vtlo_fuzz::Work_Dir().c_str()) != 0) return 0;
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
