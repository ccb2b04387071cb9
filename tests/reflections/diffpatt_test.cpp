// Diffraction-pattern records: sizing, its error, and every trimming mode on
// each record kind.
#include <gtest/gtest.h>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_diffpatt.h"

using namespace vtlo;

namespace {

// Compared whole with Lib_Error.msg, so any change in the library's wording makes AllocateErrors
// fail.
const char* const Alloc_Msg = "Allocate_Pattern@DIFFPATT: Failed the attempt to allocate a DiffPat_Type!";

// Which of the four releasable arrays a record should still hold. x, y and contributions have no
// member here because expect_shape requires them in every case.
struct Shape {
    bool sigma, curve_a, curve_b, status;
};

// Checks size and in-use flag separately, since a released array must be empty and also marked
// unused. Sizes are measured against the record's own num_points, so trimming must leave that
// count alone: with 6 points and {true, false, false, true}, sigma and point_status hold 6 values
// and both curves 0.
void expect_shape(const DIFFPAT_E_TYPE& p, const Shape& s, const char* what) {
    const std::size_t n = static_cast<std::size_t>(p.num_points);
    EXPECT_EQ(p.x.size(), n) << what;
    EXPECT_EQ(p.y.size(), n) << what;
    EXPECT_EQ(p.contributions.size(), n) << what;
    EXPECT_TRUE(p.x_in_use && p.y_in_use) << what;
    EXPECT_EQ(p.sigma.size(), s.sigma ? n : 0u) << what;
    EXPECT_EQ(p.rietv_curve_a.size(), s.curve_a ? n : 0u) << what;
    EXPECT_EQ(p.rietv_curve_b.size(), s.curve_b ? n : 0u) << what;
    EXPECT_EQ(p.point_status.size(), s.status ? n : 0u) << what;
    EXPECT_EQ(p.sigma_in_use, s.sigma) << what;
    EXPECT_EQ(p.curve_a_in_use, s.curve_a) << what;
    EXPECT_EQ(p.curve_b_in_use, s.curve_b) << what;
    EXPECT_EQ(p.status_in_use, s.status) << what;
}

}  // namespace

TEST(DiffPattern, AllocateFreshExtendedPattern) {
    DIFFPAT_E_TYPE p;
    Allocate_Pattern(p, 3);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(p.num_points, 3);
    for (const auto* a : {&p.x, &p.y, &p.sigma, &p.rietv_curve_a, &p.rietv_curve_b})
        EXPECT_EQ(*a, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(p.point_status, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(p.contributions, (std::vector<int32_t>{0, 0, 0}));
    expect_shape(p, {true, true, true, true}, "sized");
    // The pattern writer tests rely on this value and the next: their INSTRM5 header shows
    // 298.000, and a sigma of 8 is written as its root, 2.82843.
    EXPECT_EQ(p.sample_temp, 298.0f);
    EXPECT_TRUE(p.sigma_is_variance);

    // a new length replaces every array; the header stays
    p.title = "run 12";
    // A marker that must vanish: merely growing the vector from 3 to 5 would keep this 5 in y[1].
    p.y[1] = 5.0f;
    Allocate_Pattern(p, 5);
    EXPECT_EQ(p.num_points, 5);
    EXPECT_EQ(p.y, std::vector<float>(5, 0.0f));
    EXPECT_EQ(p.title, "run 12");
    // without npoints: the record's own num_points
    Allocate_Pattern(p);
    EXPECT_EQ(p.y.size(), 5u);
}

TEST(DiffPattern, AllocateErrors) {
    DIFFPAT_E_TYPE fresh;
    // With no count given, the record's own num_points of 0 is used and refused like an explicit
    // 0.
    Allocate_Pattern(fresh);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, Alloc_Msg);
    EXPECT_EQ(fresh.num_points, 0);
    EXPECT_TRUE(fresh.x.empty());

    DIFFPAT_E_TYPE sized;
    Allocate_Pattern(sized, 4);
    // A refused count must leave the earlier 4-point sizing whole, both the arrays and num_points.
    for (int bad : {0, -2}) {
        Allocate_Pattern(sized, bad);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, Alloc_Msg);
        EXPECT_EQ(sized.num_points, 4);
        EXPECT_EQ(sized.x.size(), 4u);
        EXPECT_EQ(sized.point_status.size(), 4u);
    }
    Allocate_Pattern(sized, 2);   // a good call clears the record
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_FALSE(Lib_Error.flag);
}

TEST(DiffPattern, PlainPatternSizesThreeArrays) {
    DIFFPAT_TYPE p;
    Allocate_Pattern(p, 4);
    EXPECT_EQ(p.x.size(), 4u);
    EXPECT_EQ(p.y.size(), 4u);
    EXPECT_EQ(p.sigma.size(), 4u);
    // One record goes through all five words without being sized again, so sigma must survive
    // each. DATAS in particular must not be taken for DATA.
    for (const char* m : {"DATAS", "RIETV", "GRAPH", "", "junk"}) {
        Init_Pattern(p, m);
        EXPECT_EQ(p.sigma.size(), 4u) << m;
    }
    // Comes last because it releases sigma.
    Init_Pattern(p, "DATA");
    EXPECT_TRUE(p.sigma.empty());
    EXPECT_EQ(p.x.size(), 4u);
    EXPECT_EQ(p.y.size(), 4u);
}

TEST(DiffPattern, ModesOnExtendedPatterns) {
    // Case and leading blanks don't matter, and longer words count by their beginning: "datasets"
    // acts as DATAS, "graphics" as GRAPH. DATA must stand alone, so "DATAX" matches nothing and,
    // like a blank mode, keeps every array.
    struct Case {
        const char* mode;
        Shape shape;
    } cases[] = {
        {" data", {false, false, false, false}},
        {"DATA", {false, false, false, false}},
        {"DATAS", {true, false, false, false}},
        {"datasets", {true, false, false, false}},
        {"RiEtVeld", {true, true, true, false}},
        {"GRAPH", {true, false, false, true}},
        {"graphics", {true, false, false, true}},
        {"DATAX", {true, true, true, true}},
        {"", {true, true, true, true}},
        {"   ", {true, true, true, true}},
    };
    for (const auto& c : cases) {
        DIFFPAT_E_TYPE p;
        Allocate_Pattern(p, 6);
        // Set after Allocate_Pattern, which resets ierr to 0 on success.
        Lib_Error.ierr = 7;   // the modes leave the error record alone
        Init_Pattern(p, c.mode);
        EXPECT_EQ(Lib_Error.ierr, 7) << c.mode;
        expect_shape(p, c.shape, c.mode);
        Init_Pattern(p, c.mode);   // releasing released arrays does nothing harmful
        expect_shape(p, c.shape, c.mode);
        // Works without a count because trimming left num_points at 6.
        Allocate_Pattern(p);   // the full shape again
        expect_shape(p, {true, true, true, true}, "restored");
    }
    Clear_Error();
}

TEST(DiffPattern, GraphicsKind) {
    DIFFPAT_G_TYPE g;
    // Nonzero start values, so that the zeros checked after sizing must come from
    // Allocate_Pattern.
    g.graph_switch_1 = g.graph_switch_2 = g.graph_switch_3 = g.graph_switch_4 = 1;
    Allocate_Pattern(g, 3);
    EXPECT_EQ(g.graph_switch_1 + g.graph_switch_2 + g.graph_switch_3 + g.graph_switch_4, 0);
    // Raised again because sizing has just zeroed them; otherwise the zeros expected of switches 2
    // and 4 would prove nothing about the mode.
    g.graph_switch_1 = g.graph_switch_2 = g.graph_switch_3 = g.graph_switch_4 = 1;
    Init_Pattern(g, "graph");
    expect_shape(g, {true, false, false, true}, "graph");
    EXPECT_EQ(g.graph_switch_1, 1);
    EXPECT_EQ(g.graph_switch_2, 0);
    EXPECT_EQ(g.graph_switch_3, 1);
    EXPECT_EQ(g.graph_switch_4, 0);
    DIFFPAT_G_TYPE d;
    Allocate_Pattern(d, 3);
    Init_Pattern(d, "DATA");
    expect_shape(d, {false, false, false, false}, "g data");
}
