// Ombrix generator lines: the library call each line makes (routine, text,
// mode, setting), and the fatal messages of lines that make none.
#include <gtest/gtest.h>

#include "programs/ombrix/ombrix_group.h"

using namespace vtlo;

namespace {

// When dbase is true the line leads to the database routine, with a mode and perhaps a setting;
// otherwise the text is passed alone and mode stays empty.
struct Line_Case {
    const char* line;
    bool dbase;
    const char* text;
    const char* mode;
    const char* setting;  // nullptr: none
};

TEST(GeneratorLine, CallMade) {
    // The kind word is read in any case. The text of hall, spgr and gen is lowered, while mhall,
    // shub, ssg and uni keep theirs. The text ends at "::" but keeps the blank before it, so "P
    // 21/c ::" gives "p 21/c ". The kind uni appends " UNI".
    const std::vector<Line_Case> cases = {
        {"generator HALL -P 2ybc", false, "-p 2ybc", "", nullptr},
        {"  Generator   hall    -C 2yc  ", false, "-c 2yc", "", nullptr},
        {"GENERATOR SpGr P 21/c ::  ", false, "p 21/c ", "", nullptr},
        {"generator spaceg 14", false, "14", "", nullptr},
        {"generator Gen x+1/2,-y,z;-X,Y,-Z", false, "x+1/2,-y,z;-x,y,-z", "", nullptr},
        {"generator mhall P 2C 2'", false, "P 2C 2'", "", nullptr},
        {"generator shub P_C2/c", true, "P_C2/c", "shubn", nullptr},
        {"generator Shub P_c2/c :: A,B,C;1/2,0,0 ", true, "P_c2/c ", "shubn", "a,b,c;1/2,0,0"},
        {"generator SSG P2/m(a0g)00 :: a,b,c,d;0,0,0,0", true, "P2/m(a0g)00 ", "super", "a,b,c,d;0,0,0,0"},
        {"generator super 2.1.1.1", true, "2.1.1.1", "super", nullptr},
        {"generator sspg P-1(abg)0", true, "P-1(abg)0", "super", nullptr},
        {"generator uni P2_1'/c", false, "P2_1'/c UNI", "", nullptr},
    };
    for (const Line_Case& c : cases) {
        SCOPED_TRACE(c.line);
        OMBRIX_GROUP_CALL call = parse_generator_line(c.line);
        // Nothing else in the call is looked at unless the line was accepted; the parser's own
        // message is shown if it was not.
        ASSERT_TRUE(call.ok) << call.error;
        EXPECT_EQ(call.dbase, c.dbase);
        EXPECT_EQ(call.text, c.text);
        EXPECT_EQ(call.mode, c.mode);
        // The setting is compared for database calls alone. There an absent setting must be an
        // empty optional, not an empty text.
        if (c.setting && c.dbase) {
            ASSERT_TRUE(call.setting.has_value());
            EXPECT_EQ(*call.setting, c.setting);
        } else if (c.dbase) {
            EXPECT_FALSE(call.setting.has_value());
        }
    }
}

const char* const Setting_Refused =
    "get_group: error parsing generator. A setting after \"::\" is taken for the kinds SHUB, SSG, SUPER and SSPG "
    "only";

const char* const No_Group = "get_group: the generator line gives no group";

TEST(GeneratorLine, NoCall) {
    // The kind word is checked before the group, and the message quotes an unknown one in
    // capitals. A "::" with nothing after it is no setting, so "generator SPGR :: " fails for its
    // missing group.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"generator", "get_group: error parsing generator."},
        {"generator   ", "get_group: error parsing generator."},
        {"generator hal -p 1", "get_group: error parsing generator. Keyword HAL unknown"},
        {"generator Spgroup P 1", "get_group: error parsing generator. Keyword SPGROUP unknown"},
        // a setting the group would not be put in (it was dropped silently)
        {"GENERATOR SpGr P 21/c :: a,b,c", Setting_Refused},
        {"generator hall -P 2ybc :: c,a,b;0,0,0", Setting_Refused},
        {"generator gen x,y,z;-x,-y,-z :: a,b,c;1/4,0,0", Setting_Refused},
        {"generator uni P2_1'/c :: a,b,c;0,0,0", Setting_Refused},
        // a kind word and no group: one plain line (an empty SPGR gave the
        // library's "len_trim(Str) <= 0 .and. n_gen <= 0")
        {"generator hall", No_Group},
        {"generator SPGR    ", No_Group},
        {"generator spgr \t ", No_Group},
        {"generator shub ", No_Group},
        {"generator SPGR :: ", No_Group},
    };
    for (const auto& [line, msg] : cases) {
        OMBRIX_GROUP_CALL call = parse_generator_line(line);
        EXPECT_FALSE(call.ok) << line;
        EXPECT_EQ(call.error, msg) << line;
    }
}

}  // namespace
