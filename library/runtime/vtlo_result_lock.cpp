// The lock of a result folder: one run at a time finishes the sets runs cut
// short left in a folder and puts its own in place there (contract in
// vtlo_result_file.h).
//
// The lock is the record lock (fcntl) of the file ".result_lock" of the
// folder, which holds the process id and host of the run holding it (what a
// waiting run names). The run that holds it removes the file before it lets
// go, so a folder keeps no file of it once its runs are done: a run that
// waited on a file removed meanwhile finds its lock taken on a name no
// longer there, and takes that of the file of the name anew. A run killed
// while it holds the lock loses it with its process; its file stays until
// the next run there takes and removes it.
//
// Within a process the lock is held by one thread at a time (a mutex held
// as long as any folder's lock is), and a folder's lock taken again by the
// thread that holds it is counted, not taken twice: a record lock belongs to
// the process, and the first close of its file would drop it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

const char* const Result_Lock_Name = ".result_lock";

namespace {

std::recursive_mutex lock_owner;  // held by the thread that holds folder locks
struct Held {
    int fd = -1;
    int depth = 0;
    int slot = -1;  // the handler's: a run ending on a signal removes the file it holds
    bool existed = false;  // left by a run killed while it held it
    bool keep = false;     // the folder is left as found: the file too
    bool big = false;      // a file too large to be one of ours, left unwritten
    std::string name, before;
};
std::map<std::string, Held> held;  // folder (absolute) -> its lock, under lock_owner

// A lock file this large is none of ours (a run writes its id and host):
// it is kept as it is, the holder's name not written into it.
constexpr std::uint64_t Lock_Text_Most = 4096;

}  // namespace

std::string Result_Lock_Holder(std::string_view text) {
    const std::size_t blank = text.find(' ');
    if (blank == 0 || blank > 9) return {};
    const std::string_view pid = text.substr(0, blank);
    std::string_view host = text.substr(blank + 1);
    while (!host.empty() && (host.back() == '\n' || host.back() == ' ')) host.remove_suffix(1);
    if (pid.find_first_not_of("0123456789") != std::string_view::npos || host.empty() || host.size() > 255) return {};
    for (char c : host)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    return "process " + std::string(pid) + " of host " + std::string(host);
}

namespace {

// Takes the lock of the folder, waiting (and saying once that it waits, for
// whom) while another run holds it; -1 when no file of it can be made there
// (a folder that cannot be written, where no result can be made either).
int Take(const std::string& folder, const std::string& name, bool& existed, std::string& before, bool& big) {
    big = false;
    bool told = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        existed = Node_Of(name.c_str()).exists;
        const int fd = Open_Or_Create(name, 0666);
        if (fd < 0) return -1;
        long pid = 0;
        if (!Try_Lock_Record(fd, &pid)) {
            if (errno != EAGAIN && errno != EACCES) {
                Close_File(fd);
                return -1;
            }
            if (!told) {
                told = true;
                // the holder writes its name once it holds the lock
                std::string who;
                for (int k = 0; k < 20 && who.empty(); ++k) {
                    who = Result_Lock_Holder(Read_System_File(name));
                    if (who.empty()) Sleep_Milliseconds(5);
                }
                if (who.empty()) who = "process " + std::to_string(pid) + " of host " + Result_Host();
                std::cerr << " => Waiting for " << who << ", which puts its results in place in " << folder << std::endl;
            }
            if (!Lock_Record(fd)) {
                Close_File(fd);
                return -1;
            }
        }
        // the lock of a file its holder removed before it let go: the name
        // is another's now
        const File_Node open = Node_Of_Open(fd), named = Node_Of(name.c_str());
        if (open.links == 0 || !open.same_file(named)) {
            Close_File(fd);
            continue;
        }
        if (existed && open.size > Lock_Text_Most) {
            // none of ours: left as it is (a waiting run names the holder
            // by the process id the lock gives)
            before.clear();
            big = true;
            return fd;
        }
        if (existed) {
            before.assign(static_cast<std::size_t>(open.size), '\0');
            before.resize(Read_Up_To(fd, before.data(), before.size()));
        }
        const std::string me = std::to_string(Process_Id()) + " " + Result_Host() + "\n";
        (void)Rewrite_File(fd, me.data(), me.size());
        return fd;
    }
    return -1;
}

}  // namespace

bool Result_Holds_Lock(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> owner(lock_owner);
    const auto it = held.find(folder);
    return it != held.end() && it->second.fd >= 0;
}

void Result_Lock_Keep_As_Found(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> owner(lock_owner);
    if (const auto it = held.find(folder); it != held.end()) it->second.keep = true;
}

void Result_Drop_Idle_Lock(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> owner(lock_owner);
    // this process's own lock goes when it lets go: a second open and close
    // of its file would drop it
    if (held.count(folder)) return;
    const std::string name = folder + "/" + Result_Lock_Name;
    const int fd = Open_Reading(name, false);
    if (fd < 0) return;
    Close_File(fd);
    const int rw = Open_Or_Create(name, 0666);
    if (rw < 0) return;
    long pid = 0;
    if (Try_Lock_Record(rw, &pid)) {
        const File_Node open = Node_Of_Open(rw), named = Node_Of(name.c_str());
        if (open.links > 0 && open.same_file(named)) Remove_Name(name.c_str());
    }
    Close_File(rw);
}

Result_Folder_Locks::Result_Folder_Locks(std::vector<std::string> folders) {
    lock_owner.lock();
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        Held& h = held[folder];
        if (h.depth++ == 0) {
            h.name = folder + "/" + Result_Lock_Name;
            h.slot = Result_Register(h.name);
            h.fd = Take(folder, h.name, h.existed, h.before, h.big);
            if (h.fd < 0) {
                Result_Unregister(h.slot);
                h.slot = -1;
            }
        }
        folders_.push_back(folder);
    }
}

Result_Folder_Locks::~Result_Folder_Locks() {
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) {
        const auto it = held.find(*f);
        if (it == held.end()) continue;
        Held& h = it->second;
        if (--h.depth > 0) continue;
        if (h.fd >= 0 && h.keep && h.existed) {
            // a folder left as it was found keeps the file a dead run left
            Result_Unregister(h.slot);
            if (!h.big) (void)Rewrite_File(h.fd, h.before.data(), h.before.size());
            Close_File(h.fd);
        } else if (h.fd >= 0) {
            // no longer the handler's (the name may soon be another run's),
            // then removed while held: a run that waits on it takes the next
            Result_Unregister(h.slot);
            Remove_Name(h.name.c_str());
            Close_File(h.fd);
        }
        held.erase(it);
    }
    lock_owner.unlock();
}

}  // namespace vtlo
