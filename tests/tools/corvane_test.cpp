// Corvane's random numbers, the mask reader and the correction of one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "programs/tools/corvane/corvane.h"

using namespace vtlo;

TEST(Corvane_Random, Draws_Of_The_Standard_Generator) {
    // numpy: RandomState(5489).randint(0, 2**32, dtype=np.uint64), the raw outputs
    Corvane_Random r;
    EXPECT_EQ(r.Next(), static_cast<float>(3499211612u >> 8) * 0x1p-24f);
    EXPECT_EQ(r.Next(), static_cast<float>(581869302u >> 8) * 0x1p-24f);
    const float top = Corvane_Random::From_Output(0xffffffffu);
    EXPECT_LT(top, 1.0f);
    EXPECT_EQ(top, 1.0f - 0x1p-24f);
    EXPECT_EQ(Corvane_Random::From_Output(0), 0.0f);
}

namespace {
std::string Identity_Mask(int columns, const std::string& extra = "") {
    std::string t, recs;
    const int b[19] = {0, 14, 28, 42, 56, 70, 84, 98, 112, 126, 140, 154, 168, 182, 196, 210, 224, 238, 257};
    for (int v : b) t += std::to_string(v) + " ";
    for (int x = 1; x <= columns; ++x) {
        recs += std::to_string(x);
        for (int v : b) recs += " " + std::to_string(v);
        recs += "\n";
    }
    return t + "\n" + recs + extra;
}
}  // namespace

TEST(Corvane_Mask, Records_And_Checks) {
    Corvane_Mask mask;
    List_Stream ok = List_Stream::From_Text(Identity_Mask(640));
    EXPECT_EQ(Corvane_Read_Mask(ok, mask), 0);
    EXPECT_EQ(mask.b[639][18], 257);
    List_Stream missing = List_Stream::From_Text(Identity_Mask(639));
    EXPECT_EQ(Corvane_Read_Mask(missing, mask), -640);
    List_Stream bad = List_Stream::From_Text(Identity_Mask(640, "641 0 14 28\n"));
    EXPECT_EQ(Corvane_Read_Mask(bad, mask), 642);
    List_Stream targets = List_Stream::From_Text("1 2 x\n");
    EXPECT_EQ(Corvane_Read_Mask(targets, mask), 1);
    List_Stream empty = List_Stream::From_Text("");
    EXPECT_EQ(Corvane_Read_Mask(empty, mask), 1);
}

TEST(Corvane_Correct, Identity_Keeps_Rows_Up_To_256) {
    Corvane_Mask mask;
    List_Stream st = List_Stream::From_Text(Identity_Mask(640));
    ASSERT_EQ(Corvane_Read_Mask(st, mask), 0);
    std::vector<int32_t> frame(256 * 640, 0);
    for (int x = 0; x < 640; ++x) frame[static_cast<std::size_t>(256 * x + 255)] = 200;  // row 256
    for (int x = 0; x < 640; ++x) frame[static_cast<std::size_t>(256 * x + 200)] = 100;  // row 201
    const std::vector<int32_t> start = frame;
    Corvane_Random rng;
    std::vector<int64_t> work;
    for (int pass = 0; pass < 20; ++pass) {
        ASSERT_TRUE(Corvane_Correct_Frame(frame.data(), mask, rng, work));
        ASSERT_EQ(frame, start) << "pass " << pass;
    }
}

TEST(Corvane_Correct, Row_Weights_Of_A_Pixel) {
    // weights[u]: how many of the 2^24 draws send a count of row z to row
    // u + 1, [256] how many send it outside rows 1..256
    const double all = 16777216.0, half = all / 2;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float p, q;
        int z;
        std::vector<std::pair<int, double>> want;
    };
    const Case cases[] = {
        {"identity", 1, 0, 10, {{9, all}}},
        {"half a row up", 1, 0.5f, 10, {{9, half}, {10, half}}},
        {"stretched over two rows", 2, 0, 10, {{19, half}, {20, half}}},
        // 256 - r: only r = 0 gives row 256
        {"falling", -1, 300, 44, {{255, 1}, {254, all - 1}}},
        {"below row 1", 1, -20, 10, {{256, all}}},
        {"beyond row 256", 1, 300, 10, {{256, all}}},
        {"slope not a number", std::nanf(""), 0, 10, {{256, all}}},
        {"infinite offset", 1, inf, 10, {{256, all}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> w;
        Corvane_Row_Weights(c.p, c.q, c.z, w);
        ASSERT_EQ(w.size(), 257u);
        std::vector<double> want(257, 0.0);
        for (const auto& [u, v] : c.want) want[static_cast<std::size_t>(u)] = v;
        EXPECT_EQ(w, want);
    }
}

TEST(Corvane_Correct, Row_Weights_Count_Every_Draw) {
    // Against every one of the 2^24 draws, each mapped as a count is.
    struct Case {
        float p, q;
        int z;
    };
    for (const Case& c : {Case{0.93182707f, 3.2861f, 7}, Case{-1.7310305f, 420.118f, 201}, Case{5.25f, -2.5f, 1}}) {
        SCOPED_TRACE(c.z);
        std::vector<double> want(257, 0.0);
        for (uint32_t k = 0; k < (1u << 24); ++k) {
            const double zr = static_cast<double>(c.z) + static_cast<double>(Corvane_Random::From_Output(k << 8));
            const double v = zr * static_cast<double>(c.p) + static_cast<double>(c.q);
            want[v >= 1.0 && v < 257.0 ? static_cast<std::size_t>(static_cast<int>(v) - 1) : 256] += 1;
        }
        std::vector<double> w;
        Corvane_Row_Weights(c.p, c.q, c.z, w);
        EXPECT_EQ(w, want);
    }
}

TEST(Corvane_Correct, Draws_Do_Not_Grow_With_A_Large_Count) {
    // One output per count up to the draw limit; a larger pixel takes a few
    // binomial draws, whatever its count.
    Corvane_Mask mask;
    List_Stream st = List_Stream::From_Text(Identity_Mask(640));
    ASSERT_EQ(Corvane_Read_Mask(st, mask), 0);
    const std::size_t big = (17 - 1) + 256 * (301 - 1);  // z = 17, x = 301
    for (int32_t count : {Frame_Tool_Draw_Limit, Frame_Tool_Draw_Limit + 1, 2147483646}) {
        SCOPED_TRACE(count);
        std::vector<int32_t> frame(256 * 640, 0);
        for (std::size_t i = 0; i < frame.size(); i += 89) frame[i] = static_cast<int32_t>(i % 4);
        uint64_t sparse = 0;
        for (int32_t v : frame) sparse += static_cast<uint64_t>(v);
        frame[big] = count;
        const std::vector<int32_t> start = frame;
        Corvane_Random rng;
        std::vector<int64_t> work;
        ASSERT_TRUE(Corvane_Correct_Frame(frame.data(), mask, rng, work));
        EXPECT_EQ(frame, start);  // the identity mask: every count back to its row
        EXPECT_EQ(rng.Outputs(), sparse + (count == Frame_Tool_Draw_Limit ? uint64_t(count) : 0));
    }
}

// The job: its keywords split by the rule of every keyword file; one glued
// to its value by a character that is no separator stops the job, named.
TEST(Corvane_Job, Keywords_And_A_Glued_Keyword) {
    const struct {
        std::vector<std::string> lines;
        std::string why;
    } cases[] = {
        {{"mask m.msk", "scans 1", "a.nxs"}, ""},
        {{"mask: m.msk", "scans,1", "a.nxs"}, ""},
        {{"mask;m.msk", "scans 1", "a.nxs"}, "mask;m.msk is read as an unknown word: a blank or a tab ends a keyword"},
        {{"scans 1", "a.nxs", "mask.m.msk"}, "mask.m.msk is read as an unknown word: a blank or a tab ends a keyword"},
    };
    for (const auto& c : cases) {
        Corvane_Job job;
        EXPECT_EQ(Corvane_Read_Job(c.lines, job), c.why) << c.lines[0];
    }
    // a second mask line naming another file is taken, and said
    Corvane_Job job;
    ASSERT_EQ(Corvane_Read_Job({"mask m.msk", "scans 1", "a.nxs", "mask n.msk"}, job, "corvane.vtl"), "");
    EXPECT_EQ(job.mask_file, "n.msk");
    EXPECT_EQ(job.notes, std::vector<std::string>{"mask is given twice in corvane.vtl with different values (line 1: "
                                                   "mask m.msk; line 4: mask n.msk): line 4, the last, is taken"});
}
