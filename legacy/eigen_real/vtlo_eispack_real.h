// VTLO_EISPACK (older generation), the real part: real general matrices
// (balancing, Hessenberg reductions, the QR algorithm, inverse iteration and
// the drivers RG_ELM and RG_ORT), symmetric and tridiagonal matrices
// (Householder reduction, implicit QL, bisection, rational QR, inverse
// iteration and the drivers RS, RSM, RSP, RSPP, RSB, RST, RT), generalised
// symmetric problems (REDUC, REDUC2, REBAK, REBAKB and the drivers RSG,
// RSGAB, RSGBA), real pairs by QZ (RGG), singular values (SVD, MINFIT), and
// the module's printers, time stamp and test matrices.
//
// The routines follow the module's conventions and share its failure
// record, both given in legacy/eigen_complex/vtlo_eispack.h, which holds the
// complex part and the shared types; this header includes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "legacy/eigen_complex/vtlo_eispack.h"

namespace vtlo_legacy {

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
// Park-Miller minimal standard values in (0, 1), column by column; seed
// holds the last state (a zero seed stays zero).
void UNIFORM_MATRIX(int32_t m, int32_t n, int32_t& seed, Eis_Mat r);
// p - 1 plus the number of eigenvalues below x1 of the tridiagonal block
// p..q (e2(p) = 0 when row p is not coupled to row p - 1); n is not used.
int32_t STURM_COUNT(Eis_Vec d, Eis_Vec e, Eis_Vec e2, int32_t n, int32_t p, int32_t q, double x1);

}  // namespace vtlo_legacy
