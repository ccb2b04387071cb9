// Runs of result sets as the C++ tests make them: children that commit, a
// set of two results over a folder and its sub folder, what a folder holds,
// the commit records found there and their fields, and the folders two
// users share.
//
// Index (each name one meaning):
// - Start_Child(body, err): a forked child running body (its exit status
//   body's), standard error into the file err when given;
//   Child_Ended{pid}: kills and waits for it at the end of the scope;
//   test_support::Wait_Child (child_process.h) waits for it, bounded;
//   Run_Child(body, env): the wait status of body in a child, variables set;
//   Exit_Of(status): its exit status, -1 when it did not exit.
// - Signal_Pipe: a moment one process tells and another waits for.
// - Dead_Pid(): an id no process has.
// - Child_Stopped(pid): whether a process is stopped (SIGSTOP);
//   Until(done): waits, polling, up to 30 s.
// - Two_Results: run.hkl and sub/run.bxp of a folder, put_all / state.
// - All_Bytes(dir): every file under a folder, hidden ones too.
// - Record_In(dir), Records_Under(dir): the commit records of a folder.
// - Record_Fields(text), Record_Text_Of(fields): a record's NUL-ended
//   fields (result_records.h reseals an edited one).
// - Open_To_Every_User(dir): a folder every user may write (the runs of two
//   users: privilege.h, Become_User and Closed_To_Other_Users).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace test_support {

// Forks a child that runs body with its standard error in the file `err`
// (when given); its process id.
inline pid_t Start_Child(const std::function<int()>& body, const std::filesystem::path& err = {}) {
    const pid_t p = ::fork();
    if (p == 0) {
        if (!err.empty()) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
        }
        ::_exit(body());
    }
    return p;
}

// The wait status of body run in a child (test_support::Wait_Child), with
// the environment variables `env` set there first.
inline int Run_Child(const std::function<int()>& body, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return Wait_Child(Start_Child([&] {
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        return body();
    }));
}

// The exit status of a child's wait status; -1 when it did not exit (a
// signal ended it, or it was killed for not ending in time).
inline int Exit_Of(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

// Ends the child (killed, and waited for) at the end of the scope, where a
// failed assertion left it running or stopped.
struct Child_Ended {
    const pid_t& p;
    ~Child_Ended() {
        if (p > 0 && ::waitpid(p, nullptr, WNOHANG) == 0) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    }
};

// A line a child writes into a pipe: the moment a parent waits for.
struct Signal_Pipe {
    int fd[2];
    Signal_Pipe() { (void)!::pipe(fd); }
    ~Signal_Pipe() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    Signal_Pipe(const Signal_Pipe&) = delete;
    Signal_Pipe& operator=(const Signal_Pipe&) = delete;
    void tell() const { (void)!::write(fd[1], "x", 1); }
    bool wait() const {
        char c;
        return ::read(fd[0], &c, 1) == 1;
    }
};

// A process id that no process has: a child that has ended and been waited for.
inline pid_t Dead_Pid() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    int st = 0;
    ::waitpid(p, &st, 0);
    return p;
}

// Whether the process is stopped (state T of /proc/<pid>/stat).
inline bool Child_Stopped(pid_t p) {
    const std::string s = slurp("/proc/" + std::to_string(p) + "/stat");
    const std::size_t at = s.rfind(") ");
    return at != std::string::npos && at + 2 < s.size() && s[at + 2] == 'T';
}

// Waits (up to 30 s) until `done` says so.
inline bool Until(const std::function<bool()>& done) {
    for (int ms = 0; ms < 30000; ms += 5) {
        if (done()) return true;
        ::usleep(5000);
    }
    return false;
}

// The set of two results in a folder and its sub folder, each holding
// `text` and the result's name.
struct Two_Results {
    std::filesystem::path top;
    std::vector<std::filesystem::path> targets;
    explicit Two_Results(const std::filesystem::path& dir) : top(dir) {
        std::filesystem::create_directories(dir / "sub");
        targets = {dir / "run.hkl", dir / "sub" / "run.bxp"};
    }
    void put_all(const std::string& text) const {
        for (const std::filesystem::path& t : targets) put(t, text + " " + t.filename().string() + "\n");
    }
    // the text every result holds, or "mix"
    std::string state() const {
        std::string found;
        for (const std::filesystem::path& t : targets) {
            std::string s = slurp(t);
            const std::string end = " " + t.filename().string() + "\n";
            if (s.size() <= end.size() || s.compare(s.size() - end.size(), end.size(), end) != 0) return "mix";
            s.resize(s.size() - end.size());
            if (!found.empty() && s != found) return "mix";
            found = s;
        }
        return found;
    }
};

// The bytes of every file under the folder (hidden ones too), by its name
// relative to it.
inline std::map<std::string, std::string> All_Bytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) m[std::filesystem::relative(e.path(), dir).string()] = slurp(e.path());
    return m;
}

// The commit record of the folder ("" when there is none).
inline std::filesystem::path Record_In(const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".result_set", 0) == 0) return e.path();
    return {};
}

// The commit records under the folder, sorted.
inline std::vector<std::filesystem::path> Records_Under(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".result_set", 0) == 0) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// The fields of a record's text (NUL-ended), and the text of fields.
inline std::vector<std::string> Record_Fields(const std::string& text) {
    std::vector<std::string> f;
    for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
        f.push_back(text.substr(at, end - at));
    return f;
}

inline std::string Record_Text_Of(const std::vector<std::string>& f) {
    std::string t;
    for (const std::string& one : f) t += one + '\0';
    return t;
}

// The folder, its sub folders and its files open to every user: an
// experiment folder a group shares.
inline void Open_To_Every_User(const std::filesystem::path& dir) {
    ::chmod(dir.c_str(), 0777);
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        ::chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
}

}  // namespace test_support
