// Commit records of result sets: Finish_Dead_Commits on an arbitrary record
// of a dead run, beside two results and that run's temporaries of them ("@"
// in the input stands for the folder, "#" for the dead run's process id; a
// record of the fourth form or a later one whose check reads
// "................" is given its check as its run would have written it).
// What follows a line "~copy~" in the input is the record's copy beside it
// (read where the record does not read whole), with its check made so too.
// Whatever the record says, a result ends as it was or as its own
// temporary, and nothing else is renamed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/vtlo_result_file.h"
#include "tests/fuzz/fuzz_util.h"
#include "tests/support/result_records.h"

namespace {

// A process id no process has: a child that has ended and been waited for.
const std::string& Dead_Pid() {
    static const std::string pid = [] {
        const pid_t p = ::fork();
        if (p == 0) ::_exit(0);
        int st = 0;
        ::waitpid(p, &st, 0);
        return std::to_string(p);
    }();
    return pid;
}

std::string Replaced(std::string_view text, const std::string& dir) {
    std::string out;
    for (char c : text) out += c == '@' ? dir : c == '#' ? Dead_Pid() : std::string(1, c);
    return out;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string& pid = Dead_Pid();
    for (const char* r : {"a.dat", "b.dat"}) {
        vtlo_fuzz::Write_File(dir + "/" + r, std::string("old ") + r);
        vtlo_fuzz::Write_File(dir + "/." + r + ".tmp" + pid + "_1", std::string("new ") + r);
    }
    std::string record = Replaced(vtlo_fuzz::As_Text(data, size), dir), copy;
    const std::string marker = "\n~copy~\n";
    const bool copied = record.find(marker) != std::string::npos;
    if (copied) {
        copy = record.substr(record.find(marker) + marker.size());
        record.resize(record.find(marker));
    }
    const std::string unsealed = std::string("................") + '\0' + "end" + '\0';
    for (std::string* text : {&record, &copy})
        if (text->size() > unsealed.size() &&
            text->compare(text->size() - unsealed.size(), unsealed.size(), unsealed) == 0)
            *text = test_support::resealed(*text);
    vtlo_fuzz::Write_File(dir + "/.result_set" + pid + "_1", record);
    if (copied) vtlo_fuzz::Write_File(dir + "/.result_was" + pid + "_1", copy);
    vtlo::Finish_Dead_Commits(dir);
    for (const char* r : {"a.dat", "b.dat"}) {
        const std::string now = Read(dir + "/" + r);
        if (now != std::string("old ") + r && now != std::string("new ") + r) __builtin_trap();
    }
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
