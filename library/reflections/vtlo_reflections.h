// VTLO_REFLECTIONS: reflection records and lists, the index tests of a
// reflection in a group (systematic and centring absences, multiplicity,
// equivalence, magnetic absence), the reflection-list generators and the
// asymmetric-unit tests of reciprocal space.
//
// Index vectors act with operators from the right: (h.R)(j) = sum_i h(i) R(i,j),
// R the rotation part of the operator's matrix rounded to integers
// (Rational_Nint); the phase of an operator is h.t, t its translation
// (Rational_To_Real), summed in single precision; a phase counts as an integer
// within 2.0E-4. A group whose index vectors are longer than its own space
// dimension (a three-dimensional group with satellite indices) is tested on
// the first d-1 entries of each vector.
//
// The tests and generators report nothing and leave Lib_Error alone; an
// empty list, or the completeness flag of Gen_Asu_Reflection_List, is their
// only sign. Lists of every element kind are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reflections/vtlo_metrics.h"
#include "runtime/vtlo_arrays.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

// ---------------------------------------------------------------------------
// Records

// A reflection.
struct REFL_TYPE {
    std::vector<int32_t> h;   // Miller indices, then one satellite index per propagation vector
    int32_t mult = 0;         // multiplicity in the group (1 without a group)
    float s = 0.0f;           // sin(theta)/lambda, 1/angstrom
    int32_t imag = 0;         // 0 nuclear only (or untested), 1 magnetic only, 2 both
    int32_t pcoeff = 0;       // set of modulation coefficients matched (from 1), 0 none
};

// A structure-factor reflection.
struct SREFL_TYPE : REFL_TYPE {
    int32_t iph = 1;     // crystal phase
    float fo = 0.0f;     // observed structure factor
    float fc = 0.0f;     // calculated structure factor
    float sfo = 0.0f;    // standard deviation of fo
    float phase = 0.0f;  // phase of the calculated structure factor
    float a = 0.0f;      // real part of the calculated structure factor
    float b = 0.0f;      // imaginary part
    float w = 1.0f;      // weight
};

// A magnetic reflection: a block of fourteen 32-bit words reserved for
// magnetic data (two 32-bit words, six 64-bit words), zero after allocation
// and used by no routine.
struct MREFL_TYPE : SREFL_TYPE {
    int32_t mag_int_1 = 0;
    int32_t mag_int_2 = 0;
    std::array<double, 6> mag_data{};
};

// Element kinds of a list, each extending the one before it.
enum class Refl_Kind : int32_t { Refl = 0, SRefl = 1, MRefl = 2 };

// A list of reflections of one kind, fixed when it is allocated. ref(i) reads
// any list as REFL_TYPE; sref(i) is null unless the kind is SREFL_TYPE or an
// extension; mref(i) is null unless the kind is exactly MREFL_TYPE.
class REFLIST_TYPE {
public:
    int32_t nref = 0;

    Refl_Kind kind() const { return kind_; }
    // The kind is SREFL_TYPE or an extension of it ("SRefl" and "MRefl" lists).
    bool Is_SRefl_Kind() const { return kind_ != Refl_Kind::Refl; }
    // The kind is exactly MREFL_TYPE.
    bool Is_MRefl_Kind() const { return kind_ == Refl_Kind::MRefl; }
    // Element storage exists (nref > 0).
    bool allocated() const { return count_ > 0; }
    // Number of elements held (nref may differ from it).
    int32_t size() const { return count_; }

    REFL_TYPE& ref(int i);
    const REFL_TYPE& ref(int i) const;
    SREFL_TYPE* sref(int i);
    const SREFL_TYPE* sref(int i) const;
    MREFL_TYPE* mref(int i) { return kind_ == Refl_Kind::MRefl ? &m_[static_cast<std::size_t>(i - 1)] : nullptr; }
    const MREFL_TYPE* mref(int i) const {
        return kind_ == Refl_Kind::MRefl ? &m_[static_cast<std::size_t>(i - 1)] : nullptr;
    }

private:
    friend void Allocate_Reflection_List(int32_t n, REFLIST_TYPE& list, std::string_view kind_name,
                                         std::optional<int32_t> d);
    Refl_Kind kind_ = Refl_Kind::Refl;
    int32_t count_ = 0;
    std::vector<REFL_TYPE> r_;
    std::vector<SREFL_TYPE> s_;
    std::vector<MREFL_TYPE> m_;
};

// The element kind named by a text: lower-cased and without trailing blanks,
// "srefl" is SREFL_TYPE, "mrefl" MREFL_TYPE, anything else REFL_TYPE.
Refl_Kind Refl_Kind_From_Name(std::string_view kind_name);
// "Refl", "SRefl" or "MRefl".
std::string Refl_Kind_Name(Refl_Kind kind);

// Rebuilds the list with n elements of the named kind at their start values,
// each h of length d (default 3; 0 when d < 1). n <= 0 leaves an empty list
// (nref 0, no elements, kind REFL_TYPE).
void Allocate_Reflection_List(int32_t n, REFLIST_TYPE& list, std::string_view kind_name,
                              std::optional<int32_t> d = std::nullopt);

// sin(theta)/lambda of an index vector: 0.5 sqrt(r' GR r) in single precision
// from the diagonal and upper triangle of GR, r = (h1, h2, h3) plus, when nk
// > 0 and kv (3 x nk) are given, sum_i h(3+i) kv(:, i).
float Get_S_Of_Indices(Vec_View<const int32_t> h, const CELL_G_TYPE& cell, std::optional<int32_t> nk = std::nullopt,
                       const Matrix<float>* kv = nullptr);
// The same for a real vector of three components.
float Get_S_Of_Vector(Vec_View<const float> v, const CELL_G_TYPE& cell);

// Sizes the propagation-vector record: nk = nq = 0 empties it; nk > 0 gives
// kv and kv_std 3 x nk zeros, sintlim nk values 1.0, nharm nk zeros; nq >= 1
// with a stored nk >= 1 gives q_coeff nk x nq zeros. A negative nk leaves the
// vector arrays and nk as they are.
void Allocate_KVect_Info(int32_t nk, int32_t nq, KVECT_INFO_TYPE& info);

// ---------------------------------------------------------------------------
// Index tests

// True when some operator (all multip of them) leaves h unchanged with a
// phase h.t that is not an integer.
bool Is_Absent_In_Group(Vec_View<const int32_t> h, const SPG_TYPE& spg);
// Pre-test on the first centring translation only: nint(2 h.t) odd.
bool Is_Centring_Absent(Vec_View<const int32_t> h, Mat_View<const RATIONAL> lat_tr, int32_t num_lat);
// Multiplicity of h under the reduced operator set. With friedel true, or a
// centrosymmetric group (centred /= 1), the orbit of {+-h.R}; with friedel
// false in an acentric group, the orbit of {h.R} alone.
int32_t Get_Multiplicity(Vec_View<const int32_t> h, const SPG_TYPE& spg, bool friedel);
// True when k = h.R for one of the reduced operators (with their centred
// copies when centred /= 1), or, with friedel true, k = -(h.R).
bool Equiv_Reflections(Vec_View<const int32_t> h, Vec_View<const int32_t> k, const SPG_TYPE& spg,
                       std::optional<bool> friedel = std::nullopt);
// b agrees with a in every component of a (true for an empty a).
bool Equal_Index_Vectors(Vec_View<const int32_t> a, Vec_View<const int32_t> b);
// Every component of a agrees with b within 2.0E-4.
bool Equal_Real_Vectors(Vec_View<const float> a, Vec_View<const float> b);

// ---------------------------------------------------------------------------
// Magnetic absence test

// True when h is extinct for magnetic scattering: types 1 and 3 by the sum of
// m trace(R) over the operators leaving h unchanged (m the rounded cosine of
// 2 pi h.t; absent when the sum is 0), type 2 always, type 4 unless h.t is a
// half-integer for some anti-centring translation, other types never. The
// product m R of types 1 and 3 runs in an OpenMP region over the columns; the
// result does not depend on the number of threads.
bool MH_ABSENT(Vec_View<const int32_t> h, const SPG_TYPE& spg);
// Codes: (centring pre-test, nuclear absence, nuclear and magnetic absence,
// kind 0 nuclear / 1 magnetic / 2 both). A reflection the pre-test rejects
// gets (1, 1, 1, 2).
std::array<int32_t, 4> Get_Absence_Codes(Vec_View<const int32_t> h, const SPG_TYPE& spg, bool mag_test);

// ---------------------------------------------------------------------------
// Reflection-list generation

// Index limits: hlim[i][0] the lower, hlim[i][1] the upper limit of index i+1.
using Index_Limits = std::array<std::array<int32_t, 2>, 3>;

// Estimated number of reflections in the shell (may be negative).
int32_t Get_Max_Num_Refl(float stl_max, float volume, std::optional<float> stl_min = std::nullopt,
                         std::optional<int32_t> mult = std::nullopt);

// The optional arguments of Gen_Reflection_List.
struct Gen_Refl_Options {
    const SPG_TYPE* spg = nullptr;             // absences, multiplicities, merging; superspace groups give satellites
    std::optional<int32_t> iphase;             // iph of every reflection of an SRefl or MRefl list
    int32_t mag_ext = 0;                       // non-zero: magnetic absence test
    const KVECT_INFO_TYPE* kinfo = nullptr;    // propagation vectors; a superspace group's own are then ignored
    std::optional<bool> order_by_s;
    std::optional<bool> unique;                // decides ordering instead of order_by_s; true also merges
    std::optional<std::array<int32_t, 3>> loop_order;  // axes, outermost first; no ordering, no merging
    std::optional<Index_Limits> hlim;
    bool friedel = true;
    std::string kind_name = "Refl";
    KVECT_INFO_TYPE* kout = nullptr;           // receives the propagation-vector record used
};

// Every reflection of the cell with stl_min <= s <= stl_max (satellites:
// around every main vector with s <= stl_max, kept when stl_min <= s <= the
// satellite limit), in loop order (h outermost, l innermost, unless
// loop_order), absences applied with a group, ordered and merged on request.
// No capacity cut: the work tables follow the limits actually used.
void Gen_Reflection_List(const CELL_G_TYPE& cell_g, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                         const Gen_Refl_Options& opt = {});
// The Ombrix form: cell, limits, list and, optionally, the group.
void Gen_Reflection_List(const CELL_G_TYPE& cell_g, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                         const SPG_TYPE* spg);

// Unique reflections up to stl_max, ordered by s, merged (window 0.001),
// absences and the magnetic test applied after merging; the element kind of
// the list is kept. With friedel true the half space l >= 0 is generated,
// with friedel false the whole box.
void Gen_Unique_Reflection_List(const CELL_G_TYPE& cell_g, const SPG_TYPE& spg, float stl_max, REFLIST_TYPE& reflex,
                                std::optional<bool> friedel = std::nullopt);

// ---------------------------------------------------------------------------
// Asymmetric unit of reciprocal space. A zero result means "not in the
// asymmetric unit" (and is the answer for the zero vector).

using Hkl3 = std::array<int32_t, 3>;

// Rule by crystal system and Laue class. Monoclinic groups take the b-axis
// rule; "-3m" groups take the -31m rule when their rotations send (1,2,3) to
// +-(2,1,3), the -3m1 rule otherwise.
Hkl3 Asu_Hkl(const Hkl3& h, const SPG_TYPE& spg);
Hkl3 Asu_Hkl_Triclinic(const Hkl3& h);
Hkl3 Asu_Hkl_Monoclinic(const Hkl3& h, std::optional<std::string_view> axis = std::nullopt);
Hkl3 Asu_Hkl_Orthorhombic(const Hkl3& h);
Hkl3 Asu_Hkl_Tetragonal(const Hkl3& h, std::string_view laue_symbol);
Hkl3 Asu_Hkl_Trigonal(const Hkl3& h, std::string_view laue_symbol);
Hkl3 Asu_Hkl_Hexagonal(const Hkl3& h, std::string_view laue_symbol);
Hkl3 Asu_Hkl_Cubic(const Hkl3& h, std::string_view laue_symbol);
// The first image h.R (reduced set, in order) that Asu_Hkl accepts, or h.R of
// the last reduced operator when none does; h when numops <= 0.
Hkl3 Get_Asu_Equivalent(const Hkl3& h, const SPG_TYPE& spg);

// Every allowed reflection with stl_min <= s <= stl_max, both Friedel mates
// and all equivalents, in loop order, as an SRefl list with mult from
// Get_Multiplicity(h, spg, false). index_order: the index run by each loop,
// innermost first (default (3, 2, 1)); not a permutation: the default.
void Gen_SRefl_List(const CELL_G_TYPE& cell, const SPG_TYPE& spg, float stl_min, float stl_max, REFLIST_TYPE& reflex,
                    std::optional<std::array<int32_t, 3>> index_order = std::nullopt,
                    std::optional<Index_Limits> hlim = std::nullopt);

// The reflections of the asymmetric unit between two limits (sin(theta)/lambda,
// or d-spacings with lim_kind "r"/"R"), at most max_refl (complete false when
// cut), ordered by s unless unordered. With friedel false the whole box is
// searched and each Bijvoet mate that is not equivalent to its partner under
// the group is listed too. The element kind of the list is kept.
void Gen_Asu_Reflection_List(const CELL_G_TYPE& cell, const SPG_TYPE& spg, bool friedel, float lim1, float lim2,
                             char lim_kind, int32_t max_refl, REFLIST_TYPE& reflex,
                             std::optional<bool> unordered = std::nullopt, bool* complete = nullptr,
                             std::optional<Index_Limits> hlim = std::nullopt);

}  // namespace vtlo
