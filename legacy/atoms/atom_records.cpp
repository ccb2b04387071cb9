// Atom records and lists, the binary atom list and the species of labels.
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <algorithm>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

// Error state shared by the atom routines. It stays set until Legacy_Clear_Atom_Error is called,
// so clear it before a call whose outcome is to be tested.
bool atom_error_flag = false;
vtlo::Fixed_String atom_error_message{150};

void Legacy_Clear_Atom_Error() {
    atom_error_flag = false;
    atom_error_message.Clear();
}

namespace {

void Set_Atom_Error(std::string_view text) {
    atom_error_flag = true;
    atom_error_message = text;
}

// Allocates n initial atoms; false (array absent, num_atoms 0) when the
// allocation fails.
bool Allocate_Atoms(int32_t n, ATOM_LIST_TYPE& list) {
    // The count is set first and put back to 0 in both failure branches, so num_atoms = 0 tells a
    // caller without a status argument that a non-empty request failed.
    list.num_atoms = n;
    if (list.atoms.Allocated()) list.atoms.Deallocate();
    try {
        list.atoms.Allocate(n, ATOM_TYPE{});
    } catch (const std::bad_alloc&) {
        list.atoms.Deallocate();
        list.num_atoms = 0;
        return false;
    } catch (const std::length_error&) {
        list.atoms.Deallocate();
        list.num_atoms = 0;
        return false;
    }
    return true;
}

// Little-endian fields of a record.
class Record_Writer {
public:
    // Keeps a reference to the caller's buffer and appends to it, so the buffer must outlive the
    // writer and be cleared between records.
    explicit Record_Writer(std::vector<unsigned char>& out) : out_(out) {}
    void Text(const vtlo::Fixed_String& s) { out_.insert(out_.end(), s.Str().begin(), s.Str().end()); }
    void Int(int32_t v) { Word(static_cast<uint32_t>(v)); }
    void Real(float v) { Word(std::bit_cast<uint32_t>(v)); }
    // True is stored as -1, four bytes of FF. The reader looks only at the lowest bit, so it
    // accepts 1 as true as well.
    void Logical(bool v) { Int(v ? -1 : 0); }
    template <std::size_t N>
    void Reals(const std::array<float, N>& a) {
        for (float v : a) Real(v);
    }
    template <std::size_t N>
    void Ints(const std::array<int32_t, N>& a) {
        for (int32_t v : a) Int(v);
    }

private:
    void Word(uint32_t u) {
        // Shifting takes the lowest byte first whatever the byte order of the host: the value 1
        // becomes 01 00 00 00.
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<unsigned char>(u >> (8 * k)));
    }
    std::vector<unsigned char>& out_;
};

// Steps through a record with a running offset and does not check the length itself, so the caller
// must verify the record size before the first read.
class Record_Reader {
public:
    explicit Record_Reader(const std::vector<unsigned char>& in) : in_(in) {}
    void Text(vtlo::Fixed_String& s) {
        // Texts carry no length in the record; the destination's own fixed length says how many
        // bytes to take.
        const std::size_t n = s.Length();
        s = std::string_view(reinterpret_cast<const char*>(in_.data() + at_), n);
        at_ += n;
    }
    int32_t Int() { return static_cast<int32_t>(Word()); }
    float Real() { return std::bit_cast<float>(Word()); }
    bool Logical() { return (Int() & 1) != 0; }
    template <std::size_t N>
    void Reals(std::array<float, N>& a) {
        for (float& v : a) v = Real();
    }
    template <std::size_t N>
    void Ints(std::array<int32_t, N>& a) {
        for (int32_t& v : a) v = Int();
    }

private:
    uint32_t Word() {
        uint32_t u = 0;
        // The byte is widened to 32 unsigned bits before the shift, since a plain byte would be
        // promoted to int and a shift by 24 could reach its sign bit.
        for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(in_[at_ + static_cast<std::size_t>(k)]) << (8 * k);
        at_ += 4;
        return u;
    }
    const std::vector<unsigned char>& in_;
    std::size_t at_ = 0;
};

// One atom in file order (the record holds neither wyck nor the moments).
void Put_Atom(Record_Writer& w, const ATOM_TYPE& a) {
    // The order of these calls is the file format. A field added, removed or moved here needs the
    // same change in Get_Atom and in Legacy_Atom_Record_Bytes, which the reader compares with each
    // record's length.
    w.Text(a.label);
    w.Text(a.chem_symb);
    w.Text(a.sfac_symb);
    w.Logical(a.active);
    w.Int(a.species_code);
    w.Int(a.mult);
    w.Reals(a.x);
    w.Reals(a.x_std);
    w.Reals(a.x_multiplier);
    w.Ints(a.x_code);
    w.Real(a.occ);
    w.Real(a.occ_std);
    w.Real(a.occ_multiplier);
    w.Int(a.occ_code);
    w.Real(a.biso);
    w.Real(a.biso_std);
    w.Real(a.biso_multiplier);
    w.Int(a.biso_code);
    w.Text(a.u_type);
    w.Text(a.th_type);
    w.Reals(a.u);
    w.Reals(a.u_std);
    w.Real(a.u_equiv);
    w.Reals(a.u_multiplier);
    w.Ints(a.u_code);
    w.Real(a.charge);
    w.Real(a.moment);
    w.Ints(a.ind);
    w.Int(a.num_var);
    w.Reals(a.var_free);
    w.Reals(a.var_free_multiplier);
    w.Ints(a.var_free_code);
    w.Text(a.info);
}

// Mirrors Put_Atom call for call. Fields that the record does not hold are left alone, so in a
// freshly allocated list they keep their defaults.
void Get_Atom(Record_Reader& r, ATOM_TYPE& a) {
    r.Text(a.label);
    r.Text(a.chem_symb);
    r.Text(a.sfac_symb);
    a.active = r.Logical();
    a.species_code = r.Int();
    a.mult = r.Int();
    r.Reals(a.x);
    r.Reals(a.x_std);
    r.Reals(a.x_multiplier);
    r.Ints(a.x_code);
    a.occ = r.Real();
    a.occ_std = r.Real();
    a.occ_multiplier = r.Real();
    a.occ_code = r.Int();
    a.biso = r.Real();
    a.biso_std = r.Real();
    a.biso_multiplier = r.Real();
    a.biso_code = r.Int();
    r.Text(a.u_type);
    r.Text(a.th_type);
    r.Reals(a.u);
    r.Reals(a.u_std);
    a.u_equiv = r.Real();
    r.Reals(a.u_multiplier);
    r.Ints(a.u_code);
    a.charge = r.Real();
    a.moment = r.Real();
    r.Ints(a.ind);
    a.num_var = r.Int();
    r.Reals(a.var_free);
    r.Reals(a.var_free_multiplier);
    r.Ints(a.var_free_code);
    r.Text(a.info);
}

// The species part of a label: the text before its first "_"; found false
// when there is none.
std::string_view Species_Part(std::string_view label, bool& found) {
    // "FE_1" gives "FE". A label that starts with "_" gives an empty part with found still true.
    const std::size_t p = label.find('_');
    found = p != std::string_view::npos;
    return found ? label.substr(0, p) : label;
}

// Whether s equals the first len(s) characters of the 4-character field
// (a part longer than the field is compared on its first 4 characters).
bool Matches_Field(std::string_view s, std::string_view field) {
    // "MANGAN" is cut to "MANG" before the comparison. Since only the length of s is compared, "F"
    // matches the field "FE  ", and an empty part matches any field.
    s = s.substr(0, std::min<std::size_t>(s.size(), 4));
    return field.substr(0, s.size()) == s;
}

}  // namespace

void Legacy_Init_Atom(ATOM_TYPE& atom) { atom = ATOM_TYPE{}; }

// The status pointer may be null; otherwise it receives 0 on success and -1 when the allocation
// failed.
void Legacy_Allocate_Atom_List(const int32_t& n, ATOM_LIST_TYPE& list, int32_t* status) {
    if (status) *status = 0;
    if (!Allocate_Atoms(n, list) && status) *status = -1;
}

// The unnamed last argument is ignored. Callers detect a failure from num_atoms, as
// Legacy_Expand_Atom_List does.
void Legacy_Allocate_Atom_List_2(const int32_t& n, ATOM_LIST_TYPE& list, const void*) { Allocate_Atoms(n, list); }

void Legacy_Copy_Atom_List(const ATOM_LIST_TYPE& source, ATOM_LIST_TYPE& destination) {
    // Copying a list onto itself has to stop here, because the next step releases the
    // destination's atoms.
    if (&source == &destination) return;
    destination.atoms.Deallocate();
    destination.num_atoms = 0;
    const int32_t n = source.atoms.Allocated() ? std::min(source.num_atoms, source.atoms.Size()) : 0;
    if (!Allocate_Atoms(source.num_atoms, destination)) return;
    // Only atoms the source really holds are copied; if its count is larger, the rest of the
    // destination stays at default atoms.
    for (int32_t k = 1; k <= n; ++k) destination.atoms(k) = source.atoms(k);
}

void Legacy_Free_Array(ATOM_LIST_TYPE& list) {
    if (list.atoms.Allocated()) list.atoms.Deallocate();
}

void Legacy_Atom_List_U_Equiv(const LEGACY_CELL_TYPE& cell, ATOM_LIST_TYPE& list) {
    if (!list.atoms.Allocated()) return;
    const int32_t n = std::min(list.num_atoms, list.atoms.Size());
    for (int32_t k = 1; k <= n; ++k) list.atoms(k).u_equiv = Legacy_U_Equiv(cell, list.atoms(k).u);
}

// Writes one 4-byte record with the count, then one record per atom. The first failed write sets
// the shared error message and ends the routine, so records already written stay in the file.
void Legacy_Write_Bin_Atom_List(const ATOM_LIST_TYPE& list, const int32_t& unit) {
    std::vector<unsigned char> rec;
    Record_Writer w(rec);
    w.Int(list.num_atoms);
    auto failed = [&](const vtlo::Unit_Status& st) {
        if (st.ok()) return false;
        Set_Atom_Error(" Error writing the binary atom list on unit " + std::to_string(unit));
        return true;
    };
    if (failed(vtlo::Write_Record(unit, rec.data(), rec.size()))) return;
    const int32_t n = list.atoms.Allocated() ? std::min(list.num_atoms, list.atoms.Size()) : 0;
    for (int32_t k = 1; k <= n; ++k) {
        // The writer appends to this same buffer, so without the clear each record would also
        // contain the ones before it.
        rec.clear();
        Put_Atom(w, list.atoms(k));
        if (failed(vtlo::Write_Record(unit, rec.data(), rec.size()))) return;
    }
}

// ok turns true only after the last atom is read. A failure partway leaves the list allocated,
// with the atoms read so far followed by default ones.
void Legacy_Read_Bin_Atom_List(ATOM_LIST_TYPE& list, const int32_t& unit, bool& ok) {
    ok = false;
    std::vector<unsigned char> rec;
    // The count takes 4 bytes, and the reader does not check bounds, so a shorter record is
    // refused here.
    if (!vtlo::Read_Record(unit, rec).ok() || rec.size() < 4) return;
    int32_t n = 0;
    {
        Record_Reader r(rec);
        n = r.Int();
    }
    // A count of zero or less returns with ok false and the list untouched.
    if (n <= 0) return;
    // Each atom takes its record and 8 bytes of frame: a count the file cannot
    // hold is refused before anything is sized by it.
    const std::string file = vtlo::Unit_File_Name(unit);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Dividing the file size, instead of multiplying the count by the record size, avoids any
    // overflow for a huge count.
    if (ec || static_cast<uintmax_t>(n) > size / (Legacy_Atom_Record_Bytes + 8)) return;
    if (!Allocate_Atoms(n, list)) return;
    for (int32_t k = 1; k <= n; ++k) {
        // The length must match exactly, since Get_Atom reads a fixed number of bytes.
        if (!vtlo::Read_Record(unit, rec).ok() || rec.size() != Legacy_Atom_Record_Bytes) return;
        Record_Reader r(rec);
        Get_Atom(r, list.atoms(k));
    }
    ok = true;
}

// Builds an 8-character key from two 4-character fields padded with blanks: "FE_1" and "O_2" give
// "FE  O   ". A label without "_" contributes its first 4 characters, so "Fe12a" gives "Fe12".
std::string Legacy_Species_Pair(std::string_view label_1, std::string_view label_2) {
    std::string out(8, ' ');
    auto fill = [&](std::string_view label, std::size_t at) {
        bool found = false;
        const std::string_view s = Species_Part(label, found);
        const std::string_view part = found ? s : label;
        for (std::size_t k = 0; k < 4 && k < part.size(); ++k) out[at + k] = part[k];
    };
    fill(label_1, 0);
    fill(label_2, 4);
    return out;
}

// Tests the two species against the pair in either order: labels "FE_1" and "O_2" match both "FE
// O   " and "O   FE  ". A label without "_" never matches here, although Legacy_Species_Pair
// accepts one.
bool Legacy_Match_Species_Pair(std::string_view label_1, std::string_view label_2, std::string_view pair) {
    bool f1 = false, f2 = false;
    const std::string_view s = Species_Part(label_1, f1);
    const std::string_view t = Species_Part(label_2, f2);
    if (!f1 || !f2) return false;
    // Bringing the pair to 8 characters first ensures that both 4-character fields exist even when
    // a shorter text is passed.
    const std::string p = vtlo::Fixed_Text(pair, 8);
    const std::string_view first = std::string_view(p).substr(0, 4);
    const std::string_view second = std::string_view(p).substr(4, 4);
    if (Matches_Field(s, first) && Matches_Field(t, second)) return true;
    return Matches_Field(s, second) && Matches_Field(t, first);
}

}  // namespace vtlo_legacy
