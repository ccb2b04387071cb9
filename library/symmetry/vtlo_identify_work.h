// Helpers shared by the sources of the group identification (not part of its
// interface).
#pragma once

#include <initializer_list>
#include <string_view>

#include "vtlo_gspacegroups.h"
#include "vtlo_rational.h"

namespace vtlo::identify_detail {

// Whether s is one of the given forms (a Laue class, say).
inline bool one_of(std::string_view s, std::initializer_list<std::string_view> forms) {
    for (std::string_view f : forms)
        if (s == f) return true;
    return false;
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
