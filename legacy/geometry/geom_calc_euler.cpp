// Euler decompositions, axis and angle of a rotation, the rotation between
// two directions, rotations about x, y and z, and the orientation of a
// three-point frame.
#include <algorithm>
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

namespace {

// Converts between rotation matrices and angles, and builds rotations from vectors, angles or
// three points. The two Euler routines first require an orthogonal matrix, then read the angles
// from its third row and column, with separate branches where these vanish.
// Legacy_Angles_From_Matrix builds a frame from three points and passes it to the same
// decomposition. Angles are in radians there unless the code asks for degrees, while the axis and
// XYZ routines work in degrees.
constexpr float Pi_Sp = 3.1415927f;

// Only the first letter counts, in either case; a missing or empty code means radians.
bool Degrees(std::optional<std::string_view> code) {
    return code && !code->empty() && ((*code)[0] == 'D' || (*code)[0] == 'd');
}

// atan2 in (-pi, pi]: a negative zero (of the matrix or of a negation) is
// taken as zero, so that -pi never comes back.
float Atan2(float y, float x) { return std::atan2(y + 0.0f, x + 0.0f); }

float To_Degrees(float a) { return static_cast<float>(static_cast<double>(a) * 57.29577951308232); }

// Column products against the identity. A sum that is not finite fails too,
// so a matrix holding NaN is never decomposed.
bool Orthogonal(const Geom_Mat3& m) {
    // Adds the deviations of all nine products, so the tolerance applies to their sum and not to
    // each element.
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const float g = m(1, i) * m(1, j) + m(2, i) * m(2, j) + m(3, i) * m(3, j);
            s += std::fabs(g - (i == j ? 1.0f : 0.0f));
        }
    return std::isfinite(s) && !(s > 5.0e-5f);
}

float Dot(const Geom_Vec3& a, const Geom_Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A null vector gives 0/0, hence NaN components, which the orthogonality test later rejects.
Geom_Vec3 Unit(const Geom_Vec3& a) {
    const float r = std::sqrt(Dot(a, a));
    return {a[0] / r, a[1] / r, a[2] / r};
}

Geom_Mat3 Times(const Geom_Mat3& a, const Geom_Mat3& b) {
    Geom_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return m;
}

Geom_Vec3 Apply(const Geom_Mat3& c, const Geom_Vec3& x) {
    return {c(1, 1) * x[0] + c(1, 2) * x[1] + c(1, 3) * x[2], c(2, 1) * x[0] + c(2, 2) * x[1] + c(2, 3) * x[2],
            c(3, 1) * x[0] + c(3, 2) * x[1] + c(3, 3) * x[2]};
}

}  // namespace

void Get_PhiTheChi_Units(const Geom_Mat3& m, float& phi, float& theta, float& chi,
                         std::optional<std::string_view> code) {
    // On this error the three angles keep the values the caller passed in.
    if (!Orthogonal(m)) {
        Geom_Calc_Set_Error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
        return;
    }
    if (std::fabs(m(3, 3) - 1.0f) < 1.0e-5f) {
        phi = 0.0f;
        theta = 0.0f;
        chi = std::acos(m(1, 1));
    } else if (std::fabs(m(3, 3) + 1.0f) < 1.0e-5f) {
        phi = 0.0f;
        theta = Pi_Sp;
        chi = std::acos(-m(1, 1));
    } else {
        // For M = Rz(phi) Ry(theta) Rz(chi) the third column is (cos phi sin theta, sin phi sin
        // theta, cos theta) and the third row starts with -sin theta cos chi, sin theta sin chi.
        // As sin theta is positive in this branch, it cancels in both calls of Atan2.
        theta = std::acos(m(3, 3));
        phi = Atan2(m(2, 3), m(1, 3));
        chi = Atan2(m(3, 2), -m(3, 1));
    }
    if (Degrees(code)) {
        phi = To_Degrees(phi);
        theta = To_Degrees(theta);
        chi = To_Degrees(chi);
    }
}

void Get_PhiTheChi(const Geom_Mat3& m, float& phi, float& theta, float& chi) {
    Get_PhiTheChi_Units(m, phi, theta, chi, std::nullopt);
}

void Get_OmegaChiPhi(const Geom_Mat3& m, float& omega, float& chi, float& phi, std::optional<std::string_view> code) {
    if (!Orthogonal(m)) {
        Geom_Calc_Set_Error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
        return;
    }
    // With chi = 0 both turns are about z and only their sum is fixed, so omega is set to zero and
    // phi takes it all: M(1,1) = 0 and M(1,2) = 1 give 90 degrees.
    if (std::fabs(m(3, 3) - 1.0f) < 1.0e-5f) {
        omega = 0.0f;
        chi = 0.0f;
        phi = Atan2(m(1, 2), m(1, 1));
    } else if (std::fabs(m(3, 3) + 1.0f) < 1.0e-5f) {
        omega = 0.0f;
        // Ry(pi) Rz(-phi) has M(1,1) = -cos phi and M(1,2) = -sin phi.
        chi = Pi_Sp;
        phi = Atan2(-m(1, 2), -m(1, 1));
    } else {
        omega = Atan2(-m(2, 3), m(1, 3));
        // The root is never negative, so chi lies between 0 and pi, and the signs used for omega
        // and phi stay unambiguous.
        chi = Atan2(std::sqrt(m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2)), m(3, 3));
        phi = Atan2(-m(3, 2), -m(3, 1));
    }
    if (Degrees(code)) {
        omega = To_Degrees(omega);
        chi = To_Degrees(chi);
        phi = To_Degrees(phi);
    }
}

void Get_Rotation_Axis_Angle(const Geom_Mat3& m, Geom_Vec3& axis, float& angle) {
    // The trace of a rotation is 1 + 2 cos(angle): a trace of 0 gives -0.5, which is 120 degrees.
    // The clamp below removes rounding beyond the range of the arc cosine.
    float c = (m(1, 1) - 1.0f + m(2, 2) + m(3, 3)) * 0.5f;
    c = std::clamp(c, -1.0f, 1.0f);
    angle = Legacy_Acosd_Sp(c);
    // Near a half turn the matrix becomes symmetric and the differences in the other branch
    // vanish, so the axis comes from the diagonal, where M(i,i) + 1 is twice the squared
    // component. The length is then the root of 2: a half turn about z gives (0, 0, 1.4142).
    if (std::fabs(angle - 180.0f) < 0.001f) {
        // A diagonal element a rounding below -1 is taken as -1.
        const auto root = [](float d) { return std::sqrt(std::max(d + 1.0f, 0.0f)); };
        axis = {root(m(1, 1)), (m(1, 2) < 0.0f ? -1.0f : 1.0f) * root(m(2, 2)),
                (m(1, 3) < 0.0f ? -1.0f : 1.0f) * root(m(3, 3))};
    } else {
        // This vector has length 2 sin(angle). It is not a unit vector, and for the identity it is
        // null.
        axis = {m(2, 3) - m(3, 2), m(3, 1) - m(1, 3), m(1, 2) - m(2, 1)};
    }
}

void Get_Rotation_Between_Vectors(const Geom_Vec3& a, const Geom_Vec3& b, Geom_Mat3& m, Geom_Vec3* axis,
                                  float* angle) {
    // Set first, so the early returns below leave a zero angle and a null axis. Either pointer may
    // be null.
    if (angle) *angle = 0.0f;
    if (axis) *axis = {0.0f, 0.0f, 0.0f};
    const auto largest = [](const Geom_Vec3& v) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(v[static_cast<std::size_t>(i)]) > std::fabs(v[static_cast<std::size_t>(k)])) k = i;
        return static_cast<std::size_t>(k);
    };
    const std::size_t ia = largest(a);
    const std::size_t ib = largest(b);
    bool collinear = false;
    if (ia == ib) {
        if (std::fabs(b[ib]) <= 1.0e-5f) {
            collinear = true;
        } else {
            // Taking the ratio at the largest component of b avoids dividing by a small one. For a
            // = (2,0,0) and b = (1,0,0) it is 2 and every component matches.
            const float r = a[ia] / b[ib];
            collinear = true;
            for (std::size_t i = 0; i < 3; ++i)
                if (std::fabs(a[i] - r * b[i]) > 1.0e-5f) collinear = false;
        }
    }
    const float na = std::sqrt(Dot(a, a));
    const float nb = std::sqrt(Dot(b, b));
    const auto scaled_identity = [](float s) {
        return Geom_Mat3::Rows({{{s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, s}}});
    };
    if (collinear) {
        m = scaled_identity(a[ia] * b[ib] < 0.0f ? -1.0f : 1.0f);
        return;
    }
    // A null vector gets index 0 from largest, so against b = (0,1,0) it skips the collinear test
    // and is caught here, before the division by its length. The negated comparison catches NaN
    // too.
    if (!(na >= 1.1754944e-38f) || !(nb >= 1.1754944e-38f)) {
        m = scaled_identity(1.0f);  // a null vector turns nothing
        return;
    }
    // The normal is not scaled to length 1, and the caller's axis receives it as it is. For a
    // along x and b along y it is (0,0,1) with an angle of 90.
    const Geom_Vec3 n = Legacy_Cross_Product_R(a, b);
    const float ang = Legacy_Acosd_Sp(Dot(a, b) / na / nb);
    m = Legacy_Rot_Matrix_Axis(n, ang);
    if (axis) *axis = n;
    if (angle) *angle = ang;
}

// Takes degrees and returns Rx Ry Rz, so a column vector is turned about z first and about x last.
// Angles (0, 0, 90) take x to y.
Geom_Mat3 Get_Rotation_Matrix_XYZ(const Geom_Vec3& angles) {
    float c[3], s[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const float r = static_cast<float>(static_cast<double>(angles[k]) * 0.017453292519943295);
        c[k] = std::cos(r);
        s[k] = std::sin(r);
    }
    const Geom_Mat3 rx = Geom_Mat3::Rows({{{1.0f, 0.0f, 0.0f}, {0.0f, c[0], -s[0]}, {0.0f, s[0], c[0]}}});
    const Geom_Mat3 ry = Geom_Mat3::Rows({{{c[1], 0.0f, s[1]}, {0.0f, 1.0f, 0.0f}, {-s[1], 0.0f, c[1]}}});
    const Geom_Mat3 rz = Geom_Mat3::Rows({{{c[2], -s[2], 0.0f}, {s[2], c[2], 0.0f}, {0.0f, 0.0f, 1.0f}}});
    return Times(rx, Times(ry, rz));
}

// The points are fractional and c makes their differences Cartesian. The points must not coincide
// or lie on one line, because e3 is the normal of their plane.
void Legacy_Angles_From_Matrix(const Geom_Vec3& p1, const Geom_Vec3& p2, const Geom_Vec3& p0, const Geom_Mat3& c,
                               float& phi, float& theta, float& chi, Geom_Mat3* frame,
                               std::optional<std::string_view> code) {
    const Geom_Vec3 u1 = Unit(Apply(c, {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}));
    const Geom_Vec3 u2 = Unit(Apply(c, {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]}));
    const Geom_Vec3 e1 = u1;
    const Geom_Vec3 e3 = Unit(Legacy_Cross_Product_R(e1, u2));
    // Already of unit length, since e3 and e1 are perpendicular unit vectors.
    const Geom_Vec3 e2 = Legacy_Cross_Product_R(e3, e1);
    Geom_Mat3 f;
    for (int i = 1; i <= 3; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        // The column order e2, e3, e1 keeps the frame right-handed and puts the direction from p0
        // to p1 third, so phi and theta become the polar angles of that direction.
        f(i, 1) = e2[k];
        f(i, 2) = e3[k];
        f(i, 3) = e1[k];
    }
    // Handed out before the decomposition, so the caller receives the frame even when the angles
    // fail.
    if (frame) *frame = f;
    if (code)
        Get_PhiTheChi_Units(f, phi, theta, chi, code);
    else
        Get_PhiTheChi(f, phi, theta, chi);
}

}  // namespace vtlo_legacy
