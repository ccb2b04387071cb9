// Geometric symbols of operations: the symbols of the common operations,
// location texts, glide letters (every d pattern, the unreduced tests), the
// identity bound and the screw decided on the n-th power, the degenerate
// cases (order code 0, an inconsistent location system, an axis with no
// free coordinate), the integer rotation-order code, the lookup among the
// rotations of P m -3 m and P 6/m m m, and symmetry codes.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

struct Operation {
    std::array<std::array<int32_t, 3>, 3> w{};
    std::array<float, 3> t{};
};

// Translations as written ("x-1/2" stays -1/2, "z+1" stays 1): the parser
// brings them into [0, 1), so they are read here from the text.
float Translation_Of(const std::string& component) {
    std::size_t p = component.find_last_of("+-");
    if (p == std::string::npos || p + 1 >= component.size() || std::isalpha(static_cast<unsigned char>(component[p + 1])))
        return 0.0f;
    const std::string num = component.substr(p);
    const std::size_t slash = num.find('/');
    if (slash == std::string::npos) return std::stof(num);
    return std::stof(num.substr(0, slash)) / std::stof(num.substr(slash + 1));
}

// The operation of a coordinate triplet ("-y,x,z+1/4").
Operation Op(const std::string& triplet) {
    const SYMM_OPER_TYPE op = Get_Op_From_Symb(triplet);
    EXPECT_EQ(Lib_Error.ierr, 0) << triplet;
    Operation o;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) o.w[i - 1][j - 1] = Rational_Nint(op.mat(i, j));
    }
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = triplet.find(',', start);
        o.t[static_cast<std::size_t>(i)] = Translation_Of(triplet.substr(start, comma - start));
        start = comma + 1;
    }
    return o;
}

std::string Symbol(const Operation& o) {
    return Get_Symmetry_Symbol(Mat_View<const int32_t>(o.w), Vec_View<const float>(o.t));
}

std::string Symbol(const std::string& triplet) { return Symbol(Op(triplet)); }

}  // namespace

TEST(GeometricSymbol, SymbolsOfTheCommonOperations) {
    const struct {
        const char* triplet;
        const char* symbol;
    } cases[] = {
        {"x,y,z", "1"},
        {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
        {"-x,-y,-z", "-1 0,0,0"},
        {"-x+1/2,-y,-z+1/2", "-1 1/4,0,1/4"},
        {"-x,-y,z", "2 0,0,z"},
        {"-x,y+1/2,-z+1/2", "2 (0,1/2,0) 0,y,1/4"},
        {"-y,x,z", "4+ 0,0,z"},
        {"y,-x,z", "4- 0,0,z"},
        {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
        {"z,x,y", "3+ x,x,x"},
        {"x,y,-z+1/2", "m x,y,1/4"},
        {"x,-y,z+1/2", "c x,0,z"},
        {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
        {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
        {"x-1/2,y,-z", "g (-1/2,0,0) x,y,0"},
        {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
        {"-z,-x,-y", "-3+ x,x,x; 0,0,0"},
        // a screw is decided on the n-th power, without reducing lattice translations
        {"-y,x,z+1", "4+ (0,0,1) 0,0,z"},
        {"-x,-y,z+1", "2 (0,0,1) 0,0,z"},
        // the sense is written for every order but 2, rotoinversions included
        {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},
        {"-x+y,-x,-z", "-6+ 0,0,z; 0,0,0"},
        {"-x+y,-x,z", "3- 0,0,z"},
        {"x,-y,-z+1/2", "2 x,0,1/4"},
        {"-y+1/2,-x+1/2,z", "m x,-x+1/2,z"},
        {"-x,-y+1/2,-z", "-1 0,1/4,0"},
    };
    for (const auto& c : cases) {
        Lib_Error.ierr = 7;   // cleared on entry
        EXPECT_EQ(Symbol(c.triplet), c.symbol) << c.triplet;
        EXPECT_EQ(Lib_Error.ierr, 0) << c.triplet;
    }
}

TEST(GeometricSymbol, LocationTexts) {
    const struct {
        std::array<float, 3> base, coef;
        std::array<int32_t, 3> free;
        const char* text;
    } cases[] = {
        {{0, 0, 0.25f}, {1, 1, 0}, {1, 2, 0}, "x,y,1/4"},
        {{0, 0, 0}, {1, 0, 1}, {1, 0, 3}, "x,0,z"},
        {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, "x,x,x"},
        {{0, 0.5f, 0}, {1, -1, 0}, {1, 1, 0}, "x,-x+1/2,0"},
        {{0, 0, 0}, {0.5f, 1, 0}, {2, 2, 0}, "y,2y,0"},
        {{0.25f, 0.25f, 0.25f}, {0, 0, 0}, {0, 0, 0}, "1/4,1/4,1/4"},
        // -1/2 holds "1/2" too; a negative base keeps its sign behind the letter
        {{-0.25f, 0, 0}, {-0.5f, 1, 0}, {2, 2, 0}, "-y-1/4,2y,0"},
        {{0, 0, 0}, {2, -1, 0}, {2, 2, 0}, "2y,-y,0"},
        {{0, 0, -0.25f}, {0, 0, 0}, {0, 0, 0}, "0,0,-1/4"},
    };
    for (const auto& c : cases) {
        const std::string text = Get_Location_String(Vec_View<const float>(c.base), Vec_View<const float>(c.coef),
                                                     Vec_View<const int32_t>(c.free));
        EXPECT_EQ(text.size(), 80u) << c.text;
        EXPECT_EQ(std::string(Trim_Right(text)), c.text);
        EXPECT_EQ(Get_Location_String(Vec_View<const float>(c.base), Vec_View<const float>(c.coef),
                                      Vec_View<const int32_t>(c.free), 3),
                  std::string(c.text).substr(0, 3));
    }
}

// Each d pattern through a mirror whose plane holds it, with both signs where
// the pattern has either sign.
TEST(GeometricSymbol, GlideLetterD) {
    const struct {
        const char* mirror;   // rotation part of the reflection
        int pattern[3];       // 1: +1/4, -1: -1/4, 2: either sign, 0: zero
    } patterns[] = {
        {"x,y,-z", {1, 2, 0}},   {"-x,y,z", {0, 1, 2}},   {"x,-y,z", {2, 0, 1}},
        {"y,x,z", {1, 1, 2}},    {"x,z,y", {2, 1, 1}},    {"z,y,x", {1, 2, 1}},
        {"-y,-x,z", {-1, 1, 2}}, {"x,-z,-y", {2, -1, 1}}, {"-z,y,-x", {1, 2, -1}},
    };
    for (const auto& p : patterns) {
        for (int sign : {1, -1}) {
            bool either = false;
            std::array<float, 3> g{};
            for (int i = 0; i < 3; ++i) {
                const int c = p.pattern[i];
                either = either || c == 2;
                g[i] = c == 2 ? 0.25f * static_cast<float>(sign) : 0.25f * static_cast<float>(c);
            }
            if (!either && sign < 0) continue;
            Operation o = Op(p.mirror);
            // A translation in the plane is its own glide part.
            o.t = g;
            const std::string s = Symbol(o);
            ASSERT_GE(s.size(), 3u) << p.mirror;
            EXPECT_EQ(s.substr(0, 3), "d (") << p.mirror << " " << g[0] << "," << g[1] << "," << g[2] << ": " << s;
        }
    }
}

TEST(GeometricSymbol, GlideLettersOfUnreducedAndNonDVectors) {
    const struct {
        const char* triplet;
        const char* symbol;
    } cases[] = {
        // the a, b, c and n tests see the glide vector unreduced
        {"x-1/2,y,-z", "g (-1/2,0,0) x,y,0"},
        {"x+1/2,-y,z+1", "g (1/2,0,1) x,0,z"},
        {"x-1/2,y-1/2,-z", "g (-1/2,-1/2,0) x,y,0"},
        {"-x,y-1/2,z-1/2", "g (0,-1/2,-1/2) 0,y,z"},
        {"x+1/2,y,-z", "a x,y,0"},
        {"-x,y+1/2,z", "b 0,y,z"},
        // (-1/4,-1/4,-1/4) is the one all-quarter vector that is not d
        {"y-1/4,x-1/4,z-1/4", "g (-1/4,-1/4,-1/4) x,x,z"},
        // reduced (-1/4, 1/4, 0): not among the patterns with a zero
        {"x+3/4,y+1/4,-z", "g (3/4,1/4,0) x,y,0"},
        // reduced (1/4, -1/4, 0): pattern 1
        {"x+1/4,y+3/4,-z", "d (1/4,3/4,0) x,y,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Symbol(c.triplet), c.symbol) << c.triplet;
}

TEST(GeometricSymbol, IdentityBound) {
    Operation o = Op("x,y,z");
    o.t = {0.0006f, 0.0f, 0.0f};
    EXPECT_EQ(Symbol(o), "1");
    o.t = {0.0003f, -0.0003f, 0.0f};
    EXPECT_EQ(Symbol(o), "1");
    o.t = {0.0007f, 0.0f, 0.0f};
    EXPECT_EQ(Symbol(o), "t (0.0007,0,0)");
    o.t = {1.0f, 0.0f, -1.0f};
    EXPECT_EQ(Symbol(o), "t (1,0,-1)");
}

TEST(GeometricSymbol, DegenerateOperations) {
    // No order code (trace 2 with determinant -1, or trace 4): the empty symbol, no error.
    for (const Operation& o : {Operation{{{{1, 0, 0}, {0, 0, 1}, {0, 1, 1}}}, {}},
                               Operation{{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}}) {
        Lib_Error.ierr = 3;
        EXPECT_EQ(Symbol(o), "");
        EXPECT_EQ(Lib_Error.ierr, 0);
    }
    // A reflection in a basis where the mirror's equation has three non-zero
    // coefficients: the solver refuses that form; the symbol is still written
    // from its entry values and the solver's error stays.
    const Operation refused{{{{1, 0, 0}, {0, 1, 0}, {1, 1, -1}}}, {0.0f, 0.0f, 0.0f}};
    EXPECT_EQ(Symbol(refused), "m ,,");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "MATHS@RESOLV_SIST_1x3: Inconsistent case ax+by+cz=t (1x3)");
    // Order code 4 with W - I regular: the axis is one point, no coordinate of
    // the direction is positive; the sense is "+" and nothing is divided by zero.
    const Operation no_axis{{{{0, 0, 1}, {1, 0, 0}, {0, 1, 1}}}, {0.0f, 0.0f, 0.0f}};
    EXPECT_EQ(Symbol(no_axis), "4+ 0,0,0");
    EXPECT_EQ(Lib_Error.ierr, 0);
    // Translations that are no fractions of the cell still give a symbol.
    Operation wild = Op("-y,x,z");
    wild.t = {std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -3.0e9f};
    EXPECT_EQ(Symbol(wild).substr(0, 1), "4");
}

TEST(GeometricSymbol, IntegerRotationOrder) {
    const struct {
        std::array<std::array<int32_t, 3>, 3> w;
        int32_t code;
    } cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1},    {{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 6},
        {{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 4},   {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, 3},
        {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 2},  {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, -1},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, -2},  {{{{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}}, -3},
        {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}}, -4}, {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, -1}}}, -6},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, 0},    {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, -2},
        {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 2},  {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0},
    };
    for (const auto& c : cases) {
        Set_Error_Msg(1, "kept");
        EXPECT_EQ(Get_Rotation_Order(Mat_View<const int32_t>(c.w)), c.code);
        EXPECT_EQ(Lib_Error.ierr, 1);   // the integer form leaves the record alone
        EXPECT_EQ(Lib_Error.msg, "kept");
        Rational_Matrix r(3, 3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r(i, j) = RATIONAL{c.w[i - 1][j - 1], 1};
        EXPECT_EQ(Get_Rotation_Order(r.view()), c.code);   // the rational form agrees
    }
    Clear_Error();
}

TEST(GeometricSymbol, CheckRotationPart) {
    const std::string lead = " Try to re-write your S.O. using a rotational part";
    const std::string cubic = " identical to a S.O. of the space group P m -3 m";
    const std::string hexagonal = " identical to a S.O. of the space group P 6/m m m";
    const std::string both = " identical to a S.O. of the space group P m -3 m or P 6/m m m";
    auto w_of = [](const std::string& t) { return Op(t).w; };
    const struct {
        const char* triplet;
        int32_t first, last, result;
        std::string msg;
    } cases[] = {
        {"x,y,z", 1, 36, 1, ""},           {"-z,-x,-y", 1, 36, -5, ""},
        {"z,x,y", 25, 36, 0, lead + hexagonal}, {"z,x,y", 1, 24, 5, ""},
        {"-y,x-y,z", 1, 24, 0, lead + cubic},   {"-y,x-y,z", 25, 36, 26, ""},
        {"x,x-y,-z", 1, 36, 36, ""},       {"-x,-x+y,z", 1, 36, -36, ""},
        {"x+y,y,z", 1, 36, 0, lead + both},  {"x,y,z", 5, 4, 0, lead + both},
        {"-z,-y,-x", 1, 24, 24, ""},       {"x,y,z", 2, 24, 0, lead + both},
        {"x,y,z", 0, 40, 1, ""},           // indices taken within the table
    };
    for (const auto& c : cases) {
        Set_Error_Msg(1, "old");
        const auto w = w_of(c.triplet);
        EXPECT_EQ(Check_Rotation_Part(Mat_View<const int32_t>(w), c.first, c.last), c.result)
            << c.triplet << " " << c.first << ".." << c.last;
        EXPECT_EQ(Lib_Error.ierr, c.msg.empty() ? 0 : 1) << c.triplet;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.triplet;
        EXPECT_FALSE(Lib_Error.flag);
    }
    // Every table entry is a rotation part of determinant +-1 and unique in its half.
    for (int i = 1; i <= 36; ++i) {
        const auto& w = Cubic_Hexagonal_Rotations[static_cast<std::size_t>(i - 1)];
        const int32_t found = Check_Rotation_Part(Mat_View<const int32_t>(w), i <= 24 ? 1 : 25, i <= 24 ? 24 : 36);
        EXPECT_EQ(found, i);
        EXPECT_NE(Get_Rotation_Order(Mat_View<const int32_t>(w)), 0) << i;
    }
}

TEST(GeometricSymbol, ReadSymmetryCodes) {
    const struct {
        const char* code;
        int32_t n;
        std::array<float, 3> t;
    } cases[] = {
        {"_2.655", 2, {1, 0, 0}},
        {"C1_2.655", 2, {1, 0, 0}},
        {"   C1_2.655", 2, {1, 0, 0}},
        {"4.456", 4, {-1, 0, 1}},
        {"_3", 3, {0, 0, 0}},
        {"_12", 12, {0, 0, 0}},
        {"", 1, {0, 0, 0}},
        {"     ", 1, {0, 0, 0}},
        {"_2.555", 2, {0, 0, 0}},
        {"_7.999", 7, {4, 4, 4}},
        // unreadable fields keep their start values, without an error
        {"C1_", 1, {0, 0, 0}},
        {"C1_2.", 2, {0, 0, 0}},
        {"C1_x", 1, {0, 0, 0}},
        {"C1_x.655", 1, {1, 0, 0}},
        {"C1_2.6x5", 2, {0, 0, 0}},
        {"C1_2x.655", 1, {1, 0, 0}},
        // only the first 20 characters of the left-adjusted text are seen
        {"ABCDEFGHIJKLMNOPQ_3.655", 3, {0, 0, 0}},
        {"ABCDEFGHIJKLMNOP_3.6", 3, {-5, -5, 1}},
    };
    for (const auto& c : cases) {
        int32_t n = -9;
        std::array<float, 3> t{9, 9, 9};
        Set_Error_Msg(1, "kept");
        Read_Symmetry_Code(c.code, n, Vec_View<float>(t));
        EXPECT_EQ(n, c.n) << c.code;
        EXPECT_EQ(t, c.t) << c.code;
        EXPECT_EQ(Lib_Error.msg, "kept");
    }
    Clear_Error();
}

TEST(GeometricSymbol, WriteSymmetryCodes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int32_t n;
        std::array<float, 3> t;
        const char* code;
    } cases[] = {
        {1, {0, 0, 0}, " "},          {0, {1, 0, 0}, " "},       {-3, {0, 0, 0}, " "},
        {12, {0, 0, 0}, "_12"},       {2, {0, 0, 0}, "_2"},      {2, {0.4f, 0, 0}, "_2"},
        {2, {0.5f, 0, 0}, "_2.655"},  {4, {-1, 0, 1}, "_4.456"}, {1, {-0.5f, 0, 0}, "_1.455"},
        {999, {0, 0, 0}, "_999"},     {1000, {0, 0, 0}, "_***"}, {1000, {1, 0, 0}, "_***.655"},
        {3, {5, 0, -5}, "_3.*50"},    {3, {4, -5, 0}, "_3.905"}, {3, {nan, 1e30f, 0}, "_3.**5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Write_Symmetry_Code(c.n, Vec_View<const float>(c.t)), c.code) << c.n;
    // Codes written are read back.
    for (const auto& c : {std::pair<int32_t, std::array<float, 3>>{2, {1, 0, 0}}, {17, {-4, 4, 0}}, {5, {0, 0, -1}}}) {
        int32_t n = 0;
        std::array<float, 3> t{};
        Read_Symmetry_Code(Write_Symmetry_Code(c.first, Vec_View<const float>(c.second)), n, Vec_View<float>(t));
        EXPECT_EQ(n, c.first);
        EXPECT_EQ(t, c.second);
    }
}
