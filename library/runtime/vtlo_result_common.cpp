// What every room of the result files uses (contract in
// vtlo_result_file.h; the rooms share them through vtlo_result_rooms.h):
// the names of temporaries and records and the host they name, the
// syncing and the steps reported to the test seam, the folders by their
// absolute names, and the test seams. It calls no other room.
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

namespace {

std::mutex seam_lock;
std::string seam_target;

std::atomic<void (*)(Result_Step, const std::string&, const std::string&)> on_step{nullptr};

}  // namespace

// ---- Names ----

long Result_Name_Owner(std::string_view name, std::string_view prefix, std::string* host) {
    if (host) host->clear();
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    std::string_view rest = name.substr(prefix.size());
    // a temporary's host, after its count
    std::string_view from;
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        from = rest.substr(at + 1);
        rest = rest.substr(0, at);
        if (from.empty()) return 0;
    }
    const std::size_t us = rest.find('_');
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

bool Result_Sync_File(const std::string& path) {
    if (!Result_Syncing()) return true;
    const bool ok = Sync_Path_Data(path);
    if (ok) Result_Step_Done(Result_Step::Sync_File, path);
    return ok;
}

void Result_Sync_Folder(const std::string& folder, bool on) {
    if (!on) return;
    if (Sync_Folder(folder.c_str())) Result_Step_Done(Result_Step::Sync_Folder, folder);
}

void Result_Step_Done(Result_Step step, const std::string& path, const std::string& to) {
    if (auto hook = on_step.load()) hook(step, path, to);
}

std::string Result_Folder_Of(const std::string& path) {
    const std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

std::string Result_Absolute(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given = path.empty() ? fs::path(".") : fs::path(path);
    std::error_code ec;
    fs::path p = fs::absolute(given, ec);
    if (ec) p = given;
    p = p.lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// ---- Seams ----

long Result_Stop_At_Rename() {
    const std::optional<std::string> v = Get_Env("VTLO_RESULT_KILL_AT_RENAME");
    if (!v || v->empty() || v->size() > 9 || v->find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(*v);
}

bool Result_Seam_Fails(const std::string& target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    return !seam_target.empty() && seam_target == target;
}

void Result_File_Fail_Target(std::string_view target) {
    std::lock_guard<std::mutex> hold(seam_lock);
    seam_target = std::string(target);
}

void Result_File_On_Step(void (*hook)(Result_Step, const std::string&, const std::string&)) { on_step.store(hook); }

}  // namespace vtlo
