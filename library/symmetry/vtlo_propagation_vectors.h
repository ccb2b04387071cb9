// VTLO_PROPAGATION_VECTORS: propagation vectors and their groups.
//
// Equivalence of propagation vectors (components along a*, b*, c*): two
// vectors are equivalent when they differ by a vector of the reciprocal
// lattice of the Bravais lattice named by its centring letter. Only the first
// non-blank character of the lattice text counts, in either case: P, A, B,
// C, I, F, or R (rhombohedral, hexagonal obverse axes). Any other letter, or
// a blank or empty text, makes every test false. The tests are pure: they
// read Lib_Epsilon and touch neither their arguments nor Lib_Error.
#pragma once

#include <array>
#include <string_view>

namespace vtlo {

// k and -k equivalent: 2k is a reciprocal-lattice vector of the lattice.
bool Is_Kvec_Equiv_Minus(const std::array<float, 3>& k, std::string_view lattice);

// k1 and k2 equivalent: k1 - k2 is a reciprocal-lattice vector of the lattice.
bool Is_Kvec_Equiv_Pair(const std::array<float, 3>& k1, const std::array<float, 3>& k2,
                        std::string_view lattice);

}  // namespace vtlo
