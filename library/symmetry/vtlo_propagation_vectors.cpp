// Equivalence tests of propagation vectors.
#include "symmetry/vtlo_propagation_vectors.h"

#include <cmath>
#include <cstdint>

#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_convert.h"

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

bool Kvec_Letter_Names_Lattice(const SPG_TYPE& grp) {
    const std::string& lat = grp.spg_lat;
    if (lat.size() != 1 || std::string_view("PABCIFR").find(lat[0]) == std::string_view::npos) return false;
    return Lattice_Letter_Of_Centrings(grp.num_lat, grp.lat_tr) == lat;
}

bool Is_Reciprocal_Lattice_Vector(const std::array<float, 3>& d, const SPG_TYPE& grp) {
    if (!Is_Integer_Vector(Vec_View<const float>(d))) return false;
    int32_t h[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!Checked_Nint(d[static_cast<std::size_t>(i)], h[i])) return false;
    if (grp.num_lat <= 0) return true;
    // A record whose translations lack rows or columns has no lattice to test
    // against: nothing is equivalent in it.
    if (grp.lat_tr.rows() < 3 || grp.lat_tr.cols() < grp.num_lat) return false;
    for (int j = 1; j <= grp.num_lat; ++j) {
        // d.t with the integers of d and the exact fractions of t, in double.
        double s = 0.0;
        for (int i = 1; i <= 3; ++i) {
            const RATIONAL& t = grp.lat_tr(i, j);
            if (t.denominator == 0) return false;
            s += static_cast<double>(h[i - 1]) * (static_cast<double>(t.numerator) / static_cast<double>(t.denominator));
        }
        const float one[1] = {static_cast<float>(s - std::trunc(s))};
        if (!Is_Integer_Vector(Vec_View<const float>(one))) return false;
    }
    return true;
}

bool Is_Kvec_Equiv_Pair_In_Group(const std::array<float, 3>& k1, const std::array<float, 3>& k2,
                                 const SPG_TYPE& grp) {
    if (Kvec_Letter_Names_Lattice(grp)) return Is_Kvec_Equiv_Pair(k1, k2, grp.spg_lat);
    const std::array<float, 3> v{k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]};
    return Is_Reciprocal_Lattice_Vector(v, grp);
}

bool Is_Kvec_Equiv_Minus_In_Group(const std::array<float, 3>& k, const SPG_TYPE& grp) {
    if (Kvec_Letter_Names_Lattice(grp)) return Is_Kvec_Equiv_Minus(k, grp.spg_lat);
    const std::array<float, 3> v{2.0f * k[0], 2.0f * k[1], 2.0f * k[2]};
    return Is_Reciprocal_Lattice_Vector(v, grp);
}

}  // namespace vtlo
