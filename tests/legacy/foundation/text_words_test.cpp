// The older text module's words, numbers, files as lines and keyword
// readers, and the system-dependencies module's folder test and date stamp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_system_deps.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/held_text.h"

using namespace vtlo_legacy;
using test_support::Held_Trimmed;
using vtlo::Fixed_String;
using vtlo::Fixed_String_Array;
namespace fs = std::filesystem;

namespace {

std::string Text_Message() { return std::string(Legacy_Text_Error_Message.Trimmed()); }

Fixed_String_Array Lines(std::size_t len, const std::vector<std::string>& v) {
    Fixed_String_Array a(v.size(), len);
    for (std::size_t i = 0; i < v.size(); ++i) a(i + 1) = v[i];
    return a;
}

// A folder of its own for the files of one test, removed afterwards.
class Scratch {
public:
    explicit Scratch(const std::string& tag)
        : dir_(fs::temp_directory_path() / ("vtlo_" + tag + "_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() {
        vtlo::Close_All_Units();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string File(const std::string& name, const std::string& text) const {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

}  // namespace

TEST(LegacyWords, CutWord) {
    struct Case {
        std::string line;
        std::size_t word_room;
        std::string word, rest;
        int32_t word_len, rest_len;
    };
    const Case cases[] = {
        {"   ", 5, "", "", 0, 0},
        {"  alpha beta  gamma", 10, "alpha", "beta  gamma", 5, 11},
        {"x", 3, "x", "", 1, 0},                         // a one-character line
        {"abcdefgh", 3, "abc", "", 8, 0},                 // the word fills the line; its copy is cut
        {"a,\"b\"\tc d", 10, "a,\"b\"\tc", "d", 7, 1},   // only blanks separate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fixed_String line(c.line.size(), c.line), word(c.word_room, "junk");
        int32_t rest_len = -1, word_len = -1;
        Legacy_Cut_Word(line, &rest_len, &word, &word_len);
        EXPECT_EQ(word.Trimmed(), c.word);
        EXPECT_EQ(word.Length(), c.word_room);
        EXPECT_EQ(word_len, c.word_len);
        EXPECT_EQ(line.Trimmed(), c.rest);
        EXPECT_EQ(line.Length(), c.line.size());
        EXPECT_EQ(rest_len, c.rest_len);
    }
    Fixed_String only(6, "  word");
    Legacy_Cut_Word(only);  // no optional arguments
    EXPECT_TRUE(only.Blank());
}

TEST(LegacyWords, GetWords) {
    struct Case {
        std::string line;
        std::size_t room;
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {"title  \"a name\" 12", 5, {"title", "a name", "12"}, ""},
        {"\"  lead\"7 x", 5, {"  lead", "7", "x"}, ""},  // quoted word joined to the next
        {"\"\" more words", 5, {}, ""},                  // an empty quoted word ends the list
        {"\"   \" more", 5, {}, ""},
        {"one \"two", 5, {"one"}, "Non balanced quotes!"},
        {"a b c d", 3, {"a", "b", "c"}, "Dimension of DIRE exceeded"},
        {"    ", 3, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fixed_String_Array words(c.room, 8);
        int32_t count = -1;
        Legacy_Set_String_Error("old");
        Legacy_Get_Words(c.line, words, count);
        EXPECT_EQ(Text_Message(), c.error);
        EXPECT_EQ(Legacy_Text_Error, !c.error.empty());
        const std::size_t stored = std::min(c.words.size(), c.room);
        EXPECT_EQ(count, c.error == "Dimension of DIRE exceeded" ? static_cast<int32_t>(c.room + 1)
                                                                  : static_cast<int32_t>(c.words.size()));
        for (std::size_t i = 0; i < stored; ++i) {
            EXPECT_EQ(words(i + 1).Str(), Fixed_String(8, c.words[i]).Str());
        }
    }
}

// The room for the words of a line holds each whole and no more elements
// than the line has words, and a long line splits in one pass (a line of a
// file without line ends holds the whole file).
TEST(LegacyWords, WordRoomAndLongLines) {
    struct Case {
        std::string line;
        std::size_t elements, length;
    };
    const Case cases[] = {
        {"", 1, 1},
        {"    ", 1, 1},
        {"a bb ccc", 3, 3},
        {"x \"a quoted name\" y", 3, 13},
        {"one \"never closed", 1, 3},
        {"a \"\" b", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Fixed_String_Array room = Legacy_Word_Room(c.line);
        EXPECT_EQ(room.Size(), c.elements);
        EXPECT_EQ(room.Element_Length(), c.length);
    }

    // 400 000 words of up to six characters: every one stored whole
    std::string line;
    for (int i = 0; i < 400000; ++i) line += std::to_string(i) + ' ';
    line += " \"last  word\"";
    Fixed_String_Array words = Legacy_Word_Room(line);
    ASSERT_EQ(words.Size(), 400001u);
    EXPECT_EQ(words.Element_Length(), 10u);
    int32_t count = 0;
    Legacy_Get_Words(line, words, count);
    EXPECT_FALSE(Legacy_Text_Error);
    ASSERT_EQ(count, 400001);
    EXPECT_EQ(words(1).Trimmed(), "0");
    EXPECT_EQ(words(400000).Trimmed(), "399999");
    EXPECT_EQ(words(400001).Trimmed(), "last  word");

    std::vector<float> v(400002);
    std::vector<int32_t> iv(v.size());
    GETNUM(std::string_view(line).substr(0, line.size() - 13), v, iv, count);
    EXPECT_FALSE(Legacy_Text_Error);
    ASSERT_EQ(count, 400000);
    EXPECT_EQ(iv[399999], 399999);
    EXPECT_FLOAT_EQ(v[123456], 123456.0f);

    // many words beside one very long quoted word: the room stays bounded
    const std::string wide = "\"" + std::string(200000, 'q') + "\" " + line.substr(0, 200000);
    const Fixed_String_Array bounded = Legacy_Word_Room(wide);
    EXPECT_LE(bounded.Size() * bounded.Element_Length(), std::size_t{1} << 26);
    EXPECT_GE(bounded.Element_Length(), 20u);
}

TEST(LegacyWords, GetnumWordsAndErrors) {
    struct Case {
        std::string line;
        std::vector<float> values;
        std::vector<int32_t> ints;
        std::string error;
    };
    const Case cases[] = {
        {"1E-3 e 3.0E+2 1.5e3 -7.9", {0.001f, 0.0f, 300.0f, 1500.0f, -7.9f}, {1, 0, 3, 1, -7}, ""},
        {"-", {-0.0f}, {0}, ""},
        {".5 1.2.5 7.", {0.5f, 1.25f, 7.0f}, {0, 1, 7}, ""},  // a second "." continues the fraction
        {"4 12A 5", {4.0f}, {4}, "The variable cannot be computed as a number in GETNUM"},
        {"4 1-2 5", {4.0f}, {4}, "Limits of digit variable exceeded in GETNUM"},
        {"4 +5", {4.0f}, {4}, "The variable cannot be computed as a number in GETNUM"},
        {"1,2", {}, {}, "The variable cannot be computed as a number in GETNUM"},
        {"2E3-1", {}, {}, "Limits of digit variable exceeded in GETNUM"},
        {"1E+", {1.0f}, {1}, ""},
        {"0E99", {0.0f}, {0}, ""},
        {"   ", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<float> v(8, 9.0f);
        std::vector<int32_t> iv(8, 9);
        int32_t n = -1;
        GETNUM(c.line, v, iv, n);
        EXPECT_EQ(Text_Message(), c.error);
        EXPECT_EQ(Legacy_Text_Error, !c.error.empty());
        ASSERT_EQ(n, static_cast<int32_t>(c.values.size()));
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_FLOAT_EQ(v[k], c.values[k]);
            EXPECT_EQ(std::signbit(v[k]), std::signbit(c.values[k]));
            EXPECT_EQ(iv[k], c.ints[k]);
        }
        for (std::size_t k = static_cast<std::size_t>(n); k < v.size(); ++k) {
            EXPECT_EQ(v[k], 0.0f);
            EXPECT_EQ(iv[k], 0);
        }
    }
}

TEST(LegacyWords, GetnumRoomAndLongIntegers) {
    std::vector<float> v(2);
    std::vector<int32_t> iv(3);
    int32_t n = 0;
    GETNUM("1 2 3 4 junk!", v, iv, n);  // the room of the smaller array; later words unread
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(Legacy_Text_Error);
    EXPECT_EQ(v, (std::vector<float>{1, 2}));
    EXPECT_EQ(iv, (std::vector<int32_t>{1, 2, 0}));
    std::vector<float> w(1);
    std::vector<int32_t> iw(1);
    GETNUM("123456789012345", w, iw, n);  // the integer part saturates
    EXPECT_EQ(n, 1);
    EXPECT_EQ(iw[0], INT32_MAX);
    EXPECT_NEAR(w[0] / 1.23456789012345e14f, 1.0f, 1e-6f);
    GETNUM("-99999999999.5", w, iw, n);
    EXPECT_EQ(iw[0], -INT32_MAX);
    GETNUM("1E99999999999", w, iw, n);  // the exponent saturates too
    EXPECT_TRUE(std::isinf(w[0]));
}

TEST(LegacyWords, GetNumStd) {
    struct Case {
        std::string line;
        std::vector<float> values, sigmas;
        std::string error;
    };
    const Case cases[] = {
        {"1.234(5) 2(1) 7", {1.234f, 2.0f, 7.0f}, {0.005f, 1.0f, 0.0f}, ""},
        {"12.5(12) 120(3) 0.5", {12.5f, 120.0f, 0.5f}, {1.2f, 3.0f, 0.0f}, ""},
        {"  5.431(2)xyz ! 9(9)", {5.431f}, {0.002f}, ""},  // after ")" ignored; "!" ends the line
        {"1 2 # 3", {1, 2}, {0, 0}, ""},
        {"1 (5)", {1}, {0}, "Bad format"},
        {"1.0)2(", {}, {}, "Wrong format using Standard values"},
        {"3 4)", {3}, {0}, "Wrong format using Standard values"},
        {"7 1.5(x)", {7, 1.5f}, {0, 0}, "Bad format"},
        {"   ", {}, {}, "Blank line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<float> v(5, 9.0f), s(5, 9.0f);
        int32_t n = -1;
        Legacy_Get_Num_Std(c.line, v, s, n);
        EXPECT_EQ(Text_Message(), c.error);
        ASSERT_EQ(n, static_cast<int32_t>(c.values.size()));
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_FLOAT_EQ(v[k], c.values[k]);
            EXPECT_NEAR(s[k], c.sigmas[k], 1e-7f);
        }
    }
    std::vector<float> v(1), s(1);
    int32_t n = 0;
    Legacy_Get_Num_Std("1(1) 2(2)", v, s, n);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(Legacy_Text_Error);

    // a line of 300 000 numbers (a job-file atom line of a file without line
    // ends) is read in one pass, each number in its place
    std::string line = "  ";
    for (int i = 0; i < 300000; ++i) line += std::to_string(i % 97) + (i % 2 ? "(3)  " : " ");
    std::vector<float> lv(300001), ls(300001);
    Legacy_Get_Num_Std(line, lv, ls, n);
    EXPECT_FALSE(Legacy_Text_Error) << Text_Message();
    ASSERT_EQ(n, 300000);
    EXPECT_FLOAT_EQ(lv[299998], static_cast<float>(299998 % 97));
    EXPECT_FLOAT_EQ(ls[299999], 3.0f);
    EXPECT_FLOAT_EQ(ls[299998], 0.0f);
}

TEST(LegacyFiles, CountAndReadLines) {
    Scratch dir("lines");
    const std::string f = dir.File("a.txt", "first line\n  Second LINE here\nthird\n");
    int32_t n = -1;
    Legacy_Read_File_Lines(f, n);
    EXPECT_EQ(n, 3);
    for (const char* stop : {"second", "SECOND LI", "sEcOnD  "}) {
        Legacy_Read_File_Lines(f, n, stop);
        EXPECT_EQ(n, 1) << stop;
    }
    Legacy_Read_File_Lines(f, n, "   ");  // a blank stop text stops at once
    EXPECT_EQ(n, 0);
    Legacy_Read_File_Lines(f, n, "fourth");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(vtlo::Unit_Of_File(f), -1);  // closed again
    // lines are counted whole, whatever their length
    const std::string longf = dir.File("long.txt", std::string(300, 'x') + "\n" + std::string(700, 'y') + "stop\nz");
    Legacy_Read_File_Lines(longf, n);
    EXPECT_EQ(n, 3);
    // missing file: counter 0 silently, reader message exact, array untouched
    Legacy_Clear_String_Error();
    Legacy_Read_File_Lines(dir.Path("none.txt") + "  ", n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Legacy_Text_Error);
    Fixed_String_Array lines(3, 12);
    lines(1) = "keep";
    Legacy_Read_File_Lines_Checked(dir.Path("none.txt") + "  ", 3, lines);
    EXPECT_TRUE(Legacy_Text_Error);
    // messages naming a file under the temporary folder: as the 150 characters of the message hold them
    EXPECT_EQ(Text_Message(),
              Held_Trimmed("The file" + dir.Path("none.txt") + " does not exist", Legacy_Text_Message_Len));
    EXPECT_EQ(lines(1).Trimmed(), "keep");
    // reading: lines cut at the element length
    Legacy_Read_File_Lines_Checked(f, 3, lines);
    EXPECT_FALSE(Legacy_Text_Error);
    EXPECT_EQ(lines(2).Str(), "  Second LIN");
    EXPECT_EQ(lines(3).Str(), "third       ");
    // a file shorter than asked: the rest blank, an error naming the file
    Fixed_String_Array more(5, 12);
    for (std::size_t i = 1; i <= 5; ++i) more(i) = "old";
    Legacy_Read_File_Lines_Checked(f, 5, more);
    EXPECT_EQ(Text_Message(), Held_Trimmed("The file" + f + " has fewer lines than asked", Legacy_Text_Message_Len));
    EXPECT_EQ(more(3).Trimmed(), "third");
    EXPECT_TRUE(more(4).Blank() && more(5).Blank());
}

TEST(LegacyFiles, FileAlreadyOpenIsRewoundAndLeftOpen) {
    Scratch dir("open");
    const std::string f = dir.File("b.txt", "l1\nl2\nl3\n");
    int32_t unit = -1;
    ASSERT_TRUE(vtlo::Open_Free_Unit(f, vtlo::Unit_Action::Read, unit).ok());
    std::string line;
    vtlo::Read_Line(unit, line);
    vtlo::Read_Line(unit, line);
    int32_t n = 0;
    Legacy_Read_File_Lines(f, n);  // rewound, counted, rewound, left open
    EXPECT_EQ(n, 3);
    EXPECT_EQ(vtlo::Unit_Of_File(f), unit);
    vtlo::Read_Line(unit, line);
    EXPECT_EQ(line, "l1");
    Fixed_String_Array lines(2, 4);
    Legacy_Read_File_Lines_Checked(f, 2, lines);  // rewound, left after line 2
    EXPECT_EQ(lines(1).Trimmed(), "l1");
    EXPECT_EQ(lines(2).Trimmed(), "l2");
    EXPECT_EQ(vtlo::Unit_Of_File(f), unit);
    vtlo::Read_Line(unit, line);
    EXPECT_EQ(line, "l3");
}

TEST(LegacyFiles, NoFreeUnit) {
    Scratch dir("busy");
    const std::string f = dir.File("c.txt", "x\n");
    const std::string other = dir.File("d.txt", "y\n");
    for (int32_t u = vtlo::Unit_First; u <= vtlo::Unit_Last; ++u)
        ASSERT_TRUE(vtlo::Open_Unit(u, other, vtlo::Unit_Action::Read).ok());
    int32_t n = -1;
    Legacy_Read_File_Lines(f, n);
    EXPECT_EQ(n, 0);
    Fixed_String_Array lines(1, 4);
    Legacy_Read_File_Lines_Checked(f, 1, lines);
    EXPECT_EQ(Text_Message(), Held_Trimmed("The file" + f + " could not be read", Legacy_Text_Message_Len));
}

TEST(LegacyKeywords, Readers) {
    const Fixed_String_Array lines = Lines(40, {
        "! cell 1 1 1",             // 1: comment
        "# cell 2 2 2",             // 2: the comment character given below
        "",                         // 3
        "Title  Some Words",        // 4
        "  CELLPAR 5.1 5.2 5.3",    // 5
        "cell 4.0 4.0 4.0 90 90 90",  // 6
        "lambda 5.431(2)",          // 7
        "spgr P 21/c",              // 8
        "lambda",                   // 9
    });
    Fixed_String text(20);
    int32_t first = 1;
    // the keyword inside a longer word takes that word off; "!" and "#" lines skipped
    Legacy_Read_Key_StrVal(lines, first, 99, "cell", text, "#");
    EXPECT_EQ(first, 5);
    EXPECT_EQ(text.Trimmed(), "5.1 5.2 5.3");
    // at full declared length, "cell " finds only line 6
    first = 1;
    std::vector<float> v(6);
    std::vector<int32_t> iv(6);
    int32_t n = -1;
    Legacy_Read_Key_Value(lines, first, 99, "cell ", v, iv, n, "#");
    EXPECT_EQ(first, 6);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(v[5], 90.0f);
    // without the comment character line 2 is the hit
    first = 1;
    Fixed_String rest(30);
    Legacy_Read_Key_Value(lines, first, 9, "CELL", v, iv, n, std::nullopt, &rest);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rest.Trimmed(), "2 2 2");
    // the text as written, the numbers from it
    first = 8;
    Legacy_Read_Key_Str(lines, first, 9, "SPGR", text, v, iv, n);
    EXPECT_EQ(text.Trimmed(), "P 21/c");
    EXPECT_EQ(first, 8);
    EXPECT_TRUE(Legacy_Text_Error);  // "P" is no number; first moved all the same
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v[0], 0.0f);
    first = 4;
    Legacy_Read_Key_Str(lines, first, 9, "title", text);
    EXPECT_EQ(text.Trimmed(), "Some Words");
    // values with uncertainties
    first = 1;
    std::vector<float> s(3);
    Legacy_Get_Num_Std_Array(lines, first, 9, "lambda", v, s, n);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(v[0], 5.431f);
    EXPECT_NEAR(s[0], 0.002f, 1e-8f);
    // the keyword as the last word: "Blank line", first not moved
    first = 8;
    Legacy_Get_Num_Std_Array(lines, first, 9, "lambda", v, s, n);
    EXPECT_EQ(Text_Message(), "Blank line");
    EXPECT_EQ(first, 8);
    // last beyond the array is the array's size; first beyond last finds
    // nothing; first below 1 starts at 1
    first = 8;
    Legacy_Read_Key_StrVal(lines, first, 1000, "lambda", text);
    EXPECT_EQ(first, 9);
    first = 7;
    Legacy_Read_Key_StrVal(lines, first, 6, "lambda", text);
    EXPECT_EQ(first, 7);
    EXPECT_TRUE(text.Blank());
    first = -5;
    Legacy_Read_Key_StrVal(lines, first, 9, "title", text);
    EXPECT_EQ(first, 4);
    // no hit: values zero, count 0, first kept
    first = 1;
    Legacy_Read_Key_Value(lines, first, 9, "absent", v, iv, n);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v[0], 0.0f);
}

TEST(LegacySystemDeps, DirectoryExists) {
    Scratch dir("dirs");
    const std::string d = dir.Path("");
    const std::string base = d.substr(0, d.size() - 1);  // without the final "/"
    const std::string file = dir.File("plain.txt", "x");
    // a path of about 600 characters that exists
    std::string deep = base;
    while (deep.size() < 600) deep += "/" + std::string(40, 'd');
    fs::create_directories(deep);
    struct Case {
        std::string name;
        bool exists;
    };
    const Case cases[] = {
        {base, true},        {base + "/", true},  {base + "\\", true}, {base + "   ", true},
        {" " + base, false},  // a leading blank is part of the name
        {file, false},       {"", false},         {"     ", false},    {deep, true},
        {deep + "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Legacy_Directory_Exists(c.name), c.exists) << "[" << c.name << "]";
}

TEST(LegacySystemDeps, DateStamp) {
    const vtlo::Date_Time_Value t{2018, 3, 7, 9, 5, 41, 250};
    Fixed_String t40(40), t20(20), t50(50, "junk");
    Legacy_Write_Date_Time(t, std::nullopt, &t40);
    EXPECT_EQ(t40.Str(), "#   Date: 07/03/2018  Time: 09:05:41.250");
    Legacy_Write_Date_Time(t, std::nullopt, &t20);
    EXPECT_EQ(t20.Str(), "#   Date: 07/03/2018");
    Legacy_Write_Date_Time(t, std::nullopt, &t50);
    EXPECT_EQ(t50.Str(), "#   Date: 07/03/2018  Time: 09:05:41.250          ");
    Scratch dir("date");
    int32_t unit = -1;
    const std::string f = dir.Path("stamp.txt");
    ASSERT_TRUE(vtlo::Open_Free_Unit(f, vtlo::Unit_Action::Overwrite, unit).ok());
    Legacy_Write_Date_Time(t, unit, &t20);
    vtlo::Close_Unit(unit);
    std::ifstream in(f);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "\n => Date: 07/03/2018  Time: 09:05:41.250\n");
    // the clock form stamps the present moment
    Fixed_String now(40);
    Legacy_Write_Date_Time(std::nullopt, &now);
    EXPECT_EQ(now.Str().substr(0, 10), "#   Date: ");
    EXPECT_EQ(now(13), '/');
    EXPECT_EQ(now(31), ':');
    Legacy_Write_Date_Time();  // neither: nothing happens
}

TEST(LegacySubstitute, Cases) {
    struct Case {
        std::string text, old_text, new_text, want;
        bool warn;
    };
    const std::string longpiece(1500, 'q');
    const Case cases[] = {
        {"hello world", "zz", "y", "hello world", false},
        {"a-b-c-d", "-", "+", "a+b+c+d", false},
        {"abab", "b", "xb", "axbaxb", false},
        {"a b c", "b", "xb", "axb c", false},
        {"aaaa", "aa", "aab", "aabaab", false},  // without overlap, left to right
        {"abc", " ", "x", "abc", false},           // a blank old text changes nothing
        {"abc", "", "x", "abc", false},
        {"b" + longpiece + "b", "b", "bb", "bb" + longpiece.substr(0, 1024) + "bb", true},
        {"b" + longpiece.substr(0, 1000) + "b", "b", "bb", "bb" + longpiece.substr(0, 1000) + "bb", false},
        {"x" + longpiece + "b", "b", "bb", "x" + longpiece.substr(0, 1023) + "bb", true},  // a long first piece warns too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        Fixed_String text(std::max<std::size_t>(c.text.size() + 8, 3000), c.text), warning(80, "junk");
        Legacy_Substitute_Text(text, c.old_text, c.new_text, warning);
        EXPECT_EQ(text.Trimmed(), c.want);
        EXPECT_EQ(warning.Trimmed(), c.warn ? " => Warning! ... string too long to be fetch into the splitted_string" : "");
    }
    Fixed_String shortt(5, "aaaaa"), w(10);
    Legacy_Substitute_Text(shortt, "a", "bc", w);  // the result is cut at the declared length
    EXPECT_EQ(shortt.Str(), "bcbcb");
}
