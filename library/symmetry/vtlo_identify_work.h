// Helpers shared by the sources of the group identification (not part of its
// interface).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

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
