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
    if (!problem_.empty()) {
        failed_ = folder_;
        reason_ = problem_;
        Discard();
        return false;
    }
    std::vector<Result_File*> held;
    for (Result_File& f : files_) held.push_back(&f);
    Outcome out;
    const bool ok = Put_In_Place(folder_, held, absolute_, out);
    failed_ = out.failed;
    reason_ = out.reason;
    // a folder blocked meanwhile: the set says so as a set made there does
    if (!out.blocked.empty()) problem_ = out.blocked;
    files_.clear();
    absolute_.clear();
    return ok;
}

bool Result_Set::Put_In_Place(const std::string& set_folder, const std::vector<Result_File*>& files,
                              const std::vector<std::string>& absolute, Outcome& out) {
    auto fail = [&](const std::string& name, const std::string& why) {
        out.failed = name;
        out.reason = why;
        for (Result_File* f : files) f->Discard();
        return false;
    };
    const bool syncing = Result_Syncing();
    // Everything that can be checked is, before the first rename.
    std::vector<std::size_t> renamed;  // the files that are renamed (not devices)
    for (std::size_t k = 0; k < files.size(); ++k) {
        Result_File& f = *files[k];
        if (f.done_ || f.temp_.empty() || Result_Seam_Fails(f.target_)) return fail(f.target_, f.reason_);
        if (!f.Target_Replaceable()) {
            f.note_reason();
            return fail(f.target_, f.reason_);
        }
        if (!f.direct_) renamed.push_back(k);
    }
    {
        std::vector<std::string> temps;
        for (std::size_t k : renamed) temps.push_back(files[k]->temp_);
        const std::size_t bad = Sync_Files(temps, syncing);
        if (bad < temps.size()) {
            const int err = errno;
            std::string why = Result_Temp_Lost(temps[bad]);
            if (why.empty()) why = Write_Failure_Probe(temps[bad]);
            if (why.empty()) why = System_Reason(err);
            return fail(files[renamed[bad]]->target_, why);
        }
    }
    // The folders of the set: the set's own first (where the next run of
    // the program looks), then those of the results in the order of their
    // first.
    std::vector<std::string> folders;
    if (renamed.size() > 1) folders.push_back(set_folder);
    for (std::size_t k : renamed) {
        const std::string folder = Result_Folder_Of(absolute[k]);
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
        std::string line = Result_Folder_Blocked(left);
        if (line.empty()) line = left + " holds results of a run cut short that this run cannot finish";
        out.blocked = line;
        return fail(left, line);
    }
    // an appender appends to its target as it is now, a file read at the
    // start takes into it what the run learnt
    bool appends = false;
    for (std::size_t k : renamed) {
        Result_File& f = *files[k];
        appends = appends || f.mode_ == Result_Mode::Append;
        const std::string before = f.temp_;
        if (!f.Remake_From_Present()) return fail(f.target_, f.reason_);
        if (f.temp_ != before && syncing && !Result_Sync_File(f.temp_)) {
            const int err = errno;
            const std::string probe = Write_Failure_Probe(f.temp_);
            return fail(f.target_, probe.empty() ? System_Reason(err) : probe);
        }
        if (const std::string lost = Result_Temp_Lost(f.temp_); !lost.empty()) return fail(f.target_, lost);
    }
    // the records (and their copies), with the slots of the handler's that
    // remove them while the set is not yet being put in place
    std::vector<int> record_slots, copy_slots;
    std::vector<std::string> records, copies;
    auto drop_records = [&] {
        for (std::size_t i = 0; i < copy_slots.size(); ++i) {
            if (copy_slots[i] < 0) continue;
            Remove_Name(copies[i].c_str());
            Result_Unregister(copy_slots[i]);
        }
        for (std::size_t i = 0; i < record_slots.size(); ++i) {
            if (record_slots[i] < 0) continue;
            Remove_Name(records[i].c_str());
            Result_Unregister(record_slots[i]);
        }
    };
    // The records: one in each folder of the set, naming every rename and
    // every record relative to its own folder; with one rename there is
    // nothing to finish. A set that appends writes beside each its copy
    // (not synced: it only says, where the record is damaged, what the
    // appended files were before the set).
    if (renamed.size() > 1) {
        static std::atomic<unsigned> counter{0};
        for (const std::string& folder : folders) {
            records.push_back(folder + "/" + Result_Record_Prefix + std::to_string(Process_Id()) + "_" +
                              std::to_string(++counter));
            if (appends) copies.push_back(Result_Copy_Of(records.back()));
        }
        Result_Record base;
        base.host = Result_Host();
        base.boot = Boot_Id();
        base.pid = Process_Id();
        base.start = Process_Start(base.pid);
        std::vector<std::string> temps, befores, temp_ids, checked;
        for (std::size_t k : renamed) {
            const Result_File& f = *files[k];
            const std::string temp = Result_Folder_Of(absolute[k]) + "/" + std::filesystem::path(f.temp_).filename().string();
            temps.push_back(temp);
            befores.push_back(Result_Identity(Node_Of(absolute[k].c_str())));
            temp_ids.push_back(Result_Identity(Node_Of(temp.c_str())));
        }
        // the bytes of each new file, and of each target before the set,
        // which tell in a copy of the folder a target renamed from one
        // still as before, and give an appended file's size before the set
        checked = temps;
        for (std::size_t j = 0; j < renamed.size(); ++j)
            checked.push_back(befores[j].empty() ? std::string() : absolute[renamed[j]]);
        const std::vector<std::string> contents = Content_Checks(checked);
        // one after the other, each with its folder (the temporaries' names
        // there too) on the disk before the next is made
        for (std::size_t i = 0; i < folders.size(); ++i) {
            Result_Record r = base;
            r.folder_id = Result_Identity(Node_Of(folders[i].c_str(), true));
            for (std::size_t j = 0; j < renamed.size(); ++j)
                r.renames.push_back({Relative_To(temps[j], folders[i]), Relative_To(absolute[renamed[j]], folders[i]),
                                     befores[j], temp_ids[j], contents[j], contents[renamed.size() + j],
                                     files[renamed[j]]->mode_ == Result_Mode::Append});
            for (const std::string& name : records) r.records.push_back(Relative_To(name, folders[i]));
            const std::string text = Result_Record_Text(r);
            int slot = -1;
            std::string why;
            if (appends) {
                // a copy that cannot be made leaves the record alone to say it
                if (!Write_Record(copies[i], text, false, slot, why)) slot = -1;
                copy_slots.push_back(slot);
            }
            if (!Write_Record(records[i], text, syncing, slot, why)) {
                drop_records();
                return fail(records[i], why);
            }
            record_slots.push_back(slot);
            if (!Result_Sync_Folder(folders[i], syncing)) {
                // the record's name did not reach the disk: nothing is put in place
                const std::string why_not = System_Reason(errno);
                drop_records();
                return fail(records[i], "the sync of its folder " + folders[i] + " failed (" + why_not +
                                            "), before any result was put in place");
            }
        }
    }
    // From the first rename to the last: the cleanup signals wait on this
    // thread, and a handler on another waits for the set; the records, no
    // longer the handler's to remove, stand for the set. Nothing is
    // allocated until the set is in place: the handler may have stopped
    // another thread inside the allocator, and waits for this one. A rename
    // refused stops the set there: refused at the first, nothing is in
    // place and the set is rolled back (its temporaries removed, the last
    // first, then its records); refused later, the records stay, with the
    // temporaries not yet renamed, for the next run to finish. The records
    // stay too when a folder's sync fails after the renames.
    const Result_Rename_Seams seams = Result_Rename_Seams_Now();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t refused = none, unsynced = none;
    int refused_error = 0, sync_error = 0;
    bool ending = false;
    {
        const Result_Putting_In_Place putting;
        ending = putting.ending();
        if (!ending) {
            for (int slot : record_slots) Result_Unregister(slot);
            for (int slot : copy_slots) Result_Unregister(slot);
            for (std::size_t k : renamed) files[k]->release_slot();
            for (std::size_t j = 0; j < renamed.size() && refused == none; ++j) {
                const Result_File& f = *files[renamed[j]];
                if (!Result_Rename(seams, static_cast<long>(j) + 1, f.temp_, f.target_)) {
                    refused = j;
                    refused_error = errno;
                }
            }
            if (refused == 0) {
                for (std::size_t j = renamed.size(); j-- > 0;) Remove_Name(files[renamed[j]]->temp_.c_str());
            } else {
                for (std::size_t i = 0; i < folders.size(); ++i)
                    if (!Result_Sync_Folder(folders[i], syncing) && unsynced == none) {
                        unsynced = i;
                        sync_error = errno;
                    }
            }
            if (refused == 0 || (refused == none && unsynced == none)) {
                for (const std::string& name : copies) Remove_Name(name.c_str());
                // the set's own folder's record last: a run cut short while it
                // removes them leaves it to the next run there
                for (auto name = records.rbegin(); name != records.rend(); ++name) {
                    Remove_Name(name->c_str());
                    Result_Step_Done(Result_Step::Remove_Record, *name);
                }
            }
        }
    }
    // the process was ending before the first rename: nothing was put in
    // place (what follows allocates, so it is done once out of the scope)
    if (ending) {
        drop_records();
        return fail("", "the run is ending");
    }
    if (refused == 0) {
        const Result_File& f = *files[renamed[0]];
        return fail(f.target_, Result_Refusal(f.temp_, f.target_, f.target_, refused_error, false));
    }
    auto done = [&](std::size_t placed) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            Result_File& f = *files[k];
            const std::size_t at = static_cast<std::size_t>(std::find(renamed.begin(), renamed.end(), k) - renamed.begin());
            f.temp_.clear();
            f.committed_ = f.direct_ || at < placed;
            f.done_ = true;
        }
    };
    auto names = [&](std::size_t from, std::size_t to) {
        std::vector<std::string> v;
        for (std::size_t j = from; j < to; ++j) v.push_back(files[renamed[j]]->target_);
        return v;
    };
    const std::string record = records.empty() ? std::string() : std::filesystem::path(records.front()).filename().string();
    if (refused != none) {
        const Result_File& f = *files[renamed[refused]];
        const std::size_t n = renamed.size();
        out.failed = f.target_;
        out.reason = Result_Refusal(f.temp_, f.target_, f.target_, refused_error, true) + "; " +
                     Result_Placed_Words(names(0, refused), names(refused, n),
                                         " of the " + std::to_string(n) + " results of this run") +
                     ", their temporaries left beside them with the set's record " + record +
                     ": the next run in the folder puts them in place once the cause is gone (refused again, it says "
                     "so and changes nothing)";
        Result_Note_Partly_Placed(out.reason);
        done(refused);
        return false;
    }
    if (unsynced != none) {
        out.failed = folders[unsynced];
        out.reason = std::string(renamed.size() == 1 ? "it is in place, but the disk did not confirm it"
                                                     : "the results of this run are in place, but the disk did not "
                                                       "confirm them") +
                     ": the sync of the folder " + folders[unsynced] +
                     " failed (" + System_Reason(sync_error) + ")" +
                     (records.empty() ? std::string()
                                      : "; the set's record " + record +
                                            " stays until a run syncs the folder: the next run there does, once the "
                                            "disk takes it");
        Result_Note_Partly_Placed(out.reason);
        done(renamed.size());
        return false;
    }
    done(renamed.size());
    return true;
}

}  // namespace vtlo
