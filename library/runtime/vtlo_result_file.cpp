// Result files written whole or not at all, result sets put in place
// together through commit records, the registry of temporary files and
// records the signal handler removes, and the finishing of what killed runs
// left (contract in vtlo_result_file.h).
#include "runtime/vtlo_result_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// ---- The registry of open temporary files ----
// Blocks of slots that the handler walks without allocating or locking: a
// slot is free (0), being filled or emptied (1), holds the path of a
// temporary (2) or of a commit record being written (3). When
// every slot is taken (a run holding the files of many scans until its end)
// a new block is linked behind the last one; blocks are never freed. A path
// longer than a slot holds is written but not registered (a later run
// removes such a temporary once its process has died). A slot keeps the
// process that filled it: a child forked from the process (a program run
// from it) inherits the registry, and must not remove the parent's files.
constexpr int Block_Slots = 64;
constexpr std::size_t Registry_Path = 4096;

struct Registry_Slot {
    std::atomic<int> state{0};
    pid_t owner = 0;
    char path[Registry_Path];
};

struct Registry_Block {
    Registry_Slot slots[Block_Slots];
    std::atomic<Registry_Block*> next{nullptr};
};

Registry_Block registry;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<Registry_Block*>::is_always_lock_free, "the signal handler needs a lock-free link");

Registry_Slot* Slot_At(int index) {
    Registry_Block* b = &registry;
    for (; b && index >= Block_Slots; index -= Block_Slots) b = b->next.load();
    return b && index >= 0 ? &b->slots[index] : nullptr;
}

constexpr int Slot_Temp = 2, Slot_Record = 3;

int Register_Temp(const std::string& path, int kind = Slot_Temp) {
    if (path.size() >= Registry_Path) return -1;
    int base = 0;
    for (Registry_Block* b = &registry;; b = b->next.load(), base += Block_Slots) {
        for (int i = 0; i < Block_Slots; ++i) {
            int expected = 0;
            if (b->slots[i].state.compare_exchange_strong(expected, 1)) {
                std::memcpy(b->slots[i].path, path.c_str(), path.size() + 1);
                b->slots[i].owner = ::getpid();
                b->slots[i].state.store(kind);
                return base + i;
            }
        }
        if (!b->next.load()) {
            Registry_Block* fresh = new (std::nothrow) Registry_Block;
            if (!fresh) return -1;
            Registry_Block* none = nullptr;
            if (!b->next.compare_exchange_strong(none, fresh)) delete fresh;  // another thread linked one
        }
    }
}

void Unregister_Temp(int index) {
    Registry_Slot* s = Slot_At(index);
    if (!s) return;
    s->state.store(1);
    s->path[0] = '\0';
    s->state.store(0);
}

constexpr int Cleanup_Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Temporaries being made or opened: the name is registered first, then the
// file is created, and later opened for writing (which makes it anew were it
// gone). A thread does each under a Making_Temp, with the cleanup signals
// blocked, so the handler never runs in the middle of it on that thread; a
// handler on another thread waits until no thread is inside one before it
// walks the registry, and none goes ahead once the process is ending.
std::atomic<int> creating{0};
std::atomic<bool> ending{false};
// Threads putting a set in place, from its first rename to its last (and
// the folders' syncs after): the handler waits for them too.
std::atomic<int> committing{0};

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

class Making_Temp {
public:
    Making_Temp();
    ~Making_Temp();
    Making_Temp(const Making_Temp&) = delete;
    Making_Temp& operator=(const Making_Temp&) = delete;
    // False once the process is ending: the file must not be made or opened.
    bool may_go() const { return !ending.load(); }

private:
    sigset_t before_;
};

sigset_t Cleanup_Set() {
    sigset_t cleanup;
    sigemptyset(&cleanup);
    for (int sig : Cleanup_Signals) sigaddset(&cleanup, sig);
    return cleanup;
}

Making_Temp::Making_Temp() {
    const sigset_t cleanup = Cleanup_Set();
    ::pthread_sigmask(SIG_BLOCK, &cleanup, &before_);
    creating.fetch_add(1);
}

Making_Temp::~Making_Temp() {
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

// Removes every registered commit record, then every registered temporary:
// what a run that ends before its results are in place leaves. Only calls a
// signal handler may make.
void Remove_Registered() {
    const pid_t self = ::getpid();
    for (int kind : {Slot_Record, Slot_Temp})
        for (Registry_Block* b = &registry; b; b = b->next.load())
            for (Registry_Slot& s : b->slots)
                if (s.state.load() == kind && s.owner == self) ::unlink(s.path);
}

extern "C" void Result_File_Signal(int sig) {
    const int saved = errno;
    ending.store(true);
    // Bounded, so that a thread stopped meanwhile (by a debugger, or
    // waiting for a lock this thread held when the signal came: making a
    // temporary allocates) cannot keep the process from ending: about two
    // seconds for a temporary being made, a minute for a set being put in
    // place (which allocates nothing, and on a slow disk can take seconds;
    // past the minute its records stand for it).
    for (int waited = 0;; ++waited) {
        if (!(creating.load() > 0 && waited < 2000) && !(committing.load() > 0 && waited < 60000)) break;
        struct timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    Remove_Registered();
    errno = saved;
    // The action is the default one again (SA_RESETHAND), but the handler's
    // mask blocks the signal raised here until the handler returns: it ends
    // the process then.
    ::raise(sig);
}

extern "C" void Result_File_At_Exit() { Remove_Registered(); }

void Install_Handlers() {
    for (int sig : Cleanup_Signals) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction act{};
        act.sa_handler = Result_File_Signal;
        sigfillset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        (void)::sigaction(sig, &act, nullptr);
    }
    struct sigaction old{};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) {
        struct sigaction act{};
        act.sa_handler = SIG_IGN;
        sigemptyset(&act.sa_mask);
        (void)::sigaction(SIGXFSZ, &act, nullptr);
    }
    (void)std::atexit(Result_File_At_Exit);
}

void Guard_Process() {
    static std::once_flag once;
    std::call_once(once, Install_Handlers);
}

// A program that writes result files is guarded from its start, so that a
// file-size limit met by a record written before the first result file is
// a failed write there too.
[[maybe_unused]] const bool guarded_at_start = (Guard_Process(), true);

// The process id a temporary of `prefix` carries: "<prefix><pid>_<count>";
// 0 when the name is not one.
long Temp_Owner(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = name.substr(prefix.size());
    const std::size_t us = rest.find('_');
    if (us == 0 || us == std::string_view::npos || us > 9 || us + 1 == rest.size()) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (i == us) continue;
        if (c < '0' || c > '9') return 0;
        if (i < us) pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool Process_Alive(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Copies the regular file `from` into the open file `fd` (`last` its last
// byte, '\n' when it has none); true also when `from` does not exist.
bool Copy_Into(const std::string& from, int fd, char& last) {
    last = '\n';
    // a pipe of the name is not waited on: it is no regular file
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return errno == ENOENT;
    struct stat st{};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        last = buf[n - 1];
        ok = Write_All(fd, buf, static_cast<std::size_t>(n));
    }
    ::close(in);
    return ok;
}

std::mutex seam_lock;
std::string seam_target;

bool Seam_Fails(const std::string& target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    return !seam_target.empty() && seam_target == target;
}

std::atomic<void (*)()> on_create{nullptr};
std::atomic<void (*)(Result_Step, const std::string&, const std::string&)> on_step{nullptr};

void Step(Result_Step step, const std::string& path, const std::string& to = std::string()) {
    if (auto hook = on_step.load()) hook(step, path, to);
}

// ---- Syncing ----

bool Syncing() {
    const std::optional<std::string> v = Get_Env("VTLO_RESULT_SYNC");
    return !(v && *v == "off");
}

// The bytes of the file `path` on the disk; a link of the name is not
// followed.
bool Sync_Bytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    const bool ok = r == 0;
    ::close(fd);
    return ok;
}

bool Sync_File(const std::string& path) {
    if (!Syncing()) return true;
    const bool ok = Sync_Bytes(path);
    if (ok) Step(Result_Step::Sync_File, path);
    return ok;
}

// Syncs the files of a set; the index of the first that failed, or
// paths.size(). Many files are synced by a few threads at once: the file
// system then commits their journal entries together instead of once a
// file, which a loaded disk makes slow. The threads start with the cleanup
// signals blocked, so the handler never runs on one.
std::size_t Sync_Files(const std::vector<std::string>& paths) {
    if (!Syncing()) return paths.size();
    const std::size_t n = paths.size();
    std::vector<char> good(n, 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < n;) good[k] = Sync_Bytes(paths[k]);
    };
    const std::size_t helpers = std::min<std::size_t>(n / 16, 7);
    std::vector<std::thread> team;
    {
        const sigset_t cleanup = Cleanup_Set();
        sigset_t before;
        ::pthread_sigmask(SIG_BLOCK, &cleanup, &before);
        try {
            for (std::size_t t = 0; t < helpers; ++t) team.emplace_back(work);
        } catch (const std::system_error&) {
            // no more threads: the ones made, and this one, do the rest
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    work();
    for (std::thread& t : team) t.join();
    for (std::size_t k = 0; k < n; ++k) {
        if (!good[k]) return k;
        Step(Result_Step::Sync_File, paths[k]);
    }
    return n;
}

// Starts writing the file's bytes to the disk without waiting (a set's file
// is synced at the commit, its bytes mostly written by then, while the run
// went on).
void Start_Writeback(const std::string& path) {
    if (!Syncing()) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

// The folder's entries on the disk, when `on` (Syncing()); nothing is
// allocated (a set's renames call it).
void Sync_Folder(const std::string& folder, bool on) {
    if (!on) return;
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    ::close(fd);
    Step(Result_Step::Sync_Folder, folder);
}

std::string Folder_Of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

// ---- Commit records ----
// A record is a file ".result_set<pid>_<count>" of NUL-ended fields: the
// form's name, the host, the host's boot, the process id, the process's
// start, the number of renames, each rename's temporary and target
// (absolute names), the number of records of the set, each record's name,
// and "end". A record that does not end so was cut short by the death of
// its run before any rename. The records of a set are written one after
// the other, each synced with its folder before the next is made, and
// removed in the same order once the set is in place: so the first record
// tells the set's state (see Finish_Record).

constexpr const char* Record_Form = "vantelo result set 2";
constexpr const char* Record_Form_Without_Start = "vantelo result set 1";  // no boot, no start
constexpr std::string_view Record_Prefix = ".result_set";
constexpr std::size_t Record_Most = 64u << 20;  // a record larger than this is no record of ours

std::string Host_Name() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "?";
    return host;
}

// Reads up to n bytes of the open file fd into p, again after an
// interrupted or partial read; how many were read (fewer at the file's end
// or a failed read).
std::size_t Read_Up_To(int fd, char* p, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = ::read(fd, p + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
    }
    return got;
}

// The first bytes of a small file of the system ("" when it cannot be read).
std::string Read_Small(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    char buf[4096];
    const std::size_t got = Read_Up_To(fd, buf, sizeof buf);
    ::close(fd);
    return std::string(buf, got);
}

// This boot of the host ("" where the system does not say).
const std::string& Boot_Id() {
    static const std::string id = [] {
        std::string t = Read_Small("/proc/sys/kernel/random/boot_id");
        while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
        return t;
    }();
    return id;
}

// When the process `pid` started, in clock ticks after the boot (field 22 of
// /proc/<pid>/stat, the program's name in parentheses before it); "" when it
// cannot be told. With the boot, it tells a process from a later one given
// the same id.
std::string Start_Of(long pid) {
    const std::string line = Read_Small("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return {};
    std::size_t at = name_end + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        if (field == 22) {
            const std::string f = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (f.empty() || f.find_first_not_of("0123456789") != std::string::npos) return {};
            return f;
        }
        if (end == std::string::npos) return {};
        at = end;
    }
    return {};
}

// This process's start, read once a process: a process forked from this
// one (which inherits what was read) reads its own.
std::string Own_Start() {
    static std::mutex lock;
    static pid_t read_by = 0;
    static std::string start;
    const pid_t self = ::getpid();
    std::lock_guard<std::mutex> hold(lock);
    if (read_by != self) {
        start = Start_Of(static_cast<long>(self));
        read_by = self;
    }
    return start;
}

struct Commit_Record {
    std::string host, boot, start;
    long pid = 0;
    std::vector<std::pair<std::string, std::string>> renames;  // temporary, target
    std::vector<std::string> records;
};

std::string Record_Text(const Commit_Record& r) {
    std::string t;
    auto field = [&t](const std::string& f) {
        t += f;
        t += '\0';
    };
    field(Record_Form);
    field(r.host);
    field(r.boot);
    field(std::to_string(r.pid));
    field(r.start);
    field(std::to_string(r.renames.size()));
    for (const auto& [from, to] : r.renames) {
        field(from);
        field(to);
    }
    field(std::to_string(r.records.size()));
    for (const std::string& name : r.records) field(name);
    field("end");
    return t;
}

bool Read_Count(const std::string& text, std::size_t& n) {
    if (text.empty() || text.size() > 9) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// False for a record cut short or not of this form (or of the earlier one,
// without the boot and the start).
bool Parse_Record(const std::string& text, Commit_Record& r) {
    std::vector<std::string> f;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        f.emplace_back(text, at, end - at);
        at = end + 1;
    }
    if (f.empty()) return false;
    std::size_t head = 0;  // the fields before the number of renames
    if (f[0] == Record_Form) {
        head = 5;
    } else if (f[0] == Record_Form_Without_Start) {
        head = 3;
    } else {
        return false;
    }
    std::size_t n = 0, m = 0, pid = 0;
    if (f.size() < head + 3 || !Read_Count(f[head == 5 ? 3 : 2], pid) || !Read_Count(f[head], n)) return false;
    const std::size_t list = head + 1 + 2 * n;  // the number of records
    if (f.size() < list + 2 || !Read_Count(f[list], m) || f.size() != list + 1 + m + 1 || f.back() != "end")
        return false;
    r.host = f[1];
    if (head == 5) {
        r.boot = f[2];
        r.start = f[4];
    }
    r.pid = static_cast<long>(pid);
    for (std::size_t k = 0; k < n; ++k) r.renames.emplace_back(f[head + 1 + 2 * k], f[head + 2 + 2 * k]);
    for (std::size_t k = 0; k < m; ++k) r.records.push_back(f[list + 1 + k]);
    return true;
}

// The process id a record's base name carries; 0 when it is no record's.
long Record_Owner(std::string_view base) {
    if (base.size() <= Record_Prefix.size() || base.substr(0, Record_Prefix.size()) != Record_Prefix) return 0;
    return Temp_Owner(base, Record_Prefix);
}

// A regular file of this user (a link of the name is not followed).
bool Own_Regular_File(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Whether the run that wrote the record is gone: the host booted since, or
// its process id names no process, or a process that started at another
// time than the run (ids are reused, and a boot gives them afresh). A
// record of the earlier form, which names no start, is judged by its
// process id alone; this process's own records are of a run alive.
bool Run_Gone(const Commit_Record& r) {
    const std::string& boot = Boot_Id();
    if (!r.boot.empty() && !boot.empty() && r.boot != boot) return true;
    if (r.pid == static_cast<long>(::getpid())) return !r.start.empty() && r.start != Own_Start();
    if (!Process_Alive(r.pid)) return true;
    if (r.start.empty()) return false;
    const std::string now = Start_Of(r.pid);
    return !now.empty() && now != r.start;
}

// The record `name` of the run `pid` holds `text` (a regular file of this
// user named as that run's record).
bool Same_Record(const std::string& name, long pid, const std::string& text) {
    if (Record_Owner(std::filesystem::path(name).filename().string()) != pid) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                static_cast<std::size_t>(st.st_size) == text.size();
    std::string got(same ? text.size() : 0, '\0');
    same = same && Read_Up_To(fd, got.data(), got.size()) == got.size();
    ::close(fd);
    return same && got == text;
}

// The rename's temporary is the run's own, beside its target: a regular
// file of this user named as that run's temporary of the target.
bool Run_Temp(const std::string& from, const std::string& to, long pid) {
    namespace fs = std::filesystem;
    const fs::path f(from), t(to);
    return f.parent_path() == t.parent_path() && Temp_Owner(f.filename().string(), Temp_Beside_Prefix(to)) == pid &&
           Own_Regular_File(from);
}

// Removes the record `name` of the run `pid` (a regular file of this user).
void Remove_Record(const std::string& name, long pid) {
    if (Record_Owner(std::filesystem::path(name).filename().string()) != pid || !Own_Regular_File(name)) return;
    if (::unlink(name.c_str()) == 0) Step(Result_Step::Remove_Record, name);
}

// Finishes the set of the record `path` (its base name carries `pid`), once
// its run is gone. True when a set was finished. The set's state is read
// from its first record:
// - the first record is gone: the set was put in place and its records
//   were being removed; the rest are removed;
// - every record of the set stands whole: the run died during its renames
//   (or just before them); those not yet made are made, the folders synced,
//   the records removed (the first first);
// - the first record stands but another is missing or cut short: the run
//   died while it wrote them, before its first rename; its temporaries are
//   removed, then its records (the first last), so the folders keep the
//   last set; so they are when a result still to be renamed was put in
//   place after the record was written (by a later run, while the record's
//   run could not be told gone).
// Whichever folder of the set the next run starts in, its folders end alike.
bool Finish_Record(const std::string& path, long pid) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Two runs starting at once in the folder: one finishes, the other
    // then finds the record gone.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX) != 0 ||
        ::fstat(fd, &st) != 0 || st.st_nlink == 0 || static_cast<std::size_t>(st.st_size) > Record_Most) {
        ::close(fd);
        return false;
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    text.resize(Read_Up_To(fd, text.data(), text.size()));
    Commit_Record r;
    if (!Parse_Record(text, r) || r.pid != pid) {
        // cut short (no rename was made then: its temporaries are stale
        // ones), or no record of the process its name gives; removed once
        // that process is gone, never while it may be writing it
        if (pid != static_cast<long>(::getpid()) && !Process_Alive(pid)) ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    // whether a run of another host is alive cannot be told here
    if (r.host != Host_Name() || !Run_Gone(r)) {
        ::close(fd);
        return false;
    }
    enum class State { Put, Renaming, Writing } state = State::Renaming;
    const struct timespec written = st.st_mtim;  // the record's last write
    if (!r.records.empty()) {
        struct stat first{};
        if (::lstat(r.records[0].c_str(), &first) != 0) {
            if (errno != ENOENT) {  // the set's state cannot be told
                ::close(fd);
                return false;
            }
            state = State::Put;
        } else {
            for (const std::string& name : r.records)
                if (!Same_Record(name, pid, text)) state = State::Writing;
        }
    }
    // A result that was put in place after the record was written (its
    // status changed later) is a newer run's: the record stood while its
    // run could not be told gone (its process id named a live process whose
    // start could not be read), and a later run wrote its own set. The dead
    // set is not finished over it; its temporaries go, as of a set that
    // never began.
    if (state == State::Renaming)
        for (const auto& [from, to] : r.renames) {
            struct stat now{};
            if (!Run_Temp(from, to, pid) || ::lstat(to.c_str(), &now) != 0) continue;
            if (now.st_ctim.tv_sec > written.tv_sec ||
                (now.st_ctim.tv_sec == written.tv_sec && now.st_ctim.tv_nsec > written.tv_nsec))
                state = State::Writing;
        }
    if (state == State::Renaming) {
        std::set<std::string> folders;
        for (const auto& [from, to] : r.renames) {
            if (!Run_Temp(from, to, pid)) continue;  // made already, or no temporary of the run's
            Step(Result_Step::Rename, from, to);
            if (Replace_By(from.c_str(), to.c_str())) folders.insert(Folder_Of(to));
        }
        for (const std::string& folder : folders) Sync_Folder(folder, Syncing());
        // a rename refused (the target became a folder): its temporary goes
        for (const auto& [from, to] : r.renames)
            if (Run_Temp(from, to, pid)) ::unlink(from.c_str());
        for (const std::string& name : r.records) Remove_Record(name, pid);
    } else if (state == State::Put) {
        for (const std::string& name : r.records) Remove_Record(name, pid);
    } else {
        for (const auto& [from, to] : r.renames)
            if (Run_Temp(from, to, pid)) ::unlink(from.c_str());
        for (std::size_t k = r.records.size(); k-- > 0;) Remove_Record(r.records[k], pid);
    }
    ::unlink(path.c_str());
    ::close(fd);
    return true;
}

}  // namespace

void Result_File_On_Create(void (*hook)()) { on_create.store(hook); }

void Result_File_On_Step(void (*hook)(Result_Step, const std::string&, const std::string&)) { on_step.store(hook); }

int Finish_Dead_Commits(std::string_view folder) {
    namespace fs = std::filesystem;
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(std::string(folder));
    std::vector<std::pair<std::string, long>> found;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string base = it->path().filename().string();
        const long pid = Record_Owner(base);
        if (pid != 0) found.emplace_back(it->path().string(), pid);
    }
    int finished = 0;
    for (const auto& [path, pid] : found)
        if (Finish_Record(path, pid)) ++finished;
    return finished;
}

void Result_File_Fail_Target(std::string_view target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    seam_target = std::string(target);
}

namespace {

// The temporaries (of any target) of processes no longer alive, by folder:
// each folder is read once per process, so that a run writing many files
// into a folder of many files does not read it again for each.
std::mutex stale_lock;
std::map<std::string, std::vector<std::string>> stale_by_folder;

// Whether `base` names a temporary of `prefix` whose process is no longer
// alive (and is not this one).
bool Left_By_Dead_Run(std::string_view base, std::string_view prefix) {
    const long pid = Temp_Owner(base, prefix);
    return pid != 0 && pid != static_cast<long>(::getpid()) && !Process_Alive(pid);
}

// Removes `p` when it is a regular file itself (a link of the name is not
// followed).
bool Remove_Stale_File(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(p, ec)) &&
           std::filesystem::remove(p, ec);
}

// Removes the stale temporaries of `target` the first reading of its folder
// found.
void Remove_Stale_Temps_Seen(const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(target).parent_path();
    std::error_code ec;
    const fs::path folder = fs::absolute(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return;
    std::lock_guard<std::mutex> hold(stale_lock);
    auto [entry, fresh] = stale_by_folder.try_emplace(folder.string());
    std::vector<std::string>& stale = entry->second;
    if (fresh) {
        // a dead run's temporaries that its record covers become results
        // before the rest are taken for stale
        Finish_Dead_Commits(folder.string());
        fs::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string base = it->path().filename().string();
            const std::size_t tmp = base.rfind(".tmp");
            if (base.empty() || base[0] != '.' || tmp == std::string::npos) continue;
            if (Left_By_Dead_Run(base, std::string_view(base).substr(0, tmp + 4))) stale.push_back(base);
        }
    }
    const std::string prefix = Temp_Beside_Prefix(target);
    for (std::size_t k = 0; k < stale.size();) {
        if (Temp_Owner(stale[k], prefix) != 0) {
            Remove_Stale_File(folder / stale[k]);
            stale[k] = std::move(stale.back());
            stale.pop_back();
        } else {
            ++k;
        }
    }
}

}  // namespace

int Remove_Stale_Temps(std::string_view target) {
    namespace fs = std::filesystem;
    const std::string name(target);
    if (name.empty()) return 0;
    const std::string prefix = Temp_Beside_Prefix(name);
    const fs::path dir = fs::path(name).parent_path();
    Finish_Dead_Commits(dir.empty() ? std::string(".") : dir.string());
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
    int removed = 0;
    for (; !ec && it != end; it.increment(ec))
        if (Left_By_Dead_Run(it->path().filename().string(), prefix) && Remove_Stale_File(it->path())) ++removed;
    return removed;
}

Result_File::Result_File(std::string_view target, Result_Mode mode)
    : target_(target), mode_(mode) {
    Guard_Process();
    if (target_.empty()) return;
    struct stat node{};
    if (::lstat(target_.c_str(), &node) == 0 && S_ISCHR(node.st_mode)) {
        direct_ = true;
        temp_ = target_;
        return;
    }
    Remove_Stale_Temps_Seen(target_);
    // The name is in the registry before the file exists: a signal that
    // comes while it is being made still finds it.
    {
        const Making_Temp making;
        for (int attempt = 0; attempt < 100 && temp_.empty() && making.may_go(); ++attempt) {
            const std::string name = Next_Temp_Beside(target_);
            const int slot = Register_Temp(name);
            const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            const int err = errno;
            if (fd >= 0) {
                ::close(fd);
                temp_ = name;
                slot_ = slot;
                break;
            }
            Unregister_Temp(slot);
            if (err != EEXIST) break;
        }
    }
    if (temp_.empty()) return;
    if (void (*hook)() = on_create.load()) hook();
    // A file that replaces an existing one keeps its permissions, as a file
    // rewritten in place does.
    struct stat st{};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)::chmod(temp_.c_str(), st.st_mode & 07777);
    if (mode_ == Result_Mode::Append) {
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
        char last = '\n';
        bool copied = fd >= 0 && Copy_Into(target_, fd, last);
        // the new lines follow the old ones whole: a last line cut short
        // (a file another writer left so) gets its end first
        if (copied && last != '\n') copied = Write_All(fd, "\n", 1);
        if ((fd < 0 || ::close(fd) != 0) || !copied) failed_ = true;
    }
}

Result_File::~Result_File() {
    if (!committed_) Discard();
}

Result_File::Result_File(Result_File&& o) noexcept
    : target_(std::move(o.target_)),
      temp_(std::move(o.temp_)),
      out_(std::move(o.out_)),
      mode_(o.mode_),
      slot_(std::exchange(o.slot_, -1)),
      direct_(o.direct_),
      failed_(o.failed_),
      committed_(o.committed_),
      done_(o.done_) {
    o.temp_.clear();
    o.committed_ = true;
    o.done_ = true;
}

Result_File& Result_File::operator=(Result_File&& o) noexcept {
    if (this != &o) {
        if (!committed_) Discard();
        target_ = std::move(o.target_);
        temp_ = std::move(o.temp_);
        out_ = std::move(o.out_);
        mode_ = o.mode_;
        slot_ = std::exchange(o.slot_, -1);
        direct_ = o.direct_;
        failed_ = o.failed_;
        committed_ = o.committed_;
        done_ = o.done_;
        o.temp_.clear();
        o.committed_ = true;
        o.done_ = true;
    }
    return *this;
}

bool Result_File::ok() const {
    return !done_ && !temp_.empty() && !failed_ && (!out_ || out_->good());
}

std::ostream& Result_File::stream() {
    if (!out_) {
        out_ = std::make_unique<std::ofstream>();
        const Making_Temp making;
        if (!done_ && !temp_.empty() && !failed_ && making.may_go())
            out_->open(temp_, std::ios::out | std::ios::binary |
                                  (mode_ == Result_Mode::Append ? std::ios::app : std::ios::trunc));
        if (!out_->is_open()) out_->setstate(std::ios::failbit);
    }
    return *out_;
}

bool Result_File::Open_With(const std::function<bool(const std::string& path)>& open) {
    const Making_Temp making;
    if (done_ || temp_.empty() || failed_ || !making.may_go()) return false;
    return open(temp_);
}

bool Result_File::Target_Replaceable() const {
    struct stat node{};
    if (::lstat(target_.c_str(), &node) != 0) return errno == ENOENT;
    return S_ISREG(node.st_mode) || S_ISLNK(node.st_mode) || S_ISCHR(node.st_mode);
}

bool Result_File::Close(bool written) {
    if (done_) return committed_;
    bool good = written && !failed_ && !temp_.empty() && Target_Replaceable();
    if (out_ && out_->is_open()) {
        out_->flush();
        good = good && out_->good();
        out_->close();
        good = good && !out_->fail();
    } else if (out_) {
        good = good && !out_->fail();
    }
    if (!good) {
        Discard();
        return false;
    }
    return true;
}

bool Result_File::Commit(bool written) {
    if (done_) return committed_;
    bool good = Close(written) && !Seam_Fails(target_);
    if (good && !direct_) {
        good = Sync_File(temp_);
        if (good) Step(Result_Step::Rename, temp_, target_);
        good = good && Replace_By(temp_, target_);
        if (good) Sync_Folder(Folder_Of(target_), Syncing());
    }
    if (!good) {
        Discard();
        return false;
    }
    release_slot();
    temp_.clear();
    committed_ = true;
    done_ = true;
    return true;
}

void Result_File::Discard() {
    if (out_ && out_->is_open()) out_->close();
    if (!temp_.empty() && !direct_) ::unlink(temp_.c_str());
    release_slot();
    temp_.clear();
    done_ = true;
}

void Result_File::release_slot() {
    Unregister_Temp(slot_);
    slot_ = -1;
}

// ---- Result sets ----

Result_Set::Result_Set(std::string_view folder) {
    Guard_Process();
    Finish_Dead_Commits(folder.empty() ? std::string_view(".") : folder);
}

Result_Set::~Result_Set() { Discard(); }

bool Result_Set::Add(Result_File&& file, bool written) {
    failed_.clear();
    const std::string target = file.target();
    if (!file.Close(written)) {
        failed_ = target;
        return false;
    }
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(target, ec).lexically_normal().string();
    if (ec) absolute = target;
    for (std::size_t k = 0; k < files_.size(); ++k) {
        if (absolute_[k] != absolute) continue;
        files_[k].Discard();
        files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(k));
        absolute_.erase(absolute_.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
    if (!file.direct_) Start_Writeback(file.temp_);
    files_.push_back(std::move(file));
    absolute_.push_back(std::move(absolute));
    return true;
}

void Result_Set::Discard() {
    for (Result_File& f : files_) f.Discard();
    files_.clear();
    absolute_.clear();
}

namespace {

// Writes the commit record `name` and syncs it, registered (in `slot`) while
// it is made and until its set's renames begin; false, nothing left, when
// it could not be.
bool Write_Record(const std::string& name, const std::string& text, int& slot) {
    const Making_Temp making;
    if (!making.may_go()) return false;
    slot = Register_Temp(name, Slot_Record);
    if (slot < 0) return false;  // a name too long for the handler to remove: no record
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        Unregister_Temp(slot);
        slot = -1;
        return false;
    }
    bool ok = Write_All(fd, text.data(), text.size());
    if (ok && Syncing()) {
        int r;
        do r = ::fdatasync(fd);
        while (r != 0 && errno == EINTR);
        ok = r == 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.c_str());
        Unregister_Temp(slot);
        slot = -1;
        return false;
    }
    Step(Result_Step::Write_Record, name);
    return true;
}

}  // namespace

bool Result_Set::Commit() {
    failed_.clear();
    auto fail = [this](const std::string& name) {
        failed_ = name;
        Discard();
        return false;
    };
    // Everything that can be checked is, before the first rename.
    std::vector<std::size_t> renamed;  // the files that are renamed (not devices)
    for (std::size_t k = 0; k < files_.size(); ++k) {
        Result_File& f = files_[k];
        if (f.done_ || f.temp_.empty() || Seam_Fails(f.target_) || !f.Target_Replaceable()) return fail(f.target_);
        if (!f.direct_) renamed.push_back(k);
    }
    {
        std::vector<std::string> temps;
        for (std::size_t k : renamed) temps.push_back(files_[k].temp_);
        const std::size_t bad = Sync_Files(temps);
        if (bad < temps.size()) return fail(files_[renamed[bad]].target_);
    }
    // The records: one in each folder of the set, naming every rename and
    // every record; with one rename there is nothing to finish.
    std::vector<std::string> folders;
    for (std::size_t k : renamed) {
        const std::string folder = Folder_Of(absolute_[k]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    const bool syncing = Syncing();
    std::vector<int> record_slots;
    Commit_Record record;
    auto drop_records = [&] {
        for (std::size_t i = 0; i < record_slots.size(); ++i) {
            if (record_slots[i] < 0) continue;
            ::unlink(record.records[i].c_str());
            Unregister_Temp(record_slots[i]);
        }
    };
    if (renamed.size() > 1) {
        static std::atomic<unsigned> counter{0};
        record.host = Host_Name();
        record.boot = Boot_Id();
        record.pid = static_cast<long>(::getpid());
        record.start = Own_Start();
        for (std::size_t k : renamed) {
            std::error_code ec;
            std::string temp = std::filesystem::absolute(files_[k].temp_, ec).lexically_normal().string();
            record.renames.emplace_back(ec ? files_[k].temp_ : temp, absolute_[k]);
        }
        for (const std::string& folder : folders)
            record.records.push_back((std::filesystem::path(folder) /
                                      (std::string(Record_Prefix) + std::to_string(::getpid()) + "_" +
                                       std::to_string(++counter)))
                                         .string());
        const std::string text = Record_Text(record);
        // one after the other, each with its folder (the temporaries' names
        // there too) on the disk before the next is made
        for (std::size_t i = 0; i < record.records.size(); ++i) {
            int slot = -1;
            if (!Write_Record(record.records[i], text, slot)) {
                drop_records();
                return fail(record.records[i]);
            }
            record_slots.push_back(slot);
            Sync_Folder(folders[i], syncing);
        }
    }
    // From the first rename to the last: the cleanup signals wait on this
    // thread, and a handler on another waits for the set; the records, no
    // longer the handler's to remove, stand for the set. Nothing is
    // allocated until the set is in place: the handler may have stopped
    // another thread inside the allocator, and waits for this one.
    const sigset_t cleanup = Cleanup_Set();
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &cleanup, &before);
    committing.fetch_add(1);
    if (ending.load()) {
        committing.fetch_sub(1);
        drop_records();
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return fail("");
    }
    for (int slot : record_slots) Unregister_Temp(slot);
    for (std::size_t k : renamed) files_[k].release_slot();
    std::size_t refused = files_.size();
    for (std::size_t k : renamed) {
        Result_File& f = files_[k];
        Step(Result_Step::Rename, f.temp_, f.target_);
        if (!Replace_By(f.temp_.c_str(), f.target_.c_str())) {
            ::unlink(f.temp_.c_str());
            if (refused == files_.size()) refused = k;
        }
    }
    for (const std::string& folder : folders) Sync_Folder(folder, syncing);
    for (const std::string& name : record.records) {
        ::unlink(name.c_str());
        Step(Result_Step::Remove_Record, name);
    }
    committing.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (refused < files_.size()) failed_ = files_[refused].target_;
    for (Result_File& f : files_) {
        f.temp_.clear();
        f.committed_ = true;
        f.done_ = true;
    }
    files_.clear();
    absolute_.clear();
    return failed_.empty();
}

void Guard_Result_Files() { Guard_Process(); }

bool Write_Result_File(std::string_view target, std::string_view text) {
    Result_File f(target);
    std::ostream& out = f.stream();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return f.Commit();
}

}  // namespace vtlo
