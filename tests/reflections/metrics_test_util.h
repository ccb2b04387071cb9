// Helpers of the cell-metric tests: the table of cells, small matrix
// algebra in double, and comparisons scaled to a matrix's size.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"

namespace metrics_test {

using vtlo::Mat3;
using vtlo::Vec3;
using M3 = std::array<std::array<double, 3>, 3>;

struct Cell_Case {
    const char* name;
    Vec3 cell;
    Vec3 ang;
};

// The table of cells the tests sweep: one of each lattice system, the
// triclinic worked example, a nearly flat triclinic cell and cells of
// 8000 cubic angstrom.
inline const std::vector<Cell_Case>& Cell_Table() {
    static const std::vector<Cell_Case> t = {
        {"cubic", {10, 10, 10}, {90, 90, 90}},
        {"tetragonal", {4, 4, 6}, {90, 90, 90}},
        {"hexagonal", {3, 3, 5}, {90, 90, 120}},
        {"rhombohedral", {5, 5, 5}, {60, 60, 60}},
        {"monoclinic", {5, 6, 7}, {90, 100, 90}},
        {"triclinic", {5, 6, 7}, {80, 95, 100}},
        {"flat_triclinic", {4, 5, 6}, {60, 70, 129}},
        {"cubic_8000", {20, 20, 20}, {90, 90, 90}},
        {"ortho_8000", {16, 25, 20}, {90, 90, 90}},
    };
    return t;
}

inline M3 to_d(const Mat3& m) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    return r;
}

inline M3 mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

inline M3 tr(const M3& a) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
    return r;
}

inline double det(const M3& a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

inline M3 inv(const M3& a) {
    const double d = det(a);
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / d;
        }
    return r;
}

inline M3 ident() { return M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

inline double max_abs(const M3& a) {
    double m = 0;
    for (auto& r : a)
        for (double v : r) m = std::max(m, std::fabs(v));
    return m;
}

// Every element within rel times the largest element of the expected matrix.
inline ::testing::AssertionResult mat_near(const M3& got, const M3& want, double rel) {
    const double tol = rel * std::max(max_abs(want), 1e-30);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(got[i][j] - want[i][j]) <= tol))
                return ::testing::AssertionFailure()
                       << "element (" << i + 1 << "," << j + 1 << "): " << got[i][j] << " vs " << want[i][j]
                       << " (tolerance " << tol << ")";
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult mat_near(const Mat3& got, const M3& want, double rel) {
    return mat_near(to_d(got), want, rel);
}

inline void expect_error(int ierr, const std::string& msg) {
    EXPECT_EQ(vtlo::Lib_Error.ierr, ierr);
    EXPECT_EQ(vtlo::Lib_Error.msg, msg);
}

inline void expect_clean() { EXPECT_EQ(vtlo::Lib_Error.ierr, 0) << vtlo::Lib_Error.msg; }

// A cell set from a clean error record.
inline vtlo::CELL_G_TYPE make_cell(const Vec3& c, const Vec3& a, const char* frame = nullptr) {
    vtlo::Clear_Error();
    vtlo::CELL_G_TYPE g;
    if (frame)
        vtlo::SET_CRYSTAL_CELL(c, a, g, frame);
    else
        vtlo::SET_CRYSTAL_CELL(c, a, g);
    return g;
}

}  // namespace metrics_test
