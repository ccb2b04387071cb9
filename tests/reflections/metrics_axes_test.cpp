// Two-fold axes of lattices, conventional cells, Cartesian vectors and the
// nearest lattice directions.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_metrics.h"
#include "tests/reflections/metrics_test_util.h"

using namespace vtlo;
using namespace metrics_test;

namespace {

// Pins the record order as well as the axes themselves: the edges come before the longer face
// diagonals, and ties in length keep a fixed sequence. A change to the search loops or to the sort
// inside FIND_TWOFOLD_AXES can fail here although the same nine axes are found.
TEST(FindTwofoldAxes, CubicOrderOfAxes) {
    const CELL_G_TYPE g = make_cell({5, 5, 5}, {90, 90, 90});
    const TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(g, 3.0f);
    ASSERT_EQ(t.n_axes, 9);
    EXPECT_EQ(t.ang_tol, 3.0f);
    const Vec3I uvw[9] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                          {1, 0, -1}, {1, -1, 0}, {0, 1, 1}, {0, 1, -1}};
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(t.axis_uvw[k], uvw[k]);
        // The first three records are the cell edges, length 5 and index product 1. The other six
        // are face diagonals, length 5 * sqrt(2) = 7.07, and [1 1 0] with (1 1 0) gives 1 + 1 + 0
        // = 2.
        const bool edge = k < 3;
        EXPECT_NEAR(t.axis_len[k], edge ? 5.0 : 5.0 * std::sqrt(2.0), 1e-5);
        EXPECT_EQ(t.index_product[k], edge ? 1 : 2);
        EXPECT_NEAR(t.obliquity[k], 0.0f, 1e-4);
        // the paired reciprocal vector is parallel, u h + v k + w l = n
        const Vec3I& h = t.axis_hkl[k];
        // The absolute value accepts a reciprocal vector of either sign, since an axis and its
        // opposite describe the same two-fold.
        EXPECT_EQ(std::abs(uvw[k][0] * h[0] + uvw[k][1] * h[1] + uvw[k][2] * h[2]), t.index_product[k]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(t.axis_cart[k][i],
                        uvw[k][0] * t.basis_a[i] + uvw[k][1] * t.basis_b[i] + uvw[k][2] * t.basis_c[i], 1e-5);
    }
    // Records past n_axes must stay zero, so stale axes cannot be taken for found ones.
    for (int k = 9; k < Max_Twofold_Axes; ++k) {
        EXPECT_EQ(t.axis_len[k], 0.0f);
        EXPECT_EQ(t.axis_uvw[k], (Vec3I{0, 0, 0}));
    }
}

// The number of axes tells the lattice system.
TEST(FindTwofoldAxes, NumberOfAxesPerLattice) {
    struct Case {
        const char* name;
        Vec3 cell, ang;
        int n;
    };
    const Case cases[] = {
        {"triclinic", {5, 6, 7}, {80, 95, 100}, 0},
        {"monoclinic", {5, 6, 7}, {90, 100, 90}, 1},
        {"orthorhombic", {5, 6, 7}, {90, 90, 90}, 3},
        {"rhombohedral", {5, 5, 5}, {70, 70, 70}, 3},
        {"tetragonal", {4, 4, 6}, {90, 90, 90}, 5},
        {"hexagonal", {3, 3, 5}, {90, 90, 120}, 7},
        {"cubic", {5, 5, 5}, {90, 90, 90}, 9},
        {"cF primitive", {2.828427f, 2.828427f, 2.828427f}, {60, 60, 60}, 9},
        {"cI primitive", {4.330127f, 4.330127f, 4.330127f}, {109.47122f, 109.47122f, 109.47122f}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(make_cell(c.cell, c.ang), 3.0f);
        EXPECT_EQ(t.n_axes, c.n);
        // The records are sorted by length, shortest first, and equal lengths are allowed.
        for (int k = 1; k < t.n_axes; ++k) EXPECT_LE(t.axis_len[k - 1], t.axis_len[k]);
    }
    const TWOFOLD_SET_TYPE m = FIND_TWOFOLD_AXES(make_cell({5, 6, 7}, {90, 100, 90}), 3.0f);
    EXPECT_EQ(m.axis_uvw[0], (Vec3I{0, 1, 0}));
    EXPECT_NEAR(m.axis_len[0], 6.0f, 1e-5);
    const CELL_G_TYPE tric = make_cell({5, 6, 7}, {80, 95, 100});
    // Without any axis the tolerance and the basis are still filled in. The tolerance differs from
    // the 3.0 used above, so a fixed value would show.
    const TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(tric, 2.5f);
    EXPECT_EQ(t.n_axes, 0);
    EXPECT_EQ(t.ang_tol, 2.5f);
    EXPECT_EQ(t.axis_len, (std::array<float, Max_Twofold_Axes>{}));
    // The basis vectors are the columns of Cr_Orth_cel, so the row index runs while the column
    // stays at 0 for a and at 2 for c.
    EXPECT_EQ(t.basis_a, (Vec3{tric.Cr_Orth_cel[0][0], tric.Cr_Orth_cel[1][0], tric.Cr_Orth_cel[2][0]}));
    EXPECT_EQ(t.basis_c, (Vec3{tric.Cr_Orth_cel[0][2], tric.Cr_Orth_cel[1][2], tric.Cr_Orth_cel[2][2]}));
    // a pseudo-symmetric cell within a wider tolerance
    EXPECT_EQ(FIND_TWOFOLD_AXES(make_cell({5, 6, 7}, {90, 91, 90}), 0.5f).n_axes, 1);
    // With beta = 91 the a and c axes are each 1 degree off their reciprocal partners: 0.5 degrees
    // of tolerance leaves b alone, 1.5 admits all three.
    EXPECT_EQ(FIND_TWOFOLD_AXES(make_cell({5, 6, 7}, {90, 91, 90}), 1.5f).n_axes, 3);
}

// ---------------------------------------------------------------------------
// Conventional cells from the primitive cells of the centred lattices

TEST(GetConventionalCell, CentredLattices) {
    struct Case {
        const char* name;
        Vec3 cell, ang;
        const char* centring;
        int points;  // lattice points of the conventional cell
        // A null text means that just the leading "Monoclinic, " is checked, not which centring
        // the chosen cell gets.
        const char* text;
    };
    const Case cases[] = {
        {"cF", {5, 5, 5}, {90, 90, 90}, "F", 4, "Cubic, F-centred cell"},
        {"cI", {5, 5, 5}, {90, 90, 90}, "I", 2, "Cubic, I-centred cell"},
        {"tI", {4, 4, 7}, {90, 90, 90}, "I", 2, "Tetragonal, I-centred cell"},
        {"oC", {5, 7, 9}, {90, 90, 90}, "C", 2, "Orthorhombic, C-centred cell"},
        {"oF", {5, 7, 9}, {90, 90, 90}, "F", 4, "Orthorhombic, F-centred cell"},
        {"oI", {5, 7, 9}, {90, 90, 90}, "I", 2, "Orthorhombic, I-centred cell"},
        {"mC", {9, 5, 7}, {90, 105, 90}, "C", 2, nullptr},
        {"hR", {4, 4, 11}, {90, 90, 120}, "R", 3, "Rhombohedral, obverse setting cell"},
        {"cP", {5, 5, 5}, {90, 90, 90}, "P", 1, "Cubic, Primitive cell"},
        {"tP", {4, 4, 7}, {90, 90, 90}, "P", 1, "Tetragonal, Primitive cell"},
        {"oP", {5, 7, 9}, {90, 90, 90}, "P", 1, "Orthorhombic, Primitive cell"},
        {"mP", {5, 6, 7}, {90, 100, 90}, "P", 1, "Monoclinic, primitive cell"},
        {"hP", {4, 4, 11}, {90, 90, 120}, "P", 1, "Hexagonal, Primitive cell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Round trip: the conventional cell is reduced to a primitive one, its two-fold axes are
        // searched, and the cell rebuilt from them must have the volume of the start.
        const CELL_G_TYPE conv = make_cell(c.cell, c.ang);
        CELL_G_TYPE prim;
        Mat3 m;
        PRIMITIVE_CELL_BY_CENTRING(c.centring, conv, prim, m);
        expect_clean();
        const TWOFOLD_SET_TYPE axes = FIND_TWOFOLD_AXES(prim, 3.0f);
        CELL_G_TYPE out;
        Mat3I trans;
        std::string text;
        GET_CONVENTIONAL_CELL(axes, out, trans, text);
        expect_clean();
        if (c.text)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_EQ(text.rfind("Monoclinic, ", 0), 0u) << text;
        const int d = DETERMINANT_I(Mat_View<const int32_t>(trans), 3);
        EXPECT_EQ(d, c.points);
        EXPECT_NEAR(out.vol, conv.vol, 1e-4 * conv.vol);
        EXPECT_NEAR(out.vol / prim.vol, d, 1e-4);
        // Monoclinic cells are given with beta not acute; the small allowance covers a beta of 90
        // that rounds slightly below.
        if (std::string(c.name)[0] == 'm') {
            EXPECT_GE(out.ang[1], 90.0f - 1e-4f);
        }
        // the new vectors are the rows of trans in the basis of the axes
        for (int r = 0; r < 3; ++r) {
            double len2 = 0;
            for (int i = 0; i < 3; ++i) {
                // Component i of new vector r. Summing over rows and not columns of trans matters,
                // because the transposed matrix would have the same determinant and pass the check
                // above.
                const double x = trans[r][0] * axes.basis_a[i] + trans[r][1] * axes.basis_b[i] + trans[r][2] * axes.basis_c[i];
                len2 += x * x;
            }
            EXPECT_NEAR(std::sqrt(len2), out.cell[r], 1e-4 * out.cell[r]);
        }
    }
}

void Conv(const TWOFOLD_SET_TYPE& axes, CELL_G_TYPE& out, Mat3I& trans, std::string& text,
         std::optional<float> ltol = std::nullopt) {
    // Lib_Error is shared by all calls, so it is cleared first and what a test reads afterwards
    // belongs to this conversion, even right after an expected failure.
    Clear_Error();
    GET_CONVENTIONAL_CELL(axes, out, trans, text, ltol);
}

// The cell expected after a failed conversion: edges 1, angles 90, volume 1.
void Expect_Unit_Cube(const CELL_G_TYPE& out) {
    EXPECT_EQ(out.cell, (Vec3{1, 1, 1}));
    EXPECT_EQ(out.ang, (Vec3{90, 90, 90}));
    EXPECT_FLOAT_EQ(out.vol, 1.0f);
}

TEST(GetConventionalCell, Failures) {
    const std::string prefix = "GET_CONVENTIONAL_CELL@METRICS: ";
    CELL_G_TYPE out;
    Mat3I trans;
    std::string text;
    const Mat3I unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

    // a count that names no system
    TWOFOLD_SET_TYPE four = FIND_TWOFOLD_AXES(make_cell({4, 4, 6}, {90, 90, 90}), 3.0f);
    // The searches above yield 0, 1, 3, 5, 7 or 9 axes, so a count of 4 has to be forced by hand.
    four.n_axes = 4;
    Conv(four, out, trans, text);
    EXPECT_EQ(text, "Wrong number of two-fold axes!   4");
    EXPECT_TRUE(Lib_Error.flag);
    expect_error(1, prefix + text);
    EXPECT_EQ(trans, unit);
    Expect_Unit_Cube(out);

    // tetragonal with every axis at 45 degrees of another: no c axis left
    TWOFOLD_SET_TYPE tet = FIND_TWOFOLD_AXES(make_cell({4, 4, 6}, {90, 90, 90}), 3.0f);
    ASSERT_EQ(tet.n_axes, 5);
    // Raised after the search, so the five axes stay as found. The c axis is perpendicular to the
    // other four, but |90 - 45| = 45 is below 46, so it too passes as lying at 45 degrees.
    tet.ang_tol = 46.0f;
    Conv(tet, out, trans, text);
    EXPECT_EQ(text, "Error in tetragonal cell");
    EXPECT_TRUE(Lib_Error.flag);
    expect_error(1, prefix + text);
    Expect_Unit_Cube(out);

    // hexagonal: lengths of the 120-degree pair differing by 0.2 or more
    const TWOFOLD_SET_TYPE hex = FIND_TWOFOLD_AXES(make_cell({3, 3.25f, 5}, {90, 90, 120}), 8.0f);
    ASSERT_EQ(hex.n_axes, 7);
    Conv(hex, out, trans, text);
    // This failure leaves text empty and gives its reason in Lib_Error alone, so the expected
    // message cannot be built from text as in the cases before.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Lib_Error.flag);
    expect_error(1, "GET_CONVENTIONAL_CELL@METRICS: Error in Hexagonal n-2fold axes=7");
    Conv(hex, out, trans, text, 0.3f);
    expect_clean();
    EXPECT_EQ(text, "Hexagonal, Primitive cell");

    // nine axes with no three mutually perpendicular of equal lengths
    const TWOFOLD_SET_TYPE cub = FIND_TWOFOLD_AXES(make_cell({5, 5, 5.3f}, {90, 90, 90}), 8.0f);
    ASSERT_EQ(cub.n_axes, 9);
    Conv(cub, out, trans, text);
    EXPECT_EQ(text, "Pseudo-cubic but tolerance too small ...");
    expect_error(1, prefix + text);
    Conv(cub, out, trans, text, 0.5f);
    expect_clean();
    EXPECT_EQ(text, "Cubic, Primitive cell");

    // three axes, not perpendicular, at no 60 or 120 degrees
    TWOFOLD_SET_TYPE three = FIND_TWOFOLD_AXES(make_cell({5, 6, 7}, {90, 90, 90}), 3.0f);
    // In place of b, a vector at 45 degrees to a: neither perpendicular nor near 60 or 120, so
    // both the orthorhombic and the trigonal reading fail.
    three.axis_cart[1] = {4.0f, 4.0f, 0.0f};
    // The length is kept in step with the replaced vector, sqrt(16 + 16), so the angle is what
    // makes the case fail.
    three.axis_len[1] = std::sqrt(32.0f);
    Conv(three, out, trans, text);
    EXPECT_EQ(text, "Trigonal/Rhombohedral test failed! Supply only one two-fold axis");
    EXPECT_TRUE(Lib_Error.flag);
    expect_error(1, prefix + text);

    // monoclinic: no lattice direction perpendicular to the axis
    TWOFOLD_SET_TYPE mono;
    mono.n_axes = 1;
    mono.ang_tol = 0.01f;
    mono.basis_a = {5, 0, 0};
    mono.basis_b = {0, 6, 0};
    mono.basis_c = {0, 0, 7};
    // The scalar product with a lattice vector [u v w] is 5u + 2.22v + 1.47w. With 0.01 degrees of
    // tolerance, none of the directions tried comes close enough to zero.
    mono.axis_cart[0] = {1.0f, 0.37f, 0.21f};
    mono.axis_len[0] = std::sqrt(1.0f + 0.37f * 0.37f + 0.21f * 0.21f);
    mono.axis_uvw[0] = {1, 0, 0};
    Conv(mono, out, trans, text);
    EXPECT_EQ(text, "Error in monoclinic cell");
    expect_error(1, "GET_CONVENTIONAL_CELL@METRICS: Error for monoclinic cell!");
    // Unlike the tetragonal failure, this one leaves flag false, and its text differs from the
    // message in Lib_Error, so each is checked by itself.
    EXPECT_FALSE(Lib_Error.flag);
    // The cubic success above put a real cell in out; the unit cube shows that it does not survive
    // the failures.
    Expect_Unit_Cube(out);
    // Leaves the shared error state empty for the tests that follow.
    Clear_Error();
}

// A wide tolerance lets many directions qualify in the monoclinic search; the
// shortest two still make the cell.
TEST(GetConventionalCell, MonoclinicWideTolerance) {
    TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(make_cell({5, 6, 7}, {90, 100, 90}), 3.0f);
    ASSERT_EQ(t.n_axes, 1);
    // Set after the search so that n_axes stays 1. A direction now counts as perpendicular from 90
    // - 80 = 10 degrees off the axis, which floods the search with candidates.
    t.ang_tol = 80.0f;
    CELL_G_TYPE out;
    Mat3I trans;
    std::string text;
    Conv(t, out, trans, text);
    expect_clean();
    EXPECT_FALSE(text.empty());
    EXPECT_NEAR(out.cell[1], 6.0f, 1e-4);
    EXPECT_GE(out.ang[1], 90.0f - 1e-4f);
    EXPECT_GE(DETERMINANT_I(Mat_View<const int32_t>(trans), 3), 0);
    Clear_Error();
}

TEST(GetConventionalCell, OrderOfAxes) {
    CELL_G_TYPE out;
    Mat3I trans;
    std::string text;
    // tetragonal axes in the order c, a, b, a+b, a-b
    TWOFOLD_SET_TYPE t;
    t.n_axes = 5;
    t.basis_a = {4, 0, 0};
    t.basis_b = {0, 4, 0};
    t.basis_c = {0, 0, 3};
    // The order is still by length, as the search would give it: c = 3 is shorter than a = b = 4,
    // and the diagonals measure 5.66.
    const Vec3I uvw[5] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    for (int k = 0; k < 5; ++k) {
        t.axis_uvw[k] = uvw[k];
        t.axis_cart[k] = {4.0f * uvw[k][0], 4.0f * uvw[k][1], 3.0f * uvw[k][2]};
        t.axis_len[k] = std::sqrt(t.axis_cart[k][0] * t.axis_cart[k][0] + t.axis_cart[k][1] * t.axis_cart[k][1] +
                                  t.axis_cart[k][2] * t.axis_cart[k][2]);
    }
    Conv(t, out, trans, text);
    expect_clean();
    EXPECT_EQ(text, "Tetragonal, Primitive cell");
    // The unit matrix shows that c is picked by its angles to the other axes and moved from the
    // first record to the third row.
    EXPECT_EQ(trans, (Mat3I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    EXPECT_NEAR(out.cell[2], 3.0f, 1e-5);

    // orthorhombic with three equal lengths: record order
    TWOFOLD_SET_TYPE o = FIND_TWOFOLD_AXES(make_cell({5, 5, 5}, {90, 90, 90}), 3.0f);
    // Cuts the nine cubic axes down to the three edges, which then read as orthorhombic.
    o.n_axes = 3;
    std::swap(o.axis_uvw[0], o.axis_uvw[2]);
    // Indices and Cartesian vectors must be swapped together to describe the same axes; axis_len
    // needs no swap as the three lengths are equal.
    std::swap(o.axis_cart[0], o.axis_cart[2]);
    Conv(o, out, trans, text);
    expect_clean();
    EXPECT_EQ(trans[0], (Vec3I{0, 0, 1}));
    EXPECT_EQ(trans[1], (Vec3I{0, 1, 0}));
    EXPECT_EQ(text, "Orthorhombic, Primitive cell");
    // The rows (0 0 1), (0 1 0), (1 0 0) have determinant -1; reversing the last one gives +1, a
    // right-handed cell.
    EXPECT_EQ(trans[2], (Vec3I{-1, 0, 0}));  // turned to make the determinant positive

    // two equal shortest: the first in record order is a
    TWOFOLD_SET_TYPE o2 = FIND_TWOFOLD_AXES(make_cell({5, 5, 7}, {90, 90, 90}), 3.0f);
    ASSERT_EQ(o2.n_axes, 5);
    // Works because c = 7 sorts before the diagonals of 5 * sqrt(2) = 7.07; with a longer c the
    // third record would be a diagonal.
    o2.n_axes = 3;  // keep a, b and c only
    Conv(o2, out, trans, text);
    EXPECT_EQ(trans[0], o2.axis_uvw[0]);
    EXPECT_EQ(text, "Orthorhombic, Primitive cell");
    Clear_Error();
}

// Three two-fold axes of a rhombohedral lattice meet at 60 or 120 degrees:
// a pair at 60 has its second vector reversed, and the cell is hexagonal.
TEST(GetConventionalCell, TrigonalFromThreeAxes) {
    const TWOFOLD_SET_TYPE t = FIND_TWOFOLD_AXES(make_cell({5, 5, 5}, {70, 70, 70}), 3.0f);
    ASSERT_EQ(t.n_axes, 3);
    CELL_G_TYPE out;
    Mat3I trans;
    std::string text;
    Conv(t, out, trans, text);
    expect_clean();
    EXPECT_EQ(text.rfind("Rhombohedral, ", 0), 0u) << text;
    // The hexagonal cell of a rhombohedral lattice holds three lattice points, hence three times
    // the primitive volume.
    EXPECT_EQ(DETERMINANT_I(Mat_View<const int32_t>(trans), 3), 3);
    EXPECT_NEAR(out.ang[2], 120.0f, 1e-3);
    EXPECT_NEAR(out.ang[0], 90.0f, 1e-3);
    EXPECT_NEAR(out.cell[0], out.cell[1], 1e-4);
    Clear_Error();
}

// ---------------------------------------------------------------------------
// Cartesian vectors

TEST(CartesianVector, CodesAndLengths) {
    for (const auto& c : Cell_Table()) {
        SCOPED_TRACE(c.name);
        const CELL_G_TYPE g = make_cell(c.cell, c.ang);
        const Vec3 a = Cartesian_Vector("D", {1, 0, 0}, g);
        EXPECT_EQ(a, (Vec3{g.Cr_Orth_cel[0][0], g.Cr_Orth_cel[1][0], g.Cr_Orth_cel[2][0]}));
        EXPECT_NEAR(std::hypot(a[0], a[1], a[2]), c.cell[0], 1e-5 * c.cell[0]);
        const Vec3 hs[] = {{1, 0, 0}, {1, 2, 3}, {-2, 1, 4}, {0, 3, -1}};
        for (const Vec3& h : hs) {
            // Squared length of the reciprocal vector from the metric tensor, h GR h. It does not
            // depend on the Cartesian frame, so it is an independent reference for the vectors
            // below.
            double s2 = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) s2 += h[i] * double(g.GR[i][j]) * h[j];
            const Vec3 r = Cartesian_Vector("r", h, g), bl = Cartesian_Vector("BL", h, g);
            EXPECT_NEAR(std::hypot(r[0], r[1], r[2]), std::sqrt(s2), 1e-5 * std::sqrt(s2));
            EXPECT_NEAR(std::hypot(bl[0], bl[1], bl[2]), std::sqrt(s2), 1e-5 * std::sqrt(s2));
            // in the "CA" frame B is the transposed inverse of the Cartesian matrix
            const Vec3 d = Cartesian_Vector("d", h, g), bld = Cartesian_Vector("bld", h, g);
            for (int i = 0; i < 3; ++i) {
                // Equal lengths would still allow a rotation between the two results, so the
                // components are compared as well, with a tolerance scaled to the length.
                EXPECT_NEAR(bl[i], r[i], 1e-5 * std::sqrt(s2));
                EXPECT_NEAR(bld[i], d[i], 1e-5 * std::hypot(d[0], d[1], d[2]));
            }
            const Vec3 u = Unit_Cartesian_Vector("R", h, g);
            EXPECT_NEAR(std::hypot(u[0], u[1], u[2]), 1.0, 1e-6);
        }
        // An unknown code gives the zero vector, and the unit version returns zeros too instead of
        // NaN from dividing by a zero length.
        EXPECT_EQ(Cartesian_Vector("X", {1, 2, 3}, g), (Vec3{0, 0, 0}));
        EXPECT_EQ(Unit_Cartesian_Vector("X", {1, 2, 3}, g), (Vec3{0, 0, 0}));
        // A trailing blank in the code is ignored, but mixed case is not accepted: "BL" works
        // above while "Bl" counts as unknown.
        EXPECT_EQ(Cartesian_Vector("D ", {1, 0, 0}, g), a);
        EXPECT_EQ(Cartesian_Vector("Bl", {1, 0, 0}, g), (Vec3{0, 0, 0}));
    }
}

// near is k v for some k > 0.
::testing::AssertionResult Positive_Multiple(const Vec3& near, const Vec3& v) {
    // The first non-zero component of v fixes k, and the others must then agree. For v = (1, 2,
    // -1), near = (2, 4, -2) gives k = 2 and passes, (-1, -2, 1) gives k = -1 and fails. A zero v
    // leaves k at 0 and fails as well.
    int lead = 0;
    while (lead < 3 && v[lead] == 0) ++lead;
    const float k = lead < 3 ? near[lead] / v[lead] : 0.0f;
    bool ok = k > 0;
    // Exact comparison is suitable because the indices are small whole numbers.
    for (int i = 0; i < 3 && ok; ++i) ok = near[i] == k * v[i];
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << near[0] << "," << near[1] << "," << near[2] << ") is not a positive multiple of ("
                                         << v[0] << "," << v[1] << "," << v[2] << ")";
}

TEST(NearestLatticeVector, Cases) {
    const CELL_G_TYPE g = make_cell({5, 6, 7}, {80, 95, 100});
    // Starts from values that no case expects, so the zeros below must have been written by the
    // call.
    Vec3 near{9, 9, 9};
    float angle = 0;
    Nearest_Lattice_Vector({0, 0, 1}, g, "D", 0, near, angle);
    // An index range of 0 or less yields no usable vector. Both calls return zeros, and the angle
    // tells them apart: 90 for 0, 180 for -1.
    EXPECT_EQ(near, (Vec3{0, 0, 0}));
    EXPECT_EQ(angle, 90.0f);
    Nearest_Lattice_Vector({0, 0, 1}, g, "D", -1, near, angle);
    EXPECT_EQ(near, (Vec3{0, 0, 0}));
    EXPECT_EQ(angle, 180.0f);

    // A parallel lattice vector is found at angle 0 within the rounding of
    // the direction (the arc cosine of a scalar product that rounds above 1
    // is 0, not NaN); pointing away, its indices are negated.
    struct Case {
        const char* code;
        Vec3 v;
    };
    const Case cases[] = {{"D", {1, 2, -1}}, {"bld", {0, 1, 0}}, {"R", {1, -1, 2}}, {"r", {0, 0, 1}}, {"", {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A code containing d or D asks for direct vectors, others, the empty one included, for
        // reciprocal ones. The direction has to be built in the same space or the expected indices
        // would not match.
        const bool direct = std::string(c.code).find_first_of("dD") != std::string::npos;
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 v{sign * c.v[0], sign * c.v[1], sign * c.v[2]};
            const Vec3 dir = Unit_Cartesian_Vector(direct ? "D" : "R", v, g);
            // The range of 3 covers the largest index in the table, 2, so the exact vector is
            // among the candidates.
            Nearest_Lattice_Vector(dir, g, c.code, 3, near, angle);
            EXPECT_TRUE(Positive_Multiple(near, v));
            // The arc cosine is steep near 1: a product one float step low, 1 - 6e-8, already
            // gives about 0.0198 degrees, so a much tighter limit would fail on rounding alone.
            EXPECT_LT(angle, 2e-2f);
            EXPECT_FALSE(std::isnan(angle));
        }
    }
    // never more than 90 degrees away
    const Vec3 dir = Unit_Cartesian_Vector("D", {-0.3f, 0.8f, -0.5f}, g);
    Nearest_Lattice_Vector(dir, g, "D", 2, near, angle);
    // The direction is rebuilt from the returned indices, so the sign of near is checked and not
    // just the reported angle.
    const Vec3 w = Unit_Cartesian_Vector("D", near, g);
    EXPECT_GT(dir[0] * w[0] + dir[1] * w[1] + dir[2] * w[2], 0.0f);
    EXPECT_LE(angle, 90.0f);
}

TEST(GetDirectionAngles, CartesianAxes) {
    const CELL_G_TYPE g = make_cell({5, 6, 7}, {90, 100, 90});
    DIRECTION_ANGLES_TYPE rec;
    rec.dir_cos = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A non-zero mark, to show that the call clears dir_ang_aux.
    rec.dir_ang_aux[0][0] = 5;
    Get_Direction_Angles(rec, g, 2);
    EXPECT_EQ(rec.dir_ang_aux, Mat3{});
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rec.dir_ang[i][k], i == k ? 0.0f : 90.0f, 1e-5);
    // "CA" frame: c along z, b along y (alpha = 90), a* along x
    EXPECT_NEAR(rec.axis_ang_d[2][2], 0.0f, 1e-3);
    EXPECT_NEAR(rec.axis_ang_d[1][1], 0.0f, 1e-3);
    // The first index is the cell axis and the second the direction, so this is a against z.
    // Swapped indices would compare c with x and give 90.
    EXPECT_NEAR(rec.axis_ang_d[0][2], 100.0f, 1e-3);  // a makes beta with c, unfolded
    EXPECT_NEAR(rec.axis_ang_r[0][0], 0.0f, 1e-3);
    // Entries 0 to 2 of near_vec and near_ang hold the reciprocal vectors for the three
    // directions, entries 3 to 5 the direct ones, so 5 is 3 + 2, the direct vector for z.
    EXPECT_TRUE(Positive_Multiple(rec.near_vec[5], {0, 0, 1}));  // direct vector nearest to z
    EXPECT_TRUE(Positive_Multiple(rec.near_vec[4], {0, 1, 0}));
    EXPECT_TRUE(Positive_Multiple(rec.near_vec[0], {1, 0, 0}));  // reciprocal vector nearest to x
    EXPECT_NEAR(rec.near_ang[0], 0.0f, 2e-2);
    EXPECT_NEAR(rec.near_ang[5], 0.0f, 2e-2);
    // An exact case: the axes of an orthogonal cell. Multiples are visited
    // too and the first in loop order wins: y and z are first met as
    // (0, -2, 0) and (0, 0, -2), pointing away, hence negated.
    const CELL_G_TYPE o = make_cell({5, 6, 7}, {90, 90, 90});
    Get_Direction_Angles(rec, o, 2);
    // The doubled indices depend on the visiting order: changing the loop bounds, or the rule for
    // equal angles, alters them while the angles remain 0.
    const Vec3 want[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rec.near_vec[k], want[k]);
        EXPECT_EQ(rec.near_vec[3 + k], want[k]);
        EXPECT_EQ(rec.near_ang[k], 0.0f);
        EXPECT_EQ(rec.near_ang[3 + k], 0.0f);
    }
}

}  // namespace
