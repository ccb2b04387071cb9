// The older text module's free-format data-line analyser.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_formread.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_listread.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;
using vtlo::Fixed_String;

namespace {

// Drives the analyser that takes a data line and one letter per field and writes a read format
// matching the line. Its outcome is spread over shared state: a code, a buffer of at most five
// message lines and a count of data lines. Messages pile up across calls, so the tests reset that
// state before they compare a report. The first tests pass the line in themselves with unit 0; the
// last one has the analyser read from a file, echo what it read and meet the end of the file.
std::vector<std::string> Buffer() {
    std::vector<std::string> out;
    // Only the lines up to nlines count as used, and they are numbered from 1. Their leading
    // blanks stay, since they are part of the expected text.
    for (int32_t k = 1; k <= Legacy_Message_Buffer.nlines; ++k)
        out.emplace_back(Legacy_Message_Buffer.line(static_cast<std::size_t>(k)).Trimmed());
    return out;
}

// Closes the report on a faulty field. A reset sets the line count to 0 and one call raises it to
// 1, also for a line passed in with unit 0, hence the frequent Check_Line(1).
std::string Check_Line(int32_t n) {
    return " => Please check your input file at line: " + vtlo::Fmt_I(n, 6) + " !";
}

// Each field read back through the format equals the list-directed value of
// the same word of the line.
void Expect_Same_Values(const std::string& line, const std::string& letters, const std::string& format) {
    // The items keep pointers into these three vectors, which therefore get their full size first
    // and must not grow afterwards.
    std::vector<int32_t> ints(letters.size());
    std::vector<double> reals(letters.size());
    std::vector<std::string> texts(letters.size());
    std::vector<vtlo::Format_Item> items;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[k])));
        if (c == 'I') items.emplace_back(&ints[k]);
        else if (c == 'F') items.emplace_back(&reals[k]);
        else items.emplace_back(&texts[k]);
    }
    const vtlo::List_Result fr = vtlo::Format_Read_Items(line, format, items);
    ASSERT_TRUE(fr.ok()) << line << " " << format << " " << fr.message;
    std::vector<std::string> words(letters.size());
    const vtlo::List_Result lr = vtlo::List_Read(line, words);
    // Only words present in the line are compared. "7" with the letters "IFF" has one word, so the
    // two empty real fields are left out.
    for (int k = 0; k < lr.values; ++k) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[static_cast<std::size_t>(k)])));
        if (c == 'I') {
            int32_t v = -1;
            // The word is read as a number by itself, so notations like +4.5e1 are judged by value
            // and not by spelling.
            ASSERT_TRUE(vtlo::List_Read(words[static_cast<std::size_t>(k)], v).ok());
            EXPECT_EQ(ints[static_cast<std::size_t>(k)], v) << line << " field " << k;
        } else if (c == 'F') {
            double v = -1;
            ASSERT_TRUE(vtlo::List_Read(words[static_cast<std::size_t>(k)], v).ok());
            EXPECT_DOUBLE_EQ(reals[static_cast<std::size_t>(k)], v) << line << " field " << k;
        } else {
            EXPECT_EQ(vtlo::Trim_Right(texts[static_cast<std::size_t>(k)]), words[static_cast<std::size_t>(k)]) << line;
        }
    }
}

}  // namespace

TEST(LegacyDataLine, GivenLines) {
    struct Case {
        std::string line;
        const char* letters;
        const char* format;
        int32_t code;
        std::vector<std::string> buffer;  // lines 1..3; the line-number line follows when non-empty
        bool same_as_list;                // the fields read back as List_Read reads the words
    };
    // At 134 characters this is longer than a message line of 132. Its report shows just the start
    // up to the faulty field, without quotes.
    const std::string long_line = "1 x" + std::string(130, ' ') + "9";
    // A number's width includes the blanks before it: in "12  3.5" the real takes two blanks and
    // three characters, f5.0. Blanks before a text are skipped with tr instead, and the letter
    // gives the text's width, 3 for a3 and B for a11. After a fault the format keeps the
    // descriptors finished before it, or "()" if there are none. In "AB12" with "2I" the text
    // takes AB, and the mark stands below the 1, where a separator was due.
    const std::vector<Case> cases = {
        {"12  3.5", "IF", "(i2,f5.0)", 0, {}, true},
        {"7", "IFF", "(i1,f1.0,f1.0)", 0, {}, true},
        {"7", "i3f", "(i1,tr1,a3,f1.0)", 0, {}, true},
        {"1.0E-2", "F", "(f6.0)", 0, {}, true},
        {"1.0-2.0", "FF", "(f3.0,f4.0)", 0, {}, false},  // a list reads one value 1.0e-2
        {"-3 +4.5e1 7", "ifI", "(i2,f7.0,i2)", 0, {}, true},
        {"12 abc 3.5", "I3F", "(i2,tr1,a3,f4.0)", 0, {}, true},
        {"5 abcdefghijklmn", "IB", "(i1,tr1,a11)", 0, {}, false},  // the text is cut at its width
        {"1\t2.5", "IF", "(i1,f4.0)", 0, {}, true},
        {"AB12", "2I", "(a2,", 10, {" FindFMT: separator missing !", " 'AB12'", " ---^"}, false},
        {"1..2", "F", "()", 4, {" FindFMT: begged dot, sign or 'e' character !", " '1..2'", " ---^"}, false},
        {"1.5", "I", "()", 3, {" FindFMT: integer field found real !", " '1.5'", " --^"}, false},
        {"- 5", "I", "()", 12, {" FindFMT: incomplete number !", " '- 5'", " --^"}, false},
        {"E5", "I", "()", 5, {" FindFMT: invalid character in an integer field !", " 'E5'", "   ^----"}, false},
        {"12E3", "I", "()", 5, {" FindFMT: invalid character in an integer field !", " '12E3'", " ---^"}, false},
        {"-E5", "F", "()", 11, {" FindFMT: incomplete E or D format !", " '-E5'", " --^"}, false},
        {"1E+-2", "F", "()", 4, {" FindFMT: begged dot, sign or 'e' character !", " '1E+-2'", " ----^"}, false},
        {"1E- 2", "F", "()", 12, {" FindFMT: incomplete number !", " '1E- 2'", " ----^"}, false},
        {"1 2x", "II", "(i1,", 7, {" FindFMT: invalid character in a numeric field !", " '1 2x'", " ----^"}, false},
        {"1 2", "IZ", "(i1,", 6, {" FindFMT: invalid field in format descriptor !", " '1 2'", "   ^----"}, false},
        {"1 2", " ", "()", 1, {" FindFMT: empty format descriptor (0 field) !", " '1 2'"}, false},
        {"12 ab", "I", "(i2)", 0, {}, false},   // fields after the letters are not checked
        {"\t5", "I", "()", 8, {}, false},       // an empty number field: no report
        {"", "F", "()", 8, {}, false},
        {"12 ", "I3", "(i2,tr1,a3)", 0, {}, false},  // the line ends after the integer
        {"12 \t", "I3", "(i2,", 8, {" FindFMT: 0 character in current field !", " '12 \t'", " ----^"}, false},
        {long_line, "II", "(i1,", 7,
         {" FindFMT: invalid character in a numeric field !", " 1 x", " --^"}, false},
    };
    for (const Case& c : cases) {
        Legacy_Reset_Messages();
        // The format starts out as "junk", so a call that failed to write it would not pass.
        Fixed_String line(160, c.line), format(40, "junk");
        Legacy_Read_Numbers_Checked(0, line, c.letters, format);
        EXPECT_EQ(Legacy_FindFMT_Code, c.code) << c.line << " " << c.letters;
        EXPECT_EQ(format.Trimmed(), c.format) << c.line << " " << c.letters;
        std::vector<std::string> want = c.buffer;
        // Faults without a report, such as an empty number field with code 8, leave the buffer
        // empty, without the line-number line too.
        if (!want.empty()) want.push_back(Check_Line(1));
        EXPECT_EQ(Buffer(), want) << c.line << " " << c.letters;
        // Uses the line as the call left it, since a tab in it may have become a blank.
        if (c.same_as_list) Expect_Same_Values(std::string(line.Trimmed()), c.letters, std::string(format.Trimmed()));
    }
    // A tab opening a field becomes a blank in the line.
    Fixed_String line(20, "1\t2.5"), format(20);
    Legacy_Read_Numbers_Checked(0, line, "IF", format);
    EXPECT_EQ(line.Trimmed(), "1 2.5");
    // A format text too short for the descriptors.
    Legacy_Reset_Messages();
    // The whole format "(i2,i2)" needs seven characters and only six fit, so it stops after the
    // first descriptor.
    Fixed_String small(6);
    line = "12 3";
    Legacy_Read_Numbers_Checked(0, line, "II", small);
    EXPECT_EQ(Legacy_FindFMT_Code, 9);
    EXPECT_EQ(small.Trimmed(), "(i2,");
    EXPECT_EQ(Buffer(), (std::vector<std::string>{" FindFMT: format string length exceeded !", " '12 3'", " ----^",
                                                  Check_Line(1)}));
}

TEST(LegacyDataLine, WideFieldsAreWrittenWhole) {
    // Checks widths of three and four digits in the descriptors. Only the format is compared here,
    // because a number of 1200 digits fits no int32_t.
    const std::string line = std::string(1200, '1') + std::string(120, ' ') + "ab";
    Fixed_String l(1400, line), format(40);
    Legacy_Reset_Messages();
    Legacy_Read_Numbers_Checked(0, l, "I2", format);
    EXPECT_EQ(Legacy_FindFMT_Code, 0);
    EXPECT_EQ(format.Trimmed(), "(i1200,tr120,a2)");
    Legacy_Reset_Messages();
    const std::string blanks_then_text = "1" + std::string(150, ' ') + "ab";
    l = blanks_then_text;
    Legacy_Read_Numbers_Checked(0, l, "I2", format);
    EXPECT_EQ(Legacy_FindFMT_Code, 0);
    EXPECT_EQ(format.Trimmed(), "(i1,tr150,a2)");
    std::string text;
    int32_t i = 0;
    // Reads the line back through the format just built: one digit, 150 columns skipped, then two
    // letters.
    ASSERT_TRUE(vtlo::Format_Read(blanks_then_text, format.Trimmed(), i, text).ok());
    EXPECT_EQ(i, 1);
    EXPECT_EQ(text, "ab");
}

TEST(LegacyDataLine, FileLineByLine) {
    test_support::Temp_Dir dir("vtlo_dataline_");
    const std::string path = dir.file("data.dat");
    const std::string echo_path = dir.file("echo.txt");
    {
        std::ofstream f(path);
        f << "! header\n\n   1  2.5 # first\n# comment\n2 3.5 ! second\n  \n";
    }
    int32_t unit = 0, echo = 0;
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit).ok());
    ASSERT_TRUE(vtlo::Open_Free_Unit(echo_path, vtlo::Unit_Action::Overwrite, echo).ok());
    Legacy_Reset_Messages();
    Fixed_String line(80), format(40);
    Legacy_Read_Numbers_Checked(unit, line, "if", format, echo, true);
    EXPECT_EQ(Legacy_FindFMT_Code, 0);
    EXPECT_EQ(line.Trimmed(), "1  2.5");  // shifted left, the comment cut
    EXPECT_EQ(format.Trimmed(), "(i1,f5.0)");
    EXPECT_EQ(Legacy_Data_Line_Number, 3);
    Legacy_Read_Numbers_Checked(unit, line, "if", format, echo, true);
    EXPECT_EQ(Legacy_FindFMT_Code, 0);
    EXPECT_EQ(line.Trimmed(), "2 3.5");
    EXPECT_EQ(format.Trimmed(), "(i1,f4.0)");
    EXPECT_EQ(Legacy_Data_Line_Number, 5);
    EXPECT_EQ(Legacy_Message_Buffer.nlines, 0);
    // End of file, again and again without a reset: never more than five lines.
    const std::string eof = " => Non FATAL End of file !,  logical unit: " + vtlo::Fmt_I(unit, 4);
    for (int k = 1; k <= 7; ++k) {
        Legacy_Read_Numbers_Checked(unit, line, "if", format, echo, true);
        EXPECT_EQ(Legacy_FindFMT_Code, -1);
        // Calls 6 and 7 find the buffer full and add nothing, but the code is still -1.
        EXPECT_EQ(Legacy_Message_Buffer.nlines, std::min(k, 5));
    }
    EXPECT_EQ(Buffer(), std::vector<std::string>(5, eof));
    // Both units are closed before their files are used again, the echo to be read and the data
    // file to be rewritten.
    ASSERT_TRUE(vtlo::Close_Unit(echo).ok());
    ASSERT_TRUE(vtlo::Close_Unit(unit).ok());
    // The echo unit received every line read, blank ones as empty lines.
    std::ifstream e(echo_path);
    std::vector<std::string> echoed;
    for (std::string s; std::getline(e, s);) echoed.push_back(s);
    // Data lines are echoed in their final form, shifted left and without the comment, while pure
    // comment lines appear whole.
    EXPECT_EQ(echoed, (std::vector<std::string>{"! header", "", "1  2.5", "# comment", "2 3.5", ""}));
    // Without the comment cut the comment is a field fault.
    {
        std::ofstream f(path);
        f << "1 2.5 #c\n";
    }
    ASSERT_TRUE(vtlo::Open_Free_Unit(path, vtlo::Unit_Action::Read, unit).ok());
    Legacy_Reset_Messages();
    // The comment cut is off by default, so "#c" becomes the third field and fails as a number
    // with code 7.
    Legacy_Read_Numbers_Checked(unit, line, "iff", format);
    EXPECT_EQ(Legacy_FindFMT_Code, 7);
    EXPECT_EQ(Buffer().back(), Check_Line(1));
    ASSERT_TRUE(vtlo::Close_Unit(unit).ok());
    // A unit with no file: a failed read.
    Legacy_Reset_Messages();
    Legacy_Read_Numbers_Checked(unit, line, "i", format);
    // A failed read gives -100 minus the unit error, which keeps it apart from the end of file,
    // -1. The variable unit still holds the number of the unit closed above.
    EXPECT_EQ(Legacy_FindFMT_Code, -100 - vtlo::Unit_Err_Not_Connected);
    ASSERT_FALSE(Buffer().empty());
    EXPECT_EQ(Buffer()[0], " FindFMT: data line run-time read error nber:" + vtlo::Fmt_I(vtlo::Unit_Err_Not_Connected, 4));
}
