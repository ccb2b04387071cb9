// The complex half of the eigen-solver module: pinned values, the identities
// of each step, every failure kind with its code and message, the argument
// check, and one-thread results on several threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <functional>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "legacy/eigen_complex/eispack_testing.h"
#include "legacy/eigen_complex/vtlo_eispack.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;
using cplx = std::complex<double>;

namespace {

// This is 2^-52, the distance from 1 to the next double. Tolerances are written as multiples of it
// where the error should be a few roundings.
constexpr double kEps = 2.220446049250313e-16;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The module keeps its message in a field of 150 characters filled up with blanks, so expected
// texts are brought to that length. The text may not be longer than 150, as the subtraction is
// unsigned.
std::string Padded(const std::string& text) { return text + std::string(150 - text.size(), ' '); }

// A successful call leaves an earlier flag and message standing, so a test that wants to see the
// effect of one call has to clear them first.
void Reset_Record() {
    Legacy_Eispack_Error = false;
    Legacy_Eispack_Message = "";
}

// The routines take the real and imaginary parts as two separate matrices, so they are kept apart
// here and joined when an element is read. Indices start at 1, and a negative m asks for a square
// matrix.
struct Cmat {
    Col_Matrix<double> re, im;
    explicit Cmat(int n, int m = -1) : re(n, m < 0 ? n : m), im(n, m < 0 ? n : m) {}
    // The element is returned by value, so assigning to it changes nothing in the matrix. Use set,
    // or write to re and im directly.
    cplx operator()(int i, int j) const { return {re(i, j), im(i, j)}; }
    void set(int i, int j, cplx v) {
        re(i, j) = v.real();
        im(i, j) = v.imag();
    }
};

Cmat Random_Complex(int n, unsigned seed) {
    // A fixed seed gives the same matrix for every call in a run, which the thread and copy
    // comparisons rely on. The braces in the loop fix the order of the two draws: real part first.
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> nd;
    Cmat a(n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a.set(i, j, {nd(gen), nd(gen)});
    return a;
}

// A Hermitian matrix whose lower triangle is in (ar, ai), upper left zero.
Cmat Random_Hermitian(int n, unsigned seed) {
    // The diagonal takes the real part alone, since a Hermitian matrix has a real diagonal. The
    // upper triangle is not filled in, so h is not the full matrix when read element by element.
    Cmat a = Random_Complex(n, seed), h(n);
    for (int j = 1; j <= n; ++j)
        for (int i = j; i <= n; ++i) h.set(i, j, i == j ? cplx(a.re(i, j), 0.0) : a(i, j));
    return h;
}

// CH3 and HTRID3 take the matrix in one array: real parts on and below the diagonal, and the
// imaginary part of H(i,j) mirrored to a(j,i). With H(2,1) = 3 - 4i, a(2,1) is 3 and a(1,2) is -4.
Col_Matrix<double> Packed(const Cmat& h) {
    const int n = h.re.rows();
    Col_Matrix<double> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = j; i <= n; ++i) {
            a(i, j) = h.re(i, j);
            if (i > j) a(j, i) = h.im(i, j);
        }
    return a;
}

// The largest modulus, not the largest real or imaginary part. It is 0 for a zero matrix, and a
// NaN element is passed over because its comparison with m is false.
double Max_Abs(const Cmat& a) {
    double m = 0;
    for (int j = 1; j <= a.re.cols(); ++j)
        for (int i = 1; i <= a.re.rows(); ++i) m = std::max(m, std::abs(a(i, j)));
    return m;
}

// Most tests run on one thread (the thread tests set their own count).
class Eispack : public ::testing::Test {
protected:
    void SetUp() override {
        omp_set_num_threads(1);
        Reset_Record();
    }
    // Both limits are put back here even if a test has done so, because a failed ASSERT leaves the
    // test early and the lowered limit would otherwise reach later tests.
    void TearDown() override {
        omp_set_num_threads(saved_);
        eispack_testing::Reset_Ql_Iteration_Limit();
        eispack_testing::Reset_Iteration_Budget();
    }
    // This is read when the fixture is built, before SetUp sets one thread, so it holds the count
    // that TearDown has to restore.
    int saved_ = omp_get_max_threads();
    // The loops split however small the matrix (a share of 0), so that the
    // tests on several threads reach the parallel paths.
    vtlo_test::Thread_Share_Scope share_{0};
};

// ---- scalar routines ----------------------------------------------------------

TEST_F(Eispack, ComplexSquareRootPinnedValues) {
    const double r2 = std::sqrt(2.0);
    // The root with a non-negative real part is expected, and the imaginary part takes the sign of
    // the input's: 3 - 4i gives 2 - i, and -3 + 4i gives 1 + 2i, since (1 + 2i)^2 = -3 + 4i.
    struct Case {
        double xr, xi, yr, yi, tol;
    } cases[] = {
        {0, 0, 0, 0, 0},          {-4, 0, 0, 2, 0},        {0, 4, r2, r2, 1e-15}, {0, -4, r2, -r2, 1e-15},
        {3, 4, 2, 1, 1e-15},      {3, -4, 2, -1, 1e-15},   {-3, 4, 1, 2, 1e-15},
        {1e300, 1e300, 1.0986841134678100e150, 4.5508986056222734e149, 1e135},
    };
    for (const auto& c : cases) {
        // The starting value 99 shows that both results are written, also for the root of zero.
        double yr = 99, yi = 99;
        COMPLEX_SQUARE_ROOT(c.xr, c.xi, yr, yi);
        EXPECT_NEAR(yr, c.yr, c.tol) << c.xr << "," << c.xi;
        EXPECT_NEAR(yi, c.yi, c.tol) << c.xr << "," << c.xi;
        // A test for yr >= 0 would let a negative zero pass, so the sign bit itself is looked at.
        EXPECT_FALSE(std::signbit(yr));
    }
    // -4: the real part is 0.5 * (0/2), exactly +0; inputs may alias.
    double a = -4, b = 0;
    COMPLEX_SQUARE_ROOT(a, b, a, b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 2.0);
    // Near 1e308 the sum p + |tr| overflows, as the routine is written.
    double yr = 0, yi = 0;
    COMPLEX_SQUARE_ROOT(1e308, 1e308, yr, yi);
    EXPECT_TRUE(std::isinf(yr));
}

TEST_F(Eispack, ComplexDivide) {
    double cr = 0, ci = 0;
    COMPLEX_DIVIDE(1, 2, 3, 4, cr, ci);  // (1+2i)/(3+4i) = 0.44 + 0.08i
    EXPECT_NEAR(cr, 0.44, 1e-16);
    EXPECT_NEAR(ci, 0.08, 1e-16);
    // Division by zero yields NaN in both parts, not an infinity, and raises no error.
    COMPLEX_DIVIDE(1, 2, 0, 0, cr, ci);
    EXPECT_TRUE(std::isnan(cr));
    EXPECT_TRUE(std::isnan(ci));
    COMPLEX_DIVIDE(1e300, 1e300, 1e300, -1e300, cr, ci);  // scaled: no overflow
    EXPECT_NEAR(cr, 0.0, 1e-16);
    EXPECT_NEAR(ci, 1.0, 1e-15);
}

// ---- balancing -----------------------------------------------------------------

TEST_F(Eispack, BalanceOneByOneAndTriangular) {
    Cmat one(1);
    one.set(1, 1, {3, 4});
    // The value -5 is no possible result, so reading 1 afterwards proves that scale is written
    // even when there is nothing to balance.
    std::vector<double> scale(1, -5);
    int32_t low = 0, igh = 0;
    COMPLEX_BALANCE(1, one.re, one.im, low, igh, scale);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 1);
    EXPECT_EQ(scale[0], 1.0);

    const int n = 5;
    Cmat t = Random_Complex(n, 1);
    // Clearing everything below the diagonal lets balancing isolate every eigenvalue, which
    // shrinks the remaining block to low = igh = 1.
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) t.set(i, j, 0);
    Cmat copy = t;
    std::vector<double> s(n);
    COMPLEX_BALANCE(n, t.re, t.im, low, igh, s);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 1);
    // For isolated rows, scale holds the index exchanged with. Each row here is already in its
    // place, so entry j is j, and the matrix has to stay exactly as it was.
    for (int j = 1; j <= n; ++j) EXPECT_EQ(s[j - 1], j);
    EXPECT_TRUE(t.re == copy.re && t.im == copy.im);

    // Order 0 gives the empty range low = 1, igh = 0. The array scale is not written, so the 42
    // stays.
    std::vector<double> s0(1, 42);
    COMPLEX_BALANCE(0, t.re, t.im, low, igh, s0);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 0);
    EXPECT_EQ(s0[0], 42);
}

TEST_F(Eispack, BalanceIsExactSimilarity) {
    // D A D^-1 with D from 1e-6 to 1e6, and a row and a column that isolate
    // eigenvalues.
    const int n = 6;
    Cmat a = Random_Complex(n, 2);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            // This is d(i) / d(j) with d running from 1e-6 to 1e6, so the scaling is as bad as
            // 1e12 between the corners (6,1) and (1,6).
            const double f = std::pow(10.0, -6.0 + 12.0 * (i - 1) / (n - 1) - (-6.0 + 12.0 * (j - 1) / (n - 1)));
            a.set(i, j, a(i, j) * f);
        }
    for (int j = 1; j <= n; ++j)
        if (j != 3) a.set(3, j, 0);  // row 3 isolated
    for (int i = 1; i <= n; ++i)
        if (i != 1) a.set(i, 1, 0);  // column 1 isolated
    // Balancing works in place, so the similarity further down needs this copy of the matrix as it
    // was given.
    const Cmat orig = a;
    std::vector<double> scale(n);
    int32_t low = 0, igh = 0;
    COMPLEX_BALANCE(n, a.re, a.im, low, igh, scale);
    // Of the six positions, one is taken at the front by the isolated column and one at the back
    // by the isolated row. That leaves 2 to 5 to be scaled.
    EXPECT_EQ(low, 2);
    EXPECT_EQ(igh, 5);
    // T: the back transformation of the identity, exact powers of 16 and a
    // permutation; A T = T B.
    Cmat t(n);
    for (int i = 1; i <= n; ++i) t.set(i, i, 1);
    COMPLEX_BALANCE_BACK_TRANSFORM(n, low, igh, scale, n, t.re, t.im);
    for (int j = 1; j <= n; ++j) {
        int nonzero = 0;
        for (int i = 1; i <= n; ++i) {
            if (t.re(i, j) == 0) continue;
            ++nonzero;
            int e = 0;
            // For an exact power of two, frexp returns the fraction 0.5 with the exponent raised
            // by one. For 16 that gives e = 5, so e - 1 = 4 is the true exponent and a multiple of
            // 4 means a power of 16.
            EXPECT_EQ(std::frexp(t.re(i, j), &e), 0.5);
            EXPECT_EQ((e - 1) % 4, 0) << "power of 16";
            EXPECT_EQ(t.im(i, j), 0);
        }
        // One entry in each column, together with the powers of 16, makes T a scaled permutation,
        // so the similarity can be carried out without rounding.
        EXPECT_EQ(nonzero, 1);
        // Outside low to igh, scale holds row numbers and not factors, so those entries are not
        // read as factors.
        const double f = j >= low && j <= igh ? scale[j - 1] : 1.0;
        EXPECT_GT(f, 0);
    }
    double worst = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            // The products A T and T B are compared rather than B and T^-1 A T, so no inverse is
            // needed. The error is taken relative to each element because their sizes differ
            // widely, and the 1e-300 avoids 0 / 0.
            cplx at = 0, tb = 0;
            for (int k = 1; k <= n; ++k) {
                at += orig(i, k) * t(k, j);
                tb += t(i, k) * a(k, j);
            }
            worst = std::max(worst, std::abs(at - tb) / (std::abs(at) + 1e-300));
        }
    EXPECT_LT(worst, 1e-14);
    // Balancing brought the row and column norms within a factor of 16 or so.
    for (int i = low; i <= igh; ++i) {
        double c = 0, r = 0;
        for (int j = low; j <= igh; ++j)
            if (j != i) {
                c += std::abs(a.re(j, i)) + std::abs(a.im(j, i));
                r += std::abs(a.re(i, j)) + std::abs(a.im(i, j));
            }
        // The sums leave out the diagonal, which scaling cannot change. The bound of 256 = 16^2
        // leaves room beyond the single factor of 16.
        EXPECT_LT(std::max(c / r, r / c), 256.0);
    }
    // The real back transformation is the same algorithm.
    Col_Matrix<double> z(n, n);
    for (int i = 1; i <= n; ++i) z(i, i) = 1;
    // T has no imaginary part, so the real routine applied to the identity has to give the same
    // matrix, element for element.
    REAL_BALANCE_BACK_TRANSFORM(n, low, igh, scale, n, z);
    EXPECT_TRUE(z == t.re);
}

TEST_F(Eispack, BalanceOfInfiniteOrNaNEntriesEnds) {
    // The point is that the call returns at all: a scaling loop that compares norms with an
    // infinity or a NaN in them may never meet its end condition. The range is then checked for
    // order alone.
    Cmat a = Random_Complex(4, 3);
    a.set(2, 3, {HUGE_VAL, 0});
    a.set(4, 1, {kNaN, 0});
    std::vector<double> scale(4);
    int32_t low = 0, igh = 0;
    COMPLEX_BALANCE(4, a.re, a.im, low, igh, scale);
    EXPECT_LE(low, igh);
}

TEST_F(Eispack, BalanceOfElementsNearTheLargestNumberEnds) {
    // Finite, but a scaled norm or 16 times a row norm overflowed and the
    // scaling loop divided an infinity forever: [[0, 1.5e307], [8e305, 0]],
    // and the order-4 matrix the fuzz target found (1e308 beside denormals).
    // The row that cannot be scaled is left alone, the other balanced.
    Cmat a(2);
    a.set(1, 2, 1.5e307);
    a.set(2, 1, 8e305);
    std::vector<double> scale(2);
    int32_t low = 0, igh = 0;
    COMPLEX_BALANCE(2, a.re, a.im, low, igh, scale);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 2);
    // Row 1 cannot take a factor of 16, since 16 * 1.5e307 = 2.4e308 is beyond the largest double
    // of about 1.8e308. Row 2 can: 8e305 * 16 = 1.28e307, and column 2 is divided by 16 in return.
    EXPECT_EQ(scale, (std::vector<double>{1.0, 0.0625}));
    EXPECT_EQ(a.re(1, 2), 1.5e307 * 0.0625);
    EXPECT_EQ(a.re(2, 1), 8e305 * 16);
    Cmat f(4);
    f.set(1, 1, 1e308);
    f.set(2, 1, -1e308);
    f.set(3, 1, 1.36122714372493e-312);
    f.set(4, 1, 3.48516588768847e-310);
    f.set(2, 3, 2.02566914794911e-322);
    f.set(1, 2, {0, 1.1125369292536007e-308});
    f.set(4, 2, {0, 5.2233941802752339e-315});
    std::vector<double> scale4(4);
    // For this matrix no balanced values are pinned. The call has to come back, with a range that
    // is in order.
    COMPLEX_BALANCE(4, f.re, f.im, low, igh, scale4);
    EXPECT_LE(low, igh);
}

// ---- tridiagonal QL ------------------------------------------------------------

TEST_F(Eispack, Tql2PinnedCases) {
    const double a = 3, b = 0.5;
    // The matrix is [[3, 0.5], [0.5, 3]] with eigenvalues 2.5 and 3.5. The element e(i) couples
    // rows i - 1 and i, so e(1) belongs to no pair, and the 99 there must not affect the result.
    std::vector<double> d{a, a}, e{99, b};
    Col_Matrix<double> z(2, 2);
    // Starting from the identity makes z the eigenvectors of the tridiagonal matrix itself.
    // Another starting matrix would be multiplied by them.
    z(1, 1) = z(2, 2) = 1;
    int32_t ierr = -1;
    TQL2(2, d, e, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(d[0], a - b, 4 * kEps);
    EXPECT_NEAR(d[1], a + b, 4 * kEps);
    const double h = 1 / std::sqrt(2.0);
    // The sign of an eigenvector is free, so the components are compared with each other: the
    // first vector has opposite signs, the second equal ones, and each component has size 0.7071.
    EXPECT_NEAR(std::abs(z(1, 1)), h, 1e-15);
    EXPECT_NEAR(z(2, 1), -z(1, 1), 1e-15);
    EXPECT_NEAR(z(2, 2), z(1, 2), 1e-15);
    EXPECT_NEAR(std::abs(z(1, 2)), h, 1e-15);

    // Zero off-diagonal, equal values: nothing moves; unequal: sorted with
    // the columns.
    std::vector<double> d2{2, 2, 2}, e2{0, 0, 0};
    Col_Matrix<double> z2(3, 3);
    // The numbers 1 to 9 make each column recognisable, so the test can see where a column went
    // after sorting.
    for (int k = 0; k < 9; ++k) z2.data()[k] = k + 1;
    const Col_Matrix<double> keep = z2;
    TQL2(3, d2, e2, z2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(z2 == keep);
    // Sorting 3, 1, 2 gives 1, 2, 3, which brings the old columns 2, 3 and 1 into this order. The
    // values and the columns must be moved together.
    std::vector<double> d3{3, 1, 2}, e3{0, 0, 0};
    TQL2(3, d3, e3, z2, ierr);
    EXPECT_EQ(d3, (std::vector<double>{1, 2, 3}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(z2(i, 1), keep(i, 2));
        EXPECT_EQ(z2(i, 2), keep(i, 3));
        EXPECT_EQ(z2(i, 3), keep(i, 1));
    }
    // n = 1: nothing changes but ierr.
    std::vector<double> d1{5}, e1{7};
    Col_Matrix<double> z1(1, 1, 9.0);
    // Setting ierr to -1 between calls makes a 0 mean that it was written. The numbers 5, 7 and 9
    // must survive both routines.
    ierr = -1;
    TQL2(1, d1, e1, z1, ierr);
    TQLRAT(1, d1, e1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d1[0], 5);
    EXPECT_EQ(e1[0], 7);
    EXPECT_EQ(z1(1, 1), 9);
}

TEST_F(Eispack, TqlratZeroPivotAndNaN) {
    // A zero diagonal makes a zero pivot in the sweep; it is replaced by
    // eps * t and the values still come out.
    std::vector<double> d{0, 0, 0, 0}, e2{0, 1, 1, 1};
    int32_t ierr = -1;
    TQLRAT(4, d, e2, ierr);
    EXPECT_EQ(ierr, 0);
    // The chain with zeros on the diagonal and ones beside it has the eigenvalues +-1.618 and
    // +-0.618, whose squares are (3 + sqrt 5) / 2 and (3 - sqrt 5) / 2. They are listed in rising
    // order, as the routine returns them.
    const double s5 = std::sqrt(5.0);
    const double ref[] = {-std::sqrt((3 + s5) / 2), -std::sqrt((3 - s5) / 2), std::sqrt((3 - s5) / 2),
                          std::sqrt((3 + s5) / 2)};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], ref[k], 1e-14);
    // A NaN bound: the iteration reports the first value and ends.
    std::vector<double> dn{1, 2, 3}, en{0, kNaN, 1};
    TQLRAT(3, dn, en, ierr);
    // The return code is the index of the value that could not be found, here the first.
    EXPECT_EQ(ierr, 1);
}

TEST_F(Eispack, TqlratOfScaledMatrices) {
    // The rational QL works on squares, and its sweep formed a product of
    // the order of the cube of the elements: at 1e140 and beyond it
    // overflowed (ierr 1), at 1e-100 and below it underflowed to a zero
    // that ended the sweep (values wrong by their own size, ierr 0).
    const std::vector<double> d0{1, 2, 3, 4, 5}, e0{0, 1, 0.5, 2, 1};
    std::vector<double> ref = d0, e2(5);
    // TQLRAT takes the squares of the off-diagonal elements, not the elements, so they are squared
    // here and again after scaling.
    for (int i = 0; i < 5; ++i) e2[i] = e0[i] * e0[i];
    int32_t ierr = -1;
    TQLRAT(5, ref, e2, ierr);
    ASSERT_EQ(ierr, 0);
    // Even at the ends of this range the squares can be held: (2e150)^2 = 4e300, and (0.5e-150)^2
    // = 2.5e-301. What is tested is therefore the work inside the routine and not its input.
    for (double s : {1e-150, 1e-140, 1e-100, 1e100, 1e140, 1e150}) {
        std::vector<double> d(5), e2s(5);
        for (int i = 0; i < 5; ++i) {
            d[i] = d0[i] * s;
            e2s[i] = (e0[i] * s) * (e0[i] * s);
        }
        TQLRAT(5, d, e2s, ierr);
        EXPECT_EQ(ierr, 0) << s;
        // Eigenvalues scale with the matrix, so dividing by s brings each one back to the
        // reference found at scale 1.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(d[i] / s, ref[i], 1e-14 * 8) << s;
    }
}

// ---- Hermitian reductions and drivers ---------------------------------------------

TEST_F(Eispack, HermitianReductionsOfOrderOneAndTwo) {
    // N = 1.
    Col_Matrix<double> ar(1, 1, 4.0), ai(1, 1, 0.0), a(1, 1, 4.0), tau(2, 1, 9.0);
    // All outputs start at 9, a value that no result here has, so an entry that is not written
    // would be noticed.
    std::vector<double> d(1, 9), e(1, 9), e2(1, 9);
    HTRIDI(1, ar, ai, d, e, e2, tau);
    EXPECT_EQ(d[0], 4);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e2[0], 0);
    // The pair (1, 0) in a column of tau stands for the phase factor 1 + 0i, which leaves the row
    // unchanged.
    EXPECT_EQ(tau(1, 1), 1);
    EXPECT_EQ(tau(2, 1), 0);
    EXPECT_EQ(ar(1, 1), 4);
    EXPECT_EQ(ai(1, 1), 0);
    HTRID3(1, a, d, e, e2, tau);
    EXPECT_EQ(d[0], 4);
    // HTRID3 has no separate array for the reflector's scale, so it uses the diagonal of a. For
    // order 1 there is no reflector and the entry becomes 0.
    EXPECT_EQ(a(1, 1), 0);
    Col_Matrix<double> zr(1, 1, 2.0), zi(1, 1, 5.0);
    HTRIBK(1, ar, ai, tau, 1, zr, zi);
    // HTRIBK expects real vectors and fills zi itself: the 5 given there is not used, and the
    // phase 1 leaves zr at 2.
    EXPECT_EQ(zr(1, 1), 2);
    EXPECT_EQ(zi(1, 1), 0);

    // N = 2 with b = br + i bi below the diagonal.
    const double av = 1.5, cv = -0.5, br = 3, bi = -4, mod = 5;
    Col_Matrix<double> r2(2, 2), i2(2, 2), p2(2, 2), t2(2, 2);
    r2(1, 1) = av;
    r2(2, 2) = cv;
    r2(2, 1) = br;
    i2(2, 1) = bi;
    p2(1, 1) = av;
    p2(2, 2) = cv;
    p2(2, 1) = br;
    p2(1, 2) = bi;
    std::vector<double> dd(2), ee(2), ee2(2);
    HTRIDI(2, r2, i2, dd, ee, ee2, t2);
    EXPECT_EQ(dd, (std::vector<double>{av, cv}));
    EXPECT_EQ(ee[0], 0);
    EXPECT_NEAR(ee[1], mod, 1e-14);
    EXPECT_NEAR(ee2[1], mod * mod, 1e-13);
    EXPECT_NEAR(t2(1, 1), -br / mod, 1e-15);
    EXPECT_NEAR(t2(2, 1), -bi / mod, 1e-15);
    EXPECT_EQ(t2(1, 2), 1);
    EXPECT_EQ(t2(2, 2), 0);
    // The vector kept for HTRIBK overwrites the matrix: 2b = 6 - 8i below the diagonal and its
    // length divided by sqrt 2, that is sqrt(2) * 5 = 7.07, in ai(2,2). HTRIBK reads both, so they
    // must not be changed between the calls.
    EXPECT_NEAR(r2(2, 1), 2 * br, 1e-14);
    EXPECT_NEAR(i2(2, 1), 2 * bi, 1e-14);
    EXPECT_NEAR(i2(2, 2), std::sqrt(2.0) * mod, 1e-14);
    EXPECT_EQ(i2(1, 1), 0);
    EXPECT_EQ(r2(1, 1), av);
    EXPECT_EQ(r2(2, 2), cv);
    // the vector (z1, z2) goes to (z1 (br - i bi)/|b|, z2)
    Col_Matrix<double> vz(2, 1), vi(2, 1);
    vz(1, 1) = 0.6;
    vz(2, 1) = 0.8;
    HTRIBK(2, r2, i2, t2, 1, vz, vi);
    // The first component becomes 0.6 * (3 + 4i) / 5 = 0.36 + 0.48i, and the second keeps its 0.8.
    // The input is real, and the result becomes complex through tau.
    EXPECT_NEAR(vz(1, 1), 0.6 * br / mod, 1e-15);
    EXPECT_NEAR(vi(1, 1), -0.6 * bi / mod, 1e-15);
    EXPECT_NEAR(vz(2, 1), 0.8, 1e-15);
    EXPECT_NEAR(vi(2, 1), 0.0, 1e-15);

    std::vector<double> d3(2), e3(2), e23(2);
    Col_Matrix<double> t3(2, 2);
    HTRID3(2, p2, d3, e3, e23, t3);
    // The packed form has to give the same tridiagonal matrix and tau as the form with two arrays.
    // The stored vector differs in place only: its imaginary part lies in the upper triangle.
    EXPECT_EQ(d3, dd);
    EXPECT_NEAR(e3[1], ee[1], 1e-15);
    EXPECT_NEAR(e23[1], ee2[1], 1e-13);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(t3.data()[k], t2.data()[k], 1e-15);
    EXPECT_NEAR(p2(2, 1), 2 * br, 1e-14);
    EXPECT_NEAR(p2(1, 2), 2 * bi, 1e-14);
    EXPECT_NEAR(p2(2, 2), std::sqrt(2.0) * mod, 1e-14);
    EXPECT_EQ(p2(1, 1), 0);
}

TEST_F(Eispack, HermitianDriversOnTheTwoByTwoExample) {
    // diagonal (2, 2), H(2,1) = i: eigenvalues 1 and 3.
    const double h = 1 / std::sqrt(2.0);
    // Both storage forms run through the same expected values, so a difference between CH and CH3
    // shows at once. The vectors start at 7 to prove that they are written.
    for (bool packed : {false, true}) {
        Col_Matrix<double> ar(2, 2), ai(2, 2), a(2, 2), zr(2, 2, 7.0), zi(2, 2, 7.0);
        ar(1, 1) = ar(2, 2) = 2;
        ai(2, 1) = 1;
        a(1, 1) = a(2, 2) = 2;
        a(1, 2) = 1;
        std::vector<double> w(2);
        int32_t ierr = -1;
        if (packed)
            CH3(2, a, w, true, zr, zi, ierr);
        else
            CH(2, ar, ai, w, true, zr, zi, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(w[0], 1, 4 * kEps);
        EXPECT_NEAR(w[1], 3, 4 * kEps);
        // The lists go down the columns: the first vector is (-ih, -h), the second (-ih, h). The
        // phase is pinned as well, so a change of sign inside the routines would fail here
        // although the vectors would still be right.
        const double want_r[] = {0, -h, 0, h}, want_i[] = {-h, 0, -h, 0};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(zr.data()[k], want_r[k], 1e-15) << packed << k;
            EXPECT_NEAR(zi.data()[k], want_i[k], 1e-15) << packed << k;
        }
        if (packed) {
            // The drivers destroy their input: the reflector, 2 * 1 = 2 and sqrt(2) * 1, is left
            // where the matrix was. CH3 also clears a(1,1), while CH keeps ar(1,1).
            EXPECT_NEAR(a(1, 2), 2, 1e-15);
            EXPECT_NEAR(a(2, 2), std::sqrt(2.0), 1e-15);
            EXPECT_EQ(a(1, 1), 0);
        } else {
            EXPECT_NEAR(ai(2, 1), 2, 1e-15);
            EXPECT_NEAR(ai(2, 2), std::sqrt(2.0), 1e-15);
            EXPECT_EQ(ar(1, 1), 2);
        }
    }
    // n = 1 and n < 1.
    Col_Matrix<double> ar(1, 1, 5.0), ai(1, 1, 0.0), zr(1, 1, 7.0), zi(1, 1, 7.0);
    std::vector<double> w(1, 0);
    int32_t ierr = -1;
    CH(1, ar, ai, w, true, zr, zi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w[0], 5);
    EXPECT_EQ(zr(1, 1), 1);
    EXPECT_EQ(zi(1, 1), 0);
    EXPECT_EQ(ai(1, 1), 0);
    ierr = -1;
    // An order of 0 is a success with nothing to do: ierr is set to 0, and w keeps the 5 of the
    // call before.
    CH(0, ar, ai, w, true, zr, zi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w[0], 5);
}

TEST_F(Eispack, HermitianDiagonalGivesPermutation) {
    const int n = 4;
    Cmat h(n);
    // The four values differ, so each eigenvalue belongs to one row and can be matched with ==
    // below.
    const double diag[] = {3, -1, 2, -5};
    for (int i = 1; i <= n; ++i) h.set(i, i, diag[i - 1]);
    Col_Matrix<double> zr(n, n), zi(n, n, 7.0);
    std::vector<double> w(n);
    int32_t ierr = -1;
    CH(n, h.re, h.im, w, true, zr, zi, ierr);
    EXPECT_EQ(w, (std::vector<double>{-5, -1, 2, 3}));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            // The column for the value w(j) has a 1 of either sign in the row that value came
            // from: -5 comes first and points to row 4.
            EXPECT_EQ(std::abs(zr(i, j)), diag[i - 1] == w[j - 1] ? 1.0 : 0.0);
            EXPECT_EQ(zi(i, j), 0.0);
        }
}

// ---- failures and the module record -------------------------------------------------

TEST_F(Eispack, HermitianDriverFailuresKeepTheRecord) {
    const int n = 4;
    const Cmat h = Random_Hermitian(n, 5);
    struct Case {
        bool packed, matz;
        std::string message;
    } cases[] = {
        {false, false, " CH - Fatal error!: Nonzero error return from TLQRAT"},
        {true, false, " CH3 - Fatal error!: Nonzero error return from TQLRAT."},
        {false, true, " CH - Fatal error!: Nonzero error return from TLQ2"},
        {true, true, " CH3 - Fatal error!: Nonzero error return from TQL2."},
    };
    for (const auto& c : cases) {
        // No finite input reaches the QL limit reliably: the test lowers it.
        eispack_testing::Set_Ql_Iteration_Limit(0);
        // The drivers overwrite the matrix, so each case works on a new copy, made in both storage
        // forms and used in one of them.
        Cmat in = h;
        Col_Matrix<double> a = Packed(h), zr(n, n, 7.0), zi(n, n, 7.0);
        std::vector<double> w(n);
        int32_t ierr = 0;
        if (c.packed)
            CH3(n, a, w, c.matz, zr, zi, ierr);
        else
            CH(n, in.re, in.im, w, c.matz, zr, zi, ierr);
        // The code is the index of the eigenvalue that was not found, which places it from 1 to n.
        EXPECT_GE(ierr, 1) << c.message;
        EXPECT_LE(ierr, n);
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        for (int k = 0; k < n * n; ++k) EXPECT_EQ(zi.data()[k], 7.0);  // no back transformation
        // A later success leaves flag and message as they are.
        eispack_testing::Reset_Ql_Iteration_Limit();
        Cmat good = Random_Hermitian(n, 6);
        CH(n, good.re, good.im, w, true, zr, zi, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
    }
}

TEST_F(Eispack, GeneralDriverFailuresExhaustTheBudget) {
    const int n = 5;
    // The two flags select the driver and whether vectors are asked for. Each of the four pairs
    // ends in a different routine, which the message names.
    struct Case {
        bool qr, matz;
        std::string message;
    } cases[] = {
        {false, true, " CG_LR - Fatal error!: Nonzero error return from COMLR2."},
        {false, false, " CG_LR - Fatal error!: Nonzero error return from COMLR."},
        {true, true, " CG_QR - Fatal error!: Nonzero error return from COMQR2."},
        {true, false, " CG_QR - Fatal error!: Nonzero error return from COMQR."},
    };
    // No finite input exhausts the budget reliably: the test lowers it to
    // nothing, so the first eigenvalue sought fails.
    eispack_testing::Set_Iteration_Budget(0);
    for (const auto& c : cases) {
        Cmat a = Random_Complex(n, 7);
        std::vector<double> wr(n), wi(n);
        Col_Matrix<double> zr(n, n, 7.0), zi(n, n, 7.0);
        int32_t ierr = 0;
        if (c.qr)
            CG_QR(n, a.re, a.im, wr, wi, c.matz, zr, zi, ierr);
        else
            CG_LR(n, a.re, a.im, wr, wi, c.matz, zr, zi, ierr);
        EXPECT_EQ(ierr, n) << c.message;  // the first eigenvalue sought
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        if (!c.matz) {
            // Without vectors the arrays are not touched at all, so the 7 must still be in every
            // place of zr.
            for (int k = 0; k < n * n; ++k) EXPECT_EQ(zr.data()[k], 7.0);
        }
    }
    eispack_testing::Reset_Iteration_Budget();
    // The message of the second of two failures leaves nothing of the first.
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" CG_QR - Fatal error!: Nonzero error return from COMQR."));
    // Flag reset by the caller: true afterwards exactly when ierr != 0.
    Reset_Record();
    Cmat good = Random_Complex(n, 8);
    std::vector<double> wr(n), wi(n);
    Col_Matrix<double> zr(n, n), zi(n, n);
    int32_t ierr = -1;
    // The budget is back at its normal value, so this call is expected to succeed and to leave the
    // cleared record as it is.
    CG_QR(n, good.re, good.im, wr, wi, true, zr, zi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(Legacy_Eispack_Error);
    EXPECT_TRUE(Legacy_Eispack_Message.Blank());
}

TEST_F(Eispack, GeneralDriversRefuseANaNAboveTheDiagonal) {
    // The check of the input looks at both triangles of both parts: a NaN in
    // AI(1,4) alone, which a check of the lower triangle passes, went into
    // the LR steps (ierr 4, "Nonzero error return from COMLR.", every
    // argument changed).
    const int n = 4;
    // The pair (i, j) lies above the diagonal in all cases, and the message has to name the part,
    // AR or AI, in which the NaN was put.
    struct Case {
        bool qr;
        bool imaginary;
        int i, j;
        const char* message;
    } cases[] = {
        {false, true, 1, 4, " CG_LR - Fatal error!: AI holds a non-finite value"},
        {false, false, 1, 4, " CG_LR - Fatal error!: AR holds a non-finite value"},
        {false, true, 2, 3, " CG_LR - Fatal error!: AI holds a non-finite value"},
        {true, true, 1, 4, " CG_QR - Fatal error!: AI holds a non-finite value"},
        {true, false, 1, 4, " CG_QR - Fatal error!: AR holds a non-finite value"},
    };
    for (const auto& c : cases)
        for (const bool matz : {false, true}) {
            SCOPED_TRACE(std::string(c.message) + " at (" + std::to_string(c.i) + "," + std::to_string(c.j) +
                         "), matz " + std::to_string(matz));
            Cmat a = Random_Complex(n, 31);
            (c.imaginary ? a.im : a.re)(c.i, c.j) = kNaN;
            // The copy is compared by memcmp and not by ==, because a NaN is unequal to itself and
            // the comparison would fail on an unchanged matrix.
            const Cmat given = a;
            std::vector<double> wr(n, 7.0), wi(n, 7.0);
            Col_Matrix<double> zr(n, n, 7.0), zi(n, n, 7.0);
            int32_t ierr = 0;
            // The record is cleared for each call, so the flag and message seen below come from
            // this call.
            Reset_Record();
            (c.qr ? CG_QR : CG_LR)(n, a.re, a.im, wr, wi, matz, zr, zi, ierr);
            EXPECT_EQ(ierr, Eispack_Nonfinite_Error);
            EXPECT_TRUE(Legacy_Eispack_Error);
            EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
            EXPECT_EQ(std::memcmp(a.re.data(), given.re.data(), a.re.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(a.im.data(), given.im.data(), a.im.size() * sizeof(double)), 0);
            // Nothing may be written on this failure: the values and vectors keep their 7 whether
            // or not vectors were asked for.
            EXPECT_EQ(wr, std::vector<double>(n, 7.0));
            EXPECT_EQ(wi, std::vector<double>(n, 7.0));
            EXPECT_TRUE(zr == Col_Matrix<double>(n, n, 7.0));
            EXPECT_TRUE(zi == Col_Matrix<double>(n, n, 7.0));
        }
}

TEST_F(Eispack, GeneralDriverFailuresOnAScaledCopyWriteWhatTheStepsWrote) {
    // A matrix times 2^1000 or 2^-1000 is worked on as a copy brought to
    // [1/2, 1): with the budget cut short it fails as that copy does, the
    // values found come back at the matrix's scale, the others keep what the
    // caller had there, and the vectors are the copy's, bit for bit.
    const int n = 6;
    Cmat unit = Random_Complex(n, 23);
    double big = 0.0;
    for (std::size_t k = 0; k < unit.re.size(); ++k)
        big = std::max({big, std::fabs(unit.re.data()[k]), std::fabs(unit.im.data()[k])});
    int e = 0;
    // frexp splits big into a fraction in [1/2, 1) and 2^e, so multiplying by 2^-e brings the
    // largest part into that range. A largest part of 2.5 = 0.625 * 2^2 becomes 0.625, and the
    // multiplication changes the exponent alone.
    std::frexp(big, &e);
    for (std::size_t k = 0; k < unit.re.size(); ++k) {
        unit.re.data()[k] = std::ldexp(unit.re.data()[k], -e);
        unit.im.data()[k] = std::ldexp(unit.im.data()[k], -e);
    }
    for (const int budget : {0, 1})
        for (const bool qr : {false, true})
            for (const bool matz : {false, true})
                for (const int p : {1000, -1000}) {
                    // One run multiplies the matrix by 2^power and calls the driver under the
                    // lowered budget. The budget is set and reset inside, so both runs of a
                    // comparison start with the same amount.
                    auto run = [&](int power, std::vector<double>& wr, std::vector<double>& wi, Col_Matrix<double>& zr,
                                   Col_Matrix<double>& zi) {
                        Cmat a = unit;
                        for (std::size_t k = 0; k < a.re.size(); ++k) {
                            a.re.data()[k] = std::ldexp(a.re.data()[k], power);
                            a.im.data()[k] = std::ldexp(a.im.data()[k], power);
                        }
                        int32_t ierr = 0;
                        eispack_testing::Set_Iteration_Budget(budget);
                        (qr ? CG_QR : CG_LR)(n, a.re, a.im, wr, wi, matz, zr, zi, ierr);
                        eispack_testing::Reset_Iteration_Budget();
                        return ierr;
                    };
                    std::vector<double> wr0(n, 7.0), wi0(n, 7.0), wr(n, 7.0), wi(n, 7.0);
                    Col_Matrix<double> zr0(n, n, 7.0), zi0(n, n, 7.0), zr(n, n, 7.0), zi(n, n, 7.0);
                    const int32_t ierr0 = run(0, wr0, wi0, zr0, zi0);
                    // The comparison is about failures, so a budget that let the run succeed would
                    // prove nothing here.
                    ASSERT_NE(ierr0, 0);
                    EXPECT_EQ(run(p, wr, wi, zr, zi), ierr0) << qr << matz << p;
                    int unwritten = 0;
                    for (int i = 0; i < n; ++i) {
                        unwritten += wr0[i] == 7.0;
                        // The 7 marks a value that was never found: it must stay 7 and not become
                        // 7 * 2^p. Values that were found must be the reference times 2^p exactly.
                        EXPECT_EQ(wr[i], wr0[i] == 7.0 ? 7.0 : std::ldexp(wr0[i], p)) << qr << matz << p << i;
                        EXPECT_EQ(wi[i], wi0[i] == 7.0 ? 7.0 : std::ldexp(wi0[i], p)) << qr << matz << p << i;
                    }
                    if (budget == 0) {
                        EXPECT_EQ(unwritten, n) << qr << matz << p;  // nothing found
                    }
                    // Scaling a matrix does not change its eigenvectors, so they are compared with
                    // the reference as they are.
                    EXPECT_EQ(std::memcmp(zr.data(), zr0.data(), zr.size() * sizeof(double)), 0);
                    EXPECT_EQ(std::memcmp(zi.data(), zi0.data(), zi.size() * sizeof(double)), 0);
                }
}

TEST_F(Eispack, ArgumentCheckChangesNothing) {
    const int n = 4;
    Cmat a = Random_Complex(n, 9);
    const Cmat keep = a;
    std::vector<double> wr(n, 1), wi(n, 1);
    // ZR has three columns where order 4 needs four. It is the one wrong argument, so the message
    // has to name it.
    Col_Matrix<double> zr(n, n - 1, 7.0), zi(n, n, 7.0);
    int32_t ierr = 0;
    CG_QR(n, a.re, a.im, wr, wi, true, zr, zi, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" CG_QR - Fatal error!: ZR too small for the order"));
    // The check runs before any work, so the matrix and the values are still those given to the
    // call.
    EXPECT_TRUE(a.re == keep.re && a.im == keep.im);
    EXPECT_EQ(wr, std::vector<double>(n, 1));
    // Without vectors the eigenvector arrays are not needed.
    CG_LR(n, a.re, a.im, wr, wi, false, zr, zi, ierr);
    EXPECT_EQ(ierr, 0);

    // Each case wraps its call in a function that returns the error code, so routines with
    // different argument lists fit into one table.
    struct Case {
        std::string message;
        std::function<int32_t()> call;
    };
    std::vector<double> shortv(n - 1), scale(n, 1.0), d(n), e(n);
    Col_Matrix<double> sq(n, n), tau(2, n);
    std::vector<int32_t> inter(n, 0);
    // The functions hold references to the arrays above, so these must outlive the table. CORTH,
    // HTRIDI and the back transformation have no ierr; their functions return the expected code
    // themselves, and the message alone is tested. The entry scale[0] = n + 1 is put back to 1
    // after its call.
    const Case cases[] = {
        {" TQL2 - Fatal error!: Z too small for the order",
         [&] { int32_t r = 0; TQL2(n, d, e, zr, r); return r; }},
        {" TQLRAT - Fatal error!: E2 too small for the order",
         [&] { int32_t r = 0; TQLRAT(n, d, shortv, r); return r; }},
        {" CORTH - Fatal error!: IGH out of range for the order",
         [&] { CORTH(n, 1, n + 1, sq, sq, d, e); return Eispack_Argument_Error; }},
        {" COMPLEX_BALANCE_BACK_TRANSFORM - Fatal error!: SCALE out of range for the order",
         [&] { scale[0] = n + 1; COMPLEX_BALANCE_BACK_TRANSFORM(n, 2, 3, scale, n, sq, sq); scale[0] = 1;
               return Eispack_Argument_Error; }},
        {" COMLR2 - Fatal error!: INTERCHANGES out of range for the order",
         [&] { int32_t r = 0; COMLR2(n, 1, n, inter, sq, sq, wr, wi, sq, sq, r); return r; }},
        {" CINVIT - Fatal error!: SELECT too small for the order",
         [&] { int32_t r = 0, m = 0; CINVIT(n, sq, sq, wr, wi, Eis_Sel(), n, m, sq, sq, r); return r; }},
        {" HTRIDI - Fatal error!: TAU too small for the order",
         [&] { Col_Matrix<double> t1(1, n); HTRIDI(n, sq, sq, d, e, e, t1); return Eispack_Argument_Error; }},
        {" CH3 - Fatal error!: W too small for the order",
         [&] { int32_t r = 0; CH3(n, sq, shortv, false, sq, sq, r); return r; }},
    };
    for (const auto& c : cases) {
        // Clearing the message makes sure that a case which reports nothing cannot pass with the
        // text of the one before.
        Legacy_Eispack_Message = "";
        EXPECT_EQ(c.call(), Eispack_Argument_Error) << c.message;
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
    }
}

// ---- Hessenberg reductions ----------------------------------------------------------

// Q from CORTB applied to the identity; checks Q^H Q = I and Q^H A Q = H.
TEST_F(Eispack, UnitaryReductionIdentities) {
    // Order 3 is the smallest with something to reduce, since a block of two rows is already in
    // Hessenberg form.
    for (int n : {3, 6, 12}) {
        const Cmat a = Random_Complex(n, 10 + n);
        Cmat h = a;
        std::vector<double> ortr(n, 5.0), orti(n, 5.0);
        CORTH(n, 1, n, h.re, h.im, ortr, orti);
        Cmat q(n);
        for (int i = 1; i <= n; ++i) q.set(i, i, 1);
        // CORTB needs what CORTH left below the subdiagonal of h together with ortr and orti, so h
        // has to be handed over as it is.
        CORTB(n, 1, n, h.re, h.im, ortr, orti, n, q.re, q.im);
        const double scale = Max_Abs(a);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) {
                cplx qq = 0, qaq = 0;
                for (int k = 1; k <= n; ++k) {
                    qq += std::conj(q(k, i)) * q(k, j);
                    cplx aq = 0;
                    for (int l = 1; l <= n; ++l) aq += a(k, l) * q(l, j);
                    qaq += std::conj(q(k, i)) * aq;
                }
                EXPECT_NEAR(std::abs(qq - cplx(i == j ? 1 : 0)), 0, 20 * n * kEps);
                // Below the subdiagonal, h holds the reflectors and not elements of H. Those
                // places are compared with 0, the value they stand for.
                const cplx want = i > j + 1 ? cplx(0) : h(i, j);
                EXPECT_NEAR(std::abs(qaq - want), 0, 50 * n * kEps * scale) << n << " " << i << "," << j;
            }
    }
}

TEST_F(Eispack, UnitaryReductionPinnedBlocks) {
    const int n = 5;
    // Upper triangular: nothing changes, the record is zero.
    Cmat t = Random_Complex(n, 20);
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) t.set(i, j, 0);
    Cmat keep = t;
    std::vector<double> ortr(n, 5.0), orti(n, 5.0);
    CORTH(n, 1, n, t.re, t.im, ortr, orti);
    EXPECT_TRUE(t.re == keep.re && t.im == keep.im);
    // Steps run from 2 to n - 1, so these are the entries that are written. A zero marks a step
    // that was skipped, and CORTB must then leave the matrix z alone.
    for (int m = 2; m <= n - 1; ++m) EXPECT_EQ(ortr[m - 1], 0.0);
    Cmat z = Random_Complex(n, 21);
    Cmat zkeep = z;
    CORTB(n, 1, n, t.re, t.im, ortr, orti, n, z.re, z.im);
    EXPECT_TRUE(z.re == zkeep.re && z.im == zkeep.im);
    // Already Hessenberg with a non-zero subdiagonal: each step m negates
    // row and column m, so the whole is S H S with S = diag(1, -1, ..., -1, 1):
    // the diagonal keeps its values, (2,1) and (n,n-1) change sign.
    Cmat hs = Random_Complex(n, 22);
    for (int j = 1; j <= n; ++j)
        for (int i = j + 2; i <= n; ++i) hs.set(i, j, 0);
    Cmat hkeep = hs;
    CORTH(n, 1, n, hs.re, hs.im, ortr, orti);
    // These are the diagonal entries of S: step m negates row and column m for m = 2 to n - 1, so
    // the first and last stay positive.
    auto sgn = [&](int i) { return i == 1 || i == n ? 1.0 : -1.0; };
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= std::min(j + 1, n); ++i)
            EXPECT_NEAR(std::abs(hs(i, j) - sgn(i) * sgn(j) * hkeep(i, j)), 0, 1e-14) << i << "," << j;
    for (int m = 2; m <= n - 1; ++m) {
        // The record is twice the element below the diagonal as step m finds it. Step 2 finds it
        // as given. For m = 3 and above, the step before has already negated column m - 1, hence
        // the minus sign.
        EXPECT_NEAR(ortr[m - 1], 2 * hkeep.re(m, m - 1) * (m == 2 ? 1 : -1), 1e-14);
        EXPECT_NEAR(orti[m - 1], 2 * hkeep.im(m, m - 1) * (m == 2 ? 1 : -1), 1e-14);
    }
    // Fewer than three rows in the block: nothing is written.
    std::vector<double> o2(2, 5.0), p2(2, 5.0);
    Cmat small = Random_Complex(2, 23), skeep = small;
    CORTH(2, 1, 2, small.re, small.im, o2, p2);
    EXPECT_TRUE(small.re == skeep.re && o2[0] == 5.0 && p2[1] == 5.0);
}

TEST_F(Eispack, EliminationReductionIdentity) {
    const int n = 7;
    const Cmat a = Random_Complex(n, 30);
    Cmat h = a;
    std::vector<int32_t> inter(n, -1);
    COMPLEX_ELIMINATION_HESSENBERG(n, 1, n, h.re, h.im, inter);
    Cmat z(n);
    for (int i = 1; i <= n; ++i) z.set(i, i, 1);
    // Applied to the identity, this gives the matrix Z of the elimination. It is not unitary, so
    // the test compares A Z with Z H and needs no inverse.
    COMPLEX_ELIMINATION_BACK_TRANSFORM(n, 1, n, h.re, h.im, inter, n, z.re, z.im);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            cplx az = 0, zh = 0;
            for (int k = 1; k <= n; ++k) {
                az += a(i, k) * z(k, j);
                // Elements further down than the subdiagonal are the stored multipliers of the
                // elimination and count as 0 in H.
                zh += z(i, k) * (k > j + 1 ? cplx(0) : h(k, j));
            }
            EXPECT_NEAR(std::abs(az - zh), 0, 1e-13) << i << "," << j;
        }
    // The pivot for step m is looked for from row m downward, so the row noted for it can be m
    // itself but never one above it.
    for (int m = 2; m <= n - 1; ++m) EXPECT_TRUE(inter[m - 1] >= m && inter[m - 1] <= n);
    // igh - low < 2: nothing changes and interchanges is not written.
    std::vector<int32_t> i2(2, -1);
    Cmat b = Random_Complex(2, 31), bkeep = b;
    COMPLEX_ELIMINATION_HESSENBERG(2, 1, 2, b.re, b.im, i2);
    EXPECT_TRUE(b.re == bkeep.re && i2[0] == -1 && i2[1] == -1);
}

// ---- the LR and QR routines on pinned inputs -------------------------------------------

TEST_F(Eispack, OrderOneAndZeroMatrix) {
    for (int n : {1, 4}) {
        // Two matrices share the loop: the single element 3 - 4i for order 1 and the zero matrix
        // for order 4.
        const bool zero = n > 1;
        Cmat a(n);
        if (!zero) a.set(1, 1, {3, -4});
        for (int which = 0; which < 4; ++which) {
            Cmat h = a;
            std::vector<double> wr(n, 9), wi(n, 9), ortr(n, 0.0), orti(n, 0.0);
            std::vector<int32_t> inter(n);
            // COMLR2 reads the row exchanges of an earlier elimination, so inter(i) = i says that
            // no row was moved. In the same way, the zeros in ortr and orti tell COMQR2 that there
            // are no reflectors.
            for (int i = 1; i <= n; ++i) inter[i - 1] = i;
            Col_Matrix<double> zr(n, n, 7.0), zi(n, n, 7.0);
            int32_t ierr = -1;
            if (which == 0) COMLR2(n, 1, n, inter, h.re, h.im, wr, wi, zr, zi, ierr);
            if (which == 1) COMQR2(n, 1, n, ortr, orti, h.re, h.im, wr, wi, zr, zi, ierr);
            if (which == 2) CG_LR(n, h.re, h.im, wr, wi, true, zr, zi, ierr);
            if (which == 3) CG_QR(n, h.re, h.im, wr, wi, true, zr, zi, ierr);
            EXPECT_EQ(ierr, 0);
            for (int i = 1; i <= n; ++i) {
                // There is nothing to iterate on in either matrix, so the values have to be the
                // diagonal exactly and the vectors the identity.
                EXPECT_EQ(wr[i - 1], a.re(i, i)) << which;
                EXPECT_EQ(wi[i - 1], a.im(i, i)) << which;
                for (int j = 1; j <= n; ++j) {
                    EXPECT_EQ(zr(i, j), i == j ? 1.0 : 0.0) << which;
                    EXPECT_EQ(zi(i, j), 0.0) << which;
                }
            }
            if (which == 0 && !zero) {
                EXPECT_EQ(h.re(1, 1), 7.0);  // |3| + |-4|
            }
        }
    }
}

TEST_F(Eispack, QrVectorsOfZeroEigenvalueAtTheTop) {
    // An isolated zero eigenvalue in the first row and a zero eigenvalue
    // first in the block: their vectors must not vanish.
    const int n = 4;
    for (int low_one : {0, 1}) {
        Cmat a = Random_Complex(n, 40);
        // In the first form column 1 is zero, in the second row 1 is. Both make the matrix
        // singular, so 0 is an eigenvalue, but they lead the solver there by different ways.
        if (low_one) {
            a.set(1, 1, 0);
            for (int i = 2; i <= n; ++i) a.set(i, 1, 0);
        } else {
            a.set(1, 1, 0);
            for (int j = 2; j <= n; ++j) a.set(1, j, 0);
            for (int i = 2; i <= n; ++i) a.set(i, 1, {0.5 * i, 1.0});
        }
        // The driver overwrites its matrix, and the residual below needs the given one.
        Cmat h = a;
        std::vector<double> wr(n), wi(n);
        Col_Matrix<double> zr(n, n), zi(n, n);
        int32_t ierr = -1;
        CG_QR(n, h.re, h.im, wr, wi, true, zr, zi, ierr);
        ASSERT_EQ(ierr, 0);
        for (int j = 1; j <= n; ++j) {
            double norm = 0, res = 0;
            for (int i = 1; i <= n; ++i) {
                norm += std::norm(cplx(zr(i, j), zi(i, j)));
                // The residual starts with -w z, and the loop adds row i of A z, so it is zero for
                // an exact pair.
                cplx r = -cplx(wr[j - 1], wi[j - 1]) * cplx(zr(i, j), zi(i, j));
                for (int k = 1; k <= n; ++k) r += a(i, k) * cplx(zr(k, j), zi(k, j));
                res += std::norm(r);
            }
            // The length is tested by itself because the next bound is relative to it and says
            // nothing about a column that has shrunk.
            EXPECT_GT(norm, 0.1) << low_one << " column " << j;
            EXPECT_LT(std::sqrt(res), 1e-13 * std::sqrt(norm) * (1 + Max_Abs(a)));
        }
    }
}

TEST_F(Eispack, ValuesWithoutVectorsAreThoseWithVectors) {
    // A negligible subdiagonal element found once may count again after the
    // shifts have moved the diagonal; without vectors the column operations
    // then had left rows above it behind. This normal matrix of eigenvalues
    // (1, 1, 1, 2, 2) gave 2 +- 2.7e-9 i by CG_LR without vectors.
    const double v[25] = {
        1.6633503367897156,    -0.010440918536981106, -0.22119453421342139, -0.38991586974999271,
        0.14915175909792422,   -0.010440918536981106, 1.0058652105578962,   -0.034647612264219273,
        0.046932287395195935,  0.048152886178864727,  -0.22119453421342139, -0.034647612264219273,
        1.3287764970678171,    -0.14283237327982132,  -0.38749702732457525, -0.38991586974999271,
        0.046932287395195935,  -0.14283237327982132,  1.5211194463759632,   0.27370761232561303,
        0.14915175909792422,   0.048152886178864727,  -0.38749702732457525, 0.27370761232561303,
        1.4808885092086082};
    std::vector<Cmat> cases;
    Cmat normal(5);
    // The matrix is symmetric, so it does not matter that data() runs down the columns while the
    // numbers are written as rows.
    for (int k = 0; k < 25; ++k) normal.re.data()[k] = v[k];
    cases.push_back(normal);
    for (unsigned seed : {60, 61, 62}) cases.push_back(Random_Complex(20, seed));
    for (const Cmat& a : cases) {
        const int n = a.re.rows();
        for (bool qr : {false, true}) {
            std::vector<double> wr(n), wi(n), vr(n), vi(n);
            Col_Matrix<double> zr(n, n), zi(n, n);
            int32_t ierr = -1, verr = -1;
            // Each call gets its own copy, since the first would leave the second a destroyed
            // matrix.
            Cmat values = a, vectors = a;
            if (qr) {
                CG_QR(n, values.re, values.im, wr, wi, false, zr, zi, ierr);
                CG_QR(n, vectors.re, vectors.im, vr, vi, true, zr, zi, verr);
            } else {
                CG_LR(n, values.re, values.im, wr, wi, false, zr, zi, ierr);
                CG_LR(n, vectors.re, vectors.im, vr, vi, true, zr, zi, verr);
            }
            ASSERT_EQ(ierr, 0);
            ASSERT_EQ(verr, 0);
            // Equality is meant exactly, in value and in order: asking for vectors may add work
            // but must not change the path that the iteration takes.
            EXPECT_EQ(wr, vr) << n << qr;
            EXPECT_EQ(wi, vi) << n << qr;
            if (n == 5)
                for (int i = 0; i < n; ++i) {
                    // Each value has to lie within 1e-14 of 1 or of 2, whichever is nearer. An
                    // error of 2.7e-9 as described above would fail by a wide margin.
                    EXPECT_LT(std::min(std::abs(cplx(wr[i] - 1, wi[i])), std::abs(cplx(wr[i] - 2, wi[i]))), 1e-14)
                        << qr;
                }
        }
    }
}

TEST_F(Eispack, LrVectorsOfJordanBlocksAndIsolatedRows) {
    // [[2, 1], [0, 2]]: the balancing isolates both rows, and the back
    // substitution divides the second vector by the tiny replacement of the
    // zero difference, then scales it down to (1, tiny). CG_LR kept the
    // identity's 1 in row 2 and gave (1, 1), residual 0.28; it now gives
    // CG_QR's vector bit for bit. Larger blocks and a triangular matrix of
    // order 40 (whose vectors the overflow control scales) likewise.
    for (int n : {2, 3, 5, 40}) {
        Cmat a(n);
        if (n == 40) {
            a = Random_Complex(n, 41);
            for (int j = 1; j <= n; ++j)
                for (int i = j + 1; i <= n; ++i) a.set(i, j, 0);
        } else {
            for (int i = 1; i <= n; ++i) {
                a.set(i, i, 2);
                // Ones above a constant diagonal make a single Jordan block, which has one
                // eigenvector direction only. All computed columns therefore point nearly the same
                // way.
                if (i > 1) a.set(i - 1, i, 1);
            }
        }
        Cmat lr = a, qr = a;
        std::vector<double> wr(n), wi(n), wr2(n), wi2(n);
        Col_Matrix<double> zr(n, n), zi(n, n), zr2(n, n), zi2(n, n);
        int32_t ierr = -1, ierr2 = -1;
        CG_LR(n, lr.re, lr.im, wr, wi, true, zr, zi, ierr);
        CG_QR(n, qr.re, qr.im, wr2, wi2, true, zr2, zi2, ierr2);
        ASSERT_EQ(ierr, 0);
        ASSERT_EQ(ierr2, 0);
        EXPECT_EQ(wr, wr2);
        EXPECT_EQ(wi, wi2);
        // The given matrices are triangular, so neither method has anything to iterate and both
        // reach the same back substitution. That is why equality can be asked for.
        EXPECT_TRUE(zr == zr2) << n;
        EXPECT_TRUE(zi == zi2) << n;
        if (n == 2) {
            EXPECT_EQ(zr(1, 2), 1.0);
            EXPECT_GT(zr(2, 2), 0.0);
            // The lower component has to be positive but no larger than about one rounding unit,
            // which separates (1, tiny) from the wrong (1, 1).
            EXPECT_LE(zr(2, 2), 2.5e-16);
        }
        for (int j = 1; j <= n; ++j) {
            double norm = 0, res = 0;
            for (int i = 1; i <= n; ++i) {
                norm += std::norm(cplx(zr(i, j), zi(i, j)));
                cplx r = -cplx(wr[j - 1], wi[j - 1]) * cplx(zr(i, j), zi(i, j));
                for (int k = 1; k <= n; ++k) r += a(i, k) * cplx(zr(k, j), zi(k, j));
                res += std::norm(r);
            }
            EXPECT_LT(std::sqrt(res), 1e-13 * std::sqrt(norm) * Max_Abs(a)) << n << " column " << j;
        }
    }
}

TEST_F(Eispack, LrVectorsOfLargeMatricesReachRoundingLevel) {
    // The LR transformations grow with the order: at n = 100 the vectors of
    // the back substitution alone had residuals of 1e-6 to 1e-4 (random
    // entries, a matrix scaled by 1e150, a companion matrix); each is now
    // improved by inverse iteration on the Hessenberg matrix.
    const int n = 100;
    // Kind 0 is the random matrix, kind 1 the same sort of matrix times 1e150, and kind 2 a matrix
    // with random numbers in the first row and ones below the diagonal.
    for (int kind = 0; kind < 3; ++kind) {
        Cmat a = Random_Complex(n, 50 + kind);
        if (kind == 1)
            for (int j = 1; j <= n; ++j)
                for (int i = 1; i <= n; ++i) a.set(i, j, 1e150 * a(i, j));
        if (kind == 2) {
            Cmat c(n);
            for (int j = 1; j <= n; ++j) c.set(1, j, a(1, j));
            for (int i = 2; i <= n; ++i) c.set(i, i - 1, 1.0);
            a = c;
        }
        // Residuals of the matrix scaled to its largest element 1 (in place
        // of |A|, which is larger), vectors to theirs.
        const double big = Max_Abs(a);
        Cmat h = a;
        std::vector<double> wr(n), wi(n);
        Col_Matrix<double> zr(n, n), zi(n, n);
        int32_t ierr = -1;
        CG_LR(n, h.re, h.im, wr, wi, true, zr, zi, ierr);
        ASSERT_EQ(ierr, 0);
        double worst = 0;
        for (int j = 1; j <= n; ++j) {
            // Each vector is divided by its largest component before squares are summed, so the
            // squares cannot overflow however the driver scaled it.
            double vbig = 0;
            for (int i = 1; i <= n; ++i) vbig = std::max(vbig, std::abs(cplx(zr(i, j), zi(i, j))));
            double norm = 0, res = 0;
            // The eigenvalue is divided by big just as the matrix is. With elements near 1e150,
            // the squares of an unscaled residual would come close to the largest double.
            const cplx w = cplx(wr[j - 1], wi[j - 1]) / big;
            for (int i = 1; i <= n; ++i) {
                const cplx v = cplx(zr(i, j), zi(i, j)) / vbig;
                norm += std::norm(v);
                cplx r = -w * v;
                for (int k = 1; k <= n; ++k) r += a(i, k) / big * cplx(zr(k, j), zi(k, j)) / vbig;
                res += std::norm(r);
            }
            // The largest relative residual over all columns is kept, so one poor vector among the
            // hundred is enough to fail.
            worst = std::max(worst, std::sqrt(res / norm));
        }
        EXPECT_LT(worst, 1e-12) << kind;  // relative to max |a(i, j)| <= |A|
    }
}

// ---- inverse iteration ---------------------------------------------------------------

TEST_F(Eispack, CinvitCodes) {
    auto select_of = [](std::initializer_list<int> picks, int n) {
        // The parentheses after new set all flags to false. A std::vector<bool> would not do, as
        // it cannot supply a pointer to bool, and the owner must live as long as the Eis_Sel made
        // from it.
        std::unique_ptr<bool[]> s(new bool[n]());
        for (int k : picks) s[k - 1] = true;
        return s;
    };
    // uk = 1 with the exact eigenvalue: a single pass gives (1, 0, ...).
    const int n = 3;
    Cmat t = Random_Complex(n, 50);
    for (int j = 1; j <= n; ++j)
        for (int i = j + 1; i <= n; ++i) t.set(i, j, 0);
    std::vector<double> wr(n), wi(n);
    for (int i = 1; i <= n; ++i) {
        // The eigenvalues of a triangular matrix are its diagonal elements, so exact values are
        // known without calling a solver.
        wr[i - 1] = t.re(i, i);
        wi[i - 1] = t.im(i, i);
    }
    Col_Matrix<double> zr(n, 2, 7.0), zi(n, 2, 7.0);
    int32_t m = -1, ierr = -1;
    auto s1 = select_of({1}, n);
    CINVIT(n, t.re, t.im, wr, wi, Eis_Sel(s1.get(), n), 2, m, zr, zi, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(zr(1, 1), 1.0);
    EXPECT_EQ(zi(1, 1), 0.0);
    EXPECT_EQ(zr(2, 1), 0.0);
    // One vector was selected and two columns were given: the second column must keep its 7.
    EXPECT_EQ(zr(1, 2), 7.0);
    // A shift far from the eigenvalue: no growth in the one pass, -k and a
    // zero column.
    std::vector<double> far = wr;
    // With the first eigenvalue moved by 100, no vector can be found for it. The code is then -k
    // with k = 1, and m still counts the column, which is set to zero.
    far[0] += 100;
    CINVIT(n, t.re, t.im, far, wi, Eis_Sel(s1.get(), n), 2, m, zr, zi, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(m, 1);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(zr(i, 1), 0.0);
    // More selected than columns: -(2n + 1) without an earlier failure, and
    // -(k + n) after the failure of k.
    auto s3 = select_of({1, 2, 3}, n);
    CINVIT(n, t.re, t.im, wr, wi, Eis_Sel(s3.get(), n), 2, m, zr, zi, ierr);
    // For n = 3 this is -7. The two columns that exist are filled before the lack of a third is
    // reported, so m is 2.
    EXPECT_EQ(ierr, -(2 * n + 1));
    EXPECT_EQ(m, 2);
    CINVIT(n, t.re, t.im, far, wi, Eis_Sel(s3.get(), n), 2, m, zr, zi, ierr);
    // With k = 1 failed and too few columns as well, the code is -(1 + 3) = -4, so a caller can
    // tell both conditions from one number.
    EXPECT_EQ(ierr, -(1 + n));
    EXPECT_EQ(m, 2);
    // Nothing selected: nothing written.
    auto s0 = select_of({}, n);
    Col_Matrix<double> untouched(n, 2, 7.0);
    // The same array serves as both parts, which is harmless here because nothing may be written
    // to it.
    CINVIT(n, t.re, t.im, wr, wi, Eis_Sel(s0.get(), n), 2, m, untouched, untouched, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(m, 0);
    EXPECT_TRUE(untouched == Col_Matrix<double>(n, 2, 7.0));
}

// ---- the tridiagonal similarity back transformation --------------------------------------

TEST_F(Eispack, NonsymmetricTridiagonalBackTransform) {
    const int n = 6;
    // The three columns hold the band by rows: t(i,1) is left of the diagonal, t(i,2) on it, and
    // t(i,3) right of it. The corners t(1,1) and t(n,3) lie outside the matrix.
    Col_Matrix<double> t(n, 3);
    std::mt19937_64 gen(60);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    for (int i = 1; i <= n; ++i) {
        t(i, 2) = u(gen) - 1.25;
        if (i > 1) t(i, 1) = u(gen);
        if (i < n) t(i, 3) = u(gen);
    }
    std::vector<double> d(n), e(n), esym(n);
    for (int i = 1; i <= n; ++i) {
        d[i - 1] = t(i, 2);
        // The symmetric matrix with the same eigenvalues has the square root of the product of
        // both neighbours beside its diagonal. Numbers from 0.5 to 2 keep that product positive,
        // without which no such matrix exists.
        if (i > 1) esym[i - 1] = std::sqrt(t(i, 1) * t(i - 1, 3));
    }
    // TQL2 gets a copy because the elements are needed again for the back transformation.
    e = esym;
    Col_Matrix<double> z(n, n);
    for (int i = 1; i <= n; ++i) z(i, i) = 1;
    int32_t ierr = -1;
    TQL2(n, d, e, z, ierr);
    ASSERT_EQ(ierr, 0);
    std::vector<double> f = esym;
    NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(n, t, f, n, z, ierr);
    EXPECT_EQ(ierr, 0);
    // The routine replaces the elements given in f by the factors for the rows, and the first of
    // these is 1.
    EXPECT_EQ(f[0], 1.0);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            // Row i of T z has at most three terms, and the first and last rows have one fewer. It
            // must equal the eigenvalue times z(i, j) for the matrix as given, not for the
            // symmetric one.
            double tz = t(i, 2) * z(i, j);
            if (i > 1) tz += t(i, 1) * z(i - 1, j);
            if (i < n) tz += t(i, 3) * z(i + 1, j);
            EXPECT_NEAR(tz, d[j - 1] * z(i, j), 1e-13);
        }
    // e(i) = 0 while the product is not: 2n + i, z unchanged.
    std::vector<double> bad = esym;
    // Index 3 is element 4, so the expected code is 2 * 6 + 4 = 16. The offset of 2n sets this
    // failure apart from other codes.
    bad[3] = 0;
    Col_Matrix<double> zkeep = z;
    NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(n, t, bad, n, z, ierr);
    EXPECT_EQ(ierr, 2 * n + 4);
    EXPECT_TRUE(z == zkeep);
    // Both factors zero: the factor is 1. m = 0: e untouched.
    Col_Matrix<double> t2 = t;
    // The elements t(4,1) and t(3,3) are the two neighbours whose product belongs to row 4. With
    // both at zero the matrix falls into two parts there, and a zero in bad is no longer a
    // contradiction.
    t2(4, 1) = 0;
    t2(3, 3) = 0;
    NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(n, t2, bad, n, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(bad[3], 1.0);
    std::vector<double> e0 = esym;
    // With no vectors to transform, even the factors are not worked out, so e0 keeps its elements.
    NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(n, t, e0, 0, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(e0, esym);
}

// ---- threads ---------------------------------------------------------------------------

// Every output of the parallel routines, from one run.
std::vector<double> Parallel_Outputs(int n) {
    std::vector<double> out;
    auto add = [&](const double* p, std::size_t k) { out.insert(out.end(), p, p + k); };
    // One factor is converted first, so that the product is formed as size_t and not as int.
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    {
        Cmat a = Random_Complex(n, 70);
        std::vector<double> ortr(n), orti(n);
        CORTH(n, 1, n, a.re, a.im, ortr, orti);
        add(a.re.data(), nn);
        add(a.im.data(), nn);
        Cmat q(n);
        for (int i = 1; i <= n; ++i) q.set(i, i, 1);
        // CORTB gets copies of the record, so that COMQR2 further down starts from the values as
        // CORTH left them.
        std::vector<double> o2 = ortr, p2 = orti;
        CORTB(n, 1, n, a.re, a.im, o2, p2, n, q.re, q.im);
        add(q.re.data(), nn);
        add(q.im.data(), nn);
        std::vector<double> wr(n), wi(n);
        Col_Matrix<double> zr(n, n), zi(n, n);
        int32_t ierr = -1;
        COMQR2(n, 1, n, ortr, orti, a.re, a.im, wr, wi, zr, zi, ierr);
        // This check runs at every thread count, so a solver that fails alike in both runs is
        // still noticed.
        EXPECT_EQ(ierr, 0);
        add(wr.data(), n);
        add(wi.data(), n);
        add(zr.data(), nn);
        add(zi.data(), nn);
    }
    {
        Cmat a = Random_Complex(n, 71);
        std::vector<double> wr(n), wi(n);
        Col_Matrix<double> zr(n, n), zi(n, n);
        int32_t ierr = -1;
        CG_QR(n, a.re, a.im, wr, wi, true, zr, zi, ierr);
        EXPECT_EQ(ierr, 0);
        add(wr.data(), n);
        add(zr.data(), nn);
        add(zi.data(), nn);
    }
    {
        const Cmat h = Random_Hermitian(n, 72);
        Cmat a = h;
        std::vector<double> d(n), e(n), e2(n);
        Col_Matrix<double> tau(2, n);
        HTRIDI(n, a.re, a.im, d, e, e2, tau);
        add(d.data(), n);
        add(e.data(), n);
        add(e2.data(), n);
        add(tau.data(), 2 * n);
        Col_Matrix<double> zr(n, n), zi(n, n);
        // HTRIBK on the identity gives the whole unitary matrix of the reduction, so a difference
        // in any reflector would show.
        for (int i = 1; i <= n; ++i) zr(i, i) = 1;
        HTRIBK(n, a.re, a.im, tau, n, zr, zi);
        add(zr.data(), nn);
        add(zi.data(), nn);
        std::vector<double> w(n);
        int32_t ierr = -1;
        Cmat b = h;
        CH(n, b.re, b.im, w, true, zr, zi, ierr);
        EXPECT_EQ(ierr, 0);
        add(w.data(), n);
        add(zr.data(), nn);
        add(zi.data(), nn);
        // The same Hermitian matrix goes through CH and CH3, which adds the results of the packed
        // routines to the comparison.
        Col_Matrix<double> p = Packed(h);
        CH3(n, p, w, true, zr, zi, ierr);
        EXPECT_EQ(ierr, 0);
        add(w.data(), n);
        add(zr.data(), nn);
        add(zi.data(), nn);
    }
    {
        Cmat a = Random_Complex(n, 73), h = a;
        std::vector<double> ortr(n), orti(n), wr(n), wi(n);
        CORTH(n, 1, n, h.re, h.im, ortr, orti);
        // COMQR destroys the matrix it works on, while CINVIT needs the Hessenberg matrix that
        // belongs to these values. The iteration therefore runs on the copy hh.
        Cmat hh = h;
        int32_t ierr = -1;
        COMQR(n, 1, n, hh.re, hh.im, wr, wi, ierr);
        EXPECT_EQ(ierr, 0);
        std::unique_ptr<bool[]> sel(new bool[n]());
        // Taking every seventh vector leaves gaps in the selection, so column numbers in the
        // result differ from eigenvalue numbers.
        for (int k = 1; k <= n; k += 7) sel[k - 1] = true;
        Col_Matrix<double> zr(n, n), zi(n, n);
        int32_t m = 0;
        CINVIT(n, h.re, h.im, wr, wi, Eis_Sel(sel.get(), n), n, m, zr, zi, ierr);
        add(zr.data(), nn);
        add(zi.data(), nn);
        // The real parts are added after CINVIT has had them, so any change it makes to them is
        // compared as well.
        add(wr.data(), n);
    }
    return out;
}

TEST_F(Eispack, ParallelLoopsGiveOneThreadResults) {
    for (int n : {64, 200}) {
        omp_set_num_threads(1);
        const auto one = Parallel_Outputs(n);
        // The input is built from fixed seeds, so the thread count is the one thing that differs
        // between the two runs. TearDown puts the earlier count back.
        omp_set_num_threads(4);
        const auto four = Parallel_Outputs(n);
        // The sizes must agree before the loop, which indexes both lists by the length of the
        // first.
        ASSERT_EQ(one.size(), four.size());
        // Bytes are compared, so even a last digit or the sign of a zero counts. The differences
        // are added up and tested once, which gives one message per order and not one for each
        // number.
        std::size_t differ = 0;
        for (std::size_t k = 0; k < one.size(); ++k)
            if (std::memcmp(&one[k], &four[k], sizeof(double)) != 0) ++differ;
        EXPECT_EQ(differ, 0u) << "order " << n;
    }
}

}  // namespace
