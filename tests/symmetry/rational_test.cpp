// Rational numbers, vectors, matrices and normal forms: the edge cases of each
// routine, the oracle tables made with Python's fractions, overflow reports,
// exact inverses and determinants, and the Smith form on random stacks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {
// gtest printing
void PrintTo(const RATIONAL& r, std::ostream* os) { *os << r.numerator << "/" << r.denominator; }
}  // namespace vtlo

using namespace vtlo;
using ::testing::PrintToString;

namespace {

// Rational_Set keeps the pair exactly as given, so a test can hand over 6/4, 1/-2 or 7/0 and see
// what a routine does with an unreduced value, a negative denominator or a zero one. Q(3) is the
// integer 3/1.
RATIONAL Q(int64_t n, int64_t d = 1) { return Rational_Set(n, d); }

// Same numerator and denominator (no reduction).
::testing::AssertionResult Same(const RATIONAL& a, const RATIONAL& b) {
    // The fields are compared instead of using operator==, which takes 2/4 and 1/2 as equal and
    // would let a missing reduction or a sign left in the denominator pass unnoticed.
    if (a.numerator == b.numerator && a.denominator == b.denominator) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.numerator << "/" << a.denominator << " vs " << b.numerator << "/"
                                         << b.denominator;
}

// The column count comes from the first row and nothing here checks the others, so all rows must
// be given with the same length. An empty list gives a 0 x 0 matrix.
Rational_Matrix M(std::initializer_list<std::initializer_list<RATIONAL>> rows) {
    const int r = static_cast<int>(rows.size());
    const int c = r ? static_cast<int>(rows.begin()->size()) : 0;
    Rational_Matrix m(r, c);
    // Row and column counters start at 1 because the matrix is indexed from 1 through operator().
    int i = 1;
    for (auto& row : rows) {
        int j = 1;
        for (auto& e : row) m(i, j++) = e;
        ++i;
    }
    return m;
}

::testing::AssertionResult SameMatrix(const Rational_Matrix& a, const Rational_Matrix& b) {
    // same_fields is the matrix counterpart of Same: unreduced elements count as different. Tests
    // that accept equal values in another form use Rational_Equal_Matrix instead.
    if (a.same_fields(b)) return ::testing::AssertionSuccess();
    std::ostringstream s;
    auto put = [&](const Rational_Matrix& m) {
        s << m.rows() << "x" << m.cols() << " [";
        for (int i = 1; i <= m.rows(); ++i) {
            for (int j = 1; j <= m.cols(); ++j) s << " " << m(i, j).numerator << "/" << m(i, j).denominator;
            s << ";";
        }
        s << "]";
    };
    put(a);
    s << " vs ";
    put(b);
    return ::testing::AssertionFailure() << s.str();
}

// Every test starts with a clean error record and overflow flag.
class RationalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The error record and the overflow flag are separate states: clearing the record leaves
        // the flag raised, so both have to be reset before a test can assert on either.
        Clear_Error();
        Rational_Clear_Overflow();
    }
    // Tests that overflow on purpose would otherwise leave the flag raised for whatever runs next
    // in the same process, including tests that do not use this fixture.
    void TearDown() override { Rational_Clear_Overflow(); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

TEST_F(RationalTest, ConstructionReductionAndArithmeticEdgeCases) {
    // Setting does not reduce, arithmetic does: 6/4 stays 6/4, yet adding 0 to it gives 3/2.
    EXPECT_TRUE(Same(Rational_Set(6, 4), Q(6, 4)));
    EXPECT_TRUE(Same(Rational_Set(6, 4) + 0, Q(3, 2)));
    EXPECT_TRUE(Same(-Q(1, -2), Q(1, 2)));
    // Reduction moves the sign to the numerator and turns a zero numerator into 0/1. A zero
    // denominator survives: 7/0 and -7/0 both become 1/0, which is what dividing by a signed GCD
    // gives (-7 / -7 = 1), and 0/0 stays as it is.
    struct {
        RATIONAL in, out;
    } simp[] = {{Q(0, -5), Q(0, 1)}, {Q(-4, -6), Q(2, 3)}, {Q(7, 0), Q(1, 0)}, {Q(-7, 0), Q(1, 0)},
                {Q(0, 0), Q(0, 0)},  {Q(6, -4), Q(-3, 2)}, {Q(5, 1), Q(5, 1)}};
    for (auto& c : simp) EXPECT_TRUE(Same(Rational_Simplify(c.in), c.out)) << PrintToString(c.in);
    // division by zero gives 0/1
    EXPECT_TRUE(Same(Q(1, 2) / int64_t(0), Q(0, 1)));
    // The divisor's numerator decides, whatever its denominator: 0/1 here and 0/5 on the next line
    // both count as zero, and the result is a plain 0/1 with no overflow raised, as the last check
    // of this test confirms.
    EXPECT_TRUE(Same(Q(1, 2) / Q(0, 1), Q(0, 1)));
    EXPECT_TRUE(Same(int64_t(3) / Q(0, 5), Q(0, 1)));
    EXPECT_TRUE(Same(Q(1, 3) / int64_t(2), Q(1, 6)));
    EXPECT_TRUE(Same(int64_t(2) / Q(1, 3), Q(6, 1)));
    // the integer forms
    EXPECT_TRUE(Same(Q(1, 2) + int64_t(2), Q(5, 2)));
    EXPECT_TRUE(Same(int64_t(2) - Q(1, 2), Q(3, 2)));
    EXPECT_TRUE(Same(Q(1, 2) - int64_t(1), Q(-1, 2)));
    EXPECT_TRUE(Same(Q(2, 3) * int64_t(3), Q(2, 1)));
    EXPECT_TRUE(Same(int64_t(-3) * Q(1, 6), Q(-1, 2)));
    EXPECT_TRUE(Same(Q(1, 2) * Q(2, 3), Q(1, 3)));
    EXPECT_EQ(Rational_GCD(12, 18), 6);
    // The GCD keeps the sign left by C++ remainders: (12, -18) goes to (-18, 12), (12, -6), (-6,
    // 0) and ends at -6. Code that divides by it must expect a negative value.
    EXPECT_EQ(Rational_GCD(12, -18), -6);
    EXPECT_EQ(Rational_GCD(-7, 0), -7);
    // INT64_MIN % -1 overflows in C++, so this pair cannot simply be passed to the remainder
    // operator.
    EXPECT_EQ(Rational_GCD(std::numeric_limits<int64_t>::min(), -1), -1);
    EXPECT_FALSE(Rational_Overflow_Raised());
}

TEST_F(RationalTest, ComparisonEdgeCases) {
    EXPECT_TRUE(Q(2, 4) == Q(1, 2));
    // For 2/2 against the integer 1 both == and != are false, since they use different rules.
    // Neither operator can be rewritten as the negation of the other without changing results; the
    // same holds with the integer on the left.
    EXPECT_FALSE(Q(2, 2) == int64_t(1));   // needs a denominator of exactly 1
    EXPECT_FALSE(Q(2, 2) != int64_t(1));   // cross products
    EXPECT_TRUE(int64_t(1) == Q(1, 1));
    EXPECT_FALSE(int64_t(1) == Q(2, 2));
    EXPECT_FALSE(int64_t(1) != Q(2, 2));
    EXPECT_TRUE(Q(1, 2) < Q(2, 3));
    // Raw cross products would give (-1)(-3) = 3 against 1 * 2 = 2 and so the wrong answer; the
    // sign of the denominator has to be moved first, making it -1/2 < -1/3.
    EXPECT_TRUE(Q(-1, 2) < Q(1, -3));      // after reduction
    EXPECT_TRUE(Q(1, 2) >= Q(1, 2));
    EXPECT_FALSE(Q(1, 2) > Q(1, 2));
    EXPECT_TRUE(Q(1, -2) < int64_t(0));
    EXPECT_TRUE(Q(3, -2) > int64_t(-2));
    EXPECT_TRUE(Q(-4, -2) >= int64_t(2));
    EXPECT_TRUE(int64_t(0) < Q(1, 3));
    EXPECT_TRUE(int64_t(1) > Q(-1, -3));
    EXPECT_TRUE(int64_t(1) >= Q(2, 2));
    // cross products beyond 64 bits are compared exactly
    const int64_t big = (int64_t(1) << 62) + 1;
    // Here 5 * (2^62 + 1) does not fit a signed 64-bit integer, so the comparison needs a wider
    // product.
    EXPECT_TRUE(Q(big, 3) > Q(big, 5));
    EXPECT_TRUE(Q(-big, 3) < Q(-big, 5));
    EXPECT_TRUE(Q(big, 3) == Q(-big, -3));
    // With n = INT64_MAX the cross products are n(n - 2) and (n - 1)^2, which differ by exactly 1
    // at a size near 2^126. Comparing through floating point would see the two values as equal.
    EXPECT_FALSE(Q(INT64_MAX, INT64_MAX - 1) > Q(INT64_MAX - 1, INT64_MAX - 2));
    EXPECT_TRUE(Q(INT64_MAX, INT64_MAX - 1) < Q(INT64_MAX - 1, INT64_MAX - 2));
}

TEST_F(RationalTest, ConversionsAndText) {
    struct {
        float x;
        RATIONAL r;
    } reals[] = {{0.5f, Q(1, 2)},     {-0.75f, Q(-3, 4)}, {2.0f, Q(2, 1)},    {1.0e-4f, Q(0, 1)},
                 {-0.0f, Q(0, 1)},    {0.001f, Q(1, 999)}, {0.999f, Q(1, 1)}, {0.0625f, Q(1, 16)},
                 {0.1f, Q(1, 10)},    {0.333333f, Q(1, 3)}, {-2.5f, Q(-5, 2)}, {123456.0f, Q(123456, 1)}};
    // The conversion approximates with limited denominators and does not promise the nearest
    // fraction: 0.999 is expected as 1/1 although 998/999 is closer, and 1.0e-4 collapses to 0/1.
    for (auto& c : reals) EXPECT_TRUE(Same(Rational_From_Real(c.x), c.r)) << c.x;
    // every k/12 and k/24 exactly
    for (int den : {12, 24})
        for (int k = -48; k <= 48; ++k) {
            // Most of these quotients have no exact float form, so the conversion must recover the
            // fraction from a rounded value: k = -8 with den = 12 gives about -0.6666667 and must
            // come back as -2/3.
            const float x = static_cast<float>(k) / static_cast<float>(den);
            const RATIONAL want = Rational_Simplify(Q(k, den));
            EXPECT_TRUE(Same(Rational_From_Real(x), want)) << k << "/" << den;
        }
    struct {
        RATIONAL r;
        int32_t n;
    } nints[] = {{Q(5, 2), 3}, {Q(-5, 2), -3}, {Q(7, 2), 4}, {Q(1, 3), 0}, {Q(-1, 3), 0}, {Q(-7, 2), -4}};
    // Halves round away from zero, 5/2 to 3 and -5/2 to -3, where rounding to even would give 2
    // and -2. The three routines agree on these values; they differ in the range they accept,
    // which the overflow test covers.
    for (auto& c : nints) {
        EXPECT_EQ(Rational_Nint(c.r), c.n) << PrintToString(c.r);
        EXPECT_EQ(Rational_Rint(c.r), c.n);
        EXPECT_EQ(Rational_Nint_Int64(c.r), c.n);
    }
    EXPECT_FLOAT_EQ(Rational_To_Real(Q(1, 3)), 1.0f / 3.0f);
    EXPECT_EQ(Rational_Real(Q(-3, 4)), -0.75f);
    // Conversion to an integer truncates toward zero, so -7/2 gives -3, not the -4 that rounding
    // or a floor would give.
    EXPECT_EQ(Rational_Int(Q(-7, 2)), -3);
    EXPECT_EQ(Rational_Int(Q(7, 2)), 3);
    // The absolute value is not normalised: 1/-2 becomes -1/-2, equal to 1/2 but with both fields
    // negative. A caller that reads the fields must simplify first.
    EXPECT_TRUE(Same(Rational_Abs(Q(1, -2)), Q(-1, -2)));
    EXPECT_TRUE(Same(Rational_Abs(Q(-3, 4)), Q(3, 4)));
    EXPECT_TRUE(Same(Rational_Reciprocal(Q(2, -3)), Q(-3, 2)));
    EXPECT_TRUE(Same(Rational_Reciprocal(Q(0, 5)), Q(0, 1)));
    // These two work on numerator and denominator as integers. Modulo takes the sign of the
    // denominator (-7 by 3 gives 2, 7 by -3 gives -2), while Mod takes the sign of the numerator
    // (-1 and 1).
    EXPECT_EQ(Rational_Modulo(Q(-7, 3)), 2);
    EXPECT_EQ(Rational_Modulo(Q(7, -3)), -2);
    EXPECT_EQ(Rational_Modulo(Q(6, 3)), 0);
    EXPECT_EQ(Rational_Mod(Q(-7, 3)), -1);
    EXPECT_EQ(Rational_Mod(Q(7, -3)), 1);
    // exact remainders of the value (the single-precision route gave 0/1 for 1/1009)
    struct {
        RATIONAL r;
        int64_t p;
        RATIONAL modulo, mod;
    } rems[] = {{Q(1, 1009), 1, Q(1, 1009), Q(1, 1009)},
                {Q(-1, 3), 1, Q(2, 3), Q(-1, 3)},
                {Q(7, 2), 2, Q(3, 2), Q(3, 2)},
                {Q(-7, 2), 2, Q(1, 2), Q(-3, 2)},
                {Q(1, 3), -1, Q(-2, 3), Q(1, 3)},
                {Q(5, -4), 1, Q(3, 4), Q(-1, 4)},
                {Q(4, 2), 2, Q(0, 1), Q(0, 1)}};
    // Modulo_Int is r - p * floor(r/p) and Mod_Int is r - p * trunc(r/p). For r = -7/2 and p = 2
    // the quotient is -7/4: the floor -2 gives 1/2, the truncation -1 gives -3/2.
    for (auto& c : rems) {
        EXPECT_TRUE(Same(Rational_Modulo_Int(c.r, c.p), c.modulo)) << PrintToString(c.r) << " " << c.p;
        EXPECT_TRUE(Same(Rational_Mod_Int(c.r, c.p), c.mod)) << PrintToString(c.r) << " " << c.p;
    }
    struct {
        RATIONAL r;
        const char* text;
    } texts[] = {{Q(-1, 3), "-1/3"}, {Q(4, 2), "2"}, {Q(-6, 1), "-6"}, {Q(2, 4), "1/2"},
                 {Q(1, -3), "-1/3"}, {Q(0, 7), "0"}, {Q(5, 0), "5/0"}, {Q(INT64_MIN, -2), "4611686018427387904"}};
    // INT64_MIN/-2 is the hard row: its numerator cannot be negated in 64 bits, yet the reduced
    // value 2^62 fits, so the sign may not be flipped before the common factor is removed.
    for (auto& c : texts) {
        const std::string s = Rational_String(c.r);
        // The text is a fixed field of 80 characters, left-justified and padded with blanks, so
        // callers have to trim it before joining it to other text.
        EXPECT_EQ(s.size(), 80u);
        EXPECT_EQ(Trim_Right(s), c.text);
        EXPECT_EQ(s.find_first_not_of(' ', std::string(c.text).size()), std::string::npos);
    }
    EXPECT_FALSE(Rational_Overflow_Raised());
}

// Every row of the fractions table: +, -, *, /, the comparisons and the
// reduced form, results that leave the 64-bit range reported as overflows.
TEST_F(RationalTest, ArithmeticAgreesWithPythonFractions) {
    std::ifstream in(std::string(VTLO_TEST_DATA) + "/rational_fractions.txt");
    // An assertion stops the test here when the table cannot be opened; the row count at the end
    // catches a table that opens but holds no data rows.
    ASSERT_TRUE(in) << "rational_fractions.txt";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Bars only separate the groups of a row for the reader. Turned into blanks, they let the
        // whole row be read by stream extraction.
        for (char& ch : line)
            if (ch == '|') ch = ' ';
        std::istringstream s(line);
        int64_t an, ad, bn, bd;
        s >> an >> ad >> bn >> bd;
        const RATIONAL a = Q(an, ad), b = Q(bn, bd);
        // Each call consumes the next two tokens of the row, so the calls must stay in the order
        // of the columns: sum, difference, product, quotient, then four comparison flags, then the
        // reduced form. An overflow entry starts with "O" and also takes two tokens.
        auto check = [&](const char* what, RATIONAL got) {
            std::string n, d;
            s >> n >> d;
            // The operation has already run as the argument of this call, so the flag still shows
            // its outcome. Reading it also lowers it, which keeps one operation's overflow from
            // being charged to the next.
            const bool raised = Rational_Clear_Overflow();
            if (n == "O") {
                EXPECT_TRUE(raised) << what << " of " << line;
                // An overflow yields 0/1, which is also a legal result; only the flag or the error
                // record tells the two apart.
                EXPECT_TRUE(Same(got, Q(0, 1))) << what << " of " << line;
                EXPECT_EQ(Lib_Error.ierr, 1);
            } else {
                EXPECT_FALSE(raised) << what << " of " << line;
                EXPECT_TRUE(Same(got, Q(std::stoll(n), std::stoll(d)))) << what << " of " << line;
            }
            Clear_Error();
        };
        check("+", a + b);
        check("-", a - b);
        check("*", a * b);
        check("/", a / b);
        int lt, gt, ge, eq;
        // The flags come as less, greater, greater or equal, equal. There is no column for !=, so
        // it is checked as the opposite of the last one, which holds between two rationals.
        s >> lt >> gt >> ge >> eq;
        EXPECT_EQ(a < b, lt == 1) << line;
        EXPECT_EQ(a > b, gt == 1) << line;
        EXPECT_EQ(a >= b, ge == 1) << line;
        EXPECT_EQ(a == b, eq == 1) << line;
        EXPECT_EQ(a != b, eq == 0) << line;
        check("reduced", Rational_Simplify(a));
        ++rows;
    }
    EXPECT_GT(rows, 0);
}

TEST_F(RationalTest, OverflowsAreReportedNeverWrapped) {
    const RATIONAL big = Q(INT64_MAX, 1);
    // Each call is wrapped in a function so that it runs inside the loop, after the records are
    // cleared. The name is the one the message must start with: big + int64_t(1) has to report
    // Rational_Add_Int, not Rational_Add.
    struct {
        const char* routine;
        std::function<RATIONAL()> f;
    } cases[] = {
        {"Rational_Add", [&] { return big + Q(1, 1); }},
        {"Rational_Add", [&] { return Q(-(int64_t(1) << 62), 1) + Q(-(int64_t(1) << 62), 1); }},
        {"Rational_Multiply", [&] { return big * Q(2, 1); }},
        {"Rational_Multiply", [&] { return Q(1, INT64_MAX) * Q(1, 3); }},
        {"Rational_Subtract", [&] { return Q(-INT64_MAX, 1) - Q(1, 1); }},
        {"Rational_Add_Int", [&] { return big + int64_t(1); }},
        {"Rational_Int_Multiply", [&] { return int64_t(3) * big; }},
        {"Rational_Divide", [&] { return Q(1, INT64_MAX) / Q(2, 1); }},
        {"Rational_Negate", [&] { return -Q(INT64_MIN, 1); }},
        {"Rational_From_Real", [] { return Rational_From_Real(std::numeric_limits<float>::quiet_NaN()); }},
        {"Rational_From_Real", [] { return Rational_From_Real(std::numeric_limits<float>::infinity()); }},
        {"Rational_From_Real", [] { return Rational_From_Real(-std::numeric_limits<float>::infinity()); }},
        {"Rational_From_Real", [] { return Rational_From_Real(3.0e9f); }},
        {"Rational_From_Real", [] { return Rational_From_Real(2147483648.0f); }},
        {"Rational_Modulo_Int", [] { return Rational_Modulo_Int(Q(1, 2), 0); }},
        {"Rational_Mod_Int", [] { return Rational_Mod_Int(Q(1, 2), 0); }},
        {"Rational_Mod_One", [] { return Rational_Mod_One(Q(1, 0)); }},
    };
    // INT64_MIN counts as out of range for a result even though the type can hold it: -2^62 +
    // -2^62 and -INT64_MAX - 1 both equal -2^63 and must be reported. For floats the limit is
    // lower, as 2^31 already overflows.
    for (auto& c : cases) {
        Clear_Error();
        Rational_Clear_Overflow();
        const RATIONAL r = c.f();
        EXPECT_TRUE(Same(r, Q(0, 1))) << c.routine;
        EXPECT_TRUE(Rational_Overflow_Raised()) << c.routine;
        EXPECT_EQ(Lib_Error.ierr, 1) << c.routine;
        // An overflow sets the error code and message but leaves the record's flag false, so code
        // that tests only that flag will not notice it.
        EXPECT_FALSE(Lib_Error.flag);
        // rfind with start position 0 can match only at the beginning, so this is a test for a
        // prefix; the wording after the colon is left free.
        EXPECT_EQ(Lib_Error.msg.rfind(std::string(c.routine) + ": ", 0), 0u) << Lib_Error.msg;
        // the flag stays raised after the error record is cleared, until read
        Clear_Error();
        EXPECT_TRUE(Rational_Overflow_Raised());
        EXPECT_TRUE(Rational_Clear_Overflow());
        EXPECT_FALSE(Rational_Overflow_Raised());
    }
    // Integer routines report failure as 0, which is a valid answer too. The limits depend on the
    // routine: the remainder of 2^40 by 2^41 + 1 is 2^40, too wide for Rational_Mod, and
    // Rational_Nint_Int64 refuses -3000000000 despite its name, while Rational_Rint below accepts
    // 3000000000.
    struct {
        const char* routine;
        std::function<int64_t()> f;
    } ints[] = {
        {"Rational_Int", [] { return Rational_Int(Q(3, 0)); }},
        {"Rational_Modulo", [] { return Rational_Modulo(Q(3, 0)); }},
        {"Rational_Mod", [] { return static_cast<int64_t>(Rational_Mod(Q(3, 0))); }},
        {"Rational_Mod", [] { return static_cast<int64_t>(Rational_Mod(Q(int64_t(1) << 40, (int64_t(1) << 41) + 1))); }},
        {"Rational_Nint", [] { return static_cast<int64_t>(Rational_Nint(Q(3000000000LL, 1))); }},
        {"Rational_Nint", [] { return static_cast<int64_t>(Rational_Nint(Q(1, 0))); }},
        {"Rational_Nint_Int64", [] { return Rational_Nint_Int64(Q(-3000000000LL, 1)); }},
        {"Rational_Rint", [] { return Rational_Rint(Q(0, 0)); }},
        {"Rational_Int", [] { return Rational_Int(Q(INT64_MIN, -1)); }},
    };
    for (auto& c : ints) {
        Clear_Error();
        Rational_Clear_Overflow();
        EXPECT_EQ(c.f(), 0) << c.routine;
        EXPECT_TRUE(Rational_Clear_Overflow()) << c.routine;
        EXPECT_EQ(Lib_Error.msg.rfind(std::string(c.routine) + ": ", 0), 0u) << Lib_Error.msg;
    }
    // within range: no report; Rint beyond 32 bits is fine
    Clear_Error();
    EXPECT_EQ(Rational_Rint(Q(3000000000LL, 1)), 3000000000LL);
    EXPECT_EQ(Rational_Int(Q(INT64_MAX, 1)), INT64_MAX);
    EXPECT_FALSE(Rational_Overflow_Raised());
    EXPECT_EQ(Lib_Error.ierr, 0);
}

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------

TEST_F(RationalTest, VectorProductsSumsAndExtremes) {
    std::vector<RATIONAL> u{Q(1, 2), Q(1, 3)}, v{Q(2), Q(3), Q(5)}, empty;
    // Only the common length is used: 1/2 * 2 + 1/3 * 3 = 2, and the 5 in the third place of v is
    // ignored without an error. With an empty vector the sum has no terms and is 0/1.
    EXPECT_TRUE(Same(Rational_Dot_Product(u, v), Q(2, 1)));
    EXPECT_TRUE(Same(Rational_Dot_Product(empty, v), Q(0, 1)));
    EXPECT_TRUE(Same(Rational_Sum(v), Q(10, 1)));
    EXPECT_TRUE(Same(Rational_Sum(empty), Q(0, 1)));

    const Rational_Matrix a = M({{Q(1), Q(2), Q(3)}, {Q(4), Q(5), Q(6)}});
    const Rational_Matrix b = M({{Q(1), Q(1, 2)}, {Q(0), Q(1)}});
    // The inner sizes differ, 3 columns against 2 rows, and the product runs over the shorter one.
    // Element (1, 2) is 1 * 1/2 + 2 * 1 = 5/2; the third column of a takes no part and no error is
    // raised.
    EXPECT_TRUE(SameMatrix(Rational_MatMul(a, b), M({{Q(1), Q(5, 2)}, {Q(4), Q(7)}})));  // 2 terms each
    // MatVec: length of v, only the square part used
    std::vector<RATIONAL> w{Q(1), Q(1, 2), Q(2), Q(9)};
    // Row 1 gives 1 * 1 + 2 * 1/2 = 2 and row 2 gives 4 * 1 + 5 * 1/2 = 13/2. The third column of
    // a is not used although w has a third element, and the places of the result beyond the rows
    // of a are zero.
    const auto mv = Rational_MatVec(a, w);
    ASSERT_EQ(mv.size(), 4u);
    EXPECT_TRUE(Same(mv[0], Q(2, 1)));
    EXPECT_TRUE(Same(mv[1], Q(13, 2)));
    EXPECT_TRUE(Same(mv[2], Q(0, 1)));
    EXPECT_TRUE(Same(mv[3], Q(0, 1)));

    struct {
        std::vector<RATIONAL> v;
        RATIONAL max, min;
        int maxloc, minloc;
    } ext[] = {{{Q(1, 2), Q(1, 4)}, Q(1, 2), Q(1, 4), 1, 2},
               {{Q(-3, 2), Q(-1, 2)}, Q(-1, 2), Q(-3, 2), 2, 1},
               {{Q(-1, 2), Q(-1, 3)}, Q(-1, 3), Q(-1, 2), 2, 1},
               {{Q(1), Q(3), Q(3)}, Q(3), Q(1), 2, 1},
               {{Q(INT64_MAX - 1, INT64_MAX), Q(INT64_MAX - 2, INT64_MAX - 1)}, Q(INT64_MAX - 1, INT64_MAX),
                Q(INT64_MAX - 2, INT64_MAX - 1), 1, 2},
               {{}, Q(-INT64_MAX, 1), Q(INT64_MAX, 1), 0, 0}};
    // Positions count from 1 and a tie goes to the first: in (1, 3, 3) the maximum is at 2. An
    // empty vector has position 0 and the extreme start values -INT64_MAX and INT64_MAX. The
    // all-negative rows would fail if a maximum search started from 0, and the rows near INT64_MAX
    // need exact comparison.
    for (auto& c : ext) {
        EXPECT_TRUE(Same(Rational_Maxval(c.v), c.max));
        EXPECT_TRUE(Same(Rational_Minval(c.v), c.min));
        EXPECT_EQ(Rational_Maxloc(c.v), c.maxloc);
        EXPECT_EQ(Rational_Minloc(c.v), c.minloc);
    }
    const Rational_Matrix d = M({{Q(1), Q(0)}, {Q(0), Q(2)}});
    // The minimum 0 stands at (1, 2) and at (2, 1). The answer (2, 1) shows that the search goes
    // down the columns; scanning by rows would return (1, 2).
    const auto lo = Rational_Minloc_Matrix(d);
    EXPECT_EQ(lo.row, 2);
    EXPECT_EQ(lo.col, 1);
    const auto hi = Rational_Maxloc_Matrix(d);
    EXPECT_EQ(hi.row, 2);
    EXPECT_EQ(hi.col, 2);
    EXPECT_TRUE(Same(Rational_Minval_Matrix(d), Q(0)));
    EXPECT_TRUE(Same(Rational_Maxval_Matrix(d), Q(2)));
    EXPECT_EQ(Rational_Maxloc_Matrix(Rational_Matrix()).row, 0);
    EXPECT_FALSE(Rational_Overflow_Raised());
}

TEST_F(RationalTest, VectorAndMatrixTests) {
    std::vector<RATIONAL> a{Q(2, 4), Q(1)}, b{Q(1, 2), Q(3, 3)}, c{Q(1), Q(2), Q(3)}, e;
    // Equality is by value, so 2/4 matches 1/2 and 3/3 matches 1, unlike the integer test further
    // down, which looks at the stored denominator.
    EXPECT_TRUE(Rational_Equal_Vector(a, b));
    EXPECT_FALSE(Rational_Equal_Vector(a, c));
    EXPECT_TRUE(Rational_Equal_Vector(e, e));
    EXPECT_TRUE(Rational_Equal_Matrix(M({{Q(1, 2)}}), M({{Q(2, 4)}})));
    // The same elements in a different shape are not equal: 1 x 2 against 2 x 1.
    EXPECT_FALSE(Rational_Equal_Matrix(M({{Q(1), Q(0)}}), M({{Q(1)}, {Q(0)}})));
    // The test asks for a stored denominator of 1, not for an integral value, so 4/2 fails until
    // it has been simplified. Empty vectors and matrices pass, having no element that breaks the
    // rule.
    EXPECT_FALSE(Rational_Is_Integer(Q(4, 2)));
    EXPECT_TRUE(Rational_Is_Integer(Q(2, 1)));
    EXPECT_TRUE(Rational_Is_Integer_Vector(c));
    EXPECT_FALSE(Rational_Is_Integer_Vector(b));  // 3/3
    EXPECT_TRUE(Rational_Is_Integer_Vector(e));
    EXPECT_TRUE(Rational_Is_Integer_Matrix(Rational_Matrix()));
    EXPECT_FALSE(Rational_Is_Integer_Matrix(M({{Q(1), Q(1, 2)}})));
    EXPECT_TRUE(Rational_Is_Null_Vector(std::vector<RATIONAL>{Q(0, 3), Q(0, 1)}));
    EXPECT_FALSE(Rational_Is_Null_Vector(c));
    // A diagonal matrix need not be square, and 0/5 counts as zero off the diagonal.
    EXPECT_TRUE(Rational_Is_Diagonal_Matrix(M({{Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(0, 5)}})));
    EXPECT_FALSE(Rational_Is_Diagonal_Matrix(M({{Q(1), Q(0)}, {Q(1, 2), Q(1)}})));

    struct {
        std::vector<RATIONAL> u, v;
        std::optional<int32_t> n;
        bool want;
    } col[] = {
        {{Q(0), Q(2), Q(4)}, {Q(0), Q(1), Q(2)}, {}, true},
        {{Q(1), Q(2), Q(3)}, {Q(2), Q(4), Q(7)}, {}, false},
        {{Q(0), Q(1), Q(0)}, {Q(1), Q(0), Q(0)}, {}, false},
        {{Q(1, 2), Q(-1)}, {Q(-1), Q(2)}, {}, true},
        {{Q(1), Q(2), Q(3)}, {Q(2), Q(4), Q(7)}, 2, true},   // the first two elements only
        {{Q(1), Q(2)}, {Q(2), Q(4), Q(6)}, {}, false},        // lengths differ
        {{Q(0), Q(0)}, {Q(0), Q(0)}, {}, false},              // no non-zero element
        {{Q(1), Q(2)}, {Q(2), Q(4)}, 5, false},               // count beyond the vectors
    };
    // The factor has to come from a pair of non-zero elements, as the first row begins with zeros:
    // (0, 2, 4) is twice (0, 1, 2). Negative factors count, (1/2, -1) times -2 being (-1, 2). Null
    // vectors, unequal lengths and a count past the end all give false.
    for (auto& t : col) EXPECT_EQ(Rational_Collinear(t.u, t.v, t.n), t.want);

    Rational_Matrix m(2, 3);
    m(1, 1) = Q(7);
    // A matrix that is not square gets no ones at all: the 7 stored before is wiped and the result
    // is entirely zero.
    Rational_Identity(m);
    EXPECT_TRUE(SameMatrix(m, Rational_Matrix(2, 3)));
    Rational_Matrix s(3, 3);
    Rational_Identity(s);
    EXPECT_TRUE(SameMatrix(s, Rational_Matrix::identity(3)));
}

TEST_F(RationalTest, DeterminantTraceAndModOne) {
    EXPECT_TRUE(Same(Rational_Determinant(M({{Q(1), Q(2)}, {Q(3), Q(4)}})), Q(-2, 1)));
    // An order 1 determinant hands back the element itself, still 2/4, so the result is not
    // reduced in this case. The 0 x 0 matrix gives 0/1, not the 1 usual in mathematics.
    EXPECT_TRUE(Same(Rational_Determinant(M({{Q(2, 4)}})), Q(2, 4)));  // unreduced
    EXPECT_TRUE(Same(Rational_Determinant(Rational_Matrix()), Q(0, 1)));
    EXPECT_TRUE(Same(Rational_Determinant(M({{Q(0), Q(1)}, {Q(1), Q(0)}})), Q(-1, 1)));
    EXPECT_TRUE(Same(Rational_Determinant(M({{Q(1), Q(2)}, {Q(2), Q(4)}})), Q(0, 1)));

    EXPECT_TRUE(Same(Rational_Trace(M({{Q(1, 2), Q(9)}, {Q(9), Q(1, 3)}})), Q(5, 6)));
    // A 3 x 2 matrix has no trace; the 0/1 returned looks like a real result, so the caller must
    // read the error code to tell them apart.
    EXPECT_TRUE(Same(Rational_Trace(Rational_Matrix(3, 2)), Q(0, 1)));
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Error in Rational_Trace: matrix is not a square matrix!");
    EXPECT_FALSE(Lib_Error.flag);

    struct {
        RATIONAL in, out;
    } mod1[] = {{Q(-7, 3), Q(2, 3)}, {Q(3), Q(0, 1)}, {Q(1, 2), Q(1, 2)}, {Q(2, 4), Q(2, 4)},
                {Q(5, 4), Q(1, 4)},  {Q(-1, 3), Q(2, 3)}, {Q(1, 1), Q(0, 1)}, {Q(-INT64_MAX, 3), Q(2, 3)}};
    // Results lie in [0, 1): -7/3 + 3 = 2/3. A value already inside is returned as it stands, 2/4
    // included. INT64_MAX leaves 1 on division by 3, so -INT64_MAX/3 gives 2/3 without leaving the
    // 64-bit range.
    for (auto& c : mod1) EXPECT_TRUE(Same(Rational_Mod_One(c.in), c.out)) << PrintToString(c.in);

    struct {
        RATIONAL in, out;
    } cols[] = {{Q(5, 4), Q(1, 4)}, {Q(-1, 4), Q(3, 4)}, {Q(-5, 4), Q(3, 4)}, {Q(3, 1), Q(0, 1)},
                {Q(1, 2), Q(1, 2)}, {Q(2, 2), Q(0, 1)},  {Q(-2, 2), Q(0, 1)}, {Q(-6, 4), Q(1, 2)}};
    for (auto& c : cols) {
        Rational_Matrix t = Rational_Matrix::identity(4);
        t(2, 4) = c.in;
        t(4, 4) = Q(1);
        // Only the first three elements of the fourth column are translations. Taken modulo 1, the
        // corner element 1 would become 0 and the matrix would no longer be an affine operator.
        // The reduction also simplifies: -6/4 + 2 = 1/2.
        Reduce_Translation_Column(t);
        EXPECT_TRUE(Same(t(2, 4), c.out)) << PrintToString(c.in);
        EXPECT_TRUE(Same(t(4, 4), Q(1)));  // the last row is not touched
    }
}

// Determinants of random rational matrices of orders 2 to 7 against exact
// elimination with fractions.
TEST_F(RationalTest, DeterminantAgreesWithPythonFractions) {
    std::ifstream in(std::string(VTLO_TEST_DATA) + "/rational_determinants.txt");
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char& ch : line)
            if (ch == '/') ch = ' ';
        // A row holds the order n, then n * n elements row by row as numerator and denominator,
        // then the expected determinant. The elements are stored as read, without reduction.
        std::istringstream s(line);
        int n;
        s >> n;
        Rational_Matrix m(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) s >> m(i, j).numerator >> m(i, j).denominator;
        int64_t dn, dd;
        s >> dn >> dd;
        EXPECT_TRUE(Same(Rational_Determinant(m), Q(dn, dd))) << line;
        ++rows;
    }
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(Rational_Overflow_Raised());
}

TEST_F(RationalTest, InverseIsExact) {
    EXPECT_TRUE(SameMatrix(Rational_Inverse_Matrix(M({{Q(2), Q(0)}, {Q(0), Q(3)}})),
                           M({{Q(1, 2), Q(0)}, {Q(0), Q(1, 3)}})));
    // denominators above 999 (the single-precision route gave 0 for 1/1009)
    const Rational_Matrix s = M({{Q(1009), Q(0), Q(0), Q(0)},
                                 {Q(0), Q(1), Q(0), Q(0)},
                                 {Q(0), Q(0), Q(1), Q(0)},
                                 {Q(0), Q(0), Q(0), Q(1)}});
    const Rational_Matrix si = Rational_Inverse_Matrix(s);
    EXPECT_TRUE(Same(si(1, 1), Q(1, 1009)));
    // Compared by value here, while the random matrices below require the products to hold exactly
    // 1/1 and 0/1.
    EXPECT_TRUE(Rational_Equal_Matrix(Rational_MatMul(s, si), Rational_Matrix::identity(4)));
    EXPECT_EQ(Lib_Error.ierr, 0);
    // random integer matrices of orders 2 to 7: A A^-1 = A^-1 A = I exactly
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> e(-4, 4);
    for (int n = 2; n <= 7; ++n)
        for (int rep = 0; rep < 6; ++rep) {
            Rational_Matrix a(n, n);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j) a(i, j) = Q(e(rng));
            // A singular matrix has no inverse and would set the error code, so it is passed over;
            // InverseFailures covers that case.
            if (Rational_Determinant(a).numerator == 0) continue;
            Clear_Error();
            const Rational_Matrix ai = Rational_Inverse_Matrix(a);
            EXPECT_EQ(Lib_Error.ierr, 0);
            // Both products are formed because they exercise the inverse from either side: its
            // columns here, its rows on the next line.
            EXPECT_TRUE(SameMatrix(Rational_MatMul(a, ai), Rational_Matrix::identity(n))) << n;
            EXPECT_TRUE(SameMatrix(Rational_MatMul(ai, a), Rational_Matrix::identity(n))) << n;
        }
    // success leaves an earlier error in place
    Set_Error_Msg(7, "earlier");
    const Rational_Matrix again = Rational_Inverse_Matrix(M({{Q(2), Q(0)}, {Q(0), Q(3)}}));
    EXPECT_TRUE(Same(again(2, 2), Q(1, 3)));  // and the result does not depend on it
    EXPECT_EQ(Lib_Error.ierr, 7);
    EXPECT_EQ(Lib_Error.msg, "earlier");
    EXPECT_FALSE(Rational_Overflow_Raised());
}

TEST_F(RationalTest, InverseFailures) {
    // A null msg means that the expected text is not written out but fetched from the real
    // inversion of a zero matrix of the same order.
    struct {
        Rational_Matrix m;
        const char* msg;
        int rows, cols;
    } cases[] = {
        {Rational_Matrix(2, 3), "Error: the provided matrix is not square!", 2, 3},
        {M({{Q(5)}}), nullptr, 1, 1},
        {M({{Q(1), Q(2)}, {Q(2), Q(4)}}), "MATINV2_R@MATHS: Determinant is zero, singular matrix!", 2, 2},
        {M({{Q(1), Q(2), Q(3)}, {Q(0), Q(1), Q(1)}, {Q(1), Q(3), Q(4)}}),
         "MATINV3_R@MATHS: Determinant is zero, singular matrix!", 3, 3},
        {Rational_Matrix(4, 4), "MATINV4_R@MATHS: Determinant is zero, singular matrix!", 4, 4},
        {Rational_Matrix(5, 5), nullptr, 5, 5},
    };
    // The singular inputs have dependent rows: (2, 4) is twice (1, 2), and (1, 3, 4) is the sum of
    // the two rows above it. Order 1 is expected to fail even for the non-zero element 5.
    for (auto& c : cases) {
        Clear_Error();
        const Rational_Matrix r = Rational_Inverse_Matrix(c.m);
        EXPECT_EQ(Lib_Error.ierr, 1) << c.rows;
        // On failure the result is a zero matrix with the shape of the input, also when the input
        // is not square, so its size says nothing about success.
        EXPECT_TRUE(SameMatrix(r, Rational_Matrix(c.rows, c.cols)));
        // the same code and message as the real inversion of that order
        std::string want = c.msg ? c.msg : "";
        if (!c.msg) {
            // Fetching the expected text overwrites the shared error record. The record is
            // therefore cleared again and the rational inversion repeated before the messages are
            // compared.
            Clear_Error();
            Matrix<float> zero(c.rows, c.cols);
            (void)Inverse_Matrix(Mat_View<const float>(zero));
            want = Lib_Error.msg;
            Clear_Error();
            (void)Rational_Inverse_Matrix(c.m);
            // Without this, two routines that both left the message empty would pass as agreeing.
            EXPECT_FALSE(want.empty());
        }
        EXPECT_EQ(Lib_Error.msg, want);
    }
}

// ---------------------------------------------------------------------------
// Row echelon and Smith forms
// ---------------------------------------------------------------------------

TEST_F(RationalTest, RowEchelonAndRank) {
    struct {
        Rational_Matrix in, out;
    } cases[] = {
        {M({{Q(0), Q(2)}, {Q(3), Q(1)}}), M({{Q(3), Q(1)}, {Q(0), Q(2)}})},
        {M({{Q(4), Q(1)}, {Q(2), Q(1)}, {Q(-1), Q(0)}}), M({{Q(1), Q(0)}, {Q(0), Q(1)}, {Q(0), Q(0)}})},
        {M({{Q(0), Q(1)}, {Q(0), Q(2)}}), M({{Q(0), Q(1)}, {Q(0), Q(0)}})},
    };
    // Pivots are not scaled to 1 and entries above them may stay: the first case only swaps its
    // rows. In the second, (-1, 0) negated gives (1, 0); taking 4 and 2 times it from the other
    // rows leaves (0, 1) twice, and one of these cancels the other. The third case skips a zero
    // column.
    for (auto& c : cases) {
        Rational_Matrix m = c.in;
        Rational_RowEchelon(m);
        EXPECT_TRUE(SameMatrix(m, c.out));
        // the transformation matrix follows every row operation: P A = echelon
        Rational_Matrix e = c.in, p = Rational_Matrix::identity(c.in.rows());
        // Both arguments change in place. P has to start as the identity of the row count, 3 x 3
        // for the 3 x 2 case, since row operations multiply from the left.
        Rational_RowEchelon_Trans(e, p);
        EXPECT_TRUE(SameMatrix(e, c.out));
        EXPECT_TRUE(Rational_Equal_Matrix(Rational_MatMul(p, c.in), e));
    }
    EXPECT_EQ(Rational_Rank(Rational_Matrix(3, 3)), 0);
    EXPECT_EQ(Rational_Rank(M({{Q(1), Q(2)}, {Q(2), Q(4)}})), 1);
    EXPECT_EQ(Rational_Rank(Rational_Matrix::identity(3)), 3);
    EXPECT_EQ(Rational_Rank(Rational_Matrix(2, 0)), 0);
    // The first row is half of the second, so two independent rows remain. A floating-point 1/3
    // could leave a small remainder here and give 3.
    EXPECT_EQ(Rational_Rank(M({{Q(1, 2), Q(1, 3), Q(0)}, {Q(1), Q(2, 3), Q(0)}, {Q(0), Q(0), Q(5)}})), 2);
}

TEST_F(RationalTest, SmithNormalForm) {
    Rational_Matrix d, p, q;
    // diagonal with positive entries: one pass, identities
    const Rational_Matrix a = M({{Q(2), Q(0)}, {Q(0), Q(3)}});
    // The outputs start empty and are reused with other shapes below, so the routine sizes them
    // itself. The entries 2 and 3 stay as they are: unlike the integer Smith form, which would be
    // diag(1, 6), the diagonal does not have to form a chain of divisors.
    Rational_SmithNormalForm(a, d, p, q);
    EXPECT_TRUE(SameMatrix(d, a));
    EXPECT_TRUE(SameMatrix(p, Rational_Matrix::identity(2)));
    EXPECT_TRUE(SameMatrix(q, Rational_Matrix::identity(2)));
    // diag(0, 5)
    Rational_SmithNormalForm(M({{Q(0), Q(0)}, {Q(0), Q(5)}}), d, p, q);
    // The non-zero entry moves to the front, which takes one row swap in P and one column swap in
    // Q.
    EXPECT_TRUE(SameMatrix(d, M({{Q(5), Q(0)}, {Q(0), Q(0)}})));
    EXPECT_TRUE(SameMatrix(p, M({{Q(0), Q(1)}, {Q(1), Q(0)}})));
    EXPECT_TRUE(SameMatrix(q, M({{Q(0), Q(1)}, {Q(1), Q(0)}})));
    // [[2, 3]]
    const Rational_Matrix b = M({{Q(2), Q(3)}});
    Rational_SmithNormalForm(b, d, p, q);
    EXPECT_TRUE(SameMatrix(d, M({{Q(2), Q(0)}})));
    EXPECT_TRUE(SameMatrix(p, M({{Q(1)}})));
    // The second column is cleared by subtracting 3/2 times the first: 3 - 3/2 * 2 = 0. The
    // transformations may thus hold fractions, and callers cannot assume integer matrices.
    EXPECT_TRUE(SameMatrix(q, M({{Q(1), Q(-3, 2)}, {Q(0), Q(1)}})));
    EXPECT_TRUE(Rational_Equal_Matrix(Rational_MatMul(Rational_MatMul(p, b), q), d));
    EXPECT_EQ(Lib_Error.ierr, 0);

    // random stacks of (W - I) blocks, W integer 3 x 3 rotations-like matrices
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> e(-1, 1);
    for (int nblocks = 1; nblocks <= 4; ++nblocks)
        for (int rep = 0; rep < 8; ++rep) {
            // Block b fills rows 3b + 1 to 3b + 3, and subtracting 1 on its diagonal turns W into
            // W - I. With one to four blocks the stack has 3 to 12 rows but always 3 columns.
            Rational_Matrix st(3 * nblocks, 3);
            for (int b = 0; b < nblocks; ++b)
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) st(3 * b + i, j) = Q(e(rng) - (i == j ? 1 : 0));
            Clear_Error();
            Rational_SmithNormalForm(st, d, p, q);
            EXPECT_EQ(Lib_Error.ierr, 0);
            EXPECT_TRUE(Rational_Is_Diagonal_Matrix(d));
            EXPECT_EQ(d.rows(), st.rows());
            EXPECT_EQ(d.cols(), 3);
            // P and Q are not unique, so for random input only the defining relation P A Q = D,
            // the diagonal shape and the sizes are checked, not particular matrices.
            EXPECT_TRUE(Rational_Equal_Matrix(Rational_MatMul(Rational_MatMul(p, st), q), d));
        }
    EXPECT_FALSE(Rational_Overflow_Raised());
}

namespace {

using i128 = __int128;

i128 Gcd128(i128 a, i128 b) {
    // Making both arguments non-negative keeps the result non-negative, unlike Rational_GCD, so
    // dividing by it never moves a sign into the denominator.
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
        const i128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// n/d reduced with a positive denominator, d /= 0.
RATIONAL Exact(i128 n, i128 d) {
    if (d < 0) n = -n, d = -d;
    if (n == 0) return Q(0, 1);
    // The common factor is removed while still in 128 bits, because n and d may be far outside the
    // 64-bit range although their reduced form fits. The casts do not check this; the caller has
    // to choose inputs whose result fits.
    const i128 g = Gcd128(n, d);
    return Q(static_cast<int64_t>(n / g), static_cast<int64_t>(d / g));
}

}  // namespace

// The sums, differences, products, quotients and negations of small values
// (reduced or not, negative denominators among them) and of values near the
// ends of the 64-bit range: each the reduced exact value, with no overflow
// where that value fits, as 128-bit arithmetic gives it.
TEST_F(RationalTest, ArithmeticOfManyValuesIsExact) {
    std::mt19937_64 rng(271828);
    std::vector<RATIONAL> values;
    for (int n = -13; n <= 13; ++n)
        for (int d : {-12, -7, -4, -2, -1, 1, 2, 3, 4, 6, 8, 12, 24, 48})
            values.push_back(Q(n, d));
    // These add 40 values to the 378 small ones, so the random pairs mix both kinds. With big as
    // its own denominator the value is plus or minus 1, which tests that large fields alone do not
    // cause an overflow report.
    for (int64_t big : {INT64_MAX, INT64_MAX - 1, int64_t{1} << 62, int64_t{3037000499}, int64_t{4294967296}})
        for (int64_t d : {int64_t{1}, int64_t{2}, int64_t{3}, big})
            values.push_back(Q(big, d)), values.push_back(Q(-big, d));
    for (int k = 0; k < 4000; ++k) {
        const RATIONAL a = values[rng() % values.size()], b = values[rng() % values.size()];
        SCOPED_TRACE(std::to_string(a.numerator) + "/" + std::to_string(a.denominator) + " and " +
                     std::to_string(b.numerator) + "/" + std::to_string(b.denominator));
        // The fields stay within INT64_MAX in magnitude, so a cross product is below 2^126 and the
        // sum of two is below 2^127: the reference arithmetic cannot overflow itself.
        const i128 an = a.numerator, ad = a.denominator, bn = b.numerator, bd = b.denominator;
        auto fits = [](const RATIONAL& r) { return r.numerator != INT64_MIN; };
        auto check = [&](const char* what, RATIONAL got, i128 n, i128 d) {
            // the exact value, when it fits 64 bits once reduced
            i128 rn = n, rd = d;
            if (rd < 0) rn = -rn, rd = -rd;
            // A zero numerator takes the whole denominator as divisor, which turns 0/d into 0/1.
            const i128 g = rn == 0 ? rd : Gcd128(rn, rd);
            rn /= g;
            rd /= g;
            // The lower limit is -INT64_MAX and not INT64_MIN, in step with the routines, which
            // report -2^63 as an overflow.
            const bool representable = rn >= -static_cast<i128>(INT64_MAX) && rn <= INT64_MAX && rd <= INT64_MAX;
            const bool raised = Rational_Clear_Overflow();
            Clear_Error();
            if (!representable) {
                EXPECT_TRUE(raised) << what;
                EXPECT_TRUE(Same(got, Q(0, 1))) << what;
                return;
            }
            EXPECT_FALSE(raised) << what;
            EXPECT_TRUE(Same(got, rn == 0 ? Q(0, 1) : Q(static_cast<int64_t>(rn), static_cast<int64_t>(rd)))) << what;
        };
        check("+", Rational_Add(a, b), an * bd + bn * ad, ad * bd);
        check("-", Rational_Subtract(a, b), an * bd - bn * ad, ad * bd);
        check("*", Rational_Multiply(a, b), an * bn, ad * bd);
        // A zero divisor would give the reference a zero denominator, and check would then divide
        // by it when the numerator is also zero. The agreed result 0/1 is tested directly instead.
        if (bn != 0)
            check("/", Rational_Divide(a, b), an * bd, ad * bn);
        else
            EXPECT_TRUE(Same(Rational_Divide(a, b), Q(0, 1)));
        if (fits(a)) check("negate", Rational_Negate(a), -an, ad);
    }
}

// Products of matrices of small rationals (unreduced, negative denominators,
// and entries too large for the integer form, which goes the rational way)
// and determinants of integral matrices of orders 2 to 5 (operators among
// them, and entries at the edge of the integer form): each element the
// reduced exact value.
TEST_F(RationalTest, MatrixProductsAndDeterminantsAreExact) {
    std::mt19937_64 rng(314159);
    const int64_t dens[] = {1, 1, 1, 2, 3, 4, 6, -2, 8, 12};
    // Small entries have numerators from -6 to 6. With large set, about one entry in five ranges
    // up to 2000000 in magnitude, so such matrices mix both sizes. The repeated 1 in dens makes
    // integers more frequent.
    auto entry = [&](bool large) {
        if (large && rng() % 5 == 0) return Q(static_cast<int64_t>(rng() % 4000000) - 2000000, dens[rng() % 10]);
        return Q(static_cast<int64_t>(rng() % 13) - 6, dens[rng() % 10]);
    };
    for (int k = 0; k < 600; ++k) {
        const int r = 1 + static_cast<int>(rng() % 6), l = 1 + static_cast<int>(rng() % 6),
                  c = 1 + static_cast<int>(rng() % 6);
        const bool large = k % 3 == 0;
        Rational_Matrix a(r, l), b(l, c);
        for (int i = 1; i <= r; ++i)
            for (int j = 1; j <= l; ++j) a(i, j) = entry(large);
        for (int i = 1; i <= l; ++i)
            for (int j = 1; j <= c; ++j) b(i, j) = entry(large);
        const Rational_Matrix p = Rational_MatMul(a, b);
        ASSERT_EQ(p.rows(), r);
        ASSERT_EQ(p.cols(), c);
        for (int i = 1; i <= r; ++i)
            for (int j = 1; j <= c; ++j) {
                // the exact sum over the product of every denominator
                i128 den = 1;
                // The product of the denominators is a common multiple for every term, so the
                // division in the sum below is exact. With at most 6 terms and denominators up to
                // 12 it stays below 144^6, far inside 128 bits. It may be negative; Exact settles
                // the sign.
                for (int m = 1; m <= l; ++m) den *= static_cast<i128>(a(i, m).denominator) * b(m, j).denominator;
                i128 num = 0;
                for (int m = 1; m <= l; ++m)
                    num += static_cast<i128>(a(i, m).numerator) * b(m, j).numerator *
                           (den / (static_cast<i128>(a(i, m).denominator) * b(m, j).denominator));
                EXPECT_TRUE(Same(p(i, j), Exact(num, den))) << k << " (" << i << ", " << j << ")";
            }
    }
    EXPECT_FALSE(Rational_Overflow_Raised());

    // Cofactor expansion along the first row, with alternating signs and no division, gives a
    // reference that shares nothing with elimination. Its cost grows as n!, which is acceptable up
    // to order 5. A std::function is used because the lambda has to call itself by name.
    std::function<i128(const std::vector<std::vector<i128>>&)> laplace = [&](const std::vector<std::vector<i128>>& m) {
        const std::size_t n = m.size();
        if (n == 1) return m[0][0];
        i128 s = 0;
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<std::vector<i128>> minor;
            for (std::size_t i = 1; i < n; ++i) {
                std::vector<i128> row;
                for (std::size_t q = 0; q < n; ++q)
                    if (q != j) row.push_back(m[i][q]);
                minor.push_back(row);
            }
            s += (j % 2 == 0 ? 1 : -1) * m[0][j] * laplace(minor);
        }
        return s;
    };
    for (int k = 0; k < 800; ++k) {
        const int n = 2 + k % 4;
        // The order runs through 2, 3, 4, 5 as k grows, so the wide span falls on order 3 alone.
        // 8193 values centred on zero give entries from -4096 to 4096, both ends included; 7 gives
        // -3 to 3.
        const int64_t span = k % 4 == 1 ? 8193 : 7;  // 4096 is the edge of the integer form
        Rational_Matrix a(n, n);
        std::vector<std::vector<i128>> m(static_cast<std::size_t>(n), std::vector<i128>(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                int64_t v = static_cast<int64_t>(rng() % static_cast<uint64_t>(span)) - span / 2;
                if (n == 4 && k % 8 == 0 && i == 3) v = j == 3 ? 1 : 0;  // an operator
                a(i + 1, j + 1) = Q(v);
                m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = v;
            }
        // The reference is an integer, so it passes through Exact with denominator 1, and the
        // determinant must come back as n/1 with no leftover factor.
        EXPECT_TRUE(Same(Rational_Determinant(a), Exact(laplace(m), 1))) << k;
    }
    EXPECT_FALSE(Rational_Overflow_Raised());
}
