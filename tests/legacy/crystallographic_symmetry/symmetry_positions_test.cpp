// Points under the operators of a group in the older symmetry module:
// lattice translations of the centring letters, multiplicity and site
// occupancy with the math tolerance put back, orbits with their switches,
// split orbits, moment orbits and stabilisers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_space_groups.h"
#include "legacy/foundation/vtlo_math_general.h"

using namespace vtlo_legacy;

namespace {

// Also reads the moment matrices of Magnetic below, which keeps the rotation and drops the
// translation.
SYM_OPER_TYPE Op(const std::string& text) {
    SYM_OPER_TYPE op;
    Legacy_Read_Xsym(text, 1, op.rot, &op.tr, false);
    return op;
}

// lat_tr stays unallocated, so the letter, num_lat and the operator list are all that tells the
// functions about the centring. The letter and num_lat must agree, as C with 2.
SPACE_GROUP_TYPE Group(const char* lat, int32_t num_lat, const std::vector<std::string>& texts) {
    SPACE_GROUP_TYPE g;
    g.spg_lat = lat;
    g.num_lat = num_lat;
    g.multip = static_cast<int32_t>(texts.size());
    g.symop.Allocate(g.multip);
    for (int32_t k = 1; k <= g.multip; ++k) g.symop(k) = Op(texts[static_cast<std::size_t>(k - 1)]);
    return g;
}

const std::vector<std::string> kP1bar = {"x,y,z", "-x,-y,-z"};
// C 2/m: reduced list, inversion products, then the centring copies.
const std::vector<std::string> kC2m = {"x,y,z",         "-x,y,-z",          "-x,-y,-z",          "x,-y,z",
                                       "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z", "x+1/2,-y+1/2,z"};

// Takes the first n columns, so what an earlier call left behind them is not compared.
std::vector<Legacy_Tr> Columns(const vtlo::Col_Matrix<float>& m, int32_t n) {
    std::vector<Legacy_Tr> v;
    for (int32_t k = 1; k <= n; ++k) v.push_back({m(1, k), m(2, k), m(3, k)});
    return v;
}

TEST(Positions, Lattice_Translations) {
    const float h = 0.5f, t1 = 1.0f / 3, t2 = 2.0f / 3;
    struct Case {
        Legacy_Tr v;
        const char* lattice;
        bool expected;
    };
    // The letter is read without regard to case and trailing blanks, but a leading blank or a
    // second letter makes it unknown, and then whole translations alone are accepted. Whole cells
    // are taken off first: (1/2, 3/2, -1) differs from the C vector by (0, 1, -1).
    const std::vector<Case> cases = {
        {{1, 0, -2}, "P", true},  {{1, 0, -2}, "Q", true},   {{1, 0, -2}, "", true},
        {{h, h, 0}, "C", true},   {{h, h, 0}, "c", true},    {{h, h, 0}, "C  ", true},
        {{h, h, 0}, " C", false}, {{h, h, 0}, "I", false},   {{h, h, 0}, "F", true},
        {{h, h + 1, -1}, "C", true}, {{0, h, h}, "A", true}, {{h, 0, h}, "b", true},
        {{h, h, h}, "I", true},   {{t1, t2, t2}, "R", true}, {{t2, t1, t1}, "r", true},
        {{t2, t1, t1}, "P", false}, {{h, h, h}, "z", false}, {{h, h, 0}, "CC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Legacy_Lattice_Trans(c.v, c.lattice), c.expected) << c.lattice << " " << c.v[0] << c.v[1] << c.v[2];
    // Z: the current centring; with only the null vector, integers alone.
    Legacy_Set_Lattice("P");
    EXPECT_FALSE(Legacy_Lattice_Trans({h, h, 0}, "Z"));
    EXPECT_TRUE(Legacy_Lattice_Trans({1, 0, 0}, "Z"));
    std::vector<float> v = {0.25f, 0.25f, 0.25f};
    // The view hands over one column of three values as the centring that the letter Z refers to;
    // it is module state and lasts beyond this call.
    Legacy_Set_Lattice("Z", 1, vtlo::Mat_View<const float>(v.data(), 3, 1, 1, 3));
    // This is the stored vector plus (-1, 0, 1). The next one is twice the stored vector and is
    // refused: vectors are compared one by one and their multiples are not formed.
    EXPECT_TRUE(Legacy_Lattice_Trans({-0.75f, 0.25f, 1.25f}, "Z"));
    EXPECT_FALSE(Legacy_Lattice_Trans({h, h, h}, "Z"));
}

TEST(Positions, Multiplicity_And_Occupancy_Restore_The_Tolerance) {
    const SPACE_GROUP_TYPE p1bar = Group("P", 1, kP1bar);
    const SPACE_GROUP_TYPE c2m = Group("C", 2, kC2m);
    const SPACE_GROUP_TYPE p1 = Group("P", 1, {"x,y,z"});
    // The occupancy factor is multip divided by the number of operators in the group: 2 of 8 gives
    // 0.25 for the origin of C 2/m.
    struct Case {
        const SPACE_GROUP_TYPE* g;
        Legacy_Tr x;
        int32_t multip;
        float sof;
    };
    // The multiplicity counts positions in the whole cell, centring copies included. For (0.5,
    // 0.0004, 0) the inversion image differs by a whole cell and 0.0008, so both count as one
    // point; with 0.002 the difference is 0.004 and they stay two.
    const std::vector<Case> cases = {
        {&p1bar, {0, 0, 0}, 1, 0.5f},      {&p1bar, {0.1f, 0.2f, 0.3f}, 2, 1.0f},
        {&p1bar, {0.5f, 0, 0}, 1, 0.5f},   {&p1bar, {0.5f, 0.0004f, 0}, 1, 0.5f},  // within 0.001
        {&p1bar, {0.5f, 0.002f, 0}, 2, 1.0f},
        {&c2m, {0.1f, 0.2f, 0.3f}, 8, 1.0f}, {&c2m, {0, 0, 0}, 2, 0.25f},
        {&c2m, {0.25f, 0.25f, 0}, 4, 0.5f},  // -1 at 1/4,1/4,0 with the centring
        {&c2m, {0.1f, 0, 0.3f}, 4, 0.5f},    {&c2m, {0, 0.3f, 0.5f}, 4, 0.5f},
        {&p1, {0.3f, 0.3f, 0.3f}, 1, 1.0f},
    };
    // One tolerance is far finer and one far coarser than the 0.001 used inside. With 0.2 the pair
    // 0.004 apart would merge, so equal results show that the caller's value has no effect.
    for (float tol : {1.0e-5f, 0.2f}) {
        Legacy_Set_Tolerance(tol);
        for (const Case& c : cases) {
            EXPECT_EQ(Legacy_Get_Multip_Pos(c.x, *c.g), c.multip) << c.x[0] << " " << c.x[1] << " " << c.x[2];
            EXPECT_EQ(Legacy_Get_Tolerance(), tol);
            EXPECT_FLOAT_EQ(Legacy_Site_Occupancy_Factor(c.x, *c.g), c.sof);
            EXPECT_EQ(Legacy_Get_Tolerance(), tol);
        }
    }
    // The tolerance is module state, so it is put back for the tests that run after this one.
    Legacy_Reset_Tolerance();
    // An absent operator array: the point alone.
    SPACE_GROUP_TYPE empty;
    // The count claims four operators while the array holds none, and the result follows the
    // array.
    empty.multip = 4;
    empty.num_lat = 1;
    EXPECT_EQ(Legacy_Get_Multip_Pos({0.1f, 0.2f, 0.3f}, empty), 1);
}

TEST(Positions, Orbit_Switches) {
    const SPACE_GROUP_TYPE c2m = Group("C", 2, kC2m);
    // The filler -9 cannot be mistaken for an operator number or for a coordinate expected here.
    vtlo::Col_Matrix<float> orb(3, 8, -9.0f);
    std::vector<int32_t> ptr(8, -9);
    int32_t n = 0;
    // Default: modulo integer translations only, all eight.
    Legacy_Get_Orbit_2({0.1f, 0.2f, 0.3f}, c2m, n, orb, std::span<int32_t>(ptr));
    EXPECT_EQ(n, 8);
    EXPECT_EQ(ptr, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const auto o = Columns(orb, n);
    // The vector counts from 0, so o[1] is the image under operator 2, where -0.1 is moved up to
    // 0.9, and o[2] the image under operator 3, where -0.3 becomes 0.7.
    EXPECT_NEAR(o[1][0], 0.9f, 1e-5f);
    EXPECT_NEAR(o[2][2], 0.7f, 1e-5f);
    // use_centring, even given false: modulo the C centring, four.
    Legacy_Get_Orbit_2({0.1f, 0.2f, 0.3f}, c2m, n, orb, std::span<int32_t>(ptr), false);
    EXPECT_EQ(n, 4);
    // Each entry is the operator that first gave the position. Operators 5 to 8 repeat the first
    // four up to the centring vector and add nothing.
    EXPECT_EQ(std::vector<int32_t>(ptr.begin(), ptr.begin() + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // The point itself is never reduced; no_reduction leaves the images.
    const SPACE_GROUP_TYPE p1bar = Group("P", 1, kP1bar);
    Legacy_Get_Orbit_2({1.2f, 0, 0}, Group("P", 1, {"x,y,z"}), n, orb);
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(orb(1, 1), 1.2f);
    // The optional arguments after orb are, in order, the operator pointers, use_centring,
    // half_range and no_reduction.
    Legacy_Get_Orbit_2({0.25f, 0.5f, 0}, p1bar, n, orb, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(orb(1, 2), -0.25f);
    EXPECT_FLOAT_EQ(orb(2, 2), -0.5f);
    Legacy_Get_Orbit_2({0.25f, 0.5f, 0}, p1bar, n, orb);
    EXPECT_FLOAT_EQ(orb(1, 2), 0.75f);
    // half_range: every coordinate of 0.5 or more down by one, the first too.
    Legacy_Get_Orbit_2({0.75f, 0.5f, 0.25f}, p1bar, n, orb, std::nullopt, std::nullopt, false);
    EXPECT_EQ(n, 2);
    // half_range also acts when given as false. The image -0.75 is first brought to 0.25 and
    // stays, -0.5 becomes 0.5 and then -0.5, and -0.25 becomes 0.75 and then -0.25.
    EXPECT_EQ(Columns(orb, 2), (std::vector<Legacy_Tr>{{-0.25f, -0.5f, 0.25f}, {0.25f, -0.5f, -0.25f}}));
    Legacy_Get_Orbit_2({0.2f, 0, 0}, Group("P", 1, {"x,y,z"}), n, orb, std::nullopt, std::nullopt, true);
    EXPECT_FLOAT_EQ(orb(1, 1), 0.2f);
    // Never beyond the arrays given.
    vtlo::Col_Matrix<float> small(3, 3, -9.0f);
    std::vector<int32_t> p3(3, -9);
    Legacy_Get_Orbit_2({0.1f, 0.2f, 0.3f}, c2m, n, small, std::span<int32_t>(p3));
    // n still counts the whole orbit although three positions were stored, so a caller must bound
    // its reading by the size of its own arrays.
    EXPECT_EQ(n, 8);
    EXPECT_EQ(p3, (std::vector<int32_t>{1, 2, 3}));
}

TEST(Positions, Split_Orbit) {
    const SPACE_GROUP_TYPE p2m = Group("P", 1, {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"});
    vtlo::Col_Matrix<float> orb(3, 4);
    // Two entries longer than the orbit, to show that the labels beyond it are set to 0.
    std::vector<int32_t> label(6, -9);
    int32_t n = 0;
    const std::vector<int32_t> sub = {1, 2, 0, 4};  // read up to the 0
    Legacy_Split_Orbit({0.1f, 0.2f, 0.3f}, p2m, sub, n, orb, label);
    EXPECT_EQ(n, 4);
    // The subgroup is the identity and the 2-fold, as the 4 behind the 0 is not read. The 2-fold
    // takes position 1 to 2 and position 3 to 4, which makes two classes.
    EXPECT_EQ(label, (std::vector<int32_t>{1, 1, 2, 2, 0, 0}));
    // Without the identity a treated position stays unlabelled: position 1
    // labels its image 2, position 3 its image 4, with w moved on by each.
    const std::vector<int32_t> only2 = {2};
    Legacy_Split_Orbit({0.1f, 0.2f, 0.3f}, p2m, only2, n, orb, label);
    EXPECT_EQ(std::vector<int32_t>(label.begin(), label.begin() + 4), (std::vector<int32_t>{0, 1, 0, 2}));
    // Modulo the C centring by default; primitive_only counts all eight.
    const SPACE_GROUP_TYPE c2m = Group("C", 2, kC2m);
    vtlo::Col_Matrix<float> orb8(3, 8);
    std::vector<int32_t> l8(8);
    const std::vector<int32_t> ops = {1, 2};
    Legacy_Split_Orbit({0.1f, 0.2f, 0.3f}, c2m, ops, n, orb8, l8);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(l8, (std::vector<int32_t>{1, 1, 2, 2, 0, 0, 0, 0}));
    // Operator 5 is the pure centring translation. It joins position 1 with 5, 2 with 6 and so on,
    // which can be seen only when the orbit is not reduced modulo the centring; the last argument
    // has that effect even as false.
    const std::vector<int32_t> centring = {1, 5};
    Legacy_Split_Orbit({0.1f, 0.2f, 0.3f}, c2m, centring, n, orb8, l8, false);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(l8, (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(Positions, Stabilizers) {
    const SPACE_GROUP_TYPE p1bar = Group("P", 1, kP1bar);
    std::vector<int32_t> ptr(4, -9);
    vtlo::Col_Matrix<float> atr(3, 4, -9.0f);
    int32_t n = 0;
    Legacy_Get_Stabilizer({0, 0, 0}, p1bar, n, ptr, atr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ptr, (std::vector<int32_t>{1, 2, 0, 0}));
    EXPECT_EQ(Columns(atr, 4), (std::vector<Legacy_Tr>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    Legacy_Get_Stabilizer({0.5f, 0.5f, 0.5f}, p1bar, n, ptr, atr);
    EXPECT_EQ(n, 2);
    // atr holds the translation that brings the image back onto the point: -1/2 + 1 = 1/2 on each
    // axis.
    EXPECT_EQ(Columns(atr, 2)[1], (Legacy_Tr{1, 1, 1}));
    // The inversion would need a translation of 3 along the first axis here, and it is not
    // reported, so the identity is left alone. Points should be brought into the cell before the
    // call.
    Legacy_Get_Stabilizer({1.5f, 0, 0}, p1bar, n, ptr, atr);
    EXPECT_EQ(n, 1);
    Legacy_Get_Stabilizer({0.0001f, 0.0001f, 0}, p1bar, n, ptr, atr);  // deviations 0.0004
    EXPECT_EQ(n, 2);
    // The deviation is the sum over the axes, here 2 * (0.0002 + 0.0001) = 0.0006, which is
    // already too much, while 0.0004 passed. This limit is tighter than the one of
    // Legacy_Get_Stabilizer_2 below.
    Legacy_Get_Stabilizer({0.0002f, 0.0001f, 0}, p1bar, n, ptr, atr);
    EXPECT_EQ(n, 1);
    // Ordered by translation first: the mirror (t = 0) comes before the
    // 2-fold and the inversion (t = (1, 0, 1)); nothing of the centred half.
    const SPACE_GROUP_TYPE c2m = Group("C", 2, kC2m);
    std::vector<int32_t> p8(8);
    vtlo::Col_Matrix<float> a8(3, 8);
    Legacy_Get_Stabilizer({0.5f, 0, 0.5f}, c2m, n, p8, a8);
    EXPECT_EQ(n, 4);
    // Operators with equal translations keep their order in the list: 1 before 4, then 2 before 3.
    // The translation along x and z is 1 because -1/2 + 1 = 1/2.
    EXPECT_EQ(std::vector<int32_t>(p8.begin(), p8.begin() + 4), (std::vector<int32_t>{1, 4, 2, 3}));
    EXPECT_EQ(Columns(a8, 4), (std::vector<Legacy_Tr>{{0, 0, 0}, {0, 0, 0}, {1, 0, 1}, {1, 0, 1}}));
}

MAGNETIC_SPACE_GROUP_TYPE Magnetic(const std::vector<std::string>& texts, const std::vector<std::string>& moments) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    g.lattice_type = "P";
    g.num_lattice = 1;
    g.multiplicity = static_cast<int32_t>(texts.size());
    g.sym_op.Allocate(g.multiplicity);
    g.msym_op.Allocate(g.multiplicity);
    for (int32_t k = 1; k <= g.multiplicity; ++k) {
        g.sym_op(k) = Op(texts[static_cast<std::size_t>(k - 1)]);
        // Only the rotation is taken, since a moment is turned by an operator but not shifted.
        g.msym_op(k).rot = Op(moments[static_cast<std::size_t>(k - 1)]).rot;
    }
    return g;
}

TEST(Positions, Magnetic_Members) {
    // P 2'/m': the moment flips under the primed operators.
    const MAGNETIC_SPACE_GROUP_TYPE g =
        Magnetic({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, {"x,y,z", "x,-y,z", "x,y,z", "x,-y,z"});
    EXPECT_EQ(Legacy_Get_Multip_Pos_2({0.1f, 0.2f, 0.3f}, g), 4);
    // Positions alone are counted. The moment matrices differ between the operators, and the
    // origin is still one position.
    EXPECT_EQ(Legacy_Get_Multip_Pos_2({0, 0, 0}, g), 1);
    EXPECT_EQ(Legacy_Get_Multip_Pos_2({0, 0.5f, 0}, g), 1);
    vtlo::Col_Matrix<float> orb(3, 4), morb(3, 4);
    std::vector<int32_t> ptr(4);
    int32_t n = 0;
    Legacy_Get_Moment_Orbit({0.1f, 0.2f, 0.3f}, {1, 2, 3}, g, n, orb, morb, std::span<int32_t>(ptr));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(ptr, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Columns(morb, 4), (std::vector<Legacy_Tr>{{1, 2, 3}, {1, -2, 3}, {1, 2, 3}, {1, -2, 3}}));
    // The point lies on the mirror, so operator 4 repeats the position of 1 and operator 3 that of
    // 2; the pointers name the first operator of each pair.
    Legacy_Get_Orbit({0.1f, 0, 0.3f}, g, n, orb, std::span<int32_t>(ptr));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::vector<int32_t>(ptr.begin(), ptr.begin() + 2), (std::vector<int32_t>{1, 2}));
    std::vector<int32_t> sp(4);
    vtlo::Col_Matrix<float> atr(3, 4);
    // Deviations 0.0012 (2-fold) and 0.0018 (-1) exceed 0.001; 0.0006 (mirror) does not.
    Legacy_Get_Stabilizer_2({0.0003f, 0.0003f, 0.0003f}, g, n, sp, atr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(sp[1], 4);
    // The summed deviations are now 0.0006 for the 2-fold, 0.0008 for the inversion and 0.0002 for
    // the mirror, so all four operators keep the point.
    Legacy_Get_Stabilizer_2({0.0001f, 0.0001f, 0.0002f}, g, n, sp, atr);
    EXPECT_EQ(n, 4);
}

}  // namespace
