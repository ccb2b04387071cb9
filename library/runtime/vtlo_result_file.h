// Result files: a file a later run or a user reads as the outcome of a run
// (reflections, patterns, tables, a refined matrix) appears under its name
// only when it was written whole, and the results of one run appear
// together. A run that stops before its results are in place (a fatal
// error, a full disk, a file-size limit, a lost reader of its standard
// output, a signal, exit) leaves the earlier files byte for byte and no
// temporary file behind; one killed outright (SIGKILL) or cut by a power
// loss leaves the earlier set or the new one, never a mix, and the next run
// in the folder finishes it.
//
// The module is seven rooms under this one contract:
// - what every other room uses (vtlo_result_common.cpp): the names of
//   temporaries and records and the host they name, the syncing and the
//   steps reported to the test seam, absolute folder names, the seams; it
//   calls no other room;
// - the writer of one result, Result_File (vtlo_result_file.cpp): a
//   temporary beside the target, its stream, its commit;
// - the set of a run's results and its commit, Result_Set
//   (vtlo_result_set.cpp);
// - the forms of the commit records: their text, its reading and its check
//   (vtlo_result_forms.cpp);
// - the finishing of what runs cut short left (vtlo_result_records.cpp);
// - the lock of a result folder (vtlo_result_lock.cpp);
// - the signal guard (vtlo_result_guard.cpp): the registry of the files a
//   run has not put in place and the handler that removes them.
// What the rooms share is runtime/vtlo_result_rooms.h; every
// operating-system call goes through the platform layer
// (runtime/vtlo_platform.h: the syncs, the lock of a record, what a name
// stands for, the processes of this host, the signals).
//
// ---- The writer of one result ----
// Every writer of a result goes through Result_File: it writes a temporary
// file beside the target ("." + the target's name + ".tmp" + pid + "_" +
// count, Next_Temp_Beside, then "@" and the tag of its host,
// Result_Host_Tag), hidden and never read as a result, and the
// commit renames it over the target. Before its rename every result's bytes
// are synced to the disk, and after it its folder is, so that after a power
// loss a name never stands for a file whose bytes did not reach the disk. A
// failed write (no space left, a file-size limit, a read-only disk) fails
// the commit, and reason() then gives the system's reason. The environment
// variable VTLO_RESULT_SYNC=off (read through Get_Env) turns every sync off
// (the records' too): it is a switch for the benchmark that measures what
// the syncing costs (tools/bench.sh), never for a run whose results matter.
//
// A temporary left by a dead run is removed by a later run that makes a
// Result_File of the same target (the temporaries of other targets stay,
// hidden and never read, until a run writes those; the folder is read once
// a process, once the sets of dead runs there are finished, below): for a
// temporary of this host (or one that names no
// host, as earlier builds made them) that no commit record names, a dead run
// is one whose process id names no live process on this host; another
// host's temporaries are left alone (its processes cannot be seen from
// here). A commit that finds its own temporary gone says that another run
// or a user removed it. The temporary of a dead run
// whose id another process has since been given stays (hidden, never read)
// until that process ends. A temporary that a record still standing names
// is never removed so. A symbolic link that bears a temporary's name is no
// temporary: it is left alone, and what it points to too.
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
// A result a run takes its start from. Two kinds of result hold what other
// runs put there before: an appended file (Result_Mode::Append: the target's
// lines, then the run's own), and a file the run reads at its start and
// writes back whole (a peak library: what the file held, with what the run
// learnt taken into it). Each notes the target as the run read it (an
// appender at its making; a file read at the start by Result_Read_Mark,
// taken before the reading and handed to Merge_At_Commit): its device and
// inode, size and times, or that there was none. At the commit, under the
// folder's lock (below), a target that is no longer as noted (another run
// put its own there meanwhile, made one where there was none, or a user
// changed or removed it) has the temporary made anew from the target as it
// stands then: an appender's from the target's bytes (a cut last line
// given its end) followed by the run's own; a file read at the start by
// the writer's merge routine (Result_Merge), which reads the target as it
// stands and writes what the run would have written had it read that file
// at its start: the learnt entries taken into it by the file's own rule.
// So runs at once in one folder each keep what they add, as if they had
// committed in turn, whether or not the file existed when they started; a
// run alone there puts in place the very temporary it wrote.
//
// ---- The set and its commit ----
// A program that writes more than one result a run holds them in one
// Result_Set, made at its start in its working folder before it reads
// anything, and hands it down to what writes them; Commit puts them in place
// together at the end of a run that completes:
//  1. every file of the set is synced (a file handed to the set starts its
//     writing to the disk at once, and the files are synced together, by a
//     few threads when they are many);
//  2. when the set renames more than one file, a commit record
//     (".result_set" + pid + "_" + count) is written into every folder that
//     holds a result of the set, one folder after the other, each synced and
//     its folder synced before the next is made;
//  3. with the cleanup signals held off on the thread that renames (and a
//     handler on another thread waiting for it), and only when the process
//     is not ending by then, the renames are made, the folders synced and
//     the records removed. Nothing is allocated from the first rename until
//     the records are removed: the handler may have stopped another thread
//     inside the allocator, and waits for this one.
// Between 1 and 2 the run takes the lock of every folder of the set (the
// record lock of the folder's ".result_lock", see vtlo_result_lock.cpp), in
// the order of the folders' identities, and holds it until its last record
// is removed: a second run waits for it, and says once a run on standard
// error that it waits (" => Waiting for process N of host H, which puts its
// results in place in <folder>", the holder as its lock file names it, or
// "a run of another host or pid space" where that file names none and the
// system does not tell one; a holder of another user named with its
// user: ", a run of user alice (uid 1001)"; a holder that is stopped: ";
// it is stopped: continue it with kill -CONT N or end it", or, for a run of
// another user that this one may not signal, "; it is stopped: only its
// user, or the superuser, can continue it (kill -CONT N) or end it"). A run
// that finds the commit
// record of a run of this host that still runs, of its own user or
// another, waits for it the same way, whatever became of the lock file
// (removed by hand while its holder was stopped, say): it never puts its
// set in place beside it. The lock file is made writable, and the records
// readable (written by their owner alone), for every user the folder lets
// write (its group, the others, as the folder's mode gives them write),
// whatever the process's mask, so that a run of each user of a folder a
// group shares tells the others' by them. Where the lock cannot be taken in a folder the run may write (its
// name is a folder, a link, a pipe or another kind of file, the file cannot
// be opened for writing, the system refuses the lock: ENOLCK, EDEADLK; the
// file is removed or made anew each of the 1000 times the run takes its
// lock: another program removes it), no
// result is put in place there: the folder is blocked as below, and the
// line names the lock file, why, and what to do ("the lock of the folder
// <folder> cannot be taken: <folder>/.result_lock is a folder; remove it
// once no run works in the folder, then run the job again"); a commit that
// meets it fails before its first rename (failed_target() the lock file).
// A lock file that is none of ours (another text, or larger than a run
// writes) is locked as any, and left as it is. A folder the run may not
// write goes unlocked: no result can be made there. Under the lock the sets of runs cut short there are finished
// again (a run that died while this one worked is put in place before this
// one's renames), and a result whose target changed since it was read
// (another run's lines appended meanwhile, another run's library put in
// place) makes its temporary anew from the target as it is then (above: an
// appender's lines after it, a merged file by its merge routine): two runs
// of one appending job at once each add their lines, two runs that learn
// into one library each keep what they learnt. A Result_File committed
// alone does the same in its folder. A run that makes a set or a result in a
// folder finishes the sets left there under the same lock.
// The set counts as committed once the last of its records is on the disk:
// from then on a run cut short leaves the new set to the next run, before
// it the old one. A set of one result needs no record: its one rename is
// atomic. A Result_File committed alone is such a set of one, put in place
// by the same commit. A failure before the first rename (a target that
// became a folder, a failed sync of a result, of a record or of the folder
// that makes a record's name durable, a record that cannot be written, the
// process ending, a lock that cannot be taken, a folder holding a set of a
// run cut short that this run cannot finish) puts none in place. A rename
// the system refuses (a file system fault, EIO; EPERM in a folder of the
// sticky mode where the target is another user's) stops the commit there:
// refused at the first, nothing is in place, and the set is rolled back (its
// temporaries removed, the last first, then its records); refused later, no
// further rename is made and the records stay, with the temporaries not yet
// renamed: the folder holds a set cut short, which the next run there
// finishes once the cause is gone, and which a run refused the same again
// leaves as it is, blocked by the line of that refusal. A folder whose sync
// fails after the renames keeps the set's records until a later run's sync
// of it succeeds. The commit then answers false, and its failed_reason()
// says which results are in place and which are not; a program says "none of
// the results of this run was put in place" (Result_Not_Written) only when
// none was.
//
// ---- The commit records and the next run ----
// A record names the run (host, boot, process id and start), the folder it
// lies in (device and inode), and each rename: its temporary and target,
// relative to the record's own folder, with the device and inode of the
// temporary and of the target before the set (what no chmod or hard link
// changes), the size and a 64-bit hash of the temporary's bytes and of the
// target's before the set, whether the new file appends to it, and every
// record of the set, relative too. A set that appends to a file writes
// beside each record a copy of it (".result_was" + the same pid and count,
// not synced, never followed as a record): where the record is damaged, the
// copy still says what each appended file held before the set, which the
// way out of the block cuts it back to; a copy whose record is gone is
// removed by the next run there. So a folder moved,
// reached under another path (a link, a bind mount) or copied is finished
// where it lies, and a run in a copy never touches the folder copied. The
// next run that makes a Result_Set or a Result_File in a folder of the set,
// or calls Finish_Dead_Commits or Result_Folder_Problem there, reads the
// state of the set from its files as they lie now, and says in one line on
// standard error what it did. The moments a run can die at:
//
//   | the run dies                   | the disk holds                          | the next run                          |
//   |--------------------------------|-----------------------------------------|---------------------------------------|
//   | writing its results, syncing   | the old set, hidden temporaries         | removes the temporaries (stale)       |
//   | remaking a result at its       | the old set, the temporaries (the one   | removes the temporaries (stale)       |
//   | commit, under the lock (an     | remade being written, the one it        |                                       |
//   | appender's lines after the     | replaces there until it is whole)       |                                       |
//   | target as it is then, a file   |                                         |                                       |
//   | merged, Merge_At_Commit)       |                                         |                                       |
//   | writing record k of m          | the old set, the temporaries, records   | removes the temporaries (the last     |
//   |                                | 1 to k - 1 whole, record k cut short    | first), then the records: the old set |
//   | after its last record, before  | the old set, the temporaries, every     | makes every rename: the new set       |
//   | its first rename               | record whole                            | (the set is committed)                |
//   | after rename k of n            | results 1 to k new, the others old,     | makes the renames k + 1 to n: the new |
//   |                                | their temporaries, every record         | set                                   |
//   | stops at rename k of n, the    | results 1 to k - 1 new, the others old, | makes the renames k to n once the     |
//   | system refusing it (k > 1;     | their temporaries, every record; the    | cause is gone: the new set; refused   |
//   | refused at the first it rolls  | run ends with exit 1, its line saying   | again, it changes nothing and blocks  |
//   | back: the old set)             | which are in place                      | the folder with that line             |
//   | stops after its renames, a     | the new set, every record               | syncs the folders, removes the        |
//   | folder's sync failing (exit 1) |                                         | records; failing again, blocks        |
//   | syncing the folders, removing  | the new set, some records               | syncs the folders, removes the        |
//   | the records                    |                                         | records                               |
//   | finishing a dead set (again)   | as the renames or removals left it      | finishes it the same way              |
//   | at any of these moments, or    | besides, the lock file ".result_lock"   | takes its lock (the dead run's went   |
//   | holding the folder's lock      | of each folder it held, naming the run  | with its process), then removes it    |
//   | otherwise                      |                                         | when done                             |
//
// A power loss leaves one of the same states. Once any rename of a set has
// been made, the rest is finished; before, a target put in place since the
// record was written (its device and inode are others) is a later run's,
// and the set is rolled back instead of finished over it. Where the
// identities cannot be compared (in a copy: the folder's device and inode
// are others) a target renamed is one that holds the bytes the record gives
// for its new file, one rolled back one that holds the bytes it gives for
// the target before the set (or none, where there was none), so a
// temporary removed by hand in a copy blocks it as it does in place; a
// target that is neither (a line appended by hand, a record's check of it
// changed) was touched, and blocks the copy too, changing nothing. A record
// of an earlier form, without them, tells the renames made by their order:
// a rename is made in the order of the record, a roll-back removes the
// temporaries last first; in a copy with none of its temporaries it tells
// nothing, and blocks it. Reading the new files, and the targets before
// the set, once more for their hash costs a set about what reading them
// from the page cache does, next to their syncs.
//
// A run finishes or rolls back only a set whose every folder it writes (the
// folders it made a set or a result in, and those below them): a set that
// reaches another folder is left, and tried again when the run's commit
// writes there; the commit fails while it stands. A record is followed only
// when it is a regular file of this user, of this host, of a run gone: the
// host has booted since (its boot id is another), or the record's process
// id names no process, or one that started at another time. The folder is
// blocked, and the line says which record and why, when the set cannot be
// finished here: a record of another host (a folder shared by hosts: run
// the program there again on that host, or, the host gone, here with
// VTLO_RESULT_DEAD_HOST=<host>, which says that run is dead); a run of this
// host whose process id names a live process that the system does not tell
// from it (no boot id, no start; the same switch with this host's name); a
// file missing from where the record says (neither the temporary nor, as
// its rename left it, the target is there; or a temporary gone while its
// target is as before the set beside a rename made: removed by hand); a
// record that fails its check, or is cut short although a rename it names
// was made (it was damaged since); in a copy, a result touched since, or a
// record of an earlier form with none of its temporaries there; the lock
// of the folder that cannot be taken (above): the line then names the
// files of the run cut short, the records to remove, and each appended
// result that holds the run cut short's lines after those before it, with
// the size it is cut back to ("cut r.col back to its first 5120 bytes
// (truncate -s 5120 r.col)", the size the record, or its copy, gives, where
// the file still begins with those bytes: their hash is compared with the
// record's), or removed where the run cut short made it, before the job is
// run again: every appended file then holds the lines of the runs that
// finished, once each. Where the record cannot tell (damaged, and no copy
// whole beside it; an earlier form, which does not say which results
// appended; a file no longer beginning with what it held), the line says so
// plainly, naming each result that may hold the run cut short's lines and
// where they would be (its last lines). A record whose text is no start of
// a record (random bytes, a changed form's name or process id) is damaged,
// not cut short. A record of form 5 (no check of the targets before the
// set) never says that a result holds neither the run cut short's lines nor
// those before it: it says that it cannot tell. A blocked
// folder is never written: no Result_File is made there (reason() says
// why), a Result_Set made there answers ok() false, Result_Folder_Problem
// gives the line, and a program then stops before it writes, with exit
// status 1 (a commit whose folder a run cut short blocked meanwhile fails
// before its first rename, failed_reason() that line). A rename is only
// ever made of a regular file of this user named as that run's temporary of
// its target, in the target's folder.
//
// The set of another user's run is its owner's to finish. Its record, once
// its run is no more (or of another host, or one the system does not tell
// from a process of its id), blocks the folder, changing nothing: a run
// beside it would be rolled back by that set's finish (a target put in place
// since the record was written), or written over (its renames begun); the
// line names the run and its user, and the way out: that user runs the
// program in the folder again, which finishes it ("...: it was written by
// process 4711 of host node1, a run of user alice (uid 1001) that is no
// more; only that user may finish it (a run puts in place and removes only
// files of its own user): have them run the program again in the folder,
// which finishes it, then run the job again"). So does a record of another
// user that this user may not read (an earlier build's, under a narrow
// mask), once it is not being made. A record of another user cut short
// (its run died writing it, no rename made) is no set: the results before
// it stand, the run goes on beside it, and leaves its temporaries, which
// its owner's next run judges it by, then removes.
//
// ---- The signal guard ----
// A program that links this module installs a handler for each signal
// whose default action ends the process and whose action is still the
// default one: as it is loaded for the signals that end a run from outside
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM), at Guard_Result_Files or the first
// Result_File, Result_Set or folder lock for the others (timers,
// profilers, a user's own signals) and the faults, so that a host that
// took one of those as it started keeps it (libFuzzer's SIGALRM of its
// time limit per input and its handlers of the faults, which keep the
// input that made one; a profiler's SIGPROF). A signal the process ignores (a program started
// under nohup keeps SIGHUP ignored, and a hang-up then does not end it) or
// handles itself (an interpreter that embeds the library) is left alone. SIGPIPE and
// SIGXFSZ, when at their default action, are ignored instead: a write to a
// pipe whose reader has gone (a program's output into `head`) or beyond a
// file-size limit then fails, and is reported as a failed write (standard
// output's through Standard_Output_Failed), instead of ending the process
// without a word. The cleanup signals are those that come from outside
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals):
// they are held off on a thread while it makes a temporary or puts a set in
// place. The faults and an abort (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGSYS, SIGABRT) come from the thread itself, which no mask holds off:
// their handler removes the files at once.
//
// The handler calls only what may be called in a signal handler (lock-free
// atomic loads and stores, nanosleep, unlink, raise, getpid, errno saved
// and restored): it marks the process as ending, then waits while another
// thread makes or opens a temporary (at most about two seconds: making one
// allocates, and the interrupted thread may hold the allocator's lock) or
// puts a set in place (at most a minute: the renames and the folders' syncs
// allocate nothing, so they never wait for a lock the interrupted thread
// holds, and on a slow disk they can take seconds), so that a thread
// stopped meanwhile (in a debugger) cannot keep the process alive; with no
// such thread, or on the very thread that does it, it goes on at once. It
// then removes the commit records and the temporaries this process
// registered and has not put in place (a set whose renames have begun is no
// longer among them, and its records cover it; a child forked from the
// process leaves its parent's alone; a temporary whose name is longer than
// the registry holds, 4096 bytes, is not made), and raises the signal
// again, which ends the process by its default action once the handler
// returns. The exit of the process (exit, a return from main) removes the
// registered records and temporaries the same way, so a run that stops
// through exit leaves none either; _exit and SIGKILL leave them to the next
// run.
//
// Nothing here touches Lib_Error: Commit() answers, and the writer reports
// the failure with the file's name and reason() (Result_Not_Written gives
// the words a program adds). The one line of a set of a run cut short that
// a run finished goes to standard error; the line of one it cannot finish is
// the program's to say (Result_Set::problem, Result_File::reason,
// Result_Folder_Problem), with its stop.
#pragma once

#include <fstream>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_platform.h"

namespace vtlo {

enum class Result_Mode {
    Replace,  // the new file takes the target's place
    Append    // the target's present bytes (a last line without its end
              // given one), then what is written
};

class Result_Set;
class Result_Stream;

// The merge of a file that a run read at its start and writes back whole (a
// peak library), which the writer gives its Result_File (Merge_At_Commit):
// called at the commit, under the folder's lock, only when the target is no
// longer as the run read it, with the target's name (the file as it stands
// now, which may be missing or none the writer can read), it writes into
// `out` what the target is to hold: that file with what this run learnt
// taken into it by the file's own rule, as a run that had read it at its
// start would have written it. False when it cannot (a read the system
// failed): the commit then fails and puts nothing in place. It is called on
// the thread that commits, with no signal held off, and may allocate.
using Result_Merge = std::function<bool(const std::string& present, std::ostream& out)>;

// The target as it stands now (a link followed; `exists` false when there
// is none), for a writer that reads it at its start and writes it back whole:
// taken before the reading, it is what Merge_At_Commit compares the target
// with at the commit.
File_Node Result_Read_Mark(std::string_view target);

class Result_File {
public:
    // Makes the temporary file for `target` (the name as it stands). With
    // Result_Mode::Append the temporary starts as a copy of the target (empty
    // when there is none; a last line cut short is completed, so the first
    // new line starts a line of its own), so that an appending run adds its
    // lines only when it commits; a target changed meanwhile is read again
    // at the commit, and the lines go after it as it is then. ok() is false when no temporary could be
    // made (a folder that does not exist or cannot be written, say). The
    // temporary, so the result, has the permissions of the target it
    // replaces, and, whatever the process's mask, the bits the folder
    // shares (Folder_Shared_Bits of runtime/vtlo_platform.h: writable for
    // the users the folder lets write) from the moment it has its name.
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

    // Makes the file the write-back of a target this run read at its start,
    // as `read` (Result_Read_Mark, taken before the reading) found it: at the
    // commit a target no longer so is merged by `merge` (see the header's
    // contract); one still so is replaced by what was written. Not for an
    // appender (Result_Mode::Append merges by its own rule).
    void Merge_At_Commit(const File_Node& read, Result_Merge merge);

    // Why the file could not be made, written or put in place, in the
    // system's words where it gives them ("No space left on device", "File
    // too large"; a folder blocked by a set of a run cut short: that line);
    // "" when it was not told or nothing failed.
    const std::string& reason() const;

    // Ends the writing without putting the file in place (a Result_Set puts
    // it in place with the others): the stream (when one was opened) is
    // flushed and closed, every status checked; with `written` false (the
    // writer's own status) or a failed stream the temporary is removed at
    // once; so it is when the target is no longer replaceable. True when the
    // file is whole and waits for Commit().
    bool Close(bool written = true);

    // Puts the file in place, as a set of one (Result_Set::Commit): Close(written),
    // the sync of its bytes, under its folder's lock the rename, the sync of
    // its folder; when the close, the sync or the rename fails (the rename is
    // refused where the target is a folder, a device or a pipe) the temporary
    // is removed and the target stays as it was. True when the file is in
    // place (false too, with reason() saying so, when the folder's sync after
    // the rename failed). A second call answers as the first did.
    bool Commit(bool written = true);

    // Closes and removes the temporary; the target stays as it was. The
    // destructor does this for a file that was not committed.
    void Discard();

private:
    friend class Result_Set;
    void release_slot();
    void note_reason() const;
    // A result whose target changed since it was read (another run's lines
    // appended meanwhile, another run's library put in place) makes its
    // temporary anew from the target as it is now: an appender's lines after
    // it, a merged file by its merge routine. Called under the folder's
    // lock, just before the commit; false (reason() says why) when it could
    // not.
    bool Remake_From_Present();

    std::string target_, temp_;
    mutable std::string reason_;
    std::unique_ptr<Result_Stream> out_;
    Result_Mode mode_ = Result_Mode::Replace;
    File_Node seen_;                 // the target as the run read it (an appender's, a merged file's)
    std::uint64_t own_from_ = 0;     // where an appender's own bytes begin in the temporary
    Result_Merge merge_;             // a file read at the start: its merge
    int slot_ = -1;
    bool direct_ = false;  // a character device, written in place
    bool failed_ = false;
    bool committed_ = false;
    bool done_ = false;
};

// The results of one run, put in place together (see the header's contract:
// the syncing, the commit record, the signals held off from the first
// rename to the last). A program makes its set at its start, hands it down
// to what writes its results, hands each result to Add once written, and
// calls Commit at the end of a run that completes; a run that ends
// otherwise (Discard, the destructor, exit, a signal) puts none in place.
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
    // ending) puts none in place and removes every temporary; a rename the
    // system refuses stops the commit there (refused at the first, nothing
    // is in place), and a folder's sync that fails after the renames leaves
    // the results in place: failed_reason() then says which results are in
    // place and which are not, and the way out (see the header's contract).
    // A folder found blocked at the commit (a run cut short meanwhile that
    // this run cannot finish) makes ok() false and problem() its line, which
    // a program says as it says a folder blocked at its start. The set is
    // empty afterwards.
    bool Commit();
    // Removes every file held; their targets stay as they were.
    void Discard();
    std::size_t size() const { return files_.size(); }
    // False when the set's folder holds a set of a run cut short that this
    // run cannot finish: problem() is the line that says which and why, and
    // the program stops before it writes there (Commit would fail).
    bool ok() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    // The file (or the commit record, or the folder) whose failure the last
    // Add or Commit answered false for; "" after a success.
    const std::string& failed_target() const { return failed_; }
    // Why it failed, as Result_File::reason() says; "" when not told.
    const std::string& failed_reason() const { return reason_; }

private:
    friend class Result_File;
    // What a commit that failed leaves to say: the file (or record, or
    // folder) it names, why, and the line of a folder it found blocked.
    struct Outcome {
        std::string failed, reason, blocked;
    };
    // The one commit of results, of a set's and of a Result_File's alone (a
    // set of one): `files` closed and whole, `absolute` their targets'
    // absolute names, `folder` the set's own folder (absolute; read for a
    // set of more than one result only).
    static bool Put_In_Place(const std::string& folder, const std::vector<Result_File*>& files,
                             const std::vector<std::string>& absolute, Outcome& out);

    std::string folder_;   // absolute
    std::string problem_;
    std::vector<Result_File> files_;
    std::vector<std::string> absolute_;  // the targets' absolute names, as files_
    std::string failed_, reason_;
};

// The words a program adds to the line that names a result it could not
// write: ": " and the system's reason (when told), then "; none of the
// results of this run was put in place", unless the reason is that of a
// commit stopped after some results were put in place (a rename refused
// after the first, a folder's sync failed after the renames), whose own
// words say which are. A run says it once, for the first result that
// failed, and then stops.
std::string Result_Not_Written(std::string_view reason);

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

// The seams of the renames. Three environment variables (read through
// Get_Env at each commit, and at each finish of a set of a run cut short)
// act at the n-th rename (from 1) of a commit (a set's, or a Result_File's
// committed alone: a set of one) or of such a finish, before it is made;
// each is read by one parser: "<n>", and for the refusal ":" and the name
// of the error (EIO, EPERM, EACCES, ENOSPC, EDQUOT, EROFS, EXDEV, EBUSY).
// Never set for a run whose results matter.
// - VTLO_RESULT_KILL_AT_RENAME=<n>: the process kills itself (SIGKILL): a
//   test of a program cut there, with nothing slowed.
// - VTLO_RESULT_STOP_AT_RENAME=<n>: the process stops itself (SIGSTOP)
//   until it is continued (SIGCONT): a test of a run stopped while it holds
//   its folders' locks and its records stand.
// - VTLO_RESULT_REFUSE_RENAME=<n>:<error>: the system refuses that rename
//   with that error, as a disk (EIO) or a folder of the sticky mode (EPERM)
//   does: a test of a commit stopped partway, or of a finish that meets the
//   same refusal again.
//
// Test seam: the environment variable VTLO_RESULT_HOST=<name> (read through
// Get_Env) is the host the run's temporaries, records and locks name, in
// place of the system's: a test of a folder two hosts share. Never set for
// a run whose results matter.
//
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
// set's files tell (see the header's contract): the renames not done yet,
// the folders' syncs and the removal of the set's records; or, for a set
// not yet begun, the removal of its temporaries and records. Returns how
// many sets were finished. A record cut short (its run died while writing
// it, before any rename) is removed, and the temporaries of its folder are
// left to Remove_Stale_Temps. A set it cannot finish blocks the folder.
int Finish_Dead_Commits(std::string_view folder);

// Finishes the commits of dead runs in `folder` (Finish_Dead_Commits) and
// says whether the run may write there: "" when it may, else the line that
// names the set of a run cut short that it cannot finish (the folder, the
// host, the record, why). A program without a set of its own asks at its
// start, and stops with exit status 1 when it may not.
std::string Result_Folder_Problem(std::string_view folder);

}  // namespace vtlo
