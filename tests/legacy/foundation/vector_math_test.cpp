// The older 3D module: inverses on both sides of their thresholds, the
// antisymmetric matrix, rotations, lengths in a basis, planes, polyhedron
// volumes, the barycentre and the module's error state and tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using M3f = vtlo::Col_Mat3<float>;
using M3d = vtlo::Col_Mat3<double>;

namespace {

// Drops the blank padding: the message keeps its full 150 characters, so a plain literal would not
// compare equal to it.
std::string Trimmed_Message() { return std::string(Legacy_3D_Message.Trimmed()); }

// Only the diagonal is assigned. The off-diagonal zeros come from the default constructor of M3f,
// and the exact matrix comparisons below depend on them.
M3f Diag(float a, float b, float c) {
    M3f m;
    m(1, 1) = a, m(2, 2) = b, m(3, 3) = c;
    return m;
}

}  // namespace

// Looks at the module's globals as it finds them, so a test that runs earlier must leave the error
// cleared and the tolerance at its default.
TEST(VectorMath, StartStateAndTolerance) {
    // the message starts blank (150 characters), as clearing leaves it
    EXPECT_FALSE(Legacy_3D_Error);
    EXPECT_EQ(Legacy_3D_Message.Length(), 150u);
    EXPECT_TRUE(Legacy_3D_Message.Blank());
    EXPECT_EQ(Legacy_3D_Tolerance, 1.0e-5f);
    Legacy_3D_Set_Tolerance(0.01f);
    EXPECT_EQ(Legacy_3D_Tolerance, 0.01f);
    Legacy_3D_Set_Tolerance(-3.0f);  // no check of sign
    EXPECT_EQ(Legacy_3D_Tolerance, -3.0f);
    // The tolerance is one global for the whole module. Left at -3, it would make every later
    // comparison of an absolute value against it come out as "larger".
    Legacy_3D_Reset_Tolerance();
    EXPECT_EQ(Legacy_3D_Tolerance, 1.0e-5f);
}

// The threshold is the smallest normal number of the element type, about 2.2e-308 for double and
// 1.2e-38 for float. Below it the result is a zero matrix and no error is reported, so a caller
// has to recognise the zeros itself.
TEST(VectorMath, Matinv3ThresholdsAtSmallestNormal) {
    const M3d id = M3d::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    EXPECT_EQ(Legacy_Matinv3_D(id), id);
    // det 1e-300 is inverted, det 1e-310 (subnormal) gives the zero matrix
    const M3d big = M3d::Rows({{{1e-100, 0, 0}, {0, 1e-100, 0}, {0, 0, 1e-100}}});
    // By cofactors each diagonal element is 1e-200 / 1e-300 = 1e100. Powers of ten are not exact
    // in binary, hence the comparison within a few units in the last place.
    const M3d inv = Legacy_Matinv3_D(big);
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(inv(i, i), 1e100);
    // One element alone takes the determinant to 1e-110 * 1e-100 * 1e-100 = 1e-310, which is still
    // not zero. A test against exactly zero would let it through.
    const M3d tiny = M3d::Rows({{{1e-110, 0, 0}, {0, 1e-100, 0}, {0, 0, 1e-100}}});
    EXPECT_EQ(Legacy_Matinv3_D(tiny), M3d{});
    // single precision: det 1e-30 inverted, det 1e-39 zero
    const M3f f = Diag(1e-10f, 1e-10f, 1e-10f);
    EXPECT_FLOAT_EQ(Legacy_Matinv3_R(f)(2, 2), 1e10f);
    EXPECT_EQ(Legacy_Matinv3_R(Diag(1e-13f, 1e-13f, 1e-13f)), M3f{});
    // a general matrix against its known inverse; the error state is untouched
    Legacy_3D_Error = true;
    const M3f g = M3f::Rows({{{2, 0, 1}, {1, 1, 0}, {0, 3, 1}}});  // det 5
    const M3f gi = Legacy_Matinv3_R(g);
    // The adjugate over 5: element (1,2) is (1*3 - 0*1) / 5 = 0.6 and (3,2) is (0*0 - 2*3) / 5 =
    // -1.2. The matrix is not symmetric, so a transposed result fails.
    const M3f want = M3f::Rows({{{0.2f, 0.6f, -0.2f}, {-0.2f, 0.4f, 0.2f}, {0.6f, -1.2f, 0.4f}}});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(gi(i, j), want(i, j), 1e-6f);
    // The flag was raised before the call, so this shows that a successful inversion does not
    // clear it, unlike Legacy_Invert_3x3 in the next test.
    EXPECT_TRUE(Legacy_3D_Error);
    Legacy_3D_Clear_Error();
}

// Unlike Legacy_Matinv3_R, this inversion reports failure three ways, through ifail, the global
// flag and the message, and the three have to agree. Its threshold lies between 1e-21 and 2e-20,
// far above the smallest normal float.
TEST(VectorMath, Invert3x3AroundItsThreshold) {
    struct Case {
        float diag;
        int32_t ifail;
    };
    // diag^3: 1e-21 is singular, 2e-20 is not
    for (const Case& c : {Case{1.0e-7f, 1}, Case{std::cbrt(2.0e-20f), 0}, Case{1.0f, 0}}) {
        SCOPED_TRACE(c.diag);
        // Raised on purpose: the regular cases must clear it, so a function that only ever sets
        // the flag would fail here.
        Legacy_3D_Error = true;
        M3f inv;
        // Neither 0 nor 1, so a call that forgets to write ifail is noticed.
        int32_t ifail = -1;
        Legacy_Invert_3x3(Diag(c.diag, c.diag, c.diag), inv, ifail);
        EXPECT_EQ(ifail, c.ifail);
        EXPECT_EQ(Legacy_3D_Error, c.ifail == 1);
        if (c.ifail == 1) {
            EXPECT_EQ(Trimmed_Message(), "Singular Matrix: inversion imposible");
            // The output is still written on failure, with the division by the determinant left
            // out: for 1e-7 each diagonal element is 1e-7 * 1e-7 = 1e-14. A caller that ignores
            // ifail gets these numbers, not zeros.
            EXPECT_EQ(inv, Diag(c.diag * c.diag, c.diag * c.diag, c.diag * c.diag));  // the adjugate
        } else {
            EXPECT_TRUE(Legacy_3D_Message.Blank());
            EXPECT_NEAR(inv(1, 1) * c.diag, 1.0f, 1e-6f);
            EXPECT_EQ(inv(1, 2), 0.0f);
        }
    }
    // the output may be the input itself
    M3f m = M3f::Rows({{{2, 0, 1}, {1, 1, 0}, {0, 3, 1}}});
    int32_t ifail = -1;
    // With one matrix as input and output, every cofactor must be taken before the first element
    // is stored, or later ones would be built from inverse elements. The expected (3,2) is the
    // -1.2 of the previous test.
    Legacy_Invert_3x3(m, m, ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_NEAR(m(3, 2), -1.2f, 1e-6f);
}

TEST(VectorMath, ProductsOfEveryElementType) {
    EXPECT_EQ(Legacy_Cross_Product_I({1, 0, 0}, {0, 1, 0}), (Legacy_Vec3<int32_t>{0, 0, 1}));
    // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Small integers are exact in float and
    // double, so no tolerance is needed.
    EXPECT_EQ(Legacy_Cross_Product_R({1, 2, 3}, {4, 5, 6}), (Legacy_Vec3<float>{-3, 6, -3}));
    EXPECT_EQ(Legacy_Cross_Product_D({1, 2, 3}, {4, 5, 6}), (Legacy_Vec3<double>{-3, 6, -3}));
    // complex: plain products, no conjugate
    const Legacy_C i(0, 1);
    // The third component is i*i - 0 = -1. Conjugating one factor would turn it into +1.
    const auto c = Legacy_Cross_Product_C({i, 0, 0}, {0, i, 0});
    EXPECT_EQ(c[2], Legacy_C(-1, 0));
    const auto z = Legacy_Cross_Product_Z({Legacy_Z(0, 1), 0, 0}, {0, Legacy_Z(0, 1), 0});
    EXPECT_EQ(z[2], Legacy_Z(-1, 0));
    EXPECT_EQ(Legacy_Outer_Product_C({i, 1, 0}, {i, 0, 0})(1, 1), Legacy_C(-1, 0));
    // The first vector gives the row and the second the column: (3,1) is 3*4 = 12, while the
    // transposed matrix would hold 1*6 = 6 there.
    EXPECT_EQ(Legacy_Outer_Product_I({1, 2, 3}, {4, 5, 6})(3, 1), 12);
    EXPECT_EQ(Legacy_Outer_Product_D({1, 2, 3}, {4, 5, 6})(2, 3), 12.0);
    EXPECT_EQ(Legacy_Outer_Product_Z({1, 2, 3}, {4, 5, 6})(1, 2), Legacy_Z(5, 0));
    EXPECT_EQ(Legacy_Triple_Product_I_2({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1);
    // Exchanging the first two unit vectors makes the set left-handed, so the sign turns to -1.
    EXPECT_EQ(Legacy_Triple_Product_R({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1.0f);
    // overflowing integer products wrap: 65536^2 = 2^32 -> 0
    EXPECT_EQ(Legacy_Cross_Product_I({65536, 0, 0}, {0, 65536, 0})[2], 0);
    // 65536 * 32768 = 2^31, one more than INT32_MAX, which wraps to INT32_MIN. Signed overflow is
    // undefined in C++, so plain int arithmetic does not guarantee this value.
    EXPECT_EQ(Legacy_Triple_Product_I(vtlo::Col_Mat3<int32_t>::Rows({{{65536, 0, 0}, {0, 32768, 0}, {0, 0, 1}}})),
              INT32_MIN);
}

// The matrix K built from v gives K x = x cross v, with v as the second factor. The opposite
// convention, v cross x, is the transpose and changes every sign.
TEST(VectorMath, SkewMatrixActsAsCrossProduct) {
    const Legacy_Vec3<float> v{1, 2, 3};
    const M3f k = Legacy_Skew_Matrix_R(v);
    EXPECT_EQ(k, M3f::Rows({{{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}}}));
    const Legacy_Vec3<float> x{0.5f, -1.0f, 2.0f};
    const auto want = Legacy_Cross_Product_R(x, v);
    // Row 1 gives 3*(-1) - 2*2 = -7, which is also x2*v3 - x3*v2. The matrix counts from 1 and the
    // vectors from 0, hence want[r - 1].
    for (int r = 1; r <= 3; ++r) EXPECT_FLOAT_EQ(k(r, 1) * x[0] + k(r, 2) * x[1] + k(r, 3) * x[2], want[r - 1]);
    EXPECT_EQ(Legacy_Skew_Matrix_I({1, 2, 3})(3, 2), -1);
    EXPECT_EQ(Legacy_Skew_Matrix_D({1, 2, 3})(1, 3), -2.0);
    EXPECT_EQ(Legacy_Skew_Matrix_C({1, 2, Legacy_C(0, 3)})(2, 1), Legacy_C(0, -3));
    EXPECT_EQ(Legacy_Skew_Matrix_Z({1, 2, 3})(2, 3), Legacy_Z(1, 0));
}

TEST(VectorMath, RotationsAndLengthInABasis) {
    struct Case {
        // The angle is taken by const reference because a function pointer must match the
        // signature exactly; a plain float parameter here would not accept these functions.
        Legacy_Vec3<float> (*rot)(const Legacy_Vec3<float>&, const float&);
        Legacy_Vec3<float> v, want;
    };
    // Angles are in degrees and turns are right-handed: Z takes x to y, X takes y to z, and Y
    // takes z to x. The fourth case fixes the sign of the other sine term of the Y rotation, x to
    // -z.
    const Case cases[] = {
        {Legacy_Rotate_Z, {1, 0, 0}, {0, 1, 0}},
        {Legacy_Rotate_X, {0, 1, 0}, {0, 0, 1}},
        {Legacy_Rotate_Y, {0, 0, 1}, {1, 0, 0}},
        {Legacy_Rotate_Y, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const auto r = c.rot(c.v, 90.0f);
        // The float nearest to pi/2 has a cosine of about -4e-8, not 0, so the zero components
        // need a small tolerance.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c.want[k], 1e-7f);
    }
    const auto r = Legacy_Rotate_Z({1, 1, 5}, 30.0f);
    EXPECT_NEAR(r[0], std::cos(0.5235988f) - std::sin(0.5235988f), 1e-6f);
    EXPECT_EQ(r[2], 5.0f);
    // a hexagonal basis a = b = 2, gamma 120: |a + b| = 2
    const M3f basis = M3f::Rows({{{2.0f, -1.0f, 0.0f}, {0.0f, std::sqrt(3.0f), 0.0f}, {0.0f, 0.0f, 5.0f}}});
    // The basis vectors are the columns: a = (2, 0, 0) and b = (-1, 1.732, 0) add up to (1, 1.732,
    // 0), of length 2. Reading the rows instead would give about 2.13.
    EXPECT_NEAR(Legacy_Vector_Length(basis, {1, 1, 0}), 2.0f, 1e-6f);
    EXPECT_NEAR(Legacy_Vector_Length(basis, {0, 0, 1}), 5.0f, 1e-6f);
}

TEST(VectorMath, PlaneThroughThreePoints) {
    float a, b, c, d;
    Legacy_Plane_From_3_Points({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, a, b, c, d);
    // The plane is ax + by + cz + d = 0 with a unit normal, so z = 2 gives c = 1 and d = -2. The
    // order of the points sets the sign: (p2 - p1) cross (p3 - p1) points along +z here.
    EXPECT_FLOAT_EQ(c, 1.0f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(d, -2.0f);
    Legacy_Plane_From_3_Points({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, a, b, c, d);
    EXPECT_FLOAT_EQ(a, 1.0f / std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(d, -1.0f / std::sqrt(3.0f));
    // collinear points: all zero
    Legacy_Plane_From_3_Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, a, b, c, d);
    // The two edge vectors are parallel and their cross product is zero. Normalising it would be
    // 0/0, so all four coefficients come back as 0, with no status argument to tell the caller.
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(d, 0.0f);
}

TEST(VectorMath, PolyhedronVolumes) {
    vtlo::Col_Matrix<float> cube(8, 3);
    // The bits of v are the coordinates: v = 5, binary 101, becomes the vertex (1, 0, 1), so v = 0
    // to 7 runs through all eight corners.
    for (int v = 0; v < 8; ++v)
        for (int k = 0; k < 3; ++k) cube(v + 1, k + 1) = static_cast<float>((v >> k) & 1);
    Legacy_3D_Error = true;
    EXPECT_NEAR(Legacy_Polyhedron_Volume(8, cube, {0.5f, 0.5f, 0.5f}), 1.0f, 1e-6f);
    EXPECT_FALSE(Legacy_3D_Error);
    // the vertices as rows of a larger strided array
    vtlo::Col_Matrix<float> big(10, 5, 7.0f);
    // Three unit edges at right angles enclose 1/6. The 7.0 filling the rest of the larger array
    // would spoil the volume if a stride or an offset were ignored.
    const float tet[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k) big(2 + v, 2 + k) = tet[v][k];
    // Rows 2 to 5 and columns 2 to 4 of a 10-row array, so neighbouring coordinates of one vertex
    // lie 10 elements apart instead of 4.
    const auto section = big.view().block(2, 2, 4, 3);
    EXPECT_NEAR(Legacy_Polyhedron_Volume(4, section, {0.25f, 0.25f, 0.25f}), 1.0f / 6.0f, 1e-6f);
    // a repeated vertex makes zero-area triangles, which are no faces
    vtlo::Col_Matrix<float> dup(5, 3);
    for (int v = 0; v < 5; ++v)
        for (int k = 0; k < 3; ++k) dup(v + 1, k + 1) = tet[v < 4 ? v : 3][k];
    EXPECT_TRUE(std::isfinite(Legacy_Polyhedron_Volume(5, dup, {0.25f, 0.25f, 0.25f})));
    EXPECT_FALSE(Legacy_3D_Error);
    // fewer than four vertices
    EXPECT_EQ(Legacy_Polyhedron_Volume(3, cube, {0.5f, 0.5f, 0.5f}), 0.0f);
    // The cube has eight rows, so it is the count argument of 3 that is refused here, not the size
    // of the array.
    EXPECT_TRUE(Legacy_3D_Error);
    EXPECT_EQ(Trimmed_Message(), "The number of vertices for polyhedron volume is less than 4");
    // an n beyond the rows reads only the rows there are
    EXPECT_NEAR(Legacy_Polyhedron_Volume(100, cube, {0.5f, 0.5f, 0.5f}), 1.0f, 1e-6f);
}

TEST(VectorMath, Barycentre) {
    vtlo::Col_Matrix<float> pts(3, 3);
    vtlo::Col_Matrix<float> sig(3, 3);
    const float p[3][3] = {{0, 0, 0}, {3, 0, 3}, {0, 6, 3}};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            pts(j + 1, k + 1) = p[j][k];
            // Negative on purpose: the sigmas must enter by absolute value. Rows 1 and 2 hold -0.1
            // and -0.2, which average to 0.15 and not to -0.15.
            sig(j + 1, k + 1) = -0.1f * static_cast<float>(j + 1);
        }
    // The nines are no expected result, so an output left unwritten shows up.
    Legacy_Vec3<float> c{9, 9, 9}, s{9, 9, 9};
    Legacy_3D_Error = true;
    Legacy_Barycentre(3, pts, c, nullptr, &s);
    EXPECT_EQ(c, (Legacy_Vec3<float>{1, 2, 2}));
    EXPECT_EQ(s, (Legacy_Vec3<float>{0, 0, 0}));  // no sigmas
    EXPECT_FALSE(Legacy_3D_Error);
    // The optional sigmas are passed by pointer, so the view has to be a named object that lives
    // through the calls.
    const vtlo::Mat_View<const float> sv = sig;
    Legacy_Barycentre(2, pts, c, &sv, &s);  // only the first two rows
    EXPECT_EQ(c, (Legacy_Vec3<float>{1.5f, 0, 1.5f}));
    EXPECT_NEAR(s[1], 0.15f, 1e-7f);
    c = {9, 9, 9};
    // A count of zero must zero both outputs and set the error, not divide by the count. Here s
    // still holds the 0.15 of the call before, and c was just set back to nines.
    Legacy_Barycentre(0, pts, c, &sv, &s);
    EXPECT_EQ(c, (Legacy_Vec3<float>{0, 0, 0}));
    EXPECT_EQ(s, (Legacy_Vec3<float>{0, 0, 0}));
    EXPECT_TRUE(Legacy_3D_Error);
    EXPECT_EQ(Trimmed_Message(), "Number of Points for Baricenter calculations was zero or negative!");
    Legacy_3D_Clear_Error();
    EXPECT_FALSE(Legacy_3D_Error);
    EXPECT_TRUE(Legacy_3D_Message.Blank());
}
