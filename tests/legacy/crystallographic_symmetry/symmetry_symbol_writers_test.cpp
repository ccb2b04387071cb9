// Seitz and symmetry-element symbols over the point-operation tables, moment
// texts, magnetic operator texts and the readers of moment texts and
// symmetry codes. The tables themselves are checked against the magnetic
// database and cctbx in tests/python/legacy/crystallographic_symmetry/test_legacy_symbol_tables.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"

using namespace vtlo_legacy;

namespace {

// Trailing blanks of the shared text are cut but leading ones stay, so the expected messages below
// begin with a blank and have no padding at the end.
std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// Reads from position 1 and drops the translation. The final false turns off the determinant
// check, so singular rotations come through too. The reader also rewrites the shared error state,
// and as an argument Rot runs before the function under test, replacing whatever error stood
// there.
Legacy_Rot Rot(std::string_view text) {
    Legacy_Rot r{};
    Legacy_Tr t{};
    Legacy_Read_Xsym(text, 1, r, &t, false);
    return r;
}

// Sets legacy_hexa for one scope and puts it back.
struct Hexa_Scope {
    // Filled by the initializer list, which runs before the constructor body overwrites the
    // switch; assigning it inside the body after the change would lose the old value.
    bool saved;
    explicit Hexa_Scope(bool h) : saved(legacy_hexa) { legacy_hexa = h; }
    // Runs at the end of each loop pass and also when a failed ASSERT leaves the test early, so no
    // case hands its setting to the next.
    ~Hexa_Scope() { legacy_hexa = saved; }
};

// Expected when legacy_hexa is false and the rotation is not among the cubic ones. The leading
// blank belongs to the message.
const std::string cubic_message =
    " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m";
// The counterpart for legacy_hexa set to true. The switch decides which of the two appears, not
// the kind of rotation passed.
const std::string hexagonal_message =
    " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P 6/m m m";

}  // namespace

// The writer takes an index counted from 1 into the table that legacy_hexa selects, and sets the
// translation behind the bar. The three parts check the exact characters, an index outside the
// table, and a text that is too short.
TEST(SymbolWriters, SeitzSymbols) {
    struct Case {
        bool hexa;
        int32_t j;
        Legacy_Tr t;
        std::string expect;  // the text's first characters
    };
    // A translation component takes four characters: 0 is "  0 ", 0.5 is " 1/2", -0.5 is "-1/2"
    // and 4 is " 4  ". With ten characters before them and the brace after, a full symbol has 23.
    // The row with 0.1, which has no fraction here, has two such fields instead of three. The tiny
    // -0.0001 is written as zero but keeps its sign, "- 0 ".
    const Case cases[] = {
        {false, 2, {0, 0, 0.5f}, "{-x,-y, z|  0   0  1/2}"},
        {true, 2, {1.0f / 3, 2.0f / 3, -0.5f}, "{  -y, x-y, z| 1/3 2/3-1/2}"},
        {false, 1, {0.1f, 0, 0}, "{ x, y, z|  0   0 }"},
        {false, 1, {-1.0f, 4.0f, -0.0001f}, "{ x, y, z|-1   4  - 0 }"},
        {false, 48, {0.125f, 0.875f, 5.0f / 6}, "{ z, y, x| 1/8 7/8 5/6}"},
    };
    for (const Case& c : cases) {
        Hexa_Scope h(c.hexa);
        // The filler is a character that no symbol contains, so a position written past the brace,
        // even with a blank, shows up in the second comparison.
        vtlo::Fixed_String text(40, std::string(40, '#'));
        Legacy_Seitz_Symbol(c.j, c.t, text);
        EXPECT_EQ(text.Str().substr(0, c.expect.size()), c.expect) << c.j;
        // What follows the closing brace is left alone.
        EXPECT_EQ(text.Str().substr(c.expect.size()), std::string(40 - c.expect.size(), '#')) << c.j;
    }
    // An index outside the table writes nothing.
    for (auto [hexa, j] : {std::pair{false, 0}, std::pair{false, 49}, std::pair{true, 25}, std::pair{true, -3}}) {
        // The bound depends on the switch, so it must be set before the call: 48 is still written
        // with the cubic table while 49 is not, and the hexagonal table already ends before 25.
        Hexa_Scope h(hexa);
        // The old content tells an untouched text from a blanked one, which would trim to nothing.
        vtlo::Fixed_String text(30, "keep");
        Legacy_Seitz_Symbol(j, {0, 0, 0}, text);
        EXPECT_EQ(text.Trimmed(), "keep");
    }
    // A text shorter than the symbol takes its first characters.
    Hexa_Scope h(false);
    // Twelve characters hold the ten up to the bar and the two blanks that open the first
    // component. Str is compared because trimming would drop those blanks.
    vtlo::Fixed_String shorter(12);
    Legacy_Seitz_Symbol(2, {0, 0, 0.5f}, shorter);
    EXPECT_EQ(shorter.Str(), "{-x,-y, z|  ");
}

// The same switch and index rules as for the plain symbols, but the operator is named by its axis
// and the translation is written without padding.
TEST(SymbolWriters, MagneticSeitzSymbols) {
    struct Case {
        bool hexa;
        int32_t h;
        int32_t tr;
        Legacy_Tr t;
        std::string expect;
    };
    // The switch is part of the meaning of an index: 2 is 2x in the cubic table and 6z in the
    // hexagonal one. A third value of -1 adds the prime after the bracket, as the first two rows
    // show with otherwise equal input. Whole numbers stay whole, so {-0.5, 0, 1} gives -1/2,0,1.
    const Case cases[] = {
        {false, 14, 1, {0, 0.5f, 0.25f}, "(4z|0,1/2,1/4)"},
        {false, 14, -1, {0, 0.5f, 0.25f}, "(4z|0,1/2,1/4)'"},
        {false, 25, 1, {0, 0, 0}, "(-1|0,0,0)"},
        {false, 1, 1, {-0.5f, 0, 1}, "(1|-1/2,0,1)"},
        {false, 2, -1, {0.5f, 0, 0}, "(2x|1/2,0,0)'"},
        {false, 5, 1, {0, 0, 0}, "(3xyz-1|0,0,0)"},
        {true, 2, 1, {0, 0, 1.0f / 6}, "(6z|0,0,1/6)"},
        {true, 8, -1, {0, 0, 0}, "(21|0,0,0)'"},
        {true, 24, 1, {1.0f / 3, 2.0f / 3, 0}, "(m3|1/3,2/3,0)"},
    };
    for (const Case& c : cases) {
        Hexa_Scope h(c.hexa);
        vtlo::Fixed_String text(30);
        Legacy_Magnetic_Seitz_Symbol(c.h, c.tr, c.t, text);
        EXPECT_EQ(text.Trimmed(), c.expect) << c.h;
    }
    // Tables start at 1, so 0 is refused like the first index past either end, and the text keeps
    // its content.
    for (auto [hexa, hn] : {std::pair{false, 49}, std::pair{true, 25}, std::pair{true, 0}}) {
        Hexa_Scope h(hexa);
        vtlo::Fixed_String text(30, "keep");
        Legacy_Magnetic_Seitz_Symbol(hn, 1, {0, 0, 0}, text);
        EXPECT_EQ(text.Trimmed(), "keep");
    }
}

// The symbol writer looks a rotation up in the table chosen by legacy_hexa; the code writer adds
// the number found there. Unlike the Seitz writers, both blank their text on failure and report
// through the shared error state.
TEST(SymbolWriters, RotationSymbolsAndCodes) {
    struct Case {
        bool hexa;
        std::string op;
        std::string symbol;
        // The symbol is filled up to 14 characters before the arrow, so " -1" gets its arrow in
        // the same column as the longer symbols. The number is aligned to the right, which makes
        // h4 and h14 end together at 21 characters.
        std::string code;
    };
    // Numbers belong to one table: the inversion is h25 with the cubic switch and h13 with the
    // hexagonal one.
    const Case cases[] = {
        {false, "-y,x,z", " 4+ ( 0, 0, z)", " 4+ ( 0, 0, z) -> h14"},
        {false, "y,-x,-z", "-4+ ( 0, 0, z)", "-4+ ( 0, 0, z) -> h38"},
        {false, "-x,-y,z", "  2 ( 0, 0, z)", "  2 ( 0, 0, z) ->  h4"},
        {false, "-x,-y,-z", " -1", " -1            -> h25"},
        {true, "-y,x-y,z", " 3+ ( 0, 0, z)", " 3+ ( 0, 0, z) ->  h3"},
        {true, "x-y,x,z", " 6+ ( 0, 0, z)", " 6+ ( 0, 0, z) ->  h2"},
        // The twofold axis along a and the mirrors carry the database's numbers.
        {true, "x-y,-y,-z", "  2 ( x, 0, 0)", "  2 ( x, 0, 0) ->  h7"},
        {true, "y,x,-z", "  2 ( x, x, 0)", "  2 ( x, x, 0) ->  h9"},
        {true, "-y,-x,z", "  m ( x,-x, z)", "  m ( x,-x, z) -> h21"},
        {true, "-x,-y,-z", " -1", " -1            -> h13"},
    };
    for (const Case& c : cases) {
        Hexa_Scope h(c.hexa);
        vtlo::Fixed_String text(30);
        Legacy_Rotation_Symbol(Rot(c.op), text);
        EXPECT_EQ(text.Trimmed(), c.symbol) << c.op;
        // Checked before the second writer is called, because the Rot in that call reads an
        // operator and so replaces the state.
        EXPECT_FALSE(legacy_symm_error);
        Legacy_Rotation_Symbol_Code(Rot(c.op), text);
        EXPECT_EQ(text.Trimmed(), c.code) << c.op;
    }
    // A short text keeps the first characters of the symbol.
    {
        Hexa_Scope h(false);
        // The full code has 21 characters, so this cut falls inside the brackets of the symbol.
        vtlo::Fixed_String ten(10);
        Legacy_Rotation_Symbol_Code(Rot("-x,-y,z"), ten);
        EXPECT_EQ(ten.Str(), "  2 ( 0, 0");
    }
    // A rotation of the other half fails with that half's message; a
    // following success clears the state.
    {
        Hexa_Scope h(false);
        // The old content makes the later Blank check meaningful, since a text left untouched
        // would still hold it.
        vtlo::Fixed_String text(30, "old");
        Legacy_Rotation_Symbol(Rot("-y,x-y,z"), text);
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), cubic_message);
        EXPECT_TRUE(text.Blank());
        Legacy_Rotation_Symbol(Rot("x,y,z"), text);
        EXPECT_FALSE(legacy_symm_error);
        EXPECT_TRUE(legacy_symm_error_mess.Blank());
    }
    {
        Hexa_Scope h(true);
        vtlo::Fixed_String text(30);
        // A threefold rotation about the body diagonal: it permutes the three axes, which no
        // operator of the hexagonal table does.
        Legacy_Rotation_Symbol_Code(Rot("z,x,y"), text);
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), hexagonal_message);
        EXPECT_TRUE(text.Blank());
    }
}

// Two writers are tested: the first changes the letters of an operator text, the second looks a
// rotation matrix up in a table of fixed texts.
TEST(SymbolWriters, MomentTexts) {
    struct Op_Case {
        std::string op;
        // True gives mx, my, mz and false gives u, v, w.
        bool letters;
        std::string expect;
    };
    // The letters are exchanged without reading the text as an operator: signs and fractions pass
    // through, blanks are dropped, a capital X stays as it is, and two components or an empty text
    // raise no complaint.
    const Op_Case op_cases[] = {
        {"-y,x-y,z", true, "-my,mx-my,mz"},
        {"-y,x-y,z", false, "-v,u-v,w"},
        {"x, y ,z", true, "mx,my,mz"},
        {"X,y,z", true, "X,my,mz"},
        {"", true, ""},
        {"x+1/2,-z", false, "u+1/2,-w"},
    };
    for (const Op_Case& c : op_cases) {
        vtlo::Fixed_String out(20, "junk");
        Legacy_Moment_Op_String(out, c.op, c.letters);
        EXPECT_EQ(out.Trimmed(), c.expect) << c.op;
    }
    // The cut may fall inside a moment name: -my,mx-my,mz ends after the m of mx.
    vtlo::Fixed_String cut(5);
    Legacy_Moment_Op_String(cut, "-y,x-y,z", true);
    EXPECT_EQ(cut.Str(), "-my,m");

    struct Rot_Case {
        bool hexa;
        std::string op;
        std::string expect;
    };
    // Simple texts have 13 characters and are padded to 19, while those with a difference such as
    // Mx-My fill the 19. In the wide layout an absent term leaves blanks, as in "(   -My, Mx-My,
    // Mz)".
    const Rot_Case rot_cases[] = {
        {false, "x,y,z", "( Mx, My, Mz)      "},
        {true, "x,y,z", "( Mx, My, Mz)      "},
        {false, "-x,-y,-z", "(-Mx,-My,-Mz)      "},
        {false, "-x,-y,z", "(-Mx,-My, Mz)      "},
        {false, "x,y,-z", "( Mx, My,-Mz)      "},
        {true, "-x,-y,z", "(-Mx,-My, Mz)      "},
        {true, "x-y,x,z", "( Mx-My, Mx   , Mz)"},
        {true, "-x+y,-x,-z", "(-Mx+My,-Mx   ,-Mz)"},
        {true, "-y,x-y,z", "(   -My, Mx-My, Mz)"},
        // A hexagonal rotation takes its hexagonal text whatever the switch says.
        {false, "-y,x-y,z", "(   -My, Mx-My, Mz)"},
    };
    for (const Rot_Case& c : rot_cases) {
        Hexa_Scope h(c.hexa);
        vtlo::Fixed_String out(19);
        Legacy_Moment_Rotation_String(Rot(c.op), out);
        EXPECT_FALSE(legacy_symm_error) << c.op;
        EXPECT_EQ(out.Str(), c.expect) << c.op;
    }
    // The table counts from 1. Entry 26 is entry 2 with its signs turned, 24 places on. Entry 49
    // is the identity in the wide layout, yet the cases above expect the narrow text for the
    // identity with either setting of the switch, so the narrow entry wins there.
    EXPECT_EQ(legacy_moment_texts()(2).Str(), "(-Mx,-My, Mz)      ");
    EXPECT_EQ(legacy_moment_texts()(26).Str(), "( Mx, My,-Mz)      ");
    EXPECT_EQ(legacy_moment_texts()(49).Str(), "( Mx   ,    My, Mz)");
    EXPECT_EQ(legacy_moment_texts()(50).Str(), "(   -My, Mx-My, Mz)");

    Legacy_Rot two{};
    // With the rest zero this diagonal has determinant 2, so it matches no point operation of
    // either lattice. The message therefore names both groups, and the junk in the text has to be
    // blanked.
    two(1, 1) = 2;
    two(2, 2) = 1;
    two(3, 3) = 1;
    vtlo::Fixed_String out(19, "junk");
    Legacy_Moment_Rotation_String(two, out);
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group "
                         "P m -3 m or P 6/m m m");
    EXPECT_EQ(Message().size(), 111u);
    EXPECT_TRUE(out.Blank());
}

// Each case is written in the short form and twice in the long one. The sign compares the moment
// rotation with the rotation multiplied by its determinant.
TEST(SymbolWriters, MagneticOperatorTexts) {
    struct Case {
        std::string rot;
        std::string mrot;
        Legacy_Tr t;
        std::string short_form;
        std::string long_form;
        // It is +1 when the moment rotation equals determinant times rotation, otherwise -1. For
        // -x,-y,-z the determinant is -1 and the product is the identity, so moments u,v,w give +1
        // and -u,-v,-w give -1.
        int32_t sign;
    };
    const Case cases[] = {
        {"x,y,z", "x,y,z", {0, 0, 0}, "(x,y,z;u,v,w)", "x,y,z mx,my,mz +1", 1},
        {"x,y,z", "-x,-y,-z", {0, 0, 0}, "(x,y,z;-u,-v,-w)", "x,y,z -mx,-my,-mz -1", -1},
        {"-x,-y,-z", "x,y,z", {0, 0, 0}, "(-x,-y,-z;u,v,w)", "-x,-y,-z mx,my,mz +1", 1},
        {"-x,-y,-z", "-x,-y,-z", {0, 0, 0}, "(-x,-y,-z;-u,-v,-w)", "-x,-y,-z -mx,-my,-mz -1", -1},
        {"-x,-y,z", "-x,-y,z", {0.5f, 0, 0.5f}, "(-x+1/2,-y,z+1/2;-u,-v,w)", "-x+1/2,-y,z+1/2 -mx,-my,mz +1", 1},
        {"x,-y,z", "-x,y,-z", {0, 0.5f, 0}, "(x,-y+1/2,z;-u,v,-w)", "x,-y+1/2,z -mx,my,-mz +1", 1},
        // Moment rotations with rows of zeros: every empty component reads 0.
        {"x,y,z", "0,y,z", {0, 0, 0}, "(x,y,z;0,v,w)", "x,y,z 0,my,mz -1", -1},
        {"x,y,z", "x,0,z", {0, 0, 0}, "(x,y,z;u,0,w)", "x,y,z mx,0,mz -1", -1},
        {"x,y,z", "x,y,0", {0, 0, 0}, "(x,y,z;u,v,0)", "x,y,z mx,my,0 -1", -1},
        {"x,y,z", "0,0,z", {0, 0, 0}, "(x,y,z;0,0,w)", "x,y,z 0,0,mz -1", -1},
        {"x,y,z", "0,0,0", {0, 0, 0}, "(x,y,z;0,0,0)", "x,y,z 0,0,0 -1", -1},
        // A moment rotation that is neither the product nor its negative.
        {"-y,x,z", "y,x,z", {0, 0, 0.25f}, "(-y,x,z+1/4;v,u,w)", "-y,x,z+1/4 my,mx,mz -1", -1},
    };
    for (const Case& c : cases) {
        Legacy_Rot mrot{};
        Legacy_Tr none{};
        // The check is off because a row of zeros makes the determinant 0, which the reader would
        // refuse. For "0,0,0" the matrix simply keeps the zeros it was created with.
        if (c.mrot != "0,0,0") Legacy_Read_Xsym(c.mrot, 1, mrot, &none, false);
        vtlo::Fixed_String text(80);
        // No case expects 0, so a call that stores nothing is noticed.
        int32_t tr = 0;
        Legacy_Magnetic_Op_String(Rot(c.rot), mrot, c.t, text, std::nullopt, &tr);
        EXPECT_EQ(text.Trimmed(), c.short_form) << c.rot << " " << c.mrot;
        EXPECT_EQ(tr, c.sign);
        // Giving the option at all selects the long form; true and false yield the same text. The
        // pointer for the sign is left out here, as it may be.
        for (bool value : {true, false}) {
            Legacy_Magnetic_Op_String(Rot(c.rot), mrot, c.t, text, value);
            EXPECT_EQ(text.Trimmed(), c.long_form) << c.rot << " " << c.mrot;
        }
    }
    vtlo::Fixed_String shorter(6);
    Legacy_Magnetic_Op_String(Rot("x,y,z"), Rot("x,y,z"), {0, 0, 0}, shorter);
    EXPECT_EQ(shorter.Str(), "(x,y,z");
}

// The reader takes three components in u, v, w and a fourth field with the phase. A keyword such
// as MSYM in front is skipped in either case of letters.
TEST(SymbolWriters, ReadingMomentTexts) {
    struct Case {
        std::string text;
        // The determinant is tested for true but not when the argument is missing, so u,u,w,0
        // passes by default. Legacy_Read_Xsym does the opposite and tests by default.
        std::optional<bool> check;
        std::string message;  // empty: no error
        // After a failure the matrix holds the rows read so far and zeros below: "u, ,w,0" keeps
        // its first row.
        std::array<std::array<int32_t, 3>, 3> rot;
        float phas;
    };
    // The phase field is required: "u,v,w" without it fails and leaves the third row zero. Numbers
    // belong in that field alone, so a 0 standing as a component and the 2 of 2u are both invalid
    // characters.
    const Case cases[] = {
        {"u,v,w,0", std::nullopt, "", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f},
        {"-u,-v,w,0.5", std::nullopt, "", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 0.5f},
        {"MSYM  u,v,w,1", std::nullopt, "", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1.0f},
        {"msym u,v,w,1", std::nullopt, "", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1.0f},
        {"DSYM u,v,w,1", std::nullopt, "", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1.0f},
        {"  -v, u+w , -w , -0.25", true, "", {{{0, -1, 0}, {1, 0, 1}, {0, 0, -1}}}, -0.25f},
        {"u,v,w", std::nullopt, " Blank operator field u,v,w", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0.0f},
        {"u,v,0,0", std::nullopt, " Invalid character... 0 in Sym. Op.", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}}, 0.0f},
        {"2u,v,w,0", std::nullopt, " Invalid character... 2 in Sym. Op.", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0.0f},
        {"u,u,w,0", true, " The above operator is wrong u,u,w,0", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, 0.0f},
        {"u,u,w,0", std::nullopt, "", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, 0.0f},
        {"u,u,w,0", false, "", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, 0.0f},
        {"u, ,w,0", std::nullopt, " Blank operator field u, ,w,0", {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0.0f},
        {"", std::nullopt, " Blank operator field", {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 0.0f},
    };
    for (const Case& c : cases) {
        Legacy_Rot rot{};
        // A value no case expects, so the zero phase of a refused text must come from the reader.
        float phas = 9.0f;
        // An error left standing beforehand shows that a successful read clears both flag and
        // message.
        Legacy_Set_Symmetry_Error(" old");
        Legacy_Read_Msym(c.text, rot, phas, c.check);
        EXPECT_EQ(legacy_symm_error, !c.message.empty()) << c.text;
        EXPECT_EQ(Message(), c.message) << c.text;
        EXPECT_EQ(rot, Legacy_Rot::Rows(c.rot)) << c.text;
        EXPECT_FLOAT_EQ(phas, c.phas) << c.text;
    }
}

TEST(SymbolWriters, SymmetryCodes) {
    struct Read_Case {
        std::string text;
        int32_t n;
        Legacy_Tr t;
    };
    // After the underscore comes the operator number, then one digit per axis with 5 meaning no
    // shift: 3.465 gives operator 3 and 4-5, 6-5, 5-5, that is -1, 1, 0. A text without a code
    // means operator 1 without shift, and one that cannot be read gives number 0 with zero shifts.
    const Read_Case reads[] = {
        {"Fe1_3.465", 3, {-1, 1, 0}}, {"2.555", 2, {0, 0, 0}},       {"O2_4", 4, {0, 0, 0}},
        {"_1.555", 1, {0, 0, 0}},     {"", 1, {0, 0, 0}},            {"   O1_12.654  ", 12, {1, 0, -1}},
        {"Fe1_x.555", 0, {0, 0, 0}},  {"Fe1_2.5x5", 0, {0, 0, 0}},   {"C11_7.999", 7, {4, 4, 4}},
    };
    for (const Read_Case& c : reads) {
        // Neither this nor the nines below are expected results, so both outputs must be set for
        // empty and unreadable texts too.
        int32_t n = -7;
        Legacy_Tr t{9, 9, 9};
        Legacy_Read_Symmetry_Code(c.text, n, t);
        EXPECT_EQ(n, c.n) << c.text;
        EXPECT_EQ(t, c.t) << c.text;
    }

    struct Write_Case {
        int32_t number;
        Legacy_Tr t;
        std::string code;
    };
    // Shifts are rounded, halves away from zero, and 5 is added: 0.5, -0.5, 0 become 1, -1, 0 and
    // then 645. A result outside one digit is a star, as 5+5=10 and -6+5=-1 are. Without a shift
    // the digits are left out, and operator 1 then needs no code. Numbers below 1 give an empty
    // text.
    const Write_Case writes[] = {
        {1, {0, 0, 0}, ""},          {12, {0, 0, 0}, "_12"},       {2, {0, 1, 0}, "_2.565"},
        {1, {0.5f, -0.5f, 0}, "_1.645"}, {3, {5, 0, -6}, "_3.*5*"}, {0, {1, 1, 1}, ""},
        {-4, {0, 0, 0}, ""},        {1, {0.4f, -0.4f, 0}, ""},    {7, {-1, -1, -1}, "_7.444"},
    };
    for (const Write_Case& c : writes) {
        vtlo::Fixed_String code(20, "junk");
        Legacy_Symmetry_Code(c.number, c.t, code);
        EXPECT_EQ(code.Trimmed(), c.code) << c.number;
        // What is written reads back.
        if (!c.code.empty() && c.code.find('*') == std::string::npos) {
            int32_t n = 0;
            Legacy_Tr t{};
            // The prefix plays the atom label that the reader passes over. Empty codes and those
            // with stars are kept out, since they no longer hold the number or the shifts.
            Legacy_Read_Symmetry_Code("Fe" + c.code, n, t);
            EXPECT_EQ(n, c.number);
            // The code stores whole cells, so the comparison is with the rounded shift: 0.5 comes
            // back as 1.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(t[i], std::round(c.t[i]));
        }
    }
}

// The images of an operator under a group's operators; an operator whose
// rotation holds an entry of any 32-bit size (as a damaged group file may)
// still gives a text, and the list stays within its room.
TEST(SymbolWriters, EquivalentOperatorTexts) {
    SPACE_GROUP_TYPE g;
    // One lattice point and three operators; multip has to agree with the number allocated and
    // filled below.
    g.num_lat = 1;
    g.multip = 3;
    g.symop.Allocate(3);
    Legacy_Read_Xsym("x,y,z", 1, g.symop(1).rot, &g.symop(1).tr);
    Legacy_Read_Xsym("-x,-y,-z", 1, g.symop(2).rot, &g.symop(2).tr);
    Legacy_Read_Xsym("x,y,z", 1, g.symop(3).rot, &g.symop(3).tr);
    // Set after reading, since the value is meant for the matrix itself. The -x of the operator
    // multiplies it by -1, and the negative of the smallest 32-bit integer does not fit in 32
    // bits.
    g.symop(3).rot(1, 1) = std::numeric_limits<int32_t>::min();
    // Room for three takes an image per operator; room for two stops before the damaged one, and
    // the count must follow the room.
    for (std::size_t room : {3u, 2u}) {
        SCOPED_TRACE("room " + std::to_string(room));
        vtlo::Fixed_String_Array list(room, 40);
        int32_t count = 0;
        Legacy_Equivalent_Op_Texts(g, "-x,y,z+1/2", count, list);
        // An ASSERT because the entries read next exist only if the count is right.
        ASSERT_EQ(count, static_cast<int32_t>(room));
        EXPECT_EQ(std::string(list(1).Trimmed()), "-x,y,z+1/2");
        Legacy_Rot r{};
        Legacy_Tr t{};
        // Read back so that the check does not depend on how the text is spelled. The inversion
        // turns the rotation -x,y,z into x,-y,-z, and the constant on z must come out as 1/2, not
        // -1/2.
        Legacy_Read_Xsym(list(2).View(), 1, r, &t);
        EXPECT_EQ(r, Rot("x,-y,-z"));
        EXPECT_FLOAT_EQ(t[2], 0.5f);
    }
}
