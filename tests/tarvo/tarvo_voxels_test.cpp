// The per-reflection voxel routines: index-shift offsets, the ellipsoid box,
// the voxel classes with the mask, the library row and the shell background.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_voxels.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

void Detector(int rows, int cols, float p1, float p2) {
    Reset_Tarvo_State();
    Reset_Masked_Pixels();
    config.npix_1 = det_rows = rows;
    config.npix_2 = det_cols = cols;
    config.pix_size_1 = row_pixel_size = p1;
    config.pix_size_2 = col_pixel_size = p2;
    Allocate_Pixel_Arrays();
}

const Tarvo_Mat3 Identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

}  // namespace

TEST(TarvoOffsets, IndexShift) {
    struct Row {
        std::array<float, 3> shift;
        float p1, p2, nu, coupling, step;
        std::array<float, 3> offsets;
    };
    for (const Row& r : std::vector<Row>{
             {{0, 0, 0}, 2, 2, 0, 0.5f, 0.1f, {0, 0, 0}},
             {{0, 0.01f, 0}, 2, 2, 0, 0, 0.1f, {0, 0, 5.729578f}},
             {{0, 0, 0.001f}, 2, 2, 0, 0, 0.1f, {0.244f, 0, 0}},
             // Non-square pixels: the nu offset goes with the row size, the
             // gamma and omega one with the column size.
             {{0, 0, 0.001f}, 1, 2, 0, 0, 0.1f, {0.488f, 0, 0}},
             {{0.001f, 0, 0}, 1, 2, 0, 0, 0.1f, {0, -0.244f, 0}},
             {{0, 0.001f, 0}, 1, 4, 0, 2.0f, 0.1f, {0, 0.244f, 0.5729578f}},
             {{0.001f, 0, 0}, 2, 2, 60.0f, 0, 0.1f, {0, -0.122f, 0}},
             {{0, 0.01f, 0}, 2, 2, 0, 0, 0.0f, {0, 0, 0}},
         }) {
        Detector(32, 32, r.p1, r.p2);
        std::array<float, 3> off{}, dang{};
        Hkl_Shift_To_Pixels(r.shift, Identity, r.nu, r.coupling, r.step, off, dang);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(off[i], r.offsets[i], 1e-5f) << i;
            EXPECT_EQ(dang[i], r.shift[i]);
        }
    }
}

TEST(TarvoBox, BoundsAndFlags) {
    const Tarvo_Mat3 M = {{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};  // semi-axes 2 at scale 1
    struct Row {
        std::array<float, 3> centre;
        std::array<int32_t, 3> lower, upper;
        std::array<int32_t, 6> flags;
    };
    for (const Row& r : std::vector<Row>{
             {{10, 10, 10}, {9, 9, 9}, {12, 12, 12}, {0, 0, 0, 0, 0, 0}},
             {{1.5f, 10, 10}, {1, 9, 9}, {3, 12, 12}, {1, 0, 0, 0, 0, 0}},
             {{10, 0.5f, 19.5f}, {9, 1, 18}, {12, 2, 20}, {0, 1, 0, 0, 0, 1}},
             {{10, 19.5f, 10}, {9, 18, 9}, {12, 20, 12}, {0, 0, 0, 0, 1, 0}},
         }) {
        Refl_Flags f{};
        f.fill(1);
        std::array<int32_t, 3> lo{}, hi{};
        Ellipsoid_Box(M, {20, 20, 20}, r.centre, 1.0f, hi, lo, f);
        EXPECT_EQ(lo, r.lower);
        EXPECT_EQ(hi, r.upper);
        EXPECT_EQ((std::array<int32_t, 6>{f[0], f[1], f[2], f[3], f[4], f[5]}), r.flags);
        EXPECT_EQ(f[6], 1);  // other flags untouched
    }
    // A singular model, or a centre that is no number: the whole window.
    for (const auto& [m, c] : std::vector<std::pair<Tarvo_Mat3, std::array<float, 3>>>{
             {Tarvo_Mat3{}, {10, 10, 10}}, {M, {NAN, 10, 10}}, {M, {10, INFINITY, 10}}}) {
        Refl_Flags f{};
        std::array<int32_t, 3> lo{}, hi{};
        Ellipsoid_Box(m, {20, 21, 22}, c, 8.0f, hi, lo, f);
        EXPECT_EQ(lo, (std::array<int32_t, 3>{1, 1, 1}));
        EXPECT_EQ(hi, (std::array<int32_t, 3>{20, 21, 22}));
        EXPECT_EQ((std::array<int32_t, 6>{f[0], f[1], f[2], f[3], f[4], f[5]}), (std::array<int32_t, 6>{1, 1, 1, 1, 1, 1}));
    }
    // A centre far outside the window gives an empty box, no wrapped index.
    Refl_Flags f{};
    std::array<int32_t, 3> lo{}, hi{};
    Ellipsoid_Box(M, {20, 20, 20}, {1e30f, -1e30f, 10}, 1.0f, hi, lo, f);
    EXPECT_GT(lo[0], hi[0]);
    EXPECT_GT(lo[1], hi[1]);
    EXPECT_EQ(lo[0], 21);
    EXPECT_EQ(hi[1], 0);
}

TEST(TarvoBox, HoldsEveryVoxelOfTheEllipsoid) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial) {
        // M = A^T A + 0.05 I, symmetric positive definite.
        float a[3][3];
        for (auto& row : a)
            for (float& x : row) x = 0.5f * u(rng);
        Tarvo_Mat3 M{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float s = i == j ? 0.05f : 0.0f;
                for (int k = 0; k < 3; ++k) s += a[k][i] * a[k][j];
                M[std::size_t(i)][std::size_t(j)] = s;
            }
        const std::array<float, 3> centre = {15 + 5 * u(rng), 15 + 5 * u(rng), 15 + 5 * u(rng)};
        const float scale = 2.0f + 3.0f * (u(rng) + 1.0f);
        Refl_Flags f{};
        std::array<int32_t, 3> lo{}, hi{};
        Ellipsoid_Box(M, {30, 30, 30}, centre, scale, hi, lo, f);
        const float s2 = std::pow(std::cbrt(scale), 2.0f);
        for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 30; ++c)
                for (int k = 1; k <= 30; ++k) {
                    const float d[3] = {r - centre[0], c - centre[1], k - centre[2]};
                    float q = 0;
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j) q += d[i] * M[std::size_t(i)][std::size_t(j)] * d[j];
                    if (q < s2 * 0.999f) {
                        EXPECT_TRUE(r >= lo[0] && r <= hi[0] && c >= lo[1] && c <= hi[1] && k >= lo[2] && k <= hi[2])
                            << trial << " " << r << " " << c << " " << k;
                    }
                }
    }
}

TEST(TarvoClasses, ShellsMaskAndFlags) {
    Detector(12, 12, 2, 2);
    config.i_first = config.j_first = config.k_first = 1;
    config.i_last = config.j_last = 12;
    config.k_last = 12;
    pixel_mask = Matrix<int32_t>(12, 12, 1);
    Refl_Flags f{};
    // Q = |d|^2 with t = 1, 4, 9: Q exactly equal to t is outside.
    Classify_Voxels(Identity, {5, 5, 5}, {1, 8, 27}, voxel_class, {12, 12, 12}, {1, 1, 1}, pixel_mask, f);
    EXPECT_EQ(voxel_class(5, 5, 5), 1);
    EXPECT_EQ(voxel_class(5, 5, 6), 2);
    EXPECT_EQ(voxel_class(5, 5, 7), 3);
    EXPECT_EQ(f[Flag_Masked - 1], 0);
    // Q exactly equal to t3 is outside the background ellipsoid.
    const float t3 = std::pow(27.0f, 2.0f / 3.0f);
    const Tarvo_Mat3 S = {{{t3 / 4, 0, 0}, {0, t3 / 4, 0}, {0, 0, t3 / 4}}};
    voxel_class.fill(0);
    Classify_Voxels(S, {5, 5, 5}, {1, 8, 27}, voxel_class, {12, 12, 12}, {1, 1, 1}, pixel_mask, f);
    EXPECT_EQ(voxel_class(5, 5, 7), 0);
    EXPECT_EQ(voxel_class(5, 5, 6), 2);  // Q = t3 / 4 < t2

    // A masked voxel in the background only sets nothing; in the core it does.
    voxel_class.fill(0);
    voxel_class(5, 5, 7) = 4;
    Classify_Voxels(Identity, {5, 5, 5}, {1, 8, 27}, voxel_class, {12, 12, 12}, {1, 1, 1}, pixel_mask, f);
    EXPECT_EQ(voxel_class(5, 5, 7), 4);
    EXPECT_EQ(f[Flag_Masked - 1], 0);
    voxel_class(5, 5, 5) = 4;
    Classify_Voxels(Identity, {5, 5, 5}, {1, 8, 27}, voxel_class, {12, 12, 12}, {1, 1, 1}, pixel_mask, f);
    EXPECT_EQ(voxel_class(5, 5, 5), 4);
    EXPECT_EQ(f[Flag_Masked - 1], 1);

    // Scales 1, 1, 1: every voxel inside is of class 1.
    voxel_class.fill(0);
    Classify_Voxels(Identity, {5, 5, 5}, {1, 1, 1}, voxel_class, {12, 12, 12}, {1, 1, 1}, pixel_mask, f);
    EXPECT_EQ(voxel_class(5, 5, 5), 1);
    EXPECT_EQ(voxel_class(5, 5, 6), 0);
}

TEST(TarvoClasses, MaskByWindowPosition) {
    Detector(12, 12, 2, 2);
    config.i_first = 2;
    config.i_last = 11;
    config.j_first = 3;
    config.j_last = 10;
    config.k_first = 2;
    config.k_last = 6;  // five frames
    pixel_mask = Matrix<int32_t>(12, 12, 1);
    pixel_mask(4, 5) = 0;  // detector row 4, column 5: window row 3, column 3
    pixel_mask(1, 1) = 0;  // outside the window
    Refl_Flags f{};
    // Core at window voxel (3, 3, 2).
    Classify_Voxels(Identity, {3, 3, 2}, {1, 8, 27}, voxel_class, {10, 8, 5}, {1, 1, 1}, pixel_mask, f);
    for (int fr = 1; fr <= 5; ++fr) EXPECT_EQ(voxel_class(3, 3, fr), 4) << fr;
    EXPECT_EQ(voxel_class(3, 3, 6), 0);
    EXPECT_NE(voxel_class(4, 5, 2), 4);
    EXPECT_NE(voxel_class(1, 1, 1), 4);
    EXPECT_EQ(f[Flag_Masked - 1], 1);
}

TEST(TarvoLibrary, StoreRow) {
    Matrix<float> lib(Library_Rows, Library_Cols, 0.0f);
    Library_Record rec{};
    for (int k = 0; k < 13; ++k) rec[std::size_t(k)] = float(k + 1);
    Store_Library_Row(lib, rec, 1000);
    Store_Library_Row(lib, rec, 1001);
    Store_Library_Row(lib, rec, 0);
    EXPECT_EQ(lib(1000, 13), 13.0f);
    EXPECT_EQ(lib(1000, 1), 1.0f);
    EXPECT_EQ(lib(1, 1), 0.0f);
}

namespace {

// A box of 2 x 5 pixels and 10 frames whose class-3 voxels get the counts.
std::string Background_Case(const std::function<float(int, int, int)>& counts, Refl_Flags& f, int shell_frames = 10) {
    Detector(8, 8, 2, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 5; ++c)
            for (int k = 1; k <= 10; ++k) {
                voxel_class(r, c, k) = k <= shell_frames ? 3 : 1;
                work_counts(r, c, k) = counts(r, c, k);
            }
    pixel_background(1, 1) = 77.0f;
    pixel_background_sigma(1, 1) = 7.0f;
    testing::internal::CaptureStdout();
    Open_File_Ext("bg", ".ans", "Unknown");
    testing::internal::GetCapturedStdout();
    Background_Ellipsoid({1, 1, 1}, {2, 5, 10}, voxel_class, pixel_background, pixel_background_sigma, f);
    Close_Output_File(".ans");
    return Slurp("bg.ans");
}

}  // namespace

TEST(TarvoBackground, ShellCases) {
    Work_Folder w("bg");
    Refl_Flags f{};
    // Flat 4 counts: m = 4, s = sqrt(400)/100, d = 0.
    EXPECT_EQ(Background_Case([](int, int, int) { return 4.0f; }, f), "");
    EXPECT_EQ(f[Flag_Uneven_Bg - 1], 0);
    EXPECT_FLOAT_EQ(pixel_background(2, 5), 4.0f);
    EXPECT_FLOAT_EQ(pixel_background_sigma(2, 5), 0.2f);

    // 1 and 19 alternating along the frames: m = 10, d = 8.1; every pixel
    // has 10 frames and gets its own mean (here 10 as well).
    f = {};
    EXPECT_EQ(Background_Case([](int, int, int k) { return k % 2 ? 1.0f : 19.0f; }, f), " **Sig(Bg)/Bg= 8.1\n");
    EXPECT_EQ(f[Flag_Uneven_Bg - 1], 1);
    EXPECT_FLOAT_EQ(pixel_background(1, 3), 10.0f);
    EXPECT_FLOAT_EQ(pixel_background_sigma(1, 3), std::sqrt(100.0f) / 10.0f);

    // Uneven by pixel with only 4 usable frames each: the shell mean.
    f = {};
    Background_Case([](int r, int, int) { return r == 1 ? 1.0f : 30.0f; }, f, 4);
    EXPECT_EQ(f[Flag_Uneven_Bg - 1], 1);
    EXPECT_FLOAT_EQ(pixel_background(1, 1), 15.5f);
    EXPECT_FLOAT_EQ(pixel_background(2, 1), 15.5f);

    // All zero: the dispersion is no number, printed as such, flag 11.
    f = {};
    EXPECT_EQ(Background_Case([](int, int, int) { return 0.0f; }, f), " **Sig(Bg)/Bg= NaN\n");
    EXPECT_EQ(f[Flag_Uneven_Bg - 1], 1);
    EXPECT_EQ(pixel_background(1, 1), 0.0f);

    // No shell: the note, flag 11, the old values kept.
    f = {};
    EXPECT_EQ(Background_Case([](int, int, int) { return 4.0f; }, f, 0),
              " *** No points in background ellipsoid. Approximate background used (from above) ***\n");
    EXPECT_EQ(f[Flag_Uneven_Bg - 1], 1);
    EXPECT_EQ(pixel_background(1, 1), 77.0f);
    EXPECT_EQ(pixel_background_sigma(1, 1), 7.0f);
}
