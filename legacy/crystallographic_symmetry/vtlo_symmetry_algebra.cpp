// Operator algebra: application, products, equality and equivalence modulo
// a centring, list membership, lattice translations, the hexagonal-axes test,
// group equality by operator texts and the centring record.
#include <cmath>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

constexpr float Third = 1.0f / 3.0f;
constexpr float Two_Thirds = 2.0f / 3.0f;

bool Integer_Vector(const Legacy_Tr& v) { return Legacy_Is_Integer_Vector(vtlo::Vec_View<const float>(v)); }

Legacy_Tr Minus(const Legacy_Tr& a, const Legacy_Tr& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

// Computes rot * v + tr. The result is not brought back into the cell, so components may be
// negative or 1 and above.
Legacy_Tr Legacy_Apply_Op(const SYM_OPER_TYPE& op, const Legacy_Tr& v) {
    Legacy_Tr r{};
    for (int i = 1; i <= 3; ++i)
        r[static_cast<std::size_t>(i - 1)] = static_cast<float>(op.rot(i, 1)) * v[0] +
                                             static_cast<float>(op.rot(i, 2)) * v[1] +
                                             static_cast<float>(op.rot(i, 3)) * v[2] + op.tr[static_cast<std::size_t>(i - 1)];
    return r;
}

// The product is a after b: applying c to a point equals applying b first and then a. The order
// matters, as rotations do not commute in general.
SYM_OPER_TYPE Legacy_Product_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b) {
    SYM_OPER_TYPE c;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            int32_t v = 0;
            for (int k = 1; k <= 3; ++k) v += a.rot(i, k) * b.rot(k, j);
            c.rot(i, j) = v;
        }
    // The translation of the product is a.rot * b.tr + a.tr, which is just a applied to the
    // translation of b.
    c.tr = Legacy_Apply_Op(a, b.tr);
    return c;
}

SYM_OPER_TYPE Legacy_Product_Symop_Reduced(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b,
                                           std::optional<bool> reduce) {
    SYM_OPER_TYPE c = Legacy_Product_Symop(a, b);
    // Reduction is done unless the caller passes false; an absent value counts as true.
    if (reduce.value_or(true)) c.tr = Legacy_Reduce_Mod_Lattice(c.tr);
    return c;
}

bool Legacy_Equal_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b) {
    // Translations are compared as they stand, so 0 and 1 count as different; Legacy_Equiv_Symop
    // is the test that ignores lattice translations. The negated <= also makes a NaN component
    // count as unequal.
    for (std::size_t i = 0; i < 3; ++i)
        if (!(std::fabs(a.tr[i] - b.tr[i]) <= 0.0002f)) return false;
    return a.rot == b.rot;
}

bool Legacy_Equiv_Symop(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b, std::string_view lattice) {
    // Two operators are equivalent when their rotations are equal and their translations differ by
    // whole numbers or by a centring vector plus whole numbers. With lattice I, translations
    // (0,0,0) and (0.5,0.5,0.5) agree; with P, or a letter not listed below, only whole-number
    // differences do.
    const Legacy_Tr d = Minus(a.tr, b.tr);
    bool agree = Integer_Vector(d);
    if (!agree) {
        const std::string_view l = vtlo::Trim_Right(lattice);
        auto any = [&](std::initializer_list<Legacy_Tr> vs) {
            for (const Legacy_Tr& c : vs)
                if (Integer_Vector(Minus(c, d))) return true;
            return false;
        };
        if (l == "A" || l == "a") agree = any({{0.0f, 0.5f, 0.5f}});
        else if (l == "B" || l == "b") agree = any({{0.5f, 0.0f, 0.5f}});
        else if (l == "C" || l == "c") agree = any({{0.5f, 0.5f, 0.0f}});
        else if (l == "I" || l == "i") agree = any({{0.5f, 0.5f, 0.5f}});
        else if (l == "R" || l == "r") agree = any({{Two_Thirds, Third, Third}, {Third, Two_Thirds, Two_Thirds}});
        else if (l == "F" || l == "f")
            agree = any({{0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.0f}});
        else if (l == "Z") {
            // For Z the vectors come from the shared legacy_num_lat and legacy_lat_tr, so these
            // have to describe the current group before the call. The search starts at column 2,
            // as whole-number differences were already accepted above.
            const int32_t nl = legacy_num_lat < Legacy_Max_Centring ? legacy_num_lat : Legacy_Max_Centring;
            for (int32_t j = 2; j <= nl && !agree; ++j)
                agree = Integer_Vector(Minus({legacy_lat_tr(1, j), legacy_lat_tr(2, j), legacy_lat_tr(3, j)}, d));
        }
    }
    return agree && a.rot == b.rot;
}

bool Legacy_Symop_Not_In_List(const SYM_OPER_TYPE& op, int32_t n, std::span<const SYM_OPER_TYPE> list) {
    // n may exceed the span; the smaller of the two is searched. With nothing to search the
    // operator counts as not in the list.
    const int32_t m = n < static_cast<int32_t>(list.size()) ? n : static_cast<int32_t>(list.size());
    for (int32_t k = 0; k < m; ++k)
        if (Legacy_Equal_Symop(op, list[static_cast<std::size_t>(k)])) return false;
    return true;
}

bool Legacy_Lattice_Trans_Index(const Legacy_Tr& v, vtlo::Mat_View<const float> t, int32_t n, int32_t& index) {
    // index 0 has two meanings: with a result of true, v is a whole-number translation; with
    // false, no vector matched. Callers need the returned value to tell them apart.
    index = 0;
    if (Integer_Vector(v)) return true;
    const int32_t m = n < t.cols() ? n : t.cols();
    for (int32_t k = 1; k <= m; ++k) {
        if (Integer_Vector({t(1, k) - v[0], t(2, k) - v[1], t(3, k) - v[2]})) {
            index = k;
            return true;
        }
    }
    return false;
}

bool Legacy_Hexagonal_Axes(int32_t n, std::span<const Legacy_Rot> rot) {
    const int32_t m = n < static_cast<int32_t>(rot.size()) ? n : static_cast<int32_t>(rot.size());
    if (m < 2) return false;
    // The first operator is not examined, so a list of fewer than two gives false.
    for (int32_t k = 2; k <= m; ++k) {
        const Legacy_Rot& r = rot[static_cast<std::size_t>(k - 1)];
        // In cubic axes each column of a rotation holds a single 1 or -1, so its absolute sum is
        // 1. A larger sum shows hexagonal axes: for (-y, x-y, z) the second column is (-1,-1,0),
        // with sum 2.
        for (int j = 1; j <= 2; ++j)
            if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
    }
    return false;
}

bool Legacy_Equal_Groups(const SPACE_GROUP_TYPE& a, const SPACE_GROUP_TYPE& b) {
    // Groups without operators are never equal, not even to each other. Beyond multip only the
    // operator texts are compared, not names or settings.
    if (a.multip == 0 || b.multip == 0 || a.multip != b.multip) return false;
    return Legacy_Equal_String_Arrays(a.symb_op.Array(), a.multip, b.symb_op.Array(), b.multip);
}

void Legacy_Allocate_Centring(LATTICE_CENTRING_TYPE& c, int32_t n, std::optional<bool> four_rows) {
    // Starts from a fresh record, so nothing of the earlier contents remains.
    c = LATTICE_CENTRING_TYPE{};
    // The vectors start as zeros, for the caller to fill in. A negative n allocates no columns.
    c.ltr.Allocate(four_rows.value_or(false) ? 4 : 3, n > 0 ? n : 0, 0.0f);
    c.num_vec = n;
    c.centring_flag = 0;
}

}  // namespace vtlo_legacy
