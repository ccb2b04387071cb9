// The lock file of a result folder (".result_lock"), of arbitrary text:
// - as a waiting run reads its holder (Result_Lock_Holder): the answer is
//   "" or "process N of host H" with N of one to nine digits and H one to
//   255 characters without a control character;
// - as a dead run left it in a folder a run finishes (Finish_Dead_Commits):
//   the run takes the lock and removes the file when done when it is one of
//   ours (empty, or a holder's text of at most 4096 bytes), and leaves any
//   other byte for byte;
// - beside a set the run cannot finish (a record of another host): the
//   folder is blocked and the file stays byte for byte.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"
#include "tests/fuzz/fuzz_util.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Check_Holder(const std::string& who) {
    if (who.empty()) return;
    const std::string head = "process ", mid = " of host ";
    if (who.compare(0, head.size(), head) != 0) __builtin_trap();
    const std::size_t of = who.find(mid, head.size());
    if (of == std::string::npos) __builtin_trap();
    const std::string pid = who.substr(head.size(), of - head.size());
    const std::string host = who.substr(of + mid.size());
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) __builtin_trap();
    if (host.empty() || host.size() > 255) __builtin_trap();
    for (char c : host)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vtlo_fuzz::Work_Dir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check_Holder(vtlo::Result_Lock_Holder(text));

    // a dead run's lock file, and nothing else: taken, and removed when ours
    const std::string dir = vtlo_fuzz::Fresh_Dir();
    const std::string lock = dir + "/" + vtlo::Result_Lock_Name;
    vtlo_fuzz::Write_File(lock, text);
    vtlo::Finish_Dead_Commits(dir);
    const bool ours = text.empty() || (text.size() <= 4096 && !vtlo::Result_Lock_Holder(text).empty());
    if (ours ? std::filesystem::exists(lock) : Read(lock) != text) __builtin_trap();

    // beside a record of another host: the folder blocked, the file as found
    vtlo::Result_Record r;
    r.host = "elsewhere";
    r.pid = 12345;
    r.renames.push_back({".a.dat.tmp12345_1@elsewhere", "a.dat", "", "", "", "", false});
    r.renames.push_back({".b.dat.tmp12345_1@elsewhere", "b.dat", "", "", "", "", false});
    r.records.push_back(".result_set12345_1");
    vtlo_fuzz::Write_File(dir + "/.result_set12345_1", vtlo::Result_Record_Text(r));
    vtlo_fuzz::Write_File(lock, text);
    if (vtlo::Result_Folder_Problem(dir).empty()) __builtin_trap();
    if (Read(lock) != text) __builtin_trap();
    vtlo_fuzz::Remove_Dir(dir);
    return 0;
}
