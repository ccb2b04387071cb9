// Peak ellipsoid: a solid ellipsoid of cells gives its semi-axes back, the
// frame scale, the warnings, the containment test.
#include "programs/ombrix/ombrix_ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "programs/ombrix/ombrix_boxes.h"
#include "tests/ombrix/ombrix_fixtures.h"

using namespace vtlo;
using namespace ombrix_test;

namespace {

// The test box of a reflection at (20, 20, 20) with nothing masked.
TYPE_OMBRIX_REFLECTION prepared(const Scan& scan, std::array<int32_t, 3> size = {30, 30, 30}) {
    OMBRIX_REFLIST list{reflection(20, 20, 20)};
    std::string code;
    set_box(job(scan.s.nz, scan.s.nx), scan.s.nframes, size, {20, 20, 20}, list[0].tst_box, code);
    allocate_scan_arrays(scan.s.nz, scan.s.nx, scan.s.nframes, 1);
    build_mask(50.0f, 9.0f, list, 1, list[0].tst_box);
    list[0].test_bg_pixel = 1.0f;
    return list[0];
}

}  // namespace

TEST(OmbrixEllipsoid, SolidEllipsoidGivesItsAxes) {
    // Semi-axes 6, 4, 3 along rotated axes, in units of cells (step 0.01: S = 1).
    Scan scan(40, 40, 40, 1, 0.01f);
    const double a[3] = {6, 4, 3};
    const double t1 = 0.5, t2 = 0.8;
    // R = Rz(t1) Rx(t2), columns the ellipsoid's axes in (z, x, f)
    const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
    const double R[3][3] = {{c1, -s1 * c2, s1 * s2}, {s1, c1 * c2, -c1 * s2}, {0, s2, c2}};
    TYPE_OMBRIX_REFLECTION r = prepared(scan);
    const OMBRIX_BOX& b = r.tst_box;
    const double cz = 20.3, cx = 19.6, cf = 20.2;
    int cells = 0;
    for (int32_t f = b[2]; f <= b[5]; ++f)
        for (int32_t x = b[1]; x <= b[4]; ++x)
            for (int32_t z = b[0]; z <= b[3]; ++z) {
                const double p[3] = {z - cz, x - cx, f - cf};
                double q = 0;
                for (int k = 0; k < 3; ++k) {
                    const double u = R[0][k] * p[0] + R[1][k] * p[1] + R[2][k] * p[2];
                    q += (u / a[k]) * (u / a[k]);
                }
                if (q <= 1.0) {
                    scan.s.counts(z, x, f) = 100;
                    ++cells;
                }
            }
    std::ostringstream out;
    find_ellipsoid(out, scan.s, job(40, 40), r);
    EXPECT_EQ(r.ell_points, cells);
    EXPECT_NEAR(r.ell_radii[0], 3.0f, 0.5f);
    EXPECT_NEAR(r.ell_radii[1], 4.0f, 0.5f);
    EXPECT_NEAR(r.ell_radii[2], 6.0f, 0.5f);
    EXPECT_NEAR(r.ell_centroid[0], cz, 0.05);
    EXPECT_NEAR(r.ell_centroid[1], cx, 0.05);
    EXPECT_NEAR(r.ell_centroid[2], cf, 0.05);
    // E positive definite: its leading minors are positive.
    const auto& E = r.ell_tensor;
    const double m1 = E[0][0], m2 = E[0][0] * E[1][1] - E[0][1] * E[1][0];
    const double m3 = E[0][0] * (E[1][1] * E[2][2] - E[1][2] * E[2][1]) - E[0][1] * (E[1][0] * E[2][2] - E[1][2] * E[2][0]) +
                      E[0][2] * (E[1][0] * E[2][1] - E[1][1] * E[2][0]);
    EXPECT_GT(m1, 0);
    EXPECT_GT(m2, 0);
    EXPECT_GT(m3, 0);
    // The bounding half-widths of the true ellipsoid: sqrt of the diagonal of
    // R diag(a^2) R^T.
    const auto h = ellipsoid_half_widths(E);
    for (int i = 0; i < 3; ++i) {
        double w2 = 0;
        for (int k = 0; k < 3; ++k) w2 += R[i][k] * R[i][k] * a[k] * a[k];
        EXPECT_NEAR(h[static_cast<std::size_t>(i)], std::sqrt(w2), 0.5) << i;
    }
    EXPECT_TRUE(r.is_ell_inside);
    EXPECT_NE(out.str().find("\n    FINDING ELLIPSOID:\n        Inertia mass:      "), std::string::npos);
}

TEST(OmbrixEllipsoid, FrameScaleOfTheStep) {
    // 5 x 5 cells in three frames; step 0.1: S = 10, the frames 10 units apart.
    Scan scan(40, 40, 40, 1, 0.1f);
    scan.block(18, 22, 18, 22, 19, 21, 100);
    TYPE_OMBRIX_REFLECTION r = prepared(scan);
    std::ostringstream out;
    find_ellipsoid(out, scan.s, job(40, 40), r);
    EXPECT_EQ(r.ell_points, 75);
    // q = 5 times the variance along an axis: 5 x 2 across, 5 x 200/3 along f'.
    EXPECT_NEAR(r.ell_radii[0], std::sqrt(10.0f), 1e-4);
    EXPECT_NEAR(r.ell_radii[2], std::sqrt(1000.0f / 3.0f), 1e-3);
    EXPECT_NEAR(r.ell_centroid[2], 20.0f, 1e-5);
    EXPECT_NE(out.str().find("Radii:"), std::string::npos);
}

TEST(OmbrixEllipsoid, Warnings) {
    {
        // A flat peak: all cells in one frame; the first radius is named "z".
        Scan scan(40, 40, 40, 1);
        scan.block(18, 22, 18, 22, 20, 20, 100);
        TYPE_OMBRIX_REFLECTION r = prepared(scan);
        std::ostringstream out;
        find_ellipsoid(out, scan.s, job(40, 40), r);
        EXPECT_NE(out.str().find("\n\n        WARNING: Negative radius found for dimension z\n"), std::string::npos);
        EXPECT_FALSE(r.is_ell_inside);
    }
    {
        Scan scan(40, 40, 40, 1);
        TYPE_OMBRIX_REFLECTION r = prepared(scan);
        std::ostringstream out;
        find_ellipsoid(out, scan.s, job(40, 40), r);
        EXPECT_EQ(out.str(), "\n    FINDING ELLIPSOID:\n\n        WARNING: No peak cells found for the ellipsoid\n");
        EXPECT_EQ(r.ell_points, 0);
        EXPECT_FALSE(r.is_ell_inside);
    }
    {
        // An ellipsoid reaching out of the test box.
        Scan scan(40, 40, 40, 1);
        scan.block(16, 24, 19, 21, 19, 21, 100);
        TYPE_OMBRIX_REFLECTION r = prepared(scan, {6, 30, 30});
        std::ostringstream out;
        find_ellipsoid(out, scan.s, job(40, 40), r);
        EXPECT_NE(out.str().find("\n\n        WARNING! Ellipsoid out of limits\n"), std::string::npos);
        EXPECT_FALSE(r.is_ell_inside);
    }
}

TEST(OmbrixEllipsoid, ContainmentAtTheBounds) {
    const std::array<int32_t, 6> box{10, 20, 5, 30, 40, 15};
    EXPECT_EQ(ellipsoid_in_box({10.0f, 20.0f, 5.0f}, {30.0f, 40.0f, 15.0f}, box), 0);
    EXPECT_EQ(ellipsoid_in_box({9.99f, 20.0f, 5.0f}, {30.0f, 40.0f, 15.0f}, box), -1);
    EXPECT_EQ(ellipsoid_in_box({10.0f, 20.0f, 5.0f}, {30.0f, 40.0f, 15.01f}, box), -1);
    EXPECT_EQ(ellipsoid_in_box({10.0f, 19.99f, 5.0f}, {30.0f, 40.0f, 15.0f}, box), -1);
}
