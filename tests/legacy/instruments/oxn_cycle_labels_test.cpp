// Cycle labels of the numor data tree and the unpack command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

// Steps through three-character cycle labels, builds them from a year and a cycle, and sets the
// unpack command. The walk keeps its place in the globals Cycle_Year and Cycle_Number: a call with
// true starts it at the clock year, a call without the flag goes one cycle back, and a call with
// false gives the same label again. From cycle 1 it drops to cycle 7 of the year before, so 181 is
// followed by 177.
TEST(OxnCycleLabels, WalkBackwards) {
    Legacy_Set_Cycle_Clock_Year(2018);
    vtlo::Fixed_String label(5);
    Legacy_Get_Cycle_Label(label, true);
    EXPECT_EQ(label.Str(), "187  ");
    std::vector<std::string> got;
    for (int i = 0; i < 7; ++i) {
        Legacy_Get_Cycle_Label(label);
        got.push_back(std::string(label.Trimmed()));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"186", "185", "184", "183", "182", "181", "177"}));
    Legacy_Get_Cycle_Label(label, false);  // repeats
    EXPECT_EQ(label.Trimmed(), "177");
    // from 001 to 997, and the end at year 72
    Cycle_Year = 0;
    Cycle_Number = 1;
    Legacy_Get_Cycle_Label(label);
    EXPECT_EQ(label.Trimmed(), "997");
    Cycle_Year = 73;
    Cycle_Number = 1;
    Legacy_Get_Cycle_Label(label);
    EXPECT_TRUE(label.Blank());
    EXPECT_EQ(Cycle_Year, 72);
    // a walk started in a year ending in 72 has no label at all
    Legacy_Set_Cycle_Clock_Year(1972);
    Legacy_Get_Cycle_Label(label, true);
    EXPECT_TRUE(label.Blank());
    Legacy_Set_Cycle_Clock_Year(std::nullopt);
}

TEST(OxnCycleLabels, LabelText) {
    struct Case {
        int32_t year, cycle;
        const char* label;
    };
    // Two digits of the year, then one of the cycle. A value too wide turns its own field into
    // asterisks: 10000 gives "**1", cycle 12 gives "18*".
    const Case cases[] = {{2017, 4, "174"}, {17, 4, "174"}, {2018, 3, "183"}, {18, 3, "183"},
                          {0, 1, "001"},    {99, 7, "997"}, {10000, 1, "**1"}, {18, 12, "18*"}};
    for (const auto& c : cases) EXPECT_EQ(Legacy_Cycle_Label_Text(c.year, c.cycle), c.label) << c.year << " " << c.cycle;
}

TEST(OxnCycleLabels, UncompressCommand) {
    Legacy_Set_Uncompress_Command("gzip -dc   ");
    EXPECT_EQ(Uncompress_Command, "gzip -dc");
    Legacy_Set_Uncompress_Command(std::string(600, 'x'));
    EXPECT_EQ(Uncompress_Command.size(), 512u);
    Legacy_Set_Uncompress_Command("  ");
    EXPECT_TRUE(Uncompress_Command.empty());
}
