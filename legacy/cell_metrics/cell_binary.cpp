// The cell record as one 298-byte record of an unformatted sequential unit.
#include <bit>
#include <cstring>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_units.h"

namespace vtlo_legacy {

namespace {

// 74 floats of 4 bytes (six runs of 3, six of 9, two single values) take 296 bytes, and the two
// CarType characters fill the last 2.
constexpr std::size_t Record_Bytes = 298;

void Put_Float(unsigned char* p, float x) {
    const uint32_t u = std::bit_cast<uint32_t>(x);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(u >> (8 * k));
}
float Get_Float(const unsigned char* p) {
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(p[k]) << (8 * k);
    return std::bit_cast<float>(u);
}

// The record's floats in file order: each field as a run of floats.
struct Field {
    float* data;
    std::size_t count;
};
// Writer and reader both walk this table, so its order is the file layout. The pointers refer into
// c, which must outlive them; the const_cast lets one Field serve a const cell, through which
// nothing may be stored.
template <class Cell>
std::array<Field, 14> Float_Fields(Cell& c) {
    auto f = [](auto& x, std::size_t n) { return Field{const_cast<float*>(x.data()), n}; };
    return {f(c.cell, 3),        f(c.ang, 3),        f(c.scell, 3),       f(c.sang, 3), f(c.rcell, 3),
            f(c.rang, 3),        f(c.GD, 9),         f(c.GR, 9),          f(c.Cr_Orth_cel, 9),
            f(c.Orth_Cr_cel, 9), f(c.BL_M, 9),       f(c.BL_Minv, 9),
            Field{const_cast<float*>(&c.vol), 1},   Field{const_cast<float*>(&c.rvol), 1}};
}

}  // namespace

void Legacy_Write_Bin_Crystal_Cell(const LEGACY_CELL_TYPE& celda, const int32_t& lun) {
    std::array<unsigned char, Record_Bytes> rec{};
    std::size_t at = 0;
    for (const Field& fd : Float_Fields(celda))
        for (std::size_t k = 0; k < fd.count; ++k, at += 4) Put_Float(rec.data() + at, fd.data[k]);
    // The loop has left at at 296.
    rec[at] = static_cast<unsigned char>(celda.CarType(1));
    rec[at + 1] = static_cast<unsigned char>(celda.CarType(2));
    if (!vtlo::Write_Record(lun, rec.data(), rec.size()).ok())
        cell_detail::Set_Cell_Error(" Error writing the binary cell record");
}

void Legacy_Read_Bin_Crystal_Cell(LEGACY_CELL_TYPE& celda, const int32_t& lun, bool& ok) {
    std::array<unsigned char, Record_Bytes> rec{};
    std::size_t got = 0;
    const vtlo::Unit_Status st = vtlo::Read_Record_Head(lun, rec.data(), rec.size(), got);
    // Whole fields only, in file order, as far as the bytes read reach.
    std::size_t at = 0;
    for (const Field& fd : Float_Fields(celda)) {
        // A run that is not wholly present ends the loop, and later fields keep their old values.
        // With 100 bytes, the six 3-float runs (72 bytes) are stored, but GD would need 108.
        if (at + 4 * fd.count > got) break;
        for (std::size_t k = 0; k < fd.count; ++k, at += 4) fd.data[k] = Get_Float(rec.data() + at);
    }
    if (got == Record_Bytes) {
        const char code[2] = {static_cast<char>(rec[at]), static_cast<char>(rec[at + 1])};
        celda.CarType = std::string_view(code, 2);
    }
    // When ok is false, celda may already be partly overwritten.
    ok = st.ok() && got == Record_Bytes;
}

}  // namespace vtlo_legacy
