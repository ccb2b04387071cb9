// VTLO_VECTOR_MATH (older generation): the small 3D vector and matrix
// routines (contract in vtlo_vector_math.h).
#include "legacy/foundation/vtlo_vector_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_math_general.h"

namespace vtlo_legacy {

// Computes small fixed-size vector algebra: products, determinants, inverses, rotations, planes,
// volumes and means. Most exported functions are thin wrappers over private templates, where R is
// the type the arithmetic runs in and T the type stored; the integer wrappers pass Wrap as R, the
// others use their own element type. Results come back by value or through reference arguments.
// The error flag and message are shared by the whole process: the inversion with ifail, the
// polyhedron volume and the barycentre clear them on entry, so a caller has to read them before
// its next call to one of these.
bool Legacy_3D_Error = false;
vtlo::Fixed_String Legacy_3D_Message(Legacy_Message_Len);
float Legacy_3D_Tolerance = 1.0e-5f;

void Legacy_3D_Clear_Error() {
    Legacy_3D_Error = false;
    Legacy_3D_Message.Clear();
}

void Legacy_3D_Set_Tolerance(const float& value) { Legacy_3D_Tolerance = value; }
void Legacy_3D_Reset_Tolerance() { Legacy_3D_Tolerance = 1.0e-5f; }

namespace {

// Flag and text are set together and control returns normally, so each caller still has to return
// its own fallback result.
void Set_3D_Error(std::string_view text) {
    Legacy_3D_Error = true;
    Legacy_3D_Message = text;
}

// 32-bit integer arithmetic that wraps like the hardware does, without the
// undefined behaviour of signed overflow.
struct Wrap {
    // Unsigned arithmetic is modulo 2^32, which gives the wrap: 2147483647 + 1 comes back as
    // -2147483648, and 65536 * 65536 as 0.
    uint32_t v;
    // Implicit on purpose of use: the templates write "const R a1 = a[0]", which needs a plain
    // int32_t to turn into a Wrap.
    Wrap(int32_t x) : v(static_cast<uint32_t>(x)) {}
    // The unused int argument only separates this constructor, which takes raw bits, from the one
    // that takes a signed value.
    explicit Wrap(uint32_t x, int) : v(x) {}
    friend Wrap operator*(Wrap a, Wrap b) { return Wrap(a.v * b.v, 0); }
    friend Wrap operator+(Wrap a, Wrap b) { return Wrap(a.v + b.v, 0); }
    friend Wrap operator-(Wrap a, Wrap b) { return Wrap(a.v - b.v, 0); }
    Wrap operator-() const { return Wrap(0u - v, 0); }
    // Reinterprets the bits as signed; the T(...) casts in the templates end here when R is Wrap.
    operator int32_t() const { return static_cast<int32_t>(v); }
};

// R must be named by the caller while T is deduced. For example (1, 2, 3) x (4, 5, 6) gives 2*6 -
// 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
template <class R, class T>
Legacy_Vec3<T> Cross(const Legacy_Vec3<T>& u, const Legacy_Vec3<T>& v) {
    const R u1 = u[0], u2 = u[1], u3 = u[2], v1 = v[0], v2 = v[1], v3 = v[2];
    return {T(u2 * v3 - u3 * v2), T(u3 * v1 - u1 * v3), T(u1 * v2 - u2 * v1)};
}

// Equals the determinant of the matrix whose columns are a, b and c, with the terms in the same
// order as Determ_Column.
template <class R, class T>
T Triple(const Legacy_Vec3<T>& a, const Legacy_Vec3<T>& b, const Legacy_Vec3<T>& c) {
    const R a1 = a[0], a2 = a[1], a3 = a[2], b1 = b[0], b2 = b[1], b3 = b[2], c1 = c[0], c2 = c[1], c3 = c[2];
    return T(a1 * (b2 * c3 - b3 * c2) + a2 * (b3 * c1 - b1 * c3) + a3 * (b1 * c2 - b2 * c1));
}

template <class R, class T>
T Determ_Column(vtlo::Mat_View<const T> m) {
    const R m11 = m(1, 1), m21 = m(2, 1), m31 = m(3, 1), m12 = m(1, 2), m22 = m(2, 2), m32 = m(3, 2), m13 = m(1, 3),
            m23 = m(2, 3), m33 = m(3, 3);
    return T(m11 * (m22 * m33 - m32 * m23) + m21 * (m32 * m13 - m12 * m33) + m31 * (m12 * m23 - m22 * m13));
}

// Both factors are converted to R before multiplying, so an integer product wraps instead of
// overflowing in T.
template <class R, class T>
Legacy_Mat3<T> Outer(const Legacy_Vec3<T>& u, const Legacy_Vec3<T>& v) {
    Legacy_Mat3<T> t;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i, j) = T(R(u[i - 1]) * R(v[j - 1]));
    return t;
}

template <class R, class T>
Legacy_Mat3<T> Skew(const Legacy_Vec3<T>& v) {
    Legacy_Mat3<T> k;  // zero diagonal
    k(1, 2) = v[2];
    // Negating through R matters for integers: -2147483648 has no positive counterpart and wraps
    // to itself. With v = (1, 2, 3) the first column is (0, -3, 2), which is (1, 0, 0) cross v.
    k(1, 3) = T(-R(v[1]));
    k(2, 1) = T(-R(v[2]));
    k(2, 3) = v[0];
    k(3, 1) = v[1];
    k(3, 2) = T(-R(v[0]));
    return k;
}

// The adjugate (transposed cofactors) of m, and the determinant expanded
// along the first row.
template <class T>
T Adjugate(vtlo::Mat_View<const T> m, vtlo::Mat_View<T> adj) {
    // All nine elements are read into locals before adj is written, because the later cofactors
    // still need the original values.
    const T m11 = m(1, 1), m21 = m(2, 1), m31 = m(3, 1), m12 = m(1, 2), m22 = m(2, 2), m32 = m(3, 2), m13 = m(1, 3),
            m23 = m(2, 3), m33 = m(3, 3);
    // The alternating cofactor signs are folded into the order of the products: c12 is m31*m23 -
    // m21*m33, already negated.
    const T c11 = m22 * m33 - m32 * m23, c12 = m31 * m23 - m21 * m33, c13 = m21 * m32 - m31 * m22;
    const T c21 = m32 * m13 - m12 * m33, c22 = m11 * m33 - m31 * m13, c23 = m31 * m12 - m11 * m32;
    const T c31 = m12 * m23 - m22 * m13, c32 = m21 * m13 - m11 * m23, c33 = m11 * m22 - m21 * m12;
    // The indices are swapped here: cofactor c21 goes to element (1, 2). Without this transpose,
    // dividing by the determinant would give the inverse of the transposed matrix.
    adj(1, 1) = c11, adj(1, 2) = c21, adj(1, 3) = c31;
    adj(2, 1) = c12, adj(2, 2) = c22, adj(2, 3) = c32;
    adj(3, 1) = c13, adj(3, 2) = c23, adj(3, 3) = c33;
    return m11 * c11 + m12 * c12 + m13 * c13;
}

template <class T>
Legacy_Mat3<T> Matinv3(vtlo::Mat_View<const T> m) {
    Legacy_Mat3<T> inv;
    const T det = Adjugate<T>(m, inv.view());
    // This limit rejects only zero or subnormal determinants, far below the 1.0e-20 of
    // Legacy_Invert_3x3. In float, 1.0e-7 times the identity has a determinant near 1.0e-21 and is
    // inverted here but refused there. A NaN determinant fails the comparison and spreads through
    // the division.
    if (std::abs(det) <= std::numeric_limits<T>::min()) return Legacy_Mat3<T>{};
    for (T& x : inv.e) x /= det;
    return inv;
}

float Dot(const Legacy_Vec3<float>& a, const Legacy_Vec3<float>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Legacy_Vec3<float>& a) { return std::sqrt(Dot(a, a)); }
Legacy_Vec3<float> Sub(const Legacy_Vec3<float>& a, const Legacy_Vec3<float>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

Legacy_Vec3<int32_t> Legacy_Cross_Product_I(const Legacy_Vec3<int32_t>& u, const Legacy_Vec3<int32_t>& v) {
    return Cross<Wrap>(u, v);
}
Legacy_Vec3<float> Legacy_Cross_Product_R(const Legacy_Vec3<float>& u, const Legacy_Vec3<float>& v) {
    return Cross<float>(u, v);
}
Legacy_Vec3<double> Legacy_Cross_Product_D(const Legacy_Vec3<double>& u, const Legacy_Vec3<double>& v) {
    return Cross<double>(u, v);
}
Legacy_Vec3<Legacy_C> Legacy_Cross_Product_C(const Legacy_Vec3<Legacy_C>& u, const Legacy_Vec3<Legacy_C>& v) {
    return Cross<Legacy_C>(u, v);
}
Legacy_Vec3<Legacy_Z> Legacy_Cross_Product_Z(const Legacy_Vec3<Legacy_Z>& u, const Legacy_Vec3<Legacy_Z>& v) {
    return Cross<Legacy_Z>(u, v);
}

int32_t Legacy_Triple_Product_I_2(const Legacy_Vec3<int32_t>& a, const Legacy_Vec3<int32_t>& b,
                                  const Legacy_Vec3<int32_t>& c) {
    return Triple<Wrap>(a, b, c);
}
float Legacy_Triple_Product_R(const Legacy_Vec3<float>& a, const Legacy_Vec3<float>& b, const Legacy_Vec3<float>& c) {
    return Triple<float>(a, b, c);
}

// Gives the same value as Legacy_Triple_Product_I_2 on the three columns of m, since both expand
// the same products modulo 2^32.
int32_t Legacy_Triple_Product_I(vtlo::Mat_View<const int32_t> m) { return Determ_Column<Wrap>(m); }
float Legacy_Determ3D_R(vtlo::Mat_View<const float> m) { return Determ_Column<float>(m); }

Legacy_Mat3<int32_t> Legacy_Outer_Product_I(const Legacy_Vec3<int32_t>& u, const Legacy_Vec3<int32_t>& v) {
    return Outer<Wrap>(u, v);
}
Legacy_Mat3<float> Legacy_Outer_Product_R(const Legacy_Vec3<float>& u, const Legacy_Vec3<float>& v) {
    return Outer<float>(u, v);
}
Legacy_Mat3<double> Legacy_Outer_Product_D(const Legacy_Vec3<double>& u, const Legacy_Vec3<double>& v) {
    return Outer<double>(u, v);
}
Legacy_Mat3<Legacy_C> Legacy_Outer_Product_C(const Legacy_Vec3<Legacy_C>& u, const Legacy_Vec3<Legacy_C>& v) {
    return Outer<Legacy_C>(u, v);
}
Legacy_Mat3<Legacy_Z> Legacy_Outer_Product_Z(const Legacy_Vec3<Legacy_Z>& u, const Legacy_Vec3<Legacy_Z>& v) {
    return Outer<Legacy_Z>(u, v);
}

Legacy_Mat3<int32_t> Legacy_Skew_Matrix_I(const Legacy_Vec3<int32_t>& v) { return Skew<Wrap>(v); }
Legacy_Mat3<float> Legacy_Skew_Matrix_R(const Legacy_Vec3<float>& v) { return Skew<float>(v); }
Legacy_Mat3<double> Legacy_Skew_Matrix_D(const Legacy_Vec3<double>& v) { return Skew<double>(v); }
Legacy_Mat3<Legacy_C> Legacy_Skew_Matrix_C(const Legacy_Vec3<Legacy_C>& v) { return Skew<Legacy_C>(v); }
Legacy_Mat3<Legacy_Z> Legacy_Skew_Matrix_Z(const Legacy_Vec3<Legacy_Z>& v) { return Skew<Legacy_Z>(v); }

Legacy_Mat3<double> Legacy_Matinv3_D(vtlo::Mat_View<const double> m) { return Matinv3<double>(m); }
Legacy_Mat3<float> Legacy_Matinv3_R(vtlo::Mat_View<const float> m) { return Matinv3<float>(m); }

void Legacy_Invert_3x3(vtlo::Mat_View<const float> m, vtlo::Mat_View<float> minv, int32_t& ifail) {
    ifail = 0;
    Legacy_3D_Clear_Error();
    // the adjugate goes through a copy, so that minv may be the input itself
    Legacy_Mat3<float> adj;
    const float det = Adjugate<float>(m, adj.view());
    // The copy comes before the singularity test, so a refused matrix still leaves its adjugate in
    // minv.
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) minv(i, j) = adj(i, j);
    // Written as a negated >= so that a NaN determinant also counts as singular.
    if (!(std::abs(det) >= 1.0e-20f)) {
        ifail = 1;
        Set_3D_Error("Singular Matrix: inversion imposible");
        return;
    }
    // For 2 times the identity the adjugate has 4 on its diagonal and det is 8, leaving 0.5.
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) minv(i, j) /= det;
}

Legacy_Vec3<float> Legacy_Rotate_X(const Legacy_Vec3<float>& v, const float& angle) {
    const float c = Legacy_Cosd_Sp(angle), s = Legacy_Sind_Sp(angle);
    return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}
// The minus sign sits in the z component, opposite to the other two rotations, because a positive
// turn about y carries +z towards +x.
Legacy_Vec3<float> Legacy_Rotate_Y(const Legacy_Vec3<float>& v, const float& angle) {
    const float c = Legacy_Cosd_Sp(angle), s = Legacy_Sind_Sp(angle);
    return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}
Legacy_Vec3<float> Legacy_Rotate_Z(const Legacy_Vec3<float>& v, const float& angle) {
    const float c = Legacy_Cosd_Sp(angle), s = Legacy_Sind_Sp(angle);
    return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

float Legacy_Vector_Length(vtlo::Mat_View<const float> m, const Legacy_Vec3<float>& v) {
    Legacy_Vec3<float> w{};
    // Forms the orthogonal components first, then takes their length. With first columns (2, 0, 0)
    // and (1, 4, 0), v = (1, 1, 0) becomes (3, 4, 0), of length 5.
    for (int i = 1; i <= 3; ++i) w[i - 1] = m(i, 1) * v[0] + m(i, 2) * v[1] + m(i, 3) * v[2];
    return Norm(w);
}

void Legacy_Plane_From_3_Points(const Legacy_Vec3<float>& p1, const Legacy_Vec3<float>& p2,
                                const Legacy_Vec3<float>& p3, float& a, float& b, float& c, float& d) {
    // The order of the points fixes the side the normal faces; swapping p2 and p3 reverses the
    // sign of all four coefficients.
    const Legacy_Vec3<float> n = Legacy_Cross_Product_R(Sub(p2, p1), Sub(p3, p1));
    const float len = Norm(n);
    // The negated test also sends a NaN length to the all-zero result, so there is no division by
    // it.
    if (!(len > 0.0f)) {
        a = b = c = d = 0.0f;
        return;
    }
    a = n[0] / len;
    b = n[1] / len;
    c = n[2] / len;
    // Reads back the normalised a, b and c, so the outputs must be distinct variables. The points
    // (0, 0, 1), (1, 0, 1), (0, 1, 1) give (0, 0, 1) and d = -1.
    d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

float Legacy_Polyhedron_Volume(const int32_t& n, vtlo::Mat_View<const float> vertices,
                               const Legacy_Vec3<float>& centre) {
    Legacy_3D_Clear_Error();
    if (n < 4) {
        Set_3D_Error("The number of vertices for polyhedron volume is less than 4");
        return 0.0f;
    }
    const int nv = std::min(n, vertices.rows());
    std::vector<Legacy_Vec3<float>> p(static_cast<std::size_t>(std::max(nv, 0)));
    // Moving the origin to centre makes the height of each pyramid simply the distance of its base
    // plane from the origin.
    for (int j = 1; j <= nv; ++j)
        for (int k = 1; k <= 3; ++k) p[j - 1][k - 1] = vertices(j, k) - centre[k - 1];
    float volume = 0.0f;
    // Tries each unordered triple once as a possible face and tests it against the other vertices,
    // so the work grows with the fourth power of nv.
    for (int i = 0; i < nv; ++i)
        for (int j = i + 1; j < nv; ++j)
            for (int k = j + 1; k < nv; ++k) {
                const Legacy_Vec3<float> nrm = Legacy_Cross_Product_R(Sub(p[j], p[i]), Sub(p[k], p[i]));
                const float area = Norm(nrm) / 2.0f;
                if (!(area > 0.0f)) continue;  // collinear vertices: no face
                // nrm has length 2 * area, so this is the signed distance from centre to the
                // triangle's plane.
                const float h = Dot(p[i], nrm) / (2.0f * area);
                // A plane through centre adds no volume, and its h would carry no usable sign for
                // the side test below.
                if (std::abs(h) < 1.0e-5f) continue;
                float divisor = 3.0f;
                bool face = true;
                for (int m = 0; m < nv; ++m) {
                    if (m == i || m == j || m == k) continue;
                    // Positive when vertex m lies on the same side of the plane as centre.
                    // Reversing nrm flips both the distance and h, so the order of i, j and k does
                    // not matter.
                    const float t = Dot(Sub(p[i], p[m]), nrm) / (2.0f * area) * h;
                    if (t < -0.001f) {
                        face = false;
                        break;
                    }
                    // A fourth vertex in the plane means a four-cornered face, which four triples
                    // cover twice; 6 instead of 3 halves each. In a unit cube seen from its
                    // middle, each triple adds 0.5 * 0.5 / 6 = 1/24, four make 1/6 per face, and
                    // six faces make 1.
                    if (std::abs(t) < 0.001f) divisor = 6.0f;
                }
                if (face) volume += area * std::abs(h) / divisor;
            }
    return volume;
}

void Legacy_Barycentre(const int32_t& n, vtlo::Mat_View<const float> points, Legacy_Vec3<float>& centre,
                       const vtlo::Mat_View<const float>* sigmas, Legacy_Vec3<float>* mean_abs_sigma) {
    Legacy_3D_Clear_Error();
    if (mean_abs_sigma) *mean_abs_sigma = {0.0f, 0.0f, 0.0f};
    centre[1] = 0.0f;
    centre[2] = 0.0f;
    const int np = std::min(n, points.rows());
    // A view without rows is refused like a non-positive n, which also keeps the division by np
    // away from zero.
    if (n < 1 || np < 1) {
        centre[0] = 0.0f;
        Set_3D_Error("Number of Points for Baricenter calculations was zero or negative!");
        return;
    }
    for (int k = 1; k <= 3; ++k) {
        float sum = 0.0f;
        for (int j = 1; j <= np; ++j) sum += points(j, k);
        centre[k - 1] = sum / static_cast<float>(np);
    }
    if (sigmas) {
        // The sigma rows are counted separately from the points, so a shorter sigma view is
        // averaged over its own rows, and an empty one gives 0.
        const int ns = std::min(n, sigmas->rows());
        Legacy_Vec3<float> s{};
        for (int k = 1; k <= 3; ++k) {
            float sum = 0.0f;
            // Absolute values keep signs from cancelling: -0.1 and 0.3 average to 0.2, not 0.1.
            for (int j = 1; j <= ns; ++j) sum += std::abs((*sigmas)(j, k));
            s[k - 1] = ns > 0 ? sum / static_cast<float>(ns) : 0.0f;
        }
        if (mean_abs_sigma) *mean_abs_sigma = s;
    }
}

}  // namespace vtlo_legacy
