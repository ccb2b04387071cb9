// A space-group record appended to an unformatted sequential unit, in the
// layout Legacy_Read_Binary_SpaceGroup reads (see there): integers and
// logicals as 4 bytes little-endian (true -1), reals as IEEE single
// precision, texts at their full field width.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

// Gathers the bytes of one sequential record in the order its fields are appended. Nothing
// separates the fields, so the order and width of the calls are the whole layout and have to match
// the calls of the reader one for one.
class Record {
public:
    void Int(int32_t v) {
        // Shifting the unsigned copy puts the lowest byte first whatever the byte order of the
        // machine: 258 gives 02 01 00 00, and -1 gives four ff bytes.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xffu));
    }
    void Real(float v) { Int(std::bit_cast<int32_t>(v)); }
    void Logical(bool v) { Int(v ? -1 : 0); }
    // Exactly width bytes go out: a shorter text is filled with blanks and a longer one is cut, so
    // the fields after it keep their offsets.
    void Text(const vtlo::Fixed_String& s, std::size_t width) {
        const std::string_view v = s.View();
        for (std::size_t k = 0; k < width; ++k) bytes_.push_back(static_cast<unsigned char>(k < v.size() ? v[k] : ' '));
    }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

void Legacy_Write_Bin_SpaceGroup(const SPACE_GROUP_TYPE& spg, int32_t unit) {
    bool failed = false;
    // After the first failed write this does nothing more, so the message set is that of the first
    // failure. The loops below also test failed, to stop early.
    auto write = [&](const Record& r) {
        if (failed) return;
        if (!vtlo::Write_Record(unit, r.Bytes().data(), r.Bytes().size()).ok()) {
            failed = true;
            Legacy_Set_Symmetry_Error(" Error writing the space-group record on unit " + std::to_string(unit));
        }
    };

    Record first;
    first.Int(spg.numspg);
    first.Text(spg.spg_symb, 20);
    first.Text(spg.hall, 16);
    first.Text(spg.crystalsys, 12);
    first.Text(spg.laue, 5);
    first.Text(spg.pg, 5);
    first.Text(spg.info, 5);
    first.Text(spg.setting, 90);
    first.Logical(spg.hexagonal);
    first.Text(spg.spg_lat, 1);
    first.Text(spg.lattice_symbol, 2);
    first.Int(spg.num_lat);
    // The reader takes num_lat vectors here, so Cols() has to equal num_lat for the later fields
    // to line up.
    if (spg.lat_tr.Allocated())
        for (int32_t j = 1; j <= spg.lat_tr.Cols(); ++j)
            for (int i = 1; i <= 3; ++i) first.Real(i <= spg.lat_tr.Rows() ? spg.lat_tr(i, j) : 0.0f);
    first.Text(spg.bravais, 51);
    first.Text(spg.centre, 80);
    first.Int(spg.centred);
    for (float c : spg.centre_coord) first.Real(c);
    first.Int(spg.numops);
    first.Int(spg.multip);
    first.Int(spg.num_gen);
    write(first);

    // Each operator: rotation and translation, then its text. An entry the
    // arrays do not hold is written as zeros and blanks.
    for (int32_t m = 1; m <= spg.multip && !failed; ++m) {
        Record op;
        // multip alone fixes the number of records, because the reader expects two per operator
        // whatever the arrays hold.
        const bool held = m <= spg.symop.Size();
        // i runs fastest, so the rotation goes out column by column; swapping the loops would
        // transpose it on reading.
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) op.Int(held ? spg.symop(m).rot(i, j) : 0);
        for (int i = 0; i < 3; ++i) op.Real(held ? spg.symop(m).tr[static_cast<std::size_t>(i)] : 0.0f);
        write(op);
        Record text;
        text.Text(m <= spg.symb_op.Size() ? spg.symb_op(m) : vtlo::Fixed_String(50), 50);
        write(text);
    }

    Record asym;
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) asym.Real(spg.asym_unit(i, j));
    write(asym);

    int32_t num_orbit = spg.wyckoff.num_orbit;
    // The reader refuses a larger count. The loop below uses the capped value too, so count and
    // records agree.
    if (num_orbit > Legacy_Max_Orbits) num_orbit = Legacy_Max_Orbits;
    Record count;
    count.Int(num_orbit);
    write(count);
    for (int32_t k = 1; k <= num_orbit && !failed; ++k) {
        const ORBIT_TYPE& orb = spg.wyckoff.orbit[static_cast<std::size_t>(k - 1)];
        // The reader also refuses a negative number of positions or one above the maximum, hence
        // both limits.
        int32_t norb = orb.norb < 0 ? 0 : orb.norb;
        if (norb > Legacy_Max_Orbit_Positions) norb = Legacy_Max_Orbit_Positions;
        Record n;
        n.Int(norb);
        write(n);
        Record t;
        t.Text(orb.orbit_text, 40);
        write(t);
        for (int32_t j = 1; j <= norb && !failed; ++j) {
            Record p;
            p.Text(orb.str_orbit(static_cast<std::size_t>(j)), 40);
            write(p);
        }
    }
}

}  // namespace vtlo_legacy
