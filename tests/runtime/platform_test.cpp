// The platform layer: paths, folders, environment, running programs, clock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& tag) {
    fs::path p = fs::temp_directory_path() / ("vtlo_platform_test_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets or unsets variables for one test and puts them back afterwards.
class Env_Guard {
public:
    explicit Env_Guard(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~Env_Guard() {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i]) ::setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else ::unsetenv(names_[i].c_str());
        }
    }

private:
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace

TEST(Paths, SplitAndJoin) {
    struct Split {
        std::string path, dir, file;
    };
    const std::vector<Split> splits = {
        {"a/b/c.txt", "a/b/", "c.txt"}, {"a\\b\\c.txt", "a\\b\\", "c.txt"}, {"a/b\\c", "a/b\\", "c"},
        {"c.txt", "", "c.txt"},         {"", "", ""},                      {"/", "/", ""},
        {"dir/", "dir/", ""},           {"/abs/x", "/abs/", "x"},
    };
    for (const auto& s : splits) {
        SCOPED_TRACE(s.path);
        EXPECT_EQ(Path_Directory(s.path), s.dir);
        EXPECT_EQ(Path_Filename(s.path), s.file);
    }
    struct Join {
        std::string folder, name, joined;
    };
    const std::vector<Join> joins = {
        {"data", "x.db", "data/x.db"}, {"data/", "x.db", "data/x.db"}, {"data\\", "x.db", "data\\x.db"},
        {"", "x.db", "x.db"},          {"/", "x", "/x"},               {"a/b", "c/d", "a/b/c/d"},
    };
    for (const auto& j : joins) EXPECT_EQ(Join_Path(j.folder, j.name), j.joined);
}

TEST(Paths, FilesAndFolders) {
    fs::path dir = scratch("files");
    fs::path file = dir / "f.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(File_Exists(file.string()));
    EXPECT_TRUE(File_Exists(file.string() + "  ")) << "trailing blanks ignored";
    EXPECT_FALSE(File_Exists(dir.string())) << "a folder is not a file";
    EXPECT_FALSE(File_Exists((dir / "none").string()));
    EXPECT_FALSE(File_Exists(""));

    // Why a name cannot be read as an input file, in the words of a message.
    fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(file, dir / "to_file");
    fs::create_symlink(dir, dir / "to_dir");
    fs::create_symlink(dir / "none", dir / "dangling");
    struct Input {
        std::string name;
        std::string problem;
    };
    for (const Input& c : std::vector<Input>{{file.string(), ""},
                                             {file.string() + "  ", ""},
                                             {(dir / "to_file").string(), ""},
                                             {(dir / "none").string(), "not found"},
                                             {(dir / "dangling").string(), "not found"},
                                             {"", "not found"},
                                             {"   ", "not found"},
                                             {dir.string(), "is a folder"},
                                             {dir.string() + "/", "is a folder"},
                                             {(dir / "to_dir").string(), "is a folder"},
                                             {pipe.string(), "is not a regular file"},
                                             {"/dev/null", "is not a regular file"}})
        EXPECT_EQ(Input_File_Problem(c.name), c.problem) << "'" << c.name << "'";
    EXPECT_EQ(Input_File_Problem((dir / "none").string(), "does not exist"), "does not exist");
    EXPECT_EQ(Input_File_Problem(dir.string(), "does not exist"), "is a folder");

    fs::path nested = dir / "a" / "b" / "c";
    EXPECT_TRUE(Make_Directories(nested.string()));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(Make_Directories(nested.string())) << "already there";
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_FALSE(Make_Directories((file / "sub").string())) << "below a file";
    EXPECT_FALSE(Make_Directories(""));
    fs::remove_all(dir);
}

TEST(Paths, ReplaceByRefusesNodesThatAreNoFiles) {
    // A regular file, a link (to a file, to a pipe, dangling) and a name that
    // does not exist are replaced; a pipe and a folder keep their place (as a
    // device does) and the new file stays where it was.
    fs::path dir = scratch("replace");
    const fs::path pipe = dir / "pipe", folder = dir / "folder", file = dir / "file";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder);
    std::ofstream(file) << "old";
    fs::create_symlink(file, dir / "to_file");
    fs::create_symlink(pipe, dir / "to_pipe");
    fs::create_symlink(dir / "none", dir / "dangling");
    struct Case {
        fs::path target;
        bool replaced;
    };
    const Case cases[] = {{file, true},           {dir / "to_file", true}, {dir / "to_pipe", true},
                          {dir / "dangling", true}, {dir / "new", true},     {pipe, false},
                          {folder, false},        {dir / "no_folder" / "x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        const fs::path from = dir / "from";
        std::ofstream(from) << "new";
        EXPECT_EQ(Replace_By(from.string(), c.target.string()), c.replaced);
        EXPECT_EQ(fs::exists(from), !c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
            EXPECT_EQ(slurp(c.target), "new");
        }
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
    EXPECT_TRUE(fs::is_fifo(pipe)) << "a link to the pipe was replaced, not the pipe";
    fs::remove_all(dir);
}

TEST(Paths, SafeBasenames) {
    struct Case {
        std::string name, base;
    };
    const std::vector<Case> cases = {
        {"scan_01.nxs", "scan_01.nxs"},  {"../../etc/passwd", "passwd"}, {"..", ""},
        {".", ""},                       {"a/..", ""},                   {"  name  ", "name"},
        {"C:\\data\\y.dat", "y.dat"},     {"", ""},                       {"dir/", ""},
        {std::string("a\0b", 3), ""},    {"..hidden", "..hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Safe_Basename(c.name), c.base);
        if (!c.base.empty()) {
            EXPECT_TRUE(Is_Safe_Basename(c.base));
        }
    }
    for (std::string bad : {"", ".", "..", "a/b", "a\\b", "/x"}) EXPECT_FALSE(Is_Safe_Basename(bad)) << bad;
    EXPECT_FALSE(Is_Safe_Basename(std::string("a\0b", 3)));
}

TEST(Environment, GetEnvAndTempFolder) {
    Env_Guard guard({"VTLO_TEST_VAR", "TEMP", "TMP", "USERPROFILE", "TMPDIR"});
    ::setenv("VTLO_TEST_VAR", "a value", 1);
    EXPECT_EQ(Get_Env("VTLO_TEST_VAR"), std::optional<std::string>("a value"));
    ::setenv("VTLO_TEST_VAR", "", 1);
    EXPECT_EQ(Get_Env("VTLO_TEST_VAR"), std::optional<std::string>(""));
    ::unsetenv("VTLO_TEST_VAR");
    EXPECT_EQ(Get_Env("VTLO_TEST_VAR"), std::nullopt);
    EXPECT_EQ(Get_Env(""), std::nullopt);
    EXPECT_EQ(Get_Env(std::string("PATH\0X", 6)), std::nullopt);

    struct Case {
        const char *temp, *tmp, *profile, *tmpdir, *want;
    };
    const std::vector<Case> cases = {
        {"/t1", "/t2", "/t3", nullptr, "/t1"},
        {nullptr, "/t2", "/t3", nullptr, "/t2"},
        {"", "/t2", nullptr, nullptr, "/t2"},  // an empty variable is skipped
        {"   ", nullptr, "/t3", nullptr, "/t3"},  // and so is a blank one
        {"  /t1 ", "/t2", nullptr, nullptr, "/t1"},  // surrounding blanks are dropped
        {nullptr, nullptr, "/t3", nullptr, "/t3"},
        {nullptr, nullptr, nullptr, nullptr, "/tmp"},
        {nullptr, nullptr, nullptr, "/var/tmp", "/var/tmp"},  // the system's own choice
    };
    auto put = [](const char* name, const char* v) {
        if (v) ::setenv(name, v, 1);
        else ::unsetenv(name);
    };
    for (const auto& c : cases) {
        put("TEMP", c.temp);
        put("TMP", c.tmp);
        put("USERPROFILE", c.profile);
        put("TMPDIR", c.tmpdir);
        EXPECT_EQ(Temp_Folder(), c.want);
    }
}

// Each row: the variable's value (unset for nullptr) and what the trimmed
// read gives: only trailing blanks go, as from a folder name padded in a
// shell script; leading blanks and a trailing tab or slash stay.
TEST(Environment, GetEnvTrimmed) {
    Env_Guard guard({"VTLO_TEST_VAR"});
    struct Case {
        const char *value, *want;
    };
    const Case cases[] = {
        {"/data/db", "/data/db"},   {"/data/db   ", "/data/db"}, {"  /data/db ", "  /data/db"},
        {"/data/db/ ", "/data/db/"}, {"/data/db\t", "/data/db\t"}, {"a b  ", "a b"},
        {"    ", ""},                {"", ""},                   {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) ::setenv("VTLO_TEST_VAR", c.value, 1);
        else ::unsetenv("VTLO_TEST_VAR");
        EXPECT_EQ(Get_Env_Trimmed("VTLO_TEST_VAR"), c.want);
    }
    // A name no variable can have reads as unset.
    ::setenv("VTLO_TEST_VAR", "x", 1);
    EXPECT_EQ(Get_Env_Trimmed(""), "");
    EXPECT_EQ(Get_Env_Trimmed("VTLO_TEST_VAR=x"), "");
    EXPECT_EQ(Get_Env_Trimmed(std::string("VTLO_TEST_VAR\0", 14)), "");
}

TEST(RunProgram, ArgumentsReachTheProgramLiterally) {
    fs::path dir = scratch("run");
    fs::path out = dir / "out.txt";
    const std::string nasty = "a b; echo $HOME `id` $(rm -rf /) | > x * ' \" \\ && ||";
    std::string error = "old";
    int rc = Run_Program({"printf", "[%s]\\n", nasty, "second arg", ""}, out.string(), &error);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(slurp(out), "[" + nasty + "]\n[second arg]\n[]\n");
    EXPECT_FALSE(fs::exists(dir / "x")) << "no shell redirection happened";

    // The output file is truncated, and an absolute program path works.
    rc = Run_Program({"/bin/echo", "short"}, out.string());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(slurp(out), "short\n");
    fs::remove_all(dir);
}

TEST(RunProgram, ExitStatusAndFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string stdout_file;
        int rc;
        std::string error_part;  // "" for no error
    };
    const std::vector<Case> cases = {
        {"true", {"true"}, "", 0, ""},
        {"false", {"false"}, "", 1, ""},
        {"status passed through", {"sh", "-c", "exit 42"}, "", 42, ""},
        {"missing program", {"vtlo-no-such-program-here", "x"}, "", -1, "vtlo-no-such-program-here"},
        {"missing absolute path", {"/nonexistent/prog"}, "", -1, "/nonexistent/prog"},
        {"empty argument vector", {}, "", -1, "no program"},
        {"output file not writable", {"true"}, "/nonexistent/dir/out.txt", -1, "/nonexistent/dir/out.txt"},
        {"killed by a signal", {"sh", "-c", "kill -9 $$"}, "", -1, "signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = "old";
        EXPECT_EQ(Run_Program(c.argv, c.stdout_file, &error), c.rc);
        if (c.error_part.empty()) EXPECT_EQ(error, "");
        else EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
    // A text file is never handed to a shell, with or without execute
    // permission, whether named by its path or found on PATH.
    fs::path dir = scratch("script");
    fs::path script = dir / "vtlo_script";
    std::ofstream(script) << "touch " << (dir / "ran").string() << "\n";
    for (auto perms : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_all}) {
        fs::permissions(script, perms);
        std::string error;
        EXPECT_EQ(Run_Program({script.string()}, "", &error), -1);
        EXPECT_NE(error.find(script.string()), std::string::npos) << error;
        Env_Guard path_guard({"PATH"});
        ::setenv("PATH", dir.c_str(), 1);
        EXPECT_EQ(Run_Program({"vtlo_script"}, "", &error), -1);
        EXPECT_FALSE(fs::exists(dir / "ran"));
    }
    fs::remove_all(dir);

    // Without an error text the result is the same.
    EXPECT_EQ(Run_Program({"vtlo-no-such-program-here"}), -1);
}

TEST(Clock, CpuTimeAndLocalDateTime) {
    double t0 = Cpu_Time();
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i) sink = sink + i * 1e-9;
    double t1 = Cpu_Time();
    EXPECT_GE(t0, 0.0);
    EXPECT_GT(t1, t0);

    // The thread's own time grows with its work and not with another
    // thread's, which the process's time holds.
    const double own0 = Thread_Cpu_Time();
    for (int i = 0; i < 20000000; ++i) sink = sink + i * 1e-9;
    const double own1 = Thread_Cpu_Time();
    EXPECT_GT(own1, own0);
    const double process0 = Cpu_Time();
    std::thread other([] {
        const double start = Thread_Cpu_Time();
        volatile double s = 0;
        while (Thread_Cpu_Time() - start < 0.2) s = s + 1e-9;
    });
    other.join();
    const double own2 = Thread_Cpu_Time();
    EXPECT_GE(Cpu_Time() - process0, 0.2);
    EXPECT_LT(own2 - own1, 0.1);

    std::time_t before = std::time(nullptr);
    Date_Time_Value v = Local_Date_Time();
    std::time_t after = std::time(nullptr);
    EXPECT_GE(v.month, 1);
    EXPECT_LE(v.month, 12);
    EXPECT_GE(v.day, 1);
    EXPECT_LE(v.day, 31);
    EXPECT_GE(v.hour, 0);
    EXPECT_LE(v.hour, 23);
    EXPECT_GE(v.millisecond, 0);
    EXPECT_LE(v.millisecond, 999);
    std::tm tm{};
    tm.tm_year = v.year - 1900;
    tm.tm_mon = v.month - 1;
    tm.tm_mday = v.day;
    tm.tm_hour = v.hour;
    tm.tm_min = v.minute;
    tm.tm_sec = v.second;
    tm.tm_isdst = -1;
    std::time_t back = std::mktime(&tm);
    EXPECT_GE(back, before - 1);
    EXPECT_LE(back, after + 1);
}

namespace {

// The pipe on which the handler of the signal tests says that it ran.
int handler_ran_fd = -1;

// A handler that ends the process, as a cleanup handler does: its work
// (removing files) takes a moment, then it says that it ran it through,
// puts the default action back and raises the signal again.
extern "C" void Say_Then_End(int sig) {
    Sleep_Milliseconds(2);
    const char ran = 'h';
    (void)Write_All(handler_ran_fd, &ran, 1);
    Default_Signal(sig);
    Raise_Signal(sig);
}

}  // namespace

TEST(Signals, ASignalSentTwiceAtOnceFindsTheHandler) {
    // `timeout` and batch systems send their signal again at once: the
    // second one must wait for the handler, or run it on another thread,
    // never end the process by the default action before the handler ran.
    // The child is busy (on a processor of its own, where a signal is taken
    // within microseconds), with or without a second thread that takes
    // signals; each case is tried many times, the moment being a race.
    struct Case {
        int sig;
        bool other_thread;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.other_thread ? " with another thread" : ""));
        int lost = 0, tries = 300;
        for (int k = 0; k < tries; ++k) {
            int ran[2], ready[2];
            ASSERT_EQ(::pipe(ran), 0);
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t p = ::fork();
            ASSERT_GE(p, 0);
            if (p == 0) {
                ::close(ran[0]);
                ::close(ready[0]);
                handler_ran_fd = ran[1];
                Install_Signal_Handler(c.sig, Say_Then_End);
                if (c.other_thread) std::thread([] {
                        for (;;) ::pause();
                    }).detach();
                const char go = 'r';
                (void)Write_All(ready[1], &go, 1);
                volatile bool busy = true;
                while (busy) {
                }
                ::_exit(0);
            }
            ::close(ran[1]);
            ::close(ready[1]);
            char got = 0;
            ASSERT_EQ(Read_Up_To(ready[0], &got, 1), 1u);
            ::close(ready[0]);
            // no gap, or a few microseconds: about the time a signal takes
            // to reach a busy process, where the second one comes as the
            // first is taken
            const auto gap = std::chrono::microseconds(k % 6 == 0 ? 0 : k % 6 * 2);
            ::kill(p, c.sig);
            for (const auto sent = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - sent < gap;) {
            }
            ::kill(p, c.sig);
            int st = 0;
            ASSERT_EQ(::waitpid(p, &st, 0), p);
            char said[4] = {};
            const std::size_t n = Read_Up_To(ran[0], said, sizeof said);
            ::close(ran[0]);
            ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
            EXPECT_EQ(WTERMSIG(st), c.sig);
            if (n == 0) ++lost;
        }
        EXPECT_EQ(lost, 0) << "of " << tries << " runs, ended before the handler had done its work";
    }
}
