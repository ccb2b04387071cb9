// Tarvo: the stop routines and the output files of a run (contract in
// tarvo_files.h).
#include "programs/tarvo/tarvo_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_listing.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

void Fatal_Error_Stop(std::string_view message, Tarvo_File* unit, std::optional<std::string_view> routine,
                      std::optional<bool> stop_now) {
    auto put = [&](const std::string& line) {
        if (unit) {
            unit->Write_Line(line);
        } else {
            std::cout << line << '\n';
        }
    };
    if (!unit) {
        std::cout.flush();
        if (Tarvo_Console_Stop(message, routine, stop_now && *stop_now)) return;
    }
    const char* error_in = Tarvo_Legacy_Build() ? " => Error in Subroutine: " : " => Error in: ";
    if (routine) put(std::string(error_in) + std::string(Trim_Right(*routine)));
    put(" => Message Error: " + std::string(Trim_Right(message)));
    if (stop_now && *stop_now) {
        put(" => Fatal error: the program stops here.");
        std::cout << "\n => Press <enter> to finish " << std::endl;
        // One console line, only from a terminal: at end of file or from a
        // pipe the run ends at once.
        if (isatty(STDIN_FILENO)) {
            std::string line;
            std::getline(std::cin, line);
        }
        std::cout.flush();
        throw Tarvo_Exit{1};
    }
    std::cout.flush();
}

void End_Program_Prompt() {
    if (Tarvo_Legacy_Build()) std::cout << "\n => Press <enter> to finish " << std::endl;
}

void End_Program_Wait() {
    // One console line, only from a terminal.
    if (Tarvo_Legacy_Build() && isatty(STDIN_FILENO)) {
        std::string line;
        std::getline(std::cin, line);
    }
}

void End_Program() {
    End_Program_Prompt();
    End_Program_Wait();
    std::cout.flush();
    throw Tarvo_Exit{0};
}

namespace {

// The stream of one mode, or nullptr (errno then tells why); a file made
// or written is writable for the users the folder lets write.
std::FILE* Open_Mode(const std::string& name, std::string_view mode) {
    int flags = 0;
    const char* stream_mode = "w";
    if (mode == "Unknown") {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else if (mode == "New") {
        flags = O_WRONLY | O_CREAT | O_EXCL;
    } else if (mode == "Old" || mode == "Append") {
        errno = ENOENT;
        if (!File_Exists(name)) return nullptr;
        flags = mode == "Old" ? O_RDWR : O_WRONLY | O_APPEND;
        stream_mode = mode == "Old" ? "r+" : "a";
    } else {
        errno = EINVAL;
        return nullptr;
    }
    return Open_Shared_Fdopen(name, flags, stream_mode);
}

// A result of the run opened in a mode over `name`: a stream on the
// temporary file of a Result_File beside it, opened under its guard, which
// holds the old content when appended to (a last line cut short completed,
// so that the new lines follow the old ones whole); nullptr when the mode
// refuses the name or no temporary file can be made. With `appended`, a
// file made "New" is one the run appends to that was not there when it
// started: at the commit it is appended to as it is then (another run of
// the job may have made it meanwhile).
std::unique_ptr<Tarvo_File> Open_Result(const std::string& name, std::string_view mode, std::string& why,
                                        bool appended) {
    if (mode != "Unknown" && mode != "New" && mode != "Old" && mode != "Append") {
        why = System_Reason(EINVAL);
        return nullptr;
    }
    const bool exists = File_Exists(name);
    if (mode == "New" && exists) {
        why = System_Reason(EEXIST);
        return nullptr;
    }
    if ((mode == "Old" || mode == "Append") && !exists) {
        why = System_Reason(ENOENT);
        return nullptr;
    }
    if (Folder_Exists(name)) {
        why = System_Reason(EISDIR);
        return nullptr;
    }
    const bool append = mode == "Append" || (mode == "New" && appended);
    auto result = std::make_unique<Result_File>(name, append ? Result_Mode::Append : Result_Mode::Replace);
    if (!result->ok()) {
        why = result->reason();
        return nullptr;
    }
    std::FILE* fp = nullptr;
    errno = 0;
    if (!result->Open_With([&fp](const std::string& temp) {
            fp = std::fopen(temp.c_str(), "a");
            return fp != nullptr;
        })) {
        why = result->reason().empty() ? Write_Failure_Reason(result->path(), errno) : result->reason();
        return nullptr;
    }
    return std::make_unique<Tarvo_File>(std::move(result), fp);
}

// Keeps the file opened in the mode under its extension, and says so.
void Keep_Open(const std::string& key, const std::string& name, std::string_view mode, std::unique_ptr<Tarvo_File> f) {
    output_files[key] = std::move(f);
    std::cout << "  -> " << name << " Opened as Mode: " << mode << '\n';
}

// Open_Tarvo_File, where a file made "New" is one the run appends to when
// `appended`.
std::unique_ptr<Tarvo_File> Open_In_Mode(const std::string& name, std::string_view mode, bool result,
                                         std::string* why, bool appended) {
    std::string reason;
    std::unique_ptr<Tarvo_File> f;
    if (result) {
        f = Open_Result(name, Trim_Right(mode), reason, appended);
    } else {
        errno = 0;
        if (std::FILE* fp = Open_Mode(name, Trim_Right(mode))) f = std::make_unique<Tarvo_File>(name, fp);
        else reason = Write_Failure_Reason(name, errno);
    }
    if (!f && why) *why = reason;
    return f;
}

}  // namespace

std::unique_ptr<Tarvo_File> Open_Tarvo_File(const std::string& name, std::string_view mode, bool result,
                                            std::string* why) {
    return Open_In_Mode(name, mode, result, why, false);
}

bool Open_File_Ext(std::string_view code, std::string_view ext, std::string_view mode) {
    const std::string name = std::string(Trim_Right(code)) + std::string(Trim_Right(ext));
    const std::string key(Trim_Right(ext));
    Close_Output_File(key);
    std::unique_ptr<Tarvo_File> f = Open_Tarvo_File(name, mode, Tarvo_Result_Ext(key));
    if (!f) {
        std::cout << "  -> Cannot Open " << name << " as Mode: " << mode << '\n';
        return false;
    }
    Keep_Open(key, name, mode, std::move(f));
    return true;
}

namespace {

// Test seam: VTLO_TARVO_STOP_BEFORE_SECOND_MODE=1 stops the run (SIGSTOP),
// once, where a file's first mode has failed and its second is not yet
// tried: the moment another run of the job may make the file.
void Stop_Before_Second_Mode() {
    static bool stopped = false;
    if (stopped || Get_Env_Trimmed("VTLO_TARVO_STOP_BEFORE_SECOND_MODE") != "1") return;
    stopped = true;
    std::cout.flush();
    Raise_Signal(SIGSTOP);
}

}  // namespace

bool Open_File_Ext_Or_Stop(std::string_view code, std::string_view ext, std::string_view first,
                           std::string_view second) {
    const std::string name = std::string(Trim_Right(code)) + std::string(Trim_Right(ext));
    const std::string key(Trim_Right(ext));
    Close_Output_File(key);
    const bool result = Tarvo_Result_Ext(key);
    std::string why;
    std::string_view mode = first;
    // A file that is not there when the first mode wants it ("Append",
    // "Old") may be made by another run of the job before the second mode
    // ("New") is tried: the first mode is then tried again, on that run's
    // file. Bounded: a file that comes and goes keeps no run here for long.
    for (int attempt = 0; attempt < 4; ++attempt) {
        mode = first;
        const bool absent = !File_Exists(name);
        if (std::unique_ptr<Tarvo_File> f = Open_Tarvo_File(name, first, result, &why)) {
            Keep_Open(key, name, first, std::move(f));
            return true;
        }
        if (second.empty()) break;
        Stop_Before_Second_Mode();
        const bool exists = File_Exists(name);
        std::string why_second;
        // a file appended to that is not there yet is made: appended to
        // still, as it is at the commit
        if (std::unique_ptr<Tarvo_File> f =
                Open_In_Mode(name, second, result, &why_second, Trim_Right(first) == "Append")) {
            // the first mode's failure is said as always where the second
            // opens the file: it is how a run begins a file it appends to
            std::cout << "  -> Cannot Open " << name << " as Mode: " << first << '\n';
            Keep_Open(key, name, second, std::move(f));
            return true;
        }
        const bool made_meanwhile = absent && Trim_Right(second) == "New" && File_Exists(name);
        if (!(Trim_Right(second) == "New" && exists)) {
            mode = second;
            why = why_second;
        }
        if (!made_meanwhile) break;
    }
    std::cout << "  -> Cannot Open " << name << " as Mode: " << mode << Result_Not_Written(why) << '\n';
    return false;
}

bool Read_Write_Pixel_Mask(Tarvo_File& mask, bool existing) {
    std::FILE* fp = mask.stream();
    if (!fp) return false;
    // Reading, by the one reader of text files: line k into row k, up to the
    // first line that does not read. A name that is no regular file (a
    // device that never ends, a pipe) gives no lines.
    std::vector<std::string> lines;
    if (existing && !Read_Text_Lines(mask.name(), lines)) {
        std::cout << "  -> Cannot Read " << mask.name()
                  << (Is_Regular_File(mask.name()) ? "" : ": it is no regular file") << '\n';
    }
    int32_t row = 0;
    for (std::string& line : lines) {
        if (row >= det_rows) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<int32_t> values(static_cast<std::size_t>(det_cols), 0);
        bool reading = true;
        for (int32_t c = 1; c <= det_cols; ++c) {
            const std::size_t p = static_cast<std::size_t>(c);  // after the leading blank
            if (p >= line.size() || line[p] == ' ') continue;
            if (line[p] < '0' || line[p] > '9') {
                reading = false;
                break;
            }
            values[static_cast<std::size_t>(c - 1)] = line[p] - '0';
        }
        if (!reading) break;
        ++row;
        for (int32_t c = 1; c <= det_cols; ++c) pixel_mask(row, c) = values[static_cast<std::size_t>(c - 1)];
    }
    int64_t sum = 0;
    for (int32_t r = 1; r <= det_rows; ++r)
        for (int32_t c = 1; c <= det_cols; ++c) sum += pixel_mask(r, c);
    if (sum == 0)
        for (int32_t r = 1; r <= det_rows; ++r)
            for (int32_t c = 1; c <= det_cols; ++c) pixel_mask(r, c) = 1;

    // Writing from the start, row 1 first, replacing the old content.
    std::rewind(fp);
    bool ok = true;
    std::string out(static_cast<std::size_t>(det_cols) + 1, ' ');
    for (int32_t r = 1; r <= det_rows; ++r) {
        for (int32_t c = 1; c <= det_cols; ++c) {
            const int32_t v = pixel_mask(r, c);
            out[static_cast<std::size_t>(c)] = v >= 0 && v <= 9 ? static_cast<char>('0' + v) : '*';
        }
        mask.Write_Line(out);
    }
    if (std::fflush(fp) != 0) ok = false;
    // A regular file loses what the old content had beyond the new; a device
    // has no length to cut.
    struct stat st {};
    if (::fstat(::fileno(fp), &st) == 0 && S_ISREG(st.st_mode)) {
        const long end = std::ftell(fp);
        if (end < 0 || ::ftruncate(::fileno(fp), end) != 0) ok = false;
    }
    return mask.Finish() && ok;
}

void Open_Output_Set() {
    const std::string& code = file_code;
    auto open = [&](const char* ext, const char* first, const char* second) {
        if (Open_File_Ext_Or_Stop(code, ext, first, second ? second : "")) return;
        std::cout.flush();
        throw Tarvo_Exit{1};
    };
    open(".ans", "Unknown", nullptr);
    Print_Banner(Output_File(".ans"));
    open(".col", "Append", "New");
    open(".qev", "Append", "New");
    open(".lib", "Old", "New");
    open(".flg", "Unknown", nullptr);
    open(".ubm", "Unknown", nullptr);
    open(".fly", "Unknown", nullptr);
    const bool existing = Open_File_Ext(code, ".msk", "Old");
    if (!existing) open(".msk", "Unknown", nullptr);
    Tarvo_File* mask = Output_File(".msk");
    // Kept open as a result, put in place with the others at the end of a
    // run that completes.
    const bool ok = Read_Write_Pixel_Mask(*mask, existing);
    if (!ok) {
        std::cout << "  -> Cannot Write " << code << ".msk" << Result_Not_Written(mask->reason()) << '\n';
        output_failed = true;
    }
}

}  // namespace vtlo
