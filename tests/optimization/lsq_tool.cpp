// Drives the least-squares package for the Python comparisons with scipy and
// numpy. One command a line on standard input, one answer line each, fields
// separated by "|", numbers in full precision:
//   fit d|f <problem> <tol> <x0...>    LM_Core (double or float form):
//                                      info nfev | x | sum of squares
//   dif <problem> <tol> <x0...>        LM_DIF: text | chi2 | x | sigma |
//                                      curvature (row-major) | singular converged | ierr | msg
//   difv <problem> <tol> <x0...>       LM_DIFV: text | chi2 | x | sx | singular | ierr | msg
//   linfit m n <X row-major> <y>       LM_DIF on y = X b: x | curvature | chi2
//   linfitv m n <X row-major> <y>      LM_DIFV on y = X b from b = 0: x | sx | chi2 | singular
//   qr m n pivot <A row-major>         ipvt | rdiag | acnorm | A after
//   solve m n <A> <b> <d>              QR of A, qtb, QR_SOLVE: x | sdiag | r (n x n) before | r after | ipvt
//   lmpar m n delta par <A> <b> <d>    par | x | solves
//   svd m n <A>                        ierr | w | U | V | msg
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "optimization/vtlo_lsq_kernels.h"
#include "optimization/vtlo_optimization_lsq.h"
#include "tests/optimization/lsq_problems.h"

using namespace vtlo;

namespace {

// Each value is followed by a blank, so a field ends in one: {1, 0.5} gives "1 0.5 " and an empty
// vector an empty field. Seventeen significant digits bring a double back exactly, and float or
// int32_t values widen to double without loss.
template <class T>
std::string Join(const std::vector<T>& v) {
    std::string s;
    char buf[64];
    for (const T& e : v) {
        std::snprintf(buf, sizeof buf, "%.17g ", static_cast<double>(e));
        s += buf;
    }
    return s;
}

// Takes the next k numbers off the command's stream, so the order of the Read calls must follow
// the order of the fields on the line. Numbers are parsed as double and then narrowed to T.
template <class T>
std::vector<T> Read(std::istream& in, std::size_t k) {
    std::vector<T> v(k);
    for (auto& e : v) {
        double d;
        in >> d;
        e = static_cast<T>(d);
    }
    return v;
}

// Walks the 1-based indices row by row, so the output is row-major however the matrix is stored: a
// 2 x 2 gives a(1,1), a(1,2), a(2,1), a(2,2).
std::vector<float> Block(const Matrix<float>& a) {
    std::vector<float> v;
    for (int i = 1; i <= a.rows(); ++i)
        for (int j = 1; j <= a.cols(); ++j) v.push_back(a(i, j));
    return v;
}

// x comes in by value and the solver works on it through a view, so the same vector is the start
// point and, after the call, the solution that is printed.
template <class T>
void Fit(const lsq_test::Problem& p, T tol, std::vector<T> x) {
    auto model = [&](int m, int, Vec_View<const T> xv, Vec_View<T> f, int&) {
        lsq_test::Residuals<T>(p.name, m, xv, f);
    };
    // These vectors own the storage behind the views handed to LM_Core, so they must live until
    // the results are printed.
    std::vector<T> fv(p.m), fj(static_cast<std::size_t>(p.m * p.n));
    std::vector<int32_t> ip(p.n);
    int info = 0, nfev = 0;
    // The evaluation limit is the one the dif branch puts in cond.maxfun: 200 * (n + 1), which is
    // 600 for two parameters.
    lsq_detail::LM_Core<T>(model, p.m, p.n, Vec_View<T>(x), Vec_View<T>(fv), tol, tol, T(0), 200 * (p.n + 1), T(0),
                           1, T(100), 0, info, nfev, Mat_View<T>(fj.data(), p.m, p.n, 1, p.m), Vec_View<int32_t>(ip));
    // The sum is taken from the residuals the solver leaves in fv and is accumulated in T, so the
    // float form shows float rounding.
    T s = T(0);
    for (T f : fv) s += f * f;
    std::cout << info << ' ' << nfev << '|' << Join(x) << '|' << Join(std::vector<T>{s}) << '\n';
}

// The lambda holds its own copy of p, because the returned model is used after this function has
// ended. The error argument is never set, so the model itself never reports a failure.
LM_Model Problem_Model(const lsq_test::Problem& p) {
    return [p](int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> f, int32_t&) {
        lsq_test::Residuals<float>(p.name, m, x, f);
    };
}

}  // namespace

// An unknown problem name ends the whole run with exit code 2, while an unknown command gets an
// answer line and the loop goes on. A blank line gets no answer, so a caller must not wait for
// one.
int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        // A fresh stream for each line keeps surplus fields or a failed read from spilling into
        // the next command.
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "fit") {
            std::string prec, name;
            double tol;
            in >> prec >> name >> tol;
            lsq_test::Problem p;
            if (!lsq_test::Find(name, p)) return 2;
            // Any precision word other than "d" selects the float form.
            if (prec == "d")
                Fit<double>(p, tol, Read<double>(in, p.n));
            else
                Fit<float>(p, static_cast<float>(tol), Read<float>(in, p.n));
        } else if (cmd == "dif" || cmd == "difv") {
            std::string name;
            double tol;
            in >> name >> tol;
            lsq_test::Problem p;
            if (!lsq_test::Find(name, p)) return 2;
            std::vector<float> x = Read<float>(in, p.n);
            LM_Conditions cond;
            cond.nfree = p.n;
            cond.tol = static_cast<float>(tol);
            cond.maxfun = 200 * (p.n + 1);
            float chi2 = 0;
            std::string text;
            // Lib_Error outlives a single command, so it is cleared here; otherwise the ierr and
            // msg printed below could stem from an earlier line.
            Clear_Error();
            if (cmd == "dif") {
                LM_State_Vector sv;
                sv.Resize(p.n);
                // Every parameter gets code 1, in step with cond.nfree = p.n, and the names run
                // x1, x2 and so on.
                for (int k = 0; k < p.n; ++k) {
                    sv.value[k] = x[k];
                    sv.code[k] = 1;
                    sv.par_name[k] = "x" + std::to_string(k + 1);
                }
                LM_DIF(Problem_Model(p), p.m, cond, sv, chi2, text);
                // CURVATURE_MATRIX is not an argument of LM_DIF but shared state, so it has to be
                // printed before another fit runs.
                std::cout << text << '|' << Join(std::vector<float>{chi2}) << '|' << Join(sv.value) << '|'
                          << Join(sv.sigma) << '|' << Join(Block(CURVATURE_MATRIX)) << '|' << cond.singular << ' '
                          << cond.converged << '|' << Lib_Error.ierr << '|' << Lib_Error.msg << '\n';
            } else {
                std::vector<float> sx(p.n);
                LM_DIFV(Problem_Model(p), p.m, cond, Vec_View<float>(x), Vec_View<float>(sx), chi2, text);
                std::cout << text << '|' << Join(std::vector<float>{chi2}) << '|' << Join(x) << '|' << Join(sx) << '|'
                          << cond.singular << '|' << Lib_Error.ierr << '|' << Lib_Error.msg << '\n';
            }
        } else if (cmd == "linfit" || cmd == "linfitv") {
            int m, n;
            in >> m >> n;
            // The declarators are evaluated from left to right, so X is read before y, as the
            // fields stand on the line. Splitting or reordering them must keep that order.
            std::vector<float> X = Read<float>(in, static_cast<std::size_t>(m * n)), y = Read<float>(in, m);
            LM_Conditions cond;
            cond.nfree = n;
            cond.tol = 1.0e-6f;
            // The model refers to X, y and n in this branch, so it must not outlive it. X is
            // row-major and zero-based while b and f count from 1: with n = 2, the element for i =
            // 2, j = 1 is X[2].
            LM_Model model = [&](int32_t mm, int32_t nn, Vec_View<const float> b, Vec_View<float> f, int32_t&) {
                for (int i = 1; i <= mm; ++i) {
                    float s = 0;
                    for (int j = 1; j <= nn; ++j) s += X[(i - 1) * n + (j - 1)] * b(j);
                    f(i) = s - y[i - 1];
                }
            };
            float chi2 = 0;
            std::string text;
            if (cmd == "linfit") {
                LM_State_Vector sv;
                sv.Resize(n);
                for (int k = 0; k < n; ++k) sv.code[k] = 1;
                LM_DIF(model, m, cond, sv, chi2, text);
                std::cout << Join(sv.value) << '|' << Join(Block(CURVATURE_MATRIX)) << '|'
                          << Join(std::vector<float>{chi2}) << '\n';
            } else {
                std::vector<float> b(static_cast<std::size_t>(n), 0.0f), sb(static_cast<std::size_t>(n), 0.0f);
                LM_DIFV(model, m, cond, Vec_View<float>(b), Vec_View<float>(sb), chi2, text);
                std::cout << Join(b) << '|' << Join(sb) << '|' << Join(std::vector<float>{chi2}) << '|'
                          << cond.singular << '\n';
            }
        } else if (cmd == "qr") {
            int m, n, piv;
            in >> m >> n >> piv;
            Matrix<float> a(m, n);
            std::vector<float> v = Read<float>(in, static_cast<std::size_t>(m * n));
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= n; ++j) a(i, j) = v[(i - 1) * n + (j - 1)];
            // An entry that the factorisation does not write shows up in the answer as -7.
            std::vector<int32_t> ip(n, -7);
            std::vector<float> rd(n), ac(n);
            QR_FACTORIZE(m, n, a.view(), piv != 0, Vec_View<int32_t>(ip), Vec_View<float>(rd),
                         Vec_View<float>(ac));
            std::cout << Join(ip) << '|' << Join(rd) << '|' << Join(ac) << '|' << Join(Block(a)) << '\n';
        } else if (cmd == "solve" || cmd == "lmpar") {
            int m, n;
            in >> m >> n;
            double delta = 0, par0 = 0;
            // For lmpar, delta and par stand between the sizes and the matrix, so they must be
            // taken off the stream before A.
            if (cmd == "lmpar") in >> delta >> par0;
            Matrix<float> a(m, n);
            std::vector<float> v = Read<float>(in, static_cast<std::size_t>(m * n));
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= n; ++j) a(i, j) = v[(i - 1) * n + (j - 1)];
            std::vector<float> b = Read<float>(in, m), d = Read<float>(in, n);
            std::vector<int32_t> ip(n);
            std::vector<float> rd(n), ac(n);
            QR_FACTORIZE(m, n, a.view(), true, Vec_View<int32_t>(ip), Vec_View<float>(rd), Vec_View<float>(ac));
            // Q^T b and R's diagonal in place, as the minimiser does.
            std::vector<float> wa = b, qtb(n);
            // Column j holds its Householder vector v from the diagonal down, and the step applies
            // wa -= v * (v.wa) / v(j). With v = (1.6, 0.8) and wa = (3, 4): s = 8, t = -5, and wa
            // becomes (-5, 0). A zero diagonal means no reflection and would divide by zero. The
            // loop needs m >= n, since a(j, j) is read for every j up to n.
            for (int j = 1; j <= n; ++j) {
                if (a(j, j) != 0.0f) {
                    float s = 0;
                    for (int i = j; i <= m; ++i) s += a(i, j) * wa[i - 1];
                    const float t = -s / a(j, j);
                    for (int i = j; i <= m; ++i) wa[i - 1] += a(i, j) * t;
                }
                // The diagonal slot belongs to the Householder vector until this point, so R's
                // diagonal may go in only after the update above. Later steps touch only rows
                // below j, which makes wa[j - 1] final here.
                a(j, j) = rd[j - 1];
                qtb[j - 1] = wa[j - 1];
            }
            // QR_SOLVE gets a writable view of a, so R is copied first to show what the call
            // changed.
            Matrix<float> before = a;
            // The -5 marks sdiag entries that the solver leaves unwritten.
            std::vector<float> x(n), sd(n, -5.0f);
            if (cmd == "solve") {
                QR_SOLVE(n, a.view(), Vec_View<const int32_t>(ip), Vec_View<const float>(d),
                         Vec_View<const float>(qtb), Vec_View<float>(x), Vec_View<float>(sd));
                // Only the top n rows are reported. Below the diagonal, the "before" block still
                // carries parts of the Householder vectors, not zeros, so a reader wanting R must
                // take the upper triangle.
                Matrix<float> rb(n, n), ra(n, n);
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j) {
                        rb(i, j) = before(i, j);
                        ra(i, j) = a(i, j);
                    }
                std::cout << Join(x) << '|' << Join(sd) << '|' << Join(Block(rb)) << '|' << Join(Block(ra)) << '|'
                          << Join(ip) << '\n';
            } else {
                // par goes in as the starting value and comes back as the result, and solves is
                // counted through the pointer.
                float par = static_cast<float>(par0);
                int solves = 0;
                lsq_detail::LM_Parameter<float>(n, a.view(), Vec_View<const int32_t>(ip), Vec_View<const float>(d),
                                                Vec_View<const float>(qtb), static_cast<float>(delta), par,
                                                Vec_View<float>(x), Vec_View<float>(sd), &solves);
                std::cout << Join(std::vector<float>{par}) << '|' << Join(x) << '|' << solves << '\n';
            }
        } else if (cmd == "svd") {
            int m, n;
            in >> m >> n;
            Matrix<float> a(m, n);
            std::vector<float> v = Read<float>(in, static_cast<std::size_t>(m * n));
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= n; ++j) a(i, j) = v[(i - 1) * n + (j - 1)];
            std::vector<float> w(n);
            Matrix<float> vv(n, n);
            Clear_Error();
            // a is overwritten: after the call it is printed as U, so the input matrix is no
            // longer available.
            SVDCMP(a.view(), Vec_View<float>(w), vv.view());
            std::cout << Lib_Error.ierr << '|' << Join(w) << '|' << Join(Block(a)) << '|' << Join(Block(vv)) << '|'
                      << Lib_Error.msg << '\n';
        } else if (!cmd.empty()) {
            std::cout << "unknown command\n";
        }
        // A caller that waits for an answer before sending its next command would hang if the line
        // stayed in the buffer.
        std::cout.flush();
    }
    return 0;
}
