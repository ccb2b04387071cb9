// What the rooms of the result files share among themselves (the contract
// of the whole is runtime/vtlo_result_file.h; nothing outside these rooms
// includes this header but their tests and fuzz targets):
// - the guard (vtlo_result_guard.cpp): the registry of temporaries and
//   records the signal handler removes, the moments a thread makes a
//   temporary or puts a set in place, and the handler itself;
// - what every room uses (vtlo_result_common.cpp, which calls no other
//   room): names, hosts, the syncing and the steps reported to the test
//   seam, the seams;
// - the lock of a folder (vtlo_result_lock.cpp);
// - the forms of the commit records (vtlo_result_forms.cpp): their text,
//   its reading and its check;
// - the finishing of the sets runs cut short left (vtlo_result_records.cpp):
//   what the run may do in a folder where a run cut short left records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"

namespace vtlo {

// ---- The guard ----

// Installs the signal handling once a process.
void Result_Guard_Process();

// The kinds of a registered name: a temporary, or a commit record being
// written.
enum class Result_Slot_Kind { Temp = 2, Record = 3 };
// Registers the name for the handler (before the file exists); the slot, or
// -1 when the name is longer than a slot holds (the file is then not made).
int Result_Register(const std::string& path, Result_Slot_Kind kind = Result_Slot_Kind::Temp);
// Forgets the slot (-1: nothing). It allocates nothing.
void Result_Unregister(int slot);

// The cleanup signals: those whose default action ends the process and that
// come from outside (another process, a terminal, a timer), which wait on a
// thread while it makes a temporary or puts a set in place.
const int* Result_Cleanup_Signals();
std::size_t Result_Cleanup_Signal_Count();

// A temporary being made or opened for writing: the cleanup signals are
// blocked on this thread, and a handler on another thread waits until no
// thread is inside one; none may go ahead once the process is ending.
class Result_Making_Temp {
public:
    Result_Making_Temp();
    ~Result_Making_Temp();
    Result_Making_Temp(const Result_Making_Temp&) = delete;
    Result_Making_Temp& operator=(const Result_Making_Temp&) = delete;
    // False once the process is ending: the file must not be made or opened.
    bool may_go() const;

private:
    Signal_Block block_;
};

// A set being put in place, from its first rename to the removal of its
// records: the cleanup signals are blocked on this thread and a handler on
// another waits (up to a minute). ending() tells whether the process was
// already ending when it began: the set must then not be put in place. It
// allocates nothing.
class Result_Putting_In_Place {
public:
    Result_Putting_In_Place();
    ~Result_Putting_In_Place();
    Result_Putting_In_Place(const Result_Putting_In_Place&) = delete;
    Result_Putting_In_Place& operator=(const Result_Putting_In_Place&) = delete;
    bool ending() const { return ending_; }

private:
    Signal_Block block_;
    bool ending_;
};

// ---- The lock of a folder ----

// The name of the lock file of a result folder.
extern const char* const Result_Lock_Name;

// The locks of the folders (absolute names), taken in the order of the
// folders' identities (so that two runs never each wait for the other),
// each waited for while another run holds it, and held until destroyed:
// one run at a time finishes the sets left in a folder and puts its own
// there. A folder the run may not write goes unlocked (no result can be
// made there either); where a lock cannot be taken in a folder the run may
// write, problem() says why (the locks after it are not taken) and nothing
// may be put in place. A folder locked again by the thread that holds it
// (under another name too) is counted: its lock goes with the outermost.
class Result_Folder_Locks {
public:
    explicit Result_Folder_Locks(std::vector<std::string> folders);
    ~Result_Folder_Locks();
    Result_Folder_Locks(const Result_Folder_Locks&) = delete;
    Result_Folder_Locks& operator=(const Result_Folder_Locks&) = delete;
    // "" when every lock is held (or its folder goes unlocked), else the
    // line that names the lock file that cannot be taken, why, and what to
    // do (Result_Lock_Refusal).
    const std::string& problem() const { return problem_; }
    // The name of that lock file ("" when none was refused).
    const std::string& refused() const { return refused_; }

private:
    std::vector<std::string> keys_;
    std::string problem_, refused_;
};

// Test seam: called with the lock file's name each time the record lock of
// a folder's lock file has just been taken, before the run looks whether the
// name still stands for the file it locked; nullptr (its start) calls
// nothing. A test removes the name there (each try then finds its lock on a
// file no longer there, as when another program removes the lock file at
// every turn), or waits there (two runs each holding one lock).
void Result_Lock_On_Taken(void (*hook)(const std::string& lock));

// The line of a lock that cannot be taken in the folder: the lock file
// (`node`, what its name stands for), why (the system's reason `err` of a
// failed open, or of the lock itself when `system_refused`) and what to do.
std::string Result_Lock_Refusal(const std::string& folder, const File_Node& node, int err, bool system_refused);

// Says on standard error that the run waits for `who` (a run holding the
// lock of the folder, or one whose commit record stands there), once a
// run: a second wait, in any folder, says nothing more, unless the run
// waited for is then seen stopped (`pid`, its process id here, 0 when it
// cannot be told), which is said once too, with what to do.
void Result_Say_Waiting(const std::string& who, long pid, const std::string& folder);

// "process N of host H" of the text a lock file holds ("N H\n", as the run
// holding it wrote it): N of at most nine digits, H of at most 255
// characters, no control character; "" when the text is none such (a file
// being written, damaged, or not ours).
std::string Result_Lock_Holder(std::string_view text);

// The folder, whose lock this thread holds, is to be left as it was found
// (it holds a set this run leaves or cannot finish): a lock file a dead run
// left there stays as it was.
void Result_Lock_Keep_As_Found(const std::string& folder);

// Removes the lock file a run killed while it held it left in the folder,
// when no run holds it now (a folder a set of a run cut short reached,
// which the run that finished the set did not lock itself).
void Result_Drop_Idle_Lock(const std::string& folder);

// ---- Syncing and the steps ----

// The host this run is on, as its temporaries, records and locks name it:
// Host_Name(), or the test seam VTLO_RESULT_HOST when set (a test of a folder
// two hosts share); never "".
std::string Result_Host();

// Whether results are synced (VTLO_RESULT_SYNC is not "off").
bool Result_Syncing();
// The file's bytes on the disk (when syncing), reported as a step.
bool Result_Sync_File(const std::string& path);
// The folder's entries on the disk when `on`, reported as a step; false
// (errno the system's reason) when the system did not confirm them. It
// allocates nothing.
bool Result_Sync_Folder(const std::string& folder, bool on);
// Reports the step to the test seam; it allocates nothing.
void Result_Step_Done(Result_Step step, const std::string& path, const std::string& to = std::string());
// The process id a temporary or a record named "<prefix><pid>_<count>"
// carries (a temporary's name then "@" and its host's tag); 0 when the name
// is not one. `host` (when given) is the tag, "" for a name without one.
long Result_Name_Owner(std::string_view name, std::string_view prefix, std::string* host = nullptr);
// The tag of this host in the names of its temporaries: Result_Host(), at
// most 64 letters, digits, ".", "-" and "_" (any other character as "_").
std::string Result_Host_Tag();
// Why a result could not be put in place when its temporary is gone (removed
// by another run or by hand), in words that say so; "" while it is there.
std::string Result_Temp_Lost(const std::string& temp);
// Whether the user said, by VTLO_RESULT_DEAD_HOST=<host>, that the runs of
// that host whose records or temporaries lie in the folders this run
// writes are dead (a host gone, or a process of this host the system does
// not tell from a run): this run then finishes their sets, and removes
// their temporaries as it does a dead run's of its own host.
bool Result_Said_Dead(const std::string& host);
// The test seams of the renames of a commit (or of the finish of a set of
// a run cut short), as their environment variables say (one parser: "<n>",
// the rename from 1, and for a refusal ":" and the error's name, EIO, EPERM,
// EACCES, ENOSPC, EDQUOT, EROFS, EXDEV or EBUSY); 0 where unset or not so.
// Read once before the first rename: the renames allocate nothing.
struct Result_Rename_Seams {
    long kill_at = 0;     // VTLO_RESULT_KILL_AT_RENAME=<n>: SIGKILL before it
    long stop_at = 0;     // VTLO_RESULT_STOP_AT_RENAME=<n>: SIGSTOP before it
    long refuse_at = 0;   // VTLO_RESULT_REFUSE_RENAME=<n>:<error>: refused with it
    int refuse_with = 0;  // that error's number
};
Result_Rename_Seams Result_Rename_Seams_Now();
// The rename `nth` (from 1) of a commit or a finish: the seams applied, the
// step reported, then Replace_By. False, errno the system's reason (0 where
// the target is no node a result replaces: a folder, a pipe), when it was
// not made. It allocates nothing.
bool Result_Rename(const Result_Rename_Seams& seams, long nth, const std::string& temp, const std::string& target);
// Whether the test seam fails the target (Result_File_Fail_Target).
bool Result_Seam_Fails(const std::string& target);
// The check of a file's bytes, as a record names a result it puts in
// place: "<size>:<16 hexadecimal digits>" (a 64-bit hash of the bytes, read
// in words of eight, in four lanes, each word mixed in by a multiply and a
// shift, the lanes and the last bytes joined by FNV-1a); "" when the file
// cannot be read. It tells a target that holds the set's new file from one
// that does not where the files' identities cannot be compared (a copy).
// With `length` given, the check of the file's first `length` bytes, as if
// the file held only them ("" when it holds fewer).
std::string Result_Content_Check(const std::string& path, std::uint64_t length = UINT64_MAX);
// The 16 hexadecimal digits of a 64-bit value, the highest first.
std::string Result_Hex16(std::uint64_t v);
// The folder of a name ("." for none).
std::string Result_Folder_Of(const std::string& path);
// The permission bits of the users besides its owner whom the folder lets
// make files there: 070 for its group when it gives the group write, 007 for
// the others when it gives them write. The files those users' runs must
// read or write (the lock file, the commit records) are given these bits
// (Folder_Shared_Bits of runtime/vtlo_platform.h: the one rule).
unsigned Result_Folder_Users(const std::string& folder);
// The names of a list, at most `most`, then how many more ("a, b, c and 4
// more").
std::string Result_Listed(const std::vector<std::string>& names, std::size_t most = 3);
// The words of a set of results some of which are in place, `of` naming
// the whole (" of 3", " of the 3 results of this run"): "2 of 3 are in
// place (a, b), 1 is not (c)", or "none of 3 is in place, 3 are not (a, b,
// c)" (Result_Listed's lists).
std::string Result_Placed_Words(const std::vector<std::string>& placed, const std::vector<std::string>& waiting,
                                const std::string& of);
// The words of a rename the system refused: "the rename of <temporary's
// base name> over <shown> was refused (<reason>)", the reason the system's
// (`err`; 0: the target is no node a result replaces), and in a folder of
// the sticky mode where the target is another user's, who may replace it
// and how: removed, where the temporary is `kept` to be put in its place by
// the next run; else taken over (its lines kept).
std::string Result_Refusal(const std::string& temp, const std::string& target, const std::string& shown, int err,
                           bool kept);
// The absolute name of `path` ("" is "."), made from the working folder by
// its words alone (no link followed, "." and ".." taken out, no "/" at its
// end).
std::string Result_Absolute(const std::string& path);

// Notes `reason` as the reason of a commit that stopped after some of its
// results were put in place (its words say which), so that
// Result_Not_Written adds no "none of the results ... was put in place".
void Result_Note_Partly_Placed(const std::string& reason);
// Whether `reason` is one so noted.
bool Result_Partly_Placed(std::string_view reason);

// ---- Commit records ----

// A commit record (see vtlo_result_forms.cpp for its forms): the run that
// wrote it and what its set renames, by names relative to the folder that
// holds the record (in the earlier forms, absolute names).
struct Result_Record {
    int form = 7;
    std::string host, boot, start;
    long pid = 0;
    std::string folder_id;  // the device and inode of the record's folder when written
    struct Rename {
        std::string temp, target;
        std::string before;  // the target's device and inode before the set ("": there was none)
        std::string temp_id; // the temporary's
        std::string content; // Result_Content_Check of the temporary ("": not told, the earlier forms)
        std::string was;     // Result_Content_Check of the target before the set ("": none, or not told)
        bool appended = false;  // the new file is the target before the set, then the run's lines
        bool read_whole = true; // its fields all read (what a damaged record still says may cut them)
    };
    std::vector<Rename> renames;
    std::vector<std::string> records;
    bool cut = false;  // as far as a damaged record goes: renames (or their count) left out or cut
};
std::string Result_Record_Text(const Result_Record& r);
// False for a text cut short or of no known form.
bool Result_Parse_Record(const std::string& text, Result_Record& r);
// What a record cut short or damaged still says: its fields as far as
// they are whole (its check not asked), the renames of which the
// temporary and the target are; its form, 0 when the text says none. What
// it gives is no truth: a caller acts on it only where the files confirm
// it (a target holding the bytes a check gives).
int Result_Read_Record_Part(const std::string& text, Result_Record& r);
// Whether the text may be the start of a record of the run `pid` cut short
// as it was written: none, or zeros (bytes that did not reach the disk), a
// start of a form's name, or a known form whose process id, where its field
// is whole, is `pid`. Random bytes, a changed form's name or process id are
// no such start: the record was damaged.
bool Result_Record_Could_Begin(const std::string& text, long pid);
// The host a record's text names, also when it is cut short after it; ""
// when it does not say.
std::string Result_Record_Host(const std::string& text);
// The start of the base name of every record: ".result_set" (+ pid + "_" + count).
extern const char* const Result_Record_Prefix;
// The start of the base name of a record's copy (".result_was" + the same pid
// and count, beside it): a set that appends to a file writes one beside each
// of its records, which keeps, where the record is damaged, what the
// appended files were before the set (the way out of its block cuts them
// back to it). It is never followed as a record.
extern const char* const Result_Copy_Prefix;
// The copy's name of the record `record` (a path), "" for a name that is no
// record's.
std::string Result_Copy_Of(const std::string& record);
// "device:inode" of a node that exists, "" for none.
std::string Result_Identity(const File_Node& node);

// Whether the run may write in `folder` (an absolute name): "" when it may,
// else the line that says which set of a run cut short it cannot finish
// there. Finish_Dead_Commits decides it.
std::string Result_Folder_Blocked(const std::string& folder);
// The temporaries (absolute names) that records still standing in the
// folder name (records of any user; one cut short as far as it goes): no
// removal of stale temporaries touches them.
std::vector<std::string> Result_Temps_Of_Records(const std::string& folder);
// Before a commit writes in these folders (absolute names), under their
// locks: the sets of runs cut short there (those that died while this run
// worked, and those left because they reach a folder the run did not write
// then) are finished; "" when none stands, else the record of one that
// still does or the folder blocked (the commit then puts nothing in place,
// and says why by the folder's line, Result_Folder_Blocked).
std::string Result_Sets_Left_In(const std::vector<std::string>& folders);

}  // namespace vtlo
