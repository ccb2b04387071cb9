// The forms of the commit records of result sets: the text a run writes,
// its reading (whole, or as far as a record cut short or damaged still
// goes) and its check (contract in vtlo_result_file.h).
//
// A record is a file ".result_set<pid>_<count>" of NUL-ended fields: the
// form's name, the host, the host's boot, the process id, the process's
// start, the device and inode of the record's folder, the number of
// renames, for each its temporary and its target (relative to the record's
// folder), the target's device and inode before the set ("" when there was
// none) and the temporary's, the check of the temporary's bytes
// (Result_Content_Check: its size and a 64-bit hash), the check of the
// target's bytes before the set ("" when there was none) and how the new
// file was made ("append": the target before the set, then the run's
// lines; "replace"), then the number of records of the set, each record's
// name (relative to the record's folder), the check of the text before it
// (16 hexadecimal digits of its 64-bit FNV-1a hash), and "end". A record
// that does not end so was cut short by the death of its run before any
// rename, unless a rename it names was made (then it was damaged since);
// one that ends so but fails its check was damaged: its folder is blocked.
// Form 7 has the fields of form 6; a set of form 7 that appends to a file
// writes beside each of its records a copy of it (".result_was" + the same
// pid and count), so that a set of that form with no copy appended to none.
// Form 6 is form 7 where no copy tells that; form 5 is form 6 without the targets' checks and how the files were
// made, form 4 form 5 without the checks of the temporaries' bytes, form 3
// form 4 without the record's check, the earlier forms named the files by
// absolute names, form 2 without the identities and the folder's, form 1
// without the boot and the start too; they are still read.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_result_rooms.h"

namespace vtlo {

const char* const Result_Record_Prefix = ".result_set";
const char* const Result_Copy_Prefix = ".result_was";

std::string Result_Copy_Of(const std::string& record) {
    const std::size_t slash = record.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::string prefix = Result_Record_Prefix;
    if (record.compare(base, prefix.size(), prefix) != 0) return {};
    return record.substr(0, base) + Result_Copy_Prefix + record.substr(base + prefix.size());
}

namespace {

constexpr const char* Form_Names[] = {"vantelo result set 1", "vantelo result set 2", "vantelo result set 3",
                                      "vantelo result set 4", "vantelo result set 5", "vantelo result set 6",
                                      "vantelo result set 7"};
constexpr int Forms = 7;

// The fields of each rename in a record of the form.
constexpr std::size_t Rename_Fields(int form) { return form >= 6 ? 7 : form >= 5 ? 5 : form >= 3 ? 4 : 2; }
// The fields before the number of renames.
constexpr std::size_t Head_Fields(int form) { return form >= 3 ? 6 : form == 2 ? 5 : 3; }

bool Read_Count(const std::string& text, std::size_t& n) {
    if (text.empty() || text.size() > 9) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// The NUL-ended fields of the text (a last one not ended is left out);
// false when its last is not ended.
bool Fields_Of(const std::string& text, std::vector<std::string>& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) return false;
        f.emplace_back(text, at, end - at);
        at = end + 1;
    }
    return !f.empty();
}

int Form_Of(const std::string& name) {
    for (int k = 0; k < Forms; ++k)
        if (name == Form_Names[k]) return k + 1;
    return 0;
}

// The check of a record's text: its 64-bit FNV-1a hash in 16 hexadecimal digits.
std::string Check_Of(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return Result_Hex16(h);
}

// The head of a record (its run and folder) from its fields.
void Read_Head(const std::vector<std::string>& f, int form, Result_Record& r) {
    r.form = form;
    r.host = f.size() > 1 ? f[1] : std::string();
    if (form >= 2 && f.size() > 4) {
        r.boot = f[2];
        r.start = f[4];
    }
    if (form >= 3 && f.size() > 5) r.folder_id = f[5];
}

// The rename that begins at the field `at`, as far as its fields go.
Result_Record::Rename Read_Rename(const std::vector<std::string>& f, std::size_t at, int form) {
    Result_Record::Rename one;
    auto field = [&](std::size_t k) { return at + k < f.size() ? f[at + k] : std::string(); };
    one.temp = field(0);
    one.target = field(1);
    if (form >= 3) {
        one.before = field(2);
        one.temp_id = field(3);
    }
    if (form >= 5) one.content = field(4);
    if (form >= 6) {
        one.was = field(5);
        one.appended = field(6) == "append";
    }
    one.read_whole = at + Rename_Fields(form) <= f.size() && (form < 6 || one.appended || field(6) == "replace");
    return one;
}

}  // namespace

std::string Result_Record_Text(const Result_Record& r) {
    std::string t;
    auto field = [&t](const std::string& f) {
        t += f;
        t += '\0';
    };
    field(Form_Names[Forms - 1]);
    field(r.host);
    field(r.boot);
    field(std::to_string(r.pid));
    field(r.start);
    field(r.folder_id);
    field(std::to_string(r.renames.size()));
    for (const Result_Record::Rename& n : r.renames) {
        field(n.temp);
        field(n.target);
        field(n.before);
        field(n.temp_id);
        field(n.content);
        field(n.was);
        field(n.appended ? "append" : "replace");
    }
    field(std::to_string(r.records.size()));
    for (const std::string& name : r.records) field(name);
    field(Check_Of(t));
    field("end");
    return t;
}

bool Result_Parse_Record(const std::string& text, Result_Record& r) {
    std::vector<std::string> f;
    if (!Fields_Of(text, f)) return false;
    const int form = Form_Of(f[0]);
    if (form == 0) return false;
    const std::size_t head = Head_Fields(form), per = Rename_Fields(form);
    const std::size_t tail = form >= 4 ? 2 : 1;  // the check and "end", or "end"
    std::size_t n = 0, m = 0, pid = 0;
    if (f.size() < head + 3 || !Read_Count(f[form == 1 ? 2 : 3], pid) || !Read_Count(f[head], n)) return false;
    const std::size_t list = head + 1 + per * n;  // the number of records
    if (n > f.size() || f.size() < list + 2 || !Read_Count(f[list], m) || f.size() != list + 1 + m + tail ||
        f.back() != "end")
        return false;
    if (form >= 4) {
        // the check covers every byte before its own field
        const std::size_t check_at = text.size() - 4 - 17;
        if (f[f.size() - 2] != Check_Of(std::string_view(text).substr(0, check_at))) return false;
    }
    if (form >= 6)
        for (std::size_t k = 0; k < n; ++k) {
            const std::string& how = f[head + 1 + per * k + 6];
            if (how != "append" && how != "replace") return false;
        }
    r = Result_Record{};
    Read_Head(f, form, r);
    r.pid = static_cast<long>(pid);
    for (std::size_t k = 0; k < n; ++k) r.renames.push_back(Read_Rename(f, head + 1 + per * k, form));
    for (std::size_t k = 0; k < m; ++k) r.records.push_back(f[list + 1 + k]);
    return true;
}

int Result_Read_Record_Part(const std::string& text, Result_Record& r) {
    r = Result_Record{};
    r.form = 0;
    r.cut = true;
    std::vector<std::string> f;
    Fields_Of(text, f);  // as far as they go: a last field not ended is left out
    const int form = f.empty() ? 0 : Form_Of(f[0]);
    if (form == 0) return 0;
    Read_Head(f, form, r);
    const std::size_t head = Head_Fields(form), per = Rename_Fields(form);
    std::size_t n = 0, pid = 0;
    const std::size_t pid_at = form == 1 ? 2 : 3;
    if (f.size() > pid_at && Read_Count(f[pid_at], pid)) r.pid = static_cast<long>(pid);
    if (f.size() <= head || !Read_Count(f[head], n)) return form;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t first = head + 1 + per * k;
        if (first + 1 >= f.size()) break;  // its temporary and target are not both there
        r.renames.push_back(Read_Rename(f, first, form));
    }
    const std::size_t list = head + 1 + per * n;
    std::size_t m = 0;
    if (list < f.size() && Read_Count(f[list], m))
        for (std::size_t k = 0; k < m && list + 1 + k < f.size(); ++k) r.records.push_back(f[list + 1 + k]);
    r.cut = r.renames.size() != n ||
            std::any_of(r.renames.begin(), r.renames.end(), [](const Result_Record::Rename& one) { return !one.read_whole; });
    return form;
}

bool Result_Record_Could_Begin(const std::string& text, long pid) {
    // a file whose bytes did not reach the disk (none, or zeros)
    if (text.find_first_not_of('\0') == std::string::npos) return true;
    const std::size_t form_end = text.find('\0');
    if (form_end == std::string::npos) {
        for (const char* name : Form_Names)
            if (std::string_view(name).substr(0, text.size()) == text) return true;
        return false;
    }
    const int form = Form_Of(text.substr(0, form_end));
    if (form == 0) return false;
    std::vector<std::string> f;
    Fields_Of(text, f);
    // its process id, where its field is whole, is the one its name carries
    const std::size_t pid_at = form == 1 ? 2 : 3;
    std::size_t n = 0;
    return f.size() <= pid_at || (Read_Count(f[pid_at], n) && static_cast<long>(n) == pid);
}

std::string Result_Record_Host(const std::string& text) {
    const std::size_t form_end = text.find('\0');
    if (form_end == std::string::npos || Form_Of(text.substr(0, form_end)) == 0) return {};
    const std::size_t host_end = text.find('\0', form_end + 1);
    if (host_end == std::string::npos) return {};
    return text.substr(form_end + 1, host_end - form_end - 1);
}

std::string Result_Identity(const File_Node& node) {
    return node.exists ? std::to_string(node.device) + ":" + std::to_string(node.inode) : std::string();
}

}  // namespace vtlo
