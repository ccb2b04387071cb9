// The symmetric, tridiagonal and band drivers of the eigen-solver module and
// the band routines: pinned small cases, what each driver leaves untouched,
// every failure kind with its code and message, and the argument check.
#include <gtest/gtest.h>
#include <omp.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "legacy/eigen_complex/eispack_testing.h"
#include "legacy/eigen_real/eispack_real_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "tests/support/thread_share.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Padded(const std::string& text) { return text + std::string(150 - text.size(), ' '); }

Col_Matrix<double> Symmetric(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> nd;
    Col_Matrix<double> a(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = nd(gen);
    return a;
}

std::vector<double> Packed(const Col_Matrix<double>& a) {
    std::vector<double> p;
    for (int i = 1; i <= a.rows(); ++i)
        for (int j = 1; j <= i; ++j) p.push_back(a(i, j));
    return p;
}

// Band storage of the lower band (diagonal in column mb).
Col_Matrix<double> Band(const Col_Matrix<double>& a, int mb) {
    const int n = a.rows();
    Col_Matrix<double> s(n, mb, 0.0);
    for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= mb; ++c)
            if (i - mb + c >= 1) s(i, c) = a(i, i - mb + c);
    return s;
}

class EispackSymmetric : public ::testing::Test {
protected:
    void SetUp() override {
        omp_set_num_threads(1);
        Legacy_Eispack_Error = false;
        Legacy_Eispack_Message = "";
    }
    void TearDown() override {
        eispack_testing::Reset_Ql_Iteration_Limit();
        eispack_testing::Reset_Ratqr_Newton_Limit();
        eispack_testing::Reset_Last_Solve_Growth();
        omp_set_num_threads(saved_);
    }
    int saved_ = omp_get_max_threads();
    // The loops split however small the matrix (a share of 0), so that the
    // tests on several threads reach the parallel paths.
    vtlo_test::Thread_Share_Scope share_{0};
};

TEST_F(EispackSymmetric, OrderOneAndZero) {
    {
        Col_Matrix<double> a(1, 1, -2.5), z(1, 1, 7.0);
        std::vector<double> w(1, 9.0);
        int32_t ierr = -1;
        RS(1, a, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], -2.5);
        EXPECT_EQ(z(1, 1), 1.0);
        std::vector<double> p{4.0};
        z(1, 1) = 7.0;
        RSP(1, 1, p, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], 4.0);
        EXPECT_EQ(z(1, 1), 1.0);
        EXPECT_EQ(p[0], 0.0);  // the reduction's record
        RST(1, w, p, true, z, ierr);
        EXPECT_EQ(w[0], 4.0);
        Col_Matrix<double> t(1, 3, 5.0);
        t(1, 2) = 1.25;
        RT(1, t, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], 1.25);
        EXPECT_EQ(z(1, 1), 1.0);
        Col_Matrix<double> b(1, 1, 3.0);
        RSB(1, 1, b, w, true, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(w[0], 3.0);
    }
    // n = 0: nothing is written, ierr = 0.
    Col_Matrix<double> a(1, 1, 5.0), z(1, 1, 7.0);
    std::vector<double> w(1, 9.0), p(1, 6.0);
    int32_t ierr = -1;
    RS(0, a, w, true, z, ierr);
    EXPECT_EQ(ierr, 0);
    RSM(0, a, w, 0, z, ierr);
    EXPECT_EQ(ierr, 0);
    RSP(0, 0, p, w, true, z, ierr);
    EXPECT_EQ(ierr, 0);
    RSPP(0, 0, p, w, true, z, 0, true, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(a(1, 1), 5.0);
    EXPECT_EQ(z(1, 1), 7.0);
    EXPECT_EQ(w[0], 9.0);
    EXPECT_EQ(p[0], 6.0);
    EXPECT_FALSE(Legacy_Eispack_Error);
}

TEST_F(EispackSymmetric, WhatTheDriversLeaveUntouched) {
    const int n = 6;
    const Col_Matrix<double> a0 = Symmetric(n, 1);
    std::vector<double> w(n);
    int32_t ierr = -1;
    // RS with vectors: a unchanged; without: z untouched, only the strict
    // lower triangle of a changed.
    Col_Matrix<double> a = a0, z(n, n, 7.0);
    RS(n, a, w, true, z, ierr);
    EXPECT_TRUE(a == a0);
    a = a0;
    z = Col_Matrix<double>(n, n, 7.0);
    RS(n, a, w, false, z, ierr);
    EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= j; ++i) EXPECT_EQ(a(i, j), a0(i, j));
    // RSM with m = 0: all values, z untouched; a negative m acts as 0.
    for (int m : {0, -3}) {
        a = a0;
        std::vector<double> wm(n);
        RSM(n, a, wm, m, z, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(wm, w);
        EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    }
    // RSPP with m = 0 finds nothing and leaves z alone.
    std::vector<double> p = Packed(a0);
    RSPP(n, static_cast<int32_t>(p.size()), p, w, true, z, 0, true, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    // RST and RT without vectors leave z alone; RT's matrix is not changed.
    Col_Matrix<double> t(n, 3, 1.0);
    const Col_Matrix<double> t0 = t;
    RT(n, t, w, false, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(t == t0);
    std::vector<double> d(n, 1.0), e(n, 0.5);
    RST(n, d, e, false, z, ierr);
    EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    EXPECT_FALSE(Legacy_Eispack_Error);
}

TEST_F(EispackSymmetric, SplitAndDiagonalMatricesSortWithAPermutation) {
    // RST with a zero subdiagonal and RSB with mb = 1: the diagonal sorted,
    // z the permutation that sorts it.
    const std::vector<double> diag{3.0, -1.0, 2.0, 0.5};
    const int n = 4;
    const int order[] = {2, 4, 3, 1};  // rows of the ascending values
    std::vector<double> w = diag, e(n, 0.0);
    Col_Matrix<double> z(n, n, 7.0);
    int32_t ierr = -1;
    RST(n, w, e, true, z, ierr);
    Col_Matrix<double> band(n, 1);
    for (int i = 1; i <= n; ++i) band(i, 1) = diag[i - 1];
    std::vector<double> wb(n);
    Col_Matrix<double> zb(n, n, 7.0);
    RSB(n, 1, band, wb, true, zb, ierr);
    EXPECT_EQ(ierr, 0);
    for (const auto* zz : {&z, &zb})
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) EXPECT_EQ((*zz)(i, j), i == order[j - 1] ? 1.0 : 0.0);
    EXPECT_EQ(w, (std::vector<double>{-1.0, 0.5, 2.0, 3.0}));
    EXPECT_EQ(wb, w);
    // RT on a symmetric matrix: |a(i,1)| as the symmetric subdiagonal, and
    // D's diagonal changing sign at each negative superdiagonal element.
    Col_Matrix<double> t(3, 3, 0.0);
    t(1, 2) = 1;
    t(2, 2) = 2;
    t(3, 2) = 3;
    t(2, 1) = t(1, 3) = -0.5;
    t(3, 1) = t(2, 3) = 0.25;
    std::vector<double> wt(3), ws{1, 2, 3}, es{0, -0.5, 0.25};
    Col_Matrix<double> zt(3, 3), zs(3, 3);
    RT(3, t, wt, false, zt, ierr);
    RST(3, ws, es, false, zs, ierr);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(wt[i], ws[i], 1e-15);
}

TEST_F(EispackSymmetric, RtPairCodes) {
    // n = 5, a(3,1) = 0 with a(2,3) != 0: -(3n + 3) without vectors, 2n + 3
    // with; no eigenvalue is computed. n = 4 with a negative first product:
    // n + 2 on both paths, a later bad pair notwithstanding. The same
    // matrices times 2^1000 and 2^-1000 (worked on as a scaled copy) fail
    // alike: the diagonal copied so far comes back at its own scale, the
    // rest of w keeps what it held.
    struct Case {
        int n, bad_row;
        bool negative, matz;
        int32_t ierr;
        const char* message;
    } cases[] = {
        {5, 3, false, false, -18, " RT - Fatal error!: Error return from FIGI"},
        {5, 3, false, true, 13, " RT - Fatal error!: Error return from FIGI2"},
        {4, 2, true, false, 6, " RT - Fatal error!: Error return from FIGI"},
        {4, 2, true, true, 6, " RT - Fatal error!: Error return from FIGI2"},
    };
    for (const int p : {0, 1000, -1000})
        for (const auto& c : cases) {
            Col_Matrix<double> t(c.n, 3, 1.0);
            for (int i = 1; i <= c.n; ++i) t(i, 2) = 10.0 * i;
            if (c.negative) {
                t(2, 1) = -1.0;
                t(4, 1) = 0.0;  // a later bad pair
            } else {
                t(c.bad_row, 1) = 0.0;
            }
            for (std::size_t k = 0; k < t.size(); ++k) t.data()[k] = std::ldexp(t.data()[k], p);
            std::vector<double> w(c.n, 7.0);
            Col_Matrix<double> z(c.n, c.n, 7.0);
            int32_t ierr = 0;
            Legacy_Eispack_Message = "";
            RT(c.n, t, w, c.matz, z, ierr);
            EXPECT_EQ(ierr, c.ierr) << c.message << p;
            EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
            for (int i = 1; i < c.bad_row; ++i)
                EXPECT_EQ(w[i - 1], std::ldexp(10.0 * i, p)) << p;  // the diagonal copied so far
            EXPECT_EQ(w[c.n - 1], 7.0) << p;
        }
    // a(i,1) = a(i-1,3) = 0: no error, the matrix splits.
    Col_Matrix<double> t(5, 3, 1.0);
    t(3, 1) = t(2, 3) = 0.0;
    std::vector<double> w(5);
    Col_Matrix<double> z(5, 5);
    int32_t ierr = -1;
    RT(5, t, w, true, z, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST_F(EispackSymmetric, RspSizeCheck) {
    // nv one short: 20 n, the message, nothing touched.
    const int n = 4;
    std::vector<double> p = Packed(Symmetric(n, 2)), p0 = p, w(n, 7.0);
    Col_Matrix<double> z(n, n, 7.0);
    int32_t ierr = 0;
    RSP(n, n * (n + 1) / 2 - 1, p, w, true, z, ierr);
    EXPECT_EQ(ierr, 20 * n);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RSP - Fatal error!: NV too small"));
    EXPECT_EQ(p, p0);
    EXPECT_EQ(w, std::vector<double>(n, 7.0));
    EXPECT_TRUE(z == Col_Matrix<double>(n, n, 7.0));
    // Orders whose n(n+1) leaves 32 bits: the size is still compared
    // correctly (1073767311 values for n = 46341), before any array is read.
    const int big = 46341;
    ierr = 0;
    RSP(big, 1073767310, p, w, false, z, ierr);
    EXPECT_EQ(ierr, 20 * big);
    RSP(big, INT32_MAX, p, w, false, z, ierr);  // long enough, but the array is not
    EXPECT_EQ(ierr, Eispack_Argument_Error);
    EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(" RSP - Fatal error!: A too small for the order"));
}

TEST_F(EispackSymmetric, RsbArgumentCodes) {
    struct Case {
        int n, mb;
        int32_t ierr;
        const char* message;
    } cases[] = {
        {4, 0, 48, " RSB - Fatal error!: MB <= 0"},
        {4, -2, 48, " RSB - Fatal error!: MB <= 0"},
        {4, 5, 48, " RSB - Fatal error!: N < MB"},
        {0, 1, 0, " RSB - Fatal error!: N < MB"},  // an empty problem, code 12 * 0
        {0, 0, 0, " RSB - Fatal error!: MB <= 0"},
    };
    for (const auto& c : cases) {
        Col_Matrix<double> a(4, 5, 3.0), z(4, 4, 7.0);
        std::vector<double> w(4, 7.0);
        int32_t ierr = -1;
        Legacy_Eispack_Error = false;
        RSB(c.n, c.mb, a, w, true, z, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.message;
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        EXPECT_TRUE(a == Col_Matrix<double>(4, 5, 3.0));
        EXPECT_EQ(w, std::vector<double>(4, 7.0));
        EXPECT_TRUE(z == Col_Matrix<double>(4, 4, 7.0));
    }
}

// A 5 x 5 matrix whose fourth eigenvalue, as the implicit QL finds it, lies
// just too far from the tridiagonal's for inverse iteration to grow a
// vector to 1 in five solves (each grows it to 0.9967).
Col_Matrix<double> Tinvit_Failure_Matrix() {
    const double v[25] = {
1.4724420829721343, 0.88512635465103, 0.2813702967765573, -2.352639045448722,
-0.14503943993678736, 0.88512635465103, -4.164252436409244, 1.5333759510903104,
-0.7323384381394625, -0.3789571092451104, 0.2813702967765573, 1.5333759510903104,
-0.14546000485872995, 1.1624420627571848, -2.0136524467591186, -2.352639045448722,
-0.7323384381394625, 1.1624420627571848, 0.852560496919739, -0.053847557990773454,
-0.14503943993678736, -0.3789571092451104, -2.0136524467591186, -0.053847557990773454,
1.8693369616675304
};
    Col_Matrix<double> a(5, 5);
    for (int k = 0; k < 25; ++k) a.data()[k] = v[k];
    return a;
}

// A 4 x 4 matrix on which the same happens to the largest of the values
// the rational QR steps find.
Col_Matrix<double> Rspp_Tinvit_Failure_Matrix() {
    const double v[16] = {-1.6056738719657533, 1.3863029297710914,  -2.0506974825011266, 0.6084726403643321,
                          1.3863029297710914,  -0.9052220060157979, -0.43191911996129906, 2.773259979833617,
                          -2.0506974825011266, -0.43191911996129906, -4.06510485491345,  2.2366417331862865,
                          0.6084726403643321,  2.773259979833617,   2.2366417331862865,  0.5555610539507655};
    Col_Matrix<double> a(4, 4);
    for (int k = 0; k < 16; ++k) a.data()[k] = v[k];
    return a;
}

TEST_F(EispackSymmetric, EveryFailureKindWithItsCodeAndMessage) {
    const int n = 5;
    const Col_Matrix<double> good = Symmetric(n, 3);
    struct Case {
        std::string message;
        int32_t ierr;
        std::function<int32_t()> run;
    };
    auto rs = [](Col_Matrix<double> a, bool matz) {
        std::vector<double> w(a.rows());
        Col_Matrix<double> z(a.rows(), a.rows());
        int32_t ierr = 0;
        RS(a.rows(), a, w, matz, z, ierr);
        return ierr;
    };
    auto rsp = [](const Col_Matrix<double>& a, bool matz) {
        std::vector<double> p = Packed(a), w(a.rows());
        Col_Matrix<double> z(a.rows(), a.rows());
        int32_t ierr = 0;
        RSP(a.rows(), static_cast<int32_t>(p.size()), p, w, matz, z, ierr);
        return ierr;
    };
    auto rsm = [](Col_Matrix<double> a, int m) {
        std::vector<double> w(a.rows());
        Col_Matrix<double> z(a.rows(), a.rows(), 7.0);
        int32_t ierr = 0;
        RSM(a.rows(), a, w, m, z, ierr);
        return ierr;
    };
    auto rspp = [](const Col_Matrix<double>& a, int m) {
        std::vector<double> p = Packed(a), w(a.rows());
        Col_Matrix<double> z(a.rows(), a.rows(), 7.0);
        int32_t ierr = 0;
        RSPP(a.rows(), static_cast<int32_t>(p.size()), p, w, true, z, m, true, ierr);
        return ierr;
    };
    auto rsb = [](const Col_Matrix<double>& a, int mb, bool matz) {
        Col_Matrix<double> s = Band(a, mb), z(a.rows(), a.rows());
        std::vector<double> w(a.rows());
        int32_t ierr = 0;
        RSB(a.rows(), mb, s, w, matz, z, ierr);
        return ierr;
    };
    auto tri = [](bool rt, bool matz) {
        const int m = 4;
        std::vector<double> d{1, 2, 3, 4}, e{0, 1, 1, 1};
        Col_Matrix<double> t(m, 3, 1.0), z(m, m);
        std::vector<double> w(m);
        int32_t ierr = 0;
        if (rt)
            RT(m, t, w, matz, z, ierr);
        else
            RST(m, d, e, matz, z, ierr);
        return ierr;
    };
    // No finite input reaches the QL routines' limit reliably: these cases
    // lower it to nothing, so the first eigenvalue fails.
    auto at_limit = [](std::function<int32_t()> run) {
        return [run] {
            eispack_testing::Set_Ql_Iteration_Limit(0);
            return run();
        };
    };
    // Their fourth vectors fail only when the last solve must grow as far
    // as the others (see Lost_Vectors_Are_Found).
    auto strict_growth = [](std::function<int32_t()> run) {
        return [run] {
            eispack_testing::Set_Last_Solve_Growth(1.0);
            return run();
        };
    };
    const std::vector<Case> cases = {
        {" RS - Fatal error!: Error return from TQLRAT", 1, at_limit([&] { return rs(good, false); })},
        {" RS - Fatal error!: Error return from TQL2", 1, at_limit([&] { return rs(good, true); })},
        {" RSP - Fatal error!: Error return from TQLRAT", 1, at_limit([&] { return rsp(good, false); })},
        {" RSP - Fatal error!: Error return from TQL2", 1, at_limit([&] { return rsp(good, true); })},
        {" RSB - Fatal error!: Error return from TQLRAT", 1, at_limit([&] { return rsb(good, 3, false); })},
        {" RSB - Fatal error!: Error return from TQL2", 1, at_limit([&] { return rsb(good, 3, true); })},
        {" RSM - Fatal error!: Error return from TQLRAT", 1, at_limit([&] { return rsm(good, 0); })},
        {" RSM - Fatal error!: Error return from IMTQLV", 1, at_limit([&] { return rsm(good, 2); })},
        {" RSM - Fatal error!: Error return from TINVIT", -4, strict_growth([&] { return rsm(Tinvit_Failure_Matrix(), 5); })},
        {" RSPP - Fatal error!: Error return from RATQR", 5 * n + 2,
         [&] {
             eispack_testing::Set_Ratqr_Newton_Limit(1);
             return rspp(good, 2);
         }},
        {" RSPP - Fatal error!: Error return from TINVIT", -4,
         strict_growth([&] { return rspp(Rspp_Tinvit_Failure_Matrix(), 4); })},
        {" RST - Fatal error!: Error return from IMTQL1", 1, at_limit([&] { return tri(false, false); })},
        {" RST - Fatal error!: Error return from IMTQL2", 1, at_limit([&] { return tri(false, true); })},
        {" RT - Fatal error!: Error return from IMTQL1", 1, at_limit([&] { return tri(true, false); })},
        {" RT - Fatal error!: Error return from IMTQL2", 1, at_limit([&] { return tri(true, true); })},
    };
    for (const auto& c : cases) {
        Legacy_Eispack_Error = false;
        Legacy_Eispack_Message = "";
        EXPECT_EQ(c.run(), c.ierr) << c.message;
        eispack_testing::Reset_Ql_Iteration_Limit();
        eispack_testing::Reset_Ratqr_Newton_Limit();
        eispack_testing::Reset_Last_Solve_Growth();
        EXPECT_TRUE(Legacy_Eispack_Error) << c.message;
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        // A later success changes neither the flag nor the message.
        EXPECT_EQ(rs(good, true), 0);
        EXPECT_EQ(rsb(good, 2, false), 0);
        EXPECT_TRUE(Legacy_Eispack_Error);
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
    }
}

TEST_F(EispackSymmetric, LostVectorsAreFound) {
    // The vector whose solves grew it just short of the target is taken
    // after the fifth: RSM and RSPP give every vector of these matrices,
    // as RS does (these lost their fourth).
    for (int n : {5, 4}) {
        const Col_Matrix<double> a = n == 5 ? Tinvit_Failure_Matrix() : Rspp_Tinvit_Failure_Matrix();
        Col_Matrix<double> z(n, n, 7.0), zs(n, n), work = a;
        std::vector<double> w(n), ws(n);
        int32_t ierr = -1;
        if (n == 5) {
            RSM(n, work, w, n, z, ierr);
        } else {
            std::vector<double> p = Packed(a);
            RSPP(n, static_cast<int32_t>(p.size()), p, w, true, z, n, true, ierr);
        }
        ASSERT_EQ(ierr, 0) << n;
        Col_Matrix<double> full = a;
        RS(n, full, ws, true, zs, ierr);
        ASSERT_EQ(ierr, 0);
        for (int j = 1; j <= n; ++j) {
            EXPECT_NEAR(w[j - 1], ws[j - 1], 1e-14 * 8) << n;
            double res = 0, len = 0;
            for (int i = 1; i <= n; ++i) {
                double r = -w[j - 1] * z(i, j);
                for (int k = 1; k <= n; ++k) r += a(i, k) * z(k, j);
                res += r * r;
                len += z(i, j) * z(i, j);
            }
            EXPECT_NEAR(len, 1.0, 1e-14) << n << " " << j;
            EXPECT_LT(std::sqrt(res), 1e-14 * 8) << n << " " << j;
        }
    }
}

TEST_F(EispackSymmetric, RsmStopsBeforeTheBackTransformation) {
    // After the TINVIT failure z holds the tridiagonal's vectors, the
    // failed one a zero column.
    Col_Matrix<double> a = Tinvit_Failure_Matrix(), z(5, 5, 7.0);
    std::vector<double> w(5);
    int32_t ierr = 0;
    eispack_testing::Set_Last_Solve_Growth(1.0);
    RSM(5, a, w, 5, z, ierr);
    eispack_testing::Reset_Last_Solve_Growth();
    ASSERT_EQ(ierr, -4);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(z(i, 4), 0.0);
    for (int j : {1, 2, 3, 5}) {
        double s = 0;
        for (int i = 1; i <= 5; ++i) s += z(i, j) * z(i, j);
        EXPECT_NEAR(s, 1.0, 1e-14);
    }
}

TEST_F(EispackSymmetric, ArgumentRule) {
    const int n = 4;
    Col_Matrix<double> a = Symmetric(n, 4), small(n - 1, n - 1), z(n, n);
    std::vector<double> w(n), shortw(n - 1), p(3);
    int32_t ierr = 0;
    struct Case {
        const char* message;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {" RS - Fatal error!: A too small for the order", [&] { RS(n, small, w, false, z, ierr); }},
        {" RS - Fatal error!: Z too small for the order", [&] { RS(n, a, w, true, small, ierr); }},
        {" RSM - Fatal error!: M out of range for the order", [&] { RSM(n, a, w, n + 1, z, ierr); }},
        {" RSPP - Fatal error!: M out of range for the order", [&] { RSPP(n, 10, p, w, false, z, n + 1, true, ierr); }},
        {" RSPP - Fatal error!: A too small for the order", [&] { RSPP(n, 10, p, w, false, z, 1, true, ierr); }},
        {" RST - Fatal error!: W too small for the order", [&] { RST(n, shortw, w, false, z, ierr); }},
        {" RT - Fatal error!: A too small for the order", [&] { RT(n, small, w, false, z, ierr); }},
        {" RSB - Fatal error!: A too small for the order", [&] { RSB(n, 4, small, w, false, z, ierr); }},
        {" BAND_QR_EIGENVALUE - Fatal error!: NM out of range for the order", [&] {
             double t = 0, r = 0;
             BAND_QR_EIGENVALUE(n - 1, n, 2, a, t, r, ierr);
         }},
        {" BAND_INVERSE_ITERATION - Fatal error!: MB out of range for the order",
         [&] { BAND_INVERSE_ITERATION(n, 0, a, 0.0, 1, w, z, ierr); }},
        {" BAND_INVERSE_ITERATION - Fatal error!: N out of range for the order",
         [&] { BAND_INVERSE_ITERATION(0, 1, a, 0.0, 1, w, z, ierr); }},
    };
    for (const auto& c : cases) {
        const Col_Matrix<double> a0 = a;
        ierr = 0;
        c.run();
        EXPECT_EQ(ierr, Eispack_Argument_Error) << c.message;
        EXPECT_EQ(Legacy_Eispack_Message.Str(), Padded(c.message));
        EXPECT_TRUE(a == a0);
    }
}

TEST_F(EispackSymmetric, BandInverseIterationFailures) {
    // No growth: a value far from every eigenvalue; the column is zero and
    // ierr names it. A singular linear system: the pivot is replaced, the
    // solution still stored, ierr = -r.
    const int n = 3;
    Col_Matrix<double> a(n, 2, 0.0);
    for (int i = 1; i <= n; ++i) a(i, 2) = i;  // diag(1, 2, 3)
    std::vector<double> w{1.0, 1.5e6};
    Col_Matrix<double> z(n, 2, 7.0);
    int32_t ierr = 0;
    BAND_INVERSE_ITERATION(n, 2, a, 0.0, 2, w, z, ierr);
    EXPECT_EQ(ierr, -2);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(z(i, 2), 0.0);
        EXPECT_NEAR(std::fabs(z(i, 1)), i == 1 ? 1.0 : 0.0, 1e-12);
    }
    for (double e21 : {1.0, -1.0}) {
        Col_Matrix<double> u(n, e21 < 0 ? 3 : 2, 0.0);
        for (int i = 1; i <= n; ++i) u(i, 2) = i;
        std::vector<double> ws{2.0, 0.5};
        Col_Matrix<double> x(n, 2, 1.0);
        ierr = 0;
        BAND_INVERSE_ITERATION(n, u.cols(), u, e21, 2, ws, x, ierr);
        EXPECT_EQ(ierr, -1) << e21;
        EXPECT_NEAR(x(1, 1), -1.0, 1e-15);
        EXPECT_NEAR(x(1, 2), 2.0, 1e-15);  // the second system is regular
    }
    // m = 0: z unchanged, ierr = 0.
    Col_Matrix<double> keep(n, 1, 7.0);
    BAND_INVERSE_ITERATION(n, 2, a, 0.0, 0, w, keep, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(keep(1, 1), 7.0);
}

TEST_F(EispackSymmetric, BandQrEigenvalue) {
    // n = 1 or mb = 1: at once, t + a(n, mb), the diagonal shifted by it.
    {
        Col_Matrix<double> a(3, 1);
        a(1, 1) = 4;
        a(2, 1) = 5;
        a(3, 1) = 6;
        double t = 0.5, r = 0;
        int32_t ierr = -1;
        BAND_QR_EIGENVALUE(3, 3, 1, a, t, r, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(t, 6.5);
        EXPECT_EQ(a(1, 1), -2.0);
        EXPECT_EQ(a(3, 1), 0.0);
    }
    // The first four iterations go without a shift while the last row's
    // off-diagonal stays above a quarter of the reference: unshifted QR
    // drives a(2,2) towards the eigenvalue of smallest magnitude, which the
    // shift then finds; a shift from the start would find the one near 3.
    {
        Col_Matrix<double> a(2, 2);
        a(1, 2) = 1.0;
        a(2, 2) = 3.0;
        a(2, 1) = 0.1;
        double t = 0, r = 0;
        int32_t ierr = -1;
        BAND_QR_EIGENVALUE(2, 2, 2, a, t, r, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(t, 2.0 - std::sqrt(1.01), 1e-15);
        EXPECT_EQ(r, 0.1);
        EXPECT_EQ(a(2, 1), 0.0);
        EXPECT_EQ(a(2, 2), 0.0);
        // Deflated: the next call on order 1 gives the other value.
        BAND_QR_EIGENVALUE(2, 1, 2, a, t, r, ierr);
        EXPECT_NEAR(t, 2.0 + std::sqrt(1.01), 1e-14);
    }
    // A NaN keeps the last row from becoming negligible: ierr = n.
    Col_Matrix<double> a(3, 2, 1.0);
    a(2, 1) = kNaN;
    double t = 0, r = 0;
    int32_t ierr = 0;
    BAND_QR_EIGENVALUE(3, 3, 2, a, t, r, ierr);
    EXPECT_EQ(ierr, 3);
    EXPECT_FALSE(Legacy_Eispack_Error);  // the band routines write no record
}

TEST_F(EispackSymmetric, BandReductionFormsOfOneAndTwoDiagonals) {
    const int n = 4;
    Col_Matrix<double> a(n, 2);
    for (int i = 1; i <= n; ++i) {
        a(i, 2) = i;
        a(i, 1) = i == 1 ? 99.0 : -0.5 * i;
    }
    std::vector<double> d(n), e(n), e2(n);
    Col_Matrix<double> z(n, n, 7.0);
    BAND_TO_TRIDIAGONAL(n, 2, a, d, e, e2, true, z);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(d[i - 1], i);
        EXPECT_EQ(e[i - 1], i == 1 ? 0.0 : -0.5 * i);
        EXPECT_EQ(e2[i - 1], i == 1 ? 0.0 : 0.25 * i * i);
        for (int j = 1; j <= n; ++j) EXPECT_EQ(z(i, j), i == j ? 1.0 : 0.0);
    }
    Col_Matrix<double> b(n, 1, 2.0);
    BAND_TO_TRIDIAGONAL(n, 1, b, d, e, e2, false, z);
    EXPECT_EQ(d, std::vector<double>(n, 2.0));
    EXPECT_EQ(e, std::vector<double>(n, 0.0));
    EXPECT_EQ(e2, std::vector<double>(n, 0.0));
}

}  // namespace
