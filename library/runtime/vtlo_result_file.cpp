// The writer of one result: a Result_File's temporary beside its target,
// its stream, its commit (sync, rename, the folder's sync), the removal of
// the temporaries dead runs left, the syncing and the steps reported to the
// test seam (contract in vtlo_result_file.h).
#include "runtime/vtlo_result_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <streambuf>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

// The stream of a result: a file buffer that keeps the system's reason of
// its first failed write (a full disk, a file-size limit), which the stream
// itself does not say.
class Result_Stream : public std::ostream {
public:
    Result_Stream() : std::ostream(&buf_) {}
    void open(const std::string& path, std::ios::openmode mode) {
        if (!buf_.open(path, mode | std::ios::out)) setstate(std::ios::failbit);
    }
    bool is_open() const { return buf_.is_open(); }
    void close() {
        if (!buf_.close()) setstate(std::ios::failbit);
    }
    int error() const { return buf_.error; }

private:
    class Noting_Buffer : public std::filebuf {
    public:
        int error = 0;

    protected:
        int_type overflow(int_type c) override {
            errno = 0;
            const int_type r = std::filebuf::overflow(c);
            if (traits_type::eq_int_type(r, traits_type::eof())) note();
            return r;
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            errno = 0;
            const std::streamsize r = std::filebuf::xsputn(s, n);
            if (r < n) note();
            return r;
        }
        int sync() override {
            errno = 0;
            const int r = std::filebuf::sync();
            if (r != 0) note();
            return r;
        }

    private:
        void note() {
            if (error == 0) error = errno != 0 ? errno : EIO;
        }
    };
    Noting_Buffer buf_;
};

namespace {

std::atomic<void (*)()> on_create{nullptr};

}  // namespace

void Result_File_On_Create(void (*hook)()) { on_create.store(hook); }


namespace {

// Copies the regular file `from`, from its byte `skip` on, into the open
// file `fd` (`last` the last byte copied, '\n' when none); true also when
// `from` does not exist. `copied` counts the bytes copied, `seen` is what
// the file was once read (nothing when it does not exist).
bool Copy_Into(const std::string& from, int fd, char& last, std::uint64_t skip = 0, std::uint64_t* copied = nullptr,
               File_Node* seen = nullptr) {
    last = '\n';
    if (copied) *copied = 0;
    if (seen) *seen = File_Node{};
    // a pipe of the name is not waited on: it is no regular file
    const int in = Open_Reading(from);
    if (in < 0) return errno == ENOENT;
    bool ok = Node_Of_Open(in).kind == File_Node::Kind::Regular;
    if (!ok) {
        Close_File(in);
        errno = 0;  // no failure of the system: the caller says what the name is
        return false;
    }
    char buf[1 << 16];
    std::uint64_t at = 0;
    while (ok) {
        errno = 0;
        const std::size_t n = Read_Up_To(in, buf, sizeof buf);
        if (n < sizeof buf && errno != 0) ok = false;  // a read failed
        if (n == 0 || !ok) break;
        const std::size_t from_here = at >= skip ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(skip - at, n));
        at += n;
        if (from_here < n) {
            last = buf[n - 1];
            ok = Write_All(fd, buf + from_here, n - from_here);
            if (copied) *copied += n - from_here;
        }
        if (n < sizeof buf) break;
    }
    if (seen) *seen = Node_Of_Open(in);
    Close_File(in);
    return ok;
}

// The bits a result made at `name` is given by its folder's sharing, beside
// those of the target it replaces.
unsigned Shared_Bits_Of(const std::string& name) {
    return Folder_Shared_Bits(Result_Folder_Of(name), Shared_File_Bits);
}

// Makes a new temporary of `target`, registered for the handler before it
// exists: its name and slot, or false with `reason` the system's.
bool Make_Temp(const std::string& target, std::string& temp, int& slot, std::string& reason) {
    const std::string host = "@" + Result_Host_Tag();
    const Result_Making_Temp making;
    for (int attempt = 0; attempt < 100 && making.may_go(); ++attempt) {
        const std::string name = Next_Temp_Beside(target) + host;
        const int s = Result_Register(name);
        // writable for the users the folder lets write, as the result it
        // becomes, from the moment it has its name
        int fd = -1;
        if (s >= 0) fd = Create_Shared_File(name);
        const int err = s < 0 ? ENAMETOOLONG : errno;
        if (fd >= 0) {
            Close_File(fd);
            temp = name;
            slot = s;
            return true;
        }
        Result_Unregister(s);
        if (err != EEXIST) {
            reason = System_Reason(err) + Not_Shared_Note(name, err);
            return false;
        }
    }
    return false;
}

// Writes into the temporary `temp` the target as it is now (a last line
// cut short given its end), then from `tail` (a temporary, or "") its bytes
// from `skip` on: what an appender holds. `seen` is the target as read,
// `own_from` where the appended bytes begin in the temporary.
bool Fill_Append(const std::string& target, const std::string& temp, const std::string& tail, std::uint64_t skip,
                 File_Node& seen, std::uint64_t& own_from, std::string& reason) {
    const int fd = Open_Writing(temp);
    char last = '\n';
    bool ok = fd >= 0 && Copy_Into(target, fd, last, 0, &own_from, &seen);
    // the new lines follow the old ones whole: a last line cut short (a
    // file another writer left so) gets its end first
    if (ok && last != '\n') {
        ok = Write_All(fd, "\n", 1);
        ++own_from;
    }
    if (ok && !tail.empty()) ok = Copy_Into(tail, fd, last, skip);
    // another user's file that the run may not read (made under the mask
    // 077, say) is named with its owner; its lines are not to be lost
    if (const int err = errno; !ok && reason.empty())
        reason = err != 0 ? System_Reason(err) + Not_Shared_Note(target, err, false) : "it is not a regular file";
    return Close_File(fd) && ok;
}

// Writes into the temporary `temp` what `merge` makes of the target as it
// is now; `seen` is the target as it was before the routine read it.
bool Fill_Merged(const std::string& target, const std::string& temp, const Result_Merge& merge, File_Node& seen,
                 std::string& reason) {
    Result_Stream out;
    {
        // opened without making it anew once the handler may have removed it
        const Result_Making_Temp making;
        if (!making.may_go()) {
            reason = "the run is ending";
            return false;
        }
        errno = 0;
        out.open(temp, std::ios::binary | std::ios::trunc);
    }
    if (!out.is_open()) {
        reason = System_Reason(errno != 0 ? errno : EIO);
        return false;
    }
    seen = Node_Of(target.c_str(), true);
    errno = 0;
    bool ok = merge(target, out);
    const int merge_error = errno;
    out.flush();
    ok = ok && out.good();
    out.close();
    ok = ok && !out.fail();
    if (!ok && reason.empty()) {
        if (out.error() != 0)
            reason = System_Reason(out.error());
        else
            reason = "it changed since the run read it, and could not be read again: " +
                     System_Reason(merge_error != 0 ? merge_error : EIO);
    }
    return ok;
}

// Whether the target now is the one the run read (or, then as now, none).
bool As_Read(const File_Node& now, const File_Node& read) {
    if (now.exists != read.exists) return false;
    return !now.exists || (now.same_file(read) && now.size == read.size && now.changed_ns == read.changed_ns &&
                           now.status_ns == read.status_ns);
}

// ---- The temporaries dead runs left ----

// The temporaries (of any target) of processes no longer alive, by folder:
// each folder is read once per process, so that a run writing many files
// into a folder of many files does not read it again for each.
std::mutex stale_lock;
std::map<std::string, std::vector<std::string>> stale_by_folder;

// Whether `base` names a temporary of `prefix` of this host (or of no host
// named: one an earlier build made) whose process is no longer alive (and
// is not this one). Another host's processes are not seen from here: its
// temporaries are left alone.
bool Left_By_Dead_Run(std::string_view base, std::string_view prefix, const std::string& here) {
    std::string host;
    const long pid = Result_Name_Owner(base, prefix, &host);
    if (pid == 0) return false;
    if (!host.empty() && host != here) return Result_Said_Dead(host);
    return pid != Process_Id() && !Process_Alive(pid);
}

// Removes `p` when it is a regular file itself (a link of the name is not
// followed).
bool Remove_Stale_File(const std::string& p) {
    return Node_Of(p.c_str()).kind == File_Node::Kind::Regular && Remove_Name(p.c_str());
}

// The folder of the target, as an absolute name.
std::string Absolute_Folder_Of(const std::string& target) {
    return Result_Absolute(Result_Folder_Of(target));
}

// The stale temporaries of the folder: those of dead runs that no record
// still standing there names (a set that this run could not finish keeps
// its temporaries, which only that set's finishing may rename or remove).
std::vector<std::string> Stale_In(const std::string& folder, std::string_view prefix_of) {
    namespace fs = std::filesystem;
    std::vector<std::string> stale;
    const std::string here = Result_Host_Tag();
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string base = it->path().filename().string();
        std::string_view prefix = prefix_of;
        if (prefix.empty()) {
            const std::size_t tmp = base.rfind(".tmp");
            if (base.empty() || base[0] != '.' || tmp == std::string::npos) continue;
            prefix = std::string_view(base).substr(0, tmp + 4);
        }
        if (Left_By_Dead_Run(base, prefix, here)) stale.push_back(base);
    }
    // the records are read only when a dead run left temporaries
    if (stale.empty()) return stale;
    const std::vector<std::string> kept = Result_Temps_Of_Records(folder);
    const std::set<std::string> named(kept.begin(), kept.end());
    std::erase_if(stale, [&](const std::string& base) { return named.count(folder + "/" + base) != 0; });
    return stale;
}

// Removes the stale temporaries of `target` (in `folder`, its folder's
// absolute name) the first reading of its folder found, once the sets of
// dead runs there are finished.
void Remove_Stale_Temps_Seen(const std::string& target, const std::string& folder) {
    std::lock_guard<std::mutex> hold(stale_lock);
    auto [entry, fresh] = stale_by_folder.try_emplace(folder);
    std::vector<std::string>& stale = entry->second;
    if (fresh) {
        // a dead run's temporaries that its record covers become results
        // before the rest are taken for stale
        if (Result_Folder_Problem(folder).empty()) stale = Stale_In(folder, {});
    }
    const std::string prefix = Temp_Beside_Prefix(target);
    for (std::size_t k = 0; k < stale.size();) {
        if (Result_Name_Owner(stale[k], prefix) != 0) {
            Remove_Stale_File(folder + "/" + stale[k]);
            stale[k] = std::move(stale.back());
            stale.pop_back();
        } else {
            ++k;
        }
    }
}

}  // namespace


// ---- The temporaries dead runs left ----

int Remove_Stale_Temps(std::string_view target) {
    const std::string name(target);
    if (name.empty()) return 0;
    const std::string folder = Absolute_Folder_Of(name);
    if (!Result_Folder_Problem(folder).empty()) return 0;
    int removed = 0;
    for (const std::string& base : Stale_In(folder, Temp_Beside_Prefix(name)))
        if (Remove_Stale_File(folder + "/" + base)) ++removed;
    return removed;
}

// ---- Result_File ----

Result_File::Result_File(std::string_view target, Result_Mode mode) : target_(target), mode_(mode) {
    Result_Guard_Process();
    if (target_.empty()) return;
    if (Node_Of(target_.c_str()).kind == File_Node::Kind::Char_Device) {
        direct_ = true;
        temp_ = target_;
        return;
    }
    const std::string folder = Absolute_Folder_Of(target_);
    Remove_Stale_Temps_Seen(target_, folder);
    // a folder that holds a set of a run cut short that this run cannot
    // finish is not written
    if (const std::string blocked = Result_Folder_Blocked(folder); !blocked.empty()) {
        reason_ = blocked;
        return;
    }
    // The name is in the registry before the file exists: a signal that
    // comes while it is being made still finds it.
    if (!Make_Temp(target_, temp_, slot_, reason_)) return;
    if (void (*hook)() = on_create.load()) hook();
    // A file that replaces an existing one keeps its permissions, as a file
    // rewritten in place does.
    const File_Node old = Node_Of(target_.c_str(), true);
    if (old.kind == File_Node::Kind::Regular) (void)Set_File_Mode(temp_, old.mode | Shared_Bits_Of(temp_));
    if (mode_ == Result_Mode::Append && !Fill_Append(target_, temp_, "", 0, seen_, own_from_, reason_)) failed_ = true;
}

File_Node Result_Read_Mark(std::string_view target) { return Node_Of(std::string(target).c_str(), true); }

void Result_File::Merge_At_Commit(const File_Node& read, Result_Merge merge) {
    if (mode_ == Result_Mode::Append || direct_) return;
    seen_ = read;
    merge_ = std::move(merge);
}

bool Result_File::Remake_From_Present() {
    if ((mode_ != Result_Mode::Append && !merge_) || direct_ || temp_.empty() || done_) return true;
    const File_Node now = Node_Of(target_.c_str(), true);
    if (As_Read(now, seen_)) return true;
    // the target changed since it was read (another run appended to it, or
    // put its own in place): this run's lines go after it as it is now, or
    // what it learnt into it
    std::string name;
    int slot = -1;
    if (!Make_Temp(target_, name, slot, reason_)) return false;
    if (now.kind == File_Node::Kind::Regular) (void)Set_File_Mode(name, now.mode | Shared_Bits_Of(name));
    File_Node seen;
    std::uint64_t own_from = 0;
    const bool made = merge_ ? Fill_Merged(target_, name, merge_, seen, reason_)
                             : Fill_Append(target_, name, temp_, own_from_, seen, own_from, reason_);
    if (!made) {
        Remove_Name(name.c_str());
        Result_Unregister(slot);
        return false;
    }
    Remove_Name(temp_.c_str());
    Result_Unregister(slot_);
    temp_ = name;
    slot_ = slot;
    seen_ = seen;
    own_from_ = own_from;
    if (Result_Syncing()) Start_Writeback(temp_);
    return true;
}

Result_File::~Result_File() {
    if (!committed_) Discard();
}

Result_File::Result_File(Result_File&& o) noexcept
    : target_(std::move(o.target_)),
      temp_(std::move(o.temp_)),
      reason_(std::move(o.reason_)),
      out_(std::move(o.out_)),
      mode_(o.mode_),
      seen_(o.seen_),
      own_from_(o.own_from_),
      merge_(std::move(o.merge_)),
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
        reason_ = std::move(o.reason_);
        out_ = std::move(o.out_);
        mode_ = o.mode_;
        seen_ = o.seen_;
        own_from_ = o.own_from_;
        merge_ = std::move(o.merge_);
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

bool Result_File::ok() const { return !done_ && !temp_.empty() && !failed_ && (!out_ || out_->good()); }

std::ostream& Result_File::stream() {
    if (!out_) {
        out_ = std::make_unique<Result_Stream>();
        const Result_Making_Temp making;
        if (!done_ && !temp_.empty() && !failed_ && making.may_go())
            out_->open(temp_, std::ios::binary | (mode_ == Result_Mode::Append ? std::ios::app : std::ios::trunc));
        if (!out_->is_open()) out_->setstate(std::ios::failbit);
    }
    return *out_;
}

bool Result_File::Open_With(const std::function<bool(const std::string& path)>& open) {
    const Result_Making_Temp making;
    if (done_ || temp_.empty() || failed_ || !making.may_go()) return false;
    return open(temp_);
}

bool Result_File::Target_Replaceable() const {
    const File_Node node = Node_Of(target_.c_str());
    if (!node.exists) return errno == ENOENT;
    return node.kind == File_Node::Kind::Regular || node.kind == File_Node::Kind::Link ||
           node.kind == File_Node::Kind::Char_Device;
}

const std::string& Result_File::reason() const {
    note_reason();
    return reason_;
}

void Result_File::note_reason() const {
    if (!reason_.empty()) return;
    if (out_ && out_->error() != 0) {
        reason_ = System_Reason(out_->error());
        return;
    }
    if (!Target_Replaceable()) {
        const File_Node node = Node_Of(target_.c_str());
        reason_ = node.kind == File_Node::Kind::Folder ? "it is a folder" : "it is not a regular file";
        return;
    }
    if (!temp_.empty() && (failed_ || (out_ && !out_->good()))) reason_ = Write_Failure_Probe(temp_);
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
        note_reason();
        if (reason_.empty() && !temp_.empty() && !direct_) reason_ = Write_Failure_Probe(temp_);
        Discard();
        return false;
    }
    return true;
}

bool Result_File::Commit(bool written) {
    if (done_) return committed_;
    if (!Close(written)) return false;
    // a set of one: the one commit of results, whose only folder is its
    // result's (no set folder)
    Result_Set::Outcome out;
    const bool placed = Result_Set::Put_In_Place(std::string(), {this}, {Result_Absolute(target_)}, out);
    if (!placed && !out.reason.empty()) reason_ = out.reason;
    return placed;
}

void Result_File::Discard() {
    if (out_ && out_->is_open()) out_->close();
    if (!temp_.empty() && !direct_) Remove_Name(temp_.c_str());
    release_slot();
    temp_.clear();
    done_ = true;
}

void Result_File::release_slot() {
    Result_Unregister(slot_);
    slot_ = -1;
}

std::string Result_Not_Written(std::string_view reason) {
    std::string t;
    if (!reason.empty()) t = ": " + std::string(reason);
    // a commit stopped after some of its results were put in place says
    // which, in its reason
    if (Result_Partly_Placed(reason)) return t;
    return t + "; none of the results of this run was put in place";
}

bool Write_Result_File(std::string_view target, std::string_view text) {
    Result_File f(target);
    std::ostream& out = f.stream();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return f.Commit();
}

}  // namespace vtlo
