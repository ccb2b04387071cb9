// Distances, angles, Euler decompositions and rotations of the older
// structure-geometry module: the documented cases of each routine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "legacy/geometry/vtlo_geometry_calc.h"

using namespace vtlo_legacy;

namespace {

// Checks the distance, angle, rotation and sigma routines with inputs small enough to verify by
// hand: unit axes, cubic cells and quarter turns. Matrices are written row by row through Rows and
// read back with one-based m(i, j), so expected tables look as they do on paper. The decomposition
// and sigma routines report failure through the shared Geom_Calc_Error and Geom_Calc_Message,
// which outlive a call, so tests that provoke a failure leave the state cleared. Outputs are
// preloaded with marker values, which shows whether a refused call left them alone or zeroed them.
Geom_Mat3 Rows(std::array<std::array<float, 3>, 3> r) { return Geom_Mat3::Rows(r); }

// Compares element by element and names the one that differs. EXPECT_NEAR accepts a difference
// equal to tol, so a tol of 0 asks for exact values while still letting -0 match 0.
void Expect_Mat(const Geom_Mat3& m, const std::array<std::array<float, 3>, 3>& rows, float tol = 1e-6f) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], tol)
                << "element " << i << "," << j;
}

// Plain row-by-column product a b. For column vectors the right factor acts first, so the argument
// order matters when rotations are chained.
Geom_Mat3 Times(const Geom_Mat3& a, const Geom_Mat3& b) {
    Geom_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return m;
}

// A cubic cell whose crystal-to-Cartesian matrix is exactly a times the
// identity (the set-up leaves cos 90 as a rounding residue off the diagonal).
LEGACY_CELL_TYPE Cubic(float a) {
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell({a, a, a}, {90.0f, 90.0f, 90.0f}, cell);
    // Has to follow the set-up, which fills the cell; the other members keep the values the set-up
    // gave them.
    cell.Cr_Orth_cel = Geom_Mat3::Rows({{{a, 0, 0}, {0, a, 0}, {0, 0, a}}});
    return cell;
}

TEST(GeomCalcBasic, TorsionAndDihedralSigns) {
    EXPECT_FLOAT_EQ(Legacy_Torsion_Angle({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}), -90.0f);
    // The first case again as bond vectors: p2 - p1 = (-1,0,0), p3 - p2 = (0,0,1), p4 - p3 =
    // (0,1,0).
    EXPECT_FLOAT_EQ(Dihedral_Of_Vectors({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}), -90.0f);
    EXPECT_FLOAT_EQ(Legacy_Torsion_Angle({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, -1, 1}), 90.0f);
    // The flat trans arrangement comes back as -180, not +180; callers comparing torsions have to
    // treat the two as the same angle.
    EXPECT_FLOAT_EQ(Legacy_Torsion_Angle({1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {-1, 0, 1}), -180.0f);
    EXPECT_FLOAT_EQ(Legacy_Torsion_Angle({0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}), 0.0f);  // collinear bonds
}

TEST(GeomCalcBasic, AnglesBetweenVectors) {
    const std::array<float, 3> x{1, 0, 0}, y2{0, 2, 0}, xy{1, 1, 0}, zero{0, 0, 0};
    const Geom_Mat3 g4 = Rows({{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}});
    EXPECT_FLOAT_EQ(Angle_Between_Vectors(x, y2), 90.0f);
    // A uniform metric scales the dot product and the product of the lengths by the same 4, so the
    // cosine does not change.
    EXPECT_FLOAT_EQ(Angle_Between_Vectors(x, y2, g4.view()), 90.0f);
    EXPECT_NEAR(Angle_Between_Vectors(xy, x), 45.0f, 1e-5f);
    // A null vector has no direction; the result is 0 instead of a division by its length.
    EXPECT_EQ(Angle_Between_Vectors(zero, x), 0.0f);
    const std::array<int32_t, 3> ix{1, 0, 0}, mx{-1, 0, 0};
    EXPECT_FLOAT_EQ(Angle_Between_Int_Vectors(ix, mx), 180.0f);
    // The metric matters: a 60-degree hexagonal metric between a and b.
    const Geom_Mat3 hex = Rows({{{1, -0.5f, 0}, {-0.5f, 1, 0}, {0, 0, 1}}});
    const std::array<float, 3> b{0, 1, 0};
    // x g b picks out the element -0.5 and both lengths are 1, so the angle is acos(-0.5) = 120;
    // without the metric it would be 90.
    EXPECT_NEAR(Angle_Between_Vectors(x, b, hex.view()), 120.0f, 1e-4f);
    // Lengths that differ, and a metric of the wrong size, give 0.
    const std::array<float, 2> two{1, 0};
    EXPECT_EQ(Angle_Between_Vectors(x, two), 0.0f);
    const vtlo::Col_Matrix<float> g2(2, 2, 1.0f);
    EXPECT_EQ(Angle_Between_Vectors(x, b, g2.view()), 0.0f);
}

TEST(GeomCalcBasic, FoldingTables) {
    const struct {
        float x, folded;
    } folds[] = {{4.0f, -2.2831852f}, {7.0f, 0.7168147f}, {-20.0f, -1.150444f}, {-25.0f, -6.150444f}};
    // Whole turns are taken off or added: 4 - 2 pi = -2.2831853, 7 - 2 pi = 0.7168147, and -20
    // gains three turns, 18.849556, to give -1.150444.
    for (const auto& c : folds) EXPECT_NEAR(Fold_Angle_Pi(c.x), c.folded, 2e-6f) << c.x;
    const auto all = Fold_Angles_Pi({4.0f, 7.0f});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], Fold_Angle_Pi(4.0f));

    const struct {
        float x, reduced;
    } cells[] = {{0.25f, 0.25f}, {-0.25f, 0.75f}, {1.0f, 0.0f}, {0.1f, 0.10000038f}, {-12.3f, -0.3000002f}};
    // A coordinate already inside the cell may still change in its last digits: 0.1 returns as
    // 0.10000038, while 0.25 returns exactly. The upper edge 1.0 maps to 0.
    for (const auto& c : cells) EXPECT_FLOAT_EQ(Reduce_Into_Cell(c.x), c.reduced) << c.x;
    EXPECT_EQ(Reduce_Into_Cell_Array({-0.25f, 0.25f}), (std::vector<float>{0.75f, 0.25f}));
}

TEST(GeomCalcBasic, DistancesInCellAndCoordinates) {
    const auto cell = Cubic(5.0f);
    // The fractional step (0.5, 0.5, 0) is (2.5, 2.5, 0) in this cell, and sqrt(12.5) = 3.5355339.
    EXPECT_NEAR(Cell_Distance({0, 0, 0}, {0.5f, 0.5f, 0}, cell), 3.5355339f, 1e-6f);
    EXPECT_NEAR(Cell_Distance_Dp({0, 0, 0}, {0.5, 0.5, 0}, cell), 3.5355339059327378, 1e-12);
    // Two points at radius 1 whose directions are 90 degrees apart, hence sqrt(2). The code letter
    // works in either case.
    EXPECT_NEAR(Legacy_Distance_By_Coord({1, 90, 0}, {1, 90, 90}, "S"), 1.4142135f, 1e-6f);
    EXPECT_NEAR(Legacy_Distance_By_Coord({1, 90, 0}, {1, 90, 90}, "s"), 1.4142135f, 1e-6f);
    // An unknown code gives 0 with no other sign, which looks the same as two coincident points.
    EXPECT_EQ(Legacy_Distance_By_Coord({1, 90, 0}, {1, 90, 90}, "X"), 0.0f);
    // Without a code the coordinates are taken as Cartesian, as with "c": the 3-4-5 triangle.
    EXPECT_EQ(Legacy_Distance_By_Coord({0, 0, 0}, {3, 4, 0}), 5.0f);
    EXPECT_EQ(Legacy_Distance_By_Coord({0, 0, 0}, {3, 4, 0}, "c"), 5.0f);
}

TEST(GeomCalcBasic, ElementaryRotations) {
    // The first column (0, 1, 0) is the image of x, so a positive angle turns x towards y for
    // column vectors.
    Expect_Mat(Get_Rotation_Matrix_Z(90.0f, "D"), {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    Expect_Mat(Get_Rotation_Matrix_X(90.0f, "d"), {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
    Expect_Mat(Get_Rotation_Matrix_Y(90.0f, "D"), {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}});
    const float c = std::cos(90.0f), s = std::sin(90.0f);  // 90 radians without a code
    Expect_Mat(Get_Rotation_Matrix_Z(90.0f), {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}});
    // With the middle angle 0 both outer turns are about z and simply add: 0.3 + 0.5 = 0.8
    // radians.
    const Geom_Mat3 zyz = Get_Rotation_Matrix_ZYZ(0.3f, 0.0f, 0.5f);
    const Geom_Mat3 z = Get_Rotation_Matrix_Z(0.8f);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(zyz.e[static_cast<std::size_t>(k)], z.e[static_cast<std::size_t>(k)], 1e-6f);
    const Geom_Mat3 full = Get_Rotation_Matrix_ZYZ(20.0f, 30.0f, 40.0f, "D");
    // Fixes the order of the factors as Rz(first) Ry(second) Rz(third); the unequal angles make a
    // swapped order visible.
    const Geom_Mat3 prod = Times(Get_Rotation_Matrix_Z(20.0f, "D"),
                                 Times(Get_Rotation_Matrix_Y(30.0f, "D"), Get_Rotation_Matrix_Z(40.0f, "D")));
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(full.e[static_cast<std::size_t>(k)], prod.e[static_cast<std::size_t>(k)], 1e-6f);
}

// No successful case here expects -7, so an output still holding it was not written by the call.
struct Angles {
    float a = -7, b = -7, c = -7;
};

TEST(GeomCalcEuler, DecompositionTable) {
    const Geom_Mat3 id = Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // Ry(90) Rz(90) written out: its rows are row 3 of Rz(90), row 2, and minus row 1.
    const Geom_Mat3 ry90rz90 = Rows({{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}});
    // omega_form selects Get_OmegaChiPhi, and a null code means that none is passed. When the
    // middle angle is 0 or 180 the outer turns share one axis and only their combination is
    // determined; the first is then reported as 0 and the third carries the rest. In the omega
    // form the third angle runs against Rz: Rz(-30) gives 30.
    const struct {
        const char* name;
        Geom_Mat3 m;
        bool omega_form;
        const char* code;
        Angles expect;
    } rows[] = {
        {"identity PTC", id, false, nullptr, {0, 0, 0}},
        {"identity OCP", id, true, nullptr, {0, 0, 0}},
        {"Rz(40)", Get_Rotation_Matrix_Z(40, "D"), false, "D", {0, 0, 40}},
        {"Rz(-40)", Get_Rotation_Matrix_Z(-40, "D"), false, "D", {0, 0, 40}},
        {"Rz(-30) OCP", Get_Rotation_Matrix_Z(-30, "D"), true, "d", {0, 0, 30}},
        // chi = 180: the angles rebuild the matrix (phi 70, not 180 - 70)
        {"Ry(180)Rz(-70) OCP", Times(Get_Rotation_Matrix_Y(180, "D"), Get_Rotation_Matrix_Z(-70, "D")), true, "D",
         {0, 180, 70}},
        {"Ry(180)Rz(-110) OCP", Times(Get_Rotation_Matrix_Y(180, "D"), Get_Rotation_Matrix_Z(-110, "D")), true, "D",
         {0, 180, 110}},
        {"diag(1,-1,-1) OCP", Rows({{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}), true, "D", {0, 180, 180}},
        {"Ry(90)Rz(90) D", ry90rz90, false, "D", {0, 90, 90}},
        {"Ry(90)Rz(90) R", ry90rz90, false, "R", {0, 1.5707964f, 1.5707964f}},
        {"Ry(90)Rz(90) none", ry90rz90, false, nullptr, {0, 1.5707964f, 1.5707964f}},
    };
    for (const auto& r : rows) {
        // The flag stays set through later successes, so without this one failing row would fail
        // the rows after it.
        Reset_Geom_Calc_Error();
        Angles out;
        std::optional<std::string_view> code;
        if (r.code) code = r.code;
        // Get_PhiTheChi takes no code and answers in radians, so the rows without a code go there
        // and the others to the _Units form.
        if (r.omega_form)
            Get_OmegaChiPhi(r.m, out.a, out.b, out.c, code);
        else if (r.code)
            Get_PhiTheChi_Units(r.m, out.a, out.b, out.c, code);
        else
            Get_PhiTheChi(r.m, out.a, out.b, out.c);
        EXPECT_FALSE(Geom_Calc_Error) << r.name;
        // The null check must come first because code may be absent. Degrees are about 57 times
        // larger than radians, so they get a wider tolerance.
        const float tol = r.code && (r.code[0] == 'D' || r.code[0] == 'd') ? 2e-4f : 2e-6f;
        EXPECT_NEAR(out.a, r.expect.a, tol) << r.name;
        EXPECT_NEAR(out.b, r.expect.b, tol) << r.name;
        EXPECT_NEAR(out.c, r.expect.c, tol) << r.name;
    }
}

TEST(GeomCalcEuler, OrthogonalityTest) {
    const std::string ptc = " Error in Get_PhiTheChi ... the input matrix is not orthogonal! ";
    const std::string ocp = " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ";
    // Str() returns the whole 150-character field, blanks included. The text must not exceed 150
    // characters, or the unsigned subtraction wraps.
    const auto pad = [](std::string s) { return s + std::string(150 - s.size(), ' '); };
    const Geom_Mat3 twice = Rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a check of the form "sum > limit" would let this matrix
    // through; it has to be refused like the scaled one.
    const Geom_Mat3 with_nan = Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, nan}}});
    for (const Geom_Mat3& bad : {twice, with_nan}) {
        Reset_Geom_Calc_Error();
        Angles out;
        Get_PhiTheChi_Units(bad, out.a, out.b, out.c, "D");
        EXPECT_TRUE(Geom_Calc_Error);
        EXPECT_EQ(Geom_Calc_Message.Str(), pad(ptc));
        // A refused decomposition leaves the caller's angles as they were.
        EXPECT_EQ(out.a, -7.0f);
        EXPECT_EQ(out.b, -7.0f);
        EXPECT_EQ(out.c, -7.0f);
        Reset_Geom_Calc_Error();
        Get_OmegaChiPhi(bad, out.a, out.b, out.c);
        EXPECT_TRUE(Geom_Calc_Error);
        EXPECT_EQ(Geom_Calc_Message.Str(), pad(ocp));
        EXPECT_EQ(out.c, -7.0f);
    }
    // A failure stays through a later success; Angle_With_Sigma clears it.
    Reset_Geom_Calc_Error();
    Angles out;
    Get_OmegaChiPhi(twice, out.a, out.b, out.c);
    // This call succeeds and writes its angles, yet the earlier flag and message remain; callers
    // must reset before a call whose outcome they want to read.
    Get_OmegaChiPhi(Get_Rotation_Matrix_Z(0.5f), out.a, out.b, out.c);
    EXPECT_TRUE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Str(), pad(ocp));
    EXPECT_NEAR(out.c, -0.5f, 1e-6f);
    const auto cell = Cubic(10.0f);
    Legacy_Orth_Derivs d{};
    float ang = 0, sig = 0;
    Angle_With_Sigma(cell, d, {0.1f, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, {}, {}, {}, ang, sig);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Str(), std::string(150, ' '));

    // The threshold: a sum of exactly 5e-5 passes, the next float above fails.
    // With M(1,2) = e the sum is 2e exactly (e^2 vanishes beside 1).
    const float e = 2.5e-5f;
    // Doubling is exact in binary, and the two assertions on either side of the limit depend on
    // it. The e at M(1,2) shows up twice in the product with the transpose, at (1,2) and (2,1); 1
    // + e^2 rounds back to 1.
    ASSERT_EQ(2.0f * e, 5.0e-5f);
    Reset_Geom_Calc_Error();
    Get_PhiTheChi(Rows({{{1, e, 0}, {0, 1, 0}, {0, 0, 1}}}), out.a, out.b, out.c);
    EXPECT_FALSE(Geom_Calc_Error);
    Get_PhiTheChi(Rows({{{1, std::nextafter(e, 1.0f), 0}, {0, 1, 0}, {0, 0, 1}}}), out.a, out.b, out.c);
    EXPECT_TRUE(Geom_Calc_Error);
    // A reflection passes.
    Reset_Geom_Calc_Error();
    // The product with its transpose is still the identity, so the orthogonality check does not
    // look at the determinant. M(3,3) = -1 gives a middle angle of pi.
    Get_PhiTheChi(Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}), out.a, out.b, out.c);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_NEAR(out.b, 3.1415927f, 1e-7f);
}

TEST(GeomCalcEuler, AxisAngleAndRotationBetweenVectors) {
    Geom_Vec3 axis{9, 9, 9};
    float angle = -1;
    Get_Rotation_Axis_Angle(Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), axis, angle);
    EXPECT_EQ(angle, 0.0f);
    // The identity has no axis, so the preset 9s are overwritten with zeros.
    EXPECT_EQ(axis, (Geom_Vec3{0, 0, 0}));
    Get_Rotation_Axis_Angle(Get_Rotation_Matrix_Z(90, "D"), axis, angle);
    EXPECT_NEAR(angle, 90.0f, 1e-4f);
    EXPECT_NEAR(axis[0], 0.0f, 1e-6f);
    EXPECT_NEAR(axis[1], 0.0f, 1e-6f);
    // The axis is not normalised and its sense is that of M(1,2) - M(2,1) = -1 - 1 = -2. Normalise
    // it before using it as a direction.
    EXPECT_NEAR(axis[2], -2.0f, 1e-6f);
    Get_Rotation_Axis_Angle(Rows({{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}), axis, angle);
    EXPECT_EQ(angle, 180.0f);
    // At 180 degrees the matrix is symmetric and the off-diagonal differences vanish, yet an axis
    // is still found, here of length sqrt(2).
    EXPECT_FLOAT_EQ(axis[0], std::sqrt(2.0f));
    EXPECT_EQ(axis[1], 0.0f);
    EXPECT_EQ(axis[2], 0.0f);

    Geom_Mat3 m;
    Geom_Vec3 ax{7, 7, 7};
    float an = 7;
    Get_Rotation_Between_Vectors({1, 0, 0}, {0, 1, 0}, m, &ax, &an);
    Expect_Mat(m, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    EXPECT_EQ(ax, (Geom_Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(an, 90.0f);
    // Only directions count: the lengths 1 and 3 differ and the result is still exactly the
    // identity.
    Get_Rotation_Between_Vectors({1, 0, 0}, {3, 0, 0}, m, &ax, &an);
    Expect_Mat(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f);
    // Opposite directions give minus the identity with a null axis and angle 0, so the angle alone
    // does not tell this case from the parallel one.
    Get_Rotation_Between_Vectors({1, 0, 0}, {-2, 0, 0}, m, &ax, &an);
    Expect_Mat(m, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 0.0f);
    EXPECT_EQ(ax, (Geom_Vec3{0, 0, 0}));
    EXPECT_EQ(an, 0.0f);
    // A null vector: the identity, never NaN.
    Get_Rotation_Between_Vectors({0, 0, 0}, {0, 1, 0}, m, &ax, &an);
    Expect_Mat(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f);
    EXPECT_EQ(an, 0.0f);
    // The axis and angle pointers may be left out.
    Get_Rotation_Between_Vectors({0, 1, 0}, {0, 0, 0}, m);
    Expect_Mat(m, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f);

    // These angles are in degrees without any code, unlike those of the Z, X, Y and ZYZ builders.
    Expect_Mat(Get_Rotation_Matrix_XYZ({90, 0, 0}), {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
}

TEST(GeomCalcEuler, FrameOfThreePoints) {
    const Geom_Mat3 id = Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    Reset_Geom_Calc_Error();
    Geom_Mat3 f;
    Angles out;
    Legacy_Angles_From_Matrix({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, id, out.a, out.b, out.c, &f);
    Expect_Mat(f, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    EXPECT_EQ(out.a, 0.0f);
    EXPECT_EQ(out.b, 0.0f);
    EXPECT_EQ(out.c, 0.0f);
    // The third column is the direction from p0 to p1 (x), the first lies along p2 (y), and the
    // second is third cross first (z). This is the Ry(90) Rz(90) matrix of the decomposition
    // table, hence 0, 90, 90.
    Legacy_Angles_From_Matrix({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, id, out.a, out.b, out.c, &f, "D");
    Expect_Mat(f, {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}});
    EXPECT_NEAR(out.a, 0.0f, 1e-4f);
    EXPECT_NEAR(out.b, 90.0f, 1e-4f);
    EXPECT_NEAR(out.c, 90.0f, 1e-4f);
    EXPECT_FALSE(Geom_Calc_Error);
    // Collinear points: refused with the decomposition's message, angles kept.
    Angles kept;
    // The points span no plane, so no orthogonal frame can be formed; the frame output may be
    // null.
    Legacy_Angles_From_Matrix({1, 0, 0}, {2, 0, 0}, {0, 0, 0}, id, kept.a, kept.b, kept.c, nullptr, "D");
    EXPECT_TRUE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Trimmed(), " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
    EXPECT_EQ(kept.a, -7.0f);
    Reset_Geom_Calc_Error();
}

TEST(GeomCalcSigma, DocumentedCases) {
    const auto cell = Cubic(10.0f);
    Legacy_Orth_Derivs none{};
    float dis = 0, sig = 0;
    Distance_With_Sigma(cell, none, {0, 0, 0}, {0.1f, 0, 0}, {0.001f, 0, 0}, {0.001f, 0, 0}, dis, sig);
    EXPECT_NEAR(dis, 1.0f, 1e-6f);
    // Each end contributes 10 * 0.001 = 0.01 along the bond, and the two add in quadrature to 0.01
    // sqrt(2).
    EXPECT_NEAR(sig, 0.0141421f, 1e-7f);
    Distance_With_Sigma(cell, none, {0, 0, 0}, {0.1f, 0, 0}, {0, 0.001f, 0}, {0, 0.001f, 0}, dis, sig);
    // Errors perpendicular to the bond do not change its length to first order.
    EXPECT_EQ(sig, 0.0f);
    Distance_With_Sigma(cell, none, {0.2f, 0, 0}, {0.2f, 0, 0}, {0.001f, 0, 0}, {0.001f, 0, 0}, dis, sig);
    EXPECT_EQ(dis, 0.0f);
    EXPECT_EQ(sig, 0.0f);

    LEGACY_CELL_TYPE with_su;
    Legacy_Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, with_su, std::nullopt, Legacy_Cell_Vec3{0.01f, 0, 0},
                            Legacy_Cell_Vec3{0, 0, 0});
    Legacy_Orth_Derivs d1{};
    // Derivative of the orthogonalising matrix with respect to a. The bond is 0.1 a long, so an
    // s.u. of 0.01 in a gives 0.1 * 0.01 = 0.001.
    d1[0] = Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    Distance_With_Sigma(with_su, d1, {0, 0, 0}, {0.1f, 0, 0}, {}, {}, dis, sig);
    EXPECT_NEAR(sig, 0.001f, 1e-8f);

    const Geom_Vec3 s{0.001f, 0.001f, 0.001f};
    float ang = 0;
    Angle_With_Sigma(cell, none, {0.1f, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, s, s, s, ang, sig);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_NEAR(ang, 90.0f, 1e-4f);
    // The sigma is in degrees; 1.62057 is 0.0282843 radians.
    EXPECT_NEAR(sig, 1.62057f, 1e-5f);
    Angle_With_Sigma(cell, none, {0, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, s, s, s, ang, sig);
    EXPECT_TRUE(Geom_Calc_Error);
    EXPECT_EQ(Geom_Calc_Message.Trimmed(), "Some of the distances between atoms are zero!");
    // Unlike the Euler decompositions, the sigma routines zero their outputs on failure.
    EXPECT_EQ(ang, 0.0f);
    EXPECT_EQ(sig, 0.0f);

    const auto unit = Cubic(1.0f);
    float tau = 0;
    const Geom_Vec3 s1{0.01f, 0.01f, 0.01f};
    // The same four points give -90 from Legacy_Torsion_Angle, so the two routines have opposite
    // signs. The flag left by the failed angle above is cleared by this call itself.
    Torsion_With_Sigma(unit, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, s1, s1, s1, s1, tau, sig);
    EXPECT_FALSE(Geom_Calc_Error);
    EXPECT_NEAR(tau, 90.0f, 1e-4f);
    EXPECT_NEAR(sig, 1.1459156f, 1e-5f);
    Torsion_With_Sigma(unit, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {}, {}, {}, {}, tau, sig);
    EXPECT_EQ(sig, 0.0f);

    const struct {
        const char* name;
        Geom_Vec3 p1, p2, p3, p4;
        const char* message;
    } failures[] = {
        {"atoms 1 and 2 coincide", {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, "Some of the distances between atoms are zero!"},
        {"atoms 3 and 4 coincide", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, "Some of the distances between atoms are zero!"},
        {"1, 2, 3 collinear", {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, "Problem in Torsion and Sigma routine!. Please check!"},
        {"2, 3, 4 collinear", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, "Problem in Torsion and Sigma routine!. Please check!"},
    };
    // Coincident atoms and collinear triples carry different messages, and the preset 5s prove
    // that both outputs are zeroed.
    for (const auto& f : failures) {
        tau = 5;
        sig = 5;
        Torsion_With_Sigma(unit, f.p1, f.p2, f.p3, f.p4, s1, s1, s1, s1, tau, sig);
        EXPECT_TRUE(Geom_Calc_Error) << f.name;
        EXPECT_EQ(Geom_Calc_Message.Trimmed(), f.message) << f.name;
        EXPECT_EQ(tau, 0.0f) << f.name;
        EXPECT_EQ(sig, 0.0f) << f.name;
    }
    Reset_Geom_Calc_Error();
}

}  // namespace
