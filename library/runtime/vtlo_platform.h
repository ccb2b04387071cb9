// The operating-system services of the library: file names and folders, the
// environment, running other programs, files on the disk (their bytes and
// names synced, locks, what a name stands for), the processes of this host,
// signals, and the clock.
//
// File names are split at the last "/" or "\" and built with "/". Programs are
// run by fork/exec with an argument vector; nothing is ever handed to a shell.
// None of these routines touches Lib_Error: each reports through its result.
// Those said to allocate nothing call only what a signal handler may call, or
// what the renames of a result set (runtime/vtlo_result_file.h) may: no
// allocation, no lock.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ios>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// ---- Paths ----

// The path up to and including its last "/" or "\"; "" when it has none.
std::string Path_Directory(std::string_view path);

// Everything after the last "/" or "\"; the whole path when it has none.
std::string Path_Filename(std::string_view path);

// folder + "/" + name; no "/" is added when the folder is empty or already
// ends in "/" or "\". Every lookup of a file in a data folder builds its name
// here.
std::string Join_Path(std::string_view folder, std::string_view name);

// True when the name is an existing file (anything but a folder). Trailing
// blanks of the name are ignored.
bool File_Exists(std::string_view path);

// True when the name is an existing folder. Trailing blanks are ignored, and
// trailing "/" or "\" name the same folder; leading blanks are part of the
// name. A blank name gives false.
bool Folder_Exists(std::string_view path);

// True when the name is an existing regular file: no folder, device or pipe
// (a link counts as what it leads to). Trailing blanks are ignored.
bool Is_Regular_File(std::string_view path);

// What keeps a file named as input from being read, in the words that
// follow its name in a message: "" when the name is a regular file that can
// be opened for reading; else `missing` when nothing of that name exists (a
// link that leads nowhere, an empty name), "is a folder", "is not a regular
// file" (a device, a pipe, a socket: nothing is read from it) or "cannot be
// read" (no permission, say). Trailing blanks of the name are ignored.
std::string Input_File_Problem(std::string_view path, std::string_view missing = "not found");

// The working folder of the process, as an absolute name ("." when it cannot
// be told): where a program looks for a job file of a fixed name.
std::string Working_Folder();

// Makes the folder and every missing parent (std::filesystem::create_directories).
// True when the folder exists afterwards; an empty name gives false, and
// otherwise errno tells why it is not there. Each folder it makes is given
// the bits its own folder shares (Share_With_Folder, below).
bool Make_Directories(std::string_view path);

// ---- Files and folders a run makes in a folder others may write ----
// In a folder whose group or others may write, every file and folder a run
// makes (a result's temporary, so the result; a record written in place, a
// log or listing; a subfolder of results and what it holds; the lock of
// the folder; a unit of the older generation; an HDF5 file) is made
// writable for the same users as the folder, whatever the process's mask
// (Debian's 022 takes the group's write away): a later run of another
// member of the group never fails on what this run made. Every creation of
// the suite goes through these routines.

// The permission bits of a file (Shared_File_Bits) or a folder
// (Shared_Folder_Bits) that a folder gives the users it lets write in it.
inline constexpr unsigned Shared_File_Bits = 0666u, Shared_Folder_Bits = 0777u;

// The bits of `wanted` that the folder shares: those of the group when the
// folder gives its group write, those of the others when it gives them
// write; 0 for a folder no one else may write, or one that cannot be told.
// The one rule of the suite: the lock file, the commit records and every
// file and folder below take their modes from it.
unsigned Folder_Shared_Bits(const std::string& folder, unsigned wanted);

// Gives the file or folder of the name (made by this run, or opened by it to
// be written) the bits of `wanted` that its folder shares, added to those it
// has: only a regular file or a folder of this process's user is changed (a
// link, a device, another user's file are left as they are). True when it
// has them afterwards, or needs none.
bool Share_With_Folder(const std::string& path, unsigned wanted = Shared_File_Bits);
// The same for the open file `fd`, made or opened at `path`.
bool Share_Open_With_Folder(int fd, const std::string& path, unsigned wanted = Shared_File_Bits);

// Makes the new file `path` (refused, EEXIST, when the name stands for
// anything, a link too), open for writing (and reading, `read_too`, on the
// same descriptor): where its folder shares bits it is made without a name,
// given them, and only then named, so that no run finds the name without
// them and a run killed meanwhile leaves nothing (a file system that cannot
// make files so: made, then given them). -1, errno set, when it could not.
int Create_Shared_File(const std::string& path, bool read_too = false);

// Opens `path` to be written through `open` (an fopen, a stream's open, an
// open(2) that may make the file but need not: it returns whether the file
// is open, errno telling why not), and gives the file the bits its folder
// shares (Share_With_Folder; `open` sets `*fd` when it has a descriptor,
// else -1). A file not there yet is made first (Create_Shared_File), so the
// open finds it with its bits. An open refused (EACCES, EPERM) for a file
// or folder of the path that another user's run has just made, and gives
// its mode at once, is tried again, a few times. False, errno set, when the
// file was not opened.
bool Open_Shared(const std::string& path, const std::function<bool(int* fd)>& open,
                 unsigned wanted = Shared_File_Bits);

// Opens (open(2) with `flags`, O_CLOEXEC added) through Open_Shared, or,
// with O_CREAT and O_EXCL, makes the file through Create_Shared_File (to be
// read too unless O_WRONLY; its other flags unused); -1 with errno when it
// could not. Without O_CREAT a file not there is not made (ENOENT).
int Open_Shared_File(const std::string& path, int flags);

// Opens the stream `file` at `path` with `mode` through Open_Shared: whether
// it is open, errno telling why not.
bool Open_Shared_Stream(std::ofstream& file, const std::string& path,
                        std::ios::openmode mode = std::ios::out | std::ios::trunc);

// The words that follow the system's reason where a write or the making of
// `path` was refused (EACCES, EPERM: `error`) because a file or folder of
// another user stands there that the folder's sharing does not reach (made
// by hand, or by an older build, under a mask): the file itself, or the
// folder the path names that holds it. "; r.ans is a file of user alice (uid
// 1001) that the folder's group may not write: its owner may make it
// group-writable (chmod g+w r.ans), or remove it"; "" for any other case.
// Without `removable` (a file whose old lines the run appends to: removing
// it would lose them) the way out is the chmod alone.
std::string Not_Shared_Note(const std::string& path, int error, bool removable = true);

// The user of an id in words: "user alice (uid 1001)", or "the user of uid
// 4242" for one the system's user database does not name.
std::string User_Words(unsigned uid);

// The name of a new hidden temporary file in the folder of `target`, for a
// writer that renames it over the target once complete: Temp_Beside_Prefix
// + the process id + "_" + a count no earlier call of this process gave.
// The caller creates it exclusively (O_EXCL) and asks again while that
// finds a file of the name. "" for an empty target. Result files use it
// through vtlo::Result_File (runtime/vtlo_result_file.h), which records the
// name for its signal handler before the file exists.
std::string Next_Temp_Beside(std::string_view target);

// The start of the base name of every temporary file Next_Temp_Beside
// names for `target`: "." + the target's base name (its first 200 bytes)
// + ".tmp".
std::string Temp_Beside_Prefix(std::string_view target);

// Puts the complete file `from` in the place of `target` (a rename): true
// when done. Refused, with nothing moved, when the name `target` itself is
// something other than a regular file or a link (a device, a pipe, a socket,
// a folder): a writer must not replace such a node by its file (a writer
// told to write "/dev/null", run with the rights to, replaced the device).
// A link is replaced by the file, as a rename does.
bool Replace_By(std::string_view from, std::string_view target);
// The same for names already NUL-ended, allocating nothing (a result set's
// renames, which a signal handler may be waiting for).
bool Replace_By(const char* from, const char* target);

// True when the name can be used as it stands as a file name inside a folder:
// not empty, not "." or "..", no "/", "\" or NUL in it.
bool Is_Safe_Basename(std::string_view name);

// The name reduced to a base name that stays inside its folder: surrounding
// blanks removed, everything up to the last "/" or "\" dropped. "" when
// nothing usable is left ("", "." or "..", or a NUL character in the name);
// the caller treats "" as an error.
std::string Safe_Basename(std::string_view name);

// ---- Environment ----

// The value of an environment variable; nullopt when it is not set. The one
// place where the library reads the environment.
std::optional<std::string> Get_Env(std::string_view name);

// The value of an environment variable without its trailing blanks, as a
// folder or a file name is read from one; "" when it is not set (or the name
// is empty or holds "=" or a NUL).
std::string Get_Env_Trimmed(std::string_view name);

// The folder for temporary files: the first of TEMP, TMP and USERPROFILE that
// is set and not blank (surrounding blanks dropped), else the system's
// temporary folder.
std::string Temp_Folder();

// ---- Processes ----

// Runs argv[0] (looked up on PATH when it holds no "/") with the arguments
// argv[1..], by fork/exec: every argument reaches the program literally, blanks
// and shell characters included. With stdout_file not empty the program's
// standard output is written to that file (created or truncated); standard
// input and error are shared with the caller.
// Returns the exit status (0..255), or -1 when the program could not be
// started (empty argv, program missing or not executable, output file not
// writable) or was ended by a signal; *error (when given) then holds the
// reason, and is cleared otherwise.
int Run_Program(const std::vector<std::string>& argv, const std::string& stdout_file = "",
                std::string* error = nullptr);

// ---- Standard output ----

// True when a write to standard output failed so far (a full disk behind a
// redirection, say); what waits in its buffers is flushed first. A program
// asks before it puts its results in place: a run whose output was lost
// ends with status 1, and puts nothing in place.
bool Standard_Output_Failed();

// True when Standard_Output_Failed has answered true in this process: the
// run then stopped before it put its results in place.
bool Standard_Output_Failure_Seen();

// Why writes to standard output fail, as the system says ("No space left on
// device", "Broken pipe", "File too large"), found from what it is now (a
// device that refuses every write, a pipe without a reader, a file at the
// process's size limit or on a full or read-only disk); "" when nothing of
// these shows.
std::string Standard_Output_Reason();

// ---- Files in memory ----

// The bytes of an open file from an offset to its end, mapped read-only into
// memory (no copy is made; pages are read as they are touched). Empty when
// the file cannot be mapped (not a regular file, an offset at or past its
// end, no memory); the caller then reads the bytes itself.
class File_View {
public:
    File_View(std::FILE* fp, long long offset);
    ~File_View();
    File_View(const File_View&) = delete;
    File_View& operator=(const File_View&) = delete;
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void* map_ = nullptr;
    std::size_t map_size_ = 0;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// ---- Files on the disk ----
// Open files are the system's descriptors (an int, -1 for none); every file
// opened here is closed on exec, so that a program run from the process does
// not hold it.

// Writes the n bytes at p to the open file fd, again after an interrupted or
// partial write; false when a write fails. It allocates nothing and calls
// only write(2), so a signal handler may call it.
bool Write_All(int fd, const void* p, std::size_t n);

// Reads up to n bytes of the open file fd into p, again after an interrupted
// or partial read; how many were read (fewer at the file's end or a failed
// read).
std::size_t Read_Up_To(int fd, char* p, std::size_t n);

// Opens for reading, never waiting on a pipe or a device of the name; with
// `follow` false a link of the name is not followed (the open fails).
int Open_Reading(const std::string& path, bool follow = true);
// Opens an existing file for writing, at its start, without truncating it.
int Open_Writing(const std::string& path);
// Opens the regular file of the name for reading and writing, made (with the
// permissions `mode` before the process's mask) when there is none; a link,
// a pipe or a device of the name is refused (-1, as for a failed open).
int Open_Or_Create(const std::string& path, unsigned mode);
// Creates the file, failing when the name exists (a link too), open for
// writing (and reading, `read_too`): `mode` the permissions before the
// process's mask. errno tells why it failed.
int Create_Exclusive(const std::string& path, unsigned mode, bool read_too = false);
// A stream (fdopen with `stream_mode`) on the file Open_Shared_File opens
// with `flags`; nullptr, errno set, when either fails (a descriptor opened
// is closed again).
std::FILE* Open_Shared_Fdopen(const std::string& path, int flags, const char* stream_mode);
// Closes the file; false when the close reports a failure (a write that did
// not reach the disk).
bool Close_File(int fd);
// Removes the name (a link itself, never what it points to); false when it
// could not. It allocates nothing.
bool Remove_Name(const char* path);
// Gives the file the permission bits `mode`; false when it could not.
bool Set_File_Mode(const std::string& path, unsigned mode);
// The same for an open file.
bool Set_Open_File_Mode(int fd, unsigned mode);
// Whether this process may make and remove names in the folder (as the
// system says for its effective user: a read-only file system, or a
// folder it may not write, says no).
bool May_Write_In(const std::string& folder);

// What a name stands for, as the system says (a link itself, not what it
// points to, unless asked) or an open file: its kind, owner, identity on the
// disk (device and inode: the same file under every name and path it is
// reached by, whatever chmod or a hard link does to it), size and last
// change of its bytes.
struct File_Node {
    bool exists = false;
    enum class Kind { Regular, Folder, Link, Char_Device, Block_Device, Pipe, Socket, Other } kind = Kind::Other;
    uint64_t device = 0, inode = 0;
    uint64_t size = 0;
    unsigned owner = 0;   // the owning user's id
    unsigned mode = 0;    // the permission bits
    uint64_t links = 0;   // names the file has (0: removed while open)
    int64_t changed_ns = 0;  // the last change of its bytes, in ns since 1970
    int64_t status_ns = 0;   // the last change of its bytes or its node (a rename, a chmod)
    bool same_file(const File_Node& o) const { return exists && o.exists && device == o.device && inode == o.inode; }
};
// With `follow` a link is followed to what it names. It allocates nothing.
File_Node Node_Of(const char* path, bool follow = false);
File_Node Node_Of_Open(int fd);
// The id of the user the process runs as (the owner of the files it makes).
unsigned Own_User();
// The name of the user of that id, as the system's user database gives it;
// "" for a user it does not name.
std::string User_Name(unsigned uid);

// Syncs the file's bytes (and what is needed to read them back) to the disk,
// again after an interruption: true when the system says they are there.
bool Sync_File_Data(int fd);
// The same for the file of a name (a link of the name is not followed).
bool Sync_Path_Data(const std::string& path);
// Syncs the folder's entries (names made, renamed or removed) to the disk.
// It allocates nothing. False when the folder cannot be opened or synced.
bool Sync_Folder(const char* folder);
// Starts writing the file's bytes to the disk, without waiting (a later sync
// then waits less).
void Start_Writeback(const std::string& path);
// Test seam: called with the open file of every sync the three above make
// (a file's bytes or a folder), right after the system said it was done;
// nullptr (its start) calls nothing. A test that must see what was synced
// reads the file's name from /proc/self/fd.
void Platform_On_Sync(void (*hook)(int fd));
// Test seam: asked before every sync the three above make, with the open
// file; an error number other than 0 fails that sync with it (as a disk that
// cannot take the bytes does: EIO), 0 lets it go on. nullptr (its start)
// fails none.
void Platform_Fail_Sync(int (*hook)(int fd));

// Takes the exclusive advisory lock of the open file, waiting while another
// process holds it; false when it cannot be taken.
bool Lock_File(int fd);

// The exclusive record lock (fcntl) of the whole of a file open for writing,
// which local file systems and NFSv4 and Lustre mounts keep among hosts. It
// belongs to the process: any close of the file in the process drops it, and
// so does the process's end. Try_Lock_Record does not wait: false when
// another process holds it (*holder then its process id as the system tells
// it, 0 when it does not) or it cannot be taken.
bool Try_Lock_Record(int fd, long* holder);
// Test seam: asked before every record lock Try_Lock_Record takes, with the
// open file; an error number other than 0 refuses that lock with it (as a
// file system that keeps no locks does: ENOLCK), 0 lets it go on. nullptr
// (its start) refuses none.
void Platform_Fail_Lock(int (*hook)(int fd));
// Writes the n bytes at p as the whole of the open file (it is cut to them).
bool Rewrite_File(int fd, const void* p, std::size_t n);

// The first bytes (at most 4096) of a small file of the system, such as
// /proc/<pid>/stat; "" when it cannot be read.
std::string Read_System_File(const std::string& path);

// Why the write of the file `path` (a temporary being written, or a device)
// may have failed, as the system's reason ("No space left on device", "File
// too large", "Read-only file system"), found from what the disk and the
// process's limits say now; "" when nothing of these shows.
std::string Write_Failure_Probe(const std::string& path);
// Why the write or the making of the file `path` through a stream failed:
// Write_Failure_Probe's reason, else the system's for `error` (errno saved
// at the failure; 0: none) with Not_Shared_Note's words for a file or
// folder of another user that refused it, else "".
std::string Write_Failure_Reason(const std::string& path, int error);
// The system's text for an error number ("No space left on device").
std::string System_Reason(int error);

// ---- Processes of this host ----

// This process's id. It allocates nothing.
long Process_Id();
// Whether a process of that id lives on this host (one that cannot be
// signalled, of another user, counts as alive; one that has ended and waits
// for its parent to wait for it does not). Ids are reused: a live id
// may name a later process than the one looked for.
bool Process_Alive(long pid);
// When the process of that id started, in clock ticks after the boot (field
// 22 of /proc/<pid>/stat); "" when the system does not say. With Boot_Id it
// tells a process from a later one given the same id.
std::string Process_Start(long pid);
// Whether the process of that id is stopped (by SIGSTOP, a terminal's
// Ctrl-Z or a debugger: state T or t of /proc/<pid>/stat), where it waits
// until it is continued.
bool Process_Stopped(long pid);
// The user the process of that id runs as (the owner of /proc/<pid>, its
// effective user); false when the system does not say (no such process).
bool Process_User(long pid, unsigned& uid);
// Whether this process may send the process of that id a signal (its own
// user's, or this one is the superuser): false for another user's, which
// only that user can continue or end.
bool Process_Signalable(long pid);
// Whether the process of that id holds the file open (one of its open
// files is that node); false when the system does not say (a process of
// another user, say).
bool Process_Has_Open(long pid, const File_Node& node);
// This boot of the host (/proc/sys/kernel/random/boot_id), read once; ""
// where the system does not say.
const std::string& Boot_Id();
// The host's name ("?" when the system does not give it).
std::string Host_Name();

// ---- Signals ----

// Blocks the signals of the list on the calling thread, until destroyed
// (the thread's mask is then what it was). It allocates nothing.
class Signal_Block {
public:
    Signal_Block(const int* signals, std::size_t count);
    ~Signal_Block();
    Signal_Block(const Signal_Block&) = delete;
    Signal_Block& operator=(const Signal_Block&) = delete;

private:
    sigset_t before_;
};
// Whether the signal's action is the default one (no handler, not ignored).
bool Signal_At_Default(int sig);
// Installs the handler for the signal, with every signal blocked while it
// runs. The handler stays installed while it runs: the same signal sent
// again at once (as `timeout` and batch systems send it) waits for it, or
// finds it on another thread, and never the default action. A handler that
// ends the process puts the default action back itself (Default_Signal),
// then raises the signal again, which ends the process once it returns.
void Install_Signal_Handler(int sig, void (*handler)(int));
// Puts the signal's default action back. It allocates nothing (a signal
// handler may call it).
void Default_Signal(int sig);
// Sets the signal ignored.
void Ignore_Signal(int sig);
// Sends the signal to the process itself, from the calling thread. It
// allocates nothing.
void Raise_Signal(int sig);
// Sleeps about `ms` milliseconds. It allocates nothing.
void Sleep_Milliseconds(int ms);

// ---- Clock ----

// CPU seconds used by the process so far.
double Cpu_Time();

// The time of day in ns since 1970, as the times of files count it.
int64_t Wall_Time_Ns();

// CPU seconds used by the calling thread so far: what one call costs, with
// neither the machine's load nor the process's other threads counted.
double Thread_Cpu_Time();

// The machine's 1-minute load average (the tasks runnable or waiting for
// the disk, averaged over the last minute); -1 when it cannot be read.
double Load_Average();

struct Date_Time_Value {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The local date and time, to the millisecond.
Date_Time_Value Local_Date_Time();

}  // namespace vtlo
