// The formatted reader: fields in exact columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "legacy/runtime/vtlo_formread.h"
#include "runtime/vtlo_fixed_string.h"

using vtlo::Format_Read;
using vtlo::Read_Status;

TEST(FormRead, NumberFields) {
    struct Case {
        const char* line;
        const char* format;
        int32_t i;
        double x;
    };
    const Case cases[] = {
        {"12  3.5", "(i2,f5.0)", 12, 3.5},
        {"1 2 3.5", "(i3,f4.0)", 12, 3.5},           // blanks in a field are ignored
        {"  -7   ", "(i4,f3.0)", -7, 0.0},           // an empty field is zero
        {"5", "(i1,f1.0)", 5, 0.0},                  // a field past the end is zero
        {"  1234", "(i3,f3.2)", 1, 2.34},            // implied decimals
        {"1 1.0E-2", "(i1,f7.0)", 1, 0.01},          // an exponent as written
        {"21.0-2", "(i1,f5.3)", 2, 0.01},            // a signed exponent without letter
        {"3 1.5D2", "(i1,tr1,f5.0)", 3, 150.0},
        {"4xx 2.5", "(i1,2x,f4.0)", 4, 2.5},
        {"+9 -.25", "(i2,f5.0)", 9, -0.25},
        {"7\t8", "(i1,f2.0)", 7, 8.0},               // a tab counts as a blank
    };
    for (const Case& c : cases) {
        int32_t i = -99;
        double x = -99;
        const vtlo::List_Result r = Format_Read(c.line, c.format, i, x);
        EXPECT_TRUE(r.ok()) << c.line << " " << r.message;
        EXPECT_EQ(r.items, 2) << c.line;
        EXPECT_EQ(i, c.i) << c.line;
        EXPECT_DOUBLE_EQ(x, c.x) << c.line;
    }
    // Single precision is rounded once, from the text.
    float f = 0;
    ASSERT_TRUE(Format_Read("0.1", "(F3.0)", f).ok());
    EXPECT_EQ(f, 0.1f);
    int64_t big = 0;
    ASSERT_TRUE(Format_Read("9000000000", "(I10)", big).ok());
    EXPECT_EQ(big, 9000000000LL);
    double inf = 0;
    ASSERT_TRUE(Format_Read("-Inf", "(f4.0)", inf).ok());
    EXPECT_TRUE(std::isinf(inf) && inf < 0);
}

TEST(FormRead, TextFields) {
    std::string a, b;
    vtlo::Fixed_String narrow(2, "zz"), wide(6, "zzzzzz");
    ASSERT_TRUE(Format_Read("AB12 cdef", "(a2,tr3,a4)", a, b).ok());
    EXPECT_EQ(a, "AB");
    EXPECT_EQ(b, "cdef");
    ASSERT_TRUE(Format_Read("xyz", "(a2,a3)", a, b).ok());
    EXPECT_EQ(a, "xy");
    EXPECT_EQ(b, "z  ");  // padded past the line's end
    ASSERT_TRUE(Format_Read("abcd", "(A4,A4)", narrow, wide).ok());
    EXPECT_EQ(narrow.Str(), "cd");      // the last characters of a wider field
    EXPECT_EQ(wide.Str(), "      ");    // a field wholly past the end
}

TEST(FormRead, StatusAndErrors) {
    int32_t i = 5, j = 6;
    double x = 7;
    struct Case {
        const char* line;
        const char* format;
        Read_Status status;
        int items;
    };
    const Case cases[] = {
        {"1.5", "(i3)", Read_Status::Bad_Value, 0},          // no point in an integer
        {"12abc", "(i2,i3)", Read_Status::Bad_Value, 1},
        {"99999999999", "(i11)", Read_Status::Bad_Value, 0},  // beyond 32 bits
        {"11..2", "(i1,f4.0)", Read_Status::Bad_Value, 1},
        {"11E", "(i1,f2.0)", Read_Status::Bad_Value, 1},
        {"1 2", "(i1)", Read_Status::End_Of_Record, 1},        // descriptors end first
        {"1 2", "(i1,q5)", Read_Status::Bad_Value, 0},         // bad descriptor
        {"1 2", "(i1,f3)", Read_Status::Bad_Value, 0},         // F without decimals
        {"1", "(a1)", Read_Status::Bad_Value, 0},              // text into a number
        {"   ", "(i1,f3.0)", Read_Status::Ok, 2},              // blank fields are zero
    };
    for (const Case& c : cases) {
        const vtlo::List_Result r = Format_Read(c.line, c.format, i, x);
        EXPECT_EQ(r.status, c.status) << c.line << " " << c.format;
        EXPECT_EQ(r.items, c.items) << c.line << " " << c.format;
        EXPECT_EQ(r.message.empty(), c.status != Read_Status::Bad_Value) << c.line;
    }
    // A real item where the second integer field holds text.
    i = 0;
    x = 7;
    const vtlo::List_Result r = Format_Read("12abc", "(i2,f3.0)", i, x);
    EXPECT_EQ(r.status, Read_Status::Bad_Value);
    EXPECT_EQ(i, 12);
    EXPECT_DOUBLE_EQ(x, 7);
    // More descriptors than items: the read ends at the first spare one.
    ASSERT_TRUE(Format_Read("1 2 3", "(i1,i2,i2)", i, j).ok());
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    // Huge widths are taken; huge skips move past the line.
    ASSERT_TRUE(Format_Read("1", "(tr1000000,i5)", i).ok());
    EXPECT_EQ(i, 0);
}
