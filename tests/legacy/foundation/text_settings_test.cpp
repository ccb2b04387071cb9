// The older text module's matrices in axis letters and settings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"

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
    };
    for (const Case& c : cases) {
        Legacy_Clear_String_Error();
        float v = 99.0f;
        Legacy_Read_Fraction(c.text, v);
        EXPECT_FLOAT_EQ(v, c.value) << c.text;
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
