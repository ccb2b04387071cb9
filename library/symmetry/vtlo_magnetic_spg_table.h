// Built-in table of the 1651 magnetic space groups (Shubnikov groups).
//
// Magnetic_Spg_Table holds one record of 195 characters per group, in the
// order of the OG numbering (record n is the group whose OG serial number is
// n). A record is seven blank-padded text fields laid end to end:
//
//   field       characters  width  content
//   bns_num        1-7         7   BNS number "G.S"
//   bns_symb       8-19       12   BNS symbol ("P_c2_12_12_1")
//   og_num        20-30       11   OG number "G.K.N"
//   og_symb       31-44       14   OG symbol
//   uni           45-71       27   UNI symbol ("P2_12_12_1.1'_I[I2_12_12_1]")
//   mhall         72-91       20   magnetic Hall symbol ("P 2' -2'")
//   generators    92-195     104   generator list ("-x,y,z,-1;x,-y,z,1")
//
// BNS_to_OG(s) is the record of the group that stands s-th in BNS order
// (ascending BNS number as the integer pair G, S).
//
// The records are constant data compiled into the library. The table keeps
// its fill routine and done flag: the flag is false when the process starts
// and true once Set_Magnetic_Spg_Table has run; every reader below calls the
// fill routine before it reads. The flag is atomic, so any thread may read.
// The searches write no message and leave Lib_Error untouched: no match is an
// index 0 or an empty text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "symmetry/vtlo_spg_tables.h"

namespace vtlo {

inline constexpr int Num_Magnetic_Groups = 1651;
inline constexpr std::size_t Magnetic_Spg_Rec_Len = 195;

// Start (1-based character position) and width of each field of a record.
enum class Mag_Field : int { bns_num, bns_symb, og_num, og_symb, uni, mhall, generators };
inline constexpr int Mag_Field_Start[7] = {1, 8, 20, 31, 45, 72, 92};
inline constexpr int Mag_Field_Width[7] = {7, 12, 11, 14, 27, 20, 104};

// One record of the table: the 195 characters, and each field either at its
// full blank-padded width or (the plain accessors) without the padding.
class MAGNETIC_SPG_RECORD {
public:
    constexpr MAGNETIC_SPG_RECORD() = default;
    constexpr explicit MAGNETIC_SPG_RECORD(std::string_view rec) : rec_(rec) {}

    // The whole record, 195 characters (empty for the record of a bad index).
    constexpr std::string_view text() const { return rec_; }
    constexpr bool empty() const { return rec_.empty(); }

    // Field f at its full width, blank-padded.
    std::string_view padded(Mag_Field f) const;
    // Field f without its trailing blanks.
    std::string_view field(Mag_Field f) const;

    std::string_view bns_num() const { return field(Mag_Field::bns_num); }
    std::string_view bns_symb() const { return field(Mag_Field::bns_symb); }
    std::string_view og_num() const { return field(Mag_Field::og_num); }
    std::string_view og_symb() const { return field(Mag_Field::og_symb); }
    std::string_view uni() const { return field(Mag_Field::uni); }
    std::string_view mhall() const { return field(Mag_Field::mhall); }
    std::string_view generators() const { return field(Mag_Field::generators); }

private:
    std::string_view rec_;
};

// The table: Magnetic_Spg_Table(n), n = 1 to 1651, is record n. An index
// outside 1..1651 gives an empty record (every field empty).
class MAGNETIC_SPG_TABLE_TYPE {
public:
    static constexpr int size() { return Num_Magnetic_Groups; }
    MAGNETIC_SPG_RECORD operator()(int n) const;
};
extern const MAGNETIC_SPG_TABLE_TYPE Magnetic_Spg_Table;

// BNS_to_OG(s), s = 1 to 1651: the record index of the s-th group in BNS
// order. A permutation of 1..1651, constant data.
extern const Const_Table<int32_t> BNS_to_OG;

// False at process start, true after the first Set_Magnetic_Spg_Table.
extern std::atomic<bool> Magnetic_Spg_Table_Filled;

// Fills the table on its first call; later calls return at once and leave
// the table untouched.
void Set_Magnetic_Spg_Table();

// The record index (1..1651) whose bns_symb equals the key, 0 when none.
// Trailing blanks of either side do not count; letter case and leading
// blanks do.
int32_t Search_Magnetic_BNS_Symbol(std::string_view key);

// The record index whose uni equals the UNI key of the text, 0 when none.
// The key is the text after a leading "UNI", left-justified, or the part of
// the text before "UNI" when "UNI" stands later; a text without "UNI" is the
// key itself. Trailing blanks do not count; letter case does.
int32_t Search_Magnetic_UNI_Symbol(std::string_view text);

// The UNI key of a text, as Search_Magnetic_UNI_Symbol takes it.
std::string_view Magnetic_UNI_Key(std::string_view text);

// The magnetic Hall symbol of the group whose BNS symbol is the key (empty
// when none), for the callers that build a group from a BNS symbol.
std::string Magnetic_Hall_From_BNS(std::string_view bns_symb);

// The generator list of the group whose UNI symbol the text names (empty when
// none), for the callers that build a group from a UNI symbol.
std::string Magnetic_Generators_From_UNI(std::string_view text);

}  // namespace vtlo
