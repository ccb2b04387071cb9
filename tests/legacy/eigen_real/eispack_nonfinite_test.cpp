// Input that is not finite, across the eigen-solver module: the QR steps
// under the real general drivers and the QZ vectors keep their indices
// inside the matrix on a NaN (they wrote before it).
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "legacy/eigen_complex/vtlo_eispack.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(EispackNonfinite, QrStepsStayInsideTheMatrixOnANaN) {
    // The steps take NaN as given. The matrix sits inside a larger buffer
    // whose guard values must survive. A leading block [[NaN, 1], [1, 1]]
    // (split off below, as the reduction of the all-ones matrix with a NaN
    // in its corner leaves it) made every convergence test of the block
    // false; it ended as a pair of NaN values, and the back substitution
    // took the NaN imaginary part of the first for the second member of a
    // pair, whose columns 0 and 1 it wrote.
    const double guard = -12345.0;
    for (int order : {2, 3, 4}) {
        const int pad = 2 * order + 2, size = order * order;
        std::vector<double> hbuf(size + 2 * pad, guard), zbuf(size + 2 * pad, guard);
        Eis_Mat h(hbuf.data() + pad, order, order, 1, order), z(zbuf.data() + pad, order, order, 1, order);
        for (int j = 1; j <= order; ++j)
            for (int i = 1; i <= order; ++i) {
                h(i, j) = i <= j ? 1.0 + 0.25 * (i - 1) * (j - 1) : i == 2 && j == 1 ? 1.0 : 0.0;
                z(i, j) = i == j ? 1.0 : 0.0;
            }
        h(1, 1) = kNaN;
        std::vector<double> wr(order), wi(order);
        int32_t ierr = -1;
        HQR2(order, 1, order, h, wr, wi, z, ierr);
        for (int k = 0; k < pad; ++k) {
            EXPECT_EQ(hbuf[k], guard) << order << " before h";
            EXPECT_EQ(hbuf[pad + size + k], guard) << order << " after h";
            EXPECT_EQ(zbuf[k], guard) << order << " before z";
            EXPECT_EQ(zbuf[pad + size + k], guard) << order << " after z";
        }
    }
    // QZVEC with a value at the first index that is not real (a NaN, or an
    // inconsistent alfi of the caller) takes it as real.
    for (double bad : {kNaN, 1.0}) {
        const int order = 3, pad = 8, size = order * order;
        std::vector<double> abuf(size + 2 * pad, guard), bbuf(size + 2 * pad, guard), zbuf(size + 2 * pad, guard);
        Eis_Mat a(abuf.data() + pad, order, order, 1, order), b(bbuf.data() + pad, order, order, 1, order),
            z(zbuf.data() + pad, order, order, 1, order);
        for (int j = 1; j <= order; ++j)
            for (int i = 1; i <= order; ++i) {
                a(i, j) = i <= j ? 1.0 + i + j : 0.0;
                b(i, j) = i <= j ? 2.0 + i * j : 0.0;
                z(i, j) = i == j ? 1.0 : 0.0;
            }
        std::vector<double> alfr{1, 2, 3}, alfi{bad, 0, 0}, beta{1, 1, 1};
        QZVEC(order, a, b, alfr, alfi, beta, z);
        for (int k = 0; k < pad; ++k) {
            EXPECT_EQ(abuf[k], guard);
            EXPECT_EQ(bbuf[k], guard);
            EXPECT_EQ(zbuf[k], guard);
        }
    }
}
