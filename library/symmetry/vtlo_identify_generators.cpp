// Generators of a group chosen by Laue class: one or two operators along the
// conventional directions (by rotation order, axis and sense of rotation),
// then the inversion when the group has one. The choice depends only on the
// rotation parts and the list order, so it is reproducible.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_arrays.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace identify_detail;

namespace {

using Axis = std::array<int, 3>;

Rational_Matrix block3(const SYMM_OPER_TYPE& o) {
    Rational_Matrix w(3, 3);
    if (o.mat.rows() < 3 || o.mat.cols() < 3) return w;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) w(i, j) = o.mat(i, j);
    return w;
}

bool is_minus_identity(const SYMM_OPER_TYPE& o) {
    if (o.mat.rows() < 3 || o.mat.cols() < 3) return false;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!Rational_Equal(o.mat(i, j), RATIONAL{i == j ? -1 : 0, 1})) return false;
    return true;
}

bool same_axis(const std::array<RATIONAL, 3>& u, const Axis& a) {
    for (int k = 0; k < 3; ++k)
        if (!Rational_Equal(u[k], RATIONAL{a[k], 1})) return false;
    return true;
}

// Positions (0-based) of the operators of the given order whose axis is one
// of the targets (and, with sense, that turn positively about it), in list
// order, at most max_taken of them.
int search(int32_t n, std::span<const SYMM_OPER_TYPE> ops, int32_t order, std::initializer_list<Axis> targets,
           bool sense, int max_taken, std::array<int, 2>& taken) {
    int32_t count = 0;
    Matrix<int32_t> table;
    Get_Rotations(n, ops, order, count, table);
    int found = 0;
    for (int32_t r = 1; r <= count && found < max_taken; ++r) {
        const int pos = table(r, 1);
        if (pos < 1 || pos > n) continue;
        const Rational_Matrix w = block3(ops[pos - 1]);
        const std::array<RATIONAL, 3> u = Get_Rotation_Axis(w);
        bool hit = false;
        for (const Axis& a : targets)
            if (same_axis(u, a)) hit = true;
        if (!hit) continue;
        if (sense && !Is_Positive_Rotation_Sense(w, u)) continue;
        taken[found++] = pos - 1;
    }
    return found;
}

// The first operator of an order, without a test; -1 when there is none.
int first_of_order(int32_t n, std::span<const SYMM_OPER_TYPE> ops, int32_t order) {
    int32_t count = 0;
    Matrix<int32_t> table;
    Get_Rotations(n, ops, order, count, table);
    if (count < 1) return -1;
    const int pos = table(1, 1);
    return pos >= 1 && pos <= n ? pos - 1 : -1;
}

}  // namespace

void Get_Generators(std::string_view laue_class, int32_t n_ops, std::span<const SYMM_OPER_TYPE> ops,
                    std::array<SYMM_OPER_TYPE, 3>& gen, int32_t& ngen) {
    // An unfilled slot is the zero matrix, which equals no operator.
    for (SYMM_OPER_TYPE& s : gen) {
        s.time_inv = 1;
        s.dt = 1;
        s.mat = Rational_Matrix(4, 4);
    }
    Clear_Error();
    ngen = 0;
    const int32_t n = std::max<int32_t>(0, std::min<int32_t>(n_ops, static_cast<int32_t>(ops.size())));

    int inv = -1;
    for (int32_t i = 0; i < n && inv < 0; ++i)
        if (is_minus_identity(ops[i])) inv = i;

    const std::string_view lc = Trim_Right(laue_class);
    auto is = [&](std::initializer_list<std::string_view> forms) { return one_of(lc, forms); };

    std::array<int, 2> t{};
    if (is({"-1"})) {
        if (inv < 0) {
            ngen = 1;
            const int p = first_of_order(n, ops, 1);
            if (p >= 0) gen[0] = ops[p];
        }
    } else if (is({"2/m"})) {
        ngen = 1;
        const int p = first_of_order(n, ops, 2);
        if (p >= 0) gen[0] = ops[p];
    } else if (is({"mmm"})) {
        ngen = 2;
        const int k = search(n, ops, 2, {{0, 0, 1}, {0, 1, 0}}, false, 2, t);
        for (int i = 0; i < k; ++i) gen[i] = ops[t[i]];
    } else if (is({"4/m", "4/mmm"})) {
        if (search(n, ops, 4, {{0, 0, 1}}, true, 1, t) == 1) {
            gen[0] = ops[t[0]];
            ngen = 1;
        }
        if (search(n, ops, 2, {{1, 0, 0}}, false, 1, t) == 1) {
            gen[1] = ops[t[0]];
            ngen = 2;
        }
    } else if (is({"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) {
        if (search(n, ops, 3, {{0, 0, 1}}, true, 1, t) == 1) {
            gen[0] = ops[t[0]];
            ngen = 1;
        }
        if (search(n, ops, 2, {{1, 1, 0}, {-1, 1, 0}}, false, 1, t) == 1) {
            gen[1] = ops[t[0]];
            ngen = 2;
        }
    } else if (is({"6/m", "6/mmm"})) {
        if (search(n, ops, 6, {{0, 0, 1}}, true, 1, t) == 1) {
            gen[0] = ops[t[0]];
            ngen = 1;
        }
        if (search(n, ops, 2, {{-1, 1, 0}}, false, 1, t) == 1) {
            gen[1] = ops[t[0]];
            ngen = 2;
        }
    } else if (is({"m3", "m-3", "m3m", "m-3m"})) {
        if (search(n, ops, 4, {{0, 0, 1}}, true, 1, t) == 1) {
            gen[0] = ops[t[0]];
            ngen = 1;
        }
        if (ngen == 0 && search(n, ops, 2, {{0, 0, 1}}, false, 1, t) == 1) {
            gen[0] = ops[t[0]];
            ngen = 1;
        }
        if (search(n, ops, 3, {{1, 1, 1}}, true, 1, t) == 1) {
            gen[1] = ops[t[0]];
            ngen = 2;
        }
    } else {
        Set_Error_Msg(1, "Get_Generators@SPACEG: Unknown Laue class");
        return;
    }
    if (inv >= 0) {
        ++ngen;
        gen[ngen - 1] = ops[inv];
    }
}

}  // namespace vtlo
