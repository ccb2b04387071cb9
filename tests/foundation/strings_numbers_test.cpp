// Number parsing: Get_Num, Get_NumStd, Read_Whole_Integer, Vector_From_String
// and Format_Width.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

using namespace vtlo;

namespace {

// Runs tables of texts through the number, vector and format readers and compares the results with
// those expected, refusals included. Outputs are often preset to values that no case expects, such
// as 9 or -7, so that an untouched slot can be told from a written one. Get_Num and Get_NumStd
// report through the global Lib_Error and reset it on entry, which the tests show by planting an
// old failure, while the vector test clears it itself before a call. Read_Whole_Integer answers by
// its return value and leaves the target alone when it refuses.
const char* const Not_A_Number = "The variable cannot be computed as a number in GET_NUM ";
// Reported for a known character in the wrong place, such as a second ".", a "-" after a digit or
// a second "E"; the other message is for characters that do not belong there at all, such as
// another letter, a comma or a "+" that does not follow "E".
const char* const Bad_Digit = "Limits of digit variable exceeded in GET_NUM";

}  // namespace

TEST(GetNum, NumbersOfALine) {
    struct Case {
        const char* line;
        std::vector<float> reals;
        std::vector<int32_t> ints;
        int ierr;
        const char* msg;
    };
    // The integer entry holds the digits before the point, cut and not rounded: -3.5 gives -3, and
    // 2.5E-2 gives 2 although its real is 0.025. An "E" with no digits after it adds nothing, so
    // "3e" reads as 3.
    const Case cases[] = {
        {"12 -3.5 2.5E-2", {12, -3.5f, 0.025f}, {12, -3, 2}, 0, ""},
        {"  12   -3.5    2.5e-2  ", {12, -3.5f, 0.025f}, {12, -3, 2}, 0, ""},
        {"1.5e3", {1500}, {1}, 0, ""},      // the integer part ignores the exponent
        {"1.0E+02", {100}, {1}, 0, ""},
        {"1.0E02 -2E1 3e", {100, -20, 3}, {1, -2, 3}, 0, ""},
        {"0.000123 .5 7.", {0.000123f, 0.5f, 7}, {0, 0, 7}, 0, ""},
        {"-", {0}, {0}, 0, ""},             // "-" and "." alone read as 0
        {".", {0}, {0}, 0, ""},
        {"", {}, {}, 0, ""},
        {"     ", {}, {}, 0, ""},
        // integer parts beyond 32 bits saturate; the real is read as usual
        {"3000000000 -3000000000", {3.0E9f, -3.0E9f}, {INT32_MAX, INT32_MIN}, 0, ""},
        {"2147483648 -2147483648", {2147483648.0f, -2147483648.0f}, {INT32_MAX, INT32_MIN}, 0, ""},
        // errors: the numbers before the bad word stay and are counted
        {"12 1A3 4", {12}, {12}, 1, Not_A_Number},
        {"12 -3 1-2 4", {12, -3}, {12, -3}, 1, Bad_Digit},
        {"+5", {}, {}, 1, Not_A_Number},    // "+" only right after "E"
        {"7 5+", {7}, {7}, 1, Not_A_Number},
        {"7 1E2+", {7}, {7}, 1, Not_A_Number},
        {"7 1,5", {7}, {7}, 1, Not_A_Number},
        {"7 1.2.3", {7}, {7}, 1, Bad_Digit},  // a second "." makes no number
        {"7 1.2.", {7}, {7}, 1, Bad_Digit},
        {"7 1E2.5", {7}, {7}, 1, Bad_Digit},
        {"7 1E-2-", {7}, {7}, 1, Bad_Digit},
        {"7 1E--2", {7}, {7}, 1, Bad_Digit},
        {"7 --1", {7}, {7}, 1, Bad_Digit},
        {"7 1E2E3", {7}, {7}, 1, Bad_Digit},
    };
    for (const auto& c : cases) {
        std::array<float, 4> r;
        std::array<int32_t, 4> k;
        // 9 is expected in no case, so a slot that was not zeroed shows up.
        r.fill(9.0f);
        k.fill(9);
        int32_t n = -1;
        Set_Error(5, "old failure");  // cleared on entry
        Get_Num(c.line, r, k, n);
        EXPECT_EQ(n, static_cast<int32_t>(c.reals.size())) << c.line;
        EXPECT_EQ(Lib_Error.ierr, c.ierr) << c.line;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.line;
        EXPECT_FALSE(Lib_Error.flag) << c.line;
        // The zeroing holds on failure too: "12 -3 1-2 4" ends with 12, -3, 0, 0, and the 4 after
        // the bad word is not stored.
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < c.reals.size()) {
                EXPECT_FLOAT_EQ(r[i], c.reals[i]) << c.line << " #" << i + 1;
                EXPECT_EQ(k[i], c.ints[i]) << c.line << " #" << i + 1;
            } else {
                EXPECT_EQ(r[i], 0.0f) << c.line << " zeroed #" << i + 1;
                EXPECT_EQ(k[i], 0) << c.line << " zeroed #" << i + 1;
            }
        }
    }
    Clear_Error();
}

TEST(GetNum, ArraysKeepTheirSize) {
    std::array<float, 3> r{};
    std::array<int32_t, 3> k{};
    int32_t n = 0;
    Clear_Error();
    Get_Num("1 2 3 4", r, k, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(r, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(k, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Get_Num@STRINGS: More numbers in the line than room in the arrays");
    // exactly full is fine
    Get_Num("1 2 3", r, k, n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Lib_Error.ierr, 0);
    // the smaller of the two arrays is the capacity
    std::vector<float> r5(5);
    // 4 and 5 fill the two integers, so 6 is refused although the reals have three places left.
    std::vector<int32_t> k2(2);
    Get_Num("4 5 6", r5, k2, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Lib_Error.ierr, 1);
    // a bad word after a full array is reported as the bad word
    Get_Num("1 2 3 x", r, k, n);
    EXPECT_EQ(n, 3);
    // Full arrays do not end the reading: the "x" is still examined, and its message comes instead
    // of the one about room.
    EXPECT_EQ(Lib_Error.msg, Not_A_Number);
    Clear_Error();
}

TEST(GetNum, DigitByDigitSinglePrecision) {
    // Each digit adds digit * 10^power, the power of ten in single precision
    // (its reciprocal for negative powers), to a single-precision sum.
    std::array<float, 2> r{};
    std::array<int32_t, 2> k{};
    int32_t n = 0;
    Get_Num("0.3 0.7", r, k, n);
    EXPECT_EQ(r[0], 3.0f * 0.1f);
    EXPECT_EQ(r[1], 7.0f * 0.1f);
    Get_Num("123.456", r, k, n);
    // The terms are added in reading order, one statement at a time; float addition rounds after
    // each step, so another order could end in a different last bit and fail the exact comparison.
    float expect = 0.0f;
    expect = expect + 1.0f * 100.0f;
    expect = expect + 2.0f * 10.0f;
    expect = expect + 3.0f * 1.0f;
    expect = expect + 4.0f * (1.0f / 10.0f);
    expect = expect + 5.0f * (1.0f / 100.0f);
    expect = expect + 6.0f * (1.0f / 1000.0f);
    EXPECT_EQ(r[0], expect);
    EXPECT_EQ(k[0], 123);
}

TEST(GetNumStd, ValuesAndUncertainties) {
    struct Case {
        const char* line;
        std::vector<float> values, sigmas;
        int ierr;
        std::string msg;
    };
    // The uncertainty counts in units of the last decimal given: 1.234(5) has three decimals, so 5
    // becomes 0.005, and 0.52(12) gives 0.12. Without a point it is taken as it is, as in 120(3).
    // A "!" or "#" ends the reading. A bad uncertainty still leaves its value counted, with 0
    // beside it, as in 12(y); unbalanced or swapped brackets store nothing for that word.
    const Case cases[] = {
        {"1.234(5)", {1.234f}, {0.005f}, 0, ""},
        {"120(3)", {120}, {3}, 0, ""},
        {"7.5", {7.5f}, {0}, 0, ""},
        {"  1.234(5) 120(3)   7.5 ! a comment 4(1)", {1.234f, 120, 7.5f}, {0.005f, 3, 0}, 0, ""},
        {"0.52(12) -3.25(15) # 8", {0.52f, -3.25f}, {0.12f, 0.15f}, 0, ""},
        {"2.5(3)x", {2.5f}, {0.3f}, 0, ""},  // text after ")" is ignored
        {"! only a comment", {}, {}, 0, ""},
        {"", {}, {}, 1, "Blank line into Get_NumStd procedure"},
        {"    ", {}, {}, 1, "Blank line into Get_NumStd procedure"},
        {"1.2)3(", {}, {}, 1, "Wrong format using Standard values"},
        {"4 1.2(3", {4}, {0}, 1, "Wrong format using Standard values"},
        {"1.23)", {}, {}, 1, "Wrong format using Standard values"},
        {"1.0 abc", {1}, {0}, 1, "Bad format in Get_NumStd procedure, directive -> abc  Input string:1.0 abc"},
        {"x(5)", {}, {}, 1, "Bad format in Get_NumStd procedure, numm1 -> x  Input string:x(5)"},
        {"2 1.x(5)", {2}, {0}, 1, "Bad format in Get_NumStd procedure, numm3 -> 1.x  Input string:2 1.x(5)"},
        {"12(y)", {12}, {0}, 1, "Bad format in Get_NumStd procedure, numm2 -> y  Input string:12(y)"},
        {"1.5()  ", {1.5f}, {0}, 1, "Bad format in Get_NumStd procedure, numm4 ->   Input string:1.5()"},
    };
    for (const auto& c : cases) {
        std::array<float, 4> v, s;
        v.fill(9.0f);
        s.fill(9.0f);
        int32_t n = -1;
        Set_Error(3, "old failure");
        Get_NumStd(c.line, v, s, n);
        EXPECT_EQ(n, static_cast<int32_t>(c.values.size())) << c.line;
        EXPECT_EQ(Lib_Error.ierr, c.ierr) << c.line;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.line;
        EXPECT_FALSE(Lib_Error.flag) << c.line;
        for (std::size_t i = 0; i < 4; ++i) {
            const float ev = i < c.values.size() ? c.values[i] : 0.0f;
            const float es = i < c.sigmas.size() ? c.sigmas[i] : 0.0f;
            EXPECT_FLOAT_EQ(v[i], ev) << c.line << " #" << i + 1;
            EXPECT_FLOAT_EQ(s[i], es) << c.line << " #" << i + 1;
        }
    }
    // more values than room
    std::array<float, 2> v{}, s{};
    int32_t n = 0;
    Get_NumStd("1(1) 2(2) 3(3)", v, s, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(v, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(s, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Get_NumStd@STRINGS: More numbers in the line than room in the arrays");
    // a long line gives a message cut at 180 characters
    const std::string line = "1.0 bad " + std::string(200, '7');
    Get_NumStd(line, v, s, n);
    const std::string full = "Bad format in Get_NumStd procedure, directive -> bad  Input string:" + line;
    EXPECT_EQ(Lib_Error.msg, full.substr(0, 180));
    Clear_Error();
}

// A text that is one integer and nothing else; a text that goes on after it
// is not one ("14 P21/c" named group 14 and dropped the symbol, "14," and
// " 1*17" group 14 and 17).
TEST(ReadWholeInteger, OneIntegerAndNothingElse) {
    struct Case {
        const char* text;
        bool whole;
        int64_t value;
    };
    // One "/" after the number ends it and is accepted, with or without a blank before it, but not
    // with text behind it: "14 /" gives 14 and "14 / x" is refused. A comma is refused even at the
    // end.
    const Case cases[] = {
        {"14", true, 14},         {"  14  ", true, 14},       {"-3", true, -3},     {"14/", true, 14},
        {"14 /", true, 14},       {"14,", false, 0},          {"14 P21/c", false, 0}, {"14,3", false, 0},
        {"14/c", false, 0},       {"14 / x", false, 0},       {"14.75", false, 0},  {"14x", false, 0},
        {", 14", false, 0},       {"", false, 0},             {"   ", false, 0},    {"2*14", false, 0},
        {"99999999999", true, 99999999999},
        // the free-format reader's other forms are no integer text: a
        // repeat count, an opening quote after the number, a tab inside
        {" 1*17", false, 0},      {"14 \"", false, 0},         {"79 '", false, 0},   {"1 \"n n:1", false, 0},
        {"1\t4", false, 0},       {"\t+14\t", true, 14},      {"-", false, 0},      {"1e2", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = -7;
        EXPECT_EQ(Read_Whole_Integer(c.text, v), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(v, c.whole ? c.value : -7) << '"' << c.text << '"';
        int32_t w = -7;
        // 99999999999 is above 2147483647, so the 64-bit form takes it and the 32-bit form refuses
        // it, leaving w at -7 rather than a truncated number.
        const bool fits = c.value <= std::numeric_limits<int32_t>::max();
        EXPECT_EQ(Read_Whole_Integer(c.text, w), c.whole && fits) << '"' << c.text << '"';
        EXPECT_EQ(w, c.whole && fits ? c.value : -7) << '"' << c.text << '"';
    }
}

TEST(VectorFromString, TermsAndFailures) {
    struct Case {
        const char* text;
        std::array<float, 3> v;
        int ierr;
        bool flag;
        const char* msg;
    };
    // There are two kinds of failure. A bad component becomes 0 while the others are still read,
    // with flag false, as in "x,1,2"; a wrong number of components gives three zeros and sets
    // flag. A comma inside quotes does not separate, so "1,2",3 has two components and fails the
    // second way.
    const Case cases[] = {
        {"1/2,0,-1/4", {0.5f, 0, -0.25f}, 0, false, ""},
        {"+,-,1/3", {1, -1, 1.0f / 3.0f}, 0, false, ""},
        {" 0.25 , 2 , -3  ", {0.25f, 2, -3}, 0, false, ""},
        {",,", {0, 0, 0}, 0, false, ""},
        {"x,1,2", {0, 1, 2}, 1, false, " The provided symbol is illegal: x"},
        {"1,2", {0, 0, 0}, 1, true, "The string don't have a correct format to define a vector: 1,2"},
        {"1,2,3,4  ", {0, 0, 0}, 1, true, "The string don't have a correct format to define a vector: 1,2,3,4"},
        {"\"1,2\",3", {0, 0, 0}, 1, true, "The string don't have a correct format to define a vector: \"1,2\",3"},
    };
    for (const auto& c : cases) {
        Clear_Error();
        const std::array<float, 3> v = Vector_From_String(c.text);
        EXPECT_EQ(v, c.v) << c.text;
        EXPECT_EQ(Lib_Error.ierr, c.ierr) << c.text;
        EXPECT_EQ(Lib_Error.flag, c.flag) << c.text;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.text;
    }
    Clear_Error();
}

TEST(FormatWidth, Lists) {
    struct Case { const char* format; int32_t width; };
    // The width is the sum of repeat count times field width: "(3F10.2,2X,I5)" is 3*10 + 2 + 5 =
    // 37. Decimals add nothing, and lower case and blanks are accepted. An "A" item makes the
    // whole result 0, so in "(I5,A,F8.2)" the 5 and the 8 are lost too.
    const Case cases[] = {
        {"(3F10.2,2X,I5)", 37},
        {"(A10,I5)", 0},
        {"(I5,A,F8.2)", 0},
        {"(F8.3)", 8},
        {"  (i5, 2x, f10.4)", 17},
        {"(E12.4,G10.3)", 22},
        {"(10X)", 10},
        {"(X)", 0},
        {"(3I4,1X)", 13},
        {"(2(F8.3,1X))", 1},   // a nested group is not read as one
        {"(ES12.4)", 0},
        {"()", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Format_Width(c.format), c.width) << c.format;
}
