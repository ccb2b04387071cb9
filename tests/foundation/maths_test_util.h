// Helpers of the maths tests: matrices from nested lists and the error record.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_arrays.h"

namespace maths_test {

// Fills matrices from nested lists, compares matrices element by element and checks the library's
// global error record, with indices starting at 1. The record helpers work as a pair around a call
// under test: earlier_failure plants a failure first, and expect_earlier_failure_kept then
// requires the same code and text. The matrix comparisons check the shape before they index, so a
// wrong size does not become a read outside the smaller matrix.
template <class T>
vtlo::Matrix<T> mat(std::initializer_list<std::initializer_list<T>> rows) {
    const int r = static_cast<int>(rows.size());
    // The first row fixes the column count, so the other rows must have the same length; an empty
    // outer list gives 0 by 0.
    const int c = r ? static_cast<int>(rows.begin()->size()) : 0;
    vtlo::Matrix<T> m(r, c);
    int i = 1;
    for (const auto& row : rows) {
        int j = 1;
        for (const T& v : row) m(i, j++) = v;
        ++i;
    }
    return m;
}

template <class T>
vtlo::Matrix<T> diag(std::initializer_list<T> d) {
    const int n = static_cast<int>(d.size());
    vtlo::Matrix<T> m(n, n);
    int i = 1;
    for (const T& v : d) { m(i, i) = v; ++i; }
    return m;
}

// Puts a known earlier failure into the record, to check that a successful
// call leaves it there.
inline void earlier_failure() {
    vtlo::Clear_Error();
    vtlo::Set_Error_Msg(1, "earlier failure");
}

inline void expect_earlier_failure_kept() {
    EXPECT_EQ(vtlo::Lib_Error.ierr, 1);
    EXPECT_EQ(vtlo::Lib_Error.msg, "earlier failure");
    EXPECT_FALSE(vtlo::Lib_Error.flag);
}

inline void expect_error(const std::string& msg) {
    EXPECT_EQ(vtlo::Lib_Error.ierr, 1);
    EXPECT_EQ(vtlo::Lib_Error.msg, msg);
    EXPECT_FALSE(vtlo::Lib_Error.flag);
}

inline void expect_no_error() {
    EXPECT_EQ(vtlo::Lib_Error.ierr, 0) << vtlo::Lib_Error.msg;
}

template <class T>
void expect_mat_eq(const vtlo::Matrix<T>& got, const vtlo::Matrix<T>& want) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.rows(), want.rows());
    ASSERT_EQ(got.cols(), want.cols());
    for (int i = 1; i <= got.rows(); ++i)
        for (int j = 1; j <= got.cols(); ++j) EXPECT_EQ(got(i, j), want(i, j)) << "(" << i << "," << j << ")";
}

inline void expect_mat_near(const vtlo::Matrix<float>& got, const vtlo::Matrix<float>& want, float tol) {
    ASSERT_EQ(got.rows(), want.rows());
    ASSERT_EQ(got.cols(), want.cols());
    for (int i = 1; i <= got.rows(); ++i)
        for (int j = 1; j <= got.cols(); ++j) EXPECT_NEAR(got(i, j), want(i, j), tol) << "(" << i << "," << j << ")";
}

inline constexpr float Eps23 = 1.1920929E-7f;

}  // namespace maths_test
