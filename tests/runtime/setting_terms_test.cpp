// The rule of a setting's basis terms: how a basis vector splits into terms
// (an exponent's sign and a quoted sign split nothing) and which terms a
// setting reader refuses, with the words of its refusal. The readers of
// both generations are tested on whole settings in their own areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vtlo_setting_terms.h"

using namespace vtlo;

TEST(SettingTerms, VectorTerms) {
    struct Case {
        const char* vector;
        std::size_t most;
        bool ok;
        std::vector<std::string> terms;
    };
    const Case cases[] = {
        {"a-b", 0, true, {"a", "-b"}},
        {" -a+b-c ", 0, true, {"-a", "b", "-c"}},
        {"1e-3c", 0, true, {"1e-3c"}},          // an exponent's sign opens no term
        {"-1.5D+2a+b", 0, true, {"-1.5D+2a", "b"}},
        {"c-1e", 0, true, {"c", "-1e"}},       // no digit after the E: a sign
        {"e-3c", 0, true, {"e", "-3c"}},        // no number before the E
        {"2e-a", 0, true, {"2e-a"}},
        {"a + b / 2", 0, true, {"a ", " b / 2"}},
        {"a+", 0, true, {"a", ""}},              // a sign with nothing after it
        {"a\"-\"b", 0, true, {"a\"-\"b"}},       // a quoted sign
        {"a+b+c+1/2", 0, true, {"a", "b", "c", "1/2"}},
        {"a+b+c+1/2", 3, false, {}},
        {"-a+b-c", 3, true, {"-a", "b", "-c"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> terms;
        EXPECT_EQ(Setting_Vector_Terms(c.vector, "abc", terms, c.most), c.ok) << c.vector;
        if (!c.ok) continue;
        EXPECT_EQ(std::vector<std::string>(terms.begin(), terms.end()), c.terms) << c.vector;
    }
    // with "e" an axis letter, its sign is a sign
    std::vector<std::string_view> terms;
    ASSERT_TRUE(Setting_Vector_Terms("2e-3d", "def", terms));
    EXPECT_EQ(std::vector<std::string>(terms.begin(), terms.end()), (std::vector<std::string>{"2e", "-3d"}));
}

TEST(SettingTerms, BasisFaults) {
    struct Case {
        const char* basis;
        std::string fault;  // "" : none
    };
    const std::string letter = "has no axis letter a, b or c (an origin shift follows the ';')";
    const Case cases[] = {
        {"a,b,c", ""},
        {"a - b, 1/2a + b, -2 c/3", ""},
        {"0.25a,b,c", ""},
        {"a,0,c", ""},        // a lone zero: a zero row
        {"a,,c", ""},         // an empty vector is the reader's
        {"ab,b,c", ""},       // a coefficient that is no number is the reader's
        {"a+b+c+1,b,c", ""},  // so is a vector of too many terms
        {"a,b,16777215c/2", ""},
        {"a,b,1e-3c", "The basis term 1e-3c holds an exponent (a coefficient is an integer, a fraction or a decimal)"},
        {"a,b,1 2c", "The basis term 1 2c has digits across a blank"},
        {"a,b,c/2\t2", "The basis term c/2\t2 has digits across a blank"},
        {"a,b,2c1", "The basis term 2c1 has digits after its axis letter"},
        {"a,b,c.5", "The basis term c.5 has digits after its axis letter"},
        {"a,b,c+1/2", "The basis term 1/2 " + letter},
        {"a,b,0+c", "The basis term 0 " + letter},
        {"a,b,3", "The basis term 3 " + letter},
        {"a,b,16777216c/3", "The basis term 16777216c/3 holds a number of 16777216 or more in size, which single "
                            "precision cannot hold"},
        {"a,b,c/0016777217", "The basis term c/0016777217 holds a number of 16777216 or more in size, which single "
                             "precision cannot hold"},
        {"a+,b,c", "The basis vector a+ has a sign with no term after it"},
        {"a,b+-c,c", "The basis vector b+-c has a sign with no term after it"},
    };
    for (const Case& c : cases) EXPECT_EQ(Setting_Basis_Fault(c.basis, "abc", ';', 3), c.fault) << c.basis;
    // the letters and the separator of the reader's descriptor
    EXPECT_EQ(Setting_Basis_Fault("x,y,z+1/4", "xyz", '|'),
              "The basis term 1/4 has no axis letter x, y or z (an origin shift follows the '|')");
}

TEST(SettingTerms, DecimalShape) {
    for (const char* yes : {"1", " -2.5 ", "+.5", "1.", "1e3", "1.5D-2", "\t7\t"}) EXPECT_TRUE(Decimal_Text_Shape(yes)) << yes;
    for (const char* no : {"", ".", "1 2", "1.0+2", "16q22", "inf", "nan", "1e", "1e+", "e3", "--1", "1/2"})
        EXPECT_FALSE(Decimal_Text_Shape(no)) << no;
}
