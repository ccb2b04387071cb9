// The in-place update of an instrument file: the WAVE and UBMAT lines found
// or appended, the backup, the stored orientation, and failures that leave
// the file and the orientation as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "runtime/vtlo_result_file.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

std::string msg() { return std::string(Instrm_Error_Message.Trimmed()); }

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines, each padded to 120 characters (longer ones whole), as the file holds them.
std::string padded(const std::vector<std::string>& lines) {
    std::string s;
    for (std::string l : lines) {
        if (l.size() < 120) l.resize(120, ' ');
        s += l + "\n";
    }
    return s;
}

const vtlo::Col_Mat3<float> New_UB =
    vtlo::Col_Mat3<float>::Rows({{{0.1f, -0.02f, 0.0f}, {0.0125f, 0.2f, 0.01f}, {-0.03f, 0.0f, 0.3f}}});
const std::string Row1 = "     0.100000001    -0.020000000     0.000000000";
const std::string Row2 = "     0.012500000     0.200000003     0.010000000";
const std::string Row3 = "    -0.029999999     0.000000000     0.300000012";
const std::string Wave_Line = "WAVE    0.71000";

struct Update : testing::Test {
    test_support::Temp_Dir tmp{"oxn_update_"};
    std::string path = tmp.file("inst.geom");
    void SetUp() override {
        Legacy_Init_Current_Instrm();
        Current_Instrm_Set = true;
        Current_Orient = ORIENTATION_TYPE{};
        Legacy_Init_Err_Instrm_Data();
    }
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    void update() { Legacy_Update_Current_Instrm_File(path + "   ", New_UB, 0.71f); }
};

}  // namespace

TEST_F(Update, RewritesOrAppendsTheLines) {
    const std::string long_line = "INFO " + std::string(150, 'x') + " end";
    struct Case {
        const char* what;
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {"both keywords",
         {"NAME D9", "WAVE 0.84 ! the old value", "UBMAT", "1 0 0", "0 1 0", "0 0 1", "SETTING 1 0 0 0 1 0 0 0 1"},
         {"NAME D9", Wave_Line, "UBMAT", Row1, Row2, Row3, "SETTING 1 0 0 0 1 0 0 0 1"}},
        {"neither keyword", {"NAME D9", "WAVE_LIMITS 1 2"},
         {"NAME D9", "WAVE_LIMITS 1 2", Wave_Line, "UBMAT", Row1, Row2, Row3}},
        {"lower case", {"wave   0.84", "ubmat", "1 0 0", "0 1 0", "0 0 1"},
         {"wave " + std::string(10, ' ').replace(3, 7, "0.71000"), "ubmat", Row1, Row2, Row3}},
        // keyword lines by the reader's rule: comments never, indented lines
        // as the reader reads them
        {"comments and indented lines", {"! WAVE 1.0", "# UBMAT", " WAVE 2.0", "  UBMAT", "1 0 0", "0 1 0", "0 0 1"},
         {"! WAVE 1.0", "# UBMAT", " " + Wave_Line, "  UBMAT", Row1, Row2, Row3}},
        // the reader keeps the last line of a keyword: that one is rewritten
        {"two WAVE lines before UBMAT, one after",
         {"WAVE 1.1", "WAVE 1.2", "UBMAT", "1 0 0", "0 1 0", "0 0 1", "WAVE 1.3"},
         {"WAVE 1.1", "WAVE 1.2", "UBMAT", Row1, Row2, Row3, Wave_Line}},
        {"two UBMAT blocks", {"UBMAT", "2 0 0", "0 2 0", "0 0 2", "WAVE 1", "ubmat", "1 0 0", "0 1 0", "0 0 1"},
         {"UBMAT", "2 0 0", "0 2 0", "0 0 2", Wave_Line, "ubmat", Row1, Row2, Row3}},
        // the older reader's keyword ends at a blank alone: "WAVE=1.1" and
        // "UBMAT:" are no keyword lines to it, nor to its update
        {"a keyword glued to a separator", {"WAVE=1.1", "UBMAT:", "1 0 0", "0 1 0", "0 0 1"},
         {"WAVE=1.1", "UBMAT:", "1 0 0", "0 1 0", "0 0 1", Wave_Line, "UBMAT", Row1, Row2, Row3}},
        {"a comment after UBMAT", {"WAVE 1", "UBMAT", "! rows of the UB", "1 0 0", "0 1 0", "0 0 1", "RESOL 1"},
         {Wave_Line, "UBMAT", "! rows of the UB", Row1, Row2, Row3, "RESOL 1"}},
        {"comments and blank lines among the rows and after them",
         {"WAVE 1", "UBMAT", "  ! first", "1 0 0", "# between", "0 1 0", "", "0 0 1", "! after", "RESOL 1"},
         {Wave_Line, "UBMAT", "  ! first", Row1, "# between", Row2, "", Row3, "! after", "RESOL 1"}},
        {"a row over two lines", {"WAVE 1", "UBMAT", "1 0", "  0", "0 1 0", "0 0 1 9 9", "RESOL 1"},
         {Wave_Line, "UBMAT", Row1, "", Row2, Row3, "RESOL 1"}},
        {"a line longer than 120 characters", {long_line, "WAVE 0.5"}, {long_line, Wave_Line, "UBMAT", Row1, Row2, Row3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string in;
        for (const std::string& l : k.in) in += l + "\n";
        write(in);
        // an earlier backup is replaced
        std::ofstream(path + ".bak") << "stale\n";
        Legacy_Init_Err_Instrm_Data();
        update();
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(slurp(path), padded(k.out));
        EXPECT_EQ(slurp(path + ".bak"), in);  // the old file as it was
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
    }
    // the WAVE value stands in columns 6 to 15
    write("WAVE 0.84\n");
    update();
    const std::string first = slurp(path).substr(0, 16);
    EXPECT_EQ(first, "WAVE    0.71000 ");
}

// The rows read back: the older reader takes blank lines among the rows and
// comments after them (a comment among the rows it refuses, as its reading
// of a block does; the current library's reader reads that file, which its
// update test shows for the same lines).
TEST_F(Update, TheFileReadsBackWithTheNewRows) {
    write("WAVE 1\nUBMAT\n1 0 0\n\n0 1 0\n   \n0 0 1\n! after the rows\n# and more\nRESOL 1\n");
    update();
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(slurp(path), padded({Wave_Line, "UBMAT", Row1, "", Row2, "", Row3, "! after the rows", "# and more",
                                   "RESOL 1"}));
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(path);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Orient.ub, New_UB);
    EXPECT_EQ(Current_Instrm.wave, 0.71f);
}

// The lines rewritten are those the older reader keeps: the file updated
// reads back with the new wavelength and rows, never with an old line's.
TEST_F(Update, TheLinesTheReaderKeepsAreRewritten) {
    const char* files[] = {
        "  wave 0.84\n   UBMAT\n1 0 0\n0 1 0\n0 0 1\n",
        "WAVE 1.1\nUBMAT\n2 0 0\n0 2 0\n0 0 2\nWAVE 1.3\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n",
        "WAVE=1.1\nUBMAT:\n2 0 0\n0 2 0\n0 0 2\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        write(text);
        Legacy_Init_Err_Instrm_Data();
        update();
        ASSERT_FALSE(Instrm_Error) << msg();
        Legacy_Init_Err_Instrm_Data();
        Read_Current_Instrm(path);
        ASSERT_FALSE(Instrm_Error) << msg();
        EXPECT_EQ(Current_Instrm.wave, 0.71f);
        EXPECT_EQ(Current_Orient.ub, New_UB);
    }
}

// A UB value that would fill its F16.9 (-10000 or less, 100000 or more)
// runs into the field before it unless it is set apart: each is written one
// column narrower after a blank, and the older reader takes every value back.
TEST_F(Update, WideValuesReadBack) {
    const vtlo::Col_Mat3<float> ub = vtlo::Col_Mat3<float>::Rows(
        {{{0.0f, -98765.43f, 0.0f}, {12345.678f, 0.5f, -1e9f}, {100000.0f, -10000.0f, 1.0f}}});
    write("WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
    Legacy_Update_Current_Instrm_File(path, ub, 0.71f);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(slurp(path), padded({Wave_Line, "UBMAT", "     0.000000000 -98765.42968750     0.000000000",
                                   " 12345.677734375     0.500000000 -1000000000.000",
                                   " 100000.00000000 -10000.00000000     1.000000000"}));
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(path);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Orient.ub, ub);
}

// The backup is the old file byte for byte (its byte-order mark, tabs, line
// ends); the lines are found as the reader finds them: the mark passed
// over, a tab a blank, so that the WAVE line of the first line and the
// UBMAT block of tabbed rows are the ones rewritten.
TEST_F(Update, BackupIsTheOldFileByteForByte) {
    const std::string old_file = "\xEF\xBB\xBFWAVE\t1.2\r\nNAME\tD9\r\nUBMAT\r\n1\t0 0\r\n0 1 0\r\n0 0 1\r\nRESOL 1";
    write(old_file);
    update();
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(slurp(path + ".bak"), old_file);
    EXPECT_EQ(slurp(path), padded({Wave_Line, "NAME D9", "UBMAT", Row1, Row2, Row3, "RESOL 1"}));
    Legacy_Init_Err_Instrm_Data();
    Read_Current_Instrm(path);
    ASSERT_FALSE(Instrm_Error) << msg();
    EXPECT_EQ(Current_Orient.ub, New_UB);
    EXPECT_EQ(Current_Instrm.wave, 0.71f);
}

TEST_F(Update, StoresTheOrientationWithTheSetting) {
    Current_Instrm.e1 = {0, 1, 0};
    Current_Instrm.e2 = {-1, 0, 0};
    Current_Instrm.wave = 1.5f;
    write("WAVE 1\n");
    update();
    ASSERT_FALSE(Instrm_Error) << msg();
    const ORIENTATION_TYPE& o = Current_Orient;
    EXPECT_TRUE(o.orient_set);
    EXPECT_EQ(o.wave, 0.71f);
    EXPECT_EQ(Current_Instrm.wave, 1.5f);
    const vtlo::Col_Mat3<float> s = vtlo::Col_Mat3<float>::Rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    EXPECT_EQ(o.setting, s);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float want = 0;
            for (int k = 1; k <= 3; ++k) want += s(i, k) * New_UB(k, j);
            EXPECT_FLOAT_EQ(o.ub(i, j), want);
        }
    EXPECT_NE(o.ubinv, vtlo::Col_Mat3<float>{});
    // the defaults: S the identity, the UB as given
    Current_Instrm.e1 = {1, 0, 0};
    Current_Instrm.e2 = {0, 1, 0};
    update();
    EXPECT_EQ(Current_Orient.ub, New_UB);
}

TEST_F(Update, FailuresLeaveFileAndOrientation) {
    vtlo::Col_Mat3<float> ub = New_UB;
    float wave = 0.71f;
    const std::string content = "NAME D9\nWAVE 0.84\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n";
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string message;
        bool backup;  // the backup holds the old content
    };
    const Case cases[] = {
        {"no current instrument", [] { Current_Instrm_Set = false; },
         " Current Instrument not set! (call subroutine: Read_Current_Instrm) ", false},
        {"missing file", [&] { std::filesystem::remove(path); },
         "Error opening the file: " + path + " => ZERO lines found!", false},
        {"empty file", [&] { write(""); }, "Error opening the file: " + path + " => ZERO lines found!", false},
        {"UBMAT block incomplete", [&] { write("WAVE 1\nUBMAT\n1 0 0\n0 1 0\n"); },
         "Error updating the file: " + path + " => UBMAT block incomplete", false},
        {"comments are no rows", [&] { write("WAVE 1\nUBMAT\n1 0 0\n! a\n0 1 0\n# b\n"); },
         "Error updating the file: " + path + " => UBMAT block incomplete", false},
        {"a row of no numbers", [&] { write("WAVE 1\nUBMAT\n1 0 0\nRESOL 1\n0 0 1\n"); },
         "Error updating the file: " + path +
             " => UBMAT block unreadable (List-directed read: bad real value \"RESOL\" for item 1 at line 4)",
         false},
        {"backup cannot be made", [&] { std::filesystem::create_directory(path + ".bak"); },
         "Error opening the backup file: " + path + ".bak", false},
        {"the new file cannot be written", [&] { vtlo::Result_File_Fail_Target(path); },
         "Error updating the file: " + path, true},
        // a value no number of the file can hold
        {"a UB value that is no number", [&] { ub(2, 3) = std::numeric_limits<float>::quiet_NaN(); },
         "Error updating the file: " + path + " => the UB-matrix value nan is no finite number", false},
        {"an infinite wavelength", [&] { wave = std::numeric_limits<float>::infinity(); },
         "Error updating the file: " + path + " => the wavelength inf is no finite number", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        ub = New_UB;
        wave = 0.71f;
        std::filesystem::remove_all(path + ".bak");
        write(content);
        k.setup();
        const bool existed = std::filesystem::exists(path);
        const std::string before = existed ? slurp(path) : "";
        Legacy_Set_Current_Orient(2.5f, vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 2, 0}, {0, 0, 4}}}));
        const ORIENTATION_TYPE orient = Current_Orient;
        Legacy_Update_Current_Instrm_File(path + "   ", ub, wave);
        vtlo::Result_File_Fail_Target("");
        EXPECT_TRUE(Instrm_Error);
        EXPECT_EQ(msg(), vtlo::Trim_Right(k.message.substr(0, 150)));
        EXPECT_EQ(std::filesystem::exists(path), existed);
        if (existed) {
            EXPECT_EQ(slurp(path), before);
        }
        EXPECT_EQ(Current_Orient.ub, orient.ub);
        EXPECT_EQ(Current_Orient.wave, orient.wave);
        EXPECT_EQ(Current_Orient.setting, orient.setting);
        if (k.backup) {
            EXPECT_EQ(slurp(path + ".bak"), content);
        } else if (!std::filesystem::is_directory(path + ".bak")) {
            EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
        }
    }
}
