// VTLO_VECTOR_MATH (older generation): small 3D vector and matrix routines.
//
// Cross, triple and outer products, 3 x 3 determinants and inverses, the
// antisymmetric (cross-product) matrix, rotations about the coordinate axes,
// the length of a vector given in a non-orthogonal basis, the plane through
// three points, the volume of a convex polyhedron and the barycentre of a
// point set.
//
// 3-vectors are std::array; 3 x 3 matrices are read through any 1-based view
// (element (i, j) is row i, column j) and returned as the column-major
// vtlo::Col_Mat3. Reals are float (_R) or double (_D); complex members (_C,
// _Z) use plain complex products, never conjugates. Integer members (_I)
// compute in 32-bit arithmetic and wrap on overflow (two's complement), as
// the older code leaves them.
//
// State, process-wide and unguarded: Legacy_3D_Error and its 150-character
// blank-padded Legacy_3D_Message (blank at the start), and the tolerance
// Legacy_3D_Tolerance (1.0E-5) of the coordinate conversions and the small
// linear systems. Only Legacy_Invert_3x3, Legacy_Polyhedron_Volume and
// Legacy_Barycentre here clear the error state on entry and set it on
// failure; the other routines never touch it. Nothing prints.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <optional>
#include <string_view>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

extern bool Legacy_3D_Error;                 // the last failing routine failed
extern vtlo::Fixed_String Legacy_3D_Message;  // 150 characters, blank-padded
extern float Legacy_3D_Tolerance;            // 1.0E-5 at the start

void Legacy_3D_Clear_Error();                 // flag false, message all blanks
void Legacy_3D_Set_Tolerance(const float& value);  // stored unchanged
void Legacy_3D_Reset_Tolerance();             // back to 1.0E-5

using Legacy_C = std::complex<float>;
using Legacy_Z = std::complex<double>;
template <class T>
using Legacy_Vec3 = std::array<T, 3>;
template <class T>
using Legacy_Mat3 = vtlo::Col_Mat3<T>;

// u x v: w1 = u2 v3 - u3 v2, w2 = u3 v1 - u1 v3, w3 = u1 v2 - u2 v1.
Legacy_Vec3<int32_t> Legacy_Cross_Product_I(const Legacy_Vec3<int32_t>& u, const Legacy_Vec3<int32_t>& v);
Legacy_Vec3<float> Legacy_Cross_Product_R(const Legacy_Vec3<float>& u, const Legacy_Vec3<float>& v);
Legacy_Vec3<double> Legacy_Cross_Product_D(const Legacy_Vec3<double>& u, const Legacy_Vec3<double>& v);
Legacy_Vec3<Legacy_C> Legacy_Cross_Product_C(const Legacy_Vec3<Legacy_C>& u, const Legacy_Vec3<Legacy_C>& v);
Legacy_Vec3<Legacy_Z> Legacy_Cross_Product_Z(const Legacy_Vec3<Legacy_Z>& u, const Legacy_Vec3<Legacy_Z>& v);

// a . (b x c) = a1(b2c3 - b3c2) + a2(b3c1 - b1c3) + a3(b1c2 - b2c1).
int32_t Legacy_Triple_Product_I_2(const Legacy_Vec3<int32_t>& a, const Legacy_Vec3<int32_t>& b,
                                  const Legacy_Vec3<int32_t>& c);
float Legacy_Triple_Product_R(const Legacy_Vec3<float>& a, const Legacy_Vec3<float>& b, const Legacy_Vec3<float>& c);

// det M expanded along the first column:
// M11(M22 M33 - M32 M23) + M21(M32 M13 - M12 M33) + M31(M12 M23 - M22 M13).
int32_t Legacy_Triple_Product_I(vtlo::Mat_View<const int32_t> m);
float Legacy_Determ3D_R(vtlo::Mat_View<const float> m);

// T(i, j) = u(i) v(j).
Legacy_Mat3<int32_t> Legacy_Outer_Product_I(const Legacy_Vec3<int32_t>& u, const Legacy_Vec3<int32_t>& v);
Legacy_Mat3<float> Legacy_Outer_Product_R(const Legacy_Vec3<float>& u, const Legacy_Vec3<float>& v);
Legacy_Mat3<double> Legacy_Outer_Product_D(const Legacy_Vec3<double>& u, const Legacy_Vec3<double>& v);
Legacy_Mat3<Legacy_C> Legacy_Outer_Product_C(const Legacy_Vec3<Legacy_C>& u, const Legacy_Vec3<Legacy_C>& v);
Legacy_Mat3<Legacy_Z> Legacy_Outer_Product_Z(const Legacy_Vec3<Legacy_Z>& u, const Legacy_Vec3<Legacy_Z>& v);

// Rows (0, v3, -v2), (-v3, 0, v1), (v2, -v1, 0): K x = x cross v.
Legacy_Mat3<int32_t> Legacy_Skew_Matrix_I(const Legacy_Vec3<int32_t>& v);
Legacy_Mat3<float> Legacy_Skew_Matrix_R(const Legacy_Vec3<float>& v);
Legacy_Mat3<double> Legacy_Skew_Matrix_D(const Legacy_Vec3<double>& v);
Legacy_Mat3<Legacy_C> Legacy_Skew_Matrix_C(const Legacy_Vec3<Legacy_C>& v);
Legacy_Mat3<Legacy_Z> Legacy_Skew_Matrix_Z(const Legacy_Vec3<Legacy_Z>& v);

// Inverse by cofactors (determinant along the first row). Singular, the zero
// matrix, when |det| is at most the smallest normal number of the type; the
// error state is not touched.
Legacy_Mat3<double> Legacy_Matinv3_D(vtlo::Mat_View<const double> m);
Legacy_Mat3<float> Legacy_Matinv3_R(vtlo::Mat_View<const float> m);
// Clears the error state; ifail 0 and minv the inverse, or, when
// |det| < 1.0E-20, ifail 1, minv the adjugate (not divided by det) and the
// error "Singular Matrix: inversion imposible". minv is a 3 x 3 view.
void Legacy_Invert_3x3(vtlo::Mat_View<const float> m, vtlo::Mat_View<float> minv, int32_t& ifail);

// v rotated by angle degrees about x, y or z (right-handed).
Legacy_Vec3<float> Legacy_Rotate_X(const Legacy_Vec3<float>& v, const float& angle);
Legacy_Vec3<float> Legacy_Rotate_Y(const Legacy_Vec3<float>& v, const float& angle);
Legacy_Vec3<float> Legacy_Rotate_Z(const Legacy_Vec3<float>& v, const float& angle);

// |M v|: the columns of m are the basis vectors, v the components.
float Legacy_Vector_Length(vtlo::Mat_View<const float> m, const Legacy_Vec3<float>& v);

// The plane a x + b y + c z + d = 0 through three points, unit normal
// (p2 - p1) x (p3 - p1), d taken at p2. Collinear or coincident points (a
// normal of length 0) give a = b = c = d = 0.
void Legacy_Plane_From_3_Points(const Legacy_Vec3<float>& p1, const Legacy_Vec3<float>& p2,
                                const Legacy_Vec3<float>& p3, float& a, float& b, float& c, float& d);

// Volume of the convex polyhedron of the n vertices (vertex (i, 1..3) is row
// i of the view), summed as pyramids from centre, a point inside it. Clears
// the error state; n < 4: 0 and "The number of vertices for polyhedron volume
// is less than 4". A triple of vertices whose triangle has zero area is no
// face. Rows beyond those the view holds are not read: n is cut to them.
float Legacy_Polyhedron_Volume(const int32_t& n, vtlo::Mat_View<const float> vertices,
                               const Legacy_Vec3<float>& centre);

// Mean of the first n points (point (j, 1..3) is row j); with sigmas, the
// mean absolute value of their first n rows into *mean_abs_sigma (which is
// (0, 0, 0) without sigmas). Clears the error state; n < 1: centre (0, 0, 0)
// and "Number of Points for Baricenter calculations was zero or negative!".
// n beyond the rows of points (or of sigmas) is cut to them.
void Legacy_Barycentre(const int32_t& n, vtlo::Mat_View<const float> points, Legacy_Vec3<float>& centre,
                       const vtlo::Mat_View<const float>* sigmas = nullptr,
                       Legacy_Vec3<float>* mean_abs_sigma = nullptr);

// --- Coordinate conversions ---------------------------------------------------
// Cylindrical (rho, phi, z) and spherical (r, theta, phi) coordinates; theta
// from +z, phi from +x towards +y. Angles are in degrees when the first
// character of mode is "D" or "d", radians otherwise (an empty mode too).
// The azimuth is 0 where it is undefined: both |x| and |y| not above
// Legacy_3D_Tolerance (cylindrical), theta within the tolerance of 0 or pi
// (spherical). The single-precision members scale angles in double. None
// touches the error state.
void Legacy_Cart_From_Cylinder(const float& rho, const float& phi, const float& z, Legacy_Vec3<float>& xyz,
                               std::string_view mode = {});
void Legacy_Cart_From_Cylinder_D(const double& rho, const double& phi, const double& z, Legacy_Vec3<double>& xyz,
                                 std::string_view mode = {});
void Legacy_Cylinder_Coord(const Legacy_Vec3<float>& xyz, float& rho, float& phi, float& z,
                           std::string_view mode = {});
void Legacy_Cylinder_Coord_D(const Legacy_Vec3<double>& xyz, double& rho, double& phi, double& z,
                             std::string_view mode = {});
void Legacy_Cart_From_Spherical(const float& r, const float& theta, const float& phi, Legacy_Vec3<float>& xyz,
                                std::string_view mode = {});
void Legacy_Cart_From_Spherical_D(const double& r, const double& theta, const double& phi,
                                  Legacy_Vec3<double>& xyz, std::string_view mode = {});
void Legacy_Spherical_Coord(const Legacy_Vec3<float>& xyz, float& r, float& theta, float& phi,
                            std::string_view mode = {});
void Legacy_Spherical_Coord_D(const Legacy_Vec3<double>& xyz, double& r, double& theta, double& phi,
                              std::string_view mode = {});

// --- 3 x 3 Jacobi diagonalisation ----------------------------------------------
// Eigenvalues e and eigenvectors (the columns of v, a 3 x 3 view) of the
// symmetric matrix whose upper triangle a holds (the lower one is not read),
// by cyclic Jacobi sweeps over (1,2), (1,3), (2,3) with the symmetric transform
// [[c, s], [s, -c]]: equal diagonal elements (within 1.0E-7) are turned by 45
// degrees, off-diagonal elements of at most 1.0E-7 are dropped. Converged when
// 1 - s0/s1 <= 1.0E-7 for the sums of squares of the diagonal before and after
// a sweep. Values unsorted; det v is +1 or -1. Clears the error state; after
// 50 sweeps without convergence (the zero matrix always) sets
// " Convergence not reached in diagonalization " with the last sweep's results.
void Legacy_Diagonalize_3x3(vtlo::Mat_View<const float> a, Legacy_Vec3<float>& e, vtlo::Mat_View<float> v);

// --- Small integer linear systems ------------------------------------------------
// The general solution of A x = t (A integer, t real) through free variables:
// x(i) = offset(i) + slope(i) * x(link(i)) when link(i) != 0, else offset(i);
// a free variable has link(i) = i, offset 0 and slope 1. Every solver starts
// from offset 0, slope 1, link 0, clears the error state and sets it on
// failure; the larger ones reduce to the smaller, whose calls clear the state
// again. Singular systems are reduced as the older symmetry code expects: the
// right-hand side of a zero row, and rows a reduction leaves out, are not
// examined, and a single row with three non-zero coefficients is refused
// ("Inconsistent case ax+by+cz=t (1x3)"). All-zero systems compare the
// right-hand sides with Legacy_3D_Tolerance: strictly below it for 1x2, 1x3
// and 3x3, at most it for 2x2 and 2x3. Integer determinants wrap as 32-bit
// values. A reduced equation of the 2x3 reduction whose divisor is zero (a
// truncated quotient or a cancellation) sets "Zero divisor in the reduced
// equation (2x3)" and the variables that would divide by it keep their start
// values. Matrices are read as 2 x 2, 2 x 3 and 3 x 3 views.
void Legacy_Solve_System_1x2(const std::array<int32_t, 2>& w, const float& t, std::array<float, 2>& offset,
                             std::array<float, 2>& slope, std::array<int32_t, 2>& link);
void Legacy_Solve_System_2x2(vtlo::Mat_View<const int32_t> a, const std::array<float, 2>& t,
                             std::array<float, 2>& offset, std::array<float, 2>& slope,
                             std::array<int32_t, 2>& link);
void Legacy_Solve_System_1x3(const Legacy_Vec3<int32_t>& w, const float& t, Legacy_Vec3<float>& offset,
                             Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link);
void Legacy_Solve_System_2x3(vtlo::Mat_View<const int32_t> a, const std::array<float, 2>& t,
                             Legacy_Vec3<float>& offset, Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link);
void Legacy_Solve_System_3x3(vtlo::Mat_View<const int32_t> a, const Legacy_Vec3<float>& t,
                             Legacy_Vec3<float>& offset, Legacy_Vec3<float>& slope, Legacy_Vec3<int32_t>& link);

// --- Centroid point and weighted plane ----------------------------------------------
// For n = 3 points (columns 1..3 of the 3 x n view points) the centre of the
// circle through them, for n > 3 the centre of the sphere fitted by linear
// least squares (|p|^2 = 2 c.p + k); barycentre the mean of the points.
// Single precision, absolute thresholds of 1.0E-4. Clears the error state;
// on failure both results are (0, 0, 0) and the message is one of
// "Centroid calculation needs 3 vertives as minimum", "Imposible to define a
// Plane with the three given points " (collinear), "Check your points! Seems
// that two of them are equal" and "Determinant is singular to calculate
// Centroid point" (also for four or more coplanar points). n beyond the
// columns of the view is cut to them.
void Legacy_Centroid_Point(const int32_t& n, vtlo::Mat_View<const float> points, Legacy_Vec3<float>& centre,
                           Legacy_Vec3<float>& barycentre);

// The plane a x + b y + c z + d = 0 ((a, b, c) a unit vector) through the
// first n points (rows of points, n x 3), each weighted by the inverse
// variance of its distance from the plane (sigmas, n x 3), by inverse
// iteration from the unweighted orthogonal-regression normal; for three
// points the plane through them. plane_sigmas are the root mean square
// changes over 200 copies whose coordinates move by a thousandth of their
// uncertainties up or down (a sign generator whose state runs on for the
// process), divided by 0.001; a sum of squares of at most 1.0E-8 gives 0.
// coordinate_type starting (after blanks) with "F" or "f" means fractional
// coordinates turned orthogonal by metric (orthogonal = metric x fractional).
// Tolerances from Legacy_3D_Tolerance. Clears the error state; plane and
// plane_sigmas stay zero on "The number of Points is less than 3!", "You need
// pass the Metric array to convert Fractional to Orthogonal coordinates!" and
// "Error in Get_Plane_From_Points Procedure!" (no real starting eigenvalue,
// as for points spread alike in all directions; three collinear or
// coincident points; points on a line). A point whose uncertainty along the
// normal is zero makes that pass unweighted. n is cut to the rows given.
void Get_Plane_From_Points(const int32_t& n, vtlo::Mat_View<const float> points, vtlo::Mat_View<const float> sigmas,
                           std::array<float, 4>& plane, std::array<float, 4>* plane_sigmas = nullptr,
                           std::optional<std::string_view> coordinate_type = std::nullopt,
                           std::optional<vtlo::Mat_View<const float>> metric = std::nullopt);

}  // namespace vtlo_legacy
