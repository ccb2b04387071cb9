// The older 3D module's coordinate conversions, Jacobi diagonalisation and
// small integer systems: the cases the older symmetry and atoms code rely on,
// the reductions of singular systems and the tolerance at its edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using M3f = vtlo::Col_Mat3<float>;

namespace {

std::string Message() { return std::string(Legacy_3D_Message.Trimmed()); }

// Describes variable i as offset[i] + slope[i] * x(link[i]), with link counted from 1 and 0 for no
// link. For 2x + 4y = 6 the offsets {0, 1.5}, slopes {1, -0.5} and links {1, 1} mean that x is
// free and y = 1.5 - 0.5x. A fixed variable has slope 0 and link 0.
struct Solution {
    std::vector<float> offset, slope;
    std::vector<int32_t> link;
    std::string message;  // empty: no error
};

// One system: rows of integer coefficients (1 or 2 rows of 2, 1 to 3 rows of 3)
// and the right-hand sides.
struct System_Case {
    const char* what;
    std::vector<std::vector<int32_t>> rows;
    std::vector<float> t;
    Solution want;
};

// Chooses the solver from the shape of the rows. All rows must be as long as the first and t needs
// one value for each row, as neither is checked here. Two columns with more than one row go to the
// 2x2 solver, and three columns with more than two rows to the 3x3 solver.
Solution Solve(const System_Case& c) {
    Solution s;
    const std::size_t m = c.rows.size(), n = c.rows[0].size();
    std::vector<int32_t> flat;  // row by row
    for (const auto& r : c.rows) flat.insert(flat.end(), r.begin(), r.end());
    // The coefficients lie row by row, so the step to the next row is n and the step to the next
    // column is 1. Swapping the two would hand over a transposed system, which the symmetric cases
    // in the table would not reveal.
    const vtlo::Mat_View<const int32_t> a(flat.data(), static_cast<int>(m), static_cast<int>(n),
                                          static_cast<std::ptrdiff_t>(n), 1);
    if (n == 2) {
        std::array<float, 2> o{}, sl{};
        std::array<int32_t, 2> l{};
        if (m == 1)
            Legacy_Solve_System_1x2({flat[0], flat[1]}, c.t[0], o, sl, l);
        else
            Legacy_Solve_System_2x2(a, {c.t[0], c.t[1]}, o, sl, l);
        // The solvers write into arrays of fixed size. Copying them into vectors lets one
        // comparison loop serve both two and three variables.
        s.offset.assign(o.begin(), o.end()), s.slope.assign(sl.begin(), sl.end()), s.link.assign(l.begin(), l.end());
    } else {
        Legacy_Vec3<float> o{}, sl{};
        Legacy_Vec3<int32_t> l{};
        if (m == 1)
            Legacy_Solve_System_1x3({flat[0], flat[1], flat[2]}, c.t[0], o, sl, l);
        else if (m == 2)
            Legacy_Solve_System_2x3(a, {c.t[0], c.t[1]}, o, sl, l);
        else
            Legacy_Solve_System_3x3(a, {c.t[0], c.t[1], c.t[2]}, o, sl, l);
        s.offset.assign(o.begin(), o.end()), s.slope.assign(sl.begin(), sl.end()), s.link.assign(l.begin(), l.end());
    }
    // Has to be read before the next solver call, since the error state is global and each call
    // replaces it. The text counts only when the flag is set.
    s.message = Legacy_3D_Error ? Message() : "";
    return s;
}

// The same float literal as the module's default tolerance, so the edge cases at the end of the
// table lie exactly on the limit and tell "<" from "<=".
const float kTol = 1.0e-5f;
const float kThird = 1.0f / 3.0f;

// In "2x3 rows exchanged" the system x + y + z = 3, 2z = 1 gives z = 0.5 and y = 2.5 - x, hence
// offsets {0, 2.5, 0.5}, slopes {1, -1, 0} and links {1, 1, 0}. An accepted zero equation links
// each variable to itself, as in {1, 2}, while a refused one such as 0x + 0y = 1 has links of 0
// and slopes of 1. The links therefore matter as much as the numbers. Several entries pin
// right-hand sides that are not examined, so an empty message does not prove that all equations
// hold.
const std::vector<System_Case> kSystems = {
    // one equation in two variables
    {"1x2 both non-zero", {{2, 4}}, {6}, {{0, 1.5f}, {1, -0.5f}, {1, 1}, ""}},
    {"1x2 zero row, tiny t", {{0, 0}}, {1.0e-6f}, {{0, 0}, {1, 1}, {1, 2}, ""}},
    {"1x2 zero row, t = 1", {{0, 0}}, {1}, {{0, 0}, {1, 1}, {0, 0}, "Inconsistent solution (1x2)"}},
    {"1x2 first zero", {{0, 3}}, {1.5f}, {{0, 0.5f}, {1, 0}, {1, 0}, ""}},
    {"1x2 second zero", {{4, 0}}, {2}, {{0.5f, 0}, {0, 1}, {0, 2}, ""}},
    // two equations in two variables
    {"2x2 regular", {{2, 1}, {1, 3}}, {3, 4}, {{1, 1}, {0, 0}, {0, 0}, ""}},
    {"2x2 proportional rows, second not examined", {{1, 1}, {2, 2}}, {1, 5}, {{0, 1}, {1, -1}, {1, 1}, ""}},
    {"2x2 zero", {{0, 0}, {0, 0}}, {0, 1}, {{0, 0}, {1, 1}, {0, 0}, "Inconsistent solution (2x2)"}},
    {"2x2 zero row, its t not examined", {{0, 0}, {0, 2}}, {7, 3}, {{0, 1.5f}, {1, 0}, {1, 0}, ""}},
    {"2x2 zero column", {{0, 2}, {0, 4}}, {1, 5}, {{0, 0.5f}, {1, 0}, {1, 0}, ""}},
    // one equation in three variables
    {"1x3 full row refused", {{1, 2, 3}}, {1}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent case ax+by+cz=t (1x3)"}},
    {"1x3 zero", {{0, 0, 0}}, {0}, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
    {"1x3 zero, t = 1", {{0, 0, 0}}, {1}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent solution (1 x 3)"}},
    {"1x3 one non-zero", {{0, 2, 0}}, {1}, {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}},
    {"1x3 two non-zero", {{2, 0, 4}}, {2}, {{0, 0, 0.5f}, {1, 1, -0.5f}, {1, 2, 1}, ""}},
    // two equations in three variables
    {"2x3 zero", {{0, 0, 0}, {0, 0, 0}}, {0, 0.1f}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent solution in (2x3)"}},
    {"2x3 two zero columns", {{0, 3, 0}, {0, 6, 0}}, {1.5f, 9}, {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}},
    {"2x3 one zero column", {{1, 0, 1}, {1, 0, -1}}, {2, 0}, {{1, 0, 1}, {0, 1, 0}, {0, 2, 0}, ""}},
    {"2x3 zero row and a full row", {{1, 2, 3}, {0, 0, 0}}, {1, 5},
     {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent case ax+by+cz=t (1x3)"}},
    {"2x3 two full rows", {{1, 1, 1}, {1, 2, 3}}, {1, 1},
     {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent case ax+by+cz=t (1x3)"}},
    {"2x3 rows exchanged, one variable fixed", {{1, 1, 1}, {0, 0, 2}}, {3, 1},
     {{0, 2.5f, 0.5f}, {1, -1, 0}, {1, 1, 0}, ""}},
    {"2x3 one zero against none, zero first", {{0, 1, 1}, {1, 1, 2}}, {1, 3}, {{0, -1, 2}, {1, 1, -1}, {1, 1, 1}, ""}},
    {"2x3 one zero against none, zero second", {{1, 0, 1}, {1, 1, 1}}, {1, 2}, {{0, 1, 1}, {1, 0, -1}, {1, 1, 1}, ""}},
    {"2x3 one zero each, shared first variable", {{1, 1, 0}, {1, 0, 2}}, {1, 3},
     {{0, 1, 1.5f}, {1, -1, -0.5f}, {1, 1, 1}, ""}},
    {"2x3 one zero each, shared second variable", {{0, 1, 1}, {2, 1, 0}}, {2, 3},
     {{0, 3, -1}, {1, -2, 2}, {1, 1, 1}, ""}},
    // the truncated quotients of the reduced equation fix a variable
    {"2x3 reduced equation fixes its second variable", {{0, 2, 1}, {1, 0, 3}}, {4, 3},
     {{0, 1.5f, 1}, {1, 0, 0}, {1, 0, 0}, ""}},
    {"2x3 reduced equation fixes its first variable", {{0, 1, 2}, {3, 0, 1}}, {0, 3},
     {{1, 0, 0}, {0, 1, 0}, {0, 2, 0}, ""}},
    // both truncated quotients are 0: the divisor of x3 is zero
    {"2x3 zero divisor", {{0, 3, 1}, {1, 3, 0}}, {1, 1},
     {{0, kThird, 0}, {1, -kThird, 1}, {1, 1, 0}, "Zero divisor in the reduced equation (2x3)"}},
    // three equations in three variables
    {"3x3 identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.25f, 0}, {{0.5f, 0.25f, 0}, {0, 0, 0}, {0, 0, 0}, ""}},
    {"3x3 one zero row, its t not examined", {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0.5f, 0, 0.3f},
     {{0.5f, 0, 0}, {0, 0, 1}, {0, 0, 3}, ""}},
    {"3x3 two zero rows", {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}, {9, 1, 9}, {{0, 0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}},
    {"3x3 zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0}, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
    {"3x3 zero, t = 1", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1},
     {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent system (3 x 3)"}},
    {"3x3 proportional rows made equal", {{1, 1, 0}, {2, 2, 0}, {0, 0, 1}}, {1, 2, 0.5f},
     {{0, 1, 0.5f}, {1, -1, 0}, {1, 1, 0}, ""}},
    {"3x3 three multiples of one row", {{1, 2, 0}, {2, 4, 0}, {3, 6, 0}}, {1, 7, 7},
     {{0, 0.5f, 0}, {1, -0.5f, 1}, {1, 1, 3}, ""}},
    // 65536^2 wraps to 0 in 32 bits: the determinant and the 2x2 one vanish
    {"3x3 determinant wrapping to zero", {{65536, 0, 0}, {0, 65536, 0}, {0, 0, 1}}, {1, 2, 3},
     {{1.0f / 65536.0f, 0, 0}, {0, 1, 1}, {0, 2, 3}, ""}},
    // right-hand sides exactly at the tolerance: "<=" accepts, "<" refuses
    {"tolerance 1x2", {{0, 0}}, {kTol}, {{0, 0}, {1, 1}, {0, 0}, "Inconsistent solution (1x2)"}},
    {"tolerance 2x2", {{0, 0}, {0, 0}}, {kTol, kTol}, {{0, 0}, {1, 1}, {1, 2}, ""}},
    {"tolerance 1x3", {{0, 0, 0}}, {kTol}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent solution (1 x 3)"}},
    {"tolerance 2x3", {{0, 0, 0}, {0, 0, 0}}, {kTol, kTol}, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
    {"tolerance 3x3", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {kTol, kTol, kTol},
     {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent system (3 x 3)"}},
};

}  // namespace

// Runs the table under whatever tolerance is set at the time. The entries at the limit need the
// default value, so a test that changes the tolerance must put it back.
TEST(VectorSystems, TableOfSmallSystems) {
    for (const auto& c : kSystems) {
        // Adds the label of the entry to each failure, without which a failed number could not be
        // traced to its system.
        SCOPED_TRACE(c.what);
        const Solution got = Solve(c);
        // Links and message are compared exactly: they show which branch was taken, while the
        // offsets and slopes are results of division.
        EXPECT_EQ(got.link, c.want.link);
        EXPECT_EQ(got.message, c.want.message);
        // Must stop the test on a mismatch, because the loop below indexes the expected values by
        // the size of the result.
        ASSERT_EQ(got.offset.size(), c.want.offset.size());
        for (std::size_t i = 0; i < got.offset.size(); ++i) {
            // Allows a few units in the last place, which quotients such as 1/3 need, and prints
            // the variable counted from 1 as in the links.
            EXPECT_FLOAT_EQ(got.offset[i], c.want.offset[i]) << "offset " << i + 1;
            EXPECT_FLOAT_EQ(got.slope[i], c.want.slope[i]) << "slope " << i + 1;
        }
    }
}

TEST(VectorSystems, ErrorStateClearedByTheNextCall) {
    Legacy_Vec3<float> o, s;
    Legacy_Vec3<int32_t> l;
    // An equation with three non-zero coefficients is refused by this solver, which makes it an
    // easy way to raise the error.
    Legacy_Solve_System_1x3({1, 2, 3}, 1.0f, o, s, l);
    // Without an error at this point, the check that the next call clears it would prove nothing.
    ASSERT_TRUE(Legacy_3D_Error);
    vtlo::Col_Mat3<int32_t> ai = vtlo::Col_Mat3<int32_t>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // With the identity matrix each variable is fixed at its right-hand side, so the offsets are
    // exactly {1, 2, 3}.
    Legacy_Solve_System_3x3(ai, {1, 2, 3}, o, s, l);
    EXPECT_FALSE(Legacy_3D_Error);
    EXPECT_TRUE(Legacy_3D_Message.Blank());
    EXPECT_EQ(o, (Legacy_Vec3<float>{1, 2, 3}));
}

TEST(VectorJacobi, PinnedMatrices) {
    Legacy_Vec3<float> e{};
    M3f v;
    // no transform: off-diagonal zeros and distinct diagonal elements
    Legacy_Diagonalize_3x3(M3f::Rows({{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}), e, v);
    EXPECT_FALSE(Legacy_3D_Error);
    // The eigenvalues stay in the order of the diagonal, 3, 1, 2. They are not sorted, so a caller
    // that needs the largest has to look for it.
    EXPECT_EQ(e, (Legacy_Vec3<float>{3, 1, 2}));
    EXPECT_EQ(v, M3f::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

    // equal diagonal elements turn by 45 degrees: V orthonormal, not I
    Legacy_Diagonalize_3x3(M3f::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), e, v);
    EXPECT_FALSE(Legacy_3D_Error);
    for (float x : e) EXPECT_NEAR(x, 1.0f, 1e-6f);
    // Any orthonormal set is a valid answer for the identity, so callers must not expect unit axes
    // when eigenvalues are equal. What has to hold is tested by the loop below.
    EXPECT_NE(v, M3f::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // The eigenvectors are the columns of V, so the product is summed over the row index
            // k: 1 for a column with itself, 0 for two different ones.
            float dot = 0;
            for (int k = 1; k <= 3; ++k) dot += v(k, i) * v(k, j);
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << i << "," << j;
        }

    // the zero matrix never converges (0/0)
    Legacy_Diagonalize_3x3(M3f{}, e, v);
    // The zero matrix is already diagonal, yet it is reported as an error, so callers that may
    // pass one have to handle it beforehand.
    EXPECT_TRUE(Legacy_3D_Error);
    // The 44 characters include the blank at each end. The leading one belongs to the message, so
    // text searched for at position 0 must contain it.
    EXPECT_EQ(Legacy_3D_Message.View().substr(0, 44), " Convergence not reached in diagonalization ");
    EXPECT_EQ(Legacy_3D_Message.Length(), 150u);

    // only the upper triangle is read
    const M3f upper = M3f::Rows({{{4, 1, -2}, {1, 3, 0.5f}, {-2, 0.5f, 1}}});
    // The same upper triangle as the matrix before, with 7, 9 and -5 below the diagonal. Had the
    // lower half been read or averaged in, the results would differ.
    const M3f odd = M3f::Rows({{{4, 1, -2}, {7, 3, 0.5f}, {9, -5, 1}}});
    Legacy_Vec3<float> e1{}, e2{};
    M3f v1, v2;
    Legacy_Diagonalize_3x3(upper, e1, v1);
    EXPECT_FALSE(Legacy_3D_Error);
    Legacy_Diagonalize_3x3(odd, e2, v2);
    // Equal inputs go through the same operations, so even the last bits must agree and no
    // tolerance is used.
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(v1, v2);
}

TEST(VectorConversions, PinnedPoints) {
    float r, th, ph;
    // At the origin both angles are undefined. They are given as 0, where dividing z by r would be
    // 0/0.
    Legacy_Spherical_Coord({0, 0, 0}, r, th, ph);
    EXPECT_EQ(r, 0.0f); EXPECT_EQ(th, 0.0f); EXPECT_EQ(ph, 0.0f);
    // On the z axis the azimuth is undefined and comes back as 0, also for negative z, where the
    // polar angle is 180 degrees.
    Legacy_Spherical_Coord({0, 0, 2}, r, th, ph);
    EXPECT_EQ(r, 2.0f); EXPECT_EQ(th, 0.0f); EXPECT_EQ(ph, 0.0f);
    Legacy_Spherical_Coord({0, 0, -1}, r, th, ph, "D");
    EXPECT_FLOAT_EQ(th, 180.0f); EXPECT_EQ(ph, 0.0f);
    Legacy_Spherical_Coord({1, 1, 0}, r, th, ph, "d");
    // (1, 1, 0) lies in the xy plane, halfway between the axes, so the polar angle is 90 and the
    // azimuth 45 degrees. A result with the two angles exchanged would fail.
    EXPECT_FLOAT_EQ(r, std::sqrt(2.0f)); EXPECT_FLOAT_EQ(th, 90.0f); EXPECT_FLOAT_EQ(ph, 45.0f);
    Legacy_Spherical_Coord({1, 1, 0}, r, th, ph);
    EXPECT_FLOAT_EQ(th, 1.5707964f); EXPECT_FLOAT_EQ(ph, 0.78539819f);
    // a mode not starting with D or d means radians
    for (const char* mode : {"radians", "R", ""}) {
        Legacy_Spherical_Coord({1, 1, 0}, r, th, ph, mode);
        EXPECT_FLOAT_EQ(ph, 0.78539819f) << mode;
    }

    double rho, phi, z;
    Legacy_Cylinder_Coord_D({1.0e-6, -1.0e-6, 5}, rho, phi, z);
    // Both x and y are 1e-6, below the default tolerance of 1e-5, so the angle is set to 0. The
    // radius is still computed from them, as 1.414e-6.
    EXPECT_NEAR(rho, std::sqrt(2.0) * 1e-6, 1e-15); EXPECT_EQ(phi, 0.0); EXPECT_EQ(z, 5.0);
    Legacy_Cylinder_Coord_D({0, -2, 7}, rho, phi, z);
    // With x = 0 the quotient y/x does not exist. The angle still has to come out as -pi/2, with
    // the sign of y.
    EXPECT_EQ(rho, 2.0); EXPECT_DOUBLE_EQ(phi, -M_PI / 2); EXPECT_EQ(z, 7.0);
    // the tolerance is read at the call
    Legacy_3D_Set_Tolerance(1.0e-7f);
    // The same point as before, but 1e-6 now exceeds the tolerance of 1e-7, so the true angle of
    // -45 degrees appears.
    Legacy_Cylinder_Coord_D({1.0e-6, -1.0e-6, 5}, rho, phi, z);
    EXPECT_DOUBLE_EQ(phi, -M_PI / 4);
    // The table of systems compares right-hand sides with the default tolerance and would give
    // other results if 1e-7 stayed in force.
    Legacy_3D_Reset_Tolerance();

    Legacy_Vec3<double> xyz;
    Legacy_Cart_From_Spherical_D(1, 90, 0, xyz, "D");
    // The arguments are radius, polar angle and azimuth: 90 and 0 degrees point along x.
    // Exchanging the two angles would give (0, 0, 1). The cosine of pi/2 is about 6e-17 in double,
    // hence the tolerance on z.
    EXPECT_NEAR(xyz[0], 1, 1e-15); EXPECT_NEAR(xyz[1], 0, 1e-15); EXPECT_NEAR(xyz[2], 0, 1e-15);
    // No mode is given, so the angle is in radians. The height is passed through unchanged and can
    // be compared exactly.
    Legacy_Cart_From_Cylinder_D(2, M_PI / 2, 3, xyz);
    EXPECT_NEAR(xyz[0], 0, 1e-15); EXPECT_NEAR(xyz[1], 2, 1e-15); EXPECT_EQ(xyz[2], 3.0);
    EXPECT_FALSE(Legacy_3D_Error);
}
