// Older numor records: the array initialisers, the module state at the
// start, the orientation setter.
#include <gtest/gtest.h>

#include <cmath>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

namespace {

// Covers the fields that both record types share. The three sizes are left to the caller, because
// the initialisers store their arguments there even when they are negative.
template <class R>
void expect_blank_header(const R& r) {
    EXPECT_EQ(r.numor, 0);
    EXPECT_EQ(r.principal_angle, 0);
    EXPECT_EQ(r.calc_angle_type, 0);
    EXPECT_TRUE(r.header.Blank());
    EXPECT_TRUE(r.instrm.Blank());
    EXPECT_TRUE(r.title.Blank());
    EXPECT_TRUE(r.scantype.Blank());
    for (float a : r.angles) EXPECT_EQ(a, 0.0f);
    for (float a : r.scans) EXPECT_EQ(a, 0.0f);
    for (float a : r.environment) EXPECT_EQ(a, 0.0f);
    for (int32_t v : r.int_desc) EXPECT_EQ(v, 0);
    EXPECT_EQ(r.wave, 0.0f);
    // Going over the raw storage checks the whole matrix whatever its shape; a matrix that was not
    // allocated has size 0 and passes.
    for (float v : std::span<const float>(r.tmc_ang.data(), r.tmc_ang.size())) EXPECT_EQ(v, 0.0f);
    for (float v : std::span<const float>(r.counts.data(), r.counts.size())) EXPECT_EQ(v, 0.0f);
}

struct Init_Case {
    int32_t n, npixels, nangles, nframes;
    int tmc_rows, tmc_cols, counts_rows, counts_cols;  // 0 x 0: not allocated
};

// The expected shapes follow one rule: tmc_ang is nangles by nframes and counts is npixels by
// nframes, and an array with a side of zero or less is not allocated. The two are decided apart:
// in the last row nangles is -1, so tmc_ang stays 0 x 0 while counts is still 7 x 4.
const Init_Case init_cases[] = {
    {0, 4, 2, 3, 0, 0, 0, 0},   // no elements
    {-1, 4, 2, 3, 0, 0, 0, 0},  // negative n: no elements either
    {3, 4, 2, 0, 0, 0, 0, 0},   // no frames: no arrays
    {2, 0, 2, 5, 2, 5, 0, 0},   // no pixels: tmc_ang only
    {2, -3, 2, 5, 2, 5, 0, 0},  // negative npixels stored, no counts
    {1, 7, 3, 4, 3, 4, 7, 4},   // sizes that cannot be exchanged unseen
    {1, 7, -1, 4, 0, 0, 7, 4},
};

}  // namespace

TEST(OxnNumorRecords, ArrayInitialisersOverTheTable) {
    for (const auto& c : init_cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " npixels " << c.npixels << " nangles " << c.nangles
                                        << " nframes " << c.nframes);
        Legacy_Numor_Array<SXTAL_NUMOR_TYPE> sx;
        Legacy_Numor_Array<POWDER_NUMOR_TYPE> pw;
        Legacy_Initialize_Sxtal_Numors(c.n, c.npixels, c.nangles, c.nframes, sx);
        Legacy_Initialize_Powder_Numors(c.n, c.npixels, c.nangles, c.nframes, pw);
        // An array of no elements still has a value, so n = 0 differs from an array never
        // initialised. The assertion also guards the dereferences that follow.
        ASSERT_TRUE(sx.has_value());
        ASSERT_TRUE(pw.has_value());
        // The sign is tested before the cast, since -1 turned into size_t would be a huge number.
        const std::size_t want = c.n > 0 ? static_cast<std::size_t>(c.n) : 0;
        ASSERT_EQ(sx->size(), want);
        ASSERT_EQ(pw->size(), want);
        // A generic lambda, because the same checks run over two unrelated record types.
        auto check = [&](const auto& r) {
            expect_blank_header(r);
            EXPECT_EQ(r.npixels, c.npixels);
            EXPECT_EQ(r.nangles, c.nangles);
            EXPECT_EQ(r.nframes, c.nframes);
            EXPECT_EQ(r.tmc_ang.rows(), c.tmc_rows);
            EXPECT_EQ(r.tmc_ang.cols(), c.tmc_cols);
            EXPECT_EQ(r.counts.rows(), c.counts_rows);
            EXPECT_EQ(r.counts.cols(), c.counts_cols);
        };
        for (const auto& r : *sx) {
            check(r);
            EXPECT_TRUE(r.filename.Blank());
            EXPECT_TRUE(r.selected_frames.empty());
            EXPECT_EQ(r.header_lines, 0);
            EXPECT_EQ(r.frame_lines, 0);
            EXPECT_EQ(r.preset, 0.0f);
            EXPECT_EQ(r.fblock30, 0.0f);
            EXPECT_EQ(r.coupling_fact, 0.0f);
            for (float v : r.ub.e) EXPECT_EQ(v, 0.0f);
            for (float v : r.hkl_min) EXPECT_EQ(v, 0.0f);
            for (float v : r.hkl_max) EXPECT_EQ(v, 0.0f);
            for (float v : r.delta_hkl) EXPECT_EQ(v, 0.0f);
        }
        for (const auto& r : *pw) {
            check(r);
            EXPECT_EQ(r.monitor, 0.0f);
            EXPECT_EQ(r.time, 0.0f);
        }
    }
}

// The marks go into the second record, with counts(5, 3) the last element of a 5 x 3 matrix. The
// second call asks for more records with smaller arrays, so a record that was kept or only resized
// would show an old value or shape.
TEST(OxnNumorRecords, SecondCallReleasesEveryOldArray) {
    Legacy_Numor_Array<SXTAL_NUMOR_TYPE> sx;
    Legacy_Initialize_Sxtal_Numors(2, 5, 2, 3, sx);
    (*sx)[1].counts(5, 3) = 9.0f;
    (*sx)[1].tmc_ang(1, 1) = 4.0f;
    (*sx)[1].selected_frames = {1, 3};
    (*sx)[1].title = "old title";
    (*sx)[1].header_lines = 30;
    Legacy_Initialize_Sxtal_Numors(3, 2, 1, 1, sx);
    ASSERT_EQ(sx->size(), 3u);
    for (const auto& r : *sx) {
        expect_blank_header(r);
        EXPECT_TRUE(r.selected_frames.empty());
        EXPECT_EQ(r.header_lines, 0);
        EXPECT_EQ(r.counts.rows(), 2);
        EXPECT_EQ(r.counts.cols(), 1);
        EXPECT_EQ(r.tmc_ang.rows(), 1);
    }
    Legacy_Numor_Array<POWDER_NUMOR_TYPE> pw;
    Legacy_Initialize_Powder_Numors(1, 3, 3, 2, pw);
    (*pw)[0].counts(3, 2) = 1.0f;
    // Only nframes changes, to 0: arrays that exist must be released, not just left unfilled.
    Legacy_Initialize_Powder_Numors(1, 3, 3, 0, pw);
    EXPECT_EQ((*pw)[0].counts.size(), 0u);
    EXPECT_EQ((*pw)[0].tmc_ang.size(), 0u);
}

// The open file has one owner. A copy takes the data, here numor, but starts with no file and an
// invalid header; a move hands the file over and clears the source, so two records never hold the
// same handle.
TEST(OxnNumorRecords, CopyOfARecordHoldsNoFile) {
    SXTAL_NUMOR_TYPE a;
    a.k21.file = std::tmpfile();
    ASSERT_NE(a.k21.file, nullptr);
    a.k21.header_valid = true;
    a.numor = 5;
    SXTAL_NUMOR_TYPE b = a;
    EXPECT_EQ(b.numor, 5);
    EXPECT_EQ(b.k21.file, nullptr);
    EXPECT_FALSE(b.k21.header_valid);
    SXTAL_NUMOR_TYPE c = std::move(a);
    EXPECT_NE(c.k21.file, nullptr);
    EXPECT_EQ(a.k21.file, nullptr);
    c.k21.Close();
    EXPECT_EQ(c.k21.file, nullptr);
}

// This reads state shared by the whole process. The orientation test further down changes
// Current_Orient, so it has to run after this one, as it does in gtest's default order of
// definition.
TEST(OxnModuleState, StartValues) {
    // Nothing of these tests sets the instrument: the start values stand.
    EXPECT_FALSE(Current_Instrm_Set);
    EXPECT_FALSE(Current_Orient.orient_set);
    EXPECT_TRUE(Current_Instrm.info.Blank());
    EXPECT_TRUE(Current_Instrm.geom.Blank());
    EXPECT_EQ(Current_Instrm.wave, 0.0f);
    EXPECT_EQ(Current_Instrm.alphas.size(), 0u);
    EXPECT_FALSE(Current_Instrm.range_time.Allocated());
    // The message is a fixed text of 150 characters, so empty means all blanks, not length 0.
    EXPECT_EQ(Instrm_Error_Message.Length(), 150u);
    EXPECT_TRUE(Instrm_Error_Message.Blank());
    EXPECT_FALSE(OXN_Dir_Exists);
    EXPECT_FALSE(Temp_Dir_Exists);
    EXPECT_EQ(OXN_Directory, Legacy_Default_OXN_Directory());
    // Paths are made by appending to the root directly, so it must end in a separator.
    EXPECT_EQ(OXN_Directory.back(), '/');
    EXPECT_TRUE(Instrm_Directory.empty());
    EXPECT_TRUE(Uncompress_Command.empty());
}

TEST(OxnOrientation, SettingAndSingularMatrix) {
    auto u = vtlo::Col_Mat3<float>::Rows({{{0.1f, 0.02f, 0.0f}, {-0.03f, 0.2f, 0.01f}, {0.0f, 0.04f, 0.3f}}});
    // Without a third argument the setting is the identity and ub is stored unchanged.
    Legacy_Set_Current_Orient(1.5f, u);
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.wave, 1.5f);
    EXPECT_EQ(Current_Orient.ub, u);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(Current_Orient.setting(i, j), i == j ? 1.0f : 0.0f);
            double s = 0;  // ub * ubinv is the identity
            // Summed in double, so that the tolerance of 1e-5 is left for the float inverse alone.
            for (int k = 1; k <= 3; ++k) s += double(u(i, k)) * Current_Orient.ubinv(k, j);
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-5);
        }
    // S with columns (0,1,0), (1,0,0), (0,0,1) exchanges the first two rows.
    auto s = vtlo::Col_Mat3<float>::Rows({{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}});
    // The stored ub is the product of s and u: its first row becomes the second row of u, (-0.03,
    // 0.2, 0.01).
    Legacy_Set_Current_Orient(2.0f, u, s);
    EXPECT_EQ(Current_Orient.setting, s);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(Current_Orient.ub(1, j), u(2, j));
        EXPECT_EQ(Current_Orient.ub(2, j), u(1, j));
        EXPECT_EQ(Current_Orient.ub(3, j), u(3, j));
    }
    // The second row is twice the first, so the determinant is 1 * (4 - 6) - 2 * 2 + 3 * 2 = 0.
    // The orientation still counts as set, and ubinv is filled with zeros instead of keeping the
    // inverse from the call before.
    auto singular = vtlo::Col_Mat3<float>::Rows({{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}});
    Legacy_Set_Current_Orient(1.0f, singular);
    EXPECT_TRUE(Current_Orient.orient_set);
    for (float v : Current_Orient.ubinv.e) EXPECT_EQ(v, 0.0f);
}
