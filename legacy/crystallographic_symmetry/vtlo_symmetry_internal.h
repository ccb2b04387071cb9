// Shared steps of the symmetry module's own sources (not for its callers):
// twelfths, the centring patterns, identity tests, the lattice setter with
// its optional arguments, the single-precision 3x3 products of the setting
// changes and their checks and search of a new cell.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
// Seitz generators in twelfths: the product a b with column 4 (row 4
// included) taken modulo 12, and whether a and b have one rotation part.
Legacy_Seitz Legacy_Seitz_Product(const Legacy_Seitz& a, const Legacy_Seitz& b);
bool Legacy_Same_Rotation(const Legacy_Seitz& a, const Legacy_Seitz& b);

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

// a * b (in the precision of its type: single, or double where a routine
// says so) and m * v in single precision, each sum taken in index order.
template <class T>
vtlo::Col_Mat3<T> Legacy_Mat3_Product(const vtlo::Col_Mat3<T>& a, const vtlo::Col_Mat3<T>& b) {
    vtlo::Col_Mat3<T> c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            T s = 0;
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

// The setting changes' checks and search of a new cell (Setting_Change_MagGroup,
// Setting_Change_NonConv). Translations are compared modulo 1: the same when
// the distances of the components of their difference to the nearest
// integers sum below 0.0002.
bool Legacy_Same_Modulo_1(const Legacy_Tr& a, const Legacy_Tr& b);
//
// Whether every column of P (a new basis vector in the old basis) is a
// translation of the old lattice: an integral vector, or one plus a
// centring vector of centrings. A new cell with another basis vector cannot
// hold the old lattice: its own unit translations would be no symmetry.
bool Legacy_Basis_Of_Lattice(const vtlo::Col_Mat3<float>& P, const std::vector<Legacy_Tr>& centrings);
// An origin is held when each component is finite and below 256 in size,
// where single precision holds its fraction to within 8e-6 (half the
// spacing of its values there, below the module's tolerance 1e-5).
inline constexpr float Legacy_Origin_Limit = 256.0f;
bool Legacy_Origin_Held(const Legacy_Tr& o);
// The other bounds of the setting changes, each tested on the change in
// double precision, an entry within 1e-4 of an integer taken as that integer
// (Legacy_Coefficients_Below): the entries of the new rotations Q R P below
// 10 in size, as the operator texts are read back with single-digit
// coefficients (Legacy_Read_Xsym refuses "10x"; entries of 100 and more
// wrote asterisks) and products of operators with such entries keep their
// translations, held to the 1e-6 of single precision, within the changes'
// 0.0002; and the coefficients of the inverse Q below 1000, as the inverse
// setting's text writes integers below 1000 (beyond, "****a") and
// translations of such a change lost their fractions in single precision.
// Both changes test the same bound: an entry is refused from 10 less the
// rounding of its product on, so an integral rotation of entries up to 9
// passes and no fraction below 10 (19/2) is called "10 or more".
inline constexpr double Legacy_Rotation_Bound = 10.0;
inline constexpr double Legacy_Inverse_Bound = 1000.0;
// Whether every entry of a new rotation is below Legacy_Rotation_Bound.
bool Legacy_Rotation_Held(const vtlo::Col_Mat3<double>& r);

// The refusals of the setting changes: " => Wrong setting! <why>: <setting>",
// the setting named last and whole (the text given, or, for a change given
// as numbers, Legacy_Setting_Text of them), so that the 150 characters of the
// message cut the setting, not the reason.
std::string Legacy_Setting_Refusal(std::string_view why, std::string_view setting);
std::string Legacy_Basis_Refusal(std::string_view setting);
std::string Legacy_Origin_Refusal(std::string_view setting);
std::string Legacy_Inverse_Refusal(std::string_view setting);
std::string Legacy_Rotation_Refusal(std::string_view setting);
// " => Wrong setting! The new cell holds <n> lattice points, more than the
// 192 a cell can hold: <setting>" (without the count when it is beyond what
// the text writes).
std::string Legacy_Cell_Refusal(double points, std::string_view setting);
// " => Wrong setting! The new setting holds no group (<why>): <setting>".
std::string Legacy_Closure_Refusal(std::string_view why, std::string_view setting);
// Each component less its floor (exact): the origin moved by a whole cell
// into [0, 1), which changes no operator modulo the lattice.
Legacy_Tr Legacy_Origin_In_Cell(const Legacy_Tr& o);
// A translation reduced into [0, 1): Legacy_Reduce_Mod_Lattice, and 1 added
// to a component it leaves below 0 (one below -10 on entry, which an image
// under a basis of large coefficients can be: -39a+17b+7c). Taken as it was,
// such a component listed one lattice point twice (-0.78 beside 0.22), and
// cells of 16 points were given 20 lattice translations.
Legacy_Tr Legacy_Translation_In_Cell(const Legacy_Tr& t);
// A lattice point of a new cell in the form the setting changes list it:
// Legacy_Translation_In_Cell, and a component that rounding left within the
// older maths module's tolerance below 1 taken as 0, so that one point is
// never listed twice (0.999999 beside 0.000006).
Legacy_Tr Legacy_Lattice_Point_In_Cell(const Legacy_Tr& t);
// The lattice points the old integral translations give a new cell: the
// sums i Q e1 + j Q e2 + k Q e3 modulo 1. Each column of Q repeats with its
// order (the smallest n below s with n Q e a lattice vector; s when none),
// so a search needs i, j and k below the orders only; points is the group
// the columns generate (the null vector first), so that a search can end
// once all of them are listed. overflow when it has more than limit points.
struct Legacy_Cell_Points {
    std::array<int32_t, 3> orders{};
    std::vector<Legacy_Tr> points;
    bool overflow = false;
    // The index of the point that is v modulo 1, or -1.
    int Find(const Legacy_Tr& v) const;
};
// The change of basis of a setting change in double precision, from P (the
// new basis vectors in its columns, as read in single precision): its
// determinant and its inverse Q, formed before any bound is tested so that
// a refusal names its real reason (a setting of determinant 1 whose inverse
// has coefficients of 1000 or more gave a determinant of 0 or below in
// single precision). singular when the determinant is below 1e-20 in size
// or not finite.
struct Legacy_Setting_Matrices {
    vtlo::Col_Mat3<double> P, Q;
    double det = 0.0;
    bool singular = true;
};
Legacy_Setting_Matrices Legacy_Setting_Change_Matrices(const vtlo::Col_Mat3<float>& P);

// The checks both setting changes make of a setting before they use it, in
// this order, the first that fails giving the refusal:
//  1. a coefficient of 2^24 or more in size, or one not finite
//     (Legacy_Setting_Coefficient_Message: the reader refuses it in a text);
//  2. with positive_only, a negative determinant: negative_message;
//  3. a singular change (Legacy_Setting_Change_Matrices): singular_message;
//  4. a coefficient of the inverse of Legacy_Inverse_Bound or more;
//  5. an origin not held (Legacy_Origin_Held): the one given, and with
//     inverse_origin the origin of the inverse setting, -Q o, as well;
//  6. a basis vector of the change applied that is no lattice translation
//     of the group (Legacy_Basis_Of_Lattice, with its centring vectors);
//  7. a new cell of more lattice points than Legacy_Max_Centring: the
//     determinant of the change applied, in size, times the old cell's.
// The change applied is the one read, or its inverse with inverse: P and Q
// exchanged, and the origin of the inverse setting for the origin.
struct Legacy_Setting_Rules {
    bool inverse = false;
    bool positive_only = false;
    bool inverse_origin = false;
    std::string_view negative_message;
    std::string_view singular_message;
};
struct Legacy_Setting_Change {
    Legacy_Setting_Matrices exact;      // of P as read
    vtlo::Col_Mat3<double> P, Q;        // the change applied
    std::array<double, 3> origin{};     // of the change applied, moved into [0, 1) in double precision
    Legacy_Tr inverse_origin{};         // -Q o of the change read, held in single precision
    double det = 0.0;                   // of the change applied
    double points = 0.0;                // lattice points of the new cell
    std::string refusal;                // empty when every check passes
};
// lattice_points is the old cell's count (the null vector and centrings).
Legacy_Setting_Change Legacy_Check_Setting_Change(const vtlo::Col_Mat3<float>& P, const Legacy_Tr& o,
                                                  const std::vector<Legacy_Tr>& centrings, int32_t lattice_points,
                                                  std::string_view setting, const Legacy_Setting_Rules& rules);

// The centring vectors of a new cell, before they are cleaned and
// completed: the images under Q (of the change applied) of the old
// centring vectors, then of the old unit translations, each reduced into the
// cell (Legacy_Lattice_Point_In_Cell) and kept unless null (its components
// sum below 0.0002), without a test for repeats; then, for a cell of volume
// above 1, the new lattice points Q (i, j, k) of the old integral
// translations, each unless null or listed, until volume - 1 of them are
// added (rounded, halves away from 0) or every point the columns of Q
// generate is listed. overflow when the list would pass
// Legacy_Max_Centring - 1 vectors, or the volume Legacy_Max_Centring.
struct Legacy_New_Cell {
    vtlo::Col_Matrix<float> list{3, Legacy_Max_Centring - 1};
    int32_t count = 0;
    bool overflow = false;
    Legacy_Tr Column(int32_t c) const { return Legacy_Tr{list(1, c), list(2, c), list(3, c)}; }
};
Legacy_New_Cell Legacy_New_Cell_Vectors(const vtlo::Col_Mat3<double>& Q, const std::vector<Legacy_Tr>& centrings,
                                        double volume);
// Q v of the change in double precision, held in single and reduced into the
// cell as lattice points are (Legacy_Lattice_Point_In_Cell).
Legacy_Tr Legacy_New_Cell_Image(const vtlo::Col_Mat3<double>& Q, const std::array<double, 3>& v);
// Whether every coefficient of m is below bound in size (one within 1e-4 of
// an integer taken as that integer).
bool Legacy_Coefficients_Below(const vtlo::Col_Mat3<double>& m, double bound);
// m held in single precision.
vtlo::Col_Mat3<float> Legacy_Mat3_Single(const vtlo::Col_Mat3<double>& m);
// Whether an operator text of the new setting fits the field of length
// characters that holds it, and the refusal of one that does not: "the
// operator <text> of the new setting needs <n> characters, more than the
// <length> an operator text holds". A text is stored whole or the setting
// refused: a cut one reads as another operator.
bool Legacy_Operator_Text_Fits(std::string_view text, std::size_t length);
std::string Legacy_Operator_Text_Message(std::string_view text, std::size_t length);
Legacy_Cell_Points Legacy_New_Cell_Points(const vtlo::Col_Mat3<float>& Q, int32_t s, int32_t limit);

// Translations near one another in a grid of n x n x n cells of the unit
// cube, taken modulo 1, by a key of their own (an operator's rotation and
// time reversal, or the lattice): the cells a box of half-width reach meets
// hold every translation within reach of its centre, modulo 1.
class Legacy_Translation_Grid {
public:
    explicit Legacy_Translation_Grid(float reach)
        : reach_(reach), n_(static_cast<int64_t>(std::max(1.0, std::floor(1.0 / std::max(1.0e-3, 4.0 * reach))))) {}

    void Add(int64_t key, const Legacy_Tr& t, std::size_t index) {
        cells_[Key{key, Cell(t[0]), Cell(t[1]), Cell(t[2])}].push_back(index);
    }

    // Calls found(index) for the translations of key in the cells near t,
    // until it returns true; whether it did.
    template <class F>
    bool Any(int64_t key, const Legacy_Tr& t, F&& found) const {
        std::array<std::array<int64_t, 2>, 3> range{};
        for (std::size_t i = 0; i < 3; ++i) range[i] = {Cell(t[i] - reach_), Cell(t[i] + reach_)};
        for (int64_t c0 = range[0][0];; c0 = (c0 + 1) % n_) {
            for (int64_t c1 = range[1][0];; c1 = (c1 + 1) % n_) {
                for (int64_t c2 = range[2][0];; c2 = (c2 + 1) % n_) {
                    const auto it = cells_.find(Key{key, c0, c1, c2});
                    if (it != cells_.end())
                        for (std::size_t k : it->second)
                            if (found(k)) return true;
                    if (c2 == range[2][1]) break;
                }
                if (c1 == range[1][1]) break;
            }
            if (c0 == range[0][1]) break;
        }
        return false;
    }

private:
    using Key = std::array<int64_t, 4>;
    struct Key_Hash {
        std::size_t operator()(const Key& k) const {
            uint64_t x = 1469598103934665603ull;
            for (int64_t v : k) x = (x ^ static_cast<uint64_t>(v)) * 1099511628211ull;
            return static_cast<std::size_t>(x);
        }
    };
    int64_t Cell(float x) const {
        const double f = static_cast<double>(x) - std::floor(static_cast<double>(x));
        if (!std::isfinite(f)) return 0;
        return std::min(n_ - 1, static_cast<int64_t>(std::floor(f * static_cast<double>(n_))));
    }
    float reach_;
    int64_t n_;
    std::unordered_map<Key, std::vector<std::size_t>, Key_Hash> cells_;
};

// An operator of a new setting as the result checks take it: its rotation
// (as the products use it), its translation as held and its kind (the
// index of its rotation, and time reversal, among those met).
struct Legacy_Closure_Op {
    vtlo::Col_Mat3<double> rot;
    Legacy_Tr tr{};
    int32_t kind = 0;
};
// Why the operators and lattice points of a new setting, as single
// precision holds them, are no group, or an empty text: as many lattice
// points as the cell holds (points), no two equal and closed under sums;
// operators that are some operators each shifted by every lattice point,
// each once, whose rotations keep the lattice and whose products are among
// them. product_kind(a, b) gives the kind of the product of operators a and
// b (indices of ops), or -1 when no operator of the list has it.
// Translations are the same when equal modulo 1 within the setting changes'
// 0.0002 (Legacy_Same_Modulo_1); products are formed in double precision
// from the rotations and the translations held.
std::string Legacy_Closure_Fault(const std::vector<Legacy_Closure_Op>& ops, const std::vector<Legacy_Tr>& lattice,
                                 int64_t points, const std::function<int32_t(std::size_t, std::size_t)>& product_kind);

}  // namespace vtlo_legacy
