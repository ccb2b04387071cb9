// The 3D module's coordinate conversions, its 3 x 3 Jacobi diagonalisation
// and the solvers of small integer linear systems.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace {

// Converts points between Cartesian, cylindrical and spherical coordinates, finds the eigenvalues
// and eigenvectors of a symmetric 3 x 3 matrix, and solves small linear systems with integer
// coefficients. The public conversions forward to shared templates in float or double. The solvers
// describe an unknown as x_i = offset_i + slope_i * x_link, and larger systems are reduced to
// smaller ones whose answers go back under the original variable numbers. Failures are reported
// through the shared Legacy_3D_Error and Legacy_3D_Message. The diagonalisation and the solvers
// clear that state on entry, so it has to be read before the next such call.
void Set_3D_Error(std::string_view text) {
    Legacy_3D_Error = true;
    Legacy_3D_Message = text;
}

// Only the first character counts, so "deg" and "D" both select degrees; an empty mode or another
// letter means radians.
bool Degrees(std::string_view mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

// Angles of the single-precision members are scaled in double.
float Scaled(float angle, double factor) { return static_cast<float>(static_cast<double>(angle) * factor); }
double Scaled(double angle, double factor) { return angle * factor; }

// phi is a copy, so scaling it to radians leaves the caller's angle alone. In degrees rho = 2, phi
// = 90, z = 5 gives about (0, 2, 5).
template <class T>
void Cart_From_Cylinder(T rho, T phi, T z, Legacy_Vec3<T>& xyz, std::string_view mode) {
    if (Degrees(mode)) phi = Scaled(phi, Legacy_To_Rad);
    xyz = {rho * std::cos(phi), rho * std::sin(phi), z};
}

// Inverse of Cart_From_Cylinder: in degree mode (0, 2, 5) gives rho = 2, phi = 90 and z = 5.
// Before scaling, phi lies between -pi and pi.
template <class T>
void Cylinder_Coord(const Legacy_Vec3<T>& xyz, T& rho, T& phi, T& z, std::string_view mode) {
    z = xyz[2];
    const T tol = static_cast<T>(Legacy_3D_Tolerance);
    const T x = xyz[0], y = xyz[1];
    // Close to the z axis the direction carries no useful information, so phi becomes 0 when both
    // |x| and |y| are within the tolerance. rho still gets its true small value below.
    phi = (std::abs(y) > tol || std::abs(x) > tol) ? std::atan2(y, x) : T(0);
    rho = std::sqrt(x * x + y * y);
    if (Degrees(mode)) phi = Scaled(phi, Legacy_To_Deg);
}

// theta is measured from the +z axis and phi from +x in the xy plane: in degrees r = 2, theta =
// 90, phi = 0 gives about (2, 0, 0).
template <class T>
void Cart_From_Spherical(T r, T theta, T phi, Legacy_Vec3<T>& xyz, std::string_view mode) {
    if (Degrees(mode)) {
        theta = Scaled(theta, Legacy_To_Rad);
        phi = Scaled(phi, Legacy_To_Rad);
    }
    xyz = {r * std::cos(phi) * std::sin(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(theta)};
}

template <class T>
void Spherical_Coord(const Legacy_Vec3<T>& xyz, T& r, T& theta, T& phi, std::string_view mode) {
    const T x = xyz[0], y = xyz[1], z = xyz[2];
    r = std::sqrt(x * x + y * y + z * z);
    // Both angles start at 0 and stay there for the origin, where z / r would divide by zero.
    theta = 0;
    phi = 0;
    if (r > T(0)) {
        T w = z / r;
        // Rounding can push z / r just past 1 in magnitude, where acos returns NaN; the clamp
        // keeps such points at theta 0 or pi.
        if (std::abs(w) > T(1)) w = w < T(0) ? T(-1) : T(1);
        theta = std::acos(w);
        const double tol = static_cast<double>(Legacy_3D_Tolerance);
        const double th = static_cast<double>(theta);
        // theta near 0 is the +z half of the axis and near pi the -z half. On both, phi is
        // arbitrary and keeps its 0.
        if (!(std::abs(theta) < static_cast<T>(Legacy_3D_Tolerance) || std::abs(th - 3.141592653589793) < tol))
            phi = std::atan2(y, x);
    }
    if (Degrees(mode)) {
        theta = Scaled(theta, Legacy_To_Deg);
        phi = Scaled(phi, Legacy_To_Deg);
    }
}

}  // namespace

// The referenced inputs are copied into the template's value parameters before xyz is written, so
// they may refer to elements of xyz.
void Legacy_Cart_From_Cylinder(const float& rho, const float& phi, const float& z, Legacy_Vec3<float>& xyz,
                               std::string_view mode) {
    Cart_From_Cylinder<float>(rho, phi, z, xyz, mode);
}
void Legacy_Cart_From_Cylinder_D(const double& rho, const double& phi, const double& z, Legacy_Vec3<double>& xyz,
                                 std::string_view mode) {
    Cart_From_Cylinder<double>(rho, phi, z, xyz, mode);
}
void Legacy_Cylinder_Coord(const Legacy_Vec3<float>& xyz, float& rho, float& phi, float& z, std::string_view mode) {
    Cylinder_Coord<float>(xyz, rho, phi, z, mode);
}
void Legacy_Cylinder_Coord_D(const Legacy_Vec3<double>& xyz, double& rho, double& phi, double& z,
                             std::string_view mode) {
    Cylinder_Coord<double>(xyz, rho, phi, z, mode);
}
void Legacy_Cart_From_Spherical(const float& r, const float& theta, const float& phi, Legacy_Vec3<float>& xyz,
                                std::string_view mode) {
    Cart_From_Spherical<float>(r, theta, phi, xyz, mode);
}
void Legacy_Cart_From_Spherical_D(const double& r, const double& theta, const double& phi,
                                  Legacy_Vec3<double>& xyz, std::string_view mode) {
    Cart_From_Spherical<double>(r, theta, phi, xyz, mode);
}
void Legacy_Spherical_Coord(const Legacy_Vec3<float>& xyz, float& r, float& theta, float& phi,
                            std::string_view mode) {
    Spherical_Coord<float>(xyz, r, theta, phi, mode);
}
void Legacy_Spherical_Coord_D(const Legacy_Vec3<double>& xyz, double& r, double& theta, double& phi,
                              std::string_view mode) {
    Spherical_Coord<double>(xyz, r, theta, phi, mode);
}

// --- Jacobi ---------------------------------------------------------------------

void Legacy_Diagonalize_3x3(vtlo::Mat_View<const float> a, Legacy_Vec3<float>& e, vtlo::Mat_View<float> v) {
    Legacy_3D_Clear_Error();
    float w[3][3];  // symmetric, from the upper triangle
    // Only elements with row <= column are read, so the lower triangle of a has no influence. a is
    // not read after this copy, which lets v overlap it.
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) w[i][j] = w[j][i] = a(i + 1, j + 1);
    // Collects the rotations, starting from the identity; column k ends up as the eigenvector that
    // belongs to e[k].
    float vv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Sum of the squared diagonal elements. A rotation keeps the sum of all squared elements and
    // moves the off-diagonal share onto the diagonal, so this value grows until nothing is left to
    // move.
    float s0 = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
    static constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool converged = false;
    // Zeroing one pair can refill another through row r, so the three pairs are swept repeatedly,
    // up to 50 times.
    for (int sweep = 1; sweep <= 50 && !converged; ++sweep) {
        for (const auto& pq : pairs) {
            // The three indices add up to 3, so r is the one outside the pair: p = 0, q = 2 gives
            // r = 1.
            const int p = pq[0], q = pq[1], r = 3 - p - q;
            const float d = w[p][p] - w[q][q];
            float c, s;
            // Equal diagonal elements call for a 45 degree turn; this branch also keeps d = 0 out
            // of the division below.
            if (std::abs(d) <= 1.0e-7f) {
                c = s = 0.70710677f;
            } else if (std::abs(w[p][q]) <= 1.0e-7f) {
                w[p][q] = w[q][p] = 0.0f;
                continue;
            } else {
                // s takes its sign from w[p][q] and d, while c is at least about 0.707, so
                // dividing by it is harmless. With w[p][p] = 3, w[q][q] = 0, w[p][q] = 2: d = 3, g
                // = 4, rr = 5, c = 0.894, s = 0.447, and the new diagonal elements are 4 and -1.
                const float g = 2.0f * w[p][q] * std::abs(d) / d;
                const float rr = std::sqrt(d * d + g * g);
                c = std::sqrt((1.0f + std::abs(d) / rr) * 0.5f);
                s = g / (2.0f * rr * c);
            }
            // The old values are saved first because the updates overwrite entries that the
            // following lines still need.
            const float wpp = w[p][p], wqq = w[q][q], wpq = w[p][q], wrp = w[r][p], wrq = w[r][q];
            w[p][p] = c * c * wpp + 2.0f * c * s * wpq + s * s * wqq;
            w[q][q] = s * s * wpp - 2.0f * c * s * wpq + c * c * wqq;
            w[p][q] = w[q][p] = 0.0f;
            w[r][p] = w[p][r] = c * wrp + s * wrq;
            w[r][q] = w[q][r] = s * wrp - c * wrq;
            for (int k = 0; k < 3; ++k) {
                // The columns get the same combination as w. It contains a reflection (its
                // determinant is -1), so the final eigenvectors can form a left-handed set.
                const float vp = vv[k][p], vq = vv[k][q];
                vv[k][p] = c * vp + s * vq;
                vv[k][q] = s * vp - c * vq;
            }
        }
        // Stored after each sweep, so e holds the latest estimates even if the loop runs out. The
        // eigenvalues are not sorted.
        for (int k = 0; k < 3; ++k) e[static_cast<std::size_t>(k)] = w[k][k];
        const float s1 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        // Stops once a sweep has raised the diagonal sum by no more than about 1e-7 of its value.
        if (1.0f - s0 / s1 <= 1.0e-7f) converged = true;  // NaN never converges
        s0 = s1;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v(i + 1, j + 1) = vv[i][j];
    if (!converged) Set_3D_Error(" Convergence not reached in diagonalization ");
}

// --- Small systems ----------------------------------------------------------------

namespace {

// 32-bit arithmetic that wraps without signed-overflow undefined behaviour.
int32_t Wmul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Wsub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Wneg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Truncating division; INT_MIN / -1 wraps to INT_MIN.
int32_t Wdiv(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<int64_t>(a) / static_cast<int64_t>(b)); }
// Widened first, because the magnitude of INT32_MIN does not fit in 32 bits.
int64_t Mag(int32_t a) { return std::llabs(static_cast<int64_t>(a)); }
// Coefficients beyond 2^24 in magnitude may be rounded here, as a float cannot hold them all
// exactly.
float R(int32_t a) { return static_cast<float>(a); }

// Common starting state of the solvers, and also what an inconsistent system leaves behind besides
// the error. A nested solver runs this too, so an outer solver has to set its own error and fill
// shared output arrays after the nested call, not before.
template <std::size_t N>
void Start(std::array<float, N>& offset, std::array<float, N>& slope, std::array<int32_t, N>& link) {
    offset.fill(0.0f);
    slope.fill(1.0f);
    link.fill(0);
    Legacy_3D_Clear_Error();
}

// The links of a two-variable sub-result, 1 and 2, become the indices u and v
// (1-based) of the variables it was solved for.
int32_t Map_Link(int32_t l, int u, int v) { return l == 1 ? u : (l == 2 ? v : 0); }

// Writes slots u and v only, so a third slot keeps what the caller stored. With u = 1, v = 3 and
// l2 = {1, 1}, both link[0] and link[2] become 1.
template <std::size_t N>
void Place(const std::array<float, 2>& o2, const std::array<float, 2>& s2, const std::array<int32_t, 2>& l2, int u,
           int v, std::array<float, N>& offset, std::array<float, N>& slope, std::array<int32_t, N>& link) {
    const int idx[2] = {u, v};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto i = static_cast<std::size_t>(idx[k] - 1);
        offset[i] = o2[k];
        slope[i] = s2[k];
        link[i] = Map_Link(l2[k], u, v);
    }
}

void Zero_Divisor() { Set_3D_Error("Zero divisor in the reduced equation (2x3)"); }

}  // namespace

// Solves a x1 + b x2 = t. A variable linked to itself, with offset 0 and slope 1, is free; link 0
// with slope 0 is a fixed value. Start fills the outputs before w and t are read, so neither input
// may share storage with them.
void Legacy_Solve_System_1x2(const std::array<int32_t, 2>& w, const float& t, std::array<float, 2>& offset,
                             std::array<float, 2>& slope, std::array<int32_t, 2>& link) {
    Start(offset, slope, link);
    const int32_t a = w[0], b = w[1];
    // Without coefficients the equation reads 0 = t: both variables are free if t is about zero,
    // otherwise there is no solution.
    if (a == 0 && b == 0) {
        if (std::abs(t) < Legacy_3D_Tolerance)
            link = {1, 2};
        else
            Set_3D_Error("Inconsistent solution (1x2)");
    } else if (a == 0) {
        link[0] = 1;
        offset[1] = t / R(b);
        slope[1] = 0.0f;
    } else if (b == 0) {
        offset[0] = t / R(a);
        slope[0] = 0.0f;
        link[1] = 2;
    } else {
        // x1 is kept as the free variable and x2 follows from it: 2 x1 + 4 x2 = 8 gives x2 = 2 -
        // 0.5 x1, stored as offset 2, slope -0.5, link 1.
        link[0] = 1;
        offset[1] = t / R(b);
        slope[1] = -R(a) / R(b);
        link[1] = 1;
    }
}

void Legacy_Solve_System_2x2(vtlo::Mat_View<const int32_t> a, const std::array<float, 2>& t,
                             std::array<float, 2>& offset, std::array<float, 2>& slope,
                             std::array<int32_t, 2>& link) {
    Start(offset, slope, link);
    const int32_t a11 = a(1, 1), a12 = a(1, 2), a21 = a(2, 1), a22 = a(2, 2);
    const int32_t det = Wsub(Wmul(a11, a22), Wmul(a12, a21));
    // Cramer's rule gives a single point, so the links stay 0. x1 + x2 = 3 and x1 - x2 = 1 have
    // det = -2 and yield (2, 1).
    if (det != 0) {
        offset[0] = (R(a22) * t[0] - R(a12) * t[1]) / R(det);
        offset[1] = (R(a11) * t[1] - R(a21) * t[0]) / R(det);
        slope = {0.0f, 0.0f};
        return;
    }
    const bool zero1 = a11 == 0 && a12 == 0, zero2 = a21 == 0 && a22 == 0;
    if (zero1 && zero2) {
        if (std::abs(t[0]) <= Legacy_3D_Tolerance && std::abs(t[1]) <= Legacy_3D_Tolerance)
            link = {1, 2};
        else
            Set_3D_Error("Inconsistent solution (2x2)");
        return;
    }
    if (zero1 || zero2) {
        // r is the row that still has a coefficient; it goes to the 1x2 solver, which refills the
        // same output arrays.
        const int r = zero1 ? 2 : 1;
        Legacy_Solve_System_1x2({a(r, 1), a(r, 2)}, t[static_cast<std::size_t>(r - 1)], offset, slope, link);
        return;
    }
    const bool col1 = a11 == 0 && a21 == 0, col2 = a12 == 0 && a22 == 0;
    // No row is zero at this point, so the two columns cannot both be zero. The variable of a zero
    // column is free and the other, h, is fixed: rows (0, 2) and (0, 1) with t = (6, 3) give x2 =
    // 3 and x1 free.
    if (col1 != col2) {
        const int h = col1 ? 2 : 1, other = 3 - h;
        const auto hi = static_cast<std::size_t>(h - 1);
        offset[hi] = a(1, h) != 0 ? t[0] / R(a(1, h)) : t[1] / R(a(2, h));
        slope[hi] = 0.0f;
        link[static_cast<std::size_t>(other - 1)] = other;
        return;
    }
    // proportional rows: the first equation alone
    Legacy_Solve_System_1x2({a11, a12}, t[0], offset, slope, link);
}

void Legacy_Solve_System_1x3(const Legacy_Vec3<int32_t>& w, const float& t, Legacy_Vec3<float>& offset,
                             Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link) {
    Start(offset, slope, link);
    int nz = 0;
    // nz counts the coefficients that are zero, not the non-zero ones.
    for (int32_t c : w) nz += c == 0 ? 1 : 0;
    if (nz == 3) {
        if (std::abs(t) < Legacy_3D_Tolerance)
            link = {1, 2, 3};
        else
            Set_3D_Error("Inconsistent solution (1 x 3)");
    } else if (nz == 2) {
        // The one non-zero coefficient fixes its variable; the other two link to themselves and
        // remain free.
        for (std::size_t i = 0; i < 3; ++i) {
            if (w[i] != 0) {
                offset[i] = t / R(w[i]);
                slope[i] = 0.0f;
            } else {
                link[i] = static_cast<int32_t>(i + 1);
            }
        }
    } else if (nz == 1) {
        // k is the variable with the zero coefficient and i < j are the other two. For 2 x1 + 4 x3
        // = 8, k = 2 and the 1x2 answer x3 = 2 - 0.5 x1 is written back, giving link {1, 2, 1}.
        const int k = w[0] == 0 ? 1 : (w[1] == 0 ? 2 : 3);
        const int i = k == 1 ? 2 : 1, j = k == 3 ? 2 : 3;
        std::array<float, 2> o2, s2;
        std::array<int32_t, 2> l2;
        Legacy_Solve_System_1x2({w[static_cast<std::size_t>(i - 1)], w[static_cast<std::size_t>(j - 1)]}, t, o2, s2,
                                l2);
        link[static_cast<std::size_t>(k - 1)] = k;
        Place(o2, s2, l2, i, j, offset, slope, link);
    } else {
        // Three non-zero coefficients describe a plane with two free parameters, while an output
        // slot can refer to one variable only, so this case ends in an error.
        Set_3D_Error("Inconsistent case ax+by+cz=t (1x3)");
    }
}

// Sorts the system by its pattern of zeros, from the most degenerate downwards. Each case relies
// on the earlier ones having returned, so their order matters.
void Legacy_Solve_System_2x3(vtlo::Mat_View<const int32_t> a, const std::array<float, 2>& t,
                             Legacy_Vec3<float>& offset, Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link) {
    Start(offset, slope, link);
    int32_t m[2][3];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a(i + 1, j + 1);
    auto idx = [](int i) { return static_cast<std::size_t>(i - 1); };
    int zero_cols = 0;
    bool col_zero[3];
    for (int j = 0; j < 3; ++j) {
        col_zero[j] = m[0][j] == 0 && m[1][j] == 0;
        zero_cols += col_zero[j] ? 1 : 0;
    }
    if (zero_cols == 3) {
        if (std::abs(t[0]) <= Legacy_3D_Tolerance && std::abs(t[1]) <= Legacy_3D_Tolerance)
            link = {1, 2, 3};
        else
            Set_3D_Error("Inconsistent solution in (2x3)");
        return;
    }
    if (zero_cols == 2) {
        const int k = !col_zero[0] ? 1 : (!col_zero[1] ? 2 : 3);
        // Column k is not zero, so if row 1 has no coefficient there, row 2 must have one to
        // divide by.
        offset[idx(k)] = m[0][k - 1] != 0 ? t[0] / R(m[0][k - 1]) : t[1] / R(m[1][k - 1]);
        slope[idx(k)] = 0.0f;
        for (int i = 1; i <= 3; ++i)
            if (i != k) link[idx(i)] = i;
        return;
    }
    if (zero_cols == 1) {
        const int i = col_zero[0] ? 1 : (col_zero[1] ? 2 : 3);
        // u < v are the columns that hold coefficients. They form a 2x2 system, while x_i is free.
        const int u = i == 1 ? 2 : 1, v = i == 3 ? 2 : 3;
        const int32_t sub[2][2] = {{m[0][u - 1], m[0][v - 1]}, {m[1][u - 1], m[1][v - 1]}};
        std::array<float, 2> o2, s2;
        std::array<int32_t, 2> l2;
        Legacy_Solve_System_2x2(vtlo::Mat_View<const int32_t>(&sub[0][0], 2, 2, 2, 1), t, o2, s2, l2);
        link[idx(i)] = i;
        Place(o2, s2, l2, u, v, offset, slope, link);
        return;
    }
    int zeros[2] = {0, 0};
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j) zeros[r] += m[r][j] == 0 ? 1 : 0;
    // Each column has a non-zero entry by now, so beside a zero row the other row has three
    // non-zero coefficients, which the 1x3 solver answers with its error.
    if (zeros[0] == 3 || zeros[1] == 3) {
        const int r = zeros[0] == 3 ? 1 : 0;
        Legacy_Solve_System_1x3({m[r][0], m[r][1], m[r][2]}, t[static_cast<std::size_t>(r)], offset, slope, link);
        return;
    }
    // row a has at least as many zeros as row b
    const int ra = zeros[1] > zeros[0] ? 1 : 0, rb = 1 - ra;
    const int32_t* ar = m[ra];
    const int32_t* br = m[rb];
    const float ta = t[static_cast<std::size_t>(ra)], tb = t[static_cast<std::size_t>(rb)];
    const int za = zeros[ra], zb = zeros[rb];
    auto A = [&](int i) { return ar[i - 1]; };
    auto B = [&](int i) { return br[i - 1]; };
    if (za == 0) {
        Legacy_Solve_System_1x3({ar[0], ar[1], ar[2]}, ta, offset, slope, link);
        return;
    }
    std::array<float, 2> o2, s2;
    std::array<int32_t, 2> l2;
    if (za == 2) {
        // Row a holds a single variable and fixes it; its value is then moved to the right-hand
        // side of row b. Rows (0, 0, 2) and (1, 1, 1) with t = (4, 5) give x3 = 2, then x1 + x2 =
        // 3, so x2 = 3 - x1.
        const int k = A(1) != 0 ? 1 : (A(2) != 0 ? 2 : 3);
        const int p = k == 1 ? 2 : 1, q = k == 3 ? 2 : 3;
        const float ok = ta / R(A(k));
        Legacy_Solve_System_1x2({B(p), B(q)}, tb - R(B(k)) * ok, o2, s2, l2);
        offset[idx(k)] = ok;
        slope[idx(k)] = 0.0f;
        Place(o2, s2, l2, p, q, offset, slope, link);
        return;
    }
    // za == 1: a_k = 0, i < j the non-zero positions of row a
    const int k = A(1) == 0 ? 1 : (A(2) == 0 ? 2 : 3);
    const int i = k == 1 ? 2 : 1, j = k == 3 ? 2 : 3;
    if (zb == 0) {
        const int32_t ci = Wsub(B(i), Wdiv(Wmul(B(j), A(i)), A(j)));
        // Row a gives x_j = (ta - a_i x_i) / a_j. Put into row b, this leaves an equation in x_k
        // and x_i with right-hand side rho.
        const float rho = tb - R(B(j)) * ta / R(A(j));
        // The 1x2 solver keeps its first variable free, so the lower index is passed first.
        const int u = k < i ? k : i, v = k < i ? i : k;
        const int32_t cu = u == k ? B(k) : ci, cv = v == k ? B(k) : ci;
        Legacy_Solve_System_1x2({cu, cv}, rho, o2, s2, l2);
        Place(o2, s2, l2, u, v, offset, slope, link);
        if (link[idx(i)] == 0) {
            offset[idx(j)] = ta / R(A(j)) - R(A(i)) * offset[idx(i)] / R(A(j));
            slope[idx(j)] = 0.0f;
            link[idx(j)] = 0;
        } else if (k == 1) {
            // Here i = 2 and j = 3, and both are expressed in x1. Rows (0, 1, 1) and (1, 2, 1)
            // with t = (3, 4) give rho = 1 and gamma = 1, hence x2 = 1 - x1 and x3 = 2 + x1.
            link[0] = 1;
            const float gamma = R(B(i)) - R(B(j)) * R(A(i)) / R(A(j));
            if (gamma == 0.0f) {
                for (int x : {i, j}) offset[idx(x)] = 0.0f, slope[idx(x)] = 1.0f, link[idx(x)] = 0;
                Zero_Divisor();
                return;
            }
            offset[idx(i)] = rho / gamma;
            slope[idx(i)] = -R(B(1)) / gamma;
            link[idx(i)] = 1;
            const float ratio = R(A(i)) / R(A(j));
            offset[idx(j)] = ta / R(A(j)) - offset[idx(i)] * ratio;
            slope[idx(j)] = -ratio * slope[idx(i)];
            link[idx(j)] = 1;
        } else {
            // With k = 2 or 3, i is 1, so x1 is the parameter of both others. Rows (1, 0, 2) and
            // (3, 1, 2) with t = (4, 5) give x2 = 1 - 2 x1 and x3 = 2 - 0.5 x1.
            link[0] = 1;
            offset[idx(k)] = rho / R(B(k));
            slope[idx(k)] = ((R(A(1)) * R(B(j))) / R(A(j)) - R(B(1))) / R(B(k));
            link[idx(k)] = 1;
            offset[idx(j)] = ta / R(A(j));
            slope[idx(j)] = -R(A(1)) / R(A(j));
            link[idx(j)] = 1;
        }
        return;
    }
    // zb == 1: row b's zero at kp != k; m the variable of both rows
    const int kp = B(1) == 0 ? 1 : (B(2) == 0 ? 2 : 3);
    // The indices 1, 2 and 3 add up to 6, so this is the column in which both rows are non-zero.
    const int mm = 6 - k - kp;
    const int32_t c_kp = Wdiv(A(kp), A(mm)), c_k = Wneg(Wdiv(B(k), B(mm)));
    // Dividing each row by its coefficient of x_mm and subtracting removes x_mm; rho is the
    // right-hand side of what remains in x_kp and x_k.
    const float rho = ta / R(A(mm)) - tb / R(B(mm));
    const int p = k < kp ? k : kp, q = k < kp ? kp : k;
    const int32_t cp = p == kp ? c_kp : c_k, cq = q == kp ? c_kp : c_k;
    Legacy_Solve_System_1x2({cp, cq}, rho, o2, s2, l2);
    // x_m from the row that holds x_f (row a holds x_kp, row b holds x_k)
    auto m_from = [&](int f) {
        if (f == kp)
            offset[idx(mm)] = ta / R(A(mm)) - R(A(f)) * offset[idx(f)] / R(A(mm));
        else
            offset[idx(mm)] = tb / R(B(mm)) - R(B(f)) * offset[idx(f)] / R(B(mm));
        slope[idx(mm)] = 0.0f;
        link[idx(mm)] = 0;
    };
    if (l2[0] == 0 || l2[1] == 0) {
        Place(o2, s2, l2, p, q, offset, slope, link);
        m_from(l2[0] == 0 ? p : q);
    } else if (mm == 1) {
        // x1 occurs in both rows, so each row gives its other variable directly. Rows (1, 2, 0)
        // and (1, 0, 4) with t = (4, 8) give x2 = 2 - 0.5 x1 and x3 = 2 - 0.25 x1.
        link[0] = 1;
        offset[idx(kp)] = ta / R(A(kp));
        slope[idx(kp)] = -R(A(1)) / R(A(kp));
        offset[idx(k)] = tb / R(B(k));
        slope[idx(k)] = -R(B(1)) / R(B(k));
        link[idx(k)] = 1;
        link[idx(kp)] = 1;
    } else {
        // variable 1 is p (k or kp) and keeps the results of E
        offset[0] = o2[0];
        slope[0] = s2[0];
        link[0] = 1;
        // x_mm is taken from the row that contains x1, which is row a if its private variable kp
        // is 1 and row b otherwise.
        if (kp == 1) {
            offset[idx(mm)] = ta / R(A(mm));
            slope[idx(mm)] = -R(A(1)) / R(A(mm));
        } else {
            offset[idx(mm)] = tb / R(B(mm));
            slope[idx(mm)] = -R(B(1)) / R(B(mm));
        }
        link[idx(mm)] = 1;
        const int r = q;
        // The last variable follows from c1 x1 + cr x_r = rho. Rows (2, 1, 0) and (0, 1, 3) with t
        // = (4, 1) give 2 x1 - 3 x3 = 3, so x3 = -1 + 0.667 x1, beside x2 = 4 - 2 x1.
        const float cr = R(cq), c1 = R(cp);
        if (cr == 0.0f) {
            Zero_Divisor();
            return;
        }
        offset[idx(r)] = rho / cr;
        slope[idx(r)] = -c1 / cr;
        link[idx(r)] = 1;
    }
}

void Legacy_Solve_System_3x3(vtlo::Mat_View<const int32_t> a, const Legacy_Vec3<float>& t,
                             Legacy_Vec3<float>& offset, Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link) {
    Start(offset, slope, link);
    const int32_t det = Legacy_Triple_Product_I(a);
    if (det != 0) {
        // Cramer's rule: column k is replaced by t, and the determinant of the result over det is
        // x_k.
        for (int k = 1; k <= 3; ++k) {
            Legacy_Mat3<float> ak;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) ak(i, j) = j == k ? t[static_cast<std::size_t>(i - 1)] : R(a(i, j));
            offset[static_cast<std::size_t>(k - 1)] = Legacy_Determ3D_R(ak) / R(det);
        }
        slope = {0.0f, 0.0f, 0.0f};
        return;
    }
    int32_t w[3][3];
    // A working copy of the right-hand sides, since a replaced row must take its value along and t
    // is const.
    float rr[3] = {t[0], t[1], t[2]};
    bool zero_row[3];
    int nzero = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) w[i][j] = a(i + 1, j + 1);
        zero_row[i] = w[i][0] == 0 && w[i][1] == 0 && w[i][2] == 0;
        nzero += zero_row[i] ? 1 : 0;
    }
    // Rows count from 0 here. w and rr are captured by reference, so a call after the replacements
    // below works on the changed rows.
    auto solve_2x3 = [&](int r1, int r2) {
        const int32_t sub[2][3] = {{w[r1][0], w[r1][1], w[r1][2]}, {w[r2][0], w[r2][1], w[r2][2]}};
        Legacy_Solve_System_2x3(vtlo::Mat_View<const int32_t>(&sub[0][0], 2, 3, 3, 1), {rr[r1], rr[r2]}, offset,
                                slope, link);
    };
    if (nzero == 3) {
        if (std::abs(t[0]) < Legacy_3D_Tolerance && std::abs(t[1]) < Legacy_3D_Tolerance &&
            std::abs(t[2]) < Legacy_3D_Tolerance)
            link = {1, 2, 3};
        else
            Set_3D_Error("Inconsistent system (3 x 3)");
        return;
    }
    if (nzero == 2) {
        const int r = !zero_row[0] ? 0 : (!zero_row[1] ? 1 : 2);
        Legacy_Solve_System_1x3({w[r][0], w[r][1], w[r][2]}, rr[r], offset, slope, link);
        return;
    }
    if (nzero == 1) {
        // z is the zero row and the other two are passed in ascending order: z = 1 selects rows 0
        // and 2.
        const int z = zero_row[0] ? 0 : (zero_row[1] ? 1 : 2);
        solve_2x3(z == 0 ? 1 : 0, z == 2 ? 1 : 2);
        return;
    }
    // proportional rows made equal; the multiples are tested exactly in 64 bits
    auto multiple = [&](int x, int y, int64_t n) {  // row x == n * row y
        // n and an entry are each at most 2^31 in magnitude, so their product fits in 64 bits.
        for (int j = 0; j < 3; ++j)
            if (static_cast<int64_t>(w[x][j]) != n * static_cast<int64_t>(w[y][j])) return false;
        return true;
    };
    auto replace = [&](int x, int y) {  // row x := row y
        for (int j = 0; j < 3; ++j) w[x][j] = w[y][j];
        rr[x] = rr[y];
    };
    static constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs) {
        const int u = pr[0], v = pr[1];
        for (int c = 0; c < 3; ++c) {
            // The row with the larger entry is tested as a whole multiple of the other. Rows (2,
            // 4, 6) and (1, 2, 3) give n = 2, and the first becomes (1, 2, 3) with the second's
            // right-hand side. Entries of equal size take the other branch, where n = -1 also
            // matches opposite rows.
            if (Mag(w[v][c]) < Mag(w[u][c])) {
                if (w[v][c] != 0) {
                    const int64_t n = static_cast<int64_t>(w[u][c]) / w[v][c];
                    if (n != 0 && multiple(u, v, n)) {
                        replace(u, v);
                        break;
                    }
                }
            } else if (w[u][c] != 0) {
                const int64_t n = static_cast<int64_t>(w[v][c]) / w[u][c];
                if (n != 0 && multiple(v, u, n)) {
                    replace(v, u);
                    break;
                }
            }
        }
    }
    auto equal = [&](int x, int y) { return w[x][0] == w[y][0] && w[x][1] == w[y][1] && w[x][2] == w[y][2]; };
    // If all rows match, one equation is left. Otherwise two differing rows are chosen: the last
    // two when the first two match, else the first two.
    if (equal(0, 1) && equal(1, 2))
        Legacy_Solve_System_1x3({w[0][0], w[0][1], w[0][2]}, rr[0], offset, slope, link);
    else if (equal(0, 1))
        solve_2x3(1, 2);
    else
        solve_2x3(0, 1);
}

}  // namespace vtlo_legacy
