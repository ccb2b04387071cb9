// Rotation types, the lookup in the table of 36 rotations, Laue class and
// point group, crystal system, the symbols by number, the Hermann-Mauguin
// syntax check and the symbol tables of the older symmetry module. The
// classes of every setting of gemmi's table and the rotation types against
// cctbx are in tests/python/legacy/crystallographic_symmetry/test_legacy_symmetry.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

using namespace vtlo_legacy;

namespace {

// Gives the message without its trailing blanks, so that the tests compare plain texts and an
// empty message equals "".
std::string Message() { return std::string(legacy_symm_error_mess.Trimmed()); }

// Only the rotation is wanted, so no place for a translation is passed. The error flag is not
// looked at: texts such as "2x,y,z", which are no crystallographic rotation, are read here on
// purpose.
Legacy_Rot Read(const std::string& text) {
    Legacy_Rot r{};
    Legacy_Read_Xsym(text, 1, r, nullptr, false);
    return r;
}

// Keeps the order of the texts, so a list that begins with "x,y,z" has the identity as its first
// matrix.
std::vector<Legacy_Rot> Reads(const std::vector<std::string>& texts) {
    std::vector<Legacy_Rot> out;
    for (const std::string& t : texts) out.push_back(Read(t));
    return out;
}

// Fills just the fields set here and the rotations of the operators. Translations, symbols and
// multip are left at their defaults, so a routine that is tested with this record must draw its
// result from rotations, centring of inversion and axes alone. The operators count from 1, the
// texts from 0.
SPACE_GROUP_TYPE Group(const std::vector<std::string>& texts, int32_t centred, bool hexagonal) {
    SPACE_GROUP_TYPE g;
    g.centred = centred;
    g.hexagonal = hexagonal;
    g.numops = static_cast<int32_t>(texts.size());
    g.symop.Allocate(g.numops);
    for (int32_t k = 1; k <= g.numops; ++k) g.symop(k).rot = Read(texts[static_cast<std::size_t>(k - 1)]);
    return g;
}

std::pair<std::string, std::string> Classes(const SPACE_GROUP_TYPE& g) {
    // The outputs start with a text that is no symbol. An empty result then proves that the
    // routine blanked them, where a variable that began blank would prove nothing.
    vtlo::Fixed_String laue(5, "xx"), pg(5, "yy");
    Legacy_Laue_And_Point_Group(g, laue, pg);
    return {std::string(laue.Trimmed()), std::string(pg.Trimmed())};
}

// A direction array from three rows of four characters.
Legacy_HM_Directions Dirs(const std::string& a, const std::string& b, const std::string& c) {
    // The first index is the direction and the second the character within it. A text shorter than
    // four characters is filled with blanks, and a longer one loses what follows the fourth.
    Legacy_HM_Directions s{};
    const std::string rows[3] = {a, b, c};
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t p = 0; p < 4; ++p) s[d][p] = p < rows[d].size() ? rows[d][p] : ' ';
    return s;
}

}  // namespace

TEST(SymmetryClasses, RotationTypesFromTraceAndDeterminant) {
    struct Case {
        std::string text;
        int32_t type;
    };
    // Trace and determinant fix the type: "x-y,x,z" has trace 1 + 0 + 1 = 2 and determinant 1, a
    // 6-fold, and "-x+y,-x,-z" has trace -2 and determinant -1, its negative, -6. "2x,y,z" has
    // determinant 2 and gets 0, the value for no rotation. The last two rows are mirrors with an
    // element off the diagonal, which does not alter either number.
    const Case cases[] = {
        {"x,y,z", 1},     {"-x,-y,z", 2},   {"z,x,y", 3},      {"-y,x,z", 4},    {"x-y,x,z", 6},
        {"-x,-y,-z", -1}, {"-x,y,z", -2},   {"-z,-x,-y", -3},  {"y,-x,-z", -4},  {"-x+y,-x,-z", -6},
        {"2x,y,z", 0},    {"x,y,-z+y", -2}, {"-x,y,z+x", -2},
    };
    for (const Case& c : cases) EXPECT_EQ(Legacy_Rotation_Type(Read(c.text)), c.type) << c.text;
    // trace 2 with determinant -1, trace 3 with determinant -1, trace -3 with determinant 1
    EXPECT_EQ(Legacy_Rotation_Type(Legacy_Rot::Rows({{{1, 0, 0}, {0, 2, 1}, {0, 1, -1}}})), 0);
    // The lower block gives 1*1 - 1*2 = -1, so the determinant alone would pass. It is the trace
    // of 3 that fits no improper rotation.
    EXPECT_EQ(Legacy_Rotation_Type(Legacy_Rot::Rows({{{1, 0, 0}, {0, 1, 1}, {0, 2, 1}}})), 0);
    EXPECT_EQ(Legacy_Rotation_Type(Legacy_Rot::Rows({{{-1, 0, 0}, {0, -1, 1}, {0, -2, -1}}})), 0);
}

TEST(SymmetryClasses, LookupInTheTableOfRotations) {
    // The array counts from 0 and the numbers that the lookup returns count from 1: t[25] is
    // rotation 26.
    const auto& t = legacy_rot_mat();
    EXPECT_EQ(t[0], Read("x,y,z"));
    EXPECT_EQ(t[25], Read("-y,x-y,z"));
    EXPECT_EQ(t[35], Read("x,x-y,-z"));
    struct Case {
        std::string text;
        int32_t first, last, num;
        std::string message;
    };
    const std::string Try = " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group ";
    // A negative number means that the negated matrix was found: "-x,y,z" is minus rotation 4. The
    // identity stands in the table twice, as 1 and as 25, and the first match inside the range is
    // returned, so the range 1 to 36 gives 1 and 25 to 36 gives 25. The message names a single
    // space group only for the ranges 1 to 24 and 25 to 36. The range 2 to 24 already gets the
    // text with both.
    const Case cases[] = {
        {"-x,y,z", 1, 24, -4, ""},
        {"x,y,z", 25, 36, 25, ""},
        {"x,y,z", 1, 36, 1, ""},
        {"-y,-x,-z", 25, 36, 34, ""},
        {"y,x,z", 25, 36, -34, ""},
        {"-z,-y,-x", 1, 24, 24, ""},
        {"-y,x-y,z", 1, 24, 0, Try + "P m -3 m"},
        {"y,z,x", 25, 36, 0, Try + "P 6/m m m"},
        {"x+y,y,z", 1, 36, 0, Try + "P m -3 m or P 6/m m m"},
        {"x+y,y,z", 2, 24, 0, Try + "P m -3 m or P 6/m m m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is no number of the table, so an output that was not written would show.
        int32_t num = 99;
        // The old error checks two things at once: a hit has to clear it, and a miss has to
        // replace its text.
        Legacy_Set_Symmetry_Error("old");
        Legacy_Check_Rotation_Part(Read(c.text), c.first, c.last, num);
        EXPECT_EQ(num, c.num);
        // 0 is the only value for not found, and it goes together with the error flag.
        EXPECT_EQ(legacy_symm_error, c.num == 0);
        EXPECT_EQ(Message(), c.message);
    }
}

TEST(SymmetryClasses, LaueClassAndPointGroup) {
    struct Case {
        std::string name;
        std::vector<std::string> ops;
        int32_t centred;
        bool hexagonal;
        std::string laue, pg;
    };
    // The third value is 1 without an inversion, 2 with one at the origin and 0 with one
    // elsewhere. For 0 and 2 the list holds only half of the group, so P -3 1 m may be given by
    // its mirrors or by its 2-folds and has to get the same names. The order of the axes counts:
    // mm2, 2mm and m2m differ only in the direction of the 2-fold, and 312 and 32 only in whether
    // "-y,-x,-z" or "y,x,-z" is present.
    const Case cases[] = {
        {"P 1", {"x,y,z"}, 1, false, "-1", "1"},
        {"P -1", {"x,y,z"}, 2, false, "-1", "-1"},
        {"P -1 off the origin", {"x,y,z"}, 0, false, "-1", "-1"},
        {"P 2", {"x,y,z", "-x,y,-z"}, 1, false, "2/m", "2"},
        {"P m", {"x,y,z", "x,-y,z"}, 1, false, "2/m", "m"},
        {"P 2 2 2", {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 1, false, "mmm", "222"},
        {"P m m 2", {"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}, 1, false, "mmm", "mm2"},
        {"P 2 m m", {"x,y,z", "x,-y,-z", "x,-y,z", "x,y,-z"}, 1, false, "mmm", "2mm"},
        {"P m 2 m", {"x,y,z", "-x,y,-z", "-x,y,z", "x,y,-z"}, 1, false, "mmm", "m2m"},
        {"P 4", {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}, 1, false, "4/m", "4"},
        {"P -4", {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z"}, 1, false, "4/m", "-4"},
        {"P -4 m 2", {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "-x,y,z", "x,-y,z", "-y,-x,z", "y,x,z"}, 1, false,
         "4/mmm", "-4m2"},
        {"P -4 2 m", {"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z", "x,-y,-z", "-x,y,-z", "-y,-x,z", "y,x,z"}, 1, false,
         "4/mmm", "-42m"},
        {"P 4 2 2", {"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z", "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"}, 1, false,
         "4/mmm", "422"},
        {"P 4 m m", {"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z", "x,-y,z", "-x,y,z", "-y,-x,z", "y,x,z"}, 1, false,
         "4/mmm", "4mm"},
        {"P 3", {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 1, true, "-3", "3"},
        {"P 3 1 2", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 1, true, "-31m", "312"},
        {"P 3 2 1", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}, 1, true, "-3m", "32"},
        {"P 3 m 1", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"}, 1, true, "-3m", "3m"},
        {"P 3 1 m", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"}, 1, true, "-31m", "31m"},
        {"P -3 1 m (mirrors)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,z", "x-y,-y,z", "-x,-x+y,z"}, 2, true,
         "-31m", "-31m"},
        {"P -3 1 m (2-folds)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}, 2, true,
         "-31m", "-31m"},
        {"P -3 m 1 (2-folds)", {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"}, 2, true,
         "-3m", "-3m"},
        {"R 3 2 :R", {"x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x"}, 1, false, "-3m", "32"},
        {"P 6", {"x,y,z", "x-y,x,z", "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z"}, 1, true, "6/m", "6"},
        {"P -6 m 2",
         {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z",
          "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"},
         1, true, "6/mmm", "-6m2"},
        {"P -6 2 m",
         {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x,y,-z", "-y,x-y,-z", "-x+y,-x,-z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z",
          "y,x,z", "x-y,-y,z", "-x,-x+y,z"},
         1, true, "6/mmm", "-62m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Legacy_Set_Symmetry_Error("old");
        // Both names are compared as a pair, so a failure prints the Laue class and the point
        // group together.
        EXPECT_EQ(Classes(Group(c.ops, c.centred, c.hexagonal)), std::make_pair(c.laue, c.pg));
        EXPECT_FALSE(legacy_symm_error) << Message();
    }
}

TEST(SymmetryClasses, LaueClassAndPointGroupFailures) {
    // A record as it is constructed, without any operator: the routine has to refuse it with an
    // error, not name it triclinic.
    SPACE_GROUP_TYPE empty;
    EXPECT_EQ(Classes(empty), std::make_pair(std::string(), std::string()));
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(), " No symmetry operators are given");

    // One operator that is no rotation is enough to blank both names, although the identity and
    // the 2-fold around it are valid.
    EXPECT_EQ(Classes(Group({"x,y,z", "2x,y,z", "-x,-y,z"}, 1, false)), std::make_pair(std::string(), std::string()));
    EXPECT_EQ(Message(), " Rotation Not Determined");

    // A trigonal group on rhombohedral axes flagged hexagonal: the 2-fold is no
    // rotation of 6/mmm, the names are still written and the error stays set.
    EXPECT_EQ(Classes(Group({"x,y,z", "z,x,y", "y,z,x", "-x,-z,-y", "-y,-x,-z", "-z,-y,-x"}, 1, true)),
              std::make_pair(std::string("-3m"), std::string("32")));
    // Filled names are therefore no sign of success, and a caller has to look at the flag as well.
    EXPECT_TRUE(legacy_symm_error);
    EXPECT_EQ(Message(),
              " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P 6/m m m");
}

TEST(SymmetryClasses, CrystalSystemFromRotations) {
    struct Case {
        std::vector<std::string> ops;
        int32_t system;
        char letter;
    };
    // The list decides by its rotations, proper or not: one 2-fold and one mirror both give
    // monoclinic, and -4 counts like 4. Systems 5 and 6 share the letter 'h', so only the number
    // tells trigonal from hexagonal.
    const Case cases[] = {
        {{"x,y,z"}, 1, 'a'},
        {{"x,y,z", "-x,-y,-z"}, 1, 'a'},
        {{"x,y,z", "-x,y,-z"}, 2, 'm'},
        {{"x,y,z", "x,y,-z"}, 2, 'm'},
        {{"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 3, 'o'},
        {{"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, 3, 'o'},
        {{"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z"}, 4, 't'},
        {{"x,y,z", "-x,-y,z", "y,-x,-z", "-y,x,-z"}, 4, 't'},
        {{"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 5, 'h'},
        {{"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,x,z", "y,-x+y,z", "-x,-y,z"}, 6, 'h'},
        {{"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y", "y,z,x", "-y,z,-x",
          "y,-z,-x", "-y,-z,x"},
         7, 'c'},
    };
    for (const Case& c : cases) {
        int32_t system = 0;
        char letter = ' ';
        // r lives in a variable of its own because its size is passed as the count beside it.
        const std::vector<Legacy_Rot> r = Reads(c.ops);
        Legacy_Crystal_System_From_Rotations(static_cast<int32_t>(r.size()), r, system, letter);
        EXPECT_EQ(system, c.system) << c.ops.size();
        EXPECT_EQ(letter, c.letter);

        // The same operators again, as texts. The array counts from 1, which is why k + 1 is
        // written.
        vtlo::Fixed_String_Array texts(c.ops.size(), 40);
        for (std::size_t k = 0; k < c.ops.size(); ++k) texts(k + 1) = c.ops[k];
        // Set back to 0, or the number left by the call with matrices would pass for a result of
        // the call with texts.
        system = 0;
        Legacy_Crystal_System_From_Texts(static_cast<int32_t>(c.ops.size()), texts, system, letter);
        EXPECT_EQ(system, c.system);
    }

    // The 48 operators of m-3m are not a reduced list: triclinic by the counts.
    std::vector<Legacy_Rot> full;
    // Every rotation is followed by its negative, which makes 2 * 24 = 48 matrices.
    for (std::size_t k = 0; k < 24; ++k) {
        full.push_back(legacy_rot_mat()[k]);
        // A copy, because the table itself is shared and the negation below works in place.
        Legacy_Rot m = legacy_rot_mat()[k];
        for (int32_t& e : m.e) e = -e;
        full.push_back(m);
    }
    int32_t system = 0;
    char letter = ' ';
    Legacy_Crystal_System_From_Rotations(48, full, system, letter);
    EXPECT_EQ(system, 1);
    EXPECT_EQ(letter, 'a');

    // No crystallographic rotation: the outputs stay, the error does not clear earlier state.
    for (const std::string bad : {"2x,y,z", "x,y,2z"}) {
        // 9 and 'q' are no valid results, so finding them again afterwards proves that the outputs
        // were not touched.
        system = 9;
        letter = 'q';
        // Cleared in every turn, or the error of the first bad operator would pass for that of the
        // second.
        Legacy_Clear_Symmetry_Error();
        const std::vector<Legacy_Rot> r = Reads({"x,y,z", bad});
        Legacy_Crystal_System_From_Rotations(2, r, system, letter);
        EXPECT_EQ(system, 9) << bad;
        EXPECT_EQ(letter, 'q');
        EXPECT_TRUE(legacy_symm_error);
        EXPECT_EQ(Message(), " Axes rotation wrong");
    }
    // trace 3 with determinant -1
    const std::vector<Legacy_Rot> r = {Legacy_Rot::Rows({{{1, 0, 0}, {0, 1, 1}, {0, 2, 1}}})};
    // Only the number is checked for this matrix. The error flag is still set from the loop above
    // and would prove nothing.
    system = 9;
    Legacy_Crystal_System_From_Rotations(1, r, system, letter);
    EXPECT_EQ(system, 9);
}

TEST(SymmetryClasses, SymbolsByNumber) {
    struct Case {
        bool laue;
        int32_t number;
        std::string text;  // the 5-character result, or empty when refused
    };
    // The valid numbers run from 1 to 16 for the Laue classes and from 1 to 41 for the point
    // groups. The ends of both ranges are here, with the numbers just outside them.
    const Case cases[] = {
        {true, 1, "-1   "},  {true, 5, "4/mmm"},  {true, 6, "-3 R "}, {true, 16, "m3m  "}, {true, 0, ""},
        {true, 17, ""},      {false, 28, "-6   "}, {false, 41, "m3m  "}, {false, 1, "1    "}, {false, 42, ""},
        {false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Holds "kept " once padded to its five characters, so a refused number can be seen to
        // leave the old text in place.
        vtlo::Fixed_String s(5, "kept");
        Legacy_Set_Symmetry_Error("old");
        if (c.laue) Legacy_Laue_Symbol(c.number, s);
        else Legacy_Point_Group_Symbol(c.number, s);
        // An empty text in the table marks a number that must be refused. No valid symbol is
        // empty, so the two cannot be mixed up.
        if (c.text.empty()) {
            EXPECT_TRUE(legacy_symm_error);
            EXPECT_EQ(Message(), c.laue ? " Laue Number Incorrect" : " Point Group Number Incorrect");
            EXPECT_EQ(s.Str(), "kept ");
        } else {
            EXPECT_FALSE(legacy_symm_error);
            EXPECT_EQ(Message(), "");
            EXPECT_EQ(s.Str(), c.text);
        }
    }
    // The width of the result is that of the variable handed in. A narrow one cuts without an
    // error, and the cut text can be another valid symbol: "4/mmm" becomes "4/m". A wide one is
    // filled with blanks.
    vtlo::Fixed_String shorter(3), longer(8);
    Legacy_Laue_Symbol(5, shorter);
    EXPECT_EQ(shorter.Str(), "4/m");
    Legacy_Point_Group_Symbol(34, longer);
    EXPECT_EQ(longer.Str(), "6/mmm   ");
}

TEST(SymmetryClasses, HermannMauguinSyntaxCheck) {
    // The message holds a carriage return between its two parts, which Trimmed() does not remove
    // since it is not at the end.
    const std::string Cr = "\r";
    struct Case {
        Legacy_HM_Directions s;
        std::string message;
    };
    // The letters have to be capitals: "M" passes and "m" is refused. A second digit is a screw
    // axis only when it is smaller than the first, so 21, 42 and 65 pass and 23 does not.
    const Case cases[] = {
        {Dirs("4/M", "M", "M"), ""},
        {Dirs("42/N", "2/M", "21/C"), ""},
        {Dirs("65", "2", "2"), ""},
        {Dirs("21", "42", "65"), ""},
        {Dirs("4M", "", ""), " A rotation axis cannot be immediately followed by a plane" + Cr +
                                 " within the same symmetry direction"},
        {Dirs("M4", "", ""), " A mirror plane cannot be immediately followed by a rotation axis" + Cr +
                                 " within the same symmetry direction"},
        {Dirs("5", "", ""), " The fivefold axis is not allowed"},
        {Dirs("2/M/", "", ""), " The symbol: / has been repeated within the same symmetry direction"},
        {Dirs("2/MC", "", ""), " There is more than one plane within the same symmetry direction"},
        {Dirs("23", "", ""), " Screw axis: 2 3 not allowed"},
        {Dirs("m", "", ""), " The symbol: m is not allowed"},
        {Dirs("2", "2", "2/m"), " The symbol: m is not allowed"},
        // the first fault in the order of the checks, not the first faulty row
        {Dirs("4M", "", "Q"), " The symbol: Q is not allowed"},
        {Dirs("2/MC", "23", "M4"), " A mirror plane cannot be immediately followed by a rotation axis" + Cr +
                                       " within the same symmetry direction"},
        {Dirs("23", "2/MC", ""), " There is more than one plane within the same symmetry direction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A copy from before the call, for the comparison below that shows the check does not
        // alter its argument.
        const Legacy_HM_Directions before = c.s;
        Legacy_Set_Symmetry_Error("old");
        Legacy_Check_HM_Syntax(c.s);
        // An empty message in the table stands for a valid symbol, for which the old error must
        // also be cleared.
        EXPECT_EQ(legacy_symm_error, !c.message.empty());
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(c.s, before);
    }
}

TEST(SymmetryClasses, SymbolTablesAndPredicates) {
    const std::pair<std::string, int32_t> laue[] = {{"  m3m", 14}, {"6/mmm", 12}, {"-3m", 0}, {"-3m1", 9},
                                                   {"-3m R", 7},  {"m3", 13},    {"-1", 1},  {"M-3M", 0}};
    // Leading blanks do not count, but case does: "  m3m" is 14 and "M-3M" is 0. "-3m" on its own
    // is 0 as well, since the table wants the axes named, "-3m1" or "-3m R".
    for (const auto& [s, n] : laue) EXPECT_EQ(Legacy_Laue_Num(s), n) << s;
    const std::pair<std::string, int32_t> pg[] = {{"-3m1", 23}, {"m3", 36}, {"mmm", 10},  {"MMM", 0},
                                                 {"m3m", 39},  {"-6", 28}, {" 4mm", 15}, {"-3m1 x", 23}};
    // Here the characters that follow a known symbol after a blank are ignored: "-3m1 x" gives the
    // same number as "-3m1".
    for (const auto& [s, n] : pg) EXPECT_EQ(Legacy_Point_Group_Num(s), n) << s;

    EXPECT_TRUE(Legacy_Is_Digit("7"));
    EXPECT_FALSE(Legacy_Is_Digit("a"));
    // A longer text is not refused as such: "13" fails, while "12" passes. A true result therefore
    // does not mean that the text is a single character.
    EXPECT_FALSE(Legacy_Is_Digit("13"));
    EXPECT_TRUE(Legacy_Is_Digit("12"));
    // A trailing blank does no harm, and of the digits tried here only 6 counts as the order of an
    // axis.
    EXPECT_TRUE(Legacy_Is_Rotation_Digit("6 "));
    EXPECT_FALSE(Legacy_Is_Rotation_Digit("7"));
    EXPECT_FALSE(Legacy_Is_Rotation_Digit("0"));
    EXPECT_TRUE(Legacy_Is_Plane_Letter("N"));
    // Planes are recognised by capitals only, while the axis letters below pass in either case.
    EXPECT_FALSE(Legacy_Is_Plane_Letter("m"));
    EXPECT_FALSE(Legacy_Is_Plane_Letter("P"));
    EXPECT_TRUE(Legacy_Is_Axis_Letter("Y"));
    EXPECT_TRUE(Legacy_Is_Axis_Letter("z"));
    EXPECT_FALSE(Legacy_Is_Axis_Letter("w"));
    EXPECT_FALSE(Legacy_Is_Axis_Letter("xy"));
}

TEST(SymmetryClasses, LatticeLetterFromCentringVectors) {
    struct Case {
        std::vector<Legacy_Tr> v;
        std::string letter;
    };
    const float h = 0.5f, t1 = 1.0f / 3, t2 = 2.0f / 3;
    const Case cases[] = {
        {{{h, h, 0}}, "C"},
        {{{0, h, h}, {h, 0, h}, {h, h, 0}}, "F"},
        {{{0, h, h}, {h, 0, h}}, "F"},
        {{{t2, t1, t1}, {t1, t2, t2}}, "R"},
        {{{h, h, h}, {0, 0, h}}, "Z"},
        {{{h, h, h}, {h, h, 0}, {0, h, h}, {h, 0, h}}, "Z"},
        {{}, "P"},
        {{{0, -h, h}}, "Z"},
        {{{0, 0, 0}}, "Z"},
        {{{0, h, h}, {h, h, h}}, "I"},
        {{{h, h, h}, {t2, t1, t1}}, "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter + " " + std::to_string(c.v.size()));
        // The matrix gets one column even when there is no vector. The count passed to the routine
        // is still 0 then, so that column does not count as a centring vector.
        vtlo::Col_Matrix<float> m(3, c.v.empty() ? 1 : static_cast<int>(c.v.size()));
        // The vectors count from 0 and the matrix from 1 in both directions, one vector to a
        // column.
        for (std::size_t j = 0; j < c.v.size(); ++j)
            for (int i = 1; i <= 3; ++i) m(i, static_cast<int>(j + 1)) = c.v[j][static_cast<std::size_t>(i - 1)];
        vtlo::Fixed_String letter(1);
        Legacy_Lattice_Symbol_From_Vectors(static_cast<int32_t>(c.v.size()), m, letter);
        EXPECT_EQ(letter.Str(), c.letter);
    }
}
