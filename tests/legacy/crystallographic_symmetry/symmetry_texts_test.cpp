// Operator texts of the older symmetry module: the reader with its messages
// and denominators, the integer and real writers, basis-change and
// translation texts, and the generator test. The comparisons over every
// operator of gemmi's table are in tests/python/legacy/crystallographic_symmetry/test_legacy_symmetry.py.
#include <gtest/gtest.h>

#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

using namespace vtlo_legacy;

namespace {

// Gives nested braces a definite type, so the tables can hold plain arrays written row by row and
// be turned into matrices where they are used.
Legacy_Rot Rows(std::array<std::array<int32_t, 3>, 3> r) { return Legacy_Rot::Rows(r); }

std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// Returns the text untrimmed, so a comparison covers the blank padding as well, and a small len
// shows where the text is cut.
std::string Op_Text(const Legacy_Rot& r, const Legacy_Tr& t, std::size_t len = 50) {
    vtlo::Fixed_String s(len);
    Legacy_Op_String(r, t, s);
    return s.Str();
}

// Trims the result, unlike Op_Text; the padding of the real writer is therefore checked separately
// at the end of its test.
std::string Real_Text(std::array<std::array<float, 3>, 3> m, const Legacy_Tr& t) {
    vtlo::Fixed_String s(40);
    Legacy_Real_Op_String(vtlo::Col_Mat3<float>::Rows(m), t, s);
    return std::string(s.Trimmed());
}

const Legacy_Rot Id = Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

}  // namespace

// Each text must be read without an error, give its integer matrix and constants, and clear an
// error left from before.
TEST(SymmetryTexts, ReadingOperatorTexts) {
    struct Case {
        std::string text;
        // Counted from 1: a start of 3 in "1:x,y,z" passes over the "1:" in front.
        int32_t istart;
        std::array<std::array<int32_t, 3>, 3> rot;
        Legacy_Tr tr;
    };
    // A digit before a letter is its coefficient and one after it a constant, so 2x gives 2 while
    // x2 gives 1 with translation 2. A constant may also come first, as in 1/2-y. Capitals are
    // accepted, a star separates components like a comma, and a fourth field is ignored.
    const Case cases[] = {
        {"x,y,z", 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"-x,-y,-z", 1, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}},
        {"x+1/2,y+1/2,z", 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0.5f, 0}},
        {"-y+1/4, x+3/4, z+1/4", 1, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0.25f, 0.75f, 0.25f}},
        {"x-1/2,1/2-y,-z+1/4", 1, {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {-0.5f, 0.5f, 0.25f}},
        {"2x,x2,0.25", 1, {{{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}}, {0, 2, 0.25f}},
        {"x,y,z,w", 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"x*y*z", 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"1:x,y,z", 3, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"X-Y,X,Z", 1, {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}},
        // denominators of more than one digit
        {"x+1/12,y+5/12,z+1/24", 1, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 12, 5.0f / 12, 1.0f / 24}},
        {"-x+1/12,y,z", 1, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Legacy_Rot r{};
        // The nines must be replaced in all three components, also where the text has no constant.
        Legacy_Tr t{9, 9, 9};
        Legacy_Set_Symmetry_Error("old");
        // The third component of this text is a bare constant, so its row is zero and the
        // determinant is 0. It passes only with the check turned off; the other texts use the
        // default, which checks.
        Legacy_Read_Xsym(c.text, c.istart, r, &t, c.text == "2x,x2,0.25" ? std::optional<bool>(false) : std::nullopt);
        EXPECT_FALSE(legacy_symm_error) << Message();
        EXPECT_EQ(Message(), "");
        EXPECT_EQ(r, Rows(c.rot));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(t[i], c.tr[i]);
    }
    // Without a translation argument the constants are read and discarded.
    Legacy_Rot r{};
    Legacy_Read_Xsym("y+1/2,-x,z", 1, r);
    EXPECT_FALSE(legacy_symm_error);
    EXPECT_EQ(r, Rows({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));
}

// A failure is seen in three places: the flag, the message, and the matrix and translation as far
// as they were filled. The expected values fix all of them, because callers can still see the
// partial result.
TEST(SymmetryTexts, ReadingFailures) {
    struct Case {
        std::string text;
        // Missing and true both test the determinant, and false skips that test alone: a blank
        // text is refused even then.
        std::optional<bool> check;
        bool error;
        std::string message;
        std::array<std::array<int32_t, 3>, 3> rot;  // as read up to the failure
        // A constant from a completed component stays, so "x+1/2,,z" leaves 0.5. In "x+1/2/3,y,z"
        // the component itself is refused: its x is already in the matrix but its constant stays
        // 0.
        Legacy_Tr tr;
    };
    // Reading stops at the first fault, so "x-x,y,z" leaves the second and third rows zero
    // although y and z would be readable. The letter is named in lower case even when the text has
    // capitals, while the quoted text keeps its own spelling.
    const Case cases[] = {
        {"x,y", std::nullopt, true, " Blank operator field", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"x+1/2,,z", std::nullopt, true, " Blank operator field", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0.5f, 0, 0}},
        {"x,y,q", std::nullopt, true, " Invalid character... q in operator string",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"x,x,z", std::nullopt, true, " The above operator is wrong: x,x,z", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {}},
        {"x,x,z", true, true, " The above operator is wrong: x,x,z", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {}},
        {"x,x,z", false, false, "", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {}},
        {"   ", false, true, " Blank operator field", {}, {}},
        // a slash without a denominator divides by nothing
        {"x+1/,y,z", std::nullopt, true, " The above operator is wrong: x+1/,y,z", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
         {1, 0, 0}},
        // Read whole or refused: a letter given twice (it overwrote: -z+3z
        // was 3z, which the generator test read as -z), a number before a
        // letter that is no single digit, a fraction of a letter, a second
        // constant, a sign that signs nothing.
        {"x,y,-z+3z", std::nullopt, true, " Axis letter z repeated in operator string: x,y,-z+3z",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}},
        {"x-x,y,z", std::nullopt, true, " Axis letter x repeated in operator string: x-x,y,z",
         {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"X,Y,Z+5Z", std::nullopt, true, " Axis letter z repeated in operator string: X,Y,Z+5Z",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"12x,y,z", std::nullopt, true, " Coefficient not read whole in operator string: 12x,y,z", {}, {0, 0, 0}},
        {"0.5x,y,z", std::nullopt, true, " Coefficient not read whole in operator string: 0.5x,y,z", {}, {0, 0, 0}},
        {"x/2,y,z", std::nullopt, true, " Fraction not read whole in operator string: x/2,y,z",
         {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"x+1/2/3,y,z", std::nullopt, true, " Fraction not read whole in operator string: x+1/2/3,y,z",
         {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"x+1/2+1/4,y,z", std::nullopt, true, " Second constant in operator string: x+1/2+1/4,y,z",
         {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}},
        {"x+,y,z", std::nullopt, true, " Sign without a term in operator string: x+,y,z",
         {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Legacy_Rot r{};
        // The expected zeros on refused texts show that the reader clears the translation before
        // it starts.
        Legacy_Tr t{9, 9, 9};
        Legacy_Read_Xsym(c.text, 1, r, &t, c.check);
        EXPECT_EQ(legacy_symm_error, c.error);
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(r, Rows(c.rot));
        EXPECT_EQ(t, c.tr);
    }
    // The determinant message carries the text at its full length.
    Legacy_Rot r{};
    // The two blanks at the end are the point: 30 characters of message and 7 of text make the 37
    // compared. Message() would trim them away, hence the direct look at the stored string.
    Legacy_Read_Xsym("x,x,z  ", 1, r);
    EXPECT_EQ(legacy_symm_error_mess.Str().substr(0, 37), " The above operator is wrong: x,x,z  ");
}

// The writer gives coefficient and letter for each nonzero entry and then the translation, and
// adapts the number's form to the space it may take.
TEST(SymmetryTexts, WritingIntegerOperators) {
    struct Case {
        std::array<std::array<int32_t, 3>, 3> rot;
        Legacy_Tr tr;
        std::string text;
    };
    // Translations up to 0.0002 are dropped, while 0.0003 is written. A whole 1 is kept as +1, and
    // a row without entries or constant leaves its place empty. Coefficients have three characters
    // including the sign, so 999 fits but 1000 and -100 become stars. The decimal 0.1230 has six
    // characters: 1/4096 fits that room, but 123/1000 does not, so 0.123 stays a decimal. Values
    // above 1 are not split, as 33/32 shows.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "x,y,z"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0001f, 0, 0.0002f}, "x,y,z"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f, 0, 0}, "x+1,y,z"},
        {{{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, "x,,z"},
        {{{{-1, 0, 0}, {0, 0, 1}, {1, -1, 0}}}, {0.5f, 0.25f, 0}, "-x+1/2,z+1/4,x-y"},
        {{{{0, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {-0.5f, 0, 0.75f}, "-1/2,y,-z+3/4"},
        {{{{2, 0, 0}, {0, -3, 0}, {0, 1, -1}}}, {0, 0, 1.0f / 3}, "2x,-3y,y-z+1/3"},
        {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {2.0f / 3, 1.0f / 3, 1.0f / 6}, "-x+y+2/3,-x+1/3,z+1/6"},
        // coefficients that do not fit three characters
        {{{{1000, 0, 0}, {0, -100, 0}, {0, 999, 1}}}, {0, 0, 0}, "***x,***y,999y+z"},
        // a translation of no fraction up to 24ths: the shortest exact
        // fraction where one fits the decimal's room (0.9688 read back as
        // another translation), else the decimal
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.9875f, 0.96875f, -0.03125f}, "x+79/80,y+31/32,z-1/32"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 96, 0.123f, 1.0f / 4096}, "x+1/96,y+0.1230,z+1/4096"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0003f, 0.3001f, 0}, "x+0.0003,y+0.3001,z"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1.0f / 7, 71.0f / 120, 1.03125f}, "x+1/7,y+71/120,z+33/32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The expected text is padded to the same 50 characters, so anything left behind the
        // operator would fail too.
        EXPECT_EQ(Op_Text(Rows(c.rot), c.tr), vtlo::Fixed_Text(c.text, 50));
    }
    // The full text is -x+1/2,-y+1/2,z+1/2; twelve characters end inside the second fraction, and
    // the cut is made without regard to terms.
    EXPECT_EQ(Op_Text(Rows({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}), {0.5f, 0.5f, 0.5f}, 12), "-x+1/2,-y+1/");
}

// Two writers that bracket their result: one joins an origin shift with a matrix in a, b, c, the
// other writes a single vector.
TEST(SymmetryTexts, BasisChangeAndTranslationTexts) {
    struct Case {
        std::array<std::array<int32_t, 3>, 3> mat;
        Legacy_Tr origin;
        // Both hold the same two parts. The optional last argument of the writer puts the matrix
        // before the shift, and without it the shift comes first.
        std::string plain, matrix_first;
    };
    // Each matrix row becomes one component, with a, b, c for its columns: the row {1, -1, 0} is
    // a-b and {0, 2, 0} is 2b. Shifts carry a sign only when negative.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "(0,0,0; a,b,c)", "(a,b,c; 0,0,0)"},
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0.5f, -0.25f}, "(0,1/2,-1/4; a,b,c)", "(a,b,c; 0,1/2,-1/4)"},
        {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0.5f}, "(0,0,1/2; a-b,a+b,c)", "(a-b,a+b,c; 0,0,1/2)"},
        {{{{0, 0, -1}, {0, 2, 0}, {1, 0, 0}}}, {1.0f / 3, 0, 0}, "(1/3,0,0; -c,2b,a)", "(-c,2b,a; 1/3,0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        vtlo::Fixed_String s(30);
        Legacy_Basis_Change_String(Rows(c.mat), c.origin, s);
        EXPECT_EQ(s.Trimmed(), c.plain);
        Legacy_Basis_Change_String(Rows(c.mat), c.origin, s, true);
        EXPECT_EQ(s.Trimmed(), c.matrix_first);
    }
    // In this form a positive number has a blank where a minus would stand, but zero has none:
    // {0.5, 0, -0.25} gives "( 1/2,0,-1/4)". The basis-change text above has no such blank.
    const std::pair<Legacy_Tr, std::string> vectors[] = {
        {{0.5f, 0, -0.25f}, "( 1/2,0,-1/4)"},
        {{0.5f, 0.5f, 0.5f}, "( 1/2, 1/2, 1/2)"},
        {{0, 0, 0}, "(0,0,0)"},
        {{2.0f / 3, -1, 1}, "( 2/3,-1, 1)"},
    };
    for (const auto& [v, text] : vectors) {
        vtlo::Fixed_String s(30);
        Legacy_Translation_String(v, s);
        // Compared at full length because the blanks after the bracket must be written as well.
        EXPECT_EQ(s.Str(), vtlo::Fixed_Text(text, 30));
    }
}

// The real writer accepts fractional coefficients, which the integer writer has no form for, and
// turns floats such as 2/3 back into exact fractions.
TEST(SymmetryTexts, PositionTextsFromRealMatrices) {
    struct Case {
        std::array<std::array<float, 3>, 3> m;
        Legacy_Tr t;
        std::string text;
    };
    // The numerator stands before the letter and the denominator after it, with a 1 left out: 0.5
    // is x/2, -0.75 is -3x/4 and 11/12 is 11y/12. A row without entries or constant is written as
    // 0, where the integer writer leaves the place empty. A translation of 0.0001 counts as zero.
    const Case cases[] = {
        {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, "x,y,z"},
        {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}, "-x,-y,-z"},
        {{{{0, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.25f, 0.5f}, "0,y+1/4,-z+1/2"},
        {{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0.5f, 0.25f, 0}, "1/2,1/4,0"},
        {{{{1, -1, 0}, {0.5f, 0, 0}, {-0.75f, 0, 0}}}, {0, 0, 0}, "x-y,x/2,-3x/4"},
        {{{{2, 1, 0}, {0, -0.5f, 0.5f}, {0, 0, 1}}}, {0.0001f, 0, 1}, "2x+y,-y/2+z/2,z+1"},
        {{{{2.0f / 3, 0, 0}, {0, 11.0f / 12, 0}, {1, 0, -1}}}, {0, 0, -1.0f / 3}, "2x/3,11y/12,x-z-1/3"},
        {{{{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {-0.5f, -0.25f, 0}, "-x-1/2,-1/4,0"},
        // translations as the shortest exact fraction that fits
        {{{{-0.5f, 0.5f, -1}, {0, 0, 0}, {0.5f, 0.5f, 0}}}, {0.90625f, 0.03125f, 0.96875f},
         "-x/2+y/2-z+29/32,1/32,x/2+y/2+31/32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Real_Text(c.m, c.t), c.text);
    }
    // The result is packed and blank-padded to the text's length.
    vtlo::Fixed_String s(40);
    Legacy_Real_Op_String(vtlo::Col_Mat3<float>::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), {0, 0, 0}, s);
    EXPECT_EQ(s.Str(), vtlo::Fixed_Text("x,y,z", 40));
}

// The generator test reads the text with the operator reader, then judges the rotation. It reports
// through ok and the shared error state, and names the element in an optional text that gets its
// suffix on refusal too.
TEST(SymmetryTexts, GeneratorElements) {
    // Expected when the text reads well but the volume changes: 2x,y,z has determinant 2 and
    // x,y,3z has 3.
    const std::string Det =
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0";
    // A determinant of 1 is not enough. For x+y,y,z the n-th power is x+ny,y,z, which does not
    // return to the identity for any n above 0.
    const std::string No_Order = "The matrix corresponding to a generator has no finite order";
    struct Case {
        std::string text;
        bool ok;
        std::string message;
        std::string element;  // from a blank element
    };
    // The names agree with determinant and trace: -y,x-y,z has determinant 1 and diagonal 0, -1, 1
    // with sum 0, a threefold axis. Translations do not narrow the name, so -x,-y,z+1/2 is still
    // "2 or 21". A refused text is named from the rows as read: x,y,-z+3z stopped at -z and shows
    // a mirror, while a determinant other than 1 or -1 gives the bare suffix.
    const Case cases[] = {
        {"-y,x-y,z", true, "", "3 or 31/32  [undet. loc.]"},
        {"-x+1/2,y,z", true, "", "m or g  [undet. loc.]"},
        {"1/2-x,y,z", true, "", "m or g  [undet. loc.]"},
        {"x,y,z", true, "", "1  [undet. loc.]"},
        {"-x,-y,-z", true, "", "-1  [undet. loc.]"},
        {"-y+1/4,x+3/4,z+1/4", true, "", "4 or 41,42...  [undet. loc.]"},
        {"x-y+1/2,x,z-1/6", true, "", "6 or 61,62,...  [undet. loc.]"},
        {"-x,-y,z+1/2", true, "", "2 or 21  [undet. loc.]"},
        {"y,-x,-z", true, "", "-4  [undet. loc.]"},
        {"-x+y,-x,-z", true, "", "-6  [undet. loc.]"},
        {"-z,-x,-y", true, "", "-3  [undet. loc.]"},
        {"2x,y,z", false, Det, "  [undet. loc.]"},
        // The test reads the text as the group is built from it: what the
        // operator reader refuses is no generator (x/2 read as x, -z+3z as
        // 3z where the test read -z), and a rotation part must be of a
        // finite group.
        {"x/2,y,z", false, " Fraction not read whole in operator string: x/2,y,z", "  [undet. loc.]"},
        {"x,y,-z+3z", false, " Axis letter z repeated in operator string: x,y,-z+3z", "m or g  [undet. loc.]"},
        {"x,y,z+5z", false, " Axis letter z repeated in operator string: x,y,z+5z", "1  [undet. loc.]"},
        {"x,y,3z", false, Det, "  [undet. loc.]"},
        {"x+y,y,z", false, No_Order, "1  [undet. loc.]"},
        {"-x+y,-x,z+1/2", true, "", "3 or 31/32  [undet. loc.]"},
        {"x,y", false, " Blank operator field", "  [undet. loc.]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The verdict and message must be the same whether or not an element text is handed in.
        for (bool with_element : {false, true}) {
            // Starts as the opposite of the expected answer, so a call that leaves it alone fails.
            bool ok = !c.ok;
            // New and blank on each pass, because a name missing from the table leaves the old
            // content in place, and a reused text would then show the previous element.
            vtlo::Fixed_String element(40);
            Legacy_Set_Symmetry_Error("old");
            Legacy_Generator_Element(c.text, ok, with_element ? &element : nullptr);
            EXPECT_EQ(ok, c.ok);
            EXPECT_EQ(legacy_symm_error, !c.ok);
            EXPECT_EQ(Message(), c.message);
            if (with_element) {
                EXPECT_EQ(element.Trimmed(), c.element);
            }
        }
    }
    // An element name outside the table keeps what the text held; the suffix is cut at its length.
    bool ok = true;
    // Twelve characters take the four of the old content and the first eight of the suffix, two
    // blanks and "[undet".
    vtlo::Fixed_String element(12, "kept");
    Legacy_Generator_Element("2x,y,z", ok, &element);
    EXPECT_EQ(element.Str(), "kept  [undet");
}
