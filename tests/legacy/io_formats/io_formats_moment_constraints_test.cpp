// Symmetry constraints of magnetic moments: the edge table of the general
// step and of a site (general position, one and two free parameters, ties of
// either sign, vanishing moments, grey groups, searched and given
// stabilisers) and the listing as golden text.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "legacy/runtime/vtlo_units.h"
#include "tests/support/temp_dir.h"

using namespace vtlo_legacy;

namespace {

// One operator as two texts. The moment matrix is written out and not derived from the spatial
// part, so a case can choose its signs freely; kInversion uses this to reverse the moment at the
// centre.
struct Op {
    std::string xyz;   // spatial part
    std::string mxyz;  // moment matrix written in x, y, z
};

// A magnetic group of the given operators; the moment texts for the
// listing are the moment matrices in mx, my, mz.
MAGNETIC_SPACE_GROUP_TYPE Group(const std::vector<Op>& ops, int32_t type = 1) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    const auto n = static_cast<int32_t>(ops.size());
    g.magnetic_type = type;
    g.multiplicity = n;
    // The four arrays count from 1 and need their size before the loop fills them.
    g.sym_op.Allocate(n);
    g.msym_op.Allocate(n);
    g.symop_symbol.Allocate(n);
    g.msymop_symbol.Allocate(n);
    for (int32_t i = 1; i <= n; ++i) {
        const Op& o = ops[static_cast<std::size_t>(i - 1)];
        Legacy_Read_Xsym(o.xyz, 1, g.sym_op(i).rot, &g.sym_op(i).tr, false);
        // The moment matrix goes through the same reader as the spatial part, which is why Op
        // writes it in x, y, z. It has no translation, hence the null pointer.
        Legacy_Read_Xsym(o.mxyz, 1, g.msym_op(i).rot, nullptr, false);
        g.msym_op(i).phas = 1.0f;
        g.symop_symbol(i) = o.xyz;
        std::string m;
        // Turns -x,-y,z into -mx,-my,mz, the form that the golden lines of the listing show.
        for (char c : o.mxyz) m += (c == 'x' || c == 'y' || c == 'z') ? std::string("m") + c : std::string(1, c);
        g.msymop_symbol(i) = m;
    }
    return g;
}

// An expected code is 10 times the parameter number plus 1, with the sign of the tie. With the
// counter at 5 on entry, the first free parameter is number 6 and gives 61, the next ones 71 and
// 81; a component tied with opposite sign gives -61. counter_out is 5 plus the number of free
// parameters.
struct Site_Case {
    const char* name;
    std::vector<Op> ops;
    int32_t type;
    Legacy_Tr position;
    Legacy_Tr moment_in;
    Legacy_Tr moment_out;
    Legacy_Tr codes_out;
    int32_t counter_out;  // counter 5 on entry
};

// In each list the identity comes first, and the second operator leaves special points fixed:
// (0,0,w) for kTwofold, the origin for kInversion, (u,u,w) for kExchange and (u,-u,w) for
// kExchangeReversed. The positions in the table are chosen on or off these points.
const std::vector<Op> kTwofold{{"x,y,z", "x,y,z"}, {"-x,-y,z", "-x,-y,z"}};
const std::vector<Op> kInversion{{"x,y,z", "x,y,z"}, {"-x,-y,-z", "-x,-y,-z"}};
const std::vector<Op> kExchange{{"x,y,z", "x,y,z"}, {"y,x,z", "y,x,z"}};
const std::vector<Op> kExchangeReversed{{"x,y,z", "x,y,z"}, {"-y,-x,z", "-y,-x,z"}};

TEST(MomentConstraints, SitesOfTheEdgeTable) {
    // Off the grey groups, the expected moment is the input averaged over the operators that fix
    // the site: on the exchange plane (1,3,5) becomes (2,2,5), as (1+3)/2 = 2. Codes follow the
    // symmetry and not the values: (2,2,2) keeps two parameters because z is not tied to x, and on
    // the axis a z component of zero still gets its code 61.
    const std::vector<Site_Case> cases = {
        {"general position", kTwofold, 1, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 2, 3}, {61, 71, 81}, 8},
        {"grey group at a general position", kTwofold, 2, {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {1, 2, 3}, {61, 71, 81}, 8},
        {"twofold axis", kTwofold, 1, {0.0f, 0.0f, 0.3f}, {1, 2, 3}, {0, 0, 3}, {0, 0, 61}, 6},
        {"inversion centre", kInversion, 1, {0.0f, 0.0f, 0.0f}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, 5},
        {"grey group on the axis", kTwofold, 2, {0.0f, 0.0f, 0.3f}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, 5},
        {"exchange (u,u,w)", kExchange, 1, {0.1f, 0.1f, 0.3f}, {1, 1, 3}, {1, 1, 3}, {61, 61, 71}, 7},
        {"exchange with w = u", kExchange, 1, {0.1f, 0.1f, 0.3f}, {2, 2, 2}, {2, 2, 2}, {61, 61, 71}, 7},
        {"exchange projected", kExchange, 1, {0.1f, 0.1f, 0.3f}, {1, 3, 5}, {2, 2, 5}, {61, 61, 71}, 7},
        {"reversed exchange (u,-u,w)", kExchangeReversed, 1, {0.1f, -0.1f, 0.3f}, {1, -1, 3}, {1, -1, 3},
         {61, -61, 71}, 7},
        {"moment perpendicular to the axis", kTwofold, 1, {0.0f, 0.0f, 0.3f}, {1, 2, 0}, {0, 0, 0}, {0, 0, 61}, 6},
    };
    for (const Site_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MAGNETIC_SPACE_GROUP_TYPE g = Group(c.ops, c.type);
        Legacy_Tr moment = c.moment_in;
        // The codes must not be zero here, since zero codes switch the whole calculation off, as
        // the next test shows.
        Legacy_Tr codes{1, 1, 1};
        int32_t counter = 5;
        Derive_Moment_Constraints(c.position, moment, g, counter, codes);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(moment[i], c.moment_out[i], 1e-5) << i;
            EXPECT_NEAR(codes[i], c.codes_out[i], 1e-5) << i;
        }
        EXPECT_EQ(counter, c.counter_out);
    }
}

TEST(MomentConstraints, ZeroCodesLeaveEverythingAndWriteNothing) {
    test_support::Temp_Dir dir("vtlo_mcon_");
    const std::string path = dir.file("list.txt");
    ASSERT_TRUE(vtlo::Open_Unit(42, path, vtlo::Unit_Action::Overwrite).ok());
    const MAGNETIC_SPACE_GROUP_TYPE g = Group(kTwofold);
    // The site lies on the twofold axis, where codes of 1 would turn this moment into (0,0,3).
    // That makes an unchanged moment a real check.
    Legacy_Tr moment{1, 2, 3}, codes{0, 0, 0};
    int32_t counter = 5;
    Derive_Moment_Constraints({0, 0, 0.3f}, moment, g, counter, codes, std::nullopt, std::nullopt, std::nullopt, 42);
    // Closing the unit first brings any buffered output into the file before it is read.
    vtlo::Close_Unit(42);
    EXPECT_EQ(moment, (Legacy_Tr{1, 2, 3}));
    EXPECT_EQ(codes, (Legacy_Tr{0, 0, 0}));
    EXPECT_EQ(counter, 5);
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "");
}

// The lines written to a listing unit.
template <class F>
std::vector<std::string> Listed(F call) {
    test_support::Temp_Dir dir("vtlo_mcon_");
    const std::string path = dir.file("list.txt");
    // EXPECT and not ASSERT: the fatal gtest macros return without a value, so they compile only
    // in functions that return void.
    EXPECT_TRUE(vtlo::Open_Unit(43, path, vtlo::Unit_Action::Overwrite).ok());
    call(43);
    vtlo::Close_Unit(43);
    std::ifstream in(path);
    std::vector<std::string> out;
    // getline drops the line ends, so the expected texts have none, and a blank line becomes an
    // empty string.
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(MomentConstraints, ListingGeneralAndSearchedSpecialPosition) {
    const MAGNETIC_SPACE_GROUP_TYPE g = Group(kTwofold);
    Legacy_Tr moment{1, 2, 3}, codes{1, 1, 1};
    int32_t counter = 5;
    // The lambda works on the captured variables themselves. After this call the codes are 61, 71,
    // 81 and the counter is 8, so all three variables are reset before the second call.
    const auto general = Listed([&](int32_t u) {
        Derive_Moment_Constraints({0.1f, 0.2f, 0.3f}, moment, g, counter, codes, std::nullopt, std::nullopt,
                                  std::nullopt, u);
    });
    // The printed order counts the identity too: 1 here, where no other operator fixes the site,
    // and 2 on the axis below.
    const std::vector<std::string> want_general = {
        "",
        " => Calculation of symmetry constraints for magnetic moments ",
        " => Stabilizer without identity, order:  1",
        " General position, no constraints in moment ",
        " String with free parameters: ( a, b, c )",
        " Resulting integer codes:      6     7     8",
        " Final codes:      61.000000     71.000000     81.000000",
        " Constrained moment:       1.000000      2.000000      3.000000",
    };
    EXPECT_EQ(general, want_general);

    moment = {1, 2, 3};
    codes = {1, 1, 1};
    counter = 5;
    const auto special = Listed([&](int32_t u) {
        Derive_Moment_Constraints({0, 0, 0.3f}, moment, g, counter, codes, std::nullopt, std::nullopt, std::nullopt,
                                  u);
    });
    // The nine numbers are the running sum of the moment matrices, not the matrix of the operator.
    // After the second operator x and y cancel (1 - 1 = 0) and z is 2; divided by the order 2 this
    // gives the multipliers 0, 0, 1.
    const std::string op1 = "     Operator  1:  x,y,z                              mx,my,mz            "
                            "  1.0000  0.0000  0.0000  0.0000  1.0000  0.0000  0.0000  0.0000  1.0000";
    const std::string op2 = "     Operator  2:  -x,-y,z                            -mx,-my,mz          "
                            "  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  2.0000";
    // The comparison is exact, down to the capital in "Constrained Moment", which the general
    // position prints in lower case.
    const std::vector<std::string> want_special = {
        "",
        " => Calculation of symmetry constraints for magnetic moments ",
        " => Stabilizer without identity, order:  2",
        op1,
        op2,
        " Number of free parameters:    1",
        " Multipliers:       0.000000      0.000000      1.000000",
        " String with free parameters: ( 0, 0, a )",
        " Resulting integer codes:      0     0     6",
        " Final codes:       0.000000      0.000000     61.000000",
        " Constrained Moment:       0.000000      0.000000      3.000000",
    };
    EXPECT_EQ(special, want_special);
}

TEST(MomentConstraints, ListingGivenStabiliserAndZeroMoment) {
    const MAGNETIC_SPACE_GROUP_TYPE g = Group(kInversion);
    // Operator numbers within g, counted from 1. The matrix below holds one translation column for
    // each of them.
    const std::array<int32_t, 2> ops{1, 2};
    const vtlo::Col_Matrix<float> trans(3, 2, 0.0f);
    Legacy_Tr moment{1, 2, 3}, codes{1, 1, 1};
    int32_t counter = 5;
    const auto lines = Listed([&](int32_t u) {
        Derive_Moment_Constraints({0, 0, 0}, moment, g, counter, codes, 2, std::span<const int32_t>(ops),
                                  vtlo::Col_View<const float>(trans.data(), 3, 2), u);
    });
    // A blank line, the title, two operator lines and three result lines. The moment matrices add
    // up to zero (1 - 1 on each axis), so no parameter is left and the counter stays at 5.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], " => Calculation of symmetry constraints for magnetic moments ");
    EXPECT_EQ(lines[2].substr(0, 17), "     Operator  1:");  // no stabiliser line: the caller's is used
    EXPECT_EQ(lines[4], " Grey point group or symmetry paramagnetic site: the attached moment is zero ");
    EXPECT_EQ(lines[5], " Final codes:       0.000000      0.000000      0.000000");
    EXPECT_EQ(lines[6], " Constrained moment:       0.000000      0.000000      0.000000");
    EXPECT_EQ(counter, 5);

    // Two of the three stabiliser arguments: the stabiliser is searched.
    moment = {1, 2, 3};
    // Only moment and codes need a reset, because the first call left the counter at 5.
    codes = {1, 1, 1};
    const auto searched = Listed([&](int32_t u) {
        Derive_Moment_Constraints({0, 0, 0}, moment, g, counter, codes, 2, std::span<const int32_t>(ops),
                                  std::nullopt, u);
    });
    ASSERT_GE(searched.size(), 3u);
    EXPECT_EQ(searched[2], " => Stabilizer without identity, order:  2");
}

// Tests the step below the site calculation alone: from a projection matrix and a moment it
// already leaves unchanged, it finds the number of free parameters, a letter and multiplier for
// each component, and the parameter values.
TEST(MomentConstraints, FreeParametersOfTheGeneralStep) {
    struct Case {
        const char* name;
        std::array<double, 9> matrix;  // column order
        std::array<float, 3> vector;
        int32_t k;
        std::string letters;
        std::array<float, 3> mult;
        std::array<float, 3> values;
    };
    // In these cases k equals the trace of the matrix, such as 0.5 + 0.5 + 1 = 2 for the exchange.
    // The letters come from the matrix and not from equal numbers: the identity keeps a, b, c for
    // (2,2,-2), while the reversed exchange ties x and y as a with multipliers 1 and -1.
    const std::vector<Case> cases = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, -2}, 3, "abc", {1, 1, 1}, {2, 2, -2}},
        {"exchange", {0.5, 0.5, 0, 0.5, 0.5, 0, 0, 0, 1}, {1, 1, 4}, 2, "aab", {1, 1, 1}, {1, 1, 4}},
        {"reversed exchange", {0.5, -0.5, 0, -0.5, 0.5, 0, 0, 0, 1}, {1, -1, 4}, 2, "aab", {1, -1, 1}, {1, -1, 4}},
        {"axis", {0, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 3}, 1, "00a", {0, 0, 1}, {0, 0, 3}},
        {"diagonal direction", {1. / 3, 1. / 3, 1. / 3, 1. / 3, 1. / 3, 1. / 3, 1. / 3, 1. / 3, 1. / 3},
         {2, 2, 2}, 1, "aaa", {1, 1, 1}, {2, 2, 2}},
        {"null matrix", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0}, 0, "000", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The matrix is passed as a writable view, so each case works on a copy.
        std::array<double, 9> m = c.matrix;
        // No case expects -1, so a count that was never set would be noticed.
        int32_t k = -1;
        std::array<float, 3> mult{}, values{};
        vtlo::Fixed_String_Array letters(3, 4);
        Derive_Free_Parameters(3, vtlo::Vec_View<const float>(c.vector.data(), 3), vtlo::Col_View(m.data(), 3, 3), k,
                               vtlo::Vec_View<float>(mult.data(), 3), letters, vtlo::Vec_View<float>(values.data(), 3));
        EXPECT_EQ(k, c.k);
        for (std::size_t i = 0; i < 3; ++i) {
            // The letters are stored four characters wide, so each one is followed by three
            // blanks.
            EXPECT_EQ(letters(i + 1).Str(), std::string(1, c.letters[i]) + "   ") << i;
            EXPECT_NEAR(mult[i], c.mult[i], 1e-5) << i;
            EXPECT_NEAR(values[i], c.values[i], 1e-5) << i;
        }
    }
}

}  // namespace
