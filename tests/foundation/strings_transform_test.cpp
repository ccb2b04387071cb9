// Transformation strings: linear expressions, linear symbols as matrices and
// setting transformations with their origin shift.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"

using namespace vtlo;

namespace {

using M3 = std::array<std::array<float, 3>, 3>;
using V3 = std::array<float, 3>;

const M3 Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const M3 Zero{};

// Copies the 1-based matrix into a 0-based array. Row i holds the coefficients of the i-th
// expression, and column j belongs to the j-th letter.
M3 to_m3(const Matrix<float>& m) {
    M3 r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[i - 1][j - 1] = m(i, j);
    return r;
}

// The tolerance allows for float rounding, and the indices in the message count from 1 like those
// of the matrix.
void expect_near(const M3& got, const M3& want, const std::string& what) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 1.0E-6) << what << " (" << i + 1 << "," << j + 1 << ")";
}

}  // namespace

// A refused term does not discard the others: "b-a/2 2" reports its second term and still returns
// 1 for b. Callers must therefore look at the error record, since the coefficients alone may seem
// valid.
TEST(CoefficientsFromExpression, Terms) {
    const float third = 1.0f / 3.0f;
    // The position of a letter within letters decides which coefficient it sets. An empty msg
    // means that the expression must be accepted.
    struct Case { const char* expr; const char* letters; V3 c; const char* msg; };
    // A number before the letter and a divisor after it combine, so "-2a/3" gives -2/3. In "1/2a"
    // the fraction is read first and multiplies the letter, giving 0.5. A repeated letter is
    // refused and keeps its first value, so "a+a" leaves 1 and not 2.
    const Case cases[] = {
        {"a+b", "abc", {1, 1, 0}, ""},
        {"-a+b", "abc", {-1, 1, 0}, ""},
        {"c", "abc", {0, 0, 1}, ""},
        {"a/2-b", "abc", {0.5f, -1, 0}, ""},
        {"x+1/2", "xyz", {1, 0, 0}, ""},
        {"2a", "abc", {2, 0, 0}, ""},
        {"-2b", "abc", {0, -2, 0}, ""},
        {"a/2", "abc", {0.5f, 0, 0}, ""},
        {"-a/2", "abc", {-0.5f, 0, 0}, ""},
        {"3a/2", "abc", {1.5f, 0, 0}, ""},
        {"1/2a", "abc", {0.5f, 0, 0}, ""},
        {"-2a/3", "abc", {-2 * third, 0, 0}, ""},
        {"+a", "abc", {1, 0, 0}, ""},
        {"a+", "abc", {1, 0, 0}, ""},          // an empty term
        {"a - b  ", "abc", {1, -1, 0}, ""},
        {"", "abc", {0, 0, 0}, ""},
        {"2", "abc", {0, 0, 0}, ""},           // constants contribute nothing
        {"a+1/2", "abc", {1, 0, 0}, ""},
        {"-a+b-c", "abc", {-1, 1, -1}, ""},
        {"b/3-c/3+a", "abc", {1, third, -third}, ""},
        {"a+-c", "abc", {1, 0, -1}, ""},       // the "+-" that the symbol writer may leave
        // an exponent's sign opens no term (1e-3a was the terms 1e and -3a);
        // digits after the letter or across a blank are no coefficient
        {"1e-3a+b", "abc", {0.001f, 1, 0}, ""},
        {"2a1", "abc", {0, 0, 0}, " The provided symbol is illegal: 2a1"},
        {"1 2a", "abc", {0, 0, 0}, " The provided symbol is illegal: 1 2a"},
        {"b-a/2 2", "abc", {0, 1, 0}, " The provided symbol is illegal: -a/2 2"},
        // cut at every sign: four terms
        {"a+b+c+1/2", "abc", {1, 1, 1}, ""},
        {"1/2-a+b-c", "abc", {-1, 1, -1}, ""},
        {"a+a", "abc", {1, 0, 0}, " The provided symbol is illegal: a+a"},
        {"-a+b-c+a", "abc", {-1, 1, -1}, " The provided symbol is illegal: -a+b-c+a"},
        {"ya+b", "abc", {0, 1, 0}, " The provided symbol is illegal: y"},
    };
    for (const auto& c : cases) {
        // A successful call does not reset the record, so without this the message of the previous
        // case would be compared.
        Clear_Error();
        const V3 got = Coefficients_From_Expression(c.expr, c.letters);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], c.c[j], 1.0E-6) << c.expr << " #" << j + 1;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.expr;
        // Tests the first character of the expected message: an empty text stands for code 0, any
        // other for code 1.
        EXPECT_EQ(Lib_Error.ierr, *c.msg ? 1 : 0) << c.expr;
        EXPECT_FALSE(Lib_Error.flag);
    }
    Clear_Error();
}

TEST(MatrixFromLinearSymbol, Expressions) {
    struct Case { const char* symbol; M3 m; const char* msg; };
    // The text before the first comma fills row 1 and the text after the last comma fills row 3,
    // so "a,b" puts b in the third row. Without a comma only row 3 is filled. A third comma
    // refuses the whole symbol and gives a zero matrix, unlike a bad term, which spoils only its
    // own row.
    const Case cases[] = {
        {"a+b,-a+b,c", {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, ""},
        {" a , b , c ", Identity, ""},
        {"a,b", {{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}}, ""},   // one comma: the middle is empty
        {"c", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, ""},     // no comma: the last expression
        {",,", Zero, ""},
        {"a-c,a+-c,c", {{{1, 0, -1}, {1, 0, -1}, {0, 0, 1}}}, ""},
        {"a+a,b,c", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, " The provided symbol is illegal: a+a"},
        {"a,b,c,a", Zero, " The provided symbol is illegal: a,b,c,a"},
    };
    for (const auto& c : cases) {
        Clear_Error();
        expect_near(to_m3(Matrix_From_Linear_Symbol(c.symbol, "abc")), c.m, c.symbol);
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.symbol;
    }
    // Leaves the shared record clean for the tests that run after this one.
    Clear_Error();
}

TEST(ParseTransformation, SettingsAndOrigins) {
    struct Case {
        const char* symbol;
        // Three axis letters followed by the character that separates basis and origin. Without
        // them a, b, c and the semicolon apply, and either way the case of the letters does not
        // matter.
        std::optional<std::string> letters;
        M3 m;
        V3 origin;
        const char* msg;
    };
    // No expected origin contains a 7, so this value shows that a refused symbol left the caller's
    // origin alone.
    const V3 untouched{7, 7, 7};
    // Failures come in two kinds. A missing separator or a "Wrong setting" refusal gives a zero
    // matrix and does not touch the origin. The wrapped messages come with whatever could be read:
    // in "a,b,c;x,0,1/2" the x yields 0 and the third component is still 0.5.
    const Case cases[] = {
        {"a,b,c;0,0,0", {}, Identity, {0, 0, 0}, ""},
        {"(a,b,c;0,0,0)", {}, Identity, {0, 0, 0}, ""},
        {"A,B,C;0,0,0", {}, Identity, {0, 0, 0}, ""},
        {"   a,b,c;0,0,0   ", {}, Identity, {0, 0, 0}, ""},
        {"a-b,a+b,c;1/2,1/2,0", {}, {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0.5f, 0.5f, 0}, ""},
        {"1/2,0,0;a,b,c", {}, Identity, {0.5f, 0, 0}, ""},       // the parts change roles
        {"0,0,1/4;a,b,c", {}, Identity, {0, 0, 0.25f}, ""},
        {"a,b,c;1/2,0,", {}, Identity, {0.5f, 0, 0}, ""},        // an empty piece is 0
        // letters and separator given, in upper case too
        {"x+y,z,x|1/4,0,0", std::string("xyz|"), {{{1, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, {0.25f, 0, 0}, ""},
        {"A,B,C;0,0,0", std::string("ABC;"), Identity, {0, 0, 0}, ""},
        {"p,q,r;0,0,1/2", std::string("PQR;"), Identity, {0, 0, 0.5f}, ""},
        {"a,b,c", {}, Zero, untouched, " No appropriate separator (;) is present in the input string:a,b,c"},
        {"x,y,z;0,0,0", std::string("xyz:"), Zero, untouched,
         " No appropriate separator (:) is present in the input string:x,y,z;0,0,0"},
        {"a,b,c;0,0", {}, Identity, {0, 0, 0}, " Bad origin setting...: 0,0"},
        {"a,b,c;0,0,0,0", {}, Identity, {0, 0, 0}, " Bad origin setting...: 0,0,0,0"},
        // with the origin asked for, a basis error also gets the origin wrapper
        {"a+a,b,c;0,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: a+a :: 0,0,0"},
        {"-a+b-c+a,b,c;0,0,0", {}, {{{-1, 1, -1}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0},
         " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: -a+b-c+a :: 0,0,0"},
        {"a,b,c,a;0,0,0", {}, Zero, {0, 0, 0},
         " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: a,b,c,a :: 0,0,0"},
        {"ya,b,c;0,0,0", {}, {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0},
         " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: y :: 0,0,0"},
        {"a,b,c;x,0,1/2", {}, Identity, {0, 0, 0.5f},
         " Bad origing setting...:  The provided symbol is illegal: x :: x,0,1/2"},
        // both parts bad: the origin wrapper goes around the matrix wrapper
        {"a+a,b,c;q,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: q :: q,0,0"},
        // a number of the origin read whole (1/4 1/4 was 1/4, 1/2/2 was 1/2,
        // 1 2 was 1)
        {"a,b,c;1/4 1/4,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: 4 1/4 :: 1/4 1/4,0,0"},
        {"a,b,c;1/2/2,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: 2/2 :: 1/2/2,0,0"},
        {"a,b,c;1 2,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: 1 2 :: 1 2,0,0"},
        {"a,b,c;nan,0,0", {}, Identity, {0, 0, 0},
         " Bad origing setting...:  The provided symbol is illegal: nan :: nan,0,0"},
        {"a,b,c;1e-3, 0.5 ,1.5d0", {}, Identity, {0.001f, 0.5f, 1.5f}, ""},
        // a basis term is one number read whole times one letter: a term
        // without a letter (constants were passed over: a+1/2 read as a),
        // an exponent (its sign split the term: 1e-3c read as -3c), digits
        // after the letter or across a blank (2c1 and 1 2c read as 21c and
        // 12c) are refused naming the term, the origin left as it was
        {"a+1/2,b,c;0,0,0", {}, Zero, untouched,
         " => Wrong setting! The basis term 1/2 has no axis letter a, b or c (an origin shift follows the ';'): "
         "a+1/2,b,c;0,0,0"},
        {"a+b+c+1/2,b,c;0,0,0", {}, Zero, untouched,
         " => Wrong setting! The basis term 1/2 has no axis letter a, b or c (an origin shift follows the ';'): "
         "a+b+c+1/2,b,c;0,0,0"},
        {"a,b,1e-3c;0,0,0", {}, Zero, untouched,
         " => Wrong setting! The basis term 1e-3c holds an exponent (a coefficient is an integer, a fraction or a "
         "decimal): a,b,1e-3c;0,0,0"},
        {"a,b,2c1;0,0,0", {}, Zero, untouched,
         " => Wrong setting! The basis term 2c1 has digits after its axis letter: a,b,2c1;0,0,0"},
        {"a,b,1 2c;0,0,0", {}, Zero, untouched,
         " => Wrong setting! The basis term 1 2c has digits across a blank: a,b,1 2c;0,0,0"},
        {"x,y,z+1/4|0,0,0", std::string("xyz|"), Zero, untouched,
         " => Wrong setting! The basis term 1/4 has no axis letter x, y or z (an origin shift follows the '|'): "
         "x,y,z+1/4|0,0,0"},
        {"a, b - 1/2 a, 2 c;0,0,0", {}, {{{1, 0, 0}, {-0.5f, 1, 0}, {0, 0, 2}}}, {0, 0, 0}, ""},
        {"a,b,-c/2;0,0,0", {}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, -0.5f}}}, {0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        Clear_Error();
        M3 m;
        // Filling with 9 proves that the zero matrices expected below are written by the call and
        // not left over.
        for (auto& row : m) row.fill(9.0f);
        V3 o = untouched;
        std::optional<std::string_view> letters;
        // The view refers to the string inside the case, which lives as long as the table, so it
        // remains valid during the call.
        if (c.letters) letters = *c.letters;
        // Passing a view of o asks for the origin as well and lets the call write straight into
        // that array.
        Parse_Transformation(c.symbol, m, Vec_View<float>(o), letters);
        expect_near(m, c.m, c.symbol);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(o[j], c.origin[j], 1.0E-6) << c.symbol << " origin #" << j + 1;
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.symbol;
        EXPECT_EQ(Lib_Error.ierr, *c.msg ? 1 : 0) << c.symbol;
        EXPECT_FALSE(Lib_Error.flag);
    }
    Clear_Error();
}

// "0,0" has too few components and is an error when the origin is requested. Here no origin is
// passed, so even plain garbage after the separator is accepted.
TEST(ParseTransformation, WithoutOriginTheOriginPartIsNotRead) {
    M3 m{};
    Clear_Error();
    Parse_Transformation("a,b,c;0,0", m);
    EXPECT_EQ(Lib_Error.ierr, 0);
    expect_near(m, Identity, "a,b,c;0,0");
    Parse_Transformation("b,c,a;garbage", m);
    EXPECT_EQ(Lib_Error.ierr, 0);
    // The first expression is b, so the first row has its 1 in column 2, and the other rows follow
    // in the same way.
    expect_near(m, {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, "b,c,a");
    // basis errors without the origin: the matrix wrapper alone
    struct Case { const char* symbol; M3 m; const char* msg; };
    // A bad expression costs only its own row: "2/0a" has a zero divisor, so row 1 is zero while b
    // and c are read normally.
    const Case cases[] = {
        {"a+a,b,c;0,0,0", Identity, " Bad matrix setting...:  The provided symbol is illegal: a+a"},
        {"-a+b-c+a,b,c;0,0,0", {{{-1, 1, -1}, {0, 1, 0}, {0, 0, 1}}},
         " Bad matrix setting...:  The provided symbol is illegal: -a+b-c+a"},
        {"a,b,c,a;0,0,0", Zero, " Bad matrix setting...:  The provided symbol is illegal: a,b,c,a"},
        {"2/0a,b,c;0,0,0", {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
         " Bad matrix setting...:  The provided symbol is illegal: 2/0"},
    };
    for (const auto& c : cases) {
        Clear_Error();
        // The same m is used for all cases. This works because the call writes all nine elements
        // even when it reports an error.
        Parse_Transformation(c.symbol, m);
        expect_near(m, c.m, c.symbol);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.msg) << c.symbol;
    }
    Clear_Error();
    // letters without the origin
    Parse_Transformation("y,x,-z/x", m, std::nullopt, "xyz/");
    EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // With the slash as separator the text divides into "y,x,-z" and "x", so the slash is no
    // division here and the x after it is not read.
    expect_near(m, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, "y,x,-z");
}

// The parser looks at the shared record after reading, so an error that was already there is
// reported as if it came from this symbol, although the matrix is correct. Callers must clear the
// record before the call if they want to judge this symbol alone.
TEST(ParseTransformation, AnEarlierErrorIsWrapped) {
    M3 m{};
    V3 o{};
    Clear_Error();
    Set_Error_Msg(1, "old failure");
    Parse_Transformation("a,b,c;0,0,0", m);
    expect_near(m, Identity, "a,b,c");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, " Bad matrix setting...: old failure");
    Set_Error_Msg(1, "old failure");
    Parse_Transformation("a,b,c;1/2,0,0", m, Vec_View<float>(o));
    // With an origin requested the old text is wrapped twice, first as a matrix error and then as
    // an origin error, and the origin part of the symbol follows the double colon.
    EXPECT_EQ(Lib_Error.msg, " Bad origing setting...:  Bad matrix setting...: old failure :: 1/2,0,0");
    // One half is exact in binary, so a comparison without tolerance works here.
    EXPECT_EQ(o, (V3{0.5f, 0, 0}));
    // a message longer than 180 characters is cut there
    Set_Error_Msg(1, std::string(170, 'z'));
    Parse_Transformation("a,b,c;0,0,0", m);
    // The prefix has 24 characters and the old message 170, together 194, so the last 14 are
    // dropped and 156 of the z remain.
    EXPECT_EQ(Lib_Error.msg, (" Bad matrix setting...: " + std::string(170, 'z')).substr(0, 180));
    Clear_Error();
}
