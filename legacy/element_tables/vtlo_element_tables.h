// VTLO_ELEMENT_TABLES (older generation): built-in tables of element and
// scattering data, held in process-wide storage and built on demand.
//
// Tables, each numbered from 1 and absent at process start:
//  - Chem_Elements (108 CHEM_ELEMENT_TYPE records): records 1 to 105 the
//    elements by atomic number, then "BS" (boron-11), "ZE" (zero scatterer)
//    and "D " (deuterium); symbol, name, Z, weight (g/mol), covalent and van
//    der Waals radii (A), atomic volume (cm3/mol), five oxidation states with
//    their ionic radii (A), coherent scattering length (1e-12 cm), incoherent
//    and absorption cross-sections (barn);
//  - Dispersion_Terms (98 DISPERSION_TERMS_TYPE records): f' and f'' in
//    electrons at Cr, Fe, Cu, Mo and Ag K-alpha (index 1 to 5), entry i the
//    element of Z = i for i <= 97, entry 98 "ze";
//  - Mag_Form_J0 (119), Mag_Form_J2 (97), Mag_Form_J4 (97), Mag_Form_J6 (39)
//    MAG_FORM_FACTOR_TYPE records: label and A, a, B, b, C, c, D of
//    <jl>(s) = [s^2 for l > 0] (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D),
//    s = sin(theta)/lambda in 1/A;
//  - Xray_Coeff_Table (214 LEGACY_XRAY_COEFF_TYPE records): f0(s) =
//    sum a_i exp(-b_i s^2) + c.
// A value that a table lacks is held as 0. Reals are single precision.
//
// Each filler creates its tables when absent (each table by itself) and then
// rewrites every record from the built-in constants in the same storage; each
// remover frees its own tables when present and does nothing otherwise. The
// lookups by symbol, and Legacy_Get_Chem_Info when asked for an atomic number,
// create the element table when it is absent. Nothing reports a status: a
// symbol that matches nothing gives the operation's default; failure to obtain
// a table's memory ends the process with status 1. No file is read or
// written. No locks: the tables are used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

// Process-wide storage of N records numbered 1 to N, either absent or present.
template <class T, std::size_t N>
class Legacy_Table {
public:
    Legacy_Table() = default;
    Legacy_Table(const Legacy_Table&) = delete;
    Legacy_Table& operator=(const Legacy_Table&) = delete;
    ~Legacy_Table() { Release(); }

    bool Allocated() const { return data_ != nullptr; }
    static constexpr std::size_t Capacity() { return N; }
    // N when present, 0 when absent.
    std::size_t Size() const { return data_ ? N : 0; }
    // Record i, 1 <= i <= N, of a present table.
    T& operator()(std::size_t i) { return data_[i - 1]; }
    const T& operator()(std::size_t i) const { return data_[i - 1]; }
    // Address of record 1 (nullptr when absent): tells one storage from another.
    const T* Data() const { return data_; }

    // Creates the storage when absent (ends the process when out of memory).
    void Allocate();
    // Frees the storage when present.
    void Release() {
        delete[] data_;
        data_ = nullptr;
    }

private:
    T* data_ = nullptr;
};

// Ends the process with an out-of-memory message (status 1).
[[noreturn]] void Legacy_Table_Out_Of_Memory();

template <class T, std::size_t N>
void Legacy_Table<T, N>::Allocate() {
    if (data_) return;
    data_ = new (std::nothrow) T[N];
    if (!data_) Legacy_Table_Out_Of_Memory();
}

// ---- Element table ----

inline constexpr int32_t Num_Chem_Info = 108;

struct CHEM_ELEMENT_TYPE {
    vtlo::Fixed_String Symbol = vtlo::Fixed_String(2);  // upper case, "H ", "FE"
    vtlo::Fixed_String Name = vtlo::Fixed_String(12);   // left-aligned, blank-filled
    int32_t Z = 0;                                      // atomic number
    float Atomic_Weight = 0.0f;                         // g/mol
    float Covalent_Radius = 0.0f;                       // A
    float Vdw_Radius = 0.0f;                            // A
    float Atomic_Volume = 0.0f;                         // cm3 per mole
    int32_t Oxidation_States[5] = {0, 0, 0, 0, 0};      // filled slots first, 0 empty
    float Ionic_Radii[5] = {0, 0, 0, 0, 0};             // A, slot k of state k; 0 none
    float Scatt_Length = 0.0f;                          // coherent length, 1e-12 cm
    float Incoh_XS = 0.0f;                              // incoherent cross-section, barn
    float Absorb_XS = 0.0f;                             // absorption at 2200 m/s, barn
};

extern Legacy_Table<CHEM_ELEMENT_TYPE, 108> Chem_Elements;

// Creates Chem_Elements when absent and writes all 108 records.
void Legacy_Set_Chem_Tables();
// Frees Chem_Elements when present.
void Legacy_Free_Chem_Tables();

// Chemical symbol of a species label: leading blanks removed, the first two
// characters (blank-filled), a second character of "1234567890+-." blanked,
// then capital and small letter ("Fe3+" -> "Fe"). The symbol is written on
// every call at its own length. When z is given, the table is created when
// absent and z receives the Z of the first record whose Symbol equals the
// upper-cased symbol; with no match z keeps its value.
void Legacy_Get_Chem_Info(std::string_view label, vtlo::Fixed_String& symbol, int32_t* z = nullptr);
inline void Legacy_Get_Chem_Info(std::string_view label, vtlo::Fixed_String& symbol, int32_t& z) {
    Legacy_Get_Chem_Info(label, symbol, &z);
}

// Lookups by symbol: the first two characters (a shorter text is read as
// blank-filled), upper-cased. Weight and volume keep the second character;
// the others blank it unless it is a letter. No match: 1.4 for the covalent
// radius, 0.0 otherwise. The ionic radius is that of the first slot holding
// the state asked for (0.0 when none).
float Legacy_Element_Weight(std::string_view symbol);
float Legacy_Element_Volume(std::string_view symbol);
float Legacy_Element_Covalent_Radius(std::string_view symbol);
float Legacy_Element_Scatt_Length(std::string_view symbol);
float Legacy_Element_Incoh_XS(std::string_view symbol);
float Legacy_Element_Absorb_XS(std::string_view symbol);
float Legacy_Element_Ionic_Radius(std::string_view symbol, int32_t state);

// ---- Anomalous dispersion ----

struct DISPERSION_TERMS_TYPE {
    vtlo::Fixed_String Symbol = vtlo::Fixed_String(2);  // lower case, "c ", "fe"
    float F_Prime[5] = {0, 0, 0, 0, 0};                 // f', Cr Fe Cu Mo Ag K-alpha
    float F_Double_Prime[5] = {0, 0, 0, 0, 0};          // f'', same order
};

extern Legacy_Table<DISPERSION_TERMS_TYPE, 98> Dispersion_Terms;

void Legacy_Set_Dispersion_Table();
void Legacy_Free_Dispersion_Table();

// ---- Magnetic form factors ----

struct MAG_FORM_FACTOR_TYPE {
    vtlo::Fixed_String Label = vtlo::Fixed_String(4);   // upper case, "MFE3", "MV0 "
    float Coeff[7] = {0, 0, 0, 0, 0, 0, 0};             // A, a, B, b, C, c, D
};

extern Legacy_Table<MAG_FORM_FACTOR_TYPE, 119> Mag_Form_J0;
extern Legacy_Table<MAG_FORM_FACTOR_TYPE, 97> Mag_Form_J2;
extern Legacy_Table<MAG_FORM_FACTOR_TYPE, 97> Mag_Form_J4;
extern Legacy_Table<MAG_FORM_FACTOR_TYPE, 39> Mag_Form_J6;

// Creates each of the four tables that is absent and writes all their records.
void Legacy_Set_Scattering_Tables();
// Frees each of the four tables that is present.
void Legacy_Free_Mag_Form_Tables();

// The six-character upper-case label of a magnetic species text ("Fe3+" ->
// "MFE3  ", "Ce3+" -> "JCE3  "); only the first six characters of the text
// count. Pure text work: reads no table.
std::string Legacy_Element_Symbols(std::string_view text);

// ---- X-ray form-factor coefficients ----

struct LEGACY_XRAY_COEFF_TYPE {
    vtlo::Fixed_String symbol = vtlo::Fixed_String(4);  // lower case key, "fe+2", "siv "
    int32_t z = 0;                                      // atomic number
    float a[4] = {0, 0, 0, 0};                          // electrons
    float b[4] = {0, 0, 0, 0};                          // A^2
    float c = 0.0f;                                     // electrons
};

extern Legacy_Table<LEGACY_XRAY_COEFF_TYPE, 214> Xray_Coeff_Table;

void Legacy_Set_Xray_Coeff_Table();
void Legacy_Free_Xray_Form_Table();

}  // namespace vtlo_legacy
