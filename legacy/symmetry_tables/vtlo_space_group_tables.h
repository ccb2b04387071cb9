// VTLO_Space_Group_Tables: the older generation's built-in space-group tables.
//
// The unit owns four tables and one lookup:
//  - Spg_Settings: the 612 space-group settings (number, Hermann-Mauguin and
//    Hall symbols, Laue-class and point-group codes, asymmetric-unit box in
//    24ths of the cell edges, setting code), filled by
//    Legacy_Set_Spg_Settings_Table;
//  - Legacy_Wyckoff_Info: 273 rows of special Wyckoff positions, one
//    representative triplet per position, filled by Legacy_Set_Wyckoff_Info;
//  - Legacy_Schoenflies_Info: per space-group number its Schoenflies symbol and
//    the ML, KO, BC and ZA setting transformations, filled by
//    Legacy_Set_Schoenflies_Info;
//  - IT_Gen_Strings: the 230 generator strings of the standard settings (120
//    characters each), written by Set_IT_Gen_Table;
//  - Legacy_Get_IT_Generators: the generators of a standard setting given its
//    number or its symbol as the generator strings write it.
//
// The three allocatable tables are absent at start. Each filler allocates its
// table when it is absent and then rewrites every record from the compiled
// constants, so a record changed by a caller holds its constant again after
// the next fill. The removal routines free a table; the next fill allocates it
// again. Storage that cannot be had ends the process (std::bad_alloc).
//
// Errors: only the lookup fails. It clears Tables_Err on entry, sets it on a
// failure and writes Tables_Err_Mess (150 characters); a success leaves the
// message as it was. Nothing is printed and nothing stops.
//
// Texts are blank-padded fixed-length fields (vtlo::Fixed_String). All state
// is process-wide and unlocked: the unit is used from one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr int Num_Spg_Settings = 612;
inline constexpr int Num_IT_Gen_Strings = 230;
inline constexpr int Num_Wyckoff_Rows = 273;
inline constexpr int Num_Schoenflies_Rows = 230;
inline constexpr int Max_Wyckoff_Orbits = 26;

// A one-dimensional table with indices 1 to Size() that may be absent.
template <class T>
class Allocatable_Table {
public:
    bool Allocated() const { return data_ != nullptr; }
    int Size() const { return size_; }
    // Element i, 1 <= i <= Size(), of an allocated table.
    T& operator()(int i) { return data_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int i) const { return data_[static_cast<std::size_t>(i - 1)]; }
    // The first element (null when absent): tells whether two fills share storage.
    const T* Data() const { return data_.get(); }
    // Allocates n elements, each as T() makes it; the table must be absent.
    void Allocate(int n) {
        data_ = std::make_unique<T[]>(static_cast<std::size_t>(n));
        size_ = n;
    }
    // Frees the storage when allocated; does nothing otherwise.
    void Deallocate() {
        data_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<T[]> data_;
    int size_ = 0;
};

// One space-group setting.
struct SPG_SETTING_TYPE {
    int32_t number = 0;                 // space-group number, 1 to 230
    vtlo::Fixed_String hm{12};          // Hermann-Mauguin symbol, upper case
    vtlo::Fixed_String hall{16};        // Hall symbol
    int32_t laue = 0;                   // Laue-class code, 1 to 14
    int32_t pg = 0;                     // point-group code, 1 to 39
    std::array<int32_t, 6> asu{};       // box: lower x, y, z, upper x, y, z, in 24ths
    vtlo::Fixed_String choice{5};       // setting code, blank when none
};

// Special Wyckoff positions of one setting.
struct Legacy_Wyckoff_Info_Type {
    vtlo::Fixed_String HM_Symbol{12};   // key: Hermann-Mauguin symbol of the setting
    int32_t Num_Orbits = 0;             // number of special positions, 0 to 26
    // Orbits(1) to Orbits(Num_Orbits): one triplet each ("x,0,1/2"); later slots blank.
    vtlo::Fixed_String_Array Orbits{Max_Wyckoff_Orbits, 15};
};

// Schoenflies symbol and setting transformations of one space group.
struct Legacy_Schoenflies_Info_Type {
    vtlo::Fixed_String Schoenflies{6};  // "C1_1", "D20_4h"
    vtlo::Fixed_String ML{17};          // triplet from the first character
    vtlo::Fixed_String KO{18};          // these three: a blank or the leading minus first
    vtlo::Fixed_String BC{32};
    vtlo::Fixed_String ZA{18};
};

// The four fields after one another: the 91-character record.
std::string Schoenflies_Record(const Legacy_Schoenflies_Info_Type& r);

extern Allocatable_Table<SPG_SETTING_TYPE> Spg_Settings;
extern Allocatable_Table<Legacy_Wyckoff_Info_Type> Legacy_Wyckoff_Info;
extern Allocatable_Table<Legacy_Schoenflies_Info_Type> Legacy_Schoenflies_Info;
// 230 texts of 120 characters, IT_Gen_Strings(n) for group n.
extern vtlo::Fixed_String_Array IT_Gen_Strings;

extern bool Tables_Err;                  // set by a failed lookup
extern vtlo::Fixed_String Tables_Err_Mess;  // 150 characters, its message

// Fillers: allocate when absent, then write every record.
void Legacy_Set_Spg_Settings_Table();
void Legacy_Set_Wyckoff_Info();
void Legacy_Set_Schoenflies_Info();
// Writes the 230 generator strings, each blank-padded to 120 characters.
void Set_IT_Gen_Table();

// Removal: frees the table when allocated.
void Legacy_Remove_Spg_Settings_Table();
void Legacy_Remove_Wyckoff_Table();
void Legacy_Remove_Schoenflies_Table();

// The generators of the standard setting of a group. symbol holds a number
// (the whole text: "14", "+14", "14/"; not "14 junk", "14," or "2*14") or a
// symbol compared over
// its whole length with the upper-cased first 10 characters of each generator
// string. On success generators receives characters 12 to 120 of the entry
// (a blank, the operators separated by ";", blanks), cut or padded to its own
// length. A number outside 1 to 230 writes entry 1's and fails; a symbol that
// matches nothing fails and leaves generators as it was.
void Legacy_Get_IT_Generators(std::string_view symbol, vtlo::Fixed_String& generators);

}  // namespace vtlo_legacy
