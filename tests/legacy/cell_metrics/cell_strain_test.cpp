// Older cell metrics: volumes and metrics from plain parameters, deformation
// and strain between two matrices, and the alignment of columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

using namespace vtlo_legacy;

namespace {

using Rows = std::array<std::array<float, 3>, 3>;
Legacy_Cell_Mat3 M(const Rows& r) { return Legacy_Cell_Mat3::Rows(r); }
Legacy_Cell_Mat3 Scaled(Legacy_Cell_Mat3 m, float s) {
    for (float& x : m.e) x *= s;
    return m;
}
std::string Message() { return std::string(Cell_Error_Message.Trimmed()); }
const float Nan = std::numeric_limits<float>::quiet_NaN();

void Expect_Symmetric(const Legacy_Cell_Mat3& m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(m(i, j), m(j, i)) << i << "," << j;
}
void Expect_Diagonal(const Legacy_Cell_Mat3& m, float d, float tol) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), i == j ? d : 0.0f, tol) << i << "," << j;
}

}  // namespace

TEST(CellVolumes, PinnedValues) {
    struct Case {
        Legacy_Cell_Vec3 ang;
        float vol;
        Legacy_Cell_Vec3 rcell, rang;
    };
    // NAN marks reciprocal lengths that are not pinned, and the loop skips them. For gamma = 120
    // the volume is 210 * sin 120 = 181.8653, the first reciprocal length 1 / (5 * sin 120) =
    // 0.2309401 and the third reciprocal angle 180 - 120 = 60.
    const Case cases[] = {
        {{90, 90, 90}, 210.0f, {0.2f, 0.1666667f, 0.1428571f}, {90, 90, 90}},
        {{90, 90, 120}, 181.8653f, {0.2309401f, 0.1924501f, 0.1428571f}, {90, 90, 60}},
        {{80, 95, 100}, 203.3156f, {NAN, NAN, NAN}, {99.29826f, 86.63054f, 80.70174f}},
    };
    const Legacy_Cell_Vec3 len{5, 6, 7};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ang[2]);
        EXPECT_NEAR(Legacy_Cell_Volume(len, k.ang), k.vol, 2e-4f);
        Legacy_Cell_Vec3 rc, ra;
        float v = 0, rv = 0;
        Legacy_Reciprocal_Cell(len, k.ang, rc, ra, v, rv);
        EXPECT_NEAR(v, k.vol, 2e-4f);
        EXPECT_NEAR(rv, 1.0f / k.vol, 1e-9f);
        for (int i = 0; i < 3; ++i) {
            if (!std::isnan(k.rcell[i])) {
                EXPECT_NEAR(rc[i], k.rcell[i], 2e-7f);
            }
            EXPECT_NEAR(ra[i], k.rang[i], 2e-3f);
        }
        float sv = -1;
        Legacy_Volume_With_Su(len, k.ang, {0, 0, 0}, {0, 0, 0}, v, sv);
        EXPECT_NEAR(v, k.vol, 2e-4f);
        EXPECT_EQ(sv, 0.0f);
        // The metric matches the set-up's GD.
        LEGACY_CELL_TYPE r;
        Legacy_Set_Crystal_Cell(len, k.ang, r);
        const Legacy_Cell_Mat3 g = Legacy_Metric_From_Cell(len, k.ang);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(g(i, j), r.GD(i, j), 1e-5f);
    }
    const Legacy_Cell_Mat3 g = Legacy_Metric_From_Cell(len, {80, 95, 100});
    EXPECT_NEAR(g(1, 2), -5.20945f, 1e-4f);
    EXPECT_NEAR(g(1, 3), -3.05045f, 1e-4f);
    EXPECT_NEAR(g(2, 3), 7.29322f, 1e-4f);
    EXPECT_EQ(g(2, 1), g(1, 2));
}

TEST(CellVolumes, AnglesThatFormNoCellAreNotChecked) {
    // The plain volume is NaN; the reciprocal cell takes the absolute
    // radicand, and its cosines beyond +-1 give 180, 180 and 0.
    EXPECT_TRUE(std::isnan(Legacy_Cell_Volume({5, 6, 7}, {10, 10, 170})));
    Legacy_Cell_Vec3 rc, ra;
    float v = 0, rv = 0;
    Legacy_Reciprocal_Cell({5, 6, 7}, {10, 10, 170}, rc, ra, v, rv);
    // The radicand is 1 - 3 * 0.96985 - 2 * 0.95511 = -3.8198, and its absolute value gives 210 *
    // sqrt(3.8198) = 410.43. A finite volume from this routine is therefore no sign of a possible
    // cell.
    EXPECT_NEAR(v, 410.4285f, 2e-3f);
    // The first reciprocal cosine comes out as (-0.96985 - 0.98481) / 0.03015, about -65, and is
    // held at -1, that is 180 degrees. The third is about +65 and so gives 0.
    EXPECT_EQ(ra, (Legacy_Cell_Vec3{180, 180, 0}));
}

TEST(CellVolumes, VolumeSu) {
    struct Case {
        Legacy_Cell_Vec3 ang, sc, sa;
        float su, tol;
    };
    // At right angles the angle s.u. add nothing, so 210 * 0.005786 = 1.2151 comes from the
    // lengths alone. Length s.u. of 2e-6 each are dropped and give exactly 0, where counting them
    // would give 1.2e-4; at 4e-6 each they count in full.
    const Case cases[] = {
        {{90, 90, 90}, {0.01f, 0.02f, 0.03f}, {0.1f, 0.2f, 0.3f}, 1.21507f, 2e-5f},
        {{80, 95, 100}, {2e-6f, 2e-6f, 2e-6f}, {0, 0, 0}, 0.0f, 0.0f},
        {{80, 95, 100}, {4e-6f, 4e-6f, 4e-6f}, {0, 0, 0}, 2.41507e-4f, 2e-9f},
        {{80, 95, 100}, {0.01f, 0.02f, 0.03f}, {0.1f, 0.2f, 0.3f}, 1.191923f, 2e-5f},
        // the signs of the s.u. do not matter
        {{80, 95, 100}, {-0.01f, 0.02f, -0.03f}, {0.1f, -0.2f, 0.3f}, 1.191923f, 2e-5f},
    };
    for (const Case& k : cases) {
        float v = 0, sv = -1;
        Legacy_Volume_With_Su({5, 6, 7}, k.ang, k.sc, k.sa, v, sv);
        EXPECT_NEAR(sv, k.su, k.tol) << k.sc[0];
    }
}

TEST(CellVolumes, IsotropicBetas) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, r);
    // The first three betas are B times the squared reciprocal length over 4, here 1 * 0.1 * 0.1 /
    // 4 = 0.0025; the mixed terms vanish at right angles.
    const Legacy_Aniso6 b = Legacy_Convert_Biso_Betas(1.0f, r);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], k < 3 ? 0.0025f : 0.0f, 1e-9f);
    // The reciprocal metric for a general cell, through Orth_Cr_cel.
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r);
    // B = 4 cancels the quarter, so the betas equal the elements of GR themselves, with (1,2) at
    // index 3 and (2,3) at index 5.
    const Legacy_Aniso6 t = Legacy_Convert_Biso_Betas(4.0f, r);
    EXPECT_NEAR(t[0], r.GR(1, 1), 1e-6f);
    EXPECT_NEAR(t[3], r.GR(1, 2), 1e-6f);
    EXPECT_NEAR(t[5], r.GR(2, 3), 1e-6f);
    EXPECT_EQ(Legacy_Convert_Biso_Betas(1.0f, LEGACY_CELL_TYPE{}), (Legacy_Aniso6{}));
}

TEST(Strain, DeformationAndModes) {
    const Legacy_Cell_Mat3 a = M({{{5, -1.04f, -0.61f}, {0, 5.9f, 1.2f}, {0, 0, 6.9f}}});
    Legacy_Init_Err_Cell();
    Expect_Diagonal(Legacy_Deformation_Gradient(a, a), 1.0f, 2e-6f);
    Expect_Diagonal(Legacy_Deformation_Gradient(a, Scaled(a, 1.2f)), 1.2f, 2e-6f);
    // For a stretch of 1.2, modes 2 and 4 give the plain change, 1 - 1 / 1.2 = 0.16667 and 1.2 - 1
    // = 0.2. Modes 1 and 3 add half its square: 0.16667 + 0.01389 = 0.18056 and 0.2 + 0.02 = 0.22.
    const float want[] = {0.1805556f, 0.1666667f, 0.22f, 0.2f};
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        const Legacy_Cell_Mat3 z = Legacy_Strain_Tensor(mode, a, a);
        Expect_Diagonal(z, 0.0f, 2e-6f);
        Expect_Symmetric(z);
        const Legacy_Cell_Mat3 s = Legacy_Strain_Tensor(mode, a, Scaled(a, 1.2f));
        Expect_Diagonal(s, want[mode - 1], 3e-6f);
        Expect_Symmetric(s);
        // a general deformation still gives an exactly symmetric tensor
        Expect_Symmetric(Legacy_Strain_Tensor(mode, a, M({{{5.1f, -0.9f, -0.7f}, {0.2f, 5.8f, 1.3f}, {0.1f, 0.05f, 7.1f}}})));
    }
    EXPECT_FALSE(Cell_Error);
}

TEST(Strain, FailuresReturnTheirDefaultsWithAnError) {
    const Legacy_Cell_Mat3 a = M({{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}});
    const Legacy_Cell_Mat3 zero_row = M({{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}});
    struct Case {
        int mode;
        Legacy_Cell_Mat3 a, b;
        const char* message;
    };
    // Modes 1 and 2 fail on a singular second matrix, modes 3 and 4 on a singular first one, so
    // the two pairs depend on the inverse of different arguments. The row of zeros makes the
    // determinant 0.
    const Case cases[] = {
        {0, a, a, " Invalid strain mode in Legacy_Strain_Tensor"},
        {5, a, a, " Invalid strain mode in Legacy_Strain_Tensor"},
        {-1, a, a, " Invalid strain mode in Legacy_Strain_Tensor"},
        {1, a, zero_row, " Singular matrix in Legacy_Strain_Tensor"},
        {2, a, zero_row, " Singular matrix in Legacy_Strain_Tensor"},
        {3, zero_row, a, " Singular matrix in Legacy_Strain_Tensor"},
        {4, zero_row, a, " Singular matrix in Legacy_Strain_Tensor"},
    };
    for (const Case& k : cases) {
        Legacy_Init_Err_Cell();
        // The failure value is 0.1 on the diagonal, which could pass for a real strain, so a
        // caller has to look at the error state to tell them apart.
        Expect_Diagonal(Legacy_Strain_Tensor(k.mode, k.a, k.b), 0.1f, 0.0f);
        EXPECT_TRUE(Cell_Error) << k.mode;
        EXPECT_EQ(Message(), k.message) << k.mode;
    }
    Legacy_Init_Err_Cell();
    Expect_Diagonal(Legacy_Deformation_Gradient(zero_row, a), 1.0f, 0.0f);
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Message(), " Singular matrix in Legacy_Deformation_Gradient");
    // B singular is no failure of the gradient.
    Legacy_Init_Err_Cell();
    // The gradient is B times the inverse of A, so only A has to be invertible. Element (1,2) is 2
    // * 1/3, while the other order of the factors would give 2 / 2 = 1.
    const Legacy_Cell_Mat3 f = Legacy_Deformation_Gradient(a, zero_row);
    EXPECT_FALSE(Cell_Error);
    EXPECT_NEAR(f(1, 2), 2.0f / 3.0f, 1e-6f);
}

TEST(Strain, MetricOfProduct) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r);
    const Legacy_Cell_Mat3 g = Legacy_Metric_Of_Product(M({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), r.Cr_Orth_cel);
    Expect_Symmetric(g);
    const Rows want{{{25, -5.2095f, -3.0505f}, {-5.2095f, 36, 7.2932f}, {-3.0505f, 7.2932f, 49}}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(g(i, j), want[i - 1][j - 1], 2e-4f);
    // (B A)^T (B A) with a general A
    const Legacy_Cell_Mat3 a = M({{{1, 1, 0}, {0, 1, 0}, {0, 0, 2}}});
    const Legacy_Cell_Mat3 h = Legacy_Metric_Of_Product(a, r.Cr_Orth_cel);
    Expect_Symmetric(h);
    // The second column of the matrix is the sum of the first two axes, so this element is 25 -
    // 5.2095 = 19.79. The third column doubles the third axis, which makes h(3,3) four times 49.
    EXPECT_NEAR(h(1, 2), r.GD(1, 1) + r.GD(1, 2), 1e-4f);
    EXPECT_NEAR(h(3, 3), 4 * r.GD(3, 3), 1e-4f);
}

// In "duplicate choice, turned" the rows ask for columns 1, 1 and 2. The order 1, 3, 2 gives 0.9 +
// 0.5 + 0.7 = 2.1, more than the 1.8 of the order 3, 1, 2, so row 2 does not get its largest
// element.
TEST(AlignColumns, PinnedCases) {
    struct Case {
        const char* name;
        Rows in;
        std::array<float, 3> comp;
        Rows out;
        std::array<float, 3> comp_out;
    };
    // Columns (0, -1, 0), (0, 0, 1), (1, 0, 0) as rows of the matrix below.
    const Case cases[] = {
        {"identity", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {4, 5, 6}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {4, 5, 6}},
        {"turned", {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}}, {10, 20, 30}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {30, 10, 20}},
        {"tie to the first column, NaN rows",
         {{{0.5f, -0.5f, 0.1f}, {Nan, 0.5f, Nan}, {0.2f, 0.3f, 0.9f}}},
         {1, 2, 3},
         {{{0.5f, -0.5f, 0.1f}, {Nan, 0.5f, Nan}, {0.2f, 0.3f, 0.9f}}},
         {1, 2, 3}},
        {"row of NaN chooses the first column",
         {{{0.1f, 0.9f, 0.2f}, {Nan, Nan, Nan}, {0.7f, 0.1f, -0.8f}}},
         {1, 2, 3},
         {{{0.9f, 0.1f, -0.2f}, {Nan, Nan, -Nan}, {0.1f, 0.7f, 0.8f}}},
         {2, 1, 3}},
        // rows 1 and 3 choose column 1: the permutation of largest sum
        // instead, here the identity, so no column is lost
        {"duplicate choice",
         {{{0.5f, -0.5f, 0.1f}, {0.2f, 0.7f, -0.7f}, {-0.6f, 0.6f, 0.6f}}},
         {1, 2, 3},
         {{{0.5f, -0.5f, 0.1f}, {0.2f, 0.7f, -0.7f}, {-0.6f, 0.6f, 0.6f}}},
         {1, 2, 3}},
        {"duplicate choice, turned",
         {{{0.9f, 0.1f, 0.3f}, {-0.8f, 0.1f, 0.5f}, {0.1f, -0.7f, 0.2f}}},
         {1, 2, 3},
         {{{0.9f, 0.3f, -0.1f}, {-0.8f, 0.5f, -0.1f}, {0.1f, 0.2f, 0.7f}}},
         {1, 3, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Legacy_Cell_Mat3 m = M(k.in);
        std::array<float, 3> c = k.comp;
        // Unless two rows collide, each row gets the column of its largest absolute value, negated
        // if the element on the diagonal would be negative. In "turned" row 2 picks the first
        // column through its -1: the column changes sign, while its companion 10 moves along
        // unchanged.
        Legacy_Align_Columns(c, m);
        EXPECT_EQ(c, k.comp_out);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const float w = k.out[i - 1][j - 1];
                if (std::isnan(w)) {
                    EXPECT_TRUE(std::isnan(m(i, j))) << i << "," << j;
                } else {
                    EXPECT_EQ(m(i, j), w) << i << "," << j;
                }
            }
    }
    // Integer companions move the same way.
    Legacy_Cell_Mat3 m = M({{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}});
    std::array<int32_t, 3> ci{10, 20, 30};
    Legacy_Align_Columns(ci, m);
    EXPECT_EQ(ci, (std::array<int32_t, 3>{30, 10, 20}));
}

TEST(AlignColumns, NoisySignedPermutationsAreRecovered) {
    uint32_t seed = 777;
    auto rnd = [&]() {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in
        // [0, 1) and cannot round up to 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::array<int, 3> perm{0, 1, 2};
    for (int trial = 0; trial < 60; ++trial) {
        // The order is advanced before use, so trial 0 has {0, 2, 1}. After the last order the
        // call wraps to {0, 1, 2} and its false result is ignored; sixty trials run through the
        // six orders ten times.
        std::next_permutation(perm.begin(), perm.end());
        // Column j of m is sign_j times axis perm[j], with noise below 0.2.
        Legacy_Cell_Mat3 m;
        std::array<float, 3> sign{}, comp{};
        // The noise is at most 0.1 in size, so the element on the axis stays near 0.9 or above and
        // the others near 0.1 or below: each row has one clear choice.
        for (int j = 0; j < 3; ++j) {
            sign[static_cast<std::size_t>(j)] = rnd() < 0.5f ? -1.0f : 1.0f;
            comp[static_cast<std::size_t>(j)] = static_cast<float>(100 + j);
            for (int i = 0; i < 3; ++i)
                m(i + 1, j + 1) = (i == perm[static_cast<std::size_t>(j)] ? sign[static_cast<std::size_t>(j)] : 0.0f) +
                                  0.2f * (rnd() - 0.5f);
        }
        const Legacy_Cell_Mat3 in = m;
        Legacy_Align_Columns(comp, m);
        for (int j = 0; j < 3; ++j) {
            const int axis = perm[static_cast<std::size_t>(j)];
            // Column j ends at the position of its axis and brings its companion along. The
            // expected column is the old one times its sign, compared exactly because a change of
            // sign does not round.
            EXPECT_EQ(comp[static_cast<std::size_t>(axis)], static_cast<float>(100 + j));
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(m(i, axis + 1), sign[static_cast<std::size_t>(j)] * in(i, j + 1));
            EXPECT_GT(m(axis + 1, axis + 1), 0.5f);
        }
    }
}
