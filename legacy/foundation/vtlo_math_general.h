// VTLO_MATH_GENERAL (older generation): the maths module's state, its
// comparison tolerances and the trigonometric functions in degrees.
//
// State is process-wide and unguarded: the error record Legacy_Math_Error and
// its 150-character, blank-padded message, and the tolerances of the
// single-precision (1.0E-5) and double-precision (1.0E-12) tests. A routine
// of the module that fails sets the flag and stores its message; routines
// that clear the record say so. Nothing here prints.
//
// The degree functions: the double-precision members work in double; of the
// single-precision members (_Sp) the arc functions call the single-precision
// library function and scale its result in double, the direct functions
// widen the angle and call the double-precision function; each rounds its
// result to float. Arc-cosine and arc-sine answer |x| > 1 with an end of
// their range (a NaN is not caught and gives what the library gives).
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_arrays.h"

#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

inline constexpr std::size_t Legacy_Message_Len = 150;  // error messages of the older generation

inline constexpr double Legacy_To_Deg = 57.29577951308232;     // degrees per radian
inline constexpr double Legacy_To_Rad = 0.017453292519943295;  // radians per degree

extern bool Legacy_Math_Error;                       // set by a failing routine of the module
extern vtlo::Fixed_String Legacy_Math_Error_Message;  // 150 characters, blank-padded
extern float Legacy_Tolerance;                       // 1.0E-5 at the start
extern double Legacy_Tolerance_Dp;                   // 1.0E-12 at the start

// Clears the record: flag false, message all blanks.
void Legacy_Clear_Math_Error();
// Sets the flag and stores the text (left-aligned, padded or cut to 150).
void Legacy_Set_Math_Error(std::string_view text);

float Legacy_Get_Tolerance();
double Legacy_Get_Tolerance_Dp();
void Legacy_Set_Tolerance(float value);      // stored unchanged, whatever it is
void Legacy_Set_Tolerance_Dp(double value);  // stored unchanged
void Legacy_Reset_Tolerance();               // Legacy_Tolerance back to 1.0E-5 only

double Legacy_Acosd(const double& x);  // 0 to 180
double Legacy_Asind(const double& x);  // -90 to 90
double Legacy_Atan2d(const double& y, const double& x);  // -180 to 180
double Legacy_Atand(const double& x);
double Legacy_Cosd(const double& angle);
double Legacy_Sind(const double& angle);
double Legacy_Tand(const double& angle);

float Legacy_Acosd_Sp(const float& x);
float Legacy_Asind_Sp(const float& x);
float Legacy_Atan2d_Sp(const float& y, const float& x);
float Legacy_Atand_Sp(const float& x);
float Legacy_Cosd_Sp(const float& angle);
float Legacy_Sind_Sp(const float& angle);
float Legacy_Tand_Sp(const float& angle);

// --- LU factorisation, determinants and inverses ---------------------------
// Row-scaled partial pivoting; single-precision members pivot against 1.0E-7,
// double-precision ones against 1.0E-35 (a magnitude equal to it is too
// small). None of them touches the module's error record: the singular flag
// or a zero determinant is the only report.
//
// The factorisation of the n x n matrix (n = rows of a; all columns of the
// view take part in the row scales and the exchanges) in place: multipliers
// of the unit lower factor below the diagonal, the upper factor on and above
// it, rows in pivoted order. d: +1 or -1. singular: a row of elements all at
// most the threshold (a left unchanged, d = +1, indx the identity), or a
// pivot at most the threshold (replaced by +threshold, the factors
// completed). indx(j): the row exchanged with row j at step j. A view with
// fewer columns than rows, or an indx shorter than n, sets singular and
// changes nothing.
void Legacy_LU_Decomp(vtlo::Mat_View<float> a, float& d, bool& singular);
void Legacy_LU_Decomp(vtlo::Mat_View<float> a, float& d, bool& singular, vtlo::Vec_View<int32_t> indx);
void Legacy_LU_Decomp_D(vtlo::Mat_View<double> a, double& d, bool& singular);
void Legacy_LU_Decomp_D(vtlo::Mat_View<double> a, double& d, bool& singular, vtlo::Vec_View<int32_t> indx);

// Determinant of the leading n x n block (a not changed): parity times the
// signs of the pivots times exp of the sum of the logarithms of their
// magnitudes; exactly 0 when the factorisation reports the matrix singular,
// 1 for n <= 0. An n beyond the view's rows or columns gives 0.
void Legacy_Determinant_R(vtlo::Mat_View<const float> a, const int32_t& n, float& det);
void Legacy_Determinant_D(vtlo::Mat_View<const double> a, const int32_t& n, double& det);
// det of the real 2n x 2n form (R -S; S R) of the complex block: |det A|^2.
void Legacy_Determinant_C(vtlo::Mat_View<const std::complex<float>> a, const int32_t& n, float& det);

// Inverse of the leading n x n block of a (n = rows of a; a not changed) into
// b(1..n, 1..n). singular when the factorisation says so or |det| <= 1.0E-36;
// b then holds the working copy (the unchanged input when the row test
// failed, otherwise its factors), which is no inverse. perm receives the
// pivot record in every case. b smaller than n x n, perm shorter than n, or a
// with fewer columns than rows: singular, nothing written.
void Legacy_Invert_Matrix(vtlo::Mat_View<const float> a, vtlo::Mat_View<float> b, bool& singular);
void Legacy_Invert_Matrix(vtlo::Mat_View<const float> a, vtlo::Mat_View<float> b, bool& singular,
                          vtlo::Vec_View<int32_t> perm);
void Legacy_Invert_Matrix_D(vtlo::Mat_View<const double> a, vtlo::Mat_View<double> b, bool& singular);
void Legacy_Invert_Matrix_D(vtlo::Mat_View<const double> a, vtlo::Mat_View<double> b, bool& singular,
                            vtlo::Vec_View<int32_t> perm);

// --- Symmetric and Hermitian eigen-problems (single precision) -------------
// Householder reduction to tridiagonal form, then QL with implicit shifts.
// tol is Legacy_Tolerance_Dp, read at each call. A matrix, vector or n that
// does not fit (a view smaller than n) makes a kernel do nothing.
//
// Reductions of the lower triangle of a(1:n, 1:n): d the diagonal, e(i) the
// element (i, i-1) for i >= 2 and e(1) = 0. Legacy_Tridiagonalize2 also
// replaces a by the orthogonal Q with Q^T A Q = T.
void Legacy_Tridiagonalize1(vtlo::Mat_View<float> a, const int32_t& n, vtlo::Vec_View<float> d,
                            vtlo::Vec_View<float> e);
void Legacy_Tridiagonalize2(vtlo::Mat_View<float> a, const int32_t& n, vtlo::Vec_View<float> d,
                            vtlo::Vec_View<float> e);
// Eigenvalues of the tridiagonal (d, e) into d (unsorted); e is destroyed.
// Clears the module's error record; an l that takes 200 sweeps sets
// " Too many iterations in TQLI1" (TQLI2) and the iteration goes on with the
// next l. TQLI2 multiplies z(1:n, 1:n) by every rotation on the right.
void TQLI1(vtlo::Vec_View<float> d, vtlo::Vec_View<float> e, const int32_t& n);
void TQLI2(vtlo::Vec_View<float> d, vtlo::Vec_View<float> e, const int32_t& n, vtlo::Mat_View<float> z);
// d(1..n) from the largest down by selection (on equal values the later one
// comes forward); with ivec = 1 the columns of v(1:n, .) follow.
void Legacy_Sort_Eigen(vtlo::Vec_View<float> d, vtlo::Mat_View<float> v, const int32_t& n, const int32_t& ivec);

// Eigenvalues of the symmetric A(1:n, 1:n) (lower triangle read, A not
// changed) into e(1..n), the rest of e set to 0; with eigen, the unit
// eigenvectors as its columns (column k belongs to e(k)). Ordered from the
// largest down unless norder is given (its value is not read). Clears the
// module's error record and sets it on failure: A, e or eigen smaller than n
// gives " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with
// m < n " with e all zero and eigen untouched; no convergence gives the
// message of TQLI1 or TQLI2 with complete but unconverged results.
void Diagonalize_SYMM(vtlo::Mat_View<const float> a, const int32_t& n, vtlo::Vec_View<float> e,
                      std::optional<vtlo::Mat_View<float>> eigen = std::nullopt,
                      std::optional<int32_t> norder = std::nullopt);
// The same for the Hermitian A (real parts of the lower triangle and the
// imaginary parts of every element read), through its real symmetric form
// of order 2n, which has every eigenvalue twice. The two copies are paired
// by the decreasing order whether or not norder is given, so the results
// always come out ordered. Eigenvector columns have whatever complex phase
// the iteration gives them.
void Diagonalize_HERM(vtlo::Mat_View<const std::complex<float>> a, const int32_t& n, vtlo::Vec_View<float> e,
                      std::optional<vtlo::Mat_View<std::complex<float>>> eigen = std::nullopt,
                      std::optional<int32_t> norder = std::nullopt);

// --- Logical tests -----------------------------------------------------------
// None touches the error record. "Within" means the difference is not greater
// than the limit, so a NaN passes the zero, integer, null, diagonal and
// equality tests and fails the bounds tests. Single-precision tests use
// Legacy_Tolerance, double-precision ones Legacy_Tolerance_Dp, read at the
// call. The nearest integer rounds halves away from zero; a value whose
// nearest integer lies outside the 4-byte range is no integer. A count n
// beyond an array's extent is taken as that extent.

// The first 1000 primes, 2 to 7919.
extern const std::array<int32_t, 1000> Legacy_Prime_Table;

bool Legacy_Is_Zero_R(const float& x);
bool Legacy_Is_Zero_C(const std::complex<float>& z);  // modulus in double
bool Legacy_Is_Integer(const float& x);
bool Legacy_Is_Integer_D(const double& x);
bool Legacy_Is_Integer_Vector(vtlo::Vec_View<const float> v);  // empty: true
bool Legacy_Is_Integer_Vector_D(vtlo::Vec_View<const double> v);
bool Legacy_Is_Integer_Matrix(vtlo::Mat_View<const float> m);  // the whole matrix
bool Legacy_Is_Integer_Matrix_D(vtlo::Mat_View<const double> m);
bool Legacy_Is_Null_Vector_I(vtlo::Vec_View<const int32_t> v);
bool Legacy_Is_Null_Vector_R(vtlo::Vec_View<const float> v);   // fixed limit 1.0E-5
bool Legacy_Is_Null_Vector_D(vtlo::Vec_View<const double> v);  // fixed limit 1.0E-8
bool Legacy_Is_Diagonal_Matrix_I(vtlo::Mat_View<const int32_t> m);  // whole shape, also non-square
bool Legacy_Is_Diagonal_Matrix_R(vtlo::Mat_View<const float> m);    // 1.0E-5
bool Legacy_Is_Diagonal_Matrix_D(vtlo::Mat_View<const double> m);   // 1.0E-8

// The first n elements, or the leading n x n block; true for n <= 0.
bool Legacy_Equal_Vector_I(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b, const int32_t& n);
bool Legacy_Equal_Vector_R(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b, const int32_t& n);
bool Legacy_Equal_Matrix_I(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<const int32_t> b, const int32_t& n);
bool Legacy_Equal_Matrix_R(vtlo::Mat_View<const float> a, vtlo::Mat_View<const float> b, const int32_t& n);
// Whole vectors: equal sizes and elements. Whole matrices: every element over
// the shape of a; a b smaller than a in either extent gives false.
bool Legacy_Equal_Vector_I_Whole(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b);
bool Legacy_Equal_Vector_R_Whole(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b);
bool Legacy_Equal_Matrix_I_Whole(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<const int32_t> b);
bool Legacy_Equal_Matrix_R_Whole(vtlo::Mat_View<const float> a, vtlo::Mat_View<const float> b);

// limits(1, i) <= values(i) <= limits(2, i) for i = 1..n; n <= 0 gives true,
// limits of fewer than 2 rows false.
bool Legacy_In_Bounds(const int32_t& n, vtlo::Mat_View<const float> limits, vtlo::Vec_View<const float> values);
bool Legacy_In_Bounds_I(const int32_t& n, vtlo::Mat_View<const int32_t> limits, vtlo::Vec_View<const int32_t> values);
bool Legacy_In_Bounds_D(const int32_t& n, vtlo::Mat_View<const double> limits, vtlo::Vec_View<const double> values);

// The first n components of a a multiple of those of b: the first non-zero
// components must stand at the same index, and every residual of a - r b (r
// their ratio) lie within the tolerance. A vector without a non-zero
// component among the first n, or n < 1, gives false.
bool Legacy_Co_Linear_I(vtlo::Vec_View<const int32_t> a, vtlo::Vec_View<const int32_t> b, const int32_t& n);
bool Legacy_Co_Linear_R(vtlo::Vec_View<const float> a, vtlo::Vec_View<const float> b, const int32_t& n);
bool Legacy_Co_Linear_C(vtlo::Vec_View<const std::complex<float>> a, vtlo::Vec_View<const std::complex<float>> b,
                        const int32_t& n);

// No prime of the tested range (up to the first prime not below the bound,
// which is the largest magnitude when absent; all 1000 above 7919) divides
// every component. All zero or empty: false; largest magnitude 1: true.
bool Legacy_Co_Prime(vtlo::Vec_View<const int32_t> v, std::optional<int32_t> bound = std::nullopt);
// w (its size sets how many components) := v divided by its common prime
// factors, *g their product; unchanged (g = 1) when the largest magnitude is
// 7919 or more.
void Legacy_Co_Prime_Vector(vtlo::Vec_View<const int32_t> v, vtlo::Vec_View<int32_t> w, int32_t* g = nullptr);

// --- Small utilities -----------------------------------------------------------
// Index of the first largest (smallest) element; NaN never counts; 1 when
// none does or the array is empty.
int32_t Legacy_Max_Index_I(vtlo::Vec_View<const int32_t> a);
int32_t Legacy_Max_Index_R(vtlo::Vec_View<const float> a);
int32_t Legacy_Max_Index_D(vtlo::Vec_View<const double> a);
int32_t Legacy_Min_Index_I(vtlo::Vec_View<const int32_t> a);
int32_t Legacy_Min_Index_R(vtlo::Vec_View<const float> a);
int32_t Legacy_Min_Index_D(vtlo::Vec_View<const double> a);

// Bisection in the ascending xx(1..n): 1 when x <= xx(1), n when x >= xx(n),
// else the largest index whose element is below x. n < 1 gives 0 (nothing
// read).
int32_t Legacy_Locate_I(vtlo::Vec_View<const int32_t> xx, const int32_t& n, const int32_t& x);
int32_t Legacy_Locate_I_Whole(vtlo::Vec_View<const int32_t> xx, const int32_t& x);
int32_t Legacy_Locate(vtlo::Vec_View<const float> xx, const int32_t& n, const float& x);
int32_t Legacy_Locate_Whole(vtlo::Vec_View<const float> xx, const float& x);

// med := the median of a(1..n) (mean of the two middle values for even n; 0
// for n < 1); a(1..n) is partly reordered for n >= 3, NaNs counted largest.
void Legacy_Median(vtlo::Vec_View<float> a, const int32_t& n, float& med);

// |x(1..n)| without overflow or underflow, in single precision.
float Legacy_Euclidean_Norm(const int32_t& n, vtlo::Vec_View<const float> x);

// Sum of m(i, i) over the smaller extent.
int32_t Legacy_Trace_I(vtlo::Mat_View<const int32_t> m);
float Legacy_Trace_R(vtlo::Mat_View<const float> m);
std::complex<float> Legacy_Trace_C(vtlo::Mat_View<const std::complex<float>> m);

// n x n matrices holding the lower (upper) triangle of a, diagonal included,
// over the leading m x m block (m = n, or a's smaller extent when less).
vtlo::Col_Matrix<int32_t> Legacy_Lower_Triangular_I(vtlo::Mat_View<const int32_t> a, const int32_t& n);
vtlo::Col_Matrix<float> Legacy_Lower_Triangular_R(vtlo::Mat_View<const float> a, const int32_t& n);
vtlo::Col_Matrix<int32_t> Legacy_Upper_Triangular_I(vtlo::Mat_View<const int32_t> a, const int32_t& n);
vtlo::Col_Matrix<float> Legacy_Upper_Triangular_R(vtlo::Mat_View<const float> a, const int32_t& n);

// y - trunc(y) with y = x + 10 for each component: in [0, 1) for x >= -10.
std::vector<float> Legacy_Reduce_Mod_Lattice(vtlo::Vec_View<const float> x);
std::array<float, 3> Legacy_Reduce_Mod_Lattice(const std::array<float, 3>& x);

// The angle of the point (x, y), as atan2 but 0 when both components are
// below 1.0E-5 and +-pi/2 when x is; in degrees when deg is given (its value
// is not read), radians otherwise.
void Legacy_Atan2_Angle(const double& y, const double& x, double& angle, std::optional<int32_t> deg = std::nullopt);
void Legacy_Atan2_Angle_Sp(const float& y, const float& x, float& angle, std::optional<int32_t> deg = std::nullopt);

// --- Sorting and exchanges ---------------------------------------------------
// indx(1..n) := the permutation listing arr(1..n) in ascending order (arr is
// not changed), by a quicksort with median-of-three pivots and a 50-entry
// stack, parts of up to seven keys by insertion; not stable. Clears the
// error record; a stack overflow sets " NSTACK too small in SORT" and leaves
// a partly sorted permutation. A part of more than 4096 keys that lies
// deeper than 2 log2(n) + 16 partition levels (input on which the pivots
// degenerate, such as reversed keys) is finished by a stable sort on the
// same keys, so the time stays n log n; smaller parts and inputs that never
// degenerate keep the quicksort's order, ties included. A large part whose
// partitions degenerate and whose keys are all distinct is put in order at
// once (distinct keys have one order, so the result is the same). NaN keys
// come last.
// n is cut to the arrays' sizes.
void SORT(vtlo::Vec_View<const int32_t> arr, const int32_t& n, vtlo::Vec_View<int32_t> indx);
void Legacy_SORT_R(vtlo::Vec_View<const float> arr, const int32_t& n, vtlo::Vec_View<int32_t> indx);

// Sorts the texts in place (byte order, blank-padded), by a quicksort on
// the first element as pivot; the depth stays logarithmic.
void Legacy_Sort_Strings(vtlo::Fixed_String_Array& a);
// One partition of the whole array around a copy of a(1): every element
// before m is at most the pivot, every one from m on at least it (m = 2 for
// one element, 1 for none).
void Legacy_Partition_Strings(vtlo::Fixed_String_Array& a, int32_t& m);

// q(1..n) := p(1..n) stably reordered by ascending key(p(i)). A p(i) outside
// key changes nothing; keys spread far apart are ordered without a counter
// per key value.
void Legacy_Counting_Sort(vtlo::Vec_View<const int32_t> key, const int32_t& n, vtlo::Vec_View<const int32_t> p,
                          vtlo::Vec_View<int32_t> q);

// Exchanges, bit for bit; vectors and matrices over their common shape.
void Legacy_Swap(std::complex<float>& a, std::complex<float>& b);
void Legacy_Swap(int32_t& a, int32_t& b);
void Legacy_Swap(float& a, float& b);
void Legacy_Swap(double& a, double& b);
void Legacy_Swap(vtlo::Vec_View<std::complex<float>> a, vtlo::Vec_View<std::complex<float>> b);
void Legacy_Swap(vtlo::Vec_View<int32_t> a, vtlo::Vec_View<int32_t> b);
void Legacy_Swap(vtlo::Vec_View<float> a, vtlo::Vec_View<float> b);
void Legacy_Swap(vtlo::Vec_View<double> a, vtlo::Vec_View<double> b);
void Legacy_Swap(vtlo::Mat_View<std::complex<float>> a, vtlo::Mat_View<std::complex<float>> b);
void Legacy_Swap(vtlo::Mat_View<int32_t> a, vtlo::Mat_View<int32_t> b);
void Legacy_Swap(vtlo::Mat_View<float> a, vtlo::Mat_View<float> b);
void Legacy_Swap(vtlo::Mat_View<double> a, vtlo::Mat_View<double> b);
// Masked exchanges of 4-byte values: only where mask is true.
void Legacy_Swap(int32_t& a, int32_t& b, const bool& mask);
void Legacy_Swap(float& a, float& b, const bool& mask);
void Legacy_Swap(vtlo::Vec_View<int32_t> a, vtlo::Vec_View<int32_t> b, vtlo::Vec_View<const bool> mask);
void Legacy_Swap(vtlo::Vec_View<float> a, vtlo::Vec_View<float> b, vtlo::Vec_View<const bool> mask);
void Legacy_Swap(vtlo::Mat_View<int32_t> a, vtlo::Mat_View<int32_t> b, vtlo::Mat_View<const bool> mask);
void Legacy_Swap(vtlo::Mat_View<float> a, vtlo::Mat_View<float> b, vtlo::Mat_View<const bool> mask);

// --- Solving, interpolation and metric products -----------------------------
// b := the solution of A x = b from the factors and pivot record of
// Legacy_LU_Decomp (_D): forward substitution skipping the leading zeros of
// the permuted b, then back substitution; no test of a zero pivot. The order
// is the rows of a; a pivot record or b shorter than it, a with fewer
// columns, or a record entry outside 1..n leaves b unchanged.
void Legacy_LU_Backsub(vtlo::Mat_View<const float> a, vtlo::Vec_View<const int32_t> p, vtlo::Vec_View<float> b);
void Legacy_LU_Backsub_D(vtlo::Mat_View<const double> a, vtlo::Vec_View<const int32_t> p, vtlo::Vec_View<double> b);

// The leading n x n block of a replaced by its inverse, in place, by
// Gauss-Jordan elimination with full pivoting (ties to the element met last);
// no singularity test (a singular block fills with infinities or NaNs). n
// beyond either extent changes nothing.
void Legacy_Invert_Matrix_Gauss_Jordan(vtlo::Mat_View<float> a, const int32_t& n);

// The piecewise-linear function through (x(i), y(i)) at u, the end intervals
// extended; into value and returned. One point gives y(1), none 0.
float Legacy_Linear_Interpolation(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const float& u,
                                  float& value);
// pts(1:2, 1:n) := n equally spaced points from p1 to p2 (the whole array
// zeroed first); n < 2, a segment of at most 1.0E-4 or fewer than n columns
// leave it all zero.
void Legacy_Points_On_Segment(vtlo::Vec_View<const float> p1, vtlo::Vec_View<const float> p2, const int32_t& n,
                              vtlo::Mat_View<float> pts);

// u . (G v) and sqrt(v . (G v)) in single precision; a size mismatch gives
// the smallest normal float (no message).
float Legacy_Metric_Dot_I(vtlo::Vec_View<const int32_t> u, vtlo::Vec_View<const int32_t> v,
                          vtlo::Mat_View<const float> g);
float Legacy_Metric_Dot_R(vtlo::Vec_View<const float> u, vtlo::Vec_View<const float> v, vtlo::Mat_View<const float> g);
float Legacy_Metric_Norm_I(vtlo::Vec_View<const int32_t> v, vtlo::Mat_View<const float> g);
float Legacy_Metric_Norm_R(vtlo::Vec_View<const float> v, vtlo::Mat_View<const float> g);

// --- Cubic splines and smoothing ----------------------------------------------
// On x(1..n) strictly increasing (not checked), single precision; n is cut to
// the arrays' sizes. n = 1 gives y2 = (0), the value y(1) and a slope of 0;
// n <= 0 writes nothing (an interpolated value of 0).
//
// Second derivatives of the interpolating spline whose end slopes equal the
// slopes of the end intervals.
void Legacy_Spline_Second_Derivatives(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const int32_t& n,
                                      vtlo::Vec_View<float> y2);
// The same with the end slopes yp1 and ypn; a value above 1.0E30 makes that
// end natural (zero second derivative).
void Legacy_Spline_Second_Derivatives_2(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                                        const int32_t& n, const float& yp1, const float& ypn,
                                        vtlo::Vec_View<float> y2);
// The spline at x0 (outside the table: the cubic of the end interval), into
// y0 and returned.
float Legacy_Spline_Interpolate(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                                vtlo::Vec_View<const float> y2, const int32_t& n, const float& x0, float& y0);
// dy(i) := the centred slope of the spline over one step around x(i).
void Legacy_Spline_First_Derivatives(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y, const int32_t& n,
                                     vtlo::Vec_View<const float> y2, vtlo::Vec_View<float> dy);
// passes rounds of the weighted mean of the three neighbours on either side
// (weights 10, 5, 1), into values or, when given, into *smoothed (values then
// unchanged). Fewer than six points are left as they are (copied into
// *smoothed); passes < 1 changes nothing.
void Legacy_Neighbour_Smoothing(vtlo::Vec_View<float> values, const int32_t& n, const int32_t& passes,
                                vtlo::Vec_View<float>* smoothed = nullptr);

// --- Singular values, rank and linear dependence -------------------------------
// A (m x n, a) := U diag(w) V^T by Householder bidiagonalisation and shifted
// QR sweeps (at most 499 for one value): a is replaced by U, w (n values, not
// sorted, all >= 0) and v (n x n, V itself) are written. m may be below n.
// Clears the module's error record; w of other than n elements or v not
// n x n sets " => Physical dimensions of arguments in SVDcmp_dp are not
// compatible " and changes nothing; no convergence, or a NaN in the input or
// the factors, sets " => SVDcmp_dp: convergence not reached ! " (the arrays
// then hold an unfinished state). The _sp member works in single precision
// with the same messages naming SVDcmp_sp.
void SVDcmp_dp(vtlo::Mat_View<double> a, vtlo::Vec_View<double> w, vtlo::Mat_View<double> v);
void SVDcmp_sp(vtlo::Mat_View<float> a, vtlo::Vec_View<float> w, vtlo::Mat_View<float> v);
// sqrt(a^2 + b^2) with the larger magnitude factored out; 0 when both are
// below the smallest normal number.
double Legacy_Hypotenuse(const double& a, const double& b);
float Legacy_Hypotenuse_Sp(const float& a, const float& b);
// (i, j) = x(i) y(j), size(x) x size(y).
vtlo::Col_Matrix<double> Legacy_Outer_Product(vtlo::Vec_View<const double> x, vtlo::Vec_View<const double> y);
vtlo::Col_Matrix<float> Legacy_Outer_Product_Sp(vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y);
// r := the number of singular values of a strictly above tol (a unchanged);
// 0 with the decomposition's message when it fails.
void Legacy_Rank(vtlo::Mat_View<const double> a, const double& tol, int32_t& r);
void Legacy_Rank_Sp(vtlo::Mat_View<const float> a, const float& tol, int32_t& r);
// info := whether the first na elements of a, with the leading nr rows (when
// na = nc) or nc columns (when na = nr) of b, form a linearly dependent set:
// the rank of a square work matrix holding them (complex numbers as their two
// real images) against that of an independent set, with the absolute
// tolerance 1.0E-6. More vectors than components give true at once. Clears
// the error record; counts beyond the arrays or negative give
// " Linear_DependentR: Error in dimension of input matrix or vector", na equal
// to neither count " Linear_DependentR: input dimension of vector incompatible
// with matrix" (the members' own names); info is then true. Integers pass
// through single precision.
void Linear_DependentR(vtlo::Vec_View<const float> a, const int32_t& na, vtlo::Mat_View<const float> b,
                       const int32_t& nr, const int32_t& nc, bool& info);
void Linear_DependentI(vtlo::Vec_View<const int32_t> a, const int32_t& na, vtlo::Mat_View<const int32_t> b,
                       const int32_t& nr, const int32_t& nc, bool& info);
void Linear_DependentC(vtlo::Vec_View<const std::complex<float>> a, const int32_t& na,
                       vtlo::Mat_View<const std::complex<float>> b, const int32_t& nr, const int32_t& nc,
                       bool& info);

// --- Polynomial fit -------------------------------------------------------------
// c(0..degree) := the least-squares polynomial through the first n points
// (c(k) the coefficient of x^k), from the normal equations of the power sums
// by elimination without pivoting, in single precision. n <= degree leaves
// all coefficients 0; a zero pivot gives non-finite coefficients; nothing is
// reported. A negative degree writes nothing. The row updates of each pivot
// are one OpenMP region with a static division of the rows, so the result is
// the same for every thread count; inside another region it runs on the
// calling thread. c must hold degree + 1 elements (fewer: nothing written).
void Polynomial_Fit(vtlo::Vec_View<float> c, vtlo::Vec_View<const float> x, vtlo::Vec_View<const float> y,
                    const int32_t& n, const int32_t& degree);

// --- Integer echelon and diagonal forms -------------------------------------------
// Row-echelon form by unimodular row operations (exchanges, sign changes,
// subtracting integer multiples), pivots positive and smallest first; entries
// above the pivots are not reduced. The tracked form applies every operation
// to t (nr x nr) too, so U M(before) = M(after) with t := U t. The diagonal
// form alternates row and column reductions until d (the shape of a) is
// diagonal, with d = p a q, p (nr x nr) and q (nc x nc) unimodular. Every
// product and difference is checked in 64 bits: on overflow the routine stops,
// sets " Legacy_Integer_Echelon: integer overflow in the reduction" (the
// routine's own name) and leaves the matrices as far as reached. Otherwise
// the error record is not touched. Arrays of unfitting shape change nothing
// and set " Legacy_Integer_...: Error in dimension of input matrices".
void Legacy_Integer_Echelon(vtlo::Mat_View<int32_t> m);
void Legacy_Integer_Echelon_Tracked(vtlo::Mat_View<int32_t> m, vtlo::Mat_View<int32_t> t);
void Legacy_Integer_Diagonal_Form(vtlo::Mat_View<const int32_t> a, vtlo::Mat_View<int32_t> d,
                                  vtlo::Mat_View<int32_t> p, vtlo::Mat_View<int32_t> q);

// --- Special functions ------------------------------------------------------------
// Bessel functions of the first kind in single precision (rational forms below
// 8, asymptotic forms above; Jn by upward recurrence above the order, Miller's
// downward recurrence otherwise). J(-n)(x) = (-1)^n Jn(x).
float Legacy_Bessel_J0(const float& x);
float Legacy_Bessel_J1(const float& x);
float Legacy_Bessel_Jn(const int32_t& n, const float& x);
// Debye functions D_n(x) = n/x^n int_0^x t^n/(e^t - 1) dt: orders 1 to 4 by
// Chebyshev series up to 4 and asymptotic forms above; any order by the
// power series for |x| <= 2 pi. Failures set the error record and return 0;
// DEBYE1 to DEBYE4 never clear it, DEBYEN and Legacy_Debye_Series do.
double DEBYE1(const double& x);
double DEBYE2(const double& x);
double DEBYE3(const double& x);
double DEBYE4(const double& x);
double DEBYEN(const int32_t& n, const double& x);
float DEBYEN(const int32_t& n, const float& x);
// a(0)/2 + sum a(k) T_k(t), k = 1..n (n < 0: 0).
double Legacy_Chebyshev_Sum(const int32_t& n, vtlo::Vec_View<const double> a, const double& t);
double Legacy_Debye_Series(const int32_t& n, const double& x);
// The Chebyshev arrays of D_1 to D_4 (19 coefficients each) and B2, ..., B24.
extern const std::array<std::array<double, 19>, 4> Legacy_Debye_Chebyshev;
extern const std::array<double, 12> Legacy_Bernoulli_Numbers;
float Legacy_Erf(const float& x);
// n!: 1 for n <= 0; the integer member is 0 above 12, the real members
// overflow to infinity (from 35! and 171!).
int32_t Legacy_Factorial_I(const int32_t& n);
float Legacy_Factorial_R(const int32_t& n);
double Legacy_Factorial_D(const int32_t& n);

}  // namespace vtlo_legacy
