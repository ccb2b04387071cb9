// Resetting one numor record (single-crystal and powder) with optional
// sizes, and clearing the instrument module's error state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <type_traits>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using opt = std::optional<int32_t>;

namespace {

// Checks the fields both record types share. The three sizes and the two matrices are left to the
// caller, because what they must hold depends on the size arguments.
template <class R>
void Expect_Scalars_Reset(const R& r) {
    EXPECT_EQ(r.numor, 0);
    EXPECT_EQ(r.principal_angle, 0);
    EXPECT_EQ(r.calc_angle_type, 0);
    EXPECT_TRUE(r.header.Blank());
    EXPECT_TRUE(r.instrm.Blank());
    EXPECT_TRUE(r.title.Blank());
    EXPECT_TRUE(r.scantype.Blank());
    for (float v : r.angles) EXPECT_EQ(v, 0.0f);
    for (float v : r.scans) EXPECT_EQ(v, 0.0f);
    for (float v : r.environment) EXPECT_EQ(v, 0.0f);
    for (int32_t v : r.int_desc) EXPECT_EQ(v, 0);
    EXPECT_EQ(r.wave, 0.0f);
}

// Covers the fields that only the single-crystal record has. The blank filename must still report
// its full length of 512, since blank here means filled with spaces and not shortened.
void Expect_Sxtal_Only_Reset(const SXTAL_NUMOR_TYPE& r) {
    EXPECT_TRUE(r.filename.Blank());
    EXPECT_EQ(r.filename.Length(), 512u);
    for (float v : r.hkl_min) EXPECT_EQ(v, 0.0f);
    for (float v : r.hkl_max) EXPECT_EQ(v, 0.0f);
    for (float v : r.delta_hkl) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.ub, vtlo::Col_Mat3<float>{});
    EXPECT_EQ(r.preset, 0.0f);
    EXPECT_EQ(r.fblock30, 0.0f);
    EXPECT_EQ(r.coupling_fact, 0.0f);
    EXPECT_EQ(r.header_lines, 0);
    EXPECT_EQ(r.frame_lines, 0);
    EXPECT_TRUE(r.selected_frames.empty());
    // Zero capacity asks for the storage itself to be given up; a plain clear() would empty the
    // vector but keep its buffer.
    EXPECT_EQ(r.selected_frames.capacity(), 0u);
    EXPECT_EQ(r.k21.file, nullptr);
    EXPECT_FALSE(r.k21.header_valid);
    EXPECT_TRUE(r.k21.frame_offsets.empty());
}

// Leaves k21.file alone, so filled records never own an open file; OpenK21FileIsClosed covers that
// case. Both Fill overloads must stay above Fill_Common, whose call depends on the template
// argument and would not find overloads declared in this namespace after it.
void Fill(SXTAL_NUMOR_TYPE& r) {
    r.filename = "/data/k21/012345";
    r.hkl_min = {1, 2, 3};
    r.hkl_max = {4, 5, 6};
    r.delta_hkl = {0.1f, 0.2f, 0.3f};
    r.ub(2, 3) = 7;
    r.preset = 8;
    r.fblock30 = 9;
    r.coupling_fact = 10;
    r.header_lines = 30;
    r.frame_lines = 12;
    r.selected_frames = {3, 1};
    r.k21.header_valid = true;
    r.k21.frame_offsets = {100, 200};
}
void Fill(POWDER_NUMOR_TYPE& r) {
    r.monitor = 11;
    r.time = 12;
}

// Puts a non-zero or non-blank value into each shared field, then lets overload resolution pick
// the Fill for the record's own fields. The old sizes of 9 and the shapes 9 x 2 and 5 x 6 appear
// nowhere among the wanted results in size_cases, so a leftover cannot pass for a fresh value.
template <class R>
void Fill_Common(R& r) {
    r.numor = 12345;
    r.principal_angle = 1;
    r.calc_angle_type = 2;
    r.header = "header";
    r.instrm = "K21";
    r.title = "title";
    r.scantype = "omega";
    r.angles = {1, 2, 3, 4, 5};
    r.scans = {1, 2, 3};
    r.environment = {1, 2, 3, 4, 5};
    r.int_desc.fill(7);
    r.wave = 1.5f;
    r.nangles = 9;
    r.npixels = 9;
    r.nframes = 9;
    r.tmc_ang = vtlo::Col_Matrix<float>(9, 2, 3.0f);
    r.counts = vtlo::Col_Matrix<float>(5, 6, 4.0f);
    Fill(r);
}

// An empty optional stands for a size that was left out. The wanted sizes are kept apart from the
// wanted shapes because a negative size is stored as given while its matrix is released.
struct Size_Case {
    const char* what;
    opt nangles, npixels, nframes;
    int32_t want_nangles, want_npixels, want_nframes;
    int tmc_rows, tmc_cols, counts_rows, counts_cols;  // 0 x 0: released
};

// tmc_ang is nangles x nframes and counts is npixels x nframes; each is allocated only when both
// of its sizes are positive. With 3, -7, 4 the record keeps npixels = -7, tmc_ang becomes 3 x 4
// and counts ends as 0 x 0. An nframes of zero or less releases both.
const Size_Case size_cases[] = {
    {"no sizes", {}, {}, {}, 0, 0, 0, 0, 0, 0, 0},
    {"nframes 0", 2, 4, 0, 2, 4, 0, 0, 0, 0, 0},
    {"nframes left out", 2, 4, {}, 2, 4, 0, 0, 0, 0, 0},
    {"no pixels", 2, 0, 5, 2, 0, 5, 2, 5, 0, 0},
    {"npixels left out", 2, {}, 5, 2, 0, 5, 2, 5, 0, 0},
    {"nangles left out", {}, 4, 5, 0, 4, 5, 0, 0, 4, 5},
    {"three distinct sizes", 3, 7, 4, 3, 7, 4, 3, 4, 7, 4},
    {"negative npixels", 3, -7, 4, 3, -7, 4, 3, 4, 0, 0},
    {"negative nangles", -3, 7, 4, -3, 7, 4, 0, 0, 7, 4},
    {"negative nframes", 3, 7, -4, 3, 7, -4, 0, 0, 0, 0},
};

template <class R>
void Run_Size_Cases(void (*init)(R&, opt, opt, opt)) {
    for (const Size_Case& c : size_cases) {
        // Each case runs on a fresh record and on a filled one: the first shows that the call
        // allocates, the second that it also drops old values and shapes.
        for (bool filled : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (filled ? ", record filled before" : ""));
            R r;
            if (filled) Fill_Common(r);
            init(r, c.nangles, c.npixels, c.nframes);
            Expect_Scalars_Reset(r);
            EXPECT_EQ(r.nangles, c.want_nangles);
            EXPECT_EQ(r.npixels, c.want_npixels);
            EXPECT_EQ(r.nframes, c.want_nframes);
            EXPECT_EQ(r.tmc_ang.rows(), c.tmc_rows);
            EXPECT_EQ(r.tmc_ang.cols(), c.tmc_cols);
            EXPECT_EQ(r.counts.rows(), c.counts_rows);
            EXPECT_EQ(r.counts.cols(), c.counts_cols);
            // Goes over the raw storage, so it fits every shape; a released matrix has size 0 and
            // the loop does nothing.
            for (float v : std::span<const float>(r.tmc_ang.data(), r.tmc_ang.size())) EXPECT_EQ(v, 0.0f);
            for (float v : std::span<const float>(r.counts.data(), r.counts.size())) EXPECT_EQ(v, 0.0f);
            // The branch not taken is never instantiated, which keeps the powder record away from
            // a function that accepts only the single-crystal type.
            if constexpr (std::is_same_v<R, SXTAL_NUMOR_TYPE>) {
                Expect_Sxtal_Only_Reset(r);
            } else {
                EXPECT_EQ(r.monitor, 0.0f);
                EXPECT_EQ(r.time, 0.0f);
            }
        }
    }
}

// Run_Size_Cases needs a pointer with exactly this signature, and default arguments do not travel
// through a function pointer, so the two initialisers are wrapped.
void Sxtal(SXTAL_NUMOR_TYPE& r, opt a, opt p, opt f) { Legacy_Initialize_Sxtal_Numor(r, a, p, f); }
void Powder(POWDER_NUMOR_TYPE& r, opt a, opt p, opt f) { Legacy_Initialize_Powder_Numor(r, a, p, f); }

}  // namespace

TEST(OxnNumorReset, SizesOverBothRecords) {
    Run_Size_Cases<SXTAL_NUMOR_TYPE>(Sxtal);
    Run_Size_Cases<POWDER_NUMOR_TYPE>(Powder);
}

// Calling with the record alone must act like the "no sizes" case: matrices released and sizes 0,
// even on a filled record.
TEST(OxnNumorReset, RecordWithoutSizeArguments) {
    SXTAL_NUMOR_TYPE s;
    Fill_Common(s);
    Legacy_Initialize_Sxtal_Numor(s);
    Expect_Scalars_Reset(s);
    Expect_Sxtal_Only_Reset(s);
    EXPECT_EQ(s.tmc_ang.size(), 0u);
    POWDER_NUMOR_TYPE p;
    Fill_Common(p);
    Legacy_Initialize_Powder_Numor(p);
    Expect_Scalars_Reset(p);
    EXPECT_EQ(p.counts.size(), 0u);
    EXPECT_EQ(p.nframes, 0);
}

namespace {
// Counts the entries of the process's descriptor directory on Linux. The iterator holds a
// descriptor of its own while it counts, so every result is one too high; that cancels out when
// two counts are compared.
int Open_Descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}
}  // namespace

TEST(OxnNumorReset, OpenK21FileIsClosed) {
    test_support::Temp_Dir dir("vtlo_oxn_reset_");
    const std::string f = dir.file("000001");
    test_support::Write_Text(f, "RRRRRRRRRR\n");
    const int before = Open_Descriptors();
    SXTAL_NUMOR_TYPE s;
    s.k21.file = std::fopen(f.c_str(), "rb");
    ASSERT_NE(s.k21.file, nullptr);
    // Proves that the count reacts to the open file, without which the final comparison with the
    // earlier count would mean nothing.
    EXPECT_EQ(Open_Descriptors(), before + 1);
    Legacy_Initialize_Sxtal_Numor(s, 1, 1, 1);
    EXPECT_EQ(s.k21.file, nullptr);
    EXPECT_EQ(Open_Descriptors(), before);
}

// The message is a fixed field: cleared means 150 spaces, not an empty string.
TEST(OxnNumorReset, ErrorStateCleared) {
    Legacy_Set_Instrm_Error("some failure");
    Legacy_Init_Err_Instrm_Data();
    EXPECT_FALSE(Instrm_Error);
    EXPECT_EQ(Instrm_Error_Message.Str(), std::string(150, ' '));
}
