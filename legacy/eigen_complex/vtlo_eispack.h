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

// ---- a small utility of both parts ------------------------------------------

// a = the n x n identity (nothing for n <= 0).
void IDENTITY_MATRIX(int32_t n, Eis_Mat a);

}  // namespace vtlo_legacy
