// Equivalence tests of propagation vectors.
#include "vtlo_propagation_vectors.h"

#include <cstdint>

#include "vtlo_convert.h"
#include "vtlo_maths.h"

namespace vtlo {

namespace {

// v within Lib_Epsilon of an integer vector (h, k, l) that obeys the
// reflection condition of the centring named by the lattice text.
bool centring_test(const std::array<float, 3>& v, std::string_view lattice) {
    if (!Is_Integer_Vector(Vec_View<const float>(v))) return false;
    int32_t h = 0, k = 0, l = 0;
    // Is_Integer_Vector has already refused values outside the 32-bit range.
    if (!Checked_Nint(v[0], h) || !Checked_Nint(v[1], k) || !Checked_Nint(v[2], l)) return false;

    const std::size_t first = lattice.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    // Sums in 64 bits: components near the 32-bit limit cannot overflow.
    const int64_t H = h, K = k, L = l;
    switch (lattice[first]) {
        case 'P': case 'p': return true;
        case 'A': case 'a': return (K + L) % 2 == 0;
        case 'B': case 'b': return (H + L) % 2 == 0;
        case 'C': case 'c': return (H + K) % 2 == 0;
        case 'I': case 'i': return (H + K + L) % 2 == 0;
        case 'F': case 'f': return (K + L) % 2 == 0 && (H + L) % 2 == 0 && (H + K) % 2 == 0;
        case 'R': case 'r': return (-H + K + L) % 3 == 0;
        default: return false;
    }
}

}  // namespace

bool Is_Kvec_Equiv_Minus(const std::array<float, 3>& k, std::string_view lattice) {
    const std::array<float, 3> v{2.0f * k[0], 2.0f * k[1], 2.0f * k[2]};
    return centring_test(v, lattice);
}

bool Is_Kvec_Equiv_Pair(const std::array<float, 3>& k1, const std::array<float, 3>& k2,
                        std::string_view lattice) {
    const std::array<float, 3> v{k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]};
    return centring_test(v, lattice);
}

}  // namespace vtlo
