// Helpers shared by the sources of the group identification (not part of its
// interface).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

// The congruences of Get_Origin_Shift for one set of rotation parts in one
// setting, in the diagonal form that solves them: a group's generators are
// matched against many tabulated partners with the same rotations, and only
// the translations change from one partner to the next.
struct Origin_Equations {
    bool usable = false;     // false: no shift for any translations
    int32_t n = 0;           // number of operators
    int64_t scale = 1;       // common denominator of the equations' matrix
    Rational_Matrix p, p4i;  // the setting, (P,0) inverted
    Rational_Matrix d, l, r; // D = L A R
};

// The equations of the first n operators of x (their rotation parts) in the
// setting p; Lib_Error is neither cleared nor set.
void Prepare_Origin_Equations(int32_t n, std::span<const SYMM_OPER_TYPE> x, Mat_View<const RATIONAL> p,
                              Origin_Equations& e);

// Get_Origin_Shift for operators g and x whose rotation parts are those the
// equations were prepared from.
void Solve_Origin_Shift(const Origin_Equations& e, std::span<const SYMM_OPER_TYPE> g,
                        std::span<const SYMM_OPER_TYPE> x, std::array<RATIONAL, 3>& shift, bool& found);

}  // namespace vtlo

namespace vtlo::identify_detail {

// Whether s is one of the given forms (a Laue class, say).
inline bool one_of(std::string_view s, std::initializer_list<std::string_view> forms) {
    for (std::string_view f : forms)
        if (s == f) return true;
    return false;
}

// Rotation-order code of a rotation part from its determinant and trace
// (1, 2, 3, 4, 6 for proper rotations, -1, -2, -3, -4, -6 for improper ones,
// 0 for anything else); both forms of Get_Rotation_Order use it.
inline int32_t rotation_order_code(int64_t det, int64_t trace) {
    if (det == 1) {
        switch (trace) {
            case 3: return 1;
            case -1: return 2;
            case 0: return 3;
            case 1: return 4;
            case 2: return 6;
            default: return 0;
        }
    }
    if (det == -1) {
        switch (trace) {
            case -3: return -1;
            case 1: return -2;
            case 0: return -3;
            case -1: return -4;
            case -2: return -6;
            default: return 0;
        }
    }
    return 0;
}

// The leading 3 x 3 block of an operator's matrix (its rotation part); the
// places the matrix does not have are zero.
inline Rational_Matrix rotation_block(const SYMM_OPER_TYPE& op) {
    Rational_Matrix m(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            m(i, j) = (i <= op.mat.rows() && j <= op.mat.cols()) ? op.mat(i, j) : RATIONAL{};
    return m;
}

}  // namespace vtlo::identify_detail
