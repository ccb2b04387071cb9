// Corvane's random numbers, the mask reader and the correction of one frame.
#include <gtest/gtest.h>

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
