// Result files: written whole under a temporary name or not at all; the
// temporaries of a run ended by a signal or killed outright.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The names in the folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// A process id that no process has: a child that has ended and been waited for.
pid_t dead_pid() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    int st = 0;
    ::waitpid(p, &st, 0);
    return p;
}

// Runs body in a child process; returns its wait status.
int in_child(const std::function<int()>& body) {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(body());
    int st = 0;
    ::waitpid(p, &st, 0);
    return st;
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
    const std::string dead = std::to_string(dead_pid());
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
    for (const char* name : {"pipe", "folder"}) {
        SCOPED_TRACE(name);
        Result_File f((dir.path / name).string());
        f.stream() << "new\n";
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_TRUE(fs::is_empty(dir.path / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir.path / "pipe"));
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"folder", "pipe"}));
}
