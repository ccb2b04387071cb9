// Symmetry-element symbols of single operators, their location texts, and
// the operators matched to the directional symbols of a group's
// Hermann-Mauguin symbol. The sweep over every operator of gemmi's settings
// against cctbx is in tests/python/legacy/crystallographic_symmetry/test_legacy_symmetry_elements.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"

using namespace vtlo_legacy;

namespace {

// Rotation and translation both matter here, since glides, screws and the location come from the
// translation. The result is trimmed from 60 characters.
std::string Symbol(const std::string& text) {
    SYM_OPER_TYPE op;
    Legacy_Read_Xsym(text, 1, op.rot, &op.tr, false);
    vtlo::Fixed_String out(60);
    Legacy_Symmetry_Element_Symbol(op.rot, op.tr, out);
    EXPECT_FALSE(legacy_symm_error);
    return std::string(out.Trimmed());
}

TEST(Element_Symbols, Pinned_Operators) {
    // The location is what the operator leaves fixed: for "-x+1/2,-y,z" the condition x = 1/2 - x
    // gives 1/4, hence "2 1/4,0,z". What cannot be moved away by a choice of origin is written in
    // brackets, as (0,0,1/2) for the screw axis. For "-y,x+1/2,z+1/4" the fixed x = -y and y = x +
    // 1/2 give -1/4 and 1/4, with (0,0,1/4) left along the axis.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x,y,z+0.0005", "1"},
        {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
        {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
        {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
        {"-x+1/2,-y,z", "2 1/4,0,z"},
        {"-y,x,z", "4+ 0,0,z"},
        {"y,-x,z", "4- 0,0,z"},
        {"-y,x+1/2,z+1/4", "4+ (0,0,1/4) -1/4,1/4,z"},
        {"-x+1/2,y,z", "m 1/4,y,z"},
        {"-x,y+1/2,z", "b 0,y,z"},
        {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
        {"x-1/2,-y,z", "g (-1/2,0,0) x,0,z"},  // G = (-1, 0, 0): a glide, not m
        {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
        {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
        {"z,x,y", "3+ x,x,x"},
        {"y,x,-z", "2 x,x,0"},
        {"y+1/4,x+1/4,z+1/4", "d (1/4,1/4,1/4) x,x,z"},
    };
    for (const auto& [op, want] : cases) EXPECT_EQ(Symbol(op), want) << op;
}

TEST(Element_Symbols, No_Rotation_Gives_Blank_And_Clears_The_Error) {
    Legacy_Set_Symmetry_Error(" stale");
    // Determinant 2, so it is no symmetry rotation at all.
    Legacy_Rot r = Legacy_Rot::Rows({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    vtlo::Fixed_String out(60);
    // Old text in the output shows that the routine blanks it and does not merely leave it alone.
    out = "old";
    Legacy_Symmetry_Element_Symbol(r, {0, 0, 0}, out);
    EXPECT_TRUE(out.Blank());
    // No error is raised for such a matrix, so the blank symbol is all that a caller gets to see.
    EXPECT_FALSE(legacy_symm_error);
}

TEST(Element_Symbols, Location_Strings) {
    struct Case {
        Legacy_Tr p, d;
        std::array<int32_t, 3> ix;
        const char* want;
    };
    // p is a point, d a direction and ix the letter used for each coordinate: 1, 2, 3 for x, y, z
    // and 0 for none. (1/4,0,0) with direction (-1,0,1) and letters (1,0,3) gives "-x+1/4,0,z".
    // Where d holds a half it is doubled first, (1/2,1,0) to (1,2,0), to keep whole factors.
    const std::vector<Case> cases = {
        {{0, 0, 0.25f}, {1, 1, 0}, {1, 1, 0}, "x,x,1/4"},
        {{0.25f, 0, 0}, {-1, 0, 1}, {1, 0, 3}, "-x+1/4,0,z"},
        {{0.5f, 0.5f, 0}, {0, 0, 0}, {0, 0, 0}, "1/2,1/2,0"},
        {{0, 0, 0}, {0.5f, 1, 0}, {2, 2, 0}, "y,2y,0"},  // a half doubles d
        {{0, -0.5f, 0}, {2, 1, 0}, {2, 2, 0}, "2y,y-1/2,0"},
    };
    for (const Case& c : cases) {
        vtlo::Fixed_String out(40);
        Legacy_Location_String(c.p, c.d, c.ix, out);
        EXPECT_EQ(std::string(out.Trimmed()), c.want);
    }
    // Too narrow for "x,x,1/4". The text is cut without notice, and "x,x,1" reads like a different
    // location.
    vtlo::Fixed_String short_out(5);
    Legacy_Location_String({0, 0, 0.25f}, {1, 1, 0}, {1, 1, 0}, short_out);
    EXPECT_EQ(std::string(short_out.View()), "x,x,1");
}

// Fills the symbol, the operator count and the operator texts. symop stays unallocated, so the
// matching can only work from the texts.
SPACE_GROUP_TYPE Group(const char* symbol, const std::vector<std::string>& texts) {
    SPACE_GROUP_TYPE g;
    g.spg_symb = symbol;
    g.multip = static_cast<int32_t>(texts.size());
    g.symb_op.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) g.symb_op(k) = texts[static_cast<std::size_t>(k - 1)];
    return g;
}

TEST(Element_Symbols, Generators_From_HM_Symbols) {
    struct Case {
        SPACE_GROUP_TYPE g;
        int32_t count;
        std::vector<int32_t> numbers;
    };
    // The count is that of the directional symbols, not of the matches: P 2 2 2 with one operator
    // gives 3 with the numbers 0, 0, 0. The numbers are positions in the operator list, counted
    // from 1: in P 1 21/c 1 the 2 is the screw axis and the 4 the glide plane.
    const std::vector<Case> cases = {
        {Group("P 1 21/c 1", {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}), 2, {2, 4}},
        {Group("P 4/n :2", {"x,y,z", "-x+1/2,-y+1/2,z", "-y+1/2,x,z", "y,-x+1/2,z", "-x,-y,-z", "x+1/2,y+1/2,-z",
                            "y+1/2,-x,-z", "-y,x+1/2,-z"}),
         2, {3, 6}},
        {Group("P 1", {"x,y,z"}), 0, {}},
        {Group("P 2 2 2", {"x,y,z"}), 3, {0, 0, 0}},  // multip 1: nothing matched
        {Group("P m m 2", {"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}), 3, {3, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.g.spg_symb.View()));
        vtlo::Fixed_String_Array texts(6, 40);
        // Starts at -1, so the zeros expected after the last symbol must have been written by the
        // routine.
        std::vector<int32_t> numbers(6, -1);
        int32_t count = -1;
        Legacy_Generators_From_HM_Symbol(c.g, texts, numbers, count);
        EXPECT_EQ(count, c.count);
        for (std::size_t k = 0; k < c.numbers.size(); ++k) {
            EXPECT_EQ(numbers[k], c.numbers[k]);
            // Number 0 means that no operator was matched, and its text then has to be blank.
            const std::string want = c.numbers[k] ? std::string(c.g.symb_op(c.numbers[k]).Trimmed()) : "";
            EXPECT_EQ(std::string(texts(k + 1).Trimmed()), want);
        }
        // The rest of the six entries is checked too, as a caller may read the array without
        // looking at the count.
        for (std::size_t k = c.numbers.size(); k < 6; ++k) EXPECT_EQ(numbers[k], 0);
    }
}

}  // namespace
