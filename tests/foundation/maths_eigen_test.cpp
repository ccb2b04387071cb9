// Eigenvalues and eigenvectors of symmetric and Hermitian matrices.
#include <cmath>
#include <limits>

#include "tests/foundation/maths_test_util.h"

using namespace vtlo;
using namespace maths_test;
using cf = std::complex<float>;

namespace {

// Compares magnitudes element by element, because an eigenvector is fixed only up to its sign. The
// comparison is exact, so it suits expected entries such as 0 and 1 that come out without
// rounding.
void expect_columns(const Matrix<float>& v, const Matrix<float>& want) {
    // A mismatch returns from this helper before want is read at rows it does not have; the
    // calling test goes on.
    ASSERT_EQ(v.rows(), want.rows());
    for (int i = 1; i <= v.rows(); ++i)
        for (int j = 1; j <= v.cols(); ++j) EXPECT_EQ(std::fabs(v(i, j)), std::fabs(want(i, j))) << i << "," << j;
}

}  // namespace

TEST(DiagonalizeSymm, OrderOneAndPinnedDiagonalCases) {
    // The 7 is a marker: reading 1 afterwards shows that the order-one case writes the vector too.
    Matrix<float> vec(1, 1, 7.0f);
    std::vector<float> val(1);
    earlier_failure();
    DIAGONALIZE_SYMM(mat<float>({{-3.5f}}), 1, val, vec);
    EXPECT_EQ(val[0], -3.5f);
    EXPECT_EQ(vec(1, 1), 1.0f);
    expect_earlier_failure_kept();  // a success leaves the record as it was

    // diag(1, 2, 2): among equal maxima the higher position moves up
    const Matrix<float> d122 = diag<float>({1, 2, 2});
    Matrix<float> v(3, 3);
    std::vector<float> ev(3);
    Clear_Error();
    DIAGONALIZE_SYMM(d122, 3, ev, v);
    EXPECT_EQ(ev, (std::vector<float>{2, 2, 1}));
    // Column 1 is (0,0,1), so position 3 was exchanged with position 1. Had the first of the two
    // equal values moved up, the columns would be e2, e3, e1 with the same eigenvalues, so only
    // the vectors pin the tie rule.
    expect_mat_eq(v, mat<float>({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    // With the last argument true the values stay in diagonal order here, and the vectors stay the
    // identity.
    DIAGONALIZE_SYMM(d122, 3, ev, v, true);
    EXPECT_EQ(ev, (std::vector<float>{1, 2, 2}));
    expect_mat_eq(v, Matrix<float>::identity(3));
    DIAGONALIZE_SYMM(d122, 3, ev);
    EXPECT_EQ(ev, (std::vector<float>{2, 2, 1}));
    expect_no_error();

    // only the lower triangle counts
    std::vector<float> e2(2);
    // The 5 sits above the diagonal and must be ignored. Mirrored into the lower triangle it would
    // give about 6.52 and -3.52 instead of 2 and 1.
    DIAGONALIZE_SYMM(mat<float>({{1, 5}, {0, 2}}), 2, e2);
    EXPECT_EQ(e2, (std::vector<float>{2, 1}));

    // a row whose left part sums to at most Lib_Epsilon gets no reflection
    Matrix<float> a = diag<float>({1, 2, 3});
    // 4e-6 is under the default threshold of 1e-5. A full solution would tilt the outer vectors by
    // about 4e-6 / (3 - 1) = 2e-6, so the exact zeros expected below show that the element was
    // dropped.
    a(3, 1) = a(1, 3) = 4.0E-6f;
    DIAGONALIZE_SYMM(a, 3, ev, v);
    EXPECT_EQ(ev, (std::vector<float>{3, 2, 1}));
    expect_columns(v, mat<float>({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
}

TEST(DiagonalizeSymm, DimensionsAndLongerOutputs) {
    const Matrix<float> a23(2, 3, 1.0f);
    // The fill values tell the two outputs apart on failure: the 9s must turn to 0, while the 5s
    // in the eigenvector array must survive.
    std::vector<float> ev(3, 9.0f);
    Matrix<float> v(3, 3, 5.0f);
    Clear_Error();
    DIAGONALIZE_SYMM(a23, 3, ev, v);
    expect_error("MATHS@DIAGONALIZE_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
    EXPECT_EQ(ev, (std::vector<float>{0, 0, 0}));
    expect_mat_eq(v, Matrix<float>(3, 3, 5.0f));

    // outputs too small for n: the same message, nothing computed
    Clear_Error();
    std::vector<float> short_ev(2, 9.0f);
    DIAGONALIZE_SYMM(Matrix<float>::identity(3), 3, short_ev);
    expect_error("MATHS@DIAGONALIZE_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
    // Even an eigenvalue array that is too short is zeroed over its own length.
    EXPECT_EQ(short_ev, (std::vector<float>{0, 0}));
    Clear_Error();
    // Two rows cannot hold vectors of length 3, so the eigenvector array is checked as well as A.
    Matrix<float> v2(2, 3, 5.0f);
    DIAGONALIZE_SYMM(Matrix<float>::identity(3), 3, ev, v2);
    EXPECT_EQ(Lib_Error.ierr, 1);
    expect_mat_eq(v2, Matrix<float>(2, 3, 5.0f));

    // a larger A: its leading block; eigval beyond n is zeroed, eigvec
    // outside the block kept
    Clear_Error();
    // Only the leading block diag(3, 5) is meant to count; the 8s around it would change the
    // eigenvalues if they were read.
    Matrix<float> big(4, 4, 8.0f);
    big(1, 1) = 3;
    big(2, 2) = 5;
    big(2, 1) = big(1, 2) = 0;
    std::vector<float> ev5(5, 9.0f);
    Matrix<float> v4(3, 3, 6.0f);
    DIAGONALIZE_SYMM(big, 2, ev5, v4);
    expect_no_error();
    EXPECT_EQ(ev5, (std::vector<float>{5, 3, 0, 0, 0}));
    EXPECT_EQ(v4(3, 3), 6.0f);
    EXPECT_EQ(v4(1, 3), 6.0f);

    // n < 1: zeros, eigvec unchanged, no message
    const Matrix<float> v4_before = v4;
    // The copy is needed because the previous call already wrote the 2x2 block; order 0 must keep
    // that block as well as the 6s.
    DIAGONALIZE_SYMM(big, 0, ev5, v4);
    EXPECT_EQ(ev5, (std::vector<float>(5, 0.0f)));
    expect_mat_eq(v4, v4_before);
    expect_no_error();
}

TEST(DiagonalizeSymm, NanEndsAfterTheIterationCap) {
    Matrix<float> a = mat<float>({{1, 2, 0}, {2, 1, 3}, {0, 3, 1}});
    // The NaN has to go below the diagonal, since the upper triangle is not read. Comparisons with
    // NaN are false, so a convergence test cannot succeed and the iteration cap has to end the
    // loop.
    a(2, 1) = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> ev(3);
    Matrix<float> v(3, 3);
    Clear_Error();
    DIAGONALIZE_SYMM(a, 3, ev, v);  // must return
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "MATHS@DIAGONALIZE_PR_TQLI2: Too many iterations");
    Clear_Error();
    // Without an eigenvector argument the work goes through the other QL kernel, which the name in
    // the message shows.
    DIAGONALIZE_SYMM(a, 3, ev);
    EXPECT_EQ(Lib_Error.msg, "MATHS@DIAGONALIZE_PR_TQLI1: Too many iterations");
}

TEST(DiagonalizeSymm, KernelsOnATridiagonalMatrix) {
    // the QL kernels alone: T with diagonal (2, 2) and sub-diagonal 1
    std::vector<float> d = {2, 2}, e = {0, 1};
    // The kernel multiplies its rotations into z, so starting from the identity leaves the
    // eigenvectors of T itself. In e the sub-diagonal begins at the second entry; the first is a
    // filler.
    Matrix<float> z = Matrix<float>::identity(2);
    DIAGONALIZE_PR_TQLI2(d, e, 2, z);
    // The QL step promises no order, so sorting must follow before d[0] can be expected to hold 3.
    // The last argument 1 makes the columns of z move with their values.
    DIAGONALIZE_PR_SORT(d, z, 2, 1);
    EXPECT_NEAR(d[0], 3.0f, 1e-6f);
    EXPECT_NEAR(d[1], 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(z(1, 1)), std::sqrt(0.5f), 1e-6f);
    // The vector for 3 has equal components, so their product is +0.5 whichever sign it carries;
    // the vector for 1 would give -0.5.
    EXPECT_NEAR(z(1, 1) * z(2, 1), 0.5f, 1e-6f);

    // PR_SORT with with_vectors = 0 leaves v alone
    std::vector<float> s = {1, 3, 2};
    Matrix<float> v = Matrix<float>::identity(3);
    DIAGONALIZE_PR_SORT(s, v, 3, 0);
    EXPECT_EQ(s, (std::vector<float>{3, 2, 1}));
    expect_mat_eq(v, Matrix<float>::identity(3));
}

TEST(DiagonalizeHerm, OrderOneRealAndComplexInput) {
    std::vector<float> ev(1);
    Matrix<cf> v(1, 1);
    Clear_Error();
    DIAGONALIZE_HERM(mat<cf>({{cf(2.5f, 0)}}), 1, ev, v);
    EXPECT_EQ(ev[0], 2.5f);
    // Any phase would be a valid eigenvector; the one pinned here is i, not 1.
    EXPECT_EQ(v(1, 1), cf(0, 1));

    // [[2, i], [-i, 2]]: eigenvalues 3 and 1
    const Matrix<cf> h = mat<cf>({{cf(2, 0), cf(0, 1)}, {cf(0, -1), cf(2, 0)}});
    std::vector<float> e2(3, 9.0f);
    Matrix<cf> v2(2, 2);
    DIAGONALIZE_HERM(h, 2, e2, v2);
    EXPECT_NEAR(e2[0], 3.0f, 1e-5f);
    EXPECT_NEAR(e2[1], 1.0f, 1e-5f);
    EXPECT_EQ(e2[2], 0.0f);
    for (int j = 1; j <= 2; ++j) {
        // H v = lambda v, |v| = 1
        for (int i = 1; i <= 2; ++i) {
            // Checks the defining equation instead of fixed components, because the phase of a
            // complex eigenvector is free. The norm test further down rules out the zero vector,
            // which would also satisfy it.
            const cf hv = h(i, 1) * v2(1, j) + h(i, 2) * v2(2, j);
            EXPECT_NEAR(std::abs(hv - e2[j - 1] * v2(i, j)), 0.0f, 1e-5f);
        }
        EXPECT_NEAR(std::norm(v2(1, j)) + std::norm(v2(2, j)), 1.0f, 1e-5f);
    }
    expect_no_error();

    // real input: real eigenvectors, possibly times i
    const Matrix<cf> r = mat<cf>({{cf(4), cf(1), cf(0)}, {cf(1), cf(3), cf(0)}, {cf(0), cf(0), cf(1)}});
    std::vector<float> e3(3);
    Matrix<cf> v3(3, 3);
    DIAGONALIZE_HERM(r, 3, e3, v3, true);
    EXPECT_GE(e3[0], e3[1]);
    EXPECT_GE(e3[1], e3[2]);
    for (int j = 1; j <= 3; ++j) {
        // A real vector times 1 or i has all its imaginary or all its real parts exactly zero. A
        // column mixing the two fails both flags.
        bool all_re = true, all_im = true;
        for (int i = 1; i <= 3; ++i) {
            all_re = all_re && v3(i, j).imag() == 0.0f;
            all_im = all_im && v3(i, j).real() == 0.0f;
        }
        EXPECT_TRUE(all_re || all_im) << j;
    }

    Clear_Error();
    DIAGONALIZE_HERM(Matrix<cf>(2, 3), 3, e3, v3);
    expect_error("MATHS@DIAGONALIZE_HERM: Error in dimension of input matrix: A(m,m) with m < n");
}

TEST(DiagonalizeHerm, DoubledEigenvaluesOfTheEmbeddingAreResolved) {
    // The real 4x4 embedding of this matrix has each eigenvalue twice; its QL
    // sweep meets a rotation of |r| below 2^-23 between the two copies, which
    // must not end the sweep half done.
    const cf b(0.0893347263f, 1.75442123f);
    const Matrix<cf> h = mat<cf>({{cf(0.98276782f, 0), b}, {std::conj(b), cf(-2.16020346f, 0)}});
    // Closed form for a 2x2 Hermitian matrix: half the trace plus or minus the root of half the
    // diagonal difference squared plus |b|^2. Here that is -0.5887 ± 2.3570, about 1.768 and
    // -2.946.
    const float mid = (0.98276782f - 2.16020346f) / 2, half = (0.98276782f + 2.16020346f) / 2;
    const float rad = std::sqrt(half * half + std::norm(b));
    std::vector<float> ev(2), ev_only(2);
    Matrix<cf> v(2, 2);
    Clear_Error();
    DIAGONALIZE_HERM(h, 2, ev, v);
    DIAGONALIZE_HERM(h, 2, ev_only);
    expect_no_error();
    for (const auto& e : {ev, ev_only}) {
        EXPECT_NEAR(e[0], mid + rad, 1e-5f);
        EXPECT_NEAR(e[1], mid - rad, 1e-5f);
    }
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i) {
            const cf hv = h(i, 1) * v(1, j) + h(i, 2) * v(2, j);
            EXPECT_NEAR(std::abs(hv - ev[j - 1] * v(i, j)), 0.0f, 1e-5f) << i << "," << j;
        }
}

TEST(AxisOrder, ColumnsByLargestComponentAndCollision) {
    std::vector<float> vals = {10, 20, 30};
    Matrix<float> vecs = mat<float>({{0, 0, 1}, {1, 0, 0}, {0, -1, 0}});  // columns (0,1,0), (0,0,-1), (1,0,0)
    // Row 1 is largest in column 3, row 2 in column 1 and row 3 in column 2, so the values follow
    // as 30, 10, 20. The column (0,0,-1) also changes sign to make its diagonal element positive.
    DIAGONALIZE_PR_AXIS_ORDER(vals, vecs);
    expect_mat_eq(vecs, Matrix<float>::identity(3));
    EXPECT_EQ(vals, (std::vector<float>{30, 10, 20}));

    // ties go to the lower column number
    const float h = std::sqrt(0.5f);
    std::vector<float> v2 = {1, 2, 3};
    Matrix<float> m2 = mat<float>({{h, -h, 0}, {h, h, 0}, {0, 0, 1}});
    // Following both choices would duplicate column 1 and lose the value 2, so neither order nor
    // signs may change.
    DIAGONALIZE_PR_AXIS_ORDER(v2, m2);  // rows 1 and 2 both choose column 1: unchanged
    EXPECT_EQ(v2, (std::vector<float>{1, 2, 3}));
    expect_mat_eq(m2, mat<float>({{h, -h, 0}, {h, h, 0}, {0, 0, 1}}));

    std::vector<float> v3 = {1, 2, 3};
    // Rows 1 and 2 choose columns 2 and 1, so the first two values swap. All three columns are
    // then negated: (-0.8,-0.6,0) becomes (0.8,0.6,0), for example.
    Matrix<float> m3 = mat<float>({{0.6f, -0.8f, 0}, {-0.8f, -0.6f, 0}, {0, 0, -1}});
    DIAGONALIZE_PR_AXIS_ORDER(v3, m3);
    expect_mat_eq(m3, mat<float>({{0.8f, -0.6f, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}}));
    EXPECT_EQ(v3, (std::vector<float>{2, 1, 3}));
}
