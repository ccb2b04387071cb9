// The way out of a folder blocked by a set cut short whose record cannot
// be followed: every damaged record of a fuzz of it (random bytes, every
// cut, each field changed or emptied), its copy kept or not, and records of
// the earlier forms in a copy block the folder, and the way out the line
// names, followed as written, leaves the appended file with the lines of
// the runs that finished, once each; a cut back is offered only where the
// file still begins with what it held; an unreadable record is judged alike
// for this user's sets and another user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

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
using test_support::Exit_Of;
using test_support::hidden_in;
using test_support::put;
using test_support::Record_Fields;
using test_support::Record_In;
using test_support::Record_Text_Of;
using test_support::slurp;
using test_support::Start_Child;
using test_support::Two_Results;

// The lines a run "<text>" appends to all.col.
std::string lines(const std::string& text) {
    std::string t;
    for (int k = 0; k < 3; ++k) t += text + " line " + std::to_string(k) + "\n";
    return t;
}

// The set of a run "<text>": all.col appended to, then run.hkl and
// sub/run.bxp replaced, renamed in that order. 0 in place, 3 a write
// failed, 5 the commit failed (the file and the reason into `said`, where
// given).
int write_three(const Two_Results& r, const std::string& text, const fs::path& said = {}) {
    Result_Set set(r.top.string());
    auto failed = [&](int code) {
        if (!said.empty()) put(said, set.failed_target() + ": " + set.failed_reason());
        return code;
    };
    Result_File col((r.top / "all.col").string(), Result_Mode::Append);
    col.stream() << lines(text);
    if (!set.Add(std::move(col))) return failed(3);
    for (const fs::path& t : r.targets) {
        Result_File f(t.string());
        f.stream() << text << " " << t.filename().string() << "\n";
        if (!set.Add(std::move(f))) return failed(3);
    }
    return set.Commit() ? 0 : failed(5);
}

// The run "<text>" of write_three (of the user `uid` where given), killed
// at the rename `kill_at` (0: none). In a child, the variables `env` set;
// the folder's problem, where it is blocked, goes into `said`. Its wait
// status: 0 in place, 10 blocked.
int run_three(const Two_Results& r, const std::string& text, int kill_at = 0, const fs::path& said = {},
              const std::vector<std::pair<std::string, std::string>>& env = {}, int uid = -1) {
    return test_support::Wait_Child(Start_Child([&] {
        if (uid >= 0 && !test_support::Become_User(static_cast<unsigned>(uid))) return 20;
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        if (kill_at > 0) ::setenv("VTLO_RESULT_KILL_AT_RENAME", std::to_string(kill_at).c_str(), 1);
        const std::string problem = Result_Folder_Problem(r.top.string());
        if (!problem.empty()) {
            if (!said.empty()) put(said, problem);
            return 10;
        }
        return write_three(r, text, said);
    }));
}

// The folder with the last good run's results ("old", all.col "head"), then
// "cut" (of the user `uid` where given, in a folder every user may write;
// the variables `env` set), killed at its second rename: all.col holds its
// lines, run.hkl and sub/run.bxp wait under their temporaries; the run's
// id.
pid_t cut_in(const Two_Results& r, bool had_col = true, int uid = -1,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    r.put_all("old");
    if (had_col) put(r.top / "all.col", "head\n");
    if (uid >= 0) test_support::Open_To_Every_User(r.top);
    pid_t cut = 0;
    const int st = test_support::Wait_Child(cut = Start_Child([&] {
        if (uid >= 0 && !test_support::Become_User(static_cast<unsigned>(uid))) return 20;
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        ::setenv("VTLO_RESULT_KILL_AT_RENAME", "2", 1);
        return write_three(r, "cut") == 0 ? 0 : 4;
    }));
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
    return cut;
}

// The names a segment of a block line lists ("a, b, c"), each up to the
// first of `ends` after it.
std::vector<std::string> listed(const std::string& line, std::size_t from, const std::vector<std::string>& ends) {
    std::size_t to = line.size();
    for (const std::string& e : ends) to = std::min(to, line.find(e, from));
    std::vector<std::string> v;
    const std::string part = line.substr(from, to - from);
    for (std::size_t at = 0, comma; at <= part.size(); at = comma + 2) {
        comma = part.find(", ", at);
        if (comma == std::string::npos) comma = part.size();
        v.push_back(part.substr(at, comma - at));
        if (comma == part.size()) break;
    }
    return v;
}

// Removes every file under the folder whose base name begins with `start`
// and holds `within` after it.
void remove_under(const fs::path& dir, const std::string& start, const std::string& within) {
    std::vector<fs::path> gone;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string base = e.path().filename().string();
        if (base.rfind(start, 0) == 0 && base.find(within, start.size()) != std::string::npos) gone.push_back(e.path());
    }
    for (const fs::path& p : gone) fs::remove(p);
}

// Does in the folder what the block line says, as a user would: the
// records and the run's hidden files named removed, each appended file cut
// back or removed as said, and where the line says it cannot tell, the
// lines the run cut short appended ("cut line k", its last ones: the user
// knows them) cut away from all.col. Fails the test where the line names
// no way out.
void follow_way_out(const fs::path& dir, const std::string& line) {
    const std::string go = "; to go on, remove ";
    const std::size_t at = line.find(go);
    ASSERT_NE(at, std::string::npos) << line;
    const std::vector<std::string> ends = {" and every other ", " and its results not in place", "; cut ", "; remove ",
                                           "; this run cannot tell", ", then run the job again"};
    for (const std::string& name : listed(line, at + go.size(), ends)) fs::remove(dir / name);
    const std::string every = " and every other .result_set";
    if (const std::size_t e = line.find(every); e != std::string::npos) {
        const std::string pid = line.substr(e + every.size(), line.find("_*", e) - e - every.size());
        remove_under(dir, ".result_set" + pid + "_", "");
    }
    const std::string temps = " and its results not in place (the files .*.tmp";
    if (const std::size_t t = line.find(temps); t != std::string::npos) {
        const std::string pid = line.substr(t + temps.size(), line.find("_*", t) - t - temps.size());
        remove_under(dir, ".", ".tmp" + pid + "_");
    }
    if (const std::size_t c = line.find("; cut "); c != std::string::npos)
        for (const std::string& one : listed(line, c + 6, {"; ", ", then run the job again"})) {
            const std::string name = one.substr(0, one.find(" back to its first "));
            const std::size_t n = std::stoull(one.substr(one.find(" back to its first ") + 19));
            fs::resize_file(dir / name, n);
        }
    if (const std::size_t m = line.find("; remove ", at + 1); m != std::string::npos)
        for (const std::string& one : listed(line, m + 9, {" (there was none"})) fs::remove(dir / one);
    if (line.find("; this run cannot tell") != std::string::npos) {
        const std::string col = slurp(dir / "all.col"), cut = lines("cut");
        if (col.size() >= cut.size() && col.compare(col.size() - cut.size(), cut.size(), cut) == 0)
            fs::resize_file(dir / "all.col", col.size() - cut.size());
    }
}

// A damage done to the text of a record: false where the record of the
// case does not reach it (records of two runs differ in length by their
// numbers: a cut beyond its end, a field it does not have).
struct Damage {
    std::string what;
    std::function<bool(std::string&)> edit;
};

// The field `k` of the text: its first byte and its end (its NUL); false
// when the text has fewer.
bool field_at(const std::string& s, std::size_t k, std::size_t& at, std::size_t& end) {
    at = 0;
    for (std::size_t f = 0;; ++f, at = end + 1) {
        end = s.find('\0', at);
        if (end == std::string::npos) return false;
        if (f == k) return true;
    }
}

// Every damage of the fuzz to a record like `text`: random bytes (of a few
// lengths and seeds), every cut, each field changed and emptied.
std::vector<Damage> damages_of(const std::string& text) {
    std::vector<Damage> d;
    for (unsigned seed = 1; seed <= 12; ++seed)
        d.push_back({"random bytes, seed " + std::to_string(seed), [seed](std::string& s) {
                         std::mt19937 gen(seed);
                         s.assign(seed % 3 == 0 ? s.size() : seed * 37, '\0');
                         for (char& c : s) c = static_cast<char>(gen() & 0xff);
                         return true;
                     }});
    // a few beyond the text's length: another record may be longer
    for (std::size_t n = 0; n < text.size() + 8; ++n)
        d.push_back({"cut to " + std::to_string(n), [n](std::string& s) {
                         if (n >= s.size()) return false;
                         s.resize(n);
                         return true;
                     }});
    const std::size_t fields = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0'));
    for (std::size_t k = 0; k < fields; ++k) {
        d.push_back({"field " + std::to_string(k) + " emptied", [k](std::string& s) {
                         std::size_t at, end;
                         if (!field_at(s, k, at, end)) return false;
                         s.erase(at, end - at);
                         return true;
                     }});
        d.push_back({"field " + std::to_string(k) + " changed", [k](std::string& s) {
                         std::size_t at, end;
                         if (!field_at(s, k, at, end)) return false;
                         s.insert(end, "1");
                         if (end > at) s[at] = s[at] == '1' ? '2' : '1';
                         return true;
                     }});
    }
    return d;
}

}  // namespace

TEST(ResultWayOut, EveryDamagedRecordBlocksAndItsWayOutLeavesTheFinishedRunsLines) {
    // A run appending to all.col, cut at its second rename (all.col holds
    // its lines), then the record of its folder damaged in every way of the
    // fuzz, its copy beside it kept whole, damaged too, or removed: the next
    // run finds the folder blocked and changes nothing; the way out the line
    // names, followed as written (and, where it says it cannot tell, the
    // run cut short's lines cut away from the file it names), then the job
    // run again: all.col holds the lines of the runs that finished, once
    // each, and nothing is left hidden.
    test_support::Temp_Dir out("vtlo_result_way_out_fuzz_out_");
    const fs::path said = out.path / "said";
    // the syncs turned off for the many runs of the fuzz (they are not what
    // it tries): its runs put their results in place as every run does
    struct Syncs_Off {
        Syncs_Off() { ::setenv("VTLO_RESULT_SYNC", "off", 1); }
        ~Syncs_Off() { ::unsetenv("VTLO_RESULT_SYNC"); }
    } syncs_off;
    std::string text;
    {
        test_support::Temp_Dir probe("vtlo_result_way_out_fuzz_probe_");
        const Two_Results r(probe.path);
        cut_in(r);
        text = slurp(Record_In(r.top));
    }
    ASSERT_FALSE(text.empty());
    enum class Copy { Kept, Damaged, Removed };
    struct Case {
        Damage damage;
        Copy copy;
    };
    std::vector<Case> cases;
    for (const Damage& d : damages_of(text)) cases.push_back({d, Copy::Kept});
    // without the copy's help: a sample of each kind
    for (const Damage& d : damages_of(text))
        if (d.what.find("seed 1") != std::string::npos || d.what == "cut to 0" || d.what == "cut to 40" ||
            d.what == "cut to 197" || d.what.find("field 0 ") == 0 || d.what.find("field 13 changed") == 0 ||
            d.what.find("field 6 changed") == 0)
            for (Copy c : {Copy::Damaged, Copy::Removed}) cases.push_back({d, c});
    std::size_t cannot_tell = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage.what + (c.copy == Copy::Kept ? "" : c.copy == Copy::Damaged ? ", its copy damaged too"
                                                                                         : ", its copy removed"));
        test_support::Temp_Dir dir("vtlo_result_way_out_fuzz_");
        const Two_Results r(dir.path);
        cut_in(r);
        const fs::path rec = Record_In(r.top);
        std::string s = slurp(rec);
        if (!c.damage.edit(s)) continue;
        put(rec, s);
        const fs::path copy = Result_Copy_Of(rec.string());
        if (c.copy == Copy::Damaged) put(copy, s);
        if (c.copy == Copy::Removed) fs::remove(copy);
        const auto before = All_Bytes(dir.path);
        ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said)), 10) << "not blocked";
        EXPECT_EQ(All_Bytes(dir.path), before) << slurp(said);
        const std::string line = slurp(said);
        if (line.find("cannot tell") != std::string::npos) ++cannot_tell;
        if (c.copy == Copy::Kept) {
            EXPECT_NE(line.find("; cut all.col back to its first 5 bytes (truncate -s 5 all.col)"), std::string::npos)
                << line;
        }
        follow_way_out(dir.path, line);
        ASSERT_EQ(Exit_Of(run_three(r, "third", 0, said)), 0) << slurp(said);
        EXPECT_EQ(r.state(), "third");
        EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + lines("third")) << line;
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
    // the cases without the copy's help said plainly that the run cannot tell
    EXPECT_GT(cannot_tell, 0u);
}

TEST(ResultWayOut, ACutBackIsOfferedOnlyWhereTheFileStillBeginsAsItWas) {
    // The record damaged, all.col renamed: where all.col still begins with
    // the bytes it held before the set (their hash compared with the
    // record's), the line cuts it back; where those bytes were changed
    // since (the same size), it says it cannot tell, and offers no cut; an
    // all.col the run cut short made where there was none is removed.
    struct Case {
        const char* what;
        bool had_col;
        std::function<void(const fs::path&)> touch;
        std::string expected;  // the words of all.col after the records named
    };
    const std::string tell = "; this run cannot tell whether ";
    const std::string end = " lines the run cut short appended after those of the runs before it: where the program "
                            "appends to it, they are its last lines, which the job run again would add once more: cut "
                            "them away";
    const std::vector<Case> cases = {
        {"all.col as it was left", true, [](const fs::path&) {},
         "; cut all.col back to its first 5 bytes (truncate -s 5 all.col)"},
        {"all.col's first bytes changed since", true,
         [](const fs::path& d) {
             std::string s = slurp(d / "all.col");
             s.replace(0, 4, "HEAD");
             put(d / "all.col", s);
         },
         tell + "all.col (it held 5 bytes before the set, and its first 5 bytes are no longer those) holds" + end},
        {"no all.col before the set", false, [](const fs::path&) {},
         "; remove all.col (there was none before the set: the run cut short made it)"},
    };
    test_support::Temp_Dir out("vtlo_result_way_out_first_out_");
    const fs::path said = out.path / "said";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir dir("vtlo_result_way_out_first_");
        const Two_Results r(dir.path);
        const pid_t cut = cut_in(r, c.had_col);
        // the record damaged in its host (its check fails)
        const fs::path rec = Record_In(r.top);
        std::string s = slurp(rec);
        s[s.find('\0') + 1] ^= 1;
        put(rec, s);
        c.touch(r.top);
        ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said)), 10);
        const std::string line = slurp(said);
        const std::string pid = std::to_string(cut);
        const std::string tail = "; to go on, remove " + rec.filename().string() + ", sub/" +
                                 Record_In(r.top / "sub").filename().string() +
                                 " and its results not in place (the files .*.tmp" + pid + "_* of its folders)" +
                                 c.expected + ", then run the job again, which writes its results anew (record " +
                                 rec.filename().string() + ")";
        EXPECT_EQ(line.rfind(dir.path.string() + " holds results of a run cut short that this run cannot finish: it "
                                                 "is damaged (its text fails its check); its results not in place: ",
                             0),
                  0u)
            << line;
        EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            << line << "\n" << tail;
        EXPECT_EQ(line.find("truncate") != std::string::npos, std::string(c.what) == "all.col as it was left") << line;
        if (std::string(c.what) == "all.col's first bytes changed since") continue;
        follow_way_out(dir.path, line);
        ASSERT_EQ(Exit_Of(run_three(r, "third", 0, said)), 0) << slurp(said);
        EXPECT_EQ(slurp(r.top / "all.col"), (c.had_col ? "head\n" : "") + lines("third"));
        EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
    }
}

TEST(ResultWayOut, RecordsOfTheEarlierFormsInACopyBlockItAndTheWayOutKeepsTheFinishedRunsLines) {
    // The records made of the fourth or the fifth form (which say neither
    // which results appended nor what they held before the set), in a copy
    // of the folder: every temporary removed, or a line appended by hand to
    // the renamed all.col. The copy is blocked and changed not at all; the
    // line says it cannot tell, never that a result holds neither the run
    // cut short's lines nor those before it; the way out followed (the
    // lines of the run cut short cut away where it cannot tell, the line
    // appended by hand kept), the job run again: all.col holds the lines of
    // the runs that finished, once each.
    auto to_form = [](int form) {
        return [form](const fs::path& d) {
            for (const fs::path& rec : test_support::Records_Under(d)) {
                std::vector<std::string> f = Record_Fields(slurp(rec));
                f[0] = "vantelo result set " + std::to_string(form);
                const std::size_t n = std::stoul(f[6]);
                // form 5 keeps the check of each new file, form 4 not
                for (std::size_t k = n; k-- > 0;)
                    f.erase(f.begin() + 7 + 7 * k + (form == 5 ? 5 : 4), f.begin() + 7 + 7 * k + 7);
                put(rec, test_support::resealed(Record_Text_Of(f)));
                fs::remove(Result_Copy_Of(rec.string()));
            }
        };
    };
    auto remove_temps = [](const fs::path& d) {
        std::vector<fs::path> temps;
        for (const auto& e : fs::recursive_directory_iterator(d))
            if (e.path().filename().string().find(".tmp") != std::string::npos) temps.push_back(e.path());
        for (const fs::path& t : temps) fs::remove(t);
    };
    auto by_hand = [](const fs::path& d) { std::ofstream(d / "all.col", std::ios::app) << "by hand\n"; };
    struct Case {
        const char* what;
        int form;
        std::function<void(const fs::path&)> touch;
        std::string col_after;  // all.col after the way out and the next run
    };
    const std::vector<Case> cases = {
        {"the fourth form, every temporary removed", 4, remove_temps, "head\n" + lines("third")},
        {"the fifth form, every temporary removed", 5, remove_temps, "head\n" + lines("third")},
        {"the fifth form, a line appended by hand to all.col", 5, by_hand,
         "head\n" + lines("cut") + "by hand\n" + lines("third")},
    };
    test_support::Temp_Dir out("vtlo_result_way_out_forms_out_");
    const fs::path said = out.path / "said";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::Temp_Dir made("vtlo_result_way_out_forms_made_");
        const Two_Results cut(made.path);
        cut_in(cut);
        to_form(c.form)(made.path);
        const fs::path copy = made.path.parent_path() / ("vtlo_result_way_out_forms_copy_" + std::to_string(::getpid()));
        fs::remove_all(copy);
        fs::copy(made.path, copy, fs::copy_options::recursive);
        const Two_Results r(copy);
        c.touch(copy);
        const auto made_bytes = All_Bytes(made.path), before = All_Bytes(copy);
        ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said)), 10);
        const std::string line = slurp(said);
        EXPECT_EQ(All_Bytes(copy), before);
        EXPECT_EQ(All_Bytes(made.path), made_bytes) << "a run in a copy changed the folder copied";
        EXPECT_EQ(line.find("holds neither"), std::string::npos) << line;
        EXPECT_NE(line.find("cannot tell whether"), std::string::npos) << line;
        if (std::string(c.what).find("by hand") != std::string::npos) {
            EXPECT_NE(line.find("all.col holds not the results of the run cut short, and a record of this earlier "
                                "form cannot tell whether it holds those before it or was changed since"),
                      std::string::npos)
                << line;
        }
        follow_way_out(copy, line);
        ASSERT_EQ(Exit_Of(run_three(r, "third", 0, said)), 0) << slurp(said);
        EXPECT_EQ(r.state(), "third");
        EXPECT_EQ(slurp(copy / "all.col"), c.col_after) << line;
        EXPECT_EQ(hidden_in(copy), std::vector<std::string>{});
        fs::remove_all(copy);
    }
}

namespace {

// The damages a record may meet, and what the next run then says of it:
// the words after "cannot finish: " (this user's, another's), "" where the
// record is one its run cut short as it wrote it, before any rename: no set.
struct Unreadable {
    const char* what;
    int killed_at;                              // the rename the run was cut at
    std::function<void(std::string&)> damage;   // to the record of the top folder
    std::string mine, others;                   // the start of the words
    bool first_record = false;                  // the run died writing its first record: none after it
};

// The damage of the case done to the records of the folder of `r`.
void damage_records(const Two_Results& r, const Unreadable& u) {
    const fs::path rec = Record_In(r.top);
    std::string s = slurp(rec);
    u.damage(s);
    put(rec, s);
    if (u.first_record) {
        const fs::path sub = Record_In(r.top / "sub");
        fs::remove(Result_Copy_Of(sub.string()));
        fs::remove(sub);
    }
    // a record cut short is written a tick of the file times before the
    // next run's results, as after a run's death
    ::usleep(20000);
}

std::vector<Unreadable> unreadable_records() {
    return {
        {"random bytes", 2,
         [](std::string& s) {
             std::mt19937 gen(7);
             for (char& c : s) c = static_cast<char>(gen() & 0xff);
         },
         "it is damaged (its text is no record's)", "it is damaged (its text is no record's), a record of "},
        {"a field changed", 2, [](std::string& s) { s[s.find('\0') + 1] ^= 1; },
         "it is damaged (its text fails its check)", "it is damaged (its text fails its check), a record of "},
        {"cut short before its renames' fields, after a rename", 2, [](std::string& s) { s.resize(40); },
         "it is cut short, but a rename it names was made", "it is cut short, but a rename it names was made, a record of "},
        {"cut short in its records' names, after a rename", 2, [](std::string& s) { s.resize(s.size() - 30); },
         "it is cut short, but a rename it names was made", "it is cut short, but a rename it names was made, a record of "},
        {"cut short before any rename (its run died writing it)", 1, [](std::string& s) { s.resize(s.size() / 2); }, "",
         "", true},
    };
}

}  // namespace

TEST(ResultWayOut, AnUnreadableRecordOfThisUserIsJudgedByItsKind) {
    // The one judgement of a record that does not read whole, for this
    // user's set: damaged or cut after a rename, the folder is blocked and
    // the way out named; cut by its run as it wrote it, it is no set, and
    // the next run goes on.
    test_support::Temp_Dir out("vtlo_result_way_out_judged_out_");
    const fs::path said = out.path / "said";
    for (const Unreadable& u : unreadable_records()) {
        SCOPED_TRACE(u.what);
        test_support::Temp_Dir dir("vtlo_result_way_out_judged_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        ASSERT_TRUE(WIFSIGNALED(run_three(r, "cut", u.killed_at)));
        damage_records(r, u);
        const int st = run_three(r, "second", 0, said);
        if (u.mine.empty()) {
            EXPECT_EQ(Exit_Of(st), 0) << slurp(said);
            EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + lines("second"));
            EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(Exit_Of(st), 10);
        EXPECT_EQ(slurp(said).rfind(dir.path.string() + " holds results of a run cut short that this run cannot "
                                                        "finish: " +
                                        u.mine + ";",
                                    0),
                  0u)
            << slurp(said);
    }
}

TEST(ResultWayOut, AnUnreadableRecordOfAnotherUserIsJudgedAsOneOfThisUsers) {
    // The same records, of another user's run in a folder every user may
    // write: the same judgement, said with the owner and the owner's way
    // out; a record its run cut short as it wrote it is no set, and this
    // user's run goes on beside it.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(test_support::Closed_To_Other_Users(), "");
    constexpr int Owner = 4242, Later = 4243;
    test_support::Temp_Dir out("vtlo_result_way_out_others_out_");
    ::chmod(out.path.c_str(), 0777);
    const fs::path said = out.path / "said";
    for (const Unreadable& u : unreadable_records()) {
        SCOPED_TRACE(u.what);
        test_support::Temp_Dir dir("vtlo_result_way_out_others_");
        const Two_Results r(dir.path);
        r.put_all("old");
        put(r.top / "all.col", "head\n");
        test_support::Open_To_Every_User(dir.path);
        ASSERT_TRUE(WIFSIGNALED(run_three(r, "cut", u.killed_at, {}, {}, Owner)));
        const fs::path rec = Record_In(r.top);
        damage_records(r, u);
        fs::remove(said);
        const auto before = All_Bytes(dir.path);
        const int st = run_three(r, "second", 0, said, {}, Later);
        if (u.others.empty()) {
            EXPECT_EQ(Exit_Of(st), 0) << slurp(said);
            EXPECT_EQ(r.state(), "second");
            continue;
        }
        ASSERT_EQ(Exit_Of(st), 10);
        EXPECT_EQ(slurp(said), dir.path.string() + " holds results of a run cut short that this run cannot finish: " +
                                   u.others + "the user of uid " + std::to_string(Owner) +
                                   "; only that user may finish it (a run puts in place and removes only files of its "
                                   "own user): have them run the program again in the folder, which says what to do, "
                                   "then run the job again (record " +
                                   rec.filename().string() + ")");
        EXPECT_EQ(All_Bytes(dir.path), before) << "a blocked folder was changed";
    }
}

namespace {

// A run cut short as it wrote its record, before any rename, while another
// run of the folder wrote a result of its own (`name`, of the user `owner`
// where given), which that run put in place once the cut one had died: the
// cut run's user's next run goes on, the record no set.
void Cut_While_Another_Run_Wrote(const std::string& name, int owner) {
    test_support::Temp_Dir out("vtlo_result_way_out_meanwhile_out_");
    const fs::path said = out.path / "said";
    test_support::Temp_Dir dir("vtlo_result_way_out_meanwhile_");
    const Two_Results r(dir.path);
    r.put_all("old");
    put(r.top / "all.col", "head\n");
    // the other run's result, written before the cut run's own
    const fs::path theirs = r.top / ("." + name + ".tmp1_1");
    put(theirs, "the other run's " + name + "\n");
    if (owner >= 0) {
        ASSERT_EQ(::chown(theirs.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)), 0);
    }
    ::usleep(20000);
    ASSERT_TRUE(WIFSIGNALED(run_three(r, "cut", 1)));
    damage_records(r, {"died writing its first record", 1, [](std::string& t) { t.resize(t.size() / 2); }, "", "",
                        true});
    fs::rename(theirs, r.top / name);
    ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said)), 0) << slurp(said);
    EXPECT_EQ(r.state(), "second");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + lines("second"));
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}

}  // namespace

TEST(ResultWayOut, ARecordCutAsItsRunDiedIsNoSetThoughAnotherRunPutTheSameNameInPlaceSince) {
    // the cut run's temporary of run.hkl still waits: run.hkl is not its
    Cut_While_Another_Run_Wrote("run.hkl", -1);
}

TEST(ResultWayOut, ARecordCutAsItsRunDiedIsNoSetThoughAnotherUserPutAResultInPlaceSince) {
    // a file of another user is never a rename of this user's run
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    Cut_While_Another_Run_Wrote("other.dat", 4243);
}

TEST(ResultWayOut, AnotherUsersSetOfAHostSaidDeadNamesTheSwitchInItsWayOut) {
    // Another user's run of another host, cut after its first rename. A run
    // of this user is blocked: without VTLO_RESULT_DEAD_HOST the line sends
    // its owner to that host; with it, the line says that run is no more and
    // that its owner's run needs the switch too. The owner's run with the
    // switch finishes the set, and this user's then goes on: each run's
    // lines once.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    ASSERT_EQ(test_support::Closed_To_Other_Users(), "");
    constexpr int Owner = 4242, Later = 4243;
    test_support::Temp_Dir out("vtlo_result_way_out_dead_out_");
    ::chmod(out.path.c_str(), 0777);
    const fs::path said = out.path / "said";
    test_support::Temp_Dir dir("vtlo_result_way_out_dead_");
    const Two_Results r(dir.path);
    const pid_t cut = cut_in(r, true, Owner, {{"VTLO_RESULT_HOST", "gone-node"}});
    const std::string record = Record_In(r.top).filename().string();
    const std::string head = dir.path.string() + " holds results of a run cut short that this run cannot finish: it was "
                                                 "written by process " +
                             std::to_string(cut) + " of host gone-node, a run of the user of uid 4242";
    const std::string only = "; only that user may finish it (a run puts in place and removes only files of its own "
                             "user): have them run the program again in the folder";
    ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said, {}, Later)), 10);
    EXPECT_EQ(slurp(said), head + only +
                               " on host gone-node (or here with VTLO_RESULT_DEAD_HOST=gone-node, once that host is "
                               "gone), which finishes it, then run the job again (record " +
                               record + ")");
    fs::remove(said);
    ASSERT_EQ(Exit_Of(run_three(r, "second", 0, said, {{"VTLO_RESULT_DEAD_HOST", "gone-node"}}, Later)), 10);
    EXPECT_EQ(slurp(said), head + " that is no more (as VTLO_RESULT_DEAD_HOST=gone-node says)" + only +
                               " with VTLO_RESULT_DEAD_HOST=gone-node, which finishes it, then run the job again "
                               "(record " +
                               record + ")");
    // the way out, as the line says it
    ASSERT_EQ(Exit_Of(run_three(r, "owner", 0, {}, {{"VTLO_RESULT_DEAD_HOST", "gone-node"}}, Owner)), 0);
    ASSERT_EQ(Exit_Of(run_three(r, "second", 0, {}, {}, Later)), 0);
    EXPECT_EQ(r.state(), "second");
    EXPECT_EQ(slurp(r.top / "all.col"), "head\n" + lines("cut") + lines("owner") + lines("second"));
    EXPECT_EQ(hidden_in(dir.path), std::vector<std::string>{});
}
