// The generalised symmetric reductions and drivers, the QZ routines and the
// singular-value routines of the eigen-solver module: pinned small cases,
// failure codes and messages (the composite ones with their padding), the
// supported aliasing, and one-thread results on several threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "legacy/eigen_complex/eispack_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Padded(const std::string& text) { return text + std::string(150 - text.size(), ' '); }

Col_Matrix<double> Random(int m, int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> nd;
    Col_Matrix<double> a(m, n);
    for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = nd(gen);
    return a;
}

Col_Matrix<double> Symmetric(int n, unsigned seed) {
    Col_Matrix<double> r = Random(n, n, seed), a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = r(i, j) + r(j, i);
    return a;
}

// A well-conditioned positive definite matrix: R^T R + n I.
Col_Matrix<double> Definite(int n, unsigned seed) {
    Col_Matrix<double> r = Random(n, n, seed), b(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            double s = i == j ? n : 0.0;
            for (int k = 1; k <= n; ++k) s += r(k, i) * r(k, j);
            b(i, j) = s;
        }
    return b;
}

bool Same_Bits(const Col_Matrix<double>& a, const Col_Matrix<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}
bool Same_Bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class EispackGeneralised : public ::testing::Test {
protected:
    void SetUp() override {
        omp_set_num_threads(1);
        Legacy_Eispack_Error = false;
        Legacy_Eispack_Message = "";
    }
    void TearDown() override {
        eispack_testing::Reset_Ql_Iteration_Limit();
        eispack_testing::Reset_Iteration_Budget();
        omp_set_num_threads(saved_);
    }
    int saved_ = omp_get_max_threads();
    // The loops split however small the matrix (a share of 0), so that the
    // tests on several threads reach the parallel paths.
    vtlo_test::Thread_Share_Scope share_{0};
};

using Driver = void (*)(int32_t, Eis_Mat, Eis_Mat, Eis_Vec, bool, Eis_Mat, int32_t&);

TEST_F(EispackGeneralised, ReductionsOfOrderOneAndZero) {
    Col_Matrix<double> a(1, 1, 6.0), b(1, 1, 4.0);
    std::vector<double> dl(1, 7.0);
    int32_t ierr = -1;
    REDUC(1, a, b, dl, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(dl[0], 2.0);
    EXPECT_EQ(a(1, 1), 1.5);
    a(1, 1) = 6.0;
    b(1, 1) = 4.0;
    REDUC2(1, a, b, dl, ierr);
    EXPECT_EQ(a(1, 1), 24.0);
    // n = 0: nothing read or written.
    REDUC(0, a, b, dl, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(a(1, 1), 24.0);
    // The drivers at n = 1: a / b or a * b, and the vector's scale.
    struct Case {
        Driver f;
        double w, z;
    } cases[] = {{RSG, 1.5, 0.5}, {RSGAB, 24.0, 0.5}, {RSGBA, 24.0, 2.0}};
    for (const auto& c : cases) {
        Col_Matrix<double> aa(1, 1, 6.0), bb(1, 1, 4.0), z(1, 1, 7.0);
        std::vector<double> w(1);
        c.f(1, aa, bb, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], c.w);
        EXPECT_EQ(z(1, 1), c.z);
        Col_Matrix<double> z0(1, 1, 7.0);
        std::vector<double> w0(1, 9.0);
        c.f(0, aa, bb, w0, true, z0, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w0[0], 9.0);
        EXPECT_EQ(z0(1, 1), 7.0);
    }
    EXPECT_FALSE(Legacy_Eispack_Error);
}

TEST_F(EispackGeneralised, NegativeOrderUsesTheGivenFactor) {
    // A call with -n after one with n on the same factor and a fresh upper
    // triangle of a gives a single call's a, bit for bit.
    const int n = 6;
    for (bool second : {false, true}) {
        auto reduce = second ? REDUC2 : REDUC;
        const Col_Matrix<double> a0 = Symmetric(n, 5), b0 = Definite(n, 6);
        Col_Matrix<double> a = a0, b = b0, once = a0, bonce = b0;
        std::vector<double> dl(n), dl1(n);
        int32_t ierr = -1;
        reduce(n, once, bonce, dl1, ierr);
        reduce(n, a, b, dl, ierr);
        Col_Matrix<double> fresh = a0;
        reduce(-n, fresh, b, dl, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_TRUE(Same_Bits(fresh, once)) << second;
    }
}

TEST_F(EispackGeneralised, NotPositiveDefinite) {
    // Leading 2 x 2 block singular: the pivot of row 2 fails, ierr = 7n + 1,
    // a untouched, the factor written up to column 1.
    const int n = 3;
    Col_Matrix<double> b(n, n, 0.0);
    b(1, 1) = 4;
    b(1, 2) = b(2, 1) = 2;
    b(2, 2) = 1;
    b(3, 3) = 5;
    b(1, 3) = b(3, 1) = 0.5;
    const Col_Matrix<double> a0 = Symmetric(n, 7);
    for (bool second : {false, true}) {
        Col_Matrix<double> a = a0, bb = b;
        std::vector<double> dl(n, 7.0);
        int32_t ierr = 0;
        (second ? REDUC2 : REDUC)(n, a, bb, dl, ierr);
        EXPECT_EQ(ierr, 22);
        EXPECT_EQ(Legacy_Eispack_Message.Str(),
                  Padded(second ? " REDUC2 - Fatal error!: The matrix is not positive definite."
                                : " REDUC - Fatal error!: The matrix is not positive definite.."));
        EXPECT_TRUE(a == a0);
        EXPECT_EQ(dl[0], 2.0);
        EXPECT_EQ(dl[1], 7.0);
        EXPECT_EQ(bb(2, 1), 1.0);
        EXPECT_EQ(bb(3, 1), 0.25);
        EXPECT_EQ(bb(3, 2), 0.0);  // not reached
    }
    // Through the drivers: the composite messages, 106 and 111 characters,
    // then blanks; w and z untouched.
    struct Case {
        Driver f;
        const char* text;
        std::size_t len;
    } cases[] = {
        {RSG,
         " RSG - Fatal error!: Error return from REDUC:  REDUC - Fatal error!: The matrix is not positive definite..",
         106},
        {RSGAB,
         " RSGAB - Fatal error!: Error return from REDUC2 ->  REDUC2 - Fatal error!: The matrix is not positive "
         "definite.",
         111},
        {RSGBA,
         " RSGBA - Fatal error!: Error return from REDUC2 ->  REDUC2 - Fatal error!: The matrix is not positive "
         "definite.",
         111},
    };
    // The same pair times 2^600 and 2^-600 (worked on as a scaled copy):
    // the same failure, nothing written.
    for (const int p : {0, 600, -600})
        for (const auto& c : cases)
            for (bool matz : {false, true}) {
                Col_Matrix<double> a = a0, bb = b, z(n, n, 7.0);
                for (std::size_t k = 0; k < a.size(); ++k) {
                    a.data()[k] = std::ldexp(a.data()[k], p);
                    bb.data()[k] = std::ldexp(bb.data()[k], p);
                }
                const Col_Matrix<double> given = a;
                std::vector<double> w(n, 7.0);
                int32_t ierr = 0;
                Legacy_Eispack_Message = "";
                c.f(n, a, bb, w, matz, z, ierr);
                EXPECT_EQ(ierr, 22) << p;
                EXPECT_EQ(std::string(c.text).size(), c.len);
                EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.text)) << p;
                EXPECT_TRUE(a == given) << p;
                EXPECT_EQ(w, std::vector<double>(n, 7.0)) << p;
                EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0)) << p;
            }
    // A NaN pivot passes the test: no error is reported.
    Col_Matrix<double> a = a0, bn = b;
    bn(1, 1) = kNaN;
    std::vector<double> dl(n);
    int32_t ierr = -1;
    Legacy_Eispack_Error = false;
    REDUC(n, a, bn, dl, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(Legacy_Eispack_Error);
    EXPECT_TRUE(std::isnan(dl[0]));
}

TEST_F(EispackGeneralised, DriversOnBTimesAnOddPowerOfTwo) {
    // B beyond the range by an odd power of two: its copy is brought into
    // range by an even power (the vectors come back by half of it), so the
    // vectors still meet x^T B x = I (y^T B^-1 y = I for B A). Taking the odd
    // power as it is gave 2 (or 1/2) on the diagonal. The values are those of
    // B in range, at the scale of the power.
    const int n = 5;
    const Col_Matrix<double> a0 = Symmetric(n, 41);
    Col_Matrix<double> b0 = Definite(n, 42);
    double big = 0.0;
    for (std::size_t k = 0; k < b0.size(); ++k) big = std::max(big, std::fabs(b0.data()[k]));
    int e = 0;
    std::frexp(big, &e);
    for (std::size_t k = 0; k < b0.size(); ++k) b0.data()[k] = std::ldexp(b0.data()[k], -e);  // in [1/2, 1)
    // B^-1 y by elimination with partial pivoting (B definite, well conditioned).
    auto solve = [](Col_Matrix<double> m, std::vector<double> y) {
        const int k = m.rows();
        for (int c = 1; c <= k; ++c) {
            int p = c;
            for (int r = c + 1; r <= k; ++r)
                if (std::fabs(m(r, c)) > std::fabs(m(p, c))) p = r;
            for (int j = 1; j <= k; ++j) std::swap(m(c, j), m(p, j));
            std::swap(y[c - 1], y[p - 1]);
            for (int r = c + 1; r <= k; ++r) {
                const double f = m(r, c) / m(c, c);
                for (int j = c; j <= k; ++j) m(r, j) -= f * m(c, j);
                y[r - 1] -= f * y[c - 1];
            }
        }
        for (int r = k; r >= 1; --r) {
            for (int j = r + 1; j <= k; ++j) y[r - 1] -= m(r, j) * y[j - 1];
            y[r - 1] /= m(r, r);
        }
        return y;
    };
    struct Case {
        Driver f;
        const char* name;
        bool inverse;   // the vectors are normalised against B^-1
        int value_sign; // the values scale by 2^(value_sign * p)
    } cases[] = {{RSG, "RSG", false, -1}, {RSGAB, "RSGAB", false, 1}, {RSGBA, "RSGBA", true, 1}};
    for (const auto& c : cases) {
        Col_Matrix<double> a = a0, b = b0, z(n, n);
        std::vector<double> w0(n);
        int32_t ierr = -1;
        c.f(n, a, b, w0, true, z, ierr);
        ASSERT_EQ(ierr, 0);
        double wmax = 0.0;
        for (double v : w0) wmax = std::max(wmax, std::fabs(v));
        for (const int p : {201, -201, 999}) {
            SCOPED_TRACE(std::string(c.name) + " with B times 2^" + std::to_string(p));
            Col_Matrix<double> bp = b0;
            for (std::size_t k = 0; k < bp.size(); ++k) bp.data()[k] = std::ldexp(bp.data()[k], p);
            a = a0;
            b = bp;
            std::vector<double> w(n);
            z = Col_Matrix<double>(n, n);
            ierr = -1;
            Legacy_Eispack_Error = false;
            c.f(n, a, b, w, true, z, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_FALSE(Legacy_Eispack_Error);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(std::ldexp(w[i], -c.value_sign * p), w0[i], 1e-13 * wmax) << i;
            // The Gram matrix of the vectors against B (or B^-1 = 2^-p B0^-1).
            for (int i = 1; i <= n; ++i) {
                std::vector<double> zi(n), bz(n, 0.0);
                for (int r = 1; r <= n; ++r) zi[r - 1] = z(r, i);
                if (c.inverse) {
                    bz = solve(b0, zi);
                    for (double& v : bz) v = std::ldexp(v, -p);
                } else {
                    for (int r = 1; r <= n; ++r)
                        for (int s = 1; s <= n; ++s) bz[r - 1] += bp(r, s) * zi[s - 1];
                }
                for (int j = 1; j <= n; ++j) {
                    double g = 0.0;
                    for (int r = 1; r <= n; ++r) g += z(r, j) * bz[r - 1];
                    EXPECT_NEAR(g, i == j ? 1.0 : 0.0, 1e-12) << "(" << j << "," << i << ")";
                }
            }
        }
    }
}

TEST_F(EispackGeneralised, DriverIterationFailures) {
    const int n = 5;
    const Col_Matrix<double> a0 = Symmetric(n, 8), b0 = Definite(n, 9);
    struct Case {
        Driver f;
        bool matz;
        const char* message;
    } cases[] = {
        {RSG, false, " RSG - Warning!: Error return from TQLRAT"},
        {RSG, true, " RSG - Fatal error!: Error return from TQL2"},
        {RSGAB, false, " RSGAB - Fatal error!: Error return from TQLRAT"},
        {RSGAB, true, " RSGAB - Fatal error!: Error return from TQL2"},
        {RSGBA, false, " RSGBA - Fatal error!: Error return from TQLRAT"},
        {RSGBA, true, " RSGBA - Fatal error!: Error return from TQL2"},
    };
    for (const auto& c : cases) {
        Col_Matrix<double> a = a0, b = b0, z(n, n);
        std::vector<double> w(n);
        int32_t ierr = 0;
        Legacy_Eispack_Error = false;
        eispack_testing::Set_Ql_Iteration_Limit(0);
        c.f(n, a, b, w, c.matz, z, ierr);
        eispack_testing::Reset_Ql_Iteration_Limit();
        EXPECT_EQ(ierr, 1) << c.message;
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        // A later success leaves the record.
        Col_Matrix<double> a2 = a0, b2 = b0;
        RSG(n, a2, b2, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
    }
    // Without vectors z is not touched, and nothing of L's diagonal
    // survives; a negative order is refused.
    Col_Matrix<double> a = a0, b = b0, z(n, n, 7.0);
    std::vector<double> w(n);
    int32_t ierr = -1;
    RSGBA(n, a, b, w, false, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    RSG(-2, a, b, w, true, z, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RSG - Fatal error!: N out of range for the order"));
}

TEST_F(EispackGeneralised, QzSmallCases) {
    int32_t ierr = -1;
    // n = 1: alfr = a, negated for a negative b; beta = |b|; b = 0 gives an
    // infinite eigenvalue, beta = 0.
    for (double bv : {-2.0, 0.0}) {
        Col_Matrix<double> a(1, 1, 3.0), b(1, 1, bv), z(1, 1, 7.0);
        std::vector<double> alfr(1), alfi(1, 9.0), beta(1);
        RGG(1, a, b, alfr, alfi, beta, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(alfr[0], bv < 0 ? -3.0 : 3.0);
        EXPECT_EQ(beta[0], std::fabs(bv));
        EXPECT_EQ(alfi[0], 0.0);
        EXPECT_EQ(z(1, 1), 1.0);
        // QZIT leaves b(1,1) alone: b(n,1) is the diagonal here.
        Col_Matrix<double> a1(1, 1, 3.0), b1(1, 1, bv), z1(1, 1);
        QZHES(1, a1, b1, true, z1);
        QZIT(1, a1, b1, 0.0, true, z1, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(b1(1, 1), bv);
    }
    // n = 2, real: the block split, a(2,1) = 0, b(2,1) holding epsb again.
    {
        Col_Matrix<double> a(2, 2), b(2, 2), z(2, 2);
        a(1, 1) = 1;
        a(1, 2) = 2;
        a(2, 1) = 3;
        a(2, 2) = 4;
        b(1, 1) = 2;
        b(1, 2) = 1;
        b(2, 1) = 0.5;
        b(2, 2) = 3;
        std::vector<double> alfr(2), alfi(2), beta(2);
        Col_Matrix<double> a1 = a, b1 = b, z1(2, 2);
        QZHES(2, a1, b1, true, z1);
        QZIT(2, a1, b1, 0.0, true, z1, ierr);
        const double epsb = b1(2, 1);
        EXPECT_GT(epsb, 0.0);
        QZVAL(2, a1, b1, alfr, alfi, beta, true, z1);
        EXPECT_EQ(a1(2, 1), 0.0);
        EXPECT_EQ(b1(2, 1), epsb);
        EXPECT_EQ(alfi[0], 0.0);
        EXPECT_EQ(alfi[1], 0.0);
    }
    // n = 2, complex: alfi(1) > 0 > alfi(2), conjugate quotients.
    {
        Col_Matrix<double> a(2, 2), b(2, 2, 0.0), z(2, 2);
        a(1, 1) = 1;
        a(1, 2) = -2;
        a(2, 1) = 3;
        a(2, 2) = 1;
        b(1, 1) = 2;
        b(2, 2) = 1;
        b(1, 2) = 0.25;
        std::vector<double> alfr(2), alfi(2), beta(2);
        RGG(2, a, b, alfr, alfi, beta, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_GT(alfi[0], 0.0);
        EXPECT_LT(alfi[1], 0.0);
        EXPECT_GT(beta[0], 0.0);
        EXPECT_GT(beta[1], 0.0);
        EXPECT_NEAR(alfr[0] / beta[0], alfr[1] / beta[1], 1e-14);
        EXPECT_NEAR(alfi[0] / beta[0], -alfi[1] / beta[1], 1e-14);
        double big = 0;
        for (int i = 1; i <= 2; ++i) big = std::fmax(big, std::hypot(z(i, 1), z(i, 2)));
        EXPECT_NEAR(big, 1.0, 1e-15);
    }
    // A diagonal pair with a positive diagonal in B: nothing is transformed.
    {
        const int n = 4;
        Col_Matrix<double> a(n, n, 0.0), b(n, n, 0.0), z(n, n);
        for (int i = 1; i <= n; ++i) {
            a(i, i) = i - 2.5;
            b(i, i) = 0.5 * i;
        }
        std::vector<double> alfr(n), alfi(n), beta(n);
        RGG(n, a, b, alfr, alfi, beta, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(alfr[i - 1], i - 2.5);
            EXPECT_EQ(beta[i - 1], 0.5 * i);
            EXPECT_EQ(alfi[i - 1], 0.0);
            for (int j = 1; j <= n; ++j) EXPECT_EQ(z(i, j), i == j ? 1.0 : 0.0);
        }
    }
    // n <= 0: nothing read or written.
    Col_Matrix<double> a(1, 1, 5.0), b(1, 1, 6.0), z(1, 1, 7.0);
    std::vector<double> v(1, 8.0);
    for (int n : {0, -3}) {
        ierr = -1;
        RGG(n, a, b, v, v, v, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        QZIT(n, a, b, 0.0, true, z, ierr);
        EXPECT_EQ(ierr, 0);
    }
    EXPECT_EQ(a(1, 1), 5.0);
    EXPECT_EQ(z(1, 1), 7.0);
    EXPECT_EQ(v[0], 8.0);
}

TEST_F(EispackGeneralised, QzVectorsOfALongJordanBlockStayFinite) {
    // A Jordan block (2 on the diagonal, 1 above) with B = I: every
    // diagonal difference of the back substitution is zero and replaced by
    // epsb, so the vector grows by 1/epsb a row. At order 100 it overflowed
    // and came out NaN with ierr 0; now every vector is finite, of largest
    // element 1, and an eigenvector to rounding (the first axis, nearly).
    for (int n : {20, 100}) {
        Col_Matrix<double> a(n, n), b(n, n), z(n, n);
        for (int i = 1; i <= n; ++i) {
            a(i, i) = 2.0;
            b(i, i) = 1.0;
            if (i > 1) a(i - 1, i) = 1.0;
        }
        const Col_Matrix<double> a0 = a;
        std::vector<double> alfr(n), alfi(n), beta(n);
        int32_t ierr = -1;
        RGG(n, a, b, alfr, alfi, beta, true, z, ierr);
        ASSERT_EQ(ierr, 0);
        for (int j = 1; j <= n; ++j) {
            EXPECT_EQ(alfi[j - 1], 0.0);
            double big = 0.0, res = 0.0;
            for (int i = 1; i <= n; ++i) {
                ASSERT_TRUE(std::isfinite(z(i, j))) << n << " column " << j;
                big = std::max(big, std::fabs(z(i, j)));
                double r = -alfr[j - 1] * z(i, j);
                for (int k = 1; k <= n; ++k) r += beta[j - 1] * a0(i, k) * z(k, j);
                res = std::max(res, std::fabs(r));
            }
            EXPECT_EQ(big, 1.0) << n << " column " << j;
            EXPECT_LT(res, 1e-8) << n << " column " << j;
        }
    }
}

TEST_F(EispackGeneralised, QzIterationFailure) {
    const int n = 4;
    Col_Matrix<double> a = Random(n, n, 10), b = Random(n, n, 11), z(n, n);
    std::vector<double> alfr(n, 7.0), alfi(n, 7.0), beta(n, 7.0);
    int32_t ierr = 0;
    eispack_testing::Set_Iteration_Budget(0);  // no finite input fails reliably
    RGG(n, a, b, alfr, alfi, beta, true, z, ierr);
    eispack_testing::Reset_Iteration_Budget();
    EXPECT_EQ(ierr, n);  // no step taken: the whole matrix is unfinished
    EXPECT_TRUE(Legacy_Eispack_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RGG - Fatal error!: Error return from QZIT"));
    EXPECT_EQ(alfr, std::vector<double>(n, 7.0));
    EXPECT_EQ(beta, std::vector<double>(n, 7.0));
    Col_Matrix<double> a2 = Random(n, n, 12), b2 = Random(n, n, 13);
    RGG(n, a2, b2, alfr, alfi, beta, false, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RGG - Fatal error!: Error return from QZIT"));
}

TEST_F(EispackGeneralised, SvdPinnedCases) {
    int32_t ierr = -1;
    auto negzero = [](double x) { return x == 0.0 && std::signbit(x); };
    // n = 0: nothing touched.
    {
        Col_Matrix<double> a(2, 1, 3.0), u(2, 1, 7.0), v(1, 1, 7.0);
        std::vector<double> w(1, 9.0);
        SVD(2, 0, a, w, true, u, true, v, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], 9.0);
        EXPECT_EQ(u(1, 1), 7.0);
        MINFIT(2, 2, 0, a, w, 1, u, ierr);
        EXPECT_EQ(w[0], 9.0);
    }
    // m = 0: every value -0, v = -I.
    {
        Col_Matrix<double> a(1, 3), u(1, 3), v(3, 3, 7.0);
        std::vector<double> w(3, 9.0);
        SVD(0, 3, a, w, true, u, true, v, ierr);
        EXPECT_EQ(ierr, 0);
        for (int j = 1; j <= 3; ++j) {
            EXPECT_TRUE(negzero(w[j - 1]));
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(v(i, j), i == j ? -1.0 : 0.0);
        }
    }
    // The zero 3 x 2 matrix: w = (-0, -0), u the first columns of I, v = -I;
    // MINFIT gives (0, 0) without negative zeros, I in a and b unchanged.
    {
        Col_Matrix<double> a(3, 2, 0.0), u(3, 2, 7.0), v(2, 2, 7.0);
        std::vector<double> w(2);
        SVD(3, 2, a, w, true, u, true, v, ierr);
        EXPECT_TRUE(negzero(w[0]) && negzero(w[1]));
        for (int j = 1; j <= 2; ++j) {
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(u(i, j), i == j ? 1.0 : 0.0);
            for (int i = 1; i <= 2; ++i) EXPECT_EQ(v(i, j), i == j ? -1.0 : 0.0);
        }
        Col_Matrix<double> b(3, 1);
        b(1, 1) = 1;
        b(2, 1) = 2;
        b(3, 1) = 3;
        const Col_Matrix<double> b0 = b;
        MINFIT(3, 3, 2, a, w, 1, b, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_TRUE(w[0] == 0.0 && !std::signbit(w[0]) && w[1] == 0.0 && !std::signbit(w[1]));
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 2; ++i) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
        EXPECT_TRUE(b == b0);
    }
    // (3, 4)^T: w = 5, u = (-0.6, -0.8), v = -1; MINFIT with B = (3, 4)^T:
    // a = -1, b = (-5, 0), the solution 1.
    {
        Col_Matrix<double> a(2, 1), u(2, 1), v(1, 1);
        a(1, 1) = 3;
        a(2, 1) = 4;
        std::vector<double> w(1);
        SVD(2, 1, a, w, true, u, true, v, ierr);
        EXPECT_NEAR(w[0], 5.0, 1e-15);
        EXPECT_NEAR(u(1, 1), -0.6, 1e-15);
        EXPECT_NEAR(u(2, 1), -0.8, 1e-15);
        EXPECT_NEAR(v(1, 1), -1.0, 1e-15);
        Col_Matrix<double> b = a;
        MINFIT(2, 2, 1, a, w, 1, b, ierr);
        EXPECT_NEAR(w[0], 5.0, 1e-15);
        EXPECT_NEAR(a(1, 1), -1.0, 1e-15);
        EXPECT_NEAR(b(1, 1), -5.0, 1e-14);
        EXPECT_NEAR(b(2, 1), 0.0, 1e-14);
        EXPECT_NEAR(a(1, 1) * b(1, 1) / w[0], 1.0, 1e-15);
    }
    // diag(1, 2) and diag(2, 1): unsorted, u = v = -I.
    for (bool up : {true, false}) {
        Col_Matrix<double> a(2, 2, 0.0), u(2, 2), v(2, 2);
        a(1, 1) = up ? 1 : 2;
        a(2, 2) = up ? 2 : 1;
        std::vector<double> w(2);
        SVD(2, 2, a, w, true, u, true, v, ierr);
        EXPECT_EQ(w, (up ? std::vector<double>{1, 2} : std::vector<double>{2, 1}));
        for (int j = 1; j <= 2; ++j)
            for (int i = 1; i <= 2; ++i) {
                EXPECT_EQ(u(i, j), i == j ? -1.0 : 0.0);
                EXPECT_EQ(v(i, j), i == j ? -1.0 : 0.0);
            }
    }
    // MINFIT: ip = 0 never touches b; m = 2 < n = 3 zeroes row 3 of b.
    {
        Col_Matrix<double> a = Random(3, 3, 14), b(3, 2, 7.0);
        std::vector<double> w(3);
        MINFIT(3, 3, 3, a, w, 0, b, ierr);
        EXPECT_TRUE(b == Col_Matrix<double>(3, 2, 7.0));
        Col_Matrix<double> a2 = Random(3, 3, 15), bz(3, 1, 1.0), bn(3, 1, 1.0);
        a2(3, 1) = a2(3, 2) = a2(3, 3) = 0.0;
        Col_Matrix<double> a3 = a2;
        bz(3, 1) = 0.0;
        bn(3, 1) = 1e6;  // row 3 takes part as a zero whatever it holds
        MINFIT(3, 2, 3, a2, w, 1, bz, ierr);
        std::vector<double> w3(3);
        MINFIT(3, 2, 3, a3, w3, 1, bn, ierr);
        EXPECT_TRUE(Same_Bits(bz, bn));
        EXPECT_TRUE(Same_Bits(w, w3));
    }
}

TEST_F(EispackGeneralised, SvdAliasingAndFailures) {
    const int m = 6, n = 4;
    const Col_Matrix<double> a0 = Random(m, n, 16);
    Col_Matrix<double> a = a0, u(m, n), v(n, n);
    std::vector<double> w(n), wa(n);
    int32_t ierr = -1;
    SVD(m, n, a, w, true, u, true, v, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(a == a0);  // a is never written
    // u may be a itself.
    Col_Matrix<double> same = a0, va(n, n);
    SVD(m, n, same, wa, true, same, true, va, ierr);
    EXPECT_TRUE(Same_Bits(same, u) && Same_Bits(va, v) && Same_Bits(wa, w));
    // v may be a when m = n and u is separate.
    const Col_Matrix<double> sq0 = Random(n, n, 17);
    Col_Matrix<double> sq = sq0, us(n, n), vs(n, n), sq2 = sq0, us2(n, n);
    SVD(n, n, sq, w, true, us, true, vs, ierr);
    SVD(n, n, sq2, wa, true, us2, true, sq2, ierr);
    EXPECT_TRUE(Same_Bits(sq2, vs) && Same_Bits(us2, us));
    // Any other overlap is refused; so are a short nm and shared a and b.
    Col_Matrix<double> big(m, 2 * n);
    Eis_Mat whole(big);
    Eis_Mat left = whole.block(1, 1, m, n), shifted = whole.block(1, 2, m, n);
    SVD(m, n, left, w, true, shifted, false, v, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" SVD - Fatal error!: U or V out of range for the order"));
    Col_Matrix<double> am = a0;
    MINFIT(m - 1, m, n, am, w, 1, am, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" MINFIT - Fatal error!: NM out of range for the order"));
    MINFIT(m, m, n, am, w, 1, am, ierr);
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_TRUE(am == a0);
    // A value that does not converge in its QR steps (none left here):
    // ierr = k, the value being sought, and no record written.
    Legacy_Eispack_Error = false;
    eispack_testing::Set_Ql_Iteration_Limit(0);
    Col_Matrix<double> an = a0;
    SVD(m, n, an, w, true, u, true, v, ierr);
    EXPECT_EQ(ierr, n);
    Col_Matrix<double> an2 = a0, b(m, 1, 1.0);
    MINFIT(m, m, n, an2, w, 1, b, ierr);
    EXPECT_EQ(ierr, n);
    eispack_testing::Reset_Ql_Iteration_Limit();
    EXPECT_FALSE(Legacy_Eispack_Error);
}

TEST_F(EispackGeneralised, ParallelLoopsGiveOneThreadResults) {
    const int n = 200;
    const Col_Matrix<double> a0 = Symmetric(n, 20), b0 = Definite(n, 21), g0 = Random(n, n, 22),
                             h0 = Random(n, n, 23), rhs0 = Random(n, 7, 24);
    struct Result {
        std::vector<Col_Matrix<double>> mats;
        std::vector<std::vector<double>> vecs;
    };
    auto run_all = [&] {
        Result r;
        // REBAK / REBAKB on a factor from REDUC.
        Col_Matrix<double> a = a0, b = b0, z = g0, zb = g0;
        std::vector<double> dl(n);
        int32_t ierr = 0;
        REDUC(n, a, b, dl, ierr);
        REBAK(n, b, dl, n, z);
        REBAKB(n, b, dl, n, zb);
        r.mats.push_back(z);
        r.mats.push_back(zb);
        for (Driver f : {RSG, RSGAB, RSGBA}) {
            Col_Matrix<double> aa = a0, bb = b0, zz(n, n);
            std::vector<double> w(n);
            f(n, aa, bb, w, true, zz, ierr);
            r.mats.push_back(zz);
            r.vecs.push_back(w);
        }
        Col_Matrix<double> qa = g0, qb = h0, qz(n, n);
        QZHES(n, qa, qb, true, qz);
        r.mats.push_back(qa);
        r.mats.push_back(qb);
        r.mats.push_back(qz);
        Col_Matrix<double> ga = g0, gb = h0, gz(n, n);
        std::vector<double> alfr(n), alfi(n), beta(n);
        RGG(n, ga, gb, alfr, alfi, beta, true, gz, ierr);
        r.mats.push_back(gz);
        r.vecs.push_back(alfr);
        r.vecs.push_back(beta);
        Col_Matrix<double> sa = g0, su(n, n), sv(n, n);
        std::vector<double> sw(n);
        SVD(n, n, sa, sw, true, su, true, sv, ierr);
        r.mats.push_back(su);
        r.mats.push_back(sv);
        r.vecs.push_back(sw);
        Col_Matrix<double> ma = g0, mb = rhs0;
        std::vector<double> mw(n);
        MINFIT(n, n, n, ma, mw, 7, mb, ierr);
        r.mats.push_back(ma);
        r.mats.push_back(mb);
        r.vecs.push_back(mw);
        return r;
    };
    omp_set_num_threads(1);
    const Result one = run_all();
    omp_set_num_threads(4);
    const Result four = run_all();
    ASSERT_EQ(one.mats.size(), four.mats.size());
    for (std::size_t k = 0; k < one.mats.size(); ++k) EXPECT_TRUE(Same_Bits(one.mats[k], four.mats[k])) << k;
    for (std::size_t k = 0; k < one.vecs.size(); ++k) EXPECT_TRUE(Same_Bits(one.vecs[k], four.vecs[k])) << k;
}

}  // namespace
