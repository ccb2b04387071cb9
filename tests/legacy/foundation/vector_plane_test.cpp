// The older 3D module's centroid point and weighted plane: the pinned point
// sets, every failure message, fractional coordinates and the degenerate
// sets (collinear points, zero uncertainties).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

namespace {

std::string Message() { return std::string(Legacy_3D_Message.Trimmed()); }

// Starts at values that none of the sets produces, so the zero results of failed calls prove that
// both outputs were written.
struct Centroid {
    Legacy_Vec3<float> centre{9, 9, 9}, bary{9, 9, 9};
};

// Points go in as columns: a 3 by N view with a step of 1 between coordinates and 3 between
// points. The plane routine below takes its points as rows instead. A count n of 0 or more is
// passed on as it is, even beyond the points given; a negative n means all of them.
Centroid Centroid_Of(const std::vector<Legacy_Vec3<float>>& pts, int n = -1) {
    std::vector<float> flat;
    for (const auto& p : pts) flat.insert(flat.end(), p.begin(), p.end());
    Centroid c;
    const int count = n < 0 ? static_cast<int>(pts.size()) : n;
    Legacy_Centroid_Point(count, vtlo::Mat_View<const float>(flat.data(), 3, static_cast<int>(pts.size()), 1, 3),
                          c.centre, c.bary);
    return c;
}

// The component index, counted from 0, is added to a failure.
void Expect_Vec(const Legacy_Vec3<float>& got, const Legacy_Vec3<float>& want, float tol) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << k;
}

struct Plane {
    std::array<float, 4> p{9, 9, 9, 9}, s{9, 9, 9, 9};
};

// Gives each coordinate of each point the same uncertainty sigma. An absent type and a null metric
// are passed on as empty optionals, so the tests can reach the defaults of Get_Plane_From_Points.
Plane Plane_Of(const std::vector<Legacy_Vec3<float>>& pts, float sigma, std::optional<std::string_view> type = {},
               const vtlo::Col_Mat3<float>* metric = nullptr) {
    vtlo::Col_Matrix<float> p(static_cast<int>(pts.size()), 3), s(static_cast<int>(pts.size()), 3, sigma);
    // The matrices count from 1 and the vectors from 0, hence the -1 in both subscripts.
    for (int i = 1; i <= p.rows(); ++i)
        for (int k = 1; k <= 3; ++k) p(i, k) = pts[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)];
    Plane out;
    std::optional<vtlo::Mat_View<const float>> g;
    // The view only refers to the caller's matrix, which has to outlive the call below.
    if (metric) g = metric->view();
    Get_Plane_From_Points(p.rows(), p, s, out.p, &out.s, type, g);
    return out;
}

}  // namespace

TEST(VectorCentroid, PinnedSets) {
    Centroid c = Centroid_Of({{0, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(Message(), "Centroid calculation needs 3 vertives as minimum");
    EXPECT_EQ(c.centre, (Legacy_Vec3<float>{0, 0, 0}));
    EXPECT_EQ(c.bary, (Legacy_Vec3<float>{0, 0, 0}));

    c = Centroid_Of({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    EXPECT_FALSE(Legacy_3D_Error);
    // For three points the centre is that of the circle through them. In this right triangle it is
    // the middle of the hypotenuse, (1, 1, 0), at distance 1.414 from each corner, whereas the
    // barycentre is the plain mean.
    Expect_Vec(c.centre, {1, 1, 0}, 1e-6f);
    Expect_Vec(c.bary, {2.0f / 3, 2.0f / 3, 0}, 1e-6f);

    c = Centroid_Of({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    // The text has 55 characters, and the two blanks after it show that the rest of the
    // fixed-length message was overwritten. The trimmed form could not show that.
    EXPECT_EQ(Legacy_3D_Message.View().substr(0, 57), "Imposible to define a Plane with the three given points  ");
    EXPECT_EQ(c.centre, (Legacy_Vec3<float>{0, 0, 0}));
    // Points 1 and 2 are 5e-5 apart. The third lies 100 away, so the cross product is still 5e-5 *
    // 100 = 5e-3 and the set is reported as two equal points rather than as collinear. The next
    // call puts the close pair at points 1 and 3.
    c = Centroid_Of({{0, 0, 0}, {5.0e-5f, 0, 0}, {0, 100, 0}});
    EXPECT_EQ(Message(), "Check your points! Seems that two of them are equal");
    c = Centroid_Of({{0, 0, 0}, {0, 100, 0}, {5.0e-5f, 0, 0}});
    EXPECT_EQ(Message(), "Check your points! Seems that two of them are equal");
    EXPECT_EQ(c.bary, (Legacy_Vec3<float>{0, 0, 0}));

    // Six points at distance 1 from (1, 2, 3), in opposite pairs, so the centre of the sphere and
    // the barycentre coincide.
    const std::vector<Legacy_Vec3<float>> sphere = {{2, 2, 3}, {0, 2, 3}, {1, 3, 3}, {1, 1, 3}, {1, 2, 4}, {1, 2, 2}};
    c = Centroid_Of(sphere);
    EXPECT_FALSE(Legacy_3D_Error) << Message();
    Expect_Vec(c.centre, {1, 2, 3}, 1e-5f);
    Expect_Vec(c.bary, {1, 2, 3}, 1e-6f);
    // n beyond the points given is cut to them; fewer points use the first n
    c = Centroid_Of(sphere, 60);
    Expect_Vec(c.centre, {1, 2, 3}, 1e-5f);
    // The first three points are not collinear, so they are enough for a centre even though the
    // view holds six.
    c = Centroid_Of(sphere, 3);
    EXPECT_FALSE(Legacy_3D_Error);

    // coplanar points: the sums matrix is singular
    c = Centroid_Of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {3, 2, 0}});
    // Points that all have z = 0 say nothing about the height of a sphere's centre, so no single
    // solution exists.
    EXPECT_EQ(Message(), "Determinant is singular to calculate Centroid point");
    EXPECT_EQ(c.centre, (Legacy_Vec3<float>{0, 0, 0}));
    // absolute thresholds: the same sphere at a tenth of the size is singular
    std::vector<Legacy_Vec3<float>> small;
    // Moves the centre to the origin and scales by 0.1. The shape is as regular as before, so only
    // the size can cause the refusal: callers with very short distances must expect this error.
    for (const auto& p : sphere) small.push_back({(p[0] - 1) * 0.1f, (p[1] - 2) * 0.1f, (p[2] - 3) * 0.1f});
    Centroid_Of(small);
    EXPECT_EQ(Message(), "Determinant is singular to calculate Centroid point");
}

TEST(VectorPlane, PinnedSetsAndMessages) {
    Plane p = Plane_Of({{0, 0, 0}, {1, 0, 0}}, 0.1f);
    EXPECT_EQ(Message(), "The number of Points is less than 3!");
    EXPECT_EQ(p.p, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p.s, (std::array<float, 4>{0, 0, 0, 0}));

    const std::vector<Legacy_Vec3<float>> tri = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    p = Plane_Of(tri, 0.1f);
    EXPECT_FALSE(Legacy_3D_Error) << Message();
    // The plane x + y + z = 1 with its normal scaled to length 1: each component is 1/1.732 =
    // 0.57735, and d is the same number negated.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p.p[k], 0.57735f, 1e-5f);
    EXPECT_NEAR(p.p[3], -0.57735f, 1e-5f);
    // Only the sign is checked, because the sigmas depend on a generator whose state carries over
    // from call to call.
    for (float s : p.s) EXPECT_GT(s, 0.0f);
    // no uncertainty: every difference is 0 and so is every sigma
    p = Plane_Of(tri, 0.0f);
    EXPECT_EQ(p.s, (std::array<float, 4>{0, 0, 0, 0}));

    p = Plane_Of({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, 0.05f);
    EXPECT_FALSE(Legacy_3D_Error) << Message();
    // Exact equality works here: the points share z = 5, and EXPECT_EQ treats -0 and 0 as equal.
    EXPECT_EQ(p.p, (std::array<float, 4>{0, 0, 1, -5}));

    std::vector<Legacy_Vec3<float>> cube;
    for (float x : {0.f, 1.f})
        for (float y : {0.f, 1.f})
            for (float z : {0.f, 1.f}) cube.push_back({x, y, z});
    // The corners of a cube scatter equally in all directions, so no normal is better than another
    // and the fit has to refuse the set.
    p = Plane_Of(cube, 0.01f);
    EXPECT_EQ(Message(), "Error in Get_Plane_From_Points Procedure!");
    EXPECT_EQ(p.p, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p.s, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(VectorPlane, FractionalCoordinates) {
    const std::vector<Legacy_Vec3<float>> frac = {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}};
    // The leading blanks and the lower case are deliberate: "  f" must still be taken as
    // fractional. Without a metric that is an error, not a silent fall back to orthogonal
    // coordinates.
    Plane p = Plane_Of(frac, 0.01f, "  f");
    EXPECT_EQ(Message(), "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    const auto metric = vtlo::Col_Mat3<float>::Rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    // The matrix doubles each coordinate, so 0.5 becomes 1 and d becomes -1/1.732 = -0.57735.
    p = Plane_Of(frac, 0.01f, "  f", &metric);
    EXPECT_FALSE(Legacy_3D_Error);
    EXPECT_NEAR(p.p[3], -0.57735f, 1e-5f);  // the plane through (1,0,0), (0,1,0), (0,0,1)
    for (const char* type : {"C", "", "orthogonal"}) {
        p = Plane_Of(frac, 0.01f, type, &metric);  // the metric is ignored
        // Taken as orthogonal, the points stay at 0.5 and the plane lies half as far from the
        // origin: -0.5/1.732 = -0.288675.
        EXPECT_NEAR(p.p[3], -0.288675f, 1e-5f) << type;
    }
    p = Plane_Of(frac, 0.01f);
    EXPECT_NEAR(p.p[3], -0.288675f, 1e-5f);
}

TEST(VectorPlane, RepeatedCallsAndDegenerateSets) {
    const std::vector<Legacy_Vec3<float>> pts = {{0, 0, 0.1f}, {2, 0, -0.05f}, {0, 3, 0.02f}, {2, 3, 0.0f}, {1, 1, 0.2f}};
    const Plane a = Plane_Of(pts, 0.02f), b = Plane_Of(pts, 0.02f);
    EXPECT_FALSE(Legacy_3D_Error);
    EXPECT_EQ(a.p, b.p);  // the same plane; the generator runs on, so the sigmas may differ
    for (float s : a.s) EXPECT_LT(s, 1.0f);

    // three collinear or coincident points, or points on a line: no plane
    for (const auto& set : std::vector<std::vector<Legacy_Vec3<float>>>{
             {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
             {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9}}}) {
        // The last of these sets has four points, all multiples of (1, 2, 3), so the refusal is
        // also covered for more than three points.
        const Plane p = Plane_Of(set, 0.01f);
        EXPECT_EQ(Message(), "Error in Get_Plane_From_Points Procedure!");
        EXPECT_EQ(p.p, (std::array<float, 4>{0, 0, 0, 0}));
    }
    // zero uncertainties: unit weights, the orthogonal-regression plane
    const Plane z = Plane_Of(pts, 0.0f);
    EXPECT_FALSE(Legacy_3D_Error) << Message();
    // The length is taken over the first three coefficients only; d is the offset of the plane and
    // no part of the unit normal.
    const float len = std::sqrt(z.p[0] * z.p[0] + z.p[1] * z.p[1] + z.p[2] * z.p[2]);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    // The heights spread over 0.25 while x and y spread over 2 and 3, so the normal is nearly the
    // z axis. Its sign is left open by taking the absolute value.
    EXPECT_GT(std::abs(z.p[2]), 0.99f);
    // A weight of 1/sigma^2 would be infinite for sigma = 0, which would show here as an infinity
    // or a NaN.
    for (float v : z.p) EXPECT_TRUE(std::isfinite(v));
}
