// Two runs in one result folder: one commits at a time (the folder's lock),
// a run that waits says for whom, a run that died while another worked is
// finished before the living one's renames, and an appender appends to its
// target as it is at its commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"
#include "tests/support/child_process.h"
#include "tests/support/privilege.h"
#include "tests/support/result_records.h"
#include "tests/support/result_runs.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

using test_support::All_Bytes;
using test_support::Child_Ended;
using test_support::Child_Stopped;
using test_support::Closed_To_Other_Users;
using test_support::Dead_Pid;
using test_support::hidden_in;
using test_support::Open_To_Every_User;
using test_support::put;
using test_support::Record_Fields;
using test_support::Record_In;
using test_support::Record_Text_Of;
using test_support::Records_Under;
using test_support::Signal_Pipe;
using test_support::slurp;
using test_support::Start_Child;
using test_support::Two_Results;
using test_support::Until;

std::atomic<int> renames_seen{0};
int pause_at = 0;
const Signal_Pipe* at_rename = nullptr;
int pause_ms = 0;

void pause_on_rename(Result_Step step, const std::string&, const std::string&) {
    if (step != Result_Step::Rename || ++renames_seen != pause_at) return;
    if (at_rename) at_rename->tell();
    if (pause_ms < 0) ::raise(SIGKILL);
    ::usleep(static_cast<useconds_t>(pause_ms) * 1000);
}

// In a child: its rename number `at` pauses `ms` milliseconds (-1: the child
// is killed there), telling `told` (when given) as it comes.
void pause_at_rename(int at, int ms, const Signal_Pipe* told = nullptr) {
    pause_at = at;
    pause_ms = ms;
    at_rename = told;
    Result_File_On_Step(pause_on_rename);
}

// A run's set of the two results holding `text`, made now; committed when
// `go` (when given) says so; a status of the child's body.
int commit_two(const Two_Results& r, const std::string& text, const Signal_Pipe* made = nullptr,
               const Signal_Pipe* go = nullptr) {
    Result_Set set(r.top.string());
    if (!set.ok()) return 2;
    for (const fs::path& t : r.targets) {
        Result_File f(t.string());
        f.stream() << text << " " << t.filename().string() << "\n";
        if (!set.Add(std::move(f))) return 3;
    }
    if (made) made->tell();
    if (go && !go->wait()) return 4;
    return set.Commit() ? 0 : 5;
}

}  // namespace

TEST(ResultRuns, ASecondRunWaitsForTheFirstsCommitAndSaysForWhom) {
    test_support::Temp_Dir dir("vtlo_result_runs_wait_");
    const Two_Results r(dir.path);
    r.put_all("old");
    const Signal_Pipe first_renames;
    const pid_t first = Start_Child([&] {
        pause_at_rename(1, 700, &first_renames);
        return commit_two(r, "first");
    });
    ASSERT_TRUE(first_renames.wait());
    const fs::path err = dir.path / "second.err";
    const pid_t second = Start_Child([&] { return commit_two(r, "second"); }, err);
    const int first_st = test_support::Wait_Child(first), second_st = test_support::Wait_Child(second);
    ASSERT_TRUE(WIFEXITED(first_st) && WEXITSTATUS(first_st) == 0) << first_st;
    ASSERT_TRUE(WIFEXITED(second_st) && WEXITSTATUS(second_st) == 0) << second_st;
    // the second run's set whole over the first's, nothing left between
    EXPECT_EQ(r.state(), "second");
    const std::string said = slurp(err);
    fs::remove(err);
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    EXPECT_EQ(said, " => Waiting for process " + std::to_string(first) + " of host " + Host_Name() +
                        ", which puts its results in place in " + fs::path(dir.path).lexically_normal().string() + "\n");
}

TEST(ResultRuns, TheHolderOfALockIsReadFromItsFileOrNotAtAll) {
    // The text of a lock file as a waiting run reads it: the holder it
    // names, or "" (the waiting run then names the process the lock gives).
    const struct {
        std::string text, holder;
    } cases[] = {
        {"4711 node1\n", "process 4711 of host node1"},
        {"4711 node1.example.org\n\n ", "process 4711 of host node1.example.org"},
        {"4711 my node\n", "process 4711 of host my node"},
        {"", ""},
        {"4711", ""},
        {"4711 ", ""},
        {"4711 \n", ""},
        {" node1\n", ""},
        {"47x1 node1\n", ""},
        {"1234567890 node1\n", ""},
        {"4711 node\n1\n", ""},
        {std::string("4711 no\0de\n", 12), ""},
        {"4711 node\x1b[2J\n", ""},
        {"4711 " + std::string(256, 'h'), ""},
        {"4711 " + std::string(255, 'h'), "process 4711 of host " + std::string(255, 'h')},
    };
    for (const auto& c : cases) EXPECT_EQ(Result_Lock_Holder(c.text), c.holder) << c.text;
}

TEST(ResultRuns, ALockFileLeftBesideASetThatCannotBeFinishedStaysAsItWas) {
    // A lock file a dead run left in a folder blocked by a set of another
    // host: the run that finds the folder blocked leaves it byte for byte;
    // in a folder it finishes, it takes the lock and removes the file when
    // it is one of ours (a holder's text, or empty: cut while written), and
    // leaves one that is none of ours (another text, a file larger than a
    // run writes) as it is.
    const struct {
        std::string text;
        bool ours;
    } cases[] = {
        {"4711 gone-node\n", true},
        {"", true},
        {std::string(5000, 'x'), false},
        {std::string(10000, 'x'), false},
        {"kept by the beamline: do not remove\n", false},
        {std::string("\x7f" "ELF\x02\x01", 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " (" + std::to_string(c.text.size()) + " bytes)");
        test_support::Temp_Dir dir("vtlo_result_runs_lock_left_");
        const fs::path lock = dir.path / Result_Lock_Name;
        put(lock, c.text);
        Result_Record r;
        r.host = "gone-node";
        r.pid = 4711;
        r.renames = {{".a.dat.tmp4711_1@gone-node", "a.dat", "", "", "", "", false},
                     {".b.dat.tmp4711_1@gone-node", "b.dat", "", "", "", "", false}};
        r.records = {".result_set4711_1"};
        put(dir.path / ".result_set4711_1", Result_Record_Text(r));
        const int st = test_support::Wait_Child(Start_Child([&] { return Result_Folder_Problem(dir.path.string()).empty() ? 3 : 0; }));
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_EQ(slurp(lock), c.text);
        fs::remove(dir.path / ".result_set4711_1");
        const int next = test_support::Wait_Child(Start_Child([&] {
            if (!Result_Folder_Problem(dir.path.string()).empty()) return 3;
            // and a set put in place there, under that lock
            return commit_two(Two_Results(dir.path), "new");
        }));
        ASSERT_TRUE(WIFEXITED(next)) << next;
        EXPECT_EQ(WEXITSTATUS(next), 0);
        EXPECT_EQ(Two_Results(dir.path).state(), "new");
        if (c.ours)
            EXPECT_FALSE(fs::exists(lock));
        else
            EXPECT_EQ(slurp(lock), c.text);
    }
}

TEST(ResultRuns, ARunKilledInItsRenamesWhileAnotherWorksIsFinishedBeforeTheOthersRenames) {
    // The second run made its set (and finished the folder's dead sets)
    // before the first died in its renames; its commit finishes the first's
    // set first, then puts its own in place: its whole set, nothing left.
    for (int kill_at : {1, 2}) {
        SCOPED_TRACE("killed at rename " + std::to_string(kill_at));
        test_support::Temp_Dir dir("vtlo_result_runs_killed_");
        const Two_Results r(dir.path);
        r.put_all("old");
        const Signal_Pipe made, go;
        const fs::path err = dir.path / "second.err";
        const pid_t second = Start_Child([&] { return commit_two(r, "second", &made, &go); }, err);
        ASSERT_TRUE(made.wait());
        const pid_t first = Start_Child([&] {
            pause_at_rename(kill_at, -1);
            return commit_two(r, "first");
        });
        const int first_st = test_support::Wait_Child(first);
        ASSERT_TRUE(WIFSIGNALED(first_st) && WTERMSIG(first_st) == SIGKILL) << first_st;
        go.tell();
        const int second_st = test_support::Wait_Child(second);
        ASSERT_TRUE(WIFEXITED(second_st)) << second_st;
        EXPECT_EQ(WEXITSTATUS(second_st), 0) << slurp(err);
        fs::remove(err);
        EXPECT_EQ(r.state(), "second");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        // the next run goes through
        EXPECT_EQ(Result_Folder_Problem(dir.path.string()), "");
    }
}

TEST(ResultRuns, AnAppenderAppendsToItsTargetAsItIsAtItsCommit) {
    // Two appenders read the target at once; each commit adds its own lines
    // to what is there then, whatever happened to the target meanwhile.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> meanwhile;  // done after both read the target
        const char* after;                               // the target once both committed
    };
    const std::vector<Case> cases = {
        {"nothing else", [](const fs::path&) {}, "run 0\nrun 1\nrun 2\n"},
        {"lines appended in place", [](const fs::path& t) { std::ofstream(t, std::ios::app) << "by hand\n"; },
         "run 0\nby hand\nrun 1\nrun 2\n"},
        {"a line cut short appended in place", [](const fs::path& t) { std::ofstream(t, std::ios::app) << "cut"; },
         "run 0\ncut\nrun 1\nrun 2\n"},
        {"replaced by another file", [](const fs::path& t) {
             put(t.string() + ".new", "other\n");
             fs::rename(t.string() + ".new", t);
         },
         "other\nrun 1\nrun 2\n"},
        {"removed", [](const fs::path& t) { fs::remove(t); }, "run 1\nrun 2\n"},
        {"rewritten in place, the same size", [](const fs::path& t) {
             ::usleep(20000);  // a change of another time
             std::fstream(t, std::ios::in | std::ios::out | std::ios::binary) << "RUN 0";
         },
         "RUN 0\nrun 1\nrun 2\n"},
    };
    for (const bool in_set : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (in_set ? ", in sets" : ", alone"));
            test_support::Temp_Dir dir("vtlo_result_runs_append_");
            const fs::path target = dir.path / "all.hkl";
            put(target, "run 0\n");
            Result_File a(target.string(), Result_Mode::Append), b(target.string(), Result_Mode::Append);
            a.stream() << "run 1\n";
            b.stream() << "run 2\n";
            c.meanwhile(target);
            if (in_set) {
                for (Result_File* f : {&a, &b}) {
                    Result_Set set(dir.path.string());
                    Result_File other((dir.path / "other.dat").string());
                    other.stream() << "x\n";
                    ASSERT_TRUE(set.Add(std::move(*f)));
                    ASSERT_TRUE(set.Add(std::move(other)));
                    ASSERT_TRUE(set.Commit());
                }
            } else {
                ASSERT_TRUE(a.Commit());
                ASSERT_TRUE(b.Commit());
            }
            EXPECT_EQ(slurp(target), c.after);
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultRuns, TwoAppendingRunsAtOnceEachAddTheirLines) {
    // Runs of the same appending job in one folder, started together, each
    // appending its lines to a file and writing a second result: every
    // run's lines end in the file, whole, and nothing is left hidden.
    test_support::Temp_Dir dir("vtlo_result_runs_appenders_");
    const fs::path target = dir.path / "all.hkl";
    put(target, "head\n");
    constexpr int Runs = 6;
    std::vector<pid_t> kids;
    for (int k = 0; k < Runs; ++k)
        kids.push_back(Start_Child([&, k] {
            Result_Set set(dir.path.string());
            Result_File f(target.string(), Result_Mode::Append), g((dir.path / "last.dat").string());
            for (int line = 0; line < 50; ++line) f.stream() << "run " << k << " line " << line << "\n";
            g.stream() << "run " << k << "\n";
            if (!set.Add(std::move(f)) || !set.Add(std::move(g))) return 3;
            return set.Commit() ? 0 : 4;
        }, dir.path / ("err" + std::to_string(k))));
    for (pid_t p : kids) {
        const int st = test_support::Wait_Child(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    std::istringstream lines(slurp(target));
    std::vector<std::string> got;
    for (std::string l; std::getline(lines, l);) got.push_back(l);
    ASSERT_EQ(got.size(), 1u + Runs * 50u);
    EXPECT_EQ(got[0], "head");
    for (int k = 0; k < Runs; ++k) {
        const auto first = std::find(got.begin(), got.end(), "run " + std::to_string(k) + " line 0");
        ASSERT_NE(first, got.end()) << "the lines of run " << k << " are gone";
        for (int line = 0; line < 50; ++line)
            EXPECT_EQ(*(first + line), "run " + std::to_string(k) + " line " + std::to_string(line));
        fs::remove(dir.path / ("err" + std::to_string(k)));
    }
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

namespace {

// Runs body in a child whose host is `host` (the test seam); its wait status.
int as_host(const std::string& host, const std::function<int()>& body) {
    return test_support::Wait_Child(Start_Child([&] {
        ::setenv("VTLO_RESULT_HOST", host.c_str(), 1);
        return body();
    }));
}

}  // namespace

TEST(ResultRuns, ATemporaryBelongsToItsHost) {
    // The temporaries of a folder two hosts share: a run judges by process
    // id only its own host's (and those that name no host, which an
    // earlier build made); another host's are left alone.
    test_support::Temp_Dir dir("vtlo_result_runs_hosts_");
    const std::string dead = std::to_string(Dead_Pid());
    const std::vector<std::string> others = {".r.ubm.tmp" + dead + "_1@nodeB", ".r.ubm.tmp" + dead + "_2@node.b-2"};
    const std::vector<std::string> own = {".r.ubm.tmp" + dead + "_3@nodeA", ".r.ubm.tmp" + dead + "_4"};
    for (const auto* list : {&others, &own})
        for (const std::string& n : *list) put(dir.path / n, "x");
    const int st = as_host("nodeA", [&] {
        Result_File f((dir.path / "r.ubm").string());
        f.stream() << "new\n";
        // its own temporary names its host
        if (fs::path(f.path()).filename().string().find("@nodeA") == std::string::npos) return 3;
        return f.Commit() ? 0 : 4;
    });
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(hidden_in(dir.path), others);
}

TEST(ResultRuns, TwoHostsInOneFolderCommitWholeOneAfterTheOther) {
    // A run on host B writes while a run on host A, whose process id names
    // no live process here, holds its temporaries: B leaves them, and both
    // commit whole in turn (A's set, then B's over it).
    test_support::Temp_Dir dir("vtlo_result_runs_two_hosts_");
    const Two_Results r(dir.path);
    r.put_all("old");
    const Signal_Pipe made, go, b_done;
    const pid_t a = Start_Child([&] {
        ::setenv("VTLO_RESULT_HOST", "nodeA", 1);
        return commit_two(r, "A", &made, &go);
    });
    ASSERT_TRUE(made.wait());
    // as host B sees them: the temporaries of a process it does not know
    const std::string dead = std::to_string(Dead_Pid());
    std::vector<std::pair<fs::path, fs::path>> renamed;
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
        const std::string n = e.path().filename().string();
        if (n.find(".tmp") == std::string::npos) continue;
        const std::string as_dead = n.substr(0, n.find(".tmp") + 4) + dead + n.substr(n.find('_'));
        renamed.emplace_back(e.path(), e.path().parent_path() / as_dead);
    }
    ASSERT_EQ(renamed.size(), 2u);
    for (const auto& [from, to] : renamed) fs::rename(from, to);
    const int b = as_host("nodeB", [&] {
        Result_File f((dir.path / "sub" / "other.dat").string());
        f.stream() << "B\n";
        return f.Commit() ? 0 : 3;
    });
    ASSERT_TRUE(WIFEXITED(b) && WEXITSTATUS(b) == 0) << b;
    for (const auto& [from, to] : renamed) {
        EXPECT_TRUE(fs::exists(to)) << to << " of host A was removed by host B";
        fs::rename(to, from);
    }
    go.tell();
    const int a_st = test_support::Wait_Child(a);
    ASSERT_TRUE(WIFEXITED(a_st)) << a_st;
    EXPECT_EQ(WEXITSTATUS(a_st), 0);
    EXPECT_EQ(r.state(), "A");
    EXPECT_EQ(as_host("nodeB", [&] { return commit_two(r, "B"); }), 0);
    EXPECT_EQ(r.state(), "B");
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

TEST(ResultRuns, ARunWhoseTemporaryWasRemovedSaysSo) {
    // Alone or in a set, synced or not: the commit fails, the target stays,
    // and the reason says that another run or a user removed it.
    for (const bool in_set : {false, true})
        for (const bool syncing : {true, false}) {
            SCOPED_TRACE(std::string(in_set ? "in a set" : "alone") + (syncing ? ", synced" : ", not synced"));
            test_support::Temp_Dir dir("vtlo_result_runs_lost_");
            const fs::path target = dir.path / "r.col";
            put(target, "old\n");
            const int st = test_support::Wait_Child(Start_Child([&] {
                if (!syncing) ::setenv("VTLO_RESULT_SYNC", "off", 1);
                Result_File f(target.string());
                f.stream() << "new\n";
                const std::string temp = f.path();
                const std::string expected = "its temporary " + fs::path(temp).filename().string() +
                                             " was removed meanwhile, by another run (one on another host that "
                                             "took it for a dead run's) or by hand";
                if (!in_set) {
                    f.Close();
                    fs::remove(temp);
                    return !f.Commit() && f.reason() == expected ? 0 : 3;
                }
                Result_Set set(dir.path.string());
                Result_File g((dir.path / "r.qev").string());
                g.stream() << "new\n";
                if (!set.Add(std::move(f)) || !set.Add(std::move(g))) return 4;
                fs::remove(temp);
                return !set.Commit() && set.failed_target() == target.string() && set.failed_reason() == expected
                           ? 0
                           : 5;
            }));
            ASSERT_TRUE(WIFEXITED(st)) << st;
            EXPECT_EQ(WEXITSTATUS(st), 0);
            EXPECT_EQ(slurp(target), "old\n");
            EXPECT_FALSE(fs::exists(dir.path / "r.qev"));
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

namespace {

// A run of "first" killed at its second rename: run.hkl is new, the
// result in sub/ waits under its temporary; its id.
pid_t first_killed_midway(const Two_Results& r) {
    const pid_t p = Start_Child([&] {
        pause_at_rename(2, -1);
        return commit_two(r, "first");
    });
    const int st = test_support::Wait_Child(p);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
    return p;
}

// The next run in the folder, in a child (with the variables `env` set):
// 10 when the folder is blocked (its line written into `line`), 0 when its
// set "third" was put in place, else where it failed.
int next_run(const Two_Results& r, const fs::path& line, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return test_support::Wait_Child(Start_Child([&] {
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        const std::string problem = Result_Folder_Problem(r.top.string());
        if (!problem.empty()) {
            put(line, problem);
            return 10;
        }
        return commit_two(r, "third");
    }));
}

}  // namespace

TEST(ResultRuns, ARecordCutAtAnyLengthOrSpoiltInAnyFieldIsNeverTakenForTruth) {
    // The records of a set cut after its first rename, one of them cut at
    // each length or one of its fields changed: the next run either puts
    // its own set in place whole, or finds the folder blocked and changes
    // nothing; never a mix.
    test_support::Temp_Dir out("vtlo_result_runs_damage_out_");
    test_support::Temp_Dir made("vtlo_result_runs_damage_made_");
    const Two_Results cut(made.path);
    cut.put_all("old");
    first_killed_midway(cut);
    const auto cut_bytes = All_Bytes(made.path);
    ASSERT_EQ(cut.state(), "mix");
    struct Damage {
        std::string what;
        std::string sub_or_top;  // the record's folder
        std::function<void(std::string&)> edit;
    };
    std::vector<Damage> damages;
    for (const char* where : {"", "sub"}) {
        const fs::path rec = Record_In(made.path / where);
        ASSERT_FALSE(rec.empty());
        const std::string text = slurp(rec);
        for (std::size_t n = 0; n < text.size(); ++n)
            damages.push_back({"cut to " + std::to_string(n), where, [n](std::string& s) { s.resize(n); }});
        std::size_t field = 0;
        for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1, ++field) {
            damages.push_back({"field " + std::to_string(field) + " emptied", where,
                               [at, end](std::string& s) { s.erase(at, end - at); }});
            damages.push_back({"field " + std::to_string(field) + " changed", where, [at, end](std::string& s) {
                                   s.insert(end, "1");
                                   if (end > at) s[at] = s[at] == '1' ? '2' : '1';
                               }});
        }
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what + " in the record of " + (d.sub_or_top.empty() ? "the top folder" : "sub"));
        const fs::path dir = made.path.parent_path() / ("vtlo_result_runs_damaged_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(made.path, dir, fs::copy_options::recursive);
        const Two_Results r(dir);
        // a copy is finished where it lies: the same as in place, where the
        // identities cannot be compared
        const fs::path rec = Record_In(dir / d.sub_or_top);
        std::string s = slurp(rec);
        d.edit(s);
        put(rec, s);
        const auto before = All_Bytes(dir);
        const int st = next_run(r, out.path / "line");
        ASSERT_TRUE(WIFEXITED(st)) << st;
        if (WEXITSTATUS(st) == 10) {
            EXPECT_EQ(All_Bytes(dir), before) << slurp(out.path / "line");
        } else {
            EXPECT_EQ(WEXITSTATUS(st), 0);
            EXPECT_EQ(r.state(), "third");
            EXPECT_EQ(hidden_in(dir), std::vector<std::string>{});
        }
        fs::remove_all(dir);
    }
    (void)cut_bytes;
}

TEST(ResultRuns, RecordsCutShortInACopyAfterARenameTheyNameBlockIt) {
    // A set cut after its first rename, copied (new times, new identities),
    // and in the copy both records cut short at any length that still
    // gives the first rename's bytes: the records were damaged after the
    // renames began, and the copy is blocked, unchanged, even for a run
    // that then makes a result in the folder below; the folder copied stays.
    test_support::Temp_Dir out("vtlo_result_runs_copy_cut_out_");
    test_support::Temp_Dir made("vtlo_result_runs_copy_cut_made_");
    const Two_Results cut(made.path);
    cut.put_all("old");
    first_killed_midway(cut);
    const auto cut_bytes = All_Bytes(made.path);
    const std::string top = slurp(Record_In(made.path)), sub = slurp(Record_In(made.path / "sub"));
    // the end of the first rename's check of its bytes (the 12th field)
    std::size_t from = 0;
    for (int k = 0; k < 12; ++k) from = top.find('\0', from) + 1;
    for (std::size_t n = from; n < top.size(); ++n) {
        SCOPED_TRACE("the top record cut to " + std::to_string(n));
        const fs::path dir = out.path / "copy";
        fs::remove_all(dir);
        fs::copy(made.path, dir, fs::copy_options::recursive);
        put(Record_In(dir), top.substr(0, n));
        put(Record_In(dir / "sub"), sub.substr(0, sub.size() - 3));
        const auto before = All_Bytes(dir);
        const int st = test_support::Wait_Child(Start_Child([&] {
            if (!Result_Folder_Problem(dir.string()).empty()) return 10;
            Result_File f((dir / "sub" / "run.bxp").string());
            return 0;
        }));
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 10);
        EXPECT_EQ(All_Bytes(dir), before);
    }
    EXPECT_EQ(All_Bytes(made.path), cut_bytes);
}

TEST(ResultRuns, EveryBlockedFolderNamesAWayOutThatLeavesOneRunsWholeSet) {
    // Each way a set cut after its first rename cannot be finished: the
    // line (exactly), then the way out it names, taken; the next run then
    // puts its set in place whole.
    struct Case {
        const char* what;
        // changes the folder after the cut (the run's id, its top folder);
        // the id of the run as the folder names it now
        std::function<std::string(const Two_Results&, const std::string& pid)> change;
        // the line's words after "cannot finish: "
        std::function<std::string(const Two_Results&, const std::string& pid)> why;
        // takes the way out: the variables of the next run
        std::function<std::vector<std::pair<std::string, std::string>>(const Two_Results&, const std::string& pid)> way_out;
    };
    const std::string host = Host_Name();
    // a live process (of another program, say) whose id a run's files carry
    struct Live_Child {
        pid_t pid = Start_Child([] {
            for (;;) ::pause();
            return 0;
        });
        ~Live_Child() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } live;
    auto temp_of = [](const fs::path& dir, const std::string& pid) {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp" + pid + "_") != std::string::npos) return e.path();
        return fs::path();
    };
    // the set's records naming the host (its name given as the line shows
    // it), and the switch that says that host's run is dead
    auto with_host = [](const std::string& host) {
        return [host](const Two_Results& r, const std::string& pid) {
            for (const fs::path& d : {r.top, r.top / "sub"}) {
                const fs::path rec = Record_In(d);
                std::string s = slurp(rec);
                const std::size_t at = s.find('\0') + 1;
                s.replace(at, s.find('\0', at) - at, host);
                put(rec, test_support::resealed(s));
            }
            return pid;
        };
    };
    auto other_host = [](const std::string& shown) {
        return [shown](const Two_Results&, const std::string& pid) {
            return "it was written by process " + pid + " of host " + shown +
                   "; run the program again on that host, or, once that run is no more (the host gone), run it here "
                   "with VTLO_RESULT_DEAD_HOST=" +
                   shown + ", which finishes it here";
        };
    };
    auto said_dead = [](const std::string& shown) {
        return [shown](const Two_Results&, const std::string&) {
            return std::vector<std::pair<std::string, std::string>>{{"VTLO_RESULT_DEAD_HOST", shown}};
        };
    };
    // the base name of the record in a folder (its count is the process's:
    // a child of a test that committed before goes on from there)
    auto rec = [](const fs::path& d) { return Record_In(d).filename().string(); };
    // the way out of a damaged record: the set's records removed
    auto remove_both = [](const Two_Results& r, const std::string&) {
        fs::remove(Record_In(r.top));
        fs::remove(Record_In(r.top / "sub"));
        return std::vector<std::pair<std::string, std::string>>{};
    };
    std::string removed;  // the temporary removed by hand
    const std::vector<Case> cases = {
        {"a set of another host", with_host("gone-node"), other_host("gone-node"), said_dead("gone-node")},
        {"a damaged record",
         [](const Two_Results& r, const std::string& pid) {
             const fs::path rec = Record_In(r.top);
             std::string s = slurp(rec);
             s[s.find('\0') + 1] ^= 1;
             put(rec, s);
             return pid;
         },
         [&](const Two_Results& r, const std::string& pid) {
             return "it is damaged (its text fails its check); to go on, remove " + rec(r.top) +
                    " and every other .result_set" + pid +
                    "_* of its folders, then run the job again, which writes its results anew";
         },
         remove_both},
        {"a result not yet in place removed by hand",
         [&](const Two_Results& r, const std::string& pid) {
             const fs::path temp = temp_of(r.top / "sub", pid);
             removed = temp.filename().string();
             fs::remove(temp);
             return pid;
         },
         [&](const Two_Results& r, const std::string&) {
             return "missing: " + removed + " or " + (r.top / "sub" / "run.bxp").string() +
                    "; the results of the run cut short in place: run.hkl; the other results are of the run before "
                    "it; to go on, remove " +
                    rec(r.top) + ", sub/" + rec(r.top / "sub") +
                    ", then run the job again, which writes its results anew";
         },
         remove_both},
        {"a record cut short after a rename it names was made",
         [](const Two_Results& r, const std::string& pid) {
             const fs::path rec = Record_In(r.top);
             std::string s = slurp(rec);
             s.resize(s.size() - 3);
             put(rec, s);
             return pid;
         },
         [&](const Two_Results& r, const std::string& pid) {
             return "it is cut short, but a rename it names was made; to go on, remove " + rec(r.top) +
                    " and every other .result_set" + pid +
                    "_* of its folders, then run the job again, which writes its results anew";
         },
         remove_both},
        {"a record that does not name itself",
         [&](const Two_Results& r, const std::string& pid) {
             const fs::path rec_at = Record_In(r.top);
             std::string s = slurp(rec_at);
             const std::string self = std::string("\0") + rec(r.top) + '\0';
             char& last = s[s.rfind(self) + self.size() - 2];
             last = last == '9' ? '8' : '9';
             put(rec_at, test_support::resealed(s));
             return pid;
         },
         [&](const Two_Results& r, const std::string& pid) {
             return "it does not name itself; to go on, remove " + rec(r.top) + " and every other .result_set" + pid +
                    "_* of its folders, then run the job again, which writes its results anew";
         },
         remove_both},
        {"a set whose records name no host", with_host(""), other_host("?"), said_dead("?")},
        {"a run of this host whose id a live process bears, untold from it",
         // the run's files as a run of the live process's id would have
         // written them, without its start (a system that does not give it):
         // a reused id
         [&](const Two_Results& r, const std::string& pid) {
             const std::string now = std::to_string(live.pid);
             auto renamed = [&](std::string t) {
                 for (const std::string w : {".tmp", ".result_set"})
                     for (std::size_t at; (at = t.find(w + pid + "_")) != std::string::npos;)
                         t.replace(at + w.size(), pid.size(), now);
                 return t;
             };
             for (const fs::path& d : {r.top, r.top / "sub"})
                 for (const auto& e : fs::directory_iterator(d)) {
                     const std::string base = e.path().filename().string();
                     if (renamed(base) == base) continue;
                     if (base.rfind(".result_set", 0) == 0) {
                         std::vector<std::string> f;
                         const std::string text = slurp(e.path());
                         for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
                             f.push_back(renamed(text.substr(at, end - at)));
                         f[3] = now;
                         f[4] = "";
                         std::string t;
                         for (const std::string& one : f) t += one + '\0';
                         put(e.path(), test_support::resealed(t));
                     }
                     fs::rename(e.path(), d / renamed(base));
                 }
             return now;
         },
         [&](const Two_Results&, const std::string& pid) {
             return "it was written by process " + pid + " of host " + host +
                    ", and a process of that id runs, which the system does not tell from that run; once that run is "
                    "no more, run the program again with VTLO_RESULT_DEAD_HOST=" +
                    host + ", which finishes it";
         },
         [&](const Two_Results&, const std::string&) {
             return std::vector<std::pair<std::string, std::string>>{{"VTLO_RESULT_DEAD_HOST", host}};
         }},
    };
    test_support::Temp_Dir out("vtlo_result_runs_ways_out_");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_runs_way_out_");
        const Two_Results r(dir.path);
        r.put_all("old");
        const std::string pid = c.change(r, std::to_string(first_killed_midway(r)));
        const auto before = All_Bytes(dir.path);
        const fs::path line = out.path / "line";
        const int st = next_run(r, line);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 10) << st;
        EXPECT_EQ(slurp(line), dir.path.string() + " holds results of a run cut short that this run cannot finish: " +
                                   c.why(r, pid) + " (record " + rec(dir.path) + ")");
        EXPECT_EQ(All_Bytes(dir.path), before);
        const auto env = c.way_out(r, pid);
        EXPECT_EQ(next_run(r, line, env), 0) << slurp(line);
        EXPECT_EQ(r.state(), "third");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

namespace {

int fail_with_eio(int) { return EIO; }

// Fails only the syncs of the temporaries of results (".<name>.tmp..."):
// the records' syncs and the folders' go through.
int fail_temporaries_with_eio(int fd) {
    char name[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    const std::string base = n > 0 ? fs::path(std::string(name, static_cast<std::size_t>(n))).filename().string() : "";
    return !base.empty() && base[0] == '.' && base.find(".tmp") != std::string::npos ? EIO : 0;
}

}  // namespace

TEST(ResultRuns, AFailedSyncIsToldWithTheSystemsReason) {
    // The disk refuses to take a result's bytes (the platform layer's seam,
    // for every sync, or only for those of the results' temporaries, the
    // records' going through): the commit fails, says why, and leaves the
    // targets and no temporary. Alone, in sets of one, two and forty files
    // (synced by a few threads), and an appender whose temporary is made
    // anew at its commit (its target changed meanwhile).
    struct Case {
        const char* what;
        int files;          // in the set (0: alone)
        bool target_changed;  // r.col changed after it was read (it is appended to)
    };
    const Case cases[] = {{"alone", 0, false},          {"in a set of one", 1, false},
                          {"in a set of two", 2, false}, {"in a set of forty", 40, false},
                          {"an appender made anew", 2, true}};
    for (int (*seam)(int) : {fail_with_eio, fail_temporaries_with_eio})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (seam == fail_with_eio ? ", every sync failing" : ", the temporaries' failing"));
            test_support::Temp_Dir dir("vtlo_result_runs_sync_");
            const fs::path target = dir.path / "r.col";
            put(target, "old\n");
            const int st = test_support::Wait_Child(Start_Child([&] {
                const Result_Mode mode = c.target_changed ? Result_Mode::Append : Result_Mode::Replace;
                Result_File f(target.string(), mode);
                f.stream() << "new\n";
                if (c.target_changed) std::ofstream(target, std::ios::app) << "by another run\n";
                Platform_Fail_Sync(seam);
                if (c.files == 0) return !f.Commit() && f.reason() == "Input/output error" ? 0 : 3;
                Result_Set set(dir.path.string());
                if (!set.Add(std::move(f))) return 4;
                for (int k = 1; k < c.files; ++k) {
                    Result_File g((dir.path / ("r" + std::to_string(k) + ".qev")).string());
                    g.stream() << "new\n";
                    if (!set.Add(std::move(g))) return 4;
                }
                return !set.Commit() && set.failed_reason() == "Input/output error" ? 0 : 5;
            }));
            ASSERT_TRUE(WIFEXITED(st)) << st;
            EXPECT_EQ(WEXITSTATUS(st), 0);
            EXPECT_EQ(slurp(target), c.target_changed ? "old\nby another run\n" : "old\n");
            EXPECT_FALSE(fs::exists(dir.path / "r1.qev"));
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultRuns, ARecordThatCannotBeWrittenLeavesNoRecordBeforeIt) {
    // The record of the second folder cannot be made (its names are taken):
    // the commit puts nothing in place and the first folder's record is
    // removed with the temporaries.
    test_support::Temp_Dir dir("vtlo_result_runs_record_fails_");
    const Two_Results r(dir.path);
    r.put_all("old");
    const int st = test_support::Wait_Child(Start_Child([&] {
        const std::string pid = std::to_string(::getpid());
        for (int k = 1; k <= 50; ++k) fs::create_directory(r.top / "sub" / (".result_set" + pid + "_" + std::to_string(k)));
        const int code = commit_two(r, "first");
        for (int k = 1; k <= 50; ++k) fs::remove(r.top / "sub" / (".result_set" + pid + "_" + std::to_string(k)));
        return code;
    }));
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 5);
    EXPECT_EQ(r.state(), "old");
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

namespace {

// The set of a run over two sibling folders a/ and `other` (b/, or a/'s
// name with more after it), cut after its first rename: a/x.dat new,
// other/y.dat waiting under its temporary.
struct Siblings {
    fs::path a, b;
    Siblings(const fs::path& top, const std::string& other) : a(top / "a"), b(top / other) {
        fs::create_directories(a);
        fs::create_directories(b);
        put(a / "x.dat", "old\n");
        put(b / "y.dat", "old\n");
        const int st = test_support::Wait_Child(Start_Child([&] {
            pause_at_rename(2, -1);
            Result_Set set(a.string());
            for (const fs::path& t : {a / "x.dat", b / "y.dat"}) {
                Result_File f(t.string());
                f.stream() << "new\n";
                if (!set.Add(std::move(f))) return 3;
            }
            return set.Commit() ? 0 : 4;
        }));
        EXPECT_TRUE(WIFSIGNALED(st)) << st;
    }
    std::string state() const {
        const std::string x = slurp(a / "x.dat"), y = slurp(b / "y.dat");
        return x == y ? x.substr(0, x.size() - 1) : "mix";
    }
};

}  // namespace

TEST(ResultRuns, ASetLeftOutIsKeptWholeUntilARunWritesAllItsFolders) {
    // A run that writes in a/ only leaves the set (b/ is no folder of its):
    // its stale removal keeps the set's temporaries, a single result is not
    // put in place beside it, a/ and "a/" with more in its name are two
    // folders; a commit that writes in both finishes the set first.
    for (const std::string other : {"b", "ab", "a_more"}) {
        SCOPED_TRACE(other);
        test_support::Temp_Dir dir("vtlo_result_runs_left_out_");
        const Siblings s(dir.path, other);
        ASSERT_EQ(s.state(), "mix");
        const auto before = All_Bytes(s.b);
        const int in_a = test_support::Wait_Child(Start_Child([&] {
            Result_File one((s.a / "z.dat").string());
            one.stream() << "z\n";
            // left: nothing of b/ changed, and no result put in place in a/
            if (All_Bytes(s.b) != before || s.state() != "mix") return 3;
            if (one.Commit() || fs::exists(s.a / "z.dat")) return 4;
            if (one.reason().find(".result_set") == std::string::npos) return 5;
            return 0;
        }));
        ASSERT_TRUE(WIFEXITED(in_a)) << in_a;
        EXPECT_EQ(WEXITSTATUS(in_a), 0);
        EXPECT_EQ(All_Bytes(s.b), before);
        // and in b/ alone: the temporary the set still renames is no stale
        // one, for a result of another name or of its own target, as a run
        // makes it or asks for the stale ones to go
        const auto a_before = All_Bytes(s.a);
        for (const char* name : {"u.dat", "y.dat", "asked"}) {
            SCOPED_TRACE(name);
            const int in_b = test_support::Wait_Child(Start_Child([&] {
                if (std::string(name) == "asked") return Remove_Stale_Temps((s.b / "y.dat").string()) == 0 ? 0 : 3;
                Result_File one((s.b / name).string());
                one.stream() << "b\n";
                return one.Commit() ? 3 : 0;
            }));
            ASSERT_TRUE(WIFEXITED(in_b)) << in_b;
            EXPECT_EQ(WEXITSTATUS(in_b), 0);
            EXPECT_EQ(All_Bytes(s.b), before);
            EXPECT_EQ(All_Bytes(s.a), a_before);
        }
        // a run whose commit writes in both folders, its set made in b/
        const int both = test_support::Wait_Child(Start_Child([&] {
            Result_Set set(s.b.string());
            for (const fs::path& t : {s.a / "w.dat", s.b / "v.dat"}) {
                Result_File f(t.string());
                f.stream() << "w\n";
                if (!set.Add(std::move(f))) return 3;
            }
            return set.Commit() ? 0 : 4;
        }));
        ASSERT_TRUE(WIFEXITED(both)) << both;
        EXPECT_EQ(WEXITSTATUS(both), 0);
        EXPECT_EQ(s.state(), "new");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultRuns, TheRecordsOfEveryFormAreFinished) {
    // A set of two results of a dead run, cut before its first rename, its
    // record written in each form this module has written (the fifth with
    // the checks of the new files' bytes and its own, the fourth without
    // the first, the third without either, the second and the first by
    // absolute names, the first without the boot and the start): the next
    // run puts the set in place.
    const std::string dead = std::to_string(Dead_Pid());
    auto id = [](const fs::path& p) {
        struct stat st{};
        ::lstat(p.c_str(), &st);
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    };
    auto record_of = [](const std::vector<std::string>& fields) {
        std::string t;
        for (const std::string& f : fields) t += f + '\0';
        return t;
    };
    for (int form = 1; form <= 5; ++form) {
        SCOPED_TRACE("form " + std::to_string(form));
        test_support::Temp_Dir dir("vtlo_result_runs_forms_");
        const fs::path d = dir.path;
        const std::vector<std::string> names = {"a.dat", "b.dat"};
        for (const std::string& n : names) {
            put(d / n, "old\n");
            put(d / ("." + n + ".tmp" + dead + "_1"), "new\n");
        }
        const std::string rec = ".result_set" + dead + "_1";
        const std::string host = Host_Name(), abs = d.string() + "/";
        std::vector<std::string> f = {"vantelo result set " + std::to_string(form), host};
        if (form == 1) f.push_back(dead);
        if (form >= 2) f.insert(f.end(), {"", dead, ""});
        if (form >= 3) f.push_back(id(d));
        f.push_back("2");
        for (const std::string& n : names) {
            const std::string temp = "." + n + ".tmp" + dead + "_1";
            if (form >= 3) f.insert(f.end(), {temp, n, id(d / n), id(d / temp)});
            if (form >= 5) f.push_back("4:0123456789abcdef");
            if (form < 3) f.insert(f.end(), {abs + temp, abs + n});
        }
        f.insert(f.end(), {"1", form >= 3 ? rec : abs + rec});
        std::string text = record_of(f);
        if (form >= 4) text = test_support::resealed(text + record_of({"................", "end"}));
        else text += record_of({"end"});
        put(d / rec, text);
        const int st = test_support::Wait_Child(Start_Child([&] { return Finish_Dead_Commits(d.string()) == 1 ? 0 : 3; }));
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 0);
        for (const std::string& n : names) EXPECT_EQ(slurp(d / n), "new\n") << n;
        EXPECT_EQ(hidden_in(d), std::vector<std::string>{});
    }
}

// ---- The lock of a folder that cannot be taken, and its mode ----

namespace {

// The error the record lock of the file named `refused_lock` is refused
// with (the platform layer's seam): a file system that keeps no locks.
std::string refused_lock;
int refused_with = 0;

int refuse_one_lock(int fd) {
    char name[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    return n > 0 && std::string(name, static_cast<std::size_t>(n)) == refused_lock ? refused_with : 0;
}

// Makes a socket node of the name (mknod: no bind, whose address holds
// only 108 characters, so that a folder of any depth takes it).
void make_socket(const fs::path& p) {
    ASSERT_EQ(::mknod(p.c_str(), S_IFSOCK | 0666, 0), 0) << p << ": " << std::strerror(errno);
}

}  // namespace

TEST(ResultRuns, ALockThatCannotBeTakenStopsTheRunBeforeItsFirstRename) {
    // The lock file of a folder the run may write is no file of a lock, or
    // cannot be opened for writing, or the system refuses its lock: at the
    // run's start its set is blocked (the line names the lock file, why,
    // and what to do), and so are its results and the folder's problem; at
    // its commit (the lock spoilt meanwhile) the commit fails before its
    // first rename, naming the lock file. Nothing is written, never a
    // commit without the lock. A file the superuser may open anyway is
    // taken as a lock.
    struct Case {
        const char* what;
        std::function<void(const fs::path& lock)> make;
        std::string why;            // after the lock file's name
        int refuse = 0;             // the lock refused with this error (the seam)
        bool taken_by_root = false;  // the superuser opens it all the same
    };
    const std::string remove = "remove it once no run works in the folder";
    const std::vector<Case> cases = {
        {"a folder", [](const fs::path& l) { fs::create_directory(l); }, "is a folder; " + remove},
        {"a symbolic link to a file",
         [](const fs::path& l) {
             put(l.parent_path() / "elsewhere", "");
             fs::create_symlink("elsewhere", l);
         },
         "is a symbolic link; " + remove},
        {"a dangling symbolic link", [](const fs::path& l) { fs::create_symlink("nowhere", l); },
         "is a symbolic link; " + remove},
        {"a pipe", [](const fs::path& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0666), 0); }, "is a pipe; " + remove},
        {"a socket", make_socket, "is a socket; " + remove},
        {"a file no one may write",
         [](const fs::path& l) {
             put(l, "");
             fs::permissions(l, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "cannot be opened for writing (Permission denied); make it writable for every user of the folder, or " + remove,
         0, true},
        {"no locks kept by the system", [](const fs::path&) {},
         "is refused its lock by the system (No locks available); " + remove +
             "; where the system keeps refusing it, write the results in a folder whose file system keeps record locks",
         ENOLCK},
        {"a lock the system says would deadlock", [](const fs::path&) {},
         "is refused its lock by the system (Resource deadlock avoided); " + remove +
             "; where the system keeps refusing it, write the results in a folder whose file system keeps record locks",
         EDEADLK},
    };
    const bool root = ::geteuid() == 0;
    test_support::Temp_Dir out("vtlo_result_runs_refused_out_");
    for (const Case& c : cases)
        for (const bool at_commit : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (at_commit ? ", spoilt before the commit" : ", at the start"));
            test_support::Temp_Dir dir("vtlo_result_runs_refused_");
            const Two_Results r(dir.path);
            r.put_all("old");
            const fs::path lock = dir.path / Result_Lock_Name, said = out.path / "said";
            const std::string line = "the lock of the folder " + dir.path.string() + " cannot be taken: " +
                                     lock.string() + " " + c.why + ", then run the job again";
            refused_lock = lock.string();
            refused_with = c.refuse;
            auto spoil = [&] {
                c.make(lock);
                if (c.refuse) Platform_Fail_Lock(refuse_one_lock);
            };
            if (!at_commit) c.make(lock);
            const int st = test_support::Wait_Child(Start_Child([&] {
                if (!at_commit && c.refuse) Platform_Fail_Lock(refuse_one_lock);
                if (!at_commit) {
                    Result_Set set(r.top.string());
                    Result_File f((r.top / "run.hkl").string());
                    put(said, set.problem() + "\n" + f.reason() + "\n" + Result_Folder_Problem(r.top.string()));
                    return set.ok() ? commit_two(r, "new") : 10;
                }
                Result_Set set(r.top.string());
                if (!set.ok()) return 3;
                for (const fs::path& t : r.targets) {
                    Result_File f(t.string());
                    f.stream() << "new " << t.filename().string() << "\n";
                    if (!set.Add(std::move(f))) return 4;
                }
                Result_File alone((r.top / "alone.dat").string());
                alone.stream() << "alone\n";
                spoil();
                const bool put_alone = alone.Commit();
                const bool put_set = set.Commit();
                put(said, set.failed_target() + "\n" + set.failed_reason() + "\n" + alone.reason());
                return put_set && put_alone ? 0 : put_set || put_alone ? 5 : 10;
            }));
            ASSERT_TRUE(WIFEXITED(st)) << st;
            if (root && c.taken_by_root) {
                EXPECT_EQ(WEXITSTATUS(st), 0) << slurp(said);
                EXPECT_EQ(r.state(), "new");
                EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
                continue;
            }
            EXPECT_EQ(WEXITSTATUS(st), 10);
            if (at_commit)
                EXPECT_EQ(slurp(said), lock.string() + "\n" + line + "\n" + line);
            else
                EXPECT_EQ(slurp(said), line + "\n" + line + "\n" + line);
            EXPECT_EQ(r.state(), "old");
            EXPECT_FALSE(fs::exists(dir.path / "alone.dat"));
            // the lock's name as it was made (a file the refused run made
            // itself removed), and nothing else hidden
            std::vector<std::string> left;
            for (const fs::path& d : {r.top, r.top / "sub"})
                for (const auto& e : fs::directory_iterator(d))
                    if (e.path().filename().string()[0] == '.')
                        left.push_back(e.path().lexically_relative(r.top).string());
            EXPECT_EQ(left, c.refuse ? std::vector<std::string>{} : std::vector<std::string>{".result_lock"});
        }
}

namespace {

// The modes of the folder's lock file and of its commit record as their
// run sees them at its first rename.
unsigned lock_mode_seen = 0, record_mode_seen = 0;
std::string lock_watched;

void note_lock_mode(Result_Step step, const std::string&, const std::string&) {
    struct stat st{};
    if (step != Result_Step::Rename || lock_mode_seen != 0 || ::lstat(lock_watched.c_str(), &st) != 0) return;
    lock_mode_seen = st.st_mode & 07777;
    for (const auto& e : fs::directory_iterator(fs::path(lock_watched).parent_path()))
        if (e.path().filename().string().rfind(Result_Record_Prefix, 0) == 0 && ::lstat(e.path().c_str(), &st) == 0)
            record_mode_seen = st.st_mode & 07777;
}

}  // namespace

TEST(ResultRuns, TheLockFileIsWritableAndTheRecordsReadableForEveryUserTheFolderLetsWrite) {
    // Whatever the process's mask (here 077): the lock file read and write
    // for the owner, and for the group and the others where the folder
    // gives them write; a lock file of ours left with a narrower mode is
    // widened so. The commit records: read and write for the owner, read
    // for the group and the others where the folder gives them write (a
    // run of theirs tells a live run's record by its text), written by no
    // one else.
    const struct {
        unsigned folder, lock, record;
        bool left_narrow;  // a lock file of this user, 0600, left by a dead run
    } cases[] = {
        {0700, 0600, 0600, false}, {0755, 0600, 0600, false}, {0770, 0660, 0640, false},
        {0775, 0660, 0640, false}, {02775, 0660, 0640, false}, {0777, 0666, 0644, false},
        {01777, 0666, 0644, false}, {0773, 0666, 0644, false}, {0770, 0660, 0640, true},
        {0777, 0666, 0644, true},
    };
    test_support::Temp_Dir out("vtlo_result_runs_lock_mode_out_");
    for (const auto& c : cases) {
        SCOPED_TRACE("folder " + std::to_string(c.folder) + (c.left_narrow ? ", a narrow lock left" : ""));
        test_support::Temp_Dir dir("vtlo_result_runs_lock_mode_");
        const Two_Results r(dir.path);
        r.put_all("old");
        const fs::path lock = dir.path / Result_Lock_Name;
        if (c.left_narrow) {
            put(lock, "4711 gone-node\n");
            fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
        }
        ASSERT_EQ(::chmod(dir.path.c_str(), c.folder), 0);
        lock_watched = lock.string();
        const fs::path seen = out.path / "mode";
        const int st = test_support::Wait_Child(Start_Child([&] {
            ::umask(077);
            Result_File_On_Step(note_lock_mode);
            const int code = commit_two(r, "new");
            put(seen, std::to_string(lock_mode_seen) + " " + std::to_string(record_mode_seen));
            return code;
        }));
        ::chmod(dir.path.c_str(), 0700);
        ASSERT_TRUE(WIFEXITED(st)) << st;
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_EQ(slurp(seen), std::to_string(c.lock) + " " + std::to_string(c.record)) << "(in decimal)";
        EXPECT_EQ(r.state(), "new");
        EXPECT_FALSE(fs::exists(lock));
    }
}

// ---- Waiting for a run that puts its set in place ----

namespace {

// A run's set of the two results and an appended file all.col (its lines
// "<text> line k"), made now, committed at once.
int commit_appending(const Two_Results& r, const std::string& text) {
    Result_Set set(r.top.string());
    if (!set.ok()) return 2;
    for (const fs::path& t : r.targets) {
        Result_File f(t.string());
        f.stream() << text << " " << t.filename().string() << "\n";
        if (!set.Add(std::move(f))) return 3;
    }
    Result_File col((r.top / "all.col").string(), Result_Mode::Append);
    for (int k = 0; k < 3; ++k) col.stream() << text << " line " << k << "\n";
    if (!set.Add(std::move(col))) return 3;
    return set.Commit() ? 0 : 5;
}

// The first run (stopped at a rename of commit_appending, "first") and
// the second ("second", its error output in err), which waits for it:
// once the first is continued, both end well, the second having said once
// that it waits for the stopped first; the second's set is in place, both
// runs' lines appended, nothing left in folder. A first run of another
// user (`holder_words` its user as the line names it) is named with its
// user, and the line says that only that user can continue or end it.
void expect_both_once_continued(pid_t first, pid_t second, const fs::path& err, const Two_Results& r,
                                const fs::path& folder, const std::string& holder_words = {}) {
    ::kill(first, SIGCONT);
    const int first_st = test_support::Wait_Child(first), second_st = test_support::Wait_Child(second);
    ASSERT_TRUE(WIFEXITED(first_st) && WEXITSTATUS(first_st) == 0) << first_st;
    ASSERT_TRUE(WIFEXITED(second_st) && WEXITSTATUS(second_st) == 0) << second_st << slurp(err);
    const std::string pid = std::to_string(first);
    EXPECT_EQ(slurp(err), " => Waiting for process " + pid + " of host " + Host_Name() +
                              (holder_words.empty() ? "" : ", a run of " + holder_words) +
                              ", which puts its results in place in " + folder.string() + "; it is stopped: " +
                              (holder_words.empty() ? "continue it with kill -CONT " + pid + " or end it"
                                                    : "only its user, or the superuser, can continue it (kill -CONT " +
                                                          pid + ") or end it") +
                              "\n");
    fs::remove(err);
    EXPECT_EQ(r.state(), "second");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\nfirst line 0\nfirst line 1\nfirst line 2\n"
                                        "second line 0\nsecond line 1\nsecond line 2\n");
    EXPECT_EQ(hidden_in(folder), std::vector<std::string>{});
}

void stop_on_rename(Result_Step step, const std::string&, const std::string&) {
    if (step != Result_Step::Rename || ++renames_seen != pause_at) return;
    if (at_rename) at_rename->tell();
    ::raise(SIGSTOP);
}

// In a child: it stops itself (SIGSTOP) at its first rename, telling `told`
// as it comes.
void stop_at_first_rename(const Signal_Pipe& told) {
    pause_at = 1;
    at_rename = &told;
    Result_File_On_Step(stop_on_rename);
}

}  // namespace

TEST(ResultRuns, ARunThatMeetsALiveRunsRecordWaitsForItWhateverBecameOfTheLock) {
    // The first run stops (SIGSTOP) at its first rename, its records
    // written; its lock files are then removed by hand (or made anew, empty,
    // by someone else) and a second run starts: it finds the live run's
    // record, says once that it waits and that the run is stopped, with
    // what to do, and puts nothing in place beside it. Continued, the first
    // puts its set in place, and leaves the second's lock file alone; the
    // second then puts its own over it: both runs' appended lines kept,
    // the second's set whole, nothing left.
    for (const bool made_anew : {false, true}) {
        SCOPED_TRACE(made_anew ? "the lock files made anew" : "the lock files removed");
        test_support::Temp_Dir dir("vtlo_result_runs_stopped_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        const Signal_Pipe renaming;
        const pid_t first = Start_Child([&] {
            stop_at_first_rename(renaming);
            return commit_appending(r, "first");
        });
        ASSERT_TRUE(renaming.wait());
        ASSERT_TRUE(Until([&] { return Child_Stopped(first); }));
        for (const fs::path& d : {r.top, r.top / "sub"}) {
            fs::remove(d / Result_Lock_Name);
            if (made_anew) put(d / Result_Lock_Name, "");
        }
        const fs::path err = dir.path / "second.err";
        const pid_t second = Start_Child([&] { return commit_appending(r, "second"); }, err);
        // it waits, and says so
        ASSERT_TRUE(Until([&] { return !slurp(err).empty(); }));
        ::usleep(300000);
        EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second run did not wait";
        EXPECT_EQ(r.state(), "old");
        expect_both_once_continued(first, second, err, r, dir.path);
    }
}

TEST(ResultRuns, ARecordItsLiveRunIsWritingIsWaitedFor) {
    // A run finds the record of a live run of this host that is not whole
    // yet (its lock file gone): made, its text not yet written; or written
    // in part, its head whole. It is its run's, which writes it, then puts
    // its set in place and removes it: the run waits (without a word while
    // the record tells nothing of its run, then saying once for whom), puts
    // nothing in place beside it, and goes on once it is gone.
    for (const bool head_whole : {false, true}) {
        SCOPED_TRACE(head_whole ? "written in part, its head whole" : "made, its text not yet written");
        test_support::Temp_Dir dir("vtlo_result_runs_being_written_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        // the live run: a process of this host that waits
        const pid_t live = Start_Child([] {
            ::sleep(600);
            return 0;
        });
        const Child_Ended live_ended{live};
        Result_Record rec;
        rec.host = Result_Host();
        rec.boot = Boot_Id();
        rec.pid = live;
        ASSERT_TRUE(Until([&] { return !(rec.start = Process_Start(live)).empty(); }));
        rec.folder_id = Result_Identity(Node_Of(dir.path.c_str(), true));
        const std::string name = std::string(Result_Record_Prefix) + std::to_string(live) + "_1";
        rec.renames.push_back({"." + std::string("run.hkl.tmp") + std::to_string(live) + "_1@" + Result_Host_Tag(),
                               "run.hkl", Result_Identity(Node_Of((r.top / "run.hkl").c_str())), "1:1", "", "", false});
        rec.records = {name};
        const std::string text = Result_Record_Text(rec);
        put(r.top / name, head_whole ? text.substr(0, text.size() / 2) : std::string());
        const fs::path err = dir.path / "second.err";
        const pid_t second = Start_Child([&] { return commit_appending(r, "second"); }, err);
        const Child_Ended second_ended{second};
        if (!head_whole) {
            ::usleep(100000);
            EXPECT_EQ(slurp(err), "") << "a line said before the record tells its run";
            put(r.top / name, text);
        }
        const std::string line = " => Waiting for process " + std::to_string(live) + " of host " + Host_Name() +
                                 ", which puts its results in place in " + dir.path.string() + "\n";
        ASSERT_TRUE(Until([&] { return !slurp(err).empty(); })) << "the second run did not say that it waits";
        ::usleep(200000);
        EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second run did not wait";
        EXPECT_EQ(r.state(), "old");
        fs::remove(r.top / name);
        const int second_st = test_support::Wait_Child(second);
        ASSERT_TRUE(WIFEXITED(second_st) && WEXITSTATUS(second_st) == 0) << second_st << slurp(err);
        EXPECT_EQ(slurp(err), line);
        fs::remove(err);
        EXPECT_EQ(r.state(), "second");
        EXPECT_EQ(slurp(r.top / "all.col"), "head\nsecond line 0\nsecond line 1\nsecond line 2\n");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultRuns, AHolderStoppedWhileARunWaitsForItsLockIsSaidOnce) {
    // The holder of the lock is stopped after the second run began to wait:
    // the second says once that it waits, then once that the holder is
    // stopped, and goes on once it is continued.
    test_support::Temp_Dir dir("vtlo_result_runs_stopped_later_");
    const Two_Results r(dir.path);
    r.put_all("old");
    const Signal_Pipe renaming;
    const pid_t first = Start_Child([&] {
        pause_at_rename(1, 1500, &renaming);
        return commit_two(r, "first");
    });
    ASSERT_TRUE(renaming.wait());
    const fs::path err = dir.path / "second.err";
    const pid_t second = Start_Child([&] { return commit_two(r, "second"); }, err);
    ASSERT_TRUE(Until([&] { return !slurp(err).empty(); }));
    ::kill(first, SIGSTOP);
    ASSERT_TRUE(Until([&] { return slurp(err).find("which is stopped") != std::string::npos; }));
    ::kill(first, SIGCONT);
    const int first_st = test_support::Wait_Child(first), second_st = test_support::Wait_Child(second);
    ASSERT_TRUE(WIFEXITED(first_st) && WEXITSTATUS(first_st) == 0) << first_st;
    ASSERT_TRUE(WIFEXITED(second_st) && WEXITSTATUS(second_st) == 0) << second_st;
    const std::string who = "process " + std::to_string(first) + " of host " + Host_Name();
    EXPECT_EQ(slurp(err), " => Waiting for " + who + ", which puts its results in place in " + dir.path.string() +
                              "\n => Still waiting for " + who + ", which is stopped: continue it with kill -CONT " +
                              std::to_string(first) + " or end it\n");
    fs::remove(err);
    EXPECT_EQ(r.state(), "second");
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

TEST(ResultRuns, TheWaitingLineIsSaidOnceARunAndNamesTheHolderAsItsLockFileDoes) {
    // The second run waits at its start (its set made while the first puts
    // its own in place), then again at its commit, in the folder and its
    // sub folder: it says so once. The holder as the line names it: the
    // lock file's text; a text of this host naming another process than
    // the lock's holder (a run of another pid space) with the id seen here;
    // a lock file none of ours, whose holder writes nothing into it, by the
    // process that the system says holds it.
    struct Case {
        const char* what;
        const char* first_host;                                   // the first run's host ("": this one)
        std::function<void(const fs::path& top)> before;          // the folder before the first run
        std::function<void(const fs::path& lock)> while_held;     // the lock file as the first holds it
        std::function<std::string(pid_t first)> who;
    };
    const std::string host = Host_Name();
    const std::vector<Case> cases = {
        {"a holder of another host", "node-x", [](const fs::path&) {}, [](const fs::path&) {},
         [](pid_t first) { return "process " + std::to_string(first) + " of host node-x"; }},
        {"a holder of another pid space of this host", "", [](const fs::path&) {},
         [&](const fs::path& lock) { put(lock, "2 " + host + "\n"); },
         [&](pid_t first) { return "process 2 of host " + host + " (process " + std::to_string(first) + " here)"; }},
        {"a lock file none of ours", "", [](const fs::path& top) { put(top / Result_Lock_Name, std::string(5000, 'x')); },
         [](const fs::path&) {}, [&](pid_t first) { return "process " + std::to_string(first) + " of host " + host; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_runs_said_once_");
        const Two_Results r(dir.path);
        r.put_all("old");
        c.before(r.top);
        const Signal_Pipe renaming, made, go, third_renaming;
        const pid_t first = Start_Child([&] {
            if (*c.first_host) ::setenv("VTLO_RESULT_HOST", c.first_host, 1);
            pause_at_rename(1, 1000, &renaming);
            return commit_two(r, "first");
        });
        ASSERT_TRUE(renaming.wait());
        c.while_held(r.top / Result_Lock_Name);
        const fs::path err = dir.path / "second.err";
        const pid_t second = Start_Child([&] { return commit_two(r, "second", &made, &go); }, err);
        ASSERT_TRUE(made.wait());
        ASSERT_EQ(WEXITSTATUS(test_support::Wait_Child(first)), 0);
        // a third run holds the lock as the second commits
        const pid_t third = Start_Child([&] {
            pause_at_rename(1, 600, &third_renaming);
            return commit_two(r, "third");
        });
        ASSERT_TRUE(third_renaming.wait());
        go.tell();
        const int third_st = test_support::Wait_Child(third), second_st = test_support::Wait_Child(second);
        ASSERT_TRUE(WIFEXITED(third_st) && WEXITSTATUS(third_st) == 0) << third_st;
        ASSERT_TRUE(WIFEXITED(second_st) && WEXITSTATUS(second_st) == 0) << second_st << slurp(err);
        EXPECT_EQ(slurp(err), " => Waiting for " + c.who(first) + ", which puts its results in place in " +
                                  dir.path.string() + "\n");
        fs::remove(err);
        EXPECT_EQ(r.state(), "second");
        if (std::string(c.what) == "a lock file none of ours")
            EXPECT_EQ(slurp(r.top / Result_Lock_Name), std::string(5000, 'x'));
        else
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

// ---- A folder's lock held by this process ----

namespace {

// Whether another process finds the lock of the file held: 1 held, 0
// free, -1 no file of the name.
int lock_held_seen_from_outside(const fs::path& lock) {
    const int st = test_support::Wait_Child(Start_Child([&] {
        const int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW);
        if (fd < 0) return 2;
        struct flock lk{};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        return ::fcntl(fd, F_SETLK, &lk) != 0 && (errno == EAGAIN || errno == EACCES) ? 1 : 0;
    }));
    return WIFEXITED(st) ? (WEXITSTATUS(st) == 2 ? -1 : WEXITSTATUS(st)) : -2;
}

}  // namespace

TEST(ResultRuns, AFolderLockTakenAgainByItsHolderIsCountedUnderAnyName) {
    // The locks of a folder nested on the thread that holds it, under its
    // name and under a link to it: the inner ones let go, the folder stays
    // locked, its lock file naming the holder, until the outermost lets go.
    test_support::Temp_Dir dir("vtlo_result_runs_nested_");
    const fs::path top = dir.path / "top", link = dir.path / "link", lock = top / Result_Lock_Name;
    fs::create_directory(top);
    fs::create_directory_symlink("top", link);
    const Signal_Pipe inner_done, go;
    const pid_t holder = Start_Child([&] {
        const Result_Folder_Locks outer({top.string()});
        { const Result_Folder_Locks inner({top.string()}); }
        { const Result_Folder_Locks inner({link.string(), top.string()}); }
        inner_done.tell();
        return go.wait() ? 0 : 3;
    });
    ASSERT_TRUE(inner_done.wait());
    EXPECT_EQ(lock_held_seen_from_outside(lock), 1) << "an inner holder let the folder go";
    EXPECT_EQ(slurp(lock), std::to_string(holder) + " " + Host_Name() + "\n");
    go.tell();
    ASSERT_EQ(test_support::Wait_Child(holder), 0);
    EXPECT_FALSE(fs::exists(lock));
}

namespace {

// At the first rename of a commit's own set (its target x.dat; the renames
// of a dead set it finishes come before): whether the lock of
// `watched_lock` is still held (as seen from another process) and its file
// there.
fs::path watched_lock;
int watched_held = -3;

void watch_lock_at_rename(Result_Step step, const std::string&, const std::string& to) {
    if (step == Result_Step::Rename && watched_held == -3 && fs::path(to).filename() == "x.dat")
        watched_held = lock_held_seen_from_outside(watched_lock);
}

}  // namespace

TEST(ResultRuns, TidyingADeadSetsFolderKeepsTheCommittingRunsOwnLockOfIt) {
    // A run's set over top/ and top/sub/ is made; then a run whose set
    // reaches top/ and top/sub/ under a link (top/link) dies at its second
    // rename. The first run's commit, under the locks of both folders,
    // finishes the dead set and tidies the lock files it left in its other
    // folder: top/link is top/sub, whose lock this run holds, and it keeps
    // it (a second open and close of the file would drop it) until its own
    // set is in place.
    test_support::Temp_Dir dir("vtlo_result_runs_tidy_own_");
    const fs::path top = dir.path, sub = top / "sub";
    fs::create_directory(sub);
    fs::create_directory_symlink("sub", top / "link");
    for (const fs::path& t : {top / "x.dat", sub / "y.dat", top / "p.dat", sub / "q.dat"}) put(t, "old\n");
    const Signal_Pipe made, go;
    watched_lock = sub / Result_Lock_Name;
    const pid_t committing = Start_Child([&] {
        Result_Set set(top.string());
        for (const fs::path& t : {top / "x.dat", sub / "y.dat"}) {
            Result_File f(t.string());
            f.stream() << "new\n";
            if (!set.Add(std::move(f))) return 3;
        }
        made.tell();
        if (!go.wait()) return 4;
        Result_File_On_Step(watch_lock_at_rename);
        if (!set.Commit()) return 5;
        return watched_held == 1 ? 0 : 10 + watched_held;
    });
    ASSERT_TRUE(made.wait());
    const int dead = test_support::Wait_Child(Start_Child([&] {
        pause_at_rename(2, -1);
        Result_Set set(top.string());
        for (const fs::path& t : {top / "p.dat", top / "link" / "q.dat"}) {
            Result_File f(t.string());
            f.stream() << "dead run\n";
            if (!set.Add(std::move(f))) return 3;
        }
        return set.Commit() ? 0 : 4;
    }));
    ASSERT_TRUE(WIFSIGNALED(dead)) << dead;
    ASSERT_TRUE(fs::exists(sub / Result_Lock_Name)) << "the dead run left no lock file in sub/";
    go.tell();
    const int st = test_support::Wait_Child(committing);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0) << "10 + what another process saw of sub/'s lock at the first rename (1 held, 0 free, -1 gone)";
    for (const fs::path& t : {top / "x.dat", sub / "y.dat"}) EXPECT_EQ(slurp(t), "new\n") << t;
    for (const fs::path& t : {top / "p.dat", sub / "q.dat"}) EXPECT_EQ(slurp(t), "dead run\n") << t;
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

// ---- A set cut short, touched in a copy; the way out of a block ----

namespace {

// Edits every record under the folder (its fields), then seals it anew.
void edit_records(const fs::path& dir, const std::function<void(std::vector<std::string>&)>& edit) {
    for (const fs::path& d : {dir, dir / "sub"}) {
        const fs::path rec = Record_In(d);
        std::vector<std::string> f = Record_Fields(slurp(rec));
        edit(f);
        put(rec, test_support::resealed(Record_Text_Of(f)));
    }
}

// The temporaries of the folder and its sub folder (names relative to it).
std::vector<std::string> temps_in(const fs::path& dir) {
    std::vector<std::string> v;
    for (const std::string& h : hidden_in(dir))
        if (h.find(".tmp") != std::string::npos) v.push_back(h);
    return v;
}

}  // namespace

TEST(ResultRuns, ASetCutShortAndTouchedInACopyBlocksItAndItsWayOutLeavesTheFinishedRunsLines) {
    // A run appending to all.col and replacing run.hkl and sub/run.bxp, cut
    // at its second rename: all.col holds its lines, the others wait. Then,
    // in a copy (new identities: the bytes the records give tell renamed
    // from as before) or in place (the identities tell): a line appended by
    // hand to the renamed all.col, the records' size or hash of its new
    // bytes changed, the records made of the fourth form (no bytes) and
    // every temporary removed. A copy where a result is neither the run's
    // nor the one before it, or an earlier form that tells nothing there,
    // is blocked and changed not at all, the folder copied neither; in
    // place the identities say all.col was renamed, and the set is finished
    // as before (or, every temporary gone beside a rename made, blocked).
    // Each block's way out, taken as the line says it (the records and the
    // run's results not in place removed, all.col cut back to its bytes
    // before the set), then the job run again: all.col holds the lines of
    // the runs that finished, once each, and the other results the job's.
    // the folder `d` with the last good run's results, and the run cut in it
    auto cut_in = [](const fs::path& d) {
        const Two_Results cut(d);
        cut.put_all("old");
        put(d / "all.col", "head\n");
        const int killed = test_support::Wait_Child(Start_Child([&] {
            pause_at_rename(2, -1);
            Result_Set set(d.string());
            Result_File col((d / "all.col").string(), Result_Mode::Append);
            col.stream() << "cut line\n";
            if (!set.Add(std::move(col))) return 3;
            for (const fs::path& t : cut.targets) {
                Result_File f(t.string());
                f.stream() << "cut " << t.filename().string() << "\n";
                if (!set.Add(std::move(f))) return 3;
            }
            return set.Commit() ? 0 : 4;
        }));
        EXPECT_TRUE(WIFSIGNALED(killed)) << killed;
        EXPECT_EQ(slurp(d / "all.col"), "head\ncut line\n");
    };
    auto change_check = [](bool size) {
        return [size](const fs::path& d) {
            // all.col is the first rename of each record: its check of the new bytes
            edit_records(d, [size](std::vector<std::string>& f) {
                std::string& check = f[7 + 4];
                if (size) check = std::to_string(std::stoul(check.substr(0, check.find(':'))) + 1) + check.substr(check.find(':'));
                else check.back() = check.back() == '0' ? '1' : '0';
            });
        };
    };
    auto fourth_form = [](const fs::path& d) {
        edit_records(d, [](std::vector<std::string>& f) {
            f[0] = "vantelo result set 4";
            const std::size_t n = std::stoul(f[6]);
            for (std::size_t k = n; k-- > 0;) f.erase(f.begin() + 7 + 7 * k + 4, f.begin() + 7 + 7 * k + 7);
        });
        for (const std::string& t : temps_in(d)) fs::remove(d / t);
    };
    auto append_by_hand = [](const fs::path& d) { std::ofstream(d / "all.col", std::ios::app) << "by hand\n"; };
    struct Case {
        const char* what;
        bool copy;
        std::function<void(const fs::path&)> touch;
        std::string why;  // "" when the set is finished
        bool cut_back;    // the way out cuts all.col back
        std::string untold;  // the results the line cannot tell hold the run cut short's lines
    };
    const std::string touched = "changed since: all.col holds neither the results of the run cut short nor those before it";
    const std::vector<Case> cases = {
        {"a line appended by hand to the renamed all.col, in a copy", true, append_by_hand, touched, true, ""},
        {"the records' size of all.col's new bytes changed, in a copy", true, change_check(true), touched, true, ""},
        {"the records' hash of all.col's new bytes changed, in a copy", true, change_check(false), touched, true, ""},
        {"records of the fourth form, every temporary removed, in a copy", true, fourth_form,
         "in a copy of its folder, a record of this earlier form does not tell which of its results were put in "
         "place, none of its temporaries being there",
         false, "all.col, run.hkl, sub/run.bxp"},
        {"a line appended by hand to the renamed all.col, in place", false, append_by_hand, "", false, ""},
        {"the records' size of all.col's new bytes changed, in place", false, change_check(true), "", false, ""},
        {"records of the fourth form, every temporary removed, in place", false, fourth_form, "missing", false, ""},
    };
    test_support::Temp_Dir out("vtlo_result_runs_copy_out_");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir made("vtlo_result_runs_copy_made_");
        cut_in(made.path);
        const auto made_bytes = All_Bytes(made.path);
        const fs::path copy = made.path.parent_path() / ("vtlo_result_runs_copy_" + std::to_string(::getpid()));
        fs::remove_all(copy);
        fs::path dir = made.path;
        if (c.copy) {
            fs::copy(made.path, copy, fs::copy_options::recursive);
            dir = copy;
        }
        const Two_Results r(dir);
        c.touch(dir);
        const std::vector<std::string> temps = temps_in(dir);
        const std::string rec_top = Record_In(dir).filename().string(), rec_sub = Record_In(dir / "sub").filename().string();
        const auto before = All_Bytes(dir);
        const fs::path line = out.path / "line";
        const int st = next_run(r, line);
        ASSERT_TRUE(WIFEXITED(st)) << st;
        if (c.copy) {
            EXPECT_EQ(All_Bytes(made.path), made_bytes) << "a run in a copy changed the folder copied";
        }
        if (c.why.empty()) {
            // finished as the identities say, the next run's set put in place
            EXPECT_EQ(WEXITSTATUS(st), 0) << slurp(line);
            EXPECT_EQ(r.state(), "third");
            EXPECT_EQ(slurp(dir / "all.col").substr(0, 14), "head\ncut line\n");
        } else {
            ASSERT_EQ(WEXITSTATUS(st), 10);
            EXPECT_EQ(All_Bytes(dir), before) << "a blocked folder was changed";
            const std::string said = slurp(line);
            if (c.why == "missing") {
                EXPECT_NE(said.find("cannot finish: missing: "), std::string::npos) << said;
            } else {
                std::string listed;
                for (const std::string& t : temps) listed += (listed.empty() ? "" : ", ") + t;
                const std::string pid = rec_top.substr(11, rec_top.rfind('_') - 11);
                EXPECT_EQ(said, dir.string() + " holds results of a run cut short that this run cannot finish: " + c.why +
                                    (listed.empty() ? "" : "; its results not in place: " + listed) +
                                    "; to go on, remove " + rec_top + ", sub/" + rec_sub +
                                    (listed.empty() ? "" : " and its results not in place (the files .*.tmp" + pid +
                                                               "_* of its folders)") +
                                    (c.cut_back ? "; cut all.col back to its first 5 bytes (truncate -s 5 all.col)" : "") +
                                    (c.untold.empty()
                                         ? ""
                                         : "; this run cannot tell whether " + c.untold +
                                               " hold lines the run cut short appended after those of the runs "
                                               "before it: where the program appends to one of them, they are that "
                                               "file's last lines, which the job run again would add once more: cut "
                                               "them away") +
                                    ", then run the job again, which writes its results anew (record " + rec_top + ")");
            }
            // the way out
            fs::remove(dir / rec_top);
            fs::remove(dir / "sub" / rec_sub);
            for (const std::string& t : temps) fs::remove(dir / t);
            if (c.cut_back) fs::resize_file(dir / "all.col", 5);
            // the lines the run cut short appended, where the line cannot
            // tell: its last ones, cut away as a user who knows them would
            const std::string col = slurp(dir / "all.col");
            if (said.find("cannot tell whether") != std::string::npos && col.size() > 9 &&
                col.compare(col.size() - 9, 9, "cut line\n") == 0)
                fs::resize_file(dir / "all.col", col.size() - 9);
            const int again = test_support::Wait_Child(Start_Child([&] {
                if (!Result_Folder_Problem(r.top.string()).empty()) return 10;
                Result_Set set(r.top.string());
                Result_File col((r.top / "all.col").string(), Result_Mode::Append);
                col.stream() << "third line\n";
                if (!set.Add(std::move(col))) return 3;
                for (const fs::path& t : r.targets) {
                    Result_File f(t.string());
                    f.stream() << "third " << t.filename().string() << "\n";
                    if (!set.Add(std::move(f))) return 3;
                }
                return set.Commit() ? 0 : 4;
            }));
            ASSERT_TRUE(WIFEXITED(again) && WEXITSTATUS(again) == 0) << again;
            EXPECT_EQ(r.state(), "third");
            // the lines of the runs that finished, once each
            EXPECT_EQ(slurp(dir / "all.col"), "head\nthird line\n");
            EXPECT_EQ(hidden_in(dir), std::vector<std::string>{});
        }
        fs::remove_all(copy);
    }
}

// ---- Runs of two users in a folder they share ----

namespace {

// Two users of no name and no group but their own: the one whose run is
// stopped or cut short, and the one whose run comes after it.
constexpr unsigned Holder_Uid = 4242, Later_Uid = 4243;

// The owner of a file as the lines name it.
std::string user_words(unsigned uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? "user " + std::string(pw->pw_name) + " (uid " + std::to_string(uid) + ")"
              : "the user of uid " + std::to_string(uid);
}

// A run of the user `uid` in a child: the folder's problem ("" when it may
// write there: its set "<text>" then put in place, appending to all.col)
// written into `said`; 0 when put in place, 10 when blocked.
int run_as(unsigned uid, const Two_Results& r, const std::string& text, const fs::path& said) {
    return test_support::Wait_Child(Start_Child([&] {
        if (!test_support::Become_User(uid)) return 20;
        const std::string problem = Result_Folder_Problem(r.top.string());
        put(said, problem);
        return problem.empty() ? commit_appending(r, text) : 10;
    }));
}

}  // namespace

TEST(ResultRuns, ALiveRunOfAnotherUserIsWaitedForWhateverBecameOfTheLock) {
    // In a folder every user may write, a run of one user, under the mask
    // 077, stops (SIGSTOP) at its first rename, its records written; its
    // lock files are removed by hand and a run of another user starts. The
    // record is readable for the folder's users (written by its owner
    // alone): the second run tells the live run by it, says once that it
    // waits for it, a run of that user, and that it is stopped, which only
    // that user can undo, and puts nothing in place beside it. Continued,
    // the first puts its set in place, the second then its own: both runs'
    // appended lines kept, nothing left.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(Closed_To_Other_Users(), "");
    test_support::Temp_Dir dir("vtlo_result_runs_two_users_live_");
    const Two_Results r(dir.path);
    r.put_all("old");
    put(r.top / "all.col", "head\n");
    Open_To_Every_User(dir.path);
    const Signal_Pipe renaming;
    const pid_t first = Start_Child([&] {
        if (!test_support::Become_User(Holder_Uid)) return 20;
        ::umask(077);
        stop_at_first_rename(renaming);
        return commit_appending(r, "first");
    });
    const Child_Ended first_ended{first};
    ASSERT_TRUE(renaming.wait());
    ASSERT_TRUE(Until([&] { return Child_Stopped(first); }));
    for (const fs::path& rec : Records_Under(dir.path)) {
        struct stat st{};
        ASSERT_EQ(::stat(rec.c_str(), &st), 0) << rec;
        EXPECT_EQ(st.st_uid, Holder_Uid) << rec;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << rec << " (in decimal)";
    }
    for (const fs::path& d : {r.top, r.top / "sub"}) fs::remove(d / Result_Lock_Name);
    const fs::path err = dir.path / "second.err";
    const pid_t second = Start_Child(
        [&] { return test_support::Become_User(Later_Uid) ? commit_appending(r, "second") : 20; }, err);
    const Child_Ended second_ended{second};
    // it waits, and says so
    ASSERT_TRUE(Until([&] { return !slurp(err).empty(); })) << "the second run did not say that it waits";
    ::usleep(300000);
    EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second run did not wait";
    EXPECT_EQ(r.state(), "old");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\n");
    expect_both_once_continued(first, second, err, r, dir.path, user_words(Holder_Uid));
}

TEST(ResultRuns, ASetOfAnotherUsersRunThatIsGoneIsLeftToItsOwner) {
    // In a folder every user may write, a run of one user appending to
    // all.col and replacing run.hkl and sub/run.bxp is killed (SIGKILL) at
    // a rename. A run of another user may not finish its set (a rename is
    // only made of a file of the run's own user), nor put its own beside
    // it, which that set's finish would roll back or write over: the folder
    // is blocked, changed not at all, and the line names the owner and the
    // way out. The owner's next run there finishes the set; the other
    // user's run then adds its lines: every line of the runs whose sets
    // were put in place, once each. A record cut short (its run died
    // writing it, before any rename) is no set: the other user's run goes
    // on beside it, and the owner's next run removes it.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(Closed_To_Other_Users(), "");
    const std::string way = "; only that user may finish it (a run puts in place and removes only files of its own "
                            "user): have them run the program again in the folder, which finishes it, then run the "
                            "job again";
    const std::string owner = user_words(Holder_Uid), host = Host_Name();
    struct Case {
        const char* what;
        int killed_at;                                             // the rename the first run is killed at
        std::function<void(const fs::path& record)> then;          // what becomes of each of its records
        std::function<std::string(pid_t first)> why;               // the line's why ("": not blocked)
    };
    const std::vector<Case> cases = {
        {"killed before its first rename", 1, [](const fs::path&) {},
         [&](pid_t p) {
             return "it was written by process " + std::to_string(p) + " of host " + host + ", a run of " + owner +
                    " that is no more" + way;
         }},
        {"killed after its first rename", 2, [](const fs::path&) {},
         [&](pid_t p) {
             return "it was written by process " + std::to_string(p) + " of host " + host + ", a run of " + owner +
                    " that is no more" + way;
         }},
        {"its records readable by their owner alone (an earlier build's, under a narrow mask)", 1,
         [](const fs::path& rec) { ::chmod(rec.c_str(), 0600); },
         [&](pid_t) { return "it is a record of " + owner + ", which this run may not read" + way; }},
        {"its records cut short (its run died writing them)", 1,
         [](const fs::path& rec) {
             fs::resize_file(rec, fs::file_size(rec) / 2);
             // the next run's results written a tick of the file times
             // after the record, as after a run's death they are (a file
             // written before it and renamed since would be one of its run)
             ::usleep(20000);
         },
         [](pid_t) { return ""; }},
    };
    test_support::Temp_Dir out("vtlo_result_runs_two_users_out_");
    ::chmod(out.path.c_str(), 0777);
    // what each user's run said (a file of each)
    const fs::path said = out.path / "said", owner_said = out.path / "owner_said";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_runs_two_users_gone_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        Open_To_Every_User(dir.path);
        const pid_t first = Start_Child([&] {
            if (!test_support::Become_User(Holder_Uid)) return 20;
            pause_at_rename(c.killed_at, -1);
            return commit_appending(r, "first");
        });
        const int first_st = test_support::Wait_Child(first);
        ASSERT_TRUE(WIFSIGNALED(first_st) && WTERMSIG(first_st) == SIGKILL) << first_st;
        const std::vector<fs::path> records = Records_Under(dir.path);
        ASSERT_EQ(records.size(), 2u);
        for (const fs::path& rec : records) c.then(rec);
        const std::string why = c.why(first);
        const std::string first_lines = "first line 0\nfirst line 1\nfirst line 2\n",
                          second_lines = "second line 0\nsecond line 1\nsecond line 2\n";
        if (why.empty()) {
            EXPECT_EQ(run_as(Later_Uid, r, "second", said), 0) << slurp(said);
            EXPECT_EQ(r.state(), "second");
            EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + second_lines);
            EXPECT_EQ(Records_Under(dir.path), records) << "another user's records were removed";
            // the owner's next run removes them, and its temporaries
            EXPECT_EQ(run_as(Holder_Uid, r, "third", owner_said), 0) << slurp(owner_said);
            EXPECT_EQ(r.state(), "third");
            EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + second_lines + "third line 0\nthird line 1\nthird line 2\n");
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
            continue;
        }
        const auto before = All_Bytes(dir.path);
        EXPECT_EQ(WEXITSTATUS(run_as(Later_Uid, r, "second", said)), 10);
        EXPECT_EQ(slurp(said), dir.path.string() + " holds results of a run cut short that this run cannot finish: " +
                                   why + " (record " + Record_In(r.top).filename().string() + ")");
        EXPECT_EQ(All_Bytes(dir.path), before) << "a blocked folder was changed";
        // its owner's run finishes it, then the other user's goes on
        const fs::path err = out.path / "owner.err";
        EXPECT_EQ(test_support::Wait_Child(Start_Child(
                      [&] {
                          if (!test_support::Become_User(Holder_Uid)) return 20;
                          return Result_Folder_Problem(r.top.string()).empty() ? 0 : 10;
                      },
                      err)),
                  0)
            << slurp(err);
        EXPECT_NE(slurp(err).find(" => Put in place the rest of the results of a run cut short (process " +
                                  std::to_string(first) + " of host " + host + ") in " + dir.path.string()),
                  std::string::npos)
            << slurp(err);
        EXPECT_EQ(run_as(Later_Uid, r, "second", said), 0) << slurp(said);
        EXPECT_EQ(r.state(), "second");
        EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + first_lines + second_lines);
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultRuns, ARunWhoseFolderAnotherUsersRunCutShortMeanwhileSaysWhatToDo) {
    // A run of one user has made its set and its results when a run of
    // another user in the folder is killed before its first rename, its set
    // whole in its records. The first's commit puts nothing in place: its
    // reason is the folder's line, which names the owner and the way out,
    // and the set says it as a folder blocked (ok() false, problem() the line);
    // taken (the owner's run finishes the set), the first's job run again
    // adds its lines after the other's.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(Closed_To_Other_Users(), "");
    test_support::Temp_Dir dir("vtlo_result_runs_two_users_meanwhile_");
    test_support::Temp_Dir out("vtlo_result_runs_two_users_meanwhile_out_");
    ::chmod(out.path.c_str(), 0777);
    const Two_Results r(dir.path);
    r.put_all("old");
    put(r.top / "all.col", "head\n");
    Open_To_Every_User(dir.path);
    const fs::path said = out.path / "said";
    const Signal_Pipe made, go;
    const pid_t later = Start_Child([&] {
        if (!test_support::Become_User(Later_Uid)) return 20;
        Result_Set set(r.top.string());
        for (const fs::path& t : r.targets) {
            Result_File f(t.string());
            f.stream() << "second " << t.filename().string() << "\n";
            if (!set.Add(std::move(f))) return 3;
        }
        Result_File col((r.top / "all.col").string(), Result_Mode::Append);
        col.stream() << "second line\n";
        if (!set.Add(std::move(col))) return 3;
        made.tell();
        if (!go.wait()) return 4;
        if (set.Commit()) return 0;
        put(said, set.failed_reason());
        // the folder blocked at the commit is said as one blocked at the start
        return !set.ok() && set.problem() == set.failed_reason() ? 10 : 11;
    });
    const Child_Ended later_ended{later};
    ASSERT_TRUE(made.wait());
    const pid_t cut = Start_Child([&] {
        if (!test_support::Become_User(Holder_Uid)) return 20;
        pause_at_rename(1, -1);
        return commit_appending(r, "first");
    });
    const int cut_st = test_support::Wait_Child(cut);
    ASSERT_TRUE(WIFSIGNALED(cut_st) && WTERMSIG(cut_st) == SIGKILL) << cut_st;
    const std::string record = Record_In(r.top).filename().string();
    go.tell();
    EXPECT_EQ(WEXITSTATUS(test_support::Wait_Child(later)), 10);
    EXPECT_EQ(slurp(said), dir.path.string() + " holds results of a run cut short that this run cannot finish: it was "
                                               "written by process " +
                               std::to_string(cut) + " of host " + Host_Name() + ", a run of " + user_words(Holder_Uid) +
                               " that is no more; only that user may finish it (a run puts in place and removes only "
                               "files of its own user): have them run the program again in the folder, which "
                               "finishes it, then run the job again (record " +
                               record + ")");
    EXPECT_EQ(r.state(), "old");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\n");
    EXPECT_EQ(test_support::Wait_Child(Start_Child([&] {
                  if (!test_support::Become_User(Holder_Uid)) return 20;
                  return Result_Folder_Problem(r.top.string()).empty() ? 0 : 10;
              })),
              0);
    EXPECT_EQ(r.state(), "first");
    EXPECT_EQ(run_as(Later_Uid, r, "second", out.path / "said_again"), 0) << slurp(out.path / "said_again");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\nfirst line 0\nfirst line 1\nfirst line 2\n"
                                        "second line 0\nsecond line 1\nsecond line 2\n");
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}
