// Superspace-group database: the store, its accessors and its two readers.
#include "symmetry/vtlo_ssg_database.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

namespace {

// One Bravais class. Fixed-size members: a class slot is a few hundred bytes.
struct Class_Slot {
    int32_t nmod = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t nlist = 0;
    std::array<int32_t, SSG_Max_List> list{};
    std::string label;
    std::string symbol;
    std::array<int32_t, 3 * 3 * SSG_Max_Nmod> matrix{};              // (i, l, k), i fastest
    int32_t ncentring = 0;
    std::array<int32_t, SSG_Max_Dim * SSG_Max_Centring> centring{};  // (i, l), i fastest
};

// One group. The operator and pair blocks grow to the highest operator or
// pair ever written into the slot; elements beyond read as zero.
struct Group_Slot {
    int32_t value1 = 0;
    int32_t cls = 0;
    int32_t parent = 0;
    std::string label;
    std::string symbol;
    int32_t nops = 0;
    std::vector<int32_t> ops;          // 7 x 7 per operator, i fastest
    int32_t npairs = 0;
    std::vector<int32_t> pair_matrix;  // 6 x 6 per pair
    std::vector<int32_t> pair_vector;  // 7 per pair
};

constexpr int32_t Op_Block = SSG_Max_Dim * SSG_Max_Dim;
constexpr int32_t Pair_Mat_Dim = SSG_Max_Dim - 1;
constexpr int32_t Pair_Mat_Block = Pair_Mat_Dim * Pair_Mat_Dim;

struct Store {
    std::vector<std::unique_ptr<Class_Slot>> classes;  // grows to the highest class written
    std::vector<std::unique_ptr<Group_Slot>> groups;   // grows to the highest group written
    std::vector<int32_t> group_start;                  // grows to the highest group written
    std::vector<int32_t> class_start;
};

bool g_allocated = false;
int32_t g_nclasses = 0;
int32_t g_ngroups = 0;
Store g_store;

const Class_Slot k_empty_class{};
const Group_Slot k_empty_group{};

// Sets the out-of-range error of an accessor.
void Index_Error(const char* slot, std::initializer_list<int32_t> index,
                 std::initializer_list<int32_t> extent) {
    std::string text = std::string(slot) + ": index (";
    bool first = true;
    for (int32_t i : index) {
        if (!first) text += ", ";
        text += std::to_string(i);
        first = false;
    }
    text += ") outside (";
    first = true;
    for (int32_t e : extent) {
        if (!first) text += ", ";
        text += "1.." + std::to_string(e);
        first = false;
    }
    text += ")";
    Set_Error_Msg(1, text);
}

bool In(int32_t v, int32_t hi) { return v >= 1 && v <= hi; }

const Class_Slot& Class_Read(int32_t n) {
    if (n <= static_cast<int32_t>(g_store.classes.size()) && g_store.classes[n - 1]) {
        return *g_store.classes[n - 1];
    }
    return k_empty_class;
}

const Group_Slot& Group_Read(int32_t g) {
    if (g <= static_cast<int32_t>(g_store.groups.size()) && g_store.groups[g - 1]) {
        return *g_store.groups[g - 1];
    }
    return k_empty_group;
}

// Writable slots, created on first write. The caller has checked the index.
Class_Slot& Class_Write(int32_t n) {
    if (static_cast<int32_t>(g_store.classes.size()) < n) g_store.classes.resize(n);
    auto& p = g_store.classes[n - 1];
    if (!p) p = std::make_unique<Class_Slot>();
    return *p;
}

// The owner of group slot g (empty when the slot was never written); a
// reader makes the slot when it writes into it.
std::unique_ptr<Group_Slot>& Group_Owner(int32_t g) {
    if (static_cast<int32_t>(g_store.groups.size()) < g) g_store.groups.resize(g);
    return g_store.groups[g - 1];
}

void Set_Start(std::vector<int32_t>& starts, int32_t index, int32_t line) {
    if (static_cast<int32_t>(starts.size()) < index) starts.resize(index, 0);
    starts[index - 1] = line;
}

int32_t Get_Start(const std::vector<int32_t>& starts, int32_t index) {
    return index <= static_cast<int32_t>(starts.size()) ? starts[index - 1] : 0;
}

// A text as its slot holds it: cut to the slot length, trailing blanks dropped.
std::string Slot_Text(std::string_view s, std::size_t len) {
    return std::string(Trim_Right(s.substr(0, len)));
}

// Grows a block vector so that it holds blocks 1..count.
void Grow_Blocks(std::vector<int32_t>& v, int32_t count, int32_t block) {
    const std::size_t need = static_cast<std::size_t>(count) * static_cast<std::size_t>(block);
    if (v.size() < need) v.resize(need, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

bool SSG_DBase_Allocated() { return g_allocated; }
int32_t ssg_nclasses() { return g_nclasses; }
int32_t ssg_ngroups() { return g_ngroups; }

void Allocate_SSG_DBase() {
    if (g_allocated) return;
    g_store = Store{};
    g_allocated = true;
}

void Deallocate_SSG_DBase() {
    if (!g_allocated) return;
    g_store = Store{};
    g_allocated = false;
}

// ---------------------------------------------------------------------------
// Class accessors

#define VTLO_CLASS_SCALAR(name, member)                                            \
    int32_t name(int32_t n) {                                                      \
        if (!In(n, SSG_Max_Classes)) {                                             \
            Index_Error(#name, {n}, {SSG_Max_Classes});                            \
            return 0;                                                              \
        }                                                                          \
        return Class_Read(n).member;                                               \
    }

VTLO_CLASS_SCALAR(ssg_class_nmod, nmod)
VTLO_CLASS_SCALAR(ssg_class_value2, value2)
VTLO_CLASS_SCALAR(ssg_class_value3, value3)
VTLO_CLASS_SCALAR(ssg_class_nlist, nlist)
VTLO_CLASS_SCALAR(ssg_class_ncentring, ncentring)
#undef VTLO_CLASS_SCALAR

int32_t ssg_class_list(int32_t j, int32_t n) {
    if (!In(j, SSG_Max_List) || !In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_list", {j, n}, {SSG_Max_List, SSG_Max_Classes});
        return 0;
    }
    return Class_Read(n).list[j - 1];
}

std::string ssg_class_label(int32_t n) {
    if (!In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_label", {n}, {SSG_Max_Classes});
        return {};
    }
    return Class_Read(n).label;
}

std::string ssg_class_symbol(int32_t n) {
    if (!In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_symbol", {n}, {SSG_Max_Classes});
        return {};
    }
    return Class_Read(n).symbol;
}

int32_t ssg_class_matrix(int32_t i, int32_t l, int32_t k, int32_t n) {
    if (!In(i, 3) || !In(l, 3) || !In(k, SSG_Max_Nmod) || !In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_matrix", {i, l, k, n}, {3, 3, SSG_Max_Nmod, SSG_Max_Classes});
        return 0;
    }
    return Class_Read(n).matrix[(i - 1) + 3 * (l - 1) + 9 * (k - 1)];
}

int32_t ssg_class_centring(int32_t i, int32_t l, int32_t n) {
    if (!In(i, SSG_Max_Dim) || !In(l, SSG_Max_Centring) || !In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_centring", {i, l, n}, {SSG_Max_Dim, SSG_Max_Centring, SSG_Max_Classes});
        return 0;
    }
    return Class_Read(n).centring[(i - 1) + SSG_Max_Dim * (l - 1)];
}

// ---------------------------------------------------------------------------
// Group accessors

#define VTLO_GROUP_SCALAR(name, member)                                            \
    int32_t name(int32_t g) {                                                      \
        if (!In(g, SSG_Max_Groups)) {                                              \
            Index_Error(#name, {g}, {SSG_Max_Groups});                             \
            return 0;                                                              \
        }                                                                          \
        return Group_Read(g).member;                                               \
    }

VTLO_GROUP_SCALAR(ssg_group_value1, value1)
VTLO_GROUP_SCALAR(ssg_group_class, cls)
VTLO_GROUP_SCALAR(ssg_group_parent, parent)
VTLO_GROUP_SCALAR(ssg_group_nops, nops)
VTLO_GROUP_SCALAR(ssg_group_npairs, npairs)
#undef VTLO_GROUP_SCALAR

std::string ssg_group_label(int32_t g) {
    if (!In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_label", {g}, {SSG_Max_Groups});
        return {};
    }
    return Group_Read(g).label;
}

std::string ssg_group_symbol(int32_t g) {
    if (!In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_symbol", {g}, {SSG_Max_Groups});
        return {};
    }
    return Group_Read(g).symbol;
}

int32_t ssg_group_ops(int32_t i, int32_t l, int32_t k, int32_t g) {
    if (!In(i, SSG_Max_Dim) || !In(l, SSG_Max_Dim) || !In(k, SSG_Max_Ops) || !In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_ops", {i, l, k, g}, {SSG_Max_Dim, SSG_Max_Dim, SSG_Max_Ops, SSG_Max_Groups});
        return 0;
    }
    const auto& v = Group_Read(g).ops;
    const std::size_t at = static_cast<std::size_t>((i - 1) + SSG_Max_Dim * (l - 1) + Op_Block * (k - 1));
    return at < v.size() ? v[at] : 0;
}

int32_t ssg_group_pair_matrix(int32_t i, int32_t l, int32_t k, int32_t g) {
    if (!In(i, Pair_Mat_Dim) || !In(l, Pair_Mat_Dim) || !In(k, SSG_Max_Pairs) || !In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_pair_matrix", {i, l, k, g},
                    {Pair_Mat_Dim, Pair_Mat_Dim, SSG_Max_Pairs, SSG_Max_Groups});
        return 0;
    }
    const auto& v = Group_Read(g).pair_matrix;
    const std::size_t at = static_cast<std::size_t>((i - 1) + Pair_Mat_Dim * (l - 1) + Pair_Mat_Block * (k - 1));
    return at < v.size() ? v[at] : 0;
}

int32_t ssg_group_pair_vector(int32_t i, int32_t k, int32_t g) {
    if (!In(i, SSG_Max_Dim) || !In(k, SSG_Max_Pairs) || !In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_pair_vector", {i, k, g}, {SSG_Max_Dim, SSG_Max_Pairs, SSG_Max_Groups});
        return 0;
    }
    const auto& v = Group_Read(g).pair_vector;
    const std::size_t at = static_cast<std::size_t>((i - 1) + SSG_Max_Dim * (k - 1));
    return at < v.size() ? v[at] : 0;
}

int32_t ssg_group_start(int32_t g) {
    if (!In(g, SSG_Max_Groups)) {
        Index_Error("ssg_group_start", {g}, {SSG_Max_Groups});
        return 0;
    }
    return Get_Start(g_store.group_start, g);
}

int32_t ssg_class_start(int32_t n) {
    if (!In(n, SSG_Max_Classes)) {
        Index_Error("ssg_class_start", {n}, {SSG_Max_Classes});
        return 0;
    }
    return Get_Start(g_store.class_start, n);
}


// ---------------------------------------------------------------------------
// Readers

namespace {

constexpr const char* Data_Name = "ssg_datafile.txt";
constexpr const char* Index_Name = "class+group_pos.txt";
constexpr const char* Labels_Name = "SSG_Labels.txt";

// Layout of the data file: class entries begin within the first 2526 lines,
// group entries from line 2527 on; the entry scan looks no further than line
// 300000.
constexpr int Last_Class_Line = 2526;
constexpr int Last_Scan_Line = 300000;

// A text file read through the list-directed reader a window of lines at a
// time, so that a file of hundreds of thousands of lines is never held whole:
// the window always begins at the record being read and grows when a record
// runs past its end. The window is a block of the file's bytes cut after a
// line end; line numbers are those of the file. The file is closed when the
// object goes.
class Entry_Stream {
public:
    bool Open(const std::string& path) {
        // a device or a pipe may never end: only regular files are read
        if (!File_Exists(path) || !Is_Regular_File(path)) return false;
        in_.open(path, std::ios::binary);
        if (!in_.is_open()) return false;
        Reset();
        return true;
    }

    // One record of the list-directed reader, over as many lines as it needs.
    template <class... T>
    List_Result Read(T&&... items) {
        for (;;) {
            const int start = win_.Line_Number();
            List_Result r = win_.Read(std::forward<T>(items)...);
            if (r.status != Read_Status::End_Of_File || eof_) return r;
            Refill(start);  // the record is read again from its first line
        }
    }

    // The next line whole; false at the end of the file.
    bool Read_Line(std::string& line) {
        std::string_view v;
        if (!Read_Line_View(v)) return false;
        line.assign(v);
        return true;
    }

    // The same as a view, valid until the next read.
    bool Read_Line_View(std::string_view& line) {
        while (win_.At_End()) {
            if (eof_) return false;
            Refill(win_.Line_Count());
        }
        return win_.Read_Line_View(line);
    }

    // Number of the last line consumed (0 before the first).
    int Line_Number() const { return base_ + win_.Line_Number(); }

    // Makes line `line` the last consumed one again, going back over lines
    // of the record just read (they are still in the window).
    void Back_To(int line) {
        while (Line_Number() > line && win_.Backspace()) {
        }
    }

    // Positions the stream so that the next line read is line `next` (1-based);
    // rewinds when that line lies before the window. Lines passed over are not
    // parsed. False when the file ends before.
    bool Skip_To(int next) {
        const int want = next - 1;  // lines to have consumed
        if (want < base_) {
            in_.clear();
            in_.seekg(0);
            Reset();
        }
        if (want <= base_ + win_.Line_Count()) {
            win_.Rewind();
            std::string_view skip;
            while (Line_Number() < want && win_.Read_Line_View(skip)) {
            }
            return Line_Number() == want;
        }
        // Beyond the window: drop it and count the line ends in between.
        base_ += win_.Line_Count();
        win_ = List_Stream();
        std::size_t at = 0;
        while (base_ < want) {
            const void* nl = at < pending_.size() ? std::memchr(pending_.data() + at, '\n', pending_.size() - at) : nullptr;
            if (nl) {
                at = static_cast<std::size_t>(static_cast<const char*>(nl) - pending_.data()) + 1;
                ++base_;
                continue;
            }
            pending_.erase(0, at);
            at = 0;
            if (!Read_More(pending_, Chunk)) {
                // the end of the file: a last line without a line end counts
                if (!pending_.empty()) ++base_;
                pending_.clear();
                eof_ = true;
                break;
            }
        }
        pending_.erase(0, at);
        return base_ == want;
    }

    // Back to the first line of the file.
    void Rewind() { Skip_To(1); }

    // Positions the stream at byte `offset` of the file, which must be the
    // first byte of line lines_before + 1: that line is the next one read,
    // and line numbers go on from there.
    void Seek(std::uint64_t offset, int lines_before) {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        Reset();
        base_ = lines_before;
    }

private:
    static constexpr std::size_t Chunk = 64 * 1024;

    void Reset() {
        base_ = 0;
        eof_ = false;
        at_file_end_ = false;
        pending_.clear();
        win_ = List_Stream();
    }

    // Appends up to n bytes of the file to `into`; false when none was left.
    bool Read_More(std::string& into, std::size_t n) {
        if (at_file_end_) return false;
        const std::size_t old = into.size();
        into.resize(old + n);
        in_.read(into.data() + old, static_cast<std::streamsize>(n));
        const std::size_t got = static_cast<std::size_t>(in_.gcount());
        into.resize(old + got);
        if (got < n) at_file_end_ = true;
        return got > 0;
    }

    // New window: the old one from line index `keep` on, followed by the next
    // lines of the file (at least a chunk of them, or twice what is kept),
    // read straight into it. The bytes after the last line end wait in
    // pending_ for the next window.
    void Refill(int keep) {
        const std::string_view kept = win_.Text_From(keep + 1);
        const std::size_t want = std::max(Chunk, 2 * kept.size());
        std::string text;
        text.reserve(kept.size() + pending_.size() + want);
        text.append(kept);
        const std::size_t fresh = text.size();  // the kept lines end with a line end
        text.append(pending_);
        pending_.clear();
        base_ += keep;
        if (text.size() - fresh < want) Read_More(text, want - (text.size() - fresh));
        std::size_t nl = text.rfind('\n');
        while ((nl == std::string::npos || nl < fresh) && Read_More(text, Chunk)) nl = text.rfind('\n');
        const std::size_t cut = at_file_end_ ? text.size() : nl + 1;
        pending_.assign(text, cut, std::string::npos);
        text.resize(cut);
        if (at_file_end_) eof_ = true;
        win_ = List_Stream::From_Text(std::move(text));
    }

    std::ifstream in_;
    List_Stream win_;
    std::string pending_;       // bytes of the file read but not yet in a window
    int base_ = 0;              // lines of the file before the window
    bool at_file_end_ = false;  // the file has no more bytes to give
    bool eof_ = false;          // every line of the file has entered a window
};

// Database folder of the readers: the folder argument, else the variable
// argument's variable (VANTELO_DB by default), else, for the whole-file
// reader only, <MERIDEX>/Databases/. The folder is returned as it is to be
// joined with a file name; empty is the working folder.
bool Locate_SSG_Folder(std::optional<std::string_view> folder, std::optional<std::string_view> variable,
                       bool meridex_fallback, std::string& dir) {
    if (folder) {
        dir = std::string(Trim_Right(*folder));
        return true;
    }
    std::string var = variable ? std::string(Trim_Right(*variable)) : std::string("VANTELO_DB");
    dir = Get_Env_Trimmed(var);
    if (!dir.empty()) return true;
    if (!meridex_fallback) {
        Set_Error_Msg(1, " => The " + var + "  environment variable is not defined! \n" +
                             "    This is needed for localizing the data base: ssg_datafile.txt\n" +
                             "    that should be within the %" + var + "%  directory");
        return false;
    }
    var = "MERIDEX";
    const std::string value = Get_Env_Trimmed(var);
    if (value.empty()) {
        Set_Error_Msg(1, " => The " + var + " environment variable is not defined! \n" +
                             "    This is needed for localizing the data base: ssg_datafile.txt\n" +
                             "    that should be within the %" + var + "% directory");
        return false;
    }
    dir = Join_Path(value, "Databases") + "/";
    return true;
}

// What went wrong with one record: end of file, or a bad value (its item in
// the record and the file line it stands on).
std::string Read_Problem(const List_Result& r, int line) {
    switch (r.status) {
        case Read_Status::Ok: return {};
        case Read_Status::End_Of_File: return "end of file";
        case Read_Status::End_Of_Record: return "end of record";
        case Read_Status::Bad_Value: break;
    }
    return "value is not an integer (item " + std::to_string(r.items + 1) + ", line " + std::to_string(line) + ")";
}

std::string Range_Problem(int32_t v, const char* what, int32_t lo, int32_t hi) {
    return std::to_string(v) + " " + what + ", outside " + std::to_string(lo) + " to " + std::to_string(hi);
}

bool In_Range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Modulation dimensions of the 322 class slots, as the group records need
// them: a copy taken once the classes are read, so that the group readers
// read no store.
using Class_Nmods = std::array<int32_t, SSG_Max_Classes>;

Class_Nmods Stored_Class_Nmods() {
    Class_Nmods t{};
    for (int32_t c = 1; c <= SSG_Max_Classes; ++c) t[c - 1] = Class_Read(c).nmod;
    return t;
}

// Reads the data file's entries and tells a failure with the file, the
// record and the entry. The reader keeps its failure to itself (Error());
// Report() hands it to Lib_Error. Class entries go into the store; a group
// entry goes into the slot its caller hands over, so that group entries may
// be read on several threads at once, each thread with its own reader and
// stream, touching nothing shared.
class Data_Reader {
public:
    Data_Reader(Entry_Stream& in, std::string path) : in_(in), path_(std::move(path)) {}

    const std::string& Error() const { return error_; }
    void Report() const { Set_Error_Msg(1, error_); }

    // Header lines H1 to H3 and the class count H4; false after an error.
    bool Read_Header(int32_t& nc) {
        std::string line;
        for (const char* rec : {"H1", "H2", "H3"}) {
            if (!in_.Read_Line(line)) return Fail_Record(rec, "end of file");
        }
        const List_Result r = in_.Read(nc);
        if (!r.ok()) return Fail_Record("H4", Read_Problem(r, in_.Line_Number()));
        if (!In_Range(nc, 0, SSG_Max_Classes)) return Fail_Record("H4", Range_Problem(nc, "Bravais classes", 0, SSG_Max_Classes));
        return true;
    }

    // Class entry c, records C1 to C5; with check_number the number in C1
    // must be c.
    bool Read_Class(int32_t c, bool check_number) {
        int32_t num = 0, nmod = 0, v2 = 0, v3 = 0, n = 0;
        const int start = in_.Line_Number();
        List_Result r = in_.Read(num, nmod, v2, v3, n);
        if (!r.ok()) return Fail_Class(c, "C1", Read_Problem(r, in_.Line_Number()));
        if (check_number && num != c) return Fail("Error in ssg_datafile @reading Bravais class #: " + Fmt_I(c, 3));
        if (!In_Range(nmod, 0, SSG_Max_Nmod)) return Fail_Class(c, "C1", "nmod = " + std::to_string(nmod) + ", outside 0 to 3");
        if (!In_Range(n, 0, SSG_Max_List)) return Fail_Class(c, "C1", Range_Problem(n, "list values", 0, SSG_Max_List));
        std::vector<int32_t> list(static_cast<std::size_t>(n));
        if (n > 0) {
            // The list belongs to the same record: read it again whole.
            in_.Back_To(start);
            r = in_.Read(num, nmod, v2, v3, n, list);
            if (!r.ok()) return Fail_Class(c, "C1", Read_Problem(r, in_.Line_Number()));
        }
        Class_Slot& slot = Class_Write(c);
        slot.nmod = nmod;
        slot.value2 = v2;
        slot.value3 = v3;
        slot.nlist = n;
        for (int32_t j = 0; j < n; ++j) slot.list[j] = list[j];

        std::string label, symbol;
        r = in_.Read(label, symbol);
        if (!r.ok()) return Fail_Class(c, "C2", Read_Problem(r, in_.Line_Number()));
        slot.label = Slot_Text(label, SSG_Class_Label_Len);
        slot.symbol = Slot_Text(symbol, SSG_Class_Symbol_Len);

        std::vector<int32_t> matrices(static_cast<std::size_t>(9 * nmod));
        r = in_.Read(matrices);
        if (!r.ok()) return Fail_Class(c, "C3", Read_Problem(r, in_.Line_Number()));
        for (std::size_t e = 0; e < matrices.size(); ++e) slot.matrix[e] = matrices[e];

        int32_t m = 0;
        r = in_.Read(m);
        if (!r.ok()) return Fail_Class(c, "C4", Read_Problem(r, in_.Line_Number()));
        if (!In_Range(m, 0, SSG_Max_Centring)) return Fail_Class(c, "C4", Range_Problem(m, "centring vectors", 0, SSG_Max_Centring));
        const int32_t dim = nmod + 4;
        std::vector<int32_t> vectors(static_cast<std::size_t>(m * dim));
        r = in_.Read(vectors);
        if (!r.ok()) return Fail_Class(c, "C5", Read_Problem(r, in_.Line_Number()));
        slot.ncentring = m;
        for (int32_t l = 0; l < m; ++l)
            for (int32_t i = 0; i < dim; ++i) slot.centring[i + SSG_Max_Dim * l] = vectors[i + dim * l];
        return true;
    }

    // The group count G0; false after an error.
    bool Read_Group_Count(int32_t& ng) {
        const List_Result r = in_.Read(ng);
        if (!r.ok()) return Fail_Record("G0", Read_Problem(r, in_.Line_Number()));
        if (!In_Range(ng, 0, SSG_Max_Groups)) return Fail_Record("G0", Range_Problem(ng, "groups", 0, SSG_Max_Groups));
        return true;
    }

    // Group entry g: records G1 to G4, and G5, G6 with pairs, into `owner`
    // (a slot made when it has none); nmods are the classes' dimensions. In
    // the whole-file read (pairs) the mismatch message names g, the class
    // must be one of the nc read; for a single group it names g and the
    // number found, and the class must be one of the 322 slots.
    bool Read_Group(int32_t g, bool pairs, int32_t nc, const Class_Nmods& nmods, std::unique_ptr<Group_Slot>& owner) {
        int32_t num = 0, v1 = 0, cls = 0, parent = 0;
        List_Result r = in_.Read(num, v1, cls, parent);
        if (!r.ok()) return Fail_Group(g, "G1", Read_Problem(r, in_.Line_Number()));
        if (num != g) {
            std::string text = "Error in ssg_datafile @reading group#: " + Fmt_I(g, 5);
            if (!pairs) text += Fmt_I(num, 5);
            return Fail(text);
        }
        const int32_t top = pairs ? nc : SSG_Max_Classes;
        if (!In_Range(cls, 1, top)) return Fail_Group(g, "G1", "class number " + std::to_string(cls) + ", outside 1 to " + std::to_string(top));
        if (!owner) owner = std::make_unique<Group_Slot>();
        Group_Slot& slot = *owner;
        slot.value1 = v1;
        slot.cls = cls;
        slot.parent = parent;
        const int32_t nmod = nmods[cls - 1];
        const int32_t dim = nmod + 4;

        std::string& label = label_;
        std::string& symbol = symbol_;
        label.clear();
        symbol.clear();
        r = in_.Read(label, symbol);
        if (!r.ok()) return Fail_Group(g, "G2", Read_Problem(r, in_.Line_Number()));
        slot.label = Slot_Text(label, SSG_Group_Label_Len);
        slot.symbol = Slot_Text(symbol, SSG_Group_Symbol_Len);

        int32_t q = 0;
        r = in_.Read(q);
        if (!r.ok()) return Fail_Group(g, "G3", Read_Problem(r, in_.Line_Number()));
        if (!In_Range(q, 0, SSG_Max_Ops)) return Fail_Group(g, "G3", Range_Problem(q, "operators", 0, SSG_Max_Ops));
        if (dim == SSG_Max_Dim && slot.ops.empty()) {
            // Operators of order 7 stand in the file as the slot holds them:
            // read in place into a slot that had none (cleared again when the
            // record fails, as if it had not been read).
            slot.ops.assign(static_cast<std::size_t>(q) * Op_Block, 0);
            r = in_.Read(slot.ops);
            if (!r.ok()) {
                slot.ops.clear();
                return Fail_Group(g, "G4", Read_Problem(r, in_.Line_Number()));
            }
        } else {
            std::vector<int32_t>& ops = Scratch(q * dim * dim);
            r = in_.Read(ops);
            if (!r.ok()) return Fail_Group(g, "G4", Read_Problem(r, in_.Line_Number()));
            Grow_Blocks(slot.ops, q, Op_Block);
            for (int32_t k = 0; k < q; ++k)
                for (int32_t l = 0; l < dim; ++l)
                    for (int32_t i = 0; i < dim; ++i)
                        slot.ops[i + SSG_Max_Dim * l + Op_Block * k] = ops[i + dim * (l + dim * k)];
        }
        slot.nops = q;
        if (!pairs) return true;

        int32_t p = 0;
        r = in_.Read(p);
        if (!r.ok()) return Fail_Group(g, "G5", Read_Problem(r, in_.Line_Number()));
        if (!In_Range(p, 0, SSG_Max_Pairs)) return Fail_Group(g, "G5", Range_Problem(p, "pairs", 0, SSG_Max_Pairs));
        slot.npairs = p;
        if (p == 0) return true;
        const int32_t md = nmod + 3;
        const int32_t per_pair = md * md + dim;
        std::vector<int32_t>& values = Scratch(p * per_pair);
        r = in_.Read(values);
        if (!r.ok()) return Fail_Group(g, "G6", Read_Problem(r, in_.Line_Number()));
        Grow_Blocks(slot.pair_matrix, p, Pair_Mat_Block);
        Grow_Blocks(slot.pair_vector, p, SSG_Max_Dim);
        for (int32_t k = 0; k < p; ++k) {
            const int32_t* v = values.data() + per_pair * k;
            for (int32_t l = 0; l < md; ++l)
                for (int32_t i = 0; i < md; ++i) slot.pair_matrix[i + Pair_Mat_Dim * l + Pair_Mat_Block * k] = v[i + md * l];
            for (int32_t i = 0; i < dim; ++i) slot.pair_vector[i + SSG_Max_Dim * k] = v[md * md + i];
        }
        return true;
    }

    bool Fail_Record(const char* rec, const std::string& what) {
        return Fail(std::string("Error in ssg_datafile @reading record ") + rec + ": " + what + " (" + path_ + ")");
    }

private:
    // n zeros for one record's values (a "/" leaves the rest as they are),
    // in a buffer kept from record to record.
    std::vector<int32_t>& Scratch(int32_t n) {
        scratch_.assign(static_cast<std::size_t>(n), 0);
        return scratch_;
    }

    bool Fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool Fail_Class(int32_t c, const char* rec, const std::string& what) {
        return Fail("Error in ssg_datafile @reading Bravais class #: " + Fmt_I(c, 3) + ", record " + rec + ": " + what +
                    " (" + path_ + ")");
    }
    bool Fail_Group(int32_t g, const char* rec, const std::string& what) {
        return Fail("Error in ssg_datafile @reading group#: " + Fmt_I(g, 5) + ", record " + rec + ": " + what + " (" +
                    path_ + ")");
    }

    Entry_Stream& in_;
    std::string path_;
    std::vector<int32_t> scratch_;
    std::string label_, symbol_;
    std::string error_;  // the failure of the last read that failed
};

// A whole token of a label-list line after its leading group number equals
// the label; tokens are delimited by blanks, tabs, commas and quotes.
bool Line_Has_Label(std::string_view line, std::string_view label) {
    if (label.empty()) return false;
    auto is_delim = [](char ch) { return ch == ' ' || ch == '\t' || ch == ',' || ch == '"' || ch == '\''; };
    std::size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        while (i < line.size() && is_delim(line[i])) ++i;
        const std::size_t b = i;
        while (i < line.size() && !is_delim(line[i])) ++i;
        if (i == b) break;
        if (!first && line.substr(b, i - b) == label) return true;
        first = false;
    }
    return false;
}

// The first value of a text as an integer: true when one was read (not a
// null value, not a "/").
bool Leading_Integer(std::string_view text, int64_t& value) {
    constexpr int64_t unset = std::numeric_limits<int64_t>::min();
    int64_t v = unset;
    const List_Result r = List_Read(text, v);
    if (!r.ok() || v == unset) return false;
    value = v;
    return true;
}

std::string Group_Range_Message(int64_t number) {
    return "The space group number: " + std::to_string(number) + " is outside the range 1 to " +
           std::to_string(SSG_Max_Groups) + " of the database!";
}

// Threads of the whole-file reader (runtime/vtlo_threads.h): costs on one
// thread of this machine, a byte of the file looked through for line ends
// 0.4 ns (the file mapped into memory), a byte of the group entries read
// 9 ns (the whole file: 10 ms and 0.22 s).
constexpr double Scan_Ns_Per_Byte = 0.4;
constexpr double Read_Ns_Per_Byte = 9.0;

// Entry scan of the data file: a line with a double quote in column 1 is the
// second line of an entry; the entry begins on the line before it. Class
// entries are taken from lines 1 to 2526, group entries from the lines after,
// up to line 300000. The start lines go into the store; for each group entry
// the line and byte offset where it begins are also returned, for the
// reading of the groups in batches. False after an error (Lib_Error set).
//
// The file is cut into byte ranges looked through at the same time, one per
// thread (only line ends are looked for); a line belongs to the range that
// holds the line end before it (the first line to the first range). The
// ranges' findings are then put together in file order, on the calling
// thread, exactly as a scan from the first line on would take them.
struct Entry_Start {
    int line = 0;              // first line of the entry
    std::uint64_t offset = 0;  // byte offset of that line in the file
};

// What one byte range holds.
struct Range_Scan {
    struct Quote_Line {
        int64_t index;          // among the lines of the range, 0-based
        std::uint64_t before;   // offset of the line before it, when it is in the range (index > 0)
    };
    int64_t lines = 0;            // lines that begin in the range
    std::uint64_t last_start = 0;  // offset of the last of them
    std::vector<Quote_Line> quotes;
    bool ok = true;               // the range could be read
};

// The lines that begin in one block of a range: b holds bytes [at, at + want)
// of the file and, when got > want, the byte after them (the first of a line
// that begins right after the block's last byte). prev is the offset of the
// line begun last, carried from block to block.
void Scan_Block(const char* b, std::uint64_t at, std::size_t want, std::size_t got, std::uint64_t& prev,
                Range_Scan& out) {
    auto line_begins = [&](std::uint64_t start, char first) {
        if (first == '"') out.quotes.push_back({out.lines, prev});
        prev = start;
        out.last_start = start;
        ++out.lines;
    };
    if (at == 0) line_begins(0, b[0]);
    const std::size_t end = std::min(want, got);
    for (std::size_t p = 0; p < end;) {
        const void* nl = std::memchr(b + p, '\n', end - p);
        if (!nl) break;
        p = static_cast<std::size_t>(static_cast<const char*>(nl) - b) + 1;
        if (p < got) line_begins(at + p, b[p]);  // else the file ends with this line end
    }
}

// Looks through bytes [from, to) of the file: the lines that begin after a
// line end in the range (and the first line of the file), and which of them
// have a double quote in column 1. From the file's bytes in memory when it
// could be mapped (view of all its `size` bytes), else read block by block.
void Scan_Range(const std::string& path, const File_View& view, std::uint64_t size, std::uint64_t from,
                std::uint64_t to, Range_Scan& out) {
    std::uint64_t prev = 0;
    if (!view.empty() && view.size() == size) {
        if (from < to) Scan_Block(view.data() + from, from, to - from, std::min(size - from, to - from + 1), prev, out);
        return;
    }
    std::ifstream f;
    if (Is_Regular_File(path)) f.open(path, std::ios::binary);
    if (!f.is_open()) {
        out.ok = false;
        return;
    }
    constexpr std::size_t Block = std::size_t(256) << 10;
    std::string buf(Block + 1, '\0');
    for (std::uint64_t at = from; at < to;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(Block, to - at));
        f.seekg(static_cast<std::streamoff>(at));
        f.read(buf.data(), static_cast<std::streamsize>(want + 1));
        const std::size_t got = static_cast<std::size_t>(f.gcount());
        f.clear();
        if (got == 0) break;
        Scan_Block(buf.data(), at, want, got, prev, out);
        if (got < want) break;
        at += want;
    }
}

// The most threads the scan takes: reading the file's cached pages from more
// threads at once is no faster (they wait on one another in the system), it
// only keeps cores busy. Fewer where the file is too small to repay them.
constexpr int Max_Scan_Threads = 4;

bool Scan_Entries(const std::string& path, int32_t& nclass_lines, std::vector<Entry_Start>& groups) {
    nclass_lines = 0;
    groups.clear();
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Set_Error_Msg(1, "Error opening the database file: " + path);
        return false;
    }
    // The file's bytes in memory, without a copy (a file that cannot be
    // mapped is read instead).
    std::FILE* fp = Is_Regular_File(path) ? std::fopen(path.c_str(), "rb") : nullptr;
    const File_View view(fp, 0);
    if (fp) std::fclose(fp);
    // The scan is the part of the whole read that comes before the groups
    // can be read at the same time: it is cut into ranges where the read as
    // a whole is worth threads (the team then stands ready for the groups).
    const int nrange =
        Team_Size(Max_Scan_Threads, static_cast<double>(size) * (Scan_Ns_Per_Byte + Read_Ns_Per_Byte));
    std::vector<Range_Scan> ranges(static_cast<std::size_t>(nrange));
#pragma omp parallel for schedule(static, 1) num_threads(nrange) if (nrange > 1)
    for (int r = 0; r < nrange; ++r) {
        Scan_Range(path, view, size, size * static_cast<std::uint64_t>(r) / static_cast<std::uint64_t>(nrange),
                   size * static_cast<std::uint64_t>(r + 1) / static_cast<std::uint64_t>(nrange),
                   ranges[static_cast<std::size_t>(r)]);
    }

    int64_t base = 0;              // lines before the range
    std::uint64_t last_start = 0;  // offset of the last line before the range
    for (const Range_Scan& rs : ranges) {
        if (!rs.ok) {
            Set_Error_Msg(1, "Error opening the database file: " + path);
            return false;
        }
        for (const Range_Scan::Quote_Line& q : rs.quotes) {
            const int64_t n = base + q.index + 1;
            if (n > Last_Scan_Line) return true;
            const int line = static_cast<int>(n);
            if (line <= Last_Class_Line) {
                if (++nclass_lines > SSG_Max_Classes) {
                    Set_Error_Msg(1, "Error in ssg_datafile @entry scan: more than " + std::to_string(SSG_Max_Classes) +
                                         " class entries in lines 1 to 2526, line " + std::to_string(line) + " (" +
                                         path + ")");
                    return false;
                }
                Set_Start(g_store.class_start, nclass_lines, line - 1);
            } else {
                if (static_cast<int32_t>(groups.size()) >= SSG_Max_Groups) {
                    Set_Error_Msg(1, "Error in ssg_datafile @entry scan: more than " + std::to_string(SSG_Max_Groups) +
                                         " group entries from line 2527 on, line " + std::to_string(line) + " (" +
                                         path + ")");
                    return false;
                }
                groups.push_back({line - 1, q.index > 0 ? q.before : last_start});
                Set_Start(g_store.group_start, static_cast<int32_t>(groups.size()), line - 1);
            }
        }
        base += rs.lines;
        if (rs.lines > 0) last_start = rs.last_start;
    }
    return true;
}

// Group entries first..ng read one after the other by rd (from its stream)
// into the store.
bool Read_Groups_In_Turn(Data_Reader& rd, int32_t first, int32_t ng, int32_t nc,
                         const Class_Nmods& nmods) {
    for (int32_t g = first; g <= ng; ++g) {
        if (!rd.Read_Group(g, true, nc, nmods, Group_Owner(g))) {
            rd.Report();
            return false;
        }
    }
    return true;
}

// A run of consecutive group entries read by one thread from the line where
// the entry scan says its first entry begins.
struct Group_Batch {
    int32_t first = 0, last = 0;  // group numbers
    int start_line = 0;           // line the reading began on (0: not read)
    int end_line = 0;             // last line consumed
    int32_t failed_group = 0;     // the entry that failed (0: none)
    std::string error;            // its message
};

// Every group entry, 1..ng, after the group count, which `in` has just read;
// groups holds the starts the entry scan found. With one thread the entries
// are read in turn from `in`. With several, the entries are cut into
// batches, more than there are threads (a thread held up by the machine's
// load does not hold up the rest), read at the same time, each thread with
// its own stream and reader; the slots leave the store for that time, a
// thread writes only those of its own batches, and nothing shared is touched
// (failures are kept in the batch). Then, in file order, each batch is
// checked to begin on the line right after the one where the batch before it
// ended, which is where a reading in turn would have begun: the result is
// that of the reading in turn. The first failed batch that begins so gives
// the error, and the slots after its failed entry get their former content
// back. A batch that does not begin so (a record spread over lines the scan
// does not expect) is read again, with the ones after it, in turn from the
// right line, after their slots got their former content back.
bool Read_Groups(Entry_Stream& in, Data_Reader& rd, const std::string& path, int team, int32_t ng, int32_t nc,
                 const Class_Nmods& nmods, const std::vector<Entry_Start>& groups) {
    if (team <= 1) return Read_Groups_In_Turn(rd, 1, ng, nc, nmods);

    constexpr int Batches_Per_Thread = 4;
    const int32_t nbatch = std::min<int32_t>(ng, team * Batches_Per_Thread);
    std::vector<Group_Batch> batches(static_cast<std::size_t>(nbatch));
    for (int32_t b = 0; b < nbatch; ++b) {
        batches[b].first = 1 + static_cast<int32_t>(static_cast<int64_t>(ng) * b / nbatch);
        batches[b].last = static_cast<int32_t>(static_cast<int64_t>(ng) * (b + 1) / nbatch);
    }
    const std::size_t n = static_cast<std::size_t>(ng);
    std::vector<std::unique_ptr<Group_Slot>> slots(n), former(n);
    std::vector<char> touched(n, 0);  // one char per entry: each written by one thread only
    if (g_store.groups.size() < n) g_store.groups.resize(n);
    for (std::size_t i = 0; i < n; ++i) slots[i] = std::move(g_store.groups[i]);

#pragma omp parallel num_threads(team)
    {
        Entry_Stream ws;
        const bool open = ws.Open(path);
        Data_Reader wr(ws, path);
#pragma omp for schedule(dynamic, 1)
        for (int32_t b = 0; b < nbatch; ++b) {
            Group_Batch& bt = batches[static_cast<std::size_t>(b)];
            if (!open) continue;  // read again in turn
            const Entry_Start& at = groups[static_cast<std::size_t>(bt.first - 1)];
            ws.Seek(at.offset, at.line - 1);
            bt.start_line = at.line;
            for (int32_t g = bt.first; g <= bt.last; ++g) {
                const std::size_t i = static_cast<std::size_t>(g - 1);
                touched[i] = 1;
                former[i] = std::move(slots[i]);
                if (former[i]) slots[i] = std::make_unique<Group_Slot>(*former[i]);
                if (!wr.Read_Group(g, true, nc, nmods, slots[i])) {
                    bt.failed_group = g;
                    bt.error = wr.Error();
                    break;
                }
            }
            bt.end_line = ws.Line_Number();
        }
    }

    int expected = in.Line_Number() + 1;
    const Group_Batch* failed = nullptr;
    int32_t resume = 0;  // first entry to read again in turn
    for (const Group_Batch& bt : batches) {
        if (bt.start_line != expected) {
            resume = bt.first;
            break;
        }
        if (bt.failed_group != 0) {
            failed = &bt;
            break;
        }
        expected = bt.end_line + 1;
    }
    const int32_t kept = failed ? failed->failed_group : resume ? resume - 1 : ng;
    for (int32_t g = kept + 1; g <= ng; ++g) {
        const std::size_t i = static_cast<std::size_t>(g - 1);
        if (touched[i]) slots[i] = std::move(former[i]);
    }
    for (std::size_t i = 0; i < n; ++i) g_store.groups[i] = std::move(slots[i]);
    if (failed) {
        Set_Error_Msg(1, failed->error);
        return false;
    }
    if (resume == 0) return true;
    in.Skip_To(expected);
    return Read_Groups_In_Turn(rd, resume, ng, nc, nmods);
}

}  // namespace

void Read_SSG_DBase(std::optional<std::string_view> folder, std::optional<std::string_view> variable) {
    Clear_Error();
    if (!g_allocated) Allocate_SSG_DBase();
    std::string dir;
    if (!Locate_SSG_Folder(folder, variable, true, dir)) return;
    const std::string path = Join_Path(dir, Data_Name);
    Entry_Stream in;
    if (!in.Open(path)) {
        Set_Error_Msg(1, "Error opening the database file: " + path);
        return;
    }
    int32_t nclass_lines = 0;
    std::vector<Entry_Start> groups;
    if (!Scan_Entries(path, nclass_lines, groups)) return;
    const int32_t ngroup_lines = static_cast<int32_t>(groups.size());

    Data_Reader rd(in, path);
    int32_t nc = 0;
    if (!rd.Read_Header(nc)) return rd.Report();
    g_nclasses = nc;
    if (nc != nclass_lines) {
        rd.Fail_Record("H4", std::to_string(nc) + " Bravais classes, but the entry scan found " +
                                 std::to_string(nclass_lines) + " class entries in lines 1 to 2526");
        return rd.Report();
    }
    for (int32_t c = 1; c <= nc; ++c) {
        if (!rd.Read_Class(c, true)) return rd.Report();
    }
    int32_t ng = 0;
    if (!rd.Read_Group_Count(ng)) return rd.Report();
    g_ngroups = ng;
    if (ng != ngroup_lines) {
        rd.Fail_Record("G0", std::to_string(ng) + " groups, but the entry scan found " + std::to_string(ngroup_lines) +
                                 " group entries in lines 2527 to 300000");
        return rd.Report();
    }
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    const std::uint64_t entries = ec || groups.empty() || size < groups.front().offset ? 0 : size - groups.front().offset;
    const int team = Team_Size(ng, static_cast<double>(entries) * Read_Ns_Per_Byte);
    if (!Read_Groups(in, rd, path, team, ng, nc, Stored_Class_Nmods(), groups)) return;
    g_allocated = true;
}

void Read_Single_SSG(std::string_view label, int32_t& num, std::optional<std::string_view> folder,
                     std::optional<std::string_view> variable) {
    std::string dir;
    if (!Locate_SSG_Folder(folder, variable, false, dir)) return;
    const std::string data_path = Join_Path(dir, Data_Name);
    const std::string index_path = Join_Path(dir, Index_Name);
    const std::string labels_path = Join_Path(dir, Labels_Name);
    if (!g_allocated) Allocate_SSG_DBase();
    Clear_Error();

    // The group number: the label itself when it is an integer ("5", not
    // "5 junk", which took 5), else the number on the first line of the
    // label list that holds the label.
    int64_t number = 0;
    if (!Read_Whole_Integer(label, number)) {
        Entry_Stream lab;
        if (!lab.Open(labels_path)) {
            Set_Error_Msg(1, "Error opening the database file: " + labels_path);
            return;
        }
        const std::string key = Adjust_Left(Trim_Right(label));
        const std::string_view wanted = Trim_Right(key);
        std::string line;
        bool found = false;
        if (lab.Read_Line(line)) {  // header
            for (int32_t i = 1; i <= SSG_Max_Groups && lab.Read_Line(line); ++i) {
                if (!Line_Has_Label(line, wanted)) continue;
                if (!Leading_Integer(line, number)) {
                    Set_Error_Msg(1, "Error in SSG_Labels.txt @reading line " + std::to_string(lab.Line_Number()) +
                                         ": the group number of label " + std::string(wanted) +
                                         " is not an integer (" + labels_path + ")");
                    return;
                }
                found = true;
                break;
            }
        }
        if (!found) {
            Set_Error_Msg(1, "The space group label: " + std::string(Trim_Right(label)) +
                                 " has not been found in the database!");
            return;
        }
    }
    if (number < 1 || number > SSG_Max_Groups) {
        Set_Error_Msg(1, Group_Range_Message(number));
        return;
    }
    num = static_cast<int32_t>(number);

    Entry_Stream data;
    if (!data.Open(data_path)) {
        Set_Error_Msg(1, "Error opening the database file: " + data_path);
        return;
    }
    {
        Entry_Stream index;
        if (!index.Open(index_path)) {
            Set_Error_Msg(1, "Error opening the database file: " + index_path);
            return;
        }
        auto fail = [&](const char* rec, int entry, const std::string& what) {
            Set_Error_Msg(1, std::string("Error in class+group_pos.txt @reading record ") + rec + ", entry " +
                                 std::to_string(entry) + ": " + what + " (" + index_path + ")");
        };
        std::string line;
        if (!index.Read_Line(line)) return fail("P1", 1, "end of file");
        std::vector<int32_t> class_start(SSG_Max_Classes);
        List_Result r = index.Read(class_start);
        if (!r.ok()) return fail("P2", r.items + 1, Read_Problem(r, index.Line_Number()));
        if (!index.Read_Line(line)) return fail("P3", 1, "end of file");
        std::vector<int32_t> group_start(SSG_Max_Groups);
        r = index.Read(group_start);
        if (!r.ok()) return fail("P4", r.items + 1, Read_Problem(r, index.Line_Number()));
        g_store.class_start = std::move(class_start);
        g_store.group_start = std::move(group_start);
    }

    Data_Reader rd(data, data_path);
    int32_t nc = 0;
    if (!rd.Read_Header(nc)) return rd.Report();
    g_nclasses = nc;
    for (int32_t c = 1; c <= nc; ++c) {
        if (!rd.Read_Class(c, false)) return rd.Report();
    }
    const int32_t start = g_store.group_start[num - 1];
    if (start < 1) {
        Set_Error_Msg(1, "Error in class+group_pos.txt @reading record P4, entry " + std::to_string(num) +
                             ": line number " + std::to_string(start) + " of group " + std::to_string(num) +
                             " is not a line of ssg_datafile.txt (" + index_path + ")");
        return;
    }
    data.Skip_To(start);
    if (!rd.Read_Group(num, false, SSG_Max_Classes, Stored_Class_Nmods(), Group_Owner(num))) rd.Report();
}

}  // namespace vtlo
