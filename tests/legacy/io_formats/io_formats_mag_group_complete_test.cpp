// Magnetic groups completed from a full operator list: the order of the
// rebuilt list, the translations, types and centres of small groups (the
// identity found further down, time-reversed identity and inversion, -1 at
// and off the origin, centrings, anti-translations, a grey centric group)
// and the failures (no identity, an incomplete list, bad counts).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"

using namespace vtlo_legacy;

namespace {

// s is 1 for a plain operator and -1 for one combined with time reversal. The spatial text does
// not show the difference: "x,y,z" with -1 is the time-reversed identity.
struct Op {
    std::string xyz;  // spatial part
    int s = 1;        // time reversal
};

// The determinant is expanded along the first row, with indices from 1. For the operators used
// here it is 1 for a proper rotation and -1 for an inversion or a mirror.
int Det(const Legacy_Rot& r) {
    return r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
           r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
}

// The operators as a magnetic CIF reader hands them over: the moment matrix
// is s det(R) R, the texts are placeholders.
MAGNETIC_SPACE_GROUP_TYPE Group(const std::vector<Op>& ops) {
    // The multiplicity and the four lists all get the same length, and entry i of each list
    // belongs to operator i.
    MAGNETIC_SPACE_GROUP_TYPE g;
    const auto n = static_cast<int32_t>(ops.size());
    g.multiplicity = n;
    g.sym_op.Allocate(n);
    g.msym_op.Allocate(n);
    g.symop_symbol.Allocate(n);
    g.msymop_symbol.Allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        const Op& o = ops[static_cast<std::size_t>(i - 1)];
        Legacy_Read_Xsym(o.xyz, 1, g.sym_op(i).rot, &g.sym_op(i).tr, false);
        const int d = Det(g.sym_op(i).rot);
        // A moment is an axial vector, so an improper operation brings in an extra sign, and time
        // reversal another. For "-x,-y,-z" with s = 1 the determinant is -1 and the product is the
        // identity, "mx,my,mz"; with s = -1 it is "-mx,-my,-mz".
        for (std::size_t k = 0; k < 9; ++k) g.msym_op(i).rot.e[k] = o.s * d * g.sym_op(i).rot.e[k];
        g.msym_op(i).phas = static_cast<float>(o.s);
        // The "?" marks a text that has not been rebuilt. Successful cases must replace it, and
        // the test of bad counts looks for it to see that the list was left alone.
        g.symop_symbol(i) = "?";
        g.msymop_symbol(i) = "?";
    }
    return g;
}

std::vector<std::pair<std::string, std::string>> Texts(const MAGNETIC_SPACE_GROUP_TYPE& g) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int32_t i = 1; i <= g.symop_symbol.Size(); ++i)
        out.emplace_back(std::string(g.symop_symbol(i).Trimmed()), std::string(g.msymop_symbol(i).Trimmed()));
    return out;
}

std::vector<Legacy_Tr> Columns(const Legacy_Alloc_Matrix<float>& m) {
    std::vector<Legacy_Tr> out;
    // One column holds one translation. A matrix without columns gives an empty vector, which is
    // what the cases without anti-translations expect.
    for (int32_t k = 1; k <= m.Cols(); ++k) out.push_back({m(1, k), m(2, k), m(3, k)});
    return out;
}

// num_lat includes the zero translation, so a primitive group has 1. centred is 1 without -1, 2
// with -1 at the origin and 0 with -1 elsewhere. In these cases the multiplicity is num_ops times
// (num_lat + num_alat), doubled when centred is 2: the grey centric group has 1 x (1 + 1) x 2 = 4.
struct Case {
    const char* name;
    std::vector<Op> ops;
    int type, num_lat, num_alat, centred;
    const char* centre_text;
    Legacy_Tr centre;
    int num_ops;
    std::vector<Legacy_Tr> lat, alat;
    std::vector<std::pair<std::string, std::string>> rebuilt;  // spatial and moment texts in order
};

TEST(CompleteMagGroupFromMcif, SmallGroupsRebuiltInOrder) {
    const Legacy_Tr o{};
    // The rebuilt order is the reduced set, its products with -1 at the origin, then the copies
    // shifted by centrings or anti-translations. With "-x,y+1/2,-z+1/2" in the set, -1 gives
    // "x,-y-1/2,z-1/2", reduced to "x,-y+1/2,z+1/2". For -1 off the origin, the centre is half its
    // translation: 1/2 gives 0.25.
    const std::vector<Case> cases = {
        {"identity alone", {{"x,y,z"}}, 1, 1, 0, 1, "Acentric", o, 1, {o}, {}, {{"x,y,z", "mx,my,mz"}}},
        {"two-fold sorted first", {{"-x,y,-z"}, {"x,y,z"}}, 1, 1, 0, 1, "Acentric", o, 2, {o}, {},
         {{"x,y,z", "mx,my,mz"}, {"-x,y,-z", "-mx,my,-mz"}}},
        {"time-reversed identity first: grey", {{"x,y,z", -1}, {"x,y,z"}}, 2, 1, 1, 1, "Acentric", o, 1, {o}, {o},
         {{"x,y,z", "mx,my,mz"}, {"x,y,z", "-mx,-my,-mz"}}},
        {"-1 at the origin", {{"x,y,z"}, {"-x,y+1/2,-z+1/2"}, {"-x,-y,-z"}, {"x,-y+1/2,z+1/2"}}, 1, 1, 0, 2,
         "Centric (-1 at origin)", o, 2, {o}, {},
         {{"x,y,z", "mx,my,mz"}, {"-x,y+1/2,-z+1/2", "-mx,my,-mz"}, {"-x,-y,-z", "mx,my,mz"},
          {"x,-y+1/2,z+1/2", "-mx,my,-mz"}}},
        {"-1 off the origin", {{"-x+1/2,-y+1/2,-z+1/2"}, {"x,y,z"}}, 1, 1, 0, 0, "Centric (-1 not at origin)",
         {0.25f, 0.25f, 0.25f}, 2, {o}, {},
         {{"x,y,z", "mx,my,mz"}, {"-x+1/2,-y+1/2,-z+1/2", "mx,my,mz"}}},
        {"-1' without -1", {{"-x,-y,-z", -1}, {"x,y,z"}}, 3, 1, 0, 1, "Acentric", o, 2, {o}, {},
         {{"x,y,z", "mx,my,mz"}, {"-x,-y,-z", "-mx,-my,-mz"}}},
        {"C-centred", {{"-x+1/2,y+1/2,-z"}, {"x+1/2,y+1/2,z"}, {"-x,y,-z"}, {"x,y,z"}}, 1, 2, 0, 1, "Acentric", o,
         2, {o, {0.5f, 0.5f, 0.0f}}, {},
         {{"x,y,z", "mx,my,mz"}, {"-x,y,-z", "-mx,my,-mz"}, {"x+1/2,y+1/2,z", "mx,my,mz"},
          {"-x+1/2,y+1/2,-z", "-mx,my,-mz"}}},
        {"anti-translation (0, 0, 1/2)", {{"x,y,z+1/2", -1}, {"-x,y,-z"}, {"-x,y,-z+1/2", -1}, {"x,y,z"}}, 4, 1, 1,
         1, "Acentric", o, 2, {o}, {{0.0f, 0.0f, 0.5f}},
         {{"x,y,z", "mx,my,mz"}, {"-x,y,-z", "-mx,my,-mz"}, {"x,y,z+1/2", "-mx,-my,-mz"},
          {"-x,y,-z+1/2", "mx,-my,mz"}}},
        {"grey with -1 at the origin", {{"-x,-y,-z", -1}, {"x,y,z", -1}, {"-x,-y,-z"}, {"x,y,z"}}, 2, 1, 1, 2,
         "Centric (-1 at origin)", o, 1, {o}, {o},
         {{"x,y,z", "mx,my,mz"}, {"-x,-y,-z", "mx,my,mz"}, {"x,y,z", "-mx,-my,-mz"},
          {"-x,-y,-z", "-mx,-my,-mz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAGNETIC_SPACE_GROUP_TYPE g = Group(c.ops);
        Clear_Format_Error();
        Complete_MagGroup_From_MCIF(g);
        // A failure leaves the counts and lists unfilled, so the test stops here and prints the
        // module's message instead of many mismatches.
        ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
        EXPECT_EQ(g.magnetic_type, c.type);
        EXPECT_EQ(g.num_lattice, c.num_lat);
        EXPECT_EQ(g.num_anti_lattice, c.num_alat);
        EXPECT_EQ(g.centred, c.centred);
        EXPECT_EQ(g.centre_text.Trimmed(), c.centre_text);
        EXPECT_EQ(g.centre_coord, c.centre);
        EXPECT_EQ(g.num_ops, c.num_ops);
        // Completion reorders the operators but must neither add nor drop one.
        EXPECT_EQ(g.multiplicity, static_cast<int32_t>(c.ops.size()));
        EXPECT_EQ(Columns(g.lattice_trans), c.lat);
        EXPECT_EQ(Columns(g.anti_lattice_trans), c.alat);
        EXPECT_EQ(Texts(g), c.rebuilt);
        // The rule by which Group built the input is applied to the rebuilt list. It holds when
        // rotation, time reversal and moment matrix of an operator were moved together.
        for (int32_t i = 1; i <= g.multiplicity; ++i) {
            const int d = Det(g.sym_op(i).rot);
            for (std::size_t k = 0; k < 9; ++k)
                EXPECT_EQ(g.msym_op(i).rot.e[k], static_cast<int>(g.msym_op(i).phas) * d * g.sym_op(i).rot.e[k]);
        }
    }
}

TEST(CompleteMagGroupFromMcif, InversionImagesHaveReducedTranslations) {
    // -1 at the origin: operator m + k is -1 times operator k with its
    // translation reduced into [0, 1); the moment part is k's.
    MAGNETIC_SPACE_GROUP_TYPE g =
        Group({{"x,y,z"}, {"-y,x,z+1/4"}, {"-x,-y,z+1/2"}, {"y,-x,z+3/4"}, {"-x,-y,-z"}, {"y,-x,-z+3/4"},
               {"x,y,-z+1/2"}, {"-y,x,-z+1/4"}});
    Clear_Format_Error();
    Complete_MagGroup_From_MCIF(g);
    ASSERT_FALSE(io_formats_error) << io_formats_message.Trimmed();
    // The loop pairs entry k with entry 4 + k, which is right only when the reduced set has four
    // operators.
    ASSERT_EQ(g.num_ops, 4);
    for (int32_t k = 1; k <= 4; ++k) {
        const SYM_OPER_TYPE& a = g.sym_op(k);
        const SYM_OPER_TYPE& b = g.sym_op(4 + k);
        for (std::size_t e = 0; e < 9; ++e) EXPECT_EQ(b.rot.e[e], -a.rot.e[e]);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_GE(b.tr[i], 0.0f);
            EXPECT_LT(b.tr[i], 1.0f);
            // A translation and its image cancel up to a whole number: 1/4 goes with 3/4 and sums
            // to 1, while 0 goes with 0. The comparison has a tolerance because the values are
            // floats.
            const float sum = a.tr[i] + b.tr[i];
            EXPECT_NEAR(sum, std::round(sum), 1e-6f);
        }
        // The inversion leaves an axial vector as it is, so the moment matrix and the time
        // reversal are the same for both operators of a pair.
        EXPECT_EQ(g.msym_op(4 + k).rot, g.msym_op(k).rot);
        EXPECT_EQ(g.msym_op(4 + k).phas, g.msym_op(k).phas);
    }
    // Legacy_SORT_R puts -4 (translation 1/4) before 4 (1/4), so -4 stays in
    // the reduced set and 4^3 leaves it as -1 times -4.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"x,y,z", "mx,my,mz"},       {"-y,x,-z+1/4", "my,-mx,mz"}, {"-y,x,z+1/4", "-my,mx,mz"},
        {"-x,-y,z+1/2", "-mx,-my,mz"}, {"-x,-y,-z", "mx,my,mz"},   {"y,-x,z+3/4", "my,-mx,mz"},
        {"y,-x,-z+3/4", "-my,mx,mz"}, {"x,y,-z+1/2", "-mx,-my,mz"}};
    EXPECT_EQ(Texts(g), want);
}

TEST(CompleteMagGroupFromMcif, Failures) {
    const std::string no_identity = "The identity operator is not provided in the mCIF file";
    struct Fail {
        const char* name;
        std::vector<Op> ops;
        std::string message;
    };
    // The calculated number comes from what was recognised. The C-centred list has two operators
    // and two translations, which makes 4 against the 3 given. With the repeated two-fold, two
    // distinct operators remain, so 2 stands against 3. The blanks before the numbers are part of
    // the message.
    const std::vector<Fail> cases = {
        {"one operator, not the identity", {{"-x,-y,-z"}}, no_identity},
        {"only a time-reversed identity", {{"x,y,z", -1}, {"-x,-y,-z"}, {"-x,-y,-z", -1}}, no_identity},
        {"identity with a translation", {{"x+1/2,y,z"}, {"-x,y,-z"}}, no_identity},
        {"C-centred, one shifted copy missing", {{"x,y,z"}, {"-x,y,-z"}, {"x+1/2,y+1/2,z"}},
         " Warning! Multip=   3 Calculated Multip:    4"},
        {"an operator twice", {{"x,y,z"}, {"-x,y,-z"}, {"-x,y,-z"}}, " Warning! Multip=   3 Calculated Multip:    2"},
    };
    for (const Fail& c : cases) {
        SCOPED_TRACE(c.name);
        MAGNETIC_SPACE_GROUP_TYPE g = Group(c.ops);
        // 77 is a value that completion would not produce for these lists. Finding it afterwards
        // shows that a failing call has not written these two fields.
        g.num_ops = 77;
        g.centred = 77;
        Clear_Format_Error();
        Complete_MagGroup_From_MCIF(g);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(io_formats_message.Trimmed(), c.message);
        EXPECT_EQ(io_formats_message.Length(), 150u);
        EXPECT_EQ(g.num_ops, 77);
        EXPECT_EQ(g.centred, 77);
        EXPECT_EQ(g.multiplicity, static_cast<int32_t>(c.ops.size()));
        // The identity is looked for before translations are collected, so their matrix is still
        // unallocated on this failure. The type is 1 even for the list that has time-reversed
        // operators.
        if (c.message == no_identity) {
            EXPECT_EQ(g.magnetic_type, 1);
            EXPECT_FALSE(g.lattice_trans.Allocated());
        }
    }
    // The incomplete C-centred list: its centring was found.
    MAGNETIC_SPACE_GROUP_TYPE g = Group(cases[3].ops);
    Complete_MagGroup_From_MCIF(g);
    // The translations are stored before the multiplicity is compared, so they can be read
    // although the call fails.
    EXPECT_EQ(g.num_lattice, 2);
    EXPECT_EQ(Columns(g.lattice_trans), (std::vector<Legacy_Tr>{{0, 0, 0}, {0.5f, 0.5f, 0.0f}}));
}

TEST(CompleteMagGroupFromMcif, CountsThatDoNotFitTheLists) {
    // multiplicity below 1, or above what a list holds, is refused before
    // any list is read.
    for (int32_t n : {0, -3, 5}) {
        SCOPED_TRACE(n);
        MAGNETIC_SPACE_GROUP_TYPE g = Group({{"x,y,z"}, {"-x,-y,-z"}});
        // The count alone is changed, while the lists keep their two entries.
        g.multiplicity = n;
        Clear_Format_Error();
        Complete_MagGroup_From_MCIF(g);
        EXPECT_TRUE(io_formats_error);
        EXPECT_EQ(io_formats_message.Trimmed(),
                  " Wrong number of operators in the magnetic group: " + std::to_string(n));
        EXPECT_EQ(g.symop_symbol(1).Trimmed(), "?");
    }
}

TEST(CompleteMagGroupFromMcif, EarlierFlagClearedOnceTheIdentityIsFound) {
    MAGNETIC_SPACE_GROUP_TYPE g = Group({{"x,y,z"}, {"-x,-y,-z"}});
    // The flag is raised on purpose and not cleared by the test, so finding it false afterwards
    // shows that the completion itself resets it.
    io_formats_error = true;
    Complete_MagGroup_From_MCIF(g);
    EXPECT_FALSE(io_formats_error);
    // The identity and -1 at the origin make a centric group, so a value of 2 shows that the
    // completion ran to its end.
    EXPECT_EQ(g.centred, 2);
}

}  // namespace
