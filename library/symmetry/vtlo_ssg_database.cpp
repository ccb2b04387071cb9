// Superspace-group database: the store, its accessors and its two readers.
#include "vtlo_ssg_database.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "vtlo_globals.h"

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
[[maybe_unused]] Class_Slot& Class_Write(int32_t n) {
    if (static_cast<int32_t>(g_store.classes.size()) < n) g_store.classes.resize(n);
    auto& p = g_store.classes[n - 1];
    if (!p) p = std::make_unique<Class_Slot>();
    return *p;
}

[[maybe_unused]] Group_Slot& Group_Write(int32_t g) {
    if (static_cast<int32_t>(g_store.groups.size()) < g) g_store.groups.resize(g);
    auto& p = g_store.groups[g - 1];
    if (!p) p = std::make_unique<Group_Slot>();
    return *p;
}

[[maybe_unused]] void Set_Start(std::vector<int32_t>& starts, int32_t index, int32_t line) {
    if (static_cast<int32_t>(starts.size()) < index) starts.resize(index, 0);
    starts[index - 1] = line;
}

int32_t Get_Start(const std::vector<int32_t>& starts, int32_t index) {
    return index <= static_cast<int32_t>(starts.size()) ? starts[index - 1] : 0;
}

// A text as its slot holds it: cut to the slot length, trailing blanks dropped.
[[maybe_unused]] std::string Slot_Text(std::string_view s, std::size_t len) {
    if (s.size() > len) s = s.substr(0, len);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Grows a block vector so that it holds blocks 1..count.
[[maybe_unused]] void Grow_Blocks(std::vector<int32_t>& v, int32_t count, int32_t block) {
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

void Read_SSG_DBase(std::optional<std::string_view> folder, std::optional<std::string_view> variable) {
    (void)folder;
    (void)variable;
    Clear_Error();
    if (!g_allocated) Allocate_SSG_DBase();
    Set_Error_Msg(1, "Read_SSG_DBase: not available yet");
}

void Read_Single_SSG(std::string_view label, int32_t& num, std::optional<std::string_view> folder,
                     std::optional<std::string_view> variable) {
    (void)label;
    (void)num;
    (void)folder;
    (void)variable;
    if (!g_allocated) Allocate_SSG_DBase();
    Clear_Error();
    Set_Error_Msg(1, "Read_Single_SSG: not available yet");
}

}  // namespace vtlo
