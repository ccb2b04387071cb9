// VTLO_MATHS: the library's numerical routines (comparisons and vector tests,
// determinants, LU decomposition and inversion, small linear systems, sorting,
// location and interpolation, eigenvalues) and the global tolerance.
//
// Reals are float (32-bit) and integers int32_t unless a routine says
// otherwise. Vectors and matrices are passed through the 1-based views of
// vtlo_arrays.h.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_arrays.h"

namespace vtlo {

// ---------------------------------------------------------------------------
// Global tolerance of the "is integer", "is equal" and "is zero" tests of reals.
extern float Lib_Epsilon;       // default 1.0E-5

float Get_Epsilon();
void Set_Epsilon();             // back to 1.0E-5
void Set_Epsilon(float eps);

// ---------------------------------------------------------------------------
// Comparisons and vector tests
// (equality within Lib_Epsilon, integer and zero tests, cross and triple
// products, collinearity, co-primality, reduction into the cell, traces)
//
// Every real test uses the global Lib_Epsilon, read at each call, in 32-bit
// arithmetic: two reals are equal (a real is zero, or integral) when the
// absolute difference is not greater than it. Complex numbers are
// std::complex<float>. Optional counts and orders are std::optional: absent
// means "all of it". Only the EQUAL_VECTOR_* and EQUAL_MATRIX_* families
// write Lib_Error (ierr = 1 and msg, flag untouched); nothing here clears it.

// The first 1000 primes, 2, 3, 5, ..., 7919 (element [k - 1] is prime k).
extern const std::array<int32_t, 1000> Prime_Table;

// True when both vectors have the same size and their first count components
// are equal: count = the size, or min(n, size) when n is given, at least 1.
// Two empty vectors are equal. A component whose difference is not a number
// (NaN in either vector) makes them differ. Different sizes: false, ierr = 1,
// "MATHS@EQUAL_VECTOR_x: The size of A and B vector are different!".
// The complex form tests the real and the imaginary parts separately.
bool EQUAL_VECTOR_C(Vec_View<const std::complex<float>> a, Vec_View<const std::complex<float>> b,
                    std::optional<int32_t> n = std::nullopt);
bool EQUAL_VECTOR_I(Vec_View<const int32_t> a, Vec_View<const int32_t> b, std::optional<int32_t> n = std::nullopt);
bool EQUAL_VECTOR_R(Vec_View<const float> a, Vec_View<const float> b, std::optional<int32_t> n = std::nullopt);

// True when the leading blocks of order n (default: the order) of the two
// square matrices are equal element by element (same tests as the vector
// family). n above the order: false without a message; order <= 0: true.
// Errors (false, ierr = 1): "EQUAL_MATRIX_x@MATHS: The A Matrix is not a
// square matrix NxN", the same for B, and "EQUAL_MATRIX_x@MATHS: The shape of
// A and B Matrix are different".
bool EQUAL_MATRIX_C(Mat_View<const std::complex<float>> a, Mat_View<const std::complex<float>> b,
                    std::optional<int32_t> n = std::nullopt);
bool EQUAL_MATRIX_I(Mat_View<const int32_t> a, Mat_View<const int32_t> b, std::optional<int32_t> n = std::nullopt);
bool EQUAL_MATRIX_R(Mat_View<const float> a, Mat_View<const float> b, std::optional<int32_t> n = std::nullopt);

// |nint(x) - x| <= Lib_Epsilon (halves away from zero). NaN, infinities and
// values beyond the 32-bit integer range are never integral. The vector and
// matrix forms: every element (true when empty).
bool Is_Integer_Value(float x);
bool Is_Integer_Vector(Vec_View<const float> v);
bool Is_Integer_Matrix(Mat_View<const float> a);

// |x| <= Lib_Epsilon; the complex form takes the modulus in double.
bool Is_Zero_R(float x);
bool Is_Zero_C(std::complex<float> x);

// a = c b for some c: the first components that are not zero stand at the
// same position, and |a(i) - c b(i)| <= Lib_Epsilon for every i. The count is
// n, or the size of a; it never reaches beyond either vector. A count below
// 1 gives false; a null vector is collinear only with a null vector.
bool Co_Linear_C(Vec_View<const std::complex<float>> a, Vec_View<const std::complex<float>> b,
                 std::optional<int32_t> n = std::nullopt);
bool Co_Linear_I(Vec_View<const int32_t> a, Vec_View<const int32_t> b, std::optional<int32_t> n = std::nullopt);
bool Co_Linear_R(Vec_View<const float> a, Vec_View<const float> b, std::optional<int32_t> n = std::nullopt);

// False when some prime not above the first prime that reaches the bound
// (nmax, default the largest magnitude m; the prime 2 for bounds up to 2)
// divides every component; true otherwise. m = 1 gives true, m = 0 (and an
// empty vector) false. The common divisor is computed exactly, so the answer
// does not depend on the size of Prime_Table.
bool Co_Prime(Vec_View<const int32_t> v, std::optional<int32_t> nmax = std::nullopt);

// w = v / gcd, gcd = the greatest common divisor of the components (1 when
// the largest magnitude is below 2). w receives min(size of w, size of v)
// components.
void Co_Prime_Vector(Vec_View<const int32_t> v, Vec_View<int32_t> w);
void Co_Prime_Vector(Vec_View<const int32_t> v, Vec_View<int32_t> w, int32_t& gcd);

// a x b. The integer form wraps around on 32-bit overflow.
std::array<std::complex<float>, 3> Cross_Product_C(const std::array<std::complex<float>, 3>& a,
                                                   const std::array<std::complex<float>, 3>& b);
std::array<int32_t, 3> Cross_Product_I(const std::array<int32_t, 3>& a, const std::array<int32_t, 3>& b);
std::array<float, 3> Cross_Product_R(const std::array<float, 3>& a, const std::array<float, 3>& b);

// Each component becomes (x + 10) - trunc(x + 10) in 32-bit reals: [0, 1)
// above -10, (-1, 0] at or below -10.
std::vector<float> Reduce_Mod_Lattice(Vec_View<const float> v);

// vr = Reduce_Mod_Lattice(v), lt = nint(v - vr) (0 where that is not a 32-bit
// integer: NaN, infinities, huge values). Each output receives as many
// components as it has room for, up to the size of v.
void Split_Lattice_Translation(Vec_View<const float> v, Vec_View<float> vr, Vec_View<int32_t> lt);

// Sum of a(i, i), i = 1..min(rows, cols); 0 for an empty matrix. The integer
// form wraps around on 32-bit overflow.
std::complex<float> Trace_C(Mat_View<const std::complex<float>> a);
int32_t Trace_I(Mat_View<const int32_t> a);
float Trace_R(Mat_View<const float> a);

// (end of comparisons and vector tests)
// ---------------------------------------------------------------------------








// ---------------------------------------------------------------------------
// Linear algebra, sorting, interpolation and eigenvalues
//
// Complex numbers are std::complex<float>. Every matrix argument is a
// Mat_View (1-based, element (i, j) row i column j, possibly strided); inputs
// are views of const elements, so a Matrix, a std::array of std::array or a
// block of a larger matrix can be passed directly. Array results are new
// objects owned by the caller.
//
// None of these routines clears Lib_Error: a failure sets ierr = 1 and msg
// (flag untouched), a success leaves the record as it was. A caller that
// tests ierr clears the record before the call.

// --- Swap family -----------------------------------------------------------
void Swap_C(std::complex<float>& a, std::complex<float>& b);
void Swap_I(int32_t& a, int32_t& b);
void Swap_R(float& a, float& b);
void Swap_Masked_C(std::complex<float>& a, std::complex<float>& b, bool mask);
void Swap_Masked_I(int32_t& a, int32_t& b, bool mask);
void Swap_Masked_R(float& a, float& b, bool mask);
// Element-by-element forms on two arrays of one shape (the common leading
// part when the shapes differ; a mask shorter than the arrays limits them too).
void Swap_C(Vec_View<std::complex<float>> a, Vec_View<std::complex<float>> b);
void Swap_I(Vec_View<int32_t> a, Vec_View<int32_t> b);
void Swap_R(Vec_View<float> a, Vec_View<float> b);
void Swap_C(Mat_View<std::complex<float>> a, Mat_View<std::complex<float>> b);
void Swap_I(Mat_View<int32_t> a, Mat_View<int32_t> b);
void Swap_R(Mat_View<float> a, Mat_View<float> b);
void Swap_Masked_C(Vec_View<std::complex<float>> a, Vec_View<std::complex<float>> b, Vec_View<const bool> mask);
void Swap_Masked_I(Vec_View<int32_t> a, Vec_View<int32_t> b, Vec_View<const bool> mask);
void Swap_Masked_R(Vec_View<float> a, Vec_View<float> b, Vec_View<const bool> mask);
void Swap_Masked_C(Mat_View<std::complex<float>> a, Mat_View<std::complex<float>> b, Mat_View<const bool> mask);
void Swap_Masked_I(Mat_View<int32_t> a, Mat_View<int32_t> b, Mat_View<const bool> mask);
void Swap_Masked_R(Mat_View<float> a, Mat_View<float> b, Mat_View<const bool> mask);

// --- LU decomposition ------------------------------------------------------
// m x k matrix with element (i, j) = x(i) * y(j); empty when either is empty.
Matrix<float> Outer_Product_R(Vec_View<const float> x, Vec_View<const float> y);

// Factorises the n x n matrix a (n = its number of rows) in place with scaled
// partial pivoting: L strictly below the diagonal, U on and above it. d is the
// parity (+1 or -1) of the row interchanges, indx(j) the row exchanged with
// row j at step j. singular is true when a row's largest element or a pivot
// is at most 2^-23 (small pivots are replaced by 2^-23 and the elimination
// goes on; a small row returns at once with a unchanged). Never writes
// Lib_Error. A matrix that is not square, or an indx shorter than n, is
// reported singular with a, d = 1 and indx untouched beyond the identity.
void LU_Decomp(Mat_View<float> a, float& d, bool& singular);
void LU_Decomp(Mat_View<float> a, float& d, bool& singular, Vec_View<int32_t> indx);

// Solves A x = b in place with the factors and interchange record of
// LU_Decomp. No test and no error report; arguments of the wrong sizes (or an
// interchange record outside 1..n) leave b unchanged.
void LU_Backsub(Mat_View<const float> a, Vec_View<const int32_t> indx, Vec_View<float> b);

// b = inverse of the n x n matrix a (a unchanged) through LU_Decomp and
// LU_Backsub, with a determinant test at 1.1754944E-38. On failure ierr = 1,
// msg = "Invert_Matrix@VTLO_Maths: Singular Matrix using LU_Decomp procedure"
// and b holds the work matrix (a copy of a, or the factors with small pivots
// replaced by 2^-23). indx receives the interchange record on every path.
void Invert_Matrix(Mat_View<const float> a, Mat_View<float> b);
void Invert_Matrix(Mat_View<const float> a, Mat_View<float> b, Vec_View<int32_t> indx);

// Factorisation with a permutation vector p (p(i) = physical row of logical
// row i); rows are never moved; no pivot test.
void LU_Decomp_Perm(Mat_View<float> a, Vec_View<int32_t> p);

// --- Determinants ----------------------------------------------------------
// Orders 2..4 by closed forms, larger orders by elimination; n <= 1 fails
// with "MATHS@DETERMINANT_x: Dimension <=1 for Determinant procedure!".
std::complex<float> DETERMINANT_C(Mat_View<const std::complex<float>> a, int32_t n);
int32_t DETERMINANT_I(Mat_View<const int32_t> a, int32_t n);
float DETERMINANT_R(Mat_View<const float> a, int32_t n);
// Elimination kernels for any order (1.0, 1, (1,0) for n <= 0).
std::complex<float> DETERN_C(Mat_View<const std::complex<float>> a, int32_t n);
int32_t DETERN_I(Mat_View<const int32_t> a, int32_t n);
float DETERN_R(Mat_View<const float> a, int32_t n);
// Determinant of the real 2n x 2n form of a complex matrix (|det a|^2).
float PSEUDODETERM(Mat_View<const std::complex<float>> a, int32_t n);
// Closed forms (Laplace expansion along the first row). The integer forms
// wrap around on 32-bit overflow. A view smaller than the order gives zero.
std::complex<float> Determ2D_C(Mat_View<const std::complex<float>> a);
int32_t Determ2D_I(Mat_View<const int32_t> a);
float Determ2D_R(Mat_View<const float> a);
std::complex<float> Determ3D_C(Mat_View<const std::complex<float>> a);
int32_t Determ3D_I(Mat_View<const int32_t> a);
float Determ3D_R(Mat_View<const float> a);
std::complex<float> Determ4D_C(Mat_View<const std::complex<float>> a);
int32_t Determ4D_I(Mat_View<const int32_t> a);
float Determ4D_R(Mat_View<const float> a);
// u . (v x w); the integer form wraps around on 32-bit overflow.
int32_t Triple_Product_I(Vec_View<const int32_t> u, Vec_View<const int32_t> v, Vec_View<const int32_t> w);
float Triple_Product_R(Vec_View<const float> u, Vec_View<const float> v, Vec_View<const float> w);

// --- Inversion -------------------------------------------------------------
// Gauss-Jordan inverse with full pivoting of the leading n x n block of a;
// all zeros with "MatInv@VTLO_Maths: Singular matrix!" or
// "MatInv@VTLO_Maths: Pivot to small to work fine!" on failure.
Matrix<std::complex<float>> MatInv(Mat_View<const std::complex<float>> a, int32_t n);

// The library's inversion entry: n x n result (n = rows of a); orders 2..4 by
// the closed forms below (which also flag |det| <= Lib_Epsilon while still
// returning the adjugate times 1/d), 5 and up by Invert_Matrix or MatInv.
// Size and squareness failures give the zero n x n result.
Matrix<float> Inverse_Matrix(Mat_View<const float> a);
Matrix<float> Inverse_Matrix(Mat_View<const int32_t> a);
Matrix<std::complex<float>> Inverse_Matrix(Mat_View<const std::complex<float>> a);
// The same into a caller's n x n matrix b (no allocation for orders 2..4); a
// b of the wrong shape is a size failure with b untouched.
void Inverse_Matrix(Mat_View<const float> a, Mat_View<float> b);

// The 3 x 3 real forms on fixed arrays, in line for the hot loops: the same
// cofactors, divisor, test and products as on views, so the same bits and
// the same error.
inline void Inverse_Matrix(const std::array<std::array<float, 3>, 3>& a, std::array<std::array<float, 3>, 3>& b);
inline Matrix<float> Inverse_Matrix(const std::array<std::array<float, 3>, 3>& a);

// The parameters a least-squares fit cannot determine, from its normal
// matrix c = J^T J (n x n, symmetric, columns of J in any units). Taken in
// the order given (column numbers from 1; columns it leaves out follow in
// their own order), a column is not determined when it is zero, or when the
// part of it that the columns taken before it and kept do not explain is at
// most Undetermined_Share of its length squared: the Schur complement of
// its diagonal element in c scaled to a unit diagonal, which is 1 - R^2 of
// the column against the kept ones. Every later column is judged against
// the kept ones only, so of columns that only together fail (a scale seen
// by four parameters) the first ones are kept. Result: true for each column
// not determined. A non-finite element makes its column not determined.
// Nothing touches Lib_Error.
inline constexpr double Undetermined_Share = 1.0e-4;
std::vector<bool> Undetermined_Columns(Mat_View<const double> c, const std::vector<int32_t>& order = {});

Matrix<float> MATINV2_R(Mat_View<const float> a);
Matrix<float> MATINV3_R(Mat_View<const float> a);
Matrix<float> MATINV4_R(Mat_View<const float> a);
Matrix<std::complex<float>> MATINV2_C(Mat_View<const std::complex<float>> a);
Matrix<std::complex<float>> MATINV3_C(Mat_View<const std::complex<float>> a);
Matrix<std::complex<float>> MATINV4_C(Mat_View<const std::complex<float>> a);

// Scale-aware 3 x 3 inverse for matrices with small or large entries (B, UB,
// metric tensors): computed in double, singular only when |det| <= Lib_Epsilon
// times the product of the column lengths. Singular: ierr = 1 and
// "MATINV3_R@MATHS: Determinant is zero, singular matrix!", ainv the adjugate
// times 1/det as MATINV3_R gives it. a or ainv not 3 x 3: ierr = 1 and a
// message of its own, ainv untouched.
void Inverse_Matrix3_Scaled(Mat_View<const float> a, Mat_View<float> ainv);

// --- Small integer linear systems W x = t ----------------------------------
// Parametric answer: x(k) = ts(k) + tv(k) * x(ip(k)) (ip(k) = 0: fixed at
// ts(k)). Presets ts = 0, tv = 1, ip = 0. w: coefficients (a vector for the
// one-row forms), t: right-hand sides; ts, tv, ip: 2 or 3 entries.
void RESOLV_SIST_1x2(Vec_View<const int32_t> w, float t, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip);
void RESOLV_SIST_1x3(Vec_View<const int32_t> w, float t, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip);
void RESOLV_SIST_2x2(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip);
void RESOLV_SIST_2x3(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip);
void RESOLV_SIST_3x3(Mat_View<const int32_t> w, Vec_View<const float> t, Vec_View<float> ts, Vec_View<float> tv, Vec_View<int32_t> ip);

// --- Sorting, location and interpolation -----------------------------------
// Index sorts: indx of n positions with arr(indx(1)) <= ... <= arr(indx(n)).
// An n beyond the array's extent is taken as the extent.
std::vector<int32_t> SORT_I(Vec_View<const int32_t> arr, int32_t n);
std::vector<int32_t> SORT_R(Vec_View<const float> arr, int32_t n);
// Exchange sort in place of all of a, or of its first n elements.
void Bubble_Sort_I(Vec_View<int32_t> a);
void Bubble_Sort_I(Vec_View<int32_t> a, int32_t n);
// Position j in an ascending table with xx(j) < x <= xx(j+1); 1 at or below
// the first value, n at or above the last; 0 for an empty table.
int32_t Locate(Vec_View<const float> xx, float x);
int32_t Locate(Vec_View<const float> xx, float x, int32_t n);
// Last position whose value is below x; 0 outside the table (and at xx(1)).
int32_t Locate_I(Vec_View<const int32_t> xx, int32_t x);
int32_t Locate_I(Vec_View<const int32_t> xx, int32_t x, int32_t n);
// Cubic splines: second derivatives with end slopes equal to the first and
// last interval slopes, or with given end slopes (+infinity: natural end).
std::vector<float> Spline_Second_Derivatives(Vec_View<const float> x, Vec_View<const float> y, int32_t n);
std::vector<float> Spline_Second_Derivatives_Slopes(Vec_View<const float> x, Vec_View<const float> y, int32_t n,
                                                    float yp1, float ypn);
float Spline_Interpolate(float x, Vec_View<const float> xa, Vec_View<const float> ya, Vec_View<const float> y2a,
                         int32_t n);
std::vector<float> Spline_First_Derivatives(Vec_View<const float> x, Vec_View<const float> y, int32_t n);
// Linear interpolation in a table, the first and last intervals extended.
float Linear_Interpolate(float x, Vec_View<const float> xx, Vec_View<const float> yy);
// 1-5-10 binomial smoothing of n values (a copy for n < 6 or passes < 1).
std::vector<float> Binomial_Smooth(Vec_View<const float> y, int32_t n, int32_t passes);

// --- Eigenvalues of symmetric and Hermitian matrices -----------------------
// Eigenvalues of the leading n x n block of A (lower triangle read), from the
// largest down unless no_order is true; with eigvec the unit eigenvectors as
// columns. eigval elements beyond n are set to 0. An eigval or eigvec too
// small for n is refused like a too small A (dimension message, nothing
// computed). DIAGONALIZE_HERM pairs the two copies of each eigenvalue of its
// real embedding by the decreasing order, so its results always come out
// ordered, no_order or not.
void DIAGONALIZE_SYMM(Mat_View<const float> A, int32_t n, Vec_View<float> eigval, bool no_order = false);
void DIAGONALIZE_SYMM(Mat_View<const float> A, int32_t n, Vec_View<float> eigval, Mat_View<float> eigvec,
                      bool no_order = false);
void DIAGONALIZE_HERM(Mat_View<const std::complex<float>> A, int32_t n, Vec_View<float> eigval, bool no_order = false);
void DIAGONALIZE_HERM(Mat_View<const std::complex<float>> A, int32_t n, Vec_View<float> eigval,
                      Mat_View<std::complex<float>> eigvec, bool no_order = false);
// Householder reduction to tridiagonal form: diagonal in d, subdiagonal in
// e(2..n), e(1) = 0; TRIDIAG2 also replaces a by the orthogonal transformation.
void DIAGONALIZE_PR_TRIDIAG1(Mat_View<float> a, int32_t n, Vec_View<float> d, Vec_View<float> e);
void DIAGONALIZE_PR_TRIDIAG2(Mat_View<float> a, int32_t n, Vec_View<float> d, Vec_View<float> e);
// QL with implicit shifts: eigenvalues into d (unordered); TQLI2 rotates z.
void DIAGONALIZE_PR_TQLI1(Vec_View<float> d, Vec_View<float> e, int32_t n);
void DIAGONALIZE_PR_TQLI2(Vec_View<float> d, Vec_View<float> e, int32_t n, Mat_View<float> z);
// Decreasing order of d(1..n); with with_vectors == 1 the columns of v follow.
void DIAGONALIZE_PR_SORT(Vec_View<float> d, Mat_View<float> v, int32_t n, int32_t with_vectors);
// Column r of vecs = the eigenvector with the largest component along axis r,
// turned so that it is not negative; vals follow. Unchanged when two axes
// choose the same vector.
void DIAGONALIZE_PR_AXIS_ORDER(Vec_View<float> vals, Mat_View<float> vecs);

// --- Singular value decomposition ------------------------------------------
// A (m x n) = U diag(w) V^T by Householder bidiagonalisation and implicit-shift
// QR sweeps (Golub-Reinsch), in 4-byte reals: A becomes U, w the n singular
// values (each >= 0, unsorted), V the n x n matrix itself (not transposed).
// w and V are zeroed first. w not of n elements or V not n x n: ierr = 1,
// "MATHS@SVDCMP: Physical dimensions of arguments are not compatible ", A
// unchanged. A singular value not converged after 499 sweeps, or a
// non-finite shift or rotation: ierr = 1, "MATHS@SVDCMP: convergence not
// reached in SVD! " (A, w, V partial, finite). Never clears Lib_Error.
void SVDCMP(Mat_View<float> a, Vec_View<float> w, Mat_View<float> v);
// Number of singular values strictly above tol; 0 when the decomposition
// fails or Lib_Error already holds an error. A is not changed.
int32_t SVD_RANK(Mat_View<const float> a, float tol);

// (end of linear algebra, sorting, interpolation and eigenvalues)
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Turns of an angle (degrees, double precision, Lib_Error untouched)
//
// An angle a program computes (a setting angle, in (-180, 180] as the
// geometry routines answer it) and an angle a scan, a user or a motor's
// limits give stand for the same position when they differ by whole turns.
// Every comparison of the two goes through these routines: the computed
// angle belongs to a range when one of its turns a + 360 k (k an integer)
// does, and takes that turn.

// The number of turns a + 360 k within [lo, hi] (bounds included), and in
// first the lowest of them (a itself when there is none); the others follow
// at steps of 360. None when a, lo or hi is not finite or lo > hi.
int64_t Angle_Turns(double a, double lo, double hi, double& first);
// Whether a turn of a lies within [lo, hi].
bool Angle_Turn_Within(double a, double lo, double hi);
// The turn of a nearest to reference (of two equally near, the lower); a
// when either is not finite or they lie more than Angle_Turns_Apart apart.
inline constexpr double Angle_Turns_Apart = 1.0e9;
double Angle_Nearest_Turn(double a, double reference);
// a brought into [-180, 180] by whole turns: a within it as it is (180 and
// -180 kept), one beyond it the turn of the same sign's side (540 gives 180,
// -540 gives -180); a when it is not finite.
double Angle_Fold_180(double a);
// The same fold with its lower edge open, into (-180, 180], where the
// geometry routines answer their setting angles: -180 (and -540, 540, ...)
// gives 180.
double Angle_Fold_180_Open_Below(double a);

// ---------------------------------------------------------------------------
// In-line 3 x 3 inverse (definitions of the forms declared above).

namespace maths_inline {

// MATINV3_R on a(i, j) = a[i * ars + j * acs] (0-based) into b likewise: the
// cofactors, the first-row expansion d, then the adjugate times 1/d. False
// when |d| <= Lib_Epsilon (b is written all the same).
inline bool Inverse3_Real(const float* a, std::ptrdiff_t ars, std::ptrdiff_t acs, float* b, std::ptrdiff_t brs,
                          std::ptrdiff_t bcs) {
    const float a11 = a[0], a12 = a[acs], a13 = a[2 * acs];
    const float a21 = a[ars], a22 = a[ars + acs], a23 = a[ars + 2 * acs];
    const float a31 = a[2 * ars], a32 = a[2 * ars + acs], a33 = a[2 * ars + 2 * acs];
    const float c11 = a22 * a33 - a23 * a32, c12 = a23 * a31 - a21 * a33, c13 = a21 * a32 - a22 * a31;
    const float c21 = a13 * a32 - a12 * a33, c22 = a11 * a33 - a13 * a31, c23 = a12 * a31 - a11 * a32;
    const float c31 = a12 * a23 - a13 * a22, c32 = a13 * a21 - a11 * a23, c33 = a11 * a22 - a12 * a21;
    const float d = a11 * c11 + a12 * c12 + a13 * c13;
    const bool regular = !(std::fabs(d) <= Lib_Epsilon);
    const float r = 1.0f / d;
    b[0] = c11 * r;
    b[bcs] = c21 * r;
    b[2 * bcs] = c31 * r;
    b[brs] = c12 * r;
    b[brs + bcs] = c22 * r;
    b[brs + 2 * bcs] = c32 * r;
    b[2 * brs] = c13 * r;
    b[2 * brs + bcs] = c23 * r;
    b[2 * brs + 2 * bcs] = c33 * r;
    return regular;
}

inline constexpr const char* Msg_Inverse3 = "MATINV3_R@MATHS: Determinant is zero, singular matrix!";

}  // namespace maths_inline

inline void Inverse_Matrix(const std::array<std::array<float, 3>, 3>& a, std::array<std::array<float, 3>, 3>& b) {
    if (!maths_inline::Inverse3_Real(a[0].data(), 3, 1, b[0].data(), 3, 1)) Set_Error_Msg(1, maths_inline::Msg_Inverse3);
}

inline Matrix<float> Inverse_Matrix(const std::array<std::array<float, 3>, 3>& a) {
    Matrix<float> res(3, 3);
    if (!maths_inline::Inverse3_Real(a[0].data(), 3, 1, res.data(), 3, 1)) Set_Error_Msg(1, maths_inline::Msg_Inverse3);
    return res;
}

}  // namespace vtlo
