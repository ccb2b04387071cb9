// The lock of a result folder: one run at a time finishes the sets runs cut
// short left in a folder and puts its own in place there (contract in
// vtlo_result_file.h).
//
// The lock is the record lock (fcntl) of the file ".result_lock" of the
// folder, which holds the process id and host of the run holding it (what a
// waiting run names). The run that holds it removes the file before it lets
// go (when the name still stands for its file), so a folder keeps no file
// of it once its runs are done: a run that waited on a file removed
// meanwhile finds its lock taken on a name no longer there, and takes that
// of the file of the name anew. A run killed while it holds the lock loses
// it with its process; its file stays until the next run there takes and
// removes it. A file of the name that holds no such text (a file of
// another program, one larger than a run writes) is none of ours: its lock
// is taken as any other's, and the file is left as it is.
//
// The file is made writable for the users the folder lets write (its group
// and the others as the folder's own mode gives them write), whatever the
// process's mask: a folder shared by a group keeps one lock for all its
// users. Where the lock cannot be taken in a folder the run may write (the
// name is a folder, a link, a pipe or another kind of file, the file cannot
// be opened for writing, or the system refuses the lock), the run puts
// nothing in place there: the line of problem() names the file, why and
// what to do. A folder the run may not write goes unlocked: no result can
// be made there either.
//
// A run that waits says so once (once a run, whatever the folders it
// waits in), naming the holder as its lock file names it: "process N of
// host H", with the id this process sees where that differs (a run of
// another pid space of this host); "a run of another host or pid space"
// where the file names no holder and the system does not tell one of this
// host's. A holder of this host that is stopped (SIGSTOP, Ctrl-Z) is said
// as such, with what to do: the run waits until it goes on.
//
// Within a process the lock is held by one thread at a time (a mutex held
// as long as any folder's lock is), and a folder's lock taken again by the
// thread that holds it (under its name or another: a link, another path)
// is counted, not taken twice: a record lock belongs to the process, and
// the first close of its file would drop it. The locks are taken in the
// order of the folders' identities (device and inode), so two runs that
// name one folder by two paths never each wait for the other.
#include <algorithm>
#include <atomic>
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
    int slot = -1;         // the handler's: a run ending on a signal removes the file it holds
    bool existed = false;  // left by a run killed while it held it
    bool keep = false;     // the folder is left as found: the file too
    bool foreign = false;  // none of ours: left as it is
    std::string name, before;
    std::string refusal;   // why the lock cannot be taken ("": taken, or the folder is not writable)
    File_Node node;        // the file whose lock is held
};
std::map<std::string, Held> held;  // the folder's identity -> its lock, under lock_owner

// A lock file larger than this is none of ours (a run writes its id and host).
constexpr std::uint64_t Lock_Text_Most = 4096;

// The tries a run makes to take a folder's lock whose file is removed (or
// its name made to stand for another) each time it is taken or opened.
constexpr int Lock_Tries = 1000;

std::atomic<void (*)(const std::string&)> on_taken{nullptr};

// The key of a folder in `held`: its identity on the disk, so that one
// folder reached by two names is one lock; its name when it is not there.
std::string Key_Of(const std::string& folder) {
    const std::string id = Result_Identity(Node_Of(folder.c_str(), true));
    return id.empty() ? "name " + folder : id;
}

// The holder a lock file's text names: its process id and host.
bool Holder_Of(std::string_view text, std::string& pid, std::string& host) {
    const std::size_t blank = text.find(' ');
    if (blank == 0 || blank > 9) return false;
    const std::string_view id = text.substr(0, blank);
    std::string_view h = text.substr(blank + 1);
    while (!h.empty() && (h.back() == '\n' || h.back() == ' ')) h.remove_suffix(1);
    if (id.find_first_not_of("0123456789") != std::string_view::npos || h.empty() || h.size() > 255) return false;
    for (char c : h)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    pid.assign(id);
    host.assign(h);
    return true;
}

// Whether a lock file's text is one a run of ours wrote (or began to: empty).
bool Ours(std::string_view text) {
    std::string pid, host;
    return text.empty() || (text.size() <= Lock_Text_Most && Holder_Of(text, pid, host));
}

// The text of the open lock file, at most one byte beyond what a run of ours writes.
std::string Text_Of(int fd) {
    std::string text(Lock_Text_Most + 1, '\0');
    text.resize(Read_Up_To(fd, text.data(), text.size()));
    return text;
}

// The permissions of the lock file of the folder: read and write for its
// owner, and for the group and the others where the folder lets them write.
unsigned Lock_Mode(const std::string& folder) { return 0600u | (Result_Folder_Users(folder) & 066u); }

// ---- Waiting ----
// Said once a run: that it waits, and (once too) that the run it waits for
// is stopped.
std::atomic<bool> said_waiting{false}, said_stopped{false};

// The holder of a lock in words, from the text of its file and the process
// id the system gives (0: none); `here` is set to the holder's id as this
// process sees it, when it is one of this host it can tell (0 else).
std::string Holder_Words(const std::string& text, long lock_pid, const File_Node& node, long& here) {
    here = 0;
    std::string pid, host;
    if (Holder_Of(text, pid, host)) {
        std::string words = "process " + pid + " of host " + host;
        if (host != Result_Host()) return words;
        if (lock_pid > 0 && std::to_string(lock_pid) == pid) {
            here = lock_pid;
        } else if (lock_pid > 0 && Process_Has_Open(lock_pid, node)) {
            here = lock_pid;
            words += " (process " + std::to_string(lock_pid) + " here)";
        } else {
            words += ", of another pid space";
        }
        return words;
    }
    if (lock_pid > 0 && Process_Has_Open(lock_pid, node)) {
        here = lock_pid;
        return "process " + std::to_string(lock_pid) + " of host " + Result_Host();
    }
    return "a run of another host or pid space";
}

// Takes the lock of the folder `h` holds the name of, waiting (and saying
// so, once a run) while another run holds it: its open file, or -1 (the
// folder cannot be written: it goes unlocked) or -2 (the lock cannot be
// taken: h.refusal says why and what to do).
int Take(const std::string& folder, Held& h) {
    const std::string& name = h.name;
    for (int attempt = 0; attempt < Lock_Tries; ++attempt) {
        const File_Node found = Node_Of(name.c_str());
        h.existed = found.exists;
        if (found.exists && found.kind != File_Node::Kind::Regular) {
            // never opened (a pipe or a device could wait, or be a terminal)
            if (!May_Write_In(folder)) return -1;
            h.refusal = Result_Lock_Refusal(folder, found, 0, false);
            return -2;
        }
        // made, where there is none, with the bits the folder shares; one
        // another user has just made is waited for while it is given them
        int fd = -1;
        (void)Open_Shared(name, [&](int* made) { return (*made = fd = Open_Or_Create(name, Shared_File_Bits)) >= 0; });
        if (fd < 0) {
            const int err = errno;
            const File_Node node = Node_Of(name.c_str());
            if (!node.exists && err == ENOENT && Node_Of(folder.c_str(), true).kind == File_Node::Kind::Folder) continue;
            if (!May_Write_In(folder)) return -1;
            h.refusal = Result_Lock_Refusal(folder, node, err, false);
            return -2;
        }
        long pid = 0, seen = -1;
        bool verified = false, told_none = false;
        long here = 0;
        std::string who;
        for (int wait_ms = 1; !Try_Lock_Record(fd, &pid); wait_ms = std::min(wait_ms * 2, 20)) {
            if (errno != EAGAIN && errno != EACCES) {
                const int err = errno;
                const File_Node open = Node_Of_Open(fd);
                // a file this run made for it goes again (a run that opened
                // it meanwhile finds its name gone, and takes the next)
                if (!h.existed && Node_Of(name.c_str()).same_file(open)) Remove_Name(name.c_str());
                Close_File(fd);
                h.refusal = Result_Lock_Refusal(folder, open, err, true);
                return -2;
            }
            if (pid == 0 && !told_none) {
                // no holder told: one of another pid space, or one that has
                // just let go, whose lock the next try takes
                told_none = true;
                Sleep_Milliseconds(wait_ms);
                continue;
            }
            if (pid != seen) {
                // another holder (or the first): named as its file names it,
                // which the holder writes once it holds the lock
                seen = pid;
                const File_Node node = Node_Of_Open(fd);
                std::string text, id, host;
                for (int k = 0; k < 20; ++k) {
                    text = Read_System_File(name);
                    // a text of this host naming another process than the
                    // lock's may be a dead run's, not yet written over
                    const bool settled = !text.empty() && (!Holder_Of(text, id, host) || host != Result_Host() ||
                                                           pid <= 0 || id == std::to_string(pid));
                    if (settled) break;
                    Sleep_Milliseconds(5);
                }
                who = Holder_Words(text, pid, node, here);
                verified = here > 0;
            }
            Result_Say_Waiting(who, verified ? here : 0, folder);
            Sleep_Milliseconds(wait_ms);
        }
        if (auto hook = on_taken.load()) hook(name);
        // the lock of a file its holder removed before it let go: the name
        // is another's now
        const File_Node open = Node_Of_Open(fd), named = Node_Of(name.c_str());
        if (open.links == 0 || !open.same_file(named)) {
            Close_File(fd);
            continue;
        }
        h.node = open;
        const std::string text = h.existed ? Text_Of(fd) : std::string();
        h.foreign = h.existed && (open.size > Lock_Text_Most || !Ours(text));
        if (h.foreign) return fd;  // left as it is: a waiting run names the holder the system gives
        h.before = text;
        const std::string me = std::to_string(Process_Id()) + " " + Result_Host() + "\n";
        (void)Rewrite_File(fd, me.data(), me.size());
        // every user the folder lets write may take it
        const unsigned mode = Lock_Mode(folder);
        if (open.owner == Own_User() && open.mode != mode) (void)Set_Open_File_Mode(fd, mode);
        return fd;
    }
    // never unlocked without a word: the run stops before it puts anything
    // in place there
    h.refusal = "the lock of the folder " + folder + " cannot be taken: " + name + " was removed, or made anew, each of the " +
                std::to_string(Lock_Tries) +
                " times this run took its lock; see that nothing but the runs removes it (a cleaning job, a script, a "
                "user), then run the job again";
    return -2;
}

}  // namespace

void Result_Lock_On_Taken(void (*hook)(const std::string& lock)) { on_taken.store(hook); }

std::string Result_Lock_Holder(std::string_view text) {
    std::string pid, host;
    return Holder_Of(text, pid, host) ? "process " + pid + " of host " + host : std::string();
}

std::string Result_Lock_Refusal(const std::string& folder, const File_Node& node, int err, bool system_refused) {
    const std::string name = folder + "/" + Result_Lock_Name;
    std::string what, way = "remove it once no run works in the folder";
    using K = File_Node::Kind;
    if (system_refused && node.kind == K::Regular) {
        what = "is refused its lock by the system (" + System_Reason(err) + ")";
        way += "; where the system keeps refusing it, write the results in a folder whose file system keeps record locks";
    } else if (!node.exists) {
        what = "cannot be made (" + System_Reason(err) + ")";
        way = err == ENOSPC || err == EDQUOT ? "free some space on the folder's disk"
                                             : "see that the run may make files in the folder";
    } else if (node.kind == K::Folder) {
        what = "is a folder";
    } else if (node.kind == K::Link) {
        what = "is a symbolic link";
    } else if (node.kind == K::Pipe) {
        what = "is a pipe";
    } else if (node.kind == K::Socket) {
        what = "is a socket";
    } else if (node.kind == K::Char_Device || node.kind == K::Block_Device) {
        what = "is a device";
    } else if (node.kind != K::Regular) {
        what = "is no regular file";
    } else if (err == EACCES || err == EPERM) {
        what = "cannot be opened for writing (" + System_Reason(err) + ")";
        way = "make it writable for every user of the folder, or " + way;
    } else {
        what = "cannot be opened (" + System_Reason(err) + ")";
    }
    return "the lock of the folder " + folder + " cannot be taken: " + name + " " + what + "; " + way +
           ", then run the job again";
}

void Result_Say_Waiting(const std::string& who, long pid, const std::string& folder) {
    // once the run waited for is said stopped, nothing more is said: its
    // state is not read again at every poll
    if (said_stopped) return;
    const bool stopped = pid > 0 && Process_Stopped(pid);
    // a run of another user is named with its user, and only that user (or
    // the superuser) can continue or end it
    unsigned uid = 0;
    const bool other_user = pid > 0 && Process_User(pid, uid) && uid != Own_User();
    const std::string whose = other_user ? who + ", a run of " + User_Words(uid) : who;
    const std::string cont = "kill -CONT " + std::to_string(pid);
    const std::string what = !other_user || Process_Signalable(pid)
                                 ? "continue it with " + cont + " or end it"
                                 : "only its user, or the superuser, can continue it (" + cont + ") or end it";
    if (!said_waiting.exchange(true)) {
        if (stopped) said_stopped = true;
        std::cerr << " => Waiting for " << whose << ", which puts its results in place in " << folder
                  << (stopped ? "; it is stopped: " + what : std::string()) << std::endl;
    } else if (stopped && !said_stopped.exchange(true)) {
        std::cerr << " => Still waiting for " << whose << ", which is stopped: " << what << std::endl;
    }
}

void Result_Lock_Keep_As_Found(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> owner(lock_owner);
    if (const auto it = held.find(Key_Of(folder)); it != held.end()) it->second.keep = true;
}

void Result_Drop_Idle_Lock(const std::string& folder) {
    const std::lock_guard<std::recursive_mutex> owner(lock_owner);
    // this process's own lock goes when it lets go: a second open and close
    // of its file would drop it, under whatever name the folder is reached
    if (held.count(Key_Of(folder))) return;
    const std::string name = folder + "/" + Result_Lock_Name;
    const File_Node node = Node_Of(name.c_str());
    if (node.kind != File_Node::Kind::Regular || node.size > Lock_Text_Most) return;
    for (const auto& [key, h] : held)
        if (h.fd >= 0 && h.node.same_file(node)) return;
    int rw = -1;
    (void)Open_Shared(name, [&](int* made) { return (*made = rw = Open_Or_Create(name, Shared_File_Bits)) >= 0; });
    if (rw < 0) return;
    long pid = 0;
    if (Try_Lock_Record(rw, &pid)) {
        const File_Node open = Node_Of_Open(rw), named = Node_Of(name.c_str());
        if (open.links > 0 && open.same_file(named) && Ours(Text_Of(rw))) Remove_Name(name.c_str());
    }
    Close_File(rw);
}

Result_Folder_Locks::Result_Folder_Locks(std::vector<std::string> folders) {
    lock_owner.lock();
    std::vector<std::pair<std::string, std::string>> by_key;  // (identity, name)
    for (const std::string& folder : folders) by_key.emplace_back(Key_Of(folder), folder);
    std::sort(by_key.begin(), by_key.end());
    by_key.erase(std::unique(by_key.begin(), by_key.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 by_key.end());
    for (const auto& [key, folder] : by_key) {
        Held& h = held[key];
        keys_.push_back(key);
        if (h.depth++ == 0) {
            h.name = folder + "/" + Result_Lock_Name;
            h.slot = Result_Register(h.name);
            h.fd = Take(folder, h);
            if (h.fd < 0 || h.foreign) {
                Result_Unregister(h.slot);
                h.slot = -1;
            }
            if (h.fd < -1) h.fd = -1;
        }
        if (!h.refusal.empty()) {
            problem_ = h.refusal;
            refused_ = h.name;
            break;  // no result is put in place: the other locks are not waited for
        }
    }
}

Result_Folder_Locks::~Result_Folder_Locks() {
    for (auto k = keys_.rbegin(); k != keys_.rend(); ++k) {
        const auto it = held.find(*k);
        if (it == held.end()) continue;
        Held& h = it->second;
        if (--h.depth > 0) continue;
        if (h.fd >= 0) {
            // The file goes with its slot of the handler's, a handler on
            // another thread waiting meanwhile: one that came between the
            // two would leave the file, or remove the name once it is
            // another run's. Once the process is ending, the handler
            // removes it.
            const Result_Making_Temp going;
            if (going.may_go()) {
                Result_Unregister(h.slot);
                if (h.foreign) {
                    // none of ours: left as it is
                } else if (h.keep && h.existed) {
                    // a folder left as it was found keeps the file a dead run left
                    (void)Rewrite_File(h.fd, h.before.data(), h.before.size());
                } else if (Node_Of(h.name.c_str()).same_file(h.node)) {
                    // removed while held (a run that waits on it takes the next),
                    // unless the name stands for another file now (made anew
                    // after this one was removed by hand: another run's)
                    Remove_Name(h.name.c_str());
                }
            }
            Close_File(h.fd);
        }
        held.erase(it);
    }
    lock_owner.unlock();
}

}  // namespace vtlo
