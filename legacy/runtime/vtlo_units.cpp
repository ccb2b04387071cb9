// Numbered input/output units over stdio streams.
#include "legacy/runtime/vtlo_units.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// Keeps a process-wide table of stdio streams, indexed by unit number, and moves text lines,
// framed records or raw bytes through them. Most operations take the registry's lock, look up the
// entry, check its form and access, then run a short body on its stream. The lock is not
// recursive, so code that holds it must not call a public function that locks again. A unit has to
// be opened before it can be read, written or positioned, and its entry remembers the direction of
// the last transfer. Results travel back as a status value, with errno turned into its number and
// text.
struct Unit_Entry {
    std::FILE* file = nullptr;
    std::string path;
    Unit_Form form = Unit_Form::Formatted;
    bool writable = false;
    dev_t dev = 0;
    ino_t ino = 0;
    int last = 0;  // 1 after a read, 2 after a write: a switch needs a seek
};

// A stream read after a write, or written after a read, is positioned first.
void switch_to(Unit_Entry& e, bool write) {
    const int want = write ? 2 : 1;
    // The C standard requires a positioning call between reading and writing on an update stream.
    // After Read_Line (last 1), a Write_Line wants 2 and so seeks by 0 bytes, which keeps the
    // position. With last 0 nothing has been transferred since the open or the last positioning,
    // so no seek is needed.
    if (e.last != 0 && e.last != want) std::fseek(e.file, 0, SEEK_CUR);
    e.last = want;
}

struct Registry {
    std::mutex lock;
    // Indexed by the unit number itself, so slots 0 to 6 exist but are never connected.
    std::array<Unit_Entry, Unit_Last + 1> units{};

    // Takes no lock itself: Close_All_Units holds it around the call, and the destructor runs
    // while the process exits.
    void close_all() {
        for (auto& u : units) {
            if (u.file) std::fclose(u.file);
            u = Unit_Entry{};
        }
        // Standard output has no entry in the table, so it is flushed separately and stays open.
        std::fflush(stdout);
    }
    ~Registry() { close_all(); }
};

Registry& registry() {
    // Built at the first call and destroyed at normal process exit, where the destructor closes
    // what is still open.
    static Registry r;
    return r;
}

Unit_Status fail(int32_t code, int32_t unit, std::string_view what) {
    Unit_Status s;
    s.iostat = code;
    s.message = "Unit " + std::to_string(unit) + ": " + std::string(what);
    return s;
}

Unit_Status fail_errno(int32_t unit, std::string_view what) {
    // Copied first, because later library calls may change errno. The fallback to EIO keeps a
    // failure from carrying iostat 0, which would read as success.
    const int e = errno != 0 ? errno : EIO;
    return fail(e, unit, std::string(what) + ": " + std::strerror(e));
}

Unit_Status end_of_file() {
    Unit_Status s;
    s.iostat = Unit_End_Of_File;
    s.message = "end of file";
    return s;
}

// Record length marks: 4 bytes, little-endian.
bool read_mark(std::FILE* f, uint32_t& len) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    // Assembled by shifts, so the result does not depend on the machine's byte order: the bytes
    // 44, 1, 0, 0 give 44 + 256 = 300. A short read leaves len untouched.
    len = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return true;
}
bool write_mark(std::FILE* f, uint32_t len) {
    const unsigned char b[4] = {static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8),
                                static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

bool file_unit(int32_t unit) { return unit >= Unit_First && unit <= Unit_Last; }

// The connected entry of a unit of 7..499, or an error status.
Unit_Entry* entry(Registry& r, int32_t unit, Unit_Status& st) {
    if (!file_unit(unit)) {
        st = fail(Unit_Err_Bad_Unit, unit, "not a file unit");
        return nullptr;
    }
    // The pointer handed out refers to the registry's own slot, so it may be used only while the
    // caller holds the lock.
    Unit_Entry& e = r.units[static_cast<std::size_t>(unit)];
    if (!e.file) {
        st = fail(Unit_Err_Not_Connected, unit, "not connected");
        return nullptr;
    }
    return &e;
}

// Runs body on the connected entry of a unit of 7..499, the registry locked
// for the whole call; else the error status of entry().
template <class Body>
Unit_Status on_entry(int32_t unit, Body&& body) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    Unit_Status st;
    Unit_Entry* e = entry(r, unit, st);
    // The body runs under the lock and therefore must not call Open_Unit, Close_Unit or another
    // locking function, which would block on the same mutex.
    return e ? body(*e) : st;
}

// The same for an entry that must be of the given form.
template <class Body>
Unit_Status on_entry(int32_t unit, Unit_Form form, Body&& body) {
    // The form is tested inside the other overload's body, so a bad or unconnected unit is
    // reported as such before its form matters.
    return on_entry(unit, [&](Unit_Entry& e) -> Unit_Status {
        if (e.form == form) return body(e);
        const char* what = form == Unit_Form::Formatted     ? "not a formatted unit"
                           : form == Unit_Form::Unformatted ? "not an unformatted unit"
                                                            : "not a stream unit";
        return fail(Unit_Err_Wrong_Form, unit, what);
    });
}

Unit_Status close_entry(Unit_Entry& e, int32_t unit) {
    Unit_Status st;
    // fclose writes out what is still buffered, so a write error may show up only here. The entry
    // is reset even then, because the stream may not be used after fclose, whatever it returned.
    // An entry without a file gives success.
    if (e.file && std::fclose(e.file) != 0) st = fail_errno(unit, "close failed");
    e = Unit_Entry{};
    return st;
}

// Writes bytes to a connected entry (or standard output for unit 6).
Unit_Status put(Registry& r, int32_t unit, std::string_view text, bool flush) {
    // The caller must hold the lock. Unit 6 has no entry, which is why this does its own lookup
    // instead of going through on_entry.
    std::FILE* f = nullptr;
    if (unit == Unit_Stdout) {
        f = stdout;
    } else {
        Unit_Status st;
        Unit_Entry* e = entry(r, unit, st);
        if (!e) return st;
        if (e->form != Unit_Form::Formatted) return fail(Unit_Err_Wrong_Form, unit, "not a formatted unit");
        if (!e->writable) return fail(Unit_Err_Read_Only, unit, "opened to read only");
        f = e->file;
        switch_to(*e, true);
    }
    // Cleared after switch_to, so that an error number left by its seek is not taken for the cause
    // of a failed write.
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size())
        return fail_errno(unit, "write failed");
    // Without flush, success means only that the stream accepted the bytes; an error in writing
    // them out can still appear at a later flush or close.
    if (flush && std::fflush(f) != 0) return fail_errno(unit, "write failed");
    return {};
}

int32_t find_file(Registry& r, std::string_view path) {
    struct stat sb {};
    // A path that cannot be examined, such as one removed since it was opened, gives -1 even if a
    // unit still holds the file.
    if (path.empty() || ::stat(std::string(path).c_str(), &sb) != 0) return -1;
    for (int32_t u = Unit_First; u <= Unit_Last; ++u) {
        const Unit_Entry& e = r.units[static_cast<std::size_t>(u)];
        // Device and inode together identify a file, whatever name was used to open it. If several
        // units hold the same file, the lowest one is returned.
        if (e.file && e.dev == sb.st_dev && e.ino == sb.st_ino) return u;
    }
    return -1;
}

}  // namespace

int32_t Free_Unit() {
    Registry& r = registry();
    // Nothing is reserved here: a unit counts as taken only once Open_Unit has stored a stream in
    // it, so two calls without an open between them give the same number.
    std::lock_guard g(r.lock);
    for (int32_t u = Unit_First; u <= Unit_Last; ++u)
        if (!r.units[static_cast<std::size_t>(u)].file) return u;
    return -1;
}

Unit_Status Open_Unit(int32_t unit, std::string_view path, Unit_Action action, Unit_Form form) {
    if (!file_unit(unit)) return fail(Unit_Err_Bad_Unit, unit, "not a file unit");
    Registry& r = registry();
    std::lock_guard g(r.lock);
    Unit_Entry& e = r.units[static_cast<std::size_t>(unit)];
    // The old file is closed before the new name is looked at. Its buffered output is therefore
    // written out when the same path is opened again, and an open that fails leaves the unit
    // unconnected.
    if (e.file) close_entry(e, unit);
    const std::string name(path);
    if (name.empty()) return fail(ENOENT, unit, "no file name");
    // the flags of the file's open and the stream's mode of each action (a
    // file read is opened by the stream alone)
    struct Way {
        int flags;
        const char* mode;
    };
    Way way{O_RDONLY, "rb"};
    switch (action) {
        case Unit_Action::Read: way = {O_RDONLY, "rb"}; break;
        // O_EXCL makes the open itself fail on an existing name, so no separate test for the file
        // is needed.
        case Unit_Action::Create: way = {O_RDWR | O_CREAT | O_EXCL, "w+b"}; break;
        case Unit_Action::Overwrite: way = {O_RDWR | O_CREAT | O_TRUNC, "w+b"}; break;
        // With O_APPEND the system puts each write at the end of the file, even after the unit was
        // positioned elsewhere to read.
        case Unit_Action::Append: way = {O_RDWR | O_CREAT | O_APPEND, "a+b"}; break;
    }
    struct stat sb {};
    // A failed stat is no error yet: the file may be about to be created, and for Read the fopen
    // below reports the reason.
    const bool there = ::stat(name.c_str(), &sb) == 0;
    // Refused here because fopen can succeed on a directory opened for reading, and the error
    // would then come only with the first read.
    if (there && S_ISDIR(sb.st_mode)) return fail(EISDIR, unit, "cannot open " + name);
    if (there && action == Unit_Action::Read && !S_ISREG(sb.st_mode))
        return fail(Unit_Err_Not_Regular, unit, "cannot read " + name + ": no regular file");
    errno = 0;
    // a file made or written is writable for the users the folder lets write
    std::FILE* f = action == Unit_Action::Read ? std::fopen(name.c_str(), way.mode)
                                               : Open_Shared_Fdopen(name, way.flags, way.mode);
    if (!f) return fail_errno(unit, "cannot open " + name);
    // Asked of the open stream rather than taken from the stat above, so the identity belongs to
    // the file really opened, including one just created. Unit_Of_File relies on it.
    if (::fstat(fileno(f), &sb) != 0) {
        // The status is built before fclose, which could overwrite errno.
        Unit_Status st = fail_errno(unit, "cannot open " + name);
        std::fclose(f);
        return st;
    }
    // The entry is filled only after the last step that can fail, so a stream in it means a
    // complete entry. Its last is 0 here, since an unconnected entry is always in its reset state.
    e.file = f;
    e.path = name;
    e.form = form;
    e.writable = action != Unit_Action::Read;
    e.dev = sb.st_dev;
    e.ino = sb.st_ino;
    return {};
}

Unit_Status Open_Free_Unit(std::string_view path, Unit_Action action, int32_t& unit, Unit_Form form) {
    unit = Free_Unit();
    if (unit < 0) return fail(Unit_Err_No_Free_Unit, -1, "units 7 to 499 are all connected");
    // Free_Unit and Open_Unit each take the lock themselves, so this function must not hold it
    // around them.
    Unit_Status st = Open_Unit(unit, path, action, form);
    if (!st.ok()) unit = -1;
    return st;
}

bool Unit_Connected(int32_t unit) {
    if (unit == Unit_Stdout) return true;
    if (!file_unit(unit)) return false;
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.units[static_cast<std::size_t>(unit)].file != nullptr;
}

int32_t Unit_Of_File(std::string_view path) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return find_file(r, path);
}

std::string Unit_File_Name(int32_t unit) {
    if (!file_unit(unit)) return "";
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // Closing resets the entry along with its path, which is why an unconnected unit gives an
    // empty name. The text is copied while the lock is held.
    return r.units[static_cast<std::size_t>(unit)].path;
}

Unit_Status Close_Unit(int32_t unit) {
    if (unit == Unit_Stdout) return Flush_Unit(unit);
    if (!file_unit(unit)) return fail(Unit_Err_Bad_Unit, unit, "not a file unit");
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // Goes to close_entry directly, because on_entry would turn an unconnected unit into an error
    // where closing has to succeed.
    return close_entry(r.units[static_cast<std::size_t>(unit)], unit);
}

Unit_Status Flush_Unit(int32_t unit) {
    if (unit == Unit_Stdout) {
        if (std::fflush(stdout) != 0) return fail_errno(unit, "write failed");
        return {};
    }
    return on_entry(unit, [&](Unit_Entry& e) -> Unit_Status {
        if (std::fflush(e.file) != 0) return fail_errno(unit, "write failed");
        return {};
    });
}

Unit_Status Rewind_Unit(int32_t unit) {
    return on_entry(unit, [&](Unit_Entry& e) -> Unit_Status {
        // fseek is used instead of std::rewind because it reports a failure. It also writes out
        // buffered output before moving.
        if (std::fseek(e.file, 0, SEEK_SET) != 0) return fail_errno(unit, "rewind failed");
        std::clearerr(e.file);
        // The stream has just been positioned, so a read or a write may follow without another
        // seek.
        e.last = 0;
        return {};
    });
}

Unit_Status Backspace_Unit(int32_t unit) {
    return on_entry(unit, [&](Unit_Entry& e) -> Unit_Status {
        std::FILE* f = e.file;
        std::clearerr(f);
        // Output still buffered is written out before the steps below read backwards through the
        // file.
        if (e.last == 2) std::fflush(f);
        e.last = 0;
        long pos = std::ftell(f);
        if (pos < 0) return fail_errno(unit, "backspace failed");
        if (pos == 0) return {};
        if (e.form == Unit_Form::Unformatted) {
            // The length mark after the record tells where it starts.
            uint32_t len = 0;
            // A frame is 4 + len + 4 bytes, so a position below 8 cannot follow even an empty
            // record. With a 10-byte record at the start of the file pos is 18: the mark is read
            // at 14, 10 is not above 18 - 8, and the seek goes to 18 - 8 - 10 = 0. A mark of 11
            // there would point before the file and is refused.
            if (pos < 8 || std::fseek(f, pos - 4, SEEK_SET) != 0 || !read_mark(f, len) ||
                static_cast<long>(len) > pos - 8)
                return fail(Unit_Err_Bad_Record, unit, "damaged record before the position");
            if (std::fseek(f, pos - 8 - static_cast<long>(len), SEEK_SET) != 0)
                return fail_errno(unit, "backspace failed");
            return {};
        }
        if (e.form == Unit_Form::Stream) return fail(Unit_Err_Wrong_Form, unit, "backspace on a stream unit");
        // Formatted: step over the line end of the last line, then back to the
        // line end before it (or the start of the file).
        long p = pos;
        // Each probe seeks anew because fgetc moves the position forward. A failed probe gives
        // EOF, which never equals a line end.
        auto char_at = [&](long at) {
            if (std::fseek(f, at, SEEK_SET) != 0) return EOF;
            return std::fgetc(f);
        };
        // For "ab\ncd\n" at position 6 the last line end is stepped over (p = 5), then p goes down
        // to 3, where the character before it is the line end of "ab"; the next read gives "cd".
        // If "cd" has no line end, p starts at 5 and ends at 3 as well.
        if (char_at(p - 1) == '\n') --p;
        while (p > 0 && char_at(p - 1) != '\n') --p;
        if (std::fseek(f, p, SEEK_SET) != 0) return fail_errno(unit, "backspace failed");
        std::clearerr(f);
        return {};
    });
}

Unit_Status Read_Line(int32_t unit, std::string& line) {
    // Cleared before the unit is looked up, so a caller finds it empty after any failure, an
    // unconnected unit included.
    line.clear();
    return on_entry(unit, Unit_Form::Formatted, [&](Unit_Entry& e) -> Unit_Status {
        std::FILE* f = e.file;
        switch_to(e, false);
        // the whole record to its line end, NUL bytes in it included
        char* buf = nullptr;
        // A null buffer with size 0 makes getline allocate one that grows with the line.
        std::size_t cap = 0;
        errno = 0;
        const ssize_t n = ::getline(&buf, &cap, f);
        // Takes ownership only after getline, which may have moved the buffer, and frees it on
        // every way out, a failed read included.
        const std::unique_ptr<char, void (*)(void*)> held(buf, std::free);
        // getline gives -1 both for an error and at the end of the file, so the error flag has to
        // be tested before n.
        if (std::ferror(f)) {
            line.clear();
            Unit_Status err = fail_errno(unit, "read failed");
            std::clearerr(f);
            return err;
        }
        if (n <= 0) return end_of_file();
        line.assign(buf, static_cast<std::size_t>(n));
        // One line end is removed, the line feed first: "ab\r\n" gives "ab" and "ab\r\r\n" gives
        // "ab\r". A blank line comes back empty with success, so only the status tells it from the
        // end of the file.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return {};
    });
}

Unit_Status Write_Line(int32_t unit, std::string_view line) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    std::string text(line);
    text.push_back('\n');
    // Lines to standard output are flushed one by one, while those to a file stay buffered.
    return put(r, unit, text, unit == Unit_Stdout);
}

Unit_Status Write_Prompt(int32_t unit, std::string_view text) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // Flushed on any unit, so that a prompt is visible before the program waits for an answer.
    return put(r, unit, text, true);
}

Unit_Status Write_Record(int32_t unit, const void* data, std::size_t bytes) {
    return on_entry(unit, Unit_Form::Unformatted, [&](Unit_Entry& e) -> Unit_Status {
        if (!e.writable) return fail(Unit_Err_Read_Only, unit, "opened to read only");
        // The same limit that Read_Record_Head accepts; it also makes the cast to 32 bits exact.
        if (bytes > 0x7fffffffu) return fail(Unit_Err_Bad_Record, unit, "record too long");
        const uint32_t len = static_cast<uint32_t>(bytes);
        switch_to(e, true);
        errno = 0;
        // The frame is written in order, mark, data, mark, and stops at the first failure. Ten
        // bytes of data take 18 in the file; an empty record is just two zero marks, and data is
        // then not touched.
        if (!write_mark(e.file, len) || (bytes > 0 && std::fwrite(data, 1, bytes, e.file) != bytes) ||
            !write_mark(e.file, len))
            return fail_errno(unit, "write failed");
        return {};
    });
}

namespace {

// The leading mark of the next record: Unit_End_Of_File when the file ends
// before it, an error when it ends inside it.
Unit_Status leading_mark(std::FILE* f, int32_t unit, uint32_t& len) {
    unsigned char b[4];
    const std::size_t got = std::fread(b, 1, 4, f);
    // Unlike read_mark this tells a clean end from a cut: 0 bytes at the end of the file is the
    // normal end, while 1 to 3 bytes are the rest of a broken frame.
    if (got == 0 && std::feof(f)) return end_of_file();
    if (got != 4) return fail(Unit_Err_Bad_Record, unit, "damaged record");
    len = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return {};
}

// Bytes of the file after the current position, or -1.
long long bytes_left(std::FILE* f) {
    const long here = std::ftell(f);
    struct stat sb {};
    if (here < 0 || ::fstat(fileno(f), &sb) != 0) return -1;
    // The size is that of the file itself, without output still in the stream's buffer. The
    // readers call switch_to first, whose seek after a write pushes that output out.
    return static_cast<long long>(sb.st_size) - here;
}

}  // namespace

Unit_Status Read_Record(int32_t unit, std::vector<unsigned char>& data) {
    data.clear();
    return on_entry(unit, Unit_Form::Unformatted, [&](Unit_Entry& e) -> Unit_Status {
        std::FILE* f = e.file;
        switch_to(e, false);
        uint32_t len = 0;
        if (Unit_Status st = leading_mark(f, unit, len); !st.ok()) return st;
        // The record must lie inside the file: no allocation on a damaged mark.
        const long long left = bytes_left(f);
        if (left < 0) return fail_errno(unit, "read failed");
        // The 4 stands for the trailing mark, and the sum is made in 64 bits so that a huge mark
        // cannot wrap. In an 18-byte file 14 bytes remain after the first mark: a length of 10
        // needs exactly 14 and passes, 11 needs 15 and fails.
        if (static_cast<long long>(len) + 4 > left) return fail(Unit_Err_Bad_Record, unit, "damaged record");
        data.resize(len);
        uint32_t tail = 0;
        // Any mismatch empties data again, so a partly read record never reaches the caller.
        if ((len > 0 && std::fread(data.data(), 1, len, f) != len) || !read_mark(f, tail) || tail != len) {
            data.clear();
            return fail(Unit_Err_Bad_Record, unit, "damaged record");
        }
        return {};
    });
}

Unit_Status Read_Record_Head(int32_t unit, void* data, std::size_t max, std::size_t& got, std::size_t* length) {
    got = 0;
    if (length) *length = 0;
    return on_entry(unit, Unit_Form::Unformatted, [&](Unit_Entry& e) -> Unit_Status {
        std::FILE* f = e.file;
        switch_to(e, false);
        uint32_t len = 0;
        if (Unit_Status st = leading_mark(f, unit, len); !st.ok()) return st;
        // Stored before the frame is checked, so length may be set even when the call fails.
        if (length) *length = len;
        if (len > 0x7fffffffu) return fail(Unit_Err_Bad_Record, unit, "damaged record");
        // With a length of 100 and max 16, 16 bytes are taken and 84 skipped, and the file must
        // still hold 84 + 4 = 88. With max 0 the record is only checked and passed over, and data
        // is not touched.
        const std::size_t take = std::min<std::size_t>(len, max);
        got = take > 0 ? std::fread(data, 1, take, f) : 0;
        if (got != take) return fail(Unit_Err_Bad_Record, unit, "damaged record");
        const long long skip = static_cast<long long>(len) - static_cast<long long>(take);
        const long long left = bytes_left(f);
        if (left < 0) return fail_errno(unit, "read failed");
        // The remaining size is compared first, because fseek succeeds even beyond the end of a
        // file.
        if (skip + 4 > left || (skip > 0 && std::fseek(f, static_cast<long>(skip), SEEK_CUR) != 0))
            return fail(Unit_Err_Bad_Record, unit, "damaged record");
        uint32_t tail = 0;
        // Reading the trailing mark also leaves the stream at the start of the next record.
        if (!read_mark(f, tail) || tail != len) return fail(Unit_Err_Bad_Record, unit, "damaged record");
        return {};
    });
}

Unit_Status Write_Bytes(int32_t unit, const void* data, std::size_t bytes) {
    return on_entry(unit, Unit_Form::Stream, [&](Unit_Entry& e) -> Unit_Status {
        if (!e.writable) return fail(Unit_Err_Read_Only, unit, "opened to read only");
        switch_to(e, true);
        errno = 0;
        // No marks are added, so the sizes of single writes cannot be recovered from the file.
        if (bytes > 0 && std::fwrite(data, 1, bytes, e.file) != bytes) return fail_errno(unit, "write failed");
        return {};
    });
}

Unit_Status Read_Bytes(int32_t unit, void* data, std::size_t bytes, std::size_t* got) {
    if (got) *got = 0;
    return on_entry(unit, Unit_Form::Stream, [&](Unit_Entry& e) -> Unit_Status {
        switch_to(e, false);
        errno = 0;
        const std::size_t n = bytes > 0 ? std::fread(data, 1, bytes, e.file) : 0;
        // Set before the outcome is judged: asking for 8 bytes when 3 remain stores those 3, sets
        // got to 3 and returns end of file. Asking for 0 bytes succeeds even at the end.
        if (got) *got = n;
        if (n == bytes) return {};
        if (std::ferror(e.file)) {
            std::clearerr(e.file);
            return fail_errno(unit, "read failed");
        }
        return end_of_file();
    });
}

Unit_Status Seek_Unit(int32_t unit, std::size_t pos) {
    return on_entry(unit, [&](Unit_Entry& e) -> Unit_Status {
        // Position 1 is offset 0. Testing for 0 first matters because pos is unsigned and pos - 1
        // would wrap to a huge value. A position beyond the end of the file is not refused here.
        if (pos < 1 || pos - 1 > static_cast<std::size_t>(0x7fffffffffffffffLL))
            return fail(Unit_Err_Bad_Record, unit, "bad position");
        if (std::fseek(e.file, static_cast<long>(pos - 1), SEEK_SET) != 0) return fail_errno(unit, "seek failed");
        std::clearerr(e.file);
        e.last = 0;
        return {};
    });
}

void Close_All_Units() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // The registry itself stays usable, so units can be opened again afterwards.
    r.close_all();
}

}  // namespace vtlo
