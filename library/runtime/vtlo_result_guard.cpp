// The guard of the result files: the registry of the temporaries and commit
// records a run has made and not put in place, the signal handler and the
// exit that remove them, and the moments (a temporary being made, a set
// being put in place) the handler waits for (contract in
// vtlo_result_file.h).
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

namespace {

// ---- The registry ----
// Blocks of slots that the handler walks without allocating or locking: a
// slot is free (0), being filled or emptied (1), holds the path of a
// temporary (2) or of a commit record being written (3). When every slot
// is taken (a run holding the files of many scans until its end) a new
// block is linked behind the last one; blocks are never freed. A slot keeps
// the process that filled it: a child forked from the process (a program
// run from it) inherits the registry, and must not remove the parent's
// files.
constexpr int Block_Slots = 64;
constexpr std::size_t Registry_Path = 4096;

struct Registry_Slot {
    std::atomic<int> state{0};
    long owner = 0;
    char path[Registry_Path];
};

struct Registry_Block {
    Registry_Slot slots[Block_Slots];
    std::atomic<Registry_Block*> next{nullptr};
};

Registry_Block registry;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<Registry_Block*>::is_always_lock_free, "the signal handler needs a lock-free link");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

Registry_Slot* Slot_At(int index) {
    Registry_Block* b = &registry;
    for (; b && index >= Block_Slots; index -= Block_Slots) b = b->next.load();
    return b && index >= 0 ? &b->slots[index] : nullptr;
}

// Threads making or opening a temporary, and threads putting a set in
// place (from the first rename to the records' removal); the process
// ending once a handler has begun. Each thread also counts its own, so that
// a handler running on that very thread (a fault, which no mask holds off)
// does not wait for itself.
std::atomic<int> making{0};
std::atomic<int> putting{0};
std::atomic<bool> process_ending{false};
[[gnu::tls_model("initial-exec")]] thread_local int making_here = 0;
[[gnu::tls_model("initial-exec")]] thread_local int putting_here = 0;

// Removes every registered commit record, then every registered temporary
// of this process: what a run that ends before its results are in place
// leaves. Only calls a signal handler may make.
void Remove_Registered() {
    const long self = Process_Id();
    for (int kind : {static_cast<int>(Result_Slot_Kind::Record), static_cast<int>(Result_Slot_Kind::Temp)})
        for (Registry_Block* b = &registry; b; b = b->next.load())
            for (Registry_Slot& s : b->slots)
                if (s.state.load() == kind && s.owner == self) Remove_Name(s.path);
}

// ---- The signals ----
// Those whose default action ends the process. The ones that come from
// outside (a terminal, another process, a timer, a limit of CPU time) are
// the cleanup signals: blocked while a thread makes a temporary or puts a
// set in place, and then handled. The faults (and an abort) come from the
// thread itself, which no mask holds off: their handler removes the files
// at once. SIGPIPE and SIGXFSZ are ignored instead, so that a write to a
// pipe whose reader has gone or beyond a file-size limit fails, and is
// reported, where it would end the run without a word.
struct Signal_List {
    int sig[64];
    std::size_t n = 0;
    void add(int s) {
        if (n < sizeof sig / sizeof sig[0]) sig[n++] = s;
    }
};

const Signal_List& Cleanup_List() {
    static const Signal_List list = [] {
        Signal_List l;
        for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                      SIGPWR,
#ifdef SIGSTKFLT
                      SIGSTKFLT,
#endif
                     })
            l.add(s);
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) l.add(s);
        return l;
    }();
    return list;
}

constexpr int Fault_Signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};

bool Is_Fault(int sig) {
    for (int s : Fault_Signals)
        if (s == sig) return true;
    return false;
}

extern "C" void Result_File_Signal(int sig) {
    const int saved = errno;
    process_ending.store(true);
    // Bounded, so that a thread stopped meanwhile (by a debugger, or
    // waiting for a lock this thread held when the signal came: making a
    // temporary allocates) cannot keep the process from ending: about two
    // seconds for a temporary being made, a minute for a set being put in
    // place (which allocates nothing, and on a slow disk can take seconds;
    // past the minute its records stand for it). A fault is not held: its
    // thread cannot go on.
    if (!Is_Fault(sig)) {
        for (int waited = 0;; ++waited) {
            const bool made = making.load() - making_here > 0 && waited < 2000;
            const bool placed = putting.load() - putting_here > 0 && waited < 60000;
            if (!made && !placed) break;
            Sleep_Milliseconds(1);
        }
    }
    Remove_Registered();
    errno = saved;
    // The default action is put back only now, once the files are gone: a
    // second signal sent before found this handler (and on another thread
    // ran it too, which removes what is left and ends the process the same
    // way). The handler's mask blocks the signal raised here until the
    // handler returns: it ends the process then.
    Default_Signal(sig);
    Raise_Signal(sig);
}

extern "C" void Result_File_At_Exit() { Remove_Registered(); }

// The signals by which a terminal, a batch system or a user ends a run.
// Their handlers and SIGPIPE's and SIGXFSZ's are installed as the program
// is loaded; the other cleanup signals' (timers, profilers, a user's own
// signals) and the faults' at the first use of a result file (before its
// first temporary, record or lock is registered: until then a handler
// would have nothing to remove), so that a host that took one of them for
// itself as it started keeps it: libFuzzer's SIGALRM of its time limit per
// input and its handlers of the faults, which keep the input that made one
// (a trap of an invariant check, an abort), a profiler's SIGPROF, an
// interpreter's handlers. A handler installed at load would stand where
// the host looks for the default action: the host's timer would then end
// the process, and a fault would end it without the host's report.
constexpr int Console_Signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

void Install_If_Default(int sig) {
    if (Signal_At_Default(sig)) Install_Signal_Handler(sig, Result_File_Signal);
}

void Install_At_Load() {
    for (int sig : Console_Signals) Install_If_Default(sig);
    for (int sig : {SIGPIPE, SIGXFSZ})
        if (Signal_At_Default(sig)) Ignore_Signal(sig);
    (void)std::atexit(Result_File_At_Exit);
}

void Install_At_Use() {
    const Signal_List& cleanup = Cleanup_List();
    for (std::size_t k = 0; k < cleanup.n; ++k) Install_If_Default(cleanup.sig[k]);
    for (int sig : Fault_Signals) Install_If_Default(sig);
}

void Guard_At_Load() {
    static std::once_flag once;
    std::call_once(once, Install_At_Load);
}

// A program that writes result files is guarded from its start, so that a
// file-size limit or a lost reader met by a record written before the
// first result file (its banner on standard output, a log) is a failed
// write there too, and a hang-up or an interrupt before it removes what a
// run has begun.
[[maybe_unused]] const bool guarded_at_start = (Guard_At_Load(), true);

}  // namespace

void Result_Guard_Process() {
    Guard_At_Load();
    static std::once_flag once;
    std::call_once(once, Install_At_Use);
}

void Guard_Result_Files() { Result_Guard_Process(); }

const int* Result_Cleanup_Signals() { return Cleanup_List().sig; }

std::size_t Result_Cleanup_Signal_Count() { return Cleanup_List().n; }

int Result_Register(const std::string& path, Result_Slot_Kind kind) {
    // whatever registers a file (a folder's lock taken before any result
    // file) has the handlers that remove it
    Result_Guard_Process();
    if (path.size() >= Registry_Path) return -1;
    int base = 0;
    for (Registry_Block* b = &registry;; b = b->next.load(), base += Block_Slots) {
        for (int i = 0; i < Block_Slots; ++i) {
            int expected = 0;
            if (b->slots[i].state.compare_exchange_strong(expected, 1)) {
                std::memcpy(b->slots[i].path, path.c_str(), path.size() + 1);
                b->slots[i].owner = Process_Id();
                b->slots[i].state.store(static_cast<int>(kind));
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

void Result_Unregister(int slot) {
    Registry_Slot* s = Slot_At(slot);
    if (!s) return;
    s->state.store(1);
    s->path[0] = '\0';
    s->state.store(0);
}

Result_Making_Temp::Result_Making_Temp() : block_(Result_Cleanup_Signals(), Result_Cleanup_Signal_Count()) {
    ++making_here;
    making.fetch_add(1);
}

Result_Making_Temp::~Result_Making_Temp() {
    making.fetch_sub(1);
    --making_here;
}

bool Result_Making_Temp::may_go() const { return !process_ending.load(); }

Result_Putting_In_Place::Result_Putting_In_Place()
    : block_(Result_Cleanup_Signals(), Result_Cleanup_Signal_Count()), ending_(false) {
    ++putting_here;
    putting.fetch_add(1);
    // read after the count is up: a handler that has not yet seen the
    // count waits for the set, one that went past it is seen here
    ending_ = process_ending.load();
}

Result_Putting_In_Place::~Result_Putting_In_Place() {
    putting.fetch_sub(1);
    --putting_here;
}

}  // namespace vtlo
