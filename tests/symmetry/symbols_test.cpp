// Operator and setting symbols: the writers' table, the parser's cases with
// their exact messages (and the print of a singular matrix), the mended
// failures, dimensions, operators from texts and inverse settings.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_gspacegroups.h"

using namespace vtlo;

namespace {

// Short form for table entries; an integer n is entered as n/1.
RATIONAL Q(int64_t n, int64_t d = 1) { return Rational_Set(n, d); }

// Augmented matrix from its rows (linear part and translation, d-1 rows);
// the last row is (0, ..., 0, 1).
Rational_Matrix Aug(std::initializer_list<std::initializer_list<RATIONAL>> rows) {
    // A row holds d-1 linear entries and one translation, so three rows of four entries give a 4 x
    // 4 matrix. Nothing checks the row lengths: they must be equal to d.
    const int d = static_cast<int>(rows.size()) + 1;
    Rational_Matrix m(d, d);
    int i = 1;
    for (auto& r : rows) {
        int j = 1;
        for (auto& e : r) m(i, j++) = e;
        ++i;
    }
    // Only the corner is set here; the other entries of the last row are left as the constructor
    // made them, so the helper relies on a new matrix holding zeros.
    m(d, d) = Q(1);
    return m;
}

// Parses with d rows; returns the matrix.
Rational_Matrix Parse(const std::string& text, int d, int32_t* tr = nullptr) {
    // The size of the matrix tells the parser which dimension to expect. Failures are not
    // returned: the caller has to look at Lib_Error, and a null tr means the time reversal is not
    // wanted.
    Rational_Matrix m(d, d);
    Get_Mat_From_Symb(text, m, tr);
    return m;
}

::testing::AssertionResult EqualValues(const Rational_Matrix& a, const Rational_Matrix& b) {
    // Compares the matrices as rationals; tests that care about the stored numerator and
    // denominator read those fields themselves. On a mismatch both matrices are printed as n/d,
    // rows ended by semicolons, so an unreduced entry stays visible.
    if (Rational_Equal_Matrix(a, b)) return ::testing::AssertionSuccess();
    auto put = [](const Rational_Matrix& m) {
        std::string s;
        for (int i = 1; i <= m.rows(); ++i) {
            for (int j = 1; j <= m.cols(); ++j)
                s += " " + std::to_string(m(i, j).numerator) + "/" + std::to_string(m(i, j).denominator);
            s += ";";
        }
        return s;
    };
    return ::testing::AssertionFailure() << put(a) << " vs " << put(b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

TEST(SymbolWriting, AugmentedMatrixTable) {
    const auto I4 = Aug({{Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}});
    const auto I5 = Rational_Matrix::identity(5);
    // One matrix with the notation code, the time reversal to append and the exact text expected.
    // An empty tr means that no time reversal is written, which differs from +1, written out as
    // ",+1".
    struct Row {
        Rational_Matrix m;
        const char* code;   // nullptr: none
        std::optional<int32_t> tr;
        const char* symbol;
    };
    // The coordinate notations read the matrix by rows, "abc" by columns with the translation
    // after the semicolon. In the row with halves, the first column (1/2, 1/2, 0) becomes a/2+b/2,
    // while its first row would read x/2-y/2+1/2. Codes other than "abc" and "x1x2x3" fall back to
    // x,y,z, and case matters. Coefficients are written reduced: 123456789/987654321 loses its
    // common factor 9 and becomes 13717421/109739369. A zero row gives an empty component unless
    // it has a translation.
    const Row rows[] = {
        {I4, nullptr, {}, "x,y,z"},
        {Aug({{Q(-1), Q(0), Q(0), Q(0)}, {Q(0), Q(-1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 2)}}), "xyz", -1,
         "-x,-y,z+1/2,-1"},
        {Aug({{Q(0), Q(-1), Q(0), Q(0)}, {Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 4)}}), nullptr, {},
         "-y,x,z+1/4"},
        {Aug({{Q(0), Q(1), Q(0), Q(0)}, {Q(-1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(3, 4)}}), nullptr, 1,
         "y,-x,z+3/4,+1"},
        {Aug({{Q(0), Q(-1), Q(0), Q(0)}, {Q(1), Q(-1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 3)}}), nullptr, {},
         "-y,x-y,z+1/3"},
        {Aug({{Q(2), Q(0), Q(0), Q(0)}, {Q(-3, 2), Q(1), Q(0), Q(1)}, {Q(0), Q(0), Q(-1), Q(-1, 4)}}), nullptr, {},
         "2x,-3x/2+y+1,-z-1/4"},
        {Aug({{Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), nullptr, {}, "x,,z"},
        {Aug({{Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(0), Q(1, 2)}, {Q(0), Q(0), Q(1), Q(0)}}), nullptr, {},
         "x,1/2,z"},
        {Aug({{Q(1, 2), Q(-1, 2), Q(0), Q(1, 2)}, {Q(1, 2), Q(1, 2), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(-1, 4)}}),
         "abc", {}, "a/2+b/2,-a/2+b/2,c;1/2,0,-1/4"},
        {I4, "abc", -1, "a,b,c;0,0,0"},
        {I5, nullptr, {}, "x,y,z,t"},
        {I5, "x1x2x3", {}, "x1,x2,x3,x4"},
        {I5, "abc", {}, "a,b,c,d;0,0,0,0"},
        {I4, "XYZ", {}, "x,y,z"},
        {I4, "abcdefghij", {}, "x,y,z"},
        {I4, "ABC", {}, "x,y,z"},
        {I4, "xyz  ", {}, "x,y,z"},      // trailing blanks of the code dropped
        {I4, " abc", {}, "x,y,z"},       // leading blanks count
        {Aug({{Q(1), Q(0), Q(0), Q(5, 2)}, {Q(0), Q(1), Q(0), Q(-1)}, {Q(0), Q(0), Q(1), Q(0)}}), nullptr, {},
         "x+5/2,y-1,z"},
        {Aug({{Q(13, 4), Q(0), Q(0), Q(0)}, {Q(0), Q(-13, 4), Q(0), Q(0)}, {Q(0), Q(0), Q(11, 12), Q(0)}}), nullptr,
         {}, "13x/4,-13y/4,11z/12"},
        {I4, "x1x2x3", -1, "x1,x2,x3,-1"},
        {I5, "x1x2x3", 1, "x1,x2,x3,x4,+1"},
        // texts are built whole: a coefficient longer than 15 characters, a
        // component longer than 30
        {Aug({{Q(123456789, 987654321), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}),
         nullptr, {}, "13717421x/109739369,y,z"},
        {Aug({{Q(-1234567, 89), Q(2345678, 91), Q(-3456788, 97), Q(-1, 1234567)},
              {Q(0), Q(1), Q(0), Q(0)},
              {Q(0), Q(0), Q(1), Q(0)}}),
         nullptr, 1, "-1234567x/89+2345678y/91-3456788z/97-1/1234567,y,z,+1"},
        // matrices outside 2..11 rows give the empty text
        {Rational_Matrix::identity(1), nullptr, {}, ""},
        {Rational_Matrix::identity(12), nullptr, {}, ""},
        {Rational_Matrix::identity(2), nullptr, 1, "x,+1"},
    };
    for (const Row& r : rows) {
        // A null code stands for "xyz", spelled out here because the time reversal comes after the
        // code in the argument list.
        const std::string got = r.code ? Get_Symb_From_Mat(r.m, r.code, r.tr) : Get_Symb_From_Mat(r.m, "xyz", r.tr);
        EXPECT_EQ(got, r.symbol) << (r.code ? r.code : "(none)");
    }
    // through an operator: time_inv always written, except in "abc"
    SYMM_OPER_TYPE op;
    // A freshly initialised operator of order 4 is expected to be the identity with time reversal
    // +1, so the first text also checks that starting state.
    Init_Symm_Oper(4, op);
    EXPECT_EQ(Get_Symb_From_Op(op), "x,y,z,+1");
    // Changing the field alone is enough for the writer to show -1; the "abc" text below has no
    // place for it and drops it.
    op.time_inv = -1;
    EXPECT_EQ(Get_Symb_From_Op(op, "x1x2x3"), "x1,x2,x3,-1");
    EXPECT_EQ(Get_Symb_From_Op(op, "abc"), "a,b,c;0,0,0");
}

// Matrices of unreduced, negative-denominator, zero-denominator and extreme
// entries, of orders 3 to 5, written in each notation with and without a
// time reversal: the texts exactly.
TEST(SymbolWriting, UnreducedAndExtremeEntriesTable) {
    struct Case {
        // Numerator and denominator as given, so that 2/4, -1/-2, 1/0 and 0/0 can be entered;
        // there must be d times d pairs.
        std::vector<std::pair<int64_t, int64_t>> entries;  // by rows
        int d;
        // Twelve texts in four groups of three: group n starts at 3n, and within a group the order
        // is +1, -1, none. The "abc" group repeats one text three times, as that notation carries
        // no time reversal.
        const char* texts[12];  // xyz, abc, x1x2x3 and a blank code; each with +1, -1 and none
    };
    // Worked points: 2/2 is written "1x" where 1/1 is written "x", 2/4 and -1/-2 both give 1/2,
    // and 3/-9 gives -1/3. A zero denominator is written as it stands (x/0, 1/0) instead of being
    // refused, while the entry 0/0 produces no term. The largest 64-bit value,
    // 9223372036854775807, and its negative come out with no digit lost. In "abc" the second
    // matrix gives -a-b from its first column (-1, -1, 0).
    const Case cases[] = {
        {{{1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "x,y,z,+1", "x,y,z,-1", "x,y,z", "a,b,c;0,0,0", "a,b,c;0,0,0", "a,b,c;0,0,0", "x1,x2,x3,+1", "x1,x2,x3,-1", "x1,x2,x3", "x,y,z,+1", "x,y,z,-1", "x,y,z"},
        {{{-1, 1}, {1, 1}, {0, 1}, {1, 3}, {-1, 1}, {0, 1}, {0, 1}, {2, 3}, {0, 1}, {0, 1}, {1, 1}, {1, 6}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "-x+y+1/3,-x+2/3,z+1/6,+1", "-x+y+1/3,-x+2/3,z+1/6,-1", "-x+y+1/3,-x+2/3,z+1/6", "-a-b,a,c;1/3,2/3,1/6", "-a-b,a,c;1/3,2/3,1/6", "-a-b,a,c;1/3,2/3,1/6", "-x1+x2+1/3,-x1+2/3,x3+1/6,+1", "-x1+x2+1/3,-x1+2/3,x3+1/6,-1", "-x1+x2+1/3,-x1+2/3,x3+1/6", "-x+y+1/3,-x+2/3,z+1/6,+1", "-x+y+1/3,-x+2/3,z+1/6,-1", "-x+y+1/3,-x+2/3,z+1/6"},
        {{{2, 2}, {0, 1}, {0, 1}, {2, 4}, {0, 3}, {-2, 2}, {0, 1}, {-1, -2}, {0, 1}, {0, 1}, {3, 1}, {5, 4}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "1x+1/2,-1y+1/2,3z+5/4,+1", "1x+1/2,-1y+1/2,3z+5/4,-1", "1x+1/2,-1y+1/2,3z+5/4", "1a,-1b,3c;1/2,1/2,5/4", "1a,-1b,3c;1/2,1/2,5/4", "1a,-1b,3c;1/2,1/2,5/4", "1x1+1/2,-1x2+1/2,3x3+5/4,+1", "1x1+1/2,-1x2+1/2,3x3+5/4,-1", "1x1+1/2,-1x2+1/2,3x3+5/4", "1x+1/2,-1y+1/2,3z+5/4,+1", "1x+1/2,-1y+1/2,3z+5/4,-1", "1x+1/2,-1y+1/2,3z+5/4"},
        {{{1, 2}, {-3, 4}, {0, 1}, {-7, 2}, {2, 1}, {-1, 3}, {1, -3}, {0, 5}, {-1, 2}, {0, 1}, {-5, 1}, {1, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0,+1", "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0,-1", "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0", "a/2+2b-c/2,-3a/4-b/3,-b/3-5c;-7/2,0,1/0", "a/2+2b-c/2,-3a/4-b/3,-b/3-5c;-7/2,0,1/0", "a/2+2b-c/2,-3a/4-b/3,-b/3-5c;-7/2,0,1/0", "x1/2-3x2/4-7/2,2x1-x2/3-x3/3,-x1/2-5x3+1/0,+1", "x1/2-3x2/4-7/2,2x1-x2/3-x3/3,-x1/2-5x3+1/0,-1", "x1/2-3x2/4-7/2,2x1-x2/3-x3/3,-x1/2-5x3+1/0", "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0,+1", "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0,-1", "x/2-3y/4-7/2,2x-y/3-z/3,-x/2-5z+1/0"},
        {{{9223372036854775807, 1}, {-9223372036854775807, 1}, {0, 1}, {9223372036854775807, 9223372036854775806}, {1, 0}, {0, 0}, {-1, 0}, {-9223372036854775807, -1}, {0, 1}, {0, 1}, {1, 1}, {3, -9}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3,+1", "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3,-1", "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3", "9223372036854775807a+b/0,-9223372036854775807a,-b/0+c;9223372036854775807/9223372036854775806,9223372036854775807,-1/3", "9223372036854775807a+b/0,-9223372036854775807a,-b/0+c;9223372036854775807/9223372036854775806,9223372036854775807,-1/3", "9223372036854775807a+b/0,-9223372036854775807a,-b/0+c;9223372036854775807/9223372036854775806,9223372036854775807,-1/3", "9223372036854775807x1-9223372036854775807x2+9223372036854775807/9223372036854775806,x1/0+-x3/0+9223372036854775807,x3-1/3,+1", "9223372036854775807x1-9223372036854775807x2+9223372036854775807/9223372036854775806,x1/0+-x3/0+9223372036854775807,x3-1/3,-1", "9223372036854775807x1-9223372036854775807x2+9223372036854775807/9223372036854775806,x1/0+-x3/0+9223372036854775807,x3-1/3", "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3,+1", "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3,-1", "9223372036854775807x-9223372036854775807y+9223372036854775807/9223372036854775806,x/0+-z/0+9223372036854775807,z-1/3"},
        {{{0, 1}, {-1, 1}, {1, 1}, {1, 2}, {1, 1}, {0, 1}, {-1, 2}, {-1, 4}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 4, "-y+z+1/2,x-z/2-1/4,x+y+z,+1", "-y+z+1/2,x-z/2-1/4,x+y+z,-1", "-y+z+1/2,x-z/2-1/4,x+y+z", "b+c,-a+c,a-b/2+c;1/2,-1/4,0", "b+c,-a+c,a-b/2+c;1/2,-1/4,0", "b+c,-a+c,a-b/2+c;1/2,-1/4,0", "-x2+x3+1/2,x1-x3/2-1/4,x1+x2+x3,+1", "-x2+x3+1/2,x1-x3/2-1/4,x1+x2+x3,-1", "-x2+x3+1/2,x1-x3/2-1/4,x1+x2+x3", "-y+z+1/2,x-z/2-1/4,x+y+z,+1", "-y+z+1/2,x-z/2-1/4,x+y+z,-1", "-y+z+1/2,x-z/2-1/4,x+y+z"},
        {{{1, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {1, 2}, {0, 1}, {0, 1}, {-1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {1, 3}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, }, 5, "x+t,y+1/2,-z+t,t+1/3,+1", "x+t,y+1/2,-z+t,t+1/3,-1", "x+t,y+1/2,-z+t,t+1/3", "a,b,-c,a+c+d;0,1/2,0,1/3", "a,b,-c,a+c+d;0,1/2,0,1/3", "a,b,-c,a+c+d;0,1/2,0,1/3", "x1+x4,x2+1/2,-x3+x4,x4+1/3,+1", "x1+x4,x2+1/2,-x3+x4,x4+1/3,-1", "x1+x4,x2+1/2,-x3+x4,x4+1/3", "x+t,y+1/2,-z+t,t+1/3,+1", "x+t,y+1/2,-z+t,t+1/3,-1", "x+t,y+1/2,-z+t,t+1/3"},
        {{{1, 1}, {2, 1}, {1, 1}, {-1, 1}, {1, 1}, {-1, 2}, {0, 1}, {0, 1}, {1, 1}, }, 3, "x+2y+1,-x+y-1/2,+1", "x+2y+1,-x+y-1/2,-1", "x+2y+1,-x+y-1/2", "a-b,2a+b;1,-1/2", "a-b,2a+b;1,-1/2", "a-b,2a+b;1,-1/2", "x1+2x2+1,-x1+x2-1/2,+1", "x1+2x2+1,-x1+x2-1/2,-1", "x1+2x2+1,-x1+x2-1/2", "x+2y+1,-x+y-1/2,+1", "x+2y+1,-x+y-1/2,-1", "x+2y+1,-x+y-1/2"},
    };
    // The last code consists of blanks and is expected to give the same texts as "xyz".
    const char* const codes[] = {"xyz", "abc", "x1x2x3", "  "};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        // The cases have no names, so a failure is identified by its index in the table.
        SCOPED_TRACE(c);
        const Case& k = cases[c];
        Rational_Matrix m(k.d, k.d);
        // Unfolds the flat list by rows into 1-based indices: for d = 4, entry 6 goes to row 6/4+1
        // = 2 and column 6%4+1 = 3.
        for (int i = 0; i < k.d * k.d; ++i)
            m(i / k.d + 1, i % k.d + 1) = Q(k.entries[static_cast<std::size_t>(i)].first,
                                              k.entries[static_cast<std::size_t>(i)].second);
        // For "x1x2x3", n is 2 and the three texts compared are 6, 7 and 8.
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(Get_Symb_From_Mat(m, codes[n], 1), k.texts[3 * n]) << codes[n];
            EXPECT_EQ(Get_Symb_From_Mat(m, codes[n], -1), k.texts[3 * n + 1]) << codes[n];
            EXPECT_EQ(Get_Symb_From_Mat(m, codes[n]), k.texts[3 * n + 2]) << codes[n];
        }
    }
}

// The translation is a list of floats here, so the writers have to find the fraction behind a
// rounded value: 1.0f/3.0f must come out as 1/3.
TEST(SymbolWriting, IntegerAndRealMatrices) {
    const int32_t ident[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int32_t three[3][3] = {{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    // The zero second row is written as nothing by the integer writer ("2x,,z"); the real writer
    // below puts 0 there ("x,0,z"). Code that reads such texts back must allow for the difference.
    const int32_t two_x[3][3] = {{2, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    const int32_t setting[3][3] = {{1, -1, 0}, {1, 1, 0}, {0, 0, 1}};
    // The fourth case shows the three treatments of a translation: 0.0001 is dropped as zero, 0.1
    // is written as the fraction 1/10, and 0.123, for which no fraction is given, is written with
    // four decimals as 0.1230.
    struct {
        Mat_View<const int32_t> m;
        std::vector<float> t;
        const char* symbol;
    } tri[] = {
        {ident, {0.0f, 0.5f, -0.25f}, "x,y+1/2,z-1/4"},
        {three, {0.0f, 0.0f, 1.0f / 3.0f}, "-x+y,-x,z+1/3"},
        {two_x, {0.0f, 0.0f, 0.0f}, "2x,,z"},
        {ident, {0.0001f, 0.1f, 0.123f}, "x,y+1/10,z+0.1230"},
        {setting, {0.0f, 0.0f, 0.0f}, "x-y,x+y,z"},
    };
    for (auto& c : tri) EXPECT_EQ(Get_Symb_From_Mat_Tr_I(c.m, c.t), c.symbol);

    const float rident[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float rhalf[3][3] = {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}};
    const float rzero[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    // The coefficients are matched to fractions too: 11.0f/12.0f becomes 11x/12, and the integral
    // values -1 and 2 are written without a denominator.
    const float relev[3][3] = {{11.0f / 12.0f, 0, 0}, {0, -1, 0}, {0, 2, -1}};
    struct {
        Mat_View<const float> m;
        std::vector<float> t;
        const char* symbol;
    } trr[] = {
        {rident, {0, 0, 0}, "x,y,z"},
        {rhalf, {0, 0, 0}, "x/2+y/2,-x/2+y/2,z"},
        {rzero, {0, 0, 0}, "x,0,z"},
        {rzero, {0, 0.5f, 0}, "x,1/2,z"},
        {relev, {0.25f, 0, -0.5f}, "11x/12+1/4,-y,2y-z-1/2"},
    };
    for (auto& c : trr) EXPECT_EQ(Get_Symb_From_Mat_Tr_R(c.m, c.t), c.symbol);

    // By default the origin shift comes first and the axes second; passing true swaps the two.
    // These writers take the axes from the rows: the first row (1, -1, 0) of setting gives a-b.
    // The "abc" notation of Get_Symb_From_Mat takes them from the columns, so the same matrix
    // would give a+b there.
    const float zero[3] = {0, 0, 0}, shift[3] = {0.5f, 0, -0.25f};
    EXPECT_EQ(Get_Setting_Symb_I(ident, zero), "(0,0,0; a,b,c)");
    EXPECT_EQ(Get_Setting_Symb_I(ident, zero, true), "(a,b,c; 0,0,0)");
    EXPECT_EQ(Get_Setting_Symb_I(setting, shift), "(1/2,0,-1/4; a-b,a+b,c)");
    EXPECT_EQ(Get_Setting_Symb_I(setting, shift, true), "(a-b,a+b,c; 1/2,0,-1/4)");
    EXPECT_EQ(Get_Setting_Symb_R(rhalf, shift, true), "(a/2+b/2,-a/2+b/2,c; 1/2,0,-1/4)");
    EXPECT_EQ(Get_Setting_Symb_R(rident, zero), "(0,0,0; a,b,c)");
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

TEST(SymbolParsing, OperatorsAndSettings) {
    const auto I4 = Rational_Matrix::identity(4);
    // The order d is one more than the number of components. The expected time_inv is 1 where the
    // text names none.
    struct Case {
        const char* text;
        int d;
        Rational_Matrix want;
        int32_t time_inv;
    };
    // An operator's translation is brought into the range from 0 up to but excluding 1: x-1/4
    // gives 3/4, y+1 and z-2 give 0. A setting's origin shift keeps its value, so -1/4 stays. The
    // letters a, b, c fill columns: a-b puts 1 and -1 into the first column, which is why the
    // expected rows read (1, 1, 0) and (-1, 1, 0). A number may stand before or after the name, so
    // 1/2x and x/2 mean the same.
    const Case cases[] = {
        {"x,y,z", 4, I4, 1},
        {"x,y,z,1", 4, I4, 1},
        {" x , y , z , -1 ", 4, I4, -1},
        {"x,y,z,t", 4, I4, 1},  // a last component that is not an integer is ignored
        {"-y,x,z+1/4,1", 4, Aug({{Q(0), Q(-1), Q(0), Q(0)}, {Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 4)}}), 1},
        {"x-y,x,z+5/6,1", 4, Aug({{Q(1), Q(-1), Q(0), Q(0)}, {Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(5, 6)}}),
         1},
        {"y,-x+y,-z,1", 4, Aug({{Q(0), Q(1), Q(0), Q(0)}, {Q(-1), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(-1), Q(0)}}), 1},
        {"x+1/2,y+1/2,z", 4, Aug({{Q(1), Q(0), Q(0), Q(1, 2)}, {Q(0), Q(1), Q(0), Q(1, 2)}, {Q(0), Q(0), Q(1), Q(0)}}),
         1},
        {"x-1/4,y+1,z-2", 4, Aug({{Q(1), Q(0), Q(0), Q(3, 4)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}),
         1},
        {"x/2+y,2x/3,-z", 4, Aug({{Q(1, 2), Q(1), Q(0), Q(0)}, {Q(2, 3), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(-1), Q(0)}}),
         1},
        {"1/2x-y/2,+x,-2z/3", 4,
         Aug({{Q(1, 2), Q(-1, 2), Q(0), Q(0)}, {Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(0), Q(-2, 3), Q(0)}}), 1},
        {"a,b,c;0,0,0", 4, I4, 1},
        {"a-b,a+b,c;1/2,0,0", 4,
         Aug({{Q(1), Q(1), Q(0), Q(1, 2)}, {Q(-1), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        {"a,b,c;-1/4,0,0", 4, Aug({{Q(1), Q(0), Q(0), Q(-1, 4)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}),
         1},
        {"1009a,b,c;0,0,0", 4,
         Aug({{Q(1009), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        {"x1,x2,-x3,x1+x4+1/2", 5,
         Aug({{Q(1), Q(0), Q(0), Q(0), Q(0)},
              {Q(0), Q(1), Q(0), Q(0), Q(0)},
              {Q(0), Q(0), Q(-1), Q(0), Q(0)},
              {Q(1), Q(0), Q(0), Q(1), Q(1, 2)}}),
         1},
        {"a1,a2,a3;0,0,1/2", 4,
         Aug({{Q(1), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(1, 2)}}), 1},
        // terms addressing the same element add up
        {"x+x,y,z", 4, Aug({{Q(2), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        {"x+1/2+1/4,y,z", 4,
         Aug({{Q(1), Q(0), Q(0), Q(3, 4)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        // a term longer than ten characters is read whole
        {"x+12345/100000,y,z", 4,
         Aug({{Q(1), Q(0), Q(0), Q(12345, 100000)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        {"1234567x/1234568,y,z", 4,
         Aug({{Q(1234567, 1234568), Q(0), Q(0), Q(0)}, {Q(0), Q(1), Q(0), Q(0)}, {Q(0), Q(0), Q(1), Q(0)}}), 1},
        // a trailing sign is dropped
        {"x+,y,z", 4, I4, 1},
    };
    for (const Case& c : cases) {
        // Neither +1 nor -1, so the check below fails if the parser leaves the time reversal
        // unwritten when the text has none.
        int32_t tr = 99;
        const Rational_Matrix m = Parse(c.text, c.d, &tr);
        // No clearing is needed between cases, because the parser resets the error record on
        // entry.
        EXPECT_EQ(Lib_Error.ierr, 0) << c.text << ": " << Lib_Error.msg;
        EXPECT_FALSE(Lib_Error.flag);
        EXPECT_TRUE(EqualValues(m, c.want)) << c.text;
        EXPECT_EQ(tr, c.time_inv) << c.text;
    }
    // unreduced coefficients are kept as written; "x" alone is 1/1
    const Rational_Matrix u = Parse("2x/4,y,z", 4);
    EXPECT_EQ(u(1, 1).numerator, 2);
    EXPECT_EQ(u(1, 1).denominator, 4);
    // an origin shift is not reduced modulo 1
    const Rational_Matrix o = Parse("a,b,c;5/4,-1,0", 4);
    EXPECT_TRUE(Rational_Equal(o(1, 4), Q(5, 4)));
    EXPECT_TRUE(Rational_Equal(o(2, 4), Q(-1)));
}

// Symbols of the usual form and their near misses, read into a 4 x 4 matrix:
// the dimension the text gives, the error and its message, the time
// reversal and every entry as stored (unreduced where the text gave it so).
TEST(SymbolParsing, UsualFormsAndNearMissesTable) {
    // Records the full outcome of one text, failures included, so the state left behind by a
    // refused symbol is fixed as well.
    struct Case {
        const char* symbol;
        // The dimension found from the text alone, which may differ from the 4 of the matrix used
        // for reading: "x,y,z,w" gives 5, yet is read into a 4 x 4 matrix without error, its last
        // component ignored.
        int32_t dim, ierr;
        const char* msg;
        // The value 7 means that the parser gave up before it wrote the time reversal.
        int32_t time_inv;
        const char* entries;  // n/d of the 16 entries, by rows
    };
    // Failures come in two kinds. A forbidden character, a wrong comma count, a missing axis name
    // or a bad time reversal stops the parser early: the time reversal stays 7 and the matrix
    // reads as zeros. A bad term is found later, as in "x,y,z+1/0": the time reversal is already 1
    // and the terms read so far are in the matrix. So a matrix that looks usable proves nothing;
    // the error code has to be tested. Translations are summed before reduction: 1/2+1/2 gives 0
    // and 100/3 gives 1/3.
    const Case cases[] = {
        {"x,y,z", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-x,-y,-z", 4, 0, "", 1, "-1/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z,+1", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z,-1", 4, 0, "", -1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z,1", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-y,x-y,z+1/3", 4, 0, "", 1, "0/1 -1/1 0/1 0/1 1/1 -1/1 0/1 0/1 0/1 0/1 1/1 1/3 0/1 0/1 0/1 1/1 "},
        {"-x+y,-x,z+2/3,-1", 4, 0, "", -1, "-1/1 1/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 0/1 1/1 2/3 0/1 0/1 0/1 1/1 "},
        {"x+1/2,y+1/2,z", 4, 0, "", 1, "1/1 0/1 0/1 1/2 0/1 1/1 0/1 1/2 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z+2/4", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 1/2 0/1 0/1 0/1 1/1 "},
        {"x,y,z+6/4", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 1/2 0/1 0/1 0/1 1/1 "},
        {"x,y,z-1/4", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 3/4 0/1 0/1 0/1 1/1 "},
        {"x,y,z+1", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z-3/2", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 1/2 0/1 0/1 0/1 1/1 "},
        {"x+x,y,z", 4, 0, "", 1, "2/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"2x,y,z", 4, 0, "", 1, "2/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,-z+1/2+1/4", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 -1/1 3/4 0/1 0/1 0/1 1/1 "},
        {"x+1/2,y,z+1/2-1/2", 4, 0, "", 1, "1/1 0/1 0/1 1/2 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {" x , y , z ", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z  ", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-y+1/4,x+3/4,z+1/4", 4, 0, "", 1, "0/1 -1/1 0/1 1/4 1/1 0/1 0/1 3/4 0/1 0/1 1/1 1/4 0/1 0/1 0/1 1/1 "},
        {"y,x,-z,+1", 4, 0, "", 1, "0/1 1/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,-y,z+1/6", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 1/1 1/6 0/1 0/1 0/1 1/1 "},
        {"z,x,y", 4, 0, "", 1, "0/1 0/1 1/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-z,-x,-y,-1", 4, 0, "", -1, "0/1 0/1 -1/1 0/1 -1/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x-y,x,z+1/6", 4, 0, "", 1, "1/1 -1/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 0/1 1/1 1/6 0/1 0/1 0/1 1/1 "},
        {"x,y,z,2", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the time reversal of the operator (+1 or -1 expected): x,y,z,2", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z,0", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the time reversal of the operator (+1 or -1 expected): x,y,z,0", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y", 3, 1, "Get_Mat_From_Symb@SPACEG: Error in the dimension of the symbol operator: x,y  1  3 for n_commas and dimension", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z,w", 5, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z,+1,+1", 5, 1, "Get_Mat_From_Symb@SPACEG: Error in the dimension of the symbol operator: x,y,z,+1,+1  4  3 for n_commas and dimension", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x+,y,z", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,,z", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: Missing ( y ) => Symbol:x,,z", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z+1/0", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,y,z+1/0", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,y", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: Missing ( z ) => Symbol:x,y,y", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z+a", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,y,z+a", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"X,Y,Z", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: Missing ( x ) => Symbol:X,Y,Z", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z;1/2,0,0", 5, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: symbol ';' is forbidden!", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,x+z", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 1/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,0,z", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: Missing ( y ) => Symbol:x,0,z", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"02x,y,z", 4, 0, "", 1, "2/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z+1/-2", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,y,z+1/-2", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z+-1/2", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,y,z+-1/2", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-x,-y,z+1/2,+1", 4, 0, "", 1, "-1/1 0/1 0/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 1/1 1/2 0/1 0/1 0/1 1/1 "},
        {"+x,+y,+z", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x/2,y,z", 4, 0, "", 1, "1/2 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z+1/2/3", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,y,z+1/2/3", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z.5", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: symbol '.' is forbidden!", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,z=1", 4, 1, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: symbol '=' is forbidden!", 7, "0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 0/1 "},
        {"x,y,3z", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 3/1 0/1 0/1 0/1 0/1 1/1 "},
        {"-3x+y,-x,z", 4, 0, "", 1, "-3/1 1/1 0/1 0/1 -1/1 0/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z+100/3", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 1/3 0/1 0/1 0/1 1/1 "},
        {"x,y,z,-1 ", 4, 0, "", -1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"x,y,z,+01", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
        {"y,z,x+1/8", 4, 0, "", 1, "0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 1/1 0/1 0/1 1/8 0/1 0/1 0/1 1/1 "},
        {"x,y,z+1/2+1/2", 4, 0, "", 1, "1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 0/1 0/1 0/1 0/1 1/1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(Get_Dimension_From_Symb(c.symbol), c.dim);
        // A new matrix for each case, so entries read by the previous parse can't show up in the
        // text built below.
        Rational_Matrix m(4, 4);
        // A marker outside the two legal values, which tells "left alone" from "set to +1".
        int32_t ti = 7;
        Get_Mat_From_Symb(c.symbol, m, &ti);
        EXPECT_EQ(Lib_Error.ierr, c.ierr);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        EXPECT_EQ(ti, c.time_inv);
        // Built from the stored numerators and denominators, with a blank after each entry
        // including the last; the expected texts end in a blank for the same reason.
        std::string e;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j)
                e += std::to_string(m(i, j).numerator) + "/" + std::to_string(m(i, j).denominator) + " ";
        EXPECT_EQ(e, c.entries);
    }
    Clear_Error();
}

TEST(SymbolParsing, FailuresWithTheirMessages) {
    struct Case {
        const char* text;
        int d;
        std::string msg;
    };
    // Shared start of the messages. The text "x,y,x,1" is expected to be reported under another
    // name, so its message is written out in full.
    const std::string P = "Get_Mat_From_Symb@SPACEG: ";
    // For order d, the count accepts d-2 commas, or d-1 with a time reversal: "x,y" has 1 where 4
    // x 4 needs 2 or 3. That is why "x,y,z,1" passes the count for order 5 and fails later on the
    // missing t. Order 12 is refused even with its 10 matching commas, in line with the writer's
    // limit of 11 rows. The message pads each count to three characters, hence "  1  3" but " 10
    // 11". The number 99999999999 lies beyond the 32-bit range and is refused, not wrapped.
    const Case cases[] = {
        {"a,b,c", 4, P + "Error in a,b,c,..;0,0,... notation: a,b,c"},
        {"a,b,c;0,0", 4, P + "Error transformation symbol: a,b,c;0,0"},
        {"x=y,y,z", 4, P + "Error in the symbol of the operator: symbol '=' is forbidden!"},
        {"x,y;z", 4, P + "Error in the symbol of the operator: symbol ';' is forbidden!"},
        {"x+0.5,y,z", 4, P + "Error in the symbol of the operator: symbol '.' is forbidden!"},
        {"x,y,x,1", 4, "Get_Mat_From_Symb_Op@SPACEG: Error in the symbol of the operator: Missing ( z ) => Symbol:x,y,x,1"},
        {"X,Y,Z", 4, P + "Error in the symbol of the operator: Missing ( x ) => Symbol:X,Y,Z"},
        {"x,y,z,1", 5, P + "Error in the symbol of the operator: Missing ( t ) => Symbol:x,y,z,1"},
        {"x,y", 4, P + "Error in the dimension of the symbol operator: x,y  1  3 for n_commas and dimension"},
        {"x,y,z", 5, P + "Error in the dimension of the symbol operator: x,y,z  2  4 for n_commas and dimension"},
        {"x,y,z,t,u,v,w,p,q,r,s", 12,
         P + "Error in the dimension of the symbol operator: x,y,z,t,u,v,w,p,q,r,s 10 11 for n_commas and dimension"},
        // the mended failures
        {"x,y,z,5", 4, P + "Error in the time reversal of the operator (+1 or -1 expected): x,y,z,5"},
        {"x,y,z,0", 4, P + "Error in the time reversal of the operator (+1 or -1 expected): x,y,z,0"},
        {"x+1/0,y,z", 4, P + "Error in the symbol of the operator: x+1/0,y,z"},
        {"x++y,y,z", 4, P + "Error in the symbol of the operator: x++y,y,z"},
        {"x+q,y,z", 4, P + "Error in the symbol of the operator: x+q,y,z"},
        {"x+/2,y,z", 4, P + "Error in the symbol of the operator: x+/2,y,z"},
        {"x+99999999999,y,z", 4, P + "Error in the symbol of the operator: x+99999999999,y,z"},
        {"a,b,c;0.5,0,0", 4, P + "Error in the symbol of the operator: a,b,c;0.5,0,0"},
        {"x+1/2/3,y,z  ", 4, P + "Error in the symbol of the operator: x+1/2/3,y,z"},
        // a setting's number is read whole or refused, as the older
        // generation's setting reader now reads it: no part of "1/4 1/4" or
        // "1/2/2" is the number, and no "nan" or "inf" is one
        {"a,b,c;1/4 1/4,0,0", 4, P + "Error in the symbol of the operator (digits across a blank): a,b,c;1/4 1/4,0,0"},
        {"a,b,c;1/2/2,0,0", 4, P + "Error in the symbol of the operator: a,b,c;1/2/2,0,0"},
        {"a,b,c;0,0,1/2/3", 4, P + "Error in the symbol of the operator: a,b,c;0,0,1/2/3"},
        {"a,b,2c/2/2;0,0,0", 4, P + "Error in the symbol of the operator: a,b,2c/2/2;0,0,0"},
        {"a,b,c;nan,0,0", 4, P + "Error in the symbol of the operator: a,b,c;nan,0,0"},
        {"a,b,c;0,inf,0", 4, P + "Error in the symbol of the operator: a,b,c;0,inf,0"},
        {"a,b,infc;0,0,0", 4, P + "Error in the symbol of the operator: a,b,infc;0,0,0"},
        // a basis term is one number and one axis name, as the older
        // generation's setting reader reads it: digits across a blank (1 2c
        // and 1 2 read as 12c and 12, in operators too), digits after the
        // name (2c1 as 21c) and a term without a name (c+1/2 moved the origin
        // by its 1/2, 2c+3 by 3) are refused, and an exponent is no number
        {"a,b,1 2c;0,0,0", 4, P + "Error in the symbol of the operator (digits across a blank): a,b,1 2c;0,0,0"},
        {"a,b,c/2 2;0,0,0", 4, P + "Error in the symbol of the operator (digits across a blank): a,b,c/2 2;0,0,0"},
        {"a,b,c;1 2,0,0", 4, P + "Error in the symbol of the operator (digits across a blank): a,b,c;1 2,0,0"},
        {"x,y,1 2z", 4, P + "Error in the symbol of the operator (digits across a blank): x,y,1 2z"},
        {"x,y,z+1 2", 4, P + "Error in the symbol of the operator (digits across a blank): x,y,z+1 2"},
        {"a,b,2c1;0,0,0", 4, P + "Error in the symbol of the operator (digits after an axis name): a,b,2c1;0,0,0"},
        {"a,b,2c3;0,0,0", 4, P + "Error in the symbol of the operator (digits after an axis name): a,b,2c3;0,0,0"},
        {"2x1,y,z", 4, P + "Error in the symbol of the operator (digits after an axis name): 2x1,y,z"},
        {"x,y,z2/3", 4, P + "Error in the symbol of the operator (digits after an axis name): x,y,z2/3"},
        {"a,b,c+1/2;0,0,0", 4,
         P + "Error in the symbol of the operator (a term of a basis vector without an axis name): a,b,c+1/2;0,0,0"},
        {"a,b,2c+3;0,0,0", 4,
         P + "Error in the symbol of the operator (a term of a basis vector without an axis name): a,b,2c+3;0,0,0"},
        {"a,b,c+;0,0,0", 4, P + "Error in the symbol of the operator (a sign with no term after it): a,b,c+;0,0,0"},
        {"a+x,b,c;0,0,0", 4,
         P + "Error in the symbol of the operator (a term of a basis vector without an axis name): a+x,b,c;0,0,0"},
        {"a,b,1e-3c;0,0,0", 4, P + "Error in the symbol of the operator: a,b,1e-3c;0,0,0"},
        {"a,b,1e+3c;0,0,0", 4, P + "Error in the symbol of the operator: a,b,1e+3c;0,0,0"},
        // a double quote is no part of a symbol (the commas it opened once
        // counted towards the dimension but not among the component bounds)
        {"x,\"y,z", 4, P + "Error in the symbol of the operator: x,\"y,z"},
        {"x,\"y,z", 3, P + "Error in the symbol of the operator: x,\"y,z"},
        {"x,y,z,\"1\"", 4, P + "Error in the symbol of the operator: x,y,z,\"1\""},
        {"a,\"b,c;0,0,0", 4, P + "Error in the symbol of the operator: a,\"b,c;0,0,0"},
    };
    for (const Case& c : cases) {
        // Resets the record explicitly, so the code and flag checked below belong to this text
        // even if the parser were to stop clearing on entry.
        Clear_Error();
        int32_t tr = 99;
        (void)Parse(c.text, c.d, &tr);
        EXPECT_EQ(Lib_Error.ierr, 1) << c.text;
        EXPECT_TRUE(Lib_Error.flag) << c.text;
        // Trailing blanks of the message are ignored here, whereas the table of near misses
        // compares its messages exactly.
        EXPECT_EQ(Trim_Right(Lib_Error.msg), c.msg) << c.text;
    }
    // the error record is cleared on entry
    Set_Error_Msg(5, "old");
    (void)Parse("x,y,z", 4);
    // The planted code 5 and its text must be gone after a good parse; otherwise a caller would
    // take an old failure for a new one.
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_TRUE(Lib_Error.msg.empty());
}

// Besides setting the error, the parser prints the offending matrix to standard output. These
// texts name x, y and z, so they pass the check for missing names and fail only on the
// determinant.
TEST(SymbolParsing, SingularMatrixIsPrinted) {
    struct Case {
        const char* text;
        int d;
        std::string lines;
    };
    // The first matrix has two equal rows; in the others a row cancels to zero, as x-x does. The
    // print gives each entry eight characters: right-aligned in seven and followed by a blank, and
    // a longer one is cut. So 123456/1234567 appears as "123456/1" with no blank before the line
    // end.
    const Case cases[] = {
        {"x+z,y,x+z", 4,
         "      1       0       1       0 \n"
         "      0       1       0       0 \n"
         "      1       0       1       0 \n"
         "      0       0       0       1 \n"},
        {"x-x,y,z+1/3", 4,
         "      0       0       0       0 \n"
         "      0       1       0       0 \n"
         "      0       0       1     1/3 \n"
         "      0       0       0       1 \n"},
        {"x,12345678y-12345678y,z+123456/1234567", 4,
         "      1       0       0       0 \n"
         "      0       0       0       0 \n"
         "      0       0       1 123456/1\n"
         "      0       0       0       1 \n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        (void)Parse(c.text, c.d);
        // Also ends the capture. It has to run in every pass, since googletest allows only one
        // active capture of standard output at a time.
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.lines) << c.text;
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_TRUE(Lib_Error.flag);
        EXPECT_EQ(Trim_Right(Lib_Error.msg), "Get_Mat_From_Symb@SPACEG: The matrix of the operator is singular! -> det=0");
    }
}

TEST(SymbolParsing, DimensionsAndOperators) {
    // The order is the number of components plus one, where a last component that is a number is
    // taken as the time reversal and not counted. "x,y,z" gives 3+1 = 4, and "x,y,z,-1" gives
    // 4-1+1 = 4. "x,y,-2z" counts three components and gives 4, but "x,y,-1 z" and "x,y,+1/2" give
    // 3. A text without a comma gives 0. The limit of 11 rows is not applied here: 22 components
    // give 23.
    struct {
        const char* text;
        int32_t d;
    } dims[] = {{"x,y,z", 4},        {"x,y,z,-1", 4},     {"-y,x,z+1/4,1", 4}, {"x1,x2,x3,x4", 5},
                {"x", 0},            {"x,y,", 4},         {"x1,x2,x3,x4,x5,x6,x7,x8,x9,x10,x11,x12,x13,x14,x15,x16,x17,x18,x19,x20,x21,x22,-1", 23},
                // a last component of a signed axis name, and its near misses
                {"x,y,-z", 4},       {"x,y, +z", 4},      {"x,y,- z", 4},      {"x,y,-2z", 4},
                {"x,y,-1 z", 3},     {"x,y,+1/2", 3},     {"x,y,-z,+z", 5},    {"x,y,-t", 4}};
    for (auto& c : dims) EXPECT_EQ(Get_Dimension_From_Symb(c.text), c.d) << c.text;

    // The size of the operator's matrix comes from the text, so no order is passed. The linear
    // part of this fourfold rotation has determinant 1, which dt must show.
    SYMM_OPER_TYPE op = Get_Op_From_Symb("-y,x,z+1/4,1");
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(op.mat.rows(), 4);
    EXPECT_EQ(op.dt, 1);
    EXPECT_EQ(op.time_inv, 1);
    // Three sign changes give (-1)(-1)(-1) = -1. The time reversal is kept apart and doesn't enter
    // dt.
    op = Get_Op_From_Symb("-x,-y,-z,-1");
    EXPECT_EQ(op.dt, -1);
    EXPECT_EQ(op.time_inv, -1);
    // Chosen so that the block matters: the leading 3 x 3 part has the diagonal 1, -1, 1 and
    // determinant -1, while the full 4 x 4 linear part would give +1.
    op = Get_Op_From_Symb("x1,-x2,x3,-x4,-1");
    EXPECT_EQ(op.mat.rows(), 5);
    EXPECT_EQ(op.dt, -1);  // the leading 3 x 3 block
    EXPECT_EQ(op.time_inv, -1);
    // a text with fewer than two commas: dt 0, nothing read outside the matrix
    op = Get_Op_From_Symb("-x,1");
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(op.mat.rows(), 2);
    EXPECT_EQ(op.dt, 0);
    // Without a comma the dimension is 0, and this time dt 0 does come with an error; the two
    // cases can be told apart only by the error code.
    op = Get_Op_From_Symb("x");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(op.dt, 0);
    // one count of the commas gives the dimension and the components: a
    // quote passes over none of them
    EXPECT_EQ(Get_Dimension_From_Symb("x,\"y,z"), 4);
    EXPECT_EQ(Get_Dimension_From_Symb("x,\"y,z\",-1"), 4);
    op = Get_Op_From_Symb("x,\"y,z");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Get_Mat_From_Symb@SPACEG: Error in the symbol of the operator: x,\"y,z");
    // On failure the inverse returns its input unchanged, so the returned text alone doesn't
    // reveal the error.
    EXPECT_EQ(Inverse_Setting_Symbol("a,\"b,c;0,0,0", 4), "a,\"b,c;0,0,0");
    EXPECT_EQ(Lib_Error.ierr, 1);
    // a failed parse: dt from the zero matrix
    op = Get_Op_From_Symb("x,y,x");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(op.dt, 0);
}

TEST(SymbolParsing, InverseSettings) {
    // The columns (1, -1, 0) and (1, 1, 0) invert to (1/2, 1/2, 0) and (-1/2, 1/2, 0), written
    // a/2+b/2 and -a/2+b/2. The new origin is minus the inverse times the old one: -(1/2)(1/2) =
    // -1/4 in the first two places.
    EXPECT_EQ(Inverse_Setting_Symbol("a-b,a+b,c;1/2,0,0", 4), "a/2+b/2,-a/2+b/2,c;-1/4,-1/4,0");
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Inverse_Setting_Symbol("1009a,b,c;0,0,0", 4), "a/1009,b,c;0,0,0");
    // The origin part is missing, so the text is refused; the error code on the next line is what
    // separates this from a setting that is its own inverse.
    EXPECT_EQ(Inverse_Setting_Symbol("a,b,c", 4), "a,b,c");  // failure: the input back
    EXPECT_EQ(Lib_Error.ierr, 1);
    // composed with its setting, the inverse gives the identity
    const char* settings[] = {
        "a,b,c;0,0,0",        "b,c,a;1/4,1/2,0",     "-a,-b,c;0,0,1/2",      // determinant 1
        "a-b,a+b,c;1/2,0,0",  "2a,b,c;0,1/4,0",                                // 2
        "a-b,b-c,a+b+c;0,0,0", "2a+b,-a+b,c;1/3,2/3,0", "3a,b,c;0,0,0",        // 3
        "a/2+b/2,-a/2+b/2,c;0,0,0", "a/2,b,c;1/2,0,0",                       // 1/2
        "2a/3+b/3+c/3,-a/3+b/3+c/3,-a/3-2b/3+c/3;0,0,0", "a/3,b,c;0,0,1/3",   // 1/3
        "a,b,c,d;0,0,0,1/2",
    };
    for (const char* s : settings) {
        // Only a setting whose fourth axis is written as ",d;" needs a 5 x 5 matrix; a new entry
        // of higher dimension, or with other axis names, would need this test extended.
        const int d = std::string(s).find(",d;") != std::string::npos ? 5 : 4;
        Clear_Error();
        const std::string inv = Inverse_Setting_Symbol(s, d);
        // Fatal on purpose: after a failure inv would be just a copy of s, and the products below
        // would report a misleading mismatch. The remaining settings are then skipped.
        ASSERT_EQ(Lib_Error.ierr, 0) << s << ": " << Lib_Error.msg;
        // Each parse clears the error record, so the check that follows speaks for inv only; s has
        // already been read without error by the call above.
        const Rational_Matrix a = Parse(s, d), b = Parse(inv, d);
        ASSERT_EQ(Lib_Error.ierr, 0) << inv;
        // Multiplying the augmented matrices checks the origin shifts along with the axes, and
        // taking both orders shows that the result is an inverse from either side.
        EXPECT_TRUE(EqualValues(Rational_MatMul(a, b), Rational_Matrix::identity(d))) << s << " -> " << inv;
        EXPECT_TRUE(EqualValues(Rational_MatMul(b, a), Rational_Matrix::identity(d))) << s << " -> " << inv;
    }
}

// Superspace operators of dimensions 5 to 7 in both notations, one of them
// with a symbol longer than 80 characters, read back whole.
TEST(SymbolParsing, SuperspaceRoundTrips) {
    // The letters t, u, v are the fourth to sixth axes, matching x4, x5, x6. The translations
    // already lie between 0 and 1, so reduction on reading doesn't change them, and a time
    // reversal is always given.
    const char* texts[] = {
        "x1,x2,-x3,x1+x4+1/2,-1",
        "-x,-y,z,-t+1/2,+1",
        "x2,-x1+x2,x3,x4-x5,x4+1/3,+1",
        "x1,x2,x3,-x1+x4+x6,x2+x5,-x6+1/4,-1",
        "x,y,z,t-u+v,-t,u+v+1/2,+1",
        "x1-x2+x3,x1+x2-x3,-x1+x2+x3,x1+x2+x3-x4+x5-x6+1/2,x1-x2-x3+x4+x5+x6+1/3,-x1-x2+x3-x4-x5+x6+5/6,-1",
    };
    for (const char* t : texts) {
        Clear_Error();
        const SYMM_OPER_TYPE op = Get_Op_From_Symb(t);
        ASSERT_EQ(Lib_Error.ierr, 0) << t << ": " << Lib_Error.msg;
        // The "abc" notation is left out because it has no time reversal, which the comparison
        // below would find changed for the operators with -1.
        for (const char* code : {"xyz", "x1x2x3"}) {
            const std::string s = Get_Symb_From_Op(op, code);
            const SYMM_OPER_TYPE back = Get_Op_From_Symb(s);
            ASSERT_EQ(Lib_Error.ierr, 0) << s << ": " << Lib_Error.msg;
            // Operators are compared, not texts: the writer uses one notation for the whole
            // symbol, so its text may differ from t while meaning the same.
            EXPECT_TRUE(Equal_Symm_Oper(op, back)) << t << " -> " << s;
        }
    }
    // Guards the test's own premise: if the last text were shortened, the loop would no longer
    // cover a written symbol of more than 80 characters.
    EXPECT_GT(Get_Symb_From_Op(Get_Op_From_Symb(texts[5]), "x1x2x3").size(), 80u);
}
