// A space-group record read back from an unformatted sequential unit.
//
// Layout, one framed record per line (integers and logicals 4 bytes
// little-endian, a logical true when its lowest bit is set, reals single
// precision, texts blank-padded to their field width):
//   numspg, spg_symb(20), hall(16), crystalsys(12), laue(5), pg(5), info(5),
//     setting(90), hexagonal, spg_lat(1), lattice_symbol(2), num_lat,
//     lat_tr(3 x num_lat), bravais(51), centre(80), centred,
//     centre_coord(3), numops, multip, num_gen
//   per operator: its rotation (9 integers, column by column) and translation (3 reals)
//   per operator: its text symb_op(50)
//   asym_unit (3 x 2 reals, column by column)
//   num_orbit
//   per orbit: norb; its orbit_text(40); one record per position str_orbit(40)
// Items past those asked for in a record are skipped.
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

// Reads fields from one record in order; a read past its end fails.
class Record_Reader {
public:
    explicit Record_Reader(const std::vector<unsigned char>& r) : r_(r) {}
    bool Room(std::size_t n) const { return at_ + n <= r_.size(); }
    std::size_t Left() const { return r_.size() - at_; }
    bool Int(int32_t& v) {
        if (!Room(4)) return false;
        uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(r_[at_ + static_cast<std::size_t>(k)]) << (8 * k);
        at_ += 4;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool Real(float& v) {
        int32_t i = 0;
        if (!Int(i)) return false;
        v = std::bit_cast<float>(i);
        return true;
    }
    bool Logical(bool& v) {
        int32_t i = 0;
        if (!Int(i)) return false;
        v = (i & 1) != 0;
        return true;
    }
    bool Text(vtlo::Fixed_String& s, std::size_t width) {
        if (!Room(width)) return false;
        s = std::string_view(reinterpret_cast<const char*>(r_.data() + at_), width);
        at_ += width;
        return true;
    }

private:
    const std::vector<unsigned char>& r_;
    std::size_t at_ = 0;
};

}  // namespace

void Legacy_Read_Binary_SpaceGroup(SPACE_GROUP_TYPE& spg, int32_t unit, bool& ok) {
    Legacy_Reset_SpaceGroup(spg);
    ok = false;
    std::vector<unsigned char> rec;
    auto next = [&] { return vtlo::Read_Record(unit, rec).ok(); };

    // Record 1: the scalars, the centring and the counts.
    if (!next()) return;
    {
        Record_Reader r(rec);
        if (!r.Int(spg.numspg) || !r.Text(spg.spg_symb, 20) || !r.Text(spg.hall, 16) ||
            !r.Text(spg.crystalsys, 12) || !r.Text(spg.laue, 5) || !r.Text(spg.pg, 5) || !r.Text(spg.info, 5) ||
            !r.Text(spg.setting, 90) || !r.Logical(spg.hexagonal) || !r.Text(spg.spg_lat, 1) ||
            !r.Text(spg.lattice_symbol, 2) || !r.Int(spg.num_lat))
            return;
        // The centring vectors and the fields after them must lie in this record.
        constexpr std::size_t after = 51 + 80 + 4 + 12 + 4 + 4 + 4;
        if (spg.num_lat < 0 || static_cast<uint64_t>(spg.num_lat) * 12u + after > r.Left()) return;
        spg.lat_tr.Allocate(3, spg.num_lat);
        for (int32_t j = 1; j <= spg.num_lat; ++j)
            for (int i = 1; i <= 3; ++i) r.Real(spg.lat_tr(i, j));
        r.Text(spg.bravais, 51);
        r.Text(spg.centre, 80);
        r.Int(spg.centred);
        for (float& c : spg.centre_coord) r.Real(c);
        r.Int(spg.numops);
        r.Int(spg.multip);
        r.Int(spg.num_gen);
    }
    // No more operators than 48 per centring vector.
    const int64_t most = 48 * static_cast<int64_t>(spg.num_lat > 0 ? spg.num_lat : 1);
    if (spg.multip < 0 || spg.multip > most) return;
    spg.symop.Allocate(spg.multip);
    spg.symb_op.Allocate(spg.multip);
    for (int32_t k = 1; k <= spg.multip; ++k) {
        if (!next()) return;
        Record_Reader r(rec);
        if (!r.Room(48)) return;
        SYM_OPER_TYPE& op = spg.symop(k);
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) r.Int(op.rot(i, j));
        for (float& t : op.tr) r.Real(t);
        if (!next()) return;
        Record_Reader s(rec);
        if (!s.Text(spg.symb_op(k), 50)) return;
    }

    if (!next()) return;
    {
        Record_Reader r(rec);
        if (!r.Room(24)) return;
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 3; ++i) r.Real(spg.asym_unit(i, j));
    }
    int32_t num_orbit = 0;
    if (!next()) return;
    {
        Record_Reader r(rec);
        if (!r.Int(num_orbit)) return;
    }
    if (num_orbit > Legacy_Max_Orbits) return;
    // A count of 0 or less ends the file: the record holds no orbit.
    spg.wyckoff.num_orbit = num_orbit > 0 ? num_orbit : 0;
    for (int32_t k = 1; k <= num_orbit; ++k) {
        ORBIT_TYPE& orb = spg.wyckoff.orbit[static_cast<std::size_t>(k - 1)];
        int32_t norb = 0;
        if (!next()) return;
        {
            Record_Reader r(rec);
            if (!r.Int(norb)) return;
        }
        if (norb < 0 || norb > Legacy_Max_Orbit_Positions) return;
        orb.norb = norb;
        if (!next()) return;
        {
            Record_Reader r(rec);
            if (!r.Text(orb.orbit_text, 40)) return;
        }
        for (int32_t j = 1; j <= norb; ++j) {
            if (!next()) return;
            Record_Reader r(rec);
            if (!r.Text(orb.str_orbit(static_cast<std::size_t>(j)), 40)) return;
        }
    }
    ok = true;
}

}  // namespace vtlo_legacy
