// Generators chosen per Laue class: the cases as one table (operator lists
// as triplets, expected slots and count), the unknown-class error and the
// searches that find nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_rational.h"

using namespace vtlo;

namespace {

// Checks which operators Get_Generators picks, and how many, for a named Laue class and a given
// operator list. The cases are written as coordinate triplets: ops_of turns them into operators,
// the routine fills up to three slots and a count, and slot_text turns a slot back into text for
// the comparison. The count starts at -1 before each call, a value no case expects, so a call that
// leaves it untouched fails. Lib_Error is shared and is not cleared between the calls, so the
// routine itself has to reset it.
std::vector<SYMM_OPER_TYPE> ops_of(const std::vector<std::string>& symbols) {
    std::vector<SYMM_OPER_TYPE> ops;
    for (const auto& s : symbols) ops.push_back(Get_Op_From_Symb(s));
    return ops;
}

// The operators followed by their products with the inversion.
std::vector<std::string> with_inversion(const std::vector<std::string>& rot) {
    // The rotations keep their places and the products follow in the same order, so n triplets
    // give 2n: the 8 of d4 become 16. The input must hold no pair already related by the
    // inversion, or operators would appear twice.
    std::vector<std::string> all = rot;
    for (const auto& s : rot) {
        SYMM_OPER_TYPE o = Get_Op_From_Symb(s);
        // The identity gives -x,-y,-z itself, and -x,-y,z gives x,y,-z.
        SYMM_OPER_TYPE m = Multiply_Symm_Oper(Get_Op_From_Symb("-x,-y,-z"), o);
        all.push_back(Get_Symb_From_Mat(m.mat, "xyz"));
    }
    return all;
}

// An unfilled slot: the zero 4 x 4 matrix.
bool unfilled(const SYMM_OPER_TYPE& s) {
    // The size is tested first because the loop reads elements (1,1) to (4,4), which a smaller
    // matrix would not have. A zero matrix with time inversion -1 does not count as unfilled.
    if (s.mat.rows() != 4 || s.mat.cols() != 4 || s.time_inv != 1) return false;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            if (s.mat(i, j).numerator != 0) return false;
    return true;
}

std::string slot_text(const SYMM_OPER_TYPE& s) {
    // Tested before the conversion, so a zero matrix does not reach Get_Symb_From_Mat and a
    // failing check prints a readable text.
    if (unfilled(s)) return "<unfilled>";
    std::string t = Get_Symb_From_Mat(s.mat, "xyz");
    // The prime keeps the two time senses apart: -y,x,z with time inversion -1 becomes "-y,x,z'",
    // as the magnetic rows expect.
    if (s.time_inv == -1) t += "'";
    return t;
}

}  // namespace

TEST(LaueGenerators, CaseTable) {
    const std::vector<std::string> d4 = {"x,y,z",   "-x,-y,z", "y,-x,z",  "-y,x,z",
                                         "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z"};
    // The order here matters for what the cases prove: y,-x,z stands before -y,x,z, yet the 4/m
    // row expects -y,x,z, so taking the first four-fold found would fail.
    const std::vector<std::string> c4 = {"x,y,z", "-x,-y,z", "y,-x,z", "-y,x,z"};
    const std::vector<std::string> d6 = {"x,y,z",    "x-y,x,z",  "-y,x-y,z", "-x,-y,z", "-x+y,-x,z", "y,-x+y,z",
                                         "y,x,-z",   "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"};
    const std::vector<std::string> o = {"x,y,z",   "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y",   "z,-x,-y",
                                        "-z,-x,y", "-z,x,-y", "y,z,x",   "-y,z,-x", "y,-z,-x", "-y,-z,x",
                                        "y,x,-z",  "-y,-x,-z", "y,-x,z", "-y,x,z",  "x,z,-y",  "-x,z,y",
                                        "-x,-z,-y", "x,-z,y",  "z,y,-x", "z,-y,x",  "-z,y,x",  "-z,-y,-x"};
    const std::vector<std::string> t = {"x,y,z",   "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y",  "z,-x,-y",
                                        "-z,-x,y", "-z,x,-y", "y,z,x",   "-y,z,-x", "y,-z,-x", "-y,-z,x"};
    struct Case {
        const char* laue;
        std::vector<std::string> ops;
        int ngen;
        std::vector<std::string> slots;  // the first ngen slots
    };
    // Where the list holds the inversion and other generators are found, the inversion takes the
    // last slot. The count follows the operators given, not the class alone: "m-3" with 24
    // operators gives 3, while "m3" with the 12 rotations gives 2. The row with two trailing
    // blanks after "mmm" expects the same result as the row without them.
    const std::vector<Case> cases = {
        {"-1", {"x,y,z", "-x,-y,-z"}, 1, {"-x,-y,-z"}},
        {"-1", {"x,y,z"}, 1, {"x,y,z"}},
        {"2/m", {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, 2, {"-x,y,-z", "-x,-y,-z"}},
        {"2/m", {"x,y,z", "x,-y,z"}, 1, {"x,-y,z"}},
        {"mmm", {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "-x,-y,-z", "x,y,-z", "x,-y,z", "-x,y,z"}, 3,
         {"-x,-y,z", "-x,y,-z", "-x,-y,-z"}},
        {"mmm", {"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}, 2, {"-x,-y,z", "x,-y,z"}},
        {"mmm  ", {"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"}, 2, {"-x,-y,z", "x,-y,z"}},
        {"4/mmm", with_inversion(d4), 3, {"-y,x,z", "x,-y,-z", "-x,-y,-z"}},
        {"4/m", with_inversion(c4), 2, {"-y,x,z", "-x,-y,-z"}},
        {"4/m", {"x,y,z", "-x,-y,z", "-y,x,-z", "y,-x,-z"}, 1, {"y,-x,-z"}},
        {"m-3m", {"x,y,z", "-x,-y,z", "-y,x,-z", "y,-x,-z"}, 1, {"y,-x,-z"}},
        {"6/mmm", with_inversion(d6), 3, {"x-y,x,z", "-y,-x,-z", "-x,-y,-z"}},
        {"-3m1", with_inversion({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x-y,-y,-z", "-x,-x+y,-z", "y,x,-z"}), 3,
         {"-y,x-y,z", "y,x,-z", "-x,-y,-z"}},
        {"-31m", with_inversion({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z"}), 3,
         {"-y,x-y,z", "-y,-x,-z", "-x,-y,-z"}},
        // rhombohedral axes: no three-fold about c, the count follows the table
        {"-3 R", with_inversion({"x,y,z", "z,x,y", "y,z,x"}), 1, {"-x,-y,-z"}},
        {"m-3m", with_inversion(o), 3, {"-y,x,z", "z,x,y", "-x,-y,-z"}},
        {"m-3", with_inversion(t), 3, {"-x,-y,z", "z,x,y", "-x,-y,-z"}},
        {"m3", t, 2, {"-x,-y,z", "z,x,y"}},
        // magnetic: the time inversion travels with the operator
        {"4/m", {"x,y,z", "-x,-y,z", "y,-x,z,-1", "-y,x,z,-1"}, 1, {"-y,x,z'"}},
        {"-1", {"x,y,z", "-x,-y,-z,-1"}, 1, {"-x,-y,-z'"}},
    };
    for (const Case& c : cases) {
        const std::vector<SYMM_OPER_TYPE> ops = ops_of(c.ops);
        std::array<SYMM_OPER_TYPE, 3> gen;
        int32_t ngen = -1;
        Get_Generators(c.laue, static_cast<int32_t>(ops.size()), ops, gen, ngen);
        EXPECT_EQ(Lib_Error.ierr, 0) << c.laue;
        // This has to stop the test on a mismatch, because the loop below uses the count to index
        // both gen and the expected slots, and a larger count would run past the end of c.slots.
        ASSERT_EQ(ngen, c.ngen) << c.laue << " " << c.ops.size() << " operators";
        for (int k = 0; k < ngen; ++k) {
            std::string want = c.slots[k];
            // the slot text comes from the operator without the time-inversion item
            EXPECT_EQ(slot_text(gen[k]), want) << c.laue << " slot " << k + 1;
        }
    }
}

TEST(LaueGenerators, UnknownClassAndEmptySearches) {
    const std::vector<SYMM_OPER_TYPE> ops = ops_of({"x,y,z", "-x,-y,z", "x,-y,z", "-x,y,z"});
    // Leading blanks, other letter case and an empty name are unknown classes, while a trailing
    // blank is accepted. The accepted name comes last, after four calls that left ierr at 1, so
    // its check for 0 also shows that the error is reset on entry.
    for (const char* laue : {" mmm", "MMM", "", "4/M", "m-3m "}) {
        std::array<SYMM_OPER_TYPE, 3> gen;
        int32_t ngen = -1;
        Get_Generators(laue, 4, ops, gen, ngen);
        if (std::string(laue) == "m-3m ") {
            // a known class whose searches find nothing: no error, unfilled slots
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_EQ(ngen, 1);  // the two-fold about c stands in for the four-fold
            EXPECT_EQ(slot_text(gen[0]), "-x,-y,z");
            // This slot lies beyond the count of 1 and must still read as the zero matrix.
            EXPECT_TRUE(unfilled(gen[1]));
            continue;
        }
        EXPECT_EQ(Lib_Error.ierr, 1) << "'" << laue << "'";
        EXPECT_EQ(Lib_Error.msg, "Get_Generators@SPACEG: Unknown Laue class");
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_EQ(ngen, 0);
        // All three slots are checked although the count is 0, so nothing may be left in them
        // after the error.
        for (const auto& s : gen) EXPECT_TRUE(unfilled(s));
    }
    // Outside the routine's assumptions: "-1" without identity and inversion,
    // "2/m" without an order-2 operator, an empty list: the slot stays unfilled.
    struct Case {
        const char* laue;
        std::vector<std::string> ops;
        int ngen;
    };
    // The count can exceed what was found: an empty list still gives 1 for "2/m" and 2 for "mmm",
    // with zero matrices in those slots.
    const Case cases[] = {
        {"-1", {}, 1},
        {"-1", {"-x,-y,z"}, 1},
        {"2/m", {"x,y,z"}, 1},
        {"2/m", {}, 1},
        {"mmm", {}, 2},
        {"4/mmm", {"x,y,z", "-x,-y,-z"}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<SYMM_OPER_TYPE> o = ops_of(c.ops);
        std::array<SYMM_OPER_TYPE, 3> gen;
        int32_t ngen = -1;
        Get_Generators(c.laue, static_cast<int32_t>(o.size()), o, gen, ngen);
        EXPECT_EQ(ngen, c.ngen) << c.laue;
        // True for the 4/mmm row alone. Its axis searches find nothing, so the inversion lands in
        // the first slot and the count is 1.
        const bool has_inv = c.ops.size() == 2 && c.ops[1] == "-x,-y,-z";
        for (int k = 0; k < ngen; ++k) {
            if (has_inv && k == ngen - 1)
                EXPECT_EQ(slot_text(gen[k]), "-x,-y,-z");
            else
                EXPECT_TRUE(unfilled(gen[k])) << c.laue << " slot " << k + 1;
        }
    }
    // Lib_Error outlives this test, so it is left clear for the tests that run after it.
    Clear_Error();
}
