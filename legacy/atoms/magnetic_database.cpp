// The magnetic database tables, the text reader and the binary cache.
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

namespace vtlo_legacy {

// One database serves the whole program: this flag tells that the tables exist, and
// Legacy_Magnetic_DB_Filled that a complete read has gone into them. The text reader, the cache
// reader and the cache writer share the error flag and message and clear both on entry, so the
// outcome of one must be checked before the next is called.
bool mag_db_allocated = false;
bool mag_db_error = false;
vtlo::Fixed_String mag_db_error_message{256};

namespace {

using I9 = std::array<int32_t, 9>;

// The matrix is held column by column, as M9 reads it. The entry number that precedes each record
// in the files is not stored, because the place in the table gives it.
struct Point_Op {
    vtlo::Fixed_String label{8};
    vtlo::Fixed_String text{10};
    I9 matrix{};
};

// The translation is three integers over one denominator, which keeps fractions exact: t = {1, 0,
// 0} with denom 2 is a half along the first axis. One operation takes six integers in the text and
// 24 bytes in the cache.
struct Op {
    int32_t point = 0;
    std::array<int32_t, 3> t{};
    int32_t denom = 0;
    int32_t time_reversal = 0;
};

struct Lattice {
    std::array<int32_t, 3> v{};
    int32_t denom = 0;
};

// One position record as the files list it: offset (3), denominator,
// coordinate matrix (9), moment matrix (9).
using Position = std::array<int32_t, 22>;

// Sites belong to the group and not to a description, so the BNS and OG sides share these sizes
// and letters, while the positions are held separately for each side.
struct Site {
    int32_t orbit_size = 0;
    int32_t multiplicity = 0;
    char letter = ' ';
};

struct Description {
    std::vector<Op> ops;
    std::vector<Lattice> lattice;
    // Kept per description, unlike op_count and wyckoff_count, which the two descriptions share
    // through Group.
    int32_t lattice_count = 0;
    std::vector<std::vector<Position>> positions;  // per site
};

// Only type 4 has a second description in the files, together with the matrix, origin and
// denominator between the two settings; for other types og is left empty. The widths of the four
// strings are part of the cache layout.
struct Group {
    vtlo::Fixed_String bns_number{12}, bns_symbol{14}, og_number{12}, og_symbol{14};
    std::array<int32_t, 2> bns_parts{};
    std::array<int32_t, 3> og_parts{};
    int32_t type = 0;
    I9 og_bns_matrix{};
    std::array<int32_t, 3> og_bns_origin{};
    int32_t og_bns_denom = 0;
    // Set by each description block read, so for type 4 the count of the second block is the one
    // that stays. The same goes for wyckoff_count.
    int32_t op_count = 0;
    int32_t wyckoff_count = 0;
    std::vector<Site> sites;
    Description bns, og;
};

struct Tables {
    std::array<Point_Op, Mag_DB_Nonhex_Ops> nonhex;
    std::array<Point_Op, Mag_DB_Hex_Ops> hex;
    std::vector<Group> groups;  // 1651
};

// Null until Allocate has succeeded. The lookups below return pointers into it, which end with
// Legacy_Free_Magnetic_DB.
std::unique_ptr<Tables> tables;
bool filled = false;  // a whole database read since the allocation

// Has no folder part, so unlike the text file the cache does not depend on the MERIDEX variable.
constexpr const char* Cache_Name = "magnetic_data.bin";

void Set_Error(std::string_view message) {
    mag_db_error = true;
    mag_db_error_message = message;
}

// ---- lookups with the bounds of the tables ----

bool In(int32_t i, int32_t hi) { return i >= 1 && i <= hi; }

// Null stands both for missing tables and for a number outside 1 to Mag_DB_Groups. This is how the
// public readers come to return 0 or blanks for a bad group number.
const Group* G(int32_t g) {
    if (!tables || !In(g, Mag_DB_Groups)) return nullptr;
    return &tables->groups[static_cast<std::size_t>(g - 1)];
}

const Point_Op* Point(bool hexagonal, int32_t i) {
    if (!tables) return nullptr;
    if (hexagonal) return In(i, Mag_DB_Hex_Ops) ? &tables->hex[static_cast<std::size_t>(i - 1)] : nullptr;
    return In(i, Mag_DB_Nonhex_Ops) ? &tables->nonhex[static_cast<std::size_t>(i - 1)] : nullptr;
}

int32_t M9(const I9& m, int32_t r, int32_t c) {
    if (!In(r, 3) || !In(c, 3)) return 0;
    // The order is column by column: row 2, column 3 is element 1 + 3 * 2 = 7.
    return m[static_cast<std::size_t>((r - 1) + 3 * (c - 1))];
}

const Op* Op_Of(const Description& d, int32_t j) {
    // The index has to fit the database limit and the entries really held. A group with an empty
    // OG description ends here with null for each j.
    if (!In(j, Mag_DB_Max_Ops) || j > static_cast<int32_t>(d.ops.size())) return nullptr;
    return &d.ops[static_cast<std::size_t>(j - 1)];
}

const Lattice* Lat_Of(const Description& d, int32_t j) {
    if (!In(j, Mag_DB_Max_Lattice) || j > static_cast<int32_t>(d.lattice.size())) return nullptr;
    return &d.lattice[static_cast<std::size_t>(j - 1)];
}

const Position* Pos_Of(const Description& d, int32_t p, int32_t s) {
    if (!In(s, Mag_DB_Max_Sites) || !In(p, Mag_DB_Max_Positions)) return nullptr;
    if (s > static_cast<int32_t>(d.positions.size())) return nullptr;
    const auto& list = d.positions[static_cast<std::size_t>(s - 1)];
    if (p > static_cast<int32_t>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(p - 1)];
}

const Site* Site_Of(const Group& gr, int32_t s) {
    if (!In(s, Mag_DB_Max_Sites) || s > static_cast<int32_t>(gr.sites.size())) return nullptr;
    return &gr.sites[static_cast<std::size_t>(s - 1)];
}

// Sizes a list to the n entries of the count just read, keeping the entries
// it held below n (a null value in the text leaves its field unchanged).
template <class T>
void Hold(std::vector<T>& v, int32_t n) {
    // n must have passed a Count check first, as a negative value would become a huge size in the
    // cast.
    v.resize(static_cast<std::size_t>(n));
}

bool Count_Ok(int32_t n, int32_t hi) { return n >= 0 && n <= hi; }

std::string Count_Message(int32_t g) { return " Count beyond the database limits in group " + std::to_string(g); }

// ---- text reader ----

class Text_Reader {
public:
    // Only a reference to the stream is kept, so the stream must outlive the reader. The path
    // serves the messages.
    Text_Reader(vtlo::List_Stream& in, std::string path) : in_(in), path_(std::move(path)) {}

    template <class... T>
    bool Rec(T&... items) {
        // A null value in the text leaves its item untouched, which is why the callers load the
        // items with the held contents before the read.
        const vtlo::List_Result r = in_.Read(items...);
        if (r.ok()) return true;
        if (r.status == vtlo::Read_Status::End_Of_File) {
            Fail(" Unexpected end of the data base: " + path_ + ", line " + std::to_string(in_.Line_Number()));
        } else {
            Fail(" Error reading the data base: " + path_ + ", line " + std::to_string(in_.Line_Number()));
        }
        return false;
    }
    void Fail(const std::string& message) {
        Set_Error(message);
        failed_ = true;
    }
    bool Count(int32_t n, int32_t hi, int32_t g) {
        if (Count_Ok(n, hi)) return true;
        Fail(Count_Message(g) + ": " + path_ + ", line " + std::to_string(in_.Line_Number()));
        return false;
    }
    bool Failed() const { return failed_; }

    // One point-operator entry into op; false on a read failure. number gets
    // the entry number.
    bool Point_Entry(Point_Op& op, int32_t& number) {
        // The read goes through strings preset with the held text, so a null value keeps it. They
        // are written back after a failed read as well.
        std::string label(op.label.View()), text(op.text.View());
        const bool ok = Rec(number, label, text, op.matrix);
        op.label = label;
        op.text = text;
        return ok;
    }

    bool Description_Block(Group& gr, Description& d, int32_t g) {
        // Starts from the held count, again for null values. The new count is checked before it
        // sizes a list or is stored.
        int32_t n = gr.op_count;
        if (!Rec(n) || !Count(n, Mag_DB_Max_Ops, g)) return false;
        gr.op_count = n;
        Hold(d.ops, n);
        // The operations are read as one list, so they are laid out flat with their present
        // values, read over and unpacked. Two operations make 12 items, the second starting at
        // item 6. The order of f[0] to f[5] must be the same in both loops. With n 0 the read
        // still takes place, without items.
        flat_.resize(static_cast<std::size_t>(6 * n));
        for (int32_t j = 0; j < n; ++j) {
            const Op& o = d.ops[static_cast<std::size_t>(j)];
            int32_t* f = &flat_[static_cast<std::size_t>(6 * j)];
            f[0] = o.point;
            f[1] = o.t[0];
            f[2] = o.t[1];
            f[3] = o.t[2];
            f[4] = o.denom;
            f[5] = o.time_reversal;
        }
        if (!Rec(flat_)) return false;
        for (int32_t j = 0; j < n; ++j) {
            Op& o = d.ops[static_cast<std::size_t>(j)];
            const int32_t* f = &flat_[static_cast<std::size_t>(6 * j)];
            o = Op{f[0], {f[1], f[2], f[3]}, f[4], f[5]};
        }

        int32_t l = d.lattice_count;
        if (!Rec(l) || !Count(l, Mag_DB_Max_Lattice, g)) return false;
        d.lattice_count = l;
        Hold(d.lattice, l);
        // Same scheme with four integers for each lattice vector: three numerators and their
        // denominator.
        flat_.resize(static_cast<std::size_t>(4 * l));
        for (int32_t j = 0; j < l; ++j) {
            const Lattice& v = d.lattice[static_cast<std::size_t>(j)];
            int32_t* f = &flat_[static_cast<std::size_t>(4 * j)];
            f[0] = v.v[0];
            f[1] = v.v[1];
            f[2] = v.v[2];
            f[3] = v.denom;
        }
        if (!Rec(flat_)) return false;
        for (int32_t j = 0; j < l; ++j) {
            const int32_t* f = &flat_[static_cast<std::size_t>(4 * j)];
            d.lattice[static_cast<std::size_t>(j)] = Lattice{{f[0], f[1], f[2]}, f[3]};
        }

        int32_t w = gr.wyckoff_count;
        if (!Rec(w) || !Count(w, Mag_DB_Max_Sites, g)) return false;
        gr.wyckoff_count = w;
        // The sites are sized in the group but the positions in the description, so a second block
        // reads over the site headers of the first and leaves the first block's positions alone.
        Hold(gr.sites, w);
        Hold(d.positions, w);
        for (int32_t s = 0; s < w; ++s) {
            Site& site = gr.sites[static_cast<std::size_t>(s)];
            // A site is a header followed by p records of 22 integers. The size reaches orbit_size
            // only after its check, so a value beyond the limit is not stored.
            int32_t p = site.orbit_size;
            std::string letter(1, site.letter);
            const bool ok = Rec(p, site.multiplicity, letter);
            // Only the first character is kept, and an empty field counts as a blank.
            site.letter = letter.empty() ? ' ' : letter[0];
            if (!ok || !Count(p, Mag_DB_Max_Positions, g)) return false;
            site.orbit_size = p;
            auto& list = d.positions[static_cast<std::size_t>(s)];
            Hold(list, p);
            for (int32_t k = 0; k < p; ++k) {
                if (!Rec(list[static_cast<std::size_t>(k)])) return false;
            }
        }
        return true;
    }

    bool Group_Block(Group& gr, int32_t g) {
        std::string bn(gr.bns_number.View()), bs(gr.bns_symbol.View());
        std::string on(gr.og_number.View()), os(gr.og_symbol.View());
        const bool ok = Rec(gr.bns_parts, bn, bs, gr.og_parts, on, os);
        gr.bns_number = bn;
        gr.bns_symbol = bs;
        gr.og_number = on;
        gr.og_symbol = os;
        // The type must be known before going on, because it decides whether the transformation
        // record and a second description follow.
        if (!ok || !Rec(gr.type)) return false;
        if (gr.type == 4 && !Rec(gr.og_bns_matrix, gr.og_bns_origin, gr.og_bns_denom)) return false;
        if (!Description_Block(gr, gr.bns, g)) return false;
        if (gr.type == 4) return Description_Block(gr, gr.og, g);
        // Clears what an earlier read may have left, so the og_ readers find no operations,
        // lattice vectors or positions for this group.
        gr.og = Description{};
        return true;
    }

private:
    vtlo::List_Stream& in_;
    std::string path_;
    std::vector<int32_t> flat_;
    bool failed_ = false;
};

// ---- binary cache ----

void Put(std::string& b, int32_t v) {
    // Four bytes, lowest first, whatever the byte order of the machine: 258 becomes 2, 1, 0, 0.
    // The unsigned copy gives negative values a defined bit pattern to shift, and Byte_Reader::Get
    // puts it together in the same order.
    const uint32_t u = static_cast<uint32_t>(v);
    const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                           static_cast<char>((u >> 16) & 0xff), static_cast<char>((u >> 24) & 0xff)};
    b.append(bytes, 4);
}
template <std::size_t N>
void Put(std::string& b, const std::array<int32_t, N>& a) {
    for (int32_t v : a) Put(b, v);
}
// No length is written. Byte_Reader::Get takes Length() characters back, so changing the width of
// a string in the tables changes the cache format.
void Put(std::string& b, const vtlo::Fixed_String& s) { b.append(s.View()); }

// Must write in the order in which Byte_Reader::Description_Block reads, so the two change
// together. The operation count and the sites come from gr, the entries from d. Where d holds
// fewer entries than a count says, zeros are written, so the bytes still agree with the counts
// before them.
void Put_Description(std::string& b, const Group& gr, const Description& d) {
    Put(b, gr.op_count);
    for (int32_t j = 1; j <= gr.op_count; ++j) {
        const Op* o = Op_Of(d, j);
        const Op zero{};
        const Op& x = o ? *o : zero;
        Put(b, x.point);
        Put(b, x.t);
        Put(b, x.denom);
        Put(b, x.time_reversal);
    }
    Put(b, d.lattice_count);
    for (int32_t j = 1; j <= d.lattice_count; ++j) {
        const Lattice* v = Lat_Of(d, j);
        const Lattice zero{};
        const Lattice& x = v ? *v : zero;
        Put(b, x.v);
        Put(b, x.denom);
    }
    Put(b, gr.wyckoff_count);
    for (int32_t s = 1; s <= gr.wyckoff_count; ++s) {
        const Site* st = Site_Of(gr, s);
        const Site zero{};
        const Site& x = st ? *st : zero;
        Put(b, x.orbit_size);
        Put(b, x.multiplicity);
        // The letter takes a single byte, which makes a site header 9 bytes long; each position
        // after it takes 88.
        b.push_back(x.letter);
        for (int32_t p = 1; p <= x.orbit_size; ++p) {
            const Position* pos = Pos_Of(d, p, s);
            Put(b, pos ? *pos : Position{});
        }
    }
}

// Walks through a file image held by the caller, which must outlive the reader. The position moves
// on only after the remaining size was checked, so at_ never passes d_.size() and the unsigned
// subtractions in the Get functions cannot wrap.
class Byte_Reader {
public:
    Byte_Reader(const std::vector<unsigned char>& data) : d_(data) {}
    bool Get(int32_t& v) {
        if (d_.size() - at_ < 4) return Short();
        const uint32_t u = static_cast<uint32_t>(d_[at_]) | (static_cast<uint32_t>(d_[at_ + 1]) << 8) |
                           (static_cast<uint32_t>(d_[at_ + 2]) << 16) | (static_cast<uint32_t>(d_[at_ + 3]) << 24);
        v = static_cast<int32_t>(u);
        at_ += 4;
        return true;
    }
    template <std::size_t N>
    bool Get(std::array<int32_t, N>& a) {
        for (auto& v : a)
            if (!Get(v)) return false;
        return true;
    }
    bool Get(vtlo::Fixed_String& s) {
        const std::size_t n = s.Length();
        if (d_.size() - at_ < n) return Short();
        s = std::string_view(reinterpret_cast<const char*>(d_.data() + at_), n);
        at_ += n;
        return true;
    }
    bool Get(char& c) {
        if (d_.size() - at_ < 1) return Short();
        c = static_cast<char>(d_[at_++]);
        return true;
    }
    bool Count(int32_t n, int32_t hi, int32_t g) {
        if (Count_Ok(n, hi)) return true;
        // Meant to be called right after the count was read: at_ then stands four bytes past its
        // start, so at_ - 3 is the 1-based number of its first byte. A count in bytes 1 to 4
        // leaves at_ at 4 and is reported as byte 1.
        Set_Error(Count_Message(g) + ": " + Cache_Name + ", byte " + std::to_string(at_ - 3));
        return false;
    }

    bool Description_Block(Group& gr, Description& d, int32_t g) {
        // Starts at 0 and not at the held count, because the cache spells out each value and has
        // no null values to allow for.
        int32_t n = 0;
        if (!Get(n) || !Count(n, Mag_DB_Max_Ops, g)) return false;
        gr.op_count = n;
        Hold(d.ops, n);
        for (int32_t j = 0; j < n; ++j) {
            Op& o = d.ops[static_cast<std::size_t>(j)];
            if (!Get(o.point) || !Get(o.t) || !Get(o.denom) || !Get(o.time_reversal)) return false;
        }
        int32_t l = 0;
        if (!Get(l) || !Count(l, Mag_DB_Max_Lattice, g)) return false;
        d.lattice_count = l;
        Hold(d.lattice, l);
        for (int32_t j = 0; j < l; ++j) {
            Lattice& v = d.lattice[static_cast<std::size_t>(j)];
            if (!Get(v.v) || !Get(v.denom)) return false;
        }
        int32_t w = 0;
        if (!Get(w) || !Count(w, Mag_DB_Max_Sites, g)) return false;
        gr.wyckoff_count = w;
        Hold(gr.sites, w);
        Hold(d.positions, w);
        for (int32_t s = 0; s < w; ++s) {
            Site& site = gr.sites[static_cast<std::size_t>(s)];
            int32_t p = 0;
            // The size is checked before the rest of the header is read, since Count works out the
            // reported byte from the integer read last.
            if (!Get(p) || !Count(p, Mag_DB_Max_Positions, g)) return false;
            site.orbit_size = p;
            if (!Get(site.multiplicity) || !Get(site.letter)) return false;
            auto& list = d.positions[static_cast<std::size_t>(s)];
            Hold(list, p);
            for (int32_t k = 0; k < p; ++k)
                if (!Get(list[static_cast<std::size_t>(k)])) return false;
        }
        return true;
    }

private:
    bool Short() {
        Set_Error(std::string(" Unexpected end of the data base: ") + Cache_Name + ", byte " + std::to_string(d_.size()));
        // Moving to the end makes a later read of one byte or more fail as well.
        at_ = d_.size();
        return false;
    }
    const std::vector<unsigned char>& d_;
    std::size_t at_ = 0;
};

bool Allocate() {
    if (tables) return true;
    try {
        // Built in a local and moved over only when complete, so a failed allocation leaves tables
        // null and a later call can try again.
        auto t = std::make_unique<Tables>();
        t->groups.resize(Mag_DB_Groups);
        tables = std::move(t);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

void Legacy_Magnetic_DB_Tables() {
    // A repeated call changes nothing, so data already read stay in place.
    if (mag_db_allocated) return;
    mag_db_allocated = Allocate();
}

bool Legacy_Magnetic_DB_Filled() { return mag_db_allocated && filled; }

void Legacy_Free_Magnetic_DB() {
    if (!mag_db_allocated) return;
    tables.reset();
    // Has to fall together with the tables. The error flag and message are left as they are.
    filled = false;
    mag_db_allocated = false;
}

void Legacy_Read_Magnetic_DB() {
    mag_db_error = false;
    mag_db_error_message.Clear();
    int32_t unit = -1;
    Legacy_Get_Free_Unit(unit);

    vtlo::Fixed_String folder(512);
    if (const auto value = vtlo::Get_Env("MERIDEX")) folder = *value;
    // Returning here for a blank folder matters for the code below, where path.back() needs a
    // string that is not empty.
    if (folder.Blank()) {
        Set_Error(std::string(" => The MERIDEX environment variable is not defined! ") + "\r\n" +
                  "    This is needed for localizing the data base: magnetic_data.txt" + "\r\n" +
                  "    that should be within the %MERIDEX%/Databases directory");
        return;
    }
    std::string path(folder.Trimmed());
    // Either slash is accepted at the end, so /opt/m and /opt/m/ both lead to
    // /opt/m/Databases/magnetic_data.txt.
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += "Databases/magnetic_data.txt";
    vtlo::Fixed_String fixed_path(512, path);
    path = std::string(fixed_path.Trimmed());

    bool opened = false;
    vtlo::List_Stream in;
    if (unit > 0) in = vtlo::List_Stream::Open(path, opened);
    // Up to this point the tables and filled are untouched, so a database read earlier stays
    // available when the file cannot be opened.
    if (!opened) {
        Set_Error("     Error opening the data base: " + path);
        return;
    }
    if (!mag_db_allocated) Legacy_Magnetic_DB_Tables();
    if (!mag_db_allocated) {
        Set_Error(" Not enough memory for the magnetic database");
        return;
    }
    mag_db_error = false;
    // From here the tables are overwritten in place. filled stays false on each early return
    // below, so a read that breaks off does not pass for a whole database.
    filled = false;

    Text_Reader rd(in, path);
    for (int32_t i = 1; i <= Mag_DB_Nonhex_Ops; ++i) {
        int32_t number = 0;
        if (!rd.Point_Entry(tables->nonhex[static_cast<std::size_t>(i - 1)], number)) return;
        // The entries have to run 1, 2, 3 and so on without a gap, because afterwards an operator
        // is known only by its place in the table.
        if (number != i) {
            Set_Error("Error in numbering of nonhexagonal point operators");
            return;
        }
    }
    for (int32_t i = 1; i <= Mag_DB_Hex_Ops; ++i) {
        int32_t number = 0;
        if (!rd.Point_Entry(tables->hex[static_cast<std::size_t>(i - 1)], number)) return;
        if (number != i) {
            Set_Error("Error in numbering of hexagonal point operators");
            return;
        }
    }
    for (int32_t g = 1; g <= Mag_DB_Groups; ++g) {
        if (!rd.Group_Block(tables->groups[static_cast<std::size_t>(g - 1)], g)) return;
    }
    filled = true;
    mag_db_error = false;
}

void Legacy_Read_Magnetic_DB_Binary() {
    mag_db_error = false;
    mag_db_error_message.Clear();
    int32_t unit = -1;
    Legacy_Get_Free_Unit(unit);
    vtlo::Unit_Status st;
    if (unit > 0) st = vtlo::Open_Unit(unit, Cache_Name, vtlo::Unit_Action::Read, vtlo::Unit_Form::Stream);
    if (unit <= 0 || !st.ok()) {
        Set_Error(std::string("     Error opening the data base: ") + Cache_Name);
        return;
    }
    std::vector<unsigned char> data;
    for (;;) {
        unsigned char chunk[65536];
        std::size_t got = 0;
        st = vtlo::Read_Bytes(unit, chunk, sizeof chunk, &got);
        // Appended before the status is tested, because the read that reports the end of the file
        // may still have delivered bytes.
        data.insert(data.end(), chunk, chunk + got);
        if (!st.ok()) break;
    }
    vtlo::Close_Unit(unit);
    // The loop ends at the end of the file as well as on a failure, and error() tells the two
    // apart.
    if (st.error()) {
        Set_Error(std::string(" Error reading the data base: ") + Cache_Name);
        return;
    }
    if (!mag_db_allocated) Legacy_Magnetic_DB_Tables();
    if (!mag_db_allocated) {
        Set_Error(" Not enough memory for the magnetic database");
        return;
    }

    filled = false;
    Byte_Reader rd(data);
    auto point_section = [&](auto& ops) {
        for (Point_Op& op : ops) {
            // The number is read to move past its four bytes; the place in the table again decides
            // which operator this is.
            int32_t number = 0;
            if (!rd.Get(number) || !rd.Get(op.label) || !rd.Get(op.text) || !rd.Get(op.matrix)) return false;
        }
        return true;
    };
    // The cache has no section marks, so the order alone tells the tables apart: nonhexagonal
    // first, then hexagonal, as the writer puts them.
    if (!point_section(tables->nonhex) || !point_section(tables->hex)) return;
    for (int32_t g = 1; g <= Mag_DB_Groups; ++g) {
        Group& gr = tables->groups[static_cast<std::size_t>(g - 1)];
        if (!rd.Get(gr.bns_parts) || !rd.Get(gr.bns_number) || !rd.Get(gr.bns_symbol) || !rd.Get(gr.og_parts) ||
            !rd.Get(gr.og_number) || !rd.Get(gr.og_symbol) || !rd.Get(gr.type))
            return;
        // The condition must match the one in the writer. Reading this part for another type would
        // shift the rest of the file by 13 integers, or 52 bytes.
        if (gr.type == 4 && (!rd.Get(gr.og_bns_matrix) || !rd.Get(gr.og_bns_origin) || !rd.Get(gr.og_bns_denom)))
            return;
        if (!rd.Description_Block(gr, gr.bns, g)) return;
        if (gr.type == 4) {
            if (!rd.Description_Block(gr, gr.og, g)) return;
        } else {
            gr.og = Description{};
        }
    }
    filled = true;
}

void Legacy_Save_Magnetic_DB_Binary() {
    mag_db_error = false;
    mag_db_error_message.Clear();
    if (!mag_db_allocated || !tables) {
        Set_Error(" The magnetic database has not been read");
        return;
    }
    std::string b;
    // The image is put together in memory and then written with one call. Reserving 4 MiB only
    // saves repeated growth; a larger image still fits.
    b.reserve(4u << 20);
    auto point_section = [&](const auto& ops) {
        int32_t i = 0;
        for (const Point_Op& op : ops) {
            // Numbers count from 1 in each of the two tables, as in the text file.
            Put(b, ++i);
            Put(b, op.label);
            Put(b, op.text);
            Put(b, op.matrix);
        }
    };
    point_section(tables->nonhex);
    point_section(tables->hex);
    for (const Group& gr : tables->groups) {
        Put(b, gr.bns_parts);
        Put(b, gr.bns_number);
        Put(b, gr.bns_symbol);
        Put(b, gr.og_parts);
        Put(b, gr.og_number);
        Put(b, gr.og_symbol);
        Put(b, gr.type);
        if (gr.type == 4) {
            Put(b, gr.og_bns_matrix);
            Put(b, gr.og_bns_origin);
            Put(b, gr.og_bns_denom);
        }
        Put_Description(b, gr, gr.bns);
        if (gr.type == 4) Put_Description(b, gr, gr.og);
    }

    // Written under a temporary name and renamed when complete.
    const std::string part = std::string(Cache_Name) + ".part";
    int32_t unit = -1;
    Legacy_Get_Free_Unit(unit);
    vtlo::Unit_Status st;
    if (unit > 0) {
        st = vtlo::Open_Unit(unit, part, vtlo::Unit_Action::Overwrite, vtlo::Unit_Form::Stream);
        if (st.ok()) st = vtlo::Write_Bytes(unit, b.data(), b.size());
        // The unit is closed even after a failed write. The closing status counts too, as buffered
        // data may be written only then, but an earlier error takes precedence.
        const vtlo::Unit_Status closed = vtlo::Close_Unit(unit);
        if (st.ok()) st = closed;
    }
    std::error_code ec;
    if (unit <= 0 || !st.ok()) {
        // The overloads with an error_code do not throw, so a failed removal does not keep the
        // message below from being set.
        std::filesystem::remove(part, ec);
        Set_Error(std::string(" Error writing the data base: ") + Cache_Name + " on unit " + std::to_string(unit));
        return;
    }
    // An existing cache of that name is replaced only here, so a failed write leaves the older one
    // as it was.
    std::filesystem::rename(part, Cache_Name, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        Set_Error(std::string(" Error writing the data base: ") + Cache_Name + " on unit " + std::to_string(unit));
    }
}

// ---- table readers ----

namespace {
const vtlo::Fixed_String& Blank(std::size_t n) {
    // Built once, at the first call, and handed out by reference. A caller passes the width of the
    // field it stands in for, so a missing entry has the same length as a real one; a width not
    // listed gives 14.
    static const vtlo::Fixed_String b1(1), b8(8), b10(10), b12(12), b14(14);
    switch (n) {
        case 1: return b1;
        case 8: return b8;
        case 10: return b10;
        case 12: return b12;
        default: return b14;
    }
}
}  // namespace

// From here on come the public readers. Their indices start at 1, and a bad index or missing
// tables give 0 or a blank string of the field's width, so 0 may mean either a stored zero or no
// entry.
vtlo::Fixed_String nonhex_op_label(int32_t i) {
    const Point_Op* p = Point(false, i);
    return p ? p->label : Blank(8);
}
vtlo::Fixed_String nonhex_op_text(int32_t i) {
    const Point_Op* p = Point(false, i);
    return p ? p->text : Blank(10);
}
int32_t nonhex_op_matrix(int32_t r, int32_t c, int32_t i) {
    const Point_Op* p = Point(false, i);
    return p ? M9(p->matrix, r, c) : 0;
}
vtlo::Fixed_String hex_op_label(int32_t i) {
    const Point_Op* p = Point(true, i);
    return p ? p->label : Blank(8);
}
vtlo::Fixed_String hex_op_text(int32_t i) {
    const Point_Op* p = Point(true, i);
    return p ? p->text : Blank(10);
}
int32_t hex_op_matrix(int32_t r, int32_t c, int32_t i) {
    const Point_Op* p = Point(true, i);
    return p ? M9(p->matrix, r, c) : 0;
}

vtlo::Fixed_String bns_number(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->bns_number : Blank(12);
}
int32_t bns_number_parts(int32_t k, int32_t g) {
    const Group* gr = G(g);
    return gr && In(k, 2) ? gr->bns_parts[static_cast<std::size_t>(k - 1)] : 0;
}
vtlo::Fixed_String bns_symbol(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->bns_symbol : Blank(14);
}
vtlo::Fixed_String og_number(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->og_number : Blank(12);
}
int32_t og_number_parts(int32_t k, int32_t g) {
    const Group* gr = G(g);
    return gr && In(k, 3) ? gr->og_parts[static_cast<std::size_t>(k - 1)] : 0;
}
vtlo::Fixed_String og_symbol(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->og_symbol : Blank(14);
}
int32_t mag_type(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->type : 0;
}
// The files give this matrix, the origin and the denominator for type 4 alone, so check mag_type
// before using them.
int32_t og_bns_matrix(int32_t r, int32_t c, int32_t g) {
    const Group* gr = G(g);
    return gr ? M9(gr->og_bns_matrix, r, c) : 0;
}
int32_t og_bns_origin(int32_t k, int32_t g) {
    const Group* gr = G(g);
    return gr && In(k, 3) ? gr->og_bns_origin[static_cast<std::size_t>(k - 1)] : 0;
}
int32_t og_bns_denom(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->og_bns_denom : 0;
}
// One count serves both the bns_op_ and the og_op_ readers; for type 4 it is the one from the
// second description.
int32_t op_count(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->op_count : 0;
}
int32_t wyckoff_count(int32_t g) {
    const Group* gr = G(g);
    return gr ? gr->wyckoff_count : 0;
}
// Gives the upper end of p for the position readers of this site, on the BNS side and, for type 4,
// on the OG side.
int32_t wyckoff_orbit_size(int32_t s, int32_t g) {
    const Group* gr = G(g);
    const Site* st = gr ? Site_Of(*gr, s) : nullptr;
    return st ? st->orbit_size : 0;
}
int32_t wyckoff_multiplicity(int32_t s, int32_t g) {
    const Group* gr = G(g);
    const Site* st = gr ? Site_Of(*gr, s) : nullptr;
    return st ? st->multiplicity : 0;
}
vtlo::Fixed_String wyckoff_letter(int32_t s, int32_t g) {
    const Group* gr = G(g);
    const Site* st = gr ? Site_Of(*gr, s) : nullptr;
    // letter is a single character without a terminator, so the view is given its length of 1.
    return st ? vtlo::Fixed_String(1, std::string_view(&st->letter, 1)) : Blank(1);
}

namespace {
// The og flag picks the side. For a group that is not type 4 the og description is empty, so the
// readers built on this return 0 without testing the type themselves.
const Description* Desc(int32_t g, bool og) {
    const Group* gr = G(g);
    if (!gr) return nullptr;
    return og ? &gr->og : &gr->bns;
}
int32_t Lattice_Count(int32_t g, bool og) {
    const Description* d = Desc(g, og);
    return d ? d->lattice_count : 0;
}
int32_t Lattice_Vector(int32_t k, int32_t j, int32_t g, bool og) {
    const Description* d = Desc(g, og);
    const Lattice* v = d ? Lat_Of(*d, j) : nullptr;
    return v && In(k, 3) ? v->v[static_cast<std::size_t>(k - 1)] : 0;
}
int32_t Lattice_Denom(int32_t j, int32_t g, bool og) {
    const Description* d = Desc(g, og);
    const Lattice* v = d ? Lat_Of(*d, j) : nullptr;
    return v ? v->denom : 0;
}
const Op* Op_At(int32_t j, int32_t g, bool og) {
    const Description* d = Desc(g, og);
    return d ? Op_Of(*d, j) : nullptr;
}
const Position* Pos_At(int32_t p, int32_t s, int32_t g, bool og) {
    const Description* d = Desc(g, og);
    return d ? Pos_Of(*d, p, s) : nullptr;
}
// i is not checked: callers pass 0 to 2 after testing k, or the constant 3.
int32_t Pos_Value(const Position* x, std::size_t i) { return x ? (*x)[i] : 0; }
int32_t Pos_Matrix(const Position* x, std::size_t base, int32_t r, int32_t c) {
    if (!x || !In(r, 3) || !In(c, 3)) return 0;
    // base is 4 for the coordinate matrix and 13 for the moment matrix, both column by column.
    // Moment row 3, column 2 is item 13 + 2 + 3 = 18, and the last item is 21.
    return (*x)[base + static_cast<std::size_t>((r - 1) + 3 * (c - 1))];
}
}  // namespace

int32_t bns_lattice_count(int32_t g) { return Lattice_Count(g, false); }
int32_t bns_lattice_vector(int32_t k, int32_t j, int32_t g) { return Lattice_Vector(k, j, g, false); }
int32_t bns_lattice_denom(int32_t j, int32_t g) { return Lattice_Denom(j, g, false); }
int32_t og_lattice_count(int32_t g) { return Lattice_Count(g, true); }
int32_t og_lattice_vector(int32_t k, int32_t j, int32_t g) { return Lattice_Vector(k, j, g, true); }
int32_t og_lattice_denom(int32_t j, int32_t g) { return Lattice_Denom(j, g, true); }

int32_t bns_op_point(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, false);
    return o ? o->point : 0;
}
// Gives a numerator only; the fraction needs bns_op_denom of the same operation, which is 0 for a
// missing one and so must be tested before dividing.
int32_t bns_op_translation(int32_t k, int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, false);
    return o && In(k, 3) ? o->t[static_cast<std::size_t>(k - 1)] : 0;
}
int32_t bns_op_denom(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, false);
    return o ? o->denom : 0;
}
int32_t bns_op_time_reversal(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, false);
    return o ? o->time_reversal : 0;
}
int32_t og_op_point(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, true);
    return o ? o->point : 0;
}
int32_t og_op_translation(int32_t k, int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, true);
    return o && In(k, 3) ? o->t[static_cast<std::size_t>(k - 1)] : 0;
}
int32_t og_op_denom(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, true);
    return o ? o->denom : 0;
}
int32_t og_op_time_reversal(int32_t j, int32_t g) {
    const Op* o = Op_At(j, g, true);
    return o ? o->time_reversal : 0;
}

int32_t bns_wyckoff_offset(int32_t k, int32_t p, int32_t s, int32_t g) {
    // k is tested before the cast, since k = 0 would turn into a huge index.
    return In(k, 3) ? Pos_Value(Pos_At(p, s, g, false), static_cast<std::size_t>(k - 1)) : 0;
}
// Item 3 is the common denominator of the three offsets, so an offset of 1 with denominator 4 is a
// quarter.
int32_t bns_wyckoff_denom(int32_t p, int32_t s, int32_t g) { return Pos_Value(Pos_At(p, s, g, false), 3); }
int32_t bns_wyckoff_matrix(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g) {
    return Pos_Matrix(Pos_At(p, s, g, false), 4, r, c);
}
int32_t bns_wyckoff_moment(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g) {
    return Pos_Matrix(Pos_At(p, s, g, false), 13, r, c);
}
// The og_ position readers differ from the bns_ ones only in the flag passed to Pos_At. The item
// numbers 3, 4 and 13 appear on both sides, so a change to the layout of Position has to be made
// in both.
int32_t og_wyckoff_offset(int32_t k, int32_t p, int32_t s, int32_t g) {
    return In(k, 3) ? Pos_Value(Pos_At(p, s, g, true), static_cast<std::size_t>(k - 1)) : 0;
}
int32_t og_wyckoff_denom(int32_t p, int32_t s, int32_t g) { return Pos_Value(Pos_At(p, s, g, true), 3); }
int32_t og_wyckoff_matrix(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g) {
    return Pos_Matrix(Pos_At(p, s, g, true), 4, r, c);
}
int32_t og_wyckoff_moment(int32_t r, int32_t c, int32_t p, int32_t s, int32_t g) {
    return Pos_Matrix(Pos_At(p, s, g, true), 13, r, c);
}

}  // namespace vtlo_legacy
