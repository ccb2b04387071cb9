// The symmetric tridiagonal toolkit of the eigen-solver module: pinned small
// cases of the Householder reductions and back transformations, the QL
// routines' orderings, block numbers and failure codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "legacy/eigen_real/eispack_real_testing.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;
using vtlo::Col_Matrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EispackTridiagonal, ReductionsOfOrderOneAndTwo) {
    {
        Col_Matrix<double> a(1, 1, 3.0), z(1, 1, 7.0);
        std::vector<double> d(1), e(1, 9), e2(1, 9), p{3.0};
        TRED1(1, a, d, e, e2);
        EXPECT_EQ(d[0], 3);
        EXPECT_EQ(e[0], 0);
        EXPECT_EQ(e2[0], 0);
        EXPECT_EQ(a(1, 1), 3);
        TRED2(1, a, d, e, z);
        EXPECT_EQ(z(1, 1), 1);
        TRED3(1, 1, p, d, e, e2);
        EXPECT_EQ(d[0], 3);
        EXPECT_EQ(p[0], 0);
        Col_Matrix<double> v(1, 1, 5.0);
        TRBAK1(1, a, e, 1, v);
        TRBAK3(1, 1, p, 1, v);
        EXPECT_EQ(v(1, 1), 5);
    }
    // n = 2, A(2,1) = b: no shortcut for l = 1.
    const double a11 = 1.5, a22 = -2, b = 0.75;
    Col_Matrix<double> a(2, 2), full(2, 2), z(2, 2);
    a(1, 1) = a11;
    a(2, 2) = a22;
    a(2, 1) = b;
    a(1, 2) = 99;  // the strict upper triangle is not read
    full = a;
    std::vector<double> d(2), e(2), e2(2), p{a11, b, a22};
    TRED1(2, a, d, e, e2);
    EXPECT_EQ(d, (std::vector<double>{a11, a22}));
    EXPECT_EQ(e[1], -b);
    EXPECT_EQ(e2[1], b * b);
    EXPECT_EQ(a(2, 1), 2 * b);
    EXPECT_EQ(a(1, 1), a11);
    EXPECT_EQ(a(1, 2), 99);
    Col_Matrix<double> keep = full;
    TRED2(2, full, d, e, z);
    EXPECT_TRUE(full == keep);
    EXPECT_EQ(e[1], -b);
    EXPECT_EQ(z(1, 1), -1);
    EXPECT_EQ(z(2, 2), 1);
    EXPECT_EQ(z(1, 2), 0);
    EXPECT_EQ(z(2, 1), 0);
    TRED3(2, 3, p, d, e, e2);
    EXPECT_EQ(d, (std::vector<double>{a11, a22}));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 2 * b);
    EXPECT_NEAR(p[2], std::sqrt(2.0) * b, 1e-16);
    // The back transformations negate row 1.
    for (int which = 0; which < 2; ++which) {
        Col_Matrix<double> v(2, 2);
        v(1, 1) = 1;
        v(1, 2) = 2;
        v(2, 1) = 3;
        v(2, 2) = 4;
        if (which == 0) TRBAK1(2, a, e, 2, v);
        else TRBAK3(2, 3, p, 2, v);
        EXPECT_NEAR(v(1, 1), -1, 1e-15);
        EXPECT_NEAR(v(1, 2), -2, 1e-15);
        EXPECT_EQ(v(2, 1), 3);
        EXPECT_EQ(v(2, 2), 4);
        Col_Matrix<double> untouched(2, 1, 7.0);
        TRBAK1(2, a, e, 0, untouched);
        EXPECT_EQ(untouched(1, 1), 7);
    }
}

TEST(EispackTridiagonal, DiagonalMatrixSkipsEveryStep) {
    const int n = 4;
    Col_Matrix<double> a(n, n), z(n, n);
    for (int i = 1; i <= n; ++i) a(i, i) = i * 1.5;
    Col_Matrix<double> a1 = a;
    std::vector<double> d(n), e(n, 9), e2(n, 9);
    TRED1(n, a1, d, e, e2);
    EXPECT_TRUE(a1 == a);
    EXPECT_EQ(e, std::vector<double>(n, 0));
    EXPECT_EQ(e2, std::vector<double>(n, 0));
    TRED2(n, a, d, e, z);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(z(i, j), i == j ? 1 : 0);
    std::vector<double> p;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) p.push_back(a(i, j));
    TRED3(n, static_cast<int32_t>(p.size()), p, d, e, e2);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(p[i * (i + 1) / 2 - 1], 0);
    EXPECT_EQ(d, (std::vector<double>{1.5, 3, 4.5, 6}));
}

TEST(EispackTridiagonal, QlOrderingsAndBlocks) {
    // IMTQL2's selection sort is not stable: d = (2, 2, 1) swaps the twos.
    std::vector<double> d{2, 2, 1}, e{0, 0, 0};
    Col_Matrix<double> z(3, 3);
    for (int i = 1; i <= 3; ++i) z(i, i) = 1;
    int32_t ierr = -1;
    IMTQL2(3, d, e, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d, (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(z(3, 1), 1);
    EXPECT_EQ(z(2, 2), 1);
    EXPECT_EQ(z(1, 3), 1);
    // IMTQL1 and TQL1 place equal values after earlier ones (stable).
    for (int which = 0; which < 2; ++which) {
        std::vector<double> d1{2, 2, 1}, e1{0, 0, 0};
        if (which == 0) IMTQL1(3, d1, e1, ierr);
        else TQL1(3, d1, e1, ierr);
        EXPECT_EQ(d1, (std::vector<double>{1, 2, 2}));
    }
    // IMTQLV: each diagonal value its own block, numbered in the order of
    // the diagonal before sorting; d and e unchanged.
    std::vector<double> dv{3, 1, 2}, ev{9, 0, 0}, e2v{9, 0, 0}, w(3);
    std::vector<int32_t> ind(3);
    IMTQLV(3, dv, ev, e2v, w, ind, ierr);
    EXPECT_EQ(w, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ind, (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(dv, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(ev[0], 9);
    EXPECT_EQ(e2v[0], 0);
    // n = 1.
    std::vector<double> d1{4}, e1{5}, e21{6}, w1(1);
    std::vector<int32_t> ind1(1);
    IMTQLV(1, d1, e1, e21, w1, ind1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w1[0], 4);
    EXPECT_EQ(ind1[0], 1);
    EXPECT_EQ(e21[0], 0);
    IMTQL1(1, d1, e1, ierr);
    EXPECT_EQ(e1[0], 5);
}

TEST(EispackTridiagonal, NonConvergenceCodes) {
    // A NaN keeps the splitting test from ever passing: 30 iterations on
    // the first value, then ierr = 1.
    for (int which = 0; which < 4; ++which) {
        std::vector<double> d{1, 2, 3}, e{0, kNaN, 1}, e2{0, kNaN, 1}, w(3);
        std::vector<int32_t> ind(3);
        Col_Matrix<double> z(3, 3);
        int32_t ierr = 0;
        if (which == 0) IMTQL1(3, d, e, ierr);
        if (which == 1) IMTQL2(3, d, e, z, ierr);
        if (which == 2) IMTQLV(3, d, e, e2, w, ind, ierr);
        if (which == 3) TQL1(3, d, e, ierr);
        EXPECT_EQ(ierr, 1) << which;
    }
}

TEST(EispackTridiagonal, FigiCodes) {
    auto tri = [](int n, std::initializer_list<double> sub, std::initializer_list<double> diag,
                  std::initializer_list<double> sup) {
        Col_Matrix<double> t(n, 3);
        int i = 1;
        for (double v : sub) t(i++, 1) = v;
        i = 1;
        for (double v : diag) t(i++, 2) = v;
        i = 1;
        for (double v : sup) t(i++, 3) = v;
        return t;
    };
    struct Case {
        Col_Matrix<double> t;
        int32_t figi, figi2;
    } cases[] = {
        {tri(3, {0, 0, 1}, {1, 2, 3}, {5, 1, 0}), -11, 8},  // T(2,1) = 0, T(1,3) != 0
        {tri(3, {0, -1, 1}, {1, 2, 3}, {2, 1, 0}), 5, 5},   // negative product at row 2
        {tri(3, {0, 4, 0}, {1, 2, 3}, {1, 0, 0}), 0, 0},    // the 4/1 pair, then a split
    };
    for (auto& c : cases) {
        std::vector<double> d(3, 9), e(3, 9), e2(3, 9);
        Col_Matrix<double> z(3, 3, 7.0);
        int32_t ierr = 0;
        FIGI(3, c.t, d, e, e2, ierr);
        EXPECT_EQ(ierr, c.figi);
        FIGI2(3, c.t, d, e, z, ierr);
        EXPECT_EQ(ierr, c.figi2);
    }
    std::vector<double> d(3), e(3), e2(3);
    Col_Matrix<double> z(3, 3);
    int32_t ierr = -1;
    FIGI(3, cases[2].t, d, e, e2, ierr);
    EXPECT_EQ(e, (std::vector<double>{0, 2, 0}));
    EXPECT_EQ(e2, (std::vector<double>{0, 4, 0}));
    EXPECT_EQ(d, (std::vector<double>{1, 2, 3}));
    FIGI2(3, cases[2].t, d, e, z, ierr);
    EXPECT_EQ(z(1, 1), 1);
    EXPECT_EQ(z(2, 2), 2);
    EXPECT_EQ(z(3, 3), 1);
    EXPECT_EQ(z(2, 1), 0);
    // A negative product leaves it in e2(i); e2 may be e.
    std::vector<double> same(3);
    FIGI(3, cases[1].t, d, same, same, ierr);
    EXPECT_EQ(ierr, 5);
    EXPECT_EQ(same[1], -2);
    // n = 1.
    Col_Matrix<double> t1(1, 3), z1(1, 1, 7.0);
    t1(1, 2) = 6;
    std::vector<double> d1(1), e1(1, 9), e21(1, 9);
    FIGI(1, t1, d1, e1, e21, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d1[0], 6);
    EXPECT_EQ(e1[0], 0);
    EXPECT_EQ(e21[0], 0);
    FIGI2(1, t1, d1, e1, z1, ierr);
    EXPECT_EQ(z1(1, 1), 1);
}

TEST(EispackTridiagonal, EliminationBackTransformOfIdentityIsTheAccumulation) {
    const int n = 6;
    Col_Matrix<double> a(n, n);
    for (std::size_t k = 0; k < a.size(); ++k) a.data()[k] = std::sin(1.0 + 3.7 * k);
    std::vector<int32_t> inter(n);
    REAL_ELIMINATION_HESSENBERG(n, 1, n, a, inter);
    Col_Matrix<double> acc(n, n), back(n, n);
    REAL_ELIMINATION_ACCUMULATE(n, 1, n, a, inter, acc);
    for (int i = 1; i <= n; ++i) back(i, i) = 1;
    REAL_ELIMINATION_BACK_TRANSFORM(n, 1, n, a, inter, n, back);
    EXPECT_TRUE(acc == back);
    Col_Matrix<double> keep = back;
    REAL_ELIMINATION_BACK_TRANSFORM(n, 1, n, a, inter, 0, back);
    EXPECT_TRUE(back == keep);
}

TEST(EispackTridiagonal, RatqrPinnedCasesAndCodes) {
    // diag(-1, 2): positive definite claimed but not so: 6n + 1 = 13.
    std::vector<double> d{-1, 2}, e{0, 0}, e2{0, 0}, w(2), bd(2);
    std::vector<int32_t> ind(2);
    double eps1 = 0;
    int32_t ierr = 0;
    RATQR(2, eps1, d, e, e2, 1, w, ind, bd, true, 1, ierr);
    EXPECT_EQ(ierr, 13);
    eps1 = 0;
    RATQR(2, eps1, d, e, e2, 1, w, ind, bd, true, 0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(bd[0], 0);
    EXPECT_EQ(ind[0], 1);
    // A split: the values carry their submatrix numbers; largest first with
    // type false, and e2(1) = 2.
    std::vector<double> d4{1, 2, 10, 11}, e4{0, 0.5, 0, 0.5}, e24{0, 0.25, 0, 0.25}, w4(4), bd4(4);
    std::vector<int32_t> ind4(4);
    eps1 = 0;
    RATQR(4, eps1, d4, e4, e24, 4, w4, ind4, bd4, false, 0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(e24[0], 2.0);
    EXPECT_EQ(ind4, (std::vector<int32_t>{2, 2, 1, 1}));
    for (int k = 0; k < 3; ++k) EXPECT_GT(w4[k], w4[k + 1]);
    EXPECT_NEAR(w4[0], 10.5 + std::sqrt(0.5), 1e-14);
    EXPECT_GT(eps1, 0);
    // The irregular end 5n + k, reached through the test-only Newton limit:
    // every value is still returned.
    eispack_testing::Set_Ratqr_Newton_Limit(1);
    std::vector<double> e2b{0, 0.25, 0, 0.25};
    RATQR(4, eps1, d4, e4, e2b, 2, w4, ind4, bd4, true, 0, ierr);
    eispack_testing::Reset_Ratqr_Newton_Limit();
    EXPECT_GT(ierr, 5 * 4);
    EXPECT_LE(ierr, 5 * 4 + 2);
    EXPECT_LE(w4[0], w4[1]);
}

TEST(EispackTridiagonal, RatqrOfScaledMatrices) {
    // Squared off-diagonal elements under eps^2 were set to zero whatever the
    // matrix's size: below about 1e-17 every one was, and the diagonal came
    // back as the eigenvalues with ierr 0.
    const std::vector<double> d0{1, 2, 3, 4, 5}, e0{0, 1, 0.5, 2, 1};
    auto values = [&](double s, bool type) {
        std::vector<double> d(5), e(5), e2(5), w(5), bd(5);
        std::vector<int32_t> ind(5);
        for (int i = 0; i < 5; ++i) {
            d[i] = d0[i] * s;
            e[i] = e0[i] * s;
            e2[i] = e[i] * e[i];
        }
        double eps1 = 0;
        int32_t ierr = -1;
        RATQR(5, eps1, d, e, e2, 5, w, ind, bd, type, 0, ierr);
        EXPECT_EQ(ierr, 0) << s;
        for (double& x : w) x /= s;
        return w;
    };
    for (bool type : {true, false}) {
        const std::vector<double> ref = values(1.0, type);
        for (double s : {1e-150, 1e-50, 1e-17, 1e-3, 1e150}) {
            const std::vector<double> w = values(s, type);
            for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], ref[i], 1e-14 * 16) << s << " " << type;
        }
    }
}

TEST(EispackTridiagonal, BisectionAndInverseIterationEdges) {
    // The zero matrix: every eigenvalue 0, found (the interval is moved just
    // past 0 so that it holds them).
    std::vector<double> d(3, 0.0), e(3, 0.0), e2(3, 0.0), w(3, 9);
    std::vector<int32_t> ind(3);
    double eps1 = 0, lb = 0, ub = 0;
    int32_t ierr = -1;
    TRIDIB(3, eps1, d, e, e2, lb, ub, 1, 3, w, ind, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(w, std::vector<double>(3, 0.0));
    EXPECT_EQ(ind, (std::vector<int32_t>{1, 2, 3}));
    // TSTURM with lb >= ub finds nothing.
    std::vector<double> d2{1, 2}, e2v{0, 0.5}, e22{0, 0.25}, w2(2, 9);
    Col_Matrix<double> z2(2, 2, 7.0);
    int32_t m = -1;
    TSTURM(2, eps1, d2, e2v, e22, 3.0, -3.0, 2, m, w2, z2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_LE(m, 0);
    EXPECT_EQ(w2[0], 9);
    // TINVIT: m = 0 writes nothing; a 1 x 1 submatrix gives its unit
    // vector; two equal values in one submatrix give orthonormal columns.
    Col_Matrix<double> z(3, 2, 7.0);
    std::vector<double> dd{5, 1, 1}, ee{0, 0, 1e-300}, ee2{0, 0, 0}, ww{5, 1};
    std::vector<int32_t> ii{1, 2};
    TINVIT(3, dd, ee, ee2, 0, ww, ii, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z(1, 1), 7);
    std::vector<double> dt{5, 2, 2}, et{0, 0, 0}, e2t{0, 0, 0}, wt{5, 2};
    std::vector<int32_t> it{1, 7};  // 7 names no submatrix: column 2 not written
    TINVIT(3, dt, et, e2t, 2, wt, it, z, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(z(1, 1), 1);
    EXPECT_EQ(z(2, 1), 0);
    EXPECT_EQ(z(1, 2), 7);
    // coincident eigenvalues of a 2 x 2 block with a tiny coupling
    std::vector<double> dc{3, 3}, ec{0, 1e-20}, e2c{0, 1e-40}, wc{3, 3};
    std::vector<int32_t> ic{1, 1};
    Col_Matrix<double> zc(2, 2);
    TINVIT(2, dc, ec, e2c, 2, wc, ic, zc, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(zc(1, 1) * zc(1, 2) + zc(2, 1) * zc(2, 2), 0, 1e-15);
    EXPECT_NEAR(zc(1, 1) * zc(1, 1) + zc(2, 1) * zc(2, 1), 1, 1e-15);
    EXPECT_NEAR(zc(1, 2) * zc(1, 2) + zc(2, 2) * zc(2, 2), 1, 1e-15);
    // A NaN ends: no hang.
    std::vector<double> dn{1, kNaN, 3}, en{0, 1, 1}, e2n{0, 1, 1}, wn(3);
    std::vector<int32_t> in(3);
    eps1 = 0;
    TRIDIB(3, eps1, dn, en, e2n, lb, ub, 2, 1, wn, in, ierr);
    Col_Matrix<double> zn(3, 3);
    std::vector<double> e2m{0, 1, 1};
    TSTURM(3, eps1, dn, en, e2m, -10, 10, 3, m, wn, zn, ierr);
}

TEST(EispackTridiagonal, BisectionAndInverseIterationFailureCodes) {
    // Three coincident eigenvalues: no point has exactly one eigenvalue
    // below it, so the search for index 2's lower end stalls (3n + 1);
    // lb and ub are returned, w and ind are not written.
    {
        std::vector<double> d{1, 1, 1}, e{0, 0, 0}, e2{0, 0, 0}, w(2, 9);
        std::vector<int32_t> ind(2, -5);
        double eps1 = 0, lb = 0, ub = 0;
        int32_t ierr = -1;
        TRIDIB(3, eps1, d, e, e2, lb, ub, 2, 2, w, ind, ierr);
        EXPECT_EQ(ierr, 10);
        EXPECT_EQ(w, std::vector<double>(2, 9));
        EXPECT_EQ(ind, std::vector<int32_t>(2, -5));
        EXPECT_LT(lb, ub);
        EXPECT_EQ(eps1, 0.0);
        // index 1 alone: the upper end separating it from 2 and 3 stalls (3n + 2)
        TRIDIB(3, eps1, d, e, e2, lb, ub, 1, 1, w, ind, ierr);
        EXPECT_EQ(ierr, 11);
    }
    // TSTURM with a tolerance as wide as the spectrum: the bisection stops at
    // once, the shift is far from every eigenvalue and the first vector never
    // grows (4n + r with r = 1); m keeps the full count, w(1) is stored and
    // column 1 is not written.
    {
        // (the midpoint of the Gerschgorin interval, 2.5, is no eigenvalue)
        std::vector<double> d{1, 2, 4}, e{0, 1, 1}, e2{0, 1, 1}, w(3, 9);
        Col_Matrix<double> z(3, 3, 7.0);
        double eps1 = 100;
        int32_t m = -1, ierr = -1;
        TSTURM(3, eps1, d, e, e2, -10, 10, 3, m, w, z, ierr);
        EXPECT_EQ(ierr, 13);
        EXPECT_EQ(m, 3);
        EXPECT_EQ(w[0], 2.5);
        EXPECT_EQ(w[1], 9);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(z(i, 1), 7.0);
    }
    // TINVIT with a NaN among the eigenvalues: that column is zero, ierr = -r,
    // and the other vectors are eigenvectors all the same.
    {
        const double s3 = std::sqrt(3.0);  // eigenvalues 2 - s3, 2, 2 + s3
        std::vector<double> d{1, 2, 3}, e{0, 1, 1}, e2{0, 1, 1};
        std::vector<double> w{2 - s3, kNaN, 2 + s3};
        std::vector<int32_t> ind{1, 1, 1};
        Col_Matrix<double> z(3, 3, 7.0);
        int32_t ierr = -1;
        TINVIT(3, d, e, e2, 3, w, ind, z, ierr);
        EXPECT_EQ(ierr, -2);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(z(i, 2), 0.0);
        for (int c : {1, 3}) {
            const double lam = w[c - 1];
            double len = 0;
            for (int i = 1; i <= 3; ++i) len += z(i, c) * z(i, c);
            EXPECT_NEAR(len, 1, 1e-14);
            for (int i = 1; i <= 3; ++i) {
                double r = (d[i - 1] - lam) * z(i, c);
                if (i > 1) r += e[i - 1] * z(i - 1, c);
                if (i < 3) r += e[i] * z(i + 1, c);
                EXPECT_NEAR(r, 0, 1e-13) << "column " << c << " row " << i;
            }
        }
        EXPECT_NEAR(z(1, 1) * z(1, 3) + z(2, 1) * z(2, 3) + z(3, 1) * z(3, 3), 0, 1e-14);
    }
}

TEST(EispackTridiagonal, TridiagonalBisectionEdges) {
    // rows 1-2 coupled, row 3 alone (its off-diagonal negligible)
    std::vector<double> d{1, 2, 0.3}, e{0, 0.5, 1e-300}, w(3, 9);
    std::vector<int32_t> ind(3);
    double eps1 = 1e-9;
    int32_t m = -1, ierr = -1;
    std::vector<double> e2{0, 0.25, 0};
    TRIDIAGONAL_BISECTION(3, eps1, d, e, e2, -10, 10, 3, m, w, ind, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(eps1, 1e-9);  // a positive tolerance is kept
    EXPECT_EQ(w[0], 0.3);   // the 1 x 1 submatrix contributes d(3) exactly
    EXPECT_EQ(ind, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_NEAR(w[1], 1.5 - std::sqrt(0.5), 1e-8);
    eps1 = 0;
    e2 = {0, 0.25, 0};
    TRIDIAGONAL_BISECTION(3, eps1, d, e, e2, -10, 10, 2, m, w, ind, ierr);
    EXPECT_EQ(ierr, 10);  // 3n + 1, with the true count
    EXPECT_EQ(m, 3);
    TRIDIAGONAL_BISECTION(3, eps1, d, e, e2, 10, -10, 3, m, w, ind, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(m, 0);
    EXPECT_LE(eps1, 0.0);
}

}  // namespace
