// Result files written whole or not at all, the registry of temporary files
// the signal handler removes, and the removal of temporaries left by killed
// runs (contract in vtlo_result_file.h).
#include "runtime/vtlo_result_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// ---- The registry of open temporary files ----
// Blocks of slots that the handler walks without allocating or locking: a
// slot is free (0), being filled or emptied (1), or holds a path (2). When
// every slot is taken (a run holding the files of many scans until its end)
// a new block is linked behind the last one; blocks are never freed. A path
// longer than a slot holds is written but not registered (a later run
// removes such a temporary once its process has died).
constexpr int Block_Slots = 64;
constexpr std::size_t Registry_Path = 4096;

struct Registry_Slot {
    std::atomic<int> state{0};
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

int Register_Temp(const std::string& path) {
    if (path.size() >= Registry_Path) return -1;
    int base = 0;
    for (Registry_Block* b = &registry;; b = b->next.load(), base += Block_Slots) {
        for (int i = 0; i < Block_Slots; ++i) {
            int expected = 0;
            if (b->slots[i].state.compare_exchange_strong(expected, 1)) {
                std::memcpy(b->slots[i].path, path.c_str(), path.size() + 1);
                b->slots[i].state.store(2);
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

Making_Temp::Making_Temp() {
    sigset_t cleanup;
    sigemptyset(&cleanup);
    for (int sig : Cleanup_Signals) sigaddset(&cleanup, sig);
    ::pthread_sigmask(SIG_BLOCK, &cleanup, &before_);
    creating.fetch_add(1);
}

Making_Temp::~Making_Temp() {
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

extern "C" void Result_File_Signal(int sig) {
    const int saved = errno;
    ending.store(true);
    // bounded: a thread stopped between the two (a debugger) must not keep
    // the process from ending
    for (int waited = 0; creating.load() > 0 && waited < 1000; ++waited) {
        struct timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    for (Registry_Block* b = &registry; b; b = b->next.load())
        for (Registry_Slot& s : b->slots)
            if (s.state.load() == 2) ::unlink(s.path);
    errno = saved;
    // the handler was installed with SA_RESETHAND | SA_NODEFER: the signal
    // raised again takes its default action at once
    ::raise(sig);
}

void Install_Handlers() {
    for (int sig : Cleanup_Signals) {
        struct sigaction old{};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction act{};
        act.sa_handler = Result_File_Signal;
        sigfillset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND | SA_NODEFER;
        (void)::sigaction(sig, &act, nullptr);
    }
    struct sigaction old{};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) {
        struct sigaction act{};
        act.sa_handler = SIG_IGN;
        sigemptyset(&act.sa_mask);
        (void)::sigaction(SIGXFSZ, &act, nullptr);
    }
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

// Copies the regular file `from` into the open file `fd`; true also when
// `from` does not exist.
bool Copy_Into(const std::string& from, int fd) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno == ENOENT;
    struct stat st{};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t k = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) ok = false;
            else done += k;
        }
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

}  // namespace

void Result_File_On_Create(void (*hook)()) { on_create.store(hook); }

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
        const bool copied = fd >= 0 && Copy_Into(target_, fd);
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
    good = good && (direct_ || Replace_By(temp_, target_));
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

bool Write_Result_File(std::string_view target, std::string_view text) {
    Result_File f(target);
    std::ostream& out = f.stream();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return f.Commit();
}

}  // namespace vtlo
