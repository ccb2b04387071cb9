// Result files: a file a later run or a user reads as the outcome of a run
// (reflections, patterns, tables, a refined matrix) appears under its name
// only when it was written whole, and the results of one run appear
// together. Every writer of such a file goes through Result_File: it writes
// a temporary file beside the target and the commit renames that over the
// target. A program that writes more than one result a run holds them in one
// Result_Set and puts them in place together at the end of a run that
// completes. A run that stops before (a fatal error, a full disk, a
// file-size limit, SIGINT, SIGTERM or SIGHUP, exit) leaves the earlier files
// byte for byte and no temporary file behind; one killed outright (SIGKILL)
// or cut by a power loss leaves the earlier set or the new one, never a mix.
//
// Temporaries. A temporary file is hidden and tagged with the process id
// ("." + the target's name + ".tmp" + pid + "_" + count, Next_Temp_Beside).
// One left by a dead run is never read as a result: a later run that makes
// a Result_File in that folder removes it (once the commits of dead runs
// there are finished, below). For a temporary, a dead run is one whose
// process id names no live process on this host (kill(pid, 0)): the test
// cannot see the processes of another host, so a folder shared over a
// network between runs on two hosts at once is not kept apart; the
// temporary of a dead run whose id another process has since been given
// stays (hidden, never read) until that process ends. A symbolic link that
// bears a temporary's name is no temporary: it is left alone, and what it
// points to too.
//
// Syncing. Before its rename every result's bytes are synced to the disk
// (fdatasync), and after the renames each folder is (fsync), so that after a
// power loss a name never stands for a file whose bytes did not reach the
// disk. A file handed to a Result_Set starts its writing to the disk at once
// (sync_file_range, without waiting), and the files of a set are synced
// together at its commit, by a few threads at once when they are many (the
// file system then commits their journal entries together instead of once
// a file). A failed sync of a file fails its commit (nothing is put in
// place); a folder's sync comes after the renames and is not reported. The
// environment variable VTLO_RESULT_SYNC=off (read through Get_Env) turns
// every sync off (the records' too): it is a switch for the benchmark that
// measures what the syncing costs (tools/bench.sh), never for a run whose
// results matter.
//
// A set put in place (Result_Set::Commit). Every file of the set is synced;
// then, when the set renames more than one file, a commit record
// (".result_set" + pid + "_" + count: which temporary becomes which result
// and the names of all the set's records, with the host, its boot, the
// process id and the process's start) is written into every folder that
// holds a result of the set, one folder after the other, each record synced
// and its folder synced before the next record is made. Then, with the
// cleanup signals blocked on the thread that renames, the renames are made,
// the folders synced and the records removed, in the order they were
// written; nothing is allocated from the first rename until the records are
// removed (a handler on another thread waits for the set, below). A signal
// sent meanwhile waits, and takes effect once the set is in place. A set
// of one result needs no record: its one rename is atomic.
//
// The next run. A run killed between (SIGKILL, a power loss) leaves the
// records: the next run that makes a Result_Set in one of those folders (a
// program makes its set at its start, in its working folder, before it
// reads anything), or a Result_File there, or calls Finish_Dead_Commits
// there, reads the set's state from its first record and finishes it in
// every folder the record names:
// - all records whole: the renames not yet made are made, the folders
//   synced, the records removed;
// - the first record gone (the set was in place, its records being
//   removed): the rest of the records are removed;
// - the first whole but another missing or cut short (the run died while
//   writing them, before its first rename): the temporaries are removed,
//   then the records, so the last set stays; so too when a result still to
//   be renamed was put in place after the record was written (its status
//   changed since: a later run's, below);
// - a record cut short is removed once its process id names no process,
//   and leaves its folder's temporaries to the removal of stale ones.
// Whichever folder the next run starts in, each folder holds the old set or
// the new one, never a mix. Only a record that is a regular file of this
// user and this host, of a run gone, is followed, and only to rename a
// regular file of this user named as that process's temporary of its
// target, in the target's folder.
// For a record, a dead run (a run gone) is one of this host whose process
// is no longer alive: the host has booted since (its boot id,
// /proc/sys/kernel/random/boot_id, is another), or the record's process id
// names no process, or names one that started at another time (field 22 of
// /proc/<pid>/stat; process ids are reused, and a boot gives them out
// afresh), this very process included. Where the system does not say the
// boot or the start (no boot id, a /proc/<pid>/stat that cannot be read), a
// process id that names a live process is taken for the run alive: the set
// of a live run is never finished by another process, so such a set waits
// until that process ends, and is then never finished over a result that a
// later run put in place meanwhile.
//
// The signal handler. A program that links this module installs at its start
// (Guard_Result_Files or the first Result_File, at the latest), for each of
// SIGINT, SIGTERM and SIGHUP whose action is still the default one, a
// handler; a signal the process ignores (a program started under nohup keeps
// SIGHUP ignored, and a hang-up then does not end it) or handles itself (an
// interpreter that embeds the library) is left alone. The handler calls only
// what may be called in a signal handler (lock-free atomic loads and
// stores, nanosleep, unlink, raise, getpid, errno saved and restored): it
// marks the process as ending, then waits while another thread makes or
// opens a temporary (at most about two seconds: making one allocates, and
// the interrupted thread may hold the allocator's lock) or puts a set in
// place (at most a minute: the renames and the folders' syncs allocate
// nothing, so they never wait for a lock the interrupted thread holds, and
// on a slow disk they can take seconds), so that a thread stopped
// meanwhile (in a debugger) cannot keep the process alive; with no such
// thread it goes on at once. It then removes the commit records and the
// temporaries this process registered and has not put in place (a set
// whose renames have begun is no longer among them, and its records cover
// it; a child forked from the process leaves its parent's alone; a
// temporary whose name is longer than the registry holds, 4096 bytes, is
// not registered and is left for a later run to remove), and raises the
// signal again. It was installed with SA_RESETHAND and a mask of every
// signal: the action is the default one again, but the raised signal stays
// pending, blocked by that mask, until the handler returns, and then ends
// the process by its default action. The exit of the process (exit, a
// return from main) removes the registered records and temporaries the same
// way, so a run that stops through exit leaves none either; _exit and
// SIGKILL leave them to the next run. SIGXFSZ, when at its default action,
// is ignored: a write beyond a file-size limit then fails, and is reported
// as a failed write, instead of killing the process without a word.
//
// Which writers the guard covers. The temporary is made, and opened for
// writing, under the guard: with the cleanup signals blocked on that thread
// and the handler of any other thread waiting until it is done, and never
// once the process is ending, so that no thread makes anew a temporary the
// handler has removed. The constructor makes it so (an appended target's
// copy goes into the file made, opened without creating it); stream()
// opens it so; a writer that opens the temporary itself (a FILE*, an HDF5
// file, a numbered unit) does it inside Open_With, which runs its open
// under the same guard. A writer that opened path() outside Open_With
// could, at the moment another thread takes a signal, make the file anew
// after the handler removed it: such a file is left under its hidden name,
// is never read as a result, and a later run removes it.
//
// A target that is a character device (/dev/null, a terminal) holds no
// result to keep: it is written straight through, as an ordinary open does,
// and a failed write there (/dev/full) fails the commit. A target that is a
// folder, a pipe, a socket or a block device is never opened to wait on it
// (an appender's copy of a pipe, a record's name given to a pipe, are
// refused at once) nor replaced: its commit fails (Replace_By).
//
// Nothing here touches Lib_Error: Commit() answers, and the writer reports
// the failure with the file's name.
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

enum class Result_Mode {
    Replace,  // the new file takes the target's place
    Append    // the target's present bytes (a last line without its end
              // given one), then what is written
};

class Result_Set;

class Result_File {
public:
    // Makes the temporary file for `target` (the name as it stands). With
    // Result_Mode::Append the temporary starts as a copy of the target (empty
    // when there is none; a last line cut short is completed, so the first
    // new line starts a line of its own), so that an appending run adds its
    // lines only when it commits. ok() is false when no temporary could be
    // made (a folder that does not exist or cannot be written, say).
    explicit Result_File(std::string_view target, Result_Mode mode = Result_Mode::Replace);
    ~Result_File();
    Result_File(Result_File&& other) noexcept;
    Result_File& operator=(Result_File&& other) noexcept;
    Result_File(const Result_File&) = delete;
    Result_File& operator=(const Result_File&) = delete;

    // True while the temporary exists and no failure was seen.
    bool ok() const;
    // The target's name.
    const std::string& target() const { return target_; }
    // The name to write to, for a writer that opens it itself (a FILE*, an
    // HDF5 file, a numbered unit): the temporary file, or the target itself
    // when it is a character device; "" when none was made. Such a writer
    // opens it inside Open_With, closes it before Commit() and passes its
    // own write status.
    const std::string& path() const { return temp_; }
    // A stream on the temporary file (at its end in Append mode), opened on
    // the first call. A stream that could not be opened is in a failed state.
    std::ostream& stream();
    // Runs the writer's own open of path() (`open` answers whether it
    // opened) under the guard of the temporaries (see the header's
    // contract). False, without calling it, when there is no temporary, the
    // file failed or the process is ending; else what `open` answered.
    bool Open_With(const std::function<bool(const std::string& path)>& open);

    // False when the target is a node the commit would refuse to replace (a
    // folder, a pipe, a socket, a block device): a writer that reports such
    // a name as one it cannot open asks here first.
    bool Target_Replaceable() const;

    // Marks the file as failed: Commit() will refuse it.
    void Fail() { failed_ = true; }

    // Ends the writing without putting the file in place (a Result_Set puts
    // it in place with the others): the stream (when one was opened) is
    // flushed and closed, every status checked; with `written` false (the
    // writer's own status) or a failed stream the temporary is removed at
    // once; so it is when the target is no longer replaceable. True when the
    // file is whole and waits for Commit().
    bool Close(bool written = true);

    // Puts the file in place: Close(written), the sync of its bytes, the
    // rename, the sync of its folder; when the close, the sync or the rename
    // fails (the rename is refused where the target is a folder, a device
    // or a pipe) the temporary is removed and the target stays as it was.
    // True when the file is in place. A second call answers as the first did.
    bool Commit(bool written = true);

    // Closes and removes the temporary; the target stays as it was. The
    // destructor does this for a file that was not committed.
    void Discard();

private:
    friend class Result_Set;
    void release_slot();

    std::string target_, temp_;
    std::unique_ptr<std::ofstream> out_;
    Result_Mode mode_ = Result_Mode::Replace;
    int slot_ = -1;
    bool direct_ = false;  // a character device, written in place
    bool failed_ = false;
    bool committed_ = false;
    bool done_ = false;
};

// The results of one run, put in place together (see the header's contract:
// the syncing, the commit record, the signals blocked from the first rename
// to the last). A program makes its set at its start, hands each result to
// Add once written, and calls Commit at the end of a run that completes; a
// run that ends otherwise (Discard, the destructor, exit, a signal) puts
// none in place.
class Result_Set {
public:
    // Finishes, in `folder` (the working folder by default), the commits of
    // dead runs (see Finish_Dead_Commits), so that the run reads and writes
    // there only whole sets.
    explicit Result_Set(std::string_view folder = ".");
    ~Result_Set();
    Result_Set(const Result_Set&) = delete;
    Result_Set& operator=(const Result_Set&) = delete;

    // Takes the file into the set: Close(written). False when it was not
    // whole (it is removed then, failed_target() names it). A file of a
    // target the set already holds takes that one's place (the earlier one
    // is removed): the later file of a name wins, as its rename would.
    bool Add(Result_File&& file, bool written = true);
    // Puts every file held in place together. True when all are in place;
    // false, with failed_target() naming the file to report, when one was
    // not: a failure before the first rename (a target that became a folder,
    // a failed sync, a commit record that cannot be written, the process
    // ending) puts none in place and removes every temporary; a rename
    // refused after the first (which the checks before leave to a file
    // system fault) is reported while the others go on. The set is empty
    // afterwards.
    bool Commit();
    // Removes every file held; their targets stay as they were.
    void Discard();
    std::size_t size() const { return files_.size(); }
    // The file (or the commit record) whose failure the last Add or Commit
    // answered false for; "" after a success.
    const std::string& failed_target() const { return failed_; }

private:
    std::vector<Result_File> files_;
    std::vector<std::string> absolute_;  // the targets' absolute names, as files_
    std::string failed_;
};

// Writes `text` whole as the file `target` through a Result_File: true when
// it is in place.
bool Write_Result_File(std::string_view target, std::string_view text);

// Installs the signal handling of the header's contract now, once a process
// (a Result_File or a Result_Set does it at the latest). A program that
// writes no result file itself, only records (a log, standard output),
// calls it at its start: the linker need not bring in this module's own
// start, and without it a file-size limit would end the run without a word
// instead of failing its write.
void Guard_Result_Files();

// Test seam: every Result_File of exactly this target name fails at its
// commit, as a failed write does, until the seam is set to "" (its start).
// A test of a writer's failure path uses it where no file system fault can be
// arranged (the superuser writes into any folder).
void Result_File_Fail_Target(std::string_view target);

// Test seam: called by every Result_File right after its temporary file is
// made, before anything is written to it; nullptr (its start) calls nothing.
// A test raises a signal there, the moment at which the file exists but its
// writer has not yet gone on.
void Result_File_On_Create(void (*hook)());

// Test seam: the steps of putting results in place, in their order, each
// reported as it is done: a file's bytes synced (`path` the temporary), a
// commit record written and synced (its name), a rename (`path` the
// temporary, `to` the target), a folder synced, a record removed. nullptr
// (its start) reports nothing. Syncs are reported only while syncing is on.
enum class Result_Step { Sync_File, Write_Record, Rename, Sync_Folder, Remove_Record };
void Result_File_On_Step(void (*hook)(Result_Step step, const std::string& path, const std::string& to));

// Removes the temporary files of `target` left by processes no longer alive
// (once the commits of dead runs in its folder are finished). Returns how
// many were removed. A Result_File does this when it is made, from one
// reading of each folder per process.
int Remove_Stale_Temps(std::string_view target);

// Finishes the commits of runs gone whose records lie in `folder`, as the
// set's first record tells (see the header's contract): the renames not
// done yet, the folders' syncs and the removal of the set's records; or,
// for a run that died while writing its records, the removal of its
// temporaries and records. Returns how many sets were finished. A record
// cut short (its run died while writing it, before any rename) is removed,
// and the temporaries of its folder are left to Remove_Stale_Temps.
int Finish_Dead_Commits(std::string_view folder);

}  // namespace vtlo
