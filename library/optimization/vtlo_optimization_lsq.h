// VTLO_OPTIMIZATION_LSQ: Levenberg-Marquardt least squares for models that
// supply residuals but no derivatives.
//
// Contents: the pivoted QR factorisation QR_FACTORIZE, the damped solve
// QR_SOLVE and the parameter search LM_PARAMETER; the minimiser LM_Core (a
// forward-difference Jacobian and a trust region, terminating with the
// MINPACK codes 0..8 or the model's negative iflag) with its companions
// LM_DIF_SIMPLE and FD_JACOBIAN; the drivers LM_DIF (a state vector with
// names, codes and tied parameters, standard deviations from the
// correlation matrix) and LM_DIFV (a plain vector, Tikhonov regularisation
// by singular values when the curvature cannot be inverted); the upper
// triangle of a matrix; and three small routines (box limits, weighted
// chi-square, code compaction) that the drivers do not call.
//
// All arithmetic is in 4-byte reals (machine precision 2^-23); every norm is
// the plain square root of the sum of squares, without scaling. Vectors and
// matrices are the 1-based views of vtlo_arrays.h and may be strided.
//
// Nothing here prints unless a stream is given, nor stops the program. The
// drivers report through their convergence text and the flags `converged`
// and `singular` of LM_Conditions; a failed final inversion is also left in
// Lib_Error (code 1 and the driver's message). The drivers clear Lib_Error
// before the inversion they judge, so an older error never reads as theirs.
//
// The model (and the columns routine, where one is given) is called only
// from the thread that called the driver. The post-processing after the fit
// runs in OpenMP regions when the caller is not already inside one and there
// are at least 32 free parameters; every element is computed by one thread
// in a fixed order, so results do not depend on the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace vtlo {

// Largest number of parameters of a state vector.
inline constexpr int32_t LM_Max_Par = 3000;

// The model routine: set fvec(1..m) to the residuals at x(1..n). iflag is 1
// for the start and trial points, 2 for the Jacobian columns, 0 for a print
// request (change nothing); set it negative to stop the minimisation.
using LM_Model = std::function<void(int32_t m, int32_t n, Vec_View<const float> x, Vec_View<float> fvec,
                                    int32_t& iflag)>;

// The Jacobian's columns at once, for a model that can give them so (on
// several threads, say): the residuals at x + h(j) e(j) (the element x(j) +
// h(j) formed in 4-byte reals) into column j of fjac, j = 1 .. n, each as
// the model called with iflag 2 at that point gives them, and as many
// calls in turn would leave the model's own state. A point at which such a
// call would set iflag negative ends them there: iflag is set, that column
// and the later ones are left as they are, and the value returned is the
// number of columns written before it (n when none).
using LM_Columns = std::function<int32_t(int32_t m, int32_t n, Vec_View<const float> x, Vec_View<const float> h,
                                         Mat_View<float> fjac, int32_t& iflag)>;

// Conditions of a fit; the drivers read nfree, tol, maxfun and print_every
// and write converged, singular and (when raised) maxfun.
struct LM_Conditions {
    bool box_on = false;     // box constraints requested (not applied by the drivers)
    bool converged = false;  // convergence reached (set by the drivers)
    bool singular = false;   // the final inversion failed (only ever set)
    int32_t corrmax = 50;    // correlations above this percentage are of interest (not read)
    int32_t cycle = 0;       // counter kept by the caller's model (not read)
    int32_t spare_a = 0;     // not read
    int32_t maxfun = 0;      // evaluation limit; below 5 nfree it becomes 200 nfree + 200
    int32_t nfree = 0;       // number of free parameters
    int32_t spare_b = 0;     // not read
    int32_t print_every = 0; // > 0: print calls (iflag 0) every so many iterations and at the end
    float tol = 0.0f;        // tolerance of the reduction and the step tests
    float boxp = 0.0f;       // box half-width in percent of the start values (not read)
};

// Parameters of a fit. The vectors hold n_par entries (at most LM_Max_Par).
// Untied: every entry with a non-zero code is free, numbered in order, and
// their count equals nfree. Tied: code v > 0 makes the entry follow free
// variable v scaled by its factor; every code is in 0..nfree and every free
// variable is named by some entry.
struct LM_State_Vector {
    int32_t n_par = 0;
    bool tied = false;
    std::vector<float> factor;          // multipliers (tied mode)
    std::vector<float> value;           // parameter values
    std::vector<float> sigma;           // standard deviations (0 for fixed entries)
    std::vector<int32_t> code;          // 0 fixed, else varied
    std::vector<std::string> par_name;  // names, at most 40 characters

    // Sizes every vector to n entries (factor 1, the others 0 or blank).
    void Resize(int32_t n);
};

// Package data, rewritten by each driver call.
extern std::vector<std::string> FREE_NAMES;  // entry j: name of free variable j (LM_DIF)
extern Matrix<float> CURVATURE_MATRIX;       // n x n curvature in free-variable order
extern Matrix<float> CORRELATION_MATRIX;     // n x n: LM_DIF the inverse correlation, LM_DIFV the correlation
extern std::vector<float> BOX_VALUES;        // written by APPLY_BOX_LIMITS, indexed like the state vector
extern std::vector<int32_t> BOX_CODES;       // written by APPLY_BOX_LIMITS

// A P = Q R by Householder reflections (pivot: column pivoting on the largest
// remaining norm). A keeps R's strict upper part and the Householder vectors;
// rdiag the diagonal of R, acnorm the input column norms, ipvt the
// permutation (written only when pivoting).
void QR_FACTORIZE(int32_t m, int32_t n, Mat_View<float> a, bool pivot, Vec_View<int32_t> ipvt, Vec_View<float> rdiag,
                  Vec_View<float> acnorm);
// x solving A x = b, D x = 0 in the least-squares sense from R, ipvt and
// qtb; S (P^T (A^T A + D D) P = S^T S) goes to sdiag and, transposed, to the
// strict lower triangle of r. R's upper triangle is left as it was.
void QR_SOLVE(int32_t n, Mat_View<float> r, Vec_View<const int32_t> ipvt, Vec_View<const float> diag,
              Vec_View<const float> qtb, Vec_View<float> x, Vec_View<float> sdiag);
// The parameter par and step x for the radius delta (at most 10 solves).
void LM_PARAMETER(int32_t n, Mat_View<float> r, Vec_View<const int32_t> ipvt, Vec_View<const float> diag,
                  Vec_View<const float> qtb, float delta, float& par, Vec_View<float> x, Vec_View<float> sdiag);

// The minimiser. mode 2 is improper input (info 0); any other mode scales by
// the Jacobian's column norms. fjac (at least m x n) and ipvt receive the
// last factorised Jacobian.
void LM_Core(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<float> fvec, float ftol,
             float xtol, float gtol, int32_t maxfev, float epsfcn, int32_t mode, float step_bound_factor,
             int32_t nprint, int32_t& info, int32_t& nfev, Mat_View<float> fjac, Vec_View<int32_t> ipvt);
// LM_Core with ftol = xtol = tol, gtol 0, maxfev 200 (n + 1); info 8 is
// reported as 4.
void LM_DIF_SIMPLE(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<float> fvec, float tol,
                   int32_t nprint, int32_t& info, Vec_View<int32_t> ipvt);
// Forward-difference Jacobian at x (x restored); a negative iflag ends it.
void FD_JACOBIAN(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<const float> fvec,
                 Mat_View<float> fjac, int32_t& iflag, float epsfcn);

// Fits the free parameters of sv to m observations. chi2 = |f|^2 / max(1,
// m - n) of the final point (|f| itself from 1e15 up). info_text: the
// convergence text, the improper-input text, or blank. residuals (when not
// empty): the final residuals. unit: a diagnostic listing.
// components: the number of residuals the model gives for each observation
// (m times components in all, m and the model's first argument then differ);
// the minimiser and the standard deviations work on all of them, the input
// check and the two costs (chi2 and the text's start cost) count
// observations. Below 1, or more residuals than an int32_t holds, is
// improper input. columns (optional): the Jacobian's columns at once, in
// place of the model's calls with iflag 2 (LM_Columns).
void LM_DIF(const LM_Model& model, int32_t m, LM_Conditions& cond, LM_State_Vector& sv, float& chi2,
            std::string& info_text, Vec_View<float> residuals = {}, std::ostream* unit = nullptr,
            int32_t components = 1, const LM_Columns* columns = nullptr);

// Fits x(1..nfree); sx(1..n) the standard deviations scaled by max(chi2, 1),
// zero beyond n.
void LM_DIFV(const LM_Model& model, int32_t m, LM_Conditions& cond, Vec_View<float> x, Vec_View<float> sx,
             float& chi2, std::string& info_text, Vec_View<float> residuals = {});

// n x n upper triangle of the leading part of a (zeros below the diagonal
// and in columns beyond a's extent); empty for n <= 0.
Matrix<float> UPPER_TRIANGLE_R(Mat_View<const float> a, int32_t n);
Matrix<int32_t> UPPER_TRIANGLE_I(Mat_View<const int32_t> a, int32_t n);

// Resets every free parameter that moved further than boxp percent from its
// start value in sv; status -1 when any was reset, else 0.
void APPLY_BOX_LIMITS(Vec_View<float> x, Vec_View<float> g, int32_t& status, const LM_Conditions& conditions,
                      const LM_State_Vector& state);
// sum w (a - b)^2 / nd over the first n elements (0 for n < 1).
float WEIGHTED_CHI2(int32_t nd, int32_t n, Vec_View<const float> a, Vec_View<const float> w, Vec_View<const float> b);
// Fills the gaps of the codes 1..n and renumbers them from 1 without gaps.
void COMPACT_CODES(std::vector<int32_t>& codes, std::vector<float>& values, int32_t& n);

}  // namespace vtlo
