// Access to the built-in magnetic space-group table: records, fields, the
// BNS-order index and the two key searches. The records themselves are the
// generated constant block of vtlo_magnetic_spg_table.cpp.
#include "symmetry/vtlo_magnetic_spg_table.h"

#include "runtime/vtlo_text.h"

namespace vtlo {

namespace magnetic_spg_detail {
extern const char Magnetic_Spg_Block[Num_Magnetic_Groups * Magnetic_Spg_Rec_Len + 1];
extern const int32_t BNS_To_OG_Data[Num_Magnetic_Groups];
}  // namespace magnetic_spg_detail

namespace {

// Finds the first record whose field f equals the key, trailing blanks of
// both sides ignored.
int32_t Search_Field(Mag_Field f, std::string_view key) {
    Set_Magnetic_Spg_Table();
    const std::string_view k = Trim_Right(key);
    if (k.size() > static_cast<std::size_t>(Mag_Field_Width[static_cast<int>(f)])) return 0;
    for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
        if (Magnetic_Spg_Table(n).field(f) == k) return n;
    }
    return 0;
}

}  // namespace

std::atomic<bool> Magnetic_Spg_Table_Filled{false};

const MAGNETIC_SPG_TABLE_TYPE Magnetic_Spg_Table{};

const Const_Table<int32_t> BNS_to_OG(magnetic_spg_detail::BNS_To_OG_Data, Num_Magnetic_Groups);

void Set_Magnetic_Spg_Table() {
    // The records are constant data: filling is marking the table as ready.
    if (Magnetic_Spg_Table_Filled.load(std::memory_order_acquire)) return;
    Magnetic_Spg_Table_Filled.store(true, std::memory_order_release);
}

MAGNETIC_SPG_RECORD MAGNETIC_SPG_TABLE_TYPE::operator()(int n) const {
    Set_Magnetic_Spg_Table();
    if (n < 1 || n > Num_Magnetic_Groups) return MAGNETIC_SPG_RECORD{};
    return MAGNETIC_SPG_RECORD(std::string_view(
        magnetic_spg_detail::Magnetic_Spg_Block + static_cast<std::size_t>(n - 1) * Magnetic_Spg_Rec_Len,
        Magnetic_Spg_Rec_Len));
}

std::string_view MAGNETIC_SPG_RECORD::padded(Mag_Field f) const {
    if (rec_.size() != Magnetic_Spg_Rec_Len) return {};
    const int i = static_cast<int>(f);
    return rec_.substr(static_cast<std::size_t>(Mag_Field_Start[i] - 1),
                       static_cast<std::size_t>(Mag_Field_Width[i]));
}

std::string_view MAGNETIC_SPG_RECORD::field(Mag_Field f) const { return Trim_Right(padded(f)); }

int32_t Search_Magnetic_BNS_Symbol(std::string_view key) { return Search_Field(Mag_Field::bns_symb, key); }

std::string_view Magnetic_UNI_Key(std::string_view text) {
    const std::size_t p = text.find("UNI");
    if (p == std::string_view::npos) return text;
    if (p == 0) {
        return Trim_Left(text.substr(3));
    }
    return text.substr(0, p);
}

int32_t Search_Magnetic_UNI_Symbol(std::string_view text) {
    return Search_Field(Mag_Field::uni, Magnetic_UNI_Key(text));
}

std::string Magnetic_Hall_From_BNS(std::string_view bns_symb) {
    const int32_t n = Search_Magnetic_BNS_Symbol(bns_symb);
    if (n == 0) return {};
    return std::string(Magnetic_Spg_Table(n).mhall());
}

std::string Magnetic_Generators_From_UNI(std::string_view text) {
    const int32_t n = Search_Magnetic_UNI_Symbol(text);
    if (n == 0) return {};
    return std::string(Magnetic_Spg_Table(n).generators());
}

}  // namespace vtlo
