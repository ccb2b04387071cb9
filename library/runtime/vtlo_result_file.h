// Result files: a file a later run or a user reads as the outcome of a run
// (reflections, patterns, tables, a refined matrix) appears under its name
// only when it was written whole. Every writer of such a file goes through
// Result_File: it writes a temporary file beside the target and the commit
// renames that over the target. A run that stops before (a fatal error, a
// full disk, a file-size limit, SIGINT, SIGTERM or SIGHUP) leaves the earlier
// file byte for byte and no temporary file behind.
//
// The temporary file is hidden and tagged with the process id
// ("." + the target's name + ".tmp" + pid + "_" + count, Next_Temp_Beside).
// One left by a run that was killed outright (SIGKILL, a power cut) is
// removed when a later run makes a Result_File of the same target, once no
// process of that id is alive; no reader takes it for a result.
//
// A program that links this module installs at its start (and the first
// Result_File made, at the latest), for each of SIGINT, SIGTERM and SIGHUP
// whose action is still the default one, a handler that removes
// the temporary files still open and then ends the process by the signal's
// default action; a signal the process ignores or handles itself (an
// interpreter that embeds the library) is left alone. The handler may run
// on any thread: a temporary another thread is making or opening at that
// moment is finished first and removed with the rest, and none is made or
// opened after it. SIGXFSZ, when at its
// default action, is ignored: a write beyond a file-size limit then fails,
// and is reported as a failed write, instead of killing the process without
// a word.
//
// A target that is a character device (/dev/null, a terminal) holds no
// result to keep: it is written straight through, as an ordinary open does,
// and a failed write there (/dev/full) fails the commit. A target that is a
// folder, a pipe, a socket or a block device is never opened (no writer
// waits on a pipe) nor replaced: its commit fails (Replace_By).
//
// Nothing here touches Lib_Error: Commit() answers, and the writer reports
// the failure with the file's name.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace vtlo {

enum class Result_Mode {
    Replace,  // the new file takes the target's place
    Append    // the new file is the target's present bytes, then what is written
};

class Result_File {
public:
    // Makes the temporary file for `target` (the name as it stands). With Result_Mode::Append the temporary starts as a copy of the
    // target (empty when there is none), so that an appending run adds its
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
    // closes it before Commit() and passes its own write status.
    const std::string& path() const { return temp_; }
    // A stream on the temporary file (at its end in Append mode), opened on
    // the first call. A stream that could not be opened is in a failed state.
    std::ostream& stream();

    // False when the target is a node the commit would refuse to replace (a
    // folder, a pipe, a socket, a block device): a writer that reports such
    // a name as one it cannot open asks here first.
    bool Target_Replaceable() const;

    // Marks the file as failed: Commit() will refuse it.
    void Fail() { failed_ = true; }

    // Ends the writing without putting the file in place (a run that puts
    // all its results in place at its end): the stream (when one was opened)
    // is flushed and closed, every status checked; with `written` false (the
    // writer's own status) or a failed stream the temporary is removed at
    // once; so it is when the target is no longer replaceable. True when the
    // file is whole and waits for Commit().
    bool Close(bool written = true);

    // Puts the file in place: Close(written), then the rename; when either
    // fails (the rename is refused where the target is a folder, a device or
    // a pipe) the temporary is removed and the target stays as it was. True
    // when the file is in place. A second call answers as the first did.
    bool Commit(bool written = true);

    // Closes and removes the temporary; the target stays as it was. The
    // destructor does this for a file that was not committed.
    void Discard();

private:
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

// Writes `text` whole as the file `target` through a Result_File: true when
// it is in place.
bool Write_Result_File(std::string_view target, std::string_view text);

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

// Removes the temporary files of `target` left by processes no longer alive.
// Returns how many were removed. A Result_File does this when it is made,
// from one reading of each folder per process.
int Remove_Stale_Temps(std::string_view target);

}  // namespace vtlo
