// The magnetic space-group database: storage sized to what is read, the
// folder lookup and the two readers (text and binary form).
#include "symmetry/vtlo_magnetic_database.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

namespace {

// Values of one Wyckoff position, in the order of the file: translation
// numerators (0..2), denominator (3), coordinate matrix column by column
// (4..12), moment matrix column by column (13..21).
constexpr int Pos_Values = 22;
// Values of one operator: point-operator number, translation numerators,
// denominator, time-reversal sign.
constexpr int Op_Values = 6;
// Values of one lattice vector: numerators and denominator.
constexpr int Lat_Values = 4;
// The BNS-OG transformation: matrix column by column (0..8), origin-shift
// numerators (9..11), denominator (12).
constexpr int Trans_Values = 13;

// The matrix is stored by rows, unlike the matrices of positions and of the BNS-OG transformation,
// which are stored by columns. Element (2,3) is at index 5 here but at 7 in those.
struct Point_Op {
    std::string label;
    std::string text;
    std::array<int32_t, 9> mat{};  // row by row: (i, c) at 3 (i - 1) + c - 1
};

// npos is the number of positions stored and drives the indexing. mult is kept as read and takes
// no part in it. first counts positions, not integers, so it must be multiplied by Pos_Values to
// reach into pos.
struct Site {
    int32_t npos = 0;
    int32_t mult = 0;
    std::string letter;
    int32_t first = 0;  // index of its first position among the group's positions
};

// One description of a group (BNS, or OG for type 4).
struct Description {
    std::vector<int32_t> ops;  // Op_Values per operator
    int32_t nlat = 0;
    std::array<int32_t, Lat_Values * Mdb_Max_Lat> lat{};
    std::vector<int32_t> pos;  // Pos_Values per position, sites in order
};

// nops and sites serve both descriptions. For type 4 the OG records overwrite them, which works
// because the parser insists on equal operator, site and position counts, so each site's first
// index fits both pos arrays.
struct Group {
    std::array<int32_t, 2> bns_parts{};
    std::array<int32_t, 3> og_parts{};
    std::string bns_num, uni, bns_symb, og_num, og_symb;
    int32_t type = 0;
    // Filled only for type 4. Other types keep zeros, the denominator included, so a caller must
    // look at the type before dividing by it.
    std::array<int32_t, Trans_Values> trans{};
    int32_t nops = 0;          // shared: the OG count for type 4
    std::vector<Site> sites;   // shared: the OG entries for type 4
    Description bns, og;
};

// Built by one reader call and from then on held through pointers to const, so the published
// database and the kept parse can share one object without copying.
struct Database {
    std::array<Point_Op, Mdb_Num_Nonhex> nonhex;
    std::array<Point_Op, Mdb_Num_Hex> hex;
    std::vector<Group> groups;
};

// What callers see: the published database (null: nothing, or the empty
// database of Allocate_Magnetic_DBase) and the loaded flag.
std::shared_ptr<const Database> g_published;
// Kept apart from the pointer because Allocate_Magnetic_DBase leaves the flag true with no
// database behind it. Loaded therefore does not mean that there are groups to read.
bool g_loaded = false;

// The kept parse of the last file each reader read, with the identity of that
// file when it was read.
struct File_Key {
    // The path is the canonical one, so a file reached through a link or a relative name gives the
    // same key. Path, size and modification time must all agree for two keys to be equal.
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool operator==(const File_Key&) const = default;
};

// Holds its own reference to the database. Deallocate_Magnetic_DBase does not clear it, so the
// memory stays in use and a later read of the unchanged file needs no parse.
struct Kept {
    bool valid = false;
    File_Key key;
    std::shared_ptr<const Database> data;
};

Kept g_kept_text;
Kept g_kept_binary;

// The install folder comes before the source folder, and the lookup takes the first that has the
// file. With neither macro defined the list is empty.
std::vector<std::string> Default_Data_Folders() {
    std::vector<std::string> f;
#ifdef VTLO_INSTALL_DATA_DIR
    f.emplace_back(VTLO_INSTALL_DATA_DIR);
#endif
#ifdef VTLO_SOURCE_DATA_DIR
    f.emplace_back(VTLO_SOURCE_DATA_DIR);
#endif
    return f;
}

// The list is made at the first call and handed out by reference, which lets Set_Mdb_Data_Folders
// replace it in place.
std::vector<std::string>& Data_Folders() {
    static std::vector<std::string> folders = Default_Data_Folders();
    return folders;
}

// Group numbers count from 1. A null result covers both a number out of range and no published
// database; the accessors turn it into 0 or an empty string, so 0 can mean either a stored zero or
// nothing there.
const Group* Grp(int32_t g) {
    const Database* d = g_published.get();
    if (!d || g < 1 || g > static_cast<int32_t>(d->groups.size())) return nullptr;
    return &d->groups[static_cast<std::size_t>(g - 1)];
}

bool In3(int32_t i) { return i >= 1 && i <= 3; }

const Point_Op* Nonhex(int32_t n) {
    const Database* d = g_published.get();
    if (!d || n < 1 || n > Mdb_Num_Nonhex) return nullptr;
    return &d->nonhex[static_cast<std::size_t>(n - 1)];
}

const Point_Op* Hex(int32_t n) {
    const Database* d = g_published.get();
    if (!d || n < 1 || n > Mdb_Num_Hex) return nullptr;
    return &d->hex[static_cast<std::size_t>(n - 1)];
}

// Value v (0-based) of operator j of a description, 0 beyond its count.
int32_t Op_Value(const Description& d, int32_t j, int v) {
    // The size test is the real limit. With 8 operators ops has 48 values, so j = 8 passes and j =
    // 9 needs 54 and gives 0. It also covers the OG description of groups that are not type 4,
    // whose ops is empty.
    if (j < 1 || j > Mdb_Max_Ops || static_cast<std::size_t>(j) * Op_Values > d.ops.size()) return 0;
    return d.ops[static_cast<std::size_t>(j - 1) * Op_Values + v];
}

// Only v is checked. idx must be 0 to 3, which the accessors ensure by testing the component first
// or passing the fixed 3 for the denominator.
int32_t Lat_Value(const Description& d, int32_t v, int idx) {
    if (v < 1 || v > d.nlat) return 0;
    return d.lat[static_cast<std::size_t>(v - 1) * Lat_Values + idx];
}

// Value idx (0-based) of position k of site s of a description.
int32_t Pos_Value(const Group& gr, const Description& d, int32_t k, int32_t s, int idx) {
    if (s < 1 || s > static_cast<int32_t>(gr.sites.size())) return 0;
    const Site& site = gr.sites[static_cast<std::size_t>(s - 1)];
    if (k < 1 || k > site.npos) return 0;
    // Positions of all sites lie end to end, Pos_Values integers each. For a site with first = 4,
    // position k = 2 and idx = 3 the index is (4 + 1) * 22 + 3 = 113.
    const std::size_t at = (static_cast<std::size_t>(site.first) + static_cast<std::size_t>(k - 1)) * Pos_Values + idx;
    // Needed for OG queries on groups that are not type 4: the shared sites list has positions,
    // but og.pos is empty, and without this test the read would run past its end.
    if (at >= d.pos.size()) return 0;
    return d.pos[at];
}

}  // namespace

// ---------------------------------------------------------------------------
// State and lifecycle

bool mdb_loaded() { return g_loaded; }

// Makes no storage: it marks the state as loaded with no database, and the accessors then answer 0
// or empty. When something is loaded already, that stays as it is.
void Allocate_Magnetic_DBase() {
    if (g_loaded) return;
    g_published.reset();
    g_loaded = true;
}

// Drops the published reference only. The database itself lives on while a kept parse still refers
// to it.
void Deallocate_Magnetic_DBase() {
    if (!g_loaded) return;
    g_published.reset();
    g_loaded = false;
}

// ---------------------------------------------------------------------------
// Accessors

std::string mdb_nonhex_label(int32_t n) {
    const Point_Op* p = Nonhex(n);
    return p ? p->label : std::string();
}
std::string mdb_nonhex_text(int32_t n) {
    const Point_Op* p = Nonhex(n);
    return p ? p->text : std::string();
}
// i is the row and c the column, both from 1. Any index out of range gives 0.
int32_t mdb_nonhex_mat(int32_t i, int32_t c, int32_t n) {
    const Point_Op* p = Nonhex(n);
    return (p && In3(i) && In3(c)) ? p->mat[static_cast<std::size_t>(3 * (i - 1) + c - 1)] : 0;
}
std::string mdb_hex_label(int32_t n) {
    const Point_Op* p = Hex(n);
    return p ? p->label : std::string();
}
std::string mdb_hex_text(int32_t n) {
    const Point_Op* p = Hex(n);
    return p ? p->text : std::string();
}
int32_t mdb_hex_mat(int32_t i, int32_t c, int32_t n) {
    const Point_Op* p = Hex(n);
    return (p && In3(i) && In3(c)) ? p->mat[static_cast<std::size_t>(3 * (i - 1) + c - 1)] : 0;
}

std::string mdb_bns_num(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->bns_num : std::string();
}
int32_t mdb_bns_num_parts(int32_t p, int32_t g) {
    const Group* r = Grp(g);
    return (r && p >= 1 && p <= 2) ? r->bns_parts[static_cast<std::size_t>(p - 1)] : 0;
}
std::string mdb_bns_symb(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->bns_symb : std::string();
}
std::string mdb_uni_symb(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->uni : std::string();
}
std::string mdb_og_num(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->og_num : std::string();
}
int32_t mdb_og_num_parts(int32_t p, int32_t g) {
    const Group* r = Grp(g);
    return (r && p >= 1 && p <= 3) ? r->og_parts[static_cast<std::size_t>(p - 1)] : 0;
}
std::string mdb_og_symb(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->og_symb : std::string();
}
int32_t mdb_mag_type(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->type : 0;
}
// Stored by columns, so (i,c) = (1,2) is at index 3.
int32_t mdb_bnsog_mat(int32_t i, int32_t c, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(i) && In3(c)) ? r->trans[static_cast<std::size_t>(3 * (c - 1) + i - 1)] : 0;
}
// Components 1 to 3 map to indices 9 to 11, just after the nine matrix values.
int32_t mdb_bnsog_orig(int32_t m, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? r->trans[static_cast<std::size_t>(8 + m)] : 0;
}
int32_t mdb_bnsog_den(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->trans[12] : 0;
}

// Answers for both descriptions, since the count is shared.
int32_t mdb_nops(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->nops : 0;
}
int32_t mdb_nwyck(int32_t g) {
    const Group* r = Grp(g);
    return r ? static_cast<int32_t>(r->sites.size()) : 0;
}
namespace {
// Serves the site accessors of both descriptions. For a type-4 group the multiplicity and letter
// found here are those of the OG records, which replaced the BNS ones.
const Site* Site_Of(int32_t s, int32_t g) {
    const Group* r = Grp(g);
    if (!r || s < 1 || s > static_cast<int32_t>(r->sites.size())) return nullptr;
    return &r->sites[static_cast<std::size_t>(s - 1)];
}
}  // namespace
int32_t mdb_wyck_npos(int32_t s, int32_t g) {
    const Site* x = Site_Of(s, g);
    return x ? x->npos : 0;
}
int32_t mdb_wyck_mult(int32_t s, int32_t g) {
    const Site* x = Site_Of(s, g);
    return x ? x->mult : 0;
}
std::string mdb_wyck_letter(int32_t s, int32_t g) {
    const Site* x = Site_Of(s, g);
    return x ? x->letter : std::string();
}

// First description
int32_t mdb_nlat(int32_t g) {
    const Group* r = Grp(g);
    return r ? r->bns.nlat : 0;
}
int32_t mdb_lat_num(int32_t m, int32_t v, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Lat_Value(r->bns, v, m - 1) : 0;
}
int32_t mdb_lat_den(int32_t v, int32_t g) {
    const Group* r = Grp(g);
    return r ? Lat_Value(r->bns, v, 3) : 0;
}
int32_t mdb_op_point(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->bns, j, 0) : 0;
}
// m is passed on without subtracting 1, because slot 0 holds the point-operator number and the
// translation fills slots 1 to 3. Lattice vectors and positions start with their translation, so
// there m - 1 is used.
int32_t mdb_op_trn(int32_t m, int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Op_Value(r->bns, j, m) : 0;
}
int32_t mdb_op_den(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->bns, j, 4) : 0;
}
int32_t mdb_op_tinv(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->bns, j, 5) : 0;
}
int32_t mdb_wyck_trn(int32_t m, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Pos_Value(*r, r->bns, k, s, m - 1) : 0;
}
int32_t mdb_wyck_den(int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return r ? Pos_Value(*r, r->bns, k, s, 3) : 0;
}
// The coordinate matrix starts at slot 4 and runs by columns: i = 2, c = 3 gives 4 + 6 + 1 = 11.
int32_t mdb_wyck_xyz(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(i) && In3(c)) ? Pos_Value(*r, r->bns, k, s, 4 + 3 * (c - 1) + i - 1) : 0;
}
// Same layout as the coordinate matrix, starting at slot 13; i = 3, c = 3 reaches slot 21, the
// last of the position.
int32_t mdb_wyck_mom(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(i) && In3(c)) ? Pos_Value(*r, r->bns, k, s, 13 + 3 * (c - 1) + i - 1) : 0;
}

// OG description
int32_t mdb_og_nlat(int32_t g) {
    // The OG description is filled for type 4 alone. For other types this and the other OG
    // accessors for lattice vectors, operators and positions give 0; they do not fall back to the
    // BNS values.
    const Group* r = Grp(g);
    return r ? r->og.nlat : 0;
}
int32_t mdb_og_lat_num(int32_t m, int32_t v, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Lat_Value(r->og, v, m - 1) : 0;
}
int32_t mdb_og_lat_den(int32_t v, int32_t g) {
    const Group* r = Grp(g);
    return r ? Lat_Value(r->og, v, 3) : 0;
}
int32_t mdb_og_op_point(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->og, j, 0) : 0;
}
int32_t mdb_og_op_trn(int32_t m, int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Op_Value(r->og, j, m) : 0;
}
int32_t mdb_og_op_den(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->og, j, 4) : 0;
}
int32_t mdb_og_op_tinv(int32_t j, int32_t g) {
    const Group* r = Grp(g);
    return r ? Op_Value(r->og, j, 5) : 0;
}
int32_t mdb_og_wyck_trn(int32_t m, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(m)) ? Pos_Value(*r, r->og, k, s, m - 1) : 0;
}
int32_t mdb_og_wyck_den(int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return r ? Pos_Value(*r, r->og, k, s, 3) : 0;
}
int32_t mdb_og_wyck_xyz(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(i) && In3(c)) ? Pos_Value(*r, r->og, k, s, 4 + 3 * (c - 1) + i - 1) : 0;
}
int32_t mdb_og_wyck_mom(int32_t i, int32_t c, int32_t k, int32_t s, int32_t g) {
    const Group* r = Grp(g);
    return (r && In3(i) && In3(c)) ? Pos_Value(*r, r->og, k, s, 13 + 3 * (c - 1) + i - 1) : 0;
}

// ---------------------------------------------------------------------------
// Folder lookup

std::vector<std::string> Mdb_Data_Folders() { return Data_Folders(); }

// Affects later lookups only; a database already published stays as it is.
void Set_Mdb_Data_Folders(std::vector<std::string> folders) { Data_Folders() = std::move(folders); }

namespace {

// An empty name is left empty, so that the file name added to it stays relative to the working
// directory. Adding a separator would point it at the root.
void End_With_Separator(std::string& dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
}

// Length of the variable-name field.
constexpr std::size_t Var_Name_Len = 40;

}  // namespace

// The first source that applies wins: the given folder, the file in the working directory (when no
// variable is named), the named or default variable, the second variable, and last the data
// folders. True means that a folder was chosen, not that the file is there, so the readers test
// the file themselves. An empty dir with true stands for the working directory.
bool Locate_Database_Folder(std::optional<std::string_view> folder, std::optional<std::string_view> variable,
                            std::string_view file_name, std::string& dir) {
    dir.clear();
    if (folder) {
        dir = std::string(Trim_Right(*folder));
        End_With_Separator(dir);
        return true;
    }
    std::string var;
    if (variable) {
        // The name is cut to the field length before its trailing blanks go, so a longer name is
        // looked up by its first 40 characters.
        var = std::string(Trim_Right(variable->substr(0, std::min(variable->size(), Var_Name_Len))));
    } else {
        if (File_Exists(file_name)) return true;
        var = "VANTELO_DB";
    }
    // A variable name that is blank selects the working directory and asks the environment
    // nothing.
    if (var.empty()) return true;
    dir = Get_Env_Trimmed(var);
    if (dir.empty()) {
        // var is reused so that the error message below names this second variable, even when the
        // caller passed another one.
        var = "MERIDEX";
        const std::string root = Get_Env_Trimmed(var);
        if (root.empty()) {
            // Reached only when neither variable gave a value. Unlike the variables, these folders
            // are tested for the file, and one without it is passed over.
            for (const std::string& f : Data_Folders()) {
                if (f.empty() || !File_Exists(Join_Path(f, file_name))) continue;
                dir = f;
                End_With_Separator(dir);
                return true;
            }
            Set_Error_Msg(1, " => The " + var + " environment variable is not defined! \n" +
                                 "    This is needed for localizing the data base: magnetic_data.txt\n" +
                                 "    that should be within the %" + var + "% directory");
            return false;
        }
        // The second variable names a root with the data in a subfolder, while the first names the
        // data folder itself.
        dir = root + "/" + "Databases";
    }
    End_With_Separator(dir);
    return true;
}

// ---------------------------------------------------------------------------
// Readers

namespace {

// Values of a record: count integers side by side from i on, or one text of
// a field width.
struct Field {
    // Either i or s is set, and i decides which kind the field is. The pointers are borrowed:
    // their targets must stay in place until the record is read. width is a maximum length in the
    // text form but the exact number of bytes in the binary form.
    int32_t* i = nullptr;
    std::string* s = nullptr;
    std::size_t width = 0;
    std::size_t count = 1;
};

// Where a read stopped, for the messages.
struct Where {
    const char* what;  // record kind
    int32_t g = 0;     // group, 0 for the point-operator tables
    int32_t s = 0;     // site, 0 when none
    int32_t k = 0;     // position, 0 when none
    bool og = false;   // OG description
    int32_t n = 0;     // point operator
};

// Group 12, site 3, position 2 of an OG description reads "group 12, OG site 3, position 2". With
// g = 0 only the record kind and the point-operator number are given.
std::string Describe(const Where& w) {
    if (w.g == 0) return std::string(w.what) + " " + std::to_string(w.n);
    std::string t = "group " + std::to_string(w.g) + ", " + (w.og ? "OG " : "") + w.what;
    if (w.s > 0) t += " " + std::to_string(w.s);
    if (w.k > 0) t += ", position " + std::to_string(w.k);
    return t;
}

// Base of the two value sources: the message prefix and the file.
class Source_Base {
public:
    Source_Base(std::string prefix, std::string path) : prefix_(std::move(prefix)), path_(std::move(path)) {}
    void Fail(const std::string& text) { Set_Error_Msg(1, prefix_ + text + ": " + path_); }
    const std::string& Prefix() const { return prefix_; }

protected:
    std::string prefix_;
    std::string path_;
};

// Text form: every record through the list-directed reader.
class Text_Source : public Source_Base {
public:
    static constexpr bool Numbered = true;
    Text_Source(std::string prefix, std::string path, List_Stream&& st)
        : Source_Base(std::move(prefix), std::move(path)), st_(std::move(st)) {}

    // Each call is one list-directed read, so the fields given must match one record of the file.
    // The values go straight to the targets; the texts are finished afterwards.
    bool Read(const std::vector<Field>& fields, const Where& w) {
        items_.clear();
        for (const Field& f : fields) {
            if (f.i) {
                listread_detail::Add_Run(items_, f.i, f.count);
            } else {
                listread_detail::Add(items_, *f.s);
            }
        }
        const List_Result r = st_.Read_List(items_);
        // A record that ends too early is reported in the same way as the end of the file.
        if (r.status == Read_Status::End_Of_File || r.status == Read_Status::End_Of_Record) {
            Fail("Unexpected end of file in " + Describe(w));
            return false;
        }
        if (r.status == Read_Status::Bad_Value) {
            Fail("Wrong value in " + Describe(w) + ", line " + std::to_string(st_.Line_Number()));
            return false;
        }
        for (const Field& f : fields) {
            // Cutting to the field width and then trimming gives the same text as the binary form,
            // which stores a fixed width with blank padding.
            if (f.s && f.s->size() > f.width) f.s->resize(f.width);
            if (f.s) f.s->resize(Trim_Right(*f.s).size());
        }
        return true;
    }

private:
    List_Stream st_;
    listread_detail::Item_List items_;
};

// Binary form: little-endian 4-byte integers and blank-padded texts of their
// field width, decoded byte by byte.
class Binary_Source : public Source_Base {
public:
    static constexpr bool Numbered = false;
    Binary_Source(std::string prefix, std::string path, std::vector<unsigned char>&& bytes)
        : Source_Base(std::move(prefix), std::move(path)), bytes_(std::move(bytes)) {}

    bool Read(const std::vector<Field>& fields, const Where& w) {
        std::size_t need = 0;
        for (const Field& f : fields) need += f.i ? 4 * f.count : f.width;
        // The whole record is measured before any of it is decoded, so a short file leaves the
        // targets of that record unchanged. The subtraction cannot wrap, because at_ moves on only
        // over bytes that passed this test.
        if (bytes_.size() - at_ < need) {
            Fail("Unexpected end of file in " + Describe(w));
            return false;
        }
        for (const Field& f : fields) {
            if (f.i) {
                for (std::size_t j = 0; j < f.count; ++j) {
                    // Each byte is widened to unsigned before the shift, so the top byte does not
                    // run into a sign bit. The bytes FE FF FF FF give 0xFFFFFFFE, which becomes
                    // -2, whatever the byte order of the machine.
                    const uint32_t u = static_cast<uint32_t>(bytes_[at_]) | (static_cast<uint32_t>(bytes_[at_ + 1]) << 8) |
                                       (static_cast<uint32_t>(bytes_[at_ + 2]) << 16) |
                                       (static_cast<uint32_t>(bytes_[at_ + 3]) << 24);
                    f.i[j] = static_cast<int32_t>(u);
                    at_ += 4;
                }
            } else {
                f.s->assign(reinterpret_cast<const char*>(bytes_.data() + at_), f.width);
                f.s->resize(Trim_Right(*f.s).size());
                at_ += f.width;
            }
        }
        return true;
    }

private:
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
};

// The parse of one file into a new database; shared by both forms, which
// differ only in how a record's values are taken.
template <class Source>
class Parser {
public:
    // Keeps a reference, so the source must outlive the parser.
    explicit Parser(Source& src) : src_(src) {}

    // The order of the calls is the order of the file. The first failure ends the parse with the
    // error set and d partly filled, and the callers then throw d away. Nothing after the last
    // group is looked at.
    bool Run(Database& d) {
        if (!Point_Table(d.nonhex.data(), Mdb_Num_Nonhex, "non-hexagonal point operator",
                         "Read_Magnetic_Data@SPACEG: Error in numbering of nonhexagonal point operators"))
            return false;
        if (!Point_Table(d.hex.data(), Mdb_Num_Hex, "hexagonal point operator",
                         "Read_Mag_Data@SPACEG: Error in numbering of hexagonal point operators"))
            return false;
        d.groups.assign(Mdb_Num_Groups, Group());
        for (int32_t g = 1; g <= Mdb_Num_Groups; ++g) {
            if (!Group_Block(d.groups[static_cast<std::size_t>(g - 1)], g)) return false;
        }
        return true;
    }

private:
    // The helpers Int, Int_Run and Text queue fields in f_ in file order; nothing is read until f_
    // goes to the source. Clear f_ before each new record.
    void Int(int32_t& x) { f_.push_back(Field{&x, nullptr, 0}); }
    // n integers side by side, one item of the record
    void Int_Run(int32_t* p, std::size_t n) {
        if (n > 0) f_.push_back(Field{p, nullptr, 0, n});
    }
    void Text(std::string& x, std::size_t w) { f_.push_back(Field{nullptr, &x, w}); }

    bool Point_Table(Point_Op* ops, int32_t count, const char* what, const char* numbering_msg) {
        for (int32_t n = 1; n <= count; ++n) {
            Point_Op& op = ops[n - 1];
            int32_t num = 0;
            f_.clear();
            Int(num);
            Text(op.label, Mdb_Label_Len);
            Text(op.text, Mdb_Text_Len);
            Int_Run(op.mat.data(), op.mat.size());
            if (!src_.Read(f_, Where{what, 0, 0, 0, false, n})) return false;
            // The binary form has the number too, and it must be read to keep the place in the
            // file, but only the text form is checked against the expected count.
            if (Source::Numbered && num != n) {
                Set_Error_Msg(1, numbering_msg);
                return false;
            }
        }
        return true;
    }

    bool One(int32_t& x, const Where& w) {
        f_.clear();
        Int(x);
        return src_.Read(f_, w);
    }

    // Has to run before a count is used: it keeps a negative or huge number from sizing a vector
    // and keeps the lattice vectors within their fixed array.
    bool In_Limit(int32_t v, int32_t lim, const Where& w) {
        if (v >= 0 && v <= lim) return true;
        src_.Fail("Count " + std::to_string(v) + " outside 0 to " + std::to_string(lim) + " in " + Describe(w));
        return false;
    }

    bool Same_As_BNS(int32_t v, int32_t bns, const Where& w) {
        if (v == bns) return true;
        src_.Fail("Count " + std::to_string(v) + " differs from the BNS count " + std::to_string(bns) + " in " +
                  Describe(w));
        return false;
    }

    // With n = 0 the source is still called, with no fields. The binary form then takes no bytes.
    bool Ints(int32_t* p, std::size_t n, const Where& w) {
        f_.clear();
        Int_Run(p, n);
        return src_.Read(f_, w);
    }

    // Records 4 to 9 of a description (bns: nullptr), or of the OG
    // description of a type-4 group (bns: the group's BNS counts).
    bool Description_Records(Group& gr, Description& d, int32_t g, bool og, const Group* bns) {
        // Every count is read, checked against its limit and, for an OG description, against the
        // BNS count before the data it governs. Changing the order would size storage from an
        // unchecked number.
        int32_t n = 0;
        if (!One(n, Where{"operator count", g, 0, 0, og})) return false;
        if (!In_Limit(n, Mdb_Max_Ops, Where{"operator count", g, 0, 0, og})) return false;
        if (bns && !Same_As_BNS(n, bns->nops, Where{"operator count", g, 0, 0, og})) return false;
        // For the OG pass this writes the value already there, since the counts were just found
        // equal.
        gr.nops = n;
        d.ops.assign(static_cast<std::size_t>(n) * Op_Values, 0);
        if (!Ints(d.ops.data(), d.ops.size(), Where{"operators", g, 0, 0, og})) return false;

        int32_t l = 0;
        if (!One(l, Where{"lattice-vector count", g, 0, 0, og})) return false;
        if (!In_Limit(l, Mdb_Max_Lat, Where{"lattice-vector count", g, 0, 0, og})) return false;
        d.nlat = l;
        // lat is a fixed array that is not resized, so the limit test on l is all that bounds this
        // read.
        if (!Ints(d.lat.data(), static_cast<std::size_t>(l) * Lat_Values, Where{"lattice vectors", g, 0, 0, og}))
            return false;

        int32_t w = 0;
        if (!One(w, Where{"Wyckoff-site count", g, 0, 0, og})) return false;
        if (!In_Limit(w, Mdb_Max_Sites, Where{"Wyckoff-site count", g, 0, 0, og})) return false;
        const int32_t bns_sites = bns ? static_cast<int32_t>(bns->sites.size()) : 0;
        if (bns && !Same_As_BNS(w, bns_sites, Where{"Wyckoff-site count", g, 0, 0, og})) return false;
        // The entries are collected here and moved into the group at the end, so a failure midway
        // leaves gr.sites as it was.
        std::vector<Site> sites(static_cast<std::size_t>(w));
        d.pos.clear();
        int32_t first = 0;
        for (int32_t s = 1; s <= w; ++s) {
            Site& site = sites[static_cast<std::size_t>(s - 1)];
            f_.clear();
            Int(site.npos);
            Int(site.mult);
            Text(site.letter, Mdb_Letter_Len);
            const Where ws{"site", g, s, 0, og};
            if (!src_.Read(f_, ws)) return false;
            if (!In_Limit(site.npos, Mdb_Max_Pos, ws)) return false;
            if (bns && !Same_As_BNS(site.npos, bns->sites[static_cast<std::size_t>(s - 1)].npos, ws)) return false;
            // A running sum of the position counts: sites with 8, 4 and 2 positions get first = 0,
            // 8 and 12.
            site.first = first;
            first += site.npos;
            // at is an offset in integers, not a pointer, because the resize may move the storage.
            // data() is asked for again after it.
            const std::size_t at = d.pos.size();
            d.pos.resize(at + static_cast<std::size_t>(site.npos) * Pos_Values, 0);
            for (int32_t k = 1; k <= site.npos; ++k) {
                if (!Ints(d.pos.data() + at + static_cast<std::size_t>(k - 1) * Pos_Values, Pos_Values,
                          Where{"site", g, s, k, og}))
                    return false;
            }
        }
        gr.sites = std::move(sites);
        return true;
    }

    bool Group_Block(Group& gr, int32_t g) {
        f_.clear();
        Int(gr.bns_parts[0]);
        Int(gr.bns_parts[1]);
        Text(gr.bns_num, Mdb_Num_Len);
        Text(gr.uni, Mdb_Uni_Len);
        Text(gr.bns_symb, Mdb_Symb_Len);
        Int(gr.og_parts[0]);
        Int(gr.og_parts[1]);
        Int(gr.og_parts[2]);
        Text(gr.og_num, Mdb_Num_Len);
        Text(gr.og_symb, Mdb_Symb_Len);
        if (!src_.Read(f_, Where{"header", g})) return false;
        if (!One(gr.type, Where{"magnetic type", g})) return false;
        // The transformation record is present for type 4 alone. Reading it for another type would
        // take the operator count for a matrix value and put all later records out of step.
        if (gr.type == 4 && !Ints(gr.trans.data(), gr.trans.size(), Where{"BNS-OG transformation", g})) return false;
        if (!Description_Records(gr, gr.bns, g, false, nullptr)) return false;
        if (gr.type == 4) {
            // The OG description replaces the shared counts and site entries;
            // they must describe the same number of operators and positions.
            Group bns_counts;
            // Description_Records writes to gr.nops and gr.sites, so the BNS counts are copied
            // first to have something to compare the OG counts with.
            bns_counts.nops = gr.nops;
            bns_counts.sites = gr.sites;
            if (!Description_Records(gr, gr.og, g, true, &bns_counts)) return false;
        }
        return true;
    }

    Source& src_;
    std::vector<Field> f_;
};

// The identity of a file, or false when it cannot be taken.
bool Key_Of(const std::string& path, File_Key& key) {
    // The error_code forms are used so that a missing or unreadable file gives false instead of an
    // exception. Without a key the file can still be parsed, but the result is not kept.
    std::error_code ec;
    const auto canon = std::filesystem::canonical(path, ec);
    if (ec) return false;
    key.path = canon.string();
    key.size = std::filesystem::file_size(canon, ec);
    if (ec) return false;
    key.mtime = std::filesystem::last_write_time(canon, ec);
    return !ec;
}

// Replaces whatever was published. The previous database is freed here unless a kept parse still
// holds it.
void Publish(std::shared_ptr<const Database> d) {
    g_published = std::move(d);
    g_loaded = true;
}

// After a parse: the lines of the file, freed between the blocks of the new
// database, go back to the system instead of staying in the process's heap
// (about as much again as the database itself).
void Release_Parse_Memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A kept parse of the same, unchanged file is published again. True when it
// was.
bool Reuse(Kept& kept, const File_Key& key, bool have_key) {
    // An invalid key never matches, so a file whose identity could not be taken is parsed afresh.
    if (!have_key || !kept.valid || !(kept.key == key)) return false;
    Publish(kept.data);
    return true;
}

void Keep(Kept& kept, const std::string& path, const File_Key& before, bool have_key,
          const std::shared_ptr<const Database>& d) {
    File_Key after;
    // The file must not have changed while it was read.
    if (have_key && Key_Of(path, after) && after == before) {
        kept.valid = true;
        kept.key = before;
        kept.data = d;
    } else {
        // The earlier kept parse goes as well, so the slot holds either the file just read or
        // nothing.
        kept.valid = false;
        kept.data.reset();
    }
}

}  // namespace

// Reads even when a database is already loaded. Publishing is the last step but one and happens on
// success only, so after any error the previous database and the loaded flag are unchanged;
// callers learn of the failure from the library error.
void Read_Magnetic_Data(std::optional<std::string_view> folder, std::optional<std::string_view> variable) {
    Clear_Error();
    std::string dir;
    if (!Locate_Database_Folder(folder, variable, Mdb_Text_File, dir)) return;
    const std::string path = dir + Mdb_Text_File;
    const std::string open_msg = "Read_Magnetic_Data@SPACEG: Problem opening the data base: " + path;
    if (!File_Exists(path)) {
        Set_Error_Msg(1, open_msg);
        return;
    }
    File_Key key;
    // Taken before the file is opened, so that Keep can compare it with the state after the parse
    // and notice a change in between.
    const bool have_key = Key_Of(path, key);
    if (have_key && g_kept_text.valid && g_kept_text.key == key) {
        // The file is opened even though its contents are not needed: one that can no longer be
        // opened then gives the same error as it would without a kept parse.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            Set_Error_Msg(1, open_msg);
            return;
        }
        Reuse(g_kept_text, key, have_key);
        return;
    }
    bool ok = false;
    List_Stream st = List_Stream::Open(path, ok);
    if (!ok) {
        Set_Error_Msg(1, open_msg);
        return;
    }
    auto d = std::make_shared<Database>();
    bool parsed = false;
    {
        // The lines go with the source, before the memory is given back.
        Text_Source src("Read_Magnetic_Data@SPACEG: ", path, std::move(st));
        Parser<Text_Source> parser(src);
        parsed = parser.Run(*d);
    }
    if (!parsed) {
        // The partly filled database must go before the memory is released, or its blocks would
        // still be in use.
        d.reset();
        Release_Parse_Memory();
        return;
    }
    std::shared_ptr<const Database> done = std::move(d);
    // Has to come before Publish, which moves done away. Keep copies the pointer, so both share
    // one database.
    Keep(g_kept_text, path, key, have_key, done);
    Publish(std::move(done));
    Release_Parse_Memory();
}

// Same course as the text reader, with its own kept parse, so reading one form does not push out
// the other. Both publish to the same place, and the last successful read is what the accessors
// see.
void Read_Magnetic_Binary(std::optional<std::string_view> folder, std::optional<std::string_view> variable) {
    Clear_Error();
    std::string dir;
    if (!Locate_Database_Folder(folder, variable, Mdb_Binary_File, dir)) return;
    const std::string path = dir + Mdb_Binary_File;
    const std::string open_msg = "Read_Magnetic_Binary@SPACEG: Problem opening the data base: " + path;
    // a device or a pipe may never end: only a regular file is read
    if (!File_Exists(path) || !Is_Regular_File(path)) {
        Set_Error_Msg(1, open_msg);
        return;
    }
    File_Key key;
    const bool have_key = Key_Of(path, key);
    // Opened before the kept parse is tried, so this one test also covers reuse and no separate
    // probe is needed.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Set_Error_Msg(1, open_msg);
        return;
    }
    if (Reuse(g_kept_binary, key, have_key)) return;
    std::vector<unsigned char> bytes;
    {
        std::vector<char> buf(1 << 16);
        // The last, short block makes read fail, but gcount still tells how much came. A file of
        // 100000 bytes gives 65536 and then 34464; the next turn gets 0 and ends the loop.
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
            bytes.insert(bytes.end(), buf.begin(), buf.begin() + in.gcount());
        }
        // The loop ends in the same way on a read error as at the end of the file, so bad() tells
        // them apart and a truncated image is not parsed.
        if (in.bad()) {
            Set_Error_Msg(1, open_msg);
            return;
        }
    }
    auto d = std::make_shared<Database>();
    bool parsed = false;
    {
        // The bytes move into the source, which ends with this block. They are therefore already
        // freed when Release_Parse_Memory runs.
        Binary_Source src("Read_Magnetic_Binary@SPACEG: ", path, std::move(bytes));
        Parser<Binary_Source> parser(src);
        parsed = parser.Run(*d);
    }
    if (!parsed) {
        d.reset();
        Release_Parse_Memory();
        return;
    }
    std::shared_ptr<const Database> done = std::move(d);
    Keep(g_kept_binary, path, key, have_key, done);
    Publish(std::move(done));
    Release_Parse_Memory();
}

}  // namespace vtlo
