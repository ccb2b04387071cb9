// Cells from basis transformations: texts, matrices, centrings and the
// search of the matrix between two cells.
#include <gtest/gtest.h>

#include <cmath>

#include "reflections/vtlo_metrics.h"
#include "tests/reflections/metrics_test_util.h"

using namespace vtlo;
using namespace metrics_test;

namespace {

const char* const Negligible = "SET_CRYSTAL_CELL@METRICS: Negligible volume for the current cell parameters!";

TEST(PrimitiveCellByCentring, PartCases) {
    CELL_G_TYPE prim;
    Mat3 m;
    const CELL_G_TYPE cubic = make_cell({4, 4, 4}, {90, 90, 90});
    PRIMITIVE_CELL_BY_CENTRING("F", cubic, prim, m);
    expect_clean();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(prim.cell[i], 2.828427f, 1e-5);
        EXPECT_NEAR(prim.ang[i], 60.0f, 1e-4);
    }
    EXPECT_EQ(m, (Mat3{{{0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}}));
    EXPECT_EQ(prim.CarType, "CA");

    const CELL_G_TYPE tet = make_cell({4, 4, 6}, {90, 90, 90});
    PRIMITIVE_CELL_BY_CENTRING("i", tet, prim, m);
    expect_clean();
    EXPECT_NEAR(prim.cell[2], std::sqrt(68.0) / 2, 1e-5);
    EXPECT_EQ(m[2], (Vec3{0.5f, 0.5f, 0.5f}));
    const Mat3 unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const char* letter : {"P", " ", ""}) {
        SCOPED_TRACE(letter);
        PRIMITIVE_CELL_BY_CENTRING(letter, tet, prim, m);
        expect_clean();
        EXPECT_EQ(m, unit);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(prim.cell[i], tet.cell[i], 1e-6);
            EXPECT_NEAR(prim.ang[i], 90.0f, 1e-5);
        }
    }
}

// Each centring divides the volume by its number of lattice points, and a
// plain CELL_TYPE gives the same primitive cell and matrix as a full record.
TEST(PrimitiveCellByCentring, VolumesAndRecordKinds) {
    struct Case {
        const char* letter;
        double ratio;
    };
    const Case cases[] = {{"A", 0.5}, {"B", 0.5}, {"C", 0.5}, {"I", 0.5}, {"F", 0.25}, {"R", 1.0 / 3}};
    const Cell_Case cells[] = {{"orthorhombic", {5, 6, 7}, {90, 90, 90}},
                               {"monoclinic", {5, 6, 7}, {90, 100, 90}},
                               {"hexagonal", {4, 4, 9}, {90, 90, 120}}};
    for (const auto& c : cells) {
        const CELL_G_TYPE full = make_cell(c.cell, c.ang);
        CELL_TYPE plain;
        plain.cell = c.cell;
        plain.ang = c.ang;
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + k.letter);
            CELL_G_TYPE p1, p2;
            Mat3 m1{}, m2{};
            Clear_Error();
            PRIMITIVE_CELL_BY_CENTRING(k.letter, full, p1, m1);
            expect_clean();
            PRIMITIVE_CELL_BY_CENTRING(k.letter, plain, p2, m2);
            expect_clean();
            EXPECT_NEAR(p1.vol, full.vol * k.ratio, 1e-5 * full.vol);
            EXPECT_EQ(m1, m2);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(p1.cell[i], p2.cell[i]);
                EXPECT_EQ(p1.ang[i], p2.ang[i]);
            }
            EXPECT_EQ(p1.GD, p2.GD);
            // rows convention: the primitive metric is M GD M^T
            EXPECT_TRUE(mat_near(p1.GD, mul(mul(to_d(m1), to_d(full.GD)), tr(to_d(m1))), 1e-5));
        }
    }
}

TEST(CellFromSetting, MatrixAndText) {
    const CELL_G_TYPE tet = make_cell({4, 4, 6}, {90, 90, 90});
    CELL_G_TYPE n1, n2, n3;
    const Mat3 rows = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    CELL_FROM_SETTING_MATRIX(tet, rows, n1);
    expect_clean();
    EXPECT_NEAR(n1.cell[0], 5.656854f, 1e-5);
    EXPECT_NEAR(n1.cell[1], 5.656854f, 1e-5);
    EXPECT_NEAR(n1.cell[2], 6.0f, 1e-6);
    EXPECT_NEAR(n1.ang[2], 90.0f, 1e-5);
    EXPECT_NEAR(n1.vol, 2 * tet.vol, 1e-3);
    // columns convention: the transposed matrix gives the same new vectors
    const Mat3 cols = {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
    CELL_FROM_SETTING_MATRIX(tet, cols, n2, "IT");
    expect_clean();
    EXPECT_EQ(n2.cell, n1.cell);
    EXPECT_EQ(n2.ang, n1.ang);
    // "It" is not the columns convention; only "IT" and "it" are
    CELL_FROM_SETTING_MATRIX(tet, cols, n3, "It");
    EXPECT_NEAR(n3.cell[0], n1.cell[0], 1e-5);
    const CELL_G_TYPE mono = make_cell({5, 6, 7}, {90, 100, 90});
    const Mat3 skew = {{{1, 0, 1}, {0, 1, 0}, {0, 0, 1}}};
    CELL_FROM_SETTING_MATRIX(mono, skew, n2, "it");
    CELL_FROM_SETTING_MATRIX(mono, skew, n3, "It");
    EXPECT_GT(std::fabs(n2.cell[0] - n3.cell[0]), 0.1f);

    // determinant 0
    Clear_Error();
    CELL_FROM_SETTING_MATRIX(tet, Mat3{{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}}, n1);
    expect_error(1, Negligible);

    // the text form is the rows convention
    Clear_Error();
    CELL_FROM_SETTING_STRING(tet, "a+b,-a+b,c;0,0,0", n3);
    expect_clean();
    EXPECT_NEAR(n3.cell[0], 5.656854f, 1e-5);
    EXPECT_NEAR(n3.ang[2], 90.0f, 1e-5);
    CELL_FROM_SETTING_STRING(mono, "a+c,b,c;0,0,0", n3);
    CELL_FROM_SETTING_MATRIX(mono, skew, n2);
    EXPECT_EQ(n3.cell, n2.cell);

    // a text without the separator is the parser's error; the record stays at
    // its defaults
    n3 = tet;
    Clear_Error();
    CELL_FROM_SETTING_STRING(tet, "a+b,-a+b,c", n3);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg.rfind(" No appropriate separator (", 0), 0u) << Lib_Error.msg;
    EXPECT_EQ(n3.cell, (Vec3{0, 0, 0}));
    EXPECT_EQ(n3.GD, Mat3{});
    EXPECT_EQ(n3.CarType, "CA");
    // a basis term read as another basis (1e-3c as -3c, c+1/2 as c) is
    // refused naming it; the record stays at its defaults
    for (const char* setting : {"a,b,1e-3c;0,0,0", "a,b,c+1/2;0,0,0", "a,b,2c1;0,0,0"}) {
        n3 = tet;
        Clear_Error();
        CELL_FROM_SETTING_STRING(tet, setting, n3);
        EXPECT_EQ(Lib_Error.ierr, 1) << setting;
        EXPECT_EQ(Lib_Error.msg.rfind(" => Wrong setting! The basis term ", 0), 0u) << Lib_Error.msg;
        EXPECT_EQ(n3.cell, (Vec3{0, 0, 0})) << setting;
    }
    // an earlier error does not stop a good text
    Clear_Error();
    Set_Error_Msg(1, "earlier failure");
    CELL_FROM_SETTING_STRING(tet, "a+b,-a+b,c;0,0,0", n3);
    EXPECT_NEAR(n3.cell[0], 5.656854f, 1e-5);
    expect_error(1, "earlier failure");
    Clear_Error();
}

TEST(GetTransfMatrix, SearchResults) {
    const CELL_G_TYPE tric = make_cell({5, 6, 7}, {80, 95, 100});
    const Mat3 unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Clear_Error();
    EXPECT_EQ(GET_TRANSF_MATRIX(tric, tric), unit);
    expect_clean();
    // first in loop order: diag(-1, -1, 1) keeps the lengths and right angles
    const CELL_G_TYPE ortho = make_cell({5, 6, 7}, {90, 90, 90});
    EXPECT_EQ(GET_TRANSF_MATRIX(ortho, ortho), (Mat3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    expect_clean();

    // a cell made from the first by a known matrix is found again: det 1 and
    // M GD M^T equal to the second cell's metric
    const Mat3 m0 = {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}}};
    CELL_G_TYPE second;
    CELL_FROM_SETTING_MATRIX(tric, m0, second);
    expect_clean();
    const Mat3 m = GET_TRANSF_MATRIX(tric, second, 0.01f);
    expect_clean();
    EXPECT_NEAR(det(to_d(m)), 1.0, 1e-12);
    EXPECT_TRUE(mat_near(mul(mul(to_d(m), to_d(tric.GD)), tr(to_d(m))), to_d(second.GD), 1e-4));
    // a plain CELL_TYPE will do as the second cell
    CELL_TYPE plain;
    plain.cell = second.cell;
    plain.ang = second.ang;
    EXPECT_EQ(GET_TRANSF_MATRIX(tric, plain, 0.01f), m);

    // no fit: the last candidate of determinant 1, and the message
    Clear_Error();
    Set_Error_Msg(1, "earlier failure");
    Clear_Error();
    const CELL_G_TYPE other = make_cell({3, 3, 3}, {90, 90, 90});
    const Mat3 last = GET_TRANSF_MATRIX(tric, other);
    expect_error(1, "GET_TRANSF_MATRIX@METRICS: Error in Transformation Matrix between Cells!");
    EXPECT_EQ(last, (Mat3{{{2, 2, 1}, {2, 1, 2}, {1, 2, -1}}}));
    Clear_Error();
}

}  // namespace
