// Results a run takes its start from, put in place over what other runs
// put there meanwhile: a file read at the start and written back whole is
// merged at its commit by its writer's routine when the target is no longer
// as the run read it, and an appender whose target did not exist when it
// started appends to the one made since.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

using test_support::hidden_in;
using test_support::put;
using test_support::slurp;

// A small library of the tests' own: words, one a line, sorted, each once.
std::set<std::string> words_of(const std::string& file) {
    std::set<std::string> w;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) w.insert(l);
    return w;
}

std::string text_of(const std::set<std::string>& w) {
    std::string t;
    for (const std::string& s : w) t += s + "\n";
    return t;
}

// A run of it: reads the library at its start, learns `learnt`, and writes
// back the library it read with them, merged at the commit with what other
// runs put there meanwhile. `merges` counts the calls of its routine.
struct Learning_Run {
    Result_File file;
    Learning_Run(const fs::path& target, const std::vector<std::string>& learnt, int* merges = nullptr)
        : file(target.string()) {
        const File_Node read = Result_Read_Mark(target.string());
        std::set<std::string> w = words_of(target.string());
        w.insert(learnt.begin(), learnt.end());
        file.Merge_At_Commit(read, [learnt, merges](const std::string& present, std::ostream& out) {
            if (merges) ++*merges;
            std::set<std::string> now = words_of(present);
            now.insert(learnt.begin(), learnt.end());
            out << text_of(now);
            return true;
        });
        file.stream() << text_of(w);
    }
};

}  // namespace

TEST(ResultMerge, ARunAlonePutsInPlaceWhatItWrote) {
    // Nothing changed the target since the run read it (or, then as now,
    // there was none): the file written is put in place as it is, and the
    // merge is never called.
    for (const bool existed : {true, false})
        for (const bool in_set : {false, true}) {
            SCOPED_TRACE(std::string(existed ? "a library" : "no library") + (in_set ? ", in a set" : ", alone"));
            test_support::Temp_Dir dir("vtlo_result_merge_alone_");
            const fs::path target = dir.path / "run.lib";
            if (existed) put(target, "b\n");
            int merges = 0;
            Learning_Run run(target, {"a", "c"}, &merges);
            // what the run writes, which its merge would not: it is what
            // stands once committed
            run.file.stream() << "written\n";
            if (in_set) {
                Result_Set set(dir.path.string());
                Result_File other((dir.path / "run.hkl").string());
                other.stream() << "x\n";
                ASSERT_TRUE(set.Add(std::move(run.file)));
                ASSERT_TRUE(set.Add(std::move(other)));
                ASSERT_TRUE(set.Commit());
            } else {
                ASSERT_TRUE(run.file.Commit());
            }
            EXPECT_EQ(slurp(target), std::string(existed ? "a\nb\nc\n" : "a\nc\n") + "written\n");
            EXPECT_EQ(merges, 0);
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultMerge, AFileChangedSinceItWasReadIsMergedAtTheCommit) {
    // Two runs read the library at once, each learns its own words; whatever
    // became of the library meanwhile, each commit takes its words into the
    // library as it stands then.
    struct Case {
        const char* what;
        const char* before;                               // nullptr: no library
        std::function<void(const fs::path&)> meanwhile;   // done after both read it
        const char* after;                                // once both committed
    };
    const std::vector<Case> cases = {
        {"nothing else", "m\n", [](const fs::path&) {}, "a\nb\nm\nz\n"},
        {"no library at the start", nullptr, [](const fs::path&) {}, "a\nb\nz\n"},
        {"made by hand where there was none", nullptr, [](const fs::path& t) { put(t, "h\n"); }, "a\nb\nh\nz\n"},
        {"replaced by another file", "m\n", [](const fs::path& t) {
             put(t.string() + ".new", "o\n");
             fs::rename(t.string() + ".new", t);
         },
         "a\nb\no\nz\n"},
        {"removed", "m\n", [](const fs::path& t) { fs::remove(t); }, "a\nb\nz\n"},
        {"rewritten in place, the same size", "m\n", [](const fs::path& t) {
             ::usleep(20000);  // a change of another time
             std::fstream(t, std::ios::in | std::ios::out | std::ios::binary) << "q";
         },
         "a\nb\nq\nz\n"},
    };
    for (const bool in_set : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (in_set ? ", in sets" : ", alone"));
            test_support::Temp_Dir dir("vtlo_result_merge_changed_");
            const fs::path target = dir.path / "run.lib";
            if (c.before) put(target, c.before);
            Learning_Run first(target, {"a", "z"}), second(target, {"b"});
            c.meanwhile(target);
            for (Learning_Run* run : {&first, &second}) {
                if (in_set) {
                    Result_Set set(dir.path.string());
                    Result_File other((dir.path / "run.hkl").string());
                    other.stream() << "x\n";
                    ASSERT_TRUE(set.Add(std::move(run->file)));
                    ASSERT_TRUE(set.Add(std::move(other)));
                    ASSERT_TRUE(set.Commit());
                } else {
                    ASSERT_TRUE(run->file.Commit());
                }
            }
            EXPECT_EQ(slurp(target), c.after);
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultMerge, AMergedFileKeepsThePermissionsOfTheTargetItMerges) {
    test_support::Temp_Dir dir("vtlo_result_merge_mode_");
    const fs::path target = dir.path / "run.lib";
    put(target, "m\n");
    Learning_Run run(target, {"a"});
    put(target.string() + ".new", "o\n");
    ::chmod((target.string() + ".new").c_str(), 0640);
    fs::rename(target.string() + ".new", target);
    ASSERT_TRUE(run.file.Commit());
    EXPECT_EQ(slurp(target), "a\no\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ResultMerge, AMergeThatFailsPutsNothingInPlace) {
    // The routine cannot read the library as it stands: the commit fails
    // with the reason, the library and the set's other results stay as they
    // were, nothing is left hidden.
    for (const bool in_set : {false, true}) {
        SCOPED_TRACE(in_set ? "in a set" : "alone");
        test_support::Temp_Dir dir("vtlo_result_merge_fails_");
        const fs::path target = dir.path / "run.lib", other_target = dir.path / "run.hkl";
        put(target, "m\n");
        put(other_target, "old\n");
        Result_File f(target.string());
        f.Merge_At_Commit(Result_Read_Mark(target.string()), [](const std::string&, std::ostream& out) {
            out << "half\n";
            errno = EIO;
            return false;
        });
        f.stream() << "a\nm\n";
        put(target, "other\n");  // another run's, written meanwhile
        if (in_set) {
            Result_Set set(dir.path.string());
            Result_File other(other_target.string());
            other.stream() << "new\n";
            ASSERT_TRUE(set.Add(std::move(f)));
            ASSERT_TRUE(set.Add(std::move(other)));
            EXPECT_FALSE(set.Commit());
            EXPECT_EQ(set.failed_target(), target.string());
            EXPECT_NE(set.failed_reason().find(System_Reason(EIO)), std::string::npos) << set.failed_reason();
        } else {
            EXPECT_FALSE(f.Commit());
            EXPECT_NE(f.reason().find(System_Reason(EIO)), std::string::npos) << f.reason();
        }
        EXPECT_EQ(slurp(target), "other\n");
        EXPECT_EQ(slurp(other_target), "old\n");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultMerge, AnAppenderThatFoundNoTargetAppendsToTheOneMadeSince) {
    // Appenders that started where their target was not yet: each commit
    // adds its lines to the target as it stands then, whoever made it.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> meanwhile;  // done after both started
        const char* after;
    };
    const std::vector<Case> cases = {
        {"none until the first commit", [](const fs::path&) {}, "run 1\nrun 2\n"},
        {"made by hand", [](const fs::path& t) { put(t, "by hand\n"); }, "by hand\nrun 1\nrun 2\n"},
        {"made by hand, its last line cut short", [](const fs::path& t) { put(t, "cut"); }, "cut\nrun 1\nrun 2\n"},
    };
    for (const bool in_set : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (in_set ? ", in sets" : ", alone"));
            test_support::Temp_Dir dir("vtlo_result_merge_fresh_");
            const fs::path target = dir.path / "all.col";
            Result_File a(target.string(), Result_Mode::Append), b(target.string(), Result_Mode::Append);
            a.stream() << "run 1\n";
            b.stream() << "run 2\n";
            c.meanwhile(target);
            for (Result_File* f : {&a, &b}) {
                if (in_set) {
                    Result_Set set(dir.path.string());
                    Result_File other((dir.path / "all.qev").string(), Result_Mode::Append);
                    other.stream() << "q\n";
                    ASSERT_TRUE(set.Add(std::move(*f)));
                    ASSERT_TRUE(set.Add(std::move(other)));
                    ASSERT_TRUE(set.Commit());
                } else {
                    ASSERT_TRUE(f->Commit());
                }
            }
            EXPECT_EQ(slurp(target), c.after);
            if (in_set) {
                EXPECT_EQ(slurp(dir.path / "all.qev"), "q\nq\n");
            }
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultMerge, RunsAtOnceEachKeepWhatTheyLearnt) {
    // Runs in one folder started together, each reading the library at its
    // start, learning words of its own and writing a second result: the
    // library holds every run's words, and nothing is left hidden; so
    // whether a library stood there at the start or not.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "a library" : "no library");
        test_support::Temp_Dir dir("vtlo_result_merge_runs_");
        const fs::path target = dir.path / "run.lib";
        if (existed) put(target, "start\n");
        constexpr int Runs = 6, Words = 20;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::vector<pid_t> kids;
        for (int k = 0; k < Runs; ++k) {
            const pid_t p = ::fork();
            if (p == 0) {
                ::close(ready[1]);
                // the lines of runs that wait for one another are not this test's
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, 2);
                Result_Set set(dir.path.string());
                std::vector<std::string> learnt;
                for (int w = 0; w < Words; ++w) learnt.push_back("run" + std::to_string(k) + "_" + std::to_string(w));
                Learning_Run run(target, learnt);
                // every run has read the library before any commits
                char c;
                (void)!::read(ready[0], &c, 1);
                Result_File g((dir.path / "last.dat").string());
                g.stream() << "run " << k << "\n";
                if (!set.Add(std::move(run.file)) || !set.Add(std::move(g))) ::_exit(3);
                ::_exit(set.Commit() ? 0 : 4);
            }
            kids.push_back(p);
        }
        ::close(ready[0]);
        ::usleep(100000);
        ::close(ready[1]);
        for (pid_t p : kids) {
            const int st = test_support::Wait_Child(p);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        }
        std::set<std::string> want;
        if (existed) want.insert("start");
        for (int k = 0; k < Runs; ++k)
            for (int w = 0; w < Words; ++w) want.insert("run" + std::to_string(k) + "_" + std::to_string(w));
        EXPECT_EQ(slurp(target), text_of(want));
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultMerge, ARunKilledWhileItMergesAtItsCommitLeavesTheSetBeforeIt) {
    // The header's table, at the moment a result is remade at its commit
    // (under the folder's lock, before any record): a run whose library was
    // changed since it read it is killed outright inside its merge. The
    // folder holds the set before it, byte for byte, beside the run's
    // temporaries; the next run in the folder removes them and puts its own
    // set in place, its words merged into the library as it stands.
    test_support::Temp_Dir dir("vtlo_result_merge_killed_");
    const fs::path target = dir.path / "run.lib", other = dir.path / "run.hkl";
    put(target, "m\n");
    put(other, "old\n");
    const pid_t p = ::fork();
    if (p == 0) {
        Learning_Run run(target, {"a"});
        run.file.Merge_At_Commit(Result_Read_Mark(target.string()), [](const std::string&, std::ostream&) {
            ::raise(SIGKILL);
            return false;
        });
        // another run's library put in place meanwhile
        put(target, "m\nx\n");
        Result_Set set(dir.path.string());
        Result_File hkl(other.string());
        hkl.stream() << "new\n";
        if (!set.Add(std::move(run.file)) || !set.Add(std::move(hkl))) ::_exit(3);
        ::_exit(set.Commit() ? 0 : 4);
    }
    const int st = test_support::Wait_Child(p);
    ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
    EXPECT_EQ(slurp(target), "m\nx\n");
    EXPECT_EQ(slurp(other), "old\n");
    std::vector<std::string> left = hidden_in(dir.path);
    std::erase_if(left, [](const std::string& h) { return h == ".result_lock"; });
    EXPECT_FALSE(left.empty()) << "the killed run left no temporary";
    for (const std::string& h : left) EXPECT_NE(h.find(".tmp"), std::string::npos) << h << " is no temporary";
    const int next = test_support::Wait_Child([&] {
        const pid_t q = ::fork();
        if (q == 0) {
            Learning_Run run(target, {"b"});
            Result_Set set(dir.path.string());
            Result_File hkl(other.string());
            hkl.stream() << "next\n";
            if (!set.Add(std::move(run.file)) || !set.Add(std::move(hkl))) ::_exit(3);
            ::_exit(set.Commit() ? 0 : 4);
        }
        return q;
    }());
    ASSERT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << next;
    EXPECT_EQ(slurp(target), "b\nm\nx\n");
    EXPECT_EQ(slurp(other), "next\n");
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}
