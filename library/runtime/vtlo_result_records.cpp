// The finishing of what runs cut short left: the state of a set read from
// its commit records and its files as they lie now, the way it is finished
// (its renames made, or its temporaries removed) and the doing of it, the
// wait for a record whose run still runs (of any user), the sets of other
// users' runs left to them, and the folders a run may not write because
// they hold a set it cannot finish (contract in vtlo_result_file.h; the
// records' forms are vtlo_result_forms.cpp).
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_file.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

namespace {

// A record larger than this is no record of ours.
constexpr std::size_t Record_Most = 64u << 20;

// ---- What the process knows of the folders ----
// The folders the run writes: those it made a set or a result in, or
// finished the sets of (and the folders below them, where a program writes
// its Boxes or Ellipsoids). A set of a run cut short is finished or rolled
// back only when every folder of it lies there: a run never changes a
// folder it was not asked to write. A set that reaches another folder is
// left, and tried again when the run's own commit writes there; a folder
// holding a set the run cannot finish at all is blocked: nothing is put in
// place there.
std::mutex records_lock;
std::vector<std::string> written_folders;
std::map<std::string, std::string> blocked;                 // folder -> the line that says why
std::map<std::string, std::vector<std::string>> left_out;  // folder -> records of sets reaching elsewhere
std::set<std::string> said;                                 // records already reported

bool Written_Here(const std::string& folder) {
    for (const std::string& root : written_folders)
        if (folder == root || root == "/" || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                              folder[root.size()] == '/'))
            return true;
    return false;
}

void Write_In(const std::string& folder) {
    if (std::find(written_folders.begin(), written_folders.end(), folder) == written_folders.end())
        written_folders.push_back(folder);
}

// The one line a run writes of a set of a run cut short that it finished,
// or could not (on standard error: the program's own output stays its own).
void Say(const std::string& record, const std::string& line) {
    if (!said.insert(record).second) return;
    std::cerr << line << std::endl;
}

std::string Base_Of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The name `name` of a record found in the folder `dir`, as it lies now.
std::string Resolved(const Result_Record& r, const std::string& dir, const std::string& name) {
    if (r.form < 3) return name;
    std::string s = (std::filesystem::path(dir) / name).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

struct Names {
    std::vector<std::string> temps, targets, records;
    bool operator==(const Names& o) const {
        return temps == o.temps && targets == o.targets && records == o.records;
    }
};

Names Names_Of(const Result_Record& r, const std::string& dir) {
    Names n;
    for (const Result_Record::Rename& one : r.renames) {
        n.temps.push_back(Resolved(r, dir, one.temp));
        n.targets.push_back(Resolved(r, dir, one.target));
    }
    for (const std::string& name : r.records) n.records.push_back(Resolved(r, dir, name));
    return n;
}

// The text of the record file `path`: a regular file (of this user, unless
// `any_user`) read whole; false when it is none such.
bool Record_Text(const std::string& path, std::string& text, bool any_user) {
    const int fd = Open_Reading(path, false);
    if (fd < 0) return false;
    const File_Node st = Node_Of_Open(fd);
    bool ok = st.kind == File_Node::Kind::Regular && (any_user || st.owner == Own_User()) && st.size <= Record_Most;
    text.assign(ok ? static_cast<std::size_t>(st.size) : 0, '\0');
    ok = ok && Read_Up_To(fd, text.data(), text.size()) == text.size();
    Close_File(fd);
    return ok;
}

// The record of the file `path`: a regular file of this user, read whole;
// false when it is none or cut short.
bool Read_Record(const std::string& path, Result_Record& r) {
    std::string text;
    return Record_Text(path, text, false) && Result_Parse_Record(text, r);
}

// Whether the run that wrote the record is gone, alive, or cannot be told:
// gone when the host booted since, or its process id names no process, or
// a process that started at another time than the run (ids are reused, and
// a boot gives them afresh); alive when the id names a process of the
// run's start (this one included); untold when a live process bears the id
// and the system does not say when it or the run started.
enum class Run_State { Gone, Alive, Untold };

Run_State State_Of_Run(const Result_Record& r) {
    const std::string& boot = Boot_Id();
    if (!r.boot.empty() && !boot.empty() && r.boot != boot) return Run_State::Gone;
    if (r.pid == Process_Id())
        return !r.start.empty() && r.start != Process_Start(r.pid) ? Run_State::Gone : Run_State::Alive;
    if (!Process_Alive(r.pid)) return Run_State::Gone;
    if (r.start.empty()) return Run_State::Untold;
    const std::string now = Process_Start(r.pid);
    // the process may have ended between the two looks
    if (now.empty()) return Process_Alive(r.pid) ? Run_State::Untold : Run_State::Gone;
    return now == r.start ? Run_State::Alive : Run_State::Gone;
}

// The rename's temporary is the run's own, beside its target: a regular
// file of this user named as that run's temporary of the target.
bool Run_Temp(const std::string& temp, const std::string& target, long pid) {
    if (Result_Folder_Of(temp) != Result_Folder_Of(target)) return false;
    if (Result_Name_Owner(Base_Of(temp), Temp_Beside_Prefix(target)) != pid) return false;
    const File_Node node = Node_Of(temp.c_str());
    return node.kind == File_Node::Kind::Regular && node.owner == Own_User();
}

// Removes the record `name` of the run `pid` (a regular file of this user).
void Remove_Record(const std::string& name, long pid) {
    if (Result_Name_Owner(Base_Of(name), Result_Record_Prefix) != pid) return;
    const File_Node node = Node_Of(name.c_str());
    if (node.kind != File_Node::Kind::Regular || node.owner != Own_User()) return;
    if (Remove_Name(name.c_str())) Result_Step_Done(Result_Step::Remove_Record, name);
}

// Removes the file `name` when it is a regular file of this user.
void Remove_Own_File(const std::string& name) {
    const File_Node node = Node_Of(name.c_str());
    if (node.kind == File_Node::Kind::Regular && node.owner == Own_User()) Remove_Name(name.c_str());
}

// Whether the record `path` is another whole record of the same set: of
// the same run, naming the same files as they lie now.
bool Same_Set(const std::string& path, const Result_Record& r, const Names& names) {
    Result_Record o;
    if (!Read_Record(path, o)) return false;
    return o.form == r.form && o.host == r.host && o.boot == r.boot && o.pid == r.pid && o.start == r.start &&
           Names_Of(o, Result_Folder_Of(path)) == names;
}

struct Outcome {
    enum Kind { Nothing, Finished, Left_Out, Cannot } kind = Nothing;
    std::string line;
};

// The way out of a set of another host: "; " and what the user does.
std::string Other_Host_Way_Out(const std::string& host) {
    return "; run the program again on that host, or, once that run is no more (the host gone), run it here with "
           "VTLO_RESULT_DEAD_HOST=" +
           host + ", which finishes it here";
}

// The records (base names) and temporaries (base names) of the run `pid`
// in the folder.
void Files_Of_Run(const std::string& dir, long pid, std::vector<std::string>& records, std::vector<std::string>& temps) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string base = it->path().filename().string();
        if (Result_Name_Owner(base, Result_Record_Prefix) == pid) {
            records.push_back(base);
            continue;
        }
        const std::size_t tmp = base.rfind(".tmp");
        if (base.size() > 1 && base[0] == '.' && tmp != std::string::npos &&
            Result_Name_Owner(base, std::string_view(base).substr(0, tmp + 4)) == pid)
            temps.push_back(base);
    }
    std::sort(records.begin(), records.end());
    std::sort(temps.begin(), temps.end());
}

// The size of a check's text ("<size>:<hash>"); false when it is none.
bool Size_Of_Check(const std::string& check, std::uint64_t& n) {
    const std::size_t size_end = check.find(':');
    if (size_end == std::string::npos || size_end == 0 || size_end > 19) return false;
    n = 0;
    for (std::size_t k = 0; k < size_end; ++k) {
        if (check[k] < '0' || check[k] > '9') return false;
        n = n * 10 + static_cast<std::uint64_t>(check[k] - '0');
    }
    return true;
}

// What the way out of a blocked set says of the results of the run cut
// short that may hold its lines after those of the runs before it (its
// appended results), as `told` gives them (its record, whole, or the
// record's copy; or as far as a damaged record still goes: `whole` false),
// read in the folder `dir`: "; cut A back to its first N bytes (truncate -s
// N A)" for each whose first N bytes are still the file before the set (its
// check in the record), "; remove B ..." for one the run cut short made
// where there was none, and, plainly, what this run cannot tell (a file no
// longer beginning with what it held, a record whose form does not say
// which results appended, or says nothing): where those lines would be.
// Once so cut back, each appended file holds the lines of the runs that
// finished, and the job run again adds its own after them.
std::string Appended_Way_Out(const std::string& dir, const Result_Record& told, bool whole, bool copy_there, long pid) {
    std::vector<std::string> cuts, removes, unsure;
    const bool flags = told.form >= 6;  // the record says which results appended
    // what a damaged record says is no truth: it may leave out, or misname,
    // a result that appended; but one of form 7 with no copy beside it (a
    // set that appends writes one) whose renames all still read appended
    // to no file
    const bool untold = told.form < 3 || (!whole && (told.form < 7 || told.cut || copy_there ||
                                                     std::any_of(told.renames.begin(), told.renames.end(),
                                                                 [](const Result_Record::Rename& one) {
                                                                     return one.appended;
                                                                 })));
    for (const Result_Record::Rename& one : told.renames) {
        if (told.form < 3) break;
        const std::string target = Resolved(told, dir, one.target);
        const File_Node node = Node_Of(target.c_str());
        const bool regular = node.kind == File_Node::Kind::Regular;
        if (flags && one.read_whole) {
            if (!one.appended) continue;
            std::uint64_t n = 0;
            if (one.before.empty()) {
                // none before the set: all it holds is the run cut short's
                if (!node.exists) continue;
                if (regular && !one.content.empty() && Result_Content_Check(target) == one.content)
                    removes.push_back(one.target);
                else
                    unsure.push_back(one.target + " (there was none before the set, and it is not the file the run cut "
                                                  "short made)");
            } else if (Size_Of_Check(one.was, n)) {
                if (regular && node.size > n && Result_Content_Check(target, n) == one.was) {
                    const std::string size = std::to_string(n);
                    cuts.push_back(one.target + " back to its first " + size + " bytes (truncate -s " + size + " " +
                                   one.target + ")");
                } else if (!(regular && node.size == n && Result_Content_Check(target) == one.was)) {
                    unsure.push_back(one.target + " (it held " + std::to_string(n) +
                                     " bytes before the set, and its first " + std::to_string(n) +
                                     " bytes are no longer those)");
                }
            } else {
                unsure.push_back(one.target + " (the record does not say what it held before the set)");
            }
            continue;
        }
        // the record does not say whether the run appended to it: it may
        // hold its lines unless it is still as before the set, its
        // temporary waiting
        if (!node.exists || Run_Temp(Resolved(told, dir, one.temp), target, pid)) continue;
        if (!one.before.empty() && Result_Identity(node) == one.before) continue;
        std::uint64_t n = 0;
        if (regular && Size_Of_Check(one.content, n) && Result_Content_Check(target) == one.content)
            unsure.push_back(one.target + " (it is the file the run cut short made, of " + std::to_string(n) + " bytes)");
        else
            unsure.push_back(one.target);
    }
    std::string t;
    if (!cuts.empty()) t += "; cut " + Result_Listed(cuts, cuts.size());
    if (!removes.empty())
        t += "; remove " + Result_Listed(removes, removes.size()) + " (there was none before the set: the run cut short made " +
             (removes.size() == 1 ? "it" : "them") + ")";
    if (!unsure.empty())
        t += "; this run cannot tell whether " + Result_Listed(unsure, unsure.size()) +
             (unsure.size() == 1 ? " holds" : " hold") +
             " lines the run cut short appended after those of the runs before it: where the program appends to " +
             (unsure.size() == 1 ? "it" : "one of them") + ", they are " + (unsure.size() == 1 ? "its" : "that file's") +
             " last lines, which the job run again would add once more: cut them away";
    if (untold)
        t += std::string("; this run cannot tell ") + (told.renames.empty() ? "which" : "which other") +
             " files the run cut short appended to: a file the program appends to may hold its lines after those of "
             "the runs before it, as its last lines, which the job run again would add once more: cut them away";
    return t;
}

// What is known of a set whose record cannot be followed: its record, or
// what stands for it.
struct Told {
    Result_Record r;
    bool whole = true;          // its record or a copy, read whole (else as far as a damaged one goes)
    bool records_known = true;  // the records it names are the set's
    bool copy_there = false;    // a copy of its record lies beside it (whole or not)
};

// A record that reads whole, told as it is (`records_known` false for one
// that does not name itself).
Told Told_Whole(const Result_Record& r, bool records_known = true) {
    Told t;
    t.r = r;
    t.records_known = records_known;
    return t;
}

// What is known of the set of the run `pid` whose record `path` (its text
// `text`) does not read whole: the record's copy beside it, else as far as
// the damaged text goes.
Told Told_Of(const std::string& path, const std::string& text, long pid) {
    Told t;
    const std::string copy = Result_Copy_Of(path);
    t.copy_there = Node_Of(copy.c_str()).exists;
    auto readable = [&](const std::string& name) {
        std::string text_of;
        return Record_Text(name, text_of, false) && Result_Parse_Record(text_of, t.r) && t.r.pid == pid;
    };
    if (readable(copy)) return t;
    t.whole = t.records_known = false;
    Result_Read_Record_Part(text, t.r);
    return t;
}

// The way out of a set that cannot be finished as its record says (a
// record damaged, files removed by hand, results changed in a copy): which
// files hold the run cut short, and what the user does. `told` is what is
// known of the set, whose records it names relative to the folder (none
// known: those of the run found in the folder, and those of its other
// folders).
std::string Damaged_Way_Out(const std::string& dir, long pid, const std::vector<std::string>& in_place, const Told& told) {
    std::vector<std::string> temps, records = told.records_known ? told.r.records : std::vector<std::string>();
    const bool known = !records.empty();
    if (!known) {
        Files_Of_Run(dir, pid, records, temps);
    } else {
        // the run's temporaries in every folder of its set, named from here
        std::set<std::string> folders;
        for (const std::string& record : records) {
            const std::string folder = Result_Folder_Of(record);
            if (!folders.insert(folder).second) continue;
            std::vector<std::string> found, there;
            Files_Of_Run((std::filesystem::path(dir) / folder).lexically_normal().string(), pid, found, there);
            for (const std::string& temp : there) temps.push_back(folder == "." ? temp : folder + "/" + temp);
        }
    }
    std::string t;
    if (!in_place.empty()) t += "; the results of the run cut short in place: " + Result_Listed(in_place);
    if (!temps.empty()) t += "; its results not in place: " + Result_Listed(temps);
    if (!in_place.empty()) t += "; the other results are of the run before it";
    // every record named (a set has one in each of its folders)
    return t + "; to go on, remove " + Result_Listed(records, records.size()) +
           (known ? "" : " and every other " + std::string(Result_Record_Prefix) + std::to_string(pid) + "_* of its folders") +
           (temps.empty() ? "" : " and its results not in place (the files .*.tmp" + std::to_string(pid) + "_* of its folders)") +
           Appended_Way_Out(dir, told.r, told.whole, told.copy_there, pid) +
           ", then run the job again, which writes its results anew";
}

// Whether a rename that the readable part of a record cut short names was
// made: in the record's own folder its target is its temporary; elsewhere
// (a copy) its temporary is gone and its target holds the bytes the record
// gives for it. The record was damaged after its renames began.
bool Cut_After_A_Rename(const std::string& text, const std::string& dir) {
    Result_Record part;
    if (Result_Read_Record_Part(text, part) < 3) return false;
    const bool own = !part.folder_id.empty() && part.folder_id == Result_Identity(Node_Of(dir.c_str(), true));
    if (!own && part.form < 5) return false;
    for (const Result_Record::Rename& one : part.renames) {
        const std::string target = dir + "/" + one.target;
        if (own) {
            if (!one.temp_id.empty() && Result_Identity(Node_Of(target.c_str())) == one.temp_id) return true;
            continue;
        }
        if (!one.content.empty() && !Node_Of((dir + "/" + one.temp).c_str()).exists &&
            Node_Of(target.c_str()).kind == File_Node::Kind::Regular && Result_Content_Check(target) == one.content)
            return true;
    }
    return false;
}

// Whether a file of the folder was renamed into it after the run `pid`
// wrote its results: a regular file of one name and of the record's owner
// whose bytes are no newer than the run's last temporary still there (or,
// with none, than the record `rec`) and whose node changed since (a rename
// does that; so do a chmod and a touch of its times, which a user may have
// made), where no temporary of the run for that name is still there (its
// own rename would have taken it). A run writes its records holding the
// folder's lock, after its results, and a record cut short by the death of
// its run is removed by the next run there: such a file is a rename of that
// run, so the record was damaged after its renames began. Another run of
// the folder, of another user or of the same names, whose results were
// written while this one wrote its own and put in place once it had died,
// is not taken for one.
bool Renamed_After(const std::string& dir, long pid, const File_Node& rec) {
    std::vector<std::string> records, temps;
    Files_Of_Run(dir, pid, records, temps);
    int64_t written = 0;
    for (const std::string& t : temps) written = std::max(written, Node_Of((dir + "/" + t).c_str()).changed_ns);
    if (temps.empty()) written = rec.changed_ns;
    auto temp_left = [&](const std::string& base) {
        const std::string prefix = Temp_Beside_Prefix(base);
        return std::any_of(temps.begin(), temps.end(), [&](const std::string& t) {
            return Result_Name_Owner(t, prefix) == pid;
        });
    };
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().string();
        const File_Node f = Node_Of(name.c_str());
        if (f.kind == File_Node::Kind::Regular && f.links == 1 && f.owner == rec.owner && f.changed_ns <= written &&
            f.status_ns > written && !f.same_file(rec) && !temp_left(it->path().filename().string()))
            return true;
    }
    return false;
}

Outcome Cannot_Finish(const std::string& dir, const std::string& path, const std::string& why) {
    return {Outcome::Cannot, dir + " holds results of a run cut short that this run cannot finish: " + why + " (record " +
                                 Base_Of(path) + ")"};
}

// What a record that does not read whole is (the one judgement of it, for
// this user's records and another user's):
// - damaged: it ends as a whole record does but fails its check, or it is
//   no start of a record (random bytes, a changed form's name or process
//   id): it blocks the folder;
// - cut short on another host that is not said dead: that host's to judge;
// - cut short after a rename it names was made (it was damaged since:
//   records are whole before the first rename): it blocks the folder;
// - else cut short by the death of its run while it wrote it, before any
//   rename: no set (its temporaries are stale ones), removed by its owner
//   once that process is gone.
struct Unread {
    enum Kind { Damaged, Elsewhere, Renamed, Cut_Short } kind = Cut_Short;
    std::string why;   // the line's words of it ("it is damaged (...)")
    std::string host;  // the host it names ("" when it does not say)
};

Unread Judge_Unread(const std::string& dir, long pid, const File_Node& node, const std::string& text) {
    Unread u;
    u.host = Result_Record_Host(text);
    const bool ends_whole = text.size() >= 4 && text.compare(text.size() - 4, 4, std::string("end\0", 4)) == 0;
    if (ends_whole) {
        u.kind = Unread::Damaged;
        u.why = "it is damaged (its text fails its check)";
    } else if (!Result_Record_Could_Begin(text, pid)) {
        u.kind = Unread::Damaged;
        u.why = "it is damaged (its text is no record's)";
    } else if (!u.host.empty() && u.host != Result_Host() && !Result_Said_Dead(u.host)) {
        u.kind = Unread::Elsewhere;
        u.why = "it is cut short, and was written on host " + u.host;
    } else if (Cut_After_A_Rename(text, dir) || Renamed_After(dir, pid, node)) {
        u.kind = Unread::Renamed;
        u.why = "it is cut short, but a rename it names was made";
    }
    return u;
}

// A record of this user that does not read whole, judged by Judge_Unread:
// one that blocks the folder says what it can of the set and the way out;
// one cut short as its run wrote it is removed once that process is gone,
// never while it may be writing it.
Outcome Finish_Unread(const std::string& dir, const std::string& path, long pid, const std::string& text) {
    const Unread u = Judge_Unread(dir, pid, Node_Of(path.c_str()), text);
    if (u.kind == Unread::Elsewhere) return Cannot_Finish(dir, path, u.why + Other_Host_Way_Out(u.host));
    if (u.kind != Unread::Cut_Short) {
        return Cannot_Finish(dir, path, u.why + Damaged_Way_Out(dir, pid, {}, Told_Of(path, text, pid)));
    }
    const bool dead_host = !u.host.empty() && u.host != Result_Host() && Result_Said_Dead(u.host);
    if (dead_host || (pid != Process_Id() && !Process_Alive(pid))) {
        Remove_Name(path.c_str());
        Remove_Name(Result_Copy_Of(path).c_str());
    }
    return {};
}

// What a rename of the set stands at: its temporary still to be renamed;
// renamed (its target is the temporary); rolled back (the temporary removed
// and the target as before the set); either of the two where neither the
// files' identities (in a copy of the folder) nor their bytes (a record of
// an earlier form) can be compared; missing; or, in a copy, touched: its
// temporary gone and its target neither the new file (the bytes the record
// gives for it) nor the one before the set (as the record gives its bytes,
// or none where there was none).
enum class Stage { Pending, Done, Backed, Gone_Either, Missing, Touched };

// A set as its files lie now.
struct Set_State {
    Names names;
    std::string self;       // the record's own name among those of the set
    bool in_own_folder = false;
    bool by_content = false;  // a copy, its record giving the bytes of each new file
    bool all_whole = true;    // every record of the set there, whole
    std::vector<Stage> stage;
    std::vector<File_Node> target;
    std::size_t count(Stage s) const { return static_cast<std::size_t>(std::count(stage.begin(), stage.end(), s)); }
};

// The stage of each rename of the set of the record `r` (found in `dir`,
// whose own name is `self`), its run `pid`.
Set_State Stages_Of(const Result_Record& r, const std::string& dir, long pid, Names names, const std::string& self) {
    Set_State s;
    s.names = std::move(names);
    s.self = self;
    const std::size_t n = r.renames.size();
    s.in_own_folder = r.form >= 3 && !r.folder_id.empty() && r.folder_id == Result_Identity(Node_Of(dir.c_str(), true));
    // elsewhere (a copy), a record that gives the bytes of each new file
    // tells a target renamed (it holds them) from one still as before
    s.by_content = !s.in_own_folder && r.form >= 5 &&
                   std::none_of(r.renames.begin(), r.renames.end(),
                                [](const Result_Record::Rename& one) { return one.content.empty(); });
    s.stage.resize(n);
    s.target.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::string& target = s.names.targets[k];
        const File_Node& now = s.target[k] = Node_Of(target.c_str());
        const Result_Record::Rename& one = r.renames[k];
        Stage& stage = s.stage[k];
        if (Run_Temp(s.names.temps[k], target, pid)) {
            stage = Stage::Pending;
        } else if (s.by_content) {
            if (now.kind == File_Node::Kind::Regular && Result_Content_Check(target) == one.content)
                stage = Stage::Done;
            else if (one.before.empty() ? !now.exists
                                        : !one.was.empty() && now.kind == File_Node::Kind::Regular &&
                                              Result_Content_Check(target) == one.was)
                stage = Stage::Backed;
            else
                stage = now.exists ? Stage::Touched : Stage::Missing;
        } else if (!s.in_own_folder) {
            stage = Stage::Gone_Either;
        } else if (now.exists && !one.temp_id.empty() && Result_Identity(now) == one.temp_id) {
            stage = Stage::Done;
        } else if (one.before.empty() ? !now.exists : Result_Identity(now) == one.before) {
            stage = Stage::Backed;
        } else {
            stage = Stage::Missing;
        }
    }
    for (const std::string& name : s.names.records)
        if (name != self) s.all_whole = s.all_whole && Same_Set(name, r, s.names);
    return s;
}

// Which way the set is finished: its renames made (Forward), its
// temporaries removed (Back), only its records removed (Records); or,
// `why` said, not at all (the folder is blocked).
enum class Way { Forward, Back, Records, Blocked };

Way Way_Of(const Result_Record& r, const Set_State& s, std::string& why) {
    const std::size_t n = r.renames.size();
    const Names& names = s.names;
    // what is missing: a target that a rename made must hold, a temporary
    // out of the order renames and roll-backs leave; what was touched
    std::vector<std::string> missing, touched, untold;
    Way way = Way::Records;
    if (s.in_own_folder || s.by_content) {
        // a rename made beside one rolled back: renames are made only once
        // no roll-back can come, so that temporary was removed from outside
        const bool renaming = s.count(Stage::Done) > 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (s.stage[k] == Stage::Missing || (renaming && s.stage[k] == Stage::Backed))
                missing.push_back(Base_Of(names.temps[k]) + " or " + names.targets[k]);
            // a record that gives no check of the target before the set
            // (an earlier form) cannot tell it from one changed since
            if (s.stage[k] == Stage::Touched)
                (r.renames[k].was.empty() && !r.renames[k].before.empty() ? untold : touched)
                    .push_back(r.renames[k].target);
        }
        if (s.count(Stage::Done) > 0) {
            way = Way::Forward;
        } else if (s.count(Stage::Backed) > 0 || !s.all_whole) {
            way = Way::Back;
        } else if (s.by_content) {
            // none made, every temporary there: the run died just before
            // its renames (elsewhere no target can be told a later run's)
            way = Way::Forward;
        } else {
            // a target put in place since the record was written (its
            // identity, which no chmod or link changes, is another): a later
            // run's, which the set is not finished over
            bool replaced = false;
            for (std::size_t k = 0; k < n; ++k)
                replaced = replaced || (r.renames[k].before.empty() ? s.target[k].exists
                                                                      : Result_Identity(s.target[k]) != r.renames[k].before);
            way = replaced ? Way::Back : Way::Forward;
        }
    } else {
        // a copy, the record of an earlier form: the order of the renames
        // tells which were made
        const std::size_t absent = s.count(Stage::Gone_Either);
        std::size_t prefix = 0, suffix = 0;
        while (prefix < n && s.stage[prefix] == Stage::Gone_Either) ++prefix;
        while (suffix < n && s.stage[n - 1 - suffix] == Stage::Gone_Either) ++suffix;
        auto made_hold = [&](std::size_t upto) {
            for (std::size_t k = 0; k < upto; ++k)
                if (!s.target[k].exists) missing.push_back(names.targets[k]);
        };
        if (absent == n && n > 0 && r.form >= 3) {
            // a copy: renamed or rolled back, every one, or removed by
            // hand; nothing here tells which
            why = "in a copy of its folder, a record of this earlier form does not tell which of its results were put "
                  "in place, none of its temporaries being there";
            return Way::Blocked;
        } else if (absent == n) {
            // renamed or rolled back, every one (a record by absolute
            // names, in its folder): a target that stood before stands still
            for (std::size_t k = 0; k < n; ++k)
                if (!s.target[k].exists) missing.push_back(names.targets[k]);
            way = Way::Records;
        } else if (!s.all_whole) {
            way = Way::Back;
        } else if (absent == 0) {
            way = Way::Forward;
        } else if (prefix == absent) {
            made_hold(prefix);
            way = Way::Forward;
        } else if (suffix == absent) {
            way = Way::Back;
        } else {
            for (std::size_t k = 0; k < n; ++k)
                if (s.stage[k] == Stage::Gone_Either && k >= prefix) missing.push_back(names.temps[k]);
        }
    }
    if (missing.empty() && touched.empty() && untold.empty()) return way;
    if (!missing.empty()) why = "missing: " + Result_Listed(missing);
    if (!touched.empty())
        why += (why.empty() ? "" : "; ") + std::string("changed since: ") + Result_Listed(touched) +
               (touched.size() == 1 ? " holds" : " hold") + " neither the results of the run cut short nor those before it";
    if (!untold.empty())
        why += (why.empty() ? "" : "; ") + Result_Listed(untold) + (untold.size() == 1 ? " holds" : " hold") +
               " not the results of the run cut short, and a record of this earlier form cannot tell whether " +
               (untold.size() == 1 ? "it holds" : "they hold") + " those before it or " +
               (untold.size() == 1 ? "was" : "were") + " changed since";
    return Way::Blocked;
}

// Makes the renames not made yet (Forward) or removes the temporaries
// still there, last first (Back), then the records of the set (and their
// copies), this one last, and the lock files its run left in its other
// folders. A rename the system refuses stops it there, and a folder's sync
// that fails after the renames too: the records stay, and the folder is
// blocked by the line that says so, which names what is in place, until a
// run can go on (the cause gone).
Outcome Put_Way(const Result_Record& r, const Set_State& s, Way way, const std::string& dir, const std::string& path) {
    const std::size_t n = r.renames.size();
    const Names& names = s.names;
    const std::string who = "process " + std::to_string(r.pid) + " of host " + (r.host.empty() ? "?" : r.host);
    std::size_t changed = 0;
    if (way == Way::Forward) {
        // every folder of the set's results is synced before its records go
        std::set<std::string> folders;
        for (std::size_t k = 0; k < n; ++k) folders.insert(Result_Folder_Of(names.targets[k]));
        const bool syncing = Result_Syncing();
        const Result_Rename_Seams seams = Result_Rename_Seams_Now();
        long nth = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (s.stage[k] != Stage::Pending) continue;
            if (Result_Rename(seams, ++nth, names.temps[k], names.targets[k])) {
                ++changed;
                continue;
            }
            const int err = errno;
            for (const std::string& folder : folders) (void)Result_Sync_Folder(folder, syncing);
            std::vector<std::string> placed, waiting;
            // the renames go in order: those before this one are made
            for (std::size_t j = 0; j < n; ++j)
                (j < k || s.stage[j] != Stage::Pending ? placed : waiting).push_back(r.renames[j].target);
            return Cannot_Finish(dir, path,
                                 Result_Refusal(names.temps[k], names.targets[k], r.renames[k].target, err, true) +
                                     "; of the results of the run cut short (" + who + "), " +
                                     Result_Placed_Words(placed, waiting, " of " + std::to_string(n)) +
                                     ", their temporaries waiting beside them; once the cause is gone, run the job "
                                     "again: it puts them in place first");
        }
        for (const std::string& folder : folders)
            if (!Result_Sync_Folder(folder, syncing))
                return Cannot_Finish(dir, path,
                                     "the results of the run cut short (" + who +
                                         ") are in place, but the disk did not confirm them: the sync of the folder " +
                                         folder + " failed (" + System_Reason(errno) +
                                         "); its records stay until a run syncs the folder: run the job again once "
                                         "the disk takes it");
        if (changed > 0)
            Say(path, " => Put in place the rest of the results of a run cut short (" + who + ") in " + dir + ": " +
                          std::to_string(changed) + " of " + std::to_string(n) + " files (record " + Base_Of(path) + ")");
    } else if (way == Way::Back) {
        for (std::size_t k = n; k-- > 0;)
            if (s.stage[k] == Stage::Pending && Remove_Name(names.temps[k].c_str())) ++changed;
        if (changed > 0)
            Say(path, " => Removed the results of a run cut short before they were put in place (" + who + ") in " +
                          dir + ": the results before it stay (record " + Base_Of(path) + ")");
    }
    // the copies of the records first, then the records, the one found
    // here last: a run cut short meanwhile leaves it to the next run here
    for (const std::string& name : names.records)
        if (Result_Name_Owner(Base_Of(name), Result_Record_Prefix) == r.pid) Remove_Own_File(Result_Copy_Of(name));
    for (auto name = names.records.rbegin(); name != names.records.rend(); ++name)
        if (*name != s.self) Remove_Record(*name, r.pid);
    Remove_Name(path.c_str());
    // the lock files the run left where it died
    for (const std::string& name : names.records)
        if (Result_Folder_Of(name) != dir) Result_Drop_Idle_Lock(Result_Folder_Of(name));
    return {Outcome::Finished, {}};
}

// Finishes the set of the record `path` (found in the folder `dir`, its
// base name carrying `pid`, the file `node`: this user's), whose text is
// `text`; the record's lock is held, and its run runs no more (one that
// runs was waited for). The set's state is read from its renames as they
// lie now:
// - a rename made (its target is its temporary): the run died during its
//   renames, or removing its records; the renames not made are made, the
//   folders synced, the records removed;
// - none made, every record whole and no target changed since: the run died
//   just before its renames; they are made;
// - none made, a record missing or cut short (the run died while it wrote
//   them), a target replaced since the record was written, or some
//   temporaries already removed by a run that rolled the set back: the
//   temporaries are removed, last first, then the records, so the folders
//   keep the last set;
// - a file missing (neither its temporary nor, as its rename left it, its
//   target is where the record says), or in a copy a result changed since
//   (neither the new file nor the one before the set): the set is left, and
//   reported.
// Where the identities cannot be compared (a copy), the bytes of the
// targets tell the renames made, as the record gives them, and those
// rolled back; for a record of an earlier form, without them, the renames
// made are those before the first temporary still there (renames go in
// order), the rolled back those after the last (a roll-back removes the
// last first), and a copy with none of its temporaries is blocked.
Outcome Finish_Locked(const std::string& dir, const std::string& path, long pid, const File_Node& node,
                      const std::string& text) {
    Result_Record r;
    const std::string here = Result_Host();
    if (!Result_Parse_Record(text, r) || r.pid != pid) return Finish_Unread(dir, path, pid, text);
    // a record that names no host is named by "?", in its line and in the
    // switch that says its run is dead
    const std::string named = r.host.empty() ? "?" : r.host;
    const std::string who = "process " + std::to_string(r.pid) + " of host " + named;
    const bool dead_host = r.host != here && Result_Said_Dead(named);
    if (r.host != here && !dead_host)
        return Cannot_Finish(dir, path, "it was written by " + who + Other_Host_Way_Out(named));
    Run_State state = dead_host ? Run_State::Gone : State_Of_Run(r);
    if (state == Run_State::Untold && Result_Said_Dead(named)) state = Run_State::Gone;
    switch (state) {
        case Run_State::Alive:
            return {};  // this run's own (another's that runs was waited for: Finish_Record)
        case Run_State::Untold:
            return Cannot_Finish(dir, path,
                                 "it was written by " + who +
                                     ", and a process of that id runs, which the system does not tell from that run; "
                                     "once that run is no more, run the program again with VTLO_RESULT_DEAD_HOST=" +
                                     here + ", which finishes it");
        case Run_State::Gone:
            break;
    }
    Names names = Names_Of(r, dir);
    // the record's own name among those of its set
    std::string self;
    if (r.form < 3) {
        for (const std::string& name : names.records)
            if (self.empty() && Node_Of(name.c_str()).same_file(node)) self = name;
        if (self.empty())
            return Cannot_Finish(dir, path, "it names its files by the absolute names they had, where they lie no more");
    } else {
        self = path;
        if (std::find(names.records.begin(), names.records.end(), self) == names.records.end())
            return Cannot_Finish(dir, path, "it does not name itself" + Damaged_Way_Out(dir, pid, {}, Told_Whole(r, false)));
    }
    for (const std::vector<std::string>* list : {&names.records, &names.targets})
        for (const std::string& name : *list)
            if (!Written_Here(Result_Folder_Of(name))) return {Outcome::Left_Out, {}};

    const Set_State state_now = Stages_Of(r, dir, pid, std::move(names), self);
    std::string why;
    const Way way = Way_Of(r, state_now, why);
    if (way == Way::Blocked) {
        std::vector<std::string> in_place;
        for (std::size_t k = 0; k < r.renames.size(); ++k)
            if (state_now.stage[k] == Stage::Done) in_place.push_back(r.renames[k].target);
        return Cannot_Finish(dir, path, why + Damaged_Way_Out(dir, pid, in_place, Told_Whole(r)));
    }
    return Put_Way(r, state_now, way, dir, path);
}

// Whether the file was made or changed within the last two seconds (a
// record its run is writing now).
bool Made_Lately(const File_Node& node) {
    const int64_t now = Wall_Time_Ns();
    return node.exists && now - node.status_ns < 2'000'000'000 && node.status_ns - now < 2'000'000'000;
}

// Whether the run of the record (its text `text`, whole or as far as it is
// written: its run may be writing it; its file `node`, its name carrying
// `pid`) runs now on this host, and is not this process. `who` then names
// it, or is "" for a record whose head is not written yet, of a live id,
// made lately: its run has just made it (it is waited for without a word,
// until its text tells the run).
bool Runs_Now(const std::string& text, long pid, const File_Node& node, std::string& who) {
    who.clear();
    if (pid == Process_Id()) return false;
    Result_Record r;
    if (!(Result_Parse_Record(text, r) && r.pid == pid) &&
        (Result_Read_Record_Part(text, r) < 2 || r.pid != pid || r.boot.empty() || r.start.empty()))
        return Process_Alive(pid) && Made_Lately(node);
    if (r.host != Result_Host() || State_Of_Run(r) != Run_State::Alive) return false;
    who = "process " + std::to_string(pid) + " of host " + r.host;
    return true;
}

// The way out of a set of another user's run: "; " and what the users do.
// `host` is the run's host where it is another (`dead_switch` false) or
// where the system does not tell the run from a process of its id
// (`dead_switch`), "" else; `then` what the owner's run does.
// `said_dead` is a host VTLO_RESULT_DEAD_HOST says is dead, which the
// owner's run must be told too.
std::string Owners_Way_Out(const std::string& host, bool dead_switch, const std::string& then = "finishes it",
                           const std::string& said_dead = {}) {
    std::string how = "; only that user may finish it (a run puts in place and removes only files of its own user): "
                      "have them run the program again in the folder";
    if (!host.empty() && !dead_switch)
        how += " on host " + host + " (or here with VTLO_RESULT_DEAD_HOST=" + host + ", once that host is gone)";
    if (!host.empty() && dead_switch) how += " with VTLO_RESULT_DEAD_HOST=" + host + ", once that run is no more";
    if (host.empty() && !said_dead.empty()) how += " with VTLO_RESULT_DEAD_HOST=" + said_dead;
    return how + ", which " + then + ", then run the job again";
}

// The set of the record `path` (found in `dir`, its name carrying `pid`,
// its file `node`, its text `text`) of another user's run that runs no more
// here: a run renames and removes only files of its own user, so the set
// is its owner's to finish. One that stands (a whole record: its set
// counts as put in place, or may be rolled back by its owner's finish; or
// one damaged) blocks the folder, the line naming the owner and the way
// out: a run beside it would be rolled back by that finish, or written
// over. A record cut short whose run is gone, no rename it names made, is
// no set: the results before it stand, and the run goes on beside it (its
// owner's next run removes it).
Outcome Other_Users_Set(const std::string& dir, const std::string& path, long pid, const File_Node& node,
                        const std::string& text) {
    const std::string user = User_Words(node.owner), here = Result_Host();
    Result_Record r;
    if (Result_Parse_Record(text, r) && r.pid == pid) {
        const std::string host = r.host.empty() ? "?" : r.host;
        const std::string who = "it was written by process " + std::to_string(pid) + " of host " + host + ", a run of " + user;
        if (r.host != here && !Result_Said_Dead(host)) return Cannot_Finish(dir, path, who + Owners_Way_Out(host, false));
        if (r.host == here && State_Of_Run(r) == Run_State::Untold && !Result_Said_Dead(host))
            return Cannot_Finish(dir, path,
                                 who + ", and a process of that id runs, which the system does not tell from that run" +
                                     Owners_Way_Out(here, true));
        // a run the switch says is dead (of another host, or one the system
        // does not tell from a process of its id): the owner's run needs it too
        const bool said = r.host != here || State_Of_Run(r) == Run_State::Untold;
        return Cannot_Finish(dir, path,
                             who + " that is no more" +
                                 (said ? " (as VTLO_RESULT_DEAD_HOST=" + host + " says)" : std::string()) +
                                 Owners_Way_Out({}, false, "finishes it", said ? host : std::string()));
    }
    const Unread u = Judge_Unread(dir, pid, node, text);
    switch (u.kind) {
        case Unread::Damaged:
        case Unread::Renamed:
            return Cannot_Finish(dir, path, u.why + ", a record of " + user + Owners_Way_Out({}, false, "says what to do"));
        case Unread::Elsewhere:
            return Cannot_Finish(dir, path, u.why + " by a run of " + user + Owners_Way_Out(u.host, false));
        case Unread::Cut_Short:
            break;
    }
    return {};
}

// Finishes the set of the record `path` of the folder `dir`. A record of a
// run that still runs on this host, of this user or another, is waited for
// (and said once), whatever became of the lock file: a run puts its set in
// place holding the folders' locks and removes its records before it lets
// go, so such a record is one being put in place (or of a run that is
// ending: a run killed lets go of its lock as its files are closed, before
// its process is gone); it is never put in place beside. A record of this
// user is finished under the record's own lock (two runs starting at once
// in the folder: one finishes, the other then finds the record gone);
// another user's is left to that user (Other_Users_Set), and one this user
// may not read (an earlier build's, made under a narrow mask) blocks the
// folder, unless it is being made.
Outcome Finish_Record(const std::string& dir, const std::string& path, long pid) {
    for (;;) {
        const int fd = Open_Reading(path, false);
        if (fd < 0) {
            const int err = errno;
            const File_Node node = Node_Of(path.c_str());
            if (err != EACCES || node.kind != File_Node::Kind::Regular || node.owner == Own_User()) return {};
            if (pid != Process_Id() && Process_Alive(pid) && Made_Lately(node)) {
                Sleep_Milliseconds(20);  // its run gives it its mode before it writes it
                continue;
            }
            return Cannot_Finish(dir, path,
                                 "it is a record of " + User_Words(node.owner) + ", which this run may not read" +
                                     Owners_Way_Out({}, false));
        }
        File_Node st = Node_Of_Open(fd);
        const bool own = st.owner == Own_User();
        if (st.kind != File_Node::Kind::Regular || st.size > Record_Most ||
            (own && (!Lock_File(fd) || (st = Node_Of_Open(fd)).links == 0 || st.size > Record_Most))) {
            Close_File(fd);
            return {};
        }
        std::string text(static_cast<std::size_t>(st.size), '\0');
        text.resize(Read_Up_To(fd, text.data(), text.size()));
        std::string who;
        if (Runs_Now(text, pid, st, who)) {
            Close_File(fd);
            if (!who.empty()) Result_Say_Waiting(who, pid, dir);
            Sleep_Milliseconds(20);
            if (!Node_Of(path.c_str()).same_file(st)) return {};  // put in place, and its records removed
            continue;
        }
        const Outcome out = own ? Finish_Locked(dir, path, pid, st, text) : Other_Users_Set(dir, path, pid, st, text);
        Close_File(fd);
        return out;
    }
}

// The records in the folder (absolute names) with the process ids their
// names carry.
// The copies of records found go into `copies` (absolute names), when given.
std::vector<std::pair<std::string, long>> Records_In(const std::string& dir, std::vector<std::string>* copies = nullptr) {
    std::vector<std::pair<std::string, long>> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string base = it->path().filename().string();
        if (const long pid = Result_Name_Owner(base, Result_Record_Prefix); pid != 0)
            found.emplace_back(dir + "/" + base, pid);
        else if (copies && Result_Name_Owner(base, Result_Copy_Prefix) != 0)
            copies->push_back(dir + "/" + base);
    }
    return found;
}

// Finishes the sets of the folder's records; the folder is blocked while
// one of them cannot be finished.
int Finish_In(const std::string& dir) {
    int finished = 0;
    std::vector<std::string> left, copies;
    blocked.erase(dir);
    const std::vector<std::pair<std::string, long>> records = Records_In(dir, &copies);
    // the copies of records (this user's) whose records are gone: the run
    // that wrote them died before it wrote its record, or a block's way out
    // removed the records (under the folder's lock no run is between the two)
    for (const std::string& copy : copies) {
        const std::string base = Base_Of(copy);
        const std::string record = dir + "/" + Result_Record_Prefix + base.substr(std::string(Result_Copy_Prefix).size());
        if (!Node_Of(record.c_str()).exists) Remove_Own_File(copy);
    }
    for (const auto& [path, pid] : records) {
        const Outcome o = Finish_Record(dir, path, pid);
        if (o.kind == Outcome::Finished) ++finished;
        if (o.kind == Outcome::Left_Out) left.push_back(path);
        if (o.kind == Outcome::Cannot) blocked.try_emplace(dir, o.line);
    }
    if (left.empty())
        left_out.erase(dir);
    else
        left_out[dir] = left;
    if (!left.empty() || blocked.count(dir)) Result_Lock_Keep_As_Found(dir);
    return finished;
}

}  // namespace

int Finish_Dead_Commits(std::string_view folder) {
    const std::string dir = Result_Absolute(std::string(folder));
    // one run at a time finishes the sets left in a folder, and never while
    // another puts its own in place there
    const Result_Folder_Locks locked({dir});
    std::lock_guard<std::mutex> hold(records_lock);
    Write_In(dir);
    if (!locked.problem().empty()) {
        // nothing is finished, nor put in place, where the lock cannot be taken
        blocked[dir] = locked.problem();
        return 0;
    }
    return Finish_In(dir);
}

std::string Result_Folder_Problem(std::string_view folder) {
    const std::string dir = Result_Absolute(std::string(folder));
    Finish_Dead_Commits(dir);
    return Result_Folder_Blocked(dir);
}

std::string Result_Folder_Blocked(const std::string& folder) {
    std::lock_guard<std::mutex> hold(records_lock);
    const auto it = blocked.find(folder);
    return it == blocked.end() ? std::string() : it->second;
}

std::vector<std::string> Result_Temps_Of_Records(const std::string& folder) {
    std::vector<std::string> temps;
    for (const auto& [path, pid] : Records_In(folder)) {
        // of any user; a record cut short names those it names as far as
        // it goes (one of another user stays until its owner's run judges
        // it by them: a temporary removed, and its node given to a later
        // file, would read as a rename made)
        std::string text;
        Result_Record r;
        if (!Record_Text(path, text, true)) continue;
        if (!Result_Parse_Record(text, r)) Result_Read_Record_Part(text, r);
        for (const std::string& t : Names_Of(r, folder).temps) temps.push_back(t);
    }
    return temps;
}

std::string Result_Sets_Left_In(const std::vector<std::string>& folders) {
    std::lock_guard<std::mutex> hold(records_lock);
    // the set writes in these folders: a set left because it reached one
    // of them may be finished now
    for (const std::string& f : folders) Write_In(f);
    // under the folders' locks: a run that died while this one worked is
    // finished before this one's renames
    for (const std::string& f : folders) {
        Finish_In(f);
        if (const auto l = left_out.find(f); l != left_out.end()) return l->second.front();
        if (const auto b = blocked.find(f); b != blocked.end()) return f;
    }
    return {};
}

}  // namespace vtlo
