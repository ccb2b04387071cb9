// Shared steps of the symmetry module's own sources (not for its callers):
// twelfths, the centring patterns, identity tests, the lattice setter with
// its optional arguments and the single-precision 3x3 products of the
// setting changes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/runtime/vtlo_colmajor.h"

namespace vtlo_legacy {

using Legacy_Vec3I = std::array<int32_t, 3>;

struct Legacy_Twelfths_Pattern {
    Legacy_Vec3I v;
    char letter;
};
// (0,6,6) A, (6,0,6) B, (6,6,0) C, (6,6,6) I, (8,4,4) R, (4,8,8) R.
extern const Legacy_Twelfths_Pattern Legacy_Centring_Patterns[6];

// Nearest integer, halves away from zero; a value with no 32-bit result gives 0.
int32_t Legacy_Nint(float x);
// The nearest integers to 12 t (not reduced), held within +-10^6.
Legacy_Vec3I Legacy_To_Twelfths(const Legacy_Tr& t);
// Whether every component of t is a whole number of twelfths of a period,
// within the reading precision of an operator text (half a unit of the
// third decimal: 0.333 and 0.1667 are thirds and sixths, 1/8 and 0.001 are
// refused). A value that is not finite is never one.
bool Legacy_In_Twelfths(const Legacy_Tr& t);
// t with every component in [0, 1): a component already there is kept as it
// is, any other reduced by Legacy_Reduce_Mod_Lattice.
Legacy_Tr Legacy_Into_Cell(const Legacy_Tr& t);
// (v + 48) mod 12 as a value 0 to 11 for every v.
inline int32_t Legacy_Mod12(int32_t v) { return ((v % 12) + 12) % 12; }

bool Legacy_Is_Identity(const Legacy_Rot& r);
// The order (1, 2, 3, 4 or 6) of an integer rotation part: determinant +-1
// and some power of it the identity; 0 for any other matrix, which generates
// no finite group.
int32_t Legacy_Rotation_Order(const Legacy_Rot& rot);
bool Legacy_Is_Minus_Identity(const Legacy_Rot& r);

// An operator modulo lattice translations: the rotation by rows, then the
// translation in twelfths, each component 0 to 11.
using Legacy_Op_Key = std::array<int32_t, 12>;
// The key of the operator of rotation r and translation t12 (in twelfths,
// any whole numbers: each is taken modulo 12).
Legacy_Op_Key Legacy_Op_Key_Of(const Legacy_Rot& r, const Legacy_Vec3I& t12);
// The operator set of a record as sorted, distinct keys: its reduced list
// (operators 1 to numops) with the inversion its centred and centre_coord
// give and the centring of its lattice letter spg_lat. Empty when a
// translation is not a whole number of twelfths or the letter is not one of
// P, A, B, C, I, R, F.
std::vector<Legacy_Op_Key> Legacy_Operator_Set(const SPACE_GROUP_TYPE& spg);
// The entries of the settings table, in table order, whose operator set (the
// reduced list of their Hall symbol expanded by the inversion and the
// centring of their lattice letter) is ops, on that lattice letter. The sets
// are built on first use; the module's current centring and error state are
// left as they were.
std::vector<int> Legacy_Settings_Of_Operators(const std::vector<Legacy_Op_Key>& ops, char lattice);
// Whether a sorted set of distinct keys holds the product of every two of
// its operators (modulo lattice translations): whether it is a group.
bool Legacy_Is_Group_Set(const std::vector<Legacy_Op_Key>& ops);
// Whether every rotation of a sorted set of distinct keys stands with
// num_lat translations, those of a lattice of num_lat points (the null
// translation counted): false when the set holds translations beyond them.
bool Legacy_Set_Of_Lattice(const std::vector<Legacy_Op_Key>& ops, int32_t num_lat);

// Legacy_Set_Lattice with its optional count and vectors (null when absent).
void Legacy_Set_Lattice_Impl(std::string_view symbol, const int32_t* count, const vtlo::Mat_View<const float>* vectors);

// The smaller of n and the sizes, at least 0.
inline int32_t Legacy_Clamp_Count(int32_t n, std::size_t a, std::size_t b) {
    int64_t m = n;
    if (static_cast<int64_t>(a) < m) m = static_cast<int64_t>(a);
    if (static_cast<int64_t>(b) < m) m = static_cast<int64_t>(b);
    return m > 0 ? static_cast<int32_t>(m) : 0;
}

// a * b and m * v in single precision, each sum taken in index order.
inline vtlo::Col_Mat3<float> Legacy_Mat3_Product(const vtlo::Col_Mat3<float>& a, const vtlo::Col_Mat3<float>& b) {
    vtlo::Col_Mat3<float> c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0.0f;
            for (int k = 1; k <= 3; ++k) s += a(i, k) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

// An integer rotation as a real matrix.
inline vtlo::Col_Mat3<float> Legacy_Mat3_Real(const Legacy_Rot& r) {
    vtlo::Col_Mat3<float> m;
    for (std::size_t k = 0; k < 9; ++k) m.e[k] = static_cast<float>(r.e[k]);
    return m;
}

inline Legacy_Tr Legacy_Mat3_Apply(const vtlo::Col_Mat3<float>& m, const Legacy_Tr& v) {
    Legacy_Tr w{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += m(i, k) * v[static_cast<std::size_t>(k - 1)];
        w[static_cast<std::size_t>(i - 1)] = s;
    }
    return w;
}

}  // namespace vtlo_legacy
