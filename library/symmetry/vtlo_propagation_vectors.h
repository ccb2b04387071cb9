// VTLO_PROPAGATION_VECTORS: propagation vectors and their groups.
//
// Equivalence of propagation vectors (components along a*, b*, c*): two
// vectors are equivalent when they differ by a vector of the reciprocal
// lattice of the Bravais lattice named by its centring letter. Only the first
// non-blank character of the lattice text counts, in either case: P, A, B,
// C, I, F, or R (rhombohedral, hexagonal obverse axes). Any other letter, or
// a blank or empty text, makes every test false. The tests are pure: they
// read Lib_Epsilon and touch neither their arguments nor Lib_Error.
//
// The lattice of a group record. A group's letter spg_lat describes its
// lattice only when it is the letter that the group's own centring
// translations name (Lattice_Letter_Of_Centrings of the first num_lat columns
// of lat_tr) and one of P, A, B, C, I, F, R. Otherwise (letter X, a letter
// kept from another setting, a lower-case letter on a centred group) the
// centring translations themselves decide: d is a reciprocal-lattice vector
// when d is integral and d.t is integral for every centring translation t.
// Every group-based comparison below goes through this rule.
//
// The group of a propagation vector k (GROUP_K_TYPE): for the operators
// 1..n of the parent group, n = numops for a group without centre of
// symmetry (centred 1) and n = 2 numops otherwise (the reduced set and its
// products with the centre; the lattice translations are not examined),
// the little group G_k (the operators that send k to a vector equivalent to
// k), the star of k (the distinct images, or arms, each with the operators
// that lead to it: the coset decomposition with respect to G_k), whether k is
// equivalent to -k and whether -k is in the star, on request the extended
// little group G(k,-k), and the images of k under G_k. The image of k under
// an operator is the row vector k.R of its rotation part R, in 4-byte reals.
// Positions, rows and arms are 1-based in the descriptions; the arrays are
// 0-based (op_num[p - 1] is position p, arm_ops[r - 1][j - 1] is row r of
// arm j). The fixed sizes hold every crystallographic group: a group with
// more than 48 operators to examine (a grey or type-4 cubic group of the
// magnetic database) is refused with ierr 1 and the message
// "Build_Group_K: the group has more than 48 operators to examine", and the
// record is left empty. The record owns a deep copy of its parent group.
#pragma once

#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

// k and -k equivalent: 2k is a reciprocal-lattice vector of the lattice.
bool Is_Kvec_Equiv_Minus(const std::array<float, 3>& k, std::string_view lattice);

// k1 and k2 equivalent: k1 - k2 is a reciprocal-lattice vector of the lattice.
bool Is_Kvec_Equiv_Pair(const std::array<float, 3>& k1, const std::array<float, 3>& k2,
                        std::string_view lattice);

// ---------------------------------------------------------------------------
// The lattice of a group record
// ---------------------------------------------------------------------------

// spg_lat is one of P, A, B, C, I, F, R and the letter grp's own centring
// translations name.
bool Kvec_Letter_Names_Lattice(const SPG_TYPE& grp);
// d integral and d.t integral for each of grp's centring translations t (the
// first num_lat columns of lat_tr, first three components), within
// Lib_Epsilon as Is_Integer_Vector decides.
bool Is_Reciprocal_Lattice_Vector(const std::array<float, 3>& d, const SPG_TYPE& grp);
// k1 and k2 (k and -k) equivalent in grp's lattice: Is_Kvec_Equiv_Pair
// (Is_Kvec_Equiv_Minus) with spg_lat where the letter names the lattice,
// otherwise Is_Reciprocal_Lattice_Vector of k1 - k2 (of 2k).
bool Is_Kvec_Equiv_Pair_In_Group(const std::array<float, 3>& k1, const std::array<float, 3>& k2,
                                 const SPG_TYPE& grp);
bool Is_Kvec_Equiv_Minus_In_Group(const std::array<float, 3>& k, const SPG_TYPE& grp);

// ---------------------------------------------------------------------------
// The group of a propagation vector
// ---------------------------------------------------------------------------

struct GROUP_K_TYPE {
    SPG_TYPE parent;             // copy of the group in which k is studied (a superspace group's SPG_TYPE part)
    int32_t n_little = 0;        // operators of G_k (1 or more once set up)
    bool k_equiv_neg = false;    // k equivalent to -k in the parent's lattice
    bool neg_k_in_star = false;  // -k equivalent to an arm of the star (k itself included)
    bool extended = false;       // the operators of G(k,-k) follow G_k in op_num
    // Positions 1..n_little: G_k in increasing order, the identity 1 first;
    // with extended, the further operators of G(k,-k) from n_little + 1;
    // position 193 - j: the coset representative of arm j (192 holds 1);
    // all others 0.
    std::array<int32_t, 192> op_num{};
    // arm_ops[r - 1][j - 1], row r of arm j: the operators that send k to
    // arm j in the order found, then zeros. Arm 1: the operators of G_k
    // other than the identity from row 2 (row 1 stays 0); arm j >= 2: row 1
    // its coset representative.
    std::array<std::array<int32_t, 48>, 48> arm_ops{};
    int32_t n_arms = 0;          // arms of the star (1 or more once set up)
    std::array<std::array<float, 3>, 48> arms{};      // arm j as first met; arm 1 is k
    // Vector 1 is k; vector r >= 2 is k.R for the operator in row r of arm 1
    // while that entry is not 0; the rest stay 0.
    std::array<std::array<float, 3>, 48> k_images{};
};

// Fills gk for k in the group spg, replacing everything it held. extension:
// only its presence counts; with it, when k is not equivalent to -k and -k
// is in the star, the operators that send k to the arm equivalent to -k
// are appended after G_k and extended is set. Comparisons of vectors go
// through Is_Kvec_Equiv_Pair_In_Group with the parent. The inversion of a
// centrosymmetric parent is the first of its operators 2..2 numops whose
// rotation part is -1 (the operator numops + 1 in the builders' order).
// Lib_Error is set only for a refused group: n > 48 (the message in the
// module note), or a record without numops, operators or 3 x 3 rotation
// parts ("Build_Group_K: the group record is not complete"); the record is
// then left empty.
void Build_Group_K(const std::array<float, 3>& k, const SPG_TYPE& spg, GROUP_K_TYPE& gk,
                   std::optional<bool> extension = std::nullopt);

// k2 equals (within Lib_Epsilon, component by component, no lattice
// translation) k1.R for an operator of G_k; with minus present and true,
// and when the parent's centred is not 2 and k is equivalent to -k, also
// when k2 equals -k1.R. False for a record not set up.
bool Is_Kvec_Image_In_Gk(const std::array<float, 3>& k1, const std::array<float, 3>& k2, const GROUP_K_TYPE& gk,
                         std::optional<bool> minus = std::nullopt);

// The generator symbols (whole) from which Little_Group_SpaceGroup builds
// G_k, or with extension present G(k,-k): the symbols of the operators of
// G_k other than the identity (op_num positions 2..n_little), with the
// extension and k not equivalent to -k those of the non-zero positions
// n_little + 1..2 n_little, then the parent's centring translations (those
// of its letter where the letter names its lattice: A "x,y+1/2,z+1/2", B
// "x+1/2,y,z+1/2", C "x+1/2,y+1/2,z", F the C then the B vector, I
// "x+1/2,y+1/2,z+1/2", R "x+2/3,y+1/3,z+1/3"; otherwise one generator
// "x+t1,y+t2,z+t3" for each of its own translations). A list that would stay
// empty holds the parent's identity symbol (symb_op of operator 1, "x,y,z"
// when the parent has none), which gives P1. Empty when the parent itself is
// the little group (every operator examined keeps k: n_little = numops, or
// 2 numops for a centrosymmetric parent) or when gk is not set up.
std::vector<std::string> Little_Group_Generators(const GROUP_K_TYPE& gk, std::optional<bool> extension = std::nullopt);

// G_k (with extension present, G(k,-k)) as a space-group record: a copy of
// the parent when the parent is that group, otherwise the group that
// Set_SpaceGroup builds from Little_Group_Generators (its errors are left in
// Lib_Error). spg is released first. A record not set up (n_little < 1)
// gives ierr 1, "Little_Group_SpaceGroup: the propagation-vector group is
// not set up", and spg stays released.
void Little_Group_SpaceGroup(const GROUP_K_TYPE& gk, std::unique_ptr<SPG_TYPE>& spg,
                             std::optional<bool> extension = std::nullopt);

// Readable account of gk (the vector, k and -k, the star with the coset
// representatives and the images of k, the operators of G_k and of G(k,-k))
// on out, standard output by default. Nothing is changed.
void Print_Group_K_Info(const GROUP_K_TYPE& gk, std::ostream& out = std::cout);

}  // namespace vtlo
