// Multiplicity of positions in groups built from generator texts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {
SPG_TYPE group(const std::string& gens) {
    SPG_TYPE g;
    Clear_Error();
    Set_Group_From_Gen_String(gens, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << gens << ": " << Lib_Error.msg;
    return g;
}
}  // namespace

TEST(PositionMultiplicity, PointsOfSeveralGroups) {
    struct Case {
        const char* gens;
        std::array<float, 3> pos;
        int32_t expected;
    };
    const Case cases[] = {
        {"x,y,z", {0.1f, 0.2f, 0.3f}, 1},
        {"-x,-y,-z", {0, 0, 0}, 1},
        {"-x,-y,-z", {0.5f, 0.5f, 0}, 1},
        {"-x,-y,-z", {0.1f, 0.2f, 0.3f}, 2},
        // C 2/c: 8 operators, the centring halves the count.
        {"x+1/2,y+1/2,z;-x,y,-z+1/2;-x,-y,-z", {0.1f, 0.2f, 0.3f}, 4},
        {"x+1/2,y+1/2,z;-x,y,-z+1/2;-x,-y,-z", {0, 0, 0}, 2},
        {"x+1/2,y+1/2,z;-x,y,-z+1/2;-x,-y,-z", {0, 0.3f, 0.25f}, 2},
        {"x+1/2,y+1/2,z;-x,y,-z+1/2;-x,-y,-z", {0.25f, 0.25f, 0}, 2},
        // P m -3 m
        {"-x,-y,z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z", {0, 0, 0}, 1},
        {"-x,-y,z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z", {0.5f, 0, 0}, 3},
        {"-x,-y,z;-x,y,-z;z,x,y;y,x,-z;-x,-y,-z", {0.1f, 0.2f, 0.3f}, 48},
        // Components 0.999999 and 0 are the same position.
        {"-x,-y,-z", {0.999999f, 0, 0}, 1},
        {"-x,-y,-z", {0.5f, 0.999999f, 0.0000005f}, 1},
    };
    for (const Case& c : cases) {
        const SPG_TYPE g = group(c.gens);
        EXPECT_EQ(Position_Multiplicity(Vec_View<const float>(c.pos), g), c.expected)
            << c.gens << " at " << c.pos[0] << "," << c.pos[1] << "," << c.pos[2];
    }
}

TEST(PositionMultiplicity, EmptyAndIncompleteRecords) {
    const std::array<float, 3> x{0.1f, 0.2f, 0.3f};
    SPG_TYPE empty;  // no operators at all
    EXPECT_EQ(Position_Multiplicity(Vec_View<const float>(x), empty), 1);
    // multip larger than the operator list does not read beyond it.
    SPG_TYPE g = group("-x,-y,-z");
    g.multip = 10;
    EXPECT_EQ(Position_Multiplicity(Vec_View<const float>(x), g), 2);
}
