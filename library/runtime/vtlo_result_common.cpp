// What every room of the result files uses (contract in
// vtlo_result_file.h; the rooms share them through vtlo_result_rooms.h):
// the names of temporaries and records and the host they name, the
// syncing and the steps reported to the test seam, the folders by their
// absolute names, and the test seams. It calls no other room.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

namespace {

// Guards seam_target, which one thread may set while another asks Result_Seam_Fails.
std::mutex seam_lock;
std::string seam_target;

std::atomic<void (*)(Result_Step, const std::string&, const std::string&)> on_step{nullptr};

}  // namespace

// ---- Names ----

long Result_Name_Owner(std::string_view name, std::string_view prefix, std::string* host) {
    // Cleared before the first check, so a name that is refused leaves the caller's host empty,
    // not the one of an earlier call.
    if (host) host->clear();
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = name.substr(prefix.size());
    // a temporary's host, after its count
    std::string_view from;
    // After the prefix, "123_4@box" splits into the host "box" and "123_4", which gives the
    // process 123. A name without "@" is taken too, with an empty host; one that ends in "@" is
    // not.
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        from = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (from.empty()) return 0;
    }
    const std::size_t us = rest.find('_');
    // Both sides of the "_" need a digit, and the process number has at most nine, so that it fits
    // a long of 32 bits.
    if (us == 0 || us == std::string_view::npos || us > 9 || us + 1 == rest.size()) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (i == us) continue;
        if (c < '0' || c > '9') return 0;
        if (i < us) pid = pid * 10 + (c - '0');
    }
    if (host) host->assign(from);
    return pid;
}

// The host compared comes from a temporary's name, so the variable has to hold it as
// Result_Host_Tag writes it: "my_host" for a host called "my host".
bool Result_Said_Dead(const std::string& host) {
    const std::optional<std::string> v = Get_Env("VTLO_RESULT_DEAD_HOST");
    return v && !v->empty() && *v == host;
}

std::string Result_Temp_Lost(const std::string& temp) {
    if (Node_Of(temp.c_str()).exists) return {};
    return "its temporary " + std::filesystem::path(temp).filename().string() +
           " was removed meanwhile, by another run (one on another host that took it for a dead run's) or by hand";
}

std::string Result_Host_Tag() {
    std::string tag;
    // "@" and "/" become "_" too: Result_Name_Owner splits a name at its first "@", and a "/"
    // would put the temporary into another folder. The cast is needed because isalnum is undefined
    // for a negative char.
    for (char c : Result_Host())
        if (tag.size() < 64) tag += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return tag;
}

// ---- Syncing and the steps ----

std::string Result_Host() {
    if (const std::optional<std::string> v = Get_Env("VTLO_RESULT_HOST"); v && !v->empty()) return *v;
    return Host_Name();
}

bool Result_Syncing() {
    const std::optional<std::string> v = Get_Env("VTLO_RESULT_SYNC");
    return !(v && *v == "off");
}

// With syncing off this succeeds without reporting a step, so a test hook sees only syncs that
// were done.
bool Result_Sync_File(const std::string& path) {
    if (!Result_Syncing()) return true;
    const bool ok = Sync_Path_Data(path);
    if (ok) Result_Step_Done(Result_Step::Sync_File, path);
    return ok;
}

bool Result_Sync_Folder(const std::string& folder, bool on) {
    if (!on) return true;
    // Cleared first and set to EIO if still 0 after a failure, so that a caller that turns errno
    // into words finds an error there, and not one left by an earlier call.
    errno = 0;
    if (!Sync_Folder(folder.c_str())) {
        if (errno == 0) errno = EIO;
        return false;
    }
    Result_Step_Done(Result_Step::Sync_Folder, folder);
    return true;
}

void Result_Step_Done(Result_Step step, const std::string& path, const std::string& to) {
    // Loaded once into a local: a hook taken away by another thread between the test and the call
    // cannot leave a null pointer to call.
    if (auto hook = on_step.load()) hook(step, path, to);
}

// The check is the count of bytes read, ":" and 16 hex digits. A length of UINT64_MAX takes the
// whole file, another one just that many bytes from its start. The result is empty when the file
// cannot be opened, is not a regular file or does not give the bytes expected, so callers must
// tell an empty text from a check.
std::string Result_Content_Check(const std::string& path, std::uint64_t length) {
    const int fd = Open_Reading(path, false);
    if (fd < 0) return {};
    constexpr std::uint64_t prime = 1099511628211ull;
    // Whole groups of 32 bytes are spread over four lanes, 8 bytes to each. Another start value,
    // prime or shift gives other digits for the same bytes, so checks made before such a change no
    // longer compare equal.
    std::uint64_t lane[4] = {14695981039346656037ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full,
                             0x165667b19e3779f9ull};
    std::uint64_t size = 0;
    static thread_local char block[1 << 16];
    std::size_t got = 0, left = 0;  // the bytes read beyond the last whole 32
    const bool part = length != UINT64_MAX;
    // The space behind the bytes left over, cut to what is still wanted of `length`. For a length
    // of 100000 the first read may take 65536 bytes and the next 34464; then room is 0 and the
    // loop ends, so lines appended later are not counted.
    auto room = [&]() -> std::size_t {
        const std::size_t free = sizeof block - left;
        return part ? static_cast<std::size_t>(std::min<std::uint64_t>(free, length - size)) : free;
    };
    while (room() > 0 && (got = Read_Up_To(fd, block + left, room())) > 0) {
        size += got;
        // With 100 bytes held, 96 go through the lanes and 4 move to the front for the next read.
        // A short read therefore does not change the result: the groups start at the same places
        // in the file however the reads fall.
        const std::size_t have = left + got, words = have / 32 * 32;
        for (std::size_t at = 0; at < words; at += 32)
            for (int l = 0; l < 4; ++l) {
                std::uint64_t w;
                std::memcpy(&w, block + at + 8 * l, 8);
                lane[l] = (lane[l] ^ w) * prime;
                // A product carries bits only upwards; the shift brings the high ones back down
                // into the low ones.
                lane[l] ^= lane[l] >> 29;
            }
        left = have - words;
        std::memmove(block, block + words, left);
    }
    // a read that failed on its way reads as a file of another size
    const File_Node node = Node_Of_Open(fd);
    // The size is asked of the open file, not of its name, so a rename meanwhile cannot mix two
    // files. A whole file that grew or shrank during the reading fails here as well.
    const bool whole = node.kind == File_Node::Kind::Regular && (part ? size == length : node.size == size);
    Close_File(fd);
    if (!whole) return {};
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= prime;
    };
    for (std::uint64_t v : lane)
        for (int b = 0; b < 8; ++b) mix(static_cast<unsigned char>(v >> (8 * b)));
    // The last bytes, fewer than 32, never reached a lane and enter the result only here.
    for (std::size_t k = 0; k < left; ++k) mix(static_cast<unsigned char>(block[k]));
    return std::to_string(size) + ":" + Result_Hex16(h);
}

// Filled from the last digit backwards, with leading zeros kept: 255 gives "00000000000000ff".
std::string Result_Hex16(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int k = 15; k >= 0; --k, v >>= 4) out[static_cast<std::size_t>(k)] = digits[v & 15];
    return out;
}

// "a.txt" gives ".", so that the result can be opened as a folder; "/a.txt" gives "/".
std::string Result_Folder_Of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

unsigned Result_Folder_Users(const std::string& folder) { return Folder_Shared_Bits(folder, 077u); }

// Three names a, b, c with `most` 2 give "a, b and 1 more".
std::string Result_Listed(const std::vector<std::string>& names, std::size_t most) {
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < most; ++k) list += (k ? ", " : "") + names[k];
    if (names.size() > most) list += " and " + std::to_string(names.size() - most) + " more";
    return list;
}

// `of` brings its own leading blank. With " of 3", a placed and b, c waiting, the words are "1 of
// 3 is in place (a), 2 are not (b, c)".
std::string Result_Placed_Words(const std::vector<std::string>& placed, const std::vector<std::string>& waiting,
                                const std::string& of) {
    return (placed.empty() ? "none" + of + " is in place, "
                           : std::to_string(placed.size()) + of + (placed.size() == 1 ? " is" : " are") +
                                 " in place (" + Result_Listed(placed) + "), ") +
           std::to_string(waiting.size()) + (waiting.size() == 1 ? " is" : " are") + " not (" +
           Result_Listed(waiting) + ")";
}

std::string Result_Refusal(const std::string& temp, const std::string& target, const std::string& shown, int err,
                           bool kept) {
    const File_Node node = Node_Of(target.c_str());
    std::string why;
    // An err of 0 means that the system gave no reason; then the kind of the target says why.
    if (err != 0)
        why = System_Reason(err);
    else
        why = node.kind == File_Node::Kind::Folder ? "it is a folder" : "it is not a regular file";
    // a folder of the sticky mode lets only the owner of a name, or of the
    // folder, replace it (a group's shared folder: the others' files)
    const File_Node folder = Node_Of(Result_Folder_Of(target).c_str(), true);
    // The sticky mode explains a refusal only when neither the target nor its folder belongs to
    // this user; otherwise the system's reason stands alone. `kept` picks the advice: the next run
    // can place the new file, or the job has to be run again.
    if ((err == EPERM || err == EACCES) && (folder.mode & 01000u) != 0 && node.exists && node.owner != Own_User() &&
        folder.owner != Own_User())
        why += "; in this folder of the sticky mode only the owner of " + shown + ", " + User_Words(node.owner) +
               ", or the folder's owner may replace it: " +
               (kept ? std::string("have one of them remove it, and the next run puts the new one in its place")
                     : std::string("have one of them run the job, or make it yours (copy it aside, have them remove "
                                   "it, copy it back)"));
    return "the rename of " + std::filesystem::path(temp).filename().string() + " over " + shown + " was refused (" +
           why + ")";
}

std::string Result_Absolute(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given = path.empty() ? fs::path(".") : fs::path(path);
    std::error_code ec;
    fs::path p = fs::absolute(given, ec);
    if (ec) p = given;
    // Works on the text alone and follows no links. With the trailing slashes taken off below,
    // "/x/a/../b/" and "/x/b" become one name, which the writer needs where it keys its stale
    // temporaries by folder; "/" itself stays.
    p = p.lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// ---- Seams ----

namespace {

// The error numbers a refusal seam may name, by their names.
struct Named_Error {
    const char* name;
    int error;
};
constexpr Named_Error Seam_Errors[] = {{"EIO", EIO},       {"EPERM", EPERM},   {"EACCES", EACCES}, {"ENOSPC", ENOSPC},
                                       {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"EXDEV", EXDEV},   {"EBUSY", EBUSY}};

// The value of a rename seam's environment variable `var`: "<n>" (up to 9
// digits, the rename from 1) or, where `with_error`, "<n>:<error name>";
// n 0 when unset or not so.
struct Seam_Value {
    long n = 0;
    int error = 0;
};
Seam_Value Rename_Seam(const char* var, bool with_error) {
    const std::optional<std::string> v = Get_Env(var);
    if (!v) return {};
    const std::size_t colon = v->find(':');
    const std::string digits = v->substr(0, colon);
    // Nine digits at most, all checked, so that std::stol below can neither throw nor overflow.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    if (with_error != (colon != std::string::npos)) return {};
    Seam_Value out{std::stol(digits), 0};
    if (!with_error) return out;
    const std::string name = v->substr(colon + 1);
    for (const Named_Error& e : Seam_Errors)
        if (name == e.name) out.error = e.error;
    // An unknown error name switches the whole seam off, instead of refusing a rename with error
    // 0.
    return out.error != 0 ? out : Seam_Value{};
}

}  // namespace

Result_Rename_Seams Result_Rename_Seams_Now() {
    Result_Rename_Seams s;
    s.kill_at = Rename_Seam("VTLO_RESULT_KILL_AT_RENAME", false).n;
    s.stop_at = Rename_Seam("VTLO_RESULT_STOP_AT_RENAME", false).n;
    const Seam_Value refuse = Rename_Seam("VTLO_RESULT_REFUSE_RENAME", true);
    s.refuse_at = refuse.n;
    s.refuse_with = refuse.error;
    return s;
}

bool Result_Rename(const Result_Rename_Seams& seams, long nth, const std::string& temp, const std::string& target) {
    // SIGKILL cannot be caught, so no handler or destructor tidies up: the folder is left with nth
    // - 1 renames done, as by a run cut short. After SIGSTOP the run goes on from here once
    // continued.
    if (nth == seams.kill_at) Raise_Signal(SIGKILL);
    if (nth == seams.stop_at) Raise_Signal(SIGSTOP);
    Result_Step_Done(Result_Step::Rename, temp, target);
    if (nth == seams.refuse_at) {
        // Set as a refusal by the system would set it, so the caller's handling of errno runs
        // unchanged.
        errno = seams.refuse_with;
        return false;
    }
    errno = 0;
    return Replace_By(temp.c_str(), target.c_str());
}

// The target must be spelled exactly as it was given to Result_File_Fail_Target; an empty one
// there switches the seam off.
bool Result_Seam_Fails(const std::string& target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    return !seam_target.empty() && seam_target == target;
}

void Result_File_Fail_Target(std::string_view target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    seam_target = std::string(target);
}

void Result_File_On_Step(void (*hook)(Result_Step, const std::string&, const std::string&)) { on_step.store(hook); }

namespace {

std::mutex placed_lock;
std::vector<std::string> partly_placed;  // the reasons of commits cut partway, the last few

}  // namespace

void Result_Note_Partly_Placed(const std::string& reason) {
    std::lock_guard<std::mutex> hold(placed_lock);
    // Drops the oldest reason, so a long process holds 16 at most.
    if (partly_placed.size() >= 16) partly_placed.erase(partly_placed.begin());
    partly_placed.push_back(reason);
}

// Compares the whole text, so a reason has to arrive here unchanged, without words added.
// Result_Not_Written asks this before it says that none of the results was put in place.
bool Result_Partly_Placed(std::string_view reason) {
    std::lock_guard<std::mutex> hold(placed_lock);
    return !reason.empty() && std::find(partly_placed.begin(), partly_placed.end(), reason) != partly_placed.end();
}

}  // namespace vtlo
