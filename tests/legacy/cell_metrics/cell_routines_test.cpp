// The older cell module's routines on a set-up record: displacement
// conversions, rotations, the plane basis of a direction, the derivatives of
// the orthogonalisation matrix and the binary record's failure cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;

namespace {

// Edges first, then angles in degrees. The record comes back by value, so a test can keep several
// cells side by side.
LEGACY_CELL_TYPE Cell(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell(c, a, r);
    return r;
}

void Expect_Near_Mat(const Legacy_Cell_Mat3& m, const Legacy_Cell_Mat3& want, float tol) {
    // Row and column numbers start at 1. They are added to the report, since the values alone
    // would not tell which of the nine entries is off. A tolerance of 0 asks for equal values.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), want(i, j), tol) << i << "," << j;
}

// Makes a copy of the global text, so that a later call which changes it cannot alter a message
// already taken.
std::string Message() { return std::string(Cell_Error_Message.Trimmed()); }

}  // namespace

// Converts one set of displacement values between its U, B and beta forms and back, then checks
// single values that can be worked out by hand.
TEST(CellDisplacement, RoundTripsAndCubicValues) {
    const LEGACY_CELL_TYPE tri = Cell({5, 6, 7}, {80, 95, 100});
    const Legacy_Aniso6 u{0.012f, 0.018f, 0.025f, 0.002f, -0.004f, 0.003f};
    const Legacy_Aniso6 b = Legacy_Convert_U_B(u);
    const Legacy_Aniso6 trips[] = {Legacy_Convert_U_B(Legacy_Convert_B_U(b)),
                                   Legacy_Convert_Betas_U(Legacy_Convert_U_Betas(u, tri), tri),
                                   Legacy_Convert_Betas_B(Legacy_Convert_B_Betas(b, tri), tri)};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 6; ++k) {
            // Only the middle trip starts and ends as U; the other two return to B. The margin is
            // about two float rounding steps, and the small constant keeps it above zero for a
            // value of zero.
            const float want = t == 1 ? u[k] : b[k];
            EXPECT_NEAR(trips[t][k], want, 2e-7f * std::abs(want) + 1e-12f) << t << " " << k;
        }
    const LEGACY_CELL_TYPE cube = Cell({10, 10, 10}, {90, 90, 90});
    const Legacy_Aniso6 u11{0.01f, 0, 0, 0, 0, 0};
    // Beta is 2 pi squared times U times a* squared. With U = 0.01 and a* = 1/10 this is 19.7392 x
    // 0.01 x 0.01 = 0.00197392. B is 8 pi squared times U, or 0.789568, and does not depend on the
    // cell.
    EXPECT_NEAR(Legacy_Convert_U_Betas(u11, cube)[0], 0.0019739208f, 5e-10f);
    EXPECT_NEAR(Legacy_Convert_U_B(u11)[0], 0.7895683f, 1e-7f);
    // Right angles: Ueq is the mean of the diagonal whatever the lengths.
    const LEGACY_CELL_TYPE ortho = Cell({4, 7, 11}, {90, 90, 90});
    EXPECT_NEAR(Legacy_U_Equiv(ortho, u), (0.012f + 0.018f + 0.025f) / 3, 1e-8f);
    EXPECT_NEAR(Legacy_U_Equiv(cube, {0.02f, 0.02f, 0.02f, 0, 0, 0}), 0.02f, 1e-8f);
    // A record never set up: the plain IEEE quotients.
    const LEGACY_CELL_TYPE none;
    const Legacy_Aniso6 back = Legacy_Convert_Betas_U({1, 1, 1, 1, 1, 1}, none);
    for (float x : back) EXPECT_TRUE(std::isinf(x));
    EXPECT_TRUE(std::isnan(Legacy_Convert_Betas_B({0, 0, 0, 0, 0, 0}, none)[0]));
}

TEST(CellRotation, AxisCases) {
    const Legacy_Cell_Mat3 identity = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    Expect_Near_Mat(Legacy_Rot_Matrix_Axis({1, 2, 3}, 0), identity, 0);
    // A positive angle turns x towards y: the first column, the image of x, is 0, 1, 0. The cosine
    // of 90 degrees is not quite zero in float, hence the small margin.
    const Legacy_Cell_Mat3 z90 = Legacy_Rot_Matrix_Axis({0, 0, 1}, 90);
    Expect_Near_Mat(z90, Legacy_Cell_Mat3::Rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}), 1e-7f);
    // An axis without length falls back to z instead of giving NaN. So does 1e-39, whose square
    // underflows to zero in float, and so the direction x it points in is lost.
    EXPECT_EQ(Legacy_Rot_Matrix_Axis({0, 0, 0}, 37), Legacy_Rot_Matrix_Axis({0, 0, 1}, 37));
    EXPECT_EQ(Legacy_Rot_Matrix_Axis({0, 0, 5}, 37), Legacy_Rot_Matrix_Axis({0, 0, 1}, 37));
    EXPECT_EQ(Legacy_Rot_Matrix_Axis({1e-39f, 0, 0}, 37), Legacy_Rot_Matrix_Axis({0, 0, 1}, 37));
    // The opposite axis gives the inverse (the transpose).
    const Legacy_Cell_Mat3 r = Legacy_Rot_Matrix_Axis({0, 0, 1}, 37), ri = Legacy_Rot_Matrix_Axis({0, 0, -1}, 37);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(ri(i, j), r(j, i), 1e-7f);
    // A cubic cell's frame is a multiple of the identity: the same matrix.
    const LEGACY_CELL_TYPE cube = Cell({10, 10, 10}, {90, 90, 90});
    // This form takes the axis in cell coordinates and turns it into a Cartesian direction first.
    // Scaling by 10 changes its length but not its direction.
    Expect_Near_Mat(Legacy_Rot_Matrix_Axis({1, 2, 3}, 50, cube), Legacy_Rot_Matrix_Axis({1, 2, 3}, 50), 1e-6f);
    Cell_Error = true;
    Legacy_Rot_Matrix_Axis({1, 2, 3}, 50, cube);
    EXPECT_TRUE(Cell_Error);  // not touched
}

TEST(CellZoneBasis, DirectionsAndLimits) {
    const LEGACY_CELL_TYPE cube = Cell({5, 5, 5}, {90, 90, 90});
    const LEGACY_CELL_TYPE ortho = Cell({4, 5, 6}, {90, 90, 90});
    using V = std::array<int32_t, 3>;
    // The values the two output vectors hold when the search finds nothing. They are ordinary
    // integers, so a caller has to look at the flag and not at the vectors.
    const V seed1{71, 121, 113}, seed2{117, 91, -111};
    const float nan = std::nanf("");
    struct Case {
        const LEGACY_CELL_TYPE* cell;
        float limit;
        V uvw;
        bool direct, ok;
        V vec1, vec2;
    };
    // In the reciprocal search the limit is a spacing, so a larger one admits less: 10 allows
    // lengths up to 0.1, but the shortest row of the 5 A cube is 0.2. In the direct search it is a
    // length: 5.5 admits [1 0 0] at 5 but not [0 1 -1] at 7.07, so no second direction is found.
    // In the 4, 5, 6 cell [0 0 1] comes first because 1/6 is shorter than 1/5.
    const Case cases[] = {
        {&cube, 1.0f, {0, 0, 1}, false, true, {1, 0, 0}, {0, 1, 0}},
        {&cube, 1.0f, {1, 1, 1}, false, true, {-1, 1, 0}, {0, 1, -1}},
        {&cube, 1.0f, {0, 0, -2}, false, true, {1, 0, 0}, {0, 1, 0}},
        {&cube, 5.0f, {0, 0, 1}, true, true, {1, 0, 0}, {0, 1, 0}},
        {&ortho, 1.0f, {1, 0, 0}, false, true, {0, 0, 1}, {0, 1, 0}},
        {&cube, 10.0f, {1, 1, 0}, false, false, seed1, seed2},
        {&cube, 1.0f, {0, 0, 0}, false, false, seed1, seed2},
        // the limits that search nothing
        {&cube, 0.0f, {0, 0, 1}, false, false, seed1, seed2},
        {&cube, -1.0f, {0, 0, 1}, false, false, seed1, seed2},
        {&cube, nan, {0, 0, 1}, false, false, seed1, seed2},
        {&cube, 0.0f, {0, 0, 1}, true, false, seed1, seed2},
        {&cube, nan, {0, 0, 1}, true, false, seed1, seed2},
        // a limit so small that the range is the cap: found within it
        {&cube, 1e-30f, {0, 0, 1}, false, true, {1, 0, 0}, {0, 1, 0}},
        // all the vectors found collinear: the second is the first seed
        {&cube, 5.5f, {0, 1, 1}, true, false, {1, 0, 0}, seed1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.uvw) + " limit " + std::to_string(k.limit) +
                     (k.direct ? " direct" : ""));
        LEGACY_ZONE_BASIS_TYPE z;
        // The layer and the flag start with wrong values, so both have to be written by the call,
        // on failure as well.
        z.layer = 9;
        bool ok = !k.ok;
        Legacy_Get_Basis_From_UVW(k.limit, k.uvw, *k.cell, z, ok,
                                  k.direct ? std::optional<std::string_view>("") : std::nullopt);
        EXPECT_EQ(ok, k.ok);
        EXPECT_EQ(z.layer, 0);
        EXPECT_EQ(z.uvw, k.uvw);
        EXPECT_EQ(z.vec1, k.vec1);
        EXPECT_EQ(z.vec2, k.vec2);
    }
    // uvw passed as the zone's own field
    LEGACY_ZONE_BASIS_TYPE z;
    // The input is a field of the output record here. If the zone were cleared before the
    // direction was read, the search would run on zeros and fail.
    z.uvw = {0, 0, -2};
    bool ok = false;
    Legacy_Get_Basis_From_UVW(1.0f, z.uvw, cube, z, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(z.uvw, (V{0, 0, -2}));
    EXPECT_EQ(z.vec1, (V{1, 0, 0}));
}

TEST(CellZoneBasis, SignConvention) {
    using V = std::array<int32_t, 3>;
    // A vector is negated when two or more components are negative, or when its single non-zero
    // component is. So [1 -1 -1] becomes [-1 1 1], while [-2 1 1] and [1 -1 0] stay. Common
    // factors are kept: [0 0 -3] becomes [0 0 3]. The two starting vectors pass unchanged.
    const std::pair<V, V> cases[] = {
        {{-1, 0, 0}, {1, 0, 0}},   {{1, -1, 0}, {1, -1, 0}}, {{-1, -1, 0}, {1, 1, 0}},
        {{1, -1, -1}, {-1, 1, 1}}, {{0, 0, -3}, {0, 0, 3}},  {{-2, 1, 1}, {-2, 1, 1}},
        {{-1, -1, -1}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 0}},   {{71, 121, 113}, {71, 121, 113}},
        {{117, 91, -111}, {117, 91, -111}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cell_detail::Zone_Sign_Convention(in), out) << testing::PrintToString(in);
    // Through the scan: the zone's vectors never keep two negative
    // components, nor one beside two zeros.
    const LEGACY_CELL_TYPE cells[] = {Cell({5, 5, 5}, {90, 90, 90}), Cell({5, 6, 7}, {80, 95, 100}),
                                      Cell({4, 4, 9}, {90, 90, 120})};
    for (const LEGACY_CELL_TYPE& cell : cells)
        for (const V& uvw : {V{1, 1, 1}, V{-1, -1, -1}, V{1, -1, 1}, V{0, 0, -1}, V{-1, 0, 0}, V{2, -3, 1}, V{2, 1, -1}}) {
            SCOPED_TRACE(testing::PrintToString(uvw));
            LEGACY_ZONE_BASIS_TYPE z;
            bool ok = false;
            Legacy_Get_Basis_From_UVW(1.0f, uvw, cell, z, ok);
            EXPECT_TRUE(ok);
            for (const V& v : {z.vec1, z.vec2}) {
                const int neg = (v[0] < 0) + (v[1] < 0) + (v[2] < 0), zero = (v[0] == 0) + (v[1] == 0) + (v[2] == 0);
                EXPECT_LT(neg, 2) << testing::PrintToString(v);
                EXPECT_FALSE(neg == 1 && zero == 2) << testing::PrintToString(v);
                // Both vectors must lie in the plane of the zone: their indices times uvw sum to
                // zero. In integers this is exact and holds for oblique cells too.
                EXPECT_EQ(v[0] * uvw[0] + v[1] * uvw[1] + v[2] * uvw[2], 0);
            }
        }
}

TEST(CellDerivatives, FrameCodes) {
    const LEGACY_CELL_TYPE tri = Cell({5, 6, 7}, {80, 95, 100});
    Legacy_Orth_Derivs ca, ac;
    Get_Deriv_Orth_Cell(tri, ca, "CA");
    Get_Deriv_Orth_Cell(tri, ac, "AC");
    // The cases below tell the two frames apart by comparing with these results. If both were
    // equal, a code that chose the wrong frame would still pass.
    ASSERT_NE(ca, ac);
    const std::string unsupported = "CarType not supported in  Get_Deriv_Orth_Cell";
    const std::string invalid = "Invalid CarType in call to Get_Deriv_Orth_Cell";
    struct Case {
        std::optional<std::string_view> code;
        const Legacy_Orth_Derivs* want;  // null: a failure
        const std::string* message;
    };
    // Case and blanks around a single letter do not matter, and a missing, blank or unknown single
    // letter means CA. Two-letter codes are stricter: BC and BA are known but not supported, AB
    // and XY are invalid.
    const Case cases[] = {
        {"ac", &ac, nullptr},        {" A", &ac, nullptr},        {"A ", &ac, nullptr},
        {"ca", &ca, nullptr},        {"c", &ca, nullptr},         {" ", &ca, nullptr},
        {"", &ca, nullptr},          {std::nullopt, &ca, nullptr}, {"X", &ca, nullptr},
        {"ACX", &ac, nullptr},       {"AB", nullptr, &invalid},   {"XY", nullptr, &invalid},
        {"BC", nullptr, &unsupported}, {"BA", nullptr, &unsupported}, {"cb", nullptr, &unsupported},
        {"b", nullptr, &unsupported},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code ? "code '" + std::string(*k.code) + "'" : std::string("no code"));
        Legacy_Init_Err_Cell();
        Legacy_Orth_Derivs d;
        // A stale value that has to disappear: a failed call must leave all derivatives at zero,
        // not keep what the caller passed in.
        d[2](1, 1) = 99;
        Get_Deriv_Orth_Cell(tri, d, k.code);
        EXPECT_EQ(Cell_Error, k.want == nullptr);
        EXPECT_EQ(Message(), k.message ? *k.message : "");
        EXPECT_EQ(d, k.want ? *k.want : Legacy_Orth_Derivs{});
    }
    // A good call after a failed one leaves the error set.
    Legacy_Init_Err_Cell();
    Legacy_Orth_Derivs d;
    Get_Deriv_Orth_Cell(tri, d, "XY");
    Get_Deriv_Orth_Cell(tri, d, "A");
    // The error is sticky. Flag and message still tell of the failed call although the derivatives
    // were filled by the good one, so a caller has to reset the state before relying on it.
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Message(), invalid);
    EXPECT_EQ(d, ac);
}

TEST(CellBinaryRecord, FailedWriteIsReported) {
    const LEGACY_CELL_TYPE tri = Cell({5, 6, 7}, {80, 95, 100});
    const std::filesystem::path f = std::filesystem::temp_directory_path() / "vtlo_cell_record_ro.bin";
    // Creates an empty file, because opening a unit for reading needs one that exists.
    std::FILE* h = std::fopen(f.c_str(), "wb");
    ASSERT_NE(h, nullptr);
    std::fclose(h);
    const int32_t unit = 41;
    ASSERT_TRUE(vtlo::Open_Unit(unit, f.string(), vtlo::Unit_Action::Read, vtlo::Unit_Form::Unformatted).ok());
    for (int32_t u : {unit, int32_t{42}}) {  // opened to read; not connected
        Legacy_Init_Err_Cell();
        Legacy_Write_Bin_Crystal_Cell(tri, u);
        EXPECT_TRUE(Cell_Error);
        EXPECT_EQ(Message(), " Error writing the binary cell record");
    }
    vtlo::Close_Unit(unit);
    // Measured after the unit is closed, when anything held in a buffer would have reached the
    // file.
    EXPECT_EQ(std::filesystem::file_size(f), 0u);
    std::filesystem::remove(f);
    // A good write leaves the error state alone; the read sets none.
    const std::filesystem::path g = std::filesystem::temp_directory_path() / "vtlo_cell_record_rw.bin";
    ASSERT_TRUE(vtlo::Open_Unit(unit, g.string(), vtlo::Unit_Action::Overwrite, vtlo::Unit_Form::Unformatted).ok());
    Cell_Error = true;
    Legacy_Write_Bin_Crystal_Cell(tri, unit);
    EXPECT_TRUE(Cell_Error);
    Legacy_Init_Err_Cell();
    ASSERT_TRUE(vtlo::Rewind_Unit(unit).ok());
    LEGACY_CELL_TYPE back;
    // Set to values a fresh record would not have, to show what the read leaves alone: svol is not
    // part of the binary record and must still be 7.
    back.aux = {1, 2, 3, 4, 5, 6};
    back.svol = 7;
    bool ok = false;
    Legacy_Read_Bin_Crystal_Cell(back, unit, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.BL_Minv, tri.BL_Minv);
    EXPECT_EQ(back.CarType, "CA");
    EXPECT_EQ(back.svol, 7.0f);
    // The file holds one record, so this read meets its end. The failure is reported only through
    // the flag argument and the global error stays clear, unlike a failed write.
    Legacy_Read_Bin_Crystal_Cell(back, unit, ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Cell_Error);
    // The unit is closed before the file is removed, as some platforms refuse to delete an open
    // file.
    vtlo::Close_Unit(unit);
    std::filesystem::remove(g);
}

TEST(CellListing, UnitNotConnectedReceivesNothing) {
    const LEGACY_CELL_TYPE tri = Cell({5, 6, 7}, {80, 95, 100});
    // The test means nothing if something else has connected this unit, so that is checked first.
    ASSERT_FALSE(vtlo::Unit_Connected(77));
    testing::internal::CaptureStdout();
    Cell_Error = false;
    Legacy_Write_Crystal_Cell(tri, 77);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Cell_Error);
    // Writing must not connect the unit as a side effect, nor send the listing to the console
    // instead.
    EXPECT_FALSE(vtlo::Unit_Connected(77));
    testing::internal::CaptureStdout();
    Legacy_Write_Crystal_Cell(tri);
    const std::string out = testing::internal::GetCapturedStdout();
    // Without a unit the listing goes to standard output. The first 29 characters are a line
    // break, eight blanks, the 19-character title and another line break; the count of 36 below
    // pins the length of the whole listing.
    EXPECT_EQ(out.substr(0, 29), "\n        Metric information:\n");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 36);
}
