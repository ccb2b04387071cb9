// The operating-system services: file names and folders, the environment,
// programs run without a shell, files on the disk, the processes of this
// host, signals and the clock (contract in vtlo_platform.h).
#include "runtime/vtlo_platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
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

namespace {

std::string Folder_Holding(const std::string& name);

// Makes the one folder `name` (its folder there): where that folder shares
// its bits, the new one is made under a hidden name of its own, given them,
// and only then named, so that no run of another user finds it without them
// (and makes a file in it that its sharing would not reach). False, errno
// set, when it is not there afterwards.
bool Make_One_Folder(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (Folder_Shared_Bits(Folder_Holding(name), Shared_Folder_Bits) == 0) {
        if (::mkdir(name.c_str(), 0777) == 0 || (errno == EEXIST && fs::is_directory(name, ec))) return true;
        return false;
    }
    static std::atomic<unsigned> count{0};
    std::string base = Path_Filename(name);
    if (base.size() > 200) base.resize(200);
    std::string made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = Path_Directory(name) + "." + base + ".dir" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        if (::mkdir(made.c_str(), 0777) == 0) break;
        if (errno != EEXIST) return false;
        made.clear();
    }
    if (made.empty()) return false;
    (void)Share_With_Folder(made, Shared_Folder_Bits);
    if (::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    const int err = errno;
    ::rmdir(made.c_str());
    if (err == EEXIST) {
        // another run made it meanwhile
        if (fs::is_directory(name, ec)) return true;
        errno = EEXIST;
        return false;
    }
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
        errno = err;
        return false;
    }
    // a file system that names nothing this way: made, then given its bits
    if (::mkdir(name.c_str(), 0777) == 0) {
        (void)Share_With_Folder(name, Shared_Folder_Bits);
        return true;
    }
    return errno == EEXIST && fs::is_directory(name, ec);
}

}  // namespace

bool Make_Directories(std::string_view path) {
    std::string_view p = Trim_Right(path);
    if (p.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // the folders missing, innermost first
    std::vector<fs::path> missing;
    for (fs::path at = fs::path(std::string(p)).lexically_normal(); !at.empty(); at = at.parent_path()) {
        if (fs::exists(fs::symlink_status(at, ec)) || at == at.parent_path()) break;
        if (!at.filename().empty() && at.filename() != "." && at.filename() != "..") missing.push_back(at);
    }
    // outermost first: each takes what its own folder, made by then, shares
    int err = 0;
    for (auto at = missing.rbegin(); at != missing.rend() && err == 0; ++at)
        if (!Make_One_Folder(at->string())) err = errno;
    if (fs::is_directory(std::string(p), ec)) return true;
    if (err == 0) {
        // a name the walk above does not take apart (one with ".." that
        // climbs over a link, say)
        std::error_code made;
        fs::create_directories(std::string(p), made);
        if (fs::is_directory(std::string(p), ec)) return true;
        err = made && made.category() == std::generic_category() ? made.value() : ENOTDIR;
    }
    // why, for the caller's message
    errno = err;
    return false;
}

// ---- Files and folders a run makes in a folder others may write ----

namespace {

// The name without the separators at its end (the root stays "/").
std::string Without_End_Separators(std::string_view path) {
    std::string name(path);
    while (name.size() > 1 && is_sep(name.back())) name.pop_back();
    return name;
}

// The folder that holds the name: what comes before its last separator
// (the root for "/x"), else the working folder.
std::string Folder_Holding(const std::string& name) {
    std::string dir = Without_End_Separators(Path_Directory(Without_End_Separators(name)));
    return dir.empty() ? std::string(".") : dir;
}

// What a refusal of the path may come from: the node of the name itself,
// then the folder the name gives (none for a bare name: the working folder
// is not this run's to have made).
std::vector<std::string> Shared_Candidates(const std::string& path) {
    const std::string name = Without_End_Separators(path);
    std::vector<std::string> out{name};
    if (!Path_Directory(name).empty()) out.push_back(Folder_Holding(name));
    return out;
}

// The bits a node of another user lacks that its folder shares: 0 for a
// node that is not a regular file or a folder, or that lacks none.
unsigned Bits_Not_Shared(const std::string& name, const File_Node& node) {
    using K = File_Node::Kind;
    if (node.kind != K::Regular && node.kind != K::Folder) return 0;
    const unsigned wanted = node.kind == K::Folder ? Shared_Folder_Bits : Shared_File_Bits;
    return Folder_Shared_Bits(Folder_Holding(name), wanted) & ~node.mode;
}

// Whether a refusal (`error`) of the path may come from a file or folder of
// another user that its run has just made and is giving its mode: one made
// or changed in the last second that lacks the bits its folder shares.
bool Shared_Mode_Pending(const std::string& path, int error) {
    if (error != EACCES && error != EPERM) return false;
    const int64_t now = Wall_Time_Ns();
    for (const std::string& name : Shared_Candidates(path)) {
        const File_Node node = Node_Of(name.c_str());
        if (!node.exists || node.owner == Own_User()) continue;
        if ((Bits_Not_Shared(name, node) & 0222u) != 0 && now - node.status_ns < 1000000000LL) return true;
    }
    return false;
}

// "g+w", "g+rw,o+rw": the chmod of the bits.
std::string Chmod_Words(unsigned bits) {
    std::string out;
    for (const auto& [who, shift] : {std::pair<char, int>{'g', 3}, {'o', 0}}) {
        const unsigned b = (bits >> shift) & 7u;
        if (b == 0) continue;
        if (!out.empty()) out += ',';
        out += who;
        out += '+';
        if (b & 4u) out += 'r';
        if (b & 2u) out += 'w';
        if (b & 1u) out += 'x';
    }
    return out;
}

}  // namespace

unsigned Folder_Shared_Bits(const std::string& folder, unsigned wanted) {
    const File_Node f = Node_Of(folder.empty() ? "." : folder.c_str(), true);
    if (f.kind != File_Node::Kind::Folder) return 0;
    const unsigned users = ((f.mode & 020u) ? 070u : 0u) | ((f.mode & 002u) ? 007u : 0u);
    return wanted & users;
}

bool Share_Open_With_Folder(int fd, const std::string& path, unsigned wanted) {
    const File_Node node = Node_Of_Open(fd);
    if (!node.exists) return false;
    using K = File_Node::Kind;
    // a link of the name leads to a file of another folder, which this
    // folder's sharing does not rule
    if (Node_Of(Without_End_Separators(path).c_str()).kind == K::Link) return true;
    const unsigned add = Folder_Shared_Bits(Folder_Holding(path), wanted) & ~node.mode;
    if (add == 0) return true;
    if ((node.kind != K::Regular && node.kind != K::Folder) || node.owner != Own_User()) return false;
    return ::fchmod(fd, static_cast<mode_t>(node.mode | add)) == 0;
}

bool Share_With_Folder(const std::string& path, unsigned wanted) {
    const std::string name = Without_End_Separators(path);
    const File_Node node = Node_Of(name.c_str());
    using K = File_Node::Kind;
    if (!node.exists) return false;
    if (node.kind == K::Link) return true;
    if ((Folder_Shared_Bits(Folder_Holding(name), wanted) & ~node.mode) == 0) return true;
    if ((node.kind != K::Regular && node.kind != K::Folder) || node.owner != Own_User()) return false;
    // changed through a file opened on the node that was looked at, so that
    // a name made another meanwhile is not followed
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const unsigned add = Folder_Shared_Bits(Folder_Holding(name), wanted) & ~node.mode;
        return ::chmod(name.c_str(), static_cast<mode_t>(node.mode | add)) == 0;
    }
    const bool ok = Node_Of_Open(fd).same_file(node) && Share_Open_With_Folder(fd, name, wanted);
    ::close(fd);
    return ok;
}

namespace {

// Open_Shared without making the file first.
bool Open_And_Share(const std::string& path, const std::function<bool(int* fd)>& open, unsigned wanted) {
    // a file or folder another user's run has just made is given its mode
    // at once: its open is tried again, up to about a fifth of a second
    for (int attempt = 0;; ++attempt) {
        int fd = -1;
        errno = 0;
        if (open(&fd)) {
            (void)(fd >= 0 ? Share_Open_With_Folder(fd, path, wanted) : Share_With_Folder(path, wanted));
            errno = 0;
            return true;
        }
        const int err = errno;
        if (attempt >= 20 || !Shared_Mode_Pending(path, err)) {
            errno = err;
            return false;
        }
        Sleep_Milliseconds(10);
    }
}

}  // namespace

int Create_Shared_File(const std::string& path, bool read_too) {
    const std::string folder = Folder_Holding(path);
    const unsigned bits = Folder_Shared_Bits(folder, Shared_File_Bits);
    if (bits != 0) {
        // made without a name, given its bits, then named: no run finds the
        // name without them, and a run killed meanwhile leaves nothing
        const int fd = ::open(folder.c_str(), O_TMPFILE | (read_too ? O_RDWR : O_WRONLY) | O_CLOEXEC, static_cast<mode_t>(Shared_File_Bits));
        if (fd >= 0) {
            const File_Node node = Node_Of_Open(fd);
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            if (node.exists && ::fchmod(fd, static_cast<mode_t>(node.mode | bits)) == 0 &&
                ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return fd;
            const int err = errno;
            ::close(fd);
            // the name is taken, or the folder refuses it: as an open would say
            if (err == EEXIST || err == EACCES || err == EPERM || err == ENOSPC || err == EDQUOT || err == EROFS ||
                err == ENAMETOOLONG) {
                errno = err;
                return -1;
            }
        }
        // a file system without files made so (or no /proc): made under its
        // name, then given its bits
    }
    int made = -1;
    (void)Open_And_Share(path, [&](int* fd) {
        made = *fd = Create_Exclusive(path, Shared_File_Bits, read_too);
        return made >= 0;
    }, Shared_File_Bits);
    return made;
}

bool Open_Shared(const std::string& path, const std::function<bool(int* fd)>& open, unsigned wanted) {
    // a file not there yet is made first, with its bits, so that the open
    // finds it with them (Create_Shared_File); another run may make it
    // meanwhile
    if (wanted == Shared_File_Bits && Folder_Shared_Bits(Folder_Holding(path), wanted) != 0 &&
        !Node_Of(Without_End_Separators(path).c_str()).exists) {
        const int err = errno;
        const int fd = Create_Shared_File(path);
        if (fd >= 0) ::close(fd);
        errno = err;
    }
    return Open_And_Share(path, open, wanted);
}

int Open_Shared_File(const std::string& path, int flags) {
    // made to be read too on the descriptor that made it: never opened
    // again by a name another run may have changed meanwhile
    if ((flags & O_CREAT) && (flags & O_EXCL)) return Create_Shared_File(path, (flags & O_ACCMODE) != O_WRONLY);
    int made = -1;
    const auto open = [&](int* fd) {
        made = *fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(Shared_File_Bits));
        return made >= 0;
    };
    // an open that cannot make the file does not make it first either
    (void)((flags & O_CREAT) ? Open_Shared(path, open) : Open_And_Share(path, open, Shared_File_Bits));
    return made;
}

bool Open_Shared_Stream(std::ofstream& file, const std::string& path, std::ios::openmode mode) {
    return Open_Shared(path, [&](int*) {
        file.open(path, mode);
        return file.is_open();
    });
}

std::string Not_Shared_Note(const std::string& path, int error, bool removable) {
    if (error != EACCES && error != EPERM) return {};
    for (const std::string& name : Shared_Candidates(path)) {
        const File_Node node = Node_Of(name.c_str());
        if (!node.exists) continue;
        if (node.owner == Own_User()) return {};
        const unsigned missing = Bits_Not_Shared(name, node);
        if ((missing & 0222u) == 0) continue;
        const bool g = (missing & 070u) != 0, o = (missing & 007u) != 0;
        const std::string who = g && o ? "the folder's group and other users"
                                : g    ? "the folder's group"
                                       : "the folder's other users";
        return "; " + name + " is a " + (node.kind == File_Node::Kind::Folder ? "folder" : "file") + " of " +
               User_Words(node.owner) + " that " + who + " may not write: its owner may make it " +
               (g && !o ? "group-writable" : "writable for them") + " (chmod " + Chmod_Words(missing) + " " + name +
               ")" + (removable ? ", or remove it" : "");
    }
    return {};
}

std::string User_Words(unsigned uid) {
    const std::string name = User_Name(uid);
    return name.empty() ? "the user of uid " + std::to_string(uid)
                        : "user " + name + " (uid " + std::to_string(uid) + ")";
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
        out_fd = Open_Shared_File(stdout_file, O_WRONLY | O_CREAT | O_TRUNC);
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

namespace {

std::atomic<bool> standard_output_failure_seen{false};

// Why a write to a file fails, from the process's file-size limit (for a
// regular file of `size` bytes; nullptr: no regular file) and the disk it
// lies on (its statvfs; nullptr: not told); "" when neither shows.
std::string Limit_Or_Disk_Failure(const uint64_t* size, const struct statvfs* fs) {
    struct rlimit lim{};
    if (size && ::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(*size) >= lim.rlim_cur)
        return System_Reason(EFBIG);
    if (fs) {
        if (fs->f_flag & ST_RDONLY) return System_Reason(EROFS);
        if (fs->f_bavail == 0 || fs->f_favail == 0) return System_Reason(ENOSPC);
    }
    return {};
}

}  // namespace

bool Standard_Output_Failed() {
    std::cout.flush();
    // cout writes through stdout: a failed write shows in either.
    const bool failed = !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (failed) standard_output_failure_seen.store(true);
    return failed;
}

bool Standard_Output_Failure_Seen() { return standard_output_failure_seen.load(); }

std::string Standard_Output_Reason() {
    constexpr int fd = 1;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return System_Reason(errno);
    // a write of no bytes writes nothing, and a device that refuses every
    // write (/dev/full) refuses it too
    if (::write(fd, "", 0) < 0) return System_Reason(errno);
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        struct pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) return System_Reason(EPIPE);
        return {};
    }
    if (!S_ISREG(st.st_mode)) return {};
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    struct statvfs fs{};
    return Limit_Or_Disk_Failure(&size, ::fstatvfs(fd, &fs) == 0 ? &fs : nullptr);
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

int64_t Wall_Time_Ns() {
    struct timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Cpu_Time() {
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1.0e-9;
}

double Load_Average() {
    double load[1] = {0.0};
    return ::getloadavg(load, 1) == 1 && load[0] >= 0.0 ? load[0] : -1.0;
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

std::size_t Read_Up_To(int fd, char* p, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = ::read(fd, p + got, n - got);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        got += static_cast<std::size_t>(k);
    }
    return got;
}

int Open_Reading(const std::string& path, bool follow) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

int Open_Writing(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); }

int Open_Or_Create(const std::string& path, unsigned mode) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int Create_Exclusive(const std::string& path, unsigned mode, bool read_too) {
    return ::open(path.c_str(), O_CREAT | O_EXCL | (read_too ? O_RDWR : O_WRONLY) | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

std::FILE* Open_Shared_Fdopen(const std::string& path, int flags, const char* stream_mode) {
    const int fd = Open_Shared_File(path, flags);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, stream_mode);
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

bool Close_File(int fd) { return fd >= 0 && ::close(fd) == 0; }

bool Remove_Name(const char* path) { return ::unlink(path) == 0; }

bool Set_File_Mode(const std::string& path, unsigned mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

bool Set_Open_File_Mode(int fd, unsigned mode) { return ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0; }

bool May_Write_In(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

namespace {

File_Node Node_From(const struct stat& st) {
    File_Node n;
    n.exists = true;
    const mode_t m = st.st_mode;
    n.kind = S_ISREG(m)    ? File_Node::Kind::Regular
             : S_ISDIR(m)  ? File_Node::Kind::Folder
             : S_ISLNK(m)  ? File_Node::Kind::Link
             : S_ISCHR(m)  ? File_Node::Kind::Char_Device
             : S_ISBLK(m)  ? File_Node::Kind::Block_Device
             : S_ISFIFO(m) ? File_Node::Kind::Pipe
             : S_ISSOCK(m) ? File_Node::Kind::Socket
                           : File_Node::Kind::Other;
    n.device = static_cast<uint64_t>(st.st_dev);
    n.inode = static_cast<uint64_t>(st.st_ino);
    n.size = static_cast<uint64_t>(st.st_size);
    n.owner = static_cast<unsigned>(st.st_uid);
    n.mode = static_cast<unsigned>(st.st_mode & 07777);
    n.links = static_cast<uint64_t>(st.st_nlink);
    n.changed_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + static_cast<int64_t>(st.st_mtim.tv_nsec);
    n.status_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000LL + static_cast<int64_t>(st.st_ctim.tv_nsec);
    return n;
}

std::atomic<void (*)(int)> on_sync{nullptr};
std::atomic<int (*)(int)> fail_sync{nullptr};

// The error the test seam gives the sync of fd (0: none); errno is set to it.
bool Sync_Refused(int fd) {
    auto hook = fail_sync.load();
    const int err = hook ? hook(fd) : 0;
    if (err != 0) errno = err;
    return err != 0;
}

void Synced(int fd) {
    if (auto hook = on_sync.load()) hook(fd);
}

}  // namespace

File_Node Node_Of(const char* path, bool follow) {
    struct stat st{};
    if ((follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0) return {};
    return Node_From(st);
}

File_Node Node_Of_Open(int fd) {
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return Node_From(st);
}

unsigned Own_User() { return static_cast<unsigned>(::geteuid()); }

std::string User_Name(unsigned uid) {
    struct passwd pw{};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_name)
        return {};
    return pw.pw_name;
}

bool Sync_File_Data(int fd) {
    if (Sync_Refused(fd)) return false;
    int r;
    do r = ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    if (r != 0) return false;
    Synced(fd);
    return true;
}

bool Sync_Path_Data(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = Sync_File_Data(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool Sync_Folder(const char* folder) {
    const int fd = ::open(folder[0] == '\0' ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (Sync_Refused(fd)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    const int err = errno;
    if (r == 0) Synced(fd);
    ::close(fd);
    if (r != 0) errno = err;
    return r == 0;
}

void Start_Writeback(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

void Platform_On_Sync(void (*hook)(int fd)) { on_sync.store(hook); }

void Platform_Fail_Sync(int (*hook)(int fd)) { fail_sync.store(hook); }

bool Lock_File(int fd) {
    int r;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

namespace {

struct flock Whole_File(short type) {
    struct flock lk{};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;
    return lk;
}

std::atomic<int (*)(int)> fail_lock{nullptr};

// The error the test seam gives the lock of fd (0: none); errno is set to it.
bool Lock_Refused(int fd) {
    auto hook = fail_lock.load();
    const int err = hook ? hook(fd) : 0;
    if (err != 0) errno = err;
    return err != 0;
}

}  // namespace

void Platform_Fail_Lock(int (*hook)(int fd)) { fail_lock.store(hook); }

bool Try_Lock_Record(int fd, long* holder) {
    if (holder) *holder = 0;
    if (Lock_Refused(fd)) return false;
    struct flock lk = Whole_File(F_WRLCK);
    int r;
    do r = ::fcntl(fd, F_SETLK, &lk);
    while (r != 0 && errno == EINTR);
    if (r == 0) return true;
    const int err = errno;
    struct flock who = Whole_File(F_WRLCK);
    if (holder && (err == EAGAIN || err == EACCES) && ::fcntl(fd, F_GETLK, &who) == 0 && who.l_type != F_UNLCK)
        *holder = static_cast<long>(who.l_pid);
    errno = err;
    return false;
}

bool Rewrite_File(int fd, const void* p, std::size_t n) {
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && Write_All(fd, p, n);
}

std::string Read_System_File(const std::string& path) {
    const int fd = Open_Reading(path);
    if (fd < 0) return {};
    char buf[4096];
    const std::size_t got = Read_Up_To(fd, buf, sizeof buf);
    ::close(fd);
    return std::string(buf, got);
}

std::string System_Reason(int error) {
    char buf[256];
    // the GNU strerror_r gives its text, which may not be buf
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return text ? std::string(text) : std::string("error ") + std::to_string(error);
}

std::string Write_Failure_Probe(const std::string& path) {
    struct stat st{};
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const uint64_t size = regular ? static_cast<uint64_t>(st.st_size) : 0;
    std::string folder = Path_Directory(path);
    if (folder.empty()) folder = ".";
    struct statvfs fs{};
    return Limit_Or_Disk_Failure(regular ? &size : nullptr, ::statvfs(folder.c_str(), &fs) == 0 ? &fs : nullptr);
}

std::string Write_Failure_Reason(const std::string& path, int error) {
    std::string reason = Write_Failure_Probe(path);
    if (reason.empty() && error != 0) reason = System_Reason(error) + Not_Shared_Note(path, error);
    return reason;
}

long Process_Id() { return static_cast<long>(::getpid()); }

namespace {

// The state letter of the process (field 3 of /proc/<pid>/stat), '\0' when
// the system does not say.
char Process_State(long pid) {
    if (pid <= 0) return '\0';
    const std::string line = Read_System_File("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return '\0';
    const std::size_t state = line.find_first_not_of(' ', name_end + 1);
    return state == std::string::npos ? '\0' : line[state];
}

}  // namespace

bool Process_Alive(long pid) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    // a process that has ended and waits only to be waited for (a zombie:
    // state Z, field 3 of /proc/<pid>/stat) runs no more
    const char state = Process_State(pid);
    if (state == '\0') return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
    return state != 'Z' && state != 'X';
}

bool Process_Stopped(long pid) {
    const char state = Process_State(pid);
    return state == 'T' || state == 't';
}

bool Process_User(long pid, unsigned& uid) {
    if (pid <= 0) return false;
    struct stat st{};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return false;
    uid = static_cast<unsigned>(st.st_uid);
    return true;
}

bool Process_Signalable(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != EPERM;
}

bool Process_Has_Open(long pid, const File_Node& node) {
    if (pid <= 0 || !node.exists) return false;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        struct stat st{};
        if (::stat(it->path().c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == node.device &&
            static_cast<uint64_t>(st.st_ino) == node.inode)
            return true;
    }
    return false;
}

std::string Process_Start(long pid) {
    const std::string line = Read_System_File("/proc/" + std::to_string(pid) + "/stat");
    // the program's name, in parentheses, may hold blanks and parentheses
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return {};
    std::size_t at = name_end + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        if (field == 22) {
            const std::string f = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (f.empty() || f.find_first_not_of("0123456789") != std::string::npos) return {};
            return f;
        }
        if (end == std::string::npos) return {};
        at = end;
    }
    return {};
}

const std::string& Boot_Id() {
    static const std::string id = [] {
        std::string t = Read_System_File("/proc/sys/kernel/random/boot_id");
        while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
        return t;
    }();
    return id;
}

std::string Host_Name() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "?";
    return host;
}

Signal_Block::Signal_Block(const int* signals, std::size_t count) {
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t k = 0; k < count; ++k) sigaddset(&set, signals[k]);
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

Signal_Block::~Signal_Block() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool Signal_At_Default(int sig) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) != 0) return false;
    return !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
}

void Install_Signal_Handler(int sig, void (*handler)(int)) {
    struct sigaction act{};
    act.sa_handler = handler;
    sigfillset(&act.sa_mask);
    // no SA_RESETHAND: with it, a second signal that comes between the
    // first one's delivery and the handler's mask finds the default action,
    // and the process ends before its handler ran
    act.sa_flags = 0;
    (void)::sigaction(sig, &act, nullptr);
}

void Default_Signal(int sig) {
    struct sigaction act{};
    act.sa_handler = SIG_DFL;
    sigemptyset(&act.sa_mask);
    (void)::sigaction(sig, &act, nullptr);
}

void Ignore_Signal(int sig) {
    struct sigaction act{};
    act.sa_handler = SIG_IGN;
    sigemptyset(&act.sa_mask);
    (void)::sigaction(sig, &act, nullptr);
}

void Raise_Signal(int sig) { ::raise(sig); }

void Sleep_Milliseconds(int ms) {
    struct timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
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
