// Writing a new wavelength and UB matrix into an instrument file in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_result_file.h"
#include "tests/instruments/instrm_fixture.h"
#include "tests/support/held_text.h"

using namespace vtlo;
using instrm_test::Instrm_Test;
using instrm_test::Read_Whole;

namespace {

using Mat3 = Instrm_Mat3;

const Mat3 New_UB = {{{0.1f, -0.02f, 0.003f}, {0.0f, 0.125f, -0.5f}, {1.5f, 0.0f, 0.0625f}}};
const float New_Wave = 1.54f;

std::string rec(const std::string& s) {
    std::string r = s;
    if (r.size() < 120) r.resize(120, ' ');
    return r;
}

std::string records(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += rec(l) + "\n";
    return t;
}

std::string join(const std::vector<std::string>& lines) {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// Rows of the new matrix as the update writes them.
const std::string Row1 = "     0.100000001    -0.020000000     0.003000000";
const std::string Row2 = "     0.000000000     0.125000000    -0.500000000";
const std::string Row3 = "     1.500000000     0.000000000     0.062500000";
const std::string Wave_Value = "   1.54000";

class Update_Test : public Instrm_Test {
protected:
    void SetUp() override {
        Instrm_Test::SetUp();
        Init_Current_Instrm();
        Current_Instrm_Set = true;
    }
};

}  // namespace

TEST_F(Update_Test, RowsAndWavelengthLayout) {
    EXPECT_EQ(Fmt_F(New_UB[0][0], 16, 9) + Fmt_F(New_UB[0][1], 16, 9) + Fmt_F(New_UB[0][2], 16, 9), Row1);
    EXPECT_EQ(Fmt_F(New_Wave, 10, 5), Wave_Value);
}

TEST_F(Update_Test, CaseTable) {
    const std::string long_line = "INFO " + std::string(150, 'L') + " end";
    const struct {
        const char* label;
        std::vector<std::string> in, out;
    } cases[] = {
        {"lower-case keywords, comment replaced",
         {"NAME D9", "wave  1.2 ! old wavelength", "ubmat", "1 0 0", "0 1 0", "0 0 1", "RESOL 1"},
         {"NAME D9", "wave " + Wave_Value, "ubmat", Row1, Row2, Row3, "RESOL 1"}},
        {"WAVE on lines 1 and 3, UBMAT on 5",
         {"WAVE 1.0", "NAME x", "WAVE 2.0", "RESOL 1", "UBMAT", "1 0 0", "0 1 0", "0 0 1"},
         {"WAVE 1.0", "NAME x", "WAVE " + Wave_Value, "RESOL 1", "UBMAT", Row1, Row2, Row3}},
        // the reader keeps the last line of a keyword: that one is rewritten
        {"WAVE on lines 1 and 9, UBMAT on 5",
         {"WAVE 1.0", "NAME x", "RESOL 1", "DIST_DET 2", "UBMAT", "1 0 0", "0 1 0", "0 0 1", "WAVE 3.0"},
         {"WAVE 1.0", "NAME x", "RESOL 1", "DIST_DET 2", "UBMAT", Row1, Row2, Row3, "WAVE " + Wave_Value}},
        {"two UBMAT blocks",
         {"UBMAT", "2 0 0", "0 2 0", "0 0 2", "WAVE 1", "UBMAT", "1 0 0", "0 1 0", "0 0 1"},
         {"UBMAT", "2 0 0", "0 2 0", "0 0 2", "WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3}},
        // keyword lines by the reader's rule: indented, or the keyword ended
        // by "=", ":" or ",", each kept as written before the new value
        {"indented WAVE and UBMAT",
         {"  WAVE 1.0", "   ubmat", "1 0 0", "0 1 0", "0 0 1"},
         {"  WAVE " + Wave_Value, "   ubmat", Row1, Row2, Row3}},
        {"WAVE=, UBMAT:", {"WAVE=1.1", "UBMAT:", "1 0 0", "0 1 0", "0 0 1"},
         {"WAVE=" + Wave_Value, "UBMAT:", Row1, Row2, Row3}},
        {"wave: and ubmat,", {"wave: 1.1 ! nm", "ubmat,", "1 0 0", "0 1 0", "0 0 1"},
         {"wave:" + Wave_Value, "ubmat,", Row1, Row2, Row3}},
        {"WAVE, 1.1 and WAVE = 1.1", {"WAVE, 1.1", "UBMAT", "1 0 0", "0 1 0", "0 0 1", "WAVE = 1.1"},
         {"WAVE, 1.1", "UBMAT", Row1, Row2, Row3, "WAVE =" + Wave_Value}},
        {"WAVE,1.1", {"WAVE,1.1", "UBMAT", "1 0 0", "0 1 0", "0 0 1"},
         {"WAVE," + Wave_Value, "UBMAT", Row1, Row2, Row3}},
        {"neither keyword: five lines appended",
         {"NAME x", long_line},
         {"NAME x", long_line, "WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3}},
        {"a comment after UBMAT",
         {"WAVE 1", "UBMAT", "! rows of the UB", "1 0 0", "0 1 0", "0 0 1", "RESOL 1"},
         {"WAVE " + Wave_Value, "UBMAT", "! rows of the UB", Row1, Row2, Row3, "RESOL 1"}},
        {"comments and blank lines among the rows and after them",
         {"WAVE 1", "UBMAT", "  ! first", "1 0 0", "# between", "0 1 0", "", "   ", "0 0 1", "! after", "RESOL 1"},
         {"WAVE " + Wave_Value, "UBMAT", "  ! first", Row1, "# between", Row2, "", "   ", Row3, "! after", "RESOL 1"}},
        {"a row over two lines",
         {"WAVE 1", "UBMAT", "1 0", "  0", "0 1 0", "0 0 1 9 9", "RESOL 1"},
         {"WAVE " + Wave_Value, "UBMAT", Row1, "", Row2, Row3, "RESOL 1"}},
        {"comment lines are never updated",
         {"!WAVE 1.0", "#UBMAT", "# a", "! b", "", "WAVE 2", "UBMAT", "1 0 0", "0 1 0", "0 0 1"},
         {"!WAVE 1.0", "#UBMAT", "# a", "! b", "", "WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const std::string file = File("instr.geo", join(k.in));
        Clear_Error();
        Update_Current_Instrm_File(file + "  ", New_UB, New_Wave);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(Read_Whole(file), records(k.out));
        EXPECT_EQ(Read_Whole(file + ".bak"), join(k.in));  // the old file as it was
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
        // and the reader takes the new values back from it
        Clear_Error();
        Read_Current_Instrm(file);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(Current_Instrm.wave, New_Wave);
        EXPECT_EQ(Current_Orient.ub, New_UB);
        Init_Current_Instrm();
    }
}

TEST_F(Update_Test, OrientationAfterTheUpdate) {
    // setting vectors swapping x and y: the orientation is setting * ub
    Current_Instrm.e1 = {0, 1, 0};
    Current_Instrm.e2 = {1, 0, 0};
    const std::string file = File("instr.geo", "WAVE 1\r\nUBMAT\r\n1 0 0\r\n0 1 0\r\n0 0 1\r\n");
    Clear_Error();
    Update_Current_Instrm_File(file, New_UB, New_Wave);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(Current_Orient.orient_set);
    EXPECT_EQ(Current_Orient.wave, New_Wave);
    EXPECT_EQ(Current_Orient.ub[0], New_UB[1]);
    EXPECT_EQ(Current_Orient.ub[1], New_UB[0]);
    EXPECT_EQ(Current_Orient.ub[2], New_UB[2]);
    // the instrument itself keeps its wavelength until the file is read again
    EXPECT_EQ(Current_Instrm.wave, 0.5f);
    EXPECT_EQ(Read_Whole(file), records({"WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3}));
    // and the file reads back with the new values
    Clear_Error();
    Read_Current_Instrm(file);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.wave, New_Wave);
    EXPECT_EQ(Current_Orient.ub, New_UB);  // no SETTING line in this file
}

TEST_F(Update_Test, CommentsAmongTheRowsStayAndTheFileReadsBack) {
    // a comment after UBMAT, between its rows and after them: every comment
    // kept where it stands, three new rows, no old row left
    const std::vector<std::string> in = {"WAVE 1",   "UBMAT", "! rows of the UB", "1 0 0", "# the second", "0 1 0",
                                         "",         "0 0 1", "! after the rows", "RESOL 1"};
    const std::string file = File("instr.geo", join(in));
    Clear_Error();
    Update_Current_Instrm_File(file, New_UB, New_Wave);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Read_Whole(file), records({"WAVE " + Wave_Value, "UBMAT", "! rows of the UB", Row1, "# the second", Row2,
                                         "", Row3, "! after the rows", "RESOL 1"}));
    Clear_Error();
    Read_Current_Instrm(file);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Current_Orient.ub, New_UB);
    EXPECT_EQ(Current_Instrm.wave, New_Wave);
    // and a second update finds the same rows
    Update_Current_Instrm_File(file, New_UB, 2.0f);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Read_Whole(file), records({"WAVE    2.00000", "UBMAT", "! rows of the UB", Row1, "# the second", Row2, "",
                                         Row3, "! after the rows", "RESOL 1"}));
}

TEST_F(Update_Test, ValuesTooWideForTheirFields) {
    // The reader takes the values back: where a field would print asterisks
    // the value is written in the most precise form that fits, one column
    // narrower after a blank where it fills its field.
    const Mat3 ub = {{{2.5e7f, -1234567.5f, 0.001f}, {1234567.5f, 2.5e7f, 0.0f}, {0.0f, 0.0f, -9876540.0f}}};
    const float wave = 12345.678f;
    const std::string file = File("instr.geo", "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
    Clear_Error();
    Update_Current_Instrm_File(file, ub, wave);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Read_Whole(file), records({"WAVE  12345.678", "UBMAT", " 25000000.000000 -1234567.500000     0.001000000",
                                         " 1234567.5000000 25000000.000000     0.000000000",
                                         "     0.000000000     0.000000000 -9876540.000000"}));
    Clear_Error();
    Read_Current_Instrm(file);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.wave, wave);
    EXPECT_EQ(Current_Orient.ub, ub);
}

TEST_F(Update_Test, Refusals) {
    const Mat3 old_ub = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
    const std::string good = "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n";
    const struct {
        const char* label;
        bool instrm_set;
        const char* content;  // nullptr: no file
        const char* in_the_way;  // a folder of this suffix blocks a file the update writes ("": the new file's write fails)
        std::string msg_tail;
        bool backup_written;
    } cases[] = {
        {"no current instrument", false, "WAVE 1\n", nullptr, "", false},
        {"missing file", true, nullptr, nullptr, " => ZERO lines found!", false},
        {"empty file", true, "", nullptr, " => ZERO lines found!", false},
        {"incomplete UBMAT", true, "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n", nullptr, " => UBMAT block incomplete", false},
        // comments do not count as rows
        {"incomplete UBMAT", true, "WAVE 1\nUBMAT\n1 0 0\n! a\n0 1 0\n# b\n", nullptr, " => UBMAT block incomplete",
         false},
        // a row that holds no numbers: no row is written over it
        {"unreadable UBMAT", true, "WAVE 1\nUBMAT\n1 0 0\nRESOL 1\n0 0 1\n", nullptr,
         " => UBMAT block unreadable (List-directed read: bad real value \"RESOL\" for item 1 at line 4)", false},
        {"backup cannot be made", true, good.c_str(), ".bak", ".bak", false},
        {"rewrite fails", true, good.c_str(), "", "", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string file = Path("instr.geo");
        if (k.content) instrm_test::Write_Whole(file, k.content);
        if (k.in_the_way && *k.in_the_way) std::filesystem::create_directories(file + k.in_the_way);
        vtlo::Result_File_Fail_Target(k.in_the_way && !*k.in_the_way ? file : "");
        const std::string before = k.content ? Read_Whole(file) : "";
        Current_Instrm_Set = k.instrm_set;
        Set_Current_Orient(0.7f, old_ub);
        Clear_Error();
        Update_Current_Instrm_File(file, New_UB, New_Wave);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        std::string msg;
        if (!k.instrm_set)
            msg = " Current Instrument not set! (call subroutine: Read_Current_Instrm) ";
        else if (std::string(k.label) == "backup cannot be made")
            msg = "Error opening the backup file: " + file + ".bak";
        else if (std::string(k.label) == "rewrite fails" || std::string(k.label) == "incomplete UBMAT" ||
                 std::string(k.label) == "unreadable UBMAT")
            msg = "Error updating the file: " + file + k.msg_tail;
        else
            msg = "Error opening the file: " + file + k.msg_tail;
        EXPECT_EQ(Lib_Error.msg, test_support::Held(msg, vtlo::Err_Text_Len));  // as the record holds it
        vtlo::Result_File_Fail_Target("");
        // the file is unchanged, byte for byte, and so is the orientation
        if (k.content) {
            EXPECT_EQ(Read_Whole(file), before);
        }
        EXPECT_EQ(Current_Orient.wave, 0.7f);
        EXPECT_EQ(Current_Orient.ub, old_ub);
        EXPECT_EQ(std::filesystem::is_regular_file(file + ".bak"), k.backup_written);
        if (k.backup_written) {
            EXPECT_EQ(Read_Whole(file + ".bak"), good);
        }
    }
}

TEST_F(Update_Test, BackupIsReplaced) {
    const std::string file = File("instr.geo", "WAVE 1\n");
    instrm_test::Write_Whole(file + ".bak", "an older backup\nwith more lines\nthan the file\n");
    Clear_Error();
    Update_Current_Instrm_File(file, New_UB, New_Wave);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Read_Whole(file + ".bak"), "WAVE 1\n");
    // a second update starts from the first one's result
    Update_Current_Instrm_File(file, New_UB, 2.0f);
    EXPECT_EQ(Read_Whole(file), records({"WAVE    2.00000", "UBMAT", Row1, Row2, Row3}));
    EXPECT_EQ(Read_Whole(file + ".bak"), records({"WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3}));
}

// The backup is the old file byte for byte: its byte-order mark, tabs, line
// ends and lines as long as they were; the file updated reads the text as
// the reader does (the mark passed over, a tab a blank) and reads back.
TEST_F(Update_Test, BackupIsTheOldFileByteForByte) {
    const std::string old_file = "\xEF\xBB\xBFNAME\tD9\r\nWAVE\t1.2\r\nUBMAT\r\n1\t0 0\r\n0 1 0\r\n0 0 1\r\nRESOL 1";
    const std::string file = File("instr.geo", old_file);
    Clear_Error();
    Update_Current_Instrm_File(file, New_UB, New_Wave);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Read_Whole(file + ".bak"), old_file);
    EXPECT_EQ(Read_Whole(file), records({"NAME D9", "WAVE " + Wave_Value, "UBMAT", Row1, Row2, Row3, "RESOL 1"}));
    Clear_Error();
    Read_Current_Instrm(file);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Current_Instrm.wave, New_Wave);
    EXPECT_EQ(Current_Orient.ub, New_UB);
}

// A value that is no finite number is refused (the reader refuses a file
// that holds one): the file, its backup and the orientation untouched.
TEST_F(Update_Test, ValuesThatAreNoNumbersAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        Mat3 ub;
        float wave;
        const char* said;
    } cases[] = {
        {New_UB, nan, "the wavelength nan"},
        {New_UB, -inf, "the wavelength -inf"},
        {{{{0.1f, 0, 0}, {0, inf, 0}, {0, 0, 0.1f}}}, 1.0f, "the UB-matrix value inf"},
        {{{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, nan}}}, 1.0f, "the UB-matrix value nan"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.said);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string file = File("instr.geo", "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
        Set_Current_Orient(0.7f, New_UB);
        Clear_Error();
        Update_Current_Instrm_File(file, k.ub, k.wave);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, test_support::Held("Error updating the file: " + file + " => " + k.said +
                                                        " is no finite number",
                                                    vtlo::Err_Text_Len));
        EXPECT_EQ(Read_Whole(file), "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n");
        EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
        EXPECT_EQ(Current_Orient.wave, 0.7f);
    }
}
