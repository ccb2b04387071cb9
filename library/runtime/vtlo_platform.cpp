// The operating-system services: file names and folders, the environment,
// programs run without a shell, and the clock (contract in vtlo_platform.h).
#include "runtime/vtlo_platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

std::size_t last_sep(std::string_view path) { return path.find_last_of("/\\"); }

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The file to execute for a program name: the name itself when it holds a
// "/", else the first executable regular file of that name in a folder of
// PATH. The search is done here rather than by execvp, which would hand a
// file that is not a program to the shell.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    std::optional<std::string> path = Get_Env("PATH");
    std::string folders = path ? *path : std::string("/usr/local/bin:/usr/bin:/bin");
    std::size_t from = 0;
    while (from <= folders.size()) {
        std::size_t end = folders.find(':', from);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(from, end - from);
        if (folder.empty()) folder = ".";  // an empty entry is the current folder
        std::string candidate = Join_Path(folder, name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = end + 1;
    }
    return {};
}

}  // namespace

// ---- Paths ----

std::string Path_Directory(std::string_view path) {
    std::size_t i = last_sep(path);
    if (i == std::string_view::npos) return {};
    return std::string(path.substr(0, i + 1));
}

std::string Path_Filename(std::string_view path) {
    std::size_t i = last_sep(path);
    if (i == std::string_view::npos) return std::string(path);
    return std::string(path.substr(i + 1));
}

std::string Join_Path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !is_sep(out.back())) out += '/';
    out += name;
    return out;
}

bool Folder_Exists(std::string_view path) {
    std::string_view p = Trim_Right(path);
    if (p.empty()) return false;
    std::string name(p);
    // A trailing separator of either kind names the same folder.
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
}

bool File_Exists(std::string_view path) {
    std::string_view p = Trim_Right(path);
    if (p.empty()) return false;
    std::error_code ec;
    auto st = std::filesystem::status(std::string(p), ec);
    if (ec) return false;
    return std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string Input_File_Problem(std::string_view path, std::string_view missing) {
    const std::string name(Trim_Right(path));
    std::error_code ec;
    const auto st = name.empty() ? std::filesystem::file_status{} : std::filesystem::status(name, ec);
    if (name.empty() || !std::filesystem::exists(st)) return std::string(missing);
    if (std::filesystem::is_directory(st)) return "is a folder";
    if (!std::filesystem::is_regular_file(st)) return "is not a regular file";
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return "cannot be read";
    std::fclose(f);
    return {};
}

std::string Working_Folder() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string(".") : here.string();
}

bool Make_Directories(std::string_view path) {
    std::string_view p = Trim_Right(path);
    if (p.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::string(p), ec);
    return std::filesystem::is_directory(std::string(p), ec);
}

bool Is_Regular_File(std::string_view path) {
    std::string_view p = Trim_Right(path);
    if (p.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::string(p), ec);
}

std::string Temp_Beside_Prefix(std::string_view target) {
    // the pid and the count must still fit in a base name of 255 bytes
    std::string base = std::filesystem::path(std::string{target}).filename().string();
    if (base.size() > 200) base.resize(200);
    return "." + base + ".tmp";
}

std::string Next_Temp_Beside(std::string_view target) {
    namespace fs = std::filesystem;
    if (target.empty()) return "";
    static std::atomic<unsigned> counter{0};
    const fs::path dir = fs::path(std::string{target}).parent_path();
    const std::string base = Temp_Beside_Prefix(target) + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    return (dir.empty() ? fs::path(base) : dir / base).string();
}

bool Replace_By(std::string_view from, std::string_view target) {
    return Replace_By(std::string(from).c_str(), std::string(target).c_str());
}

bool Replace_By(const char* from, const char* target) {
    struct stat st{};
    if (::lstat(target, &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    return std::rename(from, target) == 0;
}

bool Is_Safe_Basename(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

std::string Safe_Basename(std::string_view name) {
    std::string_view s = Trim_Both(name);
    if (s.find('\0') != std::string_view::npos) return {};
    std::size_t i = last_sep(s);
    if (i != std::string_view::npos) s = s.substr(i + 1);
    s = Trim_Both(s);
    if (!Is_Safe_Basename(s)) return {};
    return std::string(s);
}

// ---- Environment ----

std::optional<std::string> Get_Env(std::string_view name) {
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
        return std::nullopt;
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::string Get_Env_Trimmed(std::string_view name) {
    const std::optional<std::string> v = Get_Env(name);
    return v ? std::string(Trim_Right(*v)) : std::string();
}

std::string Temp_Folder() {
    // A variable that is unset, empty or only blanks is skipped; the value
    // used is trimmed of surrounding blanks.
    for (const char* var : {"TEMP", "TMP", "USERPROFILE"}) {
        auto v = Get_Env(var);
        if (!v) continue;
        const std::string_view t = Trim_Both(*v);
        if (t.empty()) continue;
        return std::string(t);
    }
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    if (ec || p.empty()) return "/tmp";
    return p.string();
}

// ---- Processes ----

int Run_Program(const std::vector<std::string>& argv, const std::string& stdout_file, std::string* error) {
    if (error) error->clear();
    if (argv.empty() || argv[0].empty()) {
        set_error(error, "Run_Program: no program given");
        return -1;
    }
    for (const auto& a : argv) {
        if (a.find('\0') != std::string::npos) {
            set_error(error, "Run_Program: an argument holds a NUL character");
            return -1;
        }
    }

    const std::string program = find_program(argv[0]);
    if (program.empty()) {
        set_error(error, "Run_Program: cannot run " + argv[0] + ": not found on PATH");
        return -1;
    }

    // Everything the child needs is made before fork: after it, the child only
    // calls dup2, exec, write and _exit.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int out_fd = -1;
    if (!stdout_file.empty()) {
        out_fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_fd < 0) {
            set_error(error, "Run_Program: cannot open " + stdout_file + " for writing: " + std::strerror(errno));
            return -1;
        }
    }

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent reads end of file.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        set_error(error, std::string("Run_Program: pipe failed: ") + std::strerror(errno));
        if (out_fd >= 0) ::close(out_fd);
        return -1;
    }

    pid_t pid = ::fork();
    if (pid < 0) {
        set_error(error, std::string("Run_Program: fork failed: ") + std::strerror(errno));
        ::close(report[0]);
        ::close(report[1]);
        if (out_fd >= 0) ::close(out_fd);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        if (out_fd >= 0 && ::dup2(out_fd, STDOUT_FILENO) < 0) {
            int e = errno;
            (void)!::write(report[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execv(program.c_str(), args.data());
        int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }

    ::close(report[1]);
    if (out_fd >= 0) ::close(out_fd);
    int child_errno = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    pid_t w;
    do {
        w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) {
        set_error(error, std::string("Run_Program: waitpid failed: ") + std::strerror(errno));
        return -1;
    }
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        set_error(error, "Run_Program: cannot run " + argv[0] + ": " + std::strerror(child_errno));
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        set_error(error, argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status)));
        return -1;
    }
    set_error(error, "Run_Program: " + argv[0] + " ended abnormally");
    return -1;
}

// ---- Clock ----

bool Standard_Output_Failed() {
    std::cout.flush();
    // cout writes through stdout: a failed write shows in either.
    return !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
}

int Program_Exit_Status(int status) {
    if (!Standard_Output_Failed()) return status;
    std::cerr << " => Error writing standard output" << std::endl;
    return 1;
}

// ---- Files in memory ----

File_View::File_View(std::FILE* fp, long long offset) {
    if (!fp || offset < 0) return;
    const int fd = ::fileno(fp);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || offset >= static_cast<long long>(st.st_size)) return;
    const long page = ::sysconf(_SC_PAGE_SIZE);
    if (page <= 0) return;
    const long long base = offset / page * page;
    const std::size_t length = static_cast<std::size_t>(static_cast<long long>(st.st_size) - base);
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(base));
    if (m == MAP_FAILED) return;
    ::madvise(m, length, MADV_SEQUENTIAL);
    map_ = m;
    map_size_ = length;
    data_ = static_cast<const char*>(m) + (offset - base);
    size_ = static_cast<std::size_t>(static_cast<long long>(st.st_size) - offset);
}

File_View::~File_View() {
    if (map_) ::munmap(map_, map_size_);
}

double Cpu_Time() {
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1.0e-9;
}

bool Write_All(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

double Thread_Cpu_Time() {
    timespec ts{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return Cpu_Time();
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1.0e-9;
}

Date_Time_Value Local_Date_Time() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    time_t secs = ts.tv_sec;
    ::localtime_r(&secs, &tm);
    Date_Time_Value v;
    v.year = tm.tm_year + 1900;
    v.month = tm.tm_mon + 1;
    v.day = tm.tm_mday;
    v.hour = tm.tm_hour;
    v.minute = tm.tm_min;
    v.second = tm.tm_sec;
    v.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return v;
}

}  // namespace vtlo
