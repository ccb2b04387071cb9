// The UB and offset solution: corrections recovered from normal equations
// built from a known Jacobian, the normal-beam reduction, the block on
// ".ubm", a singular system and the cleared sums.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_ubsolve.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

// A = J^T J and b = J^T (J x) over 40 observations of a seeded J, upper
// triangle only; the offset-offset cross terms are zero (columns 10 to 12
// of J never share an observation).
void Normal_Equations(const std::vector<double>& x, Normal_Matrix& A, Normal_Vector& b, unsigned seed) {
    // A fixed seed repeats the same matrix on every run, so a tolerance that passes once keeps
    // passing.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::array<double, 12>> J(40);
    for (std::size_t o = 0; o < J.size(); ++o) {
        for (std::size_t k = 0; k < 9; ++k) J[o][k] = u(rng);
        // With 40 observations the three offset columns get 14, 13 and 13 entries, enough to
        // determine all twelve unknowns.
        J[o][9 + o % 3] = u(rng);
    }
    std::array<std::array<double, 12>, 12> a{};
    std::array<double, 12> r{};
    for (const auto& row : J) {
        double y = 0;
        // A truth vector shorter than 12 counts as zero in the missing places.
        for (std::size_t k = 0; k < 12; ++k) y += row[k] * (k < x.size() ? x[k] : 0.0);
        for (std::size_t i = 0; i < 12; ++i) {
            r[i] += row[i] * y;
            for (std::size_t j = 0; j < 12; ++j) a[i][j] += row[i] * row[j];
        }
    }
    // Sums are gathered in double and rounded to float only here, which keeps the recovered values
    // within the tests' 1e-6.
    for (std::size_t i = 0; i < 12; ++i) {
        b[i] = float(r[i]);
        for (std::size_t j = 0; j < 12; ++j) A[i][j] = j >= i ? float(a[i][j]) : 0.0f;
    }
}

void Setup_Config() {
    Reset_Tarvo_State();
    config.ub = {{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
    config.sample_det_dist = 488.0f;
    config.ver_offset = 1.5f;
    config.hor_offset = -2.0f;
    config.omega_offset = 0.25f;
    testing::internal::CaptureStdout();
    Open_File_Ext("u", ".ubm", "Unknown");
    testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(TarvoSolver, PivotedSolveAndSingular) {
    std::vector<double> x;
    // Rows are 0x + 2y = 4 and x + y = 3. The zero in the first pivot place forces a row exchange
    // before x = 1, y = 2 can come out.
    ASSERT_TRUE(Solve_Linear_System({0, 2, 1, 1}, {4, 3}, 2, x));
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 2.0);
    // A marker of the wrong length and value: the three refused systems below must leave it as it
    // is.
    x = {7};
    EXPECT_FALSE(Solve_Linear_System({1, 2, 2, 4}, {1, 2}, 2, x));
    // Invertible on paper, but a pivot of 1e-30 counts as singular, so the test is against a
    // threshold and not against exact zero.
    EXPECT_FALSE(Solve_Linear_System({1e-30, 0, 0, 1}, {1, 2}, 2, x));
    EXPECT_FALSE(Solve_Linear_System({0, 0, 0, 0}, {1, 2}, 2, x));
    EXPECT_EQ(x, std::vector<double>{7});
}

TEST(TarvoUBSolution, RecoversKnownCorrections) {
    Work_Folder w("ubm");
    Setup_Config();
    // Order of the unknowns: nine UB corrections row by row, then the vertical, omega (radians)
    // and horizontal offsets.
    const std::vector<double> truth = {1e-3, -2e-3, 5e-4, 0, 1e-3, 0, -1e-3, 0, 2e-3, 1e-3, 2e-3, -1e-3};
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    Normal_Equations(truth, A, b, 7);
    ASSERT_TRUE(Write_UB_Offsets(A, b, x, 0));
    for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(x[k], truth[k], 1e-6) << k;
    // A successful solution also clears the sums, so the next accumulation starts from zero.
    for (const auto& row : A)
        for (float v : row) EXPECT_EQ(v, 0.0f);
    for (float v : b) EXPECT_EQ(v, 0.0f);
    Close_Output_File(".ubm");
    const auto l = Lines(Slurp("u.ubm"));
    // One offsets line, three UB rows and two cell lines make a block; each label starts at column
    // 64, counted from 0.
    ASSERT_EQ(l.size(), 6u);
    // Y-off = 1.5 - 1e-3 * 488, X-off = -(-1e-3 * 488 - 2), Z-off = 0.25 + 2e-3 rad.
    EXPECT_EQ(l[0].substr(0, 40), "   488.000     1.012     2.488     0.365");
    EXPECT_EQ(l[0].substr(40), std::string(24, ' ') + "! Dist. sample-detector, Y-off, X-off, Z-off");
    // Corrections are added to the configured UB: 0.1 + 0.001 = 0.101 on the diagonal, and the
    // bare corrections beside it.
    EXPECT_EQ(l[1].substr(0, 45), "      0.1010000     -0.0020000      0.0005000");
    EXPECT_EQ(l[1].substr(45), std::string(19, ' ') + "!  BL_UB(1,1),BL_UB(1,2),BL_UB(1,3)");
    EXPECT_EQ(l[3].substr(64), "!  BL_UB(3,1),BL_UB(3,2),BL_UB(3,3)");
    EXPECT_EQ(l[4].substr(64), "! Direct     cell parameters");
    EXPECT_EQ(l[5].substr(64), "! Reciprocal cell parameters");
}

TEST(TarvoUBSolution, ZeroCorrectionsAndCells) {
    Work_Folder w("ubm0");
    Setup_Config();
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    // An identity matrix with a zero right side gives zero corrections, so the block shows the
    // configured values unchanged.
    for (std::size_t i = 0; i < 12; ++i) A[i][i] = 1.0f;
    ASSERT_TRUE(Write_UB_Offsets(A, b, x, 0));
    // The first call cleared A; without this refill the second system would be singular.
    for (std::size_t i = 0; i < 12; ++i) A[i][i] = 1.0f;
    ASSERT_TRUE(Write_UB_Offsets(A, b, x, 1));
    Close_Output_File(".ubm");
    const auto l = Lines(Slurp("u.ubm"));
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0].substr(0, 40), "   488.000     1.500     2.000     0.250");
    // The second block starts at index 6. With the last argument 1, Z-off prints as zero although
    // the configured omega offset is 0.25.
    EXPECT_EQ(l[6].substr(0, 40), "   488.000     1.500     2.000     0.000");
    EXPECT_EQ(l[1].substr(0, 45), "      0.1000000      0.0000000      0.0000000");
    // A diagonal UB of 0.1 gives direct edges of 1 / 0.1 = 10 and right angles.
    EXPECT_EQ(l[4].substr(0, 60), "  10.00000  10.00000  10.00000   90.0000   90.0000   90.0000");
    EXPECT_EQ(l[5].substr(0, 60), "  0.100000  0.100000  0.100000   90.0000   90.0000   90.0000");
}

TEST(TarvoUBSolution, NormalBeamIsTheReducedSystem) {
    Work_Folder w("ubmnb");
    Setup_Config();
    // Truth with the horizontal correction in the omega slot's place.
    const std::vector<double> truth = {1e-3, -2e-3, 5e-4, 0, 1e-3, 0, -1e-3, 0, 2e-3, 1e-3, 0, -1e-3};
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    Normal_Equations(truth, A, b, 11);
    // The omega column carries nothing in normal beam; its diagonal takes the
    // horizontal one (no offset-offset cross terms to move).
    A[10][10] = A[11][11];
    ASSERT_TRUE(Write_UB_Offsets(A, b, x, 1));
    for (std::size_t k = 0; k < 10; ++k) EXPECT_NEAR(x[k], truth[k], 1e-6) << k;
    // Eleven unknowns remain, so the horizontal correction comes back at index 10, not 11.
    EXPECT_NEAR(x[10], truth[11], 1e-6);
    Close_Output_File(".ubm");
    EXPECT_EQ(Lines(Slurp("u.ubm"))[0].substr(30, 10), "     0.000");
}

TEST(TarvoUBSolution, SingularWritesNothing) {
    Work_Folder w("ubms");
    Setup_Config();
    Normal_Matrix A{};
    Normal_Vector b{}, x{};
    // One nonzero element leaves eleven empty rows, so no solution exists.
    A[0][0] = 1.0f;
    b[0] = 1.0f;
    x.fill(5.0f);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Write_UB_Offsets(A, b, x, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    // TarvoLegacy (these tests run against it too) prints no library line.
    if (Tarvo_Legacy_Build())
        EXPECT_EQ(out, "");
    else
        EXPECT_EQ(out.rfind(" => ", 0), 0u);
    EXPECT_EQ(x[0], 5.0f);
    // The sums are cleared on failure too, while x keeps its earlier values.
    EXPECT_EQ(A[0][0], 0.0f);
    EXPECT_EQ(b[0], 0.0f);
    Close_Output_File(".ubm");
    EXPECT_EQ(Slurp("u.ubm"), "");
}
