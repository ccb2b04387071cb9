// Reflection records, index tests, the magnetic absence test and the
// reflection-list generators on small hand-made cases.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_reflections.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

using V3 = std::array<int32_t, 3>;

// Cubic cell of edge a with right angles, so s = |h| / (2a) and expected values can be worked out
// by hand. Unlike group() below, it neither clears nor checks Lib_Error, so a failed call would
// show up only in the values a test compares.
CELL_G_TYPE cubic(float a) {
    CELL_G_TYPE c;
    SET_CRYSTAL_CELL(Vec3{a, a, a}, Vec3{90.0f, 90.0f, 90.0f}, c);
    return c;
}

// Builds a group from a generator string. Lib_Error is global and keeps an earlier error, so it is
// cleared first; otherwise that error would be blamed on this string. The check is EXPECT because
// ASSERT cannot be used in a function that returns a value, so the group is returned even after a
// failure. Tests change fields such as mag_type on their own copy.
SPG_TYPE group(const std::string& gens) {
    SPG_TYPE g;
    Clear_Error();
    Set_Group_From_Gen_String(gens, g);
    EXPECT_EQ(Lib_Error.ierr, 0) << gens << ": " << Lib_Error.msg;
    return g;
}

// Copies the index vectors in list order, so comparing the result with a VV literal checks order
// as well as content. Records are numbered from 1 to nref.
std::vector<std::vector<int32_t>> indices(const REFLIST_TYPE& l) {
    std::vector<std::vector<int32_t>> v;
    for (int i = 1; i <= l.nref; ++i) v.push_back(l.ref(i).h);
    return v;
}

using VV = std::vector<std::vector<int32_t>>;

}  // namespace

// ---------------------------------------------------------------------------
// Records

TEST(ReflectionRecords, KindNamesAndStartValues) {
    // The names cover upper and lower case, trailing blanks, an unknown name and an empty one; the
    // last two fall back to the plain Refl kind instead of failing.
    struct Case {
        const char* name;
        Refl_Kind kind;
    } cases[] = {{"SREFL", Refl_Kind::SRefl}, {"srefl", Refl_Kind::SRefl}, {"SRefl   ", Refl_Kind::SRefl},
                 {"MRefl", Refl_Kind::MRefl}, {"Refl", Refl_Kind::Refl},   {"hkl", Refl_Kind::Refl},
                 {"", Refl_Kind::Refl}};
    for (const auto& c : cases) {
        REFLIST_TYPE l;
        Allocate_Reflection_List(4, l, c.name);
        EXPECT_EQ(l.kind(), c.kind) << c.name;
        EXPECT_EQ(l.nref, 4);
        // An MRefl list also counts as an SRefl one, so Is_SRefl_Kind is false just for the plain
        // kind, while Is_MRefl_Kind is the exact test.
        EXPECT_EQ(l.Is_SRefl_Kind(), c.kind != Refl_Kind::Refl) << c.name;
        EXPECT_EQ(l.Is_MRefl_Kind(), c.kind == Refl_Kind::MRefl) << c.name;
        for (int i = 1; i <= 4; ++i) {
            const REFL_TYPE& r = l.ref(i);
            EXPECT_EQ(r.h, (std::vector<int32_t>{0, 0, 0}));
            EXPECT_EQ(r.mult, 0);
            EXPECT_EQ(r.s, 0.0f);
            EXPECT_EQ(r.imag, 0);
            EXPECT_EQ(r.pcoeff, 0);
            // The typed pointer doubles as a test of the record's kind: the block is skipped when
            // it is null. For an MRefl record this block and the next one both apply.
            if (const SREFL_TYPE* s = l.sref(i)) {
                EXPECT_EQ(s->iph, 1);
                EXPECT_EQ(s->w, 1.0f);
                EXPECT_EQ(s->fo + s->fc + s->sfo + s->phase + s->a + s->b, 0.0f);
            }
            if (const MREFL_TYPE* m = l.mref(i)) {
                EXPECT_EQ(m->mag_int_1 + m->mag_int_2, 0);
                for (double x : m->mag_data) EXPECT_EQ(x, 0.0);
            }
        }
    }
}

TEST(ReflectionRecords, SizesAndRelease) {
    REFLIST_TYPE l;
    Allocate_Reflection_List(50, l, "SRefl");
    ASSERT_EQ(l.nref, 50);
    // Allocating zero records over a filled list releases it: nref drops to 0 and allocated()
    // turns false as well.
    Allocate_Reflection_List(0, l, "SRefl");
    EXPECT_EQ(l.nref, 0);
    EXPECT_FALSE(l.allocated());
    // The last argument is the number of indices per record, three when left out. Zero is accepted
    // too: the two records then exist with empty index vectors.
    Allocate_Reflection_List(2, l, "Refl", 5);
    EXPECT_EQ(l.ref(2).h, (std::vector<int32_t>(5, 0)));
    Allocate_Reflection_List(2, l, "Refl", 0);
    EXPECT_TRUE(l.ref(1).h.empty());
    // A negative count behaves like zero and leaves an empty list.
    Allocate_Reflection_List(-3, l, "Refl");
    EXPECT_EQ(l.nref, 0);
}

TEST(ReflectionRecords, SOfIndicesAndKVectInfo) {
    const CELL_G_TYPE c = cubic(4.0f);
    // s is sin(theta)/lambda, that is |h| / (2a) for a cubic cell: (1,0,0) with a = 4 gives 1/8 =
    // 0.125.
    EXPECT_EQ(Get_S_Of_Indices(V3{0, 0, 0}, c), 0.0f);
    EXPECT_FLOAT_EQ(Get_S_Of_Indices(V3{1, 0, 0}, c), 0.125f);
    Matrix<float> kv(3, 1, 0.0f);
    kv(1, 1) = 0.5f;
    const std::array<int32_t, 4> h4{1, 0, 0, 1};
    // The fourth index multiplies the propagation vector and is added to the first three: 1 + 1 *
    // 0.5 = 1.5 along a*, and 1.5/8 = 0.1875. Without the matrix in the next call that index adds
    // nothing and s falls back to 0.125.
    EXPECT_FLOAT_EQ(Get_S_Of_Indices(h4, c, 1, &kv), 0.1875f);
    EXPECT_FLOAT_EQ(Get_S_Of_Indices(h4, c, 1), 0.125f);
    EXPECT_FLOAT_EQ(Get_S_Of_Vector(std::array<float, 3>{0.0f, 0.5f, 0.0f}, c), 0.0625f);

    KVECT_INFO_TYPE k;
    Allocate_KVect_Info(2, 3, k);
    EXPECT_EQ(k.nk, 2);
    EXPECT_EQ(k.nq, 3);
    // Each propagation vector is a column of kv, hence 3 rows by nk columns, whereas q_coeff has
    // nk rows and one column per q combination. Swapping the two layouts would go unnoticed only
    // for square sizes, so 2 and 3 are used.
    EXPECT_EQ(k.kv, Matrix<float>(3, 2, 0.0f));
    EXPECT_EQ(k.kv_std, Matrix<float>(3, 2, 0.0f));
    EXPECT_EQ(k.sintlim, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(k.nharm, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(k.q_coeff, Matrix<int32_t>(2, 3, 0));
    Allocate_KVect_Info(-1, 0, k);   // a negative nk keeps the vectors
    EXPECT_EQ(k.nk, 2);
    Allocate_KVect_Info(0, 0, k);
    EXPECT_EQ(k.nk, 0);
    EXPECT_EQ(k.nq, 0);
    EXPECT_EQ(k.kv.rows(), 0);
    EXPECT_TRUE(k.sintlim.empty());
    EXPECT_EQ(k.q_coeff.rows(), 0);
}

// ---------------------------------------------------------------------------
// Index tests

TEST(IndexTests, CentringPreTest) {
    const SPG_TYPE p1 = group("x,y,z");
    EXPECT_FALSE(Is_Centring_Absent(V3{1, 0, 0}, p1.lat_tr, p1.num_lat));
    const SPG_TYPE c = group("x+1/2,y+1/2,z");
    // A reflection is absent when its product with a lattice translation is not an integer. For
    // (1/2,1/2,0), (1,0,0) gives 1/2 and is absent, while (1,1,0) gives 1 and stays.
    EXPECT_TRUE(Is_Centring_Absent(V3{1, 0, 0}, c.lat_tr, c.num_lat));
    EXPECT_FALSE(Is_Centring_Absent(V3{1, 1, 0}, c.lat_tr, c.num_lat));
    Rational_Matrix r(3, 1);
    r(1, 1) = RATIONAL{2, 3};
    r(2, 1) = RATIONAL{1, 3};
    r(3, 1) = RATIONAL{1, 3};
    // One translation (2/3,1/3,1/3), stored as a column. (1,0,0) gives 2/3 and is absent; (1,0,1)
    // gives 2/3 + 1/3 = 1 and is kept.
    EXPECT_TRUE(Is_Centring_Absent(V3{1, 0, 0}, r, 1));
    EXPECT_FALSE(Is_Centring_Absent(V3{1, 0, 1}, r, 1));
}

TEST(IndexTests, Absences) {
    const SPG_TYPE p21 = group("-x,y+1/2,-z");
    // The screw axis along b leaves (0,k,0) unchanged and adds a phase of k/2, so k = 1 is absent
    // and k = 2 is not. (1,1,0) is sent to (-1,1,0), a different vector, so the screw puts no
    // condition on it. The origin is not absent either.
    EXPECT_TRUE(Is_Absent_In_Group(V3{0, 1, 0}, p21));
    EXPECT_FALSE(Is_Absent_In_Group(V3{0, 2, 0}, p21));
    EXPECT_FALSE(Is_Absent_In_Group(V3{1, 1, 0}, p21));
    EXPECT_FALSE(Is_Absent_In_Group(V3{0, 0, 0}, p21));
    // F lattice whose first translation is (0, 1/2, 1/2)
    SPG_TYPE f = group("x,y+1/2,z+1/2;x+1/2,y,z+1/2");
    // Two generators give three translations, because their sum (1/2,1/2,0) is a centring as well.
    // The column order is not assumed: the loop below looks for the translation with zero x and
    // swaps all three components, so each column remains a whole translation.
    ASSERT_EQ(f.num_lat, 3);
    // put (0,1/2,1/2) first
    for (int j = 1; j <= f.num_lat; ++j)
        if (Rational_To_Real(f.lat_tr(1, j)) == 0.0f && j != 1)
            for (int i = 1; i <= 3; ++i) std::swap(f.lat_tr(i, 1), f.lat_tr(i, j));
    EXPECT_TRUE(Is_Centring_Absent(V3{0, 1, 0}, f.lat_tr, f.num_lat));
    // The pre-test passes (1,2,0), since the first translation gives 2 * 1/2 = 1. The translation
    // (1/2,0,1/2) gives 1/2, and the full group test on the next line does find the absence. A
    // false result from the pre-test is therefore no proof that a reflection is present.
    EXPECT_FALSE(Is_Centring_Absent(V3{1, 2, 0}, f.lat_tr, f.num_lat));
    EXPECT_TRUE(Is_Absent_In_Group(V3{1, 2, 0}, f));
    // A default group has no operators to forbid anything, so the answer is false.
    SPG_TYPE empty;
    EXPECT_FALSE(Is_Absent_In_Group(V3{1, 0, 0}, empty));
}

TEST(IndexTests, Multiplicity) {
    SPG_TYPE p1 = group("x,y,z");
    // The last argument turns on Friedel's law. The origin is its own mate, yet its count is still
    // doubled to 2.
    EXPECT_EQ(Get_Multiplicity(V3{0, 0, 0}, p1, false), 1);
    EXPECT_EQ(Get_Multiplicity(V3{0, 0, 0}, p1, true), 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 2, 3}, p1, false), 1);
    EXPECT_EQ(Get_Multiplicity(V3{1, 2, 3}, p1, true), 2);
    const SPG_TYPE pm1 = group("-x,-y,-z");
    // With the inversion already among the operators the mate is counted once, so Friedel's law
    // adds nothing: 2 either way.
    ASSERT_EQ(pm1.centred, 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 2, 3}, pm1, false), 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 2, 3}, pm1, true), 2);
    // point group 2 with the axis along b: (1,0,0) is sent to its negative
    const SPG_TYPE p2 = group("-x,y,-z");
    EXPECT_EQ(Get_Multiplicity(V3{1, 0, 0}, p2, false), 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 0, 0}, p2, true), 2);
    // (0,1,0) lies on the twofold axis and is its own image, so just the Friedel mate doubles it.
    // (1,1,1) has two images under the group and four with the mates.
    EXPECT_EQ(Get_Multiplicity(V3{0, 1, 0}, p2, false), 1);
    EXPECT_EQ(Get_Multiplicity(V3{0, 1, 0}, p2, true), 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 1, 1}, p2, false), 2);
    EXPECT_EQ(Get_Multiplicity(V3{1, 1, 1}, p2, true), 4);
    // a centre off the origin (centred 0) doubles as well
    const SPG_TYPE pc = group("-x+1/2,-y+1/2,-z+1/2;-x,y,-z");
    ASSERT_EQ(pc.centred, 0);
    // The point group is 2/m, of order 4, and (1,1,1) is in general position: (1,1,1), (-1,1,-1)
    // and their negatives.
    EXPECT_EQ(Get_Multiplicity(V3{1, 1, 1}, pc, false), 4);
}

TEST(IndexTests, EquivalenceAndEquality) {
    const SPG_TYPE p1 = group("x,y,z");
    // Without the last argument Friedel's law is off, so mates are equivalent only when an
    // operator links them, as the inversion does in the second group.
    EXPECT_FALSE(Equiv_Reflections(V3{1, 2, 3}, V3{-1, -2, -3}, p1));
    EXPECT_FALSE(Equiv_Reflections(V3{1, 2, 3}, V3{-1, -2, -3}, p1, false));
    EXPECT_TRUE(Equiv_Reflections(V3{1, 2, 3}, V3{-1, -2, -3}, p1, true));
    const SPG_TYPE pm1 = group("-x,-y,-z");
    EXPECT_TRUE(Equiv_Reflections(V3{1, 2, 3}, V3{-1, -2, -3}, pm1));
    const std::vector<int32_t> none;
    // The first vector sets how much is compared: an empty one matches, and {1,2} matches the
    // leading entries of (1,2,3).
    EXPECT_TRUE(Equal_Index_Vectors(none, V3{1, 2, 3}));
    EXPECT_TRUE(Equal_Index_Vectors(std::vector<int32_t>{1, 2}, V3{1, 2, 3}));
    EXPECT_FALSE(Equal_Index_Vectors(V3{1, 2, 4}, V3{1, 2, 3}));
    // strided views: every other element of a longer array
    const int32_t a[6] = {1, 9, 2, 9, 3, 9};
    EXPECT_TRUE(Equal_Index_Vectors(Vec_View<const int32_t>(a, 3, 2), V3{1, 2, 3}));
    // Real vectors are compared within a tolerance: a difference of about 0.0001 counts as equal,
    // one of 0.001 does not.
    EXPECT_TRUE(Equal_Real_Vectors(std::array<float, 2>{1.0f, 2.0f}, std::array<float, 2>{1.0001f, 2.0f}));
    EXPECT_FALSE(Equal_Real_Vectors(std::array<float, 2>{1.0f, 2.0f}, std::array<float, 2>{1.001f, 2.0f}));
}

// ---------------------------------------------------------------------------
// Magnetic absence test

TEST(MagneticAbsence, Types) {
    // The fourth term -1 is time reversal. Combined with the identity it cancels every magnetic
    // moment on average, so no reflection is magnetic in a grey group.
    SPG_TYPE grey = group("x,y,z,-1");
    ASSERT_EQ(grey.mag_type, 2);
    EXPECT_TRUE(MH_ABSENT(V3{1, 0, 0}, grey));
    EXPECT_EQ(Get_Absence_Codes(V3{1, 0, 0}, grey, true), (std::array<int32_t, 4>{0, 0, 0, 0}));

    // A translation of a/2 with time reversal flips the sign of the moment, so magnetic intensity
    // needs h/2 to be half-integral: h = 1 and 3 are present, h = 2 and 0 are absent. This is the
    // reverse of an ordinary centring.
    SPG_TYPE t4 = group("x+1/2,y,z,-1");
    ASSERT_EQ(t4.mag_type, 4);
    ASSERT_EQ(t4.num_alat, 1);
    EXPECT_FALSE(MH_ABSENT(V3{1, 0, 0}, t4));
    EXPECT_FALSE(MH_ABSENT(V3{3, 2, 1}, t4));
    EXPECT_TRUE(MH_ABSENT(V3{2, 0, 0}, t4));
    EXPECT_TRUE(MH_ABSENT(V3{0, 1, 0}, t4));

    SPG_TYPE p1 = group("x,y,z");
    // mag_type is set by hand because the absence test reads it. The sum S adds up, over the
    // operators that keep the reflection, the trace of the rotation times its phase factor; the
    // identity alone gives 3.
    p1.mag_type = 1;
    EXPECT_FALSE(MH_ABSENT(V3{1, 2, 3}, p1));   // S = 3
    p1.mag_type = 0;
    EXPECT_FALSE(MH_ABSENT(V3{1, 2, 3}, p1));

    // P42: fourfold rotations with (0,0,1/2), twofold without
    SPG_TYPE p42 = group("-y,x,z+1/2");
    ASSERT_EQ(p42.multip, 4);
    p42.mag_type = 1;
    // Each fourfold rotation has trace 1 and phase factor -1 for odd l; the twofold has trace -1
    // and phase factor 1. For l = 2 the fourfold phases become 1 and the sum is 3 + 1 - 1 + 1 = 4.
    EXPECT_TRUE(MH_ABSENT(V3{0, 0, 1}, p42));    // 3 - 1 - 1 - 1
    EXPECT_TRUE(MH_ABSENT(V3{0, 0, 3}, p42));
    EXPECT_FALSE(MH_ABSENT(V3{0, 0, 2}, p42));   // 4

    SPG_TYPE p21 = group("-x,y+1/2,-z");
    p21.mag_type = 3;
    // The second code marks the absence in the group. The fourth changes with the flag: 0 here,
    // but 1 below when magnetic reflections are asked for, because (0,1,0) is forbidden to the
    // nuclear part and allowed to the magnetic one. For (1,1,0), which is not absent, it is 2 with
    // either flag.
    EXPECT_EQ(Get_Absence_Codes(V3{0, 1, 0}, p21, false), (std::array<int32_t, 4>{0, 1, 0, 0}));
    // (0,1,0): 3 from the identity, -(-1) from the screw: magnetic
    EXPECT_FALSE(MH_ABSENT(V3{0, 1, 0}, p21));
    EXPECT_EQ(Get_Absence_Codes(V3{0, 1, 0}, p21, true), (std::array<int32_t, 4>{0, 1, 0, 1}));
    p21.mag_type = 1;
    EXPECT_EQ(Get_Absence_Codes(V3{1, 1, 0}, p21, false), (std::array<int32_t, 4>{0, 0, 0, 2}));
    EXPECT_EQ(Get_Absence_Codes(V3{1, 1, 0}, p21, true), (std::array<int32_t, 4>{0, 0, 0, 2}));
    SPG_TYPE c = group("x+1/2,y+1/2,z");
    EXPECT_EQ(Get_Absence_Codes(V3{1, 0, 0}, c, true), (std::array<int32_t, 4>{1, 1, 1, 2}));
}

TEST(MagneticAbsence, ThreadCountDoesNotMatter) {
    SPG_TYPE g = group("-x,y+1/2,-z+1/2;-x,-y,-z");
    g.mag_type = 1;
    const CELL_G_TYPE c = cubic(6.1f);
    Gen_Refl_Options o;
    // The options keep pointers to the group and other inputs, so these must outlive each call
    // that uses them.
    o.spg = &g;
    o.mag_ext = 1;
    REFLIST_TYPE one, four;
    omp_set_num_threads(1);
    Gen_Reflection_List(c, 0.0f, 0.45f, one, o);
    omp_set_num_threads(4);
    Gen_Reflection_List(c, 0.0f, 0.45f, four, o);
    // The loop below indexes both lists with the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(one.nref, four.nref);
    ASSERT_GT(one.nref, 0);
    int magnetic_only = 0;
    for (int i = 1; i <= one.nref; ++i) {
        EXPECT_EQ(one.ref(i).h, four.ref(i).h);
        EXPECT_EQ(one.ref(i).imag, four.ref(i).imag);
        magnetic_only += one.ref(i).imag == 1;
    }
    // Makes sure the comparison of imag covered at least one purely magnetic reflection; with all
    // values zero it would prove little.
    EXPECT_GT(magnetic_only, 0);
}

// ---------------------------------------------------------------------------
// Gen_Reflection_List

TEST(GenReflectionList, MaxNumRefl) {
    // The outer sphere of radius 2 * 0.5 = 1 holds 4/3 * pi * 100 = 418.9 reciprocal points, so
    // 440 leaves about 5 percent to spare. The results 220 for a multiplicity of 4 and 880 for 0
    // fit a default divisor of 2, with zero counted as 1.
    EXPECT_EQ(Get_Max_Num_Refl(0.5f, 100.0f), 440);
    EXPECT_EQ(Get_Max_Num_Refl(0.5f, 100.0f, std::nullopt, 4), 220);
    EXPECT_EQ(Get_Max_Num_Refl(0.5f, 100.0f, std::nullopt, 0), 880);
    // The inner sphere is taken off without that margin: 4/3 * pi * 0.4^3 * 100 = 26.8, and 439.8
    // - 26.8 = 413. A lower limit above the upper one gives a negative number, not zero, so the
    // result cannot be used as a size unchecked.
    EXPECT_EQ(Get_Max_Num_Refl(0.5f, 100.0f, 0.2f), 413);
    EXPECT_EQ(Get_Max_Num_Refl(0.5f, 100.0f, 0.6f), -284);
}

TEST(GenReflectionList, CubicFourAngstrom) {
    const CELL_G_TYPE c = cubic(4.0f);
    REFLIST_TYPE l;
    // (1,0,0) has s = 0.125 and fits under 0.13; (1,1,0) has 0.177 and does not, which leaves six
    // vectors. The origin is left out. By default h runs slowest and l fastest.
    Gen_Reflection_List(c, 0.0f, 0.13f, l);
    EXPECT_EQ(indices(l), (VV{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    for (int i = 1; i <= l.nref; ++i) {
        EXPECT_FLOAT_EQ(l.ref(i).s, 0.125f);
        EXPECT_EQ(l.ref(i).mult, 1);
        EXPECT_EQ(l.ref(i).imag, 0);
        EXPECT_EQ(l.ref(i).pcoeff, 0);
    }
    Gen_Reflection_List(c, 0.13f, 0.13f, l);
    EXPECT_EQ(l.nref, 0);
    Gen_Reflection_List(c, 0.2f, 0.1f, l);
    EXPECT_EQ(l.nref, 0);

    Gen_Refl_Options o;
    // The first entry names the slowest index, so {3,2,1} makes l slowest and h fastest.
    o.loop_order = std::array<int32_t, 3>{3, 2, 1};
    Gen_Reflection_List(c, 0.0f, 0.13f, l, o);
    EXPECT_EQ(indices(l), (VV{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // not a permutation: the default order, and still no ordering
    o.loop_order = std::array<int32_t, 3>{1, 1, 2};
    o.order_by_s = true;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, o);
    EXPECT_EQ(indices(l), (VV{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));

    Gen_Refl_Options lim;
    // Each pair is the lowest and highest value of one index. Starting at 0 drops the negative
    // half of the list.
    lim.hlim = Index_Limits{{{0, 2}, {0, 2}, {0, 2}}};
    Gen_Reflection_List(c, 0.0f, 0.13f, l, lim);
    EXPECT_EQ(indices(l), (VV{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    // limits wider than the automatic ones lose nothing
    lim.hlim = Index_Limits{{{-30, 30}, {-30, 30}, {-30, 30}}};
    REFLIST_TYPE wide, plain;
    Gen_Reflection_List(c, 0.0f, 0.13f, wide, lim);
    EXPECT_EQ(indices(wide), (VV{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    lim.hlim = Index_Limits{{{-30, 30}, {-30, 30}, {-30, 30}}};
    // At s = 1.0 an index can reach 2 * 4 * 1.0 = 8, well within 30, so both calls must find the
    // same vectors.
    Gen_Reflection_List(c, 0.0f, 1.0f, wide, lim);
    Gen_Reflection_List(c, 0.0f, 1.0f, plain);
    EXPECT_EQ(wide.nref, plain.nref);
}

TEST(GenReflectionList, OrderingAndMerging) {
    const CELL_G_TYPE c = cubic(4.0f);
    const SPG_TYPE p1 = group("x,y,z");
    Gen_Refl_Options o;
    o.spg = &p1;
    o.unique = true;
    REFLIST_TYPE l;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, o);
    ASSERT_EQ(l.nref, 3);
    // The three reflections share one s, so their order is not fixed and a set is compared. It
    // still checks which mate of each Friedel pair is kept.
    std::set<std::vector<int32_t>> got;
    for (int i = 1; i <= 3; ++i) {
        got.insert(l.ref(i).h);
        EXPECT_EQ(l.ref(i).mult, 2);
    }
    EXPECT_EQ(got, (std::set<std::vector<int32_t>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

    // No operator of this group links h to -h, so with Friedel's law off nothing merges and the
    // multiplicity stays 1.
    o.friedel = false;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, o);
    ASSERT_EQ(l.nref, 6);
    got.clear();
    for (int i = 1; i <= 6; ++i) {
        got.insert(l.ref(i).h);
        EXPECT_EQ(l.ref(i).mult, 1);
    }
    EXPECT_TRUE(got.count({-1, 0, 0}) && got.count({1, 0, 0}));

    Gen_Refl_Options ord;
    ord.spg = &p1;
    ord.order_by_s = true;
    Gen_Reflection_List(c, 0.0f, 0.2f, l, ord);
    // Six vectors of s 0.125 and twelve of s 0.177 fit under 0.2; (1,1,1) has 0.217. With unique
    // left unset the list is sorted but not merged.
    EXPECT_EQ(l.nref, 18);
    for (int i = 2; i <= l.nref; ++i) EXPECT_LE(l.ref(i - 1).s, l.ref(i).s);
    ord.unique = false;   // neither ordered nor merged
    Gen_Reflection_List(c, 0.0f, 0.2f, l, ord);
    EXPECT_EQ(l.nref, 18);
    // The first vector in loop order has s 0.177. A sorted list would begin with one of s 0.125.
    EXPECT_EQ(l.ref(1).h, (std::vector<int32_t>{-1, -1, 0}));
}

TEST(GenReflectionList, Satellites) {
    const CELL_G_TYPE c = cubic(4.0f);
    SUPERSPACEGROUP_TYPE ss;
    Set_Group_From_Generators(std::vector<std::string>{"x1,x2,x3,x4"}, ss);
    ss.multip = 1;
    ss.numops = 1;
    // Three dimensions, one modulation and the homogeneous row make 5. These fields and the
    // identity operator are set by hand to get a minimal group with the vector (1/2,0,0).
    ss.d = 5;
    ss.op.resize(1);
    ss.op[0].mat = Rational_Matrix::identity(5);
    ss.centred = 1;
    ss.num_lat = 0;
    ss.nk = 1;
    ss.nq = 1;
    ss.kv = Matrix<float>(3, 1, 0.0f);
    ss.kv(1, 1) = 0.5f;
    ss.q_coeff = Matrix<int32_t>(1, 1, 1);
    Gen_Refl_Options o;
    o.spg = &ss;
    KVECT_INFO_TYPE kout;
    o.kout = &kout;
    REFLIST_TYPE l;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, o);
    EXPECT_EQ(kout.nk, 1);
    // Main reflections come first, then satellites. (1,0,0,-1) lies at 1 - 0.5 = 0.5 along a*, so
    // s = 0.0625. (1,0,0,1) with 0.1875 and (0,1,0,1) with 0.1398 exceed the limit 0.13, which
    // also holds for satellites when the vectors come from the group.
    EXPECT_EQ(indices(l), (VV{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                              {-1, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 0, 1}, {1, 0, 0, -1}}));
    for (int i = 7; i <= 10; ++i) {
        EXPECT_FLOAT_EQ(l.ref(i).s, 0.0625f);
        // pcoeff is the number, counted from 1, of the q combination a satellite belongs to; main
        // reflections have 0.
        EXPECT_EQ(l.ref(i).pcoeff, 1);
    }
    EXPECT_EQ(l.ref(1).pcoeff, 0);

    // inner main vectors and the origin keep their satellites with stl_min > 0
    Gen_Reflection_List(c, 0.13f, 0.13f, l, o);
    EXPECT_EQ(l.nref, 0);   // satellites of s 0.0625 are below the shell
    Gen_Reflection_List(c, 0.05f, 0.13f, l, o);
    EXPECT_EQ(indices(l), (VV{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                              {-1, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 0, 1}, {1, 0, 0, -1}}));

    // through kinfo: the satellite limit is the largest sintlim
    KVECT_INFO_TYPE k;
    Allocate_KVect_Info(1, 1, k);
    k.kv(1, 1) = 0.5f;
    k.q_coeff(1, 1) = 1;
    Gen_Refl_Options ok;
    ok.kinfo = &k;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, ok);
    // sintlim starts at 1.0, so the satellites are not cut at 0.13. The origin and the six main
    // vectors have two each: 6 + 7 * 2 = 20.
    ASSERT_EQ(l.nref, 20);
    bool seen_0101 = false, seen_1001 = false;
    for (int i = 7; i <= 20; ++i) {
        if (l.ref(i).h == std::vector<int32_t>{0, 1, 0, -1}) {
            seen_0101 = true;
            // The vector is (-0.5,1,0), of length sqrt(1.25) = 1.118, and 1.118/8 = 0.1398.
            EXPECT_NEAR(l.ref(i).s, 0.1398f, 1e-4);
        }
        if (l.ref(i).h == std::vector<int32_t>{1, 0, 0, 1}) {
            seen_1001 = true;
            EXPECT_FLOAT_EQ(l.ref(i).s, 0.1875f);
        }
    }
    EXPECT_TRUE(seen_0101 && seen_1001);
    // with stl_min 0.13 the satellites of the origin and of the inner mains are there
    Gen_Reflection_List(c, 0.13f, 0.13f, l, ok);
    std::set<std::vector<int32_t>> got;
    for (int i = 1; i <= l.nref; ++i) got.insert(l.ref(i).h);
    EXPECT_TRUE(got.count({1, 0, 0, 1}) && got.count({0, 1, 0, -1}));
    EXPECT_FALSE(got.count({0, 0, 0, 1}));   // s 0.0625 is below stl_min

    // a longer propagation vector puts the origin's satellites inside the shell
    KVECT_INFO_TYPE far = k;
    // The origin's satellites now have s = 1.2/8 = 0.15, and (0,1,0,1) has sqrt(1 + 1.44)/8 =
    // 0.195. Both lie between 0.13 and 0.2, though the main vectors they start from do not.
    far.kv(1, 1) = 1.2f;
    Gen_Refl_Options of;
    of.kinfo = &far;
    Gen_Reflection_List(c, 0.13f, 0.2f, l, of);
    got.clear();
    for (int i = 1; i <= l.nref; ++i) got.insert(l.ref(i).h);
    EXPECT_TRUE(got.count({0, 0, 0, 1}) && got.count({0, 0, 0, -1}));
    EXPECT_TRUE(got.count({0, 1, 0, 1}));   // around the inner main (0,1,0), s 0.125

    // kinfo with a three-dimensional group: the group sees the first three entries
    const SPG_TYPE p21 = group("-x,y+1/2,-z");
    ok.spg = &p21;
    ok.hlim = std::nullopt;
    Gen_Reflection_List(c, 0.0f, 0.3f, l, ok);
    ASSERT_GT(l.nref, 0);
    for (int i = 1; i <= l.nref; ++i) {
        const auto& h = l.ref(i).h;
        ASSERT_EQ(h.size(), 4u);
        EXPECT_FALSE(h[0] == 0 && h[2] == 0 && h[1] % 2 != 0) << h[1];
        EXPECT_GE(l.ref(i).mult, 1);
    }

    // without satellites kout comes back empty
    KVECT_INFO_TYPE kempty = k;
    Gen_Refl_Options on;
    on.kout = &kempty;
    Gen_Reflection_List(c, 0.0f, 0.13f, l, on);
    EXPECT_EQ(kempty.nk, 0);
    EXPECT_EQ(kempty.nq, 0);
}

TEST(GenReflectionList, MagneticKindsAndPhases) {
    const CELL_G_TYPE c = cubic(5.0f);
    SPG_TYPE p21 = group("-x,y+1/2,-z");
    p21.mag_type = 1;
    REFLIST_TYPE l;
    for (int mag_ext : {0, 1}) {
        Gen_Refl_Options o;
        o.spg = &p21;
        o.mag_ext = mag_ext;
        Gen_Reflection_List(c, 0.0f, 0.45f, l, o);
        bool has_010 = false;
        for (int i = 1; i <= l.nref; ++i) {
            if (l.ref(i).h == std::vector<int32_t>{0, 1, 0}) {
                has_010 = true;
                EXPECT_EQ(l.ref(i).imag, 1);
            }
            if (mag_ext == 0) {
                EXPECT_EQ(l.ref(i).imag, 0);
            }
        }
        // (0,1,0) is forbidden to the nuclear part by the screw axis and allowed to the magnetic
        // one, so it enters the list just when mag_ext is 1, flagged with imag 1.
        EXPECT_EQ(has_010, mag_ext == 1);
    }
    SPG_TYPE grey = group("-x,y+1/2,-z;x,y,z,-1");
    ASSERT_EQ(grey.mag_type, 2);
    Gen_Refl_Options og;
    og.spg = &grey;
    og.mag_ext = 1;
    Gen_Reflection_List(c, 0.0f, 0.45f, l, og);
    for (int i = 1; i <= l.nref; ++i) {
        EXPECT_EQ(l.ref(i).imag, 0);
        EXPECT_NE(l.ref(i).h, (std::vector<int32_t>{0, 1, 0}));
    }

    Gen_Refl_Options ok;
    ok.kind_name = "SREFL";
    ok.iphase = 3;
    Gen_Reflection_List(c, 0.0f, 0.3f, l, ok);
    ASSERT_TRUE(l.Is_SRefl_Kind());
    EXPECT_FALSE(l.Is_MRefl_Kind());
    for (int i = 1; i <= l.nref; ++i) EXPECT_EQ(l.sref(i)->iph, 3);
    // The same list is used again: the requested kind replaces the one it already had, and iphase
    // no longer has a field to go to.
    ok.kind_name = "Refl";
    Gen_Reflection_List(c, 0.0f, 0.3f, l, ok);
    EXPECT_FALSE(l.Is_SRefl_Kind());
}

// ---------------------------------------------------------------------------
// Second generator, full sphere, asymmetric unit

TEST(OtherGenerators, UniqueList) {
    const CELL_G_TYPE c = cubic(4.0f);
    const SPG_TYPE p1 = group("x,y,z");
    REFLIST_TYPE l;
    Gen_Unique_Reflection_List(c, p1, 0.13f, l);
    ASSERT_EQ(l.nref, 3);
    EXPECT_EQ(l.kind(), Refl_Kind::Refl);
    std::set<std::vector<int32_t>> got;
    for (int i = 1; i <= 3; ++i) {
        got.insert(l.ref(i).h);
        EXPECT_EQ(l.ref(i).mult, 2);
        EXPECT_FLOAT_EQ(l.ref(i).s, 0.125f);
    }
    EXPECT_EQ(got, (std::set<std::vector<int32_t>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // This generator takes the kind from the list passed in; a fresh list gives Refl, as above.
    // Allocating first is how a caller chooses SRefl, even though the two records themselves are
    // replaced.
    Allocate_Reflection_List(2, l, "SRefl");
    Gen_Unique_Reflection_List(c, p1, 0.13f, l);
    EXPECT_EQ(l.kind(), Refl_Kind::SRefl);
    // Friedel's law off: both mates of each pair
    Gen_Unique_Reflection_List(c, p1, 0.13f, l, false);
    EXPECT_EQ(l.nref, 6);
    // a superspace group: three indices all the same
    SUPERSPACEGROUP_TYPE ss;
    ss.multip = 1;
    ss.numops = 1;
    ss.d = 5;
    ss.centred = 1;
    ss.mag_type = 1;
    ss.op.resize(1);
    ss.op[0].mat = Rational_Matrix::identity(5);
    Gen_Unique_Reflection_List(c, ss, 0.13f, l);
    ASSERT_EQ(l.nref, 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(l.ref(i).h.size(), 3u);
}

TEST(OtherGenerators, FullSphere) {
    const CELL_G_TYPE c = cubic(10.0f);
    const SPG_TYPE p1 = group("x,y,z");
    REFLIST_TYPE l;
    Gen_SRefl_List(c, p1, 0.0f, 0.105f, l);
    // With a = 10, s = |h|/20, so 0.105 allows a squared length up to 4: 6 + 12 + 8 + 6 = 32
    // vectors for squared lengths 1, 2, 3 and 4.
    ASSERT_EQ(l.nref, 32);
    ASSERT_TRUE(l.Is_SRefl_Kind());
    for (int i = 1; i <= l.nref; ++i) {
        const auto& h = l.ref(i).h;
        EXPECT_LE(h[0] * h[0] + h[1] * h[1] + h[2] * h[2], 4);
        EXPECT_EQ(l.ref(i).mult, 1);
        EXPECT_EQ(l.sref(i)->iph, 1);
        EXPECT_EQ(l.sref(i)->w, 1.0f);
        if (i > 1) {
            EXPECT_TRUE(l.ref(i - 1).h < h);   // h slowest, l fastest
        }
    }
    Gen_SRefl_List(c, p1, 0.2f, 0.1f, l);
    EXPECT_EQ(l.nref, 0);
    // The order reads the other way round from loop_order of Gen_Reflection_List: here {1,2,3}
    // makes h fastest and l slowest. Comparing the reversed vectors below checks just that.
    Gen_SRefl_List(c, p1, 0.0f, 0.105f, l, std::array<int32_t, 3>{1, 2, 3});
    ASSERT_EQ(l.nref, 32);
    for (int i = 2; i <= l.nref; ++i) {
        const auto& a = l.ref(i - 1).h;
        const auto& b = l.ref(i).h;
        EXPECT_TRUE(std::vector<int32_t>(a.rbegin(), a.rend()) < std::vector<int32_t>(b.rbegin(), b.rend()));
    }
}

TEST(OtherGenerators, AsymmetricUnitList) {
    const CELL_G_TYPE c = cubic(10.0f);
    SPG_TYPE p1 = group("x,y,z");
    // The choice of the asymmetric unit relies on the crystal system and Laue symbol, which the
    // test fills in by hand. Trailing blanks in the system name do no harm.
    p1.numspg = 1;
    p1.crystalsys = "Triclinic   ";
    p1.laue = "-1";
    REFLIST_TYPE l;
    bool complete = false;
    Gen_Asu_Reflection_List(c, p1, true, 0.0f, 0.105f, 's', 1000, l, std::nullopt, &complete);
    EXPECT_TRUE(complete);
    // One vector of each Friedel pair remains: 32/2 = 16. The condition below picks it by l > 0,
    // then h > 0 when l is 0, then k > 0.
    ASSERT_EQ(l.nref, 16);
    for (int i = 1; i <= l.nref; ++i) {
        const auto& h = l.ref(i).h;
        EXPECT_TRUE(h[2] > 0 || (h[2] == 0 && (h[0] > 0 || (h[0] == 0 && h[1] > 0))));
        EXPECT_EQ(l.ref(i).mult, 2);
        if (i > 1) {
            EXPECT_LE(l.ref(i - 1).s, l.ref(i).s);
        }
    }
    Gen_Asu_Reflection_List(c, p1, false, 0.0f, 0.105f, 's', 1000, l);
    EXPECT_EQ(l.nref, 32);
    for (int i = 1; i <= l.nref; ++i) EXPECT_EQ(l.ref(i).mult, 1);
    // d-spacings: 5.0 and 1.0 give 0.1 to 0.5
    Gen_Asu_Reflection_List(c, p1, true, 5.0f, 1.0f, 'r', 100000, l);
    for (int i = 1; i <= l.nref; ++i) {
        EXPECT_GE(l.ref(i).s, 0.1f);
        EXPECT_LE(l.ref(i).s, 0.5f);
    }
    REFLIST_TYPE ls;
    Gen_Asu_Reflection_List(c, p1, true, 0.1f, 0.5f, 's', 100000, ls);
    EXPECT_EQ(l.nref, ls.nref);
    // the cut at max_refl: the first ones in loop order, then sorted
    Allocate_Reflection_List(1, l, "SRefl");
    Gen_Asu_Reflection_List(c, p1, true, 0.0f, 0.105f, 's', 5, l, std::nullopt, &complete);
    // Sixteen reflections qualify but max_refl is 5, so the flag reports that the list was cut.
    EXPECT_FALSE(complete);
    ASSERT_EQ(l.nref, 5);
    ASSERT_TRUE(l.Is_SRefl_Kind());
    EXPECT_EQ(l.sref(1)->iph, 1);
    EXPECT_EQ(l.sref(1)->w, 1.0f);
    // orthorhombic: only h, k, l >= 0
    SPG_TYPE p222 = group("-x,-y,z;-x,y,-z");
    p222.numspg = 16;
    p222.crystalsys = "Orthorhombic";
    p222.laue = "mmm";
    Gen_Asu_Reflection_List(c, p222, true, 0.0f, 0.2f, 's', 100000, l);
    ASSERT_GT(l.nref, 0);
    for (int i = 1; i <= l.nref; ++i)
        for (int32_t x : l.ref(i).h) EXPECT_GE(x, 0);
}

TEST(AsymmetricUnit, Rules) {
    using H = Hkl3;
    // The rule may first replace h by its Friedel mate: here l is 0 and h negative, so all signs
    // change.
    EXPECT_EQ(Asu_Hkl_Triclinic(H{-1, 2, 0}), (H{1, -2, 0}));
    EXPECT_EQ(Asu_Hkl_Triclinic(H{0, -1, 0}), (H{0, 1, 0}));
    EXPECT_EQ(Asu_Hkl_Orthorhombic(H{-1, 2, -3}), (H{1, 2, 3}));
    EXPECT_EQ(Asu_Hkl_Orthorhombic(H{0, 0, 0}), (H{0, 0, 0}));
    // (0,0,0) means that neither the vector nor its mate lies in the unit. Callers must treat it
    // as a rejection and not as the origin reflection.
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{1, -2, 3}), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{-1, 2, -3}), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{-2, 0, 0}, "b"), (H{2, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{-1, 2, 0}, " "), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{1, 2, 3}, "x"), (H{0, 0, 0}));
    // axis a: every orbit {(h,k,l), (h,-k,-l), (-h,-k,-l), (-h,k,l)} once
    EXPECT_NE(Asu_Hkl_Monoclinic(H{0, -5, 1}, "a"), (H{0, 0, 0}));
    // The twofold axis along a sends (5,5,0) to (5,-5,0), so just one of them may be accepted or
    // the orbit would be listed twice.
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{5, 5, 0}, "a"), (H{5, 5, 0}));
    EXPECT_EQ(Asu_Hkl_Monoclinic(H{5, -5, 0}, "a"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Tetragonal(H{3, 1, 2}, "4/mmm"), (H{3, 1, 2}));
    EXPECT_EQ(Asu_Hkl_Tetragonal(H{1, 3, 2}, "4/mmm"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Tetragonal(H{3, 1, -2}, "4/mmm"), (H{0, 0, 0}));
    // Inverting the signs comes before the test h >= k >= 0 and l >= 0, so this vector is accepted
    // as (3,1,2), while (3,1,-2) fails with either sign.
    EXPECT_EQ(Asu_Hkl_Tetragonal(H{-3, -1, -2}, "4/mmm"), (H{3, 1, 2}));
    EXPECT_EQ(Asu_Hkl_Cubic(H{2, 1, 1}, "m-3m"), (H{2, 1, 1}));
    EXPECT_EQ(Asu_Hkl_Cubic(H{1, 0, 0}, "m-3m"), (H{1, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Cubic(H{1, 2, 1}, "m-3m"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Cubic(H{0, 0, 1}, "m-3m"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Trigonal(H{1, 2, 0}, "-3m"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Trigonal(H{1, 2, 1}, "-3m"), (H{1, 2, 1}));
    EXPECT_EQ(Asu_Hkl_Trigonal(H{2, 1, -1}, "-3m"), (H{0, 0, 0}));   // equivalent to (1,2,1) in -3m1
    EXPECT_EQ(Asu_Hkl_Trigonal(H{1, 2, 1}, "-3m R"), (H{1, 2, 1}));
    EXPECT_EQ(Asu_Hkl_Trigonal(H{1, 0, 1}, "-3 R"), (H{0, 0, 0}));
    EXPECT_EQ(Asu_Hkl_Tetragonal(H{1, 0, 1}, ""), (H{0, 0, 0}));

    SPG_TYPE g = group("-y,x,z");
    // Leading blanks in the system name are ignored. A name that is not known gives (0,0,0), as
    // the checks below show.
    g.crystalsys = "  Tetragonal";
    g.laue = "4/m";
    EXPECT_EQ(Asu_Hkl(H{1, 2, 3}, g), (H{1, 2, 3}));
    g.crystalsys = "";
    EXPECT_EQ(Asu_Hkl(H{1, 2, 3}, g), (H{0, 0, 0}));
    g.crystalsys = "Quasicrystal";
    EXPECT_EQ(Asu_Hkl(H{1, 2, 3}, g), (H{0, 0, 0}));
    // no rule: h.R of the last reduced operator
    H last{0, 0, 0};
    // Operators sit in a zero-based vector, so the last one is numops - 1, while matrix elements
    // count from 1. Indices multiply from the left as a row, so each new index sums down a column
    // of the matrix.
    const Rational_Matrix& m = g.op[static_cast<std::size_t>(g.numops - 1)].mat;
    for (int j = 1; j <= 3; ++j) last[j - 1] = 1 * Rational_Nint(m(1, j)) + 2 * Rational_Nint(m(2, j)) + 3 * Rational_Nint(m(3, j));
    EXPECT_EQ(Get_Asu_Equivalent(H{1, 2, 3}, g), last);
    g.crystalsys = "Tetragonal";
    // The quarter turn takes (-2,1,3) to (1,2,3), which the rule accepts. Applying the rule again
    // must change nothing, and the separate check against (0,0,0) is needed because a rejection
    // would pass that test too.
    const H e = Get_Asu_Equivalent(H{-2, 1, 3}, g);
    EXPECT_EQ(Asu_Hkl(e, g), e);
    EXPECT_NE(e, (H{0, 0, 0}));
}
