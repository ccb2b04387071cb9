// A commit the system refuses partway: a rename refused at the first, a
// middle or the last rename of a set (and of the finish of a set cut
// short), for real in a group's folder of the sticky mode; a folder's sync
// that fails before or after the renames; a folder's lock taken from under
// the run at every try; two runs whose sets span two folders in opposite
// orders. Each stops where it is, says which results are in place, and the
// next runs leave one run's whole set.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"
#include "tests/support/child_process.h"
#include "tests/support/privilege.h"
#include "tests/support/result_runs.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

using test_support::All_Bytes;
using test_support::Exit_Of;
using test_support::hidden_in;
using test_support::put;
using test_support::Record_In;
using test_support::Records_Under;
using test_support::Run_Child;
using test_support::slurp;
using test_support::Start_Child;
using test_support::Two_Results;

// The lines all.col holds after "head": those of each run named, three each.
std::string lines_of(const std::vector<std::string>& runs) {
    std::string t = "head\n";
    for (const std::string& r : runs)
        for (int k = 0; k < 3; ++k) t += r + " line " + std::to_string(k) + "\n";
    return t;
}

// The set of a run "<text>": all.col appended to, then run.hkl and
// sub/run.bxp replaced (renamed in that order). Committed in the folder of
// `r`; what the commit said goes into the file `said`: the failed target,
// then the words a program adds (Result_Not_Written). 0 when in place, 5
// when the commit failed, 10 when the folder is blocked (its line in said).
int commit_three(const Two_Results& r, const std::string& text, const fs::path& said) {
    const std::string problem = Result_Folder_Problem(r.top.string());
    if (!problem.empty()) {
        put(said, problem);
        return 10;
    }
    Result_Set set(r.top.string());
    Result_File col((r.top / "all.col").string(), Result_Mode::Append);
    for (int k = 0; k < 3; ++k) col.stream() << text << " line " << k << "\n";
    if (!set.Add(std::move(col))) return 3;
    for (const fs::path& t : r.targets) {
        Result_File f(t.string());
        f.stream() << text << " " << t.filename().string() << "\n";
        if (!set.Add(std::move(f))) return 3;
    }
    if (set.Commit()) return 0;
    put(said, set.failed_target() + "\n" + Result_Not_Written(set.failed_reason()));
    return 5;
}

// The temporary beside `target` ("" when there is none).
std::string temp_of(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".tmp";
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().filename().string();
    return {};
}

// The error's words as the system gives them.
std::string reason_of(int err) { return System_Reason(err); }

}  // namespace

TEST(ResultRefused, ARenameRefusedStopsTheCommitThereAndTheNextRunFinishesOrBlocks) {
    // The k-th rename of a set of three refused (EIO, as a disk gives; EPERM,
    // as a folder of the sticky mode gives over another user's file): at
    // the first, nothing is in place and the set is rolled back; at a later
    // one, no further rename is made, the records stay with the temporaries
    // not yet renamed, and the words say which results are in place and
    // which are not, never that none was. The next run refused the same
    // again changes nothing and blocks the folder with that line; one
    // refused at its own second rename puts the first in place and blocks;
    // a run without the refusal finishes the set and puts its own after
    // it: one run's whole set, and all.col the lines of each run that
    // finished, once each.
    const std::vector<std::string> names = {"all.col", "run.hkl", "sub/run.bxp"};
    test_support::Temp_Dir out("vtlo_result_refused_out_");
    const fs::path said = out.path / "said";
    for (const char* error : {"EIO", "EPERM"})
        for (int k = 1; k <= 3; ++k) {
            const int err = std::string(error) == "EIO" ? EIO : EPERM;
            SCOPED_TRACE(std::string(error) + " at rename " + std::to_string(k));
            test_support::Temp_Dir dir("vtlo_result_refused_");
            const Two_Results r(dir.path);
            r.put_all("old");
            put(r.top / "all.col", "head\n");
            const std::string refusal = std::to_string(k) + ":" + error;
            const auto before = All_Bytes(dir.path);
            pid_t first = 0;
            const int st = test_support::Wait_Child(first = Start_Child([&] {
                ::setenv("VTLO_RESULT_REFUSE_RENAME", refusal.c_str(), 1);
                return commit_three(r, "first", said);
            }));
            ASSERT_EQ(Exit_Of(st), 5) << st;
            const std::string words = slurp(said);
            const std::string target = (r.top / names[static_cast<std::size_t>(k - 1)]).string();
            ASSERT_EQ(words.substr(0, words.find('\n')), target);
            const std::string added = words.substr(words.find('\n') + 1);
            const std::string refused_words = " over " + target + " was refused (" + reason_of(err) + ")";
            EXPECT_EQ(added.rfind(": the rename of ." + fs::path(target).filename().string() + ".tmp" +
                                      std::to_string(first) + "_",
                                  0),
                      0u)
                << added;
            if (k == 1) {
                EXPECT_EQ(added.substr(added.find(" over ")),
                          refused_words + "; none of the results of this run was put in place");
                EXPECT_EQ(All_Bytes(dir.path), before) << "a set refused at its first rename was not rolled back";
                EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
            } else {
                std::string in_place, not_in_place;
                for (int j = 0; j < 3; ++j)
                    ((j < k - 1) ? in_place : not_in_place) +=
                        (((j < k - 1) ? in_place : not_in_place).empty() ? "" : ", ") + (r.top / names[j]).string();
                const std::string record = Record_In(r.top).filename().string();
                EXPECT_EQ(added.substr(added.find(" over ")),
                          refused_words + "; " + std::to_string(k - 1) + " of the 3 results of this run " +
                              (k == 2 ? "is" : "are") + " in place (" + in_place + "), " + std::to_string(4 - k) +
                              (k == 2 ? " are" : " is") + " not (" + not_in_place +
                              "), their temporaries left beside them with the set's record " + record +
                              ": the next run in the folder puts them in place once the cause is gone (refused "
                              "again, it says so and changes nothing)");
                EXPECT_EQ(added.find("none of the results"), std::string::npos) << added;
                // as it stopped: the results before the refused one new
                EXPECT_EQ(slurp(r.top / "all.col"), lines_of({"first"}));
                EXPECT_EQ(slurp(r.targets[0]), (k > 2 ? "first" : "old") + std::string(" run.hkl\n"));
                EXPECT_EQ(slurp(r.targets[1]), "old run.bxp\n");
                EXPECT_EQ(Records_Under(dir.path).size(), 2u);
                EXPECT_NE(temp_of(target), "") << "the refused result's temporary is gone";
                // the same refusal again, at the finish's first rename: the
                // folder blocked by its line, changed not at all
                const auto cut = All_Bytes(dir.path);
                const std::string pending = temp_of(target);
                ASSERT_EQ(Exit_Of(Run_Child([&] { return commit_three(r, "second", said); },
                                           {{"VTLO_RESULT_REFUSE_RENAME", std::string("1:") + error}})),
                          10);
                EXPECT_EQ(slurp(said), dir.path.string() +
                                           " holds results of a run cut short that this run cannot finish: the "
                                           "rename of " +
                                           pending + " over " + names[static_cast<std::size_t>(k - 1)] +
                                           " was refused (" + reason_of(err) +
                                           "); of the results of the run cut short (process " + std::to_string(first) +
                                           " of host " + Host_Name() + "), " + std::to_string(k - 1) + " of 3 " +
                                           (k == 2 ? "is" : "are") + " in place (" +
                                           (k == 2 ? "all.col" : "all.col, run.hkl") + "), " + std::to_string(4 - k) +
                                           (k == 2 ? " are" : " is") + " not (" +
                                           (k == 2 ? "run.hkl, sub/run.bxp" : "sub/run.bxp") +
                                           "), their temporaries waiting beside them; once the cause is gone, run "
                                           "the job again: it puts them in place first (record " +
                                           record + ")");
                EXPECT_EQ(All_Bytes(dir.path), cut) << "a finish refused at its first rename changed the folder";
                if (k == 2) {
                    // refused at the finish's second: its first put in place
                    ASSERT_EQ(Exit_Of(Run_Child([&] { return commit_three(r, "second", said); },
                                               {{"VTLO_RESULT_REFUSE_RENAME", std::string("2:") + error}})),
                              10);
                    EXPECT_NE(slurp(said).find("; of the results of the run cut short (process " +
                                               std::to_string(first) + " of host " + Host_Name() +
                                               "), 2 of 3 are in place (all.col, run.hkl), 1 is not (sub/run.bxp)"),
                              std::string::npos)
                        << slurp(said);
                    EXPECT_EQ(slurp(r.targets[0]), "first run.hkl\n");
                    EXPECT_EQ(slurp(r.targets[1]), "old run.bxp\n");
                    EXPECT_EQ(Records_Under(dir.path).size(), 2u);
                }
            }
            // the cause gone: the next run finishes what stands, then puts
            // its own in place
            ASSERT_EQ(Exit_Of(Run_Child([&] { return commit_three(r, "third", said); })), 0) << slurp(said);
            EXPECT_EQ(r.state(), "third");
            EXPECT_EQ(slurp(r.top / "all.col"), k == 1 ? lines_of({"third"}) : lines_of({"first", "third"}));
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
        }
}

TEST(ResultRefused, AResultAloneWhoseRenameIsRefusedStaysAsItWas) {
    // A result committed alone, and in a set of one: its one rename refused
    // is its first, so nothing is in place; the words say so.
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "in a set of one");
        test_support::Temp_Dir dir("vtlo_result_refused_one_");
        const fs::path target = dir.path / "r.dat";
        put(target, "old\n");
        const int st = Run_Child(
            [&] {
                Result_File f(target.string());
                f.stream() << "new\n";
                std::string reason;
                if (alone) {
                    if (f.Commit()) return 3;
                    reason = f.reason();
                } else {
                    Result_Set set(dir.path.string());
                    if (!set.Add(std::move(f)) || set.Commit()) return 3;
                    reason = set.failed_reason();
                }
                const std::string end = " over " + target.string() + " was refused (" + reason_of(EIO) + ")";
                return reason.rfind("the rename of .r.dat.tmp", 0) == 0 && reason.size() > end.size() &&
                               reason.compare(reason.size() - end.size(), end.size(), end) == 0 &&
                               Result_Not_Written(reason) ==
                                   ": " + reason + "; none of the results of this run was put in place"
                           ? 0
                           : 4;
            },
            {{"VTLO_RESULT_REFUSE_RENAME", "1:EIO"}});
        EXPECT_EQ(Exit_Of(st), 0);
        EXPECT_EQ(slurp(target), "old\n");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultRefused, ARenameSeamOfAnotherFormIsNoSeam) {
    // One parser for the rename seams: a refusal names its error, a kill or
    // a stop does not; a value of another form sets none of them.
    struct Case {
        const char* kill;
        const char* refuse;
        long kill_at, refuse_at;
        int refuse_with;
    };
    const Case cases[] = {{"3", "2:EPERM", 3, 2, EPERM}, {"3:EIO", "2", 0, 0, 0},     {"", "2:ENOTANERROR", 0, 0, 0},
                          {"x", ":EIO", 0, 0, 0},        {"1234567890", "7:EIO", 0, 7, EIO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kill) + " / " + c.refuse);
        const int st = Run_Child(
            [&] {
                const Result_Rename_Seams s = Result_Rename_Seams_Now();
                return s.kill_at == c.kill_at && s.stop_at == 0 && s.refuse_at == c.refuse_at &&
                               s.refuse_with == c.refuse_with
                           ? 0
                           : 3;
            },
            {{"VTLO_RESULT_KILL_AT_RENAME", c.kill}, {"VTLO_RESULT_REFUSE_RENAME", c.refuse}});
        EXPECT_EQ(Exit_Of(st), 0);
    }
}

TEST(ResultRefused, RenamesRefusedForRealInAStickyGroupFolder) {
    // A group's folder of mode 3775 (setgid, sticky): a member may not
    // replace a file of another member. One member's results all the
    // other's: its first rename is refused, nothing is in place, and the
    // words name the owner who may replace it. run.hkl alone the other's
    // (the middle rename): all.col is put in place, the rest wait; that
    // member's next run meets the same refusal and blocks the folder, and
    // so does the owner's run, the set being another user's. The way out
    // the line names (the owner removes run.hkl) taken, the member's next
    // run finishes the set and puts its own: one whole set, each run's
    // lines once.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(test_support::Closed_To_Other_Users(), "");
    constexpr unsigned Owner = 4242, Member = 4243;
    constexpr int Group = 4300;
    test_support::Temp_Dir dir("vtlo_result_refused_sticky_");
    test_support::Temp_Dir out("vtlo_result_refused_sticky_out_");
    ::chmod(out.path.c_str(), 0777);
    // what each user's last run said
    std::string said_by;
    const Two_Results r(dir.path);
    auto as = [&](unsigned uid, const std::string& text) {
        const fs::path said = out.path / ("said_" + std::to_string(uid));
        fs::remove(said);
        const int code = Exit_Of(Run_Child([&] {
            if (!test_support::Become_User(uid, Group)) return 20;
            return commit_three(r, text, said);
        }));
        said_by = slurp(said);
        return code;
    };
    put(r.top / "all.col", "head\n");
    ASSERT_EQ(::chown((r.top / "all.col").c_str(), Owner, Group), 0);
    for (const fs::path& d : {r.top, r.top / "sub"}) {
        ASSERT_EQ(::chown(d.c_str(), 0, Group), 0);
        ASSERT_EQ(::chmod(d.c_str(), 03775), 0);
    }
    // the owner's run first: every result its
    ASSERT_EQ(as(Owner, "owner"), 0) << said_by;
    const auto owners = All_Bytes(dir.path);
    ASSERT_EQ(as(Member, "member"), 5);
    const std::string col = (r.top / "all.col").string();
    EXPECT_EQ(said_by.substr(0, said_by.find('\n')), col);
    EXPECT_NE(said_by.find(" over " + col + " was refused (" + reason_of(EPERM) +
                           "; in this folder of the sticky mode only the owner of " + col +
                           ", the user of uid 4242, or the folder's owner may replace it: have one of them run "
                           "the job, or make it yours (copy it aside, have them remove it, copy it back)); none of "
                           "the results of this run was put in place"),
              std::string::npos)
        << said_by;
    EXPECT_EQ(All_Bytes(dir.path), owners);
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    // run.hkl alone the owner's: the middle rename is refused
    for (const fs::path& f : {r.top / "all.col", r.targets[1]}) ASSERT_EQ(::chown(f.c_str(), Member, Group), 0);
    ASSERT_EQ(as(Member, "member"), 5);
    EXPECT_NE(said_by.find("1 of the 3 results of this run is in place (" + col + ")"), std::string::npos) << said_by;
    EXPECT_EQ(said_by.find("none of the results"), std::string::npos) << said_by;
    const auto cut = All_Bytes(dir.path);
    ASSERT_EQ(as(Member, "again"), 10);
    EXPECT_NE(said_by.find("cannot finish: the rename of "), std::string::npos) << said_by;
    EXPECT_NE(said_by.find(" over run.hkl was refused (" + reason_of(EPERM) +
                           "; in this folder of the sticky mode only the owner of run.hkl, the user of uid 4242, or "
                           "the folder's owner may replace it: have one of them remove it, and the next run puts "
                           "the new one in its place)"),
              std::string::npos)
        << said_by;
    EXPECT_EQ(All_Bytes(dir.path), cut);
    ASSERT_EQ(as(Owner, "owner again"), 10);
    EXPECT_NE(said_by.find("a run of the user of uid 4243 that is no more; only that user may finish it"),
              std::string::npos)
        << said_by;
    EXPECT_EQ(All_Bytes(dir.path), cut);
    // the way out: the owner removes its run.hkl
    ASSERT_EQ(Exit_Of(Run_Child([&] {
                  if (!test_support::Become_User(Owner, Group)) return 20;
                  return fs::remove(r.targets[0]) ? 0 : 3;
              })),
              0);
    ASSERT_EQ(as(Member, "member"), 0) << said_by;
    EXPECT_EQ(r.state(), "member");
    EXPECT_EQ(slurp(r.top / "all.col"), lines_of({"owner", "member", "member"}));
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

namespace {

// Folder syncs refused (EIO) before the first rename of the set, or after
// it: the platform layer's seam, the rename seen through the steps'.
bool renamed_yet = false;
bool fail_after = false;

void note_rename(Result_Step step, const std::string&, const std::string&) {
    if (step == Result_Step::Rename) renamed_yet = true;
}

int fail_folder_syncs(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    return renamed_yet == fail_after ? EIO : 0;
}

void fail_folder_syncs_from(bool after) {
    renamed_yet = false;
    fail_after = after;
    Result_File_On_Step(note_rename);
    Platform_Fail_Sync(fail_folder_syncs);
}

}  // namespace

TEST(ResultRefused, AFolderSyncThatFailsIsSaidBeforeAndAfterTheRenames) {
    // The folder's sync that makes a record's name durable failing: the
    // commit stops before any rename, nothing in place. Failing after the
    // renames: the results are in place but unconfirmed, the words say so,
    // and the records stay; a later run whose sync fails too blocks the
    // folder, changing nothing; one whose sync succeeds removes them and
    // puts its own set in place. A result alone whose folder's sync fails:
    // in place, said so, no record.
    test_support::Temp_Dir out("vtlo_result_refused_sync_out_");
    const fs::path said = out.path / "said";
    {
        SCOPED_TRACE("before the renames");
        test_support::Temp_Dir dir("vtlo_result_refused_sync_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        const auto before = All_Bytes(dir.path);
        pid_t first = 0;
        ASSERT_EQ(Exit_Of(test_support::Wait_Child(first = Start_Child([&] {
                      fail_folder_syncs_from(false);
                      return commit_three(r, "first", said);
                  }))),
                  5);
        const std::string words = slurp(said);
        EXPECT_EQ(words, (r.top / (".result_set" + std::to_string(first) + "_1")).string() +
                             "\n: the sync of its folder " + r.top.string() + " failed (" + reason_of(EIO) +
                             "), before any result was put in place; none of the results of this run was put in place");
        EXPECT_EQ(All_Bytes(dir.path), before);
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("after the renames");
        test_support::Temp_Dir dir("vtlo_result_refused_sync_after_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        ASSERT_EQ(Exit_Of(Run_Child([&] {
                      fail_folder_syncs_from(true);
                      return commit_three(r, "first", said);
                  })),
                  5);
        const std::string record = Record_In(r.top).filename().string();
        EXPECT_EQ(slurp(said), r.top.string() + "\n: the results of this run are in place, but the disk did not "
                                                "confirm them: the sync of the folder " +
                                   r.top.string() + " failed (" + reason_of(EIO) + "); the set's record " + record +
                                   " stays until a run syncs the folder: the next run there does, once the disk "
                                   "takes it");
        EXPECT_EQ(r.state(), "first");
        EXPECT_EQ(Records_Under(dir.path).size(), 2u);
        const auto unconfirmed = All_Bytes(dir.path);
        // the disk still refusing: blocked
        ASSERT_EQ(Exit_Of(Run_Child([&] {
                      fail_folder_syncs_from(false);
                      return commit_three(r, "second", said);
                  })),
                  10);
        EXPECT_NE(slurp(said).find("are in place, but the disk did not confirm them: the sync of the folder "),
                  std::string::npos)
            << slurp(said);
        EXPECT_EQ(All_Bytes(dir.path), unconfirmed);
        // the disk taking it again
        ASSERT_EQ(Exit_Of(Run_Child([&] { return commit_three(r, "third", said); })), 0) << slurp(said);
        EXPECT_EQ(r.state(), "third");
        EXPECT_EQ(slurp(r.top / "all.col"), lines_of({"first", "third"}));
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a result alone, after its rename");
        test_support::Temp_Dir dir("vtlo_result_refused_sync_one_");
        const fs::path target = dir.path / "r.dat";
        put(target, "old\n");
        ASSERT_EQ(Exit_Of(Run_Child([&] {
                      fail_folder_syncs_from(true);
                      Result_File f(target.string());
                      f.stream() << "new\n";
                      if (f.Commit()) return 3;
                      put(said, Result_Not_Written(f.reason()));
                      return 5;
                  })),
                  5);
        EXPECT_EQ(slurp(said), ": it is in place, but the disk did not confirm it: the sync of the folder " +
                                   dir.path.string() + " failed (" + reason_of(EIO) + ")");
        EXPECT_EQ(slurp(target), "new\n");
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

namespace {

// Removes the lock file each time its lock has been taken (another program
// cleaning the folder at every turn).
void remove_taken_lock(const std::string& lock) { ::unlink(lock.c_str()); }

}  // namespace

TEST(ResultRefused, ALockTakenFromUnderTheRunAtEveryTryStopsIt) {
    // The lock file removed each time the run takes its lock: after its
    // tries, the run stops with the line that says so, never going on
    // unlocked: at its start (the folder's problem), at a set's commit
    // (nothing put in place) and at a result's committed alone.
    test_support::Temp_Dir dir("vtlo_result_refused_lock_");
    const Two_Results r(dir.path);
    r.put_all("old");
    // the line of the lock of a folder
    auto line_of = [](const std::string& folder) {
        return "the lock of the folder " + folder + " cannot be taken: " + folder +
               "/.result_lock was removed, or made anew, each of the 1000 times this run took its lock; see that "
               "nothing but the runs removes it (a cleaning job, a script, a user), then run the job again";
    };
    const std::string lock = dir.path.string() + "/.result_lock";
    const std::string line = line_of(dir.path.string());
    const auto before = All_Bytes(dir.path);
    EXPECT_EQ(Exit_Of(Run_Child([&] {
                  Result_Lock_On_Taken(remove_taken_lock);
                  return Result_Folder_Problem(dir.path.string()) == line ? 0 : 3;
              })),
              0);
    EXPECT_EQ(Exit_Of(Run_Child([&] {
                  Result_Set set(dir.path.string());
                  for (const fs::path& t : r.targets) {
                      Result_File f(t.string());
                      f.stream() << "new " << t.filename().string() << "\n";
                      if (!set.Add(std::move(f))) return 3;
                  }
                  Result_Lock_On_Taken(remove_taken_lock);
                  if (set.Commit()) return 4;
                  // the set's folders are locked in the order of their
                  // identities: the first tried is the one refused
                  for (const std::string folder : {dir.path.string(), (dir.path / "sub").string()})
                      if (set.failed_target() == folder + "/.result_lock" && set.failed_reason() == line_of(folder))
                          return 0;
                  return 5;
              })),
              0);
    EXPECT_EQ(Exit_Of(Run_Child([&] {
                  Result_File f(r.targets[0].string());
                  f.stream() << "new run.hkl\n";
                  Result_Lock_On_Taken(remove_taken_lock);
                  return !f.Commit() && f.reason() == line ? 0 : 3;
              })),
              0);
    EXPECT_EQ(All_Bytes(dir.path), before);
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

namespace {

// Each lock taken holds on for a while: two runs that took one lock each
// then wait for the other's.
void hold_on_after_taking(const std::string&) { ::usleep(300000); }

}  // namespace

TEST(ResultRefused, RunsWhoseSetsSpanTwoFoldersInOppositeOrdersEndWithinABound) {
    // Two runs at once, one's set made in a/ with results in a/ then b/, the
    // other's made in b/ with results in b/ then a/: each takes the folders'
    // locks in the order of their identities, not of its set, so neither
    // holds one while it waits for the other's. Each holds on after every
    // lock it takes; both end well within a bound (a run waiting for ever
    // fails here, at the bound).
    test_support::Temp_Dir dir("vtlo_result_refused_order_");
    const fs::path a = dir.path / "a", b = dir.path / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    test_support::Signal_Pipe made_one, made_two, go_one, go_two;
    auto run = [&](const fs::path& own, const fs::path& other, const std::string& text,
                   const test_support::Signal_Pipe& made, const test_support::Signal_Pipe& go) {
        return Start_Child([&, own, other, text] {
            Result_Set set(own.string());
            for (const fs::path& t : {own / (text + ".dat"), other / (text + ".dat")}) {
                Result_File f(t.string());
                f.stream() << text << "\n";
                if (!set.Add(std::move(f))) return 3;
            }
            Result_Lock_On_Taken(hold_on_after_taking);
            made.tell();
            if (!go.wait()) return 4;
            return set.Commit() ? 0 : 5;
        });
    };
    pid_t one = run(a, b, "one", made_one, go_one), two = run(b, a, "two", made_two, go_two);
    const test_support::Child_Ended one_ended{one}, two_ended{two};
    ASSERT_TRUE(made_one.wait() && made_two.wait());
    go_one.tell();
    go_two.tell();
    const int one_st = test_support::Wait_Child(one, 20), two_st = test_support::Wait_Child(two, 20);
    EXPECT_EQ(Exit_Of(one_st), 0) << (one_st == -1 ? "the run did not end in 20 s: it waits for ever" : "");
    EXPECT_EQ(Exit_Of(two_st), 0) << (two_st == -1 ? "the run did not end in 20 s: it waits for ever" : "");
    for (const fs::path& d : {a, b}) {
        EXPECT_EQ(slurp(d / "one.dat"), "one\n");
        EXPECT_EQ(slurp(d / "two.dat"), "two\n");
    }
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}
