// The real general half of the eigen-solver module: PYTHAG, balancing, the
// two Hessenberg reductions with their accumulations, HQR/HQR2 and the
// drivers RG_ELM and RG_ORT: pinned values, step identities, failures and
// one-thread results on several threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "legacy/eigen_complex/eispack_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The record's text is compared at a fixed width of 150 characters, so the expected message is
// filled with blanks. The text may not exceed 150 characters, since the unsigned subtraction would
// wrap round to a huge count.
std::string Padded(const std::string& text) { return text + std::string(150 - text.size(), ' '); }

// Lets a matrix be written as it is read, row by row, although it is stored by columns. The list
// must hold n * n values; its length is not checked.
Col_Matrix<double> Rows(int n, std::initializer_list<double> by_rows) {
    Col_Matrix<double> a(n, n);
    auto it = by_rows.begin();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = *it++;
    return a;
}

// The seed fixes the generator's sequence, but the standard leaves the algorithm of
// normal_distribution to the library, so the entries may differ between platforms. Tests on these
// matrices therefore check identities or compare two runs, not pinned numbers.
Col_Matrix<double> Random(int n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> nd;
    Col_Matrix<double> a(n, n);
    for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = nd(gen);
    return a;
}

// Both matrices must be square of the same order, as n comes from a alone. With transpose_a the
// indices of a are swapped, giving a^T b without forming a transposed copy.
Col_Matrix<double> Product(const Col_Matrix<double>& a, const Col_Matrix<double>& b, bool transpose_a = false) {
    const int n = a.rows();
    Col_Matrix<double> c(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double s = 0;
            for (int k = 1; k <= n; ++k) s += (transpose_a ? a(k, i) : a(i, k)) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

// The thread count, the error record and the iteration budget are global, so every test starts
// from one thread and an empty record and puts the thread count and budget back at its end.
class EispackReal : public ::testing::Test {
protected:
    void SetUp() override {
        omp_set_num_threads(1);
        // A successful solver call does not clear an earlier failure, so without this a test would
        // see the record of the one before it.
        Legacy_Eispack_Error = false;
        Legacy_Eispack_Message = "";
    }
    void TearDown() override {
        // Runs also after an ASSERT has left a test early, for instance while four threads are
        // set.
        omp_set_num_threads(saved_);
        eispack_testing::Reset_Iteration_Budget();
    }
    // Initialised when the fixture is constructed, before SetUp sets one thread, so it holds the
    // count to restore.
    int saved_ = omp_get_max_threads();
    // The loops split however small the matrix (a share of 0), so that the
    // tests on several threads reach the parallel paths.
    vtlo_test::Thread_Share_Scope share_{0};
};

TEST_F(EispackReal, PythagPinnedValues) {
    EXPECT_EQ(PYTHAG(0, 0), 0.0);
    EXPECT_EQ(PYTHAG(-7.5, 0), 7.5);
    EXPECT_EQ(PYTHAG(0, -2), 2.0);
    // Doubles near 5 are about 8.9e-16 apart, so the pinned value lies two steps above 5. A
    // replacement that returned exactly 5 would fail here.
    EXPECT_EQ(PYTHAG(3, 4), 5.000000000000002);
    // The squares, 1e600 here and 1e-600 on the next line, leave the range of a double: a plain
    // sqrt(a * a + b * b) would give infinity and 0. The tolerances are scaled to the results.
    EXPECT_NEAR(PYTHAG(1e300, 1e300), 1.4142135623730946e300, 1e285);
    EXPECT_NEAR(PYTHAG(1e-300, 1e-300), 1.4142135623730951e-300, 1e-314);
    // The exact result exceeds 1 by about 5e-19, far less than half a step at 1, so it rounds to
    // 1.
    EXPECT_EQ(PYTHAG(1e-9, 1), 1.0);
    EXPECT_NEAR(PYTHAG(0.75, 1), 1.25, 1e-15);
    EXPECT_TRUE(std::isnan(PYTHAG(kNaN, 1)));
    EXPECT_TRUE(std::isinf(PYTHAG(HUGE_VAL, 1)));
}

TEST_F(EispackReal, BalancPinnedCases) {
    // BALANC works in place, so in is overwritten and then compared with out. In the second case
    // the factors {16, 1} divide row 1 by 16 and multiply column 1 by 16: 256 becomes 16, 1
    // becomes 16, the diagonal stays. In the third, row 1 has no off-diagonal element, so it is
    // exchanged with row 3 and igh drops to 2; scale(3) = 1 then records the exchange partner, not
    // a factor.
    struct Case {
        int n;
        Col_Matrix<double> in, out;
        int low, igh;
        std::vector<double> scale;
    } cases[] = {
        {1, Rows(1, {5}), Rows(1, {5}), 1, 1, {1}},
        {2, Rows(2, {1, 256, 1, 1}), Rows(2, {1, 16, 16, 1}), 1, 2, {16, 1}},
        {3, Rows(3, {1, 0, 0, 2, 3, 4, 5, 6, 7}), Rows(3, {7, 6, 5, 4, 3, 2, 0, 0, 1}), 1, 2, {1, 1, 1}},
        {3, Rows(3, {1, 2, 3, 0, 4, 5, 0, 0, 6}), Rows(3, {1, 2, 3, 0, 4, 5, 0, 0, 6}), 1, 1, {1, 2, 3}},
        {2, Rows(2, {1, 2, 3, 4}), Rows(2, {1, 2, 3, 4}), 1, 2, {1, 1}},
        // Row 1's scaled norm and 16 times its norm overflow (the loop that
        // divided that infinity never ended): row 1 is left alone, row 2
        // balanced.
        {2, Rows(2, {0, 1.5e307, 8e305, 0}), Rows(2, {0, 1.5e307 / 16, 8e305 * 16, 0}), 1, 2, {1, 0.0625}},
    };
    for (auto& c : cases) {
        std::vector<double> scale(c.n, -1);
        int32_t low = 0, igh = 0;
        BALANC(c.n, c.in, low, igh, scale);
        // Exact equality is possible because the factors are powers of two, which change only the
        // exponents here.
        EXPECT_TRUE(c.in == c.out) << c.n;
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(igh, c.igh);
        EXPECT_EQ(scale, c.scale);
    }
    // BALBAK with low = igh undoes only the interchanges.
    std::vector<double> scale{3, 2, 3};
    Col_Matrix<double> z = Rows(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    BALBAK(3, 2, 2, scale, 3, z);
    EXPECT_TRUE(z == Rows(3, {7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST_F(EispackReal, ReductionIdentities) {
    const int n = 8;
    const Col_Matrix<double> a = Random(n, 1);
    // Elimination: A Z = Z H.
    Col_Matrix<double> h = a, z(n, n);
    std::vector<int32_t> iv1(n, -1);
    ELMHES(n, 1, n, h, iv1);
    ELTRAN(n, 1, n, h, iv1, z);
    // Below the subdiagonal h still holds the multipliers ELTRAN needed, which are no part of the
    // Hessenberg matrix. They are zeroed in a copy before the product is formed.
    Col_Matrix<double> hh = h;
    for (int j = 1; j <= n; ++j)
        for (int i = j + 2; i <= n; ++i) hh(i, j) = 0;
    Col_Matrix<double> az = Product(a, z), zh = Product(z, hh);
    for (std::size_t k = 0; k < az.size(); ++k) EXPECT_NEAR(az.data()[k], zh.data()[k], 1e-13);
    // Reflections: Z orthogonal and Z^T A Z = H; ORTBAK on I gives the same Z.
    Col_Matrix<double> g = a, q(n, n);
    std::vector<double> ort(n, 9.0);
    ORTHES(n, 1, n, g, ort);
    // ORTRAN alters the ort it is given, and ORTBAK below needs the values ORTHES left.
    std::vector<double> ort2 = ort;
    ORTRAN(n, 1, n, g, ort, q);
    // The zeroing must not touch g itself, because ORTBAK still reads the reflections stored below
    // its subdiagonal.
    Col_Matrix<double> gh = g;
    for (int j = 1; j <= n; ++j)
        for (int i = j + 2; i <= n; ++i) gh(i, j) = 0;
    Col_Matrix<double> qtq = Product(q, q, true), qtaq = Product(q, Product(a, q), true);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            EXPECT_NEAR(qtq(i, j), i == j ? 1.0 : 0.0, 1e-14);
            EXPECT_NEAR(qtaq(i, j), gh(i, j), 1e-13);
        }
    Col_Matrix<double> ib(n, n);
    for (int i = 1; i <= n; ++i) ib(i, i) = 1;
    ORTBAK(n, 1, n, g, ort2, n, ib);
    for (std::size_t k = 0; k < q.size(); ++k) EXPECT_NEAR(ib.data()[k], q.data()[k], 1e-15);
    // igh - low < 2: ELMHES clears iv1 only, ORTHES writes nothing, the
    // accumulations give the identity.
    Col_Matrix<double> b = Random(2, 2), bkeep = b, zb(2, 2, 7.0);
    std::vector<int32_t> iv(2, 5);
    std::vector<double> o(2, 5.0);
    ELMHES(2, 1, 2, b, iv);
    EXPECT_EQ(iv, (std::vector<int32_t>{0, 0}));
    ORTHES(2, 1, 2, b, o);
    EXPECT_TRUE(b == bkeep);
    EXPECT_EQ(o, (std::vector<double>{5, 5}));
    ORTRAN(2, 1, 2, b, o, zb);
    EXPECT_TRUE(zb == Rows(2, {1, 0, 0, 1}));
}

TEST_F(EispackReal, HqrPinnedCases) {
    // The 2 x 2 values follow from trace and determinant: {0, -1, 1, 0} has 0 and 1, giving +i and
    // -i with the positive imaginary part first; {1, 1, 1, 1} has 2 and 0, giving 2 and 0. The
    // third matrix has a double value 1 with one eigenvector, where a perturbation of rounding
    // size could split the pair by about 1e-8, far outside the tolerance.
    struct Case {
        Col_Matrix<double> h;
        std::vector<double> wr, wi;
    } cases[] = {
        {Rows(2, {0, -1, 1, 0}), {0, 0}, {1, -1}},
        {Rows(2, {1, 1, 1, 1}), {2, 0}, {0, 0}},
        {Rows(2, {1, 0, 1, 1}), {1, 1}, {0, 0}},
        {Rows(3, {1, 2, 3, 0, 4, 5, 0, 0, 6}), {1, 4, 6}, {0, 0, 0}},
        {Rows(1, {-3}), {-3}, {0}},
    };
    for (auto& c : cases) {
        const int n = c.h.rows();
        for (bool vectors : {false, true}) {
            // The routines overwrite h, so each run needs a fresh copy.
            Col_Matrix<double> h = c.h, z(n, n);
            // HQR2 multiplies its transformations into z, so z must start as the identity to give
            // the vectors of h itself.
            for (int i = 1; i <= n; ++i) z(i, i) = 1;
            std::vector<double> wr(n), wi(n);
            int32_t ierr = -1;
            if (vectors)
                HQR2(n, 1, n, h, wr, wi, z, ierr);
            else
                HQR(n, 1, n, h, wr, wi, ierr);
            EXPECT_EQ(ierr, 0);
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(wr[i], c.wr[i], 1e-15) << n << " " << i;
                EXPECT_NEAR(wi[i], c.wi[i], 1e-15) << n << " " << i;
            }
        }
    }
    // The eigenvector of +i of the quarter turn is (-1, i).
    Col_Matrix<double> h = Rows(2, {0, -1, 1, 0}), z = Rows(2, {1, 0, 0, 1});
    std::vector<double> wr(2), wi(2);
    int32_t ierr = -1;
    HQR2(2, 1, 2, h, wr, wi, z, ierr);
    // A complex pair shares two columns: the first holds the real part (-1, 0), the second the
    // imaginary part (0, 1). Multiplying (-1, i) by the matrix gives (-i, -1), which is i times
    // the vector.
    EXPECT_TRUE(z == Rows(2, {-1, 0, 0, 1}));
    // All zero: no vectors formed, z unchanged.
    Col_Matrix<double> zero(3, 3), zk = Random(3, 3), keep = zk;
    std::vector<double> w3(3, 9), v3(3, 9);
    HQR2(3, 1, 3, zero, w3, v3, zk, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w3, std::vector<double>(3, 0));
    EXPECT_TRUE(zk == keep);
}

TEST_F(EispackReal, DriverPinnedCases) {
    for (int ort = 0; ort < 2; ++ort) {
        // The matrix is taken by value because the drivers work in the caller's storage.
        auto run = [&](int n, Col_Matrix<double> a, std::vector<double>& wr, std::vector<double>& wi,
                       Col_Matrix<double>& z) {
            int32_t ierr = -1;
            if (ort)
                RG_ORT(n, a, wr, wi, true, z, ierr);
            else
                RG_ELM(n, a, wr, wi, true, z, ierr);
            EXPECT_EQ(ierr, 0);
        };
        std::vector<double> wr(3), wi(3);
        Col_Matrix<double> z(3, 3);
        run(3, Rows(3, {0, -1, 0, 1, 0, 0, 0, 0, 1}), wr, wi, z);
        EXPECT_EQ(wr, (std::vector<double>{0, 0, 1}));
        EXPECT_EQ(wi, (std::vector<double>{1, -1, 0}));
        // Column 3 belongs to the real value 1, whose vector is the third unit vector; columns 1
        // and 2 hold the complex pair.
        EXPECT_EQ(z(1, 3), 0);
        EXPECT_EQ(z(2, 3), 0);
        EXPECT_EQ(z(3, 3), 1);
        std::vector<double> w1(1), v1(1);
        Col_Matrix<double> z1(1, 1);
        run(1, Rows(1, {4}), w1, v1, z1);
        EXPECT_EQ(w1[0], 4);
        EXPECT_EQ(z1(1, 1), 1);
        run(3, Rows(3, {2, 0, 0, 0, -1, 0, 0, 0, 5}), wr, wi, z);
        // The values keep the order of the diagonal, 2, -1, 5; the drivers do not sort them.
        EXPECT_EQ(wr, (std::vector<double>{2, -1, 5}));
        EXPECT_TRUE(z == Rows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }
}

TEST_F(EispackReal, DriverFailuresKeepTheRecord) {
    const int n = 5;
    struct Case {
        bool ort, matz;
        std::string message;
    } cases[] = {
        {false, false, " RG_ELM - Fatal error!: Error return from HQR"},
        {false, true, " RG_ELM - Fatal error!: Error return from HQR2"},
        {true, false, " RG_ORT: Error return from HQR"},
        {true, true, " RG_ORT: Error return from HQR2"},
    };
    for (const auto& c : cases) {
        Col_Matrix<double> a = Random(n, 4), z(n, n, 7.0);
        std::vector<double> wr(n), wi(n);
        int32_t ierr = 0;
        // No finite input exhausts the budget reliably: the test lowers it
        // to nothing, so the first eigenvalue sought fails.
        eispack_testing::Set_Iteration_Budget(0);
        if (c.ort)
            RG_ORT(n, a, wr, wi, c.matz, z, ierr);
        else
            RG_ELM(n, a, wr, wi, c.matz, z, ierr);
        eispack_testing::Reset_Iteration_Budget();
        // The values are sought from the last one upwards, so the first failure carries the
        // position n.
        EXPECT_EQ(ierr, n) << c.message;
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        // A later success leaves the record as it is.
        Col_Matrix<double> b = Random(n, 5), zb(n, n);
        RG_ORT(n, b, wr, wi, true, zb, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
    }
    // HQR2 failing: z is what the steps before BALBAK left, bit for bit.
    Col_Matrix<double> a = Random(n, 10);
    // Without a row that BALANC rescales, BALBAK would have nothing to undo, and the comparison
    // below could not tell whether the driver had called it after the failure.
    for (int j = 1; j <= n; ++j) a(1, j) *= 4096.0;  // something to balance
    Col_Matrix<double> steps = a, z(n, n), zs(n, n);
    std::vector<double> wr(n), wi(n), scale(n), ort(n);
    int32_t ierr = 0, serr = 0, low = 0, igh = 0;
    // The budget stays set for the driver and for the separate steps, so that HQR2 gives up at the
    // same point in both.
    eispack_testing::Set_Iteration_Budget(1);  // some steps, then the failure
    RG_ORT(n, a, wr, wi, true, z, ierr);
    BALANC(n, steps, low, igh, scale);
    ORTHES(n, low, igh, steps, ort);
    ORTRAN(n, low, igh, steps, ort, zs);
    HQR2(n, low, igh, steps, wr, wi, zs, serr);
    eispack_testing::Reset_Iteration_Budget();
    EXPECT_EQ(ierr, serr);
    EXPECT_NE(ierr, 0);
    // memcmp also tells 0.0 from -0.0, which == on doubles would not.
    EXPECT_EQ(std::memcmp(z.data(), zs.data(), z.size() * sizeof(double)), 0);
}

TEST_F(EispackReal, FailuresOnAScaledCopyWriteWhatTheStepsWrote) {
    // A matrix times 2^1000 or 2^-1000 is worked on as a copy brought to
    // [1/2, 1): with the budget cut short it fails as that copy does, the
    // values found come back at the matrix's scale, the others keep what the
    // caller had there (HQR leaves those of the block it was still working
    // on unwritten), and z is the copy's, bit for bit.
    const int n = 6;
    Col_Matrix<double> unit = Random(n, 21);
    double big = 0.0;
    for (std::size_t k = 0; k < unit.size(); ++k) big = std::max(big, std::fabs(unit.data()[k]));
    int e = 0;
    // frexp writes big as a fraction in [1/2, 1) times 2^e. A largest entry of 2.5 is 0.625 * 2^2,
    // so e = 2 and the scaling brings it to 0.625.
    std::frexp(big, &e);
    for (std::size_t k = 0; k < unit.size(); ++k) unit.data()[k] = std::ldexp(unit.data()[k], -e);
    for (const int budget : {0, 1})
        for (const bool ort : {false, true})
            for (const bool matz : {false, true})
                for (const int p : {1000, -1000}) {
                    // Applies the power of two to a fresh copy of unit and solves it under the
                    // shortened budget; the run with power 0 is the reference for the others.
                    auto run = [&](int power, std::vector<double>& wr, std::vector<double>& wi, Col_Matrix<double>& z) {
                        Col_Matrix<double> a = unit;
                        for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = std::ldexp(a.data()[k], power);
                        int32_t ierr = 0;
                        eispack_testing::Set_Iteration_Budget(budget);
                        (ort ? RG_ORT : RG_ELM)(n, a, wr, wi, matz, z, ierr);
                        eispack_testing::Reset_Iteration_Budget();
                        return ierr;
                    };
                    // The 7.0 marks an element that was not written, and the checks below
                    // recognise it by that value.
                    std::vector<double> wr0(n, 7.0), wi0(n, 7.0), wr(n, 7.0), wi(n, 7.0);
                    Col_Matrix<double> z0(n, n, 7.0), z(n, n, 7.0);
                    const int32_t ierr0 = run(0, wr0, wi0, z0);
                    // If the reference run succeeded, the comparisons would no longer be about
                    // failures.
                    ASSERT_NE(ierr0, 0);
                    EXPECT_EQ(run(p, wr, wi, z), ierr0) << ort << matz << p;
                    int unwritten = 0;
                    for (int i = 0; i < n; ++i) {
                        unwritten += wr0[i] == 7.0;
                        // A value found must be the reference one times 2^p. Eigenvalues of a 6 x
                        // 6 matrix with entries below 1 are at most 6 in magnitude, and 6 * 2^1000
                        // is still finite.
                        EXPECT_EQ(wr[i], wr0[i] == 7.0 ? 7.0 : std::ldexp(wr0[i], p)) << ort << matz << p << i;
                        EXPECT_EQ(wi[i], wi0[i] == 7.0 ? 7.0 : std::ldexp(wi0[i], p)) << ort << matz << p << i;
                    }
                    if (budget == 0) {
                        EXPECT_EQ(unwritten, n) << ort << matz << p;  // nothing found
                    }
                    // Scaling a matrix does not change its eigenvectors, so z is compared without
                    // a factor.
                    EXPECT_EQ(std::memcmp(z.data(), z0.data(), z.size() * sizeof(double)), 0);
                }
}

TEST_F(EispackReal, ArgumentCheck) {
    // z has the columns but only three rows, one short of the order.
    Col_Matrix<double> a = Random(4, 6), keep = a, z(3, 4);
    std::vector<double> wr(4), wi(4);
    int32_t ierr = 0;
    RG_ORT(4, a, wr, wi, true, z, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RG_ORT - Fatal error!: Z too small for the order"));
    // The check comes before any work on a, which also lets the next call use the same matrix.
    EXPECT_TRUE(a == keep);
    RG_ORT(4, a, wr, wi, false, z, ierr);  // z is not needed without vectors
    EXPECT_EQ(ierr, 0);
    Col_Matrix<double> h = Random(4, 7);
    HQR(4, 1, 5, h, wr, wi, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" HQR - Fatal error!: IGH out of range for the order"));
}

TEST_F(EispackReal, ParallelLoopsGiveOneThreadResults) {
    // Puts the reduced matrix, the reflections, the eigenvalues and the vectors into one array, so
    // that a single comparison covers the reduction alone and the whole driver.
    auto outputs = [](int n) {
        std::vector<double> out;
        Col_Matrix<double> a = Random(n, 8);
        std::vector<double> ort(n);
        ORTHES(n, 1, n, a, ort);
        out.insert(out.end(), a.data(), a.data() + a.size());
        out.insert(out.end(), ort.begin(), ort.end());
        Col_Matrix<double> b = Random(n, 9), z(n, n);
        std::vector<double> wr(n), wi(n);
        int32_t ierr = -1;
        RG_ORT(n, b, wr, wi, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        out.insert(out.end(), wr.begin(), wr.end());
        out.insert(out.end(), wi.begin(), wi.end());
        out.insert(out.end(), z.data(), z.data() + z.size());
        return out;
    };
    for (int n : {64, 200}) {
        omp_set_num_threads(1);
        const auto one = outputs(n);
        omp_set_num_threads(4);
        const auto four = outputs(n);
        ASSERT_EQ(one.size(), four.size());
        // Equality to the bit means that no loop may let the thread count change the order of a
        // rounded sum; adding partial sums per thread would generally differ in the last digits.
        EXPECT_EQ(std::memcmp(one.data(), four.data(), one.size() * sizeof(double)), 0) << n;
    }
}

TEST_F(EispackReal, InvitPinnedCases) {
    // Upper triangular 3 x 3 with equal eigenvalues 2, 2 and 5.
    Col_Matrix<double> a = Rows(3, {2, 1, 1, 0, 2, 1, 0, 0, 5});
    std::vector<double> wr{2, 2, 5}, wi{0, 0, 0};
    // std::vector<bool> packs its elements and has no bool pointer to hand to the view, hence a
    // plain array.
    std::unique_ptr<bool[]> sel(new bool[3]{true, true, false});
    Col_Matrix<double> z(3, 3, 7.0);
    int32_t m = -1, ierr = -1;
    INVIT(3, a, wr, wi, vtlo::Vec_View<bool>(sel.get(), 3), 3, m, z, ierr);
    EXPECT_EQ(ierr, 0);
    // Each selected real value takes the next free column, so two selected values fill columns 1
    // and 2 of the three offered.
    EXPECT_EQ(m, 2);
    // eigenvalue 1: uk = 1, the zero factor becomes eps3, (1, 0, 0)
    EXPECT_EQ(z(1, 1), 1);
    EXPECT_EQ(z(2, 1), 0);
    EXPECT_EQ(z(3, 1), 0);
    // the second 2 is raised by eps3 of its block (rows 1..2, norm 3)
    EXPECT_EQ(wr[1], 2 + 3 * 2.220446049250313e-16);
    EXPECT_EQ(wr[0], 2);
    EXPECT_EQ(z(1, 3), 7);  // column 3 not written
    // A value far from every eigenvalue does not grow: -k, zero column.
    std::vector<double> far{40, 2, 5};
    std::unique_ptr<bool[]> s1(new bool[3]{true, false, false});
    INVIT(3, a, far, wi, vtlo::Vec_View<bool>(s1.get(), 3), 3, m, z, ierr);
    // The code is minus the position of the value whose vector failed, here 1. The failed vector
    // still counts in m and has its column set to zero.
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(z(1, 1), 0);
    // Nothing selected, and n = 0.
    std::unique_ptr<bool[]> s0(new bool[3]());
    Col_Matrix<double> untouched(3, 3, 7.0);
    INVIT(3, a, wr, wi, vtlo::Vec_View<bool>(s0.get(), 3), 3, m, untouched, ierr);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(untouched == Col_Matrix<double>(3, 3, 7.0));
    INVIT(0, a, wr, wi, vtlo::Vec_View<bool>(s0.get(), 3), 3, m, untouched, ierr);
    EXPECT_EQ(m, 0);
}

}  // namespace
