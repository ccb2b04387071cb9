// VTLO_ATOMS: the atom records that cross into Python as dicts: the five atom
// kinds of one family, the atom list and the atoms of a cell.
//
// ATM_TYPE is the base atom; ATM_STD_TYPE adds standard uncertainties;
// MODATM_STD_TYPE (from ATM_STD_TYPE) adds five groups of modulation terms;
// MODATM_REF_TYPE (from MODATM_STD_TYPE) and ATM_REF_TYPE (from ATM_STD_TYPE)
// add paired refinement codes (l_) and multipliers (m_). `kind()` gives the
// concrete kind, `Is_Atm_Kind` whether an atom is of a kind or extends it.
//
// Texts are Fixed_String of the field's length (blank-padded). Fixed arrays
// are std::array (rank 1) and Fixed_Array2 (rank 2, column-major); resizable
// arrays are std::vector (rank 1), Matrix (rank 2) and Rank3_Array (rank 3),
// empty when unallocated. Reals are float, integers int32_t.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

// A fixed R x C array, column-major, indices from 1.
template <class T, int R, int C>
struct Fixed_Array2 {
    std::array<T, static_cast<size_t>(R * C)> a{};
    T& operator()(int i, int j) { return a[static_cast<size_t>((i - 1) + R * (j - 1))]; }
    const T& operator()(int i, int j) const { return a[static_cast<size_t>((i - 1) + R * (j - 1))]; }
    Mat_View<T> view() { return Mat_View<T>(a.data(), R, C, 1, R); }
    bool operator==(const Fixed_Array2&) const = default;
};

enum class Atm_Kind : int32_t { Atm, Atm_Std, ModAtm_Std, ModAtm_Ref, Atm_Ref };

struct ATM_TYPE {
    virtual ~ATM_TYPE() = default;
    virtual Atm_Kind kind() const { return Atm_Kind::Atm; }
    // Every field back to the kind's default (the kind itself stays).
    virtual void reset() { *this = ATM_TYPE(); }
    virtual std::unique_ptr<ATM_TYPE> clone() const { return std::make_unique<ATM_TYPE>(*this); }

    Fixed_String lab = Fixed_String(20);        // atom label
    Fixed_String chemsymb = Fixed_String(2);    // chemical symbol
    Fixed_String sfacsymb = Fixed_String(4);    // scattering-factor symbol
    int32_t z = 0;                              // atomic number
    int32_t mult = 0;                           // multiplicity
    int32_t charge = 0;                         // charge
    std::array<float, 3> x{};                   // position
    float u_iso = 0.0f;                         // isotropic displacement
    float occ = 1.0f;                           // occupancy
    Fixed_String utype = Fixed_String(4, "B_IJ");  // kind of the anisotropic values
    Fixed_String thtype = Fixed_String(3, "iso");  // kind of the thermal model
    std::array<float, 6> u{};                   // anisotropic displacement components
    bool magnetic = false;                      // the atom carries a moment
    float mom = 0.0f;                           // moment value
    std::array<float, 3> moment{};              // moment components
    std::array<int32_t, 3> ind_ff{};            // form-factor indices
    Fixed_String atminfo = Fixed_String(40);    // free information text
    Fixed_String wyck = Fixed_String(5);        // Wyckoff position symbol
    std::array<float, 5> varf{};                // five free values
    bool active = true;                         // the atom is active
};

struct ATM_STD_TYPE : ATM_TYPE {
    Atm_Kind kind() const override { return Atm_Kind::Atm_Std; }
    void reset() override { *this = ATM_STD_TYPE(); }
    std::unique_ptr<ATM_TYPE> clone() const override { return std::make_unique<ATM_STD_TYPE>(*this); }

    std::array<float, 3> x_std{};       // standard uncertainties of x, occ, u_iso, u, moment
    float occ_std = 0.0f;
    float u_iso_std = 0.0f;
    std::array<float, 6> u_std{};
    std::array<float, 3> moment_std{};
};

struct MODATM_STD_TYPE : ATM_STD_TYPE {
    Atm_Kind kind() const override { return Atm_Kind::ModAtm_Std; }
    void reset() override { *this = MODATM_STD_TYPE(); }
    std::unique_ptr<ATM_TYPE> clone() const override { return std::make_unique<MODATM_STD_TYPE>(*this); }

    // numbers of occupation, displacement, moment, ... terms in use
    int32_t n_oc = 0, n_bc = 0, n_mc = 0, n_dc = 0, n_uc = 0;
    // index tables of the terms' modulation vectors
    std::array<int32_t, 8> poc_q{}, pbc_q{}, pmc_q{}, pdc_q{}, puc_q{};
    Fixed_Array2<float, 2, 8> ocs{}, ocs_std{};    // occupation terms
    Fixed_Array2<float, 2, 8> bcs{}, bcs_std{};    // isotropic displacement terms
    Fixed_Array2<float, 6, 8> mcs{}, mcs_std{};    // moment terms
    Fixed_Array2<float, 6, 8> dcs{}, dcs_std{};    // displacement terms
    Fixed_Array2<float, 12, 8> ucs{}, ucs_std{};   // anisotropic displacement terms
    std::vector<float> xs;                         // resizable, rank 1
    std::vector<float> moms;                       // resizable, rank 1
    Matrix<float> us;                              // resizable, rank 2
};

struct MODATM_REF_TYPE : MODATM_STD_TYPE {
    Atm_Kind kind() const override { return Atm_Kind::ModAtm_Ref; }
    void reset() override { *this = MODATM_REF_TYPE(); }
    std::unique_ptr<ATM_TYPE> clone() const override { return std::make_unique<MODATM_REF_TYPE>(*this); }

    std::array<int32_t, 3> l_x{};
    int32_t l_occ = 0;
    int32_t l_u_iso = 0;
    std::array<int32_t, 6> l_u{};
    std::array<float, 3> m_x{};
    float m_occ = 0.0f;
    float m_u_iso = 0.0f;
    std::array<float, 6> m_u{};
    Fixed_Array2<int32_t, 2, 8> l_ocs{}, l_bcs{};
    Fixed_Array2<int32_t, 6, 8> l_mcs{}, l_dcs{};
    Fixed_Array2<int32_t, 12, 8> l_ucs{};
    Fixed_Array2<float, 2, 8> m_ocs{}, m_bcs{};
    Fixed_Array2<float, 6, 8> m_mcs{}, m_dcs{};
    Fixed_Array2<float, 12, 8> m_ucs{};
};

struct ATM_REF_TYPE : ATM_STD_TYPE {
    Atm_Kind kind() const override { return Atm_Kind::Atm_Ref; }
    void reset() override { *this = ATM_REF_TYPE(); }
    std::unique_ptr<ATM_TYPE> clone() const override { return std::make_unique<ATM_REF_TYPE>(*this); }

    std::array<int32_t, 3> l_x{};
    int32_t l_occ = 0;
    int32_t l_u_iso = 0;
    std::array<int32_t, 3> l_moment{};
    std::array<int32_t, 6> l_u{};
    std::array<float, 3> m_x{};
    float m_occ = 0.0f;
    float m_u_iso = 0.0f;
    std::array<float, 3> m_moment{};
    std::array<float, 6> m_u{};
};

// A new atom of the kind, holding its defaults.
std::unique_ptr<ATM_TYPE> Make_Atom(Atm_Kind kind);
// Whether the atom is of kind k or of a kind that extends k.
bool Is_Atm_Kind(const ATM_TYPE& a, Atm_Kind k);

// The atom list: natoms atoms in use (natoms <= atom.size()), all of one kind.
struct ATLIST_TYPE {
    int32_t natoms = 0;
    Fixed_String mcomp = Fixed_String(9, "Crystal");
    bool symm_checked = false;
    std::vector<bool> active;                     // resizable
    std::vector<int32_t> iph;                     // resizable
    std::vector<std::unique_ptr<ATM_TYPE>> atom;  // resizable, one concrete kind
};

// The atoms of a cell with their neighbours and distances. Labels hold 20
// characters each.
struct ATM_CELL_TYPE {
    int32_t nat = 0;
    std::vector<std::string> lab;   // texts of 20
    Matrix<float> xyz;
    std::vector<float> charge;
    std::vector<float> moment;
    Matrix<float> var_free;
    std::vector<int32_t> neighb;
    Matrix<int32_t> neighb_atom;
    Matrix<float> distance;
    Rank3_Array<float> trans;
    int32_t ndist = 0;
    std::vector<float> ddist;
    std::vector<std::string> ddlab;  // texts of 20
};

}  // namespace vtlo
