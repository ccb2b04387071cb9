// The checks the setting changes of the older symmetry module make before
// and after a change: the change of basis in double precision, the bound on
// coefficients, the fit of an operator text in its field, and the check of
// a result as held (lattice points and operators a group modulo the
// lattice), each of its refusals reached directly (the changes build their
// lattices closed, so that no setting reaches the lattice checks).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"

using namespace vtlo_legacy;

namespace {

using Rows = std::array<std::array<double, 3>, 3>;

// The rotation is written by rows, so rot[0] holds the coefficients of the new x. The translation
// is in single precision, as a Legacy_Closure_Op takes it.
struct Op {
    Rows rot;
    Legacy_Tr tr;
};

const Rows Id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Rows Two_Z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
// Row by row this reads -y,x,z. Its square is -x,-y,z, which is Two_Z; the case of a 4-fold axis
// without its square rests on that.
const Rows Four_Z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};

// The fault of ops on lattice (points the cell holds), kinds by rotation.
std::string Fault(const std::vector<Op>& ops, const std::vector<Legacy_Tr>& lattice, int64_t points) {
    // Gives each distinct rotation a number, with its nine entries rounded to integers as the key.
    // The vector keys runs parallel to held, so an index into one is valid in the other;
    // product_kind relies on this.
    std::map<std::array<long, 9>, int32_t> kinds;
    std::vector<std::array<long, 9>> keys;
    std::vector<Legacy_Closure_Op> held;
    for (const Op& op : ops) {
        Legacy_Closure_Op h;
        std::array<long, 9> key{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                h.rot(i, j) = op.rot[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
                key[static_cast<std::size_t>((i - 1) * 3 + j - 1)] = std::lround(h.rot(i, j));
            }
        h.tr = op.tr;
        // The size is taken before the insertion, so a new rotation gets the next free number from
        // 0 up. A rotation seen before keeps its number, because emplace leaves an existing key
        // alone: Id, Two_Z, Id, Two_Z get the kinds 0, 1, 0, 1.
        h.kind = kinds.emplace(key, static_cast<int32_t>(kinds.size())).first->second;
        keys.push_back(key);
        held.push_back(h);
    }
    // Multiplies the integer rotations of two held operators, a on the left, and looks the product
    // up among the kinds. The answer is -1 when no held operator has that rotation: with only Id
    // and Four_Z held, Four_Z times itself is Two_Z, which is not in the map.
    auto product_kind = [&](std::size_t a, std::size_t b) {
        std::array<long, 9> key{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int q = 0; q < 3; ++q)
                    key[static_cast<std::size_t>(i * 3 + j)] +=
                        keys[a][static_cast<std::size_t>(i * 3 + q)] * keys[b][static_cast<std::size_t>(q * 3 + j)];
        const auto k = kinds.find(key);
        return k == kinds.end() ? int32_t{-1} : k->second;
    };
    // The expected number of points is passed apart from the lattice itself, so that a case can
    // claim 3 points while listing 2.
    return Legacy_Closure_Fault(held, lattice, points, product_kind);
}

}  // namespace

TEST(SettingChecks, ResultAsHeld) {
    const Legacy_Tr o{0, 0, 0}, half_c{0, 0, 0.5f}, half_a{0.5f, 0, 0};
    struct Case {
        const char* what;
        std::vector<Op> ops;
        std::vector<Legacy_Tr> lattice;
        int64_t points;
        // The exact text of the refusal, empty when the operators and lattice are accepted.
        std::string fault;
    };
    // Each faulty case breaks one rule by small numbers. The points 0.5 and 0.50005 are 0.00005
    // apart and count as equal; 0.3 + 0.3 = 0.6 is not in the lattice; the 4-fold axis takes
    // (1/2,0,0) to (0,1/2,0), which is no lattice point; the 2-fold axis with 0.3 gives the
    // identity with 0.6 when applied twice. A complete set has kinds times points operators, so 2
    // kinds on 2 points need 4, and 3 are too few.
    const std::vector<Case> cases = {
        {"P 2 doubled along c", {{Id, o}, {Two_Z, o}, {Id, half_c}, {Two_Z, half_c}}, {o, half_c}, 2, ""},
        {"a lattice point lost", {{Id, o}, {Id, half_c}}, {o, half_c}, 3, "lattice points lost or added"},
        {"two lattice points equal", {{Id, o}, {Id, half_c}, {Id, {0, 0, 0.50005f}}}, {o, half_c, {0, 0, 0.50005f}}, 3,
         "two lattice points equal"},
        {"lattice points that do not close", {{Id, o}, {Id, {0, 0, 0.3f}}}, {o, {0, 0, 0.3f}}, 2,
         "lattice points that do not close"},
        {"a shifted copy missing", {{Id, o}, {Two_Z, o}, {Id, half_c}}, {o, half_c}, 2,
         "operators missing or repeated modulo the lattice"},
        {"an operator held twice", {{Id, o}, {Two_Z, o}, {Two_Z, {0, 0, 0.0001f}}}, {o}, 1,
         "operators missing or repeated modulo the lattice"},
        {"a 4-fold axis on the centring a/2", {{Id, o}, {Four_Z, o}, {Id, half_a}, {Four_Z, half_a}}, {o, half_a}, 2,
         "a rotation that moves a lattice point off the lattice"},
        {"a 2-fold axis with a translation of 0.3", {{Id, o}, {Two_Z, {0, 0, 0.3f}}}, {o}, 1,
         "operators that do not close modulo the lattice"},
        {"a 4-fold axis without its square", {{Id, o}, {Four_Z, o}}, {o}, 1,
         "operators that do not close modulo the lattice"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fault(c.ops, c.lattice, c.points), c.fault) << c.what;
}

TEST(SettingChecks, ChangeOfBasisInDoublePrecision) {
    // a,-4333a+b,c (by columns): determinant 1, an inverse of 4333; and the
    // setting of determinant 1 whose single-precision determinant is 0
    vtlo::Col_Mat3<float> P;
    // Only some entries are set here, so the test relies on a new matrix starting at zero.
    P(1, 1) = P(2, 2) = P(3, 3) = 1.0f;
    // Row 1, column 2 is the share of a in the new b. The matrix is the identity but for this
    // entry, so its inverse has the same entry with the sign turned, 4333.
    P(1, 2) = -4333.0f;
    Legacy_Setting_Matrices m = Legacy_Setting_Change_Matrices(P);
    EXPECT_FALSE(m.singular);
    EXPECT_DOUBLE_EQ(m.det, 1.0);
    EXPECT_DOUBLE_EQ(m.Q(1, 2), 4333.0);
    EXPECT_FALSE(Legacy_Coefficients_Below(m.Q, 1000.0));
    EXPECT_TRUE(Legacy_Coefficients_Below(m.Q, 4333.5));
    // rows 49999b-5c, a, 4539909b-454c
    const std::array<std::array<float, 3>, 3> rows{{{0, 49999, -5}, {1, 0, 0}, {0, 4539909, -454}}};
    // The table lists the new vectors by rows while P holds them by columns, hence the exchanged
    // indices.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) P(i, j) = rows[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    m = Legacy_Setting_Change_Matrices(P);
    EXPECT_FALSE(m.singular);
    EXPECT_DOUBLE_EQ(m.det, 1.0);
    // a singular one
    for (float& x : P.e) x = 1.0f;
    EXPECT_TRUE(Legacy_Setting_Change_Matrices(P).singular);
    // an entry within 1e-4 of 1000 is 1000
    vtlo::Col_Mat3<double> q;
    q(1, 1) = 999.99995;
    EXPECT_FALSE(Legacy_Coefficients_Below(q, 1000.0));
    q(1, 1) = 999.5;
    EXPECT_TRUE(Legacy_Coefficients_Below(q, 1000.0));
}

TEST(SettingChecks, OperatorTextFits) {
    // The three parts have 15, 13 and 12 characters, which with the two commas makes 42. The field
    // of exactly 42 is accepted below, so the limit is inclusive.
    const std::string text = "-3x-2y+2z+17/20,2x+y-2z+19/20,-2x-2y+z+4/5";
    EXPECT_FALSE(Legacy_Operator_Text_Fits(text, 40));
    EXPECT_TRUE(Legacy_Operator_Text_Fits(text, 42));
    EXPECT_EQ(Legacy_Operator_Text_Message(text, 40),
              "the operator -3x-2y+2z+17/20,2x+y-2z+19/20,-2x-2y+z+4/5 of the new setting needs 42 characters, more "
              "than the 40 an operator text holds");
}

// The checks both setting changes make of a setting, in their order, each
// refusal with its line naming the setting; and the bounds they share.
TEST(SettingChecks, TheChecksOfBothChanges) {
    // One setting with its rules. The three flags are copied into Legacy_Setting_Rules, and
    // centrings leaves out the zero vector, which is only counted when the check is called.
    struct Case {
        const char* what;
        Rows rows;  // the new basis vectors
        Legacy_Tr origin;
        bool inverse, positive_only, inverse_origin;
        std::vector<Legacy_Tr> centrings;
        std::string refusal;
    };
    const std::string s = "the setting";
    const std::string why = " => Wrong setting! ";
    const std::vector<Legacy_Tr> none;
    // Values on either side of a bound show where it lies: -1000 is refused and -999 taken, and an
    // origin of -256 is already refused. In "coefficient first" the third vector is parallel to
    // the first, so the setting is singular too, yet the coefficient is what gets reported. With
    // c/300 the origin 1 becomes 300 in size in the inverse setting, past 256. In "cell" the
    // determinant 97 times 2 lattice points gives 194.
    const Case cases[] = {
        {"identity", Id, {0, 0, 0}, false, true, true, none, ""},
        {"coefficient", {{{16777216, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, false, false, false, none,
         why + "A coefficient of 16777216 or more in size, which single precision cannot hold: " + s},
        {"coefficient first", {{{1, 0, 0}, {0, 1, 0}, {16777216, 0, 0}}}, {0, 0, 0}, false, true, false, none,
         why + "A coefficient of 16777216 or more in size, which single precision cannot hold: " + s},
        {"negative", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}, false, true, false, none, "negative"},
        {"negative taken", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 0}, false, false, false, none, ""},
        {"singular", {{{1, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, {0, 0, 0}, false, true, false, none, "singular"},
        {"inverse", {{{1, 0, 0}, {-1000, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, false, true, false, none,
         why + "A coefficient of the inverse setting of 1000 or more in size, which its text cannot write: " + s},
        {"inverse below", {{{1, 0, 0}, {-999, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, false, true, false, none, ""},
        {"origin", Id, {0, -256, 0}, false, true, false, none,
         why + "An origin component beyond 256, whose fraction single precision cannot hold: " + s},
        {"inverse origin", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1.0 / 300}}}, {0, 0, 1}, true, true, true, none,
         why + "An origin component beyond 256, whose fraction single precision cannot hold: " + s},
        {"basis", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1.0 / 300}}}, {0, 0, 1}, false, true, false, none,
         why + "A new basis vector is no lattice translation of the group: " + s},
        {"basis of the inverse", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, true, true, false, none,
         why + "A new basis vector is no lattice translation of the group: " + s},
        {"centred basis", {{{0.5, 0.5, 0.5}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, false, true, false,
         {Legacy_Tr{0.5f, 0.5f, 0.5f}}, ""},
        {"cell", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 97}}}, {0, 0, 0}, false, true, false, {Legacy_Tr{0.5f, 0.5f, 0.5f}},
         why + "The new cell holds 194 lattice points, more than the 192 a cell can hold: " + s},
        {"cell of the inverse", {{{0.5, 0.5, 0.5}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, true, true, false,
         {Legacy_Tr{0.5f, 0.5f, 0.5f}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtlo::Col_Mat3<float> P;
        // The new basis vectors go from the rows of the table into the columns of P.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) P(i, j) = static_cast<float>(c.rows[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)]);
        Legacy_Setting_Rules rules;
        rules.inverse = c.inverse;
        rules.positive_only = c.positive_only;
        rules.inverse_origin = c.inverse_origin;
        rules.negative_message = "negative";
        rules.singular_message = "singular";
        // The count is one more than the centrings, for the lattice point at zero. The setting
        // text is given with blanks around it, while the expected refusals end in the bare text,
        // so the check has to trim it.
        const Legacy_Setting_Change change = Legacy_Check_Setting_Change(
            P, c.origin, c.centrings, static_cast<int32_t>(c.centrings.size()) + 1, "  " + s + " ", rules);
        EXPECT_EQ(change.refusal, c.refusal);
    }
    // The change applied: its determinant, lattice points and origin moved
    // into the cell; for the inverse P and Q exchanged and the origin that of
    // the inverse setting.
    vtlo::Col_Mat3<float> P;
    P(1, 1) = P(2, 2) = 1.0f;
    P(3, 3) = 2.0f;
    Legacy_Setting_Rules rules;
    // The origin components -0.25 and 1.5 come back as 0.75 and 0.5. The inverse origin is minus Q
    // times the origin as given, (0.25, -1.5, 0), and is not moved into the cell. One lattice
    // point times the determinant 2 makes 2 points.
    Legacy_Setting_Change c = Legacy_Check_Setting_Change(P, Legacy_Tr{-0.25f, 1.5f, 0}, {}, 1, "s", rules);
    EXPECT_EQ(c.refusal, "");
    EXPECT_DOUBLE_EQ(c.det, 2.0);
    EXPECT_DOUBLE_EQ(c.points, 2.0);
    EXPECT_EQ(c.origin, (std::array<double, 3>{0.75, 0.5, 0}));
    EXPECT_DOUBLE_EQ(c.Q(3, 3), 0.5);
    EXPECT_EQ(c.inverse_origin, (Legacy_Tr{0.25f, -1.5f, 0}));
    // (c/2 taken back: the cell 2c)
    rules.inverse = true;
    P(3, 3) = 0.5f;
    // Inverting c/2 gives 2c, so P(3, 3) is 2 on return. The origin is -0.125 / 0.5 = -0.25, moved
    // into the cell as 0.75.
    c = Legacy_Check_Setting_Change(P, Legacy_Tr{0, 0, 0.125f}, {}, 1, "s", rules);
    EXPECT_EQ(c.refusal, "");
    EXPECT_DOUBLE_EQ(c.det, 2.0);
    EXPECT_DOUBLE_EQ(c.points, 2.0);
    EXPECT_DOUBLE_EQ(c.P(3, 3), 2.0);
    EXPECT_DOUBLE_EQ(c.Q(3, 3), 0.5);
    EXPECT_EQ(c.origin, (std::array<double, 3>{0, 0, 0.75}));

    // The bounds: an entry of a new rotation below 10 (to the rounding of
    // its product), a coefficient of the inverse below 1000.
    struct Bound {
        double entry;
        bool rotation, inverse;
    };
    // The size of an entry counts, so -10 fails like 10. An entry within 1e-4 of a bound counts as
    // having reached it: 9.9998 passes but 9.99995 does not. A NaN has to fail both checks, which
    // holds only while they accept on a true comparison rather than refuse on one.
    const Bound bounds[] = {{9, true, true},           {9.5, true, true},     {9.9998, true, true},
                            {9.99995, false, true},    {10, false, true},     {-10, false, true},
                            {999, false, true},        {999.99995, false, false}, {1000, false, false},
                            {std::nan(""), false, false}};
    for (const Bound& b : bounds) {
        vtlo::Col_Mat3<double> m;
        // A single off-diagonal entry carries the value, so a check that looked at the diagonal
        // alone would be caught.
        m(2, 3) = b.entry;
        EXPECT_EQ(Legacy_Rotation_Held(m), b.rotation) << b.entry;
        EXPECT_EQ(Legacy_Coefficients_Below(m, Legacy_Inverse_Bound), b.inverse) << b.entry;
    }
    // The table above is written for exactly these bounds, so a change of either constant has to
    // come with new entries there.
    EXPECT_EQ(Legacy_Rotation_Bound, 10.0);
    EXPECT_EQ(Legacy_Inverse_Bound, 1000.0);
}
