// The 3D module's centroid point (circumcentre or fitted sphere centre) and
// its weighted least-squares plane with uncertainties from perturbed copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace {

// Fits a circle, a sphere or a plane to points in single precision. The centre routine builds a 3
// x 3 linear system and solves it by Cramer's rule. The plane routine first brings points and
// uncertainties to orthogonal axes, then runs the same fit 201 times: once on the points as given,
// which yields the plane, and 200 times on shifted copies, whose spread yields the uncertainties.
// The shifts come from a generator whose state outlives each call, so repeating a call can give
// slightly different uncertainties but the same plane. Failures go through the shared 3D error
// state, which both public routines clear first.
void Set_3D_Error(std::string_view text) {
    Legacy_3D_Error = true;
    Legacy_3D_Message = text;
}

using V3 = Legacy_Vec3<float>;

float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Length(const V3& a) { return Legacy_Euclidean_Norm(3, vtlo::Vec_View<const float>(a.data(), 3)); }

Legacy_Mat3<float> From_Rows(const V3& r1, const V3& r2, const V3& r3) {
    return Legacy_Mat3<float>::Rows({r1, r2, r3});
}

// Cramer's rule with the determinant d of a already known.
V3 Cramer(const Legacy_Mat3<float>& a, const V3& r, float d) {
    V3 x{};
    for (int k = 1; k <= 3; ++k) {
        // A fresh copy for each unknown, so that only column k holds the right-hand side.
        Legacy_Mat3<float> ak = a;
        for (int i = 1; i <= 3; ++i) ak(i, k) = r[static_cast<std::size_t>(i - 1)];
        // There is no test for d = 0 here; both callers refuse |d| up to 1.0e-4 beforehand.
        x[static_cast<std::size_t>(k - 1)] = Legacy_Determ3D_R(ak) / d;
    }
    return x;
}

}  // namespace

void Legacy_Centroid_Point(const int32_t& n_in, vtlo::Mat_View<const float> points, Legacy_Vec3<float>& centre,
                           Legacy_Vec3<float>& barycentre) {
    Legacy_3D_Clear_Error();
    centre = {0, 0, 0};
    barycentre = {0, 0, 0};
    // A view with fewer than three rows cannot hold x, y and z, so it is treated as having no
    // points.
    const int n = points.rows() < 3 ? 0 : std::min<int>(n_in, points.cols());
    if (n < 3) {
        Set_3D_Error("Centroid calculation needs 3 vertives as minimum");
        return;
    }
    // Points are columns here, whereas Get_Plane_From_Points reads them as rows.
    auto P = [&](int i) { return V3{points(1, i), points(2, i), points(3, i)}; };
    if (n == 3) {
        const V3 p1 = P(1), p2 = P(2), p3 = P(3);
        const V3 u{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const V3 v{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
        const V3 nrm = Legacy_Cross_Product_R(u, v);
        const float ln = Length(nrm);
        // ln is twice the area of the triangle, so exactly equal points already stop here as well
        // as collinear ones.
        if (ln <= 1.0e-4f) {
            Set_3D_Error("Imposible to define a Plane with the three given points ");
            return;
        }
        const V3 m{nrm[0] / ln, nrm[1] / ln, nrm[2] / ln};
        const float lu = Length(u);
        // Catches an edge that is tiny beside a long one: lengths 0.00005 and 10 at a right angle
        // give ln = 0.0005, which passes the test above.
        if (std::abs(lu) <= 1.0e-4f) {
            Set_3D_Error("Check your points! Seems that two of them are equal");
            return;
        }
        const float lv = Length(v);
        if (std::abs(lv) <= 1.0e-4f) {
            Set_3D_Error("Check your points! Seems that two of them are equal");
            return;
        }
        const V3 uu{u[0] / lu, u[1] / lu, u[2] / lu}, vv{v[0] / lv, v[1] / lv, v[2] / lv};
        const V3 hu{p1[0] + u[0] / 2.0f, p1[1] + u[1] / 2.0f, p1[2] + u[2] / 2.0f};
        const V3 hv{p1[0] + v[0] / 2.0f, p1[1] + v[1] / 2.0f, p1[2] + v[2] / 2.0f};
        // The centre is where three planes meet: the plane of the points, and the planes halving
        // the edges u and v at right angles. For (0, 0, 0), (2, 0, 0), (0, 2, 0) the right-hand
        // side is (0, 1, 1) and the centre (1, 1, 0).
        const Legacy_Mat3<float> a = From_Rows(m, uu, vv);
        const V3 r{Dot(m, p2), Dot(uu, hu), Dot(vv, hv)};
        // With unit rows and m normal to both edges, d is the sine of the angle between the edges
        // at p1, so very flat triangles are refused whatever their size.
        const float d = Legacy_Determ3D_R(a);
        if (std::abs(d) <= 1.0e-4f) {
            Set_3D_Error("Determinant is singular to calculate Centroid point");
            return;
        }
        centre = Cramer(a, r, d);
        const float rn = static_cast<float>(n);
        for (std::size_t k = 0; k < 3; ++k) barycentre[k] = (p1[k] + p2[k] + p3[k]) / rn;
        return;
    }
    // Sums of the coordinates, their squares and products, and their cubic terms; one pass over
    // the points gives all the sphere equations need.
    float sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    float sxxx = 0, syyy = 0, szzz = 0, sxyy = 0, sxzz = 0, sxxy = 0, syzz = 0, sxxz = 0, syyz = 0;
    for (int i = 1; i <= n; ++i) {
        const float x = points(1, i), y = points(2, i), z = points(3, i);
        sx += x, sy += y, sz += z;
        sxx += x * x, syy += y * y, szz += z * z;
        sxy += x * y, sxz += x * z, syz += y * z;
        sxxx += x * x * x, syyy += y * y * y, szzz += z * z * z;
        sxyy += x * y * y, sxzz += x * z * z, sxxy += x * x * y;
        syzz += y * z * z, sxxz += x * x * z, syyz += y * y * z;
    }
    const float r = static_cast<float>(n), q = sxx + syy + szz;
    // Subtracting the product of the sums over r centres the moments on the mean, which removes
    // the unknown k from the sphere equation and leaves three unknowns.
    const float cxx = sxx - sx * sx / r, cyy = syy - sy * sy / r, czz = szz - sz * sz / r;
    const float cxy = sxy - sx * sy / r, cxz = sxz - sx * sz / r, cyz = syz - sy * sz / r;
    // Each entry is half the centred sum of a coordinate times |p|^2. For the six points one unit
    // from (1, 0, 0) along the axes, the x entry is (12 + 2 + 2 - 6*12/6) / 2 = 2 and cxx is 8 -
    // 36/6 = 2, so the centre has x = 1.
    const V3 b{(sxxx + sxyy + sxzz - sx * q / r) / 2.0f, (syyy + sxxy + syzz - sy * q / r) / 2.0f,
               (szzz + sxxz + syyz - sz * q / r) / 2.0f};
    const Legacy_Mat3<float> c = From_Rows({cxx, cxy, cxz}, {cxy, cyy, cyz}, {cxz, cyz, czz});
    const float d = Legacy_Determ3D_R(c);
    // Coplanar points have no spread along one direction, which makes this determinant zero in
    // exact arithmetic.
    if (std::abs(d) <= 1.0e-4f) {
        Set_3D_Error("Determinant is singular to calculate Centroid point");
        return;
    }
    centre = Cramer(c, b, d);
    barycentre = {sx / r, sy / r, sz / r};
}

// --- Weighted plane ------------------------------------------------------------------

namespace {

// The sign generator of the perturbations: process-wide, single precision in
// this exact order of operations.
float g1 = 32007780.0f, g2 = 23717810.0f, g3 = 52636372.0f;

// Adds the last three values and reduces the sum below 1.0e8. Regrouping the additions or using
// double would round differently and change the sequence.
float Draw() {
    float t = (g1 + g2) + g3;
    if (g2 < 5.0e7f) t = t + 1357.0f;
    // Each state value is below 1.0e8, so the sum stays under 3.0e8 and two conditional
    // subtractions are enough.
    if (t >= 1.0e8f) t = t - 1.0e8f;
    if (t >= 1.0e8f) t = t - 1.0e8f;
    g1 = g2;
    g2 = g3;
    g3 = t;
    return t;
}

// The plane is u . x = h with u a unit vector. Because ok starts false, an early return of a fresh
// Plane_Fit reports failure.
struct Plane_Fit {
    V3 u{};
    float h = 0;
    bool ok = false;
};

using Rows3 = std::vector<V3>;

bool Unit(V3& u) {
    const float l = std::sqrt(Dot(u, u));
    // Zero, NaN and infinite lengths are refused, and u is then left unscaled.
    if (!(l > 0.0f) || !std::isfinite(l)) return false;
    for (float& x : u) x /= l;
    return true;
}

// Fits one set of points. An unweighted fit supplies a starting normal, then weighted passes
// refine it, since the weights themselves depend on the normal. Despite its name, var holds
// standard deviations; they are squared when the weights are formed.
Plane_Fit Fit_Sample(const Rows3& w, const Rows3& var, float eps) {
    Plane_Fit out;
    const std::size_t n = w.size();
    // Three points fix the plane exactly, so var plays no part.
    if (n == 3) {
        const float x1 = w[0][0], y1 = w[0][1], z1 = w[0][2], x2 = w[1][0], y2 = w[1][1], z2 = w[1][2], x3 = w[2][0],
                    y3 = w[2][1], z3 = w[2][2];
        V3 nv{y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2), z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2),
              x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2)};
        const float ln = std::sqrt(Dot(nv, nv));
        if (!(ln > std::numeric_limits<float>::min()) || !std::isfinite(ln)) return out;  // collinear
        out.u = {nv[0] / ln, nv[1] / ln, nv[2] / ln};
        // The determinant of the point rows equals the first point dotted with the unscaled normal
        // nv, so dividing by ln gives the signed distance from the origin.
        out.h = Legacy_Determ3D_R(From_Rows(w[0], w[1], w[2])) / ln;
        out.ok = true;
        return out;
    }
    const float rn = static_cast<float>(n);
    V3 c{0, 0, 0};
    for (const V3& p : w)
        for (std::size_t k = 0; k < 3; ++k) c[k] += p[k];
    for (float& x : c) x /= rn;
    float m[3][3] = {};
    for (const V3& p : w)
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) m[k][l] += (p[static_cast<std::size_t>(k)] - c[static_cast<std::size_t>(k)]) *
                                                   (p[static_cast<std::size_t>(l)] - c[static_cast<std::size_t>(l)]);
    const float tiny = std::numeric_limits<float>::min();
    auto small = [&](float a, float b, float d) { return std::abs(a) <= tiny && std::abs(b) <= tiny && std::abs(d) <= tiny; };
    const float mxx = m[0][0], myy = m[1][1], mzz = m[2][2], mxy = m[0][1], mxz = m[0][2], myz = m[1][2];
    V3 u;
    // If a whole row of the scatter matrix vanishes, the points do not vary along that axis, so
    // the axis itself is the normal.
    if (small(mxx, mxy, mxz)) {
        u = {1, 0, 0};
    } else if (small(mxy, myy, myz)) {
        u = {0, 1, 0};
    } else if (small(mxz, myz, mzz)) {
        u = {0, 0, 1};
    } else {
        const float t = mxx + myy + mzz;
        // t, q1 and d are the coefficients of the characteristic polynomial -lam^3 + t lam^2 + q1
        // lam + d. The normal belongs to its smallest root, the direction of least spread.
        const float q1 = mxy * mxy + mxz * mxz + myz * myz - (mxx * myy + mxx * mzz + myy * mzz);
        const float d = Legacy_Determ3D_R(From_Rows({mxx, mxy, mxz}, {mxy, myy, myz}, {mxz, myz, mzz}));
        float lam = 0.0f;
        // A determinant near zero means the points are already almost coplanar, and 0 serves as
        // the eigenvalue.
        if (!(std::abs(d) < eps)) {
            const float q = q1 * q1 - 4.0f * t * d;
            if (q < 0.0f) return out;
            // The starting value is the smaller root once the cubic term is dropped. For
            // eigenvalues 1, 4 and 9, t = 14, q1 = -49 and d = 36 give about 1.049, from which
            // Newton's method moves to 1.
            lam = (-q1 - std::sqrt(q)) / (2.0f * t);
            if (std::abs(lam) >= eps) {
                // Newton's method, at most 100 steps
                for (int step = 0; step < 100; ++step) {
                    const float f = -lam * lam * lam + t * lam * lam + q1 * lam + d;
                    const float df = -3.0f * lam * lam + 2.0f * t * lam + q1;
                    lam = lam - f / df;
                    if (std::abs(f) <= eps) break;
                }
            }
        }
        // Up to sign, the cross product of the first two rows of the matrix with lam taken off its
        // diagonal; being perpendicular to both rows, it is the eigenvector.
        u = {mxz * (myy - lam) - mxy * myz, myz * (mxx - lam) - mxy * mxz, mxy * mxy - (mxx - lam) * (myy - lam)};
    }
    if (!Unit(u)) return out;  // points on a line: no normal
    std::vector<float> wt(n);
    for (int pass = 1; pass <= 201; ++pass) {
        bool unit_weights = false;
        float sum = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const float a = u[0] * var[i][0], b = u[1] * var[i][1], e = u[2] * var[i][2];
            // The variance of the point's distance along u, taking the three coordinate errors as
            // independent.
            const float v = a * a + b * b + e * e;
            if (!(v > 0.0f) || !std::isfinite(v)) {
                unit_weights = true;  // no infinite weight is formed
                break;
            }
            wt[i] = 1.0f / v;
            sum += wt[i];
        }
        const float mean = sum / rn;
        // Dividing by the mean makes the weights average 1, so the determinant test below does not
        // depend on the overall size of the uncertainties. Deviations 0.1 and 0.2 along u give 100
        // and 25, then 1.6 and 0.4. On an unweighted pass the partly filled sum is ignored.
        for (float& x : wt) x = unit_weights ? 1.0f : x / mean;
        float s = 0.0f;
        V3 sw{0, 0, 0};
        float sww[3][3] = {};
        for (std::size_t i = 0; i < n; ++i) {
            s += wt[i];
            for (int k = 0; k < 3; ++k) {
                sw[static_cast<std::size_t>(k)] += wt[i] * w[i][static_cast<std::size_t>(k)];
                for (int l = 0; l < 3; ++l)
                    sww[k][l] += wt[i] * w[i][static_cast<std::size_t>(k)] * w[i][static_cast<std::size_t>(l)];
            }
        }
        Legacy_Mat3<float> g;
        for (int k = 1; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l)
                g(k, l) = sww[k - 1][l - 1] - sw[static_cast<std::size_t>(k - 1)] * sw[static_cast<std::size_t>(l - 1)] / s;
        const float dg = Legacy_Determ3D_R(g);
        // G is then nearly singular, meaning the points fit a plane closely; the current normal is
        // kept, with the plane through the unweighted centroid.
        if (std::abs(dg) <= eps / 10.0f) {
            out.u = u;
            out.h = Dot(u, c);
            out.ok = true;
            return out;
        }
        // u' = G^-1 u by cofactors
        const Legacy_Mat3<float> gi = Legacy_Matinv3_R(g);
        // One step of inverse iteration: multiplying by the inverse of G stretches most the
        // direction of least weighted spread. With eigenvalues 1 and 4, the unwanted part shrinks
        // fourfold relative to the wanted one.
        V3 un{0, 0, 0};
        for (int k = 1; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l) un[static_cast<std::size_t>(k - 1)] += gi(k, l) * u[static_cast<std::size_t>(l - 1)];
        if (!Unit(un)) return out;
        bool close = true;
        // Magnitudes are compared because u and -u describe the same plane.
        for (std::size_t k = 0; k < 3; ++k) close = close && std::abs(std::abs(un[k]) - std::abs(u[k])) < eps;
        // The last pass accepts its normal even if it is still changing, so slow convergence is
        // not reported as an error.
        if (close || pass == 201) {
            const V3 cw{sw[0] / s, sw[1] / s, sw[2] / s};
            out.u = un;
            out.h = Dot(un, cw);
            out.ok = true;
            return out;
        }
        u = un;
    }
    return out;
}

}  // namespace

void Get_Plane_From_Points(const int32_t& n_in, vtlo::Mat_View<const float> points, vtlo::Mat_View<const float> sigmas,
                           std::array<float, 4>& plane, std::array<float, 4>* plane_sigmas,
                           std::optional<std::string_view> coordinate_type,
                           std::optional<vtlo::Mat_View<const float>> metric) {
    Legacy_3D_Clear_Error();
    plane = {0, 0, 0, 0};
    if (plane_sigmas) *plane_sigmas = {0, 0, 0, 0};
    // A view with fewer than three columns counts as holding no points.
    const int n = points.cols() < 3 || sigmas.cols() < 3 ? 0 : std::min<int>({n_in, points.rows(), sigmas.rows()});
    if (n < 3) {
        Set_3D_Error("The number of Points is less than 3!");
        return;
    }
    char type = ' ';
    if (coordinate_type) {
        const std::size_t first = coordinate_type->find_first_not_of(' ');
        if (first != std::string_view::npos) type = (*coordinate_type)[first];
    }
    const bool fractional = type == 'F' || type == 'f';
    // Checked before the conversion loop, which dereferences metric without testing it again.
    if (fractional && !metric) {
        Set_3D_Error("You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
        return;
    }
    const float eps = Legacy_3D_Tolerance;
    Rows3 w(static_cast<std::size_t>(n)), var(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        auto& wi = w[static_cast<std::size_t>(i - 1)];
        auto& vi = var[static_cast<std::size_t>(i - 1)];
        for (int k = 1; k <= 3; ++k) {
            if (fractional) {
                float a = 0, b = 0;
                for (int l = 1; l <= 3; ++l) {
                    a += (*metric)(k, l) * points(i, l);
                    // Uncertainties add up as absolute values, giving the largest combined error
                    // rather than a root of squares; factors -10 and 5 with sigmas 0.001 and 0.002
                    // give 0.02.
                    b += std::abs((*metric)(k, l)) * sigmas(i, l);
                }
                wi[static_cast<std::size_t>(k - 1)] = a;
                vi[static_cast<std::size_t>(k - 1)] = b;
            } else {
                wi[static_cast<std::size_t>(k - 1)] = points(i, k);
                vi[static_cast<std::size_t>(k - 1)] = sigmas(i, k);
            }
        }
    }
    // Each copy is shifted from these original coordinates, so the shifts do not accumulate from
    // sample to sample.
    const Rows3 w0 = w;
    V3 ur{};
    float hr = 0;
    float sums[4] = {0, 0, 0, 0};
    for (int sample = 0; sample <= 200; ++sample) {
        const Plane_Fit fit = Fit_Sample(w, var, eps);
        // One failed copy abandons the whole call. The outputs are filled only after the loop, so
        // they are still zero here.
        if (!fit.ok) {
            Set_3D_Error("Error in Get_Plane_From_Points Procedure!");
            return;
        }
        // Sample 0 is the unshifted fit; it becomes the reference and adds nothing to the sums.
        if (sample == 0) {
            ur = fit.u;
            hr = fit.h;
        }
        for (std::size_t k = 0; k < 3; ++k) {
            const float dif = fit.u[k] - ur[k];
            // Changes up to a tenth of the tolerance are dropped as rounding noise.
            if (std::abs(dif) > eps / 10.0f) sums[k] += dif * dif;
        }
        if (std::abs(fit.h - hr) > eps / 10.0f) sums[3] += (fit.h - hr) * (fit.h - hr);
        if (sample < 200) {
            for (std::size_t i = 0; i < w.size(); ++i)
                for (std::size_t k = 0; k < 3; ++k) {
                    const float t = Draw();
                    // The draw lies below 1.0e8 and the cut is at half of that, so each coordinate
                    // moves down or up independently of the others.
                    w[i][k] = t < 5.0e7f ? w0[i][k] - 0.001f * var[i][k] : w0[i][k] + 0.001f * var[i][k];
                }
        }
    }
    // The fit gives u . x = h while the result is written with + d = 0, hence the minus sign.
    plane = {ur[0], ur[1], ur[2], -hr};
    // 70.71068 is 1000 / sqrt(200), joining the mean over 200 copies with the division by 0.001. A
    // sum of 0.0002 gives an uncertainty of 1.
    if (plane_sigmas)
        for (std::size_t k = 0; k < 4; ++k) (*plane_sigmas)[k] = sums[k] > 1.0e-8f ? std::sqrt(sums[k]) * 70.71068f : 0.0f;
}

}  // namespace vtlo_legacy
