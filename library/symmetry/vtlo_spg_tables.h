// Built-in space-group tables and their lookups: the 612 space-group settings,
// the lookup of a space-group number or symbol in them with the compact
// Hermann-Mauguin converters, the generator strings of the 230 standard
// settings, and the Schoenflies and Wyckoff reference tables.
//
// Every table is constant data compiled into the library. Each keeps its fill
// routine and, where it has one, its flag: the flag is false when the process
// starts and true once the fill routine has run. A reader calls the fill
// routine before its first access, as it would for a table filled on demand;
// the contents are the same before and after. The flags are atomic, so the
// fill routines and the readers may run on any thread.
//
// Tables are indexed from 1, as table(i). Text fields that are blank-padded in
// the record layout are held without their padding (an empty text is an
// all-blank field), except the fixed-column records of the Schoenflies and
// generator tables, whose character positions are their layout: those are
// held at their full width.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace vtlo {

// A read-only table of constant records, indexed 1 to size().
template <class T>
class Const_Table {
public:
    constexpr Const_Table(const T* rows, int n) : p_(rows), n_(n) {}
    constexpr int size() const { return n_; }
    constexpr const T& operator()(int i) const { return p_[i - 1]; }
    constexpr const T* begin() const { return p_; }
    constexpr const T* end() const { return p_ + n_; }

private:
    const T* p_;
    int n_;
};

// ---------------------------------------------------------------------------
// Space-group settings table
// ---------------------------------------------------------------------------

inline constexpr int Num_Spg_Settings = 612;

// Field widths of the record layout (the texts held are at most this long).
inline constexpr std::size_t Spg_HM_Len = 12;
inline constexpr std::size_t Spg_Hall_Len = 16;
inline constexpr std::size_t Spg_Setting_Len = 5;

// One setting of one space-group type.
struct SPG_SETTING_TYPE {
    int32_t num = 0;                    // space-group number, 1 to 230
    std::string_view hm_symb;           // Hermann-Mauguin symbol, upper case ("P 21/C", "R 3:R")
    std::string_view hall_symb;         // Hall symbol, case significant ("-P 2ybc")
    int32_t laue_code = 0;              // Laue class 1 to 14
    int32_t pg_code = 0;                // point group 1 to 39
    std::array<int32_t, 6> asu{};       // box: lower x, y, z, upper x, y, z in 1/24 of the edges
    std::string_view setting_code;      // setting label ("b", "-a3", "1cab", "H"), empty for none
};

// The 612 settings, Spg_Settings_Table(1) to Spg_Settings_Table(612), in the
// table order the lookups rely on (numbers never decrease; blocks 1-14,
// 15-162, 163-409, 410-494, 495-553, 554-612).
extern const Const_Table<SPG_SETTING_TYPE> Spg_Settings_Table;

// False at process start, true after the first Set_Spg_Settings_Table.
extern std::atomic<bool> Spg_Settings_Filled;

// Fills the settings table on its first call; later calls return at once.
void Set_Spg_Settings_Table();

// ---------------------------------------------------------------------------
// Space-group symbol lookup
// ---------------------------------------------------------------------------

// Looks a text up in the settings table: a space-group number 1 to 230 (its
// standard setting; the number is the whole text, a sign and digits with
// blanks and tabs around them and a "/" that ends it, so "14 P21/c", "14,"
// and "2,junk_" name no group), a Hermann-Mauguin symbol ("P 21/c"), a Hall
// symbol ("-P 2ybc", case significant) or a compact Hermann-Mauguin symbol
// ("P2_1/c"). Trailing blanks of the text never matter; leading blanks do
// (only the number reading skips them). Each output that is given is always
// written, also when nothing is found: the Hermann-Mauguin symbol, the Hall
// symbol, the number (0 when nothing was found) and the compact symbol, each
// text without trailing blanks. Nothing found: the symbol holds
// Get_HM_from_Compact of the upper-cased text ("Not defined" for a blank
// text), the Hall symbol the text without trailing blanks, the compact symbol
// is empty. Never touches Lib_Error.
void Get_Spg_Symbols(std::string_view text, std::string* hm = nullptr, std::string* hall = nullptr,
                     int32_t* num = nullptr, std::string* compact = nullptr);

// "P 21/C" -> "P2_1/C": screw axes written with an underscore, blanks removed
// (the symbol is taken to its first 40 characters).
std::string Get_Compact_HM(std::string_view hm);

// "P2_1/C" -> "P 21/C": the blank-separated form of a compact symbol (taken
// to its first 20 characters, upper-cased). An origin or axes suffix stays
// attached ("PNNN:1" -> "P N N N:1"). A blank text gives "Not defined".
std::string Get_HM_from_Compact(std::string_view compact);

// ---------------------------------------------------------------------------
// Standard generator strings
// ---------------------------------------------------------------------------

inline constexpr int Num_IT_Gen_Rows = 230;
inline constexpr std::size_t IT_Gen_Row_Len = 120;

// Row n (1 to 230), exactly 120 characters: the short Hermann-Mauguin symbol of
// the standard setting of group n in positions 1 to 10, ":" at 11, a blank at
// 12, from 13 the generators ("x+1/2,y+1/2,z; -x,-y,-z "), blank to 120.
extern const Const_Table<std::string_view> IT_Spg_Gen;

// Fills the generator table (it is constant: nothing to write).
void Set_IT_Gen_Table();

// The generator list of the standard setting of the group that the text names
// (a number, or any text Get_Spg_Symbols resolves): characters 12 to 120 of
// its row, 109 characters. A single blank when the text names no group 1 to 230.
std::string Get_IT_Generators(std::string_view text);

// ---------------------------------------------------------------------------
// Schoenflies table
// ---------------------------------------------------------------------------

inline constexpr int Num_Schoenflies_Rows = 230;
inline constexpr std::size_t Schoenflies_Rec_Len = 91;

// Row n (1 to 230), exactly 91 characters, cut by position: symbol 1-6, ML
// entry 7-23, KO 24-41, BC 42-73, ZA 74-91 (KO, BC and ZA begin with a sign
// position). An entry is its field with the blanks removed.
extern const Const_Table<std::string_view> Schoenflies_Table;

// False at process start, true after the first Set_Schoenflies_Table.
extern std::atomic<bool> Schoenflies_Table_Set;

// Fills the Schoenflies table on its first call; later calls return at once.
void Set_Schoenflies_Table();

// ---------------------------------------------------------------------------
// Wyckoff table
// ---------------------------------------------------------------------------

inline constexpr int Num_Wyckoff_Rows = 273;
inline constexpr int Max_Wyckoff_Orbits = 26;
inline constexpr std::size_t Wyckoff_Symbol_Len = 12;
inline constexpr std::size_t Wyckoff_Orbit_Len = 15;

// The special positions of one setting.
struct WYCKOFF_RECORD_TYPE {
    std::string_view symbol;                                 // key: Hermann-Mauguin symbol ("P N N N:1")
    int32_t norbits = 0;                                     // special positions held, 0 to 26
    std::array<std::string_view, Max_Wyckoff_Orbits> orbits{};  // triplets of letters a, b, ...; empty after norbits
};

// The 273 settings, Wyckoff_Table(1) to Wyckoff_Table(273). A reader compares
// the setting's symbol (trailing blanks ignored, case and inner blanks
// significant) with symbol of rows 1, 2, ... and takes the first equal row.
extern const Const_Table<WYCKOFF_RECORD_TYPE> Wyckoff_Table;

// False at process start, true after the first Set_Wyckoff_Table.
extern std::atomic<bool> Wyckoff_Table_Set;

// Fills the Wyckoff table on its first call; later calls return at once.
void Set_Wyckoff_Table();

}  // namespace vtlo
