// Result files: written whole under a temporary name or not at all; the
// temporaries of a run ended by a signal or killed outright.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "tests/support/child_process.h"
#include "tests/support/result_records.h"
#include "tests/support/result_runs.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

using test_support::All_Bytes;
using test_support::Dead_Pid;
using test_support::put;
using test_support::slurp;

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The wait status in_child gives for a child that did not end in time.
constexpr int Child_Hung = 0x7fffffff;

// Runs body in a child process; returns its wait status, or Child_Hung
// when it had not ended after `limit` seconds (it is then killed): a child
// that waits, where it should have ended, fails its test at once.
int in_child(const std::function<int()>& body, int limit = 60) {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(body());
    return test_support::Wait_Child(p, limit, Child_Hung);
}

}  // namespace

TEST(ResultFile, CommitReplacesTheTargetWhole) {
    test_support::Temp_Dir dir("vtlo_result_commit_");
    const fs::path target = dir.path / "run.hkl";
    put(target, "old\n");
    ::chmod(target.c_str(), 0640);
    {
        Result_File f(target.string());
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.target(), target.string());
        EXPECT_EQ(fs::path(f.path()).parent_path(), dir.path);
        EXPECT_EQ(fs::path(f.path()).filename().string().rfind(".run.hkl.tmp" + std::to_string(::getpid()) + "_", 0),
                  0u);
        f.stream() << "new 1\n";
        EXPECT_EQ(slurp(target), "old\n") << "the target changed before the commit";
        f.stream() << "new 2\n";
        EXPECT_TRUE(f.Commit());
        EXPECT_TRUE(f.Commit()) << "a second commit answers as the first";
    }
    EXPECT_EQ(slurp(target), "new 1\nnew 2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"run.hkl"});

    // a writer that opens the temporary itself
    Result_File g(target.string());
    std::FILE* fp = std::fopen(g.path().c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("by FILE\n", fp);
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_TRUE(g.Commit(true));
    EXPECT_EQ(slurp(target), "by FILE\n");
    EXPECT_TRUE(Write_Result_File(target.string(), "whole\n"));
    EXPECT_EQ(slurp(target), "whole\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"run.hkl"});
}

TEST(ResultFile, AFailedOrAbandonedFileLeavesTheTargetAndNoTemporary) {
    test_support::Temp_Dir dir("vtlo_result_fail_");
    const fs::path target = dir.path / "out.dat";
    fs::create_directory(dir.path / "folder");
    struct Case {
        const char* what;
        fs::path target;
        std::function<bool(Result_File&)> finish;  // the commit's answer, or false when none was made
    };
    const std::vector<Case> cases = {
        {"the writer's status is false", target, [](Result_File& f) { return f.Commit(false); }},
        {"marked failed", target,
         [](Result_File& f) {
             f.Fail();
             return f.Commit();
         }},
        {"the stream failed", target,
         [](Result_File& f) {
             f.stream().setstate(std::ios::badbit);
             return f.Commit();
         }},
        {"discarded", target,
         [](Result_File& f) {
             f.Discard();
             return f.Commit();
         }},
        {"destroyed uncommitted", target, [](Result_File&) { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(target, "last good\n");
        {
            Result_File f(c.target.string());
            ASSERT_TRUE(f.ok());
            f.stream() << "half\n";
            EXPECT_FALSE(c.finish(f));
        }
        EXPECT_EQ(slurp(target), "last good\n");
        EXPECT_TRUE(fs::is_directory(dir.path / "folder") && fs::is_empty(dir.path / "folder"));
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"folder", "out.dat"}));
    }
    // no temporary can be made: nothing is written anywhere
    for (const std::string& bad : {(dir.path / "none" / "x.dat").string(), std::string()}) {
        SCOPED_TRACE(bad);
        Result_File f(bad);
        EXPECT_FALSE(f.ok());
        EXPECT_TRUE(f.path().empty());
        f.stream() << "lost";
        EXPECT_FALSE(f.stream().good());
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"folder", "out.dat"}));
}

TEST(ResultFile, AppendAddsItsLinesOnlyOnCommit) {
    test_support::Temp_Dir dir("vtlo_result_append_");
    const fs::path target = dir.path / "all.hkl";
    put(target, "run 1\n");
    {
        Result_File f(target.string(), Result_Mode::Append);
        f.stream() << "run 2\n";
        // a failed run appends nothing
    }
    EXPECT_EQ(slurp(target), "run 1\n");
    {
        Result_File f(target.string(), Result_Mode::Append);
        f.stream() << "run 3\n";
        EXPECT_EQ(slurp(target), "run 1\n");
        EXPECT_TRUE(f.Commit());
    }
    EXPECT_EQ(slurp(target), "run 1\nrun 3\n");
    const fs::path fresh = dir.path / "new.hkl";
    Result_File g(fresh.string(), Result_Mode::Append);
    g.stream() << "first\n";
    EXPECT_TRUE(g.Commit());
    EXPECT_EQ(slurp(fresh), "first\n");
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"all.hkl", "new.hkl"}));
}

TEST(ResultFile, TemporariesOfDeadRunsAreRemovedAndNoOthers) {
    test_support::Temp_Dir dir("vtlo_result_stale_");
    const std::string dead = std::to_string(Dead_Pid());
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> kept = {
        ".r.ubm.tmp" + alive + "_1",   // a run still going
        ".r.ubmx.tmp" + dead + "_1",   // another target
        ".r.ubm.tmp" + dead + "_",     // not a temporary's name
        ".r.ubm.tmp" + dead + "x_1",   // not a temporary's name
        ".r.ubm.tmp_1",                // not a temporary's name
        "r.ubm.tmp" + dead + "_1",     // not hidden: not ours
    };
    const std::vector<std::string> stale = {".r.ubm.tmp" + dead + "_1", ".r.ubm.tmp" + dead + "_17"};
    for (const auto& n : kept) put(dir.path / n, "x");
    for (const auto& n : stale) put(dir.path / n, "cut off");
    put(dir.path / "r.ubm", "last good\n");
    {
        Result_File f((dir.path / "r.ubm").string());
        for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir.path / n)) << n;
        for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir.path / n)) << n;
    }
    EXPECT_EQ(slurp(dir.path / "r.ubm"), "last good\n");
    put(dir.path / stale[0], "cut off");
    EXPECT_EQ(Remove_Stale_Temps((dir.path / "r.ubm").string()), 1);
    EXPECT_EQ(Remove_Stale_Temps((dir.path / "r.ubm").string()), 0);
}

TEST(ResultFile, ASignalRemovesTheOpenTemporariesAndEndsTheRun) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        test_support::Temp_Dir dir("vtlo_result_signal_");
        put(dir.path / "a.hkl", "last good\n");
        const int st = in_child([&] {
            Result_File done((dir.path / "done.qev").string());
            done.stream() << "whole\n";
            if (!done.Commit()) return 3;
            Result_File a((dir.path / "a.hkl").string());
            Result_File b((dir.path / "b.mrk").string());
            a.stream() << "half" << std::flush;
            b.stream() << "half" << std::flush;
            // more files open than one block of the registry holds
            std::vector<Result_File> many;
            for (int k = 0; k < 150; ++k) many.emplace_back((dir.path / ("s" + std::to_string(k) + ".dat")).string());
            ::raise(sig);
            return 4;  // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), sig);
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"a.hkl", "done.qev"}));
        EXPECT_EQ(slurp(dir.path / "a.hkl"), "last good\n");
        EXPECT_EQ(slurp(dir.path / "done.qev"), "whole\n");
    }
    // a signal that comes the moment a temporary is made, before its writer
    // goes on, still finds it
    {
        test_support::Temp_Dir dir("vtlo_result_signal_at_create_");
        put(dir.path / "a.hkl", "last good\n");
        const int st = in_child([&] {
            Result_File_On_Create([] { ::raise(SIGTERM); });
            Result_File a((dir.path / "a.hkl").string());
            return 4;  // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), SIGTERM);
        EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"a.hkl"}));
        EXPECT_EQ(slurp(dir.path / "a.hkl"), "last good\n");
    }
    // a signal sent to the process while several threads make and drop
    // temporaries: whichever thread takes it, none is left
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        test_support::Temp_Dir dir("vtlo_result_signal_threads_");
        const int st = in_child([&] {
            std::vector<std::thread> team;
            for (int t = 0; t < 4; ++t)
                team.emplace_back([&, t] {
                    for (;;) {
                        Result_File f((dir.path / ("t" + std::to_string(t) + ".dat")).string());
                        f.stream() << "half";
                    }
                });
            ::usleep(5000 + 1000 * round);
            ::kill(::getpid(), SIGTERM);
            for (;;) ::pause();
            return 4;  // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), SIGTERM);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{});
    }
    // a signal the process ignores stays ignored
    test_support::Temp_Dir dir("vtlo_result_ignored_");
    const int st = in_child([&] {
        ::signal(SIGHUP, SIG_IGN);
        Result_File a((dir.path / "a.hkl").string());
        a.stream() << "whole\n";
        ::raise(SIGHUP);
        return a.Commit() ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(slurp(dir.path / "a.hkl"), "whole\n");
}

TEST(ResultFile, AFaultRemovesTheOpenTemporariesAndEndsTheRunByIt) {
    // a trap of an invariant check, an abort: the thread cannot go on, and
    // the run ends by that signal leaving the last good files
    struct Case {
        int sig;
        void (*fault)();
    };
    const Case cases[] = {{SIGILL, [] { __builtin_trap(); }}, {SIGABRT, [] { std::abort(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        test_support::Temp_Dir dir("vtlo_result_fault_");
        put(dir.path / "a.hkl", "last good\n");
        const int st = in_child([&] {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            Result_File a((dir.path / "a.hkl").string());
            Result_File b((dir.path / "b.mrk").string());
            a.stream() << "half" << std::flush;
            b.stream() << "half" << std::flush;
            c.fault();
            return 4;  // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), c.sig);
        EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"a.hkl"});
        EXPECT_EQ(slurp(dir.path / "a.hkl"), "last good\n");
    }
}

TEST(ResultFile, AFileSizeLimitIsAFailedWriteNotASilentDeath) {
    test_support::Temp_Dir dir("vtlo_result_fsize_");
    put(dir.path / "big.dat", "last good\n");
    const int st = in_child([&] {
        Result_File f((dir.path / "big.dat").string());
        const rlimit lim{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 5;
        f.stream() << std::string(100000, 'x') << '\n';
        return f.Commit() ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_EQ(slurp(dir.path / "big.dat"), "last good\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"big.dat"});
}

TEST(ResultFile, DevicesAreWrittenThroughAndOtherNodesRefused) {
    // a character device holds no result: written in place, a failed write fails
    for (const auto& [device, good] : {std::pair{"/dev/null", true}, std::pair{"/dev/full", false}}) {
        SCOPED_TRACE(device);
        Result_File f(device);
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(f.path(), device);
        f.stream() << std::string(10000, 'x') << '\n';
        EXPECT_EQ(f.Commit(), good);
        EXPECT_TRUE(fs::is_character_file(device));
    }
    // a pipe (no reader: an open would wait) and a folder are neither opened
    // nor replaced
    test_support::Temp_Dir dir("vtlo_result_nodes_");
    ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.path / "folder");
    for (const char* name : {"pipe", "folder"})
        for (const Result_Mode mode : {Result_Mode::Replace, Result_Mode::Append}) {
            SCOPED_TRACE(std::string(name) + (mode == Result_Mode::Append ? ", appended to" : ""));
            // in a child that an alarm ends, should an open wait on the pipe
            const int st = in_child([&] {
                ::alarm(20);
                Result_File f((dir.path / name).string(), mode);
                f.stream() << "new\n";
                return f.Commit() ? 3 : 0;
            });
            ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
            EXPECT_EQ(WEXITSTATUS(st), 0) << "put in place";
        }
    EXPECT_TRUE(fs::is_empty(dir.path / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir.path / "pipe"));
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"folder", "pipe"}));
}

namespace {

// What the steps of putting results in place reported, in order: "sync
// <temp>", "record <name>", "rename <temp> <target>", "folder <folder>",
// "unrecord <name>"; and, through note_sync, what the platform layer
// synced: "synced <path>".
std::vector<std::string> steps;

void record_step(Result_Step step, const std::string& path, const std::string& to) {
    static const char* const names[] = {"sync", "record", "rename", "folder", "unrecord"};
    steps.push_back(std::string(names[static_cast<int>(step)]) + " " + path + (to.empty() ? "" : " " + to));
}

void note_sync(int fd) {
    char name[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    steps.push_back("synced " + std::string(name, n > 0 ? static_cast<std::size_t>(n) : 0));
}

// The steps, a line each.
std::string steps_trace() {
    std::string trace;
    for (const std::string& s : steps) trace += s + "\n";
    return trace;
}

// The index of the first step that starts with `prefix`, or -1.
long step_at(const std::string& prefix) {
    for (std::size_t k = 0; k < steps.size(); ++k)
        if (steps[k].rfind(prefix, 0) == 0) return static_cast<long>(k);
    return -1;
}

// A hook that does something at the n-th rename of a commit (from 1), before
// it is made: a set's first result is then in place when n is 2.
int renames_seen = 0;
int act_at_rename = 0;
void (*rename_action)() = nullptr;

void act_on_step(Result_Step step, const std::string&, const std::string&) {
    if (step == Result_Step::Rename && ++renames_seen == act_at_rename && rename_action) rename_action();
}

// The files of a run of three results in two folders (top and top/sub) and
// their contents: "old" before a run, "new" after it.
struct Three_Results {
    fs::path top, sub;
    std::vector<fs::path> targets;
    explicit Three_Results(const fs::path& dir) : top(dir), sub(dir / "sub") {
        fs::create_directories(sub);
        targets = {top / "run.hkl", sub / "s1.bxp", top / "run.qev"};
    }
    void put_all(const std::string& text) const {
        for (const fs::path& t : targets) put(t, text + " " + t.filename().string() + "\n");
    }
    // "old", "new" or "mix"
    std::string state() const {
        int old_ones = 0, new_ones = 0;
        for (const fs::path& t : targets) {
            const std::string s = slurp(t);
            old_ones += s == "old " + t.filename().string() + "\n";
            new_ones += s == "new " + t.filename().string() + "\n";
        }
        if (old_ones == 3) return "old";
        if (new_ones == 3) return "new";
        return "mix";
    }
    // Writes the new files into a set and commits it.
    bool commit() const {
        Result_Set set(top.string());
        for (const fs::path& t : targets) {
            Result_File f(t.string());
            f.stream() << "new " << t.filename().string() << "\n";
            if (!set.Add(std::move(f))) return false;
        }
        return set.Commit();
    }
    // Every name of both folders but the results and the folder sub.
    std::vector<std::string> others() const {
        std::vector<std::string> v;
        for (const fs::path& d : {top, sub})
            for (const auto& e : fs::directory_iterator(d)) {
                const std::string n = e.path().filename().string();
                if (n != "sub" && n != "run.hkl" && n != "run.qev" && n != "s1.bxp") v.push_back(n);
            }
        std::sort(v.begin(), v.end());
        return v;
    }
};

// Commits the three results in a child killed by SIGKILL at the n-th
// rename (from 1), before it is made: the results before it are in place,
// the commit records stand.
void commit_killed_at_rename(const Three_Results& r, int n) {
    const int st = in_child([&] {
        act_at_rename = n;
        rename_action = [] { ::raise(SIGKILL); };
        Result_File_On_Step(act_on_step);
        r.commit();
        return 4;  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    ASSERT_EQ(WTERMSIG(st), SIGKILL);
}

// ... at the second: the first result is in place.
void commit_killed_midway(const Three_Results& r) { commit_killed_at_rename(r, 2); }

// Commits the three results in a child killed by SIGKILL once the n-th
// commit record (from 1) is written: no rename has been made.
void commit_killed_at_record(const Three_Results& r, int n) {
    static int records_seen = 0, kill_at = 0;
    kill_at = n;
    const int st = in_child([&] {
        Result_File_On_Step([](Result_Step step, const std::string&, const std::string&) {
            if (step == Result_Step::Write_Record && ++records_seen == kill_at) ::raise(SIGKILL);
        });
        r.commit();
        return 4;  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    ASSERT_EQ(WTERMSIG(st), SIGKILL);
}

// The commit records in the folder.
std::vector<fs::path> records_in(const fs::path& dir) {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".result_set", 0) == 0) v.push_back(e.path());
    return v;
}

}  // namespace

TEST(ResultSet, PutsItsFilesInPlaceTogetherOrNotAtAll) {
    test_support::Temp_Dir dir("vtlo_result_set_");
    const Three_Results r(dir.path);
    r.put_all("old");
    // files held but not committed (a failed run, Discard, the destructor)
    {
        Result_Set set(dir.path.string());
        for (const fs::path& t : r.targets) {
            Result_File f(t.string());
            f.stream() << "new\n";
            ASSERT_TRUE(set.Add(std::move(f)));
        }
        EXPECT_EQ(set.size(), 3u);
        EXPECT_EQ(r.state(), "old");
    }
    EXPECT_EQ(r.state(), "old");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
    // a file not written whole is refused, and so the set is not committed
    {
        Result_Set set(dir.path.string());
        Result_File f(r.targets[0].string());
        f.stream() << "half";
        EXPECT_FALSE(set.Add(std::move(f), false));
        EXPECT_EQ(set.failed_target(), r.targets[0].string());
        EXPECT_EQ(set.size(), 0u);
    }
    // a target that became a folder before the commit: none is put in place
    {
        Result_Set set(dir.path.string());
        for (const fs::path& t : {r.targets[0], r.targets[1], dir.path / "later"}) {
            Result_File f(t.string());
            f.stream() << "new\n";
            ASSERT_TRUE(set.Add(std::move(f)));
        }
        fs::create_directory(dir.path / "later");
        EXPECT_FALSE(set.Commit());
        EXPECT_EQ(set.failed_target(), (dir.path / "later").string());
        fs::remove(dir.path / "later");
    }
    EXPECT_EQ(r.state(), "old");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
    // the commit: all new, nothing else left; a later file of a name wins
    {
        Result_Set set(dir.path.string());
        Result_File first(r.targets[0].string());
        first.stream() << "first\n";
        ASSERT_TRUE(set.Add(std::move(first)));
        for (const fs::path& t : r.targets) {
            Result_File f(t.string());
            f.stream() << "new " << t.filename().string() << "\n";
            ASSERT_TRUE(set.Add(std::move(f)));
        }
        EXPECT_EQ(set.size(), 3u);
        EXPECT_TRUE(set.Commit());
        EXPECT_EQ(set.failed_target(), "");
        EXPECT_EQ(set.size(), 0u);
    }
    EXPECT_EQ(r.state(), "new");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
    // an empty set commits
    Result_Set none(dir.path.string());
    EXPECT_TRUE(none.Commit());
}

TEST(ResultSet, AnAppenderCompletesACutLastLineFirst) {
    test_support::Temp_Dir dir("vtlo_result_append_cut_");
    struct Case {
        const char* what;
        std::string old_text, expected;
    };
    const std::vector<Case> cases = {
        {"whole lines", "a\nb\n", "a\nb\nnew\n"},
        {"a cut last line", "a\nb", "a\nb\nnew\n"},
        {"one cut line", "x", "x\nnew\n"},
        {"an empty file", "", "new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(dir.path / "all.hkl", c.old_text);
        Result_File f((dir.path / "all.hkl").string(), Result_Mode::Append);
        f.stream() << "new\n";
        EXPECT_EQ(slurp(dir.path / "all.hkl"), c.old_text);
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(slurp(dir.path / "all.hkl"), c.expected);
    }
}

TEST(ResultSet, EachResultIsSyncedBeforeItsRenameAndItsFolderAfter) {
    test_support::Temp_Dir dir("vtlo_result_sync_");
    const Three_Results r(dir.path);
    r.put_all("old");
    steps.clear();
    Result_File_On_Step(record_step);
    ASSERT_TRUE(r.commit());
    Result_File_On_Step(nullptr);
    ASSERT_EQ(r.state(), "new");
    SCOPED_TRACE(steps_trace());
    // every result: its bytes synced before any record, a record per folder
    // (synced with its folder) before the first rename, the folders synced
    // after the last rename, then the records removed
    const long first_record = step_at("record "), first_rename = step_at("rename ");
    ASSERT_GE(first_record, 0);
    ASSERT_GE(first_rename, 0);
    int renames = 0, records = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::string& s = steps[k];
        if (s.rfind("rename ", 0) == 0) {
            ++renames;
            const std::string temp = s.substr(7, s.find(' ', 7) - 7);
            const long synced = step_at("sync " + temp);
            EXPECT_GE(synced, 0) << s;
            EXPECT_LT(synced, first_record) << s;
        }
        if (s.rfind("record ", 0) == 0) {
            ++records;
            EXPECT_LT(static_cast<long>(k), first_rename);
        }
        if (s.rfind("folder ", 0) == 0 && static_cast<long>(k) > first_rename) {
            for (std::size_t j = k; j < steps.size(); ++j) EXPECT_NE(steps[j].rfind("rename ", 0), 0u) << steps[j];
        }
        if (s.rfind("unrecord ", 0) == 0) {
            for (std::size_t j = k; j < steps.size(); ++j) EXPECT_NE(steps[j].rfind("rename ", 0), 0u);
        }
    }
    EXPECT_EQ(renames, 3);
    EXPECT_EQ(records, 2) << "one record in each folder of the set";
    // each record's folder is synced before the next record is made: after a
    // power loss a later record never stands without the earlier ones
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (steps[k].rfind("record ", 0) != 0) continue;
        const std::string folder = fs::path(steps[k].substr(7)).parent_path().string();
        std::size_t j = k + 1;
        while (j < steps.size() && steps[j] != "folder " + folder) {
            EXPECT_NE(steps[j].rfind("record ", 0), 0u) << steps[j] << " before " << folder << " was synced";
            ++j;
        }
        EXPECT_LT(j, steps.size()) << folder;
    }
    for (const fs::path& d : {r.top, r.sub}) {
        const std::string folder = fs::absolute(d).lexically_normal().string();
        long before = -1, after = -1;
        for (std::size_t k = 0; k < steps.size(); ++k)
            if (steps[k] == "folder " + folder) (static_cast<long>(k) < first_rename ? before : after) = static_cast<long>(k);
        EXPECT_GE(before, 0) << folder << " not synced with its record";
        EXPECT_GE(after, 0) << folder << " not synced after the renames";
    }
    // a single result outside a set: synced, renamed, its folder synced
    steps.clear();
    Result_File_On_Step(record_step);
    EXPECT_TRUE(Write_Result_File((dir.path / "one.dat").string(), "x\n"));
    Result_File_On_Step(nullptr);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].rfind("sync ", 0), 0u);
    EXPECT_EQ(steps[1], "rename " + steps[0].substr(5) + " " + (dir.path / "one.dat").string());
    EXPECT_EQ(steps[2], "folder " + dir.path.string());
    // the benchmark's switch turns every sync off, and nothing else
    const int st = in_child([&] {
        ::setenv("VTLO_RESULT_SYNC", "off", 1);
        steps.clear();
        Result_File_On_Step(record_step);
        const Three_Results again(dir.path);
        if (!again.commit()) return 3;
        for (const std::string& s : steps)
            if (s.rfind("sync ", 0) == 0 || s.rfind("folder ", 0) == 0) return 5;
        return step_at("record ") >= 0 && step_at("rename ") > step_at("record ") ? 0 : 6;
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

TEST(ResultSet, ACleanupSignalDuringTheRenamesWaitsForTheWholeSet) {
    struct Case {
        int sig;
        bool other_thread;  // taken by the thread that renames, or by another
        bool slow_disk;     // the renames go on for seconds after the signal
    };
    // every signal whose default action ends the process and that comes
    // from outside, on the thread that renames or on another
    std::vector<Case> cases;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGXCPU, SIGRTMIN,
                    SIGRTMAX})
        for (bool other : {false, true}) cases.push_back({sig, other, false});
    // a folder's sync can take seconds on a loaded disk while another
    // thread of the process takes the signal
    cases.push_back({SIGTERM, true, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.other_thread ? " on another thread" : "") +
                     (c.slow_disk ? " on a slow disk" : ""));
        test_support::Temp_Dir dir("vtlo_result_set_signal_");
        const Three_Results r(dir.path);
        r.put_all("old");
        static Case the_case{};
        the_case = c;
        const int st = in_child([&] {
            const rlimit no_core{0, 0};  // SIGQUIT's default action dumps a core
            ::setrlimit(RLIMIT_CORE, &no_core);
            act_at_rename = 2;  // the first result is in place
            rename_action = [] {
                ::kill(::getpid(), the_case.sig);
                if (the_case.slow_disk) ::sleep(3);
            };
            std::thread idle;
            if (c.other_thread) idle = std::thread([] {
                for (;;) ::pause();
            });
            Result_File_On_Step(act_on_step);
            r.commit();
            // the signal is taken once the set is in place
            for (int k = 0; k < 5000; ++k) ::usleep(1000);
            return 4;
        });
        ASSERT_NE(st, Child_Hung) << "the run waited for its own set";
        ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
        EXPECT_EQ(WTERMSIG(st), c.sig);
        EXPECT_EQ(r.state(), "new");
        EXPECT_EQ(r.others(), std::vector<std::string>{});
    }
    // SIGPIPE and SIGXFSZ are ignored: the run goes on, its set in place
    for (int sig : {SIGPIPE, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(sig));
        test_support::Temp_Dir dir("vtlo_result_set_ignored_signal_");
        const Three_Results r(dir.path);
        r.put_all("old");
        static int the_sig = 0;
        the_sig = sig;
        const int st = in_child([&] {
            act_at_rename = 2;
            rename_action = [] { ::kill(::getpid(), the_sig); };
            Result_File_On_Step(act_on_step);
            return r.commit() ? 0 : 3;
        });
        ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_EQ(r.state(), "new");
        EXPECT_EQ(r.others(), std::vector<std::string>{});
    }
}

TEST(ResultSet, ASignalOnAnotherThreadAfterTheSetIsInPlaceEndsTheRunAtOnce) {
    // The handler waits only while a set is being put in place: once the
    // set is in place, a signal taken by another thread ends the run at
    // once, where a wait for a set no longer being put in place would hold
    // it for a minute (the alarm ends such a child first).
    test_support::Temp_Dir dir("vtlo_result_set_signal_after_");
    const Three_Results r(dir.path);
    r.put_all("old");
    const int st = in_child([&] {
        ::alarm(20);
        // the idle thread alone takes the signal
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        std::thread idle([] {
            for (;;) ::pause();
        });
        ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
        if (!r.commit()) return 3;
        ::kill(::getpid(), SIGTERM);
        for (;;) ::pause();
    });
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    EXPECT_EQ(r.state(), "new");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
}

TEST(ResultSet, TheNextRunFinishesTheSetOfARunKilledDuringItsRenames) {
    // the next run in either folder, by a set or by a result file made there
    struct Case {
        const char* what;
        std::function<void(const Three_Results&)> next_run;
    };
    const std::vector<Case> cases = {
        {"a set in the top folder", [](const Three_Results& r) { Result_Set next(r.top.string()); }},
        {"a file made in the sub folder", [](const Three_Results& r) { Result_File next((r.sub / "s2.bxp").string()); }},
        {"the stale temporaries removed", [](const Three_Results& r) {
             EXPECT_EQ(Remove_Stale_Temps((r.top / "run.qev").string()), 0);
         }},
        {"Finish_Dead_Commits", [](const Three_Results& r) { EXPECT_EQ(Finish_Dead_Commits(r.sub.string()), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_set_killed_");
        const Three_Results r(dir.path);
        r.put_all("old");
        commit_killed_midway(r);
        ASSERT_EQ(r.state(), "mix") << "the kill did not come between the renames";
        ASSERT_FALSE(r.others().empty());
        c.next_run(r);
        EXPECT_EQ(r.state(), "new");
        EXPECT_EQ(r.others(), std::vector<std::string>{});
        EXPECT_EQ(Finish_Dead_Commits(r.top.string()), 0);
    }
}

TEST(ResultSet, ASetKilledWhileItsRecordsAreWrittenStaysOldInEveryFolder) {
    // The run died before its first rename, with the record of the top
    // folder whole and that of the sub folder not yet made, or cut short.
    // The next run may start in either folder: a result file made in the sub
    // folder takes its temporaries for stale ones, and a set in the top
    // folder must not then put the top folder's results in place alone.
    struct Case {
        const char* what;
        int kill_at;       // the record written when the run is killed
        bool cut_second;   // the second record then cut short
        bool sub_first;    // the next run starts in the sub folder
    };
    const std::vector<Case> cases = {
        {"second record not made, next run in the sub folder first", 1, false, true},
        {"second record not made, next run in the top folder first", 1, false, false},
        {"second record cut short, next run in the sub folder first", 2, true, true},
        {"second record cut short, next run in the top folder first", 2, true, false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        // a folder of its own: a process reads a folder for stale temporaries once
        test_support::Temp_Dir dir("vtlo_result_set_records_cut_" + std::to_string(k) + "_");
        const Three_Results r(dir.path);
        r.put_all("old");
        commit_killed_at_record(r, c.kill_at);
        ASSERT_EQ(r.state(), "old");
        ASSERT_EQ(records_in(r.top).size(), 1u);
        if (c.cut_second) {
            const std::vector<fs::path> sub = records_in(r.sub);
            ASSERT_EQ(sub.size(), 1u);
            const std::string text = slurp(sub[0]);
            put(sub[0], text.substr(0, text.size() / 2));
        }
        auto in_sub = [&] { Result_File next((r.sub / "s1.bxp").string()); };
        auto in_top = [&] { Result_Set next(r.top.string()); };
        if (c.sub_first) {
            in_sub();
            in_top();
        } else {
            in_top();
            in_sub();
        }
        Result_File last((r.top / "run.qev").string());  // the top folder's stale temporaries too
        last.Discard();
        EXPECT_EQ(r.state(), "old");
        EXPECT_EQ(r.others(), std::vector<std::string>{});
    }
}

TEST(ResultSet, OnlyADeadRunsOwnWholeRecordIsFollowed) {
    // the record of the top folder, changed before the next run
    struct Case {
        const char* what;
        std::function<void(const Three_Results&, const fs::path& record)> change;
        const char* after;  // the state the next run leaves
    };
    auto edit = [](const fs::path& p, const std::function<void(std::string&)>& f) {
        std::string s = slurp(p);
        f(s);
        put(p, s);
    };
    const std::vector<Case> cases = {
        {"cut short (no rename was made then)",
         [&](const Three_Results& r, const fs::path& rec) {
             for (const fs::path& d : {r.top, r.sub})
                 for (const auto& e : fs::directory_iterator(d))
                     if (e.path().filename().string().rfind(".result_set", 0) == 0)
                         edit(e.path(), [](std::string& s) { s.resize(s.size() - 3); });
             (void)rec;
         },
         "mix"},
        {"of another host", [&](const Three_Results&, const fs::path& rec) {
             char host[256] = {};
             ::gethostname(host, sizeof host - 1);
             edit(rec, [&](std::string& s) {
                 const std::string h = std::string(1, '\0') + host + '\0';
                 const std::size_t at = s.find(h);
                 ASSERT_NE(at, std::string::npos);
                 s.replace(at, h.size(), std::string(1, '\0') + "elsewhere" + '\0');
             });
         },
         "mix"},
        {"a rename of another file than the run's own temporary", [&](const Three_Results&, const fs::path& rec) {
             edit(rec, [&](std::string& s) {
                 // every temporary of run.qev in the record becomes "victim"
                 const std::string t = ".run.qev.tmp";
                 for (std::size_t at = s.find(t); at != std::string::npos; at = s.find(t)) {
                     const std::size_t end = s.find('\0', at);
                     s.replace(at, end - at, "victim");
                 }
             });
         },
         "mix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_set_records_");
        const Three_Results r(dir.path);
        r.put_all("old");
        put(r.top / "victim", "someone else's\n");
        commit_killed_midway(r);
        fs::path record;
        for (const auto& e : fs::directory_iterator(r.top))
            if (e.path().filename().string().rfind(".result_set", 0) == 0) record = e.path();
        ASSERT_FALSE(record.empty());
        c.change(r, record);
        Finish_Dead_Commits(r.top.string());
        EXPECT_EQ(r.state(), c.after);
        EXPECT_EQ(slurp(r.top / "victim"), "someone else's\n");
    }
    // a pipe named as a dead run's record is no record: never opened to
    // wait for a writer
    {
        test_support::Temp_Dir pipes("vtlo_result_set_record_pipe_");
        const fs::path pipe = pipes.path / (".result_set" + std::to_string(Dead_Pid()) + "_1");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const int st = in_child([&] {
            ::alarm(20);
            Result_Set next(pipes.path.string());
            return 0;
        });
        ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
    // a record that is a link, and one of a process alive, are left alone
    test_support::Temp_Dir dir("vtlo_result_set_link_");
    const Three_Results r(dir.path);
    r.put_all("old");
    commit_killed_midway(r);
    std::vector<fs::path> records;
    for (const fs::path& d : {r.top, r.sub})
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().filename().string().rfind(".result_set", 0) == 0) records.push_back(e.path());
    ASSERT_EQ(records.size(), 2u);
    const std::string alive = std::to_string(::getppid());
    fs::rename(records[0], r.top / "elsewhere.rec");
    fs::create_symlink(r.top / "elsewhere.rec", records[0]);
    fs::rename(records[1], r.sub / (".result_set" + alive + "_1"));
    EXPECT_EQ(Finish_Dead_Commits(r.top.string()), 0);
    EXPECT_EQ(Finish_Dead_Commits(r.sub.string()), 0);
    EXPECT_EQ(r.state(), "mix");
    EXPECT_TRUE(fs::is_symlink(records[0]));
    EXPECT_TRUE(fs::exists(r.sub / (".result_set" + alive + "_1")));
}

namespace {

// The fields of /proc/<pid>/stat after the program's name; field 22 of the
// whole line (the start, in clock ticks after the boot) is the 20th of them.
std::string start_of(pid_t pid) {
    const std::string line = slurp("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string f;
    for (int k = 0; k < 20; ++k) rest >> f;
    return f;
}

// Gives the temporaries and records of process `from` in the folders the
// process id `to`, in their names and in the records' fields (NUL-ended:
// the form, the host, the boot, the process id, its start, ...); `edit`
// then changes the fields.
void give_run_pid(const std::vector<fs::path>& dirs, const std::string& from, const std::string& to,
                  const std::function<void(std::vector<std::string>&)>& edit) {
    auto swap_pid = [&](std::string s) {
        for (const std::string& tag : {std::string("tmp"), std::string(".result_set")})
            for (std::size_t at = s.find(tag + from + "_"); at != std::string::npos;
                 at = s.find(tag + from + "_", at + 1))
                s.replace(at + tag.size(), from.size(), to);
        return s;
    };
    for (const fs::path& d : dirs)
        for (const auto& e : fs::directory_iterator(d)) {
            const std::string name = e.path().filename().string();
            const std::string renamed = swap_pid(name);
            if (renamed == name) continue;
            if (name.rfind(".result_set", 0) == 0) {
                std::vector<std::string> fields;
                const std::string text = slurp(e.path());
                for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
                    fields.push_back(swap_pid(text.substr(at, end - at)));
                ASSERT_GT(fields.size(), 5u);
                fields[3] = to;
                edit(fields);
                std::string out;
                for (const std::string& f : fields) out += f + '\0';
                out = test_support::resealed(out);
                put(e.path(), out);
            }
            fs::rename(e.path(), d / renamed);
        }
}

}  // namespace

TEST(ResultSet, ARunIsDeadOnceItsProcessIdNamesAnotherProcess) {
    // A run killed during its renames; its process id then names another
    // process (ids are reused, and after a power loss the next boot starts
    // them afresh): this one, or one alive.
    const std::string self = std::to_string(::getpid()), alive = std::to_string(::getppid());
    struct Case {
        const char* what;
        std::string pid;
        std::function<void(std::vector<std::string>&)> edit;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"this process's id, of a process started at another time", self,
         [](std::vector<std::string>& f) { f[4] = "1"; }, "new"},
        {"a live process's id, of a process started at another time", alive,
         [](std::vector<std::string>&) {}, "new"},
        {"a live process's id and start, of another boot", alive,
         [&](std::vector<std::string>& f) {
             f[4] = start_of(::getppid());
             f[2] = "another boot";
         },
         "new"},
        // (a live run's record is waited for: ResultRuns)
        {"this process itself", self, [&](std::vector<std::string>& f) { f[4] = start_of(::getpid()); }, "mix"},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_set_reused_" + std::to_string(k) + "_");
        const Three_Results r(dir.path);
        r.put_all("old");
        commit_killed_midway(r);
        const std::vector<fs::path> records = records_in(r.top);
        ASSERT_EQ(records.size(), 1u);
        const std::string name = records[0].filename().string();
        const std::string killed = name.substr(11, name.find('_', 11) - 11);
        give_run_pid({r.top, r.sub}, killed, c.pid, c.edit);
        ASSERT_EQ(r.state(), "mix");
        Finish_Dead_Commits(r.top.string());
        EXPECT_EQ(r.state(), c.after);
        if (std::string(c.after) == "new") {
            EXPECT_EQ(r.others(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(records_in(r.top).size(), 1u);
            EXPECT_EQ(records_in(r.sub).size(), 1u);
        }
    }
}

TEST(ResultSet, ASetWhoseRunCannotBeToldGoneBlocksItsFoldersUntilItIs) {
    // A run killed during its renames whose process id then names a live
    // process, and whose record names no boot and no start (a system that
    // does not say them): its set cannot be finished while that process
    // lives, nor its temporaries removed. Every folder of the set is then
    // blocked: no result is made or put in place there, the line names the
    // process and the record, and the files stay byte for byte. Once the
    // process is gone, the next run finishes the set.
    test_support::Temp_Dir dir("vtlo_result_set_untold_");
    const Three_Results r(dir.path);
    r.put_all("old");
    commit_killed_midway(r);
    const std::vector<fs::path> records = records_in(r.top);
    ASSERT_EQ(records.size(), 1u);
    const std::string name = records[0].filename().string();
    const std::string killed = name.substr(11, name.find('_', 11) - 11);
    const std::string alive = std::to_string(::getppid()), dead = std::to_string(Dead_Pid());
    give_run_pid({r.top, r.sub}, killed, alive, [](std::vector<std::string>& f) { f[2] = f[4] = ""; });
    const auto before = All_Bytes(dir.path);
    {
        Result_Set next(r.top.string());
        EXPECT_FALSE(next.ok());
        EXPECT_NE(next.problem().find("process " + alive), std::string::npos) << next.problem();
        EXPECT_NE(next.problem().find(".result_set" + alive + "_"), std::string::npos) << next.problem();
        EXPECT_FALSE(next.Commit());
    }
    EXPECT_NE(Result_Folder_Problem(r.sub.string()), "");
    for (const fs::path& t : r.targets) {
        Result_File f(t.string());
        EXPECT_FALSE(f.ok()) << t;
        EXPECT_NE(f.reason().find("cannot finish"), std::string::npos) << f.reason();
        EXPECT_FALSE(Write_Result_File(t.string(), "newer\n"));
    }
    EXPECT_EQ(Remove_Stale_Temps((r.top / "run.qev").string()), 0);
    EXPECT_EQ(All_Bytes(dir.path), before) << "a blocked folder was changed";
    give_run_pid({r.top, r.sub}, alive, dead, [](std::vector<std::string>&) {});
    EXPECT_EQ(Result_Folder_Problem(r.top.string()), "");
    EXPECT_EQ(r.state(), "new");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
}

TEST(ResultFile, ALinkNamedAsADeadRunsTemporaryIsLeftAlone) {
    test_support::Temp_Dir dir("vtlo_result_stale_link_");
    const std::string dead = std::to_string(Dead_Pid());
    put(dir.path / "precious", "keep\n");
    const fs::path link = dir.path / (".r.ubm.tmp" + dead + "_1");
    fs::create_symlink(dir.path / "precious", link);
    put(dir.path / (".r.ubm.tmp" + dead + "_2"), "cut off");
    {
        Result_File f((dir.path / "r.ubm").string());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(dir.path / (".r.ubm.tmp" + dead + "_2")));
    }
    EXPECT_EQ(Remove_Stale_Temps((dir.path / "r.ubm").string()), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(dir.path / "precious"), "keep\n");
}

TEST(ResultFile, AnExitRemovesTheTemporariesNotPutInPlace) {
    test_support::Temp_Dir dir("vtlo_result_exit_");
    put(dir.path / "a.hkl", "last good\n");
    const int st = in_child([&] {
        static Result_Set* set = new Result_Set(dir.path.string());  // never destroyed
        for (const char* name : {"a.hkl", "b.mrk"}) {
            Result_File f((dir.path / name).string());
            f.stream() << "new\n";
            set->Add(std::move(f));
        }
        static Result_File* open = new Result_File((dir.path / "c.dat").string());
        open->stream() << "half" << std::flush;
        std::exit(1);
        return 4;  // not reached
    });
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"a.hkl"});
    EXPECT_EQ(slurp(dir.path / "a.hkl"), "last good\n");
    // a child of the process (a program it runs) that exits, or is ended by
    // a signal, leaves the parent's temporaries alone
    Result_File mine((dir.path / "a.hkl").string());
    mine.stream() << "new\n" << std::flush;
    for (const bool by_signal : {false, true}) {
        const int child = in_child([&] {
            if (by_signal) ::raise(SIGTERM);
            std::exit(0);
            return 4;  // not reached
        });
        EXPECT_EQ(by_signal ? WIFSIGNALED(child) : WIFEXITED(child), true);
        EXPECT_TRUE(fs::exists(mine.path())) << by_signal;
    }
    EXPECT_TRUE(mine.Commit());
    EXPECT_EQ(slurp(dir.path / "a.hkl"), "new\n");
}

TEST(ResultFile, AWriterOpeningTheTemporaryItselfDoesSoUnderTheGuard) {
    test_support::Temp_Dir dir("vtlo_result_open_with_");
    Result_File f((dir.path / "x.dat").string());
    std::FILE* fp = nullptr;
    ASSERT_TRUE(f.Open_With([&](const std::string& path) {
        // the cleanup signals are blocked while the writer opens
        sigset_t now;
        ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
        EXPECT_TRUE(sigismember(&now, SIGTERM) && sigismember(&now, SIGINT) && sigismember(&now, SIGHUP));
        fp = std::fopen(path.c_str(), "w");
        return fp != nullptr;
    }));
    sigset_t after;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_FALSE(sigismember(&after, SIGTERM));
    std::fputs("by FILE\n", fp);
    ASSERT_EQ(std::fclose(fp), 0);
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(slurp(dir.path / "x.dat"), "by FILE\n");
    // no temporary: the writer's open is not called
    bool called = false;
    EXPECT_FALSE(f.Open_With([&](const std::string&) { return called = true; }));
    EXPECT_FALSE(called);
}

namespace {

// The bytes of the folder's files and where its set stands after the next
// run there: "new", "old", "mix", or "blocked" (the folder holds a set the
// run cannot finish: it is reported, and every file stays as it was).
std::string next_run_in(const fs::path& folder, const std::map<std::string, std::string>& before) {
    const std::string problem = Result_Folder_Problem(folder.string());
    if (!problem.empty()) return All_Bytes(folder) == before ? "blocked" : "blocked, but changed";
    return Three_Results(folder).state();
}

}  // namespace

TEST(ResultSet, ACutSetIsFinishedInItsOwnFolderWhateverMovedCopiedOrTouchedIt) {
    // A run killed by SIGKILL at each of its renames; then what a user may
    // do with the folder (a/) before the next run in it, or in its copy:
    // each folder then holds one run's whole set, or is reported and left.
    struct Case {
        const char* what;
        // does it, in the parent folder of a/, and gives the folder of the next run
        std::function<fs::path(const fs::path& parent)> touch;
        const char* after;
        // afterwards, given the parent folder and the bytes of a/ before the next run
        std::function<void(const fs::path&, const std::map<std::string, std::string>&)> check;
    };
    auto edit_records = [](const fs::path& folder, const std::function<void(std::string&)>& f) {
        for (const fs::path& d : {folder, folder / "sub"})
            for (const fs::path& rec : records_in(d)) {
                std::string s = slurp(rec);
                f(s);
                put(rec, s);
            }
    };
    const std::vector<Case> cases = {
        {"left as it was", [](const fs::path& p) { return p / "a"; }, "new", nullptr},
        {"the folder moved", [](const fs::path& p) {
             fs::rename(p / "a", p / "b");
             return p / "b";
         },
         "new", nullptr},
        {"the folder moved and reached under a link", [](const fs::path& p) {
             fs::create_directory(p / "store");
             fs::rename(p / "a", p / "store" / "a");
             fs::create_directory_symlink("store/a", p / "link");
             return p / "link";
         },
         "new", nullptr},
        {"the folder copied, the copy run", [](const fs::path& p) {
             fs::copy(p / "a", p / "copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
             return p / "copy";
         },
         "new",
         [](const fs::path& p, const std::map<std::string, std::string>& a_before) {
             EXPECT_EQ(All_Bytes(p / "a"), a_before) << "the run in the copy changed the folder copied";
         }},
        {"a result still to be renamed chmod'ed to its mode", [](const fs::path& p) {
             const fs::path t = p / "a" / "run.qev";
             fs::permissions(t, fs::status(t).permissions());
             return p / "a";
         },
         "new", nullptr},
        {"a result still to be renamed hard-linked as a backup", [](const fs::path& p) {
             fs::create_hard_link(p / "a" / "run.qev", p / "a" / "run.qev.bak");
             return p / "a";
         },
         "new",
         [](const fs::path& p, const std::map<std::string, std::string>&) {
             EXPECT_EQ(slurp(p / "a" / "run.qev.bak"), "old run.qev\n");
             fs::remove(p / "a" / "run.qev.bak");
         }},
        {"the records' host changed", [&](const fs::path& p) {
             edit_records(p / "a", [](std::string& s) {
                 const std::size_t at = s.find('\0') + 1;
                 s.replace(at, s.find('\0', at) - at, "elsewhere");
                 s = test_support::resealed(s);
             });
             return p / "a";
         },
         "blocked", nullptr},
        {"the sub folder moved away alone", [](const fs::path& p) {
             fs::rename(p / "a" / "sub", p / "sub_elsewhere");
             return p / "a";
         },
         "blocked", nullptr},
    };
    for (int at = 1; at <= 3; ++at)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(std::string(c.what) + ", killed at rename " + std::to_string(at));
            test_support::Temp_Dir parent("vtlo_result_set_touched_" + std::to_string(at) + "_" + std::to_string(k) + "_");
            const Three_Results r(parent.path / "a");
            r.put_all("old");
            commit_killed_at_rename(r, at);
            ASSERT_EQ(records_in(r.top).size(), 1u);
            const fs::path next = c.touch(parent.path);
            const std::map<std::string, std::string> a_before =
                fs::exists(parent.path / "a") ? All_Bytes(parent.path / "a") : std::map<std::string, std::string>{};
            const std::map<std::string, std::string> next_before = All_Bytes(next);
            EXPECT_EQ(next_run_in(next, next_before), c.after);
            if (c.check) c.check(parent.path, a_before);
            if (std::string(c.after) == "new") {
                EXPECT_EQ(Three_Results(next).others(), std::vector<std::string>{});
                // and in its sub folder, nothing more to do
                EXPECT_EQ(Result_Folder_Problem((next / "sub").string()), "");
            }
        }
}

TEST(ResultSet, ATargetReplacedBeforeAnyRenameIsKeptAndTheSetRolledBack) {
    // The run was killed after its records, before its first rename; then
    // a target was put in place by something else (a new file renamed over
    // it: another inode). Not one rename of the set was made, so the set is
    // not finished over it: the temporaries go, the other results stay old.
    test_support::Temp_Dir dir("vtlo_result_set_replaced_");
    const Three_Results r(dir.path);
    r.put_all("old");
    commit_killed_at_rename(r, 1);
    put(dir.path / "later", "later run.qev\n");
    fs::rename(dir.path / "later", r.top / "run.qev");
    EXPECT_EQ(Result_Folder_Problem(r.top.string()), "");
    EXPECT_EQ(slurp(r.top / "run.qev"), "later run.qev\n");
    EXPECT_EQ(slurp(r.top / "run.hkl"), "old run.hkl\n");
    EXPECT_EQ(slurp(r.sub / "s1.bxp"), "old s1.bxp\n");
    EXPECT_EQ(r.others(), std::vector<std::string>{});
}

TEST(ResultSet, ASetReachingAFolderTheRunDoesNotWriteIsLeftUntilItWritesThere) {
    // The set of top/ and top/sub/, cut; a run that writes only in sub/
    // leaves it (top/ is no folder of its), and so may not put its own
    // results in place in sub/ while it stands; once the run writes in top/
    // too, the set is finished.
    test_support::Temp_Dir dir("vtlo_result_set_reaching_");
    const Three_Results r(dir.path);
    r.put_all("old");
    commit_killed_midway(r);
    const auto before = All_Bytes(dir.path);
    const int st = in_child([&] {
        {
            Result_Set in_sub(r.sub.string());
            if (!in_sub.ok() || r.state() != "mix" || All_Bytes(r.top) != before) return 3;
            Result_File a((r.sub / "own1.dat").string()), b((r.sub / "own2.dat").string());
            a.stream() << "own\n";
            b.stream() << "own\n";
            if (!in_sub.Add(std::move(a)) || !in_sub.Add(std::move(b))) return 4;
            if (in_sub.Commit() || fs::exists(r.sub / "own1.dat")) return 5;
            if (in_sub.failed_target().find(".result_set") == std::string::npos) return 6;
        }
        Result_File top((r.top / "other.dat").string());
        return r.state() == "new" && r.others() == std::vector<std::string>{".other.dat.tmp" + std::to_string(::getpid()) + "_" +
                                                                            top.path().substr(top.path().rfind('_') + 1)}
                   ? 0
                   : 7;
    });
    ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(r.state(), "new");
}

TEST(ResultSet, EveryCommitRecordReachesTheDiskBeforeTheFirstRename) {
    // Each record's bytes are synced (as the platform layer sees the
    // syncs), and its folder, before the first rename: after a power loss
    // the renames never stand without the records that finish them.
    test_support::Temp_Dir dir("vtlo_result_set_record_sync_");
    const Three_Results r(dir.path);
    r.put_all("old");
    steps.clear();
    Platform_On_Sync(note_sync);
    Result_File_On_Step(record_step);
    ASSERT_TRUE(r.commit());
    Platform_On_Sync(nullptr);
    Result_File_On_Step(nullptr);
    SCOPED_TRACE(steps_trace());
    const long renamed = step_at("rename ");
    ASSERT_GE(renamed, 0);
    const auto first_rename = steps.begin() + renamed;
    int records = 0;
    for (auto e = steps.begin(); e != first_rename; ++e) {
        if (e->rfind("record ", 0) != 0) continue;
        ++records;
        const std::string rec = e->substr(7);
        EXPECT_NE(std::find(steps.begin(), e, "synced " + rec), e) << rec << " not synced before it was written";
        EXPECT_NE(std::find(e, first_rename, "synced " + fs::path(rec).parent_path().string()), first_rename)
            << "the folder of " << rec << " not synced before the first rename";
    }
    EXPECT_EQ(records, 2);
}

TEST(ResultSet, ASignalWhileTheRecordsAreWrittenLeavesNoRecord) {
    // SIGTERM as the set of two folders writes its records (on the thread
    // that writes them, or another): the handler removes the records it
    // registered with the temporaries, and the folders hold the old set and
    // nothing hidden.
    for (int at : {1, 2})
        for (bool other_thread : {false, true}) {
            SCOPED_TRACE("at record " + std::to_string(at) + (other_thread ? ", on another thread" : ""));
            test_support::Temp_Dir dir("vtlo_result_set_signal_records_");
            const Three_Results r(dir.path);
            r.put_all("old");
            static int signal_at = 0;
            signal_at = at;
            const int st = in_child([&] {
                static int seen = 0;
                Result_File_On_Step([](Result_Step step, const std::string&, const std::string&) {
                    if (step == Result_Step::Write_Record && ++seen == signal_at) {
                        ::kill(::getpid(), SIGTERM);
                        ::usleep(100000);  // a handler on another thread is under way
                    }
                });
                std::thread idle;
                if (other_thread) idle = std::thread([] {
                    for (;;) ::pause();
                });
                r.commit();
                for (int k = 0; k < 5000; ++k) ::usleep(1000);
                return 4;
            });
            ASSERT_NE(st, Child_Hung);
            ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
            EXPECT_EQ(WTERMSIG(st), SIGTERM);
            EXPECT_EQ(r.state(), "old");
            EXPECT_EQ(r.others(), std::vector<std::string>{});
        }
}

TEST(ResultSet, ASetIsNotPutInPlaceOnceTheRunIsEnding) {
    // A signal taken by another thread after the records were written, while
    // a third thread opens a temporary (the handler then waits for it): the
    // process is ending when the set would begin its renames, and puts
    // nothing in place; the handler removes the records and temporaries.
    test_support::Temp_Dir dir("vtlo_result_set_ending_"), other("vtlo_result_set_ending_other_");
    const Three_Results r(dir.path);
    r.put_all("old");
    const int st = in_child([&] {
        static Result_File* slow = new Result_File((other.path / "slow.dat").string());
        static std::atomic<bool> opening{false};
        static int records = 0;
        Result_File_On_Step([](Result_Step step, const std::string&, const std::string&) {
            if (step != Result_Step::Write_Record || ++records != 2) return;
            std::thread([] {
                slow->Open_With([](const std::string&) {
                    opening = true;
                    ::usleep(1500000);
                    return true;
                });
            }).detach();
            while (!opening) ::usleep(1000);
            ::kill(::getpid(), SIGTERM);
            ::usleep(100000);  // the handler has marked the run as ending
        });
        std::thread idle([] {
            for (;;) ::pause();
        });
        const bool put = r.commit();
        for (int k = 0; k < 5000; ++k) ::usleep(1000);
        return put ? 5 : 4;
    });
    ASSERT_NE(st, Child_Hung);
    ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    EXPECT_EQ(r.state(), "old") << "a set was put in place after the run began to end";
    EXPECT_EQ(r.others(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(other.path));
}

// ---- What is allocated while a set is put in place ----
// Every allocation of this program through operator new is counted while
// counting is on.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted_alloc(std::size_t n) {
    if (counting.load()) allocations.fetch_add(1);
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (counting.load()) allocations.fetch_add(1);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (counting.load()) allocations.fetch_add(1);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
// The allocations counted at each rename and record removal of a commit.
long at_steps[16];
int steps_seen = 0;

void count_at_step(Result_Step step, const std::string&, const std::string&) {
    if ((step == Result_Step::Rename || step == Result_Step::Remove_Record) && steps_seen < 16)
        at_steps[steps_seen++] = allocations.load();
}
}  // namespace

TEST(ResultSet, NothingIsAllocatedFromTheFirstRenameToTheLastRecordRemoved) {
    for (const char* sync : {"on", "off"}) {
        SCOPED_TRACE(std::string("syncing ") + sync);
        test_support::Temp_Dir dir("vtlo_result_set_allocations_");
        const Three_Results r(dir.path);
        r.put_all("old");
        const int st = in_child([&] {
            ::setenv("VTLO_RESULT_SYNC", sync, 1);
            Result_File_On_Step(count_at_step);
            counting = true;
            if (!r.commit()) return 3;
            counting = false;
            // three renames, then two records removed
            if (steps_seen != 5) return 4;
            if (allocations.load() == 0) return 5;  // the counting counts
            return at_steps[steps_seen - 1] == at_steps[0] ? 0 : 10 + static_cast<int>(at_steps[steps_seen - 1] - at_steps[0]);
        });
        ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
        EXPECT_EQ(WEXITSTATUS(st), 0) << "10 + the allocations between the first rename and the last record removed";
        EXPECT_EQ(r.state(), "new");
    }
}

TEST(ResultFile, AFailedWriteSaysTheSystemsReason) {
    test_support::Temp_Dir dir("vtlo_result_reason_");
    fs::create_directory(dir.path / "folder");
    struct Case {
        const char* what;
        std::string target;
        std::function<void()> before;  // in the child, before the write
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a full disk", "/dev/full", nullptr, "No space left on device"},
        {"a file-size limit", (dir.path / "big.dat").string(),
         [] {
             const rlimit lim{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &lim);
         },
         "File too large"},
        {"a folder in its place", (dir.path / "folder").string(), nullptr, "it is a folder"},
        {"no such folder", (dir.path / "none" / "x.dat").string(), nullptr, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int st = in_child([&] {
            Result_File f(c.target);
            if (c.before) c.before();
            f.stream() << std::string(100000, 'x') << '\n';
            if (f.Commit()) return 3;
            return f.reason() == c.reason ? 0 : 4;
        });
        ASSERT_TRUE(WIFEXITED(st)) << "status " << st;
        EXPECT_EQ(WEXITSTATUS(st), 0) << "the reason is not \"" << c.reason << "\"";
    }
    // a set names the file and the reason
    Result_Set set(dir.path.string());
    Result_File a((dir.path / "a.dat").string()), b((dir.path / "folder").string());
    a.stream() << "a\n";
    b.stream() << "b\n";
    ASSERT_TRUE(set.Add(std::move(a)));
    EXPECT_FALSE(set.Add(std::move(b)));
    EXPECT_EQ(set.failed_target(), (dir.path / "folder").string());
    EXPECT_EQ(set.failed_reason(), "it is a folder");
}

namespace {

volatile std::sig_atomic_t host_took = 0;
extern "C" void host_handler(int) { host_took = host_took + 1; }

// As a host that takes a signal for itself where it finds the default
// action (libFuzzer its SIGALRM of the time limit per input, a profiler its
// SIGPROF): it installs its handler at its start, then uses result files,
// then takes the signal. 0: its handler took it; 5: the signal was no
// longer at its default when the host started.
int host_run(int sig) {
    if (!Signal_At_Default(sig)) return 5;
    struct sigaction act{};
    act.sa_handler = host_handler;
    sigemptyset(&act.sa_mask);
    if (::sigaction(sig, &act, nullptr) != 0) return 6;
    test_support::Temp_Dir dir("vtlo_result_host_");
    Result_File f((dir.path / "a.hkl").string());
    f.stream() << "whole\n";
    ::raise(sig);
    return host_took == 1 && f.Commit() ? 0 : 3;
}

// As a host that handles the faults itself where it finds them at their
// default (libFuzzer, which keeps the input that made one): it installs its
// handler at its start, then uses result files, then faults (a trap, an
// abort, a signal of its own for the others). Its handler ends the process
// with 0; the guard's would end it by the signal. 5: the fault was no
// longer at its default when the host started.
extern "C" void host_fault_handler(int) { std::_Exit(0); }

int host_fault_run(int sig) {
    if (!Signal_At_Default(sig)) return 5;
    struct sigaction act{};
    act.sa_handler = host_fault_handler;
    sigemptyset(&act.sa_mask);
    if (::sigaction(sig, &act, nullptr) != 0) return 6;
    test_support::Temp_Dir dir("vtlo_result_host_");
    Result_File f((dir.path / "a.hkl").string());
    f.stream() << "half" << std::flush;
    if (sig == SIGILL) __builtin_trap();
    if (sig == SIGABRT) std::abort();
    ::raise(sig);
    return 3;
}

}  // namespace

// Each in a process of its own, started anew (not forked from this one,
// whose earlier tests have used result files): what the guard takes as the
// program is loaded and what at the first use of a result file. (SIGPROF is
// not among them: GoogleTest starts such a process with it ignored.)
TEST(ResultGuard, AHostKeepsTheTimerAndUserSignalsItTakesAtItsStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGALRM, SIGVTALRM, SIGUSR1, SIGUSR2, SIGIO}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(std::_Exit(host_run(sig)), ::testing::ExitedWithCode(0), "");
    }
    // the signals that end a run from outside are guarded from the start,
    // before any result file; a timer's at the first use
    EXPECT_EXIT(std::_Exit(!Signal_At_Default(SIGTERM) && !Signal_At_Default(SIGHUP) &&
                                   Signal_At_Default(SIGALRM)
                               ? 0
                               : 3),
                ::testing::ExitedWithCode(0), "");
    // (the folder removed before the exit, which runs no destructor)
    EXPECT_EXIT(std::_Exit([] {
                    test_support::Temp_Dir dir("vtlo_result_host_");
                    Result_File f((dir.path / "a.hkl").string());
                    return !Signal_At_Default(SIGALRM) && !Signal_At_Default(SIGVTALRM) ? 0 : 3;
                }()),
                ::testing::ExitedWithCode(0), "");
}

// The faults and an abort come to the guard at the first use of a result
// file, not as the program is loaded: a host that handles them (libFuzzer,
// whose handler keeps the input of a trap) installs its own at its start,
// and the guard leaves it. (SIGSEGV, SIGBUS and SIGFPE are not among them:
// the address sanitizer takes them before any program starts.)
TEST(ResultGuard, AHostKeepsTheFaultsItHandles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EXIT(std::_Exit(host_fault_run(sig)), ::testing::ExitedWithCode(0), "");
    }
    // without a host, the guard has them once a result file is used
    EXPECT_EXIT(std::_Exit([] {
                    for (const int sig : {SIGILL, SIGABRT, SIGTRAP, SIGSYS})
                        if (!Signal_At_Default(sig)) return 3;
                    test_support::Temp_Dir dir("vtlo_result_host_");
                    Result_File f((dir.path / "a.hkl").string());
                    for (const int sig : {SIGILL, SIGABRT, SIGTRAP, SIGSYS})
                        if (Signal_At_Default(sig)) return 4;
                    return 0;
                }()),
                ::testing::ExitedWithCode(0), "");
}
