// Stateless distances, angles, foldings and elementary rotation matrices of
// the structure geometry.
#include <cmath>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/geometry/vtlo_geometry_calc.h"

namespace vtlo_legacy {

namespace {

// Computes angles between vectors, torsion angles, distances in Cartesian, spherical or cell
// coordinates, angle and coordinate foldings, and rotation matrices. The functions keep no state
// and report no errors: input they cannot use, such as mismatched sizes or vectors too short to
// have a direction, gives 0. The torsion and the integer-vector angle reduce their input to
// difference or float vectors and hand it to the general routine. Angles between vectors come back
// in degrees, while the rotation matrices take radians unless the code asks for degrees.
float Dot(const Geom_Vec3& a, const Geom_Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Geom_Vec3& a) { return std::sqrt(Dot(a, a)); }
Geom_Vec3 Minus(const Geom_Vec3& a, const Geom_Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// letter must be upper case, as its lower-case form is derived from it. Only the first character
// of the code is compared, and a missing or empty code matches nothing.
bool Wants(std::optional<std::string_view> code, char letter) {
    if (!code || code->empty()) return false;
    const char c = (*code)[0];
    return c == letter || c == static_cast<char>(letter - 'A' + 'a');
}

// An angle in the unit the code gives, as radians.
float Radians(float a, std::optional<std::string_view> code) {
    if (Wants(code, 'D')) return static_cast<float>(static_cast<double>(a) * 0.017453292519943295);
    return a;
}

}  // namespace

// n1 and n2 are the normals of the planes (u, v) and (v, w), and their angle is the dihedral. n1 x
// n2 lies along v, and its direction gives the sign: a right-handed u, v, w yields a negative
// angle. For a flat zigzag m is zero and s stays 1, so the result is -180.
float Dihedral_Of_Vectors(const Geom_Vec3& u, const Geom_Vec3& v, const Geom_Vec3& w) {
    const Geom_Vec3 n1 = Legacy_Cross_Product_R(u, v);
    const Geom_Vec3 n2 = Legacy_Cross_Product_R(v, w);
    const Geom_Vec3 m = Legacy_Cross_Product_R(n1, n2);
    const float s = Dot(m, v) < 0.0f ? -1.0f : 1.0f;
    const float l1 = Norm(n1);
    const float l2 = Norm(n2);
    // If v is parallel to u or w, a plane is undefined and the result is 0, which a caller cannot
    // tell from a real angle of 0.
    if (l1 < 1.0e-5f || l2 < 1.0e-5f) return 0.0f;
    // The angle whose cosine is n1 . n2 / |n1| / |n2|, taken with its sine
    // |n1 x n2| / |n1| / |n2| as well: the arc cosine of a 4-byte cosine
    // alone is no closer than 0.02 degrees to 0 or 180.
    return -s * Legacy_Atan2d_Sp(Norm(m), Dot(n1, n2));
}

float Legacy_Torsion_Angle(const Geom_Vec3& p1, const Geom_Vec3& p2, const Geom_Vec3& p3, const Geom_Vec3& p4) {
    return Dihedral_Of_Vectors(Minus(p2, p1), Minus(p3, p2), Minus(p4, p3));
}

// Without g the axes are taken as orthonormal; with it, lengths and the dot product go through g,
// which has to be n x n.
float Angle_Between_Vectors(vtlo::Vec_View<const float> u, vtlo::Vec_View<const float> v,
                            std::optional<vtlo::Mat_View<const float>> g) {
    const int n = u.size();
    if (n != v.size() || n < 1) return 0.0f;
    if (g && (g->rows() != n || g->cols() != n)) return 0.0f;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    if (g) {
        // Evaluates x^T g y, so the same code gives both squared lengths and the mixed product.
        const auto quad = [&](vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y) {
            float sum = 0.0f;
            for (int i = 1; i <= n; ++i) {
                float w = 0.0f;
                for (int j = 1; j <= n; ++j) w += (*g)(i, j) * y(j);
                sum += x(i) * w;
            }
            return sum;
        };
        a = quad(u, u);
        b = quad(v, v);
        c = quad(u, v);
    } else {
        for (int i = 1; i <= n; ++i) {
            a += u(i) * u(i);
            b += v(i) * v(i);
            c += u(i) * v(i);
        }
    }
    const float ra = std::sqrt(a);
    const float rb = std::sqrt(b);
    if (ra < 1.0e-5f || rb < 1.0e-5f) return 0.0f;
    return Legacy_Acosd_Sp(c / ra / rb);
}

float Angle_Between_Int_Vectors(vtlo::Vec_View<const int32_t> u, vtlo::Vec_View<const int32_t> v,
                                std::optional<vtlo::Mat_View<const float>> g) {
    // The size is kept from going negative before it becomes unsigned. Unequal lengths are left
    // for Angle_Between_Vectors to catch.
    std::vector<float> ru(static_cast<std::size_t>(std::max(u.size(), 0)));
    std::vector<float> rv(static_cast<std::size_t>(std::max(v.size(), 0)));
    for (int i = 1; i <= u.size(); ++i) ru[static_cast<std::size_t>(i - 1)] = static_cast<float>(u(i));
    for (int i = 1; i <= v.size(); ++i) rv[static_cast<std::size_t>(i - 1)] = static_cast<float>(v(i));
    return Angle_Between_Vectors(vtlo::Vec_View<const float>(ru), vtlo::Vec_View<const float>(rv), g);
}

float Fold_Angle_Pi(float x) {
    // Adding three full turns keeps the fmod argument non-negative for x down to -6 pi; what
    // exceeds pi then drops by one turn. x = 4 gives y = 4 and returns about -2.283.
    const double y = static_cast<float>(std::fmod(static_cast<double>(x) + 18.84955592153876, 6.283185307179586));
    if (y > 3.141592653589793) return static_cast<float>(y - 6.283185307179586);
    return static_cast<float>(y);
}

std::vector<float> Fold_Angles_Pi(const std::vector<float>& x) {
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = Fold_Angle_Pi(x[i]);
    return out;
}

float Reduce_Into_Cell(float x) {
    const float t = x + 10.0f;
    return t - std::trunc(t);
}

std::vector<float> Reduce_Into_Cell_Array(const std::vector<float>& x) {
    std::vector<float> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = Reduce_Into_Cell(x[i]);
    return out;
}

// The conversion is linear, so transforming the difference is enough. The points are used as
// given, with no search for a nearer periodic image.
float Cell_Distance(const Geom_Vec3& x0, const Geom_Vec3& x1, const LEGACY_CELL_TYPE& cell) {
    const Geom_Vec3 d = Minus(x1, x0);
    const auto& c = cell.Cr_Orth_cel;
    float s = 0.0f;
    for (int i = 1; i <= 3; ++i) {
        const float v = c(i, 1) * d[0] + c(i, 2) * d[1] + c(i, 3) * d[2];
        s += v * v;
    }
    return std::sqrt(s);
}

double Cell_Distance_Dp(const std::array<double, 3>& x0, const std::array<double, 3>& x1,
                        const LEGACY_CELL_TYPE& cell) {
    const auto& c = cell.Cr_Orth_cel;
    double s = 0.0;
    for (int i = 1; i <= 3; ++i) {
        double v = 0.0;
        for (int j = 1; j <= 3; ++j)
            v += static_cast<double>(c(i, j)) * (x1[static_cast<std::size_t>(j - 1)] - x0[static_cast<std::size_t>(j - 1)]);
        s += v * v;
    }
    return std::sqrt(s);
}

// A missing, empty or C code means Cartesian points and S spherical ones; other codes return 0.
float Legacy_Distance_By_Coord(const Geom_Vec3& p0, const Geom_Vec3& p1, std::optional<std::string_view> code) {
    if (!code || code->empty() || Wants(code, 'C')) return Norm(Minus(p1, p0));
    if (!Wants(code, 'S')) return 0.0f;
    // p holds the radius, the angle from z and the angle in the xy plane, both in degrees. (1, 90,
    // 0) and (1, 90, 90) are about 1.414 apart.
    const auto cart = [](const Geom_Vec3& p) {
        const float st = Legacy_Sind_Sp(p[1]);
        return Geom_Vec3{p[0] * st * Legacy_Cosd_Sp(p[2]), p[0] * st * Legacy_Sind_Sp(p[2]), p[0] * Legacy_Cosd_Sp(p[1])};
    };
    return Norm(Minus(cart(p1), cart(p0)));
}

// The result equals Z(a1) * Y(a2) * Z(a3) built from the single-axis matrices below, so a3 acts
// first on a column vector. With a2 = 0 it reduces to one turn about z by a1 + a3.
Geom_Mat3 Get_Rotation_Matrix_ZYZ(float a1, float a2, float a3, std::optional<std::string_view> code) {
    a1 = Radians(a1, code);
    a2 = Radians(a2, code);
    a3 = Radians(a3, code);
    const float c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const float c3 = std::cos(a3), s3 = std::sin(a3);
    Geom_Mat3 m;
    m(1, 1) = c1 * c2 * c3 - s1 * s3;
    m(1, 2) = -c1 * c2 * s3 - s1 * c3;
    m(1, 3) = c1 * s2;
    m(2, 1) = s1 * c2 * c3 + c1 * s3;
    m(2, 2) = c1 * c3 - s1 * c2 * s3;
    m(2, 3) = s1 * s2;
    m(3, 1) = -s2 * c3;
    m(3, 2) = s2 * s3;
    m(3, 3) = c2;
    return m;
}

// Acts on column vectors: a turn of +90 degrees takes +y to +z.
Geom_Mat3 Get_Rotation_Matrix_X(float a, std::optional<std::string_view> code) {
    a = Radians(a, code);
    const float c = std::cos(a), s = std::sin(a);
    return Geom_Mat3::Rows({{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}});
}

// The sines have the opposite placement to the X and Z matrices, so +90 degrees takes +z to +x.
Geom_Mat3 Get_Rotation_Matrix_Y(float a, std::optional<std::string_view> code) {
    a = Radians(a, code);
    const float c = std::cos(a), s = std::sin(a);
    return Geom_Mat3::Rows({{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}});
}

// A turn of +90 degrees takes +x to +y.
Geom_Mat3 Get_Rotation_Matrix_Z(float a, std::optional<std::string_view> code) {
    a = Radians(a, code);
    const float c = std::cos(a), s = std::sin(a);
    return Geom_Mat3::Rows({{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}});
}

}  // namespace vtlo_legacy
