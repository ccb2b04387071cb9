// VTLO_EISPACK (older generation): eigenvalues and eigenvectors by the
// methods of the EISPACK collection, with a module-wide failure record.
//
// Conventions shared by every routine:
// - Reals are double, integers int32_t, logicals bool. Indices are 1-based.
//   Matrices are column-major views (vtlo::Col_View, vtlo::Col_Matrix) whose
//   top-left n x n block (or n x m, as a routine says) is the argument; a
//   complex matrix or vector is two real ones, real part first.
// - low and igh bound the block that balancing left coupled (low = 1,
//   igh = n without balancing). n < 1 or low > igh means no work and success.
// - Every routine first checks that each array holds what its arguments call
//   for, that igh <= n (and low >= 1 where low <= igh), and that the indices
//   kept in a scale or interchange record lie in 1..n. On a shortfall it
//   changes no argument, sets the module record with
//   " <ROUTINE> - Fatal error!: <ARGUMENT> too small for the order" (or
//   "... out of range for the order" for a bound or a record index) and,
//   where it has an ierr, returns Eispack_Argument_Error there.
// - The drivers (CG_LR, CG_QR, CH, CH3, RG_ELM, RG_ORT, RGG, RS, RSM, RSP,
//   RSPP, RSB, RST, RT, RSG, RSGAB, RSGBA) and the singular-value routines
//   (SVD, MINFIT) then look once at every input element they read: a NaN
//   or an infinity there changes no output, returns Eispack_Nonfinite_Error
//   and records
//   " <ROUTINE> - Fatal error!: <ARGUMENT> holds a non-finite value".
//   Elements a routine does not read (the triangle a symmetric driver leaves
//   alone, the corner of a band array outside the matrix) are not looked at.
//   The steps (reductions, iterations, back transformations) take what they
//   are given and keep every index inside its array whatever the values.
// - A driver whose input's largest element (over the elements it reads)
//   lies beyond 2^300 or below 2^-300 (2^200 and 2^-200 for either matrix
//   of RSG, RSGAB, RSGBA and RGG), where its steps overflowed or underflowed
//   to values wrong by their own size, works on a copy brought to [1/2, 1)
//   by a power of two and scales its values back by that power (exactly,
//   unless a value leaves the range of the numbers). The vectors are those
//   of the given matrix, normalised as the driver says. The caller's input
//   arrays then keep what they held (RST's e too). After a failure the
//   values the steps wrote are scaled back and the others keep what they
//   held, as on a matrix worked on as given; the vectors of RSG, RSGAB and
//   RSGBA are scaled only on success. A matrix inside the range is worked
//   on as given, bit for bit.
// - ierr is 0 on success. The iterative steps return the index of the
//   eigenvalue being sought when their budget ran out (30 per eigenvalue in
//   TQL2 and TQLRAT, 30*n per call in the LR and QR iterations); CINVIT and
//   NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM have codes of their own.
// - Only the drivers, REDUC, REDUC2 and the argument check write the record
//   Legacy_Eispack_Error / Legacy_Eispack_Message. Nothing in the module
//   ever clears it: a caller resets it before a call or tests ierr.
//   After a failure no later step of the driver runs (no back transformation,
//   the balancing not undone) and the outputs are partly written.
// - Work storage is taken per call. The O(n^2)-per-step updates of the
//   reductions, accumulations and back transformations are OpenMP loops
//   (a new team per step, static blocks, the calling thread alone when no
//   team may start); every column or row is computed by one thread, and
//   sums over a loop are formed afterwards on the calling thread in index
//   order, so every result equals the one-thread result bit for bit.
// - The record is written without a lock: failing calls from several
//   threads overwrite each other's message.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/vtlo_arrays.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

using Eis_Mat = vtlo::Mat_View<double>;
using Eis_Vec = vtlo::Vec_View<double>;
using Eis_Ivec = vtlo::Vec_View<int32_t>;
using Eis_Sel = vtlo::Vec_View<const bool>;

inline constexpr std::size_t Eispack_Message_Len = 150;
// The ierr of a routine whose arguments failed the shape check; no other
// code of the module can take this value.
inline constexpr int32_t Eispack_Argument_Error = INT32_MIN;
// The ierr of a driver that refused input holding a NaN or an infinity
// (nothing else of the module takes this value either).
inline constexpr int32_t Eispack_Nonfinite_Error = INT32_MIN + 1;

extern bool Legacy_Eispack_Error;                 // true once a failure is recorded
extern vtlo::Fixed_String Legacy_Eispack_Message;  // 150 characters, blank-padded

// ---- scalar helpers -------------------------------------------------------

// (cr, ci) = (ar, ai) / (br, bi), scaled by |br| + |bi|; no zero guard:
// (0, 0) gives NaN in both parts.
void COMPLEX_DIVIDE(double ar, double ai, double br, double bi, double& cr, double& ci);
// Principal square root: yr >= 0, yi with the sign of xi (-0 counts as +).
// The inputs are read before the outputs are written, so they may alias.
void COMPLEX_SQUARE_ROOT(const double& xr, const double& xi, double& yr, double& yi);

// ---- balancing and back transformations ---------------------------------

// Permutes isolated eigenvalues to the ends and scales rows low..igh by
// powers of 16. scale(j): the interchanged row for j < low and j > igh, the
// factor for low <= j <= igh. n = 0 gives low = 1, igh = 0.
void COMPLEX_BALANCE(int32_t n, Eis_Mat ar, Eis_Mat ai, int32_t& low, int32_t& igh, Eis_Vec scale);
// Undoes COMPLEX_BALANCE on m eigenvector columns (n x m).
void COMPLEX_BALANCE_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat zr,
                                    Eis_Mat zi);
// The same for one real eigenvector matrix (known as BALBAK too).
void REAL_BALANCE_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat z);
// Eigenvectors of the nonsymmetric tridiagonal t (n x 3: sub, diagonal,
// super) from those of the symmetric matrix similar to it; e(2..n) the
// symmetric subdiagonal in, the similarity factors out. ierr = 2n + i when
// e(i) = 0 while t(i,1)*t(i-1,3) is not.
void NONSYMMETRIC_TRIDIAGONAL_BACK_TRANSFORM(int32_t n, Eis_Mat t, Eis_Vec e, int32_t m, Eis_Mat z, int32_t& ierr);

// ---- tridiagonal QL -------------------------------------------------------

// Eigenvalues (ascending, into d) and eigenvectors (z on entry: the
// reduction's orthogonal matrix or the identity) of the symmetric
// tridiagonal matrix with diagonal d and subdiagonal e(2..n).
void TQL2(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr);
// Eigenvalues only, from the squared subdiagonal e2(2..n).
void TQLRAT(int32_t n, Eis_Vec d, Eis_Vec e2, int32_t& ierr);

// ---- Hermitian reductions and drivers -------------------------------------

// Full form: lower triangles of ar (real) and ai (imaginary, zero diagonal).
// tau is 2 x n. Out: diagonal d, subdiagonal e (e(1) = 0), e2 = e^2 and the
// transformation record in ar, ai.
void HTRIDI(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Mat tau);
// m eigenvectors of the tridiagonal matrix (zr in) to those of H (zr, zi).
void HTRIBK(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Mat tau, int32_t m, Eis_Mat zr, Eis_Mat zi);
// Packed form: a(i,k), i >= k, real parts; a(k,i), k < i, the imaginary
// part of element (i,k).
void HTRID3(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Mat tau);
void HTRIB3(int32_t n, Eis_Mat a, Eis_Mat tau, int32_t m, Eis_Mat zr, Eis_Mat zi);
// All eigenvalues (ascending) and, with matz, orthonormal eigenvectors of a
// Hermitian matrix; zr, zi untouched without matz.
void CH(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec w, bool matz, Eis_Mat zr, Eis_Mat zi, int32_t& ierr);
void CH3(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat zr, Eis_Mat zi, int32_t& ierr);

// ---- complex general matrices ---------------------------------------------

// Stabilised elementary reduction of rows/columns low..igh to Hessenberg
// form; multipliers below the subdiagonal, interchanges(low+1..igh-1).
void COMPLEX_ELIMINATION_HESSENBERG(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai,
                                    Eis_Ivec interchanges);
// Eigenvectors of that Hessenberg matrix (n x m) to those of the input.
void COMPLEX_ELIMINATION_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai,
                                        Eis_Ivec interchanges, int32_t m, Eis_Mat zr, Eis_Mat zi);
// Unitary (Householder) reduction to Hessenberg form; ortr, orti (igh
// reals) and the entries below the subdiagonal keep the reflections.
void CORTH(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai, Eis_Vec ortr, Eis_Vec orti);
// Applies CORTH's reflections to m eigenvector columns; overwrites
// ortr/orti above each step applied.
void CORTB(int32_t n, int32_t low, int32_t igh, Eis_Mat ar, Eis_Mat ai, Eis_Vec ortr, Eis_Vec orti, int32_t m,
           Eis_Mat zr, Eis_Mat zi);
// Eigenvalues of a complex Hessenberg matrix by the LR / QR method.
void COMLR(int32_t n, int32_t low, int32_t igh, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr, Eis_Vec wi, int32_t& ierr);
void COMQR(int32_t n, int32_t low, int32_t igh, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr, Eis_Vec wi, int32_t& ierr);
// Eigenvalues and eigenvectors, from the output of the elimination
// reduction (COMLR2) or of CORTH (COMQR2). The LR transformations are not
// unitary and grow with the order, so COMLR2 (and CG_LR with it) improves
// each vector whose residual against its input matrix exceeds eps times the
// matrix's largest column sum by up to three steps of inverse iteration on
// that matrix (a copy of it is taken per call, 2 n^2 reals, and one more for
// the factor); the others stay as the back substitution made them.
void COMLR2(int32_t n, int32_t low, int32_t igh, Eis_Ivec interchanges, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr,
            Eis_Vec wi, Eis_Mat zr, Eis_Mat zi, int32_t& ierr);
void COMQR2(int32_t n, int32_t low, int32_t igh, Eis_Vec ortr, Eis_Vec orti, Eis_Mat hr, Eis_Mat hi, Eis_Vec wr,
            Eis_Vec wi, Eis_Mat zr, Eis_Mat zi, int32_t& ierr);
// Complex general drivers: balance, reduce, iterate, undo the balancing.
void CG_LR(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat zr, Eis_Mat zi,
           int32_t& ierr);
void CG_QR(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat zr, Eis_Mat zi,
           int32_t& ierr);
// Inverse iteration for the selected eigenvalues of a Hessenberg matrix:
// m columns of zr, zi (n x mm) filled, largest component 1 + 0i. ierr: -k
// for a vector that did not grow, -(2n + 1) or -(k + n) when more than mm
// were selected.
void CINVIT(int32_t n, Eis_Mat ar, Eis_Mat ai, Eis_Vec wr, Eis_Vec wi, Eis_Sel select, int32_t mm, int32_t& m,
            Eis_Mat zr, Eis_Mat zi, int32_t& ierr);

// ---- symmetric band matrices ---------------------------------------------------

// Band storage: a(i, c) = A(i, i - mb + c), the diagonal in column mb; a
// is n x mb. n >= 1 and mb >= 1 are required (the argument check).
// Reduction to tridiagonal d, e, e2 (e(1) = e2(1) = 0) by scaled rotations;
// columns mb - 1 and mb of a keep e and d, z = Q with Q^T A Q = T (matz).
void BAND_TO_TRIDIAGONAL(int32_t n, int32_t mb, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2, bool matz, Eis_Mat z);
// Eigenvectors (unit length) for the m values w by inverse iteration with a
// pivoted band factorisation; e21 = 0 ascending, 2 descending; or linear
// systems (A - w(r) I) x = z(:, r): e21 = 1 symmetric band (mbw = mb), -1
// unsymmetric (mbw = 2mb - 1, superdiagonals in columns mb + 1..). ierr -r:
// vector r did not grow (zero column), or system r met a pivot below
// eps3 (solution still stored); the last failing r is kept.
void BAND_INVERSE_ITERATION(int32_t n, int32_t mbw, Eis_Mat a, double e21, int32_t m, Eis_Vec w, Eis_Mat z,
                            int32_t& ierr);
// One eigenvalue, normally the smallest in magnitude, by shifted QR; t the
// shift so far (0, then the returned value), r the deflation reference (0,
// then the returned value). On success the last row and column of a are
// zero and t is the eigenvalue; call again with n - 1. ierr = n after 30
// iterations. nm >= n: the rows a holds.
void BAND_QR_EIGENVALUE(int32_t nm, int32_t n, int32_t mb, Eis_Mat a, double& t, double& r, int32_t& ierr);

// ==== the real half ==========================================================

// sqrt(a^2 + b^2) without squaring a large number (u = 1 + s + s).
double PYTHAG(double a, double b);

// ---- real balancing and Hessenberg reduction --------------------------------

// Balancing of a real matrix: as COMPLEX_BALANCE on one matrix.
void BALANC(int32_t n, Eis_Mat a, int32_t& low, int32_t& igh, Eis_Vec scale);
// The back transformation of BALANC (REAL_BALANCE_BACK_TRANSFORM).
void BALBAK(int32_t n, int32_t low, int32_t igh, Eis_Vec scale, int32_t m, Eis_Mat z);
// Elimination with row pivoting to Hessenberg form; iv1(1..igh) the pivots.
void ELMHES(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec iv1);
// z = the accumulated ELMHES transformations (n x n).
void ELTRAN(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec iv1, Eis_Mat z);
// Householder reduction to Hessenberg form; ort(low+1..igh-1) the vectors'
// first components. The right update of each step runs in parallel.
void ORTHES(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort);
// z = the accumulated ORTHES reflections (n x n); ort is scratch.
void ORTRAN(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort, Eis_Mat z);
// Applies the ORTHES reflections to m columns of z; ort is scratch.
void ORTBAK(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Vec ort, int32_t m, Eis_Mat z);

// ---- Hessenberg QR ------------------------------------------------------------

// Eigenvalues of a real upper Hessenberg matrix by the double-shift QR
// method (30n double steps per call). Unsorted; a complex pair takes two
// positions, the positive imaginary part first.
void HQR(int32_t n, int32_t low, int32_t igh, Eis_Mat h, Eis_Vec wr, Eis_Vec wi, int32_t& ierr);
// With eigenvectors: z in, the reduction's transformation (or I); out, the
// vectors (a complex pair: real part, then imaginary part).
void HQR2(int32_t n, int32_t low, int32_t igh, Eis_Mat h, Eis_Vec wr, Eis_Vec wi, Eis_Mat z, int32_t& ierr);

// Inverse iteration for the selected eigenvalues of a real Hessenberg
// matrix (laid out as HQR leaves them): one column of z per real value,
// two (real, imaginary part) per complex one, largest component 1; rows
// below the value's block zero. select of a pair's second member is
// cleared. ierr -k for a vector that did not grow (zero columns),
// -(2n + 1) or -(n + k) when more than mm columns are needed.
void INVIT(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, vtlo::Vec_View<bool> select, int32_t mm, int32_t& m,
           Eis_Mat z, int32_t& ierr);

// ---- real general drivers -------------------------------------------------------

// Balance, reduce (by elimination / by reflections), QR, undo the balancing.
// z is not touched without matz.
void RG_ELM(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat z, int32_t& ierr);
void RG_ORT(int32_t n, Eis_Mat a, Eis_Vec wr, Eis_Vec wi, bool matz, Eis_Mat z, int32_t& ierr);

// ---- symmetric tridiagonal toolkit ------------------------------------------------

// Householder reduction of a symmetric matrix (lower triangle of a) to
// tridiagonal d, e (e(1) = 0), e2 = e^2; the vectors stay in a's strict
// lower triangle (TRED1), the orthogonal matrix goes to z (TRED2, a not
// changed), or the packed lower triangle a (n(n+1)/2 reals, row by row)
// keeps them (TRED3; nv, its length, is not read).
void TRED1(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Vec e2);
void TRED2(int32_t n, Eis_Mat a, Eis_Vec d, Eis_Vec e, Eis_Mat z);
void TRED3(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec d, Eis_Vec e, Eis_Vec e2);
// m eigenvectors of the tridiagonal matrix (n x m) to those of A.
void TRBAK1(int32_t n, Eis_Mat a, Eis_Vec e, int32_t m, Eis_Mat z);
void TRBAK3(int32_t n, int32_t nv, Eis_Vec a, int32_t m, Eis_Mat z);
// QL with implicit shifts: values ascending (IMTQL1), with vectors (IMTQL2:
// z0 on entry, z0 Q out), or without changing d and e, each value with its
// block number and e2 zero at the splits (IMTQLV). TQL1: explicit shifts.
// 30 iterations per value; ierr = the value that did not converge.
void IMTQL1(int32_t n, Eis_Vec d, Eis_Vec e, int32_t& ierr);
void IMTQL2(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr);
void IMTQLV(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Vec e2, Eis_Vec w, Eis_Ivec ind, int32_t& ierr);
void TQL1(int32_t n, Eis_Vec d, Eis_Vec e, int32_t& ierr);

// ---- real elimination family and tridiagonal symmetrisation ---------------------

// ELMHES and ELTRAN under their second names (interchanges is INT).
void REAL_ELIMINATION_HESSENBERG(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges);
void REAL_ELIMINATION_ACCUMULATE(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges, Eis_Mat z);
// m eigenvectors of the Hessenberg matrix (n x m) to those of the input.
void REAL_ELIMINATION_BACK_TRANSFORM(int32_t n, int32_t low, int32_t igh, Eis_Mat a, Eis_Ivec interchanges, int32_t m,
                                     Eis_Mat z);
// A nonsymmetric tridiagonal t (n x 3: sub, diagonal, super) whose opposite
// products are non-negative to the symmetric d, e (e(1) = 0) and e2 (FIGI;
// e2 may be e) or with the diagonal similarity z (FIGI2). ierr: n + i for a
// negative product at row i; a zero product with a non-zero factor gives
// -(3n + i) (FIGI) or 2n + i (FIGI2).
void FIGI(int32_t n, Eis_Mat t, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t& ierr);
void FIGI2(int32_t n, Eis_Mat t, Eis_Vec d, Eis_Vec e, Eis_Mat z, int32_t& ierr);

// ---- rational QR ------------------------------------------------------------------

// The m smallest (type true, ascending) or largest (false, descending)
// eigenvalues of the symmetric tridiagonal d, e, e2 by rational QR with
// Newton corrections; bd the error bounds, ind the submatrix numbers, e2
// zero at the negligible elements and e2(1) = 0 or 2.0 for the order. eps1
// is raised to eps*|iterate| where smaller. idef: 1 positive definite, -1
// negative definite, 0 neither. ierr: 6n + 1 (not definite as stated) or
// 5n + k (iterates of value k stopped changing; all m values returned).
void RATQR(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t m, Eis_Vec w, Eis_Ivec ind, Eis_Vec bd,
           bool type, int32_t idef, int32_t& ierr);

// ---- bisection and inverse iteration ------------------------------------------------

// The m eigenvalues with indices m11.. (ascending, with submatrix numbers)
// and an interval [lb, ub) holding exactly them. ierr 3n + 1 / 3n + 2: the
// lower / upper end cannot be separated.
void TRIDIB(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double& lb, double& ub, int32_t m11, int32_t m,
            Eis_Vec w, Eis_Ivec ind, int32_t& ierr);
// Every eigenvalue in [lb, ub) with orthonormal eigenvectors (n x mm).
// ierr 3n + 1: more than mm; 4n + r: vector r did not grow.
void TSTURM(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double lb, double ub, int32_t mm, int32_t& m,
            Eis_Vec w, Eis_Mat z, int32_t& ierr);
// Every eigenvalue in [lb, ub), merged in ascending order with submatrix
// numbers (mm entries of w and ind). ierr 3n + 1: more than mm.
void TRIDIAGONAL_BISECTION(int32_t n, double& eps1, Eis_Vec d, Eis_Vec e, Eis_Vec e2, double lb, double ub,
                           int32_t mm, int32_t& m, Eis_Vec w, Eis_Ivec ind, int32_t& ierr);
// Eigenvectors for m given eigenvalues (order by e2(1), submatrix numbers
// in ind); ierr -r for a vector that did not grow (a zero column).
void TINVIT(int32_t n, Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t m, Eis_Vec w, Eis_Ivec ind, Eis_Mat z,
            int32_t& ierr);

// ---- symmetric drivers ---------------------------------------------------------

// Full storage (lower triangle of a): all values ascending, all vectors
// with matz (RS; a unchanged then, its strict lower triangle overwritten
// without), or the vectors of the m smallest (RSM; 0 <= m <= n, m <= 0 none).
void RS(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);
void RSM(int32_t n, Eis_Mat a, Eis_Vec w, int32_t m, Eis_Mat z, int32_t& ierr);
// Packed lower triangle (nv reals, n(n+1)/2 needed; short: ierr = 20n).
void RSP(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);
// The m smallest ascending (type) or largest descending (!type) values of
// the packed matrix, with their vectors (n x m) when matz; w(m+1..n) work.
void RSPP(int32_t n, int32_t nv, Eis_Vec a, Eis_Vec w, bool matz, Eis_Mat z, int32_t m, bool type, int32_t& ierr);
// Band storage (n x mb, as BAND_TO_TRIDIAGONAL): ierr = 12n for mb <= 0 or
// n < mb (also when that is 0).
void RSB(int32_t n, int32_t mb, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);
// Symmetric tridiagonal w (diagonal), e(2..n).
void RST(int32_t n, Eis_Vec w, Eis_Vec e, bool matz, Eis_Mat z, int32_t& ierr);
// Nonsymmetric tridiagonal a (n x 3, as FIGI) with non-negative opposite
// products; the vectors are D Q, not normalised. FIGI/FIGI2 codes.
void RT(int32_t n, Eis_Mat a, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);

// ---- generalised symmetric problems ------------------------------------------------

// B = L L^T (upper triangle of b read; strict lower L into b, its diagonal
// into dl); a's lower triangle gets C = L^-1 A L^-T (REDUC) or L^T A L
// (REDUC2) from its upper triangle. n < 0: L given, order |n|. ierr 7n + 1
// (and the record) when B is not positive definite.
void REDUC(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec dl, int32_t& ierr);
void REDUC2(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec dl, int32_t& ierr);
// m columns of z: x = L^-T y (REBAK) or y = L u (REBAKB); one thread per
// column.
void REBAK(int32_t n, Eis_Mat b, Eis_Vec dl, int32_t m, Eis_Mat z);
void REBAKB(int32_t n, Eis_Mat b, Eis_Vec dl, int32_t m, Eis_Mat z);
// A x = l B x, A B x = l x, B A x = l x: values ascending, vectors with
// matz (x^T B x = 1; y^T B^-1 y = 1 for RSGBA). n >= 0.
void RSG(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);
void RSGAB(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);
void RSGBA(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec w, bool matz, Eis_Mat z, int32_t& ierr);

// ---- QZ for real pairs A x = l B x -------------------------------------------------

// A to Hessenberg, B to triangular form; z the right transformations.
void QZHES(int32_t n, Eis_Mat a, Eis_Mat b, bool matz, Eis_Mat z);
// A to quasi-triangular form (30n steps per call; ierr = the unfinished
// order); eps1 <= 0 selects 2^-52. epsb is left in b(n, 1) for n > 1.
void QZIT(int32_t n, Eis_Mat a, Eis_Mat b, double eps1, bool matz, Eis_Mat z, int32_t& ierr);
// Eigenvalue j = (alfr(j) + i alfi(j)) / beta(j), beta >= 0 (0: infinite);
// a complex pair at j, j + 1 with alfi(j) > 0.
void QZVAL(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, bool matz, Eis_Mat z);
// Eigenvectors into z (a pair: real, imaginary part), largest modulus 1.
void QZVEC(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, Eis_Mat z);
void RGG(int32_t n, Eis_Mat a, Eis_Mat b, Eis_Vec alfr, Eis_Vec alfi, Eis_Vec beta, bool matz, Eis_Mat z,
         int32_t& ierr);

// ---- singular values ---------------------------------------------------------------

// A (m x n) = U diag(w) V^T; w unsorted, a zero may be -0; u is written
// (as work without matu) and may be a; v may be a when m = n and u is
// separate. ierr = k: value k did not converge in 30 QR steps.
void SVD(int32_t m, int32_t n, Eis_Mat a, Eis_Vec w, bool matu, Eis_Mat u, bool matv, Eis_Mat v, int32_t& ierr);
// Least-squares pieces: V into a (rows 1..n), U^T B into b (ip columns,
// rows 1..n); nm >= max(m, n) rows in a and b.
void MINFIT(int32_t nm, int32_t m, int32_t n, Eis_Mat a, Eis_Vec w, int32_t ip, Eis_Mat b, int32_t& ierr);

// ---- small utilities ------------------------------------------------------------

// Printers to unit 6 (standard output), each with a title whose trailing
// blanks are dropped. The matrix printers share a cell buffer in module
// storage: one thread at a time.
void PRINT_INT_VECTOR(int32_t n, Eis_Ivec a, std::string_view title);
void PRINT_VECTOR(int32_t n, Eis_Vec a, std::string_view title);
void PRINT_VECTOR_PAIR(int32_t n, Eis_Vec a1, Eis_Vec a2, std::string_view title);
void PRINT_MATRIX(int32_t m, int32_t n, Eis_Mat a, std::string_view title);
// Rows ilo..ihi and columns jlo..jhi, clipped to the m x n matrix.
void PRINT_MATRIX_PART(int32_t m, int32_t n, Eis_Mat a, int32_t ilo, int32_t jlo, int32_t ihi, int32_t jhi,
                       std::string_view title);
// One line with the local date and time, e.g. " 5 March 2019   9:07:03.042 AM".
void TIME_STAMP();
// a = the n x n identity (nothing for n <= 0).
void IDENTITY_MATRIX(int32_t n, Eis_Mat a);
// Park-Miller minimal standard values in (0, 1), column by column; seed
// holds the last state (a zero seed stays zero).
void UNIFORM_MATRIX(int32_t m, int32_t n, int32_t& seed, Eis_Mat r);
// p - 1 plus the number of eigenvalues below x1 of the tridiagonal block
// p..q (e2(p) = 0 when row p is not coupled to row p - 1); n is not used.
int32_t STURM_COUNT(Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t n, int32_t p, int32_t q, double x1);

}  // namespace vtlo_legacy
