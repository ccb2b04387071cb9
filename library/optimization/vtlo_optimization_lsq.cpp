// The float form of the least-squares kernels, the drivers LM_DIF and
// LM_DIFV, and the small package routines.
#include "optimization/vtlo_optimization_lsq.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "optimization/vtlo_lsq_kernels.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_threads.h"


namespace vtlo {

// The package's shared results: LM_DIF gives this one entry per free variable, in the order of x,
// and APPLY_BOX_LIMITS later marks entries in place. A second LM_DIF call overwrites the names, so
// copy what must outlive it.
std::vector<std::string> FREE_NAMES;
// J^T J in free-variable order, as Curvature builds it. After LM_DIFV had to regularise, it holds
// the shifted matrix of the last attempt instead.
Matrix<float> CURVATURE_MATRIX;
// What this holds depends on the driver: LM_DIF leaves the inverse of the scaled curvature matrix
// (1.0001 on its diagonal), LM_DIFV the inverse curvature scaled to a unit diagonal.
Matrix<float> CORRELATION_MATRIX;
// Indexed by the parameter's place in the state vector, fixed ones included, not by free variable.
// It grows together with BOX_CODES, whose resize relies on this vector's size alone.
std::vector<float> BOX_VALUES;
std::vector<int32_t> BOX_CODES;

// Discards the previous contents instead of extending them: each parameter becomes fixed (code 0)
// with factor 1 and a blank name. A negative n gives an empty state; tied keeps its setting.
void LM_State_Vector::Resize(int32_t n) {
    const std::size_t k = static_cast<std::size_t>(std::max(n, 0));
    n_par = std::max(n, 0);
    factor.assign(k, 1.0f);
    value.assign(k, 0.0f);
    sigma.assign(k, 0.0f);
    code.assign(k, 0);
    par_name.assign(k, std::string());
}

// The diagonal of R comes back in rdiag, while a's own diagonal holds parts of the reflection
// vectors. Copy rdiag onto it before passing a to QR_SOLVE, LM_PARAMETER or Curvature, as the core
// does. acnorm stays in the original column order, and ipvt is written only with pivot set.
void QR_FACTORIZE(int32_t m, int32_t n, Mat_View<float> a, bool pivot, Vec_View<int32_t> ipvt, Vec_View<float> rdiag,
                  Vec_View<float> acnorm) {
    lsq_detail::QR_Factorize<float>(m, n, a, pivot, ipvt, rdiag, acnorm);
}

// qtb is the first n elements of Q^T b. The upper triangle of r is the same on return, but the
// part below the diagonal is overwritten with the damped factor, whose diagonal goes to sdiag.
// From the first zero in sdiag on, the pivoted solution components are set to 0.
void QR_SOLVE(int32_t n, Mat_View<float> r, Vec_View<const int32_t> ipvt, Vec_View<const float> diag,
              Vec_View<const float> qtb, Vec_View<float> x, Vec_View<float> sdiag) {
    lsq_detail::QR_Solve<float>(n, r, ipvt, diag, qtb, x, sdiag);
}

// par is read as the starting guess and returned. If the undamped step has a scaled length of at
// most 1.1 delta, par becomes 0 and sdiag is not written; otherwise up to 10 damped solves seek a
// length within 10 % of delta. The elements of diag and delta must be non-zero, since both are
// divisors.
void LM_PARAMETER(int32_t n, Mat_View<float> r, Vec_View<const int32_t> ipvt, Vec_View<const float> diag,
                  Vec_View<const float> qtb, float delta, float& par, Vec_View<float> x, Vec_View<float> sdiag) {
    lsq_detail::LM_Parameter<float>(n, r, ipvt, diag, qtb, delta, par, x, sdiag);
}

// Improper sizes, negative tolerances and mode 2 end with info 0; a negative iflag from the model
// ends with that value in info. On return fjac and ipvt belong to the last Jacobian made, which
// may be that of the iterate before the final x. nfev grows by n for each Jacobian.
void LM_Core(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<float> fvec, float ftol,
             float xtol, float gtol, int32_t maxfev, float epsfcn, int32_t mode, float step_bound_factor,
             int32_t nprint, int32_t& info, int32_t& nfev, Mat_View<float> fjac, Vec_View<int32_t> ipvt) {
    lsq_detail::LM_Core<float>(model, m, n, x, fvec, ftol, xtol, gtol, maxfev, epsfcn, mode, step_bound_factor,
                               nprint, info, nfev, fjac, ipvt);
}

void LM_DIF_SIMPLE(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<float> fvec, float tol,
                   int32_t nprint, int32_t& info, Vec_View<int32_t> ipvt) {
    info = 0;
    // The negated comparison also turns away a NaN tolerance, which tol < 0 would let through.
    if (n < 1 || m < n || !(tol >= 0.0f)) return;
    std::vector<float> fj(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
    Mat_View<float> fjac(fj.data(), m, n, 1, m);
    int32_t nfev = 0;
    // Difference evaluations count against the limit of 200 (n + 1): n = 3 allows about 800 calls,
    // three of them spent on each Jacobian. With gtol 0, code 4 needs a gradient of exactly 0, and
    // a gradient within machine precision gives 8.
    lsq_detail::LM_Core<float>(model, m, n, x, fvec, tol, tol, 0.0f, 200 * (n + 1), 0.0f, 1, 100.0f, nprint, info,
                               nfev, fjac, ipvt);
    // Both codes mean that the residuals are orthogonal to the Jacobian's columns, so the caller
    // has one code to test.
    if (info == 8) info = 4;
}

// Needs the residuals at x in fvec beforehand. The caller's iflag reaches the model as it stands,
// so set it to the flag the model expects; a negative value from the model ends the loop with the
// earlier columns already filled.
void FD_JACOBIAN(const LM_Model& model, int32_t m, int32_t n, Vec_View<float> x, Vec_View<const float> fvec,
                 Mat_View<float> fjac, int32_t& iflag, float epsfcn) {
    // An epsfcn below the spacing of float at 1.0 is raised to it, so the relative step is at
    // least about 3.45e-4: x = 2 moves by about 6.9e-4. A variable at exactly 0 takes eps itself
    // as the step.
    const float eps = std::sqrt(std::max(epsfcn, std::numeric_limits<float>::epsilon()));
    std::vector<float> wa(static_cast<std::size_t>(std::max(m, 0)));
    for (int j = 1; j <= n; ++j) {
        const float temp = x(j);
        float h = eps * std::fabs(temp);
        if (h == 0.0f) h = eps;
        x(j) = temp + h;
        model(m, n, Vec_View<const float>(x), Vec_View<float>(wa), iflag);
        // Restored before the test of iflag, so that x is the caller's point again even when the
        // model stops the loop.
        x(j) = temp;
        if (iflag < 0) return;
        for (int i = 1; i <= m; ++i) fjac(i, j) = (wa[i - 1] - fvec(i)) / h;
    }
}

// The result is n x n whatever the size of a: columns beyond a's smaller dimension remain 0. The
// diagonal is taken from a as it stands, so R's diagonal must already be stored there.
Matrix<float> UPPER_TRIANGLE_R(Mat_View<const float> a, int32_t n) {
    if (n < 1) return Matrix<float>();
    Matrix<float> t(n, n, 0.0f);
    const int k = std::min({n, std::max(a.rows(), 0), std::max(a.cols(), 0)});
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= j; ++i) t(i, j) = a(i, j);
    return t;
}

Matrix<int32_t> UPPER_TRIANGLE_I(Mat_View<const int32_t> a, int32_t n) {
    if (n < 1) return Matrix<int32_t>();
    Matrix<int32_t> t(n, n, 0);
    const int k = std::min({n, std::max(a.rows(), 0), std::max(a.cols(), 0)});
    for (int j = 1; j <= k; ++j)
        for (int i = 1; i <= j; ++i) t(i, j) = a(i, j);
    return t;
}

namespace {

// Threads of the loops over a matrix of order n (runtime/vtlo_threads.h):
// about a nanosecond an element, or an element's n multiply-adds for the
// products, on one thread of this machine; the results are the same for any
// team.
int Team_Square(int32_t n) { return Team_Size(n, static_cast<double>(n) * n); }
// The products are formed in double because they outgrow int32_t early: n = 2000 gives 8e9 here.
int Team_Cubic(int32_t n) { return Team_Size(n, static_cast<double>(n) * n * n); }

std::string Improper_Text(int32_t n, int32_t m, float tol) {
    return Fmt("(2A,I5,A,I5,A,F10.7)", "Improper input parameters in LM-optimization (n,m,tol):",
               " nb of free (refined) parameters: ", n, ", number of observations: ", m, ", tolerance: ", tol);
}

// The norm itself, not its square; Chi2_Of does the squaring.
float Cost(Vec_View<const float> fvec) {
    const float fnorm = lsq_detail::Enorm<float>(fvec);
    return fnorm;
}

// Squares the norm and divides by the degrees of freedom, at least 1: norm 6 with m = 10 and n = 4
// gives 36 / 6 = 6. From 1e15 on the norm is returned as it is, which keeps the square within the
// range of float.
float Chi2_Of(float fnorm, int32_t m, int32_t n) {
    if (fnorm < 1.0e15f) return fnorm * fnorm / std::max(1.0f, static_cast<float>(m - n));
    return fnorm;
}

// One minimisation by the float core for LM_DIF and LM_DIFV: the residuals
// at the start and the end, the final factorised Jacobian with its pivots,
// the core's info and its count of factorisations.
struct LM_Run {
    // m counts residual values, so LM_DIF passes observations times components here.
    int32_t m, n;
    std::vector<float> fv;    // the m residuals
    std::vector<float> fj;    // the m x n Jacobian, column by column
    std::vector<int32_t> ip;  // its n pivots
    float start_cost = 0.0f;  // the norm of the residuals at the start
    int32_t info = 0, nfev = 0;
    int nfactor = 0;

    LM_Run(int32_t m_, int32_t n_)
        : m(m_), n(n_), fv(static_cast<std::size_t>(m_), 0.0f),
          fj(static_cast<std::size_t>(m_) * static_cast<std::size_t>(n_), 0.0f),
          ip(static_cast<std::size_t>(n_), 0) {}
    // The three views point into this object's vectors and are valid only as long as the run
    // exists.
    Vec_View<float> fvec() { return Vec_View<float>(fv); }
    Mat_View<float> fjac() { return Mat_View<float>(fj.data(), m, n, 1, m); }
    Vec_View<int32_t> ipvt() { return Vec_View<int32_t>(ip); }

    // Evaluates the model at x, raises a call limit below 5 n to 200 n + 200
    // and runs the core from x with the conditions' tolerance.
    void Minimise(const LM_Model& model, Vec_View<float> x, LM_Conditions& cond, const LM_Columns* columns = nullptr) {
        int32_t iflag = 1;
        // This call exists for start_cost; its iflag is not consulted. The core evaluates the same
        // x again and acts on a negative iflag there, so the model sees two evaluations before the
        // first Jacobian and nfev counts one of them.
        model(m, n, Vec_View<const float>(x), fvec(), iflag);
        start_cost = Cost(fvec());
        // Changes the caller's conditions, and the text for code 5 later reports the raised
        // number. With n = 3, a limit of 10 is below 15 and becomes 800.
        if (cond.maxfun < 5 * n) cond.maxfun = 200 * n + 200;
        // x is moved in place to the last accepted point. Afterwards fv, fj and ip hold the end
        // state, and nfactor tells whether fj holds a factorisation at all.
        lsq_detail::LM_Core<float>(model, m, n, x, fvec(), cond.tol, cond.tol, 0.0f, cond.maxfun, 0.0f, 1, 100.0f,
                                   cond.print_every, info, nfev, fjac(), ipvt(), &nfactor, columns);
    }

    // The residuals into the first of them that the view holds (none when empty).
    void Copy_Residuals(Vec_View<float> residuals) const {
        if (residuals.empty()) return;
        const int k = std::min(m, residuals.size());
        for (int i = 1; i <= k; ++i) residuals(i) = fv[static_cast<std::size_t>(i - 1)];
    }
};

// The greatest and the least element of the n x n matrix k.
void Extrema(const Matrix<float>& k, int32_t n, float& mx, float& mn) {
    mx = -std::numeric_limits<float>::infinity();
    mn = std::numeric_limits<float>::infinity();
    const int team = Team_Square(n);
#ifdef _OPENMP
#pragma omp parallel num_threads(team) if (team > 1)
#endif
    {
        // Each thread scans its columns into its own pair and merges once under the critical
        // section, so the shared results are not contended for per element. Starting from the
        // infinities lets the first number replace them; a NaN element fails the comparisons and
        // is passed over.
        float lmx = -std::numeric_limits<float>::infinity();
        float lmn = std::numeric_limits<float>::infinity();
#ifdef _OPENMP
#pragma omp for schedule(static)
#endif
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                lmx = std::max(lmx, k(i, j));
                lmn = std::min(lmn, k(i, j));
            }
#ifdef _OPENMP
#pragma omp critical(lm_dif_extrema)
#endif
        {
            mx = std::max(mx, lmx);
            mn = std::min(mn, lmn);
        }
    }
}

// C = P (U^T U) P^T in free-variable order from the factorised Jacobian.
Matrix<float> Curvature(Mat_View<const float> fjac, Vec_View<const int32_t> ipvt, int32_t n) {
    const Matrix<float> u = UPPER_TRIANGLE_R(fjac, n);
    Matrix<float> a(n, n, 0.0f);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(Team_Cubic(n))
#endif
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            float s = 0.0f;
            // u is zero below its diagonal, so terms beyond min(i, j) vanish. For U = (2 1; 0 3)
            // this gives A = (4 2; 2 10); with ipvt = (2, 1) the two permutations below turn it
            // into C = (10 2; 2 4).
            const int kk = std::min(i, j);
            for (int k = 1; k <= kk; ++k) s += u(k, i) * u(k, j);
            a(i, j) = s;
        }
    // T = A P^T: column ipvt(c) of T is column c of A (calling thread).
    Matrix<float> t(n, n, 0.0f);
    for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= n; ++r) t(r, ipvt(c)) = a(r, c);
    // C = P T: row ipvt(r) of C is row r of T.
    Matrix<float> c(n, n, 0.0f);
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(Team_Square(n))
#endif
    for (int j = 1; j <= n; ++j)
        for (int r = 1; r <= n; ++r) c(ipvt(r), j) = t(r, j);
    return c;
}

void Print_Values(std::ostream& out, const std::vector<float>& v) {
    // One output line per 100 values: 250 values give lines of 100, 100 and 50. An empty vector
    // still ends its line.
    for (std::size_t k = 0; k < v.size(); k += 100) {
        const std::vector<float> part(v.begin() + static_cast<std::ptrdiff_t>(k),
                                      v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), k + 100)));
        out << Fmt("(100G10.3)", part) << '\n';
    }
    if (v.empty()) out << '\n';
}

// The state vector's packing invariants (untied: nfree non-zero codes; tied:
// codes within 0..nfree and every free variable named).
bool State_Is_Proper(const LM_State_Vector& sv, int32_t n) {
    if (sv.n_par < 0 || sv.n_par > LM_Max_Par) return false;
    const std::size_t np = static_cast<std::size_t>(sv.n_par);
    if (sv.value.size() < np || sv.sigma.size() < np || sv.code.size() < np || sv.par_name.size() < np) return false;
    if (sv.tied && sv.factor.size() < np) return false;
    if (!sv.tied) {
        int32_t count = 0;
        for (std::size_t k = 0; k < np; ++k) count += sv.code[k] != 0;
        return count == n;
    }
    // Slot 0 takes the fixed parameters and is not examined. With n = 2 the codes 1, 0, 1, 2 pass,
    // while 1, 0, 1 fail because variable 2 has no parameter.
    std::vector<char> named(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t k = 0; k < np; ++k) {
        const int32_t c = sv.code[k];
        if (c < 0 || c > n) return false;
        named[static_cast<std::size_t>(c)] = 1;
    }
    for (int32_t v = 1; v <= n; ++v)
        if (!named[static_cast<std::size_t>(v)]) return false;
    return true;
}

}  // namespace

namespace lsq_detail {

// The convergence texts of LM_DIF (lead: the first item and its value) and
// of LM_DIFV (five leading blanks and "seems to be possible").
std::string Convergence_Text(int info, bool regularised, float first_value, float tol, int32_t maxfun,
                             bool& converged) {
    const char* lead = regularised ? "Tikhonov regularization:" : "Initial Chi2:";
    const char* pad3 = regularised ? "     " : "    ";
    // Set first, so that codes 5 to 7 and the blank default leave it false.
    converged = false;
    switch (info) {
    case 1:
        converged = true;
        return Fmt("(A,G12.5,A,E12.5)", lead, first_value,
                   "     Convergence reached: The relative error in the sum of squares is at most ", tol);
    case 2:
        converged = true;
        return Fmt("(A,G12.5,A,E12.5)", lead, first_value,
                   "     Convergence reached: The relative error between x and the solution is at most ", tol);
    case 3:
        converged = true;
        return Fmt("(A,G12.5,A,E12.5)", lead, first_value,
                   std::string(pad3) +
                       "Convergence reached: The relative error in the sum of squares and the difference between x "
                       "and the solution are both at most ",
                   tol);
    case 4:
    case 8:
        converged = true;
        return Fmt("(A,G12.5,A)", lead, first_value,
                   std::string(pad3) +
                       "Convergence reached: Residuals vector is orthogonal to the columns of the Jacobian to "
                       "machine precision");
    case 5:
        return Fmt("(A,I6)", "Convergence NOT reached: Number of calls to model function with iflag=1 has reached ",
                   maxfun);
    case 6:
        return Fmt("(A,E12.5,A)", "Convergence NOT reached: Provided tolerance ", tol,
                   " is too small! No further reduction in the sum of squares is possible");
    case 7:
        return Fmt("(A,E12.5,A)", "Convergence NOT reached: Provided tolerance ", tol,
                   regularised ? " is too small! No further improvement in the approximate solution x seems to be "
                                 "possible"
                               : " is too small! No further improvement in the approximate solution x is possible");
    default:
        return std::string();
    }
}

}  // namespace lsq_detail

using lsq_detail::Convergence_Text;

// Packs the free parameters into x, minimises, derives standard deviations from the final
// curvature and writes both back into sv. Rejected input leaves chi2 at 1e35 and a text with the
// offending numbers. The model must supply m times components residuals, whereas chi2 divides by m
// - n, counting observations.
void LM_DIF(const LM_Model& model, int32_t m, LM_Conditions& cond, LM_State_Vector& sv, float& chi2,
            std::string& info_text, Vec_View<float> residuals, std::ostream* unit, int32_t components,
            const LM_Columns* columns) {
    const int32_t n = cond.nfree;
    const float tol = cond.tol;
    cond.converged = false;
    chi2 = 1.0e35f;
    info_text.clear();
    // The order matters: components is known to be at least 1 before it divides. That last test
    // keeps m * components within int32_t; with 2 components m may be at most 1073741823.
    if (n < 1 || m < n || !(tol >= 0.0f) || !State_Is_Proper(sv, n) || components < 1 ||
        m > std::numeric_limits<int32_t>::max() / components) {
        info_text = Improper_Text(n, m, tol);
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n);
    std::vector<float> xs(nn), x0(nn), saved;
    FREE_NAMES.assign(nn, std::string());
    if (!sv.tied) {
        // x takes the free parameters in the order of their place in sv, whatever their non-zero
        // codes are. The write-back below walks the same order, so the two loops must change
        // together.
        int j = 0;
        for (int32_t k = 0; k < sv.n_par; ++k) {
            if (sv.code[k] == 0) continue;
            xs[j] = sv.value[k];
            FREE_NAMES[j] = sv.par_name[k];
            ++j;
        }
    } else {
        // Several parameters may follow one variable, so their start values are kept: each is
        // later moved by its factor times the variable's change.
        saved.assign(sv.value.begin(), sv.value.begin() + sv.n_par);
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t k = 0; k < sv.n_par; ++k)
                if (sv.code[k] == i) {
                    // The first parameter bearing code i supplies the variable's start value and
                    // name; the break keeps later ones from replacing them.
                    xs[i - 1] = sv.value[k];
                    FREE_NAMES[i - 1] = sv.par_name[k];
                    break;
                }
        x0 = xs;
    }
    Vec_View<float> x(xs);
    LM_Run run(m * components, n);
    run.Minimise(model, x, cond, columns);
    const float chi2_start = Chi2_Of(run.start_cost, m, n);
    const Mat_View<float> fjac = run.fjac();
    const Vec_View<int32_t> ipvt = run.ipvt();
    const int32_t info = run.info;
    chi2 = Chi2_Of(Cost(run.fvec()), m, n);
    // The core moved only the copy xs, so sv and the two matrices keep their earlier contents here
    // and info_text stays blank, while chi2 already describes the residuals at hand.
    if (run.nfactor == 0) {  // stopped by the model before any factorisation
        run.Copy_Residuals(residuals);
        return;
    }
    // Curvature and correlation matrices.
    CURVATURE_MATRIX = Curvature(fjac, ipvt, n);
    const Matrix<float>& c = CURVATURE_MATRIX;
    std::vector<float> d(nn);
    // A free parameter without influence on the residuals has a zero diagonal; 1 in its place
    // avoids a division by zero in the scaling.
    for (int k = 1; k <= n; ++k) d[k - 1] = c(k, k) > 0.0f ? c(k, k) : 1.0f;
    Matrix<float> kmat(n, n, 0.0f);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) kmat(j, i) = c(j, i) / std::sqrt(d[i - 1] * d[j - 1]);
    // The surplus of 1e-4 keeps strongly dependent parameters invertible. Two fully correlated
    // ones give the determinant 1.0001^2 - 1 = 0.00020001 instead of 0, and inverse diagonals near
    // 5000, which widens their deviations about 71 times.
    for (int i = 1; i <= n; ++i) kmat(i, i) = 1.0001f;
    CORRELATION_MATRIX = kmat;
    if (unit) {
        std::ostream& out = *unit;
        out << Fmt("(A,I5,A)", "  Output pseudo-Jacobian for ", n, " free parameters") << "\n\n";
        // These are the first n rows of the factorised Jacobian: R on and above the diagonal,
        // parts of the reflection vectors below it, with the columns in pivot order.
        for (int i = 1; i <= n; ++i) {
            std::vector<float> row(nn);
            for (int j = 1; j <= n; ++j) row[j - 1] = fjac(i, j);
            Print_Values(out, row);
        }
        out << '\n' << Fmt("(A,I5,A)", "  Diagonal of the calculated Curvature matrix for ", n, " free parameters")
            << "\n\n";
        std::vector<float> cd(nn);
        for (int i = 1; i <= n; ++i) cd[i - 1] = c(i, i);
        Print_Values(out, cd);
        float mx = 0.0f, mn = 0.0f;
        Extrema(kmat, n, mx, mn);
        out << Fmt("(A,G14.4)", "  Maxvalue of Correl before inversion: ", mx) << '\n';
        out << Fmt("(A,G14.4)", "  Minvalue of Correl before inversion: ", mn) << '\n';
    }
    // Inverse of the correlation matrix, judged by this inversion alone.
    bool inverted;
    if (n == 1) {
        CORRELATION_MATRIX(1, 1) = 1.0f / 1.0001f;
        inverted = true;
    } else {
        Clear_Error();
        CORRELATION_MATRIX = Inverse_Matrix(kmat.view());
        inverted = Lib_Error.ierr == 0;
    }
    const Matrix<float>& kinv = CORRELATION_MATRIX;
    std::vector<float> stdv(nn);
    if (inverted) {
        // Dividing by d undoes the scaling, which gives the diagonal of the inverse curvature:
        // c(i, i) = 4 without correlations yields about sqrt(0.25) = 0.5. Unlike in LM_DIFV, chi2
        // does not enter.
        for (int i = 1; i <= n; ++i) stdv[i - 1] = std::sqrt(std::fabs(kinv(i, i) / d[i - 1]));
    } else {
        for (int i = 1; i <= n; ++i)
            stdv[i - 1] = c(i, i) <= 0.0f ? 99999.9f : std::sqrt(std::fabs(kinv(i, i) / c(i, i)));
        Set_Error_Msg(1,
                      " => Singular Matrix at the end of LM_Der for calculating std deviations ... provided sigmas "
                      "are dubious!");
        cond.singular = true;
    }
    if (unit) {
        std::ostream& out = *unit;
        out << '\n' << Fmt("(A,I5,A)", "  Diagonal of the Inverse Correlation matrix for ", n, " free parameters")
            << "\n\n";
        std::vector<float> v(nn);
        for (int i = 1; i <= n; ++i) v[i - 1] = kinv(i, i);
        Print_Values(out, v);
        out << '\n' << Fmt("(A,I5,A)", "  Variances for ", n, " free parameters") << "\n\n";
        for (int i = 1; i <= n; ++i) v[i - 1] = kinv(i, i) / c(i, i);
        Print_Values(out, v);
    }
    // Write back.
    if (!sv.tied) {
        int j = 0;
        for (int32_t k = 0; k < sv.n_par; ++k) {
            if (sv.code[k] == 0) {
                sv.sigma[k] = 0.0f;
                continue;
            }
            sv.value[k] = x(j + 1);
            sv.sigma[k] = stdv[j];
            ++j;
        }
    } else {
        for (int32_t k = 0; k < sv.n_par; ++k) {
            const int32_t v = sv.code[k];
            if (v == 0) {
                sv.sigma[k] = 0.0f;
                continue;
            }
            const float f = sv.factor[k];
            // The change of the variable is applied, not its value: a parameter saved at 5 with
            // factor 0.5 becomes 5.2 when its variable goes from 2 to 2.4.
            sv.value[k] = saved[k] + f * (x(v) - x0[v - 1]);
            sv.sigma[k] = f * stdv[v - 1];
        }
    }
    info_text = Convergence_Text(info, false, chi2_start, tol, cond.maxfun, cond.converged);
    run.Copy_Residuals(residuals);
}

// Works on plain vectors instead of a state vector: the caller's x is moved in place, and no names
// are set. If the curvature cannot be inverted it is regularised, and the deviations come from the
// inverse that results.
void LM_DIFV(const LM_Model& model, int32_t m, LM_Conditions& cond, Vec_View<float> x, Vec_View<float> sx,
             float& chi2, std::string& info_text, Vec_View<float> residuals) {
    const int32_t n = cond.nfree;
    const float tol = cond.tol;
    cond.converged = false;
    chi2 = 1.0e35f;
    info_text.clear();
    if (n < 1 || m < n || !(tol >= 0.0f) || x.size() < n || sx.size() < n) {
        info_text = Improper_Text(n, m, tol);
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n);
    x = x.slice(1, n);
    LM_Run run(m, n);
    run.Minimise(model, x, cond);
    const int32_t info = run.info;
    chi2 = Chi2_Of(Cost(run.fvec()), m, n);
    if (run.nfactor == 0) {
        run.Copy_Residuals(residuals);
        return;
    }
    // Clears the elements past n as well. A run stopped before its first factorisation has
    // returned above and leaves sx as it was.
    for (int i = 1; i <= sx.size(); ++i) sx(i) = 0.0f;
    CURVATURE_MATRIX = Curvature(run.fjac(), run.ipvt(), n);
    // Stays 0 when the plain inversion succeeds, and is then the value printed after the Tikhonov
    // heading.
    float lambda = 0.0f;
    bool ok;
    if (n == 1) {
        ok = CURVATURE_MATRIX(1, 1) > 0.0f;
        CORRELATION_MATRIX = Matrix<float>(1, 1, ok ? 1.0f / CURVATURE_MATRIX(1, 1) : 0.0f);
        if (!ok) {
            Set_Error_Msg(1, "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard "
                             "deviations) ...");
            cond.singular = true;
        }
    } else {
        Clear_Error();
        CORRELATION_MATRIX = Inverse_Matrix(CURVATURE_MATRIX.view());
        ok = Lib_Error.ierr == 0;
        if (!ok) {
            Set_Error_Msg(1, "Regularization (SVD,Tikhonov) of the final Curvature Matrix unsuccessfull (no standard "
                             "deviations) ...");
            // Remains set even if an attempt below succeeds, so the caller can tell a regularised
            // result from a plain one although ierr is back to 0.
            cond.singular = true;
            for (int attempt = 1; attempt <= 4 && !ok; ++attempt) {
                // Each attempt starts from the matrix the previous one shifted, so the shifts add
                // up over the up to four rounds, while lambda reports the last one alone. The copy
                // is needed because SVDCMP leaves the left factor in a.
                Matrix<float> a = CURVATURE_MATRIX;
                std::vector<float> w(nn, 0.0f);
                Matrix<float> v(n, n, 0.0f);
                SVDCMP(a.view(), Vec_View<float>(w), v.view());
                float wmax = w.empty() ? 0.0f : w[0];
                for (float e : w) wmax = std::max(wmax, e);
                // The shift follows the largest singular value: 2000 gives 0.002. Added to each of
                // them, it bounds their ratio at about 1e6.
                lambda = 1.0e-6f * wmax;
                for (float& e : w) e += lambda;
                Matrix<float> uw(n, n, 0.0f);
                for (int i = 1; i <= n; ++i)
                    for (int k = 1; k <= n; ++k) uw(i, k) = a(i, k) * w[k - 1];
                Matrix<float>& c = CURVATURE_MATRIX;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) num_threads(Team_Cubic(n))
#endif
                for (int j = 1; j <= n; ++j)
                    for (int i = 1; i <= n; ++i) {
                        float s = 0.0f;
                        for (int k = 1; k <= n; ++k) s += uw(i, k) * v(j, k);
                        c(i, j) = s;
                    }
                // Cleared before the inversion, since the code left by the failed one would
                // otherwise be read as this attempt's outcome.
                Lib_Error.ierr = 0;
                CORRELATION_MATRIX = Inverse_Matrix(CURVATURE_MATRIX.view());
                if (Lib_Error.ierr == 0) {
                    Lib_Error.msg =
                        "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard "
                        "Deviations";
                    ok = true;
                }
            }
        }
    }
    Matrix<float>& s = CORRELATION_MATRIX;
    std::vector<float> d(nn);
    if (ok) {
        // Deviations are widened by a poor fit but not narrowed by a good one: chi2 = 4 doubles
        // them, chi2 = 0.25 leaves them alone.
        const float sc = std::max(chi2, 1.0f);
        for (int i = 1; i <= n; ++i) sx(i) = std::sqrt(std::fabs(s(i, i)) * sc);
    } else {
        for (int i = 1; i <= n; ++i) sx(i) = 99999.9f;
    }
    // This scaling has to follow the computation of sx, which needs the unscaled diagonal. The
    // result is built in k2 because s refers to CORRELATION_MATRIX itself.
    for (int k = 1; k <= n; ++k) d[k - 1] = s(k, k) > 0.0f ? s(k, k) : 1.0f;
    Matrix<float> k2(n, n, 0.0f);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) k2(j, i) = s(j, i) / std::sqrt(d[i - 1] * d[j - 1]);
    CORRELATION_MATRIX = k2;
    info_text = Convergence_Text(info, true, lambda, tol, cond.maxfun, cond.converged);
    run.Copy_Residuals(residuals);
}

// Matches x(j) with the j-th non-zero code of the state, the untied packing of LM_DIF. status is
// -1 if at least one variable was put back, otherwise 0.
void APPLY_BOX_LIMITS(Vec_View<float> x, Vec_View<float> g, int32_t& status, const LM_Conditions& conditions,
                      const LM_State_Vector& state) {
    status = 0;
    int j = 0;
    const int32_t np = std::min<int32_t>(state.n_par, static_cast<int32_t>(std::min(state.value.size(), state.code.size())));
    for (int32_t i = 1; i <= np; ++i) {
        if (state.code[i - 1] == 0) continue;
        ++j;
        if (j > x.size()) break;
        const float v = state.value[i - 1];
        // boxp is a percentage of the stored value: with boxp = 10 and v = 50, x = 56 deviates by
        // 0.12 > 0.1 and is put back, while 54 stays. Values of magnitude up to 1e-7 have no box,
        // which also avoids dividing by zero.
        if (!(std::fabs(v) > 1.0e-7f && std::fabs(x(j) - v) / std::fabs(v) > 0.01f * conditions.boxp)) continue;
        status = -1;
        // The variable returns to the stored value, not to the edge of the box.
        x(j) = v;
        if (FREE_NAMES.size() < static_cast<std::size_t>(j)) FREE_NAMES.resize(static_cast<std::size_t>(j));
        // Another hit on the same variable appends the mark again; the cut at 40 characters bounds
        // the growth.
        std::string name = std::string(Trim_Right(FREE_NAMES[j - 1])) + "-*";
        if (name.size() > 40) name.resize(40);
        FREE_NAMES[j - 1] = name;
        if (j <= g.size()) g(j) = 0.0f;
        if (BOX_VALUES.size() < static_cast<std::size_t>(i)) {
            BOX_VALUES.resize(static_cast<std::size_t>(i), 0.0f);
            BOX_CODES.resize(static_cast<std::size_t>(i), 0);
        }
        BOX_VALUES[i - 1] = v;
        BOX_CODES[i - 1] = 0;
    }
}

// n limits the sum and nd is the divisor, which must not be 0. The sum ends at the shortest
// vector. One element with a = 3, b = 1, w = 0.5 and nd = 1 gives 2.
float WEIGHTED_CHI2(int32_t nd, int32_t n, Vec_View<const float> a, Vec_View<const float> w, Vec_View<const float> b) {
    if (n < 1) return 0.0f;
    const int k = std::min({n, a.size(), w.size(), b.size()});
    float s = 0.0f;
    for (int i = 1; i <= k; ++i) {
        const float d = a(i) - b(i);
        s += w(i) * (d * d);
    }
    return s / static_cast<float>(nd);
}

// Makes the codes 1..n contiguous again. Parameters with code 0 and a value beyond 0.001 in
// magnitude first receive codes, then the highest codes move into the remaining holes. Without a
// hole nothing changes, not even for such parameters.
void COMPACT_CODES(std::vector<int32_t>& codes, std::vector<float>& values, int32_t& n) {
    if (n < 1) return;
    std::vector<int32_t> count(static_cast<std::size_t>(n) + 1, 0);
    for (int32_t c : codes)
        if (c >= 1 && c <= n) ++count[static_cast<std::size_t>(c)];
    std::vector<int32_t> holes;
    int32_t nused = 0;
    for (int32_t c = 1; c <= n; ++c) {
        if (count[static_cast<std::size_t>(c)] > 0)
            ++nused;
        else
            holes.push_back(c);
    }
    if (holes.empty()) return;
    std::size_t next = 0;
    int32_t nassigned = 0, fresh = 0;
    const std::size_t nv = std::min(codes.size(), values.size());
    for (std::size_t k = 0; k < nv; ++k) {
        if (codes[k] != 0 || !(std::fabs(values[k]) > 0.001f)) continue;
        // Takes 1 off the magnitude and keeps the sign: 2.5 becomes 1.5 and -2.5 becomes -1.5,
        // while 0.8 stays as it is.
        if (std::fabs(values[k]) > 1.001f) values[k] = (std::fabs(values[k]) - 1.0f) * (values[k] < 0.0f ? -1.0f : 1.0f);
        if (next < holes.size())
            codes[k] = holes[next++];
        else
            codes[k] = n + (++fresh);
        ++nassigned;
    }
    // All holes are filled, so the codes just given above n extend the range: n = 3 with hole 2
    // and two new parameters hands out 2 and 4, and n becomes 4.
    if (next >= holes.size()) {
        n += fresh;
        return;
    }
    const int32_t t = nused + nassigned;
    // Codes above the new count t move down into the holes, and parameters sharing a code move
    // together. With n = 5 and codes 1, 4, 5 in use, t = 3: 5 becomes 2, then 4 becomes 3. A c
    // that is itself unused takes up no hole.
    for (int32_t c = n; c >= t + 1 && next < holes.size(); --c) {
        bool found = false;
        for (int32_t& e : codes)
            if (e == c) {
                e = holes[next];
                found = true;
            }
        if (found) ++next;
    }
    n = t;
}

}  // namespace vtlo
