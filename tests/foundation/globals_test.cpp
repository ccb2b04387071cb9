// Error record, tolerance, debug switch and folder test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"

using namespace vtlo;

namespace {

// Tests the process-wide state of the library: the error record Lib_Error, the tolerance
// Lib_Epsilon and the debug switch, together with the folder check. This helper defines a cleared
// record as every field empty, the reserved text lines included. Tests that change the tolerance
// or the switch put them back, because later tests in the same process share them.
void expect_cleared() {
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Lib_Error.msg, "");
    EXPECT_EQ(Lib_Error.nlines, 0);
    for (const auto& t : Lib_Error.txt) EXPECT_EQ(t, "");
}

}  // namespace

// The first check looks at the record before anything has cleared it. It therefore has to run
// before tests that leave a failure behind, such as SetErrorLeftAdjustsAndSetsFlag.
TEST(ErrorRecord, StartsClearedAndClearResetsEverything) {
    expect_cleared();
    Lib_Error.flag = true;
    Lib_Error.ierr = 7;
    Lib_Error.msg = "x";
    Lib_Error.nlines = 2;
    Lib_Error.txt[3] = "line";
    Clear_Error();
    expect_cleared();
}

// Clear_Error skips the reset of a record that is already clear: any single
// field left set must still be cleared.
TEST(ErrorRecord, ClearResetsEachFieldSetAlone) {
    // Each setter touches a single field, so a shortcut that forgot to look at that field would
    // leave it set. The reserved lines are sampled at the first, middle and last of these
    // positions: 0, 2 and 4.
    const std::vector<void (*)()> setters = {
        [] { Lib_Error.flag = true; },
        [] { Lib_Error.ierr = -2; },
        [] { Lib_Error.msg.assign(1, 'm'); },
        [] { Lib_Error.nlines = 1; },
        [] { Lib_Error.txt[0].assign(1, 'a'); },
        [] { Lib_Error.txt[2].assign(1, 'b'); },
        [] { Lib_Error.txt[4].assign(1, 'c'); },
    };
    for (std::size_t i = 0; i < setters.size(); ++i) {
        SCOPED_TRACE(i);
        // Starting from a clear record makes sure that only the one field is set when the second
        // Clear_Error runs.
        Clear_Error();
        setters[i]();
        Clear_Error();
        expect_cleared();
    }
}

TEST(ErrorRecord, SetErrorLeftAdjustsAndSetsFlag) {
    Clear_Error();
    Set_Error(1, "   leading blanks");
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "leading blanks");
}

TEST(ErrorRecord, SetErrorCutsAt180Characters) {
    Clear_Error();
    std::string text(200, 'a');
    // The running alphabet shows which part was kept: the first 180 characters end in "x", since
    // 179 % 26 is 23. A text of equal letters would also pass if the front were cut off.
    for (int i = 0; i < 200; ++i) text[i] = char('a' + i % 26);
    Set_Error(1, text);
    EXPECT_EQ(Lib_Error.msg, text.substr(0, 180));
}

TEST(ErrorRecord, CodeZeroClearsWhateverTheText) {
    Set_Error(3, "first");
    Lib_Error.nlines = 4;
    // Code 0 acts as a full Clear_Error: the text is dropped and nlines goes back to 0, which a
    // non-zero code leaves as it is.
    Set_Error(0, "ignored text");
    expect_cleared();
}

TEST(ErrorRecord, NonZeroCodeOverwritesAndKeepsReservedLines) {
    Clear_Error();
    Set_Error(1, "first failure");
    Lib_Error.nlines = 2;
    Lib_Error.txt[0] = "extra";
    Set_Error(5, "second failure");
    EXPECT_EQ(Lib_Error.ierr, 5);
    EXPECT_EQ(Lib_Error.msg, "second failure");
    EXPECT_EQ(Lib_Error.nlines, 2);
    EXPECT_EQ(Lib_Error.txt[0], "extra");
    Clear_Error();
}

// Set_Error_Msg stores code and text but leaves the flag and the leading blanks alone.
// Set_Error_Flag also raises the flag. Both forms matter to callers that test the flag and not the
// code.
TEST(ErrorRecord, MessageFormsLeaveFlagAsTheirCallersNeed) {
    Clear_Error();
    Set_Error_Msg(1, "  Not adjusted");
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "  Not adjusted");
    Set_Error_Flag(1, std::string(190, 'z'));
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg.size(), 180u);
    Clear_Error();
}

TEST(Globals, EpsilonAndDebugSwitch) {
    EXPECT_FLOAT_EQ(Get_Epsilon(), 1.0E-5f);
    Set_Epsilon(0.001f);
    EXPECT_FLOAT_EQ(Get_Epsilon(), 0.001f);
    EXPECT_FLOAT_EQ(Lib_Epsilon, 0.001f);
    // Called without a value, Set_Epsilon restores the default of 1.0E-5.
    Set_Epsilon();
    EXPECT_EQ(Get_Epsilon(), 1.0E-5f);
    EXPECT_FALSE(Debug_Print);
    Set_Debug_Print(true);
    EXPECT_TRUE(Debug_Print);
    Set_Debug_Print(false);
}

// Blanks around the name and one slash or backslash at its end do not matter. An empty or blank
// name is no folder.
TEST(Globals, DirectoryExists) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "vtlo_globals_test_dir";
    fs::create_directories(dir);
    const std::string d = dir.string();
    struct Case { std::string name; bool expected; };
    const Case cases[] = {
        {"", false},
        {"     ", false},
        {d, true},
        {"   " + d, true},
        {d + "/", true},
        {d + "\\", true},
        {d + "   ", true},
        {d + "_missing", false},
    };
    Clear_Error();
    for (const auto& c : cases) EXPECT_EQ(Directory_Exists(c.name), c.expected) << "[" << c.name << "]";
    // a plain file is not a folder
    fs::path file = dir / "plain.txt";
    { FILE* f = fopen(file.c_str(), "w"); fputs("x", f); fclose(f); }
    EXPECT_FALSE(Directory_Exists(file.string()));
    // The answer false is a normal result here and leaves no failure in the record.
    expect_cleared();
    fs::remove_all(dir);
}
