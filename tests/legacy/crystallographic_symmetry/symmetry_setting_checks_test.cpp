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

struct Op {
    Rows rot;
    Legacy_Tr tr;
};

const Rows Id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Rows Two_Z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const Rows Four_Z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};

// The fault of ops on lattice (points the cell holds), kinds by rotation.
std::string Fault(const std::vector<Op>& ops, const std::vector<Legacy_Tr>& lattice, int64_t points) {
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
        h.kind = kinds.emplace(key, static_cast<int32_t>(kinds.size())).first->second;
        keys.push_back(key);
        held.push_back(h);
    }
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
        std::string fault;
    };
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
    P(1, 1) = P(2, 2) = P(3, 3) = 1.0f;
    P(1, 2) = -4333.0f;
    Legacy_Setting_Matrices m = Legacy_Setting_Change_Matrices(P);
    EXPECT_FALSE(m.singular);
    EXPECT_DOUBLE_EQ(m.det, 1.0);
    EXPECT_DOUBLE_EQ(m.Q(1, 2), 4333.0);
    EXPECT_FALSE(Legacy_Coefficients_Below(m.Q, 1000.0));
    EXPECT_TRUE(Legacy_Coefficients_Below(m.Q, 4333.5));
    // rows 49999b-5c, a, 4539909b-454c
    const std::array<std::array<float, 3>, 3> rows{{{0, 49999, -5}, {1, 0, 0}, {0, 4539909, -454}}};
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
    const std::string text = "-3x-2y+2z+17/20,2x+y-2z+19/20,-2x-2y+z+4/5";
    EXPECT_FALSE(Legacy_Operator_Text_Fits(text, 40));
    EXPECT_TRUE(Legacy_Operator_Text_Fits(text, 42));
    EXPECT_EQ(Legacy_Operator_Text_Message(text, 40),
              "the operator -3x-2y+2z+17/20,2x+y-2z+19/20,-2x-2y+z+4/5 of the new setting needs 42 characters, more "
              "than the 40 an operator text holds");
}
