// RESOLV_SIST_*: parametric solutions of small integer systems.
#include <string>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;

namespace {

// The expected solution in parametric form: unknown i equals ts(i) + tv(i) * x(ip(i)). A free
// unknown refers to itself with ts = 0 and tv = 1, and a fixed one has tv = 0 and ip = 0. After a
// failure ip can be 0 while tv is still 1, so the error record must be read before the solution is
// used.
struct Answer {
    std::vector<float> ts, tv;
    std::vector<int32_t> ip;
    std::string msg;  // "" for no failure
};

void expect_answer(const std::vector<float>& ts, const std::vector<float>& tv, const std::vector<int32_t>& ip,
                   const Answer& want) {
    EXPECT_EQ(ip, want.ip);
    // A fatal check, because the loop below indexes want.ts by the size of ts. It ends this
    // function only, and the calling test goes on with its next case.
    ASSERT_EQ(ts.size(), want.ts.size());
    for (std::size_t k = 0; k < ts.size(); ++k) {
        EXPECT_FLOAT_EQ(ts[k], want.ts[k]) << "ts(" << k + 1 << ")";
        EXPECT_FLOAT_EQ(tv[k], want.tv[k]) << "tv(" << k + 1 << ")";
    }
    // Success also has to leave the error record clear, so a message reported along with correct
    // numbers still fails the case.
    if (want.msg.empty()) {
        expect_no_error();
    } else {
        expect_error(want.msg);
    }
}

// One equation w . x = t with integer coefficients; the length of w, 2 or 3, decides which routine
// is called.
struct Row_Case {
    const char* name;
    std::vector<int32_t> w;
    float t;
    Answer want;
};

// The same for several equations: each row of w goes with one element of t.
struct Mat_Case {
    const char* name;
    Matrix<int32_t> w;
    std::vector<float> t;
    Answer want;
};

// The texts are compared as a whole, spacing included. The prefix names the procedure that
// detected the failure, which need not be the one called: two equal full rows given to the 2x3
// routine are reduced to one equation and end in the 1x3 message M13c.
const char* M12 = "MATHS@RESOLV_SIST_1x2: Inconsistent solution (1x2)";
const char* M13 = "MATHS@RESOLV_SIST_1x3: Inconsistent solution (1 x 3)";
const char* M13c = "MATHS@RESOLV_SIST_1x3: Inconsistent case ax+by+cz=t (1x3)";
const char* M22 = "MATHS@RESOLV_SIST_2x2: Inconsistent solution (2x2)";
const char* M23 = "MATHS@RESOLV_SIST_2x3: Inconsistent solution in (2x3)";
const char* M33 = "MATHS@RESOLV_SIST_3x3: Inconsistent system (3 x 3)";
const char* M23z = "MATHS@RESOLV_SIST_2x3: Zero divisor in the reduced equation (2x3)";

}  // namespace

TEST(ResolvSist, OneEquation) {
    // For (1, 2) and t = 1 the first unknown is the parameter and x2 = (1 - x1)/2, hence ts = 0.5,
    // tv = -0.5 and ip = 1. For (1, 0, -1) and t = 0.5 the second unknown is free and x3 = -0.5 +
    // x1. A row of zeros is solvable only if t is below the tolerance; then each unknown is its
    // own parameter.
    const Row_Case cases[] = {
        {"1x2 both non-zero: x1 the parameter", {1, 2}, 1, {{0, 0.5f}, {1, -0.5f}, {1, 1}, ""}},
        {"1x2 zero with t below tolerance", {0, 0}, 0.000001f, {{0, 0}, {1, 1}, {1, 2}, ""}},
        {"1x2 zero with t = 0.5", {0, 0}, 0.5f, {{0, 0}, {1, 1}, {0, 0}, M12}},
        {"1x2 zero with t = tolerance: strict test", {0, 0}, 0.00001f, {{0, 0}, {1, 1}, {0, 0}, M12}},
        {"1x2 a = 0", {0, 4}, 2, {{0, 0.5f}, {1, 0}, {1, 0}, ""}},
        {"1x2 b = 0", {-2, 0}, 1, {{-0.5f, 0}, {0, 1}, {0, 2}, ""}},
        {"1x3 two zeros", {0, 0, 2}, 1, {{0, 0, 0.5f}, {1, 1, 0}, {1, 2, 0}, ""}},
        {"1x3 one zero: first zero free, the pair by 1x2", {1, 0, -1}, 0.5f, {{0, 0, -0.5f}, {1, 1, 1}, {1, 2, 1}, ""}},
        {"1x3 no zero", {1, 1, 1}, 0, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, M13c}},
        {"1x3 all zero, t = 0", {0, 0, 0}, 0, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
        {"1x3 all zero, t = 1", {0, 0, 0}, 1, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, M13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        const std::size_t n = c.w.size();
        // 9 appears in no expected answer, so an output element that a routine leaves unset is
        // caught.
        std::vector<float> ts(n, 9), tv(n, 9);
        std::vector<int32_t> ip(n, 9);
        if (n == 2)
            RESOLV_SIST_1x2(c.w, c.t, ts, tv, ip);
        else
            RESOLV_SIST_1x3(c.w, c.t, ts, tv, ip);
        expect_answer(ts, tv, ip, c.want);
    }
}

TEST(ResolvSist, TwoAndThreeEquations) {
    // In step 7 the row (0, 2, 0) fixes x2 = 0.5, and the full row then gives x3 = -0.5 - x1. In
    // step 8 the rows say x2 + x3 = 0.5 and x1 + x2 + 2*x3 = 0; subtracting them leaves x3 = -0.5
    // - x1, and so x2 = 1 + x1. With (1, 1, 1) as second row the same subtraction cancels x3 as
    // well, which is the case D = 0.
    const Mat_Case cases[] = {
        {"2x2 regular", mat<int32_t>({{1, 0}, {0, 2}}), {1, 1}, {{1, 0.5f}, {0, 0}, {0, 0}, ""}},
        // 0.00001 is the default tolerance as a real: 2x2 accepts it (<=)
        {"2x2 zero, t at the tolerance", mat<int32_t>({{0, 0}, {0, 0}}), {0.00001f, 0}, {{0, 0}, {1, 1}, {1, 2}, ""}},
        {"2x2 zero, t = 0.1", mat<int32_t>({{0, 0}, {0, 0}}), {0, 0.1f}, {{0, 0}, {1, 1}, {0, 0}, M22}},
        {"2x2 one zero row: the other row, its t unexamined", mat<int32_t>({{0, 0}, {2, 0}}), {5, 1},
         {{0.5f, 0}, {0, 1}, {0, 2}, ""}},
        {"2x2 one zero column", mat<int32_t>({{0, 2}, {0, 4}}), {1, 7}, {{0, 0.5f}, {1, 0}, {1, 0}, ""}},
        {"2x2 multiple rows: the first row", mat<int32_t>({{1, -1}, {-2, 2}}), {0.5f, 9}, {{0, -0.5f}, {1, 1}, {1, 1}, ""}},
        {"2x3 both rows full", mat<int32_t>({{1, 1, 1}, {1, 1, 1}}), {0, 0}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, M13c}},
        // step 9 with j = 1, k = 2, m = 3
        {"2x3 step 9", mat<int32_t>({{0, 1, -1}, {1, 0, -1}}), {0, 0}, {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, ""}},
        {"2x3 all zero, t = 0", Matrix<int32_t>(2, 3), {0, 0}, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
        {"2x3 all zero, t = (0, 1)", Matrix<int32_t>(2, 3), {0, 1}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, M23}},
        {"2x3 one non-zero column", mat<int32_t>({{0, 0, 0}, {0, -2, 0}}), {0, 1}, {{0, -0.5f, 0}, {1, 0, 1}, {1, 0, 3}, ""}},
        {"2x3 one zero column: the 2x2 of the others", mat<int32_t>({{1, 0, 0}, {0, 0, 2}}), {0.25f, 1},
         {{0.25f, 0, 0.5f}, {0, 1, 0}, {0, 2, 0}, ""}},
        {"2x3 row with two zeros, step 7", mat<int32_t>({{0, 2, 0}, {1, 1, 1}}), {1, 0},
         {{0, 0.5f, -0.5f}, {1, 0, -1}, {1, 0, 1}, ""}},
        // step 8 with j = 1: row 1 = (0, 1, 1), row 2 = (1, 1, 2)
        {"2x3 step 8, j = 1", mat<int32_t>({{0, 1, 1}, {1, 1, 2}}), {0.5f, 0},
         {{0, 1, -0.5f}, {1, 1, -1}, {1, 1, 1}, ""}},
        // zero divisors of the reduced equations: no division, the unknowns
        // concerned keep their presets, and a failure is reported
        {"2x3 step 8, D = 0", mat<int32_t>({{0, 1, 1}, {1, 1, 1}}), {0.5f, 0.5f},
         {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, M23z}},
        {"2x3 step 9, cs = 0", mat<int32_t>({{0, 1, 2}, {1, 0, 2}}), {0, 0}, {{0, 0, 0}, {1, 1, -0.5f}, {1, 0, 1}, M23z}},
        {"3x3 zero row beside a regular 2x2: its t unexamined", mat<int32_t>({{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}),
         {0, 0, 0.5f}, {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, ""}},
        {"3x3 zero, t = (0,0,1)", Matrix<int32_t>(3, 3), {0, 0, 1}, {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, M33}},
        {"3x3 zero, t = 0", Matrix<int32_t>(3, 3), {0, 0, 0}, {{0, 0, 0}, {1, 1, 1}, {1, 2, 3}, ""}},
        {"3x3 regular: Cramer", mat<int32_t>({{2, 0, 0}, {0, -1, 1}, {0, 1, 1}}), {1, 0.5f, 1.5f},
         {{0.5f, 0.5f, 1}, {0, 0, 0}, {0, 0, 0}, ""}},
        {"3x3 two zero rows: 1x3", mat<int32_t>({{0, 0, 0}, {0, 0, 0}, {0, 0, 2}}), {0, 0, 1},
         {{0, 0, 0.5f}, {1, 1, 0}, {1, 2, 0}, ""}},
        // the 2-fold axis along [110]: W - I rows (-1, 1, 0), (1, -1, 0), (0, 0, -2)
        {"3x3 multiple rows replaced", mat<int32_t>({{-1, 1, 0}, {1, -1, 0}, {0, 0, -2}}), {0, 0, 0},
         {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, ""}},
        {"3x3 all rows equal: 1x3", mat<int32_t>({{1, 1, 0}, {1, 1, 0}, {2, 2, 0}}), {0.5f, 0.5f, 1},
         {{0, 0.5f, 0}, {1, -1, 1}, {1, 1, 3}, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear_Error();
        // The outputs have one element per unknown, so their size follows the columns; the number
        // of rows only helps to choose the routine.
        const int n = c.w.cols();
        std::vector<float> ts(n, 9), tv(n, 9);
        std::vector<int32_t> ip(n, 9);
        if (c.w.rows() == 2 && n == 2)
            RESOLV_SIST_2x2(c.w, c.t, ts, tv, ip);
        else if (c.w.rows() == 2)
            RESOLV_SIST_2x3(c.w, c.t, ts, tv, ip);
        else
            RESOLV_SIST_3x3(c.w, c.t, ts, tv, ip);
        expect_answer(ts, tv, ip, c.want);
    }
}

// An error recorded before the call neither stops the solver nor gets cleared by it: the identity
// system still returns t as its solution. Callers who want to know about this call alone must run
// Clear_Error first.
TEST(ResolvSist, EarlierFailureKeptAndWrongSizesRefused) {
    earlier_failure();
    std::vector<float> ts(3), tv(3);
    std::vector<int32_t> ip(3);
    RESOLV_SIST_3x3(Matrix<int32_t>::identity(3), std::vector<float>{1, 2, 3}, ts, tv, ip);
    expect_earlier_failure_kept();
    EXPECT_EQ(ts, (std::vector<float>{1, 2, 3}));

    Clear_Error();
    // Two elements can't hold the solution for three unknowns. Clearing the record just before
    // ties ierr = 1 to this call.
    std::vector<float> short_ts(2);
    RESOLV_SIST_3x3(Matrix<int32_t>::identity(3), std::vector<float>{1, 2, 3}, short_ts, tv, ip);
    EXPECT_EQ(Lib_Error.ierr, 1);
    Clear_Error();
    // Here the outputs fit, and it is the 2 x 2 coefficient matrix that doesn't suit the 2x3
    // routine.
    RESOLV_SIST_2x3(Matrix<int32_t>(2, 2), std::vector<float>{1, 2}, ts, tv, ip);
    EXPECT_EQ(Lib_Error.ierr, 1);
}
