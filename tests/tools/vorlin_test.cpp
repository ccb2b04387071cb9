// Vorlin's message routines (the banner is checked on the program's output).
#include <gtest/gtest.h>

#include <sstream>

#include "programs/tools/vorlin/vorlin.h"

using namespace vtlo;

// The warning and stop lines are read back from string streams after their text is set in a
// global, and Vorlin_Stop runs in a child process because it ends the program it is called in.
TEST(Vorlin, Message_Routines) {
    std::ostringstream s;
    Vorlin_Warning = "low counts   ";
    Vorlin_Warn(s);
    EXPECT_EQ(s.str(), " => Warning: low counts\n");
    std::ostringstream t;
    Vorlin_Message = "no scans ";
    Vorlin_Stop_Lines(t, 0.0);
    const std::string out = t.str();
    EXPECT_EQ(out.substr(0, out.find('\n')), " => Program stopped!: no scans");
    const std::string second = out.substr(out.find('\n') + 1);
    // Twenty characters of label, ten of number, nine of unit.
    ASSERT_EQ(second.size(), std::string(" => Total CPU-time: ").size() + 10 + 9);
    EXPECT_EQ(second.substr(0, 20), " => Total CPU-time: ");
    EXPECT_EQ(second.substr(30), " seconds\n");
    EXPECT_EQ(second[25], '.');
    EXPECT_EXIT(Vorlin_Stop(0.0), testing::ExitedWithCode(1), "");
}
