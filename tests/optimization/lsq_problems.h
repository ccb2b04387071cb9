// The MINPACK test problems of the least-squares tests and tool, written once
// over the real type: residuals of each problem, its number of residuals and
// of variables.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "runtime/vtlo_arrays.h"

namespace lsq_test {

// Supplies the test problems by name: Problems lists them with their sizes, Find looks one up, and
// Residuals fills f at a point x. A caller sizes x with n and f with m before the call. The names
// in the list and in the branches of Residuals must match, as the string is their only link.
struct Problem {
    std::string name;
    int m = 0, n = 0;
};

inline std::vector<Problem> Problems() {
    return {{"rosenbrock", 2, 2}, {"helical", 3, 3},  {"powell", 4, 4},   {"freudenstein", 2, 2},
            {"bard", 15, 3},      {"box3d", 10, 3},   {"brown", 3, 2},    {"kowalik", 11, 4},
            {"meyer", 16, 3},     {"linear1", 10, 3}};
}

// The match is exact, case included; on a miss p keeps its old value, so the result must be tested
// before p is used.
inline bool Find(const std::string& name, Problem& p) {
    for (const Problem& q : Problems())
        if (q.name == name) {
            p = q;
            return true;
        }
    return false;
}

// Both views are indexed from 1. Only box3d and linear1 read m; the other branches write a fixed
// number of residuals, so f must hold at least the m listed. A name that matches no branch leaves
// f untouched.
template <class T>
void Residuals(const std::string& name, int m, vtlo::Vec_View<const T> x, vtlo::Vec_View<T> f) {
    using std::exp;
    using std::sqrt;
    if (name == "rosenbrock") {
        f(1) = T(10) * (x(2) - x(1) * x(1));
        f(2) = T(1) - x(1);
    } else if (name == "helical") {
        const T tpi = T(8) * std::atan(T(1));
        T t1 = x(2) >= T(0) ? T(0.25) : T(-0.25);
        // The angle is in turns. atan alone covers half the circle, so negative x(1) adds half a
        // turn: x = (-1, 0, 0) gives t1 = 0.5 and f = (-50, 0, 0). When x(1) is 0 the quarter turn
        // set above stands, and nothing is divided by zero.
        if (x(1) > T(0)) t1 = std::atan(x(2) / x(1)) / tpi;
        if (x(1) < T(0)) t1 = std::atan(x(2) / x(1)) / tpi + T(0.5);
        const T t2 = sqrt(x(1) * x(1) + x(2) * x(2));
        f(1) = T(10) * (x(3) - T(10) * t1);
        f(2) = T(10) * (t2 - T(1));
        f(3) = x(3);
    } else if (name == "powell") {
        f(1) = x(1) + T(10) * x(2);
        f(2) = sqrt(T(5)) * (x(3) - x(4));
        // The squared terms have zero gradient at the solution x = 0, so the Jacobian is singular
        // there.
        f(3) = (x(2) - T(2) * x(3)) * (x(2) - T(2) * x(3));
        f(4) = sqrt(T(10)) * (x(1) - x(4)) * (x(1) - x(4));
    } else if (name == "freudenstein") {
        // Both residuals vanish at x = (5, 4): -13 + 5 + 8 and -29 + 5 + 24.
        f(1) = T(-13) + x(1) + ((T(5) - x(2)) * x(2) - T(2)) * x(2);
        f(2) = T(-29) + x(1) + ((T(1) + x(2)) * x(2) - T(14)) * x(2);
    } else if (name == "bard") {
        static const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                     0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
        for (int i = 1; i <= 15; ++i) {
            // w is the smaller of u and v: i = 12 gives u = 12, v = 4, w = 4.
            const T u = T(i), v = T(16 - i), w = u < v ? u : v;
            f(i) = T(y[i - 1]) - (x(1) + u / (v * x(2) + w * x(3)));
        }
    } else if (name == "box3d") {
        for (int i = 1; i <= m; ++i) {
            const T t = T(0.1) * T(i);
            f(i) = exp(-t * x(1)) - exp(-t * x(2)) - x(3) * (exp(-t) - exp(T(-10) * t));
        }
    } else if (name == "brown") {
        // Zero at (1e6, 2e-6), so the variables differ by twelve orders of magnitude.
        f(1) = x(1) - T(1.0e6);
        f(2) = x(2) - T(2.0e-6);
        f(3) = x(1) * x(2) - T(2);
    } else if (name == "kowalik") {
        static const double v[11] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
        static const double y[11] = {0.1957, 0.1947, 0.1735, 0.16,   0.0844, 0.0627,
                                     0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
        for (int i = 1; i <= 11; ++i) {
            const T vi = T(v[i - 1]);
            f(i) = T(y[i - 1]) - x(1) * (vi * vi + x(2) * vi) / (vi * vi + x(3) * vi + x(4));
        }
    } else if (name == "meyer") {
        static const double y[16] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                                     8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
        for (int i = 1; i <= 16; ++i) {
            // t runs from 50 to 125 in steps of 5.
            const T t = T(45 + 5 * i);
            f(i) = x(1) * exp(x(2) / (t + x(3))) - T(y[i - 1]);
        }
    } else if (name == "linear1") {
        T s = T(0);
        // Each residual depends on x only through s, so the Jacobian has rank one and many x share
        // the minimum. With m = 10 it lies at s = 55/385 = 1/7, where the residuals are not all
        // zero.
        for (int j = 1; j <= x.size(); ++j) s += T(j) * x(j);
        for (int i = 1; i <= m; ++i) f(i) = T(i) * s - T(1);
    }
}

}  // namespace lsq_test
