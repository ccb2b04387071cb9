// The cell record: worked values, the four Cartesian frames, failures and
// refused cells, uncertainties, and the cell of a UB matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"
#include "tests/reflections/metrics_test_util.h"

using namespace vtlo;
using namespace metrics_test;

namespace {

const char* const Negligible = "SET_CRYSTAL_CELL@METRICS: Negligible volume for the current cell parameters!";
const char* const Wrong = "SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!";
const char* const Frame_Reset = "GET_CRYST_ORTHOG_MATRIX@METRICS: Invalid CarType. Reset to default!";
const char* const Frames[] = {"CA", "AB", "BC", "BA"};

TEST(SetCrystalCell, CubicWorkedValues) {
    const CELL_G_TYPE g = make_cell({10, 10, 10}, {90, 90, 90});
    expect_clean();
    EXPECT_FLOAT_EQ(g.vol, 1000.0f);
    EXPECT_FLOAT_EQ(g.rvol, 0.001f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(g.rcell[i], 0.1f);
        EXPECT_FLOAT_EQ(g.rang[i], 90.0f);
    }
    M3 d100{}, d001{}, d10{}, d01{};
    for (int i = 0; i < 3; ++i) { d100[i][i] = 100; d001[i][i] = 0.01; d10[i][i] = 10; d01[i][i] = 0.1; }
    EXPECT_TRUE(mat_near(g.GD, d100, 1e-6));
    EXPECT_TRUE(mat_near(g.GR, d001, 1e-6));
    EXPECT_TRUE(mat_near(g.Cr_Orth_cel, d10, 1e-6));
    EXPECT_TRUE(mat_near(g.Orth_Cr_cel, d01, 1e-6));
    EXPECT_TRUE(mat_near(g.BL_M, d01, 1e-6));
    EXPECT_TRUE(mat_near(g.BL_Minv, d10, 1e-6));
    EXPECT_EQ(g.CarType, "CA");
    EXPECT_EQ(g.svol, 0.0f);
}

TEST(SetCrystalCell, TriclinicWorkedValues) {
    Clear_Error();
    CELL_G_TYPE g;
    SET_CRYSTAL_CELL({5, 6, 7}, {80, 95, 100}, g, std::nullopt, Vec3{0.01f, 0.01f, 0.01f}, Vec3{0.1f, 0.1f, 0.1f});
    expect_clean();
    EXPECT_NEAR(g.vol, 203.316, 1e-3);
    const double rc[] = {0.203437, 0.171491, 0.145312}, ra[] = {99.2983, 86.6305, 80.7017};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g.rcell[i], rc[i], 2e-6);
        EXPECT_NEAR(g.rang[i], ra[i], 1e-4);
    }
    const M3 cr = {{{4.91553, 0, 0}, {-0.804795, 5.90885, 0}, {-0.435779, 1.04189, 7}}};
    EXPECT_TRUE(mat_near(g.Cr_Orth_cel, cr, 2e-6));
    // First-order propagation, angle terms divided by the square of the
    // volume factor.
    EXPECT_NEAR(g.svol, 0.60990, 1e-5);
}

// svol against a central difference of the volume over the table.
TEST(SetCrystalCell, VolumeUncertaintyIsTheFirstOrderPropagation) {
    for (const auto& c : Cell_Table()) {
        SCOPED_TRACE(c.name);
        const Vec3 sl{0.01f, 0.02f, 0.015f}, sa{0.1f, 0.05f, 0.2f};
        Clear_Error();
        CELL_G_TYPE g;
        SET_CRYSTAL_CELL(c.cell, c.ang, g, std::nullopt, sl, sa);
        expect_clean();
        auto vol = [&](const double (&p)[6]) {
            const double k = M_PI / 180, ca = cos(p[3] * k), cb = cos(p[4] * k), cg = cos(p[5] * k);
            return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        };
        const double p0[6] = {c.cell[0], c.cell[1], c.cell[2], c.ang[0], c.ang[1], c.ang[2]};
        const double su[6] = {sl[0], sl[1], sl[2], sa[0], sa[1], sa[2]};
        double var = 0;
        for (int k = 0; k < 6; ++k) {
            const double h = 1e-4;
            double pp[6], pm[6];
            for (int j = 0; j < 6; ++j) pp[j] = pm[j] = p0[j];
            pp[k] += h;
            pm[k] -= h;
            const double d = (vol(pp) - vol(pm)) / (2 * h);
            var += d * d * su[k] * su[k];
        }
        EXPECT_NEAR(g.svol, std::sqrt(var), 1e-5 * std::sqrt(var) + 1e-6);
    }
}

TEST(SetCrystalCell, UncertaintyCases) {
    Clear_Error();
    CELL_G_TYPE g;
    SET_CRYSTAL_CELL({5, 6, 7}, {80, 95, 100}, g);
    EXPECT_EQ(g.scell, (Vec3{0, 0, 0}));
    EXPECT_EQ(g.sang, (Vec3{0, 0, 0}));
    EXPECT_EQ(g.svol, 0.0f);
    // Lengths only: the relative uncertainties add in quadrature.
    SET_CRYSTAL_CELL({5, 6, 7}, {80, 95, 100}, g, std::nullopt, Vec3{0.01f, 0.02f, 0.03f});
    expect_clean();
    const double rel = std::sqrt(std::pow(0.01 / 5, 2) + std::pow(0.02 / 6, 2) + std::pow(0.03 / 7, 2));
    EXPECT_NEAR(g.svol, g.vol * rel, 1e-6);
}

TEST(SetCrystalCell, VolumeThreshold) {
    struct Case {
        Vec3 cell, ang;
        bool fails;
    };
    const float just_above = std::nextafter(1.0e-5f, 1.0f);
    const Case cases[] = {
        // 0, 90, 90 is stored as 90, 90, 90 but the volume comes from the 0
        {{5, 6, 7}, {0, 90, 90}, true},
        {{1.0e-5f, 1, 1}, {90, 90, 90}, true},
        {{just_above, 1, 1}, {90, 90, 90}, false},
        {{1, 1, 1}, {60, 90, 90}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell[0]);
        CELL_G_TYPE g;
        g.GD[0][0] = 123.0f;  // a later field, untouched on failure
        Clear_Error();
        SET_CRYSTAL_CELL(c.cell, c.ang, g);
        if (c.fails) {
            expect_error(1, Negligible);
            EXPECT_EQ(g.svol, 0.0f);
            EXPECT_EQ(g.GD[0][0], 123.0f);
            EXPECT_EQ(g.cell, c.cell);
        } else {
            expect_clean();
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g.ang[i], c.ang[i] < 1e-5f ? 90.0f : c.ang[i]);
    }
    EXPECT_FALSE(Lib_Error.flag);
    const CELL_G_TYPE g = make_cell({1, 1, 1}, {60, 90, 90});
    EXPECT_NEAR(g.vol, std::sqrt(0.75), 1e-6);
}

// Cells that do not exist are refused instead of coming back mirrored or
// full of NaN.
TEST(SetCrystalCell, ImpossibleCellsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Vec3 cell, ang;
        const char* msg;
    };
    const Case cases[] = {
        {"angles forming no cell", {5, 6, 7}, {150, 150, 150}, Wrong},
        {"angles 60, 60, 150", {5, 6, 7}, {60, 60, 150}, Wrong},
        {"NaN length", {nan, 6, 7}, {90, 90, 90}, Negligible},
        {"NaN angle", {5, 6, 7}, {90, nan, 90}, Negligible},
        {"negative angle", {5, 6, 7}, {-80, 90, 90}, Wrong},
        {"two negative lengths", {-5, -6, 7}, {90, 90, 90}, Wrong},
        {"one negative length", {-5, 6, 7}, {90, 90, 90}, Negligible},
        {"angle of 180", {5, 6, 7}, {90, 180, 90}, Negligible},
        {"angle above 180", {5, 6, 7}, {90, 200, 90}, Wrong},
        {"infinite length", {inf, 6, 7}, {90, 90, 90}, Wrong},
        {"overflowing reciprocal metric", {1e12f, 1e12f, 1e-20f}, {90, 90, 90}, Wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CELL_G_TYPE g;
        Clear_Error();
        SET_CRYSTAL_CELL(c.cell, c.ang, g);
        expect_error(1, c.msg);
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_EQ(g.svol, 0.0f);
        EXPECT_EQ(g.rvol, 0.0f);
        EXPECT_EQ(g.GR, Mat3{});
        EXPECT_EQ(g.BL_M, Mat3{});
    }
}

// An error left by an earlier call neither fails a good cell nor zeroes its
// reciprocal cell; it stays in the record.
TEST(SetCrystalCell, EarlierErrorDoesNotChangeTheResult) {
    for (const char* frame : Frames) {
        SCOPED_TRACE(frame);
        const CELL_G_TYPE clean = make_cell({5, 6, 7}, {80, 95, 100}, frame);
        expect_clean();
        Clear_Error();
        Set_Error_Msg(1, "earlier failure");
        CELL_G_TYPE g;
        SET_CRYSTAL_CELL({5, 6, 7}, {80, 95, 100}, g, frame);
        expect_error(1, "earlier failure");
        EXPECT_EQ(g.rcell, clean.rcell);
        EXPECT_EQ(g.rang, clean.rang);
        EXPECT_EQ(g.GR, clean.GR);
        EXPECT_EQ(g.Orth_Cr_cel, clean.Orth_Cr_cel);
        EXPECT_EQ(g.BL_M, clean.BL_M);
        EXPECT_EQ(g.BL_Minv, clean.BL_Minv);
        Vec3 rc, ra;
        float rv;
        Reciprocal_Parameters({5, 6, 7}, {80, 95, 100}, rc, ra, rv);
        EXPECT_EQ(rc, clean.rcell);
        EXPECT_EQ(rv, clean.rvol);
    }
    Clear_Error();
}

// The identities that hold in every frame, over the table of cells.
TEST(SetCrystalCell, FrameIdentities) {
    for (const auto& c : Cell_Table()) {
        const CELL_G_TYPE ca = make_cell(c.cell, c.ang, "CA");
        for (const char* frame : Frames) {
            SCOPED_TRACE(std::string(c.name) + " " + frame);
            const CELL_G_TYPE g = make_cell(c.cell, c.ang, frame);
            expect_clean();
            EXPECT_EQ(g.CarType, frame);
            const M3 cr = to_d(g.Cr_Orth_cel), gd = to_d(g.GD), gr = to_d(g.GR);
            EXPECT_TRUE(mat_near(mul(tr(cr), cr), gd, 1e-5));
            EXPECT_TRUE(mat_near(mul(gd, gr), ident(), 2e-5));
            EXPECT_TRUE(mat_near(mul(cr, to_d(g.Orth_Cr_cel)), ident(), 1e-5));
            EXPECT_NEAR(double(g.vol) * g.vol, det(gd), 2e-5 * det(gd));
            EXPECT_NEAR(g.rvol * g.vol, 1.0, 1e-6);
            // B from the reciprocal cell equals the "CA" one.
            EXPECT_TRUE(mat_near(g.BL_M, to_d(ca.BL_M), 1e-5));
            EXPECT_TRUE(mat_near(mul(to_d(g.BL_M), to_d(g.BL_Minv)), ident(), 1e-5));
            // The defining zeros of the frame.
            const std::string f = frame;
            if (f == "CA") {  // c along z, b in the yz plane
                EXPECT_EQ(g.Cr_Orth_cel[0][2], 0.0f); EXPECT_EQ(g.Cr_Orth_cel[1][2], 0.0f);
                EXPECT_EQ(g.Cr_Orth_cel[0][1], 0.0f);
            } else if (f == "AB") {  // a along x, b in the xy plane
                EXPECT_EQ(g.Cr_Orth_cel[1][0], 0.0f); EXPECT_EQ(g.Cr_Orth_cel[2][0], 0.0f);
                EXPECT_EQ(g.Cr_Orth_cel[2][1], 0.0f);
            } else if (f == "BC") {  // b along y, a in the xy plane
                EXPECT_EQ(g.Cr_Orth_cel[0][1], 0.0f); EXPECT_EQ(g.Cr_Orth_cel[2][1], 0.0f);
                EXPECT_EQ(g.Cr_Orth_cel[2][0], 0.0f);
            } else {  // b along y, c in the yz plane
                EXPECT_EQ(g.Cr_Orth_cel[0][1], 0.0f); EXPECT_EQ(g.Cr_Orth_cel[2][1], 0.0f);
                EXPECT_EQ(g.Cr_Orth_cel[0][2], 0.0f);
            }
        }
    }
}

// Large cells: B has a small determinant, which the frames other than "CA"
// invert; the cell is good in every frame.
TEST(SetCrystalCell, LargeCellsInEveryFrame) {
    const Cell_Case cases[] = {{"cubic 50", {50, 50, 50}, {90, 90, 90}}, {"60x60x40", {60, 60, 40}, {90, 90, 90}},
                               {"monoclinic 60x60x40", {60, 60, 40}, {90, 105, 90}}};
    for (const auto& c : cases) {
        for (const char* frame : Frames) {
            SCOPED_TRACE(std::string(c.name) + " " + frame);
            const CELL_G_TYPE g = make_cell(c.cell, c.ang, frame);
            expect_clean();
            EXPECT_TRUE(mat_near(mul(to_d(g.BL_M), to_d(g.BL_Minv)), ident(), 1e-5));
            EXPECT_TRUE(mat_near(mul(to_d(g.BL_Minv), tr(to_d(g.BL_Minv))), to_d(g.GD), 1e-5));
            EXPECT_TRUE(mat_near(mul(tr(to_d(g.BL_M)), to_d(g.BL_M)), to_d(g.GR), 1e-5));
        }
    }
    const CELL_G_TYPE g = make_cell({50, 50, 50}, {90, 90, 90}, "AB");
    EXPECT_NEAR(g.BL_Minv[0][0], 50.0f, 1e-4);
}

TEST(SetCrystalCell, FrameCodes) {
    const CELL_G_TYPE ca = make_cell({5, 6, 7}, {80, 95, 100}, "CA");
    const CELL_G_TYPE ab = make_cell({5, 6, 7}, {80, 95, 100}, "AB");
    const CELL_G_TYPE bc = make_cell({5, 6, 7}, {80, 95, 100}, "BC");

    CELL_G_TYPE g = make_cell({5, 6, 7}, {80, 95, 100}, "ab");
    expect_clean();
    EXPECT_EQ(g.CarType, "AB");
    EXPECT_EQ(g.Cr_Orth_cel, ab.Cr_Orth_cel);
    EXPECT_FLOAT_EQ(g.Cr_Orth_cel[0][0], 5.0f);

    // An unaccepted pair: the "CA" frame, the code kept, B from the
    // reciprocal cell.
    g = make_cell({5, 6, 7}, {80, 95, 100}, "XY");
    expect_error(-1, Frame_Reset);
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(g.CarType, "XY");
    EXPECT_EQ(g.Cr_Orth_cel, ca.Cr_Orth_cel);
    EXPECT_TRUE(mat_near(g.BL_M, to_d(ca.BL_M), 1e-6));
    EXPECT_NE(g.BL_Minv, Mat3{});

    // A single letter is kept (its blank padding not held) and chooses by
    // its letter; longer codes are cut to two.
    g = make_cell({5, 6, 7}, {80, 95, 100}, "B");
    expect_clean();
    EXPECT_EQ(g.CarType, "B");
    EXPECT_EQ(g.Cr_Orth_cel, bc.Cr_Orth_cel);
    g = make_cell({5, 6, 7}, {80, 95, 100}, "abc");
    expect_clean();
    EXPECT_EQ(g.CarType, "AB");

    Clear_Error();
    const Mat3 m = GET_CRYST_ORTHOG_MATRIX({5, 6, 7}, {80, 95, 100}, "ABC");
    expect_clean();
    EXPECT_EQ(m, ab.Cr_Orth_cel);
    const Mat3 m2 = GET_CRYST_ORTHOG_MATRIX({5, 6, 7}, {80, 95, 100}, " A");
    expect_error(-1, Frame_Reset);
    EXPECT_EQ(m2, ca.Cr_Orth_cel);
    Clear_Error();
}

TEST(MetricSteps, StandAloneOperations) {
    EXPECT_NEAR(Cell_Volume({5, 6, 7}, {80, 95, 100}), 203.3156, 1e-3);
    // The volume routine takes the absolute volume factor; the cell
    // constructor refuses such angles.
    EXPECT_GT(Cell_Volume({5, 6, 7}, {150, 150, 150}), 0.0f);
    const Mat3 g = Metric_Tensor_From_Cell({5, 6, 7}, {80, 95, 100});
    const M3 want = {{{25, -5.20945, -3.05045}, {-5.20945, 36, 7.29322}, {-3.05045, 7.29322, 49}}};
    EXPECT_TRUE(mat_near(g, want, 1e-6));
    Vec3 rc{1, 1, 1}, ra{1, 1, 1};
    float rv = 1;
    Reciprocal_Parameters({5, 6, 7}, {0.0f, 0.0f, 0.0f}, rc, ra, rv);
    EXPECT_EQ(rc, (Vec3{0, 0, 0}));
    EXPECT_EQ(ra, (Vec3{0, 0, 0}));
    EXPECT_EQ(rv, 0.0f);
}

// Ombrix's way: the cell of a UB matrix. For random orientations U,
// UB = U B; the six parameters from (UB^T UB)^-1 give a cell whose B is B and
// whose reciprocal metric is UB^T UB.
TEST(SetCrystalCell, CellOfAUBMatrix) {
    std::mt19937 rng(20261219);
    std::normal_distribution<double> nd;
    for (const auto& c : Cell_Table()) {
        const CELL_G_TYPE ref = make_cell(c.cell, c.ang);
        const M3 b = to_d(ref.BL_M);
        for (int trial = 0; trial < 5; ++trial) {
            SCOPED_TRACE(std::string(c.name) + " trial " + std::to_string(trial));
            // random rotation from a random unit quaternion
            double q[4], n = 0;
            for (double& x : q) { x = nd(rng); n += x * x; }
            for (double& x : q) x /= std::sqrt(n);
            const double w = q[0], x = q[1], y = q[2], z = q[3];
            const M3 u = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
            const M3 ub = mul(u, b);
            const M3 grs = mul(tr(ub), ub);
            const M3 gd = inv(grs);
            Vec3 len, ang;
            for (int i = 0; i < 3; ++i) len[i] = static_cast<float>(std::sqrt(gd[i][i]));
            ang[0] = static_cast<float>(std::acos(gd[1][2] / std::sqrt(gd[1][1] * gd[2][2])) * 180 / M_PI);
            ang[1] = static_cast<float>(std::acos(gd[0][2] / std::sqrt(gd[0][0] * gd[2][2])) * 180 / M_PI);
            ang[2] = static_cast<float>(std::acos(gd[0][1] / std::sqrt(gd[0][0] * gd[1][1])) * 180 / M_PI);
            const CELL_G_TYPE g = make_cell(len, ang);
            expect_clean();
            EXPECT_TRUE(mat_near(g.BL_M, b, 2e-5));
            EXPECT_TRUE(mat_near(g.GR, grs, 2e-5));
        }
    }
}

}  // namespace
