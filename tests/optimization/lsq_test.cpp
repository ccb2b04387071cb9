// The least-squares package: termination paths of the minimiser, the
// drivers' edge cases, texts and statistics, thread independence, the
// singular value decomposition and the small package routines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "optimization/vtlo_lsq_kernels.h"
#include "optimization/vtlo_optimization_lsq.h"
#include "tests/optimization/lsq_problems.h"
#include "tests/support/thread_share.h"

#ifdef _OPENMP
#include <omp.h>
#endif

using namespace vtlo;

namespace {

// The name is captured by value, so the returned model stays usable after the caller's string is
// gone. The parameter count and iflag are ignored, which means such a model never stops a fit by
// itself.
LM_Model Problem_Model(const std::string& name) {
    return [name](int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> f, int32_t&) {
        lsq_test::Residuals<float>(name, m, x, f);
    };
}

// Linear model f = X b - y with a fixed pseudo-random X (order-1 entries).
struct Linear {
    // X is kept row by row and counted from 0: the entry of row i and column j sits at X[i * n +
    // j]. The views handed to the model count from 1, hence the shifts by one in model().
    int m, n;
    std::vector<float> X, y;
    // Builds y = X b + noise with b(j) = j, so a fit must come back near 1, 2, ..., n. The noise
    // is uniform with total width `noise`; for 0.01 it lies between -0.005 and 0.005. One
    // generator fills X first and then the noise, so the order of the two loops is part of the
    // data.
    Linear(int m_, int n_, float noise = 0.01f) : m(m_), n(n_), X(static_cast<std::size_t>(m_ * n_)), y(m_) {
        // The seed is fixed, so two objects built with the same m, n and noise hold the same data
        // on every run.
        uint32_t s = 12345u;
        auto rnd = [&]() {
            s = s * 1664525u + 1013904223u;
            // Takes 16 bits from the middle of the state, giving steps of 1/65536 in the range
            // from -0.5 up to but not including 0.5. The state itself wraps modulo 2^32, which is
            // well defined for an unsigned type.
            return static_cast<float>((s >> 8) & 0xFFFF) / 65536.0f - 0.5f;
        };
        for (auto& v : X) v = 2.0f * rnd();
        for (int i = 0; i < m; ++i) {
            float t = 0;
            for (int j = 0; j < n; ++j) t += X[i * n + j] * static_cast<float>(j + 1);
            y[i] = t + noise * rnd();
        }
    }
    // The lambda keeps a pointer to this object instead of a copy of X and y, so the Linear must
    // outlive the model and must not be moved while the model is in use.
    LM_Model model() const {
        return [this](int32_t mm, int32_t nn, Vec_View<const float> b, Vec_View<float> f, int32_t&) {
            for (int i = 1; i <= mm; ++i) {
                float t = 0;
                // The stride is the member n while the loop runs to the nn passed in. The two must
                // agree; the tests that get as far as calling this model keep to that.
                for (int j = 1; j <= nn; ++j) t += X[(i - 1) * n + (j - 1)] * b(j);
                f(i) = t - y[i - 1];
            }
        };
    }
};

// Gives a state with n free variables named p1, p2, ... that all start at the same value. Every
// code is 1, which in an untied state just marks the variable as free; tied tests overwrite the
// codes with the number of the free parameter each variable follows.
LM_State_Vector Free_State(int n, float start = 0.5f) {
    LM_State_Vector sv;
    sv.Resize(n);
    for (int k = 0; k < n; ++k) {
        sv.value[k] = start;
        sv.code[k] = 1;
        sv.par_name[k] = "p" + std::to_string(k + 1);
    }
    return sv;
}

// nfree has to match the codes of the state vector passed along with it, otherwise LM_DIF refuses
// the input. The limit of 1000 evaluations leaves room enough for the small problems here to end
// on a tolerance test.
LM_Conditions Conditions(int n, float tol = 1.0e-6f) {
    LM_Conditions c;
    c.nfree = n;
    c.tol = tol;
    c.maxfun = 1000;
    return c;
}

// Compares floats by their bit patterns. With operator== a NaN would differ from itself and -0
// would equal +0; here the first pair matches and the second does not, which is what "the same to
// the bit" needs.
std::vector<uint32_t> Bits(const std::vector<float>& v) {
    std::vector<uint32_t> b;
    for (float f : v) b.push_back(std::bit_cast<uint32_t>(f));
    return b;
}

// Reads rows * cols consecutive values from data(). The shape is not part of the result, so a 2 x
// 3 and a 3 x 2 matrix with the same sequence of values compare equal.
std::vector<uint32_t> Bits(const Matrix<float>& a) {
    return Bits(std::vector<float>(a.data(), a.data() + a.rows() * a.cols()));
}

}  // namespace

// ---------------------------------------------------------------------------
// LM_Core

TEST(LMCore, ImproperInputLeavesXAndReportsZero) {
    // Each case spoils a single argument and leaves the others acceptable, so a refusal can be put
    // down to the argument named in `what`.
    struct Case {
        const char* what;
        int m, n, maxfev, mode;
        float ftol, factor;
    };
    const Case cases[] = {{"n = 0", 2, 0, 100, 1, 1e-5f, 100.0f}, {"m < n", 1, 2, 100, 1, 1e-5f, 100.0f},
                          {"ftol < 0", 2, 2, 100, 1, -1.0f, 100.0f}, {"maxfev 0", 2, 2, 0, 1, 1e-5f, 100.0f},
                          {"factor 0", 2, 2, 100, 1, 1e-5f, 0.0f}, {"mode 2", 2, 2, 100, 2, 1e-5f, 100.0f}};
    for (const Case& c : cases) {
        std::vector<float> x = {-1.2f, 1.0f}, f(2, 7.0f), fj(4);
        std::vector<int32_t> ip(2);
        int calls = 0;
        LM_Model model = [&](int32_t, int32_t, Vec_View<const float>, Vec_View<float>, int32_t&) { ++calls; };
        // Both start at -9, a value the test does not expect back, so the zeros checked below must
        // have been written by LM_Core.
        int32_t info = -9, nfev = -9;
        // The last two numbers of the matrix view are the steps between rows and between columns:
        // 1 and 2 here, so the four floats of fj are laid out column by column. The buffers keep
        // room for 2 x 2 even in the cases that pass a smaller m or n.
        LM_Core(model, c.m, c.n, Vec_View<float>(x), Vec_View<float>(f), c.ftol, 1e-5f, 0.0f, c.maxfev, 0.0f, c.mode,
                c.factor, 0, info, nfev, Mat_View<float>(fj.data(), 2, 2, 1, 2), Vec_View<int32_t>(ip));
        EXPECT_EQ(info, 0) << c.what;
        EXPECT_EQ(nfev, 0) << c.what;
        EXPECT_EQ(calls, 0) << c.what;
        EXPECT_EQ(x, (std::vector<float>{-1.2f, 1.0f})) << c.what;
    }
}

// The blocks share the work arrays and also info and nfev, so the outcome of one block is
// overwritten by the next; each block starts from its own x.
TEST(LMCore, TerminationPaths) {
    std::vector<float> fj(4), f(2);
    std::vector<int32_t> ip(2);
    Mat_View<float> fjac(fj.data(), 2, 2, 1, 2);
    int32_t info = 0, nfev = 0;
    // maxfev: info 5, at most maxfev + n evaluations
    {
        std::vector<float> x = {-1.2f, 1.0f};
        // With the three tolerances at 0 the run is left to hit the evaluation limit. Jacobian
        // columns count as evaluations, so the limit can be overshot: from 6 evaluations a
        // Jacobian leads to 8 and the trial point after it to 9, which is 7 + n.
        LM_Core(Problem_Model("rosenbrock"), 2, 2, Vec_View<float>(x), Vec_View<float>(f), 0.0f, 0.0f, 0.0f, 7, 0.0f,
                1, 100.0f, 0, info, nfev, fjac, Vec_View<int32_t>(ip));
        EXPECT_EQ(info, 5);
        EXPECT_GE(nfev, 7);
        EXPECT_LE(nfev, 7 + 2);
    }
    // a model returning a negative iflag: info is that value
    {
        std::vector<float> x = {-1.2f, 1.0f};
        int calls = 0;
        LM_Model stop = [&](int32_t m, int32_t, Vec_View<const float> xv, Vec_View<float> fv, int32_t& iflag) {
            lsq_test::Residuals<float>("rosenbrock", m, xv, fv);
            // The residuals are written before the flag is set, so the stopping call still returns
            // a complete f. Calls 1 to 3 are the start point and the first Jacobian and call 4 is
            // the first trial, so the stop at call 6 comes in the middle of the iteration.
            if (++calls == 6) iflag = -3;
        };
        LM_Core(stop, 2, 2, Vec_View<float>(x), Vec_View<float>(f), 1e-6f, 1e-6f, 0.0f, 100, 0.0f, 1, 100.0f, 0, info,
                nfev, fjac, Vec_View<int32_t>(ip));
        EXPECT_EQ(info, -3);
    }
    // an exact start: gnorm 0, info 4 after the first Jacobian
    {
        std::vector<float> x = {1.0f, 1.0f};
        LM_Core(Problem_Model("rosenbrock"), 2, 2, Vec_View<float>(x), Vec_View<float>(f), 1e-6f, 1e-6f, 0.0f, 100,
                0.0f, 1, 100.0f, 0, info, nfev, fjac, Vec_View<int32_t>(ip));
        EXPECT_EQ(info, 4);
        // One evaluation at the start point plus two for the Jacobian columns. No trial step
        // follows, which is also why x can be compared exactly.
        EXPECT_EQ(nfev, 3);
        EXPECT_EQ(x, (std::vector<float>{1.0f, 1.0f}));
    }
}

TEST(LMCore, IflagSequenceAndPrintCalls) {
    std::vector<int> seen;
    // The recorder stores iflag as it arrives, which tells why the model is called: 1 for a point,
    // 2 for a Jacobian column, 0 for printing. It leaves iflag alone, so the run goes on
    // undisturbed.
    LM_Model rec = [&](int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> f, int32_t& iflag) {
        seen.push_back(iflag);
        lsq_test::Residuals<float>("rosenbrock", m, x, f);
    };
    std::vector<float> x = {-1.2f, 1.0f}, f(2), fj(4);
    std::vector<int32_t> ip(2);
    int32_t info = 0, nfev = 0;
    LM_Core(rec, 2, 2, Vec_View<float>(x), Vec_View<float>(f), 1e-5f, 1e-5f, 0.0f, 400, 0.0f, 1, 100.0f, 2, info, nfev,
            Mat_View<float>(fj.data(), 2, 2, 1, 2), Vec_View<int32_t>(ip));
    // Must be an ASSERT: the next check builds a vector from the first five entries and would read
    // past the end of a shorter list.
    ASSERT_GE(seen.size(), 6u);
    // start point, the n Jacobian columns, the print call of iteration 1, then a trial point
    EXPECT_EQ((std::vector<int>(seen.begin(), seen.begin() + 5)), (std::vector<int>{1, 2, 2, 0, 1}));
    EXPECT_EQ(seen.back(), 0);  // the print call before return
    int evals = 0, prints = 0;
    // The conditional picks which of the two counters is incremented, so it has to yield a
    // variable and not a value.
    for (int f1 : seen) (f1 == 0 ? prints : evals) += 1;
    // Print calls are left out of nfev; the evaluations at points and for Jacobian columns make up
    // the whole count.
    EXPECT_EQ(evals, nfev);
    EXPECT_GE(prints, 2);
    // without nprint the model never sees iflag 0
    seen.clear();
    // The first run moved x to the solution, so it is set back; otherwise the second run would
    // start at its end point and take a much shorter path.
    x = {-1.2f, 1.0f};
    LM_Core(rec, 2, 2, Vec_View<float>(x), Vec_View<float>(f), 1e-5f, 1e-5f, 0.0f, 400, 0.0f, 1, 100.0f, 0, info, nfev,
            Mat_View<float>(fj.data(), 2, 2, 1, 2), Vec_View<int32_t>(ip));
    for (int f1 : seen) EXPECT_NE(f1, 0);
}

// ---------------------------------------------------------------------------
// LM_PARAMETER and QR_SOLVE on hand-made factors

TEST(LMParameter, ZeroDiagonalOfRAndGivensWithZeroPivot) {
    // R = [[2, 1], [0, 0]] (column 2 dependent): the Gauss-Newton component 2 is 0
    float r[2][2] = {{2.0f, 1.0f}, {0.0f, 0.0f}};
    // The identity permutation, counted from 1: column j of R belongs to variable j.
    const int32_t ip[2] = {1, 2};
    const float diag[2] = {1.0f, 1.0f}, qtb[2] = {1.0f, 1.0f};
    // The value -5 in sd shows whether the routine wrote there, as the plain Gauss-Newton return
    // is expected to leave it alone.
    float x[2], sd[2] = {-5.0f, -5.0f}, par = 0.0f;
    LM_PARAMETER(2, Mat_View<float>(r), Vec_View<const int32_t>(ip, 2), Vec_View<const float>(diag, 2),
                 Vec_View<const float>(qtb, 2), 10.0f, par, Vec_View<float>(x, 2), Vec_View<float>(sd, 2));
    // With x2 = 0 the first row gives x1 = 1 / 2 = 0.5. That step has length 0.5, well inside the
    // radius of 10, so no damping is needed and par stays 0.
    EXPECT_EQ(par, 0.0f);
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(sd[0], -5.0f);  // sdiag untouched on the early return
    // a short radius: parl = 0 and the search runs; the step is shortened
    par = 0.0f;
    LM_PARAMETER(2, Mat_View<float>(r), Vec_View<const int32_t>(ip, 2), Vec_View<const float>(diag, 2),
                 Vec_View<const float>(qtb, 2), 0.1f, par, Vec_View<float>(x, 2), Vec_View<float>(sd, 2));
    EXPECT_GT(par, 0.0f);
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
    // The search accepts a step whose length is within a tenth of the radius, so 0.1 allows up to
    // 0.11.
    EXPECT_LE(std::hypot(x[0], x[1]), 0.11f);
    // The diagonal and the part above it must survive the call, because the same R is used again
    // for another radius. The place below the diagonal, r[1][0], is not checked.
    EXPECT_EQ(r[0][0], 2.0f);
    EXPECT_EQ(r[0][1], 1.0f);
    EXPECT_EQ(r[1][1], 0.0f);

    // QR_SOLVE with r(1,1) = 0 and diag 1: t = 0, sin = 1, cos = 0
    float r2[2][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}};
    const float q2[2] = {3.0f, 4.0f};
    QR_SOLVE(2, Mat_View<float>(r2), Vec_View<const int32_t>(ip, 2), Vec_View<const float>(diag, 2),
             Vec_View<const float>(q2, 2), Vec_View<float>(x, 2), Vec_View<float>(sd, 2));
    EXPECT_EQ(x[0], 0.0f);
    // The first unknown has a zero row in R, so its equation is (0 + 1) x1 = 0 * 3 and the 3 in q2
    // drops out. The second is (1 + 1) x2 = 1 * 4.
    EXPECT_FLOAT_EQ(x[1], 2.0f);  // (A^T A + I) x = A^T b: 2 x2 = 4
    EXPECT_EQ(r2[0][0], 0.0f);
    EXPECT_EQ(r2[1][1], 1.0f);
}

// ---------------------------------------------------------------------------
// LM_DIF

TEST(LMDif, ImproperInputTextsAndLimits) {
    // A square system with as many observations as parameters, used at the end to show that the
    // lower bound on m is n itself.
    Linear lin(3, 3);
    struct Case {
        int nfree, m;
        float tol;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, 1e-5f,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     0, number of "
         "observations:     3, tolerance:  0.0000100"},
        {3, 2, 1e-5f,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     3, number of "
         "observations:     2, tolerance:  0.0000100"},
        {3, 3, -1.0f,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     3, number of "
         "observations:     3, tolerance: -1.0000000"},
    };
    for (const Case& c : cases) {
        LM_State_Vector sv = Free_State(3);
        // The codes are cleared as well, so that the state agrees with nfree = 0 and the refusal
        // comes from the count being zero, not from a mismatch.
        if (c.nfree == 0) sv.code.assign(3, 0);
        const LM_State_Vector before = sv;
        LM_Conditions cond = Conditions(c.nfree, c.tol);
        // Starts as true so that the check below proves LM_DIF resets it on refusal.
        cond.converged = true;
        float chi2 = 0;
        std::string text;
        int calls = 0;
        LM_Model model = [&](int32_t, int32_t, Vec_View<const float>, Vec_View<float>, int32_t&) { ++calls; };
        LM_DIF(model, c.m, cond, sv, chi2, text);
        EXPECT_EQ(text, c.text);
        // 1.0e35 is the cost LM_DIF reports when it refuses the input. It overwrites the 0 set
        // above, so a caller cannot take the refused fit for a perfect one.
        EXPECT_EQ(chi2, 1.0e35f);
        EXPECT_FALSE(cond.converged);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(sv.value, before.value);
    }
    // m = n is accepted
    {
        LM_State_Vector sv = Free_State(3);
        LM_Conditions cond = Conditions(3);
        float chi2;
        std::string text;
        LM_DIF(lin.model(), 3, cond, sv, chi2, text);
        // rfind with position 0 can match only at the very beginning, so a result of 0 means
        // "starts with". The same idiom is used for the texts further down.
        EXPECT_EQ(text.rfind("Initial Chi2:", 0), 0u) << text;
    }
}

TEST(LMDif, BrokenStateInvariantsAreImproperInput) {
    Linear lin(10, 3);
    struct Case {
        const char* what;
        bool tied;
        std::vector<int32_t> codes;
        int nfree, n_par;
    };
    // Untied, the number of nonzero codes must equal nfree; {1, 1, 0} has two, not three. Tied,
    // codes must lie between 0 and nfree and every number from 1 to nfree must occur: {1, 1, 3}
    // leaves out 2. The last case claims LM_Max_Par + 1 variables while the vectors hold three, so
    // it has to be refused before the entries are walked through.
    const Case cases[] = {{"untied count differs", false, {1, 1, 0}, 3, 3},
                          {"tied code above nfree", true, {1, 2, 3}, 2, 3},
                          {"tied unnamed variable", true, {1, 1, 3}, 3, 3},
                          {"negative tied code", true, {1, -1, 2}, 2, 3},
                          {"too many parameters", false, {1, 1, 1}, 3, LM_Max_Par + 1}};
    for (const Case& c : cases) {
        LM_State_Vector sv = Free_State(3);
        sv.tied = c.tied;
        sv.code = c.codes;
        sv.n_par = c.n_par;
        LM_Conditions cond = Conditions(c.nfree);
        float chi2;
        std::string text;
        // Ten observations are enough for three parameters and the tolerance is positive, so m, n
        // and tol are fine and the refusal is due to the state. The text is the general one for
        // improper input.
        LM_DIF(lin.model(), 10, cond, sv, chi2, text);
        EXPECT_EQ(text.rfind("Improper input parameters in LM-optimization (n,m,tol):", 0), 0u) << c.what;
        EXPECT_EQ(sv.value, std::vector<float>(3, 0.5f)) << c.what;
    }
}

TEST(LMDif, EvaluationLimitAndLargeStartNorm) {
    // one free parameter: maxfun 4 (< 5 n) becomes 200 n + 200 = 400; 5 stays
    for (int start : {4, 5}) {
        LM_State_Vector sv = Free_State(1);
        LM_Conditions cond = Conditions(1);
        cond.maxfun = start;
        Linear lin(4, 1);
        float chi2;
        std::string text;
        LM_DIF(lin.model(), 4, cond, sv, chi2, text);
        // LM_DIF writes the raised limit back into the conditions, so a caller who reuses them
        // finds 400 there and not the 4 that was asked for.
        EXPECT_EQ(cond.maxfun, start == 4 ? 400 : 5);
    }
    // a start norm of 1e15 or more: the start cost is the norm itself
    LM_Model big = [](int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> f, int32_t&) {
        // At the start x = 2 the residuals are 1e16, 2e16 and 3e16. Their norm is sqrt(14) * 1e16
        // = 3.7417e16, printed as 0.37417E+17; a squared cost would be of the order of 1e33.
        for (int i = 1; i <= m; ++i) f(i) = (x(1) - 1.0f) * 1.0e16f * static_cast<float>(i);
    };
    LM_State_Vector sv = Free_State(1, 2.0f);
    LM_Conditions cond = Conditions(1, 1e-5f);
    float chi2;
    std::string text;
    LM_DIF(big, 3, cond, sv, chi2, text);
    // The lead "Initial Chi2:" takes 13 characters and the number after it 12, which makes the 25
    // compared below.
    ASSERT_GE(text.size(), 25u);
    EXPECT_EQ(text.substr(0, 25), "Initial Chi2: 0.37417E+17") << text;
}

TEST(LMDif, ToleranceZeroEndsOnAMachinePrecisionTest) {
    LM_State_Vector sv = Free_State(2);
    sv.value = {-1.2f, 1.0f};
    // A tolerance of 0 is accepted, while the negative one further up is refused.
    LM_Conditions cond = Conditions(2, 0.0f);
    float chi2;
    std::string text;
    Linear dummy(2, 2);
    LM_DIF(Problem_Model("rosenbrock"), 2, cond, sv, chi2, text);
    // The word occurs both in "Convergence reached" and in "Convergence NOT reached", so this
    // admits either ending. That the fit really arrived is shown by the value checked next.
    EXPECT_TRUE(text.find("Convergence") != std::string::npos) << text;
    EXPECT_NEAR(sv.value[0], 1.0f, 1e-3f);
}

TEST(LMDif, ConvergenceTextsExactly) {
    // The texts are compared character by character, blanks included. After the cost, info 3, 4
    // and 8 have one blank fewer than info 1 and 2 when difv is false, but not when it is true,
    // and the info 7 text ends differently in the two forms. Info 0 and a negative info give an
    // empty text.
    struct Case {
        int info;
        bool difv;
        bool converged;
        const char* text;
    };
    const Case cases[] = {
        {1, false, true,
         "Initial Chi2:  24.200         Convergence reached: The relative error in the sum of squares is at most  "
         "0.10000E-04"},
        {2, false, true,
         "Initial Chi2:  24.200         Convergence reached: The relative error between x and the solution is at "
         "most  0.10000E-04"},
        {3, false, true,
         "Initial Chi2:  24.200        Convergence reached: The relative error in the sum of squares and the "
         "difference between x and the solution are both at most  0.10000E-04"},
        {4, false, true,
         "Initial Chi2:  24.200        Convergence reached: Residuals vector is orthogonal to the columns of the "
         "Jacobian to machine precision"},
        {8, false, true,
         "Initial Chi2:  24.200        Convergence reached: Residuals vector is orthogonal to the columns of the "
         "Jacobian to machine precision"},
        {5, false, false, "Convergence NOT reached: Number of calls to model function with iflag=1 has reached    400"},
        {6, false, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-04 is too small! No further reduction in the sum of "
         "squares is possible"},
        {7, false, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-04 is too small! No further improvement in the "
         "approximate solution x is possible"},
        {0, false, false, ""},
        {-2, false, false, ""},
        {1, true, true,
         "Tikhonov regularization:  24.200         Convergence reached: The relative error in the sum of squares is "
         "at most  0.10000E-04"},
        {2, true, true,
         "Tikhonov regularization:  24.200         Convergence reached: The relative error between x and the "
         "solution is at most  0.10000E-04"},
        {3, true, true,
         "Tikhonov regularization:  24.200         Convergence reached: The relative error in the sum of squares and "
         "the difference between x and the solution are both at most  0.10000E-04"},
        {8, true, true,
         "Tikhonov regularization:  24.200         Convergence reached: Residuals vector is orthogonal to the "
         "columns of the Jacobian to machine precision"},
        {5, true, false, "Convergence NOT reached: Number of calls to model function with iflag=1 has reached    400"},
        {6, true, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-04 is too small! No further reduction in the sum of "
         "squares is possible"},
        {7, true, false,
         "Convergence NOT reached: Provided tolerance  0.10000E-04 is too small! No further improvement in the "
         "approximate solution x seems to be possible"},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the function has to set the flag in
        // both directions, also for the empty texts.
        bool conv = !c.converged;
        EXPECT_EQ(lsq_detail::Convergence_Text(c.info, c.difv, 24.2f, 1.0e-5f, 400, conv), c.text)
            << c.info << " " << c.difv;
        EXPECT_EQ(conv, c.converged) << c.info;
    }
    // a real run gives one of them
    LM_State_Vector sv = Free_State(2);
    sv.value = {-1.2f, 1.0f};
    LM_Conditions cond = Conditions(2, 1e-5f);
    float chi2;
    std::string text;
    LM_DIF(Problem_Model("rosenbrock"), 2, cond, sv, chi2, text);
    // The start cost is the sum of squares at (-1.2, 1): 4.4^2 + 2.2^2 = 19.36 + 4.84 = 24.2. Here
    // m equals n, so m - n would be 0 and the cost is reported undivided.
    EXPECT_EQ(text.rfind("Initial Chi2:  24.200 ", 0), 0u) << text;
}

TEST(LMDif, OneFreeParameterHasAFiniteSigma) {
    // With one parameter the curvature is a single number, which allows the standard deviation to
    // be worked out by hand below.
    Linear lin(12, 1, 0.05f);
    LM_State_Vector sv = Free_State(1);
    LM_Conditions cond = Conditions(1);
    float chi2;
    std::string text;
    Clear_Error();
    LM_DIF(lin.model(), 12, cond, sv, chi2, text);
    EXPECT_FALSE(cond.singular);
    EXPECT_EQ(Lib_Error.ierr, 0);
    double xtx = 0;
    for (float v : lin.X) xtx += double(v) * v;
    // The model is linear, so its derivative is the column of X and the curvature is the sum of
    // the squared entries. The Jacobian comes from float differences, hence a tolerance of 1e-3
    // and not one near float precision.
    EXPECT_NEAR(CURVATURE_MATRIX(1, 1), xtx, 1e-3 * xtx);
    // The variance carries a factor 1 / 1.0001, which makes sigma about 5e-5 smaller in relative
    // terms. The tolerance of 1e-6 is tight enough to notice if that factor is lost. Chi2 does not
    // enter, unlike in LM_DIFV.
    const double sigma = std::sqrt((1.0 / 1.0001) / CURVATURE_MATRIX(1, 1));
    EXPECT_NEAR(sv.sigma[0], sigma, 1e-6 * sigma);
    EXPECT_GT(sv.sigma[0], 0.0f);
}

TEST(LMDif, EarlierErrorChangesNothing) {
    Linear lin(20, 3);
    // Lib_Error is global state that outlives a call. The lambda sets it in one of two ways just
    // before the fit, and the fit must neither react to the old entry nor leave it standing.
    auto run = [&](bool stale) {
        LM_State_Vector sv = Free_State(3);
        LM_Conditions cond = Conditions(3);
        if (stale) Set_Error_Msg(1, "an earlier failure");
        else Clear_Error();
        float chi2;
        std::string text;
        LM_DIF(lin.model(), 20, cond, sv, chi2, text);
        EXPECT_FALSE(cond.singular);
        EXPECT_EQ(Lib_Error.ierr, 0);
        return std::make_pair(sv, text);
    };
    const auto a = run(false), b = run(true);
    // Bit patterns are compared because a tolerance could hide a run that took a slightly
    // different path.
    EXPECT_EQ(Bits(a.first.value), Bits(b.first.value));
    EXPECT_EQ(Bits(a.first.sigma), Bits(b.first.sigma));
    EXPECT_EQ(a.second, b.second);
}

TEST(LMDif, ModelStoppingAtTheStartPoint) {
    // The loop value counts the calls made by LM_Core, so the stop comes one later in the model's
    // own count: 1 means call 2, 2 means call 3.
    for (int stop_at : {1, 2}) {  // the start point, or the first Jacobian column
        int calls = 0;
        LM_Model model = [&](int32_t m, int32_t, Vec_View<const float>, Vec_View<float> f, int32_t& iflag) {
            for (int i = 1; i <= m; ++i) f(i) = 2.0f;
            // LM_DIF's own start call is number 1; LM_Core's is number 2
            if (++calls == stop_at + 1) iflag = -1;
        };
        LM_State_Vector sv = Free_State(2);
        sv.sigma = {7.0f, 7.0f};
        LM_Conditions cond = Conditions(2);
        float chi2;
        // Preset so that the empty text checked below must come from LM_DIF clearing it.
        std::string text = "old";
        std::vector<float> res(4, -1.0f);
        LM_DIF(model, 4, cond, sv, chi2, text, Vec_View<float>(res));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(cond.converged);
        // Four residuals of 2 give a sum of squares of 16, divided by 4 observations less 2
        // parameters: 8.
        EXPECT_FLOAT_EQ(chi2, 16.0f / 2.0f);  // from the residuals returned
        EXPECT_EQ(sv.value, std::vector<float>(2, 0.5f));
        // A stopped fit computes no standard deviations and leaves those of the caller in place,
        // here the 7 set above.
        EXPECT_EQ(sv.sigma, std::vector<float>(2, 7.0f));
        EXPECT_EQ(res, std::vector<float>(4, 2.0f));
    }
}

// The Jacobian's columns given at once (LM_Columns) in place of the model's
// calls with iflag 2: the same fit to the bit, the model asked at the same
// points in the same order, on problems of the published test set, and a
// model that stops the fit at a column of a later Jacobian (the columns
// before it written, that one and the later ones left as they were).
TEST(LMDif, ColumnsAtOnceGiveTheSameFit) {
    // stop_at counts from LM_DIF's own start call. For bard with three parameters, calls 1 and 2
    // are the two start calls and 3 to 5 the first Jacobian, so 4 is its second column. For
    // kowalik with four parameters the first Jacobian takes calls 3 to 6 and the first trial is
    // call 7, so 9 is the second column of the next Jacobian once that trial is accepted.
    struct Case {
        std::string problem;
        std::vector<float> start;  // the published start point
        int stop_at;               // the call of the model that sets iflag -1 (0: none)
    };
    const std::vector<Case> cases = {{"bard", {1, 1, 1}, 0},
                                     {"kowalik", {0.25f, 0.39f, 0.415f, 0.39f}, 0},
                                     {"box3d", {0, 10, 20}, 0},
                                     {"helical", {-1, 0, 0}, 0},
                                     {"kowalik", {0.25f, 0.39f, 0.415f, 0.39f}, 9},
                                     {"bard", {1, 1, 1}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem + " stop at " + std::to_string(c.stop_at));
        lsq_test::Problem q;
        ASSERT_TRUE(lsq_test::Find(c.problem, q));
        struct Out {
            // Keeping the full list of points compares the number and the order of the calls as
            // well as their places.
            std::vector<std::vector<float>> points;  // every point the model was asked at
            std::vector<float> value, sigma, residuals;
            Matrix<float> curv;
            float chi2 = 0;
            std::string text;
        };
        auto fit = [&](bool at_once) {
            Out o;
            // Local to one fit, so both fits count from zero and stop at the same call.
            int calls = 0;
            LM_Model model = [&](int32_t m, int32_t n, Vec_View<const float> x, Vec_View<float> f, int32_t& iflag) {
                o.points.push_back(x.to_vector());
                lsq_test::Residuals<float>(c.problem, m, x, f);
                (void)n;
                if (++calls == c.stop_at) iflag = -1;
            };
            // the columns by the model's own calls, each point built as the
            // minimiser builds it
            const LM_Columns columns = [&](int32_t m, int32_t n, Vec_View<const float> x, Vec_View<const float> h,
                                           Mat_View<float> fjac, int32_t& iflag) -> int32_t {
                std::vector<float> xj = x.to_vector(), f(static_cast<std::size_t>(m));
                for (int32_t j = 1; j <= n; ++j) {
                    xj[static_cast<std::size_t>(j - 1)] = x(j) + h(j);
                    int32_t flag = 2;
                    model(m, n, Vec_View<const float>(xj), Vec_View<float>(f), flag);
                    // Put back from x(j) and not by subtracting h(j), since adding and subtracting
                    // in float need not return the old value and the following columns would then
                    // be taken at a shifted point.
                    xj[static_cast<std::size_t>(j - 1)] = x(j);
                    // Tested before the copy, so the column of the stopping call is not written.
                    // With a stop at column 2 the result is 1 and fjac holds column 1 alone.
                    if (flag < 0) {
                        iflag = flag;
                        return j - 1;
                    }
                    for (int32_t i = 1; i <= m; ++i) fjac(i, j) = f[static_cast<std::size_t>(i - 1)];
                }
                return n;
            };
            LM_State_Vector sv = Free_State(q.n);
            sv.value = c.start;
            LM_Conditions cond = Conditions(q.n, 1.0e-7f);
            o.residuals.assign(static_cast<std::size_t>(q.m), -1.0f);
            // The matrix is global. Emptied before each fit, it cannot carry the result of the
            // previous fit into the comparison when a fit stops before computing its own.
            CURVATURE_MATRIX = Matrix<float>();
            // The null pointer stands for no listing and the 1 for one residual per observation.
            // The last argument chooses between the model's own calls and the callback.
            LM_DIF(model, q.m, cond, sv, o.chi2, o.text, Vec_View<float>(o.residuals), nullptr, 1,
                   at_once ? &columns : nullptr);
            o.value = sv.value;
            o.sigma = sv.sigma;
            o.curv = CURVATURE_MATRIX;
            return o;
        };
        const Out one = fit(false), once = fit(true);
        EXPECT_EQ(once.points, one.points);
        EXPECT_EQ(Bits(once.value), Bits(one.value));
        EXPECT_EQ(Bits(once.sigma), Bits(one.sigma));
        EXPECT_EQ(Bits(once.residuals), Bits(one.residuals));
        EXPECT_EQ(Bits(once.curv), Bits(one.curv));
        EXPECT_EQ(std::bit_cast<uint32_t>(once.chi2), std::bit_cast<uint32_t>(one.chi2));
        EXPECT_EQ(once.text, one.text);
        // A stopped fit has no convergence text to look for; for those cases the equality of the
        // two runs is the whole test.
        if (c.stop_at == 0) {
            EXPECT_NE(one.text.find("Convergence"), std::string::npos) << one.text;
        }
    }
}

TEST(LMDif, SeveralResidualsPerObservation) {
    // 20 observations of two residuals each against the same 40 residuals
    // given as 40 observations: the same fit, the same standard deviations
    // (one Jacobian), costs over 20 - 3 and 40 - 3
    const int nobs = 20, n = 3;
    // Both fits work on these 40 rows; just the way they are counted differs.
    Linear lin(2 * nobs, n, 0.05f);
    std::vector<int32_t> seen;
    const LM_Model inner = lin.model();
    LM_Model model = [&](int32_t m, int32_t nn, Vec_View<const float> b, Vec_View<float> f, int32_t& iflag) {
        // Records the m the model is called with. It must be the number of residuals, 40, also
        // when the driver was told 20 observations with two each.
        seen.push_back(m);
        inner(m, nn, b, f, iflag);
    };
    struct Run {
        LM_State_Vector sv;
        LM_Conditions cond;
        float chi2 = 0;
        std::string text;
        std::vector<float> res;
    };
    auto fit = [&](int32_t m, int32_t components) {
        Run r{Free_State(n), Conditions(n), 0.0f, "", std::vector<float>(2 * nobs, -1.0f)};
        seen.clear();
        LM_DIF(model, m, r.cond, r.sv, r.chi2, r.text, Vec_View<float>(r.res), nullptr, components);
        for (int32_t v : seen) EXPECT_EQ(v, 2 * nobs);
        EXPECT_FALSE(seen.empty());
        return r;
    };
    const Run flat = fit(2 * nobs, 1), pairs = fit(nobs, 2);
    ASSERT_TRUE(pairs.cond.converged) << pairs.text;
    EXPECT_EQ(Bits(pairs.sv.value), Bits(flat.sv.value));
    // The standard deviations agree to the bit although the costs do not, so the number of
    // observations has no part in sigma in this driver.
    EXPECT_EQ(Bits(pairs.sv.sigma), Bits(flat.sv.sigma));
    EXPECT_EQ(Bits(pairs.res), Bits(flat.res));
    double s = 0, s0 = 0;
    std::vector<float> f0(2 * nobs);
    std::vector<float> start(n, 0.5f);
    int32_t iflag = 1;
    inner(2 * nobs, n, Vec_View<const float>(start), Vec_View<float>(f0), iflag);
    for (int i = 0; i < 2 * nobs; ++i) {
        s += double(pairs.res[i]) * pairs.res[i];
        s0 += double(f0[i]) * f0[i];
    }
    // The same sum of squares s is divided by 20 - 3 = 17 for the pairs and by 40 - 3 = 37 for the
    // flat run.
    EXPECT_NEAR(pairs.chi2, s / (nobs - n), 1e-5 * s / (nobs - n));
    EXPECT_NEAR(flat.chi2, s / (2 * nobs - n), 1e-5 * s / (2 * nobs - n));
    // the start cost of the text counts observations as well
    auto start_cost = [](const std::string& text) { return std::stod(text.substr(13, 12)); };
    ASSERT_EQ(pairs.text.rfind("Initial Chi2:", 0), 0u) << pairs.text;
    EXPECT_NEAR(start_cost(pairs.text), s0 / (nobs - n), 1e-4 * s0 / (nobs - n)) << pairs.text;
    EXPECT_NEAR(start_cost(flat.text), s0 / (2 * nobs - n), 1e-4 * s0 / (2 * nobs - n)) << flat.text;
    // From character 25 on, past the cost, the two texts must be the same.
    EXPECT_EQ(pairs.text.substr(25), flat.text.substr(25));

    // improper: fewer observations than parameters (even with enough
    // residuals), no residual per observation, more residuals than an
    // int32_t counts; the model is never called
    struct Case {
        int32_t m, components;
        const char* text;
    };
    // In the first case 2 * 2 = 4 residuals would be enough for three parameters, but 2
    // observations are not. In the last, 2^30 * 4 = 2^32 goes beyond the int32_t limit of 2^31 - 1
    // and would wrap to 0 in 32 bits. Its count has ten digits and the field holds five, so
    // asterisks are printed.
    const Case cases[] = {
        {2, 2,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     3, number of "
         "observations:     2, tolerance:  0.0000010"},
        {20, 0,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     3, number of "
         "observations:    20, tolerance:  0.0000010"},
        {1 << 30, 4,
         "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     3, number of "
         "observations: *****, tolerance:  0.0000010"},
    };
    for (const Case& c : cases) {
        LM_State_Vector sv = Free_State(n);
        LM_Conditions cond = Conditions(n);
        float chi2 = 0;
        std::string text;
        seen.clear();
        LM_DIF(model, c.m, cond, sv, chi2, text, {}, nullptr, c.components);
        EXPECT_EQ(text, c.text) << c.m << " " << c.components;
        EXPECT_EQ(chi2, 1.0e35f);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(sv.value, std::vector<float>(n, 0.5f));
    }
}

TEST(LMDif, TiedParametersWithFactors) {
    // p1 = v1, p2 = 2 v1 (factor 2 of the same free variable), p3 fixed, p4 = v2
    Linear lin(30, 2);
    LM_State_Vector sv;
    sv.Resize(4);
    sv.tied = true;
    // The second value starts at twice the first, and its factor is 2, so it keeps that ratio
    // during the fit. The 9 belongs to the fixed variable and has to come back unchanged.
    sv.value = {0.5f, 1.0f, 9.0f, 0.5f};
    // In a tied state a code is the number of the free parameter that moves the variable, 0
    // meaning fixed. Two free parameters drive three variables here, so nfree is 2.
    sv.code = {1, 1, 0, 2};
    sv.factor = {1.0f, 2.0f, 1.0f, 1.0f};
    sv.par_name = {"a", "b", "c", "d"};
    LM_Conditions cond = Conditions(2);
    float chi2;
    std::string text;
    LM_DIF(lin.model(), 30, cond, sv, chi2, text);
    ASSERT_TRUE(cond.converged) << text;
    EXPECT_NEAR(sv.value[0], 1.0f, 0.01f);
    EXPECT_NEAR(sv.value[3], 2.0f, 0.01f);
    // The factor multiplies the shift and not the value: new value = start + factor * (shift of
    // the free parameter).
    EXPECT_FLOAT_EQ(sv.value[1], 1.0f + 2.0f * (sv.value[0] - 0.5f));
    EXPECT_EQ(sv.value[2], 9.0f);
    EXPECT_EQ(sv.sigma[2], 0.0f);
    EXPECT_FLOAT_EQ(sv.sigma[1], 2.0f * sv.sigma[0]);
    // A free parameter takes the name of the first variable that carries its code, so "b", which
    // shares code 1 with "a", does not appear.
    EXPECT_EQ(FREE_NAMES, (std::vector<std::string>{"a", "d"}));
}

TEST(LMDif, DiagnosticListing) {
    Linear lin(10, 2);
    LM_State_Vector sv = Free_State(2);
    LM_Conditions cond = Conditions(2);
    float chi2;
    std::string text;
    std::ostringstream out;
    // The empty braces pass no residual array. Giving a stream is what turns the listing on.
    LM_DIF(lin.model(), 10, cond, sv, chi2, text, {}, &out);
    const std::string s = out.str();
    EXPECT_EQ(s.rfind("  Output pseudo-Jacobian for     2 free parameters\n\n", 0), 0u) << s;
    EXPECT_NE(s.find("  Maxvalue of Correl before inversion:      1.000    \n"), std::string::npos) << s;
    EXPECT_NE(s.find("  Variances for     2 free parameters\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Thread independence

#ifdef _OPENMP
TEST(LMDrivers, ResultsDoNotDependOnThreads) {
    // Large enough to give the linear algebra loops real work: 300 residuals and 40 parameters.
    Linear lin(300, 40, 0.2f);
    struct Out {
        std::vector<float> value, sigma;
        Matrix<float> curv, corr;
        float chi2;
        std::string text;
    };
    auto dif = [&]() {
        LM_State_Vector sv = Free_State(40);
        LM_Conditions cond = Conditions(40);
        Out o;
        LM_DIF(lin.model(), 300, cond, sv, o.chi2, o.text);
        o.value = sv.value;
        o.sigma = sv.sigma;
        // CURVATURE_MATRIX and CORRELATION_MATRIX are overwritten by the next fit, so they are
        // copied right away, on the thread that ran the fit.
        o.curv = CURVATURE_MATRIX;
        o.corr = CORRELATION_MATRIX;
        return o;
    };
    auto difv = [&]() {
        std::vector<float> x(40, 0.5f), sx(40);
        LM_Conditions cond = Conditions(40);
        Out o;
        LM_DIFV(lin.model(), 300, cond, Vec_View<float>(x), Vec_View<float>(sx), o.chi2, o.text);
        o.value = x;
        o.sigma = sx;
        o.curv = CURVATURE_MATRIX;
        o.corr = CORRELATION_MATRIX;
        return o;
    };
    // The comparison is exact to the bit. A sum whose order depends on the number of threads would
    // round differently and show up here.
    auto same = [](const Out& a, const Out& b) {
        EXPECT_EQ(Bits(a.value), Bits(b.value));
        EXPECT_EQ(Bits(a.sigma), Bits(b.sigma));
        EXPECT_EQ(Bits(a.curv), Bits(b.curv));
        EXPECT_EQ(Bits(a.corr), Bits(b.corr));
        EXPECT_EQ(std::bit_cast<uint32_t>(a.chi2), std::bit_cast<uint32_t>(b.chi2));
        EXPECT_EQ(a.text, b.text);
    };
    // Every loop that can split does, however small (a share of 0).
    const vtlo_test::Thread_Share_Scope share(0);
    // The thread count is a setting that outlasts the test, so it is saved here and put back once
    // the fits are done.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const Out d1 = dif(), v1 = difv();
    omp_set_num_threads(4);
    const Out d4 = dif(), v4 = difv();
    Out dn, vn;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            // Run by one thread of a team of two while the other waits at the end of the single
            // block. This covers a caller that is already inside a parallel region; dn and vn are
            // shared but written by that one thread.
            dn = dif();
            vn = difv();
        }
    }
    omp_set_num_threads(saved);
    same(d1, d4);
    same(d1, dn);
    same(v1, v4);
    same(v1, vn);
    // Makes sure that the runs compared were complete fits and not equal refusals.
    EXPECT_TRUE(d1.text.find("Convergence reached") != std::string::npos) << d1.text;
}
#endif

// ---------------------------------------------------------------------------
// LM_DIFV

TEST(LMDifv, WellConditionedFitAndScaling) {
    // Uniform noise of width 5 has a variance of 25 / 12, about 2.1, so chi2 comes out above 1;
    // with width 0.01 it is far below.
    for (float noise : {0.01f, 5.0f}) {  // chi2 below and above 1
        Linear lin(25, 3, noise);
        // sx has two entries more than there are parameters and starts at -1, to show below that
        // the surplus is set to 0.
        std::vector<float> x(3, 0.5f), sx(5, -1.0f);
        LM_Conditions cond = Conditions(3);
        float chi2;
        std::string text;
        Clear_Error();
        LM_DIFV(lin.model(), 25, cond, Vec_View<float>(x), Vec_View<float>(sx), chi2, text);
        // The text begins with the regularisation value even when none was needed; it then reads
        // 0.0000.
        EXPECT_EQ(text.rfind("Tikhonov regularization:  0.0000 ", 0), 0u) << text;
        EXPECT_FALSE(cond.singular);
        // S from the curvature in double; sx = sqrt(S(i,i) max(chi2, 1))
        Matrix<float> c = CURVATURE_MATRIX;
        double a[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] = c(i + 1, j + 1);
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        // The first diagonal entry of the inverse: its 2 x 2 minor over the determinant.
        const double s11 = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
        // LM_DIFV enlarges the variances by chi2 when the fit is worse than expected, but does not
        // shrink them for a chi2 below 1.
        const double scale = std::max<double>(chi2, 1.0);
        EXPECT_NEAR(sx[0], std::sqrt(s11 * scale), 1e-4 * std::sqrt(s11 * scale));
        if (noise < 1.0f) {
            EXPECT_LT(chi2, 1.0f);
        }
        EXPECT_EQ(sx[3], 0.0f);
        EXPECT_EQ(sx[4], 0.0f);
        EXPECT_FLOAT_EQ(CORRELATION_MATRIX(1, 1), 1.0f);
    }
}

TEST(LMDifv, DuplicateColumnsAreRegularisedOnce) {
    // f_i = a_i (x1 + x2) - y_i: two identical columns, entries of order 1
    LM_Model dup = [](int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> f, int32_t&) {
        for (int i = 1; i <= m; ++i) {
            // The coefficient runs through 0.5, 0.75, 1, 1.25 and 1.5. It multiplies both
            // parameters, so the data fix their sum, close to 2, and leave the difference open.
            const float a = 0.5f + 0.25f * static_cast<float>(i % 5);
            f(i) = a * (x(1) + x(2)) - (a * 2.0f + 0.01f * static_cast<float>(i % 3));
        }
    };
    std::vector<float> x = {0.5f, 0.5f}, sx(2);
    LM_Conditions cond = Conditions(2);
    float chi2;
    std::string text;
    LM_DIFV(dup, 10, cond, Vec_View<float>(x), Vec_View<float>(sx), chi2, text);
    EXPECT_TRUE(cond.singular);
    // The matrix counts as singular, yet ierr is 0 because the regularisation succeeded. The
    // message alone reports it, so a caller must look at cond.singular or the message and not at
    // ierr.
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(Lib_Error.msg,
              "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
    EXPECT_TRUE(std::isfinite(sx[0]) && std::isfinite(sx[1]));
    EXPECT_LT(sx[0], 99999.0f);
    // lambda = 1e-6 w_max, w_max = 2 C(1,1) of the unregularised curvature (2 s)
    const std::string lead = "Tikhonov regularization:";
    ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
    const float lambda = std::stof(text.substr(lead.size(), 12));
    // Two equal columns give s * [[1, 1], [1, 1]] with the eigenvalues 2 s and 0, so the trace
    // equals w_max. Here s is the sum of a^2 over ten rows, 2 * 5.625 = 11.25, so w_max is 22.5
    // and lambda about 2.25e-5. The tolerance leaves room for the digits lost in printing.
    EXPECT_NEAR(lambda, 1e-6f * (CURVATURE_MATRIX(1, 1) + CURVATURE_MATRIX(2, 2)), 2e-3f * lambda);
}

TEST(LMDifv, OneFreeParameterAndImproperInput) {
    Linear lin(12, 1, 0.05f);
    std::vector<float> x(1, 0.5f), sx(1);
    LM_Conditions cond = Conditions(1);
    float chi2;
    std::string text;
    LM_DIFV(lin.model(), 12, cond, Vec_View<float>(x), Vec_View<float>(sx), chi2, text);
    EXPECT_FALSE(cond.singular);
    // The reciprocal curvature times max(1, chi2); the factor 1 / 1.0001 seen with LM_DIF does not
    // occur here.
    const double s = 1.0 / CURVATURE_MATRIX(1, 1) * std::max(1.0f, chi2);
    EXPECT_NEAR(sx[0], std::sqrt(s), 1e-6 * std::sqrt(s));
    // improper input: only the text, chi2 and converged
    std::vector<float> x2 = {1.0f, 2.0f}, sx2 = {3.0f, 4.0f};
    LM_Conditions c2 = Conditions(2);
    // One observation for two parameters. The text gives the numbers of this call, not the 12 rows
    // of lin.
    LM_DIFV(lin.model(), 1, c2, Vec_View<float>(x2), Vec_View<float>(sx2), chi2, text);
    EXPECT_EQ(text,
              "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     2, number "
              "of observations:     1, tolerance:  0.0000010");
    EXPECT_EQ(chi2, 1.0e35f);
    EXPECT_EQ(x2, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(sx2, (std::vector<float>{3.0f, 4.0f}));
}

// ---------------------------------------------------------------------------
// Singular value decomposition

TEST(SVD, DiagonalExampleAndSpecialShapes) {
    // SVDCMP splits A into U W V^T and overwrites A with U. The singular values are not negative,
    // so the sign of -2 has to move into U or V: (-1) * 2 * 1 = -2 and (-1) * 3 * (-1) = 3. They
    // come in the order 2, 3, so callers cannot count on the largest being first.
    float a[2][2] = {{-2.0f, 0.0f}, {0.0f, 3.0f}};
    float w[2], v[2][2];
    Clear_Error();
    SVDCMP(Mat_View<float>(a), Vec_View<float>(w, 2), Mat_View<float>(v));
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(w[0], 2.0f);
    EXPECT_EQ(w[1], 3.0f);
    EXPECT_EQ(a[0][0], -1.0f);
    EXPECT_EQ(a[1][1], -1.0f);
    EXPECT_EQ(a[0][1], 0.0f);
    EXPECT_EQ(v[0][0], 1.0f);
    EXPECT_EQ(v[1][1], -1.0f);
    EXPECT_EQ(v[0][1], 0.0f);

    // zero 3 x 2: w 0, V the identity, U the first columns of the identity
    Matrix<float> z(3, 2, 0.0f), vz(2, 2, 5.0f);
    // The outputs are filled with 5 beforehand, so the zeros and the identity below must have been
    // written.
    std::vector<float> wz(2, 5.0f);
    SVDCMP(z.view(), Vec_View<float>(wz), vz.view());
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(wz, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(vz, Matrix<float>::identity(2));
    Matrix<float> u_expected(3, 2, 0.0f);
    u_expected(1, 1) = u_expected(2, 2) = 1.0f;
    EXPECT_EQ(z, u_expected);

    // m < n: no error, A rebuilt
    Matrix<float> b(2, 3);
    const float bv[6] = {1, 2, 3, 4, 5, 7};
    // Fills row by row: i = 4 goes to row 4 / 3 + 1 = 2 and column 4 % 3 + 1 = 2, the value 5.
    for (int i = 0; i < 6; ++i) b(i / 3 + 1, i % 3 + 1) = bv[i];
    // Works on a copy, since SVDCMP destroys its input and b is needed for the comparison.
    Matrix<float> bu = b, bvv(3, 3);
    std::vector<float> bw(3);
    SVDCMP(bu.view(), Vec_View<float>(bw), bvv.view());
    EXPECT_EQ(Lib_Error.ierr, 0);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            float s = 0;
            // The sum runs over three singular values although the rank is at most 2, because w
            // and the columns of U follow the number of columns. V is read as (j, k) since its
            // transpose enters the product.
            for (int k = 1; k <= 3; ++k) s += bu(i, k) * bw[k - 1] * bvv(j, k);
            EXPECT_NEAR(s, b(i, j), 1e-5f);
        }

    // n = 0
    Matrix<float> e(0, 0), ev(0, 0);
    std::vector<float> ew;
    SVDCMP(e.view(), Vec_View<float>(ew), ev.view());
    EXPECT_EQ(Lib_Error.ierr, 0);
}

TEST(SVD, FailureMessagesAndRank) {
    // V of the wrong shape or w too short: dimension message, w and V zeroed, A unchanged
    for (int variant = 0; variant < 2; ++variant) {
        // Variant 0 gives V three columns where two are needed; variant 1 has a proper V but room
        // for one singular value instead of two.
        Matrix<float> a(3, 2, 1.5f), a0 = a;
        Matrix<float> v(2, variant == 0 ? 3 : 2, 9.0f);
        std::vector<float> w(variant == 0 ? 2 : 1, 9.0f);
        Clear_Error();
        SVDCMP(a.view(), Vec_View<float>(w), v.view());
        EXPECT_EQ(Lib_Error.ierr, 1);
        // The blank at the end belongs to the message.
        EXPECT_EQ(Lib_Error.msg, "MATHS@SVDCMP: Physical dimensions of arguments are not compatible ");
        EXPECT_EQ(a, a0);
        for (float x : w) EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(v, Matrix<float>(2, variant == 0 ? 3 : 2, 0.0f));
    }
    // a NaN: the QR phase meets a non-finite shift and stops with the convergence message
    Matrix<float> nan(2, 2, 1.0f), vn(2, 2);
    nan(1, 2) = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> wn(2);
    Clear_Error();
    SVDCMP(nan.view(), Vec_View<float>(wn), vn.view());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "MATHS@SVDCMP: convergence not reached in SVD! ");

    const float d[2][2] = {{-2.0f, 0.0f}, {0.0f, 3.0f}};
    Clear_Error();
    // The rank is the number of singular values strictly above the tolerance. They are 2 and 3, so
    // a tolerance of 2 leaves just the 3, while 1 and -1 let both count.
    EXPECT_EQ(SVD_RANK(Mat_View<const float>(&d[0][0], 2, 2, 2), 2.0f), 1);
    EXPECT_EQ(SVD_RANK(Mat_View<const float>(&d[0][0], 2, 2, 2), 1.0f), 2);
    EXPECT_EQ(SVD_RANK(Mat_View<const float>(&d[0][0], 2, 2, 2), -1.0f), 2);
    // The decomposition overwrites its matrix, but SVD_RANK leaves the caller's matrix as it was.
    EXPECT_EQ(d[0][0], -2.0f);
    Set_Error_Msg(1, "stale");
    // An error that is already set makes SVD_RANK return 0 and keeps the old message, so the error
    // state has to be cleared before the call for the rank to mean anything. LM_DIF, in contrast,
    // disregards an earlier error.
    EXPECT_EQ(SVD_RANK(Mat_View<const float>(&d[0][0], 2, 2, 2), 1.0f), 0);
    EXPECT_EQ(Lib_Error.msg, "stale");
    // Removes the entry so that it does not reach the tests that follow.
    Clear_Error();
}

// ---------------------------------------------------------------------------
// Upper triangle, box limits, weighted chi-square, code compaction

TEST(UpperTriangle, Shapes) {
    Matrix<float> a(4, 3);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 3; ++j) a(i, j) = static_cast<float>(10 * i + j);
    // larger than n x n
    const Matrix<float> t2 = UPPER_TRIANGLE_R(a.view(), 2);
    // The vector behind the view is a temporary. It lives until the end of the full expression,
    // long enough for the comparison.
    EXPECT_EQ(t2, (Matrix<float>(Mat_View<const float>(std::vector<float>{11, 12, 0, 22}.data(), 2, 2, 2))));
    // smaller: columns beyond min(r, c) stay 0
    const Matrix<float> t5 = UPPER_TRIANGLE_R(a.view(), 5);
    // The source is 4 x 3, so three columns can be filled: the last copied diagonal entry is 33,
    // and row and column 4 and 5 remain 0.
    EXPECT_EQ(t5(3, 3), 33.0f);
    EXPECT_EQ(t5(1, 4), 0.0f);
    EXPECT_EQ(t5(4, 4), 0.0f);
    EXPECT_EQ(t5(2, 1), 0.0f);
    // strided: every second row
    Mat_View<const float> rows13(a.data(), 2, 3, 2 * 3, 1);
    // The view steps 6 floats from row to row, two rows of three, so its second row is row 3 of a
    // and ts(2, 2) is 32.
    const Matrix<float> ts = UPPER_TRIANGLE_R(rows13, 2);
    EXPECT_EQ(ts(1, 2), 12.0f);
    EXPECT_EQ(ts(2, 2), 32.0f);
    // n <= 0
    EXPECT_EQ(UPPER_TRIANGLE_R(a.view(), 0).rows(), 0);
    EXPECT_EQ(UPPER_TRIANGLE_R(a.view(), -2).rows(), 0);
    // NaN and -0 bit for bit; 1 x 1 with n = 3
    Matrix<float> s(1, 1, -0.0f);
    const Matrix<float> t1 = UPPER_TRIANGLE_R(s.view(), 3);
    // Compared as bits because -0.0f == 0.0f holds, so an ordinary comparison would miss a lost
    // sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(t1(1, 1)), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(t1(3, 3), 0.0f);
    // A NaN with a recognisable payload: the entries have to be copied, not passed through
    // arithmetic that might change those bits.
    const float qnan = std::bit_cast<float>(0x7fc01234u);
    a(1, 2) = qnan;
    EXPECT_EQ(std::bit_cast<uint32_t>(UPPER_TRIANGLE_R(a.view(), 2)(1, 2)), 0x7fc01234u);
    Matrix<int32_t> ai(2, 2, 3);
    const Matrix<int32_t> ti = UPPER_TRIANGLE_I(ai.view(), 2);
    EXPECT_EQ(ti(2, 1), 0);
    EXPECT_EQ(ti(1, 2), 3);
}

TEST(BoxLimits, ResetKeptAndNames) {
    struct Case {
        float start, current;
        bool reset;
    };
    // A parameter is reset when its change relative to the start value exceeds 0.01 * boxp, here
    // 0.1: 0.3 / 2 = 0.15 is too much, 0.1 / 2 = 0.05 is not. The sign of the start value makes no
    // difference. A start value of 1e-8 is too close to zero for such a ratio, and the parameter
    // keeps its 5.
    const Case cases[] = {{2.0f, 2.3f, true}, {-2.0f, -2.3f, true}, {2.0f, 2.1f, false}, {1e-8f, 5.0f, false}};
    for (const Case& c : cases) {
        LM_State_Vector sv = Free_State(1, c.start);
        LM_Conditions cond;
        cond.boxp = 10.0f;
        // FREE_NAMES is global and is changed by the call, so it is set afresh for each case.
        FREE_NAMES = {"p1"};
        std::vector<float> x = {c.current}, g = {4.0f};
        // Starts at 7 so that both outcomes, -1 for a reset and 0 for none, have to be written by
        // the routine.
        int32_t status = 7;
        APPLY_BOX_LIMITS(Vec_View<float>(x), Vec_View<float>(g), status, cond, sv);
        EXPECT_EQ(status, c.reset ? -1 : 0) << c.start << " " << c.current;
        EXPECT_EQ(x[0], c.reset ? c.start : c.current);
        // The entry of g that belongs to a reset parameter is set to 0 along with it.
        EXPECT_EQ(g[0], c.reset ? 0.0f : 4.0f);
        EXPECT_EQ(FREE_NAMES[0], c.reset ? "p1-*" : "p1");
    }
    // equality of the ratio with 0.01 boxp (in float) does not reset
    {
        LM_State_Vector sv = Free_State(1, 1.0f);
        LM_Conditions cond;
        // The change is 0.5 and the limit 0.01 * 50. The float 0.01 lies slightly below 0.01, but
        // the product rounds to exactly 0.5; worked out in double it would stay just under 0.5 and
        // the parameter would be reset.
        cond.boxp = 50.0f;
        std::vector<float> x = {1.5f}, g = {1.0f};
        int32_t status = 7;
        APPLY_BOX_LIMITS(Vec_View<float>(x), Vec_View<float>(g), status, cond, sv);
        EXPECT_EQ(status, 0);
    }
    // names of 39 and 40 characters: the suffix is cut to fit 40
    for (int len : {39, 40}) {
        LM_State_Vector sv = Free_State(1, 2.0f);
        LM_Conditions cond;
        cond.boxp = 10.0f;
        FREE_NAMES = {std::string(static_cast<std::size_t>(len), 'n')};
        std::vector<float> x = {3.0f}, g = {1.0f};
        int32_t status;
        APPLY_BOX_LIMITS(Vec_View<float>(x), Vec_View<float>(g), status, cond, sv);
        // The suffix is "-*". At 39 characters there is room for the dash alone, at 40 for
        // nothing, so the name of a reset parameter may look unmarked.
        EXPECT_EQ(FREE_NAMES[0], len == 39 ? std::string(39, 'n') + "-" : std::string(40, 'n'));
    }
}

TEST(WeightedChi2, Values) {
    // The sum of w (a - b)^2 is 1 * 1 + 2 * 4 + 0.5 * 4 = 11, and over 2 this gives 5.5. With a
    // count of 0 the result is 0, whatever the vectors hold.
    const float a[3] = {1, 2, 3}, w[3] = {1, 2, 0.5f}, b[3] = {0, 0, 1};
    EXPECT_FLOAT_EQ(WEIGHTED_CHI2(2, 3, Vec_View<const float>(a, 3), Vec_View<const float>(w, 3),
                                  Vec_View<const float>(b, 3)),
                    (1 + 8 + 2) / 2.0f);
    EXPECT_EQ(WEIGHTED_CHI2(2, 0, Vec_View<const float>(a, 3), Vec_View<const float>(w, 3),
                            Vec_View<const float>(b, 3)),
              0.0f);
}

TEST(CompactCodes, Cases) {
    struct Case {
        std::vector<int32_t> codes;
        std::vector<float> values;
        int32_t n;
        std::vector<int32_t> codes_after;
        std::vector<float> values_after;
        int32_t n_after;
    };
    // Codes shall run from 1 to n without gaps. In the first case 2 and 3 are free, so 5 becomes
    // 2, 4 becomes 3 and n drops to 3. In the second, the entries with code 0 take the missing 1
    // and 3, and the value 2.5 becomes 1.5. Without a gap nothing changes, not even a 0 with the
    // value -3. Empty lists set n to 0.
    const Case cases[] = {
        {{1, 4, 5}, {1, 1, 1}, 5, {1, 3, 2}, {1, 1, 1}, 3},
        {{0, 2, 0}, {0.5f, 1, 2.5f}, 3, {1, 2, 3}, {0.5f, 1, 1.5f}, 3},
        {{1, 2, 0}, {1, 1, -3}, 2, {1, 2, 0}, {1, 1, -3}, 2},
        {{}, {}, 4, {}, {}, 0},
    };
    for (const Case& c : cases) {
        // COMPACT_CODES changes codes, values and n in place, and the table is const, so the call
        // works on copies.
        std::vector<int32_t> codes = c.codes;
        std::vector<float> values = c.values;
        int32_t n = c.n;
        COMPACT_CODES(codes, values, n);
        EXPECT_EQ(codes, c.codes_after);
        EXPECT_EQ(values, c.values_after);
        EXPECT_EQ(n, c.n_after);
    }
}
