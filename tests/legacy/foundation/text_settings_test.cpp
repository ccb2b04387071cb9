// The older text module's matrices in axis letters and settings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "tests/support/held_text.h"

using namespace vtlo_legacy;
using vtlo::Fixed_String;

namespace {

using Rows = std::array<std::array<float, 3>, 3>;
const Axis_Letters XYZ{'x', 'y', 'z'};
const Axis_Letters ABC{'a', 'b', 'c'};
const Rows Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

std::string Message() { return std::string(Legacy_Text_Error_Message.Trimmed()); }

}  // namespace

TEST(LegacySettings, ReadFraction) {
    struct Case {
        const char* text;
        float value;
        const char* message;  // nullptr: no error
    };
    const Case cases[] = {
        {"3/4", 0.75f, nullptr},
        {"-1/3", -1.0f / 3.0f, nullptr},
        {"", 1.0f, nullptr},
        {"+", 1.0f, nullptr},
        {"-", -1.0f, nullptr},
        {"2.5", 2.5f, nullptr},
        {"-1.0e1", -10.0f, nullptr},
        {"/2", 0.0f, " The provided symbol is illegal:"},
        {"1/0", 0.0f, " The provided symbol is illegal: 0"},  // a zero denominator is refused
        {"1/", 0.0f, " The provided symbol is illegal:"},
        {"1/q", 0.0f, " The provided symbol is illegal: q"},
        {"y", 0.0f, " The provided symbol is illegal: y"},
        {"1.5abc", 0.0f, " The provided symbol is illegal: 1.5abc"},
        // one number, read whole: an integer, a fraction of two integers or
        // a decimal (the list-directed reader stopped at a blank or a "/",
        // and took "1.0+2" for 100, "16q22" for 1.6e23)
        {" 1/2", 0.5f, nullptr},
        {"1 / 2", 0.5f, nullptr},
        {"+3/4", 0.75f, nullptr},
        {"1/-2", -0.5f, nullptr},
        {"1.", 1.0f, nullptr},
        {".5", 0.5f, nullptr},
        {"1d2", 100.0f, nullptr},
        {"-1.5E-1", -0.15f, nullptr},
        {"1/4 1/4", 0.0f, " The provided symbol is illegal: 1/4 1/4"},  // a text of two "/" is named whole
        {"1/2/2", 0.0f, " The provided symbol is illegal: 1/2/2"},
        {"1/2 3", 0.0f, " The provided symbol is illegal: 2 3"},
        {"1 2", 0.0f, " The provided symbol is illegal: 1 2"},
        {"1.5/2", 0.0f, " The provided symbol is illegal: 1.5"},
        {"1/2.0", 0.0f, " The provided symbol is illegal: 2.0"},
        {"1.0+2", 0.0f, " The provided symbol is illegal: 1.0+2"},
        {"16q22", 0.0f, " The provided symbol is illegal: 16q22"},
        {"1e", 0.0f, " The provided symbol is illegal: 1e"},
        {".", 0.0f, " The provided symbol is illegal: ."},
        // not finite, or beyond single precision
        {"nan", 0.0f, " The provided symbol is illegal: nan"},
        {"inf", 0.0f, " The provided symbol is illegal: inf"},
        {"-Infinity", 0.0f, " The provided symbol is illegal: -Infinity"},
        {"1e39", 0.0f, " The provided symbol is illegal: 1e39"},
        {"1/1000000000000000000000000000000000000000", 0.0f,
         " The provided symbol is illegal: 1000000000000000000000000000000000000000"},
        // divided as read, then held once (the numerator held first made
        // 33554431/3 read 11184811)
        {"33554431/3", 11184810.0f, nullptr},
        {"-100000001/4", -25000000.0f, nullptr},
        {"1/16777217", static_cast<float>(1.0 / 16777217.0), nullptr},
    };
    for (const Case& c : cases) {
        Legacy_Clear_String_Error();
        float v = 99.0f;
        Legacy_Read_Fraction(c.text, v);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(Legacy_Text_Error, c.message != nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(Message(), c.message) << c.text;
        }
    }
    // A success leaves an earlier error standing.
    Legacy_Set_String_Error("earlier");
    float v = 0.0f;
    Legacy_Read_Fraction("1/2", v);
    EXPECT_TRUE(Legacy_Text_Error);
    EXPECT_EQ(Message(), "earlier");
}

TEST(LegacySettings, ReadOpComponent) {
    struct Case {
        const char* text;
        std::array<float, 3> row;
        const char* message;
    };
    const Case cases[] = {
        {"x", {1, 0, 0}, nullptr},
        {"-x", {-1, 0, 0}, nullptr},
        {"2x", {2, 0, 0}, nullptr},
        {"x/2", {0.5f, 0, 0}, nullptr},
        {"1/2x", {0.5f, 0, 0}, nullptr},
        {"-x/2", {-0.5f, 0, 0}, nullptr},
        {"2x/3", {2.0f / 3.0f, 0, 0}, nullptr},
        {"x-y", {1, -1, 0}, nullptr},
        {"-x+y", {-1, 1, 0}, nullptr},
        {"-x+y-z", {-1, 1, -1}, nullptr},
        {"x+1/2", {1, 0, 0}, nullptr},
        {"2x+1/2", {2, 0, 0}, nullptr},        // the number term is skipped
        {"-z+x/2", {0.5f, 0, -1}, nullptr},
        {"1/4", {0, 0, 0}, nullptr},
        {"", {0, 0, 0}, nullptr},
        {"x+y-x", {1, 1, 0}, " The provided symbol is illegal: x+y-x"},  // x in two terms
        {"xy", {0, 0, 0}, " The provided symbol is illegal: y"},
        {"x+y-z+1", {0, 0, 0}, " The provided symbol is illegal: x+y-z+1"},  // four terms
        {"-x+y-z+1", {0, 0, 0}, " The provided symbol is illegal: -x+y-z+1"},
        // an exponent's sign opens no term (1e-3x was the terms 1e and -3x);
        // digits after the letter or across a blank are no coefficient (2x1
        // and 1 2x read as 21x and 12x)
        {"1e-3x", {0.001f, 0, 0}, nullptr},
        {"-1.5E+1y+z", {0, -15, 1}, nullptr},
        {"x+1e-3", {1, 0, 0}, nullptr},
        {"2x1", {0, 0, 0}, " The provided symbol is illegal: 2x1"},
        {"y-2x3", {0, 1, 0}, " The provided symbol is illegal: -2x3"},
        {"1 2x", {0, 0, 0}, " The provided symbol is illegal: 1 2x"},
        {"x/2 2", {0, 0, 0}, " The provided symbol is illegal: x/2 2"},
        {" - x / 2 + 2 y ", {-0.5f, 2, 0}, nullptr},
    };
    for (const Case& c : cases) {
        Legacy_Clear_String_Error();
        std::array<float, 3> row{7, 7, 7};
        Legacy_Read_Op_Component(c.text, vtlo::Vec_View<float>(row), XYZ);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(row[k], c.row[k]) << c.text << " " << k;
        EXPECT_EQ(Legacy_Text_Error, c.message != nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(Message(), c.message) << c.text;
        }
    }
    // Signs inside double quotes do not split.
    Legacy_Clear_String_Error();
    std::array<float, 3> row{};
    Legacy_Read_Op_Component("y\"-\"", vtlo::Vec_View<float>(row), XYZ);
    EXPECT_TRUE(Legacy_Text_Error);  // one term y"-" whose rest is no number
    // A short row receives what it holds.
    std::array<float, 1> one{5};
    Legacy_Clear_String_Error();
    Legacy_Read_Op_Component("x-z", vtlo::Vec_View<float>(one), XYZ);
    EXPECT_FLOAT_EQ(one[0], 1.0f);
    EXPECT_FALSE(Legacy_Text_Error);
}

TEST(LegacySettings, MatrixFromText) {
    struct Case {
        const char* text;
        Axis_Letters letters;
        Rows rows;
        bool error;
    };
    const Case cases[] = {
        {"a-b,a+b,c", ABC, {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, false},
        {"-y,x-y,z+1/3", XYZ, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, false},
        {" x , y , z ", XYZ, Identity, false},
        {"x,z", XYZ, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, false},   // one comma: row 2 empty
        {"y", XYZ, {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}}, false},     // none: row 3 only
        {"X,Y,Z", XYZ, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, false}, // letters are exact
        {"x+x,y,zz", XYZ, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, true},
    };
    for (const Case& c : cases) {
        Legacy_Set_String_Error("stale");
        float m[3][3];
        for (auto& r : m)
            for (float& v : r) v = 9.0f;
        Legacy_Get_Mat_From_Symb(c.text, vtlo::Mat_View<float>(m), c.letters);
        EXPECT_EQ(Legacy_Text_Error, c.error) << c.text;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m[i][j], c.rows[i][j]) << c.text << " " << i << j;
    }
    // All three components are read: the message is the last failure's.
    float m[3][3] = {};
    Legacy_Get_Mat_From_Symb("xq,y,zw", vtlo::Mat_View<float>(m), XYZ);
    EXPECT_TRUE(Legacy_Text_Error);
    EXPECT_EQ(Message(), " The provided symbol is illegal: w");
    EXPECT_FLOAT_EQ(m[1][1], 1.0f);
    // A matrix smaller than 3x3 receives its own part only.
    float big[3][3] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    Legacy_Get_Mat_From_Symb("-x,-y,-z", vtlo::Mat_View<float>(&big[0][0], 2, 2, 3), XYZ);
    EXPECT_FLOAT_EQ(big[0][0], -1.0f);
    EXPECT_FLOAT_EQ(big[1][1], -1.0f);
    EXPECT_FLOAT_EQ(big[0][2], 5.0f);
    EXPECT_FLOAT_EQ(big[2][2], 5.0f);
}

TEST(LegacySettings, TextFromMatrix) {
    struct Case {
        Rows rows;
        Axis_Letters letters;
        const char* text;
    };
    const Case cases[] = {
        {Identity, XYZ, "x,y,z"},
        {Identity, ABC, "a,b,c"},
        {{{{1, -1, 0}, {0.5f, 0.5f, 0}, {2, 0, 0}}}, XYZ, "x-y,x/2+y/2,2x"},
        {{{{2.0f / 3.0f, 0, -1}, {0, 0, 1}, {1, 0, -1}}}, XYZ, "2x/3-z,z,x-z"},
        {{{{1, 0, -1}, {0, 1, 0}, {1, 0, -1}}}, XYZ, "x-z,y,x-z"},
        {{{{-1, 0, 0}, {0, -0.5f, 0}, {0, 0, -2}}}, XYZ, "-x,-y/2,-2z"},
        {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, XYZ, "-y,x-y,z"},
        {{{{11.0f / 12.0f, 0, 0}, {0, -5.0f / 12.0f, 0}, {0, 0, 1.0f / 3.0f}}}, XYZ, "11x/12,-5y/12,z/3"},
        {{{{0.3330f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, XYZ, "0.3330x,y,z"},  // a decimal coefficient
        {{{{1, 0.3330f, 0}, {0, 1, 0}, {0, 0, 1}}}, XYZ, "x+0.3330y,y,z"},
    };
    for (const Case& c : cases) {
        Legacy_Set_String_Error("kept");
        Fixed_String text(60, "junk");
        Legacy_Get_Symb_From_Mat(vtlo::Mat_View<const float>(c.rows), text, c.letters);
        EXPECT_EQ(text.Trimmed(), c.text);
        EXPECT_TRUE(Legacy_Text_Error);  // untouched
        // Every text reads back to its matrix (decimals within their digits).
        float m[3][3];
        Legacy_Get_Mat_From_Symb(text.View(), vtlo::Mat_View<float>(m), c.letters);
        EXPECT_FALSE(Legacy_Text_Error) << c.text;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], c.rows[i][j], 1e-6) << c.text;
    }
    // A short text is cut, never overrun.
    Fixed_String small(4);
    Legacy_Get_Symb_From_Mat(vtlo::Mat_View<const float>(Identity), small, XYZ);
    EXPECT_EQ(small.Str(), "x,y,");
}

TEST(LegacySettings, ReadSetting) {
    struct Case {
        const char* text;
        const char* descriptor;  // nullptr: the default
        Rows rows;
        std::array<float, 3> origin;
        const char* message;
    };
    const Rows untouched{{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}};
    const std::array<float, 3> same{9, 9, 9};
    const Case cases[] = {
        {"(a,b,c;1/2,0,0)", nullptr, Identity, {0.5f, 0, 0}, nullptr},
        {"A,B,C;0,0,0", nullptr, Identity, {0, 0, 0}, nullptr},
        {"  0,0,1/4;b,a,-c", nullptr, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0.25f}, nullptr},
        {"x-y,x+y,z|0,1/2,-1/4", "xyz|", {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0.5f, -0.25f}, nullptr},
        {"a,b,c;,0,0", nullptr, Identity, {1, 0, 0}, nullptr},  // a blank component is 1
        {"a,b,c", nullptr, untouched, same,
         " No appropriate separator (;) is present in the input string:a,b,c"},
        {"a,b,c;0,0", nullptr, Identity, same, " Bad origin setting...: 0,0"},
        {"a,b,c;0,0,0,0", nullptr, Identity, same, " Bad origin setting...: 0,0,0,0"},
        {"a+a,b,c;0,0,0", nullptr, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, same,
         " Bad matrix setting...:  The provided symbol is illegal: a+a"},
        {"a,b,c;0,1/0,q", nullptr, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: q :: 0,1/0,q"},
        // a '*' read as a repeat count ("1*2c" as 2c, "2*1/4" as 1/4) is
        // refused, the matrix and origin left as they were
        {"a,b,1*2c;0,0,0", nullptr, untouched, same, " => Wrong setting! A '*' is no part of a setting: a,b,1*2c;0,0,0"},
        {"a,b,c;0,0,2*1/4", nullptr, untouched, same, " => Wrong setting! A '*' is no part of a setting: a,b,c;0,0,2*1/4"},
        {" a,b,c;0,0,1/2*3 ", nullptr, untouched, same,
         " => Wrong setting! A '*' is no part of a setting: a,b,c;0,0,1/2*3"},
        {"x,y,z|0,0,*", "xyz|", untouched, same, " => Wrong setting! A '*' is no part of a setting: x,y,z|0,0,*"},
    };
    for (const Case& c : cases) {
        Legacy_Set_String_Error("stale");
        float m[3][3];
        for (auto& r : m)
            for (float& v : r) v = 9.0f;
        std::array<float, 3> origin{9, 9, 9};
        if (c.descriptor)
            Legacy_Read_Setting(c.text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin), c.descriptor);
        else
            Legacy_Read_Setting(c.text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
        EXPECT_EQ(Legacy_Text_Error, c.message != nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(Message(), c.message) << c.text;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m[i][j], c.rows[i][j]) << c.text << " " << i << j;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(origin[k], c.origin[k]) << c.text << " " << k;
    }
}

// The setting texts of the faults met, each refused naming its text: a
// component read in part had been the number (origin 1/4 for "1/4 1/4", 1/2
// for "1/2/2", a,b,c for "2c/2/2", 1 for "1 2", all with no error), and
// "nan" and "inf" were read (the setting changes refused them only by their
// origin bound). A coefficient single precision cannot hold is refused with
// the line both setting changes give.
TEST(LegacySettings, SettingsReadWhole) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: read, to rows and origin
        Rows rows{};
        std::array<float, 3> origin{};
    };
    const std::string coefficient =
        " => Wrong setting! A coefficient of 16777216 or more in size, which single precision cannot hold: ";
    const std::string s1 = coefficient + "100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0";
    const std::string s3 = coefficient + "16777216a,b,c;0,0,0";
    const Case cases[] = {
        {"a,b,c;1/4 1/4,0,0", " Bad origing setting...:  The provided symbol is illegal: 1/4 1/4 :: 1/4 1/4,0,0"},
        {"a,b,c;1/2/2,0,0", " Bad origing setting...:  The provided symbol is illegal: 1/2/2 :: 1/2/2,0,0"},
        {"a,b,c;0,0,1/2/3", " Bad origing setting...:  The provided symbol is illegal: 1/2/3 :: 0,0,1/2/3"},
        {"a,b,2c/2/2;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: 2/2/2"},
        {"a,b,c;1 2,0,0", " Bad origing setting...:  The provided symbol is illegal: 1 2 :: 1 2,0,0"},
        {"a,b,c;nan,0,0", " Bad origing setting...:  The provided symbol is illegal: nan :: nan,0,0"},
        {"a,b,c;0,-inf,0", " Bad origing setting...:  The provided symbol is illegal: -inf :: 0,-inf,0"},
        {"a,b,infc;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: inf"},
        {"a,b,c;1.0+2,0,0", " Bad origing setting...:  The provided symbol is illegal: 1.0+2 :: 1.0+2,0,0"},
        {"a,b,c;16q22,0,0", " Bad origing setting...:  The provided symbol is illegal: 16q22 :: 16q22,0,0"},
        {"a,1.5/2b,c;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: 1.5"},
        {"100030001a+10000b,10003a+b,3330000a+333b+c;0,0,0", s1.c_str()},
        {"16777216a,b,c;0,0,0", s3.c_str()},
        // read: the empty component stays 1; blanks around a number
        {"16777215a,b,c;0,0,0", nullptr, {{{16777215.0f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"a,b,c;,0,0", nullptr, Identity, {1, 0, 0}},
        {"a,b,c; 1/2 ,-1/4, .5", nullptr, Identity, {0.5f, -0.25f, 0.5f}},
        {"a-b/2,0.25a+b,-c;1.5e-1,0,1d0", nullptr, {{{1, -0.5f, 0}, {0.25f, 1, 0}, {0, 0, -1}}}, {0.15f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Legacy_Set_String_Error("stale");
        float m[3][3] = {};
        std::array<float, 3> origin{9, 9, 9};
        Legacy_Read_Setting(c.text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
        EXPECT_EQ(Legacy_Text_Error, c.message != nullptr);
        if (c.message) {
            EXPECT_EQ(Message(), test_support::Held(c.message, 150));
            continue;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m[i][j], c.rows[i][j]) << i << j;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(origin[k], c.origin[k]) << k;
    }
    // A coefficient refused leaves the origin as it was.
    float m[3][3] = {};
    std::array<float, 3> origin{9, 9, 9};
    Legacy_Read_Setting("a,b,20000000c;1/2,0,0", vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
    EXPECT_TRUE(Legacy_Text_Error);
    EXPECT_EQ(origin, (std::array<float, 3>{9, 9, 9}));
}

// A basis term is one number read whole times one axis letter. The texts
// below were read as another basis, with no error: an exponent's sign split
// its term (1e-3c as -3c, 1e+3c as 3c, 1e-30a+b as -30a+b), a term without
// a letter was passed over (c+1/2 and c+x as c), the digits on both sides of
// the letter or of a blank were joined once the blanks were packed away (2c1
// as 21c, 1 2c as 12c, c/2 2 as c/22), and a numerator was held in single
// precision before the division (33554431c/3 as 11184811c). Each is refused
// naming its term, the matrix and origin left as they were; the forms the
// writer and the users write still read.
TEST(LegacySettings, BasisTermsReadWhole) {
    struct Case {
        const char* text;
        const char* term;  // nullptr: read, to rows and origin
        const char* why;
        Rows rows{};
        std::array<float, 3> origin{};
    };
    const char* exponent = "holds an exponent (a coefficient is an integer, a fraction or a decimal)";
    const char* no_letter = "has no axis letter a, b or c (an origin shift follows the ';')";
    const char* after = "has digits after its axis letter";
    const char* blank = "has digits across a blank";
    const char* beyond = "holds a number of 16777216 or more in size, which single precision cannot hold";
    const Case cases[] = {
        {"a,b,1e-3c;0,0,0", "1e-3c", exponent},
        {"a,b,1e+3c;0,0,0", "1e+3c", exponent},
        {"a,b,1.5e-1c;0,0,0", "1.5e-1c", exponent},
        {"a,1e-30a+b,c;0,0,0", "1e-30a", exponent},
        {"a,b,1e+1c;0,0,0", "1e+1c", exponent},
        {"a,b,2d0c;0,0,0", "2d0c", exponent},
        {"A,B,1E3C;0,0,0", "1e3c", exponent},  // read lower-cased
        {"a,b,1 2c;0,0,0", "1 2c", blank},
        {"a,b,c/2 2;0,0,0", "c/2 2", blank},
        {"a,b,1. 5c;0,0,0", "1. 5c", blank},
        {"a,b,2c1;0,0,0", "2c1", after},
        {"a,b,2c3;0,0,0", "2c3", after},
        {"a,b,c1/2;0,0,0", "c1/2", after},
        {"a,b,c+1/2;0,0,0", "1/2", no_letter},
        {"a,b,2c+3;0,0,0", "3", no_letter},
        {"a+x,b,c;0,0,0", "x", no_letter},
        {"a,b+q,c;0,0,0", "q", no_letter},
        {"a,b,c+1e;0,0,0", "1e", no_letter},
        {"a,b,c+.;0,0,0", ".", no_letter},
        {"a,b,-1/4+c;0,0,0", "-1/4", no_letter},
        {"a,b,3;0,0,0", "3", no_letter},
        {"a,b,-;0,0,0", "-", no_letter},
        {"a,b,33554431c/3;0,0,0", "33554431c/3", beyond},
        {"a,b,33554431/3c;0,0,0", "33554431/3c", beyond},
        {"a,b,c/16777216;0,0,0", "c/16777216", beyond},
        // read: blanks apart from the numbers, the forms of the writer, a
        // lone zero (a singular matrix the changes refuse), an exponent of
        // the origin
        {"a, b, 2 c;0,0,0", nullptr, nullptr, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}}},
        {"a - b , - c / 2 , 1/2 a ;0,0,0", nullptr, nullptr, {{{1, -1, 0}, {0, 0, -0.5f}, {0.5f, 0, 0}}}},
        {"a,b,16777215c/2;0,0,0", nullptr, nullptr, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 8388607.5f}}}},
        {"a,b,16777213c/3;0,0,0", nullptr, nullptr, {{{1, 0, 0}, {0, 1, 0}, {0, 0, static_cast<float>(16777213.0 / 3.0)}}}},
        {"a,0,c;0,0,0", nullptr, nullptr, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}},
        {"a,-0.0,c;0,0,0", nullptr, nullptr, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}},
        {"a,b,c;1e-3,0,1.5d1", nullptr, nullptr, Identity, {0.001f, 0, 15}},
        {"0.25a+b,-4333a+b,c/3;0,0,0", nullptr, nullptr, {{{0.25f, 1, 0}, {-4333, 1, 0}, {0, 0, 1.0f / 3.0f}}}},
        {"1/2,0,0;b,c,b+c", nullptr, nullptr, {{{0, 1, 0}, {0, 0, 1}, {0, 1, 1}}}, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Legacy_Set_String_Error("stale");
        float m[3][3];
        for (auto& r : m)
            for (float& v : r) v = 9.0f;
        std::array<float, 3> origin{9, 9, 9};
        Legacy_Read_Setting(c.text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
        EXPECT_EQ(Legacy_Text_Error, c.term != nullptr);
        if (c.term) {
            EXPECT_EQ(Message(), std::string(" => Wrong setting! The basis term ") + c.term + " " + c.why + ": " + c.text);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], 9.0f) << i << j;
            EXPECT_EQ(origin, (std::array<float, 3>{9, 9, 9}));
            continue;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], c.rows[i][j]) << i << j;
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(origin[k], c.origin[k]) << k;
    }
    // A sign with no term after it names its basis vector.
    float m[3][3] = {};
    std::array<float, 3> origin{};
    const std::array<std::array<std::string, 2>, 2> signs{{{"a+,b,c;0,0,0", "a+"}, {"a,b+-c,c;0,0,0", "b+-c"}}};
    for (const auto& [text, vector] : signs) {
        Legacy_Read_Setting(text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
        EXPECT_EQ(Message(), " => Wrong setting! The basis vector " + vector + " has a sign with no term after it: " + text);
    }
    // A matrix without a written first is taken for the origin, as before.
    Legacy_Read_Setting("-b-c,,-2b+2c;-3/16,7/4,0", vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(origin));
    EXPECT_EQ(Message(), " Bad origing setting...:  The provided symbol is illegal: -2b+2c :: -b-c,,-2b+2c");
}

// A setting given as numbers, written whole (a refusal names it so) and
// read back by the setting reader as the same numbers.
TEST(LegacySettings, SettingText) {
    struct Case {
        Rows rows;
        std::array<float, 3> origin;
        const char* text;
    };
    const Case cases[] = {
        {Identity, {0, 0, 0}, "a,b,c;0,0,0"},
        {{{{1, 0, 0}, {-4333, 1, 0}, {0, 0, 1}}}, {0.3f, 0, 1.0f / 3.0f}, "a,-4333a+b,c;3/10,0,1/3"},
        {{{{100030000, 10000, 0}, {10003, 1, 0}, {3330000, 333, 1}}}, {0, 0, 0},
         "100030000a+10000b,10003a+b,3330000a+333b+c;0,0,0"},
        {{{{0.5f, -0.5f, 0}, {1.5f, 0, 0}, {0, 0, -2.0f / 3.0f}}}, {-0.25f, 1.25f, -3}, "a/2-b/2,3a/2,-2c/3;-1/4,5/4,-3"},
        {{{{0.1234f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0e-7f, 0, 0}, "0.1234a,b,c;0.0000001,0,0"},
        {{{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, "a,0,c;0,0,0"},
        // without a, written after its origin, as the reader then takes it
        {{{{0, 1, 0}, {0, 0, 1}, {0, 1, 1}}}, {0.5f, 0, 0}, "1/2,0,0;b,c,b+c"},
    };
    for (const Case& c : cases) {
        const std::string text = Legacy_Setting_Text(vtlo::Mat_View<const float>(c.rows), c.origin);
        EXPECT_EQ(text, c.text);
    }
    // Every setting of single-precision numbers below the coefficient bound
    // reads back as itself: integers, fractions and any other value.
    std::mt19937 rnd(20240530);
    auto number = [&]() {
        switch (rnd() % 4) {
            case 0: return static_cast<float>(static_cast<int32_t>(rnd() % 20001) - 10000);
            case 1: return static_cast<float>(static_cast<int32_t>(rnd() % 401) - 200) / static_cast<float>(rnd() % 999 + 2);
            case 2: return std::ldexp(static_cast<float>(rnd() % 16777216) / 16777216.0f, static_cast<int>(rnd() % 48) - 30) *
                           (rnd() % 2 ? 1.0f : -1.0f);
            default: return 0.0f;
        }
    };
    for (int n = 0; n < 3000; ++n) {
        Rows rows{};
        std::array<float, 3> origin{};
        for (auto& r : rows)
            for (float& v : r) v = number();
        for (float& v : origin) v = number();
        const std::string text = Legacy_Setting_Text(vtlo::Mat_View<const float>(rows), origin);
        float m[3][3] = {};
        std::array<float, 3> back{};
        Legacy_Read_Setting(text, vtlo::Mat_View<float>(m), vtlo::Vec_View<float>(back));
        ASSERT_FALSE(Legacy_Text_Error) << text << ": " << Message();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ASSERT_EQ(m[i][j], rows[i][j]) << text;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(back[k], origin[k]) << text;
    }
}
