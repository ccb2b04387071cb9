// Magnetic point-group symbols made from BNS space-group symbols.
#include <gtest/gtest.h>

#include <string>

#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

TEST(PointGroupOfSymbol, SymbolsOfEachKind) {
    struct Case {
        const char* symbol;
        int32_t type;
        const char* expected;
    };
    const Case cases[] = {
        {"P2_1/c", 1, "2/m"},
        {"Pnma", 1, "mmm"},
        {"P2_1'/c'", 3, "2'/m'"},
        {"P_b2_1/m", 4, "2/m1'"},
        {"P2_11'", 2, "21'"},
        {"Fd-3m", 1, "m-3m"},
        {"Ia-3d", 1, "m-3m"},
        {"P6_3/mmc", 1, "6/mmm"},
        {"Cc'c'e", 3, "m'm'm"},
        {"Pbcn", 1, "mmm"},
        {"I4_1/a'", 3, "4/m'"},
        {"P4_22_12", 1, "422"},  // two screw axes
        {"P_I4_2/n", 4, "4/m1'"},
        {"P2_1/c   ", 1, "2/m"},  // trailing blanks of a padded field
        {"P 21/c", 1, "21/m"},    // no underscore: both digits kept, blanks dropped
        {"PNMA", 1, "NMA"},       // upper-case letters are not glides
        {"P2_", 1, "2"},          // a final underscore blanks only itself
        {"", 1, ""},
        {"   ", 1, ""},
        {"P", 1, ""},
        {"", 4, "1'"},
        {"P_c", 4, "1'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Point_Group_Of_Symbol(c.symbol, c.type), c.expected) << c.symbol << " type " << c.type;
}
