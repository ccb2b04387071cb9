// The set of a run's results and its commit: every file synced, the commit
// records written one folder after the other, then the renames, the
// folders' syncs and the records' removal with the cleanup signals held off
// (contract in vtlo_result_file.h).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

namespace {

// Calls each(k) for every k below n, by a few threads at once when n is
// large (up to eight with this one). The threads start with the cleanup
// signals blocked, so the handler never runs on one.
void On_Team(std::size_t n, const std::function<void(std::size_t)>& each) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < n;) each(k);
    };
    const std::size_t helpers = std::min<std::size_t>(n / 16, 7);
    std::vector<std::thread> team;
    {
        const Signal_Block blocked(Result_Cleanup_Signals(), Result_Cleanup_Signal_Count());
        try {
            for (std::size_t t = 0; t < helpers; ++t) team.emplace_back(work);
        } catch (const std::system_error&) {
            // no more threads: the ones made, and this one, do the rest
        }
    }
    work();
    for (std::thread& t : team) t.join();
}

// Syncs the files of a set when `syncing`; the index of the first that
// failed, or paths.size(). Many files are synced by a few threads at once:
// the file system then commits their journal entries together instead of
// once a file, which a loaded disk makes slow.
std::size_t Sync_Files(const std::vector<std::string>& paths, bool syncing) {
    if (!syncing) return paths.size();
    const std::size_t n = paths.size();
    std::vector<char> good(n, 0);
    std::vector<int> error(n, 0);
    On_Team(n, [&](std::size_t k) {
        good[k] = Sync_Path_Data(paths[k]);
        if (!good[k]) error[k] = errno != 0 ? errno : EIO;
    });
    for (std::size_t k = 0; k < n; ++k) {
        if (!good[k]) {
            errno = error[k];
            return k;
        }
        Result_Step_Done(Result_Step::Sync_File, paths[k]);
    }
    return n;
}

// The checks of the files' bytes (Result_Content_Check), by a few threads
// when they are many.
std::vector<std::string> Content_Checks(const std::vector<std::string>& paths) {
    std::vector<std::string> checks(paths.size());
    On_Team(paths.size(), [&](std::size_t k) { checks[k] = Result_Content_Check(paths[k]); });
    return checks;
}

// Writes the commit record `name` and syncs it when `syncing`, registered
// (in `slot`) while it is made and until its set's renames begin; false,
// nothing left and `why` the system's reason, when it could not be.
bool Write_Record(const std::string& name, const std::string& text, bool syncing, int& slot, std::string& why) {
    const Result_Making_Temp making;
    if (!making.may_go()) {
        why = "the run is ending";
        return false;
    }
    slot = Result_Register(name, Result_Slot_Kind::Record);
    if (slot < 0) {  // a name too long for the handler to remove: no record
        why = System_Reason(ENAMETOOLONG);
        return false;
    }
    const int fd = Create_Exclusive(name, 0644);
    if (fd < 0) {
        why = System_Reason(errno);
        Result_Unregister(slot);
        slot = -1;
        return false;
    }
    // readable for every user the folder lets write, whatever the process's
    // mask: a run of another user there tells a live run's record and waits
    // for it (only its owner's runs may write it, or finish its set)
    const unsigned mode = Node_Of_Open(fd).mode, readable = mode | (Result_Folder_Users(Result_Folder_Of(name)) & 044u);
    if (readable != mode) (void)Set_Open_File_Mode(fd, readable);
    errno = 0;
    bool ok = Write_All(fd, text.data(), text.size());
    if (ok && syncing) ok = Sync_File_Data(fd);
    if (!ok) why = errno != 0 ? System_Reason(errno) : Write_Failure_Probe(name);
    ok = Close_File(fd) && ok;
    if (!ok) {
        if (why.empty()) why = Write_Failure_Probe(name);
        Remove_Name(name.c_str());
        Result_Unregister(slot);
        slot = -1;
        return false;
    }
    Result_Step_Done(Result_Step::Write_Record, name);
    return true;
}

// `path` named relative to the folder `folder` (both absolute names).
std::string Relative_To(const std::string& path, const std::string& folder) {
    return std::filesystem::path(path).lexically_relative(folder).string();
}

}  // namespace

Result_Set::Result_Set(std::string_view folder) : folder_(Result_Absolute(std::string(folder))) {
    Result_Guard_Process();
    problem_ = Result_Folder_Problem(folder_);
}

Result_Set::~Result_Set() { Discard(); }

bool Result_Set::Add(Result_File&& file, bool written) {
    failed_.clear();
    reason_.clear();
    const std::string target = file.target();
    if (!file.Close(written)) {
        failed_ = target;
        reason_ = file.reason();
        return false;
    }
    const std::string absolute = Result_Absolute(target);
    for (std::size_t k = 0; k < files_.size(); ++k) {
        if (absolute_[k] != absolute) continue;
        files_[k].Discard();
        files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(k));
        absolute_.erase(absolute_.begin() + static_cast<std::ptrdiff_t>(k));
        break;
    }
    if (!file.direct_ && Result_Syncing()) Start_Writeback(file.temp_);
    files_.push_back(std::move(file));
    absolute_.push_back(absolute);
    return true;
}

void Result_Set::Discard() {
    for (Result_File& f : files_) f.Discard();
    files_.clear();
    absolute_.clear();
}

bool Result_Set::Commit() {
    failed_.clear();
    reason_.clear();
    auto fail = [this](const std::string& name, const std::string& why) {
        failed_ = name;
        reason_ = why;
        Discard();
        return false;
    };
    if (!problem_.empty()) return fail(folder_, problem_);
    const bool syncing = Result_Syncing();
    // Everything that can be checked is, before the first rename.
    std::vector<std::size_t> renamed;  // the files that are renamed (not devices)
    for (std::size_t k = 0; k < files_.size(); ++k) {
        Result_File& f = files_[k];
        if (f.done_ || f.temp_.empty() || Result_Seam_Fails(f.target_)) return fail(f.target_, f.reason_);
        if (!f.Target_Replaceable()) {
            f.note_reason();
            return fail(f.target_, f.reason_);
        }
        if (!f.direct_) renamed.push_back(k);
    }
    {
        std::vector<std::string> temps;
        for (std::size_t k : renamed) temps.push_back(files_[k].temp_);
        const std::size_t bad = Sync_Files(temps, syncing);
        if (bad < temps.size()) {
            const int err = errno;
            std::string why = Result_Temp_Lost(temps[bad]);
            if (why.empty()) why = Write_Failure_Probe(temps[bad]);
            if (why.empty()) why = System_Reason(err);
            return fail(files_[renamed[bad]].target_, why);
        }
    }
    // The folders of the set: the set's own first (where the next run of
    // the program looks), then those of the results in the order of their
    // first.
    std::vector<std::string> folders;
    if (renamed.size() > 1) folders.push_back(folder_);
    for (std::size_t k : renamed) {
        const std::string folder = Result_Folder_Of(absolute_[k]);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    // From here to the last record removed the set's folders are this run's
    // alone: a second run waits, and finds the set whole.
    const Result_Folder_Locks locked(folders);
    if (!locked.problem().empty()) return fail(locked.refused(), locked.problem());
    // a folder where a run cut short left a set this run cannot finish
    if (const std::string left = Result_Sets_Left_In(folders); !left.empty()) {
        // a folder blocked meanwhile (a run cut short while this one worked)
        // is said by its line, which tells what to do
        const std::string line = Result_Folder_Blocked(left);
        return fail(left, line.empty() ? "results of a run cut short that this run cannot finish lie there" : line);
    }
    // an appender appends to its target as it is now, a file read at the
    // start takes into it what the run learnt
    for (std::size_t k : renamed) {
        Result_File& f = files_[k];
        const std::string before = f.temp_;
        if (!f.Remake_From_Present()) return fail(f.target_, f.reason_);
        if (f.temp_ != before && syncing && !Result_Sync_File(f.temp_)) {
            const int err = errno;
            const std::string probe = Write_Failure_Probe(f.temp_);
            return fail(f.target_, probe.empty() ? System_Reason(err) : probe);
        }
        if (const std::string lost = Result_Temp_Lost(f.temp_); !lost.empty()) return fail(f.target_, lost);
    }
    std::vector<int> record_slots;
    std::vector<std::string> records;
    auto drop_records = [&] {
        for (std::size_t i = 0; i < record_slots.size(); ++i) {
            if (record_slots[i] < 0) continue;
            Remove_Name(records[i].c_str());
            Result_Unregister(record_slots[i]);
        }
    };
    // The records: one in each folder of the set, naming every rename and
    // every record relative to its own folder; with one rename there is
    // nothing to finish.
    if (renamed.size() > 1) {
        static std::atomic<unsigned> counter{0};
        for (const std::string& folder : folders)
            records.push_back(folder + "/" + Result_Record_Prefix + std::to_string(Process_Id()) + "_" +
                              std::to_string(++counter));
        Result_Record base;
        base.host = Result_Host();
        base.boot = Boot_Id();
        base.pid = Process_Id();
        base.start = Process_Start(base.pid);
        std::vector<std::string> temps, befores, temp_ids, checked;
        for (std::size_t k : renamed) {
            const Result_File& f = files_[k];
            const std::string temp = Result_Folder_Of(absolute_[k]) + "/" + std::filesystem::path(f.temp_).filename().string();
            temps.push_back(temp);
            befores.push_back(Result_Identity(Node_Of(absolute_[k].c_str())));
            temp_ids.push_back(Result_Identity(Node_Of(temp.c_str())));
        }
        // the bytes of each new file, and of each target before the set,
        // which tell in a copy of the folder a target renamed from one
        // still as before, and give an appended file's size before the set
        checked = temps;
        for (std::size_t j = 0; j < renamed.size(); ++j)
            checked.push_back(befores[j].empty() ? std::string() : absolute_[renamed[j]]);
        const std::vector<std::string> contents = Content_Checks(checked);
        // one after the other, each with its folder (the temporaries' names
        // there too) on the disk before the next is made
        for (std::size_t i = 0; i < folders.size(); ++i) {
            Result_Record r = base;
            r.folder_id = Result_Identity(Node_Of(folders[i].c_str(), true));
            for (std::size_t j = 0; j < renamed.size(); ++j)
                r.renames.push_back({Relative_To(temps[j], folders[i]), Relative_To(absolute_[renamed[j]], folders[i]),
                                     befores[j], temp_ids[j], contents[j], contents[renamed.size() + j],
                                     files_[renamed[j]].mode_ == Result_Mode::Append});
            for (const std::string& name : records) r.records.push_back(Relative_To(name, folders[i]));
            int slot = -1;
            std::string why;
            if (!Write_Record(records[i], Result_Record_Text(r), syncing, slot, why)) {
                drop_records();
                return fail(records[i], why);
            }
            record_slots.push_back(slot);
            Result_Sync_Folder(folders[i], syncing);
        }
    }
    // From the first rename to the last: the cleanup signals wait on this
    // thread, and a handler on another waits for the set; the records, no
    // longer the handler's to remove, stand for the set. Nothing is
    // allocated until the set is in place: the handler may have stopped
    // another thread inside the allocator, and waits for this one.
    std::size_t refused = files_.size();
    const long stop_at = Result_Stop_At_Rename(), pause_at = Result_Pause_At_Rename();
    bool ending = false;
    {
        const Result_Putting_In_Place putting;
        ending = putting.ending();
        if (!ending) {
            for (int slot : record_slots) Result_Unregister(slot);
            for (std::size_t k : renamed) files_[k].release_slot();
            long made = 0;
            for (std::size_t k : renamed) {
                Result_File& f = files_[k];
                if (++made == stop_at) Raise_Signal(SIGKILL);
                if (made == pause_at) Raise_Signal(SIGSTOP);
                Result_Step_Done(Result_Step::Rename, f.temp_, f.target_);
                if (!Replace_By(f.temp_.c_str(), f.target_.c_str())) {
                    Remove_Name(f.temp_.c_str());
                    if (refused == files_.size()) refused = k;
                }
            }
            for (const std::string& folder : folders) Result_Sync_Folder(folder, syncing);
            // the set's own folder's record last: a run cut short while it
            // removes them leaves it to the next run there
            for (auto name = records.rbegin(); name != records.rend(); ++name) {
                Remove_Name(name->c_str());
                Result_Step_Done(Result_Step::Remove_Record, *name);
            }
        }
    }
    // the process was ending before the first rename: nothing was put in
    // place (what follows allocates, so it is done once out of the scope)
    if (ending) {
        drop_records();
        return fail("", "the run is ending");
    }
    if (refused < files_.size()) {
        failed_ = files_[refused].target_;
        reason_ = "the rename was refused";
    }
    for (Result_File& f : files_) {
        f.temp_.clear();
        f.committed_ = true;
        f.done_ = true;
    }
    files_.clear();
    absolute_.clear();
    return failed_.empty();
}

}  // namespace vtlo
