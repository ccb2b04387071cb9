// Older cell metrics: two-fold axes, conventional cells, crystal families and
// Cartesian vectors with axis angles.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

using namespace vtlo_legacy;

namespace {

using I3 = std::array<int32_t, 3>;
using Rows = std::array<std::array<float, 3>, 3>;

// Takes the three edges first and the three angles in degrees second. The setup routine fills a
// default record through its last argument; returning it by value lets a test use the result
// inside an expression.
LEGACY_CELL_TYPE Set_Up(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell(c, a, r);
    return r;
}

// Runs the two-fold search on a freshly set-up cell. The tolerance is an angle in degrees, 3
// unless a test widens it, and the search reports it back in the result, where the tests compare
// it.
LEGACY_TWOFOLD_AXES_TYPE Axes(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, float tol = 3.0f) {
    LEGACY_TWOFOLD_AXES_TYPE t;
    Legacy_Find_Twofold_Axes(Set_Up(c, a), tol, t);
    return t;
}

// The invariants every search keeps.
void Expect_Invariants(const LEGACY_TWOFOLD_AXES_TYPE& t) {
    // These checks hold for any lattice and any tolerance, so they run beside the pinned values.
    // With no axes the loop does nothing and the check passes.
    for (int n = 0; n < t.naxes; ++n) {
        const auto k = static_cast<std::size_t>(n);
        if (n > 0) {
            // Lengths may repeat but never drop, and Groups relies on this: it starts a new group
            // only where the length rises from one entry to the next.
            EXPECT_LE(t.length[k - 1], t.length[k]);
        }
        const I3& d = t.direct[k];
        // An axis and its opposite are the same two-fold axis, so just one of them may be stored:
        // the one whose first non-zero index is positive. [0 1 -1] gives first = 1 and passes, [0
        // -1 1] gives -1 and fails. A row of three zeros gives 0 and fails too.
        const int32_t first = d[0] != 0 ? d[0] : (d[1] != 0 ? d[1] : d[2]);
        EXPECT_GT(first, 0);
        EXPECT_TRUE(t.product[k] == 1 || t.product[k] == 2);
        EXPECT_LE(t.deviation[k], t.tolerance);
        // Compares the row with the ones stored before it, so a pair is tested once. The cross
        // product is in integers and is exactly zero for parallel rows: [1 1 0] and [2 2 0] give
        // [0 0 0] and would be reported.
        for (int m = 0; m < n; ++m) {
            const I3& e = t.direct[static_cast<std::size_t>(m)];
            const I3 x{d[1] * e[2] - d[2] * e[1], d[2] * e[0] - d[0] * e[2], d[0] * e[1] - d[1] * e[0]};
            EXPECT_NE(x, (I3{0, 0, 0})) << "collinear rows";
        }
    }
}

// Axes grouped by equal length (to 1e-3), compared as sets within a group.
std::vector<std::set<I3>> Groups(const LEGACY_TWOFOLD_AXES_TYPE& t) {
    // Order among axes of equal length depends on the search, so a test that cares only about
    // which axes are found compares sets. A set also swallows duplicates; callers have to check
    // naxes separately.
    std::vector<std::set<I3>> g;
    for (int n = 0; n < t.naxes; ++n) {
        const auto k = static_cast<std::size_t>(n);
        // The test n == 0 comes first for two reasons: it keeps k - 1 from being evaluated at the
        // first entry, and it makes sure a group exists before g.back() is used. The gap is
        // measured from the previous entry, not from the start of the group.
        if (n == 0 || t.length[k] - t.length[k - 1] > 1e-3f) g.emplace_back();
        g.back().insert(t.direct[k]);
    }
    return g;
}

}  // namespace

// Pins the axes and their lengths for one lattice of several symmetries. The number of axes found
// is 9 for cubic, 7 for hexagonal, 5 for tetragonal, 3 for rhombohedral, 1 for monoclinic and 0
// for triclinic, and the conventional cell tests below depend on these counts.
TEST(TwofoldAxes, PinnedLattices) {
    struct Case {
        const char* name;
        Legacy_Cell_Vec3 c, a;
        float tol;
        std::vector<std::set<I3>> groups;
        std::vector<float> lengths;  // one per group
    };
    // The lengths follow from the cell. Cubic [1 1 0] is 4 times the root of 2, or 5.656854.
    // Hexagonal [1 1 0] is the root of 9 + 9 - 9, which is 3, so it joins a and b in the first
    // group, while [1 -1 0] is the root of 27, or 5.196152. In the pseudo-cubic cell [1 0 1] is
    // the root of 16 + 16.81, or 5.728001, and so parts from [1 1 0].
    const Case cases[] = {
        {"cubic", {4, 4, 4}, {90, 90, 90}, 3,
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}}},
         {4, 5.656854f}},
        {"tetragonal", {4, 4, 6}, {90, 90, 90}, 3, {{{1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, -1, 0}}, {{0, 0, 1}}},
         {4, 5.656854f, 6}},
        {"hexagonal", {3, 3, 5}, {90, 90, 120}, 3,
         {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 0, 1}}, {{1, -1, 0}, {1, 2, 0}, {2, 1, 0}}}, {3, 5, 5.196152f}},
        {"monoclinic", {3, 4, 5}, {90, 100, 90}, 3, {{{0, 1, 0}}}, {4}},
        {"triclinic", {3, 4, 5}, {80, 100, 110}, 3, {}, {}},
        {"rhombohedral", {5, 5, 5}, {70, 70, 70}, 3, {{{1, 0, -1}, {1, -1, 0}, {0, 1, -1}}}, {5.735764f}},
        {"pseudo-cubic", {4, 4, 4.1f}, {90, 90, 90}, 3,
         {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}}, {{1, 1, 0}, {1, -1, 0}}, {{1, 0, 1}, {1, 0, -1}, {0, 1, 1}, {0, 1, -1}}},
         {4, 4.1f, 5.656854f, 5.728001f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LEGACY_TWOFOLD_AXES_TYPE t = Axes(k.c, k.a, k.tol);
        Expect_Invariants(t);
        EXPECT_EQ(Groups(t), k.groups);
        // Runs on across the groups, so that entry n of the flat length list is held against the
        // length of the group it belongs to. At the end n is the number of axes expected.
        int n = 0;
        for (std::size_t g = 0; g < k.groups.size(); ++g)
            for (std::size_t e = 0; e < k.groups[g].size(); ++e) EXPECT_NEAR(t.length[static_cast<std::size_t>(n++)], k.lengths[g], 1e-4f);
        // Catches what the sets cannot show: a row stored twice would leave the groups equal but
        // make naxes larger than n.
        EXPECT_EQ(t.naxes, n);
        EXPECT_EQ(t.tolerance, k.tol);
        const LEGACY_CELL_TYPE r = Set_Up(k.c, k.a);
        // The basis vectors in the result are the columns of the orthogonalisation matrix, column
        // 1 for a and column 3 for c. They are compared exactly, so they have to be the same
        // floats and not recomputed ones.
        EXPECT_EQ(t.avec, (Legacy_Cell_Vec3{r.Cr_Orth_cel(1, 1), r.Cr_Orth_cel(2, 1), r.Cr_Orth_cel(3, 1)}));
        EXPECT_EQ(t.cvec, (Legacy_Cell_Vec3{r.Cr_Orth_cel(1, 3), r.Cr_Orth_cel(2, 3), r.Cr_Orth_cel(3, 3)}));
        // Entries past naxes keep the defaults.
        for (int m = t.naxes; m < Legacy_Max_Twofold; ++m) {
            EXPECT_EQ(t.length[static_cast<std::size_t>(m)], 0.0f);
            EXPECT_EQ(t.direct[static_cast<std::size_t>(m)], (I3{0, 0, 0}));
        }
    }
}

// Here the position of an axis in the list matters, not just its presence, because the
// conventional cell is built from the list in its stored order.
TEST(TwofoldAxes, FixedOrders) {
    // Equal lengths keep the order of discovery (u = 2, 1, 0; v and w down).
    const LEGACY_TWOFOLD_AXES_TYPE o = Axes({3, 4, 5}, {90, 90, 90});
    ASSERT_EQ(o.naxes, 3);
    EXPECT_EQ(o.direct[0], (I3{1, 0, 0}));
    EXPECT_EQ(o.direct[1], (I3{0, 1, 0}));
    EXPECT_EQ(o.direct[2], (I3{0, 0, 1}));
    // [0 1 -1] is stored, [0 -1 1] dropped as collinear.
    const LEGACY_TWOFOLD_AXES_TYPE r = Axes({5, 5, 5}, {70, 70, 70});
    ASSERT_EQ(r.naxes, 3);
    // The three rows have equal length, so the sort does not move them. Rows with u = 1 are met
    // first and u = 0 last, which puts this one at index 2; with v running down, [0 1 -1] is met
    // before its opposite.
    EXPECT_EQ(r.direct[2], (I3{0, 1, -1}));
    // At 30 degrees the search stops at twelve axes before the rows u = 0.
    const LEGACY_TWOFOLD_AXES_TYPE w = Axes({4, 4, 4}, {90, 90, 90}, 30);
    EXPECT_EQ(w.naxes, 12);
    Expect_Invariants(w);
    // A first index of zero in the list would mean that the search went on past its twelfth axis
    // or scanned u in another order.
    for (int n = 0; n < 12; ++n) EXPECT_NE(w.direct[static_cast<std::size_t>(n)][0], 0);
    // With no axis the basis vectors are still filled.
    const LEGACY_TWOFOLD_AXES_TYPE none = Axes({3, 4, 5}, {80, 100, 110});
    EXPECT_EQ(none.naxes, 0);
    EXPECT_EQ(none.tolerance, 3.0f);
    // Code that reads the basis vectors after an empty search still gets the real cell, so a
    // result without axes is not the same as a default record.
    EXPECT_EQ(none.avec[0], Set_Up({3, 4, 5}, {80, 100, 110}).Cr_Orth_cel(1, 1));
}

// Takes the whole path from cell to search to conventional cell. The axis count picks the branch:
// 9 leads to cubic, 7 to hexagonal, 5 to tetragonal, 3 to orthorhombic or rhombohedral and 1 to
// monoclinic; 0 and 12 are refused.
TEST(ConventionalCell, PinnedCases) {
    struct Case {
        const char* name;
        Legacy_Cell_Vec3 c, a;
        // Two tolerances are at work. This one goes to the axis search and decides how many axes
        // are found; the optional one below goes to the conversion, and an empty value leaves the
        // conversion on its default.
        float search_tol;
        std::optional<float> tol;
        const char* text;
        const char* symbol;
        bool ok;
        Legacy_Cell_Vec3 nc, na;
        // Determinant of the transformation, which is the number of primitive volumes in the new
        // cell: 1 for P, 2 for C and I, 4 for F, 3 for the hexagonal setting of a rhombohedral
        // lattice.
        int det;
    };
    // For oC the edges 2.5 at 106.26 degrees give a + b = 5 cos 53.13 = 3 and a - b = 5 sin 53.13
    // = 4. For cF the edge is 4 times the root of 2, for cI it is 8 over the root of 3, or
    // 4.618802, and for hR it is 10 sin 35 = 5.735764. In the refusals the count is set
    // right-aligned in four places, hence three blanks before 0 and two before 12.
    const Case cases[] = {
        {"cP", {4, 4, 4}, {90, 90, 90}, 3, {}, "Cubic, Primitive cell", "cP", true, {4, 4, 4}, {90, 90, 90}, 1},
        {"cF", {4, 4, 4}, {60, 60, 60}, 3, {}, "Cubic, F-centred cell", "cF", true, {5.656854f, 5.656854f, 5.656854f}, {90, 90, 90}, 4},
        {"cI", {4, 4, 4}, {109.4712f, 109.4712f, 109.4712f}, 3, {}, "Cubic, I-centred cell", "cI", true,
         {4.618802f, 4.618802f, 4.618802f}, {90, 90, 90}, 2},
        {"pseudo-cubic tight", {4, 4, 4.1f}, {90, 90, 90}, 3, 0.05f, "Pseudo-cubic but tolerance too small ... ", "", false,
         {}, {}, 0},
        {"pseudo-cubic default", {4, 4, 4.1f}, {90, 90, 90}, 3, {}, "Cubic, Primitive cell", "cP", true, {4, 4, 4.1f},
         {90, 90, 90}, 1},
        {"hP", {3, 3, 5}, {90, 90, 120}, 3, {}, "Hexagonal, Primitive cell", "hP", true, {3, 3, 5}, {90, 90, 120}, 1},
        {"tP", {4, 4, 6}, {90, 90, 90}, 3, {}, "Tetragonal, Primitive cell", "tP", true, {4, 4, 6}, {90, 90, 90}, 1},
        {"oC", {2.5f, 2.5f, 5}, {90, 90, 106.26f}, 3, {}, "Orthorhombic, C-centred cell", "oC", true, {3, 4, 5},
         {90, 90, 90}, 2},
        {"hR", {5, 5, 5}, {70, 70, 70}, 3, {}, "Rhombohedral, obverse setting cell", "hR", true,
         {5.735764f, 5.735764f, 11.23796f}, {90, 90, 120}, 3},
        {"mP", {3, 4, 5}, {90, 100, 90}, 3, {}, "Monoclinic, primitive cell", "mP", true, {3, 4, 5}, {90, 100, 90}, 1},
        {"no axes", {3, 4, 5}, {80, 100, 110}, 3, {}, "Wrong number of two-fold axes!   0", "", false, {}, {}, 0},
        {"twelve axes", {4, 4, 4}, {90, 90, 90}, 30, {}, "Wrong number of two-fold axes!  12", "", false, {}, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LEGACY_TWOFOLD_AXES_TYPE t = Axes(k.c, k.a, k.search_tol);
        // The symbol argument may be a null pointer. Both passes must give the same flag, text and
        // cell.
        for (const bool with_symbol : {true, false}) {
            LEGACY_CELL_TYPE nc;
            // No cell has a negative volume, so -7 still standing after a refusal shows that the
            // output record was not written.
            nc.vol = -7;
            vtlo::Col_Mat3<int32_t> tr;
            // The symbol starts as "zz" to show whether it was touched. It has to survive when no
            // pointer is passed and also when the conversion fails.
            vtlo::Fixed_String text(64), sym(2, "zz");
            // Starts as the opposite of the expected flag, so a routine that forgot to set it
            // would fail the check.
            bool ok = !k.ok;
            Legacy_Get_Conventional_Cell(t, nc, tr, text, ok, with_symbol ? &sym : nullptr, k.tol);
            EXPECT_EQ(ok, k.ok);
            // The stored text is padded to its fixed width and Trimmed drops trailing blanks, so
            // the expected text loses its own too. This matters for the pseudo-cubic message,
            // which ends in a blank.
            EXPECT_EQ(text.Trimmed(), std::string(k.text).substr(0, std::string(k.text).find_last_not_of(' ') + 1));
            EXPECT_EQ(sym.Str(), with_symbol && *k.symbol ? k.symbol : "zz");
            if (!k.ok) {
                EXPECT_EQ(nc.vol, -7.0f);
                // A refused case has no expected edges, angles or determinant, so the checks below
                // would compare against empty values.
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(nc.cell[i], k.nc[i], 2e-3f);
                EXPECT_NEAR(nc.ang[i], k.na[i], 2e-2f);
            }
            // Written out by cofactors in integers, so the comparison is exact. The expected
            // values are positive, which also demands that the new axes form a right-handed set.
            const int32_t d = tr(1, 1) * (tr(2, 2) * tr(3, 3) - tr(2, 3) * tr(3, 2)) -
                              tr(1, 2) * (tr(2, 1) * tr(3, 3) - tr(2, 3) * tr(3, 1)) +
                              tr(1, 3) * (tr(2, 1) * tr(3, 2) - tr(2, 2) * tr(3, 1));
            EXPECT_EQ(d, k.det);
            // The new volume must be the old one times the determinant. For oC the old cell holds
            // 2.5 x 2.5 x sin 106.26 x 5 = 30, and twice that is 60 = 3 x 4 x 5. The margin is
            // relative to the volume.
            EXPECT_NEAR(nc.vol, Set_Up(k.c, k.a).vol * static_cast<float>(d), 2e-3f * nc.vol);
        }
    }
}

TEST(ConventionalCell, PinnedRows) {
    vtlo::Col_Mat3<int32_t> tr;
    vtlo::Fixed_String text(64), sym(2);
    bool ok = false;
    LEGACY_CELL_TYPE nc;
    Legacy_Get_Conventional_Cell(Axes({2.5f, 2.5f, 5}, {90, 90, 106.26f}), nc, tr, text, ok, &sym);
    // The rows come in order of length, 3 then 4 then 5. With [0 0 1] as third row the determinant
    // would be -2, so c is reversed to make the set right-handed.
    EXPECT_EQ(tr, (vtlo::Col_Mat3<int32_t>::Rows({{{1, 1, 0}, {1, -1, 0}, {0, 0, -1}}})));
    Legacy_Get_Conventional_Cell(Axes({5, 5, 5}, {70, 70, 70}), nc, tr, text, ok, &sym);
    // The third hexagonal axis of a rhombohedral lattice is its body diagonal, the direction
    // perpendicular to all three two-fold axes.
    EXPECT_EQ((I3{tr(3, 1), tr(3, 2), tr(3, 3)}), (I3{1, 1, 1}));
    // The monoclinic a axis is [-1 0 0]: u = -1 is tried before u = 1.
    Legacy_Get_Conventional_Cell(Axes({3, 4, 5}, {90, 100, 90}), nc, tr, text, ok, &sym);
    EXPECT_EQ((I3{tr(1, 1), tr(1, 2), tr(1, 3)}), (I3{-1, 0, 0}));
    // With a reversed, the old c would make 80 degrees with it. Beta stays at 100 only because c
    // is reversed as well.
    EXPECT_GT(nc.ang[1], 90.0f);
    // A text shorter than its message is cut.
    vtlo::Fixed_String shorter(10);
    Legacy_Get_Conventional_Cell(Axes({4, 4, 4}, {90, 90, 90}), nc, tr, shorter, ok);
    EXPECT_EQ(shorter.Str(), "Cubic, Pri");
}

// Real lattices do not lead to these refusals, so the axis lists are built by hand. The count
// still selects the branch, and the angles between the axes are chosen so that the branch finds
// nothing it can use.
TEST(ConventionalCell, HandMadeAxesReachTheFailureBranches) {
    // Axes given directly in an orthonormal frame (cell 1 A cubic).
    auto make = [](const std::vector<std::pair<Legacy_Cell_Vec3, I3>>& axes) {
        LEGACY_TWOFOLD_AXES_TYPE t;
        t.naxes = static_cast<int32_t>(axes.size());
        // In this frame the lattice indices of a row are also its Cartesian components, which
        // keeps the angles in the cases below easy to work out.
        t.avec = {1, 0, 0};
        t.bvec = {0, 1, 0};
        t.cvec = {0, 0, 1};
        for (std::size_t n = 0; n < axes.size(); ++n) {
            t.cartesian[n] = axes[n].first;
            t.direct[n] = axes[n].second;
            const auto& v = axes[n].first;
            t.length[n] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
        return t;
    };
    struct Case {
        const char* name;
        LEGACY_TWOFOLD_AXES_TYPE t;
        const char* text;
    };
    // The angle is in radians: 0.5 is about 28.6 degrees. The three trigonal axes then make 28.6,
    // 90 and about 70.2 degrees with each other, so there is neither a right-angled triple nor a
    // pair at 60 or 120.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // In the seven-axis list no component is negative, so no two axes are more than 90 degrees
    // apart. In the second tetragonal list the angles are 90, 54.7, 125.3 and 70.5 degrees and no
    // pair is at 45, whereas in the first one each axis has a partner at 45.
    const Case cases[] = {
        // seven axes none at 120 degrees: no text
        {"hexagonal without a pair",
         make({{{1, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {1, 1, 0}},
               {{1, 0, 1}, {1, 0, 1}}, {{0, 1, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 1, 1}}}),
         "untouched"},
        // five axes all in 45-degree pairs: no c axis left
        {"tetragonal all flagged",
         make({{{1, 0, 0}, {1, 0, 0}}, {{1, 1, 0}, {1, 1, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{-1, 1, 0}, {-1, 1, 0}},
               {{1, 0, 1}, {1, 0, 1}}}),
         "Error in tetragonal cell"},
        {"tetragonal without a-b",
         make({{{1, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{1, 1, 1}, {1, 1, 1}},
               {{1, -1, 1}, {1, -1, 1}}}),
         "Basis vectors a-b not found!"},
        {"trigonal test",
         make({{{1, 0, 0}, {1, 0, 0}}, {{c, s, 0}, {2, 1, 0}}, {{0, 1, 1}, {0, 1, 1}}}),
         "Trigonal/Rhombohedral test failed! Supply only one two-fold axis"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LEGACY_CELL_TYPE nc;
        nc.vol = -7;
        vtlo::Col_Mat3<int32_t> tr;
        // Filled beforehand because one refusal writes no message at all. That case expects this
        // very word back, which tells it from a refusal that blanks the text.
        vtlo::Fixed_String text(64, "untouched");
        bool ok = true;
        Legacy_Get_Conventional_Cell(k.t, nc, tr, text, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(text.Trimmed(), k.text);
        EXPECT_EQ(nc.vol, -7.0f);
    }
}

// Calls the one-axis branch directly with a unit cubic frame and drives it with the tolerance
// stored in the axis record, first so tight that no row fits and then so wide that most do.
TEST(ConventionalCell, MonoclinicChoices) {
    // One axis with a search range that finds no perpendicular rows: the
    // axis points between lattice rows far from every one.
    LEGACY_TWOFOLD_AXES_TYPE t;
    t.naxes = 1;
    // A lattice row counts as perpendicular to the axis only when its angle is within this many
    // degrees of 90. Even [-2 1 0], which comes close, is about 1.1 degrees off and is left out at
    // 0.01.
    t.tolerance = 0.01f;
    t.avec = {1, 0, 0};
    t.bvec = {0, 1, 0};
    t.cvec = {0, 0, 1};
    t.cartesian[0] = {0.31f, 0.577f, 0.713f};
    t.length[0] = std::sqrt(0.31f * 0.31f + 0.577f * 0.577f + 0.713f * 0.713f);
    t.direct[0] = {3, 5, 7};
    LEGACY_CELL_TYPE nc;
    nc.vol = -7;
    vtlo::Col_Mat3<int32_t> tr;
    vtlo::Fixed_String text(64);
    bool ok = true;
    Legacy_Get_Conventional_Cell(t, nc, tr, text, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text.Trimmed(), "Error in monoclinic cell");
    EXPECT_EQ(nc.vol, -7.0f);
    // At 60 degrees most rows of the range count as perpendicular to b: 53
    // are stored before the short [-1 0 0] (and [0 0 1] comes later still),
    // so a list cut at 48 would miss both.
    t.tolerance = 60;
    t.cartesian[0] = {0, 1, 0};
    t.length[0] = 1;
    t.direct[0] = {0, 1, 0};
    vtlo::Fixed_String sym(2);
    Legacy_Get_Conventional_Cell(t, nc, tr, text, ok, &sym);
    // The flag was left false by the refusal above, so it has to be set by this call.
    EXPECT_TRUE(ok);
    EXPECT_EQ(text.Trimmed(), "Monoclinic, primitive cell");
    EXPECT_EQ(sym.Str(), "mP");
    // The short rows are [-1 0 0] and [0 0 1]. With b as [0 1 0] they would give determinant -1,
    // so b is the row that is reversed.
    EXPECT_EQ(tr, (vtlo::Col_Mat3<int32_t>::Rows({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}})));
    EXPECT_NEAR(nc.vol, 1.0f, 1e-6f);
}

// Pins how edges and angles map to family, symbol and system, including the combinations that are
// refused. The record is filled by hand without the setup routine, so the classification can use
// nothing but the edges and angles.
TEST(CrystalFamily, Classification) {
    struct Case {
        Legacy_Cell_Vec3 c, a;
        const char* family;  // "" for failure
        const char* symbol;
        const char* system;
    };
    // Equal angles of 80 need three equal edges: 5, 5, 5 is accepted and 5, 5, 6 refused. A gamma
    // of 120 needs a = b. Edges 5 and 5.00005 count as equal. A rhombohedral cell belongs to the
    // hexagonal family but to the trigonal system, the one case here where the two names differ.
    const Case cases[] = {
        {{5, 5, 5}, {90, 90, 90}, "Cubic", "c", "Cubic"},
        {{5, 5, 7}, {90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
        {{5, 5, 5}, {80, 80, 80}, "Hexagonal", "h", "Trigonal"},
        {{5, 5, 6}, {80, 80, 80}, "", "", ""},
        {{5, 6, 7}, {90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7}, {90, 90, 100}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7}, {100, 90, 90}, "Triclinic", "a", "Triclinic"},  // unique alpha: kept as classified
        {{5, 6, 7}, {80, 80, 100}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7}, {95, 100, 95}, "", "", ""},
        {{5, 5.00005f, 7}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
        {{5, 6, 5}, {90, 90, 90}, "", "", ""},  // a = c: failure
        {{5, 6, 6}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
        {{5, 6, 7}, {90, 90, 120}, "", "", ""},
        {{5, 6, 7}, {80, 95, 100}, "Triclinic", "a", "Triclinic"},
    };
    for (const Case& k : cases) {
        LEGACY_CELL_TYPE r;
        r.cell = k.c;
        r.ang = k.a;
        // The three outputs start as "x" so that a failure has to blank them; leaving them alone
        // would not match the empty strings expected.
        vtlo::Fixed_String f(20, "x"), s(4, "x"), y(20, "x");
        // The error flag is global and a successful call leaves it as it was. Without this reset
        // one refused case would make the accepted ones after it fail.
        Legacy_Init_Err_Cell();
        Legacy_Get_Cryst_Family(r, f, s, y);
        EXPECT_EQ(f.Trimmed(), k.family) << k.c[1] << " " << k.a[0];
        EXPECT_EQ(s.Trimmed(), k.symbol);
        EXPECT_EQ(y.Trimmed(), k.system);
        // An empty family name marks a case that must fail, so the flag is expected to be set
        // exactly there.
        EXPECT_EQ(Cell_Error, *k.family == 0);
        if (!*k.family) {
            EXPECT_EQ(Cell_Error_Message.Trimmed(), " Error obtaining Crystal Familiy");
        }
    }
    // Outputs are cut to their lengths; a success does not clear an error.
    LEGACY_CELL_TYPE r;
    r.cell = {5, 6, 7};
    r.ang = {90, 90, 90};
    vtlo::Fixed_String f5(5), s1(1), y10(10);
    Cell_Error = true;
    Legacy_Get_Cryst_Family(r, f5, s1, y10);
    EXPECT_EQ(f5.Str(), "Ortho");
    EXPECT_EQ(y10.Str(), "Orthorhomb");
    EXPECT_TRUE(Cell_Error);
    // Clears the flag set above on purpose, which would otherwise be seen by tests that run later
    // in the same process.
    Legacy_Init_Err_Cell();
}

TEST(CrystalFamily, SymmetrizedTensor) {
    // The entries (1,2) and (2,1) differ, and so do the three diagonal ones. That makes it visible
    // whether a branch averages, copies or zeroes.
    const Legacy_Cell_Mat3 t0 = Legacy_Cell_Mat3::Rows({{{1, 0.2f, 0}, {0.4f, 3, 0}, {0, 0, 5}}});
    struct Case {
        const char* code;
        Rows want;
    };
    // The two lowest systems average the pair 0.2 and 0.4 to 0.3. Orthorhombic clears the
    // off-diagonal part. The uniaxial systems average the first two diagonal entries, (1 + 3) / 2
    // = 2, and cubic averages all three, (1 + 3 + 5) / 3 = 3. An unknown code copies the upper
    // triangle to the lower one, so both become 0.2. A leading blank and lower case are accepted.
    const Case cases[] = {
        {"TRIC", {{{1, 0.3f, 0}, {0.3f, 3, 0}, {0, 0, 5}}}},
        {"monoclinic", {{{1, 0.3f, 0}, {0.3f, 3, 0}, {0, 0, 5}}}},
        {"Orthorhombic", {{{1, 0, 0}, {0, 3, 0}, {0, 0, 5}}}},
        {"tetragonal", {{{2, 0, 0}, {0, 2, 0}, {0, 0, 5}}}},
        {" TRIG", {{{2, 0, 0}, {0, 2, 0}, {0, 0, 5}}}},
        {"Hexagonal", {{{2, 0, 0}, {0, 2, 0}, {0, 0, 5}}}},
        {"CUBI", {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}}},
        {"cubic", {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}}},
        {"none", {{{1, 0.2f, 0}, {0.2f, 3, 0}, {0, 0, 5}}}},
        // a short code is padded with blanks and matches nothing
        {"CUB", {{{1, 0.2f, 0}, {0.2f, 3, 0}, {0, 0, 5}}}},
        {"", {{{1, 0.2f, 0}, {0.2f, 3, 0}, {0, 0, 5}}}},
    };
    for (const Case& k : cases) {
        Legacy_Cell_Mat3 t = t0;
        Legacy_Symmetrize_Tensor(t, k.code);
        EXPECT_EQ(t, Legacy_Cell_Mat3::Rows(k.want)) << k.code;
    }
}

TEST(CartesianVectors, Codes) {
    const LEGACY_CELL_TYPE r = Set_Up({5, 6, 7}, {80, 95, 100});
    // A matrix times a unit vector is one of its columns, so the expected value can be read from
    // the record without repeating the multiplication. Matrix indices start at 1.
    auto col = [](const Legacy_Cell_Mat3& m, int j) { return Legacy_Cell_Vec3{m(1, j), m(2, j), m(3, j)}; };
    EXPECT_EQ(Legacy_To_Cartesian("D", {1, 0, 0}, r), col(r.Cr_Orth_cel, 1));
    EXPECT_EQ(Legacy_To_Cartesian("D  ", {1, 0, 0}, r), col(r.Cr_Orth_cel, 1));
    EXPECT_EQ(Legacy_To_Cartesian("d", {0, 1, 0}, r), col(r.Cr_Orth_cel, 2));
    EXPECT_EQ(Legacy_To_Cartesian("bl", {0, 0, 1}, r), col(r.BL_M, 3));
    const Legacy_Cell_Vec3 astar = Legacy_To_Cartesian("r", {1, 0, 0}, r);
    for (int k = 0; k < 3; ++k) {
        // The first column of GR writes a* in terms of a, b and c, and the orthogonalisation
        // matrix takes that to Cartesian axes. The sum runs in this order from zero because the
        // comparison is exact and another order could round differently.
        float s = 0;
        for (int j = 1; j <= 3; ++j) s += r.Cr_Orth_cel(k + 1, j) * r.GR(j, 1);
        EXPECT_EQ(astar[k], s);
    }
    // "BLD" gives the direct vector in the Busing-Levy frame: its length is a.
    const Legacy_Cell_Vec3 bld = Legacy_To_Cartesian("BLD", {1, 0, 0}, r);
    EXPECT_NEAR(std::sqrt(bld[0] * bld[0] + bld[1] * bld[1] + bld[2] * bld[2]), 5.0f, 1e-5f);
    // Codes in mixed case, with a leading blank, unknown or empty give the zero vector instead of
    // an error, so a caller has to know its code is valid. The unit form must pass the zero on
    // without dividing by its length.
    for (const char* bad : {" D", "Bl", "bLd", "x", ""}) {
        EXPECT_EQ(Legacy_To_Cartesian(bad, {1, 2, 3}, r), (Legacy_Cell_Vec3{0, 0, 0})) << bad;
        EXPECT_EQ(Legacy_To_Cartesian_Unit(bad, {1, 2, 3}, r), (Legacy_Cell_Vec3{0, 0, 0})) << bad;
    }
    const LEGACY_CELL_TYPE o = Set_Up({3, 4, 5}, {90, 90, 90});
    // In a right-angled cell the components are simply 3 and 4. The length is 5, so the unit
    // vector is 0.6, 0.8, 0.
    const Legacy_Cell_Vec3 d = Legacy_To_Cartesian("D", {1, 1, 0}, o);
    EXPECT_NEAR(d[0], 3, 1e-6f);
    EXPECT_NEAR(d[1], 4, 1e-6f);
    EXPECT_NEAR(d[2], 0, 1e-6f);
    const Legacy_Cell_Vec3 u = Legacy_To_Cartesian_Unit("D", {1, 1, 0}, o);
    EXPECT_NEAR(u[0], 0.6f, 1e-6f);
    EXPECT_NEAR(u[1], 0.8f, 1e-6f);
    EXPECT_EQ(Legacy_To_Cartesian_Unit("D", {0, 0, 0}, o), (Legacy_Cell_Vec3{0, 0, 0}));
}

TEST(CartesianVectors, NearestLatticeVector) {
    // The last cell is nearly flat, since 60 + 70 exceeds 129 by a single degree. There the direct
    // and reciprocal axes point in very different directions.
    for (const auto& [c, a] : std::vector<std::pair<Legacy_Cell_Vec3, Legacy_Cell_Vec3>>{
             {{5, 6, 7}, {80, 95, 100}}, {{3, 3, 5}, {90, 90, 120}}, {{4, 5, 6}, {60, 70, 129}}}) {
        const LEGACY_CELL_TYPE r = Set_Up(c, a);
        Legacy_Cell_Vec3 near{};
        float dev = 0;
        // Within a range of 2 the row [2 0 0] has the same direction as [1 0 0], so the shorter
        // one has to win the tie.
        Legacy_Nearest_Lattice_Vector(Legacy_To_Cartesian_Unit("D", {1, 0, 0}, r), r, "D", 2, near, dev);
        EXPECT_EQ(near, (Legacy_Cell_Vec3{1, 0, 0}));
        // The deviation comes from an arc cosine near 1, where a float loses precision: one
        // rounding step below 1 is already about 0.02 degrees.
        EXPECT_LT(dev, 0.05f);
        const Legacy_Cell_Vec3 ma = Legacy_To_Cartesian_Unit("D", {-1, 0, 0}, r);
        Legacy_Nearest_Lattice_Vector(ma, r, "direct", 2, near, dev);
        // The sign of the direction counts: the opposite row is 180 degrees away, not a match.
        EXPECT_EQ(near, (Legacy_Cell_Vec3{-1, 0, 0}));
        Legacy_Nearest_Lattice_Vector(Legacy_To_Cartesian_Unit("R", {1, 0, 0}, r), r, "R", 2, near, dev);
        EXPECT_EQ(near, (Legacy_Cell_Vec3{1, 0, 0}));
        EXPECT_LT(dev, 0.05f);
        // A direction along c* is the reciprocal (0 0 1) but no short row.
        Legacy_Nearest_Lattice_Vector(Legacy_To_Cartesian_Unit("R", {0, 0, 1}, r), r, "bl", 1, near, dev);
        EXPECT_EQ(near, (Legacy_Cell_Vec3{0, 0, 1}));
        Legacy_Nearest_Lattice_Vector({0, 0, 1}, r, "D", 0, near, dev);
        EXPECT_EQ(near, (Legacy_Cell_Vec3{0, 0, 0}));
        // A range of 0 holds only the row [0 0 0]. Its product with any direction is 0, which
        // reads as 90 degrees.
        EXPECT_EQ(dev, 90.0f);
        Legacy_Nearest_Lattice_Vector({0, 0, 1}, r, "D", -1, near, dev);
        EXPECT_EQ(near, (Legacy_Cell_Vec3{0, 0, 0}));
        // A negative range tries no row at all, so the starting deviation of 180 stays.
        EXPECT_EQ(dev, 180.0f);
    }
}

TEST(CartesianVectors, AxesRecord) {
    const LEGACY_CELL_TYPE r = Set_Up({4, 4, 4}, {90, 90, 90});
    LEGACY_AXES_TYPE rec;
    // In a cubic cell the Cartesian, direct and reciprocal axes share their directions, so one
    // expected pattern of 0 and 90 serves all three angle tables.
    rec.axes = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    rec.counts = {1, 2, 3};
    rec.title = "kept";
    rec.block1[0] = 5;
    Legacy_Set_Axes_Angles(rec, r, 1);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            EXPECT_EQ(rec.xyz_ang(i, j), i == j ? 0.0f : 90.0f);
            EXPECT_NEAR(rec.abc_ang(i, j), rec.xyz_ang(i, j), 0.05f);
            EXPECT_NEAR(rec.rcp_ang(i, j), rec.xyz_ang(i, j), 0.05f);
        }
    for (int i = 0; i < 3; ++i) {
        // The six nearest vectors come in two threes, and in this cell both must be the same unit
        // rows.
        Legacy_Cell_Vec3 e{0, 0, 0};
        e[static_cast<std::size_t>(i)] = 1;
        EXPECT_EQ(rec.near_vec[static_cast<std::size_t>(i)], e);
        EXPECT_EQ(rec.near_vec[static_cast<std::size_t>(3 + i)], e);
    }
    for (float d : rec.near_dev) EXPECT_LT(d, 0.05f);
    EXPECT_EQ(rec.counts, (I3{1, 2, 3}));
    EXPECT_EQ(rec.title.Trimmed(), "kept");
    // The reset touches only its own fields.
    const LEGACY_AXES_TYPE before = rec;
    rec.code = "xy";
    rec.comment = "note";
    rec.block2[17] = 2;
    Legacy_Init_Axes_Record(rec);
    EXPECT_EQ(rec.counts, (I3{0, 0, 0}));
    EXPECT_EQ(rec.code.Str(), "  ");
    // Text fields are reset to blanks over their full width, not to an empty string.
    EXPECT_EQ(rec.title.Str(), std::string(40, ' '));
    EXPECT_EQ(rec.comment.Str(), std::string(60, ' '));
    EXPECT_EQ(rec.block1, (std::array<float, 18>{}));
    EXPECT_EQ(rec.block2, (std::array<float, 18>{}));
    EXPECT_EQ(rec.axes, before.axes);
    EXPECT_EQ(rec.xyz_ang, before.xyz_ang);
    EXPECT_EQ(rec.abc_ang, before.abc_ang);
    EXPECT_EQ(rec.rcp_ang, before.rcp_ang);
    EXPECT_EQ(rec.near_vec, before.near_vec);
    EXPECT_EQ(rec.near_dev, before.near_dev);
    // A negative range gives zero rows and 180.
    Legacy_Set_Axes_Angles(rec, r, -1);
    for (const auto& v : rec.near_vec) EXPECT_EQ(v, (Legacy_Cell_Vec3{0, 0, 0}));
    for (float d : rec.near_dev) EXPECT_EQ(d, 180.0f);
}
